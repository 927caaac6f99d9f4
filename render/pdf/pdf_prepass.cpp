#include "render/pdf/pdf_prepass.h"

#include "model/geometry/path_command.h"
#include "render/drawlist/draw_fill.h"
#include "render/drawlist/draw_group.h"
#include "render/drawlist/draw_image.h"
#include "render/drawlist/draw_path.h"
#include "render/drawlist/draw_text.h"
#include "render/canvas/draw_cancel.h"
#include "render/canvas/path_raster.h"
#include "render/fonts/font_registry.h"
#include "render/decode/raster_decoder.h"
#include "model/media/image_format.h"
#include "render/pdf/pdf_document.h"
#include "render/pdf/pdf_writer.h"
#include "model/base/worker_pool.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

namespace pellavo::render {

using model::Affine;
using model::Box;

QString toString(PdfImageEncoding encoding)
{
    switch (encoding) {
    case PdfImageEncoding::rgba: return QStringLiteral("PdfImageEncoding.rgba");
    case PdfImageEncoding::rgbaAsJpeg: return QStringLiteral("PdfImageEncoding.rgbaAsJpeg");
    case PdfImageEncoding::jpegFile: return QStringLiteral("PdfImageEncoding.jpegFile");
    }
    return {};
}

QString imageKey(const QString& pictureId, const std::optional<std::vector<double>>& colorMatrix)
{
    if (!colorMatrix || colorMatrix->size() != 20)
        return pictureId;
    QString key = pictureId + u'#';
    for (size_t i = 0; i < 20; ++i) {
        char buf[400];
        const auto r = std::to_chars(buf, buf + sizeof buf, (*colorMatrix)[i], std::chars_format::fixed, 4);
        if (i > 0)
            key += u',';
        key += QLatin1String(buf, int(r.ptr - buf));
    }
    return key;
}

std::optional<int> resolutionOf(PdfImageQuality quality)
{
    switch (quality) {
    case PdfImageQuality::screen: return 96;
    case PdfImageQuality::dpi150: return 150;
    case PdfImageQuality::dpi300: return 300;
    case PdfImageQuality::original: return std::nullopt;
    }
    return std::nullopt;
}

void walkOps(const std::vector<DrawOpRef>& ops, const Affine& world, const PdfWalk& walk)
{
    for (const auto& op : ops) {
        switch (op->kind()) {
        case DrawOp::Kind::path: {
            const auto& path = op->as<DrawPath>();
            if (!path.fill || !path.fill->is<ImageFill>())
                break;
            const auto& fill = path.fill->as<ImageFill>();
            const FillSpace space = fill.space.value_or(FillSpace{path.path.bounds().value_or(Box{})});
            const double s = world.multiply(space.transform).scaleFactor();
            if (fill.tile) {
                if (walk.onTile)
                    walk.onTile(fill, s);
            } else if (walk.onImage) {
                walk.onImage(fill.assetId, std::nullopt, space.box.width * s / std::max(fill.crop.width, 1e-6),
                             space.box.height * s / std::max(fill.crop.height, 1e-6));
            }
            break;
        }
        case DrawOp::Kind::text: {
            if (!walk.onRun)
                break;
            const auto& text = op->as<DrawText>();
            const Affine t = world.multiply(text.transform);
            for (const auto& run : text.runs)
                walk.onRun(text, run, t);
            break;
        }
        case DrawOp::Kind::image: {
            if (!walk.onImage)
                break;
            const auto& image = op->as<DrawImage>();
            const double s = world.multiply(image.transform).scaleFactor();
            const double w = image.width * s / std::max(image.crop.width, 1e-6);
            const double h = image.height * s / std::max(image.crop.height, 1e-6);
            walk.onImage(image.assetId, image.colorMatrix, w, h);
            if (image.fallback)
                walk.onImage(*image.fallback, image.colorMatrix, w, h);
            break;
        }
        case DrawOp::Kind::group: {
            const auto& group = op->as<DrawGroup>();
            const Affine t = group.transform ? world.multiply(*group.transform) : world;
            if (group.shadow && (group.shadow->argb >> 24) != 0 && walk.onShadow)
                walk.onShadow(group, t);
            walkOps(group.ops, t, walk);
            break;
        }
        }
    }
}

bool isJpeg(const QByteArray& bytes)
{
    return bytes.size() > 3 && uint8_t(bytes[0]) == 0xFF && uint8_t(bytes[1]) == 0xD8 && uint8_t(bytes[2]) == 0xFF;
}

std::optional<std::pair<int, int>> imagePixelSize(const QByteArray& bytes)
{
    const auto at = [&bytes](qsizetype i) { return uint32_t(uint8_t(bytes[i])); };
    const auto be16 = [&](qsizetype i) { return (at(i) << 8) | at(i + 1); };
    if (bytes.size() > 24 && at(0) == 0x89 && at(1) == 0x50) {
        const auto be32 = [&](qsizetype i) { return (be16(i) << 16) | be16(i + 2); };
        return std::pair<int, int>(int(be32(16)), int(be32(20)));
    }
    if (!isJpeg(bytes))
        return std::nullopt;
    qsizetype pos = 2;
    while (pos + 9 < bytes.size()) {
        if (at(pos) != 0xFF)
            return std::nullopt;
        const uint32_t m = at(pos + 1);
        const bool sof = (m >= 0xC0 && m <= 0xC3) || (m >= 0xC5 && m <= 0xC7) || (m >= 0xC9 && m <= 0xCB)
                         || (m >= 0xCD && m <= 0xCF);
        if (sof)
            return std::pair<int, int>(int(be16(pos + 7)), int(be16(pos + 5)));
        pos += be16(pos + 2) + 2;
    }
    return std::nullopt;
}

void toGrey(QByteArray& rgba)
{
    char* p = rgba.data();
    for (qsizetype i = 0; i + 3 < rgba.size(); i += 4) {
        const double v = 0.2126 * uint8_t(p[i]) + 0.7152 * uint8_t(p[i + 1]) + 0.0722 * uint8_t(p[i + 2]);
        // Through uint8_t: a double above 127 does not convert to char.
        const char grey = char(uint8_t(std::clamp(std::round(v), 0.0, 255.0)));
        p[i] = p[i + 1] = p[i + 2] = grey;
    }
}

namespace {

constexpr double kMaxRasterPixels = 6'000'000;

// SVG and metafiles: drawn, at whatever size is asked, through the picture decoder.
bool drawnPicture(const QByteArray& bytes)
{
    const model::ImageFormat format = model::ImageFormats::detect(bytes);
    return format == model::ImageFormat::svg || format == model::ImageFormat::emf
           || format == model::ImageFormat::wmf;
}

// A drawn picture as the image export draws it, `side` pixels on its long side;
// none when it does not draw, or is a metafile and no font mapping was given.
std::optional<QImage> drawBounded(const QByteArray& bytes, int side, const PdfDrawnFonts* fonts)
{
    const bool metafile = model::ImageFormats::detect(bytes) != model::ImageFormat::svg;
    if (metafile && (!fonts || !*fonts))
        return std::nullopt;
    try {
        QImage image = PictureDecoder::decode(bytes, std::max(1, side), metafile ? *fonts : PdfDrawnFonts{});
        if (image.isNull())
            return std::nullopt;
        return image;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The decoder, bounded on the long side; none when the bytes do not decode. `whole`
// tells whether the picture came at its own size, as any larger bound decodes it.
std::optional<QImage> decodeBounded(const QByteArray& bytes, int longSide, bool* whole = nullptr,
                                    const PdfDrawnFonts* fonts = nullptr)
{
    if (drawnPicture(bytes)) {
        // Another bound draws it again, at that size.
        if (whole)
            *whole = false;
        return drawBounded(bytes, longSide, fonts);
    }
    try {
        QSize natural;
        QImage image = RasterDecoder::decode(bytes, longSide, &natural);
        if (whole)
            *whole = std::max(natural.width(), natural.height()) <= longSide;
        if (image.isNull())
            return std::nullopt;
        return image;
    } catch (const std::exception&) {
        // Drawn as a missing picture, as the editor draws it.
        return std::nullopt;
    }
}

// planPicture, telling in `whole` whether the decode is the one decodedPicture makes.
std::optional<PdfImagePlan> planDecoding(const QByteArray& bytes, const std::optional<std::vector<double>>& matrix,
                                         int limit, PdfImageQuality quality, bool grayscale,
                                         std::optional<PdfDecodedPicture>* decodedOut, bool* whole,
                                         std::optional<QImage> given = std::nullopt,
                                         const PdfDrawnFonts* fonts = nullptr);

// The pixel size of a picture's file, from its header or as the decoder reads it
// without decoding; none when neither tells.
std::optional<std::pair<int, int>> filePixelSize(const QByteArray& bytes)
{
    if (const auto size = imagePixelSize(bytes))
        return size;
    // A drawn picture's size is its size at 96 per inch, as the image export tells it.
    const auto size = PictureDecoder::sourceSize(bytes);
    if (size && !size->isEmpty())
        return std::pair<int, int>(size->width(), size->height());
    return std::nullopt;
}

// A picture whole, as shadows paint it: a raster one bounded to 4096 pixels, a drawn
// one at its own size (4096 at most).
std::optional<QImage> decodeWhole(const QByteArray& bytes, const PdfDrawnFonts* fonts)
{
    if (!drawnPicture(bytes))
        return decodeBounded(bytes, 4096);
    const auto size = filePixelSize(bytes);
    const int side = size ? std::clamp(std::max(size->first, size->second), 1, 4096) : 1024;
    return drawBounded(bytes, side, fonts);
}

// The pixel size of a picture's file; the decoded one's when the file tells none.
std::pair<int, int> naturalSize(const QByteArray& bytes, const QImage& decoded)
{
    return filePixelSize(bytes).value_or(std::pair<int, int>(decoded.width(), decoded.height()));
}

// Converted in the picture's own pixels when nothing else holds them, so that the
// picture is held at most twice on the way: its pixels and their copy as bytes.
QByteArray straightRgba(QImage image)
{
    if (image.format() == QImage::Format_ARGB32 || image.format() == QImage::Format_RGB32) {
        // Their pixels' bytes reordered straight into the copy, with no image between.
        const bool opaque = image.format() == QImage::Format_RGB32;
        const int width = image.width(), height = image.height();
        QByteArray out(qsizetype(width) * height * 4, Qt::Uninitialized);
        auto* to = reinterpret_cast<uchar*>(out.data());
        // 0xAARRGGBB read as one word, written as the bytes R, G, B, A.
        const uint32_t alpha = opaque ? 0xFF000000u : 0;
        for (int y = 0; y < height; ++y) {
            const auto* from = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < width; ++x, to += 4) {
                const uint32_t p = from[x] | alpha;
                const uint32_t rgba = ((p >> 16) & 0xFFu) | (p & 0xFF00u) | ((p & 0xFFu) << 16) | (p & 0xFF000000u);
                std::memcpy(to, &rgba, 4);
            }
        }
        return out;
    }
    image.convertTo(QImage::Format_RGBA8888);
    // Rows of four-byte pixels carry no padding.
    return QByteArray(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes());
}

// 4 rows of 5 over straight RGBA; offsets in 0..255 units.
void applyColorMatrix(QByteArray& rgba, const std::vector<double>& m)
{
    char* p = rgba.data();
    for (qsizetype i = 0; i + 3 < rgba.size(); i += 4) {
        const double in[4] = {double(uint8_t(p[i])), double(uint8_t(p[i + 1])), double(uint8_t(p[i + 2])),
                              double(uint8_t(p[i + 3]))};
        for (int row = 0; row < 4; ++row) {
            const double* r = &m[size_t(row) * 5];
            const double v = r[0] * in[0] + r[1] * in[1] + r[2] * in[2] + r[3] * in[3] + r[4];
            p[i + row] = char(uint8_t(std::clamp(std::round(std::isfinite(v) ? v : 0.0), 0.0, 255.0)));
        }
    }
}

// A canvas at 72 dots per inch, so one point is one unit before the painter's scale.
QImage blankRaster(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDotsPerMeterX(2835);
    image.setDotsPerMeterY(2835);
    return image;
}

// out[x] += in[x] * k over n pixels; eight at a time, as the compiler packs them
// into vector registers.
void addScaledRow(float* out, const float* in, float k, size_t n)
{
    size_t x = 0;
    for (; x + 8 <= n; x += 8) {
        float lane[8];
        for (size_t j = 0; j < 8; ++j)
            lane[j] = out[x + j] + in[x + j] * k;
        for (size_t j = 0; j < 8; ++j)
            out[x + j] = lane[j];
    }
    for (; x < n; ++x)
        out[x] += in[x] * k;
}

// Gaussian blur of one byte a pixel, zero beyond the edges. Both passes add whole
// rows of shifted pixels, tap by tap, so that the inner loops run over contiguous
// memory without bounds checks; each pixel still sums its taps in kernel order.
void blurCoverage(std::vector<float>& a, int w, int h, double sigma)
{
    if (!(sigma > 0.01) || w <= 0 || h <= 0)
        return;
    const int radius = std::max(1, int(std::ceil(sigma * 3)));
    std::vector<float> kernel(size_t(radius) * 2 + 1);
    double sum = 0;
    for (int i = -radius; i <= radius; ++i) {
        kernel[size_t(i + radius)] = float(std::exp(-(i * i) / (2 * sigma * sigma)));
        sum += kernel[size_t(i + radius)];
    }
    for (auto& k : kernel)
        k = float(k / sum);
    const auto uw = size_t(w);
    std::vector<float> tmp(a.size());
    std::vector<float> padded(uw + size_t(radius) * 2, 0.0f);
    for (int y = 0; y < h; ++y) {
        std::copy_n(a.data() + size_t(y) * uw, uw, padded.data() + radius);
        float* out = tmp.data() + size_t(y) * uw;
        for (size_t i = 0; i < kernel.size(); ++i) {
            const float k = kernel[i];
            const float* in = padded.data() + i;
            addScaledRow(out, in, k, uw);
        }
    }
    for (int y = 0; y < h; ++y) {
        float* out = a.data() + size_t(y) * uw;
        std::fill_n(out, uw, 0.0f);
        for (int i = std::max(-radius, -y); i <= std::min(radius, h - 1 - y); ++i) {
            const float k = kernel[size_t(i + radius)];
            const float* in = tmp.data() + size_t(y + i) * uw;
            addScaledRow(out, in, k, uw);
        }
    }
}

// A coverage value as a byte: rounded half up (it is never negative), within 0..255.
char coverageByte(float value)
{
    return char(int(std::clamp(double(value), 0.0, 255.0) + 0.5));
}

QPainterPath painterPath(const model::PathData& path)
{
    QPainterPath out;
    for (const auto& command : path.commands()) {
        switch (command->kind()) {
        case model::PathCommandKind::moveTo: {
            const auto p = command->as<model::MoveTo>().point;
            out.moveTo(p.x, p.y);
            break;
        }
        case model::PathCommandKind::lineTo: {
            const auto p = command->as<model::LineTo>().point;
            out.lineTo(p.x, p.y);
            break;
        }
        case model::PathCommandKind::cubicTo: {
            const auto& c = command->as<model::CubicTo>();
            out.cubicTo(c.control1.x, c.control1.y, c.control2.x, c.control2.y, c.end.x, c.end.y);
            break;
        }
        case model::PathCommandKind::closePath: out.closeSubpath(); break;
        }
    }
    return out;
}

QTransform qtTransform(const Affine& t)
{
    return QTransform(t.a, t.b, t.c, t.d, t.tx, t.ty);
}

QColor argbColor(uint32_t argb)
{
    return QColor::fromRgba(argb);
}

// The opacity a fill covers with; its colour does not matter to a silhouette. A picture
// fill comes here only when its picture is missing.
double fillCoverage(const DrawFill& fill)
{
    const auto meanAlpha = [](const std::vector<GradientStop>& stops) {
        double sum = 0;
        for (const auto& s : stops)
            sum += (s.argb >> 24) / 255.0;
        return stops.empty() ? 0.0 : sum / double(stops.size());
    };
    switch (fill.kind()) {
    case DrawFill::Kind::solid: return (fill.as<SolidFill>().argb >> 24) / 255.0;
    case DrawFill::Kind::linearGradient: return meanAlpha(fill.as<LinearGradientFill>().stops);
    case DrawFill::Kind::radialGradient: return meanAlpha(fill.as<RadialGradientFill>().stops);
    case DrawFill::Kind::image: return fill.as<ImageFill>().opacity;
    }
    return 0;
}

// A picture fill's coverage: its pixels' alpha times the fill's opacity inside the
// path, tiled or stretched as the writer places the picture.
void paintPictureFillCoverage(QPainter& painter, const DrawPath& op, const QPainterPath& path,
                              const PdfDecodedPicture& picture)
{
    const auto& fill = op.fill->as<ImageFill>();
    const QImage& image = picture.image;
    if (!(fill.opacity > 0) || image.isNull())
        return;
    painter.save();
    painter.setOpacity(painter.opacity() * std::min(fill.opacity, 1.0));
    const FillSpace space = fill.space.value_or(FillSpace{op.path.bounds().value_or(Box{})});
    const Box& b = space.box;
    if (fill.tile) {
        // One tile is the file's pixel size at the fill's points per pixel.
        const QSize source = picture.source.isEmpty() ? image.size() : picture.source;
        const auto [tw, th] = fill.tileSize(source.width(), source.height());
        QBrush brush(image);
        brush.setTransform(QTransform::fromTranslate(b.x, b.y).scale(tw / image.width(), th / image.height())
                           * qtTransform(space.transform));
        painter.fillPath(path, brush);
    } else {
        painter.setClipPath(path, Qt::IntersectClip);
        painter.setTransform(qtTransform(space.transform), true);
        const double cw = std::max(fill.crop.width, 1e-6), ch = std::max(fill.crop.height, 1e-6);
        painter.drawImage(QRectF(b.x - fill.crop.left * b.width / cw, b.y - fill.crop.top * b.height / ch,
                                 b.width / cw, b.height / ch),
                          image);
    }
    painter.restore();
}

} // namespace

void paintOpsCoverage(QPainter& painter, const std::vector<DrawOpRef>& ops, const PdfDecodedPictures& pictures)
{
    for (const auto& op : ops) {
        if (drawingStopped())
            return;
        painter.save();
        switch (op->kind()) {
        case DrawOp::Kind::path: {
            const auto& path = op->as<DrawPath>();
            const QPainterPath qpath = painterPath(path.path);
            const PdfDecodedPicture* picture = path.fill && path.fill->is<ImageFill>() && pictures
                                                   ? pictures(path.fill->as<ImageFill>().assetId)
                                                   : nullptr;
            if (picture) {
                paintPictureFillCoverage(painter, path, qpath, *picture);
            } else if (path.fill) {
                const double a = fillCoverage(*path.fill);
                if (a > 0) {
                    const QBrush coverage(QColor(0, 0, 0, int(std::round(std::clamp(a, 0.0, 1.0) * 255))));
                    if (!fillHeavyPath(painter, qpath, coverage))
                        painter.fillPath(qpath, coverage);
                }
            }
            if (path.stroke && (path.stroke->argb >> 24) != 0) {
                QPen pen(argbColor(path.stroke->argb));
                pen.setWidthF(path.stroke->width);
                pen.setCapStyle(path.stroke->cap == DrawCap::round    ? Qt::RoundCap
                                : path.stroke->cap == DrawCap::square ? Qt::SquareCap
                                                                      : Qt::FlatCap);
                pen.setJoinStyle(path.stroke->join == DrawJoin::round   ? Qt::RoundJoin
                                 : path.stroke->join == DrawJoin::bevel ? Qt::BevelJoin
                                                                        : Qt::MiterJoin);
                if (!strokeHeavyPath(painter, qpath, pen))
                    painter.strokePath(qpath, pen);
            }
            break;
        }
        case DrawOp::Kind::text: {
            const auto& text = op->as<DrawText>();
            painter.setTransform(qtTransform(text.transform), true);
            for (const auto& run : text.runs) {
                if (run.text.isEmpty() || (run.argb >> 24) == 0 || !(run.size > 0))
                    continue;
                QFont font(run.family);
                font.setPointSizeF(run.size);
                font.setBold(run.bold);
                font.setItalic(run.italic);
                painter.setFont(font);
                painter.setPen(argbColor(run.argb));
                painter.drawText(QPointF(run.x, run.baselineY), run.text);
            }
            break;
        }
        case DrawOp::Kind::image: {
            const auto& image = op->as<DrawImage>();
            if (!(image.opacity > 0))
                break;
            painter.setTransform(qtTransform(image.transform), true);
            if (image.mask)
                painter.setClipPath(painterPath(*image.mask), Qt::IntersectClip);
            else
                painter.setClipRect(QRectF(0, 0, image.width, image.height), Qt::IntersectClip);
            painter.setOpacity(painter.opacity() * std::min(image.opacity, 1.0));
            const PdfDecodedPicture* picture = pictures ? pictures(image.assetId) : nullptr;
            if (!picture && image.fallback && pictures)
                picture = pictures(*image.fallback);
            const double cw = std::max(image.crop.width, 1e-6), ch = std::max(image.crop.height, 1e-6);
            const QRectF target(-image.crop.left * image.width / cw, -image.crop.top * image.height / ch,
                                image.width / cw, image.height / ch);
            if (picture)
                painter.drawImage(target, picture->image);
            else
                painter.fillRect(QRectF(0, 0, image.width, image.height), QColor(0xE6, 0xE6, 0xE6));
            break;
        }
        case DrawOp::Kind::group: {
            const auto& group = op->as<DrawGroup>();
            if (group.transform)
                painter.setTransform(qtTransform(*group.transform), true);
            if (group.clip)
                painter.setClipPath(painterPath(*group.clip), Qt::IntersectClip);
            if (group.opacity < 1)
                painter.setOpacity(painter.opacity() * std::max(group.opacity, 0.0));
            paintOpsCoverage(painter, group.ops, pictures);
            break;
        }
        }
        painter.restore();
    }
}

PdfPrepass::PdfPrepass(bool grayscale, PdfPictureSource pictures, PdfImageQuality quality,
                       const FontRegistry& fonts, PdfOpsPainter painter)
    : m_grayscale(grayscale), m_pictures(std::move(pictures)), m_quality(quality), m_registry(fonts),
      m_painter(std::move(painter))
{
}

PdfPrepass::~PdfPrepass() = default;

PdfPrepared PdfPrepass::prepare(const std::vector<DrawOpRef>& ops, double pageScale)
{
    planImages(ops, pageScale);
    std::vector<std::pair<const DrawTextRun*, Affine>> runs;
    std::vector<std::pair<const DrawGroup*, Affine>> shadows;
    walkOps(ops, Affine::identity,
            PdfWalk{{},
                    [&](const DrawText&, const DrawTextRun& run, const Affine& t) { runs.emplace_back(&run, t); },
                    [&](const DrawGroup& group, const Affine& t) { shadows.emplace_back(&group, t); },
                    {}});
    const auto scaleOf = [pageScale](const Affine& t) { return std::sqrt(std::abs(t.a * t.d - t.b * t.c)) * pageScale; };
    PdfPrepared prepared;
    prepared.runPlans.reserve(runs.size());
    for (const auto& [run, t] : runs)
        prepared.runPlans.push_back(planRun(*run, scaleOf(t)));
    for (const auto& [group, t] : shadows) {
        const double scale = scaleOf(t);
        auto ahead = m_ahead ? m_ahead->takeShadow(*group, scale) : std::nullopt;
        prepared.shadowPatches.push_back(ahead ? std::move(*ahead) : shadowPatch(*group, scale));
    }
    return prepared;
}

namespace {

// A picture the ops show, by plan key, with the points its longer side needs.
struct PictureNeed {
    QString key;
    QString id;
    std::optional<std::vector<double>> matrix;
    double need; // points on the longer side
    std::vector<std::pair<const ImageFill*, double>> tiles; // tiled fills, with their scales
};

// The pictures of the ops in the order first met.
std::vector<PictureNeed> pictureNeeds(const std::vector<DrawOpRef>& ops, double pageScale)
{
    std::vector<PictureNeed> needs;
    std::map<QString, size_t> at;
    const auto entry = [&](const QString& key, const QString& id, const std::optional<std::vector<double>>& matrix,
                           double need) -> PictureNeed& {
        const auto [it, fresh] = at.emplace(key, needs.size());
        if (fresh)
            needs.push_back(PictureNeed{key, id, matrix, need, {}});
        return needs[it->second];
    };
    walkOps(ops, Affine::identity,
            PdfWalk{[&](const QString& id, const std::optional<std::vector<double>>& matrix, double w, double h) {
                        const double need = std::max(w, h) * pageScale;
                        PictureNeed& n = entry(imageKey(id, matrix), id, matrix, need);
                        if (need > n.need)
                            n.need = need;
                    },
                    {},
                    {},
                    [&](const ImageFill& fill, double scale) {
                        entry(imageKey(fill.assetId, std::nullopt), fill.assetId, std::nullopt, -HUGE_VAL)
                            .tiles.emplace_back(&fill, scale * pageScale);
                    }});
    return needs;
}

// A tile shows the whole picture at the fill's size of the file's pixels, however
// little of it the path shows; a file that tells no size is wanted at its own pixels.
void raiseForTiles(PictureNeed& n, const std::optional<std::pair<int, int>>& source)
{
    for (const auto& [fill, scale] : n.tiles) {
        double need = HUGE_VAL;
        if (source) {
            const auto [tw, th] = fill->tileSize(source->first, source->second);
            need = std::max(tw, th) * scale;
        }
        if (need > n.need)
            n.need = need;
    }
}

// Pixels on the long side for a need in points. A drawn picture has no pixels of its
// own to keep at the original quality: it is drawn as finely as the finest quality.
int pixelLimit(double need, PdfImageQuality quality, bool drawn = false)
{
    auto dpi = resolutionOf(quality);
    if (!dpi && drawn)
        dpi = resolutionOf(PdfImageQuality::dpi300);
    if (!dpi)
        return 4096;
    const double wanted = std::ceil(need * *dpi / 72);
    return std::isfinite(wanted) ? int(std::clamp(wanted, 16.0, 4096.0)) : 4096;
}

} // namespace

void PdfPrepass::planImages(const std::vector<DrawOpRef>& ops, double pageScale)
{
    for (PictureNeed& n : pictureNeeds(ops, pageScale)) {
        const QString& key = n.key;
        const auto planned = m_plans.find(key);
        bool asked = false;
        std::optional<QByteArray> bytes;
        const auto fetch = [&]() -> const std::optional<QByteArray>& {
            if (!asked && m_pictures)
                bytes = m_pictures(n.id);
            asked = true;
            return bytes;
        };
        if (!n.tiles.empty()) {
            std::optional<std::pair<int, int>> source;
            if (planned != m_plans.end())
                source = std::pair<int, int>(planned->second.naturalWidth, planned->second.naturalHeight);
            else if (!m_failed.count(n.id) && fetch())
                source = filePixelSize(*bytes);
            raiseForTiles(n, source);
        }
        // Whether it is drawn is known from its bytes, read here for any picture not planned.
        const bool drawn = planned != m_plans.end() ? m_drawn.count(n.id) > 0
                                                    : !m_failed.count(n.id) && fetch() && drawnPicture(*bytes);
        const int limit = pixelLimit(n.need, m_quality, drawn);
        if (planned != m_plans.end()) {
            // A drawn picture is drawn again for a larger need; a raster one only up to its own pixels.
            const PdfImagePlan& plan = planned->second;
            const int side = std::max(plan.pixelWidth, plan.pixelHeight);
            if (side >= (drawn ? limit : std::min(limit, std::max(plan.naturalWidth, plan.naturalHeight))))
                continue;
        }
        if (m_failed.count(n.id))
            continue;
        if (!fetch()) {
            m_failed.insert(n.id);
            continue;
        }
        // A picture decoded for shadows is replaced by a larger decode of it: that one
        // is made here, where the decode is kept.
        std::optional<std::optional<PdfImagePlan>> ahead;
        if (const auto kept = m_decoded.find(n.id); m_ahead && (kept == m_decoded.end() || !kept->second))
            ahead = m_ahead->take(key, limit);
        auto plan = ahead ? std::move(*ahead) : planImage(n.id, *bytes, n.matrix, limit);
        if (!plan) {
            m_failed.insert(n.id);
        } else {
            if (drawn)
                m_drawn.insert(n.id);
            m_plans[key] = std::move(*plan);
            m_untaken.insert(key);
        }
    }
}

void PdfPrepass::slidePrepared(int position)
{
    if (m_ahead)
        m_ahead->passed(position);
}

PdfPicturesAhead::PdfPicturesAhead(PdfPictureSource pictures, PdfImageQuality quality, bool grayscale,
                                   std::function<bool()> stopped, int64_t cap, const FontRegistry* fonts,
                                   PictureBudget& budget)
    : m_pictures(std::move(pictures)), m_quality(quality), m_grayscale(grayscale), m_stopped(std::move(stopped)),
      m_cap(cap), m_share(budget), m_fonts(fonts)
{
}

namespace {

int64_t bytesOf(const std::optional<PdfImagePlan>& plan)
{
    return plan ? int64_t(plan->bytes.size()) : 0;
}

int64_t bytesOf(const std::optional<PdfRasterPatch>& patch)
{
    return patch ? int64_t(patch->pixels.size()) : 0;
}

} // namespace

bool PdfPicturesAhead::stopping() const
{
    {
        const std::lock_guard lock(m_mutex);
        if (m_closed)
            return true;
    }
    return m_stopped && m_stopped();
}

template <class K, class T>
std::optional<std::optional<T>> PdfPicturesAhead::takeMade(std::map<K, Made<T>>& made, std::set<K>& known,
                                                           const K& key)
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        const auto it = made.find(key);
        if (it == made.end() || it->second.state == State::queued) {
            if (it != made.end())
                made.erase(it);
            known.insert(key);
            return std::nullopt;
        }
        if (it->second.state == State::done) {
            std::optional<T> value = std::move(it->second.value);
            letGo(bytesOf(value));
            made.erase(it);
            ++m_taken;
            m_ready.notify_all();
            return std::optional<std::optional<T>>(std::in_place, std::move(value));
        }
        // Wanted now: kept whatever slide goes by meanwhile.
        it->second.position = std::numeric_limits<int>::max();
        m_ready.wait(lock);
    }
}

