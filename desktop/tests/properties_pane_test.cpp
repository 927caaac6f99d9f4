// The properties pane and its format and arrange tabs, driven through their
// controls as the pointer and keys would: what they show for mixed selections,
// what an edit stores, and that a continuous edit is one undo step.
#include "desktop/features/properties/properties_pane.h"
#include "ux_kit/scaffold/ux_window_scaffold.h"

#include "core/app/workspace_tab_parts.h"
#include "core/shapes_images/image_adjust_formatter.h"
#include "desktop/features/animations_panel/animations_tab.h"
#include "desktop/features/objects_panel/objects_panel.h"
#include "desktop/features/properties/arrange_tab.h"
#include "desktop/features/properties/format_tab.h"
#include "desktop/features/properties/format_values.h"
#include "desktop/features/properties/gradient_editor.h"
#include "desktop/features/properties/image_adjust_section.h"
#include "desktop/features/properties/object_actions.h"
#include "desktop/features/text_props/text_box_sections.h"
#include "desktop/features/text_props/text_more_section.h"
#include "desktop/l10n/generated/app_localizations.h"
#include "desktop/tests/desktop_support.h"
#include "engine/tests/editor_deck.h"
#include "engine/text_edit/slide_text_editing.h"
#include "engine/text_edit/text_format_commands.h"
#include "l10n/localizations_scope.h"
#include "model/objects/connector_object.h"
#include "model/objects/image_object.h"
#include "model/objects/shape_object.h"
#include "model/style/appearance_props.h"
#include "model/style/outer_shadow.h"
#include "model/text/text_body.h"
#include "ox_kit/base/kit_localizations.h"
#include "ox_kit/base/kit_text.h"
#include "ux_kit/buttons/ux_button.h"
#include "ux_kit/color/ux_toolbar_color_button.h"
#include "ux_kit/fields/ux_dropdown.h"
#include "ux_kit/forms/ux_checkbox.h"
#include "ux_kit/forms/ux_form_row.h"
#include "ux_kit/forms/ux_section.h"
#include "desktop/features/properties/property_row.h"
#include "ux_kit/values/ux_combo_box.h"
#include "ux_kit/values/ux_number_field.h"
#include "ux_kit/values/ux_segmented_control.h"
#include "ux_kit/values/ux_slider.h"

#include <QAccessible>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace properties_pane_test {

using namespace pellavo::desktop;
using namespace editor_deck;
namespace real = pellavo::model::testing::real;
using pellavo::ox::KitText;
using pellavo::ux::UxButton;
using pellavo::ux::UxCheckbox;
using pellavo::ux::UxDropdown;
using pellavo::ux::UxIconButton;
using pellavo::ux::UxNumberField;
using pellavo::ux::UxSlider;

namespace {

// Builds a shape on slide s1 with a plain 0x336699 fill. `look` runs after that fill is set, so it
// can replace it or add a stroke, shadow or opacity, and a callback that does nothing leaves a
// shape with only the fill.
Ref<ShapeObject> styled(const QString& id, const EmuFrame& frame, const std::function<void(AppearanceProps&)>& look,
                        Ref<TextBody> text = nullptr)
{
    ObjectBase base = real::baseIn(QStringLiteral("s1"), frame);
    auto appearance = std::make_shared<AppearanceProps>();
    appearance->fill = ColorFill::make(FixedColor::make(0x336699));
    look(*appearance);
    base.appearance = appearance;
    return real::shapeWith(id, std::move(base), std::move(text));
}

// Every photo gets the same frame and the same media id, so two of them in a deck differ only in
// id, brightness and opacity. That suits tests that compare values of a mixed selection and do not
// look at positions.
Ref<ImageObject> photo(const QString& id, double brightness = 0, double opacity = 1)
{
    ObjectBase base = real::baseIn(QStringLiteral("s1"), pts(300, 10, 100, 80));
    auto appearance = std::make_shared<AppearanceProps>();
    appearance->opacity = opacity;
    base.appearance = appearance;
    return makeRef<ImageObject>(id, std::move(base), QStringLiteral("m1"), ImageCrop::whole(), nullptr, brightness);
}

// One tab's editor and object actions, with a window to hold the pane.
struct Tab : apptest::GuiFirst, DeckEditor {
    // The order of the bases matters: GuiFirst is constructed before DeckEditor and before the
    // members, so the application exists by the time the QWidget member is made.
    explicit Tab(const std::vector<EntityRef>& objects) : DeckEditor(oneSlideDeck(objects))
    {
        window.resize(360, 900);
    }
    // Selecting may rebuild a mounted tab, so a control found before this call should be looked up
    // again after it.
    void select(std::initializer_list<const char*> list) { controller.select(ids(list), std::nullopt); }
    // The caller has already given the widget its parent, usually `window`, which then owns it. A
    // child added to a window that is already on screen stays hidden until it is shown itself,
    // hence the show() here.
    template <class W>
    W* mount(W* widget)
    {
        widget->show();
        return widget;
    }
    // Looks a control up by type and object name. Visibility is judged relative to `window`, so
    // the lookup also works in tests that never show the window.
    template <class W>
    [[nodiscard]] W* find(const QWidget& root, const char* name) const
    {
        // A rebuilt column leaves its old one hidden until the event loop deletes it.
        for (W* w : root.findChildren<W*>(QString::fromLatin1(name)))
            if (w->isVisibleTo(&window))
                return w;
        // Null is a result the tests use as well: it is how they assert that a field is not
        // offered for a selection.
        return nullptr;
    }
    // The cast is unchecked, so `W` or `T` errors are not caught here: the caller must know what
    // kind of object the id names. The object is fetched at each call, so a call made after an
    // edit sees the edited one.
    template <class T>
    [[nodiscard]] const T& as(const char* id) const
    {
        return static_cast<const T&>(*object(QString::fromLatin1(id)));
    }
    // Takes for granted that the object exists and has an appearance of its own, which holds for
    // what styled() and photo() build.
    [[nodiscard]] const AppearanceProps& look(const char* id) const { return *object(QString::fromLatin1(id))->base().appearance; }

    // Members are built in this order and destroyed in reverse: `actions` takes the controller of
    // the DeckEditor base and these services, and `window` comes last so that the tabs mounted in
    // it go before the actions they refer to.
    ObjectServices services{nullptr, nullptr, nullptr};
    ObjectActions actions{nullptr, controller, services};
    QWidget window;
};

// Types text into a number field and commits it with Enter.
void type(UxNumberField* field, const QString& text)
{
    // An ASSERT leaves only this helper. A missing field is recorded as a failure and the calling
    // test carries on with its next line.
    ASSERT_NE(field, nullptr);
    field->input()->setFocus();
    // Selecting the old text first makes the typed text replace it rather than add to it.
    field->input()->selectAll();
    QTest::keyClicks(field->input(), text);
    QTest::keyClick(field->input(), Qt::Key_Return);
}

// Plays a drag through the slider's own callbacks: one start with the shown value, a change for
// each value, and one end with the last of them, or with the starting value when the list is
// empty.
void drag(UxSlider* slider, std::initializer_list<double> values)
{
    ASSERT_NE(slider, nullptr);
    const UxSlider::Props& p = slider->props();
    // The callbacks are copied because `p` refers to the slider's live properties: a rebuild set
    // off by one of them could replace the very function that is running.
    const auto start = p.onChangeStart;
    const auto change = p.onChanged;
    const auto end = p.onChangeEnd;
    start(p.value);
    double last = p.value;
    for (const double v : values) {
        change(v);
        last = v;
    }
    end(last);
}

} // namespace

