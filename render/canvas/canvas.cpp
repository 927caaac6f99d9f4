#include "render/canvas/canvas.h"
#include "render/canvas/heavy_path_jobs.h"
#include "render/canvas/helper_threads.h"
#include "render/canvas/path_raster.h"
#include "render/canvas/pixel_images.h"

#include "model/geometry/affine.h"

#include <QBrush>
#include <QCoreApplication>
#include <QThread>
#include <QColor>
#include <QGlyphRun>
#include <QGradient>
#include <QImage>
#include <QRawFont>
#include <QPainter>
#include <QPen>
#include <QTransform>

#include <algorithm>
#include <climits>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <numbers>
#include <unordered_map>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pellavo::render {

namespace {

// A blur this wide already flattens any slide detail; wider ones only cost memory.
constexpr double kMaxDeviceSigma = 1000;

QColor colorOf(uint32_t argb)
{
    return QColor::fromRgba(argb);
}

// One line of 4-byte pixels, gathered so both directions share the passes.
using Line = std::vector<uint8_t>;

// One premultiplied pixel's four channels, as loaded bytes and as running sums.
using BlurBytes = uint8_t __attribute__((vector_size(4)));
using BlurSums = int32_t __attribute__((vector_size(16)));
using BlurFloats = float __attribute__((vector_size(16)));

BlurSums blurPixelAt(const uint8_t* bytes)
{
#if defined(__SSE2__)
    int32_t v;
    std::memcpy(&v, bytes, 4);
    const __m128i zero = _mm_setzero_si128();
    return BlurSums(_mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(v), zero), zero));
#else
    return BlurSums{bytes[0], bytes[1], bytes[2], bytes[3]};
#endif
}

// A box sum divided by its width, rounded to nearest with halves up, for four
// channels at once. In single floats this is exact: the sums stay below 256
// times a width of at most a few thousand (the sigma cap keeps it so), far from
// where the rounding of the product could cross an integer.
struct BoxDivider {
    explicit BoxDivider(int width)
    {
        const float half = float(width / 2) + 0.5f;
        const float inv = 1.0f / float(width);
        bias = BlurFloats{half, half, half, half};
        inverse = BlurFloats{inv, inv, inv, inv};
    }
    [[nodiscard]] BlurFloats quotient(BlurSums sum) const
    {
        return (__builtin_convertvector(sum, BlurFloats) + bias) * inverse;
    }
    void store(BlurSums sum, uint8_t* to) const
    {
        const BlurFloats q = quotient(sum);
#if defined(__SSE2__)
        __m128i i = _mm_cvttps_epi32(__m128(q));
        i = _mm_packus_epi16(_mm_packs_epi32(i, i), i);
        const int32_t v = _mm_cvtsi128_si32(i);
        std::memcpy(to, &v, 4);
#else
        const BlurSums i = __builtin_convertvector(q, BlurSums);
        for (int c = 0; c < 4; ++c)
            to[c] = uint8_t(i[c]);
#endif
    }
    BlurFloats bias;
    BlurFloats inverse;
};

// A box of lo pixels before and hi after each pixel (lo + hi + 1 wide), zeros beyond
// the ends.
void boxPass(const uint8_t* in, uint8_t* out, int n, int lo, int hi)
{
    const BoxDivider divide(lo + hi + 1);
    BlurSums sum = {0, 0, 0, 0};
    // The window of pixel i is [i - lo, i + hi]; start with that of pixel -1.
    for (int j = 0; j < std::min(hi, n); ++j)
        sum += blurPixelAt(in + size_t(j) * 4);
    for (int i = 0; i < n; ++i) {
        const int enter = i + hi;
        const int leave = i - lo - 1;
        if (enter < n)
            sum += blurPixelAt(in + size_t(enter) * 4);
        if (leave >= 0)
            sum -= blurPixelAt(in + size_t(leave) * 4);
        divide.store(sum, out + size_t(i) * 4);
    }
}

// The same box down the columns: row y of out from rows y - lo .. y + hi of in.
// sums holds one running sum per pixel of a row.
template <bool kEnters, bool kLeaves>
void boxRow(const uint8_t* enter, const uint8_t* leave, uint8_t* out, BlurSums* sums, int width,
            const BoxDivider& divide)
{
    int x = 0;
#if defined(__SSE2__)
    // Four pixels at a time: sixteen bytes widened to four sums and packed back.
    const __m128i zero = _mm_setzero_si128();
    const auto widen = [zero](const uint8_t* bytes, __m128i* into) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
        const __m128i lo = _mm_unpacklo_epi8(v, zero);
        const __m128i hi = _mm_unpackhi_epi8(v, zero);
        into[0] = _mm_unpacklo_epi16(lo, zero);
        into[1] = _mm_unpackhi_epi16(lo, zero);
        into[2] = _mm_unpacklo_epi16(hi, zero);
        into[3] = _mm_unpackhi_epi16(hi, zero);
    };
    for (; x + 4 <= width; x += 4) {
        __m128i s[4];
        for (int k = 0; k < 4; ++k)
            s[k] = __m128i(sums[x + k]);
        if constexpr (kEnters) {
            __m128i in[4];
            widen(enter + size_t(x) * 4, in);
            for (int k = 0; k < 4; ++k)
                s[k] = _mm_add_epi32(s[k], in[k]);
        }
        if constexpr (kLeaves) {
            __m128i in[4];
            widen(leave + size_t(x) * 4, in);
            for (int k = 0; k < 4; ++k)
                s[k] = _mm_sub_epi32(s[k], in[k]);
        }
        __m128i q[4];
        for (int k = 0; k < 4; ++k) {
            sums[x + k] = BlurSums(s[k]);
            q[k] = _mm_cvttps_epi32(__m128(divide.quotient(BlurSums(s[k]))));
        }
        const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(q[0], q[1]), _mm_packs_epi32(q[2], q[3]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + size_t(x) * 4), bytes);
    }
#endif
    for (; x < width; ++x) {
        BlurSums s = sums[x];
        if constexpr (kEnters)
            s += blurPixelAt(enter + size_t(x) * 4);
        if constexpr (kLeaves)
            s -= blurPixelAt(leave + size_t(x) * 4);
        sums[x] = s;
        divide.store(s, out + size_t(x) * 4);
    }
}

template <class RowIn, class RowOut>
void boxColumns(RowIn in, RowOut out, int width, int height, int lo, int hi, std::vector<BlurSums>& sums)
{
    const BoxDivider divide(lo + hi + 1);
    std::fill(sums.begin(), sums.end(), BlurSums{0, 0, 0, 0});
    for (int k = 0; k < std::min(hi, height); ++k) {
        const uint8_t* row = in(k);
        for (int x = 0; x < width; ++x)
            sums[size_t(x)] += blurPixelAt(row + size_t(x) * 4);
    }
    for (int y = 0; y < height; ++y) {
        const bool enters = y + hi < height;
        const bool leaves = y - lo - 1 >= 0;
        const uint8_t* enter = enters ? in(y + hi) : nullptr;
        const uint8_t* leave = leaves ? in(y - lo - 1) : nullptr;
        if (enters && leaves)
            boxRow<true, true>(enter, leave, out(y), sums.data(), width, divide);
        else if (enters)
            boxRow<true, false>(enter, leave, out(y), sums.data(), width, divide);
        else if (leaves)
            boxRow<false, true>(enter, leave, out(y), sums.data(), width, divide);
        else
            boxRow<false, false>(enter, leave, out(y), sums.data(), width, divide);
    }
}

