/*
 * Checks that clips in the model become p:timing XML on a slide and can be read back as start,
 * loop and volume. deck() builds a small presentation, SlidePart writes its shapes and keeps the
 * writer that hands out shape ids, and PptxMediaTiming then edits the slide's root in place. The
 * shapes have to be written before the media step, because the timing points at them by shape id.
 * Results are judged as exact XML, by walking the elements, or through readBack(), which asks the
 * reader. The last tests turn to the check for media sequences and the renumbering of time nodes.
 */
#include "formats/pptx/pptx_media.h"
#include "formats/pptx/pptx_names.h"
#include "formats/timing/pptx_timing.h"
#include "formats/pptx/pptx_write_refs.h"
#include "formats/pptx/pptx_xml.h"
#include "formats/pptx/write/pptx_part_writer.h"
#include "formats/timing/pptx_timing_writer.h"

#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/media/media_item.h"
#include "model/objects/group_object.h"
#include "model/objects/media_object.h"

#include "xml_test_support.h"

#include <QStringList>

#include <cmath>
#include <limits>

namespace pptx_media_timing_write_test {

using namespace pellavo::formats;
using namespace pellavo::formats::testing;
using pellavo::model::EmuFrame;
using pellavo::model::EmuRect;
using pellavo::model::EntityRef;
using pellavo::model::GroupObject;
using pellavo::model::MediaItem;
using pellavo::model::MediaKind;
using pellavo::model::MediaObject;
using pellavo::model::MediaSource;
using pellavo::model::MediaSourceKind;
using pellavo::model::MediaStart;
using pellavo::model::ObjectBase;
using pellavo::model::Presentation;
using pellavo::model::Ref;
using pellavo::model::Slide;
using pellavo::model::makeRef;

namespace {

// Every relationship asked for is granted, so every clip gets its picture.
class GrantingRefs final : public PptxWriteRefs {
public:
    std::optional<QString> slide(const QString&) override { return next(); }
    std::optional<QString> image(const QString&) override { return next(); }
    std::optional<QString> hyperlink(const QString&) override { return next(); }
    // The two ids differ and follow each other, since a braced list is evaluated from left to
    // right: on a fresh object they are rId1 and rId2. Dereferencing is allowed because next() has
    // a value on each call.
    std::optional<PptxMediaIds> media(const QString&, bool) override { return PptxMediaIds{*next(), *next()}; }
    std::optional<QString> chart(const pellavo::model::ChartObject&) override { return next(); }
    std::optional<QString> poster(bool) override { return next(); }

private:
    // The counter is raised before it is used, so numbering starts at rId1, and it is shared by
    // all kinds of relationship, so no id is handed out twice.
    std::optional<QString> next() { return QStringLiteral("rId") + QString::number(++m_count); }
    int m_count = 0;
};

// The parent defaults to the slide s1. An object placed in a group must name the group instead, or
// deck() would list it as a direct child of the slide.
ObjectBase base(const QString& parent = u"s1"_qs)
{
    ObjectBase b;
    b.parentId = parent;
    b.frame = EmuFrame(100, 200, 300, 400);
    return b;
}

// mediaId is just a name here: a test may give one that no item has, or one whose item is not a
// clip. The volume is passed on unchecked, so values outside 0 to 1 and NaN reach the writer.
Ref<MediaObject> clip(const QString& id, const QString& mediaId, MediaStart start, bool loop = false,
                      double volume = 1.0, const QString& parent = u"s1"_qs)
{
    return makeRef<MediaObject>(id, base(parent), mediaId, std::nullopt, start, loop, volume);
}

// The id doubles as the file name in the package, so mv is stored as ppt/media/mv.
Ref<MediaItem> item(const QString& id, MediaKind kind)
{
    return makeRef<MediaItem>(id, kind, QString(), 10, QString(),
                              MediaSource{MediaSourceKind::package, QStringLiteral("ppt/media/") + id});
}

// A slide "s1" holding the objects whose parent it is, with the video item
// "mv" and the audio item "ma".
Presentation deck(const std::vector<Ref<pellavo::model::SlideObject>>& objects)
{
    // The order of the objects becomes the order of the slide's children. An object with another
    // parent goes into the store but not into this list, so it is reached through its group.
    QStringList children;
    Presentation::Store store;
    for (const auto& object : objects) {
        if (object->base().parentId == u"s1")
            children.append(object->id());
        // put() returns the new store and its result has to be assigned back; a bare call would
        // lose the object.
        store = store.put(object->id(), object);
    }
    // The slide is made after the loop because it needs the finished child list.
    store = store.put(u"s1"_qs, makeRef<Slide>(u"s1"_qs, u"l1"_qs, QString(), false, nullptr, std::nullopt, true,
                                               children));
    for (const auto& media : {item(u"mv"_qs, MediaKind::video), item(u"ma"_qs, MediaKind::audio)})
        store = store.put(media->id(), media);
    return Presentation(store);
}

// A slide part as the slide writer makes it: shapes by the part writer, then
// whatever tail elements are given, then the media step.
struct SlidePart {
    Presentation presentation;
    PptxNames names;
    GrantingRefs refs;
    // Built from the three members above, so it has to stay declared after them; moved up, it
    // would be given members that are not yet constructed.
    PptxPartWriter writer{presentation, names, refs};
    XElementPtr root;

