/*
 * Checks the parts that join the program to the system: clipboard, file panels, stored
 * preferences, requests to open files, and the folders the window's panels start in. Clipboard
 * tests write through NativeClipboard into a fake whose contents the test can also change from
 * outside. Panel tests start a request, find the visible dialog while its future is still pending,
 * drive it by its widgets and only then await the result. Preference tests compare what the store
 * answers from memory with what is in the file, so the order of writes and the thread they run on
 * matter. The last test runs a whole window and follows the remembered folder through saving and
 * inserting.
 */
#include "desktop/app/desktop_documents.h"
#include "desktop/app/startup.h"
#include "desktop/features/media/media_commands.h"
#include "desktop/features/properties/object_actions.h"
#include "desktop/shared/desktop_adapters.h"
#include "desktop/shared/desktop_preferences.h"
#include "desktop/tests/desktop_support.h"
#include "desktop/tests/menu_clicks.h"
#include "desktop/tests/themed_window.h"
#include "engine/editor/editor_controller.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QSemaphore>
#include <QSettings>
#include <QThread>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTest>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>

namespace desktop_adapters_test {

using namespace pellavo::desktop;
using pellavo::desktop::apptest::awaitFuture;
using pellavo::engine::ClipboardContent;
using pellavo::engine::ClipboardPayload;

// A system clipboard another program can write to as well.
class FakeSystemClipboard final : public SystemClipboard {
public:
    // The test keeps a second pointer to this state after the clipboard has taken ownership of the
    // fake. Changing it directly stands for another program writing to the clipboard.
    struct Shared {
        QString text;
        std::optional<QByteArray> image;
    };
    explicit FakeSystemClipboard(std::shared_ptr<Shared> shared) : m_shared(std::move(shared)) {}
    // Each setter replaces the whole state, so a text removes the image and an image leaves an
    // empty text.
    void setText(const QString& text) override { *m_shared = {text, std::nullopt}; }
    void setImage(const QByteArray& bytes) override { *m_shared = {QString(), bytes}; }
    QString text() const override { return m_shared->text; }
    std::optional<QByteArray> image() const override { return m_shared->image; }

private:
    std::shared_ptr<Shared> m_shared;
};

ClipboardContent readNow(NativeClipboard& clipboard)
{
    // The callback writes into a local by reference, so this works only because read calls it
    // before returning. A callback that never came would leave the default content.
    ClipboardContent out;
    clipboard.read([&](ClipboardContent c) { out = std::move(c); });
    return out;
}

TEST(NativeClipboard, TextOfOnlySpacesPutsTheEmptyText)
{
    auto shared = std::make_shared<FakeSystemClipboard::Shared>();
    shared->text = QStringLiteral("before");
    NativeClipboard clipboard(std::make_unique<FakeSystemClipboard>(shared));
    // The three spaces count as no text, yet the write still happens: "before" is replaced by the
    // empty string. The marker must come back too, so an empty text on the clipboard is still
    // recognised as the editor's own write.
    clipboard.write(ClipboardPayload{QStringLiteral("m1"), QStringLiteral("   ")});
    EXPECT_EQ(shared->text, QString());
    EXPECT_EQ(readNow(clipboard).marker, QStringLiteral("m1"));
}

TEST(NativeClipboard, ImagesAreToldApartByEveryByteNotTheirHead)
{
    // The two arrays differ in one byte at index 9000, so a fingerprint taken from the size and
    // the first 4096 bytes would treat them as equal.
    QByteArray ours(10000, 'a');
    QByteArray theirs = ours;
    theirs[9000] = 'b'; // same size, same first 4096 bytes
    EXPECT_NE(imageFingerprint(ours), imageFingerprint(theirs));
    EXPECT_EQ(imageFingerprint(ours), imageFingerprint(QByteArray(10000, 'a')));

    auto shared = std::make_shared<FakeSystemClipboard::Shared>();
    NativeClipboard clipboard(std::make_unique<FakeSystemClipboard>(shared));
    // The picture is given as a function that yields the bytes. By the time write returns, the
    // bytes themselves are on the system clipboard.
    clipboard.write(ClipboardPayload{QStringLiteral("m1"), QString(), [ours] { return std::optional(ours); }});
    ASSERT_EQ(shared->image, ours);
    // Still ours (another program put the same bytes back): the editor's own copy.
    const ClipboardContent own = readNow(clipboard);
    EXPECT_EQ(own.marker, QStringLiteral("m1"));
    // With the marker present the picture is left out, because the editor pastes its own copy and
    // not the bytes.
    EXPECT_FALSE(own.picture);
    // Another picture of the same size and head is pasted as the picture it is.
    shared->image = theirs;
    const ClipboardContent foreign = readNow(clipboard);
    // One changed byte is enough to drop the marker, and the bytes of the other program are handed
    // over in its place.
    EXPECT_FALSE(foreign.marker);
    EXPECT_EQ(foreign.picture, theirs);
}

TEST(FileDialogs, SavePathsKeepAnAllowedExtensionAndProofFoldersNumberClashes)
{
    apptest::ensureGuiApp();
    // An allowed extension is matched without regard to case and the path is kept as written. An
    // extension from the second list is kept as well; only a name with neither gets the default
    // one.
    EXPECT_EQ(withAllowedExtension("/d/Deck.PPTX", "pptx", {}), QStringLiteral("/d/Deck.PPTX"));
    EXPECT_EQ(withAllowedExtension("/d/Deck.odp", "pptx", {"odp"}), QStringLiteral("/d/Deck.odp"));
    EXPECT_EQ(withAllowedExtension("/d/Deck", "pptx", {"odp"}), QStringLiteral("/d/Deck.pptx"));

    QTemporaryDir dir;
    const QString saves = dir.filePath("saves");
    const QString opens = dir.filePath("opens");
    QDir().mkpath(opens);
    // The names are created out of order and with mixed case, so the results below show that the
    // list is sorted and that "ODP" matches "odp". notes.txt must be filtered out.
    for (const char* name : {"c.pptx", "a.ODP", "b.pptx", "notes.txt"}) {
        QFile f(opens + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ProofFileDialogs dialogs(opens, saves);
    // Three files match, but a single choice returns only the first in order, a.ODP. With several
    // allowed, both pptx files come back.
    EXPECT_EQ(awaitFuture(dialogs.openFiles(nullptr, {"odp", "pptx"}, false)), QStringList{opens + "/a.ODP"});
    EXPECT_EQ(awaitFuture(dialogs.openFiles(nullptr, {"pptx"}, true)),
              (QStringList{opens + "/b.pptx", opens + "/c.pptx"}));
    // The saves folder has not been created here, so saveFile must make it. Otherwise the files
    // opened for writing below would not exist and no name would clash.
    const auto first = awaitFuture(dialogs.saveFile(nullptr, "pptx", "Deck.pptx", {}));
    ASSERT_EQ(first, saves + "/Deck.pptx");
    // Opening the temporary QFile for writing creates an empty file, which is what makes the next
    // request for the same name clash.
    QFile(*first).open(QIODevice::WriteOnly);
    EXPECT_EQ(awaitFuture(dialogs.saveFile(nullptr, "pptx", "Deck.pptx", {})), saves + "/Deck 2.pptx");
    QFile(saves + "/Deck 2.pptx").open(QIODevice::WriteOnly);
    // The extension is added before the clash is looked for: "Deck" becomes Deck.pptx, that and
    // "Deck 2.pptx" are taken, so the number is 3.
    EXPECT_EQ(awaitFuture(dialogs.saveFile(nullptr, "pptx", "Deck", {})), saves + "/Deck 3.pptx");
    // A queued path is returned as it is, with no folder, extension or number applied: it stays
    // .odp although pptx was asked for.
    dialogs.nextSavePath = QStringLiteral("/x/queued.odp");
    EXPECT_EQ(awaitFuture(dialogs.saveFile(nullptr, "pptx", "Deck.pptx", {})), QStringLiteral("/x/queued.odp"));
    // An open logs how many files matched, not how many were returned, hence 3 for the single
    // choice above. A save logs whether the path came from the folder or from the queue.
    EXPECT_EQ(dialogs.log,
              (QStringList{"abrir: 3", "abrir: 2", "salvar: pasta", "salvar: pasta", "salvar: pasta", "salvar: fila"}));
}

// The system file panel that is showing, once it is there.
QFileDialog* shownPanel()
{
    QFileDialog* found = nullptr;
    // The panel appears only once events are handled, so this polls for up to 5 seconds and
    // returns null on a timeout, which the callers assert on. Hidden dialogs are passed over, so a
    // panel that was just closed isn't mistaken for the next one.
    apptest::spinUntil(
        [&] {
            found = nullptr;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* panel = qobject_cast<QFileDialog*>(w); panel && panel->isVisible())
                    found = panel;
            return found != nullptr;
        },
        5000);
    return found;
}

// Types the path into the panel's name field and presses Return, as a person would.
void choose(QFileDialog* panel, const QString& path)
{
    // This is the object name Qt gives the field in its own widget dialog; a panel drawn by the
    // platform would have no such child. The assertion leaves only this function, so a caller then
    // notices through the result it awaits.
    auto* name = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_TRUE(name);
    // A save panel starts with a suggested name, and typing without clearing would add to it.
    name->clear();
    QTest::keyClicks(name, path);
    QTest::keyClick(name, Qt::Key_Return);
}

QString shownFolder(QFileDialog* panel)
{
    // Made absolute so that it can be compared as text with the paths the tests build.
    return QDir(panel->directory()).absolutePath();
}

const QStringList kPresentations{QStringLiteral("odp"), QStringLiteral("pptx")};

TEST(FileDialogs, EachKindOfOpenPanelNamesItsOwnFiles)
{
    apptest::GuiFirst gui;
    QWidget window;
    window.show();
    NativeFileDialogs dialogs(fileDialogTexts(&window));
    // Without a title the case only demands that the panel is not called "Choose a Picture", so a
    // title set for pictures can't leak into the other kinds.
    struct Case {
        QStringList extensions;
        std::optional<QString> title;
        QString filter;
    };
    const Case cases[] = {
        {ObjectActions::pictureExtensions(), QStringLiteral("Choose a Picture"),
         QStringLiteral("Pictures (*.png *.jpg *.jpeg *.webp *.gif *.bmp)")},
        {kPresentations, std::nullopt, QStringLiteral("Presentations (*.odp *.pptx)")},
        {{QStringLiteral("pdf")}, std::nullopt, QStringLiteral("PDF document (*.pdf)")},
        {MediaCommands::extensions(), std::nullopt,
         QStringLiteral("Video and audio (*.") + MediaCommands::extensions().join(QStringLiteral(" *.")) + u')'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter.toStdString());
        // The call returns while the panel is still open, which lets the test inspect it. The
        // future completes only after the panel is closed.
        auto chosen = dialogs.openFiles(&window, c.extensions, true);
        QFileDialog* panel = shownPanel();
        ASSERT_TRUE(panel);
        EXPECT_EQ(panel->nameFilters(), QStringList{c.filter});
        if (c.title)
            EXPECT_EQ(panel->windowTitle(), *c.title);
        else
            EXPECT_NE(panel->windowTitle(), QStringLiteral("Choose a Picture"));
        // Rejecting completes the future with an empty list, and awaiting it ends this panel
        // before the next case looks for its own.
        panel->reject();
        EXPECT_TRUE(awaitFuture(chosen).isEmpty());
    }
}

TEST(FileDialogs, SaveAsListsBothFormatsAndTheChosenTypeNamesTheFile)
{
    apptest::GuiFirst gui;
    QWidget window;
    window.show();
    QTemporaryDir dir;
    NativeFileDialogs dialogs(fileDialogTexts(&window));
    // pptx is the default type and odp the additional one. The default has to come first in the
    // filter list, as the checks on the two filters require.
    auto saved = dialogs.saveFile(&window, QStringLiteral("pptx"), QStringLiteral("Plan.pptx"), {QStringLiteral("odp")},
                                  dir.path());
    QFileDialog* panel = shownPanel();
    ASSERT_TRUE(panel);
    const QStringList filters = panel->nameFilters();
    ASSERT_EQ(filters.size(), 2) << filters.join(u'|').toStdString();
    EXPECT_TRUE(filters[0].endsWith(QStringLiteral("(*.pptx)"))) << filters[0].toStdString();
    EXPECT_TRUE(filters[1].endsWith(QStringLiteral("(*.odp)"))) << filters[1].toStdString();
    // The person picks the second type in the panel's type box: the name follows it.
    auto* types = panel->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    ASSERT_TRUE(types);
    types->setCurrentIndex(1);
    // QComboBox emits activated only for a choice made by a person, not for setCurrentIndex, so
    // the signal is sent by hand.
    emit types->activated(1);
    auto* name = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_TRUE(name);
    // Only the extension follows the type: Plan.pptx becomes Plan.odp.
    EXPECT_EQ(name->text(), QStringLiteral("Plan.odp"));
    // A name typed without an extension takes the chosen type's.
    choose(panel, dir.filePath("Budget"));
    EXPECT_EQ(awaitFuture(saved), dir.filePath("Budget.odp"));
}

TEST(FileDialogs, EveryPanelStartsWhereTheLastOneOfTheRunEnded)
{
    apptest::GuiFirst gui;
    QWidget window;
    window.show();
    QTemporaryDir dir;
    for (const char* folder : {"pictures", "decks", "exports"})
        ASSERT_TRUE(QDir(dir.path()).mkpath(QString::fromLatin1(folder)));
    // The files are left empty, as the panels only hand back their paths.
    for (const char* file : {"pictures/harbour.png", "decks/plan.odp"}) {
        QFile f(dir.filePath(QString::fromLatin1(file)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // A machine may have no documents folder, and the panel then starts in the home folder. The
    // expectation is worked out the same way.
    const QString fallback = QFileInfo(documents).isDir() ? documents : QDir::homePath();
    NativeFileDialogs dialogs(fileDialogTexts(&window));
    const QStringList pictures = ObjectActions::pictureExtensions();

    // Before any panel was used: a save in the document's folder, an open in the documents folder.
    auto first = dialogs.saveFile(&window, QStringLiteral("png"), QStringLiteral("plan.png"), {}, dir.filePath("decks"));
    QFileDialog* panel = shownPanel();
    ASSERT_TRUE(panel);
    EXPECT_EQ(shownFolder(panel), dir.filePath("decks"));
    panel->reject();
    EXPECT_FALSE(awaitFuture(first));
    auto opened = dialogs.openFiles(&window, kPresentations, false);
    panel = shownPanel();
    ASSERT_TRUE(panel);
    EXPECT_EQ(shownFolder(panel), QDir(fallback).absolutePath()) << "a cancelled panel leaves nothing to remember";
    choose(panel, dir.filePath("decks/plan.odp"));
    EXPECT_EQ(awaitFuture(opened), QStringList{dir.filePath("decks/plan.odp")});

    // Open, then Insert › Picture, then an export: each starts where the one before ended.
    auto picked = dialogs.openFiles(&window, pictures, false);
    panel = shownPanel();
    ASSERT_TRUE(panel);
    EXPECT_EQ(shownFolder(panel), dir.filePath("decks")) << "the picture panel after opening a deck";
    choose(panel, dir.filePath("pictures/harbour.png"));
    EXPECT_EQ(awaitFuture(picked), QStringList{dir.filePath("pictures/harbour.png")});

    // The caller passes decks again, but the remembered folder now wins: the panel opens in
    // pictures. plan.pdf doesn't exist yet; its folder does, and that becomes the remembered one.
    auto exported = dialogs.saveFile(&window, QStringLiteral("pdf"), QStringLiteral("plan.pdf"), {}, dir.filePath("decks"));
    panel = shownPanel();
    ASSERT_TRUE(panel);
    EXPECT_EQ(shownFolder(panel), dir.filePath("pictures")) << "the export after inserting a picture";
    choose(panel, dir.filePath("exports/plan.pdf"));
    EXPECT_EQ(awaitFuture(exported), dir.filePath("exports/plan.pdf"));

    auto again = dialogs.openFiles(&window, kPresentations, false);
    panel = shownPanel();
    ASSERT_TRUE(panel);
    EXPECT_EQ(shownFolder(panel), dir.filePath("exports")) << "opening after the export";
    panel->reject();
    EXPECT_TRUE(awaitFuture(again).isEmpty());
}

TEST(DesktopPreferences, ValuesSurviveANewInstanceAndNumbersReadAsText)
{
    QTemporaryDir dir;
    // Neither config nor config/pellavo exists, so the first write has to create both.
    const QString file = dir.filePath("config/pellavo/preferences.ini");
    {
        // The block ends the first store, so the values read later can only come from the file.
        DesktopPreferences prefs(file);
        awaitFuture(prefs.setString("desktop_app_language", "japanese"));
    }
    // The folders the first write made are readable by their owner alone.
    for (const char* folder : {"config", "config/pellavo"}) {
        const auto permissions = QFileInfo(dir.filePath(folder)).permissions();
        // The mask keeps just the group and other bits, and none may be left. The owner's read bit
        // is checked separately, since a folder with no permissions at all would pass this one.
        EXPECT_EQ(permissions & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::ExeGroup |
                                 QFileDevice::ExeOther | QFileDevice::WriteGroup | QFileDevice::WriteOther),
                  QFileDevice::Permissions()) << folder;
        EXPECT_TRUE(permissions & QFileDevice::ReadOwner) << folder;
    }
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::Append));
        // Written past the store to imitate a file changed by hand. The bare 300 must be read as
        // text, and TRUE in capitals is there for the autosave check.
        f.write("desktop_sidebar_width=300\ndesktop_autosave_to_file=TRUE\n");
    }
    DesktopPreferences prefs(file);
    EXPECT_EQ(awaitFuture(prefs.getString("desktop_app_language")), QStringLiteral("japanese"));
    EXPECT_EQ(awaitFuture(prefs.getString("desktop_sidebar_width")), QStringLiteral("300"));
    EXPECT_EQ(awaitFuture(prefs.getString("missing")), std::nullopt);
    // Autosave is on only for exactly "true".
    EXPECT_FALSE(loadDocumentSettings(prefs).autosaveToFile);
    // This key was never stored, so its default, on, applies.
    EXPECT_TRUE(loadDocumentSettings(prefs).reopenLastTabs);
    awaitFuture(prefs.setString("desktop_reopen_last_tabs", "false"));
    awaitFuture(prefs.setString("desktop_autosave_to_file", "true"));
    // Autosave is the first value and reopening the second; both are now the opposite of what was
    // loaded above.
    EXPECT_EQ(loadDocumentSettings(prefs), (DocumentSettingsValues{true, false}));
}

// What the file on disk holds for a key, read past any store of the program.
std::optional<QString> onDisk(const QString& file, const QString& key)
{
    const QSettings settings(file, QSettings::IniFormat);
    const QVariant value = settings.value(key);
    // An invalid variant means the key is absent, which is kept apart from a key stored with an
    // empty text.
    return value.isValid() ? std::optional<QString>(value.toString()) : std::nullopt;
}

TEST(DesktopPreferences, ASlowDiskHoldsNoSettingAndLaterValuesGoInOneWrite)
{
    // The writing thread is told from the interface thread, which the application names.
    apptest::ensureGuiApp();
    QTemporaryDir dir;
    const QString file = dir.filePath("config/pellavo/preferences.ini");
    // The disk answers only when the test lets it.
    QSemaphore disk;
    std::atomic<int> writes = 0;
    std::atomic<bool> onInterfaceThread = false;
    // The hook runs ahead of each write to the file. On the interface thread it records the
    // mistake and doesn't wait, and elsewhere it waits at most 10 seconds, so a failure shows up
    // as a failed check and not as a hang.
    DesktopPreferences prefs(file, [&] {
        ++writes;
        if (QThread::currentThread() == QCoreApplication::instance()->thread())
            onInterfaceThread = true;
        else
            disk.tryAcquire(1, 10000);
    });
    const QString key = QStringLiteral("desktop_window_bounds");
    const auto bounds = [](int x) { return QStringLiteral(R"({"x":%1,"y":20,"width":800,"height":600})").arg(x); };

    QElapsedTimer held;
    held.start();
    std::vector<pellavo::model::Future<void>> written;
    // The first value starts a write that blocks on the semaphore, and the 29 behind it collect.
    // Waiting for the disk even once would take 10 seconds and break the limit of 2 below.
    for (int x = 0; x < 30; ++x)
        written.push_back(prefs.setString(key, bounds(x)));
    EXPECT_LT(held.elapsed(), 2000) << "a frame change waited for the disk";
    EXPECT_FALSE(onInterfaceThread) << "the file was written on the interface thread";
    EXPECT_FALSE(written.front().isDone());
    // Reads answer at once with the last value while the disk is busy.
    EXPECT_EQ(prefs.read(key), bounds(29));
    EXPECT_EQ(onDisk(file, key), std::nullopt);

    // One permit is for the write under way and one for the single write that carries the rest.
    disk.release(2);
    for (const auto& future : written)
        awaitFuture(future);
    // The first write, then every value set behind it in one more.
    EXPECT_EQ(writes, 2);
    EXPECT_EQ(onDisk(file, key), bounds(29));
    // A new store has nothing in memory, so this proves that the file can be read back.
    EXPECT_EQ(DesktopPreferences(file).read(key), bounds(29));
}

TEST(DesktopPreferences, ValuesStillWaitingAreWrittenWhenTheStoreGoes)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("preferences.ini");
    {
        DesktopPreferences prefs(file);
        // The first write is under way; the second waits for it, and the store goes
        // before the event loop turns again (the program quitting right after a move).
        (void)prefs.setString("desktop_sidebar_width", "300");
        (void)prefs.setString("desktop_window_bounds", R"({"x":1,"y":2,"width":700,"height":500})");
    }
    // Neither future was awaited, so both values can be in the file only if the destructor
    // finishes the pending writes before it returns.
    EXPECT_EQ(onDisk(file, "desktop_sidebar_width"), QStringLiteral("300"));
    EXPECT_EQ(onDisk(file, "desktop_window_bounds"), QStringLiteral(R"({"x":1,"y":2,"width":700,"height":500})"));
}

