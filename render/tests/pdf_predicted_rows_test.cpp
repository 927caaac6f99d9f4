/*
 * Builds synthetic RGBA pictures in memory and checks how PdfDocument turns their colour into a
 * PDF stream, either as PNG-predicted rows or as plain deflated samples. The expected samples come
 * from stripping alpha off the same pixels, and a small decoder written here undoes the row
 * filters, so the encoder is not checked against itself. The last test sends a picture through the
 * whole writer and lets qpdf decode the result.
 */
#include "model/base/worker_pool.h"
#include "render/drawlist/draw_image.h"
#include "render/pdf/pdf_document.h"
#include "render/pdf/pdf_predicted_rows.h"
#include "render/pdf/pdf_writer.h"
#include "render/tests/pdf_test_support.h"

#include <QProcess>
#include <QRegularExpression>

#include <cstdlib>
#include <random>

namespace pdf_predicted_rows_test {

using namespace pellavo::render;
using namespace pdf_test_support;
using pellavo::model::Box;

namespace {

// A photograph's kind of pixels: smooth shading under noise, and an edge of
// transparent pixels round it as a cut-out picture has.
QByteArray photograph(int w, int h, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> noise(-12, 12);
    QByteArray rgba(qsizetype(w) * h * 4, Qt::Uninitialized);
    uint8_t* p = reinterpret_cast<uint8_t*>(rgba.data());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x, p += 4) {
            // Integer division sets the margins: at 839x1024 the first 83 columns and 85 rows are
            // clear. Clear pixels draw no noise, so changing the margin shifts the random sequence
            // for the pixels after it.
            const bool outside = x < w / 10 || y < h / 12;
            const int base[3] = {60 + 150 * x / w, 40 + 120 * y / h, 200 - 100 * (x + y) / (w + h)};
            for (int k = 0; k < 3; ++k)
                p[k] = outside ? 0 : uint8_t(std::clamp(base[k] + noise(random), 0, 255));
            p[3] = outside ? 0 : 255;
        }
    return rgba;
}

// A drawn picture: diagonal bands of a few flat colours.
QByteArray drawing(int w, int h)
{
    static const uint8_t colours[3][3] = {{120, 10, 210}, {240, 120, 80}, {90, 230, 220}};
    QByteArray rgba(qsizetype(w) * h * 4, Qt::Uninitialized);
    uint8_t* p = reinterpret_cast<uint8_t*>(rgba.data());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x, p += 4) {
            // One colour runs 90 rows down or 450 columns across, and each row down moves the edge
            // 5 pixels left: on row 0 the second colour starts at x = 450, on row 1 at x = 445.
            const uint8_t* c = colours[((x / 5 + y) / 90) % 3];
            p[0] = c[0];
            p[1] = c[1];
            p[2] = c[2];
            p[3] = 255;
        }
    return rgba;
}

QByteArray colourOf(const QByteArray& rgba)
{
    QByteArray rgb;
    rgb.reserve(rgba.size() / 4 * 3);
    for (qsizetype i = 0; i < rgba.size(); i += 4)
        rgb.append(rgba.constData() + i, 3);
    return rgb;
}

// The order of the comparisons settles ties: left, then above, then upper left, as PNG requires.
// With a = 6, b = 12, c = 10, p is 8 and the distances are 2, 4 and 2, so a wins over c.
int paeth(int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : (pb <= pc ? b : c);
}

// The samples of rows predicted as PNG predicts them (any of its five filters),
// undone as a reader undoes them.
QByteArray unpredicted(const QByteArray& rows, int width, int colors)
{
    const int n = width * colors;
    QByteArray out;
    // The first row has nothing above it, and PNG predicts it from zeros.
    std::vector<uint8_t> up(static_cast<size_t>(n), 0);
    std::vector<uint8_t> row(static_cast<size_t>(n));
    for (qsizetype at = 0; at < rows.size(); at += n + 1) {
        EXPECT_LE(at + n + 1, rows.size()) << "a row cut short";
        // EXPECT_LE records the failure but lets the loop go on, so this break is what prevents
        // reading past the end.
        if (at + n + 1 > rows.size())
            break;
        const int filter = uint8_t(rows[at]);
        EXPECT_LE(filter, 4);
        for (int i = 0; i < n; ++i) {
            const int r = uint8_t(rows[at + 1 + i]);
            // The left neighbour is the same channel one pixel back, hence `colors` bytes, taken
            // from values already restored in this row.
            const int a = i >= colors ? row[size_t(i - colors)] : 0;
            const int b = up[size_t(i)];
            const int c = i >= colors ? up[size_t(i - colors)] : 0;
            const int predicted = filter == 0 ? 0
                                  : filter == 1 ? a
                                  : filter == 2 ? b
                                  : filter == 3 ? (a + b) / 2
                                                : paeth(a, b, c);
            // The sum wraps modulo 256 as the filters require: a residual of 250 over a prediction
            // of 10 gives 4.
            row[size_t(i)] = uint8_t(r + predicted);
        }
        out.append(reinterpret_cast<const char*>(row.data()), n);
        up = row;
    }
    return out;
}

} // namespace

