// Reading ODP master pages: masters against layouts, the masters record,
// master copies on layout pages, slide size, themes and their record values.
#include "formats/odp/read/odp_reader.h"
#include "formats/odp/odp_theme_annotation.h"
#include "formats/tests/odp_deck_fixture.h"
#include "model/document/document_root.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/objects/layout.h"
#include "model/objects/master.h"
#include "model/theme/named_style.h"
#include "model/style/appearance_props.h"
#include "model/style/color.h"
#include "model/style/color_map.h"
#include "model/style/fill.h"
#include "model/theme/deck_theme.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace odp_masters_test {

using namespace pellavo::formats;
using namespace pellavo::formats::testing;
namespace model = pellavo::model;
using Json = OdpThemeAnnotation::Json;

namespace {

// Runs the whole reader on a package made from the given snippets. The package is gone once this
// returns, so the tests work from the document and its anchors alone.
OdpDocument readDeck(const QByteArray& pages, const QByteArray& styles, const QByteArray& meta = {})
{
    Package package = openPackage(odpPackage(odpContent(pages), styles, meta));
    return OdpReader::read(package);
}

// Inserts the JSON as it stands; a caller whose text may hold an ampersand or a less-than sign has
// to escape it first.
QByteArray record(const QByteArray& json)
{
    return R"~(<meta:user-defined meta:name="pellavo:masters">)~" + json + "</meta:user-defined>";
}

model::Ref<model::DocumentRoot> rootOf(const OdpDocument& document)
{
    return document.presentation.find<model::DocumentRoot>(QStringLiteral("doc"));
}

int countOf(const OdpDocument& document, const QString& feature)
{
    int n = 0;
    for (const CompatItem& item : document.anchors->inventory.items())
        n += item.feature == feature;
    return n;
}

// Keeps the order of layoutsOf, so comparing with a list checks order as well as names.
QStringList layoutNames(const OdpDocument& document, const model::Master& master)
{
    QStringList names;
    for (const auto& layout : document.presentation.layoutsOf(master))
        names.append(layout->name());
    return names;
}

// A has no link and is a master. B names A as its master and so becomes a layout of A, whose name
// and role come from the pellavo attributes rather than from style:name.
const QByteArray kTwoPages = R"~(<style:master-page style:name="A"/><style:master-page style:name="B" pellavo:master="A" pellavo:layout-name="Title" pellavo:layout-role="title"/>)~";

} // namespace

// A slide on page A gets a layout made from A itself, with an empty name and the role other; a
// slide on B gets Title, the layout read from B. Both times A is the sole master.
TEST(OdpMasters, APageNamingItsMasterIsALayoutOfIt)
{
    struct Case {
        const char* slideMaster;
        QStringList layouts;
        QString slideLayout;
        model::LayoutRole role;
    };
    // A's own layout exists, first, only when a slide uses A directly.
    for (const Case& c : {Case{"A", {"", "Title"}, "", model::LayoutRole::other},
                          Case{"B", {"Title"}, "Title", model::LayoutRole::title}}) {
        SCOPED_TRACE(c.slideMaster);
        const OdpDocument document =
            readDeck(R"~(<draw:page draw:master-page-name=")~" + QByteArray(c.slideMaster) + R"~("/>)~", odpStyles(kTwoPages));
        const auto masters = document.presentation.masters();
        ASSERT_EQ(masters.size(), 1U);
        EXPECT_EQ(masters[0]->name(), QStringLiteral("A"));
        EXPECT_EQ(layoutNames(document, *masters[0]), c.layouts);
        const auto layout = document.presentation.layoutOf(*document.presentation.slides().at(0));
        EXPECT_EQ(layout->name(), c.slideLayout);
        EXPECT_EQ(layout->role(), c.role);
        // The anchor leads from the layout back to the style:name of its page, not to its display
        // name: in the second case Title leads to B.
        EXPECT_EQ(*document.anchors->masterPageNames.find(layout->id()), QString::fromLatin1(c.slideMaster));
    }
}

