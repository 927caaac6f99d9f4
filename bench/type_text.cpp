// type_text [--chars N] [--ime] [--longest | --table] [--per-key] DECK...
//
// Types into a real deck the way a person does, in the program's main window: each
// deck opens as a tab (the window in the program's shell, 1280 x 820, offscreen
// unless QT_QPA_PLATFORM says otherwise), the text of its first shape with text
// opens in the editor area with the caret at its end, and N UTF-16 units (default
// 2000) of a fixed mixed text (accents, CJK, emoji, spaces) go to the focused
// widget as key events, one character a key; with --ime every sixth character
// arrives as an input method's composition (its preedit, then its commit).
// --longest types into the deck's shape with the longest text instead, --table
// into the first cell of the deck's first table (the caret at the end of its
// text). Each key waits for the window's frame that shows it before the next.
//
// One tab-separated line per deck: the path, "ok", "skipped: no table" (--table on a
// deck without a table) or "error: " and the reason, the units typed, the body
// length before and after (UTF-16 units), the undo steps added, and the median and
// 95th-percentile microseconds of one keystroke: from the key to the end of the
// window's frame that shows it (the key's handling, whatever the event loop ran
// before the frame, the paint of the whole window and the frame's post-frame
// phase). Standard error gets, per deck, the median of each tenth of the run, which
// shows whether a keystroke costs more as the body grows, then the medians and
// slowest of the key's own handling and of the frame's work (with the slowest
// frame's key, from 1). With --per-key, standard error also gets one line a key: its
// number from 1, the microseconds from the key to the end of its frame, and the
// milliseconds of the key's handling and of the frame's work.
#include "bench/main_window_run.h"
#include "bench/metered_shell.h"
#include "core/network_guard/network_guard.h"
#include "desktop/app/pellavo_window.h"
#include "desktop/app/tab_editor.h"
#include "desktop/app/workspace_commands.h"
#include "desktop/app/workspace_view.h"
#include "desktop/features/slide_panel/slide_panel_controller.h"
#include "engine/base/editor_clock.h"
#include "engine/editor/editor_controller.h"
#include "engine/table_edit/slide_table_editing.h"
#include "engine/text_edit/slide_text_edit_area.h"
#include "engine/text_edit/slide_text_editing.h"
#include "engine/text_edit/text_edit_session.h"
#include "engine/text_edit/typing_run.h"
#include "formats/actor/pptx_codec.h"
#include "model/base/worker_pool.h"
#include "model/document/document_state.h"

#include <QApplication>
#include <QFileInfo>
#include <QInputMethodEvent>
#include <QKeyEvent>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

using namespace pellavo;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kPatienceMs = 30000;

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5));
    return values[index];
}

struct Typed {
    QString error;
    bool skipped = false;
    int typed = 0;
    int lengthBefore = 0;
    int lengthAfter = 0;
    int undoSteps = 0;
    std::vector<double> keyMicros;     // key to the end of its frame
    std::vector<double> handlingMs;    // the key event's own handling
    std::vector<double> frameMs;       // the frame's paint and post-frame phase
};

struct TypingBench {
    bench::MainWindowRun run;
    bench::MeteredShell* shell = new bench::MeteredShell;

    TypingBench() { run.host = shell; }

    Typed type(const QString& path, int units, bool ime, engine::TypingTarget where);
};

