// Tables patched inside the table element an ODP package already holds.
#include "formats/odp/auto_style_pool.h"
#include "formats/odp/odf_names.h"
#include "formats/odp/odf_namespaces.h"
#include "formats/odp/odp_anchors.h"
#include "formats/odp/odp_named_defs.h"
#include "formats/odp/patch/odp_table_patch.h"
#include "formats/odp/read/odp_reader.h"
#include "formats/odp/read/odp_tables.h"
#include "formats/odp/write/odp_generator.h"
#include "formats/odp/write/odp_part_writer.h"
#include "formats/odp/write/odp_style_writer.h"
#include "formats/package/package.h"
#include "formats/xml/xml_part.h"
#include "formats/zip/byte_sink.h"
#include "formats/zip/zip_writer.h"
#include "formats/tests/package_builder.h"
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
#include "model/tests/real_deck.h"
#include "model/text/text_body.h"

#include <gtest/gtest.h>

namespace odp_table_patch_test {

using namespace pellavo::formats;
using namespace pellavo::model;
namespace real = pellavo::model::testing::real;

namespace {

Ref<TableCellData> textCell(const QString& text)
{
    TableCellData data;
    data.body = TextBody::plain(text);
    return makeRef<TableCellData>(std::move(data));
}

// Rows of cells named by their texts; every column 2 cm wide, every row 1 cm.
Ref<TableModel> tableOf(const std::vector<QStringList>& texts)
{
    std::vector<TableModel::Row> rows;
    for (const QStringList& row : texts) {
        TableModel::Row cells;
        for (const QString& text : row)
            cells.push_back(textCell(text));
        rows.push_back(std::move(cells));
    }
    return makeRef<TableModel>(std::vector<int64_t>(texts.front().size(), 720000),
                               std::vector<int64_t>(texts.size(), 360000), std::move(rows));
}

// The table as the read one holds it, its cells by text: a cell whose text
// the read table has is that very cell; a new text takes the format of the
// read cell at the nearest position. Widths and heights follow the grid.
Ref<TableModel> withTexts(const TableModel& read, const std::vector<QStringList>& texts)
{
    std::vector<TableModel::Row> rows;
    for (size_t r = 0; r < texts.size(); ++r) {
        TableModel::Row cells;
        for (size_t c = 0; c < size_t(texts[r].size()); ++c) {
            Ref<TableCellData> found;
            for (const TableModel::Row& row : read.rows)
                for (const Ref<TableCellData>& cell : row)
                    if (!found && cell->body->plainText() == texts[r][qsizetype(c)])
                        found = cell;
            if (!found) {
                const Ref<TableCellData>& like = read.rows[std::min(r, read.rows.size() - 1)]
                                                            [std::min(c, size_t(read.columnCount() - 1))];
                TableCellData copy = *like;
                copy.body = TextBody::replaceText(like->body, 0, like->body->plainText().size(), texts[r][qsizetype(c)]);
                found = makeRef<TableCellData>(std::move(copy));
            }
            cells.push_back(found);
        }
        rows.push_back(std::move(cells));
    }
    return read.copyWith({.columnWidths = std::vector<int64_t>(texts.front().size(), read.columnWidths.front()),
                          .rowHeights = std::vector<int64_t>(texts.size(), read.rowHeights.front()),
                          .rows = std::move(rows)});
}

// A generated deck with one table, read back as a package with its anchors.
struct OpenedTable {
    explicit OpenedTable(const Ref<TableModel>& model)
    {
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
        const CodecGenerated generated =
            OdpGenerator::generate(Presentation::fromEntities(entities), [](const MediaItem&) { return std::nullopt; });
        MemoryByteSink sink;
        ZipWriter::write(generated.entries, sink);
        package.emplace(pellavo::formats::testing::openPackage(sink.takeBytes()));
        document = OdpReader::read(*package);
        for (const EntityRef& entity : document.presentation.entities())
            if (entity->kind() == EntityKind::tableObject)
                table = std::static_pointer_cast<const TableObject>(entity);
    }

    // Patches the table to the model; the frame element afterwards.
    XElement& patch(const std::vector<QStringList>& texts)
    {
        const Ref<TableModel> model = withTexts(*table->model(), texts);
        const EmuFrame place = *table->base().frame;
        ObjectBase base = table->base();
        base.frame = EmuFrame(place.x(), place.y(), model->totalWidth(), model->totalHeight());
        edited = makeRef<TableObject>(table->id(), base, model);
        std::vector<EntityRef> entities;
        for (const EntityRef& entity : document.presentation.entities())
            entities.push_back(entity->id() == table->id() ? EntityRef(edited) : entity);
        XElement* root = content().root();
        names = std::make_unique<OdfNames>(root);
        pool = std::make_unique<AutoStylePool>(*root->element(kOdfOfficeNs, u"automatic-styles"), *names, false);
        officeStyles = names->element(kOdfOfficeNs, u"styles");
        defs = std::make_unique<OdpNamedDefs>(officeStyles.get(), *names);
        OdpStyleEnvironment environment;
        environment.resolveColor = [](const Ref<ColorValue>& c) {
            return ColorMath::settle(c, ThemeColors::office(), ColorMap());
        };
        environment.slotOf = [](ThemeColorRole role) { return ColorMap().slotOf(role); };
        environment.familyName = [](const FontRef&) -> std::optional<QString> { return QStringLiteral("Liberation Sans"); };
        styles = std::make_unique<OdpStyleWriter>(*names, *defs, environment);
        scope = std::make_unique<OdpWriteScope>(Presentation::fromEntities(entities));
        scope->names = names.get();
        scope->pool = pool.get();
        scope->styles = styles.get();
        scope->partRoot = root;
        writer = std::make_unique<OdpPartWriter>(*scope);
        XElement& frame = *const_cast<XElement*>(*document.anchors->elements.find(table->id()));
        OdpTablePatch::Context context{document.anchors.get(), writer.get(), true, {}, {}};
        EXPECT_TRUE(OdpTablePatch::patch(context, *table, *edited, frame));
        return frame;
    }

