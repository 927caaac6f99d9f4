/*
 * Tests the loading skeleton's layout, its replacement by a given subtree and its spoken label.
 * The fixture owns a window with a layout without margins; a test adds its skeleton there first
 * and then calls showAt(), which fixes the width and runs the layout. Only after that do sizes and
 * positions mean anything. The last test changes the language on the window and checks that the
 * label follows.
 */
#include "l10n/locale.h"
#include "l10n/localizations_scope.h"
#include "ox_kit/base/context_values.h"
#include "ox_kit/base/kit_localizations.h"
#include "ox_kit/progress/ox_progress.h"
#include "ox_kit/tests/kit_test_app.h"
#include "ox_kit/theme/ox_theme.h"
#include "ox_kit/theme/ox_theme_palette.h"
#include "ux_kit/l10n/generated/desktop_ox_localizations.h"
#include "ux_kit/skeleton/ux_skeleton.h"

#include <QTest>
#include <QVBoxLayout>

namespace ux_skeleton_test {

using namespace pellavo::ox;
using namespace pellavo::ux;

class Skeletons : public ::testing::Test, protected pellavo::ox::testing::WithKitApp {
protected:
    void SetUp() override
    {
        setContextValue(&window, OxThemeData{OxBrightness::light, OxThemePalette::standardLight()});
        layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    // Call this once, after the skeleton has been added: the stretch goes in last and takes the
    // spare part of the 400 px height, so the skeleton is not pulled taller than its rows.
    void showAt(int width)
    {
        layout->addStretch(1);
        window.resize(width, 400);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QCoreApplication::processEvents();
    }

    QWidget window;
    QVBoxLayout* layout = nullptr;
};

TEST_F(Skeletons, EightRowsTakeTheLineWidthsInTurnUnderOneShimmer)
{
    auto* skeleton = new UxSkeleton({.rows = 8, .rowHeight = 24}, &window);
    layout->addWidget(skeleton);
    showAt(300);
    ASSERT_EQ(skeleton->width(), 300);
    EXPECT_EQ(skeleton->height(), 8 * 24);
    const auto lines = skeleton->findChildren<OxSkeletonBone*>(QStringLiteral("UxSkeleton line"));
    ASSERT_EQ(lines.size(), 8);
    // 300 less the row's padding of 8 on each side, the 16 px square and its gap of 8.
    const double free = 300 - 8 - 16 - 8 - 8;
    // The widths repeat after six rows, so the last two entries equal the first two. With 260 px
    // free, the first line is 187 px wide (187.2 rounded) and the third 224 (223.6 rounded).
    const double shares[] = {0.72, 0.5, 0.86, 0.6, 0.4, 0.78, 0.72, 0.5};
    for (int i = 0; i < 8; ++i) {
        OxSkeletonBone* line = lines[i];
        const QPoint at = line->mapTo(skeleton, QPoint(0, 0));
        EXPECT_EQ(line->width(), int(std::lround(free * shares[i]))) << i;
        EXPECT_EQ(line->height(), 10) << i;
        EXPECT_EQ(at, QPoint(8 + 16 + 8, i * 24 + 7)) << i;
        EXPECT_EQ(OxSkeleton::maybeOf(line), skeleton->skeleton()) << i;
    }
    // Every bone, squares included, shimmers through the one skeleton.
    for (auto* bone : skeleton->findChildren<OxSkeletonBone*>()) {
        EXPECT_EQ(OxSkeleton::maybeOf(bone), skeleton->skeleton());
    }
    EXPECT_EQ(skeleton->findChildren<OxSkeleton*>().size(), 1);
    EXPECT_EQ(skeleton->skeleton()->label(), QStringLiteral("Loading"));
}

TEST_F(Skeletons, AGivenSubtreeReplacesTheRows)
{
    auto* bones = new QWidget;
    auto* column = new QVBoxLayout(bones);
    column->addWidget(new OxSkeletonBone(120, 12));
    // Rows are given as well, to show that the subtree wins over them.
    auto* skeleton = new UxSkeleton({.child = bones, .rows = 8, .rowHeight = 24}, &window);
    layout->addWidget(skeleton);
    showAt(300);
    EXPECT_TRUE(skeleton->findChildren<OxSkeletonBone*>(QStringLiteral("UxSkeleton line")).isEmpty());
    const auto all = skeleton->findChildren<OxSkeletonBone*>();
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(OxSkeleton::maybeOf(all[0]), skeleton->skeleton());
    // The height follows the subtree; the 192 px that eight rows would take are not reserved.
    EXPECT_LT(skeleton->height(), 8 * 24);
}

TEST_F(Skeletons, MadeAwayFromItsWindowItSpeaksTheWindowsLanguageAndFollowsIt)
{
    using pellavo::l10n::Locale;
    using pellavo::l10n::LocalizationsScope;
    const LocalizationsScope german(Locale{QStringLiteral("de"), {}, {}}, {&DesktopOxLocalizations::delegate}, {});
    const LocalizationsScope japanese(Locale{QStringLiteral("ja"), {}, {}}, {&DesktopOxLocalizations::delegate}, {});
    // The expected texts come from the same localizations that the skeleton reads, so a changed
    // translation does not break the test.
    const QString inGerman = DesktopOxLocalizations::of(&german)->skeletonLoading();
    const QString inJapanese = DesktopOxLocalizations::of(&japanese)->skeletonLoading();
    // If a translation equalled the English text or the other one, the checks below could pass
    // without the label following the window.
    ASSERT_NE(inGerman, QStringLiteral("Loading"));
    ASSERT_NE(inJapanese, inGerman);
    setLocalizationsScope(&window, german);

    // Built without a parent, as pages and panels are, then placed.
    auto* skeleton = new UxSkeleton({.rows = 2, .rowHeight = 24});
    layout->addWidget(skeleton);
    showAt(300);
    EXPECT_EQ(skeleton->skeleton()->label(), inGerman);
    EXPECT_EQ(skeleton->skeleton()->accessibleName(), inGerman);

    setLocalizationsScope(&window, japanese);
    QCoreApplication::processEvents();
    EXPECT_EQ(skeleton->skeleton()->label(), inJapanese);
}

} // namespace ux_skeleton_test
