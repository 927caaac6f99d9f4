// The context toolbar's rules: which groups a selection shows, and what its line,
// arrow, corner and text-size controls apply.
#include "desktop/features/context_toolbar/context_toolbar_model.h"

#include "desktop/features/properties/object_actions.h"
#include "desktop/tests/desktop_support.h"
#include "engine/tests/editor_deck.h"
#include "model/objects/chart_object.h"
#include "model/objects/connector_object.h"
#include "model/objects/image_object.h"
#include "model/style/fill.h"
#include "ux_kit/toasts/ux_toast.h"

#include <gtest/gtest.h>

namespace context_toolbar_model_test {

using namespace pellavo::desktop;
using namespace editor_deck;
using C = ToolbarControl;
namespace real = pellavo::model::testing::real;
namespace values = pellavo::desktop::ToolbarValues;

namespace {

// A one-slide editor with the actions the toolbar works on. The bases come first, so the
// controller from DeckEditor exists when the members below are built from it.
struct Tab : apptest::GuiFirst, DeckEditor {
    explicit Tab(const std::vector<EntityRef>& objects) : DeckEditor(oneSlideDeck(objects)) {}

    // Composes the row from the same live sources on each call: selection summary, format state
    // and table flag. Nothing is cached, so a test selects, calls, and sees the row for that
    // selection.
    std::vector<C> row(bool idle = false)
    {
        // A local copy, because the composer takes the state by address; it has to live until the
        // call returns.
        const auto state = actions.state().value();
        return composeContextToolbar({.summary = controller.summary().value(),
                                      .state = &state,
                                      .tableSelected = actions.isTableSelected(),
                                      .hasIdle = idle});
    }
    // The controls by name, in row order, which keeps expectations readable and failure output
    // useful.
    QStringList names(bool idle = false)
    {
        QStringList out;
        for (C c : row(idle))
            out << toolbarControlName(c);
        return out;
    }
    // Returns a snapshot. After each change the tests ask again, since a copy taken earlier keeps
    // the old values.
    [[nodiscard]] pellavo::core::ObjectFormatState state() { return actions.state().value(); }
    pellavo::core::ObjectFormatter& formatter() { return actions.formatter(); }