TEST(PdfPictureStreams, PhotographsColourIsPredictedRowsOfTheSameSamplesInFewerBytes)
{
    pellavo::model::WorkerPool pool(QStringLiteral("test.bands"), 4);
    // The lambda holds the pool by reference, so the pool must outlive each call that is given
    // `lend`.
    const BandThreads lend = [&pool](std::function<void()> job) { return pool.start(std::move(job)); };
    // Sizes whose rows fill bands unevenly, rows wider than the dictionary's
    // window, and a height that leaves a last band of one row.
    const struct {
        // At 25000 pixels a row takes 75001 bytes with its filter byte, more than deflate's
        // 32768-byte window.
        int w, h;
    } sizes[] = {{839, 1024}, {3000, 61}, {1000, 263}, {25000, 8}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(::testing::Message() << size.w << "x" << size.h);
        const QByteArray rgba = photograph(size.w, size.h, unsigned(size.w));
        const QByteArray samples = colourOf(rgba);
        bool predicted = false;
        const QByteArray alone = PdfDocument::rgbStream(size.w, size.h, rgba, {}, &predicted);
        // Stops here on failure, because unpredicted would take ordinary samples for filter bytes.
        ASSERT_TRUE(predicted);
        EXPECT_EQ(unpredicted(inflateStream(alone), size.w, 3), samples);
        EXPECT_LT(alone.size(), pdfDeflate(samples).size()) << "never more bytes than the samples deflated";
        EXPECT_EQ(PdfDocument::rgbStream(size.w, size.h, rgba, lend), alone)
            << "the same stream whichever threads made its bands";
    }
}

TEST(PdfPictureStreams, DrawnAndSmallPicturesKeepTheirSamplesDeflatedAsTheyAre)
{
    const struct {
        QByteArray rgba;
        int w, h;
    } pictures[] = {{drawing(1600, 1200), 1600, 1200}, {photograph(300, 200, 7), 300, 200}};
    for (const auto& picture : pictures) {
        SCOPED_TRACE(::testing::Message() << picture.w << "x" << picture.h);
        // Starts as the opposite of the expected answer, so a call that never sets the flag fails
        // the check.
        bool predicted = true;
        const QByteArray stream = PdfDocument::rgbStream(picture.w, picture.h, picture.rgba, {}, &predicted);
        EXPECT_FALSE(predicted);
        EXPECT_EQ(stream, pdfDeflate(colourOf(picture.rgba)));
    }
    const PdfDocument::RgbaStreams drawn = PdfDocument::rgbaStreams(1600, 1200, pictures[0].rgba);
    EXPECT_FALSE(drawn.rgbPredicted);
}

// Through the writer, read back by another reader: qpdf undoes the predictors
// itself, and must find the picture's own samples under its own mask.
TEST(PdfPictureStreams, ReadersUndoThePredictionsTheFileTells)
{
    if (!canRunTools() || !QFile::exists(kQpdf))
        GTEST_SKIP() << "qpdf is not installed";
    const int w = 839, h = 1024;
    const QByteArray rgba = photograph(w, h, 3);
    PdfJob job;
    DrawImageSpec spec;
    spec.assetId = QStringLiteral("dog");
    spec.width = 100;
    spec.height = 120;
    PdfSlide slide;
    slide.drawList = std::make_shared<DrawList>(Box{0, 0, 200, 150}, std::vector<DrawOpRef>{DrawImage::make(std::nullopt, spec)},
                                                0, QString());
    slide.id = QStringLiteral("s");
    job.slides.push_back(slide);
    job.pages.push_back(PdfPageSpec{200, 150, {PdfPlacedSlide{0, Box{0, 0, 200, 150}}}});
    // The key has to equal the spec's assetId, as the picture has no colour matrix to extend it.
    job.images.emplace(QStringLiteral("dog"), PdfImagePlan{rgba, w, h, PdfImageEncoding::rgba, w, h});
    PdfWriteReport report;
    const QByteArray pdf = writePdf(job, {}, report);
    expectQpdfClean(pdf);

    // Captures the object number, the colour space and the rest of the dictionary line. Colour and
    // mask share one size, so both match; a change in the order of the dictionary's keys would
    // match neither.
    const QRegularExpression image(QStringLiteral("\n(\\d+) 0 obj\n<< /Type /XObject /Subtype /Image /Width 839 /Height "
                                                  "1024 /ColorSpace /Device(RGB|Gray)([^\n]*)"));
    QByteArray colour, alpha;
    QTemporaryDir dir;
    const QString path = pdfFileIn(dir, pdf);
    // Latin-1 maps each byte to one character, so the binary streams in the file cannot upset the
    // search.
    for (auto it = image.globalMatch(QString::fromLatin1(pdf)); it.hasNext();) {
        const auto match = it.next();
        QProcess qpdf;
        qpdf.start(kQpdf, {QStringLiteral("--show-object=") + match.captured(1), QStringLiteral("--filtered-stream-data"), path});
        ASSERT_TRUE(qpdf.waitForFinished(60000));
        const QByteArray samples = qpdf.readAllStandardOutput();
        if (match.captured(2) == QLatin1String("RGB")) {
            EXPECT_TRUE(match.captured(3).contains(
                QStringLiteral("/DecodeParms << /Predictor 15 /Colors 3 /BitsPerComponent 8 /Columns 839 >>")));
            colour = samples;
        } else {
            alpha = samples;
        }
    }
    // Both arrays stay empty if their object was not found, so these comparisons also prove that
    // the colour image and its mask exist.
    EXPECT_EQ(colour, colourOf(rgba));
    QByteArray expectedAlpha;
    for (qsizetype i = 3; i < rgba.size(); i += 4)
        expectedAlpha += rgba[i];
    EXPECT_EQ(alpha, expectedAlpha);
}

} // namespace pdf_predicted_rows_test
