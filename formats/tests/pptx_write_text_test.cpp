/*
 * Checks how text properties of the model become DrawingML, and that the markup reads back as the
 * same values. The first half compares attribute lists and elements with literal strings: runs,
 * links, paragraphs, bullets, list levels, bodies and cells. The round-trip half feeds the written
 * markup to the reader functions and compares the result with the input, so its inputs avoid
 * values the writer would clamp or drop. Links tie the halves together: RecordingRefs hands out
 * ids while writing and RefsLinkReader resolves them from the same record, so writing has to come
 * before reading.
 */
#include "formats/pptx/pptx_click_action.h"
#include "formats/pptx/pptx_names.h"
#include "formats/pptx/read/pptx_reader.h"
#include "formats/pptx/pptx_text.h"
#include "formats/pptx/pptx_text_values.h"
#include "formats/pptx/pptx_write_refs.h"
#include "formats/pptx/pptx_xml.h"
#include "formats/pptx/write/pptx_write.h"

#include "model/table/table_cell_data.h"
#include "model/text/text_body.h"

#include "pptx_no_refs.h"

#include "package_builder.h"
#include "xml_test_support.h"

#include <QStringList>

#include <map>
#include <stdexcept>

namespace pptx_write_text_test {

using namespace pellavo::formats;
using namespace pellavo::formats::testing;
using namespace pellavo::model;

namespace {

// Gives "rId" + a running number for hyperlinks and for the slides it knows
// as written, and remembers what each id stands for.
class RecordingRefs final : public PptxWriteRefs {
public:
    struct Given {
        bool slide = false;
        QString target; // the URL or the slide id
    };

    // Slide ids outside this list get no relationship id, which is how the tests reach the case of
    // a link to a slide that is not written.
    QStringList writtenSlides{QStringLiteral("s1"), QStringLiteral("s2")};
    // Keyed by the id handed out. Entries are only added, in give(), and the size of the map
    // decides the next id.
    std::map<QString, Given> given;
    // Logs slide and hyperlink requests before they are answered, so refused ones appear here too,
    // while given holds the granted ones alone. An empty list therefore shows that the writer did
    // not ask for either kind at all.
    QStringList asked;

    std::optional<QString> slide(const QString& slideId) override
    {
        asked << QStringLiteral("slide ") + slideId;
        if (!writtenSlides.contains(slideId))
            return std::nullopt;
        return give({true, slideId});
    }
    // The other kinds of reference give no id and leave no trace in asked.
    std::optional<QString> image(const QString&) override { return std::nullopt; }
    std::optional<QString> hyperlink(const QString& address) override
    {
        asked << QStringLiteral("hyperlink ") + address;
        return give({false, address});
    }
    std::optional<PptxMediaIds> media(const QString&, bool) override { return std::nullopt; }
    std::optional<QString> chart(const ChartObject&) override { return std::nullopt; }
    std::optional<QString> poster(bool) override { return std::nullopt; }

private:
    // The number is the size of the map before the insertion plus one, so the first id is rId1. As
    // nothing is removed, ids do not repeat. Equal targets are not merged: asking twice for one
    // address gives two ids.
    QString give(Given what)
    {
        const QString id = QStringLiteral("rId%1").arg(given.size() + 1);
        given.emplace(id, std::move(what));
        return id;
    }
};

// Refs that give no id at all, as for text inside chart parts.
using NoIds = pellavo::formats::testing::NoWriteRefs;

// A null node gets its own text, so a refused element can be told apart from an empty list, which
// the overload below turns into an empty string.
QString xml(const XNodePtr& node)
{
    return node ? node->toXmlString() : QStringLiteral("(nothing)");
}

// Joins the nodes without a separator, so one comparison covers their content, their number and
// their order. A null entry would show up as "(nothing)" in the middle.
QString xml(const std::vector<XNodePtr>& nodes)
{
    QString out;
    for (const XNodePtr& node : nodes)
        out += xml(node);
    return out;
}

// name="value" pairs joined by spaces, in the list's order.
QString attributesText(const XElement::AttributeList& attributes)
{
    // Values go in as they are held, without XML escaping. The result is meant for comparing and
    // is not markup to parse.
    QStringList parts;
    for (const auto& [name, value] : attributes)
        parts << name + QStringLiteral("=\"") + value + u'"';
    return parts.join(u' ');
}

// names and refs must be declared before write, which is initialised from them. The default names
// use the usual prefixes a: and r:. Tests look into refs afterwards to see which ids the writer
// asked for, so each test or case that counts ids needs a fresh Writer.
struct Writer {
    PptxNames names;
    RecordingRefs refs;
    PptxWrite write{names, refs};
};

// Written markup parsed back the way a part is read: inside a root that binds
// a:, p: and r:.
struct Reparsed {
    // Holds the tree that first() and root() point into, so the Reparsed has to outlive any
    // element pointer taken from it.
    XmlPart part;
    explicit Reparsed(const QString& markup)
        : part(parseText(QStringLiteral("<p:txBody xmlns:a=\"%1\" xmlns:p=\"%2\" xmlns:r=\"%3\">%4</p:txBody>")
                             .arg(PptxNamespaces::a, PptxNamespaces::p, PptxNamespaces::r, markup)))
    {
    }
    // The readers under test expect the written element itself and not the wrapping txBody, hence
    // the first child of the root.
    const XElement* first() const { return part.root()->firstElement(); }
    const XElement& root() const { return *part.root(); }
};

// Reads hyperlinks back through the reader's click actions, resolving the ids
// the recording refs handed out as the written relationships would.
class RefsLinkReader final : public PptxLinkReader {
public:
    explicit RefsLinkReader(const RecordingRefs& refs) : m_refs(refs) {}

