/*
 * Checks how release notes travel from JSON to the reader, and the links and version the
 * application reports about itself. Parsing turns the raw bytes into a list of versions, newest
 * first, each with its notes keyed by language, and a second step picks one language's list for a
 * locale. Most cases use the small document below, while one reads the shipped asset and ties its
 * newest entry to the application's version. The link tests compare complete encoded addresses, so
 * a change in escaping shows up.
 */
#include "desktop/app/release_notes.h"
#include "desktop/shared/app_links.h"

#include <gtest/gtest.h>

namespace pellavo::desktop {
namespace {

// The entries are out of order on purpose, and four of the seven must disappear: one with an
// unreadable date, one whose version is a number, one with only blank notes and one that is no
// object.
const QByteArray kNotes = R"({"versions": [
  {"version": "0.3.0", "date": "2026-03-01", "notes": {"en": {"items": ["Older"]}}},
  {"version": "0.4.0", "date": "not a date", "notes": {"en": {"items": ["Skipped"]}}},
  {"version": "0.6.0", "date": "2027-01-10T09:30:00", "notes": {"de": {"items": ["Nur Deutsch"]}}},
  {"version": "0.5.0", "date": "2026-12-01", "notes": {
      "en": {"items": ["  Kept as written  ", "   ", 7]},
      "fr": {"items": ["  ", ""]},
      "pt": {"items": ["Português"]}, "pt_BR": {"items": ["Brasil"]}, "he": {"items": ["עברית"]}}},
  {"version": 5, "date": "2026-01-01", "notes": {"en": {"items": ["Number version"]}}},
  {"version": "0.1.0", "date": "2025-01-01", "notes": {"en": {"items": ["  "]}}},
  "not an object"
]})";

TEST(ReleaseNotes, SkipsMalformedVersionsAndBlankNotesNewestFirst)
{
    const auto versions = parseReleaseNotes(kNotes);
    ASSERT_EQ(versions.size(), 3u);
    EXPECT_EQ(versions[0].version, QStringLiteral("0.6.0"));
    EXPECT_EQ(versions[1].version, QStringLiteral("0.5.0"));
    EXPECT_EQ(versions[2].version, QStringLiteral("0.3.0"));
    // Blank notes dropped, the rest untrimmed; a language left empty is gone.
    EXPECT_EQ(versions[1].notes.at(QStringLiteral("en")), QStringList{QStringLiteral("  Kept as written  ")});
    // The key itself must be missing, since an empty list left under "fr" could be chosen in place
    // of the English notes.
    EXPECT_FALSE(versions[1].notes.count(QStringLiteral("fr")));
    // A date without a time means midnight, local time.
    EXPECT_EQ(versions[1].date, QDateTime(QDate(2026, 12, 1), QTime(0, 0)));
}

TEST(ReleaseNotes, ChoosesLanguageAndCountryThenLanguageThenEnglish)
{
    const auto versions = parseReleaseNotes(kNotes);
    // These indexes rely on the newest-first order: 0 is 0.6.0, which has German only, and 1 is
    // 0.5.0.
    const ReleaseNoteVersion& german = versions[0];
    const ReleaseNoteVersion& full = versions[1];
    // When English is missing too, the answer is no value, not the notes of some other language.
    EXPECT_EQ(notesForLocale(german, QStringLiteral("en")), std::nullopt);
    EXPECT_EQ(notesForLocale(german, QStringLiteral("de_AT")), QStringList{QStringLiteral("Nur Deutsch")});
    EXPECT_EQ(notesForLocale(full, QStringLiteral("pt_BR")), QStringList{QStringLiteral("Brasil")});
    EXPECT_EQ(notesForLocale(full, QStringLiteral("pt")), QStringList{QStringLiteral("Português")});
    // An unlisted country falls back to the plain language, never to another country's text such
    // as pt_BR.
    EXPECT_EQ(notesForLocale(full, QStringLiteral("pt_AO")), QStringList{QStringLiteral("Português")});
    // "iw" is the old code for Hebrew, so it has to find notes stored under "he".
    EXPECT_EQ(notesForLocale(full, QStringLiteral("iw")), QStringList{QStringLiteral("עברית")});
    EXPECT_EQ(notesForLocale(full, QStringLiteral("ja")), QStringList{QStringLiteral("  Kept as written  ")});
}

TEST(ReleaseNotes, UnreadableOrOddDocumentsGiveNoVersions)
{
    // Valid JSON of the wrong shape gives an empty list, but broken syntax throws, so callers of
    // parseReleaseNotes must be ready for both. A missing asset also reads as empty.
    EXPECT_TRUE(parseReleaseNotes(R"([1, 2])").empty());
    EXPECT_TRUE(parseReleaseNotes(R"({"versions": {}})").empty());
    EXPECT_THROW((void)parseReleaseNotes("{not json"), std::exception);
    EXPECT_TRUE(readReleaseNotes(QStringLiteral(":/no/such/asset.json")).empty());
}

TEST(ReleaseNotes, TheShippedAssetHasEnglishNotesForTheShownVersion)
{
    const auto versions = readReleaseNotes();
    ASSERT_FALSE(versions.empty());
    // Raising the application's version requires a matching newest entry in the asset.
    EXPECT_EQ(versions.front().version, AppLinks::version());
    // English is the last fallback, so having it in each version means every locale finds some
    // notes.
    for (const auto& v : versions)
        EXPECT_TRUE(notesForLocale(v, QStringLiteral("en"))) << v.version.toStdString();
}

TEST(AppLinks, ReportMailEncodesTheSubjectSpacesAsPercentTwenty)
{
    const QString address = AppLinks::supportEmail();
    // The version is written out here, so this line changes with each release.
    EXPECT_EQ(AppLinks::version(), QStringLiteral("0.5.0"));
    EXPECT_EQ(mailtoUrl(address, QStringLiteral("Report an issue on version 0.5.0")).toString(QUrl::FullyEncoded),
              QStringLiteral("mailto:") + address + QStringLiteral("?subject=Report%20an%20issue%20on%20version%200.5.0"));
    // Without a subject the address ends at the recipient, with no empty query.
    EXPECT_EQ(mailtoUrl(address).toString(QUrl::FullyEncoded), QStringLiteral("mailto:") + address);
    // Characters that would end the subject or add a field stay inside it.
    EXPECT_EQ(mailtoUrl(QStringLiteral("a@b.c"), QStringLiteral("1+1 & x#y")).toString(QUrl::FullyEncoded),
              QStringLiteral("mailto:a@b.c?subject=1%2B1%20%26%20x%23y"));
}

TEST(AppLinks, CreditedPackagesAreTheLinkedLibrariesEachWithItsPage)
{
    const QStringList packages = AppLinks::usedPackages();
    // Only presence is checked: further packages in the list pass, but removing one of these
    // fails.
    for (const char* linked : {"qt6-base", "harfbuzz", "zlib", "libdeflate", "librsvg", "openssl", "nlohmann-json3"})
        EXPECT_TRUE(packages.contains(QLatin1String(linked))) << linked;
    const QUrl page = AppLinks::packagePage(QStringLiteral("zlib"));
    EXPECT_EQ(page.scheme(), QStringLiteral("https"));
    EXPECT_TRUE(page.path().endsWith(QStringLiteral("/zlib")));
    EXPECT_EQ(AppLinks::myIconsLicenseUri().scheme(), QStringLiteral("https"));
    EXPECT_EQ(AppLinks::ecma376Uri().scheme(), QStringLiteral("https"));
    EXPECT_TRUE(AppLinks::supportEmail().contains(QLatin1Char('@')));
}

} // namespace
} // namespace pellavo::desktop