template <class K, class T>
bool PdfPicturesAhead::begin(std::map<K, Made<T>>& made, const K& key)
{
    const auto it = made.find(key);
    if (it == made.end() || it->second.state != State::queued)
        return false; // claimed by the prepass, or let go
    if (m_closed || (m_stopped && m_stopped())) {
        made.erase(it);
        return false;
    }
    it->second.state = State::running;
    return true;
}

template <class K, class T>
void PdfPicturesAhead::settle(std::map<K, Made<T>>& made, const K& key, std::optional<T> value, bool failed)
{
    const auto it = made.find(key);
    if (it == made.end())
        return; // let go by close()
    if (failed || it->second.position <= m_passed) {
        made.erase(it);
        return;
    }
    hold(bytesOf(value));
    it->second.value = std::move(value);
    it->second.state = State::done;
}

template <class K, class T>
void PdfPicturesAhead::dropPassed(std::map<K, Made<T>>& made, int position)
{
    for (auto it = made.begin(); it != made.end();) {
        if (it->second.position <= position && it->second.state != State::running) {
            letGo(bytesOf(it->second.value));
            it = made.erase(it);
        } else {
            ++it;
        }
    }
}

struct PdfPicturesAhead::PlanWork {
    QString id;
    Key key;
    std::optional<std::vector<double>> matrix;
    QByteArray bytes;
    int64_t estimate = 0; // the plan's bytes, from the file's pixel size
    bool begun = false;   // taken up by a helper as it took the work
};

