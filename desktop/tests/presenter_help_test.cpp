// The show's help rows in the application's words, in every language.
#include "desktop/shared/presenter_help.h"

#include "desktop/l10n/generated/app_localizations.h"
#include "l10n/locale.h"
#include "ux_kit/shortcuts/ux_activator.h"
#include "ux_kit/shortcuts/ux_shortcuts_help.h"

#include <QSet>

#include <gtest/gtest.h>

namespace presenter_help_test {

using namespace pellavo;
using ox::OxTargetPlatform;

TEST(PresenterHelp, FifteenRowsInTheWindowsLanguage)
{
    for (const char* tag : {"en", "de", "ja", "pt-BR"}) {
        // The locale is dereferenced unchecked, so a tag added to the list has to be one that
        // fromTag can parse.
        const auto texts = desktop::lookupAppLocalizations(*l10n::Locale::fromTag(QString::fromLatin1(tag)));
        ASSERT_TRUE(texts) << tag;
        for (const OxTargetPlatform platform : {OxTargetPlatform::macOS, OxTargetPlatform::linuxDesktop}) {
            const auto rows = desktop::presenterHelpEntries(*texts, platform);
            // Fatal on purpose, as the checks below index up to row 14.
            ASSERT_EQ(rows.size(), 15u) << tag;
            QSet<QString> labels;
            for (const auto& row : rows) {
                // A repeated label would mean two rows that read the same to the user, such as one
                // translation pasted into two texts.
                EXPECT_FALSE(row.label.isEmpty() || labels.contains(row.label)) << tag;
                labels.insert(row.label);
            }
            // The positions are part of what is tested: first, third and the last two rows.
            // Comparing with the localized texts keeps the check valid in each language.
            EXPECT_EQ(rows[0].label, texts->slideshowShortcutNext());
            EXPECT_EQ(rows[2].label, texts->slideshowShortcutGoTo());
            EXPECT_EQ(rows[2].activator.resolve(platform).key, int(Qt::Key_Return));
            EXPECT_EQ(rows[13].label, texts->slideshowShortcutHelp());
            EXPECT_EQ(rows[14].label, texts->slideshowShortcutExit());
        }
    }
}

} // namespace presenter_help_test
