// The sizes a person sees of the kit's controls, each laid out at its own size in a
// window: the heights the panels line up on, and the fixed widths of the small
// buttons. The numbers are the kit's design numbers, written out here on purpose
// rather than read from the controls' constants.
#include "ox_kit/base/context_values.h"
#include "ox_kit/base/kit_clock.h"
#include "ox_kit/tests/kit_test_app.h"
#include "ox_kit/theme/ox_theme.h"
#include "ox_kit/theme/ox_theme_palette.h"
#include "render/frames/frame_clock.h"
#include "ux_kit/buttons/ux_button.h"
#include "ux_kit/color/ux_hex_field.h"
#include "ux_kit/color/ux_toolbar_color_button.h"
#include "ux_kit/fields/ux_dropdown.h"
#include "ux_kit/fields/ux_text_field.h"
#include "ux_kit/forms/ux_checkbox.h"
#include "ux_kit/forms/ux_list_row.h"
#include "ux_kit/tabs/ux_tab_strip.h"
#include "ux_kit/toolbar/ux_toolbar.h"
#include "ux_kit/toolbar/ux_toolbar_items.h"
#include "ux_kit/values/ux_combo_box.h"
#include "ux_kit/values/ux_number_field.h"
#include "ux_kit/values/ux_segmented_control.h"
#include "ux_kit/values/ux_slider.h"

#include <QTest>

#include <functional>
#include <optional>

