/*
 * Exercises the zip index: scanning a package's directory and local headers, then reading entries
 * whole, in pieces, by their head or as raw stored bytes. The tests build archives with
 * ZipFixture, often with one false field, scan them and compare the problem raised with the one
 * expected. Small helpers turn a rejection into an optional problem, so acceptance and refusal are
 * checked in the same way. A scan comes first in the reading tests, since reading needs the
 * entries of the index. Sources that record or fail their reads show how much is read and which
 * errors pass through.
 */
#include "formats/zip/byte_source.h"
#include "formats/zip/package_problem.h"
#include "formats/zip/zip_index.h"
#include "formats/tests/watched_byte_source.h"
#include "formats/tests/zip_fixture.h"

#include "model/base/sha256.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <malloc.h>
#include <random>

namespace zip_index_test {

using namespace pellavo::formats;
using pellavo::formats::testing::FixtureEntry;
using pellavo::formats::testing::WatchedByteSource;
using pellavo::formats::testing::ZipFixture;
using pellavo::formats::testing::crcOf;
using pellavo::formats::testing::deflateRaw;

namespace {

std::shared_ptr<const ByteSource> memory(QByteArray bytes)
{
    // The bytes are moved in, so the source owns them and does not depend on the caller's array.
    return std::make_shared<MemoryByteSource>(std::move(bytes));
}

uint32_t u32At(const QByteArray& bytes, qsizetype at)
{
    uint32_t v = 0;
    // Goes from the highest byte down, so 2E 00 00 00 gives 46. The cast to an unsigned byte keeps
    // values from 0x80 up from spreading their sign over the result.
    for (int i = 3; i >= 0; --i)
        v = v << 8 | uint8_t(bytes[at + i]);
    return v;
}

ZipIndex scanBytes(QByteArray bytes, const FormatLimits& limits = FormatLimits::defaults)
{
    // The caller holds no other handle on the source, so later reads through the returned index
    // depend on what the index keeps.
    return ZipIndex::scan(memory(std::move(bytes)), limits);
}

// The problem scan raises for the bytes, or nullopt when they are accepted.
std::optional<PackageProblem> scanProblem(const QByteArray& bytes, std::optional<QString>* entry = nullptr)
{
    // Only PackageRejected is turned into a value; another exception leaves the helper and fails
    // the test.
    try {
        (void)scanBytes(bytes);
        return std::nullopt;
    } catch (const PackageRejected& e) {
        // The entry is optional in itself, because some refusals name none. It is left as it was
        // when the bytes are accepted.
        if (entry)
            *entry = e.entry();
        return e.problem();
    }
}

// Reading with the stored bytes handed back (keepStored) must refuse what
// reading without them refuses.
std::optional<PackageProblem> readProblem(const ZipIndex& index, const ZipEntry& entry,
                                          const FormatLimits& limits = FormatLimits::defaults,
                                          std::optional<int64_t> maxBytes = std::nullopt, bool keepStored = false)
{
    try {
        QByteArray stored;
        (void)index.readEntry(entry, limits, maxBytes, keepStored ? &stored : nullptr);
        return std::nullopt;
    } catch (const PackageRejected& e) {
        // A refusal while reading must name the entry being read. The check does not stop the
        // helper, so the problem is still returned for the caller to compare.
        EXPECT_EQ(e.entry(), entry.name);
        return e.problem();
    }
}

// readEntryInPieces: the problem, or none with the pieces joined and the
// stored stream.
std::optional<PackageProblem> piecesProblem(const ZipIndex& index, const ZipEntry& entry,
                                            std::optional<int64_t> maxBytes = std::nullopt,
                                            QByteArray* joined = nullptr, QByteArray* stored = nullptr)
{
    try {
        QByteArray out;
        QByteArray kept;
        // Pieces reach the sink before the entry is fully checked, so they are collected locally.
        // The caller's arrays are filled only after the call returns without a refusal.
        index.readEntryInPieces(entry, FormatLimits::defaults, maxBytes, kept,
                                [&out](QByteArrayView piece) { out += piece; });
        if (joined)
            *joined = out;
        if (stored)
            *stored = kept;
        return std::nullopt;
    } catch (const PackageRejected& e) {
        EXPECT_EQ(e.entry(), entry.name);
        return e.problem();
    }
}

QByteArray noise(qsizetype size, uint32_t seed)
{
    // A fixed seed gives the same bytes on each run. Random bytes hardly compress, so a deflated
    // size stays close to the content's size; as hex text they shrink to roughly half.
    std::mt19937 rng(seed);
    QByteArray out(size, Qt::Uninitialized);
    for (char& c : out)
        c = char(rng());
    return out;
}

QByteArray emptyEndRecord()
{
    // Four signature bytes and 18 zeros make 22, the shortest end record: no entries, a directory
    // of no bytes at offset 0 and no comment.
    return QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0');
}

} // namespace

TEST(ZipIndex, TwentyOneBytesAreTruncatedAndAnEmptyEndRecordIsAnEmptyIndex)
{
    // One byte short of the 22 an end record needs, so the size alone decides, with the signature
    // or without it.
    EXPECT_EQ(scanProblem(QByteArray(21, '\0')), PackageProblem::truncated);
    EXPECT_EQ(scanProblem(emptyEndRecord().left(21)), PackageProblem::truncated);

    const ZipIndex index = scanBytes(emptyEndRecord());
    EXPECT_TRUE(index.entries().empty());
    EXPECT_TRUE(index.issues().empty());
    // The empty directory starts at offset 0, so the digest from there to the end covers the whole
    // file.
    EXPECT_EQ(index.centralDigest(), pellavo::model::sha256Hex(emptyEndRecord()));
}

TEST(ZipIndex, ReadsStoredAndDeflatedEntriesInDirectoryOrder)
{
    ZipFixture zip;
    zip.entries.push_back(FixtureEntry::stored("mimetype", "application/test"));
    zip.entries.push_back(FixtureEntry::deflated("content/a.xml", QByteArray(5000, 'a') + "<end/>"));
    zip.entries.push_back(FixtureEntry::stored("folder/", ""));
    // Kept because the last data limit is worked out from the file's size.
    const QByteArray bytes = zip.build();
    const ZipIndex index = scanBytes(bytes);

    ASSERT_EQ(index.entries().size(), 3u);
    EXPECT_EQ(index.entries()[1].name, "content/a.xml");
    EXPECT_EQ(index.entries()[1].index, 1);
    EXPECT_EQ(index.entries()[1].toString(), "ZipEntry(#1)");
    EXPECT_EQ(index.entries()[1].method, 8);
    // The same address is expected, so find returns the entry held by the index and not a copy.
    EXPECT_EQ(index.find(u"content/a.xml"), &index.entries()[1]);
    // The lookup is by exact case.
    EXPECT_EQ(index.find(u"Content/a.xml"), nullptr);

    EXPECT_EQ(index.readEntry(index.entries()[0]), "application/test");
    EXPECT_EQ(index.readEntry(index.entries()[1]), QByteArray(5000, 'a') + "<end/>");
    EXPECT_EQ(index.readEntry(index.entries()[2]), QByteArray());

    // data limits run to the next local header, the last to the directory
    EXPECT_EQ(index.entries()[0].dataLimit, index.entries()[1].localHeaderOffset);
    // From the end, subtract the 22-byte end record, three central records of 46 bytes and their
    // names of 8, 13 and 7 bytes: 22 + 138 + 28 = 188. What remains is the offset where the
    // directory starts.
    EXPECT_EQ(index.entries()[2].dataLimit, bytes.size() - 22 - 3 * 46 - 8 - 13 - 7);
}

// A package of many small parts has its local headers checked through a
// few reads, while the data of a large part between them is not read at all.
TEST(ZipIndex, ScanReadsSmallPartsHeadersTogetherAndSkipsLargeData)
{
    // Thirty small parts come first, so the large one has index 30, and 400 more follow, which
    // makes 431. The later local records take 97090 bytes, more than the 65557 at the end of a
    // file where an end record can start.
    ZipFixture zip;
    for (int i = 0; i < 30; ++i)
        zip.entries.push_back(FixtureEntry::stored("a/part" + QByteArray::number(i) + ".xml", QByteArray(200, 'x')));
    zip.entries.push_back(FixtureEntry::stored("media/big.bin", QByteArray(48 * 1024, 'b')));
    // enough after it that the search for the end record does not reach it
    for (int i = 0; i < 400; ++i)
        zip.entries.push_back(FixtureEntry::stored("b/part" + QByteArray::number(i) + ".xml", QByteArray(200, 'y')));
    const auto source = std::make_shared<WatchedByteSource>(zip.build());
    const ZipIndex index = ZipIndex::scan(source);

    ASSERT_EQ(index.entries().size(), 431u);
    const ZipEntry& big = index.entries()[30];
    // The local header is 30 bytes plus the name; these entries have no extra field, so the data
    // starts right after.
    const int64_t bigData = big.localHeaderOffset + 30 + big.rawName.size();
    EXPECT_LT(source->bytesReadWithin(bigData, big.compressedSize), 1024); // a little room after its header
    // the end record, the directory and its digest, and windows of 64 KiB
    EXPECT_LE(source->reads().size(), 8u);
    EXPECT_EQ(index.readEntry(index.entries()[430]), QByteArray(200, 'y'));
}

// The central directory is read once, with the end records when they lie
// close enough to the end, and its digest is of the bytes from it to the end
// of the file, the comment included, however the scan came by them.
TEST(ZipIndex, TheCentralDirectoryIsReadOnceAndItsDigestIsOfEverythingFromIt)
{
    struct Case {
        const char* what;
        int parts;
        QByteArray comment;
        // The search covers 65557 bytes, the 22-byte record and the longest comment. With no
        // comment, 65535 of those are directory bytes when the directory is longer than that, and
        // they are read again with the whole.
        int64_t readAgain; // of the directory, by the search for the end record
    };
    const Case cases[] = {
        {"a directory within the end's read", 300, {}, 0},
        {"and a comment after it", 300, QByteArray(700, 'c'), 0},
        {"a directory larger than the end's read", 3000, {}, 65535},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZipFixture zip;
        // The 300 parts give a directory of 20590 bytes, well within that search, and the 3000
        // parts one of 208890. The content length runs from 100 to 106, so the entries are not all
        // alike.
        for (int i = 0; i < c.parts; ++i)
            zip.entries.push_back(FixtureEntry::stored("ppt/slides/slide" + QByteArray::number(i) + ".xml",
                                                       QByteArray(100 + i % 7, 'x')));
        zip.comment = c.comment;
        const QByteArray bytes = zip.build();
        // Searching from the back finds the end record itself; the comment, made of the letter c,
        // cannot hold the signature.
        const qsizetype end = bytes.lastIndexOf(QByteArray("PK\x05\x06", 4));
        ASSERT_GE(end, 0);
        // In the end record the directory's size is at byte 12 and its offset at byte 16.
        const int64_t dirSize = u32At(bytes, end + 12);
        const int64_t dirOffset = u32At(bytes, end + 16);
        const QString expected = pellavo::model::sha256Hex(bytes.mid(dirOffset));

        const auto source = std::make_shared<WatchedByteSource>(bytes);
        EXPECT_EQ(ZipIndex::scan(source).centralDigest(), expected);
        // This count has to be taken before centralDigestOf runs, since that call reads the same
        // source and would add to it.
        EXPECT_EQ(source->bytesReadWithin(dirOffset, dirSize), dirSize + c.readAgain);
        EXPECT_EQ(ZipIndex::centralDigestOf(*source), expected);
    }
}

TEST(ZipIndex, StoredBytesFromMemoryAreTheCallersOwnCopy)
{
    ZipFixture zip;
    zip.entries.push_back(FixtureEntry::stored("a.bin", "0123456789"));
    const auto source = std::make_shared<MemoryByteSource>(zip.build());
    const ZipIndex index = ZipIndex::scan(source);
    QByteArray bytes = index.readEntry(index.entries()[0]);
    // Writing into the result would show up in the next read, or in the source, if the array still
    // pointed at the source's memory.
    bytes[0] = 'X';
    EXPECT_EQ(index.readEntry(index.entries()[0]), "0123456789");
    EXPECT_TRUE(source->bytes().contains("0123456789"));
}

TEST(ZipIndex, TrailingBytesAndCommentLengths)
{
    ZipFixture zip;
    zip.entries.push_back(FixtureEntry::stored("a.txt", "a"));
    zip.comment = QByteArray(100, 'c');
    // The record declares 90 of the 100 comment bytes, so 10 are left behind the archive. That is
    // reported as an issue without an entry name, and the package is still accepted.
    zip.commentLength = 90;
    const ZipIndex index = scanBytes(zip.build());
    ASSERT_EQ(index.issues().size(), 1u);
    EXPECT_EQ(index.issues()[0], (PackageIssue{PackageIssueKind::trailingData, QString()}));
    EXPECT_EQ(index.entries().size(), 1u);

    zip.commentLength = 200; // the comment would run past the end of the file
    EXPECT_EQ(scanProblem(zip.build()), PackageProblem::truncated);

    zip.commentLength = std::nullopt; // exact comment: no issue
    EXPECT_TRUE(scanBytes(zip.build()).issues().empty());
}

TEST(ZipIndex, EntryCountLimit)
{
    // The limit itself is allowed and one more is refused. The entries are empty, so no size limit
    // can get in the way.
    for (const int count : {20000, 20001}) {
        ZipFixture zip;
        for (int i = 0; i < count; ++i)
            zip.entries.push_back(FixtureEntry::stored("e" + QByteArray::number(i), QByteArray()));
        const auto problem = scanProblem(zip.build());
        if (count == 20000)
            EXPECT_EQ(problem, std::nullopt);
        else
            EXPECT_EQ(problem, PackageProblem::tooManyEntries);
    }
}

TEST(ZipIndex, UnsafeNamesAreRefusedWithTheirName)
{
    // One byte over the longest name allowed, 1024.
    const QByteArray longName(1025, 'n');
    for (const QByteArray& name : {QByteArray("../x"), QByteArray("/x"), QByteArray("a\\b"), QByteArray("c:x"),
                                   QByteArray("a//b"), QByteArray("a/./b"), QByteArray("a\tb"), QByteArray("a/.."),
                                   QByteArray("x\x7F"), longName}) {
        ZipFixture zip;
        zip.entries.push_back(FixtureEntry::stored(name, "x"));
        std::optional<QString> entry;
        EXPECT_EQ(scanProblem(zip.build(), &entry), PackageProblem::unsafeName) << name.constData();
        // The names used here are ASCII, so reading them as Latin-1 gives the same text as the
        // index does, and the refusal must carry it unchanged.
        EXPECT_EQ(entry, QString::fromLatin1(name));
    }
    EXPECT_FALSE(isUnsafeEntryName(u"a/b/"));
    EXPECT_TRUE(isDirectoryName(u"a/b/"));
    // Dots are refused only when they make up a whole segment, as in a/./b or a/.., not when they
    // are part of a longer one.
    EXPECT_FALSE(isUnsafeEntryName(u"..a/b..c/.d"));
    EXPECT_TRUE(isUnsafeEntryName(u""));
    // The length passed separately is the one measured against the limit: a single character with
    // a length of 1025 is refused, while 1024 is still allowed.
    EXPECT_TRUE(isUnsafeEntryName(u"a", 1025));
    EXPECT_FALSE(isUnsafeEntryName(QString(1024, u'n'), 1024));
}

TEST(ZipIndex, NamesAreUtf8OrLatin1WithAnIssue)
{
    // The list is shared by the calls below and only grows, so it must be empty after the two
    // valid names and hold two issues after the two invalid ones.
    std::vector<PackageIssue> issues;
    EXPECT_EQ(decodeEntryName("plain.xml", issues), "plain.xml");
    EXPECT_EQ(decodeEntryName("m\xC3\xBC.xml", issues), QString::fromUtf8("m\xC3\xBC.xml"));
    EXPECT_TRUE(issues.empty());
    // an overlong form of "/" is not UTF-8: the bytes are taken as Latin-1
    EXPECT_EQ(decodeEntryName("a\xC0\xAF", issues), QString::fromLatin1("a\xC0\xAF"));
    // a surrogate encoded in UTF-8 is not valid either
    EXPECT_EQ(decodeEntryName("\xED\xA0\x80", issues), QString::fromLatin1("\xED\xA0\x80"));
    ASSERT_EQ(issues.size(), 2u);
    EXPECT_EQ(issues[0], (PackageIssue{PackageIssueKind::nameNotUtf8, QString::fromLatin1("a\xC0\xAF")}));

    ZipFixture zip;
    // E9 would open a three-byte UTF-8 sequence, but a full stop follows, so the name is taken as
    // Latin-1.
    zip.entries.push_back(FixtureEntry::stored("caf\xE9.txt", "x"));
    const ZipIndex index = scanBytes(zip.build());
    EXPECT_EQ(index.entries()[0].name, QString::fromLatin1("caf\xE9.txt"));
    // The raw bytes are kept beside the decoded name, because the local header is compared with
    // and located by bytes.
    EXPECT_EQ(index.entries()[0].rawName, QByteArray("caf\xE9.txt"));
    ASSERT_EQ(index.issues().size(), 1u);
    EXPECT_EQ(index.issues()[0].kind, PackageIssueKind::nameNotUtf8);
}

TEST(ZipIndex, StructuralRefusals)
{
    struct Case {
        const char* what;
        // Applied to a fixture that already holds one stored entry, ppt/a.xml with the content 1,
        // so a change can alter entry 0 or add a second one.
        std::function<void(ZipFixture&)> change;
        PackageProblem problem;
    };
    // Two values are worked out. 0xA1FF is the link type 0xA000 with permissions 0777, placed in
    // the upper half of the attributes. The local record of the first entry takes 30 + 9 + 1 = 40
    // bytes, so an offset of 40 points at the directory itself.
    const std::vector<Case> cases{
        {"same name twice", [](ZipFixture& z) { z.entries.push_back(FixtureEntry::stored("ppt/a.xml", "2")); },
         PackageProblem::duplicateName},
        {"symbolic link", [](ZipFixture& z) { z.entries[0].externalAttributes = 0xA1FFu << 16; },
         PackageProblem::symlink},
        {"encryption flag", [](ZipFixture& z) { z.entries[0].flags = 1; }, PackageProblem::encrypted},
        {"strong encryption flag", [](ZipFixture& z) { z.entries[0].flags = 0x40; }, PackageProblem::encrypted},
        {"method 99", [](ZipFixture& z) { z.entries[0].method = 99; }, PackageProblem::encrypted},
        {"method 12", [](ZipFixture& z) { z.entries[0].method = 12; }, PackageProblem::unknownCompression},
        {"stored sizes differ", [](ZipFixture& z) { z.entries[0].uncompressedSize = 2; }, PackageProblem::sizeMismatch},
        {"folder with content", [](ZipFixture& z) { z.entries.push_back(FixtureEntry::stored("dir/", "x")); },
         PackageProblem::corrupted},
        {"local name differs", [](ZipFixture& z) { z.entries[0].localName = QByteArray("ppt/b.xml"); },
         PackageProblem::nameMismatch},
        {"local method differs", [](ZipFixture& z) { z.entries[0].localMethod = 8; }, PackageProblem::corrupted},
        {"local encryption flag", [](ZipFixture& z) { z.entries[0].localFlags = 1; }, PackageProblem::encrypted},
        {"local CRC differs", [](ZipFixture& z) { z.entries[0].localCrc = 7; }, PackageProblem::crcMismatch},
        {"local size differs", [](ZipFixture& z) { z.entries[0].localCompressed = 9; }, PackageProblem::sizeMismatch},
        {"disk start 1", [](ZipFixture& z) { z.entries[0].diskStart = 1; }, PackageProblem::corrupted},
        {"end record counts differ", [](ZipFixture& z) { z.endCountOnDisk = 2; }, PackageProblem::corrupted},
        {"entry data running into the directory", [](ZipFixture& z) { z.entries[0].offsetOverride = 40; },
         PackageProblem::truncated},
        {"shared local header", [](ZipFixture& z) {
             z.entries.push_back(FixtureEntry::stored("ppt/b.xml", "2"));
             // The second entry has a local header of its own, but its central record points at
             // that of the first.
             z.entries[1].offsetOverride = 0;
         }, PackageProblem::corrupted},
        {"zip64 locator naming two disks", [](ZipFixture& z) {
             z.zip64End = true;
             // The locator is written only along with the zip64 end record, so both fields have to
             // be set.
             z.locatorDisks = 2;
         }, PackageProblem::corrupted},
    };
    for (const Case& c : cases) {
        // A fresh fixture for each case, so one change cannot hide or cause the refusal of the
        // next.
        ZipFixture zip;
        zip.entries.push_back(FixtureEntry::stored("ppt/a.xml", "1"));
        c.change(zip);
        EXPECT_EQ(scanProblem(zip.build()), c.problem) << c.what;
    }
}

TEST(ZipIndex, CaseVariantsAndOddFoldersPassTheIndex)
{
    ZipFixture zip;
    zip.entries.push_back(FixtureEntry::stored("ppt/a.xml", "1"));
    zip.entries.push_back(FixtureEntry::stored("ppt/A.xml", "2"));
    FixtureEntry folder = FixtureEntry::stored("ppt/media/", "");
    // The same method is refused for a file with content; a folder has no data to decompress, so
    // it passes and reads as empty.
    folder.method = 12;
    zip.entries.push_back(folder);
    FixtureEntry regular = FixtureEntry::stored("ppt/b.xml", "3");
    regular.externalAttributes = 0x81A4u << 16; // -rw-r--r--
    zip.entries.push_back(regular);
    const ZipIndex index = scanBytes(zip.build());
    // Names that differ only in case count as different entries here, not as a duplicate.
    EXPECT_EQ(index.entries().size(), 4u);
    EXPECT_EQ(index.readEntry(index.entries()[2]), QByteArray());
}

TEST(ZipIndex, ZeroLocalFieldsPassOnlyWithADataDescriptor)
{
    FixtureEntry described = FixtureEntry::deflated("a.xml", "hello hello hello");
    described.dataDescriptor = true; // bit 3, zeros in the local CRC and sizes
    ZipFixture zip;
    zip.entries.push_back(described);
    const ZipIndex index = scanBytes(zip.build());
    EXPECT_EQ(index.readEntry(index.entries()[0]), "hello hello hello");

    // The same zeros as above but without flag bit 3, so they are taken as real values and
    // contradict the central record, with the CRC reported first.
    FixtureEntry zeros = FixtureEntry::deflated("a.xml", "hello hello hello");
    zeros.localCrc = 0;
    zeros.localCompressed = 0;
    zeros.localUncompressed = 0;
    zip.entries = {zeros};
    EXPECT_EQ(scanProblem(zip.build()), PackageProblem::crcMismatch);

    FixtureEntry empty = FixtureEntry::stored("e.txt", "");
    empty.localCompressed = 0;
    zip.entries = {empty};
    EXPECT_EQ(scanProblem(zip.build()), std::nullopt); // CRC 0 and sizes 0 are right here

    FixtureEntry sized = FixtureEntry::stored("s.txt", "abc");
    // The CRC is right, so the zero size is the only thing left to refuse.
    sized.localCrc = crcOf("abc");
    sized.localUncompressed = 0;
    zip.entries = {sized};
    EXPECT_EQ(scanProblem(zip.build()), PackageProblem::sizeMismatch);
}

TEST(ZipIndex, Zip64RecordsAndExtrasAreRead)
{
    ZipFixture zip;
    FixtureEntry wide = FixtureEntry::deflated("big/one.xml", QByteArray(300000, 'z'));
    wide.zip64 = true;
    zip.entries.push_back(wide);
    FixtureEntry wideDescribed = FixtureEntry::stored("big/two.bin", "stored bytes");
    // Saturation and a descriptor together: the local sizes are zero, the local extra holds the
    // real ones, and the descriptor writes them in 8 bytes each.
    wideDescribed.zip64 = true;
    wideDescribed.dataDescriptor = true;
    zip.entries.push_back(wideDescribed);
    zip.entries.push_back(FixtureEntry::stored("small.txt", "s"));
    zip.zip64End = true;
    const ZipIndex index = scanBytes(zip.build());

    ASSERT_EQ(index.entries().size(), 3u);
    const ZipEntry& one = index.entries()[0];
    // 300000 would fit the 32-bit field, but the fixture saturates it, so this value can only come
    // from the zip64 block.
    EXPECT_EQ(one.uncompressedSize, 300000);
    EXPECT_EQ(one.compressedSize, deflateRaw(QByteArray(300000, 'z')).size());
    EXPECT_EQ(one.localHeaderOffset, 0);
    EXPECT_EQ(index.readEntry(one), QByteArray(300000, 'z'));
    // The first entry's data limit is where the next local header starts, which ties the offset
    // read from the extra block to the layout of the file.
    EXPECT_EQ(index.entries()[1].localHeaderOffset, one.dataLimit);
    EXPECT_EQ(index.readEntry(index.entries()[1]), "stored bytes");
    EXPECT_EQ(index.readEntry(index.entries()[2]), "s");
}

TEST(ZipIndex, SaturatedFieldsWithoutZip64ValuesAreCorrupted)
{
    ZipFixture zip;
    FixtureEntry entry = FixtureEntry::stored("a.bin", "abc");
    entry.zip64 = true;
    zip.entries.push_back(entry);
    QByteArray bytes = zip.build();
    // rename the zip64 extra block so that nothing replaces the saturated fields
    const qsizetype central = bytes.indexOf(QByteArray("PK\x01\x02", 4));
    // The extra block follows the 46 fixed bytes of the central record and the 5 of the name
    // a.bin. Its first byte is the low byte of the block's id.
    const qsizetype extraAt = central + 46 + 5;
    ASSERT_EQ(bytes[extraAt], '\x01');
    // The id becomes 9, so the block is passed over as another kind and the size and offset fields
    // stay saturated with no value to replace them.
    bytes[extraAt] = '\x09';
    EXPECT_EQ(scanProblem(bytes), PackageProblem::corrupted);
}

TEST(ZipIndex, ExpansionRuleAboveOneMebibyte)
{
    // A deflated entry of 1048577 bytes whose compressed form is exactly
    // `target` bytes: zeros deflated up to a full flush, then the last bytes
    // in one final stored block, sized to make up the difference.
    const auto entryOfCompressedSize = [](int64_t target) {
        const qsizetype total = 1048577;
        // Only a first guess; the loop corrects it from the size of the flushed zeros. The tail
        // has to stay within 65535 bytes, the most one stored block can hold.
        qsizetype tailBytes = 4000;
        for (int attempt = 0; attempt < 20; ++attempt) {
            const QByteArray zeros(total - tailBytes, '\0');
            z_stream z{};
            deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
            // The extra 64 bytes leave room for the marker a flush adds, since the bound is meant
            // for a finishing call.
            QByteArray head(qsizetype(deflateBound(&z, uLong(zeros.size()))) + 64, Qt::Uninitialized);
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.constData()));
            z.avail_in = uInt(zeros.size());
            z.next_out = reinterpret_cast<Bytef*>(head.data());
            z.avail_out = uInt(head.size());
            // A full flush ends on a byte boundary and does not mark the last block as final, so
            // another block can be appended by hand.
            deflate(&z, Z_FULL_FLUSH);
            head.truncate(qsizetype(z.total_out));
            deflateEnd(&z);
            // The 5 is the header of a stored block: one byte for its type, two for the length and
            // two for the complement of the length.
            if (head.size() + 5 + tailBytes != target) {
                // the flushed zeros barely change with their length: converge on the tail
                tailBytes = qsizetype(target) - 5 - head.size() + (attempt > 10 ? attempt % 3 - 1 : 0);
                continue;
            }
            const QByteArray tail = noise(tailBytes, 7);
            QByteArray data = head;
            data.append('\x01'); // final stored block
            ZipFixture::put16(data, uint16_t(tailBytes));
            // A stored block repeats its length with the bits inverted, and inflating fails if the
            // two do not agree.
            ZipFixture::put16(data, uint16_t(~tailBytes));
            data += tail;
            // The content gives the CRC and the declared size, while the hand-made stream replaces
            // the one build would produce. Both describe the same bytes.
            FixtureEntry e = FixtureEntry::deflated("big.bin", zeros + tail);
            e.data = data;
            return e;
        }
        ADD_FAILURE() << "could not size the stream to " << target;
        return FixtureEntry::stored("x", "");
    };
    // The two sizes lie on either side of a ratio of 200: 5242 x 200 = 1048400 falls short of
    // 1048577 and is refused, 5243 x 200 = 1048600 reaches it and passes.
    for (const int64_t compressed : {5242, 5243}) {
        ZipFixture zip;
        zip.entries.push_back(entryOfCompressedSize(compressed));
        const ZipIndex index = scanBytes(zip.build());
        ASSERT_EQ(index.entries()[0].compressedSize, compressed);
        ASSERT_EQ(index.entries()[0].uncompressedSize, 1048577);
        if (compressed == 5242)
            EXPECT_EQ(readProblem(index, index.entries()[0]), PackageProblem::expansion);
        else
            EXPECT_EQ(readProblem(index, index.entries()[0]), std::nullopt);
        // The relaxed limits accept both, so the refusal comes from the limits passed to the read
        // and not from the scan.
        EXPECT_EQ(readProblem(index, index.entries()[0], FormatLimits::relaxed), std::nullopt);
    }

    // 1048576 bytes of zeros compress to about a kilobyte and are never refused
    ZipFixture zip;
    zip.entries.push_back(FixtureEntry::deflated("floor.bin", QByteArray(1048576, '\0')));
    const ZipIndex index = scanBytes(zip.build());
    // Under 5000 bytes means a ratio above 209, so this entry passes because of its size and not
    // because of its ratio.
    EXPECT_LT(index.entries()[0].compressedSize, 5000);
    EXPECT_EQ(index.readEntry(index.entries()[0]).size(), 1048576);
}

