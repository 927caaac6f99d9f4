#include "ox_kit/base/system_appearance.h"
#include "ox_kit/tests/kit_test_app.h"

#include <gtest/gtest.h>

namespace system_appearance_test {

using namespace pellavo::ox;

const QString kNoBus = QStringLiteral("unix:path=/nonexistent/pellavo-bus");

TEST(SystemAppearance, WithoutABusItIsLightWithMotion)
{
    pellavo::ox::testing::kitTestApp();
    SystemAppearance appearance(kNoBus);
    EXPECT_FALSE(appearance.prefersDark());
    EXPECT_FALSE(appearance.reduceMotion());
    EXPECT_FALSE(appearance.highContrast());
    EXPECT_EQ(appearance.textScale(), 1.0);
    EXPECT_FALSE(appearance.portalAnswered());
}

// Scripted runs and tests settle each setting either way; a value the variable does
// not know leaves the desktop's default.
TEST(SystemAppearance, TheEnvironmentSettlesEachSettingEitherWay)
{
    pellavo::ox::testing::kitTestApp();
    struct Case {
        const char* scheme;
        const char* motion;
        const char* contrast;
        bool dark;
        bool reduce;
        bool high;
    };
    const Case cases[] = {
        {"dark", "1", "1", true, true, true},
        {"light", "0", "0", false, false, false},
        {"dark", "0", "0", true, false, false},
        {"light", "1", "0", false, true, false},
        {"light", "0", "1", false, false, true},
        {"grey", "yes", "2", false, false, false},
    };
    for (const Case& c : cases) {
        qputenv("PELLAVO_COLOR_SCHEME", c.scheme);
        qputenv("PELLAVO_REDUCE_MOTION", c.motion);
        qputenv("PELLAVO_HIGH_CONTRAST", c.contrast);
        SystemAppearance appearance(kNoBus);
        qunsetenv("PELLAVO_COLOR_SCHEME");
        qunsetenv("PELLAVO_REDUCE_MOTION");
        qunsetenv("PELLAVO_HIGH_CONTRAST");
        const std::string what = std::string(c.scheme) + " motion " + c.motion + " contrast " + c.contrast;
        EXPECT_EQ(appearance.prefersDark(), c.dark) << what;
        EXPECT_EQ(appearance.reduceMotion(), c.reduce) << what;
        EXPECT_EQ(appearance.highContrast(), c.high) << what;
    }
}

} // namespace system_appearance_test
