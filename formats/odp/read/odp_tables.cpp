// Tables inside draw:frame elements: the grid, cell styles and text, the
// table template, and the anchors a later save in place needs.
#include "formats/odp/odp_tables.h"

#include "formats/odp/odf_units.h"
#include "formats/odp/read/odp_reader.h"
#include "formats/odp/read/odp_reader_state.h"
#include "formats/odp/odp_xml.h"
#include "model/objects/preserved_object.h"
#include "model/objects/table_object.h"
#include "model/style/fill.h"
#include "model/style/stroke_props.h"
#include "model/table/table_model.h"
#include "model/text/text_body.h"
#include "model/text/text_levels.h"

#include <QRegularExpression>

#include <cmath>

namespace pellavo::formats {

namespace {

// Containers are entered while the depth is below this. The table itself is depth 0, so eight
// nested groups are walked and a ninth is skipped with its rows and columns, without failing the
// table.
constexpr int kOdpTbMaxDepth = 8;
// In EMU: 56 inches at 914400 to the inch. It caps each column width and row height read through
// odpTbLength.
constexpr int64_t kOdpTbMaxLength = 51206400;
// Keeps a parsed span small enough to add to a row or column index without overflow. Whether the
// span fits the table is settled later, in dropOdpSpansPastGrid.
constexpr int kOdpTbMaxSpan = 1048576;
// 2 mm in EMU, at 36000 to the millimetre.
constexpr int64_t kOdpTbExtraColumnWidth = 72000;

// One shared stroke that says "no line" outright. It is not the same as an empty StrokeProps,
// which says nothing about the line and leaves the decision to another layer.
const model::Ref<model::StrokeProps>& odpTbNoLine()
{
    static const model::Ref<model::StrokeProps> none = [] {
        model::StrokeProps props;
        props.fill = model::NoFill::instance();
        return model::makeRef<model::StrokeProps>(props);
    }();
    return none;
}

// Absent or non-numeric text gives nothing, and so does a number too long for 64 bits. A number
// that fits 64 bits but not 32 is clamped: "3000000000" becomes 2147483647.
std::optional<int> odpTbInteger(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    bool ok = false;
    const qlonglong value = text->trimmed().toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return int(std::clamp<qlonglong>(value, INT32_MIN, INT32_MAX));
}

// A length that is missing or cannot be converted counts as 0, and so does a negative one, so
// callers always get a value between 0 and kOdpTbMaxLength.
int64_t odpTbLength(const std::optional<QString>& text)
{
    const auto emu = OdfUnits::emu(text ? std::optional<QStringView>(*text) : std::nullopt);
    return std::clamp<int64_t>(emu.value_or(0), 0, kOdpTbMaxLength);
}

// The wrappers that may stand between a table and its columns or rows. odpTableGrid looks through
// them, so header rows and grouped rows join the same flat list as plain ones.
bool odpTbContainer(QStringView name)
{
    static const std::array<QStringView, 6> names{u"table-columns", u"table-header-columns", u"table-column-group",
                                                  u"table-rows",    u"table-header-rows",    u"table-row-group"};
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Turns "not stated" into "no line"; a stroke that states anything is returned as it is.
model::Ref<model::StrokeProps> odpTbLineOrNone(const model::Ref<model::StrokeProps>& line)
{
    return line->isEmpty() ? odpTbNoLine() : line;
}

} // namespace

// Reads a border shorthand whose tokens may come in any order. There are three kinds of result: an
// empty stroke for a missing or blank value, odpTbNoLine for a border switched off, and otherwise
// a coloured line. "0.5pt dashed #ff0000" gives width 6350, a dash preset and colour 0xFF0000.
model::Ref<model::StrokeProps> OdpTableBorders::stroke(const std::optional<QString>& value)
{
    if (!value)
        return model::StrokeProps::empty();
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    // Only a token with a lowercase letter is tried as a length. A word such as "dashed" passes
    // this test too, and becomes the style when lengthEmu gives nothing for it.
    static const QRegularExpression hasUnit(QStringLiteral("[a-z]"));
    const QStringList tokens = value->trimmed().split(spaces);
    // Splitting a blank string yields one empty token rather than an empty list, so both cases are
    // tested.
    if (tokens.isEmpty() || tokens[0].isEmpty())
        return model::StrokeProps::empty();
    std::optional<int64_t> color;
    std::optional<int64_t> width;
    QString style;
    for (const QString& token : tokens) {
        if (token.startsWith(u'#')) {
            // A colour counts only as "#" and six digits. A malformed one also clears a colour
            // read earlier in the value, and the line then falls back to black.
            color.reset();
            if (token.trimmed().size() == 7) {
                bool ok = false;
                const int64_t rgb = token.mid(1).toLongLong(&ok, 16);
                if (ok)
                    color = rgb;
            }
        } else if (const auto length = token.contains(hasUnit) ? OdfUnits::lengthEmu(token) : std::nullopt;
                   length && std::isfinite(*length)) {
            // Lengths beyond 1e15 are treated as unknown before the cast to an integer, so the
            // default width applies to them.
            width = std::abs(*length) > 1e15 ? std::nullopt : std::optional<int64_t>(int64_t(std::round(*length)));
        } else {
            style = token.toLower();
        }
    }
    // An unset width does not compare equal to 0, so only a stated zero width switches the line
    // off; a border without a width goes on to the default below.
    if (style == u"none" || style == u"hidden" || width == 0)
        return odpTbNoLine();
    model::StrokeProps props;
    // What the value leaves out is filled in here: black, 12700 EMU (1 pt) and solid. Styles other
    // than dashed and dotted, "double" for example, are drawn solid as well.
    props.fill = model::ColorFill::make(model::FixedColor::make(color.value_or(0) & 0xFFFFFF, 1.0));
    props.width = width.value_or(12700);
    props.dash = style == u"dashed" ? model::Dash(model::DashPreset::dash)
        : style == u"dotted"        ? model::Dash(model::DashPreset::sysDot)
                                    : model::Dash(model::DashPreset::solid);
    return model::makeRef<model::StrokeProps>(props);
}

// Makes the parts of one template agree on which properties they state. If one part sets a text
// property, a part without it gets an explicit default; with bold set on the first row only, the
// body gets bold = false. Text properties that no part sets stay unset. The second argument must
// hold the parts as they were read, before completion.
model::TablePartStyle OdpTableBorders::completePart(const model::TablePartStyle& part,
                                                    const std::vector<model::TablePartStyle>& all)
{
    const auto any = [&](auto&& test) { return std::any_of(all.begin(), all.end(), test); };
    model::TablePartStyle out = part;
    model::BodyProps body = *part.bodyProps;
    if (!body.anchor && any([](const auto& p) { return p.bodyProps->anchor.has_value(); }))
        body.anchor = model::TextAnchor::top;
    // The four insets are judged together. If one part sets only a left inset, every part, that
    // one included, gets 0 for the sides it lacks.
    if (any([](const auto& p) {
            const auto& b = *p.bodyProps;
            return b.insetLeft || b.insetTop || b.insetRight || b.insetBottom;
        })) {
        for (auto* inset : {&body.insetLeft, &body.insetTop, &body.insetRight, &body.insetBottom})
            if (!*inset)
                *inset = 0;
    }
    out.bodyProps = model::makeRef<model::BodyProps>(body);
    model::RunProps run = *part.runProps;
    if (!run.bold && any([](const auto& p) { return p.runProps->bold.has_value(); }))
        run.bold = false;
    if (!run.italic && any([](const auto& p) { return p.runProps->italic.has_value(); }))
        run.italic = false;
    if (!run.size && any([](const auto& p) { return p.runProps->size.has_value(); }))
        run.size = 2400;
    if (!run.latinFont && any([](const auto& p) { return p.runProps->latinFont.has_value(); }))
        run.latinFont = model::FontRef(model::NamedFont{QStringLiteral("Liberation Serif")});
    if (!run.color && any([](const auto& p) { return p.runProps->color != nullptr; }))
        run.color = model::FixedColor::make(0, 1.0);
    out.runProps = model::makeRef<model::RunProps>(run);
    // The paragraph properties are copied only when an alignment has to be added; otherwise the
    // result keeps sharing the part's own object.
    if (!part.paragraphProps->alignment && any([](const auto& p) { return p.paragraphProps->alignment.has_value(); })) {
        model::ParagraphProps paragraph = *part.paragraphProps;
        paragraph.alignment = model::ParagraphAlign::left;
        out.paragraphProps = model::makeRef<model::ParagraphProps>(paragraph);
    }
    // Unlike the text properties above, fill and outer lines are completed without asking whether
    // another part sets them, so a finished part always states both.
    if (!out.fill)
        out.fill = model::NoFill::instance();
    out.left = odpTbLineOrNone(out.left);
    out.right = odpTbLineOrNone(out.right);
    out.top = odpTbLineOrNone(out.top);
    out.bottom = odpTbLineOrNone(out.bottom);
    // The outer lines belong to each cell, so nothing is stated for the lines between cells.
    out.insideH = model::StrokeProps::empty();
    out.insideV = model::StrokeProps::empty();
    out.bordersPerCell = true;
    return out;
}

// Merges the text properties of a style with those of its ancestors. The walk goes from the style
// upwards and puts each ancestor beneath what is already gathered, so the nearest style wins.
// kMaxChain ends the walk even if parent names form a loop.
model::Ref<model::TextLevelStyle> OdpReader::inheritedTextLevelStyle(const OdfStyle* style,
                                                                     const OdfStyleContext& context) const
{
    model::Ref<model::TextLevelStyle> result = model::TextLevelStyle::empty();
    for (int i = 0; style && i < OdfStyleSheet::kMaxChain; ++i) {
        const model::Ref<model::TextLevelStyle> own = m->sheet->textLevelStyle(*style, context);
        if (!own->isEmpty())
            result = model::TextLevelStyle::inherit(result, *own);
        style = style->parentName ? m->sheet->style(style->family, style->parentName) : nullptr;
    }
    return result;
}

// Finds one attribute of a cell style. With inherit, the style comes first, then its ancestors
// from the nearest up, then the default table-cell style. Without it, only the style's own element
// is asked, so the caller can tell what the style itself states.
std::optional<QString> OdpReader::cellProperty(const OdfStyle* style, QStringView properties, const QString& ns,
                                               QStringView name, bool inherit) const
{
    const auto own = [&](const XElement* element) -> std::optional<QString> {
        if (!element)
            return std::nullopt;
        // The loext properties take precedence within one style. If that element exists but lacks
        // the attribute, the style-namespace element is still asked.
        if (const XElement* loext = element->element(kOdfLoextNs, properties))
            if (auto value = loext->attribute(ns, name))
                return value;
        if (const XElement* props = element->element(kOdfStyleNs, properties))
            return props->attribute(ns, name);
        return std::nullopt;
    };
    for (int i = 0; style && i < OdfStyleSheet::kMaxChain; ++i) {
        if (auto value = own(style->element))
            return value;
        if (!inherit)
            return std::nullopt;
        style = style->parentName ? m->sheet->style(style->family, style->parentName) : nullptr;
    }
    // A null style skips the loop, so a lookup without inherit has to stop here before it reaches
    // the defaults.
    if (!inherit)
        return std::nullopt;
    const XElement* const* fallback = m->sheet->defaults().find(QStringLiteral("table-cell"));
    return fallback ? own(*fallback) : std::nullopt;
}

// Turns a table-cell style into fill, insets, anchor, borders and text properties. tableTemplate
// calls it with inherit, to get the full look of a template part. readCell calls it without, so
// that a cell carries only what its automatic style states and the rest stays unset for the layer
// beneath.
model::TablePartStyle OdpReader::cellPartStyle(const OdfStyle& style, const OdfStyleContext& context,
                                               bool inherit) const
{
    const auto graphic = [&](QStringView name, const QString& ns) {
        return cellProperty(&style, u"graphic-properties", ns, name, inherit);
    };
    const auto paragraph = [&](QStringView name) {
        return cellProperty(&style, u"paragraph-properties", kOdfFoNs, name, inherit);
    };
    // The complex colour is a child element, not an attribute, so cellProperty cannot find it and
    // the parent chain is walked separately. The nearest style that has one wins, and within a
    // style the loext properties come before the style ones.
    const XElement* complex = nullptr;
    const OdfStyle* at = &style;
    for (int i = 0; at && !complex && i < OdfStyleSheet::kMaxChain; ++i) {
        for (const QString* ns : {&kOdfLoextNs, &kOdfStyleNs})
            if (const XElement* props = at->element->element(*ns, u"graphic-properties"); props && !complex)
                complex = props->element(kOdfLoextNs, u"fill-complex-color");
        if (!inherit)
            break;
        at = at->parentName ? m->sheet->style(at->family, at->parentName) : nullptr;
    }
    model::TablePartStyle part;
    // An empty namespace from the fill reader stands for the draw namespace, which is filled in
    // here before the lookup.
    part.fill = m->sheet->fill(
        [&](QStringView name, const QString& ns) { return graphic(name, ns.isEmpty() ? kOdfDrawNs : ns); }, complex,
        context);
    model::BodyProps body;
    // Files and our own writer keep a cell's padding with its graphic
    // properties; padding with the paragraph properties is read when those
    // have none.
    const auto inset = [&](QStringView side) -> std::optional<int64_t> {
        // Within each group of properties the named side beats the shorthand. With padding="1mm"
        // in the graphic properties and padding-left="3mm" in the paragraph properties, the left
        // inset is 36000 EMU, the 1 mm. Text that is found but cannot be converted gives no inset;
        // the search does not go on.
        std::optional<QString> text = graphic(side, kOdfFoNs);
        if (!text)
            text = graphic(u"padding", kOdfFoNs);
        if (!text)
            text = paragraph(side);
        if (!text)
            text = paragraph(u"padding");
        if (!text)
            return std::nullopt;
        return OdfUnits::emu(*text);
    };
    body.insetLeft = inset(u"padding-left");
    body.insetTop = inset(u"padding-top");
    body.insetRight = inset(u"padding-right");
    body.insetBottom = inset(u"padding-bottom");
    const std::optional<QString> vertical = graphic(u"textarea-vertical-align", kOdfDrawNs);
    // "justify" is read as top. Another value, or none, leaves the anchor unset so that a lower
    // layer can decide.
    if (vertical == u"top" || vertical == u"justify")
        body.anchor = model::TextAnchor::top;
    else if (vertical == u"middle")
        body.anchor = model::TextAnchor::middle;
    else if (vertical == u"bottom")
        body.anchor = model::TextAnchor::bottom;
    part.bodyProps = model::makeRef<model::BodyProps>(body);
    // A side's own border replaces the shorthand entirely, so border-left="none" beside
    // border="1pt solid #000000" removes just the left line. With neither present, the stroke
    // stays empty, meaning unstated.
    const auto border = [&](QStringView side) {
        std::optional<QString> text = paragraph(side);
        return OdpTableBorders::stroke(text ? text : paragraph(u"border"));
    };
    part.left = border(u"border-left");
    part.right = border(u"border-right");
    part.top = border(u"border-top");
    part.bottom = border(u"border-bottom");
    const model::Ref<model::TextLevelStyle> text =
        inherit ? inheritedTextLevelStyle(&style, context) : m->sheet->textLevelStyle(style, context);
    part.runProps = text->run;
    part.paragraphProps = text->paragraph;
    part.bordersPerCell = true;
    return part;
}

// The look beneath the cells of a table that has no template, taken from the graphic style
// "standard". Fill, anchor, insets and borders always come out with a definite value here, because
// no further layer is applied after applyOdpDefaultPart.
model::TablePartStyle OdpReader::defaultPartStyle(const OdfStyleContext& context) const
{
    model::TablePartStyle part;
    part.left = part.right = part.top = part.bottom = part.insideH = part.insideV = odpTbNoLine();
    part.bordersPerCell = true;
    const OdfStyle* standard = m->sheet->style(u"graphic", QStringLiteral("standard"));
    model::BodyProps body;
    // Without a "standard" style a fixed look is used: solid fill, 18A303, and insets of 2.5 mm at
    // the sides and 1.25 mm above and below.
    if (!standard) {
        part.fill = model::ColorFill::make(model::FixedColor::make(0x18A303, 1.0));
        model::RunProps run;
        run.latinFont = model::FontRef(model::NamedFont{QStringLiteral("Liberation Sans")});
        run.size = 1800;
        part.runProps = model::makeRef<model::RunProps>(run);
        body.anchor = model::TextAnchor::top;
        body.insetLeft = 90000;
        body.insetTop = 45000;
        body.insetRight = 90000;
        body.insetBottom = 45000;
        part.bodyProps = model::makeRef<model::BodyProps>(body);
        return part;
    }
    const model::Ref<model::TextLevelStyle> text = inheritedTextLevelStyle(standard, context);
    part.runProps = text->run;
    // Only the alignment is passed on; the style's other paragraph properties do not reach the
    // cells.
    model::ParagraphProps paragraph;
    paragraph.alignment = text->paragraph->alignment;
    part.paragraphProps = model::makeRef<model::ParagraphProps>(paragraph);
    const auto graphic = [&](QStringView name, const QString& ns) {
        return m->sheet->inherited(standard, u"graphic-properties", ns.isEmpty() ? kOdfDrawNs : ns, name);
    };
    part.fill = m->sheet->fill(graphic, nullptr, context);
    // A cell without a fill takes this one, so a missing fill is turned into an explicit "no fill"
    // rather than left null.
    if (!part.fill)
        part.fill = model::NoFill::instance();
    const std::optional<QString> vertical = graphic(u"textarea-vertical-align", kOdfDrawNs);
    body.anchor = vertical == u"middle" ? model::TextAnchor::middle
        : vertical == u"bottom"         ? model::TextAnchor::bottom
                                        : model::TextAnchor::top;
    // Side first, then shorthand, as for a cell's own style, but a missing or unreadable padding
    // becomes 0 instead of staying unset.
    const auto inset = [&](QStringView side) {
        std::optional<QString> value = graphic(side, kOdfFoNs);
        if (!value)
            value = graphic(u"padding", kOdfFoNs);
        return OdfUnits::emu(value ? std::optional<QStringView>(*value) : std::nullopt).value_or(0);
    };
    body.insetLeft = inset(u"padding-left");
    body.insetTop = inset(u"padding-top");
    body.insetRight = inset(u"padding-right");
    body.insetBottom = inset(u"padding-bottom");
    part.bodyProps = model::makeRef<model::BodyProps>(body);
    return part;
}

// Builds a table style from the table-template of this name in the common styles. Null means there
// is no styles part, no office:styles or no such template; readTable then uses defaultPartStyle
// instead.
model::Ref<model::TableStyleDef> OdpReader::tableTemplate(const QString& name, const OdfStyleContext& context) const
{
    const XElement* root = m->styles ? m->styles->root() : nullptr;
    const XElement* styles = root ? root->element(kOdfOfficeNs, u"styles") : nullptr;
    if (!styles)
        return nullptr;
    const XElement* found = nullptr;
    for (const XElement* candidate : styles->elements(kOdfTableNs, u"table-template")) {
        // The name is looked for in table:name, then in text:style-name when the first is absent.
        // The first match in document order wins.
        std::optional<QString> own = candidate->attribute(kOdfTableNs, u"name");
        if (!own)
            own = candidate->attribute(kOdfTextNs, u"style-name");
        if (own == name) {
            found = candidate;
            break;
        }
    }
    if (!found)
        return nullptr;
    using P = model::TableStylePart;
    // Even rows and columns map to the first band and odd ones to the second, not the other way
    // round as the words may suggest.
    static const std::array<std::pair<QStringView, P>, 9> names{{{u"first-row", P::firstRow},
                                                                 {u"last-row", P::lastRow},
                                                                 {u"first-column", P::firstColumn},
                                                                 {u"last-column", P::lastColumn},
                                                                 {u"body", P::wholeTable},
                                                                 {u"even-rows", P::bandRow1},
                                                                 {u"odd-rows", P::bandRow2},
                                                                 {u"even-columns", P::bandColumn1},
                                                                 {u"odd-columns", P::bandColumn2}}};
    std::vector<std::pair<P, model::TablePartStyle>> kept;
    for (const auto& [local, part] : names) {
        const XElement* child = found->element(kOdfTableNs, local);
        const std::optional<QString> styleName = child ? child->attribute(kOdfTableNs, u"style-name") : std::nullopt;
        // The plain lookup by family and name comes first; only if it finds nothing is the name
        // resolved from the styles side, with inContent false. A template part whose style cannot
        // be found is left out.
        const OdfStyle* style = m->sheet->style(u"table-cell", styleName);
        if (!style)
            style = m->sheet->styleOf(u"table-cell", styleName, false);
        if (style)
            kept.emplace_back(part, cellPartStyle(*style, context, true));
    }
    // Completion needs every part as it was read, so the parts are gathered first and completed in
    // a second pass. Completing them while reading would miss properties set by later parts.
    std::vector<model::TablePartStyle> all;
    for (const auto& entry : kept)
        all.push_back(entry.second);
    model::TableStyleDef def;
    def.id = name;
    def.name = name;
    for (const auto& [part, style] : kept)
        def.parts[part] = OdpTableBorders::completePart(style, all);
    def.source = model::SourceFormat::odp;
    def.bandsIncludeHeaders = true;
    return model::makeRef<model::TableStyleDef>(std::move(def));
}

// The elements of a table:table: its columns (one per repeat), its rows and each
// row's cells, and the widest of the rows and the columns.
struct OdpTableGrid {
    // These point into the parsed XML and own nothing. A repeated column appears as the same
    // pointer several times, so the index is the column number.
    std::vector<const XElement*> columns;
    std::vector<const XElement*> rows;
    // Parallel to rows. A row's list may be shorter than width, so check its size before indexing.
    std::vector<std::vector<const XElement*>> cells;
    size_t width = 0;
};

namespace {

// None for a table without rows or past the model's limits.
std::optional<OdpTableGrid> odpTableGrid(const XElement& table)
{
    OdpTableGrid grid;
    bool tooLarge = false;
    // Collects columns and rows in document order through the nested wrappers. A return leaves
    // only one level of the recursion, so each level tests tooLarge again before it takes another
    // child.
    std::function<void(const XElement&, int)> walk = [&](const XElement& parent, int depth) {
        for (const XNodePtr& node : parent.childNodes()) {
            const XElement* child = node->tryAs<XElement>();
            if (tooLarge)
                return;
            if (!child || child->namespaceUri() != kOdfTableNs)
                continue;
            const QStringView name = child->localName();
            if (name == u"table-column") {
                // A repeat count that is absent, unreadable, zero or negative counts as one
                // column.
                const int count = std::max(1, odpTbInteger(child->attribute(kOdfTableNs, u"number-columns-repeated"))
                                                  .value_or(1));
                // Checked before the insertion, so a huge repeat count ends the read without
                // allocating anything. The count is tested alone first, then together with the
                // columns already gathered.
                if (count > model::kMaxTableColumns
                    || grid.columns.size() + size_t(count) > size_t(model::kMaxTableColumns)) {
                    tooLarge = true;
                    return;
                }
                grid.columns.insert(grid.columns.end(), size_t(count), child);
            } else if (name == u"table-row") {
                if (grid.rows.size() >= size_t(model::kMaxTableRows)) {
                    tooLarge = true;
                    return;
                }
                grid.rows.push_back(child);
            } else if (odpTbContainer(name) && depth < kOdpTbMaxDepth) {
                walk(*child, depth + 1);
            }
        }
    };
    walk(table, 0);
    if (tooLarge || grid.rows.empty())
        return std::nullopt;
    grid.width = grid.columns.size();
    for (const XElement* row : grid.rows) {
        std::vector<const XElement*> cells;
        // Covered cells are kept as well, since they hold the place beneath a span: an element's
        // position in the list is its column number.
        for (const XNodePtr& node : row->childNodes())
            if (const XElement* cell = node->tryAs<XElement>())
                if (cell->isNamed(kOdfTableNs, u"table-cell") || cell->isNamed(kOdfTableNs, u"covered-table-cell"))
                    cells.push_back(cell);
        // Rows may widen the table past its declared columns. With three columns declared and a
        // row of four cells, the width is 4.
        grid.width = std::max(grid.width, cells.size());
        grid.cells.push_back(std::move(cells));
    }
    // Zero width means rows without cells and no columns. The upper limit is tested again because
    // the cells, unlike the columns, were gathered without a check.
    if (grid.width == 0 || grid.width > size_t(model::kMaxTableColumns))
        return std::nullopt;
    return grid;
}

// Column widths and row heights from the columns' and rows' styles; a column the
// table does not declare gets a width of its own.
void readOdpTableLines(const OdpTableGrid& grid, const OdfStyleSheet& sheet, bool inContent,
                       model::TableModel& tableModel)
{
    // Adds exactly grid.width widths, so the model has a width for each cell position that
    // readTableCells fills. A declared column whose style or width is missing gets 0.
    for (size_t j = 0; j < grid.width; ++j) {
        if (j >= grid.columns.size()) {
            tableModel.columnWidths.push_back(kOdpTbExtraColumnWidth);
            continue;
        }
        const OdfStyle* style =
            sheet.styleOf(u"table-column", grid.columns[j]->attribute(kOdfTableNs, u"style-name"), inContent);
        const XElement* props = style ? style->properties(u"table-column-properties") : nullptr;
        tableModel.columnWidths.push_back(odpTbLength(styleAttr(props, u"column-width")));
    }
    for (const XElement* row : grid.rows) {
        const OdfStyle* style = sheet.styleOf(u"table-row", row->attribute(kOdfTableNs, u"style-name"), inContent);
        const XElement* props = style ? style->properties(u"table-row-properties") : nullptr;
        std::optional<QString> height = styleAttr(props, u"row-height");
        // The minimum height stands in when row-height is absent or cannot be converted. With
        // neither, the height is 0.
        if (!OdfUnits::emu(height ? std::optional<QStringView>(*height) : std::nullopt))
            height = styleAttr(props, u"min-row-height");
        tableModel.rowHeights.push_back(odpTbLength(height));
    }
}

// A cell of a table under no template takes the default cell look beneath its own.
void applyOdpDefaultPart(model::TableCellData& data, const model::TablePartStyle& part)
{
    // Bodies and level styles are shared objects, so they are copied, changed and wrapped anew
    // rather than edited in place.
    model::TextBody body = *data.body;
    model::TextLevels levels = *body.listStyle;
    // The cell's own level goes first and the default beneath it, so a default shows only where
    // the cell states nothing. The body properties below follow the same order.
    levels.defaultLevel =
        model::TextLevelStyle::inherit(levels.defaultLevel, model::TextLevelStyle{part.paragraphProps, part.runProps});
    body.listStyle = model::makeRef<model::TextLevels>(std::move(levels));
    body.props = model::BodyProps::inherit(body.props, *part.bodyProps);
    data.body = model::makeRef<model::TextBody>(std::move(body));
    if (!data.fill)
        data.fill = part.fill;
    // Borders the cell leaves unstated become explicit "no line". The default part's borders need
    // not be consulted, as defaultPartStyle sets them to no line too.
    data.borderLeft = odpTbLineOrNone(data.borderLeft);
    data.borderTop = odpTbLineOrNone(data.borderTop);
    data.borderRight = odpTbLineOrNone(data.borderRight);
    data.borderBottom = odpTbLineOrNone(data.borderBottom);
}

// Spans that reach past the grid are dropped rather than clipped.
void dropOdpSpansPastGrid(model::TableModel& tableModel, size_t width)
{
    // Runs after all rows are in, because it needs the final row count, and expects every row to
    // have width entries. In a table four columns wide, a cell at index 2 spanning 3 columns would
    // reach 5, so it becomes a single cell.
    for (size_t r = 0; r < tableModel.rows.size(); ++r)
        for (size_t k = 0; k < width; ++k) {
            const model::TableCellData& cell = *tableModel.rows[r][k];
            if (cell.covered || (cell.rowSpan <= 1 && cell.columnSpan <= 1))
                continue;
            if (r + size_t(cell.rowSpan) > tableModel.rows.size() || k + size_t(cell.columnSpan) > width)
                tableModel.rows[r][k] = model::makeRef<model::TableCellData>(cell.asSingle(false));
        }
}

// The table element's attributes the model does not read, kept for the save.
std::vector<model::ExtraItem> odpTableExtraAttributes(const XElement& table)
{
    std::vector<model::ExtraItem> attributes;
    for (const auto& attribute : table.attributes()) {
        const QString& qualified = attribute.name();
        if (attribute.isNamespaceDeclaration())
            continue;
        // These were already turned into the style id and the band flags by readTable, so they do
        // not go into the extras as well.
        if (attribute.namespaceUri() == kOdfTableNs
            && (attribute.localName() == u"template-name" || attribute.localName().startsWith(u"use-")))
            continue;
        attributes.push_back(
            model::ExtraItem{QStringLiteral("attribute"), qualified, attribute.currentValue().toString()});
    }
    return attributes;
}

} // namespace

// Turns a table element into a table object. The grid is gathered first, then widths, heights,
// band flags and style; the cells come last because they need the default part, which depends on
// whether a template was found. A table with no usable grid is handed to preserved() instead.
model::Ref<model::SlideObject> OdpReader::readTable(const XElement& table, const OdpObjectInput& input,
                                                    const OdpPageContext& context, const model::EmuFrame& frame)
{
    const std::optional<OdpTableGrid> grid = odpTableGrid(table);
    if (!grid)
        return preserved(input, context, QStringLiteral("table"), QStringLiteral("table"), CompatLevel::preserved,
                         frame);

    model::TableModel tableModel;
    readOdpTableLines(*grid, *m->sheet, context.inContent, tableModel);
    // Only the exact text "true" sets a flag; an absent attribute or another value leaves it off.
    const auto flag = [&](QStringView name) { return table.attribute(kOdfTableNs, name) == u"true"; };
    tableModel.bands = model::TableBands{flag(u"use-first-row-styles"),    flag(u"use-last-row-styles"),
                                         flag(u"use-first-column-styles"), flag(u"use-last-column-styles"),
                                         flag(u"use-banding-rows-styles"), flag(u"use-banding-columns-styles")};
    std::optional<model::TablePartStyle> defaultPart;
    // The style id is set only when the template was found. A template name that leads nowhere is
    // therefore treated like no template, and the cells get the default look.
    if (const auto templateName = table.attribute(kOdfTableNs, u"template-name"))
        if ((tableModel.style = tableTemplate(*templateName, context.styleContext)))
            tableModel.styleId = *templateName;
    if (!tableModel.style)
        defaultPart = defaultPartStyle(context.styleContext);

    // The anchor holds raw pointers to the table, its rows and its cells, so the parsed XML must
    // outlive it. It is stored under the object's id for the save.
    auto anchor = std::make_shared<OdpTableAnchor>();
    anchor->table = &table;
    anchor->rows = grid->rows;
    readTableCells(*grid, input, context, defaultPart, tableModel, *anchor);
    dropOdpSpansPastGrid(tableModel, grid->width);
    if (std::vector<model::ExtraItem> attributes = odpTableExtraAttributes(table); !attributes.empty())
        tableModel.extras = model::Extras(model::SourceFormat::odp, std::move(attributes));
    // Everything the model is to carry, extras included, must be set before this point, as the
    // object takes the normalized model and not tableModel.
    model::Ref<model::TableModel> normalized = tableModel.normalized();
    m->anchors->tables.put(input.id, anchor);
    model::EmuFrame placed = frame;
    // A frame side below 1 EMU takes the table's own total, each side separately. A frame of 0 by
    // 500000 over columns totalling 2000000 becomes 2000000 by 500000.
    if (frame.width() < 1 || frame.height() < 1)
        placed = model::EmuFrame(frame.x(), frame.y(), frame.width() < 1 ? normalized->totalWidth() : frame.width(),
                                 frame.height() < 1 ? normalized->totalHeight() : frame.height(), frame.rotation(),
                                 frame.flipH(), frame.flipV());
    return model::makeRef<model::TableObject>(input.id, base(input, context, placed), std::move(normalized));
}

// Each row's cells, read with the automatic style they apply (their own, else the
// row's default, else the column's), and the anchors that find them on a save.
void OdpReader::readTableCells(const OdpTableGrid& grid, const OdpObjectInput& input, const OdpPageContext& context,
                               const std::optional<model::TablePartStyle>& defaultPart, model::TableModel& tableModel,
                               OdpTableAnchor& anchor)
{
    // Gives nothing for a named style. A default that names one therefore does not count, and the
    // search moves on to the next source.
    const auto automaticCellStyle = [&](const std::optional<QString>& name) -> const OdfStyle* {
        const OdfStyle* style = m->sheet->styleOf(u"table-cell", name, context.inContent);
        return style && style->scope != OdfStyleScope::named ? style : nullptr;
    };
    // Kept outside the loop, so a row's default stays in force for the following rows until one of
    // them names its own.
    std::optional<QString> rowDefault;
    for (size_t r = 0; r < grid.rows.size(); ++r) {
        if (const auto own = grid.rows[r]->attribute(kOdfTableNs, u"default-cell-style-name"))
            rowDefault = own;
        model::TableModel::Row row;
        std::vector<const XElement*> anchorCells;
        std::vector<std::optional<QString>> anchorStyles;
        // Runs to the grid's width rather than the row's length. Positions without an element get
        // an empty cell and a null anchor, which keeps every row equally long and the anchors in
        // step with the model.
        for (size_t k = 0; k < grid.width; ++k) {
            const XElement* cell = k < grid.cells[r].size() ? grid.cells[r][k] : nullptr;
            anchorCells.push_back(cell);
            model::TableCellData data;
            std::optional<QString> applied;
            if (cell) {
                const OdfStyle* style = nullptr;
                // The presence of a style name on the cell shuts out the row and column defaults,
                // even when it is not an automatic style; such a cell is read without a style and
                // none is recorded as applied.
                if (const auto own = cell->attribute(kOdfTableNs, u"style-name")) {
                    style = automaticCellStyle(own);
                    applied = style ? own : std::nullopt;
                } else {
                    if ((style = automaticCellStyle(rowDefault)))
                        applied = rowDefault;
                    else if (k < grid.columns.size()) {
                        // Cells beyond the declared columns have no column element to ask, hence
                        // the bound check above.
                        const auto columnDefault = grid.columns[k]->attribute(kOdfTableNs, u"default-cell-style-name");
                        if ((style = automaticCellStyle(columnDefault)))
                            applied = columnDefault;
                    }
                }
                data = readCell(*cell, style, input.id, int(r), int(k), context);
            }
            anchorStyles.push_back(applied);
            // Applied to empty positions too, so they look like the other cells of a table without
            // a template.
            if (defaultPart)
                applyOdpDefaultPart(data, *defaultPart);
            row.push_back(model::makeRef<model::TableCellData>(std::move(data)));
        }
        tableModel.rows.push_back(std::move(row));
        anchor.cells.push_back(std::move(anchorCells));
        anchor.styles.push_back(std::move(anchorStyles));
    }
}

// Reads one cell's text, style, spans and unmodelled children. A null style is allowed and leaves
// the look unstated; inheritance is switched off, so what the style does not state itself is left
// to the table style or to applyOdpDefaultPart.
model::TableCellData OdpReader::readCell(const XElement& cell, const OdfStyle* style, const QString& tableId, int row,
                                         int column, const OdpPageContext& context)
{
    const model::TablePartStyle part =
        style ? cellPartStyle(*style, context.styleContext, false) : model::TablePartStyle::empty();
    const model::Ref<model::TextLevelStyle> level =
        model::makeRef<model::TextLevelStyle>(model::TextLevelStyle{part.paragraphProps, part.runProps});
    // The same levels go to the text reader and onto the finished body, so the paragraphs are read
    // against the list style they end up with. A style without text properties keeps the shared
    // empty value.
    model::Ref<model::TextLevels> levels = model::TextLevels::empty();
    if (!level->isEmpty()) {
        model::TextLevels own;
        own.defaultLevel = level;
        levels = model::makeRef<model::TextLevels>(std::move(own));
    }
    const QString textId = cellTextId(tableId, row, column);
    OdpTextContext text{levels, [](int) { return std::optional<int64_t>(); },
                        [](int) { return std::optional<int64_t>(); }};
    model::Ref<model::TextBody> paragraphs = textBody(cell, textId, text, context, tableId, m->sheet->shapeFontIndependentLines(nullptr, nullptr));
    // Stored under the same id the text was read with, so the cell element can be found again from
    // its text.
    m->anchors->textContainers.put(textId, &cell);

    model::TableCellData data;
    std::vector<model::ExtraItem> extras;
    for (const XNodePtr& node : cell.childNodes()) {
        const XElement* child = node->tryAs<XElement>();
        if (!child)
            continue;
        // Paragraphs, headings and lists are covered by textBody, and a soft page break is
        // dropped. Other child elements are kept as XML in the extras.
        if (child->namespaceUri() == kOdfTextNs
            && (child->localName() == u"p" || child->localName() == u"h" || child->localName() == u"list"
                || child->localName() == u"soft-page-break"))
            continue;
        extras.push_back(model::ExtraItem{QStringLiteral("element"), child->name(), child->toXmlString()});
        // A table inside a cell is not read into the model; it survives as XML and is recorded as
        // preserved against the outer table.
        if (child->isNamed(kOdfTableNs, u"table"))
            record(CompatLevel::preserved, QStringLiteral("table"), context.slideId, tableId);
    }
    if (!extras.empty())
        data.extras = model::Extras(model::SourceFormat::odp, std::move(extras));
    data.covered = cell.isNamed(kOdfTableNs, u"covered-table-cell");
    // Reads data.covered, which must be set before the first call. A covered cell always spans 1,
    // whatever its attributes say; otherwise a missing, zero or negative span becomes 1.
    const auto span = [&](QStringView name) {
        if (data.covered)
            return 1;
        return std::clamp(odpTbInteger(cell.attribute(kOdfTableNs, name)).value_or(1), 1, kOdpTbMaxSpan);
    };
    data.rowSpan = span(u"number-rows-spanned");
    data.columnSpan = span(u"number-columns-spanned");
    model::TextBody body = *paragraphs;
    body.props = part.bodyProps;
    body.listStyle = levels;
    data.body = model::makeRef<model::TextBody>(std::move(body));
    // A null fill or an empty border is passed on as it is, so that the layer beneath can still
    // supply one.
    data.fill = part.fill;
    data.borderLeft = part.left;
    data.borderTop = part.top;
    data.borderRight = part.right;
    data.borderBottom = part.bottom;
    return data;
}

} // namespace pellavo::formats
