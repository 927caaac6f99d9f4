// Saving ODP text, notes, pages, page and media timing, connector ends and
// objects moved out of removed groups in place: what an edit
// changes and, as much, what it leaves byte for byte.
#include "formats/odp/patch/odp_patcher.h"
#include "formats/odp/read/odp_reader.h"
#include "formats/odp/write/odp_generator.h"
#include "formats/package/package.h"
#include "formats/tests/odf_list_reading.h"
#include "formats/tests/odp_deck_fixture.h"
#include "formats/tests/pptx_patch_fixture.h"
#include "formats/zip/byte_sink.h"
#include "formats/zip/zip_writer.h"
#include "model/animation/animation_timeline.h"
#include "model/document/document_root.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/media/media_item.h"
#include "model/media/media_source.h"
#include "model/objects/media_object.h"
#include "model/objects/connector_object.h"
#include "model/objects/layout.h"
#include "model/objects/master.h"
#include "model/objects/shape_object.h"
#include "model/resolve/resolved_body.h"
#include "model/resolve/resolved_object.h"
#include "model/resolve/resolver.h"
#include "model/tests/real_deck.h"
#include "model/style/color.h"
#include "model/text/text_body.h"
#include "model/text/text_edits.h"
#include "model/text/text_transforms.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

namespace odp_patch_text_test {

using namespace pellavo::formats;
using namespace pellavo::formats::testing;
using namespace pellavo::model;
namespace real = pellavo::model::testing::real;

namespace {

// Pages whose draw:master-page-name is "Default" find their master page in this entry of
// styles.xml. It holds no frames, so a page using it gets nothing from placeholders. Tests that
// need master frames, such as an outline or a title, pass master pages of their own instead.
const QByteArray kMasterPages =
    "<style:master-page style:name=\"Default\" draw:style-name=\"dp0\"/>";

// A package opened and read as the document worker holds it.
struct Opened {
    // The order of these two members matters. The constructor reads document out of package, and
    // C++ initialises members in the order they are declared, so swapping them would hand the
    // reader a package that is not built yet.
    Package package;
    OdpDocument document;

    explicit Opened(const QByteArray& bytes) : package(openPackage(bytes)), document(OdpReader::read(package)) {}
    [[nodiscard]] const Presentation& presentation() const { return document.presentation; }
    // Slides are counted from zero in deck order, so slide(1) is the second page of the deck and
    // not the second one added.
    [[nodiscard]] Ref<Slide> slide(int index) const { return presentation().slides().at(size_t(index)); }
    // Counts the slide's direct children in order, from zero. A group is one entry here however
    // many shapes it holds: with a group followed by a shape, object(0, 1) is the shape. What lies
    // inside a group is reached through objectsUnder.
    [[nodiscard]] Ref<SlideObject> object(int slide, int index) const
    {
        return presentation().objectsOf(*this->slide(slide)).at(size_t(index));
    }

