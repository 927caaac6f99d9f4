// type_text [--chars N] [--ime] [--longest | --table] DECK...
//
// Types into a real deck the way a person does: opens each deck through the
// document worker, opens a text session on its first shape with text (the caret at
// its end) and types N UTF-16 units (default 2000) of a fixed mixed text (accents,
// CJK, emoji, spaces) through the simulated input method; with --ime every sixth
// character arrives through a composition; --longest types into the deck's shape
// with the longest text instead, --table into the first cell of the deck's first
// table (the caret at the end of its text).
//
// One tab-separated line per deck: the path, "ok", "skipped: no table" (--table on a
// deck without a table) or "error: " and the reason, the
// units typed, the body length before and after (UTF-16 units), the undo steps
// added, and the median and 95th-percentile microseconds of one keystroke (edit,
// layout, fit and overlay paint). Standard error gets, per deck, the median of each
// tenth of the run, which shows whether a keystroke costs more as the body grows.
#include "core/network_guard/network_guard.h"
#include "engine/text_edit/typing_run.h"
#include "formats/actor/document_actor.h"
#include "formats/actor/pptx_codec.h"
#include "model/base/worker_threads.h"
#include "model/document/document_state.h"
#include "render/fonts/font_registry.h"
#include "render/text/slide_text_layouter.h"

#include <QGuiApplication>

#include <algorithm>
#include <cstdio>
#include <cstring>

using namespace pellavo;

namespace {

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5));
    return values[index];
}

} // namespace

int main(int argc, char** argv)
{
    core::NetworkGuard::install();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const pellavo::model::ProcessThreads processThreads;
    int units = 2000;
    bool ime = false;
    engine::TypingTarget target = engine::TypingTarget::firstShape;
    int i = 1;
    for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; ++i) {
        if (std::strcmp(argv[i], "--ime") == 0) {
            ime = true;
        } else if (std::strcmp(argv[i], "--longest") == 0) {
            target = engine::TypingTarget::longestShape;
        } else if (std::strcmp(argv[i], "--table") == 0) {
            target = engine::TypingTarget::firstTableCell;
        } else if (std::strcmp(argv[i], "--chars") == 0 && i + 1 < argc && std::atoi(argv[i + 1]) > 0) {
            units = std::atoi(argv[++i]);
        } else {
            i = argc;
            break;
        }
    }
    if (i >= argc) {
        std::fprintf(stderr, "usage: type_text [--chars N] [--ime] [--longest | --table] DECK...\n");
        return 2;
    }
    formats::installFormatCodecs();
    render::FontRegistry& registry = render::FontRegistry::shared();
    (void)registry.loadBundled();
    render::SlideTextLayouter layouter(registry);
    int failures = 0;
    for (; i < argc; ++i) {
        const QString path = QString::fromLocal8Bit(argv[i]);
        engine::TypingRunResult result;
        try {
            auto actor = formats::DocumentActor::spawn();
            const formats::OpenResult opened = actor->open(path).result.get();
            model::DocumentState document(opened.presentation);
            result = engine::runTyping(document, layouter, units, ime, target);
        } catch (const std::exception& error) {
            result.error = QString::fromUtf8(error.what());
        }
        // A deck without a table has nothing to type into with --table: skipped.
        const bool skipped = target == engine::TypingTarget::firstTableCell && result.typed == 0 &&
                             result.error == u"no table";
        const QString status = result.error.isEmpty() ? QStringLiteral("ok")
                               : skipped              ? QStringLiteral("skipped: no table")
                                                      : QStringLiteral("error: ") + result.error;
        failures += result.error.isEmpty() || skipped ? 0 : 1;
        std::printf("%s\t%s\t%d\t%d\t%d\t%d\t%.0f\t%.0f\n", qPrintable(path), qPrintable(status), result.typed,
                    result.lengthBefore, result.lengthAfter, result.undoSteps,
                    percentile(result.keystrokeMicros, 0.5), percentile(result.keystrokeMicros, 0.95));
        std::fflush(stdout);
        const std::vector<double>& times = result.keystrokeMicros;
        if (times.size() >= 10) {
            std::fprintf(stderr, "%s\tmedian by tenth", qPrintable(path));
            for (size_t part = 0; part < 10; ++part)
                std::fprintf(stderr, "\t%.0f",
                             percentile({times.begin() + ptrdiff_t(part * times.size() / 10),
                                         times.begin() + ptrdiff_t((part + 1) * times.size() / 10)},
                                        0.5));
            std::fprintf(stderr, "\n");
        }
    }
    return failures == 0 ? 0 : 1;
}
