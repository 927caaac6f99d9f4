// Tables: a draw:frame holding table:table with column, row and cell styles.
#include "formats/odp/write/odp_part_writer.h"

#include "formats/odp/odf_namespaces.h"
#include "formats/odp/odf_units.h"
#include "formats/odp/write/odp_style_writer.h"
#include "formats/pptx/write/pptx_table_form.h"
#include "formats/xml/xml_copies.h"
#include "model/document/document_root.h"
#include "model/geometry/emu_frame.h"
#include "model/objects/master.h"
#include "model/objects/table_object.h"
#include "model/resolve/resolved_object.h"
#include "model/resolve/resolved_table.h"
#include "model/resolve/resolver.h"
#include "model/style/color.h"
#include "model/style/fill.h"
#include "model/style/stroke_props.h"
#include "model/table/table_cell_data.h"
#include "model/table/table_model.h"
#include "model/text/body_props.h"
#include "model/text/text_levels.h"

#include <algorithm>
#include <array>
#include <tuple>

namespace pellavo::formats {

namespace {

// Any anchor other than top and middle is written as bottom.
QString odpTableAnchorName(model::TextAnchor anchor)
{
    return anchor == model::TextAnchor::top      ? QStringLiteral("top")
         : anchor == model::TextAnchor::middle ? QStringLiteral("middle")
                                               : QStringLiteral("bottom");
}

// Two nulls count as equal through the first test, and a null beside a value differs. Two separate
// objects with equal contents are the same here, so a copied fill doesn't lead to a needless
// override.
template <typename T>
bool odpTableSameRef(const model::Ref<T>& a, const model::Ref<T>& b)
{
    return a == b || (a && b && *a == *b);
}

} // namespace

// Gives the one-string form of a border: width, line style and colour. A stroke with no fill, a
// NoFill, a width of zero or less, or no colour becomes "none", so callers needn't test for an
// invisible line first.
QString OdpPartWriter::borderText(const model::StrokeProps& stroke, std::optional<uint32_t> color)
{
    // A missing width counts as 12700 EMU, which is one point, so a stroke with just a fill still
    // draws a line.
    const int64_t width = stroke.width.value_or(12700);
    if (!stroke.fill || stroke.fill->is<model::NoFill>() || width <= 0 || !color)
        return QStringLiteral("none");
    QString style = QStringLiteral("solid");
    // The many dash kinds come down to three words: dot and sysDot give dotted, solid stays solid,
    // and each other preset or custom pattern gives dashed. A stroke with no dash is solid.
    if (stroke.dash) {
        if (stroke.dash->isCustom())
            style = QStringLiteral("dashed");
        else if (stroke.dash->preset == model::DashPreset::dot || stroke.dash->preset == model::DashPreset::sysDot)
            style = QStringLiteral("dotted");
        else if (stroke.dash->preset != model::DashPreset::solid)
            style = QStringLiteral("dashed");
    }
    // There are 12700 EMU to the point, so a width of 19050 comes out as 1.5 pt.
    return OdfUnits::fixed(4, double(width) / 12700.0) + QStringLiteral("pt ") + style + u' ' + OdfUnits::hexColor(*color);
}

// A border takes a single colour, so a gradient is represented by its first stop. Other kinds of
// fill, and a gradient without stops, give no value, which borderText turns into "none".
std::optional<uint32_t> OdpPartWriter::strokeColor(const model::StrokeProps& stroke)
{
    model::Ref<model::ColorValue> color;
    if (stroke.fill && stroke.fill->is<model::ColorFill>())
        color = stroke.fill->as<model::ColorFill>().color;
    else if (stroke.fill && stroke.fill->is<model::GradientFill>() && !stroke.fill->as<model::GradientFill>().stops.empty())
        color = stroke.fill->as<model::GradientFill>().stops.front().color;
    if (!color)
        return std::nullopt;
    // The mask keeps the low 24 bits, so 0xFF336699 becomes 0x336699. The result of resolveColor
    // is dereferenced at once, so that callback has to return a colour for every non-null input.
    return uint32_t(m_scope->styles->environment().resolveColor(color)->rgb) & 0xFFFFFF;
}

QString OdpPartWriter::rowStyle(int64_t height)
{
    OdfNames& n = *m_scope->names;
    StyleSpec spec(QStringLiteral("table-row"));
    spec.extras.push_back(n.element(kOdfStyleNs, u"table-row-properties", {{n.styleName(u"row-height"), OdfUnits::cm(height)}}));
    return m_scope->pool->nameFor(spec);
}

QString OdpPartWriter::columnStyle(int64_t width)
{
    OdfNames& n = *m_scope->names;
    StyleSpec spec(QStringLiteral("table-column"));
    spec.extras.push_back(
        n.element(kOdfStyleNs, u"table-column-properties", {{n.styleName(u"column-width"), OdfUnits::cm(width)}}));
    return m_scope->pool->nameFor(spec);
}

// Builds the text formatting a cell starts from, in layers from weakest to strongest: the format's
// run defaults over plain paragraph properties, then level 0 of the document defaults, then level
// 0 of the master's "other" text styles. Each inherit call lays its first argument over the level
// built so far, so swapping the steps would change which layer wins.
model::Ref<model::TextLevelStyle> OdpPartWriter::tableTextDefaults(const model::SlideObject& table)
{
    const auto root = m_scope->document.find<model::DocumentRoot>(model::DocumentRoot::rootId());
    const model::Ref<model::FormatDefaults> format = root ? root->formatDefaults() : model::FormatDefaults::odf();
    model::Ref<model::TextLevelStyle> level = model::makeRef<model::TextLevelStyle>(
        model::TextLevelStyle{model::ParagraphProps::plain(), format->run});
    if (root)
        level = model::TextLevelStyle::inherit(root->defaults().levels->styleAt(0), *level);
    // A table without an owner, or whose owner has no master, simply stays with the document
    // defaults.
    const model::EntityRef owner = m_scope->document.ownerOf(table.id());
    if (const auto master = owner ? m_scope->document.masterFor(*owner) : nullptr)
        if (const auto levels = master->textStylesFor(model::TextStyleRole::other))
            level = model::TextLevelStyle::inherit(levels->styleAt(0), *level);
    return level;
}

// Fits the model to the frame before anything else, so the column widths and row heights written
// later come from the fitted copy and not from the stored model. The flag returned with it decides
// how tableCell styles each cell: own differences under a template, or complete formatting once
// the table style has been baked into the cells.
OdpPreparedTable OdpPartWriter::tableModelFor(const model::TableObject& table, const model::EmuFrame& frame)
{
    const model::Ref<model::TableModel> fitted = table.model()->fittedTo(frame.width(), frame.height())->normalized();
    // A template is referred to only when the model's style is the package's
    // own: a style from elsewhere (or the program's) has no template there.
    const bool templated = fitted->styleId && m_scope->tableTemplate
        && !PptxTableForm::needsBaking(*fitted, model::SourceFormat::odp) && m_scope->tableTemplate(*fitted->styleId);
    if (templated)
        return {fitted, true};
    return {PptxTableForm::bakeStyle(fitted), false};
}

// Looks up the resolved text body of one cell. The indexes come from the prepared model, so they
// are checked against the resolved one, and a miss gives null. On null, cellStyle leaves out
// padding and vertical alignment, and tableCell writes no paragraphs.
model::Ref<model::ResolvedBody> OdpPartWriter::tableCellBody(const model::SlideObject& table, int row, int column)
{
    const model::Ref<model::ResolvedObject> object = m_scope->resolver->resolveObject(table.id());
    const model::Ref<model::ResolvedTable> resolved = object ? object->table() : nullptr;
    if (!resolved || row < 0 || column < 0 || row >= resolved->model->rowCount()
        || column >= resolved->model->columnCount())
        return nullptr;
    return resolved->cellAt(row, column).body;
}

// Runs step on the cell's graphic properties wherever they are held: in a group of the spec, in a
// loext element among its extras, or in a new empty group. The step must leave spec.extras alone,
// because the iterator found before it runs is used again afterwards.
void OdpPartWriter::withCellGraphics(StyleSpec& spec, const std::function<void(StyleGroup&)>& step)
{
    if (StyleGroup* seeded = spec.groupNamed(u"graphic-properties")) {
        step(*seeded);
        return;
    }
    StyleGroup graphics(m_scope->names->loextName(u"graphic-properties"), QStringLiteral("graphic-properties"));
    const auto existing = std::find_if(spec.extras.begin(), spec.extras.end(), [](const XElementPtr& e) {
        return e->isNamed(kOdfLoextNs, u"graphic-properties");
    });
    if (existing != spec.extras.end()) {
        // The existing element is unpacked into a group so that step can edit it. Namespace
        // declarations are left behind, and child elements are cloned, so the rebuilt element
        // doesn't share nodes with the old one.
        for (const XAttribute& attribute : (*existing)->attributes())
            if (!attribute.isNamespaceDeclaration())
                graphics.attributes.emplace_back(attribute.name(), attribute.currentValue().toString());
        for (const XNodePtr& node : (*existing)->childNodes())
            if (const XElement* child = node->tryAs<XElement>())
                graphics.children.push_back(XmlCopies::clone(*child));
    }
    step(graphics);
    // If step removed the last property, the whole element goes too, so no empty one is left in
    // the style.
    if (graphics.isEmpty()) {
        if (existing != spec.extras.end())
            spec.extras.erase(existing);
        return;
    }
    std::vector<XNodePtr> kids(graphics.children.begin(), graphics.children.end());
    XElementPtr made = makeNode<XElement>(graphics.qualifiedName, kOdfLoextNs, graphics.attributes, std::move(kids));
    // A rebuilt element keeps its old place among the extras, while a new one goes to the front.
    if (existing != spec.extras.end())
        *existing = std::move(made);
    else
        spec.extras.insert(spec.extras.begin(), std::move(made));
}

// Writes only what differs between the cell and the baseline in before, so that the table template
// shows through everywhere else. Both cells need a body, a list style and all four border objects,
// since these are dereferenced without a test.
void OdpPartWriter::cellOwnStyle(StyleSpec& spec, const model::TableCellData& cell, const model::TableCellData& before)
{
    OdfNames& n = *m_scope->names;
    OdpStyleWriter& styles = *m_scope->styles;
    if (!odpTableSameRef(cell.fill, before.fill))
        withCellGraphics(spec, [&](StyleGroup& g) { styles.fill(g, cell.fill); });

    const model::BodyProps& now = *cell.body->props;
    const model::BodyProps& was = *before.body->props;
    const std::array<std::tuple<const char16_t*, std::optional<int64_t>, std::optional<int64_t>>, 4> insets{{
        {u"left", now.insetLeft, was.insetLeft},
        {u"top", now.insetTop, was.insetTop},
        {u"right", now.insetRight, was.insetRight},
        {u"bottom", now.insetBottom, was.insetBottom},
    }};
    const bool anchorDiffers = now.anchor != was.anchor;
    const bool insetDiffers =
        std::any_of(insets.begin(), insets.end(), [](const auto& side) { return std::get<1>(side) != std::get<2>(side); });
    if (anchorDiffers || insetDiffers)
        withCellGraphics(spec, [&](StyleGroup& g) {
            // A side whose inset was cleared is passed on as an empty value, which removes its
            // padding. Sides equal to the baseline aren't touched.
            for (const auto& [side, value, old] : insets)
                if (value != old)
                    styles.inset(g, QStringView(side), value);
            if (anchorDiffers) {
                const QString name = n.drawName(u"textarea-vertical-align");
                // The old value is removed first, so an anchor that is no longer set leaves no
                // attribute behind.
                g.set(name, std::nullopt);
                if (now.anchor)
                    g.set(name, odpTableAnchorName(*now.anchor));
            }
        });

    const std::array<std::tuple<const char16_t*, const model::StrokeProps*, const model::StrokeProps*>, 4> sides{{
        {u"border-left", cell.borderLeft.get(), before.borderLeft.get()},
        {u"border-top", cell.borderTop.get(), before.borderTop.get()},
        {u"border-right", cell.borderRight.get(), before.borderRight.get()},
        {u"border-bottom", cell.borderBottom.get(), before.borderBottom.get()},
    }};
    if (std::any_of(sides.begin(), sides.end(), [](const auto& side) { return !(*std::get<1>(side) == *std::get<2>(side)); })) {
        StyleGroup& borders = spec.group(u"paragraph-properties", n);
        const QString shorthand = n.foName(u"border");
        // The shorthand has to be spread over the sides before single sides change. With
        // fo:border="1pt solid #000000" and only the left side differing, top, right and bottom
        // receive that text and the loop below settles the left. Had the shorthand stayed, a
        // removed side would still draw its line.
        if (const std::optional<QString> all = borders.get(shorthand)) {
            borders.set(shorthand, std::nullopt);
            for (const auto& side : sides)
                if (!borders.get(n.foName(QStringView(std::get<0>(side)))))
                    borders.set(n.foName(QStringView(std::get<0>(side))), *all);
        }
        // An empty stroke removes the attribute, leaving the border to the template. A stroke that
        // is set but invisible, such as one with NoFill, is written as "none" and so overrides the
        // template's line.
        for (const auto& [side, stroke, old] : sides)
            if (!(*stroke == *old))
                borders.set(n.foName(QStringView(side)), stroke->isEmpty() ? std::nullopt
                                                                           : std::optional<QString>(borderText(
                                                                                 *stroke, strokeColor(*stroke))));
    }

    const model::TextLevelStyle& own = *cell.body->listStyle->styleAt(0);
    const model::TextLevelStyle& old = *before.body->listStyle->styleAt(0);
    // Left margin and indent are treated as a pair: a change in either turns on the writing of
    // margins, and the cell's own raw values for both are handed over.
    const bool margins =
        own.paragraph->marginLeft != old.paragraph->marginLeft || own.paragraph->indent != old.paragraph->indent;
    styles.paragraphProperties(spec, *old.paragraph, *own.paragraph, std::nullopt, own.paragraph->indent,
                               own.paragraph->marginLeft, margins);
    styles.textProperties(spec, *old.run, *own.run);
}

// Writes the complete look of a cell for a table without a template. Unlike cellOwnStyle it
// compares with nothing: fill, all four borders and the inherited text formatting are stated
// outright, as no template stands behind them.
void OdpPartWriter::cellStyle(StyleSpec& spec, const model::SlideObject& table, const model::TableCellData& cell,
                              const model::ResolvedBody* body, const model::Ref<model::TextLevelStyle>& inherited)
{
    OdfNames& n = *m_scope->names;
    StyleGroup graphics(n.loextName(u"graphic-properties"), QStringLiteral("graphic-properties"));
    // A cell without a fill is given an explicit NoFill in place of a missing setting.
    m_scope->styles->fill(graphics, cell.fill ? cell.fill : model::NoFill::instance());
    if (body) {
        // These values come from the resolved body, so each side has a number even where the cell
        // itself sets no inset.
        const model::ResolvedBodyProps& p = body->props;
        for (const auto& [side, value] : {std::pair<const char16_t*, int64_t>{u"padding-left", p.insetLeft},
                                          {u"padding-top", p.insetTop},
                                          {u"padding-right", p.insetRight},
                                          {u"padding-bottom", p.insetBottom}})
            graphics.set(n.foName(QStringView(side)), OdfUnits::cm(value));
        graphics.set(n.drawName(u"textarea-vertical-align"), odpTableAnchorName(p.anchor));
    }
    // Any earlier graphic properties are dropped before the new element is added, or the style
    // would hold two of them.
    std::erase_if(spec.extras, [](const XElementPtr& e) { return e->isNamed(kOdfLoextNs, u"graphic-properties"); });
    if (!graphics.isEmpty()) {
        std::vector<XNodePtr> kids(graphics.children.begin(), graphics.children.end());
        spec.extras.push_back(makeNode<XElement>(graphics.qualifiedName, kOdfLoextNs, graphics.attributes, std::move(kids)));
    }
    StyleGroup& borders = spec.group(u"paragraph-properties", n);
    for (const auto& [side, stroke] : {std::pair<const char16_t*, const model::StrokeProps*>{u"border-left", cell.borderLeft.get()},
                                       {u"border-top", cell.borderTop.get()},
                                       {u"border-right", cell.borderRight.get()},
                                       {u"border-bottom", cell.borderBottom.get()}})
        borders.set(n.foName(QStringView(side)), borderText(*stroke, strokeColor(*stroke)));
    // The cell's first level is laid over the defaults. tableElement works those out once and
    // passes them in for every cell; they are computed here only when the argument is null.
    const model::Ref<model::TextLevelStyle> own =
        model::TextLevelStyle::inherit(cell.body->listStyle->styleAt(0), *(inherited ? inherited : tableTextDefaults(table)));
    // Just these six paragraph properties are carried over; the left margin and indent are not.
    // Against the empty baseline, each one that is set gets written.
    model::ParagraphProps paragraph;
    paragraph.alignment = own->paragraph->alignment;
    paragraph.spaceBefore = own->paragraph->spaceBefore;
    paragraph.spaceAfter = own->paragraph->spaceAfter;
    paragraph.lineSpacing = own->paragraph->lineSpacing;
    paragraph.marginRight = own->paragraph->marginRight;
    paragraph.rtl = own->paragraph->rtl;
    m_scope->styles->paragraphProperties(spec, model::ParagraphProps(), paragraph);
    m_scope->styles->textProperties(spec, model::RunProps(), *own->run);
}

OdfNames::Attributes OdpPartWriter::cellSpans(const model::TableCellData& cell)
{
    OdfNames& n = *m_scope->names;
    OdfNames::Attributes spans;
    // A span of 1 needs no attribute, so a cell 2 columns wide and 1 row high gets only
    // number-columns-spanned. A covered cell gets neither, whatever spans it stores.
    if (!cell.covered) {
        if (cell.columnSpan > 1)
            spans.emplace_back(n.qualify(kOdfTableNs, u"number-columns-spanned"), QString::number(cell.columnSpan));
        if (cell.rowSpan > 1)
            spans.emplace_back(n.qualify(kOdfTableNs, u"number-rows-spanned"), QString::number(cell.rowSpan));
    }
    return spans;
}

XElementPtr OdpPartWriter::tableCell(const model::SlideObject& table, const model::TableModel& model, int row, int column,
                                     bool templated, const model::Ref<model::TextLevelStyle>& inherited)
{
    OdfNames& n = *m_scope->names;
    const model::TableCellData& cell = model.cellAt(row, column);
    const model::Ref<model::ResolvedBody> body = tableCellBody(table, row, column);
    StyleSpec cellSpec(QStringLiteral("table-cell"));
    // Under a template the cell carries only its own formatting; the
    // template gives the rest.
    if (templated)
        cellOwnStyle(cellSpec, cell, *model::TableCellData::defaultCell());
    else
        cellStyle(cellSpec, table, cell, body.get(), inherited);
    OdfNames::Attributes cellAttrs;
    // An empty spec gets no style name. Under a template that is the case for a cell that matches
    // the default one.
    if (!cellSpec.isEmpty())
        cellAttrs.emplace_back(n.qualify(kOdfTableNs, u"style-name"), m_scope->pool->nameFor(cellSpec));
    for (auto& span : cellSpans(cell))
        cellAttrs.push_back(std::move(span));
    std::vector<XNodePtr> content;
    // The paragraphs are built from a copy whose list style is emptied, because its first level
    // has already gone into the cell style above. The model's own cell stays unchanged.
    if (!cell.body->paragraphs().empty() && body) {
        model::TextBody plain = *cell.body;
        plain.listStyle = model::TextLevels::empty();
        content = paragraphs(plain, *body);
    }
    // Elements kept from an ODP source for this cell aren't written here, so the loss is reported
    // against the table.
    if (cell.extras.format() == model::SourceFormat::odp && !cell.extras.itemsFor(QStringLiteral("element")).empty())
        m_scope->loss(QStringLiteral("table"), table.id());
    // Covered cells are written too, since ODF wants an element for each grid position: a 2 by 2
    // merge gives one table-cell and three covered-table-cell elements.
    return n.element(kOdfTableNs, cell.covered ? u"covered-table-cell" : u"table-cell", std::move(cellAttrs),
                     std::move(content));
}

XElementPtr OdpPartWriter::tableElement(const model::SlideObject& table, const model::TableModel& model,
                                        bool templated)
{
    OdfNames& n = *m_scope->names;
    OdfNames::Attributes tableAttrs;
    if (templated && model.styleId)
        tableAttrs.emplace_back(n.qualify(kOdfTableNs, u"template-name"), *model.styleId);
    // Only bands that are on get an attribute; ODF takes a missing one as false.
    const auto band = [&](bool set, QStringView name) {
        if (set)
            tableAttrs.emplace_back(n.qualify(kOdfTableNs, name), QStringLiteral("true"));
    };
    band(model.bands.firstRow, u"use-first-row-styles");
    band(model.bands.lastRow, u"use-last-row-styles");
    band(model.bands.firstColumn, u"use-first-column-styles");
    band(model.bands.lastColumn, u"use-last-column-styles");
    band(model.bands.bandRows, u"use-banding-rows-styles");
    band(model.bands.bandColumns, u"use-banding-columns-styles");
    // Kept attributes go back only if they came from ODP, and only those in the table: prefix.
    // Names ending in :id are left out.
    if (model.extras.format() == model::SourceFormat::odp)
        for (const model::ExtraItem& item : model.extras.itemsFor(QStringLiteral("attribute")))
            if (item.name.startsWith(u"table:") && !item.name.endsWith(u":id"))
                putOrdered(tableAttrs, item.name, item.xml);
    // Worked out once for the whole table. Under a template it stays null, because cellOwnStyle
    // has no use for it.
    const model::Ref<model::TextLevelStyle> defaults = templated ? nullptr : tableTextDefaults(table);
    std::vector<XNodePtr> children;
    // ODF expects the column definitions ahead of the rows, one here for each width.
    for (const int64_t width : model.columnWidths)
        children.push_back(n.element(kOdfTableNs, u"table-column", {{n.qualify(kOdfTableNs, u"style-name"), columnStyle(width)}}));
    for (int r = 0; r < model.rowCount(); ++r) {
        std::vector<XNodePtr> cells;
        for (int c = 0; c < model.columnCount(); ++c)
            cells.push_back(tableCell(table, model, r, c, templated, defaults));
        // The row's height is read by index, so rowHeights must hold at least rowCount entries.
        children.push_back(n.element(kOdfTableNs, u"table-row",
                                     {{n.qualify(kOdfTableNs, u"style-name"), rowStyle(model.rowHeights[size_t(r)])}},
                                     std::move(cells)));
    }
    return n.element(kOdfTableNs, u"table", std::move(tableAttrs), std::move(children));
}

// Puts the frame together: the object's graphic style and base attributes, the owner's attributes,
// then position and size, around the table. The object must really be a TableObject, as the cast
// below doesn't check it.
XElementPtr OdpPartWriter::tableFrame(const model::SlideObject& object, const model::EmuFrame& frame, bool inSlide,
                                      const OdfNames::Attributes& ownerAttributes)
{
    OdfNames& n = *m_scope->names;
    const OdpPreparedTable prepared = tableModelFor(static_cast<const model::TableObject&>(object), frame);
    StyleSpec spec = graphicStyle(object);
    // The family is copied before spec is handed to styleNameOf, because baseAttributes needs it
    // afterwards.
    const QString family = spec.family;
    const auto styleName = styleNameOf(spec);
    OdfNames::Attributes attrs = baseAttributes(object, styleName, family, inSlide);
    attrs.insert(attrs.end(), ownerAttributes.begin(), ownerAttributes.end());
    const OdfNames::Attributes frameAttrs = frameAttributes(frame);
    attrs.insert(attrs.end(), frameAttrs.begin(), frameAttrs.end());
    // The table has to be the frame's first child; description and listeners follow it.
    std::vector<XNodePtr> frameChildren{tableElement(object, *prepared.model, prepared.templated)};
    for (XNodePtr& node : descAndListeners(object))
        frameChildren.push_back(std::move(node));
    return n.element(kOdfDrawNs, u"frame", std::move(attrs), std::move(frameChildren));
}

} // namespace pellavo::formats
