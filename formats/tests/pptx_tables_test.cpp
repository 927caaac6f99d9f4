/*
 * Builds small PPTX packages in memory and checks what the table reading code makes of their
 * markup: grid size and limits, spans, cell properties, kept markup, visible-effect notes and
 * table styles. The string helpers assemble slide markup, TableDeck packs it with the parts it
 * needs, opens it through PptxReader, and the tests then read a frame into a TableObject or ask
 * the reader for a style. Markup the model does not hold is expected back as ExtraItem entries on
 * the cell, the table or the style. Compat notes and the style cache belong to a deck's reader, so
 * cases that count notes build a new deck each time. The style tests also call readTableStyle and
 * readTableTextStyle directly on parsed fragments.
 */
#include "formats/pptx/read/pptx_reader.h"
#include "formats/pptx/read/pptx_table_styles.h"
#include "formats/pptx/pptx_table_xml.h"
#include "formats/pptx/pptx_xml.h"
#include "formats/xml/xml_part.h"
#include "model/objects/table_object.h"
#include "model/table/table_model.h"

#include "package_builder.h"

#include <gtest/gtest.h>

#include <memory>

namespace pptx_tables_test {

using namespace pellavo::formats;
using namespace pellavo::formats::testing;
using pellavo::model::ColorFill;
using pellavo::model::ExtraItem;
using pellavo::model::FixedColor;
using pellavo::model::NoFill;
using pellavo::model::Ref;
using pellavo::model::TableCellData;
using pellavo::model::TableModel;
using pellavo::model::TableObject;
using pellavo::model::TextAnchor;
using pellavo::model::ThemeColor;
using pellavo::model::ThemeColorRole;

namespace {

const char* const kTableStylesRel =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/tableStyles";

// Callers pass the bare a:tblStyle elements, which may use the a: prefix because the list element
// declares it. The def attribute carries the same id as kBuiltIn, but no style of that id is
// defined unless the caller adds one.
QByteArray tableStylesXml(const QString& styles)
{
    return (QStringLiteral("<a:tblStyleLst xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
                           "def=\"{5C22544A-7EE6-4342-B048-85BDC9FD1C3A}\">")
            + styles + QStringLiteral("</a:tblStyleLst>"))
        .toUtf8();
}

// A p:graphicFrame holding an a:tbl with the given content.
QString frameXml(const QString& tblContent, const QString& id = QStringLiteral("4"))
{
    // The extent of 777 by 888 differs from the sums of the grid and rows, so a reader that took
    // the table size from p:xfrm would fail the frame size test. The two-argument arg() fills both
    // places in one pass, so a percent sign followed by a digit inside tblContent is left alone.
    return QStringLiteral("<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id=\"%1\" name=\"Table\"/>"
                          "<p:cNvGraphicFramePr/><p:nvPr/></p:nvGraphicFramePr>"
                          "<p:xfrm><a:off x=\"100\" y=\"200\"/><a:ext cx=\"777\" cy=\"888\"/></p:xfrm>"
                          "<a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/table\">"
                          "<a:tbl>%2</a:tbl></a:graphicData></a:graphic></p:graphicFrame>")
        .arg(id, tblContent);
}

// All columns share one width, given as raw attribute text so that units can be tried. Tests that
// need uneven or invalid widths write the a:tblGrid by hand.
QString grid(int columns, const QString& width = QStringLiteral("1000"))
{
    QString out = QStringLiteral("<a:tblGrid>");
    for (int i = 0; i < columns; ++i)
        out += QStringLiteral("<a:gridCol w=\"%1\"/>").arg(width);
    return out + QStringLiteral("</a:tblGrid>");
}

QString row(const QString& cells, const QString& height = QStringLiteral("500"))
{
    return QStringLiteral("<a:tr h=\"%1\">%2</a:tr>").arg(height, cells);
}

// These cells have no a:txBody and no a:tcPr, which makes them the cheapest way to fill a row and
// also the case of a cell without text.
QString emptyCells(int count)
{
    return QStringLiteral("<a:tc/>").repeated(count);
}

// tcAttributes is pasted directly after the tag name, so it must start with a space, as in "
// gridSpan=\"5\"". Neither the text nor the attributes are escaped, so callers must pass valid
// XML.
QString textCell(const QString& text, const QString& tcPr = {}, const QString& tcAttributes = {})
{
    return QStringLiteral("<a:tc%1><a:txBody><a:bodyPr/><a:lstStyle/><a:p><a:r><a:t>%2</a:t></a:r></a:p>"
                          "</a:txBody>%3</a:tc>")
        .arg(tcAttributes, text, tcPr);
}

// A deck in memory: one slide whose shape tree holds the frames, and a
// table-styles part when styles are given.
class TableDeck {
public:
    // With std::nullopt the package gets no table-styles part at all, whereas an empty string
    // would still add a part with an empty list. The reader is built from m_package, so the
    // package must be open before it.
    explicit TableDeck(const QString& frames, const std::optional<QString>& styles = std::nullopt)
        : m_package(openPackage(files(frames, styles))), m_reader(std::make_unique<PptxReader>(m_package))
    {
        // The part pointer comes from the reader and is not deleted here. The context names the
        // slide as the owner, and this "s1" is what later appears as the table's parentId.
        slide = m_reader->part(QStringLiteral("ppt/slides/slide1.xml"));
        ctx.part = slide;
        ctx.ownerId = QStringLiteral("s1");
        ctx.slideId = QStringLiteral("s1");
    }

    PptxReader& reader() { return *m_reader; }

    // The index-th graphic frame of the slide.
    const XElement& frame(int index = 0) const
    {
        // The counter moves only on graphic frames, because the name test comes first and
        // short-circuits. With index 1 the first frame compares 0 and is passed over, and the
        // second compares 1 and is returned.
        int seen = 0;
        for (const XElement* e : slide->root()->descendants())
            if (isP(e, u"graphicFrame") && seen++ == index)
                return *e;
        // The function returns a reference and so has no empty result to give. The exception makes
        // GoogleTest fail the test with a message instead of running on.
        throw std::logic_error("no such frame");
    }
    // The first descendant a: element of that local name in the slide.
    const XElement& first(QStringView localName) const
    {
        for (const XElement* e : slide->root()->descendants())
            if (isA(e, localName))
                return *e;
        throw std::logic_error("no such element");
    }

    Ref<TableObject> table(int index = 0, const QString& id = QStringLiteral("t1"))
    {
        // The result is null both when the reader refuses the frame and when it yields some other
        // kind of object, so tests assert it before use. The id becomes the prefix of the cell
        // keys and the entity id of the compat notes.
        return std::dynamic_pointer_cast<const TableObject>(m_reader->readTable(frame(index), id, ctx.ownerId, ctx));
    }

