/*
 * Builds table models in memory, has PptxTableWriter turn them into a:tbl markup, and checks the
 * result either as text or by reading it back and comparing models. The builders feed one another:
 * textCell and covered make cells, shared wraps them, unstyled or styled forms the model, and
 * tableObject places it in a frame. To change a cell, a test copies it, edits the copy and stores
 * a new ref in the rows. Later tests cover pptxPrepareTable, which bakes styles, trims bodies and
 * settles kept row and column items; a table already in form must come back as the same ref.
 */
#include "formats/pptx/pptx_names.h"
#include "formats/pptx/read/pptx_reader.h"
#include "formats/pptx/read/pptx_table_styles.h"
#include "formats/pptx/pptx_table_xml.h"
#include "formats/pptx/pptx_write_refs.h"
#include "formats/pptx/write/pptx_part_writer.h"
#include "formats/pptx/write/pptx_table_form.h"
#include "formats/pptx/write/pptx_table_writer.h"

#include "model/document/presentation.h"
#include "model/objects/table_object.h"
#include "model/style/color.h"
#include "model/style/fill.h"
#include "model/table/table_grid.h"
#include "model/table/table_model.h"
#include "model/table/table_style_def.h"
#include "model/text/text_body.h"

#include "pptx_no_refs.h"

#include "pptx_tree_fixture.h"
#include "xml_test_support.h"

#include <functional>

namespace pptx_table_writer_test {

using namespace pellavo::formats;
using namespace pellavo::formats::testing;
using pellavo::model::BodyProps;
using pellavo::model::ColorFill;
using pellavo::model::EmuFrame;
using pellavo::model::ExtraItem;
using pellavo::model::Extras;
using pellavo::model::FixedColor;
using pellavo::model::NoFill;
using pellavo::model::ObjectBase;
using pellavo::model::Presentation;
using pellavo::model::Ref;
using pellavo::model::SourceFormat;
using pellavo::model::StrokeProps;
using pellavo::model::TableBands;
using pellavo::model::TableCellData;
using pellavo::model::TableModel;
using pellavo::model::TableObject;
using pellavo::model::TextAnchor;
using pellavo::model::TextBody;
using pellavo::model::makeRef;

namespace {

// Fragments, expected strings and hand-made elements are built from this one value, so that
// comparisons by text and by namespace agree.
const QString kA = u"http://schemas.openxmlformats.org/drawingml/2006/main"_qs;

using NoRefs = pellavo::formats::testing::NoWriteRefs;

// Members are constructed in the order they are declared. The part writer takes the presentation,
// names and refs, and the table writer takes the part writer, so moving a member above one it
// depends on would hand over an object not yet constructed.
struct Writer {
    Presentation presentation;
    PptxNames names;
    NoRefs refs;
    PptxPartWriter part{presentation, names, refs};
    PptxTableWriter tables{part};
};

// A cell holding one paragraph of text (none for an empty text).
TableCellData textCell(const QString& text)
{
    TableCellData cell;
    cell.body = TextBody::plain(text);
    return cell;
}

// Takes the cell by value and wraps it in a new ref. Storing that ref in a row replaces the cell
// there and leaves other row lists that hold the old ref as they were.
Ref<TableCellData> shared(TableCellData cell)
{
    return makeRef<TableCellData>(std::move(cell));
}

// Marks a place hidden under a merge. It says nothing about the owner, so the caller must set the
// owner's spans to match the covered cells.
TableCellData covered()
{
    TableCellData cell = textCell(QString());
    cell.covered = true;
    return cell;
}

// A grid of text cells "r<i>c<j>", 1000 EMU wide and 500 high, without style
// as the reader gives a table that names none.
std::vector<TableModel::Row> textRows(int rows, int columns)
{
    std::vector<TableModel::Row> out;
    for (int i = 0; i < rows; ++i) {
        TableModel::Row row;
        for (int j = 0; j < columns; ++j)
            row.push_back(shared(textCell(u"r%1c%2"_qs.arg(i).arg(j))));
        // The row is moved, so it must not be used afterwards; the next turn of the loop declares
        // a new one.
        out.push_back(std::move(row));
    }
    return out;
}

// Needs at least one row, since the column count is taken from the first. Three rows of two cells
// give the widths 1000, 1000 and the heights 500, 500, 500. The style id is an empty string and
// not an absent one, paired with the no-style marker.
Ref<TableModel> unstyled(std::vector<TableModel::Row> rows, TableBands bands = {}, Extras extras = {})
{
    // Both counts are read before rows is moved. Reading them inside the call would depend on the
    // order in which the arguments are evaluated.
    const size_t columns = rows.front().size();
    const size_t count = rows.size();
    return makeRef<TableModel>(std::vector<int64_t>(columns, 1000), std::vector<int64_t>(count, 500),
                               std::move(rows), QString(), bands, PptxTableStyles::noStyle(), std::move(extras));
}

// Widths are in EMU, 12700 to the point, so 6350 is half a point and 25400 is two.
Ref<StrokeProps> line(int64_t rgb, int64_t width)
{
    StrokeProps stroke;
    stroke.fill = ColorFill::make(FixedColor::make(rgb));
    stroke.width = width;
    return makeRef<StrokeProps>(stroke);
}

// A line explicitly switched off: a stroke with a NoFill, written as a:noFill. This differs from
// an empty stroke, which leaves the border open to the table style.
Ref<StrokeProps> noLine()
{
    StrokeProps stroke;
    stroke.fill = NoFill::instance();
    return makeRef<StrokeProps>(stroke);
}

// The parent id and object id are fixed, which is enough because a test writes a table by itself.
// The frame is sized from the model before the model is moved into the object.
Ref<TableObject> tableObject(Ref<TableModel> model, bool locked = false)
{
    ObjectBase base;
    base.parentId = u"s1"_qs;
    base.name = u"Table 1"_qs;
    base.frame = EmuFrame(100, 200, model->totalWidth(), model->totalHeight());
    base.locked = locked;
    return makeRef<TableObject>(u"t"_qs, std::move(base), std::move(model));
}

// The frame written and read back through the reader.
Ref<TableObject> readBack(const TableObject& object)
{
    // A new writer for each call keeps state in the names or refs of one case from reaching the
    // next.
    Writer w;
    const QByteArray xml = w.tables.graphicFrame(object)->toXmlString().toUtf8();
    SlideReading reading(xml);
    // Anything but exactly one object gives null, which the caller asserts on. A frame that was
    // split, dropped or doubled therefore fails clearly.
    if (reading.ids.size() != 1)
        return nullptr;
    return reading.object<TableObject>(reading.ids[0]);
}

// The style the reader gives a table naming the style built into the program.
Ref<pellavo::model::TableStyleDef> builtInStyle()
{
    // The smallest table that can name a style: one column, one row and one empty cell. Taking the
    // style from a table that was read keeps it equal to what the round trip of the "a style id"
    // case gets back.
    const QByteArray frame =
        "<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id=\"2\" name=\"T\"/><p:cNvGraphicFramePr/><p:nvPr/>"
        "</p:nvGraphicFramePr><p:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"1\" cy=\"1\"/></p:xfrm><a:graphic>"
        "<a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/table\"><a:tbl><a:tblPr>"
        "<a:tableStyleId>" + PptxTableStyles::builtInId.toUtf8() + "</a:tableStyleId></a:tblPr>"
        "<a:tblGrid><a:gridCol w=\"1\"/></a:tblGrid><a:tr h=\"1\"><a:tc/></a:tr></a:tbl></a:graphicData>"
        "</a:graphic></p:graphicFrame>";
    SlideReading reading(frame);
    return reading.object<TableObject>(reading.ids.value(0))->model()->style;
}

// Makes an element that declares the a prefix itself, since a kept item is stored as a text of its
// own and must parse alone. Empty inner content gives the self-closing form. The attributes text
// must start with a space, as in " rot=\"60000\"", because it is joined directly to the closing
// quote of the namespace.
QString fragment(const QString& qualifiedName, const QString& inner = {}, const QString& attributes = {})
{
    const QString start = u"<"_qs + qualifiedName + u" xmlns:a=\""_qs + kA + u'"' + attributes;
    if (inner.isEmpty())
        return start + u"/>"_qs;
    return start + u'>' + inner + u"</"_qs + qualifiedName + u'>';
}

// Tags items as coming from PPTX. The tag matters, because items with another source are not
// written and are dropped by the form step.
Extras pptx(std::vector<ExtraItem> items)
{
    return Extras(SourceFormat::pptx, std::move(items));
}

// A 2 x 2 table whose cells carry every kind of kept markup the reader makes.
Ref<TableModel> keptMarkup()
{
    // Row items are repeated on the cells of their row and column items on the cells of their
    // column. Here row 0 and column 1 carry some, so cell (0, 0) gets row items, (0, 1) gets both,
    // (1, 1) gets column items and (1, 0) gets neither.
    const std::vector<ExtraItem> rowItems{{u"tr"_qs, u"mark"_qs, u"r0"_qs},
                                          {u"tr/el"_qs, u"a:extLst"_qs, fragment(u"a:extLst"_qs)}};
    const std::vector<ExtraItem> columnItems{{u"gridCol"_qs, u"mark"_qs, u"c1"_qs}};
    std::vector<TableModel::Row> rows = textRows(2, 2);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) {
            std::vector<ExtraItem> items;
            if (i == 0)
                items.insert(items.end(), rowItems.begin(), rowItems.end());
            if (j == 1)
                items.insert(items.end(), columnItems.begin(), columnItems.end());
            // Cell (1, 0) lies outside the marked row and column, so it can carry the items that
            // belong to the cell itself without mixing the two kinds.
            if (i == 1 && j == 0) {
                items.push_back({u"tc"_qs, u"id"_qs, u"7"_qs});
                items.push_back({u"tcPr"_qs, u"vert"_qs, u"vert270"_qs});
                // The inner a:bevel loses its own namespace declaration because the a:cell3D
                // around it already has one; the stored text holds the declaration once.
                items.push_back({u"tcPr/el"_qs, u"a:cell3D"_qs,
                                 fragment(u"a:cell3D"_qs, fragment(u"a:bevel"_qs).replace(
                                                               u" xmlns:a=\""_qs + kA + u'"', QString()))});
                items.push_back({u"bodyPr"_qs, u"a:bodyPr"_qs, fragment(u"a:bodyPr"_qs, {}, u" rot=\"60000\""_qs)});
                items.push_back({u"tc/el"_qs, u"a:extLst"_qs, fragment(u"a:extLst"_qs)});
            }
            if (items.empty())
                continue;
            TableCellData cell = *rows[size_t(i)][size_t(j)];
            cell.extras = pptx(items);
            rows[size_t(i)][size_t(j)] = shared(cell);
        }
    std::vector<ExtraItem> table{{u"tblPr"_qs, u"rtl"_qs, u"0"_qs},
                                 {u"tblPr/el"_qs, u"a:effectLst"_qs, fragment(u"a:effectLst"_qs)},
                                 {u"tbl/el"_qs, u"a:extLst"_qs, fragment(u"a:extLst"_qs)}};
    // The grid record repeats at table level which row and column own which items: row 0 and
    // column 1. It must agree with what the loop gave the cells, or the form step would have
    // something to restore or rebuild.
    for (ExtraItem& item : PptxTableXml::packGrid({rowItems, {}}, {{}, columnItems}))
        table.push_back(std::move(item));
    return unstyled(std::move(rows), {}, pptx(std::move(table)));
}

} // namespace

