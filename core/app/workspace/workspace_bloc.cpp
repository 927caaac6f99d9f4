/*
 * Runs the list of document tabs: events enter through add(), the machine passes each to its
 * handler in Impl, and the handler publishes a whole new state built from a copy of the current
 * one. Beside that state, Impl keeps the live sessions and their listeners in two maps keyed by
 * tab id. Opening, saving, closing and recovering wait on futures, so their continuations look the
 * tab or session up again before they touch it. A session's own changes come back as
 * SessionChanged events. The tab list goes through the background writer, which shutdown() waits
 * for at the end.
 */
#include "core/app/workspace/workspace_bloc.h"

#include "core/app/workspace/background_file_writer.h"
#include "core/app/workspace/event_bloc.h"
#include "core/app/workspace/files_channel.h"
#include "core/app/workspace/open_tabs_store.h"
#include "core/app/workspace/workspace_events.h"
#include "core/app/workspace/workspace_state.h"
#include "core/base/when_settled.h"
#include "core/documents/document_session.h"
#include "core/media/media_play_files.h"
#include "core/presentation/stage_copy.h"
#include "core/documents/recents_store.h"
#include "core/documents/recovery_store.h"
#include "core/documents/session_environment.h"
#include "model/base/enum_names.h"
#include "model/decks/reference_decks.h"
#include "model/document/presentation.h"
#include "render/frames/after_paints.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <map>

namespace pellavo::core {

using model::Future;
using model::Promise;

namespace {

constexpr std::array<const char*, 3> kDecisionNames{"recover", "discard", "later"};

// Posted by a session's change listener.
struct SessionChanged final : WorkspaceEvent {
    explicit SessionChanged(QString i) : id(std::move(i)) {}
    QString id;
};

// The last non-empty segment of a path, or the whole path when it has none.
QString fileNameOf(const QString& path)
{
    // Empty segments are skipped, so "/a/b/" gives "b"; "/" has no segment left and is returned
    // whole.
    const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
    return parts.isEmpty() ? path : parts.last();
}

SessionProblem openProblemOf(const std::exception_ptr& error)
{
    // The pointer must not be null, since rethrowing a null one is undefined; the caller tests
    // done.error() first.
    try {
        std::rethrow_exception(error);
    } catch (const SessionOpenException& e) {
        return e.problem();
    } catch (...) {
        // Any other failure of an open (a worker that ended, no memory) is told as an internal problem.
        return SessionProblem::of(SessionProblemKind::internal);
    }
}

void warn(const char* what, const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        qWarning().noquote() << what << e.what();
    } catch (...) {
        qWarning().noquote() << what;
    }
}

// Done once every one of `futures` is done, whatever their outcome.
Future<void> whenAll(const std::vector<Future<void>>& futures, QObject* context)
{
    // Without this the returned future would stay open for good: with no input there is no
    // callback to count down.
    if (futures.empty())
        return Future<void>::ready();
    model::Promise<void> all;
    // The count is shared by the callbacks and starts at the full number before the first is
    // registered, so an input that is already done cannot complete the result early. With three
    // inputs it goes 3, 2, 1, 0 and the last one completes.
    auto left = std::make_shared<size_t>(futures.size());
    for (const Future<void>& f : futures)
        f.whenDone(context, [all, left](const Future<void>&) mutable {
            if (--*left == 0)
                all.complete();
        });
    return all.future();
}

} // namespace

QString valueName(RecoveryDecision v)
{
    return model::detail::enumName(kDecisionNames, v);
}

QString enumText(RecoveryDecision v)
{
    return model::detail::enumText("RecoveryDecision", kDecisionNames, v);
}

class WorkspaceBloc::Impl {
public:
    using Machine = EventBloc<WorkspaceState, WorkspaceEvent>;
    using Emitter = Machine::Emitter;

    Impl(bool autosave_, std::shared_ptr<SessionEnvironment> environment_, std::shared_ptr<MacFilesChannel> files_,
         const OpenTabsStore& openTabs_, std::shared_ptr<RecentsStore> recents_)
        : environment(std::move(environment_))
        , recents(std::move(recents_))
        , openTabs(openTabs_)
        , files(std::move(files_))
        , autosave(autosave_)
    {
        // The lambda holds the writer itself and not this, because the recents store is shared and
        // may outlive the workspace.
        recents->setFileWriter([writes = writes](const QString& path, const QByteArray& bytes) {
            writes->write(path, bytes);
        });
        on<WorkspaceStarted>(&Impl::onStarted);
        on<WorkspaceNewRequested>(&Impl::onNew);
        on<WorkspaceOpenRequested>(&Impl::onOpen);
        on<WorkspaceActivated>(&Impl::onActivated);
        on<WorkspaceTabMoved>(&Impl::onMoved);
        on<WorkspaceCloseRequested>(&Impl::onClose);
        on<WorkspaceSaveRequested>(&Impl::onSave);
        on<WorkspaceDuplicateRequested>(&Impl::onDuplicate);
        on<WorkspaceReloadRequested>(&Impl::onReload);
        on<WorkspaceKeepMineRequested>(&Impl::onKeepMine);
        on<WorkspaceRecoveryDecided>(&Impl::onRecovery);
        on<WorkspaceWindowBlurred>(&Impl::onBlurred);
        on<WorkspaceAutosaveChanged>(&Impl::onAutosave);
        on<SessionChanged>(&Impl::onSessionChanged);
    }

