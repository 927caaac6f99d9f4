// Tables saved in place: kept rows, columns and cells keep their elements,
// and only what an edit changed is rewritten.
#include "formats/package/package.h"
#include "formats/pptx/patch/pptx_patcher.h"
#include "formats/pptx/read/pptx_reader.h"
#include "formats/tests/corpus_files.h"
#include "formats/tests/pptx_package_fixture.h"
#include "formats/tests/pptx_patch_fixture.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/objects/table_object.h"
#include "model/style/fill.h"
#include "model/style/stroke_props.h"
#include "model/table/table_model.h"
#include "model/text/text_body.h"

#include "model/entity/extras.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>

namespace pptx_patch_tables_test {

using namespace pellavo;
using namespace pellavo::formats;
using formats::testing::committedPackage;
using formats::testing::edited;
using formats::testing::PptxOpenedDeck;
using formats::testing::PptxPackageFixture;
using formats::testing::pptxSlideXml;
using model::Ref;
using model::TableCellData;
using model::TableModel;
using model::TableObject;

namespace {

const QString kSlide = QStringLiteral("ppt/slides/slide1.xml");

// One slide holding a 3 x 2 table whose cells read "r,c"; the first cell has
// a bottom border, the table a style reference, a header row and banded rows.
// Its frame is as high as its rows stored at their default height.
QByteArray tableDeck(const QByteArray& rowHeight = "370840")
{
    QByteArray rows;
    for (int r = 0; r < 3; ++r) {
        rows += "<a:tr h=\"" + rowHeight + "\">";
        for (int c = 0; c < 2; ++c) {
            rows += "<a:tc><a:txBody><a:bodyPr/><a:lstStyle/><a:p><a:r><a:rPr lang=\"en-US\"/><a:t>"
                + QByteArray::number(r) + "," + QByteArray::number(c) + "</a:t></a:r></a:p></a:txBody>";
            rows += r == 0 && c == 0 ? "<a:tcPr><a:lnB w=\"12700\"><a:solidFill><a:srgbClr val=\"FF0000\"/>"
                                       "</a:solidFill></a:lnB></a:tcPr>"
                                     : "<a:tcPr/>";
            rows += "</a:tc>";
        }
        rows += "</a:tr>";
    }
    const QByteArray frame =
        "<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id=\"4\" name=\"Table\"/><p:cNvGraphicFramePr/><p:nvPr/>"
        "</p:nvGraphicFramePr><p:xfrm><a:off x=\"100\" y=\"200\"/><a:ext cx=\"2000000\" cy=\"1112520\"/></p:xfrm>"
        "<a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/table\"><a:tbl>"
        "<a:tblPr firstRow=\"1\" bandRow=\"1\"><a:tableStyleId>{00000000-1111-2222-3333-444444444444}</a:tableStyleId>"
        "</a:tblPr><a:tblGrid><a:gridCol w=\"1000000\"/><a:gridCol w=\"1000000\"/></a:tblGrid>"
        + rows + "</a:tbl></a:graphicData></a:graphic></p:graphicFrame>";
    PptxPackageFixture fixture(0);
    (void)fixture.addSlide(pptxSlideXml("<p:cSld><p:spTree><p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/><p:cNvGrpSpPr/>"
                                        "<p:nvPr/></p:nvGrpSpPr><p:grpSpPr/>"
                                        + frame + "</p:spTree></p:cSld>"));
    return fixture.bytes();
}

Ref<TableObject> tableOf(const model::Presentation& presentation)
{
    for (const auto& object : presentation.objectsOf(*presentation.slides().front())) {
        if (object->is<TableObject>())
            return std::static_pointer_cast<const TableObject>(object);
    }
    return nullptr;
}

Ref<TableCellData> withText(const TableCellData& cell, const QString& text)
{
    TableCellData copy = cell;
    copy.body = model::TextBody::plain(text);
    copy.resolved = {};
    return model::makeRef<TableCellData>(copy);
}

// The slide with the table's model replaced.
model::Presentation withModel(const model::Presentation& presentation, const TableModel& table)
{
    return edited(presentation, {tableOf(presentation)->withModel(model::makeRef<TableModel>(table))});
}

QString slideText(const PackageEdit& edit)
{
    const auto bytes = edit.replacement(kSlide);
    return bytes ? QString::fromUtf8(*bytes) : QString();
}

// Every a:tr element's text, whole.
QStringList rowsOf(const QString& xml)
{
    QStringList out;
    const QRegularExpression row(QStringLiteral("<a:tr [^>]*>.*?</a:tr>"));
    for (auto it = row.globalMatch(xml); it.hasNext();)
        out.append(it.next().captured());
    return out;
}

QStringList cellTexts(const model::Presentation& presentation)
{
    QStringList out;
    const TableModel& model = *tableOf(presentation)->model();
    for (int r = 0; r < model.rowCount(); ++r) {
        for (int c = 0; c < model.columnCount(); ++c)
            out.append(model.cellAt(r, c).body->plainText());
    }
    return out;
}

} // namespace

TEST(PptxPatchTables, ResizingAColumnChangesOnlyItsWidthAndTheFrame)
{
    PptxOpenedDeck opened(tableDeck());
    const model::Presentation& base = opened.presentation();
    const QString original = QString::fromUtf8(opened.package.readBytes(kSlide));
    const Ref<TableObject> table = tableOf(base);
    ASSERT_TRUE(table);
    TableModel resized = *table->model();
    resized.columnWidths[1] = 1500000;
    const model::Presentation current =
        edited(base, {table->withModelSized(model::makeRef<TableModel>(resized))});
    PptxPatcher patcher = opened.patcher(current);
    const PackageEdit edit = patcher.patch();
    EXPECT_EQ(edit.replacedNames(), QStringList{kSlide});
    QString expected = original;
    expected.replace(QStringLiteral("<a:gridCol w=\"1000000\"/><a:gridCol w=\"1000000\"/>"),
                     QStringLiteral("<a:gridCol w=\"1000000\"/><a:gridCol w=\"1500000\"/>"));
    expected.replace(QStringLiteral("cx=\"2000000\""), QStringLiteral("cx=\"2500000\""));
    EXPECT_EQ(slideText(edit), expected);
}

// A converter stores rows as 0 and the frame as drawn: a move changes the offset alone.
TEST(PptxPatchTables, AMovedTableWhoseRowsAreStoredAsZeroKeepsItsFrameHeight)
{
    PptxOpenedDeck opened(tableDeck("0"));
    const model::Presentation& base = opened.presentation();
    const QString original = QString::fromUtf8(opened.package.readBytes(kSlide));
    const Ref<TableObject> table = tableOf(base);
    ASSERT_TRUE(table);
    const model::EmuFrame& frame = *table->base().frame;
    const model::Presentation current = edited(base, {table->withFrame(frame.copyWith({.x = frame.x() + 360000}))});
    PptxPatcher patcher = opened.patcher(current);
    const PackageEdit edit = patcher.patch();
    QString expected = original;
    expected.replace(QStringLiteral("<a:off x=\"100\""), QStringLiteral("<a:off x=\"360100\""));
    EXPECT_EQ(slideText(edit), expected);
}

TEST(PptxPatchTables, AnInsertedRowKeepsTheOtherRowsAndTheirTextFollows)
{
    PptxOpenedDeck opened(tableDeck());
    const model::Presentation& base = opened.presentation();
    const QStringList oldRows = rowsOf(QString::fromUtf8(opened.package.readBytes(kSlide)));
    ASSERT_EQ(oldRows.size(), 3);
    TableModel grown = *tableOf(base)->model();
    const TableCellData& blank = *TableCellData::defaultCell();
    grown.rows.insert(grown.rows.begin() + 1, TableModel::Row{withText(blank, QStringLiteral("new")),
                                                             withText(blank, QStringLiteral("row"))});
    grown.rowHeights.insert(grown.rowHeights.begin() + 1, 370840);
    const model::Presentation current =
        edited(base, {tableOf(base)->withModelSized(model::makeRef<TableModel>(grown))});
    PptxPatcher patcher = opened.patcher(current);
    const PackageEdit edit = patcher.patch();
    const QStringList newRows = rowsOf(slideText(edit));
    ASSERT_EQ(newRows.size(), 4);
    EXPECT_EQ(newRows[0], oldRows[0]);
    EXPECT_EQ(newRows[2], oldRows[1]);
    EXPECT_EQ(newRows[3], oldRows[2]);
    EXPECT_TRUE(newRows[1].contains(QStringLiteral("<a:t>new</a:t>")));

    // The next save types into old row 1, now row 2: its text was registered there.
    PptxOpenedDeck second(committedPackage(edit));
    const model::Presentation& patched = second.presentation();
    ASSERT_EQ(cellTexts(patched),
              (QStringList{"0,0", "0,1", "new", "row", "1,0", "1,1", "2,0", "2,1"}));
    TableModel typed = *tableOf(patched)->model();
    typed.rows[2][1] = withText(*typed.rows[2][1], QStringLiteral("1,1!"));
    const model::Presentation retyped = withModel(patched, typed);
    PptxPatcher again = second.patcher(retyped);
    const PackageEdit typedEdit = again.patch();
    const QStringList typedRows = rowsOf(slideText(typedEdit));
    ASSERT_EQ(typedRows.size(), 4);
    EXPECT_EQ(typedRows[1], rowsOf(QString::fromUtf8(second.package.readBytes(kSlide)))[1]);
    EXPECT_TRUE(typedRows[2].contains(QStringLiteral("<a:t>1,1!</a:t>"))) << qPrintable(typedRows[2]);
    PptxOpenedDeck third(committedPackage(typedEdit));
    EXPECT_EQ(cellTexts(third.presentation())[5], QStringLiteral("1,1!"));
}

// A row and a column deleted from a table of a saved PPTX leave the file: the
// rest keep their elements, and the file reads back with what is left.
TEST(PptxPatchTables, ADeletedRowAndColumnLeaveTheFileAndTheRestStay)
{
    PptxOpenedDeck opened(tableDeck());
    const model::Presentation& base = opened.presentation();
    const QStringList oldRows = rowsOf(QString::fromUtf8(opened.package.readBytes(kSlide)));
    ASSERT_EQ(oldRows.size(), 3);
    TableModel smaller = *tableOf(base)->model();
    smaller.rows.erase(smaller.rows.begin() + 1);
    smaller.rowHeights.erase(smaller.rowHeights.begin() + 1);
    const model::Presentation noMiddleRow =
        edited(base, {tableOf(base)->withModelSized(model::makeRef<TableModel>(smaller))});
    PptxPatcher patcher = opened.patcher(noMiddleRow);
    const PackageEdit edit = patcher.patch();
    const QStringList newRows = rowsOf(slideText(edit));
    ASSERT_EQ(newRows.size(), 2) << "the deleted row stayed in the file";
    EXPECT_EQ(newRows[0], oldRows[0]);
    EXPECT_EQ(newRows[1], oldRows[2]);
    PptxOpenedDeck second(committedPackage(edit));
    EXPECT_EQ(cellTexts(second.presentation()), (QStringList{"0,0", "0,1", "2,0", "2,1"}));

    // Then the first column, in the next save into the file just written.
    TableModel narrower = *tableOf(second.presentation())->model();
    for (auto& row : narrower.rows)
        row.erase(row.begin());
    narrower.columnWidths.erase(narrower.columnWidths.begin());
    const model::Presentation& patched = second.presentation();
    PptxPatcher again = second.patcher(
        edited(patched, {tableOf(patched)->withModelSized(model::makeRef<TableModel>(narrower))}));
    const PackageEdit narrowed = again.patch();
    const QString xml = slideText(narrowed);
    EXPECT_EQ(xml.count(QStringLiteral("<a:gridCol ")), 1) << "the deleted column stayed in the grid";
    EXPECT_EQ(xml.count(QStringLiteral("<a:tc>")), 2) << "the deleted column's cells stayed";
    PptxOpenedDeck third(committedPackage(narrowed));
    EXPECT_EQ(cellTexts(third.presentation()), (QStringList{"0,1", "2,1"}));
}

TEST(PptxPatchTables, MergesBordersAndTablePropertiesEditTheKeptElements)
{
    PptxOpenedDeck opened(tableDeck());
    const model::Presentation& base = opened.presentation();
    TableModel changed = *tableOf(base)->model();
    // Row 1 merged across both columns.
    TableCellData owner = *changed.rows[1][0];
    owner.columnSpan = 2;
    owner.resolved = {};
    TableCellData covered = *changed.rows[1][1];
    covered.covered = true;
    covered.resolved = {};
    changed.rows[1][0] = model::makeRef<TableCellData>(owner);
    changed.rows[1][1] = model::makeRef<TableCellData>(covered);
    // The first cell's bottom border wider, its right one new.
    TableCellData first = *changed.rows[0][0];
    model::StrokeProps bottom = *first.borderBottom;
    bottom.width = 25400;
    first.borderBottom = model::makeRef<model::StrokeProps>(bottom);
    first.resolved = {};
    changed.rows[0][0] = model::makeRef<TableCellData>(first);
    // The second cell of row 2 loses nothing but the table loses its banding and style.
    changed.bands.bandRows = false;
    changed.styleId = std::nullopt;

    const model::Presentation current = withModel(base, changed);
    PptxPatcher patcher = opened.patcher(current);
    const QString xml = slideText(patcher.patch());
    EXPECT_TRUE(xml.contains(QStringLiteral("<a:tblPr firstRow=\"1\"></a:tblPr>"))
                || xml.contains(QStringLiteral("<a:tblPr firstRow=\"1\"/>")))
        << qPrintable(xml);
    EXPECT_TRUE(xml.contains(QStringLiteral("<a:tc gridSpan=\"2\"><a:txBody><a:bodyPr/><a:lstStyle/><a:p><a:r>"
                                            "<a:rPr lang=\"en-US\"/><a:t>1,0</a:t>")))
        << qPrintable(xml);
    EXPECT_TRUE(xml.contains(QStringLiteral("<a:tc hMerge=\"1\"><a:txBody><a:bodyPr/><a:lstStyle/><a:p><a:r>"
                                            "<a:rPr lang=\"en-US\"/><a:t>1,1</a:t>")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<a:lnB w=\"25400\"><a:solidFill><a:srgbClr val=\"FF0000\"/>")));

