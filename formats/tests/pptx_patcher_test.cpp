// Saving a PPTX document back into its own package: the walk, the lookups,
// relationships and content types, the slide list, the package edit with the
// anchors for the next save, and the fallback to generation on a refusal.
#include "formats/codec/actor_failure.h"
#include "formats/actor/document_actor.h"
#include "formats/actor/codec_handler.h"
#include "formats/package/package.h"
#include "formats/pptx/patch/pptx_app_properties.h"
#include "formats/pptx/patch/pptx_patcher.h"
#include "formats/actor/pptx_codec.h"
#include "formats/pptx/read/pptx_reader.h"
#include "formats/pptx/pptx_xml.h"
#include "formats/pptx/write/pptx_part_writer.h"
#include "formats/tests/pptx_patch_fixture.h"
#include "formats/tests/pptx_package_fixture.h"
#include "formats/xml/xml_part.h"
#include "formats/zip/byte_sink.h"
#include "model/text/text_edits.h"
#include "model/objects/shape_object.h"
#include "model/document/document_root.h"
#include "model/document/presentation.h"
#include "model/document/presentation_diff.h"
#include "model/document/slide.h"
#include "model/objects/layout.h"
#include "model/objects/master.h"
#include "model/objects/placeholder.h"
#include "model/objects/slide_object.h"
#include "model/style/color_map.h"
#include "model/style/fill.h"
#include "model/style/theme_colors.h"
#include "model/theme/deck_theme.h"
#include "model/theme/theme_font_spec.h"
#include "model/text/run_props.h"
#include "model/text/text_body.h"
#include "model/text/text_levels.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pptx_patcher_test {

using namespace pellavo;
using namespace pellavo::formats;
using formats::testing::PptxFixtureTypes;
using formats::testing::PptxPackageFixture;
using formats::testing::pptxSlideXml;
using formats::testing::kDefaultColorScheme;
using formats::testing::pptxElement;
using formats::testing::pptxLayoutXml;
using formats::testing::pptxThemeXml;

namespace {

const QString kRelsNamespace = QStringLiteral("http://schemas.openxmlformats.org/package/2006/relationships");

// A shape of the given cNvPr id holding one paragraph of text.
QByteArray shapeXml(int id, const QByteArray& text, const QByteArray& placeholder = {})
{
    return "<p:sp><p:nvSpPr><p:cNvPr id=\"" + QByteArray::number(id) + "\" name=\"Shape " + QByteArray::number(id)
        + "\"/><p:cNvSpPr/><p:nvPr>" + placeholder
        + "</p:nvPr></p:nvSpPr><p:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"100\" cy=\"100\"/></a:xfrm>"
          "</p:spPr><p:txBody><a:bodyPr/><a:p><a:r><a:t>"
        + text + "</a:t></a:r></a:p></p:txBody></p:sp>";
}

// A shape without text whose click opens the relationship `rel`.
QByteArray linkShapeXml(int id, const char* rel)
{
    return "<p:sp><p:nvSpPr><p:cNvPr id=\"" + QByteArray::number(id) + "\" name=\"Link\"><a:hlinkClick r:id=\""
        + QByteArray(rel) + "\"/></p:cNvPr><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr/></p:sp>";
}

QByteArray slideWith(const QByteArray& shapes)
{
    return pptxSlideXml("<p:cSld><p:spTree><p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/><p:cNvGrpSpPr/><p:nvPr/>"
                        "</p:nvGrpSpPr><p:grpSpPr/>"
                        + shapes + "</p:spTree></p:cSld>");
}

// A package of one slide of these shapes, with the slide's hyperlinks rIdOnly and rIdShared.
QByteArray linkedDeck(const QByteArray& shapes, QString* slideName = nullptr)
{
    PptxPackageFixture fixture(0);
    const QString slide = fixture.addSlide(slideWith(shapes));
    for (const char* id : {"rIdOnly", "rIdShared"})
        fixture.relationships(slide).push_back({QString::fromLatin1(id), PptxRelationshipTypes::hyperlink,
                                                QStringLiteral("https://example.com/"), true});
    if (slideName)
        *slideName = slide;
    return fixture.bytes();
}

// A package opened and read, as the worker holds it.
struct Opened {
    Package package;
    PptxDocument document;

    explicit Opened(const QByteArray& bytes)
        : package(formats::testing::openPackage(bytes)), document(PptxReader::read(package))
    {
    }
    [[nodiscard]] const model::Presentation& presentation() const { return document.presentation; }
    [[nodiscard]] PptxPatcher patcher(const model::Presentation& current, const model::PresentationDiff& diff)
    {
        return PptxPatcher(package, document.anchors, document.presentation, current, diff, {});
    }
    [[nodiscard]] QString slideId(int index) const { return presentation().slides().at(size_t(index))->id(); }
};

using pellavo::formats::testing::diffOf;
using pellavo::formats::testing::edited;

model::Ref<model::DocumentRoot> rootOf(const model::Presentation& presentation)
{
    return presentation.require<model::DocumentRoot>(model::Presentation::rootId());
}

model::Presentation withSlideOrder(const model::Presentation& presentation, const QStringList& order)
{
    return edited(presentation, {rootOf(presentation)->copyWith({.slideIds = order})});
}

model::Presentation withoutSlide(const model::Presentation& presentation, const QString& slideId)
{
    QStringList order = rootOf(presentation)->slideIds();
    order.removeAll(slideId);
    std::set<QString> dropped{slideId};
    for (const auto& object : presentation.objectsUnder(*presentation.slide(slideId)))
        dropped.insert(object->id());
    return edited(presentation, {rootOf(presentation)->copyWith({.slideIds = order})}, dropped);
}

// The package the edit makes of the patched one.
QByteArray committed(const PackageEdit& edit)
{
    MemoryByteSink sink;
    edit.commit().writeTo(sink);
    return sink.takeBytes();
}

QString entryText(const Package& package, const QString& name)
{
    return QString::fromUtf8(package.readBytes(name));
}

} // namespace

// ---------------------------------------------------------------- the walk

TEST(PptxPatcher, NoChangeGivesAnEmptyEditAndTheSameAnchors)
{
    Opened opened(PptxPackageFixture(2).bytes());
    PptxPatcher patcher = opened.patcher(opened.presentation(), {});
    const PackageEdit edit = patcher.patch();
    EXPECT_TRUE(edit.isEmpty());
    EXPECT_EQ(patcher.anchors().get(), opened.document.anchors.get());
    EXPECT_THROW((void)patcher.patch(), std::logic_error);
}

TEST(PptxPatcher, MovingTheLastSlideFirstMovesOnlyItsListEntry)
{
    PptxPackageFixture fixture(3);
    Opened opened(fixture.bytes());
    const model::Presentation current =
        withSlideOrder(opened.presentation(), {opened.slideId(2), opened.slideId(0), opened.slideId(1)});
    PptxPatcher patcher = opened.patcher(current, diffOf(opened.presentation(), current));
    const PackageEdit edit = patcher.patch();

    EXPECT_EQ(edit.replacedNames(), QStringList{QStringLiteral("ppt/presentation.xml")});
    EXPECT_TRUE(edit.added().empty());
    EXPECT_TRUE(edit.removedNames().empty());
    const QString before = entryText(opened.package, QStringLiteral("ppt/presentation.xml"));
    QString expected = before;
    const QString first = QStringLiteral("<p:sldId id=\"256\" r:id=\"%1\"/>").arg(fixture.presentation.slideRelationships[0]);
    const QString third = QStringLiteral("<p:sldId id=\"258\" r:id=\"%1\"/>").arg(fixture.presentation.slideRelationships[2]);
    expected.remove(third);
    expected.insert(expected.indexOf(first), third);
    EXPECT_EQ(QString::fromUtf8(*edit.replacement(QStringLiteral("ppt/presentation.xml"))), expected);

    // Read back, the deck has the new order; saving it again unchanged writes nothing.
    Package saved = formats::testing::openPackage(committed(edit));
    const PptxDocument reread = PptxReader::read(saved);
    ASSERT_EQ(reread.presentation.slides().size(), 3U);
    PptxPatcher again(saved, std::const_pointer_cast<PptxAnchors>(patcher.anchors()), current, current, {}, {});
    EXPECT_TRUE(again.patch().isEmpty());
}

TEST(PptxPatcher, SecondSaveStartsFromTheAnchorsOfTheFirst)
{
    Opened opened(PptxPackageFixture(3).bytes());
    const QString a = opened.slideId(0), b = opened.slideId(1), c = opened.slideId(2);
    const model::Presentation first = withSlideOrder(opened.presentation(), {c, a, b});
    PptxPatcher patcher = opened.patcher(first, diffOf(opened.presentation(), first));
    Package saved = formats::testing::openPackage(committed(patcher.patch()));

    const model::Presentation second = withoutSlide(first, a);
    PptxPatcher next(saved, patcher.anchors(), first, second, diffOf(first, second), {});
    Package savedAgain = formats::testing::openPackage(committed(next.patch()));
    const PptxDocument reread = PptxReader::read(savedAgain);
    ASSERT_EQ(reread.presentation.slides().size(), 2U);
    EXPECT_FALSE(savedAgain.contains(QStringLiteral("ppt/slides/slide1.xml")));
    EXPECT_TRUE(savedAgain.contains(QStringLiteral("ppt/slides/slide3.xml")));
    // The slide that went first keeps that place.
    const QString list = entryText(savedAgain, QStringLiteral("ppt/presentation.xml"));
    EXPECT_LT(list.indexOf(QStringLiteral("id=\"258\"")), list.indexOf(QStringLiteral("id=\"257\"")));

    // A third save keeps the removed slide's record and its retired names.
    const model::Presentation third = withSlideOrder(second, {b, c});
    PptxPatcher last(savedAgain, next.anchors(), second, third, diffOf(second, third), {});
    Package savedLast = formats::testing::openPackage(committed(last.patch()));
    EXPECT_TRUE(last.anchors()->retiredSlides.contains(a));
    EXPECT_TRUE(last.anchors()->retiredParts.count(QStringLiteral("ppt/slides/slide1.xml")));
    const PptxDocument finalRead = PptxReader::read(savedLast);
    ASSERT_EQ(finalRead.presentation.slides().size(), 2U);
}

// A map's entries in order, as "key=value".
QStringList anchorsMapEntries(const OrderedTextMap<QString>& map)
{
    QStringList out;
    for (const auto& [key, value] : map)
        out.append(key + u'=' + value);
    return out;
}