TEST(ZipIndex, InflationMustGiveExactlyTheDeclaredBytes)
{
    const QByteArray content = "0123456789abcdef0123456789abcdef";
    struct Case {
        int64_t declared;
        std::optional<PackageProblem> problem;
    };
    for (const Case c : {Case{content.size() - 1, PackageProblem::sizeMismatch},
                         Case{content.size() + 1, PackageProblem::sizeMismatch},
                         Case{content.size(), std::nullopt}}) {
        FixtureEntry e = FixtureEntry::deflated("a.txt", content);
        // The false size goes into the local and the central record alike, so the scan finds no
        // contradiction and the inflation has to notice it.
        e.uncompressedSize = c.declared;
        ZipFixture zip;
        zip.entries.push_back(e);
        const ZipIndex index = scanBytes(zip.build());
        EXPECT_EQ(readProblem(index, index.entries()[0]), c.problem) << c.declared;
        EXPECT_EQ(readProblem(index, index.entries()[0], FormatLimits::defaults, std::nullopt, true), c.problem)
            << c.declared;
    }
}

// Entries of up to 4 MiB are inflated in one call, larger ones in pieces: on
// either side of that size, and read in pieces, a stream gives the same bytes
// and the same refusals.
TEST(ZipIndex, SmallAndLargeEntriesInflateAlike)
{
    // The sizes used below are 3000, exactly this one, and one byte more, so both ways of
    // inflating and the edge between them are covered.
    constexpr qsizetype kWhole = 4 * 1048576;
    struct Fault {
        const char* name;
        std::function<void(FixtureEntry&)> apply;
        std::optional<PackageProblem> problem;
    };
    // The faults leave the two headers in agreement, so that each is met on reading. Bytes after
    // the end of the stream are accepted and have no effect on the content.
    const std::vector<Fault> faults = {
        {"honest", [](FixtureEntry&) {}, std::nullopt},
        {"declares one byte fewer", [](FixtureEntry& e) { e.uncompressedSize = e.content.size() - 1; },
         PackageProblem::sizeMismatch},
        {"declares one byte more", [](FixtureEntry& e) { e.uncompressedSize = e.content.size() + 1; },
         PackageProblem::sizeMismatch},
        {"stream cut short", [](FixtureEntry& e) { e.data = deflateRaw(e.content).chopped(64); },
         PackageProblem::corrupted},
        {"bytes after the stream's end", [](FixtureEntry& e) { e.data = deflateRaw(e.content) + QByteArray(8, 'z'); },
         std::nullopt},
        {"wrong CRC", [](FixtureEntry& e) { e.crc = e.localCrc = crcOf(e.content) ^ 0x100; },
         PackageProblem::crcMismatch},
    };
    for (const qsizetype size : {qsizetype(3000), kWhole, kWhole + 1}) {
        // Hex doubles the length, so size / 2 + 1 random bytes give at least size characters, also
        // for the odd size, and the excess is cut off.
        const QByteArray content = noise(size / 2 + 1, uint32_t(size)).toHex().left(size);
        for (const Fault& fault : faults) {
            SCOPED_TRACE(::testing::Message() << size << " bytes, " << fault.name);
            FixtureEntry entry = FixtureEntry::deflated("part.xml", content);
            fault.apply(entry);
            ZipFixture zip;
            zip.entries.push_back(entry);
            const ZipIndex index = scanBytes(zip.build());
            const ZipEntry& e = index.entries()[0];
            QByteArray joined;
            // This runs before the whole reads, so that they can compare with its pieces; joined
            // stays empty when the entry is refused.
            EXPECT_EQ(piecesProblem(index, e, std::nullopt, &joined), fault.problem);
            for (const bool keepStored : {false, true}) {
                EXPECT_EQ(readProblem(index, e, FormatLimits::defaults, std::nullopt, keepStored), fault.problem)
                    << keepStored;
                if (!fault.problem) {
                    QByteArray stored;
                    EXPECT_EQ(index.readEntry(e, FormatLimits::defaults, std::nullopt, keepStored ? &stored : nullptr),
                              content);
                    EXPECT_EQ(joined, content);
                }
            }
        }
    }
}

