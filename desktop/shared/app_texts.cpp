/*
 * Resolves message tables for a widget through the localizations scope found from it, and falls
 * back to English when the widget is null or the lookup yields no table. The English tables are
 * built on first use and then shared for the rest of the run. Editor labels are wrapped around the
 * core messages, so they follow the same fallback.
 */
#include "desktop/shared/app_texts.h"

#include "core/app/slide_editor_host.h"
#include "core/l10n/generated/pellavo_core_localizations.h"
#include "desktop/l10n/generated/app_localizations.h"
#include "l10n/locale.h"
#include "l10n/localizations_scope.h"
#include "ox_kit/base/kit_localizations.h"

namespace pellavo::desktop {

std::shared_ptr<const AppLocalizations> englishAppTexts()
{
    static const std::shared_ptr<const AppLocalizations> english =
        lookupAppLocalizations(*l10n::Locale::fromTag(QStringLiteral("en")));
    return english;
}

std::shared_ptr<const AppLocalizations> appTextsOf(const QWidget* context)
{
    if (context) {
        if (auto texts = AppLocalizations::of(ox::localizationsScopeOf(context, false))) {
            return texts;
        }
    }
    return englishAppTexts();
}

std::shared_ptr<const core::PellavoCoreLocalizations> coreTextsOf(const QWidget* context)
{
    if (context) {
        if (auto texts = core::PellavoCoreLocalizations::of(ox::localizationsScopeOf(context, false)))
            return texts;
    }
    static const std::shared_ptr<const core::PellavoCoreLocalizations> english =
        core::lookupPellavoCoreLocalizations(*l10n::Locale::fromTag(QStringLiteral("en")));
    return english;
}

std::shared_ptr<const engine::EditorLabels> editorLabelsOf(const QWidget* context)
{
    return std::make_shared<const core::CoreEditorLabels>(coreTextsOf(context));
}

QString appLocaleNameOf(const QWidget* context)
{
    if (context) {
        if (const auto* scope = ox::localizationsScopeOf(context, false)) {
            // A scope whose locale has an empty name counts as no scope, so callers get "en" and
            // not an empty string.
            const QString name = scope->locale().name();
            if (!name.isEmpty())
                return name;
        }
    }
    return QStringLiteral("en");
}

} // namespace pellavo::desktop
