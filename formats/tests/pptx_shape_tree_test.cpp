/*
 * Checks how a shape tree is turned into model objects, from single shapes up to whole decks.
 * SlideReading reads a piece of slide markup, after which a test looks at the top-level ids, the
 * reader's object map, its anchors back to the XML and the reported losses. TreeReading covers
 * cases with several parts, where master, layout and slide are read one after another because the
 * later ones inherit from the earlier. Other tests run PptxReader::read on a full package, and
 * loose is called on trees that have already been read.
 */
#include "formats/pptx/read/pptx_reader.h"

#include "formats/pptx/pptx_xml.h"
#include "model/document/presentation.h"
#include "model/objects/diagram_object.h"
#include "model/objects/group_object.h"
#include "model/objects/image_object.h"
#include "model/objects/layout.h"
#include "model/objects/master.h"
#include "model/objects/preserved_object.h"
#include "model/objects/shape_object.h"
#include "model/style/fill.h"
#include "model/style/outer_shadow.h"
#include "model/tests/emoji_at_limit.h"
#include "model/text/body_props.h"
#include "model/text/text_body.h"

#include "pptx_tree_fixture.h"

#include <gtest/gtest.h>

namespace pptx_shape_tree_test {

using namespace pellavo::formats;
using namespace pellavo::formats::testing;
using pellavo::model::ColorFill;
using pellavo::model::DiagramObject;
using pellavo::model::EmuFrame;
using pellavo::model::EmuRect;
using pellavo::model::GroupObject;
using pellavo::model::ImageObject;
using pellavo::model::PlaceholderLink;
using pellavo::model::PlaceholderRole;
using pellavo::model::PresetGeometry;
using pellavo::model::PreservedObject;
using pellavo::model::Ref;
using pellavo::model::ShapeObject;
using pellavo::model::SlideObject;

namespace {

// Ids run upward from firstId, so a test can put several batches into one tree without repeating a
// shape id. The shapes carry nothing but what is needed to count as objects.
QByteArray manyShapes(int count, int firstId = 2)
{
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out += "<p:sp><p:nvSpPr><p:cNvPr id=\"" + QByteArray::number(firstId + i)
            + "\" name=\"\"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr/></p:sp>";
    return out;
}

// The last two arguments go inside the group's own properties: grpSpPr holds its transform or
// fill, nvPr the extension list with a diagram annotation. With both left out the group has no
// frame of its own.
QByteArray group(int id, const QByteArray& members, const QByteArray& grpSpPr = {}, const QByteArray& nvPr = {})
{
    return "<p:grpSp><p:nvGrpSpPr><p:cNvPr id=\"" + QByteArray::number(id) + "\" name=\"Group " + QByteArray::number(id)
        + "\"/><p:cNvGrpSpPr/><p:nvPr>" + nvPr + "</p:nvPr></p:nvGrpSpPr><p:grpSpPr>" + grpSpPr + "</p:grpSpPr>"
        + members + "</p:grpSp>";
}

std::vector<CompatItem> itemsOf(const std::vector<CompatItem>& items, const QString& feature)
{
    std::vector<CompatItem> found;
    for (const CompatItem& item : items)
        if (item.feature == feature)
            found.push_back(item);
    return found;
}

} // namespace

// ---------------------------------------------------------------- dispatch and limits

TEST(PptxShapeTree, ReadsOnlyShapeElementsInDocumentOrder)
{
    // An extension list and an element of an unknown namespace yield no object and use up no
    // count. A p:contentPart is not understood either, but it is a shape element, so it is kept as
    // a preserved object with the frame from its own p:xfrm.
    SlideReading slide(spElement(2) + "<p:extLst/><x:foreign xmlns:x=\"urn:x\"/>"
                       + "<p:contentPart r:id=\"rId9\"><p:nvContentPartPr><p:cNvPr id=\"3\" name=\"Ink\"/>"
                         "</p:nvContentPartPr><p:xfrm><a:off x=\"5\" y=\"6\"/><a:ext cx=\"7\" cy=\"8\"/></p:xfrm>"
                         "</p:contentPart>"
                       + spElement(4));
    ASSERT_EQ(slide.ids.size(), 3);
    EXPECT_TRUE(slide.object<ShapeObject>(slide.ids[0]));
    const auto ink = slide.object<PreservedObject>(slide.ids[1]);
    ASSERT_TRUE(ink);
    EXPECT_EQ(ink->preservedKind(), QStringLiteral("unknown"));
    EXPECT_EQ(ink->base().frame, EmuFrame(5, 6, 7, 8));
    EXPECT_TRUE(slide.object<ShapeObject>(slide.ids[2]));
    EXPECT_EQ(slide.ctx.objectCount, 3);
    // Every object is anchored to the element it came from.
    const XElement* const* anchored = slide.reader.anchors().elements.find(slide.ids[2]);
    ASSERT_TRUE(anchored);
    EXPECT_EQ(shapeIdOf(**anchored), QStringLiteral("4"));
    EXPECT_EQ(slide.object<ShapeObject>(slide.ids[0])->base().parentId, QStringLiteral("s1"));
}

TEST(PptxShapeTree, KeepsTheFirstFiveThousandObjectsAndSaysSo)
{
    // One shape more than the limit is enough for a report. The item names the slide and no
    // entity, since the shapes left out never became objects that could be named.
    SlideReading slide(manyShapes(5001));
    EXPECT_EQ(slide.ids.size(), 5000);
    EXPECT_EQ(slide.reader.objects.size(), 5000u);
    const auto limit = itemsOf(slide.reader.compat().items(), CompatFeatures::objectLimit);
    ASSERT_EQ(limit.size(), 1u);
    EXPECT_EQ(limit[0].level, CompatLevel::visible);
    EXPECT_EQ(limit[0].slideId, std::optional<QString>(QStringLiteral("s1")));
    EXPECT_EQ(limit[0].entityId, std::nullopt);
}

TEST(PptxShapeTree, ExactlyFiveThousandObjectsLoseNothing)
{
    // The limit is reached exactly here and an extension list still follows. The loss must be
    // reported when a further shape turns up, not as soon as the count is full or more markup
    // comes.
    SlideReading slide(manyShapes(5000) + "<p:extLst/>");
    EXPECT_EQ(slide.ids.size(), 5000);
    EXPECT_TRUE(itemsOf(slide.reader.compat().items(), CompatFeatures::objectLimit).empty());
}

TEST(PptxShapeTree, GroupOpenAtTheLimitKeepsWhatItReadAndIsKept)
{
    // The limit falls inside the group: one of its three members still fits, and the shape after
    // the group is left out. The group is kept with that one member, so 4999 shapes, the member
    // and the group make 5001, one past the limit.
    SlideReading slide(manyShapes(4999) + group(9000, manyShapes(3, 9001)) + manyShapes(1, 9100));
    ASSERT_EQ(slide.ids.size(), 5000);
    const auto cut = slide.object<GroupObject>(slide.ids.last());
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->children().size(), 1);
    EXPECT_EQ(slide.ctx.objectCount, 5001);
    // Both the group and the tree around it stop; one item says so.
    EXPECT_EQ(itemsOf(slide.reader.compat().items(), CompatFeatures::objectLimit).size(), 1u);
}