// Switching a line on has to choose a width. The cases are a stroke with no width, which gets
// 12700 EMU (1 pt), a hidden stroke that already carries 4 pt, which keeps it, and a selection
// whose widths differ, which is levelled to 1 pt.
TEST(FormatTab, LineSwitchedOnGetsOnePointUnlessItHasAWidthAndDifferingWidthsGetOnePoint)
{
    // A stroke that is present but filled with nothing is what the box shows as off. No width is
    // set on it.
    const auto noLine = [](AppearanceProps& a) {
        auto stroke = std::make_shared<StrokeProps>();
        stroke->fill = NoFill::instance();
        a.stroke = stroke;
    };
    // The line is off here too, yet the stroke remembers a width that switching it on must bring
    // back.
    const auto fourPoints = [](AppearanceProps& a) {
        auto stroke = std::make_shared<StrokeProps>();
        stroke->fill = NoFill::instance();
        stroke->width = 4 * kPt;
        a.stroke = stroke;
    };
    Tab tab({styled("a", pts(10, 10, 100, 100), noLine), styled("b", pts(200, 10, 100, 100), fourPoints),
             styled("c", pts(400, 10, 100, 100), noLine)});
    auto* format = tab.mount(new FormatTab(tab.actions, &tab.window));
    // Shapes a and b are switched on one at a time, so each is judged by its own stored width. The
    // last check divides by kPt because the field shows points: 50800 EMU for b reads as 4.
    for (const auto& [id, width] : {std::pair{"a", int64_t(12700)}, std::pair{"b", 4 * kPt}}) {
        tab.select({id});
        auto* box = tab.find<UxCheckbox>(*format, "format-line-on");
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->checkboxProps().value, false);
        // Calling the handler directly does what a click would, without needing the window on
        // screen.
        box->checkboxProps().onChanged(true);
        EXPECT_EQ(tab.actions.state().value().strokeWidth, width) << id;
        EXPECT_EQ(tab.actions.state().value().lineOn, true) << id;
        EXPECT_EQ(*tab.find<UxNumberField>(*format, "format-line-width")->props().value, double(width) / kPt) << id;
    }
    // b is now 4 pt and c has none: together they differ, and get 1 pt.
    tab.select({"b", "c"});
    auto* mixedWidth = tab.find<UxNumberField>(*format, "format-line-width");
    ASSERT_NE(mixedWidth, nullptr);
    // Differing widths leave the field without a value instead of showing the width of one of the
    // shapes.
    EXPECT_FALSE(mixedWidth->props().value);
    // Only c lacks a line at this point, but the command reaches the whole selection: b drops from
    // 4 pt to 1 pt as well, so the two end up alike.
    tab.find<UxCheckbox>(*format, "format-line-on")->checkboxProps().onChanged(true);
    EXPECT_EQ(tab.look("b").stroke->width, 12700);
    EXPECT_EQ(tab.look("c").stroke->width, 12700);
}

// Changing the kind of fill carries the colour over. A gradient made solid takes its first stop,
// here green, and a solid made into a gradient keeps its colour as the first stop and runs to
// white.
TEST(FormatTab, FillKindsSwitchThroughTheirColoursAndAGradientShowsItsEditor)
{
    const auto gradient = [](AppearanceProps& a) {
        a.fill = GradientFill::make(GradientKind::linear,
                                    {ColorStop{0, FixedColor::make(0x00FF00)}, ColorStop{1, FixedColor::make(0x0000FF)}},
                                    90, 0.5, 0.5);
    };
    const auto red = [](AppearanceProps& a) { a.fill = ColorFill::make(FixedColor::make(0xFF0000)); };
    Tab tab({styled("g", pts(10, 10, 100, 100), gradient), styled("r", pts(200, 10, 100, 100), red)});
    // The window is shown because this test sends mouse clicks to the segments, which need a place
    // in a laid-out window.
    tab.window.show();
    auto* format = tab.mount(new FormatTab(tab.actions, &tab.window));
    tab.select({"g"});
    ASSERT_NE(tab.find<GradientEditor>(*format, "gradient-editor"), nullptr);
    auto* kind = format->findChild<pellavo::ux::UxSegmentedControl<pellavo::core::FillKind>*>("format-fill-kind");
    ASSERT_NE(kind, nullptr);
    // Segment 1 is the solid fill and segment 2, clicked further down, the gradient.
    QTest::mouseClick(kind->segmentAt(1), Qt::LeftButton);
    const auto& solid = tab.look("g").fill->as<ColorFill>();
    EXPECT_EQ(solid.color->as<FixedColor>().rgb, 0x00FF00) << "the first stop's colour";

    tab.select({"r"});
    EXPECT_EQ(tab.find<KitText>(*format, "format-fill-hex")->props().text, QStringLiteral("#FF0000"));
    QTest::mouseClick(
        format->findChild<pellavo::ux::UxSegmentedControl<pellavo::core::FillKind>*>("format-fill-kind")->segmentAt(2),
        Qt::LeftButton);
    const auto& made = tab.look("r").fill->as<GradientFill>();
    ASSERT_EQ(made.stops.size(), 2u);
    // The red that was the whole fill is now the stop at the start; white was not in the shape
    // before and is supplied by the switch.
    EXPECT_EQ(made.stops[0].color->as<FixedColor>().rgb, 0xFF0000);
    EXPECT_EQ(made.stops[1].color->as<FixedColor>().rgb, 0xFFFFFF);
    EXPECT_NE(tab.find<GradientEditor>(*format, "gradient-editor"), nullptr);
}

// Two sides of refreshing after an edit or an undo: a change the format tab does not show must not
// rebuild it, and a change it does show must swap its controls back.
TEST(FormatTab, AMoveAndItsUndoLeaveItAsBuiltAndAnUndoneFillShowsTheOldFill)
{
    const auto red = [](AppearanceProps& a) { a.fill = ColorFill::make(FixedColor::make(0xFF0000)); };
    Tab tab({styled("r", pts(200, 10, 100, 100), red)});
    tab.window.show();
    auto* format = tab.mount(new FormatTab(tab.actions, &tab.window));
    auto* arrange = tab.mount(new ArrangeTab(tab.actions, &tab.window));
    tab.select({"r"});
    // The field is looked up at every call, so the value read belongs to the control on show now
    // and not to one that a rebuild has replaced.
    const auto shownX = [&] { return tab.find<UxNumberField>(*arrange, "arrange-x")->props().value; };
    const auto before = shownX();
    // The count is taken after the selection, which may build the tab. From here a move, its undo
    // and its redo should leave it unchanged.
    const int builds = format->rebuilds();
    type(tab.find<UxNumberField>(*arrange, "arrange-x"), QStringLiteral("1"));
    // The position is typed in centimetres: 1 cm is 360000 EMU. The undo then has to return to 200
    // pt, which is 2540000 EMU.
    ASSERT_EQ(tab.frameOf("r").x(), 360000);
    ASSERT_TRUE(tab.controller.undo());
    EXPECT_EQ(tab.frameOf("r").x(), 200 * kPt);
    EXPECT_EQ(shownX(), before) << "the arrange tab shows the undone position";
    // Redoing the move puts a third position change through before the count is compared.
    ASSERT_TRUE(tab.controller.redo());
    EXPECT_EQ(format->rebuilds(), builds) << "the format tab shows no position";

    QTest::mouseClick(
        format->findChild<pellavo::ux::UxSegmentedControl<pellavo::core::FillKind>*>("format-fill-kind")->segmentAt(2),
        Qt::LeftButton);
    ASSERT_TRUE(tab.look("r").fill->is<GradientFill>());
    // The hex readout belongs to the solid fill, so its absence shows that the tab has changed
    // over to the gradient's controls before the undo is tried.
    ASSERT_EQ(tab.find<KitText>(*format, "format-fill-hex"), nullptr);
    ASSERT_TRUE(tab.controller.undo());
    EXPECT_EQ(tab.find<GradientEditor>(*format, "gradient-editor"), nullptr);
    auto* hex = tab.find<KitText>(*format, "format-fill-hex");
    ASSERT_NE(hex, nullptr);
    EXPECT_EQ(hex->props().text, QStringLiteral("#FF0000"));
}

