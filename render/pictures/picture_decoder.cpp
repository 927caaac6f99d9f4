#include "render/pictures/picture_decoder.h"

#include "model/base/queued_call.h"
#include "model/base/worker_threads.h"
#include "render/fonts/font_registry.h"
#include "render/pictures/png_direct.h"
#include "render/vector/metafile_svg.h"
#include "render/vector/svg_sanitizer.h"

#include "model/media/image_format.h"
#include "model/media/image_probe.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <QPointer>
#include <QRunnable>
#include <QThread>
#include <QtDebug>

#include <cxxabi.h>

#include <array>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace pellavo::render {

namespace {

// Qt's own cap on one image allocation, raised so that every picture within the
// pixel limit decodes at four bytes a pixel.
constexpr int kDecodeAllocationMiB = int((PictureDecoder::kMaxPixels * 4 + (1 << 20) - 1) >> 20);

// The image reader's name of a raster format; null for the others.
const char* readerFormatOf(model::ImageFormat format)
{
    switch (format) {
    case model::ImageFormat::jpeg: return "jpeg";
    case model::ImageFormat::png: return "png";
    case model::ImageFormat::gif: return "gif";
    case model::ImageFormat::bmp: return "bmp";
    case model::ImageFormat::webp: return "webp";
    default: return nullptr;
    }
}

// A reader of the bytes in that format, never guessing another, with the raised cap.
class RasterReader {
public:
    RasterReader(const QByteArray& bytes, const char* format)
    {
        m_buffer.setData(bytes);
        m_buffer.open(QIODevice::ReadOnly);
        m_reader.setDevice(&m_buffer);
        m_reader.setFormat(format);
        m_reader.setDecideFormatFromContent(false);
        m_reader.setAllocationLimit(kDecodeAllocationMiB);
    }
    QImageReader* operator->() { return &m_reader; }

private:
    QBuffer m_buffer;
    QImageReader m_reader;
};

// Above this the part of a damaged picture is not looked for: it takes two more
// decodes at full size.
constexpr int64_t kMaxPartialPixels = 25000000;

// What a damaged or cut-short raster picture holds before its damage, at its
// natural size: decoded twice over opposite fills, the pixels both decodes agree
// on are the picture's and the others transparent. Null when nothing decoded.
QImage decodedPart(const QByteArray& bytes, const char* format, QSize natural)
{
    if (int64_t(natural.width()) * natural.height() > kMaxPartialPixels)
        return {};
    std::array<QImage, 2> over;
    for (size_t i = 0; i < over.size(); ++i) {
        RasterReader reader(bytes, format);
        // The reader draws into an image of its own size and format as it is.
        const QImage::Format own = reader->imageFormat();
        if (own == QImage::Format_Invalid)
            return {};
        over[i] = QImage(natural, own);
        if (over[i].isNull())
            return {};
        over[i].fill(i == 0 ? 0u : ~0u);
        (void)reader->read(&over[i]);
        if (over[i].size() != natural || over[i].format() != own)
            return {};
    }
    const int depth = over[0].depth();
    QImage out = over[0].convertToFormat(QImage::Format_ARGB32);
    bool any = false;
    for (int y = 0; y < natural.height(); ++y) {
        const uchar* a = over[0].constScanLine(y);
        const uchar* b = over[1].constScanLine(y);
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < natural.width(); ++x) {
            const bool same = depth % 8 == 0
                                  ? std::memcmp(a + x * (depth / 8), b + x * (depth / 8), size_t(depth / 8)) == 0
                                  : over[0].pixelIndex(x, y) == over[1].pixelIndex(x, y);
            if (same)
                any = true;
            else
                row[x] = 0;
        }
    }
    return any ? out : QImage();
}

model::ProcessPool& pictureWorkers()
{
    static model::ProcessPool pool(QStringLiteral("pellavo.pictures"), std::max(2, QThread::idealThreadCount() / 2));
    return pool;
}

void runOnWorker(std::function<void()> work)
{
    (void)pictureWorkers().start(std::move(work));
}

// Runs `step` on the interface thread when `context` still exists then. The
// worker hands its guard over: a copy left to die on the worker could free the
// guard's count after the interface thread let go of the object, an order kept
// inside Qt where ThreadSanitizer cannot see it.
void postBack(QPointer<QObject> context, std::function<void()> step)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    (void)model::postQueued(app, [context = std::move(context), step = std::move(step)] {
        if (context)
            step();
    });
}