struct PdfPicturesAhead::ShadowWork {
    ShadowKey key;
    const DrawGroup* group = nullptr;
    std::set<QString> pictures; // that its painting may ask for
};

struct PdfPicturesAhead::SlideWork {
    int position = 0;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<PlanWork> plans;
    size_t nextPlan = 0;
    std::vector<ShadowWork> shadows;
    std::vector<bool> shadowTaken;
    std::set<QString> shadowed; // pictures the shadows paint
    std::map<QString, int> plansLeft; // plans of each picture not settled yet
    // Pictures decoded for the shadows (none: could not be had), and those being decoded.
    std::map<QString, std::optional<PdfDecodedPicture>> decoded;
    std::set<QString> decoding;
    int inHand = 0;  // items being made
    int helpers = 0; // helpers inside work()
    bool over = false; // the offer returned: helpers that come later find nothing
};

void PdfPicturesAhead::offer(int position, const std::vector<DrawOpRef>& ops, double pageScale)
{
    auto slide = std::make_shared<SlideWork>();
    slide->position = position;
    if (m_fonts)
        walkOps(ops, Affine::identity,
                PdfWalk{{},
                        {},
                        [&](const DrawGroup& group, const Affine& t) {
                            const double scale = std::sqrt(std::abs(t.a * t.d - t.b * t.c)) * pageScale;
                            ShadowWork shadow{ShadowKey{&group, scale}, &group, {}};
                            for (const PictureNeed& n : pictureNeeds(group.ops, 1.0))
                                shadow.pictures.insert(n.id);
                            slide->shadowed.insert(shadow.pictures.begin(), shadow.pictures.end());
                            slide->shadows.push_back(std::move(shadow));
                        },
                        {}});
    if (!slide->shadowed.empty()) {
        // Known before the plans are, so that the prepass claiming one shares its decode.
        const std::lock_guard lock(m_mutex);
        m_shadowed.insert(slide->shadowed.begin(), slide->shadowed.end());
    }
    for (PictureNeed& n : pictureNeeds(ops, pageScale)) {
        if (stopping())
            return;
        // The bytes the prepass will read: a picture without is its to fail.
        const std::optional<QByteArray> bytes = m_pictures ? m_pictures(n.id) : std::nullopt;
        if (!bytes)
            continue;
        if (!n.tiles.empty())
            raiseForTiles(n, filePixelSize(*bytes));
        const bool drawn = drawnPicture(*bytes);
        Key key{n.key, pixelLimit(n.need, m_quality, drawn)};
        {
            const std::lock_guard lock(m_mutex);
            if (!m_known.insert(key).second)
                continue;
            m_entries.emplace(key, Made<PdfImagePlan>{State::queued, position, std::nullopt});
        }
        // While it is made a plan holds the whole decode beside its scaled pixels,
        // then those pixels beside their copy as bytes; once made, its bytes.
        int64_t estimate = 0;
        if (const auto size = filePixelSize(*bytes); size && size->first > 0 && size->second > 0) {
            // A drawn picture is drawn at the limit, larger or smaller than its own size.
            const double bound = double(key.second) / std::max(size->first, size->second);
            const double k = drawn ? bound : std::min(1.0, bound);
            const int64_t plan = int64_t(std::ceil(size->first * k)) * int64_t(std::ceil(size->second * k)) * 4;
            estimate = (drawn ? plan : int64_t(size->first) * size->second * 4) + plan;
        }
        ++slide->plansLeft[n.id];
        slide->plans.push_back(PlanWork{n.id, std::move(key), n.matrix, *bytes, estimate});
    }
    {
        const std::lock_guard lock(m_mutex);
        for (const ShadowWork& shadow : slide->shadows)
            if (m_knownShadows.insert(shadow.key).second)
                m_shadows.emplace(shadow.key, Made<PdfRasterPatch>{State::queued, position, std::nullopt});
    }
    slide->shadowTaken.assign(slide->shadows.size(), false);
    // The slide's drawing, which the work points into, is the caller's until the
    // helpers are out, however this ends.
    const struct Joined {
        SlideWork& slide;
        ~Joined()
        {
            std::unique_lock lock(slide.mutex);
            slide.over = true;
            slide.changed.wait(lock, [this] { return slide.inHand == 0 && slide.helpers == 0; });
        }
    } joined{*slide};
    // Idle threads beside the writer make what they can of the slide at once, the
    // offering thread the rest; a helper that starts late finds nothing left.
    const size_t items = slide->plans.size() + slide->shadows.size();
    const int helpers = int(std::min<size_t>(items > 0 ? items - 1 : 0, size_t(pdfEncoders().maxThreads())));
    for (int i = 0; i < helpers; ++i)
        (void)pdfEncoders().start([this, slide] {
            {
                const std::lock_guard lock(slide->mutex);
                if (slide->over)
                    return;
                ++slide->helpers;
            }
            work(*slide, false);
            {
                const std::lock_guard lock(slide->mutex);
                --slide->helpers;
            }
            slide->changed.notify_all();
        });
    work(*slide, true);
}

