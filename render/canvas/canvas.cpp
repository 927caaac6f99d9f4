#include "render/canvas/canvas.h"

#include "model/geometry/affine.h"

#include <QBrush>
#include <QColor>
#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <numbers>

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

// x / width rounded to nearest, by a multiply: exact while x stays below
// 256 * width and width below 4096, which the sigma cap keeps.
struct Divider {
    explicit Divider(uint32_t width)
        : half(width / 2), inverse((uint64_t(1) << 32) / width + ((uint64_t(1) << 32) % width != 0))
    {
    }
    [[nodiscard]] uint8_t operator()(uint32_t sum) const { return uint8_t((uint64_t(sum + half) * inverse) >> 32); }
    uint32_t half;
    uint64_t inverse;
};

// A box of lo pixels before and hi after each pixel (lo + hi + 1 wide), zeros beyond
// the ends.
void boxPass(const Line& in, Line& out, int n, int lo, int hi)
{
    const int width = lo + hi + 1;
    const Divider divide{uint32_t(width)};
    uint32_t sum[4] = {0, 0, 0, 0};
    // The window of pixel i is [i - lo, i + hi]; start with that of pixel -1.
    for (int j = 0; j < std::min(hi, n); ++j)
        for (int c = 0; c < 4; ++c)
            sum[c] += in[size_t(j) * 4 + c];
    for (int i = 0; i < n; ++i) {
        const int enter = i + hi;
        const int leave = i - lo - 1;
        for (int c = 0; c < 4; ++c) {
            if (enter < n)
                sum[c] += in[size_t(enter) * 4 + c];
            if (leave >= 0)
                sum[c] -= in[size_t(leave) * 4 + c];
            out[size_t(i) * 4 + c] = divide(sum[c]);
        }
    }
}

void kernelPass(const Line& in, Line& out, int n, const std::vector<float>& kernel)
{
    const int radius = int(kernel.size() / 2);
    for (int i = 0; i < n; ++i) {
        float acc[4] = {0, 0, 0, 0};
        const int from = std::max(0, i - radius);
        const int to = std::min(n - 1, i + radius);
        for (int j = from; j <= to; ++j) {
            const float w = kernel[size_t(j - i + radius)];
            for (int c = 0; c < 4; ++c)
                acc[c] += w * float(in[size_t(j) * 4 + c]);
        }
        for (int c = 0; c < 4; ++c)
            out[size_t(i) * 4 + c] = uint8_t(std::clamp(std::lround(acc[c]), 0L, 255L));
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
        boxPass(line, scratch, n, lo, hi);
        std::swap(line, scratch);
    }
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

} // namespace

