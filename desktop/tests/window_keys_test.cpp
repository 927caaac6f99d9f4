// The program itself under a private X server with a window manager, driven by
// real key events: the window's shortcuts keep working after a copy opens in a new
// tab and after a dialog that wrote a file closes, without a click in between.
#include "core/documents/app_data_dirs.h"
#include "core/documents/recovery_store.h"
#include "desktop/tests/desktop_support.h"
#include "formats/actor/document_actor.h"
#include "formats/actor/pptx_codec.h"
#include "formats/package/package.h"
#include "formats/zip/byte_source.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>

namespace window_keys_test {

bool waitUntil(const std::function<bool()>& done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        QThread::msleep(100);
    }
    return true;
}

// Xvfb, openbox and the program on fresh folders; xdotool types as a person would.
class Desktop {
public:
    ~Desktop()
    {
        for (QProcess* p : {&m_app, &m_wm, &m_x}) {
            if (p->state() != QProcess::NotRunning) {
                p->terminate();
                if (!p->waitForFinished(3000)) {
                    p->kill();
                    p->waitForFinished(3000);
                }
            }
        }
    }

    static bool available()
    {
        for (const char* tool : {"Xvfb", "openbox", "xdotool"})
            if (QStandardPaths::findExecutable(tool).isEmpty())
                return false;
        return true;
    }

    // The server names its own free display, so runs beside each other never race.
    bool start()
    {
        m_x.start("Xvfb", {"-displayfd", "1", "-noreset", "-screen", "0", "1920x1080x24", "-nolisten", "tcp"});
        if (!m_x.waitForStarted(5000))
            return false;
        QByteArray said;
        if (!waitUntil(
                [&] {
                    m_x.waitForReadyRead(100);
                    said += m_x.readAllStandardOutput();
                    return said.contains('\n') || m_x.state() == QProcess::NotRunning;
                },
                10000)
            || !said.contains('\n'))
            return false;
        const QString display = ":" + QString::fromLatin1(said).trimmed();
        m_env = pellavo::desktop::apptest::programEnvironment(m_dir.path(), "xcb");
        m_env.insert("DISPLAY", display);
        m_wm.setProcessEnvironment(m_env);
        m_wm.start("openbox", {});
        if (!m_wm.waitForStarted(5000))
            return false;
        QThread::msleep(500); // it takes the screen before the program maps its window
        return true;
    }

    QString folder() const { return m_dir.path(); }

    // Starts the program on a deck and waits for its window to draw.
    bool launch(const QString& deck)
    {
        m_app.setProcessEnvironment(m_env);
        m_app.setProcessChannelMode(QProcess::MergedChannels);
        m_app.setWorkingDirectory(m_dir.path());
        m_app.start(PELLAVO_PROGRAM, {deck});
        if (!m_app.waitForStarted(5000))
            return false;
        if (!waitUntil([this] { return windows().contains("Pellavo"); }, 30000))
            return false;
        return waitForIdle(30000); // its first frames drawn
    }

