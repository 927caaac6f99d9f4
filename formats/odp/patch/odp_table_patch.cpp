#include "formats/odp/patch/odp_table_patch.h"

#include "formats/odp/auto_style_pool.h"
#include "formats/odp/odf_names.h"
#include "formats/odp/odf_namespaces.h"
#include "formats/odp/odf_style_sheet.h"
#include "formats/odp/odp_anchors.h"
#include "formats/odp/odp_tables.h"
#include "formats/odp/write/odp_part_writer.h"
#include "formats/xml/xml_tree.h"
#include "model/base/invariant.h"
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

namespace {

// One in-place patch of a table element: the models before and after as the
// writer prepares them, and the steps that carry kept rows and cells over.
class TableElementPatch {
public:
    TableElementPatch(const OdpTablePatch::Context& context, const model::TableObject& before,
                      const model::TableObject& after, const OdpTableAnchor& anchor)
        : m_context(context),
          m_anchors(*context.anchors),
          m_writer(*context.writer),
          m_names(*m_writer.scope().names),
          m_pool(*m_writer.scope().pool),
          m_prefix(m_names.prefixFor(kOdfTableNs)),
          m_anchor(anchor),
          m_table(const_cast<XElement*>(anchor.table)),
          m_after(after),
          m_id(after.id()),
          m_rawBefore(*before.model()),
          m_rawAfter(*after.model()),
          m_oldPrepared(m_writer.tableModelFor(before, tableFrameFor(m_writer, before))),
          m_newPrepared(m_writer.tableModelFor(after, tableFrameFor(m_writer, after))),
          m_oldModel(*m_oldPrepared.model),
          m_newModel(*m_newPrepared.model),
          // Under a template of the package the cells hold only their own
          // formatting, and another template of the package is only another name.
          m_templated(m_newPrepared.templated),
          m_sameShape(m_oldModel.rowCount() == m_newModel.rowCount()
                      && m_oldModel.columnCount() == m_newModel.columnCount())
    {
    }

    // Whether the change has no in-place form: both dimensions changed, rows
    // grouped under other elements, or a baked table style that changed.
    [[nodiscard]] bool needsRewrite() const
    {
        const bool styleChanged = !(m_rawBefore.style == m_rawAfter.style
                                    || (m_rawBefore.style && m_rawAfter.style && *m_rawBefore.style == *m_rawAfter.style))
            || m_rawBefore.styleId != m_rawAfter.styleId;
        const bool bakedStyle = !m_templated && m_rawAfter.style != nullptr;
        const bool sameRows = m_oldModel.rowCount() == m_newModel.rowCount();
        const bool sameColumns = m_oldModel.columnCount() == m_newModel.columnCount();
        bool flat = true;
        for (const XElement* row : m_anchor.rows)
            flat = flat && row->parent() == m_table;
        return (!sameRows && !sameColumns) || !flat || (styleChanged && !m_templated)
            || (bakedStyle && (bandsChanged() || !m_sameShape));
    }

    void run()
    {
        const model::TableCorrespondence lines = TableModel::correspondence(m_oldModel, m_newModel);
        PELLAVO_ASSERT(lines.rows.size() == size_t(m_newModel.rowCount())
                           && lines.columns.size() == size_t(m_newModel.columnCount()),
                       "the correspondence has a line for each of the edited table's");
        writeTemplateAndBands();
        rebuildColumnsIfResized();
        liftCellAnchors();
        auto next = std::make_shared<OdpTableAnchor>();
        next->table = m_table;
        for (int i = 0; i < m_newModel.rowCount(); ++i)
            placeRow(i, lines, *next);
        if (!m_sameShape)
            reorderRows();
        m_anchors.tables.put(m_id, std::move(next));
    }

private:
    struct NewRow {
        XElement* element = nullptr;
        XElementPtr made; // a new row, not yet in the table
        std::vector<XNodePtr> cells;
    };

    [[nodiscard]] bool bandsChanged() const { return !(m_rawBefore.bands == m_rawAfter.bands); }