TEST(PptxShapeTree, ObjectLimitOfAWholeReadIsListedForTheSlide)
{
    // The same limit through the full reader. The item has to reach the document's inventory and
    // carry the id the slide has in the finished presentation.
    Package package = openPackage(oneSlideDeck(manyShapes(5001)));
    const PptxDocument document = PptxReader::read(package);
    const auto slides = document.presentation.slides();
    ASSERT_EQ(slides.size(), 1u);
    EXPECT_EQ(slides[0]->children().size(), 5000);
    const auto limit = itemsOf(document.anchors->inventory.items(), CompatFeatures::objectLimit);
    ASSERT_EQ(limit.size(), 1u);
    EXPECT_EQ(limit[0].slideId, std::optional<QString>(slides[0]->id()));
}

TEST(PptxShapeTree, ThirtyOneNestedGroupsPreserveTheInnermost)
{
    // Builds from the inside out, so level 30 is the innermost of the 31 groups. Each group takes
    // its level as x and y, which lets the frame check below prove which group was preserved.
    QByteArray nested = spElement(99);
    for (int level = 30; level >= 0; --level)
        nested = group(100 + level, nested, xfrm(level, level, 1000, 1000));
    SlideReading slide(nested);
    ASSERT_EQ(slide.ids.size(), 1);
    Ref<SlideObject> current = slide.reader.objects.find(slide.ids[0]) ? *slide.reader.objects.find(slide.ids[0])
                                                                       : nullptr;
    // Walks down through levels 0 to 29, which must be real groups with a single member each. What
    // is left after the loop is level 30. The count of 31 further down is these 30 groups and the
    // preserved one, without the shape inside it.
    for (int level = 0; level < 30; ++level) {
        const auto g = pellavo::model::entityCast<GroupObject>(current);
        ASSERT_TRUE(g) << "level " << level;
        ASSERT_EQ(g->children().size(), 1);
        current = *slide.reader.objects.find(g->children()[0]);
    }
    const auto innermost = pellavo::model::entityCast<PreservedObject>(current);
    ASSERT_TRUE(innermost);
    EXPECT_EQ(innermost->preservedKind(), QStringLiteral("unknown"));
    EXPECT_EQ(innermost->base().frame, EmuFrame(30, 30, 1000, 1000));
    const auto deep = itemsOf(slide.reader.compat().items(), CompatFeatures::deepGroup);
    ASSERT_EQ(deep.size(), 1u);
    EXPECT_EQ(deep[0].entityId, std::optional<QString>(innermost->id()));
    // The shape inside the preserved group is not read.
    EXPECT_EQ(slide.ctx.objectCount, 31);
}

// ---------------------------------------------------------------- groups

TEST(PptxShapeTree, GroupChildExtentComesFromTheChildSpaceOrTheFrame)
{
    // The first group has a child space of its own, a:chOff and a:chExt, which differs from its
    // frame. The second has just a frame, which then serves as child space too, so its members are
    // neither moved nor scaled.
    const QByteArray scaled = "<a:xfrm><a:off x=\"100\" y=\"200\"/><a:ext cx=\"300\" cy=\"400\"/>"
                              "<a:chOff x=\"10\" y=\"20\"/><a:chExt cx=\"30\" cy=\"40\"/></a:xfrm>";
    SlideReading slide(group(10, spElement(11), scaled) + group(20, spElement(21), xfrm(100, 200, 300, 400)));
    const auto first = slide.object<GroupObject>(slide.ids[0]);
    const auto second = slide.object<GroupObject>(slide.ids[1]);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->base().frame, EmuFrame(100, 200, 300, 400));
    EXPECT_EQ(first->childExtent(), (EmuRect{10, 20, 30, 40}));
    EXPECT_EQ(second->childExtent(), (EmuRect{100, 200, 300, 400}));
    // Members belong to their group, in the child lists too.
    const auto member = slide.object<ShapeObject>(first->children()[0]);
    ASSERT_TRUE(member);
    EXPECT_EQ(member->base().parentId, first->id());
    // The member list exists twice, in the group and in the reader's childrenOf map, and both must
    // hold the same ids in the same order.
    EXPECT_EQ(*slide.reader.childrenOf.find(first->id()), first->children());
}

