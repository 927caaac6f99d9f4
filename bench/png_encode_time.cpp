// png_encode_time [--runs N] [--helpers K,...] FILE.png...
//
// The time a slide's PNG takes to encode, whole on one thread and spread over
// K helper threads (the kept threads the export pool lends while its drawing
// threads are idle), for each picture given: the pictures are read, made
// premultiplied as a painted slide is, and encoded N times each way (5 unless
// --runs says otherwise; the median is printed). Prints one tab-separated line
// per file: its path, its size, the whole encoding's milliseconds and, for each
// K (1, 3 and 7 unless --helpers says otherwise), the spread one's, and "same"
// or "DIFFERS" for the bytes; then a line of totals. K = 0 is the spread
// encoding with no thread ever lent: what it costs when none comes free.
#include "render/canvas/helper_threads.h"
#include "render/raster/png_encoder.h"

#include <QElapsedTimer>
#include <QCoreApplication>
#include <QImage>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace pellavo;

namespace {

// Threads that may come, and never do.
class NoHelpers final : public render::TaskHelpers {
public:
    [[nodiscard]] int idle() const override { return 0; }
    [[nodiscard]] bool mayLend() const override { return true; }
    int lend(const std::shared_ptr<render::SharedTasks>&, int) override { return 0; }
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int runs = 5;
    std::vector<int> counts{1, 3, 7};
    QStringList files;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--runs") && i + 1 < args.size()) {
            runs = std::max(1, args[++i].toInt());
        } else if (args[i] == QLatin1String("--helpers") && i + 1 < args.size()) {
            counts.clear();
            for (const QString& k : args[++i].split(QLatin1Char(',')))
                counts.push_back(std::max(0, k.toInt()));
        } else {
            files << args[i];
        }
    }
    if (files.isEmpty()) {
        std::fprintf(stderr, "usage: png_encode_time [--runs N] [--helpers K,...] FILE.png...\n");
        return 2;
    }
    std::vector<std::unique_ptr<render::TaskHelpers>> helpers;
    for (const int k : counts) {
        if (k == 0)
            helpers.push_back(std::make_unique<NoHelpers>());
        else
            helpers.push_back(std::make_unique<render::HelperThreads>(k, "pellavo.png"));
    }
    double wholeTotal = 0;
    std::vector<double> spreadTotal(counts.size(), 0);
    int differ = 0;
    for (const QString& path : files) {
        const QImage image = QImage(path).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (image.isNull()) {
            std::printf("%s\tunreadable\n", qPrintable(path));
            continue;
        }
        const auto timed = [&](const render::PngHelp& help, QByteArray& bytes) {
            std::vector<double> ms;
            for (int r = 0; r < runs; ++r) {
                QElapsedTimer clock;
                clock.start();
                bytes = render::encodeWholePng(image, help);
                ms.push_back(double(clock.nsecsElapsed()) / 1e6);
            }
            return median(ms);
        };
        QByteArray whole;
        const double wholeMs = timed({}, whole);
        wholeTotal += wholeMs;
        std::printf("%s\t%dx%d\twhole %.3f ms", qPrintable(path), image.width(), image.height(), wholeMs);
        bool same = true;
        for (size_t k = 0; k < counts.size(); ++k) {
            QByteArray spread;
            const double ms = timed(render::PngHelp{helpers[k].get(), std::max(counts[k], 1), 0}, spread);
            spreadTotal[k] += ms;
            same = same && spread == whole;
            std::printf("\t%d helpers %.3f ms", counts[k], ms);
        }
        differ += same ? 0 : 1;
        std::printf("\t%s\n", same ? "same" : "DIFFERS");
    }
    std::printf("total\t%lld files\twhole %.2f ms", static_cast<long long>(files.size()), wholeTotal);
    for (size_t k = 0; k < counts.size(); ++k)
        std::printf("\t%d helpers %.2f ms", counts[k], spreadTotal[k]);
    std::printf("\t%d differ\n", differ);
    return differ == 0 ? 0 : 1;
}