// Scratch memory of the column passes, left uninitialised (the passes overwrite every
// byte) and kept per thread up to a bound: a blur runs on every frame of a moving
// shadow, and fresh zeroed buffers cost more than the passes themselves.
class BlurScratch {
public:
    static constexpr size_t kKeptBytes = size_t(2) << 20;

    uint8_t* get(int which, size_t bytes)
    {
        if (bytes > kKeptBytes) {
            m_large[which].reset(new uint8_t[bytes]);
            return m_large[which].get();
        }
        if (!m_kept[which])
            m_kept[which].reset(new uint8_t[kKeptBytes]);
        return m_kept[which].get();
    }
    // Large buffers go back once the blur is done.
    void release()
    {
        m_large[0].reset();
        m_large[1].reset();
    }

private:
    std::unique_ptr<uint8_t[]> m_kept[2];
    std::unique_ptr<uint8_t[]> m_large[2];
};

// A weighted sum rounded as std::lround does, clamped to a byte. The sums are never
// negative, and a float plus one half is exact in a double, so truncating that is
// rounding half away from zero without the library call.
uint8_t roundedByte(float sum)
{
    return uint8_t(std::min(int(double(sum) + 0.5), 255));
}

#if defined(__SSE2__)
// Four such sums at once, as four bytes.
int32_t roundedBytes(__m128 sums)
{
    const __m128d half = _mm_set1_pd(0.5);
    const __m128i low = _mm_cvttpd_epi32(_mm_add_pd(_mm_cvtps_pd(sums), half));
    const __m128i high = _mm_cvttpd_epi32(_mm_add_pd(_mm_cvtps_pd(_mm_movehl_ps(sums, sums)), half));
    const __m128i ints = _mm_unpacklo_epi64(low, high);
    return _mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(ints, ints), ints));
}
#endif

// The exact kernel along a line. Each channel sums its weighted neighbours in the
// same order, in single floats, whether four channels go at once or one by one, so
// the result is the same bytes either way.
void kernelPass(const Line& in, Line& out, int n, const std::vector<float>& kernel)
{
    const int radius = int(kernel.size() / 2);
    for (int i = 0; i < n; ++i) {
        const int from = std::max(0, i - radius);
        const int to = std::min(n - 1, i + radius);
#if defined(__SSE2__)
        __m128 acc = _mm_setzero_ps();
        for (int j = from; j <= to; ++j) {
            const __m128 w = _mm_set1_ps(kernel[size_t(j - i + radius)]);
            acc = _mm_add_ps(acc, _mm_mul_ps(w, _mm_cvtepi32_ps(__m128i(blurPixelAt(in.data() + size_t(j) * 4)))));
        }
        const int32_t bytes = roundedBytes(acc);
        std::memcpy(out.data() + size_t(i) * 4, &bytes, 4);
#else
        float acc[4] = {0, 0, 0, 0};
        for (int j = from; j <= to; ++j) {
            const float w = kernel[size_t(j - i + radius)];
            for (int c = 0; c < 4; ++c)
                acc[c] += w * float(in[size_t(j) * 4 + c]);
        }
        for (int c = 0; c < 4; ++c)
            out[size_t(i) * 4 + c] = roundedByte(acc[c]);
#endif
    }
}

// The exact kernel down the columns: row y of out from rows y - radius .. y + radius
// of in, sixteen bytes at a time, each byte summed in the same order as alone.
void kernelColumns(const uint8_t* in, uint8_t* out, size_t rowBytes, int h, const std::vector<float>& kernel)
{
    const int radius = int(kernel.size() / 2);
    for (int y = 0; y < h; ++y) {
        const int from = std::max(0, y - radius);
        const int to = std::min(h - 1, y + radius);
        uint8_t* dst = out + rowBytes * size_t(y);
        size_t i = 0;
#if defined(__SSE2__)
        const __m128i zero = _mm_setzero_si128();
        for (; i + 16 <= rowBytes; i += 16) {
            __m128 acc[4] = {_mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps()};
            for (int k = from; k <= to; ++k) {
                const __m128 w = _mm_set1_ps(kernel[size_t(k - y + radius)]);
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + rowBytes * size_t(k) + i));
                const __m128i lo = _mm_unpacklo_epi8(v, zero);
                const __m128i hi = _mm_unpackhi_epi8(v, zero);
                const __m128i parts[4] = {_mm_unpacklo_epi16(lo, zero), _mm_unpackhi_epi16(lo, zero),
                                          _mm_unpacklo_epi16(hi, zero), _mm_unpackhi_epi16(hi, zero)};
                for (int q = 0; q < 4; ++q)
                    acc[q] = _mm_add_ps(acc[q], _mm_mul_ps(w, _mm_cvtepi32_ps(parts[q])));
            }
            for (int q = 0; q < 4; ++q) {
                const int32_t bytes = roundedBytes(acc[q]);
                std::memcpy(dst + i + size_t(q) * 4, &bytes, 4);
            }
        }
#endif
        for (; i < rowBytes; ++i) {
            float acc = 0;
            for (int k = from; k <= to; ++k)
                acc += kernel[size_t(k - y + radius)] * float(in[rowBytes * size_t(k) + i]);
            dst[i] = roundedByte(acc);
        }
    }
}

struct BlurPlan {
    std::vector<float> kernel;              // exact kernel, or empty
    std::vector<std::pair<int, int>> boxes; // (lo, hi) of each box pass
};

BlurPlan planBlur(double sigma)
{
    BlurPlan plan;
    if (sigma < 2) {
        const int radius = std::max(1, int(std::ceil(3 * sigma)));
        plan.kernel.resize(size_t(2 * radius + 1));
        double total = 0;
        for (int i = -radius; i <= radius; ++i) {
            const double w = std::exp(-(i * i) / (2 * sigma * sigma));
            plan.kernel[size_t(i + radius)] = float(w);
            total += w;
        }
        for (float& w : plan.kernel)
            w = float(w / total);
        return plan;
    }
    // Three boxes of width d approximate the Gaussian; an even d is split around the
    // pixel so the result stays centred.
    const int d = int(std::floor(sigma * 3 * std::sqrt(2 * std::numbers::pi) / 4 + 0.5));
    if (d % 2 == 1) {
        plan.boxes.assign(3, {d / 2, d / 2});
    } else {
        plan.boxes = {{d / 2, d / 2 - 1}, {d / 2 - 1, d / 2}, {d / 2, d / 2}};
    }
    return plan;
}

void blurLine(Line& line, Line& scratch, int n, const BlurPlan& plan)
{
    if (!plan.kernel.empty()) {
        kernelPass(line, scratch, n, plan.kernel);
        std::swap(line, scratch);
        return;
    }
    for (const auto& [lo, hi] : plan.boxes) {
        boxPass(line.data(), scratch.data(), n, lo, hi);
        std::swap(line, scratch);
    }
}

// How far the passes carry a pixel along a line: to how many pixels before it
// and how many after.
std::pair<int, int> blurReach(const BlurPlan& plan)
{
    if (!plan.kernel.empty()) {
        const int radius = int(plan.kernel.size() / 2);
        return {radius, radius};
    }
    int before = 0;
    int after = 0;
    for (const auto& [lo, hi] : plan.boxes) {
        before += hi; // a pixel enters the windows of the hi pixels before it
        after += lo;
    }
    return {before, after};
}