TEST(PptxShapeTree, GroupFillReachesMembersThatAskForIt)
{
    const QByteArray red = "<a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill>";
    // The red fill belongs to group 10. Shape 11 asks for it directly, while shape 13 asks from
    // group 12, which has no fill and must pass on the red instead of ending the search.
    SlideReading slide(group(10, spElement(11, "<a:grpFill/>") + group(12, spElement(13, "<a:grpFill/>")), red));
    const auto outer = slide.object<GroupObject>(slide.ids[0]);
    ASSERT_TRUE(outer);
    const auto direct = slide.object<ShapeObject>(outer->children()[0]);
    const auto inner = slide.object<GroupObject>(outer->children()[1]);
    ASSERT_TRUE(direct && inner);
    const auto nested = slide.object<ShapeObject>(inner->children()[0]);
    ASSERT_TRUE(nested);
    ASSERT_TRUE(direct->base().appearance->fill);
    EXPECT_TRUE(direct->base().appearance->fill->is<ColorFill>());
    // A group without a fill of its own hands on the one it inherited.
    EXPECT_EQ(nested->base().appearance->fill, direct->base().appearance->fill);
}

namespace {

// The markup goes into the p:nvPr of a group. The pellavo prefix is not declared here, so the
// surrounding tree must declare it or the XML will not parse.
QByteArray annotated(const QByteArray& text)
{
    return "<p:extLst><p:ext uri=\"{5E1D4C5A-0F15-4A7B-9C3E-4B7E20000026}\"><pellavo:diagram>" + text
        + "</pellavo:diagram></p:ext></p:extLst>";
}

} // namespace

TEST(PptxShapeTree, AnnotatedGroupIsReadAsADiagram)
{
    // An item is either a text or a list of a text and its child items, so ["Two",["Two a"]] is
    // the item "Two" with one child.
    const QByteArray json = R"({"v":1,"kind":"process","items":["One",["Two",["Two a"]]],)"
                            R"("options":{"colors":"accent2","n":7}})";
    // The text may come in pieces, CDATA sections among them.
    const QByteArray text = json.left(20) + "<![CDATA[" + json.mid(20, 10) + "]]>" + json.mid(30);
    // The text arrives as 20 characters, a CDATA section of 10 and the rest. None of the pieces is
    // valid JSON alone, so they have to be joined before parsing. The drawn shapes 11 and 12 stay
    // as children of the diagram.
    SlideReading slide(group(10, spElement(11) + spElement(12), xfrm(0, 0, 100, 100), annotated(text)));
    const auto diagram = slide.object<DiagramObject>(slide.ids[0]);
    ASSERT_TRUE(diagram);
    EXPECT_EQ(diagram->diagramKind(), QStringLiteral("process"));
    ASSERT_EQ(diagram->items().size(), 2u);
    EXPECT_EQ(diagram->items()[1].text, QStringLiteral("Two"));
    ASSERT_EQ(diagram->items()[1].children.size(), 1u);
    EXPECT_EQ(diagram->items()[1].children[0].text, QStringLiteral("Two a"));
    // Options that are not texts are passed over.
    const pellavo::model::DiagramOptions options{{QStringLiteral("colors"), QStringLiteral("accent2")}};
    EXPECT_EQ(diagram->options(), options);
    EXPECT_EQ(diagram->children().size(), 2);
    EXPECT_EQ(diagram->childExtent(), (EmuRect{0, 0, 100, 100}));
}

TEST(PptxShapeTree, GroupsWithoutAUsableAnnotationStayGroups)
{
    // Returns the slide kind when no object was found. No case below expects that kind, so a
    // missing object fails the comparison instead of crashing on a null pointer.
    const auto kindOf = [](const QByteArray& members, const QByteArray& text) {
        SlideReading slide(group(10, members, xfrm(0, 0, 100, 100), annotated(text)));
        return slide.reader.objects.find(slide.ids[0]) ? (*slide.reader.objects.find(slide.ids[0]))->kind()
                                                       : pellavo::model::EntityKind::slide;
    };
    using pellavo::model::EntityKind;
    const QByteArray valid = R"({"kind":"list","items":["a"]})";
    EXPECT_EQ(kindOf(spElement(11), valid), EntityKind::diagramObject);
    // A valid annotation is not enough: without members the group has no drawn shapes and stays a
    // plain group.
    EXPECT_EQ(kindOf({}, valid), EntityKind::groupObject);
    // Both versions of the annotation that writers put out read alike.
    EXPECT_EQ(kindOf(spElement(11), R"({"v":1,"kind":"list","items":["a"]})"), EntityKind::diagramObject);
    EXPECT_EQ(kindOf(spElement(11), R"({"v":2,"kind":"list","items":["a"]})"), EntityKind::diagramObject);
    // From here on each annotation breaks one rule: an unknown kind, no items, a text where the
    // list of children belongs, JSON that does not close, and items nested six deep from "a" to
    // "f". The group must survive each of them as a plain group, so the drawing is not lost with
    // its annotation.
    EXPECT_EQ(kindOf(spElement(11), R"({"kind":"spiral","items":["a"]})"), EntityKind::groupObject);
    EXPECT_EQ(kindOf(spElement(11), R"({"kind":"list","items":[]})"), EntityKind::groupObject);
    EXPECT_EQ(kindOf(spElement(11), R"({"kind":"list","items":[["a","b"]]})"), EntityKind::groupObject);
    EXPECT_EQ(kindOf(spElement(11), R"({"kind":"list","items":["a"])"), EntityKind::groupObject);
    EXPECT_EQ(kindOf(spElement(11), R"({"kind":"list","items":[["a",[["b",[["c",[["d",[["e",["f"]]]]]]]]]]]})"),
              EntityKind::groupObject);

    // 200000 characters are read; one more is not.
    const auto padded = [](int length) {
        // Fills an extra key with x until the whole text has exactly the wanted length. The head
        // has 36 characters and the tail 2, so 200000 takes 199962 of them. As the two texts
        // differ in nothing but length, the change of kind comes from the limit; the unknown key
        // itself does no harm.
        QByteArray head = R"({"kind":"list","items":["a"],"pad":")";
        const QByteArray tail = "\"}";
        return head + QByteArray(length - head.size() - tail.size(), 'x') + tail;
    };
    EXPECT_EQ(kindOf(spElement(11), padded(200000)), EntityKind::diagramObject);
    EXPECT_EQ(kindOf(spElement(11), padded(200001)), EntityKind::groupObject);
}

