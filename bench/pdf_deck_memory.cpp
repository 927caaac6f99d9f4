// pdf_deck_memory SLIDES OUT.pdf [--staged|--worker]
//
// Exports a synthetic deck of SLIDES slides to OUT.pdf and prints one tab-separated
// line: the slides, the milliseconds the export took, the bytes written and the
// peak resident memory of the process in KiB. Run once per deck size: the peak is
// the process's.
//
// Every slide has a photograph of its own (one of a few generated pictures, under
// an id of the slide's own, so each is planned and embedded separately), the logo
// every slide shares, a title and body text in a built-in face, shapes and a
// shadowed group. The export streams page by page to the file; --staged prepares
// the whole job first and writes it in memory, for comparison; --worker exports
// through the export worker, as the program does, and appends each page's bytes to
// the file as the worker answers them.
#include "model/base/worker_pool.h"
#include "render/drawlist/draw_fill.h"
#include "render/drawlist/draw_group.h"
#include "render/drawlist/draw_image.h"
#include "render/drawlist/draw_list.h"
#include "render/drawlist/draw_path.h"
#include "render/drawlist/draw_text.h"
#include "render/fonts/font_registry.h"
#include "render/pdf/pdf_exporter.h"
#include "render/pdf/pdf_prepass.h"
#include "render/pdf/pdf_writer.h"

#include <QBuffer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>

#include <chrono>
#include <cstdio>
#include <sys/resource.h>

using namespace pellavo;
using namespace pellavo::render;

namespace {

constexpr int kPhotos = 4;

// A photograph-like picture: a smooth gradient with a few soft discs and fine noise,
// as JPEG, so that decoding and re-encoding cost what real photographs cost.
QByteArray photo(int variant)
{
    QImage image(1600, 1200, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 1600, 1200);
    gradient.setColorAt(0, QColor::fromHsv(variant * 70 % 360, 160, 220));
    gradient.setColorAt(1, QColor::fromHsv((variant * 70 + 140) % 360, 200, 90));
    painter.fillRect(image.rect(), gradient);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 12; ++i) {
        painter.setBrush(QColor::fromHsv((variant * 50 + i * 29) % 360, 120, 240, 120));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPointF((i * 331 + variant * 97) % 1600, (i * 197 + variant * 53) % 1200), 90 + i * 9,
                            70 + i * 7);
    }
    painter.end();
    uint32_t seed = 0x9E3779B9u * uint32_t(variant + 1);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int d = int(seed >> 29) - 4;
            const QRgb p = line[x];
            line[x] = qRgb(std::clamp(qRed(p) + d, 0, 255), std::clamp(qGreen(p) + d, 0, 255),
                           std::clamp(qBlue(p) + d, 0, 255));
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(85);
    writer.write(image);
    return bytes;
}

// A logo with transparency, as PNG.
QByteArray logo()
{
    QImage image(256, 256, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(0x1F, 0x6F, 0xB4));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRectF(16, 16, 224, 224));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

DrawTextRun textRun(const QString& text, const QString& family, double x, double y, double size)
{
    DrawTextRun run;
    run.text = text;
    run.x = x;
    run.baselineY = y;
    run.width = text.size() * size * 0.5;
    run.ascent = size * 0.8;
    run.descent = size * 0.2;
    run.family = family;
    run.size = size;
    run.argb = 0xFF202020;
    return run;
}

std::shared_ptr<const DrawList> slideOf(int index, const QString& family)
{
    std::vector<DrawOpRef> ops;
    ops.push_back(DrawPath::make({}, model::PathData::rect(0, 0, 960, 70), SolidFill::make(0xFF1F6FB4)));
    DrawImageSpec picture;
    picture.assetId = QStringLiteral("photo-") + QString::number(index);
    picture.width = 400;
    picture.height = 300;
    picture.transform = model::Affine{1, 0, 0, 1, 500, 140};
    DrawImageSpec mark;
    mark.assetId = QStringLiteral("logo");
    mark.width = 48;
    mark.height = 48;
    mark.transform = model::Affine{1, 0, 0, 1, 890, 470};
    ops.push_back(DrawGroup::make(std::nullopt, std::vector<DrawOpRef>{DrawImage::make({}, picture)}, std::nullopt,
                                  1.0, std::nullopt, DrawShadow{0x80000000, 8, 4, 4}));
    ops.push_back(DrawImage::make({}, mark));
    std::vector<DrawTextRun> runs{textRun(QStringLiteral("Slide %1: quarterly review").arg(index + 1), family, 40, 50, 32)};
    for (int line = 0; line < 8; ++line)
        runs.push_back(textRun(QStringLiteral("• Point %1 of slide %2, with figures 12,345.67 and notes").arg(line + 1).arg(index + 1),
                               family, 40, 140 + line * 36, 18));
    ops.push_back(DrawText::make(std::nullopt, runs, model::Affine::identity));
    ops.push_back(DrawPath::make({}, model::PathData::rect(40, 470, 400, 4), SolidFill::make(0xFFB4461F)));
    return std::make_shared<DrawList>(model::Box{0, 0, 960, 540}, ops, 0xFFFFFFFF, QStringLiteral("s%1").arg(index));
}

