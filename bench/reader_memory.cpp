// reader_memory [--format pptx|odp] [--video MIB] [--text TEXT] SHAPES...
// reader_memory --build pptx|odp SHAPES VIDEO_MIB FILE [TEXT]
// reader_memory --open FILE
//
// What opening a deck of one slide holding SHAPES minimal shapes costs: for
// each count, a child process builds the package into a temporary file, and
// another child opens it through the document worker, as the program does,
// and reports. One tab-separated line per count: the format, the shapes, the
// XML elements they make, the bytes of the package, "ok" or "error: " and the
// reason, the
// objects read, the milliseconds of the open, the resident memory before it
// and the peak of the opening process, in KiB. Building and opening happen in
// processes of their own, so the peak is the open's alone and neither the
// built package nor an earlier count weighs on it.
//
// A PPTX shape is the nine elements of a plain rectangle (p:sp, its
// non-visual properties and a transform); an ODP shape a draw:custom-shape with
// its enhanced geometry, as office programs write rectangles, next to the
// bullet list style they write (characters beyond Latin-1 among them). With --video the
// slide also plays a video of MIB mebibytes, stored in the package as office
// programs store media: the open must not hold its bytes. With --text every
// shape holds a paragraph of TEXT (UTF-8): text in other scripts costs the
// reader more than markup does.
#include "core/network_guard/network_guard.h"
#include "formats/actor/document_actor.h"
#include "formats/actor/pptx_codec.h"
#include "formats/codec/actor_failure.h"
#include "formats/zip/byte_sink.h"
#include "formats/zip/zip_writer.h"
#include "model/base/worker_pool.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace pellavo;

namespace {

// Prefix shared by the relationship types used here; rel() appends a short name such as "slide" or
// "video" to it.
const QByteArray kRelBase = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// Inserts its arguments into the XML as they are, so they must hold no characters that need
// escaping in an attribute.
QByteArray rel(const QByteArray& id, const QByteArray& type, const QByteArray& target)
{
    return "<Relationship Id=\"" + id + "\" Type=\"" + kRelBase + type + "\" Target=\"" + target + "\"/>";
}

// Wraps items, one or more results of rel() joined together, into a complete relationships part.
QByteArray rels(const QByteArray& items)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
           "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        + items + "</Relationships>";
}

// Coordinates that vary, so that the part deflates like a real one (a package
// expanding too far is refused).
struct Scatter {
    // Fixed start value: every new Scatter repeats the same sequence, so runs with equal arguments
    // can be compared.
    uint32_t state = 12345;
    // Returns a value from 0 to range - 1; range must be above zero. The state wraps modulo 2^32
    // as unsigned arithmetic does, and dropping its low 8 bits leaves 24, so values stay below
    // 16777216 and a larger range would never be filled. The first call steps the state from 12345
    // to 87628868, which shifts to 342300; next(11000000) returns that unchanged, while next(2800)
    // returns 700.
    int64_t next(int64_t range)
    {
        state = state * 1664525u + 1013904223u;
        return int64_t(state >> 8) % range;
    }
};

// Appends one entry made from bytes in memory. The bytes are taken by value and moved on, so a
// caller that moves a large slide or video in avoids a second copy of it. With store set, the
// entry is marked to go into the package uncompressed.
void add(std::vector<formats::PlannedEntry>& entries, const char* name, QByteArray bytes, bool store = false)
{
    formats::NewEntry e;
    e.name = QString::fromLatin1(name);
    e.bytes = std::move(bytes);
    e.store = store;
    entries.emplace_back(std::move(e));
}

// Appends v with its highest byte first, the order MPEG-4 uses for its lengths: 24 becomes 00 00
// 00 18.
void putBe32(QByteArray& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out += char((v >> shift) & 0xFF);
}

// Builds one MPEG-4 box: a length, a four-character type and the payload. The length counts its
// own 8 header bytes too, so a payload of 16 bytes gives 24. type must have at least four
// characters, since exactly four are read. Boxes nest by passing the result of one call as the
// payload of another.
QByteArray box(const char* type, const QByteArray& payload)
{
    QByteArray out;
    putBe32(out, uint32_t(8 + payload.size()));
    return out + QByteArray(type, 4) + payload;
}