// ---------------------------------------------------------------- the object base

TEST(PptxShapeTree, ALongNameIsCutBeforeAnEmojiThatWouldEndPastTheLimit)
{
    // Such an emoji takes two UTF-16 units, and a cut counted in units could fall between them and
    // leave half a character. The name is then cut before the emoji, one unit shorter than the
    // limit allows.
    for (const auto& c : pellavo::model::testing::emojiAtLimit(u'n')) {
        SCOPED_TRACE(c.letters);
        const QByteArray name = QByteArray(c.letters, 'n') + pellavo::model::testing::kLimitEmoji.toUtf8() + "x";
        SlideReading slide("<p:sp><p:nvSpPr><p:cNvPr id=\"7\" name=\"" + name
                           + "\"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr/></p:sp>");
        const auto shape = slide.object<ShapeObject>(slide.ids[0]);
        ASSERT_TRUE(shape);
        EXPECT_EQ(shape->base().name, c.kept);
    }
}

TEST(PptxShapeTree, BaseTakesNamesFlagsAndKeysFromTheNonVisualProperties)
{
    // The name has 150 + 1 + 150 = 301 characters and is cut to 255. The line break is written as
    // &#10; because an XML parser turns a literal one in an attribute into a space by itself, and
    // the test would then prove nothing about the reader.
    const QByteArray longName = QByteArray(150, 'n') + "&#10;" + QByteArray(150, 'm');
    // Used twice below. The first creation id has 65 characters and is passed over as unusable,
    // and the search goes on to the second, {KEY}, which becomes the match key.
    const QByteArray creationExt = "<a:ext uri=\"{FF2B5EF4-FFF2-40B4-BE49-F238E27FC236}\"><a16:creationId id=\"";
    const QByteArray sp =
        "<p:sp><p:nvSpPr><p:cNvPr id=\"7\" name=\"" + longName + "\" descr=\"line&#10;two\" hidden=\"1\">"
        "<a:extLst>" + creationExt + QByteArray(65, 'k') + "\"/></a:ext>"
        + creationExt + "{KEY}\"/></a:ext>"
        "<a:ext uri=\"{C183D7F6-B498-43B3-948B-1728B52AA6E4}\"><adec:decorative val=\"1\"/></a:ext>"
        "</a:extLst></p:cNvPr><p:cNvSpPr><a:spLocks noMove=\"1\" noResize=\"true\"/></p:cNvSpPr><p:nvPr/>"
        "</p:nvSpPr><p:spPr/></p:sp>";
    SlideReading slide(sp);
    const auto shape = slide.object<ShapeObject>(slide.ids[0]);
    ASSERT_TRUE(shape);
    const auto& base = shape->base();
    EXPECT_EQ(base.name.size(), 255);
    EXPECT_EQ(base.name.mid(150, 1), QStringLiteral(" "));
    EXPECT_EQ(base.altText, QStringLiteral("line two"));
    EXPECT_TRUE(base.hidden);
    EXPECT_TRUE(base.decorative);
    EXPECT_TRUE(base.locked);
    EXPECT_EQ(base.matchKey, std::optional<QString>(QStringLiteral("{KEY}")));
    // The shape has no transform and is no placeholder that could inherit one, so it gets the zero
    // frame and not an absent one.
    EXPECT_EQ(base.frame, EmuFrame::zero);
    EXPECT_EQ(base.action, std::nullopt);
    EXPECT_TRUE(base.extras.isEmpty());
}

TEST(PptxShapeTree, OnlyMoveAndResizeLockedTogetherLock)
{
    // Returns the lock flag for the given companion markup, which stands between p:cNvPr and
    // p:nvPr.
    const auto lockedBy = [](const QByteArray& cNvSpPr) {
        SlideReading slide("<p:sp><p:nvSpPr><p:cNvPr id=\"2\" name=\"\"/>" + cNvSpPr
                           + "<p:nvPr/></p:nvSpPr><p:spPr/></p:sp>");
        return slide.object<ShapeObject>(slide.ids[0])->base().locked;
    };
    // One flag is not enough for a lock. "on" counts as a true value, as "1" and "true" do, while
    // "yes" does not, so the third case has just one flag set.
    EXPECT_FALSE(lockedBy("<p:cNvSpPr><a:spLocks noMove=\"1\"/></p:cNvSpPr>"));
    EXPECT_TRUE(lockedBy("<p:cNvSpPr><a:spLocks noMove=\"1\" noResize=\"on\"/></p:cNvSpPr>"));
    EXPECT_FALSE(lockedBy("<p:cNvSpPr><a:spLocks noMove=\"1\" noResize=\"yes\"/></p:cNvSpPr>"));
    // The last companion element decides.
    EXPECT_FALSE(lockedBy("<p:cNvSpPr><a:spLocks noMove=\"1\" noResize=\"1\"/></p:cNvSpPr><p:cNvPicPr/>"));
}

