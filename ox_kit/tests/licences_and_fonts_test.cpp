/*
 * Checks that licence texts and interface fonts reach the application whole, or are named when
 * they do not. The licence tests fill a `LicenceRegistry` with sources, then call `collect()`,
 * which runs them in the order added and returns entries and failures side by side. The font test
 * loads the families, asks Qt what it really matched, then asks fontconfig where the faces came
 * from. Tests that need the fetched font files skip themselves when those are absent.
 */
#include "ox_kit/base/licence_registry.h"
#include "ox_kit/fonts/ox_fonts.h"
#include "ox_kit/tests/kit_test_app.h"
#include "render/fonts/font_file_cache.h"

#include <fontconfig/fontconfig.h>


#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QTemporaryDir>

#include <stdexcept>

namespace licences_and_fonts_test {

using namespace pellavo::ox;

void write(const QString& path, const QByteArray& text)
{
    // The file is flushed and closed when `f` goes out of scope, so a reader started after this
    // call sees the whole text. A failed assertion leaves only this helper, not the test that
    // called it.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

TEST(ComponentOxLicences, AMissingFileIsReportedAndTheOthersListed)
{
    QTemporaryDir dir;
    write(dir.filePath(QStringLiteral("OFL.txt")), "Noto line one\nNoto line two");
    write(dir.filePath(QStringLiteral("OFL-Manrope.txt")), "Manrope licence");
    LicenceRegistry registry;
    // Added first and throwing at once, this source shows that one failure does not keep later
    // sources from being read, and that its `what()` text becomes the failure line.
    registry.addSource([](const LicenceSink&) { throw std::runtime_error("the icons' licence is gone"); });
    registerComponentOxLicences(registry, dir.path() + QLatin1Char('/'));

    const auto report = registry.collect();
    ASSERT_EQ(report.entries.size(), 2u);
    EXPECT_EQ(report.entries[0].packages, QStringList{QStringLiteral("Noto Sans")});
    EXPECT_EQ(report.entries[0].paragraphs,
              (QStringList{QStringLiteral("Noto line one"), QStringLiteral("Noto line two")}));
    EXPECT_EQ(report.entries[1].packages, QStringList{QStringLiteral("Manrope")});
    // Two failures: the thrown one, then the one font whose text was not written above. The latter
    // has to name both the family and the file, so that the reader knows what to restore.
    ASSERT_EQ(report.failures.size(), 2);
    EXPECT_EQ(report.failures[0], QStringLiteral("the icons' licence is gone"));
    EXPECT_TRUE(report.failures[1].startsWith(QStringLiteral("IBM Plex Sans: ")));
    EXPECT_TRUE(report.failures[1].contains(QStringLiteral("OFL-IBMPlexSans.txt")));

    // The consumer stops the reading after the first entry.
    const auto first = registry.collect([](const LicenceEntry&) { return false; });
    EXPECT_EQ(first.entries.size(), 1u);
}

TEST(ComponentOxLicences, TheShippedFilesGiveThreeEntriesInOrder)
{
    if (!QFile::exists(OxAssetBundle::kFontFolder + QStringLiteral("OFL.txt"))) {
        GTEST_SKIP() << "the interface fonts were not fetched (scripts/fetch_fonts)";
    }
    LicenceRegistry registry;
    registerComponentOxLicences(registry);
    const auto report = registry.collect();
    EXPECT_TRUE(report.failures.isEmpty()) << report.failures.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(report.entries.size(), 3u);
    EXPECT_EQ(report.entries[1].packages, QStringList{QStringLiteral("IBM Plex Sans")});
    EXPECT_TRUE(report.entries[1].paragraphs.join(QLatin1Char('\n')).contains(QStringLiteral("SIL OPEN FONT LICENSE")));
}

TEST(ComponentOxLicences, TheBuiltInFontsJoinTheSameRegistry)
{
    LicenceRegistry registry;
    registerComponentOxLicences(registry, QStringLiteral("/nonexistent/"));
    registerBuiltInFontLicences(registry);
    const auto report = registry.collect();
    EXPECT_EQ(report.failures.size(), 3);  // the kit's three, from a folder that is not there
    // The folder does not exist, so all of these entries come from the built-in fonts.
    ASSERT_EQ(report.entries.size(), 14u);
    EXPECT_FALSE(report.entries[0].packages.value(0).isEmpty());
}

TEST(OxFonts, TheInterfaceFamiliesLoadUnderTheirOwnNamesWithTheirWeights)
{
    pellavo::ox::testing::kitTestApp();
    if (!QFile::exists(OxAssetBundle::kFontFolder + QStringLiteral("Manrope-Medium.ttf"))) {
        GTEST_SKIP() << "the interface fonts were not fetched (scripts/fetch_fonts)";
    }
    // Three families at four weights each: 3 × 4 = 12 faces.
    EXPECT_EQ(OxFonts::ensureLoaded(), 12);
    const QStringList families = QFontDatabase::families();
    for (auto f : {OxFontFamily::notoSans, OxFontFamily::ibmPlexSans, OxFontFamily::manrope}) {
        EXPECT_TRUE(families.contains(OxFonts::familyName(f))) << OxFonts::familyName(f).toStdString();
        for (int weight : {400, 500, 600, 700}) {
            QFont font(OxFonts::familyName(f));
            font.setWeight(static_cast<QFont::Weight>(weight));
            // `QFontInfo` describes the font that was matched, not the one requested, so a
            // substituted family or a nearest weight shows up here.
            QFontInfo info(font);
            EXPECT_EQ(info.family(), OxFonts::familyName(f));
            EXPECT_EQ(info.weight(), weight) << OxFonts::familyName(f).toStdString();
        }
    }
    // Each from its file in the face cache, as the slides' faces, not from memory.
    const QString cache = pellavo::render::FontFileCache::shared().folder();
    // Without a cache folder the prefix tested below would be just "/", which fits every absolute
    // path, so the count would mean nothing.
    if (cache.isEmpty())
        return;
    int fromCache = 0;
    // The application set holds the fonts this process added, apart from the system's. It belongs
    // to fontconfig, as do the strings read from its patterns, so nothing is freed here; it may be
    // null, hence the check in the loop.
    FcFontSet* added = FcConfigGetFonts(nullptr, FcSetApplication);
    for (int i = 0; added && i < added->nfont; ++i) {
        FcChar8* family = nullptr;
        FcChar8* file = nullptr;
        if (FcPatternGetString(added->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch
            && QString::fromUtf8(reinterpret_cast<const char*>(family)).startsWith(QStringLiteral("Pellavo UI "))
            && FcPatternGetString(added->fonts[i], FC_FILE, 0, &file) == FcResultMatch
            && QFile::decodeName(reinterpret_cast<const char*>(file)).startsWith(cache + QLatin1Char('/')))
            ++fromCache;
    }
    EXPECT_EQ(fromCache, 12) << "interface faces added from memory, renamed at every start";
}

} // namespace licences_and_fonts_test