    // These three are in a fixed order: services takes the address of toasts, and actions takes
    // services. Members are built in the order of declaration and destroyed in reverse, so moving
    // one up would hand out something not yet built.
    pellavo::ux::UxToastService toasts;
    ObjectServices services{nullptr, nullptr, &toasts};
    // The first argument is a callback that does nothing.
    ObjectActions actions{[](const QString&, const QByteArray&) {}, controller, services};
};

// A horizontal connector: 200 pt wide and 0 high, starting at x 10. Only its height on the slide
// varies, so several can lie apart.
Ref<ConnectorObject> wire(const QString& id, double y)
{
    return makeRef<ConnectorObject>(id, real::baseIn(QStringLiteral("s1"), pts(10, y, 200, 0)),
                                    ConnectorKind::straight, std::vector<int64_t>{}, std::nullopt, std::nullopt);
}

// The chart model is left at its defaults; the tests need the object's kind and whether it
// changes, not its data.
Ref<ChartObject> chart(const QString& id)
{
    return makeRef<ChartObject>(id, real::baseIn(QStringLiteral("s1"), pts(10, 200, 240, 160)),
                                makeRef<ChartModel>(ChartModel{}));
}

Ref<ImageObject> photo(const QString& id)
{
    return makeRef<ImageObject>(id, real::baseIn(QStringLiteral("s1"), pts(300, 10, 100, 80)), QStringLiteral("m1"));
}

// Single spaces between names let a test look for a run such as "align ungroup order", which
// checks both the order and that nothing stands between them. It is a plain substring search, so a
// name that merely contains the word would match too.
QString joined(const QStringList& names)
{
    return names.join(QLatin1Char(' '));
}

// The start shared by the rows that are compared in full. It has no trailing space, so what is
// appended begins with one.
const QString kFixed = QStringLiteral("undo redo leading separator textBox shape picture table media");

} // namespace

// One deck holds each kind of target: free shapes a and b, group g with its child c, locked l and
// m, picture p and connector w. Only the selection changes between the checks.
TEST(ContextToolbarRow, ArrangeAndFormatGroupsFollowTheSelection)
{
    Tab tab({box("a", pts(10, 10, 50, 50)), box("b", pts(100, 10, 50, 50)), real::group("g", "s1", {"c"}),
             box("c", pts(200, 200, 40, 40), "g"), box("l", pts(300, 300, 40, 40), "s1", true),
             box("m", pts(400, 300, 40, 40), "s1", true), photo("p"), wire("w", 400)});
    // With nothing selected the idle group appears on request and brings its separator along;
    // without it, the next check shows that no stray separator remains.
    EXPECT_EQ(joined(tab.names(true)), kFixed + " separator idle trailing");
    EXPECT_EQ(joined(tab.names()), kFixed + " trailing");

    // Compared in full rather than by substring, so an arrange control slipping in for a single
    // shape would fail.
    tab.controller.selectIds(ids({"a"}));
    EXPECT_EQ(joined(tab.names()), kFixed + " separator fill stroke lineWidth dash shadow opacity cornerRadius "
                                            "changeShape formatPainter trailing")
        << "one shape: no arrange group";
    // Two free objects bring align, distribute and group.
    tab.controller.selectIds(ids({"a", "b"}));
    EXPECT_TRUE(joined(tab.names()).contains(QStringLiteral("separator align distribute group order fill")));
    tab.controller.selectIds(ids({"g"}));
    EXPECT_TRUE(joined(tab.names()).contains(QStringLiteral("separator align ungroup order fill")))
        << "a single group ungroups and does not distribute";

    // Fill needs just one target that takes it: the picture alone has none, but the box beside it
    // brings fill back. With the picture and the connector below, no target takes it and it goes.
    tab.controller.selectIds(ids({"p", "a"}));
    EXPECT_TRUE(joined(tab.names()).contains(QStringLiteral("fill stroke"))) << "not every target is a picture";
    tab.controller.selectIds(ids({"p", "w"}));
    const QString mixed = joined(tab.names());
    EXPECT_TRUE(mixed.contains(QStringLiteral("stroke lineWidth dash shadow opacity")));
    EXPECT_FALSE(mixed.contains(QStringLiteral("fill"))) << "neither a picture nor a connector takes a fill";
    // Crop belongs to a picture selected by itself, so the connector beside it removes the
    // control.
    EXPECT_FALSE(mixed.contains(QStringLiteral("crop")));

    // For a picture the order changes too: opacity comes ahead of the line controls, whereas for a
    // shape it follows them.
    tab.controller.selectIds(ids({"p"}));
    EXPECT_TRUE(joined(tab.names()).contains(QStringLiteral("separator crop replacePicture opacity stroke lineWidth")));
    // The arrow and connector kind controls sit between dash and shadow, and no fill or corner
    // control is expected among them.
    tab.controller.selectIds(ids({"w"}));
    EXPECT_TRUE(joined(tab.names()).contains(
        QStringLiteral("stroke lineWidth dash startArrow endArrow connectorKind shadow opacity formatPainter")));

    // The separator stays although no format control follows it.
    tab.controller.selectIds(ids({"l"}));
    EXPECT_EQ(joined(tab.names()), kFixed + " separator trailing") << "locked objects take no format";
    // Locking takes away formatting but not arranging: two locked shapes still get the whole
    // arrange group.
    tab.controller.selectIds(ids({"l", "m"}));
    EXPECT_EQ(joined(tab.names()), kFixed + " separator align distribute group order trailing");
}

// Widths are stored in units of 12700 to the point, so 2.25 pt is 2.25 × 12700 = 28575.
TEST(ContextToolbarControls, LinesGetTheRememberedColourAndAWidthWhereTheyHadNone)
{
    Tab tab({box("a", pts(10, 10, 50, 50)), box("b", pts(100, 10, 50, 50))});
    // Kept apart from the deck and passed to each call, so a colour picked for one object is
    // remembered when another is selected.
    ContextToolbarMemory memory;
    tab.controller.selectIds(ids({"a"}));
    // lineOn has three states: on, off, and empty. Comparing with "not on" accepts both of the
    // others.
    ASSERT_NE(tab.state().lineOn, std::optional<bool>(true)) << "the fixture's box has no line";
    EXPECT_FALSE(values::lineWidthShown(tab.state()));
    // A width alone would stay invisible on a shape without a line, so the call also switches the
    // line on and gives it a colour. With nothing picked yet that colour is the theme's first text
    // colour.
    ASSERT_TRUE(values::applyLineWidth(tab.formatter(), tab.state(), memory, 2.25));
    auto state = tab.state();
    EXPECT_EQ(state.lineOn, std::optional<bool>(true));
    EXPECT_EQ(state.strokeWidth, std::optional<int64_t>(28575));
    ASSERT_TRUE(state.strokeValue);
    EXPECT_TRUE(refEquals(state.strokeValue, Ref<ColorValue>(ThemeColor::make(ThemeColorRole::text1))));
    // The value for the menu's marked entry, read back in points.
    EXPECT_EQ(values::lineWidthItem(state), std::optional<double>(2.25));

    // A colour picked for a line of no width gives it 1 pt; one with a width keeps it.
    tab.controller.selectIds(ids({"b"}));
    // A stroke with just its width set, to 0: the line exists but can't be seen, which is the case
    // the colour pick has to repair.
    auto zero = std::make_shared<StrokeProps>();
    zero->width = 0;
    ASSERT_TRUE(tab.formatter().setStroke(zero));
    ASSERT_TRUE(values::pickStroke(tab.formatter(), tab.state(), memory, FixedColor::make(0xCC0000)));
    EXPECT_EQ(tab.state().strokeWidth, std::optional<int64_t>(12700));
    EXPECT_TRUE(refEquals(memory.lastStroke, Ref<ColorValue>(FixedColor::make(0xCC0000))));
    // Back to a, which still has the 2.25 pt from above. Its width must survive the new colour;
    // resetting to 1 pt would give 12700 here.
    tab.controller.selectIds(ids({"a"}));
    ASSERT_TRUE(values::pickStroke(tab.formatter(), tab.state(), memory, FixedColor::make(0x00AA00)));
    EXPECT_EQ(tab.state().strokeWidth, std::optional<int64_t>(28575));
    // A null colour stands for no line: it turns the line off and leaves the memory at the last
    // real colour, ready for the next line.
    ASSERT_TRUE(values::pickStroke(tab.formatter(), tab.state(), memory, nullptr));
    EXPECT_EQ(tab.state().lineOn, std::optional<bool>(false));
    EXPECT_TRUE(refEquals(memory.lastStroke, Ref<ColorValue>(FixedColor::make(0x00AA00))))
        << "no colour is not remembered";
}

// For several targets the state holds a value only when they all agree; otherwise it is empty. On
// top of that, the "Shown" functions give the value itself, while the "Item" functions give a
// result only when that value is one of the menu's entries.
TEST(ContextToolbarControls, ConnectorArrowsCornersAndOpacityShowOnlyCommonItems)
{
    Tab tab({wire("w1", 100), wire("w2", 200), box("a", pts(10, 10, 50, 50)), box("b", pts(100, 10, 50, 50))});
    tab.controller.selectIds(ids({"w1"}));
    // Set on w1 alone, so that the two connectors differ once both are selected.
    ASSERT_TRUE(tab.formatter().setArrows(ArrowType::triangle, std::nullopt));
    tab.controller.selectIds(ids({"w1", "w2"}));
    EXPECT_FALSE(tab.state().startArrow) << "different start arrows show none";
    // Applied to both connectors at once, which makes the value common again.
    ASSERT_TRUE(tab.formatter().setArrows(ArrowType::oval, std::nullopt));
    EXPECT_EQ(tab.state().startArrow, std::optional<ArrowType>(ArrowType::oval));

    tab.controller.selectIds(ids({"a", "b"}));
    // Checked first, because a radius makes sense only where the selected shapes can be rounded.
    ASSERT_TRUE(tab.state().canRound);
    // 5 × 12700 = 63500, shown as 5 although the menu has no entry to mark for it.
    ASSERT_TRUE(tab.formatter().setCornerRadius(5 * 12700));
    EXPECT_EQ(values::cornerShown(tab.state()), std::optional<int>(5));
    EXPECT_FALSE(values::cornerItem(tab.state())) << "5 pt is not among the items";
    // 8 × 12700 = 101600, and 8 is an entry, so here the item is found.
    ASSERT_TRUE(tab.formatter().setCornerRadius(8 * values::kPoint));
    EXPECT_EQ(tab.state().cornerRadius, std::optional<int64_t>(101600));
    EXPECT_EQ(values::cornerItem(tab.state()), std::optional<int>(8));

    // Opacity is stored as a fraction and shown in percent: 0.55 becomes 55, which is no menu
    // entry, while 0.5 below becomes 50, which is.
    ASSERT_TRUE(tab.formatter().setOpacity(0.55));
    EXPECT_EQ(values::opacityShown(tab.state()), std::optional<int>(55));
    EXPECT_FALSE(values::opacityItem(tab.state()));
    ASSERT_TRUE(tab.formatter().setOpacity(0.5));
    EXPECT_EQ(values::opacityItem(tab.state()), std::optional<int>(50));

    EXPECT_FALSE(tab.state().shadowOn == std::optional<bool>(true));
    // The toggle starts from a shadow that isn't known to be on and must switch it on; called a
    // second time with a fresh state, it switches it off.
    ASSERT_TRUE(values::toggleShadow(tab.formatter(), tab.state()));
    EXPECT_EQ(tab.state().shadowOn, std::optional<bool>(true));
    ASSERT_TRUE(values::toggleShadow(tab.formatter(), tab.state()));
    EXPECT_EQ(tab.state().shadowOn, std::optional<bool>(false));
}

// Line and connector presets must not turn into shape tools: each goes to its own tool kind, and
// for connectors the preset also decides straight, elbow or curved.
TEST(ContextToolbarControls, GalleryShapesPickTheirDrawingTool)
{
    using K = pellavo::engine::EditorToolKind;
    EXPECT_EQ(values::toolFor("line").kind, K::line);
    EXPECT_EQ(values::toolFor("straightConnector1").connectorKind, ConnectorKind::straight);
    EXPECT_EQ(values::toolFor("bentConnector3").connectorKind, ConnectorKind::elbow);
    EXPECT_EQ(values::toolFor("curvedConnector3").kind, K::connector);
    EXPECT_EQ(values::toolFor("curvedConnector3").connectorKind, ConnectorKind::curved);
    // An ordinary preset becomes the shape tool and travels along as the variant, which tells the
    // tool what to draw.
    EXPECT_EQ(values::toolFor("star5").kind, K::shape);
    EXPECT_EQ(values::toolFor("star5").variant, QStringLiteral("star5"));
}

TEST(ContextToolbarText, TypedSizesReadCommasAndStayWithinOneToFourThousand)
{
    // An empty size means that the text is refused. Out-of-range numbers are refused and not
    // clamped: 5000 gives nothing, not 4000, while the limits 1 and 4000 themselves pass. Spaces
    // inside the text are dropped as well, so " 1 2 " reads as 12. "nan" deserves its row because
    // each ordering comparison with NaN is false, so a check for "too small or too large" alone
    // would let it through.
    const struct {
        const char* text;
        std::optional<double> size;
    } cases[] = {{"12,5", 12.5}, {" 1 2 ", 12}, {"12.5", 12.5}, {"1", 1},        {"4000", 4000},
                 {"0.5", {}},    {"5000", {}},  {"abc", {}},    {"", {}},        {"4000,01", {}},
                 {"inf", {}},    {"nan", {}},   {"1e3", 1000}};
    for (const auto& c : cases)
        EXPECT_EQ(values::parseFontSize(QString::fromUtf8(c.text)), c.size) << c.text;
    // Sizes are kept in hundredths of a point; rounding rather than truncating guards against a
    // product just below the whole number.
    EXPECT_EQ(std::lround(*values::parseFontSize(QStringLiteral("12,5")) * 100), 1250);
    // The box shows whole points: 1250 is 12.5 pt and reads 13. Parsing the displayed text again
    // would therefore not return the stored size.
    EXPECT_EQ(values::fontSizeText(1250), QStringLiteral("13"));
    EXPECT_EQ(values::fontSizeText(std::nullopt), QString()) << "mixed sizes show an empty box";
}

} // namespace context_toolbar_model_test

