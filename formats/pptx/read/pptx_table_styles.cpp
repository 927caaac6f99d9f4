/*
 * Turns DrawingML table style markup into TableStyleDef objects and remembers the results for one
 * read. A lookup by id goes through tableStyleById, which tries the cache, then the index of
 * styles the package defines, then the built-in markup, and hands the element it finds to
 * readTableStyle. That function reads the parts one by one through readPartStyle and afterwards
 * lays the table background under them, so it needs the parts complete first. The no-style default
 * skips the markup and is put together from model objects. The cache and the index live in the
 * reader's TableState, made on first use, and the index borrows its element pointers from the
 * parsed parts.
 */
#include "formats/pptx/read/pptx_table_styles.h"

#include "formats/package/package.h"
#include "formats/pptx/pptx_appearance.h"
#include "formats/pptx/pptx_color.h"
#include "formats/pptx/pptx_table_xml.h"
#include "formats/pptx/pptx_text.h"
#include "formats/pptx/pptx_values.h"
#include "formats/pptx/pptx_xml.h"
#include "formats/xml/xml_part.h"
#include "formats/xml/xml_tree.h"

#include <array>
#include <utility>

namespace pellavo::formats {

using model::ExtraItem;
using model::Fill;
using model::Ref;
using model::StrokeProps;
using model::TablePartStyle;
using model::TableStyleDef;
using model::TableStylePart;

namespace {

constexpr qsizetype kMaxStyleName = 255;
// In EMU, where 12700 make one point.
constexpr int64_t kNoStyleLineWidth = 12700;

struct PartName {
    QStringView localName;
    TableStylePart part;
};

// The size is written out by hand: a row too many does not compile, while a row too few would
// leave a nameless entry at the end.
constexpr std::array<PartName, 13> kPartNames{{
    {u"wholeTbl", TableStylePart::wholeTable},
    {u"band1H", TableStylePart::bandRow1},
    {u"band2H", TableStylePart::bandRow2},
    {u"band1V", TableStylePart::bandColumn1},
    {u"band2V", TableStylePart::bandColumn2},
    {u"lastCol", TableStylePart::lastColumn},
    {u"firstCol", TableStylePart::firstColumn},
    {u"lastRow", TableStylePart::lastRow},
    {u"firstRow", TableStylePart::firstRow},
    {u"seCell", TableStylePart::southEastCell},
    {u"swCell", TableStylePart::southWestCell},
    {u"neCell", TableStylePart::northEastCell},
    {u"nwCell", TableStylePart::northWestCell},
}};

// The borders that TablePartStyle has a field for. readPartStyle keeps other children of a:tcBdr
// as extras, so a name added here without a matching sideStroke call would be lost from both the
// fields and the extras.
constexpr std::array<QStringView, 6> kSides{u"left", u"right", u"top", u"bottom", u"insideH", u"insideV"};

// The namespace is tested first, so a foreign element that happens to be called firstRow is not
// taken for a part. No value sends the element to the style's extras in readTableStyle.
std::optional<TableStylePart> stylePartOf(const XElement& element)
{
    if (element.namespaceUri() != PptxNamespaces::a)
        return std::nullopt;
    for (const PartName& name : kPartNames)
        if (element.localName() == name.localName)
            return name.part;
    return std::nullopt;
}

bool isSideName(QStringView localName)
{
    for (QStringView side : kSides)
        if (localName == side)
            return true;
    return false;
}

// Keeps an element the model has no field for as its whole markup. The kind records the level it
// came from: "part/el" inside a part, "tblStyle/el" directly under the style.
ExtraItem elementItem(const QString& kind, const XElement& element)
{
    return ExtraItem{kind, element.name(), PptxTableXml::outerXml(element)};
}


// An a:fill's fill, else the theme fill an a:fillRef picks, else null.
Ref<Fill> fillOrThemeFill(const XElement* holder, PptxPictureSource* part, const PptxStyleLists& styles)
{
    if (Ref<Fill> fill = fillOf(aChild(holder, u"fill"), part))
        return fill;
    // A null result means the part says nothing about its fill. readTableStyle treats that
    // differently from an explicit NoFill, so the two must not be merged here.
    return readFillRef(aChild(holder, u"fillRef"), styles);
}

// A line written out in the side wins over a reference into the theme's line list. A side that is
// absent, or holds neither, gives the empty stroke and not null.
Ref<StrokeProps> sideStroke(const XElement* tcBdr, QStringView sideName, PptxPictureSource* part,
                            const PptxStyleLists& styles)
{
    const XElement* side = aChild(tcBdr, sideName);
    if (!side)
        return StrokeProps::empty();
    if (const XElement* ln = aChild(side, u"ln"))
        return readStroke(ln, part);
    if (const XElement* lnRef = aChild(side, u"lnRef"))
        return readLineRef(lnRef, styles);
    return StrokeProps::empty();
}

TablePartStyle readPartStyle(const XElement& element, PptxPictureSource* part, const PptxStyleLists& styles)
{
    // A part may lack a:tcStyle, and nothing below checks for it: the reads of fill, borders and
    // extras rely on the child helpers accepting a null parent.
    const XElement* tcStyle = aChild(&element, u"tcStyle");
    const XElement* tcBdr = aChild(tcStyle, u"tcBdr");

    // What the fields cannot hold is gathered before they are filled. A diagonal such as a:tl2br
    // is not one of the six sides, so it goes here as markup, in document order, with a:cell3D
    // after the border elements.
    std::vector<ExtraItem> items;
    for (const XElement* child : PptxTableXml::elementChildren(tcBdr))
        if (!isSideName(child->localName()))
            items.push_back(elementItem(QStringLiteral("part/el"), *child));
    if (const XElement* cell3D = aChild(tcStyle, u"cell3D"))
        items.push_back(elementItem(QStringLiteral("part/el"), *cell3D));

    TablePartStyle style;
    style.fill = fillOrThemeFill(tcStyle, part, styles);
    style.left = sideStroke(tcBdr, u"left", part, styles);
    style.right = sideStroke(tcBdr, u"right", part, styles);
    style.top = sideStroke(tcBdr, u"top", part, styles);
    style.bottom = sideStroke(tcBdr, u"bottom", part, styles);
    style.insideH = sideStroke(tcBdr, u"insideH", part, styles);
    style.insideV = sideStroke(tcBdr, u"insideV", part, styles);
    style.runProps = readTableTextStyle(aChild(&element, u"tcTxStyle"));
    style.extras = PptxTableXml::extrasOf(std::move(items));
    return style;
}

// The table background as cells show it: a gradient by its first colour.
Ref<Fill> cellBackground(const Ref<Fill>& background)
{
    if (background->is<model::GradientFill>()) {
        const auto& stops = background->as<model::GradientFill>().stops;
        // The first colour is the first stop in the list, whatever its position value. A gradient
        // without stops falls through and is returned as it is.
        if (!stops.empty())
            return model::ColorFill::make(stops.front().color);
    }
    return background;
}

} // namespace

// ---------------------------------------------------------------- built-in styles

const QString& PptxTableStyles::builtInXml()
{
    // Built on the first call and then shared; the language makes the initialisation of a local
    // static happen once even when threads race to it.
    static const QString xml = [] {
        const auto line = [](const char* side, const char* width) {
            return QStringLiteral("<a:%1><a:ln w=\"%2\" cmpd=\"sng\"><a:solidFill><a:schemeClr val=\"lt1\"/>"
                                  "</a:solidFill></a:ln></a:%1>")
                .arg(QLatin1String(side), QLatin1String(width));
        };
        // Two colours are written on purpose of the format: the one beside a:fontRef is what
        // readTableTextStyle takes, and the black inside a:fontRef is its fallback, unused here.
        const auto text = [](bool bold, const char* color) {
            return QStringLiteral("<a:tcTxStyle%1><a:fontRef idx=\"minor\"><a:prstClr val=\"black\"/></a:fontRef>"
                                  "<a:schemeClr val=\"%2\"/></a:tcTxStyle>")
                .arg(bold ? QStringLiteral(" b=\"on\"") : QString(), QLatin1String(color));
        };
        const auto fill = [](const QString& color) {
            return QStringLiteral("<a:fill><a:solidFill>%1</a:solidFill></a:fill>").arg(color);
        };
        const QString accent = QStringLiteral("<a:schemeClr val=\"accent1\"/>");
        // Tint counts in thousandths of a percent, so 20000 is 20% and 40000 is 40%.
        const auto tinted = [](const char* tint) {
            return QStringLiteral("<a:schemeClr val=\"accent1\"><a:tint val=\"%1\"/></a:schemeClr>")
                .arg(QLatin1String(tint));
        };
        const auto part = [](const char* name, const QString& content) {
            return QStringLiteral("<a:%1>%2</a:%1>").arg(QLatin1String(name), content);
        };
        const auto tcStyle = [](const QString& borders, const QString& fillXml) {
            return QStringLiteral("<a:tcStyle><a:tcBdr>%1</a:tcBdr>%2</a:tcStyle>").arg(borders, fillXml);
        };

        QString wholeBorders;
        for (const char* side : {"left", "right", "top", "bottom", "insideH", "insideV"})
            wholeBorders += line(side, "12700");

        QString out = QStringLiteral("<a:tblStyle xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
                                     "styleId=\"")
            + builtInId + QStringLiteral("\" styleName=\"Medium Style 2 - Accent 1\">");
        out += part("wholeTbl", text(false, "dk1") + tcStyle(wholeBorders, fill(tinted("20000"))));
        out += part("band1H", tcStyle(QString(), fill(tinted("40000"))));
        // The second bands are present but empty: they read as parts with a null fill and empty
        // strokes, not as parts that paint nothing.
        out += part("band2H", tcStyle(QString(), QString()));
        out += part("band1V", tcStyle(QString(), fill(tinted("40000"))));
        out += part("band2V", tcStyle(QString(), QString()));
        out += part("lastCol", text(true, "lt1") + tcStyle(QString(), fill(accent)));
        out += part("firstCol", text(true, "lt1") + tcStyle(QString(), fill(accent)));
        // The total row is set off by a line above it and the header row by one below, each 38100
        // EMU or 3 points, against 1 point for the whole table's lines.
        out += part("lastRow", text(true, "lt1") + tcStyle(line("top", "38100"), fill(accent)));
        out += part("firstRow", text(true, "lt1") + tcStyle(line("bottom", "38100"), fill(accent)));
        out += QStringLiteral("</a:tblStyle>");
        return out;
    }();
    return xml;
}

const Ref<TableStyleDef>& PptxTableStyles::noStyle()
{
    static const Ref<TableStyleDef> style = [] {
        // One stroke object serves the six sides, and the finished style is itself shared by its
        // callers, so neither may be changed in place.
        const Ref<StrokeProps> line = model::solidStroke(model::FixedColor::make(0x000000, 1.0), kNoStyleLineWidth);
        TablePartStyle whole;
        whole.left = line;
        whole.right = line;
        whole.top = line;
        whole.bottom = line;
        whole.insideH = line;
        whole.insideV = line;
        TableStyleDef def;
        def.id = noStyleId;
        def.parts.emplace(TableStylePart::wholeTable, std::move(whole));
        def.source = model::SourceFormat::pptx;
        return model::makeRef<TableStyleDef>(std::move(def));
    }();
    return style;
}

// ---------------------------------------------------------------- reading a style

Ref<TableStyleDef> readTableStyle(const XElement& tblStyle, const PptxReadContext& ctx, std::optional<QString> id)
{
    const PptxStyleLists styles = styleListsOf(ctx);
    PptxPictureSource* part = ctx.themeFormat ? ctx.themeFormat->part : ctx.part;

    model::TableStyleParts parts;
    std::vector<ExtraItem> items;
    Ref<Fill> background;
    for (const XElement* child : PptxTableXml::elementChildren(&tblStyle)) {
        if (const auto which = stylePartOf(*child)) {
            // A part that occurs twice is replaced as a whole by the later one, not merged. Style
            // ids work the other way round: tableStyleElements keeps the first.
            parts.insert_or_assign(*which, readPartStyle(*child, part, styles));
            continue;
        }
        // The background element is kept as markup as well as read, because the cells receive just
        // a simplified fill and the original could not be rebuilt from that.
        items.push_back(elementItem(QStringLiteral("tblStyle/el"), *child));
        if (isA(child, u"tblBg"))
            background = fillOrThemeFill(child, part, styles);
    }

    // The background shows through parts that paint nothing, and is the whole
    // table's fill when no part gives one.
    if (background && !background->is<model::NoFill>()) {
        // Done after the loop so that the order of a:tblBg and the parts does not matter. With a
        // red background, a band1H with NoFill turns red, a firstRow filled blue stays blue, a
        // wholeTbl with no fill turns red, and a band2H with no fill keeps its null.
        const Ref<Fill> fill = cellBackground(background);
        for (auto& [which, partStyle] : parts) {
            const bool paintsNothing = partStyle.fill && partStyle.fill->is<model::NoFill>();
            if (paintsNothing || (which == TableStylePart::wholeTable && !partStyle.fill))
                partStyle.fill = fill;
        }
        // Without a whole-table part the loop had nowhere to put the general fill, so one is added
        // that carries the fill alone.
        if (!parts.count(TableStylePart::wholeTable)) {
            TablePartStyle whole;
            whole.fill = fill;
            parts.emplace(TableStylePart::wholeTable, std::move(whole));
        }
    }

    TableStyleDef def;
    // A given id wins even when it is an empty string; the attribute is looked at only when no id
    // was passed.
    def.id = id ? *id : tblStyle.attr(u"styleId").value_or(QString());
    def.name = clipOneLine(tblStyle.attr(u"styleName"), kMaxStyleName);
    def.parts = std::move(parts);
    def.source = model::SourceFormat::pptx;
    def.extras = PptxTableXml::extrasOf(std::move(items));
    def.bandsIncludeHeaders = false;
    return model::makeRef<TableStyleDef>(std::move(def));
}

Ref<model::RunProps> readTableTextStyle(const XElement* tcTxStyle)
{
    if (!tcTxStyle)
        return model::RunProps::empty();
    model::RunProps props;
    const XElement* fontRef = aChild(tcTxStyle, u"fontRef");
    if (fontRef) {
        const auto idx = fontRef->attr(u"idx");
        // Any other idx, or none, leaves the Latin font unset.
        if (idx == u"major")
            props.latinFont = model::FontRef(model::ThemeFont{model::ThemeFontSlot::heading});
        else if (idx == u"minor")
            props.latinFont = model::FontRef(model::ThemeFont{model::ThemeFontSlot::body});
    }
    if (const XElement* font = aChild(tcTxStyle, u"font")) {
        const auto typeface = [font](QStringView script) -> std::optional<model::FontRef> {
            const XElement* element = aChild(font, script);
            return element ? fontRefOfTypeface(element->attr(u"typeface")) : std::nullopt;
        };
        // An explicit Latin typeface replaces the theme font, but a missing one leaves it
        // standing. So idx "minor" with an a:font that names just an a:ea face gives the body font
        // for Latin text and that face for East Asian text.
        if (auto latin = typeface(u"latin"))
            props.latinFont = std::move(latin);
        props.eastAsianFont = typeface(u"ea");
        props.complexFont = typeface(u"cs");
    }
    props.bold = onOffValue(tcTxStyle->attrView(u"b"));
    props.italic = onOffValue(tcTxStyle->attrView(u"i"));
    // A colour directly in the element outranks the one inside a:fontRef. fontRef may be null at
    // the second call.
    props.color = colorOf(tcTxStyle);
    if (!props.color)
        props.color = colorOf(fontRef);
    if (props.isEmpty())
        return model::RunProps::empty();
    return model::makeRef<model::RunProps>(std::move(props));
}

// ---------------------------------------------------------------- the reader's cache

PptxReader::TableState& PptxReader::tableState()
{
    if (!tableStates)
        tableStates = std::make_shared<TableState>();
    return *tableStates;
}

const std::map<QString, const XElement*>& PptxReader::tableStyleElements()
{
    TableState& state = tableState();
    if (state.styleElements)
        return *state.styleElements;
    // The path runs from the package's main part over its table-styles relationship to the
    // a:tblStyleLst root. If a step is missing the map stays empty, and it is stored all the same,
    // so the search is not repeated.
    std::map<QString, const XElement*> elements;
    const OpcPackageInfo* opc = package().opc();
    PptxPart* presentation = opc ? part(opc->mainPart()) : nullptr;
    const OpcRelationship* rel =
        presentation ? presentation->relationshipOfType(PptxRelationshipTypes::tableStyles) : nullptr;
    PptxPart* stylesPart = rel ? part(rel->targetEntry) : nullptr;
    if (stylesPart && isA(stylesPart->root(), u"tblStyleLst")) {
        for (const XElement* style : aChildren(stylesPart->root(), u"tblStyle")) {
            const auto id = style->attr(u"styleId");
            if (id && !id->isEmpty())
                elements.emplace(*id, style); // the first of an id wins
        }
    }
    state.styleElements = std::move(elements);
    return *state.styleElements;
}

Ref<TableStyleDef> PptxReader::tableStyleById(const QString& styleId, const PptxReadContext& ctx)
{
    TableState& state = tableState();
    // The separator keeps the two halves apart: theme "a" with style "bc" and theme "ab" with
    // style "c" would otherwise share a key. XML text cannot contain U+0000, so an id read from
    // the file cannot imitate it.
    const QString key = ctx.themePart + QChar(u'\0') + styleId;
    if (const auto found = state.resolvedStyles.find(key); found != state.resolvedStyles.end())
        return found->second;

    const auto& elements = tableStyleElements();
    const XElement* element = nullptr;
    if (const auto found = elements.find(styleId); found != elements.end())
        element = found->second;
    // Owns the parsed built-in tree. It is declared outside the branch because element points into
    // it until readTableStyle has returned.
    XElementPtr builtIn;
    // Reached only when the package does not define this id, so a deck's own definition takes
    // precedence over the built-in one.
    if (!element && styleId == PptxTableStyles::builtInId) {
        builtIn = parseXmlFragment(PptxTableStyles::builtInXml());
        element = builtIn.get();
    }
    Ref<TableStyleDef> style = element ? readTableStyle(*element, ctx) : nullptr;
    state.resolvedStyles.emplace(key, style);
    return style;
}

} // namespace pellavo::formats
