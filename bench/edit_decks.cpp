// edit_decks [--gesture move|nudge|rotate|create|duplicate|paste|align|foreign-paste|bold|table] [--steps N] OUTDIR FILE...
//
// Edits real decks the way a person does on the slide, headless. Opens each file
// through the document worker, shows every slide in an editor controller (a
// 1280 x 720 view, fitted) and runs the gesture on the first unlocked top-level
// object of each slide that has one:
//   move   one drag committing N frames (default 20) that carry the object 1 cm
//          (360000 EMU) right, in one gesture transaction;
//   nudge  N one-point steps right through setFrames under the held "moveObjects"
//          key-gesture token, then the burst ends.
//   rotate N held rotate-right key steps (default 5: a whole number of turns would
//          change nothing and leave no step) on the first object whose frame
//          turns, then the burst ends;
//   create drags a rectangle with the shape tool from view (400, 200) to
//          (600, 350) in N pointer moves without snapping, on every slide;
//   duplicate  drags the first unlocked top-level object 1 cm right with the select
//          tool in N pointer moves with the duplicate intent (and no snapping):
//          the copy lands there, just above its source;
//   paste  copies slide 1's top-level objects and pastes them twice (one gesture
//          each);
//   align  aligns each slide's unlocked top-level objects left (a slide whose
//          objects are aligned already commits nothing and counts no gesture);
//   foreign-paste  opens the file again as a second document, deletes every
//          object of its slides and pastes each slide's objects into it from the
//          first (a paste across documents; a delete and a paste per slide), then
//          saves and restores the second document instead of the first;
//   bold   selects every unlocked top-level object of each slide and toggles bold
//          on the whole text of its shapes as one command (a slide without text
//          commits nothing and counts no gesture).
//   table  opens the first cell of each unlocked top-level table of each slide,
//          presses Tab through the cell text until a row is added and types "x"
//          into the new row's first cell (two gestures: the row and the typing).
// Saves the edited deck into OUTDIR under the input's name through the generator
// of its format, then undoes every step and compares the presentation with the
// one it opened.
//
// One tab-separated line per file: the input path, "ok" or "error: " and the
// reason, the slide count, the gestures run, the undo steps they added (one per
// gesture when all is well), the median microseconds of one commit (of one command
// for the commands), and
// "restored" or "differs". A last line gives the peak resident memory. Later
// gestures add values to --gesture; the columns stay as they are.
#include "bench/deck_diff.h"
#include "core/network_guard/network_guard.h"
#include "engine/base/editor_clock.h"
#include "engine/editor/editor_controller.h"
#include "engine/editor/scene/editor_scene.h"
#include "engine/editor/scene/object_fragment.h"
#include "engine/editor/shape_tools/create_tool.h"
#include "engine/editor/tools/pointer_tool.h"
#include "engine/editor/tools/select_tool.h"
#include "engine/editor/tools/tool_factory.h"
#include "engine/text_edit/slide_text_editing.h"
#include "engine/text_edit/typing_run.h"
#include "formats/actor/document_actor.h"
#include "formats/actor/pptx_codec.h"
#include "model/base/worker_pool.h"
#include "model/document/change.h"
#include "model/document/document_state.h"
#include "model/document/presentation.h"
#include "model/document/presentation_diff.h"
#include "model/document/slide.h"
#include "model/edits/object_ops.h"
#include "model/objects/arrange.h"
#include "model/geometry/emu_frame.h"
#include "render/fonts/font_registry.h"
#include "render/text/slide_text_layouter.h"

#include <QGuiApplication>
#include <QDir>
#include <QFileInfo>
#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <sys/resource.h>

using namespace pellavo;
using bench::diffBetween;

