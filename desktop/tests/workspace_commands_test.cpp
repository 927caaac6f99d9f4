/*
 * Runs WorkspaceCommands against a live WorkspaceBloc and real files in the fixture's folder, with
 * ready answers standing in for the person at the keyboard. A test puts its answers into the
 * prompts and file dialogs first, calls a command, awaits the future it returns, and then compares
 * the bloc's state, the questions logged and the files on disk. Where a tab, its session or its
 * unsaved mark may lag behind the command, the test spins until the state shows it. Several tests
 * build a second WorkspaceCommands over the same bloc, to swap in other dialogs or a toast
 * service.
 */
#include "core/app/workspace/files_channel.h"
#include "core/app/workspace/open_tabs_store.h"
#include "core/app/workspace/workspace_bloc.h"
#include "core/app/workspace/workspace_events.h"
#include "core/app/workspace/workspace_state.h"
#include "core/documents/document_session.h"
#include "core/documents/recents_store.h"
#include "core/tests/session_support.h"
#include "core/themes/app_themes.h"
#include "desktop/app/startup.h"
#include "desktop/app/workspace_commands.h"
#include "desktop/app/workspace_prompts.h"
#include "desktop/l10n/generated/app_localizations.h"
#include "desktop/shared/app_texts.h"
#include "desktop/shared/desktop_adapters.h"
#include "desktop/tests/desktop_support.h"
#include "formats/convert/conversion.h"
#include "formats/package/package.h"
#include "model/document/document_root.h"
#include "model/document/document_state.h"
#include "model/document/presentation.h"
#include "ux_kit/toasts/ux_toast.h"
#include "ux_kit/window/ux_window.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

namespace workspace_commands_test {

using namespace pellavo;
using namespace pellavo::desktop;
using core::WorkspaceTab;
using core::testing::SessionFixture;
using desktop::apptest::awaitFuture;
using desktop::apptest::spinUntil;

// Answers the save question from a list, noting the name of each document asked about.
class ScriptedPrompts final : public WorkspacePrompts {
public:
    // Used up from the front, one for each question. When the list runs out the answer is cancel,
    // so a question no test planned for keeps the tab instead of dropping its work.
    std::vector<SaveChangesAnswer> saveAnswers;
    QStringList askedAbout;
    // The kinds of question in the order they came, some with the target format after a colon.
    // confirmReload, recovery and confirmDiscard leave no entry, so an empty list does not prove
    // that those were not asked.
    QStringList asked;