TEST(PptxShapeTree, HiddenAndDecorativeNeedClearOnValues)
{
    // The word "yes" is not an accepted true value, and a decorative element with val 0 is present
    // but off, so its mere presence must not set the flag. Without a creation id there is no match
    // key.
    SlideReading slide("<p:sp><p:nvSpPr><p:cNvPr id=\"2\" name=\"\" hidden=\"yes\"><a:extLst>"
                       "<a:ext uri=\"{C183D7F6-B498-43B3-948B-1728B52AA6E4}\"><adec:decorative val=\"0\"/></a:ext>"
                       "</a:extLst></p:cNvPr><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr/></p:sp>");
    const auto& base = slide.object<ShapeObject>(slide.ids[0])->base();
    EXPECT_FALSE(base.hidden);
    EXPECT_FALSE(base.decorative);
    EXPECT_EQ(base.matchKey, std::nullopt);
}

TEST(PptxShapeTree, FirstObjectOfAShapeIdKeepsIt)
{
    // Two shapes carry id 5. Both are read as objects, which is why shape 6 stands at position 2,
    // but a lookup by shape id leads to the first one.
    SlideReading slide(spElement(5) + spElement(5) + spElement(6));
    // The key joins the part name with the shape id, because shape ids may repeat from one part to
    // another.
    const QString* holder = slide.reader.objectsByShapeKey.find(PptxReader::shapeKey(u"ppt/slides/slide1.xml", u"5"));
    ASSERT_TRUE(holder);
    EXPECT_EQ(*holder, slide.ids[0]);
    EXPECT_EQ(*slide.reader.objectsByShapeKey.find(PptxReader::shapeKey(u"ppt/slides/slide1.xml", u"6")),
              slide.ids[2]);
}

TEST(PptxShapeTree, ShapeShadowComesThroughTheBase)
{
    // The direction is in 60000ths of a degree, so 2700000 is 45 degrees. Each offset is 38100
    // times the cosine or sine of that, 26940.8, rounded to 26941.
    SlideReading slide(spElement(2, xfrm(0, 0, 100, 100) + "<a:effectLst><a:outerShdw dist=\"38100\" dir=\"2700000\">"
                                                           "<a:srgbClr val=\"000000\"/></a:outerShdw></a:effectLst>"));
    const auto shadow = slide.object<ShapeObject>(slide.ids[0])->base().appearance->shadow;
    ASSERT_TRUE(shadow);
    EXPECT_EQ(shadow->dx, 26941);
    EXPECT_EQ(shadow->dy, 26941);
}

// ---------------------------------------------------------------- frames and links

TEST(PptxShapeTree, FramesReadUnitsAnglesAndFlips)
{
    const auto frameOf = [](const QByteArray& markup) {
        SlideReading slide(spElement(2, markup));
        return slide.object<ShapeObject>(slide.ids[0])->base().frame;
    };
    // Angles are in 60000ths of a degree, so 5400000 is 90. Lengths may carry units: 1in is 914400
    // EMU and 2cm is 720000. A negative offset is kept, a negative size becomes 0, and "maybe" is
    // no true value, so flipV stays off.
    EXPECT_EQ(frameOf("<a:xfrm rot=\"5400000\" flipH=\"1\" flipV=\"maybe\"><a:off x=\"1in\" y=\"-5\"/>"
                      "<a:ext cx=\"-3\" cy=\"2cm\"/></a:xfrm>"),
              EmuFrame(914400, -5, 0, 720000, 90, true, false));
    // A turn of -90 degrees is brought into the range of a full circle as 270. The missing a:ext
    // gives a size of zero, while the offset is still used.
    EXPECT_EQ(frameOf("<a:xfrm rot=\"-5400000\"><a:off x=\"1\" y=\"2\"/></a:xfrm>"), EmuFrame(1, 2, 0, 0, 270));
    // A transform without offset and extent is no frame: the zero frame stands in.
    EXPECT_EQ(frameOf("<a:xfrm rot=\"60000\"/>"), EmuFrame::zero);
}

TEST(PptxShapeTree, PlaceholderLinksFollowTheTypeTable)
{
    struct Case {
        const char* ph;
        std::optional<PlaceholderLink> link;
    };
    // Several types share a role: clipArt becomes a picture, dgm a plain object, as does a
    // placeholder without a type. An index is rounded and held within 0 and the largest 32-bit
    // integer, so 2.6 gives 3, -3 gives 0 and 4294967295 gives 2147483647. Types without a role
    // give no link, and case matters, as "Title" shows.
    const Case cases[] = {
        {"<p:ph/>", PlaceholderLink{PlaceholderRole::object, 0}},
        {"<p:ph type=\"ctrTitle\"/>", PlaceholderLink{PlaceholderRole::centeredTitle, 0}},
        {"<p:ph type=\"clipArt\" idx=\"3\"/>", PlaceholderLink{PlaceholderRole::picture, 3}},
        {"<p:ph type=\"dgm\" idx=\"2.6\"/>", PlaceholderLink{PlaceholderRole::object, 3}},
        {"<p:ph type=\"sldNum\" idx=\"-3\"/>", PlaceholderLink{PlaceholderRole::slideNumber, 0}},
        {"<p:ph type=\"body\" idx=\"4294967295\"/>", PlaceholderLink{PlaceholderRole::body, 2147483647}},
        {"<p:ph type=\"hdr\"/>", std::nullopt},
        {"<p:ph type=\"sldImg\"/>", std::nullopt},
        {"<p:ph type=\"Title\"/>", std::nullopt},
    };
    for (const Case& c : cases) {
        SlideReading slide(spElement(2, {}, {}, c.ph));
        EXPECT_EQ(slide.object<ShapeObject>(slide.ids[0])->base().placeholder, c.link) << c.ph;
    }
    EXPECT_EQ(placeholderLinkOf(nullptr), std::nullopt);
}

