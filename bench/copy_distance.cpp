// copy_distance [--to odp|pptx] [--width PX] [--keep DIR] FILE...
//
// How far the program's own copy of a deck in the other format moves what the
// program itself draws. Each FILE is opened through the document worker, saved
// as --to (ODP unless said otherwise) as Save As saves it (a whole new package,
// the `save_decks --mode generate` road), and the copy is opened again; every
// slide of the original and of the copy is drawn PX wide (1280 unless said
// otherwise) and the two drawings are compared (bench/picture_distance.h: both
// on white at 400 x 225, the normalised root mean square of the channel
// differences). A slide the copy lacks counts 1.0.
//
// Prints one tab-separated line per slide: the input path, the slide number, the
// distance and that of the tile of a 10 x 5 grid that differs most (or the input
// path, "error: " and the reason, for a deck that
// did not open or save), then a summary line: decks, slides, the median, the
// worst slide and the slides over 0.10. With --keep the copies and both
// drawings of every slide ("<name>-<n>-a.png" the original's, "-b.png" the
// copy's) stay in DIR.
#include "bench/deck_drawings.h"
#include "bench/picture_distance.h"
#include "core/network_guard/network_guard.h"
#include "formats/actor/pptx_codec.h"
#include "model/base/worker_pool.h"
#include "render/fonts/font_registry.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

using namespace pellavo;

namespace {

constexpr double kOver = 0.10;

QString oneLine(QString text)
{
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

int usage()
{
    std::fprintf(stderr, "usage: copy_distance [--to odp|pptx] [--width PX] [--keep DIR] FILE...\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    core::NetworkGuard::install();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const model::ProcessThreads processThreads;

    QString format = QStringLiteral("odp");
    int width = 1280;
    QString keep;
    int i = 1;
    for (; i + 1 < argc && std::strncmp(argv[i], "--", 2) == 0; i += 2) {
        const QString value = QString::fromLocal8Bit(argv[i + 1]);
        if (std::strcmp(argv[i], "--to") == 0 && (value == u"odp" || value == u"pptx"))
            format = value;
        else if (std::strcmp(argv[i], "--width") == 0 && value.toInt() > 0)
            width = value.toInt();
        else if (std::strcmp(argv[i], "--keep") == 0)
            keep = value;
        else
            return usage();
    }
    if (i >= argc)
        return usage();
    QTemporaryDir scratch;
    const QString outDir = keep.isEmpty() ? scratch.path() : keep;
    if (!QDir().mkpath(outDir)) {
        std::fprintf(stderr, "copy_distance: cannot make %s\n", outDir.toLocal8Bit().constData());
        return 2;
    }
    formats::installFormatCodecs();
    render::FontRegistry& registry = render::FontRegistry::shared();
    (void)registry.loadBundled();
    render::SlideTextLayouter layouter(registry);

    std::vector<double> figures;
    std::optional<std::pair<double, QString>> worst;
    int decks = 0;
    int failed = 0;
    for (; i < argc; ++i) {
        const QString path = QString::fromLocal8Bit(argv[i]);
        std::vector<QImage> original;
        std::vector<QImage> copy;
        try {
            original = bench::drawnSlides(path, layouter, width);
            copy = bench::drawnSlides(bench::savedCopy(path, format, outDir), layouter, width);
        } catch (const std::exception& error) {
            std::printf("%s\terror: %s\n", argv[i], oneLine(QString::fromUtf8(error.what())).toUtf8().constData());
            std::fflush(stdout);
            ++failed;
            continue;
        }
        ++decks;
        for (size_t n = 0; n < original.size(); ++n) {
            bench::Distance measured;
            measured.slide = measured.tile = measured.structure = 1.0;
            if (n < copy.size())
                measured = bench::distance(original[n], copy[n]);
            const double figure = measured.slide;
            figures.push_back(figure);
            const QString slide = QFileInfo(path).completeBaseName() + u'-' + QString::number(n + 1);
            if (!worst || figure > worst->first)
                worst = {figure, slide};
            if (!keep.isEmpty()) {
                original[n].save(QDir(outDir).filePath(slide + QStringLiteral("-a.png")));
                if (n < copy.size())
                    copy[n].save(QDir(outDir).filePath(slide + QStringLiteral("-b.png")));
            }
            std::printf("%s\t%d\t%.4f\t%.4f\n", argv[i], int(n + 1), figure, measured.tile);
        }
        std::fflush(stdout);
    }
    std::vector<double> sorted = figures;
    std::sort(sorted.begin(), sorted.end());
    const size_t n = sorted.size();
    const double median = n == 0 ? 0.0 : n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
    const auto over = std::count_if(sorted.begin(), sorted.end(), [](double v) { return v > kOver; });
    std::printf("summary\t%d decks, %d errors\t%d slides\tmedian %.4f\tworst %.4f %s\t%d over %.2f\n", decks, failed,
                int(n), median, worst ? worst->first : 0.0, worst ? worst->second.toUtf8().constData() : "-",
                int(over), kOver);
    return failed == 0 ? 0 : 1;
}
