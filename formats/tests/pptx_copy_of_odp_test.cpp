// PPTX copies of decks another program made in ODP. The decks are not part of the
// project: the tests skip when the shared data is absent.
#include "bench/deck_diff.h"
#include "formats/actor/codec_handler.h"
#include "formats/actor/document_actor.h"
#include "formats/actor/pptx_codec.h"
#include "formats/codec/drawn_face_lines.h"
#include "formats/convert/conversion.h"
#include "formats/package/package.h"
#include "formats/zip/byte_source.h"
#include "formats/xml/xml_part.h"
#include "formats/xml/xml_tree.h"
#include "model/document/change.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/media/media_item.h"
#include "model/objects/placeholder.h"
#include "model/objects/shape_object.h"
#include "model/objects/table_object.h"
#include "model/resolve/resolved_body.h"
#include "model/resolve/resolved_object.h"
#include "model/resolve/resolved_table.h"
#include "model/resolve/resolver.h"
#include "model/text/text_body.h"
#include "model/text/text_edits.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace pptx_copy_of_odp_test {

using namespace pellavo;
using namespace pellavo::formats;

// placeholderOf and placeholdersOf match elements by namespace URI and local name, so the prefixes
// a part binds do not matter to them.
const QString kPml = QStringLiteral("http://schemas.openxmlformats.org/presentationml/2006/main");
const QString kDml = QStringLiteral("http://schemas.openxmlformats.org/drawingml/2006/main");
const QString kRel = QStringLiteral("http://schemas.openxmlformats.org/package/2006/relationships");
// Looked up later as one unbroken substring of a shape's serialised XML. It therefore holds no
// character that XML would escape, and the lookup needs the writer to keep it whole in one run.
const QString kSentence = QStringLiteral("A long sentence typed into the body of the second slide, long enough to wrap "
                                         "over two lines of the placeholder");

// Gives the first placeholder object of the body family that is also a shape, or null when the
// slide has none. The type test comes before the static cast, because a placeholder of the body
// family may hold an object of another kind.
model::Ref<model::ShapeObject> bodyPlaceholder(const model::Presentation& deck, const model::Slide& slide)
{
    // The placeholder field is dereferenced without a test, which relies on placeholderObjects
    // handing out objects that carry one.
    for (const auto& object : deck.placeholderObjects(slide))
        if (object->base().placeholder->family() == model::PlaceholderFamily::body && object->is<model::ShapeObject>())
            return std::static_pointer_cast<const model::ShapeObject>(object);
    return nullptr;
}

// Adds the sentence after the shape's text and returns the result as a new presentation. The deck
// passed in stays as it was, which matters because the caller diffs the two afterwards.
model::Presentation typed(const model::Presentation& deck, const model::ShapeObject& shape)
{
    // A placeholder may have no text body yet. The empty body gives the edit something to work on.
    const auto body = shape.text() ? shape.text() : model::TextBody::empty();
    const auto edits = model::BodyTextEdits::forBody(*body);
    // Start and end of the replaced range are both this length, so the replacement removes
    // nothing: with 5 positions in the body, range 5 to 5 puts the sentence after them.
    const qsizetype end = model::BodyTextEdits::length(*body->content);
    // The style is taken at the insertion point, so the new run continues the look found there
    // instead of bringing its own.
    const auto props = edits.styleAt(*body->content, end, model::RunProps::empty());
    const auto content = edits.replace(body->content, end, end, kSentence, props);
    const auto after = shape.withText(model::TextBody::withContent(body, content));
    // A change entry pairs the object as the deck holds it now with its successor under the same
    // id, so the id of the placeholder stays valid in the edited deck.
    return deck.apply(model::Change({{shape.id(), deck.find<model::ShapeObject>(shape.id()), after}},
                                    model::ChangeName(model::EditName::typing)));
}

// Elements are reached from the part by plain pointer, so a caller that walks them keeps the
// returned part alive meanwhile.
XmlPart partOf(const Package& package, const QString& name)
{
    return XmlPart::parse(name, package.readBytes(name));
}