    void writeTemplateAndBands()
    {
        if (m_templated && m_rawBefore.styleId != m_rawAfter.styleId)
            putTableAttr(*m_table, u"template-name", *m_rawAfter.styleId, m_prefix);
        if (!bandsChanged())
            return;
        const model::TableBands& after = m_rawAfter.bands;
        const std::pair<bool, const char16_t*> bands[] = {
            {after.firstRow, u"use-first-row-styles"},   {after.lastRow, u"use-last-row-styles"},
            {after.firstColumn, u"use-first-column-styles"}, {after.lastColumn, u"use-last-column-styles"},
            {after.bandRows, u"use-banding-rows-styles"}, {after.bandColumns, u"use-banding-columns-styles"},
        };
        for (const auto& [set, name] : bands) {
            if (set)
                putTableAttr(*m_table, name, QStringLiteral("true"), m_prefix);
            else
                dropTableAttr(*m_table, name, m_prefix);
        }
    }

    // New columns when the shape or a width changed; the cell styles the rows'
    // and columns' defaults gave move onto the cells first.
    void rebuildColumnsIfResized()
    {
        bool rebuild = !m_sameShape;
        for (int j = 0; !rebuild && j < m_newModel.columnCount(); ++j)
            rebuild = m_newModel.columnWidths[size_t(j)] != m_oldModel.columnWidths[size_t(j)];
        if (!rebuild)
            return;
        for (size_t r = 0; r < m_anchor.cells.size(); ++r)
            for (size_t c = 0; c < m_anchor.cells[r].size(); ++c) {
                auto* cell = const_cast<XElement*>(m_anchor.cells[r][c]);
                const std::optional<QString>& style =
                    r < m_anchor.styles.size() && c < m_anchor.styles[r].size() ? m_anchor.styles[r][c] : std::nullopt;
                if (cell && !tableAttr(*cell, u"style-name") && style)
                    putTableAttr(*cell, u"style-name", *style, m_prefix);
            }
        for (const XElement* row : m_anchor.rows) {
            releaseName(m_pool, QStringLiteral("table-cell"), tableAttr(*row, u"default-cell-style-name"));
            dropTableAttr(*const_cast<XElement*>(row), u"default-cell-style-name", m_prefix);
        }
        std::vector<XElement*> columns;
        for (const XNodePtr& node : m_table->childNodes())
            if (const XElement* e = node->tryAs<XElement>(); e && e->namespaceUri() == kOdfTableNs
                && (e->localName() == u"table-column" || e->localName() == u"table-columns"
                    || e->localName() == u"table-header-columns" || e->localName() == u"table-column-group"))
                columns.push_back(const_cast<XElement*>(e));
        size_t at = columns.empty() ? 0 : m_table->indexOf(*columns.front()).value_or(0);
        const auto releaseColumn = [this](const XElement& e) {
            releaseName(m_pool, QStringLiteral("table-column"), tableAttr(e, u"style-name"));
            releaseName(m_pool, QStringLiteral("table-cell"), tableAttr(e, u"default-cell-style-name"));
        };
        for (XElement* column : columns) {
            releaseTree(m_context, *column);
            releaseColumn(*column);
            for (const XElement* below : column->descendants())
                releaseColumn(*below);
            m_table->remove(*column);
        }
        for (const int64_t width : m_newModel.columnWidths)
            m_table->insert(at++, m_names.element(kOdfTableNs, u"table-column",
                                                  {{m_names.qualify(kOdfTableNs, u"style-name"),
                                                    m_writer.columnStyle(width)}}));
    }

    // Cell anchors leave their old positions; paragraph maps travel with the cells.
    void liftCellAnchors()
    {
        for (size_t r = 0; r < m_anchor.cells.size(); ++r)
            for (size_t c = 0; c < m_anchor.cells[r].size(); ++c) {
                const QString key = OdpTablePatch::cellKey(m_id, int(r), int(c));
                m_anchors.textContainers.erase(key);
                if (const auto* paragraphs = m_anchors.paragraphs.find(key)) {
                    m_keptParagraphs[{int(r), int(c)}] = *paragraphs;
                    m_anchors.paragraphs.erase(key);
                }
            }
    }

