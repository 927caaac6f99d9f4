/*
 * Rebuilds a table model so that its cells carry what the table writer reads from them.
 * pptxPrepareTable drives the work: it normalises the model, bakes a style that cannot stay
 * referenced, fits each cell, then spreads row and column items over the cells and packs them into
 * the table's extras. The order matters: baking decides whether unset borders become explicit, and
 * fitting drops foreign extras before row and column items are collected. Changes are made on
 * copies wrapped in new Refs, while a changed flag and value comparisons decide whether the given
 * object can be returned instead.
 */
#include "formats/pptx/write/pptx_table_form.h"

#include "formats/pptx/read/pptx_table_styles.h"
#include "formats/pptx/pptx_table_xml.h"

#include "model/objects/table_object.h"
#include "model/style/fill.h"
#include "model/style/stroke_props.h"
#include "model/table/table_grid.h"
#include "model/table/table_model.h"
#include "model/table/table_side.h"
#include "model/text/body_props.h"
#include "model/text/paragraph_attrs.h"
#include "model/text/paragraph_props.h"
#include "model/text/run_props.h"
#include "model/text/text_levels.h"

#include <algorithm>
#include <array>

namespace pellavo::formats {

using model::ExtraItem;
using model::Paragraph;
using model::Ref;
using model::TableCellData;
using model::TableModel;
using model::TextBody;
using model::TextRun;

namespace {

// The line a baked or unstyled table writes where it wants none: the style a
// reader falls back on would otherwise draw one.
const Ref<model::StrokeProps>& explicitNoLine()
{
    // Built once on first use and then shared by every border that needs it.
    static const Ref<model::StrokeProps> stroke = [] {
        model::StrokeProps s;
        s.fill = model::NoFill::instance();
        return model::makeRef<model::StrokeProps>(std::move(s));
    }();
    return stroke;
}

// The kept a:tableStyle of a table whose style was read inline.
bool isInlineStyleItem(const ExtraItem& item)
{
    // Accepts the bare name or any prefix: "a:tableStyle" matches, while "a:tableStyleId" does
    // not, because the test is on the end of the name.
    return item.key == u"tblPr/el" && (item.name == u"tableStyle" || item.name.endsWith(u":tableStyle"));
}

// Keys of items that belong to a whole row or column although they are stored on cells.
// pptxPrepareTable strips them from a cell's own items before adding the agreed ones, so they do
// not pile up on repeated passes.
bool isTableLineKey(const QString& key)
{
    return key == u"tr" || key == u"tr/el" || key == u"gridCol" || key == u"gridCol/el";
}

std::vector<ExtraItem> tableItemsWhere(const model::Extras& extras, bool (*keep)(const ExtraItem&))
{
    std::vector<ExtraItem> out;
    for (const ExtraItem& item : extras.items())
        if (keep(item))
            out.push_back(item);
    return out;
}

// Gives a pointer to member, so that bakedCell can read the border from the old cell and write it
// to the copy in one loop over the sides.
Ref<model::StrokeProps> TableCellData::*cellBorderField(model::TableSide side)
{
    switch (side) {
    case model::TableSide::left: return &TableCellData::borderLeft;
    case model::TableSide::top: return &TableCellData::borderTop;
    case model::TableSide::right: return &TableCellData::borderRight;
    // Bottom leaves the switch for the shared return below, which gives the function a result on
    // every path.
    case model::TableSide::bottom: break;
    }
    return &TableCellData::borderBottom;
}

} // namespace

// ---------------------------------------------------------------- extras

model::Extras pptxOnlyExtras(const model::Extras& extras)
{
    // Empty extras pass whatever their format, as there is nothing in them to drop.
    if (extras.isEmpty() || extras.format() == model::SourceFormat::pptx)
        return extras;
    return {};
}

model::Extras pptxExtras(std::vector<ExtraItem> items)
{
    return PptxTableXml::extrasOf(std::move(items));
}

bool sameExtraItems(const std::vector<ExtraItem>& a, const std::vector<ExtraItem>& b)
{
    return a == b;
}

// Takes the whole answer from one cell and does not merge items across cells, so if two cells of a
// row disagree, the earlier one wins.
std::vector<ExtraItem> PptxTableForm::lineExtras(const std::vector<Ref<TableCellData>>& cells,
                                                 QStringView attributeKey, QStringView elementKey,
                                                 const std::vector<ExtraItem>* fallback)
{
    for (const auto& cell : cells) {
        // Null cells and cells whose extras come from another format are passed over; the same key
        // there would not mean a PPTX item.
        if (!cell || cell->extras.format() != model::SourceFormat::pptx)
            continue;
        std::vector<ExtraItem> items;
        for (const ExtraItem& item : cell->extras.items())
            if (item.key == attributeKey || item.key == elementKey)
                items.push_back(item);
        // A cell without matching items does not end the search, so items survive in a row where
        // only a later cell still has them.
        if (!items.empty())
            return items;
    }
    return fallback ? *fallback : std::vector<ExtraItem>{};
}

// ---------------------------------------------------------------- the whole table

Ref<TableModel> PptxTableForm::of(const model::TableObject& object)
{
    return pptxPrepareTable(object.fittedModel());
}

// Brings a model into PPTX form in two passes over the cells: the first fits each cell alone, the
// second needs the fitted cells of the whole grid to settle row and column items.
Ref<TableModel> pptxPrepareTable(const Ref<TableModel>& model)
{
    Ref<TableModel> m = model->normalized();
    const bool bake = PptxTableForm::needsBaking(*m, model::SourceFormat::pptx);
    // True only for a table that has a style and may keep naming it. A table without any style
    // needs no baking, yet is still treated like a baked one below: explicit lines and the
    // no-style marker.
    const bool styleStays = !bake && m->style;
    if (bake)
        m = PptxTableForm::bakeStyle(m);
    // Read after baking, which clears the style, so a baked table never counts as having an inline
    // style.
    const bool inlineStyle = m->style && m->style->id == PptxTableStyles::inlineId;
    // Already true when normalising or baking produced another object; later steps can only add to
    // it.
    bool changed = m != model;

    const int rowCount = m->rowCount();
    const int columnCount = m->columnCount();
    std::vector<TableModel::Row> rows = m->rows;
    for (auto& row : rows)
        for (auto& cell : row) {
            // Unset borders are made explicit only when the style goes; with a style that stays,
            // they must remain unset so that it can still supply them.
            Ref<TableCellData> fitted = PptxTableForm::fitCell(cell, !styleStays);
            changed = changed || fitted != cell;
            cell = std::move(fitted);
        }

    // Row and column items: from the cells, else from the grid record when it
    // still describes this grid (an edit may have lost them from every cell).
    const auto gridRows = PptxTableXml::unpackGrid(m->extras, u"tr", rowCount);
    const auto gridColumns = PptxTableXml::unpackGrid(m->extras, u"gridCol", columnCount);
    std::vector<std::vector<ExtraItem>> rowItems(static_cast<size_t>(rowCount));
    std::vector<std::vector<ExtraItem>> columnItems(static_cast<size_t>(columnCount));
    for (int i = 0; i < rowCount; ++i)
        rowItems[size_t(i)] = PptxTableForm::lineExtras(rows[size_t(i)], u"tr", u"tr/el",
                                                        gridRows ? &(*gridRows)[size_t(i)] : nullptr);
    // Cells are stored by row, so each column is gathered into a temporary list before lineExtras
    // can search it from top to bottom.
    for (int j = 0; j < columnCount; ++j) {
        std::vector<Ref<TableCellData>> column;
        column.reserve(size_t(rowCount));
        for (const auto& row : rows)
            column.push_back(row[size_t(j)]);
        columnItems[size_t(j)] = PptxTableForm::lineExtras(column, u"gridCol", u"gridCol/el",
                                                           gridColumns ? &(*gridColumns)[size_t(j)] : nullptr);
    }
    // Gives each cell the items of its row, then those of its column, then its own. With one "tr"
    // item, one "gridCol" item and one "tc" item, the list is tr, gridCol, tc. Any single cell can
    // then answer for its row or column, so the items outlast the removal of other cells.
    for (int i = 0; i < rowCount; ++i)
        for (int j = 0; j < columnCount; ++j) {
            Ref<TableCellData>& cell = rows[size_t(i)][size_t(j)];
            std::vector<ExtraItem> items = rowItems[size_t(i)];
            items.insert(items.end(), columnItems[size_t(j)].begin(), columnItems[size_t(j)].end());
            for (const ExtraItem& item : cell->extras.items())
                if (!isTableLineKey(item.key))
                    items.push_back(item);
            // The comparison includes order, so a cell with the same items in another sequence is
            // rewritten once and matches on the next pass.
            if (sameExtraItems(items, cell->extras.items()))
                continue;
            TableCellData copy = *cell;
            copy.extras = pptxExtras(std::move(items));
            cell = model::makeRef<TableCellData>(std::move(copy));
            changed = true;
        }

    model::Extras extras = pptxOnlyExtras(m->extras);
    // A kept tableStyle element is only valid beside the inline style it came from. Left in after
    // that style was baked or replaced, it would be written into a:tblPr again, since the writer
    // emits the kept "tblPr/el" items.
    if (!inlineStyle && std::any_of(extras.items().begin(), extras.items().end(), isInlineStyleItem))
        extras = pptxExtras(tableItemsWhere(extras, [](const ExtraItem& item) { return !isInlineStyleItem(item); }));
    std::vector<ExtraItem> grid = PptxTableXml::packGrid(rowItems, columnItems);
    // The packed record is replaced only if it differs. The old "grade" items are then taken out
    // and the new ones appended, while the other table items keep their relative order.
    if (!sameExtraItems(grid, tableItemsWhere(extras, [](const ExtraItem& item) { return item.key == u"grade"; }))) {
        std::vector<ExtraItem> items = tableItemsWhere(extras, [](const ExtraItem& item) { return item.key != u"grade"; });
        items.insert(items.end(), std::make_move_iterator(grid.begin()), std::make_move_iterator(grid.end()));
        extras = pptxExtras(std::move(items));
    }

    // styleStays is part of the test because a table whose style goes, or that had none, must
    // receive the marker below and so needs a new model even when no cell changed.
    if (!changed && extras.sameAs(m->extras) && styleStays)
        return model;
    // The style name becomes present but empty, not absent: needsBaking counts an empty name as a
    // name, and the writer emits no a:tableStyleId for it.
    return model::makeRef<TableModel>(m->columnWidths, m->rowHeights, std::move(rows),
                                      styleStays ? m->styleId : std::optional<QString>(QString()), m->bands,
                                      styleStays ? m->style : PptxTableStyles::noStyle(), std::move(extras));
}

// ---------------------------------------------------------------- styles

bool PptxTableForm::needsBaking(const TableModel& model, model::SourceFormat format, bool keepRef)
{
    if (!model.style)
        return false;
    // All three conditions are needed: a style from another format has no counterpart in the
    // package, and one without a name could not be referred to.
    const bool mayStay = keepRef && model.style->source == format && model.styleId.has_value();
    return !mayStay;
}

Ref<TableModel> PptxTableForm::bakeStyle(const Ref<TableModel>& model)
{
    if (!model->style)
        return model;
    // bakedCell indexes the grid by row and column and relies on owner positions, so the model is
    // normalised before either is used.
    const Ref<TableModel> m = model->normalized();
    const model::TableOwners& owners = model::TableGrid::ownersOf(*m);
    std::vector<TableModel::Row> rows;
    rows.reserve(m->rows.size());
    for (int i = 0; i < m->rowCount(); ++i) {
        TableModel::Row row;
        row.reserve(size_t(m->columnCount()));
        for (int j = 0; j < m->columnCount(); ++j)
            row.push_back(bakedCell(*m, i, j, owners));
        rows.push_back(std::move(row));
    }
    // Bands are kept although the style is gone, so the table still reports the same header and
    // banding flags.
    return model::makeRef<TableModel>(m->columnWidths, m->rowHeights, std::move(rows), std::nullopt, m->bands,
                                      nullptr, m->extras);
}

Ref<TableCellData> PptxTableForm::bakedCell(const TableModel& m, int row, int column,
                                            const model::TableOwners& owners)
{
    const TableCellData& cell = m.cellAt(row, column);
    // For a covered cell this is the cell that owns the merged block. A block starting at row 1,
    // column 1 with rowSpan 2 and columnSpan 3 gives lastRow 1 + 2 - 1 = 2 and lastColumn 1 + 3 -
    // 1 = 3.
    const model::CellPosition at = owners.at(row, column);
    const TableCellData& owner = m.cellAt(at.row, at.column);
    const int lastRow = at.row + owner.rowSpan - 1;
    const int lastColumn = at.column + owner.columnSpan - 1;

    // Starting from a copy keeps spans, the covered flag and extras; only body, fill and borders
    // are replaced.
    TableCellData out = cell;
    if (!cell.covered) {
        const model::TablePartStyle part = m.partStyleAt(row, column);
        // When the style part has no text properties, the body object is left shared instead of
        // being rebuilt.
        if (!part.runProps->isEmpty() || !part.paragraphProps->isEmpty() || !part.bodyProps->isEmpty()) {
            const TextBody& body = *cell.body;
            const model::TextLevelStyle& level = *body.listStyle->defaultLevel;
            const Ref<model::RunProps> runBase = model::RunProps::inherit(level.run, *part.runProps);
            const Ref<model::ParagraphProps> paragraphBase =
                model::ParagraphProps::inherit(level.paragraph, *part.paragraphProps);
            std::vector<Ref<Paragraph>> paragraphs;
            paragraphs.reserve(body.paragraphs().size());
            for (const auto& paragraph : body.paragraphs()) {
                model::ParagraphAttrs::Changes changes;
                changes.props = model::ParagraphProps::inherit(paragraph->props->props, *paragraphBase);
                changes.runDefaults = model::RunProps::inherit(paragraph->props->runDefaults, *runBase);
                Paragraph::RunList runs;
                runs.reserve(paragraph->runs.size());
                for (const auto& run : paragraph->runs)
                    runs.push_back(TextRun::make(run->text, model::RunProps::inherit(run->props, *runBase)));
                paragraphs.push_back(Paragraph::make(paragraph->props->copyWith(changes), std::move(runs)));
            }
            TextBody::Changes bodyChanges;
            bodyChanges.content = model::TextContent::make(std::move(paragraphs));
            bodyChanges.props = model::BodyProps::inherit(body.props, *part.bodyProps);
            out.body = body.copyWith(bodyChanges);
        }
    }

    // The explicit no fill keeps a reader from showing a fill of its own default style once this
    // one is no longer named.
    out.fill = m.fillAt(row, column);
    if (!out.fill)
        out.fill = model::NoFill::instance();
    // The cell's own border is combined with the style's border for the whole block. Asking with
    // the block's first and last positions makes every cell of a merge get the style line of the
    // block, not of its own place inside it.
    for (const model::TableSide side :
         {model::TableSide::left, model::TableSide::top, model::TableSide::right, model::TableSide::bottom}) {
        const auto field = cellBorderField(side);
        out.*field = model::StrokeProps::inherit(cell.*field, m.styleBorder(at.row, at.column, side, lastRow,
                                                                             lastColumn));
    }
    return model::makeRef<TableCellData>(std::move(out));
}

// ---------------------------------------------------------------- cells

Ref<TableCellData> PptxTableForm::fitCell(const Ref<TableCellData>& cell, bool explicitNoLines)
{
    TableCellData out = *cell;
    out.body = fitBody(cell->body);
    out.extras = pptxOnlyExtras(cell->extras);
    // Only completely unset borders are replaced; a border with any property set is left alone.
    if (explicitNoLines)
        for (Ref<model::StrokeProps>* border : {&out.borderLeft, &out.borderTop, &out.borderRight, &out.borderBottom})
            if ((*border)->isEmpty())
                *border = explicitNoLine();
    // Compared by value, so an untouched cell keeps its identity and pptxPrepareTable does not see
    // a change.
    if (out == *cell)
        return cell;
    return model::makeRef<TableCellData>(std::move(out));
}

Ref<TextBody> PptxTableForm::fitBody(const Ref<TextBody>& body)
{
    const model::BodyProps& old = *body->props;
    // Starts from empty properties and copies only what is wanted, so wrapping, autofit, columns
    // and the like fall away by omission.
    model::BodyProps props;
    props.anchor = old.anchor;
    props.insetLeft = old.insetLeft;
    props.insetTop = old.insetTop;
    props.insetRight = old.insetRight;
    props.insetBottom = old.insetBottom;

    bool rebuilt = false;
    std::vector<Ref<Paragraph>> paragraphs;
    paragraphs.reserve(body->paragraphs().size());
    for (const auto& paragraph : body->paragraphs()) {
        const Ref<model::RunProps>& paragraphEnd = paragraph->props->runDefaults;
        // Without runs there is nothing to carry the properties, so such a paragraph keeps them
        // for its mark; with empty defaults there is nothing to move.
        if (paragraph->runs.empty() || paragraphEnd->isEmpty()) {
            paragraphs.push_back(paragraph);
            continue;
        }
        // a:endParaRPr only styles the paragraph mark in a cell; the runs
        // carry what the paragraph meant for its whole text.
        Paragraph::RunList runs;
        runs.reserve(paragraph->runs.size());
        for (const auto& run : paragraph->runs)
            runs.push_back(TextRun::make(run->text, model::RunProps::inherit(run->props, *paragraphEnd)));
        model::ParagraphAttrs::Changes changes;
        // Clearing the defaults after moving them makes the step repeatable: the next pass finds
        // them empty and keeps the paragraph as it is.
        changes.runDefaults = model::RunProps::empty();
        // Runs are merged only here because moving the defaults can make neighbours equal: if the
        // defaults are bold, a run with bold unset and one that sets it now agree and become one.
        paragraphs.push_back(Paragraph::make(paragraph->props->copyWith(changes), mergeRuns(runs)));
        rebuilt = true;
    }
    const bool hadParagraphs = !paragraphs.empty();
    // An empty body gets one default paragraph with key 1, as a text body in DrawingML needs at
    // least one.
    if (!hadParagraphs) {
        model::ParagraphAttrs::Changes changes;
        changes.key = 1;
        paragraphs.push_back(Paragraph::make(model::ParagraphAttrs::defaults()->copyWith(changes)));
    }
    if (props == old && !rebuilt && hadParagraphs)
        return body;
    TextBody::Changes changes;
    changes.props = props.isEmpty() ? model::BodyProps::empty() : model::makeRef<model::BodyProps>(props);
    changes.content = model::TextContent::make(std::move(paragraphs));
    return body->copyWith(changes);
}

Paragraph::RunList PptxTableForm::mergeRuns(const Paragraph::RunList& runs)
{
    Paragraph::RunList out;
    out.reserve(runs.size());
    for (const auto& run : runs) {
        if (run->text.isEmpty())
            continue;
        // Only the last run kept is compared, so equal runs separated by a different one stay
        // apart, while runs separated only by an empty one are joined: "ab", "", "c" of equal
        // properties gives "abc".
        if (!out.empty() && model::refEquals(out.back()->props, run->props))
            out.back() = TextRun::make(out.back()->text + run->text, run->props);
        else
            out.push_back(run);
    }
    return out;
}

} // namespace pellavo::formats