// An MPEG-4 file with a video track whose media data fills it to MIB mebibytes.
QByteArray videoFile(int64_t mib)
{
    // Body of the "hdlr" box: 8 zero bytes, the "vide" type that marks the track as video, 12 zero
    // bytes, then a name. The length 6 takes in the zero that ends "Video".
    QByteArray handler(8, '\0');
    handler += QByteArray("vide") + QByteArray(12, '\0') + QByteArray("Video", 6);
    const QByteArray head = box("ftyp", QByteArray("isom") + QByteArray(4, '\0') + "isomavc1")
        + box("moov", box("mvhd", QByteArray(100, '\0'))
                          + box("trak", box("mdia", box("mdhd", QByteArray(24, '\0')) + box("hdlr", handler))));
    // What remains for media after the head and the 8 header bytes of "mdat", so that the whole
    // file is exactly the size asked for. For 1 MiB the head takes 226 bytes, leaving 1048576 -
    // 226 - 8 = 1048342.
    const int64_t data = std::max<int64_t>(mib * 1024 * 1024 - head.size() - 8, 0);
    QByteArray bytes = head;
    // The "mdat" box is written in place instead of through box(), which would build further
    // copies of a payload that can be very large.
    putBe32(bytes, uint32_t(8 + data));
    bytes += "mdat";
    bytes += QByteArray(data, '\x5A');
    return bytes;
}

// Used for the element column of the report alone. They must follow the markup in the shape loops
// of pptxPackage() and odpPackage(): if a shape there gains or loses an element, change the number
// here.
constexpr int64_t kPptxElementsPerShape = 9;
constexpr int64_t kOdpElementsPerShape = 2;

// Lists the entries of a minimal PPTX: content types, the root relationship to the presentation,
// its relationship to the one slide, and the slide with its shapes. The media and the slide's own
// relationships are added only when videoMib is above zero.
std::vector<formats::PlannedEntry> pptxPackage(int64_t shapes, int64_t videoMib, const QByteArray& text)
{
    std::vector<formats::PlannedEntry> entries;
    add(entries, "[Content_Types].xml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Default Extension=\"mp4\" ContentType=\"video/mp4\"/>"
        "<Override PartName=\"/ppt/presentation.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.presentationml.presentation.main+xml\"/>"
        "<Override PartName=\"/ppt/slides/slide1.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.presentationml.slide+xml\"/>"
        "</Types>");
    add(entries, "_rels/.rels", rels(rel("rId1", "officeDocument", "ppt/presentation.xml")));
    const QByteArray namespaces = "xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\" "
                                  "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
                                  "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
    add(entries, "ppt/presentation.xml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><p:presentation " + namespaces
            + "><p:sldIdLst><p:sldId id=\"256\" r:id=\"rId1\"/></p:sldIdLst>"
              "<p:sldSz cx=\"12192000\" cy=\"6858000\"/></p:presentation>");
    add(entries, "ppt/_rels/presentation.xml.rels", rels(rel("rId1", "slide", "slides/slide1.xml")));

    QByteArray slide = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><p:sld " + namespaces
        + "><p:cSld><p:spTree><p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr>"
          "<p:grpSpPr/>";
    const QByteArray body =
        text.isEmpty() ? QByteArray() : "<p:txBody><a:bodyPr/><a:p><a:r><a:t>" + text + "</a:t></a:r></a:p></p:txBody>";
    // Room for the whole slide, estimated at 240 bytes of markup per shape plus its text, so that
    // appending does not keep growing and copying the buffer.
    slide.reserve(shapes * (240 + body.size()) + 1024);
    Scatter scatter;
    for (int64_t i = 0; i < shapes; ++i) {
        // The shape tree itself has id 1, so shapes start at 2. With 100 shapes they use 2 to 101,
        // and the video below takes 102, keeping ids unique on the slide.
        const QByteArray id = QByteArray::number(i + 2);
        // The ranges keep every rectangle on the slide: x + cx reaches at most 10999999 + 1009999
        // = 12009998 of 12192000, and y + cy at most 5999999 + 809999 = 6809998 of 6858000. The
        // added 10000 keeps a size from being zero.
        slide += "<p:sp><p:nvSpPr><p:cNvPr id=\"" + id + "\" name=\"Rectangle " + id
            + "\"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr><a:xfrm><a:off x=\""
            + QByteArray::number(scatter.next(11000000)) + "\" y=\"" + QByteArray::number(scatter.next(6000000))
            + "\"/><a:ext cx=\"" + QByteArray::number(scatter.next(1000000) + 10000) + "\" cy=\""
            + QByteArray::number(scatter.next(800000) + 10000) + "\"/></a:xfrm></p:spPr>" + body + "</p:sp>";
    }
    if (videoMib > 0) {
        slide += "<p:pic><p:nvPicPr><p:cNvPr id=\"" + QByteArray::number(shapes + 2)
            + "\" name=\"Video\"/><p:cNvPicPr/><p:nvPr><a:videoFile r:link=\"rId1\"/></p:nvPr></p:nvPicPr>"
              "<p:blipFill/><p:spPr><a:xfrm><a:off x=\"914400\" y=\"914400\"/><a:ext cx=\"4572000\" "
              "cy=\"2571750\"/></a:xfrm></p:spPr></p:pic>";
        // Relationship ids count per source part, so this rId1 does not clash with the one in the
        // presentation's relationships. The target is relative to ppt/slides and so leads to
        // ppt/media/media1.mp4, the entry added next.
        add(entries, "ppt/slides/_rels/slide1.xml.rels", rels(rel("rId1", "video", "../media/media1.mp4")));
        add(entries, "ppt/media/media1.mp4", videoFile(videoMib), true);
    }
    slide += "</p:spTree></p:cSld></p:sld>";
    add(entries, "ppt/slides/slide1.xml", std::move(slide));
    return entries;
}

