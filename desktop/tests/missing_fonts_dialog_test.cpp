// The missing-fonts dialog: the rows it lists and their notes, and the one table of
// substitutes that Apply stores for every presentation.
#include "desktop/features/fonts/missing_fonts_dialog.h"

#include "desktop/features/fonts/font_picker_button.h"
#include "desktop/features/fonts/font_picker_panel.h"
#include "desktop/tests/desktop_support.h"
#include "model/tests/real_deck.h"
#include "ox_kit/base/overlay_host.h"
#include "render/fonts/font_registry.h"
#include "render/fonts/font_substitutes.h"
#include "render/fonts/system_fonts.h"
#include "ux_kit/dialogs/ux_dialog.h"
#include "ux_kit/toasts/ux_toast.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace missing_fonts_dialog_test {

using namespace pellavo::desktop;
using namespace pellavo::model;
using namespace pellavo::model::testing::real;
using apptest::spinUntil;

namespace {

// Builds the smallest deck that can name fonts: one slide with one shape, whose text uses the
// given families. Ids tie the entities together from both ends, so a new entity needs its parent's
// id and a place in the parent's list, as "a" is listed by slide "s1" and names "s1" itself.
Presentation deckNaming(const QStringList& fonts)
{
    return unchecked({root({"s1"}, {"m1"}), theme("t1"), master("m1", "t1", {"l1"}), layout("l1", "m1"),
                      slide("s1", "l1", {"a"}), shape("a", "s1", textInFonts(fonts))});
}

// A shown host window for the dialog. The base is constructed before the member `window`, so
// whatever it sets up is there before the first widget.
struct Window : apptest::GuiFirst {
    Window()
    {
        window.resize(1000, 700);
        window.show();
    }
    // Spins the event loop until a dialog is found among the window's descendants, for at most 5
    // seconds. The search goes through the whole child tree, so the dialog need not be a direct
    // child.
    pellavo::ux::UxDialog* dialog()
    {
        pellavo::ux::UxDialog* found = nullptr;
        spinUntil([&] { return (found = window.findChild<pellavo::ux::UxDialog*>()) != nullptr; }, 5000);
        return found;
    }
    QWidget window;
};

} // namespace

TEST(MissingFontsDialog, ApplyingReplacesOnlyTheListedFamiliesUnderOneKey)
{
    const std::map<QString, QString> existing{{"arial", "Carlito"}, {"other", "Caladea"}};
    // Keys are compared without quotes and in lower case: "Calibri" in quotes and CALIBRI both
    // become calibri and leave one entry. An empty substitute removes the family's entry, so arial
    // goes, while other is not in the list and keeps Caladea.
    const auto result = appliedSubstitutes(existing, {{"Arial", ""}, {"\"Calibri\"", "Liberation Sans"},
                                                      {"CALIBRI", "Liberation Sans"}});
    EXPECT_EQ(result, (std::map<QString, QString>{{"calibri", "Liberation Sans"}, {"other", "Caladea"}}));
}

