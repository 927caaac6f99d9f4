/*
 * Links a document's change events to a thumbnail renderer and passes the renderer's own
 * notifications on to this object's listeners. The constructor registers with both sides and binds
 * once; later events bind again with the new revision, while picture changes take a separate route
 * that only marks thumbnails stale. Both registered callbacks hold this object's address, so
 * dispose removes them before it releases the thumbnails.
 */
#include "core/slides/slide_thumbnail_feed.h"

#include "model/document/document_state.h"
#include "render/backends/draw_list_painter.h"
#include "render/canvas/canvas.h"
#include "render/drawlist/draw_list.h"
#include "render/slide/slide_renderer.h"

#include <QPainter>

namespace pellavo::core {

namespace {

render::SlideThumbnails::PaintList defaultPaint()
{
    return [](QPainter& painter, const render::DrawList& list, double pixelScale,
              const render::SlideThumbnails::ImageLookup& images) {
        render::Canvas canvas(painter);
        render::DrawListPainter(images).paintList(canvas, list, true, pixelScale);
    };
}

} // namespace

SlideThumbnailFeed::SlideThumbnailFeed(model::DocumentState& state, render::SlideThumbnails::ImageLookup resolver,
                                       render::SlideThumbnails::RenderSlide renderer, int width,
                                       render::SlideThumbnails::ImagesReady imagesReady, Options options)
    : m_state(state), m_width(width)
{
    render::SlideThumbnails::Options thumbOptions;
    thumbOptions.imagesReady = std::move(imagesReady);
    thumbOptions.fontRevision = std::move(options.fontRevision);
    thumbOptions.clockUs = std::move(options.clockUs);
    thumbOptions.frames = options.frames;
    // An empty paint function would throw when called, so an unset option is replaced by the
    // default painter.
    m_thumbnails = std::make_unique<render::SlideThumbnails>(
        std::move(resolver), std::move(renderer), options.paintList ? std::move(options.paintList) : defaultPaint(),
        width, thumbOptions);
    m_thumbnailListener = m_thumbnails->addListener([this] {
        // Runs over a copy, because a listener may add or remove listeners. The lookup by id skips
        // those removed during the round, and those added wait for the next one.
        const auto listeners = m_listeners;
        for (const auto& [id, listener] : listeners) {
            if (m_listeners.contains(id))
                listener();
        }
    });
    // The document calls the listeners it had when a change began: a feed its view
    // replaced while an earlier listener ran is gone by the time its turn comes.
    m_documentListener = m_state.addListener(
        [this, alive = std::weak_ptr<bool>(m_alive)](const model::DocumentEvent& event) {
            if (alive.lock())
                onDocument(event);
        });
    bindTo(nullptr);
}

SlideThumbnailFeed::~SlideThumbnailFeed()
{
    dispose();
}

render::SlideThumbnails::RenderSlide SlideThumbnailFeed::rendererOf(render::SlidePainter& painter)
{
    // Holds the painter by reference, so the painter must outlive the returned function.
    return [&painter](const model::Presentation& document, const QString& slideId) {
        return painter.renderSlide(document, slideId);
    };
}

void SlideThumbnailFeed::bindTo(const model::DocumentEvent* event)
{
    const model::DocumentState& state = m_state;
    // A null event marks the first bind, which takes the document's present revision; later binds
    // take the one the event carries. The version callback captures the document rather than this
    // feed.
    m_thumbnails->bind(event ? event->after : state.presentation(),
                       [&state](const QString& slideId) { return state.slideVersion(slideId); });
}

void SlideThumbnailFeed::onDocument(const model::DocumentEvent& event)
{
    // A save moves the document's baseline, not the slides it shows: the
    // thumbnails keep the current revision (an edit made while the save ran is
    // no older than the revision saved).
    if (m_disposed || event.kind == model::DocumentEventKind::saved)
        return;
    bindTo(&event);
}

void SlideThumbnailFeed::imagesChanged()
{
    if (m_disposed)
        return;
    m_thumbnails->markStale();
}

void SlideThumbnailFeed::dispose()
{
    if (m_disposed)
        return;
    // Set before the teardown, so that an event or a second dispose arriving meanwhile returns at
    // once. The thumbnails object is disposed but not destroyed here, which keeps the reference
    // from thumbnails() valid until the destructor.
    m_disposed = true;
    m_state.removeListener(m_documentListener);
    m_thumbnails->removeListener(m_thumbnailListener);
    m_thumbnails->dispose();
    m_listeners.clear();
}

int SlideThumbnailFeed::addListener(std::function<void()> listener)
{
    // Ids rise and are not reused, so an old id cannot remove a newer listener. The map's key
    // order also makes listeners run in the order they were added.
    const int id = m_nextListener++;
    m_listeners.emplace(id, std::move(listener));
    return id;
}

void SlideThumbnailFeed::removeListener(int id)
{
    m_listeners.erase(id);
}

} // namespace pellavo::core
