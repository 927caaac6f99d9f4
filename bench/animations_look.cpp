// A document tab of a corpus deck with its animations panel, driven as a person
// would: select the first text box of slide 1, add "Fade" through the panel's
// effect gallery, save through the session
// and read the file back; preview the slide and take pictures at 0, 300 and 1500 ms
// of the preview on a manual clock; then give every slide "Push" in one step and
// undo it; last the transition panel previews a push. Prints what it checked and saves the pictures to OUT; exits 1 when a
// check fails.
#include "bench/await_future.h"
#include "core/app/workspace_tab_parts.h"
#include "core/documents/app_data_dirs.h"
#include "core/documents/document_session.h"
#include "core/documents/session_environment.h"
#include "core/network_guard/network_guard.h"
#include "core/slides/slide_clipboard.h"
#include "desktop/app/tab_editor.h"
#include "desktop/features/animations_panel/animation_preview_layer.h"
#include "desktop/features/animations_panel/animations_controller.h"
#include "desktop/features/animations_panel/animations_tab.h"
#include "desktop/features/properties/object_actions.h"
#include "desktop/features/transitions/transition_panel.h"
#include "model/base/worker_pool.h"
#include "render/backends/slide_pictures.h"
#include "ux_kit/buttons/ux_button.h"
#include "ux_kit/forms/ux_checkbox.h"
#include "ux_kit/toasts/ux_toast.h"
#include "core/app/document_images.h"
#include "desktop/features/animations_panel/effect_gallery.h"
#include "desktop/features/slide_panel/slide_panel_controller.h"
#include "desktop/features/transitions/transition_actions.h"
#include "engine/editor/editor_controller.h"
#include "engine/stage/stage_clock.h"
#include "formats/actor/document_actor.h"
#include "formats/actor/pptx_codec.h"
#include "model/animation/animation_catalog.h"
#include "model/animation/effect_recipe.h"
#include "model/document/document_state.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/entity/ids.h"
#include "model/objects/shape_object.h"
#include "model/text/text_body.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QHBoxLayout>

#include <cstdio>

using namespace pellavo;
using namespace std::chrono_literals;

namespace {

// Drives one open deck through a fixed sequence: add a fade and save it, play the slide's preview,
// push every slide and undo it, then play the transition panel. The stages build on each other, as
// the preview plays the fade that the first stage added. Each expectation goes through check,
// which counts failures here and lets the run go on; main returns early where the next step would
// have nothing to work with. The count decides the exit code at the end.
int failures = 0;

// One tab-separated line per expectation, printed for passes too, so the output shows how far a
// run came.
void check(bool ok, const char* what)
{
    std::printf("%s\t%s\n", ok ? "ok" : "FAILED", what);
    if (!ok)
        ++failures;
}

// The first object of the slide whose text holds something.
std::optional<QString> firstTextBox(const model::Presentation& p, const model::Slide& slide)
{
    for (const QString& id : slide.children()) {
        const auto object = p.find<model::SlideObject>(id);
        // Text made up of white space alone does not count, and objects without text are passed
        // over. The id is returned, not the object, because each edit makes a new revision while
        // the id still finds the object in it.
        if (object && object->text() && !object->text()->plainText().trimmed().isEmpty())
            return id;
    }
    return std::nullopt;
}

// The window, and the whole screen next to it for looking at.
void shoot(QWidget& window, const QDir& out, const QString& name)
{
    window.grab().save(out.filePath(name + QStringLiteral(".png")));
    // Runs an external screenshot tool and waits for it to end. Its result is not looked at: where
    // the tool cannot run, the window's own picture above has still been saved.
    QProcess::execute(QStringLiteral("import"),
                      {QStringLiteral("-window"), QStringLiteral("root"), out.filePath(name + QStringLiteral("-screen.png"))});
}

// Equal but for channel differences up to `tolerance`: a kit button rebuilt after
// the preview may round its eased fill's corner pixels one or two levels apart.
bool sameWithin(const QImage& a, const QImage& b, int tolerance)
{
    if (a.size() != b.size())
        return false;
    // Both pictures are brought to one 32-bit format, so that their rows can be read as QRgb
    // whatever format the grab gave.
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            // Each channel is compared by itself, alpha included. With a tolerance of 2, values of
            // 100 and 102 pass and 100 and 103 do not; one such pixel is enough to fail the
            // picture.
            if (std::abs(qRed(p[col]) - qRed(q[col])) > tolerance || std::abs(qGreen(p[col]) - qGreen(q[col])) > tolerance
                || std::abs(qBlue(p[col]) - qBlue(q[col])) > tolerance
                || std::abs(qAlpha(p[col]) - qAlpha(q[col])) > tolerance)
                return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    core::NetworkGuard::install();
    QApplication app(argc, argv);
    const pellavo::model::ProcessThreads processThreads;
    formats::installFormatCodecs();
    // Read from the application, which has already taken out the options Qt handles itself. The
    // three entries are the program, OUT and DECK.
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: animations_look OUT DECK\n");
        return 2;
    }
    const QDir out(args[1]);
    QDir().mkpath(out.path());
    const QString deck = out.filePath(QStringLiteral("deck.pptx"));
    // QFile::copy does not overwrite, so the copy of an earlier run has to go first. The session
    // saves into this copy, and DECK itself stays as it was.
    QFile::remove(deck);
    if (!QFile::copy(args[2], deck))
        return 2;

