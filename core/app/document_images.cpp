/*
 * Wires a byte reader, a picture store and a resolver into one cache for a document and passes
 * news from the store and the font registry to a single listener list. The two public constructors
 * adapt their byte source to one form and delegate to the private one, which builds the chain in
 * order: source, store, resolver.
 */
#include "core/app/document_images.h"

#include "core/documents/document_session.h"
#include "model/document/document_state.h"
#include "model/media/media_item.h"
#include "render/fonts/font_registry.h"

#include <QObject>

namespace pellavo::core {

// The state and the session are captured by reference and asked at each call, so both must outlive
// this object.
DocumentImages::DocumentImages(DocumentSession& session)
    : DocumentImages([&state = session.state()] { return state.presentation(); },
                     [&session](const model::MediaItem& item, render::MediaImageSource::BytesDone done,
                                QObject* context) {
                         session.mediaBytes(item).whenDone(context, [done = std::move(done)](const auto& future) {
                             // A failed read and one that finished without bytes both reach `done`
                             // as nullopt.
                             done(future.isFailed() ? std::nullopt : future.value().value_or(std::nullopt));
                         });
                     },
                     render::FontRegistry::shared(), {})
{
}

DocumentImages::DocumentImages(const model::DocumentState& state, render::MediaImageSource::ReadBytes readBytes,
                               render::FontRegistry& registry, render::SlideImages::Decoder decoder)
    : DocumentImages([&state] { return state.presentation(); },
                     [readBytes = std::move(readBytes)](const model::MediaItem& item,
                                                        render::MediaImageSource::BytesDone done,
                                                        QObject*) { readBytes(item, std::move(done)); },
                     registry, std::move(decoder))
{
}

DocumentImages::DocumentImages(render::MediaImageSource::PresentationOf presentationOf, ReadOn readBytes,
                               render::FontRegistry& registry, render::SlideImages::Decoder decoder)
    : m_registry(registry), m_context(std::make_unique<QObject>())
{
    // The raw pointer stays valid for the reader because the QObject is on the heap and is held
    // for this object's lifetime.
    QObject* context = m_context.get();
    m_source = std::make_unique<render::MediaImageSource>(
        std::move(presentationOf),
        [readBytes = std::move(readBytes), context](const model::MediaItem& item,
                                                    render::MediaImageSource::BytesDone done) {
            readBytes(item, std::move(done), context);
        });
    m_store = std::make_unique<render::SlideImages>(*m_source, std::move(decoder));
    m_store->onChanged = [this](bool) { m_changes.notifyListeners(); };
    m_resolver = std::make_unique<render::SlideImagesResolver>(*m_store);
    m_registryListener = m_registry.addListener([this] { m_changes.notifyListeners(); });
}

// The registry is only referenced and its listener captures `this`, so that listener goes first.
// onChanged is cleared before the store is disposed, so nothing it reports then reaches m_changes,
// and the resolver goes before the store it was built on.
DocumentImages::~DocumentImages()
{
    m_registry.removeListener(m_registryListener);
    m_store->onChanged = nullptr;
    m_resolver.reset();
    m_store->dispose();
    m_changes.dispose();
}

const EditorImages& DocumentImages::forEditor()
{
    if (!m_forEditor) {
        // The lookup goes through `this` at each call, so the handle must not be used after this
        // object is gone.
        m_forEditor = std::make_unique<EditorImages>(EditorImages{
            [this](const QString& assetId, double width, double height) {
                return (*m_resolver)(assetId, width, height);
            },
            this, &m_changes});
    }
    return *m_forEditor;
}

} // namespace pellavo::core