// ---------------------------------------------------------------- round trips

TEST(PptxTableWriter, TablesReadBackAsTheModelsTheyWere)
{
    // The model is a function, so it is built while its case runs and a failure in the building is
    // reported under that case's name.
    struct Case {
        const char* name;
        std::function<Ref<TableModel>()> model;
    };
    const std::vector<Case> cases{
        {"plain grid", [] { return unstyled(textRows(3, 2)); }},
        {"merged across columns",
         [] {
             auto rows = textRows(2, 3);
             // A merge has two halves that must agree: the owner's span of 3 and the two covered
             // cells to its right.
             TableCellData owner = *rows[0][0];
             owner.columnSpan = 3;
             rows[0][0] = shared(owner);
             rows[0][1] = shared(covered());
             rows[0][2] = shared(covered());
             return unstyled(std::move(rows));
         }},
        {"merged down rows",
         [] {
             auto rows = textRows(3, 2);
             TableCellData owner = *rows[0][1];
             owner.rowSpan = 3;
             rows[0][1] = shared(owner);
             rows[1][1] = shared(covered());
             rows[2][1] = shared(covered());
             return unstyled(std::move(rows));
         }},
        {"merged both ways",
         [] {
             auto rows = textRows(3, 3);
             // The owner sits at (1, 1), away from the table's edge, and spans rows 1 to 2 and
             // columns 1 to 2. The three other cells of that block have to be covered.
             TableCellData owner = *rows[1][1];
             owner.rowSpan = 2;
             owner.columnSpan = 2;
             rows[1][1] = shared(owner);
             rows[1][2] = shared(covered());
             rows[2][1] = shared(covered());
             rows[2][2] = shared(covered());
             return unstyled(std::move(rows));
         }},
        {"borders",
         [] {
             auto rows = textRows(2, 2);
             // One cell shows four kinds of border: two colours with different widths, a line
             // switched off and a dashed one. The neighbours keep none, so a border leaking into
             // them would show up.
             TableCellData cell = *rows[0][0];
             cell.borderLeft = line(0xFF0000, 12700);
             cell.borderTop = line(0x00FF00, 25400);
             cell.borderRight = noLine();
             StrokeProps dashed = *line(0x0000FF, 6350);
             dashed.dash = pellavo::model::Dash(pellavo::model::DashPreset::dash);
             cell.borderBottom = makeRef<StrokeProps>(dashed);
             rows[0][0] = shared(cell);
             return unstyled(std::move(rows));
         }},
        {"fills",
         [] {
             auto rows = textRows(2, 2);
             TableCellData red = *rows[0][1];
             red.fill = ColorFill::make(FixedColor::make(0xC00000));
             rows[0][1] = shared(red);
             // An explicit NoFill must come back as such and not as the missing fill that the
             // untouched cells have.
             TableCellData none = *rows[1][0];
             none.fill = NoFill::instance();
             rows[1][0] = shared(none);
             return unstyled(std::move(rows));
         }},
        {"band flags",
         [] {
             return unstyled(textRows(2, 2), TableBands{.firstRow = true, .lastRow = true, .firstColumn = true,
                                                        .lastColumn = true, .bandRows = true, .bandColumns = true});
         }},
        {"some band flags",
         [] { return unstyled(textRows(2, 2), TableBands{.lastRow = true, .bandColumns = true}); }},
        {"a style id",
         [] {
             // Column widths and row heights differ here, unlike in the other cases, so a swapped
             // or repeated size is noticed.
             return makeRef<TableModel>(std::vector<int64_t>{1000, 2000}, std::vector<int64_t>{500, 600},
                                        textRows(2, 2), PptxTableStyles::builtInId, TableBands::forNewTable(),
                                        builtInStyle());
         }},
        {"cell margins and anchor",
         [] {
             auto rows = textRows(1, 2);
             BodyProps props;
             // The four insets have different values, which exposes swapped sides. The zero on the
             // right counts as set and must not come back as unset.
             props.insetLeft = 91440;
             props.insetRight = 0;
             props.insetTop = 45720;
             props.insetBottom = 12;
             props.anchor = TextAnchor::bottom;
             TableCellData cell = *rows[0][1];
             cell.body = TextBody::plain(u"inset"_qs, makeRef<BodyProps>(props));
             rows[0][1] = shared(cell);
             return unstyled(std::move(rows));
         }},
        {"text",
         [] {
             auto rows = textRows(1, 2);
             TableCellData cell = *rows[0][0];
             // A newline, a line separator inside a paragraph and a blank line are separate things
             // and must remain so after reading back.
             cell.body = TextBody::plain(u"first line\nsecond\u2028broken\n\nafter an empty one"_qs);
             rows[0][0] = shared(cell);
             return unstyled(std::move(rows));
         }},
        {"kept markup", keptMarkup},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Ref<TableModel> model = c.model();
        // Checks the builder first, so that an inconsistent model is not mistaken for a fault of
        // writing or reading.
        ASSERT_EQ(model->problem(), std::nullopt);
        const Ref<TableObject> back = readBack(*tableObject(model));
        ASSERT_TRUE(back);
        // Compares the models by value, since reading back makes a new object. The text form is
        // printed when they differ.
        EXPECT_EQ(*back->model(), *model) << back->model()->toString().toStdString();
        EXPECT_EQ(back->base().frame, EmuFrame(100, 200, model->totalWidth(), model->totalHeight()));
        // What the reader gives is already in form.
        EXPECT_EQ(pptxPrepareTable(back->model()), back->model());
    }
}

