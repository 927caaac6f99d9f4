// export_decks --png|--jpeg|--pdf [--width PX] OUTDIR FILE...
//
// Opens each file through the document worker, as the program does, draws every
// slide and exports it: PNG and JPEG give one file per slide, "<name>-<n>.png" (or
// ".jpg"), PIXELS wide (1920 unless --width says otherwise) and as tall as the
// slide's aspect asks; PDF gives one file per deck, "<name>.pdf", one page per
// slide at the slide's size, written by the export worker as the program writes
// it. Prints one tab-separated line per file: the input path, "ok" or "error: "
// and the reason, the pages written, the milliseconds the whole export took
// (opening included), and the bytes written. A summary
// line follows with the totals and the peak resident memory of the process.
//
// Pictures are read from the package when a slide first needs them and decoded
// at the size they are drawn, as the program does; a picture that cannot be read
// or decoded is drawn as the missing-picture box.
#include "formats/actor/actor_failure.h"
#include "formats/actor/document_actor.h"
#include "formats/pptx/pptx_codec.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/media/media_item.h"
#include "render/fonts/font_registry.h"
#include "render/pdf/pdf_exporter.h"
#include "render/pdf/pdf_prepass.h"
#include "render/pdf/pdf_writer.h"
#include "render/pictures/picture_decoder.h"
#include "render/raster/slide_raster.h"
#include "render/slide/slide_renderer.h"
#include "render/text/slide_text_layouter.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QString>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <future>
#include <map>
#include <optional>
#include <sys/resource.h>

using namespace pellavo;