TEST(PptxShapeTree, PlaceholdersInsideGroupsAreNotLinked)
{
    // The group member has the same p:ph markup that links a shape at the top of the tree. Inside
    // a group it is ignored, and the member is treated like an ordinary shape.
    SlideReading slide(group(10, spElement(11, {}, {}, "<p:ph type=\"title\"/>")));
    const auto g = slide.object<GroupObject>(slide.ids[0]);
    const auto member = slide.object<ShapeObject>(g->children()[0]);
    EXPECT_EQ(member->base().placeholder, std::nullopt);
    // Not a placeholder, so it gets the zero frame.
    EXPECT_EQ(member->base().frame, EmuFrame::zero);
}

namespace {

// The picture refers to rIdImg, so the relationships of the part it is placed in must define that
// id.
QByteArray picPlaceholder(int id, const QByteArray& ph, const QByteArray& spPr = {})
{
    return "<p:pic><p:nvPicPr><p:cNvPr id=\"" + QByteArray::number(id) + "\" name=\"\"/><p:cNvPicPr/><p:nvPr>" + ph
        + "</p:nvPr></p:nvPicPr><p:blipFill><a:blip r:embed=\"rIdImg\"/></p:blipFill><p:spPr>" + spPr
        + "</p:spPr></p:pic>";
}

// The eight bytes of the PNG signature followed by plain text, 21 bytes in all. It cannot be
// decoded as a picture; the test needs the geometry and not the pixels.
const QByteArray kPng("\x89PNG\r\n\x1a\n fake picture", 21);

} // namespace

TEST(PptxShapeTree, PlaceholdersWithoutGeometryInheritFromLayoutThenMaster)
{
    const auto preset = [](const char* name) { return QByteArray("<a:prstGeom prst=\"") + name + "\"/>"; };
    const QByteArray image = rels(rel("rIdImg", kImageRel, "../media/image1.png"));
    // Each placeholder has a different preset, so the name found on the slide tells where it came
    // from. The body has index 1 on the master, 2 on the layout and 9 on the last slide picture,
    // which makes a match by index differ from a match by role.
    TreeReading reading({
        {QStringLiteral("ppt/presentation.xml"), "<p:presentation " + kTreeNamespaces + "/>"},
        {QStringLiteral("ppt/slideMasters/slideMaster1.xml"),
         treePart("sldMaster", spElement(2, xfrm(0, 0, 10, 10) + preset("roundRect"), {}, "<p:ph type=\"title\"/>")
                                   + spElement(3, xfrm(0, 0, 10, 10) + preset("hexagon"), {},
                                               "<p:ph type=\"body\" idx=\"1\"/>"))},
        {QStringLiteral("ppt/slideLayouts/slideLayout1.xml"),
         treePart("sldLayout", spElement(2, xfrm(0, 0, 10, 10) + preset("ellipse"), {},
                                         "<p:ph type=\"pic\" idx=\"1\"/>")
                                   + spElement(3, xfrm(0, 0, 10, 10) + preset("rect"), {},
                                               "<p:ph type=\"body\" idx=\"2\"/>"))},
        {QStringLiteral("ppt/slides/slide1.xml"),
         treePart("sld", picPlaceholder(2, "<p:ph type=\"pic\" idx=\"1\"/>")
                             + picPlaceholder(3, "<p:ph type=\"body\" idx=\"2\"/>")
                             + spElement(4, {}, {}, "<p:ph type=\"title\"/>")
                             + picPlaceholder(5, "<p:ph type=\"body\" idx=\"9\"/>"))},
        {QStringLiteral("ppt/slides/_rels/slide1.xml.rels"), image},
        {QStringLiteral("ppt/media/image1.png"), kPng, false},
    });
    const QString master = QStringLiteral("m1"), layout = QStringLiteral("l1");
    // The order matters: the layout and the slide look up placeholders recorded by the trees read
    // before them. The layout's context names its master and the slide's names both, which is the
    // path the inheritance follows.
    auto masterCtx = reading.context(QStringLiteral("ppt/slideMasters/slideMaster1.xml"), master, false);
    (void)reading.readTree(masterCtx);
    auto layoutCtx =
        reading.context(QStringLiteral("ppt/slideLayouts/slideLayout1.xml"), layout, false, std::nullopt, master);
    (void)reading.readTree(layoutCtx);
    auto slideCtx =
        reading.context(QStringLiteral("ppt/slides/slide1.xml"), QStringLiteral("s1"), true, layout, master);
    const QStringList ids = reading.readTree(slideCtx);
    ASSERT_EQ(ids.size(), 4);

    // Index 1 matches the picture placeholder of the layout, whose ellipse becomes the mask of the
    // image.
    const auto byIndex = reading.object<ImageObject>(ids[0]);
    ASSERT_TRUE(byIndex);
    ASSERT_TRUE(byIndex->geometry());
    EXPECT_EQ(byIndex->geometry()->as<PresetGeometry>().name, QStringLiteral("ellipse"));
    // Geometry is taken over while reading, but the frame stays absent. This marks it as
    // inherited, unlike the zero frame given to shapes that are no placeholders.
    EXPECT_EQ(byIndex->base().frame, std::nullopt);
    // A plain rectangle on the layout is no mask.
    EXPECT_EQ(reading.object<ImageObject>(ids[1])->geometry(), nullptr);
    // No layout title: the master's, by role.
    const auto title = reading.object<ShapeObject>(ids[2]);
    EXPECT_EQ(title->geometry()->as<PresetGeometry>().name, QStringLiteral("roundRect"));
    EXPECT_EQ(title->base().frame, std::nullopt);
    // No layout match by index: the master's body, by role.
    EXPECT_EQ(reading.object<ImageObject>(ids[3])->geometry()->as<PresetGeometry>().name, QStringLiteral("hexagon"));
}

