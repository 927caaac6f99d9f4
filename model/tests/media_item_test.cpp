/*
 * Pins down how a MediaItem is built from a probe, compared, hashed and printed, together with the
 * value types MediaSource and MediaFormat. Two builders supply most inputs: one makes a probe that
 * varies only in its path, the other an image item that varies only in its name, so a failed
 * expectation points at one property. The tests build their own values and share no state, so
 * their order does not matter.
 */
#include "model/media/media_entry_probe.h"
#include "model/media/media_item.h"

#include <gtest/gtest.h>

#include <vector>

namespace media_item_test {

using namespace pellavo::model;

namespace {

MediaEntryProbe probe(QString path)
{
    return MediaEntryProbe{std::move(path), MediaFormat{MediaKind::video, u"video/mp4"_qs}, 4096,
                           u"ab12"_qs};
}

// Leaving the argument out gives the name "a.png", while passing std::nullopt gives an item with
// no name; the equality test relies on that difference.
MediaItem picture(std::optional<QString> name = u"a.png"_qs)
{
    return MediaItem(u"i_1"_qs, MediaKind::image, u"image/png"_qs, 2048, u"d1"_qs,
                     MediaSource{MediaSourceKind::package, u"ppt/media/a.png"_qs}, 640, 480, std::move(name));
}

} // namespace

TEST(MediaItem, FromProbeTakesFormatSizeDigestAndPackagePath)
{
    const auto item = MediaItem::fromProbe(probe(u"ppt/media/media1.mp4"_qs), u"i_x"_qs);
    EXPECT_EQ(item->id(), u"i_x"_qs);
    EXPECT_EQ(item->kind(), EntityKind::mediaItem);
    EXPECT_EQ(item->mediaKind(), MediaKind::video);
    EXPECT_EQ(item->mimeType(), u"video/mp4"_qs);
    EXPECT_EQ(item->byteSize(), 4096);
    EXPECT_EQ(item->digest(), u"ab12"_qs);
    EXPECT_EQ(item->source(), (MediaSource{MediaSourceKind::package, u"ppt/media/media1.mp4"_qs}));
    // The probe is built without pixel dimensions, so both must stay unset instead of turning into
    // 0.
    EXPECT_EQ(item->pixelWidth(), std::nullopt);
    EXPECT_EQ(item->pixelHeight(), std::nullopt);
    EXPECT_EQ(item->name(), u"media1.mp4"_qs);
    EXPECT_TRUE(item->extras().isEmpty());
}

TEST(MediaItem, FromProbeNamesTheItemWithASafeFileName)
{
    struct Row { QString path; std::optional<QString> name; };
    // Both slash styles end a segment and direction marks are dropped: the third path is cut after
    // "media", loses U+202E and becomes "evilgpj.exe". When nothing usable remains, as with "..",
    // a trailing slash or marks alone, the name is nullopt, not an empty string.
    const Row rows[] = {
        {u"clip.mp4"_qs, u"clip.mp4"_qs},
        {u"Pictures/sub/photo.jpg"_qs, u"photo.jpg"_qs},
        {u"media\\evil\u202egpj.exe"_qs, u"evilgpj.exe"_qs},
        {u"media/.."_qs, std::nullopt},
        {u"media/"_qs, std::nullopt},
        {u"media/\u200e\u200f"_qs, std::nullopt},
    };
    for (const auto& r : rows) {
        const auto item = MediaItem::fromProbe(probe(r.path), u"i_1"_qs);
        EXPECT_EQ(item->name(), r.name) << r.path.toStdString();
        // The source keeps the entry path exactly: it is how the bytes are found.
        EXPECT_EQ(item->source().path, r.path);
    }
}

TEST(MediaItem, EveryFieldButIdIsContent)
{
    const MediaItem a = picture();
    EXPECT_TRUE(a == picture());
    EXPECT_FALSE(a == picture(u"b.png"_qs)); // the name is content
    EXPECT_FALSE(a == picture(std::nullopt));
    EXPECT_FALSE(a.facetEquals(Facet::content, picture(u"b.png"_qs)));

    // This item and the two after it repeat the arguments of picture() except for one, here the
    // digest. Keep them in step with picture(): a second difference would let EXPECT_FALSE hold
    // even if the property under test were ignored.
    const MediaItem other(u"i_1"_qs, MediaKind::image, u"image/png"_qs, 2048, u"d2"_qs,
                          MediaSource{MediaSourceKind::package, u"ppt/media/a.png"_qs}, 640, 480, u"a.png"_qs);
    EXPECT_FALSE(a == other);
    const MediaItem cached(u"i_1"_qs, MediaKind::image, u"image/png"_qs, 2048, u"d1"_qs,
                           MediaSource{MediaSourceKind::cache, u"ppt/media/a.png"_qs}, 640, 480, u"a.png"_qs);
    EXPECT_FALSE(a == cached);
    // One unset dimension is enough to differ; a missing height does not match 480.
    const MediaItem noSize(u"i_1"_qs, MediaKind::image, u"image/png"_qs, 2048, u"d1"_qs,
                           MediaSource{MediaSourceKind::package, u"ppt/media/a.png"_qs}, 640, std::nullopt,
                           u"a.png"_qs);
    EXPECT_FALSE(a == noSize);

    // Only the content facet can differ.
    const MediaItem b = picture(u"b.png"_qs);
    // Walks the facets by number, so a facet counted in kValueFacetCount is covered without
    // editing the test. The expected result is false for content and true for the rest.
    for (int f = 0; f < kValueFacetCount; ++f)
        EXPECT_EQ(a.facetEquals(Facet(f), b), Facet(f) != Facet::content) << facetName(Facet(f)).toStdString();
}

TEST(MediaItem, HashesByKindAndIdOnly)
{
    // Leaving content out of the hash still agrees with equality: equal items share an id and
    // therefore a hash, and renamed ones merely collide.
    EXPECT_EQ(picture().hash(), picture(u"b.png"_qs).hash());
    const MediaItem otherId(u"i_2"_qs, MediaKind::image, u"image/png"_qs, 2048, u"d1"_qs,
                            MediaSource{MediaSourceKind::package, u"ppt/media/a.png"_qs}, 640, 480, u"a.png"_qs);
    EXPECT_FALSE(picture() == otherId);
}

TEST(MediaItem, RefersToNothingAndCastsAsMediaItem)
{
    const EntityRef e = makeRef<MediaItem>(picture());
    int refs = 0;
    // The package path is plain text, not a reference to an entity, so the callback must not run
    // at all.
    e->forEachRef([&refs](const QString&, RefKind) { ++refs; });
    EXPECT_EQ(refs, 0);
    EXPECT_TRUE(e->is<MediaItem>());
    const auto item = entityCast<MediaItem>(e);
    ASSERT_TRUE(item);
    // Equal addresses show that the cast hands out the same object and not a copy.
    EXPECT_EQ(item.get(), static_cast<const MediaItem*>(e.get()));
}

TEST(MediaItem, TextForms)
{
    EXPECT_EQ(picture().toString(), u"MediaItem(i_1, image, 2048 bytes)"_qs);
    EXPECT_EQ((MediaSource{MediaSourceKind::cache, u"k1"_qs}).toString(), u"MediaSource(cache, k1)"_qs);
    EXPECT_EQ(toString(MediaSourceKind::package), u"MediaSourceKind.package"_qs);
    EXPECT_EQ(toString(MediaKind::font), u"MediaKind.font"_qs);
    EXPECT_EQ((MediaFormat{MediaKind::audio, u"audio/wav"_qs}).toString(), u"MediaFormat(audio, audio/wav)"_qs);
}

TEST(MediaSource, ComparesKindAndPath)
{
    const MediaSource a{MediaSourceKind::package, u"p"_qs};
    EXPECT_EQ(a, (MediaSource{MediaSourceKind::package, u"p"_qs}));
    // Equal values must hash alike. Unequal hashes are not asserted for the differing values,
    // because collisions are allowed.
    EXPECT_EQ(a.hash(), (MediaSource{MediaSourceKind::package, u"p"_qs}).hash());
    EXPECT_NE(a, (MediaSource{MediaSourceKind::cache, u"p"_qs}));
    EXPECT_NE(a, (MediaSource{MediaSourceKind::package, u"q"_qs}));
    const MediaFormat f{MediaKind::video, u"video/mp4"_qs};
    EXPECT_EQ(f, (MediaFormat{MediaKind::video, u"video/mp4"_qs}));
    EXPECT_EQ(f.hash(), (MediaFormat{MediaKind::video, u"video/mp4"_qs}).hash());
    EXPECT_NE(f, (MediaFormat{MediaKind::audio, u"video/mp4"_qs}));
}

} // namespace media_item_test
