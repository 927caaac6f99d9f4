// What the application tests share: one QApplication (made before any test
// builds a widget or a session), waiting on futures and conditions while the
// event loop runs, and the surroundings of the program started on its own.
#pragma once

#include "formats/actor/pptx_codec.h"
#include "model/base/future.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QProcessEnvironment>
#include <QScrollArea>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <vector>

namespace pellavo::desktop::apptest {

inline QApplication* ensureGuiApp()
{
    static int argc = 1;
    static char name[] = "pellavo_app_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        formats::installFormatCodecs();
        return qobject_cast<QApplication*>(QCoreApplication::instance()) ? nullptr : new QApplication(argc, argv);
    }();
    return app ? app : qobject_cast<QApplication*>(QCoreApplication::instance());
}

// The environment of the program started by a test: this one's, on the platform
// plugin given, with its data, cache, settings and runtime folders inside `folder`.
inline QProcessEnvironment programEnvironment(const QString& folder, const QString& platform)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", platform);
    env.insert("XDG_DATA_HOME", folder + "/data");
    env.insert("XDG_CACHE_HOME", folder + "/cache");
    env.insert("XDG_CONFIG_HOME", folder + "/config");
    const QString runtime = folder + "/runtime";
    env.insert("XDG_RUNTIME_DIR", runtime);
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return env;
}

// A base listed before fixtures that would make a plain QCoreApplication.
struct GuiFirst {
    GuiFirst() { ensureGuiApp(); }
};

// Runs the event loop until `done` holds; the deadline only stops a hung test.
template <class Done>
void spinUntil(Done done, int ms = 60000)
{
    ensureGuiApp();
    const QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            throw std::runtime_error("the condition did not come true");
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    }
    QCoreApplication::processEvents();
}

// How many pixels of a band of the widget, as it paints now, stand apart from the
// band's first pixel (the paper behind): ink drawn there.
inline int inkIn(QWidget& widget, const QRect& band)
{
    QCoreApplication::processEvents();
    const QImage image = widget.grab().toImage().copy(band);
    const QColor paper = image.pixelColor(0, 0);
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - paper.red()) + std::abs(c.green() - paper.green())
                    + std::abs(c.blue() - paper.blue())
                > 60)
                ++count;
        }
    return count;
}

// The longest a timer of intervalMs on this thread's event loop fired past its time
// over ms with nothing else asked of the loop: what the machine gives a test at
// the moment. A bound on how soon the window answers is judged against it, not
// against how fast a machine should be.
inline qint64 idleLateness(int ms = 300, int intervalMs = 10)
{
    ensureGuiApp();
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 worst = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(intervalMs);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        worst = std::max(worst, now - last - intervalMs);
        last = now;
    });
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    tick.start();
    loop.exec();
    return worst;
}

// Each live thread of this process with that name: its processor time, in clock
// ticks, and whether it is running (or ready to) rather than waiting.
struct ThreadStat {
    long ticks = 0;
    bool running = false;
};
inline std::map<QString, ThreadStat> threadStats(const QByteArray& name)
{
    std::map<QString, ThreadStat> stats;
    for (const QString& task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(task));
        if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != name || !stat.open(QIODevice::ReadOnly))
            continue;
        // The state, then utime and stime as the 14th and 15th fields, counted after the name's ")".
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 12)
            stats[task] = ThreadStat{fields[11].toLong() + fields[12].toLong(), fields[0] == "R"};
    }
    return stats;
}

// Whether every thread of those names waits, its processor time unchanged over a
// moment: work of theirs has ended, however busy the machine.
inline bool threadsIdle(const std::vector<QByteArray>& names)
{
    std::map<QString, ThreadStat> first;
    for (const QByteArray& name : names)
        first.merge(threadStats(name));
    QTest::qWait(5);
    for (const QByteArray& name : names)
        for (const auto& [thread, stat] : threadStats(name)) {
            const auto was = first.find(thread);
            if (stat.running || was == first.end() || was->second.running || was->second.ticks != stat.ticks)
                return false;
        }
    return true;
}

// A round of Tab presses from `start` until the focus is back on it, at most `most`.
// Each stop reads "Class name"; an empty stop is a scrolling area or its viewport,
// which takes the focus and shows nothing; an outside stop is not in `within`.
struct TabRound {
    QStringList visited;
    QStringList empty;
    QStringList outside;
    bool back = false;
};

inline TabRound walkTab(QWidget* start, const QWidget* within, int most = 200)
{
    TabRound round;
    start->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < most && !round.back; ++i) {
        QWidget* from = QApplication::focusWidget();
        QTest::keyClick(from ? from : start, Qt::Key_Tab);
        QWidget* now = QApplication::focusWidget();
        if (!now)
            break;
        const QString stop = QString::fromLatin1(now->metaObject()->className()) + QLatin1Char(' ') + now->objectName();
        round.visited << stop;
        const auto* area = now->parentWidget() ? qobject_cast<QAbstractScrollArea*>(now->parentWidget()) : nullptr;
        if (qobject_cast<QScrollArea*>(now) || (area && area->viewport() == now))
            round.empty << stop;
        if (!within->isAncestorOf(now) && now != within)
            round.outside << stop;
        round.back = now == start;
    }
    return round;
}

// Success when the round came back to its start through controls only, inside.
inline ::testing::AssertionResult wentRoundThroughControls(const TabRound& round)
{
    const QString visited = round.visited.join(QStringLiteral(", "));
    if (!round.back)
        return ::testing::AssertionFailure() << "never back at the start: " << visited.toStdString();
    if (!round.empty.isEmpty())
        return ::testing::AssertionFailure() << "empty stops " << round.empty.join(u',').toStdString() << " in "
                                             << visited.toStdString();
    if (!round.outside.isEmpty())
        return ::testing::AssertionFailure() << "left for " << round.outside.join(u',').toStdString() << " in "
                                             << visited.toStdString();
    return ::testing::AssertionSuccess();
}

template <class T>
T awaitFuture(const model::Future<T>& future)
{
    spinUntil([&] { return future.isDone(); });
    if (auto error = future.error())
        std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>)
        return *future.value();
}

} // namespace pellavo::desktop::apptest