void gaussianBlur(QImage& image, double sigma)
{
    if (!(sigma > 0) || image.isNull())
        return;
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const BlurPlan plan = planBlur(std::min(sigma, kMaxDeviceSigma));
    const int w = image.width();
    const int h = image.height();
    const size_t rowBytes = size_t(w) * 4;
    Line line(rowBytes);
    Line scratch(rowBytes);
    for (int y = 0; y < h; ++y) {
        uint8_t* row = image.scanLine(y);
        std::copy(row, row + rowBytes, line.begin());
        blurLine(line, scratch, w, plan);
        std::copy(line.begin(), line.end(), row);
    }
    // Down the columns, a whole row at a time, so memory is read in order.
    std::vector<uint8_t> in(rowBytes * size_t(h));
    std::vector<uint8_t> out(rowBytes * size_t(h));
    for (int y = 0; y < h; ++y)
        std::copy_n(image.constScanLine(y), rowBytes, in.begin() + ptrdiff_t(rowBytes * size_t(y)));
    const auto rowAt = [&](const std::vector<uint8_t>& v, int y) { return v.data() + rowBytes * size_t(y); };
    if (!plan.kernel.empty()) {
        const int radius = int(plan.kernel.size() / 2);
        std::vector<float> acc(rowBytes);
        for (int y = 0; y < h; ++y) {
            std::fill(acc.begin(), acc.end(), 0.0f);
            for (int k = std::max(0, y - radius); k <= std::min(h - 1, y + radius); ++k) {
                const float weight = plan.kernel[size_t(k - y + radius)];
                const uint8_t* src = rowAt(in, k);
                for (size_t i = 0; i < rowBytes; ++i)
                    acc[i] += weight * float(src[i]);
            }
            uint8_t* dst = out.data() + rowBytes * size_t(y);
            for (size_t i = 0; i < rowBytes; ++i)
                dst[i] = uint8_t(std::clamp(std::lround(acc[i]), 0L, 255L));
        }
        std::swap(in, out);
    } else {
        std::vector<uint32_t> sum(rowBytes);
        for (const auto& [lo, hi] : plan.boxes) {
            const Divider divide{uint32_t(lo + hi + 1)};
            std::fill(sum.begin(), sum.end(), 0u);
            for (int k = 0; k < std::min(hi, h); ++k) {
                const uint8_t* src = rowAt(in, k);
                for (size_t i = 0; i < rowBytes; ++i)
                    sum[i] += src[i];
            }
            for (int y = 0; y < h; ++y) {
                if (y + hi < h) {
                    const uint8_t* enter = rowAt(in, y + hi);
                    for (size_t i = 0; i < rowBytes; ++i)
                        sum[i] += enter[i];
                }
                if (y - lo - 1 >= 0) {
                    const uint8_t* leave = rowAt(in, y - lo - 1);
                    for (size_t i = 0; i < rowBytes; ++i)
                        sum[i] -= leave[i];
                }
                uint8_t* dst = out.data() + rowBytes * size_t(y);
                for (size_t i = 0; i < rowBytes; ++i)
                    dst[i] = divide(sum[i]);
            }
            std::swap(in, out);
        }
    }
    for (int y = 0; y < h; ++y)
        std::copy_n(rowAt(in, y), rowBytes, image.scanLine(y));
}

QImage colorMatrixApplied(const QImage& image, const std::vector<double>& m)
{
    QImage straight = image.convertToFormat(QImage::Format_ARGB32);
    if (m.size() != 20 || straight.isNull())
        return straight.convertToFormat(QImage::Format_ARGB32_Premultiplied);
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
    return straight.convertToFormat(QImage::Format_ARGB32_Premultiplied);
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
    QPoint origin;
    double dpr = 1;
    double sigma = 0; // device pixels
    LayerPaint paint;
};

Canvas::Canvas(QPainter& painter) : m_painter(&painter)
{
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
        area = area.intersected(content.adjusted(-pad, -pad, pad, pad));
    }
    QRect pixels = area.toAlignedRect();
    if (!pixels.isEmpty()) {
        layer->image = std::make_unique<QImage>(pixels.size(), QImage::Format_ARGB32_Premultiplied);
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
    parent.drawImage(QPointF(entry->origin), image);
    parent.restore();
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
    top().setClipPath(path, Qt::IntersectClip);
}

void Canvas::clipRect(const QRectF& rect)
{
    if (record([rect](Canvas& c) { c.clipRect(rect); }))
        return;
    top().setClipRect(rect, Qt::IntersectClip);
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
    p.fillPath(path, brush);
    p.setOpacity(before);
}

void Canvas::strokePath(const QPainterPath& path, const QPen& pen)
{
    if (record([path, pen](Canvas& c) { c.strokePath(path, pen); }))
        return;
    top().strokePath(path, pen);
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
    if (matrix) {
        // Filter only the pixels that show, one pixel of margin kept for smoothing.
        const QRect used = source.toAlignedRect().adjusted(-1, -1, 1, 1).intersected(image.rect());
        const QImage filtered = colorMatrixApplied(image.copy(used), *matrix);
        p.drawImage(target, filtered, source.translated(-used.topLeft()));
    } else {
        p.drawImage(target, image, source);
    }
    p.setOpacity(before);
}

void Canvas::drawGlyphRuns(const QList<QGlyphRun>& runs, QPointF origin, uint32_t argb)
{
    if (record([runs, origin, argb](Canvas& c) { c.drawGlyphRuns(runs, origin, argb); }))
        return;
    QPainter& p = top();
    p.save();
    p.setPen(colorOf(argb));
    for (const QGlyphRun& run : runs)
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