// The part a relationship of the given type points at, from a part's folder.
QString related(const Package& package, const QString& part, QStringView type)
{
    // For "ppt/slides/slide2.xml" the folder is "ppt/slides" and the relationships are read from
    // "ppt/slides/_rels/slide2.xml.rels". A target such as "../slideLayouts/slideLayout1.xml" is
    // joined to that folder and cleaned to "ppt/slideLayouts/slideLayout1.xml".
    const qsizetype slash = part.lastIndexOf(u'/');
    const QString rels = part.left(slash) + QStringLiteral("/_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
    const XmlPart relations = partOf(package, rels);
    // The type is compared by its ending, so callers pass the last segment with its slash, as in
    // "/slideLayout"; the slash keeps a longer name with the same ending from matching. The first
    // match wins, and a relationship without a type counts as an empty string.
    for (const XElement* relation : relations.root()->descendants())
        if (relation->localName() == u"Relationship" && relation->attribute(u"", u"Type").value_or(QString()).endsWith(type))
            return QDir::cleanPath(part.left(slash) + u'/' + relation->attribute(u"", u"Target").value_or(QString()));
    // An empty name means that no relationship of this type exists.
    return {};
}

// Holds copies of the attribute texts, so a value outlives the XmlPart it was read from. The first
// test needs that: it keeps one after the slide part has gone out of scope.
struct Placeholder {
    QString type; // "body" when the file leaves it out
    // Kept as text, and "0" when the element has no idx, so a missing index and a written zero
    // compare equal.
    QString index;
    bool placed = false; // carries a transform of its own
};

// The placeholder a shape element stands for; none when it is no placeholder.
std::optional<Placeholder> placeholderOf(const XElement& shape)
{
    // The p:ph element and the transform sit in different branches of the shape, so one walk
    // gathers them separately and joins them at the end. Setting the flag on the result during the
    // walk would tie the answer to the order of the two.
    std::optional<Placeholder> found;
    bool placed = false;
    for (const XElement* e : shape.descendants()) {
        if (e->namespaceUri() == kPml && e->localName() == u"ph")
            found = Placeholder{e->attribute(u"", u"type").value_or(QStringLiteral("body")),
                                e->attribute(u"", u"idx").value_or(QStringLiteral("0"))};
        // The namespace counts here: a transform in the PresentationML namespace, as graphic
        // frames have, does not mark the shape as placed.
        placed = placed || (e->namespaceUri() == kDml && e->localName() == u"xfrm");
    }
    if (found)
        found->placed = placed;
    return found;
}

// Collects from p:sp elements at whatever depth, in document order. Pictures and graphic frames
// that fill a placeholder are not listed.
std::vector<Placeholder> placeholdersOf(const XmlPart& part)
{
    std::vector<Placeholder> out;
    for (const XElement* shape : part.root()->descendants())
        if (shape->namespaceUri() == kPml && shape->localName() == u"sp")
            if (const auto found = placeholderOf(*shape))
                out.push_back(*found);
    return out;
}

// Text typed into a slide's placeholder is drawn by PPTX readers that look for its
// placeholder on the slide's layout (as the commercial program and the other office
// program do) with the look the ODP gives it.
TEST(PptxCopyOfOdp, TextTypedIntoAPlaceholderFindsItsPlaceholderOnTheLayout)
{
    // PELLAVO_SHARED_DATA has to be a string literal supplied by the build, since the path is
    // formed by joining adjacent literals.
    const QString source = QStringLiteral(PELLAVO_SHARED_DATA "/odp-native/Focus.odp");
    if (!QFileInfo::exists(source))
        GTEST_SKIP() << "no " << source.toStdString();
    // Codecs are installed before an actor is spawned to open or convert a deck; the other tests
    // keep the same order.
    installFormatCodecs();
    // Deletes the folder and the copy when it goes out of scope. Being declared before the actors
    // and the package, it is destroyed after them, so the file is not removed while they still
    // exist.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString copy = dir.filePath(QStringLiteral("Focus.pptx"));

    auto actor = DocumentActor::spawn();
    const model::Presentation opened = actor->open(source).result.get().presentation;
    const auto slides = opened.slides();
    // Guards the unchecked index of the second slide below.
    ASSERT_GE(slides.size(), 2U);
    const auto placeholder = bodyPlaceholder(opened, *slides[1]);
    ASSERT_TRUE(placeholder) << "slide 2 has no body placeholder";
    const model::Presentation edited = typed(opened, *placeholder);
    // The expected look is resolved from the edited deck, under the id the placeholder had before
    // the edit.
    const auto original = model::Resolver(edited).resolveObject(placeholder->id());
    // The actor knows the deck as it was opened, not the edited one, so the typing reaches the
    // conversion through the diff. With an empty diff the sentence would be missing from the copy.
    ASSERT_NO_THROW(actor->convert(copy, CodecConvertRequest{QStringLiteral("pptx"),
                                                             bench::diffBetween(opened, edited), {}, {}})
                        .result.get());

    // In the package: the slide's placeholder and one of its type and index on its
    // layout, placed there.
    const Package package = Package::open(FileByteSource::open(copy));
    // Takes for granted that the writer names slide parts by their position, so the second slide
    // is slide2.xml.
    const QString slidePart = QStringLiteral("ppt/slides/slide2.xml");
    std::optional<Placeholder> typedInto;
    {
        const XmlPart slide = partOf(package, slidePart);
        // The whole serialised shape is searched, so the sentence may sit anywhere inside it. A
        // shape that has the sentence but no p:ph ends the test here.
        for (const XElement* shape : slide.root()->descendants())
            if (shape->namespaceUri() == kPml && shape->localName() == u"sp" && shape->toXmlString().contains(kSentence)) {
                typedInto = placeholderOf(*shape);
                ASSERT_TRUE(typedInto) << "the typed text is not in a placeholder";
            }
    }
    ASSERT_TRUE(typedInto) << "the typed text is not on slide 2";
    const QString layoutPart = related(package, slidePart, u"/slideLayout");
    ASSERT_FALSE(layoutPart.isEmpty());
    bool onLayout = false;
    // Type and index both have to agree. The defaults filled in by placeholderOf make this work
    // when one side writes idx="0" and the other leaves it out.
    for (const Placeholder& p : placeholdersOf(partOf(package, layoutPart)))
        if (p.type == typedInto->type && p.index == typedInto->index) {
            onLayout = true;
            EXPECT_TRUE(p.placed) << "the layout's " << p.type.toStdString() << " placeholder has no place";
        }
    EXPECT_TRUE(onLayout) << layoutPart.toStdString() << " has no " << typedInto->type.toStdString()
                          << " placeholder of index " << typedInto->index.toStdString();
    // The master's text styles give the body its bullet and colour.
    const QString masterXml = partOf(package, related(package, layoutPart, u"/slideMaster")).root()->toXmlString();
    // Searches for the literal prefix, so this check also needs the master to bind PresentationML
    // to "p".
    EXPECT_TRUE(masterXml.contains(u"<p:bodyStyle>")) << "the master has no body text style";

    // Read again, the typed text looks as it did.
    auto reader = DocumentActor::spawn();
    // A second actor opens the file, so the comparison sees what was written to disk and not what
    // the first actor holds in memory.
    const model::Presentation reread = reader->open(copy).result.get().presentation;
    // The placeholder is found by its role again, since the ids of a newly read deck need not be
    // those of the source.
    const auto again = bodyPlaceholder(reread, *reread.slides().at(1));
    ASSERT_TRUE(again);
    const auto now = model::Resolver(reread).resolveObject(again->id());
    ASSERT_TRUE(original->body && now->body);
    const model::ResolvedParagraph& was = *original->body->paragraphs.front();
    const model::ResolvedParagraph& is = *now->body->paragraphs.front();
    ASSERT_FALSE(is.runs.empty());
    EXPECT_EQ(is.runs.front()->props->size, was.runs.front()->props->size);
    EXPECT_EQ(is.runs.front()->props->color->rgb, was.runs.front()->props->color->rgb);
    EXPECT_EQ(is.props->bullet, was.props->bullet);
    // Compares the resolved frames, in the same way as the resolved text properties above.
    EXPECT_EQ(now->frame, original->frame);
}

// A deck of ODP's own sets its lines by their faces, a PPTX reader by the font size:
// the copy's proportional spacing is carried over in table cells as in shapes, so
// each cell's lines stand where they stood.
TEST(PptxCopyOfOdp, TableCellsKeepTheirLineHeights)
{
    const QString source = QStringLiteral(PELLAVO_SHARED_DATA "/odp-corpus/features__steps__test_files__tbl-cell.odp");
    if (!QFileInfo::exists(source))
        GTEST_SKIP() << "no " << source.toStdString();
    installFormatCodecs();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString copy = dir.filePath(QStringLiteral("tbl-cell.pptx"));
    auto actor = DocumentActor::spawn();
    const model::Presentation opened = actor->open(source).result.get().presentation;
    // Nothing was edited, so the diff stays empty and the deck is converted as it was opened.
    ASSERT_NO_THROW(actor->convert(copy, CodecConvertRequest{QStringLiteral("pptx"), {}, {}, {}}).result.get());
    auto reader = DocumentActor::spawn();
    const model::Presentation reread = reader->open(copy).result.get().presentation;

    // Returns null when the first slide has no table, which the assertion on both results catches.
    const auto firstTable = [](const model::Presentation& deck) -> model::Ref<model::TableObject> {
        for (const auto& object : deck.objectsOf(*deck.slides().at(0)))
            if (object->is<model::TableObject>())
                return std::static_pointer_cast<const model::TableObject>(object);
        return nullptr;
    };
    const auto was = firstTable(opened);
    const auto now = firstTable(reread);
    ASSERT_TRUE(was && now);
    // Each table is resolved against its own deck, because ids and inherited properties belong to
    // that deck.
    const auto wasCells = model::Resolver(opened).resolveObject(was->id())->table();
    const auto nowCells = model::Resolver(reread).resolveObject(now->id())->table();
    ASSERT_TRUE(wasCells && nowCells);
    int compared = 0;
    // Cells are paired by row and column, so the order in which the copy lists them plays no part.
    for (const model::ResolvedTableCellAt& at : wasCells->cells()) {
        const model::ResolvedParagraph& before = *at->body->paragraphs.front();
        const model::ResolvedParagraph& after = *nowCells->cellAt(at.row, at.column).body->paragraphs.front();
        // An empty cell has no run to take a face from, so it has no line height to compare.
        if (before.runs.empty())
            continue;
        const auto lines = paragraphFaceLines(before, themeBodyFamily(opened, was->id()));
        ASSERT_TRUE(lines && before.props->lineSpacing.percent && after.props->lineSpacing.percent);
        // The expected spacing is the old percentage times the ratio of face lines to font-size
        // lines. With 100 percent and a ratio of 1.15 the copy should say 115, and 114 to 116
        // passes, which leaves room for rounding.
        EXPECT_NEAR(*after.props->lineSpacing.percent, *before.props->lineSpacing.percent * lines->overFontSizeLines(), 1)
            << "cell " << at.row << ", " << at.column;
        ++compared;
    }
    // Without this the test would pass on a table whose cells are all empty, having compared
    // nothing.
    EXPECT_GT(compared, 0);
}

// What the copy loses of a master's shapes (hatched bars, outlines drawn from the
// shapes' own formulas) is named on each slide that shows them, as the report names
// every other loss, not once for the whole presentation.
TEST(PptxCopyOfOdp, TheReportNamesWhatAMastersShapesLoseOnTheirSlides)
{
    const QString source = QStringLiteral(PELLAVO_SHARED_DATA "/odp-native/Grey_Elegant.odp");
    if (!QFileInfo::exists(source))
        GTEST_SKIP() << "no " << source.toStdString();
    installFormatCodecs();
    auto actor = DocumentActor::spawn();
    // The whole result is kept, since the preview needs the inventory gathered on opening as well
    // as the presentation.
    const OpenResult opened = actor->open(source).result.get();
    const InstalledCodecs installed = installedDocumentCodecs();
    // These locals own the codecs. The lambda below hands out bare pointers to them, so they have
    // to live until the preview is done.
    const auto odp = installed.odp();
    const auto pptx = installed.pptx();
    // Gives null for a format other than the two held here.
    const auto generators = [&](const QString& format) -> DocumentCodec* {
        return format == u"odp" ? odp.get() : format == u"pptx" ? pptx.get() : nullptr;
    };
    // Fetches a media item's bytes through the actor that has the source deck open, waiting for
    // each answer. The actor is captured by reference and so has to outlive the preview.
    const MediaBytes standIn = [&](const model::MediaItem& item) -> std::optional<QByteArray> {
        return actor->readEntry(item.source().path).result.get();
    };
    // The preview yields the report without being given a path to write to, so this test needs no
    // temporary folder.
    const ConversionReport report = ConversionResult::preview(opened.presentation, QStringLiteral("pptx"),
                                                              QStringLiteral("odp"), opened.inventory, generators, standIn)
                                        .report;
    // Slide numbers are appended in the order of the report's groups and repeats are kept: two
    // groups for slide 6 that both name a kind would give 6, 6.
    std::map<QString, std::vector<int>> slidesOf; // kind -> slide numbers
    for (const ConversionGroup& group : report.groups()) {
        // An EXPECT lets the loop go on, so the number is tested once more below before it is
        // dereferenced.
        EXPECT_TRUE(group.slideNumber) << "named for the whole presentation: " << group.toString().toStdString();
        for (const auto& [kind, count] : group.counts)
            if (group.slideNumber)
                slidesOf[kind].push_back(*group.slideNumber);
    }
    // Exact comparison: the loss must be named once for each of the two slides, in this order. For
    // a kind the report never names, operator[] gives an empty list, so the check fails instead of
    // throwing.
    EXPECT_EQ(slidesOf[QStringLiteral("hatchFill")], (std::vector<int>{6, 7}));
    EXPECT_FALSE(slidesOf[QStringLiteral("shapeFormulas")].empty());
}

} // namespace pptx_copy_of_odp_test