namespace {

enum class Target { png, jpeg, pdf };

QString oneLine(QString text)
{
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

// Picture bytes of one open deck, read from its package once each.
class DeckPictures {
public:
    DeckPictures(formats::DocumentActor& actor, const model::Presentation& presentation)
        : m_actor(actor), m_presentation(presentation)
    {
    }

    std::optional<QByteArray> bytes(const QString& mediaId)
    {
        if (auto it = m_bytes.find(mediaId); it != m_bytes.end())
            return it->second;
        std::optional<QByteArray> read;
        try {
            if (const auto item = m_presentation.mediaItem(mediaId);
                item && item->source().kind == model::MediaSourceKind::package)
                read = m_actor.readEntry(item->source().path).result.get();
        } catch (const std::exception&) {
            read.reset();
        }
        m_bytes.emplace(mediaId, read);
        return read;
    }

    QImage image(const QString& mediaId, double width, double height)
    {
        const int side = std::clamp(int(std::ceil(std::max(width, height))), 1, render::PictureDecoder::kCappedSide);
        const QString key = mediaId + QLatin1Char('@') + QString::number(side);
        if (auto it = m_images.find(key); it != m_images.end())
            return it->second;
        QImage decoded;
        if (const auto data = bytes(mediaId)) {
            try {
                decoded = render::PictureDecoder::decode(*data, side, render::PictureDecoder::registryFonts());
            } catch (const std::exception&) {
                decoded = QImage();
            }
        }
        m_images.emplace(key, decoded);
        return decoded;
    }

private:
    formats::DocumentActor& m_actor;
    const model::Presentation& m_presentation;
    std::map<QString, std::optional<QByteArray>> m_bytes;
    std::map<QString, QImage> m_images;
};

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QString slideTitle(const model::Slide& slide, int number)
{
    if (!slide.name().trimmed().isEmpty())
        return slide.name();
    return QStringLiteral("Slide ") + QString::number(number);
}

struct Exported {
    int pages = 0;
    int64_t bytes = 0;
};

Exported exportDeck(Target target, int width, const QString& outDir, const QString& path,
                    render::FontRegistry& registry)
{
    auto actor = formats::DocumentActor::spawn();
    formats::OpenResult opened = actor->open(path).result.get();
    const model::Presentation& presentation = opened.presentation;
    DeckPictures pictures(*actor, presentation);
    render::SlideTextLayouter layouter(registry);
    render::SlideRenderer renderer({}, layouter);
    const QString base = QDir(outDir).filePath(QFileInfo(path).completeBaseName());

    Exported out;
    if (target == Target::pdf) {
        render::PdfPrepass prepass(
            false, [&](const QString& id) { return pictures.bytes(id); }, render::PdfImageQuality::dpi150, registry);
        std::vector<render::PdfExportSlide> slides;
        std::vector<render::PdfExportPage> pages;
        int number = 0;
        for (const auto& slide : presentation.slides()) {
            const render::DrawListRef list = renderer.renderSlide(presentation, slide->id());
            const QString title = slideTitle(*slide, number + 1);
            slides.push_back(render::PdfExportSlide{list, title, slide->id()});
            render::PdfExportPage page{list->box.width, list->box.height, {}, title};
            page.parts.emplace_back(render::PdfPlacedSlide{number, model::Box{0, 0, list->box.width, list->box.height}});
            pages.push_back(std::move(page));
            ++number;
        }
        // Through the export worker, as the program does: each page is prepared here
        // and written there as the event loop hands the worker's progress back.
        QObject context;
        QEventLoop loop;
        std::optional<render::PdfExportReply> reply;
        render::PdfExporter exporter(
            [&](const render::PdfExportReply& answer) {
                if (!std::holds_alternative<render::PdfExportProgress>(answer)) {
                    reply = answer;
                    loop.quit();
                }
            },
            &context);
        exporter.exportPages(prepass, std::move(slides), std::move(pages),
                             render::PdfWriteSettings{QFileInfo(path).completeBaseName(), {}, false, 88});
        loop.exec();
        if (const auto* failed = std::get_if<render::PdfExportFailed>(&*reply))
            throw std::runtime_error("export failed: " + failed->error.toStdString());
        const QByteArray& pdf = std::get<render::PdfExportDone>(*reply).pdf;
        QFile file(base + QStringLiteral(".pdf"));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(pdf) != pdf.size() || !file.flush())
            throw std::runtime_error("could not write " + file.fileName().toStdString());
        out.pages = number;
        out.bytes = file.size();
        return out;
    }

    const render::PictureResolver resolver = [&](const QString& id, double w, double h) {
        return pictures.image(id, w, h);
    };
    const bool png = target == Target::png;
    // Slide N is encoded on the export's worker while slide N + 1 is drawn here;
    // files are written in slide order.
    struct Pending {
        QString name;
        std::future<render::SlideImageFile> file;
    };
    std::optional<Pending> pending;
    const auto writePending = [&] {
        if (!pending)
            return;
        const render::SlideImageFile file = pending->file.get();
        if (!writeFile(pending->name, file.bytes))
            throw std::runtime_error("could not write " + pending->name.toStdString());
        ++out.pages;
        out.bytes += file.bytes.size();
        pending.reset();
    };
    int number = 0;
    for (const auto& slide : presentation.slides()) {
        ++number;
        const render::DrawListRef list = renderer.renderSlide(presentation, slide->id());
        const double aspect = list->box.width > 0 ? list->box.height / list->box.width : 0.75;
        const int height = std::max(1, int(std::lround(width * aspect)));
        std::future<render::SlideImageFile> file = render::SlideImageExport::renderFile(
            *list, png ? render::SlideImageFormat::png : render::SlideImageFormat::jpeg, width, height, 90, resolver);
        writePending();
        pending = Pending{base + QLatin1Char('-') + QString::number(number)
                              + (png ? QStringLiteral(".png") : QStringLiteral(".jpg")),
                          std::move(file)};
    }
    writePending();
    return out;
}

int usage()
{
    std::fprintf(stderr, "usage: export_decks --png|--jpeg|--pdf [--width PX] OUTDIR FILE...\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    int i = 1;
    std::optional<Target> target;
    int width = 1920;
    for (; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--png")
            target = Target::png;
        else if (arg == "--jpeg")
            target = Target::jpeg;
        else if (arg == "--pdf")
            target = Target::pdf;
        else if (arg == "--width" && i + 1 < argc) {
            bool ok = false;
            width = QByteArray(argv[++i]).toInt(&ok);
            if (!ok || width < 1)
                return usage();
        } else
            break;
    }
    if (!target || argc - i < 2)
        return usage();
    const QString outDir = QString::fromLocal8Bit(argv[i++]);
    if (!QDir().mkpath(outDir)) {
        std::fprintf(stderr, "export_decks: cannot make %s\n", argv[i - 1]);
        return 2;
    }
    formats::installFormatCodecs();
    render::FontRegistry& registry = render::FontRegistry::shared();
    (void)registry.loadBundled();

    int exported = 0;
    int failed = 0;
    int64_t totalPages = 0;
    int64_t totalBytes = 0;
    double totalMs = 0;
    const int files = argc - i;
    for (; i < argc; ++i) {
        const QString path = QString::fromLocal8Bit(argv[i]);
        const auto start = std::chrono::steady_clock::now();
        QString status = QStringLiteral("ok");
        Exported out;
        try {
            out = exportDeck(*target, width, outDir, path, registry);
            ++exported;
        } catch (const std::exception& error) {
            status = QStringLiteral("error: ") + oneLine(QString::fromUtf8(error.what()));
            ++failed;
        }
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        totalMs += ms;
        totalPages += out.pages;
        totalBytes += out.bytes;
        std::printf("%s\t%s\t%d\t%.1f\t%lld\n", argv[i], status.toUtf8().constData(), out.pages, ms,
                    static_cast<long long>(out.bytes));
        std::fflush(stdout);
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("summary\t%d ok, %d errors\t%d files\t%lld pages\t%.1f ms total\t%lld bytes\tpeak %ld KiB\n", exported,
                failed, files, static_cast<long long>(totalPages), totalMs, static_cast<long long>(totalBytes),
                usage.ru_maxrss);
    return failed == 0 ? 0 : 1;
}
