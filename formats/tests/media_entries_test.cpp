/*
 * Assembles small MP4, QuickTime, 3GPP and WAV contents byte by byte, packs them as extra entries
 * into a one-slide deck and checks what MediaEntries reports for them. The box helpers nest to
 * form a clip, entryOf turns a clip into a stored or deflated zip entry, and probeOne wraps that
 * entry in a deck, opens the package under the given limits and probes it. Broken entries start as
 * sound ones whose data, CRC or declared size is then overwritten.
 */
#include "formats/package/media_entries.h"

#include "formats/zip/byte_source.h"
#include "formats/package/package.h"
#include "model/base/sha256.h"

#include "package_builder.h"
#include "watched_byte_source.h"
#include "zip_fixture.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace media_entries_test {

using namespace pellavo::formats;
using namespace pellavo::formats::testing;
using pellavo::model::MediaContainer;
using pellavo::model::MediaEntryProbe;
using pellavo::model::MediaFormat;

namespace {

// Appends v most significant byte first, the order MP4 boxes use for their numbers: 24 becomes 00
// 00 00 18 in hex, whatever the byte order of the machine.
void putBe32(QByteArray& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.append(char((v >> shift) & 0xFF));
}

void putBe64(QByteArray& out, uint64_t v)
{
    putBe32(out, uint32_t(v >> 32));
    putBe32(out, uint32_t(v));
}

// The size written counts the 8 header bytes as well as the payload, so a 16-byte payload gives 24
// and an empty one gives 8. The type must supply at least four characters, since exactly four are
// read and no terminator is looked for.
QByteArray box(const char* type, const QByteArray& payload)
{
    QByteArray out;
    putBe32(out, uint32_t(8 + payload.size()));
    return out + QByteArray(type, 4) + payload;
}

QByteArray ftyp(const char* brand)
{
    // Brand, minor version and two compatible brands make 16 bytes, so the box is 24 bytes long
    // for each four-character brand.
    QByteArray payload(brand, 4);
    putBe32(payload, 0);
    payload += QByteArray("isom") + QByteArray(brand, 4);
    return box("ftyp", payload);
}

// A track whose media handler has the given type.
QByteArray trak(const char* handler)
{
    QByteArray hdlr(8, '\0'); // version, flags, pre_defined
    hdlr += QByteArray(handler, 4) + QByteArray(12, '\0') + QByteArray("Handler", 8);
    return box("trak", box("mdia", box("mdhd", QByteArray(24, '\0')) + box("hdlr", hdlr)));
}

QByteArray moov(std::initializer_list<const char*> handlers)
{
    QByteArray payload = box("mvhd", QByteArray(100, '\0'));
    for (const char* h : handlers)
        payload += trak(h);
    return box("moov", payload);
}

// Media data that neither compresses to nothing nor looks like a box.
QByteArray samples(qsizetype n)
{
    QByteArray out(n, Qt::Uninitialized);
    // A xorshift generator with a fixed start value gives the same bytes in each run, so sizes and
    // digests are repeatable. The start value must not be zero, because shifting and xoring zero
    // yields nothing but zero.
    uint32_t x = 2463534242u;
    for (qsizetype i = 0; i < n; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        out[i] = char(x);
    }
    return out;
}

QByteArray mdat(qsizetype n)
{
    return box("mdat", samples(n));
}

// An mdat whose size is written in the 64-bit field.
QByteArray wideMdat(qsizetype n)
{
    QByteArray out;
    // A 32-bit size of 1 says that the real size follows the type as a 64-bit number. That size
    // counts the whole 16-byte header, so 20000 samples give 20016.
    putBe32(out, 1);
    out += "mdat";
    putBe64(out, uint64_t(16 + n));
    return out + samples(n);
}

QByteArray wav(qsizetype total)
{
    QByteArray out("RIFF");
    out += QByteArray(4, '\0') + "WAVEfmt ";
    return out + samples(total - out.size());
}

// A one-slide deck carrying the given extra entries.
QByteArray deckWith(std::vector<FixtureEntry> extra)
{
    ZipFixture zip;
    for (const FileSpec& f : pictureDeck())
        zip.entries.push_back(f.deflate ? FixtureEntry::deflated(f.name.toUtf8(), f.bytes)
                                        : FixtureEntry::stored(f.name.toUtf8(), f.bytes));
    for (FixtureEntry& e : extra)
        zip.entries.push_back(std::move(e));
    return zip.build();
}

std::optional<MediaEntryProbe> probeIn(const QByteArray& zip, const char* name,
                                       const FormatLimits& limits = FormatLimits::defaults)
{
    const Package package = Package::open(std::make_shared<MemoryByteSource>(zip), limits);
    return MediaEntries::probe(package, QString::fromUtf8(name));
}

std::optional<MediaEntryProbe> probeOne(FixtureEntry entry, const FormatLimits& limits = FormatLimits::defaults)
{
    // The name is copied before the entry is moved into the deck, since the moved entry may no
    // longer hold it when the probe asks for it.
    const QByteArray name = entry.name;
    return probeIn(deckWith({std::move(entry)}), name.constData(), limits);
}

FixtureEntry entryOf(const QByteArray& bytes, bool deflate, const char* name = "ppt/media/media1.mp4")
{
    return deflate ? FixtureEntry::deflated(name, bytes) : FixtureEntry::stored(name, bytes);
}

// A deflated mp4 of `size` bytes, mostly zeros: made from one compressed
// megabyte repeated (each ends in a full flush, so none refers to the one
// before), without ever holding the whole content.
FixtureEntry zeroPaddedMp4(int64_t size)
{
    constexpr qsizetype kMiB = 1048576;
    QByteArray first = ftyp("isom") + moov({"vide"});
    first += QByteArray(kMiB - first.size(), '\0');
    const QByteArray zeros(kMiB, '\0');
    z_stream s{};
    // Negative window bits give raw deflate without a zlib header or trailer, which is what a zip
    // entry holds.
    deflateInit2(&s, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(4 * kMiB, Qt::Uninitialized);
    // Each call hands over its whole input at once and has 4 MiB of room for the output, ample for
    // 1 MiB of input, so one deflate call takes it all. The result is a copy, which lets the next
    // call reuse the buffer.
    const auto run = [&](const QByteArray& in, qsizetype length, int flush) {
        s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
        s.avail_in = uInt(length);
        s.next_out = reinterpret_cast<Bytef*>(out.data());
        s.avail_out = uInt(out.size());
        deflate(&s, flush);
        return out.first(out.size() - qsizetype(s.avail_out));
    };
    QByteArray stream = run(first, kMiB, Z_FULL_FLUSH);
    const QByteArray repeated = run(zeros, kMiB, Z_FULL_FLUSH);
    stream += repeated;
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(first.constData()), uInt(kMiB));
    const uLong zerosCrc = crc32(0, reinterpret_cast<const Bytef*>(zeros.constData()), uInt(kMiB));
    // The header megabyte and one megabyte of zeros are already in the stream, so size must be at
    // least 2 MiB. crc32_combine joins two CRCs from the length of the second part, which spares
    // running over the repeated zeros again.
    int64_t covered = 2 * kMiB;
    crc = crc32_combine(crc, zerosCrc, kMiB);
    for (; covered + kMiB <= size; covered += kMiB) {
        stream += repeated;
        crc = crc32_combine(crc, zerosCrc, kMiB);
    }
    // What is left is under 1 MiB: 0 bytes for a size of 8 MiB, 1 byte for 1073741825. Z_FINISH
    // runs even for 0 bytes, because the stream needs its final block.
    const qsizetype rest = qsizetype(size - covered);
    stream += run(zeros, rest, Z_FINISH);
    crc = crc32_combine(crc, crc32(0, reinterpret_cast<const Bytef*>(zeros.constData()), uInt(rest)), rest);
    deflateEnd(&s);

    FixtureEntry e = FixtureEntry::deflated("ppt/media/padded.mp4", QByteArray());
    e.data = stream;
    e.crc = uint32_t(crc);
    e.uncompressedSize = size;
    return e;
}

// Turns the reported format back into a container so that expectations can name one. A missing
// probe result gives nullopt quietly, while a format outside the list also records a test failure,
// so the two cannot be mistaken for each other.
std::optional<MediaContainer> containerOfProbe(const std::optional<MediaEntryProbe>& probe)
{
    if (!probe)
        return std::nullopt;
    for (MediaContainer c : {MediaContainer::mp4, MediaContainer::m4a, MediaContainer::mov, MediaContainer::wav,
                             MediaContainer::threeGp})
        if (MediaFormat::of(c) == probe->format)
            return c;
    ADD_FAILURE() << "unexpected format " << probe->format.toString().toStdString();
    return std::nullopt;
}

} // namespace