// The model stores a shadow as dx and dy, while the fields show a distance and an angle. With both
// offsets at 38100 EMU the distance is 38100 times the square root of 2, or 53881.5 EMU, which is
// 4.24 pt, and the angle is 45 degrees.
TEST(FormatTab, ShadowShowsPolarValuesAndDifferingShadowsShowOnlyTheBox)
{
    // Only dx varies between the two shapes. With dx at 0 shape b has its shadow straight down, 3
    // pt away, so both polar values differ from those of a.
    const auto shadowed = [](int64_t dx) {
        return [dx](AppearanceProps& a) {
            auto s = std::make_shared<OuterShadow>();
            s->visible = true;
            s->color = FixedColor::make(0x000000, 0.4);
            s->dx = dx;
            s->dy = 38100;
            s->blur = 50800;
            a.shadow = s;
        };
    };
    Tab tab({styled("a", pts(10, 10, 100, 100), shadowed(38100)), styled("b", pts(200, 10, 100, 100), shadowed(0))});
    auto* format = tab.mount(new FormatTab(tab.actions, &tab.window));
    tab.select({"a"});
    EXPECT_NEAR(*tab.find<UxNumberField>(*format, "format-shadow-distance")->props().value, 4.24, 0.005);
    EXPECT_EQ(*tab.find<UxNumberField>(*format, "format-shadow-angle")->props().value, 45);
    type(tab.find<UxNumberField>(*format, "format-shadow-angle"), QStringLiteral("90"));
    EXPECT_EQ(tab.look("a").shadow->dx, 0);
    // Turning to 90 degrees keeps the full stored distance, 53881.5 rounded to a whole EMU. Had it
    // been worked out again from a rounded 4.24 pt, this would be 53848.
    EXPECT_EQ(tab.look("a").shadow->dy, 53882);

    tab.select({"a", "b"});
    // With differing shadows the check box stays, so both can still be switched together, but
    // there is no single distance or angle to show.
    EXPECT_NE(tab.find<UxCheckbox>(*format, "format-shadow-on"), nullptr);
    EXPECT_EQ(tab.find<UxNumberField>(*format, "format-shadow-distance"), nullptr);
    EXPECT_EQ(tab.find<UxNumberField>(*format, "format-shadow-angle"), nullptr);
}

// The line's colour, weight and dash and the shadow's colour, distance and blur as
// the Format tab's fields store them: each field sets its own value and keeps the rest.
TEST(FormatTab, LineAndShadowFieldsEachStoreTheirOwnValueAndKeepTheOthers)
{
    // Starts with both a line and a shadow in place, so that each edit below has neighbouring
    // values it could wrongly reset.
    const auto lined = [](AppearanceProps& a) {
        auto stroke = std::make_shared<StrokeProps>();
        stroke->fill = ColorFill::make(FixedColor::make(0x000000));
        stroke->width = kPt;
        a.stroke = stroke;
        auto s = std::make_shared<OuterShadow>();
        s->visible = true;
        s->color = FixedColor::make(0x000000, 0.4);
        s->dx = 38100;
        s->dy = 38100;
        s->blur = 50800;
        a.shadow = s;
    };
    Tab tab({styled("a", pts(10, 10, 100, 100), lined)});
    auto* format = tab.mount(new FormatTab(tab.actions, &tab.window));
    tab.select({"a"});
    // An rgb value is not negative, so -1 stands for a missing or non-fixed colour and cannot
    // equal an expected one. The test then fails with a readable number instead of casting to the
    // wrong type.
    const auto rgbOf = [](const Ref<ColorValue>& color) {
        return color && color->is<FixedColor>() ? int64_t(color->as<FixedColor>().rgb) : int64_t(-1);
    };
    const auto lineRgb = [&] {
        const Ref<Fill>& fill = tab.look("a").stroke->fill;
        return fill && fill->is<ColorFill>() ? rgbOf(fill->as<ColorFill>().color) : int64_t(-1);
    };
    // Picks a colour through the button's handler. The colour carries an alpha byte, FF in both
    // uses, which is absent from the stored rgb compared afterwards: 0xFF12AB34 is expected back
    // as 0x12AB34.
    const auto pick = [&](const char* name, uint32_t argb) {
        auto* button = tab.find<pellavo::ux::UxToolbarColorButton>(*format, name);
        ASSERT_NE(button, nullptr) << name;
        button->props().onChanged(pellavo::ox::OxColor::fromArgb(argb));
    };

    type(tab.find<UxNumberField>(*format, "format-line-width"), QStringLiteral("3"));
    EXPECT_EQ(tab.look("a").stroke->width, 3 * kPt) << "the weight";
    auto* dash = tab.find<UxDropdown>(*format, "format-line-dash");
    ASSERT_NE(dash, nullptr);
    // The dropdown hands over its choice as a QVariant holding the enumerator's integer value.
    dash->dropdownProps().onChanged(QVariant(int(DashPreset::longDash)));
    // The dash is optional in the stroke, so its presence is asserted before it is read.
    ASSERT_TRUE(tab.look("a").stroke->dash);
    EXPECT_EQ(*tab.look("a").stroke->dash, Dash(DashPreset::longDash)) << "the dash";
    pick("format-line-color", 0xFF12AB34);
    EXPECT_EQ(lineRgb(), 0x12AB34) << "the line's colour";
    EXPECT_EQ(tab.look("a").stroke->width, 3 * kPt) << "a colour keeps the weight";
    EXPECT_EQ(*tab.look("a").stroke->dash, Dash(DashPreset::longDash)) << "a colour keeps the dash";

    type(tab.find<UxNumberField>(*format, "format-shadow-distance"), QStringLiteral("10"));
    // At 45 degrees 10 pt splits into two offsets of about 89803 EMU. Offsets are whole EMUs, so
    // distance and angle worked back from them are compared with a small tolerance.
    EXPECT_NEAR(FormatValues::shadowDistance(*tab.look("a").shadow), 10, 0.01) << "the distance";
    EXPECT_NEAR(FormatValues::shadowAngle(*tab.look("a").shadow), 45, 0.01) << "a distance keeps the angle";
    type(tab.find<UxNumberField>(*format, "format-shadow-blur"), QStringLiteral("6"));
    EXPECT_EQ(tab.look("a").shadow->blur, 6 * kPt) << "the blur";
    EXPECT_NEAR(FormatValues::shadowDistance(*tab.look("a").shadow), 10, 0.01) << "a blur keeps the distance";
    pick("format-shadow-color", 0xFFAB3412);
    EXPECT_EQ(rgbOf(tab.look("a").shadow->color), 0xAB3412) << "the shadow's colour";
    EXPECT_EQ(tab.look("a").shadow->blur, 6 * kPt) << "a colour keeps the blur";
    EXPECT_TRUE(tab.look("a").shadow->visible);
    // The six are the weight, dash, line colour, distance, blur and shadow colour. Selecting the
    // shape adds no step, and no field splits its edit into two.
    EXPECT_EQ(tab.undoSteps(), 6u) << "one step a field";
}

// The radius has to survive the trip through the stored shape: 6 pt goes in as 76200 EMU and must
// come back as exactly 6, not as a value close to it.
TEST(FormatTab, TheCornerFieldShowsTheRadiusItSetAndTheSameRadiusWhenTheShapeIsChosenAgain)
{
    Tab tab({styled("a", pts(10, 10, 100, 100), [](AppearanceProps&) {}),
             styled("b", pts(200, 10, 100, 100), [](AppearanceProps&) {})});
    auto* format = tab.mount(new FormatTab(tab.actions, &tab.window));
    tab.select({"a"});
    ASSERT_TRUE(tab.actions.state().value().canRound);
    type(tab.find<UxNumberField>(*format, "format-corner-radius"), QStringLiteral("6"));
    EXPECT_EQ(tab.actions.state().value().cornerRadius, std::optional<int64_t>(6 * 12700));
    // A missing field gives -1 and an empty one gives no value, so neither can be mistaken for the
    // expected 6.
    const auto shown = [&] {
        auto* field = tab.find<UxNumberField>(*format, "format-corner-radius");
        return field ? field->props().value : std::optional<double>(-1);
    };
    EXPECT_EQ(shown(), std::optional<double>(6));
    // Moving to the other shape and back makes the field take its value from the stored shape
    // again, not from the text typed a moment ago.
    tab.select({"b"});
    tab.select({"a"});
    EXPECT_EQ(shown(), std::optional<double>(6)) << "a rounded shape chosen again shows its radius";
}