void PdfPicturesAhead::work(SlideWork& slide, bool offering)
{
    for (;;) {
        PlanWork* plan = nullptr;
        const ShadowWork* shadow = nullptr;
        {
            const std::lock_guard lock(slide.mutex);
            if (slide.nextPlan < slide.plans.size()) {
                PlanWork& next = slide.plans[slide.nextPlan];
                // A helper never waits for the budget: it takes a plan up only when
                // it may begin now.
                bool take = offering;
                if (!offering) {
                    const std::lock_guard held(m_mutex);
                    if (m_held == 0 || roomFor(next.estimate)) {
                        take = true;
                        next.begun = begin(m_entries, next.key);
                        if (next.begun)
                            hold(next.estimate);
                    }
                }
                if (take) {
                    plan = &next;
                    ++slide.nextPlan;
                }
            }
            // A shadow whose pictures' plans are settled waits for nobody; the
            // offering thread, once every plan is taken up, takes any and waits inside
            // for the plans in hand, so it always finds work while some is left.
            const bool plansTaken = slide.nextPlan == slide.plans.size();
            for (size_t i = 0; i < slide.shadows.size() && !plan && !shadow; ++i) {
                if (slide.shadowTaken[i])
                    continue;
                const auto& pictures = slide.shadows[i].pictures;
                const bool ready = std::all_of(pictures.begin(), pictures.end(), [&](const QString& id) {
                    const auto left = slide.plansLeft.find(id);
                    return left == slide.plansLeft.end() || left->second == 0;
                });
                if (ready || (offering && plansTaken)) {
                    slide.shadowTaken[i] = true;
                    shadow = &slide.shadows[i];
                }
            }
            if (!plan && !shadow)
                return;
            ++slide.inHand;
        }
        if (plan) {
            if (!makePlan(slide, *plan, offering)) {
                const std::lock_guard lock(slide.mutex);
                planSettled(slide, plan->id);
            }
        } else {
            makeShadow(slide, *shadow);
        }
        {
            const std::lock_guard lock(slide.mutex);
            --slide.inHand;
        }
        slide.changed.notify_all();
    }
}

