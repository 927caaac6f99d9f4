// The insert-icon dialog: ranking of the search, the catalogue read off the
// interface thread, marking against choosing, and an insert or a cancel reaching
// the slide.
#include "desktop/features/shapes_images/icon_picker.h"

#include "desktop/tests/desktop_support.h"
#include "engine/tests/editor_deck.h"
#include "model/objects/shape_object.h"
#include "ox_kit/base/overlay_host.h"
#include "ux_kit/dialogs/ux_dialog.h"
#include "ux_kit/fields/ux_text_field.h"

#include <QKeySequence>
#include <QToolTip>
#include <QTest>

#include <gtest/gtest.h>

#include <future>

namespace icon_picker_test {

using namespace pellavo::desktop;
using pellavo::core::SlideIcons;
using apptest::spinUntil;

namespace {

// Seven entries of name, comma-separated tags and path data, in an order the ranking tests rely
// on. "Arrow-Right-Upper" has capitals in its name and "move" has them in its tag, so a
// lower-cased query finds the second but not the first.
std::shared_ptr<const SlideIcons> catalogue()
{
    return SlideIcons::parse(R"({"version":"1","icons":[
        ["chevron-right","arrow right,next","M9 18l6-6-6-6"],
        ["arrow-right-circle","","M2 12h20"],
        ["circle-arrow-right","","M2 12h20"],
        ["arrow-right","","M5 12h14"],
        ["move","Arrow Right side","M5 12h14"],
        ["Arrow-Right-Upper","","M5 12h14"],
        ["house","home","M3 10l9-7 9 7"]]})");
}

QStringList namesOf(const IconList& icons)
{
    QStringList names;
    for (const auto& icon : icons)
        names << icon->name();
    return names;
}

// Gives a load that is already finished. The shared state outlives the local promise, and because
// the value is set before the promise goes, readers get the catalogue and not a broken-promise
// error.
SlideIcons::Loaded ready(std::shared_ptr<const SlideIcons> icons)
{
    std::promise<std::shared_ptr<const SlideIcons>> promise;
    promise.set_value(std::move(icons));
    return promise.get_future().share();
}

// A picker over the catalogue above, shown `width` wide once the catalogue is read;
// `chosen` lists the names it chose.
struct ShownPicker : apptest::GuiFirst {
    // The base and the controller are built before the body runs, and the picker is handed a
    // reference to the controller. The window owns the picker and deletes it.
    explicit ShownPicker(int width) : controller(ready(catalogue()))
    {
        window.resize(width, 460);
        picker = new IconPicker(controller, [this](const IconRef& icon) { chosen << icon->name(); }, &window);
        picker->resize(width, IconPicker::kHeight);
        window.show();
        // Even a ready future reaches the controller through the event loop, so the catalogue is
        // waited for here. The extra pass after it lets pending layout and paint events run before
        // a test asks for cell rectangles.
        spinUntil([this] { return controller.icons.value() != nullptr; }, 5000);
        QCoreApplication::processEvents();
    }

    // Declared before the window on purpose: members go in reverse order, so the window and its
    // picker are destroyed while the controller and the `chosen` list they refer to still exist.
    IconPickerController controller;
    QStringList chosen;
    QWidget window;
    IconPicker* picker = nullptr;
};

} // namespace

