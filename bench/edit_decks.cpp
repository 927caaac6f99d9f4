// edit_decks [--gesture move|nudge] [--steps N] OUTDIR FILE...
//
// Edits real decks the way a person does on the slide, headless. Opens each file
// through the document worker, shows every slide in an editor controller (a
// 1280 x 720 view, fitted) and runs the gesture on the first unlocked top-level
// object of each slide that has one:
//   move   one drag committing N frames (default 20) that carry the object 1 cm
//          (360000 EMU) right, in one gesture transaction;
//   nudge  N one-point steps right through setFrames under the held "moveObjects"
//          key-gesture token, then the burst ends.
// Saves the edited deck into OUTDIR under the input's name through the generator
// of its format, then undoes every step and compares the presentation with the
// one it opened.
//
// One tab-separated line per file: the input path, "ok" or "error: " and the
// reason, the slide count, the gestures run, the undo steps they added (one per
// gesture when all is well), the median microseconds of one commit, and
// "restored" or "differs". A last line gives the peak resident memory. Later
// gestures add values to --gesture; the columns stay as they are.
#include "bench/deck_diff.h"
#include "core/network_guard/network_guard.h"
#include "engine/base/editor_clock.h"
#include "engine/editor/editor_controller.h"
#include "engine/editor/scene/editor_scene.h"
#include "formats/actor/document_actor.h"
#include "formats/actor/pptx_codec.h"
#include "model/document/change.h"
#include "model/document/document_state.h"
#include "model/document/presentation.h"
#include "model/document/presentation_diff.h"
#include "model/document/slide.h"
#include "model/geometry/emu_frame.h"

#include <QCoreApplication>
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

enum class Gesture { move, nudge };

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

} // namespace

int main(int argc, char** argv)
{
    pellavo::core::NetworkGuard::install();
    QCoreApplication app(argc, argv);
    Gesture gesture = Gesture::move;
    int steps = 20;
    int i = 1;
    for (; i + 1 < argc && std::strncmp(argv[i], "--", 2) == 0; i += 2) {
        const QString value = QString::fromLocal8Bit(argv[i + 1]);
        if (std::strcmp(argv[i], "--gesture") == 0 && value == u"move") {
            gesture = Gesture::move;
        } else if (std::strcmp(argv[i], "--gesture") == 0 && value == u"nudge") {
            gesture = Gesture::nudge;
        } else if (std::strcmp(argv[i], "--steps") == 0 && value.toInt() > 0) {
            steps = value.toInt();
        } else {
            i = argc; // unknown option
            break;
        }
    }
    if (argc - i < 2) {
        std::fprintf(stderr, "usage: edit_decks [--gesture move|nudge] [--steps N] OUTDIR FILE...\n");
        return 2;
    }
    const QString outDir = QString::fromLocal8Bit(argv[i++]);
    QDir().mkpath(outDir);
    formats::installFormatCodecs();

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
            editor.setViewSize(1280, 720);
            const auto slideList = opened.presentation.slides();
            slides = int64_t(slideList.size());
            for (const auto& slide : slideList) {
                editor.setSlide(slide->id());
                const auto target = gestureTarget(*editor.scene());
                if (!target)
                    continue;
                ++gestures;
                if (!runGesture(editor, gesture, steps, *target, commitMicros))
                    throw std::runtime_error("the editor refused a step on slide " + slide->id().toStdString());
            }
            stepsAdded = int64_t(document.history().undoList().size());
            const QString destination = QDir(outDir).filePath(input.completeBaseName() + u'.' + format);
            actor->convert(destination, formats::CodecConvertRequest{format, diffBetween(opened.presentation,
                                                                                         document.current()),
                                                                     {}, {}})
                .result.get();
            while (editor.undo()) {
            }
            if (document.current() == opened.presentation)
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