namespace {

enum class Gesture { move, nudge, rotate, create, duplicate, paste, align, foreignPaste, bold, table };

constexpr int64_t kMoveDistance = 360000; // 1 cm
constexpr double kNudge = 12700;          // 1 pt

QString oneLine(QString text)
{
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

template <class F>
double timedMicros(F&& f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

// The first unlocked top-level object of the shown slide.
std::optional<QString> gestureTarget(const engine::EditorScene& scene)
{
    for (const QString& id : scene.childIds(std::nullopt)) {
        const auto object = scene.objectFor(id);
        if (object && !object->locked())
            return id;
    }
    return std::nullopt;
}

// The first unlocked top-level object whose frame turns (lines and connectors do not).
std::optional<QString> rotatableTarget(engine::EditorController& editor)
{
    for (const QString& id : editor.scene()->childIds(std::nullopt)) {
        const auto object = editor.scene()->objectFor(id);
        if (!object || object->locked())
            continue;
        editor.select({id}, std::nullopt);
        if (const auto frame = editor.selectionFrame(); frame && frame->canRotate)
            return id;
    }
    return std::nullopt;
}

// Runs the gesture on the shown slide; false when the editor refused a step.
bool runGesture(engine::EditorController& editor, Gesture gesture, int steps, const QString& id,
                std::vector<double>& commitMicros)
{
    editor.select({id}, std::nullopt);
    const auto object = editor.document().current().object(id);
    const model::ObjectFrame start = editor.scene()->objectFor(id)->frame();
    bool ok = true;
    if (gesture == Gesture::move) {
        auto transaction = editor.beginGesture({id});
        const model::EmuFrame startEmu = start.toEmu();
        for (int i = 1; i <= steps; ++i) {
            const int64_t dx = int64_t(std::llround(double(kMoveDistance) * i / steps));
            const engine::EntityEdits wanted{{id, object->withFrame(startEmu.copyWith({.x = startEmu.x() + dx}))}};
            commitMicros.push_back(timedMicros([&] {
                ok = transaction->commit(wanted, model::ChangeName(model::EditName::moveObjects), {{id}, {}, {}})
                    && ok;
            }));
        }
        transaction->end();
        editor.settle();
        return ok;
    }
    if (gesture == Gesture::duplicate) {
        const auto tool = std::dynamic_pointer_cast<engine::SelectTool>(editor.selectTool());
        if (!tool)
            return false;
        const qsizetype before = editor.scene()->childIds(std::nullopt).size();
        const engine::GestureIntents intents{.duplicate = true, .noSnap = true};
        const model::Vec2 grab = editor.viewport().toView(start.center());
        const double distance = double(kMoveDistance) / editor.viewport().pixelEmu();
        // The press grabs the selection wherever it lies, as a press on it would.
        commitMicros.push_back(timedMicros([&] {
            tool->beginMove(editor, grab.x, grab.y);
            editor.beginDrag(tool);
        }));
        for (int i = 1; i <= steps; ++i) {
            const double x = grab.x + distance * i / steps;
            commitMicros.push_back(timedMicros([&] { tool->dragUpdate(editor, intents, x, grab.y); }));
        }
        tool->dragEnd(editor, intents, grab.x + distance, grab.y);
        editor.endDrag();
        return editor.scene()->childIds(std::nullopt).size() == before + 1;
    }
    if (gesture == Gesture::rotate) {
        for (int i = 0; i < steps; ++i)
            commitMicros.push_back(timedMicros([&] { ok = editor.rotate(90, true) && ok; }));
        editor.endKeyBurst();
        return ok;
    }
    model::ObjectFrame frame = start;
    for (int i = 0; i < steps; ++i) {
        frame.x += kNudge;
        commitMicros.push_back(timedMicros([&] {
            const auto token = editor.keyGestureToken(model::EditName::moveObjects, true);
            ok = editor.setFrames({{id, frame}}, model::EditName::moveObjects, token) && ok;
        }));
    }
    editor.endKeyBurst();
    return ok;
}

// Draws a rectangle with the shape tool on the shown slide; false when nothing was made.
bool drawRectangle(engine::EditorController& editor, int steps, std::vector<double>& commitMicros)
{
    editor.setTool(engine::galleryToolSpec(QStringLiteral("rect")));
    const auto tool = std::dynamic_pointer_cast<engine::CreateTool>(editor.currentTool());
    if (!tool)
        return false;
    const engine::GestureIntents noSnap{.noSnap = true};
    const auto at = [&](int i) { return std::pair{400.0 + 200.0 * i / steps, 200.0 + 150.0 * i / steps}; };
    // Pairs, not structured bindings: clang 14 cannot capture those in a lambda.
    const std::pair<double, double> start = at(1);
    commitMicros.push_back(timedMicros(
        [&] { tool->dragStart(editor, {start.first, start.second, engine::PointerKind::mouse, noSnap}, 400, 200); }));
    for (int i = 2; i <= steps; ++i) {
        const std::pair<double, double> point = at(i);
        commitMicros.push_back(timedMicros([&] { tool->dragUpdate(editor, noSnap, point.first, point.second); }));
    }
    const bool drawing = tool->isActive();
    tool->dragEnd(editor, noSnap, 600, 350);
    return drawing && editor.selection().value().single().has_value();
}

// The top-level objects of the shown slide, unlocked ones only when asked.
QStringList topLevel(const engine::EditorScene& scene, bool unlockedOnly)
{
    QStringList ids;
    for (const QString& id : scene.childIds(std::nullopt)) {
        const auto object = scene.objectFor(id);
        if (object && (!unlockedOnly || !object->locked()))
            ids << id;
    }
    return ids;
}

// Copies slide 1's top-level objects and pastes them twice; the gestures run.
int pasteTwice(engine::EditorController& editor, const QString& slideId, std::vector<double>& commitMicros)
{
    editor.setSlide(slideId);
    const QStringList ids = topLevel(*editor.scene(), false);
    if (ids.isEmpty())
        return 0;
    editor.select(ids, std::nullopt);
    if (!editor.copy())
        throw std::runtime_error("the copy of slide " + slideId.toStdString() + " made no fragment");
    const auto fragment = editor.fragments().current;
    for (int n = 0; n < 2; ++n) {
        engine::PasteOutcome outcome{};
        commitMicros.push_back(timedMicros([&] { outcome = editor.pasteFragment(*fragment); }));
        if (outcome != engine::PasteOutcome::objects)
            throw std::runtime_error("the paste on slide " + slideId.toStdString() + " was refused");
    }
    return 2;
}

// Empties each slide of target and pastes the same slide's objects from source.
int pasteAcross(engine::EditorController& source, engine::EditorController& target,
                std::vector<double>& commitMicros)
{
    int gestures = 0;
    for (const auto& slide : target.document().current().slides()) {
        const QString slideId = slide->id();
        if (!source.document().current().contains(slideId))
            continue;
        target.setSlide(slideId);
        const QStringList doomed = topLevel(*target.scene(), false);
        if (!doomed.isEmpty()) {
            target.select(doomed, std::nullopt);
            if (!target.commitChange(model::ObjectOps::delete_(target.document().current(), doomed,
                                                               model::EditName::delete_),
                                     QStringList{}))
                throw std::runtime_error("the delete on slide " + slideId.toStdString() + " was refused");
            ++gestures;
        }
        source.setSlide(slideId);
        const QStringList ids = topLevel(*source.scene(), false);
        if (ids.isEmpty())
            continue;
        source.select(ids, std::nullopt);
        if (!source.copy())
            throw std::runtime_error("the copy of slide " + slideId.toStdString() + " made no fragment");
        const auto fragment = source.fragments().current;
        engine::PasteOutcome outcome{};
        commitMicros.push_back(timedMicros([&] { outcome = target.pasteFragment(*fragment); }));
        if (outcome != engine::PasteOutcome::objects)
            throw std::runtime_error("the paste on slide " + slideId.toStdString() + " was refused");
        ++gestures;
    }
    return gestures;
}

} // namespace

int main(int argc, char** argv)
{
    pellavo::core::NetworkGuard::install();
    // Cell text is laid out with the bundled fonts, which need a GUI application.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const pellavo::model::ProcessThreads processThreads;
    Gesture gesture = Gesture::move;
    int steps = 20;
    bool stepsGiven = false;
    int i = 1;
    for (; i + 1 < argc && std::strncmp(argv[i], "--", 2) == 0; i += 2) {
        const QString value = QString::fromLocal8Bit(argv[i + 1]);
        if (std::strcmp(argv[i], "--gesture") == 0 && value == u"move") {
            gesture = Gesture::move;
        } else if (std::strcmp(argv[i], "--gesture") == 0 && value == u"nudge") {
            gesture = Gesture::nudge;
        } else if (std::strcmp(argv[i], "--gesture") == 0 && value == u"rotate") {
            gesture = Gesture::rotate;
            steps = stepsGiven ? steps : 5;
        } else if (std::strcmp(argv[i], "--gesture") == 0 && value == u"create") {
            gesture = Gesture::create;
        } else if (std::strcmp(argv[i], "--gesture") == 0 && value == u"duplicate") {
            gesture = Gesture::duplicate;
        } else if (std::strcmp(argv[i], "--gesture") == 0 && value == u"paste") {
            gesture = Gesture::paste;
        } else if (std::strcmp(argv[i], "--gesture") == 0 && value == u"align") {
            gesture = Gesture::align;
        } else if (std::strcmp(argv[i], "--gesture") == 0 && value == u"foreign-paste") {
            gesture = Gesture::foreignPaste;
        } else if (std::strcmp(argv[i], "--gesture") == 0 && value == u"bold") {
            gesture = Gesture::bold;
        } else if (std::strcmp(argv[i], "--gesture") == 0 && value == u"table") {
            gesture = Gesture::table;
        } else if (std::strcmp(argv[i], "--steps") == 0 && value.toInt() > 0) {
            steps = value.toInt();
            stepsGiven = true;
        } else {
            i = argc; // unknown option
            break;
        }
    }
    if (argc - i < 2) {
        std::fprintf(stderr,
                     "usage: edit_decks [--gesture move|nudge|rotate|create|duplicate|paste|align|foreign-paste|bold|table] "
                     "[--steps N] "
                     "OUTDIR FILE...\n");
        return 2;
    }
    const QString outDir = QString::fromLocal8Bit(argv[i++]);
    QDir().mkpath(outDir);
    formats::installFormatCodecs();
    std::unique_ptr<render::SlideTextLayouter> layouter;
    if (gesture == Gesture::table) {
        render::FontRegistry& registry = render::FontRegistry::shared();
        (void)registry.loadBundled();
        layouter = std::make_unique<render::SlideTextLayouter>(registry);
    }

    int failed = 0;
    for (; i < argc; ++i) {
        const QString path = QString::fromLocal8Bit(argv[i]);
        const QFileInfo input(path);
        const QString format = input.suffix().toLower();
        QString status = QStringLiteral("ok");
        int64_t slides = 0;
        int gestures = 0;
        int64_t stepsAdded = 0;
        std::vector<double> commitMicros;
        const char* restored = "differs";
        auto actor = formats::DocumentActor::spawn();
        try {
            const formats::OpenResult opened = actor->open(path).result.get();
            model::DocumentState document(opened.presentation);
            engine::ManualEditorClock clock;
            engine::EditorController editor(document, {.clock = &clock});
            QStringList problems;
            const auto listen = [&problems](engine::EditorController& controller) {
                controller.onProblem = [&problems](const std::exception& error) {
                    problems << QString::fromUtf8(error.what());
                };
            };
            listen(editor);
            editor.toolFactory = engine::makeEditorTool;
            editor.setViewSize(1280, 720);
            const auto slideList = opened.presentation.slides();
            slides = int64_t(slideList.size());
            // The document that is saved and restored: the opened one, or the second
            // copy a foreign paste fills.
            model::Presentation edited = opened.presentation;
            std::unique_ptr<model::DocumentState> second;
            std::unique_ptr<engine::EditorController> secondEditor;
            if (gesture == Gesture::paste) {
                if (!slideList.empty())
                    gestures += pasteTwice(editor, slideList.front()->id(), commitMicros);
            } else if (gesture == Gesture::foreignPaste) {
                edited = actor->open(path).result.get().presentation;
                second = std::make_unique<model::DocumentState>(edited);
                secondEditor = std::make_unique<engine::EditorController>(*second, engine::EditorControllerOptions{.clock = &clock});
                listen(*secondEditor);
                secondEditor->setViewSize(1280, 720);
                gestures += pasteAcross(editor, *secondEditor, commitMicros);
            } else {
                for (const auto& slide : slideList) {
                    editor.setSlide(slide->id());
                    if (gesture == Gesture::align) {
                        const QStringList ids = topLevel(*editor.scene(), true);
                        if (ids.isEmpty())
                            continue;
                        editor.select(ids, std::nullopt);
                        bool moved = false;
                        commitMicros.push_back(timedMicros([&] { moved = editor.align(model::AlignMode::left); }));
                        gestures += moved ? 1 : 0;
                        continue;
                    }
                    if (gesture == Gesture::bold) {
                        const QStringList ids = topLevel(*editor.scene(), true);
                        if (ids.isEmpty())
                            continue;
                        editor.select(ids, std::nullopt);
                        engine::SlideTextEditing& text = engine::SlideTextEditing::of(editor);
                        const engine::TextFormatCommand toggle = engine::ToggleRun{engine::RunToggle::bold};
                        if (!text.isActive(toggle))
                            continue;
                        const size_t before = document.history().undoList().size();
                        commitMicros.push_back(timedMicros([&] { text.formatObjects(toggle); }));
                        gestures += document.history().undoList().size() > before ? 1 : 0;
                        continue;
                    }
                    if (gesture == Gesture::table) {
                        int tables = 0;
                        commitMicros.push_back(
                            timedMicros([&] { tables = engine::tabAndTypeInTables(editor, *layouter); }));
                        gestures += 2 * tables;
                        continue;
                    }
                    if (gesture == Gesture::create) {
                        ++gestures;
                        if (!drawRectangle(editor, steps, commitMicros))
                            throw std::runtime_error("the shape tool made nothing on slide " +
                                                     slide->id().toStdString());
                        continue;
                    }
                    const auto target =
                        gesture == Gesture::rotate ? rotatableTarget(editor) : gestureTarget(*editor.scene());
                    if (!target)
                        continue;
                    ++gestures;
                    if (!runGesture(editor, gesture, steps, *target, commitMicros))
                        throw std::runtime_error("the editor refused a step on slide " + slide->id().toStdString());
                }
            }
            if (!problems.isEmpty())
                throw std::runtime_error("the editor reported: " + problems.first().toStdString());
            model::DocumentState& saved = second ? *second : document;
            engine::EditorController& savedEditor = secondEditor ? *secondEditor : editor;
            stepsAdded = int64_t(saved.history().undoList().size());
            const QString destination = QDir(outDir).filePath(input.completeBaseName() + u'.' + format);
            actor->convert(destination, formats::CodecConvertRequest{format, diffBetween(edited, saved.current()),
                                                                     {}, {}})
                .result.get();
            while (savedEditor.undo()) {
            }
            if (saved.current() == edited)
                restored = "restored";
        } catch (const std::exception& error) {
            status = QStringLiteral("error: ") + oneLine(QString::fromUtf8(error.what()));
            ++failed;
        }
        actor.reset();
        std::printf("%s\t%s\t%lld\t%d\t%lld\t%.1f\t%s\n", argv[i], status.toUtf8().constData(),
                    static_cast<long long>(slides), gestures, static_cast<long long>(stepsAdded),
                    median(commitMicros), restored);
        std::fflush(stdout);
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak\t%ld KiB\n", usage.ru_maxrss);
    return failed == 0 ? 0 : 1;
}