// The ODP counterpart of pptxPackage(): content.xml holds the shapes, styles.xml the page size,
// and the manifest names the parts.
std::vector<formats::PlannedEntry> odpPackage(int64_t shapes, int64_t videoMib, const QByteArray& text)
{
    const QByteArray namespaces = "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                                  "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
                                  "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
                                  "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
                                  "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
                                  "xmlns:presentation=\"urn:oasis:names:tc:opendocument:xmlns:presentation:1.0\" "
                                  "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\" "
                                  "xmlns:xlink=\"http://www.w3.org/1999/xlink\"";
    std::vector<formats::PlannedEntry> entries;
    // OpenDocument wants this entry first and uncompressed, so that the file type can be read near
    // the start of the package. Keep it ahead of the other add() calls.
    add(entries, "mimetype", "application/vnd.oasis.opendocument.presentation", true);
    QByteArray content = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content " + namespaces
        + " office:version=\"1.3\"><office:automatic-styles><style:style style:name=\"gr1\" "
          "style:family=\"graphic\"><style:graphic-properties draw:fill-color=\"#729fcf\"/></style:style>"
          "<text:list-style style:name=\"L1\"><text:list-level-style-bullet text:level=\"1\" "
          "text:bullet-char=\"\xE2\x97\x8F\"/><text:list-level-style-bullet text:level=\"2\" "
          "text:bullet-char=\"\xE2\x80\x93\"/></text:list-style>"
          "</office:automatic-styles><office:body><office:presentation>"
          "<draw:page draw:name=\"page1\" draw:master-page-name=\"Default\">";
    const QByteArray paragraph = text.isEmpty() ? QByteArray() : "<text:p>" + text + "</text:p>";
    content.reserve(shapes * (260 + paragraph.size()) + 2048);
    Scatter scatter;
    // Gives a random length below the given number of hundredths of a centimetre. The fraction is
    // padded to two digits: 705 must become "7.05cm", and without the padding it would read 7.5.
    // Scatter is captured by reference so that each call moves the sequence on.
    const auto cm = [&scatter](int64_t hundredths) {
        const int64_t v = scatter.next(hundredths);
        return QByteArray::number(v / 100) + '.' + QByteArray::number(v % 100).rightJustified(2, '0') + "cm";
    };
    for (int64_t i = 0; i < shapes; ++i) {
        content += "<draw:custom-shape draw:style-name=\"gr1\" svg:x=\"" + cm(2800) + "\" svg:y=\"" + cm(1500)
            + "\" svg:width=\"" + cm(300) + "\" svg:height=\"" + cm(200)
            + "\"><draw:enhanced-geometry svg:viewBox=\"0 0 21600 21600\" draw:type=\"rectangle\"/>"
              + paragraph + "</draw:custom-shape>";
    }
    if (videoMib > 0) {
        content += "<draw:frame svg:x=\"1cm\" svg:y=\"1cm\" svg:width=\"12cm\" svg:height=\"7cm\">"
                   "<draw:plugin xlink:href=\"Media/clip.mp4\" xlink:type=\"simple\" xlink:show=\"embed\" "
                   "xlink:actuate=\"onLoad\" draw:mime-type=\"video/mp4\"/></draw:frame>";
        add(entries, "Media/clip.mp4", videoFile(videoMib), true);
    }
    content += "</draw:page></office:presentation></office:body></office:document-content>";
    add(entries, "content.xml", std::move(content));
    // The page's master-page-name "Default" leads to the master page here, and that to the layout
    // PM1 with the page size; the names must match content.xml.
    add(entries, "styles.xml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-styles " + namespaces
            + " office:version=\"1.3\"><office:automatic-styles><style:page-layout style:name=\"PM1\">"
              "<style:page-layout-properties fo:page-width=\"28cm\" fo:page-height=\"15.75cm\"/>"
              "</style:page-layout></office:automatic-styles><office:master-styles>"
              "<style:master-page style:name=\"Default\" style:page-layout-name=\"PM1\"/>"
              "</office:master-styles></office:document-styles>");
    // The video is listed under the same condition that adds its entry, so the manifest and the
    // package agree.
    add(entries, "META-INF/manifest.xml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" "
        "manifest:version=\"1.3\">"
        "<manifest:file-entry manifest:full-path=\"/\" "
        "manifest:media-type=\"application/vnd.oasis.opendocument.presentation\"/>"
        "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>"
        "<manifest:file-entry manifest:full-path=\"styles.xml\" manifest:media-type=\"text/xml\"/>"
        + QByteArray(videoMib > 0 ? "<manifest:file-entry manifest:full-path=\"Media/clip.mp4\" "
                                    "manifest:media-type=\"video/mp4\"/>"
                                  : "")
        + "</manifest:manifest>");
    return entries;
}

