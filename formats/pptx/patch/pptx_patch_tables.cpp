// Tables edited in place: the frame follows the grid, the table properties
// follow bands, style and kept markup, and rows, columns and cells that still
// exist keep their elements, with only what changed rewritten. New lines are
// written by the table writer; cell text is patched paragraph by paragraph.
#include "formats/pptx/patch/pptx_patcher.h"

#include "formats/pptx/pptx_names.h"
#include "formats/pptx/pptx_order.h"
#include "formats/pptx/pptx_table_xml.h"
#include "formats/pptx/pptx_xml.h"
#include "formats/pptx/read/pptx_reader.h"
#include "formats/pptx/write/pptx_part_writer.h"
#include "formats/pptx/write/pptx_table_form.h"
#include "formats/pptx/write/pptx_table_writer.h"
#include "formats/pptx/write/pptx_write.h"
#include "formats/xml/xml_part.h"
#include "model/base/text_form.h"
#include "model/entity/extras.h"
#include "model/objects/table_object.h"
#include "model/resolve/resolved_object.h"
#include "model/resolve/resolver.h"
#include "model/style/fill.h"
#include "model/style/stroke_props.h"
#include "model/table/table_grid.h"
#include "model/table/table_model.h"
#include "model/text/body_props.h"
#include "model/text/text_body.h"

#include <algorithm>
#include <array>

