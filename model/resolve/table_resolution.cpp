#include "model/resolve/table_resolution.h"

#include "model/objects/table_object.h"
#include "model/resolve/text_resolution.h"
#include "model/table/table_grid.h"

namespace pellavo::model {

namespace {

// On a shared edge the wider stroke wins; on equal widths the later one (below,
// right) does.
OptionalTableStroke winner(const OptionalTableStroke& before, const OptionalTableStroke& after)
{
    if (before && (!after || after->width < before->width))
        return before;
    return after;
}

} // namespace

OptionalTableStroke TableResolution::strokeOf(const ObjectResolution& context, const StrokeProps& border)
{
    if (!border.fill || border.fill->is<NoFill>())
        return std::nullopt;
    const int64_t width = border.width.value_or(12700);
    if (width <= 0)
        return std::nullopt;
    ResolvedTableStroke stroke;
    stroke.fill = context.settleFill(border.fill);
    stroke.width = width;
    if (border.dash)
        stroke.dash = *border.dash;
    stroke.cap = border.cap.value_or(LineCap::flat);
    return stroke;
}

Ref<ResolvedTable> TableResolution::resolveTable(const ObjectResolution& context, const TableModel& source)
{
    const Ref<TableModel> model = source.normalized();
    const int rows = model->rowCount();
    const int columns = model->columnCount();
    const TableOwners& owners = TableGrid::ownersOf(*model);

    auto out = std::make_shared<ResolvedTable>();
    out->model = model;
    std::vector<std::vector<int>> indexAt(size_t(rows), std::vector<int>(size_t(columns), -1));
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const TableCellData& data = model->cellAt(r, c);
            if (data.covered)
                continue;
            auto cell = std::make_shared<ResolvedTableCell>();
            cell->row = r;
            cell->column = c;
            cell->rowSpan = data.rowSpan;
            cell->columnSpan = data.columnSpan;

            const Ref<ResolvedBody> text = context.resolveTextBody(model->styledCellBody(r, c), TextStyleRole::other);
            auto body = std::make_shared<ResolvedBody>(*text);
            const ResolvedBodyProps& settled = text->props;
            ResolvedBodyProps props;
            props.anchor = settled.anchor;
            props.insetLeft = settled.insetLeft;
            props.insetTop = settled.insetTop;
            props.insetRight = settled.insetRight;
            props.insetBottom = settled.insetBottom;
            body->props = props; // wrap on, autofit none, one column, no spacing, horizontal
            cell->body = body;

            const Ref<Fill> fill = model->fillAt(r, c);
            cell->fill = fill ? context.settleFill(fill) : NoFill::instance();

            const int lastRow = r + data.rowSpan - 1;
            const int lastColumn = c + data.columnSpan - 1;
            cell->top = strokeOf(context, *model->styleBorder(r, c, TableSide::top));
            cell->left = strokeOf(context, *model->styleBorder(r, c, TableSide::left));
            cell->bottom = strokeOf(context, *model->styleBorder(r, c, TableSide::bottom, lastRow, lastColumn));
            cell->right = strokeOf(context, *model->styleBorder(r, c, TableSide::right, lastRow, lastColumn));

            indexAt[size_t(r)][size_t(c)] = int(out->cells.size());
            out->cells.push_back(std::move(cell));
        }
    }

    out->cellIndex.assign(size_t(rows), std::vector<int>(size_t(columns), 0));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const CellPosition owner = owners.at(r, c);
            const int index = indexAt[size_t(owner.row)][size_t(owner.column)];
            out->cellIndex[size_t(r)][size_t(c)] = index < 0 ? 0 : index;
        }

    const auto cellAt = [&](int r, int c) -> const ResolvedTableCell* {
        if (out->cells.empty())
            return nullptr;
        return out->cells[size_t(out->cellIndex[size_t(r)][size_t(c)])].get();
    };

    out->horizontalEdges.assign(size_t(rows) + 1, std::vector<OptionalTableStroke>(size_t(columns)));
    for (int line = 0; line <= rows; ++line)
        for (int c = 0; c < columns; ++c) {
            const ResolvedTableCell* above = line > 0 ? cellAt(line - 1, c) : nullptr;
            const ResolvedTableCell* below = line < rows ? cellAt(line, c) : nullptr;
            if (above && below && above == below)
                continue;
            out->horizontalEdges[size_t(line)][size_t(c)] =
                winner(above ? above->bottom : std::nullopt, below ? below->top : std::nullopt);
        }

    out->verticalEdges.assign(size_t(rows), std::vector<OptionalTableStroke>(size_t(columns) + 1));
    for (int r = 0; r < rows; ++r)
        for (int line = 0; line <= columns; ++line) {
            const ResolvedTableCell* left = line > 0 ? cellAt(r, line - 1) : nullptr;
            const ResolvedTableCell* right = line < columns ? cellAt(r, line) : nullptr;
            if (left && right && left == right)
                continue;
            out->verticalEdges[size_t(r)][size_t(line)] =
                winner(left ? left->right : std::nullopt, right ? right->left : std::nullopt);
        }
    return out;
}

ResolvedContent TableResolution::resolveContent(const ObjectResolution& context, const SlideObject& object)
{
    if (!object.is<TableObject>())
        return std::monostate{};
    const Ref<TableModel>& model = object.as<TableObject>().model();
    if (!model)
        return std::monostate{};
    return resolveTable(context, *model);
}

} // namespace pellavo::model
