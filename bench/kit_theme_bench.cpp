// The kit's theme change and repaint: one animation frame of a theme change on a
// window of 500 kit controls, repaint included (goal: 16 ms), and a full repaint
// of a 1280 × 820 page of them (goal: 8 ms); a language switch of a window of
// 500 kit labels, each reading its text again and the window repainting (goal:
// 50 ms). Medians over repetitions.
#include "bench/kit_bench_main.h"
#include "bench/kit_gallery_tiles.h"
#include "desktop/l10n/window_localizations.h"
#include "l10n/locale.h"
#include "l10n/localizations_scope.h"
#include "ox_kit/base/context_values.h"
#include "ox_kit/base/kit_localizations.h"
#include "ox_kit/base/kit_text.h"
#include "ox_kit/base/kit_clock.h"
#include "ox_kit/base/system_appearance.h"
#include "ox_kit/fonts/ox_fonts.h"
#include "ux_kit/l10n/generated/desktop_ox_localizations.h"
#include "ux_kit/theme/ux_theme_factory.h"
#include "ux_kit/theme/ux_theme_host.h"

#include <QApplication>
#include <QGridLayout>

#include <benchmark/benchmark.h>

#include <memory>

using namespace pellavo;
using namespace pellavo::ox;
using namespace pellavo::ux;