    ~Impl()
    {
        // The listeners capture this, while the sessions are shared and may live on elsewhere; one
        // left registered would post to a machine that is gone.
        for (const auto& [id, listener] : listeners)
            if (const auto found = sessions.find(id); found != sessions.end())
                found->second->removeListener(listener);
    }

    Machine machine{std::make_shared<const WorkspaceState>()};
    std::shared_ptr<BackgroundFileWriter> writes = std::make_shared<BackgroundFileWriter>();
    std::shared_ptr<SessionEnvironment> environment;
    std::shared_ptr<RecentsStore> recents;
    OpenTabsStore openTabs;
    std::shared_ptr<MacFilesChannel> files;
    // The setting for sessions to come as well: attach() applies it to each new one, onAutosave()
    // to those already here.
    bool autosave = false;
    // Keyed by the tab's id. A tab with no entry here is still opening, failed to open, or is
    // being closed, so a lookup by tab id has to allow for null.
    std::map<QString, std::shared_ptr<DocumentSession>> sessions;
    // Filled by attach() and emptied by detach() together with the sessions map, so that a session
    // taken out can be unsubscribed.
    std::map<QString, DocumentSession::ListenerId> listeners;
    // What the start-up scan reported, kept for repairs(); empty until onStarted() has run, and
    // also when the scan failed.
    std::vector<formats::JournalRepair> repairs;
    // The start-up reopening of the last run's tabs, while it runs.
    Future<void> reopening = Future<void>::ready();

    [[nodiscard]] QObject* context() const { return machine.context(); }
    [[nodiscard]] const WorkspaceState& now() const { return *machine.state(); }
    static void put(const Emitter& publish, WorkspaceState state)
    {
        publish(std::make_shared<const WorkspaceState>(std::move(state)));
    }

    // Binds a member function to its event type, which is deduced from the handler's first
    // parameter. The lambda keeps this, so the machine must not outlive Impl; as its member it
    // does not.
    template <class E>
    void on(Future<void> (Impl::*handler)(const std::shared_ptr<E>&, const Emitter&))
    {
        machine.on<E>([this, handler](const std::shared_ptr<E>& event, const Emitter& publish) {
            return (this->*handler)(event, publish);
        });
    }

    // ---- helpers ----

    [[nodiscard]] int nextUntitledNumber() const
    {
        // Takes the lowest number no tab uses: with 1 and 3 taken the answer is 2, so the number
        // of a closed tab is given out again. The loop ends because the list of tabs is finite.
        for (int n = 1;; ++n)
            if (std::none_of(now().tabs.begin(), now().tabs.end(),
                             [n](const WorkspaceTab& t) { return t.untitledNumber == n; }))
                return n;
    }

    [[nodiscard]] WorkspaceTab tabFromSession(const DocumentSession& session, int revision = 0,
                                              std::optional<int> untitledNumber = std::nullopt) const
    {
        // The opening flag and the open problem are not set here, so putting this tab in place of
        // an opening one ends its waiting look.
        WorkspaceTab tab;
        tab.id = session.id();
        tab.path = session.path();
        tab.title = session.title();
        tab.recoveredTitle = session.recoveredTitle();
        tab.recoveredInPlace = session.recoveredOriginal().has_value();
        tab.status = session.status();
        tab.problem = session.problem();
        tab.dirty = session.hasUnsavedChanges();
        tab.revision = revision;
        tab.recoveryTrouble = session.recoveryTrouble();
        // Only a document with neither a path nor a title of either kind is numbered. The caller's
        // number comes first, then the one its tab already shows, so that a refresh does not
        // renumber it, and a new one last.
        if (!tab.path && !tab.recoveredTitle && !tab.title) {
            if (untitledNumber)
                tab.untitledNumber = *untitledNumber;
            else if (const WorkspaceTab* existing = now().tab(tab.id))
                tab.untitledNumber = existing->untitledNumber;
            else
                tab.untitledNumber = nextUntitledNumber();
        }
        return tab;
    }

    void attach(const std::shared_ptr<DocumentSession>& session)
    {
        session->setAutosave(autosave);
        const QString id = session->id();
        sessions[id] = session;
        // The listener posts an event instead of changing the state on the spot, and carries the
        // id alone. By the time the event is handled the tab may be closed; onSessionChanged()
        // then finds no session and does nothing.
        listeners[id] = session->addListener([this, id] { machine.add(std::make_shared<SessionChanged>(id)); });
    }