    int effectNotes(const QString& entityId) const
    {
        // An item counts only if feature, entity and level all match, so notes of another table in
        // the same deck or of another level do not disturb the number.
        int count = 0;
        for (const CompatItem& item : m_reader->compat().items())
            if (item.feature == CompatFeatures::effect && item.entityId == entityId
                && item.level == CompatLevel::visible)
                ++count;
        return count;
    }

    PptxPart* slide = nullptr;
    // Public so that tests can hand it to the reader's own methods, or copy it and change a field
    // such as themePart.
    PptxReadContext ctx;

private:
    // Static because it runs in the constructor's initializer list, before m_package and m_reader
    // exist.
    static FileSpecs files(const QString& frames, const std::optional<QString>& styles)
    {
        // The relationship to the styles part is added under the same condition as the part itself
        // further down. Keep the two in step, or the package would have a relationship without a
        // target or a part that nothing points to.
        QByteArray presentationRels = rel("rId1", kSlideRel, "slides/slide1.xml");
        if (styles)
            presentationRels += rel("rId2", kTableStylesRel, "tableStyles.xml");
        // All prefixes used by the frames are declared on this root, a16 included. Markup cut out
        // of the slide therefore loses its bindings unless they are written again, which is what
        // the tests of kept elements depend on.
        const QByteArray slide =
            ("<p:sld xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\" "
             "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
             "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
             "xmlns:a16=\"http://schemas.microsoft.com/office/drawing/2014/main\"><p:cSld><p:spTree>"
             + frames.toUtf8() + "</p:spTree></p:cSld></p:sld>");
        FileSpecs specs{
            {QStringLiteral("[Content_Types].xml"), contentTypes(kPresentationMain)},
            {QStringLiteral("_rels/.rels"), rels(rel("rId1", kOfficeDocumentRel, "ppt/presentation.xml"))},
            {QStringLiteral("ppt/presentation.xml"),
             "<p:presentation xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\"/>"},
            {QStringLiteral("ppt/_rels/presentation.xml.rels"), rels(presentationRels)},
            {QStringLiteral("ppt/slides/slide1.xml"), slide},
        };
        if (styles)
            specs.push_back({QStringLiteral("ppt/tableStyles.xml"), tableStylesXml(*styles)});
        return specs;
    }