    // Row i of the edited table: the old row it keeps (its height restyled when
    // it changed) or a new one, and its cells, kept or new.
    void placeRow(int i, const model::TableCorrespondence& lines, OdpTableAnchor& next)
    {
        NewRow row;
        // The old row this one keeps, or -1 for a new row.
        const std::optional<int> line = lines.rows[size_t(i)];
        const int from = line && size_t(*line) < m_anchor.rows.size() ? *line : -1;
        const int64_t height = m_newModel.rowHeights[size_t(i)];
        if (from >= 0) {
            row.element = const_cast<XElement*>(m_anchor.rows[size_t(from)]);
            if (m_oldModel.rowHeights[size_t(from)] != height) {
                releaseName(m_pool, QStringLiteral("table-row"), tableAttr(*row.element, u"style-name"));
                putTableAttr(*row.element, u"style-name", m_writer.rowStyle(height), m_prefix);
            }
        } else {
            row.made = m_names.element(kOdfTableNs, u"table-row",
                                       {{m_names.qualify(kOdfTableNs, u"style-name"), m_writer.rowStyle(height)}});
            row.element = row.made.get();
        }
        std::vector<const XElement*> cellList;
        std::vector<std::optional<QString>> styleList;
        for (int j = 0; j < m_newModel.columnCount(); ++j) {
            const std::optional<int> column = lines.columns[size_t(j)];
            XElement* old = nullptr;
            if (from >= 0 && column && size_t(*column) < m_anchor.cells[size_t(from)].size())
                old = const_cast<XElement*>(m_anchor.cells[size_t(from)][size_t(*column)]);
            std::optional<QString> style;
            XElement* element = old ? keepCell(*old, row, i, j, from, *column, style) : newCell(row, i, j, style);
            m_anchors.textContainers.put(OdpTablePatch::cellKey(m_id, i, j), element);
            cellList.push_back(element);
            styleList.push_back(style);
        }
        if (m_sameShape && row.made)
            m_table->append(std::move(row.made));
        next.rows.push_back(row.element);
        next.cells.push_back(std::move(cellList));
        next.styles.push_back(std::move(styleList));
        m_rows.push_back(std::move(row));
    }

    XElement* newCell(NewRow& row, int i, int j, std::optional<QString>& style)
    {
        XElementPtr made = m_writer.tableCell(m_after, m_newModel, i, j, m_templated);
        style = tableAttr(*made, u"style-name");
        XElement* element = made.get();
        if (m_sameShape)
            row.element->append(std::move(made));
        else
            row.cells.push_back(std::move(made));
        return element;
    }

    // An old cell kept at (i, j): retagged when it became covered or uncovered,
    // its spans, its style when its format changed, and its text when that changed.
    XElement* keepCell(XElement& kept, NewRow& row, int i, int j, int from, int column, std::optional<QString>& style)
    {
        XElement* old = &kept;
        const model::TableCellData& cell = m_newModel.cellAt(i, j);
        const QString key = OdpTablePatch::cellKey(m_id, i, j);
        PELLAVO_ASSERT(from < m_oldModel.rowCount() && column < m_oldModel.columnCount(),
                       "a kept cell comes from a line of the old table");
        m_kept.insert(old);
        const model::TableCellData& base = m_oldModel.cellAt(from, column);
        if (base.covered != cell.covered) {
            old = retagCell(*old, cell.covered, m_names);
            m_kept.insert(old);
        }
        dropTableAttr(*old, u"number-columns-spanned", m_prefix);
        dropTableAttr(*old, u"number-rows-spanned", m_prefix);
        for (const auto& [name, value] : m_writer.cellSpans(cell))
            putTableAttr(*old, QStringView(name).mid(name.indexOf(u':') + 1), value, m_prefix);
        if (size_t(from) < m_anchor.styles.size() && size_t(column) < m_anchor.styles[size_t(from)].size())
            style = m_anchor.styles[size_t(from)][size_t(column)];
        if (!sameCellFormat(base, cell))
            restyleCell(*old, cell, base, i, j, style);
        if (const auto paragraphs = m_keptParagraphs.find({from, column}); paragraphs != m_keptParagraphs.end())
            m_anchors.paragraphs.put(key, paragraphs->second);
        if (!sameBodyContent(*base.body, *cell.body)) {
            if (m_context.paragraphs)
                m_context.paragraphs(key, *old, *base.body, *cell.body, i, j);
            else
                rewriteCellText(m_context, *old, m_after, cell, i, j);
        }
        if (!m_sameShape)
            row.cells.emplace_back(old);
        return old;
    }