    auto sessions = std::make_shared<core::SessionEnvironment>();
    sessions->dirs = core::AppDataDirs::locate();
    sessions->dirs.ensureAll();
    auto session = bench::await(sessions->openPath(QFileInfo(deck).absoluteFilePath(), sessions->newSessionId()));

    QWidget window;
    auto* row = new QHBoxLayout(&window);
    row->setContentsMargins(0, 0, 0, 0);
    auto* tab = new desktop::TabEditor(session, &window);
    row->addWidget(tab, 1);
    ux::UxToastService toasts;
    desktop::ObjectServices services{nullptr, nullptr, &toasts};
    desktop::ObjectActions actions([](const QString&, const QByteArray&) {}, tab->parts().editor(), services);
    auto* animationsTab = new desktop::AnimationsTab(actions, &window);
    animationsTab->setFixedWidth(360);
    row->addWidget(animationsTab);
    window.resize(1280, 800);
    window.show();
    // Clicks and grabs need a window that is really on the screen, so the run ends here if it is
    // never exposed.
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    QTest::qWait(1500); // pictures decode

    engine::EditorController& editor = tab->parts().editor();
    auto animations = desktop::AnimationsController::forEditor(editor);
    model::DocumentState& state = session->state();
    const auto slides = state.current().slides();
    const auto target = firstTextBox(state.current(), *slides.front());
    check(target.has_value(), "slide 1 has a text box");
    if (!target)
        return 1;
    editor.selectIds({*target});
    // The selection was made in the editor and is read back through the animations controller, so
    // this shows that the controller follows the editor.
    check(animations->targetObjectIds() == QStringList{*target}, "the text box is the animations' target");

    // The panel's add button opens the gallery; a click on "Fade" adds the effect.
    QTest::mouseClick(animationsTab->addButton(), Qt::LeftButton);
    QWidget* fade = nullptr;
    // The gallery need not be there as soon as the click returns. The loop looks for the row by
    // its object name every 20 ms, for up to 100 * 20 = 2000 ms.
    for (int i = 0; i < 100 && !fade; ++i) {
        QTest::qWait(20);
        fade = window.findChild<QWidget*>(QStringLiteral("efeito-entrance-fade"));
    }
    check(fade != nullptr, "the gallery shows the entrance fade row");
    if (!fade)
        return 1;
    QTest::qWait(800); // the popover unfolds
    shoot(window, out, QStringLiteral("gallery"));
    // The whole box, not one effect per paragraph.
    if (auto* paragraphs = window.findChild<ux::UxCheckbox*>(QStringLiteral("efeito-por-paragrafo")))
        QTest::mouseClick(paragraphs, Qt::LeftButton, {}, paragraphs->glyphFrame().center());
    QTest::mouseClick(fade, Qt::LeftButton);
    QTest::qWait(300);
    // Counts all the slide's effects, not just the new one, so DECK needs a first slide that
    // starts without any.
    check(animations->effects().size() == 1, "the slide has one effect");
    animations->select({animations->effects().front().id});
    QTest::qWait(200);
    shoot(window, out, QStringLiteral("panel"));

    const core::SaveAttempt saved = bench::await(session->save());
    check(saved == core::SaveAttempt::saved, "the session saved the deck");
    {
        // A new worker reads the file from disk, so the check covers what was written and not what
        // the session holds in memory.
        auto reader = formats::DocumentActor::spawn();
        const model::Presentation reopened = reader->open(deck).result.get().presentation;
        const auto first = reopened.slides().front();
        const auto& effects = first->timeline()->effects;
        const auto shape = reopened.find<model::SlideObject>(*target);
        // The target is compared by the id chosen before the save. The check therefore also needs
        // object ids to come through saving and opening unchanged.
        check(effects.size() == 1 && effects[0].effectClass == model::EffectClass::entrance
                  && effects[0].preset == QLatin1String("fade") && effects[0].target.objectId == *target && shape,
              "the saved slide 1 carries one entrance fade on the text box");
    }