QString quotedFamily(QString name)
{
    name.remove(QLatin1Char('\''));
    return QLatin1Char('\'') + name + QLatin1Char('\'');
}

void rasterizeOnWorker(QByteArray svg, int side, QPointer<QObject> context, std::function<void(PictureResult)> done)
{
    runOnWorker([svg = std::move(svg), side, context = std::move(context), done = std::move(done)]() mutable {
        auto result = std::make_shared<PictureResult>();
        try {
            result->image = PictureDecoder::rasterizeSvg(svg, side);
        } catch (...) {
            result->error = std::current_exception();
        }
        postBack(std::move(context), [done = std::move(done), result = std::move(result)] { done(std::move(*result)); });
    });
}

} // namespace

PictureFormatUnsupported::PictureFormatUnsupported(const QString& formatName)
    : m_what((QStringLiteral("imagem fora dos formatos lidos (") + formatName + QLatin1Char(')')).toStdString())
{
}

PictureCodecError::PictureCodecError(const QString& reason) : m_what(reason.toStdString()) {}

QSize PictureDecoder::rasterTargetSize(int width, int height, int side)
{
    if (std::max(width, height) <= side)
        return {width, height};
    // The longer side becomes `side`; the other follows the proportion.
    if (width < height)
        return {std::max(1, int(std::round(double(width) * side / height))), side};
    return {side, std::max(1, int(std::round(double(height) * side / width)))};
}

QImage PictureDecoder::decodeRaster(const QByteArray& bytes, int side)
{
    const model::ImageFormat detected = model::ImageFormats::detect(bytes);
    const char* format = readerFormatOf(detected);
    if (!format)
        throw PictureFormatUnsupported(model::imageFormatName(detected));
    // A plain PNG picture decodes to the reader's image several times faster.
    if (detected == model::ImageFormat::png)
        if (const auto natural = PngDirect::declaredSize(bytes))
            if (auto image = PngDirect::decode(bytes, rasterTargetSize(natural->width(), natural->height(),
                                                                       std::max(1, side))))
                return std::move(*image);
    RasterReader reader(bytes, format);
    const QSize natural = reader->size();
    if (!natural.isValid() || natural.isEmpty())
        throw PictureCodecError(QStringLiteral("sem dimensões: ") + reader->errorString());
    if (int64_t(natural.width()) * natural.height() > kMaxPixels)
        throw ImageOverPixelLimit(natural.width(), natural.height());
    const QSize target = rasterTargetSize(natural.width(), natural.height(), std::max(1, side));
    if (target != natural)
        reader->setScaledSize(target);
    QImage image = reader->read();
    if (!image.isNull())
        return image;
    // A picture cut short (a file copied in part) still shows what it holds.
    const QString reason = reader->errorString();
    const QImage part = decodedPart(bytes, format, natural);
    if (part.isNull())
        throw PictureCodecError(reason);
    return target == natural ? part : part.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QByteArray PictureDecoder::metafileToSvgBytes(const QByteArray& bytes, const FontMapping& fonts)
{
    return MetafileSvg::resolveFonts(MetafileSvg::toSvg(bytes), fonts).toUtf8();
}

std::optional<QSize> PictureDecoder::sourceSize(const QByteArray& bytes)
{
    if (const char* format = readerFormatOf(model::ImageFormats::detect(bytes))) {
        // The size decodeRaster scales from.
        RasterReader reader(bytes, format);
        const QSize natural = reader->size();
        if (natural.isValid() && !natural.isEmpty())
            return natural;
        return std::nullopt;
    }
    const std::optional<model::ImageProbe> probe = model::ImageProbe::probe(bytes);
    if (!probe)
        return std::nullopt;
    return QSize(int(probe->width()), int(probe->height()));
}

std::optional<QSize> PictureDecoder::rasterSizeAt(const QByteArray& bytes, int side)
{
    const char* format = readerFormatOf(model::ImageFormats::detect(bytes));
    if (!format)
        return std::nullopt;
    RasterReader reader(bytes, format);
    const QSize natural = reader->size();
    if (!natural.isValid() || natural.isEmpty())
        return std::nullopt;
    return rasterTargetSize(natural.width(), natural.height(), std::max(1, side));
}

QImage PictureDecoder::decode(const QByteArray& bytes, int side, const FontMapping& fonts)
{
    switch (model::ImageFormats::detect(bytes)) {
    case model::ImageFormat::svg: return rasterizeSvg(bytes, side);
    case model::ImageFormat::emf:
    case model::ImageFormat::wmf: return rasterizeSvg(metafileToSvgBytes(bytes, fonts), side);
    default: return decodeRaster(bytes, side);
    }
}

PictureDecoder::FontMapping PictureDecoder::registryFonts()
{
    return [](const QString& family, bool bold, bool italic) {
        const FontRegistry& registry = FontRegistry::shared();
        const FontMatch match = registry.match(family, bold, italic);
        return quotedFamily(FontRegistry::runtimeFamily(*match.family, match.style)) + QStringLiteral(", ") +
               quotedFamily(match.family->name);
    };
}

QString PictureDecoder::errorTypeName(const std::exception_ptr& error)
{
    if (!error)
        return {};
    const std::type_info* type = nullptr;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        type = &typeid(e);
    } catch (...) {
        return QStringLiteral("unknown");
    }
    int status = 0;
    char* demangled = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status);
    QString name = QString::fromLatin1(status == 0 && demangled ? demangled : type->name());
    std::free(demangled);
    const qsizetype colons = name.lastIndexOf(QLatin1String("::"));
    return colons >= 0 ? name.mid(colons + 2) : name;
}