void PdfPicturesAhead::planSettled(SlideWork& slide, const QString& id)
{
    if (auto left = slide.plansLeft.find(id); left != slide.plansLeft.end() && left->second > 0)
        --left->second;
}

bool PdfPicturesAhead::makePlan(SlideWork& slide, PlanWork& w, bool offering)
{
    if (offering) {
        std::unique_lock lock(m_mutex);
        // Over the budget, a plan waits for the prepass to take or pass what is
        // held (it always does: what is held is of slides drawn before those it
        // waits for); one plan is always made, so the budget never stops the work.
        auto it = m_entries.find(w.key);
        while (it != m_entries.end() && it->second.state == State::queued && !m_closed
               && !(m_stopped && m_stopped()) && m_held > 0 && !roomFor(w.estimate)) {
            m_ready.wait_for(lock, std::chrono::milliseconds(20));
            it = m_entries.find(w.key);
        }
        if (!begin(m_entries, w.key))
            return false;
        hold(w.estimate); // the decode in hand counts as it is made
    } else if (!w.begun) {
        return false;
    }
    std::optional<PdfImagePlan> plan;
    bool failed = false;
    std::optional<PdfDecodedPicture> kept;
    bool whole = false;
    try {
        // A metafile's fonts are matched in one reading of the registry each.
        PdfDrawnFonts gated;
        if (m_drawnFonts)
            gated = [fonts = m_drawnFonts](const QString& family, bool bold, bool italic) {
                const FontRegistry::Reading reading(FontRegistry::shared());
                return fonts(family, bold, italic);
            };
        // A picture a shadow paints keeps its decode for the shadow when that is
        // the decode the shadow would make: one at the picture's own size.
        plan = planDecoding(w.bytes, w.matrix, w.key.second, m_quality, m_grayscale,
                            slide.shadowed.count(w.id) ? &kept : nullptr, &whole, std::nullopt, &gated);
        m_decodes.fetch_add(1, std::memory_order_relaxed);
    } catch (const std::exception&) {
        failed = true; // a picture that does not decode fails again where the prepass makes it, and is told there
    }
    {
        const std::lock_guard lock(slide.mutex);
        if (kept && whole && !slide.decoded.count(w.id))
            slide.decoded.emplace(w.id, std::move(*kept));
        planSettled(slide, w.id);
    }
    {
        const std::lock_guard lock(m_mutex);
        if (!m_closed)
            letGo(w.estimate);
        settle(m_entries, w.key, std::move(plan), failed);
    }
    m_ready.notify_all();
    return true;
}

