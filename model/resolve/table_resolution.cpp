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

// One resolution's cells share their context; another one's is compared once.
inline bool sameContext(const Ref<TableCellContext>& kept, const Ref<TableCellContext>& now,
                        const TableCellContext*& lastEqual)
{
    if (kept == now || kept.get() == lastEqual)
        return true;
    if (!kept || !(*kept == *now))
        return false;
    lastEqual = kept.get();
    return true;
}

struct TableCellMemoKey {
    uint32_t place = 0;
    Ref<TableCellContext> context;

    bool matches(uint32_t at, const Ref<TableCellContext>& now, const TableCellContext*& lastEqual) const
    {
        return place == at && sameContext(context, now, lastEqual);
    }
};

// A resolved cell with its key, in one allocation that the resolutions holding the
// cell own (through aliasing pointers) and the model's cell finds weakly. Made with
// new, not make_shared: the slot's weak pointer then keeps only the control block
// once the last resolution is gone, not the cell's storage.
struct TableCellMemo {
    TableCellMemoKey key;
    ResolvedTableCell cell;
};

// A resolved row with the cells it was made from, owned and found as a cell memo is.
// The cells are held weakly (no cycle through the first cell, which finds the memo)
// and matched by address and owner, so a cell made later at a freed cell's address
// never matches. Every row is made in one; only a self-contained row is remembered.
struct TableRowMemo {
    std::vector<std::pair<const TableCellData*, std::weak_ptr<const TableCellData>>> cells;
    uint32_t place = 0; // what the style sees of the row's place
    Ref<TableCellContext> context;
    ResolvedTableRow row;

