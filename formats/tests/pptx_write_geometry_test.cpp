/*
 * Compares the markup PptxWrite produces with literal XML, then parses some of it again and
 * compares model values. The literal checks match whole strings, so attribute order, element order
 * and omitted defaults count as much as the numbers do. Helpers build model objects with known
 * contents, and a small holder supplies a writer with the names and refs it is built from. The
 * read-back tests wrap the written fragments in hand-made slide or presentation markup, because
 * the writer calls used here give only the inner elements. Lengths are in EMU on the model side,
 * while the markup has its own units for angles, opacity and guide positions.
 */
#include "formats/pptx/pptx_names.h"
#include "formats/pptx/read/pptx_reader.h"
#include "formats/pptx/pptx_write_refs.h"
#include "formats/pptx/pptx_xml.h"
#include "formats/pptx/write/pptx_write.h"

#include "model/document/document_root.h"
#include "model/document/slide.h"
#include "model/geometry/emu_frame.h"
#include "model/geometry/emu_rect.h"
#include "model/geometry/path_builder.h"
#include "model/objects/connector_object.h"
#include "model/objects/group_object.h"
#include "model/objects/image_object.h"
#include "model/objects/shape_object.h"
#include "model/shapes/shape_definition.h"
#include "model/shapes/shape_geometry.h"
#include "model/style/appearance_props.h"
#include "model/style/color.h"
#include "model/style/fill.h"
#include "model/style/outer_shadow.h"
#include "model/style/stroke_props.h"

#include "pptx_no_refs.h"

#include "pptx_tree_fixture.h"
#include "xml_test_support.h"

#include <optional>