    void restyleCell(XElement& old, const model::TableCellData& cell, const model::TableCellData& base, int i, int j,
                     std::optional<QString>& style)
    {
        StyleSpec spec(QStringLiteral("table-cell"));
        if (const OdfStyle* existing =
                m_anchors.sheet ? m_anchors.sheet->styleOf(u"table-cell", style, m_context.inContent) : nullptr;
            existing && existing->scope != OdfStyleScope::named)
            spec = StyleSpec::fromElement(*existing->element);
        if (m_templated) {
            m_writer.cellOwnStyle(spec, cell, base);
        } else {
            const model::Ref<model::ResolvedBody> body = m_writer.tableCellBody(m_after, i, j);
            m_writer.cellStyle(spec, m_after, cell, body.get());
        }
        if (style && tableAttr(old, u"style-name") == style)
            releaseName(m_pool, QStringLiteral("table-cell"), style);
        style = m_pool.nameFor(spec);
        putTableAttr(old, u"style-name", *style, m_prefix);
    }

    // The rows, in their new order, where the first old row stood. Kept cells
    // are held by the new rows' lists while they are out.
    void reorderRows()
    {
        size_t at = m_anchor.rows.empty() ? m_table->childCount()
                                          : m_table->indexOf(*m_anchor.rows.front()).value_or(m_table->childCount());
        std::set<const XElement*> newRows;
        for (const NewRow& row : m_rows)
            newRows.insert(row.element);
        for (const XElement* oldRow : m_anchor.rows) {
            auto* element = const_cast<XElement*>(oldRow);
            for (const XNodePtr& node : element->children()) {
                const XElement* cell = node->tryAs<XElement>();
                if (!cell || !isCellElement(*cell))
                    continue;
                if (!m_kept.count(cell))
                    releaseTree(m_context, *cell);
                element->remove(*node);
            }
            if (!newRows.count(element))
                releaseName(m_pool, QStringLiteral("table-row"), tableAttr(*element, u"style-name"));
        }
        std::vector<XNodePtr> held;
        for (const XElement* oldRow : m_anchor.rows)
            held.push_back(m_table->remove(*const_cast<XElement*>(oldRow)));
        for (NewRow& row : m_rows) {
            for (XNodePtr& cell : row.cells)
                row.element->append(std::move(cell));
            m_table->insert(at++, row.made ? XNodePtr(std::move(row.made)) : XNodePtr(row.element));
        }
    }

    const OdpTablePatch::Context& m_context;
    OdpAnchors& m_anchors;
    OdpPartWriter& m_writer;
    OdfNames& m_names;
    AutoStylePool& m_pool;
    const QString m_prefix;
    const OdpTableAnchor& m_anchor;
    XElement* m_table;
    const model::TableObject& m_after;
    const QString m_id;
    const TableModel& m_rawBefore;
    const TableModel& m_rawAfter;
    const OdpPreparedTable m_oldPrepared;
    const OdpPreparedTable m_newPrepared;
    const TableModel& m_oldModel;
    const TableModel& m_newModel;
    const bool m_templated;
    const bool m_sameShape;

    std::map<std::pair<int, int>, std::map<int, const XElement*>> m_keptParagraphs;
    std::vector<NewRow> m_rows;
    std::set<const XElement*> m_kept;
};

} // namespace

bool OdpTablePatch::patch(const Context& context, const model::TableObject& before, const model::TableObject& after,
                          XElement& frame)
{
    PELLAVO_ASSERT(context.anchors && context.writer, "a table patch has anchors to read and a writer");
    const auto* found = context.anchors->tables.find(after.id());
    if (!found || !*found || !(*found)->table || after.model()->problem())
        return false;
    const OdpTableAnchor anchor = **found;

    // A replacement picture of the old table is never kept.
    for (XElement* image : frame.elements(kOdfDrawNs, u"image").toVector()) {
        releaseTree(context, *image);
        frame.remove(*image);
    }

    TableElementPatch patch(context, before, after, anchor);
    if (patch.needsRewrite())
        rewrite(context, after, frame);
    else
        patch.run();
    return true;
}

} // namespace pellavo::formats