TEST(MediaEntries, ProbeReportsStoredNameSizeAndDigest)
{
    const QByteArray clip = ftyp("isom") + moov({"vide", "soun"}) + mdat(5000);
    for (bool deflate : {false, true}) {
        SCOPED_TRACE(deflate ? "deflated" : "stored");
        const auto probe = probeOne(entryOf(clip, deflate));
        ASSERT_TRUE(probe.has_value());
        EXPECT_EQ(probe->path, u"ppt/media/media1.mp4");
        EXPECT_EQ(probe->format, MediaFormat::of(MediaContainer::mp4));
        EXPECT_EQ(probe->byteSize, clip.size());
        EXPECT_EQ(probe->digest, pellavo::model::sha256Hex(clip));
    }
}

TEST(MediaEntries, OpcNameMatchedApartFromCaseGivesTheStoredName)
{
    const auto probe = probeIn(deckWith({entryOf(wav(300), true, "ppt/media/Clip1.wav")}), "PPT/MEDIA/CLIP1.WAV");
    ASSERT_TRUE(probe.has_value());
    EXPECT_EQ(probe->path, u"ppt/media/Clip1.wav");
    EXPECT_EQ(containerOfProbe(probe), MediaContainer::wav);
}

TEST(MediaEntries, Mpeg4TracksDecideBetweenAudioAndVideo)
{
    struct Case {
        const char* what;
        QByteArray bytes;
        MediaContainer expected;
    };
    // The 20000 sample bytes push the moov well past the first 4096 bytes, so it has to be reached
    // by stepping over the mdat by its size, once from the 32-bit field and once from the 64-bit
    // one. Without any track the brand's container stands.
    const Case cases[] = {
        {"sound only under an mp4 brand", ftyp("isom") + moov({"soun"}) + mdat(3000), MediaContainer::m4a},
        {"sound and video", ftyp("isom") + moov({"soun", "vide"}) + mdat(3000), MediaContainer::mp4},
        {"video under an M4A brand", ftyp("M4A ") + moov({"vide"}) + mdat(3000), MediaContainer::mp4},
        {"sound under an M4A brand", ftyp("M4A ") + moov({"soun"}) + mdat(3000), MediaContainer::m4a},
        {"no tracks at all", ftyp("isom") + moov({}) + mdat(3000), MediaContainer::mp4},
        {"moov after mdat", ftyp("mp42") + mdat(20000) + moov({"soun"}), MediaContainer::m4a},
        {"moov after a 64-bit mdat", ftyp("mp42") + wideMdat(20000) + moov({"soun"}), MediaContainer::m4a},
        // Tracks of QuickTime and 3GPP files do not change them.
        {"QuickTime sound", ftyp("qt  ") + moov({"soun"}) + mdat(300), MediaContainer::mov},
        {"3GPP sound", ftyp("3gp5") + moov({"soun"}) + mdat(300), MediaContainer::threeGp},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(MediaEntries::containerOf(c.bytes), c.expected);
        EXPECT_EQ(MediaEntries::formatOf(c.bytes), MediaFormat::of(c.expected));
        for (bool deflate : {false, true})
            EXPECT_EQ(containerOfProbe(probeOne(entryOf(c.bytes, deflate))), c.expected);
    }
}

