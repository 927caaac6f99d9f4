// One QGuiApplication for the render tests that need the font database and the
// paragraph engine; created on first use on the test thread and kept to the end.
#pragma once

#include "render/fonts/font_registry.h"

#include <QGuiApplication>

namespace gui_app {

inline void ensureGuiApp()
{
    if (QGuiApplication::instance())
        return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "pellavo_render_tests";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    (void)app;
}

// The shared registry with the built-in faces loaded.
inline pellavo::render::FontRegistry& loadedRegistry()
{
    ensureGuiApp();
    pellavo::render::FontRegistry& registry = pellavo::render::FontRegistry::shared();
    (void)registry.loadBundled();
    return registry;
}

} // namespace gui_app
