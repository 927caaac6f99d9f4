/*
 * Checks how media enters a presentation: clips are measured, recognised by their leading bytes,
 * hashed and turned into media items, then given a frame and a media object. Large clips are
 * simulated with anonymous memory mappings, which lets the size limit be tested at its exact
 * boundary. The sniffing tests feed small handmade headers to detectMediaFormat, including near
 * misses that must be refused. Random ids come from seeded sources, so runs are repeatable. A last
 * test covers the column widths and limits of new tables.
 */
#include "model/edits/media_clip.h"

#include "model/base/sha256.h"
#include "model/document/change.h"
#include "model/document/presentation.h"
#include "model/edits/table_ops.h"
#include "model/entity/ids.h"
#include "model/entity/model_limits.h"
#include "model/media/media_item.h"
#include "model/media/media_sniffing.h"
#include "model/objects/media_object.h"
#include "model/tests/real_deck.h"

#include <gtest/gtest.h>

#include <sys/mman.h>

#include <cstring>

namespace media_clip_test {

using namespace pellavo::model;
using namespace pellavo::model::testing::real;

namespace {

// An ISO media header with a plain "isom" brand.
QByteArray mp4Header()
{
    // The length is given because the data holds zero bytes, at which a plain C string would end.
    // It is 4 + 8 + 4 + 8 = 24, the same as the box size 0x18 in the first four bytes. The literal
    // is split after \x18 because the f of ftyp is a hex digit and would be read as part of the
    // escape.
    return QByteArray("\x00\x00\x00\x18" "ftypisom" "\x00\x00\x02\x00" "isomiso2", 24);
}

// Anonymous pages the size of a whole clip: untouched pages read as zeros and
// cost no memory, so a gigabyte clip can be taken in by a test.
class ClipMapping {
public:
    ClipMapping(qsizetype size, int protection) : m_size(size_t(size))
    {
        // MAP_NORESERVE asks for no swap space to be set aside for the full size. On failure mmap
        // returns MAP_FAILED, not null, which is why ok() and the destructor compare with that.
        m_data = mmap(nullptr, m_size, protection, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    }
    ~ClipMapping()
    {
        if (m_data != MAP_FAILED)
            munmap(m_data, m_size);
    }
    // The object owns its mapping; a copy would unmap the same pages a second time.
    ClipMapping(const ClipMapping&) = delete;
    ClipMapping& operator=(const ClipMapping&) = delete;

    [[nodiscard]] bool ok() const { return m_data != MAP_FAILED; }
    [[nodiscard]] char* data() const { return static_cast<char*>(m_data); }
    // Wraps the pages without copying them, so the mapping must outlive the returned array and
    // whatever still shares its data.
    [[nodiscard]] QByteArray bytes() const { return QByteArray::fromRawData(data(), qsizetype(m_size)); }

private:
    size_t m_size;
    void* m_data;
};

// The smallest deck these tests use: a root without slides, and one theme, master and layout that
// refer to each other by id.
Presentation emptyDeck()
{
    return Presentation::fromEntities({root({}, {"m1"}), theme("t1"), master("m1", "t1", {"l1"}), layout("l1", "m1")});
}

} // namespace

TEST(MediaClip, ExactlyOneGibibyteIsTakenIn)
{
    // Write access is needed for the header copied in below; the rest of the clip stays zero.
    ClipMapping clip(kMaxMediaClipBytes, PROT_READ | PROT_WRITE);
    ASSERT_TRUE(clip.ok());
    const QByteArray header = mp4Header();
    std::memcpy(clip.data(), header.constData(), size_t(header.size()));

    const Presentation p = emptyDeck();
    auto ids = RandomIdSource::seeded(3);
    // Kept in a variable so that its data pointer can be compared with the one in the result.
    const QByteArray bytes = clip.bytes();
    const MediaClipResult result = intakeMediaClip(bytes, *ids, "../filmes/Férias.mp4", p);
    ASSERT_FALSE(result.problem.has_value());
    ASSERT_TRUE(result.item);
    EXPECT_EQ(result.item->byteSize(), kMaxMediaClipBytes);
    EXPECT_EQ(result.item->mediaKind(), MediaKind::video);
    EXPECT_EQ(result.item->mimeType(), "video/mp4");
    EXPECT_EQ(result.item->digest().size(), 64);
    // The source path is built from the digest, so it depends on the content and not on the file
    // name.
    EXPECT_EQ(result.item->source(), (MediaSource{MediaSourceKind::cache, "inserida:" + result.item->digest()}));
    // Directories are stripped from the given path, and the accented letter survives.
    EXPECT_EQ(result.item->name(), QStringLiteral("Férias.mp4"));
    EXPECT_FALSE(result.item->pixelWidth().has_value());
    ASSERT_TRUE(result.bytes.has_value());
    EXPECT_EQ(result.bytes->constData(), bytes.constData()); // shared, not copied
    EXPECT_EQ(result.format, (MediaFormat{MediaKind::video, "video/mp4"}));
}

TEST(MediaClip, OneByteMoreIsTooLargeWithoutReadingAnything)
{
    // No access at all to the pages: a single read would crash the test.
    ClipMapping clip(kMaxMediaClipBytes + 1, PROT_NONE);
    ASSERT_TRUE(clip.ok());
    auto ids = RandomIdSource::seeded(3);
    // The size has to be judged before sniffing or hashing. The result then carries nothing but
    // the problem.
    const MediaClipResult result = intakeMediaClip(clip.bytes(), *ids, "big.mp4", emptyDeck());
    EXPECT_EQ(result.problem, MediaClipProblem::tooLarge);
    EXPECT_FALSE(result.item);
    EXPECT_FALSE(result.bytes.has_value());
    EXPECT_FALSE(result.format.has_value());
}

TEST(MediaClip, EmptyIsUnreadableAndUnknownBytesUnsupported)
{
    auto ids = RandomIdSource::seeded(3);
    EXPECT_EQ(intakeMediaClip(QByteArray(), *ids, "x.mp4", emptyDeck()).problem, MediaClipProblem::unreadable);
    // The .mp4 name does not help: the bytes decide whether a clip is supported.
    const MediaClipResult text = intakeMediaClip(QByteArray("just some text, no clip"), *ids, "x.mp4", emptyDeck());
    EXPECT_EQ(text.problem, MediaClipProblem::unsupported);
    EXPECT_FALSE(text.item);
    // The size check can be called with a number alone, and the limit itself is still allowed.
    EXPECT_EQ(mediaClipSizeProblem(kMaxMediaClipBytes + 1), MediaClipProblem::tooLarge);
    EXPECT_EQ(mediaClipSizeProblem(kMaxMediaClipBytes), std::nullopt);
}

TEST(MediaClip, InspectionCanRunAwayFromTheDocument)
{
    const QByteArray bytes = mp4Header() + QByteArray(1000, '\x01');
    // Inspection takes just the bytes, with no deck and no id source; its result is handed to
    // makeMediaClipItem afterwards.
    const MediaClipInspection inspection = inspectMediaClip(bytes);
    ASSERT_FALSE(inspection.problem.has_value());
    EXPECT_EQ(inspection.digest, sha256Hex(bytes));

    // The same clip twice: two items with equal digests and paths, different ids.
    Presentation p = emptyDeck();
    auto ids = RandomIdSource::seeded(9);
    const MediaClipResult first = makeMediaClipItem(bytes, inspection, *ids, "a.mp4", p);
    // The first item goes into the deck before the second intake, so the second id is drawn
    // against a deck that already contains the first.
    p = p.apply(Change({EntityOp{first.item->id(), nullptr, first.item}}, ChangeName{EditName::importMedia}));
    const MediaClipResult second = intakeMediaClip(bytes, *ids, "a.mp4", p);
    EXPECT_NE(first.item->id(), second.item->id());
    EXPECT_EQ(first.item->digest(), second.item->digest());
    EXPECT_EQ(first.item->source(), second.item->source());
}

TEST(MediaClip, FramesOfNewClips)
{
    // Slide size in EMU. One pixel at 96 dpi is 914400 / 96 = 9525 EMU.
    const int64_t width = 12192000;
    const int64_t height = 6858000;
    const Vec2 centre{6096000, 3429000};
    // Three times half the slide in both directions: scaled by a third.
    const int pixelsWide = int(3 * width / 2 / 9525);
    // The clip comes to 1920 by 1080 pixels, or 18288000 by 10287000 EMU. A third of that is
    // 6096000 by 3429000, half the slide each way, and centring puts the corner at 6096000 -
    // 3048000 = 3048000 and 3429000 - 1714500 = 1714500.
    const int pixelsHigh = int(3 * height / 2 / 9525);
    const EmuFrame big = MediaCommands::clipFrame(centre, true, std::pair{pixelsWide, pixelsHigh}, height, width);
    EXPECT_EQ(big, EmuFrame(3048000, 1714500, 6096000, 3429000));

    // A clip that already fits keeps its own size and is not enlarged. The corner lies half of 320
    // by 240 pixels up and left of the centre.
    const EmuFrame small = MediaCommands::clipFrame(centre, true, std::pair{320, 240}, height, width);
    EXPECT_EQ(small, EmuFrame(6096000 - 160 * 9525, 3429000 - 120 * 9525, 320 * 9525, 240 * 9525));

    // A width of zero makes the pixel size unusable, so the frame falls back to 640 by 360 pixels.
    const EmuFrame unknown = MediaCommands::clipFrame(centre, true, std::pair{0, 240}, height, width);
    EXPECT_EQ(unknown.width(), 640 * 9525);
    EXPECT_EQ(unknown.height(), 360 * 9525);

    // Audio ignores the pixel size and gets a square of 914400 EMU, one inch. Centred on the
    // origin, its corner is negative: the frame is not pushed back onto the slide.
    const EmuFrame audio = MediaCommands::clipFrame({0, 0}, false, std::pair{4000, 3000}, height, width);
    EXPECT_EQ(audio, EmuFrame(-457200, -457200, 914400, 914400));
}

TEST(MediaClip, NewMediaObjectStartsOnClickAtFullVolume)
{
    const auto object = MediaCommands::newMediaObject("o1", "s1", EmuFrame(1, 2, 3, 4), "i1", "clip.mp3", std::nullopt);
    EXPECT_EQ(object->mediaId(), "i1");
    EXPECT_EQ(object->start(), MediaStart::onClick);
    EXPECT_FALSE(object->loop());
    EXPECT_EQ(object->volume(), 1.0);
    EXPECT_EQ(object->base().name, "clip.mp3");
    EXPECT_EQ(object->base().frame, EmuFrame(1, 2, 3, 4));
    EXPECT_FALSE(object->base().placeholder.has_value());

    auto ids = RandomIdSource::seeded(2);
    // The new id must not be taken in the deck it is drawn for.
    const Presentation p = emptyDeck();
    const QString id = MediaCommands::newObjectId(p, *ids);
    EXPECT_TRUE(id.startsWith("o_"));
    EXPECT_FALSE(p.contains(id));
}

TEST(MediaSniffing, RecognisesContainersFromLeadingBytes)
{
    struct Row {
        QByteArray bytes;
        std::optional<QString> mime;
    };
    // Three packets of 188 bytes, each starting with the sync byte 0x47, at offsets 0, 188 and
    // 376.
    QByteArray mpegTs(188 * 3, '\x00');
    mpegTs[0] = mpegTs[188] = mpegTs[376] = '\x47';
    // Lengths are explicit because many rows contain zero bytes. Several rows share a container
    // signature and differ in what follows, such as the brand after ftyp or the form after RIFF,
    // so the signature alone does not settle the type. Rows without a type are still images, plain
    // text, or a moov atom with text behind it.
    const Row rows[] = {
        {mp4Header(), "video/mp4"},
        {QByteArray("\x00\x00\x00\x18" "ftypM4A " "\x00\x00\x00\x00", 16), "audio/mp4"},
        {QByteArray("\x00\x00\x00\x18" "ftypqt  " "\x00\x00\x00\x00", 16), "video/quicktime"},
        {QByteArray("\x00\x00\x00\x18" "ftypheic" "\x00\x00\x00\x00", 16), std::nullopt},
        {QByteArray("RIFF\x10\x00\x00\x00" "AVI LIST", 16), "video/x-msvideo"},
        {QByteArray("RIFF\x10\x00\x00\x00" "WAVEfmt ", 16), "audio/wav"},
        {QByteArray("RIFF\x10\x00\x00\x00" "WEBPVP8 ", 16), std::nullopt},
        {QByteArray("\x1A\x45\xDF\xA3" "....webm", 12), "video/webm"},
        {QByteArray("\x1A\x45\xDF\xA3" "matroska", 12), "video/x-matroska"},
        {QByteArray("OggS\x00\x02" "theora", 12), "video/ogg"},
        {QByteArray("OggS\x00\x02" "vorbis", 12), "audio/ogg"},
        {QByteArray("fLaC\x00\x00\x00\x22", 8), "audio/flac"},
        {QByteArray("\x00\x00\x00\x10" "moov" "some text here", 22), std::nullopt},
        {QByteArray("\x00\x00\x00\x10" "moov" "\x00\x01\x02\x03", 12), "video/quicktime"},
        {QByteArray("\x00\x00\x01\xBA\x44\x00", 6), "video/mpeg"},
        {mpegTs, "video/mp2t"},
        {QByteArray("plain text"), std::nullopt},
    };
    for (const Row& row : rows) {
        const auto format = detectMediaFormat(row.bytes);
        // The value_or style fallback to an empty string makes an undetected row fail with its
        // bytes in hex, where reading the missing format would be undefined.
        if (row.mime)
            EXPECT_EQ(format.has_value() ? format->mimeType : QString(), *row.mime) << row.bytes.toHex().toStdString();
        else
            EXPECT_FALSE(format.has_value()) << row.bytes.toHex().toStdString();
    }
}

TEST(MediaSniffing, TransportStreamNeedsTheSyncByteInEveryPacket)
{
    // Four packets with the sync byte in the first three. The fourth packet, at 3 * 188 = 564,
    // lies within the data and so must match as well.
    QByteArray broken(188 * 4, '\x00');
    broken[0] = broken[188] = broken[376] = '\x47';
    EXPECT_FALSE(detectMediaFormat(broken).has_value());
    broken[564] = '\x47';
    EXPECT_EQ(detectMediaFormat(broken)->mimeType, "video/mp2t");
}

TEST(MediaSniffing, Mp3AfterTagsAndBareFrames)
{
    // An MPEG-1 Layer III frame header at 128 kbit/s, 44.1 kHz: 417 bytes a frame.
    QByteArray frames(417 * 2 + 4, '\x00');
    // Two whole frames and the header of a third: 2 * 417 + 4 = 838 bytes. The frame length
    // follows from 144 * 128000 / 44100, rounded down to 417.
    for (int at : {0, 417, 834}) {
        frames[at] = '\xFF';
        frames[at + 1] = '\xFB';
        frames[at + 2] = '\x90';
        frames[at + 3] = '\x00';
    }
    EXPECT_EQ(detectMediaFormat(frames)->mimeType, "audio/mpeg");
    frames[418] = '\x00'; // the next frame is not where the first says
    EXPECT_FALSE(detectMediaFormat(frames).has_value());

    // A tag whose length runs past the data, followed by binary data.
    QByteArray tagged("ID3\x03\x00\x00\x00\x00\x7F\x7F\x00\x01\x02", 13);
    // The size bytes 7F 7F hold seven bits each, 127 * 128 + 127 = 16383, while three bytes follow
    // the ten-byte header. What those three look like decides: binary passes as audio, text does
    // not.
    EXPECT_EQ(detectMediaFormat(tagged)->mimeType, "audio/mpeg");
    QByteArray textual("ID3\x03\x00\x00\x00\x00\x7F\x7F" "abc", 13);
    EXPECT_FALSE(detectMediaFormat(textual).has_value());
}

TEST(NewTable, WidthsAddUpAndLimitsComeAfterTheEmptinessTest)
{
    const auto table = TableOps::newTable(3, 2, 1000000);
    // 1000000 / 3 leaves a remainder of 1, which goes to the first column so that the widths still
    // add up to the total.
    EXPECT_EQ(table->columnWidths, (std::vector<int64_t>{333334, 333333, 333333}));
    EXPECT_EQ(table->rowHeights, (std::vector<int64_t>{370840, 370840}));
    EXPECT_EQ(*table->cellRefAt(1, 2)->body, *TextBody::empty());
    // An even share would be 33333, below the minimum of 72000. The minimum wins, so the table
    // becomes 216000 wide instead of the 100000 asked for.
    EXPECT_EQ(TableOps::newTable(3, 2, 100000)->columnWidths, (std::vector<int64_t>{72000, 72000, 72000}));

    // Both counts are over their limits, and the row limit must be the one reported. A try block
    // is used because the fields of the exception are checked, and FAIL catches the case where
    // nothing is thrown.
    try {
        (void)TableOps::newTable(101, 501, 1000000);
        FAIL() << "expected the row limit";
    } catch (const ModelLimitException& e) {
        EXPECT_EQ(e.key(), "tableRows");
        EXPECT_EQ(e.value(), 501);
        EXPECT_EQ(e.max(), 500);
    }
    try {
        (void)TableOps::newTable(101, 5, 1000000);
        FAIL() << "expected the column limit";
    } catch (const ModelLimitException& e) {
        EXPECT_EQ(e.key(), "tableColumns");
    }
    // No columns and too many rows at once: the emptiness error must come first, not the limit
    // error.
    EXPECT_THROW((void)TableOps::newTable(0, 501, 1000000), TableOpException);
}

} // namespace media_clip_test
