// The one owner of the open documents: their sessions, the tabs in strip
// order, the active tab, the recovery offers found at start-up.
//
// Menus, the tab strip and the document service post WorkspaceEvents; the
// window rebuilds from the published WorkspaceStates. Handlers run on the
// interface thread and are not serialised: one that waits for a file, a save
// or a rebuild lets later events run, so every step reads state() again and
// copes with what changed meanwhile (a tab closed while it opened, a save
// answered for a closed tab). A state is published only while its handler
// runs.
#pragma once

#include "model/base/future.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pellavo::formats {
struct JournalRepair;
}

namespace pellavo::core {

class DocumentSession;
class MacFilesChannel;
class OpenTabsStore;
class RecentsStore;
class SessionEnvironment;
class WorkspaceEvent;
struct WorkspaceState;
struct WorkspaceTab;

class WorkspaceBloc {
public:
    using StateRef = std::shared_ptr<const WorkspaceState>;
    using Observer = std::function<void(const StateRef&)>;

    // `autosave` is the user's setting at start. The recent documents are
    // written off the interface thread from now on, like the open tabs.
    WorkspaceBloc(bool autosave, std::shared_ptr<SessionEnvironment> environment,
                  std::shared_ptr<MacFilesChannel> files, const OpenTabsStore& openTabs,
                  std::shared_ptr<RecentsStore> recents);
    // Unregisters from the sessions; does not close them (shutdown does).
    ~WorkspaceBloc();
    WorkspaceBloc(const WorkspaceBloc&) = delete;
    WorkspaceBloc& operator=(const WorkspaceBloc&) = delete;

    // Queues the event; its handler starts after those of earlier events.
    void add(std::shared_ptr<WorkspaceEvent> event);
    [[nodiscard]] const StateRef& state() const;
    // Told synchronously of every published state.
    int listen(Observer observer);
    void unlisten(int id);

    [[nodiscard]] std::shared_ptr<DocumentSession> sessionFor(const QString& id) const;
    // The tabs a quit must ask about, in tab order.
    [[nodiscard]] std::vector<WorkspaceTab> dirtyTabs() const;
    [[nodiscard]] bool autosave() const;
    // The journal repairs of the start-up report (diagnostics only).
    [[nodiscard]] const std::vector<formats::JournalRepair>& repairs() const;

    // Done once the open tabs and recent documents asked so far are on disk.
    [[nodiscard]] model::Future<void> written() const;

    // Saves the open tabs, closes every session one after the other,
    // releases the pending recovery offers and waits for the files.
    // Publishes nothing.
    [[nodiscard]] model::Future<void> shutdown();
    // For a program about to end without closing its sessions (a logout):
    // saves the open tabs and writes the recovery copy of every session's
    // unsaved work, after a save that is running, so that the next start
    // offers it. Closes nothing; done once the copies and files are on disk.
    [[nodiscard]] model::Future<void> keepUnsavedWork();

    // Symbolic links resolved; when the file cannot be reached, the absolute
    // form (a relative path joined to the current folder).
    [[nodiscard]] static QString canonicalPath(const QString& path);

private:
    class Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace pellavo::core
