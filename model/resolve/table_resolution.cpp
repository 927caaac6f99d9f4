#include "model/resolve/table_resolution.h"

#include "model/document/document_root.h"
#include "model/objects/master.h"
#include "model/objects/table_object.h"
#include "model/theme/deck_theme.h"
#include "model/resolve/resolved_body.h"
#include "model/resolve/text_resolution.h"
#include "model/table/table_grid.h"

namespace pellavo::model {

namespace {

// On a shared edge the wider stroke wins; on equal widths the later one (below,
// right) does.
const OptionalTableStroke& winner(const OptionalTableStroke* before, const OptionalTableStroke* after)
{
    static const OptionalTableStroke none;
    const OptionalTableStroke& b = before ? *before : none;
    const OptionalTableStroke& a = after ? *after : none;
    if (b && (!a || a->width < b->width))
        return b;
    return a;
}

} // namespace

namespace detail {

// What a resolved cell depends on besides the cell itself: the table's look and
// the document around it (one per resolution, shared by its cells) and the cell's
// position as far as the table style sees it (the table's edges and the band parity
// at its first and last position), so a row or column inserted elsewhere keeps it.
struct TableCellContext {
    TableBands bands{};
    Ref<TableStyleDef> style{};
    Ref<DeckTheme> theme{};
    Ref<Master> master{};
    Ref<DocumentRoot> root{};
    ColorMap colorMap{};

    bool operator==(const TableCellContext& o) const
    {
        return bands == o.bands && refEquals(style, o.style) && sameEntity(theme, o.theme)
            && sameEntity(master, o.master) && sameEntity(root, o.root) && colorMap == o.colorMap;
    }

    template <class E>
    static bool sameEntity(const Ref<E>& a, const Ref<E>& b)
    {
        return a == b || (a && b && static_cast<const Entity&>(*a) == static_cast<const Entity&>(*b));
    }
};

struct TableCellMemoKey {
    uint32_t place = 0;
    Ref<TableCellContext> context;