namespace ux_control_sizes_test {

using namespace pellavo::ox;
using namespace pellavo::ux;

// Gives each test a shown window with the light theme, in which place() lays out one control at a
// time. Sizes don't depend on the keyboard focus, so the setup waits for the window to be exposed
// and not for it to become active.
class ControlSizes : public ::testing::Test, protected pellavo::ox::testing::WithKitApp {
protected:
    void SetUp() override
    {
        // Time stands still while controls are measured. The clock is shared by the process, so
        // TearDown turns the manual mode off again.
        KitClock::shared().setManual(true);
        KitClock::shared().driveFrames(pellavo::render::FrameClock::shared());
        setContextValue(&window, OxThemeData{OxBrightness::light, OxThemePalette::standardLight()});
        window.resize(900, 300);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void TearDown() override { KitClock::shared().setManual(false); }
    // The control at the size it asks for, shown in the window.
    QWidget* place(QWidget* control)
    {
        // setParent() hides a widget, which is why show() has to follow it. From here the window
        // owns the control, and one left behind by a failed ASSERT goes with the window.
        control->setParent(&window);
        control->move(10, 10);
        // Takes the size from the control's own size hint, so a test measures what the control
        // asks for and not a size that a layout gave it.
        control->adjustSize();
        control->show();
        // Delivers posted events, such as layout requests, before the caller measures anything.
        QCoreApplication::processEvents();
        return control;
    }

    QWidget window;
};

// Fixed width and height, or the height alone where the width follows the content.
struct Size {
    // Names the control in a failure message, through SCOPED_TRACE.
    const char* control;
    // Builds the control when its turn in the loop comes. The result is owned by the caller until
    // place() gives it a parent.
    std::function<QWidget*()> make;
    // Without a value the width is not checked at all.
    std::optional<int> width;
    int height;
};

TEST_F(ControlSizes, EachControlTakesItsDesignedHeightAndFixedWidth)
{
    // The flag goes into the last member of both segments, so one helper serves the labelled and
    // the icon-only group.
    const auto segments = [](bool labels) {
        return UxSegmentedControl<int>::Props{
            .segments = {{0, QStringLiteral("Left"), OxIcons::chevronDown, labels},
                         {1, QStringLiteral("Right"), OxIcons::chevronUp, labels}},
            .selected = {0},
            .onChanged = [](std::set<int>) {},
            .label = QStringLiteral("Side")};
    };
    // The dropdown cases capture this list by reference. That holds because their lambdas run in
    // the loop below, while it is still in scope.
    const auto items = std::vector<UxDropdownItem>{{1, QStringLiteral("Solid")}, {2, QStringLiteral("Dashed")}};
    const Size cases[] = {
        {"icon button", [] { return new UxIconButton({.icon = OxIcons::plus, .tooltip = QStringLiteral("Add")}); }, 28, 28},
        {"small icon button",
         [] { return new UxIconButton({.icon = OxIcons::close, .tooltip = QStringLiteral("Close"), .size = 20}); }, 20, 20},
        {"toolbar button",
         [] { return new UxToolbarButton({.icon = OxIcons::plus, .tooltip = QStringLiteral("Add"), .onPressed = [] {}}); },
         28, 28},
        {"toolbar dropdown at its default width",
         [&] { return new UxToolbarDropdown({.value = QVariant(1), .items = items, .onChanged = [](const QVariant&) {}}); },
         96, 28},
        {"toolbar dropdown of 140",
         [&] {
             // The 140 passed here replaces the 96 that the case above gets without a width.
             return new UxToolbarDropdown(
                 {.value = QVariant(1), .items = items, .onChanged = [](const QVariant&) {}, .width = 140});
         },
         140, 28},
        {"toolbar menu button",
         [] {
             return new UxToolbarMenuButton({.items = {{1, QStringLiteral("One"), OxIcons::plus}},
                                             .value = 1,
                                             .onSelected = [](const QVariant&) {}});
         },
         std::nullopt, 28},
        {"dropdown",
         [&] { return new UxDropdown({.value = 1, .items = items, .onChanged = [](const QVariant&) {}}); },
         std::nullopt, 32},
        {"combo box of 60",
         [] {
             // No width is passed, so 60 is what the box takes by default.
             return new UxComboBox({.value = QStringLiteral("12"),
                                    .options = {QStringLiteral("12"), QStringLiteral("14")},
                                    .onChanged = [](const QString&) {}});
         },
         60, 28},
        {"number field", [] { return new UxNumberField({.value = 3.0, .onChanged = [](double) {}}); }, std::nullopt, 28},
        {"slider", [] { return new UxSlider({.value = 0.5, .onChanged = [](double) {}}); }, std::nullopt, 28},
        {"hex colour field",
         [] { return new UxHexField({.color = OxColor::fromArgb(0xff336699),
                                    .label = QStringLiteral("Colour"),
                                    .errorText = QStringLiteral("Not a colour"),
                                    .onSubmitted = [](const OxColor&) {}}); },
         std::nullopt, 28},
        {"segmented control", [&] { return new UxSegmentedControl<int>(segments(true)); }, std::nullopt, 28},
        {"icon segmented control", [&] { return new UxSegmentedControl<int>(segments(false)); }, std::nullopt, 28},
        // The 18 px glyph in a frame of 2 px padding; with a label, a row of at least 28.
        {"check box",
         [] {
             // With no visible label the name for assistive technology comes from semanticLabel;
             // the labelled case below does it the other way round.
             return new UxCheckbox({.value = true,
                                    .onChanged = [](bool) {},
                                    .label = std::nullopt,
                                    .semanticLabel = QStringLiteral("Snap")});
         },
         22, 22},
        {"check box with a label",
         [] {
             return new UxCheckbox({.value = true,
                                    .onChanged = [](bool) {},
                                    .label = QStringLiteral("Snap"),
                                    .semanticLabel = std::nullopt});
         },
         std::nullopt, 28},
        {"list row", [] { return new UxListRow({.title = QStringLiteral("Title")}); }, std::nullopt, 32},
        {"dense list row", [] { return new UxListRow({.title = QStringLiteral("Title"), .dense = true}); }, std::nullopt,
         28},
        {"list row with a subtitle",
         [] { return new UxListRow({.title = QStringLiteral("Title"), .subtitle = QStringLiteral("More")}); },
         std::nullopt, 44},
        {"document tab strip",
         [] {
             // The 36 is made up of a tab of 32 and the 4 above it, which the parts test below
             // measures separately.
             return new UxTabStrip({.tabs = {{QStringLiteral("a"), QStringLiteral("Deck"), QString()}},
                                    .activeId = QStringLiteral("a"),
                                    .onSelect = [](const QString&) {}});
         },
         std::nullopt, 36},
    };
    for (const Size& c : cases) {
        SCOPED_TRACE(c.control);
        QWidget* control = place(c.make());
        // EXPECT and not ASSERT, so that a wrong size still reaches the delete below and the
        // remaining controls are measured too.
        EXPECT_EQ(control->height(), c.height);
        // Asks whether a width was given, not whether it differs from zero.
        if (c.width) {
            EXPECT_EQ(control->width(), *c.width);
        }
        // All controls are placed at (10, 10), so each one is removed before the next takes its
        // place.
        delete control;
    }
}

TEST_F(ControlSizes, ATextFieldIsAtLeastThirtyTwoHigh)
{
    auto* field = new UxTextField({.semanticLabel = QStringLiteral("Name"), .onChanged = [](const QString&) {}});
    place(field);
    // Only a lower bound is checked, so a field that comes out taller still passes.
    EXPECT_GE(field->height(), 32);
    delete field;
}

// The parts inside the composite controls: what a person points at.
TEST_F(ControlSizes, PartsOfTheCompositeControlsTakeTheirDesignedSizes)
{
    {
        SCOPED_TRACE("toolbar colour button: a square icon part and a narrow chevron beside it");
        auto* button = new UxToolbarColorButton({.icon = OxIcons::fillColor,
                                                 .tooltip = QStringLiteral("Fill"),
                                                 .color = OxColor::fromArgb(0xffff0000),
                                                 .onPressed = [] {},
                                                 .onChanged = [](std::optional<OxColor>) {}});
        place(button);
        EXPECT_EQ(button->iconPart()->size(), QSize(28, 28));
        EXPECT_EQ(button->chevronPart()->size(), QSize(20, 28));
        // QRect::right() is x + width - 1. For an icon part of 28 at x 0 that is 27, so the
        // chevron may start at 27 or further right.
        EXPECT_GE(button->chevronPart()->x(), button->iconPart()->geometry().right()) << "side by side";
        EXPECT_EQ(button->height(), 28);
        delete button;
    }
    {
        SCOPED_TRACE("segments: 22 high inside the 28 group; an icon segment 24 wide");
        UxSegmentedControl<int>::Props props{.segments = {{0, QStringLiteral("Left"), OxIcons::chevronDown, false},
                                                          {1, QStringLiteral("Right"), OxIcons::chevronUp, false}},
                                             .selected = {0},
                                             .onChanged = [](std::set<int>) {},
                                             .label = QStringLiteral("Side")};
        auto* control = new UxSegmentedControl<int>(props);
        place(control);
        // Stops here on a wrong count, since the loop and the gap check below ask for segments 0
        // and 1.
        ASSERT_EQ(control->segmentCount(), 2);
        for (int i = 0; i < 2; ++i) {
            const QRect segment = control->segmentAt(i)->geometry();
            EXPECT_EQ(segment.height(), 22) << i;
            EXPECT_EQ(segment.width(), 24) << i;
            EXPECT_TRUE(control->rect().contains(segment)) << i;
        }
        // 1 px border and 2 px padding around, 2 px between the segments.
        EXPECT_EQ(control->segmentAt(1)->x() - control->segmentAt(0)->geometry().right() - 1, 2);
        // 48 for the two segments, 2 for the gap and 3 on either side make 56.
        EXPECT_EQ(control->width(), 2 * 24 + 2 + 2 * (1 + 2));
        delete control;
    }
    {
        SCOPED_TRACE("document tab strip: tabs 32 high, 4 below its top");
        auto* strip = new UxTabStrip({.tabs = {{QStringLiteral("a"), QStringLiteral("Deck"), QString()}},
                                      .activeId = QStringLiteral("a"),
                                      .onSelect = [](const QString&) {}});
        strip->resize(800, 36);
        place(strip);
        // place() calls adjustSize(), which gives the strip its own size, so the width of 800 is
        // set again here while the height it chose is kept. The events processed next let the tabs
        // settle at that width.
        strip->resize(800, strip->height());
        QCoreApplication::processEvents();
        QWidget* tab = strip->tabOf(QStringLiteral("a"));
        ASSERT_TRUE(tab);
        EXPECT_EQ(tab->height(), 32);
        // mapTo() gives the tab's place in the strip however many widgets lie between them. 4
        // above and 32 of tab fill the strip's 36.
        EXPECT_EQ(tab->mapTo(strip, QPoint(0, 0)).y(), 4);
        EXPECT_EQ(strip->newButton()->size(), QSize(28, 28));
        delete strip;
    }
}

} // namespace ux_control_sizes_test