// ---------------------------------------------------------------- markup

namespace {

// Accepts null, so a missing element appears as readable text in a failed comparison instead of
// ending the run.
QString xmlOf(const XElementPtr& element)
{
    return element ? element->toXmlString() : u"(nothing)"_qs;
}

// The start tags of the a:tc elements of a written a:tbl, in order.
QStringList cellTags(const XElement& tbl)
{
    // Cuts the text of an a:tc element after its first closing bracket, which leaves the start tag
    // with its attributes. This works as long as no attribute value contains that character.
    QStringList out;
    for (const XElement* e : tbl.descendants())
        if (e->localName() == u"tc") {
            QString tag = e->toXmlString();
            out.append(tag.left(tag.indexOf(u'>') + 1));
        }
    return out;
}

// Returns a changed copy and leaves the model passed in as it was. The row lists are copied, while
// the untouched cells stay shared between both models.
Ref<TableModel> withCell(Ref<TableModel> model, int row, int column, TableCellData cell)
{
    auto rows = model->rows;
    rows[size_t(row)][size_t(column)] = shared(std::move(cell));
    return model->copyWith({.rows = std::move(rows)});
}

} // namespace

TEST(PptxTableWriter, SpansAndMergesMarkEveryCellOfAMergedBlock)
{
    Writer w;
    auto across = textRows(2, 2);
    TableCellData owner = *across[0][0];
    owner.columnSpan = 2;
    across[0][0] = shared(owner);
    // Covered cells are still written, one a:tc for each place in the grid. Two rows of two
    // columns therefore give four tags even with a merge.
    across[0][1] = shared(covered());
    EXPECT_EQ(cellTags(*w.tables.table(*unstyled(std::move(across)))),
              (QStringList{u"<a:tc gridSpan=\"2\">"_qs, u"<a:tc hMerge=\"1\">"_qs, u"<a:tc>"_qs, u"<a:tc>"_qs}));

    auto block = textRows(2, 2);
    // Assigning a new cell clears the span left over from the first part. In this block, the cell
    // right of the owner gets hMerge, the one below gets vMerge and the diagonal one gets both.
    owner = *block[0][0];
    owner.rowSpan = 2;
    owner.columnSpan = 2;
    block[0][0] = shared(owner);
    block[0][1] = shared(covered());
    block[1][0] = shared(covered());
    block[1][1] = shared(covered());
    EXPECT_EQ(cellTags(*w.tables.table(*unstyled(std::move(block)))),
              (QStringList{u"<a:tc rowSpan=\"2\" gridSpan=\"2\">"_qs, u"<a:tc hMerge=\"1\">"_qs,
                           u"<a:tc vMerge=\"1\">"_qs, u"<a:tc hMerge=\"1\" vMerge=\"1\">"_qs}));
}

TEST(PptxTableWriter, FramesAreAlwaysUngroupableAndLockedOnesFixed)
{
    Writer w;
    const Ref<TableModel> model = unstyled(textRows(1, 1));
    // The same model is written twice and only the lock differs: noGrp stays in both, while noMove
    // and noResize appear with the lock.
    const QString locked = xmlOf(w.tables.graphicFrame(*tableObject(model, true)));
    EXPECT_TRUE(locked.contains(u"<a:graphicFrameLocks noGrp=\"1\" noMove=\"1\" noResize=\"1\"/>"_qs)) << qPrintable(locked);
    const QString free = xmlOf(w.tables.graphicFrame(*tableObject(model, false)));
    EXPECT_TRUE(free.contains(u"<a:graphicFrameLocks noGrp=\"1\"/>"_qs)) << qPrintable(free);

    // Without a frame of its own the table sits at the origin, sized by its model.
    ObjectBase base;
    // No frame is set here. The expected extent of 1000 by 500 is the one column's width and the
    // one row's height.
    base.parentId = u"s1"_qs;
    const auto unplaced = makeRef<TableObject>(u"u"_qs, base, model);
    const QString xml = xmlOf(w.tables.graphicFrame(*unplaced));
    EXPECT_TRUE(xml.contains(u"<p:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"1000\" cy=\"500\"/></p:xfrm>"_qs)) << qPrintable(xml);
}

