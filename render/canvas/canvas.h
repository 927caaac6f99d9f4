// The drawing surface every draw-list backend on screen and in rasters paints on.
//
// A thin layer over QPainter that adds what QPainter lacks: layers composited as one
// (group opacity, tinted and blurred shadows) on offscreen premultiplied images, a
// 4 x 5 colour matrix for pictures, a real Gaussian blur, and recording: a canvas
// made over a CanvasPicture keeps the calls instead of drawing them, and the
// picture replays them on any canvas under that canvas's transform and clip.
// save, saveLayer and restore share one stack, as transform and clip changes made
// after saveLayer end with its restore.
#pragma once

#include "render/canvas/path_raster.h"

#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QTransform>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QBrush;
class QGlyphRun;
class QImage;
class QPainter;
class QPen;

namespace pellavo::model {
struct Affine;
}

namespace pellavo::render {

class Canvas;

// What a layer does to its content when it is composited back.
struct LayerPaint {
    int alpha = 255;                 // the layer is drawn at alpha / 255
    std::optional<uint32_t> tint{};  // ARGB: every pixel becomes this colour times its own alpha
    double blurSigma = 0;            // in canvas units at saveLayer time; edges fade into transparency
    std::optional<std::vector<double>> colorMatrix{}; // 4 x 5, as for drawImage; other lengths are ignored
};

// Recorded canvas calls. Replaying is cheap: paths, glyphs and images are shared,
// not copied. Immutable once the recording canvas is gone.
class CanvasPicture {
public:
    // Plays the calls on canvas, inside a save/restore of its own.
    void playback(Canvas& canvas) const;
    [[nodiscard]] size_t commandCount() const { return m_commands.size(); }

private:
    friend class Canvas;
    std::vector<std::function<void(Canvas&)>> m_commands;
};

class Canvas {
public:
    // Draws on painter (anti-aliased, smooth picture scaling); the painter's state is
    // the canvas's starting state and is given back as it was by the destructor.
    explicit Canvas(QPainter& painter);
    // Records into picture.
    explicit Canvas(CanvasPicture& picture);
    ~Canvas();
    // Layers, device images and images drawn one image pixel to one device pixel that
    // are taller than kBandRows device rows are drawn as bands of that many rows, one
    // clipped draw each, with the very pixels of one draw: the raster engine hands a
    // draw over more rows to its worker threads and waits for them, which on a busy
    // machine costs more than the draw, while a band it paints on the calling thread.
    // Stretched images are drawn in one call (bands of them may not land on the same
    // pixels), unless setStretchedBands says otherwise.
    static constexpr int kBandRows = 64;
    // Rows of a band of a stretched image. Its rows have up to three runs of pixels
    // each (the partly covered pixels at either edge and those between), and the
    // raster engine keeps a draw of fewer than 96 runs on the calling thread: bands
    // of 31 rows stay there, bands of 32 do not.
    static constexpr int kStretchedBandRows = 16;

    // Whether images drawn stretched (or shrunk) are drawn in bands of
    // kStretchedBandRows rows too, so that the raster engine paints them on the
    // calling thread instead of handing them to its worker threads and waiting:
    // for frames painted against a clock, where a wait for a worker that gets no
    // core on a busy machine costs the frame. The engine's sampling runs are cut
    // where the bands are, so a few pixels may differ from one draw's by a unit of
    // a channel: what must match another picture of the same slide (an export, a
    // thumbnail) keeps the default, one draw. Images drawn one to one but off whole
    // device pixels, whose rows the engine samples in as many runs as a stretched
    // image's, are drawn in bands of kStretchedBandRows rows too. Turned or sheared
    // images are drawn in one call either way. Off by default.
    void setStretchedBands(bool on) { m_stretchedBands = on; }

