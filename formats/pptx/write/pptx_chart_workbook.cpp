// The embedded workbook of a written chart, and the sheet layout the chart
// part's formulas point into.
//
// The parts are written as text: five of them never change, and the sheet is
// one pass over rows and series into one buffer. Cells carry no style and there
// is no shared-string table, so the package stays the smallest a spreadsheet
// program opens; the chart part's caches, not the workbook, are what the
// presentation shows.
#include "formats/pptx/pptx_chart.h"

#include "formats/zip/byte_source.h"
#include "formats/zip/zip_index.h"
#include "formats/xml/xml_write.h"
#include "formats/zip/byte_sink.h"
#include "formats/zip/zip_writer.h"

#include "model/chart/chart_number_format.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <memory>
#include <vector>

namespace pellavo::formats {

namespace {

// Put in front of each part when its bytes are made, which is why the constants below start at
// their root element.
constexpr const char* kWorkbookDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

// The part names must match the entry names used in fixedWorkbookArchive and PptxCharts::workbook,
// apart from the leading slash that package part names carry.
constexpr const char* kWorkbookContentTypes =
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/xl/workbook.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
    "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
    "<Override PartName=\"/xl/styles.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
    "</Types>";

constexpr const char* kWorkbookPackageRels =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"xl/workbook.xml\"/>"
    "</Relationships>";

// The sheet's r:id is resolved through kWorkbookRels, so rId1 has to stay the worksheet there.
// Formulas that refer to the data have to use the sheet name given here.
constexpr const char* kWorkbookMain =
    "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
    "<sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets>"
    "</workbook>";

// Targets are relative to the folder of xl/workbook.xml, so "styles.xml" means xl/styles.xml.
constexpr const char* kWorkbookRels =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
    "Target=\"worksheets/sheet1.xml\"/>"
    "<Relationship Id=\"rId2\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
    "Target=\"styles.xml\"/>"
    "</Relationships>";

// Cells name no style and so fall to format 0, the single entry of cellXfs. The two fills are the
// pair that spreadsheet programs expect in the first two places. The count attributes have to
// follow the entries.
constexpr const char* kWorkbookStyles =
    "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
    "<fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font></fonts>"
    "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
    "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
    "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
    "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
    "<cellXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/></cellXfs>"
    "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
    "</styleSheet>";

void appendSheetInt(QString& out, int64_t value)
{
    // The longest int64_t, the most negative one, takes 20 characters. std::to_chars writes no
    // terminating zero, so the length comes from the end pointer it returns.
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    out += QLatin1String(digits, result.ptr - digits);
}

// Leaves the start tag open after the cell reference, for example B2 for column "B" and row 2, so
// that the caller can add a type attribute or close it.
void appendSheetCellStart(QString& out, const QString& column, int row)
{
    out += u"<c r=\"";
    out += column;
    appendSheetInt(out, row);
    out += u'"';
}

void appendSheetStringCell(QString& out, const QString& column, int row, const QString& text)
{
    appendSheetCellStart(out, column, row);
    // The text sits in the cell itself, and xml:space keeps blanks at its start and end from being
    // dropped.
    out += u" t=\"inlineStr\"><is><t xml:space=\"preserve\"";
    const QString escaped = escapeXmlText(text);
    // An empty text still makes a cell, so a nameless series or category keeps its place in the
    // sheet, whereas a missing number makes none.
    if (escaped.isEmpty()) {
        out += u"/>";
    } else {
        out += u'>';
        out += escaped;
        out += u"</t>";
    }
    out += u"</is></c>";
}

// Only finite numbers make a cell: ChartNumbers::plain has no text for the rest.
void appendSheetNumberCell(QString& out, const QString& column, int row, const std::optional<double>& value)
{
    if (!value || !std::isfinite(*value))
        return;
    appendSheetCellStart(out, column, row);
    out += u"><v>";
    // The decimal separator is fixed to a point, as the sheet format demands, whatever the user's
    // locale.
    out += model::ChartNumbers::plain(*value, QStringLiteral("."));
    out += u"</v></c>";
}

// Row 1 holds the series names from column B on, and column A holds the categories or x values
// from row 2 down. Series j goes to column j + 2 and point k to row k + 2, both counted from 0, so
// the second series' third value lands in C4. The chart part's formulas depend on this layout.
QString workbookSheetText(const model::ChartModel& model)
{
    const int points = chartPointCount(model);
    const auto& series = model.series;
    std::vector<QString> columns;
    columns.reserve(series.size());
    for (size_t j = 0; j < series.size(); ++j)
        columns.push_back(sheetColumn(int(j) + 2));
    const QString first = sheetColumn(1);
    // A scatter chart has one x column, filled from the first series. The pointer looks into the
    // model and is null for other chart types or when that series has no x values.
    const model::ChartValues* xValues =
        model.type == model::ChartType::scatter && !series.empty() && series.front().xValues
            ? &*series.front().xValues
            : nullptr;

    QString out;
    // A rough guess of 32 characters a cell plus 256 for the frame, to spare regrowth: 2 series
    // and 3 points reserve 256 + 3 * 4 * 32 = 640. A wrong guess costs time or memory, not
    // correctness.
    out.reserve(qsizetype(256 + (series.size() + 1) * (size_t(points) + 1) * 32));
    out += QLatin1String(kWorkbookDeclaration);
    out += u"<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><dimension ref=\"A1:";
    // The far corner is one column and one row beyond the data counts, for the label column and
    // the name row: 2 series with 3 points give A1:C4, and an empty model gives A1:A1.
    out += sheetColumn(int(series.size()) + 1);
    appendSheetInt(out, int64_t(points) + 1);
    out += u"\"/><sheetData><row r=\"1\"";
    if (series.empty()) {
        out += u"/>";
    } else {
        out += u'>';
        for (size_t j = 0; j < series.size(); ++j)
            appendSheetStringCell(out, columns[j], 1, series[j].name);
        out += u"</row>";
    }
    for (int k = 0; k < points; ++k) {
        const int row = k + 2;
        const size_t at = size_t(k);
        out += u"<row r=\"";
        appendSheetInt(out, row);
        out += u'"';
        // Remembers where the closing bracket of the row tag goes. If the size has grown by just
        // that one character at the end, no cell was written, and the bracket is taken back so the
        // row can be self-closed.
        const qsizetype open = out.size();
        out += u'>';
        // Categories of a scatter chart are not written, though chartPointCount counts them, so
        // such a chart can have empty rows at its end.
        if (model.type == model::ChartType::scatter) {
            if (xValues && at < xValues->size())
                appendSheetNumberCell(out, first, row, (*xValues)[at]);
        } else if (at < model.categories.size()) {
            appendSheetStringCell(out, first, row, model.categories[at]);
        }
        // Series may differ in length. A shorter one leaves its cells out in the lower rows, and
        // the others keep their columns because the position comes from j.
        for (size_t j = 0; j < series.size(); ++j)
            if (at < series[j].values.size())
                appendSheetNumberCell(out, columns[j], row, series[j].values[at]);
        if (out.size() == open + 1) {
            out.chop(1);
            out += u"/>";
        } else {
            out += u"</row>";
        }
    }
    out += u"</sheetData></worksheet>";
    return out;
}

NewEntry workbookEntry(const char* name, QByteArray bytes)
{
    NewEntry entry;
    entry.name = QString::fromLatin1(name);
    entry.bytes = std::move(bytes);
    return entry;
}

QByteArray fixedWorkbookPart(const char* root)
{
    return QByteArray(kWorkbookDeclaration) + root;
}

// The five parts that never change, deflated once: deflating them again for
// every chart cost more than the sheet. A copied entry of an archive of our
// own gets the very headers a new one would, so the workbook's bytes are the
// same either way. Read-only after it is made, so threads share it.
const ZipIndex& fixedWorkbookArchive()
{
    static const ZipIndex archive = [] {
        std::vector<PlannedEntry> entries;
        entries.reserve(5);
        entries.emplace_back(workbookEntry("[Content_Types].xml", fixedWorkbookPart(kWorkbookContentTypes)));
        entries.emplace_back(workbookEntry("_rels/.rels", fixedWorkbookPart(kWorkbookPackageRels)));
        entries.emplace_back(workbookEntry("xl/workbook.xml", fixedWorkbookPart(kWorkbookMain)));
        entries.emplace_back(workbookEntry("xl/_rels/workbook.xml.rels", fixedWorkbookPart(kWorkbookRels)));
        entries.emplace_back(workbookEntry("xl/styles.xml", fixedWorkbookPart(kWorkbookStyles)));
        MemoryByteSink sink;
        ZipWriter::write(entries, sink);
        // The archive just written is scanned back so that its entries are at hand in deflated
        // form for PptxCharts::workbook to copy.
        return ZipIndex::scan(std::make_shared<MemoryByteSource>(sink.takeBytes()));
    }();
    return archive;
}

} // namespace

// The longest of the categories and the series' values sets the count: 3 categories and a series
// of 5 values give 5 points, with column A blank for the last two. X values do not count, so those
// beyond it are left out of the sheet.
int chartPointCount(const model::ChartModel& model)
{
    size_t count = model.categories.size();
    for (const model::ChartSeries& s : model.series)
        count = std::max(count, s.values.size());
    // The last row, count + 1, must stay an int too.
    return int(std::min<size_t>(count, INT_MAX - 1));
}

// Column numbers start at 1 and have no zero digit, hence the n - 1 in both places: 26 gives Z, 27
// gives A and then A again for AA, 28 gives AB. The last letter is found first, so letters are
// prepended. Zero or a negative number gives an empty string.
QString sheetColumn(int column)
{
    QString letters;
    for (int64_t n = column; n > 0; n = (n - 1) / 26)
        letters.prepend(QChar(u'A' + int((n - 1) % 26)));
    return letters;
}

QByteArray PptxCharts::workbook(const model::ChartModel& model)
{
    const ZipIndex& fixed = fixedWorkbookArchive();
    std::vector<PlannedEntry> entries;
    entries.reserve(fixed.entries().size() + 1);
    // The entries are copied from an archive that lives as long as the program, so it outlasts the
    // write below. The sheet is the one part that has to be deflated for this chart.
    for (const ZipEntry& entry : fixed.entries())
        entries.emplace_back(CopiedEntry{fixed, entry});
    entries.emplace_back(workbookEntry("xl/worksheets/sheet1.xml", workbookSheetText(model).toUtf8()));
    MemoryByteSink sink;
    ZipWriter::write(entries, sink);
    return sink.takeBytes();
}

} // namespace pellavo::formats