    // Must stay declared before m_reader: members are initialised in this order and destroyed in
    // reverse, so the package exists before the reader and outlives it.
    Package m_package;
    std::unique_ptr<PptxReader> m_reader;
};

std::vector<ExtraItem> itemsOf(const pellavo::model::Extras& extras, const QString& key)
{
    return extras.itemsFor(key);
}

// Gives the first match, or null if there is none. The pointer leads into the given extras, so the
// table that owns them must be kept in a variable for as long as the item is used.
const ExtraItem* findItem(const pellavo::model::Extras& extras, const QString& key, const QString& name)
{
    for (const ExtraItem& item : extras.items())
        if (item.key == key && item.name == name)
            return &item;
    return nullptr;
}

QString firstText(const TableCellData& cell)
{
    // A cell without paragraphs or runs gives an empty string, but the body itself is dereferenced
    // unchecked and must be present.
    const auto& paragraphs = cell.body->paragraphs();
    if (paragraphs.empty() || paragraphs.front()->runs.empty())
        return {};
    return paragraphs.front()->runs.front()->text;
}

} // namespace

// ---------------------------------------------------------------- bounds

TEST(PptxTables, ReadsTheLargestTableTheModelHolds)
{
    // 500 rows of 100 cells sit exactly on both limits, so this test and the 501 row and 101
    // column cases in the next one pin the bounds from either side.
    QString rows;
    for (int i = 0; i < 500; ++i)
        rows += row(emptyCells(100));
    TableDeck deck(frameXml(grid(100) + rows));
    const auto table = deck.table();
    ASSERT_TRUE(table);
    EXPECT_EQ(table->model()->rowCount(), 500);
    EXPECT_EQ(table->model()->columnCount(), 100);
    EXPECT_FALSE(table->model()->problem());
}

TEST(PptxTables, RefusesTablesBeyondTheLimitsOrWithoutGrid)
{
    // One row over the limit, with a single column, so that the row count alone can be the reason
    // for the refusal.
    QString rows501;
    for (int i = 0; i < 501; ++i)
        rows501 += row(emptyCells(1));
    // The frames differ in what is missing or too large, and the outcome is the same: a null
    // result. The last one has no a:tbl at all, so the reader must cope with graphic data of
    // another kind.
    const struct {
        const char* what;
        QString frame;
    } cases[] = {
        {"501 rows", frameXml(grid(1) + rows501)},
        {"101 columns", frameXml(grid(101) + row(emptyCells(101)))},
        {"no tblGrid", frameXml(row(emptyCells(1)))},
        {"empty tblGrid", frameXml(QStringLiteral("<a:tblGrid/>") + row(emptyCells(1)))},
        {"no rows", frameXml(grid(2))},
        {"no a:tbl",
         QStringLiteral("<p:graphicFrame><a:graphic><a:graphicData uri=\"x\"/></a:graphic></p:graphicFrame>")},
    };
    // A new deck per case keeps the compat list free of entries from earlier cases, so the check
    // below speaks for this frame alone.
    for (const auto& c : cases) {
        TableDeck deck(c.frame);
        EXPECT_FALSE(deck.reader().readTable(deck.frame(), QStringLiteral("t1"), QStringLiteral("s1"), deck.ctx))
            << c.what;
        // A refused frame leaves no compat note behind; the null result is all the caller gets.
        EXPECT_TRUE(deck.reader().compat().items().empty()) << c.what;
    }
}

// ---------------------------------------------------------------- sizes, cells and spans

TEST(PptxTables, ReadsSizesAndTakesTheFrameSizeFromTheGrid)
{
    // Plain numbers are taken as they are and lengths with a unit are converted at 360000 per
    // centimetre, so 2.5cm gives 900000. A negative width and an unreadable one both become 0, and
    // the column itself stays.
    TableDeck deck(frameXml(QStringLiteral("<a:tblGrid><a:gridCol w=\"-5\"/><a:gridCol w=\"2.5cm\"/>"
                                           "<a:gridCol w=\"junk\"/><a:gridCol w=\"1000\"/></a:tblGrid>")
                            + row(emptyCells(4), QStringLiteral("300")) + row(emptyCells(4), QStringLiteral("1cm"))));
    const auto table = deck.table();
    ASSERT_TRUE(table);
    const TableModel& model = *table->model();
    EXPECT_EQ(model.columnWidths, (std::vector<int64_t>{0, 900000, 0, 1000}));
    EXPECT_EQ(model.rowHeights, (std::vector<int64_t>{300, 360000}));
    ASSERT_TRUE(table->base().frame);
    // Sum of the widths as read: 0 + 900000 + 0 + 1000. The height below is 300 + 360000. Neither
    // comes from the 777 by 888 of the frame's own extent.
    EXPECT_EQ(table->base().frame->width(), 901000);
    EXPECT_EQ(table->base().frame->height(), 360300);
    EXPECT_EQ(table->base().parentId, QStringLiteral("s1"));
}

TEST(PptxTables, DropsCellsBeyondTheGridAndPadsShortRows)
{
    // The grid decides the column count. The third cell of the first row has no column and is
    // dropped, and the second row gets a filler cell, so both rows end up with two cells.
    TableDeck deck(frameXml(grid(2) + row(textCell("a") + textCell("b") + textCell("c")) + row(textCell("d"))));
    const auto table = deck.table();
    ASSERT_TRUE(table);
    const TableModel& model = *table->model();
    ASSERT_EQ(model.rows[0].size(), 2u);
    EXPECT_EQ(firstText(model.cellAt(0, 0)), QStringLiteral("a"));
    EXPECT_EQ(firstText(model.cellAt(0, 1)), QStringLiteral("b"));
    ASSERT_EQ(model.rows[1].size(), 2u);
    EXPECT_EQ(firstText(model.cellAt(1, 0)), QStringLiteral("d"));
    EXPECT_FALSE(model.problem());
}

TEST(PptxTables, ClampsSpansToTheGridLeft)
{
    // Cell b starts in column 1 of 3, so two columns are left and a span of 5 becomes 2. A rowSpan
    // of 0 is raised to 1, and a rowSpan of 9 in the last row is cut to 1.
    TableDeck deck(frameXml(grid(3) + row(textCell("a") + textCell("b", {}, " gridSpan=\"5\"") + textCell("c"))
                            + row(textCell("d", {}, " rowSpan=\"0\"") + textCell("e", {}, " gridSpan=\"2\" hMerge=\"1\"")
                                  + textCell("f", {}, " rowSpan=\"9\""))));
    const auto table = deck.table();
    ASSERT_TRUE(table);
    const TableModel& model = *table->model();
    EXPECT_EQ(model.cellAt(0, 1).columnSpan, 2);
    EXPECT_EQ(model.cellAt(1, 0).rowSpan, 1);
    EXPECT_EQ(model.cellAt(1, 2).rowSpan, 1); // one row left

    // The cell reader itself, before the model is normalised.
    const auto& tcs = deck.frame().descendants().toVector();
    // Document order gives a, b, c, d, e, f, so index 1 is the wide cell b and index 4 is the
    // merged cell e.
    std::vector<const XElement*> cells;
    for (const XElement* e : tcs)
        if (isA(e, u"tc"))
            cells.push_back(e);
    ASSERT_EQ(cells.size(), 6u);
    const auto none = [] {};
    // The numbers 2 and 1 are the columns and rows left from this cell's position. Because hMerge
    // marks it as covered by a neighbour, its gridSpan of 2 is ignored and both spans are 1, even
    // though two columns would have been free.
    const TableCellData merged =
        deck.reader().readTableCell(*cells[4], QStringLiteral("k"), deck.ctx, {}, 2, 1, none);
    EXPECT_TRUE(merged.covered);
    EXPECT_EQ(merged.columnSpan, 1);
    EXPECT_EQ(merged.rowSpan, 1);
    // Cell b in the first row has two columns and two rows left. Its span of 5 is already cut to 2
    // here, so the limit is applied by the cell reader and does not wait for the model.
    const TableCellData wide = deck.reader().readTableCell(*cells[1], QStringLiteral("k2"), deck.ctx, {}, 2, 2, none);
    EXPECT_EQ(wide.columnSpan, 2);
    EXPECT_FALSE(wide.covered);
}

TEST(PptxTables, ReadsCellTextUnderItsCellKey)
{
    TableDeck deck(frameXml(grid(2) + row(textCell("a") + QStringLiteral("<a:tc/>")) + row(emptyCells(1) + textCell("z"))));
    const auto table = deck.table(0, QStringLiteral("tab"));
    ASSERT_TRUE(table);
    const PptxAnchors& anchors = deck.reader().anchors();
    // The key is the id passed to readTable, then "#cell:" and the two cell indices. Entries exist
    // for cells that have an a:txBody to point at.
    EXPECT_TRUE(anchors.textBodies.contains(u"tab#cell:0:0"));
    EXPECT_TRUE(anchors.textBodies.contains(u"tab#cell:1:1"));
    EXPECT_FALSE(anchors.textBodies.contains(u"tab#cell:0:1")); // no txBody there
    // A cell without text still has one empty paragraph.
    const TableCellData& empty = table->model()->cellAt(0, 1);
    ASSERT_EQ(empty.body->paragraphs().size(), 1u);
    EXPECT_TRUE(empty.body->paragraphs().front()->runs.empty());
}

TEST(PptxTables, ReadsCellPropertiesFillAndLines)
{
    // The properties mix valid and out-of-range values: marL is a plain inch, marR is far too
    // large, marT is negative and marB is absent.
    const QString tcPr = QStringLiteral(
        "<a:tcPr marL=\"1in\" marR=\"9999in\" marT=\"-3\" anchor=\"ctr\">"
        "<a:lnL w=\"12700\"><a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill></a:lnL>"
        "<a:lnB w=\"25400\"><a:noFill/></a:lnB>"
        "<a:solidFill><a:srgbClr val=\"00FF00\"/></a:solidFill></a:tcPr>");
    TableDeck deck(frameXml(grid(1) + row(textCell("a", tcPr))));
    const auto table = deck.table();
    ASSERT_TRUE(table);
    const TableCellData& cell = table->model()->cellAt(0, 0);
    const auto& props = *cell.body->props;
    EXPECT_EQ(props.insetLeft, 914400);
    // The upper bound, 56 inches at 914400 each; 9999in would be over nine thousand million. Too
    // large a margin is cut to the bound and a negative one becomes 0.
    EXPECT_EQ(props.insetRight, 51206400);
    EXPECT_EQ(props.insetTop, 0);
    // A missing attribute stays unset, which differs from 0: the margin with the value -3 above
    // does hold a 0.
    EXPECT_FALSE(props.insetBottom);
    EXPECT_EQ(props.anchor, TextAnchor::middle);
    ASSERT_TRUE(cell.fill);
    EXPECT_EQ(*cell.fill, *ColorFill::make(FixedColor::make(0x00FF00)));
    EXPECT_EQ(cell.borderLeft->width, 12700);
    EXPECT_EQ(cell.borderBottom->width, 25400);
    ASSERT_TRUE(cell.borderBottom->fill);
    // An explicit a:noFill is held as a NoFill object and not as an absent fill, so a line that is
    // switched off can be told from one that says nothing. The top border, which has no markup, is
    // an empty stroke and not a null pointer.
    EXPECT_TRUE(cell.borderBottom->fill->is<NoFill>());
    EXPECT_TRUE(cell.borderTop->isEmpty());
    // Nothing of it is kept as an item: the model holds it all.
    EXPECT_TRUE(cell.extras.isEmpty());
}

TEST(PptxTables, KeepsAnAnchorTheModelCannotHold)
{
    TableDeck deck(frameXml(grid(2) + row(textCell("a", QStringLiteral("<a:tcPr anchor=\"just\"/>"))
                                          + textCell("b", QStringLiteral("<a:tcPr anchor=\"b\"/>")))));
    const auto table = deck.table();
    ASSERT_TRUE(table);
    const TableCellData& just = table->model()->cellAt(0, 0);
    // The value has no counterpart in TextAnchor, so the property stays unset and the raw
    // attribute is kept as an item. The value b of the second cell does map, to bottom, and
    // therefore leaves no item.
    EXPECT_FALSE(just.body->props->anchor);
    ASSERT_EQ(itemsOf(just.extras, QStringLiteral("tcPr")).size(), 1u);
    EXPECT_EQ(itemsOf(just.extras, QStringLiteral("tcPr"))[0], (ExtraItem{"tcPr", "anchor", "just"}));
    const TableCellData& bottom = table->model()->cellAt(0, 1);
    EXPECT_EQ(bottom.body->props->anchor, TextAnchor::bottom);
    EXPECT_TRUE(bottom.extras.isEmpty());
}

// ---------------------------------------------------------------- effects

TEST(PptxTables, NotesWhatTheModelCannotShowOncePerTable)
{
    // Both cells of the first table carry the rotated text, yet one note is expected for the whole
    // table. The second table has horizontal text and must get none.
    const QString vertical = QStringLiteral("<a:tcPr vert=\"vert270\"/>");
    TableDeck deck(frameXml(grid(2) + row(textCell("a", vertical) + textCell("b", vertical)))
                   + frameXml(grid(1) + row(textCell("c", QStringLiteral("<a:tcPr vert=\"horz\"/>"))), "5"));
    ASSERT_TRUE(deck.table(0, QStringLiteral("t1")));
    EXPECT_EQ(deck.effectNotes(QStringLiteral("t1")), 1);

    const auto horizontal = deck.table(1, QStringLiteral("t2"));
    ASSERT_TRUE(horizontal);
    EXPECT_EQ(deck.effectNotes(QStringLiteral("t2")), 0);
    // Keeping and noting are separate: the harmless value horz raises no note, but the attribute
    // is still kept on the cell.
    EXPECT_TRUE(findItem(horizontal->model()->cellAt(0, 0).extras, QStringLiteral("tcPr"), QStringLiteral("vert")));
}

TEST(PptxTables, NotesDiagonalLinesOnlyWhenTheyPaint)
{
    // tblPr goes in front of the grid and tcPr into the single cell, so a case can set either one.
    // Every call makes a new deck, so the notes start at zero.
    const auto deckWith = [](const QString& tcPr, const QString& tblPr = {}) {
        return std::make_unique<TableDeck>(frameXml(tblPr + grid(1) + row(textCell("a", tcPr))));
    };
    // A note depends on whether something visible is lost, and not merely on the element being
    // there. A diagonal or a table background with a:noFill counts for nothing, as does rtl="0",
    // while an a:effectLst counts even when empty.
    const struct {
        const char* what;
        QString tcPr;
        QString tblPr;
        bool effect;
    } cases[] = {
        {"diagonal without paint", "<a:tcPr><a:lnTlToBr w=\"9525\"><a:noFill/></a:lnTlToBr></a:tcPr>", {}, false},
        {"painted diagonal",
         "<a:tcPr><a:lnBlToTr w=\"9525\"><a:solidFill><a:srgbClr val=\"000000\"/></a:solidFill></a:lnBlToTr>"
         "</a:tcPr>",
         {},
         true},
        {"3-D cell", "<a:tcPr><a:cell3D prstMaterial=\"matte\"/></a:tcPr>", {}, true},
        {"centred anchoring", "<a:tcPr anchorCtr=\"1\"/>", {}, true},
        {"right to left", {}, "<a:tblPr rtl=\"1\"/>", true},
        {"table background", {}, "<a:tblPr><a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill></a:tblPr>", true},
        {"table without background", {}, "<a:tblPr rtl=\"0\"><a:noFill/></a:tblPr>", false},
        {"table effects", {}, "<a:tblPr><a:effectLst/></a:tblPr>", true},
    };
    for (const auto& c : cases) {
        auto deck = deckWith(c.tcPr, c.tblPr);
        const auto table = deck->table();
        ASSERT_TRUE(table) << c.what;
        EXPECT_EQ(deck->effectNotes(QStringLiteral("t1")), c.effect ? 1 : 0) << c.what;
    }

    // Kept either way.
    auto deck = deckWith(QStringLiteral("<a:tcPr><a:lnTlToBr w=\"9525\"><a:noFill/></a:lnTlToBr></a:tcPr>"));
    const auto table = deck->table(); // holds the cell the item points into
    const ExtraItem* diagonal =
        findItem(table->model()->cellAt(0, 0).extras, QStringLiteral("tcPr/el"), QStringLiteral("a:lnTlToBr"));
    ASSERT_TRUE(diagonal);
    // Checks just the start of the tag, so it holds whatever attributes or closing form the writer
    // chooses.
    EXPECT_TRUE(diagonal->xml.contains(u"<a:noFill"));
    // Parsing succeeds with the right namespace only if the kept text declares the a: prefix
    // itself, since nothing surrounds it here.
    const XElementPtr back = parseXmlFragment(diagonal->xml);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->isNamed(PptxNamespaces::a, u"lnTlToBr"));
    EXPECT_EQ(back->attr(u"w"), QStringLiteral("9525"));
}

