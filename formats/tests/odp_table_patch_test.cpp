// Tables patched inside the table element an ODP package already holds.
#include "formats/odp/auto_style_pool.h"
#include "formats/odp/odf_names.h"
#include "formats/odp/odf_namespaces.h"
#include "formats/odp/odp_anchors.h"
#include "formats/odp/odp_named_defs.h"
#include "formats/odp/patch/odp_patcher.h"
#include "formats/odp/patch/odp_table_patch.h"
#include "formats/odp/read/odp_reader.h"
#include "formats/odp/odp_tables.h"
#include "formats/odp/write/odp_generator.h"
#include "formats/odp/write/odp_part_writer.h"
#include "formats/odp/write/odp_style_writer.h"
#include "formats/package/package.h"
#include "formats/xml/xml_part.h"
#include "formats/zip/byte_sink.h"
#include "formats/zip/zip_writer.h"
#include "formats/tests/odp_deck_fixture.h"
#include "formats/tests/package_builder.h"
#include "formats/tests/pptx_patch_fixture.h"
#include "model/document/document_root.h"
#include "model/document/slide.h"
#include "model/objects/layout.h"
#include "model/objects/master.h"
#include "model/objects/table_object.h"
#include "model/style/color_map.h"
#include "model/style/color_math.h"
#include "model/style/theme_colors.h"
#include "model/table/table_cell_data.h"
#include "model/table/table_model.h"
#include "model/table/table_style_def.h"
#include "model/tests/real_deck.h"
#include "model/style/fill.h"
#include "model/text/text_body.h"

#include <gtest/gtest.h>

namespace odp_table_patch_test {

using namespace pellavo::formats;
using namespace pellavo::model;
namespace real = pellavo::model::testing::real;

namespace {

// Everything but the text keeps the defaults of TableCellData, so such a cell has no formatting of
// its own.
Ref<TableCellData> textCell(const QString& text)
{
    TableCellData data;
    data.body = TextBody::plain(text);
    return makeRef<TableCellData>(std::move(data));
}

// Rows of cells named by their texts; every column 2 cm wide, every row 1 cm.
Ref<TableModel> tableOf(const std::vector<QStringList>& texts)
{
    // The column count is taken from the first row, so the input needs at least one row, and the
    // rows should be equally long.
    std::vector<TableModel::Row> rows;
    for (const QStringList& row : texts) {
        TableModel::Row cells;
        for (const QString& text : row)
            cells.push_back(textCell(text));
        rows.push_back(std::move(cells));
    }
    // Lengths are in EMU, 360000 to the centimetre, which makes 720000 the 2 cm column and 360000
    // the 1 cm row.
    return makeRef<TableModel>(std::vector<int64_t>(texts.front().size(), 720000),
                               std::vector<int64_t>(texts.size(), 360000), std::move(rows));
}

// The table as the read one holds it, its cells by text: a cell whose text
// the read table has is that very cell; a new text takes the format of the
// read cell at the nearest position. Widths and heights follow the grid.
Ref<TableModel> withTexts(const TableModel& read, const std::vector<QStringList>& texts)
{
    // Sharing the cells that already exist makes the new model differ from the read one just where
    // a test means it to.
    std::vector<TableModel::Row> rows;
    for (size_t r = 0; r < texts.size(); ++r) {
        TableModel::Row cells;
        for (size_t c = 0; c < size_t(texts[r].size()); ++c) {
            Ref<TableCellData> found;
            // The search runs row by row and keeps the first hit. Two read cells with equal text
            // would both resolve to the first, so the tests give each cell its own text.
            for (const TableModel::Row& row : read.rows)
                for (const Ref<TableCellData>& cell : row)
                    if (!found && cell->body->plainText() == texts[r][qsizetype(c)])
                        found = cell;
            if (!found) {
                // The position is clamped to the read grid: in a table of 2 x 2, a new cell at row
                // 2, column 2 takes its format from row 1, column 1.
                const Ref<TableCellData>& like = read.rows[std::min(r, read.rows.size() - 1)]
                                                            [std::min(c, size_t(read.columnCount() - 1))];
                TableCellData copy = *like;
                // The whole old text is replaced inside the existing body, so the new text keeps
                // the body's formatting; a plain new body would lose it.
                copy.body = TextBody::replaceText(like->body, 0, like->body->plainText().size(), texts[r][qsizetype(c)]);
                found = makeRef<TableCellData>(std::move(copy));
            }
            cells.push_back(found);
        }
        rows.push_back(std::move(cells));
    }
    // The first width and the first height are repeated for the whole grid, which suits tables
    // whose columns and rows are uniform, as those from tableOf() are.
    return read.copyWith({.columnWidths = std::vector<int64_t>(texts.front().size(), read.columnWidths.front()),
                          .rowHeights = std::vector<int64_t>(texts.size(), read.rowHeights.front()),
                          .rows = std::move(rows)});
}

// A generated deck with one table, read back as a package with its anchors.
struct OpenedTable {
    // The model goes through the generator, the zip writer and the reader, so that the anchors
    // under test point into a really parsed content.xml.
    explicit OpenedTable(const Ref<TableModel>& model)
    {
        // The entities refer to one another by id: the slide s1 uses layout l1, which uses master
        // m1, which uses theme t1, and the slide lists the table as its child. The frame is as
        // large as the grid, 720000 per column and 360000 per row, so reading does not have to
        // stretch it.
        std::vector<EntityRef> entities{
            real::theme(QStringLiteral("t1")),
            makeRef<Master>(QStringLiteral("m1"), QStringLiteral("Office"), QStringLiteral("t1"), ColorMap{}, nullptr,
                            QStringList{}, QStringList{QStringLiteral("l1")}),
            makeRef<Layout>(QStringLiteral("l1"), QStringLiteral("m1"), QString(), LayoutRole::other, nullptr,
                            std::nullopt, true, QStringList{}),
            makeRef<Slide>(QStringLiteral("s1"), QStringLiteral("l1"), QString(), false, nullptr, std::nullopt, true,
                           QStringList{QStringLiteral("tab")}, nullptr),
            makeRef<TableObject>(QStringLiteral("tab"),
                                 real::baseIn(QStringLiteral("s1"), EmuFrame(0, 0, 720000 * model->columnCount(),
                                                                             360000 * model->rowCount())),
                                 model),
            makeRef<DocumentRoot>(SlideSize{9144000, 6858000}, DocumentMetadata{}, QStringList{QStringLiteral("s1")},
                                  QStringList{QStringLiteral("m1")}, DocumentDefaults{}, FormatDefaults::odf(),
                                  std::vector<FontDeclaration>{}, 1, std::vector<SlideGuide>{})};
        // The deck has no pictures, so the callback that supplies media has nothing to return.
        const CodecGenerated generated =
            OdpGenerator::generate(Presentation::fromEntities(entities), [](const MediaItem&) { return std::nullopt; });
        MemoryByteSink sink;
        // The package is kept in a member because the document read from it, anchors included, is
        // used for as long as the fixture lives.
        ZipWriter::write(generated.entries, sink);
        package.emplace(pellavo::formats::testing::openPackage(sink.takeBytes()));
        document = OdpReader::read(*package);
        // The deck holds one table, so this finds it. If reading lost it, the pointer stays null,
        // which the tests check first.
        for (const EntityRef& entity : document.presentation.entities())
            if (entity->kind() == EntityKind::tableObject)
                table = std::static_pointer_cast<const TableObject>(entity);
    }