    // The preview on a manual clock.
    engine::ManualStageClock* clock = nullptr;
    // Has to be in place before playPreview, or the preview would run on another clock. The
    // preview owns the clock it gets; the pointer here serves to advance it.
    desktop::AnimationPreviewLayer::clockFactory = [&clock] {
        auto made = std::make_unique<engine::ManualStageClock>(1s);
        clock = made.get();
        return std::unique_ptr<engine::StageClock>(std::move(made));
    };
    editor.selectIds({});
    QTest::qWait(800); // the rebuilt controls finish easing in
    // The reference for the three comparisons below. The selection is cleared first, so its marks
    // are not part of the picture.
    const QImage before = window.grab().toImage();
    window.grab().save(out.filePath(QStringLiteral("editor-before.png")));
    animations->playPreview();
    QTest::qWait(100);
    // The wait before this was real time, which does not move the manual clock: the preview still
    // stands at 0 ms.
    const QImage at0 = window.grab().toImage();
    shoot(window, out, QStringLiteral("preview-0ms"));
    // Advances in steps of 50 ms, so 300 ms is six steps, and handles events after each. That lets
    // the preview end part of the way through and be noticed before the next step touches the
    // clock.
    const auto run = [&](std::chrono::milliseconds by) {
        for (auto left = by; left > 0ms; left -= 50ms) {
            // A preview that ended has let its clock go.
            const auto& request = animations->preview.value();
            if (!request || !request->playing)
                break;
            clock->advance(50ms);
            QCoreApplication::processEvents();
        }
        // Real time for the window to repaint before the caller grabs it.
        QTest::qWait(100);
    };
    run(300ms);
    const QImage at300 = window.grab().toImage();
    shoot(window, out, QStringLiteral("preview-300ms"));
    // Adds to the 300 ms already played, which makes 1500 ms in all.
    run(1200ms);
    const QImage at1500 = window.grab().toImage();
    shoot(window, out, QStringLiteral("preview-1500ms"));
    check(at0 != before, "at 0 ms the preview differs from the editor");
    check(at300 != before && at300 != at0, "at 300 ms the preview differs from the editor and from 0 ms");
    // Both halves are needed: the request must be gone, and the window must look as it did, give
    // or take two levels a channel.
    check(!animations->preview.value() && sameWithin(at1500, before, 2),
          "at 1500 ms the preview is over: the editor as before");

    // Push on every slide in one step, and one undo.
    core::SlideClipboard clipboard;
    // A seeded source hands out the same ids on each run. The panel takes it by reference, so it
    // has to outlive the panel.
    auto ids = model::RandomIdSource::seeded(7);
    desktop::SlidePanelController panel(clipboard, state, {}, *ids, {});
    desktop::TransitionActions transitions(panel);
    panel.selectAll();
    // The history already holds the edit that added the fade, so the step is measured as a
    // difference and not as a total.
    const size_t stepsBefore = state.history().undoList().size();
    check(transitions.setType(QStringLiteral("push")), "push is applied");
    bool allPush = true;
    for (const auto& slide : state.current().slides())
        allPush = allPush && slide->transition() && slide->transition()->type == QLatin1String("push");
    check(allPush, "every slide has a push transition");
    check(state.history().undoList().size() == stepsBefore + 1, "in one undo step");
    state.undo();
    bool nonePush = true;
    // This asks for no push at all, not for the transitions as they were. A DECK that comes with a
    // push transition of its own would fail here.
    for (const auto& slide : state.current().slides())
        nonePush = nonePush && !(slide->transition() && slide->transition()->type == QLatin1String("push"));
    check(nonePush, "one undo removes them all");
    std::printf("slides=%lld\n", static_cast<long long>(state.current().slides().size()));

    // The transition panel, its preview caught half-way through a push.
    engine::ManualStageClock panelClock(10s);
    // Asks the tab for its image resolver at each request and keeps none of its own, so the panel
    // draws the same pictures as the editor.
    render::SlidePictures pictures(
        [&tab](const QString& id, double w, double h) { return tab->parts().images().resolver()(id, w, h); });
    desktop::TransitionPanel transitionPanel(panel, tab->parts().renderer(), pictures, {}, &panelClock);
    transitionPanel.show();
    transitionPanel.adjustSize();
    // The undo above took the push away again, so it is set once more before the panel is rebuilt
    // and played.
    transitions.setType(QStringLiteral("push"));
    transitionPanel.rebuild();
    transitionPanel.play();
    // This panel was given its clock directly instead of through the factory, and the clock is
    // declared before it, so advancing it here is valid for the panel's whole life.
    panelClock.advance(375ms);
    QTest::qWait(300);
    transitionPanel.grab().save(out.filePath(QStringLiteral("transition-panel.png")));
    check(transitionPanel.previewFrame() && transitionPanel.previewFrame()->transition,
          "the transition preview plays from another slide");
    // Waits until the session has finished closing before the window and the application are torn
    // down.
    bench::await(session->close());
    return failures == 0 ? 0 : 1;
}
