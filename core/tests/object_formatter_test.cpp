// The object formatter on small decks made in code: the selection state the panels
// show, and the appearance, text-frame, shape and connector edits as undo steps.
#include "core/format/object_formatter.h"

#include "engine/tests/editor_deck.h"

#include "model/objects/chart_object.h"
#include "model/objects/diagram_object.h"
#include "model/objects/group_object.h"
#include "model/objects/image_object.h"
#include "model/objects/placeholder.h"
#include "model/objects/shape_object.h"
#include "model/shapes/shape_geometry.h"
#include "model/style/outer_shadow.h"
#include "model/text/body_props.h"
#include "model/text/text_body.h"

#include <gtest/gtest.h>

#include <functional>

namespace object_formatter_test {

using namespace pellavo::model;
using namespace editor_deck;
using pellavo::core::CornerMode;
using pellavo::core::FillKind;
using pellavo::core::ObjectFormatState;
using pellavo::core::ObjectFormatter;
namespace real = pellavo::model::testing::real;

namespace {

// An appearance that sets only a fixed fill colour. All its other fields stay unset, so they can
// still be inherited.
Ref<AppearanceProps> filled(int64_t rgb)
{
    auto appearance = std::make_shared<AppearanceProps>();
    appearance->fill = ColorFill::make(FixedColor::make(rgb));
    return appearance;
}

// An explicit "no fill", which is not the same as a null fill: null means unset and lets an
// inherited fill show through.
Ref<AppearanceProps> unfilled()
{
    auto appearance = std::make_shared<AppearanceProps>();
    appearance->fill = NoFill::instance();
    return appearance;
}

// The values a test may set on a shape, meant for designated initializers so that each test names
// only what matters to it. Those initializers must follow the order of the fields here, so moving
// a field breaks the calls that use it. The default frame is one inch square, 914400 EMU a side.
struct Made {
    QString id;
    EmuFrame frame = EmuFrame(0, 0, 914400, 914400);
    QString preset = QStringLiteral("rect");
    Ref<AppearanceProps> appearance = AppearanceProps::empty();
    QString parent = QStringLiteral("s1");
    Ref<TextBody> text = nullptr;
    bool locked = false;
    PresetAdjusts adjusts = {};
};

// Builds the shape from the given values. Its name comes from its id, so shapes with different ids
// never agree on a name by accident.
Ref<ShapeObject> made(const Made& m)
{
    ObjectBase base = real::baseIn(m.parent, m.frame);
    base.appearance = m.appearance;
    base.locked = m.locked;
    base.name = m.id + QStringLiteral(" name");
    return makeRef<ShapeObject>(m.id, std::move(base), PresetGeometry::make(m.preset, m.adjusts), m.text);
}

// Makes a picture of media "m1". A null appearance leaves the one that baseIn provides, since the
// tests read the appearance through a reference.
Ref<ImageObject> pictureAt(const QString& id, const EmuFrame& frame, Ref<AppearanceProps> appearance = nullptr)
{
    ObjectBase base = real::baseIn(QStringLiteral("s1"), frame);
    if (appearance)
        base.appearance = std::move(appearance);
    return makeRef<ImageObject>(id, std::move(base), QStringLiteral("m1"));
}

// Wraps the given frame properties around a one-letter text; the letter only gives the shape some
// text to hold.
Ref<TextBody> textWith(BodyProps props)
{
    return TextBody::plain(QStringLiteral("x"), makeRef<BodyProps>(props));
}

// A deck editor with the formatter under test on its controller. The second constructor takes the
// top-level ids separately, which decks with groups or diagrams need, because their members are in
// the deck without being direct children of the slide.
struct Formatting : DeckEditor {
    explicit Formatting(const std::vector<EntityRef>& objects) : DeckEditor(oneSlideDeck(objects)) {}
    Formatting(const QStringList& topLevel, const std::vector<EntityRef>& objects) : DeckEditor(deck(topLevel, objects))
    {
    }
    // Selects and reads the state in one go. The result is a copy, so it keeps the old values
    // after later edits and can be compared with a fresh state.
    ObjectFormatState select(std::initializer_list<const char*> list)
    {
        controller.select(ids(list), std::nullopt);
        return formatter.state();
    }
    // Reads what is stored on the object itself. A field that is unset here may still have a value
    // in the formatter's state, which also takes in inherited and resolved values.
    [[nodiscard]] const AppearanceProps& look(const char* id) const
    {
        return *object(QString::fromLatin1(id))->base().appearance;
    }
    ObjectFormatter formatter{controller};
};

} // namespace

TEST(ObjectFormatState, NothingSelectedOrNothingShownIsTheSharedEmptyState)
{
    Formatting f({made({.id = "a"})});
    EXPECT_EQ(f.formatter.state(), ObjectFormatState::empty());
    f.controller.select(ids({"a"}), std::nullopt);
    EXPECT_NE(f.formatter.state(), ObjectFormatState::empty());
    // Without a current slide there is nothing to show, so the state is empty again even though
    // "a" was selected before.
    f.controller.setSlide(std::nullopt);
    EXPECT_EQ(f.formatter.state(), ObjectFormatState::empty());
    const ObjectFormatState& empty = ObjectFormatState::empty();
    EXPECT_TRUE(empty.ids.isEmpty() && empty.types.empty() && !empty.canFill && !empty.frame && !empty.name);
}

TEST(ObjectFormatState, LockedShapeIsNoTargetButShowsItsFrameAndFlag)
{
    const EmuFrame frame(100, 200, 3000, 4000);
    // The types, the frame and the locked flag are read from the selection, while the ids and the
    // format values are read from the targets, which leave out locked objects. That is why the red
    // fill of this shape does not appear in the state.
    Formatting f({made({.id = "a", .frame = frame, .appearance = filled(0xff0000), .locked = true})});
    const ObjectFormatState s = f.select({"a"});
    EXPECT_TRUE(s.ids.isEmpty());
    EXPECT_EQ(s.types, std::set<ObjectType>{ObjectType::shape});
    EXPECT_FALSE(s.canFill);
    EXPECT_FALSE(s.canRound);
    EXPECT_FALSE(s.fillKind);
    EXPECT_FALSE(s.fillColor);
    EXPECT_FALSE(s.opacity);
    ASSERT_TRUE(s.frame);
    EXPECT_EQ(s.frame->toEmu(), frame);
    EXPECT_EQ(s.locked, true);
    EXPECT_TRUE(f.formatter.targets().empty());
}

TEST(ObjectFormatState, GroupContributesItsUnlockedMembersWithTheGroupsFrameAndName)
{
    ObjectBase groupBase = real::baseIn(QStringLiteral("s1"), EmuFrame(0, 0, 2000, 1000));
    groupBase.name = QStringLiteral("Grupo");
    const auto group = makeRef<GroupObject>(QStringLiteral("g"), groupBase, ids({"r1", "r2", "r3"}),
                                            EmuRect{0, 0, 2000, 1000});
    // The members are the targets, so ids, preset and the can-flags come from r1 and r2, and
    // locked r3 is left out. Type, name and frame still come from the group, because that is the
    // object the user selected.
    Formatting f(ids({"g"}), {group, made({.id = "r1", .frame = EmuFrame(0, 0, 1000, 1000), .parent = "g"}),
                  made({.id = "r2", .frame = EmuFrame(1000, 0, 1000, 1000), .parent = "g"}),
                  made({.id = "r3", .frame = EmuFrame(500, 0, 500, 500), .parent = "g", .locked = true})});
    const ObjectFormatState s = f.select({"g"});
    EXPECT_EQ(s.ids, ids({"r1", "r2"}));
    EXPECT_EQ(s.types, std::set<ObjectType>{ObjectType::group});
    EXPECT_EQ(s.name, QStringLiteral("Grupo"));
    ASSERT_TRUE(s.frame);
    EXPECT_EQ(s.frame->toEmu(), EmuFrame(0, 0, 2000, 1000));
    EXPECT_EQ(s.preset, QStringLiteral("rect"));
    EXPECT_TRUE(s.canRound);
    EXPECT_TRUE(s.canFill);
}

TEST(ObjectFormatState, DiagramHasNoTargets)
{
    // Unlike a group, a diagram does not pass edits on to its members: shape "m" could take a fill
    // by itself but is no target through the diagram. Edits therefore return false and leave no
    // undo step.
    const auto diagram = makeRef<DiagramObject>(QStringLiteral("dg"), real::baseIn("s1", EmuFrame(10, 20, 600, 300)),
                                                QStringLiteral("list"), DiagramItems{}, DiagramOptions{}, ids({"m"}),
                                                EmuRect{0, 0, 600, 300});
    Formatting f(ids({"dg"}), {diagram, made({.id = "m", .frame = EmuFrame(0, 0, 600, 300), .parent = "dg"})});
    const ObjectFormatState s = f.select({"dg"});
    EXPECT_TRUE(s.ids.isEmpty());
    EXPECT_EQ(s.types, std::set<ObjectType>{ObjectType::diagram});
    ASSERT_TRUE(s.frame);
    EXPECT_EQ(s.frame->toEmu(), EmuFrame(10, 20, 600, 300));
    EXPECT_FALSE(f.formatter.setFill(ColorFill::make(FixedColor::make(0xff0000))));
    EXPECT_EQ(f.undoSteps(), 0u);
}

TEST(ObjectFormatState, CommonValuesOfFillAndFrame)
{
    // These objects differ in one respect at a time, so each selection below shows which values
    // agree. An optional field of the state is set only when the targets agree on it.
    Formatting f({made({.id = "red", .appearance = filled(0xff0000)}),
                  made({.id = "red2", .frame = EmuFrame(0, 0, 500, 500), .appearance = filled(0xff0000)}),
                  made({.id = "none", .appearance = unfilled()}),
                  made({.id = "ell", .preset = "ellipse"}),
                  made({.id = "rot1", .frame = EmuFrame(1000, 1000, 2000, 1000, 90)}),
                  made({.id = "rot2", .frame = EmuFrame(5000, 1000, 1000, 1000, 45)}),
                  pictureAt(QStringLiteral("pic"), EmuFrame(0, 0, 100, 100))});

    ObjectFormatState s = f.select({"red", "red2"});
    EXPECT_EQ(s.fillKind, FillKind::solid);
    ASSERT_TRUE(s.fillColor);
    EXPECT_EQ(s.fillColor->rgb, 0xff0000);
    EXPECT_TRUE(s.fillValue);

    s = f.select({"red", "none"});
    // Whether an edit is possible and whether the values agree are separate questions: both shapes
    // can be filled although their present fills differ.
    EXPECT_TRUE(s.canFill);
    EXPECT_FALSE(s.fillKind) << "a solid and an empty fill differ";
    EXPECT_FALSE(s.fillColor);
    EXPECT_EQ(f.select({"none"}).fillKind, FillKind::none);

    // One ellipse is enough to switch rounding off for the whole selection, and rect against
    // ellipse leaves no common preset.
    s = f.select({"red", "ell"});
    EXPECT_FALSE(s.canRound);
    EXPECT_FALSE(s.cornerRadius);
    EXPECT_FALSE(s.preset);
    s = f.select({"red", "pic"});
    EXPECT_TRUE(s.canRound) << "a picture rounds by its appearance";
    // The rectangle and the picture both have no radius set, which reads as 0 and therefore
    // agrees.
    EXPECT_EQ(s.cornerRadius, 0);
    EXPECT_FALSE(s.allImages);
    EXPECT_FALSE(s.isPicture);
    EXPECT_TRUE(f.select({"pic"}).isPicture);

    s = f.select({"rot1", "rot2"});
    // A box around several objects is upright, so its rotation is 0 whatever the objects' own
    // angles are.
    ASSERT_TRUE(s.frame);
    EXPECT_EQ(s.frame->rotation, 0);
    // rot1 turned a quarter stands 1000 wide from x 1500; rot2 at 45 degrees reaches
    // about 207 beyond its box on each side.
    EXPECT_NEAR(s.frame->x, 1500, 1);
    // The centre of rot2 is at x 5500 and half its diagonal is 707.1, so its right corner reaches
    // 6207.1. The tolerance of 1 leaves room for rounding.
    EXPECT_NEAR(s.frame->x + s.frame->width, 6000 + 207.1, 1);
    EXPECT_FALSE(s.name) << "no single object";
    EXPECT_EQ(f.select({"rot1"}).frame->rotation, 90) << "a single object keeps its rotation";
}

TEST(ObjectFormatState, AnyChangedValueMakesAnotherStateForThePanelsToShow)
{
    // The panels show the state again only when it compares unequal to the last one.
    struct Case {
        // One edit that must show up in the state; the name tells the cases apart when one fails.
        const char* name;
        std::function<bool(ObjectFormatter&)> edit;
    };
    const Case cases[] = {
        {"another fill colour", [](ObjectFormatter& f) { return f.setFill(ColorFill::make(FixedColor::make(0x0000ff))); }},
        {"no fill", [](ObjectFormatter& f) { return f.setFill(NoFill::instance()); }},
        {"the opacity", [](ObjectFormatter& f) { return f.setOpacity(0.5); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a deck of its own, so the edits do not build on each other and the state
        // before is the same red shape every time.
        Formatting f({made({.id = "r", .appearance = filled(0xff0000)})});
        const ObjectFormatState before = f.select({"r"});
        EXPECT_EQ(f.formatter.state(), before) << "the same selection reads the same state";
        ASSERT_TRUE(c.edit(f.formatter));
        EXPECT_NE(f.formatter.state(), before);
        // Undo has to bring back an equal state, not merely a similar look. A field of the state
        // that kept something from the edit would fail here.
        EXPECT_TRUE(f.controller.undo());
        EXPECT_EQ(f.formatter.state(), before);
    }
}

TEST(ObjectFormatState, RoundRectRadiusComesFromItsAdjustValue)
{
    // The second shape names its adjust value "adj1" where the corner radius edit writes "adj";
    // the state must understand both names.
    Formatting f({made({.id = "rr", .frame = EmuFrame(0, 0, 2000000, 1000000), .preset = "roundRect"}),
                  made({.id = "rr2",
                        .frame = EmuFrame(0, 0, 2000000, 1000000),
                        .preset = "roundRect",
                        .adjusts = {{QStringLiteral("adj1"), 50000}}})});
    // The radius is the adjust value in 100000ths of the shorter side, here 1000000. Without a
    // value of its own the shape uses the preset's default of 16667, which gives 166670; 50000
    // gives 500000.
    EXPECT_EQ(f.select({"rr"}).cornerRadius, 166670);
    EXPECT_EQ(f.select({"rr2"}).cornerRadius, 500000);
    EXPECT_FALSE(f.select({"rr", "rr2"}).cornerRadius);
    // A roundRect keeps its radius in its geometry and not in its appearance, so edits must write
    // it there too.
    EXPECT_EQ(ObjectFormatter::cornerMode(*f.object("rr")), CornerMode::adjust);
}

TEST(ObjectFormatState, TextFrameIsCommonAsAWhole)
{
    BodyProps a;
    a.anchor = TextAnchor::middle;
    a.insetLeft = 1000;
    a.columns = 2;
    // The two differ in the left inset alone, which is enough to make the text frames unequal.
    BodyProps b = a;
    b.insetLeft = 2000;
    Formatting f({made({.id = "a", .text = textWith(a)}), made({.id = "b", .text = textWith(b)}),
                  made({.id = "c", .text = textWith(a)})});
    ObjectFormatState s = f.select({"a", "b"});
    EXPECT_TRUE(s.hasText);
    // Anchor, insets and autofit are shown together or not at all, so a difference in one inset
    // hides the anchor as well. The column count is compared by itself and still shows 2.
    EXPECT_FALSE(s.anchor) << "the anchors agree, the frames do not";
    EXPECT_FALSE(s.insets);
    EXPECT_FALSE(s.autofit);
    EXPECT_EQ(s.columns, 2);
    s = f.select({"a", "c"});
    EXPECT_EQ(s.anchor, TextAnchor::middle);
    ASSERT_TRUE(s.insets);
    EXPECT_EQ(s.insets->left, 1000);
}

TEST(ObjectFormatState, UnsetFillUnderAPlaceholderKeepsItsThemeColour)
{
    // The same role and index on the layout's shape and on the slide's shape tie the two together,
    // so values the slide's shape leaves unset come from the layout's.
    const PlaceholderLink link{PlaceholderRole::body, 1};
    ObjectBase layoutBase = real::baseIn(QStringLiteral("l1"), EmuFrame(0, 0, 1000, 1000));
    layoutBase.placeholder = link;
    auto accent = std::make_shared<AppearanceProps>();
    accent->fill = ColorFill::make(ThemeColor::make(ThemeColorRole::accent2));
    layoutBase.appearance = accent;
    const auto layoutShape = makeRef<ShapeObject>(QStringLiteral("lp"), layoutBase,
                                                  PresetGeometry::make(QStringLiteral("rect")));
    ObjectBase slideBase = real::baseIn(QStringLiteral("s1"), EmuFrame(0, 0, 1000, 1000));
    slideBase.placeholder = link;
    const auto slideShape = makeRef<ShapeObject>(QStringLiteral("sp"), slideBase,
                                                 PresetGeometry::make(QStringLiteral("rect")));
    // Assembled entity by entity, because the inheritance runs from slide s1 to layout l1, and l1
    // must hold the placeholder shape "lp".
    DocumentState document(real::unchecked({
        real::root({QStringLiteral("s1")}, {QStringLiteral("m1")}),
        real::theme(QStringLiteral("t1")),
        real::master(QStringLiteral("m1"), QStringLiteral("t1"), {QStringLiteral("l1")}),
        real::layout(QStringLiteral("l1"), QStringLiteral("m1"), {QStringLiteral("lp")}),
        real::slide(QStringLiteral("s1"), QStringLiteral("l1"), {QStringLiteral("sp")}),
        layoutShape,
        slideShape,
    }));
    // Declared before the controller, which keeps a pointer to it, so that the clock is destroyed
    // last.
    ManualEditorClock clock;
    EditorController controller(document, {.clock = &clock});
    controller.setSlide(QStringLiteral("s1"));
    controller.select(ids({"sp"}), std::nullopt);
    const ObjectFormatState s = ObjectFormatter(controller).state();
    // The state carries the fill twice: fillValue keeps the reference to the theme role, so a
    // panel can mark the theme colour, while fillColor holds the fixed colour it resolves to.
    ASSERT_TRUE(s.fillValue);
    ASSERT_TRUE(s.fillValue->isTheme());
    EXPECT_EQ(s.fillValue->as<ThemeColor>().role, ThemeColorRole::accent2);
    ASSERT_TRUE(s.fillColor) << "the resolved colour is fixed";
}

TEST(ObjectFormatter, SetFillChangesOnlyFillableTargetsAsOneStepAndSameFillChangesNothing)
{
    Formatting f({pictureAt(QStringLiteral("pic"), EmuFrame(0, 0, 100, 100)), made({.id = "r"})});
    f.select({"pic", "r"});
    const Ref<Fill> red = ColorFill::make(FixedColor::make(0xff0000));
    // The picture cannot take a fill and is passed over without failing the edit. The step's name
    // counts only the changed object, hence 1 with two selected.
    EXPECT_TRUE(f.formatter.setFill(red));
    EXPECT_EQ(f.undoSteps(), 1u);
    EXPECT_EQ(f.document.history().undoList().back().change.name(), ChangeName(EditName::formatObjects, 1));
    EXPECT_TRUE(fillEquals(f.look("r").fill, red));
    EXPECT_FALSE(f.look("pic").fill);
    EXPECT_EQ(f.formatter.state().fillKind, FillKind::solid);

    // This is a new fill object with the same colour, so the comparison must go by value and not
    // by pointer.
    EXPECT_FALSE(f.formatter.setFill(ColorFill::make(FixedColor::make(0xff0000))));
    EXPECT_EQ(f.undoSteps(), 1u) << "an edit changing nothing leaves no step";
    EXPECT_TRUE(f.controller.undo());
    // Undo brings the fill back to unset, not to an explicit "no fill".
    EXPECT_FALSE(f.look("r").fill);
}

TEST(ObjectFormatter, ClampsOpacityRadiusAndTextFrameValues)
{
    Formatting f({made({.id = "r"}), made({.id = "rr", .frame = EmuFrame(0, 0, 1000000, 400000), .preset = "roundRect"}),
                  made({.id = "t", .text = textWith({})})});
    f.select({"r"});
    // Opacity is held between 0 and 1: 1.7 is stored as 1, -0.2 as 0, and 0.4 passes unchanged.
    for (const auto& [given, stored] : std::vector<std::pair<double, double>>{{1.7, 1.0}, {-0.2, 0.0}, {0.4, 0.4}}) {
        f.formatter.setOpacity(given);
        EXPECT_EQ(f.look("r").opacity, stored) << given;
    }
    // A plain rectangle stores its radius in the appearance, and a negative one becomes 0.
    f.formatter.setCornerRadius(-5);
    EXPECT_EQ(f.look("r").cornerRadius, 0);

    f.select({"rr"});
    // The shorter side is 400000, so a radius of 100000 is 25000 in 100000ths. A radius of 300000
    // would be 75000 but is capped at 50000, which is half the shorter side. The appearance must
    // stay without a radius, or the shape would carry two.
    for (const auto& [radius, adjust] : std::vector<std::pair<int64_t, int64_t>>{{100000, 25000}, {300000, 50000}}) {
        EXPECT_TRUE(f.formatter.setCornerRadius(radius));
        const auto& geometry = static_cast<const ShapeObject&>(*f.object("rr")).geometry()->as<PresetGeometry>();
        EXPECT_EQ(geometry.name, QStringLiteral("roundRect"));
        EXPECT_EQ(geometry.adjusts, (PresetAdjusts{{QStringLiteral("adj"), adjust}})) << radius;
        EXPECT_FALSE(f.look("rr").cornerRadius);
    }

    f.select({"t"});
    // Looks the object up again on each call and returns a copy, because an edit replaces the
    // object in the document and an earlier reference would show the old values.
    const auto props = [&] { return *static_cast<const ShapeObject&>(*f.object("t")).text()->props; };
    // Columns are held between 1 and 16, so 40 becomes 16 and 0 becomes 1.
    f.formatter.setBody({.columns = 40});
    EXPECT_EQ(props().columns, 16);
    f.formatter.setBody({.columns = 0});
    EXPECT_EQ(props().columns, 1);
    // The space between columns has an upper limit of 3600000 EMU.
    f.formatter.setBody({.columnSpacing = 5000000});
    EXPECT_EQ(props().columnSpacing, 3600000);
    // Only the fields given are written; the column count set earlier survives this edit.
    f.formatter.setBody({.anchor = TextAnchor::bottom, .insetTop = 7});
    EXPECT_EQ(props().anchor, TextAnchor::bottom);
    EXPECT_EQ(props().insetTop, 7);
    EXPECT_EQ(props().columns, 1) << "what is not given stays";
    const size_t steps = f.undoSteps();
    // Giving a value the text frame already has changes nothing, so no step is recorded even
    // though other fields were left out.
    EXPECT_FALSE(f.formatter.setBody({.anchor = TextAnchor::bottom}));
    EXPECT_EQ(f.undoSteps(), steps);
}

TEST(ObjectFormatter, StrokeAndArrowsKeepWhatIsNotGiven)
{
    auto look = std::make_shared<AppearanceProps>();
    auto stroke = std::make_shared<StrokeProps>();
    // The connector starts with a head at one end and a width, so the edits below can show that
    // they leave the other fields alone.
    stroke->headEnd = ArrowHead{ArrowType::oval};
    stroke->width = 25400;
    look->stroke = stroke;
    auto connector = real::connector(QStringLiteral("c"), QStringLiteral("s1"), std::nullopt);
    connector = connector->withAppearance(look);
    Formatting f({connector});
    f.select({"c"});
    // An empty optional means "keep this end", which is different from ArrowType::none, which
    // takes the arrow away.
    EXPECT_TRUE(f.formatter.setArrows(std::nullopt, ArrowType::triangle));
    EXPECT_EQ(f.look("c").stroke->headEnd, ArrowHead{ArrowType::oval});
    EXPECT_EQ(f.look("c").stroke->tailEnd, ArrowHead{ArrowType::triangle});
    // The state's end arrow is the line's tailEnd and its start arrow is the line's headEnd;
    // swapping the two would turn every connector round in the panel.
    EXPECT_EQ(f.formatter.state().endArrow, ArrowType::triangle);
    EXPECT_EQ(f.formatter.state().startArrow, ArrowType::oval);

    auto thin = std::make_shared<StrokeProps>();
    thin->width = 12700;
    // The given stroke is laid over the present one: only its width is set, so the oval head
    // stays.
    EXPECT_TRUE(f.formatter.setStroke(thin));
    EXPECT_EQ(f.look("c").stroke->width, 12700);
    EXPECT_EQ(f.look("c").stroke->headEnd, ArrowHead{ArrowType::oval});
    EXPECT_TRUE(f.formatter.setArrows(ArrowType::none, std::nullopt));
    // Taking an arrow away stores an explicit "none" and not an unset field, so no inherited arrow
    // can come back in its place.
    EXPECT_EQ(f.look("c").stroke->headEnd, ArrowHead{ArrowType::none});

    // The helper's connector is already straight, so this leaves no step. The elbow edit after it
    // has a step name of its own, editConnector.
    EXPECT_FALSE(f.formatter.setConnectorKind(ConnectorKind::straight)) << "already straight";
    EXPECT_TRUE(f.formatter.setConnectorKind(ConnectorKind::elbow));
    EXPECT_EQ(f.lastStep(), ChangeName(EditName::editConnector, 1).toString());
    EXPECT_EQ(f.formatter.state().connectorKind, ConnectorKind::elbow);
}

TEST(ObjectFormatter, BeginAndEndMakeOneStep)
{
    Formatting f({made({.id = "a"}), made({.id = "b"})});
    f.select({"a", "b"});
    // A second begin joins the step that is already open, and the first end closes it; the second
    // end then does nothing. Callers need not pair the calls exactly.
    f.formatter.begin();
    f.formatter.begin();
    for (double opacity : {0.2, 0.5, 0.7})
        EXPECT_TRUE(f.formatter.setOpacity(opacity));
    f.formatter.end();
    f.formatter.end();
    EXPECT_EQ(f.undoSteps(), 1u);
    // The count is of the objects changed, 2, and not of the three opacity values written to each.
    EXPECT_EQ(f.document.history().undoList().back().change.name(), ChangeName(EditName::formatObjects, 2));
    EXPECT_EQ(f.look("a").opacity, 0.7);
    EXPECT_TRUE(f.controller.undo());
    EXPECT_FALSE(f.look("a").opacity) << "one undo takes back the whole drag";
    EXPECT_TRUE(f.formatter.setOpacity(0.3));
    // The undone step no longer counts, and the new edit makes a step of its own because the
    // bracket was closed. Had it stayed open, later edits would go on joining it.
    EXPECT_EQ(f.undoSteps(), 1u);
}

TEST(ObjectFormatter, ChartsTakeOnlyTheReset)
{
    ObjectBase base = real::baseIn(QStringLiteral("s1"));
    // The chart is given a fill of its own so that the reset below has something to clear.
    base.appearance = filled(0x00ff00);
    const auto chart = makeRef<ChartObject>(QStringLiteral("ch"), base, makeRef<ChartModel>(ChartModel{}));
    Formatting f({chart, made({.id = "r", .appearance = filled(0x0000ff)})});
    f.select({"ch"});
    EXPECT_FALSE(f.formatter.state().canFill);
    EXPECT_FALSE(f.formatter.state().canStroke);
    EXPECT_TRUE(f.formatter.state().canReset);
    // A selection with no fitting target makes each edit return false without a step, so a caller
    // need not ask canFill first.
    EXPECT_FALSE(f.formatter.setFill(ColorFill::make(FixedColor::make(0xff0000))));
    EXPECT_FALSE(f.formatter.setOpacity(0.5));
    EXPECT_EQ(f.undoSteps(), 0u);
    // The reset takes both the chart and the shape, unlike the other appearance edits, so its step
    // counts 2.
    f.select({"ch", "r"});
    EXPECT_TRUE(f.formatter.resetAppearance());
    EXPECT_EQ(f.lastStep(), ChangeName(EditName::resetFormat, 2).toString());
    EXPECT_TRUE(f.look("ch").isEmpty());
    EXPECT_TRUE(f.look("r").isEmpty());
    // Both appearances are already empty, so there is nothing left to reset.
    EXPECT_FALSE(f.formatter.resetAppearance());
}

TEST(ObjectFormatter, ChangeShapeDropsAdjustValuesAndLeavesOtherKinds)
{
    Formatting f({made({.id = "rr", .preset = "roundRect", .adjusts = {{QStringLiteral("adj"), 100}}}),
                  pictureAt(QStringLiteral("pic"), EmuFrame(0, 0, 100, 100))});
    f.select({"rr", "pic"});
    // An adjust value means something only for its own preset, so the 100 of the roundRect is
    // dropped and the ellipse starts with its defaults. The picture has no preset to change and is
    // not counted.
    EXPECT_TRUE(f.formatter.changeShape(QStringLiteral("ellipse")));
    EXPECT_EQ(f.lastStep(), ChangeName(EditName::changeShape, 1).toString());
    const auto& geometry = static_cast<const ShapeObject&>(*f.object("rr")).geometry()->as<PresetGeometry>();
    EXPECT_EQ(geometry.name, QStringLiteral("ellipse"));
    EXPECT_TRUE(geometry.adjusts.empty());
    // The shape is already an ellipse and the picture is no target, so nothing changes and the
    // answer is false.
    EXPECT_FALSE(f.formatter.changeShape(QStringLiteral("ellipse")));
}

TEST(ObjectFormatter, FormatPainterPastesLineWithoutHeadsOntoAPictureAndKeepsItsFill)
{
    // The source sets a fill, line, arrow head, opacity, radius and shadow together, so that one
    // paste shows which of them each kind of target takes.
    auto look = std::make_shared<AppearanceProps>();
    look->fill = ColorFill::make(FixedColor::make(0xff0000));
    auto stroke = std::make_shared<StrokeProps>();
    stroke->fill = ColorFill::make(FixedColor::make(0x00ff00));
    stroke->width = 38100;
    stroke->tailEnd = ArrowHead{ArrowType::triangle};
    look->stroke = stroke;
    look->opacity = 0.6;
    look->cornerRadius = 5000;
    look->shadow = makeRef<OuterShadow>(OuterShadow{true, FixedColor::make(0x102030), 38100, 25400, 50800});
    // The picture gets a fill different from the source's, otherwise keeping it and replacing it
    // would look the same.
    auto picLook = std::make_shared<AppearanceProps>();
    picLook->fill = ColorFill::make(FixedColor::make(0x123456));
    Formatting f({made({.id = "src", .appearance = look}), pictureAt(QStringLiteral("pic"), EmuFrame(0, 0, 100, 100), picLook),
                  made({.id = "ell", .preset = "ellipse"})});
    f.select({"src"});
    const auto sample = f.formatter.sampleFormat();
    ASSERT_TRUE(sample);
    EXPECT_EQ(sample->appearance->stroke->width, 38100);
    // The source never set a dash. The sample is taken from the resolved line, so the paste gives
    // the same look to a target that would inherit something else.
    EXPECT_TRUE(sample->appearance->stroke->dash) << "unset line fields come from the resolved line";
    // The source shape has no text, so there is no character formatting to take along.
    EXPECT_FALSE(sample->runProps);

    f.select({"pic", "ell"});
    // One sample goes to two kinds of target, and each takes only what fits it: the picture takes
    // all but the fill and the arrow head, the ellipse all but the radius and the arrow head.
    // Parts that do not fit are left out without stopping the rest.
    EXPECT_TRUE(f.formatter.pasteFormat(*sample));
    const AppearanceProps& pic = f.look("pic");
    EXPECT_TRUE(fillEquals(pic.fill, picLook->fill)) << "a picture keeps its fill";
    EXPECT_EQ(pic.stroke->width, 38100);
    EXPECT_FALSE(pic.stroke->tailEnd) << "no arrow heads off a connector";
    EXPECT_EQ(pic.opacity, 0.6);
    EXPECT_EQ(pic.cornerRadius, 5000);
    for (const char* id : {"pic", "ell"}) {
        ASSERT_TRUE(f.look(id).shadow) << id;
        // Compares the shadows by value, since the target may hold an equal shadow and not the
        // same object.
        EXPECT_EQ(*f.look(id).shadow, *look->shadow) << id << " takes the shadow";
    }
    EXPECT_TRUE(fillEquals(f.look("ell").fill, look->fill));
    EXPECT_FALSE(f.look("ell").cornerRadius) << "an ellipse has no corner radius";
    // Both targets change in one step, so a single undo takes back the whole paste.
    EXPECT_EQ(f.undoSteps(), 1u);
    // With nothing selected there is no source to sample, and the result is empty.
    f.select({});
    EXPECT_FALSE(f.formatter.sampleFormat());
}

TEST(ObjectFormatter, SetShadowNoneInherits)
{
    auto look = std::make_shared<AppearanceProps>();
    // An explicit "no shadow" hides any inherited one and counts as a value the object has set.
    look->shadow = OuterShadow::none();
    Formatting f({made({.id = "a", .appearance = look})});
    f.select({"a"});
    // A null shadow removes the object's own setting, so the inherited one applies again. It was
    // the only field set, which leaves the appearance empty, and a second call finds nothing to
    // remove.
    EXPECT_TRUE(f.formatter.setShadow(nullptr));
    EXPECT_TRUE(f.look("a").isEmpty());
    EXPECT_FALSE(f.formatter.setShadow(nullptr));
}

} // namespace object_formatter_test