// Opacities of 0.5 and 0.8 have no common value. The slider then rests at full and the readout
// stays blank, and the first drag overrides both objects, a shape and a picture alike.
TEST(FormatTab, MixedOpacitiesShowFullAndEmptyAndOneDragSetsBothInOneStep)
{
    const auto half = [](AppearanceProps& a) { a.opacity = 0.5; };
    Tab tab({styled("a", pts(10, 10, 100, 100), half), photo("p", 0, 0.8)});
    tab.window.show();
    auto* format = tab.mount(new FormatTab(tab.actions, &tab.window));
    tab.select({"a", "p"});
    auto* slider = tab.find<UxSlider>(*format, "format-opacity");
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->props().value, 1.0);
    EXPECT_EQ(tab.find<KitText>(*format, "format-opacity-readout")->props().text, QString());
    // Compared as a difference, so the check holds however many steps were there before the drag.
    // Three changes between one start and one end must add a single step.
    const size_t before = tab.undoSteps();
    drag(slider, {0.7, 0.5, 0.3});
    EXPECT_EQ(tab.undoSteps(), before + 1);
    EXPECT_EQ(tab.look("a").opacity, 0.3);
    EXPECT_EQ(tab.look("p").opacity, 0.3);
    // The tab did not rebuild under the drag; it shows the result after it.
    EXPECT_EQ(tab.find<KitText>(*format, "format-opacity-readout")->props().text, QStringLiteral("30%"));
}

// Connectors are lines by nature, so the tab offers them no box to switch the line off and gives
// them arrow rows instead. The ordinary shape is there to show the opposite: a line box and no
// arrows.
TEST(FormatTab, ConnectorsAloneShowArrowRowsWithoutTheLineBox)
{
    const auto plain = real::connector(QStringLiteral("k"), QStringLiteral("s1"), std::nullopt, std::nullopt);
    // The connector is rebuilt with a copied base that carries a visible 1 pt black stroke, since
    // the arrow chosen below is stored inside the stroke.
    ObjectBase base = plain->base();
    auto look = std::make_shared<AppearanceProps>();
    auto stroke = std::make_shared<StrokeProps>();
    stroke->fill = ColorFill::make(FixedColor::make(0x000000));
    stroke->width = kPt;
    look->stroke = stroke;
    base.appearance = look;
    const EntityRef line = plain->withBase(base);
    Tab tab({line, styled("a", pts(10, 10, 100, 100), [](AppearanceProps&) {})});
    auto* format = tab.mount(new FormatTab(tab.actions, &tab.window));
    tab.select({"k"});
    EXPECT_EQ(tab.find<UxCheckbox>(*format, "format-line-on"), nullptr);
    auto* end = tab.find<UxDropdown>(*format, "format-end-arrow");
    ASSERT_NE(end, nullptr);
    ASSERT_NE(tab.find<UxDropdown>(*format, "format-start-arrow"), nullptr);
    end->dropdownProps().onChanged(int(ArrowType::triangle));
    // The arrow at the end of the line is kept in the stroke's tailEnd.
    EXPECT_EQ(tab.as<ConnectorObject>("k").base().appearance->stroke->tailEnd->type, ArrowType::triangle);
    tab.select({"a"});
    EXPECT_NE(tab.find<UxCheckbox>(*format, "format-line-on"), nullptr);
    EXPECT_EQ(tab.find<UxDropdown>(*format, "format-end-arrow"), nullptr);
}

// The editor allows from two to ten stops. At ten the add button goes dead, at two both remove
// buttons do. A new stop lands between its neighbours, and an angle beyond the range is held at
// 359, not wrapped round.
TEST(GradientEditor, StopLimitsDisableAddAndRemoveAndTheAngleClampsBeforeTheTurn)
{
    apptest::ensureGuiApp();
    // Spreads the stops evenly from 0 to 1 in greys of rising lightness. It needs at least two
    // stops, since the position divides by stops - 1.
    const auto gradientOf = [](int stops) {
        std::vector<ColorStop> list;
        for (int i = 0; i < stops; ++i)
            list.push_back({double(i) / (stops - 1), FixedColor::make(0x101010 * i)});
        return GradientFill::make(GradientKind::linear, list, 90, 0.5, 0.5);
    };
    QWidget host;
    // Both editors report into this one variable, but only the second is operated, so what it
    // holds comes from there.
    Ref<GradientFill> handed;
    GradientEditor ten({.gradient = gradientOf(10), .onChanged = [&](const Ref<GradientFill>& g) { handed = g; }}, &host);
    EXPECT_FALSE(ten.findChild<UxButton*>("gradient-add")->isEnabled());
    EXPECT_TRUE(ten.findChild<UxIconButton*>("gradient-stop-1-remove")->isEnabled());
    GradientEditor two({.gradient = gradientOf(2), .onChanged = [&](const Ref<GradientFill>& g) { handed = g; }}, &host);
    EXPECT_FALSE(two.findChild<UxIconButton*>("gradient-stop-1-remove")->isEnabled());
    EXPECT_FALSE(two.findChild<UxIconButton*>("gradient-stop-2-remove")->isEnabled());
    two.findChild<UxButton*>("gradient-add")->buttonProps().onPressed();
    ASSERT_TRUE(handed);
    ASSERT_EQ(handed->stops.size(), 3u);
    // The gradient had stops at 0 and 1, so the added one sits halfway and becomes the second in
    // order.
    EXPECT_EQ(handed->stops[1].position, 0.5);
    // The presses above went through handlers and properties. Typing needs the field to take
    // focus, so the host is shown first.
    host.show();
    type(two.findChild<UxNumberField*>("gradient-angle"), QStringLiteral("370"));
    // 370 is clamped to the largest angle offered. Wrapping would have given 10, and 360 would
    // look the same as 0.
    EXPECT_EQ(handed->angle, 359);
}

// Pictures with brightness 0.2 and 0.4 put the slider at its neutral 0 with a blank readout, but
// they still count as adjusted, so the reset button has to stay enabled.
TEST(ImageAdjustSection, DifferingBrightnessShowsZeroEmptyAndResetAndADragIsOneAdjustStep)
{
    Tab tab({photo("p", 0.2), photo("q", 0.4)});
    auto* format = tab.mount(new FormatTab(tab.actions, &tab.window));
    tab.select({"p", "q"});
    auto* brightness = tab.find<UxSlider>(*format, "picture-brightness");
    ASSERT_NE(brightness, nullptr);
    EXPECT_EQ(brightness->props().value, 0.0);
    EXPECT_EQ(tab.find<KitText>(*format, "picture-brightness-readout")->props().text, QString());
    EXPECT_TRUE(tab.find<UxButton>(*format, "picture-reset")->isEnabled());
    // The two pictures are built alike apart from id and brightness, so the mask is common to both
    // and is shown.
    EXPECT_EQ(tab.find<UxDropdown>(*format, "picture-mask")->dropdownProps().value, QVariant(QStringLiteral("rect")));

    const size_t before = tab.undoSteps();
    drag(tab.find<UxSlider>(*format, "picture-contrast"), {0.1, 0.3, 0.5});
    EXPECT_EQ(tab.undoSteps(), before + 1);
    // The name of the last step tells that the drag was stored as a picture adjustment. The step
    // count alone would also accept some other command.
    EXPECT_TRUE(tab.lastStep().contains(QStringLiteral("adjustImage"))) << tab.lastStep().toStdString();
    EXPECT_EQ(tab.as<ImageObject>("p").contrast(), 0.5);
    EXPECT_EQ(tab.as<ImageObject>("q").contrast(), 0.5);
    EXPECT_EQ(tab.find<KitText>(*format, "picture-contrast-readout")->props().text, QStringLiteral("50%"));
}

