// The localizations of the application's windows: the scope a window installs
// for the language setting's locale, and the date set-up each entry (the main
// window's and the audience window's) runs before it formats a date.
#pragma once

#include <vector>

namespace pellavo::l10n {
class LocalizationsDelegate;
class LocalizationsScope;
struct Locale;
} // namespace pellavo::l10n

namespace pellavo::desktop {

// In this order: the four message classes (AppLocalizations,
// PellavoCoreLocalizations, DesktopOxLocalizations, ComponentOxLocalizations),
// the Esperanto fallback for Qt's texts, then Qt's own texts.
[[nodiscard]] const std::vector<const l10n::LocalizationsDelegate*>& windowLocalizationDelegates();

// A new scope for the locale (one of the fifteen supported ones: the language
// setting yields no other) with the delegates above and the supported-locale
// list, and Qt's texts of that locale installed in the application's
// translator. A language change calls it again with the new locale; the kit
// then tells the window's widgets (and Qt sends QEvent::LanguageChange).
[[nodiscard]] l10n::LocalizationsScope installWindowLocalizations(const l10n::Locale& locale);

// Start-up of an entry, before any date is formatted: the date service's own
// data first, then the Esperanto registration. False when the date data does
// not open.
bool prepareDateFormatting();

} // namespace pellavo::desktop