TEST(ZipIndex, AnEntryDeclaringNoBytesMustInflateToNone)
{
    // Readers never read an entry that declares no bytes, so the lie has to be
    // caught when the package is scanned.
    const QByteArray slide = "<p:sld><p:cSld/></p:sld>";
    FixtureEntry lying = FixtureEntry::deflated("ppt/slides/slide1.xml", slide);
    lying.uncompressedSize = 0; // the CRC still matches what the stream gives
    ZipFixture zip;
    zip.entries.push_back(lying);
    // Passed to the scan so that the refusal can be checked for the entry's name.
    std::optional<QString> entry;
    EXPECT_EQ(scanProblem(zip.build(), &entry), PackageProblem::sizeMismatch);
    EXPECT_EQ(entry, QStringLiteral("ppt/slides/slide1.xml"));

    // The same lie in a folder.
    FixtureEntry folder = FixtureEntry::deflated("ppt/media/", "x");
    folder.uncompressedSize = 0;
    zip.entries = {folder};
    EXPECT_EQ(scanProblem(zip.build()), PackageProblem::sizeMismatch);

    // Honest empty entries pass; a broken stream is left for whoever reads it.
    FixtureEntry broken = FixtureEntry::deflated("c.bin", QByteArray());
    // The first bits of FF announce a block type that deflate does not define, so inflating fails
    // at once.
    broken.data = QByteArray(6, '\xFF');
    // An empty content still deflates to a short stream, so b.bin declares no bytes while holding
    // some, and that is honest.
    zip.entries = {FixtureEntry::stored("a.bin", QByteArray()), FixtureEntry::deflated("b.bin", QByteArray()), broken};
    const ZipIndex index = scanBytes(zip.build());
    EXPECT_EQ(index.readEntry(index.entries()[1]), QByteArray());
    // The scan let this entry through, and the refusal comes only now, when it is read.
    EXPECT_EQ(readProblem(index, index.entries()[2]), PackageProblem::corrupted);
}