// Covers three kinds of text field: an inset must change one side only, choosing an autofit mode
// must clear the scale worked out earlier, and the column count must cope with a mixed selection
// and with a number that is too high.
TEST(TextSections, InsetsAutofitAndColumnsStoreWhatTheFieldsSay)
{
    const auto withText = [](const char* id, double x, int columns) -> EntityRef {
        auto props = std::make_shared<BodyProps>();
        props->columns = columns;
        // The box starts with a font scale already stored, so that the autofit check further down
        // has something to see dropped.
        props->autofit = Autofit{AutofitMode::shrinkText, 62500, 10000};
        return styled(QString::fromLatin1(id), pts(x, 10, 100, 100), [](AppearanceProps&) {},
                      TextBody::plain(QStringLiteral("Words"), props));
    };
    Tab tab({withText("a", 10, 1), withText("b", 200, 3)});
    tab.window.show();
    // Whether this section is open is shared by all tabs and outlasts this one, so the test opens
    // it before building the tab and closes it again at its end.
    TextMoreSection::open().set(true);
    auto* format = tab.mount(new FormatTab(tab.actions, &tab.window));
    tab.select({"a"});
    // Copied by value, so the later comparison is against the insets as they were before the edit.
    const BodyProps before = *tab.object("a")->text()->props;
    type(tab.find<UxNumberField>(*format, "text-inset-left"), QStringLiteral("0.5"));
    const BodyProps after = *tab.object("a")->text()->props;
    // 0.5 cm is 180000 EMU. The neighbouring insets are compared with the copy to show that they
    // were left alone.
    EXPECT_EQ(after.insetLeft, 180000);
    EXPECT_EQ(after.insetTop, before.insetTop);
    EXPECT_EQ(after.insetRight, before.insetRight);
    // The mode chosen is the one the box already has. Even so the choice counts as an edit and
    // discards the stored scale.
    tab.find<UxDropdown>(*format, "text-autofit")->dropdownProps().onChanged(int(AutofitMode::shrinkText));
    EXPECT_EQ(tab.object("a")->text()->props->autofit->mode, AutofitMode::shrinkText);
    EXPECT_FALSE(tab.object("a")->text()->props->autofit->fontScale) << "the stored scale is dropped";
    EXPECT_EQ(tab.find<UxNumberField>(*format, "text-more-column-spacing"), nullptr) << "one column";

    tab.select({"a", "b"});
    auto* columns = tab.find<UxNumberField>(*format, "text-more-columns");
    ASSERT_NE(columns, nullptr);
    // One column beside three leaves the count empty, while the spacing field appears because at
    // least one of the boxes has more than one column.
    EXPECT_FALSE(columns->props().value);
    EXPECT_NE(tab.find<UxNumberField>(*format, "text-more-column-spacing"), nullptr);
    columns->input()->setFocus();
    QTest::keyClick(columns->input(), Qt::Key_Up);
    // Stepping up from the empty field sets one shared count of 2. Adding one to each box's own
    // count would have given 2 and 4.
    EXPECT_EQ(tab.object("a")->text()->props->columns, 2);
    EXPECT_EQ(tab.object("b")->text()->props->columns, 2);
    type(tab.find<UxNumberField>(*format, "text-more-columns"), QStringLiteral("20"));
    // The count is capped at 16, so a typed 20 is reduced and not refused.
    EXPECT_EQ(tab.object("a")->text()->props->columns, 16);
    TextMoreSection::open().set(false);
}

// What a screen reader says for a control.
QString spokenName(QWidget* widget)
{
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(widget);
    // A widget without an accessible interface gives an empty name, which the tests below report
    // as an unnamed control.
    return node ? node->text(QAccessible::Name) : QString();
}

// The rectangle of `widget` in the coordinates of `root`.
QRect placed(const QWidget* widget, const QWidget& root)
{
    // `widget` has to be a descendant of `root`, since mapTo() walks up through the parents. QRect
    // counts its right and bottom edges as the last pixel inside, which matters to the edge
    // comparisons of the callers.
    return QRect(widget->mapTo(&root, QPoint(0, 0)), widget->size());
}

// Checks the geometry of the margin rows as laid out: each field has a usable size, lies inside
// the section, has its label to the left on the same line, and the four rows follow one another
// without overlap in one column.
TEST(TextSections, EachMarginFieldSitsInItsRowBesideItsLabel)
{
    Tab tab({styled("a", pts(10, 10, 100, 100), [](AppearanceProps&) {}, TextBody::plain(QStringLiteral("Words")))});
    tab.window.show();
    auto* format = tab.mount(new FormatTab(tab.actions, &tab.window));
    tab.select({"a"});
    // Layout requests are posted as events, so the rectangles are only meaningful once those have
    // run.
    QCoreApplication::processEvents();
    auto* section = tab.find<QWidget>(*format, "text-box-section");
    ASSERT_NE(section, nullptr);
    const QRect sectionBox = placed(section, *format);
    const std::pair<const char*, const char*> rows[] = {{"text-inset-left", "Left margin"},
                                                        {"text-inset-top", "Top margin"},
                                                        {"text-inset-right", "Right margin"},
                                                        {"text-inset-bottom", "Bottom margin"}};
    std::vector<QRect> fields;
    for (const auto& [name, label] : rows) {
        SCOPED_TRACE(label);
        auto* field = tab.find<UxNumberField>(*section, name);
        ASSERT_NE(field, nullptr);
        const QRect box = placed(field, *format);
        // Minimum sizes catch a field that exists and counts as visible but has been squeezed to
        // almost nothing.
        EXPECT_GE(box.width(), 40);
        EXPECT_GE(box.height(), 16);
        EXPECT_TRUE(sectionBox.contains(box)) << "the field lies outside its section";
        const KitText* caption = nullptr;
        // The label is searched for by its English text among the visible ones, so a hidden
        // leftover of a rebuilt column is not taken for it.
        for (KitText* text : section->findChildren<KitText*>())
            if (text->isVisibleTo(&tab.window) && text->props().text == QString::fromLatin1(label))
                caption = text;
        ASSERT_NE(caption, nullptr) << "no visible label";
        const QRect labelBox = placed(caption, *format);
        // The label reads first, on the field's line.
        EXPECT_LE(labelBox.right(), box.left());
        // Together these two lines say that the vertical extents overlap, so label and field share
        // a line even if their heights or baselines differ.
        EXPECT_LT(labelBox.top(), box.bottom());
        EXPECT_GT(labelBox.bottom(), box.top());
        fields.push_back(box);
    }
    // One row each, top to bottom in the order of their labels.
    for (size_t i = 1; i < fields.size(); ++i) {
        // Ordering by position also proves that the rows are distinct: fields piled at one spot
        // would fail here for the second row.
        EXPECT_GE(fields[i].top(), fields[i - 1].bottom()) << "row " << i << " overlaps the one above";
        EXPECT_EQ(fields[i].left(), fields[0].left()) << "row " << i;
    }
}

