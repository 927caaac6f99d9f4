// Text bodies read from ODP: white space, spans, links, fields, lists, styles
// and the limits of one body.
#include "formats/odp/read/odp_reader.h"
#include "formats/tests/odp_deck_fixture.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/objects/master.h"
#include "model/objects/shape_object.h"
#include "model/text/text_body.h"
#include "model/theme/named_style.h"

#include <gtest/gtest.h>

namespace odp_text_test {

using namespace pellavo::formats;
using namespace pellavo::formats::testing;
namespace model = pellavo::model;

namespace {

// Keeps the parsed deck beside the body of its first object, so a test can check the text and then
// look up what the text refers to: slide ids, named styles, the compatibility inventory. The tests
// here feed small XML snippets through the whole reader, from package to model, instead of calling
// the body reader alone. The body is null when the first object is no shape object, which is why
// some tests assert it before use.
struct Read {
    OdpDocument document;
    model::Ref<model::TextBody> body;
};

// The text of one text box on one slide.
Read readText(const QByteArray& textBox, const QByteArray& automaticStyles = {}, const QByteArray& styles = {})
{
    // The frame is the sole child of an unnamed page, so slide 0 and object 0 are the ones to
    // fetch below.
    const QByteArray pages = "<draw:page><draw:frame><draw:text-box>" + textBox + "</draw:text-box></draw:frame></draw:page>";
    Package package = openPackage(odpPackage(odpContent(pages, automaticStyles),
                                             styles.isEmpty() ? QByteArray() : odpStyles({}, styles)));
    // Automatic styles travel in the content part and common styles in the styles part. Without
    // common styles an empty byte array is passed in place of a styles part.
    OdpDocument document = OdpReader::read(package);
    const auto objects = document.presentation.objectsOf(*document.presentation.slides().at(0));
    const auto shape = model::entityCast<model::ShapeObject>(objects.at(0));
    // The braces evaluate from left to right, so the document is moved before the text is fetched.
    // That works because the shape is held by its own reference and not through the moved
    // variable.
    return {std::move(document), shape ? shape->text() : nullptr};
}

// One string per run, in order. Comparing the list with a list of one string therefore checks the
// text and also that neighbouring pieces were joined into a single run.
QStringList runsOf(const model::Paragraph& paragraph)
{
    QStringList texts;
    for (const auto& run : paragraph.runs)
        texts.append(run->text);
    return texts;
}

// The count is of pieces, not of characters: ten letters repeated 15000 times give 150000. Each
// piece is decoded as UTF-8 on its own, so it must hold whole characters.
QString repeated(const QByteArray& piece, int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += QString::fromUtf8(piece);
    return text;
}

} // namespace

// White space is collapsed over the paragraph as a whole, not node by node. In the first case the
// space after "a" and the two opening the span become one, leading space goes, and one trailing
// space stays.
TEST(OdpText, WhiteSpaceCollapsesAcrossNodesAndMarkup)
{
    struct Case {
        const char* xml;
        const char* text;
    };
    // Spaces made by elements do not collapse: a count of 3 plus the literal space after it gives
    // four. A count that is no number is taken as one. A space after a tab stays, and a line break
    // becomes U+2028. Annotations, bookmarks and soft page breaks let the spaces on both sides of
    // them meet and collapse, while a no-break space counts as a character.
    const Case cases[] = {
        {"<text:p>  a <text:span>  b</text:span>\n c </text:p>", "a b c "},
        {"<text:p>a<text:s text:c=\"3\"/> b</text:p>", "a    b"},
        {"<text:p>a<text:s/><text:s text:c=\"x\"/>b</text:p>", "a  b"},
        {"<text:p>a<text:tab/> b<text:line-break/>c</text:p>", "a\t b\u2028c"},
        {"<text:p>a <office:annotation><text:p>note</text:p></office:annotation> b</text:p>", "a b"},
        {"<text:p>a<text:bookmark text:name=\"m\"/> <text:soft-page-break/> b</text:p>", "a b"},
        {"<text:p>\xC2\xA0 a\xC2\xA0</text:p>", "\u00A0 a\u00A0"},
    };
    for (const Case& c : cases) {
        const Read read = readText(c.xml);
        ASSERT_TRUE(read.body) << c.xml;
        ASSERT_EQ(read.body->paragraphs().size(), 1U) << c.xml;
        // The comparison with a list of one string also shows that a span without a style does not
        // split the run.
        EXPECT_EQ(runsOf(*read.body->paragraphs()[0]), QStringList{QString::fromUtf8(c.text)}) << c.xml;
    }
}

// The snippet yields seven runs: two joined page numbers, the footer, two kinds of date, the note,
// the sequence and the closing text. Fields and the empty unknown element stand in the text as
// U+FFFC.
TEST(OdpText, FieldsAndUnknownElementsKeepTheirMarkup)
{
    const Read read = readText(
        "<text:p><text:page-number>1</text:page-number><text:page-number>1</text:page-number>"
        "<presentation:footer/><text:date/><presentation:date-time/><text:note>kept <text:span>text</text:span></text:note><text:sequence/> x</text:p>");
    const auto& runs = read.body->paragraphs()[0]->runs;
    ASSERT_EQ(runs.size(), 7U);
    const QString fffc(QChar(0xFFFC));
    // Equal fields in a row join; the kept markup is part of the properties.
    EXPECT_EQ(runs[0]->text, fffc + fffc);
    EXPECT_EQ(runs[0]->props->field, model::FieldKind::slideNumber);
    // Two page numbers were joined, yet their common properties hold the markup once. The number
    // of fields is told by the characters in the text, not by the kept items.
    ASSERT_EQ(runs[0]->props->extras.itemsFor(QStringLiteral("inline")).size(), 1U);
    EXPECT_EQ(runs[0]->props->extras.items()[0].name, QStringLiteral("text:page-number"));
    EXPECT_EQ(runs[1]->props->field, model::FieldKind::footer);
    EXPECT_EQ(runs[2]->text, fffc);
    EXPECT_EQ(runs[2]->props->field, model::FieldKind::dateTime);
    // Runs 2 and 3 are both date fields but stay apart, because the markup they keep has different
    // element names.
    EXPECT_EQ(runs[3]->props->field, model::FieldKind::dateTime);
    EXPECT_EQ(runs[3]->props->extras.items()[0].name, QStringLiteral("presentation:date-time"));
    // An unknown element with text inside shows that text, here put together across a nested span,
    // and is no field. Its full markup is kept with the run.
    EXPECT_EQ(runs[4]->text, QStringLiteral("kept text"));
    EXPECT_EQ(runs[4]->props->field, std::nullopt);
    EXPECT_TRUE(runs[4]->props->extras.items()[0].xml.contains(u"<text:span>text</text:span>"));
    // An unknown element without text still leaves one placeholder character, so its kept markup
    // has a run to belong to.
    EXPECT_EQ(runs[5]->text, fffc);
    // The space before "x" survives because the placeholder before it counts as a character. The
    // kept markup of the sequence must not spread to the text that follows.
    EXPECT_EQ(runs[6]->text, QStringLiteral(" x"));
    EXPECT_TRUE(runs[6]->props->extras.isEmpty());
}

TEST(OdpText, LinksAndTheirLimits)
{
    // 8 characters of scheme and 1993 of filler make 2001, a length at which the reader no longer
    // makes a link.
    const QString longTarget = QStringLiteral("https://") + QString(1993, u'x');
    const Read read = readText("<text:p><text:a xlink:href=\"https://a.example\">a<text:a xlink:href=\"#page1\">b</text:a></text:a>"
                               "<text:a xlink:href=\"" + longTarget.toUtf8() + "\">c</text:a><text:a>d</text:a></text:p>");
    const auto& runs = read.body->paragraphs()[0]->runs;
    ASSERT_EQ(runs.size(), 3U);
    // A link inside a link wins for its own text: "a" has the outer address and "b" the inner one.
    // The page has no name in the file, yet "#page1" finds the first slide.
    EXPECT_EQ(runs[0]->props->link, model::LinkAction(model::UrlLink{QStringLiteral("https://a.example")}));
    EXPECT_EQ(runs[1]->props->link,
              model::LinkAction(model::SlideLink{read.document.presentation.slides().at(0)->id()}));
    // "c" lost its overlong target and "d" never had one. With no link on either, their properties
    // are equal and they form one run.
    EXPECT_EQ(runs[2]->text, QStringLiteral("cd"));
    EXPECT_EQ(runs[2]->props->link, std::nullopt);
}

// Scheme matching ignores case and a leading space but needs the whole scheme, so "httpx" is
// refused although it starts like "http". A relative path has no scheme and is refused as well.
TEST(OdpText, OnlyWebAndMailLinksAreFollowedOthersAreKept)
{
    const struct {
        const char* href;
        bool followable;
    } cases[] = {
        {"http://a.example", true},   {"HTTPS://a.example", true}, {" mailto:a@b.example", true},
        {"javascript:alert(1)", false}, {"file:///etc/passwd", false}, {"ftp://a.example", false},
        {"httpx://a.example", false}, {"Pictures/a.png", false},
    };
    for (const auto& c : cases) {
        const Read read = readText(QByteArray("<text:p><text:a xlink:href=\"") + c.href + "\">a</text:a></text:p>");
        ASSERT_TRUE(read.body) << c.href;
        const auto& runs = read.body->paragraphs()[0]->runs;
        ASSERT_EQ(runs.size(), 1U) << c.href;
        const QString href = QString::fromUtf8(c.href);
        const std::vector<CompatItem>& items = read.document.anchors->inventory.items();
        if (c.followable) {
            // The target is stored as written, with its leading space or upper-case scheme, and an
            // accepted link leaves no entry in the inventory.
            EXPECT_EQ(runs[0]->props->link, model::LinkAction(model::UrlLink{href})) << c.href;
            EXPECT_TRUE(items.empty()) << c.href;
        } else {
            // A refused target does not become a link that can be followed. It is carried as a
            // preserved action with the href unchanged, so the address is not lost, and the
            // inventory reports it once.
            EXPECT_EQ(runs[0]->props->link,
                      model::LinkAction(model::PreservedAction{
                          QStringLiteral("unsafeLink"),
                          model::Extras(model::SourceFormat::odp,
                                        {model::ExtraItem{QStringLiteral("link"), QStringLiteral("target"), href}})}))
                << c.href;
            ASSERT_EQ(items.size(), 1U) << c.href;
            EXPECT_EQ(items[0].level, CompatLevel::refused);
            EXPECT_EQ(items[0].feature, CompatFeatures::action);
        }
        // The static check must agree with what reading a body does, since other code can call it
        // on its own.
        EXPECT_EQ(OdpReader::isFollowableHref(href), c.followable) << c.href;
    }
}

TEST(OdpText, SpanStylesFlattenTheirChainNearestFirst)
{
    // T1 is an automatic style whose parent is the common style Emphasis. T1 sets bold, while
    // Emphasis sets normal weight and italic, so each property shows which link of the chain
    // supplied it.
    const Read read = readText(
        "<text:p><text:span text:style-name=\"T1\">a<text:span text:style-name=\"Missing\">b</text:span></text:span>"
        "<text:a xlink:href=\"https://x\"><text:span text:style-name=\"Emphasis\">c</text:span></text:a></text:p>"
        "<text:p><text:span text:style-name=\"T1\"/></text:p>",
        R"(<style:style style:name="T1" style:family="text" style:parent-style-name="Emphasis"><style:text-properties fo:font-weight="bold"/></style:style>)",
        R"(<style:style style:name="Emphasis" style:family="text"><style:text-properties fo:font-weight="normal" fo:font-style="italic"/></style:style>)");
    const auto& runs = read.body->paragraphs()[0]->runs;
    ASSERT_EQ(runs.size(), 2U);
    // The style named Missing does not exist and adds nothing. "b" therefore has the same
    // properties as "a" and joins its run.
    EXPECT_EQ(runs[0]->text, QStringLiteral("ab"));
    EXPECT_EQ(runs[0]->props->bold, true);
    EXPECT_EQ(runs[0]->props->italic, true);
    // A normal weight is stored as false and not left unset.
    EXPECT_EQ(runs[1]->props->bold, false);
    EXPECT_EQ(runs[1]->props->italic, true);
    EXPECT_EQ(runs[1]->props->link, model::LinkAction(model::UrlLink{QStringLiteral("https://x")}));

    // An empty paragraph keeps the formatting of its automatic span style.
    const auto& empty = *read.body->paragraphs()[1];
    EXPECT_TRUE(empty.runs.empty());
    EXPECT_EQ(empty.props->runDefaults->bold, true);
    // Here the chain is not flattened: the italic of the parent style is left out, unlike in run
    // 0, which uses the same T1.
    EXPECT_EQ(empty.props->runDefaults->italic, std::nullopt);
}

// An automatic style is resolved into direct properties and a common one is referred to by id. P1
// shows both at once: its own centring and weight are direct, and its parent Body supplies the id.
TEST(OdpText, ParagraphStylesGiveDirectPropertiesOrAStyleId)
{
    const Read read = readText(
        R"(<text:p text:style-name="P1">a</text:p><text:p text:style-name="Body">b</text:p><text:p text:style-name="None">c</text:p>)",
        R"(<style:style style:name="P1" style:family="paragraph" style:parent-style-name="Body"><style:paragraph-properties fo:text-align="center"/><style:text-properties fo:font-weight="bold"/></style:style>)",
        R"(<style:style style:name="Body" style:family="paragraph"><style:paragraph-properties fo:text-align="end"/></style:style>)");
    const auto& paragraphs = read.body->paragraphs();
    ASSERT_EQ(paragraphs.size(), 3U);
    // The id points at a style object of the presentation, so the name is checked through a
    // lookup.
    const auto named = read.document.presentation.find<model::NamedStyle>(*paragraphs[1]->props->styleId);
    ASSERT_TRUE(named);
    EXPECT_EQ(named->name(), QStringLiteral("Body"));

    // Body aligns to the end, but the nearer P1 centres, and that is the value the paragraph
    // holds.
    EXPECT_EQ(paragraphs[0]->props->props->alignment, model::ParagraphAlign::center);
    EXPECT_EQ(paragraphs[0]->props->runDefaults->bold, true);
    EXPECT_EQ(paragraphs[0]->props->styleId, paragraphs[1]->props->styleId);
    // A common style reaches the paragraph only through its id.
    EXPECT_EQ(paragraphs[1]->props->props->alignment, std::nullopt);
    // A style name found nowhere gives no id, and the paragraph is still read.
    EXPECT_EQ(paragraphs[2]->props->styleId, std::nullopt);
}

TEST(OdpText, ListsNestToTheLimitAndTakeTheirLevels)
{
    QByteArray nested;
    // Lists are opened in one loop and closed in the next, so each list lies inside the item of
    // the one before it, after that item's paragraph.
    for (int i = 0; i < 18; ++i)
        nested += "<text:list><text:list-item><text:p>" + QByteArray::number(i + 1) + "</text:p>";
    for (int i = 0; i < 18; ++i)
        nested += "</text:list-item></text:list>";
    const Read read = readText(nested);
    const auto& paragraphs = read.body->paragraphs();
    // The eighteenth list is beyond the nesting limit and is dropped with its paragraph. Levels
    // stop rising earlier: paragraph 8 has level 8, and so have paragraphs 9 to 16.
    ASSERT_EQ(paragraphs.size(), 17U);
    for (size_t i = 0; i < paragraphs.size(); ++i)
        EXPECT_EQ(paragraphs[i]->props->level, std::min<int>(int(i), 8)) << i;
    // The last paragraph reads "17", so the loss is at the innermost end and the outer lists are
    // intact.
    EXPECT_EQ(runsOf(*paragraphs[16]), QStringList{QStringLiteral("17")});
}

TEST(OdpText, ListItemsAndHeadersWithoutAListStyle)
{
    const Read read = readText(
        "<text:list><text:list-header><text:p>head</text:p></text:list-header>"
        "<text:list-item><text:p>one</text:p><text:list><text:list-item><text:p>two</text:p></text:list-item></text:list></text:list-item></text:list>"
        "<text:p>plain</text:p>");
    const auto& paragraphs = read.body->paragraphs();
    ASSERT_EQ(paragraphs.size(), 4U);
    const model::ParagraphProps& header = *paragraphs[0]->props->props;
    // Lengths are in EMU, 360000 to the centimetre, so the default step of 216000 is 0.6 cm.
    EXPECT_EQ(header.marginLeft, 216000);
    EXPECT_EQ(header.indent, 0); // a header's first line is not moved back by the label
    EXPECT_EQ(header.bullet, std::nullopt);
    const model::ParagraphProps& one = *paragraphs[1]->props->props;
    EXPECT_EQ(one.marginLeft, 216000);
    // The negative indent pulls the first line back over the margin to make room for the bullet.
    EXPECT_EQ(one.indent, -216000);
    EXPECT_EQ(one.bullet, model::Bullet(model::CharBullet{QString(QChar(0x25CF))}));
    EXPECT_EQ(one.bulletSize, 45000);
    const model::ParagraphProps& two = *paragraphs[2]->props->props;
    EXPECT_EQ(paragraphs[2]->props->level, 1);
    // Each level adds one step to the margin while the indent stays the same: 432000 for the
    // second level.
    EXPECT_EQ(two.marginLeft, 216000 + 216000);
    EXPECT_EQ(two.indent, -216000);
    // Leaving the list resets everything. The paragraph after it has no direct properties and is
    // back at level 0.
    EXPECT_TRUE(paragraphs[3]->props->props->isEmpty());
    EXPECT_EQ(paragraphs[3]->props->level, 0);
}

TEST(OdpText, ListStylesGiveBulletsAndPositions)
{
    const Read read = readText(
        R"(<text:list text:style-name="L1"><text:list-item><text:p>a</text:p></text:list-item></text:list>)",
        R"(<text:list-style style:name="L1"><text:list-level-style-number text:level="1" style:num-format="A" style:num-suffix="."><style:list-level-properties><style:list-level-label-alignment fo:margin-left="1.2cm" fo:text-indent="-0.6cm"/></style:list-level-properties></text:list-level-style-number></text:list-style>)");
    const model::ParagraphProps& props = *read.body->paragraphs()[0]->props->props;
    // 1.2 cm gives 432000 and -0.6 cm gives -216000. The positions of the list style replace the
    // default step and are not added to it.
    EXPECT_EQ(props.marginLeft, 432000);
    EXPECT_EQ(props.indent, -216000);
    ASSERT_TRUE(props.bullet);
    const auto* number = props.bullet->find<model::NumberBullet>();
    ASSERT_TRUE(number);
    // The format "A" and the suffix "." are separate attributes in the file and become two
    // separate values of one number bullet.
    EXPECT_EQ(number->format, model::ListNumberFormat::alphaUpper);
    EXPECT_EQ(number->decoration, model::ListNumberDecoration::period);
}

TEST(OdpText, PlaceholderTextTakesTheClassLevelsOfItsMaster)
{
    // The outline style has a margin and an indent of its own as well as a list level with further
    // distances, so the checks below can tell which of them went into a result.
    const QByteArray styles = odpStyles(
        R"~(<style:master-page style:name="Default"/>)~",
        R"~(<style:style style:name="Default-outline1" style:family="presentation"><style:graphic-properties><text:list-style style:name="LO"><text:list-level-style-bullet text:level="1" text:bullet-char="•"><style:list-level-properties text:space-before="0.5cm" text:min-label-width="0.6cm"/></text:list-level-style-bullet></text:list-style></style:graphic-properties><style:paragraph-properties fo:margin-left="1cm" fo:text-indent="0cm"/><style:text-properties fo:font-size="20pt"/></style:style>)~");
    const QByteArray page =
        R"~(<draw:page draw:master-page-name="Default"><draw:frame presentation:class="outline"><draw:text-box><text:p>plain</text:p><text:list><text:list-item><text:p>item</text:p></text:list-item></text:list></draw:text-box></draw:frame></draw:page>)~";
    Package package = openPackage(odpPackage(odpContent(page), styles));
    const OdpDocument document = OdpReader::read(package);

    const auto master = document.presentation.masters().at(0);
    ASSERT_EQ(master->textStyles().count(model::TextStyleRole::body), 1U);
    const model::ParagraphProps& outline =
        *master->textStyles().at(model::TextStyleRole::body)->styleAt(0)->paragraph;
    // Class margin 1 cm, space before 0.5 cm and label width 0.6 cm add up to 756000. The indent
    // is the label width turned negative, although the style also gives a text indent of 0.
    EXPECT_EQ(outline.marginLeft, 360000 + 180000 + 216000);
    EXPECT_EQ(outline.indent, -216000);

    const auto shape = model::entityCast<model::ShapeObject>(
        document.presentation.objectsOf(*document.presentation.slides().at(0)).at(0));
    ASSERT_TRUE(shape && shape->text());
    const auto& paragraphs = shape->text()->paragraphs();
    ASSERT_EQ(paragraphs.size(), 2U);
    // Outside a list: the class margin and indent, and no bullet.
    const model::ParagraphProps& plain = *paragraphs[0]->props->props;
    EXPECT_EQ(plain.marginLeft, 360000);
    EXPECT_EQ(plain.indent, 0);
    // The absence of a bullet is stated and not left unset, which keeps it apart from a value that
    // is merely missing.
    EXPECT_EQ(plain.bullet, model::Bullet(model::NoBullet{}));
    // A list item without a list style of its own: the default list level
    // after the class margin; the indent equals the level style's.
    const model::ParagraphProps& item = *paragraphs[1]->props->props;
    EXPECT_EQ(item.marginLeft, 360000 + 216000);
    // The item's indent would be -216000, the value the master's level already has, so it is left
    // unset.
    EXPECT_EQ(item.indent, std::nullopt);
    EXPECT_EQ(item.bullet, model::Bullet(model::CharBullet{QString(QChar(0x25CF))}));
}

TEST(OdpText, BodiesStopAtTheirParagraphAndCharacterLimits)
{
    // A paragraph that would pass 200000 characters is cut; later ones keep
    // no text.
    const QString big = repeated("abcdefghij", 15000);
    const Read chars = readText("<text:p>" + big.toUtf8() + "</text:p><text:p>" + big.toUtf8()
                                + "</text:p><text:p>more</text:p>");
    const auto& paragraphs = chars.body->paragraphs();
    ASSERT_EQ(paragraphs.size(), 3U);
    // 150000 characters fit whole, which leaves 50000 of the 200000 for the second paragraph. The
    // third still exists, without runs.
    EXPECT_EQ(paragraphs[0]->runs[0]->text.size(), 150000);
    EXPECT_EQ(paragraphs[1]->runs[0]->text.size(), 50000);
    EXPECT_TRUE(paragraphs[2]->runs.empty());
    const QString slideId = chars.document.presentation.slides().at(0)->id();
    const QString objectId = chars.document.presentation.objectsOf(*chars.document.presentation.slides().at(0)).at(0)->id();
    const CompatItem cutItem{CompatLevel::visible, QStringLiteral("textLimit"), slideId, objectId};
    // Two paragraphs lost text, but the body is reported once. The comparison of the whole vector
    // would catch a second entry.
    EXPECT_EQ(chars.document.anchors->inventory.items(), std::vector<CompatItem>{cutItem});

    // A cut that would end between the halves of a surrogate pair keeps one
    // unit fewer, and the text after it stays out.
    const QString pair = QString::fromUcs4(U"\U0001F600");
    // 199999 letters and the two units of the pair make 200001, so a plain cut at 200000 would
    // leave half a character.
    const QString upToPair = repeated("a", 199999) + pair + QStringLiteral("b");
    const Read surrogate = readText("<text:p>" + upToPair.toUtf8() + "</text:p><text:p>c</text:p>");
    ASSERT_EQ(surrogate.body->paragraphs().size(), 2U);
    ASSERT_EQ(surrogate.body->paragraphs()[0]->runs.size(), 1U);
    EXPECT_EQ(surrogate.body->paragraphs()[0]->runs[0]->text, repeated("a", 199999));
    // One unit is still free after the shorter cut, and "c" would fit into it. It must stay out,
    // or text would appear after a gap.
    EXPECT_TRUE(surrogate.body->paragraphs()[1]->runs.empty());
    EXPECT_EQ(surrogate.document.anchors->inventory.items().size(), 1U);

    QByteArray many;
    for (int i = 0; i < 5002; ++i)
        many += "<text:p>p</text:p>";
    const Read count = readText(many);
    // The two paragraphs past 5000 are dropped whole, unlike those past the character limit, which
    // stay without text. The last key equals the count, as it does when keys start at 1.
    EXPECT_EQ(count.body->paragraphs().size(), 5000U);
    EXPECT_EQ(count.body->paragraphs().back()->props->key, 5000);
    ASSERT_EQ(count.document.anchors->inventory.items().size(), 1U);
    // The paragraph limit is reported under the same feature name as the character limit.
    EXPECT_EQ(count.document.anchors->inventory.items()[0].feature, QStringLiteral("textLimit"));
    EXPECT_EQ(count.document.anchors->inventory.items()[0].level, CompatLevel::visible);
    const auto* anchors = count.document.anchors->paragraphs.find(
        count.document.presentation.objectsOf(*count.document.presentation.slides().at(0)).at(0)->id());
    ASSERT_TRUE(anchors);
    // The anchors that tie paragraphs to their source elements must match the model, so dropped
    // paragraphs have no entry.
    EXPECT_EQ(anchors->size(), 5000U);
}

} // namespace odp_text_test