const PdfDecodedPicture* PdfPicturesAhead::sharedPicture(SlideWork& slide, const QString& id)
{
    std::unique_lock lock(slide.mutex);
    // A picture still being planned is waited for: its decode may be the one.
    slide.changed.wait(lock, [&] {
        const auto left = slide.plansLeft.find(id);
        return (left == slide.plansLeft.end() || left->second == 0) && !slide.decoding.count(id);
    });
    if (const auto found = slide.decoded.find(id); found != slide.decoded.end())
        return found->second ? &*found->second : nullptr;
    slide.decoding.insert(id);
    lock.unlock();
    std::optional<PdfDecodedPicture> picture;
    try {
        if (const auto bytes = m_pictures ? m_pictures(id) : std::nullopt)
            picture = wholeOnce(id, *bytes, slide.position);
    } catch (const std::exception&) {
        picture.reset(); // not decoded ahead: the prepass decodes it where it draws it, and tells a failure there
    }
    lock.lock();
    slide.decoding.erase(id);
    const auto placed = slide.decoded.emplace(id, std::move(picture)).first;
    lock.unlock();
    slide.changed.notify_all();
    return placed->second ? &*placed->second : nullptr;
}

void PdfPicturesAhead::makeShadow(SlideWork& slide, const ShadowWork& shadow)
{
    {
        const std::lock_guard lock(m_mutex);
        if (!begin(m_shadows, shadow.key))
            return;
    }
    // A prepass of the thread's own, as the export's: its pictures read from the
    // same source and decoded once for the slide's shadows, but for those the plans
    // decoded already; a cancel stops it inside a shadow.
    PdfPrepass local(m_grayscale, m_pictures, m_quality, *m_fonts);
    local.setDrawnFonts(m_drawnFonts);
    local.sharePictures([this, &slide](const QString& id) { return sharedPicture(slide, id); });
    std::optional<PdfRasterPatch> patch;
    bool failed = false;
    {
        const DrawCancelScope scope([this] { return stopping(); });
        const FontRegistry::Reading reading(*m_fonts);
        try {
            patch = local.shadowPatch(*shadow.group, shadow.key.second);
        } catch (const std::exception&) {
            failed = true; // made again, and a failure told, where the prepass draws the shadow
        }
    }
    // A patch cut short by a cancel is not the prepass's.
    failed = failed || stopping();
    {
        const std::lock_guard lock(m_mutex);
        settle(m_shadows, shadow.key, std::move(patch), failed);
    }
    m_ready.notify_all();
}