    model::Future<SaveChangesAnswer> saveChanges(QWidget*, const QString& name) override
    {
        askedAbout << name;
        asked << "saveChanges";
        // The answer is copied out before its entry is erased, and the erase is guarded because
        // erasing from an empty vector is undefined.
        const SaveChangesAnswer a = saveAnswers.empty() ? SaveChangesAnswer::cancel : saveAnswers.front();
        if (!saveAnswers.empty())
            saveAnswers.erase(saveAnswers.begin());
        return model::Future<SaveChangesAnswer>::ready(a);
    }
    model::Future<DiskChangeAnswer> diskChanged(QWidget*, const QString&, bool missing) override
    {
        // One question covers two situations; the logged word keeps apart a file that was changed
        // and one that is gone.
        asked << (missing ? "diskMissing" : "diskChanged");
        return model::Future<DiskChangeAnswer>::ready(diskAnswer);
    }
    // Unlike saveAnswers this is not used up: it answers every disk question until a test sets
    // another value.
    DiskChangeAnswer diskAnswer = DiskChangeAnswer::cancel;
    model::Future<bool> confirmReload(QWidget*) override { return model::Future<bool>::ready(false); }
    model::Future<RecoveryAnswer> recovery(QWidget*, const core::RecoveryCandidate&, bool) override
    {
        // Puts the copy off without deciding about it; the recovery test sends its decision to the
        // bloc as an event instead.
        return model::Future<RecoveryAnswer>::ready(RecoveryAnswer::later);
    }
    model::Future<SaveFailureAnswer> saveFailed(QWidget*, const QString&, const core::SessionProblem&, bool) override
    {
        asked << "saveFailed";
        return model::Future<SaveFailureAnswer>::ready(failureAnswer);
    }
    SaveFailureAnswer failureAnswer = SaveFailureAnswer::dismiss;
    model::Future<bool> confirmDiscard(QWidget*) override { return model::Future<bool>::ready(false); }
    model::Future<bool> convert(QWidget*, const QString& format, model::Future<formats::ConversionReport> report) override
    {
        asked << "convert:" + format;
        // The answer does not wait for the report. The future is kept so that Workspace's
        // destructor can wait for its worker before the fixture goes away.
        reports.push_back(std::move(report));
        return model::Future<bool>::ready(convertAnswer);
    }
    model::Future<bool> firstSaveLosses(QWidget*, const QString& format, const formats::ConversionReport&) override
    {
        asked << "firstSaveLosses:" + format;
        return model::Future<bool>::ready(true);
    }
    bool convertAnswer = true;
    // The reports run on workers of their own, which must not outlive the test.
    std::vector<model::Future<formats::ConversionReport>> reports;
};

// Bases are built in the order listed and before the members. The QWidget member needs a
// QApplication to exist, and it is constructed before the constructor's body runs, so the call in
// the body alone would come too late for it.
struct Workspace : desktop::apptest::GuiFirst, SessionFixture {
    // `before` runs before the workspace starts (to leave recovery copies behind).
    explicit Workspace(const std::function<void(Workspace&)>& before = {})
    {
        desktop::apptest::ensureGuiApp();
        // At this point the fixture's folder and session helpers work, but bloc, recents and
        // commands are still null, so the callback must keep to the former.
        if (before)
            before(*this);
        recents = std::make_shared<core::RecentsStore>(env->dirs);
        bloc = std::make_unique<core::WorkspaceBloc>(
            false, env, std::make_shared<core::MacFilesChannel>(std::make_shared<core::RefusingFilesMethods>()),
            core::OpenTabsStore(env->dirs), recents);
        bloc->add(std::make_shared<core::WorkspaceStarted>(false));
        // Tests read tabs and recovery offers right after construction, so the constructor returns
        // only once the start has been worked through.
        spinUntil([this] { return bloc->state()->ready; });
        // The commands keep plain pointers to the bloc, the dialogs and the prompts, which
        // therefore have to outlive them. The null is the toast service; tests that check toasts
        // build their own commands with one.
        commands = std::make_unique<WorkspaceCommands>(bloc.get(), &dialogs, &prompts, nullptr,
                                                       [this] { return &window; });
    }
    ~Workspace()
    {
        // The order of the teardown matters: first the conversion workers finish, then the
        // commands go, since they point at the bloc, and last the bloc shuts down while the
        // fixture's folder still exists.
        for (const auto& report : prompts.reports)
            spinUntil([&report] { return report.isDone(); });
        commands.reset();
        awaitFuture(bloc->shutdown());
    }

    const core::WorkspaceState& state() const { return *bloc->state(); }
    QStringList titles() const
    {
        QStringList out;
        for (const WorkspaceTab& tab : state().tabs)
            out << tabTitle(*englishAppTexts(), tab);
        return out;
    }
    // The future alone does not tell that the tabs have finished opening, hence the second wait.
    // With no tabs at all that wait passes at once, so a caller that counts on tabs checks their
    // number itself.
    void openAndWait(const QStringList& paths)
    {
        awaitFuture(commands->openFiles(paths));
        spinUntil([this] {
            return std::none_of(state().tabs.begin(), state().tabs.end(), [](const WorkspaceTab& t) { return t.opening; });
        });
    }
    // The edit goes to the session, while the commands judge a tab by the workspace's state.
    // Without the wait a close right after typing could still find the tab clean and ask nothing.
    // The tab must already have a session.
    void typeInto(const QString& id)
    {
        type(*bloc->sessionFor(id));
        spinUntil([this, id] { return state().tab(id) && state().tab(id)->dirty; });
    }