TEST(ZipIndex, ReadingDoesNotAllocateWhatAnEntryOnlyClaims)
{
    // 6 MiB of stream claiming 1 GiB passes the expansion rule; the bytes it
    // claims must not be allocated before they arrive.
    const QByteArray content = noise(6 * 1048576, 7);
    FixtureEntry claim = FixtureEntry::deflated("claim.bin", content);
    // The fastest level is enough, as noise does not shrink. Against a claim of 1 GiB, 6 MiB make
    // a ratio of about 171, below the 200 that would be refused before inflating.
    claim.data = deflateRaw(content, 1);
    claim.uncompressedSize = FormatLimits::defaults.maxEntryBytes;
    ZipFixture zip;
    zip.entries.push_back(claim);
    const auto source = std::make_shared<WatchedByteSource>(zip.build());
    const ZipIndex index = ZipIndex::scan(source);

    const auto allocated = [] {
        // Large blocks are mapped apart from the heap, so both counters are needed to see a big
        // buffer.
        const struct mallinfo2 m = mallinfo2();
        return int64_t(m.uordblks + m.hblkhd);
    };
    // Taken after the scan, so that the package and the index are not counted as part of the read.
    const int64_t before = allocated();
    const size_t readsBefore = source->reads().size();
    int64_t peak = before;
    // The hook runs at the reads of the stream, while the output is growing. It holds references
    // to locals of this test, so it must not be called after the test ends.
    source->beforeRead = [&] { peak = std::max(peak, allocated()); };
    EXPECT_EQ(readProblem(index, index.entries()[0]), PackageProblem::sizeMismatch);
    // Allocations are seen at every read of the stream, one per mebibyte.
    EXPECT_GE(source->reads().size() - readsBefore, 6u);
    // The allowance is 64 MiB over the starting point, far below the 1 GiB a buffer of the claimed
    // size would take.
    EXPECT_LT(peak - before, 64 * 1048576);
}