// ---------------------------------------------------------------- fallback layout

TEST(PptxShapeTree, FallbackLayoutIsMadeOnceInTheFirstMaster)
{
    // The presentation lists no masters, so the first call has to make a master as well as the
    // layout. The second call must return the same id and add nothing, or slides without a layout
    // would each bring their own.
    TreeReading reading({{QStringLiteral("ppt/presentation.xml"), "<p:presentation " + kTreeNamespaces + "/>"}});
    const QString first = reading.reader.fallbackLayout();
    const QString again = reading.reader.fallbackLayout();
    EXPECT_EQ(first, again);
    int masters = 0;
    int layouts = 0;
    // Goes through the reader's entities to count what was really made, since equal ids alone
    // would not rule out a second master. Layout and master must also point at each other, in the
    // master's list and in masterOfLayout.
    for (const auto& entity : reading.reader.entities) {
        if (const auto master = pellavo::model::entityCast<pellavo::model::Master>(entity)) {
            ++masters;
            EXPECT_EQ(master->layoutIds(), QStringList{first});
        }
        if (const auto layout = pellavo::model::entityCast<pellavo::model::Layout>(entity)) {
            ++layouts;
            EXPECT_EQ(layout->name(), QString());
            EXPECT_EQ(reading.reader.masterOfLayout.at(layout->id()), layout->masterId());
        }
    }
    EXPECT_EQ(masters, 1);
    EXPECT_EQ(layouts, 1);
    // The layout has no objects but still needs its entry in childrenOf. An empty list and a
    // missing one are different answers.
    ASSERT_TRUE(reading.reader.childrenOf.find(first));
    EXPECT_TRUE(reading.reader.childrenOf.find(first)->isEmpty());
}

TEST(PptxShapeTree, SlidesWithoutLayoutShareTheFallbackLayout)
{
    FileSpecs files = oneSlideDeck(spElement(2));
    // Replaces two files of the one-slide deck so that it lists two slides. The relationship ids
    // rId2 and rId3 must agree between the presentation and its relationships, otherwise the
    // second slide would not be found.
    for (auto& file : files)
        if (file.name == u"ppt/_rels/presentation.xml.rels")
            file.bytes =
                rels(rel("rId2", kSlideRel, "slides/slide1.xml") + rel("rId3", kSlideRel, "slides/slide2.xml"));
        else if (file.name == u"ppt/presentation.xml")
            file.bytes = "<p:presentation " + kTreeNamespaces
                + "><p:sldIdLst><p:sldId id=\"256\" r:id=\"rId2\"/><p:sldId id=\"257\" r:id=\"rId3\"/>"
                  "</p:sldIdLst></p:presentation>";
    files.push_back({QStringLiteral("ppt/slides/slide2.xml"), treePart("sld", spElement(2))});
    Package package = openPackage(files);
    const PptxDocument document = PptxReader::read(package);
    const auto slides = document.presentation.slides();
    ASSERT_EQ(slides.size(), 2u);
    EXPECT_EQ(slides[0]->layoutId(), slides[1]->layoutId());
    const auto layout = document.presentation.layout(slides[0]->layoutId());
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->name(), QString());
}

// ---------------------------------------------------------------- SmartArt drawing shapes

