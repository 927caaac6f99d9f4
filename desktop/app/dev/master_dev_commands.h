// The master commands of a proof run: the master view and its pages, layouts and
// their placeholders, the theme editor's edit of the first master, the user's own
// themes, footers, templates and the master dialogs. Each acts through the
// window's master commands, as the master view's menus and dialogs do, and most
// answer the master state so that one reply shows what the command did.
#pragma once

#include "desktop/app/dev/dev_commands.h"
#include "desktop/app/dev/dev_registry.h"

#include <QObject>

#include <functional>

namespace pellavo::desktop {

class FileDialogs;
class MasterActions;
class PellavoWindow;

class MasterDevCommands : public QObject {
    Q_OBJECT
public:
    struct Services {
        // The main window's view, found anew for each call; none once it is gone.
        std::function<PellavoWindow*()> windowState;
        // The file dialogs the master commands use; a queued save path is only
        // handed to the proof ones.
        FileDialogs* fileDialogs = nullptr;
        // Frames and delays; the window's own when left empty.
        DevFrameWaits waits;
    };

    explicit MasterDevCommands(Services services, QObject* parent = nullptr);

    // The 13 commands, in their fixed order; false when a name was taken.
    bool registerInto(DevRegistry& registry);

    // {"aberta": false} without an active document or master commands.
    [[nodiscard]] DevJson masterState() const;

    model::Future<DevJson> master(const DevParams& p);
    model::Future<DevJson> layout(const DevParams& p);
    model::Future<DevJson> placeholder(const DevParams& p);
    model::Future<DevJson> editTheme(const DevParams& p);
    model::Future<DevJson> saveTheme(const DevParams& p);
    model::Future<DevJson> applyTheme(const DevParams& p);
    model::Future<DevJson> importTheme(const DevParams& p);
    model::Future<DevJson> exportTheme(const DevParams& p);
    model::Future<DevJson> deleteTheme(const DevParams& p);
    model::Future<DevJson> footer(const DevParams& p);
    model::Future<DevJson> saveTemplate(const DevParams& p);
    model::Future<DevJson> dialog(const DevParams& p);
    model::Future<DevJson> state(const DevParams& p);

private:
    [[nodiscard]] MasterActions* actions() const;
    [[nodiscard]] model::Future<DevJson> after(int frames, std::function<DevJson()> answer);
    // The command's own keys, then the master state.
    [[nodiscard]] model::Future<DevJson> withState(int frames, DevJson own);

    Services m_s;
};

} // namespace pellavo::desktop
