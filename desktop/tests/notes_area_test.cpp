// The speaker-notes strip under the editor: the height it shows, the divider's
// keys and drag (and the one stored height a drag leaves), and the notes editor
// that follows the current slide.
#include "desktop/features/notes/notes_area.h"

#include "core/app/editor_parts.h"
#include "desktop/app/workspace_view_options.h"
#include "desktop/features/slide_panel/slide_panel_controller.h"
#include "desktop/l10n/generated/app_localizations.h"
#include "desktop/shared/app_texts.h"
#include "desktop/tests/desktop_support.h"
#include "engine/text_edit/text_body_editor.h"
#include "engine/text_edit/text_edit_session.h"
#include "model/document/document_state.h"
#include "model/document/slide.h"
#include "model/tests/real_deck.h"
#include "ox_kit/theme/ox_theme_palette.h"
#include "model/text/text_body.h"
#include "render/slide/slide_renderer.h"
#include "ux_kit/window/ux_window_layout.h"

#include <QAccessible>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace notes_area_test {

using namespace pellavo;
using namespace pellavo::model;
using namespace pellavo::model::testing::real;
using desktop::NotesArea;
using desktop::apptest::spinUntil;

namespace {

// What a notes area works on: a deck of two slides without notes, the renderer, the current slide
// and the composing flag. The area gets pointers into this object, so each test declares it before
// the area and it is destroyed after it.
struct Notes : desktop::apptest::GuiFirst {
    Notes()
        : state(Presentation::fromEntities({root({"s1", "s2"}, {"m1"}), theme("t1"), master("m1", "t1", {"l1"}),
                                            layout("l1", "m1"), slide("s1", "l1"), slide("s2", "l1")})),
          renderer(core::EditorParts::renderer([] { return QStringLiteral("en_US"); }))
    {
    }

    // Without `changed` the height callback is an empty function, which suits the tests that never
    // move the divider.
    NotesArea::Props props(double height, double maxHeight, std::function<void(double)> changed = {})
    {
        return {.document = &state,
                .currentSlide = &current,
                .height = height,
                .onHeightChanged = std::move(changed),
                .maxHeight = maxHeight,
                .composing = &composing,
                .layouter = &renderer->layouter()};
    }
    // Gives an empty string both for an unknown slide and for one without notes, so the two can't
    // be told apart here.
    [[nodiscard]] QString notesOf(const QString& slideId) const
    {
        const auto s = state.current().find<Slide>(slideId);
        return s && s->notes() ? s->notes()->plainText() : QString();
    }

    DocumentState state;
    std::shared_ptr<render::SlideRenderer> renderer;
    desktop::CurrentSlide current;
    engine::Notifier<bool> composing{false};
};

} // namespace

TEST(NotesArea, ShowsTheWantedHeightWithinItsLimits)
{
    struct Case {
        double wanted, maxHeight, shown;
    };
    // 300 is 0.6 of a 500-high editor column.
    const Case cases[] = {{400, 300, 300}, {150, 300, 150}, {20, 300, 56}, {400, 30, 56}};
    for (const Case& c : cases) {
        Notes notes;
        NotesArea area(notes.props(c.wanted, c.maxHeight));
        EXPECT_EQ(area.height(), c.shown) << c.wanted << " in " << c.maxHeight;
        // The divider widget is as high as the whole area, not a thin line at its top.
        EXPECT_EQ(area.divider()->height(), c.shown);
    }
}

TEST(NotesArea, DividerKeysStepBySixteenWithinTheLimits)
{
    struct Case {
        double from;
        Qt::Key key;
        int presses;
        double to;
    };
    // Up adds and Down takes away 16: 120 + 3 * 16 = 168; 60 - 16 = 44 is raised to 56; 290 + 16 =
    // 306 is cut to 300, and the second press stays there.
    const Case cases[] = {{120, Qt::Key_Up, 3, 168}, {60, Qt::Key_Down, 1, 56}, {290, Qt::Key_Up, 2, 300}};
    for (const Case& c : cases) {
        Notes notes;
        std::vector<double> reported;
        // The callback needs the area, but the area is built with the callback, so the pointer is
        // filled in afterwards. No height may be reported during construction, when it is still
        // null.
        NotesArea* shown = nullptr;
        // Plays the owner's part: a reported height goes back in through setHeight with the same
        // maximum.
        NotesArea area(notes.props(c.from, 300, [&](double h) {
            reported.push_back(h);
            shown->setHeight(h, 300);
        }));
        shown = &area;
        area.show();
        area.divider()->setFocus();
        for (int i = 0; i < c.presses; ++i)
            QTest::keyClick(area.divider(), c.key);
        // Each press reports, even one that changes nothing: from 290 the second Up reports 300
        // again.
        ASSERT_EQ(reported.size(), size_t(c.presses)) << c.from;
        EXPECT_EQ(reported.back(), c.to) << c.from;
        EXPECT_EQ(area.height(), c.to);
        // Other keys are not the divider's.
        QTest::keyClick(area.divider(), Qt::Key_Left);
        EXPECT_EQ(reported.size(), size_t(c.presses));
    }

    Notes notes;
    NotesArea area(notes.props(120, 300, [](double) {}));
    // Qt owns the interface it returns, so the test doesn't delete it. Assistive tools can read
    // the height both as text and as a number.
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(area.divider());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->text(QAccessible::Value), "120");
    ASSERT_NE(node->valueInterface(), nullptr);
    EXPECT_EQ(node->valueInterface()->currentValue().toInt(), 120);
}