TEST(PptxShapeTree, LooseMovesDrawingTextIntoItsBoxAndDropsTheAnchors)
{
    // Shared by several shapes below. It is placed for a shape at 1000000, 2000000 of size 1000000
    // by 500000, inside which it leaves 100000 at the left and right and 50000 at the top and
    // bottom.
    const QByteArray box =
        "<p:txXfrm><a:off x=\"1100000\" y=\"2050000\"/><a:ext cx=\"800000\" cy=\"400000\"/></p:txXfrm>";
    const QByteArray turnedBox =
        "<p:txXfrm rot=\"5400000\"><a:off x=\"0\" y=\"0\"/><a:ext cx=\"800000\" cy=\"400000\"/></p:txXfrm>";
    // Five cases in one tree: a box that fits, a turned shape with an unturned box, a group with a
    // member, an unturned shape with a turned box, and the first case again with an extension list
    // after the box.
    SlideReading slide(
        spElement(2, xfrm(1000000, 2000000, 1000000, 500000),
                  textBody("a", "<a:bodyPr lIns=\"0\" anchor=\"ctr\"/>") + box)
        + spElement(3, xfrm(0, 0, 1000000, 500000, " rot=\"5400000\""), textBody("b") + box)
        + group(4, spElement(5, xfrm(0, 0, 10, 10), textBody("c")))
        + spElement(6, xfrm(1000000, 2000000, 1000000, 500000), textBody("d") + turnedBox)
        + spElement(7, xfrm(1000000, 2000000, 1000000, 500000),
                    textBody("e", "<a:bodyPr lIns=\"0\" anchor=\"ctr\"/>") + box + "<p:extLst/>"));
    // These references keep the objects as they are before loose runs. Comparing pointers
    // afterwards shows that the shapes were left alone and not replaced by equal copies.
    const Ref<SlideObject> turned = *slide.reader.objects.find(slide.ids[1]);
    const Ref<SlideObject> unturnedBox = *slide.reader.objects.find(slide.ids[3]);
    const QString member = slide.object<GroupObject>(slide.ids[2])->children()[0];
    // Makes sure the group member has an anchor to lose. Without this check the loop at the end
    // would pass even if none had ever been recorded.
    ASSERT_TRUE(slide.reader.anchors().textBodies.contains(member));

    slide.reader.loose(slide.ids);

    const auto moved = slide.object<ShapeObject>(slide.ids[0]);
    const auto& props = *moved->text()->props;
    // Each inset is the shape's own plus the gap between shape and box. On the left lIns is 0, so
    // 0 + 100000. The right has the default 91440, and the gap from 1900000 to the shape's edge at
    // 2000000 adds 100000. Top and bottom add 50000 to the default 45720.
    EXPECT_EQ(props.insetLeft, std::optional<int64_t>(100000));
    EXPECT_EQ(props.insetTop, std::optional<int64_t>(45720 + 50000));
    EXPECT_EQ(props.insetRight, std::optional<int64_t>(91440 + 100000));
    EXPECT_EQ(props.insetBottom, std::optional<int64_t>(45720 + 50000));
    EXPECT_TRUE(props.anchor.has_value());
    // The box is found among the shape's children wherever it stands.
    const auto& followed = *slide.object<ShapeObject>(slide.ids[4])->text()->props;
    EXPECT_EQ(followed.insetLeft, props.insetLeft) << "a text box followed by an extension list was not used";
    EXPECT_EQ(followed.insetTop, props.insetTop) << "a text box followed by an extension list was not used";
    // Rotations that differ leave the shape as it was.
    EXPECT_EQ(slide.reader.objects.find(slide.ids[1])->get(), turned.get());
    EXPECT_EQ(slide.reader.objects.find(slide.ids[3])->get(), unturnedBox.get());
    // The anchors go for the listed objects and also for the members of groups, including the
    // shapes whose text could not be moved. An anchor left behind would still tie an object to its
    // element in the drawing.
    QStringList everyId = slide.ids;
    everyId.append(member);
    for (const QString& id : everyId) {
        EXPECT_FALSE(slide.reader.anchors().elements.contains(id)) << id.toStdString();
        EXPECT_FALSE(slide.reader.anchors().textBodies.contains(id)) << id.toStdString();
        EXPECT_FALSE(slide.reader.anchors().paragraphs.contains(id)) << id.toStdString();
    }
}

TEST(PptxShapeTree, LooseRefusesTextBoxesFarOutsideTheShape)
{
    const QByteArray outside =
        "<p:txXfrm><a:off x=\"-20000\" y=\"0\"/><a:ext cx=\"800000\" cy=\"400000\"/></p:txXfrm>";
    const QByteArray slightly =
        "<p:txXfrm><a:off x=\"-10000\" y=\"0\"/><a:ext cx=\"800000\" cy=\"400000\"/></p:txXfrm>";
    // The two boxes start 20000 and 10000 EMU left of their shapes. The first is too far out and
    // its shape stays the same object; the second is accepted.
    SlideReading slide(spElement(2, xfrm(0, 0, 1000000, 500000), textBody("a") + outside)
                       + spElement(3, xfrm(0, 0, 1000000, 500000), textBody("b") + slightly));
    const Ref<SlideObject> before = *slide.reader.objects.find(slide.ids[0]);
    slide.reader.loose(slide.ids);
    EXPECT_EQ(slide.reader.objects.find(slide.ids[0])->get(), before.get());
    const auto& props = *slide.object<ShapeObject>(slide.ids[1])->text()->props;
    // The overhang of 10000 on the left counts as a gap of 0 and not as a negative one, leaving
    // the default 91440. The box ends at -10000 + 800000 = 790000, so 210000 is added on the
    // right.
    EXPECT_EQ(props.insetLeft, std::optional<int64_t>(91440));
    EXPECT_EQ(props.insetRight, std::optional<int64_t>(91440 + 210000));
}

TEST(PptxShapeTree, ClickActionOfTheNonVisualPropertiesIsRead)
{
    // The jump to the next slide is given by the action attribute alone. The plain second shape
    // shows that an action is set just where the markup has one.
    SlideReading slide("<p:sp><p:nvSpPr><p:cNvPr id=\"2\" name=\"\"><a:hlinkClick r:id=\"\" "
                       "action=\"ppaction://hlinkshowjump?jump=nextslide\"/></p:cNvPr><p:cNvSpPr/><p:nvPr/>"
                       "</p:nvSpPr><p:spPr/></p:sp>"
                       + spElement(3));
    EXPECT_TRUE(slide.object<ShapeObject>(slide.ids[0])->base().action.has_value());
    EXPECT_FALSE(slide.object<ShapeObject>(slide.ids[1])->base().action.has_value());
}

TEST(PptxShapeTree, AlternateContentIsOneObjectAnchoredAtTheBlock)
{
    // The block holds the same content in two forms, and reading both would draw it twice. It
    // gives one object and one count, and the anchor is the mc:AlternateContent element itself, so
    // whoever follows the anchor reaches both forms and not just one branch.
    SlideReading slide("<mc:AlternateContent><mc:Choice Requires=\"a14\">" + spElement(2)
                       + "</mc:Choice><mc:Fallback>" + spElement(3) + "</mc:Fallback></mc:AlternateContent>"
                       + spElement(4));
    ASSERT_EQ(slide.ids.size(), 2);
    const XElement* const* anchored = slide.reader.anchors().elements.find(slide.ids[0]);
    ASSERT_TRUE(anchored);
    EXPECT_TRUE((*anchored)->isNamed(PptxNamespaces::mc, u"AlternateContent"));
    EXPECT_EQ(slide.ctx.objectCount, 2);
}

} // namespace pptx_shape_tree_test
