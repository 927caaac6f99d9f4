/*
 * Stores and finds a window's localizations through the generic context values, with the type
 * LocalizationsScope as the key in both directions.
 */
#include "ox_kit/base/kit_localizations.h"

#include "l10n/localizations_scope.h"
#include "ox_kit/base/context_values.h"

namespace pellavo::ox {

const l10n::LocalizationsScope* localizationsScopeOf(const QWidget* context, bool listen)
{
    return findContextValue<l10n::LocalizationsScope>(context, listen);
}

void setLocalizationsScope(QWidget* root, const l10n::LocalizationsScope& scope)
{
    setContextValue(root, scope);
}

} // namespace pellavo::ox
