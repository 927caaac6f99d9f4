// The workbook embedded with a written chart: its package, its sheet cells and
// how they read back, here and in outside tools.
#include "formats/zip/byte_source.h"
#include "formats/package/package.h"
#include "formats/zip/zip_index.h"
#include "formats/pptx/pptx_chart.h"
#include "formats/tests/package_builder.h"
#include "formats/xml/xml_part.h"
#include "formats/xml/xml_tree.h"
#include "formats/xml/xml_write.h"
#include "formats/zip/byte_sink.h"
#include "formats/zip/zip_writer.h"

#include "model/chart/chart_model.h"
#include "model/chart/chart_series.h"

#include "xml_test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <vector>

namespace pptx_chart_workbook_test {

using namespace pellavo::formats;
using namespace pellavo::formats::testing;
using pellavo::model::ChartModel;
using pellavo::model::ChartSeries;
using pellavo::model::ChartType;
using pellavo::model::ChartValues;

namespace {

// The expected namespaces are spelt out here, so a wrong one in the written workbook does not pass
// by being looked up under the same wrong name. The relationships namespace of the office
// documents is the exception and comes from the library's constant.
const QString kSheetNs = QStringLiteral("http://schemas.openxmlformats.org/spreadsheetml/2006/main");
const QString kRelsNs = QStringLiteral("http://schemas.openxmlformats.org/package/2006/relationships");
const QString kTypesNs = QStringLiteral("http://schemas.openxmlformats.org/package/2006/content-types");
const QString kOfficeRelNs = kRelationshipsNamespace;
const QString kSheetPart = QStringLiteral("xl/worksheets/sheet1.xml");
// Values a chart can hold and a sheet cell cannot. The tests expect them to be treated like a gap:
// no cell, but the row stays.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Assembles a string from single UTF-16 code units, so that a test can write text that is not
// valid Unicode. {0xD83D, 0xDE00} is a proper pair and makes one character; 0xD800 alone is half a
// pair, which a string literal could not express cleanly.
QString units(std::initializer_list<char16_t> codeUnits)
{
    QString out;
    for (char16_t c : codeUnits)
        out += QChar(c);
    return out;
}

// Leaving out xValues means the series has none, which is not the same as an empty list of them.
ChartSeries series(const QString& name, ChartValues values, std::optional<ChartValues> xValues = std::nullopt)
{
    ChartSeries s;
    s.name = name;
    s.values = std::move(values);
    s.xValues = std::move(xValues);
    return s;
}

ChartModel chart(ChartType type, std::vector<QString> categories, std::vector<ChartSeries> list)
{
    ChartModel m;
    m.type = type;
    m.categories = std::move(categories);
    m.series = std::move(list);
    return m;
}

// Keeps the unpacked bytes next to the archive's own record of the entry, so that one test can
// look at the content and another at method and time stamp.
struct Entry {
    QString name;
    QByteArray bytes;
    ZipEntry record;
};

// Unpacks the archive in the order of its index, which the tests on part order and on rewriting
// the archive depend on. The result owns its bytes and does not need the package any longer.
std::vector<Entry> entriesOf(const QByteArray& package)
{
    const ZipIndex index = ZipIndex::scan(std::make_shared<MemoryByteSource>(package));
    std::vector<Entry> out;
    for (const ZipEntry& e : index.entries())
        out.push_back({e.name, index.readEntry(e), e});
    return out;
}

QByteArray entryBytes(const QByteArray& package, const QString& name)
{
    for (const Entry& e : entriesOf(package))
        if (e.name == name)
            return e.bytes;
    // Reports the failure and goes on with empty bytes. The function returns a value, so the fatal
    // ASSERT macros, which return without one, cannot be used in it.
    ADD_FAILURE() << "no entry " << name.toStdString();
    return {};
}

// A cell as it reads back: "s" with the inline text, or "n" with the number text.
struct Cell {
    QString kind;
    QString text;
    bool operator==(const Cell&) const = default;
};

// GoogleTest finds this function by argument-dependent lookup, so it has to stay in the namespace
// of Cell. A failed comparison then shows cells as s:"Q1" or n:"1.5" instead of raw memory.
void PrintTo(const Cell& c, std::ostream* os)
{
    *os << c.kind.toStdString() << ":\"" << c.text.toStdString() << '"';
}

Cell str(const QString& text) { return {QStringLiteral("s"), text}; }
// Takes the number as the text expected in the XML. Comparing cells therefore checks the spelling,
// and "1000000000000000" would not equal "1e15".
Cell num(const char* text) { return {QStringLiteral("n"), QString::fromLatin1(text)}; }

// Holds the cells twice over in a sense: the map compares content without regard to order, while
// order keeps the sequence that sorting by reference loses ("AA1" sorts before "B1").
struct Sheet {
    QString dimension;
    std::vector<int> rows;              // every row's r, in order
    std::map<QString, Cell> cells;      // by reference
    std::vector<QString> order;         // references in document order
};

// Accepts a text only when all of it is one integer. Empty text, trailing characters and numbers
// too large for an int give nothing. The converted bytes are held in a local because from_chars
// works on pointers into them.
std::optional<int> intOf(QStringView text)
{
    const QByteArray latin = text.toLatin1();
    int value = 0;
    const auto r = std::from_chars(latin.data(), latin.data() + latin.size(), value);
    if (r.ec != std::errc() || r.ptr != latin.data() + latin.size())
        return std::nullopt;
    return value;
}

// The sheet part read with the program's own reader, checking on the way that
// each cell sits in the row its reference names and carries a well-formed cell.
Sheet readSheet(const QByteArray& bytes)
{
    Sheet sheet;
    const XmlPart part = XmlPart::parse(kSheetPart, bytes);
    const XElement* root = part.root();
    // Checked with EXPECT and followed by a plain return, here and for the sheet data, because the
    // function returns a Sheet and a fatal ASSERT would not compile. The failure is recorded and
    // the caller gets what was read so far.
    EXPECT_TRUE(root && root->isNamed(kSheetNs, u"worksheet"));
    if (!root)
        return sheet;
    if (const XElement* dim = root->element(kSheetNs, u"dimension"))
        sheet.dimension = dim->attr(u"ref").value_or(QString());
    const XElement* data = root->element(kSheetNs, u"sheetData");
    EXPECT_TRUE(data);
    if (!data)
        return sheet;
    for (const XElement* row : data->elements(kSheetNs, u"row")) {
        const auto r = intOf(row->attr(u"r").value_or(QString()));
        EXPECT_TRUE(r);
        // A row without a usable number enters as -1, so the comparison with the expected rows
        // fails as well instead of passing over the row.
        sheet.rows.push_back(r.value_or(-1));
        for (const XElement* c : row->elements(kSheetNs, u"c")) {
            const QString ref = c->attr(u"r").value_or(QString());
            // Splits the reference after its capital letters: "AB12" gives digitsAt 2 and the row
            // 12, which must match the row element around the cell.
            qsizetype digitsAt = 0;
            while (digitsAt < ref.size() && ref[digitsAt].isUpper())
                ++digitsAt;
            EXPECT_EQ(intOf(QStringView(ref).mid(digitsAt)), r) << ref.toStdString();
            Cell cell;
            if (c->attr(u"t") == QStringLiteral("inlineStr")) {
                const XElement* is = c->element(kSheetNs, u"is");
                const XElement* t = is ? is->element(kSheetNs, u"t") : nullptr;
                EXPECT_TRUE(t) << ref.toStdString();
                if (t) {
                    // Without xml:space="preserve" a spreadsheet may drop spaces at the ends of a
                    // text, so the writer has to set it on every inline text.
                    EXPECT_EQ(t->attribute(kXmlNamespace, u"space"), QStringLiteral("preserve"));
                }
                cell = str(t ? t->text() : QString());
            } else {
                // A number cell is written without a type attribute, number being the default, and
                // has its value in c:v's counterpart of the sheet, the v element.
                EXPECT_FALSE(c->attr(u"t")) << ref.toStdString();
                const XElement* v = c->element(kSheetNs, u"v");
                EXPECT_TRUE(v) << ref.toStdString();
                cell = {QStringLiteral("n"), v ? v->text() : QString()};
            }
            EXPECT_FALSE(c->attr(u"s")) << "cells keep the default style";
            // emplace() does not overwrite: it returns false for a reference already in the map,
            // which is how a cell written twice is noticed.
            EXPECT_TRUE(sheet.cells.emplace(ref, cell).second) << "twice: " << ref.toStdString();
            sheet.order.push_back(ref);
        }
    }
    return sheet;
}

// Takes the full way from model to cells: write the workbook, unpack its sheet part, parse it.
// Tests built on this check the stored file and not some state inside the writer.
Sheet sheetOf(const ChartModel& model)
{
    return readSheet(entryBytes(PptxCharts::workbook(model), kSheetPart));
}

// The rows expected of a sheet, 1 to last without a hole. A row is expected even where no cell
// stands in it.
std::vector<int> oneTo(int last)
{
    std::vector<int> rows;
    for (int r = 1; r <= last; ++r)
        rows.push_back(r);
    return rows;
}

QString tempFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    // Part names contain folders, such as xl/worksheets/sheet1.xml, and opening a file does not
    // create them. A file already at that path is replaced, which lets a loop use one name again.
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    return path;
}

// A model with most of what a sheet can hold: gaps, NaN, awkward texts and
// more series than letters of one column.
ChartModel busyChart()
{
    // The 28 series fill the columns B to AC, past the single letters. Their lengths go through 6,
    // 7 and 8, so the chart has 8 points. Where j + k is a multiple of 5 there is a gap, otherwise
    // at a multiple of 7 a NaN: j = 1, k = 6 gives NaN. The rest are multiples of a quarter, for
    // example -12 at j = 0, k = 1, and short decimals hold them exactly.
    std::vector<ChartSeries> list;
    for (int j = 0; j < 28; ++j) {
        ChartValues values;
        for (int k = 0; k < 6 + j % 3; ++k) {
            if ((j + k) % 5 == 0)
                values.push_back(std::nullopt);
            else if ((j + k) % 7 == 0)
                values.push_back(kNaN);
            else
                values.push_back((j - 10) * 1.25 + k * 0.5);
        }
        list.push_back(series(QStringLiteral("Series %1 <&>").arg(j + 1), std::move(values)));
    }
    // Five categories for eight points, one of them empty. The last text holds a carriage return
    // and one line feed; that line feed is the second one the package test counts in the sheet
    // part, the first being the one after the XML declaration.
    return chart(ChartType::line, {"Jan", "a<b&c", "", "tab\there", "cr\rlf\n"}, std::move(list));
}

} // namespace

