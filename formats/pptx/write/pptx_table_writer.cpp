/*
 * Builds the XML tree of a table from a model in PPTX form, from the graphic frame through a:tbl,
 * its grid and rows down to the text and properties of each cell. graphicFrame puts the object
 * through PptxTableForm first, and everything below reads that prepared model, with one owner
 * lookup handed down for merged cells. Each level combines values from the model with kept extras:
 * attributes are filtered so that their prefixes resolve, and elements are parsed from their
 * stored text. Where an element mixes both sources among its children, ordered() sorts them into
 * schema order before they are attached.
 */
#include "formats/pptx/write/pptx_table_writer.h"

#include "formats/xml/xml_tree_reader.h"

#include "formats/pptx/pptx_names.h"
#include "formats/pptx/pptx_table_xml.h"
#include "formats/pptx/pptx_xml.h"
#include "formats/pptx/write/pptx_part_writer.h"
#include "formats/pptx/write/pptx_table_form.h"
#include "formats/pptx/write/pptx_write.h"
#include "formats/xml/xml_part.h"

#include "model/base/text_form.h"
#include "model/geometry/emu_frame.h"
#include "model/objects/table_object.h"
#include "model/table/table_grid.h"
#include "model/table/table_model.h"
#include "model/text/text_body.h"

#include <algorithm>
#include <array>

