/*
 * Builds small in-memory presentations, passes them or their pieces through PptxPartWriter and
 * compares the resulting XML text with literals. Objects go through deck() into a Writer, which
 * bundles the presentation, the names, a recording source of relationship ids and the writer under
 * test. Shape ids and relationship ids keep counting for as long as one Writer lives, so the order
 * of calls inside a test decides the numbers it expects. The last test goes further: it puts the
 * written shapes into a slide package, reads that with PptxReader and compares the objects with
 * the ones it started from.
 */
#include "formats/codec/field_dates.h"
#include "formats/pptx/pptx_color.h"
#include "formats/pptx/pptx_names.h"
#include "formats/pptx/read/pptx_reader.h"
#include "formats/pptx/pptx_write_refs.h"
#include "formats/pptx/pptx_xml.h"
#include "formats/pptx/write/pptx_part_writer.h"

#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/media/media_item.h"
#include "model/objects/connector_object.h"
#include "model/objects/group_object.h"
#include "model/objects/image_object.h"
#include "model/objects/media_object.h"
#include "model/objects/preserved_object.h"
#include "model/objects/shape_object.h"
#include "model/style/color_map.h"
#include "model/style/fill.h"
#include "model/text/text_body.h"

#include "pptx_tree_fixture.h"
#include "xml_test_support.h"

#include <QStringList>

#include <limits>
#include <map>

namespace pptx_part_writer_test {

using namespace pellavo::formats;
using namespace pellavo::formats::testing;
using pellavo::model::ColorMap;
using pellavo::model::ConnectorEnd;
using pellavo::model::ConnectorKind;
using pellavo::model::ConnectorObject;
using pellavo::model::EmuFrame;
using pellavo::model::EmuRect;
using pellavo::model::EntityRef;
using pellavo::model::FieldKind;
using pellavo::model::GroupObject;
using pellavo::model::ImageObject;
using pellavo::model::MediaItem;
using pellavo::model::MediaKind;
using pellavo::model::MediaObject;
using pellavo::model::MediaSource;
using pellavo::model::MediaSourceKind;
using pellavo::model::ObjectBase;
using pellavo::model::Paragraph;
using pellavo::model::ParagraphAttrs;
using pellavo::model::PlaceholderLink;
using pellavo::model::PlaceholderRole;
using pellavo::model::PresetGeometry;
using pellavo::model::Presentation;
using pellavo::model::PreservedObject;
using pellavo::model::Ref;
using pellavo::model::RunProps;
using pellavo::model::ShapeObject;
using pellavo::model::Slide;
using pellavo::model::TextRun;
using pellavo::model::ThemeColorRole;
using pellavo::model::ThemeSlot;
using pellavo::model::makeRef;

namespace {

// Refs that hand out "rId1", "rId2" ... and record what was asked, in order;
// ids listed in refused get nothing.
class RecordingRefs final : public PptxWriteRefs {
public:
    // Holds refused requests too, because give() appends before it looks at refused. Tests compare
    // this list to pin both the order of requests and their absence.
    QStringList asked;
    QStringList refused;
    // When false, media() returns nothing after the link has already been asked for and numbered,
    // so a failure halfway through the pair can be tested.
    bool mediaIds = true;

    std::optional<QString> slide(const QString& id) override { return give(QStringLiteral("slide:") + id); }
    std::optional<QString> image(const QString& id) override { return give(QStringLiteral("image:") + id); }
    std::optional<QString> hyperlink(const QString& address) override { return give(QStringLiteral("hyperlink:") + address); }
    std::optional<PptxMediaIds> media(const QString& id, bool video) override
    {
        // The link is asked for before the embedded file, so on fresh refs a video gets rId1 for
        // its link and rId2 for its media.
        const auto link = give((video ? QStringLiteral("video:") : QStringLiteral("audio:")) + id);
        // A refused link ends here, and no "media:" request is recorded for it.
        if (!link || !mediaIds)
            return std::nullopt;
        // The second id is dereferenced straight away, so withhold it by clearing mediaIds and not
        // by listing "media:..." in refused.
        return PptxMediaIds{*link, *give(QStringLiteral("media:") + id)};
    }
    // The key names no particular chart, so refusing "chart" refuses them all.
    std::optional<QString> chart(const pellavo::model::ChartObject&) override { return give(u"chart"_qs); }
    std::optional<QString> poster(bool audio) override { return give(audio ? u"poster:audio"_qs : u"poster:video"_qs); }

private:
    // There is no cache: asking twice for "image:m1" gives rId1 and then rId2. Tests can therefore
    // see from the numbers how often the writer asked.
    std::optional<QString> give(const QString& what)
    {
        asked.append(what);
        if (refused.contains(what))
            return std::nullopt;
        // The number moves on here alone, so a refused request leaves no gap in the ids.
        return QStringLiteral("rId") + QString::number(++m_next);
    }
    int m_next = 0;
};

// A slide "s1" holding the objects in order (their parents are set to the
// slide unless they already name one), plus any other entities.
Presentation deck(const std::vector<Ref<pellavo::model::SlideObject>>& objects, std::vector<EntityRef> more = {})
{
    QStringList children;
    Presentation::Store store;
    for (const auto& object : objects) {
        // Members of a group name the group as their parent. They go into the store but not into
        // the slide's own list, and are reached through the group.
        if (object->base().parentId == u"s1")
            children.append(object->id());
        // put() hands back the changed store, so its result has to be assigned or the object is
        // lost.
        store = store.put(object->id(), object);
    }
    // The id "s1" has to match the default parent in base() and the lookup in Writer::slide().
    store = store.put(u"s1"_qs, makeRef<Slide>(u"s1"_qs, u"l1"_qs, QString(), false, nullptr, std::nullopt, true,
                                               children));
    for (const auto& entity : more)
        store = store.put(entity->id(), entity);
    return Presentation(store);
}

// The four frame numbers all differ, so a swapped offset or extent shows up in the expected XML.
// Pass a group's id as parent to keep the object off the slide's list.
ObjectBase base(QString name = {}, QString parent = u"s1"_qs)
{
    ObjectBase b;
    b.parentId = std::move(parent);
    b.frame = EmuFrame(100, 200, 300, 400);
    b.name = std::move(name);
    return b;
}

// The simplest object with markup of its own. It has no text, so its XML ends after the shape
// properties.
Ref<ShapeObject> rect(const QString& id, ObjectBase b = base())
{
    return makeRef<ShapeObject>(id, std::move(b), PresetGeometry::make(u"rect"_qs));
}

// Member order matters: C++ initialises members in the order they are declared, and writer is
// built from the three above it. Moving it up would hand it members that do not exist yet.
struct Writer {
    Presentation presentation;
    PptxNames names;
    // The writer works on this very object, so a test may fill refused or clear mediaIds after
    // construction and still affect later calls.
    RecordingRefs refs;
    PptxPartWriter writer{presentation, names, refs};

    // Without an argument the presentation is empty, which is enough for helpers such as
    // placeholder(), runs() or textBody() that are given their input directly.
    explicit Writer(Presentation p = Presentation()) : presentation(std::move(p)) {}

