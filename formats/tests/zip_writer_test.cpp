/*
 * Checks the zip writer from both ends: tests plan new and copied entries, let ZipWriter write
 * them into a memory or file sink, then read the bytes back through ZipIndex or look at raw header
 * offsets. The small helpers hold that round trip, so a test mostly states its plan and what must
 * come back. Where unzip is installed, some archives are also put to it as an independent reader.
 * Other tests compare two routes to the same result, such as file against memory, packed ahead
 * against packed on the way, and a kept directory against a scan. Rejections arrive as
 * PackageRejected exceptions, and tests that expect one add a failure right after the call that
 * should have thrown.
 */
#include "formats/zip/byte_source.h"
#include "formats/zip/package_problem.h"
#include "formats/zip/zip_index.h"
#include "formats/tests/zip_fixture.h"
#include "formats/zip/byte_sink.h"
#include "formats/zip/zip_writer.h"

#include "model/base/sha256.h"
#include "model/base/worker_pool.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

namespace zip_writer_test {

using namespace pellavo::formats;
using pellavo::formats::testing::FixtureEntry;
using pellavo::formats::testing::ZipFixture;
using pellavo::formats::testing::crcOf;

namespace {

// Zip fields are little-endian, so the byte at the lower offset is the low one: 0x14 0x00 reads as
// 20. The casts to uint8_t keep a byte of 0x80 or more from being sign-extended into the high
// half. Both bytes must lie inside the array.
uint16_t u16At(const QByteArray& b, qsizetype at)
{
    return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8);
}

// Joins two 16-bit halves, low half first, and widens before the shift so that the upper half is
// not shifted as a signed int.
uint32_t u32At(const QByteArray& b, qsizetype at)
{
    return uint32_t(u16At(b, at)) | uint32_t(u16At(b, at + 2)) << 16;
}

// The archive is returned and the per-entry results go to `written` when the caller asks for them.
// A PackageRejected from the writer passes through, which the changed-file test relies on.
QByteArray writeToMemory(const std::vector<PlannedEntry>& entries, std::vector<WrittenEntry>* written = nullptr)
{
    MemoryByteSink sink;
    auto result = ZipWriter::write(entries, sink);
    if (written)
        *written = std::move(result);
    return sink.takeBytes();
}

ZipIndex indexOf(const QByteArray& bytes, const FormatLimits& limits = FormatLimits::defaults)
{
    return ZipIndex::scan(std::make_shared<MemoryByteSource>(bytes), limits);
}

// Leaves the time unset, so entries made here get the writer's default date unless the test
// assigns one. With `store` false the writer picks the method itself.
NewEntry newEntry(QString name, QByteArray bytes, bool store = false)
{
    NewEntry e;
    e.name = std::move(name);
    e.bytes = std::move(bytes);
    e.store = store;
    return e;
}

// `unzip -t` on the archive: true when it accepts it, nullopt when unzip is absent.
std::optional<bool> unzipAccepts(const QByteArray& archive, QString* output = nullptr)
{
    // An absent tool is not a failure: callers get nullopt and leave out the check.
    if (!QFile::exists(QStringLiteral("/usr/bin/unzip")))
        return std::nullopt;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("archive.zip"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(archive);
    // Closing flushes the buffered bytes, so the other process sees the whole archive when it
    // opens the path.
    f.close();
    QProcess unzip;
    unzip.start(QStringLiteral("/usr/bin/unzip"), {QStringLiteral("-t"), path});
    unzip.waitForFinished(60000);
    if (output)
        *output = QString::fromUtf8(unzip.readAllStandardOutput() + unzip.readAllStandardError());
    // The exit code means something only after a normal exit, so a crash or a process still
    // running at the time limit must not count on its code alone.
    return unzip.exitStatus() == QProcess::NormalExit && unzip.exitCode() == 0;
}

} // namespace

TEST(ZipWriter, AnEmptyListIsTheBareEndRecord)
{
    const QByteArray bytes = writeToMemory({});
    // The end record is a 4-byte signature and 18 bytes of counts, sizes, offset and comment
    // length. With no entries all of these are zero, which makes 22 bytes in total.
    EXPECT_EQ(bytes, QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0'));
    EXPECT_TRUE(indexOf(bytes).entries().empty());
}

TEST(ZipWriter, NewEntriesCarryTheirHeaderValues)
{
    // The odd second is deliberate input: zip times count in steps of two seconds, so 59 cannot be
    // kept exactly.
    NewEntry timed = newEntry(QStringLiteral("timed.txt"), "t", true);
    timed.time = QDateTime(QDate(2021, 3, 4), QTime(13, 45, 59));
    // The zip date can hold the years 1980 to 2107. This entry lies before that range and the next
    // one after it, to exercise both ends.
    NewEntry early = newEntry(QStringLiteral("early.txt"), "e", true);
    early.time = QDateTime(QDate(1975, 6, 7), QTime(0, 0, 0));
    NewEntry late = newEntry(QStringLiteral("late.txt"), "l", true);
    late.time = QDateTime(QDate(2150, 12, 31), QTime(23, 59, 58));
    const QByteArray text = QByteArray("<p>slide text</p>").repeated(40);
    std::vector<WrittenEntry> written;
    const QByteArray bytes = writeToMemory(
        {newEntry(QStringLiteral("empty.xml"), QByteArray()),
         newEntry(QStringLiteral("ppt/media/"), QByteArray(), false),
         newEntry(QStringLiteral("ppt/slides/slide1.xml"), text),
         newEntry(QStringLiteral("stored.bin"), "raw bytes", true),
         newEntry(QString::fromUtf8("m\xC3\xBCsica.mp3"), "m", true), timed, early, late},
        &written);
    const ZipIndex index = indexOf(bytes);
    ASSERT_EQ(index.entries().size(), 8u);

    const ZipEntry& empty = index.entries()[0];
    // Nothing asked for this entry to be stored, yet empty content is expected with method 0 and
    // the lower version 10, not as an empty deflate stream.
    EXPECT_EQ(empty.method, 0);
    EXPECT_EQ(empty.versionNeeded, 10);
    EXPECT_EQ(empty.crc32, 0u);
    EXPECT_EQ(empty.compressedSize, 0);
    EXPECT_EQ(empty.flags, 0);
    // The default date is 1980-01-01: year 0, month 1 shifted left by 5 gives 32, plus day 1 makes
    // 33, or 0x21. A plain zero would have month 0 and day 0, which is no date.
    EXPECT_EQ(empty.modDate, 0x0021);
    EXPECT_EQ(empty.modTime, 0);

    const ZipEntry& folder = index.entries()[1];
    EXPECT_EQ(folder.method, 0);
    // 0x10 is the MS-DOS directory attribute. The entry gets it from a name that ends in a slash,
    // as nothing else in the plan marks it as a folder.
    EXPECT_EQ(folder.externalAttributes, 0x10u);

    const ZipEntry& slide = index.entries()[2];
    // Method 8 is deflate, which needs version 2.0, written as 20.
    EXPECT_EQ(slide.method, 8);
    EXPECT_EQ(slide.versionNeeded, 20);
    EXPECT_EQ(slide.versionMadeBy, 20);
    EXPECT_LT(slide.compressedSize, text.size());
    EXPECT_EQ(index.readEntry(slide), text);
    // Two checksums are reported: crc32 covers the content, storedCrc32 the bytes as they lie in
    // the archive. They differ for a deflated entry and agree for a stored one, as the checks on
    // entry 3 show.
    EXPECT_EQ(written[2].crc32, crcOf(text));
    EXPECT_EQ(written[2].sha256, pellavo::model::sha256Hex(text));
    QByteArray deflated;
    // Collects the compressed bytes without inflating them, to compute the second checksum
    // independently of the writer.
    index.streamRaw(slide, [&](QByteArrayView chunk) { deflated += chunk; });
    EXPECT_EQ(written[2].storedCrc32, crcOf(deflated));
    EXPECT_NE(written[2].storedCrc32, written[2].crc32);

    EXPECT_EQ(written[3].storedCrc32, written[3].crc32);
    EXPECT_EQ(index.readEntry(index.entries()[3]), "raw bytes");

    // Bit 11 of the flags says that the name is UTF-8. The plain ASCII name of the first entry
    // left the flags at 0.
    EXPECT_EQ(index.entries()[4].flags, 0x0800);
    EXPECT_EQ(index.entries()[4].name, QString::fromUtf8("m\xC3\xBCsica.mp3"));

    // Hours sit above bit 11, minutes above bit 5, and seconds are halved: 59 / 2 gives 29.
    EXPECT_EQ(index.entries()[5].modTime, 13 * 2048 + 45 * 32 + 29);
    // The year counts from 1980, so 2021 becomes 41, followed by month 3 and day 4.
    EXPECT_EQ(index.entries()[5].modDate, 41 * 512 + 3 * 32 + 4);
    // The seven year bits are clamped, not wrapped: 1975 gives 0 (1980) and 2150 gives 127 (2107).
    EXPECT_EQ(index.entries()[6].modDate >> 9, 0);
    EXPECT_EQ(index.entries()[7].modDate >> 9, 127);

    const auto accepted = unzipAccepts(bytes);
    if (accepted) {
        EXPECT_TRUE(*accepted);
    }
}

TEST(ZipWriter, CopiedEntriesAreStreamedAsTheyLie)
{
    // The source uses what the writer never writes: a data descriptor, zip64
    // extras, version 45, an extra field and mixed flags.
    const QByteArray content = QByteArray("copied content ").repeated(500);
    FixtureEntry described = FixtureEntry::deflated("ppt/media/a.bin", content);
    described.dataDescriptor = true;
    described.zip64 = true;
    described.versionNeeded = 45;
    described.versionMadeBy = 0x031E;
    described.flags = 0x0002;
    described.externalAttributes = 0x81A4u << 16;
    ZipFixture source;
    source.entries.push_back(described);
    source.entries.push_back(FixtureEntry::stored("keep.txt", "kept"));
    const ZipIndex sourceIndex = indexOf(source.build());

    QByteArray sourceRaw;
    // Keeps the source's compressed bytes as the reference. Comparing only inflated content would
    // not notice if the writer had compressed the entry again.
    sourceIndex.streamRaw(sourceIndex.entries()[0], [&](QByteArrayView c) { sourceRaw += c; });

    std::vector<WrittenEntry> written;
    const QByteArray bytes = writeToMemory({CopiedEntry{sourceIndex, sourceIndex.entries()[0]},
                                            newEntry(QStringLiteral("new.xml"), "<new/>"),
                                            CopiedEntry{sourceIndex, sourceIndex.entries()[1]}},
                                           &written);
    // the local header holds the central CRC and sizes, without bit 3 or extras
    EXPECT_EQ(u16At(bytes, 4), 20);
    // The first local header begins at byte 0, so these are plain header offsets: 4 version, 6
    // flags, 14 CRC, 18 compressed size, 22 full size, 28 extra field length. Flag 0x0002 is kept
    // while the descriptor bit is gone, because the sizes are now known up front.
    EXPECT_EQ(u16At(bytes, 6), 0x0002);
    EXPECT_EQ(u32At(bytes, 14), crcOf(content));
    EXPECT_EQ(u32At(bytes, 18), uint32_t(sourceRaw.size()));
    EXPECT_EQ(u32At(bytes, 22), uint32_t(content.size()));
    // With no extra field the data follows the 30 fixed bytes and the 15 bytes of
    // "ppt/media/a.bin" directly, which is where the next comparison starts.
    EXPECT_EQ(u16At(bytes, 28), 0);
    // the compressed bytes are the source's, byte for byte
    EXPECT_EQ(bytes.mid(30 + 15, sourceRaw.size()), sourceRaw);

    const ZipIndex index = indexOf(bytes);
    const ZipEntry& copied = index.entries()[0];
    // The source asked for version 45 because of zip64. The rebuilt record no longer uses it and
    // drops to 20, while the made-by version and the attributes are carried over.
    EXPECT_EQ(copied.versionNeeded, 20);
    EXPECT_EQ(copied.versionMadeBy, 0x031E);
    EXPECT_EQ(copied.flags, 0x0002);
    EXPECT_EQ(copied.externalAttributes, 0x81A4u << 16);
    EXPECT_EQ(index.readEntry(copied), content);
    EXPECT_EQ(index.readEntry(index.entries()[2]), "kept");
    EXPECT_EQ(written[0].storedCrc32, crcOf(sourceRaw));
    // A copied entry is not inflated for a digest, so sha256 stays empty and the checksum that can
    // be compared is the one of the compressed bytes.
    EXPECT_EQ(written[0].sha256, std::nullopt);
    EXPECT_EQ(written[0].compressedSize, sourceRaw.size());

    const auto accepted = unzipAccepts(bytes);
    if (accepted) {
        EXPECT_TRUE(*accepted);
    }
}

// The file sink gathers small pieces into larger writes: the file holds, in
// order, exactly what a memory sink collects, and its digest is of those bytes.
namespace {

// What a scan of `bytes` gives, or the problem it rejects them with.
struct Scanned {
    std::vector<ZipEntry> entries;
    std::vector<PackageIssue> issues;
    QString centralDigest;
    // When this is set the other members are empty, so a rejected scan never equals a successful
    // one.
    std::optional<PackageProblem> rejected;

    // Compares member by member, so a new member takes part in the tests without further work.
    bool operator==(const Scanned&) const = default;
};

// With `written` null this is an ordinary scan; otherwise the scan also receives the directory
// that the writer kept. Turning a rejection into a value lets a test demand that both ways fail
// alike as well as succeed alike.
Scanned scanned(const QByteArray& bytes, const WrittenDirectory* written)
{
    const auto source = std::make_shared<MemoryByteSource>(bytes);
    try {
        const ZipIndex index = written ? ZipIndex::scan(source, FormatLimits::defaults, *written)
                                       : ZipIndex::scan(source, FormatLimits::defaults);
        return Scanned{index.entries(), index.issues(), index.centralDigest(), std::nullopt};
    } catch (const PackageRejected& r) {
        return Scanned{{}, {}, {}, r.problem()};
    }
}

} // namespace

TEST(ZipWriter, TheDirectoryItWroteIndexesWhatAScanOfTheFileFinds)
{
    // Copied entries whose headers the writer rebuilds, a name that is not
    // UTF-8, a folder, and new entries of every kind.
    FixtureEntry described = FixtureEntry::deflated("described.xml", QByteArray(300, 'd'));
    described.versionNeeded = 45;
    described.versionMadeBy = 0x031E;
    described.flags = 0x0002;
    described.externalAttributes = 0x81A4u << 16;
    FixtureEntry wide = FixtureEntry::stored("wide.bin", "zip64 sizes");
    wide.zip64 = true;
    FixtureEntry described2 = FixtureEntry::deflated("late.txt", "after its data");
    described2.dataDescriptor = true;
    ZipFixture source;
    source.entries = {described, FixtureEntry::stored("caf\xe9.txt", "latin"), FixtureEntry::stored("pics/", ""),
                      wide, described2};
    const ZipIndex sourceIndex = indexOf(source.build());
    ASSERT_EQ(sourceIndex.issues().size(), 1u); // the Latin-1 name

    std::vector<PlannedEntry> planned;
    // Every source entry is planned in order, so the first directory record later belongs to
    // "described.xml". The alterations below depend on that.
    for (const ZipEntry& e : sourceIndex.entries())
        planned.emplace_back(CopiedEntry{sourceIndex, e});
    planned.emplace_back(newEntry(QStringLiteral("new.xml"), QByteArray(500, 'n')));
    planned.emplace_back(newEntry(QStringLiteral("stored.bin"), "as it is", true));
    planned.emplace_back(newEntry(QStringLiteral("ñ/á.xml"), "<utf8/>"));
    planned.emplace_back(newEntry(QStringLiteral("empty.xml"), QByteArray()));
    NewEntry timed = newEntry(QStringLiteral("timed.txt"), "t");
    timed.time = QDateTime(QDate(2021, 3, 4), QTime(13, 45, 59));
    planned.emplace_back(timed);

    MemoryByteSink sink;
    WrittenDirectory directory;
    (void)ZipWriter::write(planned, sink, {}, &directory);
    const QByteArray bytes = sink.takeBytes();
    ASSERT_EQ(directory.entries.size(), planned.size());
    // The kept directory bytes run from the first central record through the end record, so
    // together with their offset they reach the end of the archive.
    EXPECT_EQ(directory.offset + directory.bytes.size(), bytes.size());

    const Scanned plain = scanned(bytes, nullptr);
    ASSERT_FALSE(plain.rejected);
    EXPECT_EQ(scanned(bytes, &directory), plain);

    // A file that differs from what was written, anywhere from the directory
    // on, is indexed as it is, not as it was written.
    const qsizetype dir = qsizetype(directory.offset);
    // Without an archive comment the end record is exactly 22 bytes, so its start can be counted
    // back from the end.
    const qsizetype endRecord = bytes.size() - 22;
    // Offsets within a central record are 6 for the version needed, 16 for the CRC, 38 for the
    // attributes and 46 for the name. In the end record, 16 is the offset of the directory. Each
    // row replaces a single byte, leaving the length unchanged, so a comparison of sizes alone
    // would not notice it.
    const struct {
        const char* what;
        qsizetype at;
        char value;
    } altered[] = {
        {"the first record's attributes", dir + 38, '\x01'},
        {"the first record's CRC", dir + 16, '\x00'},
        {"the first record's name", dir + 46, 'D'},
        {"the first record's version", dir + 6, '\x0A'},
        {"the end record's offset", endRecord + 16, '\x00'},
    };
    for (const auto& change : altered) {
        SCOPED_TRACE(change.what);
        QByteArray other = bytes;
        // Guards the table: if the byte already had this value, nothing would be altered and the
        // row would prove nothing.
        ASSERT_NE(other[change.at], change.value);
        other[change.at] = change.value;
        const Scanned found = scanned(other, nullptr);
        // Both scans must agree on the altered file. The next check makes sure that the alteration
        // shows in the result at all, so the agreement cannot come from reusing what was written.
        EXPECT_EQ(scanned(other, &directory), found);
        EXPECT_NE(found, plain);
    }
    SCOPED_TRACE("bytes after the end record");
    // Only agreement is demanded here, whether a scan accepts the extra bytes or rejects them.
    const QByteArray trailing = bytes + "tail";
    EXPECT_EQ(scanned(trailing, &directory), scanned(trailing, nullptr));
}

// New entries packed ahead are written as write would have written them,
// from the bytes they were packed to.
TEST(ZipWriter, NewEntriesPackedAheadAreWrittenFromTheirPackedBytes)
{
    // The entries cover the different outcomes of packing: deflated, stored on request, empty, a
    // folder and very short content.
    const std::vector<PlannedEntry> planned = {
        newEntry(QStringLiteral("a.xml"), QByteArray("<a>") + QByteArray(4000, 'a') + "</a>"),
        newEntry(QStringLiteral("b.bin"), "stored as it is", true),
        newEntry(QStringLiteral("empty.xml"), QByteArray()),
        newEntry(QStringLiteral("pics/"), QByteArray()),
        newEntry(QStringLiteral("c.xml"), "<c/>"),
    };
    std::vector<WrittenEntry> unpacked;
    const QByteArray expected = writeToMemory(planned, &unpacked);

    std::vector<std::optional<PackedEntry>> packed;
    // The packed list runs parallel to the plan, one slot per entry. Dereferencing asNew() relies
    // on the plan holding new entries only.
    for (const PlannedEntry& entry : planned)
        packed.push_back(ZipWriter::pack(*entry.asNew()));
    packed.back().reset(); // the last one is packed on the way
    MemoryByteSink sink;
    // Both the reported results and the bytes must match the run without packing, including the
    // last entry, whose slot is empty.
    EXPECT_EQ(ZipWriter::write(planned, sink, {}, nullptr, &packed), unpacked);
    EXPECT_EQ(sink.takeBytes(), expected);

    // Another deflate stream of the same bytes is what the archive gets.
    const QByteArray& content = planned[0].asNew()->bytes;
    // Swaps in a stream from another deflate routine. It must differ from the writer's own, or the
    // archive could not show which of the two was used.
    PackedEntry other = *packed[0];
    other.data = pellavo::formats::testing::deflateRaw(content);
    ASSERT_NE(other.data, packed[0]->data);
    // The checksum describes the packed bytes, so it has to follow the new data. The content's own
    // CRC stays, as the content is the same.
    other.storedCrc32 = crcOf(other.data);
    packed[0] = other;
    MemoryByteSink otherSink;
    const std::vector<WrittenEntry> written = ZipWriter::write(planned, otherSink, {}, nullptr, &packed);
    const QByteArray bytes = otherSink.takeBytes();
    // The first entry's data starts after 30 header bytes and the 5 bytes of "a.xml".
    EXPECT_EQ(bytes.mid(30 + 5, other.data.size()), other.data);
    EXPECT_EQ(written[0].compressedSize, other.data.size());
    EXPECT_EQ(written[0].storedCrc32, other.storedCrc32);
    const ZipIndex index = indexOf(bytes);
    EXPECT_EQ(index.readEntry(index.entries()[0]), content);
}

TEST(ZipWriter, AFileGetsTheBytesAMemorySinkGets)
{
    std::vector<PlannedEntry> entries;
    // Contents are 40 to 129 bytes long, and the numbered names keep the entries distinct, since
    // the writer rejects duplicates.
    for (int i = 0; i < 3000; ++i) // many pieces below the gathering size, then one above it
        entries.push_back(newEntry(QStringLiteral("ppt/slides/slide%1.xml").arg(i), QByteArray(40 + i % 90, 'a' + i % 26)));
    QByteArray large(600 * 1024, Qt::Uninitialized);
    // A simple generator with a fixed seed gives the same noise on each run. Unsigned arithmetic
    // wraps by definition, and the top byte is taken because the low bits of such a generator
    // repeat after short periods.
    uint32_t x = 7;
    for (char& c : large) {
        x = x * 1103515245u + 12345u;
        c = char(x >> 24);
    }
    entries.push_back(newEntry(QStringLiteral("ppt/media/image1.bin"), large, true));
    entries.push_back(newEntry(QStringLiteral("last.xml"), "<x/>"));
    const QByteArray expected = writeToMemory(entries);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.zip"));
    const int fd = ::open(path.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    FileByteSink sink(fd);
    (void)ZipWriter::write(entries, sink);
    ::close(fd);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    // The sink is still alive here, so its destructor has not helped: every gathered piece must
    // have reached the descriptor before it was closed.
    EXPECT_EQ(written.size(), sink.position());
    // Comparing inside EXPECT_TRUE keeps a failure from printing hundreds of kilobytes.
    EXPECT_TRUE(written == expected);
    EXPECT_EQ(sink.digest(), pellavo::model::sha256Hex(expected));
}

// Far more blocks than the digest keeps waiting, in pieces that are kept
// (shared arrays), only valid during the call (a reused buffer, an array over
// borrowed bytes) and small ones that are gathered, written through a sink
// that digests with `helpers` (none: on the writing thread).
void writeManyPiecesAndCheckTheDigest(pellavo::model::WorkerPool* helpers)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.bin"));
    const int fd = ::open(path.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    QByteArray expected;
    {
        // The inner scope ends the sink before the descriptor is closed, so it cannot write to a
        // closed one. The descriptor is opened and closed by the test.
        FileByteSink sink(fd, helpers);
        // One buffer serves several calls and is overwritten after each. A sink that kept a
        // pointer into it would write or digest later bytes, and the comparison would fail.
        std::vector<char> reused(200 * 1024);
        uint32_t x = 7;
        const auto fill = [&](char* p, size_t n) {
            for (size_t i = 0; i < n; ++i) {
                x = x * 1103515245u + 12345u;
                p[i] = char(x >> 24);
            }
        };
        for (int round = 0; round < 40; ++round) {
            // Grows from 71680 to 188719 bytes over the rounds, which stays within the 204800 of
            // the buffer. The odd step keeps pieces from lining up with block boundaries.
            const size_t large = 70 * 1024 + size_t(round) * 3001;
            fill(reused.data(), large);
            sink.addView(QByteArrayView(reused.data(), qsizetype(large)));
            expected.append(reused.data(), qsizetype(large));

            fill(reused.data(), 90 * 1024);
            // Looks like an ordinary QByteArray but does not own its bytes, so holding on to a
            // shared copy would not keep them valid.
            const QByteArray borrowed = QByteArray::fromRawData(reused.data(), 90 * 1024);
            sink.add(borrowed);
            // Builds an owning copy first, so that `expected` does not depend on the reused
            // buffer.
            expected += QByteArray(borrowed.constData(), borrowed.size());

            // This array owns its bytes and goes out of scope at the end of the round. If the sink
            // shares it instead of copying, that share must keep the data alive.
            QByteArray kept(100 * 1024 + round, Qt::Uninitialized);
            fill(kept.data(), size_t(kept.size()));
            sink.add(kept);
            expected += kept;

            for (int piece = 0; piece < 50; ++piece) {
                // Sizes run from 30 to 4783 bytes, so many of these pieces follow one another
                // between the large ones and their order matters.
                const size_t small = 30 + size_t(piece) * 97;
                fill(reused.data(), small);
                sink.addView(QByteArrayView(reused.data(), qsizetype(small)));
                expected.append(reused.data(), qsizetype(small));
            }
        }
        // Hands on what is still gathered before the position, the digest and the file are
        // checked.
        sink.flush();
        EXPECT_EQ(sink.position(), expected.size());
        const QString digest = sink.digest();
        EXPECT_EQ(digest, pellavo::model::sha256Hex(expected));
        // Asking for the digest again must not finish or feed the hash a second time.
        EXPECT_EQ(sink.digest(), digest);
    }
    ::close(fd);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll() == expected);
}

TEST(FileByteSink, DigestsEveryByteInOrderWhateverThePiecesAndWhoeverOwnsThem)
{
    {
        SCOPED_TRACE("on the writing thread");
        writeManyPiecesAndCheckTheDigest(nullptr);
    }
    {
        SCOPED_TRACE("on a helper");
        pellavo::model::WorkerPool helpers(QStringLiteral("test.digest"));
        writeManyPiecesAndCheckTheDigest(&helpers);
    }
    {
        // The helper's job is dropped before it begins: the writer digests
        // what it queued, and does not wait for a job that never comes.
        SCOPED_TRACE("on a helper whose job is dropped");
        // The pool has a single thread. Once that is occupied, any job the sink starts has to wait
        // in the queue, where it can be dropped.
        pellavo::model::WorkerPool helpers(QStringLiteral("test.digest"), 1);
        std::promise<void> began;
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        ASSERT_TRUE(helpers.start([&began, released] {
            began.set_value();
            released.wait();
        }));
        // Waits until the blocking job is running. While it was only queued, cancel could have
        // dropped it instead of the sink's job.
        began.get_future().wait();
        std::thread dropper([&] {
            // The sink's job queues behind the one that holds the only thread.
            while (helpers.cancel() == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // Frees the thread only after something was dropped. Released earlier, it could have
            // picked up the sink's job, and the case would not be tested.
            release.set_value();
        });
        // Returning at all is part of the test: a writer that waited for the dropped job would
        // hang here.
        writeManyPiecesAndCheckTheDigest(&helpers);
        // The thread uses the pool and the promise by reference, so it must end before they go out
        // of scope.
        dropper.join();
    }
}

TEST(ZipWriter, CopyingFromAFileStreamsLargeEntriesInPieces)
{
    // 3 MiB of incompressible bytes, stored: more than one streamed piece
    QByteArray content(3 * 1048576 + 17, Qt::Uninitialized);
    uint32_t x = 12345;
    for (char& c : content) {
        x = x * 1103515245u + 12345u;
        c = char(x >> 24);
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("source.zip"));
    {
        const int fd = ::open(path.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        FileByteSink sink(fd);
        (void)ZipWriter::write({newEntry(QStringLiteral("big.bin"), content, true)}, sink);
        const QString digest = sink.digest();
        EXPECT_EQ(sink.digest(), digest);
        ::close(fd);
        // The expected digest is taken from the file read back after closing, not from the bytes
        // handed to the sink, so it covers headers and directory too.
        EXPECT_EQ(digest, pellavo::model::sha256Hex(
                              [&] { QFile f(path); f.open(QIODevice::ReadOnly); return f.readAll(); }()));
    }
    const auto source = FileByteSource::open(path);
    const ZipIndex sourceIndex = ZipIndex::scan(source);
    const QByteArray copy = writeToMemory({CopiedEntry{sourceIndex, sourceIndex.entries()[0]}});
    const ZipIndex index = indexOf(copy);
    EXPECT_EQ(index.readEntry(index.entries()[0]), content);
    source->close();

    // An identity pairs the file size with the digest of the central directory. The checks below
    // spoil one of them at a time, so each has to be compared by itself.
    const FileIdentity identity{QFileInfo(path).size(), sourceIndex.centralDigest()};
    EXPECT_TRUE(FileIdentity::matchesFile(path, identity));
    EXPECT_FALSE(FileIdentity::matchesFile(path, FileIdentity{identity.size, QString(64, u'0')}));
    EXPECT_FALSE(FileIdentity::matchesFile(path, FileIdentity{identity.size + 1, identity.centralDigest}));
    // A path that does not exist is answered with false, not with an exception.
    EXPECT_FALSE(FileIdentity::matchesFile(dir.filePath(QStringLiteral("missing.zip")), identity));
}

// Copied entries that lie together in a file are read together; whatever the
// order of the plan and the shape of the source's records, the archive is the
// one written from the same source in memory, entry by entry.
TEST(ZipWriter, EntriesCopiedFromAFileTogetherWriteWhatOneByOneWrites)
{
    ZipFixture fixture;
    fixture.entries.push_back(FixtureEntry::stored("a.txt", "alpha"));
    fixture.entries.push_back(FixtureEntry::deflated("b.xml", QByteArray("<b/>").repeated(300)));
    fixture.entries.push_back(FixtureEntry::stored("c.txt", ""));
    FixtureEntry extra = FixtureEntry::deflated("d.xml", QByteArray("<d/>").repeated(200));
    extra.zip64 = true; // an extra field in its local header
    fixture.entries.push_back(extra);
    FixtureEntry described = FixtureEntry::deflated("e.xml", QByteArray("<e/>").repeated(100));
    described.dataDescriptor = true; // a descriptor after its data
    fixture.entries.push_back(described);
    fixture.entries.push_back(FixtureEntry::stored("f.txt", "foxtrot"));
    fixture.entries.push_back(FixtureEntry::stored("g.txt", "golf"));
    const QByteArray archive = fixture.build();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("source.zip"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(archive);
    }
    const auto file = FileByteSource::open(path);
    const ZipIndex fromFile = ZipIndex::scan(file);
    // Both indexes describe the same bytes. Only the kind of source differs, so a difference in
    // the output comes from the way the entries were read.
    const ZipIndex inMemory = indexOf(archive);
    // Cannot collide with an entry index, as those start at 0.
    constexpr int kNew = -1;
    // The orders run through whole neighbourhoods, none at all (reversed), one broken by a new
    // entry, one starting in the middle, one with gaps, and one that jumps back to the start.
    const std::vector<std::vector<int>> plans{
        {0, 1, 2, 3, 4, 5, 6},
        {6, 5, 4, 3, 2, 1, 0},
        {0, 1, kNew, 2, 5, 6},
        {1, 2, 3, 4, 5},
        {0, 2, 4, 6},
        {5, 6, 0, 1, 2},
    };
    // Takes the index as a parameter so that one order yields the same plan for the file and for
    // memory.
    const auto plan = [](const ZipIndex& index, const std::vector<int>& order) {
        std::vector<PlannedEntry> entries;
        for (const int i : order) {
            if (i == kNew)
                entries.emplace_back(newEntry(QStringLiteral("new.xml"), "<new/>"));
            else
                entries.emplace_back(CopiedEntry{index, index.entries()[size_t(i)]});
        }
        return entries;
    };
    for (const auto& order : plans) {
        SCOPED_TRACE(::testing::PrintToString(order));
        std::vector<WrittenEntry> writtenFromFile;
        std::vector<WrittenEntry> writtenInMemory;
        const QByteArray copy = writeToMemory(plan(fromFile, order), &writtenFromFile);
        EXPECT_EQ(copy, writeToMemory(plan(inMemory, order), &writtenInMemory));
        EXPECT_EQ(writtenFromFile, writtenInMemory);
        const ZipIndex index = indexOf(copy);
        ASSERT_EQ(index.entries().size(), order.size());
        // Position k in the copy came from fixture entry order[k], whose content is the reference.
        // For the order 5, 6, 0, 1, 2 the first copy must read "foxtrot".
        for (size_t k = 0; k < order.size(); ++k)
            if (order[k] != kNew) {
                EXPECT_EQ(index.readEntry(index.entries()[k]), fixture.entries[size_t(order[k])].content);
            }
    }

    // The file changed under the index: a record read together with others is
    // still checked against its central record.
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // Local records precede the central directory, so the first match is the name in the local
        // header. The central record keeps "b.xml", and the two now disagree.
        const qsizetype at = archive.indexOf("b.xml");
        ASSERT_GT(at, 0);
        f.seek(at);
        // Overwrites in place with a name of equal length, so no offset moves and only the name
        // can give the change away.
        f.write("B.xml");
    }
    // The index was scanned before the change, so the mismatch can only be noticed while copying.
    // Entry 1 sits between two intact neighbours in this plan.
    try {
        (void)writeToMemory(plan(fromFile, {0, 1, 2}));
        ADD_FAILURE() << "a changed name was copied";
    } catch (const PackageRejected& rejected) {
        EXPECT_EQ(rejected.problem(), PackageProblem::nameMismatch);
    }
    file->close();
}

// Names are checked as the entries are written, not ahead of time, so a rejection leaves a partial
// archive in the sink that the caller has to discard.
TEST(ZipWriter, DuplicateNamesFailAtTheSecond)
{
    MemoryByteSink sink;
    try {
        (void)ZipWriter::write({newEntry(QStringLiteral("a.xml"), "1", true), newEntry(QStringLiteral("a.xml"), "2")}, sink);
        ADD_FAILURE() << "duplicate written";
    } catch (const PackageRejected& e) {
        EXPECT_EQ(e.problem(), PackageProblem::duplicateName);
        EXPECT_EQ(e.entry(), "a.xml");
    }
    // That is 30 header bytes, 5 for the name and 1 stored byte, so nothing of the second entry
    // was written.
    EXPECT_EQ(sink.position(), 30 + 5 + 1); // the first entry is in the sink
}

TEST(ZipWriter, AtMost65535Entries)
{
    std::vector<PlannedEntry> entries;
    entries.reserve(65536);
    // 65535 is the largest value of the 16-bit entry count in the end record.
    for (int i = 0; i < 65535; ++i)
        entries.push_back(newEntry(QStringLiteral("e") + QString::number(i), QByteArray()));

    int calls = 0;
    int last = 0;
    MemoryByteSink sink;
    (void)ZipWriter::write(entries, sink, [&](int n) {
        // The callback must come once per entry with a running count from 1, with no gaps and no
        // repeats.
        ++calls;
        EXPECT_EQ(n, last + 1);
        last = n;
    });
    EXPECT_EQ(calls, 65535);
    const QByteArray bytes = sink.takeBytes();
    FormatLimits many;
    // Sets the limit to exactly the number of entries, so a count equal to the limit has to pass.
    many.maxEntries = 65535;
    EXPECT_EQ(indexOf(bytes, many).entries().size(), 65535u);

    entries.push_back(newEntry(QStringLiteral("one-too-many"), QByteArray()));
    MemoryByteSink refused;
    try {
        (void)ZipWriter::write(entries, refused);
        ADD_FAILURE() << "65536 entries written";
    } catch (const PackageRejected& e) {
        // The problem concerns the whole archive, so it names no entry. The sink stays at 0
        // because the count is checked before the first byte, unlike a duplicate name.
        EXPECT_EQ(e.problem(), PackageProblem::tooManyEntries);
        EXPECT_FALSE(e.entry());
    }
    EXPECT_EQ(refused.position(), 0);
}

TEST(ZipWriter, ArchivesOfManyShapesReadBackAndPassUnzip)
{
    // The shapes include a stored first entry, a folder, names with brackets or a leading
    // underscore, a UTF-8 name, long runs that compress well, and a single entry.
    const std::vector<std::vector<PlannedEntry>> archives{
        {newEntry(QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.presentation", true),
         newEntry(QStringLiteral("content.xml"), QByteArray("<office:document-content/>").repeated(100)),
         newEntry(QStringLiteral("Pictures/"), QByteArray())},
        {newEntry(QStringLiteral("[Content_Types].xml"), "<Types/>"),
         newEntry(QStringLiteral("_rels/.rels"), "<Relationships/>"),
         newEntry(QString::fromUtf8("ppt/media/\xC3\xA1udio.bin"), QByteArray(70000, '\x7F'))},
        {newEntry(QStringLiteral("only.txt"), "x")},
    };
    for (const auto& entries : archives) {
        std::vector<WrittenEntry> written;
        const QByteArray bytes = writeToMemory(entries, &written);
        const ZipIndex index = indexOf(bytes);
        ASSERT_EQ(index.entries().size(), entries.size());
        for (size_t i = 0; i < entries.size(); ++i) {
            EXPECT_EQ(index.entries()[i].name, entries[i].name());
            // Reading the bytes through asNew() works because these plans contain new entries
            // only.
            EXPECT_EQ(index.readEntry(index.entries()[i]), entries[i].asNew()->bytes);
            EXPECT_EQ(index.entries()[i].crc32, written[i].crc32);
        }
        QString output;
        const auto accepted = unzipAccepts(bytes, &output);
        if (!accepted)
            GTEST_SKIP() << "unzip is not installed";
        EXPECT_TRUE(*accepted) << output.toStdString();
    }
}

} // namespace zip_writer_test