// ---------------------------------------------------------------- kept items

TEST(PptxTables, KeptElementsDeclareTheirOwnNamespaces)
{
    const QString extLst = QStringLiteral(
        "<a:extLst><a:ext uri=\"{0D108BD9-81ED-4DB2-BD59-A6C34878D82A}\"><a16:rowId val=\"10001\"/></a:ext></a:extLst>");
    // The second row is written by hand because the extension list must stand inside a:tr, after
    // its cells, where row() could not put it.
    TableDeck deck(frameXml(grid(2) + row(emptyCells(2)) + QStringLiteral("<a:tr h=\"5\">") + emptyCells(2) + extLst
                            + QStringLiteral("</a:tr>")));
    const auto table = deck.table();
    ASSERT_TRUE(table);
    const TableModel& model = *table->model();

    const ExtraItem* kept = findItem(model.cellAt(1, 0).extras, QStringLiteral("tr/el"), QStringLiteral("a:extLst"));
    ASSERT_TRUE(kept);
    EXPECT_TRUE(kept->xml.contains(u"xmlns:a16=\"http://schemas.microsoft.com/office/drawing/2014/main\""));
    EXPECT_TRUE(kept->xml.contains(u"xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""));
    // It stands alone: read back, it is the same element in the same namespaces.
    const XElementPtr back = parseXmlFragment(kept->xml);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->isNamed(PptxNamespaces::a, u"extLst"));
    // The last descendant in document order is the innermost element here, a16:rowId, so this
    // checks the prefix that is used deepest in the fragment.
    const XElement* rowId = back->descendants().toVector().back();
    EXPECT_TRUE(rowId->isNamed(PptxNamespaces::a16, u"rowId"));

    // Every cell of that row carries it, the other row none.
    EXPECT_TRUE(findItem(model.cellAt(1, 1).extras, QStringLiteral("tr/el"), QStringLiteral("a:extLst")));
    EXPECT_TRUE(model.cellAt(0, 0).extras.isEmpty());

    // The grid record.
    const auto grade = itemsOf(model.extras, QStringLiteral("grade"));
    // The record starts with two entries for the size of the grid, then has one per kept piece of
    // row or column markup. The name of such an entry is built as kind, index, key and item name:
    // tr|1|tr/el|a:extLst is the extLst of the second row, counted from 0.
    ASSERT_EQ(grade.size(), 3u);
    EXPECT_EQ(grade[0], (ExtraItem{"grade", "linhas", "2"}));
    EXPECT_EQ(grade[1], (ExtraItem{"grade", "colunas", "2"}));
    EXPECT_EQ(grade[2].name, QStringLiteral("tr|1|tr/el|a:extLst"));
    EXPECT_EQ(grade[2].xml, kept->xml);
}

TEST(PptxTables, ATableWithoutRowOrColumnMarkupHasNoGridRecord)
{
    TableDeck deck(frameXml(grid(2) + row(textCell("a") + textCell("b"))));
    const auto table = deck.table();
    ASSERT_TRUE(table);
    // The size entries are not written on their own: without anything kept from a row or column,
    // the whole record is left out.
    EXPECT_TRUE(table->model()->extras.isEmpty());
}

TEST(PptxTables, CellsCarryRowThenColumnThenOwnItems)
{
    // One table with something to keep at each level: table properties, column, row, cell, cell
    // properties and body properties. The attributes the model holds, such as h, w, gridSpan and
    // marL, are mixed in and must not turn up among the items.
    const QString tbl =
        QStringLiteral("<a:tblPr firstRow=\"1\" bandRow=\"true\" custom=\"q\"><a:extLst><a:ext uri=\"x\"/></a:extLst>"
                       "</a:tblPr><a:tblGrid><a:gridCol w=\"10\" xmlns:x=\"urn:x\" x:tag=\"g\">"
                       "<a:extLst/></a:gridCol></a:tblGrid>"
                       "<a:tr h=\"10\" mark=\"r\"><a:tc id=\"c1\" gridSpan=\"1\"><a:txBody><a:bodyPr wrap=\"none\"/>"
                       "<a:p/></a:txBody><a:tcPr marL=\"5\" custom=\"p\"><a:grpFill/><a:headers/></a:tcPr>"
                       "<a:extLst/></a:tc></a:tr><a:foreign/>");
    TableDeck deck(frameXml(tbl));
    const auto table = deck.table();
    ASSERT_TRUE(table);
    const TableModel& model = *table->model();

    QStringList keys;
    for (const ExtraItem& item : model.cellAt(0, 0).extras.items())
        keys.append(item.key + u' ' + item.name);
    // The order is part of what is checked: first the row's items, then the column's, then the
    // cell's own. Within the cell, the attributes come before the child elements of tcPr, and the
    // cell's extLst comes last.
    EXPECT_EQ(keys, (QStringList{"tr mark", "gridCol x:tag", "gridCol/el a:extLst", "tc id", "tcPr custom",
                                 "tcPr/el a:grpFill", "tcPr/el a:headers", "bodyPr a:bodyPr", "tc/el a:extLst"}));
    const ExtraItem* tag = findItem(model.cellAt(0, 0).extras, QStringLiteral("gridCol"), QStringLiteral("x:tag"));
    ASSERT_TRUE(tag);
    // For an attribute the xml field holds the bare value, not markup. The prefix stays in the
    // item's name.
    EXPECT_EQ(tag->xml, QStringLiteral("g"));

    QStringList tableKeys;
    for (const ExtraItem& item : model.extras.items())
        tableKeys.append(item.key + u' ' + item.name);
    // The table's own items come first and the grid record closes the list, rows before columns.
    // The row and column markup thus appears twice, on the cells and here with its index.
    EXPECT_EQ(tableKeys,
              (QStringList{"tblPr custom", "tblPr/el a:extLst", "tbl/el a:foreign", "grade linhas", "grade colunas",
                           "grade tr|0|tr|mark", "grade gridCol|0|gridCol|x:tag", "grade gridCol|0|gridCol/el|a:extLst"}));
    // Both spellings of a true flag are accepted, "1" and "true". These flags live in the bands
    // and so are missing from the items above; lastColumn was not given and stays off.
    EXPECT_TRUE(model.bands.firstRow);
    EXPECT_TRUE(model.bands.bandRows);
    EXPECT_FALSE(model.bands.lastColumn);
}

TEST(PptxTableXml, OuterXmlDeclaresAttributePrefixesAndLeavesXmlAlone)
{
    // The item inherits its default namespace and the r prefix from the root, and r is used by an
    // attribute alone. Copying the element's text without adding declarations would lose both.
    const XmlPart part = XmlPart::parse(
        QStringLiteral("s.xml"),
        "<root xmlns=\"urn:default\" xmlns:r=\"urn:r\" xmlns:u=\"urn:unused\"><item r:id=\"rId1\" xml:lang=\"pt\">"
        "<inner/></item></root>");
    const XElement& item = *part.root()->firstElement();
    const QString text = PptxTableXml::outerXml(item);
    EXPECT_TRUE(text.contains(u"xmlns=\"urn:default\""));
    EXPECT_TRUE(text.contains(u"xmlns:r=\"urn:r\""));
    EXPECT_FALSE(text.contains(u"urn:unused"));
    // The xml prefix is bound by the XML standard itself, so xml:lang needs no declaration, and
    // none may be added for it.
    EXPECT_FALSE(text.contains(u"xmlns:xml"));
    const XElementPtr back = parseXmlFragment(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->namespaceUri(), QStringLiteral("urn:default"));
    // The source is left as it was.
    EXPECT_FALSE(part.changed());
}

TEST(PptxTableXml, GridRecordIsEmptyWithoutItems)
{
    // The arguments are lists of items per row and per column, here two rows and one column with
    // nothing in them.
    EXPECT_TRUE(PptxTableXml::gridExtras({{}, {}}, {{}}).empty());
    // The single item belongs to the second column, which gives index 1 in the name below. The
    // other two entries of the record are the sizes.
    const auto record = PptxTableXml::gridExtras({{}, {}}, {{}, {ExtraItem{"gridCol", "k", "v"}}});
    ASSERT_EQ(record.size(), 3u);
    EXPECT_EQ(record[2], (ExtraItem{"grade", "gridCol|1|gridCol|k", "v"}));
}

// ---------------------------------------------------------------- table style of a table

TEST(PptxTables, ResolvesTheStyleOfATable)
{
    // 300 characters with the braces, longer than the 255 that the model keeps of a style id.
    const QString longId = QStringLiteral("{") + QString(298, u'A') + QStringLiteral("}");
    const QString styles =
        QStringLiteral("<a:tblStyle styleId=\"%1\" styleName=\"Long\"><a:wholeTbl/></a:tblStyle>").arg(longId);
    const auto tableWith = [](const QString& tblPr) { return frameXml(tblPr + grid(1) + row(emptyCells(1))); };
    // The frames are addressed by position further down, from 0 to 5, so a new case belongs at the
    // end. All of them share the one styles part, which defines the long id alone.
    TableDeck deck(tableWith(QStringLiteral("<a:tblPr><a:tableStyleId>%1</a:tableStyleId></a:tblPr>").arg(longId))
                       + tableWith(QStringLiteral("<a:tblPr><a:tableStyleId>  </a:tableStyleId></a:tblPr>"))
                       + tableWith(QStringLiteral("<a:tblPr><a:tableStyleId>{NOPE}</a:tableStyleId></a:tblPr>"))
                       + tableWith(QStringLiteral("<a:tblPr><a:tableStyleId> {5C22544A-7EE6-4342-B048-85BDC9FD1C3A} "
                                                  "</a:tableStyleId></a:tblPr>"))
                       + tableWith(QStringLiteral("<a:tblPr><a:tableStyle styleId=\"{X}\" styleName=\"Inline\">"
                                                  "<a:wholeTbl/></a:tableStyle></a:tblPr>"))
                       + tableWith({}),
                   styles);

    const auto found = deck.table(0)->model();
    // The id stored with the table is cut to 255 characters, but the lookup uses the full one.
    // Were it cut first, the style with 300 characters in its id would not be found.
    EXPECT_EQ(found->styleId, longId.left(255));
    ASSERT_TRUE(found->style);
    EXPECT_EQ(found->style->id, longId);
    EXPECT_EQ(found->style->name, QStringLiteral("Long"));

    const auto blank = deck.table(1)->model();
    EXPECT_EQ(blank->styleId, QString());
    // Compares the pointers, so the fallback is one shared object and not an equal copy. An id of
    // spaces counts as no id.
    EXPECT_EQ(blank->style, PptxTableStyles::noStyle());

    const auto unknown = deck.table(2)->model();
    // The unknown id is kept on the table although the drawing falls back to the default style, so
    // the reference is not lost.
    EXPECT_EQ(unknown->styleId, QStringLiteral("{NOPE}"));
    EXPECT_EQ(unknown->style, PptxTableStyles::noStyle());
    EXPECT_EQ(unknown->style->id, QStringLiteral("pptx:sem-estilo"));

    const auto builtIn = deck.table(3)->model();
    // The spaces around the id are trimmed before the lookup. The deck's styles part lacks this
    // id, so the definition comes from the reader's built-in one.
    EXPECT_EQ(builtIn->styleId, PptxTableStyles::builtInId);
    ASSERT_TRUE(builtIn->style);
    EXPECT_EQ(builtIn->style->id, PptxTableStyles::builtInId);
    EXPECT_EQ(builtIn->style->name, QStringLiteral("Medium Style 2 - Accent 1"));

    const auto inlined = deck.table(4)->model();
    // An inline style has no entry to refer to, so styleId stays empty and the style gets a fixed
    // id in place of its own {X}. The element is also kept as an item of the table.
    EXPECT_EQ(inlined->styleId, QString());
    ASSERT_TRUE(inlined->style);
    EXPECT_EQ(inlined->style->id, QStringLiteral("pptx:em-linha"));
    EXPECT_TRUE(findItem(inlined->extras, QStringLiteral("tblPr/el"), QStringLiteral("a:tableStyle")));

    const auto none = deck.table(5)->model();
    EXPECT_EQ(none->styleId, QString());
    EXPECT_EQ(none->style, PptxTableStyles::noStyle());
}

TEST(PptxTables, NoStyleDefaultDrawsThinBlackLines)
{
    const auto& style = *PptxTableStyles::noStyle();
    EXPECT_EQ(style.id, QStringLiteral("pptx:sem-estilo"));
    EXPECT_EQ(style.source, pellavo::model::SourceFormat::pptx);
    // One part for the whole table is enough: it sets the four outer and two inner lines to 12700
    // and gives no fill.
    ASSERT_EQ(style.parts.size(), 1u);
    const auto* whole = style.part(pellavo::model::TableStylePart::wholeTable);
    ASSERT_TRUE(whole);
    EXPECT_FALSE(whole->fill);
    for (const auto& line : {whole->left, whole->right, whole->top, whole->bottom, whole->insideH, whole->insideV})
        EXPECT_EQ(*line, *pellavo::model::solidStroke(FixedColor::make(0x000000, 1.0), 12700));
}

// ---------------------------------------------------------------- table styles

namespace {

// The same id stands in the def attribute that tableStylesXml writes, and it is expected to equal
// PptxTableStyles::builtInId.
const char* const kBuiltIn = "{5C22544A-7EE6-4342-B048-85BDC9FD1C3A}";

// An a:tblStyle read from markup, in the context of a slide.
Ref<pellavo::model::TableStyleDef> styleFrom(const QString& markup, std::optional<QString> id = std::nullopt)
{
    // The braces matter: with parentheses this line would declare a function and not a variable.
    // The deck is empty and serves just to supply a context.
    TableDeck deck{QString()};
    // The markup continues an opening tag that is still unfinished, so callers pass the
    // attributes, the closing bracket and the rest of the element.
    const XmlPart part = XmlPart::parse(
        QStringLiteral("s.xml"),
        (QStringLiteral("<a:tblStyle xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" ") + markup)
            .toUtf8());
    return readTableStyle(*part.root(), deck.ctx, std::move(id));
}

Ref<pellavo::model::ColorValue> fillColor(const Ref<pellavo::model::Fill>& fill)
{
    // A missing fill and a fill of another kind both give null, so callers check the result before
    // they ask for the colour's type.
    if (!fill || !fill->is<ColorFill>())
        return nullptr;
    return fill->as<ColorFill>().color;
}

} // namespace

using pellavo::model::TableStylePart;

TEST(PptxTableStyles, FindsStylesByIdFirstDefinitionWinning)
{
    TableDeck deck(QString(), QStringLiteral("<a:tblStyle styleId=\"{A}\" styleName=\"First\"/>"
                                             "<a:tblStyle styleId=\"{A}\" styleName=\"Second\"/>"
                                             "<a:tblStyle styleName=\"No id\"/>"
                                             "<a:tblStyle styleId=\"%1\" styleName=\"Own\"/>")
                                  .arg(QLatin1String(kBuiltIn)));
    // Four elements give two entries: the second {A} is a duplicate and the one without an id
    // cannot be looked up.
    EXPECT_EQ(deck.reader().tableStyleElements().size(), 2u);
    const auto first = deck.reader().tableStyleById(QStringLiteral("{A}"), deck.ctx);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->name, QStringLiteral("First"));
    EXPECT_EQ(first->id, QStringLiteral("{A}"));
    // A package that defines the built-in id uses its own definition.
    const auto own = deck.reader().tableStyleById(kBuiltIn, deck.ctx);
    ASSERT_TRUE(own);
    EXPECT_EQ(own->name, QStringLiteral("Own"));
    EXPECT_FALSE(deck.reader().tableStyleById(QStringLiteral("{B}"), deck.ctx));
}

TEST(PptxTableStyles, ResolvesOncePerThemePart)
{
    TableDeck deck(QString(), QStringLiteral("<a:tblStyle styleId=\"{A}\"><a:wholeTbl/></a:tblStyle>"));
    // The theme part names do not exist in this package. Here they act as part of the cache key,
    // and the style is resolved again when the name changes.
    PptxReadContext ctx = deck.ctx;
    ctx.themePart = QStringLiteral("ppt/theme/theme1.xml");
    const auto once = deck.reader().tableStyleById(QStringLiteral("{A}"), ctx);
    ASSERT_TRUE(once);
    // The same pointer must come back for the same id and theme. For the second theme a separate
    // object is expected, equal in content because the style uses no theme colours.
    EXPECT_EQ(deck.reader().tableStyleById(QStringLiteral("{A}"), ctx), once);
    ctx.themePart = QStringLiteral("ppt/theme/theme2.xml");
    const auto other = deck.reader().tableStyleById(QStringLiteral("{A}"), ctx);
    EXPECT_NE(other, once);
    EXPECT_EQ(*other, *once);
    // A miss is remembered too, and stays a miss.
    EXPECT_FALSE(deck.reader().tableStyleById(QStringLiteral("{Z}"), ctx));
    EXPECT_FALSE(deck.reader().tableStyleById(QStringLiteral("{Z}"), ctx));
}

TEST(PptxTableStyles, BuiltInStyleServesWhenThePackageLacksIt)
{
    TableDeck deck{QString()}; // no table-styles part at all
    const auto style = deck.reader().tableStyleById(kBuiltIn, deck.ctx);
    ASSERT_TRUE(style);
    EXPECT_EQ(style->id, QString::fromLatin1(kBuiltIn));
    EXPECT_EQ(style->source, pellavo::model::SourceFormat::pptx);
    EXPECT_EQ(style->parts.size(), 9u);
    EXPECT_TRUE(style->extras.isEmpty());

    const auto* whole = style->part(TableStylePart::wholeTable);
    ASSERT_TRUE(whole);
    const auto tinted = fillColor(whole->fill);
    ASSERT_TRUE(tinted && tinted->is<ThemeColor>());
    EXPECT_EQ(tinted->as<ThemeColor>().role, ThemeColorRole::accent1);
    // The tint is a single adjustment on the theme colour, so the fill still follows the theme and
    // is not worked out to a fixed colour.
    ASSERT_EQ(tinted->as<ThemeColor>().adjustments.size(), 1u);
    EXPECT_EQ(tinted->as<ThemeColor>().adjustments[0].value, 20000);
    for (const auto& line : {whole->left, whole->right, whole->top, whole->bottom, whole->insideH, whole->insideV}) {
        EXPECT_EQ(line->width, 12700);
        const auto color = fillColor(line->fill);
        ASSERT_TRUE(color && color->is<ThemeColor>());
        EXPECT_EQ(color->as<ThemeColor>().role, ThemeColorRole::light1);
    }
    ASSERT_TRUE(whole->runProps->color);
    EXPECT_EQ(whole->runProps->color->as<ThemeColor>().role, ThemeColorRole::dark1);
    EXPECT_EQ(whole->runProps->latinFont, pellavo::model::FontRef(pellavo::model::ThemeFont{
                                              pellavo::model::ThemeFontSlot::body}));

    const auto* band2 = style->part(TableStylePart::bandRow2);
    ASSERT_TRUE(band2);
    // The second band exists as a part but has no fill, so it is found by part() and must not be
    // mistaken for an undefined one.
    EXPECT_FALSE(band2->fill);
    const auto* firstRow = style->part(TableStylePart::firstRow);
    ASSERT_TRUE(firstRow);
    EXPECT_EQ(firstRow->bottom->width, 38100);
    // The first row sets a heavier bottom line and leaves the top empty. Empty strokes are objects
    // too, which is why this can be dereferenced without a check.
    EXPECT_TRUE(firstRow->top->isEmpty());
    EXPECT_EQ(firstRow->runProps->bold, true);
    EXPECT_EQ(firstRow->runProps->color->as<ThemeColor>().role, ThemeColorRole::light1);
    EXPECT_EQ(fillColor(firstRow->fill)->as<ThemeColor>().role, ThemeColorRole::accent1);
    EXPECT_EQ(style->part(TableStylePart::lastRow)->top->width, 38100);
    // Parts the style does not define give null, unlike defined parts without content.
    EXPECT_FALSE(style->part(TableStylePart::southEastCell));
}

TEST(PptxTableStyles, TableBackgroundFillsPartsThatPaintNothing)
{
    // The parts cover four cases: a whole table without a fill, a band with an explicit a:noFill,
    // a first row with its own colour and a last row without a fill.
    const auto style = styleFrom(QStringLiteral(
        "styleId=\"{G}\"><a:tblBg><a:fill><a:gradFill><a:gsLst><a:gs pos=\"0\"><a:srgbClr val=\"112233\"/></a:gs>"
        "<a:gs pos=\"100000\"><a:srgbClr val=\"445566\"/></a:gs></a:gsLst></a:gradFill></a:fill></a:tblBg>"
        "<a:wholeTbl><a:tcStyle/></a:wholeTbl>"
        "<a:band1H><a:tcStyle><a:fill><a:noFill/></a:fill></a:tcStyle></a:band1H>"
        "<a:firstRow><a:tcStyle><a:fill><a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill></a:fill>"
        "</a:tcStyle></a:firstRow><a:lastRow><a:tcStyle/></a:lastRow></a:tblStyle>"));
    // The model gets one solid colour for the background, which is that of the gradient's first
    // stop, 112233.
    const auto background = ColorFill::make(FixedColor::make(0x112233));
    EXPECT_EQ(style->id, QStringLiteral("{G}"));
    EXPECT_EQ(*style->part(TableStylePart::wholeTable)->fill, *background);
    EXPECT_EQ(*style->part(TableStylePart::bandRow1)->fill, *background);
    EXPECT_EQ(*style->part(TableStylePart::firstRow)->fill, *ColorFill::make(FixedColor::make(0xFF0000)));
    // The background goes to the whole table and to the band that asked for no fill. The last row
    // is silent about its fill and stays unset.
    EXPECT_FALSE(style->part(TableStylePart::lastRow)->fill);
    // The original a:tblBg is kept as an item, since the second gradient colour does not survive
    // in the fills.
    ASSERT_EQ(style->extras.items().size(), 1u);
    EXPECT_EQ(style->extras.items()[0].key, QStringLiteral("tblStyle/el"));
    EXPECT_EQ(style->extras.items()[0].name, QStringLiteral("a:tblBg"));

    const auto only = styleFrom(QStringLiteral(
        "><a:tblBg><a:fill><a:solidFill><a:srgbClr val=\"00FF00\"/></a:solidFill></a:fill></a:tblBg></a:tblStyle>"));
    // With a background but no a:wholeTbl, a part for the whole table is created to carry the
    // fill. Its lines are empty strokes and not null.
    ASSERT_EQ(only->parts.size(), 1u);
    const auto* whole = only->part(TableStylePart::wholeTable);
    ASSERT_TRUE(whole);
    EXPECT_EQ(*whole->fill, *ColorFill::make(FixedColor::make(0x00FF00)));
    EXPECT_TRUE(whole->left->isEmpty());
    EXPECT_EQ(only->id, QString());
}

TEST(PptxTableStyles, ReadsLinesThemeReferencesAndKeepsTheRest)
{
    // The left line is a theme reference with index 0, the top one is written out, the bottom one
    // is missing, and the diagonal and the 3-D cell have no field in the model.
    const auto style = styleFrom(QStringLiteral(
        "styleId=\"{L}\"><a:wholeTbl><a:tcStyle><a:tcBdr>"
        "<a:left><a:lnRef idx=\"0\"><a:schemeClr val=\"accent1\"/></a:lnRef></a:left>"
        "<a:tl2br><a:ln w=\"9525\"/></a:tl2br>"
        "<a:top><a:ln w=\"6350\"><a:solidFill><a:srgbClr val=\"000000\"/></a:solidFill></a:ln></a:top>"
        "</a:tcBdr><a:cell3D prstMaterial=\"flat\"/></a:tcStyle></a:wholeTbl><a:extLst/></a:tblStyle>"));
    const auto* whole = style->part(TableStylePart::wholeTable);
    ASSERT_TRUE(whole);
    ASSERT_TRUE(whole->left->fill);
    // Index 0 means no line, so the accent colour given with the reference is ignored and the
    // result is an explicit NoFill.
    EXPECT_TRUE(whole->left->fill->is<NoFill>());
    EXPECT_EQ(whole->top->width, 6350);
    EXPECT_TRUE(whole->bottom->isEmpty());
    // What the part cannot hold is kept on the part, in document order, with the diagonal before
    // cell3D. The a:extLst sits outside any part and goes to the style's own items instead.
    ASSERT_EQ(whole->extras.items().size(), 2u);
    EXPECT_EQ(whole->extras.items()[0].key, QStringLiteral("part/el"));
    EXPECT_EQ(whole->extras.items()[0].name, QStringLiteral("a:tl2br"));
    EXPECT_EQ(whole->extras.items()[1].name, QStringLiteral("a:cell3D"));
    EXPECT_TRUE(whole->extras.items()[1].xml.contains(u"xmlns:a="));
    ASSERT_EQ(style->extras.items().size(), 1u);
    EXPECT_EQ(style->extras.items()[0].name, QStringLiteral("a:extLst"));
}

TEST(PptxTableStyles, ReadsCellTextStyles)
{
    const auto font = [](const char* markup) {
        const XmlPart part = XmlPart::parse(
            QStringLiteral("t.xml"),
            QByteArray("<a:tcTxStyle xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" ") + markup);
        return readTableTextStyle(part.root());
    };
    // The font reference and the named fonts disagree on purpose of precedence: Arial is expected
    // for latin, although the reference says minor. The value +mn-ea names the theme's body font.
    const auto named = font("b=\"on\" i=\"0\"><a:fontRef idx=\"minor\"><a:prstClr val=\"black\"/></a:fontRef>"
                            "<a:font><a:latin typeface=\"Arial\"/><a:ea typeface=\"+mn-ea\"/></a:font></a:tcTxStyle>");
    EXPECT_EQ(named->latinFont, pellavo::model::FontRef(pellavo::model::NamedFont{QStringLiteral("Arial")}));
    EXPECT_EQ(named->eastAsianFont,
              pellavo::model::FontRef(pellavo::model::ThemeFont{pellavo::model::ThemeFontSlot::body}));
    // No a:cs is given, and the font reference does not fill the gap, so the complex font stays
    // unset.
    EXPECT_FALSE(named->complexFont);
    EXPECT_EQ(named->bold, true);
    // An explicit 0 is stored as false. In the heading case below bold has no attribute and stays
    // unset, so other styles can still decide it.
    EXPECT_EQ(named->italic, false);
    // No colour of its own: the font reference's colour.
    ASSERT_TRUE(named->color);
    EXPECT_EQ(*named->color, *FixedColor::make(0x000000));

    // Here +mj-lt gives the heading font over the minor reference, and the element's own colour is
    // used.
    const auto heading = font("><a:fontRef idx=\"minor\"/><a:font><a:latin typeface=\"+mj-lt\"/></a:font>"
                              "<a:srgbClr val=\"FF0000\"/></a:tcTxStyle>");
    EXPECT_EQ(heading->latinFont,
              pellavo::model::FontRef(pellavo::model::ThemeFont{pellavo::model::ThemeFontSlot::heading}));
    EXPECT_EQ(*heading->color, *FixedColor::make(0xFF0000));
    EXPECT_FALSE(heading->bold);

    // A null element is allowed and gives the empty run properties, so callers need not check
    // whether a part has a text style.
    EXPECT_EQ(readTableTextStyle(nullptr), pellavo::model::RunProps::empty());
}

TEST(PptxTableStyles, StyleNamesAreOneLineAndCut)
{
    // The line break is written as a character reference because an XML parser turns a literal one
    // in an attribute into a space by itself. This way the break reaches the reader, which has to
    // replace it.
    EXPECT_EQ(styleFrom(QStringLiteral("styleName=\"Line&#10;break\"/>"))->name, QStringLiteral("Line break"));
    // 300 characters are cut to 255, the same limit that applies to the style id stored with a
    // table.
    EXPECT_EQ(styleFrom(QStringLiteral("styleName=\"%1\"/>").arg(QString(300, u'n')))->name.size(), 255);
    // The given id wins over the attribute.
    EXPECT_EQ(styleFrom(QStringLiteral("styleId=\"{S}\"/>"), QStringLiteral("mine"))->id, QStringLiteral("mine"));
}

} // namespace pptx_tables_test