TEST(PptxTableWriter, CellPropertiesFollowTheSchemaOrderAndTheModelFillWins)
{
    Writer w;
    TableCellData cell = textCell(u"x"_qs);
    cell.fill = ColorFill::make(FixedColor::make(0x123456));
    cell.borderBottom = line(0, 12700);
    cell.borderLeft = noLine();
    // The kept elements arrive out of order on purpose, with a:extLst in front and two unlisted
    // names among the listed ones. The last is a start tag without an end, so it does not parse
    // and must be missing from the result.
    cell.extras = pptx({
        {u"tcPr/el"_qs, u"a:extLst"_qs, fragment(u"a:extLst"_qs)},
        {u"tcPr/el"_qs, u"a:solidFill"_qs, fragment(u"a:solidFill"_qs, u"<a:srgbClr val=\"FF0000\"/>"_qs)},
        {u"tcPr/el"_qs, u"x:first"_qs, u"<x:first xmlns:x=\"urn:x\"/>"_qs},
        {u"tcPr/el"_qs, u"a:cell3D"_qs, fragment(u"a:cell3D"_qs)},
        {u"tcPr/el"_qs, u"x:second"_qs, u"<x:second xmlns:x=\"urn:x\"/>"_qs},
        {u"tcPr/el"_qs, u"a:broken"_qs, u"<a:broken>"_qs},
    });
    const XElementPtr tcPr = w.tables.cellProperties(cell);
    QStringList names;
    for (const auto& node : tcPr->childNodes())
        names.append(node->as<XElement>().name());
    // Borders come first, left before bottom, although the bottom one was set first. The listed
    // elements follow in schema order, and the x elements go last in the order they arrived.
    EXPECT_EQ(names, (QStringList{u"a:lnL"_qs, u"a:lnB"_qs, u"a:cell3D"_qs, u"a:solidFill"_qs, u"a:extLst"_qs,
                                  u"x:first"_qs, u"x:second"_qs}));
    // The model's fill and the kept a:solidFill compete for one place: 123456 must appear and
    // FF0000 must not.
    const QString xml = xmlOf(tcPr);
    EXPECT_TRUE(xml.contains(u"<a:lnL><a:noFill/></a:lnL>"_qs)) << qPrintable(xml);
    EXPECT_TRUE(xml.contains(u"123456"_qs)) << qPrintable(xml);
    EXPECT_FALSE(xml.contains(u"FF0000"_qs)) << qPrintable(xml);

    // Without a model fill the kept one stays.
    cell.fill = nullptr;
    EXPECT_TRUE(xmlOf(w.tables.cellProperties(cell)).contains(u"FF0000"_qs));
}

TEST(PptxTableWriter, KeptAttributesYieldToTheModelOnlyOnCellProperties)
{
    Writer w;
    BodyProps props;
    props.insetLeft = 5;
    TableCellData cell = textCell(u"x"_qs);
    cell.body = TextBody::plain(u"x"_qs, makeRef<BodyProps>(props));
    cell.columnSpan = 2;
    // Kept and model values clash on two elements with opposite outcomes. On a:tc the kept
    // gridSpan of 9 wins over the model's 2, while on a:tcPr the model's inset of 5 wins over the
    // kept 77. The id and vert have no rival in the model and are simply written.
    cell.extras = pptx({{u"tc"_qs, u"gridSpan"_qs, u"9"_qs},
                        {u"tc"_qs, u"id"_qs, u"3"_qs},
                        {u"tcPr"_qs, u"marL"_qs, u"77"_qs},
                        {u"tcPr"_qs, u"vert"_qs, u"vert"_qs}});
    TableCellData next = covered();
    const Ref<TableModel> model = withCell(withCell(unstyled(textRows(1, 2)), 0, 0, cell), 0, 1, next);
    // The owners map tells the writer which cell covers which place. It is computed from the very
    // model that is written, so the two must be kept together.
    const XElementPtr tc = w.tables.cell(*model, 0, 0, pellavo::model::TableGrid::ownersOf(*model));
    const QString xml = xmlOf(tc);
    EXPECT_TRUE(xml.startsWith(u"<a:tc gridSpan=\"9\" id=\"3\">"_qs)) << qPrintable(xml);
    EXPECT_TRUE(xml.contains(u"<a:tcPr marL=\"5\" vert=\"vert\"/>"_qs)) << qPrintable(xml);

    // Sizes of rows and columns always come from the model; other kept
    // attributes of a:tblPr replace band flags in place.
    auto rows = textRows(1, 1);
    TableCellData keyed = *rows[0][0];
    // These kept sizes are meant to lose: the row is written with 500 instead of 1 and the column
    // with 1000 instead of 2.
    keyed.extras = pptx({{u"tr"_qs, u"h"_qs, u"1"_qs}, {u"gridCol"_qs, u"w"_qs, u"2"_qs}});
    rows[0][0] = shared(keyed);
    // The model has firstRow on, but the kept item says 0. The kept value takes over at the flag's
    // own position, bandRow is untouched, and rtl, which is no band flag, follows after them.
    const Ref<TableModel> sized =
        unstyled(std::move(rows), TableBands{.firstRow = true, .bandRows = true},
                 pptx({{u"tblPr"_qs, u"firstRow"_qs, u"0"_qs}, {u"tblPr"_qs, u"rtl"_qs, u"1"_qs}}));
    const QString table = xmlOf(w.tables.table(*sized));
    EXPECT_TRUE(table.contains(u"<a:tr h=\"500\">"_qs)) << qPrintable(table);
    EXPECT_TRUE(table.contains(u"<a:gridCol w=\"1000\"/>"_qs)) << qPrintable(table);
    EXPECT_TRUE(table.contains(u"<a:tblPr firstRow=\"0\" bandRow=\"1\" rtl=\"1\"/>"_qs)) << qPrintable(table);

    // A prefix the part does not bind cannot be written (the item does not
    // say its namespace); in a part edited in place its root decides.
    TableCellData prefixed = textCell(u"x"_qs);
    // The q prefix is unknown to a new part and r is known. So r:ok is written and both q:odd
    // items are left out, which leaves a:tcPr empty.
    prefixed.extras = pptx({{u"tc"_qs, u"q:odd"_qs, u"1"_qs}, {u"tc"_qs, u"r:ok"_qs, u"2"_qs},
                            {u"tcPr"_qs, u"q:odd"_qs, u"3"_qs}});
    const Ref<TableModel> withPrefixes = withCell(unstyled(textRows(1, 1)), 0, 0, prefixed);
    const auto& single = pellavo::model::TableGrid::ownersOf(*withPrefixes);
    const QString fresh = xmlOf(w.tables.cell(*withPrefixes, 0, 0, single));
    EXPECT_TRUE(fresh.startsWith(u"<a:tc r:ok=\"2\">"_qs)) << qPrintable(fresh);
    EXPECT_TRUE(fresh.contains(u"<a:tcPr/>"_qs)) << qPrintable(fresh);
    // This root binds q but not r, which turns the result around: the same cell now keeps q:odd
    // and loses r:ok.
    XmlPart existing = parseText(u"<p:sld xmlns:p=\"urn:p\" xmlns:q=\"urn:q\"/>"_qs);
    PptxNames patchNames(existing.root());
    NoRefs refs;
    const Presentation nothing;
    PptxPartWriter patchWriter(nothing, patchNames, refs);
    PptxTableWriter patchTables(patchWriter);
    const QString patched = xmlOf(patchTables.cell(*withPrefixes, 0, 0, single));
    EXPECT_TRUE(patched.startsWith(u"<a:tc q:odd=\"1\">"_qs)) << qPrintable(patched);

    // Items of another origin are not this format's markup.
    TableCellData foreign = textCell(u"x"_qs);
    // The key and name are the same as in a valid item further up, so the source alone explains
    // why the a:tc stays bare.
    foreign.extras = Extras(SourceFormat::odp, {{u"tc"_qs, u"id"_qs, u"3"_qs}});
    const Ref<TableModel> other = withCell(unstyled(textRows(1, 1)), 0, 0, foreign);
    EXPECT_TRUE(xmlOf(w.tables.cell(*other, 0, 0, pellavo::model::TableGrid::ownersOf(*other))).startsWith(u"<a:tc>"_qs));
}

