// The application object the kits' widget tests share (offscreen platform).
#pragma once

#include <QApplication>

namespace pellavo::ox::testing {

inline QApplication& kitTestApp()
{
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        return *app;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "kit_tests";
    static char* argv[] = {name, nullptr};
    static auto* app = new QApplication(argc, argv);
    return *app;
}

} // namespace pellavo::ox::testing

namespace pellavo::ox::testing {

// A base of fixtures whose members are widgets: the application comes first.
struct WithKitApp {
    WithKitApp() { kitTestApp(); }
};

} // namespace pellavo::ox::testing