TEST(NotesArea, ADragUpwardMakesTheNotesTallerAndStoresTheHeightOnce)
{
    Notes notes;
    // The storage is declared first because the objects after it hold pointers to it, directly or
    // through `prefs`.
    ux::UxMemoryPrefsStorage storage;
    ux::UxWindowPrefs prefs{&storage, {}};
    ux::UxWindowLayoutController layout{ux::UxWindowPrefs::defaults(), &prefs, nullptr};
    desktop::WorkspaceViewOptions options(&layout, &prefs);
    // Waits until the stored options are in, so that a late load can't interfere with the height
    // set by the drag.
    spinUntil([&] { return options.loaded(); });
    NotesArea* shown = nullptr;
    // The height takes a round trip: the drag reports it to the options, their `changed` signal
    // fires, and only that handler resizes the area.
    NotesArea area(notes.props(150, 300, [&](double h) { options.setNotesHeight(h); }));
    shown = &area;
    QObject::connect(&options, &desktop::WorkspaceViewOptions::changed,
                     [&] { shown->setHeight(options.notesHeight(), 300); });
    area.resize(400, 150);
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    QWidget* strip = area.divider();
    EXPECT_EQ(strip->objectName(), "notes-divider");
    const QPoint at(100, 4);
    QTest::mousePress(strip, Qt::LeftButton, {}, at);
    // Built by hand so that the move carries the left button as held. The point is 30 above the
    // press, at y = -26 and so outside the strip, which still gets the event because it is sent to
    // it directly.
    QMouseEvent move(QEvent::MouseMove, at - QPoint(0, 30), strip->mapToGlobal(at - QPoint(0, 30)), Qt::NoButton,
                     Qt::LeftButton, {});
    QCoreApplication::sendEvent(strip, &move);
    QTest::mouseRelease(strip, Qt::LeftButton, {}, at - QPoint(0, 30));
    // Up means taller: 150 + 30 = 180.
    EXPECT_EQ(area.height(), 180);
    // The write may come after the release, so the test waits for the key to appear before it
    // reads the value.
    spinUntil([&] { return storage.values.count("desktop_notes_height") > 0; });
    EXPECT_EQ(storage.values["desktop_notes_height"], "180");
    EXPECT_EQ(storage.writes["desktop_notes_height"], 1);
    // A move without a press does nothing.
    QCoreApplication::sendEvent(strip, &move);
    // The event still says that the left button is held, so the divider must go by its own record
    // of a press and not by the event's buttons.
    EXPECT_EQ(area.height(), 180);
}