TEST(ZipIndex, ReadHeadGivesTheFirstBytesAndReadsLittleMore)
{
    const QByteArray content = noise(3 * 1048576, 3);
    constexpr int64_t kHead = 100000;
    struct Case {
        const char* name;
        bool deflate;
    };
    for (const Case c : {Case{"stored", false}, Case{"deflated", true}}) {
        SCOPED_TRACE(c.name);
        ZipFixture zip;
        zip.entries.push_back(c.deflate ? FixtureEntry::deflated("big.bin", content)
                                        : FixtureEntry::stored("big.bin", content));
        // The second entry is exactly as long as the head asked for, the edge at which an entry is
        // read whole.
        zip.entries.push_back(c.deflate ? FixtureEntry::deflated("small.bin", content.left(kHead))
                                        : FixtureEntry::stored("small.bin", content.left(kHead)));
        const auto source = std::make_shared<WatchedByteSource>(zip.build());
        const ZipIndex index = ZipIndex::scan(source);
        const ZipEntry& big = index.entries()[0];
        // The scan has read from the source already, so only the difference counts as the cost of
        // the head.
        const int64_t readBefore = source->bytesReadWithin(0, source->length());
        EXPECT_EQ(index.readHead(big, kHead), content.left(kHead));
        // Under 300000 bytes of an entry of 3 MiB, so the head is not cut from a full read. Noise
        // keeps the deflated entry about as long, which makes the same bound meaningful for both.
        EXPECT_LT(source->bytesReadWithin(0, source->length()) - readBefore, 3 * kHead);
        EXPECT_EQ(index.readHead(index.entries()[1], kHead), content.left(kHead));
        // Asking for more than there is gives the whole content and is not an error.
        EXPECT_EQ(index.readHead(big, content.size() + 1), content);
    }
}