    bool matches(const TableModel::Row& now, uint32_t at, const Ref<TableCellContext>& nowContext,
                 const TableCellContext*& lastEqual) const
    {
        if (place != at || cells.size() != now.size())
            return false;
        for (size_t i = 0; i < now.size(); ++i) {
            const auto& [address, owner] = cells[i];
            if (address != now[i].get() || owner.owner_before(now[i]) || now[i].owner_before(owner))
                return false;
        }
        return sameContext(context, nowContext, lastEqual);
    }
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

// The bits of placeBits that depend on the row alone.
constexpr uint32_t kRowPlaceBits = 0b10011;
constexpr uint32_t kRowBandBit = 1u << 4;
constexpr uint32_t kColumnBandBit = 1u << 5;
constexpr size_t kPlaceCount = 64; // of placeBits

// The place bits a cell's text and lines can see (its fill the table settles per
// place). Without a style nothing depends on the place; a band parity drops out
// when the two bands of its direction differ at most in fill, so a row inserted
// into a banded table keeps the rows below.
uint32_t textAndLinePlaces(const TableModel& model)
{
    if (!model.style)
        return 0;
    const auto withoutFill = [&](TableStylePart which) {
        const TablePartStyle* part = model.style->part(which);
        TablePartStyle out = part ? *part : TablePartStyle::empty();
        out.fill = nullptr;
        out.extras = {};
        return out;
    };
    uint32_t mask = ~0u;
    if (withoutFill(TableStylePart::bandRow1) == withoutFill(TableStylePart::bandRow2))
        mask &= ~(kRowBandBit | kRowBandBit << 8);
    if (withoutFill(TableStylePart::bandColumn1) == withoutFill(TableStylePart::bandColumn2))
        mask &= ~(kColumnBandBit | kColumnBandBit << 8);
    return mask;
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

ResolvedTableCell TableResolution::settleCell(const ObjectResolution& context, const TableModel& model, int r, int c,
                                              std::shared_ptr<ResolvedBody> body)
{
    ResolvedTableCell cell;
    const TableCellData& data = model.cellAt(r, c);
    cell.rowSpan = data.rowSpan;
    cell.columnSpan = data.columnSpan;

    const ResolvedBodyProps settled = body->props;
    ResolvedBodyProps props;
    props.anchor = settled.anchor;
    props.insetLeft = settled.insetLeft;
    props.insetTop = settled.insetTop;
    props.insetRight = settled.insetRight;
    props.insetBottom = settled.insetBottom;
    body->props = props; // wrap on, autofit none, one column, no spacing, horizontal
    cell.body = std::move(body);

    if (data.fill)
        cell.ownFill = context.settleFill(data.fill);

    const int lastRow = r + data.rowSpan - 1;
    const int lastColumn = c + data.columnSpan - 1;
    cell.top = strokeOf(context, *model.styleBorder(r, c, TableSide::top));
    cell.left = strokeOf(context, *model.styleBorder(r, c, TableSide::left));
    cell.bottom = strokeOf(context, *model.styleBorder(r, c, TableSide::bottom, lastRow, lastColumn));
    cell.right = strokeOf(context, *model.styleBorder(r, c, TableSide::right, lastRow, lastColumn));
    return cell;
}

// The steps of resolving a table, over what they share: the normalised model,
// its owner grid and the table as it is built.
class TableResolution::Build {
public:
    Build(const ObjectResolution& context, const TableModel& source)
        : m_context(context),
          m_model(source.normalized()),
          m_rows(m_model->rowCount()),
          m_columns(m_model->columnCount()),
          m_owners(TableGrid::ownersOf(*m_model)),
          m_shared(std::make_shared<const detail::TableCellContext>(
              detail::TableCellContext{m_model->bands, m_model->style, context.theme(), context.master(),
                                       context.root(), context.colorMap()})),
          m_placeMask(textAndLinePlaces(*m_model)),
          m_noNamedStyles(source.paragraphStyleIds().isEmpty())
    {
        m_out->model = m_model;
        m_out->rows.resize(size_t(m_rows));
    }

    Ref<ResolvedTable> run()
    {
        takeRows();
        settleFreshCells();
        edgeRowsBuilt();
        horizontalEdges();
        styleFills();
        return m_out;
    }

private:
    // A row built here, and the place it is remembered for when it may be.
    struct Built {
        int row;
        std::shared_ptr<detail::TableRowMemo> made;
        std::optional<uint32_t> memoPlace;
    };
    // A cell no memo holds, settled with the others once every row is taken.
    struct Fresh {
        ResolvedTableRow* row;
        size_t at;
        int column;
        int rowIndex;
        std::optional<detail::TableCellMemoKey> key;
    };

    // Rows whose memo holds are taken whole; in the others, cells whose memo holds
    // are taken from it and the rest are listed to be settled together, so that
    // cells of the same look share their settled text properties.
    void takeRows()
    {
        const TableModel& model = *m_model;
        const detail::TableCellContext* lastEqual = nullptr;
        for (int r = 0; r < m_rows; ++r) {
            const TableModel::Row& cells = model.rows[size_t(r)];
            const uint32_t rowPlace = placeBits(model, r, 0) & kRowPlaceBits & m_placeMask;
            if (const auto memo = cells.empty() ? nullptr : cells.front()->resolvedRow.load();
                memo && memo->matches(cells, rowPlace, m_shared, lastEqual)) {
                m_out->rows[size_t(r)] = Ref<ResolvedTableRow>(memo, &memo->row);
                continue;
            }
            const std::shared_ptr<detail::TableRowMemo> made(new detail::TableRowMemo);
            ResolvedTableRow* row = &made->row;
            row->coverers.assign(size_t(m_columns), -1);
            bool selfContained = true;
            bool memoable = true;
            for (int c = 0; c < m_columns; ++c) {
                const TableCellData& data = *cells[size_t(c)];
                if (data.covered) {
                    const CellPosition owner = m_owners.at(r, c);
                    if (owner.row == r)
                        row->coverers[size_t(c)] = row->coverers[size_t(owner.column)];
                    else
                        selfContained = false;
                    continue;
                }
                selfContained = selfContained && data.rowSpan == 1;
                const bool cellMemoable = m_noNamedStyles || !referencesNamedStyle(data);
                memoable = memoable && cellMemoable;
                const uint32_t place = cellPlace(model, r, c, data) & m_placeMask;
                Ref<ResolvedTableCell> cell;
                if (cellMemoable) {
                    if (const auto memo = data.resolved.load(); memo && memo->key.matches(place, m_shared, lastEqual))
                        cell = Ref<ResolvedTableCell>(memo, &memo->cell);
                }
                row->coverers[size_t(c)] = int(row->cells.size());
                row->columns.push_back(c);
                if (!cell) {
                    m_fresh.push_back(Fresh{row, row->cells.size(), c, r,
                                            cellMemoable ? std::optional(detail::TableCellMemoKey{place, m_shared})
                                                         : std::nullopt});
                    m_freshBodies.push_back(model.styledCellBody(r, c));
                }
                row->cells.push_back(std::move(cell));
            }
            row->selfContained = selfContained;
            m_out->rows[size_t(r)] = Ref<ResolvedTableRow>(made, row);
            m_built.push_back(Built{r, made, selfContained && memoable ? std::optional(rowPlace) : std::nullopt});
        }
    }

    void settleFreshCells()
    {
        if (m_fresh.empty())
            return;
        std::vector<std::shared_ptr<ResolvedBody>> bodies =
            TextResolution::resolveBodies(m_context, m_freshBodies, TextStyleRole::other);
        for (size_t i = 0; i < m_fresh.size(); ++i) {
            Fresh& f = m_fresh[i];
            ResolvedTableCell settled = settleCell(m_context, *m_model, f.rowIndex, f.column, std::move(bodies[i]));
            if (f.key) {
                const std::shared_ptr<const detail::TableCellMemo> memo(
                    new detail::TableCellMemo{std::move(*f.key), std::move(settled)});
                m_model->cellAt(f.rowIndex, f.column).resolved.store(memo);
                f.row->cells[f.at] = Ref<ResolvedTableCell>(memo, &memo->cell);
            } else {
                f.row->cells[f.at] = std::make_shared<const ResolvedTableCell>(std::move(settled));
            }
        }
    }

    const ResolvedTableCell* cellAt(int r, int c) const
    {
        const CellPosition owner = m_owners.at(r, c);
        const ResolvedTableRow& row = *m_out->rows[size_t(owner.row)];
        return row.cells[size_t(row.coverers[size_t(owner.column)])].get();
    }
    // Inside one merged cell no line is drawn. Memos hand the same resolved cell, even
    // the same row, to positions alike in style, so only the grid tells a merge.
    bool sameOwner(int r1, int c1, int r2, int c2) const { return m_owners.at(r1, c1) == m_owners.at(r2, c2); }
    std::shared_ptr<TableEdgeLine> horizontalLine(int line) const
    {
        auto strokes = std::make_shared<TableEdgeLine>(size_t(m_columns));
        for (int c = 0; c < m_columns; ++c) {
            if (line > 0 && line < m_rows && sameOwner(line - 1, c, line, c))
                continue;
            const ResolvedTableCell* above = line > 0 ? cellAt(line - 1, c) : nullptr;
            const ResolvedTableCell* below = line < m_rows ? cellAt(line, c) : nullptr;
            (*strokes)[size_t(c)] = winner(above ? &above->bottom : nullptr, below ? &below->top : nullptr);
        }
        return strokes;
    }

    // The rows built here get their vertical edges, their outer lines when
    // they stand alone, and their memos where they may be remembered.
    void edgeRowsBuilt()
    {
        for (Built& b : m_built) {
            ResolvedTableRow& row = b.made->row;
            row.ownFilled.reserve(row.cells.size());
            for (const Ref<ResolvedTableCell>& cell : row.cells)
                row.ownFilled.push_back(cell->ownFill != nullptr);
            auto vertical = std::make_shared<TableEdgeLine>(size_t(m_columns) + 1);
            for (int line = 0; line <= m_columns; ++line) {
                if (line > 0 && line < m_columns && sameOwner(b.row, line - 1, b.row, line))
                    continue;
                const ResolvedTableCell* left = line > 0 ? cellAt(b.row, line - 1) : nullptr;
                const ResolvedTableCell* right = line < m_columns ? cellAt(b.row, line) : nullptr;
                (*vertical)[size_t(line)] = winner(left ? &left->right : nullptr, right ? &right->left : nullptr);
            }
            row.verticalEdges = std::move(vertical);
            if (row.selfContained && b.row == 0)
                row.topLine = horizontalLine(0);
            if (row.selfContained && b.row == m_rows - 1)
                row.bottomLine = horizontalLine(m_rows);
            if (b.memoPlace && m_columns > 0) {
                detail::TableRowMemo& memo = *b.made;
                const TableModel::Row& cells = m_model->rows[size_t(b.row)];
                memo.cells.reserve(cells.size());
                for (const Ref<TableCellData>& cell : cells)
                    memo.cells.emplace_back(cell.get(), cell);
                memo.place = *b.memoPlace;
                memo.context = m_shared;
                cells.front()->resolvedRow.store(b.made);
            }
        }
    }

    // A line between two self-contained rows depends on them alone: the lower one
    // keeps it for as long as the same row lies above.
    void horizontalEdges()
    {
        m_out->horizontalEdges.resize(size_t(m_rows) + 1);
        for (int line = 0; line <= m_rows; ++line) {
            const ResolvedTableRow* above = line > 0 ? m_out->rows[size_t(line - 1)].get() : nullptr;
            const ResolvedTableRow* below = line < m_rows ? m_out->rows[size_t(line)].get() : nullptr;
            Ref<TableEdgeLine>& target = m_out->horizontalEdges[size_t(line)];
            if (!above && below && below->topLine)
                target = below->topLine;
            else if (above && !below && above->bottomLine)
                target = above->bottomLine;
            else if (above && below && above->selfContained && below->selfContained) {
                const Ref<ResolvedTableRow>& aboveRef = m_out->rows[size_t(line - 1)];
                if (const auto memo = below->lineAbove.load();
                    memo && !memo->above.owner_before(aboveRef) && !aboveRef.owner_before(memo->above)) {
                    target = memo->line;
                } else {
                    target = horizontalLine(line);
                    below->lineAbove.store(std::make_shared<const detail::TableLineMemo>(
                        detail::TableLineMemo{std::weak_ptr<const ResolvedTableRow>(aboveRef), target}));
                }
            } else {
                target = horizontalLine(line);
            }
        }
    }

    // The style's fills, settled once per place a cell without its own takes.
    void styleFills()
    {
        const TableModel& model = *m_model;
        auto styleFills = std::make_shared<TableStyleFills>(kPlaceCount);
        std::vector<bool> settled(kPlaceCount, false);
        std::vector<uint32_t> columnPlaces(static_cast<size_t>(m_columns), 0);
        for (int c = 0; c < m_columns; ++c)
            columnPlaces[size_t(c)] = placeBits(model, 0, c) & ~kRowPlaceBits;
        int placedRow = -1;
        uint32_t rowPlace = 0;
        m_out->index(styleFills, [&](int r, int c) {
            if (r != placedRow) {
                placedRow = r;
                rowPlace = placeBits(model, r, 0) & kRowPlaceBits;
            }
            const size_t place = rowPlace | columnPlaces[size_t(c)];
            if (!settled[place]) {
                const Ref<Fill> fill = model.styleFillAt(r, c);
                (*styleFills)[place] = fill ? m_context.settleFill(fill) : NoFill::instance();
                settled[place] = true;
            }
            return place;
        });
    }

    const ObjectResolution& m_context;
    const Ref<TableModel> m_model;
    const int m_rows;
    const int m_columns;
    const TableOwners& m_owners;
    const std::shared_ptr<const detail::TableCellContext> m_shared;
    const uint32_t m_placeMask;
    // Known per model (the document's reference checks ask for it first).
    const bool m_noNamedStyles;
    const std::shared_ptr<ResolvedTable> m_out = std::make_shared<ResolvedTable>();
    std::vector<Built> m_built;
    std::vector<Fresh> m_fresh;
    std::vector<Ref<TextBody>> m_freshBodies;
};

Ref<ResolvedTable> TableResolution::resolveTable(const ObjectResolution& context, const TableModel& source)
{
    return Build(context, source).run();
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
