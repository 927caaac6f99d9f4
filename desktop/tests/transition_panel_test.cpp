// The transition panel: which rows show for a kind, the speeds and timers it
// stores, the count in its footer and where its preview comes from.
#include "desktop/features/transitions/transition_panel.h"

#include "desktop/features/properties/text_scale.h"
#include "desktop/features/slide_panel/slide_panel_controller.h"
#include "desktop/features/transitions/transition_actions.h"
#include "desktop/features/transitions/transition_kind_tile.h"
#include "desktop/tests/desktop_support.h"
#include "engine/stage/slide_stage.h"
#include "engine/stage/stage_clock.h"
#include "engine/tests/stage_fixture.h"
#include "model/document/document_state.h"
#include "model/entity/ids.h"
#include "model/transition/transition_kind.h"

#include "ux_kit/buttons/ux_button.h"
#include "ux_kit/fields/ux_dropdown.h"
#include "ux_kit/forms/ux_checkbox.h"
#include "ux_kit/values/ux_number_field.h"
#include "ux_kit/values/ux_segmented_control.h"

#include "ox_kit/base/kit_text.h"

#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <algorithm>

#include <gtest/gtest.h>

namespace transition_panel_test {

using namespace pellavo;
using namespace pellavo::model;
using namespace std::chrono_literals;
using pellavo::desktop::SlidePanelController;
using pellavo::desktop::SlideRejection;
using pellavo::desktop::TransitionPanel;
using Speeds = pellavo::ux::UxSegmentedControl<TransitionSpeed>;
using pellavo::ux::UxButton;
using pellavo::ux::UxCheckbox;
using pellavo::ux::UxDropdown;
using pellavo::ux::UxNumberField;

namespace {

// A panel over a small deck, with what it works on built from scratch for each test. The tests
// drive the panel's widgets and then read the document back through of(), so they check what was
// stored and not only what is shown.
struct Panel : desktop::apptest::GuiFirst {
    // Makes three slides, s1 to s3, and hands them to the constructor below. The list gives
    // transitions from the first slide on, so one entry leaves the other slides without any and an
    // empty list leaves all three without.
    explicit Panel(std::vector<std::optional<DeckTransition>> transitions)
        : Panel(Deck{stage_fixture::colourDeck({0xff0000, 0x00ff00, 0x0000ff}, transitions)})
    {
    }
    // Gives a whole presentation its own constructor, apart from the list of transitions. The seam
    // test needs it to choose the slide size.
    struct Deck {
        explicit Deck(Presentation deck) : slides(std::move(deck)) {}
        Presentation slides;
    };
    // The seed is fixed, so the id source starts alike in each run. Refusals from the controller
    // are dropped, while toasts are kept for the tests to count.
    explicit Panel(const Deck& deck)
        : state(deck.slides), ids(RandomIdSource::seeded(3)), slides(clipboard, state, {}, *ids, [](SlideRejection) {}),
          panel(slides, drawing.renderer, drawing.pictures, [this](const QString& m) { toasts << m; }, &clock)
    {
    }
    // Searches the panel's whole widget tree for an object with this name that is also a T, and
    // gives null when there is none. The names are therefore a contract with the panel: renaming a
    // widget there means renaming it here.
    template <class T>
    T* find(const char* name)
    {
        return panel.findChild<T*>(QString::fromLatin1(name));
    }
    // Clicks the segment of a speed as a pointer would.
    void clickSpeed(TransitionSpeed speed)
    {
        // Showing the panel lays it out, so the segment has a real size before it is clicked.
        panel.show();
        // The enum's number serves as the segment's index, so the segments must stand in the order
        // of TransitionSpeed. The point is counted from the segment's own corner.
        QTest::mouseClick(find<Speeds>("transition-speed")->segmentAt(int(speed)), Qt::LeftButton, {}, QPoint(5, 5));
    }
    void click(const char* name)
    {
        panel.show();
        // Without a point QTest clicks the middle of the widget, which for a button is enough.
        QTest::mouseClick(find<UxButton>(name), Qt::LeftButton);
    }
    void clickBox(const char* name)
    {
        panel.show();
        auto* box = find<UxCheckbox>(name);
        // Aims at the box's glyph, since the middle of the whole widget may lie elsewhere on a
        // wide row.
        QTest::mouseClick(box, Qt::LeftButton, {}, box->glyphFrame().center());
    }
    [[nodiscard]] std::optional<DeckTransition> of(const char* id) const
    {
        // Reads the document as it is at the call and returns a copy, so a kept result does not
        // follow later edits and each check asks again. The id must name a slide of the deck, but
        // the result is empty when that slide has no transition.
        return state.current().find<Slide>(id)->transition();
    }

