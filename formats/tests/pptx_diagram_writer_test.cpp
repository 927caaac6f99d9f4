// Diagram groups with their annotation, and chart frames, as the slide tree
// holds them; each checked against the PPTX reader.
#include "formats/codec/diagram_annotation.h"
#include "formats/pptx/pptx_chart.h"
#include "formats/pptx/pptx_names.h"
#include "formats/pptx/read/pptx_reader.h"
#include "formats/pptx/pptx_write_refs.h"
#include "formats/pptx/pptx_xml.h"
#include "formats/pptx/write/pptx_diagram_writer.h"
#include "formats/pptx/write/pptx_write.h"

#include "model/geometry/emu_frame.h"
#include "model/geometry/emu_rect.h"
#include "model/objects/chart_object.h"
#include "model/objects/diagram_object.h"
#include "model/objects/group_object.h"

#include "pptx_no_refs.h"

#include "pptx_tree_fixture.h"
#include "xml_test_support.h"

#include <nlohmann/json.hpp>

#include <optional>

namespace pptx_diagram_writer_test {

using namespace pellavo::formats;
using namespace pellavo::formats::testing;
using pellavo::model::ChartObject;
using pellavo::model::DiagramItem;
using pellavo::model::DiagramItems;
using pellavo::model::DiagramObject;
using pellavo::model::DiagramOptions;
using pellavo::model::EmuFrame;
using pellavo::model::EmuRect;
using pellavo::model::GroupObject;
using pellavo::model::ObjectBase;

namespace {

using NoIds = pellavo::formats::testing::NoWriteRefs;

// Texts go through fromUtf8, so accented letters and characters beyond the basic plane in the test
// literals arrive intact.
DiagramItem leaf(const char* text)
{
    return DiagramItem{QString::fromUtf8(text), {}};
}

// Takes the children by value and moves them, so a list the caller goes on using is copied first;
// the nesting loop further down relies on this.
DiagramItem node(const char* text, DiagramItems children)
{
    return DiagramItem{QString::fromUtf8(text), std::move(children)};
}

// Makes a diagram with fixed ids and geometry, so the tests vary just kind, items and options. The
// child extent has the size of the frame, which means the children are not scaled, and the two
// child ids name objects that are not created here.
DiagramObject diagram(const QString& kind, DiagramItems items, DiagramOptions options = {})
{
    ObjectBase base{.parentId = QStringLiteral("s1"), .frame = EmuFrame(100, 200, 3000, 2000)};
    return DiagramObject(QStringLiteral("d1"), std::move(base), kind, std::move(items), std::move(options),
                         {QStringLiteral("c1"), QStringLiteral("c2")}, EmuRect{0, 0, 3000, 2000});
}

// A missing element becomes a readable text, so a comparison fails with a message instead of
// dereferencing null.
QString textOf(const XElementPtr& element)
{
    return element ? element->toXmlString() : QStringLiteral("(nothing)");
}

// The diagram's group as the shape-tree writer puts it together, holding two
// plain shapes in place of the generated children.
QByteArray diagramGroup(const DiagramObject& object, const EmuFrame& frame)
{
    // PresentationML wants the non-visual properties first, then the group properties, then the
    // shapes, and the pieces are joined in that order. The "p" prefix in the hand-written tags is
    // left for the slide around them to bind.
    PptxNames names;
    NoIds refs;
    PptxWrite write(names, refs);
    // The ids 10, 11 and 12 keep the group and its two shapes distinct. The function under test
    // supplies the third child, where p:nvPr belongs.
    XElementPtr nonVisual = names.p(u"nvGrpSpPr", {},
                                    {names.p(u"cNvPr", {{QStringLiteral("id"), QStringLiteral("10")},
                                                        {QStringLiteral("name"), QStringLiteral("Diagram 10")}}),
                                     names.p(u"cNvGrpSpPr"), diagramNonVisualProps(names, object)});
    // Passing the child extent writes the child coordinate space into the transform, which is
    // where the reader gets it back from.
    XElementPtr properties = names.p(u"grpSpPr", {}, {write.xfrm(frame, &object.childExtent())});
    return "<p:grpSp>" + nonVisual->toXmlString().toUtf8() + properties->toXmlString().toUtf8() + spElement(11)
        + spElement(12) + "</p:grpSp>";
}

} // namespace

// ---------------------------------------------------------------- the annotation JSON

TEST(DiagramAnnotation, EncodesCompactJsonInKeyOrder)
{
    // The texts are compared character by character, so key order and the absence of spaces are
    // part of what is fixed here. An item without children is a bare string; one with children is
    // a pair of its text and an array of children, so "Build" over "Test" becomes
    // ["Build",["Test"]].
    const struct {
        const char* name;
        DiagramAnnotation annotation;
        const char* json;
    } cases[] = {
        {"a child makes a two-element array, options follow",
         {QStringLiteral("process"),
          {leaf("Plan"), node("Build", {leaf("Test")})},
          {{QStringLiteral("colors"), QStringLiteral("accent2")}}},
         R"({"v":1,"kind":"process","items":["Plan",["Build",["Test"]]],"options":{"colors":"accent2"}})"},
        {"no options, no options key", {QStringLiteral("timeline"), {leaf("Q1"), leaf("Q2")}, {}},
         R"({"v":1,"kind":"timeline","items":["Q1","Q2"]})"},
        {"two levels deep nest; leaves stay bare strings",
         {QStringLiteral("hierarchy"), {node("CEO", {node("CTO", {leaf("Dev"), leaf("Ops")}), leaf("CFO")})}, {}},
         R"({"v":1,"kind":"hierarchy","items":[["CEO",[["CTO",["Dev","Ops"]],"CFO"]]]})"},
        {"options in map order",
         {QStringLiteral("list"), {leaf("a")},
          {{QStringLiteral("z"), QStringLiteral("1")}, {QStringLiteral("colors"), QStringLiteral("colorful")}}},
         R"({"v":1,"kind":"list","items":["a"],"options":{"colors":"colorful","z":"1"}})"},
        {"quotes, backslashes and line breaks escaped, other text as it is",
         {QStringLiteral("cycle"), {leaf("say \"hi\"\\\nnext\tok"), leaf("Ação ✓ 𝄞")}, {}},
         "{\"v\":1,\"kind\":\"cycle\",\"items\":[\"say \\\"hi\\\"\\\\\\nnext\\tok\",\"Ação ✓ 𝄞\"]}"},
        {"an empty item list", {QStringLiteral("matrix"), {}, {}}, R"({"v":1,"kind":"matrix","items":[]})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DiagramAnnotation::encode(c.annotation), QString::fromUtf8(c.json));
    }
    // The item list is also available as a JSON value without the surrounding object, and it
    // follows the same rule.
    EXPECT_EQ(DiagramAnnotation::encodeItems({leaf("x"), node("y", {leaf("z")})}).dump(), R"(["x",["y",["z"]]])");
}

TEST(DiagramAnnotation, EncodedTextParsesBackToTheSameAnnotation)
{
    // Names are padded to two digits, option00 to option31. All 32 have to survive parsing.
    DiagramOptions manyOptions;
    for (int i = 0; i < 32; ++i)
        manyOptions[QStringLiteral("option%1").arg(i, 2, 10, QLatin1Char('0'))] = QString::number(i);
    // Starts one level deep and is wrapped four times, so the items end up five levels deep, with
    // a leaf beside the node at each wrapped level. The old list is copied into the node before
    // the assignment replaces it.
    DiagramItems deep{leaf("1")};
    for (int level = 0; level < 4; ++level)
        deep = {node("n", deep), leaf("side")};
    // Chosen for what can get lost on the way: markup characters, quotes, a carriage return, a
    // control character, a character outside the basic plane, empty and blank texts, and an option
    // with an empty name. A null QString equals an empty one in Qt, so that last case still
    // compares equal.
    const DiagramAnnotation annotations[] = {
        {QStringLiteral("process"), {leaf("Plan"), node("Build", {leaf("Test")})},
         {{QStringLiteral("colors"), QStringLiteral("accent2")}}},
        {QStringLiteral("cycle"), {leaf("<a> & \"b\" \\ c\r\n"), leaf("Ação 𝄞 \u0001")}, manyOptions},
        {QStringLiteral("hierarchy"), deep, {}},
        {QStringLiteral("list"), {leaf(""), leaf(" ")}, {{QString(), QString()}}},
    };
    for (const auto& annotation : annotations) {
        const QString text = DiagramAnnotation::encode(annotation);
        SCOPED_TRACE(text.toStdString());
        const auto parsed = DiagramAnnotation::tryParse(text);
        ASSERT_TRUE(parsed);
        // Compares the structures and not the texts, so this holds however the JSON is laid out.
        EXPECT_EQ(*parsed, annotation);
    }
}

TEST(DiagramAnnotation, FromDiagramTakesKindItemsAndOptions)
{
    // Uses a nested item and an option, so a conversion that dropped children or options would
    // show.
    const DiagramObject object = diagram(QStringLiteral("matrix"), {leaf("a"), node("b", {leaf("c")})},
                                         {{QStringLiteral("colors"), QStringLiteral("accent6")}});
    const DiagramAnnotation annotation = DiagramAnnotation::fromDiagram(object);
    EXPECT_EQ(annotation.kind, QStringLiteral("matrix"));
    EXPECT_EQ(annotation.items, object.items());
    EXPECT_EQ(annotation.options, object.options());
}

TEST(DiagramAnnotation, ParseRefusesTextsOutsideItsBounds)
{
    QString longest = QStringLiteral(R"({"kind":"list","items":["a"]})");
    // JSON allows trailing blanks, so padding brings a valid text to exactly the maximum length.
    // The text at the limit parses and the same text with one more blank does not, which leaves
    // length as the sole reason for the refusal.
    longest += QString(DiagramAnnotation::kMaxTextLength - longest.size(), QLatin1Char(' '));
    EXPECT_TRUE(DiagramAnnotation::tryParse(longest));
    EXPECT_FALSE(DiagramAnnotation::tryParse(longest + QLatin1Char(' ')));
    // A missing text and an empty one are both refused quietly, with no annotation as the answer.
    EXPECT_FALSE(DiagramAnnotation::tryParse(std::nullopt));
    EXPECT_FALSE(DiagramAnnotation::tryParse(QString()));
    EXPECT_FALSE(DiagramAnnotation::tryParse(QStringLiteral(R"({"kind":"smartArt","items":["a"]})")));
    // The encoder does write an empty item list, as the matrix case above shows, but parsing
    // refuses one. Such an annotation does not make the round trip.
    EXPECT_FALSE(DiagramAnnotation::tryParse(QStringLiteral(R"({"kind":"list","items":[]})")));
    // An item written as an array needs its children beside the text; a text alone in an array is
    // not accepted as a leaf.
    EXPECT_FALSE(DiagramAnnotation::tryParse(QStringLiteral(R"({"kind":"list","items":[["a"]]})")));
    // The closing brace is missing, so this is malformed JSON and not merely an unwelcome value.
    EXPECT_FALSE(DiagramAnnotation::tryParse(QStringLiteral(R"({"kind":"list","items":["a"])")));
    // Options that are no texts or too long are passed over, not the annotation.
    const auto parsed = DiagramAnnotation::tryParse(
        QStringLiteral(R"({"kind":"list","items":["a"],"options":{"n":1,"long":")") + QString(257, QLatin1Char('x'))
        + QStringLiteral(R"(","colors":"accent3"}})"));
    // The number under "n" and the text of 257 letters are dropped, while the short option after
    // them is kept, so one bad option does not stop the reading of the rest.
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->options, (DiagramOptions{{QStringLiteral("colors"), QStringLiteral("accent3")}}));
}