std::optional<PdfDecodedPicture> PdfPicturesAhead::wholeOnce(const QString& id, const QByteArray& bytes,
                                                             std::optional<int> position)
{
    std::promise<std::optional<PdfDecodedPicture>> promise;
    {
        std::unique_lock lock(m_mutex);
        if (const auto found = m_wholes.find(id); found != m_wholes.end()) {
            // The second asker: nobody else waits for it.
            const auto decode = found->second.decode;
            m_wholes.erase(found);
            lock.unlock();
            return decode.get();
        }
        if (!m_closed)
            m_wholes.emplace(id, Whole{promise.get_future().share(), position.value_or(m_passed + 1)});
    }
    std::optional<PdfDecodedPicture> picture;
    try {
        m_decodes.fetch_add(1, std::memory_order_relaxed);
        if (auto image = decodeWhole(bytes, m_drawnFonts ? &m_drawnFonts : nullptr)) {
            const auto natural = naturalSize(bytes, *image);
            picture = PdfDecodedPicture{std::move(*image), QSize(natural.first, natural.second)};
        }
    } catch (const std::exception&) {
        picture.reset(); // not decoded ahead: decoded, and a failure told, where the prepass draws it
    }
    promise.set_value(picture);
    return picture;
}

bool PdfPicturesAhead::shadowPaints(const QString& id) const
{
    const std::lock_guard lock(m_mutex);
    return m_shadowed.count(id) > 0;
}

std::optional<std::optional<PdfImagePlan>> PdfPicturesAhead::take(const QString& key, int limit)
{
    return takeMade(m_entries, m_known, Key{key, limit});
}

std::optional<std::optional<PdfRasterPatch>> PdfPicturesAhead::takeShadow(const DrawGroup& group, double scale)
{
    return takeMade(m_shadows, m_knownShadows, ShadowKey{&group, scale});
}

void PdfPicturesAhead::passed(int position)
{
    const std::lock_guard lock(m_mutex);
    m_ready.notify_all();
    m_passed = std::max(m_passed, position);
    for (auto it = m_wholes.begin(); it != m_wholes.end();)
        it = it->second.position <= position ? m_wholes.erase(it) : std::next(it);
    dropPassed(m_entries, position);
    dropPassed(m_shadows, position);
}

void PdfPicturesAhead::close()
{
    const std::lock_guard lock(m_mutex);
    m_closed = true;
    m_wholes.clear();
    m_entries.clear();
    m_shadows.clear();
    letGo(m_held);
    m_ready.notify_all();
}

int PdfPicturesAhead::taken() const
{
    const std::lock_guard lock(m_mutex);
    return m_taken;
}

int64_t PdfPicturesAhead::heldBytes() const
{
    const std::lock_guard lock(m_mutex);
    return m_held;
}

int64_t PdfPicturesAhead::peakBytes() const
{
    const std::lock_guard lock(m_mutex);
    return m_peak;
}

void PdfPicturesAhead::hold(int64_t bytes)
{
    m_held += bytes;
    m_share.add(bytes);
    m_peak = std::max(m_peak, m_held);
}

void PdfPicturesAhead::letGo(int64_t bytes)
{
    m_held -= bytes;
    m_share.remove(bytes);
}

bool PdfPicturesAhead::roomFor(int64_t estimate)
{
    return m_held + estimate <= m_cap && m_share.fits(estimate);
}

std::map<QString, PdfImagePlan> PdfPrepass::takeImagePlans()
{
    std::map<QString, PdfImagePlan> out;
    for (const QString& key : m_untaken) {
        PdfImagePlan& kept = m_plans.at(key);
        out.emplace(key, kept);
        kept.bytes = QByteArray();
    }
    m_untaken.clear();
    return out;
}

std::optional<PdfImagePlan> planPicture(const QByteArray& bytes, const std::optional<std::vector<double>>& matrix,
                                        int limit, PdfImageQuality quality, bool grayscale,
                                        std::optional<PdfDecodedPicture>* decodedOut, const PdfDrawnFonts* drawnFonts)
{
    return planDecoding(bytes, matrix, limit, quality, grayscale, decodedOut, nullptr, std::nullopt, drawnFonts);
}

namespace {

std::optional<PdfImagePlan> planDecoding(const QByteArray& bytes, const std::optional<std::vector<double>>& matrix,
                                         int limit, PdfImageQuality quality, bool grayscale,
                                         std::optional<PdfDecodedPicture>* decodedOut, bool* whole,
                                         std::optional<QImage> given, const PdfDrawnFonts* fonts)
{
    auto decoded = given ? std::move(given) : decodeBounded(bytes, limit, whole, fonts);
    if (!decoded)
        return std::nullopt;
    const auto natural = naturalSize(bytes, *decoded);
    if (decodedOut)
        *decodedOut = PdfDecodedPicture{*decoded, QSize(natural.first, natural.second)};
    const bool hasMatrix = matrix && matrix->size() == 20;
    // A JPEG file passes through with its orientation tag, which PDF viewers ignore
    // as the decoder does: it shows as the editor shows it.
    if (quality == PdfImageQuality::original && !hasMatrix && !grayscale && isJpeg(bytes)
        && PdfDocument::canEmbedJpeg(bytes))
        return PdfImagePlan{bytes, natural.first, natural.second, PdfImageEncoding::jpegFile, natural.first,
                            natural.second};
    const int width = decoded->width(), height = decoded->height();
    // Pixels that cannot be anything but opaque, nor made otherwise, need no look.
    bool opaque = !decoded->hasAlphaChannel() && !hasMatrix;
    QByteArray rgba = straightRgba(*std::exchange(decoded, std::nullopt));
    if (rgba.isEmpty())
        return std::nullopt;
    if (hasMatrix)
        applyColorMatrix(rgba, *matrix);
    if (grayscale)
        toGrey(rgba);
    if (!opaque) {
        opaque = true;
        for (qsizetype i = 3; i < rgba.size() && opaque; i += 4)
            opaque = uint8_t(rgba[i]) == 255;
    }
    const PdfImageEncoding encoding
        = !opaque || quality == PdfImageQuality::original ? PdfImageEncoding::rgba : PdfImageEncoding::rgbaAsJpeg;
    return PdfImagePlan{std::move(rgba), width, height, encoding, natural.first, natural.second};
}

} // namespace