// Translated labels vary in width, and a switch with two of them has to fit the narrow pane
// without clipping either one.
TEST(GradientEditor, TheKindSwitchShowsBothLabelsWholeInsideThePaneInEveryLanguage)
{
    const auto gradient = [](AppearanceProps& a) {
        a.fill = GradientFill::make(GradientKind::linear,
                                    {ColorStop{0, FixedColor::make(0x00FF00)}, ColorStop{1, FixedColor::make(0x0000FF)}},
                                    90, 0.5, 0.5);
    };
    // English, and the languages whose names of the two kinds are the longest.
    for (const char* tag : {"en", "fi", "ru", "uk"}) {
        SCOPED_TRACE(tag);
        // Each language gets an editor and window of its own, so nothing built for the previous
        // one is reused.
        Tab tab({styled("g", pts(10, 10, 100, 100), gradient)});
        const auto locale = *pellavo::l10n::Locale::fromTag(QString::fromLatin1(tag));
        const pellavo::l10n::LocalizationsScope scope{locale, {&AppLocalizations::delegate}, {locale}};
        // The scope is attached to the window before the tab is built in it, so the labels are
        // made in the chosen language from the start.
        pellavo::ox::setLocalizationsScope(&tab.window, scope);
        // The pane's default width.
        tab.window.resize(280, 900);
        tab.window.show();
        auto* format = tab.mount(new FormatTab(tab.actions, &tab.window));
        format->setFixedWidth(280);
        tab.select({"g"});
        // Turning the event loop for a moment lets the layout settle before widths are measured.
        QTest::qWait(20);
        auto* kinds = tab.find<pellavo::ux::UxSegmentedControl<GradientKind>>(*format, "gradient-kind");
        ASSERT_NE(kinds, nullptr);
        const QRect box = placed(kinds, *format);
        // The right edge of a QRect is its last pixel, so in a pane 280 wide the largest value
        // allowed is 279.
        EXPECT_LE(box.right(), format->width() - 1) << "the switch runs past the pane's edge";
        ASSERT_EQ(kinds->segmentCount(), 2);
        for (int i = 0; i < 2; ++i) {
            // Fitting the pane is not enough, since a switch can be squeezed until it cuts its
            // text; each segment is asked whether its label fits and must also end within the
            // switch.
            EXPECT_TRUE(kinds->labelFits(i)) << "segment " << i << " is cut";
            EXPECT_LE(placed(kinds->segmentAt(i), *format).right(), box.right())
                << "segment " << i << " of a switch " << kinds->width() << " wide";
        }
    }
}

// Requires a non-blank spoken name for each visible dropdown, number field and check box, and an
// exact one for the dash box.
TEST(FormatTab, EveryFieldIsNamedForAScreenReaderAndTheDashBoxSaysDash)
{
    const auto lined = [](AppearanceProps& a) {
        auto stroke = std::make_shared<StrokeProps>();
        stroke->fill = ColorFill::make(FixedColor::make(0x000000));
        stroke->width = 2 * kPt;
        a.stroke = stroke;
    };
    Tab tab({styled("a", pts(10, 10, 100, 100), lined, TextBody::plain(QStringLiteral("Words")))});
    tab.window.show();
    auto* format = tab.mount(new FormatTab(tab.actions, &tab.window));
    tab.select({"a"});
    QCoreApplication::processEvents();
    auto* dash = tab.find<UxDropdown>(*format, "format-line-dash");
    ASSERT_NE(dash, nullptr);
    EXPECT_EQ(spokenName(dash), QStringLiteral("Dash"));
    int checked = 0;
    // Generic because the three lists hold pointers to different widget types. Hidden widgets are
    // passed over, so leftovers of a rebuilt column are neither checked nor counted.
    const auto named = [&](const auto& widgets) {
        for (QWidget* w : widgets) {
            if (!w->isVisibleTo(&tab.window))
                continue;
            ++checked;
            EXPECT_FALSE(spokenName(w).trimmed().isEmpty()) << w->metaObject()->className() << " "
                                                            << w->objectName().toStdString();
        }
    };
    named(format->findChildren<UxDropdown*>());
    named(format->findChildren<UxNumberField*>());
    named(format->findChildren<UxCheckbox*>());
    // Guards against passing on an empty tab, where the loops above would have found nothing to
    // object to.
    EXPECT_GE(checked, 5) << "the tab shows its fill, line and text fields";
}

// The fields a person fills in the inspector: number fields, dropdowns, sliders,
// segmented controls, check boxes, colour buttons and combo boxes.
std::vector<QWidget*> visibleFields(const QWidget& root, const QWidget& window)
{
    std::vector<QWidget*> out;
    for (QWidget* w : root.findChildren<QWidget*>()) {
        if (!w->isVisibleTo(&window))
            continue;
        // The segmented control is a template over its value type, so its common base is tested
        // for, which catches one cast for whatever values a control switches between.
        if (qobject_cast<UxNumberField*>(w) || qobject_cast<UxDropdown*>(w) || qobject_cast<UxSlider*>(w) ||
            qobject_cast<pellavo::ux::UxSegmentedControlBase*>(w) || qobject_cast<UxCheckbox*>(w) ||
            qobject_cast<pellavo::ux::UxToolbarColorButton*>(w) || qobject_cast<pellavo::ux::UxComboBox*>(w))
            out.push_back(w);
    }
    return out;
}

// Climbs from the widget's parent and returns the nearest ancestor of type W. Neither the widget
// itself nor `stop` can be the result, and null means that there is none in between.
template <class W>
W* ancestorOf(QWidget* widget, const QWidget* stop)
{
    for (QWidget* p = widget->parentWidget(); p && p != stop; p = p->parentWidget())
        if (auto* hit = qobject_cast<W*>(p))
            return hit;
    return nullptr;
}

// The visible label of the row that holds `field`: beside it, or above it when the
// row is stacked.
const KitText* rowLabelOf(QWidget* field, const QWidget& root, const QWidget& window)
{
    // Takes null as well, so a row without a label view simply counts as showing none. A label
    // that holds only spaces does not count either.
    const auto shown = [&](const KitText* text) {
        return text && text->isVisibleTo(&window) && !text->props().text.trimmed().isEmpty();
    };
    // Two kinds of row are in use. The inspector row is tried first, and if it is missing or its
    // label is not shown the search falls through to the property row.
    if (auto* row = ancestorOf<pellavo::ux::UxInspectorRow>(field, &root); row && shown(row->labelView()))
        return row->labelView();
    if (auto* row = ancestorOf<PropertyRow>(field, &root))
        for (KitText* text : row->findChildren<KitText*>(QStringLiteral("property-row-label")))
            if (shown(text))
                return text;
    return nullptr;
}

// Selections that open every section of the Format and Arrange tabs.
struct Inspected {
    // Printed as the trace of the case, so that a failure tells which selection and tab it came
    // from.
    const char* what;
    // An initializer_list only refers to its array. The cases are brace-initialised at namespace
    // scope, so the arrays last as long as kInspected does.
    std::initializer_list<const char*> selected;
    // True mounts the Arrange tab for the case, false the Format tab.
    bool arrange;
};

// The ids are the ones kInspected selects by. Shape a has a line and text, b has neither, and p is
// a picture, so between them they bring up different sets of sections. A new deck is made for each
// case, so no edit carries over.
std::vector<EntityRef> inspectedDeck()
{
    const auto lined = [](AppearanceProps& a) {
        auto stroke = std::make_shared<StrokeProps>();
        stroke->fill = ColorFill::make(FixedColor::make(0x000000));
        stroke->width = 2 * kPt;
        a.stroke = stroke;
    };
    return {styled("a", pts(10, 10, 100, 100), lined, TextBody::plain(QStringLiteral("Words"))),
            styled("b", pts(150, 10, 100, 60), [](AppearanceProps&) {}), photo("p")};
}

const Inspected kInspected[] = {
    {"a shape with a line and text, Format", {"a"}, false},
    {"a shape without text, Format", {"b"}, false},
    {"a picture, Format", {"p"}, false},
    {"a shape, Arrange", {"a"}, true},
    {"two shapes, Arrange", {"a", "b"}, true},
};

// The tab of the case, tall enough for every section, showing the selection.
QWidget* showInspected(Tab& tab, const Inspected& c)
{
    tab.window.show();
    // The two tabs are unrelated pointer types to the conditional operator, so both sides are cast
    // to QWidget.
    QWidget* panel = c.arrange ? static_cast<QWidget*>(tab.mount(new ArrangeTab(tab.actions, &tab.window)))
                               : static_cast<QWidget*>(tab.mount(new FormatTab(tab.actions, &tab.window)));
    panel->resize(360, 4000);
    tab.select(c.selected);
    // One pass can post further work, such as a layout that follows a rebuild, so several are run
    // before anything is measured.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    return panel;
}