    // A recovered document bound to its file takes the place of a tab of that
    // file opened meanwhile (a launch may name the file whose work is being
    // recovered), unless that tab holds edits of its own.
    [[nodiscard]] static bool takesPlaceOf(const WorkspaceTab& recovered, const WorkspaceTab& tab)
    {
        // Paths are compared in canonical form, so a link and its target count as one file. A tab
        // that failed to open also qualifies, since it has a path and no edits.
        return recovered.path && tab.path && tab.id != recovered.id && !tab.dirty
            && WorkspaceBloc::canonicalPath(*tab.path) == WorkspaceBloc::canonicalPath(*recovered.path);
    }

    // Takes the tab's session out of the workspace, or null when it has none.
    std::shared_ptr<DocumentSession> detach(const QString& id)
    {
        const auto found = sessions.find(id);
        if (found == sessions.end())
            return nullptr;
        // A copy of the pointer, not a reference: the erase below destroys the map's own one, and
        // the session is still needed to remove the listener and for the caller.
        const std::shared_ptr<DocumentSession> session = found->second;
        sessions.erase(found);
        if (const auto listener = listeners.find(id); listener != listeners.end()) {
            session->removeListener(listener->second);
            listeners.erase(listener);
        }
        return session;
    }

    // Lets go of the session of a tab that has left the list without a close
    // request; a tab still opening closes its session when it arrives.
    void retire(const QString& id)
    {
        // The empty callback is there for its capture, which keeps the session alive until its
        // close is done; the map no longer holds it.
        if (const std::shared_ptr<DocumentSession> session = detach(id))
            session->close().whenDone(context(), [session](const Future<void>&) {});
    }

    void replaceTab(const Emitter& publish, const QString& id, const WorkspaceTab& tab) const
    {
        // Published states are immutable, so the list is copied, changed and published anew.
        // Active tab and offers stay as they are, and an unknown id leaves the list unchanged.
        std::vector<WorkspaceTab> tabs = now().tabs;
        for (WorkspaceTab& t : tabs)
            if (t.id == id)
                t = tab;
        put(publish, now().copyWith(std::move(tabs)));
    }

    void saveOpenTabs() const
    {
        // Lists the tabs that have a file to come back to, including those still opening and those
        // that failed to open, as both may carry a path. New and recovered documents without one
        // are passed over.
        QStringList paths;
        int active = 0;
        for (const WorkspaceTab& tab : now().tabs) {
            if (!tab.path || tab.recoveredTitle)
                continue;
            // The index counts the saved paths, not the tabs. With an untitled tab, A and B, where
            // B is active, the list is A, B and the index 1. If the active tab is itself passed
            // over, the index stays 0.
            if (tab.id == now().activeId)
                active = int(paths.size());
            paths << *tab.path;
        }
        // Encoded here from the current state but written by the background writer; written()
        // tells when that is done.
        writes->write(openTabs.file(), OpenTabsStore::encode(paths, active));
    }

    void rememberRecent(const DocumentSession& session) const
    {
        // A document not yet saved has no path and nothing to remember.
        if (!session.path())
            return;
        std::optional<QByteArray> bookmark;
        try {
            bookmark = files->bookmark(*session.path());
        } catch (...) {
            // No bookmark (the channel refused or failed): the path alone is remembered.
        }
        // The list is a convenience: failing to write it must not fail the
        // open or save that asked for it.
        try {
            recents->remember(*session.path(), bookmark, session.format());
        } catch (...) {
            warn("the recent documents were not written:", std::current_exception());
        }
    }

    [[nodiscard]] QString resolveRemembered(const QString& path) const
    {
        // The first entry with this path decides. Its bookmark may lead to a new place if the file
        // was moved; without a bookmark, without an answer or after an error the path comes back
        // unchanged, so the caller still has to check that the file exists.
        for (const RecentDocument& entry : recents->entries()) {
            if (entry.path != path)
                continue;
            if (!entry.bookmark)
                return path;
            try {
                if (const auto resolved = files->resolve(*entry.bookmark))
                    return resolved->path;
            } catch (...) {
                // A bookmark that no longer resolves (the channel refused or failed): the remembered path is
                // tried as it is.
            }
            return path;
        }
        return path;
    }

    [[nodiscard]] RecoveryOffers offersWithout(const QString& id) const
    {
        // Built from the offers of the moment, so an offer settled while a recovery was running
        // does not come back with the new state.
        RecoveryOffers out;
        for (const auto& offer : now().offers)
            if (offer->record.session != id)
                out.push_back(offer);
        return out;
    }