void decodePicture(QByteArray bytes, int side, QObject* context, std::function<void(PictureResult)> done)
{
    QPointer<QObject> guard(context);
    side = std::max(1, side);
    const model::ImageFormat format = model::ImageFormats::detect(bytes);
    if (format != model::ImageFormat::emf && format != model::ImageFormat::wmf) {
        runOnWorker([bytes = std::move(bytes), side, format, guard, done = std::move(done)]() mutable {
            auto result = std::make_shared<PictureResult>();
            result->source = PictureDecoder::sourceSize(bytes).value_or(QSize());
            try {
                result->image = format == model::ImageFormat::svg ? PictureDecoder::rasterizeSvg(bytes, side)
                                                                  : PictureDecoder::decodeRaster(bytes, side);
            } catch (...) {
                result->error = std::current_exception();
            }
            postBack(std::move(guard), [done = std::move(done), result = std::move(result)] { done(std::move(*result)); });
        });
        return;
    }
    // Metafiles: convert on a worker, map the fonts here, draw on a worker again.
    runOnWorker([bytes = std::move(bytes), side, guard, answer = std::move(done)]() mutable {
        const QSize source = PictureDecoder::sourceSize(bytes).value_or(QSize());
        std::function<void(PictureResult)> done = [source, answer = std::move(answer)](PictureResult result) {
            result.source = source;
            answer(std::move(result));
        };
        auto svg = std::make_shared<QString>();
        std::exception_ptr error;
        try {
            *svg = MetafileSvg::toSvg(bytes);
        } catch (...) {
            error = std::current_exception();
        }
        QPointer<QObject> forRaster = guard;
        postBack(std::move(guard), [svg = std::move(svg), error = std::move(error), side, guard = std::move(forRaster),
                                    done = std::move(done)]() mutable {
            if (error) {
                done(PictureResult{QImage(), error, {}});
                return;
            }
            QByteArray text;
            try {
                text = MetafileSvg::resolveFonts(*svg, PictureDecoder::registryFonts()).toUtf8();
            } catch (...) {
                done(PictureResult{QImage(), std::current_exception(), {}});
                return;
            }
            rasterizeOnWorker(std::move(text), side, guard, std::move(done));
        });
    });
}

void decodePictureCapped(QByteArray bytes, int maxSide, QObject* context,
                         std::function<void(std::optional<QImage>)> done)
{
    decodePicture(std::move(bytes), std::min(maxSide, PictureDecoder::kCappedSide), context,
                  [done = std::move(done)](PictureResult result) {
                      if (!result.error) {
                          done(std::move(result.image));
                          return;
                      }
                      try {
                          std::rethrow_exception(result.error);
                      } catch (const ImageOverPixelLimit&) {
                          qDebug().noquote() << QStringLiteral("imagens: não decodificou (acima do teto de dimensões)");
                      } catch (...) {
                          qDebug().noquote() << QStringLiteral("imagens: não decodificou (") +
                                                    PictureDecoder::errorTypeName(result.error) + QLatin1Char(')');
                      }
                      done(std::nullopt);
                  });
}

} // namespace pellavo::render
