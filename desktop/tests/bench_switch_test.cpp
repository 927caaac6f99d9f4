// Whether a build measures follows how it was configured, and a test can turn it
// off to see the measuring commands refuse.
#include "desktop/app/dev/dev_mode.h"

#include <gtest/gtest.h>

namespace pellavo::desktop {
namespace {

TEST(BenchSwitch, FollowsTheBuildsSettingAndTestsMayTurnItEitherWay)
{
    EXPECT_EQ(devBuildMeasures(), bool(PELLAVO_TESTED_BUILD_MEASURES));
    overrideDevBuildMeasures(false);
    EXPECT_FALSE(devBuildMeasures());
    overrideDevBuildMeasures(true);
    EXPECT_TRUE(devBuildMeasures());
    overrideDevBuildMeasures(std::nullopt);
    EXPECT_EQ(devBuildMeasures(), bool(PELLAVO_TESTED_BUILD_MEASURES));
}

TEST(BenchSwitch, TheRefusalNamesTheMissingSetting)
{
    const QString refusal = devMeasureRefusal();
    EXPECT_TRUE(refusal.startsWith(QStringLiteral("este build não mede: falta "))) << refusal.toStdString();
    EXPECT_TRUE(refusal.endsWith(QStringLiteral("-DPELLAVO_BENCH=true"))) << refusal.toStdString();
}

} // namespace
} // namespace pellavo::desktop
