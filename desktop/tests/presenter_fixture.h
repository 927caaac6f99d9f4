// A presenter over fake windows, a fake port and plain decks, for the tests of the
// presentation service and of the views over a running show.
#pragma once

#include "desktop/features/presenter/desktop_presenter.h"
#include "desktop/features/presenter/presentation_settings.h"
#include "desktop/features/presenter_windows/dual_screens.h"
#include "desktop/tests/desktop_support.h"
#include "engine/stage/presentation_session.h"
#include "model/tests/real_deck.h"
#include "render/fonts/font_registry.h"
#include "render/slide/slide_renderer.h"
#include "render/text/slide_text_layouter.h"
#include "ux_kit/window/ux_window_layout.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>

namespace presenter_fixture {

using namespace pellavo;
using namespace pellavo::desktop;
using engine::PresentationDisplay;
using Json = nlohmann::ordered_json;

// Displays stand in a row with their tops at 0, so a second one is given the width of the first as
// its x. The bounds are before scaling: with a dpr of 2, 1440 x 900 stands for 2880 x 1800 pixels.
inline PresentationDisplay display(const QString& id, const QString& name, double x, double w, double h, double dpr = 1,
                                   bool primary = false)
{
    PresentationDisplay d;
    d.id = id;
    d.name = name;
    d.bounds = QRectF(x, 0, w, h);
    d.dpr = dpr;
    d.primary = primary;
    return d;
}

// Slides s1..sN; s1 may refuse clicks.
inline model::Presentation deck(int count, bool firstRefusesClicks = false)
{
    namespace real = model::testing::real;
    // A count of 0 still gives a valid root, theme, master and layout, only without slides; the
    // test of the empty deck relies on that.
    QStringList ids;
    for (int i = 0; i < count; ++i)
        ids << QStringLiteral("s%1").arg(i + 1);
    std::vector<model::EntityRef> entities{real::root(ids, {"m1"}), real::theme("t1"), real::master("m1", "t1", {"l1"}),
                                           real::layout("l1", "m1")};
    for (int i = 0; i < count; ++i) {
        // Only s1 can get a transition, and only on request. The other slides have none and so
        // take clicks.
        std::optional<model::DeckTransition> transition;
        if (i == 0 && firstRefusesClicks) {
            transition = model::DeckTransition{};
            transition->type = QStringLiteral("fade");
            transition->advanceOnClick = false;
        }
        entities.push_back(model::makeRef<model::Slide>(ids[i], "l1", QString(), false, nullptr, std::nullopt, true,
                                                        QStringList{}, nullptr, model::AnimationTimeline::empty(),
                                                        transition));
    }
    return real::unchecked(entities);
}

// Keeps the full-screen state in a flag, so a test can see whether a show took the window and gave
// it back.
struct FakeWindow final : engine::PresentationWindowPort {
    bool isFullScreen() override { return fullScreen; }
    bool enterFullScreen() override
    {
        // Asking again while already full screen reports failure, so a show that did not leave
        // full screen would be noticed by the next one.
        if (fullScreen)
            return false;
        fullScreen = true;
        return true;
    }
    void exitFullScreen() override
    {
        // The flag is cleared before the throw: with failExit set the window has left full screen,
        // yet the caller still meets an error to survive.
        fullScreen = false;
        if (failExit)
            throw std::runtime_error("exit");
    }
    PresentationDisplay currentDisplay() override { return display("a", "Sala", 0, 1920, 1080, 1, true); }
    bool fullScreen = false;
    bool failExit = false;
};

// Agrees to each request and records what was opened, sent and closed. Tests play the platform by
// calling the two stored listeners themselves.
struct FakePort final : engine::PresentationWindowsPort {
    engine::DisplaySetup displays() override
    {
        // A failing query is an exception and not an empty set-up, so callers can tell "no answer"
        // from "no displays".
        if (failDisplays)
            throw std::runtime_error("displays");
        return setup;
    }
    bool placePresenter(const PresentationDisplay&) override { return true; }
    bool openAudience(const PresentationDisplay& d, const Json& arguments) override
    {
        opened.push_back({d.id, arguments});
        return true;
    }
    bool moveAudience(const PresentationDisplay&) override { return true; }
    void closeAudience() override { ++closes; }
    void restorePresenter() override {}
    bool sendToAudience(const Json& message) override
    {
        sent.push_back(message);
        return true;
    }
    void subscribe(DisplaysListener d, EventListener e) override
    {
        // A second subscription would silently replace the first pair of listeners; the count
        // makes that visible.
        ++subscriptions;
        onDisplays = std::move(d);
        onEvent = std::move(e);
    }

    engine::DisplaySetup setup;
    bool failDisplays = false;
    std::vector<std::pair<QString, Json>> opened;
    std::vector<Json> sent;
    int closes = 0;
    int subscriptions = 0;
    DisplaysListener onDisplays;
    EventListener onEvent;
};

// Counts both calls separately, so that a release made twice shows up as well as one never made.
struct CountingKeepAwake final : engine::SystemKeepAwake {
    void enable() override { ++enables; }
    void disable() override { ++disables; }
    int enables = 0;
    int disables = 0;
};

// Hands out ids 1, 2, 3 and so on but drops the callbacks, so no timed step of a show ever fires
// during a test.
struct NoTimers final : engine::ShowTimers {
    int start(std::chrono::milliseconds, std::function<void()>) override { return ++count; }
    void cancel(int) override {}
    int count = 0;
};

struct PresenterTest : apptest::GuiFirst, ::testing::Test {
    PresenterTest()
    {
        // The default is a single display, which is also the application's. Tests that want an
        // audience window add a second one before they start the show.
        port.setup.displays = {display("a", "Sala", 0, 1920, 1080, 1, true)};
        port.setup.app = QStringLiteral("a");
    }

    // Null when the presenter refuses the show, for example for an empty deck or while another one
    // runs.
    PresenterRun* start(const model::Presentation& document, ShowRequest show = {})
    {
        return presenter.startShow(renderer, ox::OxTargetPlatform::linuxDesktop, document, std::move(show));
    }
    void settle() { apptest::spinUntil([] { return true; }); }

    // The order of these members matters: each is built from those above it and destroyed before
    // them. The screens need the port and the folder, the presenter needs the window, the
    // settings, the screens and the timers, and the renderer needs the layouter.
    QTemporaryDir dir;
    FakePort port;
    FakeWindow window;
    CountingKeepAwake keepAwake;
    NoTimers timers;
    ux::UxMemoryPrefsStorage store;
    PresentationSettings settings{store};
    DualScreens screens{port, dir.path(), {}};
    DesktopPresenter presenter{window, keepAwake, settings, screens, true, &timers};
    render::SlideTextLayouter layouter{render::FontRegistry::shared()};
    render::SlideRenderer renderer{{}, layouter};
};

} // namespace presenter_fixture