// The first and last pixels of a row that are not clear; first > last when all are.
std::pair<int, int> contentSpan(const uint8_t* row, int width)
{
    const auto* pixels = reinterpret_cast<const uint32_t*>(row);
    int first = 0;
    while (first < width && pixels[first] == 0)
        ++first;
    int last = width - 1;
    while (last > first && pixels[last] == 0)
        --last;
    return {first, first < width ? last : -1};
}

// The rectangle of the device a painter draws on, in device pixels, and the factor
// from its logical pixels to them.
std::pair<QRect, double> deviceArea(const QPainter& painter)
{
    const QPaintDevice* device = painter.device();
    if (!device)
        return {QRect(), 1.0}; // a painter that is not painting: nothing can show
    const double dpr = device->devicePixelRatio();
    if (device->devType() == QInternal::Image) {
        const auto* image = static_cast<const QImage*>(device);
        return {QRect(QPoint(0, 0), image->size()), dpr};
    }
    return {QRect(0, 0, int(std::ceil(device->width() * dpr)), int(std::ceil(device->height() * dpr))), dpr};
}

// Calls draw once, or once per band of at most Canvas::kBandRows device rows of
// covered (device pixels: what the draw may touch) with the clip narrowed to the
// band. Band edges are whole device rows, set in device pixels, so the bands
// together take exactly the pixels one draw would.
template <class Draw>
void inRowBands(QPainter& p, QRectF covered, Draw&& draw, int bandRows = Canvas::kBandRows)
{
    const auto [deviceRect, dpr] = deviceArea(p);
    const QTransform world = p.worldTransform();
    const QTransform toDevice = world * QTransform::fromScale(dpr, dpr);
    if (p.hasClipping())
        covered = covered.intersected(toDevice.mapRect(p.clipBoundingRect()));
    covered = covered.intersected(QRectF(deviceRect));
    const int firstRow = int(std::floor(covered.top()));
    const int endRow = int(std::ceil(covered.bottom()));
    // Under a turn or shear a band's clip changes how the engine samples: one draw.
    if (covered.isEmpty() || endRow - firstRow <= bandRows || toDevice.type() > QTransform::TxScale) {
        draw();
        return;
    }
    const double left = std::floor(covered.left()) - 1;
    const double width = std::ceil(covered.width()) + 2;
    const QTransform toLogical = QTransform::fromScale(1 / dpr, 1 / dpr);
    for (int y = firstRow; y < endRow; y += bandRows) {
        p.save();
        p.setWorldTransform(toLogical);
        p.setClipRect(QRectF(left, y, width, std::min(bandRows, endRow - y)), Qt::IntersectClip);
        p.setWorldTransform(world);
        draw();
        p.restore();
    }
}

// Whether target (current units) takes exactly source's pixels, one device pixel per
// image pixel: only such draws are banded, as their bands are known to land on the
// very pixels of one draw.
bool unstretched(const QPainter& p, const QRectF& source, const QRectF& target)
{
    const double dpr = deviceArea(p).second;
    const QRectF device = (p.worldTransform() * QTransform::fromScale(dpr, dpr)).mapRect(target);
    return std::abs(device.width() - source.width()) < 1e-6 && std::abs(device.height() - source.height()) < 1e-6;
}

// Whether rect (current units) starts on a whole device pixel. An image drawn one to
// one off whole pixels is sampled between them: its rows are three runs each (the
// partly covered pixels at either edge and those between), as a stretched image's.
bool onWholePixels(const QPainter& p, const QRectF& rect)
{
    const double dpr = deviceArea(p).second;
    const QPointF corner = (p.worldTransform() * QTransform::fromScale(dpr, dpr)).map(rect.topLeft());
    return std::abs(corner.x() - std::round(corner.x())) < 1e-6 && std::abs(corner.y() - std::round(corner.y())) < 1e-6;
}

// What a draw of rect (current units) may touch, in device pixels, with a pixel of
// margin for anti-aliasing.
QRectF deviceCover(const QPainter& p, const QRectF& rect)
{
    const double dpr = deviceArea(p).second;
    return (p.worldTransform() * QTransform::fromScale(dpr, dpr)).mapRect(rect).adjusted(-1, -1, 1, 1);
}

// A draw of source's pixels into target, in bands when unstretched; a stretched
// draw cut in bands may not land on the very pixels of one draw, so it is one,
// unless stretchedBands asks for bands of it too.
template <class Draw>
void inRowBandsUnstretched(QPainter& p, const QRectF& source, const QRectF& target, bool stretchedBands, Draw&& draw)
{
    if (unstretched(p, source, target))
        inRowBands(p, deviceCover(p, target), draw,
                   stretchedBands && !onWholePixels(p, target) ? Canvas::kStretchedBandRows : Canvas::kBandRows);
    else if (stretchedBands)
        inRowBands(p, deviceCover(p, target), draw, Canvas::kStretchedBandRows);
    else
        draw();
}

// Whether the raster engine fills with brush on the calling thread however many
// runs the fill has: an opaque colour at full opacity, which it copies in, and a
// linear gradient that only changes down the device's rows, painted row by row.
bool fillStaysOnCallingThread(const QPainter& p, const QBrush& brush)
{
    if (brush.style() == Qt::SolidPattern)
        return brush.color().alpha() == 255 && p.opacity() >= 1;
    if (brush.style() != Qt::LinearGradientPattern)
        return false;
    const auto* linear = static_cast<const QLinearGradient*>(brush.gradient());
    return linear->coordinateMode() == QGradient::LogicalMode && linear->start().x() == linear->finalStop().x()
        && (brush.transform() * p.deviceTransform()).type() <= QTransform::TxScale;
}

// Paints through a layer over the pixels a draw of bounds (current units) can touch
// (see Canvas::setLayeredFills): cover draws the draw's shape in opaque white, which
// the engine copies in on the calling thread however many runs it has, so that each
// pixel's alpha is its coverage; lay paints the brush or picture over it in source-in
// one band of layer rows at a time (a run a row), given the transform from current
// units to the layer, and the layer is composited in bands. clips, when known, are
// the painter's clips: the layer takes them, and is composited unclipped, as a clip
// of many runs a row would hand the composite over. False, with nothing drawn, when
// the layer would have no more than directRows rows or cannot be made.
template <class Clips, class Cover, class Lay>
bool paintThroughLayer(QPainter& p, const QRectF& bounds, const Clips* clips, int directRows, Cover&& cover,
                       Lay&& lay)
{
    const auto [deviceRect, dpr] = deviceArea(p);
    const QTransform toDevice = p.worldTransform() * QTransform::fromScale(dpr, dpr);
    QRectF covered = toDevice.mapRect(bounds).adjusted(-1, -1, 1, 1); // anti-aliased edges
    if (p.hasClipping())
        covered = covered.intersected(toDevice.mapRect(p.clipBoundingRect()).adjusted(-1, -1, 1, 1));
    const QRect pixels = covered.toAlignedRect().intersected(deviceRect);
    if (pixels.height() <= directRows)
        return false;
    QImage layer = newPixelImage(pixels.width(), pixels.height(), QImage::Format_ARGB32_Premultiplied);
    if (layer.isNull())
        return false;
    layer.fill(Qt::transparent);
    const QTransform toLayer = toDevice * QTransform::fromTranslate(-pixels.left(), -pixels.top());
    const QTransform fromDevice = QTransform::fromTranslate(-pixels.left(), -pixels.top());
    {
        QPainter q(&layer);
        q.setRenderHints(p.renderHints());
        if (clips && p.hasClipping())
            for (const auto* step : *clips) {
                q.setTransform(step->toDevice * fromDevice);
                if (step->rect)
                    q.setClipRect(*step->rect, Qt::IntersectClip);
                else
                    q.setClipPath(step->path, Qt::IntersectClip);
            }
        q.setTransform(toLayer);
        cover(q);
        q.setClipping(false);
        q.setCompositionMode(QPainter::CompositionMode_SourceIn);
        for (int y = 0; y < layer.height(); y += Canvas::kBandRows)
            lay(q, toLayer, QRect(0, y, layer.width(), std::min(Canvas::kBandRows, layer.height() - y)));
    }
    p.save();
    if (clips)
        p.setClipping(false);
    p.setWorldTransform(QTransform::fromScale(1 / dpr, 1 / dpr));
    inRowBands(p, QRectF(pixels), [&] { p.drawImage(QPointF(pixels.topLeft()), layer); });
    p.restore();
    return true;
}