    // One path after the other; the open tabs are saved after the last.
    Future<void> openPaths(std::shared_ptr<const QStringList> paths, qsizetype index, const Emitter& publish)
    {
        // The end of the chain: each path calls this method again with the next index, so the list
        // is saved once for the whole batch and not per file.
        if (index >= paths->size()) {
            saveOpenTabs();
            return Future<void>::ready();
        }
        // Everything is captured by value because it runs after this call has returned; the shared
        // list stays alive as long as a step still holds it.
        const auto next = [this, paths, index, publish] { return openPaths(paths, index + 1, publish); };
        const QString path = WorkspaceBloc::canonicalPath(paths->at(index));
        const bool isTemplate = isTemplatePath(path);
        // A file that already has a tab is brought to the front instead of being opened twice.
        // Templates skip this test, as opening one starts another document each time, and their
        // waiting tab shows a title but no path.
        if (!isTemplate)
            for (const WorkspaceTab& tab : now().tabs)
                if (tab.path && WorkspaceBloc::canonicalPath(*tab.path) == path) {
                    put(publish, now().copyWith(std::nullopt, tab.id));
                    return next();
                }

        const QString id = environment->sessionIdFor(path);
        // The waiting tab is published before the file is read, so it appears at once and can be
        // closed meanwhile. Its id is the one given to openPath(), which is how the session finds
        // its tab later.
        WorkspaceTab opening;
        opening.id = id;
        if (!isTemplate)
            opening.path = path;
        opening.title = fileNameOf(path);
        opening.opening = true;
        std::vector<WorkspaceTab> tabs = now().tabs;
        tabs.push_back(opening);
        put(publish, now().copyWith(std::move(tabs), id));

        const Future<std::shared_ptr<DocumentSession>> session =
            Future<std::shared_ptr<DocumentSession>>::attempt([&] { return environment->openPath(path, id); });
        // Settled means success or failure: a file that cannot be opened becomes a tab with a
        // problem, and the next path still gets its turn.
        return whenSettled(session, context(),
                           [this, id, path, publish](const Future<std::shared_ptr<DocumentSession>>& done) {
                               if (const auto error = done.error()) {
                                   // Closed while it opened: there is no tab left to show the
                                   // problem in.
                                   if (!now().tab(id))
                                       return;
                                   WorkspaceTab failed;
                                   failed.id = id;
                                   failed.path = path;
                                   failed.title = fileNameOf(path);
                                   failed.openProblem = openProblemOf(error);
                                   replaceTab(publish, id, failed);
                                   return;
                               }
                               const std::shared_ptr<DocumentSession> opened = *done.value();
                               if (!now().tab(id)) {
                                   // Closed while it opened: it never becomes a tab.
                                   opened->close().whenDone(context(), [opened](const Future<void>&) {});
                                   return;
                               }
                               // The session goes into the maps before its tab is published, so
                               // whoever reacts to the new state by asking sessionFor() gets it.
                               attach(opened);
                               replaceTab(publish, id, tabFromSession(*opened));
                               rememberRecent(*opened);
                           })
            .then(context(), next);
    }

    // ---- handlers ----

    Future<void> onStarted(const std::shared_ptr<WorkspaceStarted>& event, const Emitter& publish)
    {
        // Ids of the sessions already open, handed to the scan beside the folders and known files.
        QSet<QString> openIds;
        for (const auto& [id, session] : sessions)
            openIds.insert(id);
        DocumentsStartupReport report;
        try {
            // The files the data folder names, beside which a save may have
            // kept its journal.
            QStringList known = openTabs.read().paths;
            if (recents)
                for (const RecentDocument& entry : recents->entries())
                    known.append(entry.path);
            report = DocumentsStartupReport::collect(environment->dirs, openIds, known);
            // Shows of an earlier run left their copies and play files here.
            cleanStageCopies(environment->dirs.stageCopiesDir());
            MediaPlayFiles::clearAll(environment->dirs.stageCopiesDir());
            MediaPlayFiles::clearAll(environment->dirs.cacheDir);
        } catch (...) {
            // The window must still leave its waiting state.
            warn("the start-up scan failed:", std::current_exception());
        }
        repairs = report.repairs;
        // Published before any tab is reopened, because the loop below reads the offers back from
        // the state. After a failed scan the report is empty and the workspace is ready with no
        // offers.
        put(publish, now().copyWith(std::nullopt, std::nullopt, report.candidates, true));
        if (!event->reopenTabs)
            return Future<void>::ready();

        const OpenTabs saved = openTabs.read();
        auto reopen = std::make_shared<QStringList>();
        for (const QString& path : saved.paths) {
            // A file with recovered work on offer is not reopened here: accepting the offer brings
            // up its tab, and the plain file would stand beside it.
            const bool offered = std::any_of(now().offers.begin(), now().offers.end(), [&](const auto& offer) {
                return offer->record.original && offer->record.original->path == path;
            });
            if (offered)
                continue;
            const QString resolved = resolveRemembered(path);
            // Files deleted since the last run, and folders, are dropped without a word instead of
            // becoming tabs with a problem.
            if (QFileInfo(resolved).isFile())
                *reopen << resolved;
        }
        if (reopen->isEmpty())
            return Future<void>::ready();
        const int active = saved.active;
        // Kept in the member so that onOpen() can wait for it. Choosing the active tab belongs to
        // the same future; otherwise it could come after a file asked for at launch and take the
        // front place from it.
        reopening = openPaths(reopen, 0, publish).then(context(), [this, publish, active] {
            const auto& tabs = now().tabs;
            if (tabs.empty())
                return;
            // The index comes from the file unchecked and some paths may have been dropped: 4 with
            // two tabs becomes 1, and -3 becomes 0. The empty list has returned already, so the
            // upper bound is not below 0.
            const int at = std::clamp(active, 0, int(tabs.size()) - 1);
            put(publish, now().copyWith(std::nullopt, tabs[size_t(at)].id));
        });
        return reopening;
    }