TEST(DesktopPreferences, AFailedWriteFailsItsFutureAndKeepsTheValueToRead)
{
    QTemporaryDir dir;
    // The folder the file would go in is a file: nothing can be written there.
    QFile blocker(dir.filePath("config"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    DesktopPreferences prefs(dir.filePath("config/preferences.ini"));
    // The error of the writing thread travels through the future and is thrown where it is
    // awaited.
    EXPECT_THROW(awaitFuture(prefs.setString("desktop_app_language", "german")), std::runtime_error);
    // A failed write doesn't roll the value back, so the setting still applies while this store
    // lives.
    EXPECT_EQ(prefs.read("desktop_app_language"), QStringLiteral("german"));
}

TEST(DesktopDocuments, RequestsWaitForTheOpenerInOrderAndEmptyOnesAreIgnored)
{
    DesktopDocuments documents;
    documents.requestOpen({"/a.pptx"});
    // An empty request must not take a place in the queue: four calls leave three waiting.
    documents.requestOpen({});
    documents.requestOpen({"/b.odp", "/c.pptx"});
    documents.requestOpen({"/d.pptx"});
    EXPECT_EQ(documents.waiting().size(), 3u);
    std::vector<QStringList> opened;
    // Installing the opener hands over the waiting requests at once, one call for each, so the two
    // paths of the second stay together. Later requests go straight to the opener.
    documents.installOpener([&](const QStringList& paths) { opened.push_back(paths); });
    documents.requestOpen({"/e.pptx"});
    EXPECT_EQ(opened, (std::vector<QStringList>{{"/a.pptx"}, {"/b.odp", "/c.pptx"}, {"/d.pptx"}, {"/e.pptx"}}));
    EXPECT_TRUE(documents.waiting().empty());
}

// Where the window's own panels open, chosen as a person chooses them: Save As
// of a deck opens in the deck's folder even when a picture was just taken from
// another one; other panels start where the last one ended. The panels are made
// before the window, which is handed them, and go after it.
struct NativeHolder {
    // Held in a base listed ahead of WorkspaceWindow, so the pointer exists when the callback
    // given to that constructor assigns it. A member of NativePanels would be constructed only
    // after the window base, and destroyed before it.
    std::unique_ptr<NativeFileDialogs> native;
};

struct NativePanels : NativeHolder, apptest::WorkspaceWindow {
    NativePanels()
        : apptest::WorkspaceWindow(true, QSize(1200, 800), [this](PellavoWindow::Services& services) {
            // The window gets a plain pointer through services; ownership stays with native.
            native = std::make_unique<NativeFileDialogs>(fileDialogTexts(&host));
            services.fileDialogs = native.get();
        })
    {
    }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers)
    {
        // Keys go to the focused widget when it lies inside this window. With no focus, or focus
        // elsewhere, the window itself receives them, so a shortcut still arrives.
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus && window->isAncestorOf(focus) ? focus : window, key, modifiers);
        QCoreApplication::processEvents();
    }
};