// ---------------------------------------------------------------- the group's non-visual properties

TEST(PptxDiagramWriter, KnownKindsCarryTheAnnotationInTheirNonVisualProps)
{
    PptxNames names;
    // The text passes two layers of escaping. JSON leaves the angle brackets and the ampersand
    // alone, and the XML serialiser then turns them into entities, while the JSON quotes stay as
    // they are inside element text.
    const DiagramObject object = diagram(QStringLiteral("timeline"), {leaf("Q1 <start> & go")});
    // The extension uri and the annotation namespace are spelt out in full, so a change to either,
    // which would part the writer from files already saved, fails here.
    EXPECT_EQ(textOf(diagramNonVisualProps(names, object)),
              "<p:nvPr><p:extLst><p:ext uri=\"{5E1D4C5A-0F15-4A7B-9C3E-4B7E20000026}\">"
              "<pellavo:diagram xmlns:pellavo=\"urn:quorvane:names:pellavo:1.0\">"
              "{\"v\":1,\"kind\":\"timeline\",\"items\":[\"Q1 &lt;start&gt; &amp; go\"]}"
              "</pellavo:diagram></p:ext></p:extLst></p:nvPr>");
}

TEST(PptxDiagramWriter, OtherKindsWriteAnEmptyNonVisualProps)
{
    // Kinds are matched exactly: "List" with a capital is as unknown as the empty string. The
    // p:nvPr element is still written, because the group's non-visual properties call for it even
    // when it has nothing to say.
    for (const char* kind : {"smartArt", "", "List", "pyramid"}) {
        PptxNames names;
        SCOPED_TRACE(kind);
        EXPECT_EQ(textOf(diagramNonVisualProps(names, diagram(QString::fromUtf8(kind), {leaf("a")}))), "<p:nvPr/>");
    }
}

