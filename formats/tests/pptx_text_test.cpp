/*
 * Feeds small pieces of DrawingML and PresentationML markup to the text readers and checks the
 * model objects, compatibility notes and source anchors that come back. Fixtures wrap the markup
 * in a text body element and parse it; whole-body tests then run one reader over that element and
 * keep tree, notes and result together. Property tests skip the body reader and call the free
 * functions on the first element inside the wrapper. The body tests pin two limits, 5,000
 * paragraphs and 200,000 characters, and what is kept once either is passed. The last test reads
 * each sample twice, in place and with prepared markup, and expects equal results.
 */
#include "formats/pptx/pptx_text.h"

#include "formats/inventory/compat_inventory.h"
#include "formats/pptx/pptx_xml.h"

#include "xml_test_support.h"

#include <QLocale>

#include <optional>
#include <vector>

namespace pptx_text_test {

using namespace pellavo::formats;
using namespace pellavo::formats::testing;
using namespace pellavo::model;

namespace {

// The two namespace addresses have to match the standard ones exactly, because elements are
// matched by namespace and not by the prefix used in the markup.
const QString kA = QStringLiteral("http://schemas.openxmlformats.org/drawingml/2006/main");
const QString kP = QStringLiteral("http://schemas.openxmlformats.org/presentationml/2006/main");

// Markup wrapped in an element that binds a:, p: and x:; the part stays alive.
struct Xml {
    XmlPart part;
    // All three values go in through one arg() call, which substitutes in a single pass, so a
    // percent sign followed by a digit inside the markup is not taken for a placeholder.
    explicit Xml(const QString& markup)
        : part(parseText(QStringLiteral("<p:txBody xmlns:a=\"%1\" xmlns:p=\"%2\" xmlns:x=\"urn:x\">%3</p:txBody>")
                             .arg(kA, kP, markup)))
    {
    }
    // The reference points into the parsed tree, so it must not be used after this object is gone.
    // The same holds for the pointer from first().
    const XElement& root() const { return *part.root(); }
    // The first element inside the wrapper, which is what the property readers take; the wrapper
    // itself stands in for the text body.
    const XElement* first() const { return part.root()->firstElement(); }
};

// Echoes the tooltip back as the URL, so a test can tell which hyperlink element reached the
// reader without any relationship table. A missing tooltip gives "?".
struct FakeLinks final : PptxLinkReader {
    std::optional<LinkAction> linkOf(const XElement& hyperlink) const override
    {
        return LinkAction(UrlLink{hyperlink.attr(u"tooltip").value_or(QStringLiteral("?"))});
    }
};

// Answers gradient fills alone, with one fixed colour. Any other fill yields null, so a colour of
// 0x123456 in a result proves that the reader went through this interface.
struct FakeFills final : PptxTextFillReader {
    Ref<ColorValue> textColorOf(const XElement& fill) const override
    {
        if (fill.localName() != u"gradFill")
            return nullptr;
        return FixedColor::make(0x123456);
    }
};

struct BodyRead {
    // Must live as long as the result, whose anchors are raw pointers to elements of this tree.
    Xml xml;
    CompatNotes notes;
    PptxTextReader::Result result;
    // prepared: with the body's markup worked out ahead, as a read-ahead helper does.
    explicit BodyRead(const QString& markup, PptxRunRefs refs = {}, bool prepared = false) : xml(markup)
    {
        // Declared before the reader because the reader gets a pointer into this optional; locals
        // are destroyed in reverse order, so the prepared text outlives the reader.
        const std::optional<PptxPreparedText> ahead =
            prepared ? std::optional<PptxPreparedText>(PptxPreparedText::of(xml.root())) : std::nullopt;
        // The ids "s1" and "o7" are the ones the tests expect to find again in each note. The
        // notes object is passed by address and is filled while the body is read.
        PptxTextReader reader({&notes, QStringLiteral("s1"), QStringLiteral("o7"), refs, ahead ? &*ahead : nullptr});
        result = reader.readTextBody(xml.root());
    }
    // Uses at(), so a body with fewer paragraphs than a test expects throws instead of reading out
    // of bounds.
    const Paragraph& paragraph(size_t i) const { return *result.body->paragraphs().at(i); }
};

// The parsed tree dies on return, so this suits checks on the properties alone, not on anything
// that points back into the markup. No link or fill reader is passed.
Ref<RunProps> runProps(const QString& rPr)
{
    Xml xml(rPr);
    return readRunProps(xml.first());
}

QString repeated(QChar c, int n)
{
    return QString(n, c);
}

// The optional pPr markup goes ahead of the run, where the schema wants it.
QString plainParagraph(const QString& text, const QString& pPr = {})
{
    return QStringLiteral("<a:p>%1<a:r><a:t>%2</a:t></a:r></a:p>").arg(pPr, text);
}

} // namespace

// Of 6,000 paragraphs the first 5,000 are kept, and the 1,000 dropped leave a single visible note.
// A body that was cut offers no anchors, since its paragraphs no longer stand for the whole of the
// source.
TEST(PptxTextBody, ParagraphsBeyondTheLimitAreCutVisiblyAndTheBodyIsNotAnchored)
{
    QString markup;
    for (int i = 0; i < 6000; ++i)
        markup += plainParagraph(QStringLiteral("x"));
    BodyRead read(markup);

    const auto& paragraphs = read.result.body->paragraphs();
    ASSERT_EQ(paragraphs.size(), 5000u);
    // Keys count from 1 in document order, so the last key equals the number of paragraphs kept.
    EXPECT_EQ(paragraphs.front()->props->key, 1);
    EXPECT_EQ(paragraphs.back()->props->key, 5000);
    EXPECT_EQ(paragraphs.back()->text(), u"x");
    EXPECT_FALSE(read.result.anchorable);
    EXPECT_TRUE(read.result.paragraphs.empty());
    ASSERT_EQ(read.notes.items().size(), 1u);
    EXPECT_EQ(read.notes.items().front(), (CompatItem{CompatLevel::visible, PptxTextFeatures::textLimit,
                                                      QStringLiteral("s1"), QStringLiteral("o7")}));
}

// The limit is inclusive: the 5,000th paragraph neither cuts the body nor adds a note.
TEST(PptxTextBody, ExactlyTheParagraphLimitIsReadWhole)
{
    QString markup;
    for (int i = 0; i < 5000; ++i)
        markup += plainParagraph(QStringLiteral("x"));
    BodyRead read(markup);
    EXPECT_EQ(read.result.body->paragraphs().size(), 5000u);
    EXPECT_TRUE(read.result.anchorable);
    EXPECT_TRUE(read.notes.items().empty());
}

TEST(PptxTextBody, ParagraphPastTheCharacterLimitStaysEmptyAndLaterOnesAreRead)
{
    // The running total goes 150,000, then 210,000 with the second paragraph, which is over
    // 200,000, so that one loses its text and is not counted. The third brings the total to
    // exactly 200,000 and fits; the single "d" would make 200,001 and is dropped too.
    const QString markup = plainParagraph(repeated(u'a', 150000))
                           + plainParagraph(repeated(u'b', 60000),
                                            QStringLiteral("<a:pPr lvl=\"2\" algn=\"ctr\"/>"))
                           + plainParagraph(repeated(u'c', 50000)) // exactly reaches the limit
                           + plainParagraph(QStringLiteral("d"));
    BodyRead read(markup);

    ASSERT_EQ(read.result.body->paragraphs().size(), 4u);
    EXPECT_EQ(read.paragraph(0).text().size(), 150000);
    // The paragraph keeps its place, level and alignment and loses just its runs, so the
    // paragraphs after it do not shift.
    EXPECT_TRUE(read.paragraph(1).runs.empty());
    EXPECT_EQ(read.paragraph(1).props->level, 2);
    EXPECT_EQ(read.paragraph(1).props->props->alignment, ParagraphAlign::center);
    EXPECT_EQ(read.paragraph(2).text().size(), 50000);
    EXPECT_TRUE(read.paragraph(3).runs.empty());
    EXPECT_FALSE(read.result.anchorable);
    // Two paragraphs were emptied, yet the limit is noted once for the body.
    ASSERT_EQ(read.notes.items().size(), 1u);
    EXPECT_EQ(read.notes.items().front().feature, PptxTextFeatures::textLimit);
}

TEST(PptxTextBody, TheCharacterLimitCountsBreaksAndDrawnFieldsAsOneCharacterAndOtherFieldsByTheirText)
{
    // Each case fills the body to 199,996 characters, then adds a paragraph
    // of four "a" and the inlines named: a line break and a drawn field are
    // one character each, any other field its own text.
    struct Case {
        const char* name;
        QString inlines;
        // Whether the last paragraph still fits. With four "a" the total is 199,996 + 4 = 200,000,
        // so a single further character is too many.
        bool kept;
    };
    const QString slideNumber = QStringLiteral("<a:fld id=\"{1}\" type=\"slidenum\"><a:t>12</a:t></a:fld>");
    const QString otherField = QStringLiteral("<a:fld id=\"{2}\" type=\"footer\"><a:t>xy</a:t></a:fld>");
    const Case cases[] = {
        {"nothing more", QString(), true},
        {"a break", QStringLiteral("<a:br/>"), false},
        {"a slide number", slideNumber, false},
        {"a field of its own text", otherField, false},
        {"a bookmark, not a run", QStringLiteral("<x:mark/>"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString last = QStringLiteral("<a:p><a:r><a:t>aaaa</a:t></a:r>%1</a:p>").arg(c.inlines);
        BodyRead read(plainParagraph(repeated(u'f', 199996)) + last);
        ASSERT_EQ(read.result.body->paragraphs().size(), 2u);
        // A paragraph over the limit loses all its runs, the four "a" included; it is not cut at
        // the limit.
        EXPECT_EQ(read.paragraph(1).runs.empty(), !c.kept);
        EXPECT_EQ(read.result.anchorable, c.kept);
    }
    // At the limit exactly, a break and a drawn field fit.
    BodyRead full(plainParagraph(repeated(u'f', 199998)) + QStringLiteral("<a:p><a:br/>%1</a:p>").arg(slideNumber));
    // 199,998 + 1 + 1 is exactly 200,000. Had the field been counted by its stored text "12", the
    // total would be 200,001 and the paragraph would be empty.
    EXPECT_EQ(full.paragraph(1).text(), QString(QChar(0x2028)) + QChar(0xFFFC));
    EXPECT_TRUE(full.result.anchorable);
}

TEST(PptxTextBody, TheLinksOfAParagraphPastTheLimitAreStillLookedUp)
{
    // A link the program refuses is noted when it is looked up; a paragraph
    // dropped for its length must not hide it.
    struct CountingLinks final : PptxLinkReader {
        // Mutable because linkOf is const in the interface, while the count has to change on each
        // call.
        mutable int lookups = 0;
        std::optional<LinkAction> linkOf(const XElement&) const override
        {
            ++lookups;
            return std::nullopt;
        }
    } links;
    const QString linked = QStringLiteral("<a:r><a:rPr><a:hlinkClick r:id=\"rId1\" xmlns:r=\"urn:r\"/></a:rPr>"
                                          "<a:t>%1</a:t></a:r>");
    BodyRead read(QStringLiteral("<a:p>%1%2<a:br><a:rPr><a:hlinkClick/></a:rPr></a:br></a:p>")
                      .arg(linked.arg(repeated(u'a', 150000)), linked.arg(repeated(u'b', 60000))),
                  PptxRunRefs{&links, nullptr});
    EXPECT_TRUE(read.paragraph(0).runs.empty());
    // One lookup for each of the two runs and one for the break, although 150,000 + 60,000
    // characters push the paragraph past the limit and none of its runs is kept.
    EXPECT_EQ(links.lookups, 3);
}

TEST(PptxTextBody, ReadsPropertiesListStyleAndKeyedParagraphs)
{
    BodyRead read(QStringLiteral("<a:bodyPr anchor=\"ctr\"/><a:lstStyle><a:lvl1pPr marL=\"10\"/></a:lstStyle>"
                                 "<a:p><a:pPr lvl=\"12\"/><a:r><a:t>one</a:t></a:r></a:p>"
                                 "<a:p><a:pPr lvl=\"-1\"/><a:r><a:t>two</a:t></a:r></a:p>"));
    const TextBody& body = *read.result.body;
    EXPECT_EQ(body.props->anchor, TextAnchor::middle);
    ASSERT_EQ(body.listStyle->levels.size(), 1u);
    EXPECT_EQ(body.listStyle->levels[0]->paragraph->marginLeft, 10);
    EXPECT_EQ(body.plainText(), u"one\ntwo");
    // Levels are clamped to 0 through 8: 12 becomes 8, and -1 in the next paragraph becomes 0.
    EXPECT_EQ(read.paragraph(0).props->level, 8);
    EXPECT_EQ(read.paragraph(1).props->level, 0);
    EXPECT_EQ(read.paragraph(1).props->key, 2);

    EXPECT_TRUE(read.result.anchorable);
    ASSERT_EQ(read.result.paragraphs.size(), 2u);
    // Collects the paragraph elements again from the same tree, so the anchors can be compared by
    // address: each must be the very element its paragraph was read from, paired with that
    // paragraph's key.
    const auto ps = aChildren(&read.xml.root(), u"p");
    auto it = ps.begin();
    EXPECT_EQ(read.result.paragraphs[0], std::make_pair(1, static_cast<const XElement*>(*it)));
    ++it;
    EXPECT_EQ(read.result.paragraphs[1], std::make_pair(2, static_cast<const XElement*>(*it)));
    EXPECT_TRUE(read.notes.items().empty());
}

TEST(PptxTextBody, EndParagraphPropertiesShapeOnlyEmptyParagraphs)
{
    BodyRead read(QStringLiteral("<a:p><a:endParaRPr sz=\"4400\"/></a:p>"
                                 "<a:p><a:r><a:t>x</a:t></a:r><a:endParaRPr sz=\"4400\"/></a:p>"));
    // Sizes are in hundredths of a point, so 4400 is 44 pt. An empty paragraph has no run to carry
    // a size, so the end properties become its run defaults; the second paragraph has a run and
    // ignores them.
    EXPECT_EQ(read.paragraph(0).props->runDefaults->size, 4400);
    EXPECT_EQ(read.paragraph(1).props->runDefaults, RunProps::empty());
}

// A break becomes the character U+2028 with the break's own run properties. As all three pieces
// are bold and nothing else, they join into "ab", U+2028, "cd" in one run.
TEST(PptxTextRuns, RunBreakRunOfEqualPropertiesBecomeOneRun)
{
    BodyRead read(QStringLiteral("<a:p><a:r><a:rPr b=\"1\"/><a:t>ab</a:t></a:r><a:br><a:rPr b=\"1\"/></a:br>"
                                 "<a:r><a:rPr b=\"1\"/><a:t>cd</a:t></a:r></a:p>"));
    const Paragraph& p = read.paragraph(0);
    ASSERT_EQ(p.runs.size(), 1u);
    EXPECT_EQ(p.runs[0]->text, QStringLiteral("ab\u2028cd"));
    EXPECT_EQ(p.runs[0]->props->bold, true);
}

TEST(PptxTextRuns, JoiningKeepsDifferentPropertiesApartAndDropsEmptyRuns)
{
    // Traced: "a" at 1200, an empty run that is dropped, "b" at 1200 that joins "a", then "c" at
    // 1400 on its own. The 1200 run without text vanishes, and the break and "d", both without
    // properties, form the third run.
    BodyRead read(QStringLiteral("<a:p><a:r><a:rPr sz=\"1200\"/><a:t>a</a:t></a:r>"
                                 "<a:r><a:rPr sz=\"1200\"/><a:t></a:t></a:r>"
                                 "<a:r><a:rPr sz=\"1200\"/><a:t>b</a:t></a:r>"
                                 "<a:r><a:rPr sz=\"1400\"/><a:t>c</a:t></a:r>"
                                 "<a:r><a:rPr sz=\"1200\"/></a:r>"
                                 "<a:br/><a:r><a:t>d</a:t></a:r></a:p>"));
    const Paragraph& p = read.paragraph(0);
    ASSERT_EQ(p.runs.size(), 3u);
    EXPECT_EQ(p.runs[0]->text, u"ab");
    EXPECT_EQ(p.runs[1]->text, u"c");
    EXPECT_EQ(p.runs[2]->text, QStringLiteral("\u2028d"));
    EXPECT_EQ(p.runs[2]->props, RunProps::empty());
}

TEST(PptxTextRuns, LineFeedsInsideTextBecomeLineBreaks)
{
    // Written as character references, the carriage return and line feed escape XML line-end
    // normalisation and reach the reader as they are. The pair must give one break, not two.
    BodyRead read(QStringLiteral("<a:p><a:r><a:t>a&#10;b&#13;&#10;c</a:t></a:r></a:p>"));
    EXPECT_EQ(read.paragraph(0).text(), QStringLiteral("a\u2028b\u2028c"));
}

TEST(PptxTextRuns, KnownFieldsBecomeFieldRunsAndOthersKeepTheirText)
{
    FakeLinks links;
    BodyRead read(QStringLiteral("<a:p><a:fld type=\"slidenum\"><a:rPr><a:hlinkClick tooltip=\"u\"/></a:rPr>"
                                 "<a:t>7</a:t></a:fld></a:p>"
                                 "<a:p><a:fld type=\"datetime12\"><a:t>1/1</a:t></a:fld></a:p>"
                                 "<a:p><a:fld type=\"footer\"><a:t>Foot&#10;er</a:t></a:fld></a:p>"
                                 "<a:p><a:fld type=\"slidenum\"/><a:fld type=\"slidenum\"/><a:r><a:t>x</a:t></a:r></a:p>"),
                  PptxRunRefs{&links, nullptr});
    const TextRun& slideNumber = *read.paragraph(0).runs.at(0);
    // A field that is drawn by the program is held as one U+FFFC, and the stored text "7" is
    // discarded. The kind and the link are carried by the run's properties.
    EXPECT_EQ(slideNumber.text, QStringLiteral("\uFFFC"));
    EXPECT_EQ(slideNumber.props->field, FieldKind::slideNumber);
    EXPECT_EQ(slideNumber.props->link, LinkAction(UrlLink{QStringLiteral("u")}));

    EXPECT_EQ(read.paragraph(1).runs.at(0)->props->field, FieldKind::dateTime);

    ASSERT_EQ(read.paragraph(2).runs.size(), 1u);
    // A field type without a kind of its own turns into ordinary text, with line feeds converted
    // as in a normal run.
    EXPECT_EQ(read.paragraph(2).runs[0]->text, QStringLiteral("Foot\u2028er"));
    EXPECT_FALSE(read.paragraph(2).runs[0]->props->field.has_value());

    const Paragraph& twoFields = read.paragraph(3);
    // The two slide numbers have equal properties and join into one run of two U+FFFC characters,
    // so a run's length gives the number of fields in it. The "x" has no field property and stays
    // apart.
    ASSERT_EQ(twoFields.runs.size(), 2u);
    EXPECT_EQ(twoFields.runs[0]->text, QStringLiteral("\uFFFC\uFFFC"));
    EXPECT_EQ(twoFields.runs[0]->props->field, FieldKind::slideNumber);
    EXPECT_EQ(twoFields.runs[1]->text, u"x");
}

TEST(PptxTextRuns, InlinesFlagTextChildrenAndKeepOthersEmpty)
{
    Xml xml(QStringLiteral("<a:p><a:pPr/><a:r><a:t>a</a:t></a:r><!-- c --><x:math/><a:br/>"
                           "<a:fld type=\"slidenum\"/><a:endParaRPr/></a:p>"));
    const auto inlines = readInlines(*xml.first());
    // The paragraph properties, the XML comment and the end properties give no inline, which
    // leaves the run, the unknown element, the break and the field. The unknown element keeps its
    // position with empty text.
    ASSERT_EQ(inlines.size(), 4u);
    EXPECT_TRUE(inlines[0].isText);
    EXPECT_EQ(inlines[0].element->localName(), u"r");
    EXPECT_FALSE(inlines[1].isText);
    EXPECT_TRUE(inlines[1].text.isEmpty());
    EXPECT_EQ(inlines[1].element->localName(), u"math");
    EXPECT_TRUE(inlines[2].isText);
    EXPECT_EQ(inlines[2].text, QStringLiteral("\u2028"));
    EXPECT_TRUE(inlines[3].isText);
}

TEST(PptxTextRunProps, ValuesAreClampedAndMapped)
{
    const auto props = runProps(QStringLiteral("<a:rPr sz=\"50\" spc=\"-500000\" kern=\"0\" u=\"wavyHeavy\" "
                                               "cap=\"none\" strike=\"dblStrike\" b=\"1\" i=\"false\" "
                                               "baseline=\"30%\" lang=\"pt-BR\"/>"));
    // Out-of-range numbers go to the nearest limit and are not dropped: a size of 50 becomes 100,
    // a spacing of -500000 becomes -400000.
    EXPECT_EQ(props->size, 100);
    EXPECT_EQ(props->letterSpacing, -400000);
    // A kern of 0 is stored as -1, while 1 is stored as 0 and 1200 stays as it is, so zero in the
    // file and zero in the model do not mean the same.
    EXPECT_EQ(props->kerning, -1);
    // An underline style without a counterpart in the model still gives a single line, so the text
    // stays underlined.
    EXPECT_EQ(props->underline, UnderlineStyle::single);
    EXPECT_EQ(props->caps, TextCaps::none);
    EXPECT_EQ(props->strike, StrikeStyle::double_);
    EXPECT_EQ(props->bold, true);
    EXPECT_EQ(props->italic, false);
    // Percentages are held in thousandths, so "30%" is 30000.
    EXPECT_EQ(props->baseline, 30000);
    EXPECT_EQ(props->lang, QStringLiteral("pt-BR"));

    EXPECT_EQ(runProps(QStringLiteral("<a:rPr kern=\"1\"/>"))->kerning, 0);
    EXPECT_EQ(runProps(QStringLiteral("<a:rPr kern=\"1200\"/>"))->kerning, 1200);
    EXPECT_EQ(runProps(QStringLiteral("<a:rPr u=\"none\" strike=\"noStrike\"/>"))->underline, UnderlineStyle::none);
    EXPECT_EQ(runProps(QStringLiteral("<a:rPr u=\"dbl\"/>"))->underline, UnderlineStyle::double_);
    EXPECT_EQ(runProps(QStringLiteral("<a:rPr sz=\"9000000\"/>"))->size, 400000);
    EXPECT_EQ(runProps(QStringLiteral("<a:rPr/>")), RunProps::empty());
    // A null element is valid input and reads like an element without attributes.
    EXPECT_EQ(readRunProps(nullptr), RunProps::empty());
}

TEST(PptxTextRunProps, NumbersIgnoreTheLocaleAndRoundHalvesAwayFromZero)
{
    // A default-constructed QLocale takes the default of that moment, so this keeps the earlier
    // setting. It is put back before the checks, otherwise later tests in the same process would
    // run with German number rules.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const auto props = runProps(QStringLiteral("<a:rPr sz=\"1850.5\" spc=\"-150.5\"/>"));
    const auto comma = runProps(QStringLiteral("<a:rPr sz=\"1850,5\"/>"));
    QLocale::setDefault(saved);
    // 1850.5 becomes 1851 and -150.5 becomes -151. Under German rules the comma is the decimal
    // sign, so "1850,5" being refused shows that the locale plays no part.
    EXPECT_EQ(props->size, 1851);
    EXPECT_EQ(props->letterSpacing, -151);
    EXPECT_FALSE(comma->size.has_value());
}

TEST(PptxTextRunProps, FontsColoursLinksAndTheFillSeam)
{
    const auto fonts = runProps(QStringLiteral("<a:rPr><a:latin typeface=\"+mj-lt\"/><a:ea typeface=\"+mn-ea\"/>"
                                               "<a:cs typeface=\"Noto Sans\"/></a:rPr>"));
    // The prefix +mj stands for the theme's heading font and +mn for its body font; other names
    // are taken literally, and an empty name leaves the font unset.
    EXPECT_EQ(fonts->latinFont, FontRef(ThemeFont{ThemeFontSlot::heading}));
    EXPECT_EQ(fonts->eastAsianFont, FontRef(ThemeFont{ThemeFontSlot::body}));
    EXPECT_EQ(fonts->complexFont, FontRef(NamedFont{QStringLiteral("Noto Sans")}));
    EXPECT_FALSE(runProps(QStringLiteral("<a:rPr><a:latin typeface=\"\"/></a:rPr>"))->latinFont.has_value());

    const auto solid = runProps(QStringLiteral("<a:rPr><a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill></a:rPr>"));
    ASSERT_TRUE(solid->color);
    EXPECT_EQ(*solid->color, FixedColor(0xFF0000));

    Xml grad(QStringLiteral("<a:rPr><a:gradFill/><a:hlinkClick tooltip=\"t\"/></a:rPr>"));
    // Without the helper interfaces a gradient gives no colour and a hyperlink no link, whereas
    // the solid fill above is read without help.
    const auto plain = readRunProps(grad.first());
    EXPECT_FALSE(plain->color);
    EXPECT_FALSE(plain->link.has_value());

    FakeLinks links;
    FakeFills fills;
    const auto seen = readRunProps(grad.first(), PptxRunRefs{&links, &fills});
    ASSERT_TRUE(seen->color);
    EXPECT_EQ(*seen->color, FixedColor(0x123456));
    EXPECT_EQ(seen->link, LinkAction(UrlLink{QStringLiteral("t")}));
}

TEST(PptxTextParagraphProps, BulletsFollowTheirPrecedenceAndDefaults)
{
    // The bullet is returned by value, so it outlives both the parsed markup and the properties it
    // came from.
    const auto bulletOf = [](const QString& pPr) {
        Xml xml(pPr);
        return readParagraphProps(xml.first())->bullet;
    };
    // An explicit "no bullet" wins over a bullet character in the same element.
    EXPECT_EQ(bulletOf(QStringLiteral("<a:pPr><a:buChar char=\"-\"/><a:buNone/></a:pPr>")), Bullet(NoBullet{}));
    EXPECT_EQ(bulletOf(QStringLiteral("<a:pPr><a:buChar/></a:pPr>")), Bullet(CharBullet{QStringLiteral("\u2022")}));
    // An unknown numbering type falls back to arabic with a period. The start number is held
    // within 1 to 32767, so 0 becomes 1 and 40000 becomes 32767.
    EXPECT_EQ(bulletOf(QStringLiteral("<a:pPr><a:buAutoNum type=\"hebrew2Minus\" startAt=\"0\"/></a:pPr>")),
              Bullet(NumberBullet{ListNumberFormat::arabic, ListNumberDecoration::period, 1}));
    EXPECT_EQ(bulletOf(QStringLiteral("<a:pPr><a:buAutoNum type=\"romanUcParenBoth\" startAt=\"40000\"/></a:pPr>")),
              Bullet(NumberBullet{ListNumberFormat::romanUpper, ListNumberDecoration::parenBoth, 32767}));
    EXPECT_EQ(bulletOf(QStringLiteral("<a:pPr><a:buBlip/></a:pPr>")), Bullet(PictureBullet{}));
    // No bullet element leaves the value unset, which differs from NoBullet: the first says
    // nothing, the second turns bullets off.
    EXPECT_FALSE(bulletOf(QStringLiteral("<a:pPr/>")).has_value());
}

TEST(PptxTextParagraphProps, MarginsSpacingAndBulletLook)
{
    Xml xml(QStringLiteral("<a:pPr algn=\"thaiDist\" marL=\"342900\" indent=\"-342900\" rtl=\"1\">"
                           "<a:lnSpc><a:spcPct val=\"250%\"/></a:lnSpc><a:spcBef><a:spcPts val=\"-100\"/></a:spcBef>"
                           "<a:spcAft><a:spcPct val=\"bad\"/><a:spcPts val=\"1200\"/></a:spcAft>"
                           "<a:buClr><a:srgbClr val=\"00FF00\"/></a:buClr><a:buSzTx/>"
                           "<a:buFont typeface=\"Wingdings\"/></a:pPr>"));
    const auto props = readParagraphProps(xml.first());
    EXPECT_EQ(props->alignment, ParagraphAlign::justify);
    EXPECT_EQ(props->marginLeft, 342900);
    EXPECT_EQ(props->indent, -342900);
    EXPECT_EQ(props->rtl, true);
    EXPECT_EQ(props->lineSpacing, TextSpacing::ofPercent(250000));
    // Negative point spacing is raised to 0.
    EXPECT_EQ(props->spaceBefore, TextSpacing::ofPoints(0));
    // The unreadable percentage leaves the spacing unset; the valid spcPts that follows it is not
    // used as a replacement.
    EXPECT_FALSE(props->spaceAfter.has_value());
    ASSERT_TRUE(props->bulletColor);
    EXPECT_EQ(*props->bulletColor, FixedColor(0x00FF00));
    // The "follow the text" size is stored as 100 percent. When an explicit percentage is present
    // as well, as in the markup below, the percentage is kept.
    EXPECT_EQ(props->bulletSize, 100000);
    EXPECT_EQ(props->bulletFont, FontRef(NamedFont{QStringLiteral("Wingdings")}));

    Xml pct(QStringLiteral("<a:pPr><a:buSzPct val=\"75000\"/><a:buSzTx/><a:buClrTx/></a:pPr>"));
    const auto sized = readParagraphProps(pct.first());
    EXPECT_EQ(sized->bulletSize, 75000);
    EXPECT_FALSE(sized->bulletColor);
    EXPECT_EQ(readParagraphProps(nullptr), ParagraphProps::empty());
}

TEST(PptxTextBodyProps, AutofitColumnsInsetsAndDirection)
{
    Xml xml(QStringLiteral("<a:bodyPr numCol=\"40\" spcCol=\"-5\" lIns=\"-10\" bIns=\"1pt\" wrap=\"none\" "
                           "vert=\"mongolianVert\"><a:noAutofit/></a:bodyPr>"));
    const auto props = readBodyProps(xml.first());
    // Columns are held within 1 to 16: 40 becomes 16 here, and 0 becomes 1 in the next sample.
    // Column spacing cannot go below 0, but a negative inset is kept.
    EXPECT_EQ(props->columns, 16);
    EXPECT_EQ(props->columnSpacing, 0);
    EXPECT_EQ(props->insetLeft, -10);
    // Lengths may carry a unit: one point is 12,700 EMU.
    EXPECT_EQ(props->insetBottom, 12700);
    EXPECT_FALSE(props->insetTop.has_value());
    EXPECT_EQ(props->wrap, false);
    EXPECT_EQ(props->vertical, TextVertical::eastAsian);
    EXPECT_EQ(props->autofit, (Autofit{AutofitMode::none, std::nullopt, std::nullopt}));

    Xml shrink(QStringLiteral("<a:bodyPr anchor=\"dist\" wrap=\"square\" numCol=\"0\">"
                              "<a:normAutofit fontScale=\"62500\" lnSpcReduction=\"20%\"/></a:bodyPr>"));
    const auto shrunk = readBodyProps(shrink.first());
    EXPECT_EQ(shrunk->autofit, (Autofit{AutofitMode::shrinkText, 62500, 20000}));
    EXPECT_EQ(shrunk->anchor, TextAnchor::top);
    EXPECT_EQ(shrunk->wrap, true);
    EXPECT_EQ(shrunk->columns, 1);

    Xml grow(QStringLiteral("<a:bodyPr><a:spAutoFit/></a:bodyPr>"));
    EXPECT_EQ(readBodyProps(grow.first())->autofit->mode, AutofitMode::growShape);

    // Words the format does not define leave each property unset, so the result equals the empty
    // properties. This differs from "dist" above, a defined value that is mapped to the top
    // anchor.
    Xml bare(QStringLiteral("<a:bodyPr anchor=\"middle\" vert=\"sideways\" wrap=\"x\"/>"));
    EXPECT_EQ(readBodyProps(bare.first()), BodyProps::empty());
}

TEST(PptxTextLevels, TrailingEmptyLevelsAreDropped)
{
    Xml second(QStringLiteral("<a:lstStyle><a:lvl2pPr marL=\"457200\"/></a:lstStyle>"));
    const auto levels = readTextLevels(second.first());
    // Position in the list is the level, so an empty first level is kept to hold the second one in
    // place. Empty levels at the end carry nothing and are dropped, which leaves no levels at all
    // for the next sample.
    ASSERT_EQ(levels->levels.size(), 2u);
    EXPECT_TRUE(levels->levels[0]->isEmpty());
    EXPECT_EQ(levels->levels[1]->paragraph->marginLeft, 457200);
    EXPECT_TRUE(levels->defaultLevel->isEmpty());

    Xml empty(QStringLiteral("<a:lstStyle><a:lvl1pPr/></a:lstStyle>"));
    EXPECT_EQ(readTextLevels(empty.first()), TextLevels::empty());

    Xml runOnly(QStringLiteral("<p:titleStyle><a:defPPr marL=\"1\"/><a:lvl1pPr><a:defRPr sz=\"4400\"/></a:lvl1pPr>"
                               "</p:titleStyle>"));
    const auto title = readTextLevels(runOnly.first());
    ASSERT_EQ(title->levels.size(), 1u);
    EXPECT_EQ(title->levels[0]->run->size, 4400);
    // The defPPr margin is not taken over into the default level, which stays empty.
    EXPECT_TRUE(title->defaultLevel->isEmpty());
}

TEST(PptxTextDetail, TabStopsAreNotedOnceAndEmptyTabListsNotAtAll)
{
    BodyRead emptyTabs(QStringLiteral("<a:p><a:pPr><a:tabLst/></a:pPr></a:p>"));
    EXPECT_TRUE(emptyTabs.notes.items().empty());

    BodyRead tabs(QStringLiteral("<a:p><a:pPr><a:tabLst/></a:pPr></a:p>"
                                 "<a:p><a:pPr><a:tabLst><a:tab pos=\"1\"/></a:tabLst></a:pPr></a:p>"
                                 "<a:p><a:pPr><a:tabLst><a:tab pos=\"2\"/></a:tabLst></a:pPr></a:p>"));
    // Two paragraphs have tab stops, but the body gets one note. The level is "preserved", not
    // "visible", and the body can still be anchored.
    ASSERT_EQ(tabs.notes.items().size(), 1u);
    EXPECT_EQ(tabs.notes.items().front(), (CompatItem{CompatLevel::preserved, CompatFeatures::textDetail,
                                                      QStringLiteral("s1"), QStringLiteral("o7")}));
    EXPECT_TRUE(tabs.result.anchorable);

    // A highlight is kept in the file but not drawn: noted once, beside the tabs.
    BodyRead highlighted(QStringLiteral(
        "<a:p><a:r><a:rPr><a:highlight><a:srgbClr val=\"FFFF00\"/></a:highlight></a:rPr><a:t>a</a:t></a:r>"
        "<a:r><a:rPr><a:highlight><a:srgbClr val=\"00FF00\"/></a:highlight></a:rPr><a:t>b</a:t></a:r></a:p>"
        "<a:p><a:pPr><a:tabLst><a:tab pos=\"1\"/></a:tabLst></a:pPr></a:p>"));
    // The order of the notes is part of the check: the highlight is met before the tabs. Two
    // highlights in different colours still give one note.
    EXPECT_EQ(highlighted.notes.items(),
              (std::vector<CompatItem>{{CompatLevel::preserved, CompatFeatures::textHighlight, QStringLiteral("s1"),
                                        QStringLiteral("o7")},
                                       {CompatLevel::preserved, CompatFeatures::textDetail, QStringLiteral("s1"),
                                        QStringLiteral("o7")}}));
}

// A body whose markup a read-ahead helper worked out is read as the body read
// whole in place: the same text, properties and anchors, the same notes in
// the same order.
TEST(PptxTextBody, ABodyWorkedOutAheadReadsAsItReadsInPlace)
{
    QString manyParagraphs;
    // Each paragraph has its own text and margin, so a mix-up in the order of prepared paragraphs
    // would show.
    for (int i = 0; i < 1500; ++i)
        manyParagraphs += plainParagraph(QString::number(i), QStringLiteral("<a:pPr marL=\"%1\"/>").arg(i));
    QString pastTheLimit;
    // 5,100 paragraphs exceed the limit of 5,000, so both ways of reading must cut at the same
    // place and give up the anchors. The alternating alignment makes neighbours differ.
    for (int i = 0; i < 5100; ++i)
        pastTheLimit += plainParagraph(QStringLiteral("x"), i % 2 ? QStringLiteral("<a:pPr algn=\"r\"/>") : QString());
    const QStringList bodies{
        QString(),
        QStringLiteral("<a:bodyPr anchor=\"ctr\" numCol=\"2\"><a:normAutofit fontScale=\"90000\"/></a:bodyPr>"
                       "<a:lstStyle><a:lvl1pPr marL=\"10\"><a:defRPr sz=\"1800\"/></a:lvl1pPr></a:lstStyle>"
                       "<a:p><a:pPr lvl=\"1\" algn=\"ctr\"><a:buChar char=\"-\"/></a:pPr><a:r><a:t>one</a:t></a:r></a:p>"
                       "<a:p><a:r><a:t>two</a:t></a:r></a:p>"
                       "<a:p><a:pPr><a:spcBef><a:spcPts val=\"600\"/></a:spcBef></a:pPr><a:endParaRPr sz=\"4400\"/></a:p>"),
        // The details in the order met: the highlight first, then the tabs.
        QStringLiteral("<a:p><a:r><a:rPr><a:highlight><a:srgbClr val=\"FFFF00\"/></a:highlight></a:rPr><a:t>a</a:t></a:r></a:p>"
                       "<a:p><a:pPr><a:tabLst><a:tab pos=\"1\"/></a:tabLst></a:pPr></a:p>"),
        QStringLiteral("<a:p><a:pPr><a:tabLst><a:tab pos=\"1\"/></a:tabLst></a:pPr></a:p>"
                       "<a:p><a:r><a:rPr><a:highlight><a:srgbClr val=\"FFFF00\"/></a:highlight></a:rPr><a:t>a</a:t></a:r></a:p>"),
        manyParagraphs,
        pastTheLimit,
    };
    for (const QString& markup : bodies) {
        // Labels a failure with the start of the markup, since the longest samples hold thousands
        // of paragraphs.
        SCOPED_TRACE(markup.left(120).toStdString());
        const BodyRead inPlace(markup);
        const BodyRead ahead(markup, {}, true);
        // Compares the bodies by value, as each read builds its own objects.
        EXPECT_EQ(*ahead.result.body, *inPlace.result.body);
        EXPECT_EQ(ahead.result.anchorable, inPlace.result.anchorable);
        // Each read parsed its own copy: the anchors name the same places in it.
        const auto places = [](const BodyRead& read) {
            std::vector<std::pair<int, int64_t>> out;
            for (const auto& [key, p] : read.result.paragraphs)
                out.emplace_back(key, p->start());
            return out;
        };
        EXPECT_EQ(places(ahead), places(inPlace));
        EXPECT_EQ(ahead.notes.items(), inPlace.notes.items());
    }
}

} // namespace pptx_text_test