TEST(ZipIndex, ReadHeadRefusesWhatItCanSee)
{
    const QByteArray content = QByteArray("head of a long entry ").repeated(1000);
    FixtureEntry shortStream = FixtureEntry::deflated("short.bin", content);
    // The text has 21000 bytes and 42000 are declared. A head of 21010 is therefore less than the
    // declared size, and the stream runs out 10 bytes before it is filled.
    shortStream.uncompressedSize = content.size() * 2; // ends before the head is complete
    FixtureEntry garbage = FixtureEntry::deflated("garbage.bin", content);
    garbage.data = QByteArray(40, '\xFF');
    FixtureEntry longCrc = FixtureEntry::deflated("long.bin", content);
    // Set in both headers, because a difference between them would be refused by the scan.
    longCrc.crc = 1;
    longCrc.localCrc = 1;
    ZipFixture zip;
    zip.entries = {shortStream, garbage, longCrc};
    const ZipIndex index = scanBytes(zip.build());
    const auto headProblem = [&](size_t i) -> std::optional<PackageProblem> {
        try {
            (void)index.readHead(index.entries()[i], content.size() + 10);
            return std::nullopt;
        } catch (const PackageRejected& e) {
            return e.problem();
        }
    };
    EXPECT_EQ(headProblem(0), PackageProblem::sizeMismatch);
    EXPECT_EQ(headProblem(1), PackageProblem::corrupted);
    // An entry no longer than the head is read whole, and checked whole; the
    // CRC-32 of a longer one needs bytes the head does not read.
    EXPECT_EQ(headProblem(2), PackageProblem::crcMismatch);
    // Fifty bytes of an entry whose CRC is wrong are still handed out, so a head must not be taken
    // as proof that the entry is intact.
    EXPECT_EQ(index.readHead(index.entries()[2], 50), content.left(50));
}