TEST(PptxTableWriter, TablePropertiesWriteFlagsInOrderAndTheStyleAfterFills)
{
    Writer w;
    // Flags alternate between on and off. Those that are off are left out instead of being written
    // as 0, and the rest keep their fixed order.
    const auto bands = TableBands{.firstRow = true, .lastRow = false, .firstColumn = false, .lastColumn = true,
                                  .bandRows = false, .bandColumns = true};
    Ref<TableModel> model = unstyled(textRows(1, 1), bands);
    EXPECT_EQ(xmlOf(w.tables.tableProperties(*model)), u"<a:tblPr firstRow=\"1\" lastCol=\"1\" bandCol=\"1\"/>"_qs);

    // The no-style marker names nothing.
    EXPECT_FALSE(xmlOf(w.tables.tableProperties(*model)).contains(u"tableStyleId"_qs));

    // The extension list is stored before the fill, so the test shows that the order is made by
    // the writer. The style id has to land between the two.
    const Extras kept = pptx({{u"tblPr/el"_qs, u"a:extLst"_qs, fragment(u"a:extLst"_qs)},
                              {u"tblPr/el"_qs, u"a:solidFill"_qs, fragment(u"a:solidFill"_qs)}});
    // The style is still the no-style marker, but the id is no longer empty. It is the id that
    // decides whether a:tableStyleId is written.
    model = makeRef<TableModel>(model->columnWidths, model->rowHeights, model->rows, u"{ID}"_qs, TableBands{},
                                PptxTableStyles::noStyle(), kept);
    QStringList names;
    const XElementPtr tblPr = w.tables.tableProperties(*model);
    for (const auto& node : tblPr->childNodes())
        names.append(node->as<XElement>().name());
    EXPECT_EQ(names, (QStringList{u"a:solidFill"_qs, u"a:tableStyleId"_qs, u"a:extLst"_qs}));
    EXPECT_TRUE(xmlOf(tblPr).contains(u"<a:tableStyleId>{ID}</a:tableStyleId>"_qs));

    // An inline style comes back before the extension list.
    const Extras inlineStyle = pptx({{u"tblPr/el"_qs, u"a:extLst"_qs, fragment(u"a:extLst"_qs)},
                                     {u"tblPr/el"_qs, u"a:tableStyle"_qs, fragment(u"a:tableStyle"_qs)}});
    model = makeRef<TableModel>(model->columnWidths, model->rowHeights, model->rows, QString(), TableBands{},
                                PptxTableStyles::noStyle(), inlineStyle);
    const QString xml = xmlOf(w.tables.tableProperties(*model));
    // The space after the name matters: it matches a:tableStyle followed by its namespace
    // declaration and cannot match the start of a:tableStyleId.
    EXPECT_LT(xml.indexOf(u"a:tableStyle "_qs), xml.indexOf(u"a:extLst"_qs)) << qPrintable(xml);
    EXPECT_FALSE(xml.contains(u"tableStyleId"_qs));
}

TEST(PptxTableWriter, CellBodiesAlwaysHaveBodyListStyleAndAParagraph)
{
    Writer w;
    TableCellData cell;
    // Gives the body a content without paragraphs, which the next line confirms. The writer must
    // then supply an a:p by itself.
    cell.body = TextBody::empty()->copyWith({.content = pellavo::model::TextContent::empty()});
    ASSERT_TRUE(cell.body->paragraphs().empty());
    EXPECT_EQ(xmlOf(w.tables.cellBody(cell)), u"<a:txBody><a:bodyPr/><a:lstStyle/><a:p/></a:txBody>"_qs);

    // A kept a:bodyPr with attributes stands in for the empty one; one that
    // does not parse is passed over.
    cell.extras = pptx({{u"bodyPr"_qs, u"a:bodyPr"_qs, u"<a:bodyPr"_qs},
                        {u"bodyPr"_qs, u"a:bodyPr"_qs, fragment(u"a:bodyPr"_qs, {}, u" vert=\"vert\""_qs)}});
    const QString xml = xmlOf(w.tables.cellBody(cell));
    EXPECT_TRUE(xml.startsWith(u"<a:txBody><a:bodyPr xmlns:a=\""_qs + kA + u"\" vert=\"vert\"/><a:lstStyle/>"_qs))
        << qPrintable(xml);
}

TEST(PptxTableWriter, OrderingIsStableAndPutsUnlistedNamesLast)
{
    std::vector<XElementPtr> elements;
    // Holds a:lnB twice and two unlisted names, since stability can be seen only between elements
    // that rank alike.
    for (const char16_t* name : {u"a:extLst", u"x:one", u"a:lnB", u"a:lnL", u"x:two", u"a:lnB"})
        elements.push_back(makeNode<XElement>(QString::fromUtf16(name),
                                              QString::fromUtf16(name).startsWith(u"a:") ? kA : u"urn:x"_qs));
    // The plain pointer is taken before the vector is moved. Sorting moves the owning pointers and
    // not the nodes, so it still identifies the second a:lnB, which must end up at index 2, behind
    // the first one.
    const XElement* secondLnB = elements[5].get();
    const auto sorted = PptxTableWriter::ordered(std::move(elements), PptxTableXml::tcPr());
    QStringList names;
    for (const auto& e : sorted)
        names.append(e->name());
    EXPECT_EQ(names, (QStringList{u"a:lnL"_qs, u"a:lnB"_qs, u"a:lnB"_qs, u"a:extLst"_qs, u"x:one"_qs, u"x:two"_qs}));
    EXPECT_EQ(sorted[2].get(), secondLnB);

    // A name of the list in another namespace is not the listed one.
    std::vector<XElementPtr> foreign;
    // Matched by local name alone, b:lnL would rank as a left border and come first. With its own
    // namespace it is unlisted and goes behind a:extLst.
    foreign.push_back(makeNode<XElement>(u"b:lnL"_qs, u"urn:b"_qs));
    foreign.push_back(makeNode<XElement>(u"a:extLst"_qs, kA));
    EXPECT_EQ(PptxTableWriter::ordered(std::move(foreign), PptxTableXml::tcPr())[0]->name(), u"a:extLst");
}

