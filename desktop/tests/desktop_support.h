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
#include <atomic>
#include <chrono>
#include <ctime>
#include <string>
#include <utility>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include <sys/syscall.h>
#include <unistd.h>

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

// A click as a person's: on the widget's window at the widget's middle, which the
// window gives to whatever shows there (a dialog over the widget takes it).
inline void clickWhereShown(QWidget* widget)
{
    QWidget* top = widget->window();
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, widget->mapTo(top, widget->rect().center()));
}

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

// Whether `change` has the shown widget painted again within a second. A grab
// draws afresh whatever was scheduled, so it cannot tell a change the window
// never redraws.
inline bool repaintsAfter(QWidget* widget, const std::function<void()>& change)
{
    struct Paints final : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            count += event->type() == QEvent::Paint ? 1 : 0;
            return false;
        }
    } paints;
    QCoreApplication::processEvents(); // what was due already
    widget->installEventFilter(&paints);
    change();
    const QDeadlineTimer deadline(1000);
    while (paints.count == 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    widget->removeEventFilter(&paints);
    return paints.count > 0;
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

// A thread's processor time: in clock ticks, and in nanoseconds as the scheduler
// counts it (up to one scheduler tick behind for a thread that is running); the
// time it was ready to run but waited on a run queue for a processor (what a busy
// machine adds), and whether it is running (or ready to) rather than waiting.
struct ThreadStat {
    long ticks = 0;
    qint64 ranNs = 0;
    qint64 queuedNs = 0;
    bool running = false;
};

// The thread whose folder under /proc that is ("/proc/thread-self" for the one
// asking); nothing once it has ended.
inline std::optional<ThreadStat> threadStatIn(const QString& folder)
{
    QFile stat(folder + QStringLiteral("/stat"));
    QFile schedstat(folder + QStringLiteral("/schedstat"));
    if (!stat.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The state, then utime and stime as the 14th and 15th fields, counted after the name's ")".
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() <= 12)
        return std::nullopt;
    ThreadStat result{fields[11].toLong() + fields[12].toLong(), 0, 0, fields[0] == "R"};
    if (schedstat.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> times = schedstat.readAll().trimmed().split(' ');
        result.ranNs = times.value(0).toLongLong();
        result.queuedNs = times.value(1).toLongLong();
    }
    return result;
}

// How this thread's event loop answered while `during` ran on it and for the rest
// of ms after it began, as a timer of intervalMs saw it. Each gap between two ticks
// is split into the program's own part, which a busy machine does not stretch:
// processor time the thread worked, and time it was blocked past the tick's due
// time (on a lock, a worker, a file: the loop's own wait ends when the tick is
// due); and the machine's part, the time it kept the thread waiting for a
// processor, and the time it waited for pages of its own code or data to come
// from the disk (a page fault), or for its address space in a call that maps
// memory (brk, mmap: the kernel finding pages under another process's memory
// pressure), which a busy disk and busy memory stretch as a busy processor
// stretches the queue; and the time none of its threads ran at all, neither
// this one nor the one watching it (the host had taken the processors). A
// bound on how soon the window answers is a bound on the own part.
struct LoopAnswer {
    qint64 lateMs = 0; // the longest a tick came past its time, on the clock
    // The gap the program held longest itself, in its parts.
    qint64 ownMs = 0;
    qint64 workedMs = 0;
    qint64 blockedMs = 0;
    qint64 queuedMs = 0;
    qint64 pagedMs = 0; // paging it in, or waiting for its address space
    qint64 unseenMs = 0; // not running, and its watcher not running either
    qint64 diskMs = 0; // of the blocked time, found waiting for the disk in a call of its own
    std::string diskCall; // the call it was found waiting in most, over the whole measure
    // Of the blocked time, found asleep in a call other than the loop's own wait for
    // events (a lock, a semaphore, a worker's answer), and the call it slept in most.
    qint64 asleepMs = 0;
    std::string asleepCall;
    bool measured = false; // the thread's scheduler times could be read

    // The worst gap as a failure message says it.
    [[nodiscard]] std::string told() const
    {
        return std::to_string(ownMs) + " ms of its own in one turn (worked " + std::to_string(workedMs)
            + " ms, blocked " + std::to_string(blockedMs) + " ms, " + std::to_string(diskMs)
            + " of them in a file call" + (diskCall.empty() ? "" : " (mostly " + diskCall + ")") + ", "
            + std::to_string(asleepMs) + " asleep in a call" + (asleepCall.empty() ? "" : " (mostly " + asleepCall + ")")
            + "; the machine held it back " + std::to_string(queuedMs) + " ms more and "
            + std::to_string(pagedMs) + " ms paging it in or mapping its memory, " + std::to_string(unseenMs)
            + " ms with no thread of it running, " + std::to_string(lateMs)
            + " ms late at most on the clock)";
    }
};

// Looks at one thread of this process every millisecond, from a thread of its
// own, and counts the time it was found waiting for the disk outside any system
// call: in a page fault, for a page of its code or data; and, apart, inside a
// call of its own (a file it reads or writes). Apart again, the time it was found
// asleep in a call other than an event loop's wait for events: on a lock, a
// semaphore, a worker's answer. Found running, or waiting in the scheduler's
// queue, it is in none of them.
class ThreadWaits {
public:
    explicit ThreadWaits(qint64 threadId)
        : m_stat(QStringLiteral("/proc/self/task/%1/stat").arg(threadId)),
          m_syscall(QStringLiteral("/proc/self/task/%1/syscall").arg(threadId)), m_thread([this] { watch(); })
    {
    }
    ~ThreadWaits()
    {
        m_stop = true;
        m_thread.join();
    }
    ThreadWaits(const ThreadWaits&) = delete;
    ThreadWaits& operator=(const ThreadWaits&) = delete;

    [[nodiscard]] qint64 pagedNs() const { return m_pagedNs.load(); }
    [[nodiscard]] qint64 diskNs() const { return m_diskNs.load(); }
    // Found waiting for the disk in a call that maps memory.
    [[nodiscard]] qint64 mappingNs() const { return m_mappingNs.load(); }
    // The time this watcher was held back past its looks: it saw nothing then.
    [[nodiscard]] qint64 unseenNs() const { return m_unseenNs.load(); }
    // The time found asleep so far, by the call's number.
    [[nodiscard]] std::map<long, qint64> asleep() const
    {
        const std::lock_guard lock(m_callsMutex);
        return m_asleep;
    }
    // The call the thread was found waiting in longest, by name ("brk", "read"):
    // a wait for the disk in a call that maps memory is a wait for the process's
    // address space, which another thread holds while it maps or faults.
    [[nodiscard]] std::string longestCall() const
    {
        const std::lock_guard lock(m_callsMutex);
        const auto most = std::max_element(m_calls.begin(), m_calls.end(),
                                           [](const auto& a, const auto& b) { return a.second < b.second; });
        return most == m_calls.end() ? std::string() : callName(most->first);
    }

    static std::string callName(long number)
    {
#if defined(__x86_64__)
        static const std::map<long, const char*> names{
            {0, "read"},        {1, "write"},      {2, "open"},     {3, "close"},     {4, "stat"},
            {5, "fstat"},       {9, "mmap"},       {10, "mprotect"}, {11, "munmap"},  {12, "brk"},
            {17, "pread64"},    {18, "pwrite64"},  {25, "mremap"},  {28, "madvise"},  {74, "fsync"},
            {75, "fdatasync"},  {77, "ftruncate"}, {82, "rename"},  {83, "mkdir"},    {84, "rmdir"},
            {87, "unlink"},     {217, "getdents64"}, {257, "openat"}, {262, "newfstatat"}, {263, "unlinkat"},
            {316, "renameat2"}, {332, "statx"}, {202, "futex"},  {35, "nanosleep"}, {230, "clock_nanosleep"},
            {61, "wait4"},      {449, "futex_waitv"}};
        if (const auto found = names.find(number); found != names.end())
            return found->second;
#endif
        return "call " + std::to_string(number);
    }

private:
    // An event loop's own wait for its next event or timer.
    static bool loopWait(long number)
    {
#if defined(__x86_64__)
        return number == 7 || number == 23 || number == 232 || number == 270 || number == 271 || number == 281
            || number == 441;
#else
        (void)number;
        return false;
#endif
    }
    // A call that maps or unmaps memory: waiting in it, the thread waits for the
    // process's address space, not for a file.
    static bool mapping(long number)
    {
#if defined(__x86_64__)
        return number == 9 || number == 10 || number == 11 || number == 12 || number == 25 || number == 28;
#else
        (void)number;
        return false;
#endif
    }
    enum class Wait { none, paging, inACall, asleep };
    [[nodiscard]] Wait waiting()
    {
        QFile stat(m_stat);
        if (!stat.open(QIODevice::ReadOnly))
            return Wait::none;
        const QByteArray line = stat.readAll();
        const qsizetype state = line.lastIndexOf(')') + 2;
        if (state >= line.size() || (line[state] != 'D' && line[state] != 'S'))
            return Wait::none;
        const bool disk = line[state] == 'D';
        // "-1 sp pc" outside a call, the call's number inside one, "running" when
        // it has just left the wait.
        QFile call(m_syscall);
        if (!call.open(QIODevice::ReadOnly))
            return Wait::none;
        const QByteArray what = call.readAll();
        if (what.startsWith("running"))
            return Wait::none;
        if (what.startsWith("-1 "))
            return disk ? Wait::paging : Wait::none;
        m_lastCall = what.left(what.indexOf(' ')).toLong();
        if (disk)
            return Wait::inACall;
        return loopWait(m_lastCall) ? Wait::none : Wait::asleep;
    }
    void watch()
    {
        using Clock = std::chrono::steady_clock;
        Clock::time_point last = Clock::now();
        while (!m_stop) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            const Clock::time_point now = Clock::now();
            // A look the machine held back stands for a few milliseconds at most;
            // the rest went unseen.
            const qint64 elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(now - last).count();
            const qint64 span = std::min<qint64>(elapsed, 3000000);
            m_unseenNs += elapsed - span;
            last = now;
            switch (waiting()) {
            case Wait::paging: m_pagedNs += span; break;
            case Wait::inACall: {
                (mapping(m_lastCall) ? m_mappingNs : m_diskNs) += span;
                const std::lock_guard lock(m_callsMutex);
                m_calls[m_lastCall] += span;
                break;
            }
            case Wait::asleep: {
                const std::lock_guard lock(m_callsMutex);
                m_asleep[m_lastCall] += span;
                break;
            }
            case Wait::none: break;
            }
        }
    }

    const QString m_stat;
    const QString m_syscall;
    std::atomic<qint64> m_pagedNs{0};
    std::atomic<qint64> m_diskNs{0};
    std::atomic<qint64> m_mappingNs{0};
    std::atomic<qint64> m_unseenNs{0};
    long m_lastCall = -1; // the watching thread's alone
    mutable std::mutex m_callsMutex;
    std::map<long, qint64> m_calls; // time found waiting in each call, by its number
    std::map<long, qint64> m_asleep; // time found asleep in each call, by its number
    std::atomic<bool> m_stop{false};
    std::thread m_thread; // last: starts once the rest is made
};