TEST(FilePanelFolders, SaveAsOfADeckOpensInItsFolderAfterAPictureFromAnother)
{
    NativePanels w;
    for (const char* folder : {"decks", "pictures", "exports"})
        ASSERT_TRUE(QDir().mkpath(w.path(QString::fromLatin1(folder))));
    const QString picture = w.path(QStringLiteral("pictures/harbour.png"));
    // A real image is needed, because this file is inserted into the deck and not just named.
    QImage pixels(40, 30, QImage::Format_RGB32);
    pixels.fill(Qt::darkCyan);
    ASSERT_TRUE(pixels.save(picture));

    // A deck saved into its folder through Save As.
    TabEditor& tab = w.newDeck();
    w.press(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    QFileDialog* panel = shownPanel();
    ASSERT_TRUE(panel);
    choose(panel, w.path(QStringLiteral("decks/plan.odp")));
    // Closing the panel only starts the save. The deck has a folder to return to once its path is
    // set, so the test waits for that and for the clean state before going on.
    pellavo::desktop::apptest::spinUntil([&] { return tab.session().path() && tab.session().status() == pellavo::core::SaveStatus::clean; }, 20000);

    // Insert › Picture… from the pictures folder.
    apptest::chooseFromMenuBar(*w.window, QStringLiteral("Insert"), {QStringLiteral("Picture…")});
    panel = shownPanel();
    ASSERT_TRUE(panel);
    choose(panel, picture);
    // The insertion has finished when one object is selected. Its panel has by then made pictures
    // the remembered folder.
    pellavo::desktop::apptest::spinUntil([&] { return tab.controller().selection().value().ids.size() == 1; }, 20000);

    // File › Save As…: the deck's folder, not the picture's.
    apptest::chooseFromMenuBar(*w.window, QStringLiteral("File"), {QStringLiteral("Save As…")});
    panel = shownPanel();
    ASSERT_TRUE(panel);
    // The remembered folder is pictures, so decks can only come from the path of the deck itself.
    EXPECT_EQ(shownFolder(panel), w.path(QStringLiteral("decks"))) << "Save As after a picture was inserted";
    panel->reject();

    // Another panel still starts where the last one ended.
    apptest::chooseFromMenuBar(*w.window, QStringLiteral("Insert"), {QStringLiteral("Picture…")});
    panel = shownPanel();
    ASSERT_TRUE(panel);
    // The cancelled Save As was showing decks but must not be remembered, so the folder is still
    // that of the picture.
    EXPECT_EQ(shownFolder(panel), w.path(QStringLiteral("pictures"))) << "a picture panel after a cancelled Save As";
    panel->reject();
}

} // namespace desktop_adapters_test