    // Output of xdotool, or a null string when it failed.
    QString xdotool(const QStringList& arguments) const
    {
        QProcess p;
        p.setProcessEnvironment(m_env);
        p.start("xdotool", arguments);
        if (!p.waitForFinished(10000) || p.exitCode() != 0)
            return {};
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    void key(const QString& keys) const
    {
        (void)xdotool({"key", "--delay", "60", keys});
        QThread::msleep(300);
    }
    void type(const QString& text) const
    {
        (void)xdotool({"type", "--delay", "40", text});
        QThread::msleep(300);
    }
    // The names of the visible top-level windows.
    QStringList windows() const
    {
        const QString out = xdotool({"search", "--onlyvisible", "--name", ".", "getwindowname", "%@"});
        return out.split('\n', Qt::SkipEmptyParts);
    }
    // A window of the program's other than the main one: a file dialog.
    bool dialogShows() const { return windows().size() > 1; }
    // A dialog that shows has also been given the focus by the window manager. The
    // wait ends as soon as it shows; its bound is for a loaded machine or a
    // sanitizer's build, whose first file dialog can take many seconds.
    bool waitForDialog(bool shown, int ms = 20000) const
    {
        const bool done = waitUntil([&] { return dialogShows() == shown; }, ms);
        if (done && shown)
            QThread::msleep(700);
        return done;
    }
    // Waits until the program has settled: its interface thread asleep and the
    // process's processor time grown by at most a tick in each of five samples
    // 100 ms apart. Then what a key answers shows, however long a loaded machine
    // took to draw it; a program that is only waiting for the processor is not
    // asleep, and so not taken for settled.
    bool waitForIdle(int ms = 20000) const
    {
        const auto sample = [this]() -> std::optional<std::pair<char, long long>> {
            QFile f(QStringLiteral("/proc/%1/stat").arg(m_app.processId()));
            if (!f.open(QIODevice::ReadOnly))
                return std::nullopt;
            const QByteArray line = f.readAll();
            // After "pid (name) ": the state, then utime and stime as the 12th and 13th.
            const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
            if (fields.size() < 13 || fields[0].isEmpty())
                return std::nullopt;
            return std::pair(fields[0].at(0), fields[11].toLongLong() + fields[12].toLongLong());
        };
        QElapsedTimer clock;
        clock.start();
        auto last = sample();
        int quiet = 0;
        while (last && clock.elapsed() < ms) {
            QThread::msleep(100);
            const auto now = sample();
            if (!now)
                return false;
            quiet = now->first == 'S' && now->second - last->second <= 1 ? quiet + 1 : 0;
            last = now;
            if (quiet >= 5)
                return true;
        }
        return false;
    }
    int openTabs() const
    {
        QFile f(m_dir.filePath("data/pellavo/session.json"));
        if (!f.open(QIODevice::ReadOnly))
            return 0;
        return int(QJsonDocument::fromJson(f.readAll()).object().value("abas").toArray().size());
    }
    QString log() { return QString::fromUtf8(m_app.readAll()); }
    // The X server goes away under the program, as at a logout or a crash of the server.
    void stopDisplay()
    {
        m_x.kill();
        m_x.waitForFinished(5000);
    }
    // Whether the program ended within `ms`.
    bool ended(int ms) { return m_app.state() == QProcess::NotRunning || m_app.waitForFinished(ms); }

private:
    QTemporaryDir m_dir;
    QProcessEnvironment m_env;
    QProcess m_x;
    QProcess m_wm;
    QProcess m_app;
};

class WindowKeys : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString corpus = QStringLiteral(PELLAVO_SHARED_DATA "/pptx-corpus/tests__test_files__test.pptx");
        if (!QFile::exists(corpus))
            GTEST_SKIP() << "the shared corpus is absent";
        if (!Desktop::available())
            GTEST_SKIP() << "Xvfb, openbox or xdotool is missing";
        if (!desktop.start())
            GTEST_SKIP() << "no X server could start";
        deck = desktop.folder() + "/deck.pptx";
        ASSERT_TRUE(QFile::copy(corpus, deck));
        ASSERT_TRUE(desktop.launch(deck)) << desktop.log().toStdString();
    }

    // Ctrl+O at once shows the open dialog, which Escape closes again.
    void expectOpenWorks(const char* after)
    {
        ASSERT_FALSE(desktop.dialogShows());
        desktop.key("ctrl+o");
        EXPECT_TRUE(desktop.waitForDialog(true, 5000)) << "Ctrl+O did nothing " << after;
        desktop.key("Escape");
        EXPECT_TRUE(desktop.waitForDialog(false));
    }

    Desktop desktop;
    QString deck;
};

TEST_F(WindowKeys, ShortcutsWorkAtOnceInACopyOpenedInANewTab)
{
    desktop.key("ctrl+shift+s");
    ASSERT_TRUE(desktop.waitForDialog(true)) << "no save dialog";
    desktop.type(desktop.folder() + "/copy.odp");
    desktop.key("Return");
    ASSERT_TRUE(desktop.waitForDialog(false)) << desktop.windows().join(", ").toStdString();
    // The question in the window: its default answer saves a copy that opens beside.
    ASSERT_TRUE(desktop.waitForIdle()) << "the program did not settle after the save dialog";
    desktop.key("Return");
    ASSERT_TRUE(waitUntil([&] { return desktop.openTabs() == 2; }, 20000)) << desktop.log().toStdString();
    EXPECT_TRUE(QFile::exists(desktop.folder() + "/copy.odp"));
    ASSERT_TRUE(desktop.waitForIdle()) << "the program did not settle after the copy opened";
    expectOpenWorks("in the copy's new tab");
}