    Future<void> onNew(const std::shared_ptr<WorkspaceNewRequested>& event, const Emitter& publish)
    {
        // A presentation given with the event wins, and the size is then not looked at; a blank
        // one takes the event's size or the default.
        const model::Presentation presentation =
            event->presentation ? *event->presentation
                                : model::blankPresentation(event->size.value_or(model::kDefaultSlideSize));
        const std::shared_ptr<DocumentSession> session =
            environment->createNew(presentation, environment->newSessionId(), event->unsavedFromStart, event->name);
        // Added before attach(), while no listener is registered yet, so that the tab built below
        // starts from the complete document.
        for (const auto& [id, bytes] : event->media)
            session->addMedia(id, bytes);
        attach(session);
        std::vector<WorkspaceTab> tabs = now().tabs;
        // A document that came with a title needs no number and passes 0; the others get the
        // lowest free one.
        tabs.push_back(tabFromSession(*session, 0, session->title() ? 0 : nextUntitledNumber()));
        put(publish, now().copyWith(std::move(tabs), session->id()));
        saveOpenTabs();
        return Future<void>::ready();
    }

    Future<void> onOpen(const std::shared_ptr<WorkspaceOpenRequested>& event, const Emitter& publish)
    {
        // Files asked for while the last run's tabs reopen (those a launch names)
        // open after them: the tabs keep their order, and the file asked for is
        // the one shown.
        return whenSettled(reopening, context(),
                           [this, event, publish](const Future<void>&) {
                               // The result completes after the last path, whether the files
                               // opened or not; a failure shows in its tab, not in the answer.
                               return openPaths(std::make_shared<const QStringList>(event->paths), 0, publish);
                           })
            .then(context(), [event] { event->result.complete(); });
    }

    Future<void> onActivated(const std::shared_ptr<WorkspaceActivated>& event, const Emitter& publish)
    {
        // The tab may have closed before the event was handled; an unknown id must not become the
        // active one.
        if (now().tab(event->id)) {
            put(publish, now().copyWith(std::nullopt, event->id));
            saveOpenTabs();
        }
        return Future<void>::ready();
    }

    Future<void> onMoved(const std::shared_ptr<WorkspaceTabMoved>& event, const Emitter& publish)
    {
        std::vector<WorkspaceTab> tabs = now().tabs;
        if (event->from < 0 || event->from >= int(tabs.size()))
            return Future<void>::ready();
        WorkspaceTab moved = tabs[size_t(event->from)];
        tabs.erase(tabs.begin() + event->from);
        // The target counts places after the tab was taken out. From A B C D, moving 0 to 2 leaves
        // B C D and gives B C A D. A target of 9 is clamped to 3, the end. The size after the
        // erase may be 0, which is still a valid place.
        const int to = std::clamp(event->to, 0, int(tabs.size()));
        tabs.insert(tabs.begin() + to, std::move(moved));
        put(publish, now().copyWith(std::move(tabs)));
        saveOpenTabs();
        return Future<void>::ready();
    }

    Future<void> onClose(const std::shared_ptr<WorkspaceCloseRequested>& event, const Emitter& publish)
    {
        const QString id = event->id;
        // Closing a tab that is already gone counts as done, so whoever waits for the result is
        // not left hanging.
        if (!now().tab(id)) {
            event->result.complete();
            return Future<void>::ready();
        }
        // Runs now or after the session has closed, so it looks for the tab again: others may have
        // moved or gone since. The result completes even if the tab is no longer there.
        const auto removeTab = [this, event, publish] {
            const WorkspaceState& current = now();
            const auto found = std::find_if(current.tabs.begin(), current.tabs.end(),
                                            [&](const WorkspaceTab& t) { return t.id == event->id; });
            if (found != current.tabs.end()) {
                const size_t at = size_t(found - current.tabs.begin());
                std::vector<WorkspaceTab> tabs = current.tabs;
                tabs.erase(tabs.begin() + std::ptrdiff_t(at));
                std::optional<QString> active = current.activeId;
                // The tab that moves into the gap becomes active, or the new last one. With A B C,
                // closing B at 1 picks C; closing C at 2 picks min(2, 1), which is B. Closing the
                // last tab leaves none active.
                if (active == event->id)
                    active = tabs.empty() ? std::nullopt : std::optional(tabs[std::min(at, tabs.size() - 1)].id);
                // Built directly: copyWith cannot clear the active id.
                put(publish, WorkspaceState{std::move(tabs), std::move(active), current.offers, current.ready});
                saveOpenTabs();
            }
            event->result.complete();
        };
        // Taken out first, so changes during the close post no events. No session means the tab
        // was still opening or had failed; removing the tab is enough, and openPaths() closes a
        // session that arrives later.
        const std::shared_ptr<DocumentSession> session = detach(id);
        if (!session) {
            removeTab();
            return Future<void>::ready();
        }
        const std::optional<QString> path = session->path();
        // Access to the file ends after the close and not before, as the session may use the file
        // until then. A close that fails still removes the tab.
        return whenSettled(session->close(), context(), [this, session, path, removeTab](const Future<void>&) {
            if (path)
                files->stopAccess(*path);
            removeTab();
        });
    }