TEST(MissingFontsDialog, ListsEveryMissingFamilyAndStoresTheChosenSubstitutes)
{
    Window w;
    pellavo::render::FontRegistry registry;
    (void)registry.loadBundled();
    // One family the deck uses and one it doesn't: the second shows later that Apply leaves
    // entries alone which the dialog never listed.
    registry.setSubstitutes({{"qux grotesk", "Caladea"}, {"elsewhere", "Carlito"}});
    pellavo::ux::UxToastService toasts;
    QTemporaryDir dir;
    // The only directory given is an empty temporary one, so it offers no file for the families
    // named here.
    pellavo::render::SystemFonts fonts(registry, {dir.path()});
    // The process keeps a bare pointer to this local object, which is why the end of the test sets
    // it back to null.
    setProcessSystemFonts(&fonts);
    QStringList stored;
    // The lambda and the pointers refer to locals of the test, so the future is awaited below
    // before any of them goes.
    auto done = showMissingFontsDialog(&w.window, deckNaming({"Calibri", "Qux Grotesk", "Zorg Sans"}),
                                       {.registry = &registry,
                                        .store = [&](const QString& text) { stored << text; },
                                        .toasts = &toasts});
    auto* dialog = w.dialog();
    ASSERT_EQ(dialog->props().actions.size(), 2u);
    auto* calibri = w.window.findChild<FontPickerButton*>(QStringLiteral("missing-font:Calibri"));
    auto* qux = w.window.findChild<FontPickerButton*>(QStringLiteral("missing-font:Qux Grotesk"));
    auto* zorg = w.window.findChild<FontPickerButton*>(QStringLiteral("missing-font:Zorg Sans"));
    ASSERT_TRUE(calibri && qux && zorg);
    // Calibri has no entry in the table, so its row is automatic and names in brackets the family
    // that stands in. Carlito has Calibri's widths, hence the note about equal line breaks.
    EXPECT_EQ(calibri->shownText(), QStringLiteral("Automatic (Carlito)"));
    EXPECT_EQ(w.window.findChild<QLabel*>(QStringLiteral("missing-font-note:Calibri"))->text(),
              QStringLiteral("Same widths: lines break in the same places."));
    EXPECT_EQ(qux->shownText(), QStringLiteral("Caladea")) << "a family with a substitute is listed with it";
    EXPECT_EQ(w.window.findChild<QLabel*>(QStringLiteral("missing-font-note:Qux Grotesk"))->text(),
              QStringLiteral("Lines may break in different places."));

    // An empty family means automatic: on Apply it takes the existing qux grotesk entry out of the
    // table instead of storing an empty value.
    qux->props().onChanged(QString()); // automatic
    // Looked up again, because the change just made may have rebuilt the rows and left the earlier
    // pointer dangling.
    zorg = w.window.findChild<FontPickerButton*>(QStringLiteral("missing-font:Zorg Sans"));
    ASSERT_NE(zorg, nullptr);
    zorg->props().onChanged(QStringLiteral("Not Installed Anywhere"));
    // With two actions, the one at index 1 applies. Until it is pressed, the choices made in the
    // rows have not reached `store`.
    w.dialog()->props().actions.at(1).onPressed();
    apptest::awaitFuture(done);
    // Two rows were changed, yet the table is written once, as a whole.
    ASSERT_EQ(stored.size(), 1u);
    const auto table = pellavo::render::FontSubstitutesStore::decode(stored.front());
    // Starting from qux grotesk and elsewhere, the first is dropped and the second kept; zorg sans
    // is added under its lower-case key with the value spelled as chosen. Calibri stayed automatic
    // and gets no entry. A substitute that can't be loaded is stored all the same.
    EXPECT_EQ(table, (std::map<QString, QString>{{"elsewhere", "Carlito"}, {"zorg sans", "Not Installed Anywhere"}}));
    // The running registry takes the new table too, not just the stored text.
    EXPECT_EQ(registry.substitutes(), table);
    spinUntil([&] { return !toasts.toasts().empty(); }, 5000);
    // A few more rounds of events after the first toast give a second one time to appear; without
    // them the count of one would prove little.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ASSERT_EQ(toasts.toasts().size(), 1u);
    EXPECT_EQ(toasts.toasts().front().message, QStringLiteral("Couldn't load the font Not Installed Anywhere."));
    // Cleared while `fonts` still exists, so that later tests don't reach a destroyed object
    // through the process-wide pointer.
    setProcessSystemFonts(nullptr);
}