// A section whose rows were never added piles its fields up at its corner without
// their labels; one whose rows overflow spills them over the next section.
TEST(PropertiesLayout, EveryFieldSitsInItsLabelledRowInsideItsSectionAndNoneOverlap)
{
    // Opens the extra text section, so its fields take part in the check. The state is shared
    // between tabs, hence the reset at the end.
    TextMoreSection::open().set(true);
    for (const Inspected& c : kInspected) {
        SCOPED_TRACE(c.what);
        Tab tab(inspectedDeck());
        QWidget* panel = showInspected(tab, c);
        const std::vector<QWidget*> fields = visibleFields(*panel, tab.window);
        // Without at least two fields the loops below would prove nothing.
        ASSERT_GE(fields.size(), 2U);
        std::vector<std::pair<QRect, QString>> boxes;
        for (QWidget* field : fields) {
            // A field without an object name is reported by its class, so that each failure can
            // still be traced to a widget.
            const QString name = field->objectName().isEmpty() ? QString::fromLatin1(field->metaObject()->className())
                                                               : field->objectName();
            SCOPED_TRACE(name.toStdString());
            const QRect box = placed(field, *panel);
            EXPECT_GT(box.width(), 0);
            EXPECT_GT(box.height(), 0);
            // The nearest enclosing section is the one that counts, and reaching the panel without
            // meeting one means the field was left outside.
            auto* section = ancestorOf<pellavo::ux::UxInspectorSection>(field, panel);
            ASSERT_NE(section, nullptr) << "a field outside every section";
            EXPECT_TRUE(placed(section, *panel).contains(box)) << "the field lies outside its section";
            // Stricter than the line above: the content box is only part of the section, so a
            // field lying over the section's other area fails here even though it passes there.
            EXPECT_TRUE(placed(section->contentBox(), *panel).contains(box)) << "the field lies outside its content";
            // A check box, a number field with a caption of its own and segments with their
            // labels say what they are, and the section's title names a field alone in it;
            // every other field reads its row's label, before it on its line or above it.
            const auto* number = qobject_cast<UxNumberField*>(field);
            const bool ownLabel = qobject_cast<UxCheckbox*>(field) || (number && number->props().label) ||
                                  qobject_cast<pellavo::ux::UxSegmentedControlBase*>(field) ||
                                  visibleFields(*section, tab.window).size() == 1;
            // The label is looked up even for a field that names itself. There it may be absent,
            // but if a row does show one, its position is checked like the others.
            const KitText* label = rowLabelOf(field, *panel, tab.window);
            if (!ownLabel) {
                EXPECT_NE(label, nullptr) << "no label for the field";
            }
            if (label) {
                const QRect labelBox = placed(label, *panel);
                // Beside means that the label ends before the field starts and their vertical
                // extents overlap; above means that it ends higher up and starts no further right
                // than the field.
                const bool beside = labelBox.right() < box.left() && labelBox.top() < box.bottom() &&
                                    labelBox.bottom() > box.top();
                const bool above = labelBox.bottom() < box.top() && labelBox.left() <= box.left();
                EXPECT_TRUE(beside || above) << label->props().text.toStdString() << " at " << labelBox.x() << ","
                                             << labelBox.y() << " for the field at " << box.x() << "," << box.y();
                EXPECT_TRUE(placed(section, *panel).contains(labelBox)) << "the label lies outside its section";
            }
            for (const auto& [other, otherName] : boxes)
                EXPECT_FALSE(other.intersects(box)) << "overlaps " << otherName.toStdString();
            // Added only after the comparison, so a field is not held against itself and each pair
            // is tested once.
            boxes.emplace_back(box, name);
        }
    }
    TextMoreSection::open().set(false);
}

// A screen reader names every field of the Format tab, for every kind of object, and
// no two alike: a person who cannot see the tab tells them apart by name.
TEST(PropertiesLayout, EveryFormatFieldHasASpokenNameOfItsOwn)
{
    // The extra text section is opened here too, since its fields need names of their own like the
    // rest.
    TextMoreSection::open().set(true);
    for (const Inspected& c : kInspected) {
        if (c.arrange)
            continue;
        SCOPED_TRACE(c.what);
        Tab tab(inspectedDeck());
        QWidget* format = showInspected(tab, c);
        const std::vector<QWidget*> fields = visibleFields(*format, tab.window);
        ASSERT_GE(fields.size(), 2U);
        // The list starts afresh for each selection: a name may recur from one kind of object to
        // the next, but not within what is shown together.
        QStringList names;
        for (QWidget* field : fields) {
            SCOPED_TRACE(field->objectName().toStdString() + " " + field->metaObject()->className());
            // A colour button speaks through its two parts.
            QWidget* spoken = field;
            if (auto* colour = qobject_cast<pellavo::ux::UxToolbarColorButton*>(field))
                spoken = colour->iconPart();
            const QString name = spokenName(spoken).trimmed();
            EXPECT_FALSE(name.isEmpty()) << "an unnamed field";
            EXPECT_FALSE(names.contains(name)) << name.toStdString() << " names two fields";
            // An empty name is added too, so a second unnamed field is reported as a duplicate
            // besides being unnamed.
            names << name;
        }
    }
    TextMoreSection::open().set(false);
}

// For several objects the position fields act on the selection as a whole. For one object the test
// goes through the proportion lock and the limits of width and rotation.
TEST(ArrangeTab, TwoObjectsHideRotationAndALatchedLockScalesTheHeight)
{
    Tab tab({box("a", pts(10, 10, 100, 50)), box("b", pts(200, 100, 100, 100))});
    tab.window.show();
    auto* arrange = tab.mount(new ArrangeTab(tab.actions, &tab.window));
    tab.select({"a", "b"});
    EXPECT_EQ(tab.find<UxNumberField>(*arrange, "arrange-rotation"), nullptr);
    type(tab.find<UxNumberField>(*arrange, "arrange-x"), QStringLiteral("1"));
    EXPECT_EQ(tab.frameOf("a").x(), 360000);
    // Typing 1 cm moves the left edge of the pair there. The shapes started 190 pt apart, from 10
    // to 200, and b keeps that distance instead of landing on 1 cm as well.
    EXPECT_EQ(tab.frameOf("b").x(), 360000 + 190 * kPt);

    tab.select({"a"});
    ASSERT_NE(tab.find<UxNumberField>(*arrange, "arrange-rotation"), nullptr);
    tab.find<UxIconButton>(*arrange, "arrange-keep-ratio")->buttonProps().onPressed();
    // The lock is kept in the controller's intents, not only in the tab, so both places are
    // checked for it.
    EXPECT_TRUE(tab.controller.intents().latched().keepProportions);
    EXPECT_TRUE(arrange->keepsRatio());
    const double height = double(tab.frameOf("a").height());
    const double width = double(tab.frameOf("a").width());
    type(tab.find<UxNumberField>(*arrange, "arrange-width"), QStringLiteral("7.06"));
    EXPECT_EQ(tab.frameOf("a").width(), 2541600);
    // 7.06 cm is 2541600 EMU. The shape was 100 by 50 pt, so the height follows at half of that,
    // 1270800, give or take one EMU for rounding.
    EXPECT_NEAR(double(tab.frameOf("a").height()), height * 2541600 / width, 1);
    type(tab.find<UxNumberField>(*arrange, "arrange-width"), QStringLiteral("0"));
    // 0.04 cm times 360000 is 14400 EMU, so a typed zero cannot make the shape vanish.
    EXPECT_EQ(tab.frameOf("a").width(), 14400) << "the 0.03 cm minimum rounds to 0.04 cm";
    type(tab.find<UxNumberField>(*arrange, "arrange-rotation"), QStringLiteral("360"));
    // A full turn is held just below 360, at 359.9, and does not become 0.
    EXPECT_NEAR(tab.frameOf("a").rotation(), 359.9, 1e-9);
}