TEST(PptxChartSheet, ColumnLettersAreBijectiveBase26)
{
    // The pairs sit where the number of letters changes: 26 is "Z" and 27 "AA", 702 is "ZZ" and
    // 703 "AAA". There is no digit for zero, which is why 26 does not carry over. 16384 checks as
    // 24 * 676 + 6 * 26 + 4, "XFD". Zero and negative columns give an empty string.
    const std::vector<std::pair<int, const char*>> cases{
        {1, "A"},   {2, "B"},     {26, "Z"},     {27, "AA"},    {28, "AB"},  {52, "AZ"},
        {53, "BA"}, {702, "ZZ"},  {703, "AAA"},  {16384, "XFD"}, {0, ""},    {-5, ""},
    };
    for (const auto& [column, letters] : cases)
        EXPECT_EQ(sheetColumn(column), QString::fromLatin1(letters)) << column;
}

TEST(PptxChartSheet, PointCountIsTheLongestOfCategoriesAndValues)
{
    EXPECT_EQ(chartPointCount(ChartModel{}), 0);
    EXPECT_EQ(chartPointCount(chart(ChartType::column, {"a", "b", "c"}, {})), 3);
    // Three categories against series of 2, 5 and 0 values: the longest list decides, wherever it
    // stands.
    EXPECT_EQ(chartPointCount(chart(ChartType::column, {"a", "b", "c"},
                                    {series("s", {1, 2}), series("t", {1, 2, 3, 4, 5}), series("u", {})})),
              5);
    // X values are laid out along the values, never past them.
    EXPECT_EQ(chartPointCount(chart(ChartType::scatter, {}, {series("s", {1, 2}, ChartValues{1, 2, 3, 4})})), 2);
}