// A link makes a page a layout when its target exists, is another page and has no link itself.
// Each page here breaks one of these conditions, D by naming a page that does not exist, so they
// stay masters in page order.
TEST(OdpMasters, LinksThatNameThePageItselfOrALayoutLeaveMasters)
{
    const OdpDocument document = readDeck(
        "<draw:page/>",
        odpStyles(R"~(<style:master-page style:name="A" pellavo:master="A"/>)~"
                  R"~(<style:master-page style:name="B" pellavo:master="C"/><style:master-page style:name="C" pellavo:master="A"/>)~"
                  R"~(<style:master-page style:name="D" pellavo:master="Nobody"/>)~"));
    QStringList names;
    for (const auto& master : document.presentation.masters())
        names.append(master->name());
    // C links to A, which links to itself; B names C, which has a link of its own.
    EXPECT_EQ(names, (QStringList{"A", "B", "C", "D"}));
}

TEST(OdpMasters, TheRecordGivesIdsColourMapsAndLayouts)
{
    // The version 2 record is skipped, so its id for A is not used. In the version 1 record A and
    // B claim the same id, and C is a page the styles do not have, with a space in its id and a
    // string for its layouts; neither upsets the rest.
    const QByteArray meta = odpMeta(
        record(R"~({"v":2,"masters":[{"page":"A","id":"never","layouts":[]}]})~")
        + record(R"~({"v":1,"masters":[)~"
                 R"~({"page":"A","id":"m-first","colorMap":{"text1":"light1","background1":"dark1"},"layouts":[{"page":"L","name":"Só título","role":"titleOnly","shared":0,"colorMap":{"text1":"dark2"}}]},)~"
                 R"~({"page":"B","id":"m-first","colorMap":{"text1":"light1","dark1":"light1"},"layouts":[]},)~"
                 R"~({"page":"C","id":"bad id","layouts":"none"}]})~"));
    // The pages carry no link of their own, so L becomes a layout of A through the record alone.
    const OdpDocument document = readDeck(R"~(<draw:page draw:master-page-name="L"/><draw:page draw:master-page-name="B"/>)~",
                                          odpStyles(R"~(<style:master-page style:name="A"/><style:master-page style:name="L"/><style:master-page style:name="B"/>)~"),
                                          meta);
    const auto masters = document.presentation.masters();
    ASSERT_EQ(masters.size(), 2U);
    // The first master to claim an id keeps it; the second gets another one.
    EXPECT_EQ(masters[0]->id(), QStringLiteral("m-first"));
    EXPECT_NE(masters[1]->id(), QStringLiteral("m-first"));
    EXPECT_EQ(masters[0]->colorMap().slotOf(model::ThemeColorRole::text1), model::ThemeSlot::light1);
    // dark1 cannot be remapped: the whole map of B is ignored.
    EXPECT_TRUE(masters[1]->colorMap().isStandard());
    const auto layout = document.presentation.layoutOf(*document.presentation.slides().at(0));
    EXPECT_EQ(layout->name(), QStringLiteral("Só título"));
    EXPECT_EQ(layout->role(), model::LayoutRole::titleOnly);
    // The layout's map is held apart from the master's: text1 is dark2 for L while A has light1.
    ASSERT_TRUE(layout->colorMapOverride());
    EXPECT_EQ(layout->colorMapOverride()->slotOf(model::ThemeColorRole::text1), model::ThemeSlot::dark2);
    // No slide uses A directly, so A adds no layout of its own to this list.
    EXPECT_EQ(layoutNames(document, *masters[0]), QStringList{"Só título"});
}

TEST(OdpMasters, RecordsThatAreNoJsonEndTheSearch)
{
    // The second record is valid and would give A the id m-x if the search went on. Broken JSON
    // stops it, whereas a record of another version is passed over.
    const QByteArray meta = odpMeta(record("{not json") + record(R"~({"v":1,"masters":[{"page":"A","id":"m-x","layouts":[]}]})~"));
    const OdpDocument document = readDeck("<draw:page/>", odpStyles(R"~(<style:master-page style:name="A"/>)~"), meta);
    EXPECT_NE(document.presentation.masters().at(0)->id(), QStringLiteral("m-x"));
}