// Shape a is built locked and b is not. The box then has no value, its third state, and ticking it
// locks both instead of flipping each.
TEST(ArrangeTab, LockedBesideUnlockedShowsMixedAndTickingLocksBoth)
{
    Tab tab({box("a", pts(10, 10, 100, 50), QStringLiteral("s1"), true), box("b", pts(200, 100, 100, 100))});
    auto* arrange = tab.mount(new ArrangeTab(tab.actions, &tab.window));
    tab.select({"a", "b"});
    auto* lock = tab.find<UxCheckbox>(*arrange, "arrange-locked");
    ASSERT_NE(lock, nullptr);
    EXPECT_FALSE(lock->checkboxProps().value.has_value());
    lock->checkboxProps().onChanged(true);
    EXPECT_TRUE(tab.object("a")->base().locked);
    EXPECT_TRUE(tab.object("b")->base().locked);
    // Looked up again, because the edit may have rebuilt the tab and left the earlier pointer on a
    // hidden control.
    EXPECT_EQ(tab.find<UxCheckbox>(*arrange, "arrange-locked")->checkboxProps().value, true);
}

// The pane registers its focus node under the actions it works on, so others can find it through
// focusFor(). The entry has to follow the pane to new actions and vanish with it, or a lookup
// would lead to a pane that serves another editor or is gone.
TEST(PropertiesPane, KeepsItsTabAndMovesItsFocusEntryToAnotherTabsActions)
{
    Tab first({box("a", pts(10, 10, 100, 50))});
    Tab second({box("b", pts(10, 10, 100, 50))});
    auto* pane = new PropertiesPane(first.actions, nullptr, &first.window);
    // A new pane opens on Format. The dynamic casts here and below check that the content really
    // is the widget of the chosen tab, not just that the index has changed.
    EXPECT_EQ(pane->selectedTab(), PropertiesPane::format);
    EXPECT_NE(dynamic_cast<FormatTab*>(pane->content()), nullptr);
    EXPECT_EQ(PropertiesPane::focusFor(first.actions), pane->focusNode());
    EXPECT_EQ(pane->focusNode()->debugLabel(), QStringLiteral("properties-pane"));
    QStringList tabs;
    for (const auto& t : pane->pane()->tabBar()->barProps().tabs)
        tabs << t.label;
    EXPECT_EQ(tabs, (QStringList{"Format", "Arrange", "Animate", "Objects"}));
    pane->selectTab(PropertiesPane::animations);
    EXPECT_NE(dynamic_cast<AnimationsTab*>(pane->content()), nullptr);
    pane->selectTab(PropertiesPane::objects);
    EXPECT_NE(dynamic_cast<ObjectsPanel*>(pane->content()), nullptr);
    pane->selectTab(PropertiesPane::arrange);
    EXPECT_NE(dynamic_cast<ArrangeTab*>(pane->content()), nullptr);
    first.select({"a"});
    EXPECT_EQ(pane->selectedTab(), PropertiesPane::arrange) << "the selection does not pick the tab";

    // After the switch the old actions must lead nowhere and the new ones to the same node as
    // before, since the pane itself has not been replaced.
    pane->setActions(second.actions);
    EXPECT_EQ(PropertiesPane::focusFor(first.actions), nullptr);
    EXPECT_EQ(PropertiesPane::focusFor(second.actions), pane->focusNode());
    // Deleting it by hand also takes it off its parent window, so that window does not delete it
    // again. It has to go before the last check, and `second`, declared after `first`, would
    // otherwise be destroyed while the pane still used its actions.
    delete pane;
    EXPECT_EQ(PropertiesPane::focusFor(second.actions), nullptr);
}

} // namespace properties_pane_test

namespace properties_pane_test {

// Paragraph spacing can be stored as a percentage or in points, and the field can only show
// points: a percentage leaves it empty, while 600 hundredths read as 6.
TEST(TextSections, PercentSpacingShowsEmptyAndLetterSpacingStoresHundredthsOfAPointWithinItsRange)
{
    Tab tab({styled("a", pts(10, 10, 200, 100), [](AppearanceProps&) {}, TextBody::plain(QStringLiteral("Words")))});
    tab.window.show();
    TextMoreSection::open().set(true);
    auto* format = tab.mount(new FormatTab(tab.actions, &tab.window));
    tab.select({"a"});
    // The formats are applied through the text editing engine because this test needs a
    // percentage, which the points field has no way to show.
    auto& text = pellavo::engine::SlideTextEditing::of(tab.controller);
    pellavo::engine::FormatParagraphs spaced;
    spaced.props.spaceBefore = TextSpacing::ofPercent(50000);
    spaced.props.spaceAfter = TextSpacing::ofPoints(600);
    text.runFormat(spaced);
    // Confirms that the percentage was stored before the empty field is checked, since a format
    // that never arrived could leave the field empty too.
    ASSERT_EQ(text.format().value().paragraph.spaceBefore, TextSpacing::ofPercent(50000));
    EXPECT_FALSE(tab.find<UxNumberField>(*format, "paragraph-space-before")->props().value);
    EXPECT_EQ(tab.find<UxNumberField>(*format, "paragraph-space-after")->props().value, 6.0);

    // Typed points are kept within -100 and 1584 pt, as the field then shows them.
    const std::pair<const char*, int> typed[] = {{"2.5", 250}, {"2000", 158400}, {"1584", 158400}, {"-300", -10000}};
    // Values beyond the range are pulled to its ends: 2000 is stored as 158400, the same as a
    // typed 1584, and -300 as -10000. The field is then read back to show the stored value and not
    // the typed one.
    for (const auto& [points, hundredths] : typed) {
        type(tab.find<UxNumberField>(*format, "text-more-letter-spacing"), QString::fromUtf8(points));
        EXPECT_EQ(text.format().value().run.letterSpacing, hundredths) << points;
        EXPECT_EQ(tab.find<UxNumberField>(*format, "text-more-letter-spacing")->props().value, hundredths / 100.0)
            << points;
    }
    TextMoreSection::open().set(false);
}

TEST(TextSections, ParagraphFieldsAreOfferedOnlyWhereTheParagraphsCanTakeThem)
{
    // An empty box has no paragraphs a format reaches: its fields are shown
    // but not offered, so that nothing is typed into them only to be dropped.
    const struct {
        const char* name;
        QString text;
        bool offered;
    } cases[] = {{"text", QStringLiteral("Words"), true}, {"empty", QString(), false}};
    // Both cases run the same checks on a new editor, and differ only in whether the box has any
    // text.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Tab tab({styled("a", pts(10, 10, 200, 100), [](AppearanceProps&) {}, TextBody::plain(c.text))});
        tab.window.show();
        auto* format = tab.mount(new FormatTab(tab.actions, &tab.window));
        tab.select({"a"});
        for (const char* key : {"paragraph-space-before", "paragraph-space-after"}) {
            auto* field = tab.find<UxNumberField>(*format, key);
            ASSERT_NE(field, nullptr) << key;
            // The fields must be there in both cases; it is their enabled state that follows the
            // text.
            EXPECT_EQ(field->isFieldEnabled(), c.offered) << key;
        }
        auto* lines = tab.find<UxDropdown>(*format, "paragraph-line-spacing");
        ASSERT_NE(lines, nullptr);
        // The dropdown has its handler as the sign of being offered: an empty function means that
        // nothing can be chosen.
        EXPECT_EQ(bool(lines->dropdownProps().onChanged), c.offered);
        if (c.offered) {
            // Where the field is offered an edit has to arrive as well: 24 pt is stored as 2400
            // hundredths.
            type(tab.find<UxNumberField>(*format, "paragraph-space-before"), QStringLiteral("24"));
            EXPECT_EQ(pellavo::engine::SlideTextEditing::of(tab.controller).format().value().paragraph.spaceBefore,
                      TextSpacing::ofPoints(2400));
        }
    }
}

} // namespace properties_pane_test