    // Clearing the border removes its element.
    TableModel cleared = *tableOf(base)->model();
    TableCellData plain = *cleared.rows[0][0];
    plain.borderBottom = model::StrokeProps::empty();
    plain.resolved = {};
    cleared.rows[0][0] = model::makeRef<TableCellData>(plain);
    const model::Presentation withoutBorder = withModel(base, cleared);
    PptxPatcher second = opened.patcher(withoutBorder);
    const QString clearedXml = slideText(second.patch());
    EXPECT_FALSE(clearedXml.contains(QStringLiteral("lnB"))) << qPrintable(clearedXml);
    EXPECT_TRUE(clearedXml.contains(QStringLiteral("<a:t>0,0</a:t></a:r></a:p></a:txBody><a:tcPr/>")
                                    ) || clearedXml.contains(QStringLiteral("<a:t>0,0</a:t></a:r></a:p></a:txBody><a:tcPr></a:tcPr>")));
}

TEST(PptxPatchTables, KeptMarkupCanBeDroppedButNotAdded)
{
    PptxOpenedDeck opened(tableDeck());
    const model::Presentation& base = opened.presentation();
    TableModel marked = *tableOf(base)->model();
    marked.extras = model::Extras(model::SourceFormat::pptx,
                                  {model::ExtraItem{QStringLiteral("tbl/el"), QStringLiteral("a:extLst"),
                                                    QStringLiteral("<a:extLst xmlns:a=\"http://schemas.openxmlformats.org/"
                                                                   "drawingml/2006/main\"/>")}});
    const model::Presentation current = withModel(base, marked);
    PptxPatcher patcher = opened.patcher(current);
    try {
        (void)patcher.patch();
        ADD_FAILURE() << "patched";
    } catch (const PptxPatchUnsupported& refusal) {
        EXPECT_EQ(refusal.entityId(), tableOf(base)->id());
        EXPECT_EQ(refusal.reason(), QStringLiteral("content.table"));
    }
}

