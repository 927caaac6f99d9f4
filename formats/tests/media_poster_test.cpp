// The built-in media posters, and recognising them in a package.
#include "formats/pptx/media_poster_placeholder.h"
#include "formats/pptx/read/pptx_reader.h"
#include "formats/tests/package_builder.h"
#include <QtEndian>
#include <gtest/gtest.h>

namespace pellavo::formats {
namespace {

uint32_t bigEndianAt(const QByteArray& bytes, qsizetype at)
{
    return qFromBigEndian<uint32_t>(bytes.constData() + at);
}

TEST(MediaPosterPlaceholder, PicturesAreFixedPngs)
{
    const QByteArray& pixel = MediaPosterPlaceholder::png();
    EXPECT_EQ(pixel.size(), 69);
    EXPECT_TRUE(pixel.startsWith("\x89PNG\r\n\x1a\n"));
    EXPECT_EQ(bigEndianAt(pixel, 16), 1U);
    EXPECT_EQ(bigEndianAt(pixel, 20), 1U);
    EXPECT_EQ(pixel.at(25), 2); // RGB

    const QByteArray& speaker = MediaPosterPlaceholder::speakerPng();
    EXPECT_EQ(bigEndianAt(speaker, 16), 96U);
    EXPECT_EQ(bigEndianAt(speaker, 20), 96U);
    EXPECT_EQ(speaker.at(25), 6); // RGBA
    EXPECT_EQ(speaker.mid(37, 4), QByteArray("sBIT"));
    EXPECT_TRUE(speaker.contains("sRGB"));
    EXPECT_TRUE(speaker.endsWith(QByteArray("IEND\xae\x42\x60\x82", 8)));
}

TEST(MediaPosterPlaceholder, RecognisedInAPackageByteForByte)
{
    testing::FileSpecs files = testing::pictureDeck();
    files.push_back({QStringLiteral("ppt/media/poster1.png"), MediaPosterPlaceholder::png()});
    files.push_back({QStringLiteral("ppt/media/poster2.png"), MediaPosterPlaceholder::speakerPng(), false});
    QByteArray nearly = MediaPosterPlaceholder::png();
    nearly[nearly.size() - 20] = 'x';
    files.push_back({QStringLiteral("ppt/media/poster3.png"), nearly});
    const Package package = testing::openPackage(files);
    EXPECT_TRUE(isPosterPlaceholder(package, u"ppt/media/poster1.png"));
    EXPECT_TRUE(isPosterPlaceholder(package, u"ppt/media/poster2.png"));
    EXPECT_FALSE(isPosterPlaceholder(package, u"ppt/media/poster3.png"));
    EXPECT_FALSE(isPosterPlaceholder(package, u"ppt/media/image1.png"));
    EXPECT_FALSE(isPosterPlaceholder(package, u"ppt/media/none.png"));
}

} // namespace
} // namespace pellavo::formats