    QWidget window;
    ProofFileDialogs dialogs{std::nullopt, std::nullopt};
    ScriptedPrompts prompts;
    std::shared_ptr<core::RecentsStore> recents;
    std::unique_ptr<core::WorkspaceBloc> bloc;
    std::unique_ptr<WorkspaceCommands> commands;
};

// Files named on the command line, handed over by the desktop or dropped: a
// presentation opens whatever its name, any other file comes back as a tab
// saying why it does not.
TEST(WorkspaceCommands, OpenFilesOpensPresentationsAndSaysWhyOtherFilesDoNot)
{
    Workspace w;
    // One deck becomes two awkward names: a copy called b with no extension, and the original
    // renamed to an upper-case one. The copy comes first because the rename takes its source away.
    const QString deck = w.writeDeck("a.pptx");
    ASSERT_TRUE(QFile::copy(deck, w.path("b")));
    ASSERT_TRUE(QFile::rename(deck, w.path("a.PPTX")));
    // EXPECT is used because ASSERT cannot stand in a lambda that returns a value. The file is
    // closed as the lambda returns, so its bytes are on disk before the path is opened.
    const auto write = [&w](const QString& name, const QByteArray& bytes) {
        QFile file(w.path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return w.path(name);
    };
    // Stops in the middle of the mimetype attribute. The cases complete it with presentation or
    // text, so the two flat files share the same head and differ in the kind they declare and the
    // body that follows.
    const QByteArray flat = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                            "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                            "office:version=\"1.3\" office:mimetype=\"application/vnd.oasis.opendocument.";
    const auto texts = englishAppTexts();
    struct Case {
        QString path;
        QString shows; // the tab's problem, empty when it opened
    };
    // The order counts, since tabs are matched to cases by index. Good and bad files alternate,
    // which also shows that a refused file neither stops nor shifts those after it.
    const std::vector<Case> cases{
        {w.path("a.PPTX"), {}},
        {write("notes.txt", "Notes for the talk\n"), texts->fileDamagedOrNotPresentation()},
        {w.path("b"), {}},
        {write("deck.fodp", flat + "presentation\"><office:body><office:presentation/></office:body></office:document>\n"),
         texts->cannotOpenKindOfFileYet()},
        {write("letter.fodt", flat + "text\"><office:body><office:text/></office:body></office:document>\n"),
         texts->fileDamagedOrNotPresentation()},
        {write("old.ppt", QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(504, '\0')), texts->legacyPptFile()},
        {write("slides.pdf", "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n1 0 obj\n<<>>\nendobj\ntrailer\n<<>>\n%%EOF\n"),
         texts->fileDamagedOrNotPresentation()},
    };
    QStringList paths;
    for (const Case& c : cases)
        paths << c.path;
    w.openAndWait(paths);
    // Fatal, because the loop below indexes the tabs by the number of cases.
    ASSERT_EQ(w.state().tabs.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        const WorkspaceTab& tab = w.state().tabs[i];
        SCOPED_TRACE(cases[i].path.toStdString());
        EXPECT_EQ(tab.title, QFileInfo(cases[i].path).fileName());
        // A tab without a problem gives a null string, which Qt compares equal to the empty one,
        // so one comparison covers both files that opened and files that were refused.
        EXPECT_EQ(tab.openProblem ? problemMessage(*texts, *tab.openProblem) : QString(), cases[i].shows);
    }
}

// tabTitle needs just the texts and a tab, so the tabs here are built by hand without a workspace.
// Number 1 is not shown, number 2 gives "Untitled 2", and a recovered tab gets its mark whether or
// not it has a name.
TEST(WorkspaceCommands, TabTitlesNumberUntitledDocumentsAndMarkRecoveredOnes)
{
    const auto texts = englishAppTexts();
    struct Case {
        WorkspaceTab tab;
        QString title;
    };
    WorkspaceTab first;
    first.untitledNumber = 1;
    WorkspaceTab second;
    second.untitledNumber = 2;
    WorkspaceTab named;
    named.title = QStringLiteral("deck.odp");
    WorkspaceTab recovered;
    // Set but empty, which is not the same as unset: the tab counts as recovered, and having no
    // name it falls back to "Untitled" before the mark.
    recovered.recoveredTitle = QString();
    WorkspaceTab recoveredNamed;
    recoveredNamed.recoveredTitle = QStringLiteral("deck.pptx");
    // Keeps the title deck.odp and has no recoveredTitle; the flag alone adds the mark.
    WorkspaceTab recoveredInPlace = named;
    recoveredInPlace.recoveredInPlace = true;
    for (const Case& c : std::vector<Case>{{first, "Untitled"},
                                           {second, "Untitled 2"},
                                           {named, "deck.odp"},
                                           {recovered, "Untitled (recovered)"},
                                           {recoveredNamed, "deck.pptx (recovered)"},
                                           {recoveredInPlace, "deck.odp (recovered)"}})
        EXPECT_EQ(tabTitle(*texts, c.tab), c.title);
}

TEST(WorkspaceCommands, NewPresentationsAreNumberedAndSuggestTheirTitle)
{
    Workspace w;
    w.commands->newPresentation();
    // A 4:3 size passed with the second deck only, so finding it in that deck's root shows that
    // the argument got through.
    model::SlideSize standard{9144000, 6858000};
    w.commands->newPresentation(standard);
    spinUntil([&] { return w.state().tabs.size() == 2; });
    EXPECT_EQ(w.titles(), (QStringList{"Untitled", "Untitled 2"}));
    const WorkspaceTab second = w.state().tabs[1];
    // The name comes from the tab's title plus the odp extension. With the second argument true, "
    // copy" goes between the two: "Untitled 2" becomes "Untitled 2 copy.odp".
    EXPECT_EQ(w.commands->suggestedName(second), QStringLiteral("Untitled 2.odp"));
    EXPECT_EQ(w.commands->suggestedName(second, true), QStringLiteral("Untitled 2 copy.odp"));
    const auto& deck = w.bloc->sessionFor(second.id)->state().presentation();
    const auto root = deck.find<model::DocumentRoot>(model::Presentation::rootId());
    ASSERT_TRUE(root);
    EXPECT_EQ(root->slideSize(), standard);
}

// Once the theme library is loaded a new presentation is its default theme in
// the interface's language; a library that did not load leaves a blank one.
TEST(WorkspaceCommands, NewPresentationsComeFromTheThemeLibraryInTheInterfacesLanguage)
{
    Workspace w;
    // The language is taken from the window that the commands get through their callback, so the
    // locale is set before the first presentation is made.
    w.window.setLocale(QLocale(QStringLiteral("de_DE")));
    w.commands->setThemes(core::AppThemes::create());
    w.commands->newPresentation();
    // Stands for a library that did not load. The first presentation was already asked for, so one
    // workspace shows both outcomes, in tabs 0 and 1.
    w.commands->setThemes(nullptr);
    w.commands->newPresentation();
    spinUntil([&] { return w.state().tabs.size() == 2; });
    const auto masterIdsOf = [&](const WorkspaceTab& tab) {
        const auto& deck = w.bloc->sessionFor(tab.id)->state().presentation();
        return deck.find<model::DocumentRoot>(model::Presentation::rootId())->masterIds();
    };
    // The de in the id is the language part of the window's de_DE locale.
    EXPECT_EQ(masterIdsOf(w.state().tabs[0]), QStringList{"lib.papel.claro.de_master"});
    // The ids are joined so that one search covers however many masters the blank deck has.
    EXPECT_FALSE(masterIdsOf(w.state().tabs[1]).join(u' ').contains(QStringLiteral("papel")));
}

TEST(WorkspaceCommands, QuittingAsksAboutEachDirtyTabInOrderAndACancelKeepsEverything)
{
    Workspace w;
    w.openAndWait({w.writeDeck("one.odp"), w.writeDeck("two.odp"), w.writeDeck("three.odp")});
    ASSERT_EQ(w.state().tabs.size(), 3u);
    w.typeInto(w.state().tabs[0].id);
    w.typeInto(w.state().tabs[2].id);
    // The first answer goes to one.odp and the second to three.odp. Agreeing to lose the first
    // tab's changes must not close it yet, because the cancel that follows calls off the whole
    // exit and all three tabs have to remain.
    w.prompts.saveAnswers = {SaveChangesAnswer::dontSave, SaveChangesAnswer::cancel};
    EXPECT_EQ(awaitFuture(w.commands->askBeforeExit()), ux::UxCloseAnswer::cancel);
    // The clean two.odp is passed over; had it been asked about, it would have taken the cancel
    // and three.odp would be absent here.
    EXPECT_EQ(w.prompts.askedAbout, (QStringList{"one.odp", "three.odp"}));
    EXPECT_EQ(w.state().tabs.size(), 3u);
    // The tab asked about last is the one shown.
    EXPECT_EQ(w.state().activeId, w.state().tabs[2].id);
}

TEST(WorkspaceCommands, ClosingACleanTabAsksNothingAndADirtyOneAsksFirst)
{
    Workspace w;
    w.openAndWait({w.writeDeck("clean.odp"), w.writeDeck("dirty.odp")});
    const QString clean = w.state().tabs[0].id;
    const QString dirty = w.state().tabs[1].id;
    w.typeInto(dirty);
    // No answers are queued yet, so a question about the clean tab would be answered with cancel
    // and this close would return false.
    EXPECT_TRUE(awaitFuture(w.commands->closeTab(clean)));
    EXPECT_TRUE(w.prompts.askedAbout.isEmpty());
    w.prompts.saveAnswers = {SaveChangesAnswer::cancel};
    EXPECT_FALSE(awaitFuture(w.commands->closeTab(dirty)));
    ASSERT_EQ(w.state().tabs.size(), 1u);
    w.prompts.saveAnswers = {SaveChangesAnswer::dontSave};
    EXPECT_TRUE(awaitFuture(w.commands->closeTab(dirty)));
    EXPECT_TRUE(w.state().tabs.empty());
    // The name is there twice because the cancelled close left the tab dirty, and the second close
    // had to ask again.
    EXPECT_EQ(w.prompts.askedAbout, (QStringList{"dirty.odp", "dirty.odp"}));
}

TEST(WorkspaceCommands, SavingANeverSavedDocumentGoesToSaveAs)
{
    Workspace w;
    w.commands->newPresentation();
    // The tab can be listed before its session exists, and saving needs the session, so both are
    // awaited.
    spinUntil([&] { return w.state().tabs.size() == 1 && w.bloc->sessionFor(w.state().tabs[0].id); });
    const QString id = w.state().tabs[0].id;
    w.dialogs.nextSavePath = w.path("first.odp");
    EXPECT_TRUE(awaitFuture(w.commands->save(id)));
    EXPECT_TRUE(QFile::exists(w.path("first.odp")));
    EXPECT_EQ(w.state().tab(id)->path, w.path("first.odp"));
    EXPECT_TRUE(w.dialogs.log.contains("salvar: fila"));
}

TEST(WorkspaceCommands, SaveAsInTheOtherFormatOpensTheCopyAndKeepsTheOriginalTab)
{
    Workspace w;
    const QString odp = w.writeDeck("deck.odp");
    w.openAndWait({odp});
    const QString id = w.state().tabs[0].id;
    w.dialogs.nextSavePath = w.path("deck.pptx");
    EXPECT_TRUE(awaitFuture(w.commands->saveAs(id)));
    // The copy's tab is added after the save and loads by itself; its path and session are read
    // only once it has stopped opening.
    spinUntil([&] { return w.state().tabs.size() == 2 && !w.state().tabs[1].opening; });
    EXPECT_EQ(w.prompts.asked, QStringList{"convert:pptx"});
    // Writing another format does not move the tab: it stays on the odp, and the pptx gets a tab
    // of its own.
    EXPECT_EQ(w.state().tab(id)->path, odp);
    EXPECT_EQ(w.state().tabs[1].path, w.path("deck.pptx"));
    EXPECT_EQ(w.bloc->sessionFor(w.state().tabs[1].id)->format(), QStringLiteral("pptx"));

    // Declining the conversion writes nothing.
    w.prompts.convertAnswer = false;
    w.dialogs.nextSavePath = w.path("declined.pptx");
    // The panel did give a path, so false comes from the declined conversion and not from a
    // cancelled panel.
    EXPECT_FALSE(awaitFuture(w.commands->saveAs(id)));
    EXPECT_FALSE(QFile::exists(w.path("declined.pptx")));
}

// A recovered deck whose file is gone holds the package it was rebuilt into:
// its first Save As in that package's format patches it and keeps all it
// preserves, so the question before it names nothing; in the other format it
// is written anew in that format, and the question names what that leaves out.
TEST(WorkspaceCommands, ARecoveredDecksFirstSaveAsAsksOnlyAboutWhatItWouldLeaveOut)
{
    const QString corpusDeck =
        QStringLiteral(PELLAVO_SHARED_DATA "/pptx-corpus/features__steps__test_files__ph-populated-placeholders.pptx");
    if (!QFileInfo::exists(corpusDeck))
        GTEST_SKIP() << "no corpus";
    // Another program's deck with embedded parts and diagrams, some of which
    // this program only keeps: those parts, by name.
    const auto embedded = [](const QString& path) {
        // Lists the entries in package order. The package is closed before returning, so the file
        // is not held open while the test goes on.
        formats::Package package = formats::openPackageFile(path);
        QStringList names;
        for (const formats::ZipEntry& entry : package.index().entries())
            if (entry.name.startsWith(u"ppt/embeddings/") || entry.name.startsWith(u"ppt/diagrams/"))
                names << entry.name;
        package.close();
        return names;
    };
    struct Case {
        const char* saveAs;
        QStringList asked;
        const char* kind; // of the file written
    };
    // The tab was rebuilt from a pptx. Saving as pptx asks nothing, while saving as odp asks once
    // about losses, and not through the convert question of an ordinary Save As.
    const Case cases[] = {
        {"again.pptx", {}, "pptx"},
        {"again.odp", {"firstSaveLosses:odp"}, "odp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.saveAs);
        Workspace w([&corpusDeck](Workspace& w) {
            const QString deck = w.path("deck.pptx");
            ASSERT_TRUE(QFile::copy(corpusDeck, deck));
            // QFile::copy carries the source's permissions over, and a read-only corpus would
            // otherwise give a read-only deck.
            QFile::setPermissions(deck, QFile::ReadOwner | QFile::WriteOwner);
            auto session = w.open(deck);
            SessionFixture::type(*session, QStringLiteral("recovered words"));
            // The copy must be fully written before the session is dropped, or there would be
            // nothing to offer at the start. The session is neither saved nor closed, since either
            // would end it in good order.
            core::testing::await(session->writeRecovery());
            session.reset(); // what a crash leaves
            ASSERT_TRUE(QFile::remove(deck));
        });
        ASSERT_EQ(w.state().offers.size(), 1u);
        // Names the offer by its session. The future is taken from the event before the event is
        // handed to the bloc, so the answer can be awaited afterwards.
        auto decided = std::make_shared<core::WorkspaceRecoveryDecided>(w.state().offers[0]->record.session,
                                                                         core::RecoveryDecision::recover);
        auto rebuilt = decided->answer();
        w.bloc->add(decided);
        ASSERT_TRUE(awaitFuture(rebuilt));
        spinUntil([&] { return w.state().tabs.size() == 1 && w.bloc->sessionFor(w.state().tabs[0].id); });
        const QString id = w.state().tabs[0].id;
        // Set because the deck's own file is gone: the tab holds a rebuilt document and not one
        // recovered in place.
        ASSERT_TRUE(w.state().tabs[0].recoveredTitle);

        w.dialogs.nextSavePath = w.path(c.saveAs);
        EXPECT_TRUE(awaitFuture(w.commands->saveAs(id)));
        EXPECT_EQ(w.prompts.asked, c.asked);
        formats::Package written = formats::openPackageFile(w.path(c.saveAs));
        EXPECT_EQ(written.kind() == formats::PackageKind::opc ? "pptx" : "odp", std::string(c.kind));
        written.close();
        // Only the patched package is expected to keep these parts. The lists are compared in
        // order too, so parts that were kept but shuffled would also fail.
        if (QLatin1StringView(c.kind) == u"pptx") {
            EXPECT_EQ(embedded(w.path(c.saveAs)), embedded(corpusDeck));
        }
        // The same tab id carries on with the new file's format, even for odp. An ordinary Save As
        // in the other format would have opened a second tab.
        EXPECT_EQ(w.bloc->sessionFor(id)->format(), QString::fromLatin1(c.kind));
    }
}

TEST(WorkspaceCommands, SaveAsAndDuplicateOpenTheSystemPanelInTheDocumentsFolder)
{
    Workspace w;
    w.window.show();
    const QString odp = w.writeDeck("deck.odp");
    w.openAndWait({odp});
    const QString id = w.state().tabs[0].id;
    // These dialogs open a real panel, unlike the workspace's own, so a second set of commands is
    // built over the same bloc and window.
    NativeFileDialogs native(fileDialogTexts(&w.window));
    WorkspaceCommands commands(w.bloc.get(), &native, &w.prompts, nullptr, [&w] { return &w.window; });
    // Spins until a visible QFileDialog turns up among the top-level widgets, reads its folder and
    // then rejects it. The folder is read first because the panel may not survive being dismissed.
    const auto panelFolder = [] {
        QFileDialog* found = nullptr;
        spinUntil([&] {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* panel = qobject_cast<QFileDialog*>(widget); panel && panel->isVisible())
                    found = panel;
            return found != nullptr;
        });
        const QString folder = QDir(found->directory()).absolutePath();
        found->reject();
        return folder;
    };
    const QString folder = QFileInfo(odp).absolutePath();
    // The future is held and not awaited yet: it finishes only when the panel closes, and
    // panelFolder is what closes it. Awaiting here first would wait for an answer nobody gives.
    auto saved = commands.saveAs(id);
    EXPECT_EQ(panelFolder(), folder) << "Save As";
    EXPECT_FALSE(awaitFuture(saved));
    auto copy = commands.duplicate(id);
    EXPECT_EQ(panelFolder(), folder) << "Duplicate";
    EXPECT_FALSE(awaitFuture(copy));
}

// Save on a file another program wrote over, or deleted: the question says
// what happened (no save failure that blames the program, no Try again), and
// keeping the open version goes to Save As; the file on disk is left alone.
TEST(WorkspaceCommands, SavingAFileChangedOrGoneOnDiskAsksAboutItAndKeepingGoesToSaveAs)
{
    struct Case {
        const char* what;
        bool deleted;
        const char* asked;
    };
    for (const Case& c : {Case{"written over", false, "diskChanged"}, Case{"deleted", true, "diskMissing"}}) {
        SCOPED_TRACE(c.what);
        Workspace w;
        const QString deck = w.writeDeck("deck.pptx");
        // Another program's version of the deck: other content.
        const QString other = w.writeDeck("other.pptx");
        {
            // The other version comes from a session of its own, saved and closed before its bytes
            // are read, so that what is copied later is a complete deck.
            auto theirs = w.open(other);
            SessionFixture::type(*theirs, QStringLiteral("theirs"));
            ASSERT_EQ(awaitFuture(theirs->save()), core::SaveAttempt::saved);
            awaitFuture(theirs->close());
        }
        // The deck has to be open before its file is changed or removed; the difference between
        // the two is what the save must notice.
        w.openAndWait({deck});
        const QString id = w.state().tabs[0].id;
        w.typeInto(id);
        QByteArray before;
        if (c.deleted) {
            ASSERT_TRUE(QFile::remove(deck));
        } else {
            QFile in(other), out(deck);
            ASSERT_TRUE(in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            before = in.readAll();
            // Makes sure the overwrite changes something. With equal bytes the save would have
            // nothing to ask about, and the last comparison would prove nothing.
            ASSERT_NE(before, core::testing::fileBytes(deck));
            out.write(before);
        }
        // Cancel: nothing is written, and nothing failed.
        EXPECT_FALSE(awaitFuture(w.commands->save(id)));
        // Still the starting answer, cancel. The list holds the disk question alone, so no
        // saveFailed came along with it.
        EXPECT_EQ(w.prompts.asked, QStringList{c.asked});
        EXPECT_NE(w.bloc->sessionFor(id)->status(), core::SaveStatus::failed);
        // Keep my version: Save As, to a file of its own.
        w.prompts.diskAnswer = DiskChangeAnswer::keepMine;
        w.dialogs.nextSavePath = w.path("mine.pptx");
        EXPECT_TRUE(awaitFuture(w.commands->save(id)));
        // One entry for each of the two saves: after a cancel the disk is looked at again and the
        // question repeated.
        EXPECT_EQ(w.prompts.asked, (QStringList{c.asked, c.asked}));
        EXPECT_EQ(w.state().tab(id)->path, w.path("mine.pptx"));
        EXPECT_EQ(w.state().tab(id)->status, core::SaveStatus::clean);
        // Covers both cases: the overwritten deck is still there, and the deleted one was not
        // brought back by saving elsewhere.
        EXPECT_EQ(QFileInfo::exists(deck), !c.deleted);
        if (!c.deleted) {
            QFile file(deck);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), before) << "the other program's file was overwritten";
        }
    }
}

// Save panels answered from a list, in order; none left is a cancelled panel.
class QueuedSaveDialogs final : public FileDialogs {
public:
    // Tests add paths here and check afterwards that none is left, which shows how many panels
    // were opened.
    QStringList answers;

