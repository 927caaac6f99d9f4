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
#include <QEventLoop>
#include <QFile>
#include <QProcessEnvironment>
#include <QScrollArea>
#include <QString>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>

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
