// a11y_decks FILE...
//
// The accessibility check over real decks: each file is opened through the
// document worker and checked once. One tab-separated line per file: the path,
// "ok" or "error: " and the reason, the slide count, the issues of each kind
// (missingAltText, missingSlideTitle, lowContrast), the unmeasured texts and the
// milliseconds of the check. Standard error gets the totals and the slowest deck.
#include "core/a11y_check/accessibility_check.h"
#include "core/network_guard/network_guard.h"

#include "formats/actor/document_actor.h"
#include "formats/actor/pptx_codec.h"
#include "model/base/worker_pool.h"
#include "model/document/presentation.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <array>
#include <chrono>
#include <cstdio>

using namespace pellavo;

int main(int argc, char** argv)
{
    core::NetworkGuard::install();
    QCoreApplication app(argc, argv);
    const pellavo::model::ProcessThreads processThreads;
    formats::installFormatCodecs();
    if (argc < 2) {
        std::fprintf(stderr, "usage: a11y_decks FILE...\n");
        return 2;
    }
    auto reader = formats::DocumentActor::spawn();
    std::array<int64_t, 3> totals{};
    int64_t unmeasured = 0;
    int checked = 0;
    int failed = 0;
    double slowestMs = 0;
    QString slowest;
    for (int i = 1; i < argc; ++i) {
        const QString path = QFileInfo(QString::fromLocal8Bit(argv[i])).absoluteFilePath();
        try {
            const model::Presentation deck = reader->open(path).result.get().presentation;
            const auto start = std::chrono::steady_clock::now();
            const core::A11yReport report = core::AccessibilityCheck::check(deck);
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            std::array<int, 3> kinds{};
            for (const core::A11yIssue& issue : report.issues)
                ++kinds[size_t(issue.kind)];
            for (size_t k = 0; k < kinds.size(); ++k)
                totals[k] += kinds[k];
            unmeasured += report.unmeasured;
            ++checked;
            if (ms > slowestMs) {
                slowestMs = ms;
                slowest = path;
            }
            std::printf("%s\tok\t%zu\t%d\t%d\t%d\t%d\t%.2f\n", argv[i], deck.slides().size(), kinds[0], kinds[1],
                        kinds[2], report.unmeasured, ms);
        } catch (const std::exception& e) {
            ++failed;
            std::printf("%s\terror: %s\n", argv[i], e.what());
        }
        std::fflush(stdout);
    }
    std::fprintf(stderr,
                 "a11y_decks: %d checked, %d failed; missingAltText %lld, missingSlideTitle %lld, lowContrast %lld, "
                 "unmeasured %lld; slowest %.2f ms (%s)\n",
                 checked, failed, static_cast<long long>(totals[0]), static_cast<long long>(totals[1]),
                 static_cast<long long>(totals[2]), static_cast<long long>(unmeasured), slowestMs,
                 qPrintable(slowest));
    return failed == 0 ? 0 : 1;
}