TEST(PptxDiagramWriter, AnnotationElementKeepsItsPrefixInAPartThatBindsOthers)
{
    // An existing part whose root binds PresentationML to another prefix: the
    // extension follows the part, the annotation element declares its own.
    XElement root(QStringLiteral("pml:sld"), PptxNamespaces::p,
                  {{QStringLiteral("xmlns:pml"), PptxNamespaces::p}});
    // The names take their prefixes from the bindings on this root. It is passed by address, so it
    // is declared first and outlives them.
    PptxNames names(&root);
    const QString text = textOf(diagramAnnotationExtension(names, diagram(QStringLiteral("list"), {leaf("a")})));
    // The p:ext element comes out as pml:ext, while the annotation element carries its own xmlns
    // declaration and so does not depend on what the part binds.
    EXPECT_EQ(text, "<pml:ext uri=\"{5E1D4C5A-0F15-4A7B-9C3E-4B7E20000026}\">"
                    "<pellavo:diagram xmlns:pellavo=\"urn:quorvane:names:pellavo:1.0\">"
                    "{\"v\":1,\"kind\":\"list\",\"items\":[\"a\"]}</pellavo:diagram></pml:ext>");
}

TEST(PptxDiagramWriter, WrittenGroupReadsBackAsTheSameDiagram)
{
    // The second option shows that a name other than "colors" travels through file and reader too.
    DiagramOptions options{{QStringLiteral("colors"), QStringLiteral("accent2")},
                           {QStringLiteral("kept"), QStringLiteral("for later")}};
    const DiagramObject written[] = {
        diagram(QStringLiteral("process"), {leaf("Plan"), node("Build", {leaf("Test")})}, options),
        diagram(QStringLiteral("timeline"), {leaf("Q1"), leaf("Q2"), leaf("Q3")}),
        diagram(QStringLiteral("hierarchy"),
                {node("Top & <tail>", {node("Mid \"quoted\"", {leaf("Low\\path\nnext line")}), leaf("Ação")})},
                {{QStringLiteral("colors"), QStringLiteral("colorful")}}),
    };
    for (const DiagramObject& object : written) {
        SCOPED_TRACE(object.diagramKind().toStdString());
        // The frame differs from the one inside the object and has a rotation, so the check on the
        // frame below proves that it came from the written transform.
        const EmuFrame frame(914400, 457200, 3000, 2000, 30);
        SlideReading slide(diagramGroup(object, frame));
        // One id for the whole group: its two shapes must not turn up as objects of the slide
        // itself.
        ASSERT_EQ(slide.ids.size(), 1);
        const auto read = slide.object<DiagramObject>(slide.ids[0]);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->diagramKind(), object.diagramKind());
        EXPECT_EQ(read->items(), object.items());
        EXPECT_EQ(read->options(), object.options());
        EXPECT_EQ(read->childExtent(), object.childExtent());
        EXPECT_EQ(read->base().frame, frame);
        // These are the two plain shapes of the written group, counted and not compared by id,
        // since the ids c1 and c2 were never written.
        EXPECT_EQ(read->children().size(), 2);
    }
}