    explicit SlidePart(Presentation p, std::vector<XElementPtr> tail = {}) : presentation(std::move(p))
    {
        // The writer is ready by the time the body runs, so slide() and the writer can be used
        // here. The root declares the a, r and p prefixes itself, which the part needs when
        // readBack() parses its text on its own.
        root = names.p(u"sld",
                       {{QStringLiteral("xmlns:a"), PptxNamespaces::a},
                        {QStringLiteral("xmlns:r"), PptxNamespaces::r},
                        {QStringLiteral("xmlns:p"), PptxNamespaces::p}},
                       {writer.commonSlideData(slide(), nullptr, QString()), names.p(u"clrMapOvr")});
        // The tail lands behind p:clrMapOvr, where a slide has its p:timing and p:extLst, so the
        // media step meets them as it would on a finished slide.
        for (auto& element : tail)
            root->append(std::move(element));
    }

    const Slide& slide() const { return presentation.slide(u"s1"_qs)->as<Slide>(); }
    // Asks the same writer that made the shapes, so the ids used in the checks agree with those in
    // the shape tree.
    QString spid(const QString& objectId) { return QString::number(writer.shapeId(objectId)); }

    void addMedia()
    {
        // forSlide() finds the slide's clips itself and gets their shape ids through the callback.
        // It must return the very root it was given: the tests go on using root and would miss
        // changes made to a copy.
        XElement& same = PptxMediaTiming::forSlide(*root, names, presentation, slide(),
                                                   [this](const QString& id) { return writer.shapeId(id); });
        EXPECT_EQ(&same, root.get());
    }
    // The lower-level way in: the test names the clips instead of having them found on the slide.
    // An entry points at an object owned by presentation, and its last field says whether the clip
    // is a video, told here from the item id mv. The result says whether the timing was changed.
    bool sync(const std::vector<QString>& ids)
    {
        std::vector<PptxMediaTiming::Entry> entries;
        for (const auto& id : ids) {
            const auto& object = presentation.object(id)->as<MediaObject>();
            entries.push_back({&object, spid(id), object.mediaId() == u"mv"});
        }
        return PptxMediaTiming::sync(*root, names, entries);
    }
    // An empty string stands for a slide without p:timing, and the tests compare against it to
    // show that none was made or none is left.
    QString timingXml() const
    {
        const XElement* timing = pChild(root.get(), u"timing");
        return timing ? timing->toXmlString() : QString();
    }
};

// What the reader takes from a written part for one shape, read from the
// part's text as a package holds it.
struct ReadBack {
    // Start comes from startOf(), while loop and volume come from options(); the two questions are
    // asked separately and joined here.
    MediaStart start;
    bool loop;
    double volume;
};

// Going through text catches what the live tree would hide, such as a missing namespace
// declaration or a value that changes when it is formatted.
ReadBack readBack(const XElement& root, const QString& spid)
{
    const XmlPart part = parseText(root.toXmlString());
    // An empty p:nvPr has no media extension to add anything, so loop and volume rest on the
    // timing alone.
    const auto nvPr = makeNode<XElement>(QStringLiteral("p:nvPr"), PptxNamespaces::p);
    const PptxMediaOptions options = PptxMediaTiming::options(*part.root(), spid, *nvPr);
    return {PptxMediaTiming::startOf(*part.root(), spid), options.loop, options.volume};
}

// Matches by namespace as well as local name and keeps document order, which the checks of time
// node ids rely on.
std::vector<const XElement*> named(const XElement& root, QStringView localName)
{
    std::vector<const XElement*> found;
    for (const XElement* e : root.descendants())
        if (isP(e, localName))
            found.push_back(e);
    return found;
}

// Passes over child nodes that are not elements, so an index into the result counts elements.
std::vector<const XElement*> childElements(const XElement& element)
{
    std::vector<const XElement*> children;
    for (const auto& node : element.childNodes())
        if (const auto* e = node->tryAs<XElement>())
            children.push_back(e);
    return children;
}

// The names carry their prefix, so a comparison needs p:seq and not seq.
QStringList childNames(const XElement& element)
{
    QStringList names;
    for (const XElement* e : childElements(element))
        names.append(e->name());
    return names;
}

// The child list of the timing's root node, where the main sequence and the media nodes stand side
// by side. Effects lie deeper, inside the sequence.
const XElement& rootListOf(const XElement& root)
{
    const XElement* list =
        pChild(pChild(pChild(pChild(pChild(&root, u"timing"), u"tnLst"), u"par"), u"cTn"), u"childTnLst");
    EXPECT_TRUE(list);
    return *list;
}

// Without inner text the element closes itself, as the serialiser writes an empty element. The
// distinction matters because the result is compared as text.
QString cond(const QString& attributes, const QString& inside = {})
{
    return inside.isEmpty() ? QStringLiteral("<p:cond %1/>").arg(attributes)
                            : QStringLiteral("<p:cond %1>%2</p:cond>").arg(attributes, inside);
}

// ---------------------------------------------------------------- new timing

TEST(PptxMediaTimingWrite, ASlideWithoutTimingGetsOneFromItsClipAlone)
{
    SlidePart part(deck({clip(u"v"_qs, u"mv"_qs, MediaStart::onEnter)}));
    // The first object gets shape id 2, not 1. Tests with a single clip write that number out, so
    // this assertion guards them too.
    ASSERT_EQ(part.spid(u"v"_qs), u"2");
    part.addMedia();

    EXPECT_EQ(childNames(*part.root), (QStringList{u"p:cSld"_qs, u"p:clrMapOvr"_qs, u"p:timing"_qs}));
    const QString sldTarget = QStringLiteral("<p:tgtEl><p:sldTgt/></p:tgtEl>");
    // Ids run in document order: 1 the root, 2 the main sequence, 3 the group, 4 its step, 5 the
    // call, 6 the command's behaviour, 7 the media node. The group has two start conditions: the
    // indefinite one waits for a click, and the other fires when node 2 begins, which is the main
    // sequence itself. The second makes the clip start without a click, and its tn value must
    // therefore match the sequence's id.
    const QString expected =
        u"<p:timing><p:tnLst><p:par><p:cTn id=\"1\" dur=\"indefinite\" restart=\"never\" nodeType=\"tmRoot\">"
        "<p:childTnLst><p:seq concurrent=\"1\" nextAc=\"seek\"><p:cTn id=\"2\" dur=\"indefinite\" nodeType=\"mainSeq\">"
        "<p:childTnLst><p:par><p:cTn id=\"3\" fill=\"hold\"><p:stCondLst>"_qs
        + cond(u"delay=\"indefinite\""_qs) + cond(u"evt=\"onBegin\" delay=\"0\""_qs, u"<p:tn val=\"2\"/>"_qs)
        + u"</p:stCondLst><p:childTnLst><p:par><p:cTn id=\"4\" fill=\"hold\"><p:stCondLst><p:cond delay=\"0\"/>"
          "</p:stCondLst><p:childTnLst><p:par><p:cTn id=\"5\" presetID=\"1\" presetClass=\"mediacall\" "
          "presetSubtype=\"0\" fill=\"hold\" nodeType=\"afterEffect\"><p:stCondLst><p:cond delay=\"0\"/>"
          "</p:stCondLst><p:childTnLst><p:cmd type=\"call\" cmd=\"playFrom(0.0)\"><p:cBhvr>"
          "<p:cTn id=\"6\" dur=\"1\" fill=\"hold\"/><p:tgtEl><p:spTgt spid=\"2\"/></p:tgtEl></p:cBhvr></p:cmd>"
          "</p:childTnLst></p:cTn></p:par></p:childTnLst></p:cTn></p:par></p:childTnLst></p:cTn></p:par>"
          "</p:childTnLst></p:cTn><p:prevCondLst>"_qs
        + cond(u"evt=\"onPrev\" delay=\"0\""_qs, sldTarget) + u"</p:prevCondLst><p:nextCondLst>"_qs
        + cond(u"evt=\"onNext\" delay=\"0\""_qs, sldTarget)
        + u"</p:nextCondLst></p:seq><p:video><p:cMediaNode vol=\"100000\"><p:cTn id=\"7\" fill=\"hold\" "
          "display=\"0\"><p:stCondLst><p:cond delay=\"indefinite\"/></p:stCondLst></p:cTn><p:tgtEl>"
          "<p:spTgt spid=\"2\"/></p:tgtEl></p:cMediaNode></p:video></p:childTnLst></p:cTn></p:par></p:tnLst>"
          "</p:timing>"_qs;
    EXPECT_EQ(part.timingXml(), expected);

    const ReadBack read = readBack(*part.root, u"2"_qs);
    EXPECT_EQ(read.start, MediaStart::onEnter);
    EXPECT_FALSE(read.loop);
    EXPECT_EQ(read.volume, 1.0);
}

TEST(PptxMediaTimingWrite, ASlideWithoutClipsGetsNoTiming)
{
    SlidePart part(deck({}));
    part.addMedia();
    EXPECT_EQ(part.timingXml(), QString());
    // A clip whose item is missing has nothing to play.
    SlidePart orphan(deck({clip(u"v"_qs, u"gone"_qs, MediaStart::onEnter)}));
    orphan.addMedia();
    EXPECT_EQ(orphan.timingXml(), QString());
    // Nor does one whose picture the part writer left out (its item is no clip).
    Presentation withPicture = deck({clip(u"v"_qs, u"mp"_qs, MediaStart::onEnter)});
    // The same media id now leads to an image item, so the object is still a media object while
    // its item cannot be played.
    withPicture = Presentation(withPicture.store().put(u"mp"_qs, item(u"mp"_qs, MediaKind::image)));
    SlidePart unwritten(withPicture);
    // The case depends on the writer having left the picture out, so that is established before
    // the media step runs.
    ASSERT_TRUE(named(*unwritten.root, u"pic").empty());
    unwritten.addMedia();
    EXPECT_EQ(unwritten.timingXml(), QString());
}

TEST(PptxMediaTimingWrite, ClickStartWaitsForAClickAndReadsBack)
{
    SlidePart part(deck({clip(u"v"_qs, u"mv"_qs, MediaStart::onClick)}));
    part.addMedia();
    const XElement* sequence = PptxTiming::mainSequence(*part.root);
    ASSERT_TRUE(sequence);
    const XElement* group = pChild(sequence, u"childTnLst")->firstElement();
    ASSERT_TRUE(group);
    // The indefinite delay stands alone. A second condition on the start of the sequence, as an
    // automatic start has, would open the group without a click.
    EXPECT_EQ(pChild(pChild(group, u"cTn"), u"stCondLst")->toXmlString(),
              u"<p:stCondLst><p:cond delay=\"indefinite\"/></p:stCondLst>"_qs);
    const auto calls = PptxMediaTiming::calls(*part.root, u"2"_qs);
    // calls() returns the p:par around each call, so the node type is read from the p:cTn below
    // it.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(pChild(calls[0], u"cTn")->attr(u"nodeType"), u"clickEffect");
    EXPECT_EQ(readBack(*part.root, u"2"_qs).start, MediaStart::onClick);
}

// ---------------------------------------------------------------- loop and volume

TEST(PptxMediaTimingWrite, LoopAndVolumeAreWrittenAndReadBackClamped)
{
    struct Case {
        const char* name;
        QString media;
        bool loop;
        double volume;
        QString levelAttributes; // of p:cMediaNode, as written
        double readVolume;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Volume is written in steps of 1/100000: 0.123456 gives 12345.6, rounded to 12346, which
    // reads back as 0.12346. Silence is written as mute with no vol beside it. 1.7 is held at 1.0,
    // -0.2 falls to silence, and NaN becomes full volume, a case that needs care because
    // comparisons with NaN are false and a plain range check may let it through.
    const std::vector<Case> cases = {
        {"silent", u"mv"_qs, false, 0.0, u"mute=\"1\""_qs, 0.0},
        {"full", u"mv"_qs, true, 1.0, u"vol=\"100000\""_qs, 1.0},
        {"half", u"ma"_qs, false, 0.5, u"vol=\"50000\""_qs, 0.5},
        {"rounded", u"ma"_qs, true, 0.123456, u"vol=\"12346\""_qs, 0.12346},
        {"too loud", u"mv"_qs, false, 1.7, u"vol=\"100000\""_qs, 1.0},
        {"negative", u"ma"_qs, false, -0.2, u"mute=\"1\""_qs, 0.0},
        {"not a number", u"mv"_qs, false, nan, u"vol=\"100000\""_qs, 1.0},
    };
    for (const Case& c : cases) {
        SlidePart part(deck({clip(u"c"_qs, c.media, MediaStart::onClick, c.loop, c.volume)}));
        part.addMedia();
        const bool video = c.media == u"mv";
        // The lookup gives the p:video or p:audio element; the level attributes sit one step
        // lower, on p:cMediaNode.
        const XElement* node = PptxMediaTiming::mediaNodeFor(*part.root, u"2"_qs);
        ASSERT_TRUE(node) << c.name;
        EXPECT_EQ(node->name(), video ? u"p:video" : u"p:audio") << c.name;
        const XElement* level = pChild(node, u"cMediaNode");
        QStringList attributes;
        // All attributes are joined and compared as one text, so a stray one, such as vol left
        // beside mute, fails the case.
        for (const auto& attribute : level->attributes())
            attributes.append(attribute.name() + QStringLiteral("=\"") + attribute.value().toString() + QLatin1Char('"'));
        EXPECT_EQ(attributes.join(u' '), c.levelAttributes) << c.name;
        const XElement* timeNode = pChild(level, u"cTn");
        // Without a loop the attribute must be absent, not written with a count of 1.
        EXPECT_EQ(timeNode->attr(u"repeatCount"),
                  c.loop ? std::optional<QString>(u"indefinite"_qs) : std::nullopt)
            << c.name;
        // Audio stops with the slide's audio; video needs no end condition.
        if (video)
            EXPECT_FALSE(pChild(timeNode, u"endCondLst")) << c.name;
        else
            EXPECT_EQ(pChild(timeNode, u"endCondLst")->toXmlString(),
                      u"<p:endCondLst><p:cond evt=\"onStopAudio\" delay=\"0\"><p:tgtEl><p:sldTgt/></p:tgtEl>"
                      "</p:cond></p:endCondLst>"_qs)
                << c.name;

        // The volume is compared with the clamped and rounded value and not with the one in the
        // model, so for 1.7 the reader must give 1.0.
        const ReadBack read = readBack(*part.root, u"2"_qs);
        EXPECT_EQ(read.loop, c.loop) << c.name;
        EXPECT_DOUBLE_EQ(read.volume, c.readVolume) << c.name;
        EXPECT_EQ(read.start, MediaStart::onClick) << c.name;
    }
}

// ---------------------------------------------------------------- several clips

TEST(PptxMediaTimingWrite, TwoClipsOneNestedInAGroupEachGetTheirNodeAndCall)
{
    // The group lists a as its child and a names g as its parent. Both are needed: deck() keeps a
    // out of the slide's own children, so its clip is found only by going down into the group.
    const auto group = makeRef<GroupObject>(u"g"_qs, base(), QStringList{u"a"_qs}, EmuRect{0, 0, 600, 800});
    SlidePart part(deck({clip(u"v"_qs, u"mv"_qs, MediaStart::onEnter, true, 0.25), group,
                         clip(u"a"_qs, u"ma"_qs, MediaStart::onClick, false, 0.75, u"g"_qs)}));
    part.addMedia();
    const QString video = part.spid(u"v"_qs);
    const QString audio = part.spid(u"a"_qs);
    // If both clips had the same shape id, each later lookup would find the other clip's nodes as
    // well.
    ASSERT_NE(video, audio);

    // One sequence serves both clips, and the media nodes follow it in the order of the shapes.
    EXPECT_EQ(childNames(rootListOf(*part.root)), (QStringList{u"p:seq"_qs, u"p:video"_qs, u"p:audio"_qs}));
    // The automatic group first, the click group after it.
    const XElement* groups = pChild(PptxTiming::mainSequence(*part.root), u"childTnLst");
    ASSERT_EQ(childNames(*groups), (QStringList{u"p:par"_qs, u"p:par"_qs}));
    EXPECT_EQ(PptxMediaTiming::calls(*part.root, video).size(), 1u);
    EXPECT_EQ(PptxMediaTiming::calls(*part.root, audio).size(), 1u);

    // Ids run 1, 2, 3 ... in document order.
    const auto timeNodes = named(*part.root, u"cTn");
    // The index starts at 0 and the ids at 1, so the first time node must have id 1. A gap, a
    // repeat or a node out of order fails at its place.
    for (size_t i = 0; i < timeNodes.size(); ++i)
        EXPECT_EQ(timeNodes[i]->attr(u"id"), QString::number(int(i) + 1));

    // Start, loop and volume differ between the two clips, so values swapped between them would
    // show.
    const ReadBack first = readBack(*part.root, video);
    EXPECT_EQ(first.start, MediaStart::onEnter);
    EXPECT_TRUE(first.loop);
    EXPECT_DOUBLE_EQ(first.volume, 0.25);
    const ReadBack second = readBack(*part.root, audio);
    EXPECT_EQ(second.start, MediaStart::onClick);
    EXPECT_FALSE(second.loop);
    EXPECT_DOUBLE_EQ(second.volume, 0.75);
}

// ---------------------------------------------------------------- existing timing

// A p:timing as the animation writer leaves it: one click effect on shape 99.
XElementPtr animationTiming()
{
    // Its ids 1 to 6 have no gaps, and its group waits for a click. An automatic media call put
    // before that group forces the ids behind it to change.
    const XmlPart part = parseText(
        u"<p:timing xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\"><p:tnLst><p:par>"
        "<p:cTn id=\"1\" dur=\"indefinite\" restart=\"never\" nodeType=\"tmRoot\"><p:childTnLst>"
        "<p:seq concurrent=\"1\" nextAc=\"seek\"><p:cTn id=\"2\" dur=\"indefinite\" nodeType=\"mainSeq\">"
        "<p:childTnLst><p:par><p:cTn id=\"3\" fill=\"hold\"><p:stCondLst><p:cond delay=\"indefinite\"/>"
        "</p:stCondLst><p:childTnLst><p:par><p:cTn id=\"4\" fill=\"hold\"><p:stCondLst><p:cond delay=\"0\"/>"
        "</p:stCondLst><p:childTnLst><p:par><p:cTn id=\"5\" presetID=\"10\" presetClass=\"entr\" "
        "nodeType=\"clickEffect\"><p:childTnLst><p:set><p:cBhvr><p:cTn id=\"6\" dur=\"1\"/><p:tgtEl>"
        "<p:spTgt spid=\"99\"/></p:tgtEl></p:cBhvr></p:set></p:childTnLst></p:cTn></p:par></p:childTnLst>"
        "</p:cTn></p:par></p:childTnLst></p:cTn></p:par></p:childTnLst></p:cTn></p:seq></p:childTnLst></p:cTn>"
        "</p:par></p:tnLst><p:bldLst/></p:timing>"_qs);
    // The tree belongs to the local part and ends with it, so the caller gets a copy of its own.
    return part.root()->copy();
}

TEST(PptxMediaTimingWrite, TimingGoesBeforeTheExtensionListAndAnExistingOneIsCompleted)
{
    // No timing yet: the new one goes before p:extLst.
    {
        std::vector<XElementPtr> tail;
        PptxNames scratch;
        // The names object serves just to make an element before the SlidePart, which has names of
        // its own, exists.
        tail.push_back(scratch.p(u"extLst"));
        SlidePart part(deck({clip(u"v"_qs, u"mv"_qs, MediaStart::onClick)}), std::move(tail));
        part.addMedia();
        EXPECT_EQ(childNames(*part.root),
                  (QStringList{u"p:cSld"_qs, u"p:clrMapOvr"_qs, u"p:timing"_qs, u"p:extLst"_qs}));
    }
    // An animation timing and an extension list after it: both keep their
    // place, the animation keeps its effect, and the clip's start goes first.
    std::vector<XElementPtr> tail;
    PptxNames scratch;
    tail.push_back(animationTiming());
    tail.push_back(scratch.p(u"extLst"));
    SlidePart part(deck({clip(u"v"_qs, u"mv"_qs, MediaStart::onEnter)}), std::move(tail));
    part.addMedia();
    EXPECT_EQ(childNames(*part.root), (QStringList{u"p:cSld"_qs, u"p:clrMapOvr"_qs, u"p:timing"_qs, u"p:extLst"_qs}));
    const XElement& timing = *pChild(part.root.get(), u"timing");
    // p:bldLst came with the animation and must stay behind p:tnLst; the media step works inside
    // the time node list.
    EXPECT_EQ(childNames(timing), (QStringList{u"p:tnLst"_qs, u"p:bldLst"_qs}));
    // The existing p:seq is used again. A second one would mean that the media step had failed to
    // recognise the main sequence.
    EXPECT_EQ(childNames(rootListOf(*part.root)), (QStringList{u"p:seq"_qs, u"p:video"_qs}));
    const XElement* groups = pChild(PptxTiming::mainSequence(*part.root), u"childTnLst");
    ASSERT_EQ(childNames(*groups).size(), 2);
    // Shape 2 is the clip and 99 the animated shape. The clip's group has to come first because an
    // automatic start counts only in the first group; behind the click group it would read back as
    // a click start.
    EXPECT_EQ(named(*groups->firstElement(), u"spTgt")[0]->attr(u"spid"), u"2");
    EXPECT_EQ(named(*childElements(*groups)[1], u"spTgt")[0]->attr(u"spid"), u"99");
    const auto timeNodes = named(timing, u"cTn");
    // The animation's group had id 3 and now has another group before it, so the numbering must
    // run through the old nodes as well as the new ones.
    for (size_t i = 0; i < timeNodes.size(); ++i)
        EXPECT_EQ(timeNodes[i]->attr(u"id"), QString::number(int(i) + 1));
    EXPECT_EQ(readBack(*part.root, u"2"_qs).start, MediaStart::onEnter);
}

TEST(PptxMediaTimingWrite, ReconcilingAgainChangesNothing)
{
    SlidePart part(deck({clip(u"v"_qs, u"mv"_qs, MediaStart::onEnter, true, 0.3),
                         clip(u"a"_qs, u"ma"_qs, MediaStart::onClick, false, 0.0)}));
    // The first run builds the timing and reports a change; the second finds nothing to do and
    // must say so. The two clips cover both ways of writing the level: 0.3 is vol 30000 and 0.0 is
    // mute.
    EXPECT_TRUE(part.sync({u"v"_qs, u"a"_qs}));
    const QString once = part.timingXml();
    EXPECT_FALSE(part.sync({u"v"_qs, u"a"_qs}));
    EXPECT_EQ(part.timingXml(), once);
}

TEST(PptxMediaTimingWrite, AnExistingNodeIsOnlyTouchedWhereItDiffers)
{
    // p:audio without vol and mute states half volume.
    const auto existing = [](SlidePart& part) {
        // The copy is taken before the temporary document goes away at the end of the statement.
        // The shape id 2 is written into the text and fits because these decks hold a single clip.
        part.root->append(parseText(
            u"<p:timing xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\"><p:tnLst><p:par>"
            "<p:cTn id=\"1\" nodeType=\"tmRoot\"><p:childTnLst><p:seq><p:cTn id=\"2\" nodeType=\"mainSeq\">"
            "<p:childTnLst><p:par><p:cTn id=\"3\"><p:stCondLst><p:cond delay=\"indefinite\"/></p:stCondLst>"
            "<p:childTnLst><p:par><p:cTn id=\"4\"><p:childTnLst><p:par><p:cTn id=\"5\" presetClass=\"mediacall\" "
            "nodeType=\"clickEffect\"><p:childTnLst><p:cmd><p:cBhvr><p:cTn id=\"6\"/><p:tgtEl><p:spTgt spid=\"2\"/>"
            "</p:tgtEl></p:cBhvr></p:cmd></p:childTnLst></p:cTn></p:par></p:childTnLst></p:cTn></p:par>"
            "</p:childTnLst></p:cTn></p:par></p:childTnLst></p:cTn></p:seq><p:audio><p:cMediaNode>"
            "<p:cTn id=\"7\" repeatCount=\"indefinite\"/><p:tgtEl><p:spTgt spid=\"2\"/></p:tgtEl></p:cMediaNode>"
            "</p:audio></p:childTnLst></p:cTn></p:par></p:tnLst></p:timing>"_qs)
                              .root()
                              ->copy());
    };
    {
        // The model says the same as the XML: click start, loop, and 0.5 for the missing vol. The
        // timing must stay as it is to the letter, so neither an explicit vol of 50000 nor the end
        // condition of a newly written audio node may be added.
        SlidePart part(deck({clip(u"a"_qs, u"ma"_qs, MediaStart::onClick, true, 0.5)}));
        existing(part);
        const QString before = part.timingXml();
        EXPECT_FALSE(part.sync({u"a"_qs}));
        EXPECT_EQ(part.timingXml(), before);
    }
    {
        // Two values differ now: 0.8 has to be written as vol 80000, and the repeat count has to
        // be removed.
        SlidePart part(deck({clip(u"a"_qs, u"ma"_qs, MediaStart::onClick, false, 0.8)}));
        existing(part);
        EXPECT_TRUE(part.sync({u"a"_qs}));
        const XElement* level = pChild(PptxMediaTiming::mediaNodeFor(*part.root, u"2"_qs), u"cMediaNode");
        EXPECT_EQ(level->attr(u"vol"), u"80000");
        EXPECT_FALSE(pChild(level, u"cTn")->attr(u"repeatCount"));
        const ReadBack read = readBack(*part.root, u"2"_qs);
        EXPECT_DOUBLE_EQ(read.volume, 0.8);
        EXPECT_FALSE(read.loop);
    }
    {
        // Muting keeps the old vol beside mute; unmuting drops mute.
        SlidePart part(deck({clip(u"a"_qs, u"ma"_qs, MediaStart::onClick, true, 0.0)}));
        // Loop and start agree with the XML, so the change reported comes from the volume alone,
        // from the implied 0.5 to silence.
        existing(part);
        EXPECT_TRUE(part.sync({u"a"_qs}));
        XElement* level = pChild(PptxMediaTiming::mediaNodeFor(*part.root, u"2"_qs), u"cMediaNode");
        EXPECT_EQ(level->attr(u"mute"), u"1");
        EXPECT_DOUBLE_EQ(readBack(*part.root, u"2"_qs).volume, 0.0);
    }
}

TEST(PptxMediaTimingWrite, ChangingTheStartMovesTheCall)
{
    SlidePart part(deck({clip(u"v"_qs, u"mv"_qs, MediaStart::onEnter)}));
    part.addMedia();
    // The same slide part, its clip now started by a click.
    const Presentation clicked = deck({clip(u"v"_qs, u"mv"_qs, MediaStart::onClick)});
    // The entry holds a pointer to this object, which belongs to clicked, so clicked has to
    // outlive the call. The part and its shape ids are the earlier ones, which is why the id 2
    // still fits.
    const auto& object = clicked.object(u"v"_qs)->as<MediaObject>();
    EXPECT_TRUE(PptxMediaTiming::sync(*part.root, part.names, {{&object, u"2"_qs, true}}));
    const auto calls = PptxMediaTiming::calls(*part.root, u"2"_qs);
    // One call and not two: the old automatic call has to be taken out when the click call is put
    // in, or the clip would be played twice.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(pChild(calls[0], u"cTn")->attr(u"nodeType"), u"clickEffect");
    // The automatic call went with both groups around it.
    EXPECT_EQ(pChild(PptxTiming::mainSequence(*part.root), u"childTnLst")->childCount(), 1u);
    EXPECT_EQ(readBack(*part.root, u"2"_qs).start, MediaStart::onClick);
}

TEST(PptxMediaTimingWrite, AnAutomaticCallJoinsAFirstGroupThatStartsByItself)
{
    // The effect already there targets shape 2 as well, the clip's own shape, but it is an
    // entrance and not a media call. It must not be mistaken for the clip's start, or no call
    // would be added.
    const QString timing =
        u"<p:timing xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\"><p:tnLst><p:par>"
        "<p:cTn id=\"1\" nodeType=\"tmRoot\"><p:childTnLst><p:seq><p:cTn id=\"2\" nodeType=\"mainSeq\">"
        "<p:childTnLst><p:par><p:cTn id=\"3\"><p:stCondLst>%1</p:stCondLst><p:childTnLst><p:par>"
        "<p:cTn id=\"4\"><p:childTnLst><p:par><p:cTn id=\"5\" presetClass=\"entr\" nodeType=\"afterEffect\">"
        "<p:childTnLst><p:set><p:cBhvr><p:cTn id=\"6\"/><p:tgtEl><p:spTgt spid=\"2\"/></p:tgtEl></p:cBhvr>"
        "</p:set></p:childTnLst></p:cTn></p:par></p:childTnLst></p:cTn></p:par></p:childTnLst></p:cTn></p:par>"
        "</p:childTnLst></p:cTn></p:seq></p:childTnLst></p:cTn></p:par></p:tnLst></p:timing>"_qs;
    struct Case {
        QString conditions;
        size_t groups; // in the main sequence afterwards
    };
    // A group starts by itself unless its delay is indefinite. The first two conditions do, the
    // second after 500, so the call joins the group and the count stays 1. The third waits for a
    // click, so the call needs a group of its own before it and the count becomes 2.
    for (const Case& c : {Case{cond(u"evt=\"onBegin\" delay=\"0\""_qs), 1}, Case{cond(u"delay=\"500\""_qs), 1},
                          Case{cond(u"delay=\"indefinite\""_qs), 2}}) {
        SlidePart part(deck({clip(u"v"_qs, u"mv"_qs, MediaStart::onEnter)}));
        part.root->append(parseText(timing.arg(c.conditions)).root()->copy());
        part.addMedia();
        const XElement* groups = pChild(PptxTiming::mainSequence(*part.root), u"childTnLst");
        EXPECT_EQ(childNames(*groups).size(), qsizetype(c.groups)) << c.conditions.toStdString();
        if (c.groups == 1) {
            // The call's step comes first in the group.
            const XElement* steps = pChild(pChild(groups->firstElement(), u"cTn"), u"childTnLst");
            // The first p:par below the step is the effect itself, and that is the element
            // isCall() judges.
            EXPECT_TRUE(PptxMediaTiming::isCall(*named(*steps->firstElement(), u"par")[0]));
        }
        // The outcome for the reader is the same in all three cases; just the way it is reached
        // differs.
        EXPECT_EQ(readBack(*part.root, u"2"_qs).start, MediaStart::onEnter) << c.conditions.toStdString();
    }
}

TEST(PptxMediaTimingWrite, TheTimingOfAVanishedClipGoesAway)
{
    SlidePart part(deck({clip(u"v"_qs, u"mv"_qs, MediaStart::onEnter)}));
    part.addMedia();
    ASSERT_FALSE(part.timingXml().isEmpty());
    // Its picture is gone from the shape tree.
    XElement* tree = pChild(pChild(part.root.get(), u"cSld"), u"spTree");
    (void)tree->remove(*pChild(tree, u"pic"));
    // With no entries, the node and call for shape 2 have no clip behind them. They were all that
    // the timing held, so the groups, the sequence and p:timing itself go with them, and the
    // removal is reported as a change.
    EXPECT_TRUE(PptxMediaTiming::sync(*part.root, part.names, {}));
    EXPECT_EQ(part.timingXml(), QString());
    EXPECT_EQ(childNames(*part.root), (QStringList{u"p:cSld"_qs, u"p:clrMapOvr"_qs}));
}

// ---------------------------------------------------------------- carrying over

TEST(PptxMediaTimingWrite, MediaTimingSurvivesARewriteOfTheAnimations)
{
    SlidePart part(deck({clip(u"v"_qs, u"mv"_qs, MediaStart::onEnter, true, 0.4),
                         clip(u"a"_qs, u"ma"_qs, MediaStart::onClick)}));
    part.addMedia();
    const QString video = part.spid(u"v"_qs);
    const QString audio = part.spid(u"a"_qs);
    bool ran = false;
    // carryOver() takes the media timing out, runs the callback and then puts the timing back, so
    // the callback is free to replace p:timing as a whole.
    PptxMediaTiming::carryOver(*part.root, part.names, [&] {
        // The flag shows that the callback ran. Without it, a carryOver() that did nothing would
        // skip the two expectations inside.
        ran = true;
        // The rewrite sees no media timing and replaces the whole p:timing.
        EXPECT_TRUE(PptxMediaTiming::calls(*part.root, video).empty());
        EXPECT_FALSE(PptxMediaTiming::mediaNodeFor(*part.root, audio));
        (void)part.root->remove(*pChild(part.root.get(), u"timing"));
        // The new timing uses ids 1 to 6, which overlap those of the media nodes taken out before,
        // so the numbers have to be given out anew afterwards.
        part.root->append(animationTiming());
    });
    EXPECT_TRUE(ran);
    // Both media nodes are back in their old order behind the sequence that came with the rewrite.
    EXPECT_EQ(childNames(rootListOf(*part.root)), (QStringList{u"p:seq"_qs, u"p:video"_qs, u"p:audio"_qs}));
    const XElement* groups = pChild(PptxTiming::mainSequence(*part.root), u"childTnLst");
    EXPECT_EQ(childNames(*groups).size(), 3); // automatic start, the animation, the click start
    const auto timeNodes = named(*part.root, u"cTn");
    for (size_t i = 0; i < timeNodes.size(); ++i)
        EXPECT_EQ(timeNodes[i]->attr(u"id"), QString::number(int(i) + 1));
    // Start, loop and volume belong to different parts of the timing, the call and the media node,
    // so both parts must have been carried over.
    const ReadBack first = readBack(*part.root, video);
    EXPECT_EQ(first.start, MediaStart::onEnter);
    EXPECT_TRUE(first.loop);
    EXPECT_DOUBLE_EQ(first.volume, 0.4);
    EXPECT_EQ(readBack(*part.root, audio).start, MediaStart::onClick);

    // A rewrite that leaves no timing at all still gets the clips back.
    PptxMediaTiming::carryOver(*part.root, part.names,
                               [&] { (void)part.root->remove(*pChild(part.root.get(), u"timing")); });
    EXPECT_EQ(readBack(*part.root, video).start, MediaStart::onEnter);
    EXPECT_EQ(readBack(*part.root, audio).start, MediaStart::onClick);
    // With p:timing gone, one has to be built again, and both clips must share it: a timing per
    // clip would show here as two lists.
    EXPECT_EQ(named(*part.root, u"tnLst").size(), 1u);
}

TEST(PptxMediaTimingWrite, MediaSequencesHoldOnlyMediaCalls)
{
    const QString call = u"<p:par><p:cTn presetClass=\"mediacall\" nodeType=\"clickEffect\"/></p:par>"_qs;
    const QString effect = u"<p:par><p:cTn presetClass=\"entr\" nodeType=\"clickEffect\"/></p:par>"_qs;
    struct Case {
        QString sequence;
        bool media;
    };
    const QString ns = u"xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\""_qs;
    // The placeholders are the namespace text, the node type of the sequence and the effects in
    // its one group.
    const QString seq = u"<p:seq %1><p:cTn nodeType=\"%2\"><p:childTnLst><p:par><p:cTn><p:childTnLst>%3"
                        "</p:childTnLst></p:cTn></p:par></p:childTnLst></p:cTn></p:seq>"_qs;
    // A sequence counts when it holds at least one media call, holds nothing else and is not the
    // main sequence. Each of the other three cases breaks one of these: a mixed sequence, an empty
    // one, and a main sequence that holds just a call.
    for (const Case& c : {Case{seq.arg(ns, u"interactiveSeq"_qs, call), true},
                          Case{seq.arg(ns, u"interactiveSeq"_qs, call + effect), false},
                          Case{seq.arg(ns, u"interactiveSeq"_qs, QString()), false},
                          Case{seq.arg(ns, u"mainSeq"_qs, call), false}}) {
        const XmlPart part = parseText(c.sequence);
        EXPECT_EQ(PptxTiming::isMediaSequence(*part.root()), c.media) << c.sequence.toStdString();
        // The same answer is expected for the p:cTn inside the p:seq, so a caller may pass either
        // element.
        EXPECT_EQ(PptxTiming::isMediaSequence(*pChild(part.root(), u"cTn")), c.media) << c.sequence.toStdString();
    }
}

// ---------------------------------------------------------------- renumbering

TEST(PptxTimingWriter, RenumbersTimeNodesAndFollowsTheirReferences)
{
    // The five nodes carry the ids 1, 0, 9, none and 9, and become 1 to 5 in document order. The
    // first reference, to 9, stands before the node it means, so references can be followed only
    // once the new ids are known.
    XmlPart part = parseText(
        u"<p:timing xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\">"
        "<p:cTn id=\"1\"><p:cond><p:tn val=\"9\"/></p:cond><p:cTn id=\"0\"/><p:cTn id=\"9\"/><p:cTn/>"
        "<p:cTn id=\"9\"/><p:cond><p:tn val=\"0\"/><p:tn val=\"5\"/></p:cond></p:cTn></p:timing>"_qs);
    PptxTimingWriter::renumberTimeNodes(*part.root());
    QStringList ids;
    for (const XElement* e : named(*part.root(), u"cTn"))
        ids.append(e->attr(u"id").value_or(QString()));
    EXPECT_EQ(ids, (QStringList{u"1"_qs, u"2"_qs, u"3"_qs, u"4"_qs, u"5"_qs}));
    QStringList references;
    for (const XElement* e : named(*part.root(), u"tn"))
        references.append(e->attr(u"val").value_or(QString()));
    // The first node with id 9 wins; the placeholder and unknown ids stay.
    EXPECT_EQ(references, (QStringList{u"3"_qs, u"0"_qs, u"5"_qs}));
    // A node already right keeps its source text.
    EXPECT_FALSE(part.root()->firstElement()->changed());
}

} // namespace
} // namespace pptx_media_timing_write_test