TEST(PptxPatchTables, RowMarkupThatNoLongerParsesRefusesInsteadOfVanishing)
{
    PptxOpenedDeck opened(tableDeck());
    const model::Presentation& base = opened.presentation();
    TableModel marked = *tableOf(base)->model();
    TableCellData cell = *marked.rows[1][0];
    cell.extras = model::Extras(model::SourceFormat::pptx,
                                {model::ExtraItem{QStringLiteral("tr/el"), QStringLiteral("a:extLst"),
                                                  QStringLiteral("<a:extLst")}});
    cell.resolved = {};
    marked.rows[1][0] = model::makeRef<TableCellData>(cell);
    const model::Presentation current = withModel(base, marked);
    PptxPatcher patcher = opened.patcher(current);
    try {
        (void)patcher.patch();
        ADD_FAILURE() << "patched";
    } catch (const PptxPatchUnsupported& refusal) {
        EXPECT_EQ(refusal.reason(), QStringLiteral("content.table"));
    }
}

} // namespace pptx_patch_tables_test

namespace pptx_patch_tables_test {

namespace {

// A table frame as stored: its transform and the sum of its grid's columns.
struct StoredTableFrame {
    int64_t x = 0;
    int64_t y = 0;
    int64_t cx = 0;
    int64_t cy = 0;
    int64_t columns = 0;
    int64_t rows = 0;