TEST(ZipIndex, DamagedBodiesAreRefusedWhenRead)
{
    const QByteArray content = QByteArray("body of the entry ").repeated(50);

    FixtureEntry badCrc = FixtureEntry::deflated("a.txt", content);
    badCrc.crc = crcOf(content) ^ 1;
    badCrc.localCrc = crcOf(content) ^ 1;
    FixtureEntry garbage = FixtureEntry::deflated("b.txt", content);
    garbage.data = QByteArray(40, '\xFF'); // not a deflate stream
    FixtureEntry cut = FixtureEntry::deflated("c.txt", content);
    // The compressed size is derived from the shortened data, so the headers agree and the cut
    // shows only when the stream runs out.
    cut.data = deflateRaw(content).left(10); // the stream never ends
    FixtureEntry storedCrc = FixtureEntry::stored("d.txt", content);
    storedCrc.crc = 1;
    storedCrc.localCrc = 1;

    ZipFixture zip;
    // The order matters: the checks below refer to these entries by position.
    zip.entries = {badCrc, garbage, cut, storedCrc};
    const ZipIndex index = scanBytes(zip.build());
    for (const bool keepStored : {false, true}) {
        SCOPED_TRACE(keepStored);
        const auto problem = [&](size_t i, std::optional<int64_t> maxBytes = std::nullopt) {
            return readProblem(index, index.entries()[i], FormatLimits::defaults, maxBytes, keepStored);
        };
        EXPECT_EQ(problem(0), PackageProblem::crcMismatch);
        EXPECT_EQ(problem(1), PackageProblem::corrupted);
        EXPECT_EQ(problem(2), PackageProblem::corrupted);
        EXPECT_EQ(problem(3), PackageProblem::crcMismatch);
        // The content has 900 bytes against a limit of 10. The size is judged first, so the wrong
        // CRC of the same entry is not what gets reported.
        EXPECT_EQ(problem(0, 10), PackageProblem::tooLarge);
    }
    // Read in pieces, each is refused the same way, after its pieces.
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(piecesProblem(index, index.entries()[i]), readProblem(index, index.entries()[i])) << i;
    EXPECT_EQ(piecesProblem(index, index.entries()[0], 10), PackageProblem::tooLarge);
}

// Pieces of a stream longer than one slice join to the bytes, and the stream
// kept is the one read, stored or deflated.
TEST(ZipIndex, ReadEntryInPiecesGivesTheBytesAndTheirStream)
{
    // As hex this is 1433600 bytes, and at about half of that the deflated form is still several
    // hundred kilobytes long.
    const QByteArray content = noise(700 * 1024, 9).toHex();
    ZipFixture zip;
    zip.entries = {FixtureEntry::deflated("a.bin", content), FixtureEntry::stored("b.bin", content)};
    const ZipIndex index = scanBytes(zip.build());
    for (const ZipEntry& entry : index.entries()) {
        SCOPED_TRACE(entry.name.toStdString());
        QByteArray joined;
        QByteArray stored;
        ASSERT_EQ(piecesProblem(index, entry, std::nullopt, &joined, &stored), std::nullopt);
        EXPECT_EQ(joined, content);
        // readEntry fills this only for a deflated entry. For the stored one it stays empty, so
        // the bytes kept by the reading in pieces must be empty as well.
        QByteArray storedWhole;
        (void)index.readEntry(entry, FormatLimits::defaults, std::nullopt, &storedWhole);
        EXPECT_EQ(stored, storedWhole);
    }
}

TEST(ZipIndex, ReadEntryHandsBackTheStreamItInflated)
{
    const QByteArray content = noise(3000, 5).toHex();
    ZipFixture zip;
    zip.entries.push_back(FixtureEntry::deflated("n.txt", content));
    zip.entries.push_back(FixtureEntry::stored("s.txt", content));
    const QByteArray file = zip.build();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile written(dir.filePath(QStringLiteral("z.zip")));
    ASSERT_TRUE(written.open(QIODevice::WriteOnly));
    written.write(file);
    // Closing writes out what is still buffered; the scan below opens the file by name and needs
    // it complete.
    written.close();
    // The same archive from memory and from a file, since the two kinds of source may hand over
    // their bytes in different ways.
    const std::pair<const char*, ZipIndex> sources[] = {
        {"memory", scanBytes(file)},
        {"file", ZipIndex::scan(FileByteSource::open(written.fileName()))},
    };
    for (const auto& [name, index] : sources) {
        SCOPED_TRACE(name);
        // A marker that shows whether the call wrote to the array at all.
        QByteArray stored = "untouched";
        EXPECT_EQ(index.readEntry(index.entries()[0], FormatLimits::defaults, std::nullopt, &stored), content);
        EXPECT_EQ(stored, deflateRaw(content));
        stored = "untouched";
        EXPECT_EQ(index.readEntry(index.entries()[1], FormatLimits::defaults, std::nullopt, &stored), content);
        // For a stored entry the content is already the stored data, so no second copy is handed
        // back and the caller's array is not even cleared.
        EXPECT_EQ(stored, QByteArray("untouched"));
    }
}

TEST(ZipIndex, LimitsOnDeclaredSizes)
{
    FormatLimits tight;
    tight.maxEntryBytes = 100;
    tight.maxTotalBytes = 150;
    ZipFixture zip;
    // Exactly at the limit for one entry, which is still accepted.
    zip.entries.push_back(FixtureEntry::stored("a", QByteArray(100, 'a')));
    EXPECT_NO_THROW((void)scanBytes(zip.build(), tight));
    // Each entry is within its own limit, but 100 + 60 = 160 exceeds the total of 150.
    zip.entries.push_back(FixtureEntry::stored("b", QByteArray(60, 'b')));
    try {
        (void)scanBytes(zip.build(), tight);
        ADD_FAILURE() << "total size accepted";
    } catch (const PackageRejected& e) {
        EXPECT_EQ(e.problem(), PackageProblem::tooLarge);
        EXPECT_FALSE(e.entry()); // the total names no entry
    }
    zip.entries.push_back(FixtureEntry::stored("c", QByteArray(101, 'c')));
    // Takes b out again and leaves a and c. Their 201 bytes also exceed the total, yet the refusal
    // names c, so an entry's own limit is judged before the sum.
    zip.entries.erase(zip.entries.begin() + 1);
    try {
        (void)scanBytes(zip.build(), tight);
        ADD_FAILURE() << "entry size accepted";
    } catch (const PackageRejected& e) {
        EXPECT_EQ(e.problem(), PackageProblem::tooLarge);
        EXPECT_EQ(e.entry(), "c");
    }
    // The file holds more than 200 bytes of content alone, so it is over this limit before its
    // records are looked at.
    tight.maxPackageBytes = 50;
    try {
        (void)scanBytes(zip.build(), tight);
        ADD_FAILURE() << "package size accepted";
    } catch (const PackageRejected& e) {
        EXPECT_EQ(e.problem(), PackageProblem::tooLarge);
    }
}

TEST(ZipIndex, StreamRawHandsOutTheStoredBytes)
{
    const QByteArray content = noise(3000, 3);
    ZipFixture zip;
    zip.entries.push_back(FixtureEntry::deflated("n.bin", content));
    zip.entries.push_back(FixtureEntry::stored("empty", ""));
    const ZipIndex index = scanBytes(zip.build());
    QByteArray streamed;
    int calls = 0;
    index.streamRaw(index.entries()[0], [&](QByteArrayView chunk) {
        streamed += chunk;
        ++calls;
    });
    EXPECT_EQ(streamed, deflateRaw(content));
    // The stored bytes of a small entry come in a single call, which callers with a cost per piece
    // can count on.
    EXPECT_EQ(calls, 1);
    calls = 0;
    index.streamRaw(index.entries()[1], [&](QByteArrayView) { ++calls; });
    // An entry without data does not call the sink, not even with an empty piece.
    EXPECT_EQ(calls, 0);
}