std::optional<PdfImagePlan> PdfPrepass::planImage(const QString& id, const QByteArray& bytes,
                                                  const std::optional<std::vector<double>>& matrix, int limit)
{
    // Shadows need the pixels again: a picture already kept for them is replaced by a
    // larger decode. Others are decoded for shadows only when one asks, and their
    // pixels are not kept beside the plan as it is made.
    const auto kept = m_decoded.find(id);
    const bool forShadows = kept != m_decoded.end() && kept->second;
    std::optional<PdfDecodedPicture> decoded;
    std::optional<PdfImagePlan> plan;
    // A picture a shadow made ahead paints whole, needed whole here too, is decoded
    // once for both.
    if (const auto size = filePixelSize(bytes);
        m_ahead && size && std::max(size->first, size->second) <= limit && !drawnPicture(bytes)
        && m_ahead->shadowPaints(id)) {
        std::optional<PdfDecodedPicture> whole = m_ahead->wholeOnce(id, bytes);
        if (!whole)
            return std::nullopt;
        if (forShadows)
            decoded = whole;
        plan = planDecoding(bytes, matrix, limit, m_quality, m_grayscale, nullptr, nullptr, std::move(whole->image));
    } else {
        plan = planPicture(bytes, matrix, limit, m_quality, m_grayscale, forShadows ? &decoded : nullptr,
                           m_drawnFonts ? &m_drawnFonts : nullptr);
        ++m_decodeCount;
    }
    if (decoded && kept->second->image.width() < decoded->image.width())
        kept->second = std::move(*decoded);
    return plan;
}

std::optional<PdfRasterPatch> PdfPrepass::shadowPatch(const DrawOp& op, double scale)
{
    if (!op.is<DrawGroup>() || !op.as<DrawGroup>().shadow)
        throw PdfPrepassError("sem sombra");
    const auto& group = op.as<DrawGroup>();
    const DrawShadow& shadow = *group.shadow;
    std::optional<Box> bounds;
    for (const auto& child : group.ops)
        bounds = bounds ? bounds->unionWith(child->bounds()) : child->bounds();
    if (!bounds)
        return std::nullopt;
    const double b = shadow.blur;
    const Box box = bounds->shift({shadow.dx, shadow.dy}).inflate(2 * b + 1);
    double density = b > 0 ? std::clamp(3 / std::max(b / 2 * scale, 1e-6), 0.5, 2.0) : 4.0;
    density = std::max(density * scale, 0.05);
    if (box.width * box.height * density * density > kMaxRasterPixels)
        density = std::sqrt(kMaxRasterPixels / std::max(box.width * box.height, 1e-9));
    const double pw = std::ceil(box.width * density), ph = std::ceil(box.height * density);
    if (!(pw > 0) || !(ph > 0) || !std::isfinite(pw * ph))
        return std::nullopt;
    const int w = int(pw), h = int(ph);

    QImage raster = blankRaster(w, h);
    {
        QPainter painter(&raster);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.scale(density, density);
        painter.translate(-box.x + shadow.dx, -box.y + shadow.dy);
        m_painter(painter, group.ops, [this](const QString& id) { return decodedPicture(id); });
    }
    const uint32_t alpha = shadow.argb >> 24;
    // The shadow's coverage of each of the 256 alpha levels, worked out once.
    std::array<float, 256> levels{};
    for (uint32_t a = 0; a < 256; ++a)
        levels[a] = float(a * alpha / 255.0);
    PdfRasterPatch patch;
    patch.pixelWidth = w;
    patch.pixelHeight = h;
    patch.x = box.x;
    patch.y = box.y;
    patch.width = box.width;
    patch.height = box.height;
    // A shadow is one colour seen through its silhouette: the colour is filled
    // through the coverage rather than repeated in every pixel.
    patch.pixels.resize(qsizetype(w) * h);
    char* out = patch.pixels.data();
    if (b > 0) {
        std::vector<float> coverage(size_t(w) * h);
        for (int y = 0; y < h; ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(raster.constScanLine(y));
            float* row = coverage.data() + size_t(y) * w;
            for (int x = 0; x < w; ++x)
                row[x] = levels[qAlpha(line[x])];
        }
        blurCoverage(coverage, w, h, b / 2 * density);
        for (size_t i = 0; i < coverage.size(); ++i)
            out[i] = coverageByte(coverage[i]);
    } else {
        // Unblurred, each level's byte straight from the silhouette.
        std::array<char, 256> bytes{};
        for (size_t a = 0; a < bytes.size(); ++a)
            bytes[a] = coverageByte(levels[a]);
        for (int y = 0; y < h; ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(raster.constScanLine(y));
            for (int x = 0; x < w; ++x)
                *out++ = bytes[qAlpha(line[x])];
        }
    }
    patch.color = shadow.argb | 0xFF000000u;
    patch.sharp = !(b > 0);
    return patch;
}

const PdfDecodedPicture* PdfPrepass::decodedPicture(const QString& id)
{
    if (m_shared)
        return m_shared(id);
    auto it = m_decoded.find(id);
    if (it == m_decoded.end()) {
        std::optional<PdfDecodedPicture> decoded;
        if (!m_failed.count(id) && m_pictures)
            if (const auto bytes = m_pictures(id)) {
                if (m_ahead) {
                    // The decode this slide's plan of the picture may have made.
                    decoded = m_ahead->wholeOnce(id, *bytes);
                } else if (++m_decodeCount; auto image = decodeWhole(*bytes, m_drawnFonts ? &m_drawnFonts : nullptr)) {
                    const auto natural = naturalSize(*bytes, *image);
                    decoded = PdfDecodedPicture{std::move(*image), QSize(natural.first, natural.second)};
                }
            }
        it = m_decoded.emplace(id, std::move(decoded)).first;
    }
    return it->second ? &*it->second : nullptr;
}

void PdfPrepass::sharePictures(PdfDecodedPictures pictures)
{
    m_shared = std::move(pictures);
}

int PdfPicturesAhead::decodes() const
{
    return m_decodes.load(std::memory_order_relaxed);
}

void PdfPrepass::dispose()
{
    m_decoded.clear();
}

} // namespace pellavo::render