// Five cells stand for one row: no items, row items of another source, cell items only, row items
// mixed with a cell item, and more row items. The fourth supplies the result without its tc item,
// and the fifth is not merged in.
TEST(PptxTableWriter, LineItemsComeFromTheFirstCellThatHasAny)
{
    TableCellData none = textCell(u"a"_qs);
    TableCellData odp = textCell(u"b"_qs);
    odp.extras = Extras(SourceFormat::odp, {{u"tr"_qs, u"x"_qs, u"odp"_qs}});
    TableCellData own = textCell(u"c"_qs);
    own.extras = pptx({{u"tc"_qs, u"id"_qs, u"1"_qs}});
    TableCellData rowed = textCell(u"d"_qs);
    rowed.extras = pptx({{u"tr"_qs, u"x"_qs, u"1"_qs}, {u"tc"_qs, u"id"_qs, u"2"_qs}, {u"tr/el"_qs, u"a:e"_qs, u"<a:e/>"_qs}});
    TableCellData later = textCell(u"e"_qs);
    later.extras = pptx({{u"tr"_qs, u"x"_qs, u"later"_qs}});
    const std::vector<ExtraItem> items = PptxTableForm::lineExtras(
        {shared(none), shared(odp), shared(own), shared(rowed), shared(later)}, u"tr", u"tr/el");
    EXPECT_EQ(items, (std::vector<ExtraItem>{{u"tr"_qs, u"x"_qs, u"1"_qs}, {u"tr/el"_qs, u"a:e"_qs, u"<a:e/>"_qs}}));
    // With no cell that has row items, the result is empty; the tc item of the second cell does
    // not count.
    EXPECT_TRUE(PptxTableForm::lineExtras({shared(none), shared(own)}, u"tr", u"tr/el").empty());
}

// ---------------------------------------------------------------- table form

namespace {

using pellavo::model::RunProps;
using pellavo::model::TextRun;
using pellavo::model::TableStyleDef;
using pellavo::model::TableStylePart;
using pellavo::model::TablePartStyle;

// Shares one stroke between the style and the expected values. The tests compare what it points
// to, so they do not depend on that sharing.
const Ref<StrokeProps>& redLine()
{
    static const Ref<StrokeProps> stroke = line(0xFF0000, 12700);
    return stroke;
}

// A style of the program's own: grey cells framed in red, no inside lines, a
// blue bold header row; italic text throughout.
Ref<TableStyleDef> ownStyle()
{
    TableStyleDef style;
    style.id = u"own"_qs;
    TablePartStyle whole;
    whole.fill = ColorFill::make(FixedColor::make(0x808080));
    // Sets the outer sides alone. The inside lines stay unset, and that is why baking must give
    // inner edges an explicit no line.
    whole.left = whole.right = whole.top = whole.bottom = redLine();
    whole.runProps = makeRef<RunProps>(RunProps{.italic = true});
    style.parts[TableStylePart::wholeTable] = whole;
    TablePartStyle header;
    header.fill = ColorFill::make(FixedColor::make(0x0000FF));
    // The header leaves italic unset. A header cell that comes out italic therefore shows that its
    // text properties were merged with those of the whole table and did not replace them.
    header.runProps = makeRef<RunProps>(RunProps{.bold = true});
    style.parts[TableStylePart::firstRow] = header;
    return makeRef<TableStyleDef>(std::move(style));
}

// Differs from unstyled in two ways: the firstRow flag is on, so the style's header part applies,
// and the reference may be absent. An absent reference means that the table names no style, which
// is not the same as an empty name.
Ref<TableModel> styled(std::vector<TableModel::Row> rows, Ref<TableStyleDef> style,
                       std::optional<QString> reference = std::nullopt, Extras extras = {})
{
    const size_t columns = rows.front().size();
    const size_t count = rows.size();
    return makeRef<TableModel>(std::vector<int64_t>(columns, 1000), std::vector<int64_t>(count, 500),
                               std::move(rows), std::move(reference), TableBands{.firstRow = true},
                               std::move(style), std::move(extras));
}

// Needs a cell with at least one paragraph and one run, so it does not suit cells made from an
// empty text.
const RunProps& firstRunProps(const TableCellData& cell)
{
    return *cell.body->paragraphs().at(0)->runs.at(0)->props;
}

// Looks like the no-style definition and differs by its id alone. That id marks the table's own
// a:tableStyle item as the source of the style, so the form step keeps the item.
Ref<TableStyleDef> inlineStyle()
{
    TableStyleDef style = *PptxTableStyles::noStyle();
    style.id = PptxTableStyles::inlineId;
    return makeRef<TableStyleDef>(std::move(style));
}

const ExtraItem kInlineItem{u"tblPr/el"_qs, u"a:tableStyle"_qs, u"<a:tableStyle xmlns:a=\"urn:a\"/>"_qs};

// Keeps the order of the items and returns an empty list when none has the key.
std::vector<ExtraItem> itemsOf(const TableCellData& cell, const QString& key)
{
    std::vector<ExtraItem> out;
    for (const ExtraItem& item : cell.extras.items())
        if (item.key == key)
            out.push_back(item);
    return out;
}

} // namespace

TEST(PptxTableForm, OnlyAPptxStyleThatIsNamedStaysReferenced)
{
    const auto pptxStyle = builtInStyle();
    // A copy that differs from the PPTX style by its source alone, so a different answer can come
    // from nothing else.
    TableStyleDef odp = *pptxStyle;
    odp.source = SourceFormat::odp;
    const auto odpStyle = makeRef<TableStyleDef>(std::move(odp));
    struct Case {
        const char* name;
        Ref<TableStyleDef> style;
        std::optional<QString> reference;
        bool keepRef;
        bool bake;
    };
    // Without a style there is nothing to bake. A PPTX style stays referenced while it is named,
    // and an empty name counts as named where an absent one does not. Turning keepRef off forces
    // baking even then. Styles from elsewhere are baked although they have a name, since that name
    // means nothing in this format.
    const std::vector<Case> cases{
        {"no style", nullptr, u"x"_qs, true, false},
        {"pptx style named", pptxStyle, PptxTableStyles::builtInId, true, false},
        {"pptx style, empty name", pptxStyle, QString(), true, false},
        {"pptx style unnamed", pptxStyle, std::nullopt, true, true},
        {"pptx style, keepRef off", pptxStyle, PptxTableStyles::builtInId, false, true},
        {"odp style named", odpStyle, u"x"_qs, true, true},
        {"own style", ownStyle(), u"own"_qs, true, true},
    };
    for (const Case& c : cases) {
        const auto model = styled(textRows(1, 1), c.style, c.reference);
        EXPECT_EQ(PptxTableForm::needsBaking(*model, SourceFormat::pptx, c.keepRef), c.bake) << c.name;
    }
}

TEST(PptxTableForm, UnstyledTablesGetTheMarkerAndExplicitNoLines)
{
    auto rows = textRows(1, 2);
    TableCellData framed = *rows[0][0];
    framed.borderTop = redLine();
    rows[0][0] = shared(framed);
    // The id names a style, but the model has no definition for it. The form step must clear the
    // id as well as set the marker.
    const auto model = makeRef<TableModel>(std::vector<int64_t>{1000, 1000}, std::vector<int64_t>{500},
                                           std::move(rows), u"{GONE}"_qs);
    const auto form = pptxPrepareTable(model);
    ASSERT_NE(form, model);
    EXPECT_EQ(form->style, PptxTableStyles::noStyle());
    // The expected value is an empty string that is present. An absent id would compare unequal.
    EXPECT_EQ(form->styleId, std::optional<QString>(QString()));
    const TableCellData& first = form->cellAt(0, 0);
    EXPECT_EQ(*first.borderTop, *redLine());
    // The framed cell keeps its red top line and has its three other sides switched off. Its
    // neighbour gets an explicit top line too, so no side is left undecided.
    for (const auto* border : {&first.borderLeft, &first.borderRight, &first.borderBottom})
        EXPECT_EQ(**border, *noLine());
    EXPECT_EQ(*form->cellAt(0, 1).borderTop, *noLine());
    EXPECT_EQ(pptxPrepareTable(form), form);
}

