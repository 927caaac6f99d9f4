// The application catalogue's labels of the theme modes and variants and of the
// autofit choices, and the icon set's version that the credits name.
#include "desktop/l10n/app_labels.h"
#include "desktop/l10n/tests/catalogue_messages.h"
#include "model/style/fill.h"
#include "model/text/text_enums.h"
#include "ox_kit/theme/ox_theme_palette.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>

namespace app_labels_test {

using catalogue_messages::kLocales;
using pellavo::desktop::AppLocalizations;
namespace desktop = pellavo::desktop;
using pellavo::ox::OxThemeMode;
using pellavo::ox::OxThemeVariant;

// The caller owns the returned catalogue. In a call such as *in("fi") the temporary lives until
// the end of the full expression, so a label may be read from it there but no reference to it
// kept.
std::unique_ptr<AppLocalizations> in(const char* locale)
{
    return desktop::lookupAppLocalizations(catalogue_messages::localeOf(QString::fromUtf8(locale)));
}

// The loops cast 0, 1, 2 and so on to the enum, so they rely on enumerators numbered from 0
// without gaps. Where a loop ends at a named enumerator, that one must stay the last, or values
// after it go unvisited.
TEST(AppLabels, EveryModeVariantAndPanelChoiceHasItsOwnTextInEveryLocale)
{
    const QString from = QStringLiteral("08:00");
    const QString until = QStringLiteral("18:00");
    for (const char* locale : kLocales) {
        const auto texts = in(locale);
        // The sets are made anew for each locale and kept apart by enumeration. Two locales may
        // share a word, and a mode may read like a variant; only a repeat inside one list is a
        // failure.
        QSet<QString> modes, hints, variants, autofits, anchors, gradients;
        for (int i = 0; i <= int(OxThemeMode::scheduled); ++i) {
            const auto mode = static_cast<OxThemeMode>(i);
            const QString label = desktop::themeModeLabel(*texts, mode);
            const QString hint = desktop::themeModeHint(*texts, mode, from, until);
            // The lookup comes before the insert below, otherwise each label would find itself. An
            // empty label fails too, which catches a value that fell through its switch.
            EXPECT_FALSE(label.isEmpty() || modes.contains(label)) << i << " in " << locale;
            EXPECT_FALSE(hint.isEmpty() || hints.contains(hint)) << i << " in " << locale;
            modes.insert(label);
            hints.insert(hint);
        }
        const QString scheduled = desktop::themeModeHint(*texts, OxThemeMode::scheduled, from, until);
        // Checks that both times appear, with the start first. A missing start gives -1 and fails
        // the first condition; a missing end also gives -1, which no found position is less than.
        EXPECT_TRUE(scheduled.indexOf(from) >= 0 && scheduled.indexOf(from) < scheduled.indexOf(until))
            << scheduled.toStdString();
        // This bound is a count, not the last value, hence < where the other loops use <=.
        for (int i = 0; i < pellavo::ox::kOxThemeVariantCount; ++i) {
            const QString label = desktop::themeVariantLabel(*texts, static_cast<OxThemeVariant>(i));
            EXPECT_FALSE(label.isEmpty() || variants.contains(label)) << i << " in " << locale;
            variants.insert(label);
        }
        for (int i = 0; i <= int(pellavo::model::AutofitMode::growShape); ++i) {
            const QString label = desktop::autofitModeLabel(*texts, static_cast<pellavo::model::AutofitMode>(i));
            EXPECT_FALSE(label.isEmpty() || autofits.contains(label)) << i << " in " << locale;
            autofits.insert(label);
        }
        for (int i = 0; i <= int(pellavo::model::TextAnchor::bottom); ++i) {
            const QString label = desktop::textAnchorLabel(*texts, static_cast<pellavo::model::TextAnchor>(i));
            EXPECT_FALSE(label.isEmpty() || anchors.contains(label)) << i << " in " << locale;
            anchors.insert(label);
        }
        for (int i = 0; i <= int(pellavo::model::GradientKind::radial); ++i) {
            const QString label = desktop::gradientKindLabel(*texts, static_cast<pellavo::model::GradientKind>(i));
            EXPECT_FALSE(label.isEmpty() || gradients.contains(label)) << i << " in " << locale;
            gradients.insert(label);
        }
    }
    // Exact English wording for values whose label differs from the enumerator's name, such as
    // standard reading "Default" and system reading "Device", beside a few that follow it.
    const auto en = in("en");
    EXPECT_EQ(desktop::themeVariantLabel(*en, OxThemeVariant::standard), "Default");
    EXPECT_EQ(desktop::themeVariantLabel(*en, OxThemeVariant::rose), QString::fromUtf8("Rosé"));
    EXPECT_EQ(desktop::themeModeLabel(*en, OxThemeMode::system), "Device");
    EXPECT_EQ(desktop::themeModeLabel(*en, OxThemeMode::scheduled), "Automatic");
    EXPECT_EQ(desktop::autofitModeLabel(*en, pellavo::model::AutofitMode::shrinkText), "Shrink text on overflow");
    EXPECT_EQ(desktop::textAnchorLabel(*en, pellavo::model::TextAnchor::middle), "Middle");
    EXPECT_EQ(desktop::gradientKindLabel(*en, pellavo::model::GradientKind::radial), "Radial");
    // The Finnish hint must hold both times as one range, joined by an en dash without spaces and
    // led by "klo".
    EXPECT_TRUE(desktop::themeModeHint(*in("fi"), OxThemeMode::scheduled, from, until)
                    .contains(QString::fromUtf8("klo 08:00–18:00")));
}

TEST(AppLabels, CreditsNameTheShippedIconVersion)
{
    // fromUtf16 without a length reads up to the terminating zero, which the char16_t array gets
    // from its string literal.
    const QString version = QString::fromUtf16(desktop::kLucideStaticVersion);
    for (const char* locale : kLocales) {
        const QString row = in(locale)->creditsSlideIcons(version);
        // The version is passed as an argument, so this fails in a locale whose text drops the
        // placeholder.
        EXPECT_TRUE(row.contains(version)) << locale;
        const QString licence = in(locale)->creditsIconLicense();
        EXPECT_TRUE(licence.contains(u"lucide-static") && licence.contains(u"ISC")) << locale;
    }
}

// The constant follows the package's pin once scripts/dev fetches the icons.
TEST(AppLabels, IconVersionFollowsThePackagePin)
{
    const QString version = QString::fromUtf16(desktop::kLucideStaticVersion);
    QFile dev(QStringLiteral(PELLAVO_SOURCE_DIR "/scripts/dev"));
    // A fatal check: with a file that couldn't be opened the script would be empty, no pin would
    // be found, and the test would be skipped instead of failing.
    ASSERT_TRUE(dev.open(QIODevice::ReadOnly));
    const QString script = QString::fromUtf8(dev.readAll());
    const auto pin = QRegularExpression(QStringLiteral("lucide-static\\D{0,40}?(\\d+\\.\\d+\\.\\d+)")).match(script);
    if (!pin.hasMatch())
        GTEST_SKIP() << "scripts/dev does not pin lucide-static yet";
    EXPECT_EQ(pin.captured(1), version);
}

} // namespace app_labels_test