// The next save's anchors start as copies of the last ones: a copy shares
// the entries, and whatever changes one of them (a put, an erase, a value
// changed through find) leaves the other as it was.
TEST(PptxAnchors, MapCopiesShareUntilOneOfThemChanges)
{
    const auto keys = anchorsMapEntries;
    OrderedTextMap<QString> base;
    for (const char* key : {"a", "b", "c", "d"})
        base.put(QString::fromLatin1(key), QString::fromLatin1(key).toUpper());
    const QStringList original{"a=A", "b=B", "c=C", "d=D"};

    struct Case {
        const char* name;
        std::function<void(OrderedTextMap<QString>&)> change;
        QStringList copy;
    };
    const Case cases[] = {
        {"put again keeps the place", [](auto& m) { m.put(QStringLiteral("b"), QStringLiteral("x")); },
         {"a=A", "b=x", "c=C", "d=D"}},
        {"a new key goes last", [](auto& m) { m.put(QStringLiteral("e"), QStringLiteral("E")); },
         {"a=A", "b=B", "c=C", "d=D", "e=E"}},
        {"a value changed through find", [](auto& m) { *m.find(u"c") = QStringLiteral("y"); },
         {"a=A", "b=B", "c=y", "d=D"}},
        {"erase", [](auto& m) { EXPECT_TRUE(m.erase(u"a")); }, {"b=B", "c=C", "d=D"}},
        {"erase in one pass",
         [](auto& m) { EXPECT_EQ(m.eraseIf([](const QString& k) { return k == u"b" || k == u"d"; }), 2U); },
         {"a=A", "c=C"}},
        {"values mapped, then changed",
         [](auto& m) {
             m = m.mapValues([](const QString& v) { return v.toLower(); });
             m.put(QStringLiteral("e"), QStringLiteral("E"));
             EXPECT_TRUE(m.erase(u"b"));
         },
         {"a=a", "c=c", "d=d", "e=E"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OrderedTextMap<QString> copy = base;
        c.change(copy);
        EXPECT_EQ(keys(copy), c.copy);
        EXPECT_EQ(keys(base), original);
        for (const QString& entry : c.copy)
            EXPECT_EQ(*copy.find(entry.left(1)), entry.mid(2));
        EXPECT_EQ(copy.size(), size_t(c.copy.size()));
    }
    OrderedTextMap<QString> empty;
    EXPECT_EQ(empty.eraseIf([](const QString&) { return true; }), 0U);
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(empty.begin(), empty.end());
    EXPECT_TRUE(empty.mapValues([](const QString& v) { return v; }).empty());
}

// A copy that changes a few entries of a large map copies only the runs that
// hold them: the anchors of a deck's every paragraph are not copied for one
// moved shape.
TEST(PptxAnchors, AChangeToALargeMapsCopyLeavesTheOtherEntriesShared)
{
    using Map = OrderedTextMap<std::vector<int>>;
    const size_t count = Map::kRunEntries * 4;
    Map base;
    for (size_t i = 0; i < count; ++i)
        base.put(QString::number(i), std::vector<int>(8, int(i)));
    const QString first = QStringLiteral("0");
    const QString last = QString::number(count - 1);

    Map copy = base;
    copy.put(last, {-1});
    copy.put(QStringLiteral("new"), {-2});
    EXPECT_TRUE(copy.sharesEntry(base, first)) << "a run the change did not touch";
    EXPECT_FALSE(copy.sharesEntry(base, last));
    EXPECT_EQ(*copy.find(last), std::vector<int>{-1});
    EXPECT_EQ(*base.find(last), std::vector<int>(8, int(count - 1)));
    EXPECT_EQ(base.find(u"new"), nullptr);
    EXPECT_EQ(copy.size(), count + 1);
    EXPECT_EQ(std::prev(copy.end())->first, u"new");
    size_t place = 0;
    for (const auto& [key, value] : base)
        EXPECT_EQ(key, QString::number(place++)) << "in the order put";
}

// Runs of entries tagged by what they share: mapRuns passes kept tags' runs
// on as they are, and a change through the map clears its run's tag.
TEST(PptxAnchors, MapRunsAreSharedByTagAndUntaggedByChanges)
{
    const auto entries = anchorsMapEntries;
    OrderedTextMap<QString> base;
    for (const char* key : {"a", "b", "c", "d", "e", "f"})
        base.put(QString::fromLatin1(key), QString::fromLatin1(key).toUpper());
    // Tags by value: A, B on 0; C, D on 1; E none; F on 2.
    const auto tagOf = [](const QString& value) {
        static const QHash<QString, int> tags{{"A", 0}, {"B", 0}, {"C", 1}, {"D", 1}, {"F", 2}};
        return tags.value(value.toUpper(), OrderedTextMap<QString>::kNoTag);
    };
    base.regroup(tagOf, false);
    EXPECT_EQ(base.taggedRuns(), 3U);
    const QStringList original{"a=A", "b=B", "c=C", "d=D", "e=E", "f=F"};
    EXPECT_EQ(entries(base), original);

    const auto lower = [](const QString& value) { return value.toLower(); };
    const OrderedTextMap<QString> mapped = base.mapRuns(lower, [](int tag) { return tag != 1; });
    EXPECT_EQ(entries(mapped), (QStringList{"a=A", "b=B", "c=c", "d=d", "e=e", "f=F"}));
    for (const char* key : {"a", "b", "f"})
        EXPECT_TRUE(mapped.sharesEntry(base, QString::fromLatin1(key))) << key;
    for (const char* key : {"c", "e"})
        EXPECT_FALSE(mapped.sharesEntry(base, QString::fromLatin1(key))) << key;
    EXPECT_EQ(mapped.taggedRuns(), 3U);
    EXPECT_EQ(base.mapValues(lower).taggedRuns(), 0U);

    struct Case {
        const char* name;
        std::function<void(OrderedTextMap<QString>&)> change;
        QStringList entries;
        size_t taggedRuns;
    };
    const Case cases[] = {
        {"put again clears the run's tag", [](auto& m) { m.put(QStringLiteral("c"), QStringLiteral("x")); },
         {"a=A", "b=B", "c=x", "d=D", "e=E", "f=F"}, 2},
        {"a new key goes last, untagged", [](auto& m) { m.put(QStringLiteral("g"), QStringLiteral("G")); },
         {"a=A", "b=B", "c=C", "d=D", "e=E", "f=F", "g=G"}, 3},
        {"a change through find clears the tag", [](auto& m) { *m.find(u"a") = QStringLiteral("A"); }, original, 2},
        {"a run emptied by erase",
         [](auto& m) {
             EXPECT_TRUE(m.erase(u"f"));
             EXPECT_TRUE(m.erase(u"c"));
         },
         {"a=A", "b=B", "d=D", "e=E"}, 1},
        {"untagged runs tagged again when their entries agree",
         [&tagOf](auto& m) {
             m.put(QStringLiteral("a"), QStringLiteral("a"));
             m.put(QStringLiteral("c"), QStringLiteral("C"));
             m.regroup(tagOf, true);
         },
         {"a=a", "b=B", "c=C", "d=D", "e=E", "f=F"}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OrderedTextMap<QString> copy = base;
        c.change(copy);
        EXPECT_EQ(entries(copy), c.entries);
        EXPECT_EQ(entries(base), original);
        EXPECT_EQ(copy.taggedRuns(), c.taggedRuns);
        EXPECT_EQ(copy.size(), size_t(c.entries.size()));
        QStringList backwards;
        for (auto it = copy.end(); it != copy.begin();) {
            --it;
            backwards.prepend(it->first + u'=' + it->second);
            EXPECT_EQ(*copy.find(it->first), it->second);
        }
        EXPECT_EQ(backwards, c.entries);
    }
}

TEST(PptxPatcher, RetiredSlidesStayWithinTheirBudgetNewestFirst)
{
    const auto retired = [](int mib) {
        PptxRetiredSlide slide;
        slide.entries.put(QStringLiteral("ppt/media/x.bin"), {QByteArray(mib * 1048576, 'x'), std::nullopt});
        return slide;
    };
    OrderedTextMap<PptxRetiredSlide> slides;
    slides.put(QStringLiteral("older"), retired(40));
    slides.put(QStringLiteral("newer"), retired(30));
    PptxPatcher::trimRetiredSlides(slides);
    EXPECT_FALSE(slides.contains(QStringLiteral("older")));
    EXPECT_TRUE(slides.contains(QStringLiteral("newer")));

    OrderedTextMap<PptxRetiredSlide> fitting;
    fitting.put(QStringLiteral("a"), retired(30));
    fitting.put(QStringLiteral("b"), retired(30));
    PptxPatcher::trimRetiredSlides(fitting);
    EXPECT_EQ(fitting.size(), 2U);
}

TEST(PptxPatcher, ChangesWithoutAnInPlaceFormRefuseNamingEntityAndFacet)
{
    Opened opened(PptxPackageFixture(2).bytes());
    const model::Presentation& base = opened.presentation();
    const auto slide = base.slide(opened.slideId(0));
    struct Case {
        const char* what;
        model::Presentation current;
        QString entity;
        QString reason;
    };
    const std::vector<Case> cases{
        {"footer", edited(base, {slide->copyWith({.footer = model::SlideFooter{.showSlideNumber = true}})}),
         slide->id(), QStringLiteral("behavior")},
        {"default appearance",
         edited(base, {rootOf(base)->copyWith({.defaults = model::DocumentDefaults::forNewDocument()})}),
         model::Presentation::rootId(), QStringLiteral("appearance")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const model::PresentationDiff diff = diffOf(base, c.current);
        ASSERT_FALSE(diff.isEmpty());
        PptxPatcher patcher = opened.patcher(c.current, diff);
        try {
            (void)patcher.patch();
            ADD_FAILURE() << "patched";
        } catch (const PptxPatchUnsupported& refusal) {
            EXPECT_EQ(refusal.entityId(), c.entity);
            EXPECT_EQ(refusal.reason(), c.reason);
            EXPECT_EQ(refusal.toString(), QStringLiteral("PptxPatchUnsupported(") + c.reason + u')');
        }
        EXPECT_FALSE(patcher.anchors());
    }
}

TEST(PptxPatcher, ARefusalAfterSomeEditsLeavesTheAnchorsUsable)
{
    Opened opened(PptxPackageFixture(2).bytes());
    const model::Presentation& base = opened.presentation();
    // The slide size is written (an early step) before the footer refuses.
    const model::Presentation current =
        edited(base, {rootOf(base)->copyWith({.slideSize = model::SlideSize{9144000, 6858000}}),
                      base.slide(opened.slideId(0))->copyWith({.footer = model::SlideFooter{.showSlideNumber = true}})});
    PptxPatcher refused = opened.patcher(current, diffOf(base, current));
    EXPECT_THROW((void)refused.patch(), PptxPatchUnsupported);
    for (const auto& [name, part] : opened.document.anchors->parts)
        EXPECT_FALSE(part->changed()) << qPrintable(name);

    const model::Presentation reordered = withSlideOrder(base, {opened.slideId(1), opened.slideId(0)});
    PptxPatcher patcher = opened.patcher(reordered, diffOf(base, reordered));
    const PackageEdit edit = patcher.patch();
    EXPECT_EQ(edit.replacedNames(), QStringList{QStringLiteral("ppt/presentation.xml")});
    EXPECT_TRUE(QString::fromUtf8(*edit.replacement(QStringLiteral("ppt/presentation.xml")))
                    .contains(QStringLiteral("<p:sldSz cx=\"12192000\" cy=\"6858000\"/>")));
}

TEST(PptxPatcher, SlideSizeIsSetInPlaceAndDropsANamedType)
{
    PptxPackageFixture fixture(1);
    fixture.presentation.slideSize = "<p:sldSz cx=\"12192000\" cy=\"6858000\" type=\"screen16x9\"/>";
    Opened opened(fixture.bytes());
    const model::Presentation current =
        edited(opened.presentation(), {rootOf(opened.presentation())->copyWith({.slideSize = model::SlideSize{9144000, 6858000}})});
    PptxPatcher patcher = opened.patcher(current, diffOf(opened.presentation(), current));
    const PackageEdit edit = patcher.patch();
    const QString xml = QString::fromUtf8(*edit.replacement(QStringLiteral("ppt/presentation.xml")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<p:sldSz cx=\"9144000\" cy=\"6858000\"/>"))) << qPrintable(xml);
}

// ---------------------------------------------------------------- the document root

namespace {

// The root with the fields the copy cannot change replaced.
model::Ref<model::DocumentRoot> rootWith(const model::DocumentRoot& root, int firstSlideNumber,
                                         std::optional<model::DocumentDefaults> defaults = std::nullopt)
{
    return std::make_shared<const model::DocumentRoot>(root.slideSize(), root.metadata(), root.slideIds(),
                                                       root.masterIds(), defaults.value_or(root.defaults()),
                                                       root.formatDefaults(), root.fontDeclarations(),
                                                       firstSlideNumber, root.guides());
}

QString patchedEntry(const PackageEdit& edit, const QString& name)
{
    const auto bytes = edit.replacement(name);
    return bytes ? QString::fromUtf8(*bytes) : QString();
}

const QByteArray kCoreProperties =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
    "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
    "xmlns:dcterms=\"http://purl.org/dc/terms/\">"
    "<cp:lastModifiedBy>Ana</cp:lastModifiedBy><cp:keywords>a, b</cp:keywords>"
    "<dcterms:modified>2024-01-02T03:04:05Z</dcterms:modified></cp:coreProperties>";

} // namespace

TEST(PptxPatchDocument, CorePropertiesAreEditedInTheirOwnPart)
{
    PptxPackageFixture fixture(1);
    fixture.put(QStringLiteral("docProps/core.xml"), kCoreProperties,
                QStringLiteral("application/vnd.openxmlformats-package.core-properties+xml"));
    fixture.relate(QString(), PptxFixtureTypes::coreProperties, QStringLiteral("docProps/core.xml"));
    Opened opened(fixture.bytes());
    const model::Presentation& base = opened.presentation();
    ASSERT_EQ(rootOf(base)->metadata().keywords, QStringLiteral("a, b"));

    model::DocumentMetadata metadata = rootOf(base)->metadata();
    metadata.title = QStringLiteral("Relatório (final)");
    metadata.keywords.clear();
    metadata.modified = QStringLiteral("yesterday");
    const model::Presentation current = edited(base, {rootOf(base)->copyWith({.metadata = metadata})});
    PptxPatcher patcher = opened.patcher(current, diffOf(base, current));
    const PackageEdit edit = patcher.patch();
    EXPECT_EQ(edit.replacedNames(), QStringList{QStringLiteral("docProps/core.xml")});
    const QString xml = patchedEntry(edit, QStringLiteral("docProps/core.xml"));
    // The title's namespace was not declared: the root declares it; what the
    // edit did not touch stays as it was.
    EXPECT_TRUE(xml.contains(QStringLiteral("xmlns:dc=\"http://purl.org/dc/elements/1.1/\""))) << qPrintable(xml);
    EXPECT_TRUE(xml.contains(QStringLiteral("<dc:title>Relatório (final)</dc:title>"))) << qPrintable(xml);
    EXPECT_TRUE(xml.contains(QStringLiteral("<cp:lastModifiedBy>Ana</cp:lastModifiedBy>")));
    // A cleared text and a date that is no date remove their elements.
    EXPECT_FALSE(xml.contains(QStringLiteral("keywords")));
    EXPECT_FALSE(xml.contains(QStringLiteral("modified>")));

    Package reopened = formats::testing::openPackage(committed(edit));
    const PptxDocument reread = PptxReader::read(reopened);
    EXPECT_EQ(rootOf(reread.presentation)->metadata().title, QStringLiteral("Relatório (final)"));
    EXPECT_TRUE(rootOf(reread.presentation)->metadata().keywords.isEmpty());
}

TEST(PptxPatchDocument, APackageWithoutCorePropertiesGetsThemUnderAFreeName)
{
    for (const bool nameTaken : {false, true}) {
        SCOPED_TRACE(nameTaken ? "docProps/core.xml taken" : "plain name");
        PptxPackageFixture fixture(1);
        if (nameTaken) // a stray entry nothing relates to
            fixture.put(QStringLiteral("docProps/core.xml"), "<x/>");
        Opened opened(fixture.bytes());
        const model::Presentation& base = opened.presentation();
        model::DocumentMetadata metadata = rootOf(base)->metadata();
        metadata.author = QStringLiteral("Bea");
        metadata.created = QStringLiteral("2025-03-04T05:06:07+02:00");
        const model::Presentation current = edited(base, {rootOf(base)->copyWith({.metadata = metadata})});
        PptxPatcher patcher = opened.patcher(current, diffOf(base, current));
        const PackageEdit edit = patcher.patch();
        const QString name = nameTaken ? QStringLiteral("docProps/core1.xml") : QStringLiteral("docProps/core.xml");
        EXPECT_EQ(patcher.anchors()->corePropertiesPart, std::optional<QString>(name));

        Package reopened = formats::testing::openPackage(committed(edit));
        const QString xml = entryText(reopened, name);
        EXPECT_TRUE(xml.contains(QStringLiteral("<dc:creator>Bea</dc:creator>"))) << qPrintable(xml);
        EXPECT_TRUE(xml.contains(QStringLiteral("2025-03-04T03:06:07Z"))) << qPrintable(xml);
        EXPECT_TRUE(entryText(reopened, QStringLiteral("_rels/.rels")).contains(QStringLiteral("Target=\"") + name));
        EXPECT_TRUE(entryText(reopened, QStringLiteral("[Content_Types].xml"))
                        .contains(QStringLiteral("PartName=\"/") + name
                                  + QStringLiteral("\" ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"")));
        const PptxDocument reread = PptxReader::read(reopened);
        EXPECT_EQ(rootOf(reread.presentation)->metadata().author, QStringLiteral("Bea"));
    }
}

TEST(PptxPatchDocument, GuidesFollowTheDocumentInBothPlaces)
{
    PptxPackageFixture fixture(1);
    fixture.put(QStringLiteral("ppt/viewProps.xml"),
                pptxElement("p:viewPr", "<p:slideViewPr><p:cSldViewPr><p:cViewPr/>"
                                        "<p:guideLst><p:guide orient=\"horz\" pos=\"2160\"/></p:guideLst>"
                                        "</p:cSldViewPr></p:slideViewPr>"),
                QStringLiteral("application/vnd.openxmlformats-officedocument.presentationml.viewProps+xml"));
    fixture.relate(PptxPackageFixture::kPresentation, PptxFixtureTypes::viewProps, QStringLiteral("ppt/viewProps.xml"));
    Opened opened(fixture.bytes());
    const model::Presentation& base = opened.presentation();
    ASSERT_EQ(rootOf(base)->guides().size(), 1U);

    // 10 eighths of a point, and a hair past one and a half.
    const std::vector<model::SlideGuide> guides{{true, 15875}, {false, 2382}};
    const model::Presentation withGuides = edited(base, {rootOf(base)->copyWith({.guides = guides})});
    PptxPatcher patcher = opened.patcher(withGuides, diffOf(base, withGuides));
    const PackageEdit edit = patcher.patch();
    const QString presentation = patchedEntry(edit, QStringLiteral("ppt/presentation.xml"));
    EXPECT_TRUE(presentation.contains(QStringLiteral("<p:extLst><p:ext uri=\"{EFAFB233-063F-42B5-8137-9DF3F51BA10A}\">")))
        << qPrintable(presentation);
    EXPECT_TRUE(presentation.contains(QStringLiteral("<p15:guide id=\"1\" pos=\"10\">")));
    EXPECT_TRUE(presentation.contains(QStringLiteral("<p15:guide id=\"2\" orient=\"horz\" pos=\"2\">")));
    EXPECT_TRUE(patchedEntry(edit, QStringLiteral("ppt/viewProps.xml"))
                    .contains(QStringLiteral("<p:guideLst><p:guide pos=\"10\"/><p:guide orient=\"horz\" pos=\"2\"/></p:guideLst>")));

    // Taking the guides away again: no extension list is left, the view keeps an empty list.
    Opened second(committed(edit));
    const model::Presentation& patchedBase = second.presentation();
    ASSERT_EQ(rootOf(patchedBase)->guides().size(), 2U);
    const model::Presentation without = edited(patchedBase, {rootOf(patchedBase)->copyWith({.guides = std::vector<model::SlideGuide>{}})});
    PptxPatcher again = second.patcher(without, diffOf(patchedBase, without));
    const PackageEdit cleared = again.patch();
    EXPECT_FALSE(patchedEntry(cleared, QStringLiteral("ppt/presentation.xml")).contains(QStringLiteral("extLst")));
    EXPECT_TRUE(patchedEntry(cleared, QStringLiteral("ppt/viewProps.xml")).contains(QStringLiteral("<p:guideLst/>")));
    Opened third(committed(cleared));
    EXPECT_TRUE(rootOf(third.presentation())->guides().empty());
}

TEST(PptxPatchDocument, FirstSlideNumberAndDefaultTextStyle)
{
    Opened opened(PptxPackageFixture(1).bytes());
    const model::Presentation& base = opened.presentation();

    model::RunProps big;
    big.size = 3200;
    model::TextLevelStyle level;
    level.run = model::makeRef<model::RunProps>(big);
    model::DocumentDefaults defaults = rootOf(base)->defaults();
    model::TextLevels levels = *defaults.levels;
    levels.levels = {model::makeRef<model::TextLevelStyle>(level)};
    defaults.levels = model::makeRef<model::TextLevels>(levels);

    const model::Presentation current = edited(base, {rootWith(*rootOf(base), 5, defaults)});
    PptxPatcher patcher = opened.patcher(current, diffOf(base, current));
    const PackageEdit edit = patcher.patch();
    const QString xml = patchedEntry(edit, QStringLiteral("ppt/presentation.xml"));
    EXPECT_TRUE(xml.contains(QStringLiteral("firstSlideNum=\"5\""))) << qPrintable(xml);
    EXPECT_TRUE(xml.contains(QStringLiteral("<p:defaultTextStyle><a:lvl1pPr><a:defRPr sz=\"3200\"/></a:lvl1pPr>")))
        << qPrintable(xml);
    Opened reread(committed(edit));
    EXPECT_EQ(rootOf(reread.presentation())->firstSlideNumber(), 5);
    EXPECT_EQ(rootOf(reread.presentation())->defaults().levels->styleAt(0)->run->size, std::optional<int>(3200));

    // Back to 1: the attribute goes.
    const model::Presentation& patchedBase = reread.presentation();
    const model::Presentation one = edited(patchedBase, {rootWith(*rootOf(patchedBase), 1)});
    PptxPatcher again = reread.patcher(one, diffOf(patchedBase, one));
    EXPECT_FALSE(patchedEntry(again.patch(), QStringLiteral("ppt/presentation.xml")).contains(QStringLiteral("firstSlideNum")));
}

TEST(PptxPatchDocument, ThemeColoursFontsAndNameAreWrittenSlotBySlot)
{
    PptxPackageFixture fixture(1);
    // No followed-link slot, and a major font with a script font but no east Asian one.
    QByteArray colors = kDefaultColorScheme;
    colors.replace("<a:folHlink><a:srgbClr val=\"954F72\"/></a:folHlink>", "");
    fixture.put(PptxPackageFixture::kTheme,
                pptxThemeXml("Office Theme", colors,
                             "<a:fontScheme name=\"Office\"><a:majorFont><a:latin typeface=\"Calibri Light\"/>"
                             "<a:cs typeface=\"\"/><a:font script=\"Jpan\" typeface=\"Yu Gothic\"/></a:majorFont>"
                             "<a:minorFont><a:latin typeface=\"Calibri\"/><a:ea typeface=\"\"/><a:cs typeface=\"\"/>"
                             "</a:minorFont></a:fontScheme>"));
    Opened opened(fixture.bytes());
    const model::Presentation& base = opened.presentation();
    const model::DeckTheme& theme = *base.themeOf(*base.masters().front());

    model::ThemeColors::Values values = theme.colorsOrOffice().values();
    values[size_t(model::ThemeSlot::dark1)] = 0x112233;
    values[size_t(model::ThemeSlot::accent1)] = int32_t(0x801F4E79U); // not opaque: the same digits
    values[size_t(model::ThemeSlot::followedHyperlink)] = 0x00FF00;
    model::ThemeFontSpec heading = *theme.headingFont();
    heading.eastAsian = QStringLiteral("MS Gothic");
    const auto changed = model::makeRef<model::DeckTheme>(theme.id(), QStringLiteral("Papel"),
                                                          model::ThemeColors(values), heading, theme.bodyFont(),
                                                          theme.typeScale(), theme.backgrounds(), theme.radius());
    const model::Presentation current = edited(base, {changed});
    PptxPatcher patcher = opened.patcher(current, diffOf(base, current));
    const PackageEdit edit = patcher.patch();
    EXPECT_EQ(edit.replacedNames(), QStringList{PptxPackageFixture::kTheme});
    const QString xml = patchedEntry(edit, PptxPackageFixture::kTheme);
    EXPECT_TRUE(xml.contains(QStringLiteral("name=\"Papel\"")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<a:dk1><a:srgbClr val=\"112233\"/></a:dk1>"))) << qPrintable(xml);
    // Untouched slots keep their own form.
    EXPECT_TRUE(xml.contains(QStringLiteral("<a:lt1><a:sysClr val=\"window\" lastClr=\"FFFFFF\"/></a:lt1>")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<a:accent1><a:srgbClr val=\"1F4E79\"/></a:accent1>")));
    EXPECT_TRUE(xml.contains(QStringLiteral("</a:hlink><a:folHlink><a:srgbClr val=\"00FF00\"/></a:folHlink></a:clrScheme>")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<a:majorFont><a:latin typeface=\"Calibri Light\"/><a:ea typeface=\"MS Gothic\"/>"
                                            "<a:cs typeface=\"\"/><a:font script=\"Jpan\" typeface=\"Yu Gothic\"/>")))
        << qPrintable(xml);

    Opened reread(committed(edit));
    const auto rereadTheme = reread.presentation().themeOf(*reread.presentation().masters().front());
    EXPECT_EQ(rereadTheme->colorsOrOffice().rgbOf(model::ThemeSlot::accent1), 0x1F4E79);
    EXPECT_EQ(rereadTheme->headingFont()->eastAsian, std::optional<QString>(QStringLiteral("MS Gothic")));

    // A theme without a colour scheme cannot take a colour.
    PptxPackageFixture bare(1);
    bare.put(PptxPackageFixture::kTheme, pptxThemeXml("T", QByteArray()));
    Opened bareOpened(bare.bytes());
    const model::Presentation& bareBase = bareOpened.presentation();
    const model::DeckTheme& bareTheme = *bareBase.themeOf(*bareBase.masters().front());
    const model::Presentation recoloured = edited(
        bareBase, {model::makeRef<model::DeckTheme>(bareTheme.id(), bareTheme.name(), model::ThemeColors(values),
                                                     bareTheme.headingFont(), bareTheme.bodyFont(),
                                                     bareTheme.typeScale(), bareTheme.backgrounds(), bareTheme.radius())});
    PptxPatcher refused = bareOpened.patcher(recoloured, diffOf(bareBase, recoloured));
    try {
        (void)refused.patch();
        ADD_FAILURE() << "patched";
    } catch (const PptxPatchUnsupported& refusal) {
        EXPECT_EQ(refusal.entityId(), bareTheme.id());
        EXPECT_EQ(refusal.reason(), QStringLiteral("clrScheme"));
    }
}

// ---------------------------------------------------------------- masters and layouts

namespace {

// A deck of one master with two layouts; slides on the first.
PptxPackageFixture twoLayouts()
{
    PptxPackageFixture fixture(1);
    (void)fixture.addLayout(PptxPackageFixture::kMaster,
                            pptxLayoutXml("<p:cSld name=\"Closing\"><p:spTree/></p:cSld>", "type=\"title\""));
    return fixture;
}

model::Ref<model::Master> onlyMaster(const model::Presentation& presentation)
{
    return presentation.masters().front();
}

} // namespace

TEST(PptxPatchMasters, ReorderingLayoutsMovesOnlyTheirListEntries)
{
    Opened opened(twoLayouts().bytes());
    const model::Presentation& base = opened.presentation();
    const auto master = onlyMaster(base);
    ASSERT_EQ(master->layoutIds().size(), 2);
    const QString before = entryText(opened.package, PptxPackageFixture::kMaster);
    const model::Presentation current = edited(
        base, {master->copyWith({.layoutIds = QStringList{master->layoutIds()[1], master->layoutIds()[0]}})});
    PptxPatcher patcher = opened.patcher(current, diffOf(base, current));
    const PackageEdit edit = patcher.patch();
    EXPECT_EQ(edit.replacedNames(), QStringList{PptxPackageFixture::kMaster});
    const QString after = patchedEntry(edit, PptxPackageFixture::kMaster);
    const auto listOf = [](const QString& xml) {
        return xml.mid(xml.indexOf(u"<p:sldLayoutIdLst>"), xml.indexOf(u"</p:sldLayoutIdLst>") - xml.indexOf(u"<p:sldLayoutIdLst>"));
    };
    const QStringList entries = listOf(before).split(QStringLiteral("<p:sldLayoutId "), Qt::SkipEmptyParts);
    ASSERT_EQ(entries.size(), 3); // the list's own tag, then two entries
    EXPECT_EQ(listOf(after), QStringLiteral("<p:sldLayoutIdLst><p:sldLayoutId ") + entries[2]
                                 + QStringLiteral("<p:sldLayoutId ") + entries[1].chopped(0))
        << qPrintable(after);
    Opened reread(committed(edit));
    EXPECT_EQ(onlyMaster(reread.presentation())->layoutIds().size(), 2);
    EXPECT_EQ(reread.presentation().layout(onlyMaster(reread.presentation())->layoutIds()[0])->name(),
              QStringLiteral("Closing"));
}

TEST(PptxPatchMasters, AddedAndDeletedLayoutsGainAndLoseTheirParts)
{
    Opened opened(twoLayouts().bytes());
    const model::Presentation& base = opened.presentation();
    const auto master = onlyMaster(base);
    const QString unused = master->layoutIds()[1];

    // One layout added, the unused one deleted.
    const auto added = model::makeRef<model::Layout>(QStringLiteral("lay-new"), master->id(), QStringLiteral("Quote"),
                                                     model::LayoutRole::titleOnly, nullptr, std::nullopt, false);
    const auto relisted = master->copyWith({.layoutIds = QStringList{master->layoutIds()[0], added->id()}});
    std::vector<model::EntityRef> entities{added};
    for (const model::EntityRef& entity : base.entities()) {
        if (entity->id() != unused)
            entities.push_back(entity->id() == master->id() ? model::EntityRef(relisted) : entity);
    }
    const model::Presentation withAdded = model::Presentation::fromEntities(entities);
    PptxPatcher patcher = opened.patcher(withAdded, diffOf(base, withAdded));
    const PackageEdit edit = patcher.patch();
    Package reopened = formats::testing::openPackage(committed(edit));

    EXPECT_FALSE(reopened.contains(QStringLiteral("ppt/slideLayouts/slideLayout2.xml")));
    EXPECT_FALSE(reopened.contains(QStringLiteral("ppt/slideLayouts/_rels/slideLayout2.xml.rels")));
    const QString masterRels = entryText(reopened, QStringLiteral("ppt/slideMasters/_rels/slideMaster1.xml.rels"));
    EXPECT_FALSE(masterRels.contains(QStringLiteral("slideLayout2.xml"))) << qPrintable(masterRels);
    const QString masterXml = entryText(reopened, PptxPackageFixture::kMaster);
    // The new entry takes the id after the largest in use (the first layout's 2147483700).
    EXPECT_TRUE(masterXml.contains(QStringLiteral("<p:sldLayoutId id=\"2147483700\" r:id=\"rId2\"/>")));
    EXPECT_TRUE(masterXml.contains(QStringLiteral("<p:sldLayoutId id=\"2147483701\" r:id=\"rId")))
        << qPrintable(masterXml);
    EXPECT_EQ(masterXml.count(QStringLiteral("<p:sldLayoutId ")), 2);

    const QString newPart = *patcher.anchors()->partOf.find(added->id());
    const QString layoutXml = entryText(reopened, newPart);
    EXPECT_TRUE(layoutXml.contains(QStringLiteral("type=\"titleOnly\" showMasterSp=\"0\" preserve=\"1\"")))
        << qPrintable(layoutXml);

    const PptxDocument reread = PptxReader::read(reopened);
    const auto rereadMaster = onlyMaster(reread.presentation);
    ASSERT_EQ(rereadMaster->layoutIds().size(), 2);
    const auto quote = reread.presentation.layout(rereadMaster->layoutIds()[1]);
    EXPECT_EQ(quote->name(), QStringLiteral("Quote"));
    EXPECT_EQ(quote->role(), model::LayoutRole::titleOnly);
    EXPECT_FALSE(quote->showMasterObjects());
}

// Layout ids start at 2147483648 however small the ids in use are, and go
// above every master or layout id in use.
TEST(PptxPatchMasters, NewLayoutIdsStartAtTheBottomOfTheirRange)
{
    struct Case {
        const char* name;
        QByteArray masterId;
        QByteArray layoutIds[2];
        QString firstNew;
    };
    const Case cases[] = {
        {"small ids in use", "100", {"200", "201"}, QStringLiteral("2147483648")},
        {"ids of the range in use", "2147483648", {"2147483649", "2147483660"}, QStringLiteral("2147483661")},
        {"a master id above the layouts", "2147483900", {"2147483649", "2147483650"}, QStringLiteral("2147483901")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto files = twoLayouts().files();
        for (auto& file : files) {
            if (file.name == PptxPackageFixture::kPresentation)
                file.bytes.replace("<p:sldMasterId id=\"2147483648\"", "<p:sldMasterId id=\"" + c.masterId + '"');
            if (file.name == PptxPackageFixture::kMaster) {
                file.bytes.replace("<p:sldLayoutId id=\"2147483700\"", "<p:sldLayoutId id=\"" + c.layoutIds[0] + '"');
                file.bytes.replace("<p:sldLayoutId id=\"2147483701\"", "<p:sldLayoutId id=\"" + c.layoutIds[1] + '"');
            }
        }
        Opened opened(formats::testing::packageBytes(files));
        const model::Presentation& base = opened.presentation();
        const auto master = onlyMaster(base);
        ASSERT_EQ(master->layoutIds().size(), 2);
        const auto added = model::makeRef<model::Layout>(QStringLiteral("lay-new"), master->id(), QStringLiteral("Quote"),
                                                         model::LayoutRole::titleOnly, nullptr, std::nullopt, false);
        const model::Presentation current = model::Presentation::fromEntities([&] {
            std::vector<model::EntityRef> entities{added};
            for (const model::EntityRef& entity : base.entities())
                entities.push_back(entity->id() == master->id()
                                       ? model::EntityRef(master->copyWith(
                                             {.layoutIds = QStringList(master->layoutIds()) << added->id()}))
                                       : entity);
            return entities;
        }());
        PptxPatcher patcher = opened.patcher(current, diffOf(base, current));
        Package reopened = formats::testing::openPackage(committed(patcher.patch()));
        const QString masterXml = entryText(reopened, PptxPackageFixture::kMaster);
        EXPECT_TRUE(masterXml.contains(QStringLiteral("<p:sldLayoutId id=\"") + c.firstNew + u'"'))
            << qPrintable(masterXml);
        EXPECT_EQ(masterXml.count(QStringLiteral("<p:sldLayoutId ")), 3);
    }
}

TEST(PptxPatchMasters, NamesKindsColourMapsAndTextStylesInPlace)
{
    Opened opened(twoLayouts().bytes());
    const model::Presentation& base = opened.presentation();
    const auto master = onlyMaster(base);
    const auto closing = base.layout(master->layoutIds()[1]);

    // A statement layout has no type; an empty name leaves cSld without one.
    const auto renamed = model::makeRef<model::Layout>(closing->id(), closing->masterId(), QString(),
                                                       model::LayoutRole::statement, closing->background(),
                                                       closing->colorMapOverride(), closing->showMasterObjects(),
                                                       closing->children());
    model::RunProps big;
    big.size = 4400;
    model::TextLevelStyle level;
    level.run = model::makeRef<model::RunProps>(big);
    model::TextLevels title;
    title.levels = {model::makeRef<model::TextLevelStyle>(level)};
    model::MasterTextStyles styles = master->textStyles();
    styles[model::TextStyleRole::title] = model::makeRef<model::TextLevels>(title);
    const auto restyled = master->copyWith(
        {.colorMap = master->colorMap().withSlot(model::ThemeColorRole::background1, model::ThemeSlot::dark1),
         .textStyles = styles});
    const model::Presentation current = edited(base, {renamed, restyled});
    PptxPatcher patcher = opened.patcher(current, diffOf(base, current));
    const PackageEdit edit = patcher.patch();

    const QString layoutXml = patchedEntry(edit, QStringLiteral("ppt/slideLayouts/slideLayout2.xml"));
    EXPECT_FALSE(layoutXml.contains(QStringLiteral("type=")));
    EXPECT_TRUE(layoutXml.contains(QStringLiteral("<p:cSld><p:spTree/>"))) << qPrintable(layoutXml);
    const QString masterXml = patchedEntry(edit, PptxPackageFixture::kMaster);
    EXPECT_TRUE(masterXml.contains(QStringLiteral(
        "<p:clrMap bg1=\"dk1\" tx1=\"dk1\" bg2=\"lt2\" tx2=\"dk2\" accent1=\"accent1\" accent2=\"accent2\" "
        "accent3=\"accent3\" accent4=\"accent4\" accent5=\"accent5\" accent6=\"accent6\" hlink=\"hlink\" "
        "folHlink=\"folHlink\"/>")))
        << qPrintable(masterXml);
    EXPECT_TRUE(masterXml.contains(QStringLiteral("<p:titleStyle><a:lvl1pPr><a:defRPr sz=\"4400\"/></a:lvl1pPr>")))
        << qPrintable(masterXml);

    Opened reread(committed(edit));
    const auto rereadMaster = onlyMaster(reread.presentation());
    EXPECT_EQ(rereadMaster->colorMap().slotOf(model::ThemeColorRole::background1), model::ThemeSlot::dark1);
    EXPECT_EQ(rereadMaster->textStylesFor(model::TextStyleRole::title)->styleAt(0)->run->size, std::optional<int>(4400));
    EXPECT_EQ(reread.presentation().layout(rereadMaster->layoutIds()[1])->role(), model::LayoutRole::other);

    // Subtitles have no master style in PPTX.
    model::MasterTextStyles subtitled = master->textStyles();
    subtitled[model::TextStyleRole::subtitle] = model::makeRef<model::TextLevels>(title);
    const model::Presentation refusedEdit = edited(base, {master->copyWith({.textStyles = subtitled})});
    PptxPatcher refused = opened.patcher(refusedEdit, diffOf(base, refusedEdit));
    try {
        (void)refused.patch();
        ADD_FAILURE() << "patched";
    } catch (const PptxPatchUnsupported& refusal) {
        EXPECT_EQ(refusal.entityId(), master->id());
        EXPECT_EQ(refusal.reason(), QStringLiteral("text.subtitleStyle"));
    }
}

TEST(PptxPatcher, ANewSlideAfterTheLastSlideIdRefuses)
{
    PptxPackageFixture fixture(1);
    QByteArray presentation = fixture.presentationXml();
    presentation.replace("<p:sldId id=\"256\"", "<p:sldId id=\"2147483647\"");
    fixture.put(PptxPackageFixture::kPresentation, presentation);
    Opened opened(fixture.bytes());
    const model::Presentation& base = opened.presentation();
    const auto slide = base.slide(opened.slideId(0));
    const auto added = model::makeRef<model::Slide>(QStringLiteral("s-new"), slide->layoutId());
    QStringList order = rootOf(base)->slideIds();
    order.append(added->id());
    std::vector<model::EntityRef> entities{added};
    for (const model::EntityRef& entity : base.entities())
        entities.push_back(entity->id() == model::Presentation::rootId()
                               ? model::EntityRef(rootOf(base)->copyWith({.slideIds = order}))
                               : entity);
    const model::Presentation current = model::Presentation::fromEntities(entities);
    PptxPatcher patcher = opened.patcher(current, diffOf(base, current));
    try {
        (void)patcher.patch();
        ADD_FAILURE() << "patched";
    } catch (const PptxPatchUnsupported& refusal) {
        EXPECT_EQ(refusal.entityId(), added->id());
        EXPECT_EQ(refusal.reason(), QStringLiteral("children"));
    }
}

// ---------------------------------------------------------------- speaker notes

TEST(PptxPatchNotes, NotesForSlidesWithoutThemMakeNotesSlidesOnOneNewNotesMaster)
{
    Opened opened(PptxPackageFixture(3).bytes());
    const model::Presentation& base = opened.presentation();
    const auto first = base.slide(opened.slideId(0));
    const auto second = base.slide(opened.slideId(1));
    const auto third = base.slide(opened.slideId(2));
    const model::Presentation current =
        edited(base, {first->copyWith({.notes = model::TextBody::plain(QStringLiteral("Say hello"))}),
                      second->copyWith({.notes = model::TextBody::plain(QStringLiteral("Then goodbye"))}),
                      // Notes of empty paragraphs write nothing.
                      third->copyWith({.notes = model::TextBody::plain(QString())})});
    PptxPatcher patcher = opened.patcher(current, diffOf(base, current));
    const PackageEdit edit = patcher.patch();
    Package reopened = formats::testing::openPackage(committed(edit));
    for (const char* name : {"ppt/theme/theme2.xml", "ppt/notesMasters/notesMaster1.xml",
                             "ppt/notesSlides/notesSlide1.xml", "ppt/notesSlides/notesSlide2.xml"})
        EXPECT_TRUE(reopened.contains(QString::fromLatin1(name))) << name;
    EXPECT_FALSE(reopened.contains(QStringLiteral("ppt/notesSlides/notesSlide3.xml")));
    const QString presentation = entryText(reopened, QStringLiteral("ppt/presentation.xml"));
    EXPECT_EQ(presentation.count(QStringLiteral("<p:notesMasterId ")), 1) << qPrintable(presentation);
    EXPECT_TRUE(presentation.contains(QStringLiteral("</p:sldMasterIdLst><p:notesMasterIdLst>")));
    const QString types = entryText(reopened, QStringLiteral("[Content_Types].xml"));
    EXPECT_TRUE(types.contains(QStringLiteral("/ppt/notesSlides/notesSlide2.xml")));
    EXPECT_TRUE(entryText(reopened, QStringLiteral("ppt/slides/_rels/slide2.xml.rels"))
                    .contains(QStringLiteral("../notesSlides/notesSlide2.xml")));

    Opened reread(committed(edit));
    EXPECT_EQ(reread.presentation().slide(reread.slideId(0))->notes()->plainText(), QStringLiteral("Say hello"));
    EXPECT_EQ(reread.presentation().slide(reread.slideId(1))->notes()->plainText(), QStringLiteral("Then goodbye"));

    // The next save edits the notes this one made, in place.
    const auto again = reread.presentation().slide(reread.slideId(0));
    const model::Presentation retyped =
        edited(reread.presentation(), {again->copyWith({.notes = model::TextBody::plain(QStringLiteral("Say hi"))})});
    PptxPatcher next = reread.patcher(retyped, diffOf(reread.presentation(), retyped));
    const PackageEdit typed = next.patch();
    EXPECT_EQ(typed.replacedNames(), QStringList{QStringLiteral("ppt/notesSlides/notesSlide1.xml")});
}

// ---------------------------------------------------------------- lookups

TEST(PptxPatcher, ShapeIdsOfNewObjectsFollowTheHighestOfThePart)
{
    PptxPackageFixture fixture(0);
    fixture.addSlide(slideWith(shapeXml(7, "a") + shapeXml(3, "b")));
    Opened opened(fixture.bytes());
    const QString slide = PptxPackageFixture::slide(1);
    const auto objects = opened.presentation().objectsOf(*opened.presentation().slide(opened.slideId(0)));
    ASSERT_EQ(objects.size(), 2U);
    PptxPatcher patcher = opened.patcher(opened.presentation(), {});

    EXPECT_EQ(patcher.shapeIdFor(slide, objects[0]->id()), 7);
    EXPECT_EQ(patcher.shapeIdFor(slide, QStringLiteral("new1")), 8);
    EXPECT_EQ(patcher.shapeIdFor(slide, QStringLiteral("new2")), 9);
    EXPECT_EQ(patcher.shapeIdFor(slide, QStringLiteral("new1")), 8);
    EXPECT_EQ(patcher.shapeIdFor(slide, objects[1]->id()), 3);

    // A part the patch makes starts after the shape tree's own id 1.
    const QString made = patcher.freshName(QStringLiteral("ppt/slides/slide"), QStringLiteral(".xml"));
    EXPECT_EQ(made, QStringLiteral("ppt/slides/slide2.xml"));
    XElementPtr root = parseXmlFragment(QStringLiteral(
        "<p:sld xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\"><p:cSld><p:spTree>"
        "<p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/></p:nvGrpSpPr></p:spTree></p:cSld></p:sld>"));
    patcher.addXmlPart(made, root, QStringLiteral("application/vnd.openxmlformats-officedocument.presentationml.slide+xml"));
    EXPECT_EQ(patcher.shapeIdFor(made, QStringLiteral("new3")), 2);
}

TEST(PptxPatcher, AnAlternateContentWithoutShapeIdRefusesWithAnchor)
{
    PptxPackageFixture fixture(1);
    Opened opened(fixture.bytes());
    const auto element = parseXmlFragment(QStringLiteral(
        "<mc:AlternateContent xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\">"
        "<mc:Choice Requires=\"x\"><p:sp xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\"/>"
        "</mc:Choice></mc:AlternateContent>"));
    opened.document.anchors->elements.put(QStringLiteral("alt"), element.get());
    PptxPatcher patcher = opened.patcher(opened.presentation(), {});
    try {
        (void)patcher.shapeIdFor(PptxPackageFixture::slide(1), QStringLiteral("alt"));
        ADD_FAILURE() << "an id was handed out";
    } catch (const PptxPatchUnsupported& refusal) {
        EXPECT_EQ(refusal.entityId(), QStringLiteral("alt"));
        EXPECT_EQ(refusal.reason(), QStringLiteral("anchor"));
    }
}

TEST(PptxPatcher, AnchorsOfAnotherPackageAreAStateError)
{
    // The other package differs in one attribute only: same shape of tree,
    // other bytes, so pairing by position would edit the wrong text.
    PptxPackageFixture ours(0);
    ours.addSlide(slideWith(shapeXml(2, "ours")));
    PptxPackageFixture theirs(0);
    theirs.addSlide(slideWith(shapeXml(2, "theirs")));
    Opened read(theirs.bytes());
    Package package = ours.open();
    const auto objects = read.presentation().objectsOf(*read.presentation().slide(read.slideId(0)));
    ASSERT_EQ(objects.size(), 1U);
    PptxPatcher patcher(package, read.document.anchors, read.presentation(), read.presentation(), {}, {});
    try {
        (void)patcher.elementOf(objects[0]->id());
        ADD_FAILURE() << "an element was found";
    } catch (const XmlStateError& error) {
        EXPECT_STREQ(error.what(), "as âncoras não são deste pacote");
    }

    // The same bytes pair, and the working element is not the anchored one.
    Opened same(ours.bytes());
    const auto own = same.presentation().objectsOf(*same.presentation().slide(same.slideId(0)));
    PptxPatcher fine = same.patcher(same.presentation(), {});
    const XElement* working = fine.elementOf(own[0]->id());
    ASSERT_NE(working, nullptr);
    EXPECT_NE(working, *same.document.anchors->elements.find(own[0]->id()));
    EXPECT_EQ(shapeIdOf(*working), std::optional<QString>(QStringLiteral("2")));
}

// ---------------------------------------------------------------- relationships

TEST(PptxPatcherRels, NewIdsGoAboveTheHighestNumberInUse)
{
    struct Case {
        const char* ids;
        const char* next;
    };
    const std::vector<Case> cases{
        {"rId1 rId3 rIdFoo", "rId4"},
        {"rId2 rId3x", "rId3"},
        {"", "rId1"},
        {"rId0 rId-4", "rId1"},
        {"rId5 rId6 x rId06", "rId7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ids);
        QString xml = QStringLiteral("<Relationships xmlns=\"%1\">").arg(kRelsNamespace);
        for (const QString& id : QString::fromLatin1(c.ids).split(u' ', Qt::SkipEmptyParts))
            xml += QStringLiteral("<Relationship Id=\"%1\" Type=\"t\" Target=\"old\"/>").arg(id);
        XElementPtr root = parseXmlFragment(xml + QStringLiteral("</Relationships>"));
        PptxPatcher::Rels rels(root.get());
        EXPECT_EQ(rels.ensure(QStringLiteral("t"), QStringLiteral("new")), QString::fromLatin1(c.next));
    }
}

TEST(PptxPatcherRels, AskingAgainReusesAndExternalIsItsOwnRelationship)
{
    XElementPtr root = parseXmlFragment(QStringLiteral(
        "<pr:Relationships xmlns:pr=\"%1\"><pr:Relationship Id=\"rId1\" Type=\"t\" Target=\"a\"/>"
        "</pr:Relationships>").arg(kRelsNamespace));
    PptxPatcher::Rels rels(root.get());
    EXPECT_EQ(rels.ensure(QStringLiteral("t"), QStringLiteral("a")), QStringLiteral("rId1"));
    EXPECT_EQ(rels.ensure(QStringLiteral("t"), QStringLiteral("b")), QStringLiteral("rId2"));
    EXPECT_EQ(rels.ensure(QStringLiteral("t"), QStringLiteral("b")), QStringLiteral("rId2"));
    EXPECT_EQ(rels.ensure(QStringLiteral("t"), QStringLiteral("b"), true), QStringLiteral("rId3"));
    EXPECT_EQ(rels.relationships().size(), 3U);
    EXPECT_EQ(root->toXmlString(),
              QStringLiteral("<pr:Relationships xmlns:pr=\"%1\"><pr:Relationship Id=\"rId1\" Type=\"t\" Target=\"a\"/>"
                             "<pr:Relationship Id=\"rId2\" Type=\"t\" Target=\"b\"/>"
                             "<pr:Relationship Id=\"rId3\" Type=\"t\" Target=\"b\" TargetMode=\"External\"/>"
                             "</pr:Relationships>").arg(kRelsNamespace));
    EXPECT_EQ(rels.find(QStringLiteral("rId3")), rels.relationships()[2]);
    EXPECT_EQ(rels.find(std::nullopt), nullptr);
}

TEST(PptxPatcherRels, APartWithoutRelationshipsGetsANewPartWrittenOnlyWhenUsed)
{
    for (const bool relsDefault : {true, false}) {
        SCOPED_TRACE(relsDefault ? "rels default" : "no rels default");
        PptxPackageFixture fixture(2);
        Package probe = fixture.open();
        QString types = entryText(probe, QStringLiteral("[Content_Types].xml"));
        if (!relsDefault)
            types.remove(QRegularExpression(QStringLiteral("<Default Extension=\"rels\"[^>]*/>")));
        fixture.put(QStringLiteral("[Content_Types].xml"), types.toUtf8());
        fixture.relationships(PptxPackageFixture::slide(2)).clear();
        Opened opened(fixture.bytes());
        const QString a = opened.slideId(0), b = opened.slideId(1);
        const model::Presentation current = withSlideOrder(opened.presentation(), {b, a});
        PptxPatcher patcher = opened.patcher(current, diffOf(opened.presentation(), current));

        const QString used = PptxPackageFixture::slide(2);
        EXPECT_EQ(patcher.relsOf(used).ensure(PptxRelationshipTypes::hyperlink, QStringLiteral("https://x.example/"), true),
                  QStringLiteral("rId1"));
        (void)patcher.relsOf(QStringLiteral("ppt/unused.xml"));
        const PackageEdit edit = patcher.patch();

        const QStringList added = edit.addedNames();
        EXPECT_EQ(added, QStringList{QStringLiteral("ppt/slides/_rels/slide2.xml.rels")});
        const auto replacedTypes = edit.replacement(QStringLiteral("[Content_Types].xml"));
        const QString writtenTypes = QString::fromUtf8(
            replacedTypes ? *replacedTypes : opened.package.readBytes(QStringLiteral("[Content_Types].xml")));
        EXPECT_EQ(writtenTypes.contains(QStringLiteral("PartName=\"/ppt/slides/_rels/slide2.xml.rels\"")), !relsDefault);
        EXPECT_FALSE(writtenTypes.contains(QStringLiteral("unused")));
    }
}

TEST(PptxPatcherRels, WriterRefsLandInThePartsOwnRelationships)
{
    PptxPackageFixture fixture(2);
    fixture.put(QStringLiteral("ppt/media/image1.png"), "png");
    Opened opened(fixture.bytes());
    opened.document.anchors->mediaEntries.put(QStringLiteral("m1"), QStringLiteral("ppt/media/image1.png"));
    PptxPatcher patcher = opened.patcher(opened.presentation(), {});
    const QString slide = PptxPackageFixture::slide(1);
    PptxPatcher::PatchRefs& refs = patcher.refsFor(slide);
    EXPECT_EQ(&patcher.refsFor(slide), &refs);

    // rId1 is the slide's layout.
    const auto image = refs.image(QStringLiteral("m1"));
    const auto jump = refs.slide(opened.slideId(1));
    const auto web = refs.hyperlink(QStringLiteral("https://example.com/"));
    EXPECT_EQ(image, std::optional<QString>(QStringLiteral("rId2")));
    EXPECT_EQ(jump, std::optional<QString>(QStringLiteral("rId3")));
    EXPECT_EQ(web, std::optional<QString>(QStringLiteral("rId4")));
    EXPECT_EQ(refs.image(QStringLiteral("m1")), image);
    EXPECT_EQ(refs.image(QStringLiteral("unknown")), std::nullopt);
    EXPECT_EQ(refs.slide(QStringLiteral("no-such-slide")), std::nullopt);
    // A clip gets its video and media relationships, both to its one entry.
    EXPECT_EQ(refs.media(QStringLiteral("m1"), true), (PptxMediaIds{QStringLiteral("rId5"), QStringLiteral("rId6")}));
    EXPECT_EQ(refs.media(QStringLiteral("unknown"), true), std::nullopt);
    // Storing a placeholder poster needs the patch's package edit.
    EXPECT_THROW((void)refs.poster(true), std::logic_error);

    EXPECT_EQ(patcher.relsOf(slide).find(image)->attr(u"Target"), std::optional<QString>(QStringLiteral("../media/image1.png")));
    EXPECT_EQ(patcher.relationshipTarget(slide, image), std::optional<QString>(QStringLiteral("ppt/media/image1.png")));
    EXPECT_EQ(patcher.relationshipTarget(slide, jump), std::optional<QString>(QStringLiteral("ppt/slides/slide2.xml")));
    EXPECT_EQ(patcher.relationshipTarget(slide, web), std::nullopt);

    // A writer of the part numbers new shapes as the patch does.
    auto writer = patcher.partWriterFor(slide);
    EXPECT_EQ(writer->shapeId(QStringLiteral("fresh")), 2);
    EXPECT_EQ(patcher.shapeIdFor(slide, QStringLiteral("fresh")), 2);
}

TEST(PptxPatcherRels, FreshNamesSkipEveryNameInUse)
{
    PptxPackageFixture fixture(1);
    fixture.put(QStringLiteral("ppt/media/image1.png"), "png");
    Opened opened(fixture.bytes());
    opened.document.anchors->mediaEntries.put(QStringLiteral("m1"), QStringLiteral("ppt/media/image2.png"));
    opened.document.anchors->retiredParts.insert(QStringLiteral("ppt/media/image3.png"));
    PptxPatcher patcher = opened.patcher(opened.presentation(), {});
    const QString prefix = QStringLiteral("ppt/media/image");
    const QString png = QStringLiteral(".png");
    EXPECT_EQ(patcher.freshName(prefix, png), QStringLiteral("ppt/media/image4.png"));
    EXPECT_EQ(patcher.freshName(prefix, png), QStringLiteral("ppt/media/image4.png")); // nothing reserved
    patcher.report().added.insert(QStringLiteral("ppt/media/image4.png"));
    patcher.addXmlPart(QStringLiteral("ppt/media/image5.png"), makeNode<XElement>(QStringLiteral("x")),
                       QStringLiteral("image/png"));
    EXPECT_EQ(patcher.freshName(prefix, png), QStringLiteral("ppt/media/image6.png"));
    EXPECT_TRUE(patcher.nameTaken(QStringLiteral("PPT/MEDIA/IMAGE1.PNG"))); // package names ignore case
    EXPECT_FALSE(patcher.nameTaken(QStringLiteral("ppt/media/image6.png")));
}

TEST(PptxPatcherRels, ContentTypesOverridesAndDefaults)
{
    PptxPackageFixture fixture(1);
    Package probe = fixture.open();
    QString types = entryText(probe, QStringLiteral("[Content_Types].xml"));
    types.replace(QStringLiteral("<Types xmlns="), QStringLiteral("<ct:Types xmlns:ct="));
    types.replace(QStringLiteral("<Default "), QStringLiteral("<ct:Default "));
    types.replace(QStringLiteral("<Override "), QStringLiteral("<ct:Override "));
    types.replace(QStringLiteral("</Types>"), QStringLiteral("</ct:Types>"));
    fixture.put(QStringLiteral("[Content_Types].xml"), types.toUtf8());
    Opened opened(fixture.bytes());
    PptxPatcher patcher = opened.patcher(opened.presentation(), {});

    const auto childrenText = [&patcher] {
        QStringList out;
        for (const XNodePtr& child : patcher.contentTypesRoot()->childNodes()) {
            if (const auto* element = child->tryAs<XElement>())
                out.append(element->toXmlString());
        }
        return out;
    };
    const QStringList before = childrenText();
    patcher.setOverride(QStringLiteral("PPT/SLIDES/SLIDE1.XML"), QStringLiteral("x/changed"));
    patcher.setOverride(QStringLiteral("ppt/new.xml"), QStringLiteral("x/new"));
    patcher.ensureDefault(QStringLiteral("PNG"), QStringLiteral("x/png"));
    patcher.ensureDefault(QStringLiteral("wav"), QStringLiteral("audio/wav"));
    patcher.removeOverride(QStringLiteral("ppt/theme/THEME1.xml"));
    const QStringList after = childrenText();

    ASSERT_EQ(after.size(), before.size() + 1);
    EXPECT_TRUE(after.contains(QStringLiteral("<ct:Override PartName=\"/ppt/new.xml\" ContentType=\"x/new\"/>")));
    EXPECT_EQ(after.last(), QStringLiteral("<ct:Override PartName=\"/ppt/new.xml\" ContentType=\"x/new\"/>"));
    EXPECT_TRUE(after.contains(QStringLiteral("<ct:Override PartName=\"/ppt/slides/slide1.xml\" ContentType=\"x/changed\"/>")));
    EXPECT_EQ(after.filter(QStringLiteral("image/png")).size(), 1);
    EXPECT_TRUE(after.filter(QStringLiteral("theme1")).isEmpty());
    // The new default follows the last default.
    qsizetype lastDefault = -1;
    for (qsizetype i = 0; i < before.size(); ++i) {
        if (before[i].startsWith(QStringLiteral("<ct:Default")))
            lastDefault = i;
    }
    EXPECT_EQ(after[lastDefault + 1], QStringLiteral("<ct:Default Extension=\"wav\" ContentType=\"audio/wav\"/>"));
}

TEST(PptxPatcherRels, RemovingAPartMadeByThePatchForgetsIt)
{
    Opened opened(PptxPackageFixture(1).bytes());
    PptxPatcher patcher = opened.patcher(opened.presentation(), {});
    const QString made = QStringLiteral("ppt/extra/part1.xml");
    patcher.addXmlPart(made, makeNode<XElement>(QStringLiteral("x")), QStringLiteral("x/x"));
    (void)patcher.relsOf(made).ensure(QStringLiteral("t"), QStringLiteral("y"));
    patcher.removePart(made);
    EXPECT_FALSE(patcher.nameTaken(made));
    EXPECT_FALSE(patcher.contentTypesRoot()->toXmlString().contains(QStringLiteral("part1")));
}

// ---------------------------------------------------------------- slide removal and clean-up

TEST(PptxPatcher, RemovingASlideTakesItsPartsLinksAndWhatOnlyItUsed)
{
    PptxPackageFixture fixture(0);
    const QString shared = QStringLiteral("ppt/media/image1.png");
    const QString own = QStringLiteral("ppt/media/image2.png");
    fixture.put(shared, "shared");
    fixture.put(own, "own");
    const QString keep = fixture.addSlide(slideWith(shapeXml(2, "keep")));
    const QString gone = fixture.addSlide(slideWith(shapeXml(2, "gone")));
    fixture.relate(keep, PptxFixtureTypes::image, shared, QStringLiteral("rIdImg"));
    fixture.relate(gone, PptxFixtureTypes::image, shared, QStringLiteral("rIdImg"));
    fixture.relate(gone, PptxFixtureTypes::image, own, QStringLiteral("rIdOwn"));
    // The kept slide links to the removed one; a custom show and a section list it.
    const QString link = fixture.relate(keep, PptxFixtureTypes::slide, gone, QStringLiteral("rIdJump"));
    fixture.put(keep, slideWith("<p:sp><p:nvSpPr><p:cNvPr id=\"2\" name=\"Link\"><a:hlinkClick r:id=\"" + link.toUtf8()
                                + "\" action=\"ppaction://hlinksldjump\"/></p:cNvPr><p:cNvSpPr/><p:nvPr/></p:nvSpPr>"
                                  "<p:spPr/><p:txBody><a:bodyPr/><a:p><a:r><a:t>go</a:t></a:r></a:p></p:txBody></p:sp>"));
    const QString goneRel = fixture.presentation.slideRelationships[1];
    fixture.presentation.more = "<p:custShowLst><p:custShow name=\"S\" id=\"0\"><p:sldLst><p:sld r:id=\"" + goneRel.toUtf8()
        + "\"/></p:sldLst></p:custShow></p:custShowLst><p:extLst><p:ext uri=\"{521415D9-36F7-43E2-AB2F-B90AF26B5E84}\">"
          "<p14:sectionLst xmlns:p14=\"http://schemas.microsoft.com/office/powerpoint/2010/main\"><p14:section name=\"A\">"
          "<p14:sldIdLst><p14:sldId id=\"256\"/><p14:sldId id=\"257\"/></p14:sldIdLst></p14:section></p14:sectionLst>"
          "</p:ext></p:extLst>";
    Opened opened(fixture.bytes());
    const QString goneId = opened.slideId(1);
    const model::Presentation current = withoutSlide(opened.presentation(), goneId);
    PptxPatcher patcher = opened.patcher(current, diffOf(opened.presentation(), current));
    const PackageEdit edit = patcher.patch();

    const std::set<QString> removed{gone, QStringLiteral("ppt/slides/_rels/slide2.xml.rels"), own};
    EXPECT_EQ(edit.removedNames(), removed);
    EXPECT_EQ(patcher.report().removed, removed);
    EXPECT_EQ(patcher.report().collected, std::set<QString>{own});
    EXPECT_EQ(patcher.report().relationshipsRemoved, 0); // the two below go by name, not as unreferenced
    Package saved = formats::testing::openPackage(committed(edit));
    const QString presentation = entryText(saved, QStringLiteral("ppt/presentation.xml"));
    EXPECT_FALSE(presentation.contains(goneRel));
    EXPECT_FALSE(presentation.contains(QStringLiteral("<p14:sldId id=\"257\"/>")));
    EXPECT_TRUE(presentation.contains(QStringLiteral("<p14:sldId id=\"256\"/>")));
    EXPECT_FALSE(entryText(saved, QStringLiteral("ppt/_rels/presentation.xml.rels")).contains(goneRel));
    const QString keptSlide = entryText(saved, keep);
    EXPECT_FALSE(keptSlide.contains(QStringLiteral("hlinkClick")));
    EXPECT_TRUE(keptSlide.contains(QStringLiteral("<a:t>go</a:t>")));
    EXPECT_FALSE(entryText(saved, QStringLiteral("ppt/slides/_rels/slide1.xml.rels")).contains(QStringLiteral("rIdJump")));
    EXPECT_TRUE(saved.contains(shared));
    EXPECT_FALSE(entryText(saved, QStringLiteral("[Content_Types].xml")).contains(gone));
    const PptxDocument reread = PptxReader::read(saved);
    EXPECT_EQ(reread.presentation.slides().size(), 1U);

    // The removed slide is remembered with its parts; its names are never taken again.
    const PptxAnchors& next = *patcher.anchors();
    ASSERT_TRUE(next.retiredSlides.contains(goneId));
    const PptxRetiredSlide& retired = *next.retiredSlides.find(goneId);
    EXPECT_EQ(retired.slidePart, gone);
    EXPECT_TRUE(retired.entries.contains(own));
    EXPECT_TRUE(retired.entries.contains(QStringLiteral("ppt/slides/_rels/slide2.xml.rels")));
    EXPECT_FALSE(retired.entries.contains(shared));
    const auto goneObjects = opened.presentation().objectsOf(*opened.presentation().slide(goneId));
    ASSERT_EQ(retired.objects.size(), 1U);
    EXPECT_EQ(retired.objects[0]->id(), goneObjects.at(0)->id());
    EXPECT_TRUE(retired.elements.contains(goneObjects.at(0)->id()));
    EXPECT_TRUE(next.retiredParts.count(gone));
    EXPECT_FALSE(next.partOf.contains(goneId));
    PptxPatcher later(saved, patcher.anchors(), current, current, {}, {});
    EXPECT_EQ(later.freshName(QStringLiteral("ppt/slides/slide"), QStringLiteral(".xml")),
              QStringLiteral("ppt/slides/slide3.xml"));
}

TEST(PptxPatcher, RemovingASlideWithNotesRemovesBothPartsAndRemembersThem)
{
    PptxPackageFixture fixture(1);
    const QString slide = fixture.addSlide(slideWith(shapeXml(2, "body")));
    const QString notes = QStringLiteral("ppt/notesSlides/notesSlide1.xml");
    fixture.put(notes,
                formats::testing::pptxElement(
                    "p:notes", "<p:cSld><p:spTree>" + shapeXml(2, "spoken", "<p:ph type=\"body\" idx=\"1\"/>")
                        + "</p:spTree></p:cSld>"),
                QStringLiteral("application/vnd.openxmlformats-officedocument.presentationml.notesSlide+xml"));
    fixture.relate(slide, PptxFixtureTypes::notesSlide, notes);
    fixture.relate(notes, PptxFixtureTypes::slide, slide);
    Opened opened(fixture.bytes());
    const QString slideId = opened.slideId(1);
    ASSERT_TRUE(opened.document.anchors->notesParts.contains(slideId));
    const model::Presentation current = withoutSlide(opened.presentation(), slideId);
    PptxPatcher patcher = opened.patcher(current, diffOf(opened.presentation(), current));
    const PackageEdit edit = patcher.patch();

    const std::set<QString> removed{slide, notes, QStringLiteral("ppt/slides/_rels/slide2.xml.rels"),
                                    QStringLiteral("ppt/notesSlides/_rels/notesSlide1.xml.rels")};
    EXPECT_EQ(patcher.report().removed, removed);
    EXPECT_EQ(edit.removedNames(), removed);
    const PptxAnchors& next = *patcher.anchors();
    EXPECT_FALSE(next.notesParts.contains(slideId));
    EXPECT_FALSE(next.parts.contains(notes));
    const PptxRetiredSlide* retired = next.retiredSlides.find(slideId);
    ASSERT_NE(retired, nullptr);
    EXPECT_EQ(retired->notesPart, std::optional<QString>(notes));
    ASSERT_TRUE(retired->notesXml);
    EXPECT_EQ(retired->notesXml->sourceBytes(), opened.package.readBytes(notes));
    EXPECT_TRUE(retired->entries.contains(QStringLiteral("ppt/notesSlides/_rels/notesSlide1.xml.rels")));
    EXPECT_TRUE(retired->bodies.contains(QStringLiteral("notes:") + slideId));
    Package saved = formats::testing::openPackage(committed(edit));
    EXPECT_FALSE(entryText(saved, QStringLiteral("[Content_Types].xml")).contains(QStringLiteral("notesSlide1")));
    EXPECT_EQ(PptxReader::read(saved).presentation.slides().size(), 1U);
}

TEST(PptxPatcher, AReferenceThatDisappearsTakesItsRelationship)
{
    PptxPackageFixture fixture(0);
    const QString slide = fixture.addSlide(slideWith(
        "<p:sp><p:nvSpPr><p:cNvPr id=\"2\" name=\"Link\"><a:hlinkClick r:id=\"rIdWeb\"/></p:cNvPr><p:cNvSpPr/>"
        "<p:nvPr/></p:nvSpPr><p:spPr/></p:sp>"));
    fixture.relationships(slide).push_back({QStringLiteral("rIdWeb"), PptxRelationshipTypes::hyperlink,
                                            QStringLiteral("https://example.com/"), true});
    fixture.addSlide();
    Opened opened(fixture.bytes());
    const model::Presentation current = withSlideOrder(opened.presentation(), {opened.slideId(1), opened.slideId(0)});
    PptxPatcher patcher = opened.patcher(current, diffOf(opened.presentation(), current));
    // What an object step does to the link: the element goes.
    XElement* root = patcher.openPart(slide).root();
    for (XElement* element : root->descendants().toVector()) {
        if (element->localName() == u"hlinkClick") {
            const XNodePtr removed = element->parent()->remove(*element);
        }
    }
    const PackageEdit edit = patcher.patch();
    EXPECT_EQ(patcher.report().relationshipsRemoved, 1);
    EXPECT_TRUE(patcher.report().collected.empty());
    EXPECT_FALSE(QString::fromUtf8(*edit.replacement(QStringLiteral("ppt/slides/_rels/slide1.xml.rels")))
                     .contains(QStringLiteral("rIdWeb")));
}

TEST(PptxPatcher, RemovingTheOnlyShapeThatLinksTakesTheLinksRelationshipButASharedOneStays)
{
    // rIdOnly: one shape; rIdShared: two.
    Opened opened(linkedDeck(linkShapeXml(2, "rIdOnly") + linkShapeXml(3, "rIdShared") + linkShapeXml(4, "rIdShared")
                             + shapeXml(5, "text")));
    const model::Ref<model::Slide> first = opened.presentation().slides().front();
    const QStringList children = first->children();
    ASSERT_EQ(children.size(), 4);
    struct Case {
        int removed;
        int relationshipsRemoved;
        bool sharedStays;
    };
    for (const Case& c : {Case{0, 1, true}, Case{1, 0, true}, Case{3, 0, true}}) {
        SCOPED_TRACE(c.removed);
        QStringList kept = children;
        const QString gone = kept.takeAt(c.removed);
        const model::Presentation current = edited(opened.presentation(), {first->withChildren(kept)}, {gone});
        PptxPatcher patcher = opened.patcher(current, diffOf(opened.presentation(), current));
        const PackageEdit edit = patcher.patch();
        EXPECT_EQ(patcher.report().relationshipsRemoved, c.relationshipsRemoved);
        const auto rels = edit.replacement(QStringLiteral("ppt/slides/_rels/slide1.xml.rels"));
        const QString text = rels ? QString::fromUtf8(*rels) : entryText(opened.package, QStringLiteral("ppt/slides/_rels/slide1.xml.rels"));
        EXPECT_EQ(text.contains(QStringLiteral("rIdOnly")), c.removed != 0);
        EXPECT_EQ(text.contains(QStringLiteral("rIdShared")), c.sharedStays);
    }
}

TEST(PptxPatcher, OnASlideOfManyShapesTheShapeRemovedOrMovedIsTheOneAskedForAndOnlyItsLinkGoes)
{
    // Past a few hundred shapes the patch finds a shape's element through its
    // place in the slide's text rather than pairing every shape up front.
    constexpr int kFillers = 600;
    QByteArray shapes;
    for (int i = 0; i < kFillers; ++i)
        shapes += shapeXml(i + 2, "f" + QByteArray::number(i));
    // The links come last, far past the first shapes.
    shapes += linkShapeXml(kFillers + 2, "rIdOnly") + linkShapeXml(kFillers + 3, "rIdShared")
        + linkShapeXml(kFillers + 4, "rIdShared");
    QString slide;
    Opened opened(linkedDeck(shapes, &slide));
    const model::Ref<model::Slide> first = opened.presentation().slides().front();
    const QStringList children = first->children();
    ASSERT_EQ(children.size(), kFillers + 3);
    const QString relsName = QStringLiteral("ppt/slides/_rels/slide1.xml.rels");
    struct Case {
        const char* what;
        int removed;  // index of the shape taken away, or -1
        int moved;    // index of the shape moved right, or -1
        int relationshipsRemoved;
        const char* goneName; // the cNvPr name no longer written, if any
    };
    const Case cases[] = {
        {"the only link", kFillers, -1, 1, "name=\"Link\"><a:hlinkClick r:id=\"rIdOnly\""},
        {"one of two sharing a link", kFillers + 1, -1, 0, nullptr},
        {"a filler far down", 450, -1, 0, "name=\"Shape 452\""},
        {"a filler moved", -1, 500, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        model::Presentation current = opened.presentation();
        if (c.removed >= 0) {
            QStringList kept = children;
            const QString gone = kept.takeAt(c.removed);
            current = edited(current, {first->withChildren(kept)}, {gone});
        } else {
            const auto objects = opened.presentation().objectsOf(*first);
            const auto& frame = *objects.at(size_t(c.moved))->base().frame;
            current = edited(current, {objects.at(size_t(c.moved))->withFrame(frame.copyWith({.x = 777000}))});
        }
        PptxPatcher patcher = opened.patcher(current, diffOf(opened.presentation(), current));
        const PackageEdit edit = patcher.patch();
        EXPECT_EQ(patcher.report().relationshipsRemoved, c.relationshipsRemoved);
        const auto rels = edit.replacement(relsName);
        const QString relsText = rels ? QString::fromUtf8(*rels) : entryText(opened.package, relsName);
        EXPECT_EQ(relsText.contains(QStringLiteral("rIdOnly")), c.relationshipsRemoved == 0);
        EXPECT_TRUE(relsText.contains(QStringLiteral("rIdShared")));

        const QString written = QString::fromUtf8(*edit.replacement(slide));
        EXPECT_EQ(written.count(QStringLiteral("<p:sp>")), kFillers + 3 - (c.removed >= 0 ? 1 : 0));
        if (c.goneName) {
            EXPECT_FALSE(written.contains(QString::fromLatin1(c.goneName)));
        }
        if (c.moved >= 0) {
            // Only the shape asked for moved: its own name stands right before its new place.
            EXPECT_EQ(written.count(QStringLiteral("<a:off x=\"777000\"")), 1);
            const qsizetype at = written.indexOf(QStringLiteral("<a:off x=\"777000\""));
            const qsizetype named = written.lastIndexOf(QStringLiteral("name=\"Shape "), at);
            const QString name = QStringLiteral("name=\"Shape %1\"").arg(c.moved + 2);
            EXPECT_EQ(written.mid(named, name.size()), name);
        }
    }
}

TEST(PptxPatcher, MovingOneShapeOfAVeryLargeSlideLeavesTheOtherShapesUnread)
{
    // Past the size from which the reader leaves the shapes' insides unread.
    constexpr int kShapes = 40000;
    QByteArray shapes;
    for (int i = 0; i < kShapes; ++i)
        shapes += shapeXml(i + 2, "w" + QByteArray::number(i));
    PptxPackageFixture fixture(0);
    const QString slide = fixture.addSlide(slideWith(shapes));
    Opened opened(fixture.bytes());
    const auto objects = opened.presentation().objectsOf(*opened.presentation().slides().front());
    ASSERT_FALSE(objects.empty());
    const auto& frame = *objects.front()->base().frame;
    const model::Presentation current =
        edited(opened.presentation(), {objects.front()->withFrame(frame.copyWith({.x = frame.x() + 360000}))});
    // The patch lets go of the tree as opened before it writes the part: held
    // here, it shows what the patch read of it.
    const auto* held = opened.document.anchors->parts.find(slide);
    ASSERT_NE(held, nullptr);
    const std::shared_ptr<const XmlPart> part = *held;
    PptxPatcher patcher = opened.patcher(current, diffOf(opened.presentation(), current));
    const PackageEdit edit = patcher.patch();

    const XElement* tree = part->root()->element(PptxNamespaces::p, u"cSld")->element(PptxNamespaces::p, u"spTree");
    int shapesSeen = 0;
    int shapesRead = 0;
    for (const XElement* shape : tree->elements(PptxNamespaces::p, u"sp")) {
        ++shapesSeen;
        shapesRead += shape->childrenBuilt() ? 1 : 0;
    }
    EXPECT_EQ(shapesSeen, kShapes);
    // No more than the shapes the reader read (up to the objects limit):
    // reading every shape's insides is what made such a save hold several
    // times the memory of opening the deck.
    EXPECT_LE(shapesRead, int(objects.size()));
    const QString saved = QString::fromUtf8(*edit.replacement(slide));
    EXPECT_EQ(saved.count(QStringLiteral("<p:sp>")), kShapes);
    EXPECT_TRUE(saved.contains(QStringLiteral("<a:off x=\"360000\" y=\"0\"/>")));
}

TEST(PptxPatcher, MovingAShapeOfLongTextReadsNoneOfItsRunsAndTheNextSaveFindsItsElements)
{
    // A paragraph long enough that its runs are built only when asked for.
    QByteArray runs;
    for (int i = 0; i < 3000; ++i)
        runs += "<a:r><a:rPr lang=\"en-US\"/><a:t>w" + QByteArray::number(i) + " </a:t></a:r>";
    const QByteArray longShape =
        "<p:sp><p:nvSpPr><p:cNvPr id=\"2\" name=\"Long\"/><p:cNvSpPr txBox=\"1\"/><p:nvPr/></p:nvSpPr><p:spPr>"
        "<a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"100\" cy=\"100\"/></a:xfrm></p:spPr><p:txBody><a:bodyPr/>"
        "<a:p>" + runs + "</a:p></p:txBody></p:sp>";
    PptxPackageFixture fixture(0);
    const QString slide = fixture.addSlide(slideWith(longShape + shapeXml(3, "short")));
    Opened opened(fixture.bytes());
    const auto objects = opened.presentation().objectsOf(*opened.presentation().slides().front());
    ASSERT_EQ(objects.size(), 2U);
    const auto moved = [](const model::Presentation& deck, const model::Ref<model::SlideObject>& object, int64_t dx) {
        const auto& frame = *object->base().frame;
        return edited(deck, {object->withFrame(frame.copyWith({.x = frame.x() + dx}))});
    };
    const model::Presentation first = moved(opened.presentation(), objects[0], 360000);
    PptxPatcher patcher = opened.patcher(first, diffOf(opened.presentation(), first));
    const PackageEdit edit = patcher.patch();
    const QString written = QString::fromUtf8(*edit.replacement(slide));
    EXPECT_TRUE(written.contains(QStringLiteral("<a:off x=\"360000\" y=\"0\"/>")));
    EXPECT_EQ(written.count(QStringLiteral("<a:r>")), 3001);

    // Taken over to the file written, as the worker does once it read it back.
    Package saved = formats::testing::openPackage(committed(edit));
    PptxPatcher::settle(*std::const_pointer_cast<PptxAnchors>(patcher.anchors()), saved, nullptr);
    EXPECT_TRUE(patcher.anchors()->unsettled.empty());
    const auto* part = patcher.anchors()->parts.find(slide);
    ASSERT_NE(part, nullptr);
    const XElement* tree = (*part)->root()->element(PptxNamespaces::p, u"cSld")->element(PptxNamespaces::p, u"spTree");
    const XElement* paragraph = tree->element(PptxNamespaces::p, u"sp")
                                    ->element(PptxNamespaces::p, u"txBody")
                                    ->element(PptxNamespaces::a, u"p");
    ASSERT_NE(paragraph, nullptr);
    // The anchors of the text are those elements of the tree written.
    const XElement* const* body = patcher.anchors()->textBodies.find(objects[0]->id());
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(*body, paragraph->parent());
    const auto* paragraphs = patcher.anchors()->paragraphs.find(objects[0]->id());
    ASSERT_NE(paragraphs, nullptr);
    ASSERT_EQ(paragraphs->size(), 1U);
    EXPECT_EQ(paragraphs->front().second, paragraph);

    // The next save edits the elements the anchors of this one name.
    const auto again = first.objectsOf(*first.slides().front());
    model::Presentation second = moved(first, again[0], 360000);
    second = moved(second, second.objectsOf(*second.slides().front())[1], 720000);
    PptxPatcher next(saved, patcher.anchors(), first, second, diffOf(first, second), {});
    const PackageEdit nextEdit = next.patch();
    const QString rewritten = QString::fromUtf8(*nextEdit.replacement(slide));
    EXPECT_TRUE(rewritten.contains(QStringLiteral("name=\"Long\"/><p:cNvSpPr txBox=\"1\"/><p:nvPr/></p:nvSpPr><p:spPr>"
                                                  "<a:xfrm><a:off x=\"720000\" y=\"0\"/>")));
    EXPECT_TRUE(rewritten.contains(QStringLiteral("name=\"Shape 3\"/><p:cNvSpPr/><p:nvPr></p:nvPr></p:nvSpPr><p:spPr>"
                                                  "<a:xfrm><a:off x=\"720000\" y=\"0\"/>")));
    EXPECT_EQ(rewritten.count(QStringLiteral("<a:r>")), 3001);
    Package savedAgain = formats::testing::openPackage(committed(nextEdit));
    const PptxDocument reread = PptxReader::read(savedAgain);
    const auto back = reread.presentation.objectsOf(*reread.presentation.slides().front());
    ASSERT_EQ(back.size(), 2U);
    EXPECT_EQ(back[0]->base().frame->x(), 720000);
    EXPECT_EQ(back[1]->base().frame->x(), 720000);
}

TEST(PptxPatcher, APatchLetsGoOfBothTreesOfThePartItWritesAndOneTriedAgainReadsThePartAnew)
{
    PptxPackageFixture fixture(0);
    const QString slide = fixture.addSlide(slideWith(shapeXml(2, "a") + shapeXml(3, "b")));
    Opened opened(fixture.bytes());
    const auto objects = opened.presentation().objectsOf(*opened.presentation().slides().front());
    ASSERT_FALSE(objects.empty());
    const auto& frame = *objects.front()->base().frame;
    const model::Presentation current =
        edited(opened.presentation(), {objects.front()->withFrame(frame.copyWith({.x = frame.x() + 360000}))});
    PptxPatcher patcher = opened.patcher(current, diffOf(opened.presentation(), current));
    const PackageEdit edit = patcher.patch();
    ASSERT_TRUE(edit.replacement(slide));
    EXPECT_TRUE(QString::fromUtf8(*edit.replacement(slide)).contains(QStringLiteral("<a:off x=\"360000\" y=\"0\"/>")));

    // Both trees go with the patch, the one the part was read into before
    // the new text is written: until the written text is read back, the next
    // anchors hold no tree of the part, nor does the open document, whose
    // anchors wait as places in the text it was read from.
    EXPECT_EQ(opened.document.anchors->parts.find(slide), nullptr);
    EXPECT_EQ(patcher.anchors()->parts.find(slide), nullptr);
    ASSERT_EQ(patcher.anchors()->unsettled.size(), 1U);
    EXPECT_EQ(patcher.anchors()->unsettled.front().name, slide);
    const PptxAnchors* anchors = opened.document.anchors.get();
    ASSERT_NE(anchors, nullptr);
    ASSERT_EQ(anchors->unsettled.size(), 1U);
    EXPECT_EQ(anchors->unsettled.front().name, slide);

    // Patched again from the open document, as after a save that failed, the
    // part is read from the package once more and written the same.
    PptxPatcher again = opened.patcher(current, diffOf(opened.presentation(), current));
    const PackageEdit second = again.patch();
    ASSERT_TRUE(second.replacement(slide));
    EXPECT_EQ(*second.replacement(slide), *edit.replacement(slide));
    EXPECT_TRUE(anchors->unsettled.size() == 1U && anchors->unsettled.front().name == slide);
}

TEST(PptxPatcher, AnAnchorTheWrittenTextCannotHoldGoesOverToTheWorkingTree)
{
    // Two shapes of one style markup: the style the reader makes of it is an
    // element of its own, which the written text does not hold.
    const QByteArray style = "<p:style><a:lnRef idx=\"1\"><a:schemeClr val=\"accent1\"/></a:lnRef><a:fillRef idx=\"3\">"
                             "<a:schemeClr val=\"accent1\"/></a:fillRef><a:effectRef idx=\"2\"><a:schemeClr "
                             "val=\"accent1\"/></a:effectRef><a:fontRef idx=\"minor\"><a:schemeClr val=\"lt1\"/>"
                             "</a:fontRef></p:style>";
    const auto styled = [&style](int id) {
        return QByteArray(shapeXml(id, "s" + QByteArray::number(id))).replace("</p:spPr>", "</p:spPr>" + style);
    };
    PptxPackageFixture fixture(0);
    const QString slide = fixture.addSlide(slideWith(styled(2) + styled(3) + shapeXml(4, "plain")));
    Opened opened(fixture.bytes());
    ASSERT_EQ(opened.document.anchors->styles.size(), 1U);
    const model::Ref<model::Slide> first = opened.presentation().slides().front();
    QStringList kept = first->children();
    ASSERT_EQ(kept.size(), 3);
    const QString gone = kept.takeFirst();
    const model::Presentation current = edited(opened.presentation(), {first->withChildren(kept)}, {gone});
    PptxPatcher patcher = opened.patcher(current, diffOf(opened.presentation(), current));
    const PackageEdit edit = patcher.patch();
    ASSERT_TRUE(edit.replacement(slide));
    EXPECT_FALSE(QString::fromUtf8(*edit.replacement(slide)).contains(QStringLiteral("name=\"Shape 2\"")));

    // The anchors of the part wait for no written text: those of the tree as
    // opened, which went before the part was written, point into the working
    // tree the next anchors hold.
    EXPECT_TRUE(patcher.anchors()->unsettled.empty());
    const auto* part = patcher.anchors()->parts.find(slide);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(opened.document.anchors->parts.find(slide), nullptr);
    for (const QString& id : kept) {
        const XElement* const* element = patcher.anchors()->elements.find(id);
        ASSERT_NE(element, nullptr);
        ASSERT_NE(*element, nullptr);
        EXPECT_EQ(patcher.anchors()->partNameOf(**element), slide);
    }

    // The next save edits the elements those anchors name.
    Package saved = formats::testing::openPackage(committed(edit));
    const auto left = current.objectsOf(*current.slides().front());
    ASSERT_EQ(left.size(), 2U);
    const auto& frame = *left[1]->base().frame;
    const model::Presentation moved = edited(current, {left[1]->withFrame(frame.copyWith({.x = 720000}))});
    PptxPatcher next(saved, patcher.anchors(), current, moved, diffOf(current, moved), {});
    const PackageEdit nextEdit = next.patch();
    ASSERT_TRUE(nextEdit.replacement(slide));
    const QString rewritten = QString::fromUtf8(*nextEdit.replacement(slide));
    EXPECT_TRUE(rewritten.contains(QStringLiteral("name=\"Shape 4\"/><p:cNvSpPr/><p:nvPr></p:nvPr></p:nvSpPr><p:spPr>"
                                                  "<a:xfrm><a:off x=\"720000\" y=\"0\"/>")))
        << qPrintable(rewritten);
    EXPECT_EQ(rewritten.count(QStringLiteral("<p:style>")), 1);
}

// ---------------------------------------------------------------- application properties

namespace {

const QString kExtendedPropertiesType =
    QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/extended-properties");

QByteArray titleShape(const QByteArray& text)
{
    return shapeXml(2, text, "<p:ph type=\"title\"/>");
}

// heading pairs as (name, count), titles as the lpstr texts.
QByteArray appXml(const std::vector<std::pair<QByteArray, int>>& pairs, const QByteArrayList& titles,
                  int slides = 3, int hidden = 0)
{
    QByteArray out = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><Properties "
                     "xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\" "
                     "xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\">"
                     "<Slides>" + QByteArray::number(slides) + "</Slides><HiddenSlides>" + QByteArray::number(hidden)
        + "</HiddenSlides>";
    if (!pairs.empty()) {
        out += "<HeadingPairs><vt:vector size=\"" + QByteArray::number(qsizetype(pairs.size() * 2))
            + "\" baseType=\"variant\">";
        for (const auto& [name, count] : pairs)
            out += "<vt:variant><vt:lpstr>" + name + "</vt:lpstr></vt:variant><vt:variant><vt:i4>"
                + QByteArray::number(count) + "</vt:i4></vt:variant>";
        out += "</vt:vector></HeadingPairs><TitlesOfParts><vt:vector size=\"" + QByteArray::number(titles.size())
            + "\" baseType=\"lpstr\">";
        for (const QByteArray& title : titles)
            out += "<vt:lpstr>" + title + "</vt:lpstr>";
        out += "</vt:vector></TitlesOfParts>";
    }
    return out + "<Company>Keep</Company></Properties>";
}

} // namespace

TEST(PptxAppProperties, CountsAndTitlesFollowTheSlides)
{
    // Three slides titled A, B and an untitled one whose stored title is "Untitled".
    const auto build = [](const QByteArray& app) {
        PptxPackageFixture fixture(0);
        fixture.addSlide(slideWith(titleShape("A")));
        fixture.addSlide(slideWith(titleShape("B")));
        fixture.addSlide(slideWith(shapeXml(2, "no title")));
        fixture.put(QStringLiteral("docProps/app.xml"), app,
                    QStringLiteral("application/vnd.openxmlformats-officedocument.extended-properties+xml"));
        fixture.relate(QString(), kExtendedPropertiesType, QStringLiteral("docProps/app.xml"));
        return fixture.bytes();
    };
    const QByteArray usual = appXml({{"Fonts", 1}, {"Theme", 1}, {"Slide Titles", 3}},
                                    {"Calibri", "Office", "A stored", "B stored", "Untitled"});
    struct Case {
        const char* what;
        QByteArray app;
        std::function<model::Presentation(const Opened&)> edit;
        QByteArray expected; // the part afterwards; empty: not rewritten
    };
    const auto reorder = [](const Opened& o) {
        return withSlideOrder(o.presentation(), {o.slideId(2), o.slideId(0), o.slideId(1)});
    };
    const auto drop = [](const Opened& o) { return withoutSlide(o.presentation(), o.slideId(0)); };
    const std::vector<Case> cases{
        {"reordered titles move with their slides", usual, reorder,
         appXml({{"Fonts", 1}, {"Theme", 1}, {"Slide Titles", 3}},
                {"Calibri", "Office", "Untitled", "A stored", "B stored"})},
        {"a removed slide takes its title", usual, drop,
         appXml({{"Fonts", 1}, {"Theme", 1}, {"Slide Titles", 2}}, {"Calibri", "Office", "B stored", "Untitled"}, 2)},
        {"no heading layout: only the counts", appXml({}, {}), drop, appXml({}, {}, 2)},
        {"counts that do not add up drop both lists", appXml({{"Fonts", 1}, {"Slide Titles", 3}}, {"Calibri", "A"}),
         reorder, "removed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Opened opened(build(c.app));
        const model::Presentation current = c.edit(opened);
        PptxPatcher patcher = opened.patcher(current, diffOf(opened.presentation(), current));
        const PackageEdit edit = patcher.patch();
        const auto written = edit.replacement(QStringLiteral("docProps/app.xml"));
        ASSERT_TRUE(written);
        const XmlPart part = XmlPart::parse(QStringLiteral("app"), *written);
        if (c.expected == "removed") {
            EXPECT_FALSE(QString::fromUtf8(*written).contains(QStringLiteral("HeadingPairs")));
            EXPECT_FALSE(QString::fromUtf8(*written).contains(QStringLiteral("TitlesOfParts")));
            EXPECT_TRUE(QString::fromUtf8(*written).contains(QStringLiteral("<Company>Keep</Company>")));
            continue;
        }
        const XmlPart expected = XmlPart::parse(QStringLiteral("app"), c.expected);
        EXPECT_EQ(part.root()->toXmlString(), expected.root()->toXmlString());
    }
}

// A title holding a line break is listed on one line: a space stands for the break,
// as it does between two paragraphs of the title.
TEST(PptxAppProperties, ATitleWithALineBreakIsListedWithASpace)
{
    PptxPackageFixture fixture(0);
    fixture.addSlide(slideWith(titleShape("A")));
    fixture.put(QStringLiteral("docProps/app.xml"), appXml({{"Theme", 1}, {"Slide Titles", 1}}, {"Office", "A"}, 1),
                QStringLiteral("application/vnd.openxmlformats-officedocument.extended-properties+xml"));
    fixture.relate(QString(), kExtendedPropertiesType, QStringLiteral("docProps/app.xml"));
    Opened opened(fixture.bytes());
    const model::Presentation& base = opened.presentation();
    model::Ref<model::ShapeObject> title;
    for (const auto& object : base.objectsOf(*base.slides().at(0)))
        if (object->base().placeholder && object->is<model::ShapeObject>())
            title = std::static_pointer_cast<const model::ShapeObject>(object);
    ASSERT_TRUE(title && title->text());
    const auto edits = model::BodyTextEdits::forBody(*title->text());
    const qsizetype end = model::BodyTextEdits::length(*title->text()->content);
    const auto content = edits.replace(title->text()->content, 0, end, QStringLiteral("First\u2028line\nSecond"),
                                       edits.styleAt(*title->text()->content, 0, model::RunProps::empty()));
    const model::Presentation current =
        edited(base, {title->withText(model::TextBody::withContent(title->text(), content))});
    ASSERT_EQ(PptxAppProperties::slideTitle(current, *current.slides().at(0)), QStringLiteral("First line Second"));
    XmlPart part = XmlPart::parse(QStringLiteral("app"), appXml({{"Theme", 1}, {"Slide Titles", 1}}, {"Office", "A"}, 1));
    EXPECT_TRUE(PptxAppProperties::patch(*part.root(), base, current));
    EXPECT_TRUE(QString::fromUtf8(part.bytes()).contains(QStringLiteral("<vt:lpstr>First line Second</vt:lpstr>")))
        << part.bytes().toStdString();
}

TEST(PptxAppProperties, ANewSlideWithoutTitleTakesTheStoredUntitledTextOrNothing)
{
    struct Case {
        const char* what;
        bool untitledSlide;
        QByteArray app;
        QByteArray expected;
    };
    const std::vector<Case> cases{
        {"an untitled slide gives its stored text", true,
         appXml({{"Fonts", 3}, {"Theme", 1}, {"Slide Titles", 2}}, {"F1", "F2", "F3", "Office", "A stored", "Untitled"}, 2, 0),
         appXml({{"Fonts", 3}, {"Theme", 1}, {"Slide Titles", 3}},
                {"F1", "F2", "F3", "Office", "A stored", "Untitled", "Untitled"}, 3, 0)},
        {"without one, the empty text", false,
         appXml({{"Fonts", 2}, {"Theme", 1}, {"Slide Titles", 1}}, {"F1", "F2", "Office", "A stored"}, 1, 0),
         appXml({{"Fonts", 2}, {"Theme", 1}, {"Slide Titles", 2}}, {"F1", "F2", "Office", "A stored", ""}, 2, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PptxPackageFixture fixture(0);
        fixture.addSlide(slideWith(titleShape("A")));
        if (c.untitledSlide)
            fixture.addSlide(slideWith(shapeXml(2, "plain")));
        Opened opened(fixture.bytes());
        const model::Presentation& base = opened.presentation();
        const auto added = base.slide(opened.slideId(0))->copyWith({.children = QStringList{}, .id = QStringLiteral("s_new")});
        QStringList order = rootOf(base)->slideIds();
        order.append(added->id());
        std::vector<model::EntityRef> entities;
        for (const model::EntityRef& entity : base.entities())
            entities.push_back(entity->id() == model::Presentation::rootId()
                                   ? model::EntityRef(rootOf(base)->copyWith({.slideIds = order}))
                                   : entity);
        entities.push_back(added);
        const model::Presentation current = model::Presentation::fromEntities(entities);
        EXPECT_TRUE(PptxAppProperties::changed(base, current));
        EXPECT_FALSE(PptxAppProperties::changed(base, base));

        XmlPart part = XmlPart::parse(QStringLiteral("app"), c.app);
        EXPECT_TRUE(PptxAppProperties::patch(*part.root(), base, current));
        const XmlPart written = XmlPart::parse(QStringLiteral("app"), part.bytes());
        const XmlPart expected = XmlPart::parse(QStringLiteral("app"), c.expected);
        EXPECT_EQ(written.root()->toXmlString(), expected.root()->toXmlString());
    }
}

// ---------------------------------------------------------------- the save through the codec and the worker

// A new master (with its layout, on the deck's theme) is the one change of
// the document's masters without an in-place form, and the refusal names it
// whatever else changed beside it.
TEST(PptxPatcher, ANewMasterRefusesNamingTheMaster)
{
    Opened opened(PptxPackageFixture(1).bytes());
    const model::Presentation& base = opened.presentation();
    const auto master = base.masters().front();
    const auto newMaster = model::makeRef<model::Master>(QStringLiteral("master-new"), QStringLiteral("Second"),
                                                         master->themeId(), model::ColorMap{}, nullptr, QStringList{},
                                                         QStringList{QStringLiteral("layout-new")});
    const auto newLayout = model::makeRef<model::Layout>(QStringLiteral("layout-new"), newMaster->id());
    const auto root = rootOf(base);
    std::vector<model::EntityRef> entities{newMaster, newLayout};
    for (const model::EntityRef& entity : base.entities())
        entities.push_back(entity->id() == root->id()
                               ? model::EntityRef(root->copyWith(
                                     {.masterIds = QStringList(root->masterIds()) << newMaster->id()}))
                               : entity);
    const model::Presentation current = model::Presentation::fromEntities(entities);
    PptxPatcher patcher = opened.patcher(current, diffOf(base, current));
    try {
        (void)patcher.patch();
        ADD_FAILURE() << "patched";
    } catch (const PptxPatchUnsupported& refusal) {
        EXPECT_EQ(refusal.entityId(), newMaster->id());
    }
}

TEST(PptxCodecSave, ARefusalFailsUnsupportedAndTheWorkerCanGenerateInstead)
{
    installFormatCodecs();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("deck.pptx"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(PptxPackageFixture(2).bytes());
    }
    const auto readFile = [&path] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray original = readFile();
    auto actor = DocumentActor::spawn();
    const OpenResult opened = actor->open(path).result.get();
    const model::Presentation& base = opened.presentation;
    const auto slide = base.slides()[0];

    // A footer the slide never had has no in-place form: the save fails and the file stays.
    const auto root = base.require<model::DocumentRoot>(model::Presentation::rootId());
    const model::Presentation hidden =
        edited(base, {root->copyWith({.metadata = root->metadata().copyWith(QStringLiteral("Relatório"))}),
                      slide->copyWith({.footer = model::SlideFooter{.showSlideNumber = true}})});
    try {
        (void)actor->save(CodecSaveRequest{diffOf(base, hidden), {}, {}, {}}).result.get();
        ADD_FAILURE() << "saved";
    } catch (const ActorFailure& failure) {
        EXPECT_EQ(failure.code(), ActorErrorCode::unsupported);
        EXPECT_EQ(failure.detail(), std::optional<QString>(slide->id()));
    }
    EXPECT_EQ(readFile(), original);

    // The fallback: the whole package written anew from the document.
    const QString generated = dir.filePath(QStringLiteral("generated.pptx"));
    (void)actor->convert(generated, CodecConvertRequest{QStringLiteral("pptx"), diffOf(base, hidden), {}, {}})
        .result.get();
    {
        Package package = openPackageFile(generated);
        const PptxDocument reread = PptxReader::read(package);
        ASSERT_EQ(reread.presentation.slides().size(), 2U);
        EXPECT_EQ(reread.presentation.require<model::DocumentRoot>(model::Presentation::rootId())->metadata().title,
                  QStringLiteral("Relatório"));
    }

    // A change with an in-place form is saved in place and checked by reading back.
    const model::Presentation reordered = withSlideOrder(base, {base.slides()[1]->id(), slide->id()});
    (void)actor->save(CodecSaveRequest{diffOf(base, reordered), {}, {}, {}}).result.get();
    EXPECT_NE(readFile(), original);
    {
        Package package = openPackageFile(path);
        const PptxDocument reread = PptxReader::read(package);
        ASSERT_EQ(reread.presentation.slides().size(), 2U);
        EXPECT_EQ(package.readBytes(QStringLiteral("ppt/slides/slide1.xml")),
                  formats::testing::openPackage(original).readBytes(QStringLiteral("ppt/slides/slide1.xml")));
    }
    actor->close();
    installDocumentCodecs({});
}

TEST(PptxCodecSave, ARetryAfterAFailedSaveAndTheSaveAfterItPatchTheElementsTheirAnchorsName)
{
    installFormatCodecs();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    PptxPackageFixture fixture(0);
    const QString slide = fixture.addSlide(slideWith(shapeXml(2, "a") + shapeXml(3, "b") + shapeXml(4, "c")));
    const QByteArray original = fixture.bytes();
    const auto fileAt = [&dir](const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            throw std::runtime_error("cannot write the test deck");
        return path;
    };
    const auto slideOf = [&slide](const QString& path) {
        Package package = openPackageFile(path);
        const QByteArray bytes = package.readBytes(slide);
        package.close();
        return bytes;
    };
    const auto moved = [](const model::Presentation& deck, size_t index, int64_t dx) {
        const auto object = deck.objectsOf(*deck.slides().front()).at(index);
        const auto& frame = *object->base().frame;
        return edited(deck, {object->withFrame(frame.copyWith({.x = frame.x() + dx}))});
    };
    const auto typed = [](const model::Presentation& deck, size_t index) {
        const auto& shape = static_cast<const model::ShapeObject&>(*deck.objectsOf(*deck.slides().front()).at(index));
        const auto body = shape.text();
        const auto edits = model::BodyTextEdits::forBody(*body);
        const qsizetype end = model::BodyTextEdits::length(*body->content);
        const auto props = edits.styleAt(*body->content, end, model::RunProps::empty());
        return edited(deck, {shape.withText(model::TextBody::withContent(
                                body, edits.replace(body->content, end, end, QStringLiteral("Pellavo"), props)))});
    };
    const QString path = fileAt(QStringLiteral("deck.pptx"), original);
    auto actor = DocumentActor::spawn();
    const model::Presentation base = actor->open(path).result.get().presentation;
    const model::Presentation first = moved(base, 1, 360000);
    // A shape the first save copied whole is moved, and another one's text typed into.
    const model::Presentation second = typed(moved(first, 2, 720000), 0);

    // Failing after its check read the file written, the save leaves the file;
    // tried again, it saves the same change.
    auto failed = actor->save(CodecSaveRequest{diffOf(base, first), {}, {}, {}}, std::nullopt, std::nullopt,
                              SaveFault{SavePoint{SaveStep::metadata, false}, SaveFaultKind::throwError})
                      .result;
    try {
        (void)failed.get();
        ADD_FAILURE() << "saved";
    } catch (const ActorFailure& failure) {
        EXPECT_EQ(failure.step(), SaveStep::metadata);
    }
    EXPECT_EQ(slideOf(path), formats::testing::openPackage(original).readBytes(slide));
    (void)actor->save(CodecSaveRequest{diffOf(base, first), {}, {}, {}}).result.get();
    // The save after it goes through the anchors its check's read gave.
    (void)actor->save(CodecSaveRequest{diffOf(first, second), {}, {}, {}}).result.get();
    actor->close();

    // The same slide as both changes saved at once over the first file.
    const QString once = fileAt(QStringLiteral("once.pptx"), original);
    auto other = DocumentActor::spawn();
    (void)other->open(once).result.get();
    (void)other->save(CodecSaveRequest{diffOf(base, second), {}, {}, {}}).result.get();
    other->close();
    const QString twice = QString::fromUtf8(slideOf(path));
    EXPECT_EQ(twice, QString::fromUtf8(slideOf(once)));
    EXPECT_EQ(twice.count(QStringLiteral("<a:off x=\"360000\" y=\"0\"/>")), 1) << qPrintable(twice);
    EXPECT_EQ(twice.count(QStringLiteral("<a:off x=\"720000\" y=\"0\"/>")), 1) << qPrintable(twice);
    EXPECT_EQ(twice.count(QStringLiteral("Pellavo")), 1) << qPrintable(twice);
    installDocumentCodecs({});
}

TEST(PptxCodecSave, OtherAnchorsAreInternalAndACancelCountsAfterThePatch)
{
    PptxPackageFixture fixture(2);
    Opened opened(fixture.bytes());
    PptxCodec codec;
    const CancelToken token;
    const CodecDocument foreign{opened.presentation(), std::make_shared<CodecAnchors>(), {}};
    try {
        (void)codec.patch(opened.package, foreign, opened.presentation(), {}, token, {});
        ADD_FAILURE() << "patched";
    } catch (const ActorFailure& failure) {
        EXPECT_EQ(failure.code(), ActorErrorCode::internal);
    }

    const CodecDocument document{opened.presentation(), opened.document.anchors, {}};
    const model::Presentation current =
        withSlideOrder(opened.presentation(), {opened.slideId(1), opened.slideId(0)});
    CancelToken cancelled;
    cancelled.cancel();
    try {
        (void)codec.patch(opened.package, document, current, diffOf(opened.presentation(), current), cancelled, {});
        ADD_FAILURE() << "patched";
    } catch (const ActorFailure& failure) {
        EXPECT_EQ(failure.code(), ActorErrorCode::cancelled);
    }

    const CodecSave saved = codec.patch(opened.package, document, current, diffOf(opened.presentation(), current), token, {});
    EXPECT_EQ(saved.edit.replacedNames(), QStringList{QStringLiteral("ppt/presentation.xml")});
    EXPECT_TRUE(dynamic_cast<const PptxAnchors*>(saved.document.anchors.get()));
    EXPECT_NE(saved.document.anchors.get(), opened.document.anchors.get());
}

} // namespace pptx_patcher_test
