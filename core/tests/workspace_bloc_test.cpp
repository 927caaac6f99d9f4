/*
 * Drives the workspace through its events and checks the states it publishes and what it leaves on
 * disk: the open-tabs file, the recent documents, the recovery folders and the journals of saves.
 * The fixture posts an event, runs the event loop until the answer or a sentinel comes back, and
 * only then reads the state, because handlers do not run inside the call that posts them. The
 * stores and the fake files channel belong to the fixture, not to the workspace, so a test can end
 * one workspace and start another on the same folders to play the next run. An orderly end goes
 * through shutdown; dropping the workspace or a session without it stands for a crash.
 */
#include "core/tests/session_support.h"

#include "core/app/workspace/files_channel.h"
#include "core/app/workspace/open_tabs_store.h"
#include "core/app/workspace/workspace_bloc.h"
#include "core/app/workspace/workspace_events.h"
#include "core/app/workspace/workspace_state.h"
#include "core/documents/recents_store.h"
#include "core/documents/recovery_store.h"
#include "formats/digest/sha256_sink.h"
#include "formats/package/save_journal.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace workspace_bloc_test {

using namespace pellavo;
using namespace pellavo::core;
using namespace pellavo::core::testing;

namespace {

// The runner's side of the files channel: bookmarks are "bm:" + the path;
// a bookmark resolves when the test says to what.
class FakeFiles final : public FilesMethods {
public:
    // The method and arguments of every invoke, in the order they came; stopped() filters it.
    std::vector<std::pair<QString, QVariantMap>> calls;
    // Keyed by the bookmark's bytes, with the path it leads to now. A bookmark without an entry
    // fails to resolve, so a test that wants a remembered file found must put one here.
    std::map<QByteArray, QString> resolutions;

    // Methods other than the two handled here, stopAccess among them, are recorded and answered
    // with an invalid QVariant.
    QVariant invoke(const QString& method, const QVariantMap& arguments) override
    {
        // Recorded before the answer is worked out, so a resolve that throws below still shows up
        // in the calls.
        calls.emplace_back(method, arguments);
        // For the path /x/a.odp the answer is the bytes bm:/x/a.odp, which lets a test work out
        // the bookmark it expects.
        if (method == QLatin1String("bookmark"))
            return QByteArray("bm:") + arguments.value(QStringLiteral("path")).toString().toUtf8();
        if (method == QLatin1String("resolve")) {
            const auto found = resolutions.find(arguments.value(QStringLiteral("bytes")).toByteArray());
            // An unknown bookmark is reported by an exception, not by an empty path: the caller
            // has to treat it as a failed platform call.
            if (found == resolutions.end())
                throw FilesPlatformError(QStringLiteral("resolve"), QStringLiteral("stale"));
            // The path may differ from the one the bookmark was made for; that is how a test moves
            // a file between two runs.
            return QVariantMap{{QStringLiteral("path"), found->second},
                               {QStringLiteral("stale"), false},
                               {QStringLiteral("accessing"), true}};
        }
        return {};
    }