    // Patches the table to the model; the frame element afterwards.
    XElement& patch(const std::vector<QStringList>& texts)
    {
        // The target is derived from the table as it was read, not from the model given to the
        // constructor, so that unchanged cells really are the cells of the read table.
        const Ref<TableModel> model = withTexts(*table->model(), texts);
        // The frame grows with the grid while its corner stays. Going from 3 to 4 rows of 360000
        // makes it 1440000 high, so no row has to be scaled.
        const EmuFrame place = *table->base().frame;
        ObjectBase base = table->base();
        base.frame = EmuFrame(place.x(), place.y(), model->totalWidth(), model->totalHeight());
        edited = makeRef<TableObject>(table->id(), base, model);
        std::vector<EntityRef> entities;
        // The edited table takes the old one's place in the list and keeps its id, which is also
        // the key of its anchors.
        for (const EntityRef& entity : document.presentation.entities())
            entities.push_back(entity->id() == table->id() ? EntityRef(edited) : entity);
        XElement* root = content().root();
        // The order below follows the dependencies: the pool and the definitions need the names,
        // the style writer needs names and definitions, and the part writer needs the filled
        // scope.
        names = std::make_unique<OdfNames>(root);
        pool = std::make_unique<AutoStylePool>(*root->element(kOdfOfficeNs, u"automatic-styles"), *names, false);
        // The definitions write into an office:styles element of their own, made here. The member
        // keeps it alive, because OdpNamedDefs is given a raw pointer.
        officeStyles = names->element(kOdfOfficeNs, u"styles");
        defs = std::make_unique<OdpNamedDefs>(officeStyles.get(), *names);
        OdpStyleEnvironment environment;
        // Theme colours are settled against the fixed Office palette and a default colour map, so
        // the result does not depend on the theme of the deck.
        environment.resolveColor = [](const Ref<ColorValue>& c) {
            return ColorMath::settle(c, ThemeColors::office(), ColorMap());
        };
        environment.slotOf = [](ThemeColorRole role) { return ColorMap().slotOf(role); };
        environment.familyName = [](const FontRef&) -> std::optional<QString> { return QStringLiteral("Liberation Sans"); };
        styles = std::make_unique<OdpStyleWriter>(*names, *defs, environment);
        // The scope holds raw pointers to objects that the members of this struct own, so it must
        // not outlive them.
        scope = std::make_unique<OdpWriteScope>(Presentation::fromEntities(entities));
        scope->names = names.get();
        scope->pool = pool.get();
        scope->styles = styles.get();
        scope->partRoot = root;
        writer = std::make_unique<OdpPartWriter>(*scope);
        // The anchors give out const elements although the patch edits the tree in place, hence
        // the cast. The element anchored under the table's id is the frame, with the table inside
        // it.
        XElement& frame = *const_cast<XElement*>(*document.anchors->elements.find(table->id()));
        OdpTablePatch::Context context{document.anchors.get(), writer.get(), true, {}, {}};
        // The method returns a reference, so the fatal ASSERT form, which needs a void function,
        // cannot be used here.
        EXPECT_TRUE(OdpTablePatch::patch(context, *table, *edited, frame));
        return frame;
    }

    XmlPart& content() const { return const_cast<XmlPart&>(*document.anchors->content); }
    // Needs an entry for the table, so it must not be called after a test has erased the anchor.
    // The reference shows what the patch wrote there; copy it first to compare with the state
    // before.
    const OdpTableAnchor& anchor() const { return **document.anchors->tables.find(table->id()); }