    [[nodiscard]] std::string text() const
    {
        return QStringLiteral("off %1 %2, ext %3 %4, grid %5 x %6")
            .arg(x).arg(y).arg(cx).arg(cy).arg(columns).arg(rows)
            .toStdString();
    }
};

// Every table frame of a package's slides, by its part and shape id.
std::map<QString, StoredTableFrame> storedTableFrames(const Package& package)
{
    static const QRegularExpression frame(QStringLiteral("<p:graphicFrame>.*?</p:graphicFrame>"),
                                          QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression id(QStringLiteral("<p:cNvPr id=\"(\\d+)\""));
    static const QRegularExpression xfrm(
        QStringLiteral("<p:xfrm[^>]*><a:off x=\"(-?\\d+)\" y=\"(-?\\d+)\"/><a:ext cx=\"(\\d+)\" cy=\"(\\d+)\"/>"));
    static const QRegularExpression column(QStringLiteral("<a:gridCol w=\"(\\d+)\""));
    static const QRegularExpression row(QStringLiteral("<a:tr h=\"(\\d+)\""));
    std::map<QString, StoredTableFrame> out;
    for (const ZipEntry& entry : package.index().entries()) {
        if (!entry.name.startsWith(u"ppt/slides/slide") || !entry.name.endsWith(u".xml"))
            continue;
        const QString xml = QString::fromUtf8(package.readBytes(entry.name));
        for (auto it = frame.globalMatch(xml); it.hasNext();) {
            const QString element = it.next().captured();
            const auto shape = id.match(element);
            const auto transform = xfrm.match(element);
            if (!element.contains(u"<a:tbl>") || !shape.hasMatch() || !transform.hasMatch())
                continue;
            StoredTableFrame stored{transform.captured(1).toLongLong(), transform.captured(2).toLongLong(),
                                    transform.captured(3).toLongLong(), transform.captured(4).toLongLong()};
            for (auto c = column.globalMatch(element); c.hasNext();)
                stored.columns += c.next().captured(1).toLongLong();
            for (auto r = row.globalMatch(element); r.hasNext();)
                stored.rows += r.next().captured(1).toLongLong();
            out[entry.name + u'#' + shape.captured(1)] = stored;
        }
    }
    return out;
}

struct StoredFrameCase {
    const char* name;
    std::function<model::EntityRef(const TableObject&)> edit;
    // The frame expected of one stored so, its grid as saved.
    std::function<StoredTableFrame(const StoredTableFrame& stored, int64_t savedColumns)> expected;
};

const StoredFrameCase kStoredFrameCases[] = {
    {"moved 1 cm right",
     [](const TableObject& table) {
         const model::EmuFrame& frame = *table.base().frame;
         return table.withFrame(frame.copyWith({.x = frame.x() + 360000}));
     },
     [](StoredTableFrame stored, int64_t) {
         stored.x += 360000;
         return stored;
     }},
    {"first column widened",
     [](const TableObject& table) {
         TableModel wider = *table.model();
         wider.columnWidths[0] += 100000;
         return table.withModelSized(model::makeRef<TableModel>(wider));
     },
     [](StoredTableFrame stored, int64_t savedColumns) {
         stored.cx = savedColumns;
         stored.columns = savedColumns;
         return stored;
     }},
};

} // namespace

// Other programs store a table's frame as drawn, its rows grown to their text
// (or stored as 0): a move moves it and a wider column widens it, and what
// the table's own edit did not change stays as it was stored.
TEST(PptxPatchTables, TablesOfOtherProgramsKeepTheStoredSizeTheirEditDidNotChange)
{
    const QStringList files = formats::testing::pptxCorpusFiles();
    if (files.isEmpty())
        GTEST_SKIP() << "no corpus";
    for (const StoredFrameCase& c : kStoredFrameCases) {
        int tables = 0;
        int otherwise = 0; // frames stored another height than their rows
        for (const QString& path : files) {
            SCOPED_TRACE(c.name + std::string(" ") + path.toStdString());
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            PptxOpenedDeck opened(file.readAll());
            std::vector<model::EntityRef> changes;
            for (const auto& slide : opened.presentation().slides())
                for (const auto& object : opened.presentation().objectsOf(*slide))
                    if (object->is<TableObject>() && object->base().frame)
                        changes.push_back(c.edit(object->as<TableObject>()));
            if (changes.empty())
                continue;
            const model::Presentation current = edited(opened.presentation(), changes);
            const std::map<QString, StoredTableFrame> before = storedTableFrames(opened.package);
            Package saved = formats::testing::openPackage(committedPackage(opened.patcher(current).patch()));
            const std::map<QString, StoredTableFrame> after = storedTableFrames(saved);
            ASSERT_EQ(before.size(), changes.size());
            ASSERT_EQ(after.size(), changes.size());
            for (const auto& [where, stored] : before) {
                const StoredTableFrame& now = after.at(where);
                EXPECT_EQ(now.text(), c.expected(stored, now.columns).text())
                    << where.toStdString() << " was " << stored.text();
                ++tables;
                otherwise += stored.cy != stored.rows ? 1 : 0;
            }
        }
        std::printf("%s: %d tables, %d stored another height than their rows\n", c.name, tables, otherwise);
        EXPECT_GT(otherwise, 0);
    }
}

} // namespace pptx_patch_tables_test