namespace pellavo::formats {

using model::ExtraItem;
using model::TableCellData;
using model::TableModel;

namespace {

const QString kTableOne = QStringLiteral("1");

// The items of extras under key; none unless the extras came from PPTX.
std::vector<ExtraItem> keptTableItems(const model::Extras& extras, QStringView key)
{
    // Foreign extras give an empty list, so callers can loop over the result without checking the
    // format themselves.
    std::vector<ExtraItem> out;
    if (extras.format() != model::SourceFormat::pptx)
        return out;
    for (const ExtraItem& item : extras.items())
        if (item.key == key)
            out.push_back(item);
    return out;
}

// The elements of the element items, those that no longer parse left out.
void appendKeptElements(std::vector<XElementPtr>& out, const std::vector<ExtraItem>& items, QStringView key)
{
    for (const ExtraItem& item : items)
        if (item.key == key)
            if (XElementPtr element = parseXmlFragment(item.xml))
                out.push_back(std::move(element));
}

// Moves the element pointers into the node type that element children are made of; the given
// vector is used up.
std::vector<XNodePtr> tableNodes(std::vector<XElementPtr> elements)
{
    return {std::make_move_iterator(elements.begin()), std::make_move_iterator(elements.end())};
}

bool attributeListHas(const XElement::AttributeList& attributes, const QString& name)
{
    return std::any_of(attributes.begin(), attributes.end(), [&](const auto& a) { return a.first == name; });
}

// Ties the prefix check to the root element being written: an attribute whose prefix is not
// declared there would make the XML malformed for a namespace-aware reader.
bool isWritableAttribute(const PptxNames& names, const QString& name)
{
    return PptxTableWriter::canCarryAttribute(names.root(), name);
}

// A kept fill of a:tcPr, which the model's own fill replaces.
bool isKeptFill(const ExtraItem& item)
{
    // Compares the local name only. For "a:solidFill" the colon is at 1, so the view starts at 2;
    // without a colon lastIndexOf gives -1 and the view starts at 0, the whole name.
    const QStringView local = QStringView(item.name).mid(item.name.lastIndexOf(u':') + 1);
    static const std::array<QStringView, 6> fills{u"noFill", u"solidFill", u"gradFill",
                                                  u"blipFill", u"pattFill", u"grpFill"};
    return std::find(fills.begin(), fills.end(), local) != fills.end();
}

} // namespace

// ---------------------------------------------------------------- frame and table

XElementPtr PptxTableWriter::graphicFrame(const model::TableObject& object)
{
    // Must come first: the frame size and the XML below are both taken from this prepared model,
    // not from the object's own.
    const model::Ref<TableModel> model = PptxTableForm::of(object);
    // The position stays that of the object, but the size is the sum of the column widths and row
    // heights, so that the frame and the grid inside it agree.
    const model::EmuFrame frame = object.base().frameOrZero().copyWith(
        {.width = model->totalWidth(), .height = model->totalHeight()});
    PptxNames& names = m_writer.names();

    // Grouping is locked for every table, as PowerPoint does not allow a table in a group; moving
    // and resizing are locked only for a locked object.
    XElement::AttributeList locks{{QStringLiteral("noGrp"), kTableOne}};
    if (object.base().locked) {
        locks.emplace_back(QStringLiteral("noMove"), kTableOne);
        locks.emplace_back(QStringLiteral("noResize"), kTableOne);
    }
    XElementPtr nonVisual = names.p(
        u"nvGraphicFramePr", {},
        {m_writer.drawingProps(object), names.p(u"cNvGraphicFramePr", {}, {names.a(u"graphicFrameLocks", locks)}),
         names.p(u"nvPr")});
    XElementPtr graphic = names.a(
        u"graphic", {},
        {names.a(u"graphicData", {{QStringLiteral("uri"), PptxNamespaces::table}}, {table(*model)})});
    return names.p(u"graphicFrame", {},
                   {std::move(nonVisual), m_writer.write().xfrm(frame, nullptr, true), std::move(graphic)});
}

XElementPtr PptxTableWriter::table(const TableModel& model)
{
    // Worked out once for the whole table and passed down, as each covered cell needs the position
    // of its owner.
    const model::TableOwners& owners = model::TableGrid::ownersOf(model);
    std::vector<XNodePtr> children;
    // The schema fixes the order: properties, then the grid, then the rows. Kept elements of the
    // table follow after the last row.
    children.push_back(tableProperties(model));
    std::vector<XNodePtr> columns;
    for (int j = 0; j < model.columnCount(); ++j)
        columns.push_back(gridColumn(model, j));
    children.push_back(m_writer.names().a(u"tblGrid", {}, std::move(columns)));
    for (int i = 0; i < model.rowCount(); ++i)
        children.push_back(row(model, i, owners));
    std::vector<XElementPtr> kept;
    appendKeptElements(kept, keptTableItems(model.extras, u"tbl/el"), u"tbl/el");
    for (auto& element : kept)
        children.push_back(std::move(element));
    return m_writer.names().a(u"tbl", {}, std::move(children));
}

// Expects one of the six attribute names of a:tblPr. The first five are tested by name and the
// last return answers for "bandCol", so any other name would get the column banding flag as well.
bool pptxBandFlag(const model::TableBands& bands, QStringView attributeName)
{
    if (attributeName == u"firstRow")
        return bands.firstRow;
    if (attributeName == u"lastRow")
        return bands.lastRow;
    if (attributeName == u"firstCol")
        return bands.firstColumn;
    if (attributeName == u"lastCol")
        return bands.lastColumn;
    if (attributeName == u"bandRow")
        return bands.bandRows;
    return bands.bandColumns;
}

PptxNames& PptxTableWriter::names() const
{
    return m_writer.names();
}

XElementPtr PptxTableWriter::tableProperties(const TableModel& model)
{
    XElement::AttributeList attributes;
    // Only flags that are set are written, since an absent one means false.
    for (const QString& name : {QStringLiteral("firstRow"), QStringLiteral("lastRow"), QStringLiteral("firstCol"),
                                QStringLiteral("lastCol"), QStringLiteral("bandRow"), QStringLiteral("bandCol")})
        if (pptxBandFlag(model.bands, name))
            attributes.emplace_back(name, kTableOne);
    // A kept attribute named like a band flag replaces it in place (the
    // element keeps the first place and the last value of a name).
    for (const ExtraItem& item : keptTableItems(model.extras, u"tblPr"))
        if (isWritableAttribute(m_writer.names(), item.name))
            attributes.emplace_back(item.name, item.xml);

    // Kept elements are added before the style name and may belong on either side of it; ordered()
    // puts them in place by the a:tblPr order.
    std::vector<XElementPtr> children;
    appendKeptElements(children, keptTableItems(model.extras, u"tblPr/el"), u"tblPr/el");
    // An absent and an empty style name are treated alike, so a table with the no-style marker
    // names no style at all.
    if (model.styleId && !model.styleId->isEmpty()) {
        XElementPtr styleId = m_writer.names().a(u"tableStyleId");
        styleId->setText(*model.styleId);
        children.push_back(std::move(styleId));
    }
    return m_writer.names().a(u"tblPr", std::move(attributes),
                              tableNodes(ordered(std::move(children), PptxTableXml::tblPr())));
}

// ---------------------------------------------------------------- grid and rows

XElementPtr PptxTableWriter::gridColumn(const TableModel& model, int column)
{
    std::vector<model::Ref<TableCellData>> cells;
    cells.reserve(model.rows.size());
    // A row too short for this column is passed over instead of being read past its end.
    for (const auto& cellsOfRow : model.rows)
        if (size_t(column) < cellsOfRow.size())
            cells.push_back(cellsOfRow[size_t(column)]);
    // No fallback is given here, because the prepared model already has the column's items on each
    // of its cells.
    const std::vector<ExtraItem> items = PptxTableForm::lineExtras(cells, u"gridCol", u"gridCol/el");

    // The width comes from the model, so a kept "w" is skipped below: it would otherwise override
    // a width changed since reading. The column must have an entry in columnWidths.
    XElement::AttributeList attributes{
        {QStringLiteral("w"), model::intText(model.columnWidths[size_t(column)])}};
    for (const ExtraItem& item : items)
        if (item.key == u"gridCol" && item.name != u"w" && isWritableAttribute(m_writer.names(), item.name))
            attributes.emplace_back(item.name, item.xml);
    std::vector<XElementPtr> children;
    appendKeptElements(children, items, u"gridCol/el");
    return m_writer.names().a(u"gridCol", std::move(attributes), tableNodes(std::move(children)));
}

XElementPtr PptxTableWriter::row(const TableModel& model, int row, const model::TableOwners& owners)
{
    // As for columns, the row's items are read from its cells, and a kept "h" gives way to the
    // model's height.
    const std::vector<ExtraItem> items = PptxTableForm::lineExtras(model.rows[size_t(row)], u"tr", u"tr/el");
    XElement::AttributeList attributes{{QStringLiteral("h"), model::intText(model.rowHeights[size_t(row)])}};
    for (const ExtraItem& item : items)
        if (item.key == u"tr" && item.name != u"h" && isWritableAttribute(m_writer.names(), item.name))
            attributes.emplace_back(item.name, item.xml);

    std::vector<XNodePtr> children;
    // One a:tc is written for every grid column, including covered positions, so each row has as
    // many cells as a:tblGrid has columns.
    for (int j = 0; j < model.columnCount(); ++j)
        children.push_back(cell(model, row, j, owners));
    std::vector<XElementPtr> kept;
    appendKeptElements(kept, items, u"tr/el");
    for (auto& element : kept)
        children.push_back(std::move(element));
    return m_writer.names().a(u"tr", std::move(attributes), std::move(children));
}

// An owner states how far it reaches, a covered cell states from which direction it is covered.
// For a block of 2 by 2 at row 0, column 0, the owner gets rowSpan 2 and gridSpan 2, the cell to
// its right hMerge, the cell below vMerge, and the diagonal one both.
XElement::AttributeList pptxCellSpanAttributes(const TableModel& model, int row, int column,
                                               const model::TableOwners& owners)
{
    XElement::AttributeList attributes;
    const TableCellData& cell = model.cellAt(row, column);
    if (!cell.covered) {
        // A span of 1 is the default and is left out, so an unmerged cell gets no attributes here.
        if (cell.rowSpan > 1)
            attributes.emplace_back(QStringLiteral("rowSpan"), model::intText(cell.rowSpan));
        if (cell.columnSpan > 1)
            attributes.emplace_back(QStringLiteral("gridSpan"), model::intText(cell.columnSpan));
        return attributes;
    }
    const model::CellPosition owner = owners.at(row, column);
    // Right of the owner's column means covered horizontally, below its row covered vertically;
    // the two tests are independent because a cell can be both.
    if (column > owner.column)
        attributes.emplace_back(QStringLiteral("hMerge"), kTableOne);
    if (row > owner.row)
        attributes.emplace_back(QStringLiteral("vMerge"), kTableOne);
    return attributes;
}

// ---------------------------------------------------------------- cells

XElementPtr PptxTableWriter::cell(const TableModel& model, int row, int column, const model::TableOwners& owners)
{
    const TableCellData& data = model.cellAt(row, column);
    XElement::AttributeList attributes = pptxCellSpanAttributes(model, row, column, owners);
    for (const ExtraItem& item : keptTableItems(data.extras, u"tc"))
        if (isWritableAttribute(m_writer.names(), item.name))
            attributes.emplace_back(item.name, item.xml);

    std::vector<XNodePtr> children;
    // The text body must precede the cell properties in a:tc, and the kept elements come after
    // both.
    children.push_back(cellBody(data));
    children.push_back(cellProperties(data));
    std::vector<XElementPtr> kept;
    appendKeptElements(kept, keptTableItems(data.extras, u"tc/el"), u"tc/el");
    for (auto& element : kept)
        children.push_back(std::move(element));
    return m_writer.names().a(u"tc", std::move(attributes), std::move(children));
}

XElementPtr PptxTableWriter::cellBody(const TableCellData& cell)
{
    PptxNames& names = m_writer.names();
    XElementPtr bodyPr;
    // The first kept a:bodyPr that still parses is used and the rest are ignored; if none does, an
    // empty one is written, as a:txBody requires the element. The model's anchor and insets do not
    // go here but into a:tcPr.
    for (const ExtraItem& item : keptTableItems(cell.extras, u"bodyPr"))
        if ((bodyPr = parseXmlFragment(item.xml)))
            break;
    if (!bodyPr)
        bodyPr = names.a(u"bodyPr");

    std::vector<XNodePtr> children;
    children.push_back(std::move(bodyPr));
    children.push_back(names.a(u"lstStyle", {}, m_writer.write().levelStyles(*cell.body->listStyle)));
    for (const auto& paragraph : cell.body->paragraphs())
        children.push_back(m_writer.paragraph(*paragraph));
    // Covers a model that did not go through fitBody: a:txBody without a paragraph is invalid and
    // PowerPoint may refuse or repair such a file.
    if (cell.body->paragraphs().empty())
        children.push_back(names.a(u"p"));
    return names.a(u"txBody", {}, std::move(children));
}

XElementPtr PptxTableWriter::cellProperties(const TableCellData& cell)
{
    PptxWrite& write = m_writer.write();
    PptxNames& names = m_writer.names();
    const std::vector<ExtraItem> items = keptTableItems(cell.extras, u"tcPr");
    const std::vector<ExtraItem> elementItems = keptTableItems(cell.extras, u"tcPr/el");

    // Margins and anchor from the model win over kept attributes of the same name.
    XElement::AttributeList attributes = PptxWrite::cellMargins(*cell.body->props);
    for (const ExtraItem& item : items)
        if (!attributeListHas(attributes, item.name) && isWritableAttribute(names, item.name))
            attributes.emplace_back(item.name, item.xml);

    // Stays null when the model has no fill, and in that case a kept fill element is still written
    // below. Otherwise the model's fill takes its place, so there are never two from these
    // sources.
    XElementPtr fill = cell.fill ? write.fill(*cell.fill) : nullptr;

    std::vector<XElementPtr> children;
    // Pairs each element name with a pointer to the border's Ref, which lets one loop handle all
    // four sides without copying the Refs.
    const std::array<std::pair<QStringView, const model::Ref<model::StrokeProps>*>, 4> sides{{
        {u"lnL", &cell.borderLeft},
        {u"lnR", &cell.borderRight},
        {u"lnT", &cell.borderTop},
        {u"lnB", &cell.borderBottom},
    }};
    for (const auto& [name, border] : sides) {
        const model::StrokeProps& stroke = **border;
        // An unset border writes nothing and leaves the line to the table style. An explicit no
        // line has a fill set, so it is not empty and does get its element.
        if (!stroke.isEmpty())
            children.push_back(names.a(name, PptxWrite::lineAttributes(stroke), write.lineChildren(stroke)));
    }
    for (const ExtraItem& item : elementItems) {
        if (fill && isKeptFill(item))
            continue;
        if (XElementPtr element = parseXmlFragment(item.xml))
            children.push_back(std::move(element));
    }
    // Added last only for convenience: ordered() moves it between the lines and whatever the
    // a:tcPr order puts after the fill.
    if (fill)
        children.push_back(std::move(fill));
    return names.a(u"tcPr", std::move(attributes), tableNodes(ordered(std::move(children), PptxTableXml::tcPr())));
}

// ---------------------------------------------------------------- helpers

bool PptxTableWriter::canCarryAttribute(const XElement* root, const QString& name)
{
    // Kept names come from stored extras, so one that is not a valid qualified name is dropped
    // before it can spoil the element.
    if (!XmlTreeReader::isQualifiedName(name))
        return false;
    const QStringView prefix = detail::prefixPart(name);
    // Unprefixed names need no declaration, and the xml prefix is bound by the XML standard
    // itself.
    if (prefix.isEmpty() || prefix == u"xml")
        return true;
    // With a root at hand, its declarations decide. Without one, only the prefixes a, r and p are
    // accepted: "r:id" passes, "p14:id" does not.
    if (root)
        return !root->namespaceOf(prefix).isEmpty();
    return prefix == u"a" || prefix == u"r" || prefix == u"p";
}

// Sorts by place in the given order, matching namespace and local name so that the prefix used
// does not matter. Elements not listed rank after all the others. With three names in the order,
// an unlisted element, the third and the first get ranks 3, 2 and 0 and come out as first, third,
// unlisted.
std::vector<XElementPtr> PptxTableWriter::ordered(std::vector<XElementPtr> elements, XOrder order)
{
    const auto rankOf = [order](const XElement& element) {
        for (size_t i = 0; i < order.size(); ++i)
            if (element.namespaceUri() == order[i].namespaceUri && element.localName() == order[i].localName)
                return i;
        return order.size();
    };
    std::vector<std::pair<size_t, XElementPtr>> ranked;
    ranked.reserve(elements.size());
    for (auto& element : elements)
        ranked.emplace_back(rankOf(*element), std::move(element));
    // Stability matters: elements of equal rank, such as several unlisted ones, keep the order in
    // which they were added.
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<XElementPtr> out;
    out.reserve(ranked.size());
    for (auto& [rank, element] : ranked)
        out.push_back(std::move(element));
    return out;
}

} // namespace pellavo::formats