TEST(NotesArea, EditsTheNotesOfTheCurrentSlideAndShowsNothingWithoutOne)
{
    Notes notes;
    NotesArea area(notes.props(200, 300));
    area.resize(500, 200);
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    // No slide is current yet, and without one there is no editor at all, not an empty one.
    EXPECT_EQ(area.editor(), nullptr);

    // The editor is there as soon as the slide is set, without a turn of the event loop. It is
    // fetched from the area again after each change of slide, since the earlier one may be gone.
    notes.current.set("s1");
    ASSERT_NE(area.editor(), nullptr);
    EXPECT_EQ(area.editor()->accessibleName(), desktop::englishAppTexts()->speakerNotesLabel());
    ASSERT_TRUE(area.editor()->session().insertText("Say hello"));
    EXPECT_EQ(notes.notesOf("s1"), "Say hello");

    // A composition keeps the flag up until it is committed.
    area.editor()->setFocus();
    spinUntil([&] { return area.editor()->hasFocus(); });
    // Text under composition with no commit string: it raises the flag.
    QInputMethodEvent composing(QStringLiteral("ka"), {});
    QCoreApplication::sendEvent(area.editor(), &composing);
    EXPECT_TRUE(notes.composing.value());
    // An event with an empty composition and a commit string ends the composition and inserts the
    // text, which lowers the flag.
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("か"));
    QCoreApplication::sendEvent(area.editor(), &commit);
    EXPECT_FALSE(notes.composing.value());

    notes.current.set("s2");
    ASSERT_NE(area.editor(), nullptr);
    ASSERT_TRUE(area.editor()->session().insertText("Second"));
    EXPECT_EQ(notes.notesOf("s2"), "Second");
    // Only the start is compared, because the committed character is now part of these notes too.
    // The check shows that typing on s2 left s1 alone.
    EXPECT_TRUE(notes.notesOf("s1").startsWith("Say hello"));

    notes.current.set(std::nullopt);
    EXPECT_EQ(area.editor(), nullptr);
}

TEST(NotesArea, ASaveRepaintsNoNotesAndAnUndoOfThemDoes)
{
    Notes notes;
    NotesArea area(notes.props(200, 300));
    area.resize(500, 200);
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    notes.current.set("s1");
    ASSERT_NE(area.editor(), nullptr);
    ASSERT_TRUE(area.editor()->session().insertText("Say hello"));

    // Counts the paint events of the widget it is installed on. Returning false lets each event go
    // on to the widget, so counting doesn't stop the painting.
    struct PaintCount : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            paints += event->type() == QEvent::Paint;
            return false;
        }
    };
    // The window paints every widget marked for painting in one pass: once the
    // divider, marked after whatever came before, has painted, so has the editor if it
    // was marked too.
    PaintCount marker;
    area.divider()->installEventFilter(&marker);
    // Returns once all painting asked for so far is done. The update is asked for from the event
    // loop, not directly, so that it comes after work already waiting there.
    const auto paintedSoFar = [&] {
        marker.paints = 0;
        QTimer::singleShot(0, area.divider(), [&] { area.divider()->update(); });
        spinUntil([&] { return marker.paints > 0; }, 10000);
    };
    PaintCount count;
    // Counts the editor's paints caused by `step` alone. The first wait clears what earlier edits
    // left to paint, before the filter goes on; the second lets the step's own painting happen
    // before the count is read.
    const auto paintsAfter = [&](const std::function<void()>& step) {
        paintedSoFar();
        area.editor()->installEventFilter(&count);
        count.paints = 0;
        step();
        paintedSoFar();
        area.editor()->removeEventFilter(&count);
        return count.paints;
    };
    // Saving moves the baseline only: the notes stay as laid out and drawn.
    EXPECT_EQ(paintsAfter([&] { notes.state.markSaved(notes.state.current()); }), 0) << "a save repainted the notes";
    EXPECT_EQ(notes.notesOf("s1"), "Say hello");
    // The counterpart of the save: it proves that the counter does see a repaint, so the zero
    // above means something. The undo takes back the inserted text.
    EXPECT_GT(paintsAfter([&] { ASSERT_TRUE(notes.state.undo()); }), 0) << "an undo of the notes did not repaint them";
    EXPECT_NE(notes.notesOf("s1"), "Say hello");
}

TEST(NotesArea, TheSelectionShowsInTheAccentAndThePlatformsTextKeysWork)
{
    Notes notes;
    NotesArea area(notes.props(200, 300));
    area.resize(500, 200);
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    notes.current.set("s1");
    engine::SlideTextBodyEditor* editor = area.editor();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(bool(editor->textKeys));
    ASSERT_TRUE(editor->session().insertText("Selected words here"));
    editor->setFocus();
    spinUntil([&] { return editor->hasFocus(); });
    // Qt maps this modifier to the Command key on macOS, so the same line presses select-all on
    // each platform.
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(editor->session().base(), 0);
    // "Selected words here" has 8 + 1 + 5 + 1 + 4 = 19 characters, so the selection runs from 0 to
    // the end.
    EXPECT_EQ(editor->session().extent(), 19);

    // The fill under the selected text: the accent at 0.3 over the panel.
    const ox::OxThemePalette palette = ox::OxThemePalette::of(&area);
    const QColor accent = palette.accent.toQColor();
    const QColor panel = palette.surface.toQColor();
    // One colour channel of the accent laid over the panel: 200 over 100 gives 0.3 * 200 + 0.7 *
    // 100 = 130.
    const auto mix = [](int a, int b) { return int(std::lround(0.3 * a + 0.7 * b)); };
    const QColor expected(mix(accent.red(), panel.red()), mix(accent.green(), panel.green()),
                          mix(accent.blue(), panel.blue()));
    const QImage shot = area.grab().toImage();
    int filled = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            // Each channel may be off by 2, which leaves room for rounding in the blending.
            filled += std::abs(c.red() - expected.red()) <= 2 && std::abs(c.green() - expected.green()) <= 2 &&
                              std::abs(c.blue() - expected.blue()) <= 2
                          ? 1
                          : 0;
        }
    // The glyphs cover part of the fill and their pixels don't match, so the test asks for a
    // minimum and not for an exact area.
    EXPECT_GT(filled, 200) << "pixels of the selection fill";
}

