// Slide image files drawn several at once, on a bounded set of threads.
//
// A thread draws a slide from start to finish: it builds the draw list with a text
// layouter and slide renderer of its own (shaped text holds the font engines of the
// thread that shaped it, and layouters are single-threaded), paints it and encodes
// the file. Each thread keeps its renderer for the last two decks it drew, so the
// slides of one deck share their masters' and layouts' drawing. The bytes are those
// SlideImageExport::renderFile gives for the same list, whichever thread drew it.
//
// While a pool has work the font registry must not change (threads only read it),
// and a deck's picture resolver is called from every thread at once.
#pragma once

#include "model/document/presentation.h"
#include "render/backends/draw_list_painter.h"
#include "render/build/slide_fields.h"
#include "render/raster/slide_raster.h"

#include <QString>

#include <future>
#include <memory>

namespace pellavo::render {

class FontRegistry;

// One document whose slides are exported.
struct SlideImageDeck {
    model::Presentation presentation;
    PictureResolver pictures; // thread-safe; none draws placeholders
    FieldValues fieldValues = {};
};
using SlideImageDeckRef = std::shared_ptr<const SlideImageDeck>;

struct SlideImageRequest {
    SlideImageFormat format = SlideImageFormat::png;
    int width = 1920; // pixels; the height follows the slide's aspect
    int quality = 90; // JPEG only
};

class SlideImagePool {
public:
    // Threads used when the caller does not say: one per core, at most kMaxThreads.
    static constexpr int kMaxThreads = 8;
    [[nodiscard]] static int defaultThreads();

    // Pixel height of a slide drawn `width` pixels wide: width × box height / box
    // width rounded, 3:4 of the width for a box without width, at least 1.
    [[nodiscard]] static int heightFor(const DrawList& list, int width);

    // threads below 1 count as 1.
    SlideImagePool(const FontRegistry& registry, int threads);
    // Finishes the slides already asked for, then stops the threads.
    ~SlideImagePool();
    SlideImagePool(const SlideImagePool&) = delete;
    SlideImagePool& operator=(const SlideImagePool&) = delete;

    [[nodiscard]] int threads() const;

    // Queues one slide; slides start in the order they were asked for. Failures
    // (an id naming no slide, a raster error) arrive through the future.
    [[nodiscard]] std::future<SlideImageFile> draw(SlideImageDeckRef deck, const QString& slideId,
                                                   const SlideImageRequest& request);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace pellavo::render