    // The package the patch to edited makes.
    [[nodiscard]] QByteArray save(const Presentation& edited, OdpPatchReport* report = nullptr)
    {
        // The diff is taken between the presentation as read and the edited one, and the patcher
        // receives the anchors of that same read. The edited presentation therefore has to be
        // derived from this Opened. One built from another read would be compared with entities it
        // does not come from.
        OdpPatcher patcher(package, document.anchors, presentation(), edited, diffOf(presentation(), edited), {});
        // The report is asked for after patch() has run. Neither the package nor the document held
        // here is replaced by the result, so one Opened can be saved several times, with every
        // save starting from the deck as first read. To see the outcome, a test opens a second
        // Opened on the returned bytes.
        const PackageEdit edit = patcher.patch();
        if (report)
            *report = patcher.report();
        return committedPackage(edit);
    }
};

// Builds a deck from literal XML, so a test knows the exact bytes of content.xml before the edit
// and can look for the same bytes after it. The styles given here are the automatic ones in
// content.xml, which is where released or derived styles show up.
QByteArray handPackage(const QByteArray& pages, const QByteArray& automaticStyles = {})
{
    return packageBytes(odpPackage(odpContent(pages, automaticStyles), odpStyles(kMasterPages)));
}

QByteArray generatedPackage(const Presentation& presentation, const QByteArray& media = {})
{
    // The generator asks this callback for the bytes of a media item. Each item gets the same
    // bytes whatever its id, and an empty media argument answers with no value rather than with an
    // empty file. Decks without media can therefore leave the argument out.
    const CodecGenerated generated = OdpGenerator::generate(presentation, [&media](const MediaItem&) {
        return media.isEmpty() ? std::optional<QByteArray>() : std::optional<QByteArray>(media);
    });
    MemoryByteSink sink;
    ZipWriter::write(generated.entries, sink);
    return sink.takeBytes();
}

QString entryText(const QByteArray& packageBytes, const QString& name)
{
    // The bytes are opened as a package again, so a check sees the entry as it is stored in the
    // saved file and not some state still held by the patcher. The text is decoded as UTF-8, which
    // bullets such as • need in order to compare equal.
    Package package = openPackage(packageBytes);
    return QString::fromUtf8(package.readBytes(name));
}

// One slide with three paragraphs in a text box: formatted spans, ids, a
// title and an element the editor does not model.
const QByteArray kThreeParagraphs =
    "<draw:page draw:name=\"One\" draw:master-page-name=\"Default\">"
    "<draw:frame svg:x=\"1cm\" svg:y=\"1cm\" svg:width=\"10cm\" svg:height=\"5cm\"><draw:text-box>"
    "<text:p text:style-name=\"P1\" xml:id=\"a1\"><text:span text:style-name=\"T1\">Alpha</text:span> one</text:p>"
    "<text:p text:style-name=\"P1\">Beta <text:span text:style-name=\"T1\" xml:id=\"x1\" text:id=\"t9\">bold</text:span></text:p>"
    "<text:p xml:id=\"c1\">Gamma <text:span text:style-name=\"T2\">big</text:span></text:p>"
    "</draw:text-box><svg:title>Box</svg:title></draw:frame></draw:page>";
// How often each style is used decides what the tests expect. P1 and T1 are used by the first and
// second paragraphs, T2 by the third alone. Removing or restyling the third paragraph therefore
// leaves T2 without a user, while T1 stays needed.
const QByteArray kThreeStyles =
    "<style:style style:name=\"P1\" style:family=\"paragraph\"><style:paragraph-properties fo:margin-top=\"0.1cm\"/></style:style>"
    "<style:style style:name=\"T1\" style:family=\"text\"><style:text-properties fo:font-weight=\"bold\"/></style:style>"
    "<style:style style:name=\"T2\" style:family=\"text\"><style:text-properties fo:font-size=\"20pt\" "
    "fo:color=\"#c00000\" style:text-outline=\"false\" fo:font-family=\"'Liberation Serif'\"/></style:style>";

// This and kThird repeat the source of the first and third paragraph character for character.
// Finding them in a saved content.xml shows that the paragraph was not written anew, since even a
// changed attribute order would break the match. A change to kThreeParagraphs has to be repeated
// here.
const char* const kFirst =
    "<text:p text:style-name=\"P1\" xml:id=\"a1\"><text:span text:style-name=\"T1\">Alpha</text:span> one</text:p>";
const char* const kThird = "<text:p xml:id=\"c1\">Gamma <text:span text:style-name=\"T2\">big</text:span></text:p>";

// Puts a new body into the first object of the first slide, which has to be a shape object. The
// rest of the presentation is as it was read, so the diff that save() computes is about this one
// shape.
Presentation withBody(const Opened& opened, const Ref<TextBody>& body)
{
    const auto& shape = opened.object(0, 0)->as<ShapeObject>();
    return edited(opened.presentation(), {shape.withText(body)});
}

} // namespace

// The edit is an insertion at offset 19. "Alpha one" takes offsets 0 to 8, the line break between
// the paragraphs is 9, and "Beta bold" takes 10 to 18, so 19 is the end of the second paragraph.
// The inserted "er" continues the run before it and turns "bold" into "bolder".
TEST(OdpPatchText, TypingInOneParagraphChangesOnlyThatParagraph)
{
    Opened opened(handPackage(kThreeParagraphs, kThreeStyles));
    const Ref<TextBody> body = opened.object(0, 0)->text();
    // Guards the offset used below. Were the text read differently, for example with another
    // separator between paragraphs, position 19 would fall elsewhere and the later checks would
    // fail for a misleading reason.
    ASSERT_EQ(body->plainText().left(19), QStringLiteral("Alpha one\nBeta bold"));
    OdpPatchReport report;
    const QByteArray saved = opened.save(withBody(opened, TextBody::replaceText(body, 19, 19, QStringLiteral("er"))), &report);
    const QString content = entryText(saved, QStringLiteral("content.xml"));
    // Comparing the whole set proves two things at once: content.xml was written, and no other
    // entry was, so styles.xml and the rest are not listed as rewritten.
    EXPECT_EQ(report.written, std::set<QString>{QStringLiteral("content.xml")});
    EXPECT_TRUE(content.contains(QLatin1String(kFirst)));
    EXPECT_TRUE(content.contains(QLatin1String(kThird)));
    // The typed run keeps the span it was read from, ids and all.
    EXPECT_TRUE(content.contains(
        u"<text:p text:style-name=\"P1\">Beta <text:span text:style-name=\"T1\" xml:id=\"x1\" text:id=\"t9\">bolder</text:span></text:p>"))
        << content.toStdString();
    EXPECT_TRUE(content.contains(u"<svg:title>Box</svg:title>"));
    // Dereferencing the temporary pointer gives the reader an lvalue package, and the temporary
    // lives until the end of the whole expression. The slide count is thus taken while the package
    // still exists.
    EXPECT_EQ(OdpReader::read(*std::make_unique<Package>(openPackage(saved))).presentation.slides().size(), 1u);
}

// A span inside a link is a span like any other: typing in its paragraph keeps its ids and
// its style, and with the style what the model does not read (a highlight).
TEST(OdpPatchText, TypingBesideALinkKeepsTheSpanInsideIt)
{
    // The span with the id lies inside the link here. The text around it, "See " and " now", has
    // no span, so the typed character lands in a plain run beside the link while its paragraph as
    // a whole has to be written again.
    const QByteArray page =
        "<draw:page draw:name=\"One\" draw:master-page-name=\"Default\">"
        "<draw:frame svg:x=\"1cm\" svg:y=\"1cm\" svg:width=\"10cm\" svg:height=\"5cm\"><draw:text-box>"
        "<text:p>See <text:a xlink:type=\"simple\" xlink:href=\"https://example.org/\"><text:span text:style-name=\"T3\" "
        "xml:id=\"k1\">here</text:span></text:a> now</text:p>"
        "</draw:text-box></draw:frame></draw:page>";
    const QByteArray styles =
        "<style:style style:name=\"T3\" style:family=\"text\"><style:text-properties fo:font-weight=\"bold\" "
        "fo:background-color=\"#ffff00\"/></style:style>";
    Opened opened(handPackage(page, styles));
    const Ref<TextBody> body = opened.object(0, 0)->text();
    ASSERT_EQ(body->plainText(), QStringLiteral("See here now"));
    // Offset 12 is the end of "See here now": "See " takes four characters, "here" four and " now"
    // four. The insertion follows the last run and does not touch the linked one.
    const QByteArray saved = opened.save(withBody(opened, TextBody::replaceText(body, 12, 12, QStringLiteral("!"))));
    const QString content = entryText(saved, QStringLiteral("content.xml"));
    // The link may be written outside the span or inside it, and the pattern accepts both nestings
    // by making the link tags within the span optional. What it insists on is one span with style
    // T3 and id k1 around the word "here".
    static const QRegularExpression linked(QStringLiteral(
        "<text:span text:style-name=\"T3\" xml:id=\"k1\">(<text:a [^>]*>)?here(</text:a>)?</text:span>"));
    EXPECT_TRUE(linked.match(content).hasMatch()) << "the linked span lost its style or id\n" << content.toStdString();
    EXPECT_TRUE(content.contains(u"fo:background-color=\"#ffff00\"")) << "the highlight went\n" << content.toStdString();
    Opened reopened(saved);
    EXPECT_EQ(reopened.object(0, 0)->text()->plainText(), QStringLiteral("See here now!"));
}

TEST(OdpPatchText, SpansAreReusedByExactOrCloseMatch)
{
    // The second paragraph as it stands in the source. The case that edits the third paragraph
    // expects to find it untouched, just as the case that edits the second expects kThird.
    const QString second = QStringLiteral(
        "<text:p text:style-name=\"P1\">Beta <text:span text:style-name=\"T1\" xml:id=\"x1\" text:id=\"t9\">bold</text:span></text:p>");
    struct Case {
        const char* name;
        // Zero-based index of the paragraph to change. The values used are 1 and 2, so the first
        // paragraph is a bystander in both cases and can be checked against kFirst after each
        // save.
        size_t paragraph;
        // The paragraph's new runs from its read ones.
        std::function<Paragraph::RunList(const Paragraph&)> runs;
        std::vector<QString> present;
        std::vector<QString> absent;
    };
    const std::vector<Case> cases{
        {"a span copied to two runs gives its ids to the first copy only", 1,
         [](const Paragraph& p) {
             // Both new bold runs share the props of the run that was read from the span x1. Each
             // matches that span exactly, but an xml:id has to be unique in a document, so the
             // first run "A" takes the span with its ids and the second run "B" gets the style T1
             // without them.
             const Ref<RunProps> bold = p.runs.at(1)->props;
             return Paragraph::RunList{TextRun::make(QStringLiteral("A"), bold),
                                       TextRun::make(QStringLiteral(" mid "), p.runs.at(0)->props),
                                       TextRun::make(QStringLiteral("B"), bold)};
         },
         {QStringLiteral("<text:p text:style-name=\"P1\"><text:span text:style-name=\"T1\" xml:id=\"x1\" "
                         "text:id=\"t9\">A</text:span> mid <text:span text:style-name=\"T1\">B</text:span></text:p>"),
          QLatin1String(kThird)},
         {}},
        {"a run made bold derives its style from the span style nearest to it", 2,
         [](const Paragraph& p) {
             // The props are copied before the change because the run read from the file is still
             // part of the opened presentation, which save() needs unmodified as the base of its
             // diff. Weight is the one value that differs from T2, which makes T2 the nearest
             // style to derive from.
             RunProps bolder = *p.runs.at(1)->props;
             bolder.bold = true;
             return Paragraph::RunList{p.runs.at(0), TextRun::make(QStringLiteral("big"), makeRef<RunProps>(bolder))};
         },
         // T2's look, the outline flag the model does not read included, and
         // the weight; T2 itself is no longer used.
         {QStringLiteral("style:text-outline=\"false\""), QStringLiteral("fo:font-weight=\"bold\""), second},
         {QStringLiteral("style:name=\"T2\""), QLatin1String(kThird)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Opened opened(handPackage(kThreeParagraphs, kThreeStyles));
        const Ref<TextBody> body = opened.object(0, 0)->text();
        // This is a copy of the paragraph list. Replacing one entry leaves the other entries the
        // very paragraphs that were read, so the new body differs from the old one in a single
        // place.
        auto paragraphs = body->paragraphs();
        paragraphs[c.paragraph] = Paragraph::make(paragraphs[c.paragraph]->props, c.runs(*paragraphs[c.paragraph]));
        const Ref<TextBody> changed = body->copyWith({.content = TextContent::make(paragraphs)});
        const QByteArray saved = opened.save(withBody(opened, changed));
        const QString content = entryText(saved, QStringLiteral("content.xml"));
        // Neither case changes the first paragraph, so its bytes have to survive both.
        EXPECT_TRUE(content.contains(QLatin1String(kFirst)));
        for (const QString& text : c.present)
            EXPECT_TRUE(content.contains(text)) << text.toStdString() << "\n" << content.toStdString();
        for (const QString& text : c.absent)
            EXPECT_FALSE(content.contains(text)) << text.toStdString();
        // Read back, the runs are the edited ones.
        Opened reopened(saved);
        const auto& read = *reopened.object(0, 0)->text()->paragraphs().at(c.paragraph);
        const auto& wanted = *paragraphs[c.paragraph];
        // The sizes have to agree before the loop, since it indexes both run lists with the same
        // counter. The check also catches runs that were merged or split on the way through the
        // file.
        ASSERT_EQ(read.runs.size(), wanted.runs.size());
        for (size_t i = 0; i < read.runs.size(); ++i) {
            EXPECT_EQ(read.runs[i]->text, wanted.runs[i]->text);
            // Both sides go through the same conversion and are then compared by value. The read
            // run and the wanted run are different objects with separate props, so comparing the
            // pointers would say nothing.
            EXPECT_EQ(*RunProps::fromOverrides(read.runs[i]->props), *RunProps::fromOverrides(wanted.runs[i]->props));
        }
    }
}

// Here the number of paragraphs changes, so old and new paragraphs no longer pair up one to one.
// The test checks that the survivors keep their source and that the styles follow their use:
// released with the last user, kept while one remains.
TEST(OdpPatchText, ParagraphCountChangesRelistAndRelease)
{
    Opened opened(handPackage(kThreeParagraphs, kThreeStyles));
    const Ref<TextBody> body = opened.object(0, 0)->text();
    // The third paragraph goes: its span style T2 goes with it; the others stay.
    auto paragraphs = body->paragraphs();
    // Dropping the last entry removes "Gamma big", the one paragraph with a span of style T2. The
    // first two entries stay the paragraphs that were read.
    paragraphs.pop_back();
    const QString content = entryText(
        opened.save(withBody(opened, body->copyWith({.content = TextContent::make(paragraphs)}))),
        QStringLiteral("content.xml"));
    EXPECT_TRUE(content.contains(QLatin1String(kFirst)));
    EXPECT_FALSE(content.contains(u"Gamma"));
    EXPECT_FALSE(content.contains(u"style:name=\"T2\""));
    // T1 is still named by the spans "Alpha" and "bold", so releasing T2 must not take it along.
    EXPECT_TRUE(content.contains(u"style:name=\"T1\""));
    EXPECT_TRUE(content.contains(u"<svg:title>Box</svg:title>"));
}

// The automatic paragraph style of the paragraph holding only text, as
// written (empty when the paragraph carries no style name).
QString paragraphStyleOf(const QString& content, const QString& text)
{
    // The text goes into the pattern as it is, so callers pass plain words without characters that
    // mean something in a regular expression. A match also needs the style name as the paragraph's
    // sole attribute and the text directly in it, without spans.
    const QRegularExpression paragraph(QStringLiteral("<text:p text:style-name=\"([^\"]+)\">") + text
                                       + QStringLiteral("</text:p>"));
    const QRegularExpressionMatch named = paragraph.match(content);
    // No match gives an empty string. For the cases that expect nothing to be spelled out this is
    // a good answer, since a paragraph without a style of its own repeats none of the listed
    // properties.
    if (!named.hasMatch())
        return {};
    // The lazy .*? ends at the first closing tag, so the result is one style and not everything up
    // to the last style in the file. A dot does not match a line break by default, which means the
    // style has to stand on one line.
    const QRegularExpression style(QStringLiteral("<style:style style:name=\"") + named.captured(1)
                                   + QStringLiteral("\".*?</style:style>"));
    return style.match(content).captured(0);
}

// A paragraph typed into a list has to look like its neighbour here and, in a file from another
// program, also there. The test covers both: the resolved values are compared after reading back,
// and the written style is searched for the properties that must or must not be spelled out.
TEST(OdpPatchText, NewParagraphsOfForeignShapesSpellOutTheirLevelStyle)
{
    const QByteArray listStyle =
        "<text:list-style style:name=\"L1\"><text:list-level-style-bullet text:level=\"1\" text:bullet-char=\"•\">"
        "<style:list-level-properties text:space-before=\"0.3cm\" text:min-label-width=\"0.6cm\"/>"
        "</text:list-level-style-bullet></text:list-style>";
    // The frameStyle argument is pasted directly behind the element name, so a non-empty value has
    // to begin with a space. Both list items have paragraphs without a style name, so what the new
    // paragraph's style contains comes from the save and not from a copied neighbour.
    const auto page = [](const QByteArray& frameStyle) {
        return "<draw:page draw:name=\"One\" draw:master-page-name=\"Default\"><draw:frame" + frameStyle
            + " svg:x=\"1cm\" svg:y=\"1cm\" svg:width=\"10cm\" svg:height=\"5cm\"><draw:text-box>"
              "<text:list text:style-name=\"L1\"><text:list-item><text:p>First</text:p></text:list-item>"
              "<text:list-item><text:p>Second</text:p></text:list-item></text:list>"
              "</draw:text-box></draw:frame></draw:page>";
    };
    // The generator name in the meta entry is the one difference between the decks "written by
    // this program" and "foreign, another generator". Both have the same page, list style and
    // master page, so a different result for them comes from this name.
    const QByteArray ownMeta = odpMeta("<meta:generator>Pellavo/1.0</meta:generator>");
    const QByteArray otherMeta = odpMeta("<meta:generator>Other/7.2</meta:generator>");
    const QByteArray namedStyles = "<style:style style:name=\"Boxes\" style:family=\"graphic\"/>";
    struct Case {
        const char* name;
        QByteArray frameStyle;
        QByteArray meta;
        bool spelled;
    };
    // The level's look is spelled out when the file is foreign and the shape names no common
    // style. Having no meta counts as foreign. The last case has a foreign generator too, yet
    // expects nothing spelled out, because its frame refers to the named style Boxes.
    const std::vector<Case> cases{
        {"foreign, without meta", "", "", true},
        {"foreign, another generator", "", otherMeta, true},
        {"written by this program", "", ownMeta, false},
        {"shape with a named style", " draw:style-name=\"Boxes\"", otherMeta, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Opened opened(packageBytes(odpPackage(odpContent(page(c.frameStyle), listStyle),
                                              odpStyles(kMasterPages, namedStyles), c.meta)));
        const Ref<SlideObject> shape = opened.object(0, 0);
        const Ref<TextBody> body = shape->text();
        ASSERT_EQ(body->plainText(), QStringLiteral("First\nSecond"));
        // "First" is 5 characters, the break 1 and "Second" 6, so offset 12 is the end of the
        // text. The inserted line break opens a new paragraph and "Third" becomes its text.
        const Presentation changed = withBody(opened, TextBody::replaceText(body, 12, 12, QStringLiteral("\nThird")));
        const QByteArray saved = opened.save(changed);
        const QString content = entryText(saved, QStringLiteral("content.xml"));

        // Read back, the new paragraph shows what the one before it shows.
        Opened reopened(saved);
        // The resolver works out the values a paragraph ends up with after inheritance. Comparing
        // those, and not the stored props, lets the test accept a written value and an inherited
        // one alike, as long as both paragraphs show the same.
        Resolver resolver(reopened.presentation());
        const Ref<ResolvedBody> resolved = resolver.resolveObject(reopened.object(0, 0)->id())->body;
        ASSERT_TRUE(resolved);
        ASSERT_EQ(resolved->paragraphs.size(), 3u);
        const ResolvedParagraph& second = *resolved->paragraphs[1];
        const ResolvedParagraph& third = *resolved->paragraphs[2];
        // Asserted before the next line reads the character through find, which needs the bullet
        // to be of that kind.
        ASSERT_TRUE(third.props->bullet.is<CharBullet>());
        EXPECT_EQ(third.props->bullet.find<CharBullet>()->character, QStringLiteral("•"));
        EXPECT_TRUE(third.props->bullet == second.props->bullet);
        EXPECT_EQ(third.props->marginLeft, second.props->marginLeft);
        EXPECT_EQ(third.props->indent, second.props->indent);
        EXPECT_EQ(third.props->align, second.props->align);
        // The lines below look at the first run of both paragraphs, so each must have exactly one.
        // A split run would otherwise be compared in part.
        ASSERT_EQ(third.runs.size(), 1u);
        ASSERT_EQ(second.runs.size(), 1u);
        EXPECT_EQ(third.runs[0]->text, QStringLiteral("Third"));
        EXPECT_EQ(third.runs[0]->props->size, second.runs[0]->props->size);
        EXPECT_EQ(third.runs[0]->props->latin, second.runs[0]->props->latin);

        const QString style = paragraphStyleOf(content, QStringLiteral("Third"));
        if (c.spelled) {
            // Alignment, spacing and the character look of the level are
            // written out: another program would otherwise take its own.
            const QString size = QStringLiteral("fo:font-size=\"%1pt\"").arg(second.runs[0]->props->size / 100);
            // For margins, line height, weight and style the exact value is demanded. For
            // alignment, family and colour the presence of the attribute is enough. The expected
            // size is the neighbour's resolved size divided by 100, so 1800 would have to appear
            // as 18pt.
            for (const QString& property :
                 {QStringLiteral("fo:text-align="), QStringLiteral("fo:margin-top=\"0cm\""),
                  QStringLiteral("fo:margin-bottom=\"0cm\""), QStringLiteral("fo:line-height=\"100%\""), size,
                  QStringLiteral("fo:font-family="), QStringLiteral("fo:color="),
                  QStringLiteral("fo:font-weight=\"normal\""), QStringLiteral("fo:font-style=\"normal\"")})
                EXPECT_TRUE(style.contains(property)) << property.toStdString() << "\n" << style.toStdString();
        } else {
            // These properties come from the shape's level in the cases where nothing is to be
            // spelled out. Writing them would freeze the present look into the paragraph and cut
            // it off from later changes to that level.
            for (const char* property : {"fo:text-align", "fo:font-size", "fo:font-family", "fo:color"})
                EXPECT_FALSE(style.contains(QLatin1String(property))) << style.toStdString();
        }
    }
}

TEST(OdpPatchText, AParagraphTypedAfterTheLastItemJoinsItsListAtItsLevel)
{
    // Two levels of bullets and one of numbers, each with its own indent.
    const QByteArray levels =
        "<text:list-level-style-bullet text:level=\"1\" text:bullet-char=\"•\">"
        "<style:list-level-properties text:space-before=\"0.3cm\" text:min-label-width=\"0.6cm\"/>"
        "</text:list-level-style-bullet>"
        "<text:list-level-style-bullet text:level=\"2\" text:bullet-char=\"–\">"
        "<style:list-level-properties text:space-before=\"1.2cm\" text:min-label-width=\"0.6cm\"/>"
        "</text:list-level-style-bullet>"
        "<text:list-level-style-number text:level=\"3\" style:num-format=\"1\" style:num-suffix=\".\">"
        "<style:list-level-properties text:space-before=\"2.1cm\" text:min-label-width=\"0.6cm\"/>"
        "</text:list-level-style-number>";
    // The same three levels serve as the automatic list style L1 and, in the next definition, as
    // the list style inside the master's outline. An outline placeholder and its slide list thus
    // agree, and the result does not depend on which of the two is consulted.
    const QByteArray listStyle = "<text:list-style style:name=\"L1\">" + levels + "</text:list-style>";
    const QByteArray outline = "<style:style style:name=\"Default-outline1\" style:family=\"presentation\">"
                               "<style:graphic-properties><text:list-style>" + levels
        + "</text:list-style></style:graphic-properties></style:style>";
    const QByteArray masterPage =
        "<style:master-page style:name=\"Default\" draw:style-name=\"dp0\"><draw:frame presentation:class=\"outline\" "
        "presentation:style-name=\"Default-outline1\" svg:x=\"1cm\" svg:y=\"4cm\" svg:width=\"20cm\" "
        "svg:height=\"8cm\"><draw:text-box/></draw:frame></style:master-page>";
    const QByteArray item = "<text:list-item><text:p>First</text:p></text:list-item>";
    // The second paragraph sits in a list inside the first item. A new paragraph after "Second"
    // has to go into that inner list. Appended to the outer one it would come out at level 0 with
    // the other bullet.
    const QByteArray nested = "<text:list-item><text:p>First</text:p><text:list><text:list-item><text:p>Second</text:p>"
                              "</text:list-item></text:list></text:list-item>";
    // The two outer items hold nothing but a further list, so "First" and "Second" are at the
    // third level, the numbered one. This tests that the depth is taken from the nesting itself,
    // without paragraphs on the levels between.
    const QByteArray numbered = "<text:list-item><text:list><text:list-item><text:list>"
                                "<text:list-item><text:p>First</text:p></text:list-item>"
                                "<text:list-item><text:p>Second</text:p></text:list-item>"
                                "</text:list></text:list-item></text:list></text:list-item>";
    const QByteArray frame = "<draw:frame svg:x=\"1cm\" svg:y=\"1cm\" svg:width=\"10cm\" svg:height=\"5cm\">";
    const QByteArray placeholder = "<draw:frame presentation:class=\"outline\" presentation:style-name=\"Default-outline1\" "
                                   "svg:x=\"1cm\" svg:y=\"4cm\" svg:width=\"20cm\" svg:height=\"8cm\">";
    const QByteArray otherMeta = odpMeta("<meta:generator>Other/7.2</meta:generator>");
    const QByteArray ownMeta = odpMeta("<meta:generator>Pellavo/1.0</meta:generator>");
    struct Case {
        const char* name;
        QByteArray frame;
        QByteArray items;
        QByteArray meta;
        // Level of the last paragraph in the model, counted from zero. The text:level attributes
        // in the list style count from one, so level 2 here is the style's level 3.
        int level;
    };
    const std::vector<Case> cases{
        {"a bullet in another program's text box", frame, item, otherMeta, 0},
        {"a nested bullet in another program's text box", frame, nested, otherMeta, 1},
        {"a number three levels down in another program's text box", frame, numbered, otherMeta, 2},
        {"a nested bullet in another program's outline placeholder", placeholder, nested, otherMeta, 1},
        {"a nested bullet in this program's text box", frame, nested, ownMeta, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray page = "<draw:page draw:name=\"One\" draw:master-page-name=\"Default\">" + c.frame
            + "<draw:text-box><text:list text:style-name=\"L1\">" + c.items
            + "</text:list></draw:text-box></draw:frame></draw:page>";
        Opened opened(packageBytes(odpPackage(odpContent(page, listStyle), odpStyles(masterPage, outline), c.meta)));
        const Ref<TextBody> body = opened.object(0, 0)->text();
        // Confirms that the nesting was read as the case assumes. Otherwise a wrong level after
        // the save could have come in with the first read.
        ASSERT_EQ(body->paragraphs().back()->props->level, c.level);
        // The length of the text is the offset behind its last character, so the insertion happens
        // at the end of the last item, as if Enter had been pressed there.
        const qsizetype end = body->plainText().size();
        const QByteArray saved =
            opened.save(withBody(opened, TextBody::replaceText(body, end, end, QStringLiteral("\nTyped"))));

        // Read back here: the level and the bullet of the paragraph before.
        Opened reopened(saved);
        Resolver resolver(reopened.presentation());
        const Ref<ResolvedBody> resolved = resolver.resolveObject(reopened.object(0, 0)->id())->body;
        ASSERT_TRUE(resolved);
        // One paragraph more than before: the typed text neither merged into an old item nor left
        // an empty paragraph behind. The check also makes the entry before the last one exist,
        // which is used below.
        ASSERT_EQ(resolved->paragraphs.size(), body->paragraphs().size() + 1);
        const auto& read = reopened.object(0, 0)->text()->paragraphs();
        EXPECT_EQ(read.back()->text(), QStringLiteral("Typed"));
        EXPECT_EQ(read.back()->props->level, c.level);
        const ResolvedParagraph& typed = *resolved->paragraphs.back();
        const ResolvedParagraph& before = *resolved->paragraphs[resolved->paragraphs.size() - 2];
        // Comparing the two bullets alone would pass if both paragraphs had lost theirs, so the
        // typed one is first shown to have a bullet.
        EXPECT_FALSE(typed.props->bullet.is<NoBullet>());
        EXPECT_TRUE(typed.props->bullet == before.props->bullet);
        EXPECT_EQ(typed.props->marginLeft, before.props->marginLeft);
        EXPECT_EQ(typed.props->indent, before.props->indent);

        // Read as ODF alone: an item of the list of the one before (so
        // that numbers count on), as deep in it and labelled as it is.
        Package package = openPackage(saved);
        // This second look does not go through OdpReader. It works on the elements of the saved
        // package, so a paragraph that this program's own reader would restore, but that stands
        // outside the list in the file, is caught here.
        const OdfListReading lists(package);
        const XElement* element = lists.paragraph(QStringLiteral("Typed"));
        ASSERT_TRUE(element);
        // The paragraph element before the typed one serves as the yardstick. It has to exist,
        // since both the listing and the outermost list are compared with it.
        const XElement* previous = OdfListReading::before(*element);
        ASSERT_TRUE(previous);
        const OdfListing listing = lists.listing(*element);
        EXPECT_EQ(listing, lists.listing(*previous)) << listing.toString() << " / " << lists.listing(*previous).toString();
        EXPECT_TRUE(listing.item);
        // The listing counts enclosing lists from one and the model counts levels from zero. A
        // first-level bullet has level 0 and depth 1, and the numbered case has level 2 and depth
        // 3.
        EXPECT_EQ(listing.depth, c.level + 1);
        EXPECT_FALSE(listing.label.isEmpty());
        // Checked before the comparison that follows, because two results without any list would
        // be equal as well. Together the two lines show that both paragraphs belong to one and the
        // same outermost list, and not to two lists that look alike.
        EXPECT_TRUE(OdfListReading::outermostList(*element));
        EXPECT_EQ(OdfListReading::outermostList(*element), OdfListReading::outermostList(*previous));
    }
}

// A list item given list formatting of its own (its label's colour, size or face,
// its indent or its margin) keeps it through a save in place: the item is listed
// anew with its own style, not left in the list style it had.
TEST(OdpPatchText, AListItemsOwnListFormattingIsKeptThroughASaveInPlace)
{
    // The same level definition goes into the slide's list style L1 and into the master's outline
    // style. The values set in the cases below therefore stand out against both possible sources,
    // whichever kind of frame holds the text.
    const QByteArray level = "<text:list-level-style-bullet text:level=\"1\" text:bullet-char=\"•\">"
                             "<style:list-level-properties text:space-before=\"0.3cm\" text:min-label-width=\"0.6cm\"/>"
                             "</text:list-level-style-bullet>";
    const QByteArray listStyle = "<text:list-style style:name=\"L1\">" + level + "</text:list-style>";
    const QByteArray outline = "<style:style style:name=\"Default-outline1\" style:family=\"presentation\">"
                               "<style:graphic-properties><text:list-style>" + level
        + "</text:list-style></style:graphic-properties></style:style>";
    const QByteArray masterPage =
        "<style:master-page style:name=\"Default\" draw:style-name=\"dp0\"><draw:frame presentation:class=\"outline\" "
        "presentation:style-name=\"Default-outline1\" svg:x=\"1cm\" svg:y=\"4cm\" svg:width=\"20cm\" "
        "svg:height=\"8cm\"><draw:text-box/></draw:frame></style:master-page>";
    const struct {
        const char* what;
        QByteArray frame;
    } frames[] = {
        {"text box", "<draw:frame svg:x=\"1cm\" svg:y=\"1cm\" svg:width=\"10cm\" svg:height=\"5cm\">"},
        {"outline placeholder", "<draw:frame presentation:class=\"outline\" presentation:style-name=\"Default-outline1\" "
                                "svg:x=\"1cm\" svg:y=\"4cm\" svg:width=\"20cm\" svg:height=\"8cm\">"},
    };
    // One case is a pair: set writes a single field into otherwise empty paragraph props, and
    // check looks for the same value after the file was read back and resolved. A new case has to
    // keep the value in both halves equal.
    struct Case {
        const char* what;
        std::function<void(ParagraphProps&)> set;
        std::function<void(const ResolvedParagraphProps&)> check;
    };
    const std::vector<Case> cases{
        {"label colour", [](ParagraphProps& p) { p.bulletColor = FixedColor::make(0xC00000); },
         [](const ResolvedParagraphProps& r) {
             // A fatal assertion returns from the function it stands in, here this lambda, so it
             // protects the dereference in the next line but does not end the test case around it.
             ASSERT_TRUE(r.bulletColor);
             EXPECT_EQ(r.bulletColor->rgb, 0xC00000);
         }},
        {"label size", [](ParagraphProps& p) { p.bulletSize = 150000; },
         [](const ResolvedParagraphProps& r) { EXPECT_EQ(r.bulletSize, 150000); }},
        {"label face", [](ParagraphProps& p) { p.bulletFont = FontRef(NamedFont{QStringLiteral("Liberation Serif")}); },
         [](const ResolvedParagraphProps& r) { EXPECT_EQ(r.bulletFont, QStringLiteral("Liberation Serif")); }},
        {"indent", [](ParagraphProps& p) { p.indent = -540000; },
         [](const ResolvedParagraphProps& r) { EXPECT_EQ(r.indent, -540000); }},
        {"margin", [](ParagraphProps& p) { p.marginLeft = 1080000; },
         [](const ResolvedParagraphProps& r) { EXPECT_EQ(r.marginLeft, 1080000); }},
    };
    // Two frames, five kinds of formatting and two ways to get the last item give twenty runs. The
    // last switch matters because an item from the file has an element to be replaced, while an
    // item typed in the same edit does not have one yet.
    for (const auto& f : frames)
        for (const Case& c : cases)
        for (const bool typed : {false, true}) {
            SCOPED_TRACE(std::string(f.what) + ", " + c.what + (typed ? ", an item typed after the last" : ", the last item"));
            const QByteArray page = "<draw:page draw:name=\"One\" draw:master-page-name=\"Default\">" + f.frame
                + "<draw:text-box><text:list text:style-name=\"L1\"><text:list-item><text:p>First</text:p></text:list-item>"
                  "<text:list-item><text:p>Second</text:p></text:list-item></text:list></draw:text-box></draw:frame></draw:page>";
            // The deck is opened and read anew for each run, so formatting from an earlier
            // combination cannot leak into the next one.
            Opened opened(packageBytes(odpPackage(odpContent(page, listStyle), odpStyles(masterPage, outline))));
            Ref<TextBody> body = opened.object(0, 0)->text();
            ASSERT_EQ(body->paragraphs().size(), 2u);
            if (typed) {
                const qsizetype end = body->plainText().size();
                body = TextBody::replaceText(body, end, end, QStringLiteral("\nThird"));
            }
            // The overlay starts out empty and the case sets one field in it. Applied as a
            // paragraph format it changes that field of the item, while the bullet itself has to
            // stay, as the last checks show.
            ParagraphProps overlay;
            c.set(overlay);
            // Measured after the optional typing, because the text may have grown: 12 for
            // "First\nSecond" and 18 once "\nThird" is added. The empty range at that offset
            // selects the last paragraph in both situations.
            const qsizetype last = body->plainText().size();
            const Ref<TextContent> content = BodyTextEdits::forBody(*body).updateParagraphs(
                body->content, last, last, TextTransforms::applyParagraphFormat(overlay));
            const QByteArray saved = opened.save(withBody(opened, TextBody::withContent(body, content)));

            Opened reopened(saved);
            Resolver resolver(reopened.presentation());
            const Ref<ResolvedBody> resolved = resolver.resolveObject(reopened.object(0, 0)->id())->body;
            ASSERT_TRUE(resolved);
            ASSERT_EQ(resolved->paragraphs.size(), typed ? 3u : 2u);
            // Formatting the label must not cost the item its place in a list. This is tested
            // apart from the case's own value, which could come back correctly on a paragraph that
            // no longer shows a bullet.
            EXPECT_FALSE(resolved->paragraphs.back()->props->bullet.is<NoBullet>());
            c.check(*resolved->paragraphs.back()->props);
        }
}

// Two starting points are covered. A page without notes has to get a whole notes element with a
// frame, and a page with notes has its existing frame kept in place with new words in it.
TEST(OdpPatchText, NotesPagesAreWrittenAndEdited)
{
    const QByteArray withoutNotes = "<draw:page draw:name=\"One\" draw:master-page-name=\"Default\"/>";
    // The frame is marked with presentation:placeholder="true" between its class and its position.
    // The expected text has svg:x directly after the class, so the check also demands that this
    // mark is gone once the frame is saved with the new words.
    const QByteArray withNotes =
        "<draw:page draw:name=\"One\" draw:master-page-name=\"Default\"><presentation:notes>"
        "<draw:frame presentation:class=\"notes\" presentation:placeholder=\"true\" svg:x=\"1cm\" svg:y=\"2cm\" "
        "svg:width=\"3cm\" svg:height=\"4cm\"><draw:text-box><text:p>Old words</text:p></draw:text-box></draw:frame>"
        "</presentation:notes></draw:page>";
    struct Case {
        QByteArray page;
        QString text;
        std::vector<QString> expected;
    };
    // For the page without notes the complete frame is compared, size and position included, since
    // it is written from scratch. For the other page it is enough that the frame still stands at x
    // 1cm, the place the file gave it.
    const std::vector<Case> cases{
        {withoutNotes, QStringLiteral("Speak"),
         {QStringLiteral("<presentation:notes><draw:frame draw:layer=\"layout\" svg:width=\"16.8cm\" svg:height=\"12.6cm\" "
                         "svg:x=\"2.1cm\" svg:y=\"14.1cm\" presentation:class=\"notes\"><draw:text-box><text:p>Speak</text:p>")}},
        {withNotes, QStringLiteral("New words"),
         {QStringLiteral("<draw:frame presentation:class=\"notes\" svg:x=\"1cm\""),
          QStringLiteral("<text:p>New words</text:p>")}},
    };
    for (const Case& c : cases) {
        Opened opened(handPackage(c.page));
        const Ref<Slide> slide = opened.slide(0);
        const Presentation changed =
            edited(opened.presentation(), {slide->withNotes(TextBody::plain(c.text))});
        const QString content = entryText(opened.save(changed), QStringLiteral("content.xml"));
        for (const QString& text : c.expected)
            EXPECT_TRUE(content.contains(text)) << text.toStdString() << "\n" << content.toStdString();
        // This is a second save from the same Opened. It starts from the deck as first read, so it
        // repeats the first save and does not build on it.
        Opened reopened(opened.save(changed));
        ASSERT_TRUE(reopened.slide(0)->notes());
        EXPECT_EQ(reopened.slide(0)->notes()->plainText(), c.text);
    }
}

// Removing things leaves references behind in other places: a link to the page, an animation aimed
// at the shape, a style nobody names any more. The test removes one slide and one shape and looks
// for each of these remains.
TEST(OdpPatchPages, RemovedSlidesAndObjectsLeaveNothingBehind)
{
    // The first shape links to page Two, and the second is the target of the page's one animation
    // step. The edit removes that page and that shape, so both references lose their targets in a
    // single save.
    const QByteArray pages =
        "<draw:page draw:name=\"One\" draw:master-page-name=\"Default\">"
        "<draw:custom-shape draw:style-name=\"gr1\" xml:id=\"s1\" draw:id=\"s1\" svg:x=\"0cm\" svg:y=\"0cm\" "
        "svg:width=\"2cm\" svg:height=\"2cm\"><text:p>Go to <text:a xlink:href=\"#Two\">two</text:a></text:p>"
        "<draw:enhanced-geometry draw:type=\"rectangle\"/></draw:custom-shape>"
        "<draw:custom-shape draw:style-name=\"gr2\" xml:id=\"s2\" svg:x=\"3cm\" svg:y=\"0cm\" svg:width=\"2cm\" "
        "svg:height=\"2cm\"><draw:enhanced-geometry draw:type=\"rectangle\"/></draw:custom-shape>"
        "<anim:par presentation:node-type=\"timing-root\"><anim:seq presentation:node-type=\"main-sequence\">"
        "<anim:par smil:begin=\"next\"><anim:par smil:begin=\"0s\"><anim:par smil:begin=\"0s\" smil:fill=\"hold\" "
        "presentation:node-type=\"on-click\" presentation:preset-class=\"entrance\" presentation:preset-id=\"ooo-entrance-appear\">"
        "<anim:set smil:begin=\"0s\" smil:dur=\"0.001s\" smil:fill=\"hold\" smil:targetElement=\"s2\" "
        "smil:attributeName=\"visibility\" smil:to=\"visible\"/></anim:par></anim:par></anim:par>"
        "</anim:seq></anim:par></draw:page>"
        "<draw:page draw:name=\"Two\" draw:master-page-name=\"Default\"/>";
    const QByteArray styles =
        "<style:style style:name=\"gr1\" style:family=\"graphic\"><style:graphic-properties draw:fill-color=\"#00ff00\"/></style:style>"
        "<style:style style:name=\"gr2\" style:family=\"graphic\"><style:graphic-properties draw:fill-color=\"#0000ff\"/></style:style>";
    Opened opened(handPackage(pages, styles));
    const Ref<Slide> first = opened.slide(0);
    const Ref<SlideObject> second = opened.object(0, 1);
    const auto root = opened.presentation().find<DocumentRoot>(DocumentRoot::rootId());
    // The removed ids alone are not enough. The lists that name them have to change in the same
    // edit: the root drops the second slide, and the first slide drops the shape from its children
    // and the effect from its timeline. Otherwise the edited presentation would refer to entities
    // it no longer has.
    const Presentation changed = edited(
        opened.presentation(),
        {root->copyWith({.slideIds = QStringList{first->id()}}),
         first->copyWith({.children = QStringList{opened.object(0, 0)->id()},
                          .timeline = AnimationTimeline::empty()})},
        {opened.slide(1)->id(), second->id()});
    const QString content = entryText(opened.save(changed), QStringLiteral("content.xml"));
    EXPECT_FALSE(content.contains(u"draw:name=\"Two\""));
    EXPECT_FALSE(content.contains(u"xml:id=\"s2\""));
    EXPECT_FALSE(content.contains(u"targetElement"));
    EXPECT_FALSE(content.contains(u"style:name=\"gr2\""));
    // The first shape stays and still uses gr1, so this style must survive while gr2, used by the
    // removed shape alone, goes.
    EXPECT_TRUE(content.contains(u"style:name=\"gr1\""));
    // The edit hands over no change for this shape, yet its text links to the page that is going.
    // The save takes the link element away and keeps the words it enclosed, so "two" remains as
    // ordinary text.
    EXPECT_TRUE(content.contains(u"<text:p>Go to two</text:p>")) << content.toStdString();
}

// Both new slides are called Intro. Links address a page by its name, as "#Two" does in the test
// above, so two pages must not share one and the second slide has to be given a free name.
TEST(OdpPatchPages, AddedSlidesGetFreePageNamesInDeckOrder)
{
    Opened opened(handPackage("<draw:page draw:name=\"One\" draw:master-page-name=\"Default\"/>"));
    const Ref<Slide> first = opened.slide(0);
    const auto root = opened.presentation().find<DocumentRoot>(DocumentRoot::rootId());
    // The copy is given an empty child list and no notes. Keeping the first slide's children would
    // make two slides claim the same objects.
    const Ref<Slide> a = first->copyWith({.children = QStringList{}, .id = QStringLiteral("new-a"),
                                          .name = QStringLiteral("Intro"), .notes = nullptr});
    const Ref<Slide> b = first->copyWith({.children = QStringList{}, .id = QStringLiteral("new-b"),
                                          .name = QStringLiteral("Intro"), .notes = nullptr});
    std::vector<EntityRef> entities;
    // The presentation is assembled again from its entities because slides are being added. The
    // old root is taken out before the changed one goes in, so that one root alone is left under
    // the root id.
    for (const EntityRef& entity : opened.presentation().entities())
        entities.push_back(entity);
    std::erase_if(entities, [](const EntityRef& e) { return e->id() == DocumentRoot::rootId(); });
    // The deck order is chosen to differ from the order in which the slides are added below: new-b
    // comes first, new-a last and the existing page between them. A save that simply appended new
    // pages would fail.
    entities.push_back(root->copyWith({.slideIds = QStringList{QStringLiteral("new-b"), first->id(), QStringLiteral("new-a")}}));
    entities.push_back(a);
    entities.push_back(b);
    const Presentation changed = Presentation::fromEntities(entities);
    const QByteArray saved = opened.save(changed);
    const QString content = entryText(saved, QStringLiteral("content.xml"));
    const qsizetype one = content.indexOf(u"draw:name=\"One\"");
    const qsizetype introA = content.indexOf(u"draw:name=\"Intro\"");
    // With "Intro" taken by one new page, the other is expected as "Intro 2". The position checks
    // need just a value of zero or more, which shows that the name occurs. The order of the pages
    // is tested on the deck read back.
    const qsizetype introB = content.indexOf(u"draw:name=\"Intro 2\"");
    ASSERT_GE(one, 0);
    ASSERT_GE(introA, 0);
    ASSERT_GE(introB, 0);
    // Names follow the diff's order of the added slides; pages the deck's order.
    Opened reopened(saved);
    ASSERT_EQ(reopened.presentation().slides().size(), 3u);
    EXPECT_EQ(reopened.slide(1)->name(), QStringLiteral("One"));
    // The two checks for the beginning and the one for difference fix what matters to a user, a
    // recognisable and distinct name, without saying which of the two pages got the number.
    EXPECT_TRUE(reopened.slide(0)->name().startsWith(u"Intro"));
    EXPECT_TRUE(reopened.slide(2)->name().startsWith(u"Intro"));
    EXPECT_NE(reopened.slide(0)->name(), reopened.slide(2)->name());
}

TEST(OdpPatchPages, AnimationChangesRewriteTheTimingOfTheirPage)
{
    const QString s1 = QStringLiteral("s1");
    const QByteArray mp4 = QByteArray::fromHex("0000001C6674797069736F6D0000020069736F6D69736F326D703431")
        + QByteArray::fromHex("000000086D646174");
    struct Case {
        const char* name;
        std::function<std::vector<Effect>(std::vector<Effect>)> edit;
        // The number of entrance nodes expected in content.xml. The deck starts with three
        // effects, so a changed delay leaves 3, one removal leaves 2 and clearing the timeline
        // leaves 0.
        int effectNodes;
        bool timingRoot;
    };
    // The edits receive the effects by value and return the changed list, so the slide that was
    // read is not altered. The first case indexes e[1], which is covered by the assertion below
    // that three effects were read.
    const std::vector<Case> cases{
        {"a delay changed", [](std::vector<Effect> e) { e[1].delayMs = 750; return e; }, 3, true},
        {"an effect removed", [](std::vector<Effect> e) { e.erase(e.begin()); return e; }, 2, true},
        {"every effect removed", [](std::vector<Effect>) { return std::vector<Effect>{}; }, 0, false},
    };
    // Without a clip, and with a clip started on a click or with the slide:
    // the clip's call is no effect of the timeline and survives every rewrite.
    for (const std::optional<MediaStart> clip : {std::optional<MediaStart>(), std::optional(MediaStart::onClick),
                                                 std::optional(MediaStart::onEnter)}) {
        QStringList children{QStringLiteral("o1"), QStringLiteral("o2"), QStringLiteral("o3")};
        std::vector<EntityRef> entities{real::theme(QStringLiteral("t1")),
                                        real::master(QStringLiteral("m1"), QStringLiteral("t1"), {QStringLiteral("l1")}),
                                        real::layout(QStringLiteral("l1"), QStringLiteral("m1")),
                                        real::root({s1}, {QStringLiteral("m1")})};
        for (const QString& id : children)
            entities.push_back(real::shape(id, s1));
        if (clip) {
            children.append(QStringLiteral("clip"));
            // The item records the size of the bytes that generatedPackage will later supply for
            // it, so the two describe the same content. The bytes themselves are not part of the
            // model entity.
            entities.push_back(makeRef<MediaItem>(QStringLiteral("mv"), MediaKind::video, QStringLiteral("video/mp4"),
                                                  mp4.size(), QString(),
                                                  MediaSource{MediaSourceKind::package, QStringLiteral("x.mp4")}));
            entities.push_back(makeRef<MediaObject>(QStringLiteral("clip"), real::baseIn(s1), QStringLiteral("mv"),
                                                    std::nullopt, *clip));
        }
        // The slide is created after the optional clip, since the child list has to be complete by
        // then. The clip is its last child, which the check at the end relies on when it takes
        // objects.back().
        entities.push_back(real::slide(s1, QStringLiteral("l1"), children,
                                       {real::effect(QStringLiteral("e1"), QStringLiteral("o1")),
                                        real::effect(QStringLiteral("e2"), QStringLiteral("o2")),
                                        real::effect(QStringLiteral("e3"), QStringLiteral("o3"))}));
        // Generated once for each clip setting and opened again for each edit, so the three edits
        // start from identical bytes.
        const QByteArray package = generatedPackage(Presentation::fromEntities(entities), mp4);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (clip ? " with a clip" : ""));
            Opened opened(package);
            const Ref<Slide> slide = opened.slide(0);
            // The count is 3 with a clip as well, which shows that the clip's own call was not
            // read as an effect. An edit that clears the timeline must therefore not clear the
            // call.
            ASSERT_EQ(slide->timeline()->effects.size(), 3u);
            const auto timeline = makeRef<AnimationTimeline>(AnimationTimeline{c.edit(slide->timeline()->effects), {}});
            const QByteArray saved = opened.save(edited(opened.presentation(), {slide->copyWith({.timeline = timeline})}));
            const QString content = entryText(saved, QStringLiteral("content.xml"));
            EXPECT_EQ(content.count(u"presentation:preset-class=\"entrance\""), c.effectNodes);
            // An empty optional never equals onClick, so decks without a clip expect 0 here. A
            // clip started with the slide expects 0 too, which leaves the click as the one setting
            // that is written as a call.
            EXPECT_EQ(content.count(u"presentation:preset-class=\"media-call\""), clip == MediaStart::onClick ? 1 : 0);
            // A clip may need timing nodes for its own start, so the presence of the root depends
            // on the effects alone just in decks without a clip.
            if (!clip) {
                EXPECT_EQ(content.contains(u"timing-root"), c.timingRoot);
            }
            Opened reopened(saved);
            const auto& effects = reopened.slide(0)->timeline()->effects;
            ASSERT_EQ(effects.size(), timeline->effects.size());
            for (size_t i = 0; i < effects.size(); ++i)
                EXPECT_EQ(effects[i].delayMs, timeline->effects[i].delayMs);
            if (clip) {
                const auto objects = reopened.presentation().objectsOf(*reopened.slide(0));
                // Three shapes and the clip. Asserted first, because the next line treats the last
                // object as a media object.
                ASSERT_EQ(objects.size(), 4u);
                EXPECT_EQ(objects.back()->as<MediaObject>().start(), *clip);
            }
        }
    }
}

// A layout renamed in a deck this program wrote is saved in place, under the new
// name, and its slides keep it.
TEST(OdpPatchPages, ARenamedLayoutIsSavedInPlaceUnderItsNewName)
{
    const QString s1 = QStringLiteral("s1");
    std::vector<EntityRef> entities{
        real::theme(QStringLiteral("t1")),
        real::master(QStringLiteral("m1"), QStringLiteral("t1"), {QStringLiteral("l1")}),
        real::layout(QStringLiteral("l1"), QStringLiteral("m1")),
        real::root({s1}, {QStringLiteral("m1")}),
        real::slide(s1, QStringLiteral("l1"))};
    Opened opened(generatedPackage(Presentation::fromEntities(entities)));
    const Ref<Layout> layout = opened.presentation().find<Layout>(opened.slide(0)->layoutId());
    ASSERT_TRUE(layout);
    const QString name = QStringLiteral("Fotos grandes");
    // The test would prove nothing if the layout already had this name, so a difference is
    // required before the edit.
    ASSERT_NE(layout->name(), name);
    QByteArray saved;
    // The variable is declared outside because the macro encloses its statement in a block of its
    // own, and the bytes are needed afterwards. An exception from the patcher counts as a failure
    // of the test here and ends it.
    ASSERT_NO_THROW(saved = opened.save(edited(opened.presentation(), {layout->copyWith({.name = name})})));

    Opened reopened(saved);
    // The layout is looked up through the slide and not by its new name. This shows in one step
    // that the renamed layout exists and that the slide still refers to it.
    const Ref<Layout> back = reopened.presentation().find<Layout>(reopened.slide(0)->layoutId());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->name(), name);
    EXPECT_EQ(back->role(), layout->role());
}

} // namespace odp_patch_text_test

namespace odp_patch_text_test {

// An end is glued when the file names a shape and a glue point for it. These cases change the
// connector's kind, turn a line into a connector and move a glued shape, and look at what happens
// to those attributes and to the style.
TEST(OdpPatchConnectors, KindChangesAndMovedTargetsKeepTheirGluedEnds)
{
    // The coordinates fit the glue points. Shape a covers 1cm to 3cm both ways, so the start at
    // 3cm, 2cm is the middle of its right edge. Shape b begins at 8cm, so the end at 8cm, 2cm is
    // the middle of its left edge.
    const QByteArray pages =
        "<draw:page draw:name=\"One\" draw:master-page-name=\"Default\">"
        "<draw:custom-shape draw:id=\"a\" xml:id=\"a\" svg:x=\"1cm\" svg:y=\"1cm\" svg:width=\"2cm\" svg:height=\"2cm\">"
        "<draw:enhanced-geometry draw:type=\"rectangle\"/></draw:custom-shape>"
        "<draw:custom-shape draw:id=\"b\" xml:id=\"b\" svg:x=\"8cm\" svg:y=\"1cm\" svg:width=\"2cm\" svg:height=\"2cm\">"
        "<draw:enhanced-geometry draw:type=\"rectangle\"/></draw:custom-shape>"
        "<draw:connector draw:style-name=\"gr1\" draw:type=\"standard\" svg:x1=\"3cm\" svg:y1=\"2cm\" svg:x2=\"8cm\" "
        "svg:y2=\"2cm\" draw:start-shape=\"a\" draw:start-glue-point=\"1\" draw:end-shape=\"b\" draw:end-glue-point=\"3\"/>"
        "<draw:line draw:style-name=\"gr1\" draw:layer=\"layout\" svg:x1=\"1cm\" svg:y1=\"5cm\" svg:x2=\"6cm\" svg:y2=\"5cm\"/>"
        "</draw:page>";
    const QByteArray styles =
        "<style:style style:name=\"gr1\" style:family=\"graphic\"><style:graphic-properties svg:stroke-color=\"#ff0000\"/></style:style>";
    struct Case {
        const char* name;
        // Index of the object to edit among the four on the page: 0 and 1 are the shapes, 2 is the
        // connector and 3 the plain line.
        int object;
        std::function<EntityRef(const SlideObject&)> edit;
        std::vector<QString> present;
        std::vector<QString> absent;
    };
    // In the first case the expected text runs from the type to the last glue point, so
    // coordinates and ends have to follow unchanged. In the second case the kind does not fit the
    // draw:line element, which therefore must be gone, while the style it named is still in use.
    const std::vector<Case> cases{
        {"an elbow connector made curved", 2,
         [](const SlideObject& o) { return o.as<ConnectorObject>().withKind(ConnectorKind::curved); },
         {QStringLiteral("draw:type=\"curve\" svg:x1=\"3cm\" svg:y1=\"2cm\" svg:x2=\"8cm\" svg:y2=\"2cm\" "
                         "draw:start-shape=\"a\" draw:start-glue-point=\"1\" draw:end-shape=\"b\" draw:end-glue-point=\"3\"")},
         {QStringLiteral("draw:type=\"standard\"")}},
        {"a plain line made an elbow connector", 3,
         [](const SlideObject& o) { return o.as<ConnectorObject>().withKind(ConnectorKind::elbow); },
         {QStringLiteral("draw:type=\"standard\""), QStringLiteral("draw:style-name=\"gr1\"")},
         {QStringLiteral("<draw:line")}},
        {"a glued shape moved along its edge", 1,
         [](const SlideObject& o) {
             // 360000 units are one centimetre, so shape b moves from 8cm to 9cm and keeps its
             // height on the page and its size. The connector is not part of the edit and has to
             // stay glued to the same point of b.
             const EmuFrame f = *o.base().frame;
             return o.withFrame(EmuFrame(f.x() + 360000, f.y(), f.width(), f.height()));
         },
         {QStringLiteral("draw:end-shape=\"b\" draw:end-glue-point=\"3\"/>")},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Opened opened(handPackage(pages, styles));
        const Ref<SlideObject> object = opened.object(0, c.object);
        const QByteArray saved = opened.save(edited(opened.presentation(), {c.edit(*object)}));
        const QString content = entryText(saved, QStringLiteral("content.xml"));
        for (const QString& text : c.present)
            EXPECT_TRUE(content.contains(text)) << text.toStdString() << "\n" << content.toStdString();
        for (const QString& text : c.absent)
            EXPECT_FALSE(content.contains(text)) << text.toStdString();
        // The connector and the line share gr1. Whichever of them an edit rewrites, the style
        // still has a user and must not be released.
        EXPECT_TRUE(content.contains(u"style:name=\"gr1\""));
        Opened reopened(saved);
        EXPECT_EQ(reopened.presentation().objectsOf(*reopened.slide(0)).size(), 4u);
    }
}

TEST(OdpPatchConnectors, GlueIndexFollowsTheSavesThatKeepConnectorsAsTheyWere)
{
    // The connectors glued to each shape are known from the read on, and a
    // save hands that knowledge on unless it changed a connector.
    const QByteArray pages =
        "<draw:page draw:name=\"One\" draw:master-page-name=\"Default\">"
        "<draw:custom-shape draw:id=\"a\" xml:id=\"a\" svg:x=\"1cm\" svg:y=\"1cm\" svg:width=\"2cm\" svg:height=\"2cm\">"
        "<draw:enhanced-geometry draw:type=\"rectangle\"/></draw:custom-shape>"
        "<draw:custom-shape draw:id=\"b\" xml:id=\"b\" svg:x=\"8cm\" svg:y=\"1cm\" svg:width=\"2cm\" svg:height=\"2cm\">"
        "<draw:enhanced-geometry draw:type=\"rectangle\"/></draw:custom-shape>"
        "<draw:connector draw:type=\"standard\" svg:x1=\"3cm\" svg:y1=\"2cm\" svg:x2=\"8cm\" svg:y2=\"2cm\" "
        "draw:start-shape=\"a\" draw:start-glue-point=\"1\" draw:end-shape=\"b\" draw:end-glue-point=\"3\"/>"
        "</draw:page>";
    // The page has one connector with both ends glued, so the index has a known content: shape a
    // and shape b both lead to that connector.
    Opened opened(handPackage(pages));
    const QString a = opened.object(0, 0)->id();
    const QString b = opened.object(0, 1)->id();
    const auto& connector = opened.object(0, 2)->as<ConnectorObject>();
    const auto glue = opened.document.anchors->glue;
    ASSERT_TRUE(glue);
    // The index goes from the id of a shape to the connectors attached to it. A connector is
    // listed as a value under its two shapes and is no key itself, since nothing is glued to it.
    EXPECT_EQ(glue->connectors.value(a), QStringList{connector.id()});
    EXPECT_EQ(glue->connectors.value(b), QStringList{connector.id()});
    EXPECT_FALSE(glue->connectors.contains(connector.id()));

    // The patcher is built here and not through Opened::save, because what the test wants is the
    // anchors it holds after the save. They are read once patch() has run, and the bytes of the
    // save are of no interest.
    const auto saveWith = [&opened](const EntityRef& changed) {
        const Presentation after = edited(opened.presentation(), {changed});
        OdpPatcher patcher(opened.package, opened.document.anchors, opened.presentation(), after,
                           diffOf(opened.presentation(), after), {});
        (void)patcher.patch();
        return patcher.anchors()->glue;
    };
    const EmuFrame frame = *opened.object(0, 0)->base().frame;
    // Moving a shape changes no connector, so the index from the read is still right and is passed
    // on. In the next line the connector loses its end, the old index would be out of date, and
    // the save hands on none.
    EXPECT_EQ(saveWith(opened.object(0, 0)->withFrame(frame.copyWith({.x = frame.x() + 360000}))), glue);
    EXPECT_FALSE(saveWith(connector.withEnds(connector.start(), std::nullopt)));
}

} // namespace odp_patch_text_test

namespace odp_patch_text_test {

// Page properties and footer texts are kept outside the page element, in a style and in a
// declaration, and the page refers to both by name. The test changes the page and checks which of
// these are replaced, added or left alone.
TEST(OdpPatchPages, ChangedSlidesKeepOnePageStyleAndTheirFooterDeclarations)
{
    const QByteArray pages =
        "<presentation:footer-decl presentation:name=\"ftr1\">Old</presentation:footer-decl>"
        "<draw:page draw:name=\"One\" draw:style-name=\"dp1\" draw:master-page-name=\"Default\" "
        "presentation:use-footer-name=\"ftr1\"/>";
    // The attribute loext:kept stands for page properties that have to be carried along by a save.
    // It must turn up again in the new style, next to the visibility that the edit adds.
    const QByteArray styles =
        "<style:style style:name=\"dp1\" style:family=\"drawing-page\"><style:drawing-page-properties "
        "presentation:background-visible=\"true\" presentation:display-footer=\"true\" loext:kept=\"1\"/></style:style>";
    struct Case {
        const char* name;
        std::function<Ref<Slide>(const Slide&)> edit;
        std::vector<QString> present;
        std::vector<QString> absent;
    };
    // Hiding the slide derives a new page style and drops dp1, as no other page uses it. An empty
    // name leaves the draw:name attribute out altogether. A new footer text gets a declaration of
    // its own, ftr2, behind the old one, and the page is pointed at it.
    const std::vector<Case> cases{
        {"hidden", [](const Slide& s) { return s.copyWith({.hidden = true}); },
         // A new style carrying the old one's properties and the visibility.
         {QStringLiteral("presentation:background-visible=\"true\" presentation:display-footer=\"true\" loext:kept=\"1\" "
                         "presentation:visibility=\"hidden\"")},
         {QStringLiteral("style:name=\"dp1\"")}},
        {"renamed to nothing", [](const Slide& s) { return s.copyWith({.name = QString()}); },
         {QStringLiteral("<draw:page draw:style-name=\"dp1\"")},
         {QStringLiteral("draw:name=\"One\"")}},
        {"a new footer text",
         [](const Slide& s) {
             // A copy of the slide's footer is changed, so the other footer settings reach the new
             // slide as they were read.
             SlideFooter footer = s.footer();
             footer.footerText = QStringLiteral("New");
             return s.copyWith({.footer = footer});
         },
         {QStringLiteral("<presentation:footer-decl presentation:name=\"ftr1\">Old</presentation:footer-decl>"
                         "<presentation:footer-decl presentation:name=\"ftr2\">New</presentation:footer-decl><draw:page"),
          QStringLiteral("presentation:use-footer-name=\"ftr2\"")},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Opened opened(handPackage(pages, styles));
        const QByteArray saved = opened.save(edited(opened.presentation(), {c.edit(*opened.slide(0))}));
        const QString content = entryText(saved, QStringLiteral("content.xml"));
        for (const QString& text : c.present)
            EXPECT_TRUE(content.contains(text)) << text.toStdString() << "\n" << content.toStdString();
        for (const QString& text : c.absent)
            EXPECT_FALSE(content.contains(text)) << text.toStdString();
        Opened reopened(saved);
        // Running the edit again on the slide as read gives the wanted slide without spelling out
        // its values in each case. This works because the edits return a copy and leave their
        // argument as it is.
        const Ref<Slide> want = c.edit(*opened.slide(0));
        EXPECT_EQ(reopened.slide(0)->hidden(), want->hidden());
        EXPECT_EQ(reopened.slide(0)->name(), want->name());
        EXPECT_EQ(reopened.slide(0)->footer().footerText, want->footer().footerText);
    }
}

} // namespace odp_patch_text_test

namespace odp_patch_text_test {

// A slide names its master page, and its title names a presentation style of that master page.
// Moving the slide to another layout has to change both names, and the title's position as well,
// though the edit itself sets nothing but the layout id.
TEST(OdpPatchPlaceholders, ALayoutChangeMovesPlaceholdersToTheNewMasterPagesStylesAndFrames)
{
    // The two titles have the same x, width and height and differ in y alone, 1cm against 10cm.
    // The y in the saved page therefore tells which master page the title follows.
    const QByteArray masters =
        "<style:master-page style:name=\"A\"><draw:frame presentation:class=\"title\" presentation:style-name=\"A-title\" "
        "svg:x=\"1cm\" svg:y=\"1cm\" svg:width=\"20cm\" svg:height=\"2cm\"><draw:text-box/></draw:frame></style:master-page>"
        "<style:master-page style:name=\"B\"><draw:frame presentation:class=\"title\" presentation:style-name=\"B-title\" "
        "svg:x=\"1cm\" svg:y=\"10cm\" svg:width=\"20cm\" svg:height=\"2cm\"><draw:text-box/></draw:frame></style:master-page>";
    const QByteArray common = "<style:style style:name=\"A-title\" style:family=\"presentation\"/>"
                              "<style:style style:name=\"B-title\" style:family=\"presentation\"/>";
    const QByteArray pages =
        "<draw:page draw:name=\"One\" draw:master-page-name=\"A\"><draw:frame presentation:class=\"title\" "
        "presentation:style-name=\"A-title\" svg:x=\"1cm\" svg:y=\"1cm\" svg:width=\"20cm\" svg:height=\"2cm\">"
        "<draw:text-box><text:p>Hi</text:p></draw:text-box></draw:frame></draw:page>";
    Opened opened(packageBytes(odpPackage(odpContent(pages), odpStyles(masters, common))));
    const auto root = opened.presentation().find<DocumentRoot>(DocumentRoot::rootId());
    // The second id belongs to master page B, as the master pages are written in the order A, B.
    // The count is checked first because the next line takes the entry at index 1.
    ASSERT_EQ(root->masterIds().size(), 2);
    const auto master = opened.presentation().find<Master>(root->masterIds().at(1));
    const auto layouts = opened.presentation().layoutsOf(*master);
    ASSERT_FALSE(layouts.empty());
    const QString content = entryText(
        opened.save(edited(opened.presentation(), {opened.slide(0)->copyWith({.layoutId = layouts.front()->id()})})),
        QStringLiteral("content.xml"));
    EXPECT_TRUE(content.contains(u"draw:master-page-name=\"B\"")) << content.toStdString();
    // The title takes its frame from its placeholder (the file gives the same
    // one), so it follows the new layout's title down the page.
    EXPECT_TRUE(content.contains(u"presentation:class=\"title\" presentation:style-name=\"B-title\" svg:x=\"1cm\" svg:y=\"10cm\""))
        << content.toStdString();
    // The old style has lost its place in content.xml entirely. It is still defined in styles.xml
    // with the other common styles, but that entry is not searched here.
    EXPECT_FALSE(content.contains(u"A-title"));
}

// A placeholder added to a page takes the class and style of the master's
// frame it follows, also where that frame's class is not the one its role
// would be written with ("text" and "outline" both read as a body).
TEST(OdpPatchPlaceholders, AnAddedPlaceholderTakesTheClassOfTheMastersFrameItFollows)
{
    // Used for the frame on the master page and for the one on the slide, so both have the same
    // class, style and position. The master's copy is given an empty body, the slide's a
    // paragraph.
    const auto frame = [](const char* cls, const char* style, const QByteArray& body) {
        return QByteArray("<draw:frame presentation:class=\"") + cls + "\" presentation:style-name=\"" + style
            + "\" svg:x=\"1cm\" svg:y=\"4cm\" svg:width=\"20cm\" svg:height=\"8cm\"><draw:text-box>" + body
            + "</draw:text-box></draw:frame>";
    };
    struct Case {
        const char* cls;
        const char* style;
    };
    // "text" and "outline" go with the same style B-outline1, so the style cannot tell the two
    // apart. The class has to come from the master's frame itself.
    for (const Case& test : {Case{"text", "B-outline1"}, Case{"outline", "B-outline1"}, Case{"title", "B-title"}}) {
        SCOPED_TRACE(test.cls);
        const QByteArray masters = "<style:master-page style:name=\"B\">" + frame(test.cls, test.style, {})
            + "</style:master-page>";
        const QByteArray common = QByteArray("<style:style style:name=\"") + test.style
            + "\" style:family=\"presentation\"/>";
        const QByteArray pages = "<draw:page draw:name=\"One\" draw:master-page-name=\"B\">"
            + frame(test.cls, test.style, "<text:p>Hi</text:p>") + "</draw:page>";
        Opened opened(packageBytes(odpPackage(odpContent(pages), odpStyles(masters, common))));
        const Ref<Slide> slide = opened.slide(0);
        const Ref<SlideObject> placeholder = opened.object(0, 0);
        ASSERT_TRUE(placeholder->base().placeholder);
        // The copy differs from the placeholder on the page in its id alone and so has the same
        // link. Both follow the one frame of the master page.
        const Ref<SlideObject> added = placeholder->withId(QStringLiteral("added"));
        QStringList children = slide->children();
        children.append(added->id());
        std::vector<EntityRef> entities;
        // The old slide is left out here because a version with the longer child list is added
        // below. Keeping both would put two entities with one id into the presentation.
        for (const EntityRef& entity : opened.presentation().entities())
            if (entity->id() != slide->id())
                entities.push_back(entity);
        entities.push_back(slide->copyWith({.children = children}));
        entities.push_back(added);
        const QByteArray saved = opened.save(Presentation::fromEntities(entities));
        const QString content = entryText(saved, QStringLiteral("content.xml"));
        // The inner search finds the first frame of the page and the outer one starts a character
        // behind it, so the result is the second frame, the added one. The master's frames are in
        // styles.xml and do not disturb the count.
        const qsizetype at = content.indexOf(u"<draw:frame", content.indexOf(u"<draw:frame") + 1);
        ASSERT_GE(at, 0) << content.toStdString();
        const QString tag = content.mid(at, content.indexOf(u'>', at) - at);
        EXPECT_TRUE(tag.contains(QStringLiteral("presentation:class=\"%1\"").arg(QLatin1String(test.cls))))
            << "the added placeholder's class: " << tag.toStdString();
        // 25 is the length of presentation:style-name=" with its opening quote, so the position is
        // that of the first character of the value.
        const qsizetype name = tag.indexOf(u"presentation:style-name=\"") + 25;
        const QString style = tag.mid(name, tag.indexOf(u'"', name) - name);
        // Two forms are right: the frame may name the master's style directly, or an automatic
        // presentation style that has it as its parent. In both the placeholder goes on following
        // the master page.
        EXPECT_TRUE(style == QLatin1String(test.style)
                    || content.contains(QStringLiteral("style:name=\"%1\" style:family=\"presentation\" "
                                                       "style:parent-style-name=\"%2\"")
                                            .arg(style, QLatin1String(test.style))))
            << "the added placeholder's style: " << content.toStdString();
        Opened reopened(saved);
        ASSERT_EQ(reopened.presentation().objectsOf(*reopened.slide(0)).size(), 2u);
        EXPECT_EQ(reopened.object(0, 1)->base().placeholder->role, placeholder->base().placeholder->role);
    }
}

// A placeholder added to a page and one already on it whose link changes are given
// their class by one road: where the master's frame they follow has no style of its
// master page (a deck whose master pages were renamed), both take the class the
// master page's style of the frame's role gives, else their own role's; and both
// read back as what they were.
TEST(OdpPatchPlaceholders, AddedAndExistingPlaceholdersTakeTheSameClass)
{
    struct Case {
        const char* what;
        const char* masterClass; // of the master's frame the slide's placeholder follows
        // The class the slide's own frame has in the file before the save. It may differ from the
        // master's, as in a table that stands over an outline.
        const char* slideClass;
        const char* written;
    };
    // "object" and "chart" keep their own class, because master page B has no style for them. The
    // table stands over an outline and comes out as "outline", the class that goes with the
    // existing style B-outline1. Body and title have a style of B as well and stay what they were.
    const std::vector<Case> cases{
        {"an object over a picture frame", "graphic", "object", "object"},
        {"a chart over a picture frame", "graphic", "chart", "chart"},
        {"a table over an outline", "outline", "table", "outline"},
        {"a body over an outline", "outline", "outline", "outline"},
        {"a title", "title", "title", "title"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray masters = QByteArray("<style:master-page style:name=\"B\"><draw:frame presentation:class=\"")
            + c.masterClass + "\" presentation:style-name=\"Old-frame\" svg:x=\"1cm\" svg:y=\"4cm\" svg:width=\"20cm\" "
              "svg:height=\"8cm\"><draw:text-box/></draw:frame></style:master-page>";
        // The master's frame uses Old-frame, which does not begin with the name of its master page
        // as B-title and B-outline1 do. The class therefore cannot be settled from the frame's
        // style name and has to be found through the role.
        const QByteArray common = "<style:style style:name=\"Old-frame\" style:family=\"presentation\"/>"
                                  "<style:style style:name=\"B-title\" style:family=\"presentation\"/>"
                                  "<style:style style:name=\"B-outline1\" style:family=\"presentation\"/>";
        const QByteArray pages = QByteArray("<draw:page draw:name=\"One\" draw:master-page-name=\"B\"><draw:frame "
                                            "presentation:class=\"") + c.slideClass
            + "\" svg:x=\"1cm\" svg:y=\"4cm\" svg:width=\"20cm\" svg:height=\"8cm\"><draw:text-box><text:p>Hi</text:p>"
              "</draw:text-box></draw:frame></draw:page>";
        Opened opened(packageBytes(odpPackage(odpContent(pages), odpStyles(masters, common))));
        const Ref<Slide> slide = opened.slide(0);
        const Ref<SlideObject> placeholder = opened.object(0, 0);
        ASSERT_TRUE(placeholder->base().placeholder);
        const PlaceholderLink link = *placeholder->base().placeholder;
        // The existing one's link changes (a new index), and a copy of it is added.
        ObjectBase base = placeholder->base();
        // Role and position stay the same and the index goes up by one. That is enough to make the
        // link count as changed, so the existing frame's class is decided anew in this save like
        // the added one's.
        base.placeholder = PlaceholderLink{link.role, link.index + 1};
        const Ref<SlideObject> relinked = placeholder->withBase(base);
        // Copied from the placeholder as read, not from the relinked one, so the added object
        // still has the old index. The two end up with different links and the same role.
        const Ref<SlideObject> added = placeholder->withId(QStringLiteral("added"));
        QStringList children = slide->children();
        children.append(added->id());
        std::vector<EntityRef> entities;
        // Two old entities are held back this time, the slide and the placeholder, since changed
        // versions of both are added after the loop.
        for (const EntityRef& entity : opened.presentation().entities())
            if (entity->id() != slide->id() && entity->id() != placeholder->id())
                entities.push_back(entity);
        entities.push_back(slide->copyWith({.children = children}));
        entities.push_back(relinked);
        entities.push_back(added);
        const QByteArray saved = opened.save(Presentation::fromEntities(entities));
        const QString content = entryText(saved, QStringLiteral("content.xml"));
        // The class of the page's frame `frame` (0: the existing one, 1: the added one).
        const auto classOf = [&](int frame) {
            // The search begins at -1, so its first round starts at the beginning of the text, and
            // each further round starts just behind the last hit. Frame 0 takes one round and
            // frame 1 takes two.
            qsizetype at = -1;
            for (int i = 0; i <= frame; ++i)
                at = content.indexOf(u"<draw:frame", at + 1);
            // A readable text is returned in place of a class, so a missing frame makes the
            // comparison fail with a message that says which one was not there. A frame without a
            // class gives an empty string instead.
            if (at < 0)
                return QStringLiteral("(no frame %1)").arg(frame);
            const QString tag = content.mid(at, content.indexOf(u'>', at) - at);
            static const QString key = QStringLiteral("presentation:class=\"");
            const qsizetype value = tag.indexOf(key);
            if (value < 0)
                return QString();
            const qsizetype from = value + key.size();
            return tag.mid(from, tag.indexOf(u'"', from) - from);
        };
        const QString existingClass = classOf(0);
        EXPECT_EQ(existingClass, QLatin1String(c.written)) << "the existing one";
        EXPECT_EQ(classOf(1), QLatin1String(c.written)) << "the added one";
        Opened reopened(saved);
        const auto objects = reopened.presentation().objectsOf(*reopened.slide(0));
        ASSERT_EQ(objects.size(), 2u);
        // Role is compared for both objects against the link that was read first. The class
        // written may be another one than the file had, as with the table saved as "outline", so
        // this shows that the role survives that change.
        for (const auto& object : objects) {
            ASSERT_TRUE(object->base().placeholder);
            EXPECT_EQ(object->base().placeholder->role, link.role) << object->id().toStdString() << " as " << existingClass.toStdString();
        }
    }
}

} // namespace odp_patch_text_test

namespace odp_patch_text_test {

// The decoration belongs to the master, but the file repeats it on the pages written for the
// layouts. Moving the one object therefore means rewriting several elements in styles.xml, and
// their number must not change in doing so.
TEST(OdpPatchPages, AMovedMasterDecorationIsCopiedAnewOntoItsLayoutPages)
{
    const QString s1 = QStringLiteral("s1");
    std::vector<EntityRef> entities{
        real::theme(QStringLiteral("t1")),
        real::master(QStringLiteral("m1"), QStringLiteral("t1"), {QStringLiteral("l1")}, {QStringLiteral("deco")}),
        real::layout(QStringLiteral("l1"), QStringLiteral("m1")),
        real::shape(QStringLiteral("deco"), QStringLiteral("m1")),
        real::root({s1}, {QStringLiteral("m1")}),
        real::slide(s1, QStringLiteral("l1"))};
    const QByteArray package = generatedPackage(Presentation::fromEntities(entities));
    const QString before = entryText(package, QStringLiteral("styles.xml"));
    const qsizetype copies = before.count(u"pellavo:owner=\"master\"");
    // Without a copy in the generated file the later comparisons would hold for a deck that has
    // nothing to update, so at least one is required.
    ASSERT_GT(copies, 0) << before.toStdString();
    Opened opened(package);
    const auto root = opened.presentation().find<DocumentRoot>(DocumentRoot::rootId());
    const auto master = opened.presentation().find<Master>(root->masterIds().at(0));
    const Ref<SlideObject> deco = opened.presentation().objectsOf(*master).at(0);
    // An x of 3600000 units is 10cm at 360000 units to the centimetre, the value looked for in
    // styles.xml below.
    const QByteArray saved =
        opened.save(edited(opened.presentation(), {deco->withFrame(EmuFrame(3600000, 0, 914400, 914400))}));
    const QString styles = entryText(saved, QStringLiteral("styles.xml"));
    // The count shows that the copies were replaced and not added to. With one copy before there
    // must be one after, and svg:x="10cm" then has to occur twice, once for the copy and once for
    // the master's own element.
    EXPECT_EQ(styles.count(u"pellavo:owner=\"master\""), copies);
    // The master's own element and every copy stand at 10 cm now.
    EXPECT_EQ(styles.count(u"svg:x=\"10cm\""), copies + 1) << styles.toStdString();
    // Moving a decoration is no reason to touch the document's metadata, so that entry has to read
    // the same in both packages.
    EXPECT_EQ(entryText(saved, QStringLiteral("meta.xml")), entryText(package, QStringLiteral("meta.xml")));
}

} // namespace odp_patch_text_test

namespace odp_patch_text_test {

namespace {

// A foreign package: these pages and automatic styles, the master pages and
// common styles of styles.xml, and more entries.
QByteArray stepsPackage(const QByteArray& pages, const QByteArray& automaticStyles = {}, const FileSpecs& more = {},
                        const QByteArray& masterPages = kMasterPages, const QByteArray& commonStyles = {})
{
    // The meta argument is left empty, so the deck names no generator and is taken as coming from
    // elsewhere. Further entries, such as a media file, are passed on as the last argument.
    return packageBytes(odpPackage(odpContent(pages, automaticStyles), odpStyles(masterPages, commonStyles), {}, more));
}

// The text of the page element named `name`, from its start tag to its end tag.
QString pageText(const QString& content, const QString& name)
{
    // The page is found through its start tag, so draw:name has to be its first attribute. It also
    // needs an end tag of its own: pages passed here have content and are not written in the short
    // form. The result stops just before the end tag and is empty if either tag is missing.
    const qsizetype from = content.indexOf(QStringLiteral("<draw:page draw:name=\"%1\"").arg(name));
    const qsizetype to = content.indexOf(u"</draw:page>", from);
    return from < 0 || to < 0 ? QString() : content.mid(from, to - from);
}

const QByteArray kRectangle = "<draw:enhanced-geometry draw:type=\"rectangle\"/>";

} // namespace

TEST(OdpPatchSteps, ConnectorEndsFollowDetachingAndReattaching)
{
    // Shape c has neither xml:id nor draw:id, so a connector can refer to it only after the save
    // has given it one. The end at b is described by three attributes and the start at a by two,
    // which lets the cases check that a whole set goes or stays.
    const QByteArray pages =
        "<draw:page draw:name=\"One\" draw:master-page-name=\"Default\">"
        "<draw:custom-shape draw:id=\"a\" xml:id=\"a\" svg:x=\"1cm\" svg:y=\"1cm\" svg:width=\"2cm\" svg:height=\"2cm\">"
        + kRectangle + "</draw:custom-shape>"
        "<draw:custom-shape draw:id=\"b\" xml:id=\"b\" svg:x=\"8cm\" svg:y=\"1cm\" svg:width=\"2cm\" svg:height=\"2cm\">"
        + kRectangle + "</draw:custom-shape>"
        "<draw:custom-shape draw:name=\"c\" svg:x=\"8cm\" svg:y=\"6cm\" svg:width=\"2cm\" svg:height=\"2cm\">"
        + kRectangle + "</draw:custom-shape>"
        "<draw:connector draw:type=\"standard\" svg:x1=\"3cm\" svg:y1=\"2cm\" svg:x2=\"8cm\" svg:y2=\"2cm\" "
        "draw:start-shape=\"a\" draw:start-glue-point=\"1\" draw:end-shape=\"b\" draw:end-glue-point=\"14\" "
        "pellavo:end-site=\"3\"/>"
        "</draw:page>";
    Opened deck(stepsPackage(pages));
    const auto& connector = deck.object(0, 3)->as<ConnectorObject>();
    ASSERT_TRUE(connector.start() && connector.end());
    // The id c has in the model. The file gives the shape none, so this value cannot be looked for
    // in the XML, and the checks go by the object's place on the page instead.
    const QString c = deck.object(0, 2)->id();
    const QString startAttributes = QStringLiteral("draw:start-shape=\"a\" draw:start-glue-point=\"1\"");
    const QString endAttributes =
        QStringLiteral("draw:end-shape=\"b\" draw:end-glue-point=\"14\" pellavo:end-site=\"3\"");

    struct Case {
        const char* name;
        std::optional<ConnectorEnd> start;
        std::optional<ConnectorEnd> end;
        std::vector<QString> present;
        std::vector<QString> absent;
        // Indexes into the four objects of the page as read back: 0 is a, 1 is b and 2 is c.
        int startObject; // the object each end names read back, -1 for none
        int endObject;
    };
    const std::vector<Case> cases{
        // Detaching the end drops its three attributes and leaves the start alone.
        {"end detached", connector.start(), std::nullopt, {startAttributes},
         {QStringLiteral("draw:end-shape"), QStringLiteral("draw:end-glue-point"), QStringLiteral("pellavo:end-site")},
         0, -1},
        // Glued to a shape without an id: the shape gets one and the end names it.
        {"end glued to another shape", connector.start(), ConnectorEnd{c, 2}, {startAttributes},
         {QStringLiteral("draw:end-shape=\"b\"")}, 0, 2},
        // The start side the same way, the end left as it was.
        {"start glued to another shape", ConnectorEnd{c, 1}, connector.end(), {endAttributes},
         {QStringLiteral("draw:start-shape=\"a\"")}, 2, 1},
        {"start detached", std::nullopt, connector.end(), {endAttributes},
         {QStringLiteral("draw:start-shape"), QStringLiteral("draw:start-glue-point")}, -1, 1},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Both ends are passed each time, the one under test with its new value and the other as
        // it was read. The deck is opened once for the whole loop, as a save does not change it.
        const QByteArray saved = deck.save(edited(deck.presentation(), {connector.withEnds(test.start, test.end)}));
        const QString content = entryText(saved, QStringLiteral("content.xml"));
        for (const QString& text : test.present)
            EXPECT_TRUE(content.contains(text)) << text.toStdString() << "\n" << content.toStdString();
        for (const QString& text : test.absent)
            EXPECT_FALSE(content.contains(text)) << text.toStdString() << "\n" << content.toStdString();
        Opened reopened(saved);
        const auto objects = reopened.presentation().objectsOf(*reopened.slide(0));
        ASSERT_EQ(objects.size(), 4u);
        const auto& back = objects[3]->as<ConnectorObject>();
        // An index of -1 stands for a detached end, which must come back without a value, and the
        // lambda returns before it would read one. For a glued end the shape is compared by the id
        // it has in the deck read back, found through its position, and the site with the one
        // asked for.
        const auto expectEnd = [&](const std::optional<ConnectorEnd>& read, const std::optional<ConnectorEnd>& wanted,
                                   int object) {
            ASSERT_EQ(read.has_value(), object >= 0);
            if (object < 0)
                return;
            EXPECT_EQ(read->objectId, objects[size_t(object)]->id());
            EXPECT_EQ(read->site, wanted->site);
        };
        expectEnd(back.start(), test.start, test.startObject);
        expectEnd(back.end(), test.end, test.endObject);
    }
}

// A group is deleted while one shape from inside it goes on living on the slide. Deleting the
// group's element takes its content with it, so the shape's element has to be moved out and not be
// lost or written anew.
TEST(OdpPatchSteps, ObjectsMovedOutOfARemovedGroupKeepTheirElements)
{
    // This text is searched for as a whole in the saved page, directly behind the page's start
    // tag. It proves in one comparison that the shape kept its ids, its style names and its
    // paragraph, and that it comes first on the page.
    const QByteArray kept =
        "<draw:custom-shape draw:style-name=\"gr1\" xml:id=\"k\" draw:id=\"k\" svg:x=\"1cm\" svg:y=\"1cm\" "
        "svg:width=\"3cm\" svg:height=\"2cm\"><text:p text:style-name=\"P1\">Keep me</text:p>" + kRectangle
        + "</draw:custom-shape>";
    const QByteArray dropped =
        "<draw:custom-shape draw:style-name=\"gr2\" xml:id=\"d\" svg:x=\"5cm\" svg:y=\"1cm\" svg:width=\"3cm\" "
        "svg:height=\"2cm\">" + kRectangle + "</draw:custom-shape>";
    const QByteArray styles =
        "<style:style style:name=\"gr1\" style:family=\"graphic\"><style:graphic-properties draw:fill-color=\"#00ff00\"/></style:style>"
        "<style:style style:name=\"gr2\" style:family=\"graphic\"><style:graphic-properties draw:fill-color=\"#0000ff\"/></style:style>"
        "<style:style style:name=\"P1\" style:family=\"paragraph\"><style:paragraph-properties fo:margin-top=\"0.1cm\"/></style:style>";
    struct Case {
        const char* name;
        QByteArray page;
    };
    // In the second case the shape is two groups deep, and both groups disappear. The dropped
    // shape comes before the inner group there, so the order of the elements differs from the
    // first case too.
    const std::vector<Case> cases{
        {"directly in the group", "<draw:g xml:id=\"g\">" + kept + dropped + "</draw:g>"},
        {"in a group inside the group", "<draw:g xml:id=\"g\">" + dropped + "<draw:g>" + kept + "</draw:g></draw:g>"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        Opened deck(stepsPackage("<draw:page draw:name=\"One\" draw:master-page-name=\"Default\">" + test.page
                           + "<draw:custom-shape xml:id=\"after\" svg:x=\"1cm\" svg:y=\"5cm\" svg:width=\"1cm\" "
                             "svg:height=\"1cm\">" + kRectangle + "</draw:custom-shape></draw:page>",
                                 styles));
        const Ref<Slide> slide = deck.slide(0);
        const Ref<SlideObject> group = deck.object(0, 0);
        const Ref<SlideObject> after = deck.object(0, 1);
        // The edit removes the group with everything in it but the text
        // shape, which now stands on the slide before the last shape.
        Ref<SlideObject> shape;
        std::set<QString> removed;
        // The walk reaches objects at any depth below the group, which the second case needs, as
        // the text shape is in the inner group. That inner group has no text, so it lands among
        // the removed objects together with the dropped shape.
        for (const auto& inner : deck.presentation().objectsUnder(*group)) {
            if (inner->text() && inner->text()->plainText() == u"Keep me")
                shape = inner;
            else
                removed.insert(inner->id());
        }
        ASSERT_TRUE(shape);
        // The group itself is added by hand, since the loop is about what lies under it.
        removed.insert(group->id());
        // Three parts of the edit belong together: the slide lists the shape as a child, the shape
        // names the slide as its parent, and the groups are removed. With one of them missing,
        // parent and child would contradict each other.
        const Presentation changed = edited(
            deck.presentation(),
            {slide->copyWith({.children = QStringList{shape->id(), after->id()}}),
             shape->withBase(shape->base().copyWith({.parentId = slide->id()}))},
            removed);
        const QByteArray saved = deck.save(changed);
        const QString content = entryText(saved, QStringLiteral("content.xml"));
        EXPECT_FALSE(content.contains(u"<draw:g")) << content.toStdString();
        EXPECT_FALSE(content.contains(u"xml:id=\"d\""));
        EXPECT_FALSE(content.contains(u"style:name=\"gr2\""));
        // The same element, with its ids, styles and paragraph, sits on the page.
        EXPECT_TRUE(content.contains(QStringLiteral("<draw:page draw:name=\"One\" draw:master-page-name=\"Default\">")
                                     + QString::fromUtf8(kept)))
            << content.toStdString();
        // gr1 and P1 were used inside the removed group, yet the moved shape still names them.
        // They have to outlive the group, unlike gr2, which went with the dropped shape.
        EXPECT_TRUE(content.contains(u"style:name=\"gr1\""));
        EXPECT_TRUE(content.contains(u"style:name=\"P1\""));
        Opened reopened(saved);
        const auto objects = reopened.presentation().objectsOf(*reopened.slide(0));
        ASSERT_EQ(objects.size(), 2u);
        ASSERT_TRUE(objects[0]->text());
        EXPECT_EQ(objects[0]->text()->plainText(), QStringLiteral("Keep me"));
    }
}

// How a video starts is kept in the page's timing and not in the video's frame. Changing it means
// adding, removing or replacing a call there, next to the effects of other shapes, and leaving the
// other pages as they are.
TEST(OdpPatchSteps, MediaStartChangesRewriteTheTimingOfTheirPageAlone)
{
    const QByteArray mp4 = QByteArray::fromHex("0000001C6674797069736F6D0000020069736F6D69736F326D703431")
        + QByteArray::fromHex("000000086D646174");
    // The id goes into both xml:id and draw:id, which the timing nodes use to aim at the video.
    // The three videos refer to the same media entry and differ in id and horizontal position.
    const auto video = [](const char* id, const char* x) {
        return QByteArray("<draw:frame xml:id=\"") + id + "\" draw:id=\"" + id + "\" svg:x=\"" + x
            + "\" svg:y=\"1cm\" svg:width=\"4cm\" svg:height=\"3cm\"><draw:plugin xlink:href=\"Media/a.mp4\" "
              "xlink:type=\"simple\" xlink:show=\"embed\" xlink:actuate=\"onLoad\" "
              "draw:mime-type=\"application/vnd.sun.star.media\"/></draw:frame>";
    };
    const QByteArray entrance =
        "<anim:par smil:begin=\"next\"><anim:par smil:begin=\"0s\"><anim:par smil:begin=\"0s\" smil:fill=\"hold\" "
        "presentation:node-type=\"on-click\" presentation:preset-class=\"entrance\" presentation:preset-id=\"ooo-entrance-appear\">"
        "<anim:set smil:begin=\"0s\" smil:dur=\"0.001s\" smil:fill=\"hold\" smil:targetElement=\"s\" "
        "smil:attributeName=\"visibility\" smil:to=\"visible\"/></anim:par></anim:par></anim:par>";
    const QByteArray call =
        "<anim:par smil:begin=\"next\"><anim:par smil:begin=\"0s\"><anim:par smil:begin=\"0s\" smil:fill=\"hold\" "
        "presentation:node-type=\"on-click\" presentation:preset-class=\"media-call\" presentation:preset-id=\"\">"
        "<anim:command smil:dur=\"0.001s\" smil:fill=\"hold\" smil:targetElement=\"v2\" anim:command=\"play\"/>"
        "</anim:par></anim:par></anim:par>";
    // Started with the slide by a call of its own that runs with the page's first step.
    const QByteArray automatic =
        "<anim:par smil:begin=\"0s\"><anim:par smil:begin=\"0s\"><anim:par smil:begin=\"0s\" smil:fill=\"hold\" "
        "presentation:node-type=\"with-previous\" presentation:preset-class=\"media-call\" presentation:preset-id=\"\">"
        "<anim:command smil:dur=\"0.001s\" smil:fill=\"hold\" smil:targetElement=\"v3\" anim:command=\"play\"/>"
        "</anim:par></anim:par></anim:par>";
    // Page One: a video in a group, started with the slide. Page Two: a
    // video started on a click, after the entrance of a shape. Page Three: a
    // video started by its own automatic call.
    const QByteArray pages =
        "<draw:page draw:name=\"One\" draw:master-page-name=\"Default\"><draw:g>" + video("v1", "1cm")
        + "</draw:g></draw:page>"
          "<draw:page draw:name=\"Two\" draw:master-page-name=\"Default\">"
          "<draw:custom-shape xml:id=\"s\" svg:x=\"1cm\" svg:y=\"5cm\" svg:width=\"1cm\" svg:height=\"1cm\">"
        + kRectangle + "</draw:custom-shape>" + video("v2", "6cm")
        + "<anim:par presentation:node-type=\"timing-root\"><anim:seq presentation:node-type=\"main-sequence\">"
        + entrance + call + "</anim:seq></anim:par></draw:page>"
        + "<draw:page draw:name=\"Three\" draw:master-page-name=\"Default\">" + video("v3", "1cm")
        + "<anim:par presentation:node-type=\"timing-root\"><anim:seq presentation:node-type=\"main-sequence\">"
        + automatic + "</anim:seq></anim:par></draw:page>";
    // One media file is enough for the three pages, since the test is about the start of the
    // videos and not about their content.
    Opened deck(stepsPackage(pages, {}, {{QStringLiteral("Media/a.mp4"), mp4, false}}));
    const Ref<SlideObject> grouped = *deck.presentation().objectsUnder(*deck.object(0, 0)).begin();
    ASSERT_TRUE(grouped->is<MediaObject>());
    const auto& first = grouped->as<MediaObject>();
    const auto& second = deck.object(1, 1)->as<MediaObject>();
    const auto& third = deck.object(2, 0)->as<MediaObject>();
    // The three starting points are confirmed as read. The video on page One has no call at all
    // and counts as started with the slide, and so does the one on page Three with its automatic
    // call. The call on a click makes the difference on page Two, though the frames are written
    // alike.
    ASSERT_EQ(first.start(), MediaStart::onEnter);
    ASSERT_EQ(second.start(), MediaStart::onClick);
    ASSERT_EQ(third.start(), MediaStart::onEnter);
    const QString before = QString::fromUtf8(deck.package.readBytes(u"content.xml"));
    // Builds the media object again with its own values and a new start, so the start is the
    // single difference the diff can find.
    const auto startingOn = [](const MediaObject& media, MediaStart start) {
        return makeRef<MediaObject>(media.id(), media.base(), media.mediaId(), media.posterId(), start, media.loop(),
                                    media.volume());
    };
    struct Case {
        const char* name;
        Ref<MediaObject> media;
        QString page;
        // Name of another page whose text has to be the same before and after the save. It shows
        // that rewriting one page's timing does not reach its neighbour.
        QString untouched;
        int calls;
        std::vector<QString> present;
    };
    const std::vector<Case> cases{
        // The page gets a timing root and a main sequence holding the call.
        {"the grouped video played on a click", startingOn(first, MediaStart::onClick), QStringLiteral("One"),
         QStringLiteral("Two"), 1,
         {QStringLiteral("<anim:par presentation:node-type=\"timing-root\"><anim:seq presentation:node-type=\"main-sequence\">"),
          QStringLiteral("smil:targetElement=\"v1\" anim:command=\"play\"")}},
        // The call goes with the click step that held it; the entrance and the sequence stay
        // (an empty step left behind would cost the presenter a click that shows nothing).
        {"the clicked video started with the slide", startingOn(second, MediaStart::onEnter), QStringLiteral("Two"),
         QStringLiteral("One"), 0,
         {QStringLiteral("<anim:seq presentation:node-type=\"main-sequence\">") + QString::fromUtf8(entrance)
          + QStringLiteral("</anim:seq>")}},
        // Its automatic call goes and a call on a click takes its place.
        {"the automatically started video played on a click", startingOn(third, MediaStart::onClick),
         QStringLiteral("Three"), QStringLiteral("Two"), 1,
         {QStringLiteral("<anim:par smil:begin=\"next\""), QStringLiteral("smil:targetElement=\"v3\" anim:command=\"play\"")}},
    };
    // Each case edits one video and saves from the same opened deck, so the counts of calls are
    // those of a single change and do not add up over the loop.
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const QByteArray saved = deck.save(edited(deck.presentation(), {test.media}));
        const QString content = entryText(saved, QStringLiteral("content.xml"));
        EXPECT_EQ(pageText(content, test.untouched), pageText(before, test.untouched));
        const QString page = pageText(content, test.page);
        // Counted within the edited page alone, because the other pages have calls of their own
        // that would distort the number.
        EXPECT_EQ(page.count(u"presentation:preset-class=\"media-call\""), test.calls) << page.toStdString();
        for (const QString& text : test.present)
            EXPECT_TRUE(page.contains(text)) << text.toStdString() << "\n" << page.toStdString();
        Opened reopened(saved);
        const auto back = reopened.presentation().find<MediaObject>(test.media->id());
        ASSERT_TRUE(back);
        EXPECT_EQ(back->start(), test.media->start());
    }
}

// The slide's list style repeats the bullets of its master. Under a new layout with other bullets
// that repetition would hold on to the old look, so the paragraphs must be listed anew. With equal
// bullets there is nothing to do and the list stays as written.
TEST(OdpPatchSteps, PlaceholderListsFollowTheBulletsOfANewLayout)
{
    // Gives the outline style of a master page one bullet level. Character and indent are the two
    // values in which the new master can differ from the old one, and the label width is the same
    // for both.
    const auto outlineStyle = [](const char* master, const char* bullet, const char* indent) {
        return QByteArray("<style:style style:name=\"") + master
            + "-outline1\" style:family=\"presentation\"><style:graphic-properties><text:list-style>"
              "<text:list-level-style-bullet text:level=\"1\" text:bullet-char=\"" + bullet
            + "\"><style:list-level-properties text:space-before=\"" + indent
            + "\" text:min-label-width=\"0.9cm\"/></text:list-level-style-bullet></text:list-style>"
              "</style:graphic-properties></style:style>";
    };
    const auto masterPage = [](const char* name) {
        return QByteArray("<style:master-page style:name=\"") + name
            + "\"><draw:frame presentation:class=\"outline\" presentation:style-name=\"" + name
            + "-outline1\" svg:x=\"1cm\" svg:y=\"4cm\" svg:width=\"20cm\" svg:height=\"8cm\"><draw:text-box/>"
              "</draw:frame></style:master-page>";
    };
    const QByteArray body =
        "<draw:text-box><text:list text:style-name=\"L1\"><text:list-item><text:p>First point</text:p></text:list-item>"
        "<text:list-item><text:p>Second point</text:p></text:list-item></text:list></draw:text-box>";
    // The slide's list repeats what its master's outline gives.
    const QByteArray listStyle =
        "<text:list-style style:name=\"L1\"><text:list-level-style-bullet text:level=\"1\" text:bullet-char=\"*\">"
        "<style:list-level-properties text:space-before=\"0.3cm\" text:min-label-width=\"0.9cm\"/>"
        "</text:list-level-style-bullet></text:list-style>";
    const QByteArray pages =
        "<draw:page draw:name=\"One\" draw:master-page-name=\"A\"><draw:frame presentation:class=\"outline\" "
        "presentation:style-name=\"A-outline1\" svg:x=\"1cm\" svg:y=\"4cm\" svg:width=\"20cm\" svg:height=\"8cm\">"
        + body + "</draw:frame></draw:page>";
    struct Case {
        const char* name;
        const char* bullet;
        const char* indent;
        // Whether the paragraphs are expected in a list with a new style. False means that the
        // text box has to be found unchanged, byte for byte.
        bool relisted;
    };
    // Master A has the bullet "*" with an indent of 0.3cm. The first case differs from it in the
    // character alone, the second in the indent alone, so each is shown to be enough by itself.
    // The third repeats both values.
    const std::vector<Case> cases{
        {"another bullet character", "-", "0.3cm", true},
        {"another bullet indent", "*", "1.2cm", true},
        {"the same bullets", "*", "0.3cm", false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        Opened deck(stepsPackage(pages, listStyle, {}, masterPage("A") + masterPage("B"),
                                 outlineStyle("A", "*", "0.3cm") + outlineStyle("B", test.bullet, test.indent)));
        const auto root = deck.presentation().find<DocumentRoot>(DocumentRoot::rootId());
        ASSERT_EQ(root->masterIds().size(), 2);
        // Master pages are written in the order A, B, so index 1 is the one whose outline style is
        // built from the case's values.
        const auto layouts = deck.presentation().layoutsOf(*deck.presentation().find<Master>(root->masterIds().at(1)));
        ASSERT_FALSE(layouts.empty());
        const Ref<SlideObject> placeholder = deck.object(0, 0);
        ASSERT_TRUE(placeholder->base().placeholder);
        const QByteArray saved =
            deck.save(edited(deck.presentation(), {deck.slide(0)->copyWith({.layoutId = layouts.front()->id()})}));
        const QString content = entryText(saved, QStringLiteral("content.xml"));
        EXPECT_TRUE(content.contains(u"presentation:style-name=\"B-outline1\"")) << content.toStdString();
        // Untouched, the paragraphs stay in their list; re-listed, they sit in
        // a list whose own style carries the new bullets.
        EXPECT_EQ(!content.contains(QString::fromUtf8(body)), test.relisted) << content.toStdString();
        const qsizetype list = content.indexOf(u"<text:list text:style-name=\"");
        ASSERT_GE(list, 0) << content.toStdString();
        // 28 is the length of the searched start tag up to and including the opening quote, so the
        // name runs from there to the next quote. It is L1 for an untouched list and another name
        // for a new one.
        const QString name = content.mid(list + 28, content.indexOf(u'"', list + 28) - list - 28);
        EXPECT_EQ(name != u"L1", test.relisted) << name.toStdString();
        Opened reopened(saved);
        const Ref<TextBody> text = reopened.object(0, 0)->text();
        ASSERT_TRUE(text);
        EXPECT_EQ(text->plainText(), QStringLiteral("First point\nSecond point"));
        // The old list style is not asked about. What counts is that the style now named by the
        // list exists in content.xml and has the bullet of the new master.
        if (test.relisted) {
            const qsizetype style = content.indexOf(QStringLiteral("<text:list-style style:name=\"%1\"").arg(name));
            ASSERT_GE(style, 0) << name.toStdString();
            const QString listStyle = content.mid(style, content.indexOf(u"</text:list-style>", style) - style);
            EXPECT_TRUE(listStyle.contains(QStringLiteral("text:bullet-char=\"%1\"").arg(QLatin1String(test.bullet))))
                << listStyle.toStdString();
        }
    }
}

} // namespace odp_patch_text_test