TEST(MediaEntries, BoxWalkGivesUpOnBoxesItCannotTrust)
{
    QByteArray zeroSized = ftyp("isom");
    putBe32(zeroSized, 0); // "to the end of the file": nothing after it is a box
    zeroSized += "mdat" + moov({"soun"});
    QByteArray tooSmall = ftyp("isom");
    // A size of 4 is smaller than the box's own 8-byte header, so no next box can be found from it
    // and the sound track behind stays unseen.
    putBe32(tooSmall, 4);
    tooSmall += "free" + moov({"soun"});
    // The first moov settles the matter even when empty: the sound track in the second must not
    // turn the answer into m4a.
    QByteArray emptyMoov = ftyp("isom") + box("moov", {}) + moov({"soun"});
    // A handler type cut off by the end of the moov payload is not read.
    const QByteArray cutHandler = ftyp("isom") + box("moov", QByteArray("xxxxhdlr") + QByteArray(8, '\0') + "sou");
    // Each of these falls back to what the brand alone says, which is mp4. In the last one the
    // moov payload is 19 bytes, one short of the 8 + 8 + 4 that a full handler type needs.
    for (const QByteArray& bytes : {zeroSized, tooSmall, emptyMoov, cutHandler}) {
        EXPECT_EQ(MediaEntries::containerOf(bytes), MediaContainer::mp4);
        EXPECT_EQ(containerOfProbe(probeOne(entryOf(bytes, false))), MediaContainer::mp4);
    }
    // One ending exactly with the payload is.
    const QByteArray lastHandler = ftyp("isom") + box("moov", QByteArray("xxxxhdlr") + QByteArray(8, '\0') + "soun");
    // The payload is 20 bytes here: xxxx, hdlr, 8 zeros and soun. The xxxx is no usable box size,
    // so the handler is expected to be found without one.
    EXPECT_EQ(MediaEntries::containerOf(lastHandler), MediaContainer::m4a);
    EXPECT_EQ(containerOfProbe(probeOne(entryOf(lastHandler, false))), MediaContainer::m4a);
}