// A layout page may repeat objects of its master. The reader drops them by the shared count in the
// record or by an owner mark on the object, so that the layout keeps just its own objects.
TEST(OdpMasters, MasterCopiesOnLayoutPagesAreDropped)
{
    struct Case {
        const char* name;
        QByteArray layoutObjects;
        QByteArray meta;
        int kept;
    };
    const QByteArray shared3 = odpMeta(record(
        R"~({"v":1,"masters":[{"page":"A","layouts":[{"page":"L","shared":3}]}]})~"));
    // The count takes top-level objects from the start of the page, a group being one. In the
    // first case the group and the next two rects are the 3 shared objects; with the rect, inner
    // group and inner rect inside the group, 6 objects go and the last rect stays.
    const QByteArray group = R"~(<draw:g><draw:rect/><draw:g><draw:rect/></draw:g></draw:g>)~";
    // In the last case the count alone would drop 3 of 3 objects. One owner mark, even one naming
    // the layout, turns the count off and keeps them.
    const Case cases[] = {
        {"counted", group + "<draw:rect/><draw:rect/><draw:rect/>", shared3, 1},
        {"marked", R"~(<draw:rect pellavo:owner="master"/><draw:rect/><draw:rect pellavo:owner="master"/>)~", {}, 1},
        // Marks win over the count: unmarked objects stay.
        {"marks and count", R"~(<draw:rect/><draw:rect/><draw:rect pellavo:owner="layout"/>)~", shared3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With a record, the link from L to A comes from the record; without one, the page has to
        // name its master itself.
        const QByteArray pages = c.meta.isEmpty()
            ? R"~(<style:master-page style:name="A"/><style:master-page style:name="L" pellavo:master="A">)~"
            : R"~(<style:master-page style:name="A"/><style:master-page style:name="L">)~";
        const OdpDocument document =
            readDeck(R"~(<draw:page draw:master-page-name="L"/>)~", odpStyles(pages + c.layoutObjects + "</style:master-page>"), c.meta);
        const auto layout = document.presentation.layoutOf(*document.presentation.slides().at(0));
        EXPECT_EQ(layout->children().size(), size_t(c.kept));
        // Nothing of a dropped copy is left behind, grouped objects included.
        size_t objects = 0;
        // The slide and A have no objects, so the whole presentation must hold as many as the
        // layout kept. A nested object left over from a dropped group would raise the total.
        for (const auto& entity : document.presentation.entities())
            objects += entity->is<model::SlideObject>();
        EXPECT_EQ(objects, size_t(c.kept));
        for (const QString& id : layout->children())
            EXPECT_TRUE(document.anchors->elements.find(id));
    }
}

TEST(OdpMasters, SlideSizeFromPageLayouts)
{
    const auto layoutOf = [](const char* name, const char* width, const char* height) {
        return QByteArray(R"~(<style:page-layout style:name=")~") + name
            + R"~("><style:page-layout-properties fo:page-width=")~" + width + R"~(" fo:page-height=")~" + height
            + R"~("/></style:page-layout>)~";
    };
    struct Case {
        const char* name;
        QByteArray masters;
        QByteArray layouts;
        model::SlideSize size;
        int differs;
    };
    // Sizes are in EMU, 360000 to the centimetre. In the first case 30cm gives 10800000, while
    // 0.5cm gives 180000 and is raised to 914400, one inch. With two sizes the first master's page
    // layout wins, and Q counts as one difference although B and C share it. A width of "wide"
    // cannot be read, so the default of 28 by 21 cm applies: 10080000 by 7560000.
    const Case cases[] = {
        {"clamped", R"~(<style:master-page style:name="A" style:page-layout-name="P"/>)~", layoutOf("P", "30cm", "0.5cm"),
         {10800000, 914400}, 0},
        {"two sizes",
         R"~(<style:master-page style:name="A" style:page-layout-name="P"/><style:master-page style:name="B" style:page-layout-name="Q"/><style:master-page style:name="C" style:page-layout-name="Q"/>)~",
         layoutOf("P", "30cm", "0.5cm") + layoutOf("Q", "28cm", "21cm"), {10800000, 914400}, 1},
        {"none usable", R"~(<style:master-page style:name="A" style:page-layout-name="P"/>)~", layoutOf("P", "wide", "21cm"),
         {10080000, 7560000}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const OdpDocument document = readDeck("<draw:page/>", odpStyles(c.masters, {}, c.layouts));
        EXPECT_EQ(rootOf(document)->slideSize(), c.size);
        EXPECT_EQ(countOf(document, QStringLiteral("slideSizeDiffers")), c.differs);
    }
}

// A master's background comes from the presentation style named after its page with -background
// added; a layout's comes from the drawing-page style that its page names.
TEST(OdpMasters, BackgroundsOfMastersAndLayouts)
{
    const QByteArray styles = odpStyles(
        R"~(<style:master-page style:name="A"/><style:master-page style:name="N"/>)~"
        R"~(<style:master-page style:name="L" pellavo:master="A" draw:style-name="dp1"/>)~",
        R"~(<style:style style:name="A-background" style:family="presentation"><style:graphic-properties draw:fill="solid" draw:fill-color="#336699"/></style:style>)~"
        R"~(<style:style style:name="N-background" style:family="presentation"><style:graphic-properties draw:fill="none"/></style:style>)~",
        R"~(<style:style style:name="dp1" style:family="drawing-page"><style:drawing-page-properties draw:fill="solid" draw:fill-color="#ff0000"/></style:style>)~");
    const OdpDocument document = readDeck(R"~(<draw:page draw:master-page-name="L"/>)~", styles);
    const auto masters = document.presentation.masters();
    ASSERT_EQ(masters.size(), 2U);
    ASSERT_TRUE(masters[0]->background());
    EXPECT_TRUE(model::fillEquals(masters[0]->background(), model::ColorFill::make(model::FixedColor::make(0x336699))));
    // A fill of none leaves the master without a background, not with a NoFill object.
    EXPECT_FALSE(masters[1]->background());
    const auto layout = document.presentation.layoutOf(*document.presentation.slides().at(0));
    EXPECT_TRUE(model::fillEquals(layout->background(), model::ColorFill::make(model::FixedColor::make(0xff0000))));
}

TEST(OdpMasters, ThemeColoursAndTheDocumentWideOnes)
{
    // Accent1 is given twice: the later entry wins and the spaces around its value are ignored, so
    // the slot holds 445566. The dark2 value has five digits and is rejected, which leaves the
    // Office colour there. The Accent style holds the same 445566 as a fixed colour beside its
    // theme type.
    const OdpDocument document = readDeck(
        R"~(<draw:page draw:master-page-name="A"/>)~",
        odpStyles(R"~(<style:master-page style:name="A"/><style:master-page style:name="B"><loext:theme loext:name="Mar"><loext:theme-colors>)~"
                  R"~(<loext:color loext:name="accent1" loext:color-value="#112233"/><loext:color loext:name="accent1" loext:color-value=" #445566 "/>)~"
                  R"~(<loext:color loext:name="dark2" loext:color-value="#12345"/><loext:color loext:name="followed-hyperlink" loext:color-value="#abcdef"/>)~"
                  R"~(</loext:theme-colors></loext:theme></style:master-page>)~",
                  R"~(<style:style style:name="Accent" style:family="graphic"><style:graphic-properties draw:fill="solid" draw:fill-color="#445566">)~"
                  R"~(<loext:fill-complex-color loext:theme-type="accent1"/></style:graphic-properties></style:style>)~"));
    const auto masters = document.presentation.masters();
    ASSERT_EQ(masters.size(), 2U);
    const auto first = document.presentation.themeOf(*masters[0]);
    const auto second = document.presentation.themeOf(*masters[1]);
    // A has no theme of its own, so it gets an empty name and the Office colours, not the theme of
    // B.
    EXPECT_EQ(first->name(), QString());
    EXPECT_EQ(first->colors(), model::ThemeColors::office());
    EXPECT_EQ(second->name(), QStringLiteral("Mar"));
    const model::ThemeColors& colors = second->colorsOrOffice();
    EXPECT_EQ(colors.rgbOf(model::ThemeSlot::accent1), 0x445566);
    EXPECT_EQ(colors.rgbOf(model::ThemeSlot::followedHyperlink), 0xabcdef);
    EXPECT_EQ(colors[model::ThemeSlot::dark2], model::ThemeColors::office()[model::ThemeSlot::dark2]);
    EXPECT_TRUE(document.anchors->elements.find(second->id()));
    // The first master with theme colours gives them to the whole document: a common style
    // whose fill is the theme's accent follows the theme, not a fixed colour.
    model::Ref<model::NamedStyle> accent;
    // The style is searched by name; accent stays null if none matches, which the assertion below
    // catches.
    for (const auto& entity : document.presentation.entities())
        if (const auto named = model::entityCast<model::NamedStyle>(entity); named && named->name() == u"Accent")
            accent = named;
    ASSERT_TRUE(accent && accent->appearance() && accent->appearance()->fill);
    EXPECT_EQ(accent->appearance()->fill->toString(), "ColorFill(ThemeColor(accent1))")
        << "the common style's fill did not follow the document's theme";
}

TEST(OdpMasters, ThemeRecordValuesAndTheDefaultFont)
{
    Json backgrounds = Json::array();
    // Forty fills go in, but a theme keeps no more than 32.
    for (int i = 0; i < 40; ++i)
        backgrounds.push_back(Json{{"cor", {{"rgb", i}}}});
    // Themes are keyed by master page name. A has a type scale of 7 entries, one short, and a
    // radius stored as a real number, which reads as 0. B has a number as the second entry of its
    // body font, so the list is refused as a whole and the default font steps in, while its 8
    // sizes and integer radius are taken.
    Json themes = {{"A", {{"heading", Json::array({"Inter", nullptr, "Noto"})},
                          {"typeScale", {4400, 4400, 2400, 2800, 2400, 2000, 1200}},
                          {"backgrounds", backgrounds},
                          {"radius", 8.0}}},
                   {"B", {{"body", Json::array({"Lora", 3})}, {"typeScale", {4400, 4400, 2400, 2800, 2400, 2000, 1200, 6000}}, {"radius", 91440}}}};
    const Json annotation = {{"v", 1}, {"masters", Json::array()}, {"themes", themes}};
    // The ampersand is escaped first; in the other order, the ampersand brought in by the
    // less-than escape would be escaped again.
    const OdpDocument document = readDeck(
        "<draw:page/>",
        odpStyles(R"~(<style:master-page style:name="A"/><style:master-page style:name="B"/>)~",
                  R"~(<style:default-style style:family="graphic"><style:text-properties style:font-name="F1"/></style:default-style>)~"),
        odpMeta(record(QByteArray::fromStdString(annotation.dump()).replace("&", "&amp;").replace("<", "&lt;"))));
    const auto masters = document.presentation.masters();
    ASSERT_EQ(masters.size(), 2U);
    const auto a = document.presentation.themeOf(*masters[0]);
    const auto b = document.presentation.themeOf(*masters[1]);
    // The null in the middle becomes an absent value, so Noto keeps the third place.
    EXPECT_EQ(a->headingFont(), (model::ThemeFontSpec{"Inter", std::nullopt, QStringLiteral("Noto")}));
    // No face declaration named F1: the name itself is the family.
    EXPECT_EQ(a->bodyFont(), model::ThemeFontSpec{"F1"});
    EXPECT_FALSE(a->typeScale());
    EXPECT_EQ(a->backgrounds().size(), 32U);
    EXPECT_EQ(a->radius(), 0);
    EXPECT_EQ(b->bodyFont(), model::ThemeFontSpec{"F1"});
    ASSERT_TRUE(b->typeScale());
    // The display size is the eighth entry, the one that A lacks.
    EXPECT_EQ(b->typeScale()->display, 6000);
    EXPECT_EQ(b->radius(), 91440);
}

TEST(OdpMasters, DefaultFontWithoutAnyDefaultStyleIsLiberationSans)
{
    const OdpDocument document = readDeck("<draw:page/>", {});
    const auto theme = document.presentation.themeOf(*document.presentation.masters().at(0));
    EXPECT_EQ(theme->headingFont(), model::ThemeFontSpec{"Liberation Sans"});
    EXPECT_EQ(theme->bodyFont(), model::ThemeFontSpec{"Liberation Sans"});
}

TEST(OdpThemeAnnotation, Fills)
{
    // Builds n stops that sit at 0.0 except the last, which takes the given position: stops(3,
    // 1.0) gives 0.0, 0.0 and 1.0. Repeated positions are thus allowed, and a bad end can be tried
    // by itself.
    const auto stops = [](int n, double last) {
        Json list = Json::array();
        for (int i = 0; i < n; ++i)
            list.push_back(Json::array({i + 1 == n ? last : 0.0, Json{{"rgb", 255}}}));
        return list;
    };
    struct Case {
        const char* name;
        Json value;
        // Null means that the value must be refused.
        model::Ref<model::Fill> expected;
    };
    const auto red = model::FixedColor::make(0xff0000);
    // Some bad fields fall back on their own: opacity 2 is dropped, and a string for cx gives 0.5.
    // The number 16777216 is one above 0xffffff, so the role is used instead. An unknown role, an
    // unknown or non-integer adjustment, a stop at 1.5 or another gradient kind refuses the whole
    // fill. Gradients take 2 to 64 stops. Json::array is spelled out around adjustments because
    // nlohmann turns a list of string-first pairs into an object.
    const Case cases[] = {
        {"none", {{"nada", true}}, model::NoFill::instance()},
        {"colour with opacity", {{"cor", {{"rgb", 0xff0000}, {"o", 0.5}}}},
         model::ColorFill::make(model::FixedColor::make(0xff0000, 0.5))},
        {"opacity out of range", {{"cor", {{"rgb", 0xff0000}, {"o", 2}}}}, model::ColorFill::make(red)},
        {"rgb too big falls to the role",
         {{"cor", {{"rgb", 16777216}, {"t", "accent2"}, {"a", Json::array({Json::array({"lumMod", 75000})})}}}},
         model::ColorFill::make(model::makeRef<model::ThemeColor>(
             model::ThemeColorRole::accent2,
             std::vector<model::ColorAdjustment>{{model::ColorAdjustmentKind::lumMod, 75000}}))},
        {"unknown adjustment", {{"cor", {{"t", "accent2"}, {"a", Json::array({Json::array({"unknown", 1})})}}}}, nullptr},
        {"real adjustment", {{"cor", {{"t", "accent2"}, {"a", Json::array({Json::array({"lumMod", 1.5})})}}}}, nullptr},
        {"bad colour", {{"cor", {{"t", "accent9"}}}}, nullptr},
        {"gradient", {{"gradiente", "radial"}, {"pontos", stops(2, 1.0)}, {"angulo", 45}, {"cx", "x"}},
         model::GradientFill::make(model::GradientKind::radial,
                                   {{0.0, model::FixedColor::make(255)}, {1.0, model::FixedColor::make(255)}}, 45.0,
                                   0.5, 0.5)},
        {"one stop", {{"gradiente", "linear"}, {"pontos", stops(1, 1.0)}}, nullptr},
        {"65 stops", {{"gradiente", "linear"}, {"pontos", stops(65, 1.0)}}, nullptr},
        {"64 stops", {{"gradiente", "linear"}, {"pontos", stops(64, 1.0)}},
         [] {
             // The 63 stops at 0.0 and the one at 1.0 match what stops(64, 1.0) builds. The JSON
             // has no angle or centre, so the reader's defaults must equal those of make.
             std::vector<model::ColorStop> expected(63, {0.0, model::FixedColor::make(255)});
             expected.push_back({1.0, model::FixedColor::make(255)});
             return model::GradientFill::make(model::GradientKind::linear, std::move(expected));
         }()},
        {"stop past the end", {{"gradiente", "linear"}, {"pontos", stops(2, 1.5)}}, nullptr},
        {"other kind", {{"gradiente", "conic"}, {"pontos", stops(2, 1.0)}}, nullptr},
        {"not an object", Json::array(), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto fill = OdpThemeAnnotation::fill(c.value);
        if (!c.expected) {
            EXPECT_FALSE(fill);
            continue;
        }
        ASSERT_TRUE(fill);
        EXPECT_TRUE(model::fillEquals(fill, c.expected)) << fill->toString().toStdString();
    }
}

// A theme's background fills written to the masters record read back as the same fills;
// what the record cannot hold is not written (the generator records the loss).
TEST(OdpThemeAnnotation, BackgroundFillsWrittenReadBack)
{
    const auto accent = [](std::vector<model::ColorAdjustment> adjustments) {
        return model::makeRef<model::ThemeColor>(model::ThemeColorRole::accent2, std::move(adjustments));
    };
    // The radial gradient has its centre at 0.25 and 0.75, so swapping the two coordinates on the
    // way would show. The theme colour is tried with and without adjustments, the fixed one with
    // and without opacity.
    const model::Ref<model::Fill> kept[] = {
        model::NoFill::instance(),
        model::ColorFill::make(model::FixedColor::make(0x336699)),
        model::ColorFill::make(model::FixedColor::make(0x336699, 0.5)),
        model::ColorFill::make(accent({})),
        model::ColorFill::make(accent({{model::ColorAdjustmentKind::lumMod, 75000}, {model::ColorAdjustmentKind::lumOff, 25000}})),
        model::GradientFill::make(model::GradientKind::linear,
                                  {{0.0, model::FixedColor::make(0xff0000)}, {1.0, accent({})}}, 45.0),
        model::GradientFill::make(model::GradientKind::radial,
                                  {{0.0, model::FixedColor::make(0xff0000, 0.25)}, {0.4, model::FixedColor::make(0)},
                                   {1.0, model::FixedColor::make(0xffffff)}},
                                  0.0, 0.25, 0.75),
    };
    for (const auto& fill : kept) {
        SCOPED_TRACE(fill->toString().toStdString());
        // Writing and reading are checked as separate steps, so a failure tells whether the fill
        // was not written, not read back or read differently.
        const auto encoded = OdpThemeAnnotation::encodeFill(*fill);
        ASSERT_TRUE(encoded) << "not written";
        const auto back = OdpThemeAnnotation::fill(*encoded);
        ASSERT_TRUE(back) << "written but not read back: " << encoded->dump();
        EXPECT_TRUE(model::fillEquals(back, fill)) << back->toString().toStdString() << " from " << encoded->dump();
    }
    // One adjustment that cannot be written makes the whole fill unwritable, even when it sits in
    // a single gradient stop beside a good one.
    EXPECT_FALSE(OdpThemeAnnotation::encodeFill(
        *model::ColorFill::make(accent({{model::ColorAdjustmentKind::unknown, 1}}))));
    EXPECT_FALSE(OdpThemeAnnotation::encodeFill(*model::GradientFill::make(
        model::GradientKind::linear, {{0.0, model::FixedColor::make(0)}, {1.0, accent({{model::ColorAdjustmentKind::unknown, 1}})}})));
}

TEST(OdpThemeAnnotation, FontsTypeScalesAndRadius)
{
    // The first entry must be a string. A wrong type after it refuses the whole list instead of
    // being skipped, whereas null, as in the theme test above, counts as an absent name.
    EXPECT_EQ(OdpThemeAnnotation::fontSpec(Json::array({"A"})), model::ThemeFontSpec{"A"});
    EXPECT_EQ(OdpThemeAnnotation::fontSpec(Json::array({"A", "B"})), (model::ThemeFontSpec{"A", QStringLiteral("B")}));
    EXPECT_FALSE(OdpThemeAnnotation::fontSpec(Json::array()));
    EXPECT_FALSE(OdpThemeAnnotation::fontSpec(Json::array({"A", false})));
    EXPECT_FALSE(OdpThemeAnnotation::fontSpec(Json::array({1})));
    // A scale needs 8 integers from 1 to 400000. This one holds both ends of the range; the bad
    // ones miss by one at either end, lack an entry or hold a fraction.
    const Json good = {1, 2, 3, 4, 5, 6, 7, 400000};
    EXPECT_TRUE(OdpThemeAnnotation::typeScale(good));
    for (const Json& bad : {Json{1, 2, 3, 4, 5, 6, 7, 0}, Json{1, 2, 3, 4, 5, 6, 7, 400001}, Json{1, 2, 3, 4, 5, 6, 7},
                            Json{1, 2, 3, 4, 5, 6, 7, 8.5}})
        EXPECT_FALSE(OdpThemeAnnotation::typeScale(bad)) << bad.dump();
    EXPECT_EQ(OdpThemeAnnotation::radius(Json(12700)), 12700);
    // 8.0 is a whole value but is stored as a real number, so it gives 0 just as the string does.
    EXPECT_EQ(OdpThemeAnnotation::radius(Json(8.0)), 0);
    EXPECT_EQ(OdpThemeAnnotation::radius(Json("8")), 0);
}

} // namespace odp_masters_test
