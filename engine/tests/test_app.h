// The one application of the engine tests that need fonts, widgets or an event
// loop: a QApplication made offscreen on first use. An application another test
// made first is kept, so two are never made in one run.
#pragma once

#include <QApplication>

namespace pellavo::engine::testing {

inline void ensureTestApp()
{
    if (QCoreApplication::instance())
        return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "pellavo_engine_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    (void)app;
}

} // namespace pellavo::engine::testing
