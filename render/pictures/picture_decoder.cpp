/*
 * Decodes picture bytes to a QImage, either directly or through a pool of workers that report back
 * by queued call. decodePicture picks one of two paths by the detected format: raster and SVG
 * bytes need one worker trip, while a metafile goes worker, interface thread, worker, since its
 * font step needs the registry in the middle. An exception raised by a decode travels inside
 * PictureResult as an exception_ptr, and decodePictureCapped turns it into a debug line and an
 * empty optional.
 */
#include "render/pictures/picture_decoder.h"

#include "model/base/queued_call.h"
#include "model/base/worker_pool.h"
#include "render/fonts/font_registry.h"
#include "render/vector/metafile_svg.h"
#include "render/vector/svg_sanitizer.h"

#include "model/media/image_format.h"
#include "model/media/image_probe.h"

#include <QCoreApplication>
#include <QPointer>
#include <QRunnable>
#include <QThread>
#include <QtDebug>

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace pellavo::render {

namespace {

// The pool is created on first use and never deleted, so no static destructor tears it down at
// exit while tasks may still run. Its second argument is half the ideal thread count but at least
// 2: a count of 8 gives 4, a count of 2 or 1 gives 2.
model::WorkerPool& pictureWorkers()
{
    static model::WorkerPool* const pool = new model::WorkerPool(QStringLiteral("pellavo.pictures"), std::max(2, QThread::idealThreadCount() / 2), 30000);
    return *pool;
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
    // Without an application object there is nothing to post to, so the step is dropped and no
    // answer comes.
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    (void)model::postQueued(app, [context = std::move(context), step = std::move(step)] {
        // Tested inside the queued call, because the context can be destroyed between posting and
        // running.
        if (context)
            step();
    });
}

// Inner quotes are removed so that a name cannot close its own quotes: Rock'n Roll becomes 'Rockn
// Roll'.
QString quotedFamily(QString name)
{
    name.remove(QLatin1Char('\''));
    return QLatin1Char('\'') + name + QLatin1Char('\'');
}

void rasterizeOnWorker(QByteArray svg, int side, QPointer<QObject> context, std::function<void(PictureResult)> done)
{
    runOnWorker([svg = std::move(svg), side, context = std::move(context), done = std::move(done)]() mutable {
        // Held by shared pointer so that copies of the queued step share one result, and the step,
        // whose own captures are const, can still move it out.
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

QByteArray PictureDecoder::metafileToSvgBytes(const QByteArray& bytes, const FontMapping& fonts)
{
    return MetafileSvg::resolveFonts(MetafileSvg::toSvg(bytes), fonts).toUtf8();
}

std::optional<QSize> PictureDecoder::sourceSize(const QByteArray& bytes)
{
    if (RasterDecoder::handles(bytes))
        return RasterDecoder::naturalSize(bytes);
    // What the raster decoder does not handle is left to the probe. A failed probe gives no size,
    // which callers here turn into an empty QSize.
    const std::optional<model::ImageProbe> probe = model::ImageProbe::probe(bytes);
    if (!probe)
        return std::nullopt;
    return QSize(int(probe->width()), int(probe->height()));
}

QImage PictureDecoder::decode(const QByteArray& bytes, int side, const FontMapping& fonts)
{
    switch (model::ImageFormats::detect(bytes)) {
    case model::ImageFormat::svg: return rasterizeSvg(bytes, side);
    case model::ImageFormat::emf:
    case model::ImageFormat::wmf: return rasterizeSvg(metafileToSvgBytes(bytes, fonts), side);
    // Bytes of any other detected format land here too, so the raster decoder has to answer for
    // them.
    default: return RasterDecoder::decode(bytes, side);
    }
}

PictureDecoder::FontMapping PictureDecoder::registryFonts()
{
    return [](const QString& family, bool bold, bool italic) {
        // The registry is reached when the mapping is called, not when it is made, so the thread
        // rule binds whoever runs resolveFonts with it.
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
        // typeid on the reference gives the dynamic type of the thrown object. A type_info lives
        // as long as the program, so the pointer stays valid after the handler ends.
        type = &typeid(e);
    } catch (...) {
        return QStringLiteral("unknown");
    }
    int status = 0;
    char* demangled = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status);
    QString name = QString::fromLatin1(status == 0 && demangled ? demangled : type->name());
    // __cxa_demangle allocates its answer with malloc, so free is the match; after a failure the
    // pointer is null and free does nothing.
    std::free(demangled);
    // Keeps what follows the last "::", so std::runtime_error reads runtime_error; a name without
    // one is returned whole.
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
            // Read before the decode, so that a failing decode still answers with the size.
            result->source = PictureDecoder::sourceSize(bytes).value_or(QSize());
            try {
                result->image = format == model::ImageFormat::svg ? PictureDecoder::rasterizeSvg(bytes, side)
                                                                  : RasterDecoder::decode(bytes, side);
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
        // Wraps the caller's callback once, so that every later answer, including the error ones
        // built with an empty source, carries the size read here.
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
        // A separate copy for the raster step. The arguments of postBack are evaluated in no fixed
        // order, so moving guard and capturing it in the same call could capture an emptied one.
        QPointer<QObject> forRaster = guard;
        postBack(std::move(guard), [svg = std::move(svg), error = std::move(error), side, guard = std::move(forRaster),
                                    done = std::move(done)]() mutable {
            // A conversion error is carried here instead of being answered on the worker, because
            // done must not run there.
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
    // kCappedSide is only an upper bound; a zero or negative maxSide passes through and is raised
    // to 1 by decodePicture.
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