namespace pellavo::formats {

using model::ExtraItem;
using model::TableCellData;
using model::TableModel;

namespace {

// The facet name given to refuse when a table's structure, properties or kept markup has no
// in-place form. Cell fills and cell text refuse under names of their own further down.
const QString kTableRefusal = QStringLiteral("content.table");

// Names a cell's text by its position: table "t1", row 2, column 0 gives "t1#cell:2:0". The key
// belongs to the place and not to the cell, so a row inserted above gives the same cell another
// key, and its registered text has to be moved along.
QString tableCellKey(const QString& tableId, int row, int column)
{
    return tableId + QStringLiteral("#cell:") + model::intText(row) + u':' + model::intText(column);
}

// The items of extras of PPTX origin; none for other origins.
std::vector<ExtraItem> tablePptxItems(const model::Extras& extras)
{
    if (extras.format() != model::SourceFormat::pptx)
        return {};
    return extras.items();
}

// p:graphicFrame's children.
XOrder tableFrameOrder()
{
    // Needed only when a frame has no p:xfrm yet: the order puts the new one behind
    // nvGraphicFramePr and before graphic, as the schema's sequence demands.
    static const auto names =
        PptxOrder::presentationNames({u"nvGraphicFramePr", u"xfrm", u"graphic", u"extLst"});
    return names;
}

// Compares whole items, so an attribute that keeps its name but changes its value is missing from
// the other list in both directions. patchTableProperties allows for that.
bool tableHasItem(const std::vector<ExtraItem>& items, const ExtraItem& wanted)
{
    return std::find(items.begin(), items.end(), wanted) != items.end();
}

// Markup kept for a column is stored in the extras of the column's cells, so the cells are
// gathered first. Rows too short to reach the column are passed over.
std::vector<ExtraItem> tableColumnItems(const TableModel& model, int column)
{
    std::vector<model::Ref<TableCellData>> cells;
    for (const auto& row : model.rows) {
        if (size_t(column) < row.size())
            cells.push_back(row[size_t(column)]);
    }
    return PptxTableForm::lineExtras(cells, u"gridCol", u"gridCol/el");
}

// The row counterpart of tableColumnItems. The row has to exist in the model; there is no range
// check here.
std::vector<ExtraItem> tableRowItems(const TableModel& model, int row)
{
    return PptxTableForm::lineExtras(model.rows[size_t(row)], u"tr", u"tr/el");
}

} // namespace

// Handles two independent changes: the frame's position and size when geometryChanged is set, and
// the content when the two table models differ. A table that was only moved therefore never has
// its rows or cells touched. Both models come from PptxTableForm::of, so they are compared in the
// form the file uses.
void PptxPatcher::patchTable(const model::TableObject& before, const model::TableObject& after,
                             XElement& frameElement, const QString& partName, bool geometryChanged)
{
    const model::Ref<TableModel> oldModel = PptxTableForm::of(before);
    const model::Ref<TableModel> newModel = PptxTableForm::of(after);
    if (geometryChanged) {
        // An object without a frame of its own takes the resolved one. Only the position survives
        // from either, as width and height are replaced by the sums of the grid.
        model::EmuFrame frame = after.base().frame ? *after.base().frame
                                                   : currentResolver().resolveObject(after.id())->frame;
        frame = frame.copyWith({.width = newModel->totalWidth(), .height = newModel->totalHeight()});
        XElement* xfrm = pChild(&frameElement, u"xfrm");
        // The grid holds the least each line takes; another program stores the
        // frame as drawn, rows grown to their text, or the rows as 0. A table
        // whose own size did not change keeps the size stored.
        if (const std::optional<model::EmuFrame> stored = frameOfXfrm(xfrm); stored && aChild(xfrm, u"ext")) {
            const std::optional<model::EmuFrame>& was = before.base().frame;
            // Width and height are judged separately. With rows that add up to 600 before and
            // after and a stored height of 900, a move writes the new position and keeps 900; if a
            // row grows so that the sum is 700, then 700 is written. The frames' own sizes are
            // compared only when both versions have a frame.
            const bool sameWidth = oldModel->totalWidth() == newModel->totalWidth()
                && (!was || !after.base().frame || was->width() == after.base().frame->width());
            const bool sameHeight = oldModel->totalHeight() == newModel->totalHeight()
                && (!was || !after.base().frame || was->height() == after.base().frame->height());
            frame = frame.copyWith({.width = sameWidth ? stored->width() : frame.width(),
                                    .height = sameHeight ? stored->height() : frame.height()});
        }
        if (xfrm)
            patchXfrm(*xfrm, frame, partName, nullptr);
        else
            frameElement.insertOrdered(writeFor(partName).xfrm(frame, nullptr, true), tableFrameOrder());
    }
    if (!(*oldModel == *newModel))
        patchTableContent(after.id(), *oldModel, *newModel, frameElement, partName);
}

// Edits the properties first, then the grid, then rows and cells, and finally lets go of text keys
// for positions that no longer exist. Elements of surviving lines are put back into the tree
// rather than written again, so markup in them that the model does not know stays.
void PptxPatcher::patchTableContent(const QString& tableId, const TableModel& before, const TableModel& after,
                                    XElement& frameElement, const QString& partName)
{
    // The code below dereferences table without another check, so it depends on refuse not
    // returning.
    XElement* table = aChild(aChild(aChild(&frameElement, u"graphic"), u"graphicData"), u"tbl");
    if (!table || after.problem())
        refuse(tableId, kTableRefusal);
    std::unique_ptr<PptxPartWriter> partWriter = partWriterFor(partName);
    PptxTableWriter writer(*partWriter);
    patchTableProperties(*table, before, after, writer, tableId);

    // Gives for each new row and column the index of the old one it continues, or nothing for a
    // new line. If a column is added behind the first of three and the others are matched, columns
    // reads 0, none, 1, 2.
    const model::TableCorrespondence lines = TableModel::correspondence(before, after);
    // Row and cell elements are listed before anything moves. The indices in lines refer to these
    // old positions, which the tree no longer shows once replaceMatching has run.
    const std::vector<XElement*> rowElements = aChildren(table, u"tr").toVector();
    std::vector<std::vector<XElement*>> cellElements;
    for (XElement* row : rowElements)
        cellElements.push_back(aChildren(row, u"tc").toVector());
    const model::TableOwners& oldOwners = model::TableGrid::ownersOf(before);
    const model::TableOwners& newOwners = model::TableGrid::ownersOf(after);

    // Keys are positions: every old cell's anchors are read before any cell
    // is registered under a new position.
    std::unordered_map<QString, std::optional<CellAnchors>> oldAnchors;
    for (int r = 0; r < before.rowCount(); ++r) {
        for (int c = 0; c < before.columnCount(); ++c) {
            const QString key = tableCellKey(tableId, r, c);
            // Suppose a row is inserted at the top: new row 0 registers its text under "0:0"
            // before new row 1, which is old row 0, is handled. Looking up "0:0" only then would
            // give the inserted cell's body instead of the old one.
            oldAnchors[key] = cellAnchors(key);
        }
    }

    // The grid.
    XElement* grid = &drawingChild(*table, u"tblGrid", partWriter->names(), PptxTableXml::tbl());
    // The file may hold fewer gridCol elements than the model has columns. The size check in the
    // loop makes such a column count as new.
    const std::vector<XElement*> columnElements = aChildren(grid, u"gridCol").toVector();
    std::vector<XElementPtr> columns;
    for (int j = 0; j < after.columnCount(); ++j) {
        const std::optional<int> from = lines.columns[size_t(j)];
        if (from && size_t(*from) < columnElements.size()) {
            XElement* kept = columnElements[size_t(*from)];
            // The width is written only when the model's value changed, so an untouched column
            // keeps its attribute exactly as stored.
            if (before.columnWidths[size_t(*from)] != after.columnWidths[size_t(j)])
                kept->putAttr(u"w", model::intText(after.columnWidths[size_t(j)]));
            if (!applyTableExtras(*kept, tableColumnItems(before, *from), tableColumnItems(after, j), u"w",
                                  u"gridCol", u"gridCol/el"))
                refuse(tableId, kTableRefusal);
            // The pointer in the list keeps the element at hand while replaceMatching takes it out
            // of the grid and inserts it at its new place.
            columns.emplace_back(kept);
        } else {
            columns.push_back(writer.gridColumn(after, j));
        }
    }
    // Columns that were deleted are simply not in the list, and this call removes their elements.
    replaceMatching(*grid, [](const XElement& e) { return isA(&e, u"gridCol"); }, std::move(columns));

    // Rows and cells.
    std::set<QString> written;
    std::vector<XElementPtr> rows;
    for (int j = 0; j < after.rowCount(); ++j) {
        const std::optional<int> from = lines.rows[size_t(j)];
        // A row is written whole when it continues no old row or when the file has no tr for the
        // old one. The text of its cells is registered at once, so that later lookups by key find
        // the new bodies.
        if (!from || size_t(*from) >= rowElements.size()) {
            XElementPtr row = writer.row(after, j, newOwners);
            const std::vector<XElement*> cells = aChildren(row.get(), u"tc").toVector();
            for (int k = 0; k < after.columnCount() && size_t(k) < cells.size(); ++k) {
                const QString key = tableCellKey(tableId, j, k);
                written.insert(key);
                registerCellText(key, *cells[size_t(k)], *after.cellAt(j, k).body);
            }
            rows.push_back(std::move(row));
            continue;
        }
        XElement* row = rowElements[size_t(*from)];
        if (before.rowHeights[size_t(*from)] != after.rowHeights[size_t(j)])
            row->putAttr(u"h", model::intText(after.rowHeights[size_t(j)]));
        // Runs while the row still has its old cells, which it leaves alone; everything else in
        // the row that differs is replaced from the extras.
        if (!applyTableExtras(*row, tableRowItems(before, *from), tableRowItems(after, j), u"h", u"tr", u"tr/el"))
            refuse(tableId, kTableRefusal);
        const std::vector<XElement*>& oldCells = cellElements[size_t(*from)];
        std::vector<XElementPtr> cells;
        for (int k = 0; k < after.columnCount(); ++k) {
            const QString key = tableCellKey(tableId, j, k);
            written.insert(key);
            const std::optional<int> column = lines.columns[size_t(k)];
            // A cell keeps its element only if its column continues an old one, the file's row has
            // a tc there, and its own extras are equal. There is no in-place edit for differing
            // cell extras, so such a cell is written new. Changed row or column extras do not
            // matter here, because cellExtras leaves them out.
            const bool keep = column && size_t(*column) < oldCells.size()
                && *column < before.columnCount()
                && cellExtras(before.cellAt(*from, *column)) == cellExtras(after.cellAt(j, k));
            if (keep) {
                XElement* cell = oldCells[size_t(*column)];
                const auto anchors = oldAnchors.find(tableCellKey(tableId, *from, *column));
                // The anchors are looked up under the old position while key names the new one;
                // patchCell carries the text from one to the other.
                patchCell(tableId, key, *cell, before, *from, *column, after, j, k, oldOwners, newOwners,
                          anchors == oldAnchors.end() ? std::nullopt : anchors->second, writer, partName);
                cells.emplace_back(cell);
            } else {
                XElementPtr cell = writer.cell(after, j, k, newOwners);
                registerCellText(key, *cell, *after.cellAt(j, k).body);
                cells.push_back(std::move(cell));
            }
        }
        // Swaps only the tc children, so an extLst or other markup in the row stays. Cells of
        // deleted columns vanish here because no entry of the list holds them.
        replaceMatching(*row, [](const XElement& e) { return isA(&e, u"tc"); }, std::move(cells));
        rows.emplace_back(row);
    }
    replaceMatching(*table, [](const XElement& e) { return isA(&e, u"tr"); }, std::move(rows));

    // By now written holds every position of the new table. Shrinking from 3 rows by 2 columns to
    // 2 by 2 leaves "2:0" and "2:1" outside it, and their text must not be found under those keys
    // any more.
    for (int r = 0; r < before.rowCount(); ++r) {
        for (int c = 0; c < before.columnCount(); ++c) {
            const QString key = tableCellKey(tableId, r, c);
            if (!written.count(key))
                dropText(key);
        }
    }
}

// Rewrites only the flags, style id and kept markup that differ. The early return comes before
// drawingChild is asked for tblPr, so a table without such a change is left as it is.
void PptxPatcher::patchTableProperties(XElement& table, const TableModel& before, const TableModel& after,
                                       PptxTableWriter& writer, const QString& tableId)
{
    // A missing style id and an empty one count as the same, so going from one to the other writes
    // nothing.
    const auto styleOf = [](const TableModel& model) { return model.styleId.value_or(QString()); };
    if (before.bands == after.bands && styleOf(before) == styleOf(after) && before.extras == after.extras)
        return;
    XElement* properties = &drawingChild(table, u"tblPr", writer.names(), PptxTableXml::tbl());
    for (const QString& name : {QStringLiteral("firstRow"), QStringLiteral("lastRow"), QStringLiteral("firstCol"),
                                QStringLiteral("lastCol"), QStringLiteral("bandRow"), QStringLiteral("bandCol")}) {
        // A flag that is switched on is written as "1", one that is switched off loses its
        // attribute. Flags that did not change are skipped and keep the spelling the file gave
        // them.
        const bool set = pptxBandFlag(after.bands, name);
        if (pptxBandFlag(before.bands, name) != set)
            properties->putAttr(name, set ? std::optional<QString>(QStringLiteral("1")) : std::nullopt);
    }
    // An empty new style leaves styleId null, and the call then only removes the old element.
    if (styleOf(before) != styleOf(after)) {
        XElementPtr styleId;
        if (!styleOf(after).isEmpty()) {
            styleId = writer.names().a(u"tableStyleId");
            styleId->setText(styleOf(after));
        }
        replaceDrawingChildren(*properties, {u"tableStyleId"}, std::move(styleId), PptxTableXml::tblPr());
    }
    if (before.extras == after.extras)
        return;

    const auto itemsOf = [](const TableModel& model) {
        std::vector<ExtraItem> items = tablePptxItems(model.extras);
        // Items with the key "grade" take no part in the comparison. Without this filter a change
        // in them would reach the loops below and end in a refusal.
        std::erase_if(items, [](const ExtraItem& item) { return item.key == u"grade"; });
        return items;
    };
    const std::vector<ExtraItem> oldItems = itemsOf(before);
    const std::vector<ExtraItem> newItems = itemsOf(after);
    // Takes out one element for each dropped item and returns at once, so the loop does not go on
    // over a child list it has just changed.
    const auto removeFirstNamed = [](XElement& parent, const QString& qualifiedName) {
        for (const XNodePtr& node : parent.children()) {
            if (auto* element = node->tryAs<XElement>(); element && element->name() == qualifiedName) {
                (void)parent.remove(*element);
                return;
            }
        }
    };
    for (const ExtraItem& item : oldItems) {
        if (tableHasItem(newItems, item))
            continue;
        if (item.key == u"tblPr") {
            // An attribute that goes from 0 to 1 shows up here as a lost item, although its name
            // is still in use. It is left alone, and the loop over the new items overwrites its
            // value.
            const bool renamed = std::any_of(newItems.begin(), newItems.end(), [&](const ExtraItem& n) {
                return n.key == item.key && n.name == item.name;
            });
            if (!renamed)
                properties->putAttr(item.name, std::nullopt);
        } else if (item.key == u"tblPr/el") {
            removeFirstNamed(*properties, item.name);
        } else if (item.key == u"tbl/el") {
            // These items are children of the table element itself, whereas "tblPr/el" items sit
            // inside its properties.
            removeFirstNamed(table, item.name);
        } else {
            refuse(tableId, kTableRefusal);
        }
    }
    for (const ExtraItem& item : newItems) {
        if (tableHasItem(oldItems, item))
            continue;
        // Markup can be dropped in place, but not added or changed.
        if (item.key != u"tblPr")
            refuse(tableId, kTableRefusal);
        properties->putAttr(item.name, item.xml);
    }
}

// Brings a kept tc up to date in three separate steps: spans, properties and text. The old cell is
// read at oldRow and oldColumn, the new one at row and column, and key stands for the new
// position. The text step must run even for an unchanged cell, because its key may have changed.
void PptxPatcher::patchCell(const QString& tableId, const QString& key, XElement& cell, const TableModel& before,
                            int oldRow, int oldColumn, const TableModel& after, int row, int column,
                            const model::TableOwners& oldOwners, const model::TableOwners& newOwners,
                            const std::optional<CellAnchors>& anchors, PptxTableWriter& writer,
                            const QString& partName)
{
    const TableCellData& o = before.cellAt(oldRow, oldColumn);
    const TableCellData& n = after.cellAt(row, column);

    // Spans and merges.
    const XElement::AttributeList oldSpans = pptxCellSpanAttributes(before, oldRow, oldColumn, oldOwners);
    const XElement::AttributeList newSpans = pptxCellSpanAttributes(after, row, column, newOwners);
    // All four attributes are visited, not just those in newSpans. When two merged columns are
    // split, gridSpan is no longer listed, its value stays empty and putAttr clears it.
    if (oldSpans != newSpans) {
        for (const QString& name : {QStringLiteral("rowSpan"), QStringLiteral("gridSpan"), QStringLiteral("hMerge"),
                                   QStringLiteral("vMerge")}) {
            std::optional<QString> value;
            for (const auto& [attribute, text] : newSpans) {
                if (attribute == name)
                    value = text;
            }
            cell.putAttr(name, value);
        }
    }

    // Cell properties.
    const model::BodyProps& oldBody = *o.body->props;
    const model::BodyProps& newBody = *n.body->props;
    constexpr std::array<std::pair<model::TableSide, const char16_t*>, 4> kSides{{
        {model::TableSide::left, u"lnL"},
        {model::TableSide::top, u"lnT"},
        {model::TableSide::right, u"lnR"},
        {model::TableSide::bottom, u"lnB"},
    }};
    bool bordersDiffer = false;
    for (const auto& [side, name] : kSides)
        bordersDiffer = bordersDiffer || !(*o.border(side) == *n.border(side));
    // tcPr is fetched only when a body property, the fill or a border differs, so a cell with
    // changed text alone gets no needless properties element.
    if (!(oldBody == newBody) || !model::fillEquals(o.fill, n.fill) || bordersDiffer) {
        XElement* properties = &drawingChild(cell, u"tcPr", writer.names(), PptxTableXml::tc());
        // Margins and anchor are compared as the attribute text they are written as. If only the
        // left margin changes, marL is rewritten and the other four attributes stay as stored.
        const XElement::AttributeList oldMargins = PptxWrite::cellMargins(oldBody);
        const XElement::AttributeList newMargins = PptxWrite::cellMargins(newBody);
        const auto valueIn = [](const XElement::AttributeList& list, const QString& name) -> std::optional<QString> {
            for (const auto& [attribute, text] : list) {
                if (attribute == name)
                    return text;
            }
            return std::nullopt;
        };
        for (const QString& name : {QStringLiteral("marL"), QStringLiteral("marR"), QStringLiteral("marT"),
                                   QStringLiteral("marB"), QStringLiteral("anchor")}) {
            const std::optional<QString> now = valueIn(newMargins, name);
            if (valueIn(oldMargins, name) != now)
                properties->putAttr(name, now);
        }
        for (const auto& [side, name] : kSides) {
            const model::StrokeProps& was = *o.border(side);
            const model::StrokeProps& is = *n.border(side);
            if (was == is)
                continue;
            XElement* line = aChild(properties, name);
            // A border is edited in place only if its element exists and both versions have
            // something to say. An emptied border is removed, and one that was empty or has no
            // element is written new, at the place the tcPr order gives it.
            if (line && !was.isEmpty() && !is.isEmpty()) {
                patchLineElement(*line, was, is, partName, tableId);
                continue;
            }
            XElementPtr made;
            if (!is.isEmpty()) {
                PptxWrite write = writeFor(partName);
                std::vector<XNodePtr> children = write.lineChildren(is);
                made = writer.names().a(name, PptxWrite::lineAttributes(is), std::move(children));
            }
            replaceDrawingChildren(*properties, {name}, std::move(made), PptxTableXml::tcPr());
        }
        // The six fill elements are alternatives, so all are cleared whichever one the file had.
        // Without a new fill nothing takes their place; a fill that cannot be produced refuses
        // before the old one is removed.
        if (!model::fillEquals(o.fill, n.fill)) {
            XElementPtr fill;
            if (n.fill) {
                fill = writeFor(partName).fill(*n.fill);
                if (!fill)
                    refuse(tableId, QStringLiteral("mediaBytes"));
            }
            replaceDrawingChildren(*properties,
                                   {u"noFill", u"solidFill", u"gradFill", u"blipFill", u"pattFill", u"grpFill"},
                                   std::move(fill), PptxTableXml::tcPr());
        }
    }

    // Text.
    const model::TextBody& oldText = *o.body;
    const model::TextBody& newText = *n.body;
    const bool sameLists = model::refEquals(oldText.listStyle, newText.listStyle);
    // The sizes are compared first because this form of std::equal takes no end for the second
    // range and would read past a shorter list.
    const bool sameParagraphs = oldText.content->paragraphs.size() == newText.content->paragraphs.size()
        && std::equal(oldText.content->paragraphs.begin(), oldText.content->paragraphs.end(),
                      newText.content->paragraphs.begin(),
                      [](const auto& a, const auto& b) { return model::refEquals(a, b); });
    // Unchanged text still has to be registered under the new key. If the old cell had no anchors,
    // whatever the key held belongs to another cell's former position and is dropped.
    if (sameLists && sameParagraphs) {
        if (anchors)
            registerAnchors(key, *anchors);
        else
            dropText(key);
        return;
    }
    XElement* body = aChild(&cell, u"txBody");
    // Without a txBody there is nothing to patch, so the whole body is written. The reference is
    // taken before the pointer is moved into the tree, as registerText needs the element
    // afterwards.
    if (!body) {
        XElementPtr made = writer.cellBody(n);
        XElement& madeBody = *made;
        cell.insertOrdered(std::move(made), PptxTableXml::tc());
        registerText(key, madeBody, newText);
        return;
    }
    // Paragraphs can be matched only if the anchors describe the body that is in the cell now.
    // Anchors of another body would direct the edits to the wrong elements.
    if (!anchors || anchors->body != body)
        refuse(tableId, QStringLiteral("text.limit"));
    // patchParagraphs receives the key and not the anchors, so they have to be registered under it
    // before the call.
    registerAnchors(key, *anchors);
    if (!sameLists) {
        XElement& list = drawingChild(*body, u"lstStyle", writer.names(), PptxOrder::txBody());
        patchListStyle(list, *oldText.listStyle, *newText.listStyle, partName);
    }
    if (!sameParagraphs)
        patchParagraphs(key, *body, &oldText, newText, partName, tableId);
}

// Makes the children that pass the test exactly the given elements, in the given order, and leaves
// all other children alone. The list may mix elements that are already in the parent with new
// ones.
void PptxPatcher::replaceMatching(XElement& parent, const std::function<bool(const XElement&)>& test,
                                  std::vector<XElementPtr> elements)
{
    std::vector<XElement*> present;
    std::optional<size_t> place;
    const XNodeList& nodes = parent.childNodes();
    for (size_t i = 0; i < nodes.size(); ++i) {
        auto* element = nodes[i]->tryAs<XElement>();
        if (element && test(*element)) {
            if (!place)
                place = i;
            present.push_back(element);
        }
    }
    // Compares identity, not content: if the same elements stand in the same order, the parent is
    // not touched at all.
    const bool same = present.size() == elements.size()
        && std::equal(present.begin(), present.end(), elements.begin(),
                      [](const XElement* a, const XElementPtr& b) { return a == b.get(); });
    if (same)
        return;
    for (XElement* element : present)
        (void)parent.remove(*element);
    // With no earlier match to mark the place, the elements go before extLst, which has to stay
    // last, or else to the end.
    if (!place) {
        const XElement* extLst = aChild(&parent, u"extLst");
        place = extLst ? *parent.indexOf(*extLst) : parent.childCount();
    }
    // The place counts all child nodes, not just elements. For tblPr, tblGrid, tr, tr it is 2;
    // after both rows are removed the new ones go in from index 2 on, behind the grid.
    size_t at = std::min(*place, parent.childCount());
    for (XElementPtr& element : elements) {
        // An element that still hangs in some parent is detached first, so that it never has two.
        // Kept children were already taken out above.
        if (XParent* owner = element->parent())
            (void)owner->remove(*element);
        parent.insert(at++, std::move(element));
    }
}

// Replaces the kept attributes and child markup of a gridCol or tr with those of the new model. It
// returns false if a fragment does not parse, with the element still unchanged, and the callers
// turn that into a refusal.
bool PptxPatcher::applyTableExtras(XElement& element, const std::vector<ExtraItem>& before,
                                   const std::vector<ExtraItem>& after, QStringView sizeAttribute,
                                   QStringView attributeKey, QStringView elementKey)
{
    if (before == after)
        return true;
    // Everything is parsed before anything is taken away.
    std::vector<XElementPtr> elements;
    for (const ExtraItem& item : after) {
        if (item.key != elementKey)
            continue;
        XElementPtr made = parseXmlFragment(item.xml);
        if (!made)
            return false;
        elements.push_back(std::move(made));
    }
    // The names are collected first, since removing attributes while going through them would
    // disturb the loop. Namespace declarations stay because prefixes inside the element may depend
    // on them, and the size attribute stays because the caller looks after it.
    std::vector<QString> names;
    for (const XAttribute& attribute : element.attributes()) {
        if (!attribute.isNamespaceDeclaration() && attribute.name() != sizeAttribute)
            names.push_back(attribute.name());
    }
    for (const QString& name : names)
        element.putAttr(name, std::nullopt);
    (void)element.removeWhere([](const XElement& child) { return !isA(&child, u"tc"); });
    // The old attributes are gone at this point, so one that is absent from the new extras stays
    // removed.
    for (const ExtraItem& item : after) {
        if (item.key == attributeKey && item.name != sizeAttribute)
            element.putAttr(item.name, item.xml);
    }
    // New child markup is appended, which in a row puts it behind the tc elements that were
    // spared.
    for (XElementPtr& made : elements)
        element.append(std::move(made));
    return true;
}

// A cell's extras also carry the markup of its row and column. That part is filtered out, as
// otherwise a changed row attribute would make every cell of the row look different and be written
// again.
std::vector<ExtraItem> PptxPatcher::cellExtras(const TableCellData& cell)
{
    std::vector<ExtraItem> items = tablePptxItems(cell.extras);
    std::erase_if(items, [](const ExtraItem& item) {
        return item.key == u"tr" || item.key == u"tr/el" || item.key == u"gridCol" || item.key == u"gridCol/el";
    });
    return items;
}

// A tc without a txBody registers nothing, so its key gets no entry from here.
void PptxPatcher::registerCellText(const QString& key, XElement& cell, const model::TextBody& body)
{
    if (XElement* text = aChild(&cell, u"txBody"))
        registerText(key, *text, body);
}

// Registers the text of a whole table under the same position keys that patchTableContent uses.
// The model has to match the element row by row and cell by cell; where one has more lines than
// the other, the surplus is ignored.
void PptxPatcher::registerTableText(const QString& tableId, const TableModel& model, XElement& frameElement)
{
    XElement* table = aChild(aChild(aChild(&frameElement, u"graphic"), u"graphicData"), u"tbl");
    if (!table)
        return;
    const std::vector<XElement*> rows = aChildren(table, u"tr").toVector();
    for (int r = 0; r < model.rowCount() && size_t(r) < rows.size(); ++r) {
        const std::vector<XElement*> cells = aChildren(rows[size_t(r)], u"tc").toVector();
        for (int c = 0; c < model.columnCount() && size_t(c) < cells.size(); ++c)
            registerCellText(tableCellKey(tableId, r, c), *cells[size_t(c)], *model.cellAt(r, c).body);
    }
}

// Captures where a cell's text lives now: its body and its paragraph elements with their keys. The
// result is tied to the state at the time of the call, so it must be read before the key is
// registered again.
std::optional<PptxPatcher::CellAnchors> PptxPatcher::cellAnchors(const QString& key)
{
    XElement* body = liveTextBody(key);
    if (!body)
        return std::nullopt;
    return CellAnchors{body, sourceParagraphs(key)};
}

// Puts captured text under another position key. A cell that moves from "0:0" to "1:0" keeps its
// body element and its paragraph keys; only the key they are found by changes. The stale mark is
// cleared because the key has live text again.
void PptxPatcher::registerAnchors(const QString& key, const CellAnchors& anchors)
{
    m_staleText.erase(key);
    m_newBodies.put(key, XElementPtr(anchors.body));
    std::vector<std::pair<int, XElementPtr>> paragraphs;
    for (const auto& [paragraphKey, element] : anchors.paragraphs)
        paragraphs.emplace_back(paragraphKey, XElementPtr(element));
    m_newParagraphs.put(key, std::move(paragraphs));
}

} // namespace pellavo::formats