// Tab goes from one missing family's font button to the next and on to the dialog's
// buttons; the scrolling list of families takes no empty stop.
TEST(MissingFontsDialog, TabGoesFromFamilyToFamilyWithoutAnEmptyStop)
{
    Window w;
    QApplication::setActiveWindow(&w.window);
    // Keyboard focus moves only in an active window, so the walk with Tab can't start before this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window));
    pellavo::render::FontRegistry registry;
    (void)registry.loadBundled();
    pellavo::ux::UxToastService toasts;
    QTemporaryDir dir;
    pellavo::render::SystemFonts fonts(registry, {dir.path()});
    setProcessSystemFonts(&fonts);
    auto done = showMissingFontsDialog(&w.window, deckNaming({"Calibri", "Zorg Sans"}),
                                       {.registry = &registry, .store = [](const QString&) {}, .toasts = &toasts});
    auto* dialog = w.dialog();
    ASSERT_FALSE(dialog->actionButtons().empty());
    // Starting at the last action button makes the first Tab wrap round to the top of the dialog,
    // so the walk passes the list of families as well.
    const apptest::TabRound round = apptest::walkTab(dialog->actionButtons().back(), dialog);
    EXPECT_TRUE(apptest::wentRoundThroughControls(round));
    EXPECT_TRUE(round.visited.contains(QStringLiteral("pellavo::desktop::FontPickerButton missing-font:Zorg Sans")))
        << round.visited.join(u',').toStdString();
    QTest::mouseClick(dialog->actionButtons().front(), Qt::LeftButton);
    spinUntil([&] { return done.isDone(); }, 5000);
    setProcessSystemFonts(nullptr);
}

TEST(MissingFontsDialog, APresentationWithoutMissingFontsOnlyCancels)
{
    Window w;
    pellavo::render::FontRegistry registry;
    (void)registry.loadBundled();
    // No `store` and no `toasts` are given: with nothing to replace, the dialog has a single
    // action, and pressing it finishes the future.
    auto done = showMissingFontsDialog(&w.window, deckNaming({"Caladea"}), {.registry = &registry});
    auto* dialog = w.dialog();
    ASSERT_EQ(dialog->props().actions.size(), 1u);
    EXPECT_NE(w.window.findChild<QLabel*>(), nullptr);
    bool empty = false;
    for (auto* label : w.window.findChildren<QLabel*>())
        empty |= label->text() == QStringLiteral("No missing fonts in this presentation.");
    EXPECT_TRUE(empty);
    dialog->props().actions.at(0).onPressed();
    apptest::awaitFuture(done);
}

TEST(MissingFontsDialog, TheListIsKeptPerRevisionUntilTheRegistryChangesAndGoesWithTheRevision)
{
    using pellavo::render::FontRegistry;
    // missingFontsOf takes only a deck, so this test works on the shared registry and must put its
    // substitutes back.
    FontRegistry& registry = FontRegistry::shared();
    (void)registry.loadBundled();
    const auto substitutes = registry.substitutes();
    // Other tests in the process may have left entries, so each count below is relative to this
    // one.
    const size_t before = missingFontsKept();
    {
        // The inner scope ends the life of the deck and its copy, which is what lets the last
        // check see the entry go.
        const Presentation deck = deckNaming({"Nowhere Sans", "Caladea"});
        const auto first = missingFontsOf(deck);
        ASSERT_EQ(first.size(), 1u);
        EXPECT_EQ(first[0].family, QStringLiteral("Nowhere Sans"));
        EXPECT_NE(first[0].substitute, QStringLiteral("Caladea"));
        EXPECT_EQ(missingFontsKept(), before + 1);
        // A copy is the same revision; another deck is another.
        const Presentation copy = deck;
        EXPECT_EQ(missingFontsOf(copy), first);
        EXPECT_EQ(missingFontsKept(), before + 1);
        {
            const Presentation other = deckNaming({"Elsewhere Serif"});
            ASSERT_EQ(missingFontsOf(other).size(), 1u);
            EXPECT_EQ(missingFontsKept(), before + 2);
        }
        EXPECT_EQ(missingFontsKept(), before + 1);
        // A substitute set since is seen: the registry's revision moved on.
        registry.setSubstitutes({{FontRegistry::familyKey(QStringLiteral("Nowhere Sans")), QStringLiteral("Caladea")}});
        const auto after = missingFontsOf(deck);
        // Restored before the assertions, since a failing ASSERT returns at once and would leave
        // the shared registry changed.
        registry.setSubstitutes(substitutes);
        ASSERT_EQ(after.size(), 1u);
        EXPECT_EQ(after[0].substitute, QStringLiteral("Caladea"));
        // The recomputed list took the place of the outdated one; a registry change adds no second
        // entry for the same revision.
        EXPECT_EQ(missingFontsKept(), before + 1);
    }
    EXPECT_EQ(missingFontsKept(), before) << "the entry goes with its revision";
}

} // namespace missing_fonts_dialog_test
