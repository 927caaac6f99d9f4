// Tables in ODP frames: the grid and its limits, cell styles and their
// padding (also of a corpus deck and of a PPTX table written as ODP), the
// default part and templates, border values; and groups that are diagrams.
#include "formats/actor/document_actor.h"
#include "formats/odp/read/odp_reader.h"
#include "formats/actor/pptx_codec.h"
#include "formats/odp/odp_tables.h"
#include "formats/tests/odp_deck_fixture.h"
#include "formats/tests/pptx_package_fixture.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/objects/diagram_object.h"
#include "model/objects/group_object.h"
#include "model/objects/preserved_object.h"
#include "model/objects/table_object.h"
#include "model/style/fill.h"
#include "model/style/stroke_props.h"
#include "model/table/table_model.h"
#include "model/text/text_body.h"
#include "model/text/text_levels.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <array>
#include <cmath>

#include <gtest/gtest.h>

namespace odp_tables_test {

using namespace pellavo::formats;
using namespace pellavo::formats::testing;
namespace model = pellavo::model;

namespace {

// The leading space lets readDeck splice this straight after a root tag's name, where an attribute
// needs one.
const QByteArray kTableNs = " xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\"";

// Builds an ODP package in memory from page markup and reads it with OdpReader, so a test states
// only the XML it is about. `automatic` lands in the content part and `styles` in a separate
// styles part, a difference the cell style tests depend on. With empty `styles` the package is
// built from an empty styles part.
OdpDocument readDeck(const QByteArray& pages, const QByteArray& automatic = {}, const QByteArray& styles = {})
{
    QByteArray content = odpContent(pages, automatic);
    // The match is on exact text, including the blank after the tag name. If the fixture's root
    // tag were written differently, replace would change nothing and the table: prefix would stay
    // undeclared in the part. The blank put back at the end separates the namespace from the next
    // attribute.
    content.replace("<office:document-content ", "<office:document-content" + kTableNs + " ");
    QByteArray stylesPart;
    if (!styles.isEmpty()) {
        stylesPart = odpStyles({}, styles);
        stylesPart.replace("<office:document-styles ", "<office:document-styles" + kTableNs + " ");
    }
    Package package = openPackage(odpPackage(content, stylesPart));
    return OdpReader::read(package);
}

// Takes the first object of the first slide, whatever its type; callers cast it and check the
// result. The deck must have a slide with at least one object, since neither at(0) is guarded.
model::Ref<model::SlideObject> firstObject(const OdpDocument& document)
{
    return document.presentation.objectsOf(*document.presentation.slides().at(0)).at(0);
}

// `size` is raw attribute text and replaces the default as a whole, so a caller who changes the
// width has to give the height too. The default 10cm by 4cm is 3600000 by 1440000 EMU, at 360000
// EMU to the centimetre.
QByteArray frameOf(const QByteArray& table, const QByteArray& size = R"(svg:width="10cm" svg:height="4cm")")
{
    return "<draw:page><draw:frame " + size + ">" + table + "</draw:frame></draw:page>";
}

// Left, top, right and bottom.
using Insets = std::array<std::optional<int64_t>, 4>;

// Gathers the four insets so that one comparison covers them all and a failure concerns the whole
// set. They stay optional: an inset that was not set differs from one set to 0. The cell must have
// a body with props, as both are dereferenced unchecked.
Insets insetsOf(const model::TableCellData& cell)
{
    const model::BodyProps& p = *cell.body->props;
    return {p.insetLeft, p.insetTop, p.insetRight, p.insetBottom};
}

// A count of zero or less gives an empty array.
QByteArray repeat(const QByteArray& text, int n)
{
    QByteArray out;
    for (int i = 0; i < n; ++i)
        out += text;
    return out;
}

// Expected stroke for a visible line. The width is in EMU, 12700 to the point, so 0.06pt becomes
// 0.06 * 12700 = 762. Fields not named here keep their defaults.
model::Ref<model::StrokeProps> line(int64_t rgb, int64_t width, model::DashPreset dash)
{
    model::StrokeProps props;
    props.fill = model::ColorFill::make(model::FixedColor::make(rgb));
    props.width = width;
    props.dash = model::Dash(dash);
    return model::makeRef<model::StrokeProps>(props);
}

// Carries an explicit NoFill, which says that there is no line. That is a different value from
// StrokeProps::empty(), where nothing is said about the line.
model::Ref<model::StrokeProps> noLine()
{
    model::StrokeProps props;
    props.fill = model::NoFill::instance();
    return model::makeRef<model::StrokeProps>(props);
}

} // namespace

TEST(OdpTableBorders, BorderValues)
{
    // The words of a border value may come in any order, as the dotted case shows. A missing width
    // counts as 1pt (12700), and a colour of five digits falls back to black. Both "none" and a
    // zero width, even with a style and colour beside it, mean no line, while a blank or absent
    // value gives the empty stroke.
    const struct {
        std::optional<QString> value;
        model::Ref<model::StrokeProps> stroke;
    } cases[] = {
        {QStringLiteral("0.06pt solid #000000"), line(0, 762, model::DashPreset::solid)},
        {QStringLiteral("none"), noLine()},
        {QStringLiteral("0cm solid #ff0000"), noLine()},
        {QStringLiteral("solid #12345"), line(0, 12700, model::DashPreset::solid)},
        {QStringLiteral("dashed"), line(0, 12700, model::DashPreset::dash)},
        {QStringLiteral("#FF0000 1pt dotted"), line(0xFF0000, 12700, model::DashPreset::sysDot)},
        {QStringLiteral("  "), model::StrokeProps::empty()},
        {std::nullopt, model::StrokeProps::empty()},
    };
    // Both sides are dereferenced so that the strokes are compared by value; the two references
    // point at different objects.
    for (const auto& c : cases)
        EXPECT_EQ(*OdpTableBorders::stroke(c.value), *c.stroke) << c.value.value_or(u"(none)"_qs).toStdString();
}

TEST(OdpTables, GridsLimitsAndSpans)
{
    const QByteArray cell = "<table:table-cell><text:p>x</text:p></table:table-cell>";
    // Three cells, so a grid built from this row has at least three columns even where no column
    // is declared.
    const QByteArray row3 = "<table:table-row>" + repeat(cell, 3) + "</table:table-row>";
    // Wraps the row in `depth` row groups, one inside the other, to reach the nesting limit: 8
    // levels still give a table, 9 do not.
    const auto nested = [&](int depth) {
        QByteArray inner = row3;
        for (int i = 0; i < depth; ++i)
            inner = "<table:table-row-group>" + inner + "</table:table-row-group>";
        return inner;
    };
    // Column counts are summed before the limit of 100 applies: 60 and 41 make 101 and the table
    // is refused, though each is allowed alone. A repeat count of 0 or "x" counts as 1, so the
    // first case gives 3 + 1 + 1 = 5. Rows stop at 500, and a row repeated 10 times is taken once.
    // A row wider than the declared columns widens the grid, here from 3 to 5.
    const struct {
        const char* name;
        QByteArray table;
        std::optional<size_t> columns; // none: kept as a preserved table
        size_t rows = 1;
    } cases[] = {
        {"repeats", R"(<table:table-column table:number-columns-repeated="3"/><table:table-column table:number-columns-repeated="0"/><table:table-column table:number-columns-repeated="x"/>)" + row3, 5},
        {"100 columns", R"(<table:table-column table:number-columns-repeated="100"/>)" + row3, 100},
        {"101 columns", R"(<table:table-column table:number-columns-repeated="101"/>)" + row3, std::nullopt},
        {"60 and 41", R"(<table:table-column table:number-columns-repeated="60"/><table:table-column table:number-columns-repeated="41"/>)" + row3, std::nullopt},
        {"500 rows", repeat(row3, 500), 3, 500},
        {"501 rows", repeat(row3, 501), std::nullopt},
        {"repeated row counts once", R"(<table:table-row table:number-rows-repeated="10">)" + cell + "</table:table-row>", 1},
        {"8 groups deep", nested(8), 3},
        {"9 groups deep", nested(9), std::nullopt},
        {"no rows", "<table:table-column/>", std::nullopt},
        {"wider rows", "<table:table-column/><table:table-column/><table:table-column/><table:table-row>" + repeat(cell, 5) + "</table:table-row>" + row3, 5, 2},
    };
    for (const auto& c : cases) {
        const OdpDocument document = readDeck(frameOf("<table:table>" + c.table + "</table:table>"));
        const auto object = firstObject(document);
        // A table beyond the limits is not dropped or cut short: it becomes a preserved object of
        // kind "table", and the anchors hold no table entry under its id.
        if (!c.columns) {
            const auto kept = model::entityCast<model::PreservedObject>(object);
            ASSERT_TRUE(kept) << c.name;
            EXPECT_EQ(kept->preservedKind(), QStringLiteral("table")) << c.name;
            EXPECT_FALSE(document.anchors->tables.contains(object->id())) << c.name;
            continue;
        }
        const auto table = model::entityCast<model::TableObject>(object);
        ASSERT_TRUE(table) << c.name;
        EXPECT_EQ(table->model()->columnWidths.size(), *c.columns) << c.name;
        EXPECT_EQ(table->model()->rows.size(), c.rows) << c.name;
        // The counterpart of the preserved case: a table that was read into the model has an
        // anchor under its object id.
        EXPECT_TRUE(document.anchors->tables.contains(object->id())) << c.name;
    }

    // Two columns are declared, but the first row has three cells and the second only one. The
    // grid therefore grows to three columns, and the second row has to be filled up to that width.
    const OdpDocument wide = readDeck(frameOf(
        "<table:table><table:table-column/><table:table-column/><table:table-row>" + repeat(cell, 3)
        + "</table:table-row><table:table-row>" + cell + "</table:table-row></table:table>"));
    const auto table = model::entityCast<model::TableObject>(firstObject(wide));
    ASSERT_TRUE(table);
    // The undeclared third column gets 72000 EMU, which is 0.2cm.
    EXPECT_EQ(table->model()->columnWidths[2], 72000);
    // Index 2 exists in this row only because of the padding, and the fill is checked for null
    // before the next line dereferences it.
    ASSERT_TRUE(table->model()->rows[1][2]->fill) << "a short row is padded with the default part";
    EXPECT_EQ(*table->model()->rows[1][2]->fill, *model::ColorFill::make(model::FixedColor::make(0x18A303)));

    // A span of 0 and one of 2000000 are both out of range. Each is read as 1, so neither removes
    // a cell nor stretches the grid.
    const OdpDocument spans = readDeck(frameOf(
        R"(<table:table><table:table-row><table:table-cell table:number-columns-spanned="0"/><table:table-cell table:number-columns-spanned="2000000"/></table:table-row></table:table>)"));
    const auto spanned = model::entityCast<model::TableObject>(firstObject(spans));
    ASSERT_TRUE(spanned);
    for (const auto& c : spanned->model()->rows[0])
        EXPECT_EQ(c->columnSpan, 1);
}

TEST(OdpTables, CellStylesDefaultPartTemplatesAndFrame)
{
    // The style "red" gives padding twice: the sides in the graphic properties and 1cm in the
    // paragraph properties. The 1cm would show up as 360000 in the insets if the wrong place won.
    // The style "old" has padding only in the paragraph properties, with a shorthand and one side
    // that overrides it.
    const QByteArray automatic =
        R"(<style:style style:name="co" style:family="table-column"><style:table-column-properties style:column-width="1cm"/></style:style>)"
        R"(<style:style style:name="ro" style:family="table-row"><style:table-row-properties style:min-row-height="0.5cm"/></style:style>)"
        // Padding where files and our writer keep it, and where it is still read
        // when the graphic properties have none.
        R"(<style:style style:name="red" style:family="table-cell"><loext:graphic-properties draw:fill="solid" draw:fill-color="#ff0000" draw:textarea-vertical-align="middle" fo:padding-top="0.2cm" fo:padding-bottom="0.4cm" fo:padding-left="0.1cm" fo:padding-right="0.3cm"/><style:paragraph-properties fo:border="0.06pt solid #000000" fo:padding="1cm"/></style:style>)"
        R"(<style:style style:name="old" style:family="table-cell"><style:paragraph-properties fo:padding="0.1cm" fo:padding-left="0.5cm"/></style:style>)";
    // The two flags differ in case on purpose of the check below: "True" does not switch the first
    // row on, while "true" does switch banding on. The second row names no default cell style of
    // its own.
    const QByteArray table =
        R"(<table:table table:use-first-row-styles="True" table:use-banding-rows-styles="true" table:name="T"><table:table-column table:style-name="co" table:number-columns-repeated="2"/>)"
        R"(<table:table-row table:style-name="ro" table:default-cell-style-name="red"><table:table-cell/><table:table-cell table:style-name="common"/></table:table-row>)"
        R"(<table:table-row><table:table-cell/><table:table-cell table:style-name="old"/></table:table-row></table:table>)";
    // The frame is given a width of 0cm so that its width has to come from the columns. The style
    // "common" goes to the styles part, not among the automatic styles, which is why the cell
    // naming it does not turn blue.
    const OdpDocument document = readDeck(frameOf(table, R"(svg:width="0cm" svg:height="4cm")"), automatic,
                                          R"(<style:style style:name="common" style:family="table-cell"><style:graphic-properties draw:fill="solid" draw:fill-color="#0000ff"/></style:style>)");
    const auto object = model::entityCast<model::TableObject>(firstObject(document));
    ASSERT_TRUE(object);
    const model::TableModel& model = *object->model();
    // One column element repeated twice yields two entries of 1cm, 360000 EMU each; their sum,
    // 720000, is the frame width tested below.
    EXPECT_EQ(model.columnWidths, (std::vector<int64_t>{360000, 360000}));
    EXPECT_EQ(model.rowHeights[0], 180000);
    EXPECT_EQ(object->base().frame->width(), 720000) << "a frame without width takes the table's";
    EXPECT_FALSE(model.bands.firstRow);
    EXPECT_TRUE(model.bands.bandRows);
    EXPECT_EQ(model.style, nullptr);
    EXPECT_EQ(model.styleId, std::nullopt);
    ASSERT_EQ(model.extras.itemsFor(QStringLiteral("attribute")).size(), 1U);

    const model::Ref<model::Fill> red = model::ColorFill::make(model::FixedColor::make(0xFF0000));
    const model::Ref<model::Fill> standard = model::ColorFill::make(model::FixedColor::make(0x18A303));
    // The row default applies, a common style does not, and the default carries down.
    EXPECT_EQ(*model.rows[0][0]->fill, *red);
    // This cell names a style, so the row's red default is not used for it either; it ends up with
    // the fill of the default part.
    EXPECT_EQ(*model.rows[0][1]->fill, *standard);
    EXPECT_EQ(*model.rows[1][0]->fill, *red);
    // The border is written in the style's paragraph properties, yet it becomes the border of the
    // cell.
    EXPECT_EQ(*model.rows[0][0]->borderLeft, *line(0, 762, model::DashPreset::solid));
    EXPECT_EQ(*model.rows[0][1]->borderLeft, *noLine());
    EXPECT_EQ(model.rows[0][0]->body->props->anchor, model::TextAnchor::middle);
    // Left 0.1cm, top 0.2cm, right 0.3cm and bottom 0.4cm. Four different values reveal any two
    // sides that are swapped.
    EXPECT_EQ(insetsOf(*model.rows[0][0]), (Insets{36000, 72000, 108000, 144000}));
    // The shorthand 0.1cm gives 36000 on every side, then fo:padding-left replaces the left one
    // with 0.5cm, 180000.
    EXPECT_EQ(insetsOf(*model.rows[1][1]), (Insets{180000, 36000, 36000, 36000}));
    // The cell without a usable style shows what the default part supplies: top anchoring, insets
    // of 0.25cm and 0.125cm, and the text defaults held in the body's list style.
    const model::BodyProps& plain = *model.rows[0][1]->body->props;
    EXPECT_EQ(plain.anchor, model::TextAnchor::top);
    EXPECT_EQ(plain.insetLeft, 90000);
    EXPECT_EQ(plain.insetTop, 45000);
    const model::RunProps& run = *model.rows[0][1]->body->listStyle->defaultLevel->run;
    EXPECT_EQ(run.size, 1800);
    EXPECT_EQ(run.latinFont, model::FontRef(model::NamedFont{QStringLiteral("Liberation Sans")}));

    // The template's name is in text:style-name, and the table refers to it by
    // table:template-name. The first-row entry resolves to "head"; the body entry names a style
    // that does not exist and so adds no part, leaving exactly one.
    const QByteArray templates =
        R"(<table:table-template text:style-name="Tpl"><table:first-row table:style-name="head"/><table:body table:style-name="missing"/></table:table-template>)"
        R"(<style:style style:name="head" style:family="table-cell"><style:graphic-properties draw:fill="solid" draw:fill-color="#00ff00"/></style:style>)";
    const OdpDocument styled = readDeck(
        frameOf(R"(<table:table table:template-name="Tpl"><table:table-row><table:table-cell/></table:table-row></table:table>)"),
        {}, templates);
    const auto withTemplate = model::entityCast<model::TableObject>(firstObject(styled));
    ASSERT_TRUE(withTemplate);
    ASSERT_TRUE(withTemplate->model()->style);
    EXPECT_EQ(withTemplate->model()->styleId, QStringLiteral("Tpl"));
    const auto& parts = withTemplate->model()->style->parts;
    // The size and the key are asserted first, because parts.at() would throw for a part that is
    // not there.
    ASSERT_EQ(parts.size(), 1U);
    ASSERT_TRUE(parts.count(model::TableStylePart::firstRow));
    EXPECT_EQ(*parts.at(model::TableStylePart::firstRow).fill,
              *model::ColorFill::make(model::FixedColor::make(0x00FF00)));
    EXPECT_EQ(withTemplate->model()->rows[0][0]->fill, nullptr) << "no default part under a template";
}

// The other office program sets the lines of a table's cells by the font size where
// the document's default style says so, as it does for shapes: each cell's paragraphs
// read relative to the height of their face, as a shape's do.
TEST(OdpTables, CellLinesFollowTheDocumentsDefaultLineRule)
{
    // P1 sets a line height of 150%, P2 opts out of font-independent spacing, and T1 gives the
    // text the face whose height the conversion works with.
    const QByteArray automatic =
        R"(<style:style style:name="P1" style:family="paragraph"><style:paragraph-properties fo:line-height="150%"/></style:style>)"
        R"(<style:style style:name="P2" style:family="paragraph"><style:paragraph-properties style:font-independent-line-spacing="false"/></style:style>)"
        R"(<style:style style:name="T1" style:family="text"><style:text-properties fo:font-family="'Noto Sans'"/></style:style>)";
    // The three filled cells cover a paragraph with its own line height, one that opts out and one
    // with no style at all. The last cell is empty and is not looked at.
    const QByteArray table =
        R"(<table:table table:name="T"><table:table-column table:number-columns-repeated="2"/><table:table-row>)"
        R"(<table:table-cell><text:p text:style-name="P1"><text:span text:style-name="T1">a</text:span></text:p></table:table-cell>)"
        R"(<table:table-cell><text:p text:style-name="P2"><text:span text:style-name="T1">b</text:span></text:p></table:table-cell>)"
        R"(</table:table-row><table:table-row>)"
        R"(<table:table-cell><text:p><text:span text:style-name="T1">c</text:span></text:p></table:table-cell><table:table-cell/>)"
        R"(</table:table-row></table:table>)";
    // Reads the same table under another default style and returns the line spacing of cells
    // (0,0), (0,1) and (1,0) in that order. If the object is no table the list stays empty, so the
    // comparison fails without a null dereference.
    const auto spacingOf = [&](const QByteArray& defaults) {
        const OdpDocument document = readDeck(frameOf(table), automatic, defaults);
        const auto object = model::entityCast<model::TableObject>(firstObject(document));
        std::vector<std::optional<model::TextSpacing>> found;
        if (object)
            for (const auto& [row, column] : std::vector<std::pair<int, int>>{{0, 0}, {0, 1}, {1, 0}})
                found.push_back(object->model()->cellAt(row, column).body->paragraphs().at(0)->props->props->lineSpacing);
        return found;
    };
    // Spacing is held in thousandths of a percent, and the percentage is scaled by 1.2 / 1.362. So
    // 150 becomes 150000 * 1.2 / 1.362, rounded to 132159, and 100 becomes 88106.
    const auto faceRelative = [](int percent) {
        return model::TextSpacing::ofPercent(int(std::lround(percent * 1000 * 1.2 / 1.362)));
    };
    // With the rule on, the paragraph that states no line height still gets a spacing, that of
    // 100%. Only the one that opts out is left unset.
    EXPECT_EQ(spacingOf(R"(<style:default-style style:family="graphic"><style:paragraph-properties style:font-independent-line-spacing="true"/></style:default-style>)"),
              (std::vector<std::optional<model::TextSpacing>>{faceRelative(150), std::nullopt, faceRelative(100)}))
        << "a paragraph that says otherwise keeps the face's lines";
    // With the rule off, the 150% passes through unscaled and paragraphs without a line height
    // stay unset.
    EXPECT_EQ(spacingOf(R"(<style:default-style style:family="graphic"><style:paragraph-properties style:font-independent-line-spacing="false"/></style:default-style>)"),
              (std::vector<std::optional<model::TextSpacing>>{model::TextSpacing::ofPercent(150000), std::nullopt, std::nullopt}));
}

TEST(OdpTables, CorpusCellReadsItsOwnMargins)
{
    const QString deck = QStringLiteral(PELLAVO_SHARED_DATA "/odp-corpus/features__steps__test_files__tbl-cell.odp");
    // The corpus is optional, so a checkout without it skips the test instead of failing.
    if (!QFileInfo::exists(deck))
        GTEST_SKIP() << "no corpus at " PELLAVO_SHARED_DATA;
    QFile file(deck);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    Package package = openPackage(file.readAll());
    const OdpDocument document = OdpReader::read(package);
    const auto table = model::entityCast<model::TableObject>(firstObject(document));
    ASSERT_TRUE(table);
    // 0.508, 0.762, 1.016 and 1.27 cm.
    EXPECT_EQ(insetsOf(*table->model()->rows[0][0]), (Insets{182880, 274320, 365760, 457200}));
    // The second cell has the usual margins, 0.254cm at the sides and 0.127cm above and below.
    EXPECT_EQ(insetsOf(*table->model()->rows[0][1]), (Insets{91440, 45720, 91440, 45720}));
}

TEST(OdpTables, PptxCellMarginsSurviveTheWayThroughOdp)
{
    // The markup stops before the cell properties and the closing tag, so that each use can append
    // its own a:tcPr and then close the cell.
    const QByteArray cell = "<a:tc><a:txBody><a:bodyPr/><a:lstStyle/><a:p><a:r><a:t>%1</a:t></a:r></a:p></a:txBody>";
    // The first cell sets four different margins, in the order left, right, top, bottom, whereas
    // Insets goes left, top, right, bottom. The second has an empty a:tcPr and relies on the
    // format's defaults. The template is copied before each replace, which works in place.
    const QByteArray frame =
        "<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id=\"4\" name=\"Table\"/><p:cNvGraphicFramePr/><p:nvPr/>"
        "</p:nvGraphicFramePr><p:xfrm><a:off x=\"914400\" y=\"914400\"/><a:ext cx=\"3657600\" cy=\"1483360\"/></p:xfrm>"
        "<a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/table\"><a:tbl>"
        "<a:tblGrid><a:gridCol w=\"1828800\"/><a:gridCol w=\"1828800\"/></a:tblGrid><a:tr h=\"1483360\">"
        + QByteArray(cell).replace("%1", "own")
        + "<a:tcPr marL=\"182880\" marR=\"365760\" marT=\"274320\" marB=\"457200\"/></a:tc>"
        + QByteArray(cell).replace("%1", "default") + "<a:tcPr/></a:tc></a:tr></a:tbl></a:graphicData></a:graphic></p:graphicFrame>";
    PptxPackageFixture deck(0);
    deck.addSlide(pptxSlideXml("<p:cSld><p:spTree>" + frame + "</p:spTree></p:cSld>"));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString source = dir.filePath(QStringLiteral("margins.pptx"));
    {
        // The inner scope closes the file, and so flushes it, before an actor opens it by path.
        QFile file(source);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(deck.bytes()), deck.bytes().size());
    }
    // The corpus deck holds the same margins in its first cell.
    QStringList sources{source};
    const QString corpus = QStringLiteral(PELLAVO_SHARED_DATA "/pptx-corpus/features__steps__test_files__tbl-cell.pptx");
    // The generated deck is tested in any case; the corpus deck joins it only where it is present.
    if (QFileInfo::exists(corpus))
        sources << corpus;
    installFormatCodecs();
    for (const QString& path : sources) {
        SCOPED_TRACE(path.toStdString());
        // Declared outside the block so that the path outlives the first actor.
        QString written;
        {
            auto actor = DocumentActor::spawn();
            const OpenResult opened = actor->open(path).result.get();
            const auto table = model::entityCast<model::TableObject>(
                opened.presentation.objectsOf(*opened.presentation.slides().at(0)).at(0));
            ASSERT_TRUE(table);
            // Checked before the conversion, so a fault in reading the PPTX is not mistaken for
            // one in writing or reading the ODP.
            ASSERT_EQ(insetsOf(*table->model()->rows[0][0]), (Insets{182880, 274320, 365760, 457200}));
            // The output takes the source's base name, and the two sources differ in it, so the
            // second round does not overwrite the first one's file. The path used afterwards is
            // the one the conversion reports.
            written = actor->convert(dir.filePath(QFileInfo(path).completeBaseName() + QStringLiteral(".odp")),
                                     CodecConvertRequest{QStringLiteral("odp"), {}, {}, {}})
                          .result.get()
                          .path;
        }
        // A second actor reads the written file, so the margins compared below come from the ODP
        // and not from the presentation the first actor opened.
        auto reader = DocumentActor::spawn();
        const OpenResult reopened = reader->open(written).result.get();
        const auto table = model::entityCast<model::TableObject>(
            reopened.presentation.objectsOf(*reopened.presentation.slides().at(0)).at(0));
        ASSERT_TRUE(table);
        EXPECT_EQ(insetsOf(*table->model()->rows[0][0]), (Insets{182880, 274320, 365760, 457200}));
        // The margins that the PPTX left to its defaults come back as set values, 91440 at the
        // sides and 45720 above and below.
        EXPECT_EQ(insetsOf(*table->model()->rows[0][1]), (Insets{91440, 45720, 91440, 45720}));
    }
}

TEST(OdpTables, ANestedTableStaysWithItsCell)
{
    // The outer cell holds a paragraph followed by a whole table, which the cell's text body has
    // no place for.
    const OdpDocument document = readDeck(frameOf(
        R"(<table:table><table:table-row><table:table-cell><text:p>a</text:p><table:table><table:table-row><table:table-cell/></table:table-row></table:table></table:table-cell></table:table-row></table:table>)"));
    const auto table = model::entityCast<model::TableObject>(firstObject(document));
    ASSERT_TRUE(table);
    // The inner table is held among the cell's extras as an element, and the body keeps just its
    // one paragraph.
    const auto kept = table->model()->rows[0][0]->extras.itemsFor(QStringLiteral("element"));
    ASSERT_EQ(kept.size(), 1U);
    EXPECT_EQ(kept[0].name, QStringLiteral("table:table"));
    EXPECT_EQ(table->model()->rows[0][0]->body->paragraphs().size(), 1U);
    // The inventory must mention the nested table exactly once, as preserved and under the id of
    // the outer table, the object that carries it.
    int recorded = 0;
    for (const CompatItem& item : document.anchors->inventory.items())
        if (item.feature == u"table") {
            ++recorded;
            EXPECT_EQ(item.level, CompatLevel::preserved);
            EXPECT_EQ(item.entityId, table->id());
        }
    EXPECT_EQ(recorded, 1);
}

TEST(OdpDiagrams, GroupsWithAnAnnotationBecomeDiagrams)
{
    // Together the two rectangles span x from 1cm to 6cm and y from 1cm to 2cm. Their bounds are
    // thus (360000, 360000, 1800000, 360000), the frame a group gets when no usable one is given.
    const QByteArray children =
        R"(<draw:rect svg:x="1cm" svg:y="1cm" svg:width="2cm" svg:height="1cm"/><draw:rect svg:x="4cm" svg:y="1cm" svg:width="2cm" svg:height="1cm"/>)";
    const auto group = [&](const QByteArray& attributes) {
        return "<draw:page><draw:g " + attributes + ">" + children + "</draw:g></draw:page>";
    };
    // JSON with its quotes escaped to fit in an attribute. It has two items at the top level, "a"
    // and "b", and "c" sits below "b", hence the item count of 2 further down.
    const QByteArray annotation = R"(pellavo:diagram="{&quot;v&quot;:1,&quot;kind&quot;:&quot;process&quot;,&quot;items&quot;:[&quot;a&quot;,[&quot;b&quot;,[&quot;c&quot;]]]}")";
    // A diagram-frame of seven numbers starts with x, y, width and height. It is used only if it
    // holds the children: 3600000 by 1800000 does, 100000 by 100000 does not. A text of six
    // numbers is ignored as well, and in both cases the children's bounds serve. An unknown kind
    // leaves a plain group.
    const struct {
        const char* name;
        QByteArray attributes;
        bool diagram;
        model::EmuFrame frame;
    } cases[] = {
        {"children frame", annotation, true, model::EmuFrame(360000, 360000, 1800000, 360000)},
        {"own frame holding the children", annotation + R"( pellavo:diagram-frame="0 0 3600000 1800000 0 0 0")", true,
         model::EmuFrame(0, 0, 3600000, 1800000)},
        {"own frame missing the children", annotation + R"( pellavo:diagram-frame="0 0 100000 100000 0 0 0")", true,
         model::EmuFrame(360000, 360000, 1800000, 360000)},
        {"bad frame text", annotation + R"( pellavo:diagram-frame="0 0 3600000 1800000 0 0")", true,
         model::EmuFrame(360000, 360000, 1800000, 360000)},
        {"unknown kind", R"(pellavo:diagram="{&quot;kind&quot;:&quot;spiral&quot;,&quot;items&quot;:[&quot;a&quot;]}")", false,
         model::EmuFrame(360000, 360000, 1800000, 360000)},
    };
    for (const auto& c : cases) {
        const OdpDocument document = readDeck(group(c.attributes));
        const auto object = firstObject(document);
        // The frame is compared before the branch, so it is checked for plain groups as well as
        // for diagrams.
        EXPECT_EQ(*object->base().frame, c.frame) << c.name;
        const auto diagram = model::entityCast<model::DiagramObject>(object);
        EXPECT_EQ(bool(diagram), c.diagram) << c.name;
        if (!diagram) {
            EXPECT_TRUE(model::entityCast<model::GroupObject>(object)) << c.name;
            continue;
        }
        EXPECT_EQ(diagram->diagramKind(), QStringLiteral("process")) << c.name;
        EXPECT_EQ(diagram->items().size(), 2U) << c.name;
        EXPECT_EQ(diagram->children().size(), 2) << c.name;
    }

    // A rotated diagram frame: the children are stored unrotated around its centre.
    const OdpDocument rotated =
        readDeck(group(annotation + R"( pellavo:diagram-frame="360000 0 1800000 1800000 5400000 0 0")"));
    const auto diagram = model::entityCast<model::DiagramObject>(firstObject(rotated));
    ASSERT_TRUE(diagram);
    // The fifth number of the frame is the rotation in 60000ths of a degree: 5400000 / 60000 = 90.
    EXPECT_EQ(diagram->base().frame->rotation(), 90.0);
    // The rectangles are drawn upright in the file. Inside a diagram turned by 90 degrees each
    // must therefore be stored at -90, that is 270, so that the two rotations add up to a full
    // turn and it still appears upright.
    const auto child = rotated.presentation.objectsOf(*diagram).at(0);
    EXPECT_EQ(child->base().frame->rotation(), 270.0);
}

} // namespace odp_tables_test