TEST(PptxDiagramWriter, GroupOfAnUnknownKindReadsBackAsAPlainGroup)
{
    // No annotation is written for this kind, so the reader has nothing that tells the group from
    // an ordinary one. The diagram survives as its shapes, and its kind and items are lost.
    SlideReading slide(diagramGroup(diagram(QStringLiteral("smartArt"), {leaf("a")}), EmuFrame(0, 0, 3000, 2000)));
    ASSERT_EQ(slide.ids.size(), 1);
    EXPECT_TRUE(slide.object<GroupObject>(slide.ids[0]));
    // Asked for separately, so an object that answered to both types would not pass.
    EXPECT_FALSE(slide.object<DiagramObject>(slide.ids[0]));
}

// ---------------------------------------------------------------- chart frames

TEST(PptxDiagramWriter, ChartFrameContentIsTheTransformThenTheGraphic)
{
    // Rotation is written in 60000ths of a degree, so 90 becomes 5400000. A zero rotation and
    // unset flips leave their attributes out, and a negative offset is written as it is.
    const struct {
        EmuFrame frame;
        const char* xfrm;
    } cases[] = {
        {EmuFrame(1, 2, 30, 40), "<p:xfrm><a:off x=\"1\" y=\"2\"/><a:ext cx=\"30\" cy=\"40\"/></p:xfrm>"},
        {EmuFrame(0, 0, 10, 20, 90),
         "<p:xfrm rot=\"5400000\"><a:off x=\"0\" y=\"0\"/><a:ext cx=\"10\" cy=\"20\"/></p:xfrm>"},
        {EmuFrame(-5, 6, 7, 8, 0, true, true),
         "<p:xfrm flipH=\"1\" flipV=\"1\"><a:off x=\"-5\" y=\"6\"/><a:ext cx=\"7\" cy=\"8\"/></p:xfrm>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xfrm);
        PptxNames names;
        const auto content = chartFrameContent(names, c.frame, QStringLiteral("rId7"));
        // Guards the two indexed reads that follow.
        ASSERT_EQ(content.size(), 2u);
        EXPECT_EQ(textOf(content[0]), c.xfrm);
        // The c:chart element declares both prefixes it uses, so the frame content can go into a
        // slide that does not bind them.
        EXPECT_EQ(textOf(content[1]),
                  "<a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/chart\">"
                  "<c:chart xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" "
                  "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" r:id=\"rId7\"/>"
                  "</a:graphicData></a:graphic>");
    }
}

TEST(PptxDiagramWriter, ChartFrameReadsBackWithItsFrameAndRelationship)
{
    // A pie with one series and one cached value, enough for the reader to make a chart of the
    // frame.
    const QByteArray chartPart =
        "<c:chartSpace xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\"><c:chart><c:plotArea>"
        "<c:pieChart><c:ser><c:idx val=\"0\"/><c:order val=\"0\"/><c:val><c:numRef><c:numCache>"
        "<c:ptCount val=\"1\"/><c:pt idx=\"0\"><c:v>1</c:v></c:pt></c:numCache></c:numRef></c:val></c:ser>"
        "</c:pieChart></c:plotArea></c:chart></c:chartSpace>";
    // The first frame has a rotation, the second a flip and a negative offset, so the transform is
    // tried in both forms on the way back.
    for (const EmuFrame& frame : {EmuFrame(914400, 457200, 4572000, 2743200, 90),
                                  EmuFrame(-100, 0, 50, 60, 0, true, false)}) {
        SCOPED_TRACE(frame.toString().toStdString());
        PptxNames names;
        std::vector<XNodePtr> children;
        // The non-visual properties have to be the frame's first child, so they go in ahead of the
        // transform and the graphic.
        children.push_back(names.p(
            u"nvGraphicFramePr", {},
            {names.p(u"cNvPr", {{QStringLiteral("id"), QStringLiteral("4")}, {QStringLiteral("name"), QStringLiteral("Chart 4")}}),
             names.p(u"cNvGraphicFramePr", {}, {names.a(u"graphicFrameLocks", {{QStringLiteral("noGrp"), QStringLiteral("1")}})}),
             names.p(u"nvPr")}));
        for (auto& element : chartFrameContent(names, frame, QStringLiteral("rId3")))
            children.push_back(std::move(element));
        const XElementPtr graphicFrame = names.p(u"graphicFrame", {}, std::move(children));

        // The id is read from the element directly first, so a failure here points to the writer
        // and not to the slide or its relationships.
        EXPECT_EQ(chartRelIdOf(*graphicFrame), QStringLiteral("rId3"));
        // The slide's relationship has the id that was written into the frame. Its target is
        // relative to the slide's folder and so leads to ppt/charts/chart1.xml, the entry added
        // beside it.
        SlideReading slide(graphicFrame->toXmlString().toUtf8(),
                           rel("rId3", PptxRelationshipTypes::chart.toUtf8().constData(), "../charts/chart1.xml"),
                           {{QStringLiteral("ppt/charts/chart1.xml"), chartPart}});
        ASSERT_EQ(slide.ids.size(), 1);
        const auto chart = slide.object<ChartObject>(slide.ids[0]);
        ASSERT_TRUE(chart);
        EXPECT_EQ(chart->base().frame, frame);
    }
}

} // namespace pptx_diagram_writer_test