    Future<void> onSave(const std::shared_ptr<WorkspaceSaveRequested>& event, const Emitter& publish)
    {
        const std::shared_ptr<DocumentSession> session = sessionFor(event->id);
        if (!session) {
            event->result.complete(SaveAttempt::failed);
            return Future<void>::ready();
        }
        return whenSettled(session->save(event->destination, event->acceptLosses), context(),
                           [this, session, event, publish](const Future<SaveAttempt>& done) -> Future<void> {
                               const SaveAttempt attempt = done.error() ? SaveAttempt::failed : *done.value();
                               // Anything but a finished save goes back as it is, and neither the
                               // recent documents nor the open tabs are touched.
                               if (attempt != SaveAttempt::saved) {
                                   event->result.complete(attempt);
                                   return Future<void>::ready();
                               }
                               // The tab may have been closed during the save, and its session
                               // then left the map. The file was still written, so the steps below
                               // run either way.
                               if (sessionFor(event->id) == session)
                                   refreshTab(publish, *session);
                               // The recent documents and the open tabs are no part of what
                               // the window shows of the save: they follow its paint.
                               auto remembered = std::make_shared<Promise<void>>();
                               render::runAfterPaints(context(), [this, session, event, remembered] {
                                   rememberRecent(*session);
                                   saveOpenTabs();
                                   event->result.complete(SaveAttempt::saved);
                                   remembered->complete();
                               });
                               // The handler's own future ends after the late step, not at the
                               // paint, so the work after the paints still counts as part of this
                               // event.
                               return remembered->future();
                           });
    }

    Future<void> onDuplicate(const std::shared_ptr<WorkspaceDuplicateRequested>& event, const Emitter& publish)
    {
        const std::shared_ptr<DocumentSession> session = sessionFor(event->id);
        if (!session) {
            event->result.complete(SessionProblem::of(SessionProblemKind::internal));
            return Future<void>::ready();
        }
        using Answer = std::optional<SessionProblem>;
        return whenSettled(session->duplicate(event->destination), context(),
                           [this, event, publish](const Future<Answer>& done) -> Future<void> {
                               const Answer problem = done.error()
                                   ? Answer(SessionProblem::of(SessionProblemKind::internal))
                                   : *done.value();
                               // An empty answer means the copy was written. It is then opened
                               // like any other file, so a destination that already has a tab is
                               // brought to the front.
                               if (problem) {
                                   event->result.complete(problem);
                                   return Future<void>::ready();
                               }
                               auto paths = std::make_shared<const QStringList>(QStringList{event->destination});
                               return openPaths(paths, 0, publish).then(context(), [event] {
                                   event->result.complete(std::nullopt);
                               });
                           });
    }

    Future<void> onReload(const std::shared_ptr<WorkspaceReloadRequested>& event, const Emitter&)
    {
        const std::shared_ptr<DocumentSession> session = sessionFor(event->id);
        if (!session) {
            event->result.complete(SessionProblem::of(SessionProblemKind::internal));
            return Future<void>::ready();
        }
        using Answer = std::optional<SessionProblem>;
        // Nothing is published here: what the reload changes reaches the tab through the session's
        // listener and refreshTab().
        return whenSettled(session->reload(), context(), [event](const Future<Answer>& done) {
            event->result.complete(done.error() ? Answer(SessionProblem::of(SessionProblemKind::internal))
                                                : *done.value());
        });
    }

    Future<void> onKeepMine(const std::shared_ptr<WorkspaceKeepMineRequested>& event, const Emitter&)
    {
        if (const std::shared_ptr<DocumentSession> session = sessionFor(event->id))
            session->keepMine();
        return Future<void>::ready();
    }

