// system_family_load FAMILY...
//
// A person's first deck that names installed families, as the window's font set-up
// loads them: the built-in faces loaded, the installed folders scanned (waited for,
// not counted), then each FAMILY asked of the system fonts service in turn, the
// event loop turning meanwhile. One tab-separated line per family: the name, "ok" or
// "not loaded", the faces the engine now has of it, the milliseconds from the ask to
// the answer, and the longest turn of the event loop in that time (the interface
// thread's stall: what it does with the faces read on the workers). Run it with a
// fresh XDG_CACHE_HOME to see a first run's faces renamed and written to the face
// cache, and again with the same one to see them found there.
#include "render/fonts/font_registry.h"
#include "render/fonts/system_font_scanner.h"
#include "render/fonts/system_fonts.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <optional>

using namespace pellavo;

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: system_family_load FAMILY...\n");
        return 2;
    }
    render::FontRegistry& registry = render::FontRegistry::shared();
    (void)registry.loadBundled();
    render::SystemFonts fonts(registry, render::SystemFontScanner::folders());
    QElapsedTimer wait;
    wait.start();
    while (!fonts.catalog() && wait.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (!fonts.catalog()) {
        std::fprintf(stderr, "system_family_load: the scan did not end\n");
        return 1;
    }
    int failed = 0;
    for (int i = 1; i < argc; ++i) {
        const QString family = QString::fromLocal8Bit(argv[i]);
        std::optional<bool> loaded;
        double longestTurn = 0;
        QElapsedTimer clock;
        clock.start();
        fonts.loadFamilies({family}, [&loaded](bool ok) { loaded = ok; });
        while (!loaded && clock.elapsed() < 60000) {
            QElapsedTimer turn;
            turn.start();
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            longestTurn = std::max(longestTurn, double(turn.nsecsElapsed()) / 1e6);
        }
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        int faces = 0;
        if (const render::FontFamilyHandle handle = registry.familyOf(family)) {
            for (const render::FontFaceStyle style : render::kFontFaceStyles)
                faces += registry.loadedFace(render::FontRegistry::runtimeFamily(*handle, style)) != nullptr;
        }
        const bool ok = loaded.value_or(false);
        failed += !ok;
        std::printf("%s\t%s\t%d\t%.2f\t%.2f\n", argv[i], ok ? "ok" : "not loaded", faces, ms, longestTurn);
        std::fflush(stdout);
    }
    return failed == 0 ? 0 : 1;
}