// Within one rank the catalogue's order holds: "arrow-right-circle" comes before "arrow-right"
// because it is listed first, although the second is the exact match. Next comes the name with the
// words inside it, then the two icons found by tag.
TEST(IconPickerFilter, RanksNamePrefixThenNameThenTag)
{
    const auto icons = catalogue();
    // The first two queries must give the same list, so outer spaces and capitals are ignored, and
    // a space and a hyphen count alike: "arrow-right" still finds "chevron-right" by its tag
    // "arrow right".
    const struct {
        const char* query;
        QStringList expected;
    } cases[] = {
        {"  Arrow Right ",
         {"arrow-right-circle", "arrow-right", "circle-arrow-right", "chevron-right", "move"}},
        {"arrow-right", {"arrow-right-circle", "arrow-right", "circle-arrow-right", "chevron-right", "move"}},
        {"HOME", {"house"}},
        {"next", {"chevron-right"}},
        {"zebra", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(namesOf(IconPickerController::filter(*icons, QString::fromUtf8(c.query))), c.expected) << c.query;
    // Only the count is compared here: spaces alone are trimmed to an empty query, which filters
    // nothing out.
    EXPECT_EQ(IconPickerController::filter(*icons, QStringLiteral("   ")).size(), icons->icons().size())
        << "a blank query lists the whole catalogue in order";
}

// Three loads, each held by a promise the test completes itself: one answered late, one answered
// after dispose and one that fails. That fixes the order of events without depending on the speed
// of a real load.
TEST(IconPickerController, LoadsOffTheInterfaceThreadAndDropsAnswersAfterDispose)
{
    apptest::ensureGuiApp();
    std::promise<std::shared_ptr<const SlideIcons>> late;
    IconPickerController controller(late.get_future().share());
    // Asked before there is anything to search. The controller has to keep the query and apply it
    // when the catalogue arrives, with no second call to setQuery.
    controller.setQuery(QStringLiteral("arrow"));
    EXPECT_FALSE(controller.icons.value()) << "nothing is read on the interface thread";
    EXPECT_TRUE(controller.results.value().empty());
    late.set_value(catalogue());
    spinUntil([&] { return controller.icons.value() != nullptr; }, 5000);
    // Three names contain "arrow" in lower case, and "chevron-right" and "move" carry it in a tag,
    // which makes five. "Arrow-Right-Upper" is not counted.
    EXPECT_EQ(controller.results.value().size(), 5u) << "the query typed while loading applies";

    std::promise<std::shared_ptr<const SlideIcons>> afterClose;
    IconPickerController closed(afterClose.get_future().share());
    closed.dispose();
    afterClose.set_value(catalogue());
    // That nothing happens cannot be waited for with a condition, so the loop gives a late answer
    // twenty passes of up to 5 ms each to show itself.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_FALSE(closed.icons.value());

    std::promise<std::shared_ptr<const SlideIcons>> broken;
    IconPickerController failing(broken.get_future().share());
    QWidget window;
    IconPicker picker(failing, nullptr, &window);
    // The exception is stored in the shared future and rethrown to whoever reads it. The
    // controller must turn it into the `failed` flag, which the picker shows as a message.
    broken.set_exception(std::make_exception_ptr(std::invalid_argument("bad")));
    spinUntil([&] { return failing.failed.value(); }, 5000);
    EXPECT_EQ(picker.message(), QStringLiteral("Couldn't read the icon library."));
    failing.setQuery(QStringLiteral("arrow"));
    EXPECT_EQ(picker.message(), QStringLiteral("Couldn't read the icon library.")) << "failure wins over the search";
}

// Uses two pickers: the shown one for the mouse, and a second with its own controller for submit,
// so that no mark left by the clicks can decide what Enter chooses.
TEST(IconPicker, AClickMarksADoubleClickOrEnterOnOneResultChooses)
{
    ShownPicker shown(480);
    IconPickerController& controller = shown.controller;
    QStringList& chosen = shown.chosen;
    QWidget& window = shown.window;
    IconPicker* picker = shown.picker;
    EXPECT_EQ(picker->status(), QStringLiteral("7 icons · Icons by Lucide, ISC license."));

    IconGrid* grid = picker->grid();
    QCoreApplication::processEvents();
    const int house = grid->indexOf(QStringLiteral("house"));
    ASSERT_GE(house, 0);
    // The click goes to the middle of the cell's own rectangle, so the test holds whatever column
    // count the width gives.
    QTest::mouseClick(grid, Qt::LeftButton, {}, grid->cellRect(house).center().toPoint());
    EXPECT_EQ(controller.chosen.value()->name(), QStringLiteral("house"));
    EXPECT_TRUE(chosen.isEmpty()) << "a click only marks";
    QTest::mouseDClick(grid, Qt::LeftButton, {}, grid->cellRect(house).center().toPoint());
    EXPECT_EQ(chosen, QStringList{QStringLiteral("house")});

    IconPickerController fresh(ready(catalogue()));
    chosen.clear();
    // Declared after `fresh`, so it is destroyed first, while its controller still exists. It also
    // goes before the window, its parent, which therefore does not delete it a second time.
    IconPicker second(fresh, [&](const IconRef& icon) { chosen << icon->name(); }, &window);
    spinUntil([&] { return fresh.icons.value() != nullptr; }, 5000);
    fresh.setQuery(QStringLiteral("arrow"));
    second.submit();
    EXPECT_TRUE(chosen.isEmpty()) << "five results and none marked";
    fresh.setQuery(QStringLiteral("home"));
    EXPECT_EQ(second.status(), QStringLiteral("1 icon · Icons by Lucide, ISC license."));
    // A single result needs no mark: "home" matches only the tag of "house", so submit chooses it
    // at once. With the five results for "arrow" the same call chose nothing.
    second.submit();
    EXPECT_EQ(chosen, QStringList{QStringLiteral("house")});
    // The message quotes the query without its outer spaces but with the capitals as typed, unlike
    // the search, which ignores case.
    fresh.setQuery(QStringLiteral(" Zebra "));
    EXPECT_EQ(second.message(), QStringLiteral("No icons match “Zebra”."));
}

// The keys from the clicked cell: the arrows walk the grid (Up and Down a whole
// row), never past its first or last result; Space marks and Enter chooses.
TEST(IconPicker, TheArrowsWalkTheResultsFromTheClickedOneSpaceMarksAndEnterChooses)
{
    ShownPicker shown(260); // a few columns: the results take two rows
    IconPickerController& controller = shown.controller;
    QStringList& chosen = shown.chosen;
    IconGrid* grid = shown.picker->grid();
    const QStringList names = namesOf(controller.results.value());
    const int count = int(names.size());
    const int columns = grid->columns();
    ASSERT_EQ(count, 7);
    ASSERT_GE(columns, 3);
    // The step table needs 3 to 5 columns for 7 results. With 2 columns the final Down would go
    // from cell 2 to cell 4 and not reach the last one; with 6, `columns + 1` would be 7, past the
    // last cell.
    ASSERT_LE(columns, count - 2) << "the second row holds two results or more";
    // Starts the walk at cell 1, so the first steps can go both ways before they meet the start of
    // the grid.
    QTest::mouseClick(grid, Qt::LeftButton, {}, grid->cellRect(1).center().toPoint());
    struct Step {
        Qt::Key key;
        int at; // the cell the keys stand on after it
    };
    // Steps past an end stop at that end. With 4 columns, Up from cell 1 would give -3 and stands
    // on 0, and the last Down would go from 4 to 8 and stands on 6. Left on cell 0 stays there.
    const Step steps[] = {{Qt::Key_Right, 2},
                          {Qt::Key_Left, 1},
                          {Qt::Key_Left, 0},
                          {Qt::Key_Left, 0},
                          {Qt::Key_Down, columns},
                          {Qt::Key_Right, columns + 1},
                          {Qt::Key_Up, 1},
                          {Qt::Key_Up, 0},
                          {Qt::Key_Down, columns},
                          {Qt::Key_Down, count - 1}};
    for (const Step& step : steps) {
        QTest::keyClick(grid, step.key);
        // Space marks the cell the keys stand on, which makes the position readable through
        // `controller.chosen` after each arrow.
        QTest::keyClick(grid, Qt::Key_Space);
        ASSERT_TRUE(controller.chosen.value());
        EXPECT_EQ(controller.chosen.value()->name(), names[step.at])
            << "marked after " << QKeySequence(step.key).toString().toStdString();
    }
    EXPECT_TRUE(chosen.isEmpty()) << "the arrows and Space only mark";
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(chosen, QStringList{names[count - 1]});
}

// The cell under the pointer is outlined and its name shown beside it; the outline
// goes when the pointer moves off the cells or leaves the grid.
TEST(IconPicker, TheCellUnderThePointerIsOutlinedAndNamedUntilThePointerLeaves)
{
    ShownPicker shown(260);
    IconGrid* grid = shown.picker->grid();
    const QStringList names = namesOf(shown.controller.results.value());
    ASSERT_GE(names.size(), 3);
    const QRectF cell = grid->cellRect(2);
    // The middle of the cell's top edge, where its outline runs.
    const QPoint edge(int(cell.center().x()), int(cell.top()));
    // grab() renders the grid afresh, so it would show the right colour even if the grid never
    // asked for a repaint. That is why the moves below are also checked with repaintsAfter.
    const auto edgeColour = [&] { return grid->grab().toImage().pixelColor(edge); };
    // Taken before any move is sent, as the colour the edge must return to.
    const QColor plain = edgeColour();
    // Sends the event straight to the grid, so the test needs neither a real pointer nor its
    // position on the screen.
    const auto moveTo = [&](QPointF at) {
        QMouseEvent move(QEvent::MouseMove, at, grid->mapToGlobal(at), Qt::NoButton, Qt::NoButton, {});
        QCoreApplication::sendEvent(grid, &move);
    };
    EXPECT_TRUE(apptest::repaintsAfter(grid, [&] { moveTo(cell.center()); })) << "the window keeps the cell unlit";
    EXPECT_NE(edgeColour(), plain) << "the cell under the pointer is not outlined";
    EXPECT_EQ(QToolTip::text(), names[2]) << "the cell's name";
    EXPECT_TRUE(apptest::repaintsAfter(grid, [&] { moveTo(QPointF(grid->width() - 2, grid->height() - 2)); }))
        << "the window keeps the outline once the pointer is off the cells";
    EXPECT_EQ(edgeColour(), plain) << "the outline stays once the pointer is off the cells";
    // Goes back onto the cell first, so there is an outline for the Leave event to remove. Moving
    // off the cells inside the grid and leaving the grid are separate events.
    moveTo(cell.center());
    EXPECT_TRUE(apptest::repaintsAfter(grid, [&] {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(grid, &leave);
    })) << "the window keeps the outline after the pointer left";
    EXPECT_EQ(edgeColour(), plain) << "the outline stays after the pointer left";
    EXPECT_TRUE(shown.chosen.isEmpty()) << "pointing chooses nothing";
}

// With results shown, Tab goes from the search field to the grid and on round; the
// scrolling area around the grid takes no stop of its own, which would show nothing.
TEST(IconPicker, TabGoesFromTheSearchToTheGridWithoutAnEmptyStop)
{
    apptest::ensureGuiApp();
    IconPickerController controller(ready(catalogue()));
    QWidget window;
    window.resize(480, 460);
    auto* picker = new IconPicker(controller, [](const IconRef&) {}, &window);
    picker->resize(480, IconPicker::kHeight);
    window.show();
    // Qt gives keyboard focus only to widgets of the active window, so the Tab walk must wait
    // until this one is active.
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // The grid has to be on show before the walk, since Tab skips hidden widgets.
    spinUntil([&] { return controller.icons.value() != nullptr; }, 5000);
    QCoreApplication::processEvents();
    ASSERT_TRUE(picker->grid()->isVisible());
    const apptest::TabRound round = apptest::walkTab(picker->grid(), &window);
    EXPECT_TRUE(apptest::wentRoundThroughControls(round));
    EXPECT_GE(round.visited.size(), 2) << "the search field and the grid";
}

// The program's own catalogue through the editor's hook: cancel leaves the slide
// alone, insert puts a path shape on it.
TEST(IconPicker, TheEditorInsertsTheChosenIconAndNothingOnCancel)
{
    apptest::ensureGuiApp();
    editor_deck::DeckEditor editor(editor_deck::oneSlideDeck({}));
    QWidget window;
    window.resize(1100, 760);
    window.show();
    editor.controller.iconPicker = iconPickerHook([&] { return &window; });
    // Presses a dialog button by its place in the action list: 0 cancels and 1 inserts. It looks
    // the dialog up on each call, because every opening makes a new one.
    const auto press = [&](int action) {
        pellavo::ux::UxDialog* dialog = nullptr;
        spinUntil([&] { return (dialog = window.findChild<pellavo::ux::UxDialog*>()) != nullptr; }, 5000);
        dialog->props().actions.at(size_t(action)).onPressed();
    };
    const auto picker = [&] {
        IconPicker* found = nullptr;
        spinUntil([&] { return (found = window.findChild<IconPicker*>()) != nullptr; }, 5000);
        return found;
    };

    // The outer optional tells whether the callback ran and the inner one whether an object was
    // inserted. Empty outside means still open, set outside but empty inside means cancelled, and
    // both set gives the new object's id.
    std::optional<std::optional<QString>> cancelled;
    editor.controller.pickAndInsertIcon([&](std::optional<QString> id) { cancelled = id; });
    picker();
    press(0);
    spinUntil([&] { return cancelled.has_value(); }, 5000);
    EXPECT_FALSE(*cancelled);
    EXPECT_EQ(editor.undoSteps(), 0u);
    // Waits until the first picker is gone. Otherwise the next search for a picker could find the
    // closing one and the clicks would go to it.
    spinUntil([&] { return window.findChild<IconPicker*>() == nullptr; }, 5000);

    std::optional<std::optional<QString>> inserted;
    editor.controller.pickAndInsertIcon([&](std::optional<QString> id) { inserted = id; });
    IconPicker* body = picker();
    // Waits for the loading text to change and not for results, so a load that fails also ends the
    // wait and reaches the skip below.
    spinUntil([&] { return body->message() != QStringLiteral("Loading icons…"); }, 10000);
    if (body->message() == QStringLiteral("Couldn't read the icon library."))
        GTEST_SKIP() << "the build holds no icon catalogue";
    body->searchField()->props().onChanged(QStringLiteral("arrow-right"));
    press(1);
    EXPECT_FALSE(inserted.has_value()) << "insert with nothing marked keeps the dialog";
    // Looked up after the query was set, because a cell's index counts within the results shown
    // and not within the whole catalogue.
    const int index = body->grid()->indexOf(QStringLiteral("arrow-right"));
    ASSERT_GE(index, 0);
    QTest::mouseClick(body->grid(), Qt::LeftButton, {}, body->grid()->cellRect(index).center().toPoint());
    press(1);
    spinUntil([&] { return inserted.has_value(); }, 5000);
    ASSERT_TRUE(*inserted);
    const auto shape = editor.document.current().find<pellavo::model::ShapeObject>(**inserted);
    ASSERT_TRUE(shape);
    // The whole insert is one undo step, so a single undo takes the icon away again.
    EXPECT_EQ(editor.undoSteps(), 1u);
}

} // namespace icon_picker_test

namespace icon_picker_test {

// Every icon of the built catalogue stays on its 24-unit grid: an element whose
// own relative start was read from the end of the one before would land outside.
TEST(IconPicker, TheBuiltCatalogueDrawsEveryIconInsideItsGrid)
{
    std::shared_ptr<const SlideIcons> icons;
    try {
        // get() blocks until the load is done and rethrows its failure here, which the catch turns
        // into a skip.
        icons = SlideIcons::load().get();
    } catch (const std::exception&) {
        GTEST_SKIP() << "the build holds no icon catalogue";
    }
    // Keeps the loop below from passing on an empty or cut-short catalogue.
    ASSERT_GT(icons->icons().size(), 1000u);
    QStringList outside;
    for (const auto& icon : icons->icons()) {
        // Allows one unit around the 0 to 24 grid, and counts a path without bounds as outside. A
        // box with x 20 and width 6 ends at 26, over the limit of 25, and is listed.
        const auto box = icon->path().bounds();
        if (!box || box->x < -1 || box->y < -1 || box->x + box->width > 25 || box->y + box->height > 25)
            outside << icon->name();
    }
    EXPECT_TRUE(outside.isEmpty()) << outside.size() << " icons, such as " << qPrintable(outside.mid(0, 5).join(", "));
    const auto arrow = icons->byName(QStringLiteral("arrow-right"));
    ASSERT_TRUE(arrow);
    // The second stroke starts at the absolute point 12,5. Read as relative to the first stroke's
    // end at 19,12 it would start at 31,17, outside the grid.
    EXPECT_EQ(arrow->pathData(), QStringLiteral("M5 12h14M12 5l7 7-7 7"));
}

} // namespace icon_picker_test