TEST(MediaEntries, AnyByteOutOfPlaceGivesNothing)
{
    const QByteArray clip = ftyp("isom") + moov({"soun"}) + mdat(4000);
    for (bool deflate : {false, true}) {
        SCOPED_TRACE(deflate ? "deflated" : "stored");
        // One byte changed in the stored data, CRC of the original.
        FixtureEntry changed = entryOf(clip, deflate);
        QByteArray altered = clip;
        // The clip begins with 24 bytes of ftyp and 204 of moov, so byte 3000 lies in the sample
        // data. The boxes stay intact and the altered stream still inflates to the right size,
        // which leaves the CRC to tell.
        altered[3000] = char(altered[3000] ^ 0x01);
        changed.data = deflate ? deflateRaw(altered) : altered;
        EXPECT_FALSE(probeOne(changed).has_value());

        // A CRC one off, in both headers.
        FixtureEntry wrongCrc = entryOf(clip, deflate);
        wrongCrc.crc = crcOf(clip) ^ 0x80000000u;
        EXPECT_FALSE(probeOne(wrongCrc).has_value());

        EXPECT_FALSE(probeOne(entryOf(QByteArray(), deflate)).has_value());
    }
}

TEST(MediaEntries, DeflatedStreamsMustInflateToTheDeclaredSize)
{
    const QByteArray clip = ftyp("isom") + moov({"soun"}) + mdat(9000);

    FixtureEntry longer = entryOf(clip, true);
    longer.uncompressedSize = clip.size() - 1; // more comes out than declared
    EXPECT_FALSE(probeOne(longer).has_value());

    // Size and CRC will be those of the whole clip, so the only thing amiss is that the stream
    // yields 10 bytes too few.
    FixtureEntry shorter = entryOf(clip.first(clip.size() - 10), true);
    shorter.uncompressedSize = clip.size(); // the stream ends early
    shorter.crc = crcOf(clip);
    EXPECT_FALSE(probeOne(shorter).has_value());

    FixtureEntry unended = entryOf(clip, true);
    unended.data = deflateRaw(clip).first(200); // cut: the stream never ends
    EXPECT_FALSE(probeOne(unended).has_value());

    FixtureEntry garbage = entryOf(clip, true);
    // The low three bits of the first byte are all set, which names deflate's reserved block type,
    // so inflating fails at once.
    garbage.data = QByteArray(64, '\xFF'); // not a deflate stream
    EXPECT_FALSE(probeOne(garbage).has_value());
}

TEST(MediaEntries, EntriesAboveOneGibibyteGiveNothing)
{
    // The entry limit is raised to 2 GiB so that it is not what refuses an entry of 1 GiB and one
    // byte. The relaxed base is needed because long runs of zeros expand beyond the default ratio.
    FormatLimits wide = FormatLimits::relaxed;
    wide.maxEntryBytes = 2147483648;
    // The same construction probes when small, so only the size refuses the large one.
    const FixtureEntry small = zeroPaddedMp4(8 * 1048576);
    EXPECT_EQ(containerOfProbe(probeOne(small, wide)), MediaContainer::mp4);
    EXPECT_FALSE(probeOne(zeroPaddedMp4(1073741825), wide).has_value());
}