    // Needs a presentation made by deck(), since the lookup result is dereferenced without a
    // check.
    const Slide& slide() const { return presentation.slide(u"s1"_qs)->as<Slide>(); }
    QString xml(const XElementPtr& element) const
    {
        // A null element means the writer left something out. Turning it into fixed text lets a
        // test compare that outcome like any other string.
        return element ? element->toXmlString() : QStringLiteral("(nothing)");
    }
    // Writes the object afresh on each call. Its shape id stays the same from call to call, but
    // its relationships are asked for again and get new numbers.
    QString object(const QString& id) { return xml(writer.shape(*presentation.object(id))); }
};

// The tree's own header takes id 1, which is why the first shape in a part gets 2.
QString kEmptyTree =
    u"<p:spTree><p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr>"
    "<p:grpSpPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"0\" cy=\"0\"/><a:chOff x=\"0\" y=\"0\"/>"
    "<a:chExt cx=\"0\" cy=\"0\"/></a:xfrm></p:grpSpPr></p:spTree>"_qs;

} // namespace

// ---------------------------------------------------------------- shape ids

TEST(PptxPartWriter, NumbersShapesInTheOrderTheyAreFirstAskedFor)
{
    // The connector comes first and names both shapes before they are written.
    const auto connector = makeRef<ConnectorObject>(u"c"_qs, base(), ConnectorKind::straight, std::vector<int64_t>{},
                                                    ConnectorEnd{u"b"_qs, 1}, ConnectorEnd{u"a"_qs, 3});
    // The deck order is c, a, b, while the connector starts at b and ends at a. Numbers given by
    // position would therefore differ from numbers given on first request.
    Writer w(deck({connector, rect(u"a"_qs), rect(u"b"_qs)}));
    const auto shapes = w.writer.shapes(w.slide());
    ASSERT_EQ(shapes.size(), 3u);
    // Trace: the connector takes 2 for itself, then 3 for its start b and 4 for its end a. The two
    // rectangles later find their numbers already given.
    EXPECT_TRUE(w.xml(shapes[0]).contains(u"<a:stCxn id=\"3\" idx=\"1\"/><a:endCxn id=\"4\" idx=\"3\"/>"));
    EXPECT_TRUE(w.xml(shapes[0]).startsWith(u"<p:cxnSp><p:nvCxnSpPr><p:cNvPr id=\"2\""));
    EXPECT_TRUE(w.xml(shapes[1]).contains(u"<p:cNvPr id=\"4\" name=\"\"/>"));
    EXPECT_TRUE(w.xml(shapes[2]).contains(u"<p:cNvPr id=\"3\" name=\"\"/>"));
    EXPECT_EQ(w.writer.shapeId(u"c"_qs), 2);
    EXPECT_EQ(w.writer.shapeId(u"b"_qs), 3);
    EXPECT_EQ(w.writer.shapeId(u"a"_qs), 4);
    // The id need not belong to an object in the presentation; an unknown one simply gets the next
    // free number.
    EXPECT_EQ(w.writer.shapeId(u"new"_qs), 5);

    // Another part starts again at 2.
    PptxNames names;
    RecordingRefs refs;
    // Same presentation, new writer: the numbering belongs to the writer, so a gets 2 here
    // although it had 4 above.
    PptxPartWriter other(w.presentation, names, refs);
    EXPECT_EQ(other.shapeId(u"a"_qs), 2);
}

// The optional fourth constructor argument replaces the built-in counter, so the caller decides
// which number each object gets.
TEST(PptxPartWriter, TakesShapeIdsFromTheGivenSource)
{
    Writer w(deck({rect(u"a"_qs)}));
    QStringList asked;
    PptxPartWriter patching(w.presentation, w.names, w.refs, [&](const QString& id) {
        asked.append(id);
        return 41;
    });
    EXPECT_TRUE(w.xml(patching.shape(*w.presentation.object(u"a"_qs))).contains(u"<p:cNvPr id=\"41\""));
    // One entry shows that writing a plain shape asks the source for its id a single time.
    EXPECT_EQ(asked, QStringList{u"a"_qs});
}

// ---------------------------------------------------------------- shape tree and slide data

TEST(PptxPartWriter, AnEmptyPartStillHasTheGroupHeaderAndZeroTransform)
{
    Writer w(deck({}));
    EXPECT_EQ(w.xml(w.writer.shapeTree({})), kEmptyTree);
    // A null fill gives no p:bg and an empty name gives no name attribute, so nothing but the tree
    // is left inside p:cSld.
    EXPECT_EQ(w.xml(w.writer.commonSlideData(w.slide(), nullptr, QString())), u"<p:cSld>"_qs + kEmptyTree + u"</p:cSld>"_qs);
    EXPECT_EQ(w.xml(w.writer.commonSlideData(w.slide(), nullptr, u"Intro"_qs)),
              u"<p:cSld name=\"Intro\">"_qs + kEmptyTree + u"</p:cSld>"_qs);
}

TEST(PptxPartWriter, LeavesOutObjectsThatHaveNoMarkupHereAndFailsOnMissingOnes)
{
    // The writer has no markup for this object here. shapes() must skip it and not pass on a null
    // element, so three objects give two elements.
    const auto kept = makeRef<PreservedObject>(u"k"_qs, base(), u"unknown"_qs);
    Writer w(deck({rect(u"a"_qs), kept, rect(u"b"_qs)}));
    const auto shapes = w.writer.shapes(w.slide());
    ASSERT_EQ(shapes.size(), 2u);
    // The rectangles took 2 and 3. Had the skipped object been numbered on the way, it would hold
    // 3 and b would hold 4.
    EXPECT_EQ(w.writer.shapeId(u"k"_qs), 4); // never asked for while writing

    // The group lists a child that is not in the store. That counts as a broken model and throws,
    // unlike an object that merely has no markup.
    const auto dangling = makeRef<GroupObject>(u"g"_qs, base(), QStringList{u"missing"_qs}, EmuRect{});
    Writer broken(deck({dangling}));
    EXPECT_THROW((void)broken.object(u"g"_qs), std::logic_error);

    // A broken store whose groups hold each other fails instead of recursing.
    const auto one = makeRef<GroupObject>(u"g1"_qs, base(), QStringList{u"g2"_qs}, EmuRect{});
    // g2 names g1 as its parent, which keeps it off the slide's list; the loop runs g1, g2 and
    // back to g1.
    const auto two = makeRef<GroupObject>(u"g2"_qs, base(QString(), u"g1"_qs), QStringList{u"g1"_qs}, EmuRect{});
    Writer cyclic(deck({one, two}));
    EXPECT_THROW((void)cyclic.object(u"g1"_qs), std::logic_error);
    // The same group twice side by side is no cycle.
    const auto twice = makeRef<GroupObject>(u"t"_qs, base(), QStringList{u"m"_qs, u"m"_qs}, EmuRect{});
    const auto inner = makeRef<GroupObject>(u"m"_qs, base(QString(), u"t"_qs), QStringList{}, EmuRect{});
    Writer repeated(deck({twice, inner}));
    // One match for the outer group and two for m. The closing bracket in the pattern keeps
    // p:grpSpPr from being counted.
    EXPECT_EQ(repeated.object(u"t"_qs).count(u"<p:grpSp>"), 3);
}

// ---------------------------------------------------------------- non-visual properties

TEST(PptxPartWriter, DrawingPropsWriteNameAlwaysAndTheRestOnlyWhenSet)
{
    // The four bases cover a bare object, one with description and hidden flag, one with two
    // extensions, and one whose key is already a GUID.
    ObjectBase plain = base();
    ObjectBase described = base(u"Title 1"_qs);
    described.altText = u"A chart of sales"_qs;
    described.hidden = true;
    ObjectBase decorative = base(u"Line"_qs);
    decorative.decorative = true;
    decorative.matchKey = u"abc"_qs;
    ObjectBase keyed = base();
    keyed.matchKey = u"{a1b2c3d4-0000-1111-2222-333344445555}"_qs;

    Writer w(deck({rect(u"p"_qs, plain), rect(u"d"_qs, described), rect(u"x"_qs, decorative), rect(u"k"_qs, keyed)}));
    // Ids are given as this lambda is called, so the numbers below follow the order of the
    // expectations. Reordering them changes the literals.
    const auto props = [&](const QString& id) { return w.xml(w.writer.drawingProps(*w.presentation.object(id))); };
    EXPECT_EQ(props(u"p"_qs), u"<p:cNvPr id=\"2\" name=\"\"/>");
    EXPECT_EQ(props(u"d"_qs), u"<p:cNvPr id=\"3\" name=\"Title 1\" descr=\"A chart of sales\" hidden=\"1\"/>");
    // The key "abc" is not a GUID, so the writer derives one from it. The literal pins that
    // derivation, and also that creationId comes before the decorative extension.
    EXPECT_EQ(props(u"x"_qs),
              u"<p:cNvPr id=\"4\" name=\"Line\"><a:extLst>"
              "<a:ext uri=\"{FF2B5EF4-FFF2-40B4-BE49-F238E27FC236}\">"
              "<a16:creationId xmlns:a16=\"http://schemas.microsoft.com/office/drawing/2014/main\" "
              "id=\"{1A47E90B-1FFC-08AD-D4E6-0790CFB07DC4}\"/></a:ext>"
              "<a:ext uri=\"{C183D7F6-B498-43B3-948B-1728B52AA6E4}\">"
              "<adec:decorative xmlns:adec=\"http://schemas.microsoft.com/office/drawing/2017/decorative\" val=\"1\"/>"
              "</a:ext></a:extLst></p:cNvPr>"_qs);
    // A key that already is a GUID goes back as it is.
    EXPECT_TRUE(props(u"k"_qs).contains(u"id=\"{a1b2c3d4-0000-1111-2222-333344445555}\""));
}

TEST(PptxPartWriter, ExtensionsDeclareThePrefixThePartGivesTheirNamespace)
{
    // A part being patched that already binds "a16" to something else.
    XElementPtr root = makeNode<XElement>(u"p:sld"_qs, PptxNamespaces::p,
                                          XElement::AttributeList{{u"xmlns:p"_qs, PptxNamespaces::p},
                                                                  {u"xmlns:a"_qs, PptxNamespaces::a},
                                                                  {u"xmlns:a16"_qs, u"urn:other"_qs}});
    // Built from the root, the names know the prefixes it already binds and must not reuse one for
    // a different namespace.
    PptxNames names(root.get());
    RecordingRefs refs;
    Presentation empty;
    PptxPartWriter writer(empty, names, refs);
    // "a16" is taken by "urn:other", so the extension falls back to "a161" and declares it on its
    // own element.
    const QString xml = writer.creationIdExtension(u"{X}"_qs)->toXmlString();
    EXPECT_TRUE(xml.contains(u"<a161:creationId xmlns:a161=\"http://schemas.microsoft.com/office/drawing/2014/main\""))
        << xml.toStdString();
}

TEST(PptxPartWriter, PlaceholdersWriteTheirTypeAndANonZeroIndex)
{
    // An index of 0 is left out, as is the type for the object role. Role object with index 0
    // therefore gives a bare p:ph, and with index 1 just idx="1".
    const struct {
        PlaceholderRole role;
        int index;
        const char16_t* xml;
    } cases[] = {
        {PlaceholderRole::title, 0, u"<p:ph type=\"title\"/>"},
        {PlaceholderRole::centeredTitle, 0, u"<p:ph type=\"ctrTitle\"/>"},
        {PlaceholderRole::subtitle, 1, u"<p:ph type=\"subTitle\" idx=\"1\"/>"},
        {PlaceholderRole::body, 2, u"<p:ph type=\"body\" idx=\"2\"/>"},
        {PlaceholderRole::picture, 13, u"<p:ph type=\"pic\" idx=\"13\"/>"},
        {PlaceholderRole::table, 0, u"<p:ph type=\"tbl\"/>"},
        {PlaceholderRole::chart, 0, u"<p:ph type=\"chart\"/>"},
        {PlaceholderRole::media, 0, u"<p:ph type=\"media\"/>"},
        {PlaceholderRole::object, 0, u"<p:ph/>"},
        {PlaceholderRole::object, 1, u"<p:ph idx=\"1\"/>"},
        {PlaceholderRole::footer, 11, u"<p:ph type=\"ftr\" idx=\"11\"/>"},
        {PlaceholderRole::date, 10, u"<p:ph type=\"dt\" idx=\"10\"/>"},
        {PlaceholderRole::slideNumber, 12, u"<p:ph type=\"sldNum\" idx=\"12\"/>"},
    };
    Writer w;
    for (const auto& c : cases) {
        const QString xml = w.xml(w.writer.placeholder(PlaceholderLink{c.role, c.index}));
        EXPECT_EQ(xml, QString::fromUtf16(c.xml));
        // The reader takes it back to the same link.
        const XmlPart part = parseText(u"<p:x xmlns:p=\""_qs + PptxNamespaces::p + u"\">"_qs + xml + u"</p:x>"_qs);
        // The p:x wrapper is there to declare the p prefix, which the written fragment uses but
        // does not declare. Its first element is the placeholder itself.
        EXPECT_EQ(placeholderLinkOf(part.root()->firstElement()), (PlaceholderLink{c.role, c.index})) << c.index;
    }
}

TEST(PptxPartWriter, LocksAndPlaceholdersOfEachShapeKind)
{
    // Two separate sources feed the lock element: the placeholder adds noGrp, the locked flag adds
    // noMove and noResize. This base sets both, the next one just the flag.
    ObjectBase both = base();
    both.locked = true;
    both.placeholder = PlaceholderLink{PlaceholderRole::body, 1};
    ObjectBase lockedOnly = base();
    lockedOnly.locked = true;
    const auto group = makeRef<GroupObject>(u"g"_qs, lockedOnly, QStringList{}, EmuRect{});
    const auto connector = makeRef<ConnectorObject>(u"c"_qs, both, ConnectorKind::elbow);
    Writer w(deck({rect(u"a"_qs, both), rect(u"b"_qs), group, connector}));

    // Both sources apply here, so all three attributes appear in one element, and the placeholder
    // itself goes into p:nvPr.
    EXPECT_TRUE(w.object(u"a"_qs).contains(u"<p:cNvSpPr><a:spLocks noGrp=\"1\" noMove=\"1\" noResize=\"1\"/>"
                                           "</p:cNvSpPr><p:nvPr><p:ph type=\"body\" idx=\"1\"/></p:nvPr>"));
    // With neither source set there is no empty lock element, just a bare p:cNvSpPr.
    EXPECT_TRUE(w.object(u"b"_qs).contains(u"<p:cNvSpPr/><p:nvPr/>"));
    // The group is locked but is no placeholder, so noGrp is missing.
    EXPECT_TRUE(w.object(u"g"_qs).contains(u"<p:cNvGrpSpPr><a:grpSpLocks noMove=\"1\" noResize=\"1\"/></p:cNvGrpSpPr>"
                                           "<p:nvPr/>"));
    // A connector never carries a placeholder, only the lock that says it is one.
    EXPECT_TRUE(w.object(u"c"_qs).contains(u"<p:cNvCxnSpPr><a:cxnSpLocks noGrp=\"1\" noMove=\"1\" noResize=\"1\"/>"
                                           "</p:cNvCxnSpPr><p:nvPr/>"));
    // locks() signals "nothing to write" with null, which its callers must be ready for.
    EXPECT_EQ(w.writer.locks(u"spLocks", *w.presentation.object(u"b"_qs)), nullptr);
}

// ---------------------------------------------------------------- colour maps

TEST(PptxPartWriter, ColourMapOverrides)
{
    Writer w;
    // No map at all means the slide follows its master.
    EXPECT_EQ(w.xml(w.writer.colorMapOverride(std::nullopt)), u"<p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr>");
    // A map with default values is not the same as no map: it is written out in full and overrides
    // the master, even though each role points at its usual slot.
    EXPECT_EQ(w.xml(w.writer.colorMapOverride(ColorMap())),
              u"<p:clrMapOvr><a:overrideClrMapping bg1=\"lt1\" tx1=\"dk1\" bg2=\"lt2\" tx2=\"dk2\" accent1=\"accent1\" "
              "accent2=\"accent2\" accent3=\"accent3\" accent4=\"accent4\" accent5=\"accent5\" accent6=\"accent6\" "
              "hlink=\"hlink\" folHlink=\"folHlink\"/></p:clrMapOvr>"_qs);
}

TEST(PptxColorNames, MapAttributesReadBackAsTheSameMap)
{
    // Four roles are moved away from their defaults, among them the first and the last attribute,
    // so an ordering slip at either end would show.
    const ColorMap dark(ColorMap::Overrides{{ThemeColorRole::background1, ThemeSlot::dark1},
                                            {ThemeColorRole::text1, ThemeSlot::light1},
                                            {ThemeColorRole::accent3, ThemeSlot::hyperlink},
                                            {ThemeColorRole::followedHyperlink, ThemeSlot::accent6}});
    const auto attributes = PptxColorNames::mapAttributes(dark);
    // The whole map is written, not just the overrides: 12 pairs in a fixed order. The indexes
    // checked below, 0, 1, 6 and 11, are the places of the four changed roles.
    ASSERT_EQ(attributes.size(), 12u);
    EXPECT_EQ(attributes[0], (std::pair{u"bg1"_qs, u"dk1"_qs}));
    EXPECT_EQ(attributes[1], (std::pair{u"tx1"_qs, u"lt1"_qs}));
    EXPECT_EQ(attributes[6], (std::pair{u"accent3"_qs, u"hlink"_qs}));
    EXPECT_EQ(attributes[11], (std::pair{u"folHlink"_qs, u"accent6"_qs}));

    const auto element = makeNode<XElement>(u"p:clrMap"_qs, PptxNamespaces::p, attributes);
    // The changed map has to survive the round trip, and so does the default one below, where each
    // role is read back as its standard slot.
    EXPECT_EQ(readColorMap(element.get()), dark);
    EXPECT_EQ(readColorMap(makeNode<XElement>(u"p:clrMap"_qs, PptxNamespaces::p,
                                              PptxColorNames::mapAttributes(ColorMap()))
                               .get()),
              ColorMap());
}

TEST(PptxColorNames, EverySlotHasItsNameBothWays)
{
    // The order must follow the ThemeSlot enumeration, since the loop turns the index into a slot
    // with a plain cast.
    const char16_t* expected[] = {u"dk1",     u"lt1",     u"dk2",     u"lt2",     u"accent1", u"accent2",
                                  u"accent3", u"accent4", u"accent5", u"accent6", u"hlink",   u"folHlink"};
    for (int i = 0; i < pellavo::model::kThemeSlotCount; ++i) {
        const auto slot = ThemeSlot(i);
        EXPECT_EQ(PptxColorNames::slotNames(slot), QString::fromUtf16(expected[i]));
        EXPECT_EQ(PptxColorNames::slot(PptxColorNames::slotNames(slot)), slot);
    }
    // "bg1" names a colour role, not a theme slot, so the lookup gives nothing.
    EXPECT_EQ(PptxColorNames::slot(u"bg1"), std::nullopt);
    // Names are matched with their exact case; "Dk1" is not "dk1".
    EXPECT_EQ(PptxColorNames::slot(u"Dk1"), std::nullopt);
}

// ---------------------------------------------------------------- pictures and media

TEST(PptxPartWriter, PicturesNeedAnImageRelationship)
{
    const auto picture = makeRef<ImageObject>(u"i"_qs, base(), u"m1"_qs);
    Writer w(deck({picture}));
    // The entry must be spelled as RecordingRefs builds it: the kind, a colon and the id.
    w.refs.refused.append(u"image:m1"_qs);
    EXPECT_EQ(w.object(u"i"_qs), u"(nothing)");
    // Nothing was numbered for it.
    EXPECT_EQ(w.writer.shapeId(u"other"_qs), 2);
}

TEST(PptxPartWriter, PictureBlipCarriesOpacityGreyAndLevels)
{
    ObjectBase faded = base(u"Photo"_qs);
    // The appearance is copied, changed and put back under a new ref, so anything else holding the
    // default one keeps its full opacity.
    auto appearance = *faded.appearance;
    appearance.opacity = 0.25;
    faded.appearance = makeRef<pellavo::model::AppearanceProps>(appearance);
    const auto plain = makeRef<ImageObject>(u"p"_qs, base(), u"m1"_qs);
    // Brightness 0.2 becomes 20000, in units of a thousandth of a percent. The contrast of 0.0
    // gives no attribute.
    const auto brighter = makeRef<ImageObject>(u"b"_qs, base(), u"m1"_qs, pellavo::model::ImageCrop::whole(),
                                               nullptr, 0.2, 0.0);
    // Sets everything at once to pin the order opacity, grey, levels. Brightness -0.123456 times
    // 100000 is -12345.6, which rounds to -12346.
    const auto all = makeRef<ImageObject>(u"a"_qs, faded, u"m2"_qs, pellavo::model::ImageCrop::whole(), nullptr,
                                          -0.123456, 0.4, true);
    Writer w(deck({plain, brighter, all}));

    EXPECT_TRUE(w.object(u"p"_qs).contains(
        u"<p:blipFill><a:blip r:embed=\"rId1\"/><a:stretch><a:fillRect/></a:stretch></p:blipFill>"));
    // The same image m1 as in the picture before, yet rId2: the writer asks again for each use,
    // and these refs number each request.
    EXPECT_TRUE(w.object(u"b"_qs).contains(u"<a:blip r:embed=\"rId2\"><a:lum bright=\"20000\"/></a:blip>"));
    EXPECT_TRUE(w.object(u"a"_qs).contains(u"<a:blip r:embed=\"rId3\"><a:alphaModFix amt=\"25000\"/><a:grayscl/>"
                                           "<a:lum bright=\"-12346\" contrast=\"40000\"/></a:blip>"));
    // Writing this picture a second time keeps shape id 4 but asks for its image again, hence
    // "image:m2" twice in the list below.
    EXPECT_TRUE(w.object(u"a"_qs).startsWith(u"<p:pic><p:nvPicPr><p:cNvPr id=\"4\" name=\"Photo\"/><p:cNvPicPr/>"
                                             "<p:nvPr/></p:nvPicPr>"));
    EXPECT_EQ(w.refs.asked, (QStringList{u"image:m1"_qs, u"image:m1"_qs, u"image:m2"_qs, u"image:m2"_qs}));

    // Values outside the model's range stay numbers a reader accepts.
    const auto odd = makeRef<ImageObject>(u"o"_qs, base(), u"m1"_qs, pellavo::model::ImageCrop::whole(), nullptr,
                                          std::numeric_limits<double>::quiet_NaN(), 1e12);
    Writer odds(deck({odd}));
    // A brightness that is not a number is left out. The contrast of 1e12 would scale to 1e17, far
    // beyond a 32-bit integer, so it is held at 2147483647.
    EXPECT_TRUE(odds.object(u"o"_qs).contains(u"<a:blip r:embed=\"rId1\"><a:lum contrast=\"2147483647\"/></a:blip>"));
}

TEST(PptxPartWriter, MediaPicturesPlayTheirClipOverAPoster)
{
    // The media id doubles as the file name in the package path, which keeps the items apart
    // without further setup.
    const auto item = [](const QString& id, MediaKind kind) {
        return makeRef<MediaItem>(id, kind, QString(), 10, QString(),
                                  MediaSource{MediaSourceKind::package, QStringLiteral("ppt/media/") + id});
    };
    ObjectBase placed = base(u"Clip"_qs);
    placed.placeholder = PlaceholderLink{PlaceholderRole::media, 3};
    placed.locked = true;
    // The last argument names the poster image. The audio object below leaves it out to reach the
    // fallback.
    const auto video = makeRef<MediaObject>(u"v"_qs, placed, u"mv"_qs, u"poster"_qs);
    const auto audio = makeRef<MediaObject>(u"a"_qs, base(), u"ma"_qs);
    // The media items go in as extra entities: they are in the store for lookup but are not
    // children of the slide.
    Writer w(deck({video, audio}, {item(u"mv"_qs, MediaKind::video), item(u"ma"_qs, MediaKind::audio),
                                   item(u"poster"_qs, MediaKind::image)}));

    // Trace of the ids: the clip's link takes rId1, the embedded media rId2 and the poster rId3.
    // The play action on the name needs no relationship, so its r:id stays empty.
    EXPECT_EQ(w.object(u"v"_qs),
              u"<p:pic><p:nvPicPr><p:cNvPr id=\"2\" name=\"Clip\"><a:hlinkClick r:id=\"\" action=\"ppaction://media\"/>"
              "</p:cNvPr><p:cNvPicPr><a:picLocks noGrp=\"1\" noMove=\"1\" noResize=\"1\" noChangeAspect=\"1\"/>"
              "</p:cNvPicPr><p:nvPr><p:ph type=\"media\" idx=\"3\"/><a:videoFile r:link=\"rId1\"/><p:extLst>"
              "<p:ext uri=\"{DAA4B4D4-6D71-4841-9C94-3DE7FCFB9230}\">"
              "<p14:media xmlns:p14=\"http://schemas.microsoft.com/office/powerpoint/2010/main\" r:embed=\"rId2\"/>"
              "</p:ext></p:extLst></p:nvPr></p:nvPicPr><p:blipFill><a:blip r:embed=\"rId3\"/><a:stretch>"
              "<a:fillRect/></a:stretch></p:blipFill><p:spPr><a:xfrm><a:off x=\"100\" y=\"200\"/>"
              "<a:ext cx=\"300\" cy=\"400\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></p:spPr>"
              "</p:pic>"_qs);
    // Audio without a poster of its own gets the built-in one for audio.
    const QString sound = w.object(u"a"_qs);
    // This clip is neither locked nor a placeholder, so noChangeAspect comes from being media and
    // not from the lock settings.
    EXPECT_TRUE(sound.contains(u"<a:picLocks noChangeAspect=\"1\"/>"));
    EXPECT_TRUE(sound.contains(u"<p:nvPr><a:audioFile r:link=\"rId4\"/>"));
    // rId5 went to the embedded sound between the link and this poster, which the request list
    // below confirms.
    EXPECT_TRUE(sound.contains(u"<a:blip r:embed=\"rId6\"/>"));
    EXPECT_EQ(w.refs.asked, (QStringList{u"video:mv"_qs, u"media:mv"_qs, u"image:poster"_qs, u"audio:ma"_qs,
                                         u"media:ma"_qs, u"poster:audio"_qs}));
}

TEST(PptxPartWriter, MediaThatCannotBePlayedWritesNothing)
{
    const auto item = [](const QString& id, MediaKind kind) {
        return makeRef<MediaItem>(id, kind, QString(), 10, QString(),
                                  MediaSource{MediaSourceKind::package, QStringLiteral("ppt/media/") + id});
    };
    // Four ways to fail: an id without an item, an item that is an image, no media relationship,
    // and no poster of either kind.
    const auto missing = makeRef<MediaObject>(u"x"_qs, base(), u"gone"_qs);
    const auto picture = makeRef<MediaObject>(u"p"_qs, base(), u"img"_qs);
    const auto noIds = makeRef<MediaObject>(u"n"_qs, base(), u"mv"_qs);
    const auto noPoster = makeRef<MediaObject>(u"q"_qs, base(), u"mv"_qs, u"img"_qs);
    const auto presentation = deck({missing, picture, noIds, noPoster},
                                   {item(u"mv"_qs, MediaKind::video), item(u"img"_qs, MediaKind::image)});
    {
        // Each block has its own Writer, so refusals and recorded requests from one do not leak
        // into the other.
        Writer w(presentation);
        EXPECT_EQ(w.object(u"x"_qs), u"(nothing)");
        EXPECT_EQ(w.object(u"p"_qs), u"(nothing)");
        // Has to stand before the next object is written. The item and its kind are checked first,
        // so neither failure so far has asked for a relationship.
        EXPECT_TRUE(w.refs.asked.isEmpty());
        // The link is still granted from here on and just the pair is withheld, which must be
        // enough to drop the whole clip.
        w.refs.mediaIds = false;
        EXPECT_EQ(w.object(u"n"_qs), u"(nothing)");
    }
    {
        // Neither the poster picture nor the built-in one can be had.
        Writer w(presentation);
        // Both have to be refused: with the first alone, the writer would fall back to the
        // built-in poster and write the clip.
        w.refs.refused = QStringList{u"image:img"_qs, u"poster:video"_qs};
        EXPECT_EQ(w.object(u"q"_qs), u"(nothing)");
        // Skips the two requests for the clip itself. What remains shows the order: the clip's own
        // poster first, the built-in one after that fails.
        EXPECT_EQ(w.refs.asked.mid(2), (QStringList{u"image:img"_qs, u"poster:video"_qs}));
    }
}

// ---------------------------------------------------------------- groups

TEST(PptxPartWriter, GroupsHoldTheirChildrenInOrder)
{
    const auto inner = makeRef<GroupObject>(u"g2"_qs, base(u"Inner"_qs, u"g1"_qs), QStringList{u"c"_qs},
                                            EmuRect{0, 0, 10, 10});
    // This child list, not the order of objects in the deck, decides the order of the markup.
    const auto outer = makeRef<GroupObject>(u"g1"_qs, base(u"Outer"_qs), QStringList{u"b"_qs, u"k"_qs, u"g2"_qs},
                                            EmuRect{0, 0, 10, 10});
    const auto kept = makeRef<PreservedObject>(u"k"_qs, base(QString(), u"g1"_qs), u"unknown"_qs);
    Writer w(deck({outer, rect(u"b"_qs, base(u"B"_qs, u"g1"_qs)), kept, inner, rect(u"c"_qs, base(u"C"_qs, u"g2"_qs))}));
    // The written group uses the p and a prefixes without declaring them, so the wrapper has to do
    // it before the text can be parsed.
    const XmlPart part = parseText(u"<r xmlns:p=\""_qs + PptxNamespaces::p + u"\" xmlns:a=\""_qs + PptxNamespaces::a
                                   + u"\">"_qs + w.object(u"g1"_qs) + u"</r>"_qs);
    const XElement* group = part.root()->firstElement();
    QStringList order;
    // Walks nested groups as well, in document order, and notes each name with its id.
    for (const XElement* e : group->descendants())
        if (isP(e, u"cNvPr"))
            order.append(e->attr(u"name").value_or(QString()) + u'=' + e->attr(u"id").value_or(QString()));
    // A group is numbered before its children, and an inner group before its own. The preserved
    // object between B and Inner takes no number.
    EXPECT_EQ(order, (QStringList{u"Outer=2"_qs, u"B=3"_qs, u"Inner=4"_qs, u"C=5"_qs}));
    EXPECT_EQ(group->childNodes().size(), 4u); // nvGrpSpPr, grpSpPr, the shape, the inner group
}

// ---------------------------------------------------------------- paragraphs and runs

namespace {

// Sets nothing but the field kind, which makes it possible to check that the kind alone leads to
// no a:rPr.
Ref<RunProps> props(std::optional<FieldKind> field = std::nullopt)
{
    RunProps p;
    p.field = field;
    return makeRef<RunProps>(std::move(p));
}

Ref<RunProps> bold()
{
    RunProps p;
    p.bold = true;
    return makeRef<RunProps>(std::move(p));
}

// The size is in hundredths of a point, as in the sz attribute, so 2400 stands for 24 points.
Ref<RunProps> sized(int size)
{
    RunProps p;
    p.size = size;
    return makeRef<RunProps>(std::move(p));
}

// Starts from the shared defaults and replaces three parts. The run defaults are what a run
// without a value of its own falls back to.
Ref<ParagraphAttrs> paragraphDefaults(Ref<RunProps> defaults, int level = 0,
                                      Ref<pellavo::model::ParagraphProps> props = nullptr)
{
    return ParagraphAttrs::defaults()->copyWith({.level = level, .props = std::move(props),
                                                 .runDefaults = std::move(defaults)});
}

// One run can give no element, one or several, so their XML is joined into one string. The Writer
// is passed in so that relationship ids keep counting across calls.
QString runsXml(Writer& w, const QString& text, Ref<RunProps> p = RunProps::empty())
{
    QString out;
    for (const auto& element : w.writer.runs(TextRun{text, std::move(p)}))
        out += element->toXmlString();
    return out;
}

} // namespace

TEST(FieldDates, ADateIsWrittenInItsRunsLanguageWithTheWholeYear)
{
    // Day 30 cannot be a month, so a swap of day and month is visible in each expected text.
    const QDate date(2026, 12, 30);
    // Without a language, or with an unknown one, the date is written day first with slashes. The
    // language decides both the order and the separator.
    const struct {
        std::optional<QString> language;
        const char* text;
    } cases[] = {
        {QStringLiteral("en-US"), "12/30/2026"},
        {QStringLiteral("de-DE"), "30.12.2026"},
        {QStringLiteral("pt-BR"), "30/12/2026"},
        {std::nullopt, "30/12/2026"},
        {QStringLiteral("zz-ZZ"), "30/12/2026"}, // a language Qt does not know
    };
    for (const auto& c : cases)
        EXPECT_EQ(FieldDates::shortText(c.language, date), QString::fromLatin1(c.text)) << c.text;
}

TEST(PptxPartWriter, RunsSplitAtLineBreaksAndFields)
{
    Writer w;
    // U+2028 is the line separator the model uses inside a run. It becomes a:br and never reaches
    // the text of an a:t.
    EXPECT_EQ(runsXml(w, u"ab\u2028cd"_qs), u"<a:r><a:t>ab</a:t></a:r><a:br/><a:r><a:t>cd</a:t></a:r>");
    // Two breaks in a row give two elements with no empty runs before, between or after them.
    EXPECT_EQ(runsXml(w, u"\u2028\u2028"_qs), u"<a:br/><a:br/>");
    EXPECT_EQ(runsXml(w, QString()), QString());
    EXPECT_EQ(runsXml(w, u"\uFFFC"_qs, props(FieldKind::slideNumber)),
              u"<a:fld id=\"{5E1D4C5A-0F15-4A7B-9C3E-4B7E20000001}\" type=\"slidenum\"><a:t>\u2039#\u203A</a:t></a:fld>");
    // An automatic date carries the date of the save, for readers that do not update it.
    const QString today = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
    EXPECT_EQ(runsXml(w, u"\uFFFC"_qs, props(FieldKind::dateTime)),
              QStringLiteral("<a:fld id=\"{5E1D4C5A-0F15-4A7B-9C3E-4B7E20000002}\" type=\"datetime1\"><a:t>") + today +
                  QStringLiteral("</a:t></a:fld>"));
    // A marker of any other field is dropped and splits the text around it.
    EXPECT_EQ(runsXml(w, u"a\uFFFCb"_qs, props(FieldKind::footer)), u"<a:r><a:t>a</a:t></a:r><a:r><a:t>b</a:t></a:r>");
    // A marker in a run with no field kind at all is treated in the same way.
    EXPECT_EQ(runsXml(w, u"a\uFFFCb"_qs), u"<a:r><a:t>a</a:t></a:r><a:r><a:t>b</a:t></a:r>");
    // Text outside the basic plane and markup characters pass through unchanged.
    EXPECT_EQ(runsXml(w, u"\U0001F600<&>"_qs), u"<a:r><a:t>\U0001F600&lt;&amp;&gt;</a:t></a:r>");
}

TEST(PptxPartWriter, ParagraphsKeepEachRunApart)
{
    Writer w;
    // The outer runs have equal properties and just an empty run between them. They still stay two
    // a:r elements, so the run boundaries of the model are kept.
    const auto paragraph = Paragraph::make(ParagraphAttrs::defaults(),
                                           {TextRun::make(u"one"_qs, RunProps::empty()),
                                            TextRun::make(QString(), RunProps::empty()),
                                            TextRun::make(u"two"_qs, RunProps::empty())});
    EXPECT_EQ(w.xml(w.writer.paragraph(*paragraph)), u"<a:p><a:r><a:t>one</a:t></a:r><a:r><a:t>two</a:t></a:r></a:p>");
    EXPECT_EQ(w.xml(w.writer.paragraph(*Paragraph::make(ParagraphAttrs::defaults()))), u"<a:p/>");
}

TEST(PptxPartWriter, RunPropertiesGoWithEveryPieceOfTheRun)
{
    Writer w;
    // The line break carries the properties as well; without them the break would lose the run's
    // formatting.
    EXPECT_EQ(runsXml(w, u"ab\u2028cd"_qs, bold()),
              u"<a:r><a:rPr b=\"1\"/><a:t>ab</a:t></a:r><a:br><a:rPr b=\"1\"/></a:br>"
              "<a:r><a:rPr b=\"1\"/><a:t>cd</a:t></a:r>"_qs);
    // The field kind picks the a:fld element and its type, while the size goes into a:rPr like
    // that of ordinary text.
    RunProps field;
    field.field = FieldKind::slideNumber;
    field.size = 1200;
    EXPECT_EQ(runsXml(w, u"\uFFFC"_qs, makeRef<RunProps>(field)),
              u"<a:fld id=\"{5E1D4C5A-0F15-4A7B-9C3E-4B7E20000001}\" type=\"slidenum\"><a:rPr sz=\"1200\"/>"
              "<a:t>\u2039#\u203A</a:t></a:fld>"_qs);

    // A link alone still needs a:rPr; a field kind alone does not.
    RunProps linked;
    linked.link = pellavo::model::UrlLink{u"https://example.org/"_qs};
    EXPECT_EQ(runsXml(w, u"go"_qs, makeRef<RunProps>(linked)),
              u"<a:r><a:rPr><a:hlinkClick r:id=\"rId1\"/></a:rPr><a:t>go</a:t></a:r>"_qs);
    // The run has a field kind but no marker in its text, so it is written as plain text without
    // a:rPr.
    EXPECT_EQ(runsXml(w, u"x"_qs, props(FieldKind::dateTime)), u"<a:r><a:t>x</a:t></a:r>");
    // One entry for the whole test: of all the runs above, just the linked one needed a
    // relationship.
    EXPECT_EQ(w.refs.asked, QStringList{u"hyperlink:https://example.org/"_qs});
}

TEST(PptxPartWriter, ParagraphDefaultsReachTheRunsOrTheParagraphEnd)
{
    Writer w;
    // The run keeps its own bold and takes the size of the paragraph.
    const auto filled = Paragraph::make(paragraphDefaults(sized(2400)), {TextRun::make(u"a"_qs, bold())});
    // The two sources are merged into one a:rPr: size 2400 from the paragraph, bold from the run.
    EXPECT_EQ(w.xml(w.writer.paragraph(*filled)), u"<a:p><a:r><a:rPr sz=\"2400\" b=\"1\"/><a:t>a</a:t></a:r></a:p>");

    // Without runs the defaults become the end-of-paragraph properties, never with a link.
    RunProps linkedSize = *sized(2400);
    linkedSize.link = pellavo::model::UrlLink{u"https://example.org/"_qs};
    const auto empty = Paragraph::make(paragraphDefaults(makeRef<RunProps>(linkedSize)));
    EXPECT_EQ(w.xml(w.writer.paragraph(*empty)), u"<a:p><a:endParaRPr sz=\"2400\"/></a:p>");
    // Runs without text give no element, so the end properties follow.
    const auto blank = Paragraph::make(paragraphDefaults(sized(2400)), {TextRun::make(QString(), bold())});
    EXPECT_EQ(w.xml(w.writer.paragraph(*blank)), u"<a:p><a:endParaRPr sz=\"2400\"/></a:p>");
    // The link was dropped before a relationship was asked for. Asking first would leave the part
    // with a relationship that nothing uses.
    EXPECT_TRUE(w.refs.asked.isEmpty());

    // Paragraph properties come first, with the paragraph's level.
    pellavo::model::ParagraphProps centred;
    centred.alignment = pellavo::model::ParagraphAlign::center;
    const auto levelled = Paragraph::make(
        paragraphDefaults(RunProps::empty(), 2, makeRef<pellavo::model::ParagraphProps>(centred)),
        {TextRun::make(u"b"_qs, RunProps::empty())});
    // Level and alignment share one a:pPr. The empty run defaults add nothing to the run.
    EXPECT_EQ(w.xml(w.writer.paragraph(*levelled)),
              u"<a:p><a:pPr lvl=\"2\" algn=\"ctr\"/><a:r><a:t>b</a:t></a:r></a:p>");
    // The level alone is enough for a:pPr. Since the run defaults are empty, no end-of-paragraph
    // properties follow.
    EXPECT_EQ(w.xml(w.writer.paragraph(*Paragraph::make(paragraphDefaults(RunProps::empty(), 1)))),
              u"<a:p><a:pPr lvl=\"1\"/></a:p>");
}

TEST(PptxPartWriter, TextBodiesAlwaysHaveAListStyleAndAParagraph)
{
    Writer w;
    // Content without a single paragraph still has to give one, because the format requires at
    // least one a:p in a text body.
    pellavo::model::TextBody none;
    none.content = pellavo::model::TextContent::empty();
    EXPECT_EQ(w.xml(w.writer.textBody(none)), u"<p:txBody><a:bodyPr/><a:lstStyle/><a:p/></p:txBody>");

    pellavo::model::BodyProps anchored;
    anchored.anchor = pellavo::model::TextAnchor::bottom;
    // plain() starts a new paragraph at the newline, so this text gives two a:p elements and no
    // a:br.
    const auto body = pellavo::model::TextBody::plain(u"one\ntwo"_qs, makeRef<pellavo::model::BodyProps>(anchored));
    EXPECT_EQ(w.xml(w.writer.textBody(*body)),
              u"<p:txBody><a:bodyPr anchor=\"b\"/><a:lstStyle/><a:p><a:r><a:t>one</a:t></a:r></a:p>"
              "<a:p><a:r><a:t>two</a:t></a:r></a:p></p:txBody>"_qs);

    // A shape writes its body after its properties.
    const auto shape = makeRef<ShapeObject>(u"t"_qs, base(), PresetGeometry::make(u"rect"_qs), body);
    Writer s(deck({shape, rect(u"a"_qs)}));
    EXPECT_TRUE(s.object(u"t"_qs).endsWith(u"<a:p><a:r><a:t>two</a:t></a:r></a:p></p:txBody></p:sp>"));
    // A shape without a text body writes no p:txBody at all, which differs from a shape with an
    // empty one.
    EXPECT_FALSE(s.object(u"a"_qs).contains(u"txBody"));
}

TEST(PptxPartWriter, ClickActionsComeFirstInTheDrawingProps)
{
    const auto item = makeRef<MediaItem>(u"mv"_qs, MediaKind::video, QString(), 10, QString(),
                                         MediaSource{MediaSourceKind::package, u"ppt/media/mv"_qs});
    // Decorative as well as clickable, so that an extension list is present and the order of link
    // and extensions can be checked.
    ObjectBase clicked = base(u"Go"_qs);
    clicked.action = pellavo::model::RelativeSlideLink{pellavo::model::RelativeSlide::next};
    clicked.decorative = true;
    ObjectBase jumping = base();
    jumping.action = pellavo::model::SlideLink{u"s9"_qs};
    ObjectBase kept = base();
    kept.action = pellavo::model::PreservedAction{u"macro"_qs, {}};
    const auto clip = makeRef<MediaObject>(u"v"_qs, clicked, u"mv"_qs);
    const auto silent = makeRef<MediaObject>(u"w"_qs, kept, u"mv"_qs);
    // The clips v and w share one media item; they differ in the action they carry.
    Writer w(deck({rect(u"a"_qs, clicked), rect(u"b"_qs, jumping), clip, silent}, {item}));
    w.refs.refused.append(u"slide:s9"_qs);

    // A jump to the next slide is expressed by the action text alone, so r:id is empty and no
    // relationship is needed.
    EXPECT_TRUE(w.object(u"a"_qs).contains(
        u"<p:cNvPr id=\"2\" name=\"Go\"><a:hlinkClick r:id=\"\" action=\"ppaction://hlinkshowjump?jump=nextslide\"/>"
        "<a:extLst><a:ext uri=\"{C183D7F6-B498-43B3-948B-1728B52AA6E4}\">"_qs));
    // A jump to a slide that is not written is left out.
    EXPECT_TRUE(w.object(u"b"_qs).contains(u"<p:cNvPr id=\"3\" name=\"\"/>"));
    // A clip with a click action of its own keeps it and gets no play link.
    const QString played = w.object(u"v"_qs);
    EXPECT_TRUE(played.contains(u"jump=nextslide"));
    EXPECT_FALSE(played.contains(u"ppaction://media"));
    // An action with no written form still counts as the clip's own.
    EXPECT_FALSE(w.object(u"w"_qs).contains(u"hlinkClick"));
}

// ---------------------------------------------------------------- properties of each kind

TEST(PptxPartWriter, ShapesCarryTheirPropertiesBetweenNamesAndText)
{
    ObjectBase filled = base(u"Box"_qs);
    pellavo::model::AppearanceProps look;
    // The fill is expected after the geometry inside p:spPr, which is the order the format lays
    // down.
    look.fill = pellavo::model::ColorFill::make(pellavo::model::FixedColor::make(0xFF0000));
    filled.appearance = makeRef<pellavo::model::AppearanceProps>(look);
    const auto shape = makeRef<ShapeObject>(u"s"_qs, filled, PresetGeometry::make(u"ellipse"_qs),
                                            pellavo::model::TextBody::plain(u"Hi"_qs));
    ObjectBase inherited = base();
    // No frame together with a placeholder means the position comes from the placeholder. Writing
    // zeros here would pin the shape to the corner with no size.
    inherited.frame.reset();
    inherited.placeholder = PlaceholderLink{PlaceholderRole::title, 0};
    Writer w(deck({shape, rect(u"t"_qs, inherited)}));
    EXPECT_EQ(w.object(u"s"_qs),
              u"<p:sp><p:nvSpPr><p:cNvPr id=\"2\" name=\"Box\"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr><a:xfrm>"
              "<a:off x=\"100\" y=\"200\"/><a:ext cx=\"300\" cy=\"400\"/></a:xfrm><a:prstGeom prst=\"ellipse\">"
              "<a:avLst/></a:prstGeom><a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill></p:spPr><p:txBody>"
              "<a:bodyPr/><a:lstStyle/><a:p><a:r><a:t>Hi</a:t></a:r></a:p></p:txBody></p:sp>"_qs);
    // A frame taken from the placeholder is not written.
    EXPECT_TRUE(w.object(u"t"_qs).endsWith(u"<p:spPr><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></p:spPr></p:sp>"));
}

TEST(PptxPartWriter, PicturesWriteTheirCropVectorVersionAndMask)
{
    // The values are left, top, width and height as fractions. The right edge is 1 - 0.1 - 0.8 =
    // 0.1, so l and r are both 10000, while the top and bottom cuts are 0 and left out.
    const auto cropped = makeRef<ImageObject>(u"c"_qs, base(), u"m1"_qs,
                                              pellavo::model::ImageCrop{0.1, 0.0, 0.8, 1.0});
    // The last argument names the vector version. The picture keeps m2 as its ordinary image and
    // refers to the vector from an extension.
    const auto vector = makeRef<ImageObject>(u"v"_qs, base(), u"m2"_qs, pellavo::model::ImageCrop::whole(),
                                             PresetGeometry::make(u"ellipse"_qs), 0.0, 0.5, false, u"svg"_qs);
    Writer w(deck({cropped, vector}));
    EXPECT_TRUE(w.object(u"c"_qs).contains(
        u"<p:blipFill><a:blip r:embed=\"rId1\"/><a:srcRect l=\"10000\" r=\"10000\"/><a:stretch><a:fillRect/>"
        "</a:stretch></p:blipFill><p:spPr><a:xfrm><a:off x=\"100\" y=\"200\"/><a:ext cx=\"300\" cy=\"400\"/>"
        "</a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></p:spPr></p:pic>"_qs));
    // The ordinary image is asked for first and takes rId2, the vector follows with rId3. The
    // extension list comes after the levels inside the blip.
    EXPECT_TRUE(w.object(u"v"_qs).contains(
        u"<a:blip r:embed=\"rId2\"><a:lum contrast=\"50000\"/><a:extLst>"
        "<a:ext uri=\"{96DAC541-7B7A-43D3-8B79-37D633B846F1}\"><asvg:svgBlip "
        "xmlns:asvg=\"http://schemas.microsoft.com/office/drawing/2016/SVG/main\" r:embed=\"rId3\"/></a:ext>"
        "</a:extLst></a:blip><a:stretch><a:fillRect/></a:stretch></p:blipFill>"_qs));
    // The mask takes the place of the "rect" that the unmasked picture above is written with.
    EXPECT_TRUE(w.object(u"v"_qs).contains(u"<a:prstGeom prst=\"ellipse\">"));
}

TEST(PptxPartWriter, ConnectorsAndGroupsWriteTheirGeometry)
{
    // An elbow connector with two adjust values becomes bentConnector4, the preset shape that has
    // exactly adj1 and adj2.
    const auto connector = makeRef<ConnectorObject>(u"c"_qs, base(u"C"_qs, u"g"_qs), ConnectorKind::elbow,
                                                    std::vector<int64_t>{30000, 70000});
    // All four numbers differ from the group's own frame, so the child space (chOff, chExt) cannot
    // be mistaken for the offset and extent.
    const auto group = makeRef<GroupObject>(u"g"_qs, base(u"G"_qs), QStringList{u"c"_qs}, EmuRect{5, 6, 70, 80});
    ObjectBase frameless = base();
    // A group without a frame still writes a zero transform, whereas a shape without one leaves
    // its transform out.
    frameless.frame.reset();
    const auto empty = makeRef<GroupObject>(u"e"_qs, frameless, QStringList{}, EmuRect{});
    Writer w(deck({group, connector, empty}));
    EXPECT_EQ(w.object(u"g"_qs),
              u"<p:grpSp><p:nvGrpSpPr><p:cNvPr id=\"2\" name=\"G\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr>"
              "<a:xfrm><a:off x=\"100\" y=\"200\"/><a:ext cx=\"300\" cy=\"400\"/><a:chOff x=\"5\" y=\"6\"/>"
              "<a:chExt cx=\"70\" cy=\"80\"/></a:xfrm></p:grpSpPr><p:cxnSp><p:nvCxnSpPr><p:cNvPr id=\"3\" name=\"C\"/>"
              "<p:cNvCxnSpPr/><p:nvPr/></p:nvCxnSpPr><p:spPr><a:xfrm><a:off x=\"100\" y=\"200\"/>"
              "<a:ext cx=\"300\" cy=\"400\"/></a:xfrm><a:prstGeom prst=\"bentConnector4\"><a:avLst>"
              "<a:gd name=\"adj1\" fmla=\"val 30000\"/><a:gd name=\"adj2\" fmla=\"val 70000\"/></a:avLst>"
              "</a:prstGeom></p:spPr></p:cxnSp></p:grpSp>"_qs);
    EXPECT_TRUE(w.object(u"e"_qs).contains(u"<p:grpSpPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"0\" cy=\"0\"/>"
                                           "<a:chOff x=\"0\" y=\"0\"/><a:chExt cx=\"0\" cy=\"0\"/></a:xfrm></p:grpSpPr>"));
}

TEST(PptxPartWriter, BackgroundsWriteTheirFillOrNothing)
{
    Writer w(deck({}));
    const auto red = pellavo::model::ColorFill::make(pellavo::model::FixedColor::make(0xFF0000));
    // The empty a:effectLst follows the fill; it belongs to the expected form even though no
    // effect is set.
    EXPECT_EQ(w.xml(w.writer.background(red.get())),
              u"<p:bg><p:bgPr><a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill><a:effectLst/></p:bgPr></p:bg>");
    EXPECT_EQ(w.writer.background(nullptr), nullptr);
    // A picture the part has no relationship for leaves the background out.
    w.refs.refused.append(u"image:gone"_qs);
    const auto picture = pellavo::model::PictureFill::make(u"gone"_qs);
    EXPECT_EQ(w.writer.background(picture.get()), nullptr);
    // When the picture fill fails, commonSlideData() drops p:bg but still writes the rest of the
    // slide.
    EXPECT_EQ(w.xml(w.writer.commonSlideData(w.slide(), picture.get(), QString())),
              u"<p:cSld>"_qs + kEmptyTree + u"</p:cSld>"_qs);
    EXPECT_TRUE(w.xml(w.writer.commonSlideData(w.slide(), red.get(), u"N"_qs))
                    .startsWith(u"<p:cSld name=\"N\"><p:bg><p:bgPr><a:solidFill>"));
}

// ---------------------------------------------------------------- read back

namespace {

// Refs whose ids name relationships the read-back slide part really has.
class SlidePartRefs final : public PptxWriteRefs {
public:
    std::optional<QString> slide(const QString&) override { return std::nullopt; }
    std::optional<QString> image(const QString& id) override
    {
        // Just m1 has a file in the package, so any other image would be left out of the written
        // slide.
        return id == u"m1" ? std::optional<QString>(u"rImage"_qs) : std::nullopt;
    }
    std::optional<QString> hyperlink(const QString&) override { return u"rLink"_qs; }
    std::optional<PptxMediaIds> media(const QString&, bool) override { return std::nullopt; }
    std::optional<QString> chart(const pellavo::model::ChartObject&) override { return std::nullopt; }
    std::optional<QString> poster(bool) override { return std::nullopt; }
};

const char* const kHyperlinkRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink";
// The length is given explicitly and leaves out the terminating zero: 8 bytes of PNG signature and
// 13 of text make 21.
const QByteArray kPicture("\x89PNG\r\n\x1a\n fake picture", 21);

} // namespace

TEST(PptxPartWriter, ShapesReadBackAsTheyWereWritten)
{
    // Already a GUID, so it is written as it stands. A key such as "abc" would come back as the
    // GUID derived from it and fail the comparison.
    const QString guid = u"{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}"_qs;
    ObjectBase titleBase = base(u"Title 1"_qs);
    // Fills in two more values than base() does, so the whole frame takes part in the comparison.
    titleBase.frame = EmuFrame(457200, 274638, 8229600, 1143000, 90, true);
    titleBase.placeholder = PlaceholderLink{PlaceholderRole::title, 0};
    RunProps boldNumber = *bold();
    boldNumber.field = FieldKind::slideNumber;
    // The first run contains a line break and is written as text, break, text. The reader has to
    // join these again for the run count checked below to be 2.
    const auto titleText = pellavo::model::TextBody::withContent(
        pellavo::model::TextBody::empty(),
        pellavo::model::TextContent::make(
            {Paragraph::make(ParagraphAttrs::defaults(), {TextRun::make(u"Hello\u2028world "_qs, bold()),
                                                          TextRun::make(u"\uFFFC"_qs, makeRef<RunProps>(boldNumber))}),
             Paragraph::make(paragraphDefaults(sized(2400)))}));
    const auto title = makeRef<ShapeObject>(u"t"_qs, titleBase, PresetGeometry::make(u"rect"_qs), titleText);

    ObjectBase boxBase = base(u"Box"_qs);
    boxBase.altText = u"A box"_qs;
    boxBase.hidden = true;
    boxBase.decorative = true;
    boxBase.locked = true;
    boxBase.matchKey = guid;
    // The same address as the target of rLink below. The written XML holds just the id, so the
    // reader gets the address back from the relationship.
    boxBase.action = pellavo::model::UrlLink{u"https://example.org/"_qs};
    const auto box = makeRef<ShapeObject>(u"b"_qs, boxBase, PresetGeometry::make(u"ellipse"_qs));

    const auto picture = makeRef<ImageObject>(u"p"_qs, base(u"Photo"_qs), u"m1"_qs,
                                              pellavo::model::ImageCrop{0.1, 0.0, 0.8, 1.0}, nullptr, 0.25);
    const auto connector = makeRef<ConnectorObject>(u"c"_qs, base(u"Link"_qs), ConnectorKind::straight,
                                                    std::vector<int64_t>{}, ConnectorEnd{u"b"_qs, 2},
                                                    ConnectorEnd{u"t"_qs, 0});
    // The child space of 600 by 800 is twice the group's frame of 300 by 400. The members' frames
    // must come back as stored, not scaled to the slide.
    const auto group = makeRef<GroupObject>(u"g"_qs, base(u"Group"_qs), QStringList{u"g1"_qs, u"g2"_qs},
                                            EmuRect{0, 0, 600, 800});
    ObjectBase member = base(u"Member"_qs, u"g"_qs);
    member.frame = EmuFrame(10, 20, 30, 40);
    const auto first = rect(u"g1"_qs, member);
    // rect() took its own copy of the base, so changing the frame here does not move the first
    // member.
    member.frame = EmuFrame(50, 60, 70, 80);
    const auto second = rect(u"g2"_qs, member);

    // The connector comes first: it names shapes before they are written.
    const Presentation written = deck({connector, title, box, picture, group, first, second});
    PptxNames names;
    SlidePartRefs refs;
    PptxPartWriter writer(written, names, refs);
    // The shapes are gathered as UTF-8 markup for the slide's tree, without the tree's own header.
    QByteArray children;
    for (const auto& element : writer.shapes(written.slide(u"s1"_qs)->as<Slide>()))
        children += element->toXmlString().toUtf8();

    Package package = openPackage(oneSlideDeck(
        children,
        rel("rImage", kImageRel, "../media/image1.png") + rel("rLink", kHyperlinkRel, "https://example.org/", true),
        {{QStringLiteral("ppt/media/image1.png"), kPicture, false}}));
    const PptxDocument document = PptxReader::read(package);
    const Presentation& read = document.presentation;
    const auto slides = read.slides();
    ASSERT_EQ(slides.size(), 1u);
    const auto objects = read.objectsOf(*slides[0]);
    // Five objects sit on the slide itself; the two group members are reached through the group
    // further down.
    ASSERT_EQ(objects.size(), 5u);

    // Object by object, in the order written.
    const QStringList writtenIds{u"c"_qs, u"t"_qs, u"b"_qs, u"p"_qs, u"g"_qs};
    // The reader gives objects ids of its own, so written and read objects are paired by position.
    // The map is needed later to check the connector's ends.
    std::map<QString, QString> readIdOf;
    for (size_t i = 0; i < objects.size(); ++i) {
        const auto& original = written.object(writtenIds[int(i)])->base();
        const auto& again = objects[i]->base();
        readIdOf[writtenIds[int(i)]] = objects[i]->id();
        // Comparing the types first tells a shifted order apart from a property that was lost.
        EXPECT_EQ(objects[i]->type(), written.object(writtenIds[int(i)])->type()) << i;
        EXPECT_EQ(again.name, original.name) << i;
        EXPECT_EQ(again.frame, original.frame) << i;
        EXPECT_EQ(again.altText, original.altText) << i;
        EXPECT_EQ(again.hidden, original.hidden) << i;
        EXPECT_EQ(again.decorative, original.decorative) << i;
        EXPECT_EQ(again.locked, original.locked) << i;
        EXPECT_EQ(again.placeholder, original.placeholder) << i;
    }
    // Checked apart from the loop because the box is the one object here with a key and an action.
    EXPECT_EQ(objects[2]->base().matchKey, std::optional<QString>(guid));
    EXPECT_EQ(objects[2]->base().action, boxBase.action);

    // Text, line breaks and paragraphs.
    ASSERT_TRUE(objects[1]->text());
    EXPECT_EQ(objects[1]->text()->plainText(), titleText->plainText());
    const auto& paragraphs = objects[1]->text()->paragraphs();
    ASSERT_EQ(paragraphs.size(), 2u);
    ASSERT_EQ(paragraphs[0]->runs.size(), 2u);
    EXPECT_EQ(*paragraphs[0]->runs[0], *titleText->paragraphs()[0]->runs[0]);
    EXPECT_EQ(*paragraphs[0]->runs[1], *titleText->paragraphs()[0]->runs[1]);
    // This paragraph has no runs, so its size went out as end-of-paragraph properties and must
    // come back as the run defaults.
    EXPECT_EQ(*paragraphs[1]->props->runDefaults, *sized(2400));

    // Picture content.
    const auto& image = objects[3]->as<ImageObject>();
    EXPECT_EQ(image.crop(), picture->crop());
    // Written as 25000 and divided again, 0.25 is exact in binary, so plain equality is fine.
    EXPECT_EQ(image.brightness(), 0.25);
    // The picture was written with the preset "rect", which the reader must take as no mask at
    // all.
    EXPECT_EQ(image.geometry(), nullptr);

    // Connector ends name the objects read.
    const auto& link = objects[0]->as<ConnectorObject>();
    // The connector was written and read before the shapes it names, so the reader must resolve
    // these ends once the other objects are known.
    EXPECT_EQ(link.start(), (ConnectorEnd{readIdOf[u"b"_qs], 2}));
    EXPECT_EQ(link.end(), (ConnectorEnd{readIdOf[u"t"_qs], 0}));

    // Group members, with their own frames and the group's child space.
    const auto& readGroup = objects[4]->as<GroupObject>();
    EXPECT_EQ(readGroup.childExtent(), group->childExtent());
    const auto members = read.objectsOf(readGroup);
    ASSERT_EQ(members.size(), 2u);
    EXPECT_EQ(members[0]->base().frame, first->base().frame);
    // The second member's frame differs from the first one's, so members in the wrong order would
    // be noticed although they share a name.
    EXPECT_EQ(members[1]->base().frame, second->base().frame);
    EXPECT_EQ(members[1]->base().name, u"Member");
}

} // namespace pptx_part_writer_test