TEST(PptxTableForm, OwnStylesAreBakedIntoTheCells)
{
    const auto model = styled(textRows(2, 2), ownStyle(), u"own"_qs);
    const auto form = pptxPrepareTable(model);
    EXPECT_EQ(form->style, PptxTableStyles::noStyle());
    EXPECT_EQ(form->styleId, std::optional<QString>(QString()));

    // Cell (0, 0) is in the header row and at the table's top left corner. Its fill and bold come
    // from the header part and italic from the whole table; left and top are outer edges and turn
    // red, right and bottom are inner edges and get no line.
    const TableCellData& header = form->cellAt(0, 0);
    EXPECT_EQ(*header.fill, *ColorFill::make(FixedColor::make(0x0000FF)));
    EXPECT_EQ(firstRunProps(header).bold, std::optional<bool>(true));
    EXPECT_EQ(firstRunProps(header).italic, std::optional<bool>(true));
    EXPECT_EQ(*header.borderLeft, *redLine());
    EXPECT_EQ(*header.borderTop, *redLine());
    EXPECT_EQ(*header.borderRight, *noLine()); // no inside line in the style
    EXPECT_EQ(*header.borderBottom, *noLine());

    // Cell (1, 1) is the opposite corner, so red falls on its right and bottom. Bold stays unset
    // there and does not become false.
    const TableCellData& body = form->cellAt(1, 1);
    EXPECT_EQ(*body.fill, *ColorFill::make(FixedColor::make(0x808080)));
    EXPECT_EQ(firstRunProps(body).bold, std::nullopt);
    EXPECT_EQ(firstRunProps(body).italic, std::optional<bool>(true));
    EXPECT_EQ(*body.borderRight, *redLine());
    EXPECT_EQ(*body.borderBottom, *redLine());
    EXPECT_EQ(*body.borderLeft, *noLine());

    // A part without fill still bakes to an explicit one.
    TableStyleDef bareStyle = *ownStyle();
    // The single cell of a one by one table lies in the first row, where the blue header fill
    // would hide the missing one. Removing the header part exposes it.
    bareStyle.parts.erase(TableStylePart::firstRow);
    bareStyle.parts[TableStylePart::wholeTable].fill = nullptr;
    const auto bare = makeRef<TableStyleDef>(std::move(bareStyle));
    const auto unfilled = pptxPrepareTable(styled(textRows(1, 1), bare, u"own"_qs));
    ASSERT_TRUE(unfilled->cellAt(0, 0).fill);
    EXPECT_TRUE(unfilled->cellAt(0, 0).fill->is<NoFill>());
    EXPECT_EQ(pptxPrepareTable(form), form);
}

TEST(PptxTableForm, CoveredCellsTakeTheirBordersFromTheWholeMergedBlock)
{
    auto rows = textRows(2, 2);
    TableCellData owner = *rows[0][0];
    owner.rowSpan = 2;
    owner.columnSpan = 2;
    rows[0][0] = shared(owner);
    for (auto [i, j] : {std::pair{0, 1}, {1, 0}, {1, 1}}) {
        // The covered cells get text here, unlike those from covered(), so the check on the body
        // has something that could be changed.
        TableCellData cell = textCell(u"hidden"_qs);
        cell.covered = true;
        rows[size_t(i)][size_t(j)] = shared(cell);
    }
    const auto model = styled(std::move(rows), ownStyle(), u"own"_qs);
    const auto& owners = pellavo::model::TableGrid::ownersOf(*model);
    // The merge fills the whole table, so the block has red on its four sides. Judged by its own
    // place, cell (1, 1) would count its left and top as inner edges and get no line there.
    const auto corner = PptxTableForm::bakedCell(*model, 1, 1, owners);
    for (const auto* border : {&corner->borderLeft, &corner->borderTop, &corner->borderRight, &corner->borderBottom})
        EXPECT_EQ(**border, *redLine());
    EXPECT_EQ(corner->body, model->cellAt(1, 1).body); // no style text on hidden content
    EXPECT_TRUE(corner->covered);
    // The owner does take the style's text properties, which shows that the hidden cells are
    // spared for being covered and not because of the merge.
    EXPECT_EQ(firstRunProps(*PptxTableForm::bakedCell(*model, 0, 0, owners)).bold, std::optional<bool>(true));
}

TEST(PptxTableForm, PptxStylesStayWithTheirReference)
{
    auto rows = textRows(1, 1);
    const auto named = styled(rows, builtInStyle(), PptxTableStyles::builtInId);
    // Compares the refs, so even an equal copy would fail. The check after it shows that the
    // style's borders were not written into the cell.
    EXPECT_EQ(pptxPrepareTable(named), named);
    EXPECT_TRUE(named->cellAt(0, 0).borderLeft->isEmpty());

    // The inline style, the empty name and the stored a:tableStyle item belong together.
    // Unchanged, they pass through as the same model.
    const auto inlined = styled(rows, inlineStyle(), QString(), pptx({kInlineItem}));
    EXPECT_EQ(pptxPrepareTable(inlined), inlined);

    // Once another style replaces the inline one, its markup goes too.
    const auto replaced = styled(rows, builtInStyle(), PptxTableStyles::builtInId,
                                 pptx({kInlineItem, {u"tblPr"_qs, u"rtl"_qs, u"1"_qs}}));
    const auto form = pptxPrepareTable(replaced);
    EXPECT_EQ(form->style, replaced->style);
    EXPECT_EQ(form->styleId, replaced->styleId);
    // Only the item of the old inline style goes; rtl stands beside it and must survive.
    EXPECT_EQ(form->extras.items(), (std::vector<ExtraItem>{{u"tblPr"_qs, u"rtl"_qs, u"1"_qs}}));
}

TEST(PptxTableForm, CellBodiesKeepOnlyWhatACellHolds)
{
    const auto bold = makeRef<RunProps>(RunProps{.bold = true});
    // The bold default belongs to the paragraph, while the runs have no properties of their own.
    // The key of 4 shows later whether the paragraph kept its identity.
    const auto paragraphEnd = pellavo::model::ParagraphAttrs::defaults()->copyWith({.key = 4, .runDefaults = bold});
    const auto plainRun = RunProps::empty();
    // The empty run sits between two runs with equal properties. Dropping it lets "ab" and "cd"
    // join into "abcd".
    const auto withRuns = pellavo::model::Paragraph::make(
        paragraphEnd, {TextRun::make(u"ab"_qs, plainRun), TextRun::make(QString(), plainRun),
                       TextRun::make(u"cd"_qs, plainRun)});
    const auto withoutRuns = pellavo::model::Paragraph::make(paragraphEnd);
    BodyProps props;
    props.insetTop = 7;
    props.anchor = TextAnchor::middle;
    // Wrap and columns are body properties that a table cell has no place for, so they must
    // disappear while the inset and the anchor stay.
    props.wrap = false;
    props.columns = 2;
    const auto body = TextBody::empty()->copyWith(
        {.content = pellavo::model::TextContent::make({withRuns, withoutRuns}), .props = makeRef<BodyProps>(props)});

    const auto fitted = PptxTableForm::fitBody(body);
    BodyProps kept;
    kept.insetTop = 7;
    kept.anchor = TextAnchor::middle;
    EXPECT_EQ(*fitted->props, kept);
    ASSERT_EQ(fitted->paragraphs().size(), 2u);
    const auto& joined = *fitted->paragraphs()[0];
    ASSERT_EQ(joined.runs.size(), 1u);
    EXPECT_EQ(joined.runs[0]->text, u"abcd");
    // The bold moved from the paragraph's defaults into the joined run, so the defaults are empty
    // afterwards and the text looks the same.
    EXPECT_EQ(*joined.runs[0]->props, *bold);
    EXPECT_TRUE(joined.props->runDefaults->isEmpty());
    EXPECT_EQ(joined.props->key, 4);
    // Without runs there is nothing to move the defaults into, so this paragraph keeps them and
    // comes back as the same ref.
    EXPECT_EQ(fitted->paragraphs()[1], withoutRuns);
    EXPECT_EQ(PptxTableForm::fitBody(fitted), fitted);

    // A body without paragraphs gets one empty paragraph with key 1.
    const auto empty = TextBody::empty()->copyWith({.content = pellavo::model::TextContent::empty()});
    const auto filled = PptxTableForm::fitBody(empty);
    ASSERT_EQ(filled->paragraphs().size(), 1u);
    EXPECT_EQ(filled->paragraphs()[0]->props->key, 1);
    EXPECT_TRUE(filled->paragraphs()[0]->runs.empty());
}