// The export as the program runs it: the worker writes each page as the event loop
// hands it over, and its bytes go to the file as they come. False when the worker
// fails or the file cannot be written.
bool exportThroughWorker(PdfPrepass& prepass, std::vector<PdfExportSlide> slides, std::vector<PdfExportPage> pages,
                         const PdfWriteSettings& settings, QIODevice& out)
{
    QObject context;
    QEventLoop loop;
    bool ok = true;
    const auto append = [&](const QByteArray& bytes) { ok = ok && out.write(bytes) == bytes.size(); };
    PdfExporter exporter(
        [&](const PdfExportReply& reply) {
            if (const auto* progress = std::get_if<PdfExportProgress>(&reply)) {
                append(progress->bytes);
                return;
            }
            if (const auto* done = std::get_if<PdfExportDone>(&reply))
                append(done->rest);
            else
                ok = false;
            loop.quit();
        },
        &context);
    exporter.exportPages(prepass, std::move(slides), std::move(pages), settings);
    loop.exec();
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const pellavo::model::ProcessThreads processThreads;
    if (argc < 3) {
        std::fprintf(stderr, "usage: pdf_deck_memory SLIDES OUT.pdf [--staged]\n");
        return 2;
    }
    const int count = QByteArray(argv[1]).toInt();
    const QString out = QString::fromLocal8Bit(argv[2]);
    const QByteArray mode = argc > 3 ? QByteArray(argv[3]) : QByteArray();
    if (!mode.isEmpty() && mode != "--staged" && mode != "--worker") {
        std::fprintf(stderr, "usage: pdf_deck_memory SLIDES OUT.pdf [--staged|--worker]\n");
        return 2;
    }
    if (count < 1)
        return 2;

    FontRegistry& registry = FontRegistry::shared();
    (void)registry.loadBundled();
    const FontMatch match = registry.match(QStringLiteral("Carlito"), false, false);
    const QString family = FontRegistry::runtimeFamily(*match.family, match.style);
    std::vector<QByteArray> photos;
    for (int i = 0; i < kPhotos; ++i)
        photos.push_back(photo(i));
    const QByteArray mark = logo();
    const PdfPictureSource pictures = [&](const QString& id) -> std::optional<QByteArray> {
        if (id == u"logo")
            return mark;
        if (id.startsWith(u"photo-"))
            return photos[size_t(id.mid(6).toInt() % kPhotos)];
        return std::nullopt;
    };

    std::vector<PdfExportSlide> slides;
    std::vector<PdfExportPage> pages;
    for (int i = 0; i < count; ++i) {
        const auto list = slideOf(i, family);
        slides.push_back(PdfExportSlide{list, QStringLiteral("Slide %1").arg(i + 1), list->sourceId});
        PdfExportPage page{960, 540, {}, slides.back().title};
        page.parts.emplace_back(PdfPlacedSlide{i, model::Box{0, 0, 960, 540}});
        pages.push_back(std::move(page));
    }

    const auto start = std::chrono::steady_clock::now();
    PdfPrepass prepass(false, pictures, PdfImageQuality::dpi150, registry);
    PdfWriteReport report;
    QFile file(out);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "pdf_deck_memory: cannot write %s\n", argv[2]);
        return 1;
    }
    if (mode == "--worker") {
        if (!exportThroughWorker(prepass, slides, pages, PdfWriteSettings{QStringLiteral("synthetic"), {}, false, 88},
                                 file)) {
            std::fprintf(stderr, "pdf_deck_memory: export failed\n");
            return 1;
        }
    } else if (mode == "--staged") {
        const PdfJob job = stagePdfJob(prepass, slides, pages, QStringLiteral("synthetic"), {}, false);
        file.write(writePdf(job, {}, report));
    } else {
        streamPdfExport(prepass, slides, pages, PdfWriteSettings{QStringLiteral("synthetic"), {}, false, 88}, report,
                        &file);
    }
    file.close();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%d\t%.1f\t%lld\t%ld\n", count, ms, static_cast<long long>(QFileInfo(out).size()), usage.ru_maxrss);
    return 0;
}