TEST(PptxChartWorkbook, SheetHoldsExactlyTheAddressedCells)
{
    // cells lists the whole content expected, so a cell left out of it is a claim too, namely that
    // the sheet has none there. dimension and lastRow are stated separately because they also
    // count rows that stay empty.
    struct Case {
        const char* what;
        ChartModel model;
        QString dimension;
        int lastRow;
        std::map<QString, Cell> cells;
    };
    const QString smile = units({0xD83D, 0xDE00});
    // Some results follow from rules that the table does not spell out. 0.1 + 0.2 is slightly more
    // than 0.3 as a double and is written "0.3"; -0.0 loses its sign. An empty category is a cell
    // with empty text, a missing value no cell at all. The control characters 0x0001 and 0x0002
    // disappear, whereas half a surrogate pair and 0xFFFF become U+FFFD. In scatter charts the X
    // values of the later series are not written, even if the first has none.
    const std::vector<Case> cases{
        {"two series, three categories",
         chart(ChartType::column, {"Q1", "Q2", "Q3"},
               {series("North", {1.5, -2, 3}), series("South", {0.1 + 0.2, 1e15, -0.0})}),
         "A1:C4", 4,
         {{"B1", str("North")}, {"C1", str("South")},
          {"A2", str("Q1")}, {"B2", num("1.5")}, {"C2", num("0.3")},
          {"A3", str("Q2")}, {"B3", num("-2")}, {"C3", num("1000000000000000")},
          {"A4", str("Q3")}, {"B4", num("3")}, {"C4", num("0")}}},
        {"no series", chart(ChartType::bar, {"a", "b", "c"}, {}), "A1:A4", 4,
         {{"A2", str("a")}, {"A3", str("b")}, {"A4", str("c")}}},
        {"nothing at all", ChartModel{}, "A1:A1", 1, {}},
        {"one series without values", chart(ChartType::pie, {}, {series("only", {})}), "A1:B1", 1,
         {{"B1", str("only")}}},
        {"gaps leave cells out but keep their rows",
         chart(ChartType::line, {"a"}, {series("s", {std::nullopt, kNaN, kInf, -kInf, 4})}), "A1:B6", 6,
         {{"B1", str("s")}, {"A2", str("a")}, {"B6", num("4")}}},
        {"values past the categories and categories past the values",
         chart(ChartType::area, {"a", "b", "c"}, {series("s", {1}), series("t", {1, 2, 3, 4, 5})}), "A1:C6", 6,
         {{"B1", str("s")}, {"C1", str("t")}, {"A2", str("a")}, {"B2", num("1")}, {"C2", num("1")},
          {"A3", str("b")}, {"C3", num("2")}, {"A4", str("c")}, {"C4", num("3")}, {"C5", num("4")},
          {"C6", num("5")}}},
        {"texts: markup, tab, CR, forbidden controls, surrogates, empty",
         chart(ChartType::column, {"a<b&c", "", "x\ry"},
               {series("tab\tname" + units({0x0001}), {1}),
                series(units({u'a', 0xD800, u'b'}) + smile, {}), series(units({0x0002, 0xFFFF}), {})}),
         "A1:D4", 4,
         {{"B1", str("tab\tname")}, {"C1", str("a" + QString(QChar(0xFFFD)) + "b" + smile)}, {"D1", str(QString(QChar(0xFFFD)))},
          {"A2", str("a<b&c")}, {"B2", num("1")}, {"A3", str("")}, {"A4", str("x\ry")}}},
        {"scatter: column A holds the first series' X values",
         chart(ChartType::scatter, {"ignored"},
               {series("y", {10, 20, 30, 40}, ChartValues{0.5, std::nullopt, kNaN}),
                series("z", {1, 2, 3}, ChartValues{7, 8, 9})}),
         "A1:C5", 5,
         {{"B1", str("y")}, {"C1", str("z")},
          {"A2", num("0.5")}, {"B2", num("10")}, {"C2", num("1")},
          {"B3", num("20")}, {"C3", num("2")},
          {"B4", num("30")}, {"C4", num("3")},
          {"B5", num("40")}}},
        {"scatter without X values leaves column A empty",
         chart(ChartType::scatter, {}, {series("y", {1, 2, 3}), series("z", {4}, ChartValues{9})}), "A1:C4", 4,
         {{"B1", str("y")}, {"C1", str("z")}, {"B2", num("1")}, {"C2", num("4")}, {"B3", num("2")},
          {"B4", num("3")}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Sheet sheet = sheetOf(c.model);
        EXPECT_EQ(sheet.dimension, c.dimension);
        // Compares the row numbers exactly, so the rows of gaps must be there. With nothing at all
        // in the chart, row 1 is still expected.
        EXPECT_EQ(sheet.rows, oneTo(c.lastRow));
        EXPECT_EQ(sheet.cells, c.cells);
    }
}

TEST(PptxChartWorkbook, SheetTextEscapesOnlyWhatItMust)
{
    // Looks at the raw bytes, since a parser would undo the escapes and hide how they were
    // written. The carriage return has to be a character reference: XML parsers turn a literal one
    // into a line feed. A tab survives inside text and stays as it is.
    const QByteArray sheet = entryBytes(
        PptxCharts::workbook(chart(ChartType::column, {"a<b&c>d"}, {series("x\ty\rz", {1})})), kSheetPart);
    EXPECT_TRUE(sheet.contains("<t xml:space=\"preserve\">a&lt;b&amp;c&gt;d</t>")) << sheet.toStdString();
    EXPECT_TRUE(sheet.contains("<t xml:space=\"preserve\">x\ty&#13;z</t>")) << sheet.toStdString();
}

TEST(PptxChartWorkbook, ManySeriesRoundTripInColumnOrder)
{
    const ChartModel model = busyChart();
    const Sheet sheet = sheetOf(model);
    const int points = chartPointCount(model);
    ASSERT_EQ(points, 8);
    // 28 series after the category column end at column 29, "AC", and 8 points below the heading
    // row end at row 9.
    EXPECT_EQ(sheet.dimension, "A1:AC9");
    EXPECT_EQ(sheet.rows, oneTo(points + 1));
    // "AB" is column 28. Series start in column 2, so this is index 26, and names count from 1:
    // "Series 27".
    EXPECT_EQ(sheet.cells.at("AB1"), str("Series 27 <&>"));

    // Repeats the expected layout independently of the writer. put() is called in document order,
    // heading row first and then each row from column A to the right, so that order can be
    // compared with the sheet as well as the content. A1 stays out, having no text.
    std::map<QString, Cell> expected;
    std::vector<QString> order;
    const auto put = [&](const QString& ref, const Cell& cell) {
        expected.emplace(ref, cell);
        order.push_back(ref);
    };
    for (size_t j = 0; j < model.series.size(); ++j)
        put(sheetColumn(int(j) + 2) + "1", str(model.series[j].name));
    for (int k = 0; k < points; ++k) {
        const QString row = QString::number(k + 2);
        if (size_t(k) < model.categories.size())
            put("A" + row, str(xmlSafeCodeUnits(model.categories[size_t(k)])));
        for (size_t j = 0; j < model.series.size(); ++j) {
            const ChartValues& values = model.series[j].values;
            // The same three reasons for a missing cell as in the writer: the series is too short,
            // the value is a gap, or it is not finite. The text of a number stays empty here
            // because the loop below checks it by value.
            if (size_t(k) < values.size() && values[size_t(k)] && std::isfinite(*values[size_t(k)]))
                put(sheetColumn(int(j) + 2) + row, {QStringLiteral("n"), QString()});
        }
    }
    EXPECT_EQ(sheet.order, order);
    for (const auto& [ref, cell] : expected) {
        SCOPED_TRACE(ref.toStdString());
        // Guards at() on the next line, which throws for a reference that is not there.
        ASSERT_TRUE(sheet.cells.count(ref));
        const Cell& got = sheet.cells.at(ref);
        EXPECT_EQ(got.kind, cell.kind);
        if (cell.kind == "s") {
            EXPECT_EQ(got.text, cell.text);
            continue;
        }
        // Read the number back and find it in the model.
        int digits = 0;
        // Goes from the reference back to the model. "AC9" has two letters; A is 1 and C is 3, so
        // the column is 1 * 26 + 3 = 29. Subtracting 2 gives the series index 27, and row 9 less 2
        // gives the point 7.
        while (ref[digits].isUpper())
            ++digits;
        int column = 0;
        for (int i = 0; i < digits; ++i)
            column = column * 26 + (ref[i].unicode() - u'A' + 1);
        const int k = ref.mid(digits).toInt() - 2;
        const double want = *model.series[size_t(column - 2)].values[size_t(k)];
        const QByteArray text = got.text.toLatin1();
        double read = 0;
        const auto r = std::from_chars(text.data(), text.data() + text.size(), read);
        ASSERT_EQ(r.ec, std::errc()) << text.toStdString();
        EXPECT_EQ(r.ptr, text.data() + text.size());
        // Exact equality is meant: the written text has to read back as the very same double,
        // which the values of busyChart() allow.
        EXPECT_EQ(read, want);
    }
    // The loop only went through the expected cells. Equal sizes rule out further ones in the
    // sheet.
    EXPECT_EQ(sheet.cells.size(), expected.size());
}

TEST(PptxChartWorkbook, PackageIsTheSixPartsInOrderDeflatedWithTheFixedStamp)
{
    const QByteArray bytes = PptxCharts::workbook(busyChart());
    const std::vector<Entry> entries = entriesOf(bytes);
    std::vector<QString> names;
    for (const Entry& e : entries) {
        SCOPED_TRACE(e.name.toStdString());
        names.push_back(e.name);
        EXPECT_EQ(e.record.method, 8);
        // The stamp is a constant and not the time of writing. SameModelGivesTheSameBytes compares
        // whole archives and would fail from one run to the next if the time went in.
        EXPECT_EQ(e.record.modDate, 0x0021);
        EXPECT_EQ(e.record.modTime, 0);
        EXPECT_TRUE(e.bytes.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<"));
        // The root on one line: the only line feeds after the declaration are
        // those inside cell texts.
        EXPECT_EQ(e.bytes.count('\n'), e.name == kSheetPart ? 2 : 1);
        const XmlPart part = XmlPart::parse(e.name, e.bytes);
        ASSERT_TRUE(part.root());
    }
    EXPECT_EQ(names, (std::vector<QString>{"[Content_Types].xml", "_rels/.rels", "xl/workbook.xml",
                                           "xl/_rels/workbook.xml.rels", "xl/styles.xml", kSheetPart}));
}

TEST(PptxChartWorkbook, RelationshipsAndContentTypesReachEveryPart)
{
    const QByteArray bytes = PptxCharts::workbook(busyChart());

    // The package reader follows the content types and the package
    // relationships to the main part, and stops only because it is a workbook.
    try {
        (void)openPackage(bytes);
        // Reached only if opening succeeds, which would mean that the workbook was taken for a
        // presentation. The rejection must name xl/workbook.xml: that proves the reader got as far
        // as the main part, through content types and relationships that it could follow.
        ADD_FAILURE() << "a workbook opened as a presentation";
    } catch (const PackageRejected& e) {
        EXPECT_EQ(e.problem(), PackageProblem::notPresentation);
        EXPECT_EQ(e.entry(), QStringLiteral("xl/workbook.xml"));
    }

    const XmlPart types = XmlPart::parse("[Content_Types].xml", entryBytes(bytes, "[Content_Types].xml"));
    std::map<QString, QString> defaults, overrides;
    for (const XElement* d : types.root()->elements(kTypesNs, u"Default"))
        defaults[d->attr(u"Extension").value_or("")] = d->attr(u"ContentType").value_or("");
    for (const XElement* o : types.root()->elements(kTypesNs, u"Override"))
        overrides[o->attr(u"PartName").value_or("")] = o->attr(u"ContentType").value_or("");
    // Resolves a part's type as the package format prescribes: an override for the exact name goes
    // first, then the default for the extension. Overrides are listed with a leading slash, which
    // the names in the archive lack. "_rels/.rels" has the extension "rels". An empty result means
    // the part has no type.
    const auto typeOf = [&](const QString& name) {
        const auto o = overrides.find("/" + name);
        if (o != overrides.end())
            return o->second;
        const auto d = defaults.find(name.section(u'.', -1));
        return d == defaults.end() ? QString() : d->second;
    };
    const QString spreadsheet = QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.");
    EXPECT_EQ(typeOf("xl/workbook.xml"), spreadsheet + "sheet.main+xml");
    EXPECT_EQ(typeOf(kSheetPart), spreadsheet + "worksheet+xml");
    EXPECT_EQ(typeOf("xl/styles.xml"), spreadsheet + "styles+xml");
    EXPECT_EQ(typeOf("_rels/.rels"), "application/vnd.openxmlformats-package.relationships+xml");
    EXPECT_EQ(typeOf("xl/_rels/workbook.xml.rels"), "application/vnd.openxmlformats-package.relationships+xml");

    // The relationship chain: the sheet's r:id names the worksheet part, and
    // the styles part is related too.
    const XmlPart workbook = XmlPart::parse("xl/workbook.xml", entryBytes(bytes, "xl/workbook.xml"));
    const XElement* sheets = workbook.root()->element(kSheetNs, u"sheets");
    ASSERT_TRUE(sheets);
    std::vector<const XElement*> sheetList;
    for (const XElement* s : sheets->elements(kSheetNs, u"sheet"))
        sheetList.push_back(s);
    ASSERT_EQ(sheetList.size(), 1u);
    EXPECT_EQ(sheetList[0]->attr(u"name"), QStringLiteral("Sheet1"));
    EXPECT_EQ(sheetList[0]->attr(u"sheetId"), QStringLiteral("1"));
    // The id is looked up with its namespace, because the plain sheetId of the same element is a
    // different number and leads to no part.
    const auto sheetRel = sheetList[0]->attribute(kOfficeRelNs, u"id");
    ASSERT_TRUE(sheetRel);

    const XmlPart rels =
        XmlPart::parse("xl/_rels/workbook.xml.rels", entryBytes(bytes, "xl/_rels/workbook.xml.rels"));
    std::map<QString, std::pair<QString, QString>> byId; // id -> (type, target)
    for (const XElement* r : rels.root()->elements(kRelsNs, u"Relationship"))
        byId[r->attr(u"Id").value_or("")] = {r->attr(u"Type").value_or(""), r->attr(u"Target").value_or("")};
    // Has to come before the use of byId[], which would add an empty entry for an unknown id and
    // compare against that.
    ASSERT_TRUE(byId.count(*sheetRel));
    // The target is relative to the folder of the workbook part, so worksheets/sheet1.xml means
    // xl/worksheets/sheet1.xml, the name in kSheetPart.
    EXPECT_EQ(byId[*sheetRel], std::make_pair(kOfficeRelNs + "/worksheet", QStringLiteral("worksheets/sheet1.xml")));
    bool styles = false;
    // Nothing in workbook.xml refers to the styles by id, as the sheet's r:id does for the sheet,
    // so the relationship is searched for by type and target.
    for (const auto& [id, rel] : byId)
        styles = styles || rel == std::make_pair(kOfficeRelNs + "/styles", QStringLiteral("styles.xml"));
    EXPECT_TRUE(styles);
}

TEST(PptxChartWorkbook, IsTheArchiveTheZipWriterMakesOfItsParts)
{
    // The parts that never change are copied from an archive made once; the
    // result must be what writing every part anew gives, header for header.
    for (const ChartModel& model : {busyChart(), chart(ChartType::scatter, {}, {})}) {
        // Two models of very different size: a full line chart, and a scatter chart without a
        // series, where the sheet is nearly empty.
        const QByteArray bytes = PptxCharts::workbook(model);
        std::vector<PlannedEntry> fresh;
        // Takes the unpacked parts, in their order, as entries yet to be written, so ZipWriter has
        // to compress and describe each one itself.
        for (const Entry& e : entriesOf(bytes))
            fresh.emplace_back(NewEntry{e.name, e.bytes, false, std::nullopt});
        MemoryByteSink sink;
        ZipWriter::write(fresh, sink);
        // Comparing the archives byte for byte covers order, headers and compressed data together.
        // A change to a fixed part or to the writer's settings that reached just one of the two
        // ways would show here.
        EXPECT_EQ(sink.takeBytes(), bytes);
    }
}

TEST(PptxChartWorkbook, SameModelGivesTheSameBytes)
{
    // busyChart() is called anew for either side, so equal bytes cannot come from sharing one
    // model object.
    const QByteArray once = PptxCharts::workbook(busyChart());
    EXPECT_EQ(PptxCharts::workbook(busyChart()), once);
    ChartModel other = busyChart();
    // One more character in the name of the last series is enough. It shows that equality above is
    // not the result of content being ignored.
    other.series.back().name += "!";
    EXPECT_NE(PptxCharts::workbook(other), once);
}

TEST(PptxChartWorkbook, UnzipAcceptsThePackage)
{
    // An outside tool gives a view of the archive that does not share code with the writer or with
    // ZipIndex. Where it is missing the test is skipped.
    if (!QFile::exists(QStringLiteral("/usr/bin/unzip")))
        GTEST_SKIP() << "unzip is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const ChartModel& model : {busyChart(), ChartModel{}}) {
        const QString path = tempFile(dir, QStringLiteral("book.xlsx"), PptxCharts::workbook(model));
        QProcess unzip;
        // With -t unzip checks the entries and their checksums without extracting anything.
        unzip.start(QStringLiteral("/usr/bin/unzip"), {QStringLiteral("-t"), path});
        // Gives false when the process did not start or needs longer than a minute. Stopping here
        // keeps the exit code from being read for a run that never ended.
        ASSERT_TRUE(unzip.waitForFinished(60000));
        // Checked ahead of the exit code, which means nothing after a crash.
        EXPECT_EQ(unzip.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(unzip.exitCode(), 0) << unzip.readAllStandardOutput().toStdString();
    }
}

TEST(PptxChartWorkbook, XmllintAcceptsEveryPart)
{
    const QString xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
    if (xmllint.isEmpty())
        GTEST_SKIP() << "xmllint is not on PATH";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ChartModel texts = busyChart();
    // Adds a sixth category with code units that XML does not allow, a zero, half a surrogate pair
    // and 0xFFFE, next to a valid pair and an ampersand. If one of them got into the sheet
    // unchanged, xmllint would refuse that part.
    texts.categories.push_back(units({u'a', 0x0000, 0xDC00, 0xFFFE, 0xD83D, 0xDE00, u'&'}));
    for (const Entry& e : entriesOf(PptxCharts::workbook(texts))) {
        SCOPED_TRACE(e.name.toStdString());
        // The file keeps the part's name with its folders, below the temporary directory that is
        // removed at the end of the test.
        const QString path = tempFile(dir, e.name, e.bytes);
        QProcess lint;
        // --noout suppresses the copy of the document that xmllint prints otherwise, leaving the
        // errors, which go to the failure message below.
        lint.start(xmllint, {QStringLiteral("--noout"), path});
        ASSERT_TRUE(lint.waitForFinished(60000));
        EXPECT_EQ(lint.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().toStdString();
    }
}

} // namespace pptx_chart_workbook_test
