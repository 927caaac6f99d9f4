#include "formats/odp/patch/odp_table_patch.h"

#include "formats/odp/auto_style_pool.h"
#include "formats/odp/odf_names.h"
#include "formats/odp/odf_namespaces.h"
#include "formats/odp/odf_style_sheet.h"
#include "formats/odp/odp_anchors.h"
#include "formats/odp/odp_tables.h"
#include "formats/odp/write/odp_part_writer.h"
#include "formats/xml/xml_tree.h"
#include "model/geometry/emu_frame.h"
#include "model/objects/table_object.h"
#include "model/resolve/resolved_body.h"
#include "model/table/table_cell_data.h"
#include "model/table/table_model.h"
#include "model/table/table_style_def.h"
#include "model/text/text_body.h"
#include "model/text/text_levels.h"

#include <map>
#include <set>

namespace pellavo::formats {

namespace {

using TableModel = model::TableModel;

// An attribute of the table namespace, also on elements made in memory (whose
// attributes carry no namespace).
std::optional<QString> tableAttr(const XElement& e, QStringView local)
{
    return e.odfAttr(kOdfTableNs, local);
}

void putTableAttr(XElement& e, QStringView local, const QString& value, const QString& prefix)
{
    if (const XAttribute* memory = e.findMemoryAttribute(kOdfTableNs, local, prefix))
        e.putAttr(memory->name(), value);
    else
        e.setAttribute(kOdfTableNs, local, value, prefix);
}

void dropTableAttr(XElement& e, QStringView local, const QString& prefix)
{
    if (!e.removeAttribute(kOdfTableNs, local))
        if (const XAttribute* memory = e.findMemoryAttribute(kOdfTableNs, local, prefix))
            e.putAttr(memory->name(), std::nullopt);
}

void releaseName(AutoStylePool& pool, const QString& family, const std::optional<QString>& name)
{
    if (name && !name->isEmpty())
        pool.released.insert({family, *name});
}

void releaseTree(const OdpTablePatch::Context& context, const XElement& element)
{
    if (!context.release)
        return;
    context.release(element);
    for (const XElement* below : element.descendants())
        context.release(*below);
}

bool isCellElement(const XElement& e)
{
    return e.isNamed(kOdfTableNs, u"table-cell") || e.isNamed(kOdfTableNs, u"covered-table-cell");
}

model::EmuFrame tableFrameFor(OdpPartWriter& writer, const model::TableObject& table)
{
    return table.base().frame ? *table.base().frame : writer.frameOf(table);
}

bool sameCellFormat(const model::TableCellData& a, const model::TableCellData& b)
{
    const auto same = [](const auto& x, const auto& y) { return x == y || (x && y && *x == *y); };
    return same(a.fill, b.fill) && same(a.borderTop, b.borderTop) && same(a.borderLeft, b.borderLeft)
        && same(a.borderRight, b.borderRight) && same(a.borderBottom, b.borderBottom)
        && same(a.body->props, b.body->props) && same(a.body->listStyle, b.body->listStyle);
}

bool sameBodyContent(const model::TextBody& a, const model::TextBody& b)
{
    if (&a == &b || a.content == b.content)
        return true;
    const auto& x = a.paragraphs();
    const auto& y = b.paragraphs();
    return x.size() == y.size() && std::equal(x.begin(), x.end(), y.begin(), [](const auto& p, const auto& q) {
               return p == q || *p == *q;
           });
}

// The cell under the other element name, with its attributes (spans left out
// of a covered cell) and children, standing where the old one stood.
XElement* retagCell(XElement& old, bool covered, OdfNames& names)
{
    XElementPtr fresh = names.element(kOdfTableNs, covered ? u"covered-table-cell" : u"table-cell");
    const QString tablePrefix = names.prefixFor(kOdfTableNs);
    for (const XAttribute& attribute : old.attributes()) {
        if (attribute.isNamespaceDeclaration())
            continue;
        const bool tableNs = attribute.namespaceUri() == kOdfTableNs
            || (attribute.namespaceUri().isEmpty() && attribute.prefix() == tablePrefix);
        const QStringView local = attribute.localName();
        if (covered && tableNs && local.startsWith(u"number-") && local.endsWith(u"-spanned"))
            continue;
        fresh->putAttr(attribute.name(), attribute.currentValue().toString());
    }
    for (const XNodePtr& child : old.children()) {
        XNodePtr moved = old.remove(*child);
        fresh->append(std::move(moved));
    }
    XElement* out = fresh.get();
    if (XElement* parent = old.parent() ? old.parent()->tryAs<XElement>() : nullptr)
        parent->replaceChild(old, std::move(fresh));
    return out;
}

// A kept cell's paragraphs written anew from the edited cell.
void rewriteCellText(const OdpTablePatch::Context& context, XElement& cell, const model::TableObject& table,
                     const model::TableCellData& data, int row, int column)
{
    for (const XNodePtr& child : cell.children()) {
        const XElement* e = child->tryAs<XElement>();
        if (!e || e->namespaceUri() != kOdfTextNs)
            continue;
        releaseTree(context, *e);
        cell.remove(*child);
    }
    const model::Ref<model::ResolvedBody> body = context.writer->tableCellBody(table, row, column);
    if (!body || data.body->paragraphs().empty())
        return;
    model::TextBody plain = *data.body;
    plain.listStyle = model::TextLevels::empty();
    for (XNodePtr& node : context.writer->paragraphs(plain, *body))
        cell.append(std::move(node));
}

} // namespace

QString OdpTablePatch::cellKey(const QString& tableId, int row, int column)
{
    return QStringLiteral("cell:") + tableId + u':' + QString::number(row) + u':' + QString::number(column);
}

void OdpTablePatch::dropCellAnchors(OdpAnchors& anchors, const QString& tableId)
{
    const QString prefix = QStringLiteral("cell:") + tableId + u':';
    anchors.textContainers.eraseIf([&](const QString& key) { return key.startsWith(prefix); });
    anchors.paragraphs.eraseIf([&](const QString& key) { return key.startsWith(prefix); });
}

void OdpTablePatch::anchor(OdpAnchors& anchors, const QString& tableId, XElement& frame)
{
    XElement* table = frame.element(kOdfTableNs, u"table");
    if (!table)
        return;
    auto out = std::make_shared<OdpTableAnchor>();
    out->table = table;
    int i = 0;
    for (XElement* row : table->elements(kOdfTableNs, u"table-row")) {
        out->rows.push_back(row);
        std::vector<const XElement*> cells;
        std::vector<std::optional<QString>> styles;
        int j = 0;
        for (const XNodePtr& node : row->childNodes()) {
            const XElement* cell = node->tryAs<XElement>();
            if (!cell || !isCellElement(*cell))
                continue;
            cells.push_back(cell);
            styles.push_back(tableAttr(*cell, u"style-name"));
            const QString key = cellKey(tableId, i, j);
            anchors.textContainers.put(key, cell);
            anchors.paragraphs.erase(key);
            ++j;
        }
        out->cells.push_back(std::move(cells));
        out->styles.push_back(std::move(styles));
        ++i;
    }
    anchors.tables.put(tableId, std::move(out));
}

void OdpTablePatch::rewrite(const Context& context, const model::TableObject& after, XElement& frame)
{
    OdpPartWriter& writer = *context.writer;
    const OdpPreparedTable prepared = writer.tableModelFor(after, tableFrameFor(writer, after));
    XElementPtr fresh = writer.tableElement(after, *prepared.model, prepared.templated);
    XElement* old = nullptr;
    if (const auto* found = context.anchors->tables.find(after.id()); found && *found)
        old = const_cast<XElement*>((*found)->table);
    if (!old)
        old = frame.element(kOdfTableNs, u"table");
    if (old)
        releaseTree(context, *old);
    dropCellAnchors(*context.anchors, after.id());
    if (old && frame.indexOf(*old))
        frame.replaceChild(*old, std::move(fresh));
    else
        frame.insert(0, std::move(fresh));
    anchor(*context.anchors, after.id(), frame);
}

bool OdpTablePatch::patch(const Context& context, const model::TableObject& before, const model::TableObject& after,
                          XElement& frame)
{
    OdpAnchors& anchors = *context.anchors;
    const auto* found = anchors.tables.find(after.id());
    if (!found || !*found || !(*found)->table || after.model()->problem())
        return false;
    const OdpTableAnchor anchor = **found;
    OdpPartWriter& writer = *context.writer;
    OdfNames& names = *writer.scope().names;
    AutoStylePool& pool = *writer.scope().pool;
    const QString prefix = names.prefixFor(kOdfTableNs);
    auto* table = const_cast<XElement*>(anchor.table);
    const QString& id = after.id();

    // A replacement picture of the old table is never kept.
    for (XElement* image : frame.elements(kOdfDrawNs, u"image").toVector()) {
        releaseTree(context, *image);
        frame.remove(*image);
    }

    const TableModel& rawBefore = *before.model();
    const TableModel& rawAfter = *after.model();
    const bool styleChanged = !(rawBefore.style == rawAfter.style
                                || (rawBefore.style && rawAfter.style && *rawBefore.style == *rawAfter.style))
        || rawBefore.styleId != rawAfter.styleId;
    const bool bandsChanged = !(rawBefore.bands == rawAfter.bands);
    const OdpPreparedTable oldPrepared = writer.tableModelFor(before, tableFrameFor(writer, before));
    const OdpPreparedTable newPrepared = writer.tableModelFor(after, tableFrameFor(writer, after));
    // Under a template of the package the cells hold only their own
    // formatting, and another template of the package is only another name.
    const bool templated = newPrepared.templated;
    const bool bakedStyle = !templated && rawAfter.style != nullptr;
    const TableModel& oldModel = *oldPrepared.model;
    const TableModel& newModel = *newPrepared.model;
    const bool sameRows = oldModel.rowCount() == newModel.rowCount();
    const bool sameColumns = oldModel.columnCount() == newModel.columnCount();
    const bool sameShape = sameRows && sameColumns;
    bool flat = true;
    for (const XElement* row : anchor.rows)
        flat = flat && row->parent() == table;
    if ((!sameRows && !sameColumns) || !flat || (styleChanged && !templated)
        || (bakedStyle && (bandsChanged || !sameShape))) {
        rewrite(context, after, frame);
        return true;
    }
    const model::TableCorrespondence lines = TableModel::correspondence(oldModel, newModel);

    if (templated && rawBefore.styleId != rawAfter.styleId)
        putTableAttr(*table, u"template-name", *rawAfter.styleId, prefix);

    if (bandsChanged) {
        const std::pair<bool, const char16_t*> bands[] = {
            {rawAfter.bands.firstRow, u"use-first-row-styles"},   {rawAfter.bands.lastRow, u"use-last-row-styles"},
            {rawAfter.bands.firstColumn, u"use-first-column-styles"}, {rawAfter.bands.lastColumn, u"use-last-column-styles"},
            {rawAfter.bands.bandRows, u"use-banding-rows-styles"}, {rawAfter.bands.bandColumns, u"use-banding-columns-styles"},
        };
        for (const auto& [set, name] : bands) {
            if (set)
                putTableAttr(*table, name, QStringLiteral("true"), prefix);
            else
                dropTableAttr(*table, name, prefix);
        }
    }

    // Columns.
    bool rebuildColumns = !sameShape;
    for (int j = 0; !rebuildColumns && j < newModel.columnCount(); ++j)
        rebuildColumns = newModel.columnWidths[size_t(j)] != oldModel.columnWidths[size_t(j)];
    if (rebuildColumns) {
        for (size_t r = 0; r < anchor.cells.size(); ++r)
            for (size_t c = 0; c < anchor.cells[r].size(); ++c) {
                auto* cell = const_cast<XElement*>(anchor.cells[r][c]);
                const std::optional<QString>& style =
                    r < anchor.styles.size() && c < anchor.styles[r].size() ? anchor.styles[r][c] : std::nullopt;
                if (cell && !tableAttr(*cell, u"style-name") && style)
                    putTableAttr(*cell, u"style-name", *style, prefix);
            }
        for (const XElement* row : anchor.rows) {
            releaseName(pool, QStringLiteral("table-cell"), tableAttr(*row, u"default-cell-style-name"));
            dropTableAttr(*const_cast<XElement*>(row), u"default-cell-style-name", prefix);
        }
        std::vector<XElement*> columns;
        for (const XNodePtr& node : table->childNodes())
            if (const XElement* e = node->tryAs<XElement>(); e && e->namespaceUri() == kOdfTableNs
                && (e->localName() == u"table-column" || e->localName() == u"table-columns"
                    || e->localName() == u"table-header-columns" || e->localName() == u"table-column-group"))
                columns.push_back(const_cast<XElement*>(e));
        size_t at = columns.empty() ? 0 : table->indexOf(*columns.front()).value_or(0);
        for (XElement* column : columns) {
            releaseTree(context, *column);
            const auto releaseColumn = [&pool](const XElement& e) {
                releaseName(pool, QStringLiteral("table-column"), tableAttr(e, u"style-name"));
                releaseName(pool, QStringLiteral("table-cell"), tableAttr(e, u"default-cell-style-name"));
            };
            releaseColumn(*column);
            for (const XElement* below : column->descendants())
                releaseColumn(*below);
            table->remove(*column);
        }
        for (const int64_t width : newModel.columnWidths)
            table->insert(at++, names.element(kOdfTableNs, u"table-column",
                                               {{names.qualify(kOdfTableNs, u"style-name"), writer.columnStyle(width)}}));
    }

    // Cell anchors leave their old positions; paragraph maps travel with the cells.
    std::map<std::pair<int, int>, std::map<int, const XElement*>> keptParagraphs;
    for (size_t r = 0; r < anchor.cells.size(); ++r)
        for (size_t c = 0; c < anchor.cells[r].size(); ++c) {
            const QString key = cellKey(id, int(r), int(c));
            anchors.textContainers.erase(key);
            if (const auto* paragraphs = anchors.paragraphs.find(key)) {
                keptParagraphs[{int(r), int(c)}] = *paragraphs;
                anchors.paragraphs.erase(key);
            }
        }

    struct NewRow {
        XElement* element = nullptr;
        XElementPtr made; // a new row, not yet in the table
        std::vector<XNodePtr> cells;
    };
    std::vector<NewRow> rows;
    std::set<const XElement*> kept;
    auto next = std::make_shared<OdpTableAnchor>();
    next->table = table;
    for (int i = 0; i < newModel.rowCount(); ++i) {
        NewRow row;
        // The old row this one keeps, or -1 for a new row.
        const std::optional<int> line = lines.rows[size_t(i)];
        const int from = line && size_t(*line) < anchor.rows.size() ? *line : -1;
        const int64_t height = newModel.rowHeights[size_t(i)];
        if (from >= 0) {
            row.element = const_cast<XElement*>(anchor.rows[size_t(from)]);
            if (oldModel.rowHeights[size_t(from)] != height) {
                releaseName(pool, QStringLiteral("table-row"), tableAttr(*row.element, u"style-name"));
                putTableAttr(*row.element, u"style-name", writer.rowStyle(height), prefix);
            }
        } else {
            row.made = names.element(kOdfTableNs, u"table-row",
                                     {{names.qualify(kOdfTableNs, u"style-name"), writer.rowStyle(height)}});
            row.element = row.made.get();
        }
        std::vector<const XElement*> cellList;
        std::vector<std::optional<QString>> styleList;
        for (int j = 0; j < newModel.columnCount(); ++j) {
            const std::optional<int> column = lines.columns[size_t(j)];
            XElement* old = nullptr;
            if (from >= 0 && column && size_t(*column) < anchor.cells[size_t(from)].size())
                old = const_cast<XElement*>(anchor.cells[size_t(from)][size_t(*column)]);
            const model::TableCellData& cell = newModel.cellAt(i, j);
            const QString key = cellKey(id, i, j);
            std::optional<QString> style;
            XElement* element = nullptr;
            if (!old) {
                XElementPtr made = writer.tableCell(after, newModel, i, j, templated);
                style = tableAttr(*made, u"style-name");
                element = made.get();
                if (sameShape)
                    row.element->append(std::move(made));
                else
                    row.cells.push_back(std::move(made));
            } else {
                kept.insert(old);
                const model::TableCellData& base = oldModel.cellAt(from, *column);
                if (base.covered != cell.covered) {
                    old = retagCell(*old, cell.covered, names);
                    kept.insert(old);
                }
                element = old;
                dropTableAttr(*old, u"number-columns-spanned", prefix);
                dropTableAttr(*old, u"number-rows-spanned", prefix);
                for (const auto& [name, value] : writer.cellSpans(cell))
                    putTableAttr(*old, QStringView(name).mid(name.indexOf(u':') + 1), value, prefix);
                if (size_t(from) < anchor.styles.size() && size_t(*column) < anchor.styles[size_t(from)].size())
                    style = anchor.styles[size_t(from)][size_t(*column)];
                if (!sameCellFormat(base, cell)) {
                    StyleSpec spec(QStringLiteral("table-cell"));
                    if (const OdfStyle* existing =
                            anchors.sheet ? anchors.sheet->styleOf(u"table-cell", style, context.inContent) : nullptr;
                        existing && existing->scope != OdfStyleScope::named)
                        spec = StyleSpec::fromElement(*existing->element);
                    if (templated) {
                        writer.cellOwnStyle(spec, cell, base);
                    } else {
                        const model::Ref<model::ResolvedBody> body = writer.tableCellBody(after, i, j);
                        writer.cellStyle(spec, after, cell, body.get());
                    }
                    if (style && tableAttr(*old, u"style-name") == style)
                        releaseName(pool, QStringLiteral("table-cell"), style);
                    style = pool.nameFor(spec);
                    putTableAttr(*old, u"style-name", *style, prefix);
                }
                if (const auto paragraphs = keptParagraphs.find({from, *column}); paragraphs != keptParagraphs.end())
                    anchors.paragraphs.put(key, paragraphs->second);
                if (!sameBodyContent(*base.body, *cell.body)) {
                    if (context.paragraphs)
                        context.paragraphs(key, *old, *base.body, *cell.body, i, j);
                    else
                        rewriteCellText(context, *old, after, cell, i, j);
                }
                if (!sameShape)
                    row.cells.emplace_back(old);
            }
            anchors.textContainers.put(key, element);
            cellList.push_back(element);
            styleList.push_back(style);
        }
        if (sameShape && row.made)
            table->append(std::move(row.made));
        next->rows.push_back(row.element);
        next->cells.push_back(std::move(cellList));
        next->styles.push_back(std::move(styleList));
        rows.push_back(std::move(row));
    }

    if (!sameShape) {
        size_t at = anchor.rows.empty() ? table->childCount()
                                        : table->indexOf(*anchor.rows.front()).value_or(table->childCount());
        std::set<const XElement*> newRows;
        for (const NewRow& row : rows)
            newRows.insert(row.element);
        // Kept cells are held by the new rows' lists while they are out.
        for (const XElement* oldRow : anchor.rows) {
            auto* element = const_cast<XElement*>(oldRow);
            for (const XNodePtr& node : element->children()) {
                const XElement* cell = node->tryAs<XElement>();
                if (!cell || !isCellElement(*cell))
                    continue;
                if (!kept.count(cell))
                    releaseTree(context, *cell);
                element->remove(*node);
            }
            if (!newRows.count(element))
                releaseName(pool, QStringLiteral("table-row"), tableAttr(*element, u"style-name"));
        }
        std::vector<XNodePtr> held;
        for (const XElement* oldRow : anchor.rows)
            held.push_back(table->remove(*const_cast<XElement*>(oldRow)));
        for (NewRow& row : rows) {
            for (XNodePtr& cell : row.cells)
                row.element->append(std::move(cell));
            table->insert(at++, row.made ? XNodePtr(std::move(row.made)) : XNodePtr(row.element));
        }
    }
    anchors.tables.put(id, std::move(next));
    return true;
}

} // namespace pellavo::formats