// Fills path with brush through a layer (paintThroughLayer); false when the fill is
// better left to one draw.
template <class Clips>
bool fillThroughLayer(QPainter& p, const QPainterPath& path, const QBrush& brush, const Clips* clips)
{
    const Qt::BrushStyle style = brush.style();
    const bool gradient = style == Qt::LinearGradientPattern || style == Qt::RadialGradientPattern
        || style == Qt::ConicalGradientPattern;
    if (!(gradient || style == Qt::SolidPattern || style == Qt::TexturePattern) || !(p.opacity() > 0)
        || p.compositionMode() != QPainter::CompositionMode_SourceOver || fillStaysOnCallingThread(p, brush))
        return false;
    if (gradient && brush.gradient()->coordinateMode() != QGradient::LogicalMode)
        return false; // its space is the fill's own bounds, not the layer's
    return paintThroughLayer(
        p, path.controlPointRect(), clips, Canvas::kDirectFillRows,
        [&](QPainter& q) { q.fillPath(path, QColor(255, 255, 255)); },
        [&](QPainter& q, const QTransform& toLayer, const QRect& band) {
            QBrush laid(brush);
            laid.setTransform(brush.transform() * toLayer);
            q.resetTransform();
            q.fillRect(band, laid);
        });
}

// A picture drawn through a layer is laid without anti-aliasing over a rectangle a
// little larger than its own, so that every pixel its edges touch takes the
// picture's sampled colour (the coverage is the layer's): the pixels used, with
// their edge pixels repeated around them, as the engine holds a picture's edge
// beyond it. The last few such pictures made on this thread are kept, as a show
// draws the same pictures at every frame.
class PaddedPictures {
public:
    static constexpr qsizetype kKeptBytes = qsizetype(32) << 20;

    // keep false: a picture made for one draw, not kept.
    QImage padded(const QImage& image, const QRect& used, int pad, bool keep)
    {
        if (!keep)
            return paddedCopy(image, used, pad);
        const qint64 key = image.cacheKey();
        for (size_t i = 0; i < m_kept.size(); ++i)
            if (m_kept[i].key == key && m_kept[i].used == used && m_kept[i].pad == pad) {
                std::rotate(m_kept.begin(), m_kept.begin() + qsizetype(i), m_kept.begin() + qsizetype(i) + 1);
                return m_kept.front().image;
            }
        QImage made = paddedCopy(image, used, pad);
        if (made.isNull())
            return made;
        m_kept.insert(m_kept.begin(), Kept{key, used, pad, std::move(made)});
        qsizetype bytes = 0;
        for (size_t i = 0; i < m_kept.size(); ++i) {
            bytes += m_kept[i].image.sizeInBytes();
            if (i > 0 && bytes > kKeptBytes) {
                m_kept.resize(i);
                break;
            }
        }
        return m_kept.front().image;
    }

private:
    static QImage paddedCopy(const QImage& image, const QRect& used, int pad)
    {
        const QImage pixels = image.format() == QImage::Format_ARGB32_Premultiplied
            ? image
            : image.copy(used).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const QPoint from = image.format() == QImage::Format_ARGB32_Premultiplied ? used.topLeft() : QPoint(0, 0);
        QImage out(used.width() + 2 * pad, used.height() + 2 * pad, QImage::Format_ARGB32_Premultiplied);
        if (out.isNull())
            return out;
        for (int y = 0; y < out.height(); ++y) {
            const int sourceRow = std::clamp(y - pad, 0, used.height() - 1) + from.y();
            const auto* in = reinterpret_cast<const QRgb*>(pixels.constScanLine(sourceRow)) + from.x();
            auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
            std::fill(row, row + pad, in[0]);
            std::memcpy(row + pad, in, size_t(used.width()) * sizeof(QRgb));
            std::fill(row + pad + used.width(), row + out.width(), in[used.width() - 1]);
        }
        return out;
    }

    struct Kept {
        qint64 key;
        QRect used;
        int pad;
        QImage image;
    };
    std::vector<Kept> m_kept; // the most recently used first
};

// Draws source of image over target through a layer (paintThroughLayer) when one
// draw would be handed to the engine's workers: a turned or sheared picture, whose
// anti-aliased edges cut each row in several runs, or one under a clip that is not
// a plain rectangle (a picture's mask, a shape's outline). False, with nothing
// drawn, otherwise, and when clips are unknown or the source reaches beyond the
// picture. keep: image is drawn again in later frames (its padded pixels are kept).
template <class Clips>
bool imageThroughLayer(QPainter& p, const QImage& image, const QRectF& source, const QRectF& target,
                       const Clips& clips, bool keep)
{
    constexpr int kMostPad = 64;
    if (!(p.opacity() > 0) || p.compositionMode() != QPainter::CompositionMode_SourceOver || target.isEmpty()
        || source.isEmpty() || !QRectF(image.rect()).contains(source))
        return false;
    const double dpr = deviceArea(p).second;
    const QTransform toDevice = p.worldTransform() * QTransform::fromScale(dpr, dpr);
    const bool turned = toDevice.type() > QTransform::TxScale;
    const bool shapedClip = std::any_of(clips.begin(), clips.end(), [](const auto* step) {
        return !step->rect || step->toDevice.type() > QTransform::TxScale;
    });
    if (toDevice.type() == QTransform::TxProject || !(turned || (shapedClip && p.hasClipping())))
        return false;
    const double sx = target.width() / source.width();
    const double sy = target.height() / source.height();
    // Picture pixels a device pixel spans at most: the margin laid beyond the
    // picture's edges is two of those and one more, a device pixel and more.
    bool invertible = false;
    const QTransform back = (QTransform::fromScale(sx, sy) * toDevice).inverted(&invertible);
    const double reach = std::hypot(back.m11(), back.m12()) + std::hypot(back.m21(), back.m22());
    if (!invertible || !std::isfinite(reach) || 2 * std::ceil(reach) + 2 > kMostPad)
        return false;
    const int margin = 2 * int(std::ceil(reach)) + 1;
    const int pad = margin + 1;
    // The engine samples the used pixels' rectangle and holds its edges beyond it.
    const QRect used = source.toAlignedRect();
    thread_local PaddedPictures kept;
    const QImage padded = kept.padded(image, used, pad, keep);
    if (padded.isNull())
        return false;
    const QRectF from = source.translated(pad - used.x(), pad - used.y()).adjusted(-margin, -margin, margin, margin);
    const QRectF onto = target.adjusted(-margin * sx, -margin * sy, margin * sx, margin * sy);
    return paintThroughLayer(
        p, target, &clips, Canvas::kStretchedBandRows,
        [&](QPainter& q) { q.fillRect(target, QColor(255, 255, 255)); },
        [&](QPainter& q, const QTransform& toLayer, const QRect& band) {
            const bool antialiased = q.testRenderHint(QPainter::Antialiasing);
            q.resetTransform();
            q.setClipRect(band);
            q.setTransform(toLayer);
            q.setRenderHint(QPainter::Antialiasing, false);
            q.drawImage(onto, padded, from);
            q.setRenderHint(QPainter::Antialiasing, antialiased);
            q.setClipping(false);
        });
}

} // namespace

