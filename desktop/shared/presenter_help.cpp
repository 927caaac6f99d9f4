/*
 * Fills the core's help labels from the application's translations and lets the core's shortcut
 * table build the rows for the platform, so that keys and words meet only here.
 */
#include "desktop/shared/presenter_help.h"

#include "desktop/l10n/generated/app_localizations.h"
#include "ux_kit/shortcuts/ux_shortcuts_help.h"

namespace pellavo::desktop {

// Each field is assigned by hand. A field added to PresenterHelpLabels needs its own line here, as
// leaving it out would still build and the row would keep the default label.
core::PresenterHelpLabels presenterHelpLabels(const AppLocalizations& texts)
{
    core::PresenterHelpLabels labels;
    labels.next = texts.slideshowShortcutNext();
    labels.previous = texts.slideshowShortcutPrevious();
    labels.goToTypedSlide = texts.slideshowShortcutGoTo();
    labels.first = texts.slideshowShortcutFirst();
    labels.last = texts.slideshowShortcutLast();
    labels.black = texts.slideshowShortcutBlack();
    labels.white = texts.slideshowShortcutWhite();
    labels.allSlides = texts.slideshowShortcutAllSlides();
    labels.notes = texts.slideshowShortcutNotes();
    labels.swapDisplays = texts.slideshowShortcutSwapDisplays();
    labels.laser = texts.slideshowShortcutLaser();
    labels.pauseTimer = texts.slideshowShortcutPauseTimer();
    labels.resetTimer = texts.slideshowShortcutResetTimer();
    labels.help = texts.slideshowShortcutHelp();
    labels.end = texts.slideshowShortcutExit();
    return labels;
}

// The labels are built anew on each call, so rows asked for after a change of language carry the
// new texts.
std::vector<ux::UxShortcutsHelpEntry> presenterHelpEntries(const AppLocalizations& texts,
                                                           ox::OxTargetPlatform platform)
{
    return core::presenterHelpEntries(presenterHelpLabels(texts), platform);
}

} // namespace pellavo::desktop