TEST_F(WindowKeys, ShortcutsWorkAtOnceAfterTheExportDialogsClose)
{
    // File › Export › PDF… through the menu bar's keys.
    desktop.key("F10");
    for (int i = 0; i < 10; ++i)
        desktop.key("Down");
    desktop.key("Right");
    desktop.key("Return");
    ASSERT_TRUE(desktop.waitForIdle()) << "the program did not settle after the menu";
    desktop.key("Return");
    ASSERT_TRUE(desktop.waitForDialog(true)) << "the export asked for no file";
    desktop.type(desktop.folder() + "/out.pdf");
    desktop.key("Return");
    ASSERT_TRUE(desktop.waitForDialog(false)) << desktop.windows().join(", ").toStdString();
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(desktop.folder() + "/out.pdf"); }, 20000));
    ASSERT_TRUE(desktop.waitForIdle()) << "the program did not settle after the export";
    expectOpenWorks("after the export");
}

// A save draws the file's preview with the pictures the window shows, not with
// their grey placeholders.
// A logout, or an X server that crashed or stopped, takes the display from
// under the program, which Qt then ends at once: the edit made just before,
// long before any copy was due, is offered at the next start all the same.
TEST_F(WindowKeys, TheEditsBeforeTheDisplayWentAwayAreOfferedAtTheNextStart)
{
    const pellavo::core::AppDataDirs dirs{desktop.folder() + "/data/pellavo", desktop.folder() + "/cache/pellavo"};
    pellavo::formats::installFormatCodecs();
    const auto slidesOf = [](const QString& path) {
        auto reader = pellavo::formats::DocumentActor::spawn();
        return reader->open(path).result.get().presentation.slides().size();
    };
    const size_t slides = slidesOf(deck);
    desktop.key("ctrl+m");
    ASSERT_TRUE(desktop.waitForIdle()) << "the program did not settle after the new slide";
    ASSERT_TRUE(pellavo::core::RecoveryStore::scan(dirs, {}).empty()) << "a copy came before the display went";

    desktop.stopDisplay();
    ASSERT_TRUE(desktop.ended(10000)) << "the program outlived its display";
    const auto offers = pellavo::core::RecoveryStore::scan(dirs, {});
    ASSERT_EQ(offers.size(), 1u) << "no recovery copy of the edit: " << desktop.log().toStdString();
    EXPECT_EQ(offers.front()->record.title, QStringLiteral("deck.pptx"));
    EXPECT_GE(offers.front()->record.changes, 1);
    const auto rebuilt = pellavo::core::RecoveryCandidate::rebuildNow(offers.front()->folder, offers.front()->record,
                                                                       desktop.folder() + "/rebuilt", std::nullopt);
    EXPECT_EQ(slidesOf(rebuilt.path), slides + 1) << "the new slide is not in the copy";
}

TEST(WindowSave, TheSavedFilesPreviewShowsThePictureOfItsFirstSlide)
{
    const QString corpus =
        QStringLiteral(PELLAVO_SHARED_DATA "/odp-corpus/features__steps__test_files__ph-populated-placeholders.odp");
    if (!QFile::exists(corpus))
        GTEST_SKIP() << "the shared corpus is absent";
    if (!Desktop::available())
        GTEST_SKIP() << "Xvfb, openbox or xdotool is missing";
    Desktop desktop;
    if (!desktop.start())
        GTEST_SKIP() << "no X server could start";
    const QString deck = desktop.folder() + "/pictures.odp";
    ASSERT_TRUE(QFile::copy(corpus, deck));
    QFile::setPermissions(deck, QFile::ReadOwner | QFile::WriteOwner);
    ASSERT_TRUE(desktop.launch(deck)) << desktop.log().toStdString();
    // Slide 1 is one photograph; once the window has drawn it, a new slide after
    // it and a save in place.
    ASSERT_TRUE(desktop.waitForIdle()) << "the program did not settle after opening";
    const QDateTime before = QFileInfo(deck).lastModified();
    desktop.key("ctrl+m");
    ASSERT_TRUE(desktop.waitForIdle());
    desktop.key("ctrl+s");
    ASSERT_TRUE(waitUntil([&] { return QFileInfo(deck).lastModified() != before; }, 20000)) << "nothing was saved";
    ASSERT_TRUE(desktop.waitForIdle());

    const auto package = pellavo::formats::Package::open(pellavo::formats::FileByteSource::open(deck));
    const QImage preview = QImage::fromData(package.readBytes(u"Thumbnails/thumbnail.png"));
    ASSERT_FALSE(preview.isNull());
    // The photograph is a sixth of the slide, much of it in warm colours; its
    // placeholder is grey.
    int coloured = 0;
    for (int y = 0; y < preview.height(); ++y)
        for (int x = 0; x < preview.width(); ++x) {
            const QColor c = preview.pixelColor(x, y);
            coloured += std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}) > 60;
        }
    EXPECT_GT(coloured, preview.width() * preview.height() / 25);
}

} // namespace window_keys_test