namespace {

// The window owns the host and the controls, so `host` is valid only as long as `window` lives.
// Moving a Page keeps it valid, because the widget itself stays where it is on the heap.
struct Page {
    std::unique_ptr<QWidget> window;
    UxThemeHost* host = nullptr;
    UxThemeData light, dark;
};

// Builds the page and shows it once, so that layout and first painting are over before a caller
// starts timing. With 500 controls the grid has 25 rows of 20.
Page makePage(int controls)
{
    Page page;
    page.window = std::make_unique<QWidget>();
    page.window->resize(1280, 820);
    auto* grid = new QGridLayout(page.window.get());
    grid->setSpacing(4);
    const int columns = 20;
    for (int i = 0; i < controls; ++i) {
        auto* w = new UxInteractive(page.window.get());
        UxInteractive::Props p;
        // Looks repeat every 3 tiles and selection every 7, so selected tiles come in each look:
        // tile 0 has look 0, tile 7 look 1 and tile 14 look 2.
        const auto look = static_cast<bench::TileLook>(i % 3);
        const QString label = QStringLiteral("Item %1").arg(i);
        p.onPressed = [] {};
        p.selected = i % 7 == 0;
        // Label and look are captured by value, as the painter is called long after this pass of
        // the loop has ended.
        p.paint = [label, look](QPainter& painter, const UxInteractive& self, UxStates s) {
            bench::paintTile(painter, self, s, label, look);
        };
        w->setProps(p);
        grid->addWidget(w, i / columns, i % columns);
    }
    page.host = new UxThemeHost(page.window.get());
    auto build = [](OxBrightness b, const OxThemePalette& p) {
        return UxThemeFactory::build(b, OxFontFamily::notoSans, QLocale(), p, OxTargetPlatform::linuxDesktop);
    };
    page.light = build(OxBrightness::light, OxThemePalette::standardLight());
    page.dark = build(OxBrightness::dark, OxThemePalette::standardDark());
    page.host->setThemes(page.light, page.dark, OxThemeMode::light, false);
    page.window->show();
    QApplication::processEvents();
    return page;
}

void BM_ThemeChangeFrameOf500Controls(benchmark::State& state)
{
    KitClock::shared().setManual(true);
    Page page = makePage(500);
    bool dark = false;
    for (auto _ : state) {
        // A change spans several frames, so a new one is started only when the last has finished;
        // each iteration then has a frame to animate. `dark` starts false to match the light mode
        // set by makePage, which makes the first flip a real change.
        if (!page.host->isAnimating()) {
            dark = !dark;
            page.host->setMode(dark ? OxThemeMode::dark : OxThemeMode::light);
        }
        // One frame: the palette steps, every control is told, the window repaints.
        KitClock::shared().advance(KitClock::kFrameMs);
        // repaint() paints before it returns, where update() would leave the work to the event
        // loop and outside this iteration.
        page.window->repaint();
    }
    KitClock::shared().setManual(false);
}
BENCHMARK(BM_ThemeChangeFrameOf500Controls)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

void BM_FullRepaintOfAGalleryPage(benchmark::State& state)
{
    Page page = makePage(500);
    for (auto _ : state) {
        page.window->repaint();
    }
}
BENCHMARK(BM_FullRepaintOfAGalleryPage)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

// A kit label showing one of the desktop kit's messages in its window's language.
class Message : public KitText {
public:
    // The parent goes to the base class first, because read() looks up the localizations scope
    // from this widget. The window must already have its scope when a label is made.
    Message(QWidget* parent, int which) : KitText(parent), m_which(which) { read(); }
    void read()
    {
        const auto texts = DesktopOxLocalizations::of(localizationsScopeOf(this));
        using Text = QString (DesktopOxLocalizations::*)() const;
        // Member function pointers let one class show ten messages, picked by the remainder: label
        // 23 shows entry 3, the settings text. The divisor below must equal the number of entries,
        // or the index would leave the table or miss some of them.
        static const Text keys[] = {
            &DesktopOxLocalizations::ok,          &DesktopOxLocalizations::cancel,
            &DesktopOxLocalizations::close,       &DesktopOxLocalizations::settings,
            &DesktopOxLocalizations::searchLabel, &DesktopOxLocalizations::skeletonLoading,
            &DesktopOxLocalizations::editCut,     &DesktopOxLocalizations::editCopy,
            &DesktopOxLocalizations::editPaste,   &DesktopOxLocalizations::leaveGuardTitle,
        };
        setProps(uxTextProps(UxTextStyles::body(this), (*texts.*keys[m_which % 10])()));
    }

protected:
    // A context change is answered by reading the text anew and ends here; other events go on to
    // the base class. Without this override a label would keep the text it read when it was made.
    bool event(QEvent* e) override
    {
        if (e->type() == ContextChangedEvent::eventType()) {
            read();
            return true;
        }
        return KitText::event(e);
    }

private:
    int m_which;
};

void BM_LanguageSwitchOf500KitTexts(benchmark::State& state)
{
    QWidget window;
    window.resize(1280, 820);
    const l10n::Locale english{QStringLiteral("en"), {}, {}};
    const l10n::Locale japanese{QStringLiteral("ja"), {}, {}};
    // Set before the labels are created, since each reads its text in its constructor.
    setLocalizationsScope(&window, desktop::installWindowLocalizations(english));
    auto* grid = new QGridLayout(&window);
    grid->setSpacing(2);
    for (int i = 0; i < 500; ++i) {
        grid->addWidget(new Message(&window, i), i / 10, i % 10);
    }
    window.show();
    QApplication::processEvents();
    // The labels start in English, so the first switch goes to Japanese, and turning the flag each
    // time makes every iteration a real change of language.
    bool toJapanese = true;
    for (auto _ : state) {
        // A new scope (and Qt's texts), every label told and read again, one repaint.
        setLocalizationsScope(&window, desktop::installWindowLocalizations(toJapanese ? japanese : english));
        window.repaint();
        toJapanese = !toJapanese;
    }
}
BENCHMARK(BM_LanguageSwitchOf500KitTexts)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

} // namespace

int main(int argc, char** argv)
{
    // Overrides whatever the environment held, and must come before the runner so that code
    // started by it finds this value. The theme change benchmark needs the animation to run.
    qputenv("PELLAVO_REDUCE_MOTION", "0");
    return pellavo::bench::runKitBenchmarks(argc, argv);
}
