// Feeds one document's revisions to one slide-thumbnail renderer.
//
// Each new revision goes to the thumbnails with the document's per-slide versions,
// so only slides whose version moved are drawn again; a change of decoded pictures
// makes every thumbnail stale. The slide panel keeps one feed per thumbnail width and
// replaces it when the width changes; a disposed feed ignores whatever reaches it
// later. Interface thread only.
#pragma once

#include "render/thumbnails/slide_thumbnails.h"

#include <functional>
#include <map>
#include <memory>

namespace pellavo::model {
class DocumentState;
struct DocumentEvent;
} // namespace pellavo::model

namespace pellavo::render {
class SlidePainter;
} // namespace pellavo::render

namespace pellavo::core {

// What the panel may set beyond the defaults (the shared frame clock, a stopwatch,
// the draw-list painter over the feed's resolver).
struct SlideThumbnailFeedOptions {
    render::SlideThumbnails::PaintList paintList{};
    std::function<int64_t()> fontRevision{};
    std::function<int64_t()> clockUs{};
    render::FrameClock* frames = nullptr;
};

class SlideThumbnailFeed {
public:
    using Options = SlideThumbnailFeedOptions;

    SlideThumbnailFeed(model::DocumentState& state, render::SlideThumbnails::ImageLookup resolver,
                       render::SlideThumbnails::RenderSlide renderer, int width,
                       render::SlideThumbnails::ImagesReady imagesReady, Options options = {});
    ~SlideThumbnailFeed();
    SlideThumbnailFeed(const SlideThumbnailFeed&) = delete;
    SlideThumbnailFeed& operator=(const SlideThumbnailFeed&) = delete;

    // The renderer's slide list as the thumbnails take it.
    [[nodiscard]] static render::SlideThumbnails::RenderSlide rendererOf(render::SlidePainter& painter);

    [[nodiscard]] int width() const { return m_width; }
    [[nodiscard]] render::SlideThumbnails& thumbnails() { return *m_thumbnails; }
    [[nodiscard]] bool disposed() const { return m_disposed; }

    // Decoded pictures changed: every thumbnail is stale. The panel registers this on
    // the tab's document images.
    void imagesChanged();
    // Stops listening and forwarding and releases the thumbnails; idempotent.
    void dispose();

    int addListener(std::function<void()> listener);
    void removeListener(int id);

private:
    void onDocument(const model::DocumentEvent& event);
    void bindTo(const model::DocumentEvent* event);

    model::DocumentState& m_state;
    int m_width;
    std::unique_ptr<render::SlideThumbnails> m_thumbnails;
    uint64_t m_documentListener = 0;
    int m_thumbnailListener = 0;
    bool m_disposed = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    std::map<int, std::function<void()>> m_listeners;
    int m_nextListener = 1;
};

} // namespace pellavo::core
