// The preview over the editor: which step shows when, when it stops by itself,
// what stops it, and where the stage sits. Runs on an injected manual clock.
#include "desktop/features/animations_panel/animation_preview_layer.h"

#include "desktop/features/animations_panel/animations_controller.h"
#include "desktop/tests/desktop_support.h"
#include "engine/stage/slide_stage.h"
#include "engine/stage/stage_clock.h"
#include "engine/tests/editor_deck.h"
#include "engine/tests/stage_fixture.h"
#include "model/document/slide.h"
#include "model/playback/stage_object_state.h"
#include "model/tests/anim_deck.h"

#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace animation_preview_layer_test {

using namespace pellavo::desktop;
using namespace editor_deck;
using namespace std::chrono_literals;
namespace real = pellavo::model::testing::real;
namespace anim = pellavo::model::testing::anim;

namespace {

Effect effectOf(const QString& id, const QString& objectId, EffectTrigger trigger, int durationMs)
{
    return anim::recipeEffect(id, EffectClass::entrance, "fade", objectId, trigger, durationMs);
}

// s1 holds box a with the effects; s2 is empty.
Presentation twoSlides(std::vector<Effect> effects)
{
    std::vector<EntityRef> entities{real::root({"s1", "s2"}, {"m1"}), real::theme("t1"),
                                    real::master("m1", "t1", {"l1"}), real::layout("l1", "m1"),
                                    real::slide("s1", "l1", {"a"}, std::move(effects)), real::slide("s2", "l1", {}),
                                    box("a", pts(100, 100, 200, 120))};
    return real::unchecked(entities);
}

// A window with a text field above the preview layer, over a deck whose first slide carries the
// given effects. The field is there to hold the focus before a preview, and the canvas leaves 24
// px on each side of a 960 by 540 slide.
struct Preview : apptest::GuiFirst, DeckEditor {
    explicit Preview(std::vector<Effect> effects) : DeckEditor(twoSlides(std::move(effects)))
    {
        // Set before the layer is made, so that the layer gets a clock moved by hand. The caller
        // owns the clock; `made` only borrows it.
        AnimationPreviewLayer::clockFactory = [this] {
            auto clock = std::make_unique<pellavo::engine::ManualStageClock>(10s);
            made = clock.get();
            return std::unique_ptr<pellavo::engine::StageClock>(std::move(clock));
        };
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        field = new QLineEdit(&window);
        layout->addWidget(field);
        canvas = new QWidget;
        canvas->setFixedSize(1008, 588);
        layer = new AnimationPreviewLayer(controller, drawing.renderer, drawing.pictures, canvas);
        layout->addWidget(layer);
        window.show();
        window.activateWindow();
        field->setFocus();
        QCoreApplication::processEvents();
    }
    // The factory is static and captures this object, so it is put back before a later test could
    // call into a destroyed one.
    ~Preview() { AnimationPreviewLayer::clockFactory = defaultFactory; }

    AnimationsController& animations() const { return layer->controller(); }
    // Moves the played clock on in small strides, letting posted work run.
    void run(std::chrono::milliseconds by)
    {
        // 1050 ms makes 21 strides of 50 ms, the last one shorter when the time does not divide
        // evenly. In one leap, work posted at a step's end would run too late for the next step.
        for (auto left = by; left > 0ms;) {
            const auto stride = std::min(left, 50ms);
            made->advance(stride);
            left -= stride;
            QCoreApplication::processEvents();
        }
    }

    // Initialised before the constructor's body replaces the factory, so it holds the former one.
    AnimationPreviewLayer::ClockFactory defaultFactory = AnimationPreviewLayer::clockFactory;
    // Declared before `window` and so destroyed after it: the layer, which the window owns through
    // its layout, goes before the renderer it was given.
    stage_fixture::Drawing drawing;
    QWidget window;
    QLineEdit* field = nullptr;
    QWidget* canvas = nullptr;
    AnimationPreviewLayer* layer = nullptr;
    pellavo::engine::ManualStageClock* made = nullptr;
};

} // namespace