    // One resolution's cells share their context; another one's is compared once.
    bool matches(uint32_t at, const Ref<TableCellContext>& now, const TableCellContext*& lastEqual) const
    {
        if (place != at)
            return false;
        if (context == now || context.get() == lastEqual)
            return true;
        if (!context || !(*context == *now))
            return false;
        lastEqual = context.get();
        return true;
    }
};

struct TableCellMemo {
    TableCellMemoKey key;
    Ref<ResolvedTableCell> cell;
};

} // namespace detail

namespace {

// A cell whose text names a paragraph style depends on the document's styles, which
// the memo key does not cover: such cells are resolved afresh every time.
bool referencesNamedStyle(const TableCellData& cell)
{
    for (const auto& paragraph : cell.body->content->paragraphs)
        if (paragraph->props->styleId)
            return true;
    return false;
}

// What the style's parts see of one grid position: the table edges it lies on and
// the parity of its row and column band.
uint32_t placeBits(const TableModel& model, int row, int column)
{
    const bool headers = model.style && model.style->bandsIncludeHeaders;
    const int rowBand = row - (model.bands.firstRow && !headers ? 1 : 0);
    const int columnBand = column - (model.bands.firstColumn && !headers ? 1 : 0);
    return uint32_t(row == 0) | uint32_t(row == model.rowCount() - 1) << 1 | uint32_t(column == 0) << 2 |
           uint32_t(column == model.columnCount() - 1) << 3 | uint32_t(model.bands.bandRows && (rowBand & 1)) << 4 |
           uint32_t(model.bands.bandColumns && (columnBand & 1)) << 5;
}

// The key's place: the cell's first and last grid position.
uint32_t cellPlace(const TableModel& model, int row, int column, const TableCellData& data)
{
    return placeBits(model, row, column) |
           placeBits(model, row + data.rowSpan - 1, column + data.columnSpan - 1) << 8;
}

// A memo made at another position: the same cell there.
Ref<ResolvedTableCell> movedTo(const Ref<ResolvedTableCell>& cell, int row, int column)
{
    if (cell->row == row && cell->column == column)
        return cell;
    auto moved = std::make_shared<ResolvedTableCell>(*cell);
    moved->row = row;
    moved->column = column;
    return moved;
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

Ref<ResolvedTableCell> TableResolution::settleCell(const ObjectResolution& context, const TableModel& model, int r,
                                                   int c, std::shared_ptr<ResolvedBody> body)
{
    auto cell = std::make_shared<ResolvedTableCell>();
    const TableCellData& data = model.cellAt(r, c);
    cell->row = r;
    cell->column = c;
    cell->rowSpan = data.rowSpan;
    cell->columnSpan = data.columnSpan;

    const ResolvedBodyProps settled = body->props;
    ResolvedBodyProps props;
    props.anchor = settled.anchor;
    props.insetLeft = settled.insetLeft;
    props.insetTop = settled.insetTop;
    props.insetRight = settled.insetRight;
    props.insetBottom = settled.insetBottom;
    body->props = props; // wrap on, autofit none, one column, no spacing, horizontal
    cell->body = std::move(body);

    const Ref<Fill> fill = model.fillAt(r, c);
    cell->fill = fill ? context.settleFill(fill) : NoFill::instance();

    const int lastRow = r + data.rowSpan - 1;
    const int lastColumn = c + data.columnSpan - 1;
    cell->top = strokeOf(context, *model.styleBorder(r, c, TableSide::top));
    cell->left = strokeOf(context, *model.styleBorder(r, c, TableSide::left));
    cell->bottom = strokeOf(context, *model.styleBorder(r, c, TableSide::bottom, lastRow, lastColumn));
    cell->right = strokeOf(context, *model.styleBorder(r, c, TableSide::right, lastRow, lastColumn));
    return cell;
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
    // Cells whose memo holds are taken from it; the others are settled together, so
    // that cells of the same look share their settled text properties.
    struct Fresh {
        size_t at;
        int row;
        int column;
        std::optional<detail::TableCellMemoKey> key;
    };
    std::vector<Fresh> fresh;
    const auto shared = std::make_shared<const detail::TableCellContext>(detail::TableCellContext{
        model->bands, model->style, context.theme(), context.master(), context.root(), context.colorMap()});
    const detail::TableCellContext* lastEqual = nullptr;
    // Known per model (the document's reference checks ask for it first).
    const bool noNamedStyles = source.paragraphStyleIds().isEmpty();
    std::vector<Ref<TextBody>> freshBodies;
    out->cells.reserve(size_t(rows) * size_t(columns));
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const TableCellData& data = model->cellAt(r, c);
            if (data.covered)
                continue;
            const bool memoable = noNamedStyles || !referencesNamedStyle(data);
            const uint32_t place = cellPlace(*model, r, c, data);
            Ref<ResolvedTableCell> cell;
            if (memoable) {
                if (const auto memo = data.resolved.load(); memo && memo->key.matches(place, shared, lastEqual))
                    cell = movedTo(memo->cell, r, c);
            }
            indexAt[size_t(r)][size_t(c)] = int(out->cells.size());
            if (!cell) {
                fresh.push_back(Fresh{out->cells.size(), r, c,
                                      memoable ? std::optional(detail::TableCellMemoKey{place, shared}) : std::nullopt});
                freshBodies.push_back(model->styledCellBody(r, c));
            }
            out->cells.push_back(std::move(cell));
        }
    }
    if (!fresh.empty()) {
        std::vector<std::shared_ptr<ResolvedBody>> bodies =
            TextResolution::resolveBodies(context, freshBodies, TextStyleRole::other);
        for (size_t i = 0; i < fresh.size(); ++i) {
            Fresh& f = fresh[i];
            Ref<ResolvedTableCell> cell = settleCell(context, *model, f.row, f.column, std::move(bodies[i]));
            const TableCellData& data = model->cellAt(f.row, f.column);
            if (f.key)
                data.resolved.store(
                    std::make_shared<const detail::TableCellMemo>(detail::TableCellMemo{std::move(*f.key), cell}));
            out->cells[f.at] = std::move(cell);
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
                winner(above ? &above->bottom : nullptr, below ? &below->top : nullptr);
        }

    out->verticalEdges.assign(size_t(rows), std::vector<OptionalTableStroke>(size_t(columns) + 1));
    for (int r = 0; r < rows; ++r)
        for (int line = 0; line <= columns; ++line) {
            const ResolvedTableCell* left = line > 0 ? cellAt(r, line - 1) : nullptr;
            const ResolvedTableCell* right = line < columns ? cellAt(r, line) : nullptr;
            if (left && right && left == right)
                continue;
            out->verticalEdges[size_t(r)][size_t(line)] =
                winner(left ? &left->right : nullptr, right ? &right->left : nullptr);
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