namespace {
std::atomic<int64_t> blurCount{0};
} // namespace

int64_t gaussianBlurCount()
{
    return blurCount.load(std::memory_order_relaxed);
}

namespace {

thread_local const BlurHelpScope* innermostBlurHelp = nullptr;

// Below this many pixels a blur takes less than waking a helper does.
constexpr int64_t kSpreadBlurPixels = 40000;
// Rows and columns a task takes at least.
constexpr int kSpreadBlurRows = 16;
constexpr int kSpreadBlurColumns = 32;

// Runs task(0) ... task(count - 1) here and on up to `helpers` threads lent by
// help, and returns once all are done.
void spreadBlur(const BlurHelpScope* help, int helpers, int count, const std::function<void(int)>& task)
{
    if (helpers <= 0 || count <= 1) {
        for (int i = 0; i < count; ++i)
            task(i);
        return;
    }
    const auto tasks = std::make_shared<SharedTasks>(count, task);
    (void)help->helpers()->lend(tasks, std::min(helpers, count - 1));
    tasks->finish();
}

// What a band of rows blurred along them reaches: the rows and columns holding
// pixels that are not clear.
struct BlurBounds {
    int top = INT_MAX;
    int bottom = -1;
    int left = INT_MAX;
    int right = -1;
};

} // namespace

BlurHelpScope::BlurHelpScope(TaskHelpers* helpers, int most)
    : m_helpers(helpers), m_most(std::max(most, 0)), m_outer(innermostBlurHelp)
{
    innermostBlurHelp = this;
}

BlurHelpScope::~BlurHelpScope()
{
    innermostBlurHelp = m_outer;
}

const BlurHelpScope* BlurHelpScope::current()
{
    return innermostBlurHelp;
}

void gaussianBlur(QImage& image, double sigma)
{
    if (!(sigma > 0) || image.isNull())
        return;
    blurCount.fetch_add(1, std::memory_order_relaxed);
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const BlurPlan plan = planBlur(std::min(sigma, kMaxDeviceSigma));
    const int w = image.width();
    const int h = image.height();
    const size_t rowBytes = size_t(w) * 4;
    // Rows found from the pixels' start here: scanLine() may not be called on
    // several threads at once.
    uint8_t* const pixels = image.bits();
    const auto rowAt = [pixels, stride = size_t(image.bytesPerLine())](int y) { return pixels + stride * size_t(y); };
    // Rows, then columns, each line on its own: cut into bands of either, a
    // blur gives the same pixels on however many threads.
    const BlurHelpScope* help = BlurHelpScope::current();
    const int helpers = help && help->helpers() && int64_t(w) * h >= kSpreadBlurPixels && plan.kernel.empty()
        ? std::min(help->most(), help->helpers()->idle())
        : 0;
    // A shadow's layer is mostly clear margin, and clear pixels beyond the
    // passes' reach of any content stay clear: each row is blurred over the span
    // its content can reach, and the columns over the rows and columns any
    // blurred row reaches. The pixels left out are zeros before and after.
    const auto [before, after] = blurReach(plan);
    const int bands = helpers > 0 ? std::clamp(h / kSpreadBlurRows, 1, 2 * (helpers + 1)) : 1;
    std::vector<BlurBounds> reached(static_cast<size_t>(bands));
    spreadBlur(help, helpers, bands, [&](int band) {
        Line line(rowBytes);
        Line scratch(rowBytes);
        BlurBounds& bounds = reached[size_t(band)];
        for (int y = int(int64_t(h) * band / bands); y < int(int64_t(h) * (band + 1) / bands); ++y) {
            uint8_t* row = rowAt(y);
            const auto [first, last] = contentSpan(row, w);
            if (first > last)
                continue; // stays clear
            const int from = std::max(0, first - before);
            const int to = std::min(w - 1, last + after);
            const int n = to - from + 1;
            uint8_t* span = row + size_t(from) * 4;
            std::copy(span, span + size_t(n) * 4, line.begin());
            blurLine(line, scratch, n, plan);
            std::copy_n(line.begin(), size_t(n) * 4, span);
            bounds.top = std::min(bounds.top, y);
            bounds.bottom = y;
            bounds.left = std::min(bounds.left, from);
            bounds.right = std::max(bounds.right, to);
        }
    });
    BlurBounds all;
    for (const BlurBounds& b : reached) {
        all.top = std::min(all.top, b.top);
        all.bottom = std::max(all.bottom, b.bottom);
        all.left = std::min(all.left, b.left);
        all.right = std::max(all.right, b.right);
    }
    // Down the columns, a whole row at a time, so memory is read in order.
    thread_local BlurScratch scratchRows;
    if (plan.kernel.empty()) {
        if (all.bottom < 0)
            return; // all clear
        const int y0 = std::max(0, all.top - before);
        const int rows = std::min(h - 1, all.bottom + after) - y0 + 1;
        const int columns = all.right - all.left + 1;
        const size_t bandBytes = size_t(columns) * 4;
        // Each pass writes every row of its output before the next reads it;
        // a strip of columns goes through the three passes alone.
        uint8_t* first = scratchRows.get(0, bandBytes * size_t(rows));
        uint8_t* second = scratchRows.get(1, bandBytes * size_t(rows));
        // Strips of whole groups of four pixels, as the passes take them.
        const int strips = helpers > 0 ? std::clamp(columns / kSpreadBlurColumns, 1, 2 * (helpers + 1)) : 1;
        const int groups = (columns + 3) / 4;
        const auto& boxes = plan.boxes;
        spreadBlur(help, helpers, strips, [&](int strip) {
            const int from = int(int64_t(groups) * strip / strips) * 4;
            const int to = std::min(columns, int(int64_t(groups) * (strip + 1) / strips) * 4);
            if (from >= to)
                return;
            std::vector<BlurSums> sums(static_cast<size_t>(to - from));
            const auto rowsOf = [bandBytes, from](uint8_t* data) {
                return [data, bandBytes, from](int y) { return data + bandBytes * size_t(y) + size_t(from) * 4; };
            };
            const int x0 = all.left + from;
            const auto imageRows = [&rowAt, y0, x0](int y) { return rowAt(y0 + y) + size_t(x0) * 4; };
            boxColumns(imageRows, rowsOf(first), to - from, rows, boxes[0].first, boxes[0].second, sums);
            boxColumns(rowsOf(first), rowsOf(second), to - from, rows, boxes[1].first, boxes[1].second, sums);
            boxColumns(rowsOf(second), imageRows, to - from, rows, boxes[2].first, boxes[2].second, sums);
        });
        scratchRows.release();
        return;
    }
    uint8_t* in = scratchRows.get(0, rowBytes * size_t(h));
    uint8_t* out = scratchRows.get(1, rowBytes * size_t(h));
    for (int y = 0; y < h; ++y)
        std::copy_n(image.constScanLine(y), rowBytes, in + rowBytes * size_t(y));
    kernelColumns(in, out, rowBytes, h, plan.kernel);
    for (int y = 0; y < h; ++y)
        std::copy_n(out + rowBytes * size_t(y), rowBytes, image.scanLine(y));
    scratchRows.release();
}