TEST(AnimationPreviewLayer, OneClickEffectPlaysFromItsStepAndEndsByItself)
{
    Preview preview({effectOf("e1", "a", EffectTrigger::onClick, 500)});
    ASSERT_TRUE(preview.animations().playPreview());
    ASSERT_TRUE(preview.layer->isPlaying());
    ASSERT_NE(preview.layer->stage(), nullptr);
    EXPECT_EQ(preview.layer->step(), 1); // nothing before the click
    EXPECT_TRUE(preview.made->isActive(preview.layer));
    EXPECT_EQ(preview.layer->stage()->frame().step, 1);
    // The effect's 500 ms and a closing 600 ms make 1100: still playing at 1050, over 50 ms later.
    preview.run(1050ms);
    EXPECT_TRUE(preview.layer->isPlaying());
    preview.run(50ms);
    EXPECT_FALSE(preview.animations().preview.value());
    EXPECT_FALSE(preview.layer->isPlaying());
    EXPECT_FALSE(preview.layer->cover()->isVisible());
    // A layer still active on the clock would go on being ticked after the end.
    EXPECT_FALSE(preview.made->anyActive());
}

TEST(AnimationPreviewLayer, StepsAreCappedAndPausedBetween)
{
    Preview preview({effectOf("e0", "a", EffectTrigger::withPrevious, 1000),
                     effectOf("e1", "a", EffectTrigger::onClick, 2000),
                     effectOf("e2", "a", EffectTrigger::onClick, 6000)});
    ASSERT_TRUE(preview.animations().playPreview());
    // An effect that starts with the previous one needs no click, so the preview opens on step 0;
    // with click effects alone it opens on step 1.
    EXPECT_EQ(preview.layer->step(), 0);
    const auto stepAt = [&](std::chrono::milliseconds by) {
        preview.run(by);
        return preview.layer->step();
    };
    // Each call adds to the time already played, and the pairs sit 50 ms before a change and right
    // on it. Step 0 lasts 1000 ms plus a pause of 300, step 1 lasts 2000 plus 300, and step 2 is
    // cut from 6000 to 4000 before the closing 600.
    EXPECT_EQ(stepAt(1250ms), 0);
    EXPECT_EQ(stepAt(50ms), 1); // 1.3 s
    EXPECT_EQ(stepAt(2250ms), 1);
    EXPECT_EQ(stepAt(50ms), 2); // 2.3 s later
    EXPECT_EQ(stepAt(4550ms), 2);
    EXPECT_TRUE(preview.animations().preview.value());
    preview.run(50ms); // 4 s and 600 ms
    EXPECT_FALSE(preview.animations().preview.value());
}

TEST(AnimationPreviewLayer, AnEndlessStepShowsForFourSeconds)
{
    Effect endless = effectOf("e1", "a", EffectTrigger::onClick, 500);
    // The effect now has no end of its own, so only the cap can finish the step.
    endless.repeat.untilNextClick = true;
    Preview preview({endless});
    SlideAnimationPlayer player(AnimationCatalog::standard());
    const Presentation& p = preview.document.current();
    EXPECT_EQ(AnimationPreviewLayer::cappedDuration(player, p, "s1", 1), 4s);
    // Nothing plays before the first click, so step 0 takes no time.
    EXPECT_EQ(AnimationPreviewLayer::cappedDuration(player, p, "s1", 0), 0s);
    ASSERT_TRUE(preview.animations().playPreview());
    // 4 s for the capped step and 600 ms at the end: still on at 4550 ms, over at 4600.
    preview.run(4550ms);
    EXPECT_TRUE(preview.animations().preview.value());
    preview.run(50ms);
    EXPECT_FALSE(preview.animations().preview.value());
}

