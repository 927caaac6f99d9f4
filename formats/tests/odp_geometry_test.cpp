// Shape geometry of ODP drawing shapes and SVG path data.
#include "formats/odp/odf_namespaces.h"
#include "formats/odp/read/odp_reader.h"
#include "formats/tests/odp_deck_fixture.h"
#include "formats/xml/xml_part.h"
#include "model/geometry/path_builder.h"
#include "model/shapes/shape_geometry.h"

#include <gtest/gtest.h>

namespace odp_geometry_test {

using namespace pellavo::formats;
using pellavo::model::OdfGeometry;
using pellavo::model::PathBuilder;
using pellavo::model::PathData;
using pellavo::model::PathGeometry;
using pellavo::model::PresetGeometry;
using pellavo::model::ShapeGeometry;

namespace {

// Splices the namespace declarations into the root start tag so that a short snippet parses. The
// cut goes before the first space if that lies inside the root tag, else before "/>" or ">".
// "<draw:rect/>" has no space and is cut at 10, before the slash. In
// "<draw:custom-shape><draw:enhanced-geometry ..." the first space belongs to the child, so the
// cut is at 18, the root's own ">". The snippet must hold a ">".
XmlPart element(const QByteArray& xml)
{
    const int space = xml.indexOf(' ');
    const int end = xml.indexOf('>');
    const int cut = space > 0 && space < end ? space : (xml[end - 1] == '/' ? end - 1 : end);
    return XmlPart::parse(QStringLiteral("content.xml"),
                          xml.left(cut) + " " + pellavo::formats::testing::kOdfNamespaces + xml.mid(cut));
}

// Runs the reader the way a drawing shape would: the root's local name says which kind of shape it
// is, and the enhanced-geometry child is looked up here and handed over beside it.
pellavo::model::ShapeGeometryRef geometryOf(const QByteArray& xml)
{
    const XmlPart part = element(xml);
    const XElement& root = *part.root();
    return OdpReader::geometry(root, root.localName(), root.element(kOdfDrawNs, u"enhanced-geometry"));
}

// One path text with the commands it must give. The closed flag is the parser's own result and is
// compared apart from the path, since it later decides whether a draw:path is filled.
struct PathCase {
    const char* name;
    const char* data;
    PathData expected;
    bool closed;
};

} // namespace

TEST(OdpPathData, ReadsCommandsAsTheDrawingShowsThem)
{
    // Relative commands count from the current point, and z moves that point back to the subpath
    // start: after "m 10 10 l 5 0 z" it is 10,10 again, so "l 0 5" ends at 10,15. A quadratic
    // curve becomes a cubic whose control points lie two thirds of the way from either end to the
    // old control point. For "s" after "C", the last control point 10,10 mirrored about 10,0 gives
    // 10,-10.
    const PathCase cases[] = {
        {"close returns to the subpath start", "m 10 10 l 5 0 z l 0 5",
         PathBuilder().moveTo(10, 10).lineTo(15, 10).close().lineTo(10, 15).build(), true},
        {"extra pairs after a move are lines", "M 0 0 10 0 10 10",
         PathBuilder().moveTo(0, 0).lineTo(10, 0).lineTo(10, 10).build(), false},
        {"an incomplete group draws nothing", "M 0 0 L 10", PathBuilder().moveTo(0, 0).build(), false},
        {"an arc is a straight line", "M 0 0 A 5 5 0 0 1 20 20",
         PathBuilder().moveTo(0, 0).lineTo(20, 20).build(), false},
        {"S after Q starts at the current point", "M 0 0 Q 10 10 20 0 S 30 10 40 0",
         PathBuilder()
             .moveTo(0, 0)
             .cubicTo(2.0 / 3 * 10, 2.0 / 3 * 10, 20 + 2.0 / 3 * (10 - 20), 2.0 / 3 * 10, 20, 0)
             .cubicTo(20, 0, 30, 10, 40, 0)
             .build(),
         false},
        {"S after C reflects the last control point", "M0,0 C 0 10 10 10 10 0 s 10 -10 10 0",
         PathBuilder().moveTo(0, 0).cubicTo(0, 10, 10, 10, 10, 0).cubicTo(10, -10, 20, -10, 20, 0).build(),
         false},
        {"H and V, relative", "M 1 1 h 4 v 3 H 0 V 0",
         PathBuilder().moveTo(1, 1).lineTo(5, 1).lineTo(5, 4).lineTo(0, 4).lineTo(0, 0).build(), false},
        {"T is a line", "M 0 0 T 5 5", PathBuilder().moveTo(0, 0).lineTo(5, 5).build(), false},
        {"numbers after Z are ignored", "M 0 0 L 1 1 Z 7 7 L 2 2",
         PathBuilder().moveTo(0, 0).lineTo(1, 1).close().lineTo(2, 2).build(), true},
        {"a second Z adds no close", "M 0 0 L 1 0 Z Z", PathBuilder().moveTo(0, 0).lineTo(1, 0).close().build(),
         true},
        {"stray characters are skipped", "M 0,0 L +3 4 # L 1e1 -2e0",
         PathBuilder().moveTo(0, 0).lineTo(3, 4).lineTo(10, -2).build(), false},
    };
    for (const PathCase& c : cases) {
        // A zero origin leaves the coordinates as written, so the expected paths can be read
        // straight off the text.
        const auto parsed = OdpReader::parsePath(QString::fromUtf8(c.data), 0, 0);
        EXPECT_EQ(parsed.path, c.expected) << c.name;
        EXPECT_EQ(parsed.closed, c.closed) << c.name;
    }
}

TEST(OdpPathData, SubtractsTheOriginAndStopsAtTheArgumentCap)
{
    // The origin comes off absolute coordinates: 110 - 100 = 10 and 220 - 200 = 20. The relative
    // step "10 0" is a distance and stays as it is, which ends the line at 20,20.
    EXPECT_EQ(OdpReader::parsePath(u"M 110 220 l 10 0", 100, 200).path,
              PathBuilder().moveTo(10, 20).lineTo(20, 20).build());

    // 70000 numbers after one L: groups start below the 60000th number only.
    QString text = QStringLiteral("M 0 0 L");
    for (int i = 0; i < 35000; ++i)
        text += QStringLiteral(" 1 1");
    const auto parsed = OdpReader::parsePath(text, 0, 0);
    // One move plus 60000 / 2 = 30000 lines. The remaining 5000 pairs are dropped without failing
    // the path.
    EXPECT_EQ(parsed.path.commands().size(), 1U + 30000U);
}

TEST(OdpViewBox, FallsBackUnlessFourFiniteSidesOneOfThemPositive)
{
    const std::array<double, 4> fallback{0, 0, 21600, 21600};
    // Commas and blanks both separate numbers, blanks around the text do not matter, and the
    // view's origin may be negative.
    EXPECT_EQ(OdpReader::viewBox(QStringLiteral(" -5, 10 200 100 ")), (std::array<double, 4>{-5, 10, 200, 100}));
    // A straight line's view is flat; its length still counts.
    EXPECT_EQ(OdpReader::viewBox(QStringLiteral("0 0 1229 0")), (std::array<double, 4>{0, 0, 1229, 0}));
    EXPECT_EQ(OdpReader::viewBox(QStringLiteral("0 0 0 100")), (std::array<double, 4>{0, 0, 0, 100}));
    // Both sizes zero, three numbers, five numbers, a word among them, and a negative size. "0 0
    // 100 -1" falls back although its width is positive, so one good side does not make up for a
    // negative one.
    for (const char* text : {"0 0 0 0", "0 0 100", "0 0 100 100 5", "0 0 a 100", "0 0 100 -1", "0 0 -1 0"})
        EXPECT_EQ(OdpReader::viewBox(QString::fromLatin1(text)), fallback) << text;
    // A missing attribute is treated like an unreadable one.
    EXPECT_EQ(OdpReader::viewBox(std::nullopt), fallback);
}

TEST(OdpGeometry, PresetsAndArcs)
{
    // An empty adjusts value means the preset keeps its own defaults.
    struct Case {
        const char* xml;
        const char* preset;
        pellavo::model::AdjustValues adjusts;
    };
    // Drawing angles run the other way round from preset angles, so adj1 comes from the end angle
    // and adj2 from the start, in 60000ths of a degree: an end of 90 gives (360 - 90) * 60000 =
    // 16200000, and a start of 30 gives 330 * 60000 = 19800000. The unreadable start "x" counts as
    // 0, and -450 wraps to 5400000, which is 90 degrees. Modifiers equal to the preset's defaults,
    // such as 16667 for roundRect, leave no adjusts, while 5000.4 is stored as the whole number
    // 5000.
    const Case cases[] = {
        {R"~(<draw:rect/>)~", "rect", {}},
        {R"~(<draw:ellipse/>)~", "ellipse", {}},
        {R"~(<draw:circle draw:kind="section" draw:start-angle="0" draw:end-angle="90"/>)~", "pie",
         {{"adj1", 16200000}, {"adj2", 0}}},
        {R"~(<draw:ellipse draw:kind="arc" draw:start-angle="30" draw:end-angle="90"/>)~", "arc",
         {{"adj1", 16200000}, {"adj2", 19800000}}},
        {R"~(<draw:ellipse draw:kind="cut" draw:start-angle="x" draw:end-angle="-450"/>)~", "chord",
         {{"adj1", 5400000}, {"adj2", 0}}},
        {R"~(<draw:custom-shape/>)~", "rect", {}},
        {R"~(<draw:custom-shape><draw:enhanced-geometry draw:type="ellipse" draw:enhanced-path="M 0 0 Z"/></draw:custom-shape>)~",
         "ellipse", {}},
        {R"~(<draw:custom-shape><draw:enhanced-geometry draw:type="ooxml-roundRect" draw:modifiers="16667"/></draw:custom-shape>)~",
         "roundRect", {}},
        {R"~(<draw:custom-shape><draw:enhanced-geometry draw:type="ooxml-roundRect" draw:modifiers=" 5000.4 "/></draw:custom-shape>)~",
         "roundRect", {{"adj", 5000}}},
        {R"~(<draw:custom-shape><draw:enhanced-geometry draw:type="ooxml-wedgeRectCallout" draw:modifiers="-20833 62500"/></draw:custom-shape>)~",
         "wedgeRectCallout", {}},
    };
    for (const Case& c : cases) {
        const auto geometry = geometryOf(c.xml);
        // The kind is asserted before the cast below, so a wrong kind ends the test with the
        // snippet in the message.
        ASSERT_EQ(geometry->kind(), ShapeGeometry::Kind::preset) << c.xml;
        const auto& preset = geometry->as<PresetGeometry>();
        EXPECT_EQ(preset.name, QString::fromLatin1(c.preset)) << c.xml;
        EXPECT_EQ(preset.adjusts, c.adjusts) << c.xml;
    }
}

TEST(OdpGeometry, ModifiersThatDoNotFitKeepTheEnhancedGeometry)
{
    // roundRect takes one adjust, so two modifiers cannot be matched to it. The shape then stays
    // an enhanced geometry and keeps its type with the "ooxml-" prefix.
    const auto tooMany = geometryOf(
        R"~(<draw:custom-shape><draw:enhanced-geometry draw:type="ooxml-roundRect" draw:modifiers="1 2"/></draw:custom-shape>)~");
    ASSERT_EQ(tooMany->kind(), ShapeGeometry::Kind::odf);
    EXPECT_EQ(tooMany->as<OdfGeometry>().type(), QStringLiteral("ooxml-roundRect"));

    // A value no adjust can hold is unreadable, not wrapped around.
    const auto huge = geometryOf(
        R"~(<draw:custom-shape><draw:enhanced-geometry draw:type="ooxml-roundRect" draw:modifiers="1e300"/></draw:custom-shape>)~");
    EXPECT_EQ(huge->kind(), ShapeGeometry::Kind::odf);

    // The prefix alone is not enough: the name after it has to be a known preset.
    const auto unknown = geometryOf(
        R"~(<draw:custom-shape><draw:enhanced-geometry draw:type="ooxml-noSuchShape"/></draw:custom-shape>)~");
    EXPECT_EQ(unknown->kind(), ShapeGeometry::Kind::odf);

    // A type that maps to no preset keeps its attributes as the text that was written, down to the
    // spacing of the formula "$0 *2", so nothing is evaluated while reading.
    const auto generic = geometryOf(
        R"~(<draw:custom-shape><draw:enhanced-geometry svg:viewBox="0 0 10 10" draw:type="mso-spt100" draw:modifiers="3 4" draw:enhanced-path="M 0 0 L ?f0 10 Z" draw:text-areas="0 0 10 10" draw:path-stretchpoint-x="5" draw:path-stretchpoint-y="x"><draw:equation draw:name="f0" draw:formula="$0 *2"/><draw:handle draw:handle-position="$0 top"/></draw:enhanced-geometry></draw:custom-shape>)~");
    ASSERT_EQ(generic->kind(), ShapeGeometry::Kind::odf);
    const OdfGeometry::Fields& fields = generic->as<OdfGeometry>().fields;
    EXPECT_EQ(fields.type, QStringLiteral("mso-spt100"));
    EXPECT_EQ(fields.viewBox, QStringLiteral("0 0 10 10"));
    EXPECT_EQ(fields.modifiers, QStringLiteral("3 4"));
    // Asserted, because the next two lines index the first equation.
    ASSERT_EQ(fields.equations.size(), 1U);
    EXPECT_EQ(fields.equations[0].name, QStringLiteral("f0"));
    EXPECT_EQ(fields.equations[0].formula, QStringLiteral("$0 *2"));
    EXPECT_EQ(fields.enhancedPath, QStringLiteral("M 0 0 L ?f0 10 Z"));
    EXPECT_EQ(fields.textAreas, QStringLiteral("0 0 10 10"));
    EXPECT_EQ(fields.gluePoints, std::nullopt);
    // The stretch points are read as numbers, unlike the texts above: "5" gives 5, while "x" is
    // unreadable and counts as absent.
    EXPECT_EQ(fields.stretchX, 5);
    EXPECT_EQ(fields.stretchY, std::nullopt);

    // An empty draw:type reads as no type at all, and viewBox() answers with the default view when
    // the attribute is missing.
    const auto defaults =
        geometryOf(R"~(<draw:custom-shape><draw:enhanced-geometry draw:type=""/></draw:custom-shape>)~");
    ASSERT_EQ(defaults->kind(), ShapeGeometry::Kind::odf);
    EXPECT_EQ(defaults->as<OdfGeometry>().type(), std::nullopt);
    EXPECT_EQ(defaults->as<OdfGeometry>().viewBox(), QStringLiteral("0 0 21600 21600"));
}

TEST(OdpGeometry, PointListsAndPathsBecomePathGeometries)
{
    struct Case {
        const char* xml;
        PathData path;
        int64_t width;
        int64_t height;
        bool filled;
    };
    // Points are shifted by the view's origin, so 110,20 in a view at 10,20 becomes 100,0. Points
    // that are not two numbers, here "x,1" and "1,2,3", are skipped. Sizes become whole and at
    // least 1: 50.6 gives 51, and both 0.4 and 0 give 1. A polygon is closed and filled even with
    // no points for a path, and a polyline is neither. A draw:path is filled when its data closes,
    // unless pellavo:open is "true".
    const Case cases[] = {
        {R"~(<draw:polygon svg:viewBox="10 20 100 50.6" draw:points="10,20 110,20 x,1 60,70 1,2,3"/>)~",
         PathBuilder().moveTo(0, 0).lineTo(100, 0).lineTo(50, 50).close().build(), 100, 51, true},
        {R"~(<draw:polyline draw:points="0,0 5,5"/>)~", PathBuilder().moveTo(0, 0).lineTo(5, 5).build(), 21600, 21600,
         false},
        {R"~(<draw:polygon draw:points=""/>)~", PathData(), 21600, 21600, true},
        {R"~(<draw:path svg:viewBox="0 0 0.4 10" svg:d="M 0 0 L 1 1 Z"/>)~",
         PathBuilder().moveTo(0, 0).lineTo(1, 1).close().build(), 1, 10, true},
        // A vertical rule: the path's height against the view's, whatever its zero width.
        {R"~(<draw:path svg:viewBox="0 0 0 1229" svg:d="M0 0c0 410 0 819 0 1229"/>)~",
         PathBuilder().moveTo(0, 0).cubicTo(0, 410, 0, 819, 0, 1229).build(), 1, 1229, false},
        {R"~(<draw:path svg:d="M 0 0 L 1 1 Z" pellavo:open="true"/>)~",
         PathBuilder().moveTo(0, 0).lineTo(1, 1).close().build(), 21600, 21600, false},
        {R"~(<draw:path svg:d="M 0 0 L 1 1"/>)~", PathBuilder().moveTo(0, 0).lineTo(1, 1).build(), 21600, 21600,
         false},
    };
    for (const Case& c : cases) {
        const auto geometry = geometryOf(c.xml);
        // Checked first, because the cast that follows relies on it.
        ASSERT_EQ(geometry->kind(), ShapeGeometry::Kind::path) << c.xml;
        const auto& path = geometry->as<PathGeometry>();
        EXPECT_EQ(path.path, c.path) << c.xml;
        EXPECT_EQ(path.width, c.width) << c.xml;
        EXPECT_EQ(path.height, c.height) << c.xml;
        EXPECT_EQ(path.filled, c.filled) << c.xml;
    }
}

} // namespace odp_geometry_test
