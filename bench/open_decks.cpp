// open_decks FILE...
//
// Opens each file through the document worker, as the program does, and
// prints one tab-separated line per file: the path, "ok" or "error: " and the
// reason, the slide count, the object count (objects on slides, group members
// included), the milliseconds the open took, and the number of package issues
// and compatibility items the read recorded (so that a part skipped or a
// limit reached shows beside the figures). A summary line follows with the
// totals and the peak resident memory of the process.
//
// Opening reads only the head of each picture (at most 256 KiB of it), so
// neither the milliseconds nor the peak memory grow with the size of a deck's
// pictures: their bytes are read when drawn or saved.
#include "core/network_guard/network_guard.h"
#include "formats/codec/actor_failure.h"
#include "formats/actor/document_actor.h"
#include "formats/actor/pptx_codec.h"
#include "model/base/worker_pool.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include <QCoreApplication>
#include <QString>
#include <chrono>
#include <cstdio>
#include <sys/resource.h>

using namespace pellavo;

namespace {

int64_t objectCount(const model::Presentation& presentation)
{
    int64_t count = 0;
    for (const auto& slide : presentation.slides())
        for ([[maybe_unused]] const auto& object : presentation.objectsUnder(*slide))
            ++count;
    return count;
}

QString oneLine(QString text)
{
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    pellavo::core::NetworkGuard::install();
    QCoreApplication app(argc, argv);
    const pellavo::model::ProcessThreads processThreads;
    if (argc < 2) {
        std::fprintf(stderr, "usage: open_decks FILE...\n");
        return 2;
    }
    formats::installFormatCodecs();

    int opened = 0;
    int failed = 0;
    double totalMs = 0;
    for (int i = 1; i < argc; ++i) {
        const QString path = QString::fromLocal8Bit(argv[i]);
        // A fresh worker per file: each open starts from nothing, like a
        // document window of its own.
        auto actor = formats::DocumentActor::spawn();
        const auto start = std::chrono::steady_clock::now();
        QString status;
        int64_t slides = 0;
        int64_t objects = 0;
        int64_t recorded = 0;
        try {
            formats::OpenResult result = actor->open(path).result.get();
            slides = static_cast<int64_t>(result.presentation.slides().size());
            objects = objectCount(result.presentation);
            recorded = static_cast<int64_t>(result.issues.size())
                + (result.inventory ? static_cast<int64_t>(result.inventory->items().size()) : 0);
            status = QStringLiteral("ok");
            ++opened;
        } catch (const formats::ActorFailure& failure) {
            status = QStringLiteral("error: ") + oneLine(QString::fromUtf8(failure.what()));
            ++failed;
        } catch (const std::exception& error) {
            status = QStringLiteral("error: ") + oneLine(QString::fromUtf8(error.what()));
            ++failed;
        }
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        totalMs += ms;
        actor.reset();
        std::printf("%s\t%s\t%lld\t%lld\t%.1f\t%lld\n", argv[i], status.toUtf8().constData(),
                    static_cast<long long>(slides), static_cast<long long>(objects), ms,
                    static_cast<long long>(recorded));
        std::fflush(stdout);
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("summary\t%d ok, %d errors\t%d files\t%.1f ms total\t%.1f ms mean\tpeak %ld KiB\n", opened, failed,
                argc - 1, totalMs, totalMs / (argc - 1), usage.ru_maxrss);
    return failed == 0 ? 0 : 1;
}
