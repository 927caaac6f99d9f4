// Charts saved in place: a changed chart edits its own part, keeping what the
// model does not hold, and its workbook follows its data.
#include "formats/actor/document_actor.h"
#include "formats/actor/pptx_codec.h"
#include "formats/package/package.h"
#include "formats/pptx/patch/pptx_patcher.h"
#include "formats/pptx/pptx_chart.h"
#include "formats/pptx/read/pptx_reader.h"
#include "formats/pptx/write/pptx_generator.h"
#include "formats/zip/byte_sink.h"
#include "formats/zip/zip_writer.h"
#include "formats/tests/corpus_files.h"
#include "formats/tests/package_builder.h"
#include "formats/tests/pptx_package_fixture.h"
#include "formats/tests/pptx_patch_fixture.h"
#include "model/chart/chart_model.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/edits/object_ops.h"
#include "model/entity/ids.h"
#include "model/objects/chart_object.h"
#include "model/style/color.h"
#include "model/tests/real_deck.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QRegularExpression>

#include <iostream>

#include <gtest/gtest.h>

namespace pptx_patch_charts_test {

using namespace pellavo;
using namespace pellavo::formats;
using formats::testing::committedPackage;
using formats::testing::edited;
using formats::testing::PptxOpenedDeck;
using formats::testing::PptxPackageFixture;
using formats::testing::pptxSlideXml;
using model::ChartModel;
using model::ChartObject;
using model::ChartType;
using model::Ref;

namespace {

// The names that the assertions look up in an edit. chartFixture stores the chart under kChart and
// the workbook under kWorkbook, while kSlide has to match the name the package fixture gives to
// its first slide.
const QString kSlide = QStringLiteral("ppt/slides/slide1.xml");
const QString kChart = QStringLiteral("ppt/charts/chart1.xml");
// The number at the end matters: with Worksheet1 taken, a workbook added beside it is expected to
// be called Microsoft_Excel_Worksheet2.xlsx.
const QString kWorkbook = QStringLiteral("ppt/embeddings/Microsoft_Excel_Worksheet1.xlsx");
// Used both to build the slide's relationship and to prove it is gone after a deletion.
const QString kChartType = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/chart");
// Type of the relationship from a chart part to its embedded workbook, also expected on any
// relationship the patcher adds for a new workbook.
const QString kPackageType =
    QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/package");
const QString kChartContentType = QStringLiteral("application/vnd.openxmlformats-officedocument.drawingml.chart+xml");

// Title kept by retitling: a bold, sized first run, a second run and paragraph.
const QByteArray kTitle =
    "<c:title><c:tx><c:rich><a:bodyPr/><a:p><a:r><a:rPr lang=\"fi-FI\" sz=\"2400\" b=\"1\"><a:latin typeface=\"Foo\"/>"
    "</a:rPr><a:t>Old</a:t></a:r><a:r><a:t> title</a:t></a:r></a:p><a:p><a:r><a:t>second</a:t></a:r></a:p>"
    "</c:rich></c:tx><c:overlay val=\"0\"/></c:title>";
// Text properties of the whole chart space. The value edit test expects them back byte for byte,
// so any rewriting of the markup shows up, even an equivalent one.
const QByteArray kTextProps = "<c:txPr><a:bodyPr/><a:lstStyle/><a:p><a:pPr><a:defRPr sz=\"1000\"><a:latin "
                              "typeface=\"Foo\"/></a:defRPr></a:pPr><a:endParaRPr lang=\"fi-FI\"/></a:p></c:txPr>";
// An extension of the chart element in a made-up namespace. The legend test expects the patcher to
// add its own extension after this one, inside the same extLst.
const QByteArray kForeignExt = "<c:ext uri=\"{F0F0F0F0-0000-0000-0000-000000000001}\"><x:foo xmlns:x=\"urn:x\"/></c:ext>";
// Sits at the end of each series from seriesXml, so counting it tells how many series kept their
// own markup. A series that the patcher writes itself has none.
const QByteArray kSeriesExt = "<c:extLst><c:ext uri=\"{F0F0F0F0-0000-0000-0000-000000000002}\"><x:bar "
                              "xmlns:x=\"urn:x\"/></c:ext></c:extLst>";
// Fill of each series from seriesXml. A colour edit must swap it for a solid fill in that one
// series, which is why the colour test expects exactly one gradient to remain out of two.
const QByteArray kGradient = "<a:gradFill><a:gsLst><a:gs pos=\"0\"><a:srgbClr val=\"112233\"/></a:gs><a:gs "
                             "pos=\"100000\"><a:srgbClr val=\"445566\"/></a:gs></a:gsLst></a:gradFill>";
// Follows the fill inside spPr. It is kept apart from kGradient so that a test can check that the
// outline survives when the fill before it is replaced.
const QByteArray kOutline = "<a:ln w=\"12700\"><a:solidFill><a:srgbClr val=\"000000\"/></a:solidFill></a:ln>";

// Builds the inside of a string or number cache: the count first, then one point per value with
// indexes from 0. For {"a", "b"} that is ptCount 2 with points idx 0 and idx 1. The values go in
// unescaped, so callers must pass text that is valid inside XML.
QByteArray cachePoints(const std::vector<QByteArray>& values)
{
    QByteArray out = "<c:ptCount val=\"" + QByteArray::number(qsizetype(values.size())) + "\"/>";
    for (size_t i = 0; i < values.size(); ++i)
        out += "<c:pt idx=\"" + QByteArray::number(qsizetype(i)) + "\"><c:v>" + values[i] + "</c:v></c:pt>";
    return out;
}

// Builds one series laid out as in a worksheet: categories in column A, the series name in row 1
// and its values in rows 2 to 4. The cell ranges are fixed at three rows while the caches follow
// the vectors, so callers pass three values. Tests splice in other markup by replacing the literal
// invertIfNegative, c:cat and c:idx text, so changing that text here would turn those replacements
// into no-ops.
QByteArray seriesXml(int index, const QByteArray& name, const std::vector<QByteArray>& values)
{
    // Index 0 gives column B and index 1 gives column C, because A holds the categories. One
    // letter is enough only up to index 24, which is Z.
    const QByteArray column(1, char('B' + index));
    return "<c:ser><c:idx val=\"" + QByteArray::number(index) + "\"/><c:order val=\"" + QByteArray::number(index)
        + "\"/><c:tx><c:strRef><c:f>Sheet1!$" + column + "$1</c:f><c:strCache>" + cachePoints({name})
        + "</c:strCache></c:strRef></c:tx><c:spPr>" + kGradient + kOutline
        + "</c:spPr><c:invertIfNegative val=\"0\"/><c:cat><c:strRef><c:f>Sheet1!$A$2:$A$4</c:f><c:strCache>"
        + cachePoints({"a", "b", "c"}) + "</c:strCache></c:strRef></c:cat><c:val><c:numRef><c:f>Sheet1!$" + column
        + "$2:$" + column + "$4</c:f><c:numCache><c:formatCode>General</c:formatCode>" + cachePoints(values)
        + "</c:numCache></c:numRef></c:val>" + kSeriesExt + "</c:ser>";
}

// The axis ids tie the parts together: this axis is 11 and crosses 22, kValueAxis is 22 and
// crosses 11, and the chart groups name both.
const QByteArray kCategoryAxis =
    "<c:catAx><c:axId val=\"11\"/><c:scaling><c:orientation val=\"minMax\"/></c:scaling><c:delete val=\"0\"/>"
    "<c:axPos val=\"b\"/><c:numFmt formatCode=\"General\" sourceLinked=\"1\"/><c:majorTickMark val=\"out\"/>"
    "<c:minorTickMark val=\"none\"/><c:tickLblPos val=\"nextTo\"/><c:crossAx val=\"22\"/><c:crosses "
    "val=\"autoZero\"/><c:auto val=\"1\"/><c:lblAlgn val=\"ctr\"/><c:lblOffset val=\"100\"/><c:noMultiLvlLbl "
    "val=\"0\"/></c:catAx>";
// Has no c:scaling, unlike the category axis. Setting a minimum therefore makes the patcher insert
// that element at its right place, after axId, rather than edit one that is there.
const QByteArray kValueAxis =
    "<c:valAx><c:axId val=\"22\"/><c:delete val=\"0\"/><c:axPos val=\"l\"/><c:majorGridlines/>"
    "<c:numFmt formatCode=\"General\" sourceLinked=\"1\"/><c:majorTickMark val=\"out\"/><c:minorTickMark "
    "val=\"none\"/><c:tickLblPos val=\"nextTo\"/><c:crossAx val=\"11\"/><c:crosses val=\"autoZero\"/>"
    "<c:crossBetween val=\"between\"/></c:valAx>";

// The overlap of -27 is a value the tests can follow: it must survive a value edit, turn into 100
// when the chart is stacked to percent, and be gone once the chart is clustered again.
QByteArray barGroup(const QByteArray& series)
{
    return "<c:barChart><c:barDir val=\"col\"/><c:grouping val=\"clustered\"/><c:varyColors val=\"0\"/>" + series
        + "<c:gapWidth val=\"219\"/><c:overlap val=\"-27\"/><c:axId val=\"11\"/><c:axId val=\"22\"/></c:barChart>";
}

// The parts of the chart XML that tests vary. The defaults give a two-series column chart that
// reads and patches without trouble, so a test overrides only the field it is about.
struct ChartSpec {
    QByteArray groups = barGroup(seriesXml(0, "North", {"1", "2", "3"}) + seriesXml(1, "South", {"4", "5", "6"}));
    // The manual layout is there to be lost: a legend that is moved must drop it, or the stored x
    // of 0.8 would go on placing the legend.
    QByteArray legend = "<c:legend><c:legendPos val=\"r\"/><c:layout><c:manualLayout><c:x val=\"0.8\"/>"
                        "</c:manualLayout></c:layout><c:overlay val=\"0\"/></c:legend>";
    // The rId1 here must match the relationship id that chartFixture gives to the workbook.
    QByteArray externalData = "<c:externalData r:id=\"rId1\"><c:autoUpdate val=\"0\"/></c:externalData>";
    // When false the chart has no plotArea element at all, which makes a part the patcher has to
    // refuse.
    bool plotArea = true;
    QByteArray title = kTitle;
};

// Puts the pieces together in the order the chart schema demands: title, autoTitleDeleted,
// plotArea, legend, plotVisOnly and extLst inside c:chart, then txPr and externalData after it.
// Both axes are written whatever spec.groups holds, so a pie chart made this way carries them too.
QByteArray chartXml(const ChartSpec& spec)
{
    // The layout before the groups and the spPr after the axes mark the edges of what a change of
    // chart type may replace. ANewTypeReplacesGroupsAndAxesOnly checks both.
    QByteArray plot = "<c:plotArea><c:layout><c:manualLayout><c:x val=\"0.1\"/></c:manualLayout></c:layout>"
        + spec.groups + kCategoryAxis + kValueAxis + "<c:spPr><a:noFill/></c:spPr></c:plotArea>";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
           "<c:chartSpace xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" "
           "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
           "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
           "<c:date1904 val=\"0\"/><c:lang val=\"fi-FI\"/><c:chart>"
        + spec.title + "<c:autoTitleDeleted val=\"0\"/>" + (spec.plotArea ? plot : QByteArray()) + spec.legend
        + "<c:plotVisOnly val=\"1\"/><c:extLst>" + kForeignExt + "</c:extLst></c:chart>" + kTextProps
        + spec.externalData + "</c:chartSpace>";
}

// These bytes are no zip archive, so a correct workbook after a save can only have been written
// afresh from the model, not made by editing this one.
const QByteArray kOldWorkbook = "not really a workbook";

// One slide holding one chart frame; the chart part's rId1 names the workbook.
PptxPackageFixture chartFixture(const ChartSpec& spec = {}, const QString& workbook = kWorkbook,
                                bool externalWorkbook = false)
{
    PptxPackageFixture fixture(0);
    // The r:id of rIdC in the frame is the id under which the slide is related to the chart part
    // further down. The two must stay equal or the frame points to nothing.
    const QByteArray frame =
        "<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id=\"4\" name=\"Chart\"/><p:cNvGraphicFramePr/><p:nvPr/>"
        "</p:nvGraphicFramePr><p:xfrm><a:off x=\"100\" y=\"200\"/><a:ext cx=\"4000000\" cy=\"3000000\"/></p:xfrm>"
        "<a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/chart\"><c:chart "
        "xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" r:id=\"rIdC\"/></a:graphicData>"
        "</a:graphic></p:graphicFrame>";
    const QString slide = fixture.addSlide(pptxSlideXml(
        "<p:cSld><p:spTree><p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr>"
        "<p:grpSpPr/>"
        + frame + "</p:spTree></p:cSld>"));
    // The relationship ids are passed explicitly, here and for the workbook, because the slide and
    // chart XML already spell them out.
    fixture.relate(slide, kChartType, kChart, QStringLiteral("rIdC"));
    fixture.put(kChart, chartXml(spec), kChartContentType);
    if (externalWorkbook) {
        // An external workbook is only a relationship to a file outside the package. No workbook
        // part is stored, so there is nothing in the package to replace.
        fixture.relationships(kChart).push_back(
            {QStringLiteral("rId1"), kPackageType, QStringLiteral("file:///C:/book.xlsx"), true});
    } else {
        fixture.relate(kChart, kPackageType, workbook, QStringLiteral("rId1"));
        // A workbook name ending in gone.xlsx gets its relationship but no part, which leaves a
        // dangling target. Any other name is stored with the old bytes.
        if (!workbook.endsWith(QStringLiteral("gone.xlsx")))
            fixture.put(workbook, kOldWorkbook);
    }
    return fixture;
}

// Finds the first chart in slide order, looking only at the objects that objectsOf yields for each
// slide, and returns null when there is none. Callers that dereference the result rely on the deck
// having a chart.
Ref<ChartObject> chartOf(const model::Presentation& presentation)
{
    for (const auto& slide : presentation.slides()) {
        for (const auto& object : presentation.objectsOf(*slide)) {
            if (object->is<ChartObject>())
                return std::static_pointer_cast<const ChartObject>(object);
        }
    }
    return nullptr;
}

// Replaces the model of the first chart and goes through withModel on the existing object, so the
// chart stays the same entity and the patcher sees a change, not a removal and an addition. The
// presentation must contain a chart.
model::Presentation withChart(const model::Presentation& presentation, const ChartModel& model)
{
    return edited(presentation, {chartOf(presentation)->withModel(model::makeRef<ChartModel>(model))});
}

// Gives an empty string when the edit did not replace the part, so a check for text that should be
// present then fails instead of reading an absent value.
QString partText(const PackageEdit& edit, const QString& name)
{
    const auto bytes = edit.replacement(name);
    return bytes ? QString::fromUtf8(*bytes) : QString();
}

// The chart part after the edit, and the chart read back from the saved package.
struct Saved {
    PackageEdit edit;
    QString chart;
    QByteArray package;
    // Stays a default model when the saved package holds no chart, so comparing it with the edited
    // model then fails the test without a null dereference.
    ChartModel reread;
};

// Runs the whole round trip: put the model into the opened deck, patch, commit the edit to package
// bytes, then open those bytes as a new deck and read the chart back. The deck as opened is the
// starting point of each call, so a test can save several different models from one deck and none
// builds on the one before.
Saved save(PptxOpenedDeck& opened, const ChartModel& model)
{
    PptxPatcher patcher = opened.patcher(withChart(opened.presentation(), model));
    PackageEdit edit = patcher.patch();
    Saved saved{edit, partText(edit, kChart), committedPackage(edit), {}};
    PptxOpenedDeck again(saved.package);
    const Ref<ChartObject> chart = chartOf(again.presentation());
    if (chart)
        saved.reread = *chart->model();
    return saved;
}

} // namespace

// Checks the ground the other tests stand on. If the fixture stopped reading as a two-series
// column chart with a legend, this test would say so directly, while the others would fail on
// details of the markup.
TEST(PptxPatchCharts, TheFixtureReadsAsAChart)
{
    PptxOpenedDeck opened(chartFixture().bytes());
    const Ref<ChartObject> chart = chartOf(opened.presentation());
    ASSERT_TRUE(chart);
    EXPECT_EQ(chart->model()->series.size(), 2u);
    EXPECT_TRUE(chart->model()->legendVisible);
    EXPECT_EQ(chart->model()->type, ChartType::column);
}

TEST(PptxPatchCharts, AMovedChartKeepsItsPartAndWorkbook)
{
    PptxOpenedDeck opened(chartFixture().bytes());
    const Ref<ChartObject> chart = chartOf(opened.presentation());
    model::ObjectBase moved = chart->base();
    // A reference into the very frame that is assigned next. This works because the new EmuFrame
    // is built in full from the old values before the assignment overwrites them. With the
    // fixture's offset, x goes from 100 to 12800 and y stays 200; 12700 EMU is one point.
    const model::EmuFrame& was = *moved.frame;
    moved.frame = model::EmuFrame(was.x() + 12700, was.y(), was.width(), was.height());
    PptxPatcher patcher = opened.patcher(edited(opened.presentation(), {chart->withBase(moved)}));
    const PackageEdit edit = patcher.patch();
    // The position is stored in the graphicFrame on the slide, not in the chart part, so a move
    // may touch the slide alone.
    EXPECT_EQ(edit.replacedNames(), QStringList{kSlide});
    EXPECT_TRUE(edit.addedNames().isEmpty());
}

// A deleted chart takes its part, the part's relationships and its workbook
// along; the slide loses its relationship to it and nothing else.
TEST(PptxPatchCharts, ADeletedChartTakesItsPartsAlong)
{
    PptxOpenedDeck opened(chartFixture().bytes());
    const Ref<ChartObject> chart = chartOf(opened.presentation());
    const auto slide = opened.presentation().slides().front();
    // A deletion has two sides in the model: the slide must stop listing the child, and the entity
    // itself must be removed. The call to edited takes both, the changed slide and the removed id.
    QStringList children = slide->children();
    children.removeAll(chart->id());
    const model::Presentation current =
        edited(opened.presentation(), {slide->copyWith({.children = children})}, {chart->id()});
    PptxPatcher patcher = opened.patcher(current);
    const PackageEdit edit = patcher.patch();
    Package saved = formats::testing::openPackage(formats::testing::committedPackage(edit));
    for (const QString& gone : {kChart, QStringLiteral("ppt/charts/_rels/chart1.xml.rels"), kWorkbook})
        EXPECT_FALSE(saved.contains(gone)) << qPrintable(gone);
    // Read from the committed package and not from the edit, so the check covers what ends up on
    // disk after the removals are applied.
    const QString slideRels = QString::fromUtf8(saved.readBytes(QStringLiteral("ppt/slides/_rels/slide1.xml.rels")));
    EXPECT_FALSE(slideRels.contains(kChartType)) << qPrintable(slideRels);
    // An override left in the content types would name a part that no longer exists.
    EXPECT_FALSE(QString::fromUtf8(saved.readBytes(QStringLiteral("[Content_Types].xml"))).contains(kChart));
    EXPECT_FALSE(QString::fromUtf8(saved.readBytes(kSlide)).contains(QStringLiteral("graphicFrame")));
    // The report must name both removed parts, the chart and the workbook that is reached only
    // through the chart's own relationships.
    EXPECT_TRUE(patcher.report().removed.count(kChart));
    EXPECT_TRUE(patcher.report().removed.count(kWorkbook));
    // Reading the deck again proves that no empty frame is left behind that would come back as
    // some other object.
    EXPECT_TRUE(PptxReader::read(saved).presentation.slides().front()->children().isEmpty());
}

// Categories rewritten as text would lose the date code they were linked to:
// the category axis takes it over, and the chart reads back as edited.
TEST(PptxPatchCharts, AValueEditOfADatedChartKeepsItsDates)
{
    QByteArray series = seriesXml(0, "North", {"1", "2", "3"});
    const qsizetype from = series.indexOf("<c:cat>");
    // The 8 is the length of the closing c:cat tag, so the range from..to covers the whole element
    // with both of its tags.
    const qsizetype to = series.indexOf("</c:cat>") + 8;
    series.replace(from, to - from,
                   "<c:cat><c:numRef><c:f>Sheet1!$A$2:$A$4</c:f><c:numCache><c:formatCode>m/d/yyyy</c:formatCode>"
                       + cachePoints({"37261.0", "37262.0", "37263.0"}) + "</c:numCache></c:numRef></c:cat>");
    ChartSpec spec;
    spec.groups = barGroup(series);
    PptxOpenedDeck opened(chartFixture(spec).bytes());
    ChartModel model = *chartOf(opened.presentation())->model();
    // The axis itself says General but is linked to its source, so the reader must have taken the
    // date format from the category cache. Without this the rest of the test would prove nothing.
    ASSERT_EQ(model.categoryAxis.numberFormat, QStringLiteral("m/d/yyyy"));
    // The cached numbers are written as 37261.0 and so on, yet the model holds them as text
    // without the fraction.
    EXPECT_EQ(model.categories, (std::vector<QString>{"37261", "37262", "37263"}));
    model.series[0].values[1] = 7.5;
    const Saved saved = save(opened, model);
    EXPECT_EQ(saved.reread, model);
    // The link to the source has to go from 1 to 0 here: rewritten as text, the categories carry
    // no format of their own, and an axis still linked to them would lose the date code.
    EXPECT_TRUE(saved.chart.contains(QStringLiteral("<c:numFmt formatCode=\"m/d/yyyy\" sourceLinked=\"0\"/>")))
        << qPrintable(saved.chart);
}

TEST(PptxPatchCharts, AValueEditRewritesTheSeriesDataAndReplacesTheWorkbook)
{
    struct Case {
        const char* workbook;
    };
    // The second name has its extension in capitals: it still counts as an xlsx workbook, so it is
    // replaced in place under its own name and gets no new entry.
    for (const Case& c : {Case{"ppt/embeddings/Microsoft_Excel_Worksheet1.xlsx"}, Case{"ppt/embeddings/Book.XLSX"}}) {
        SCOPED_TRACE(c.workbook);
        const QString workbook = QString::fromLatin1(c.workbook);
        PptxOpenedDeck opened(chartFixture({}, workbook).bytes());
        // Kept as the reference for the byte comparison at the end of the loop.
        const QString original = QString::fromUtf8(opened.package.readBytes(kChart));
        ChartModel model = *chartOf(opened.presentation())->model();
        model.series[0].values[1] = 7.5;
        const Saved saved = save(opened, model);

        QStringList replaced = saved.edit.replacedNames();
        // Sorted so that the test does not depend on the order in which the patcher replaces
        // parts. The chart then comes first, since ppt/charts sorts before ppt/embeddings.
        replaced.sort();
        EXPECT_EQ(replaced, (QStringList{kChart, workbook}));
        // The workbook must hold the edited data, with 7.5 as the second value of the first
        // series, or the chart and its sheet would disagree when the data is opened for editing.
        EXPECT_EQ(*saved.edit.replacement(workbook), PptxCharts::workbook(model));
        EXPECT_TRUE(saved.edit.addedNames().isEmpty());
        EXPECT_EQ(saved.reread, model);

        // What the model does not hold stays as the file had it.
        for (const QByteArray& kept : {kTitle, kTextProps, kForeignExt, kSeriesExt, kGradient + kOutline,
                                       QByteArray("<c:lang val=\"fi-FI\"/>"), QByteArray("<c:overlap val=\"-27\"/>"),
                                       QByteArray("<c:externalData r:id=\"rId1\">"), kCategoryAxis, kValueAxis})
            EXPECT_TRUE(saved.chart.contains(QString::fromUtf8(kept))) << kept.constData();
        EXPECT_TRUE(saved.chart.contains(QStringLiteral("<c:v>7.5</c:v>")));
        // Before the series the part is untouched, byte for byte.
        const qsizetype firstSeries = original.indexOf(QStringLiteral("<c:ser>"));
        // The stretch before the first series includes the XML declaration, the title, the plot
        // area's layout and the start of the bar group. None of it may be reformatted by a change
        // of values.
        EXPECT_EQ(saved.chart.left(firstSeries), original.left(firstSeries));
    }
}

TEST(PptxPatchCharts, AColourEditKeepsTheWorkbookAndTheOutline)
{
    PptxOpenedDeck opened(chartFixture().bytes());
    ChartModel model = *chartOf(opened.presentation())->model();
    model.series[0].color = model::FixedColor::make(0xFF0000);
    const Saved saved = save(opened, model);
    // A colour is not part of the sheet data, so the workbook must not be replaced along with the
    // chart.
    EXPECT_EQ(saved.edit.replacedNames(), QStringList{kChart});
    EXPECT_EQ(saved.chart.count(QString::fromUtf8(kGradient)), 1); // the other series keeps its own
    // The new fill has to stand where the gradient was, before the outline, because the schema
    // puts the fill ahead of a:ln in spPr.
    EXPECT_TRUE(saved.chart.contains(QStringLiteral("<c:spPr><a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill>")
                                     + QString::fromUtf8(kOutline)));
    EXPECT_EQ(saved.reread, model);
}

// Three ways in which a chart has no xlsx part to overwrite: the workbook is outside the package,
// its part is absent, or it is stored in another format. Each one must lead to a new workbook
// part, a new relationship and a changed externalData reference.
TEST(PptxPatchCharts, AWorkbookThatCannotBeReplacedGetsANewEntry)
{
    struct Case {
        const char* name;
        QString workbook;
        bool external;
    };
    const std::vector<Case> cases{
        {"external", kWorkbook, true},
        {"missing", QStringLiteral("ppt/embeddings/gone.xlsx"), false},
        {"not xlsx", QStringLiteral("ppt/embeddings/oleObject1.bin"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PptxPackageFixture fixture = chartFixture({}, c.workbook, c.external);
        // Takes the first workbook name in all three cases, so that the first free number is 2
        // each time and one set of expectations fits them all.
        fixture.put(QStringLiteral("ppt/embeddings/Microsoft_Excel_Worksheet1.xlsx"), "taken");
        PptxOpenedDeck opened(fixture.bytes());
        ChartModel model = *chartOf(opened.presentation())->model();
        // Categories are sheet data just like values, so changing one is enough to call for a new
        // workbook.
        model.categories[0] = QStringLiteral("first");
        const Saved saved = save(opened, model);
        const QString added = QStringLiteral("ppt/embeddings/Microsoft_Excel_Worksheet2.xlsx");
        EXPECT_EQ(saved.edit.addedNames(), QStringList{added});
        const Package reopened = formats::testing::openPackage(saved.package);
        EXPECT_EQ(reopened.readBytes(added), PptxCharts::workbook(model));
        const QString rels = QString::fromUtf8(reopened.readBytes(QStringLiteral("ppt/charts/_rels/chart1.xml.rels")));
        // The old relationship stays in place and the new one gets the next id, rId2.
        EXPECT_TRUE(rels.contains(QStringLiteral("Id=\"rId1\""))) << qPrintable(rels);
        // The target is relative to the folder of the chart part: from ppt/charts one step up and
        // into embeddings.
        EXPECT_TRUE(rels.contains(QStringLiteral("Id=\"rId2\" Type=\"") + kPackageType
                                  + QStringLiteral("\" Target=\"../embeddings/Microsoft_Excel_Worksheet2.xlsx\"")))
            << qPrintable(rels);
        // The reference in the chart must follow to rId2. It keeps its autoUpdate child and its
        // place as the last element of chartSpace.
        EXPECT_TRUE(saved.chart.contains(QStringLiteral("<c:externalData r:id=\"rId2\"><c:autoUpdate val=\"0\"/>"
                                                        "</c:externalData></c:chartSpace>")));
        const QString types = QString::fromUtf8(reopened.readBytes(QStringLiteral("[Content_Types].xml")));
        // A second Default entry for the same extension would make the content types invalid, so
        // the patcher must notice one that is already declared.
        EXPECT_EQ(types.count(QStringLiteral("Extension=\"xlsx\"")), 1) << qPrintable(types);
        EXPECT_EQ(saved.reread, model);
    }
}

TEST(PptxPatchCharts, ABrokenChartPartRefusesWithItsReason)
{
    // The deck is read from a sound part; the package saved into holds another.
    struct Case {
        const char* reason;
        ChartSpec spec;
    };
    // Adds a line group after the bar group. The result is a combination chart with two groups in
    // one plot area, which the patcher turns down with the reason given in the first case.
    ChartSpec combined;
    combined.groups += "<c:lineChart><c:grouping val=\"standard\"/><c:axId val=\"11\"/><c:axId val=\"22\"/>"
                       "</c:lineChart>";
    ChartSpec flat;
    flat.plotArea = false;
    for (const Case& c : {Case{"Too many elements", combined}, Case{"plotArea", flat}}) {
        SCOPED_TRACE(c.reason);
        // The anchors, the old presentation and the diff come from the sound deck, while the
        // patcher works on the other package. Both come from the same fixture and differ only in
        // the chart part, so the slide's anchors still fit.
        PptxOpenedDeck opened(chartFixture().bytes());
        Package other = formats::testing::openPackage(chartFixture(c.spec).bytes());
        ChartModel model = *chartOf(opened.presentation())->model();
        model.series[0].values[0] = 9;
        const model::Presentation current = withChart(opened.presentation(), model);
        PptxPatcher patcher(other, opened.document.anchors, opened.presentation(), current,
                            formats::testing::diffOf(opened.presentation(), current), {});
        // Written out as try and catch, not as an expected throw, because the reason and the
        // entity id in the exception are part of what is tested.
        try {
            (void)patcher.patch();
            // Reached only when patch returns normally. Without it, a chart that was patched by
            // mistake would pass unnoticed.
            ADD_FAILURE() << "no refusal";
        } catch (const PptxPatchUnsupported& refusal) {
            EXPECT_EQ(refusal.reason(), QString::fromLatin1(c.reason));
            EXPECT_EQ(refusal.entityId(), chartOf(current)->id());
        }
    }
    // A frame whose relationship names no part.
    PptxPackageFixture fixture = chartFixture();
    // chartFixture adds the chart relationship to the slide last, so back() is that one. The id
    // still resolves and only its target names a part that does not exist.
    fixture.relationships(PptxPackageFixture::slide(1)).back().target = QStringLiteral("../charts/none.xml");
    PptxOpenedDeck opened(chartFixture().bytes());
    Package other = formats::testing::openPackage(fixture.bytes());
    ChartModel model = *chartOf(opened.presentation())->model();
    // This round changes only the title, which needs no workbook, so the refusal has to come from
    // looking up the chart part itself.
    model.title = QStringLiteral("New");
    const model::Presentation current = withChart(opened.presentation(), model);
    PptxPatcher patcher(other, opened.document.anchors, opened.presentation(), current,
                        formats::testing::diffOf(opened.presentation(), current), {});
    try {
        (void)patcher.patch();
        ADD_FAILURE() << "no refusal";
    } catch (const PptxPatchUnsupported& refusal) {
        EXPECT_EQ(refusal.reason(), QStringLiteral("chartPart"));
    }
}

TEST(PptxPatchCharts, TitlesAreRetextedInTheirOwnRunOrRemoved)
{
    PptxOpenedDeck opened(chartFixture().bytes());
    ChartModel model = *chartOf(opened.presentation())->model();
    // The blanks around the title test the trimming: the part is expected to hold Sales, not the
    // padded text. That is why only the title is compared after reading back and not the whole
    // model, which still has the blanks.
    model.title = QStringLiteral("  Sales  ");
    Saved saved = save(opened, model);
    EXPECT_EQ(saved.edit.replacedNames(), QStringList{kChart}); // the data did not change
    // The first run keeps its language, size, weight and font and takes the whole new text. The
    // second run and the second paragraph must go, or parts of the old title would trail behind
    // the new one.
    EXPECT_TRUE(saved.chart.contains(
        QStringLiteral("<c:title><c:tx><c:rich><a:bodyPr/><a:p><a:r><a:rPr lang=\"fi-FI\" sz=\"2400\" b=\"1\">"
                       "<a:latin typeface=\"Foo\"/></a:rPr><a:t>Sales</a:t></a:r></a:p></c:rich></c:tx>")))
        << qPrintable(saved.chart);
    EXPECT_EQ(saved.reread.title, QStringLiteral("Sales"));

    model.title = std::nullopt;
    // Starts again from the deck as opened, so this removes the original title and not Sales.
    saved = save(opened, model);
    EXPECT_FALSE(saved.chart.contains(QStringLiteral("<c:title>")));
    // Taking out the title element is not enough. With autoTitleDeleted left at 0 an application
    // may show an automatic title, such as the name of a lone series, so the flag has to change to
    // 1.
    EXPECT_TRUE(saved.chart.contains(QStringLiteral("<c:autoTitleDeleted val=\"1\"/>")));
    EXPECT_FALSE(saved.reread.title);
}

TEST(PptxPatchCharts, ATitleOfOnlyAFieldGetsAPlainRun)
{
    ChartSpec spec;
    spec.title = "<c:title><c:tx><c:rich><a:bodyPr/><a:p><a:fld id=\"{A0000000-0000-0000-0000-000000000001}\" "
                 "type=\"slidenum\"><a:t>1</a:t></a:fld><a:endParaRPr lang=\"en-US\"/></a:p></c:rich></c:tx>"
                 "</c:title>";
    PptxOpenedDeck opened(chartFixture(spec).bytes());
    ChartModel model = *chartOf(opened.presentation())->model();
    model.title = QStringLiteral("New");
    const Saved saved = save(opened, model);
    // A field has no run whose formatting could be reused, so the new run comes without rPr. The
    // field is dropped, and endParaRPr must remain the last element of the paragraph.
    EXPECT_TRUE(saved.chart.contains(QStringLiteral("<c:title><c:tx><c:rich><a:bodyPr/><a:p><a:r><a:t>New</a:t></a:r>"
                                                    "<a:endParaRPr lang=\"en-US\"/></a:p></c:rich></c:tx></c:title>")))
        << qPrintable(saved.chart);
    EXPECT_EQ(saved.reread.title, QStringLiteral("New"));
}

TEST(PptxPatchCharts, DataLabelsReplaceTheGroupsAndDropEverySeriesOwn)
{
    ChartSpec spec;
    // The labels go in just before the categories, where the schema wants them, and only in the
    // first series. They say showVal 0, the opposite of what the test then asks for the whole
    // chart.
    spec.groups = barGroup(seriesXml(0, "North", {"1", "2", "3"}).replace(
                               "<c:cat>", "<c:dLbls><c:showVal val=\"0\"/></c:dLbls><c:cat>")
                           + seriesXml(1, "South", {"4", "5", "6"}));
    PptxOpenedDeck opened(chartFixture(spec).bytes());
    ChartModel model = *chartOf(opened.presentation())->model();
    model.dataLabels.showValue = true;
    const Saved saved = save(opened, model);
    // One element in total means that the series lost its own labels when the group got new ones.
    // Left in place, the series' showVal of 0 would override the group's setting and North would
    // show no values.
    EXPECT_EQ(saved.chart.count(QStringLiteral("<c:dLbls>")), 1) << qPrintable(saved.chart);
    // The group's labels belong after the last series, which this pair of adjacent tags proves.
    EXPECT_TRUE(saved.chart.contains(QStringLiteral("</c:ser><c:dLbls>")));
    EXPECT_TRUE(saved.chart.contains(QStringLiteral("<c:showVal val=\"1\"/>")));
    EXPECT_EQ(saved.reread, model);
}

TEST(PptxPatchCharts, ALineSeriesRecolouredKeepsItsWidthAndDash)
{
    const QByteArray line = "<a:ln w=\"38100\" cap=\"rnd\"><a:solidFill><a:srgbClr val=\"00FF00\"/></a:solidFill>"
                            "<a:prstDash val=\"dash\"/><a:round/></a:ln>";
    ChartSpec spec;
    QByteArray series = seriesXml(0, "North", {"1", "2", "3"});
    // Swaps fill and outline for the line above and takes out invertIfNegative, which belongs to
    // bars and is not allowed in a line series.
    series.replace(kGradient + kOutline, line).replace("<c:invertIfNegative val=\"0\"/>", "");
    spec.groups = "<c:lineChart><c:grouping val=\"standard\"/><c:varyColors val=\"0\"/>" + series
        + "<c:marker val=\"1\"/><c:axId val=\"11\"/><c:axId val=\"22\"/></c:lineChart>";
    PptxOpenedDeck opened(chartFixture(spec).bytes());
    ChartModel model = *chartOf(opened.presentation())->model();
    ASSERT_EQ(model.type, ChartType::line);
    model.series[0].color = model::FixedColor::make(0xFF0000);
    const Saved saved = save(opened, model);
    // For a line the colour lives inside the outline, so only the fill within a:ln may change from
    // 00FF00 to FF0000, with no separate shape fill added. The fixture's series has no marker
    // element, yet one with the symbol none is expected right after the shape properties.
    EXPECT_TRUE(saved.chart.contains(QStringLiteral("<c:spPr><a:ln w=\"38100\" cap=\"rnd\"><a:solidFill><a:srgbClr "
                                                    "val=\"FF0000\"/></a:solidFill><a:prstDash val=\"dash\"/>"
                                                    "<a:round/></a:ln></c:spPr><c:marker><c:symbol val=\"none\"/>")))
        << qPrintable(saved.chart);
    EXPECT_EQ(saved.reread, model);
}

TEST(PptxPatchCharts, PieSlicesAreRewrittenWhenTheirColoursOrCountChange)
{
    // One dPt per slice with idx 0 to 2. The explosion of 7 serves as a trace: it stays where the
    // slice markup is kept and vanishes where the slices are written anew.
    QByteArray points;
    for (int i = 0; i < 3; ++i)
        points += "<c:dPt><c:idx val=\"" + QByteArray::number(i) + "\"/><c:bubble3D val=\"0\"/><c:explosion "
                  "val=\"7\"/></c:dPt>";
    ChartSpec spec;
    QByteArray series = seriesXml(0, "North", {"1", "2", "3"});
    // The points take the place of invertIfNegative, which a pie series does not have and which
    // happens to stand where dPt belongs, before the categories.
    series.replace("<c:invertIfNegative val=\"0\"/>", points);
    spec.groups = "<c:pieChart><c:varyColors val=\"1\"/>" + series + "<c:firstSliceAng val=\"0\"/></c:pieChart>";
    PptxOpenedDeck opened(chartFixture(spec).bytes());
    ChartModel model = *chartOf(opened.presentation())->model();
    ASSERT_EQ(model.type, ChartType::pie);

    // A new value count: every slice is written anew, the explosions go.
    ChartModel grown = model;
    // Category and value are added together so that both lists stay the same length, four each.
    grown.categories.push_back(QStringLiteral("d"));
    grown.series[0].values.push_back(4.0);
    const Saved more = save(opened, grown);
    // Four values need four slices. With the three old ones kept, the new slice would have no
    // entry of its own.
    EXPECT_EQ(more.chart.count(QStringLiteral("<c:dPt>")), 4);
    EXPECT_FALSE(more.chart.contains(QStringLiteral("<c:explosion val=\"7\"/></c:dPt>")));
    EXPECT_EQ(more.reread, grown);

    // Only a series-wide change: the slices keep their own markup.
    ChartModel renamed = model;
    // A title says nothing about slices, so all three must come through with their explosions.
    renamed.title = QStringLiteral("Shares");
    const Saved same = save(opened, renamed);
    EXPECT_EQ(same.chart.count(QStringLiteral("<c:explosion val=\"7\"/></c:dPt>")), 3);
    EXPECT_EQ(same.reread, renamed);
}

TEST(PptxPatchCharts, TheLegendHidesIntoItsExtensionAndComesBackWithoutLayout)
{
    PptxOpenedDeck opened(chartFixture().bytes());
    ChartModel model = *chartOf(opened.presentation())->model();
    ASSERT_TRUE(model.legendVisible);
    model.legendVisible = false;
    // The position changes in the same edit that hides the legend. The hidden state must therefore
    // record the new place, top, and not the one from the old legend element.
    model.legendPosition = model::LegendPosition::top;
    Saved hidden = save(opened, model);
    EXPECT_FALSE(hidden.chart.contains(QStringLiteral("<c:legend>")));
    // With the legend element gone, nothing standard in the part is left to hold the position. It
    // is stored in an extension, exactly one, so that the model reads back in full.
    EXPECT_EQ(hidden.chart.count(PptxCharts::kLegendExtensionUri), 1);
    EXPECT_TRUE(hidden.chart.contains(QStringLiteral("<c:extLst>") + QString::fromUtf8(kForeignExt)
                                      + QStringLiteral("<c:ext uri=\"") + PptxCharts::kLegendExtensionUri));
    // The position is written with the same short code that legendPos uses, t for top.
    EXPECT_TRUE(hidden.chart.contains(QStringLiteral("pos=\"t\"")));
    EXPECT_EQ(hidden.reread, model);

    // Shown again from the hidden state: the extension goes, a legend comes.
    PptxOpenedDeck second(hidden.package);
    model.legendVisible = true;
    const Saved shown = save(second, model);
    // If the extension stayed behind beside a real legend, the part would describe the legend
    // twice, once as hidden.
    EXPECT_FALSE(shown.chart.contains(PptxCharts::kLegendExtensionUri));
    EXPECT_TRUE(shown.chart.contains(QString::fromUtf8(kForeignExt)));
    EXPECT_TRUE(shown.chart.contains(QStringLiteral("<c:legend><c:legendPos val=\"t\"/>")));
    EXPECT_EQ(shown.reread, model);

    // Moved while shown: the position changes and the manual layout goes.
    ChartModel moved = *chartOf(opened.presentation())->model();
    moved.legendPosition = model::LegendPosition::bottom;
    const Saved bottom = save(opened, moved);
    // The overlay element that followed the layout is kept, so the legend is edited in place and
    // only the layout is cut out of it.
    EXPECT_TRUE(bottom.chart.contains(QStringLiteral("<c:legend><c:legendPos val=\"b\"/><c:overlay val=\"0\"/>"
                                                     "</c:legend>")))
        << qPrintable(bottom.chart);
    EXPECT_EQ(bottom.reread, moved);
}

TEST(PptxPatchCharts, SeriesAreAddedAfterTheLastAndRemovedFromTheEnd)
{
    ChartSpec spec;
    // South gets idx 5 but keeps order 1. The gap makes it visible whether a new series takes its
    // idx from the highest one in use or simply from the number of series.
    spec.groups = barGroup(seriesXml(0, "North", {"1", "2", "3"}) + seriesXml(1, "South", {"4", "5", "6"}).replace(
                                                                         "<c:idx val=\"1\"/>", "<c:idx val=\"5\"/>"));
    PptxOpenedDeck opened(chartFixture(spec).bytes());
    ChartModel model = *chartOf(opened.presentation())->model();
    model::ChartSeries third;
    third.name = QStringLiteral("East");
    third.values = {7.0, 8.0, 9.0};
    model.series.push_back(third);
    const Saved grown = save(opened, model);
    EXPECT_EQ(grown.reread, model);
    // Finds the last series by requiring the gapWidth element right after its closing tag. The
    // lookahead forbids another opening c:ser on the way, or the match would begin at the first
    // series and capture that one's numbers.
    const QRegularExpression lastSeries(QStringLiteral("<c:ser><c:idx val=\"(\\d+)\"/><c:order val=\"(\\d+)\"/>"
                                                       "(?:(?!<c:ser>).)*</c:ser><c:gapWidth"));
    const auto match = lastSeries.match(grown.chart);
    ASSERT_TRUE(match.hasMatch()) << qPrintable(grown.chart);
    // The highest idx in use is 5, so the new series gets 6. Its order only continues the sequence
    // 0, 1 and becomes 2.
    EXPECT_EQ(match.captured(1), QStringLiteral("6"));
    EXPECT_EQ(match.captured(2), QStringLiteral("2"));
    EXPECT_EQ(grown.chart.count(QString::fromUtf8(kSeriesExt)), 2); // the kept series keep their own markup

    ChartModel shrunk = *chartOf(opened.presentation())->model();
    // North is erased from the front of the model, so the one series element that remains must
    // carry South's name, whichever of the two elements is dropped.
    shrunk.series.erase(shrunk.series.begin());
    const Saved small = save(opened, shrunk);
    EXPECT_EQ(small.chart.count(QStringLiteral("<c:ser>")), 1);
    EXPECT_TRUE(small.chart.contains(QStringLiteral("<c:v>South</c:v>")));
    EXPECT_FALSE(small.chart.contains(QStringLiteral("<c:v>North</c:v>")));
    EXPECT_EQ(small.reread, shrunk);
}

TEST(PptxPatchCharts, GroupingSetsOverlapAndTheValueAxisFormat)
{
    PptxOpenedDeck opened(chartFixture().bytes());
    ChartModel model = *chartOf(opened.presentation())->model();
    // Grouping reaches further than its own element. Stacked bars need an overlap of 100 to stand
    // on top of each other, here in place of -27, and the value axis has to show percentages.
    model.grouping = model::ChartGrouping::percentStacked;
    const Saved stacked = save(opened, model);
    EXPECT_TRUE(stacked.chart.contains(QStringLiteral("<c:grouping val=\"percentStacked\"/>")));
    EXPECT_TRUE(stacked.chart.contains(QStringLiteral("<c:overlap val=\"100\"/>")));
    EXPECT_TRUE(stacked.chart.contains(QStringLiteral("<c:numFmt formatCode=\"0%\" sourceLinked=\"1\"/>")));
    EXPECT_EQ(stacked.reread, model);

    // Continues from the stacked package, so this is the way back from a file that already holds
    // the overlap of 100.
    PptxOpenedDeck second(stacked.package);
    model.grouping = model::ChartGrouping::clustered;
    const Saved back = save(second, model);
    EXPECT_TRUE(back.chart.contains(QStringLiteral("<c:grouping val=\"clustered\"/>")));
    // The overlap is removed, not set back to -27: that number is not in the stacked file any
    // more. Kept at 100, it would draw the clustered bars over each other.
    EXPECT_FALSE(back.chart.contains(QStringLiteral("<c:overlap")));
    EXPECT_EQ(back.reread, model);
}

TEST(PptxPatchCharts, AxesTakeScaleGridlinesAndTitlesInPlace)
{
    PptxOpenedDeck opened(chartFixture().bytes());
    ChartModel model = *chartOf(opened.presentation())->model();
    // Edits of both axes are made in one save, so each change must land in its own axis: the first
    // three in valAx with id 22, the last in catAx with id 11.
    model.valueAxis.minimum = 2.0;
    model.valueAxis.gridLines = false;
    model.valueAxis.title = QStringLiteral("Euros");
    model.categoryAxis.visible = false;
    const Saved saved = save(opened, model);
    // The scaling is created between axId and delete, where the schema puts it, with an
    // orientation ahead of the minimum. The title follows axPos, where the gridlines stood before
    // they were switched off.
    EXPECT_TRUE(saved.chart.contains(QStringLiteral("<c:valAx><c:axId val=\"22\"/><c:scaling><c:orientation "
                                                    "val=\"minMax\"/><c:min val=\"2\"/></c:scaling><c:delete val=\"0\"/>"
                                                    "<c:axPos val=\"l\"/><c:title>")))
        << qPrintable(saved.chart);
    EXPECT_FALSE(saved.chart.contains(QStringLiteral("<c:majorGridlines")));
    EXPECT_TRUE(saved.chart.contains(QStringLiteral("<c:axPos val=\"b\"/>")));
    // Hiding an axis sets its delete flag and leaves the element in the part. The value axis is
    // checked above to still have 0, so this 1 belongs to the category axis.
    EXPECT_TRUE(saved.chart.contains(QStringLiteral("<c:delete val=\"1\"/>")));
    EXPECT_EQ(saved.reread, model);
}

TEST(PptxPatchCharts, ANewTypeReplacesGroupsAndAxesOnly)
{
    PptxOpenedDeck opened(chartFixture().bytes());
    ChartModel model = *chartOf(opened.presentation())->model();
    model.type = ChartType::pie;
    // Cut to a single series because a pie shows just one. South disappears with the bar group.
    model.series.resize(1);
    const Saved saved = save(opened, model);
    EXPECT_FALSE(saved.chart.contains(QStringLiteral("<c:barChart>")));
    EXPECT_FALSE(saved.chart.contains(QStringLiteral("<c:catAx>")));
    EXPECT_FALSE(saved.chart.contains(QStringLiteral("<c:valAx>")));
    // These two checks look at the seams: the plot area's own layout directly before the new
    // group, and its spPr directly after. Nothing of the old axes may remain in between.
    EXPECT_TRUE(saved.chart.contains(QStringLiteral("</c:manualLayout></c:layout><c:pieChart>")));
    EXPECT_TRUE(saved.chart.contains(QStringLiteral("</c:pieChart><c:spPr><a:noFill/></c:spPr></c:plotArea>")));
    EXPECT_EQ(saved.reread, model);
}

TEST(PptxPatchCharts, NewChartsTakeTheFirstFreePartsEachWithItsWorkbook)
{
    PptxOpenedDeck opened(chartFixture().bytes());
    const model::Presentation& base = opened.presentation();
    const Ref<model::Slide> slide = base.slides().at(0);
    ChartModel model = *chartOf(base)->model();
    model.title = QStringLiteral("Fresh");
    // Makes a chart object under the given id with the slide as its parent. Both new charts get
    // equal copies of one model, so the parts must be kept apart by entity, not by content.
    const auto chart = [&](const QString& id) {
        return model::makeRef<ChartObject>(id, model::testing::real::baseIn(slide->id()),
                                           model::makeRef<ChartModel>(model));
    };
    // The new ids are listed in the slide's children and the objects are added to the entities as
    // well. Both are needed to place a new object on a slide.
    QStringList children = slide->children();
    children << QStringLiteral("n1") << QStringLiteral("n2");
    std::vector<model::EntityRef> entities;
    for (const model::EntityRef& entity : base.entities())
        entities.push_back(entity->id() == slide->id() ? slide->withChildren(children) : entity);
    entities.push_back(chart(QStringLiteral("n1")));
    entities.push_back(chart(QStringLiteral("n2")));
    PptxPatcher patcher = opened.patcher(model::Presentation::fromEntities(entities));
    const PackageEdit edit = patcher.patch();
    const QStringList added = edit.addedNames();
    // Number 1 is taken for chart and workbook alike, so the two new charts get 2 and 3 of each.
    // The relationships part is expected along with the new chart, since it links to the workbook.
    for (const char* name : {"ppt/charts/chart2.xml", "ppt/charts/chart3.xml", "ppt/charts/_rels/chart2.xml.rels",
                             "ppt/embeddings/Microsoft_Excel_Worksheet2.xlsx",
                             "ppt/embeddings/Microsoft_Excel_Worksheet3.xlsx"})
        EXPECT_TRUE(added.contains(QString::fromLatin1(name))) << name << " in " << qPrintable(added.join(u' '));

    PptxOpenedDeck again(committedPackage(edit));
    int charts = 0;
    for (const auto& object : again.presentation().objectsOf(*again.presentation().slides().at(0))) {
        if (!object->is<ChartObject>())
            continue;
        ++charts;
        // The title tells the new charts from the one already in the deck, whose model is not
        // expected to equal this one.
        if (object->as<ChartObject>().model()->title == QStringLiteral("Fresh")) {
            EXPECT_EQ(*object->as<ChartObject>().model(), model);
        }
    }
    // One chart from the fixture and two new ones. The count also catches a chart that came back
    // as something else, which the loop would merely skip.
    EXPECT_EQ(charts, 3);
}

namespace {

// The deck with every object of its first slide copied beside it, as duplicate
// and paste make them: fresh ids, the same models.
std::optional<model::Presentation> withObjectsCopied(const model::Presentation& p)
{
    const Ref<model::Slide> slide = p.slides().at(0);
    const QStringList objects = slide->children();
    // Without objects there is nothing to copy. The callers assert on the result, so such a deck
    // fails a test and does not pass it emptily.
    if (objects.isEmpty())
        return std::nullopt;
    // A fixed seed makes the ids the same on each run, so a failure can be repeated.
    const auto ids = model::RandomIdSource::seeded(11);
    const model::ObjectCopy copy = model::ObjectOps::copy(p, objects, slide->id(), *ids);
    QStringList children = slide->children();
    std::vector<model::EntityRef> entities;
    for (const model::EntityRef& entity : p.entities())
        entities.push_back(entity);
    for (const auto& object : copy.objects) {
        // Only copies placed directly on the slide go into its child list. A copy with another
        // parent is reached through that parent and would be listed twice if it were added here
        // too.
        if (object->base().parentId == slide->id())
            children << object->id();
        entities.push_back(object);
    }
    // The slide is swapped last, once the child list is complete. It keeps its position among the
    // entities.
    for (auto& entity : entities) {
        if (entity->id() == slide->id())
            entity = slide->withChildren(children);
    }
    return model::Presentation::fromEntities(entities);
}

// Counts by walking the range from objectsUnder. The cast to void is there only because the loop
// variable is otherwise unused.
int objectsOnFirstSlide(const model::Presentation& p)
{
    int count = 0;
    for (const auto& object : p.objectsUnder(*p.slides().at(0))) {
        (void)object;
        ++count;
    }
    return count;
}

int chartsOnFirstSlide(const model::Presentation& p)
{
    int count = 0;
    for (const auto& object : p.objectsUnder(*p.slides().at(0)))
        count += object->is<ChartObject>() ? 1 : 0;
    return count;
}

// The other way of saving: a package generated from the model alone, with no original to draw on,
// zipped in memory and read again. The media lookup answers nullopt for every item, so this suits
// decks that can do without their media.
model::Presentation generatedAndReread(const model::Presentation& p)
{
    const auto noMedia = [](const model::MediaItem&) -> std::optional<QByteArray> { return std::nullopt; };
    const CodecGenerated generated = PptxGenerator(p, noMedia, std::nullopt).generate();
    MemoryByteSink sink;
    ZipWriter::write(generated.entries, sink);
    Package package = formats::testing::openPackage(sink.takeBytes());
    return PptxReader::read(package).presentation;
}

// Copied charts must come back from both ways of saving with every object of the
// slide, each copy a chart again.
void checkCopiedCharts(const QByteArray& bytes)
{
    PptxOpenedDeck opened(bytes);
    const std::optional<model::Presentation> current = withObjectsCopied(opened.presentation());
    ASSERT_TRUE(current);
    const int objects = objectsOnFirstSlide(*current);
    const int charts = chartsOnFirstSlide(*current);
    // Guards against a copy that did nothing, in which case all counts below would agree without
    // proving anything. For the fixture the count goes from 1 to 2.
    ASSERT_GT(objects, objectsOnFirstSlide(opened.presentation()));

    // Saving in place is compared by objects and by charts: a copy that came back as a different
    // kind of object would leave the first number right and the second too low.
    PptxPatcher patcher = opened.patcher(*current);
    PptxOpenedDeck patched(committedPackage(patcher.patch()));
    EXPECT_EQ(objectsOnFirstSlide(patched.presentation()), objects) << "saved in place";
    EXPECT_EQ(chartsOnFirstSlide(patched.presentation()), charts) << "saved in place";

    const model::Presentation generated = generatedAndReread(*current);
    EXPECT_EQ(objectsOnFirstSlide(generated), objects) << "saved as new";
    EXPECT_EQ(chartsOnFirstSlide(generated), charts) << "saved as new";
}

} // namespace

TEST(PptxPatchCharts, CopiedChartsSaveWithTheirSlide)
{
    checkCopiedCharts(chartFixture().bytes());
}

// The shared corpus deck whose first slide holds only charts the model keeps
// as foreign objects: their copies are written in place, and a new package
// names every one it leaves out.
TEST(PptxPatchCharts, CopiedKeptChartsSaveOrAreReportedLost)
{
    int decks = 0;
    for (const QString& path : formats::testing::pptxCorpusFiles()) {
        // Picks the deck by the end of its file name, so a prefix in the corpus does not matter.
        // Other files are passed over, and without a match the test is skipped at the end.
        if (!QFileInfo(path).fileName().endsWith(QStringLiteral("cht-chart-props.pptx")))
            continue;
        SCOPED_TRACE(path.toStdString());
        ++decks;
        // As the application saves: in place through the worker, and as a new
        // package written with the media of the open one.
        formats::installFormatCodecs();
        QTemporaryDir out;
        ASSERT_TRUE(out.isValid());
        // Each way of saving gets its own actor and output file, so the second round starts from
        // the corpus deck and not from the result of the first.
        for (const bool inPlace : {true, false}) {
            SCOPED_TRACE(inPlace ? "saved in place" : "saved as new");
            auto actor = DocumentActor::spawn();
            // The result arrives through a future, and get waits for it. The actor must stay alive
            // until the save below, since it is the one that holds the open document.
            const model::Presentation opened = actor->open(path).result.get().presentation;
            const std::optional<model::Presentation> current = withObjectsCopied(opened);
            ASSERT_TRUE(current);
            const QString saved = QDir(out.path()).filePath(inPlace ? QStringLiteral("a.pptx") : QStringLiteral("b.pptx"));
            // The actor is handed a diff against the presentation it opened, and both ways of
            // saving start from that same diff.
            const model::PresentationDiff diff = formats::testing::diffOf(opened, *current);
            const SaveResult result =
                inPlace ? actor->save(CodecSaveRequest{diff, {}, {}, {}}, saved).result.get()
                        : actor->convert(saved, CodecConvertRequest{QStringLiteral("pptx"), diff, {}, {}}).result.get();
            // A new package cannot hold kept objects without a picture to stand
            // for them: each one left out must be named as lost.
            std::set<QString> lost;
            // Losses are optional, and none reported counts as an empty list. Only those naming an
            // object that exists in the edited deck are taken, and the set counts an object once
            // even if several losses name it, because the size enters the sum below.
            for (const CodecLoss& loss : result.losses.value_or(std::vector<CodecLoss>{}))
                if (loss.entityId && current->find<model::SlideObject>(*loss.entityId))
                    lost.insert(*loss.entityId);
            if (inPlace) {
                // In place the original parts are still at hand, so no object may be given up.
                EXPECT_TRUE(lost.empty());
            }
            // A fresh actor reads the saved file, so the count comes from the disk and not from
            // what the saving actor remembers.
            auto reader = DocumentActor::spawn();
            const model::Presentation reopened = reader->open(saved).result.get().presentation;
            // Each object is either in the file or named as lost. With 4 objects after copying, a
            // new package may hold 0 and report 4, but holding 2 and reporting 1 would mean that
            // one vanished silently.
            EXPECT_EQ(objectsOnFirstSlide(reopened) + int(lost.size()), objectsOnFirstSlide(*current));
        }
    }
    if (decks == 0)
        GTEST_SKIP() << "no shared corpus";
}

// Runs the value edit over real decks. Files that cannot be opened and decks whose first chart has
// no value to change are passed over, so the number patched is printed at the end.
TEST(PptxPatchCharts, CorpusChartsTakeAValueEditInPlace)
{
    int patched = 0;
    for (const QString& path : formats::testing::pptxCorpusFiles()) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = file.readAll();
        PptxOpenedDeck opened(bytes);
        const Ref<ChartObject> chart = chartOf(opened.presentation());
        if (!chart || chart->model()->series.empty() || chart->model()->series[0].values.empty())
            continue;
        SCOPED_TRACE(path.toStdString());
        ChartModel model = *chart->model();
        // Adding 1 makes sure that the value differs from the old one: 3 becomes 4, and a blank
        // point counts as 0 and becomes 1.
        model.series[0].values[0] = model.series[0].values[0].value_or(0) + 1;
        const model::Presentation current = edited(opened.presentation(), {chart->withModel(model::makeRef<ChartModel>(model))});
        PptxPatcher patcher = opened.patcher(current);
        const PackageEdit edit = patcher.patch();
        PptxOpenedDeck again(committedPackage(edit));
        // Looked up by id because a real deck may hold several charts. This also relies on the
        // reader giving the chart the same id after the save.
        const auto reread = again.presentation().find<ChartObject>(chart->id());
        ASSERT_TRUE(reread);
        EXPECT_EQ(*reread->model(), model);
        // Only the chart part and its workbook change; every other entry keeps its bytes.
        for (const QString& name : edit.replacedNames())
            EXPECT_TRUE(name.startsWith(QStringLiteral("ppt/charts/")) || name.startsWith(QStringLiteral("ppt/embeddings/"))
                        || name == QStringLiteral("[Content_Types].xml") || name.contains(QStringLiteral("_rels/chart")))
                << name.toStdString();
        ++patched;
    }
    std::cout << "corpus decks with a chart patched: " << patched << "\n";
    // A run in which nothing was patched is reported as skipped, so that it is not mistaken for a
    // pass.
    if (patched == 0)
        GTEST_SKIP() << "no corpus deck with a chart";
}

} // namespace pptx_patch_charts_test