    // Paths in call order with repeats kept, so a comparison with a one-element list also proves
    // that the access was not ended twice.
    [[nodiscard]] QStringList stopped() const
    {
        QStringList out;
        for (const auto& [method, arguments] : calls)
            if (method == QLatin1String("stopAccess"))
                out << arguments.value(QStringLiteral("path")).toString();
        return out;
    }
};

// Runs the event loop on the calling thread until the predicate holds. The predicate is looked at
// before any event is handled, so a condition that is already true returns without a turn of the
// loop; use flush() where posted events must have run.
template <class Predicate>
void waitUntil(Predicate done)
{
    ensureApp();
    const QDeadlineTimer deadline(60000);
    while (!done()) {
        // Throwing instead of returning ends the test at once, so the lines after the wait never
        // run on a state that was not reached.
        if (deadline.hasExpired())
            throw std::runtime_error("the workspace never got there");
        // Events are handled in short passes so that the predicate and the deadline are looked at
        // again in between.
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
}

QString canonical(const QString& path)
{
    // Follows symbolic links and drops parts such as "./". Qt answers an empty string for a file
    // that does not exist, so call it only once the file is there.
    return QFileInfo(path).canonicalFilePath();
}

// A workspace on top of the session fixture's folders, with helpers that wait for what they post.
// The members' order matters: bloc comes after the channel and the stores, so it is destroyed
// before them.
struct WorkspaceFixture : SessionFixture {
    std::shared_ptr<FakeFiles> files = std::make_shared<FakeFiles>();
    std::shared_ptr<RecentsStore> recents = std::make_shared<RecentsStore>(env->dirs);
    OpenTabsStore openTabs{env->dirs};
    std::unique_ptr<WorkspaceBloc> bloc;
    // The states the listener was given, oldest first. It is not cleared by start(), so tests note
    // its size and look at what was added after that.
    std::vector<WorkspaceBloc::StateRef> published;

    WorkspaceFixture() { start(); }
    // A test may have dropped the workspace itself, as the shutdown test does; then there is
    // nothing left to stop.
    ~WorkspaceFixture()
    {
        if (bloc)
            stop();
    }

    // A new workspace on the same folders, as the next run of the program.
    void start()
    {
        // The channel, the recents store and the open-tabs store are the same objects as in the
        // run before, so bookmarks set up for the channel and the calls it recorded carry over to
        // the new workspace.
        bloc = std::make_unique<WorkspaceBloc>(false, env, std::make_shared<MacFilesChannel>(files), openTabs,
                                               recents);
        // The listener holds this fixture by its address, which is why the workspace has to be
        // gone before the fixture is.
        bloc->listen([this](const WorkspaceBloc::StateRef& s) { published.push_back(s); });
    }
    void stop()
    {
        // The shutdown is waited for before the workspace is destroyed. Resetting the pointer
        // alone is the crash that the test of keeping unsaved work plays.
        await(bloc->shutdown());
        bloc.reset();
    }

    // Shows the state current at the time of the call. A change publishes another state, so a
    // reference taken before an event still shows the old tabs: call it again after posting.
    [[nodiscard]] const WorkspaceState& state() const { return *bloc->state(); }
    // Tab ids in the order the strip shows them, for comparing order and count in one step.
    [[nodiscard]] std::vector<QString> ids() const
    {
        std::vector<QString> out;
        for (const WorkspaceTab& t : state().tabs)
            out.push_back(t.id);
        return out;
    }

    // The open-tabs file once the workspace's writes are done.
    OpenTabs savedTabs()
    {
        // The file is written behind the events, so a read without this wait could find the tabs
        // as they were before the last change.
        await(bloc->written());
        return openTabs.read();
    }

    // Handlers start in order, and a close of no tab answers at once: once it
    // has, every synchronous handler posted before it has run.
    void flush()
    {
        // Only the handlers' synchronous part is covered. Work that one of them left running, such
        // as reading a file or saving, is waited for through that event's own answer instead.
        auto sentinel = std::make_shared<WorkspaceCloseRequested>(QStringLiteral("none"));
        bloc->add(sentinel);
        await(sentinel->answer());
    }
    void openFiles(const QStringList& paths)
    {
        // One event carries all the paths. The answer also comes when a file cannot be opened or
        // its tab was closed meanwhile, so callers check the state afterwards.
        auto event = std::make_shared<WorkspaceOpenRequested>(paths);
        bloc->add(event);
        await(event->answer());
    }
    QString newDocument()
    {
        bloc->add(std::make_shared<WorkspaceNewRequested>());
        flush();
        // The event carries no answer with an id. The new document is made the active one before
        // the sentinel is answered, so the active id is the one just created.
        return *state().activeId;
    }
    void close(const QString& id)
    {
        // Waits for the close's own answer; after it the tab is out of the state, while its
        // recovery folder may still be on its way out.
        auto event = std::make_shared<WorkspaceCloseRequested>(id);
        bloc->add(event);
        await(event->answer());
    }
    void activate(const QString& id)
    {
        // An id that no tab has leaves the state alone and publishes nothing.
        bloc->add(std::make_shared<WorkspaceActivated>(id));
        flush();
    }
    // Without a destination the document is saved where it already belongs, and the answer is
    // needsDestination when it may not be written there. With one it is saved under that path,
    // which the tab then takes.
    SaveAttempt save(const QString& id, std::optional<QString> destination = std::nullopt)
    {
        auto event = std::make_shared<WorkspaceSaveRequested>(id, std::move(destination));
        bloc->add(event);
        return await(event->answer());
    }
    // A value means that the document was rebuilt and has a tab. Nothing comes back for an unknown
    // offer, for discard and later, and for a rebuild that failed, so these are told apart by the
    // offers and the folders on disk.
    std::optional<RecoveryRebuild> decide(const QString& id, RecoveryDecision decision)
    {
        auto event = std::make_shared<WorkspaceRecoveryDecided>(id, decision);
        bloc->add(event);
        return await(event->answer());
    }
    // Saved tabs reopen one after another, with a turn of the event loop between
    // one tab opened and the next one asked for: a test that reopens several
    // waits for as many tabs as it expects.
    void started(bool reopen = true, size_t tabs = 0)
    {
        bloc->add(std::make_shared<WorkspaceStarted>(reopen));
        waitUntil([this, tabs] {
            // The count is a lower bound. With the default of 0 the wait can end in the gap
            // between two reopened tabs, when none is marked as opening although another is still
            // to be asked for.
            return state().ready && state().tabs.size() >= tabs
                && std::none_of(state().tabs.begin(), state().tabs.end(), [](const auto& t) { return t.opening; });
        });
        // Lets handlers posted while the wait was running finish before the test looks.
        flush();
    }

    // A session on the deck with an edit in its recovery folder, dropped
    // without closing: what a crash leaves. Answers the session id.
    QString crashedCopy(const QString& deck)
    {
        auto session = SessionFixture::open(deck);
        type(*session, QStringLiteral("recovered words"));
        // The copy has to be complete on disk before the session goes, or there would be nothing
        // for the next scan to offer.
        await(session->writeRecovery());
        const QString id = session->id();
        // Only let go, never closed: closing a session removes its recovery folder, and the folder
        // is what the test needs.
        session.reset();
        return id;
    }
};

// Every text of the document's slides, one after the other.
QString textsOf(const model::Presentation& presentation)
{
    // The texts are joined without a separator and include whatever the deck held before, so
    // callers look for words inside the result or at its end instead of comparing the whole.
    QString out;
    for (const auto& slide : presentation.slides())
        for (const auto& object : presentation.objectsUnder(*slide))
            if (object->text())
                out += object->text()->plainText();
    return out;
}

// The current folder for a test's relative paths.
class CurrentFolder {
public:
    // The current folder belongs to the whole process. Putting the old one back at the end of the
    // scope keeps later tests from running relative to a folder that has been deleted.
    explicit CurrentFolder(const QString& path) : m_old(QDir::currentPath()) { QDir::setCurrent(path); }
    ~CurrentFolder() { QDir::setCurrent(m_old); }

private:
    QString m_old;
};

} // namespace

TEST(WorkspaceBloc, OpeningAFileAgainActivatesItsTabWhateverPathNamesIt)
{
    WorkspaceFixture f;
    const QString a = f.writeDeck(QStringLiteral("a.odp"));
    const QString b = f.writeDeck(QStringLiteral("b.pptx"));
    // A second name for the same file, with an extension of its own that still reads as a
    // document.
    ASSERT_TRUE(QFile::link(a, f.path(QStringLiteral("link.odp"))));
    f.openFiles({a});
    const QString tabA = *f.state().activeId;
    f.openFiles({b});
    const QString tabB = *f.state().activeId;
    ASSERT_EQ(f.ids(), (std::vector<QString>{tabA, tabB}));

    const WorkspaceTab& opened = *f.state().tab(tabA);
    EXPECT_EQ(opened.path, canonical(a));
    EXPECT_EQ(opened.title, QStringLiteral("a.odp"));
    EXPECT_FALSE(opened.opening);
    EXPECT_FALSE(opened.openProblem);
    EXPECT_EQ(opened.untitledNumber, 0);
    EXPECT_TRUE(f.bloc->sessionFor(tabA));
    // Remembered with the bookmark the channel gave.
    ASSERT_EQ(f.recents->entries().size(), 2);
    // The list is newest first: b was opened after a, so a is the second entry. The bookmark is
    // made from the canonical path, not from the one passed in.
    EXPECT_EQ(f.recents->entries()[1].bookmark, QByteArray("bm:") + canonical(a).toUtf8());

    const CurrentFolder here(f.dir.path());
    // Four spellings of one file: the full path, the symbolic link, and two relative paths that
    // depend on the current folder set above.
    for (const QString& again : {a, f.path(QStringLiteral("link.odp")), QStringLiteral("a.odp"),
                                 QStringLiteral("./a.odp")}) {
        SCOPED_TRACE(again.toStdString());
        // The other tab is brought forward first; otherwise a would already be active and the
        // check below would pass even if the open did nothing.
        f.activate(tabB);
        f.openFiles({again});
        EXPECT_EQ(f.ids(), (std::vector<QString>{tabA, tabB}));
        EXPECT_EQ(f.state().activeId, tabA);
    }

    // A second open posted while the first is still opening finds its tab.
    const QString c = f.writeDeck(QStringLiteral("c.odp"));
    // Both events are posted before either is waited for, so the second is handled while the first
    // file is still being read. Two tabs were there, so 3 is right and 4 would mean that c was
    // opened twice.
    auto first = std::make_shared<WorkspaceOpenRequested>(QStringList{c});
    auto second = std::make_shared<WorkspaceOpenRequested>(QStringList{c});
    f.bloc->add(first);
    f.bloc->add(second);
    await(first->answer());
    await(second->answer());
    EXPECT_EQ(f.state().tabs.size(), 3u);

    // Closing a file's tab ends the access its bookmark started.
    f.close(tabA);
    // Exactly one entry: opening a again under four names neither ended its access early nor left
    // a second one to end, and b and c keep theirs.
    EXPECT_EQ(f.files->stopped(), QStringList{canonical(a)});
}

TEST(WorkspaceBloc, ATemplateOpenedTwiceGivesTwoUntitledDocumentsAndAFailedOpenKeepsItsTab)
{
    WorkspaceFixture f;
    const QString deck = f.writeDeck(QStringLiteral("t.odp"));
    // The bytes are those of the .odp deck; the extension alone makes the copy a template.
    ASSERT_TRUE(QFile::copy(deck, f.path(QStringLiteral("t.otp"))));
    f.openFiles({f.path(QStringLiteral("t.otp"))});
    f.openFiles({f.path(QStringLiteral("t.otp"))});
    ASSERT_EQ(f.state().tabs.size(), 2u);
    for (const WorkspaceTab& tab : f.state().tabs) {
        EXPECT_FALSE(tab.path);
        EXPECT_FALSE(tab.title); // the session has no file
        // Having no file is not enough for a number: 0 means none, and only documents made with
        // the new command count from 1.
        EXPECT_EQ(tab.untitledNumber, 0);
        ASSERT_TRUE(f.bloc->sessionFor(tab.id));
        EXPECT_FALSE(f.bloc->sessionFor(tab.id)->path());
    }
    EXPECT_NE(f.state().tabs[0].id, f.state().tabs[1].id);
    // Neither document has a path, so there is nothing to reopen in the next run.
    EXPECT_EQ(f.savedTabs().paths, QStringList());

    // The extension is a known one and the content is not, so the open fails while the file is
    // read, after its tab has been made.
    writeFile(f.path(QStringLiteral("broken.odp")), "not a package");
    f.openFiles({f.path(QStringLiteral("broken.odp"))});
    const WorkspaceTab* broken = f.state().activeTab();
    ASSERT_TRUE(broken);
    EXPECT_EQ(broken->title, QStringLiteral("broken.odp"));
    EXPECT_FALSE(broken->opening);
    ASSERT_TRUE(broken->openProblem);
    EXPECT_EQ(broken->openProblem->kind, SessionProblemKind::rejected);
    // The tab stays to show the problem under the file's name, but no session stands behind it.
    // Code that walks the tabs has to expect a null session.
    EXPECT_FALSE(f.bloc->sessionFor(broken->id));
}

TEST(WorkspaceBloc, UntitledNumbersCountUpAndAClosedOneIsReused)
{
    WorkspaceFixture f;
    const QString one = f.newDocument();
    const QString two = f.newDocument();
    const QString three = f.newDocument();
    // Looks the tab up again at each call and needs it to exist, so it must not be asked about a
    // closed tab.
    const auto number = [&](const QString& id) { return f.state().tab(id)->untitledNumber; };
    EXPECT_EQ(number(one), 1);
    EXPECT_EQ(number(two), 2);
    EXPECT_EQ(number(three), 3);
    f.close(one);
    const QString again = f.newDocument();
    // The lowest free number is taken: with 2 and 3 still in use the new document gets 1, not 4.
    EXPECT_EQ(number(again), 1);
    // The number is reused but the place is not: the new tab goes to the end.
    EXPECT_EQ(f.ids(), (std::vector<QString>{two, three, again}));
    EXPECT_EQ(f.bloc->sessionFor(again)->format(), QStringLiteral("odp"));
}

TEST(WorkspaceBloc, AutosaveFollowsTheSettingOnOpenAndLaterSessions)
{
    WorkspaceFixture f;
    EXPECT_FALSE(f.bloc->autosave());
    const QString before = f.newDocument();
    EXPECT_FALSE(f.bloc->sessionFor(before)->autosave());
    // No flush is needed here. Handlers start in order, and newDocument() waits for a sentinel
    // posted after this event, so the setting is in force before the next document is made.
    f.bloc->add(std::make_shared<WorkspaceAutosaveChanged>(true));
    const QString after = f.newDocument();
    EXPECT_TRUE(f.bloc->autosave());
    EXPECT_TRUE(f.bloc->sessionFor(before)->autosave());
    EXPECT_TRUE(f.bloc->sessionFor(after)->autosave());
}

TEST(WorkspaceBloc, ClosingATabActivatesTheOneTakingItsPlace)
{
    // Indexes count the tabs before the close, which is why the expected one is looked up in the
    // ids kept from then and not in the state.
    struct Case {
        const char* name;
        int tabs;
        int active;
        int closed;
        std::optional<int> activeAfter; // index into the tabs as they were
    };
    // The tab to the right takes the place: closing 1 of 0, 1, 2 activates 2. The last one has no
    // right neighbour, so closing 2 falls back to 1. Closing an inactive tab leaves the active one
    // alone, and closing the only tab leaves none active.
    const std::vector<Case> cases = {
        {"active middle", 3, 1, 1, 2},
        {"active last", 3, 2, 2, 1},
        {"active first", 3, 0, 0, 1},
        {"inactive", 3, 0, 2, 0},
        {"only tab", 1, 0, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorkspaceFixture f;
        std::vector<QString> ids;
        for (int i = 0; i < c.tabs; ++i)
            ids.push_back(f.newDocument());
        f.activate(ids[size_t(c.active)]);
        // Held by the test so that it can still be asked whether it was closed after the workspace
        // has let go of it.
        const auto session = f.bloc->sessionFor(ids[size_t(c.closed)]);
        const QString folder = f.recoveryFolder(*session);
        ASSERT_TRUE(QFileInfo::exists(folder));
        f.close(ids[size_t(c.closed)]);

        EXPECT_EQ(f.state().tabs.size(), size_t(c.tabs - 1));
        EXPECT_FALSE(f.state().tab(ids[size_t(c.closed)]));
        EXPECT_EQ(f.state().activeId,
                  c.activeAfter ? std::optional(ids[size_t(*c.activeAfter)]) : std::optional<QString>());
        EXPECT_FALSE(f.bloc->sessionFor(ids[size_t(c.closed)]));
        EXPECT_TRUE(session->closed());
        // The folder is removed after the close has answered; without this wait the next check
        // could still find it.
        await(f.env->recoveryClosed());
        EXPECT_FALSE(QFileInfo::exists(folder));
    }
}

TEST(WorkspaceBloc, MovesFromOutsideTheTabsAreIgnoredAndTargetsAreClamped)
{
    WorkspaceFixture f;
    const QString a = f.newDocument();
    const QString b = f.newDocument();
    const QString c = f.newDocument();
    struct Case {
        int from;
        int to;
        std::vector<QString> order;
    };
    // Each move starts from the order the previous one left.
    const std::vector<Case> cases = {
        {-1, 0, {a, b, c}},
        {3, 0, {a, b, c}},
        {0, 99, {b, c, a}},
        {2, -4, {a, b, c}},
        {0, 1, {b, a, c}},
    };
    // With three tabs the valid sources are 0 to 2. Target 99 is cut to the last place, so moving
    // a from 0 gives b, c, a; target -4 is cut to 0 and brings a back to the front.
    for (const Case& move : cases) {
        SCOPED_TRACE(::testing::Message() << move.from << " -> " << move.to);
        const size_t before = f.published.size();
        f.bloc->add(std::make_shared<WorkspaceTabMoved>(move.from, move.to));
        f.flush();
        EXPECT_EQ(f.ids(), move.order);
        const bool ignored = move.from < 0 || move.from >= 3;
        // An ignored move must not publish at all, while one that takes effect must. This works
        // because the flush before it publishes nothing of its own.
        EXPECT_EQ(f.published.size() == before, ignored);
    }
    // The last document created is still the active one: a move changes the order and never which
    // tab is active.
    EXPECT_EQ(f.state().activeId, c);
}

TEST(WorkspaceBloc, ATabClosedWhileItsFileOpensNeverAppearsAndItsSessionIsClosed)
{
    WorkspaceFixture f;
    const QString deck = f.writeDeck(QStringLiteral("slow.pptx"));
    // The count spans every session of the process, so the test compares with what was there
    // before instead of with zero.
    const int sessionsBefore = DocumentSession::openCount();
    // Close the tab as soon as it shows, while the worker still reads the file.
    std::optional<QString> closing;
    // Posting from inside the listener is what gets the close in between: the state with the
    // opening tab is published before the file has been read. The check on closing makes sure it
    // is posted once, although later states may show the same tab.
    f.bloc->listen([&](const WorkspaceBloc::StateRef& s) {
        if (!closing && !s->tabs.empty() && s->tabs.front().opening) {
            closing = s->tabs.front().id;
            f.bloc->add(std::make_shared<WorkspaceCloseRequested>(*closing));
        }
    });
    f.openFiles({deck});
    ASSERT_TRUE(closing);
    // The open has answered although its tab was gone by then. The result of the read must not
    // bring the tab back.
    EXPECT_TRUE(f.state().tabs.empty());
    EXPECT_FALSE(f.state().activeId);
    EXPECT_FALSE(f.bloc->sessionFor(*closing));
    for (const auto& s : f.published)
        for (const WorkspaceTab& t : s->tabs)
            EXPECT_TRUE(t.opening) << "the tab showed complete";
    // Its session arrived and was closed, recovery folder and all.
    waitUntil([&] { return DocumentSession::openCount() == sessionsBefore; });
    // The tab's id is also the name of its session's recovery folder. The folder is waited for
    // separately, since it may outlast the session count.
    waitUntil([&] { return !QFileInfo::exists(f.env->dirs.recoveryDir() + u'/' + *closing); });
}

TEST(WorkspaceBloc, TheOpenTabsFileListsSavedDocumentsAndTheActiveOneAmongThem)
{
    WorkspaceFixture f;
    const QString a = f.writeDeck(QStringLiteral("a.odp"));
    const QString b = f.writeDeck(QStringLiteral("b.pptx"));
    f.openFiles({a, b});
    const QString untitled = f.newDocument();
    const QStringList saved{canonical(a), canonical(b)};
    // The untitled document is the active one, but having no file it is not listed, and the index
    // written is 0.
    EXPECT_EQ(f.savedTabs(), (OpenTabs{saved, 0}));
    f.activate(f.ids()[1]);
    EXPECT_EQ(f.savedTabs(), (OpenTabs{saved, 1}));
    // The untitled document first: the index counts saved documents only.
    f.bloc->add(std::make_shared<WorkspaceTabMoved>(2, 0));
    f.flush();
    ASSERT_EQ(f.ids()[0], untitled);
    // The tabs are now the untitled one, a, b. Activating b, third in the strip, has to write 1,
    // its place among the two saved documents.
    f.activate(f.ids()[2]);
    EXPECT_EQ(f.savedTabs(), (OpenTabs{saved, 1}));

    // Saving it under a name adds it where its tab is.
    EXPECT_EQ(f.save(untitled, f.path(QStringLiteral("n.odp"))), SaveAttempt::saved);
    EXPECT_EQ(f.state().tab(untitled)->path, f.path(QStringLiteral("n.odp")));
    EXPECT_EQ(f.state().tab(untitled)->untitledNumber, 0);
    // The list becomes n, a, b. Nothing was activated by the save, so b is still the active one
    // and its index moves from 1 to 2.
    EXPECT_EQ(f.savedTabs(), (OpenTabs{QStringList{f.path(QStringLiteral("n.odp"))} + saved, 2}));
    // Remembered, after the paint that shows the save, by the time the save answers.
    const QList<RecentDocument>& recent = f.recents->entries();
    EXPECT_TRUE(std::any_of(recent.begin(), recent.end(),
                            [&](const RecentDocument& e) { return e.path == f.path(QStringLiteral("n.odp")); }));
}

// A save in place publishes the tab for each change the window shows (saving,
// then saved) and not once more when it ends: each state repaints the tab strip
// and the status bar.
TEST(WorkspaceBloc, ASaveInPlacePublishesTheTabOnlyWhenItShowsSomethingElse)
{
    WorkspaceFixture f;
    const QString deck = f.writeDeck(QStringLiteral("deck.pptx"));
    f.openFiles({deck});
    const QString id = *f.state().activeId;
    SessionFixture::type(*f.bloc->sessionFor(id), QStringLiteral("mine"));
    // The edit was made on the session directly; the tab follows it by way of the event loop, so
    // its dirty mark is there only after a turn.
    f.flush();
    ASSERT_TRUE(f.state().tab(id)->dirty);
    // Taken after the edit has settled, so what is added from here on comes from the save.
    const size_t before = f.published.size();
    ASSERT_EQ(f.save(id), SaveAttempt::saved);
    f.flush();
    std::vector<WorkspaceTab> shown;
    for (size_t i = before; i < f.published.size(); ++i)
        if (const WorkspaceTab* tab = f.published[i]->tab(id))
            shown.push_back(*tab);
    ASSERT_FALSE(shown.empty()) << "the save published nothing";
    EXPECT_EQ(shown.back().status, SaveStatus::clean);
    EXPECT_FALSE(shown.back().dirty);
    // The comparison starts from the state shown just before the save, so a first state that
    // repeats it is caught too. One is always there, since opening the deck published some.
    const WorkspaceTab* last = f.published[before - 1]->tab(id);
    ASSERT_TRUE(last);
    for (const WorkspaceTab& tab : shown) {
        WorkspaceTab same = tab;
        // The revision is levelled out first. A state that differs in its revision alone shows
        // nothing new, and without this line it would count as a change.
        same.revision = last->revision;
        EXPECT_NE(same, *last) << "a state showed the tab as it was (revision " << tab.revision << ")";
        // Pointing into the vector is fine here because it no longer grows.
        last = &tab;
    }
}

TEST(WorkspaceBloc, AtStartSavedTabsReopenExceptMissingFilesAndPendingRecoveries)
{
    WorkspaceFixture f;
    const QString a = f.writeDeck(QStringLiteral("a.odp"));
    const QString b = f.writeDeck(QStringLiteral("b.odp"));
    const QString crashed = f.writeDeck(QStringLiteral("crashed.odp"));
    const QString moved = f.writeDeck(QStringLiteral("moved.odp"));
    const QString copyId = f.crashedCopy(crashed);
    // A remembered file reached again through its bookmark.
    f.recents->remember(f.path(QStringLiteral("old/moved.odp")), QByteArray("bm:moved"), QStringLiteral("odp"));
    // The remembered path, old/moved.odp, does not exist; only the bookmark leads to where the
    // file is now.
    f.files->resolutions[QByteArray("bm:moved")] = moved;
    // Of five saved paths three come back: gone.odp is missing and crashed.odp has a recovery
    // waiting for an answer. The index 99 is outside the list, and the last reopened tab becomes
    // the active one.
    f.openTabs.save({a, f.path(QStringLiteral("gone.odp")), crashed, f.path(QStringLiteral("old/moved.odp")), b},
                    99);

    // The three tabs are named as the number to wait for, since they reopen one at a time.
    f.started(true, 3);
    ASSERT_EQ(f.state().offers.size(), 1u);
    EXPECT_EQ(f.state().offers[0]->record.session, copyId);
    ASSERT_EQ(f.state().tabs.size(), 3u);
    EXPECT_EQ(f.state().tabs[0].path, canonical(a));
    EXPECT_EQ(f.state().tabs[1].path, canonical(moved));
    EXPECT_EQ(f.state().tabs[2].path, canonical(b));
    EXPECT_EQ(f.state().activeId, f.state().tabs[2].id);

    // Without reopening, only the scan runs.
    f.stop();
    f.start();
    f.started(false);
    EXPECT_TRUE(f.state().ready);
    EXPECT_TRUE(f.state().tabs.empty());
    // The crashed copy is offered again: it was left undecided, and stopping the workspace neither
    // removed it nor kept hold of it.
    EXPECT_EQ(f.state().offers.size(), 1u);
}

// A save the data folder had no room to journal kept its record beside its
// file; cut short by a crash, it is repaired at the next start beside the
// files the data folder names (the last run's tabs, the recent documents),
// and a recovery copy the save made stale goes as it would from the journal.
TEST(WorkspaceBloc, AtStartTheJournalsOfSavesKeptBesideKnownFilesAreRepaired)
{
    WorkspaceFixture f;
    // The deck is written under the folder's name and then moved, so three different folders each
    // hold a file called deck.odp. The folder is made first because a rename does not create it.
    const auto deckIn = [&f](const QString& folder) {
        EXPECT_TRUE(QDir().mkpath(f.path(folder)));
        const QString deck = f.path(folder + QStringLiteral("/deck.odp"));
        EXPECT_TRUE(QFile::rename(f.writeDeck(folder + QStringLiteral(".odp")), deck));
        return deck;
    };
    const QString tabDeck = deckIn(QStringLiteral("tab"));
    const QString recentDeck = deckIn(QStringLiteral("recent"));
    const QString unknownDeck = deckIn(QStringLiteral("unknown"));
    const QString crashed = f.crashedCopy(tabDeck);
    // What each crashed save left: its temporary file and its record, the new file in place.
    const auto leftovers = [&f](const QString& deck, const QString& session) {
        const QString part = QFileInfo(deck).absolutePath() + QStringLiteral("/.~deck.odp.0123abcd.pellavo-part");
        writeFile(part, "part");
        // The hash is that of the deck as it stands, which tells the repair that the new content
        // had already arrived. The time lies 60 seconds after the fixture's clock, so the save
        // counts as later than the recovery copy and makes it stale.
        const formats::JournalRecord record{session, deck, part, f.env->clock().addSecs(60),
                                            formats::sha256OfFile(deck), false, std::nullopt};
        writeFile(formats::FileSaveJournal::besideFile(deck, session + QStringLiteral(".json")), record.toJson());
    };
    // Only this record carries the id of a session that left a recovery copy. The two below belong
    // to sessions without one, so they test the repair alone.
    leftovers(tabDeck, crashed);
    leftovers(recentDeck, QStringLiteral("sgone0002"));
    leftovers(unknownDeck, QStringLiteral("sgone0003"));
    f.openTabs.save({tabDeck}, 0);
    // Together with the open-tabs file this names two of the three decks. Nothing in the data
    // folder mentions the third.
    f.recents->remember(recentDeck, std::nullopt, QStringLiteral("odp"));

    // The repair does not depend on reopening: the tabs' file is read for its paths even when no
    // tab is to come back.
    f.started(false);
    const auto namesIn = [](const QString& deck) {
        // The temporary file's name starts with a dot, so without the hidden flag it would be left
        // out and the checks would pass with it still there.
        return QDir(QFileInfo(deck).absolutePath()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    };
    ASSERT_EQ(f.bloc->repairs().size(), 2u);
    for (const formats::JournalRepair& repair : f.bloc->repairs())
        EXPECT_EQ(repair.outcome, formats::JournalOutcome::newInPlace);
    EXPECT_EQ(namesIn(tabDeck), QStringList{QStringLiteral("deck.odp")});
    EXPECT_EQ(namesIn(recentDeck), QStringList{QStringLiteral("deck.odp")});
    // Deck, temporary file and record are all untouched: folders that no known file points to are
    // not searched.
    EXPECT_EQ(namesIn(unknownDeck).size(), 3);
    EXPECT_TRUE(f.state().offers.empty()) << "the copy the save made stale is gone";
}

TEST(WorkspaceBloc, AFileALaunchNamesOpensAfterTheReopenedTabsAndIsTheOneShown)
{
    // The launch asks for a file at once after the start, as the program does with
    // its command line: one of the last run's tabs, or another file.
    const std::vector<std::pair<QString, QStringList>> cases = {
        {QStringLiteral("c.odp"), {"a.odp", "b.odp", "c.odp"}},
        {QStringLiteral("d.odp"), {"a.odp", "b.odp", "c.odp", "d.odp"}},
    };
    for (const auto& [asked, order] : cases) {
        WorkspaceFixture f;
        QStringList last;
        for (const char* name : {"a.odp", "b.odp", "c.odp", "d.odp"}) {
            const QString deck = f.writeDeck(QString::fromLatin1(name));
            // d.odp is written like the others but left out of the last run's tabs, so it stands
            // for a file the program did not have open.
            if (QString::fromLatin1(name) != QStringLiteral("d.odp"))
                last << deck;
        }
        // The saved index names a.odp. The file asked for must win over it in both cases.
        f.openTabs.save(last, 0);
        // Posted without waiting, so the open below arrives while the saved tabs are still coming
        // back.
        f.bloc->add(std::make_shared<WorkspaceStarted>(true));
        f.openFiles({f.path(asked)});
        // The expected number is part of the condition because between two reopened tabs none may
        // be marked as opening. For c.odp it is 3, since the file must not get a second tab; for
        // d.odp it is 4.
        waitUntil([&f, n = order.size()] {
            const auto& tabs = f.state().tabs;
            return tabs.size() >= size_t(n)
                && std::none_of(tabs.begin(), tabs.end(), [](const auto& t) { return t.opening; });
        });
        f.flush();
        QStringList names;
        for (const WorkspaceTab& tab : f.state().tabs)
            names << tab.title.value_or(QString());
        EXPECT_EQ(names, order) << asked.toStdString();
        ASSERT_TRUE(f.state().activeId);
        EXPECT_EQ(f.state().tab(*f.state().activeId)->path, canonical(f.path(asked))) << asked.toStdString();
    }
}

TEST(WorkspaceBloc, RecoveryOffersAreKeptDiscardedOrDroppedForThisRunWhenTheRebuildFails)
{
    WorkspaceFixture f;
    const QString later = f.crashedCopy(f.writeDeck(QStringLiteral("later.odp")));
    const QString discard = f.crashedCopy(f.writeDeck(QStringLiteral("discard.odp")));
    const QString failing = f.crashedCopy(f.writeDeck(QStringLiteral("failing.odp")));
    const QString unknown = QStringLiteral("snosuchsession");
    f.started();
    ASSERT_EQ(f.state().offers.size(), 3u);
    const auto folder = [&](const QString& id) { return f.env->dirs.recoveryDir() + u'/' + id; };

    // An unknown id answers nothing and must leave the three offers as they are.
    EXPECT_FALSE(f.decide(unknown, RecoveryDecision::discard));
    EXPECT_EQ(f.state().offers.size(), 3u);

    // Later takes the offer off this run's list and keeps the folder; discard removes both.
    EXPECT_FALSE(f.decide(later, RecoveryDecision::later));
    EXPECT_TRUE(QFileInfo::exists(folder(later)));
    EXPECT_FALSE(f.decide(discard, RecoveryDecision::discard));
    EXPECT_FALSE(QFileInfo::exists(folder(discard)));

    // The stage folder cannot be made: the rebuild fails.
    ASSERT_TRUE(QDir(f.env->dirs.stageDir()).removeRecursively());
    // A plain file under the folder's name keeps the folder from being created, which makes the
    // rebuild fail without touching the recovery copy.
    writeFile(f.env->dirs.stageDir(), "in the way");
    EXPECT_FALSE(f.decide(failing, RecoveryDecision::recover));
    EXPECT_TRUE(f.state().offers.empty());
    EXPECT_TRUE(f.state().tabs.empty());
    // A failed rebuild costs the user only this run's offer. The copy has to stay, because it is
    // the only place that holds the edits.
    EXPECT_TRUE(QFileInfo::exists(folder(failing)));

    // The next run offers the two that stayed.
    QFile::remove(f.env->dirs.stageDir());
    f.stop();
    f.start();
    f.started();
    std::vector<QString> offered;
    for (const auto& offer : f.state().offers)
        offered.push_back(offer->record.session);
    // Both lists are sorted because the order of the offers is not what is tested.
    std::sort(offered.begin(), offered.end());
    std::vector<QString> expected{later, failing};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(offered, expected);

    // Recovered over an unchanged original, a document is that file again,
    // with the recovered edits unsaved.
    const std::optional<RecoveryRebuild> bound = f.decide(later, RecoveryDecision::recover);
    ASSERT_TRUE(bound);
    EXPECT_EQ(bound->original, OriginalState::same);
    ASSERT_EQ(f.state().tabs.size(), 1u);
    EXPECT_EQ(f.state().activeId, f.state().tabs[0].id);
    EXPECT_EQ(f.state().tabs[0].path, f.path(QStringLiteral("later.odp")));
    EXPECT_TRUE(f.state().tabs[0].dirty);
    // Bound to its file again, the document is listed among the open tabs although its edits are
    // unsaved.
    EXPECT_EQ(f.savedTabs().paths, QStringList{f.path(QStringLiteral("later.odp"))});

    // Without its original it comes back under its recorded title, which is
    // not reopened as a file.
    ASSERT_TRUE(QFile::remove(f.path(QStringLiteral("failing.odp"))));
    const std::optional<RecoveryRebuild> titled = f.decide(failing, RecoveryDecision::recover);
    ASSERT_TRUE(titled);
    EXPECT_EQ(titled->original, OriginalState::missing);
    ASSERT_EQ(f.state().tabs.size(), 2u);
    // The second document lands behind the first and is made active, as the first was.
    const WorkspaceTab& tab = f.state().tabs[1];
    EXPECT_EQ(f.state().activeId, tab.id);
    EXPECT_EQ(tab.recoveredTitle, QStringLiteral("failing.odp"));
    EXPECT_FALSE(tab.path);
    EXPECT_EQ(tab.untitledNumber, 0);
    EXPECT_TRUE(tab.dirty);
    EXPECT_TRUE(f.state().offers.empty());
    // The active tab has a title but no file, so only later.odp is listed and the index is 0.
    EXPECT_EQ(f.savedTabs(), (OpenTabs{{f.path(QStringLiteral("later.odp"))}, 0}));
}

// A launch that names the file whose work is offered opens it before the
// question is answered; recovering then leaves one tab of that file, holding
// the recovered work, unless the opened tab was edited meanwhile.
TEST(WorkspaceBloc, RecoveringAFileTheLaunchOpenedTakesTheTabOfThatFile)
{
    for (const bool editedMeanwhile : {false, true}) {
        SCOPED_TRACE(editedMeanwhile ? "edited meanwhile" : "untouched");
        WorkspaceFixture f;
        const QString other = f.writeDeck(QStringLiteral("other.odp"));
        const QString deck = f.writeDeck(QStringLiteral("deck.odp"));
        const QString copyId = f.crashedCopy(deck);
        f.started();
        f.openFiles({other, deck});
        ASSERT_EQ(f.state().tabs.size(), 2u);
        // Tabs keep the order of the paths asked for, so index 1 is the tab of the deck whose work
        // is offered.
        const QString opened = f.state().tabs[1].id;
        if (editedMeanwhile)
            SessionFixture::type(*f.bloc->sessionFor(opened), QStringLiteral("mine"));
        f.flush();

        ASSERT_TRUE(f.decide(copyId, RecoveryDecision::recover));
        EXPECT_TRUE(f.state().offers.empty());
        QStringList paths;
        for (const WorkspaceTab& tab : f.state().tabs)
            paths << tab.path.value_or(QString());
        // Left alone, the opened tab gives way and two tabs remain. Edited, it holds work of its
        // own, so the recovered document comes as a third tab with the same path.
        const QStringList expected = editedMeanwhile ? QStringList{canonical(other), canonical(deck), canonical(deck)}
                                                     : QStringList{canonical(other), canonical(deck)};
        EXPECT_EQ(paths, expected);
        const WorkspaceTab& recovered = f.state().tabs.back();
        // Even when it takes over the place, the recovered document has an id of its own; an id
        // kept from the opened tab does not lead to it.
        EXPECT_NE(recovered.id, opened);
        EXPECT_EQ(f.state().activeId, recovered.id);
        EXPECT_TRUE(recovered.dirty);
        ASSERT_NE(f.bloc->sessionFor(recovered.id), nullptr);
        EXPECT_TRUE(textsOf(f.bloc->sessionFor(recovered.id)->state().current()).contains(u"recovered words"));
        EXPECT_EQ(f.bloc->sessionFor(opened) != nullptr, editedMeanwhile) << "the replaced tab's session is let go";
        // With two tabs on one file the path is written twice: the list follows the tabs and does
        // not drop repeats.
        EXPECT_EQ(f.savedTabs().paths, expected);
    }
}

TEST(WorkspaceBloc, AfterKeepMineASaveAsksForADestinationUntilItHasOne)
{
    WorkspaceFixture f;
    const QString deck = f.writeDeck(QStringLiteral("mine.odp"));
    f.openFiles({deck});
    const QString id = *f.state().activeId;
    SessionFixture::type(*f.bloc->sessionFor(id));
    EXPECT_EQ(f.save(id), SaveAttempt::saved);
    const int revision = f.state().tab(id)->revision;
    EXPECT_GT(revision, 0);

    // From here the document must not overwrite the file it came from, so a save without a
    // destination asks for one and writes nothing there.
    f.bloc->add(std::make_shared<WorkspaceKeepMineRequested>(id));
    f.flush();
    EXPECT_TRUE(f.bloc->sessionFor(id)->keepMineMark());
    EXPECT_EQ(f.save(id), SaveAttempt::needsDestination);
    const QString other = f.path(QStringLiteral("mine-2.odp"));
    EXPECT_EQ(f.save(id, other), SaveAttempt::saved);
    EXPECT_EQ(f.state().tab(id)->path, other);
    EXPECT_EQ(f.state().tab(id)->title, QStringLiteral("mine-2.odp"));
    EXPECT_GT(f.state().tab(id)->revision, revision);
    // The save under another name settled the matter: the same call that asked for a destination
    // before now succeeds.
    EXPECT_EQ(f.save(id), SaveAttempt::saved);
    // The newest entry comes first, so the file just saved under its new name is at the front.
    EXPECT_EQ(f.recents->entries().front().path, other);

    // Unknown tabs answer failed and change nothing.
    const size_t before = f.published.size();
    EXPECT_EQ(f.save(QStringLiteral("snosuchtab1")), SaveAttempt::failed);
    f.bloc->add(std::make_shared<WorkspaceKeepMineRequested>(QStringLiteral("snosuchtab1")));
    f.activate(QStringLiteral("snosuchtab1"));
    // One comparison covers all three attempts, since activate() ends with a flush that comes
    // after the event posted before it.
    EXPECT_EQ(f.published.size(), before);
}

TEST(WorkspaceBloc, ReloadAndDuplicateAnswerThroughTheirResults)
{
    WorkspaceFixture f;
    const QString deck = f.writeDeck(QStringLiteral("theirs.odp"));
    const QString other = f.writeDeck(QStringLiteral("other.odp"));
    {
        // This session is opened beside the workspace only to produce a valid deck with other
        // words. It is closed again so that nothing still holds the file when it is copied.
        auto theirs = f.SessionFixture::open(other);
        SessionFixture::type(*theirs, QStringLiteral("their words"));
        ASSERT_EQ(await(theirs->save()), SaveAttempt::saved);
        await(theirs->close());
    }
    f.openFiles({deck});
    const QString id = *f.state().activeId;
    SessionFixture::type(*f.bloc->sessionFor(id));
    f.flush();
    ASSERT_TRUE(f.state().tab(id)->dirty);
    const int revision = f.state().tab(id)->revision;

    // Another program replaced the file; the user takes its version.
    ASSERT_TRUE(QFile::remove(deck));
    // QFile::copy does not write over an existing file, hence the removal before it.
    ASSERT_TRUE(QFile::copy(other, deck));
    // Makes sure the session has noticed the swap; without it the reload below would prove little.
    ASSERT_TRUE(f.bloc->sessionFor(id)->changedOnDisk());
    using Answer = std::optional<SessionProblem>;
    const auto reload = [&](const QString& which) {
        auto event = std::make_shared<WorkspaceReloadRequested>(which);
        f.bloc->add(event);
        return await(event->answer());
    };
    // An empty answer means success. A problem comes back as the value, not as an exception.
    EXPECT_EQ(reload(id), Answer());
    f.flush();
    EXPECT_FALSE(f.state().tab(id)->dirty);
    // The revision moves on although the document is clean again, so whoever compares revisions
    // sees that the content was replaced.
    EXPECT_GT(f.state().tab(id)->revision, revision);
    EXPECT_FALSE(f.bloc->sessionFor(id)->changedOnDisk());
    EXPECT_EQ(reload(QStringLiteral("snosuchtab1")), SessionProblem::of(SessionProblemKind::internal));

    const auto duplicate = [&](const QString& which, const QString& destination) {
        auto event = std::make_shared<WorkspaceDuplicateRequested>(which, destination);
        f.bloc->add(event);
        return await(event->answer());
    };
    const QString copy = f.path(QStringLiteral("copy.odp"));
    EXPECT_EQ(duplicate(id, copy), Answer());
    ASSERT_EQ(f.state().tabs.size(), 2u);
    // The copy is opened in a tab of its own, which becomes the active one; the original keeps its
    // tab.
    EXPECT_EQ(f.state().activeTab()->path, canonical(copy));
    EXPECT_EQ(duplicate(QStringLiteral("snosuchtab1"), f.path(QStringLiteral("none.odp"))),
              SessionProblem::of(SessionProblemKind::internal));
    // The unknown tab is refused before anything is written, so no empty or partial file is left
    // at the destination.
    EXPECT_FALSE(QFileInfo::exists(f.path(QStringLiteral("none.odp"))));
}

TEST(WorkspaceBloc, ABlurWritesTheRecoveryCopiesOfAllUnsavedDocumentsAtOnce)
{
    WorkspaceFixture f;
    // The calls of all three observers go into one list in the order they come, which is what
    // shows how the copies overlap.
    std::vector<std::pair<QString, SessionActivity>> activity;
    std::vector<QString> ids;
    for (int i = 0; i < 3; ++i) {
        const QString id = f.newDocument();
        ids.push_back(id);
        const auto session = f.bloc->sessionFor(id);
        SessionFixture::type(*session);
        session->setActivityObserver([&activity, id](SessionActivity a, const model::Presentation&) {
            activity.emplace_back(id, a);
        });
    }
    // The tabs follow their sessions' changes.
    f.flush();
    for (const QString& id : ids)
        EXPECT_TRUE(f.state().tab(id)->dirty);

    f.bloc->add(std::make_shared<WorkspaceWindowBlurred>());
    waitUntil([&] {
        // Copies finish on their own time and the blur has no answer to wait for, so the test
        // counts the reports of finished ones.
        return std::count_if(activity.begin(), activity.end(),
                             [](const auto& a) { return a.second == SessionActivity::copied; })
            == 3;
    });
    // Three starts and three ends; a document copied twice would make the list longer.
    ASSERT_EQ(activity.size(), 6u);
    // All three started before any finished.
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(activity[i].second, SessionActivity::copying) << i;
    for (const QString& id : ids)
        EXPECT_TRUE(QFileInfo::exists(f.env->dirs.recoveryDir() + u'/' + id + QStringLiteral("/recovery.json")));
}

// What the program does when it is told to end or loses its display: the
// work is on disk once the answer comes, the sessions stay open, and a run
// after the program died there offers every document's edits.
TEST(WorkspaceBloc, KeepingUnsavedWorkLeavesEveryEditAndTheTabsOnDiskForTheNextRun)
{
    WorkspaceFixture f;
    const QString a = f.writeDeck(QStringLiteral("a.odp"));
    // Started before anything is opened, so the run is a complete one whose first scan has nothing
    // to offer.
    f.started();
    f.openFiles({a});
    const QString fileTab = *f.state().activeId;
    SessionFixture::type(*f.bloc->sessionFor(fileTab), QStringLiteral(" kept in the file"));
    const QString untitled = f.newDocument();
    SessionFixture::type(*f.bloc->sessionFor(untitled), QStringLiteral(" kept untitled"));
    f.flush();
    // Answers nothing while a document has no recovery copy, so the same lookup serves before and
    // after the work is kept.
    const auto record = [&](const QString& id) {
        return RecoveryRecord::fromJson(
            fileBytes(f.env->dirs.recoveryDir() + u'/' + id + QStringLiteral("/recovery.json")));
    };
    ASSERT_FALSE(record(fileTab)) << "autosave is off: nothing is copied before it is asked for";
    ASSERT_FALSE(record(untitled));

    await(f.bloc->keepUnsavedWork());
    // No wait for the workspace's writes: the answer comes once they are done.
    EXPECT_EQ(f.openTabs.read(), (OpenTabs{{canonical(a)}, 0})) << "the open tabs were not written first";
    for (const QString& id : {fileTab, untitled}) {
        const std::optional<RecoveryRecord> kept = record(id);
        ASSERT_TRUE(kept) << "no recovery copy of " << id.toStdString() << " when the answer came";
        // One piece of text was typed into each document, and the record counts one change.
        EXPECT_EQ(kept->changes, 1) << id.toStdString();
        EXPECT_FALSE(f.bloc->sessionFor(id)->closed()) << "keeping the work closed the document";
    }

    // The program dies here: no shutdown.
    f.bloc.reset();
    // The new workspace finds only what is on disk, plus the stores the fixture kept.
    f.start();
    f.started();
    ASSERT_EQ(f.state().offers.size(), 2u);
    EXPECT_TRUE(f.state().tabs.empty()) << "a file whose work is offered reopened beside the offer";
    // The saved file and the untitled document are recovered in turn; both must come back with the
    // words typed last.
    for (const auto& [id, words] : {std::pair{fileTab, QStringLiteral(" kept in the file")},
                                    std::pair{untitled, QStringLiteral(" kept untitled")}}) {
        ASSERT_TRUE(f.decide(id, RecoveryDecision::recover)) << id.toStdString();
        // A recovered document becomes the active one, so it is found by the active id and not by
        // the id it had before the crash.
        const auto session = f.bloc->sessionFor(*f.state().activeId);
        ASSERT_TRUE(session);
        // Only the end is compared, since the deck may have had text in front of the typed words.
        EXPECT_TRUE(textsOf(session->state().current()).endsWith(words))
            << textsOf(session->state().current()).toStdString();
    }
}

TEST(WorkspaceBloc, ShutdownClosesEverySessionAndReleasesPendingOffers)
{
    WorkspaceFixture f;
    const QString crashed = f.crashedCopy(f.writeDeck(QStringLiteral("crashed.odp")));
    const QString a = f.writeDeck(QStringLiteral("a.odp"));
    f.started();
    f.openFiles({a});
    const QString untitled = f.newDocument();
    SessionFixture::type(*f.bloc->sessionFor(untitled));
    f.flush();
    // Only the untitled document was typed into; the opened file and the pending offer do not
    // count as unsaved tabs.
    ASSERT_EQ(f.bloc->dirtyTabs().size(), 1u);
    EXPECT_EQ(f.bloc->dirtyTabs()[0].id, untitled);
    // Kept by the test, because after the shutdown the workspace no longer hands the session out.
    const auto session = f.bloc->sessionFor(untitled);
    const size_t published = f.published.size();
    await(f.bloc->shutdown());
    // Closing the sessions must not empty the tab strip on the way out: no further state reaches
    // the listener.
    EXPECT_EQ(f.published.size(), published);
    EXPECT_TRUE(session->closed());
    EXPECT_FALSE(f.bloc->sessionFor(untitled));
    // The tabs file still lists a.odp after its session was closed, so the next run can reopen it.
    // The workspace object is still there and can be asked for its writes.
    EXPECT_EQ(f.savedTabs(), (OpenTabs{{canonical(a)}, 0}));
    // Released: another scan may take the offer.
    const auto again = RecoveryStore::scan(f.env->dirs, {});
    // The scan goes straight to the store without a workspace, and finds the offer that the run
    // had held and never decided.
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0]->record.session, crashed);
    // Drops the workspace here so that the fixture's destructor does not shut it down a second
    // time.
    f.bloc.reset();
}

} // namespace workspace_bloc_test