    model::Future<QStringList> openFiles(QWidget*, const QStringList&, bool) override
    {
        return model::Future<QStringList>::ready({});
    }
    model::Future<std::optional<QString>> saveFile(QWidget*, const QString&, const QString&, const QStringList&,
                                                   const QString&) override
    {
        if (answers.isEmpty())
            return model::Future<std::optional<QString>>::ready(std::nullopt);
        return model::Future<std::optional<QString>>::ready(answers.takeFirst());
    }
};

// A save that cannot write its file keeps the work in the tab and asks what to
// do: a copy elsewhere is written and opened beside it, Save As moves the tab to
// the new file, and dismissing leaves the work unsaved in the tab.
TEST(WorkspaceCommands, AFailedSaveKeepsTheWorkAndSavesItWhereTheAnswerSays)
{
    struct Case {
        SaveFailureAnswer answer;
        const char* written; // the file the work went to, or ""
        bool saved;
        QStringList tabPaths;
        QStringList toasts;
    };
    const auto texts = englishAppTexts();
    // The tab paths tell the answers apart: dismiss leaves deck.pptx alone, saveCopy adds
    // copy.pptx beside it with a toast, and saveAs turns the one tab into mine.pptx without a
    // toast.
    const Case cases[] = {
        {SaveFailureAnswer::dismiss, "", false, {"deck.pptx"}, {}},
        {SaveFailureAnswer::saveCopy, "copy.pptx", true, {"deck.pptx", "copy.pptx"}, {texts->copySavedOpenInNewTab()}},
        {SaveFailureAnswer::saveAs, "mine.pptx", true, {"mine.pptx"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        Workspace w;
        ux::UxToastService toasts;
        QueuedSaveDialogs dialogs;
        WorkspaceCommands commands(w.bloc.get(), &dialogs, &w.prompts, &toasts, [&w] { return &w.window; });
        w.openAndWait({w.writeDeck("deck.pptx")});
        const QString id = w.state().tabs[0].id;
        // typeInto would mark the tab dirty too, but here the words must be known, since they are
        // looked for in the written slide.
        SessionFixture::type(*w.bloc->sessionFor(id), QStringLiteral("words to keep"));
        spinUntil([&] { return w.state().tab(id)->dirty; });
        // A folder that is a file: nobody, not even root, writes a file in it.
        {
            // The inner scope closes the file, so its one byte is on disk before the save tries to
            // use it as a folder.
            QFile blocker(w.path("blocker"));
            ASSERT_TRUE(blocker.open(QIODevice::WriteOnly) && blocker.write("x") == 1);
        }
        w.prompts.failureAnswer = c.answer;
        // The first panel leads to the path that cannot be written. A second path is queued only
        // for the answers that write somewhere else, and the list must be empty at the end.
        dialogs.answers = {w.path("blocker/deck.pptx")};
        if (*c.written)
            dialogs.answers << w.path(c.written);

        EXPECT_EQ(awaitFuture(commands.saveAs(id)), c.saved);
        EXPECT_EQ(w.prompts.asked, QStringList{"saveFailed"});
        EXPECT_TRUE(dialogs.answers.isEmpty()) << "the answer opened no second save panel";
        // For saveCopy the new tab is still loading when the future is done; the paths are
        // compared after it has settled.
        spinUntil([&] {
            return std::none_of(w.state().tabs.begin(), w.state().tabs.end(), [](const WorkspaceTab& t) { return t.opening; });
        });
        QStringList paths;
        for (const WorkspaceTab& tab : w.state().tabs)
            paths << QFileInfo(tab.path.value_or(QString())).fileName();
        EXPECT_EQ(paths, c.tabPaths) << "the files of the tabs after the answer";
        QStringList shown;
        for (const ux::UxToastData& toast : toasts.toasts())
            shown << toast.message;
        EXPECT_EQ(shown, c.toasts) << "what the window told";
        if (*c.written) {
            formats::Package package = formats::openPackageFile(w.path(c.written));
            EXPECT_TRUE(package.readBytes(u"ppt/slides/slide1.xml").contains("words to keep"))
                << "the work is not in " << c.written;
            package.close();
        }
        // The tab of the failed save still holds the work until it is saved somewhere.
        EXPECT_EQ(w.state().tab(id)->dirty, c.answer != SaveFailureAnswer::saveAs) << "the tab's unsaved mark";
        // The failed attempt must not have replaced or emptied the file that stood in its way.
        EXPECT_EQ(core::testing::fileBytes(w.path("blocker")), QByteArray("x"));
    }
}

// A tab whose recovery copies cannot be written is told once, in the window,
// why; once copies are written again a new failure is told again.
TEST(WorkspaceCommands, RecoveryTroubleIsToldOnceWithItsReason)
{
    Workspace w;
    ux::UxToastService toasts;
    WorkspaceCommands commands(w.bloc.get(), &w.dialogs, &w.prompts, &toasts, [&w] { return &w.window; });
    const auto t = appTextsOf(&w.window);
    // Builds bare states by hand, so trouble can be set without a disk that really fails. The ids
    // s0, s1 follow the position, so the same position in two calls is the same tab to the
    // commands.
    const auto stateWith = [](std::vector<std::optional<core::RecoveryTrouble>> troubles) {
        core::WorkspaceState state;
        for (size_t i = 0; i < troubles.size(); ++i) {
            WorkspaceTab tab;
            tab.id = QStringLiteral("s%1").arg(i);
            tab.recoveryTrouble = troubles[i];
            state.tabs.push_back(tab);
        }
        return state;
    };
    // Returns all toasts so far, not just new ones, so each expected list below repeats the
    // earlier messages and adds one.
    const auto messages = [&toasts] {
        QStringList out;
        for (const ux::UxToastData& toast : toasts.toasts()) {
            EXPECT_EQ(toast.kind, ux::UxToastKind::error);
            out << toast.message;
        }
        return out;
    };
    using core::RecoveryTrouble;
    // The second tab, s1, gets trouble and one toast appears. The same state again adds none,
    // although the commands are told of it twice.
    commands.noticeRecoveryTrouble(stateWith({std::nullopt, RecoveryTrouble::diskFull}));
    commands.noticeRecoveryTrouble(stateWith({std::nullopt, RecoveryTrouble::diskFull}));
    EXPECT_EQ(messages(), QStringList{t->recoveryCopiesDiskFull()});
    // Memory is kept per tab: s0 is new and is told, while s1 still has its old trouble and stays
    // quiet.
    commands.noticeRecoveryTrouble(stateWith({RecoveryTrouble::notWritable, RecoveryTrouble::diskFull}));
    EXPECT_EQ(messages(), (QStringList{t->recoveryCopiesDiskFull(), t->recoveryCopiesNotWritable()}));
    // The empty value for s1 means its copies are written again, so the failure in the next call
    // is told as a third toast. s0 has had the same trouble throughout and adds nothing.
    commands.noticeRecoveryTrouble(stateWith({RecoveryTrouble::notWritable, std::nullopt}));
    commands.noticeRecoveryTrouble(stateWith({RecoveryTrouble::notWritable, RecoveryTrouble::failed}));
    EXPECT_EQ(messages(), (QStringList{t->recoveryCopiesDiskFull(), t->recoveryCopiesNotWritable(),
                                       t->recoveryCopiesFailed()}));
}

} // namespace workspace_commands_test
