// Saving changed slides in place: slide settings, the order of objects,
// removed objects with their animations, and transitions written into the
// slide root with the least change.
#include "formats/actor/codec_handler.h"
#include "formats/actor/document_actor.h"
#include "formats/actor/pptx_codec.h"
#include "formats/package/package.h"
#include "formats/pptx/patch/pptx_patcher.h"
#include "formats/pptx/pptx_names.h"
#include "formats/pptx/pptx_order.h"
#include "formats/pptx/read/pptx_reader.h"
#include "formats/pptx/pptx_transitions.h"
#include "formats/pptx/pptx_xml.h"
#include "formats/tests/pptx_patch_fixture.h"
#include "formats/tests/pptx_package_fixture.h"
#include "formats/xml/xml_part.h"
#include "formats/zip/byte_sink.h"
#include "model/document/document_root.h"
#include "model/document/presentation.h"
#include "model/document/presentation_diff.h"
#include "model/document/slide.h"
#include "model/entity/extras.h"
#include "model/objects/group_object.h"
#include "model/text/text_body.h"

#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pptx_patch_slides_test {

using namespace pellavo;
using namespace pellavo::formats;
using formats::testing::PptxFixtureTypes;
using formats::testing::PptxPackageFixture;
using formats::testing::pptxSlideXml;
using model::DeckTransition;

namespace {

// The exact text matters as much as the shape: later tests look for this string verbatim in saved
// parts, and the large-slide test searches for its name attribute and its offset at x 0. Changing
// the attribute order, the spacing or the zero offset here breaks those searches.
QByteArray shapeXml(int id)
{
    return "<p:sp><p:nvSpPr><p:cNvPr id=\"" + QByteArray::number(id) + "\" name=\"S" + QByteArray::number(id)
        + "\"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"100\" "
          "cy=\"100\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></p:spPr></p:sp>";
}

// The tree's own group takes id 1, so the shapes passed in are numbered from 2. The attributes are
// glued straight onto the tag name and must bring their own leading space, as in " name=\"Old\"".
QByteArray treeWith(const QByteArray& children, const QByteArray& cSldAttributes = {})
{
    return "<p:cSld" + cSldAttributes + "><p:spTree><p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/><p:cNvGrpSpPr/><p:nvPr/>"
        "</p:nvGrpSpPr><p:grpSpPr/>" + children + "</p:spTree></p:cSld>";
}

struct Opened {
    // Must stay declared ahead of the document: members are initialised in declaration order, and
    // the document is read from this package.
    Package package;
    PptxDocument document;

    explicit Opened(const QByteArray& bytes)
        : package(formats::testing::openPackage(bytes)), document(PptxReader::read(package))
    {
    }
    [[nodiscard]] const model::Presentation& presentation() const { return document.presentation; }
    // Counts from 0, while the fixture's part names count from 1: slide(0) here is the slide in
    // ppt/slides/slide1.xml.
    [[nodiscard]] model::Ref<model::Slide> slide(int index) const { return presentation().slides().at(size_t(index)); }
};

using pellavo::formats::testing::diffOf;
using pellavo::formats::testing::edited;

// The outcome of one save in place: the edit's new bytes of each replaced
// part, and the package it makes read back.
struct Saved {
    PackageEdit edit;
    Package package;
    PptxDocument reread;
};

// Runs the whole round trip: patch against the opened state, commit, write to memory, open those
// bytes as a new package and read them. The reread model therefore comes from the written bytes
// alone, so an edit that looks right in memory but does not survive writing is caught. A refusal
// by the patcher leaves as an exception.
Saved saveInPlace(Opened& opened, const model::Presentation& current)
{
    // The diff has to be taken between the same two presentations that the patcher gets, with the
    // opened one as the base, because the anchors were made when that one was read.
    PptxPatcher patcher(opened.package, opened.document.anchors, opened.presentation(), current,
                        diffOf(opened.presentation(), current), {});
    PackageEdit edit = patcher.patch();
    MemoryByteSink sink;
    edit.commit().writeTo(sink);
    Package package = formats::testing::openPackage(sink.takeBytes());
    PptxDocument reread = PptxReader::read(package);
    // The edit is given away last, since the commit above still needs it. Tests then ask it which
    // parts were replaced and with what bytes.
    return Saved{std::move(edit), std::move(package), std::move(reread)};
}

QString textOf(const Package& package, const QString& name)
{
    return QString::fromUtf8(package.readBytes(name));
}

// A part that the edit did not replace gives an empty string, so a comparison with expected markup
// fails with a readable message instead of reading an empty optional.
QString replacedText(const PackageEdit& edit, const QString& name)
{
    const auto bytes = edit.replacement(name);
    return bytes ? QString::fromUtf8(*bytes) : QString();
}

// A slide root binding the prefixes slide parts carry.
XmlPart slidePart(const QString& children)
{
    // Only p, a, r and mc are bound on this root. The prefixes p14 and p159 are not, so markup
    // that uses them has to declare them itself, as the mc:Choice elements in the transition cases
    // do.
    return XmlPart::parse(QStringLiteral("ppt/slides/slide1.xml"),
                          (QStringLiteral("<p:sld xmlns:p=\"%1\" xmlns:a=\"%2\" xmlns:r=\"%3\" xmlns:mc=\"%4\">")
                               .arg(PptxNamespaces::p, PptxNamespaces::a, PptxNamespaces::r, PptxNamespaces::mc)
                           + children + QStringLiteral("</p:sld>"))
                              .toUtf8());
}

// Writes the children without the element's own tag, so the namespace declarations on the root
// stay out of the compared text.
QString innerXml(const XElement& element)
{
    QString out;
    for (const XNodePtr& child : element.childNodes())
        child->writeTo(out);
    return out;
}

// The advance fields keep the defaults of DeckTransition; a case that needs others sets them on
// the result.
DeckTransition transition(const QString& type, std::optional<QString> direction, int durationMs)
{
    DeckTransition t;
    t.type = type;
    t.direction = std::move(direction);
    t.durationMs = durationMs;
    return t;
}

} // namespace

// ---------------------------------------------------------------- slide settings