    Future<void> onRecovery(const std::shared_ptr<WorkspaceRecoveryDecided>& event, const Emitter& publish)
    {
        const auto& offers = now().offers;
        const auto found = std::find_if(offers.begin(), offers.end(),
                                        [&](const auto& offer) { return offer->record.session == event->id; });
        // An offer already settled, say by a second click, is answered with no rebuild.
        if (found == offers.end()) {
            event->result.complete(std::nullopt);
            return Future<void>::ready();
        }
        // A copy that shares ownership: the references above point into the current state, which
        // publishing without this offer replaces.
        const std::shared_ptr<RecoveryCandidate> candidate = *found;
        const auto dropOffer = [this, event, publish, candidate] {
            put(publish, now().copyWith(std::nullopt, std::nullopt, offersWithout(event->id)));
            event->result.complete(std::nullopt);
        };
        // Later and discard settle the offer at once: release() leaves the copy for another start,
        // discard() gives it up. Recover goes on below, and the offer stays in the state until the
        // document is open or has failed.
        switch (event->decision) {
        case RecoveryDecision::later:
            candidate->release();
            dropOffer();
            return Future<void>::ready();
        case RecoveryDecision::discard:
            candidate->discard();
            dropOffer();
            return Future<void>::ready();
        case RecoveryDecision::recover:
            break;
        }

        // A place given with the event comes first. Otherwise the remembered bookmark may know
        // where the original went, and its answer is passed on only if it differs from the
        // recorded path.
        std::optional<QString> located = event->located;
        if (!located && candidate->record.original) {
            const QString recorded = candidate->record.original->path;
            const QString resolved = resolveRemembered(recorded);
            if (resolved != recorded)
                located = resolved;
        }
        const Future<RecoveryRebuild> rebuilt = Future<RecoveryRebuild>::attempt(
            [&] { return candidate->rebuild(environment->dirs.stageDir(), located); });
        // Carries the rebuild's report past the opening step, whose future holds just the session,
        // to the final answer. It is filled before openRecovered() starts, so it has a value
        // whenever a session arrives.
        auto rebuild = std::make_shared<std::optional<RecoveryRebuild>>();
        const Future<std::shared_ptr<DocumentSession>> opened =
            rebuilt.then(context(), [this, candidate, rebuild](const RecoveryRebuild& done) {
                *rebuild = done;
                return environment->openRecovered(candidate, done);
            });
        return whenSettled(opened, context(),
                           [this, event, publish, candidate, rebuild, dropOffer](
                               const Future<std::shared_ptr<DocumentSession>>& done) {
                               if (const auto error = done.error()) {
                                   warn("a recovery copy was not rebuilt:", error);
                                   // Offered again at the next start.
                                   candidate->release();
                                   dropOffer();
                                   return;
                               }
                               const std::shared_ptr<DocumentSession> session = *done.value();
                               attach(session);
                               std::vector<WorkspaceTab> tabs = now().tabs;
                               const WorkspaceTab recovered = tabFromSession(*session);
                               const auto open = std::find_if(tabs.begin(), tabs.end(), [&](const WorkspaceTab& t) {
                                   return takesPlaceOf(recovered, t);
                               });
                               if (open != tabs.end()) {
                                   // The old id is copied before the assignment overwrites it, as
                                   // retire() needs it to find the old session. The recovered tab
                                   // takes the same place in the row.
                                   const QString replaced = open->id;
                                   *open = recovered;
                                   retire(replaced);
                               } else {
                                   tabs.push_back(recovered);
                               }
                               // New tab, active id and the dropped offer go out in one state, so
                               // no observer sees the document both open and still on offer.
                               put(publish, WorkspaceState{std::move(tabs), session->id(), offersWithout(event->id),
                                                        now().ready});
                               saveOpenTabs();
                               event->result.complete(*rebuild);
                           });
    }

    Future<void> onBlurred(const std::shared_ptr<WorkspaceWindowBlurred>&, const Emitter&)
    {
        // Local futures, not the file writer of the same name. The copies of all sessions are
        // started together, and one that fails does not hold up the others.
        std::vector<Future<void>> writes;
        for (const auto& [id, session] : sessions)
            writes.push_back(session->writeRecovery());
        return whenAll(writes, context());
    }

    Future<void> onAutosave(const std::shared_ptr<WorkspaceAutosaveChanged>& event, const Emitter&)
    {
        autosave = event->enabled;
        for (const auto& [id, session] : sessions)
            session->setAutosave(autosave);
        return Future<void>::ready();
    }

    Future<void> onSessionChanged(const std::shared_ptr<SessionChanged>& event, const Emitter& publish)
    {
        if (const std::shared_ptr<DocumentSession> session = sessionFor(event->id))
            refreshTab(publish, *session);
        return Future<void>::ready();
    }

    // The session's tab rebuilt, and published only when it shows something
    // else: the window repaints its tab and status for a real change alone.
    void refreshTab(const Emitter& publish, const DocumentSession& session) const
    {
        const WorkspaceTab* tab = now().tab(session.id());
        if (!tab)
            return;
        // The revision rises by one with a published change, say from 3 to 4. It is left out of
        // the comparison below because it would differ each time; when nothing else does, the new
        // tab is thrown away and the old number stays.
        WorkspaceTab fresh = tabFromSession(session, tab->revision + 1);
        const bool same = fresh.path == tab->path && fresh.title == tab->title
            && fresh.recoveredTitle == tab->recoveredTitle && fresh.recoveredInPlace == tab->recoveredInPlace
            && fresh.untitledNumber == tab->untitledNumber && fresh.status == tab->status
            && fresh.problem == tab->problem && fresh.dirty == tab->dirty
            && fresh.recoveryTrouble == tab->recoveryTrouble;
        if (!same)
            replaceTab(publish, session.id(), fresh);
    }