// This thread's processor time to the nanosecond (its /proc figure lags up to a
// scheduler tick while it runs), and its time on a run queue.
inline std::optional<std::pair<qint64, qint64>> ownSchedulerTimes()
{
    timespec cpu{};
    const std::optional<ThreadStat> stat = threadStatIn(QStringLiteral("/proc/thread-self"));
    if (!stat || stat->ranNs <= 0 || clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu) != 0)
        return std::nullopt;
    return std::pair{qint64(cpu.tv_sec) * 1000000000 + cpu.tv_nsec, stat->queuedNs};
}

inline LoopAnswer latenessWhile(const std::function<void()>& during, int ms, int intervalMs = 10)
{
    ensureGuiApp();
    LoopAnswer answer;
    answer.measured = ownSchedulerTimes().has_value();
    const ThreadWaits waits(qint64(::syscall(SYS_gettid)));
    QElapsedTimer clock;
    clock.start();
    qint64 lastNs = 0;
    std::pair<qint64, qint64> lastTimes = ownSchedulerTimes().value_or(std::pair<qint64, qint64>{});
    qint64 lastPagedNs = 0;
    qint64 lastDiskNs = 0;
    qint64 lastUnseenNs = 0;
    std::map<long, qint64> lastAsleep;
    const qint64 intervalNs = qint64(intervalMs) * 1000000;
    const auto gap = [&] {
        const qint64 now = clock.nsecsElapsed();
        const std::pair<qint64, qint64> times = ownSchedulerTimes().value_or(lastTimes);
        const qint64 pagedNs = waits.pagedNs() + waits.mappingNs();
        const qint64 diskNs = waits.diskNs();
        const qint64 unseenNs = waits.unseenNs();
        std::map<long, qint64> asleep = waits.asleep();
        const qint64 worked = times.first - lastTimes.first;
        const qint64 queued = times.second - lastTimes.second;
        const qint64 waited = std::max<qint64>(0, now - lastNs - worked - queued - intervalNs);
        const qint64 paged = std::min(waited, pagedNs - lastPagedNs);
        // Seen asleep or in a file call, it was not held back: the watcher's
        // unseen time stands only for the rest.
        qint64 asleepNs = 0;
        for (const auto& [call, ns] : asleep)
            asleepNs += ns - lastAsleep[call];
        const qint64 seenNs = asleepNs + (diskNs - lastDiskNs);
        const qint64 unseen = std::clamp<qint64>(waited - paged - seenNs, 0, unseenNs - lastUnseenNs);
        const qint64 blocked = waited - paged - unseen;
        answer.lateMs = std::max(answer.lateMs, (now - lastNs - intervalNs) / 1000000);
        if ((worked + blocked) / 1000000 >= answer.ownMs) {
            answer.ownMs = (worked + blocked) / 1000000;
            answer.workedMs = worked / 1000000;
            answer.blockedMs = blocked / 1000000;
            answer.queuedMs = queued / 1000000;
            answer.pagedMs = paged / 1000000;
            answer.unseenMs = unseen / 1000000;
            answer.diskMs = std::min(blocked, diskNs - lastDiskNs) / 1000000;
            qint64 most = 0;
            answer.asleepCall.clear();
            for (const auto& [call, ns] : asleep) {
                const qint64 during = ns - lastAsleep[call];
                if (during > most) {
                    most = during;
                    answer.asleepCall = ThreadWaits::callName(call);
                }
            }
            answer.asleepMs = std::min(blocked, asleepNs) / 1000000;
        }
        lastNs = now;
        lastTimes = times;
        lastPagedNs = pagedNs;
        lastDiskNs = diskNs;
        lastUnseenNs = unseenNs;
        lastAsleep = std::move(asleep);
    };
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(intervalMs);
    QObject::connect(&tick, &QTimer::timeout, gap);
    tick.start();
    if (during)
        during();
    QEventLoop loop;
    QTimer::singleShot(int(std::max<qint64>(0, ms - clock.elapsed())), &loop, &QEventLoop::quit);
    loop.exec();
    // A tick still owed at the end counts too.
    gap();
    answer.diskCall = waits.longestCall();
    return answer;
}