    std::optional<LinkAction> linkOf(const XElement& hyperlink) const override
    {
        PptxClickLookups lookups;
        // Turns an id back into what a relationship would say. An unknown id resolves to nothing.
        // An address comes back unchanged with no package path, while slide s2 becomes the name
        // slide-s2.xml with the path ppt/slides/slide-s2.xml. That spelling is made up here and
        // must match the pattern that slideOf takes apart.
        lookups.relationship = [this](QStringView id) -> std::optional<PptxLinkTarget> {
            const auto found = m_refs.given.find(id.toString());
            if (found == m_refs.given.end())
                return std::nullopt;
            if (!found->second.slide)
                return PptxLinkTarget{found->second.target, true, std::nullopt};
            const QString name = QStringLiteral("slide-") + found->second.target + QStringLiteral(".xml");
            return PptxLinkTarget{name, false, QStringLiteral("ppt/slides/") + name};
        };
        // The inverse of the spelling above: the prefix is 17 characters and the suffix 4, so
        // ppt/slides/slide-s2.xml gives s2. Both cuts stay in range, because a text that passes
        // the two checks cannot let prefix and suffix overlap and so has at least 21 characters.
        lookups.slideOf = [](QStringView entry) -> std::optional<QString> {
            if (!entry.startsWith(u"ppt/slides/slide-") || !entry.endsWith(u".xml"))
                return std::nullopt;
            return entry.sliced(17).chopped(4).toString();
        };
        return linkActionOf(&hyperlink, lookups);
    }

private:
    // A reference and not a copy: the Writer that owns the refs has to live as long as this
    // reader, and ids given later are seen as well.
    const RecordingRefs& m_refs;
};

// The default alpha is opaque, so a colour made without one is written without an alpha child.
Ref<ColorValue> fixed(int64_t rgb, double alpha = 1.0)
{
    return FixedColor::make(rgb, alpha);
}

Ref<ColorValue> accent(ThemeColorRole role, std::vector<ColorAdjustment> adjustments = {})
{
    return ThemeColor::make(role, std::move(adjustments));
}

Ref<TextLevelStyle> levelOf(ParagraphProps paragraph, RunProps run)
{
    return makeRef<TextLevelStyle>(
        TextLevelStyle{makeRef<ParagraphProps>(std::move(paragraph)), makeRef<RunProps>(std::move(run))});
}

} // namespace

// --- Runs ---

TEST(PptxWriteText, RunAttributesAreClampedAndSpelledAsTheSchemaWants)
{
    // A field that is not set gives no attribute. Size is held to 100 to 400000 and letter spacing
    // to 400000 either way. For kerning, any negative value means never and is written as 0, while
    // the model's 0 means always and is written as 1, the lowest threshold; writing it as 0 would
    // turn always into never. Positive values stop at 400000.
    const struct {
        RunProps props;
        const char* attributes;
    } cases[] = {
        {RunProps{}, ""},
        // Kerning: the model's "never" and "always" have their own file values.
        {RunProps{.kerning = -1}, "kern=\"0\""},
        {RunProps{.kerning = -30}, "kern=\"0\""},
        {RunProps{.kerning = 0}, "kern=\"1\""},
        {RunProps{.kerning = 1200}, "kern=\"1200\""},
        {RunProps{.kerning = 500000}, "kern=\"400000\""},
        {RunProps{.size = 50}, "sz=\"100\""},
        {RunProps{.size = 1800}, "sz=\"1800\""},
        {RunProps{.size = 500000}, "sz=\"400000\""},
        {RunProps{.letterSpacing = -500000}, "spc=\"-400000\""},
        {RunProps{.letterSpacing = 500000}, "spc=\"400000\""},
        {RunProps{.letterSpacing = -150}, "spc=\"-150\""},
        // An explicit off is written; it overrides what the run inherits.
        {RunProps{.bold = false}, "b=\"0\""},
        {RunProps{.bold = true, .italic = false}, "b=\"1\" i=\"0\""},
        {RunProps{.underline = UnderlineStyle::none}, "u=\"none\""},
        {RunProps{.underline = UnderlineStyle::single}, "u=\"sng\""},
        {RunProps{.underline = UnderlineStyle::double_}, "u=\"dbl\""},
        {RunProps{.strike = StrikeStyle::none}, "strike=\"noStrike\""},
        {RunProps{.strike = StrikeStyle::single}, "strike=\"sngStrike\""},
        {RunProps{.strike = StrikeStyle::double_}, "strike=\"dblStrike\""},
        {RunProps{.caps = TextCaps::none}, "cap=\"none\""},
        {RunProps{.caps = TextCaps::all}, "cap=\"all\""},
        {RunProps{.caps = TextCaps::small}, "cap=\"small\""},
        {RunProps{.baseline = -25000}, "baseline=\"-25000\""},
        {RunProps{.lang = QStringLiteral("pt-BR")}, "lang=\"pt-BR\""},
        // Link, field and extras are no attributes.
        {RunProps{.link = UrlLink{QStringLiteral("https://example.org")}, .field = FieldKind::slideNumber}, ""},
        // Every attribute, in the fixed order.
        {RunProps{.size = 2400,
                  .bold = true,
                  .italic = true,
                  .underline = UnderlineStyle::single,
                  .strike = StrikeStyle::double_,
                  .baseline = 30000,
                  .lang = QStringLiteral("en-US"),
                  .kerning = 1200,
                  .letterSpacing = 100,
                  .caps = TextCaps::small},
         "kern=\"1200\" lang=\"en-US\" sz=\"2400\" b=\"1\" i=\"1\" u=\"sng\" strike=\"dblStrike\" cap=\"small\" "
         "spc=\"100\" baseline=\"30000\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(attributesText(PptxWrite::runAttributes(c.props)), c.attributes) << c.props.toString().toStdString();
}

TEST(PptxWriteText, RunChildrenAreColourFontsAndLinkInSchemaOrder)
{
    Writer w;
    // Designated initialisers have to follow the declaration order of the struct, which puts the
    // fonts before the colour. The markup does not follow that order: the fill comes first, then
    // the three fonts, then the link. The expected string therefore checks the sequence chosen by
    // the writer.
    const RunProps props{.latinFont = ThemeFont{ThemeFontSlot::heading},
                         .eastAsianFont = ThemeFont{ThemeFontSlot::body},
                         .complexFont = NamedFont{QStringLiteral("Noto Sans Arabic")},
                         .color = fixed(0x1F4E79, 0.5),
                         .link = RelativeSlideLink{RelativeSlide::next}};
    EXPECT_EQ(xml(w.write.runChildren(props, true)),
              "<a:solidFill><a:srgbClr val=\"1F4E79\"><a:alpha val=\"50000\"/></a:srgbClr></a:solidFill>"
              "<a:latin typeface=\"+mj-lt\"/><a:ea typeface=\"+mn-ea\"/><a:cs typeface=\"Noto Sans Arabic\"/>"
              "<a:hlinkClick r:id=\"\" action=\"ppaction://hlinkshowjump?jump=nextslide\"/>");
    // Without the link, nothing else changes.
    EXPECT_EQ(xml(w.write.runChildren(props, false)),
              "<a:solidFill><a:srgbClr val=\"1F4E79\"><a:alpha val=\"50000\"/></a:srgbClr></a:solidFill>"
              "<a:latin typeface=\"+mj-lt\"/><a:ea typeface=\"+mn-ea\"/><a:cs typeface=\"Noto Sans Arabic\"/>");

    // A theme font is written as a reference built from its slot and its script: +mj for heading
    // or +mn for body, then lt, ea or cs. The same slot thus gives a different typeface text in
    // each of the three elements.
    const RunProps themeFonts{.latinFont = ThemeFont{ThemeFontSlot::body},
                              .eastAsianFont = ThemeFont{ThemeFontSlot::heading},
                              .complexFont = ThemeFont{ThemeFontSlot::heading}};
    EXPECT_EQ(xml(w.write.runChildren(themeFonts, true)),
              "<a:latin typeface=\"+mn-lt\"/><a:ea typeface=\"+mj-ea\"/><a:cs typeface=\"+mj-cs\"/>");

    const RunProps themed{.color = accent(ThemeColorRole::accent2, {{ColorAdjustmentKind::lumMod, 75000}})};
    EXPECT_EQ(xml(w.write.runChildren(themed, true)),
              "<a:solidFill><a:schemeClr val=\"accent2\"><a:lumMod val=\"75000\"/></a:schemeClr></a:solidFill>");
    // No set field means an empty list of children, not a list holding an empty fill.
    EXPECT_EQ(xml(w.write.runChildren(RunProps{}, true)), "");
}

TEST(PptxWriteText, RunPropsTakeTheCallersNameAndLeaveOutLinksWithoutAnId)
{
    Writer w;
    // The ampersands show that the refs receive the address exactly as the model holds it, without
    // any escaping, as the recorded request below confirms.
    const RunProps props{.size = 1200, .link = UrlLink{QStringLiteral("https://example.org/a?b=1&c=2")}};
    EXPECT_EQ(xml(w.write.runProps(u"rPr", props)),
              "<a:rPr sz=\"1200\"><a:hlinkClick r:id=\"rId1\"/></a:rPr>");
    // The last argument switches the link off, and the other properties are written as before. The
    // link is not even looked up, so no unused relationship is made.
    EXPECT_EQ(xml(w.write.runProps(u"endParaRPr", props, false)), "<a:endParaRPr sz=\"1200\"/>");
    // The element itself is written even when there is nothing to put into it, unlike the list of
    // children, which would be empty.
    EXPECT_EQ(xml(w.write.runProps(u"defRPr", RunProps{}, false)), "<a:defRPr/>");
    // Only the run that asked for its link asked the refs for an id.
    EXPECT_EQ(w.refs.asked, QStringList{QStringLiteral("hyperlink https://example.org/a?b=1&c=2")});

    // With refs that give no id the whole hlinkClick goes, not just its id, because an element
    // pointing at a missing relationship would lead nowhere. The size is still written.
    PptxNames names;
    NoIds none;
    PptxWrite write(names, none);
    EXPECT_EQ(xml(write.runProps(u"rPr", props)), "<a:rPr sz=\"1200\"/>");
}

// --- Hyperlinks ---

TEST(PptxWriteText, HyperlinksWriteTheirTargetOrNothing)
{
    // An address needs only the id of its relationship. A slide link needs the id and an action
    // that marks it as a jump inside the show. A relative jump names its direction in the action
    // and leaves r:id empty. A preserved action such as a macro has no written form here and gives
    // no element.
    const struct {
        LinkAction link;
        const char* xml;
    } cases[] = {
        {UrlLink{QStringLiteral("mailto:a@example.org")}, "<a:hlinkClick r:id=\"rId1\"/>"},
        {SlideLink{QStringLiteral("s2")}, "<a:hlinkClick r:id=\"rId1\" action=\"ppaction://hlinksldjump\"/>"},
        // A slide that is not written has no part to jump to.
        {SlideLink{QStringLiteral("gone")}, "(nothing)"},
        {RelativeSlideLink{RelativeSlide::first},
         "<a:hlinkClick r:id=\"\" action=\"ppaction://hlinkshowjump?jump=firstslide\"/>"},
        {RelativeSlideLink{RelativeSlide::last},
         "<a:hlinkClick r:id=\"\" action=\"ppaction://hlinkshowjump?jump=lastslide\"/>"},
        {RelativeSlideLink{RelativeSlide::next},
         "<a:hlinkClick r:id=\"\" action=\"ppaction://hlinkshowjump?jump=nextslide\"/>"},
        {RelativeSlideLink{RelativeSlide::previous},
         "<a:hlinkClick r:id=\"\" action=\"ppaction://hlinkshowjump?jump=previousslide\"/>"},
        {PreservedAction{QStringLiteral("macro"), {}}, "(nothing)"},
    };
    // Each case gets a fresh Writer, so the running number starts again and the expected id is
    // rId1 throughout.
    for (const auto& c : cases) {
        Writer w;
        EXPECT_EQ(xml(w.write.hyperlink(c.link)), c.xml) << c.link.toString().toStdString();
    }
    // A relative jump makes no relationship.
    Writer w;
    (void)w.write.hyperlink(RelativeSlideLink{RelativeSlide::last});
    // Both records are checked: the first shows that the refs were not asked, the second that no
    // id was handed out.
    EXPECT_TRUE(w.refs.asked.isEmpty());
    EXPECT_TRUE(w.refs.given.empty());

    PptxNames names;
    NoIds none;
    PptxWrite write(names, none);
    EXPECT_EQ(xml(write.hyperlink(UrlLink{QStringLiteral("https://example.org")})), "(nothing)");
}

TEST(PptxWriteText, HyperlinksUseThePartsRelationshipPrefix)
{
    // Binds DrawingML to d: and the relationships namespace to rel:. A writer that spelled out a:
    // or r: would produce names this part does not declare, and the comparison would catch it.
    auto part = parseText(QStringLiteral("<p:sld xmlns:p=\"%1\" xmlns:d=\"%2\" xmlns:rel=\"%3\"/>")
                              .arg(PptxNamespaces::p, PptxNamespaces::a, PptxNamespaces::r));
    PptxNames names(part.root());
    RecordingRefs refs;
    PptxWrite write(names, refs);
    EXPECT_EQ(xml(write.runProps(u"rPr", RunProps{.bold = true, .link = SlideLink{QStringLiteral("s1")}})),
              "<d:rPr b=\"1\"><d:hlinkClick rel:id=\"rId1\" action=\"ppaction://hlinksldjump\"/></d:rPr>");
    // Both prefixes were already declared, so the part has to come out unmodified.
    EXPECT_FALSE(part.changed());
}

// --- Paragraphs ---

TEST(PptxWriteText, ParagraphAttributesAreClampedAndOrdered)
{
    // Margins are held to 0 to 51206400. The indent may go equally far below zero, since a hanging
    // first line needs a negative one. The level is not part of the paragraph properties but a
    // separate argument, held to 0 to 8: 12 becomes 8, while -2 becomes 0 and is then left out
    // like any other 0. In the full case lvl lands between marR and indent.
    const struct {
        ParagraphProps props;
        std::optional<int> level;
        const char* attributes;
    } cases[] = {
        {ParagraphProps{}, std::nullopt, ""},
        {ParagraphProps{.marginLeft = -5}, std::nullopt, "marL=\"0\""},
        {ParagraphProps{.marginLeft = 60000000}, std::nullopt, "marL=\"51206400\""},
        {ParagraphProps{.marginRight = -1}, std::nullopt, "marR=\"0\""},
        {ParagraphProps{.indent = -60000000}, std::nullopt, "indent=\"-51206400\""},
        {ParagraphProps{.indent = 60000000}, std::nullopt, "indent=\"51206400\""},
        {ParagraphProps{.indent = -342900}, std::nullopt, "indent=\"-342900\""},
        // Level 0 is the default and is not restated.
        {ParagraphProps{}, 0, ""},
        {ParagraphProps{}, 3, "lvl=\"3\""},
        {ParagraphProps{}, 12, "lvl=\"8\""},
        {ParagraphProps{}, -2, ""},
        {ParagraphProps{.alignment = ParagraphAlign::left}, std::nullopt, "algn=\"l\""},
        {ParagraphProps{.alignment = ParagraphAlign::center}, std::nullopt, "algn=\"ctr\""},
        {ParagraphProps{.alignment = ParagraphAlign::right}, std::nullopt, "algn=\"r\""},
        {ParagraphProps{.alignment = ParagraphAlign::justify}, std::nullopt, "algn=\"just\""},
        {ParagraphProps{.rtl = false}, std::nullopt, "rtl=\"0\""},
        {ParagraphProps{.alignment = ParagraphAlign::right,
                        .marginLeft = 457200,
                        .marginRight = 10,
                        .indent = -228600,
                        .rtl = true},
         2, "marL=\"457200\" marR=\"10\" lvl=\"2\" indent=\"-228600\" algn=\"r\" rtl=\"1\""},
    };
    // The -99 only labels a missing level in the failure message. It lies well away from -2, which
    // is a real case.
    for (const auto& c : cases)
        EXPECT_EQ(attributesText(PptxWrite::paragraphAttributes(c.props, c.level)), c.attributes)
            << c.props.toString().toStdString() << " level " << c.level.value_or(-99);
}

TEST(PptxWriteText, ParagraphChildrenFollowTheSchemaOrder)
{
    Writer w;
    // Fields are set in declaration order, with the bullet ahead of its colour, size and font. The
    // markup has to turn this round: line spacing, space before, space after, then bullet colour,
    // size and font, and the bullet itself last.
    const ParagraphProps all{.alignment = ParagraphAlign::center,
                             .spaceBefore = TextSpacing::ofPoints(600),
                             .spaceAfter = TextSpacing::ofPercent(20000),
                             .lineSpacing = TextSpacing::ofPercent(90000),
                             .bullet = Bullet(CharBullet{QStringLiteral("-")}),
                             .bulletColor = accent(ThemeColorRole::accent1),
                             .bulletSize = 75000,
                             .bulletFont = NamedFont{QStringLiteral("Arial")}};
    EXPECT_EQ(xml(w.write.paragraphChildren(all)),
              "<a:lnSpc><a:spcPct val=\"90000\"/></a:lnSpc>"
              "<a:spcBef><a:spcPts val=\"600\"/></a:spcBef>"
              "<a:spcAft><a:spcPct val=\"20000\"/></a:spcAft>"
              "<a:buClr><a:schemeClr val=\"accent1\"/></a:buClr>"
              "<a:buSzPct val=\"75000\"/>"
              "<a:buFont typeface=\"Arial\"/>"
              "<a:buChar char=\"-\"/>");
    EXPECT_EQ(xml(w.write.paragraphChildren(ParagraphProps{})), "");

    // The bullet size is held to 25000 to 400000, so 10000 is raised to 25000. A theme font for
    // the bullet uses the Latin name in both slots, since buFont is a single element without
    // variants for other scripts.
    const struct {
        ParagraphProps props;
        const char* xml;
    } cases[] = {
        {ParagraphProps{.bulletSize = 10000}, "<a:buSzPct val=\"25000\"/>"},
        {ParagraphProps{.bulletSize = 500000}, "<a:buSzPct val=\"400000\"/>"},
        {ParagraphProps{.bulletFont = ThemeFont{ThemeFontSlot::heading}}, "<a:buFont typeface=\"+mj-lt\"/>"},
        {ParagraphProps{.bulletFont = ThemeFont{ThemeFontSlot::body}}, "<a:buFont typeface=\"+mn-lt\"/>"},
        {ParagraphProps{.bulletColor = fixed(0xC00000)}, "<a:buClr><a:srgbClr val=\"C00000\"/></a:buClr>"},
        // A spacing with neither form writes nothing rather than an empty element.
        {ParagraphProps{.lineSpacing = TextSpacing{}}, ""},
    };
    for (const auto& c : cases) {
        Writer cw;
        EXPECT_EQ(xml(cw.write.paragraphChildren(c.props)), c.xml) << c.props.toString().toStdString();
    }
}

TEST(PptxWriteText, SpacingIsAPercentageOrPointsUnclamped)
{
    // The caller picks the element name, as one method serves line spacing and the space before
    // and after. In the two-value form the percentage comes first and the points second, so
    // {50000, 1200} is written as 50 percent and the 1200 is ignored.
    const struct {
        const char16_t* name;
        TextSpacing spacing;
        const char* xml;
    } cases[] = {
        {u"lnSpc", TextSpacing::ofPercent(150000), "<a:lnSpc><a:spcPct val=\"150000\"/></a:lnSpc>"},
        {u"spcBef", TextSpacing::ofPoints(1800), "<a:spcBef><a:spcPts val=\"1800\"/></a:spcBef>"},
        // The percentage wins when both are set.
        {u"spcAft", TextSpacing{50000, 1200}, "<a:spcAft><a:spcPct val=\"50000\"/></a:spcAft>"},
        // Bringing values into range is the normaliser's work, not the writer's.
        {u"lnSpc", TextSpacing::ofPercent(20000000), "<a:lnSpc><a:spcPct val=\"20000000\"/></a:lnSpc>"},
        {u"spcBef", TextSpacing::ofPoints(-5), "<a:spcBef><a:spcPts val=\"-5\"/></a:spcBef>"},
        {u"lnSpc", TextSpacing{}, "(nothing)"},
    };
    for (const auto& c : cases) {
        Writer w;
        EXPECT_EQ(xml(w.write.spacing(QStringView(c.name), c.spacing)), c.xml) << c.spacing.toString().toStdString();
    }
}

TEST(PptxWriteText, BulletsAreNoneACharacterOrANumber)
{
    // A start of 1 is the default and is left out. Other values are held to 1 to 32767 and then
    // written, so 0 and -3 both give an explicit startAt of 1, and 40000 gives 32767. The test for
    // the default thus looks at the value before clamping. A character bullet without a character
    // falls back to the usual round one.
    const struct {
        Bullet bullet;
        QString xml;
    } cases[] = {
        {Bullet(NoBullet{}), QStringLiteral("<a:buNone/>")},
        {Bullet(CharBullet{QStringLiteral("\u25AA")}), QStringLiteral("<a:buChar char=\"\u25AA\"/>")},
        {Bullet(CharBullet{QString()}), QStringLiteral("<a:buChar char=\"\u2022\"/>")},
        {Bullet(CharBullet{QStringLiteral("&")}), QStringLiteral("<a:buChar char=\"&amp;\"/>")},
        // The model keeps no picture: the usual bullet character stands in.
        {Bullet(PictureBullet{}), QStringLiteral("<a:buChar char=\"\u2022\"/>")},
        {Bullet(NumberBullet{ListNumberFormat::romanUpper, ListNumberDecoration::plain, 1}),
         QStringLiteral("<a:buAutoNum type=\"romanUcPeriod\"/>")},
        {Bullet(NumberBullet{ListNumberFormat::romanUpper, ListNumberDecoration::plain, 0}),
         QStringLiteral("<a:buAutoNum type=\"romanUcPeriod\" startAt=\"1\"/>")},
        {Bullet(NumberBullet{ListNumberFormat::arabic, ListNumberDecoration::parenBoth, 40000}),
         QStringLiteral("<a:buAutoNum type=\"arabicParenBoth\" startAt=\"32767\"/>")},
        {Bullet(NumberBullet{ListNumberFormat::alphaLower, ListNumberDecoration::parenRight, 5}),
         QStringLiteral("<a:buAutoNum type=\"alphaLcParenR\" startAt=\"5\"/>")},
        {Bullet(NumberBullet{ListNumberFormat::arabic, ListNumberDecoration::period, -3}),
         QStringLiteral("<a:buAutoNum type=\"arabicPeriod\" startAt=\"1\"/>")},
    };
    for (const auto& c : cases) {
        Writer w;
        EXPECT_EQ(xml(w.write.bullet(c.bullet)), c.xml) << c.bullet.toString().toStdString();
    }
}

TEST(PptxWriteText, EveryNumberingPairHasAScheme)
{
    using F = ListNumberFormat;
    using D = ListNumberDecoration;
    // Only arabic numbers have a scheme without punctuation. For letters and roman numerals plain
    // shares the scheme of period, so these formats have four decorations but three schemes.
    const struct {
        F format;
        D decoration;
        const char* scheme;
    } cases[] = {
        {F::arabic, D::period, "arabicPeriod"},
        {F::arabic, D::parenRight, "arabicParenR"},
        {F::arabic, D::parenBoth, "arabicParenBoth"},
        {F::arabic, D::plain, "arabicPlain"},
        {F::alphaLower, D::period, "alphaLcPeriod"},
        {F::alphaLower, D::parenRight, "alphaLcParenR"},
        {F::alphaLower, D::parenBoth, "alphaLcParenBoth"},
        {F::alphaLower, D::plain, "alphaLcPeriod"},
        {F::alphaUpper, D::period, "alphaUcPeriod"},
        {F::alphaUpper, D::parenRight, "alphaUcParenR"},
        {F::alphaUpper, D::parenBoth, "alphaUcParenBoth"},
        {F::alphaUpper, D::plain, "alphaUcPeriod"},
        {F::romanLower, D::period, "romanLcPeriod"},
        {F::romanLower, D::parenRight, "romanLcParenR"},
        {F::romanLower, D::parenBoth, "romanLcParenBoth"},
        {F::romanLower, D::plain, "romanLcPeriod"},
        {F::romanUpper, D::period, "romanUcPeriod"},
        {F::romanUpper, D::parenRight, "romanUcParenR"},
        {F::romanUpper, D::parenBoth, "romanUcParenBoth"},
        {F::romanUpper, D::plain, "romanUcPeriod"},
    };
    // Five formats times four decorations: the build stops if a row of the table is lost.
    static_assert(std::size(cases) == 5 * 4);
    for (const auto& c : cases) {
        const NumberBullet bullet{c.format, c.decoration, 1};
        // Looks the name up in the other direction, in the table kPptxAutoNumbers, so the spelling
        // used for writing is also known to the lookup by name.
        EXPECT_EQ(PptxWrite::numberingScheme(bullet), c.scheme) << bullet.toString().toStdString();
        // The scheme reads back as the pair the file can hold.
        const auto read = pptxValueNamed(kPptxAutoNumbers, PptxWrite::numberingScheme(bullet));
        ASSERT_TRUE(read);
        EXPECT_EQ(read->first, c.format);
        // The decoration survives except where the file cannot express it. Plain roman numerals
        // are written as romanUcPeriod and come back as period, while arabicPlain comes back as
        // plain.
        EXPECT_EQ(read->second, c.format == F::arabic ? c.decoration
                                : c.decoration == D::plain ? D::period : c.decoration);
    }
}

// --- List levels ---

TEST(PptxWriteText, LevelStylesFoldTheDefaultLevelIntoEachLevel)
{
    {
        // Default empty: only the listed levels count, and empty ones are left out.
        Writer w;
        TextLevels levels;
        // A margin of 0 is a set value and is written. The empty second level leaves no element at
        // all, not even an lvl2pPr without content.
        levels.levels = {levelOf(ParagraphProps{.marginLeft = 0}, RunProps{.size = 3200}), TextLevelStyle::empty()};
        EXPECT_EQ(xml(w.write.levelStyles(levels)), "<a:lvl1pPr marL=\"0\"><a:defRPr sz=\"3200\"/></a:lvl1pPr>");
    }
    {
        // A default level that sets something reaches all nine levels.
        Writer w;
        // The list of levels stays empty here. The default alone must produce all nine elements,
        // as the markup written here has no separate place for it.
        TextLevels levels;
        levels.defaultLevel = levelOf(ParagraphProps{}, RunProps{.size = 1800});
        const auto written = w.write.levelStyles(levels);
        ASSERT_EQ(written.size(), 9u);
        // Indices start at 0 but element names at 1, hence i + 1. A single arg() call replaces
        // both places marked %1, so it fills the start tag and the end tag together.
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(xml(written[i]), QStringLiteral("<a:lvl%1pPr><a:defRPr sz=\"1800\"/></a:lvl%1pPr>").arg(i + 1));
    }
    {
        // A level's own values win over the default's; an empty level in the
        // middle still gets the default; levels past the list are the default.
        Writer w;
        TextLevels levels;
        // Folding works field by field and not level by level. The first level replaces the
        // alignment and the bold flag and adds a margin and a size. Its bold = false has to win
        // over the default's true, so a field set to off must not be taken for one that is not
        // set.
        levels.defaultLevel = levelOf(ParagraphProps{.alignment = ParagraphAlign::left}, RunProps{.bold = true});
        levels.levels = {levelOf(ParagraphProps{.alignment = ParagraphAlign::center, .marginLeft = 342900},
                                 RunProps{.size = 2000, .bold = false}),
                         TextLevelStyle::empty()};
        const auto written = w.write.levelStyles(levels);
        ASSERT_EQ(written.size(), 9u);
        EXPECT_EQ(xml(written[0]),
                  "<a:lvl1pPr marL=\"342900\" algn=\"ctr\"><a:defRPr sz=\"2000\" b=\"0\"/></a:lvl1pPr>");
        EXPECT_EQ(xml(written[1]), "<a:lvl2pPr algn=\"l\"><a:defRPr b=\"1\"/></a:lvl2pPr>");
        // Index 8 lies far past the two listed levels and shows the default unchanged, exactly as
        // the empty second level does.
        EXPECT_EQ(xml(written[8]), "<a:lvl9pPr algn=\"l\"><a:defRPr b=\"1\"/></a:lvl9pPr>");
    }
    {
        // Gaps keep each level's own number; more than nine levels stop at nine.
        Writer w;
        TextLevels levels;
        // Odd indices are empty, so indices 0, 2, 4, 6 and 8 give levels 1, 3, 5, 7 and 9. Index
        // 10 sets something as well but would be level 11, so it is dropped. The indent repeats
        // the index, which shows that each value stays with its own level.
        for (int i = 0; i < 12; ++i)
            levels.levels.push_back(i % 2 ? TextLevelStyle::empty() : levelOf(ParagraphProps{.indent = i}, RunProps{}));
        EXPECT_EQ(xml(w.write.levelStyles(levels)),
                  "<a:lvl1pPr indent=\"0\"/><a:lvl3pPr indent=\"2\"/><a:lvl5pPr indent=\"4\"/>"
                  "<a:lvl7pPr indent=\"6\"/><a:lvl9pPr indent=\"8\"/>");
    }
    {
        // A run part that carries only a link, a field or extras sets nothing.
        Writer w;
        // The first level holds only a link and a field, so it counts as empty and its element is
        // missing altogether. The second is kept for its rtl flag, but without a defRPr, because
        // its run part adds nothing that can be written.
        TextLevels levels;
        levels.levels = {levelOf(ParagraphProps{}, RunProps{.link = UrlLink{QStringLiteral("https://x.org")},
                                                           .field = FieldKind::dateTime}),
                         levelOf(ParagraphProps{.rtl = true},
                                 RunProps{.link = UrlLink{QStringLiteral("https://x.org")}})};
        EXPECT_EQ(xml(w.write.levelStyles(levels)), "<a:lvl2pPr rtl=\"1\"/>");
        // Links in list levels must not reach the refs, or the part would get relationships that
        // no element uses.
        EXPECT_TRUE(w.refs.asked.isEmpty());
        EXPECT_TRUE(w.write.levelStyles(*TextLevels::empty()).empty());
    }
}

TEST(PptxWriteText, ALevelStyleCarriesNoLevelAndItsRunPropsLast)
{
    Writer w;
    // Checks one level on its own. Spacing of 0 points is a real value and is written. The run
    // properties come after the paragraph children, and their link is left out. There is no lvl
    // attribute, as the element name already carries the number.
    const auto style = levelOf(
        ParagraphProps{.spaceBefore = TextSpacing::ofPoints(0), .marginLeft = 0, .bullet = Bullet(NoBullet{})},
        RunProps{.latinFont = ThemeFont{ThemeFontSlot::body}, .size = 1400,
                 .link = UrlLink{QStringLiteral("https://x.org")}});
    EXPECT_EQ(xml(w.write.levelStyle(0, *style)),
              "<a:lvl1pPr marL=\"0\"><a:spcBef><a:spcPts val=\"0\"/></a:spcBef><a:buNone/>"
              "<a:defRPr sz=\"1400\"><a:latin typeface=\"+mn-lt\"/></a:defRPr></a:lvl1pPr>");
    // The first ten characters are just the opening of the tag, which is enough to check that
    // index 8 is named level 9.
    EXPECT_EQ(xml(w.write.levelStyle(8, *style)).left(10), "<a:lvl9pPr");
    // Asked for one level directly, the writer gives an element even for an empty style. Skipping
    // empty levels is up to levelStyles.
    EXPECT_EQ(xml(w.write.levelStyle(3, *TextLevelStyle::empty())), "<a:lvl4pPr/>");
    // Only the indices 0 to 8 have an element name, so both neighbours of that range must throw
    // and not yield a name like lvl10pPr or lvl0pPr.
    EXPECT_THROW((void)w.write.levelStyle(9, *style), std::invalid_argument);
    EXPECT_THROW((void)w.write.levelStyle(-1, *style), std::invalid_argument);
    EXPECT_TRUE(w.refs.asked.isEmpty());
}

// --- Bodies and cells ---

TEST(PptxWriteText, BodyAttributesAreOrderedAndTheColumnCountClamped)
{
    // The column count is held to 1 to 16, so 40 becomes 16 and 0 becomes 1. In the full case the
    // left and right insets differ by one unit, as do top and bottom, so swapped sides would fail
    // the comparison.
    const struct {
        BodyProps props;
        const char* attributes;
    } cases[] = {
        {BodyProps{}, ""},
        {BodyProps{.wrap = true}, "wrap=\"square\""},
        {BodyProps{.wrap = false}, "wrap=\"none\""},
        {BodyProps{.anchor = TextAnchor::top}, "anchor=\"t\""},
        {BodyProps{.anchor = TextAnchor::middle}, "anchor=\"ctr\""},
        {BodyProps{.anchor = TextAnchor::bottom}, "anchor=\"b\""},
        {BodyProps{.vertical = TextVertical::horizontal}, "vert=\"horz\""},
        {BodyProps{.vertical = TextVertical::rotated90}, "vert=\"vert\""},
        {BodyProps{.vertical = TextVertical::rotated270}, "vert=\"vert270\""},
        {BodyProps{.vertical = TextVertical::eastAsian}, "vert=\"eaVert\""},
        {BodyProps{.vertical = TextVertical::stacked}, "vert=\"wordArtVert\""},
        {BodyProps{.columns = 40}, "numCol=\"16\""},
        {BodyProps{.columns = 0}, "numCol=\"1\""},
        {BodyProps{.columns = 3}, "numCol=\"3\""},
        // Insets and column spacing are written as they are, even negative.
        {BodyProps{.insetLeft = -10, .columnSpacing = -1}, "lIns=\"-10\" spcCol=\"-1\""},
        // The autofit is a child, not an attribute.
        {BodyProps{.autofit = Autofit{AutofitMode::shrinkText, 50000, 10000}}, ""},
        {BodyProps{.anchor = TextAnchor::middle,
                   .insetLeft = 91440,
                   .insetTop = 45720,
                   .insetRight = 91441,
                   .insetBottom = 45721,
                   .wrap = true,
                   .columns = 2,
                   .columnSpacing = 180000,
                   .vertical = TextVertical::rotated270},
         "wrap=\"square\" lIns=\"91440\" tIns=\"45720\" rIns=\"91441\" bIns=\"45721\" anchor=\"ctr\" vert=\"vert270\" "
         "numCol=\"2\" spcCol=\"180000\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(attributesText(PptxWrite::bodyAttributes(c.props)), c.attributes) << c.props.toString().toStdString();
}

TEST(PptxWriteText, BodyPropertiesCarryTheirAutofit)
{
    // The mode decides which child is written, and a mode of none still gives noAutofit, which is
    // different from no autofit being set. Scale and line reduction appear only for shrinking text
    // and only where set: the 50000 given along with growShape is dropped.
    const struct {
        BodyProps props;
        const char* xml;
    } cases[] = {
        {BodyProps{}, "<a:bodyPr/>"},
        {BodyProps{.wrap = true, .autofit = Autofit{AutofitMode::none, {}, {}}},
         "<a:bodyPr wrap=\"square\"><a:noAutofit/></a:bodyPr>"},
        {BodyProps{.autofit = Autofit{AutofitMode::growShape, 50000, {}}}, "<a:bodyPr><a:spAutoFit/></a:bodyPr>"},
        {BodyProps{.autofit = Autofit{AutofitMode::shrinkText, {}, {}}}, "<a:bodyPr><a:normAutofit/></a:bodyPr>"},
        {BodyProps{.autofit = Autofit{AutofitMode::shrinkText, 62500, 20000}},
         "<a:bodyPr><a:normAutofit fontScale=\"62500\" lnSpcReduction=\"20000\"/></a:bodyPr>"},
        {BodyProps{.autofit = Autofit{AutofitMode::shrinkText, {}, 10000}},
         "<a:bodyPr><a:normAutofit lnSpcReduction=\"10000\"/></a:bodyPr>"},
    };
    for (const auto& c : cases) {
        Writer w;
        EXPECT_EQ(xml(w.write.bodyProperties(c.props)), c.xml) << c.props.toString().toStdString();
    }
}

TEST(PptxWriteText, CellMarginsAreTheInsetsAndTheAnchor)
{
    EXPECT_EQ(attributesText(PptxWrite::cellMargins(BodyProps{})), "");
    // The insets 1 to 4 are set as left, top, right and bottom but written as left, right, top and
    // bottom, under names other than those used for a body. Wrap, columns and direction are set to
    // show that they do not leak into the cell attributes.
    EXPECT_EQ(attributesText(PptxWrite::cellMargins(BodyProps{.anchor = TextAnchor::bottom,
                                                               .insetLeft = 1,
                                                               .insetTop = 2,
                                                               .insetRight = 3,
                                                               .insetBottom = 4,
                                                               .wrap = false,
                                                               .columns = 2,
                                                               .vertical = TextVertical::stacked})),
              "marL=\"1\" marR=\"3\" marT=\"2\" marB=\"4\" anchor=\"b\"");
    // An inset of 0 is written, while the three that are not set leave no attribute.
    EXPECT_EQ(attributesText(PptxWrite::cellMargins(BodyProps{.anchor = TextAnchor::middle, .insetTop = 0})),
              "marT=\"0\" anchor=\"ctr\"");
}

// --- Reading back ---

TEST(PptxWriteTextRoundTrip, RunPropsReadBackEqual)
{
    // The extreme values are the limits of the clamping, such as sizes 100 and 400000, and must
    // survive unchanged; anything beyond would come back as the limit. For kerning, -1 is the one
    // negative value that can read back equal: -30 is written as the same 0 and so could not
    // return as -30.
    const RunProps cases[] = {
        RunProps{},
        RunProps{.size = 1800, .bold = false, .italic = true},
        RunProps{.latinFont = ThemeFont{ThemeFontSlot::heading},
                 .eastAsianFont = ThemeFont{ThemeFontSlot::body},
                 .complexFont = NamedFont{QStringLiteral("Noto Naskh Arabic")}},
        RunProps{.latinFont = NamedFont{QStringLiteral("Calibri Light")}, .lang = QStringLiteral("fi-FI")},
        RunProps{.underline = UnderlineStyle::none, .strike = StrikeStyle::none, .caps = TextCaps::none},
        RunProps{.underline = UnderlineStyle::single, .strike = StrikeStyle::single, .caps = TextCaps::all},
        RunProps{.underline = UnderlineStyle::double_, .strike = StrikeStyle::double_, .caps = TextCaps::small},
        RunProps{.color = fixed(0x00FF80)},
        RunProps{.color = fixed(0x123456, 0.25)},
        RunProps{.color = accent(ThemeColorRole::text1, {{ColorAdjustmentKind::lumMod, 65000},
                                                         {ColorAdjustmentKind::lumOff, 35000}})},
        RunProps{.baseline = 30000},
        RunProps{.baseline = -25000},
        RunProps{.kerning = -1},
        RunProps{.kerning = 0},
        RunProps{.kerning = 1200},
        RunProps{.kerning = 400000},
        RunProps{.letterSpacing = -400000},
        RunProps{.letterSpacing = 250},
        RunProps{.size = 100},
        RunProps{.size = 400000},
        RunProps{.link = UrlLink{QStringLiteral("https://example.org/path?q=1&r=2")}},
        RunProps{.bold = true, .link = SlideLink{QStringLiteral("s2")}},
        RunProps{.link = RelativeSlideLink{RelativeSlide::first}},
        RunProps{.link = RelativeSlideLink{RelativeSlide::last}},
        RunProps{.link = RelativeSlideLink{RelativeSlide::next}},
        RunProps{.link = RelativeSlideLink{RelativeSlide::previous}},
    };
    for (const RunProps& props : cases) {
        Writer w;
        // Writing has to finish first, since it fills w.refs with the ids that the markup now
        // contains. The link reader is then set up on these refs and resolves the same ids, so a
        // link is compared by its target and not by its id.
        const Reparsed read(xml(w.write.runProps(u"rPr", props)));
        const RefsLinkReader links(w.refs);
        const Ref<RunProps> back = readRunProps(read.first(), PptxRunRefs{&links, nullptr});
        EXPECT_EQ(*back, props) << props.toString().toStdString() << " read back as " << back->toString().toStdString();
    }
}

TEST(PptxWriteTextRoundTrip, ParagraphPropsReadBackEqual)
{
    // Number bullets here use only pairs that have their own scheme: arabic may be plain, the
    // letters and roman numerals may not, since they would come back with a period. The start of 1
    // is left out of the markup and has to be restored by the reader. The size of 25000 and the
    // start of 32767 sit on the limits.
    const ParagraphProps cases[] = {
        ParagraphProps{},
        ParagraphProps{.alignment = ParagraphAlign::left},
        ParagraphProps{.alignment = ParagraphAlign::center},
        ParagraphProps{.alignment = ParagraphAlign::right},
        ParagraphProps{.alignment = ParagraphAlign::justify, .rtl = true},
        ParagraphProps{.rtl = false},
        ParagraphProps{.spaceBefore = TextSpacing::ofPoints(600),
                       .spaceAfter = TextSpacing::ofPercent(0),
                       .lineSpacing = TextSpacing::ofPercent(150000)},
        ParagraphProps{.marginLeft = 457200, .marginRight = 0, .indent = -457200},
        ParagraphProps{.marginLeft = 51206400, .indent = -51206400},
        ParagraphProps{.bullet = Bullet(NoBullet{})},
        ParagraphProps{.bullet = Bullet(CharBullet{QStringLiteral("\u2013")}),
                       .bulletColor = fixed(0xFF0000),
                       .bulletSize = 80000,
                       .bulletFont = NamedFont{QStringLiteral("Wingdings")}},
        ParagraphProps{.bullet = Bullet(NumberBullet{ListNumberFormat::arabic, ListNumberDecoration::plain, 1}),
                       .bulletFont = ThemeFont{ThemeFontSlot::heading}},
        ParagraphProps{.bullet = Bullet(NumberBullet{ListNumberFormat::alphaUpper, ListNumberDecoration::parenBoth, 7}),
                       .bulletColor = accent(ThemeColorRole::accent6, {{ColorAdjustmentKind::shade, 50000}}),
                       .bulletSize = 25000,
                       .bulletFont = ThemeFont{ThemeFontSlot::body}},
        ParagraphProps{
            .bullet = Bullet(NumberBullet{ListNumberFormat::romanLower, ListNumberDecoration::period, 32767})},
    };
    for (const ParagraphProps& props : cases) {
        Writer w;
        // Attributes and children come from two calls, so the pPr element is put together here.
        // Level 4 is passed in apart from the properties.
        const Reparsed read(xml(w.names.a(u"pPr", PptxWrite::paragraphAttributes(props, 4),
                                                w.write.paragraphChildren(props))));
        EXPECT_EQ(*readParagraphProps(read.first()), props) << props.toString().toStdString();
        // The level is not a field of ParagraphProps, so the comparison above cannot see it and
        // the attribute is checked directly.
        EXPECT_EQ(read.first()->attr(u"lvl"), QStringLiteral("4"));
    }
}

TEST(PptxWriteTextRoundTrip, BodyPropsReadBackEqual)
{
    // Growing the shape appears without a font scale, because the writer drops it in that mode and
    // it could not come back. The column counts 16 and 1 are the limits of the clamping.
    const BodyProps cases[] = {
        BodyProps{},
        BodyProps{.anchor = TextAnchor::top, .wrap = false},
        BodyProps{.anchor = TextAnchor::middle, .wrap = true},
        BodyProps{.anchor = TextAnchor::bottom},
        BodyProps{.insetLeft = 91440, .insetTop = 0, .insetRight = 182880, .insetBottom = 45720},
        BodyProps{.columns = 16, .columnSpacing = 360000},
        BodyProps{.columns = 1},
        BodyProps{.vertical = TextVertical::horizontal},
        BodyProps{.vertical = TextVertical::rotated90},
        BodyProps{.vertical = TextVertical::rotated270},
        BodyProps{.vertical = TextVertical::eastAsian},
        BodyProps{.vertical = TextVertical::stacked},
        BodyProps{.autofit = Autofit{AutofitMode::none, {}, {}}},
        BodyProps{.autofit = Autofit{AutofitMode::growShape, {}, {}}},
        BodyProps{.autofit = Autofit{AutofitMode::shrinkText, {}, {}}},
        BodyProps{.autofit = Autofit{AutofitMode::shrinkText, 62500, 20000}},
        BodyProps{.autofit = Autofit{AutofitMode::shrinkText, 92500, {}}},
    };
    for (const BodyProps& props : cases) {
        Writer w;
        const Reparsed read(xml(w.write.bodyProperties(props)));
        EXPECT_EQ(*readBodyProps(read.first()), props) << props.toString().toStdString();
    }
}

TEST(PptxWriteTextRoundTrip, LevelStylesReadBackLevelForLevel)
{
    // The default level is folded into the nine written levels, so the list read back has a
    // different shape from this one: nine full levels against a default and three entries.
    TextLevels levels;
    levels.defaultLevel = levelOf(ParagraphProps{.spaceBefore = TextSpacing::ofPercent(20000),
                                                 .bullet = Bullet(CharBullet{QStringLiteral("\u2022")})},
                                  RunProps{.latinFont = ThemeFont{ThemeFontSlot::body},
                                           .size = 2800,
                                           .color = accent(ThemeColorRole::text1)});
    levels.levels = {levelOf(ParagraphProps{.marginLeft = 228600, .indent = -228600}, RunProps{}),
                     TextLevelStyle::empty(),
                     levelOf(ParagraphProps{.bullet = Bullet(NoBullet{})}, RunProps{.size = 2000, .bold = true})};
    Writer w;
    const Reparsed read(xml(w.names.a(u"lstStyle", {}, w.write.levelStyles(levels))));
    const Ref<TextLevels> back = readTextLevels(read.first());
    // For that reason the levels are compared as styleAt resolves them and not as whole objects.
    // Indices 3 to 8 lie past the three listed levels, where the source side has to answer with
    // its default.
    for (int level = 0; level < 9; ++level)
        EXPECT_EQ(*back->styleAt(level), *levels.styleAt(level)) << "level " << level;

    // Without a default level the written levels read back as the very list.
    TextLevels plain;
    // Only levels 2 and 4 are written, and the reader has to rebuild the empty ones between them
    // from the numbers in the element names. The list ends with a level that sets something on
    // purpose: an empty one at the end would leave no trace in the markup.
    plain.levels = {TextLevelStyle::empty(), levelOf(ParagraphProps{.alignment = ParagraphAlign::center}, RunProps{}),
                    TextLevelStyle::empty(), levelOf(ParagraphProps{}, RunProps{.italic = true})};
    const Reparsed readPlain(xml(w.names.a(u"lstStyle", {}, w.write.levelStyles(plain))));
    EXPECT_EQ(*readTextLevels(readPlain.first()), plain);
}

TEST(PptxWriteTextRoundTrip, CellMarginsReadBackThroughTheTableReader)
{
    // Limited to insets and anchor, the only body properties a cell carries as attributes here.
    // Anything else would be lost in writing and fail the comparison.
    const BodyProps cases[] = {
        BodyProps{},
        BodyProps{.anchor = TextAnchor::top},
        BodyProps{.anchor = TextAnchor::middle, .insetLeft = 91440, .insetRight = 91440},
        BodyProps{.anchor = TextAnchor::bottom, .insetLeft = 0, .insetTop = 45720, .insetRight = 1, .insetBottom = 7},
    };
    for (const BodyProps& props : cases) {
        // Static attributes and default names are enough, so no refs or writer are needed for the
        // tcPr element.
        PptxNames names;
        const QString tcPr = xml(names.a(u"tcPr", PptxWrite::cellMargins(props)));
        // A table with a single cell. Its bodyPr is empty, so any inset or anchor found later must
        // come from the tcPr placed after the text body.
        const QByteArray frame =
            ("<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id=\"4\" name=\"Table\"/><p:cNvGraphicFramePr/><p:nvPr/>"
             "</p:nvGraphicFramePr><p:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"1000\" cy=\"500\"/></p:xfrm>"
             "<a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/table\"><a:tbl>"
             "<a:tblGrid><a:gridCol w=\"1000\"/></a:tblGrid><a:tr h=\"500\"><a:tc><a:txBody><a:bodyPr/><a:lstStyle/>"
             "<a:p/></a:txBody>"
             + tcPr.toUtf8() + "</a:tc></a:tr></a:tbl></a:graphicData></a:graphic></p:graphicFrame>");
        // The table reader works on a part of an opened package, so a small one is built: the root
        // relationship leads to the presentation, and the relationship of the presentation leads
        // to the one slide holding the frame.
        Package package = openPackage(FileSpecs{
            {QStringLiteral("[Content_Types].xml"), contentTypes(kPresentationMain)},
            {QStringLiteral("_rels/.rels"), rels(rel("rId1", kOfficeDocumentRel, "ppt/presentation.xml"))},
            {QStringLiteral("ppt/presentation.xml"),
             "<p:presentation xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\"/>"},
            {QStringLiteral("ppt/_rels/presentation.xml.rels"), rels(rel("rId1", kSlideRel, "slides/slide1.xml"))},
            {QStringLiteral("ppt/slides/slide1.xml"), slideXml("<p:cSld><p:spTree>" + frame + "</p:spTree></p:cSld>")},
        });
        PptxReader reader(package);
        PptxReadContext ctx;
        ctx.part = reader.part(QStringLiteral("ppt/slides/slide1.xml"));
        ASSERT_TRUE(ctx.part);
        ctx.ownerId = QStringLiteral("s1");
        ctx.slideId = QStringLiteral("s1");
        // The search keeps the last match, which is unambiguous because the frame has exactly one
        // cell.
        const XElement* tc = nullptr;
        for (const XElement* e : ctx.part->root()->descendants())
            if (isA(e, u"tc"))
                tc = e;
        ASSERT_TRUE(tc);
        const TableCellData cell = reader.readTableCell(*tc, QStringLiteral("k"), ctx, {}, 1, 1, [] {});
        // The cell reader puts the cell attributes into the properties of the text body, so these
        // are what must equal the input.
        EXPECT_EQ(*cell.body->props, props) << props.toString().toStdString();
    }
}

TEST(PptxTextValues, EveryModelValueHasAWrittenName)
{
    // The loops count from 0 to the last enumerator by name, which relies on numbering without
    // gaps. When a value is appended to one of these enums, its bound has to move along, or the
    // new value goes unchecked.
    for (int i = 0; i <= int(TextVertical::stacked); ++i)
        EXPECT_TRUE(pptxNameOf(kPptxTextVertical, TextVertical(i))) << i;
    for (int i = 0; i <= int(TextAnchor::bottom); ++i)
        EXPECT_TRUE(pptxNameOf(kPptxTextAnchor, TextAnchor(i))) << i;
    for (int i = 0; i <= int(ParagraphAlign::justify); ++i)
        EXPECT_TRUE(pptxNameOf(kPptxParagraphAlign, ParagraphAlign(i))) << i;
    // Names that read as one value are written as the first.
    EXPECT_EQ(pptxNameOf(kPptxTextVertical, TextVertical::eastAsian), QStringView(u"eaVert"));
    // Several file names may read as one value, so such a name is not kept: mongolianVert reads as
    // eastAsian and would be written as eaVert. Since the first matching row supplies the written
    // name, reordering the rows of a table can change the output.
    EXPECT_EQ(pptxValueNamed(kPptxTextVertical, u"mongolianVert"), TextVertical::eastAsian);
    EXPECT_EQ(pptxNameOf(kPptxParagraphAlign, ParagraphAlign::justify), QStringView(u"just"));
    EXPECT_EQ(pptxValueNamed(kPptxParagraphAlign, u"thaiDist"), ParagraphAlign::justify);
    // The tables know the names used in files, not the words of the model: the middle anchor is
    // spelled ctr, so its model name must not be found.
    EXPECT_FALSE(pptxValueNamed(kPptxTextAnchor, u"middle"));
}

} // namespace pptx_write_text_test