Typed TypingBench::type(const QString& path, int units, bool ime, engine::TypingTarget where)
{
    Typed result;
    core::WorkspaceBloc& bloc = *run.bloc;
    desktop::WorkspaceView& view = *run.window->workspace();
    const size_t tabsBefore = bloc.state()->tabs.size();
    (void)run.window->commands()->openFiles({path});
    desktop::TabEditor* tab = nullptr;
    const bool opened = bench::spinUntil([&] {
        const auto state = bloc.state();
        if (state->tabs.size() != tabsBefore + 1 || state->tabs.back().opening)
            return false;
        tab = view.editorOf(state->tabs.back().id);
        return state->tabs.back().openProblem || (tab && view.activeEditor() == tab);
    }, kPatienceMs);
    // The typing is thrown away with the tab, unsaved.
    const auto closeTab = [&] {
        (void)run.window->commands()->closeTab();
        (void)bench::spinUntil([&] { return bloc.state()->tabs.size() == tabsBefore || run.prompts.waiting(); },
                               kPatienceMs);
        if (run.prompts.waiting())
            run.prompts.answer(QStringLiteral("dontSave"));
        (void)bench::spinUntil([&] { return bloc.state()->tabs.size() == tabsBefore; }, kPatienceMs);
        bench::settle(50);
    };
    if (!opened || !tab) {
        result.error = QStringLiteral("the deck did not open");
        closeTab();
        return result;
    }
    bench::settle(300);
    engine::EditorController& editor = tab->controller();
    model::DocumentState& document = editor.document();

    // The target is looked for on a copy, so that the tab's editor only goes to its slide.
    std::optional<std::pair<QString, QString>> target;
    {
        model::DocumentState copy(document.current());
        engine::ManualEditorClock clock;
        engine::EditorController probe(copy, {.clock = &clock});
        probe.setViewSize(1280, 720);
        target = engine::typingTargetOf(probe, where);
    }
    const bool cell = where == engine::TypingTarget::firstTableCell;
    if (!target) {
        result.error = cell ? QStringLiteral("no table") : QStringLiteral("no shape with text");
        result.skipped = cell;
        closeTab();
        return result;
    }
    tab->slides().goTo(target->first);
    bench::settle(100);
    engine::SlideTextEditing& text = engine::SlideTextEditing::of(editor);
    const bool started = cell ? engine::SlideTableEditing::of(editor).editTable(target->second, std::nullopt, false) &&
                                    text.editCell(target->second, 0, 0)
                              : text.editObject(target->second);
    const auto session = started ? text.session().value() : nullptr;
    if (!session) {
        result.error = QStringLiteral("the text of %1 did not open").arg(target->second);
        closeTab();
        return result;
    }
    bench::settle(100);
    QWidget* input = QApplication::focusWidget();
    if (!input || !shell->isAncestorOf(input)) {
        result.error = QStringLiteral("the open text has no focus");
        text.close();
        closeTab();
        return result;
    }
    result.lengthBefore = int(session->plainText().size());
    const size_t stepsBefore = document.history().undoList().size();

    const QString typed = engine::typingText(units);
    int codePoint = 0;
    for (qsizetype i = 0; i < typed.size(); ++i, ++codePoint) {
        const qsizetype width = typed[i].isHighSurrogate() ? 2 : 1;
        const QString character = typed.mid(i, width);
        i += width - 1;
        const size_t framesBefore = shell->frames.size();
        const int64_t revision = document.revision();
        const auto pressed = Clock::now();
        if (ime && codePoint % 6 == 5) {
            QInputMethodEvent preedit(character, {{QInputMethodEvent::Cursor, int(character.size()), 1, {}}});
            QApplication::sendEvent(input, &preedit);
            QInputMethodEvent commit;
            commit.setCommitString(character);
            QApplication::sendEvent(input, &commit);
        } else {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, character);
            QApplication::sendEvent(input, &press);
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, character);
            QApplication::sendEvent(input, &release);
        }
        result.handlingMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - pressed).count());
        if (!bench::spinUntil([&] { return document.revision() != revision && shell->frames.size() > framesBefore; },
                              kPatienceMs)) {
            result.error = QStringLiteral("a key was not shown");
            break;
        }
        const bench::FrameRecord& frame = shell->frames[framesBefore];
        result.keyMicros.push_back(std::chrono::duration<double, std::micro>(frame.end - pressed).count());
        result.frameMs.push_back(frame.ms);
        if (session->closed()) {
            result.error = QStringLiteral("the session closed while typing");
            break;
        }
    }
    if (result.error.isEmpty()) {
        result.typed = int(typed.size());
        result.lengthAfter = int(session->plainText().size());
    }
    text.close();
    bench::settle(100);
    result.undoSteps = int(document.history().undoList().size() - stepsBefore);
    closeTab();
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    core::NetworkGuard::install();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const pellavo::model::ProcessThreads processThreads;
    int units = 2000;
    bool ime = false;
    bool perKey = false;
    engine::TypingTarget target = engine::TypingTarget::firstShape;
    int i = 1;
    for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; ++i) {
        if (std::strcmp(argv[i], "--ime") == 0) {
            ime = true;
        } else if (std::strcmp(argv[i], "--per-key") == 0) {
            perKey = true;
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
        std::fprintf(stderr, "usage: type_text [--chars N] [--ime] [--longest | --table] [--per-key] DECK...\n");
        return 2;
    }
    formats::installFormatCodecs();
    int failures = 0;
    TypingBench bench;
    if (!bench.run.start()) {
        std::fprintf(stderr, "type_text: the workspace did not start\n");
        return 1;
    }
    bench.run.window->activateWindow();
    for (; i < argc; ++i) {
        const QString path = QString::fromLocal8Bit(argv[i]);
        Typed result;
        try {
            result = bench.type(QFileInfo(path).absoluteFilePath(), units, ime, target);
        } catch (const std::exception& error) {
            result.error = QString::fromUtf8(error.what());
        }
        const QString status = result.error.isEmpty() ? QStringLiteral("ok")
                               : result.skipped       ? QStringLiteral("skipped: no table")
                                                      : QStringLiteral("error: ") + result.error;
        failures += result.error.isEmpty() || result.skipped ? 0 : 1;
        std::printf("%s\t%s\t%d\t%d\t%d\t%d\t%.0f\t%.0f\n", qPrintable(path), qPrintable(status), result.typed,
                    result.lengthBefore, result.lengthAfter, result.undoSteps, percentile(result.keyMicros, 0.5),
                    percentile(result.keyMicros, 0.95));
        std::fflush(stdout);
        const std::vector<double>& times = result.keyMicros;
        if (times.size() >= 10) {
            std::fprintf(stderr, "%s\tmedian by tenth", qPrintable(path));
            for (size_t part = 0; part < 10; ++part)
                std::fprintf(stderr, "\t%.0f",
                             percentile({times.begin() + ptrdiff_t(part * times.size() / 10),
                                         times.begin() + ptrdiff_t((part + 1) * times.size() / 10)},
                                        0.5));
            std::fprintf(stderr, "\n");
        }
        if (perKey)
            for (size_t key = 0; key < times.size(); ++key)
                std::fprintf(stderr, "%s\tkey %zu\t%.0f\t%.3f\t%.3f\n", qPrintable(path), key + 1, times[key],
                             result.handlingMs[key], result.frameMs[key]);
        if (!times.empty()) {
            const auto slowest = std::max_element(result.frameMs.begin(), result.frameMs.end());
            std::fprintf(stderr,
                         "%s\tkey handled median %.2f ms, slowest %.2f ms\tframe median %.2f ms, slowest %.2f ms (key "
                         "%td)\n",
                         qPrintable(path), percentile(result.handlingMs, 0.5), percentile(result.handlingMs, 1),
                         percentile(result.frameMs, 0.5), *slowest, slowest - result.frameMs.begin() + 1);
        }
    }
    bench.run.stop();
    return failures == 0 ? 0 : 1;
}