TEST(MediaEntries, ExpansionLimitRefusesDeflatedEntries)
{

    // 2 MiB of zeros behind a valid header deflate far beyond 200 to 1.
    QByteArray sparse = ftyp("isom") + moov({"vide"});
    sparse += box("mdat", QByteArray(2 * 1048576, '\0'));
    // The same bytes are tried three ways: deflated under the default limits, deflated under the
    // relaxed ones, and stored. Only the first is refused, which shows that the header itself is
    // good.
    EXPECT_FALSE(probeOne(entryOf(sparse, true)).has_value());
    EXPECT_EQ(containerOfProbe(probeOne(entryOf(sparse, true), FormatLimits::relaxed)), MediaContainer::mp4);
    // A stored entry is never held to the expansion rule.
    EXPECT_EQ(containerOfProbe(probeOne(entryOf(sparse, false))), MediaContainer::mp4);
}

TEST(MediaEntries, NonMediaEntriesGiveNothing)
{
    // The second entry has a media name but plain letters inside, so the content decides and not
    // the extension.
    const QByteArray zip = deckWith({entryOf(samples(10000), false, "ppt/media/noise.bin"),
                                     entryOf(QByteArray(100, 'a'), true, "ppt/media/text.mp4")});
    EXPECT_FALSE(probeIn(zip, "ppt/media/noise.bin").has_value());
    EXPECT_FALSE(probeIn(zip, "ppt/media/text.mp4").has_value());
    EXPECT_FALSE(probeIn(zip, "ppt/media/image1.png").has_value()); // a picture is not media
    EXPECT_FALSE(probeIn(zip, "ppt/media/missing.mp4").has_value());
    EXPECT_FALSE(probeIn(zip, "ppt/slides/slide1.xml").has_value());
    EXPECT_FALSE(MediaEntries::formatOf(samples(10000)).has_value());
    EXPECT_EQ(MediaEntries::formatOf(wav(5000)), MediaFormat::of(MediaContainer::wav));
    EXPECT_FALSE(MediaEntries::formatOf(QByteArray()).has_value());
}

TEST(MediaEntries, FolderEntriesGiveNothing)
{
    const QByteArray zip = deckWith({FixtureEntry::stored("ppt/media/", QByteArray())});
    EXPECT_FALSE(probeIn(zip, "ppt/media/").has_value());
}

TEST(MediaEntries, ShortEntriesAreIdentifiedFromAllTheirBytes)
{
    // Sizes around the 4096-byte window: the recogniser sees exactly the
    // first min(4096, size) bytes, whichever way the chunks fall.
    for (qsizetype size : {100, 4095, 4096, 4097, 9000}) {
        SCOPED_TRACE(size);
        for (bool deflate : {false, true})
            EXPECT_EQ(containerOfProbe(probeOne(entryOf(wav(size), deflate, "ppt/media/a.wav"))),
                      MediaContainer::wav);
    }
}

TEST(MediaEntries, LargeEntriesStreamThroughFileReadsInPieces)
{
    // A moov beyond several read buffers, read from a file on disk.
    const QByteArray clip = ftyp("isom") + wideMdat(3 * 1048576 + 12345) + moov({"soun"});
    // Declared before the source and the package, so it is destroyed after them and the deck is
    // removed only when they no longer read it.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("deck.pptx"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(deckWith({entryOf(clip, false, "ppt/media/stored.mp4"), entryOf(clip, true, "ppt/media/packed.mp4")}));
    // Closing writes out what QFile still buffers; the source opened next has to see the whole
    // deck.
    file.close();

    // Any read longer than the probe's 1 MiB buffer fails, so an entry
    // buffered whole is no media.
    const auto source = std::make_shared<WatchedByteSource>(FileByteSource::open(path), 1048576);
    Package package = Package::open(source);
    for (const char* name : {"ppt/media/stored.mp4", "ppt/media/packed.mp4"}) {
        SCOPED_TRACE(name);
        const auto probe = MediaEntries::probe(package, QString::fromUtf8(name));
        ASSERT_TRUE(probe.has_value());
        EXPECT_EQ(probe->format, MediaFormat::of(MediaContainer::m4a));
        EXPECT_EQ(probe->byteSize, clip.size());
        EXPECT_EQ(probe->digest, pellavo::model::sha256Hex(clip));
    }
    package.close();
    // A closed source fails every read: nothing, and no exception.
    EXPECT_FALSE(MediaEntries::probe(package, u"ppt/media/stored.mp4").has_value());
}

} // namespace media_entries_test