    // Whether paths filled with a gradient, a translucent colour or a tiled picture,
    // and pictures drawn turned or under a clip that is not a plain rectangle (a mask,
    // a shape's outline), are painted on the calling thread too. The raster engine
    // hands a fill of more than some 96 runs of pixels to its worker threads and waits
    // for them (all but an opaque colour, which it copies in, and a linear gradient
    // down the rows), and a shape of a few dozen rows is that many runs, as is a
    // picture whose rows its anti-aliased edges or its clip cut in pieces. Such a
    // fill or picture is made instead in a layer over its pixels: the shape (the path,
    // or the picture's rectangle) filled there in opaque white under the clip, the
    // brush or the picture laid over it in bands of rows (one run each) keeping that
    // coverage, and the layer composited in bands. Its pixels may differ from one
    // draw's by a few units of a channel, so this too is for frames painted against a
    // clock. Fills of few rows, and pictures drawn from beyond their own pixels, are
    // drawn as always. Off by default.
    void setLayeredFills(bool on) { m_layeredFills = on; }
    // Rows of a fill kept in one draw whatever its brush.
    static constexpr int kDirectFillRows = 31;

    // Whether opaque glyphs too large for the raster engine's glyph cache (some 64
    // device pixels) are filled one by one from outlines kept per font. The engine
    // fills such a run as one path of all its glyphs, which costs several times as
    // much as the glyphs filled apart: for frames that draw large text every time.
    // The outlines the engine gives out are not quite those it fills: anti-aliased
    // edges may differ from its drawing by up to some 16 of 255, more in a pixel two
    // glyphs share. Translucent glyphs and runs with a line through them are the
    // engine's. Off by default.
    void setKeptGlyphOutlines(bool on) { m_keptGlyphOutlines = on; }
    // Device pixels of a font size from which glyphs are not cached by the engine.
    static constexpr int kLargestCachedGlyph = 64;

    // Whether heavy paths (path_raster.h) are rastered off this thread (HeavyPathJobs)
    // and left out until their coverage is there, instead of rastered here before the
    // call returns. On by default for a canvas made on the interface thread, whose
    // window must keep answering; what must hold every path (an export, a picture
    // written to a file) turns it off.
    void setDeferredHeavyPaths(bool on) { m_deferHeavyPaths = on; }
    [[nodiscard]] bool defersHeavyPaths() const { return m_deferHeavyPaths; }
    // Heavy paths this canvas left out so far because their coverage was not ready.
    [[nodiscard]] int heavyPathsLeftOut() const { return m_heavyLeftOut; }

    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    [[nodiscard]] bool isRecording() const { return m_picture != nullptr; }

    void save();
    // A new transparent layer; what is drawn until the matching restore is composited
    // onto what lies below through paint. bounds (current units), when given, holds
    // everything that will be drawn into the layer, so the layer needs no more pixels.
    // False when nothing of the layer can show (the caller may skip its drawing; the
    // restore is still due). Recording always answers true.
    bool saveLayer(const LayerPaint& paint, const std::optional<QRectF>& bounds = std::nullopt);
    // The same, but the layer covers all of bounds (with the blur's margin) whatever
    // the clip and the device edges, so restore(KeptLayer&) can keep its pixels for
    // another position; a plain saveLayer when bounds are missing or the layer would
    // exceed four times the device's pixels.
    bool saveWholeLayer(const LayerPaint& paint, const QRectF& bounds);
    // Ends the last save or layer; an unbalanced restore is ignored.
    void restore();
    // A layer's composited pixels, in device pixels with their top-left corner.
    struct KeptLayer {
        QImage image;
        QPoint origin;
    };
    // restore, and when it ends a layer that held all of its bounds (no clip or
    // device edge cut it) and showed, the layer's final pixels go to kept (else kept
    // is left as it was). Replays as a plain restore when recording.
    void restore(KeptLayer& kept);
    // The current transform to device pixels; absent when recording.
    [[nodiscard]] std::optional<QTransform> deviceTransform();
    // image with its top-left corner at origin in device pixels, under the current
    // clip and opacity, as a layer's composite is drawn. Ignored when recording.
    void drawDeviceImage(const QImage& image, QPoint origin);
    // Depth of the save stack.
    [[nodiscard]] int saveCount() const { return m_depth; }

    // Applies transform before the current one.
    void concat(const model::Affine& transform);
    void translate(double dx, double dy);
    void scale(double sx, double sy);
    // Intersects the clip with path (its own fill rule), anti-aliased.
    void clipPath(const QPainterPath& path);
    void clipRect(const QRectF& rect);