    // The texts of the table as written, row by row.
    std::vector<QStringList> writtenTexts() const
    {
        // The part is serialised and parsed again, so the texts are those a reader of the saved
        // file would see and not just those of the tree in memory.
        XmlPart again = XmlPart::parse(QStringLiteral("content.xml"), content().bytes());
        std::vector<QStringList> out;
        for (const XElement* e : again.root()->descendants())
            if (e->isNamed(kOdfTableNs, u"table-row")) {
                QStringList row;
                for (const XElement* cell : e->elements(kOdfTableNs, u"table-cell"))
                    row << cell->text();
                out.push_back(row);
            }
        return out;
    }

    // The order of the members matters: later ones point to earlier ones, and destruction runs
    // backwards, so the writer goes first and the package last.
    std::optional<Package> package;
    OdpDocument document;
    Ref<TableObject> table;
    Ref<TableObject> edited;
    std::unique_ptr<OdfNames> names;
    std::unique_ptr<AutoStylePool> pool;
    XElementPtr officeStyles;
    std::unique_ptr<OdpNamedDefs> defs;
    std::unique_ptr<OdpStyleWriter> styles;
    std::unique_ptr<OdpWriteScope> scope;
    std::unique_ptr<OdpPartWriter> writer;
};

// A foreign package whose styles.xml holds two table templates, "Blue" (named
// by table:name) and "Green" (named by text:style-name only), and whose page
// holds two tables: T1 (2 x 2, template Blue, first row and banded rows on)
// and T2 (1 x 2, template Green).
const QByteArray kTableNs = "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" ";

QByteArray withTableNamespace(QByteArray part)
{
    // The table namespace is put in front of the pellavo declaration on the root, with the
    // trailing space of kTableNs between the two. If that declaration were absent, nothing would
    // be inserted and the table prefix would stay undeclared.
    return part.replace("xmlns:pellavo=", kTableNs + "xmlns:pellavo=");
}

// The optional text properties follow the graphic properties inside the same style; left empty,
// the style sets a fill and nothing else.
QByteArray cellStyleXml(const QByteArray& name, const QByteArray& fill, const QByteArray& text = {})
{
    return "<style:style style:name=\"" + name + "\" style:family=\"table-cell\"><style:graphic-properties draw:fill=\"solid\" "
        "draw:fill-color=\"" + fill + "\"/>" + text + "</style:style>";
}

// The four fills are all different and appear in styles.xml alone. Finding one of them in a saved
// content.xml therefore proves that template formatting was copied into the cells.
const QByteArray kTemplateStyles =
    cellStyleXml("blue-head", "#1f3864", R"(<style:text-properties fo:color="#ffffff" fo:font-weight="bold"/>)")
    + cellStyleXml("blue-body", "#d9e2f3") + cellStyleXml("green-head", "#385723") + cellStyleXml("green-body", "#e2efda")
    + R"(<table:table-template table:name="Blue"><table:first-row table:style-name="blue-head"/>)"
      R"(<table:body table:style-name="blue-body"/></table:table-template>)"
      R"(<table:table-template text:style-name="Green"><table:first-row table:style-name="green-head"/>)"
      R"(<table:body table:style-name="green-body"/></table:table-template>)";

// Style ce1 sets the vertical alignment and no fill, so a solid fill in a saved content.xml must
// come from a style the save has added.
const QByteArray kTableAutoStyles =
    R"(<style:style style:name="co1" style:family="table-column"><style:table-column-properties style:column-width="3cm"/></style:style>)"
    R"(<style:style style:name="ro1" style:family="table-row"><style:table-row-properties style:row-height="1cm"/></style:style>)"
    R"(<style:style style:name="ce1" style:family="table-cell"><style:graphic-properties draw:textarea-vertical-align="middle"/></style:style>)";

// Both cells share ce1, so giving one of them a new format cannot be done by changing that style.
QByteArray tableRowXml(const QByteArray& first, const QByteArray& second)
{
    return "<table:table-row table:style-name=\"ro1\"><table:table-cell table:style-name=\"ce1\"><text:p>" + first
        + "</text:p></table:table-cell><table:table-cell table:style-name=\"ce1\"><text:p>" + second
        + "</text:p></table:table-cell></table:table-row>";
}

// The cell texts are all different, which lets a test find a paragraph in the XML by its text. Two
// columns of 3 cm fill the 6 cm frame, and the rows of 1 cm add up to its height, so the grid
// needs no scaling.
const QByteArray kTemplatePage =
    R"(<draw:page draw:name="page1" draw:master-page-name="Default">)"
    R"(<draw:frame draw:name="T1" svg:x="1cm" svg:y="1cm" svg:width="6cm" svg:height="2cm">)"
    R"(<table:table table:template-name="Blue" table:use-first-row-styles="true" table:use-banding-rows-styles="true">)"
    R"(<table:table-column table:style-name="co1" table:number-columns-repeated="2"/>)"
    + tableRowXml("a", "b") + tableRowXml("c", "d")
    + R"(</table:table></draw:frame>)"
      R"(<draw:frame draw:name="T2" svg:x="1cm" svg:y="5cm" svg:width="6cm" svg:height="1cm">)"
      R"(<table:table table:template-name="Green"><table:table-column table:style-name="co1" table:number-columns-repeated="2"/>)"
    + tableRowXml("x", "y") + R"(</table:table></draw:frame></draw:page>)";

const QByteArray kTemplatePageLayout =
    R"(<style:page-layout style:name="PM1"><style:page-layout-properties fo:page-width="28cm" fo:page-height="15.75cm"/></style:page-layout>)";

using pellavo::formats::testing::FileSpecs;

// The package, read as the worker holds it, with its two tables.
struct TemplateDeck {
    // A test may bring its own page; the automatic styles, the templates and the page layout stay
    // the same for every deck.
    explicit TemplateDeck(const QByteArray& page = kTemplatePage)
        : files(pellavo::formats::testing::odpPackage(
            withTableNamespace(pellavo::formats::testing::odpContent(page, kTableAutoStyles)),
            withTableNamespace(pellavo::formats::testing::odpStyles(
                R"(<style:master-page style:name="Default" style:page-layout-name="PM1"/>)", kTemplateStyles,
                kTemplatePageLayout))))
    {
    }

    // These members are initialised in the order they stand in, each from the one before: files to
    // bytes, bytes to package, package to document. Moving one would read a member that is not yet
    // set.
    FileSpecs files;
    QByteArray bytes = pellavo::formats::testing::packageBytes(files);
    Package package = pellavo::formats::testing::openPackage(bytes);
    OdpDocument document = OdpReader::read(package);

    [[nodiscard]] Ref<TableObject> table(const QString& name) const { return tableIn(document.presentation, name); }

    // Returns the first table of that name, or null if there is none. It is static so that a test
    // can also search a presentation it has read back.
    static Ref<TableObject> tableIn(const Presentation& presentation, const QString& name)
    {
        for (const EntityRef& entity : presentation.entities())
            if (const auto table = entityCast<TableObject>(entity); table && table->base().name == name)
                return table;
        return nullptr;
    }

    // The saved package after T1 became the given model.
    QByteArray saved(const Ref<TableModel>& model)
    {
        // The table is looked up in this deck's own document, so the given model may come from
        // another deck made from the same files.
        const Ref<TableObject> before = table(QStringLiteral("T1"));
        const Presentation current = pellavo::formats::testing::edited(document.presentation, {before->withModel(model)});
        // The patcher gets both states and the difference between them, as for a real save, and
        // the anchors lead it to the elements to change.
        OdpPatcher patcher(package, document.anchors, document.presentation, current,
                           pellavo::formats::testing::diffOf(document.presentation, current), {});
        return pellavo::formats::testing::committedPackage(patcher.patch());
    }

    // This is the source text before any save. The package lists content.xml at index 1 and
    // styles.xml at index 2, and any name other than content.xml gives styles.xml.
    [[nodiscard]] QString part(const QString& name) const { return QString::fromUtf8(files[name == u"content.xml" ? 1 : 2].bytes); }
};

// Opens the package anew from its bytes, so the text is what was really stored.
QString savedPart(const QByteArray& package, const QString& name)
{
    return QString::fromUtf8(pellavo::formats::testing::openPackage(package).readBytes(name));
}

// The model with another style and style id, all else kept.
Ref<TableModel> restyled(const TableModel& model, std::optional<QString> styleId, Ref<TableStyleDef> style)
{
    // An absent id and a null style can both be passed, which gives a table without any style. The
    // cells are shared with the source model and not copied.
    return makeRef<TableModel>(model.columnWidths, model.rowHeights, model.rows, std::move(styleId), model.bands,
                               std::move(style), model.extras);
}

// The model with one cell replaced.
Ref<TableModel> withCell(const TableModel& model, int row, int column, TableCellData cell)
{
    // Copying the rows copies references to the cells, so the replaced cell is the one new object
    // and the rest stay those of the given model.
    std::vector<TableModel::Row> rows = model.rows;
    rows[size_t(row)][size_t(column)] = makeRef<TableCellData>(std::move(cell));
    return model.copyWith({.rows = std::move(rows)});
}

} // namespace

// An edit of one cell has to leave the source text of every other cell as it was, not merely
// produce equal content.
TEST(OdpTablePatch, CellEditChangesOnlyThatCell)
{
    OpenedTable opened(tableOf({{"a", "b"}, {"c", "d"}, {"e", "f"}}));
    ASSERT_TRUE(opened.table);
    // This is a copy on purpose, since anchor() refers to the live entry that the patch may
    // update. The element pointers in it still name the old rows and cells.
    const OdpTableAnchor before = opened.anchor();
    const XElement* table = before.table;
    // The text "changed" is new, so the cell at row 1, column 0 takes the format of "c"; the other
    // five are the read cells themselves.
    opened.patch(std::vector<QStringList>({{"a", "b"}, {"changed", "d"}, {"e", "f"}}));
    EXPECT_EQ(opened.writtenTexts(), (std::vector<QStringList>{{"a", "b"}, {"changed", "d"}, {"e", "f"}}));
    // Everything but that cell is written back from its source text.
    EXPECT_TRUE(before.rows[0]->unchanged());
    EXPECT_TRUE(before.rows[2]->unchanged());
    EXPECT_TRUE(before.cells[1][1]->unchanged());
    // Row 1 as a whole is not checked above, because it contains the edited cell.
    EXPECT_FALSE(before.cells[1][0]->unchanged());
    for (const XElement* column : table->elements(kOdfTableNs, u"table-column"))
        EXPECT_TRUE(column->unchanged());
    // Equal addresses show that the table and the cell were edited in place and not replaced by
    // new elements.
    EXPECT_EQ(opened.anchor().table, table);
    EXPECT_EQ(opened.anchor().cells[1][0], before.cells[1][0]);
}

// The row count changes and the column count does not, so the patch can insert one row element and
// leave the rest alone.
TEST(OdpTablePatch, RowInsertedInTheMiddleKeepsTheOtherRows)
{
    OpenedTable opened(tableOf({{"a", "b"}, {"c", "d"}, {"e", "f"}}));
    ASSERT_TRUE(opened.table);
    const OdpTableAnchor before = opened.anchor();
    // Neither text of the inserted row exists in the read table, so both cells take their format
    // from the row that stood at index 1.
    opened.patch(std::vector<QStringList>({{"a", "b"}, {"new", "row"}, {"c", "d"}, {"e", "f"}}));
    EXPECT_EQ(opened.writtenTexts(), (std::vector<QStringList>{{"a", "b"}, {"new", "row"}, {"c", "d"}, {"e", "f"}}));
    const OdpTableAnchor& after = opened.anchor();
    ASSERT_EQ(after.rows.size(), 4u);
    EXPECT_EQ(after.table, before.table);
    // Row 0 stays, and the old rows 1 and 2 are now at 2 and 3. The addresses are compared, so
    // rows with the same text but new elements would fail.
    EXPECT_EQ(after.rows[0], before.rows[0]);
    EXPECT_EQ(after.rows[2], before.rows[1]);
    EXPECT_EQ(after.rows[3], before.rows[2]);
    // The rows below moved down one place with their cell anchors.
    const auto* moved = opened.document.anchors->textContainers.find(OdpTablePatch::cellKey(opened.table->id(), 2, 1));
    // Cell anchors are stored under a key made from position, so each must be moved along with its
    // row. The key for row 2, column 1 now has to lead to the cell of "d", which was at row 1; an
    // old key would send a later text edit to the wrong cell.
    ASSERT_TRUE(moved);
    EXPECT_EQ(*moved, before.cells[1][1]);
    // Moving down must not mark the cells as changed, or their source text would be written anew.
    EXPECT_TRUE(before.cells[1][1]->unchanged());
    EXPECT_TRUE(before.rows[2]->element(kOdfTableNs, u"table-cell")->unchanged());
}

// When both counts change, from 2 x 2 to 3 x 3, the old elements are not matched up and a new
// table element takes their place.
TEST(OdpTablePatch, RowAndColumnTogetherRewriteTheTableWhole)
{
    OpenedTable opened(tableOf({{"a", "b"}, {"c", "d"}}));
    ASSERT_TRUE(opened.table);
    // The address of the old element is kept to prove afterwards that another one is in use.
    const XElement* oldTable = opened.anchor().table;
    XElement& frame = opened.patch(std::vector<QStringList>({{"a", "b", "x"}, {"c", "d", "y"}, {"e", "f", "z"}}));
    EXPECT_NE(opened.anchor().table, oldTable);
    // The anchor and the frame must agree on the new element, otherwise the next edit would go to
    // a table that is no longer in the document.
    EXPECT_EQ(frame.element(kOdfTableNs, u"table"), opened.anchor().table);
    // Without a parent, the old table is out of the tree and cannot be saved next to the new one.
    EXPECT_FALSE(oldTable->parent());
    EXPECT_EQ(opened.writtenTexts(), (std::vector<QStringList>{{"a", "b", "x"}, {"c", "d", "y"}, {"e", "f", "z"}}));
    EXPECT_EQ(opened.anchor().rows.size(), 3u);
    // The new table has one column element per column, which makes three.
    EXPECT_EQ(frame.element(kOdfTableNs, u"table")->elements(kOdfTableNs, u"table-column").toVector().size(), 3u);
}

// Without an anchor the patch cannot know which elements belong to which cells, so it reports
// false and leaves the decision to its caller.
TEST(OdpTablePatch, TableWithoutAnchorIsRefused)
{
    OpenedTable opened(tableOf({{"a"}}));
    ASSERT_TRUE(opened.table);
    // Just the table anchor goes; the entry for the frame stays, as it is needed below to call the
    // patch.
    opened.document.anchors->tables.erase(opened.table->id());
    OdfNames names(opened.content().root());
    // This scope is given no names, pool or styles. The patch therefore has to refuse before it
    // gets to write anything.
    OdpWriteScope scope(opened.document.presentation);
    OdpPartWriter writer(scope);
    OdpTablePatch::Context context{opened.document.anchors.get(), &writer, true, {}, {}};
    XElement& frame = *const_cast<XElement*>(*opened.document.anchors->elements.find(opened.table->id()));
    EXPECT_FALSE(OdpTablePatch::patch(context, *opened.table, *opened.table, frame));
    // A refusal must leave no half-done edit behind, so the part still counts as unchanged.
    EXPECT_FALSE(opened.content().changed());
}

// Each case is an edit that needs no new table element, so the saved XML can be compared as a
// whole with the source after one text replacement.
TEST(OdpTableTemplates, InPlaceEditsKeepTheTemplateReference)
{
    TemplateDeck deck;
    const Ref<TableObject> t1 = deck.table(QStringLiteral("T1"));
    const Ref<TableObject> t2 = deck.table(QStringLiteral("T2"));
    ASSERT_TRUE(t1 && t2);
    const TableModel& model = *t1->model();
    ASSERT_EQ(model.styleId, QStringLiteral("Blue"));
    ASSERT_TRUE(model.style);
    ASSERT_EQ(t2->model()->styleId, QStringLiteral("Green"));

    // The cell data is copied by value before the edit, so the model that was read stays as it is
    // for the other cases.
    TableCellData changed = *model.rows[1][0];
    changed.body = TextBody::replaceText(changed.body, 0, 1, QStringLiteral("changed"));
    TableBands noBanding = model.bands;
    noBanding.bandRows = false;
    // The pair from and to describes the one difference expected in content.xml. An empty target
    // means that the attribute disappears together with the space in front of it, which is how a
    // band is switched off.
    const struct {
        const char* what;
        Ref<TableModel> edited;
        QString from;
        QString to;
        QString styleId;
        // A plain pointer is enough here, as the styles are owned by the tables of the deck above,
        // which lives through the loop.
        const TableStyleDef* style;
    } cases[] = {
        {"cell text", withCell(model, 1, 0, changed), QStringLiteral("<text:p>c</text:p>"),
         QStringLiteral("<text:p>changed</text:p>"), QStringLiteral("Blue"), model.style.get()},
        {"another present template", restyled(model, QStringLiteral("Green"), t2->model()->style),
         QStringLiteral("table:template-name=\"Blue\""), QStringLiteral("table:template-name=\"Green\""),
         QStringLiteral("Green"), t2->model()->style.get()},
        {"banded rows off", model.copyWith({.bands = noBanding}), QStringLiteral(" table:use-banding-rows-styles=\"true\""),
         QString(), QStringLiteral("Blue"), model.style.get()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case saves from a newly read deck, so that none sees the edits of another. The
        // model given to it was read by a different deck, so its unedited cells have to be
        // recognised as equal by content.
        TemplateDeck fresh;
        const QByteArray saved = fresh.saved(c.edited);
        // Every other byte of content.xml stays, and styles.xml is not touched.
        QString expected = fresh.part(QStringLiteral("content.xml"));
        // The search text must occur exactly once, or the replacement would also change places the
        // save is not meant to touch.
        ASSERT_EQ(expected.count(c.from), 1);
        expected.replace(c.from, c.to);
        EXPECT_EQ(savedPart(saved, QStringLiteral("content.xml")), expected);
        EXPECT_EQ(savedPart(saved, QStringLiteral("styles.xml")), fresh.part(QStringLiteral("styles.xml")));

        // Reading the result back shows that the edit is understood as well as written.
        Package package = pellavo::formats::testing::openPackage(saved);
        const OdpDocument again = OdpReader::read(package);
        const Ref<TableObject> back = TemplateDeck::tableIn(again.presentation, QStringLiteral("T1"));
        ASSERT_TRUE(back);
        EXPECT_EQ(back->model()->styleId, c.styleId);
        ASSERT_TRUE(back->model()->style);
        // The styles are compared by value, since a second read builds its own style objects.
        EXPECT_EQ(*back->model()->style, *c.style);
        EXPECT_EQ(back->model()->bands, c.edited->bands);
        // This is the cell that the first case edits; in the other two it must still say "c".
        EXPECT_EQ(back->model()->cellAt(1, 0).body->plainText(), c.edited->cellAt(1, 0).body->plainText());
    }
}

// The edited cell lies in the first row, where the template adds a dark fill and bold white text.
// None of that may end up in the cell's own style.
TEST(OdpTableTemplates, ACellRestyledUnderATemplateCarriesOnlyItsOwnFormatting)
{
    TemplateDeck deck;
    const TableModel& model = *deck.table(QStringLiteral("T1"))->model();
    // The copy differs from the cell that was read in its fill alone, so that is the one thing the
    // save should add.
    TableCellData red = *model.rows[0][1];
    red.fill = ColorFill::make(FixedColor::make(0xFF0000));
    const QByteArray saved = deck.saved(withCell(model, 0, 1, red));
    const QString content = savedPart(saved, QStringLiteral("content.xml"));
    XmlPart part = XmlPart::parse(QStringLiteral("content.xml"), content.toUtf8());
    const XElement* table = nullptr;
    // T1 comes first in document order, so the first table element found is the one that was
    // edited.
    for (const XElement* e : part.root()->descendants())
        if (!table && e->isNamed(kOdfTableNs, u"table"))
            table = e;
    ASSERT_TRUE(table);
    EXPECT_EQ(table->attribute(kOdfTableNs, u"template-name"), QStringLiteral("Blue"));
    const auto cells = table->elements(kOdfTableNs, u"table-row").toVector().front()->elements(kOdfTableNs, u"table-cell").toVector();
    ASSERT_EQ(cells.size(), 2u);
    // The neighbour still uses ce1, so the save must have made a new style for the edited cell.
    // Changing ce1 itself would have turned every cell of both tables red.
    EXPECT_EQ(cells[0]->attribute(kOdfTableNs, u"style-name"), QStringLiteral("ce1"));
    const std::optional<QString> name = cells[1]->attribute(kOdfTableNs, u"style-name");
    ASSERT_TRUE(name && *name != u"ce1");
    const XElement* style = nullptr;
    for (const XElement* e : part.root()->element(kOdfOfficeNs, u"automatic-styles")->elements(kOdfStyleNs, u"style"))
        if (e->attribute(kOdfStyleNs, u"name") == name)
            style = e;
    ASSERT_TRUE(style);
    // ce1 and the new fill, and nothing of the template (its head text
    // colour and weight, its body fill) or of the program's text defaults.
    const QString written = style->toXmlString();
    // The new style stands in for ce1 on this cell, so it has to repeat the alignment from ce1
    // besides adding the red fill.
    EXPECT_TRUE(written.contains(QStringLiteral("draw:fill-color=\"#ff0000\""))) << written.toStdString();
    EXPECT_TRUE(written.contains(QStringLiteral("draw:textarea-vertical-align=\"middle\""))) << written.toStdString();
    // The first four entries would come from the template, the last three from default cell
    // formatting. Any of them written here would override the template for this cell from then on.
    for (const char* absent : {"fo:color", "fo:font-weight", "#1f3864", "#d9e2f3", "fo:border", "fo:padding", "fo:font-size"})
        EXPECT_FALSE(written.contains(QLatin1String(absent))) << absent << " in " << written.toStdString();

    Package package = pellavo::formats::testing::openPackage(saved);
    const OdpDocument again = OdpReader::read(package);
    const Ref<TableObject> back = TemplateDeck::tableIn(again.presentation, QStringLiteral("T1"));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->model()->styleId, QStringLiteral("Blue"));
    EXPECT_EQ(*back->model()->cellAt(0, 1).fill, *red.fill);
    // The neighbour is compared by value with the cell read at the start, so the edit has not
    // leaked into it.
    EXPECT_EQ(back->model()->cellAt(0, 0), model.cellAt(0, 0));
}

// The outcome depends on whether the package holds a template for the style id. If it does, the
// table refers to it; if not, the look is written into the cells.
TEST(OdpTableTemplates, RewritesFollowTheTemplateOrBakeAStyleWithout)
{
    TemplateDeck deck;
    const TableModel& model = *deck.table(QStringLiteral("T1"))->model();
    const Ref<TableStyleDef> builtIn = TableStyleDef::builtIn(TableLook::medium, ThemeColorRole::accent1);
    // This style formats exactly like Blue and has another id and name, so a save that picked a
    // template by its looks would be found out here.
    TableStyleDef lost = *model.style;
    lost.id = lost.name = QStringLiteral("Gone");
    // Each of the two rows gets a third cell, and then the last row is added once more, which
    // makes 3 x 3. Changing both counts forces the table to be written whole.
    std::vector<TableModel::Row> grown = model.rows;
    for (TableModel::Row& row : grown)
        row.push_back(textCell(QStringLiteral("new")));
    grown.push_back(grown.back());
    const Ref<TableModel> bigger = model.copyWith({.columnWidths = std::vector<int64_t>(3, model.columnWidths[0]),
                                                   .rowHeights = std::vector<int64_t>(3, model.rowHeights[0]),
                                                   .rows = std::move(grown)});
    // An absent template name stands for a table that must be saved without the attribute.
    const struct {
        const char* what;
        Ref<TableModel> edited;
        std::optional<QString> templateName;
    } cases[] = {
        // Both dimensions changed: written whole, still under its template.
        {"row and column added", bigger, QStringLiteral("Blue")},
        {"the program's style", restyled(model, builtIn->id, builtIn), std::nullopt},
        {"a style the package has no template for", restyled(model, QStringLiteral("Gone"), makeRef<TableStyleDef>(lost)),
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TemplateDeck fresh;
        const QByteArray saved = fresh.saved(c.edited);
        const QString content = savedPart(saved, QStringLiteral("content.xml"));
        XmlPart part = XmlPart::parse(QStringLiteral("content.xml"), content.toUtf8());
        std::vector<const XElement*> tables;
        for (const XElement* e : part.root()->descendants())
            if (e->isNamed(kOdfTableNs, u"table"))
                tables.push_back(e);
        // Both tables must still be there, T1 first, as a rewrite puts the new element in the
        // place of the old one.
        ASSERT_EQ(tables.size(), 2u);
        // The comparison covers both outcomes: a missing attribute is an empty optional, which
        // equals the nullopt of the last two cases.
        EXPECT_EQ(tables[0]->attribute(kOdfTableNs, u"template-name"), c.templateName);
        // Bands are written with or without a template, and never as "false".
        EXPECT_EQ(tables[0]->attribute(kOdfTableNs, u"use-first-row-styles"), QStringLiteral("true"));
        EXPECT_EQ(tables[0]->attribute(kOdfTableNs, u"use-banding-rows-styles"), QStringLiteral("true"));
        // A band that is off is left out and not written as "false", so no attribute of the table
        // may hold that value.
        for (const XAttribute& attribute : tables[0]->attributes())
            EXPECT_NE(attribute.currentValue(), u"false") << attribute.name().toStdString();
        // The rewritten cells hold none of the template's formatting under
        // the template, and the baked style's fills without it.
        if (c.templateName) {
            // These are the head and body fills of Blue. Under the template they belong in
            // styles.xml alone.
            EXPECT_FALSE(content.contains(QStringLiteral("#1f3864")) || content.contains(QStringLiteral("#d9e2f3")));
        }
        // Style ce1 has no fill, so a solid fill appears exactly when the style was baked into the
        // cells.
        EXPECT_EQ(content.contains(QStringLiteral("draw:fill=\"solid\"")), !c.templateName) << content.toStdString();
        // T2 is not touched.
        EXPECT_TRUE(content.contains(QString::fromUtf8(R"(<table:table table:template-name="Green">)")));

        Package package = pellavo::formats::testing::openPackage(saved);
        const OdpDocument again = OdpReader::read(package);
        const Ref<TableObject> back = TemplateDeck::tableIn(again.presentation, QStringLiteral("T1"));
        ASSERT_TRUE(back);
        // A baked table comes back without a style id and without a style; its look is then part
        // of the cells.
        EXPECT_EQ(back->model()->styleId, c.templateName);
        EXPECT_EQ(back->model()->style != nullptr, c.templateName.has_value());
        // The null check repeats the one above because EXPECT does not stop the test, and the next
        // line dereferences the style.
        if (c.templateName && back->model()->style) {
            EXPECT_EQ(*back->model()->style, *model.style);
        }
        EXPECT_EQ(back->model()->rowCount(), c.edited->rowCount());
        EXPECT_EQ(back->model()->columnCount(), c.edited->columnCount());
    }
}

// A column made wider rewrites the table's columns in the place the format gives
// them, before the rows, whether the file had column elements or none at all.
TEST(OdpTablePatch, AResizedTablesColumnsStandBeforeItsRowsWithTheirNewWidths)
{
    // The second case has no column element to replace, so the patch has to find the place for new
    // ones by itself.
    const struct {
        const char* what;
        QByteArray columns;
    } cases[] = {
        {"repeated column", R"(<table:table-column table:style-name="co1" table:number-columns-repeated="2"/>)"},
        {"no column elements", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The table names no template, so the widths are the one thing at stake. The frame is 6 cm
        // wide, as in the template page.
        TemplateDeck deck(R"(<draw:page draw:name="page1" draw:master-page-name="Default">)"
                          R"(<draw:frame draw:name="T1" svg:x="1cm" svg:y="1cm" svg:width="6cm" svg:height="2cm">)"
                          R"(<table:table>)"
                          + c.columns + tableRowXml("a", "b") + tableRowXml("c", "d")
                          + R"(</table:table></draw:frame></draw:page>)");
        const Ref<TableObject> table = deck.table(QStringLiteral("T1"));
        ASSERT_TRUE(table);
        const TableModel& model = *table->model();
        // With no column elements, the count of two can only come from the cells of the rows.
        ASSERT_EQ(model.columnCount(), 2);
        std::vector<int64_t> widths = model.columnWidths;
        // Adds 1 cm to the first column. With columns of 3 cm that gives 4 to 3, and the second
        // column keeps its width.
        widths[0] += 360000;
        const QByteArray saved = deck.saved(model.copyWith({.columnWidths = widths}));

        XmlPart part = XmlPart::parse(QStringLiteral("content.xml"), savedPart(saved, QStringLiteral("content.xml")).toUtf8());
        const XElement* written = nullptr;
        for (const XElement* e : part.root()->descendants())
            if (!written && e->isNamed(kOdfTableNs, u"table"))
                written = e;
        ASSERT_TRUE(written);
        // Text nodes between the elements are skipped, so the list holds the element children in
        // their order.
        QStringList order;
        for (const XNodePtr& node : written->childNodes())
            if (const XElement* child = node->tryAs<XElement>())
                order << child->localName().toString();
        // Two column elements are expected in both cases: the columns now differ in width, so one
        // repeated element can no longer describe them.
        EXPECT_EQ(order, (QStringList{QStringLiteral("table-column"), QStringLiteral("table-column"),
                                      QStringLiteral("table-row"), QStringLiteral("table-row")}))
            << order.join(u' ').toStdString();

        Package package = pellavo::formats::testing::openPackage(saved);
        const Ref<TableObject> back = TemplateDeck::tableIn(OdpReader::read(package).presentation, QStringLiteral("T1"));
        ASSERT_TRUE(back);
        // The reader fits the columns to the frame, which kept its width: their shares count.
        ASSERT_EQ(back->model()->columnWidths.size(), 2u);
        // Fitted back into 6 cm, columns of 4 and 3 become about 3.43 and 2.57, so the widths
        // themselves differ from those asked for, while the ratio of 1.333 holds. The tolerance
        // covers rounding of the lengths.
        EXPECT_NEAR(double(back->model()->columnWidths[0]) / double(back->model()->columnWidths[1]),
                    double(widths[0]) / double(widths[1]), 1e-3);
    }
}

// A new table with no element in the file yet has to be written from nothing, and still has to
// find the template by the style id of its model.
TEST(OdpTableTemplates, APastedTableRefersToThePackagesTemplate)
{
    TemplateDeck deck;
    const Presentation& p = deck.document.presentation;
    const Ref<TableObject> t2 = deck.table(QStringLiteral("T2"));
    ASSERT_TRUE(t2);
    const auto slide = p.slides().front();
    // The slide must list the new id among its children and the entity must exist as well; the two
    // changes together make up the paste.
    QStringList children = slide->children();
    children.push_back(QStringLiteral("pasted"));
    // Copying the base keeps the parent slide and the size. The new name tells the pasted table
    // apart when it is read back.
    ObjectBase base = t2->base().copyWith({.name = QStringLiteral("T3")});
    // Moves the copy down by 1800000 EMU, which is 5 cm, from 5 cm to 10 cm, clear of the table it
    // was copied from.
    base.frame = t2->base().frame->copyWith({.y = t2->base().frame->y() + 1800000});
    std::vector<EntityRef> entities;
    // The slide is replaced where it stands, so the order of the existing entities does not
    // change.
    for (const EntityRef& entity : p.entities())
        entities.push_back(entity->id() == slide->id() ? slide->withChildren(children) : entity);
    entities.push_back(makeRef<TableObject>(QStringLiteral("pasted"), base, t2->model()));
    const Presentation current = Presentation::fromEntities(entities);
    OdpPatcher patcher(deck.package, deck.document.anchors, p, current, pellavo::formats::testing::diffOf(p, current), {});
    const QByteArray saved = pellavo::formats::testing::committedPackage(patcher.patch());
    const QString content = savedPart(saved, QStringLiteral("content.xml"));
    // One reference is that of T2 and the other that of the pasted table. No second template is
    // needed, as both name the one in styles.xml.
    EXPECT_EQ(content.count(QStringLiteral("table:template-name=\"Green\"")), 2) << content.toStdString();
    // Its cells carry their own vertical alignment, not the template's fills.
    EXPECT_FALSE(content.contains(QStringLiteral("#385723")) || content.contains(QStringLiteral("#e2efda")));

    Package package = pellavo::formats::testing::openPackage(saved);
    const OdpDocument again = OdpReader::read(package);
    // Looking for the new name makes sure that the pasted table is examined and not T2, which has
    // the same content.
    const Ref<TableObject> back = TemplateDeck::tableIn(again.presentation, QStringLiteral("T3"));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->model()->styleId, QStringLiteral("Green"));
    ASSERT_TRUE(back->model()->style);
    EXPECT_EQ(*back->model()->style, *t2->model()->style);
    // The cells must equal those of T2 in format as well as in text, so writing them under the
    // template has lost nothing.
    for (int column = 0; column < 2; ++column)
        EXPECT_EQ(back->model()->cellAt(0, column), t2->model()->cellAt(0, column));
}

} // namespace odp_table_patch_test
