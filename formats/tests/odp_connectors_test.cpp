// Reading ODP lines and connectors: their frames and kinds, and connector ends
// glued to the connection sites of the shapes they join.
#include "formats/odp/odp_glue.h"
#include "formats/odp/read/odp_reader.h"
#include "formats/tests/odp_deck_fixture.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/objects/connector_object.h"
#include "model/objects/group_object.h"
#include "model/objects/preserved_object.h"
#include "model/resolve/resolver.h"

#include <gtest/gtest.h>

namespace odp_connectors_test {

using namespace pellavo::formats;
using namespace pellavo::formats::testing;
namespace model = pellavo::model;

namespace {

// Packs the page markup into a package made in memory and reads that back, so each test goes
// through the same reader entry point. Styles and meta are left at their empty defaults, which
// means the package holds no styles.xml and no meta.xml.
OdpDocument readPages(const QByteArray& pages)
{
    Package package = openPackage(odpPackage(odpContent(pages)));
    return OdpReader::read(package);
}

// Gives the top-level objects of one slide in page order. The members of a group are not among
// them; they are reached through the group's children().
std::vector<model::Ref<model::SlideObject>> objectsOf(const OdpDocument& document, size_t slide = 0)
{
    return document.presentation.objectsOf(*document.presentation.slides().at(slide));
}

// Null stands for two cases, an index past the last object and an object of another type, so
// callers assert the result before they use it.
model::Ref<model::ConnectorObject> connectorAt(const OdpDocument& document, size_t index, size_t slide = 0)
{
    const auto objects = objectsOf(document, slide);
    return index < objects.size() ? model::entityCast<model::ConnectorObject>(objects[index]) : nullptr;
}

// A 4 x 2 cm rectangle at (2 cm, 2 cm) with draw:id "r": its sites are top,
// left, bottom and right (0..3).
const QByteArray kRect = R"(<draw:rect draw:id="r" svg:x="2cm" svg:y="2cm" svg:width="4cm" svg:height="2cm"/>)";

// The attributes are pasted into the tag as they are, so they must be complete name="value" pairs.
// Both end points are fixed, which leaves the glue attributes as the one thing that varies between
// the cases.
QByteArray connector(const QByteArray& attributes)
{
    return "<draw:connector svg:x1=\"10cm\" svg:y1=\"10cm\" svg:x2=\"12cm\" svg:y2=\"12cm\" " + attributes + "/>";
}

} // namespace

// Covers connectors that name no shape: the frame comes from the end points alone, and both ends
// stay unattached.
TEST(OdpConnectors, FramesSpanTheEndPointsAndKindsFollowTheType)
{
    const OdpDocument document = readPages(
        "<draw:page>"
        R"(<draw:connector svg:x1="5cm" svg:y1="4cm" svg:x2="1cm" svg:y2="2cm"/>)"
        R"(<draw:connector draw:type="standard" svg:x1="1cm" svg:y1="2cm" svg:x2="5cm" svg:y2="4cm"/>)"
        R"(<draw:connector draw:type="curve"/>)"
        R"(<draw:connector draw:type="lines"/>)"
        R"(<draw:connector draw:type="line"/>)"
        R"(<draw:line draw:type="curve" svg:x1="1cm" svg:y1="4cm" svg:x2="3cm" svg:y2="4cm"/>)"
        "</draw:page>");
    // Frames are in EMU, 360000 to the centimetre. The first connector runs from (5, 4) to (1, 2)
    // cm: its box starts at (1, 2) cm, 360000 and 720000, measures 4 x 2 cm, 1440000 and 720000,
    // and both flips are set because it runs leftwards and upwards. The second runs the other way
    // through the same box and has no flips. Missing coordinates give the zero frame, a missing
    // type counts as standard, and a draw:line stays straight whatever its draw:type says.
    const struct {
        model::ConnectorKind kind;
        model::EmuFrame frame;
    } expected[] = {
        {model::ConnectorKind::elbow, model::EmuFrame(360000, 720000, 1440000, 720000, 0, true, true)},
        {model::ConnectorKind::elbow, model::EmuFrame(360000, 720000, 1440000, 720000)},
        {model::ConnectorKind::curved, model::EmuFrame::zero},
        {model::ConnectorKind::straight, model::EmuFrame::zero},
        {model::ConnectorKind::straight, model::EmuFrame::zero},
        {model::ConnectorKind::straight, model::EmuFrame(360000, 1440000, 720000, 0)},
    };
    // Checked before the loop, so that an object the reader dropped or added cannot shift the rows
    // against the table unnoticed.
    ASSERT_EQ(objectsOf(document).size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const auto read = connectorAt(document, i);
        ASSERT_TRUE(read) << i;
        EXPECT_EQ(read->connectorKind(), expected[i].kind) << i;
        EXPECT_EQ(read->base().frame, expected[i].frame) << i;
        EXPECT_FALSE(read->base().placeholder) << i;
        EXPECT_FALSE(read->start() || read->end()) << i;
    }
    // Plain lines and connectors are read in full, so no compatibility item is recorded for them.
    EXPECT_TRUE(document.anchors->inventory.items().empty());
}

TEST(OdpConnectors, TransformedLinesAndMeasuresAreKeptAtTheirLineFrame)
{
    // The raw strings use the delimiter ~ because the markup itself contains a parenthesis
    // followed by a quote, as in rotate(0.5)", which would end a plain raw string early.
    const OdpDocument document = readPages(
        "<draw:page>"
        R"~(<draw:line draw:transform="rotate(0.5)" svg:x1="5cm" svg:y1="4cm" svg:x2="1cm" svg:y2="2cm"/>)~"
        R"~(<draw:connector draw:transform="skewX(0.1)" draw:id="c" svg:x1="1cm" svg:y1="1cm" svg:x2="2cm" svg:y2="2cm"/>)~"
        R"~(<draw:measure svg:x1="1cm" svg:y1="2cm" svg:x2="3cm" svg:y2="2cm"/>)~"
        "</draw:page>");
    const auto objects = objectsOf(document);
    ASSERT_EQ(objects.size(), 3U);
    // The transform does not enter the frame: the rotated line gets the very frame, flips
    // included, that the same end points give without a transform. The measure runs from (1, 2) to
    // (3, 2) cm, hence 720000 wide and 0 high.
    const struct {
        const char* feature;
        model::EmuFrame frame;
    } expected[] = {
        {"skewed", model::EmuFrame(360000, 720000, 1440000, 720000, 0, true, true)},
        {"skewed", model::EmuFrame(360000, 360000, 360000, 360000)},
        {"unknownObject", model::EmuFrame(360000, 720000, 720000, 0)},
    };
    const auto& items = document.anchors->inventory.items();
    // Both lists must hold three entries before the loop indexes them side by side; items are
    // expected in the order of the objects.
    ASSERT_EQ(items.size(), 3U);
    for (size_t i = 0; i < std::size(expected); ++i) {
        // These come back as preserved objects, so a cast to ConnectorObject would give null here.
        const auto kept = model::entityCast<model::PreservedObject>(objects[i]);
        ASSERT_TRUE(kept) << i;
        EXPECT_EQ(kept->base().frame, expected[i].frame) << i;
        EXPECT_EQ(items[i].feature, QString::fromLatin1(expected[i].feature)) << i;
        EXPECT_EQ(items[i].level, CompatLevel::preserved) << i;
        // The item points at its object by model id, which ties each report to the object it is
        // about.
        EXPECT_EQ(items[i].entityId, objects[i]->id()) << i;
    }
}

// The standard glue numbers run clockwise from the top (0 top, 1 right, 2 bottom, 3 left), while
// the rectangle's sites run the other way round. So 0 and 2 keep their number, and 1 and 3 change
// places.
TEST(OdpConnectors, GlueNumbersBecomeTheSitesNearestTheirEdges)
{
    // Connector ends at (10 cm, 10 cm) and (12 cm, 12 cm): far right and below
    // the rectangle, so the end point alone would pick the right or bottom site.
    const struct {
        QByteArray attributes;
        // Where the end point decides, the start at (10, 10) cm is measured against the sites. The
        // right one at (6, 3) has a squared distance of 16 + 49 = 65 and the bottom one at (4, 4)
        // has 36 + 36 = 72, so the result is site 3.
        int site;
    } cases[] = {
        {R"(draw:start-shape="r" draw:start-glue-point="0")", 0},
        {R"(draw:start-shape="r" draw:start-glue-point=" 1 ")", 3},
        {R"(draw:start-shape="r" draw:start-glue-point="2")", 2},
        {R"(draw:start-shape="r" draw:start-glue-point="3")", 1},
        // An own site whose nearest edge is the glue's stays; another is replaced.
        {R"(draw:start-shape="r" draw:start-glue-point="2" pellavo:start-site="2")", 2},
        {R"(draw:start-shape="r" draw:start-glue-point="2" pellavo:start-site="0")", 2},
        {R"(draw:start-shape="r" draw:start-glue-point="2" pellavo:start-site="9")", 2},
        // Custom glue points, none and unreadable ones go by the end point.
        {R"(draw:start-shape="r" draw:start-glue-point="5")", 3},
        {R"(draw:start-shape="r" draw:start-glue-point="-1")", 3},
        {R"(draw:start-shape="r" draw:start-glue-point="two")", 3},
        {R"(draw:start-shape="r")", 3},
    };
    for (const auto& c : cases) {
        // The rectangle comes first on the page, which makes it object 0 and the connector object
        // 1.
        const OdpDocument document = readPages("<draw:page>" + kRect + connector(c.attributes) + "</draw:page>");
        const auto read = connectorAt(document, 1);
        ASSERT_TRUE(read) << c.attributes.constData();
        ASSERT_TRUE(read->start()) << c.attributes.constData();
        // The end holds the model id of the rectangle, not the draw:id "r" from the markup.
        EXPECT_EQ(read->start()->objectId, objectsOf(document)[0]->id()) << c.attributes.constData();
        EXPECT_EQ(read->start()->site, c.site) << c.attributes.constData();
        // The end has coordinates but names no shape, and a point alone attaches nothing.
        EXPECT_FALSE(read->end()) << c.attributes.constData();
    }
}

// The shapes sit on the first page and the connectors on the second, so ids have to be looked up
// across the whole document. One shape is inside a group and carries xml:id instead of draw:id.
TEST(OdpConnectors, EndsAttachByElementIdAcrossGroupsAndPages)
{
    const OdpDocument document = readPages(
        "<draw:page>"
        R"(<draw:g><draw:rect xml:id="inner" svg:x="2cm" svg:y="2cm" svg:width="2cm" svg:height="2cm"/></draw:g>)"
        R"(<draw:rect draw:id="twice" svg:x="8cm" svg:y="2cm" svg:width="2cm" svg:height="2cm"/>)"
        R"(<draw:rect draw:id="twice" svg:x="8cm" svg:y="8cm" svg:width="2cm" svg:height="2cm"/>)"
        "</draw:page><draw:page>"
        R"(<draw:connector draw:start-shape="inner" draw:start-glue-point="1" draw:end-shape="twice" draw:end-glue-point="3"/>)"
        R"(<draw:connector draw:start-shape="missing" draw:end-shape="inner" draw:end-glue-point="2"/>)"
        R"(<draw:connector draw:start-shape="missing" draw:end-shape="nowhere"/>)"
        "</draw:page>");
    const auto first = objectsOf(document, 0);
    ASSERT_EQ(first.size(), 3U);
    const auto group = model::entityCast<model::GroupObject>(first[0]);
    ASSERT_TRUE(group && group->children().size() == 1);
    const QString inner = group->children()[0];
    const auto both = connectorAt(document, 0, 1);
    ASSERT_TRUE(both && both->start() && both->end());
    // Glue 1 is the right edge, which is site 3 of a plain rectangle. The end refers to the
    // rectangle inside the group, not to the group.
    EXPECT_EQ(*both->start(), (model::ConnectorEnd{inner, 3}));
    EXPECT_EQ(*both->end(), (model::ConnectorEnd{first[1]->id(), 1})) << "the first element with an id wins";
    // An id that is not found leaves just its own end loose; the other end is still attached.
    const auto half = connectorAt(document, 1, 1);
    ASSERT_TRUE(half);
    EXPECT_FALSE(half->start());
    EXPECT_EQ(half->end(), (model::ConnectorEnd{inner, 2}));
    // With both ids unknown the connector itself is still read, simply with two loose ends.
    const auto loose = connectorAt(document, 2, 1);
    ASSERT_TRUE(loose);
    EXPECT_FALSE(loose->start() || loose->end());
}

TEST(OdpConnectors, SitesFollowFlipsAndCustomGluePointsEdgesDoNot)
{
    // Mirrored, the rectangle's left site (1) lies on the right edge; a shape's
    // own glue points are its sites; a connector takes the sites of its frame.
    const OdpDocument document = readPages(
        "<draw:page>"
        R"(<draw:custom-shape draw:id="m" svg:x="2cm" svg:y="2cm" svg:width="4cm" svg:height="2cm"><draw:enhanced-geometry draw:type="rectangle" draw:mirror-horizontal="true"/></draw:custom-shape>)"
        R"(<draw:custom-shape draw:id="g" svg:x="2cm" svg:y="6cm" svg:width="4cm" svg:height="4cm"><draw:enhanced-geometry svg:viewBox="0 0 21600 21600" draw:enhanced-path="M 0 0 L 21600 0 21600 21600 0 21600 Z N" draw:glue-points="0 0 21600 0 10800 21600"/></draw:custom-shape>)"
        R"(<draw:connector draw:id="k" svg:x1="1cm" svg:y1="1cm" svg:x2="2cm" svg:y2="2cm"/>)"
        R"(<draw:connector draw:start-shape="m" draw:start-glue-point="1" draw:end-shape="g" draw:end-glue-point="2"/>)"
        R"(<draw:connector draw:start-shape="g" draw:start-glue-point="1" draw:end-shape="k" draw:end-glue-point="7"/>)"
        R"(<draw:connector draw:start-shape="k" draw:start-glue-point="-4"/>)"
        "</draw:page>");
    const auto objects = objectsOf(document);
    ASSERT_EQ(objects.size(), 6U);
    const auto a = connectorAt(document, 3);
    ASSERT_TRUE(a && a->start() && a->end());
    // Glue 1 means the right edge as seen on the slide. Because of the mirroring it finds site 1
    // there, where an unmirrored rectangle would give 3.
    EXPECT_EQ(*a->start(), (model::ConnectorEnd{objects[0]->id(), 1}));
    // Glue 2 is the middle of the bottom edge, (10800, 21600) in the view box, which is exactly
    // the third of the shape's own glue points, index 2.
    EXPECT_EQ(*a->end(), (model::ConnectorEnd{objects[1]->id(), 2}));
    const auto b = connectorAt(document, 4);
    ASSERT_TRUE(b && b->start() && b->end());
    EXPECT_EQ(b->start()->site, 1) << "the right edge's midpoint is equally near two glue points: the first of them";
    // Glue 7 goes by the end point (0, 0): of the equally near top and left
    // sites of the connector's frame, (1 cm, 1 cm) to (2 cm, 2 cm), the first.
    EXPECT_EQ(*b->end(), (model::ConnectorEnd{objects[2]->id(), 0}));
    // A negative glue number goes by the end point too. Without coordinates that is (0, 0), which
    // again ties the top and left sites and yields the first.
    const auto c = connectorAt(document, 5);
    ASSERT_TRUE(c && c->start());
    EXPECT_EQ(c->start()->site, 0);
}

TEST(OdpGlue, EdgePointsAndNearestSearches)
{
    const OdpDocument document = readPages(
        "<draw:page>"
        R"~(<draw:rect draw:transform="rotate(-1.5707963268) translate(4cm 2cm)" svg:width="4cm" svg:height="2cm"/>)~"
        "</draw:page>");
    const auto objects = objectsOf(document);
    ASSERT_EQ(objects.size(), 1U);
    model::Resolver resolver(document.presentation);
    const auto target = OdpGlue::target(document.presentation, resolver, objects[0]->id());
    ASSERT_TRUE(target);
    // A slide's id exists in the document but names no object, so it gives no target.
    EXPECT_FALSE(OdpGlue::target(document.presentation, resolver, document.presentation.slides()[0]->id()));
    ASSERT_EQ(target->sites.size(), 4U);
    // Turned a quarter clockwise, the top edge faces right: every glue point
    // still finds the site of its own edge.
    for (int glue = 0; glue < 4; ++glue) {
        // Goes there and back: the point made from a glue number must lead to the same edge again,
        // and to a site at the same place. The tolerance absorbs the rounding of the rotation.
        const model::Vec2 edge = OdpGlue::edgePoint(*target, glue);
        EXPECT_EQ(OdpGlue::nearestEdge(*target, edge), glue);
        const int site = OdpGlue::nearestSite(*target, edge);
        EXPECT_NEAR(target->sites[size_t(site)].x, edge.x, 1e-6) << glue;
        EXPECT_NEAR(target->sites[size_t(site)].y, edge.y, 1e-6) << glue;
    }
    // The point is given in the shape's own unrotated coordinates, half of 1440000 x 720000, and
    // then moved onto the slide. From there top and bottom are 360000 away, left and right 720000.
    const model::Vec2 centre = target->transform.apply({720000, 360000});
    EXPECT_EQ(OdpGlue::nearestEdge(*target, centre), 0) << "top and bottom are the nearer edges; the first wins";
    // No target: the glue number stands as the site, none or a negative one as 0.
    EXPECT_EQ(OdpGlue::siteIndexForGlue(document.presentation, resolver, QStringLiteral("gone"), 7, 1, centre), 7);
    // The 1 after the glue number is not a fallback: without a target and without a glue number
    // the result is 0.
    EXPECT_EQ(OdpGlue::siteIndexForGlue(document.presentation, resolver, QStringLiteral("gone"), std::nullopt, 1,
                                        centre),
              0);
    EXPECT_EQ(OdpGlue::siteIndexForGlue(document.presentation, resolver, QStringLiteral("gone"), -3, 1, centre), 0);
    // Distances from a NaN point cannot be ranked, yet the search must still return an index that
    // exists.
    EXPECT_EQ(OdpGlue::nearestSite(*target, {std::nan(""), 0}), 0);
}

} // namespace odp_connectors_test