#include "desktop/features/context_toolbar/context_toolbar.h"
#include "desktop/features/shapes_images/shape_gallery_panel.h"
#include "engine/editor/scene/editor_scene.h"
#include "ux_kit/menu/ux_context_menu.h"
#include "ux_kit/toolbar/ux_toolbar_items.h"

#include <QTest>

namespace context_toolbar_model_test {

// The widget over a real tab: the row follows a new selection on the next turn, and
// a dropdown's choice reaches the document.
TEST(ContextToolbarView, RebuildsForTheSelectionAndAppliesAChoice)
{
    // Declared before the window, so the window and the toolbar it owns are destroyed first, while
    // the actions the toolbar points to still exist.
    Tab tab({box("a", pts(10, 10, 50, 50)), box("b", pts(100, 10, 50, 50))});
    QWidget window;
    window.resize(1400, 60);
    auto* bar = new ContextToolbar({.actions = &tab.actions}, &window);
    bar->resize(1400, 40);
    window.show();
    EXPECT_EQ(window.findChild<QWidget*>(QStringLiteral("toolbar-fill")), nullptr);
    tab.controller.selectIds(ids({"a", "b"}));
    // The row isn't rebuilt inside selectIds but later from the event loop, so the button is
    // waited for.
    apptest::spinUntil([&] { return window.findChild<QWidget*>(QStringLiteral("toolbar-fill")) != nullptr; }, 5000);
    EXPECT_NE(window.findChild<QWidget*>(QStringLiteral("toolbar-align")), nullptr);
    auto* width = window.findChild<pellavo::ux::UxToolbarDropdown*>(QStringLiteral("toolbar-line-width"));
    ASSERT_NE(width, nullptr);
    EXPECT_EQ(width->shownText(), QString()) << "no line shows no width";
    // Calls the handler directly instead of opening the menu; the value arrives as a QVariant
    // holding points, and 3 × 12700 = 38100.
    width->dropdownProps().onChanged(QVariant(3.0));
    EXPECT_EQ(tab.state().strokeWidth, std::optional<int64_t>(38100));
    apptest::spinUntil(
        [&] {
            // Looked up again on each turn, because a rebuild may have replaced the dropdown and
            // the earlier pointer can't be relied on.
            auto* fresh = window.findChild<pellavo::ux::UxToolbarDropdown*>(QStringLiteral("toolbar-line-width"));
            return fresh && fresh->shownText() == QStringLiteral("3 pt");
        },
        5000);
    // Two boxes without a line each got one, yet a single undo takes it all back.
    EXPECT_EQ(tab.undoSteps(), 1u);
}

// A chart draws its lines from its own model, so the row offers it no line
// controls; beside a shape they are back, and a width picked from the menu with
// the mouse reaches the shape and leaves the chart as it was.
TEST(ContextToolbarView, AChartIsOfferedNoLineAndAShapeBesideItTakesThePickedWidth)
{
    Tab tab({chart("k"), box("a", pts(300, 10, 50, 50))});
    QWidget window;
    window.resize(1400, 60);
    auto* bar = new ContextToolbar({.actions = &tab.actions}, &window);
    bar->resize(1400, 40);
    window.show();
    // Existing isn't enough: a control may be present but hidden, so visibility relative to the
    // window counts too.
    const auto shown = [&](const char* name) {
        auto* widget = window.findChild<QWidget*>(QString::fromLatin1(name));
        return widget && widget->isVisibleTo(&window);
    };
    // Fetches the object from the scene at each call, so the comparison at the end sees what the
    // document holds by then.
    const auto chartObject = [&] { return tab.controller.scene()->objectFor(QStringLiteral("k"))->object(); };
    const Ref<SlideObject> before = chartObject();

    tab.controller.selectIds(ids({"k"}));
    // Shadow is waited for first as proof that the row has been built. Without that, the missing
    // line controls would pass simply because the row was still the old one.
    apptest::spinUntil([&] { return shown("toolbar-shadow"); }, 5000);
    ASSERT_TRUE(shown("toolbar-shadow")) << "the row is built for the chart";
    for (const char* line : {"toolbar-stroke", "toolbar-line-width", "toolbar-dash"})
        EXPECT_FALSE(shown(line)) << line;

    tab.controller.selectIds(ids({"k", "a"}));
    apptest::spinUntil([&] { return shown("toolbar-line-width"); }, 5000);
    auto* width = window.findChild<pellavo::ux::UxToolbarDropdown*>(QStringLiteral("toolbar-line-width"));
    ASSERT_NE(width, nullptr);
    // A real click, so that opening the menu and choosing in it take the same path as for a user.
    QTest::mouseClick(width->surface(), Qt::LeftButton);
    pellavo::ux::UxMenuPanel* menu = nullptr;
    pellavo::ux::UxMenuEntryView* item = nullptr;
    apptest::spinUntil(
        [&] {
            // The menu opens after the click has been handled, so both it and its entry are
            // searched for on each turn until "3 pt" turns up.
            const auto menus = pellavo::ux::UxContextMenu::openMenus();
            if (menus.empty())
                return false;
            menu = menus.back();
            for (auto* view : menu->views())
                if (view->label() == QStringLiteral("3 pt"))
                    item = view;
            return item != nullptr;
        },
        5000);
    ASSERT_NE(item, nullptr) << "the menu of widths opens under the pointer";
    // The menu grows open; a press outside what it shows yet would close it.
    apptest::spinUntil([&] { return menu->rect().contains(QRect(item->mapTo(menu, QPoint(0, 0)), item->size())); },
                       5000);
    QTest::mouseClick(item, Qt::LeftButton);
    apptest::spinUntil([&] { return tab.undoSteps() == 1u; }, 5000);
    // With only the box selected, the width read is its own and can't be blurred by the chart's
    // state.
    tab.controller.selectIds(ids({"a"}));
    EXPECT_EQ(tab.state().strokeWidth, std::optional<int64_t>(38100));
    EXPECT_EQ(chartObject(), before) << "the chart is not touched";
    // The chart was selected too, but the pick still makes exactly one step.
    EXPECT_EQ(tab.undoSteps(), 1u);
}

// The Shapes button opens the gallery on the shape drawn last and arms the drawing
// tool with the one picked; Change shape offers no lines and swaps the selected
// shape's outline in one step.
TEST(ContextToolbarView, TheShapeGalleriesArmTheToolOrChangeTheSelectedShape)
{
    Tab tab({box("a", pts(10, 10, 50, 50))});
    QWidget window;
    window.resize(1400, 800);
    auto* bar = new ContextToolbar({.actions = &tab.actions}, &window);
    bar->resize(1400, 40);
    window.show();
    // Clicks the visible toolbar button `name`; the gallery's tile of `preset`, or none.
    const auto openGallery = [&](const char* name, const QString& preset) -> ShapeTile* {
        QWidget* button = nullptr;
        (void)QTest::qWaitFor([&] {
            // Several widgets may carry the same name, so only one that is visible in the window
            // is taken.
            for (auto* b : window.findChildren<QWidget*>(QString::fromLatin1(name)))
                if (b->isVisibleTo(&window))
                    button = b;
            return button != nullptr;
        }, 5000);
        // An ASSERT can't be used here, since it returns without a value and this lambda returns a
        // pointer. The failure is recorded, null is returned, and the caller asserts on that.
        EXPECT_NE(button, nullptr) << name;
        if (!button)
            return nullptr;
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        ShapeTile* tile = nullptr;
        (void)QTest::qWaitFor([&] {
            // Each tile's object name is "shape-tile:" followed by its preset, so finding it also
            // proves that the gallery is open and offers that shape.
            return (tile = window.findChild<ShapeTile*>(QStringLiteral("shape-tile:") + preset)) != nullptr;
        }, 5000);
        return tile;
    };
    // The gallery counts as closed once no tile is left in the window. Opening the next one
    // earlier could find a tile of the old one.
    const auto closeGallery = [&] {
        EXPECT_TRUE(QTest::qWaitFor([&] { return window.findChildren<ShapeTile*>().isEmpty(); }, 5000))
            << "the gallery stays open";
    };

    ShapeTile* chevron = openGallery("toolbar-shape", QStringLiteral("chevron"));
    ASSERT_NE(chevron, nullptr) << "the Shapes button opened no gallery";
    QTest::mouseClick(chevron, Qt::LeftButton);
    (void)QTest::qWaitFor([&] { return tab.controller.toolSpec().value().variant == QStringLiteral("chevron"); }, 5000);
    EXPECT_EQ(tab.controller.toolSpec().value().kind, pellavo::engine::EditorToolKind::shape);
    EXPECT_EQ(tab.controller.toolSpec().value().variant, QStringLiteral("chevron")) << "the tool after a pick";
    closeGallery();
    ShapeTile* again = openGallery("toolbar-shape", QStringLiteral("chevron"));
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->selected()) << "the gallery opens on the shape drawn last";
    // Leaves the gallery without picking, so the armed tool stays as it was.
    QTest::keyClick(again, Qt::Key_Escape);
    closeGallery();
    EXPECT_EQ(tab.undoSteps(), 0u) << "arming a tool changes no slide";

