// The decoded pictures of one open document, shared by its views.
//
// The editor, the slide thumbnails and the tab's other views ask this one cache, so
// each picture is decoded once per document. Listeners hear when an image was
// decoded or dropped and when the font registry changed, so that views repaint.
// Interface thread only.
#pragma once

#include "engine/editor/notifier.h"
#include "render/pictures/slide_images.h"

#include <QImage>
#include <QString>

#include <functional>
#include <map>
#include <memory>

class QObject;

namespace pellavo::model {
class DocumentState;
class MediaItem;
} // namespace pellavo::model

namespace pellavo::render {
class FontRegistry;
} // namespace pellavo::render

namespace pellavo::core {

class DocumentImages;
class DocumentSession;

// The editor's handle on the document's pictures: the lookup, and the images to
// listen to (the same news as DocumentImages' listeners hear).
struct EditorImages {
    render::PictureResolver resolve;
    DocumentImages* images = nullptr;
    engine::ChangeListeners* changes = nullptr;
};

class DocumentImages {
public:
    // Over the session's current presentation and media bytes, on the shared font
    // registry.
    explicit DocumentImages(DocumentSession& session);
    // The same over any document state and byte source; decoder as SlideImages takes it.
    DocumentImages(const model::DocumentState& state, render::MediaImageSource::ReadBytes readBytes,
                   render::FontRegistry& registry, render::SlideImages::Decoder decoder = {});
    ~DocumentImages();
    DocumentImages(const DocumentImages&) = delete;
    DocumentImages& operator=(const DocumentImages&) = delete;

    [[nodiscard]] render::MediaImageSource& source() { return *m_source; }
    [[nodiscard]] render::SlideImages& store() { return *m_store; }
    [[nodiscard]] render::SlideImagesResolver& resolver() { return *m_resolver; }
    // Made on first use.
    [[nodiscard]] const EditorImages& forEditor();

    // Told when images or fonts changed.
    [[nodiscard]] engine::ChangeListeners& changes() { return m_changes; }
    engine::NotifierListenerId addListener(std::function<void()> listener)
    {
        return m_changes.addListener(std::move(listener));
    }
    void removeListener(engine::NotifierListenerId id) { m_changes.removeListener(id); }

private:
    // Reads bytes with continuations on the given context object.
    using ReadOn = std::function<void(const model::MediaItem& item, render::MediaImageSource::BytesDone done,
                                      QObject* context)>;
    DocumentImages(render::MediaImageSource::PresentationOf presentationOf, ReadOn readBytes,
                   render::FontRegistry& registry, render::SlideImages::Decoder decoder);

    render::FontRegistry& m_registry;
    std::unique_ptr<QObject> m_context; // continuations of byte reads die with this
    std::unique_ptr<render::MediaImageSource> m_source;
    std::unique_ptr<render::SlideImages> m_store;
    std::unique_ptr<render::SlideImagesResolver> m_resolver;
    std::unique_ptr<EditorImages> m_forEditor;
    engine::ChangeListeners m_changes;
    int m_registryListener = 0;
};

} // namespace pellavo::core