    // Members are built in this order and destroyed in reverse. The controller is given the
    // clipboard, state and ids, and the panel is given the controller, drawing, clock and toasts,
    // so the panel has to stay last and each of the others before whatever takes it.
    stage_fixture::Drawing drawing;
    core::SlideClipboard clipboard;
    DocumentState state;
    std::unique_ptr<RandomIdSource> ids;
    SlidePanelController slides;
    // Moves only when a test advances it, which makes a preview's start time exact.
    engine::ManualStageClock clock;
    QStringList toasts;
    TransitionPanel panel;
};

} // namespace

// Nothing is selected by hand here, and the edits still land on s1, the slide the panel starts
// with.
TEST(TransitionPanel, NoneShowsOnlyTheAdvanceRows)
{
    Panel p({});
    // The panel is not shown in this test, so isVisible would be false for any child. isVisibleTo
    // asks instead whether the child would appear once the panel does.
    EXPECT_FALSE(p.find<Speeds>("transition-speed")->isVisibleTo(&p.panel));
    // The dropdown's parent is the row, and it is the row that the panel hides.
    EXPECT_TRUE(p.find<UxDropdown>("transition-effect")->parentWidget()->isHidden());
    // The preview button has no handler while the slide has no transition; it gets one once push
    // is chosen, as the last check shows.
    EXPECT_FALSE(p.find<UxButton>("transition-preview")->buttonProps().onPressed);
    EXPECT_FALSE(p.find<UxCheckbox>("transition-on-click")->isHidden());
    EXPECT_TRUE(p.find<UxCheckbox>("transition-on-click")->isOn());
    EXPECT_TRUE(p.find<desktop::TransitionKindTile>("transition-type-none")->selected());

    // The push tile: the effect row offers push's directions, the duration row shows.
    p.find<desktop::TransitionKindTile>("transition-type-push")->onTap();
    EXPECT_EQ(p.of("s1")->type, "push");
    auto* effect = p.find<UxDropdown>("transition-effect");
    EXPECT_FALSE(effect->parentWidget()->isHidden());
    ASSERT_EQ(effect->dropdownProps().items.size(), 4u);
    EXPECT_EQ(effect->dropdownProps().items.at(effect->chosenIndex()).value.toString(), "left");
    // Calls the handler directly, without opening the list. The same dropdown is read afterwards,
    // so the panel must update it in place and not replace it on an edit.
    effect->dropdownProps().onChanged(QStringLiteral("up"));
    EXPECT_EQ(p.of("s1")->direction, "up");
    // Of push's four directions "up" is the third, hence index 2.
    EXPECT_EQ(effect->shownText(), effect->dropdownProps().items.at(2).label);
    EXPECT_TRUE(p.find<UxButton>("transition-preview")->buttonProps().onPressed);
}

TEST(TransitionPanel, SpeedsSelectOnlyTheirExactDuration)
{
    // 1200 ms matches none of the three speeds, so no segment may be selected, not even the
    // nearest.
    DeckTransition wipe{"wipe", QString("left"), 1200, true, std::nullopt, {}};
    Panel p({wipe});
    auto* speeds = p.find<Speeds>("transition-speed");
    ASSERT_EQ(speeds->segmentCount(), 3);
    EXPECT_TRUE(speeds->props().selected.empty());
    auto* duration = p.find<UxNumberField>("transition-duration");
    // The field counts in seconds and the document in milliseconds: 1200 is shown as 1.2.
    EXPECT_DOUBLE_EQ(*duration->props().value, 1.2);
    p.clickSpeed(TransitionSpeed::fast);
    EXPECT_EQ(p.of("s1")->durationMs, 500);
    EXPECT_EQ(speeds->props().selected, std::set<TransitionSpeed>{TransitionSpeed::fast});
    // Pressing the chosen speed again keeps it.
    const auto steps = p.state.history().undoList().size();
    p.clickSpeed(TransitionSpeed::fast);
    EXPECT_EQ(p.of("s1")->durationMs, 500);
    // The undo list keeps its size, so the second press wrote nothing, not even a step that
    // changes nothing.
    EXPECT_EQ(p.state.history().undoList().size(), steps);
    EXPECT_EQ(speeds->props().selected, std::set<TransitionSpeed>{TransitionSpeed::fast});
    // 2.5 seconds are stored as 2500 ms. That is no longer the fast speed's 500, so the selection
    // has to clear.
    duration->props().onChanged(2.5);
    EXPECT_EQ(p.of("s1")->durationMs, 2500);
    EXPECT_DOUBLE_EQ(*duration->props().value, 2.5);
    EXPECT_TRUE(speeds->props().selected.empty());
}

TEST(TransitionPanel, TickingAdvanceAfterWithoutATimerStoresFiveSeconds)
{
    Panel p({DeckTransition{"fade", std::nullopt, 750, true, std::nullopt, {}}});
    auto* seconds = p.find<UxNumberField>("transition-after-seconds");
    // With no timer stored, the disabled field already shows the 5 seconds that ticking the box
    // will store as 5000 ms.
    EXPECT_DOUBLE_EQ(*seconds->props().value, 5);
    EXPECT_FALSE(seconds->isFieldEnabled());
    p.clickBox("transition-after");
    EXPECT_EQ(p.of("s1")->advanceAfterMs, 5000);
    EXPECT_TRUE(p.find<UxCheckbox>("transition-after")->isOn());
    EXPECT_TRUE(seconds->isFieldEnabled());
    seconds->props().onChanged(12);
    EXPECT_EQ(p.of("s1")->advanceAfterMs, 12000);
    p.clickBox("transition-after");
    // Unticking empties the value. A stored 0 would fail here, since an optional holding 0 still
    // counts as set.
    EXPECT_FALSE(p.of("s1")->advanceAfterMs);
    EXPECT_FALSE(seconds->isFieldEnabled());
    // The box starts ticked because the transition was made with true there, so one click clears
    // it. The timer is off by now as well: the panel allows a slide with neither way to advance.
    p.clickBox("transition-on-click");
    EXPECT_FALSE(p.of("s1")->advanceOnClick);
}

TEST(TransitionPanel, AKeptFileTransitionShowsItsNoteAndNoKind)
{
    // The type "file" belongs to no tile. The panel has to keep it and say so, and not fall back
    // to selecting some kind.
    Panel p({DeckTransition{"file", std::nullopt, 900, true, std::nullopt, {}}});
    EXPECT_FALSE(p.find<pellavo::ox::KitText>("transition-from-file")->isHidden());
    EXPECT_TRUE(p.find<pellavo::ox::KitText>("transition-morph-hint")->isHidden());
    for (const auto& kind : TransitionKind::catalog()) {
        // Looked up as a plain widget and checked for null before the cast, so a kind without a
        // tile fails by assertion.
        auto* tile = p.panel.findChild<QWidget*>("transition-type-" + kind.name);
        ASSERT_NE(tile, nullptr);
        EXPECT_FALSE(static_cast<desktop::TransitionKindTile*>(tile)->selected()) << kind.name.toStdString();
    }
    EXPECT_TRUE(p.find<UxDropdown>("transition-effect")->parentWidget()->isHidden());
    // Unlike the effect row, the duration stays on offer for a kept transition.
    EXPECT_TRUE(p.find<UxNumberField>("transition-duration")->isVisibleTo(&p.panel));
}

TEST(TransitionPanel, EditsGoToEverySelectedSlideAndApplyToAllToasts)
{
    Panel p({});
    p.slides.selectAll();
    // Rebuilt after the selection changed, so that the footer read next counts all three slides.
    p.panel.rebuild();
    const QString footer = p.find<pellavo::ox::KitText>("transition-applies-to")->props().text;
    // Looks only for the number, which leaves the wording of the footer free to change.
    EXPECT_TRUE(footer.contains("3")) << footer.toStdString();
    p.find<desktop::TransitionKindTile>("transition-type-cover")->onTap();
    for (const char* id : {"s1", "s2", "s3"})
        EXPECT_EQ(p.of(id)->type, "cover") << id;
    p.click("transition-apply-all");
    // One toast for the whole action, not one per slide. The list has gathered since the panel was
    // built, so this also shows that choosing the tile raised none.
    ASSERT_EQ(p.toasts.size(), 1);
}

TEST(TransitionPanel, PreviewingTheFirstSlideComesFromTheSecond)
{
    // The first slide has nothing before it and borrows the one after it; any later slide takes
    // the one before. A lone slide or an unknown id gives nothing.
    EXPECT_EQ(TransitionPanel::previousSlideOf({"s1", "s2", "s3"}, "s1"), QString("s2"));
    EXPECT_EQ(TransitionPanel::previousSlideOf({"s1", "s2", "s3"}, "s3"), QString("s2"));
    EXPECT_EQ(TransitionPanel::previousSlideOf({"s1"}, "s1"), std::nullopt);
    EXPECT_EQ(TransitionPanel::previousSlideOf({"s1", "s2"}, "x"), std::nullopt);

    Panel p({DeckTransition{"push", QString("left"), 1000, true, std::nullopt, {}}});
    // Moved off zero before the press, so a start of 5 s can only come from reading the clock and
    // not from a default.
    p.clock.advance(5s);
    p.click("transition-preview");
    ASSERT_TRUE(p.panel.previewFrame());
    ASSERT_TRUE(p.panel.previewFrame()->transition);
    EXPECT_EQ(p.panel.previewFrame()->transition->fromSlideId, "s2");
    EXPECT_EQ(p.panel.previewFrame()->transition->start, 5s);
    EXPECT_EQ(p.panel.previewFrame()->transition->spec.type, "push");
    ASSERT_NE(p.panel.stage(), nullptr);
    // The stage must draw the very frame the panel reports, or the checks above would say nothing
    // about the picture.
    EXPECT_EQ(p.panel.stage()->frame(), *p.panel.previewFrame());
}

// The box is the slide's shape to the pixel, so the slide drawn into it leaves a
// sliver of a pixel at one edge (16:9 at the right, 16:10 at the bottom, 4:3 none):
// it shows the box, not a dark seam.
TEST(TransitionPanel, ThePreviewLeavesNoDarkSeamBesideTheSlide)
{
    for (const SlideSize size : {SlideSize{12192000, 6858000}, SlideSize{9144000, 5715000}, SlideSize{9144000, 6858000}}) {
        SCOPED_TRACE(size.width * 1000 / size.height);
        // The first slide is white and is the one previewed. The green second slide would read as
        // gray 127 (255 * 16 / 32), so showing it by mistake fails too.
        Panel p(Panel::Deck{stage_fixture::colourDeck({0xffffff, 0x00ff00}, {}, size)});
        p.panel.show();
        // Lets pending layout and paint events run before the box is grabbed.
        QCoreApplication::processEvents();
        auto* box = p.find<QWidget>("transition-preview-box");
        ASSERT_NE(box, nullptr);
        ASSERT_NE(p.panel.stage(), nullptr);
        const QImage shot = box->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // An empty picture would skip the loops below, leave darkest at 255 and pass.
        ASSERT_FALSE(shot.isNull());
        // Keeps the lowest gray over all pixels, so a single dark pixel at an edge is enough to
        // fail.
        int darkest = 255;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                darkest = std::min(darkest, qGray(shot.pixel(x, y)));
        // The bound is below 255 because the sliver shows the box, whose light shade need not be
        // pure white.
        EXPECT_GE(darkest, 235) << "a white slide on the light palette";
    }
}

TEST(TransitionPanel, LargeTextPutsTheNoteAboveTheButtons)
{
    for (const double factor : {1.0, 1.3}) {
        // Set before the panel is built, so that its first layout uses this scale. The factor is
        // captured by value because the source outlives this turn of the loop.
        desktop::TextScale::setSource([factor] { return factor; });
        Panel p({});
        p.panel.show();
        QCoreApplication::processEvents();
        const QRect note = p.find<pellavo::ox::KitText>("transition-applies-to")->geometry();
        const QRect play = p.find<UxButton>("transition-preview")->geometry();
        // At 1.0 the note stands to the left of the button. At 1.3 its last pixel row must not
        // pass the button's top, so the two no longer share a line.
        if (factor < 1.3)
            EXPECT_LT(note.left(), play.left()) << factor;
        else
            EXPECT_LE(note.bottom(), play.top()) << factor;
    }
    // The source is shared by the whole process; left in place, 1.3 would carry over into later
    // tests.
    desktop::TextScale::setSource({});
}

TEST(TransitionPanel, TheKindTilesWrapFourPixelsApart)
{
    struct Case {
        double factor;
        int perRun;
    };
    // Eight tiles make two runs of four at normal size and four runs of two at double size.
    for (const Case c : {Case{1.0, 4}, Case{2.0, 2}}) {
        desktop::TextScale::setSource([f = c.factor] { return f; });
        Panel p({});
        p.panel.show();
        QCoreApplication::processEvents();
        std::vector<QRect> tiles;
        for (const auto& kind : TransitionKind::catalog())
            tiles.push_back(p.find<QWidget>(("transition-type-" + kind.name).toLatin1().constData())->geometry());
        ASSERT_EQ(tiles.size(), 8u);
        // Starts at 1 because each tile is measured against the one before it.
        for (size_t i = 1; i < tiles.size(); ++i) {
            // A multiple of perRun opens a new run: with four per run, tile 4 goes back to the
            // left edge and tile 5 stands beside it.
            if (int(i) % c.perRun == 0) {
                EXPECT_EQ(tiles[i].left(), 0) << c.factor << " tile " << i;
                // QRect's bottom is the last row inside the rectangle, so 1 reaches the first free
                // row and 4 is the gap. A tile at top 0 with height 60 has bottom 59, and the next
                // run starts at 64.
                EXPECT_EQ(tiles[i].top(), tiles[i - 1].bottom() + 1 + 4) << c.factor << " tile " << i;
            } else {
                EXPECT_EQ(tiles[i].left(), tiles[i - 1].right() + 1 + 4) << c.factor << " tile " << i;
                EXPECT_EQ(tiles[i].top(), tiles[i - 1].top()) << c.factor << " tile " << i;
            }
        }
        // The rows below start under the last run.
        auto* onClick = p.find<QWidget>("transition-on-click");
        // The two widgets may have different parents, so both places are mapped to the panel
        // before they are compared. The morph tile stands for the last run.
        EXPECT_GT(onClick->mapTo(&p.panel, QPoint(0, 0)).y(),
                  p.find<QWidget>("transition-type-morph")->mapTo(&p.panel, QPoint(0, tiles.back().height())).y())
            << c.factor;
    }
    desktop::TextScale::setSource({});
}

// The dialog takes its body's height from the panel before the panel has laid out
// its tiles: measured at a wrong width the kinds would stand one per run, and the
// body would scroll over an empty band below the buttons.
TEST(TransitionPanel, TheDialogOpensAtThePanelsHeightWithNothingToScroll)
{
    Panel p({});
    QWidget window;
    window.resize(900, 900);
    window.show();
    QCoreApplication::processEvents();
    // The future completes when the dialog closes, which is why it is awaited only after Escape.
    auto closed = desktop::showTransitionDialog(&window, p.slides, p.drawing.renderer, p.drawing.pictures, {});
    QWidget* panel = nullptr;
    desktop::apptest::spinUntil([&] {
        panel = window.findChild<QWidget*>("transition-panel");
        return panel && panel->isVisible();
    });
    auto* body = window.findChild<QScrollArea*>("UxDialog body");
    ASSERT_NE(body, nullptr);
    // The window leaves the body room for the whole panel: nothing should scroll.
    ASSERT_LE(panel->height(), body->viewport()->height());
    EXPECT_FALSE(body->verticalScrollBar()->isVisible())
        << "the dialog scrolls " << body->verticalScrollBar()->maximum() << " px past its " << panel->height()
        << " px panel";
    // Closes the dialog and waits for it while the window and the slides it uses still exist.
    QTest::keyClick(panel, Qt::Key_Escape);
    desktop::apptest::awaitFuture(closed);
}

TEST(TransitionPanel, TheToolbarButtonAndTheDialogOpenAFreshPanel)
{
    Panel p({});
    // Declared after p and so destroyed first, along with the button it owns, while the controller
    // behind that button is still alive.
    QWidget window;
    window.resize(900, 700);
    auto* button = new desktop::TransitionToolbarButton(p.slides, p.drawing.renderer, p.drawing.pictures, {}, &window);
    button->setGeometry(10, 10, 100, 28);
    window.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(button->objectName(), "toolbar-transition");
    EXPECT_TRUE(button->buttonProps().onPressed);
    QTest::mouseClick(button, Qt::LeftButton);
    desktop::apptest::spinUntil([&] { return window.findChild<QWidget*>("transition-panel") != nullptr; });
    // Closing may delete this panel, and a QPointer then turns null instead of dangling. The wait
    // below accepts either a deleted or a hidden panel.
    QPointer<QWidget> fromButton = window.findChild<QWidget*>("transition-panel");
    QTest::keyClick(fromButton, Qt::Key_Escape);
    desktop::apptest::spinUntil([&] { return fromButton.isNull() || !fromButton->isVisible(); });

    auto closed = desktop::showTransitionDialog(&window, p.slides, p.drawing.renderer, p.drawing.pictures, {});
    QWidget* inDialog = nullptr;
    desktop::apptest::spinUntil([&] {
        // The toolbar's panel may still be a hidden child of the window, so a plain findChild
        // could return the wrong one.
        for (QWidget* panel : window.findChildren<QWidget*>("transition-panel"))
            if (panel != fromButton)
                inDialog = panel;
        return inDialog != nullptr;
    });
    // The dialog's panel edits the slides like any other.
    inDialog->findChild<QWidget*>("transition-type-fade")->setFocus();
    QTest::keyClick(inDialog->findChild<QWidget*>("transition-type-fade"), Qt::Key_Space);
    EXPECT_EQ(p.of("s1")->type, "fade");
    QTest::keyClick(inDialog, Qt::Key_Escape);
    desktop::apptest::awaitFuture(closed);
    EXPECT_TRUE(closed.isDone());
}

} // namespace transition_panel_test
