// One small image per slide, redrawn when it goes out of date, without disturbing
// the interface.
//
// Work happens only between frames and only after frames that left time over: a
// post-frame slice builds the draw lists of some stale slides (visible ones first,
// for about 2 ms), and the start of the next frame paints them into images; then
// listeners are told. A thumbnail is stale when its slide has a new version, when
// fonts changed, or when it was drawn while some of its pictures were still
// loading. A thumbnail that already shows an older version waits until its slide
// has been left alone for 100 ms, so a burst of edits costs one redraw. When frames
// stay busy, a slice is forced after three put-off frames. Interface thread only.
//
// The slide renderer and the draw-list painter come in as callables, so that the
// owner binds the real ones and tests their stand-ins.
#pragma once

#include "model/document/presentation.h"
#include "render/backends/resolved_picture.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class QPainter;

namespace pellavo::render {

class HeavyPathHold;

class DrawList;
class FrameClock;

class SlideThumbnails {
public:
    static constexpr int64_t kSliceBudgetUs = 2000;
    static constexpr int64_t kFrameWindowUs = 2000;
    static constexpr int kMaxDeferrals = 3;
    static constexpr int64_t kSettleMs = 100;
    static constexpr int kMaxHeight = 16384;

    // Picture lookup for the painter: asset id and drawn size in device pixels.
    using ImageLookup = PictureResolver;
    // The slide renderer's list of a slide of a presentation.
    using RenderSlide =
        std::function<std::shared_ptr<const DrawList>(const model::Presentation& document, const QString& slideId)>;
    // Paints a list, background included, at a pixel scale on a painter already
    // scaled from points to pixels.
    using PaintList =
        std::function<void(QPainter& painter, const DrawList& list, double pixelScale, const ImageLookup& images)>;
    // Whether every picture of a list is in at that scale; none counts as yes.
    using ImagesReady = std::function<std::optional<bool>(const DrawList& list, double pixelScale)>;
    using VersionOf = std::function<int64_t(const QString& slideId)>;

    struct Options {
        ImagesReady imagesReady{};
        // The font registry's revision seen by the renderer's text layouter.
        std::function<int64_t()> fontRevision{};
        // Microseconds of a monotonic clock (a stopwatch from construction when unset).
        std::function<int64_t()> clockUs{};
        FrameClock* frames = nullptr; // FrameClock::shared() when null
    };

    SlideThumbnails(ImageLookup imageLookup, RenderSlide renderSlide, PaintList paintList, int pixelWidth,
                    Options options);
    SlideThumbnails(ImageLookup imageLookup, RenderSlide renderSlide, PaintList paintList, int pixelWidth);
    ~SlideThumbnails();
    SlideThumbnails(const SlideThumbnails&) = delete;
    SlideThumbnails& operator=(const SlideThumbnails&) = delete;

    void bind(const model::Presentation& presentation, VersionOf versionOf = {});
    void setVisible(const QStringList& slideIds);
    // The document's pictures or fonts changed.
    void markStale();
    // Null before the first drawing and for unknown ids.
    [[nodiscard]] QImage imageFor(const QString& slideId) const;
    void dispose();

    // Called after each step that drew at least one thumbnail; answers an id.
    int addListener(std::function<void()> listener);
    void removeListener(int id);

    // Developer figures.
    [[nodiscard]] int64_t rasterized() const { return m_rasterized; }
    [[nodiscard]] int64_t built() const { return m_built; }
    [[nodiscard]] int64_t worstPhaseUs() const { return m_worstPhaseUs; }
    [[nodiscard]] int64_t totalDeferrals() const { return m_totalDeferrals; }
    [[nodiscard]] bool anyStale() const;
    // A thumbnail is held for the slide, drawn, not stale and not waiting for
    // pictures that were still loading when it was drawn.
    [[nodiscard]] bool isCurrent(const QString& slideId) const;
    // Thumbnail images held by every instance of the process.
    [[nodiscard]] static int64_t heldImages();

private:
    struct Thumb {
        QImage image;
        std::shared_ptr<const DrawList> pending;
        std::optional<model::Presentation> builtFor;
        bool stale = true;
        bool incomplete = false;
        std::optional<int64_t> version;
        std::optional<int64_t> wantedVersion;
        std::optional<int64_t> changedAt; // milliseconds
        // The heavy paths it was drawn without, kept for it as they come (HeavyPathHold).
        std::unique_ptr<HeavyPathHold> heavyPaths;
    };

    void schedule();
    void stampNextFrame();
    void deferredStart();
    void slice();
    bool buildSome();
    void rasterStep();
    void rasterizePending();
    void rasterize(Thumb& thumb, const DrawList& list);
    [[nodiscard]] QStringList renderOrder() const;
    [[nodiscard]] int64_t nowUs() const;
    // Wraps a callback so that it does nothing once this object is disposed or gone.
    [[nodiscard]] std::function<void()> guarded(void (SlideThumbnails::*step)());

    ImageLookup m_imageLookup;
    RenderSlide m_renderSlide;
    PaintList m_paintList;
    int m_pixelWidth;
    Options m_options;
    FrameClock& m_frames;
    std::shared_ptr<SlideThumbnails*> m_alive;
    int64_t m_startedUs = 0;

    std::optional<model::Presentation> m_document;
    std::unordered_map<QString, Thumb> m_thumbs;
    std::vector<QString> m_order; // insertion order of m_thumbs
    QStringList m_visible;
    bool m_scheduled = false;
    bool m_disposed = false;
    bool m_started = false;
    bool m_afterRaster = false;
    std::optional<int> m_pendingStart;
    std::optional<int> m_pendingRaster;
    int64_t m_stampTimeUs = 0;
    int64_t m_stampFrame = -2;
    int m_deferrals = 0;
    int64_t m_totalDeferrals = 0;
    int64_t m_fontGeneration = 0;
    int64_t m_rasterized = 0;
    int64_t m_built = 0;
    int64_t m_worstPhaseUs = 0;
    std::map<int, std::function<void()>> m_listeners;
    int m_nextListener = 1;
    int m_heavyPathsListener = 0; // while a thumbnail waits for a heavy path's coverage
};

} // namespace pellavo::render