TEST(NotesArea, APressInThePaddingPutsTheCaretInTheNotesAtTheNearestPoint)
{
    // Points of the panel's padding (16 wide at the sides, 8 high above and under the
    // editor), and where the caret or the selection lands in "Say hello".
    struct Case {
        const char* where;
        QPoint press;
        std::optional<QPoint> dragTo;
        int base, extent;
    };
    Notes notes;
    QWidget host;
    // A second field to hold the focus, so that each case begins with the notes unfocused and has
    // to win the focus by its press.
    auto* other = new QLineEdit(&host);
    auto* area = new NotesArea(notes.props(200, 300), &host);
    other->setGeometry(0, 0, 500, 30);
    area->setGeometry(0, 30, 500, 200);
    host.resize(500, 230);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    notes.current.set("s1");
    engine::SlideTextBodyEditor* editor = area->editor();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->session().insertText("Say hello"));
    QWidget* panel = editor->parentWidget();
    ASSERT_NE(panel, area);
    // The geometry read next is valid only once the layout has placed the editor inside the panel.
    spinUntil([&] { return editor->x() > 0 && editor->width() > 0; });
    const QRect text = editor->geometry();
    // These margins make sure that the press points below, 4 from the sides and 2 from the top and
    // bottom, lie in the padding and not on the editor.
    ASSERT_GE(text.left(), 8);
    ASSERT_GE(text.top(), 4);
    ASSERT_GE(panel->height() - text.bottom(), 4);
    // Ten pixels under the top of the text, a height within its first line.
    const int line = text.top() + 10;
    // "Say hello" has 9 characters, so offset 0 is before the S and 9 after the o. In the last
    // case the press fixes the base at 0 and the drag carries the extent to 9.
    const Case cases[] = {
        {"left of the first line", {4, line}, std::nullopt, 0, 0},
        {"right of the first line", {panel->width() - 4, line}, std::nullopt, 9, 9},
        {"under the text, at the right", {text.right() - 2, panel->height() - 2}, std::nullopt, 9, 9},
        {"above the text, at the left", {text.left() + 1, 2}, std::nullopt, 0, 0},
        {"left, dragged to the right", {4, line}, QPoint(panel->width() - 4, line), 0, 9},
    };
    for (const Case& c : cases) {
        other->setFocus();
        spinUntil([&] { return other->hasFocus(); });
        // The caret starts at 4, a place no case expects, so a press that does nothing can't pass.
        editor->session().select(4, 4);
        // The events go to the panel and use its coordinates; the editor itself gets no press, and
        // the panel has to pass on the focus and the position.
        QTest::mousePress(panel, Qt::LeftButton, {}, c.press);
        if (c.dragTo) {
            QMouseEvent move(QEvent::MouseMove, QPointF(*c.dragTo), panel->mapToGlobal(QPointF(*c.dragTo)),
                             Qt::NoButton, Qt::LeftButton, {});
            QCoreApplication::sendEvent(panel, &move);
        }
        // Released where the drag ended or, without a drag, where the press was.
        QTest::mouseRelease(panel, Qt::LeftButton, {}, c.dragTo.value_or(c.press));
        // spinUntil throws when its time is up. Catching that here keeps the loop going, so the
        // remaining cases still run and the failure names its point.
        try {
            spinUntil([&] { return editor->hasFocus(); }, 2000);
        } catch (const std::runtime_error&) {
            // Reported below, with the point.
        }
        EXPECT_TRUE(editor->hasFocus()) << c.where;
        EXPECT_EQ(editor->session().base(), c.base) << c.where;
        EXPECT_EQ(editor->session().extent(), c.extent) << c.where;
    }
}

} // namespace notes_area_test