    [[nodiscard]] std::shared_ptr<DocumentSession> sessionFor(const QString& id) const
    {
        const auto found = sessions.find(id);
        return found == sessions.end() ? nullptr : found->second;
    }

    Future<void> closeInTurn(std::shared_ptr<std::vector<std::shared_ptr<DocumentSession>>> left, size_t index)
    {
        if (index >= left->size())
            return Future<void>::ready();
        // The next close starts when this one has settled, whatever its outcome, so a session that
        // fails to close does not keep the rest open.
        return whenSettled(left->at(index)->close(), context(),
                           [this, left, index](const Future<void>&) { return closeInTurn(left, index + 1); });
    }

    Future<void> shutdown()
    {
        // Saved first, while the state still lists every tab; files whose opening is cut short
        // below are thus in the list for the next start.
        saveOpenTabs();
        // A deck still opening never becomes a tab now: its worker stops reading
        // and ends here, rather than read on while the program ends.
        environment->closeOpenings();
        auto left = std::make_shared<std::vector<std::shared_ptr<DocumentSession>>>();
        // Listeners go before the closes begin, so the closing sessions no longer post changes.
        // The list holds its own pointers, and the map is kept until the last close is done.
        for (const auto& [id, session] : sessions) {
            if (const auto listener = listeners.find(id); listener != listeners.end())
                session->removeListener(listener->second);
            left->push_back(session);
        }
        listeners.clear();
        return closeInTurn(left, 0).then(context(), [this] {
            sessions.clear();
            // Offers nobody decided on are released, not discarded, so their copies remain for the
            // next start.
            for (const auto& offer : now().offers)
                offer->release();
            // Waited for last, since the tab list saved above may still be on its way to disk.
            return whenAll({writes->idle(), environment->recoveryClosed()}, context());
        });
    }

    Future<void> keepUnsavedWork()
    {
        saveOpenTabs();
        std::vector<Future<void>> copies;
        // Unlike shutdown(), this leaves sessions, listeners and offers in place; it gets the
        // recovery copies and the tab list written.
        for (const auto& [id, session] : sessions)
            copies.push_back(session->writeRecoveryNow());
        // The last step holds the writer by its own pointer and so does not depend on this object.
        const std::shared_ptr<BackgroundFileWriter> files = writes;
        return whenAll(copies, context()).then(context(), [files] { return files->idle(); });
    }
};

WorkspaceBloc::WorkspaceBloc(bool autosave, std::shared_ptr<SessionEnvironment> environment,
                             std::shared_ptr<MacFilesChannel> files, const OpenTabsStore& openTabs,
                             std::shared_ptr<RecentsStore> recents)
    : m_impl(std::make_unique<Impl>(autosave, std::move(environment), std::move(files), openTabs,
                                    std::move(recents)))
{
}

// Defined here, where Impl is a complete type; the unique_ptr could not destroy it from the
// header.
WorkspaceBloc::~WorkspaceBloc() = default;

void WorkspaceBloc::add(std::shared_ptr<WorkspaceEvent> event)
{
    m_impl->machine.add(std::move(event));
}

const WorkspaceBloc::StateRef& WorkspaceBloc::state() const
{
    return m_impl->machine.state();
}

int WorkspaceBloc::listen(Observer observer)
{
    return m_impl->machine.listen(std::move(observer));
}

void WorkspaceBloc::unlisten(int id)
{
    m_impl->machine.unlisten(id);
}

std::shared_ptr<DocumentSession> WorkspaceBloc::sessionFor(const QString& id) const
{
    return m_impl->sessionFor(id);
}

std::vector<WorkspaceTab> WorkspaceBloc::dirtyTabs() const
{
    std::vector<WorkspaceTab> out;
    // Reads the flags of the published state. An edit whose SessionChanged has not been handled
    // yet is not counted.
    for (const WorkspaceTab& tab : state()->tabs)
        if (tab.dirty)
            out.push_back(tab);
    return out;
}

bool WorkspaceBloc::autosave() const
{
    return m_impl->autosave;
}

const std::vector<formats::JournalRepair>& WorkspaceBloc::repairs() const
{
    return m_impl->repairs;
}

Future<void> WorkspaceBloc::written() const
{
    return m_impl->writes->idle();
}

Future<void> WorkspaceBloc::shutdown()
{
    return m_impl->shutdown();
}

Future<void> WorkspaceBloc::keepUnsavedWork()
{
    return m_impl->keepUnsavedWork();
}

QString WorkspaceBloc::canonicalPath(const QString& path)
{
    // Resolves links and "..", but is empty for a file that does not exist. Such a path is then
    // just made absolute: "deck" in "/work" becomes "/work/deck", with any ".." left in, so two
    // spellings of a missing file stay different.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (!canonical.isEmpty())
        return canonical;
    if (QDir::isAbsolutePath(path))
        return path;
    return QDir::currentPath() + u'/' + path;
}

} // namespace pellavo::core
