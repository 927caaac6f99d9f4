/*
 * Checks how the notes, slide panel and focus mode settings are loaded from preferences, changed
 * and written back, using storage held in memory. Loading ends some time after construction, so
 * both tests spin until loaded() before they look at values. Writes may also come later than the
 * call that causes them, so the tests wait for the stored text.
 */
#include "desktop/app/workspace_view_options.h"
#include "desktop/tests/desktop_support.h"
#include "ux_kit/window/ux_window_layout.h"

#include <gtest/gtest.h>

namespace workspace_view_options_test {

using namespace pellavo;
using namespace pellavo::desktop;
using desktop::apptest::spinUntil;

// The member order matters: prefs takes a pointer to storage and layout one to prefs, so each is
// built after what it points to and destroyed before it. The stored values are filled in last,
// before a test creates its options.
struct Fixture {
    explicit Fixture(std::map<QString, QString> stored = {})
    {
        desktop::apptest::ensureGuiApp();
        storage.values = std::move(stored);
    }
    ux::UxMemoryPrefsStorage storage;
    ux::UxWindowPrefs prefs{&storage, {}};
    ux::UxWindowLayoutController layout{ux::UxWindowPrefs::defaults(), &prefs, nullptr};
};

TEST(WorkspaceViewOptions, StoredNotesSettingsAreReadAndUnusableHeightsKeepTheDefault)
{
    struct Case {
        std::map<QString, QString> stored;
        bool visible;
        double height;
    };
    // A value that can't be used falls back on its own: "no" is neither true nor false and leaves
    // the notes visible, and text that gives no finite number leaves the height at 120.
    const Case cases[] = {
        {{}, true, 120},
        {{{"desktop_notes_visible", "false"}, {"desktop_notes_height", "200"}}, false, 200},
        {{{"desktop_notes_visible", "no"}, {"desktop_notes_height", "abc"}}, true, 120},
        {{{"desktop_notes_height", "Infinity"}}, true, 120},
        {{{"desktop_notes_height", "nan"}}, true, 120},
        // Without the prefix the keys are someone else's.
        {{{"notes_visible", "false"}, {"notes_height", "300"}}, true, 120},
    };
    for (const Case& c : cases) {
        Fixture f(c.stored);
        WorkspaceViewOptions options(&f.layout, &f.prefs);
        int notified = 0;
        // Connected before loading ends, so the load's single notification is counted. It comes
        // even when nothing was stored.
        QObject::connect(&options, &WorkspaceViewOptions::changed, [&] { ++notified; });
        spinUntil([&] { return options.loaded(); });
        EXPECT_EQ(notified, 1);
        EXPECT_EQ(options.notesVisible(), c.visible);
        EXPECT_EQ(options.notesHeight(), c.height);
        EXPECT_FALSE(options.focusMode());
    }
}

TEST(WorkspaceViewOptions, ChangesAreStoredAsTextAndFocusModeStoresNothing)
{
    Fixture f;
    WorkspaceViewOptions options(&f.layout, &f.prefs);
    spinUntil([&] { return options.loaded(); });
    int notified = 0;
    // Connected after loading, so the count starts with the first change made here.
    QObject::connect(&options, &WorkspaceViewOptions::changed, [&] { ++notified; });

    // The height is stored as a whole number, 187.6 becoming 188. Setting the same height again
    // notifies nobody.
    options.setNotesHeight(187.6);
    spinUntil([&] { return f.storage.values.count(QStringLiteral("desktop_notes_height")) > 0; });
    EXPECT_EQ(f.storage.values[QStringLiteral("desktop_notes_height")], QStringLiteral("188"));
    EXPECT_EQ(notified, 1);
    options.setNotesHeight(187.6);
    EXPECT_EQ(notified, 1);

    options.toggleNotes();
    spinUntil([&] { return f.storage.values.count(QStringLiteral("desktop_notes_visible")) > 0; });
    EXPECT_EQ(f.storage.values[QStringLiteral("desktop_notes_visible")], QStringLiteral("false"));
    options.toggleNotes();
    // The key already exists from the first toggle, so this wait has to look at the value.
    spinUntil([&] { return f.storage.values[QStringLiteral("desktop_notes_visible")] == QLatin1String("true"); });

    // Focus mode hides both panes through the shows… results only. The visible settings stay true,
    // which is how leaving the mode brings the panes back.
    const auto before = f.storage.writes;
    options.toggleFocusMode();
    EXPECT_TRUE(options.focusMode());
    EXPECT_FALSE(options.showsSlidePanel());
    EXPECT_FALSE(options.showsNotes());
    EXPECT_TRUE(options.slidePanelVisible());
    EXPECT_TRUE(options.notesVisible());
    options.toggleFocusMode();
    EXPECT_TRUE(options.showsSlidePanel());
    EXPECT_TRUE(options.showsNotes());
    // Gives a delayed write the chance to happen before the counter is compared.
    QCoreApplication::processEvents();
    EXPECT_EQ(f.storage.writes, before);

    // The slide panel is the layout's sidebar; its changes notify through the options.
    const int beforePanel = notified;
    options.toggleSlidePanel();
    EXPECT_FALSE(f.layout.layout().sidebarVisible);
    EXPECT_FALSE(options.slidePanelVisible());
    EXPECT_GT(notified, beforePanel);
    options.setSlidePanelWidth(300);
    EXPECT_EQ(options.slidePanelWidth(), 300);
}

} // namespace workspace_view_options_test
