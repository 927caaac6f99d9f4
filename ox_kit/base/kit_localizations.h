// The localizations of a window, carried as a context value of its root. A
// language change installs a new scope there; every widget that read the old one
// through localizationsScopeOf receives a ContextChangedEvent for
// l10n::LocalizationsScope and reads its texts again, with no restart. The same
// scope set again tells nobody.
#pragma once

class QWidget;

namespace pellavo::l10n {
class LocalizationsScope;
}

namespace pellavo::ox {

// The scope nearest at or above the widget, or null; with `listen` the widget is
// told when it is replaced. The pointer lives until the scope is next set.
[[nodiscard]] const l10n::LocalizationsScope* localizationsScopeOf(const QWidget* context, bool listen = true);

void setLocalizationsScope(QWidget* root, const l10n::LocalizationsScope& scope);

} // namespace pellavo::ox