TEST(AnimationPreviewLayer, EscapeOrATapStopsAndGivesTheFocusBack)
{
    // A fresh window for each way of stopping, so the second starts with the focus in the field
    // again.
    for (const bool tap : {false, true}) {
        Preview preview({effectOf("e1", "a", EffectTrigger::onClick, 500)});
        ASSERT_TRUE(preview.field->hasFocus());
        ASSERT_TRUE(preview.animations().playPreview());
        QCoreApplication::processEvents(); // the focus moves after the frame
        EXPECT_TRUE(preview.layer->cover()->hasFocus());
        if (tap)
            QTest::mouseClick(preview.layer->cover(), Qt::LeftButton, {}, QPoint(500, 300));
        else
            QTest::keyClick(preview.layer->cover(), Qt::Key_Escape);
        EXPECT_FALSE(preview.animations().preview.value()) << tap;
        EXPECT_TRUE(preview.field->hasFocus()) << tap;
    }
}

TEST(AnimationPreviewLayer, EditsAndSlideChangesStopIt)
{
    // Removing e2 while e1 plays shows that any edit to the effects ends playback, not just the
    // loss of the one being shown.
    Preview preview({effectOf("e1", "a", EffectTrigger::onClick, 500), effectOf("e2", "a", EffectTrigger::onClick, 500)});
    // An edit during playback.
    ASSERT_TRUE(preview.animations().playPreview());
    preview.run(100ms);
    ASSERT_TRUE(preview.animations().removeEffects(QSet<QString>{"e2"}));
    EXPECT_FALSE(preview.animations().preview.value());
    // Undo during playback.
    ASSERT_TRUE(preview.animations().playPreview());
    // This also brings e2 back, which the removal under the still frame needs.
    preview.controller.undo();
    EXPECT_FALSE(preview.animations().preview.value());
    // An edit under a still frame redraws it.
    preview.animations().showPreviewFrame(1, 250);
    ASSERT_TRUE(preview.animations().removeEffects(QSet<QString>{"e2"}));
    // Unlike playback, a still frame outlives the edit.
    ASSERT_TRUE(preview.animations().preview.value());
    EXPECT_EQ(preview.layer->stage()->frame().step, 1);
    // Another slide.
    preview.controller.setSlide(QStringLiteral("s2"));
    EXPECT_FALSE(preview.animations().preview.value());
    EXPECT_EQ(preview.layer->stage(), nullptr);
}

TEST(AnimationPreviewLayer, AStillFrameSitsOnTheSlideAtItsMoment)
{
    Preview preview({effectOf("e1", "a", EffectTrigger::onClick, 500)});
    preview.animations().showPreviewFrame(1, 300);
    EXPECT_FALSE(preview.layer->isPlaying());
    ASSERT_NE(preview.layer->stage(), nullptr);
    const auto& frame = preview.layer->stage()->frame();
    EXPECT_EQ(frame.step, 1);
    // Read at 3600 s, a step that began 300 ms earlier is 300 ms along, the moment asked for.
    EXPECT_EQ(frame.stepStart, 3600s - 300ms);
    const QRect before = preview.layer->stage()->geometry();
    // The canvas is 1008 by 588; less 24 px on each side that leaves 960 by 540.
    EXPECT_EQ(before, QRect(24, 24, 960, 540)); // the slide's place in the view

    preview.controller.cameraControl().zoomTo(0.5);
    const QRect after = preview.layer->stage()->geometry();
    EXPECT_NE(after, before);
    // toAlignedRect() rounds outwards to whole pixels, so the stage covers the slide fully at a
    // fractional position.
    EXPECT_EQ(after, preview.layer->slideRect().toAlignedRect());
    EXPECT_EQ(after.width(), 480);

    // A request for a slide that is gone shows the plain editor.
    preview.animations().preview.set(AnimationPreviewRequest{"deleted", false, 0, 0});
    // No slide has that id, so the cover has to hide instead of keeping the last frame.
    EXPECT_FALSE(preview.layer->cover()->isVisible());
}

} // namespace animation_preview_layer_test