    // Puts the tool back to its default, so the last check can tell whether changing a shape arms
    // a new one.
    tab.controller.setTool({});
    tab.controller.selectIds(ids({"a"}));
    ShapeTile* ellipse = openGallery("toolbar-change-shape", QStringLiteral("ellipse"));
    ASSERT_NE(ellipse, nullptr) << "Change shape opened no gallery";
    // Checked while the ellipse tile is there; before the gallery is built, a missing line tile
    // would mean nothing.
    EXPECT_EQ(window.findChild<ShapeTile*>(QStringLiteral("shape-tile:line")), nullptr) << "a line is no outline to change to";
    QTest::mouseClick(ellipse, Qt::LeftButton);
    (void)QTest::qWaitFor([&] { return tab.state().preset == QStringLiteral("ellipse"); }, 5000);
    EXPECT_EQ(tab.state().preset, std::optional<QString>(QStringLiteral("ellipse")));
    EXPECT_EQ(tab.undoSteps(), 1u);
    EXPECT_NE(tab.controller.toolSpec().value().variant, QStringLiteral("ellipse")) << "a change arms no tool";
}

// The row after an undo and a redo: the redo and undo buttons follow the history,
// once the paint that shows the step is done.
TEST(ContextToolbarView, UndoAndRedoButtonsFollowTheHistoryAfterThePaintShowingTheStep)
{
    Tab tab({box("a", pts(10, 10, 50, 50))});
    QWidget window;
    window.resize(1400, 120);
    auto* bar = new ContextToolbar({.actions = &tab.actions}, &window);
    bar->resize(1400, 40);
    // Stands for the editor: what the row offered when it painted.
    struct Probe : QWidget {
        using QWidget::QWidget;
        // May be empty; the paint handler then does nothing, which is the state between steps.
        std::function<void()> onPaint;
        void paintEvent(QPaintEvent*) override
        {
            if (onPaint)
                onPaint();
        }
    };
    auto* editor = new Probe(&window);
    editor->setGeometry(0, 60, 200, 60);
    window.show();
    // A button counts as pressable when it is visible and has a press handler; one without a
    // handler is how the row shows that there is nothing to undo or redo.
    const auto pressable = [&](const char* name) {
        for (auto* button : window.findChildren<pellavo::ux::UxIconButton*>(QString::fromLatin1(name)))
            if (button->isVisibleTo(&window))
                return bool(button->buttonProps().onPressed);
        return false;
    };
    tab.controller.selectIds(ids({"a"}));
    // The one change in the history. With a single step, undo leaves nothing more to undo, and
    // redo leaves nothing more to redo, so the expected buttons swap exactly.
    tab.formatter().setOpacity(0.5);
    ASSERT_EQ(tab.undoSteps(), 1u);
    apptest::spinUntil([&] { return pressable("toolbar-undo"); }, 5000);
    ASSERT_TRUE(pressable("toolbar-undo"));
    ASSERT_FALSE(pressable("toolbar-redo"));
    struct Step {
        const char* name;
        std::function<bool()> run;
        bool undo, redo; // pressable after the step
    };
    // Undo has to run first, as it creates the step that redo then takes back.
    for (const Step& step : {Step{"undo", [&] { return tab.controller.undo(); }, false, true},
                             Step{"redo", [&] { return tab.controller.redo(); }, true, false}}) {
        SCOPED_TRACE(step.name);
        // Empty until the first paint, and filled once: later paints, by which time the row has
        // caught up, must not overwrite it.
        std::optional<bool> redoWhenPainted;
        editor->onPaint = [&] {
            if (!redoWhenPainted)
                redoWhenPainted = pressable("toolbar-redo");
        };
        // update() only schedules a paint. Asking before the step leaves it pending when the
        // history changes, so it happens after the step, once the event loop runs.
        editor->update();
        ASSERT_TRUE(step.run());
        // Both conditions are needed: the button must have reached its new state, and the paint
        // must have been seen.
        apptest::spinUntil([&] { return pressable("toolbar-redo") == step.redo && redoWhenPainted; }, 5000);
        ASSERT_TRUE(redoWhenPainted.has_value());
        // During the paint the row still offers what it did before. For undo that is a redo button
        // not yet pressable, for redo one still pressable: in both cases the opposite of the state
        // after the step.
        EXPECT_EQ(*redoWhenPainted, !step.redo) << "the row waits for the paint";
        EXPECT_EQ(pressable("toolbar-redo"), step.redo);
        EXPECT_EQ(pressable("toolbar-undo"), step.undo);
        // The handler refers to variables of this round of the loop; left in place, a later paint
        // would use them after they are gone.
        editor->onPaint = nullptr;
    }
}

} // namespace context_toolbar_model_test


namespace context_toolbar_model_test {

// Composes the row from hand-made input, with no editor or widget: the row depends on the summary,
// state and flags passed in.
TEST(ContextToolbarRow, ASelectedTableShowsTheTableAndTextGroups)
{
    pellavo::engine::SelectionSummary summary;
    summary.count = 1;
    pellavo::core::ObjectFormatState withIds;
    withIds.ids = {QStringLiteral("t")};
    withIds.hasText = true;
    // hasIdle is left at its default. The state is passed by address and so has to outlive the
    // call.
    const auto row = composeContextToolbar({.summary = summary, .state = &withIds, .tableSelected = true});
    QStringList names;
    for (C c : row)
        names << toolbarControlName(c);
    // The table flag replaces the arrange and format controls by two groups, each after its own
    // separator; the text group is there along with hasText being set.
    EXPECT_EQ(joined(names), kFixed + " separator tableGroup separator textGroup trailing");
}

} // namespace context_toolbar_model_test