    void fillRect(const QRectF& rect, uint32_t argb);
    // Fills path with brush at opacity (0..1).
    void fillPath(const QPainterPath& path, const QBrush& brush, double opacity = 1);
    void strokePath(const QPainterPath& path, const QPen& pen);
    void fillPath(const std::shared_ptr<const LazyPath>& path, const QBrush& brush, double opacity = 1);
    void strokePath(const std::shared_ptr<const LazyPath>& path, const QPen& pen);
    // The part source of image (in its pixels) drawn over target, smoothly scaled, at
    // opacity; with a 20-entry colour matrix each pixel's straight R, G, B, A become
    // the rows' weighted sums plus offsets in 0..255 units, clamped.
    void drawImage(const QImage& image, const QRectF& source, const QRectF& target, double opacity = 1,
                   const std::vector<double>* colorMatrix = nullptr);
    // Shaped glyphs placed with their layout positions relative to origin, in one
    // colour.
    // `reach`, when given, holds every pixel the glyphs may touch (in the same space as
    // origin): a paint whose clip misses it draws nothing, so a partial repaint of a
    // long text does not go through the glyphs of every line.
    void drawGlyphRuns(const QList<QGlyphRun>& runs, QPointF origin, uint32_t argb,
                       const std::optional<QRectF>& reach = std::nullopt);
    void drawPicture(const std::shared_ptr<const CanvasPicture>& picture);

private:
    struct Layer;
    // A clip as it was set: a path or a rectangle in the units of a transform to
    // device pixels.
    struct ClipStep {
        QTransform toDevice;
        QPainterPath path;
        std::optional<QRectF> rect;
    };
    // The clips of the painter drawn on now, in the order they were set; false when
    // it was clipped before this canvas took it, which no step describes.
    bool clipsOfTop(std::vector<const ClipStep*>& steps) const;
    void noteClip(ClipStep step);

    QPainter& top();
    void endLayer(KeptLayer* kept);
    bool openLayer(const LayerPaint& paint, const std::optional<QRectF>& bounds, bool whole);
    template <class F>
    bool record(F&& command);

    QPainter* m_painter = nullptr;
    CanvasPicture* m_picture = nullptr;
    std::vector<std::unique_ptr<Layer>> m_stack; // one entry per save; layers hold their painter
    int m_depth = 0;
    std::vector<ClipStep> m_baseClips; // set outside any save
    bool m_baseClipped = false;         // the painter was clipped before
    bool m_stretchedBands = false;
    bool m_layeredFills = false;
    bool m_keptGlyphOutlines = false;
    bool m_deferHeavyPaths = false;
    int m_heavyLeftOut = 0;
};

// Gaussian blur of a premultiplied ARGB32 image in place; pixels beyond the edges
// count as transparent. Small sigmas use the exact kernel, larger ones three box
// passes of the standard widths, which stay within a few percent of it.
void gaussianBlur(QImage& image, double sigma);
// Blurs gaussianBlur has run so far in this process (any thread).
[[nodiscard]] int64_t gaussianBlurCount();

class TaskHelpers;

// Threads the large blurs run on this thread may spread over while the scope is
// open (a slide painted on an export thread while the pool's others wait): up
// to `most` of those `helpers` has idle when a blur starts, its rows and then
// its columns cut into tasks they share with this thread. The same pixels as a
// blur run alone. Scopes nest; no scope, or no helper idle: the blur runs here.
class BlurHelpScope {
public:
    BlurHelpScope(TaskHelpers* helpers, int most);
    ~BlurHelpScope();
    BlurHelpScope(const BlurHelpScope&) = delete;
    BlurHelpScope& operator=(const BlurHelpScope&) = delete;

    // The innermost scope open on this thread; null when none.
    [[nodiscard]] static const BlurHelpScope* current();
    [[nodiscard]] TaskHelpers* helpers() const { return m_helpers; }
    [[nodiscard]] int most() const { return m_most; }

private:
    TaskHelpers* m_helpers;
    int m_most;
    const BlurHelpScope* m_outer;
};

// image with the 4 x 5 matrix applied to its straight RGBA (rows R, G, B, A; four
// factors and an offset in 0..255 units each), as premultiplied ARGB32.
[[nodiscard]] QImage colorMatrixApplied(const QImage& image, const std::vector<double>& matrix);

} // namespace pellavo::render