TEST(PptxTableForm, RowAndColumnItemsFollowTheGridRecord)
{
    const ExtraItem rowMark{u"tr"_qs, u"mark"_qs, u"r"_qs};
    const ExtraItem columnMark{u"gridCol"_qs, u"mark"_qs, u"c"_qs};
    // Row 0 and column 1 carry items, recorded in the grid record.
    auto rows = textRows(2, 2);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) {
            std::vector<ExtraItem> items;
            if (i == 0)
                items.push_back(rowMark);
            if (j == 1)
                items.push_back(columnMark);
            if (items.empty())
                continue;
            TableCellData cell = *rows[size_t(i)][size_t(j)];
            cell.extras = pptx(items);
            rows[size_t(i)][size_t(j)] = shared(cell);
        }
    // The first argument lists the rows and the second the columns, one entry for each line, with
    // an empty entry where a line has no items.
    const auto record = PptxTableXml::packGrid({{rowMark}, {}}, {{}, {columnMark}});
    const auto model = unstyled(rows, {}, pptx(record));
    ASSERT_EQ(pptxPrepareTable(model), model);

    // Every cell of row 0 lost its row items, the grid is the same: they come back.
    auto lost = rows;
    for (int j = 0; j < 2; ++j) {
        TableCellData cell = *lost[0][size_t(j)];
        // Removes the row mark alone. Cell (0, 0) is left with nothing, while (0, 1) still has its
        // column mark.
        cell.extras = j == 1 ? pptx({columnMark}) : Extras();
        lost[0][size_t(j)] = shared(cell);
    }
    const auto restored = pptxPrepareTable(unstyled(lost, {}, pptx(record)));
    EXPECT_EQ(*restored, *model);

    // A row inserted on top: the record no longer fits, so the new row gets
    // nothing and the record is rebuilt from the cells.
    auto grown = rows;
    // The record speaks of two rows and the table now has three. Applied by position, it would
    // give the new top row the mark that belongs to the old one.
    grown.insert(grown.begin(), TableModel::Row{shared(textCell(u"n0"_qs)), shared(textCell(u"n1"_qs))});
    const auto form = pptxPrepareTable(unstyled(grown, {}, pptx(record)));
    EXPECT_TRUE(itemsOf(form->cellAt(0, 0), u"tr"_qs).empty());
    // The mark went down with its cells to row 1. The new cell in column 1 is expected to gain
    // that column's item, since the number of columns did not change.
    EXPECT_EQ(itemsOf(form->cellAt(1, 0), u"tr"_qs), std::vector<ExtraItem>{rowMark});
    EXPECT_EQ(itemsOf(form->cellAt(0, 1), u"gridCol"_qs), std::vector<ExtraItem>{columnMark});
    EXPECT_EQ(form->extras.items(), PptxTableXml::packGrid({{}, {rowMark}, {}}, {{}, {columnMark}}));
    EXPECT_EQ(pptxPrepareTable(form), form);
}

TEST(PptxTableXml, UnpackGridSkipsMalformedItemsAndStaleRecords)
{
    const Extras record = pptx({
        {u"grade"_qs, u"linhas"_qs, u"2"_qs},
        {u"grade"_qs, u"colunas"_qs, u"1"_qs},
        {u"grade"_qs, u"tr|1|tr|mark"_qs, u"ok"_qs},
        {u"grade"_qs, u"tr|x|tr|mark"_qs, u"not a number"_qs},
        {u"grade"_qs, u"tr|1|tr"_qs, u"three parts"_qs},
        {u"grade"_qs, u"tr|2|tr|mark"_qs, u"outside"_qs},
        {u"grade"_qs, u"tr|-1|tr|mark"_qs, u"negative"_qs},
        {u"grade"_qs, u"gridCol|0|gridCol|mark"_qs, u"column"_qs},
    });
    const auto lines = PptxTableXml::unpackGrid(record, u"tr", 2);
    ASSERT_TRUE(lines);
    EXPECT_EQ(*lines, (std::vector<std::vector<ExtraItem>>{{}, {{u"tr"_qs, u"mark"_qs, u"ok"_qs}}}));
    EXPECT_EQ(PptxTableXml::unpackGrid(record, u"gridCol", 1),
              (std::vector<std::vector<ExtraItem>>{{{u"gridCol"_qs, u"mark"_qs, u"column"_qs}}}));
    // A count that differs from the table's makes the whole record void and gives no value, which
    // callers can tell from a list of empty lines.
    EXPECT_EQ(PptxTableXml::unpackGrid(record, u"tr", 3), std::nullopt);
    EXPECT_EQ(PptxTableXml::unpackGrid(Extras(SourceFormat::odp, record.items()), u"tr", 2), std::nullopt);
    // The text "2x" only begins with a number and must not be taken as 2.
    EXPECT_EQ(PptxTableXml::unpackGrid(pptx({{u"grade"_qs, u"linhas"_qs, u"2x"_qs}}), u"tr", 2), std::nullopt);
}

TEST(PptxTableForm, ForeignExtrasAreDropped)
{
    auto rows = textRows(1, 1);
    TableCellData cell = *rows[0][0];
    cell.extras = Extras(SourceFormat::odp, {{u"tc"_qs, u"id"_qs, u"1"_qs}});
    rows[0][0] = shared(cell);
    // Items from ODP sit on the table and on the cell, since the form step has to clear both
    // places. With no style to bake, nothing else in this model calls for a change.
    const auto form = pptxPrepareTable(unstyled(rows, {}, Extras(SourceFormat::odp, {{u"tbl/el"_qs, u"x"_qs, u"<x/>"_qs}})));
    EXPECT_TRUE(form->extras.isEmpty());
    EXPECT_TRUE(form->cellAt(0, 0).extras.isEmpty());
    EXPECT_EQ(pptxPrepareTable(form), form);
}

} // namespace pptx_table_writer_test
