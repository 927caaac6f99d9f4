// The informational dialogs (credits, the licences page, release notes, the
// shortcuts help) and the feedback actions of the settings window's "More"
// section, which open them or write to the maker.
#pragma once

#include "desktop/app/release_notes.h"
#include "desktop/app/settings_dialog.h"
#include "model/base/future.h"
#include "ox_kit/base/overlay_host.h"

#include <QUrl>
#include <QWidget>

#include <functional>
#include <vector>

namespace pellavo::ox {
class LicenceRegistry;
}

namespace pellavo::ux {
class UxToastService;
struct UxShortcutsHelpSection;
} // namespace pellavo::ux

namespace pellavo::desktop {

class LinkLauncher;

using LinkOpener = std::function<void(const QUrl& link)>;

// The credits: icons, the packages the program links, third-party data, the
// built-in fonts and the licences page, every row opening its page.
class CreditsList : public QWidget {
    Q_OBJECT
public:
    CreditsList(LinkOpener open, std::function<void()> openLicences, QWidget* context);
};

// The versions newest first, each with its notes in the interface's language.
class ReleaseNotesList : public QWidget {
    Q_OBJECT
public:
    ReleaseNotesList(const std::vector<ReleaseNoteVersion>& versions, QWidget* context);
};

model::Future<ox::RouteResult> showCredits(QWidget* context, LinkOpener open);
model::Future<ox::RouteResult> showReleaseNotes(QWidget* context);
model::Future<ox::RouteResult> showShortcutsHelp(QWidget* context, std::vector<ux::UxShortcutsHelpSection> sections);
// Adds the built-in fonts' and the slide icons' licence texts to the registry
// the first time, then lists every registered licence.
model::Future<ox::RouteResult> showLicences(QWidget* context, ox::LicenceRegistry& registry);

// Release notes, credits, contact and report, for the window's "More" section;
// links go through the launcher, and a mail program that does not open leaves
// an error toast naming the address.
[[nodiscard]] MoreSectionActions feedbackActions(QWidget* window, LinkLauncher* launcher, ux::UxToastService* toasts);

} // namespace pellavo::desktop