namespace pptx_write_geometry_test {

using namespace pellavo::formats;
using namespace pellavo::formats::testing;
using pellavo::model::AdjustHandleDef;
using pellavo::model::AppearanceProps;
using pellavo::model::ColorFill;
using pellavo::model::ConnectionSiteDef;
using pellavo::model::ConnectorKind;
using pellavo::model::ConnectorObject;
using pellavo::model::EmuFrame;
using pellavo::model::EmuRect;
using pellavo::model::FixedColor;
using pellavo::model::GroupObject;
using pellavo::model::GuideDef;
using pellavo::model::ImageObject;
using pellavo::model::ObjectBase;
using pellavo::model::OoxmlGeometry;
using pellavo::model::OuterShadow;
using pellavo::model::PathCommandDef;
using pellavo::model::PathCommandDefKind;
using pellavo::model::PathFillMode;
using pellavo::model::PathGeometry;
using pellavo::model::PictureFill;
using pellavo::model::PresetGeometry;
using pellavo::model::Ref;
using pellavo::model::ShapeDefinition;
using pellavo::model::ShapeObject;
using pellavo::model::ShapePathDef;
using pellavo::model::SlideGuide;
using pellavo::model::StrokeProps;
using pellavo::model::TextRectDef;

namespace {

// Refs that give no id: only picture fills need one here.
using NoIds = pellavo::formats::testing::NoWriteRefs;

// Each test, or each case in a loop, makes its own, so names or refs used in one cannot affect the
// text expected in another.
struct Writer {
    // Members are initialised in declaration order and write is built from names and refs, so both
    // must stay above it.
    PptxNames names;
    NoIds refs;
    PptxWrite write{names, refs};
};

// A null element becomes a marker text, so a writer that returns nothing fails the string
// comparison with a readable message instead of crashing the test run.
QString textOf(const XElementPtr& element)
{
    return element ? element->toXmlString() : QStringLiteral("(nothing)");
}

// Dereferences without a null check, unlike textOf, so pass it only calls that are sure to return
// an element. UTF-8 bytes are what the read-back tests splice into their markup.
QByteArray bytesOf(const XElementPtr& element)
{
    return element->toXmlString().toUtf8();
}

// Passing std::nullopt leaves the object without a frame of its own, which shapeProperties shows
// by writing no xfrm. The default appearance has nothing set, so no fill, line or effect elements
// follow.
ObjectBase baseWith(std::optional<EmuFrame> frame, Ref<AppearanceProps> appearance = AppearanceProps::empty())
{
    ObjectBase base{.parentId = QStringLiteral("s1"), .frame = frame};
    base.appearance = std::move(appearance);
    return base;
}

// Sets fill, stroke and shadow together, so one shape exercises the three elements that may follow
// the geometry. Two tests share these values: one has their markup spelled out as literals, so a
// change here must be made there too.
Ref<AppearanceProps> fullAppearance()
{
    AppearanceProps appearance;
    appearance.fill = ColorFill::make(FixedColor::make(0x4472C4));
    StrokeProps stroke;
    // Opacity is written in thousandths of a percent: 0.5 becomes an alpha of 50000, while the
    // opaque fill above gets no alpha child.
    stroke.fill = ColorFill::make(FixedColor::make(0x000000, 0.5));
    stroke.width = 12700;
    appearance.stroke = pellavo::model::makeRef<StrokeProps>(stroke);
    OuterShadow shadow;
    shadow.visible = true;
    // The markup holds a distance and a direction instead of offsets. Equal offsets of 38100 give
    // 38100 × √2 = 53881.5, written as 53882, at 45 degrees, written as 45 × 60000 = 2700000.
    // Going back, 53882 at 45 degrees is about 38100.3 per axis, which rounds to the starting
    // value.
    shadow.dx = 38100;
    shadow.dy = 38100;
    shadow.blur = 50800;
    shadow.color = FixedColor::make(0x000000, 0.35);
    appearance.shadow = pellavo::model::makeRef<OuterShadow>(shadow);
    return pellavo::model::makeRef<AppearanceProps>(std::move(appearance));
}

// A definition that uses every list and every command.
ShapeDefinition fullDefinition()
{
    ShapeDefinition definition;
    definition.adjusts = {{"adj", "val 25000"}};
    definition.guides = {{"x1", "*/ w adj 100000"}, {"y1", "+- h 0 x1"}};
    // The leading flag picks the element: false gives ahXY, true gives ahPolar. The first handle
    // sets only its X reference and the second only its angle reference; the std::nullopt entries
    // must produce no attributes at all.
    definition.handles = {
        AdjustHandleDef{false, QStringLiteral("adj"), QStringLiteral("0"), QStringLiteral("50000"), std::nullopt,
                        std::nullopt, std::nullopt, QStringLiteral("x1"), QStringLiteral("t")},
        AdjustHandleDef{true, std::nullopt, std::nullopt, std::nullopt, QStringLiteral("adj"),
                        QStringLiteral("0"), QStringLiteral("21599999"), QStringLiteral("hc"), QStringLiteral("vc")},
    };
    // The angle comes first, then the position, so the first site is at the top centre with angle
    // 3cd4.
    definition.sites = {{"3cd4", "hc", "t"}, {"0", "r", "vc"}};
    definition.textRect = TextRectDef{"x1", "t", "r", "y1"};
    // The three paths differ in what they leave out. Normal fill and a true stroke flag write no
    // attribute, a missing width or height drops just that attribute, and the last path has no
    // commands, so it is written as an empty element.
    definition.paths = {
        ShapePathDef{100, 200, PathFillMode::norm, true,
                     {{PathCommandDefKind::moveTo, {"0", "0"}},
                      {PathCommandDefKind::lineTo, {"x1", "0"}},
                      {PathCommandDefKind::arcTo, {"wd2", "hd2", "cd2", "cd4"}},
                      {PathCommandDefKind::quadTo, {"1", "2", "3", "4"}},
                      {PathCommandDefKind::cubicTo, {"1", "2", "3", "4", "5", "6"}},
                      PathCommandDef::close()}},
        ShapePathDef{std::nullopt, std::nullopt, PathFillMode::none, false,
                     {{PathCommandDefKind::moveTo, {"l", "t"}}, {PathCommandDefKind::lineTo, {"r", "b"}}}},
        ShapePathDef{std::nullopt, 50, PathFillMode::darkenLess, true, {}},
    };
    return definition;
}

} // namespace

// ---------------------------------------------------------------- transforms

TEST(PptxWriteGeometry, TransformsWriteRotationAndFlipsOnlyWhenSet)
{
    // Angles are written in 60000ths of a degree, brought into the range of one turn first: -90
    // becomes 270 × 60000 = 16200000, and 45.5 becomes 2730000. Offsets may be negative and a zero
    // size is still written.
    const struct {
        EmuFrame frame;
        const char* xml;
    } cases[] = {
        {EmuFrame(1, 2, 30, 40), "<a:xfrm><a:off x=\"1\" y=\"2\"/><a:ext cx=\"30\" cy=\"40\"/></a:xfrm>"},
        {EmuFrame(0, 0, 10, 10, -90),
         "<a:xfrm rot=\"16200000\"><a:off x=\"0\" y=\"0\"/><a:ext cx=\"10\" cy=\"10\"/></a:xfrm>"},
        // A full turn is stored as no turn at all.
        {EmuFrame(0, 0, 10, 10, 360), "<a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"10\" cy=\"10\"/></a:xfrm>"},
        {EmuFrame(-5, -6, 0, 0, 45.5, true, true),
         "<a:xfrm rot=\"2730000\" flipH=\"1\" flipV=\"1\"><a:off x=\"-5\" y=\"-6\"/>"
         "<a:ext cx=\"0\" cy=\"0\"/></a:xfrm>"},
        {EmuFrame(914400, 457200, 1828800, 914400, 0, false, true),
         "<a:xfrm flipV=\"1\"><a:off x=\"914400\" y=\"457200\"/><a:ext cx=\"1828800\" cy=\"914400\"/></a:xfrm>"},
    };
    for (const auto& c : cases) {
        Writer w;
        EXPECT_EQ(textOf(w.write.xfrm(c.frame)), c.xml) << c.frame.toString().toStdString();
    }
}

// The optional arguments of xfrm are checked separately: a child rectangle appends chOff and chExt
// after the frame's own off and ext, and the last flag changes the prefix of the outer element to
// p while its children keep a.
TEST(PptxWriteGeometry, GroupsAndGraphicFramesHaveTheirOwnTransforms)
{
    Writer w;
    const EmuRect space{10, 20, 300, 400};
    EXPECT_EQ(textOf(w.write.xfrm(EmuFrame(1, 2, 3, 4, 90), &space)),
              "<a:xfrm rot=\"5400000\"><a:off x=\"1\" y=\"2\"/><a:ext cx=\"3\" cy=\"4\"/>"
              "<a:chOff x=\"10\" y=\"20\"/><a:chExt cx=\"300\" cy=\"400\"/></a:xfrm>");
    EXPECT_EQ(textOf(w.write.xfrm(EmuFrame(1, 2, 3, 4), nullptr, true)),
              "<p:xfrm><a:off x=\"1\" y=\"2\"/><a:ext cx=\"3\" cy=\"4\"/></p:xfrm>");
}

// ---------------------------------------------------------------- geometry

TEST(PptxWriteGeometry, PresetsAlwaysHoldAnAdjustList)
{
    Writer w;
    EXPECT_EQ(textOf(w.write.presetGeometry(*PresetGeometry::make("rect"))),
              "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom>");
    // The adjust values are given with adj2 first but are expected in name order, so the markup
    // does not depend on the order in which a caller lists them.
    EXPECT_EQ(textOf(w.write.presetGeometry(*PresetGeometry::make("wedgeRectCallout",
                                                                    {{"adj2", -62500}, {"adj1", 50000}}))),
              "<a:prstGeom prst=\"wedgeRectCallout\"><a:avLst><a:gd name=\"adj1\" fmla=\"val 50000\"/>"
              "<a:gd name=\"adj2\" fmla=\"val -62500\"/></a:avLst></a:prstGeom>");
}

// The lists for adjusts, guides, handles, sites and paths are written even with nothing in them,
// and a definition without a text rectangle gets the l, t, r, b edges. The full definition then
// pins the order of the lists and the markup of every command kind.
TEST(PptxWriteGeometry, CustomGeometryWritesEveryListEvenWhenEmpty)
{
    Writer w;
    EXPECT_EQ(textOf(w.write.customGeometry(ShapeDefinition{})),
              "<a:custGeom><a:avLst/><a:gdLst/><a:ahLst/><a:cxnLst/><a:rect l=\"l\" t=\"t\" r=\"r\" b=\"b\"/>"
              "<a:pathLst/></a:custGeom>");

    EXPECT_EQ(textOf(w.write.customGeometry(fullDefinition())),
              "<a:custGeom><a:avLst><a:gd name=\"adj\" fmla=\"val 25000\"/></a:avLst>"
              "<a:gdLst><a:gd name=\"x1\" fmla=\"*/ w adj 100000\"/><a:gd name=\"y1\" fmla=\"+- h 0 x1\"/></a:gdLst>"
              "<a:ahLst><a:ahXY gdRefX=\"adj\" minX=\"0\" maxX=\"50000\"><a:pos x=\"x1\" y=\"t\"/></a:ahXY>"
              "<a:ahPolar gdRefAng=\"adj\" minAng=\"0\" maxAng=\"21599999\"><a:pos x=\"hc\" y=\"vc\"/></a:ahPolar>"
              "</a:ahLst>"
              "<a:cxnLst><a:cxn ang=\"3cd4\"><a:pos x=\"hc\" y=\"t\"/></a:cxn>"
              "<a:cxn ang=\"0\"><a:pos x=\"r\" y=\"vc\"/></a:cxn></a:cxnLst>"
              "<a:rect l=\"x1\" t=\"t\" r=\"r\" b=\"y1\"/>"
              "<a:pathLst><a:path w=\"100\" h=\"200\"><a:moveTo><a:pt x=\"0\" y=\"0\"/></a:moveTo>"
              "<a:lnTo><a:pt x=\"x1\" y=\"0\"/></a:lnTo><a:arcTo wR=\"wd2\" hR=\"hd2\" stAng=\"cd2\" swAng=\"cd4\"/>"
              "<a:quadBezTo><a:pt x=\"1\" y=\"2\"/><a:pt x=\"3\" y=\"4\"/></a:quadBezTo>"
              "<a:cubicBezTo><a:pt x=\"1\" y=\"2\"/><a:pt x=\"3\" y=\"4\"/><a:pt x=\"5\" y=\"6\"/></a:cubicBezTo>"
              "<a:close/></a:path>"
              "<a:path fill=\"none\" stroke=\"0\"><a:moveTo><a:pt x=\"l\" y=\"t\"/></a:moveTo>"
              "<a:lnTo><a:pt x=\"r\" y=\"b\"/></a:lnTo></a:path>"
              "<a:path h=\"50\" fill=\"darkenLess\"/></a:pathLst></a:custGeom>");

    // A command given too few arguments is written with 0 where one is missing,
    // as a reader would take it.
    ShapeDefinition shortArgs;
    // The moveTo has x but no y, so y becomes 0; the arcTo has both radii but no angles, so stAng
    // and swAng become 0.
    shortArgs.paths = {ShapePathDef{std::nullopt, std::nullopt, PathFillMode::norm, true,
                                    {{PathCommandDefKind::moveTo, {"5"}}, {PathCommandDefKind::arcTo, {"1", "2"}}}}};
    EXPECT_EQ(textOf(w.write.customGeometry(shortArgs)),
              "<a:custGeom><a:avLst/><a:gdLst/><a:ahLst/><a:cxnLst/><a:rect l=\"l\" t=\"t\" r=\"r\" b=\"b\"/>"
              "<a:pathLst><a:path><a:moveTo><a:pt x=\"5\" y=\"0\"/></a:moveTo>"
              "<a:arcTo wR=\"1\" hR=\"2\" stAng=\"0\" swAng=\"0\"/></a:path></a:pathLst></a:custGeom>");
}

// The expected text is derived from a short path written by the same writer, so this test shows
// that long and short output agree, while the literal markup of the commands is pinned by the
// custom geometry test.
TEST(PptxWriteGeometry, ALongPathIsWrittenAsAShortOneIsAndReadsBack)
{
    // A path of tens of thousands of commands is written from text rather than
    // elements; the markup must be the elements' own, repeated.
    const std::vector<PathCommandDef> pattern = {
        {PathCommandDefKind::moveTo, {"0", "0"}},
        {PathCommandDefKind::lineTo, {"x1", "5"}},
        {PathCommandDefKind::arcTo, {"wd2", "hd2"}},
        {PathCommandDefKind::quadTo, {"1", "2", "3", "4"}},
        {PathCommandDefKind::cubicTo, {"1", "2", "3", "4", "5", "6"}},
        {PathCommandDefKind::lineTo, {"a>b", "7"}},
        {PathCommandDefKind::close, {}},
    };
    // Builds a definition whose first path repeats the pattern and, if odd is not empty, ends in
    // one more lineTo holding it. The second path follows so that whatever comes after the long
    // path's commands is compared as well.
    const auto definition = [&pattern](int repeats, const QString& odd) {
        ShapePathDef path{100, 200, PathFillMode::darkenLess, false, {}};
        for (int i = 0; i < repeats; ++i)
            path.commands.insert(path.commands.end(), pattern.begin(), pattern.end());
        if (!odd.isEmpty())
            path.commands.push_back({PathCommandDefKind::lineTo, {odd, "1"}});
        ShapeDefinition d;
        d.paths = {path, ShapePathDef{std::nullopt, 10, PathFillMode::norm, true, {pattern.front()}}};
        return d;
    };
    Writer w;
    const int repeats = 4000; // 28,000 commands
    // The extra argument covers no extra command, characters that XML must escape, a letter within
    // Latin-1 and one beyond it. The pattern itself holds "a>b", so a character that may or may
    // not be escaped recurs throughout the long path.
    for (const QString& odd : {QString(), QStringLiteral("a&\"b"), QStringLiteral("ü"), QStringLiteral("ж")}) {
        SCOPED_TRACE(odd.toStdString());
        const QString shortText = textOf(w.write.customGeometry(definition(1, odd)));
        const QString once = textOf(w.write.customGeometry(definition(1, QString())));
        // Cuts one round of the pattern out of the short text. The first moveTo starts it and the
        // pattern's only close ends it; 10 is the length of the close tag, so the cut includes it.
        const qsizetype from = once.indexOf(QStringLiteral("<a:moveTo>"));
        const qsizetype to = once.indexOf(QStringLiteral("<a:close/>")) + 10;
        ASSERT_GT(from, 0);
        const QString commands = once.mid(from, to - from);
        QString expected = shortText;
        // The short text already holds one round, so 3999 more are inserted. The offset found in
        // once is valid in shortText too, because the two texts differ only after the first round,
        // where the odd command stands.
        expected.insert(from, commands.repeated(repeats - 1));

        // The same definition at full length: 7 commands × 4000 rounds, plus one when odd is set.
        const XElementPtr written = w.write.customGeometry(definition(repeats, odd));
        EXPECT_EQ(textOf(written), expected);

        // Read back, it is the same definition.
        const auto part = parseText(QString::fromUtf8("<p:spPr " + kTreeNamespaces + ">") + textOf(written)
                                    + QStringLiteral("</p:spPr>"));
        // The fragment was wrapped in a spPr that declares the namespaces, since the written
        // geometry uses the a prefix without declaring it.
        const auto geometry = shapeGeometryOf(part.root());
        ASSERT_TRUE(geometry && geometry->is<OoxmlGeometry>());
        const auto& paths = geometry->as<OoxmlGeometry>().definition->paths;
        ASSERT_EQ(paths.size(), 2u);
        // Stops the test on a wrong count before the indexed accesses below: 28000 commands, or
        // 28001 with the odd one.
        ASSERT_EQ(paths[0].commands.size(), size_t(repeats) * pattern.size() + (odd.isEmpty() ? 0 : 1));
        // Index 5 is the lineTo in the first round that holds "a>b", so this checks that the text
        // is unescaped on reading.
        EXPECT_EQ(paths[0].commands[5].args, (QStringList{"a>b", "7"}));
        if (!odd.isEmpty()) {
            // The odd argument must survive escaping and encoding at the very end of the long
            // path, after the repeated commands.
            EXPECT_EQ(paths[0].commands.back().args.front(), odd);
        }
    }
}

TEST(PptxWriteGeometry, GeometryOtherThanAPresetIsWrittenAsCustomGeometry)
{
    Writer w;
    // A whole-unit path keeps its own coordinate space.
    const auto square = PathGeometry::make(
        pellavo::model::PathBuilder().moveTo(0, 0).lineTo(100, 0).lineTo(100, 50).close().build(), 100, 50, false);
    // The size passed here, 914400 × 457200, leaves no trace in the markup: w and h stay 100 and
    // 50 and the points keep their values. The false flag given to the path appears as
    // fill="none".
    EXPECT_EQ(textOf(w.write.presetGeometry(*square, 914400, 457200)),
              "<a:custGeom><a:avLst/><a:gdLst/><a:ahLst/><a:cxnLst/><a:rect l=\"l\" t=\"t\" r=\"r\" b=\"b\"/>"
              "<a:pathLst><a:path w=\"100\" h=\"50\" fill=\"none\"><a:moveTo><a:pt x=\"0\" y=\"0\"/></a:moveTo>"
              "<a:lnTo><a:pt x=\"100\" y=\"0\"/></a:lnTo><a:lnTo><a:pt x=\"100\" y=\"50\"/></a:lnTo><a:close/>"
              "</a:path></a:pathLst></a:custGeom>");
    // One kept from a file writes its own definition.
    const auto kept = OoxmlGeometry::make(pellavo::model::makeRef<ShapeDefinition>(fullDefinition()));
    // The size of 5 × 5 must not matter either, because a kept definition carries its own path
    // sizes and formulas.
    EXPECT_EQ(textOf(w.write.presetGeometry(*kept, 5, 5)), textOf(w.write.customGeometry(fullDefinition())));
}

// ---------------------------------------------------------------- connectors

TEST(PptxWriteGeometry, ConnectorPresetsFollowTheCountOfAdjustValues)
{
    // For elbow and curved connectors the digit in the name is the number of adjust values plus 2,
    // held between 3 and 5: none or one gives 3, two give 4, three or more give 5. Values after
    // the third are dropped, so six values still write adj1 to adj3. A straight connector keeps
    // its name whatever the count.
    const struct {
        ConnectorKind kind;
        std::vector<int64_t> adjusts;
        const char* name;
        pellavo::model::PresetAdjusts written;
    } cases[] = {
        {ConnectorKind::straight, {}, "straightConnector1", {}},
        {ConnectorKind::straight, {12}, "straightConnector1", {{"adj1", 12}}},
        {ConnectorKind::elbow, {}, "bentConnector3", {}},
        {ConnectorKind::elbow, {30000}, "bentConnector3", {{"adj1", 30000}}},
        {ConnectorKind::elbow, {30000, -4000}, "bentConnector4", {{"adj1", 30000}, {"adj2", -4000}}},
        {ConnectorKind::elbow, {1, 2, 3}, "bentConnector5", {{"adj1", 1}, {"adj2", 2}, {"adj3", 3}}},
        {ConnectorKind::elbow, {1, 2, 3, 4, 5, 6}, "bentConnector5", {{"adj1", 1}, {"adj2", 2}, {"adj3", 3}}},
        {ConnectorKind::curved, {}, "curvedConnector3", {}},
        {ConnectorKind::curved, {7, 8}, "curvedConnector4", {{"adj1", 7}, {"adj2", 8}}},
        {ConnectorKind::curved, {1, 2, 3, 4, 5}, "curvedConnector5", {{"adj1", 1}, {"adj2", 2}, {"adj3", 3}}},
    };
    for (const auto& c : cases) {
        const ConnectorObject connector(QStringLiteral("c1"), baseWith(EmuFrame(0, 0, 10, 10)), c.kind, c.adjusts);
        // The name is asked for twice, from kind and values alone and then through the geometry of
        // a whole object, because the two routes have to agree.
        EXPECT_EQ(PptxWrite::connectorPresetName(c.kind, c.adjusts), c.name);
        const auto geometry = PptxWrite::connectorGeometry(connector);
        EXPECT_EQ(geometry->name, c.name);
        EXPECT_EQ(geometry->adjusts, c.written) << c.name;
        // The model draws a connector with the same preset.
        EXPECT_EQ(pellavo::model::ConnectorBuilder::geometryOf(c.kind, c.adjusts)->name, c.name);
    }
}

// ---------------------------------------------------------------- shape properties

TEST(PptxWriteGeometry, ShapePropertiesInSchemaOrder)
{
    // The schema for spPr is a sequence, so the order is part of the format: transform, geometry,
    // fill, line, effects.
    Writer w;
    const ShapeObject shape(QStringLiteral("o1"), baseWith(EmuFrame(1, 2, 300, 400, 0, true), fullAppearance()),
                            PresetGeometry::make("ellipse"));
    EXPECT_EQ(textOf(w.write.shapeProperties(shape, *shape.geometry())),
              "<p:spPr><a:xfrm flipH=\"1\"><a:off x=\"1\" y=\"2\"/><a:ext cx=\"300\" cy=\"400\"/></a:xfrm>"
              "<a:prstGeom prst=\"ellipse\"><a:avLst/></a:prstGeom>"
              "<a:solidFill><a:srgbClr val=\"4472C4\"/></a:solidFill>"
              "<a:ln w=\"12700\"><a:solidFill><a:srgbClr val=\"000000\"><a:alpha val=\"50000\"/></a:srgbClr>"
              "</a:solidFill></a:ln>"
              "<a:effectLst><a:outerShdw blurRad=\"50800\" dist=\"53882\" dir=\"2700000\" algn=\"ctr\" "
              "rotWithShape=\"0\"><a:srgbClr val=\"000000\"><a:alpha val=\"35000\"/></a:srgbClr></a:outerShdw>"
              "</a:effectLst></p:spPr>");

    // A frame taken from the placeholder writes none; nothing set, nothing written.
    const ShapeObject placeholder(QStringLiteral("o2"), baseWith(std::nullopt), PresetGeometry::make("rect"));
    EXPECT_EQ(textOf(w.write.shapeProperties(placeholder, *placeholder.geometry())),
              "<p:spPr><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></p:spPr>");

    // A fill that cannot be written is left out; a hidden shadow still switches
    // off the inherited one.
    AppearanceProps unwritable;
    // The refs used here give no id for the picture, so the fill has nothing to point at and no
    // fill element appears. The shadow shows the difference between unset and none: the
    // placeholder above has no effectLst, this one has an empty one.
    unwritable.fill = PictureFill::make("m1");
    unwritable.shadow = OuterShadow::none();
    const ImageObject picture(QStringLiteral("o3"),
                              baseWith(EmuFrame(0, 0, 5, 5), pellavo::model::makeRef<AppearanceProps>(unwritable)),
                              QStringLiteral("m2"));
    EXPECT_EQ(textOf(w.write.shapeProperties(picture, *PresetGeometry::make("rect"))),
              "<p:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"5\" cy=\"5\"/></a:xfrm>"
              "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom><a:effectLst/></p:spPr>");
}

// The geometry is passed without a size, so shapeProperties has to take it from the object's
// frame. At 200 × 100 the point (0.5, 1) becomes (100, 100).
TEST(PptxWriteGeometry, CustomGeometryIsMadeAtTheObjectsSize)
{
    Writer w;
    // A path with fractions is scaled to the frame; without a frame, to 1 × 1.
    const auto path = PathGeometry::make(pellavo::model::PathBuilder().moveTo(0, 0).lineTo(0.5, 1).build(), 1, 1);
    const ShapeObject framed(QStringLiteral("o1"), baseWith(EmuFrame(0, 0, 200, 100)), path);
    const auto spPr = w.write.shapeProperties(framed, *path);
    EXPECT_TRUE(spPr->toXmlString().contains(
        "<a:path w=\"200\" h=\"100\"><a:moveTo><a:pt x=\"0\" y=\"0\"/></a:moveTo><a:lnTo><a:pt x=\"100\" y=\"100\"/>"))
        << spPr->toXmlString().toStdString();
    const ShapeObject unframed(QStringLiteral("o2"), baseWith(std::nullopt), path);
    EXPECT_TRUE(w.write.shapeProperties(unframed, *path)->toXmlString().contains("<a:path w=\"1\" h=\"1\">"));
}

// ---------------------------------------------------------------- read back

TEST(PptxWriteGeometry, ShapesGroupsAndConnectorsReadBackTheSame)
{
    Writer w;
    // Entry i is paired with frames[i], and the loop below runs to the length of this list without
    // checking the other, so add to both together. The kinds covered are presets, a definition
    // driven by formulas and a plain path in whole numbers.
    const std::vector<Ref<pellavo::model::ShapeGeometry>> geometries = {
        PresetGeometry::make("roundRect", {{"adj", 16667}}),
        PresetGeometry::make("wedgeRectCallout", {{"adj1", -20833}, {"adj2", 62500}}),
        OoxmlGeometry::make(pellavo::model::makeRef<ShapeDefinition>(fullDefinition())),
        PathGeometry::make(pellavo::model::PathBuilder().moveTo(0, 0).lineTo(20, 0).cubicTo(20, 5, 10, 10, 0, 10)
                               .close().build(),
                           20, 10, true),
    };
    // Between them the frames cover a negative offset, each flip on its own and fractional turns.
    // The angles are whole numbers once written: 33.25 degrees is 1995000 and 359.99 is 21599400,
    // so they can return unchanged.
    const std::vector<EmuFrame> frames = {
        EmuFrame(0, 0, 914400, 457200),
        EmuFrame(-12700, 25400, 100, 200, 270, true),
        EmuFrame(5, 6, 7, 8, 33.25, false, true),
        EmuFrame(1, 1, 1, 1, 359.99),
    };
    QByteArray children;
    std::vector<Ref<ShapeObject>> shapes;
    for (size_t i = 0; i < geometries.size(); ++i) {
        // Odd entries carry fill, stroke and shadow and even ones carry nothing, so both the
        // presence and the absence of an appearance must survive the trip.
        const auto appearance = i % 2 ? fullAppearance() : AppearanceProps::empty();
        shapes.push_back(pellavo::model::makeRef<ShapeObject>(QStringLiteral("o%1").arg(i),
                                                              baseWith(frames[i], appearance), geometries[i]));
        // Shape ids start at 2, connector ids at 10, and the group and its child use 20 and 21.
        // More than eight shapes or ten connectors would run into the next range.
        children += "<p:sp><p:nvSpPr><p:cNvPr id=\"" + QByteArray::number(int(i) + 2)
            + "\" name=\"s\"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr>"
            + bytesOf(w.write.shapeProperties(*shapes.back(), *geometries[i])) + "</p:sp>";
    }

    // Use at most three adjust values per entry, since further ones are dropped on writing and
    // could not be read back. An elbow with none and one with a single value share the preset
    // bentConnector3, so only the adjust list tells them apart.
    const std::vector<std::pair<ConnectorKind, std::vector<int64_t>>> connectors = {
        {ConnectorKind::straight, {}},      {ConnectorKind::elbow, {}},         {ConnectorKind::elbow, {40000}},
        {ConnectorKind::elbow, {-5000, 80000}}, {ConnectorKind::curved, {1, 2, 3}}, {ConnectorKind::curved, {50000}},
    };
    for (size_t i = 0; i < connectors.size(); ++i) {
        const ConnectorObject connector(QStringLiteral("c%1").arg(i), baseWith(EmuFrame(10, 20, 30, 40)),
                                        connectors[i].first, connectors[i].second);
        children += "<p:cxnSp><p:nvCxnSpPr><p:cNvPr id=\"" + QByteArray::number(int(i) + 10)
            + "\" name=\"c\"/><p:cNvCxnSpPr/><p:nvPr/></p:nvCxnSpPr>"
            + bytesOf(w.write.shapeProperties(connector, *PptxWrite::connectorGeometry(connector))) + "</p:cxnSp>";
    }

    // The child space differs from the frame in offset and size, so a mix-up of off and ext with
    // chOff and chExt cannot pass unseen.
    const EmuFrame groupFrame(100, 200, 3000, 4000, 90);
    const EmuRect childSpace{-50, 60, 6000, 8000};
    children += "<p:grpSp><p:nvGrpSpPr><p:cNvPr id=\"20\" name=\"g\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr>"
                "<p:grpSpPr>"
        + bytesOf(w.write.xfrm(groupFrame, &childSpace)) + "</p:grpSpPr>"
        + "<p:sp><p:nvSpPr><p:cNvPr id=\"21\" name=\"s\"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr>"
        + bytesOf(w.write.shapeProperties(*shapes.front(), *geometries.front())) + "</p:sp></p:grpSp>";

    // The ids are used in the order the elements were added: shapes, connectors, then the group.
    // The expected total is 4 + 6 + 1 = 11, so the shape inside the group must not be listed among
    // them.
    SlideReading slide(children);
    ASSERT_EQ(slide.ids.size(), shapes.size() + connectors.size() + 1);
    for (size_t i = 0; i < shapes.size(); ++i) {
        const auto read = slide.object<ShapeObject>(slide.ids[qsizetype(i)]);
        ASSERT_TRUE(read) << i;
        EXPECT_EQ(read->base().frame, shapes[i]->base().frame) << i;
        // Dereferences both sides to compare values, as the object read is a different one from
        // the object written.
        EXPECT_EQ(*read->geometry(), *shapes[i]->geometry())
            << i << ": " << read->geometry()->toString().toStdString();
        EXPECT_EQ(*read->base().appearance, *shapes[i]->base().appearance)
            << i << ": " << read->base().appearance->toString().toStdString();
    }
    for (size_t i = 0; i < connectors.size(); ++i) {
        // Connectors come after the shapes, hence the offset by the number of shapes.
        const auto read = slide.object<ConnectorObject>(slide.ids[qsizetype(shapes.size() + i)]);
        ASSERT_TRUE(read) << i;
        EXPECT_EQ(read->connectorKind(), connectors[i].first) << i;
        EXPECT_EQ(read->adjusts(), connectors[i].second) << i;
        EXPECT_EQ(read->base().frame, EmuFrame(10, 20, 30, 40)) << i;
    }
    // The group was appended last, so its id is the last one.
    const auto group = slide.object<GroupObject>(slide.ids.back());
    ASSERT_TRUE(group);
    EXPECT_EQ(group->base().frame, groupFrame);
    EXPECT_EQ(group->childExtent(), childSpace);
}

// ---------------------------------------------------------------- ruler guides

TEST(PptxWriteGeometry, RulerGuidesInEighthsOfAPoint)
{
    // One eighth of a point is 12700 / 8 = 1587.5 EMU, so 1587500 becomes 1000. The last entry
    // tests rounding: 2382 / 1587.5 is just over 1.5 and is written as 2. A false flag gives
    // orient="horz", a true one no orient, and ids count from 1 in list order.
    const std::vector<SlideGuide> guides = {{false, 1587500}, {true, 1587500}, {true, 0}, {false, 2382}};
    Writer w;
    EXPECT_EQ(textOf(PptxWrite::guideListExtension(w.names, guides)),
              "<p:ext uri=\"{EFAFB233-063F-42B5-8137-9DF3F51BA10A}\">"
              "<p15:sldGuideLst xmlns:p15=\"http://schemas.microsoft.com/office/powerpoint/2012/main\">"
              "<p15:guide id=\"1\" orient=\"horz\" pos=\"1000\"><p15:clr><a:srgbClr val=\"A4A3A4\"/></p15:clr>"
              "</p15:guide>"
              "<p15:guide id=\"2\" pos=\"1000\"><p15:clr><a:srgbClr val=\"A4A3A4\"/></p15:clr></p15:guide>"
              "<p15:guide id=\"3\" pos=\"0\"><p15:clr><a:srgbClr val=\"A4A3A4\"/></p15:clr></p15:guide>"
              "<p15:guide id=\"4\" orient=\"horz\" pos=\"2\"><p15:clr><a:srgbClr val=\"A4A3A4\"/></p15:clr>"
              "</p15:guide></p15:sldGuideLst></p:ext>");
    // No guides still gives a list element, with the p15 namespace declared on it.
    EXPECT_EQ(textOf(PptxWrite::slideGuideList({})),
              "<p15:sldGuideLst xmlns:p15=\"http://schemas.microsoft.com/office/powerpoint/2012/main\"/>");
}

// Guides off the grid do not belong in this list: 2382 is written as 2, which stands for 3175.
// Those used here divide evenly, such as 3429000 / 1587.5 = 2160.
TEST(PptxWriteGeometry, RulerGuidesReadBackTheSame)
{
    // Positions on the eighth-point grid come back exactly.
    const std::vector<SlideGuide> guides = {
        {false, 1587500}, {true, 1587500}, {true, 0}, {false, 3429000}, {true, 6096000}, {true, 12192000},
    };
    Writer w;
    const XElementPtr extension = PptxWrite::guideListExtension(w.names, guides);
    // Only the bytes of presentation.xml are replaced below, and the other parts stay as the
    // fixture made them, so rId2 has to resolve against the fixture's relationships. If no entry
    // had that name, the loop would change nothing and the written guides would never reach the
    // reader.
    FileSpecs files = oneSlideDeck({});
    for (auto& file : files)
        if (file.name == u"ppt/presentation.xml")
            file.bytes = "<p:presentation " + kTreeNamespaces
                + "><p:sldIdLst><p:sldId id=\"256\" r:id=\"rId2\"/></p:sldIdLst>"
                  "<p:sldSz cx=\"12192000\" cy=\"6858000\"/><p:notesSz cx=\"6858000\" cy=\"9144000\"/><p:extLst>"
                + bytesOf(extension) + "</p:extLst></p:presentation>";
    Package package = openPackage(files);
    const PptxDocument document = PptxReader::read(package);
    const auto root = document.presentation.require<pellavo::model::DocumentRoot>(
        pellavo::model::DocumentRoot::rootId());
    // Compares the whole list, so the order of the guides and their orientation count as well as
    // the positions.
    EXPECT_EQ(root->guides(), guides);
}

} // namespace pptx_write_geometry_test
