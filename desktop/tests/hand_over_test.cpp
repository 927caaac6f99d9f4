// The program itself, started twice on fresh folders: the second launch hands
// its file to the first, or shows the already-running screen when the first
// does not answer.
#include "desktop/tests/desktop_support.h"
#include "model/tests/child_signal.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

namespace hand_over_test {

struct Launches {
    Launches()
    {
        env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_DATA_HOME", dir.filePath("data"));
        env.insert("XDG_CACHE_HOME", dir.filePath("cache"));
        env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
    }
    ~Launches()
    {
        for (QProcess* p : processes) {
            if (p->state() != QProcess::NotRunning) {
                (void)pellavo::test::signalChild(*p, SIGCONT);
                p->kill();
                p->waitForFinished(5000);
            }
            delete p;
        }
    }
    QProcess* launch(const QStringList& arguments)
    {
        auto* p = new QProcess;
        p->setProcessEnvironment(env);
        p->setProgram(PELLAVO_PROGRAM);
        p->setArguments(arguments);
        p->start();
        processes.push_back(p);
        return p;
    }
    QString dataFile(const QString& name) const { return dir.filePath("data/pellavo/" + name); }
    QString openTabs() const
    {
        QFile f(dataFile("session.json"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    // Waits until the first instance answers a launch without files (its inbox runs).
    bool firstAnswers()
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 60000) {
            if (QFile::exists(dataFile("instance.lock"))) {
                QProcess* probe = launch({});
                if (probe->waitForFinished(8000) && probe->exitStatus() == QProcess::NormalExit
                    && probe->exitCode() == 0)
                    return true;
            }
            QThread::msleep(200);
        }
        return false;
    }

    QTemporaryDir dir;
    QProcessEnvironment env;
    std::vector<QProcess*> processes;
};

TEST(HandOver, ASecondLaunchHandsItsFileOverOrShowsTheAlreadyRunningScreen)
{
    const QString corpus = QStringLiteral(PELLAVO_SHARED_DATA "/pptx-corpus/features__steps__test_files__minimal.pptx");
    if (!QFile::exists(corpus))
        GTEST_SKIP() << "the shared corpus is absent";
    Launches l;
    const QString deck = l.dir.filePath("handed.pptx");
    const QString own = l.dir.filePath("first.pptx");
    ASSERT_TRUE(QFile::copy(corpus, deck));
    ASSERT_TRUE(QFile::copy(corpus, own));
    QProcess* first = l.launch({own});
    ASSERT_TRUE(first->waitForStarted());
    ASSERT_TRUE(l.firstAnswers()) << first->readAllStandardError().toStdString();

    QProcess* second = l.launch({deck});
    ASSERT_TRUE(second->waitForFinished(8000));
    EXPECT_EQ(second->exitCode(), 0);
    QElapsedTimer clock;
    clock.start();
    while (!l.openTabs().contains("handed.pptx") && clock.elapsed() < 20000)
        QThread::msleep(100);
    // It opens beside the first's own deck and becomes the active tab.
    const QJsonObject tabs = QJsonDocument::fromJson(l.openTabs().toUtf8()).object();
    const QJsonArray paths = tabs.value("abas").toArray();
    ASSERT_EQ(paths.size(), 2) << l.openTabs().toStdString();
    EXPECT_TRUE(paths.at(0).toString().endsWith("first.pptx"));
    EXPECT_TRUE(paths.at(tabs.value("ativa").toInt(-1)).toString().endsWith("handed.pptx"))
        << l.openTabs().toStdString();

    // A first instance that does not answer: after 3 s the second stays on screen.
    ASSERT_TRUE(pellavo::test::signalChild(*first, SIGSTOP));
    QProcess* third = l.launch({deck});
    ASSERT_TRUE(third->waitForStarted());
    // It waits 3 s for an answer after its own start, which a loaded machine can
    // make much longer: the wait is for its report, while it keeps running.
    third->setReadChannel(QProcess::StandardError);
    QString said;
    QElapsedTimer waited;
    waited.start();
    const QString report = QStringLiteral("instância: a instância aberta não respondeu");
    while (!said.contains(report) && third->state() == QProcess::Running && waited.elapsed() < 30000) {
        third->waitForReadyRead(100);
        said += QString::fromUtf8(third->readAllStandardError());
    }
    EXPECT_TRUE(said.contains(report)) << said.toStdString();
    EXPECT_GE(waited.elapsed(), 2900) << "it gave up before its 3 s";
    EXPECT_FALSE(third->waitForFinished(1000)) << "it did not stay on screen";
    EXPECT_EQ(third->state(), QProcess::Running);
    // Its request was taken back, so the first never opens it late.
    EXPECT_TRUE(QDir(l.dir.filePath("data/pellavo/inbox")).entryList({"*.open"}, QDir::Files).isEmpty());
    (void)pellavo::test::signalChild(*first, SIGCONT);
}

} // namespace hand_over_test
