/*
 * Feeds small pieces of PresentationML to the pptx reader and checks the model objects that come
 * out: geometry, connectors, text shapes, pictures, and the notes about what is not drawn. The
 * geometry cases parse a lone spPr or part and call the reading functions directly; the shape and
 * picture cases build a one-slide reading and look objects up through its list of ids, which
 * follows the order of the markup. The last two cases run a whole deck through the package layer.
 * Markup strings share the namespace declarations of the tree fixture, so their prefixes resolve
 * only inside a wrapper that declares them.
 */
#include "formats/pptx/read/pptx_reader.h"

#include "formats/actor/codec_handler.h"
#include "formats/pptx/pptx_xml.h"
#include "formats/xml/xml_tree_reader.h"
#include "model/media/media_item.h"
#include "model/objects/connector_object.h"
#include "model/objects/image_object.h"
#include "model/objects/preserved_object.h"
#include "model/objects/shape_object.h"
#include "model/shapes/shape_definition.h"
#include "model/shapes/shape_geometry.h"
#include "model/text/text_body.h"

#include "pptx_tree_fixture.h"
#include "xml_test_support.h"
#include "watched_byte_source.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

namespace pptx_shapes_test {

using namespace pellavo::formats;
using namespace pellavo::formats::testing;
using pellavo::model::AdjustHandleDef;
using pellavo::model::ConnectorKind;
using pellavo::model::ConnectorObject;
using pellavo::model::EmuFrame;
using pellavo::model::ImageCrop;
using pellavo::model::ImageObject;
using pellavo::model::OoxmlGeometry;
using pellavo::model::PathCommandDefKind;
using pellavo::model::PathFillMode;
using pellavo::model::PathGeometry;
using pellavo::model::PresetAdjusts;
using pellavo::model::PresetGeometry;
using pellavo::model::PreservedObject;
using pellavo::model::ShapeObject;

namespace {

// spPr markup parsed inside a part that binds a: and p:; kept alive with it.
struct SpPr {
    // Owns the parsed tree that the root pointer leads into. Several cases call geometry() on a
    // temporary and use the result after the tree is gone, so a geometry must hold all it needs
    // itself.
    XmlPart part;
    explicit SpPr(const QByteArray& content)
        : part(parseText(QString::fromUtf8("<p:spPr " + kTreeNamespaces + ">" + content + "</p:spPr>")))
    {
    }
    pellavo::model::ShapeGeometryRef geometry() const { return shapeGeometryOf(part.root()); }
};

// The second argument is the whole attribute with its leading blank, not just the preset's name,
// because it is pasted straight after the tag name. Passing prst="rect" without that blank would
// give markup that does not parse.
QByteArray presetWith(const QByteArray& guides, const QByteArray& prst = " prst=\"wedgeRectCallout\"")
{
    return "<a:prstGeom" + prst + "><a:avLst>" + guides + "</a:avLst></a:prstGeom>";
}

// Three numeric points and a close, so four commands in all, a count that a later case checks. No
// coordinate names a guide, which lets the same path serve both as a plain path and, beside
// guides, as part of a kept definition.
const QByteArray kSquarePath = "<a:path w=\"100\" h=\"100\"><a:moveTo><a:pt x=\"0\" y=\"0\"/></a:moveTo>"
                               "<a:lnTo><a:pt x=\"100\" y=\"0\"/></a:lnTo><a:lnTo><a:pt x=\"100\" y=\"100\"/></a:lnTo>"
                               "<a:close/></a:path>";

// Answers the question whether to stop, so false means carry on. The last check of the helper case
// passes the opposite answer and gets nothing back.
const std::function<bool()> kGoOn = [] { return false; };

QByteArray custom(const QByteArray& inside)
{
    return "<a:custGeom>" + inside + "</a:custGeom>";
}

} // namespace

// ---------------------------------------------------------------- preset geometry

TEST(PptxShapeGeometry, PresetNamesAndAdjustGuides)
{
    struct Case {
        QByteArray markup;
        QString name;
        PresetAdjusts adjusts;
    };
    const Case cases[] = {
        {"<a:prstGeom/>", QStringLiteral("rect"), {}},
        {"<a:prstGeom prst=\"\"/>", QStringLiteral("rect"), {}},
        {"<a:prstGeom prst=\"noSuchShape\"/>", QStringLiteral("noSuchShape"), {}},
        {presetWith("<a:gd name=\"adj\" fmla=\" val  25000 \"/>"), QStringLiteral("wedgeRectCallout"),
         {{QStringLiteral("adj"), 25000}}},
        {presetWith("<a:gd name=\"adj1\" fmla=\"val -20833\"/><a:gd name=\"adj2\" fmla=\"*/ 1 2 3\"/>"
                    "<a:gd fmla=\"val 5\"/><a:gd name=\"adj3\" fmla=\"val 5x\"/><a:gd name=\"adj4\" fmla=\"val +5\"/>"),
         QStringLiteral("wedgeRectCallout"), {{QStringLiteral("adj1"), -20833}}},
        // The later guide of a name wins; an integer beyond 64 bits reads as 0.
        {presetWith("<a:gd name=\"adj\" fmla=\"val 1\"/><a:gd name=\"adj\" fmla=\"val 2\"/>"
                    "<a:gd name=\"big\" fmla=\"val 99999999999999999999\"/>"),
         QStringLiteral("wedgeRectCallout"), {{QStringLiteral("adj"), 2}, {QStringLiteral("big"), 0}}},
    };
    for (const Case& c : cases) {
        const auto geometry = SpPr(c.markup).geometry();
        // Stops the case before a null or differently typed geometry is dereferenced below. The
        // markup is streamed because the table rows carry no name of their own.
        ASSERT_TRUE(geometry && geometry->is<PresetGeometry>()) << c.markup.constData();
        EXPECT_EQ(geometry->as<PresetGeometry>().name, c.name) << c.markup.constData();
        EXPECT_EQ(geometry->as<PresetGeometry>().adjusts, c.adjusts) << c.markup.constData();
    }
    // Null means that no geometry is stated at all, which differs from an unnamed prstGeom that
    // reads as rect. A null element is allowed too, so the result of a failed child lookup can be
    // passed on unchecked.
    EXPECT_EQ(SpPr("<a:ln/>").geometry(), nullptr);
    EXPECT_EQ(shapeGeometryOf(nullptr), nullptr);
}

// ---------------------------------------------------------------- custom geometry

TEST(PptxShapeGeometry, PlainCustomPathBecomesAPathGeometry)
{
    // Empty guide lists and a text rectangle that merely names the four edges add nothing to the
    // path, so the simple form is enough. With real guides the reader has to keep the definition
    // instead, as the next case shows.
    const auto geometry = SpPr(custom("<a:avLst/><a:gdLst/><a:rect l=\"l\" t=\"t\" r=\"r\" b=\"b\"/><a:pathLst>"
                                      + kSquarePath + "</a:pathLst>"))
                              .geometry();
    ASSERT_TRUE(geometry && geometry->is<PathGeometry>());
    const auto& path = geometry->as<PathGeometry>();
    EXPECT_EQ(path.width, 100);
    EXPECT_EQ(path.height, 100);
    // The path has no fill attribute, so this checks the default.
    EXPECT_TRUE(path.filled);
}

TEST(PptxShapeGeometry, CustomGeometryWithGuidesKeepsItsDefinition)
{
    // Each list holds something beyond the plain case: formulas with uneven blanks, one handle of
    // either sort, an element that is no handle, a site without any content, and a text rectangle
    // with two of its four sides.
    const auto geometry =
        SpPr(custom("<a:avLst><a:gd name=\"adj\" fmla=\"val  500 \"/></a:avLst>"
                    "<a:gdLst><a:gd name=\"g1\" fmla=\"*/  w adj   100000\"/></a:gdLst>"
                    "<a:ahLst><a:ahXY gdRefX=\"adj\" minX=\"0\" maxX=\"1000\"><a:pos x=\"g1\" y=\"t\"/></a:ahXY>"
                    "<a:ahPolar gdRefAng=\"adj\" minAng=\"0\"><a:pos x=\"hc\"/></a:ahPolar><a:other/></a:ahLst>"
                    "<a:cxnLst><a:cxn ang=\"3cd4\"><a:pos x=\"hc\" y=\"t\"/></a:cxn><a:cxn/></a:cxnLst>"
                    "<a:rect l=\"g1\" r=\"r\"/>"
                    "<a:pathLst>" + kSquarePath + "</a:pathLst>"))
            .geometry();
    ASSERT_TRUE(geometry && geometry->is<OoxmlGeometry>());
    const auto& definition = *geometry->as<OoxmlGeometry>().definition;
    ASSERT_EQ(definition.adjusts.size(), 1u);
    // Runs of blanks shrink to one and the ends are trimmed, so "val  500 " becomes "val 500". The
    // formula stays text here, unlike a preset's adjusts, which are read into numbers.
    EXPECT_EQ(definition.adjusts[0].formula, QStringLiteral("val 500"));
    ASSERT_EQ(definition.guides.size(), 1u);
    EXPECT_EQ(definition.guides[0].formula, QStringLiteral("*/ w adj 100000"));
    // Two of the three children count; the unknown element is skipped without spoiling the rest of
    // the list.
    ASSERT_EQ(definition.handles.size(), 2u);
    // After the flag for a polar handle come two triples of guide, minimum and maximum, then the
    // position. An ahXY with only gdRefX fills the first triple and leaves the second one empty.
    EXPECT_EQ(definition.handles[0],
              (AdjustHandleDef{false, QStringLiteral("adj"), QStringLiteral("0"), QStringLiteral("1000"), std::nullopt,
                               std::nullopt, std::nullopt, QStringLiteral("g1"), QStringLiteral("t")}));
    // The angle of a polar handle goes into the second triple, so the first stays empty. Its
    // missing maximum is kept as absent rather than as a number, while the missing y of its
    // position reads as "0".
    EXPECT_EQ(definition.handles[1],
              (AdjustHandleDef{true, std::nullopt, std::nullopt, std::nullopt, QStringLiteral("adj"),
                               QStringLiteral("0"), std::nullopt, QStringLiteral("hc"), QStringLiteral("0")}));
    // The empty cxn still counts, with "0" for its angle and position. Connectors refer to a site
    // by its index, so leaving one out would shift the sites after it.
    ASSERT_EQ(definition.sites.size(), 2u);
    EXPECT_EQ(definition.sites[0].angle, QStringLiteral("3cd4"));
    EXPECT_EQ(definition.sites[1].angle, QStringLiteral("0"));
    EXPECT_EQ(definition.sites[1].x, QStringLiteral("0"));
    ASSERT_TRUE(definition.textRect);
    // The markup gives only l and r. The missing sides fall back to the names of their own edges,
    // "t" and "b", not to "0" as a missing coordinate does.
    EXPECT_EQ(*definition.textRect, (pellavo::model::TextRectDef{QStringLiteral("g1"), QStringLiteral("t"),
                                                                 QStringLiteral("r"), QStringLiteral("b")}));
    ASSERT_EQ(definition.paths.size(), 1u);
    EXPECT_EQ(definition.paths[0].commands.size(), 4u);
}

TEST(PptxShapeGeometry, PathCommandsModesAndStrokes)
{
    // The first path has a sound fill and stroke but gaps in its points and an element that is no
    // command. The second has no commands at all and attribute values that are not in the schema,
    // yet it must still appear in the result.
    const QByteArray markup =
        "<a:pathLst><a:path fill=\"darkenLess\" stroke=\"0\"><a:moveTo><a:pt x=\"1\"/></a:moveTo>"
        "<a:arcTo wR=\"w\" hR=\"h\" stAng=\"0\"/>"
        "<a:quadBezTo><a:pt x=\"1\" y=\"2\"/><a:pt x=\"3\" y=\"4\"/></a:quadBezTo>"
        "<a:cubicBezTo><a:pt x=\"1\" y=\"2\"/><a:pt x=\"3\" y=\"4\"/><a:pt x=\"5\" y=\"6\"/></a:cubicBezTo>"
        "<a:bogus/><a:close/></a:path>"
        "<a:path fill=\"shaded\" stroke=\"maybe\" w=\"12.6\"/></a:pathLst>";
    const auto geometry = SpPr(custom(markup)).geometry();
    ASSERT_TRUE(geometry && geometry->is<OoxmlGeometry>());
    const auto& paths = geometry->as<OoxmlGeometry>().definition->paths;
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_EQ(paths[0].fill, PathFillMode::darkenLess);
    EXPECT_FALSE(paths[0].stroke);
    // An absent width stays absent and does not become 0, so whoever draws the path can tell the
    // two apart.
    EXPECT_EQ(paths[0].width, std::nullopt);
    const auto& commands = paths[0].commands;
    // Six children give five commands, as the unknown one is dropped and the close after it keeps
    // its place at the end.
    ASSERT_EQ(commands.size(), 5u);
    EXPECT_EQ(commands[0].kind, PathCommandDefKind::moveTo);
    EXPECT_EQ(commands[0].args, (QStringList{QStringLiteral("1"), QStringLiteral("0")}));
    EXPECT_EQ(commands[1].kind, PathCommandDefKind::arcTo);
    // Arguments are kept as text in the order wR, hR, stAng, swAng. The markup has no swAng, so
    // the fourth is "0"; the list keeps its full length and can be read by position.
    EXPECT_EQ(commands[1].args,
              (QStringList{QStringLiteral("w"), QStringLiteral("h"), QStringLiteral("0"), QStringLiteral("0")}));
    EXPECT_EQ(commands[2].kind, PathCommandDefKind::quadTo);
    // Points lie flat as x, y, x, y: two points give 4 entries here, and the three of the cubic
    // curve give 6.
    EXPECT_EQ(commands[2].args.size(), 4);
    EXPECT_EQ(commands[3].kind, PathCommandDefKind::cubicTo);
    EXPECT_EQ(commands[3].args.size(), 6);
    EXPECT_EQ(commands[4].kind, PathCommandDefKind::close);
    // Unknown words fall back to the defaults: "shaded" to the normal fill and "maybe" to a drawn
    // stroke. The width 12.6 is rounded to 13 rather than cut to 12.
    EXPECT_EQ(paths[1].fill, PathFillMode::norm);
    EXPECT_TRUE(paths[1].stroke);
    EXPECT_EQ(paths[1].width, std::optional<int64_t>(13));
}

TEST(PptxShapeGeometry, APathWhoseCommandsAreStillUnbuiltReadsAsTheTreeReadsIt)
{
    // Read with the path's children unbuilt, its commands come from the part's
    // text; every form below must give what the whole tree gives.
    const QByteArray plain =
        "<a:moveTo><a:pt x=\"0\" y=\"0\"/></a:moveTo><a:lnTo><a:pt x=\"w\" y=\"h\"/></a:lnTo>"
        "<a:arcTo wR=\"wd2\" hR=\"hd2\" stAng=\"0\" swAng=\"cd4\"/>"
        "<a:quadBezTo><a:pt x=\"1\" y=\"2\"/><a:pt x=\"3\" y=\"4\"/></a:quadBezTo>"
        "<a:cubicBezTo><a:pt x=\"1\" y=\"2\"/><a:pt x=\"3\" y=\"4\"/><a:pt x=\"5\" y=\"6\"/></a:cubicBezTo><a:close/>";
    // Every coordinate is a number, so this covers a path without guide names, while the list
    // above mixes in names such as w and wd2.
    const QByteArray drawnPlain = "<a:moveTo><a:pt x=\"0\" y=\"0\"/></a:moveTo><a:lnTo><a:pt x=\"7\" y=\"9\"/></a:lnTo>"
                                  "<a:lnTo><a:pt x=\"10\" y=\"0\"/></a:lnTo><a:close/>";
    // Well-formed XML that is awkward to scan as text: blanks around the equals sign, single
    // quotes, a blank inside an end tag, and a close written as a pair of tags. The point with r:x
    // has no plain x; the prefixed name is a different attribute, so its 9 must be treated just as
    // the tree treats it.
    const QByteArray loose = "\n  <a:moveTo>\n\t<a:pt  x = '5'  y=\"6\" ></a:pt>\n</a:moveTo >\n"
                             "<a:lnTo><a:pt y=\"3\" r:x=\"9\" extra=\"1\"/></a:lnTo><a:arcTo wR=\"1\"/>"
                             "<a:close></a:close>\n";
    struct Case {
        const char* name;
        QByteArray path;  // the a:path element
        bool fromText;    // its commands are read from the text
    };
    const QByteArray a = "http://schemas.openxmlformats.org/drawingml/2006/main";
    // The rows marked false are those where the raw text is not yet the value or the name: "&#49;"
    // stands for the character 1, XML turns a tab in an attribute into a blank, and a redeclared
    // prefix moves a: to another namespace. There the reading goes back to the tree. The default
    // namespace row shows that names are matched by namespace and not by the prefix a.
    const std::vector<Case> cases = {
        {"plain", "<a:path w=\"10\" h=\"20\">" + plain + "</a:path>", true},
        {"numbers only", "<a:path w=\"10\" h=\"10\" fill=\"none\">" + drawnPlain + "</a:path>", true},
        {"blanks, quotes and extra attributes", "<a:path>" + loose + "</a:path>", true},
        {"default namespace", "<path xmlns=\"" + a + "\"><moveTo><pt x=\"1\" y=\"2\"/></moveTo><close/></path>", true},
        {"comment", "<a:path><a:moveTo><!-- c --><a:pt x=\"1\" y=\"2\"/></a:moveTo></a:path>", false},
        {"reference", "<a:path><a:moveTo><a:pt x=\"&#49;\" y=\"2&amp;\"/></a:moveTo></a:path>", false},
        {"tab in a value", "<a:path><a:moveTo><a:pt x=\"1\t\" y=\"2\"/></a:moveTo></a:path>", false},
        {"other namespace", "<a:path><p:lnTo><a:pt x=\"1\" y=\"2\"/></p:lnTo><a:close/></a:path>", false},
        {"unknown element", "<a:path><a:bogus><a:pt x=\"1\"/></a:bogus>" + plain + "</a:path>", false},
        {"prefix redeclared", "<a:path><a:lnTo xmlns:a=\"urn:other\"><a:pt x=\"1\" y=\"2\"/></a:lnTo></a:path>", false},
        {"text inside", "<a:path><a:moveTo>x<a:pt x=\"1\" y=\"2\"/></a:moveTo></a:path>", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString text = QString::fromUtf8("<p:spPr " + kTreeNamespaces + "><a:custGeom><a:pathLst>" + c.path
                                               + "</a:pathLst></a:custGeom></p:spPr>");
        // Reads the same text on each call and varies only the length from which children are left
        // unbuilt. INT64_MAX therefore yields the full tree to compare with, and 0 leaves even
        // these short paths unbuilt.
        const auto read = [&text](int64_t deferLength) {
            XmlReadReport report;
            return XmlTreeReader::read(text, QStringLiteral("ppt/slides/slide1.xml"), FormatLimits::defaults, report,
                                       -1, deferLength);
        };
        const XDocumentPtr whole = read(INT64_MAX);
        const XDocumentPtr deferred = read(0);
        // Steps from spPr through custGeom and pathLst to the path. The pointer belongs to the
        // deferred document, which has to stay alive until the last check of the loop.
        const XElement* path = deferred->root()->firstElement()->firstElement()->firstElement();
        ASSERT_TRUE(path);
        // Has to be checked before the geometry is read, since that reading may build the
        // children. Without it, a tree that was built from the start would make the comparison
        // below prove nothing.
        ASSERT_FALSE(path->childrenBuilt());
        const auto expected = shapeGeometryOf(whole->root());
        const auto actual = shapeGeometryOf(deferred->root());
        ASSERT_TRUE(expected && actual);
        EXPECT_EQ(*actual, *expected) << actual->toString().toStdString() << "\n"
                                      << expected->toString().toStdString();
        // Shows which way was taken: reading from the text leaves the children unbuilt, and
        // falling back to the tree builds them. Equal geometries alone would not reveal a lost
        // shortcut.
        EXPECT_EQ(path->childrenBuilt(), !c.fromText);
    }
}

// A read-ahead helper works out, on the tree alone, the geometry of every
// custom shape of a slide, layout or master (in groups too, pictures too) and
// the markup of every shape's text body, as the reader would read them.
TEST(PptxShapeGeometry, AHelperWorksOutTheCustomShapesAndTextsOfATreeAsTheReaderReadsThem)
{
    // All shapes share id 2 on purpose or not, it makes no difference here, because the prepared
    // results are looked up by element and not by id.
    const auto sp = [](const QByteArray& geometry, const QByteArray& text) {
        return "<p:sp><p:nvSpPr><p:cNvPr id=\"2\" name=\"\"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr>" + geometry
            + "</p:spPr>" + text + "</p:sp>";
    };
    const QByteArray text = "<p:txBody><a:bodyPr anchor=\"b\"/><a:p><a:pPr algn=\"ctr\"/><a:r><a:t>x</a:t></a:r></a:p>"
                            "</p:txBody>";
    const QByteArray guided = custom("<a:gdLst><a:gd name=\"g\" fmla=\"*/ w 1 2\"/></a:gdLst><a:pathLst>"
                                     "<a:path><a:moveTo><a:pt x=\"g\" y=\"0\"/></a:moveTo><a:close/></a:path>"
                                     "</a:pathLst>");
    // Three custom geometries, one at the top, one in the group and one on the picture, and two
    // text bodies. The second shape is a preset with text, so it must show up among the texts but
    // not among the geometries.
    const QByteArray children =
        sp(custom("<a:pathLst>" + kSquarePath + "</a:pathLst>"), text) + sp(presetWith({}), text)
        + "<p:grpSp><p:nvGrpSpPr><p:cNvPr id=\"3\" name=\"\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr/>"
        + sp(guided, {}) + "</p:grpSp>"
        + "<p:pic><p:nvPicPr><p:cNvPr id=\"4\" name=\"\"/><p:cNvPicPr/><p:nvPr/></p:nvPicPr><p:blipFill/><p:spPr>"
        + custom("<a:pathLst>" + kSquarePath + "</a:pathLst>") + "</p:spPr></p:pic>";
    // The first three roots are prepared alike; any result for the fourth would mean that the
    // helper works on a kind of part it is not meant for.
    for (const QByteArray root : {"sld", "sldLayout", "sldMaster", "notes"}) {
        SCOPED_TRACE(root.toStdString());
        const XmlPart part = parseText(QString::fromUtf8(treePart(root, children)));
        const std::unique_ptr<PreparedPart> made = PptxPreparedShapes::of(part, kGoOn);
        if (root == "notes") {
            EXPECT_FALSE(made);
            continue;
        }
        ASSERT_TRUE(made);
        // The factory returns the general base type, so the maps can be reached only after this
        // cast. It is unchecked and relies on the factory making this very type.
        const auto& prepared = static_cast<const PptxPreparedShapes&>(*made);
        std::set<const XElement*> customs;
        std::set<const XElement*> texts;
        // Collects the expected elements by a separate walk over the same tree. The prepared maps
        // use element pointers as keys, so a second parse of the same text would not match.
        for (const XElement* e : part.root()->descendants()) {
            if (isP(e, u"spPr") && aChild(e, u"custGeom"))
                customs.insert(e);
            if (isP(e, u"txBody"))
                texts.insert(e);
        }
        // Fixes the counts first, so that the set comparisons below cannot pass merely because
        // both sides are empty.
        ASSERT_EQ(customs.size(), 3u);
        ASSERT_EQ(texts.size(), 2u);
        std::set<const XElement*> geometryKeys;
        for (const auto& [spPr, geometry] : prepared.geometries) {
            geometryKeys.insert(spPr);
            ASSERT_TRUE(geometry);
            EXPECT_EQ(*geometry, *shapeGeometryOf(spPr));
        }
        // Comparing whole sets catches a shape that was missed as well as one that was worked out
        // without need, such as the preset.
        EXPECT_EQ(geometryKeys, customs);
        std::set<const XElement*> textKeys;
        for (const auto& [txBody, body] : prepared.texts) {
            textKeys.insert(txBody);
            EXPECT_EQ(*body.bodyProps, *readBodyProps(aChild(txBody, u"bodyPr")));
            ASSERT_EQ(body.paragraphProps.size(), 1u);
            EXPECT_EQ(*body.paragraphProps[0], *readParagraphProps(aChild(aChild(txBody, u"p"), u"pPr")));
        }
        EXPECT_EQ(textKeys, texts);
    }

    // Past a frame (which may be a diagram of many objects) nothing is worked
    // out: the reader may not come to it, and its shapes stay unbuilt.
    const QByteArray frame = "<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id=\"5\" name=\"\"/><p:cNvGraphicFramePr/>"
                             "<p:nvPr/></p:nvGraphicFramePr><p:xfrm/><a:graphic/></p:graphicFrame>";
    const XmlPart part = parseText(QString::fromUtf8(
        treePart("sld", sp(guided, {}) + frame + sp(custom("<a:pathLst>" + kSquarePath + "</a:pathLst>"), text))));
    const std::unique_ptr<PreparedPart> made = PptxPreparedShapes::of(part, kGoOn);
    ASSERT_TRUE(made);
    const auto& prepared = static_cast<const PptxPreparedShapes&>(*made);
    // Only the guided shape stands before the frame, and it has no text. The square path and the
    // one text body both come after it, hence one geometry and no texts.
    EXPECT_EQ(prepared.geometries.size(), 1u);
    EXPECT_TRUE(prepared.texts.empty());
    // Nor once the reader waits for the part.
    EXPECT_FALSE(PptxPreparedShapes::of(part, [] { return true; }));
}

// ---------------------------------------------------------------- shapes

TEST(PptxShapes, TextlessLinePresetsBecomeConnectors)
{
    // The height is 0, as for a level line; the frame must come through unchanged and not be taken
    // for an empty one.
    const QByteArray line = xfrm(0, 0, 100, 0) + "<a:prstGeom prst=\"straightConnector1\"><a:avLst/></a:prstGeom>";
    const QByteArray bent = xfrm(0, 0, 100, 50) + presetWith("<a:gd name=\"adj1\" fmla=\"val 30000\"/>",
                                                              " prst=\"bentConnector3\"");
    // Five shapes in order: no text body, an empty one, real text, a placeholder, and a bent line.
    // The checks below pick them by position, so a new shape belongs at the end.
    SlideReading slide(spElement(2, line) + spElement(3, line, textBody(QByteArray()))
                       + spElement(4, line, textBody("x")) + spElement(5, line, {}, "<p:ph type=\"body\" idx=\"1\"/>")
                       + spElement(6, bent));
    const auto straight = slide.object<ConnectorObject>(slide.ids[0]);
    ASSERT_TRUE(straight);
    EXPECT_EQ(straight->connectorKind(), ConnectorKind::straight);
    EXPECT_EQ(straight->base().frame, EmuFrame(0, 0, 100, 0));
    EXPECT_EQ(straight->base().name, QStringLiteral("Shape 2"));
    // Empty text counts as none; real text or a placeholder keeps the shape.
    EXPECT_TRUE(slide.object<ConnectorObject>(slide.ids[1]));
    EXPECT_TRUE(slide.object<ShapeObject>(slide.ids[2]));
    EXPECT_TRUE(slide.object<ShapeObject>(slide.ids[3]));
    const auto elbow = slide.object<ConnectorObject>(slide.ids[4]);
    ASSERT_TRUE(elbow);
    EXPECT_EQ(elbow->connectorKind(), ConnectorKind::elbow);
    // A connector holds its adjusts as a plain list of numbers, so the name adj1 is gone and only
    // 30000 remains.
    EXPECT_EQ(elbow->adjusts(), (std::vector<int64_t>{30000}));
}

TEST(PptxShapes, ShapeKeepsGeometryTextAndFallsBackToARectangle)
{
    // The second shape has a frame but no geometry or text; the third has neither frame nor
    // geometry and is a placeholder.
    SlideReading slide(spElement(2, xfrm(1, 2, 3, 4) + "<a:prstGeom prst=\"ellipse\"/>", textBody("Hello"))
                       + spElement(3, xfrm(1, 2, 3, 4)) + spElement(4, {}, {}, "<p:ph type=\"title\"/>"));
    const auto ellipse = slide.object<ShapeObject>(slide.ids[0]);
    ASSERT_TRUE(ellipse);
    EXPECT_EQ(ellipse->geometry()->as<PresetGeometry>().name, QStringLiteral("ellipse"));
    ASSERT_TRUE(ellipse->text());
    EXPECT_EQ(ellipse->text()->content->paragraphs[0]->runs[0]->text, QStringLiteral("Hello"));
    // Besides the model object, the reader keeps an anchor for the text body under the object's
    // id.
    EXPECT_TRUE(slide.reader.anchors().textBodies.contains(ellipse->id()));
    const auto plain = slide.object<ShapeObject>(slide.ids[1]);
    EXPECT_EQ(plain->geometry()->as<PresetGeometry>().name, QStringLiteral("rect"));
    // No text body in the markup gives a null text, not an empty one.
    EXPECT_EQ(plain->text(), nullptr);
    // A placeholder without a transform keeps no frame; nothing to inherit
    // from either, so a rectangle.
    const auto title = slide.object<ShapeObject>(slide.ids[2]);
    EXPECT_EQ(title->base().frame, std::nullopt);
    EXPECT_EQ(title->geometry()->as<PresetGeometry>().name, QStringLiteral("rect"));
}

TEST(PptxShapes, UndrawnEffectsAndTextFeaturesAreKeptAndReported)
{
    // Three undrawn text features on one body, next to the glow on the shape itself. The second
    // shape carries the warp textNoShape, which bends nothing and so must leave no trace.
    const QByteArray bodyPr = "<a:bodyPr vert=\"wordArtVert\"><a:prstTxWarp prst=\"textArchUp\"/><a:sp3d/></a:bodyPr>";
    SlideReading slide(spElement(2, "<a:effectLst><a:glow rad=\"1\"/></a:effectLst>", textBody("x", bodyPr))
                       + spElement(3, {}, textBody("y", "<a:bodyPr><a:prstTxWarp prst=\"textNoShape\"/></a:bodyPr>")));
    const auto shape = slide.object<ShapeObject>(slide.ids[0]);
    QStringList names;
    for (const auto& item : shape->base().extras.items()) {
        EXPECT_EQ(item.key, QStringLiteral("effect"));
        names.append(item.name);
    }
    // The order matters in this comparison: the shape's own effect comes first, then those of its
    // text body.
    EXPECT_EQ(names, (QStringList{QStringLiteral("glow"), QStringLiteral("verticalText"), QStringLiteral("textPath"),
                                  QStringLiteral("extrusion")}));
    const CompatItem expected{CompatLevel::visible, CompatFeatures::effect, QStringLiteral("s1"), shape->id()};
    const auto& items = slide.reader.compat().items();
    // Four kept features lead to a single note, because notes are made once per object and feature
    // and not once per effect.
    EXPECT_EQ(std::count(items.begin(), items.end(), expected), 1);
    const auto plain = slide.object<ShapeObject>(slide.ids[1]);
    EXPECT_TRUE(plain->base().extras.isEmpty());
    EXPECT_EQ(std::count_if(items.begin(), items.end(), [&](const CompatItem& i) { return i.entityId == plain->id(); }),
              0);
}

// The notes at open name a pattern fill as a fill that is drawn plain, not as an
// effect; an effect beside it is still noted once.
TEST(PptxShapes, PatternFillsAreNotedByTheirOwnName)
{
    // The first shape has the pattern as its fill, the second on its outline beside a glow. Both
    // places must be noticed, and the glow must not hide the pattern or the other way round.
    SlideReading slide(spElement(2, "<a:pattFill prst=\"dkHorz\"/>")
                       + spElement(3, "<a:ln><a:pattFill prst=\"pct5\"/></a:ln><a:effectLst><a:glow rad=\"1\"/></a:effectLst>"));
    const auto& items = slide.reader.compat().items();
    // Keeps repeats and order, so the comparisons below also fail on a doubled note.
    const auto featuresOf = [&](const QString& id) {
        QStringList out;
        for (const CompatItem& item : items)
            if (item.entityId == id)
                out.append(item.feature);
        return out;
    };
    EXPECT_EQ(featuresOf(slide.ids[0]), QStringList{CompatFeatures::patternFill});
    EXPECT_EQ(featuresOf(slide.ids[1]), (QStringList{CompatFeatures::patternFill, CompatFeatures::effect}));
}

// ---------------------------------------------------------------- pictures

namespace {

// The length is 8 signature bytes plus 13 of filler, 21 in all. Nothing after the signature is
// real picture data, so a picture must be readable into the model without being decoded.
const QByteArray kPngBytes("\x89PNG\r\n\x1a\n fake picture", 21);
const QByteArray kSvgBytes = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"/>";

// The blip's companions, such as a crop, go in after it, and media links go into nvPr. Passing an
// empty spPr leaves the picture without a frame.
QByteArray pic(int id, const QByteArray& blip, const QByteArray& spPr = xfrm(0, 0, 100, 100),
               const QByteArray& blipFillRest = {}, const QByteArray& nvPr = {})
{
    return "<p:pic><p:nvPicPr><p:cNvPr id=\"" + QByteArray::number(id) + "\" name=\"Picture\"/><p:cNvPicPr/><p:nvPr>"
        + nvPr + "</p:nvPr></p:nvPicPr><p:blipFill>" + blip + blipFillRest + "</p:blipFill><p:spPr>" + spPr
        + "</p:spPr></p:pic>";
}

// A null first argument leaves out the attribute altogether, which gives a picture that has only
// its SVG version, named in the extension list.
QByteArray svgBlip(const char* embed, const char* svgEmbed)
{
    return QByteArray("<a:blip") + (embed ? QByteArray(" r:embed=\"") + embed + "\"" : QByteArray())
        + "><a:extLst><a:ext uri=\"{96DAC541-7B7A-43D3-8B79-37D633B846F1}\"><asvg:svgBlip r:embed=\"" + svgEmbed
        + "\"/></a:ext></a:extLst></a:blip>";
}

// Four relationships for the cases to choose from: two whose entries exist, one whose target is
// not in the package, and one marked as external. Targets are relative to the slide's folder, so
// "../media/image1.png" leads to ppt/media/image1.png.
struct PictureSlide : SlideReading {
    explicit PictureSlide(const QByteArray& children)
        : SlideReading(children,
                       rel("rPng", kImageRel, "../media/image1.png") + rel("rSvg", kImageRel, "../media/image2.svg")
                           + rel("rGone", kImageRel, "../media/missing.png")
                           + rel("rExt", kImageRel, "http://example.com/a.png", true),
                       {{QStringLiteral("ppt/media/image1.png"), kPngBytes, false},
                        {QStringLiteral("ppt/media/image2.svg"), kSvgBytes, false}})
    {
    }
};

} // namespace

TEST(PptxPictures, PngWithSvgVersionAndSvgAlone)
{
    PictureSlide slide(pic(2, svgBlip("rPng", "rSvg")) + pic(3, svgBlip(nullptr, "rSvg"))
                       + pic(4, "<a:blip r:embed=\"rPng\"/>"));
    const auto both = slide.object<ImageObject>(slide.ids[0]);
    const auto svgOnly = slide.object<ImageObject>(slide.ids[1]);
    const auto again = slide.object<ImageObject>(slide.ids[2]);
    ASSERT_TRUE(both && svgOnly && again);
    ASSERT_TRUE(both->svgMediaId());
    EXPECT_NE(both->mediaId(), *both->svgMediaId());
    // With no raster version the SVG becomes the main media, and it is the same item that the
    // first picture holds as its second version.
    EXPECT_EQ(svgOnly->mediaId(), *both->svgMediaId());
    EXPECT_EQ(svgOnly->svgMediaId(), std::nullopt);
    // One media item per package entry.
    EXPECT_EQ(again->mediaId(), both->mediaId());
    EXPECT_EQ(both->base().frame, EmuFrame(0, 0, 100, 100));
    EXPECT_EQ(both->crop(), ImageCrop::whole());
    EXPECT_EQ(both->geometry(), nullptr);
}

TEST(PptxPictures, UnusablePicturesArePreserved)
{
    // In order: a missing entry, a link, an embed that points outside the package, a blip without
    // any reference, and a usable picture that also names a video.
    PictureSlide slide(pic(2, "<a:blip r:embed=\"rGone\"/>") + pic(3, "<a:blip r:link=\"rExt\"/>")
                       + pic(4, "<a:blip r:embed=\"rExt\"/>") + pic(5, "<a:blip/>", {})
                       + pic(6, "<a:blip r:embed=\"rPng\"/>", xfrm(1, 2, 3, 4), {}, "<a:videoFile r:link=\"rExt\"/>"));
    // Returns a readable text when the object is of another type, so a failing row names the
    // problem instead of dereferencing null.
    const auto kindOf = [&](int index) {
        const auto kept = slide.object<PreservedObject>(slide.ids[index]);
        return kept ? kept->preservedKind() : QStringLiteral("not preserved");
    };
    EXPECT_EQ(kindOf(0), QStringLiteral("image"));
    EXPECT_EQ(kindOf(1), QStringLiteral("linkedImage"));
    EXPECT_EQ(kindOf(2), QStringLiteral("linkedImage"));
    EXPECT_EQ(kindOf(3), QStringLiteral("image"));
    EXPECT_EQ(kindOf(4), QStringLiteral("linkedMedia")); // a clip whose file lies outside
    EXPECT_EQ(slide.object<PreservedObject>(slide.ids[0])->base().frame, EmuFrame(0, 0, 100, 100));
    // A preserved object gets a zero frame when the markup has none, whereas a placeholder shape
    // keeps no frame at all.
    EXPECT_EQ(slide.object<PreservedObject>(slide.ids[3])->base().frame, EmuFrame::zero);
    EXPECT_EQ(slide.object<PreservedObject>(slide.ids[4])->base().frame, EmuFrame(1, 2, 3, 4));
}

TEST(PptxPictures, CropAdjustmentsAndMask)
{
    const QByteArray plain = "<a:blip r:embed=\"rPng\"/>";
    // Crop insets count in thousandths of a percent. In the first picture 60000 and 50000 add up
    // to 110000, more than the whole width of 100000, so nothing would be left to show.
    PictureSlide slide(
        pic(2, plain, xfrm(0, 0, 1, 1), "<a:srcRect l=\"60000\" r=\"50000\"/>")
        + pic(3, plain, xfrm(0, 0, 1, 1), "<a:srcRect l=\"10000\" t=\"20000\" r=\"30000\"/>")
        + pic(4, "<a:blip r:embed=\"rPng\"><a:lum bright=\"150000\" contrast=\"-20000\"/><a:grayscl/>"
                 "<a:alphaModFix amt=\"50000\"/></a:blip>",
              xfrm(0, 0, 1, 1) + "<a:prstGeom prst=\"ellipse\"/>")
        + pic(5, plain, xfrm(0, 0, 1, 1) + "<a:prstGeom prst=\"rect\"/>")
        + pic(6, plain, xfrm(0, 0, 1, 1) + presetWith("<a:gd name=\"adj\" fmla=\"val 1\"/>", " prst=\"rect\"")));
    // An impossible crop is ignored as a whole and not trimmed to fit. The next picture gives no
    // bottom inset, which reads as 0.
    EXPECT_EQ(slide.object<ImageObject>(slide.ids[0])->crop(), ImageCrop::whole());
    EXPECT_EQ(slide.object<ImageObject>(slide.ids[1])->crop(), ImageCrop::fromInsets(10000, 20000, 30000, 0));

    const auto adjusted = slide.object<ImageObject>(slide.ids[2]);
    // 150000 would be 1.5 and is held to 1.0, while -20000 of 100000 lies within range and gives
    // -0.2.
    EXPECT_EQ(adjusted->brightness(), 1.0);
    EXPECT_DOUBLE_EQ(adjusted->contrast(), -0.2);
    EXPECT_TRUE(adjusted->grayscale());
    // The alpha of the blip becomes the opacity of the whole object: 50000 of 100000 is 0.5.
    EXPECT_EQ(adjusted->base().appearance->opacity, std::optional<double>(0.5));
    ASSERT_TRUE(adjusted->geometry());
    EXPECT_EQ(adjusted->geometry()->as<PresetGeometry>().name, QStringLiteral("ellipse"));

    EXPECT_EQ(slide.object<ImageObject>(slide.ids[0])->brightness(), 0.0);
    EXPECT_FALSE(slide.object<ImageObject>(slide.ids[0])->grayscale());
    // A plain rectangle masks nothing, so no geometry is kept for it.
    EXPECT_EQ(slide.object<ImageObject>(slide.ids[3])->geometry(), nullptr);
    // A rectangle with adjust values is a mask all the same.
    EXPECT_TRUE(slide.object<ImageObject>(slide.ids[4])->geometry());
}

TEST(PptxPictures, PictureEffectsAreReported)
{
    PictureSlide slide(pic(2, "<a:blip r:embed=\"rPng\"><a:duotone/><a:biLevel thresh=\"1\"/></a:blip>"));
    const auto image = slide.object<ImageObject>(slide.ids[0]);
    ASSERT_TRUE(image);
    // Two different picture effects come together under one name, so a single entry is expected
    // and not one for each.
    ASSERT_EQ(image->base().extras.items().size(), 1u);
    EXPECT_EQ(image->base().extras.items()[0].name, QStringLiteral("imageEffect"));
    const CompatItem expected{CompatLevel::visible, CompatFeatures::effect, QStringLiteral("s1"), image->id()};
    const auto& items = slide.reader.compat().items();
    EXPECT_NE(std::find(items.begin(), items.end(), expected), items.end());
}

TEST(PptxPictures, ReadThroughAWholeDeck)
{
    // The only picture case that goes from package to presentation by way of the public entry
    // point, so it also covers how media items reach the finished document.
    Package package = openPackage(oneSlideDeck(pic(2, "<a:blip r:embed=\"rPng\"/>") + spElement(3, xfrm(0, 0, 5, 5)),
                                               rel("rPng", kImageRel, "../media/image1.png"),
                                               {{QStringLiteral("ppt/media/image1.png"), kPngBytes, false}}));
    const PptxDocument document = PptxReader::read(package);
    const auto slides = document.presentation.slides();
    ASSERT_EQ(slides.size(), 1u);
    // Guards the indexing below, which reads both children by position.
    ASSERT_EQ(slides[0]->children().size(), 2);
    const auto image = document.presentation.find<ImageObject>(slides[0]->children()[0]);
    ASSERT_TRUE(image);
    EXPECT_TRUE(document.presentation.mediaItem(image->mediaId()));
    EXPECT_TRUE(document.presentation.find<ShapeObject>(slides[0]->children()[1]));
}

TEST(PptxPictures, OpeningReadsTheHeadOfLargePicturesAndTheirBytesStayInThePackage)
{
    // A picture signature before many mebibytes that do not compress.
    const auto picture = [](qsizetype size, uint32_t seed) {
        // A fixed seed gives the same bytes on every run, and the noise keeps the packed entry
        // large, so that reading only its head makes a measurable difference.
        std::mt19937 rng(seed);
        QByteArray bytes(size, Qt::Uninitialized);
        for (char& c : bytes)
            c = char(rng());
        // Overwrites the first 21 bytes with the same number of bytes, so the size asked for is
        // unchanged.
        return bytes.replace(0, kPngBytes.size(), kPngBytes);
    };
    struct Case {
        QString entry;
        QByteArray bytes;
    };
    const Case cases[] = {{QStringLiteral("ppt/media/image1.png"), picture(24 * 1048576, 1)},
                          {QStringLiteral("ppt/media/image2.png"), picture(8 * 1048576, 2)}};
    // One entry is stored as it is and the other compressed, since finding the head of a picture
    // takes a different path for each.
    const FileSpecs files = oneSlideDeck(
        pic(2, "<a:blip r:embed=\"rStored\"/>") + pic(3, "<a:blip r:embed=\"rPacked\"/>"),
        rel("rStored", kImageRel, "../media/image1.png") + rel("rPacked", kImageRel, "../media/image2.png"),
        {{cases[0].entry, cases[0].bytes, false}, {cases[1].entry, cases[1].bytes, true}});
    // Held here as well as by the package, so the counts can still be asked for after the reading.
    const auto source = std::make_shared<WatchedByteSource>(packageBytes(files));
    Package package = Package::open(source);
    const PptxDocument document = PptxReader::read(package);

    const auto slides = document.presentation.slides();
    ASSERT_EQ(slides.size(), 1u);
    ASSERT_EQ(slides[0]->children().size(), 2);
    const MediaBytes bytesOf = CodecHandler::mediaBytes({}, &package, nullptr);
    for (qsizetype i = 0; i < 2; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.entry.toStdString());
        const ZipEntry* entry = package.entry(c.entry);
        ASSERT_TRUE(entry);
        // The count begins where the entry's data begins, after its local header, so reading
        // headers is not charged to the picture.
        const int64_t dataStart = package.index().checkLocalHeader(*entry);
        // At most 1 MiB of the 24 MiB or roughly 8 MiB may have been touched. This has to come
        // before the bytes are fetched at the end of the loop, which reads the entry in full; each
        // turn measures only its own entry's range, so the first fetch does not disturb the second
        // count.
        EXPECT_LE(source->bytesReadWithin(dataStart, entry->compressedSize), 1048576);

        const auto image = document.presentation.find<ImageObject>(slides[0]->children()[i]);
        ASSERT_TRUE(image);
        const auto item = document.presentation.mediaItem(image->mediaId());
        EXPECT_EQ(item->mimeType(), QStringLiteral("image/png"));
        // The full unpacked length is known although only the head was read.
        EXPECT_EQ(item->byteSize(), c.bytes.size());
        EXPECT_EQ(item->source(), (pellavo::model::MediaSource{pellavo::model::MediaSourceKind::package, c.entry}));
        // Whoever draws or saves the picture reads it from the package.
        EXPECT_EQ(bytesOf(*item), c.bytes);
    }
}

} // namespace pptx_shapes_test