    XmlPart& content() const { return const_cast<XmlPart&>(*document.anchors->content); }
    const OdpTableAnchor& anchor() const { return **document.anchors->tables.find(table->id()); }

    // The texts of the table as written, row by row.
    std::vector<QStringList> writtenTexts() const
    {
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

} // namespace

TEST(OdpTablePatch, CellEditChangesOnlyThatCell)
{
    OpenedTable opened(tableOf({{"a", "b"}, {"c", "d"}, {"e", "f"}}));
    ASSERT_TRUE(opened.table);
    const OdpTableAnchor before = opened.anchor();
    const XElement* table = before.table;
    opened.patch(std::vector<QStringList>({{"a", "b"}, {"changed", "d"}, {"e", "f"}}));
    EXPECT_EQ(opened.writtenTexts(), (std::vector<QStringList>{{"a", "b"}, {"changed", "d"}, {"e", "f"}}));
    // Everything but that cell is written back from its source text.
    EXPECT_TRUE(before.rows[0]->unchanged());
    EXPECT_TRUE(before.rows[2]->unchanged());
    EXPECT_TRUE(before.cells[1][1]->unchanged());
    EXPECT_FALSE(before.cells[1][0]->unchanged());
    for (const XElement* column : table->elements(kOdfTableNs, u"table-column"))
        EXPECT_TRUE(column->unchanged());
    EXPECT_EQ(opened.anchor().table, table);
    EXPECT_EQ(opened.anchor().cells[1][0], before.cells[1][0]);
}

TEST(OdpTablePatch, RowInsertedInTheMiddleKeepsTheOtherRows)
{
    OpenedTable opened(tableOf({{"a", "b"}, {"c", "d"}, {"e", "f"}}));
    ASSERT_TRUE(opened.table);
    const OdpTableAnchor before = opened.anchor();
    opened.patch(std::vector<QStringList>({{"a", "b"}, {"new", "row"}, {"c", "d"}, {"e", "f"}}));
    EXPECT_EQ(opened.writtenTexts(), (std::vector<QStringList>{{"a", "b"}, {"new", "row"}, {"c", "d"}, {"e", "f"}}));
    const OdpTableAnchor& after = opened.anchor();
    ASSERT_EQ(after.rows.size(), 4u);
    EXPECT_EQ(after.table, before.table);
    EXPECT_EQ(after.rows[0], before.rows[0]);
    EXPECT_EQ(after.rows[2], before.rows[1]);
    EXPECT_EQ(after.rows[3], before.rows[2]);
    // The rows below moved down one place with their cell anchors.
    const auto* moved = opened.document.anchors->textContainers.find(OdpTablePatch::cellKey(opened.table->id(), 2, 1));
    ASSERT_TRUE(moved);
    EXPECT_EQ(*moved, before.cells[1][1]);
    EXPECT_TRUE(before.cells[1][1]->unchanged());
    EXPECT_TRUE(before.rows[2]->element(kOdfTableNs, u"table-cell")->unchanged());
}

TEST(OdpTablePatch, RowAndColumnTogetherRewriteTheTableWhole)
{
    OpenedTable opened(tableOf({{"a", "b"}, {"c", "d"}}));
    ASSERT_TRUE(opened.table);
    const XElement* oldTable = opened.anchor().table;
    XElement& frame = opened.patch(std::vector<QStringList>({{"a", "b", "x"}, {"c", "d", "y"}, {"e", "f", "z"}}));
    EXPECT_NE(opened.anchor().table, oldTable);
    EXPECT_EQ(frame.element(kOdfTableNs, u"table"), opened.anchor().table);
    EXPECT_FALSE(oldTable->parent());
    EXPECT_EQ(opened.writtenTexts(), (std::vector<QStringList>{{"a", "b", "x"}, {"c", "d", "y"}, {"e", "f", "z"}}));
    EXPECT_EQ(opened.anchor().rows.size(), 3u);
    EXPECT_EQ(frame.element(kOdfTableNs, u"table")->elements(kOdfTableNs, u"table-column").toVector().size(), 3u);
}

TEST(OdpTablePatch, TableWithoutAnchorIsRefused)
{
    OpenedTable opened(tableOf({{"a"}}));
    ASSERT_TRUE(opened.table);
    opened.document.anchors->tables.erase(opened.table->id());
    OdfNames names(opened.content().root());
    OdpWriteScope scope(opened.document.presentation);
    OdpPartWriter writer(scope);
    OdpTablePatch::Context context{opened.document.anchors.get(), &writer, true, {}, {}};
    XElement& frame = *const_cast<XElement*>(*opened.document.anchors->elements.find(opened.table->id()));
    EXPECT_FALSE(OdpTablePatch::patch(context, *opened.table, *opened.table, frame));
    EXPECT_FALSE(opened.content().changed());
}

} // namespace odp_table_patch_test
