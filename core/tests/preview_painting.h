/*
 * Gives tests that paint slides a shared application and font registry, with a layouter and a
 * renderer of their own.
 */
#pragma once

#include "render/fonts/font_registry.h"
#include "render/slide/slide_renderer.h"
#include "render/text/slide_text_layouter.h"

#include <QApplication>

namespace pellavo::core::testing {

// Widgets that paint slides: an application and a renderer over the bundled fonts.
struct PreviewPainting {
    // fonts() runs first, so the application exists before anything else is built; the layouter is
    // declared before the renderer, which is constructed from it.
    PreviewPainting() : layouter(fonts()), renderer({}, layouter) {}
    static render::FontRegistry& fonts()
    {
        // Qt reads this when the application is constructed, so it must be set before.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // QApplication keeps references to argc and argv, so they must outlive it.
        static int argc = 1;
        static char name[] = "pellavo_core_tests";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QApplication(argc, argv);
        render::FontRegistry& shared = render::FontRegistry::shared();
        (void)shared.loadBundled();
        return shared;
    }
    render::SlideTextLayouter layouter;
    render::SlideRenderer renderer;
};

} // namespace pellavo::core::testing