TEST(PptxPatchSlides, SlideSettingsChangeOnlyTheirOwnMarkup)
{
    // Each case is a slide built with the given attributes, one edit of the model, and the one
    // piece of text that this edit may change in the slide part. The last function checks the
    // reread slide, so a case covers both the bytes and their meaning.
    struct Case {
        const char* what;
        QByteArray slideAttributes;
        QByteArray cSldAttributes;
        std::function<model::Ref<model::Slide>(const model::Slide&)> edit;
        QString from; // the slide part's text that changes
        QString to;
        std::function<bool(const model::Slide&)> readsBack;
    };
    // The hide case matches the quote that ends the last root attribute, which pins show="0" to
    // the end of the root tag. Going back to a default takes the attribute away instead of writing
    // the default: showing again drops show, and an empty name drops name. The transition case
    // expects 500 ms to become spd="fast" and "up" to become dir="u".
    const std::vector<Case> cases{
        {"hide", {}, {}, [](const model::Slide& s) { return s.copyWith({.hidden = true}); },
         QStringLiteral("\"><p:cSld>"), QStringLiteral("\" show=\"0\"><p:cSld>"),
         [](const model::Slide& s) { return s.hidden(); }},
        {"show again", "show=\"0\"", {}, [](const model::Slide& s) { return s.copyWith({.hidden = false}); },
         QStringLiteral(" show=\"0\""), QString(), [](const model::Slide& s) { return !s.hidden(); }},
        {"rename", {}, " name=\"Old\"", [](const model::Slide& s) { return s.copyWith({.name = QStringLiteral("New")}); },
         QStringLiteral("name=\"Old\""), QStringLiteral("name=\"New\""),
         [](const model::Slide& s) { return s.name() == u"New"; }},
        {"rename to nothing", {}, " name=\"Old\"",
         [](const model::Slide& s) { return s.copyWith({.name = QString()}); }, QStringLiteral(" name=\"Old\""),
         QString(), [](const model::Slide& s) { return s.name().isEmpty(); }},
        {"first transition", {}, {},
         [](const model::Slide& s) { return s.copyWith({.transition = transition(QStringLiteral("push"), QStringLiteral("up"), 500)}); },
         QStringLiteral("</p:cSld>"), QStringLiteral("</p:cSld><p:transition spd=\"fast\"><p:push dir=\"u\"/></p:transition>"),
         [](const model::Slide& s) { return s.transition() && s.transition()->type == u"push"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Two slides, of which the first is edited: the check on the replaced names then also
        // shows that the other slide is left alone.
        PptxPackageFixture fixture(2);
        // Unlike the attributes of the p:cSld, the slide attributes are passed without a leading
        // space; the expected text " show=\"0\"" shows that one ends up before them.
        fixture.put(fixture.slide(1), formats::testing::pptxElement("p:sld", treeWith(shapeXml(2), c.cSldAttributes),
                                                                    c.slideAttributes));
        Opened opened(fixture.bytes());
        const model::Presentation current = edited(opened.presentation(), {c.edit(*opened.slide(0))});
        const Saved saved = saveInPlace(opened, current);

        const QString name = fixture.slide(1);
        EXPECT_EQ(saved.edit.replacedNames(), QStringList{name});
        EXPECT_TRUE(saved.edit.added().empty());
        // The expectation is made from the part as it was opened, with one replacement, so any
        // other difference, even in white space or attribute order, fails the case.
        QString expected = textOf(opened.package, name);
        // Without this check a search text that does not occur would leave the expectation equal
        // to the old part, and the comparison would say nothing about the edit.
        ASSERT_TRUE(expected.contains(c.from));
        expected.replace(c.from, c.to);
        EXPECT_EQ(replacedText(saved.edit, name), expected);
        EXPECT_TRUE(c.readsBack(*saved.reread.presentation.slides().at(0)));
    }
}

TEST(PptxPatchSlides, ANewBackgroundGoesBeforeTheShapeTree)
{
    Opened opened(PptxPackageFixture(2).bytes());
    const auto slide = opened.slide(0);
    // An explicit "no fill" is a value of its own and differs from a slide that sets no
    // background, so it has to be written as a p:bg element.
    const model::Presentation current =
        edited(opened.presentation(), {slide->copyWith({.background = model::NoFill::instance()})});
    const Saved saved = saveInPlace(opened, current);

    const QString name = PptxPackageFixture(2).slide(1);
    EXPECT_EQ(saved.edit.replacedNames(), QStringList{name});
    const QString text = replacedText(saved.edit, name);
    const qsizetype background = text.indexOf(u"<p:bg>");
    // The position has to be checked first: indexOf gives -1 when the element is absent, and -1
    // would pass the "before the tree" comparison below.
    ASSERT_GE(background, 0);
    // The schema fixes the order of the children of p:cSld, with p:bg ahead of p:spTree; appending
    // the element at the end would make the part invalid.
    EXPECT_LT(background, text.indexOf(u"<p:spTree"));
    const auto reread = saved.reread.presentation.slides().at(0)->background();
    ASSERT_TRUE(reread);
    EXPECT_TRUE(reread->is<model::NoFill>());
}

TEST(PptxPatchSlides, HidingTheMasterShapesSetsShowMasterSp)
{
    Opened opened(PptxPackageFixture(1).bytes());
    // copyWith always carries this flag over: the slide is built anew.
    const model::Slide& s = *opened.slide(0);
    // The arguments go by position, and the bare false is the flag under test. Everything else,
    // the id included, is copied from the opened slide, so the diff sees the same slide with one
    // changed setting.
    const auto hidden = std::make_shared<const model::Slide>(s.id(), s.layoutId(), s.name(), s.hidden(), s.background(),
                                                             s.colorMapOverride(), false, s.children(), s.notes(),
                                                             s.timeline(), s.transition(), s.footer());
    const model::Presentation without = edited(opened.presentation(), {hidden});
    const Saved saved = saveInPlace(opened, without);
    EXPECT_TRUE(replacedText(saved.edit, PptxPackageFixture::slide(1)).contains(QStringLiteral("showMasterSp=\"0\"")));
    EXPECT_FALSE(saved.reread.presentation.slides().at(0)->showMasterObjects());
}

TEST(PptxPatchSlides, MovingToAnotherLayoutChangesOnlyTheRelationshipTarget)
{
    PptxPackageFixture fixture(1);
    // A second layout under the same master, so that the slide has somewhere to move. The call
    // returns the part name, not the id that the model uses.
    const QString second = fixture.addLayout(PptxPackageFixture::kMaster,
                                             formats::testing::pptxLayoutXml(formats::testing::kEmptyShapeTree,
                                                                             "type=\"title\""));
    Opened opened(fixture.bytes());
    QString layoutId;
    // The anchors map model ids to part names, and here the search runs the other way: from the
    // part name of the new layout to the id that the slide must take.
    for (const auto& [id, part] : opened.document.anchors->partOf) {
        if (part == second)
            layoutId = id;
    }
    ASSERT_FALSE(layoutId.isEmpty());
    const model::Presentation current =
        edited(opened.presentation(), {opened.slide(0)->copyWith({.layoutId = layoutId})});
    const Saved saved = saveInPlace(opened, current);

    const QString rels = QStringLiteral("ppt/slides/_rels/slide1.xml.rels");
    // The slide part itself must not be in the list. It does not name its layout; the link is a
    // relationship in the .rels part, so a new target there is the whole edit.
    EXPECT_EQ(saved.edit.replacedNames(), QStringList{rels});
    QString expected = textOf(opened.package, rels);
    // Swapping just the file name in the old text demands that the relationship keeps its id, its
    // type and its place among the others.
    expected.replace(QStringLiteral("slideLayout1.xml"), QStringLiteral("slideLayout2.xml"));
    EXPECT_EQ(replacedText(saved.edit, rels), expected);
    EXPECT_EQ(saved.reread.presentation.slides().at(0)->layoutId(), layoutId);
}

TEST(PptxPatchSlides, ChangesWithoutAnInPlaceFormRefuse)
{
    Opened opened(PptxPackageFixture(1).bytes());
    const auto slide = opened.slide(0);
    model::SlideFooter footer;
    footer.showSlideNumber = true;
    struct Case {
        const char* what;
        model::Ref<model::Slide> changed;
        QString reason;
    };
    const std::vector<Case> cases{
        {"footer", slide->copyWith({.footer = footer}), QStringLiteral("behavior")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const model::Presentation current = edited(opened.presentation(), {c.changed});
        // Built outside the try block, so the expected refusal has to come from patch() and not
        // from the constructor.
        PptxPatcher patcher(opened.package, opened.document.anchors, opened.presentation(), current,
                            diffOf(opened.presentation(), current), {});
        // A try block instead of EXPECT_THROW, because the contents of the exception count too:
        // the slide it blames and the reason it gives. Reaching the line after patch() is itself a
        // failure.
        try {
            (void)patcher.patch();
            ADD_FAILURE() << "patched";
        } catch (const PptxPatchUnsupported& refusal) {
            EXPECT_EQ(refusal.entityId(), slide->id());
            EXPECT_EQ(refusal.reason(), c.reason);
        }
    }
}

// ---------------------------------------------------------------- objects

TEST(PptxPatchSlides, ObjectsFollowTheModelOrderAndRemovedOnesLeave)
{
    // An extension list inside the tree is no object and keeps its place.
    const QByteArray extension = "<p:extLst><p:ext uri=\"{X}\"/></p:extLst>";
    PptxPackageFixture fixture(1);
    fixture.put(fixture.slide(1), pptxSlideXml(treeWith(shapeXml(2) + shapeXml(3) + shapeXml(4) + extension)));
    const QString name = fixture.slide(1);
    // Gives the file text of a shape, so that the expected order can be spelled out as a string of
    // whole shapes.
    const auto shapeText = [](int id) { return QString::fromUtf8(shapeXml(id)); };

    struct Case {
        const char* what;
        std::vector<int> order; // positions (0-based, file order) kept, in the new order
        QString expected;
    };
    // The positions index the file order 2, 3, 4. So {2, 0, 1} asks for shapes 4, 2, 3, which puts
    // the topmost shape at the back, as later siblings are drawn over earlier ones. {0, 2} leaves
    // out position 1, which is shape 3.
    const std::vector<Case> cases{
        {"send to back", {2, 0, 1}, shapeText(4) + shapeText(2) + shapeText(3)},
        {"bring to front", {1, 2, 0}, shapeText(3) + shapeText(4) + shapeText(2)},
        {"remove the middle one", {0, 2}, shapeText(2) + shapeText(4)},
        {"remove one and reorder", {2, 1}, shapeText(4) + shapeText(3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Opened opened(fixture.bytes());
        const model::Slide& slide = *opened.slide(0);
        // Three, although the tree also holds its group properties and an extension list: those
        // must not turn up as objects.
        ASSERT_EQ(slide.children().size(), 3U);
        QStringList children;
        for (const int index : c.order)
            children << slide.children().at(index);
        // Ids that the new order leaves out are collected here and handed to edited() along with
        // the changed slide. For {2, 1} that is the one model id at position 0; for a pure reorder
        // the set stays empty.
        std::set<QString> dropped;
        for (const QString& id : slide.children()) {
            if (!children.contains(id))
                dropped.insert(id);
        }
        const model::Presentation current = edited(opened.presentation(), {slide.withChildren(children)}, dropped);
        const Saved saved = saveInPlace(opened, current);

        EXPECT_EQ(saved.edit.replacedNames(), QStringList{name});
        const QString before = textOf(opened.package, name);
        // The part is cut at the first shape and at the extension list. Both outer pieces must
        // come back unchanged, with just the run of shapes between them in the new order, so the
        // extension list still ends the tree.
        const QString head = before.left(before.indexOf(shapeText(2)));
        const QString rest = before.mid(before.indexOf(QString::fromUtf8(extension)));
        EXPECT_EQ(replacedText(saved.edit, name), head + c.expected + rest);
        EXPECT_EQ(saved.reread.presentation.slides().at(0)->children().size(), c.order.size());
    }
}

// A click group (outer p:par, step p:par, effect p:par) that shows one shape.
QString clickGroup(int shapeId, int firstNode)
{
    // A group uses four consecutive node ids, from firstNode to firstNode + 3. Time node ids have
    // to be unique within a slide, so a second group starts four higher: clickGroup(2, 3) takes 3
    // to 6 and clickGroup(3, 7) takes 7 to 10.
    const auto n = [firstNode](int offset) { return QString::number(firstNode + offset); };
    return QStringLiteral("<p:par><p:cTn id=\"%1\" fill=\"hold\"><p:stCondLst><p:cond delay=\"indefinite\"/>"
                          "</p:stCondLst><p:childTnLst><p:par><p:cTn id=\"%2\" fill=\"hold\"><p:stCondLst>"
                          "<p:cond delay=\"0\"/></p:stCondLst><p:childTnLst><p:par><p:cTn id=\"%3\" presetID=\"1\" "
                          "presetClass=\"entr\" presetSubtype=\"0\" fill=\"hold\" grpId=\"0\" nodeType=\"clickEffect\">"
                          "<p:stCondLst><p:cond delay=\"0\"/></p:stCondLst><p:childTnLst><p:set><p:cBhvr>"
                          "<p:cTn id=\"%4\" dur=\"1\" fill=\"hold\"/><p:tgtEl><p:spTgt spid=\"%5\"/></p:tgtEl>"
                          "</p:cBhvr></p:set></p:childTnLst></p:cTn></p:par></p:childTnLst></p:cTn></p:par>"
                          "</p:childTnLst></p:cTn></p:par>")
        .arg(n(0), n(1), n(2), n(3), QString::number(shapeId));
}

// Wraps the groups in the root node and the main sequence, which take ids 1 and 2, so the groups
// begin at 3. With no builds the p:bldLst is left out entirely instead of being written empty.
QString timingWith(const QString& groups, const QString& builds)
{
    return QStringLiteral("<p:timing><p:tnLst><p:par><p:cTn id=\"1\" dur=\"indefinite\" restart=\"never\" "
                          "nodeType=\"tmRoot\"><p:childTnLst><p:seq concurrent=\"1\" nextAc=\"seek\">"
                          "<p:cTn id=\"2\" dur=\"indefinite\" nodeType=\"mainSeq\"><p:childTnLst>")
        + groups
        + QStringLiteral("</p:childTnLst></p:cTn><p:prevCondLst><p:cond evt=\"onPrev\" delay=\"0\"><p:tgtEl>"
                         "<p:sldTgt/></p:tgtEl></p:cond></p:prevCondLst></p:seq></p:childTnLst></p:cTn></p:par>"
                         "</p:tnLst>")
        + (builds.isEmpty() ? QString() : QStringLiteral("<p:bldLst>") + builds + QStringLiteral("</p:bldLst>"))
        + QStringLiteral("</p:timing>");
}

TEST(PptxPatchSlides, RemovingAnAnimatedShapeTakesItsEffectsAndBuilds)
{
    const QString build2 = QStringLiteral("<p:bldP spid=\"2\" grpId=\"0\"/>");
    const QString build3 = QStringLiteral("<p:bldP spid=\"3\" grpId=\"0\"/>");
    const QString both = timingWith(clickGroup(2, 3) + clickGroup(3, 7), build2 + build3);
    struct Case {
        const char* what;
        QString timing;
        QStringList removed;
        QString expected;
    };
    // In the first case the group that stays keeps its node ids 7 to 10: nothing is renumbered to
    // close the gap. Once the last effect goes, the whole p:timing goes with it, not just its
    // groups. The case with two effects expects one call to take both groups of the shape.
    const std::vector<Case> cases{
        {"one of two", both, {QStringLiteral("2")}, timingWith(clickGroup(3, 7), build3)},
        {"a shape nothing animates", both, {QStringLiteral("9")}, both},
        {"the last animated shape", both, {QStringLiteral("2"), QStringLiteral("3")}, QString()},
        {"two effects of one shape, no builds", timingWith(clickGroup(2, 3) + clickGroup(2, 7), {}),
         {QStringLiteral("2")}, QString()},
        {"a slide without timing", QString(), {QStringLiteral("2")}, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        XmlPart part = slidePart(QStringLiteral("<p:cSld/>") + c.timing);
        // Each removal answers whether it found a timing to look in.
        bool timed = !c.timing.isEmpty();
        for (const QString& shapeId : c.removed) {
            // The answer tells whether there was a timing, not whether the shape was in it. For
            // shape 9, which nothing animates, it is true and the timing stays as it was; for a
            // slide without timing it is false.
            EXPECT_EQ(PptxPatcher::removeAnimationsOf(*part.root(), shapeId), timed);
            // Looked up anew after every call, because a removal can take the timing away. With
            // shapes 2 and 3 removed in turn, the first call leaves shape 3's group, and the
            // second empties the timing, so a third call would have to answer false.
            timed = part.root()->element(PptxNamespaces::p, u"timing") != nullptr;
        }
        EXPECT_EQ(innerXml(*part.root()), QStringLiteral("<p:cSld/>") + c.expected);
    }
}

TEST(PptxPatchSlides, RemovingAShapeLooksForAWrappedTimingButNeverReadsTheShapeTree)
{
    // Written without white space between the elements, so the children of the tree are exactly
    // the two p:sp elements; the loop at the end relies on each child being an element.
    const QString shapes = QStringLiteral("<p:cSld><p:spTree><p:sp><p:nvSpPr><p:cNvPr id=\"2\" name=\"a\"/>"
                                          "</p:nvSpPr></p:sp><p:sp><p:nvSpPr><p:cNvPr id=\"3\" name=\"b\"/>"
                                          "</p:nvSpPr></p:sp></p:spTree></p:cSld>");
    const QString timing = timingWith(clickGroup(2, 3) + clickGroup(3, 7), {});
    struct Case {
        const char* what;
        QString after;    // what follows the shape tree
        QString expected; // the same once shape 2 is gone
    };
    // The timing sits inside an mc:Choice here and is no direct child of the root, so looking at
    // the root's own children would not find it. The wrapper stays, and within it the group of
    // shape 3 remains.
    const std::vector<Case> cases{
        {"a wrapped timing", QStringLiteral("<mc:AlternateContent><mc:Choice Requires=\"p14\">") + timing
                                 + QStringLiteral("</mc:Choice></mc:AlternateContent>"),
         QStringLiteral("<mc:AlternateContent><mc:Choice Requires=\"p14\">")
             + timingWith(clickGroup(3, 7), {}) + QStringLiteral("</mc:Choice></mc:AlternateContent>")},
        {"no timing at all", QStringLiteral("<p:clrMapOvr/>"), QStringLiteral("<p:clrMapOvr/>")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Read as a large part is: the shapes' children are left for later.
        const QString text = QStringLiteral("<p:sld xmlns:p=\"%1\" xmlns:a=\"%2\" xmlns:r=\"%3\" xmlns:mc=\"%4\">")
                                 .arg(PptxNamespaces::p, PptxNamespaces::a, PptxNamespaces::r, PptxNamespaces::mc)
            + shapes + c.after + QStringLiteral("</p:sld>");
        XmlPart part = XmlPart::parse(QStringLiteral("ppt/slides/slide1.xml"),
                                      XmlSourceText::decode(text.toUtf8(), QStringLiteral("ppt/slides/slide1.xml")),
                                      PackedBytes(text.toUtf8()), FormatLimits::defaults, 1);
        const XElement* tree = part.root()->element(PptxNamespaces::p, u"cSld")->element(PptxNamespaces::p, u"spTree");
        // Makes sure of the starting point: if the parser had already built the shapes' children,
        // the check after the removal could not tell whether the removal had read them.
        ASSERT_FALSE(tree->element(PptxNamespaces::p, u"sp")->childrenBuilt());

        (void)PptxPatcher::removeAnimationsOf(*part.root(), QStringLiteral("2"));
        // The shape markup at the front must be written back with its old length for this cut to
        // fall right behind it; what is left is the part that the removal may change.
        EXPECT_EQ(innerXml(*part.root()).mid(shapes.size()), c.expected);
        // This comes after both the removal and the writing in innerXml, so neither of them may
        // build the children of a shape. On a large slide that would mean reading every shape just
        // to delete one animation.
        for (const XNodePtr& shape : tree->childNodes())
            EXPECT_FALSE(shape->tryAs<XElement>()->childrenBuilt());
    }
}

// ---------------------------------------------------------------- transitions

TEST(PptxTransitionPatch, WritesTheLeastChangeThatCarriesTheModel)
{
    // A sound is something the model's transition here does not set, so the cases use it to show
    // that the patch keeps markup it has no value for.
    const QString sound = QStringLiteral("<p:sndAc><p:stSnd><p:snd r:embed=\"rId9\" name=\"x\"/></p:stSnd></p:sndAc>");
    const QString p14 = PptxNamespaces::p14;
    // An exact duration in the Choice, and a plain holder in the Fallback for readers that do not
    // know p14. Just the Choice has the sound, so a patch that rebuilt one holder from the other
    // would show up in the text.
    const QString acPush = QStringLiteral("<mc:AlternateContent><mc:Choice xmlns:p14=\"%1\" Requires=\"p14\">"
                                          "<p:transition spd=\"slow\" p14:dur=\"1200\"><p:push dir=\"l\"/>%2"
                                          "</p:transition></mc:Choice><mc:Fallback><p:transition spd=\"slow\">"
                                          "<p:push dir=\"l\"/></p:transition></mc:Fallback></mc:AlternateContent>")
                               .arg(p14, sound);
    // Builds the same alternate with different options, so that an expectation can differ from its
    // input in the option and the duration alone.
    const auto morphWith = [&p14](const QString& option) {
        return QStringLiteral("<mc:AlternateContent><mc:Choice xmlns:p159=\"%1\" xmlns:p14=\"%2\" Requires=\"p159\">"
                              "<p:transition spd=\"slow\" p14:dur=\"1200\"><p159:morph option=\"%3\"/></p:transition>"
                              "</mc:Choice><mc:Fallback><p:transition spd=\"slow\"><p:fade/></p:transition></mc:Fallback>"
                              "</mc:AlternateContent>")
            .arg(PptxNamespaces::p159, p14, option);
    };
    DeckTransition advancing = transition(QStringLiteral("fade"), std::nullopt, 750);
    advancing.advanceAfterMs = 3000;
    advancing.advanceOnClick = false;
    // Copied from the advancing transition and set back, so the two differ in nothing but how the
    // slide advances.
    DeckTransition clicking = advancing;
    clicking.advanceAfterMs.reset();
    clicking.advanceOnClick = true;
    struct Case {
        const char* what;
        QString file; // the transition children of the slide root
        // No value means that the slide has no transition and its markup must go. That is not the
        // same as the type "none", which keeps an empty p:transition.
        std::optional<DeckTransition> model;
        QString expected;
    };
    // A speed stands for a duration: 500 ms goes with "fast" and 750 ms with "med", so those stay
    // plain. 2000 ms is no such value, so the holder is wrapped: p14:dur="2000" in the Choice,
    // spd="slow" in both holders, and the sound copied to both. A morph needs the wrapper for its
    // own element, so it carries p14:dur even at 750 ms, with a fade as its Fallback. An alternate
    // that is already there is changed in place.
    const std::vector<Case> cases{
        {"duration within the same speed", QStringLiteral("<p:transition spd=\"fast\"><p:wipe dir=\"d\"/></p:transition>"),
         transition(QStringLiteral("wipe"), QStringLiteral("down"), 500),
         QStringLiteral("<p:transition spd=\"fast\"><p:wipe dir=\"d\"/></p:transition>")},
        {"an exact duration on a plain holder",
         QStringLiteral("<p:transition spd=\"fast\"><p:wipe dir=\"d\"/>") + sound + QStringLiteral("</p:transition>"),
         transition(QStringLiteral("wipe"), QStringLiteral("down"), 2000),
         QStringLiteral("<mc:AlternateContent xmlns:mc=\"%1\"><mc:Choice xmlns:p14=\"%2\" Requires=\"p14\">"
                        "<p:transition spd=\"slow\" p14:dur=\"2000\"><p:wipe dir=\"d\"/>%3</p:transition></mc:Choice>"
                        "<mc:Fallback><p:transition spd=\"slow\"><p:wipe dir=\"d\"/>%3</p:transition></mc:Fallback>"
                        "</mc:AlternateContent>")
             .arg(PptxNamespaces::mc, p14, sound)},
        {"new duration in both holders of an alternate", acPush,
         transition(QStringLiteral("push"), QStringLiteral("left"), 1600),
         QString(acPush).replace(QStringLiteral("p14:dur=\"1200\""), QStringLiteral("p14:dur=\"1600\""))},
        {"another effect in both holders of an alternate", acPush,
         transition(QStringLiteral("wipe"), QStringLiteral("right"), 1600),
         QString(acPush)
             .replace(QStringLiteral("p14:dur=\"1200\""), QStringLiteral("p14:dur=\"1600\""))
             .replace(QStringLiteral("<p:push dir=\"l\"/>"), QStringLiteral("<p:wipe dir=\"r\"/>"))},
        {"no effect any more", QStringLiteral("<p:transition spd=\"med\"><p:fade/></p:transition>"),
         transition(QStringLiteral("none"), std::nullopt, 750),
         QStringLiteral("<p:transition spd=\"med\"></p:transition>")},
        {"a first transition", {}, transition(QStringLiteral("fade"), std::nullopt, 750),
         QStringLiteral("<p:transition spd=\"med\"><p:fade/></p:transition>")},
        {"no transition at all", acPush, std::nullopt, {}},
        {"a morph takes the option of the model", morphWith(QStringLiteral("byWord")),
         transition(QStringLiteral("morph"), std::nullopt, 2000),
         QString(morphWith(QStringLiteral("byObject"))).replace(QStringLiteral("\"1200\""), QStringLiteral("\"2000\""))},
        {"a fade becomes a morph", QStringLiteral("<p:transition spd=\"med\"><p:fade/>") + sound + QStringLiteral("</p:transition>"),
         transition(QStringLiteral("morph"), std::nullopt, 750),
         QStringLiteral("<mc:AlternateContent xmlns:mc=\"%1\"><mc:Choice xmlns:p159=\"%2\" xmlns:p14=\"%3\" "
                        "Requires=\"p159\"><p:transition spd=\"med\" p14:dur=\"750\"><p159:morph option=\"byObject\"/>%4"
                        "</p:transition></mc:Choice><mc:Fallback><p:transition spd=\"med\"><p:fade/>%4</p:transition>"
                        "</mc:Fallback></mc:AlternateContent>")
             .arg(PptxNamespaces::mc, PptxNamespaces::p159, p14, sound)},
        {"advancing after a time, not on click", QStringLiteral("<p:transition spd=\"med\"><p:fade/></p:transition>"),
         advancing, QStringLiteral("<p:transition spd=\"med\" advClick=\"0\" advTm=\"3000\"><p:fade/></p:transition>")},
        {"advancing on click again", QStringLiteral("<p:transition spd=\"med\" advClick=\"0\" advTm=\"3000\"><p:fade/></p:transition>"),
         clicking, QStringLiteral("<p:transition spd=\"med\"><p:fade/></p:transition>")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The neighbours on both sides fix the position: the schema wants the transition after
        // p:clrMapOvr and before p:timing. In the case of a first transition the patch has to find
        // this gap from the element order it is given.
        const QString before = QStringLiteral("<p:cSld/><p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr>");
        const QString after = QStringLiteral("<p:timing/>");
        XmlPart part = slidePart(before + c.file + after);
        PptxNames names(part.root());
        PptxTransitions::patch(*part.root(), c.model, names, PptxOrder::slide());
        EXPECT_EQ(innerXml(*part.root()), before + c.expected + after);
        // Reading the patched root again covers what the text cannot show: an empty p:transition
        // has to come back as type "none", not as no transition, and absent advance attributes
        // have to mean "on click, no timer".
        const std::optional<DeckTransition> reread = PptxTransitions::read(*part.root());
        // Stops the case when one side has a transition and the other does not; after it, a reread
        // value also guarantees that c.model may be dereferenced.
        ASSERT_EQ(reread.has_value(), c.model.has_value());
        if (reread) {
            EXPECT_EQ(reread->type, c.model->type);
            EXPECT_EQ(reread->advanceOnClick, c.model->advanceOnClick);
            EXPECT_EQ(reread->advanceAfterMs, c.model->advanceAfterMs);
        }
    }
}

// ---------------------------------------------------------------- notes

// A one-slide deck whose slide (with those shapes, if any) has a notes part
// with two paragraphs.
PptxPackageFixture deckWithNotes(const QByteArray& shapes = {})
{
    // With shapes given, the deck starts with no slides, so that the one added below becomes slide
    // 1. The relationships further down name slide 1 in either case.
    PptxPackageFixture fixture(shapes.isEmpty() ? 1 : 0);
    if (!shapes.isEmpty())
        fixture.addSlide(pptxSlideXml(treeWith(shapes)));
    const QString notes = QStringLiteral("ppt/notesSlides/notesSlide1.xml");
    // The body placeholder holds the notes text. Its two paragraphs read back as two lines, "first
    // words\nsecond", which the tests compare with.
    fixture.put(notes,
                formats::testing::pptxElement(
                    "p:notes", "<p:cSld><p:spTree><p:sp><p:nvSpPr><p:cNvPr id=\"3\" name=\"Notes\"/><p:cNvSpPr/>"
                               "<p:nvPr><p:ph type=\"body\" idx=\"1\"/></p:nvPr></p:nvSpPr><p:spPr/><p:txBody>"
                               "<a:bodyPr/><a:p><a:r><a:t>first words</a:t></a:r></a:p><a:p><a:r><a:t>second</a:t>"
                               "</a:r></a:p></p:txBody></p:sp></p:spTree></p:cSld>"),
                QStringLiteral("application/vnd.openxmlformats-officedocument.presentationml.notesSlide+xml"));
    // The link goes both ways, as the format has it: the slide points to its notes, and the notes
    // slide points back to its slide.
    fixture.relate(PptxPackageFixture::slide(1), PptxFixtureTypes::notesSlide, notes);
    fixture.relate(notes, PptxFixtureTypes::slide, PptxPackageFixture::slide(1));
    return fixture;
}

TEST(PptxPatchSlides, NotesAreEditedInTheirOwnPart)
{
    const QString notes = QStringLiteral("ppt/notesSlides/notesSlide1.xml");
    struct Case {
        const char* what;
        std::function<model::Ref<model::TextBody>(const model::TextBody&)> edit;
        QString expectedText; // the notes read back
    };
    // The second edit returns a null body, which stands for a slide whose notes were deleted. The
    // notes part is still expected among the replaced parts: it is emptied, not dropped from the
    // package.
    const std::vector<Case> cases{
        {"one word", [](const model::TextBody&) { return model::TextBody::plain(QStringLiteral("first words!\nsecond")); },
         QStringLiteral("first words!\nsecond")},
        {"all gone", [](const model::TextBody&) { return model::Ref<model::TextBody>(); }, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Opened opened(deckWithNotes().bytes());
        const model::Slide& slide = *opened.slide(0);
        // The notes are dereferenced on the next lines and inside the edit, so a fixture whose
        // notes are not found must stop the case here.
        ASSERT_TRUE(slide.notes());
        ASSERT_EQ(slide.notes()->plainText(), QStringLiteral("first words\nsecond"));
        const model::Presentation current = edited(opened.presentation(), {slide.withNotes(c.edit(*slide.notes()))});
        const Saved saved = saveInPlace(opened, current);

        EXPECT_EQ(saved.edit.replacedNames(), QStringList{notes});
        const QString xml = replacedText(saved.edit, notes);
        // Everything ahead of the text body, such as the placeholder and the root's namespaces,
        // must be byte for byte what it was; the rest is judged by what it reads back as.
        EXPECT_TRUE(xml.startsWith(textOf(opened.package, notes).left(xml.indexOf(QStringLiteral("<p:txBody>")))));
        const model::Ref<model::TextBody>& reread = saved.reread.presentation.slides().at(0)->notes();
        // A null body and a body without text both pass for "all gone", since an empty and a null
        // QString compare equal.
        EXPECT_EQ(reread ? reread->plainText() : QString(), c.expectedText);
        if (c.expectedText.isEmpty()) { // the notes slide keeps a paragraph
            EXPECT_TRUE(xml.contains(QStringLiteral("<a:p"))) << qPrintable(xml);
        }
    }
}

TEST(PptxPatchSlides, ASlideASaveWorksOnLetsItsTreeAsOpenedGoAndIsFoundAgainByTheNextSave)
{
    const QString slidePart = PptxPackageFixture::slide(1);
    const QString notes = QStringLiteral("ppt/notesSlides/notesSlide1.xml");
    struct Case {
        const char* what;
        bool refused;
    };
    // Notes: the slide is opened but written as it was. A footer: the patch
    // refuses after it opened the slide, and writes nothing.
    for (const Case& c : {Case{"notes edited", false}, Case{"a footer refused", true}}) {
        SCOPED_TRACE(c.what);
        Opened opened(deckWithNotes(shapeXml(2) + shapeXml(3)).bytes());
        const model::Presentation& base = opened.presentation();
        const model::Ref<model::Slide> slide = opened.slide(0);
        // Held weakly, so the test does not itself keep the tree alive. The expired() check below
        // then tells whether every other owner has let go of it.
        const std::weak_ptr<const XmlPart> asOpened = *opened.document.anchors->parts.find(slidePart);
        const model::Presentation current =
            c.refused ? edited(base, {slide->copyWith({.footer = model::SlideFooter{.showSlideNumber = true}})})
                      : edited(base, {slide->withNotes(model::TextBody::plain(QStringLiteral("other words")))});
        PptxPatcher patcher(opened.package, opened.document.anchors, base, current, diffOf(base, current), {});
        // These three, the anchors, the package and the model, describe one state of the file and
        // must move on together. After a refusal they stay at the opened file; after a save they
        // all switch to the written one. Mixing them would make the next patch look up places in
        // the wrong text.
        std::shared_ptr<const PptxAnchors> anchors = opened.document.anchors;
        Package* package = &opened.package;
        // Declared outside the branch, because the package pointer refers to it until the end of
        // the case.
        std::optional<Package> written;
        model::Presentation saved = base;
        if (c.refused) {
            // The refusal comes after the slide was opened for editing, so the second patcher
            // below has to work with anchors that a failed save has already touched.
            EXPECT_THROW((void)patcher.patch(), PptxPatchUnsupported);
        } else {
            const PackageEdit edit = patcher.patch();
            EXPECT_EQ(edit.replacedNames(), QStringList{notes});
            MemoryByteSink sink;
            edit.commit().writeTo(sink);
            written.emplace(formats::testing::openPackage(sink.takeBytes()));
            package = &*written;
            anchors = patcher.anchors();
            // The anchors come from the patcher as pointers to const, but settling them changes
            // them, hence the cast. It needs the reopened package, so it can run only after the
            // bytes have been written and opened again.
            PptxPatcher::settle(*std::const_pointer_cast<PptxAnchors>(anchors), *package, nullptr);
            saved = current;
        }
        // The slide's tree as opened went as soon as the patch opened the slide.
        EXPECT_TRUE(asOpened.expired());

        // The next save finds the slide's shape by its place in the text.
        const auto objects = saved.objectsUnder(*saved.slides().front());
        // Both shapes must be there, as the first is dereferenced next. The order matters little
        // for the move, but the count shows that the earlier save lost no object from the model.
        ASSERT_EQ(std::distance(objects.begin(), objects.end()), 2);
        const auto object = *objects.begin();
        ASSERT_TRUE(object->base().frame);
        const auto& frame = *object->base().frame;
        // The frame is a value in the model, so a move is a new object with a copied frame. 360000
        // EMU is one centimetre, and the shape starts at x 0, so the part should show x="360000".
        const model::Presentation next = edited(saved, {object->withFrame(frame.copyWith({.x = frame.x() + 360000}))});
        PptxPatcher again(*package, anchors, saved, next, diffOf(saved, next), {});
        const PackageEdit edit = again.patch();
        ASSERT_TRUE(edit.replacedNames().contains(slidePart));
        // The edit is asked for the part under the name it has in the package, which existingName
        // looks up from the plain slide name.
        const QString xml = QString::fromUtf8(*edit.replacement(edit.existingName(slidePart)));
        EXPECT_TRUE(xml.contains(QStringLiteral("<a:off x=\"") + QString::number(frame.x() + 360000) + u'"'))
            << qPrintable(xml);
        // An object found at the wrong place could be inserted again or overwrite its neighbour;
        // equal counts rule out both a doubled and a lost shape.
        EXPECT_EQ(xml.count(QStringLiteral("<p:sp>")), textOf(*package, slidePart).count(QStringLiteral("<p:sp>")));
    }
}

// A slide of a couple of megabytes, saved in place twice through the
// document worker: the check reads the first save's slide back, held one
// byte per character, and the second save finds its shapes by their places
// in that text. The file then holds both moves and every other shape as it
// was.
TEST(PptxPatchSlides, ALargeSlideSavedInPlaceTwiceKeepsBothEdits)
{
    QByteArray shapes;
    int count = 0;
    // The size follows the package's own threshold, at twice its value, so the test stays on the
    // large-part path if the threshold is changed.
    while (shapes.size() < 2 * Package::kKeepDeflatedFrom)
        shapes += shapeXml(2 + count++);
    // A name beyond Latin-1: the narrow text keeps it aside.
    shapes.replace("name=\"S7\"", "name=\"S7 \xE2\x82\xAC\"");
    PptxPackageFixture fixture(0);
    fixture.addSlide(pptxSlideXml(treeWith(shapes)));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("large.pptx"));
    {
        // The inner scope closes the file, and so flushes it, before the worker opens the same
        // path.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_GT(file.write(fixture.bytes()), 0);
    }
    // Counts objects from 0, while shape ids begin at 2: index 0 is shape 2 and index 5 is shape
    // 7, the one with the euro sign in its name.
    const auto nth = [](const model::Presentation& deck, int index) {
        const auto objects = deck.objectsUnder(*deck.slides().front());
        return *std::next(objects.begin(), index);
    };
    const auto moved = [&](const model::Presentation& deck, int index, int64_t dx) {
        const auto object = nth(deck, index);
        const auto& frame = *object->base().frame;
        return edited(deck, {object->withFrame(frame.copyWith({.x = frame.x() + dx}))});
    };

    installFormatCodecs();
    // The codecs are installed for the whole process, so they are taken out again even when a step
    // below throws. Being declared ahead of the actors, the guard runs after their handles are
    // released.
    const auto uninstall = qScopeGuard([] { installDocumentCodecs({}); });
    auto actor = DocumentActor::spawn();
    const model::Presentation opened = actor->open(path).result.get().presentation;
    // Waiting for the result of each save keeps the two in sequence and brings a failure to this
    // thread.
    const model::Presentation first = moved(opened, 0, 360000);
    (void)actor->save(CodecSaveRequest{diffOf(opened, first), {}, {}, {}}).result.get();
    // The second edit builds on the first, and its diff is taken against it. The actor has to know
    // by then that its file already holds the first move; a diff against the opened deck would
    // describe both moves.
    const model::Presentation second = moved(first, 5, 720000);
    (void)actor->save(CodecSaveRequest{diffOf(first, second), {}, {}, {}}).result.get();
    // The actor lets go of the file before others open it, so what follows is read from disk and
    // not from the state of the saving actor.
    actor.reset();

    const QByteArray written = [&] {
        auto reader = DocumentActor::spawn();
        (void)reader->open(path).result.get();
        return reader->readEntry(PptxPackageFixture::slide(1)).result.get();
    }();
    QByteArray expected = pptxSlideXml(treeWith(shapes));
    // Finds the shape by its id and then the first offset behind it, which is that shape's own.
    // The quote after the number keeps 7 from matching 70. It expects the offset still to be 0, so
    // each shape can be moved once.
    const auto moveIn = [&expected](int id, int64_t x) {
        const QByteArray shape = "<p:cNvPr id=\"" + QByteArray::number(id) + "\"";
        const QByteArray was = "<a:off x=\"0\"";
        expected.replace(expected.indexOf(was, expected.indexOf(shape)), was.size(),
                         "<a:off x=\"" + QByteArray::number(x) + "\"");
    };
    moveIn(2, 360000);
    moveIn(7, 720000);
    // The sizes are compared first for a short message. The contents go through a plain
    // comparison, so a failure does not print two texts of megabytes.
    EXPECT_EQ(written.size(), expected.size());
    EXPECT_TRUE(written == expected);

    // A last reading through the codec confirms what the bytes mean, with both moves and the name
    // beyond Latin-1 intact.
    auto reader = DocumentActor::spawn();
    const model::Presentation reread = reader->open(path).result.get().presentation;
    EXPECT_EQ(nth(reread, 0)->base().frame->x(), 360000);
    EXPECT_EQ(nth(reread, 5)->base().frame->x(), 720000);
    EXPECT_EQ(nth(reread, 5)->base().name, QString::fromUtf8("S7 \xE2\x82\xAC"));
}

TEST(PptxPatchSlides, BlankNotesForASlideWithoutANotesPartWriteNothing)
{
    Opened opened(PptxPackageFixture(1).bytes());
    const model::Slide& slide = *opened.slide(0);
    const model::Presentation blank = edited(opened.presentation(), {slide.withNotes(model::TextBody::plain(QString()))});
    const model::PresentationDiff blankDiff = diffOf(opened.presentation(), blank);
    // The diff must report a change, from no notes to an empty body. With an empty diff the check
    // below would pass without the patcher having decided anything.
    ASSERT_FALSE(blankDiff.isEmpty());
    PptxPatcher patcher(opened.package, opened.document.anchors, opened.presentation(), blank, blankDiff, {});
    // An empty body needs no notes part, so the patcher has to give an empty edit here, neither
    // adding a part nor refusing the save.
    EXPECT_TRUE(patcher.patch().isEmpty());
}

} // namespace pptx_patch_slides_test