namespace {

// image in format, converted a few rows at a time: the engine converts a large image
// on its worker threads and waits for them. The same pixels either way.
QImage convertedInBands(const QImage& image, QImage::Format format)
{
    constexpr qsizetype kPixelsAtOnce = qsizetype(1) << 15;
    if (image.isNull() || image.format() == format || qsizetype(image.width()) * image.height() <= kPixelsAtOnce)
        return image.convertToFormat(format);
    QImage out(image.size(), format);
    if (out.isNull())
        return out;
    const int rows = int(std::max<qsizetype>(1, kPixelsAtOnce / image.width()));
    const size_t rowBytes = size_t(out.bytesPerLine());
    for (int y = 0; y < image.height(); y += rows) {
        const int n = std::min(rows, image.height() - y);
        QImage band(image.constScanLine(y), image.width(), n, image.bytesPerLine(), image.format());
        band.setColorTable(image.colorTable());
        const QImage converted = band.convertToFormat(format);
        for (int r = 0; r < n; ++r)
            std::memcpy(out.scanLine(y + r), converted.constScanLine(r),
                        std::min(rowBytes, size_t(converted.bytesPerLine())));
    }
    return out;
}

} // namespace

QImage colorMatrixApplied(const QImage& image, const std::vector<double>& m)
{
    QImage straight = convertedInBands(image, QImage::Format_ARGB32);
    if (m.size() != 20 || straight.isNull())
        return convertedInBands(straight, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < straight.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(straight.scanLine(y));
        for (int x = 0; x < straight.width(); ++x) {
            const double in[4] = {double(qRed(row[x])), double(qGreen(row[x])), double(qBlue(row[x])),
                                  double(qAlpha(row[x]))};
            int out[4];
            for (int r = 0; r < 4; ++r) {
                const double* k = m.data() + r * 5;
                const double v = k[0] * in[0] + k[1] * in[1] + k[2] * in[2] + k[3] * in[3] + k[4];
                out[r] = std::isnan(v) ? 0 : int(std::clamp(std::round(v), 0.0, 255.0));
            }
            row[x] = qRgba(out[0], out[1], out[2], out[3]);
        }
    }
    return convertedInBands(straight, QImage::Format_ARGB32_Premultiplied);
}

void CanvasPicture::playback(Canvas& canvas) const
{
    const int depth = canvas.saveCount();
    canvas.save();
    for (const auto& command : m_commands)
        command(canvas);
    while (canvas.saveCount() > depth)
        canvas.restore();
}

// A save: a layer when image is set.
struct Canvas::Layer {
    std::unique_ptr<QImage> image;
    std::unique_ptr<QPainter> painter;
    std::vector<ClipStep> clips; // set since this save
    QPoint origin;
    double dpr = 1;
    double sigma = 0; // device pixels
    bool whole = false; // holds all of its bounds: no clip or device edge cut it
    LayerPaint paint;
};

Canvas::Canvas(QPainter& painter) : m_painter(&painter), m_baseClipped(painter.hasClipping())
{
    const QCoreApplication* app = QCoreApplication::instance();
    m_deferHeavyPaths = app && QThread::currentThread() == app->thread();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
}

Canvas::Canvas(CanvasPicture& picture) : m_picture(&picture) {}

Canvas::~Canvas()
{
    while (m_depth > 0)
        restore();
    if (m_painter)
        m_painter->restore();
}

QPainter& Canvas::top()
{
    for (auto it = m_stack.rbegin(); it != m_stack.rend(); ++it)
        if ((*it)->painter)
            return *(*it)->painter;
    return *m_painter;
}

template <class F>
bool Canvas::record(F&& command)
{
    if (!m_picture)
        return false;
    m_picture->m_commands.emplace_back(std::forward<F>(command));
    return true;
}

void Canvas::save()
{
    ++m_depth;
    if (record([](Canvas& c) { c.save(); }))
        return;
    top().save();
    m_stack.push_back(std::make_unique<Layer>());
}

bool Canvas::saveLayer(const LayerPaint& paint, const std::optional<QRectF>& bounds)
{
    ++m_depth;
    if (record([paint, bounds](Canvas& c) { c.saveLayer(paint, bounds); }))
        return true;
    return openLayer(paint, bounds, false);
}

bool Canvas::saveWholeLayer(const LayerPaint& paint, const QRectF& bounds)
{
    ++m_depth;
    if (record([paint, bounds](Canvas& c) { c.saveWholeLayer(paint, bounds); }))
        return true;
    return openLayer(paint, bounds, true);
}

bool Canvas::openLayer(const LayerPaint& paint, const std::optional<QRectF>& bounds, bool whole)
{
    QPainter& parent = top();
    const auto [deviceRect, dpr] = deviceArea(parent);
    const QTransform toDevice = parent.transform() * QTransform::fromScale(dpr, dpr);
    QRectF visible = parent.hasClipping() ? toDevice.mapRect(parent.clipBoundingRect()) : QRectF(deviceRect);
    visible = visible.intersected(QRectF(deviceRect));
    auto layer = std::make_unique<Layer>();
    layer->paint = paint;
    layer->dpr = dpr;
    double pad = 0;
    if (paint.blurSigma > 0 && std::isfinite(paint.blurSigma)) {
        const double scale = std::sqrt(std::abs(toDevice.determinant()));
        layer->sigma = std::min(paint.blurSigma * scale, kMaxDeviceSigma);
        // Content up to three sigmas outside the visible area still blurs into it.
        pad = std::ceil(3 * layer->sigma);
    }
    QRectF area = visible.isEmpty() ? QRectF() : visible.adjusted(-pad, -pad, pad, pad);
    if (bounds && !area.isEmpty()) {
        const QRectF content = toDevice.mapRect(*bounds).adjusted(-1, -1, 1, 1); // anti-aliased edges
        const QRectF padded = content.adjusted(-pad, -pad, pad, pad);
        constexpr double kMostDevices = 4;
        if (whole && padded.width() * padded.height() <= kMostDevices * double(deviceRect.width()) * deviceRect.height()
            && std::isfinite(padded.width()) && std::isfinite(padded.height()))
            area = padded;
        layer->whole = area.contains(padded);
        area = area.intersected(padded);
    }
    QRect pixels = area.toAlignedRect();
    if (!pixels.isEmpty()) {
        layer->image = std::make_unique<QImage>(
            newPixelImage(pixels.width(), pixels.height(), QImage::Format_ARGB32_Premultiplied));
        if (layer->image->isNull())
            pixels = QRect();
    }
    const bool shows = !pixels.isEmpty() && paint.alpha > 0;
    if (!shows) {
        // Nothing can show: draw into a scrap pixel and drop it.
        pixels = QRect(0, 0, 1, 1);
        layer->image = std::make_unique<QImage>(1, 1, QImage::Format_ARGB32_Premultiplied);
        layer->paint.alpha = 0;
    }
    layer->origin = pixels.topLeft();
    layer->image->fill(Qt::transparent);
    layer->painter = std::make_unique<QPainter>(layer->image.get());
    layer->painter->setRenderHints(parent.renderHints());
    layer->painter->setTransform(toDevice * QTransform::fromTranslate(-layer->origin.x(), -layer->origin.y()));
    m_stack.push_back(std::move(layer));
    return shows;
}

