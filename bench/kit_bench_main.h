// The start every kit benchmark shares: an offscreen application (unless a
// platform is named) with the interface fonts and the kit's style, so controls
// measure as they draw in the program.
#pragma once

#include "model/base/worker_pool.h"
#include "ox_kit/fonts/ox_fonts.h"
#include "ux_kit/theme/ux_theme_factory.h"

#include <QApplication>

#include <benchmark/benchmark.h>

namespace pellavo::bench {

inline int runKitBenchmarks(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    const pellavo::model::ProcessThreads processThreads;
    ox::OxFonts::ensureLoaded();
    QApplication::setStyle(ux::UxThemeFactory::createStyle());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace pellavo::bench
