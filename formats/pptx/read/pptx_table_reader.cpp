// Table frames of a shape tree to TableObjects.
//
// The model holds sizes, cells (text, fill, lines, spans, merge flags), the
// band flags and the style. Every other attribute and element of the table
// markup rides along as an extras item, so that writing can rebuild it: row
// and column markup is copied onto each cell of the row and column, and the
// grid record remembers which source row and column it came from.
#include "formats/pptx/read/pptx_reader.h"

#include "formats/pptx/pptx_appearance.h"
#include "formats/pptx/read/pptx_table_styles.h"
#include "formats/pptx/pptx_table_xml.h"
#include "formats/pptx/pptx_values.h"
#include "formats/pptx/pptx_xml.h"
#include "formats/xml/xml_tree.h"
#include "model/base/text_form.h"
#include "model/objects/table_object.h"
#include "model/table/table_model.h"

#include <algorithm>
#include <initializer_list>
#include <stdexcept>

namespace pellavo::formats {

using model::ExtraItem;
using model::Ref;

namespace {

// Limits only the reference stored in the model. An id of 300 characters is stored as its first
// 255 but looked up with all 300.
constexpr qsizetype kMaxStyleReference = 255;
constexpr int64_t kMaxInset = 51206400;

bool oneOf(QStringView name, std::initializer_list<QStringView> names)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// An absent or unreadable flag counts as off.
bool isOn(const XElement& element, QStringView attribute)
{
    return onOffValue(element.attr(attribute)).value_or(false);
}

// A width or height in EMU: 0 when absent or unreadable.
int64_t lengthOf(const XElement& element, QStringView attribute)
{
    return std::clamp<int64_t>(PptxUnits::positiveCoordinate(element.attr(attribute)).value_or(0), 0,
                               PptxUnits::kMaxCoordinate);
}

// An absent or unreadable margin stays nullopt, which differs from an explicit 0. A negative value
// becomes 0 and one above kMaxInset becomes kMaxInset.
std::optional<int64_t> insetOf(const XElement& tcPr, QStringView attribute)
{
    const auto value = PptxUnits::coordinate(tcPr.attr(attribute));
    if (!value)
        return std::nullopt;
    return std::clamp<int64_t>(*value, 0, kMaxInset);
}

// The attributes of an element as items, namespace declarations and the
// modelled ones (those skip() names) left out.
template <class Skip>
void addAttributes(std::vector<ExtraItem>& items, const QString& kind, const XElement& element, Skip skip)
{
    for (const XAttribute& attribute : element.attributes()) {
        if (attribute.isNamespaceDeclaration() || skip(attribute))
            continue;
        items.push_back(ExtraItem{kind, attribute.name(), attribute.currentValue().toString()});
    }
}

// Keeps the element whole, with its content, as one item of serialized markup.
void addElement(std::vector<ExtraItem>& items, const QString& kind, const XElement& element)
{
    items.push_back(ExtraItem{kind, element.name(), PptxTableXml::outerXml(element)});
}

// Attributes of a row or grid column: all but the size.
std::vector<ExtraItem> lineItems(const XElement& line, const QString& kind, QStringView sizeAttribute)
{
    std::vector<ExtraItem> items;
    addAttributes(items, kind, line, [sizeAttribute](const XAttribute& a) { return a.name() == sizeAttribute; });
    return items;
}

// Values other than these three give nullopt. readTableCell lists the same three when it decides
// whether the anchor attribute is modelled, so both places must change together or an anchor would
// be lost or kept twice.
std::optional<model::TextAnchor> anchorOf(std::optional<QStringView> text)
{
    if (text == u"t")
        return model::TextAnchor::top;
    if (text == u"ctr")
        return model::TextAnchor::middle;
    if (text == u"b")
        return model::TextAnchor::bottom;
    return std::nullopt;
}

// Reads a span and holds it between 1 and the rows or columns left, counting the cell itself. A
// gridSpan of 5 with 3 columns left becomes 3, and an absent, zero or negative span becomes 1. The
// inner max keeps the upper bound from falling below the lower one, which std::clamp requires.
int spanOf(const XElement& tc, QStringView attribute, int64_t left)
{
    const int64_t value = parseLooseInt(tc.attr(attribute)).value_or(1);
    return static_cast<int>(std::clamp<int64_t>(value, 1, std::max<int64_t>(left, 1)));
}

// Without tblPr the default bands are returned. The attributes read here are the ones readTable
// leaves out of the table's extras, so a flag added here must be added to that list too.
model::TableBands bandsOf(const XElement* tblPr)
{
    model::TableBands bands;
    if (!tblPr)
        return bands;
    bands.firstRow = isOn(*tblPr, u"firstRow");
    bands.lastRow = isOn(*tblPr, u"lastRow");
    bands.firstColumn = isOn(*tblPr, u"firstCol");
    bands.lastColumn = isOn(*tblPr, u"lastCol");
    bands.bandRows = isOn(*tblPr, u"bandRow");
    bands.bandColumns = isOn(*tblPr, u"bandCol");
    return bands;
}

// A right-to-left table, a table background or table effects.
bool hasTableEffect(const XElement* tblPr)
{
    if (!tblPr)
        return false;
    if (isOn(*tblPr, u"rtl"))
        return true;
    for (const XElement* child : PptxTableXml::elementChildren(tblPr))
        if (PptxTableXml::isVisibleFill(*child) || isA(child, u"effectLst") || isA(child, u"effectDag"))
            return true;
    return false;
}

} // namespace

// Reads the grid columns first, then the rows with their cells, then the table properties and
// style, because each cell takes copies of its row's and column's items. Returns null without a
// tbl, without columns or rows, or when either exceeds the model's limit. A context without a part
// is a caller error and throws.
Ref<model::SlideObject> PptxReader::readTable(const XElement& frame, const QString& id, const QString& parentId,
                                              PptxReadContext& ctx)
{
    if (!ctx.part)
        throw std::invalid_argument("readTable needs the part being read");
    const XElement* tbl = aChild(aChild(aChild(&frame, u"graphic"), u"graphicData"), u"tbl");
    if (!tbl)
        return nullptr;
    const std::vector<XElement*> gridColumns = aChildren(aChild(tbl, u"tblGrid"), u"gridCol").toVector();
    std::vector<const XElement*> rowElements;
    for (const XElement* tr : aChildren(tbl, u"tr")) {
        rowElements.push_back(tr);
        // Stops one row past the limit. That is enough for the check below to refuse the table
        // without walking the rest of a huge one.
        if (rowElements.size() > size_t(model::kMaxTableRows))
            break;
    }
    if (gridColumns.empty() || rowElements.empty() || gridColumns.size() > size_t(model::kMaxTableColumns)
        || rowElements.size() > size_t(model::kMaxTableRows))
        return nullptr;

    bool effect = false;
    // Handed to every cell, so any number of undrawn features in the table ends in one note after
    // reading. It refers to a local variable and must not be kept beyond this call.
    const std::function<void()> sawEffect = [&effect] { effect = true; };
    const auto columnCount = int64_t(gridColumns.size());
    const auto rowCount = int64_t(rowElements.size());

    std::vector<int64_t> widths;
    std::vector<std::vector<ExtraItem>> columnItems;
    for (const XElement* gridCol : gridColumns) {
        widths.push_back(lengthOf(*gridCol, u"w"));
        std::vector<ExtraItem> items = lineItems(*gridCol, QStringLiteral("gridCol"), u"w");
        // Child elements get their own kind, which keeps them apart from the attribute items of
        // the same column.
        for (const XElement* child : PptxTableXml::elementChildren(gridCol))
            addElement(items, QStringLiteral("gridCol/el"), *child);
        columnItems.push_back(std::move(items));
    }

    std::vector<int64_t> heights;
    std::vector<std::vector<ExtraItem>> rowItems;
    std::vector<model::TableModel::Row> rows;
    for (int64_t i = 0; i < rowCount; ++i) {
        const XElement& tr = *rowElements[size_t(i)];
        heights.push_back(lengthOf(tr, u"h"));
        std::vector<ExtraItem> items = lineItems(tr, QStringLiteral("tr"), u"h");
        for (const XElement* child : PptxTableXml::elementChildren(&tr))
            if (!isA(child, u"tc"))
                addElement(items, QStringLiteral("tr/el"), *child);

        model::TableModel::Row cells;
        // Counts tc elements and is the grid column of the current one. It moves on by one
        // whatever the gridSpan, because cells covered by a merge have a tc of their own. In a row
        // whose first cell spans 3 columns, the next two tc are the covered columns 1 and 2.
        int64_t j = 0;
        for (const XElement* tc : aChildren(&tr, u"tc")) {
            if (j >= columnCount)
                break; // cells beyond the grid are dropped
            // A copy, since the next cells of the row and rowItems still need the row's items. The
            // order is row, then column, and readTableCell appends the cell's own items after
            // them.
            std::vector<ExtraItem> inherited = items;
            const auto& ofColumn = columnItems[size_t(j)];
            inherited.insert(inherited.end(), ofColumn.begin(), ofColumn.end());
            // Row and column are zero-based, so the first cell of the third row of table t1 gets
            // the key t1#cell:2:0.
            const QString key = id + QStringLiteral("#cell:") + model::intText(i) + u':' + model::intText(j);
            // The remaining counts include this cell and bound its spans. In a table of 4 columns,
            // a cell at column 2 can span at most 2.
            cells.push_back(model::makeRef<model::TableCellData>(
                readTableCell(*tc, key, ctx, inherited, columnCount - j, rowCount - i, sawEffect)));
            ++j;
        }
        rows.push_back(std::move(cells));
        // Moved only after all cells of the row have copied the items. gridExtras needs them again
        // below.
        rowItems.push_back(std::move(items));
    }

    const XElement* tblPr = aChild(tbl, u"tblPr");
    std::vector<ExtraItem> tableItems;
    if (tblPr) {
        // The six flags skipped here are held by the model through bandsOf. Other attributes stay
        // as items, including rtl, which hasTableEffect also reports as not drawn.
        addAttributes(tableItems, QStringLiteral("tblPr"), *tblPr, [](const XAttribute& a) {
            return oneOf(a.name(), {u"firstRow", u"lastRow", u"firstCol", u"lastCol", u"bandRow", u"bandCol"});
        });
        // The style id is left out because the model holds it as the style reference. An inline
        // tableStyle stays among the items although it is also read as the style below.
        for (const XElement* child : PptxTableXml::elementChildren(tblPr))
            if (!isA(child, u"tableStyleId"))
                addElement(tableItems, QStringLiteral("tblPr/el"), *child);
    }
    for (const XElement* child : PptxTableXml::elementChildren(tbl))
        if (!isA(child, u"tblPr") && !isA(child, u"tblGrid") && !isA(child, u"tr"))
            addElement(tableItems, QStringLiteral("tbl/el"), *child);
    for (ExtraItem& item : PptxTableXml::gridExtras(rowItems, columnItems))
        tableItems.push_back(std::move(item));

    if (hasTableEffect(tblPr))
        sawEffect();

    // The reference keeps what the file named (cut), the style is looked up by
    // the whole id.
    QString styleReference;
    Ref<model::TableStyleDef> style;
    // An inline style wins over a style id, and the reference then stays empty.
    if (const XElement* inlineStyle = aChild(tblPr, u"tableStyle")) {
        style = readTableStyle(*inlineStyle, ctx, PptxTableStyles::inlineId);
    } else {
        const XElement* styleIdElement = aChild(tblPr, u"tableStyleId");
        const QString styleId = styleIdElement ? styleIdElement->text().trimmed() : QString();
        // A blank id is treated like a missing one. When the lookup finds nothing the reference is
        // still kept, and only the style falls back to noStyle below.
        if (!styleId.isEmpty()) {
            styleReference = styleId.left(kMaxStyleReference);
            style = tableStyleById(styleId, ctx);
        }
    }
    if (!style)
        style = PptxTableStyles::noStyle();

    // The collected vectors and the style are moved into the model here and must not be used
    // afterwards. Later code asks the normalized table for its sizes.
    const Ref<model::TableModel> table =
        model::makeRef<model::TableModel>(std::move(widths), std::move(heights), std::move(rows),
                                          std::move(styleReference), bandsOf(tblPr), std::move(style),
                                          PptxTableXml::extrasOf(std::move(tableItems)))
            ->normalized();

    if (effect)
        noteCompat(CompatLevel::visible, CompatFeatures::effect, std::nullopt, id);

    const model::EmuFrame placed = frameOfXfrm(pChild(&frame, u"xfrm")).value_or(model::EmuFrame::zero);
    PptxBaseInput input;
    // The size comes from the table's own columns and rows, not from the frame's xfrm, which
    // supplies the rest of the placement. Where the two sizes disagree, the table's wins.
    input.frame = placed.copyWith({.width = table->totalWidth(), .height = table->totalHeight()});
    model::ObjectBase base = objectBase(frame, id, parentId, ctx, std::move(input));
    return model::makeRef<model::TableObject>(id, std::move(base), table);
}

// Builds one cell from tc and its optional tcPr and txBody. Whatever the model does not hold is
// appended to the inherited items and becomes the cell's extras. Features that are kept but not
// drawn are reported through sawEffect. The part in ctx is required for reading text, fills and
// lines.
model::TableCellData PptxReader::readTableCell(const XElement& tc, const QString& cellKey, const PptxReadContext& ctx,
                                               const std::vector<ExtraItem>& inherited, int64_t columnsLeft,
                                               int64_t rowsLeft, const std::function<void()>& sawEffect)
{
    if (!ctx.part)
        throw std::invalid_argument("readTableCell needs the part being read");
    // Either flag marks a cell hidden under a merge. Its text, fill and borders are still read,
    // but its spans are forced to 1 below, so a span attribute on it has no effect.
    const bool covered = isOn(tc, u"hMerge") || isOn(tc, u"vMerge");

    std::vector<ExtraItem> items = inherited;
    addAttributes(items, QStringLiteral("tc"), tc, [](const XAttribute& a) {
        return oneOf(a.name(), {u"gridSpan", u"rowSpan", u"hMerge", u"vMerge"});
    });

    const XElement* tcPr = aChild(&tc, u"tcPr");
    model::BodyProps props;
    Ref<model::Fill> fill;
    if (tcPr) {
        props.anchor = anchorOf(tcPr->attr(u"anchor"));
        props.insetLeft = insetOf(*tcPr, u"marL");
        props.insetTop = insetOf(*tcPr, u"marT");
        props.insetRight = insetOf(*tcPr, u"marR");
        props.insetBottom = insetOf(*tcPr, u"marB");

        addAttributes(items, QStringLiteral("tcPr"), *tcPr, [](const XAttribute& a) {
            // An anchor is skipped only when anchorOf understands its value. Any other value stays
            // in the extras, as the model has no place for it.
            if (a.name() == u"anchor")
                return oneOf(a.currentValue(), {u"t", u"ctr", u"b"});
            return oneOf(a.name(), {u"marL", u"marR", u"marT", u"marB"});
        });
        // Vertical text and centred anchoring are not drawn.
        if (const auto vert = tcPr->attr(u"vert"); vert && *vert != u"horz")
            sawEffect();
        if (isOn(*tcPr, u"anchorCtr"))
            sawEffect();

        const XElement* fillElement = fillChild(tcPr);
        fill = readFill(fillElement, ctx.part);
        for (const XElement* child : PptxTableXml::elementChildren(tcPr)) {
            // The four side lines are modelled and read as strokes at the end of this method.
            if (isA(child, u"lnL") || isA(child, u"lnR") || isA(child, u"lnT") || isA(child, u"lnB"))
                continue;
            // The fill element is dropped from the extras only when readFill gave a result. A fill
            // it returned null for is kept as markup instead.
            if (child == fillElement && fill)
                continue;
            addElement(items, QStringLiteral("tcPr/el"), *child);
            // Diagonal lines and 3-D cells are kept, not drawn.
            if (isA(child, u"lnTlToBr") || isA(child, u"lnBlToTr")) {
                // The diagonal line is already kept by now. It is reported only when it has a fill
                // other than NoFill, so a line switched off raises no note.
                const Ref<model::Fill> line = readFill(fillChild(child), ctx.part);
                if (line && !line->is<model::NoFill>())
                    sawEffect();
            }
            if (isA(child, u"cell3D"))
                sawEffect();
        }
    }
    // Cells that set neither anchor nor margins share the one empty instance.
    const Ref<model::BodyProps> bodyProps =
        props.isEmpty() ? model::BodyProps::empty() : model::makeRef<model::BodyProps>(props);

    // The cell's margins and anchor come from tcPr; the body's own bodyPr only
    // travels along.
    Ref<model::TextBody> body;
    model::TextBody::Changes changes;
    changes.props = bodyProps;
    if (const XElement* txBody = aChild(&tc, u"txBody")) {
        const Ref<model::TextBody> read = readTextBody(*txBody, cellKey, *ctx.part);
        // A body without paragraphs takes the content of the empty body, the same content a cell
        // without txBody gets.
        if (read->paragraphs().empty())
            changes.content = model::TextBody::empty()->content;
        // Copying with changes replaces the properties that readTextBody took from the body with
        // those from tcPr.
        body = read->copyWith(changes);
        if (const XElement* bodyPr = aChild(txBody, u"bodyPr")) {
            bool hasAttribute = false;
            for (const XAttribute& attribute : bodyPr->attributes())
                hasAttribute = hasAttribute || !attribute.isNamespaceDeclaration();
            // A bodyPr with neither attributes nor children carries nothing and is not kept.
            // Namespace declarations do not count as attributes here.
            if (hasAttribute || bodyPr->firstElement())
                addElement(items, QStringLiteral("bodyPr"), *bodyPr);
        }
    } else {
        body = model::TextBody::empty()->copyWith(changes);
    }

    // Everything else directly under tc is kept whole. txBody and tcPr are excluded because their
    // content was handled above.
    for (const XElement* child : PptxTableXml::elementChildren(&tc))
        if (!isA(child, u"txBody") && !isA(child, u"tcPr"))
            addElement(items, QStringLiteral("tc/el"), *child);

    model::TableCellData cell;
    cell.body = std::move(body);
    cell.fill = std::move(fill);
    cell.borderLeft = readStroke(aChild(tcPr, u"lnL"), ctx.part);
    cell.borderTop = readStroke(aChild(tcPr, u"lnT"), ctx.part);
    cell.borderRight = readStroke(aChild(tcPr, u"lnR"), ctx.part);
    cell.borderBottom = readStroke(aChild(tcPr, u"lnB"), ctx.part);
    cell.rowSpan = covered ? 1 : spanOf(tc, u"rowSpan", rowsLeft);
    cell.columnSpan = covered ? 1 : spanOf(tc, u"gridSpan", columnsLeft);
    cell.covered = covered;
    // Must come after all items are gathered, since the list is moved away here.
    cell.extras = PptxTableXml::extrasOf(std::move(items));
    return cell;
}

} // namespace pellavo::formats