void Canvas::restore()
{
    endLayer(nullptr);
}

void Canvas::restore(KeptLayer& kept)
{
    endLayer(&kept);
}

std::optional<QTransform> Canvas::deviceTransform()
{
    if (m_picture)
        return std::nullopt;
    QPainter& p = top();
    return p.transform() * QTransform::fromScale(deviceArea(p).second, deviceArea(p).second);
}

void Canvas::drawDeviceImage(const QImage& image, QPoint origin)
{
    if (m_picture || image.isNull())
        return;
    QPainter& parent = top();
    const double dpr = deviceArea(parent).second;
    parent.save();
    parent.setWorldTransform(QTransform::fromScale(1 / dpr, 1 / dpr));
    inRowBands(parent, QRectF(origin, image.size()), [&] { parent.drawImage(QPointF(origin), image); });
    parent.restore();
}

void Canvas::endLayer(KeptLayer* kept)
{
    if (m_depth == 0)
        return;
    --m_depth;
    if (record([](Canvas& c) { c.restore(); }))
        return;
    std::unique_ptr<Layer> entry = std::move(m_stack.back());
    m_stack.pop_back();
    if (!entry->painter) {
        top().restore();
        return;
    }
    entry->painter->end();
    const LayerPaint& paint = entry->paint;
    if (paint.alpha <= 0)
        return;
    QImage& image = *entry->image;
    if (paint.tint) {
        QPainter tint(&image);
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(image.rect(), colorOf(*paint.tint));
    }
    gaussianBlur(image, entry->sigma);
    if (paint.colorMatrix && paint.colorMatrix->size() == 20)
        image = colorMatrixApplied(image, *paint.colorMatrix);
    QPainter& parent = top();
    parent.save();
    parent.setWorldTransform(QTransform::fromScale(1 / entry->dpr, 1 / entry->dpr));
    parent.setOpacity(parent.opacity() * std::min(paint.alpha, 255) / 255.0);
    inRowBands(parent, QRectF(entry->origin, image.size()), [&] { parent.drawImage(QPointF(entry->origin), image); });
    parent.restore();
    if (kept && entry->whole && paint.alpha >= 255) {
        kept->image = image;
        kept->origin = entry->origin;
    }
}

void Canvas::concat(const model::Affine& t)
{
    if (record([t](Canvas& c) { c.concat(t); }))
        return;
    top().setTransform(QTransform(t.a, t.b, t.c, t.d, t.tx, t.ty), true);
}

void Canvas::translate(double dx, double dy)
{
    if (record([dx, dy](Canvas& c) { c.translate(dx, dy); }))
        return;
    top().translate(dx, dy);
}

void Canvas::scale(double sx, double sy)
{
    if (record([sx, sy](Canvas& c) { c.scale(sx, sy); }))
        return;
    top().scale(sx, sy);
}

void Canvas::clipPath(const QPainterPath& path)
{
    if (record([path](Canvas& c) { c.clipPath(path); }))
        return;
    QPainter& p = top();
    p.setClipPath(path, Qt::IntersectClip);
    noteClip(ClipStep{p.worldTransform() * QTransform::fromScale(deviceArea(p).second, deviceArea(p).second), path,
                      std::nullopt});
}

void Canvas::clipRect(const QRectF& rect)
{
    if (record([rect](Canvas& c) { c.clipRect(rect); }))
        return;
    QPainter& p = top();
    p.setClipRect(rect, Qt::IntersectClip);
    noteClip(ClipStep{p.worldTransform() * QTransform::fromScale(deviceArea(p).second, deviceArea(p).second), {},
                      rect});
}

void Canvas::noteClip(ClipStep step)
{
    (m_stack.empty() ? m_baseClips : m_stack.back()->clips).push_back(std::move(step));
}

bool Canvas::clipsOfTop(std::vector<const ClipStep*>& steps) const
{
    // From the innermost layer (whose painter starts unclipped) on, or from the
    // painter the canvas was made on.
    size_t first = m_stack.size();
    while (first > 0 && !m_stack[first - 1]->painter)
        --first;
    const bool onBase = first == 0;
    if (onBase && m_baseClipped)
        return false;
    if (onBase)
        for (const ClipStep& step : m_baseClips)
            steps.push_back(&step);
    for (size_t i = onBase ? 0 : first - 1; i < m_stack.size(); ++i)
        for (const ClipStep& step : m_stack[i]->clips)
            steps.push_back(&step);
    return true;
}

void Canvas::fillRect(const QRectF& rect, uint32_t argb)
{
    if (record([rect, argb](Canvas& c) { c.fillRect(rect, argb); }))
        return;
    top().fillRect(rect, colorOf(argb));
}

void Canvas::fillPath(const QPainterPath& path, const QBrush& brush, double opacity)
{
    if (record([path, brush, opacity](Canvas& c) { c.fillPath(path, brush, opacity); }))
        return;
    QPainter& p = top();
    const double before = p.opacity();
    p.setOpacity(before * std::clamp(opacity, 0.0, 1.0));
    bool layered = false;
    if (isHeavyPath(path)) {
        layered = true;
        if (!m_deferHeavyPaths) {
            fillHeavyPath(p, path, brush);
        } else if (brush.style() != Qt::NoBrush) {
            const HeavyPlacement at = fillPlacement(p, path);
            if (const auto coverage = HeavyPathJobs::shared().coverage(path, std::nullopt, at.toDevice, at.within))
                paintCoverage(p, *coverage, brush, at.toDevice);
            else
                ++m_heavyLeftOut;
        }
    }
    if (!layered && m_layeredFills) {
        std::vector<const ClipStep*> clips;
        layered = fillThroughLayer(p, path, brush, clipsOfTop(clips) ? &clips : nullptr);
    }
    if (!layered)
        p.fillPath(path, brush);
    p.setOpacity(before);
}

void Canvas::strokePath(const QPainterPath& path, const QPen& pen)
{
    if (record([path, pen](Canvas& c) { c.strokePath(path, pen); }))
        return;
    QPainter& p = top();
    if (!isHeavyPath(path)) {
        p.strokePath(path, pen);
    } else if (!m_deferHeavyPaths) {
        strokeHeavyPath(p, path, pen);
    } else if (pen.style() != Qt::NoPen && pen.brush().style() != Qt::NoBrush) {
        const HeavyPlacement at = strokePlacement(p, path, pen);
        if (const auto coverage = HeavyPathJobs::shared().coverage(path, pen, at.toDevice, at.within))
            paintCoverage(p, *coverage, pen.brush(), at.toDevice);
        else
            ++m_heavyLeftOut;
    }
}