// The --build child: writes the package to path and returns the exit code. Any format but "odp"
// yields a PPTX; main() has checked the name before it starts this child.
int build(const QString& format, int64_t shapes, int64_t videoMib, const QString& path, const QString& text)
{
    const auto entries = format == u"odp" ? odpPackage(shapes, videoMib, text.toUtf8()) : pptxPackage(shapes, videoMib, text.toUtf8());
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) {
        std::perror("reader_memory");
        return 1;
    }
    {
        // The inner block ends the sink's life before the descriptor is closed below.
        formats::FileByteSink sink(fd);
        (void)formats::ZipWriter::write(entries, sink);
    }
    // A write error may show up only on closing, so a failed close fails the build as well.
    return ::close(fd) == 0 ? 0 : 1;
}

// Reads this process's resident memory from Linux's /proc, or returns -1 if it is not to be had.
// From a line such as "VmRSS:   5120 kB" the label is cut off, the rest trimmed and the first
// field, 5120, returned.
long residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// An error text may hold tabs or line breaks, which would split the report's columns or rows.
QString oneLine(QString text)
{
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

// Prints: status, objects, milliseconds, resident KiB before, peak KiB.
int open(const QString& path)
{
    formats::installFormatCodecs();
    auto actor = formats::DocumentActor::spawn();
    // Read once the codecs are installed and the worker is spawned, so their memory belongs to the
    // figure before the open and their start-up time is not measured.
    const long before = residentKiB();
    const auto start = std::chrono::steady_clock::now();
    QString status = QStringLiteral("ok");
    int64_t objects = 0;
    try {
        formats::OpenResult result = actor->open(path).result.get();
        for (const auto& slide : result.presentation.slides())
            for ([[maybe_unused]] const auto& object : result.presentation.objectsUnder(*slide))
                ++objects;
    } catch (const std::exception& error) {
        // A failed open is still a result: its reason takes the place of "ok", and the line is
        // printed with the other figures.
        status = QStringLiteral("error: ") + oneLine(QString::fromUtf8(error.what()));
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // ru_maxrss is the highest resident size since the process began, in KiB on Linux. It means
    // something for a single open because each open has a process to itself.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%s\t%lld\t%.0f\t%ld\t%ld\n", status.toUtf8().constData(), static_cast<long long>(objects), ms,
                before, usage.ru_maxrss);
    // std::_Exit() does not flush stdio, and output into the parent's pipe is buffered, so without
    // this the line would be lost.
    std::fflush(stdout);
    // The document and the worker are not taken down: their teardown is no
    // part of the open.
    std::_Exit(status == u"ok" ? 0 : 1);
}

} // namespace