// Each live thread of this process: its id and scheduler times.
inline std::map<QString, ThreadStat> allThreadStats()
{
    std::map<QString, ThreadStat> stats;
    for (const QString& task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (const std::optional<ThreadStat> stat = threadStatIn(QStringLiteral("/proc/self/task/") + task))
            stats[task] = *stat;
    return stats;
}

// How long the program took of its own from `act` (a click) until `done` held, the
// event loop running: the time on the clock less the time the machine kept any of
// its threads waiting for a processor (every thread's, so never less than what held
// up the ones the answer waited on), and at least the processor time one thread
// worked meanwhile (which threads of its own waiting beside it do not hide).
struct WaitAnswer {
    qint64 clockMs = 0;
    qint64 queuedMs = 0;
    qint64 ownMs = 0;
    qint64 mostWorkedMs = 0;
    std::string mostWorkedThread; // that thread's name, while it lives

    [[nodiscard]] std::string told() const
    {
        return std::to_string(ownMs) + " ms of its own (" + std::to_string(clockMs) + " ms on the clock, less "
            + std::to_string(queuedMs) + " ms its threads waited for a processor; one thread worked "
            + std::to_string(mostWorkedMs) + " ms" + (mostWorkedThread.empty() ? "" : ", " + mostWorkedThread) + ")";
    }
};

template <class Done>
WaitAnswer spinTimed(const std::function<void()>& act, Done done, int ms = 60000)
{
    ensureGuiApp();
    const std::map<QString, ThreadStat> first = allThreadStats();
    // Sampled at every turn: a thread that ends meanwhile keeps its last figures.
    // Reading every thread's figures costs this thread a few milliseconds a turn,
    // which a busy machine multiplies by the turns it stretches the wait to: that
    // work is the measure's, not the program's.
    std::map<QString, ThreadStat> last = first;
    const QString self = QString::number(qint64(::syscall(SYS_gettid)));
    const auto cpuNs = [] {
        timespec cpu{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
        return qint64(cpu.tv_sec) * 1000000000 + cpu.tv_nsec;
    };
    qint64 samplingNs = 0;
    QElapsedTimer clock;
    clock.start();
    if (act)
        act();
    spinUntil(
        [&] {
            const qint64 from = cpuNs();
            for (auto& [task, stat] : allThreadStats())
                last[task] = stat;
            samplingNs += cpuNs() - from;
            return done();
        },
        ms);
    WaitAnswer answer;
    answer.clockMs = clock.elapsed();
    qint64 queuedNs = 0;
    for (const auto& [task, stat] : last) {
        const auto was = first.find(task);
        const ThreadStat from = was == first.end() ? ThreadStat{} : was->second;
        queuedNs += stat.queuedNs - from.queuedNs;
        const qint64 workedNs = stat.ranNs - from.ranNs - (task == self ? samplingNs : 0);
        if (workedNs / 1000000 >= answer.mostWorkedMs) {
            answer.mostWorkedMs = workedNs / 1000000;
            QFile comm(QStringLiteral("/proc/self/task/") + task + QStringLiteral("/comm"));
            answer.mostWorkedThread = comm.open(QIODevice::ReadOnly) ? comm.readAll().trimmed().toStdString() : "";
        }
    }
    answer.queuedMs = queuedNs / 1000000;
    answer.ownMs = std::max({qint64(0), answer.clockMs - answer.queuedMs, std::min(answer.mostWorkedMs, answer.clockMs)});
    return answer;
}

// Each live thread of this process with that name.
inline std::map<QString, ThreadStat> threadStats(const QByteArray& name)
{
    std::map<QString, ThreadStat> stats;
    for (const auto& [task, stat] : allThreadStats()) {
        QFile comm(QStringLiteral("/proc/self/task/") + task + QStringLiteral("/comm"));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == name)
            stats[task] = stat;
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
