#include "desktop/l10n/window_localizations.h"

#include "core/l10n/generated/pellavo_core_localizations.h"
#include "desktop/l10n/generated/app_localizations.h"
#include "l10n/date_formats.h"
#include "l10n/localizations_scope.h"
#include "l10n/qt_texts.h"
#include "ox_kit/l10n/esperanto_date_symbols.h"
#include "ox_kit/l10n/esperanto_fallback_localizations.h"
#include "ox_kit/l10n/generated/component_ox_localizations.h"
#include "ux_kit/l10n/generated/desktop_ox_localizations.h"

namespace pellavo::desktop {

const std::vector<const l10n::LocalizationsDelegate*>& windowLocalizationDelegates()
{
    static const std::vector<const l10n::LocalizationsDelegate*> delegates = {
        &AppLocalizations::delegate,
        &core::PellavoCoreLocalizations::delegate,
        &ux::DesktopOxLocalizations::delegate,
        &ox::ComponentOxLocalizations::delegate,
        &ox::esperantoToolkitTextsDelegate(),
        &l10n::qtTextsDelegate(),
    };
    return delegates;
}

l10n::LocalizationsScope installWindowLocalizations(const l10n::Locale& locale)
{
    l10n::LocalizationsScope scope(locale, windowLocalizationDelegates(), l10n::supportedLocales());
    l10n::installQtTexts(scope.get<l10n::QtTexts>().get());
    return scope;
}

bool prepareDateFormatting()
{
    // The order matters to libraries whose first load fills stores only while
    // they are empty; ICU's data is built in, so Esperanto only adds to it.
    if (!l10n::loadDateData())
        return false;
    ox::registerEsperantoDateSymbols();
    return true;
}

} // namespace pellavo::desktop