void Canvas::fillPath(const std::shared_ptr<const LazyPath>& path, const QBrush& brush, double opacity)
{
    if (record([path, brush, opacity](Canvas& c) { c.fillPath(path, brush, opacity); }))
        return;
    if (!m_deferHeavyPaths) {
        fillPath(path->make(), brush, opacity);
        return;
    }
    if (brush.style() == Qt::NoBrush)
        return;
    QPainter& p = top();
    const double before = p.opacity();
    p.setOpacity(before * std::clamp(opacity, 0.0, 1.0));
    const HeavyPlacement at = fillPlacement(p, path->bounds);
    if (const auto coverage = HeavyPathJobs::shared().coverage(path, std::nullopt, at.toDevice, at.within))
        paintCoverage(p, *coverage, brush, at.toDevice);
    else
        ++m_heavyLeftOut;
    p.setOpacity(before);
}

void Canvas::strokePath(const std::shared_ptr<const LazyPath>& path, const QPen& pen)
{
    if (record([path, pen](Canvas& c) { c.strokePath(path, pen); }))
        return;
    if (!m_deferHeavyPaths) {
        strokePath(path->make(), pen);
        return;
    }
    if (pen.style() == Qt::NoPen || pen.brush().style() == Qt::NoBrush)
        return;
    QPainter& p = top();
    const HeavyPlacement at = strokePlacement(p, path->bounds, pen);
    if (const auto coverage = HeavyPathJobs::shared().coverage(path, pen, at.toDevice, at.within))
        paintCoverage(p, *coverage, pen.brush(), at.toDevice);
    else
        ++m_heavyLeftOut;
}

void Canvas::drawImage(const QImage& image, const QRectF& source, const QRectF& target, double opacity,
                       const std::vector<double>* colorMatrix)
{
    std::optional<std::vector<double>> matrix;
    if (colorMatrix && colorMatrix->size() == 20)
        matrix = *colorMatrix;
    if (m_picture) {
        record([image, source, target, opacity, matrix](Canvas& c) {
            c.drawImage(image, source, target, opacity, matrix ? &*matrix : nullptr);
        });
        return;
    }
    if (!(opacity > 0) || image.isNull())
        return;
    QPainter& p = top();
    const double before = p.opacity();
    p.setOpacity(before * std::min(opacity, 1.0));
    const auto draw = [&](const QImage& drawn, const QRectF& from, bool keep) {
        std::vector<const ClipStep*> clips;
        if (m_layeredFills && clipsOfTop(clips) && imageThroughLayer(p, drawn, from, target, clips, keep))
            return;
        inRowBandsUnstretched(p, from, target, m_stretchedBands, [&] { p.drawImage(target, drawn, from); });
    };
    if (matrix) {
        // Filter only the pixels that show, one pixel of margin kept for smoothing.
        const QRect used = source.toAlignedRect().adjusted(-1, -1, 1, 1).intersected(image.rect());
        draw(colorMatrixApplied(image.copy(used), *matrix), source.translated(-used.topLeft()), false);
    } else {
        draw(image, source, true);
    }
    p.setOpacity(before);
}

namespace {

// Glyph outlines of the fonts drawn lately on this thread, by font and glyph.
class KeptGlyphOutlines {
public:
    static constexpr size_t kMostGlyphs = 4096;

    // The outline, null when the glyph shows something but has none (a picture).
    const QPainterPath* outline(const QRawFont& font, quint32 glyph)
    {
        const auto key = std::make_pair(font, glyph);
        auto it = m_outlines.find(key);
        if (it == m_outlines.end()) {
            if (m_outlines.size() >= kMostGlyphs)
                m_outlines.clear();
            QPainterPath path = font.pathForGlyph(glyph);
            path.setFillRule(Qt::WindingFill); // as the engine fills a run's glyphs
            std::optional<QPainterPath> kept;
            if (!path.isEmpty() || font.boundingRect(glyph).isEmpty())
                kept = std::move(path);
            it = m_outlines.emplace(key, std::move(kept)).first;
        }
        return it->second ? &*it->second : nullptr;
    }

private:
    struct KeyHash {
        size_t operator()(const std::pair<QRawFont, quint32>& key) const { return qHash(key.first, key.second); }
    };
    std::unordered_map<std::pair<QRawFont, quint32>, std::optional<QPainterPath>, KeyHash> m_outlines;
};

// A run's glyphs filled one by one from kept outlines, at the positions the engine
// would place them (its glyph positions are 1/64 of a pixel); false, with nothing
// drawn, when the engine would draw it from its glyph cache or the run needs more
// than its glyphs' outlines.
bool fillGlyphOutlines(QPainter& p, const QGlyphRun& run, QPointF origin, const QColor& colour)
{
    if (colour.alpha() != 255 || run.flags() & (QGlyphRun::Overline | QGlyphRun::Underline | QGlyphRun::StrikeOut))
        return false;
    const QRawFont font = run.rawFont();
    const double size = font.pixelSize();
    if (!font.isValid() || size * size * std::abs(p.deviceTransform().determinant())
                               < double(Canvas::kLargestCachedGlyph) * Canvas::kLargestCachedGlyph)
        return false;
    thread_local KeptGlyphOutlines kept;
    const QList<quint32> glyphs = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    if (glyphs.size() != positions.size())
        return false;
    std::vector<const QPainterPath*> outlines;
    outlines.reserve(size_t(glyphs.size()));
    for (quint32 glyph : glyphs) {
        const QPainterPath* outline = kept.outline(font, glyph);
        if (!outline)
            return false;
        outlines.push_back(outline);
    }
    const QTransform world = p.worldTransform();
    const QBrush brush(colour);
    for (qsizetype i = 0; i < glyphs.size(); ++i) {
        if (outlines[size_t(i)]->isEmpty())
            continue;
        const QPointF at = origin + positions[i];
        p.setWorldTransform(QTransform::fromTranslate(std::round(at.x() * 64) / 64, std::round(at.y() * 64) / 64)
                            * world);
        p.fillPath(*outlines[size_t(i)], brush);
    }
    p.setWorldTransform(world);
    return true;
}

} // namespace

void Canvas::drawGlyphRuns(const QList<QGlyphRun>& runs, QPointF origin, uint32_t argb,
                           const std::optional<QRectF>& reach)
{
    if (record([runs, origin, argb, reach](Canvas& c) { c.drawGlyphRuns(runs, origin, argb, reach); }))
        return;
    QPainter& p = top();
    if (reach && p.hasClipping() && !p.clipBoundingRect().intersects(*reach))
        return;
    p.save();
    const QColor colour = colorOf(argb);
    p.setPen(colour);
    for (const QGlyphRun& run : runs)
        if (!m_keptGlyphOutlines || !fillGlyphOutlines(p, run, origin, colour))
            p.drawGlyphRun(origin, run);
    p.restore();
}

void Canvas::drawPicture(const std::shared_ptr<const CanvasPicture>& picture)
{
    if (!picture)
        return;
    if (record([picture](Canvas& c) { c.drawPicture(picture); }))
        return;
    picture->playback(*this);
}

} // namespace pellavo::render