// One program in three roles: called with shape counts it is the parent, which starts itself again
// with --build and then --open for each count.
int main(int argc, char** argv)
{
    pellavo::core::NetworkGuard::install();
    QCoreApplication app(argc, argv);
    const pellavo::model::ProcessThreads processThreads;
    const QStringList args = app.arguments().mid(1);
    // Five arguments without TEXT, six with it; value(5) gives an empty string when the sixth is
    // absent.
    if ((args.size() == 5 || args.size() == 6) && args[0] == u"--build")
        return build(args[1], args[2].toLongLong(), args[3].toLongLong(), args[4], args.value(5));
    if (args.size() == 2 && args[0] == u"--open")
        return open(args[1]);

    QString format = QStringLiteral("pptx");
    int64_t videoMib = 0;
    QString text;
    QList<int64_t> counts;
    bool usable = true;
    // Options and counts may come in any order. An option takes its value by stepping i, so in
    // "--text 5" the 5 is text and not a shape count. An option without a value, or "--video 0",
    // matches no branch and ends in the usage message.
    for (qsizetype i = 0; i < args.size() && usable; ++i) {
        bool number = false;
        const int64_t count = args[i].toLongLong(&number);
        if (args[i] == u"--format" && i + 1 < args.size())
            format = args[++i];
        else if (args[i] == u"--video" && i + 1 < args.size() && args[i + 1].toLongLong() > 0)
            videoMib = args[++i].toLongLong();
        else if (args[i] == u"--text" && i + 1 < args.size())
            text = args[++i];
        else if (number && count > 0)
            counts.append(count);
        else
            usable = false;
    }
    if (!usable || counts.isEmpty() || (format != u"pptx" && format != u"odp")) {
        std::fprintf(stderr, "usage: reader_memory [--format pptx|odp] [--video MIB] [--text TEXT] SHAPES...\n");
        return 2;
    }
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "reader_memory: no temporary folder\n");
        return 1;
    }
    const QString self = QCoreApplication::applicationFilePath();
    int failures = 0;
    for (const int64_t shapes : counts) {
        // The format doubles as the file's suffix. Each count reuses the same name, and the file
        // is removed after its row, so only one deck takes up disk space at a time.
        const QString path = dir.filePath(QStringLiteral("deck.") + format);
        QStringList building{QStringLiteral("--build"), format, QString::number(shapes), QString::number(videoMib),
                             path};
        if (!text.isEmpty())
            building.append(text);
        // Anything but 0 means the child failed, crashed or did not start. That ends the whole
        // run, whereas a failed open is only counted and the next count goes on.
        if (QProcess::execute(self, building)
            != 0) {
            std::fprintf(stderr, "reader_memory: building %lld shapes failed\n", static_cast<long long>(shapes));
            return 1;
        }
        QProcess opener;
        // Only standard output is captured, as it carries the result line; the child's messages go
        // straight to this program's error stream.
        opener.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        opener.start(self, {QStringLiteral("--open"), path});
        // -1 waits without limit. The default of 30 seconds could cut off the open of a large
        // deck.
        opener.waitForFinished(-1);
        const QByteArray line = opener.readAllStandardOutput().trimmed();
        if (opener.exitStatus() != QProcess::NormalExit || opener.exitCode() != 0)
            ++failures;
        const int64_t elements =
            shapes * (format == u"odp" ? kOdpElementsPerShape : kPptxElementsPerShape);
        // Puts the parent's four columns ahead of the child's line: 1000 PPTX shapes show 9000
        // elements, 1000 ODP shapes 2000. A child that crashed before printing leaves the line
        // empty, and the row says so instead.
        std::printf("%s\t%lld\t%lld\t%lld\t%s\n", format.toUtf8().constData(), static_cast<long long>(shapes),
                    static_cast<long long>(elements), static_cast<long long>(QFileInfo(path).size()),
                    line.isEmpty() ? "error: the opening process died" : line.constData());
        // Lets each row appear as soon as its count is done, even when the output goes to a file
        // or pipe.
        std::fflush(stdout);
        QFile::remove(path);
    }
    return failures == 0 ? 0 : 1;
}
