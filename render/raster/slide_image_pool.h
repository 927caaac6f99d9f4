// Slide image files drawn several at once, on a model::WorkerPool of a few threads.
//
// A thread draws a slide from start to finish: it builds the draw list with a text
// layouter and slide renderer of its own (shaped text holds the font engines of the
// thread that shaped it, and layouters are single-threaded), paints it and encodes
// the file. Each thread keeps its renderer for the last two decks it drew, so the
// slides of one deck share their masters' and layouts' drawing, and lets go of what
// a slide alone needed once it is drawn, so that a long deck's export holds no more
// than the slides in hand; idle, it lets go of the drawing of decks nobody holds
// any more. A slide goes to the first idle
// thread in the pool's order, so slides asked one after another keep to the same
// threads and find the faces those have loaded; a deck's draw lists asked together
// take a thread for every two of them, up to all. A slide's PNG, once painted,
// is encoded on its thread and on kept helper threads ("pellavo.png", one fewer
// than the drawing threads) while no slide waits and none is being painted: the
// end of a small deck, which its export waits for. The large shadow blurs of a
// slide being painted take the same helpers while no slide waits, as many as
// drawing threads are idle. The bytes are those SlideImageExport::renderFile
// gives for the same list, whichever thread drew it.
//
// A thread reads the font registry through one reading a slide: the slide in
// hand is drawn with the registry as it was when the slide began, and the
// interface thread's changes to the registry wait for no slide; a deck's picture
// resolver is called from every thread at once.
#pragma once

#include "model/document/presentation.h"
#include "model/geometry/box.h"
#include "render/backends/draw_list_painter.h"
#include "render/build/slide_fields.h"
#include "render/raster/slide_raster.h"

#include <QString>

#include <functional>
#include <future>
#include <memory>
#include <stdexcept>
#include <utility>

namespace pellavo::formats {
class CancelToken;
}

namespace pellavo::render {

class FontRegistry;

// One document whose slides are exported.
struct SlideImageDeck {
    model::Presentation presentation;
    PictureResolver pictures; // thread-safe; none draws placeholders
    FieldValues fieldValues = {};
    // Called on the drawing thread once a slide's pixels are painted (before they
    // are encoded), with its list: what it drew need not be kept for it any longer.
    std::function<void(const DrawList&)> painted = {};
    // Called on the drawing thread once a draw list asked of drawList() is answered,
    // outside the slide's reading of the registry, with the slide's id: work that follows from the
    // drawing (a PDF's pictures) runs there, beside the other slides.
    std::function<void(const QString& slideId, const DrawList&)> listed = {};
    // The sizes `pictures` answers with, told without decoding; none tells nothing.
    PictureSizer pictureSizes = {};
};
using SlideImageDeckRef = std::shared_ptr<const SlideImageDeck>;

// What the future of a slide cancelled before it was drawn holds.
class SlideImageCancelled : public std::runtime_error {
public:
    SlideImageCancelled() : std::runtime_error("slide não desenhado: exportação cancelada") {}
};

struct SlideImageRequest {
    SlideImageFormat format = SlideImageFormat::png;
    int width = 1920; // pixels; the height follows the slide's aspect
    int quality = 90; // JPEG only
    // The pixel size of a slide of that page box when given (width and height
    // then come from here alone); `width` and heightFor otherwise.
    std::function<std::pair<int, int>(const model::Box& pageBox)> sizeOf = {};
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
    // `settled`, when given, is called on the drawing thread once the future is
    // ready. A slide whose `cancel` is set by the time a thread takes it is not
    // drawn: its future fails with SlideImageCancelled.
    [[nodiscard]] std::future<SlideImageFile> draw(SlideImageDeckRef deck, const QString& slideId,
                                                   const SlideImageRequest& request,
                                                   std::function<void()> settled = {},
                                                   std::shared_ptr<const formats::CancelToken> cancel = {});
    // The slide's draw list alone, built on a thread as draw builds it.
    [[nodiscard]] std::future<std::shared_ptr<const DrawList>> drawList(SlideImageDeckRef deck, const QString& slideId,
                                                    std::shared_ptr<const formats::CancelToken> cancel = {});

private:
    struct Job;
    struct State;
    void queue(Job job);

    std::unique_ptr<State> m_state;
};

} // namespace pellavo::render
