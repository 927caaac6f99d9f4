// A shown, active window with an overlay host, for tests that open dialogs on it.
#pragma once

#include "ox_kit/base/context_values.h"
#include "ox_kit/base/kit_clock.h"
#include "ox_kit/base/overlay_host.h"
#include "ox_kit/tests/kit_test_app.h"
#include "ox_kit/theme/ox_theme.h"
#include "ox_kit/theme/ox_theme_palette.h"
#include "render/frames/frame_clock.h"

#include <QCoreApplication>
#include <QSize>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace pellavo::ux::testing {

class DialogHostTest : public ::testing::Test, protected pellavo::ox::testing::WithKitApp {
protected:
    // Fixtures that animate through frame callbacks ask the kit clock to drive the frame clock too.
    explicit DialogHostTest(QSize size = {800, 600}, bool drivesFrames = false)
        : size_(size), drivesFrames_(drivesFrames)
    {
    }

    void SetUp() override
    {
        using namespace pellavo::ox;
        KitClock::shared().setManual(true);
        if (drivesFrames_) {
            KitClock::shared().driveFrames(pellavo::render::FrameClock::shared());
        }
        setContextValue(&window, OxThemeData{OxBrightness::light, OxThemePalette::standardLight()});
        window.resize(size_);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        host = OverlayHost::of(&window);
    }
    void TearDown() override
    {
        while (auto* r = host->current()) {
            r->remove();
        }
        settle();
        pellavo::ox::KitClock::shared().setManual(false);
    }
    // Lets the routes' open and close animations run to their end.
    static void settle()
    {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
        }
        pellavo::ox::KitClock::shared().advance(200);
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
        }
    }

    QWidget window;
    pellavo::ox::OverlayHost* host = nullptr;

private:
    QSize size_;
    bool drivesFrames_;
};

} // namespace pellavo::ux::testing