// Streaming from a file takes header, name and data of a small entry in one
// read; what it hands out and what it refuses are those of the checks made
// piece by piece (headers with an extra field, descriptors, a file changed
// under the index).
TEST(ZipIndex, StreamRawFromAFileGivesTheStoredBytesAndKeepsItsChecks)
{
    ZipFixture zip;
    zip.entries.push_back(FixtureEntry::stored("ppt/a.xml", "alpha"));
    zip.entries.push_back(FixtureEntry::deflated("ppt/b.xml", noise(5000, 4)));
    zip.entries.push_back(FixtureEntry::stored("empty", ""));
    FixtureEntry extra = FixtureEntry::stored("ppt/c.xml", "gamma");
    // Puts a 20-byte extra field between the name and the data in the local header, so a reader
    // that assumes the data follows the name would start too early.
    extra.zip64 = true;
    zip.entries.push_back(extra);
    FixtureEntry described = FixtureEntry::deflated("ppt/d.xml", noise(700, 5));
    described.dataDescriptor = true;
    zip.entries.push_back(described);
    const QByteArray bytes = zip.build();

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.zip"));
    const auto writeFile = [&path](const QByteArray& content) {
        // The file object is closed when the lambda ends, so the bytes have reached the file
        // before the next read.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    };
    writeFile(bytes);
    const ZipIndex inMemory = scanBytes(bytes);
    // Opened once and kept open while the file is rewritten under the same path, so the index goes
    // on reading through it with what it learned from the first content.
    const auto source = FileByteSource::open(path);
    const ZipIndex fromFile = ZipIndex::scan(source);
    const auto streamed = [](const ZipIndex& index, const ZipEntry& entry) {
        QByteArray out;
        index.streamRaw(entry, [&out](QByteArrayView piece) { out += piece; });
        return out;
    };
    ASSERT_EQ(fromFile.entries().size(), inMemory.entries().size());
    for (size_t i = 0; i < fromFile.entries().size(); ++i)
        EXPECT_EQ(streamed(fromFile, fromFile.entries()[i]), streamed(inMemory, inMemory.entries()[i]))
            << qPrintable(fromFile.entries()[i].name);

    // The same file changed after it was indexed: each change is refused.
    struct Change {
        const char* what;
        qsizetype at; // from the local header of the first entry
        char byte;
        PackageProblem problem;
    };
    // The offsets are those of the local header: flags at 6, method at 8, CRC at 14 and the name
    // from 30. Byte 4 of ppt/a.xml is its a, which becomes z.
    const Change changes[] = {
        {"signature", 0, 'X', PackageProblem::corrupted},
        {"name", 30 + 4, 'z', PackageProblem::nameMismatch},
        {"method", 8, 8, PackageProblem::corrupted},
        {"flags", 6, 1, PackageProblem::encrypted},
        {"CRC", 14, 0x55, PackageProblem::crcMismatch},
    };
    const int64_t first = fromFile.entries()[0].localHeaderOffset;
    for (const Change& c : changes) {
        // Starts from the original bytes each time, so exactly one byte differs and the length of
        // the file stays the same.
        QByteArray changed = bytes;
        changed[first + c.at] = c.byte;
        writeFile(changed);
        try {
            (void)streamed(fromFile, fromFile.entries()[0]);
            ADD_FAILURE() << c.what << " accepted";
        } catch (const PackageRejected& e) {
            EXPECT_EQ(e.problem(), c.problem) << c.what;
        }
    }
    // Releases the file before the temporary directory is removed.
    source->close();
}

// A memory source whose reads at or after an offset fail, once armed.
class FailingSource final : public ByteSource {
public:
    // Starts unarmed, so a scan can go through the whole archive before the failures begin.
    FailingSource(QByteArray bytes, int64_t failFrom) : m_inner(std::move(bytes)), m_failFrom(failFrom) {}
    void arm() { m_armed = true; }
    int64_t length() const override { return m_inner.length(); }
    bool isOpen() const override { return true; }
    // Does nothing, in line with isOpen, which does not change.
    void close() override {}
    QByteArray read(int64_t offset, int64_t length) const override
    {
        failIfArmed(offset);
        return m_inner.read(offset, length);
    }
    QByteArrayView readInto(int64_t offset, int64_t length, std::span<char> buffer) const override
    {
        failIfArmed(offset);
        return m_inner.readInto(offset, length, buffer);
    }
    // Reports memory like the source it wraps, so the index reads it the way it reads a real one.
    bool isInMemory() const override { return true; }

private:
    void failIfArmed(int64_t offset) const
    {
        // Only the start of a read is compared. One that begins before the limit succeeds even if
        // it reaches past it, so the limit has to be placed where a read starts.
        if (m_armed && offset >= m_failFrom)
            throw std::out_of_range("o arquivo encolheu");
    }
    MemoryByteSource m_inner;
    int64_t m_failFrom;
    bool m_armed = false;
};

TEST(ZipIndex, SourceReadErrorsPassThroughButBecomeCorruptedInsideInflation)
{
    ZipFixture zip;
    zip.entries.push_back(FixtureEntry::deflated("a.txt", QByteArray(1000, 'x')));
    zip.entries.push_back(FixtureEntry::stored("b.txt", "stored"));
    // The first local header takes 30 bytes and the name a.txt 5, so the compressed data starts at
    // 35.
    const int64_t dataStart = 30 + 5;
    const auto source = std::make_shared<FailingSource>(zip.build(), dataStart);
    const ZipIndex index = ZipIndex::scan(source);
    // Armed only after the scan, which needs bytes beyond the limit to find the directory.
    source->arm();
    // the local header lies before the failing range; the compressed bytes do not
    EXPECT_EQ(readProblem(index, index.entries()[0]), PackageProblem::corrupted);
    // a stored entry is a plain read: its error passes as it is
    EXPECT_THROW((void)index.readEntry(index.entries()[1]), std::out_of_range);
    // a small package's records come in one read of its end, and so does its error
    const auto failingEnd = std::make_shared<FailingSource>(zip.build(), 0);
    // With a limit of 0 each read fails, and the scan must let the source's own error through
    // without turning it into a rejection.
    failingEnd->arm();
    EXPECT_THROW((void)ZipIndex::scan(failingEnd), std::out_of_range);

    const auto closed = std::make_shared<MemoryByteSource>(zip.build());
    const ZipIndex closedIndex = ZipIndex::scan(closed);
    // The index outlives the closing of its source; a later read reports the misuse as a logic
    // error and not as a damaged package.
    closed->close();
    EXPECT_THROW((void)closedIndex.readEntry(closedIndex.entries()[0]), std::logic_error);
}

} // namespace zip_index_test
