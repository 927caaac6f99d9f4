// The effect gallery: which class it opens on, which row is marked, what a pick
// answers, and the popover's answer.
#include "desktop/features/animations_panel/effect_gallery.h"

#include "desktop/features/animations_panel/animations_controller.h"
#include "desktop/tests/desktop_support.h"
#include "engine/tests/editor_deck.h"
#include "model/animation/effect_recipe.h"
#include "model/tests/anim_deck.h"
#include "ox_kit/base/kit_text.h"
#include "ux_kit/forms/ux_checkbox.h"
#include "ux_kit/forms/ux_list_row.h"
#include "ux_kit/values/ux_segmented_control.h"

#include <QPointer>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace effect_gallery_test {

using namespace pellavo::desktop;
using namespace editor_deck;
namespace real = pellavo::model::testing::real;
namespace anim = pellavo::model::testing::anim;

namespace {

const AnimationCatalog& catalog()
{
    return AnimationCatalog::standard();
}

// The names come in the order findChildren walks the panel, and the exact lists below depend on
// that order. Rows without the prefix are left out.
QStringList rowNames(const EffectGalleryPanel& panel)
{
    QStringList names;
    for (auto* row : panel.findChildren<pellavo::ux::UxListRow*>())
        if (row->objectName().startsWith("efeito-"))
            names << row->objectName();
    return names;
}

using Classes = pellavo::ux::UxSegmentedControl<EffectClass>;

// Answers null when the panel has no row of that name. The callers use the result directly, so the
// panel must be showing the class the name belongs to.
pellavo::ux::UxListRow* rowOf(const EffectGalleryPanel& panel, const char* name)
{
    return panel.findChild<pellavo::ux::UxListRow*>(QString::fromLatin1(name));
}

// A pointer's tap on a row, as a person picks it.
void tap(EffectGalleryPanel& panel, const char* name)
{
    // Showing the panel lays out its rows, so the click, which goes to the row's centre by
    // default, lands on a row that has its size.
    panel.show();
    QTest::mouseClick(rowOf(panel, name), Qt::LeftButton);
}

Classes* classesOf(const EffectGalleryPanel& panel)
{
    return panel.findChild<Classes*>("efeito-classes");
}

// The title over the rows, which names the class they belong to.
QString headingOf(const EffectGalleryPanel& panel)
{
    const auto* heading = panel.findChild<pellavo::ox::KitText*>("efeito-classe-titulo");
    // A missing heading gives a text that no expectation matches, so the test fails with a
    // readable message instead of using a null pointer.
    return heading ? heading->props().text : QStringLiteral("(no heading)");
}

} // namespace

// The first panel opens on the class it is given and marks the row of the current recipe. The
// second is given the file class, falls back to entrances, and then changes class through a click
// on a segment.
TEST(EffectGallery, OpensOnTheEffectsClassWithItsKindMarked)
{
    apptest::ensureGuiApp();
    const auto spin = catalog().byKind(EffectClass::emphasis, "spin");
    EffectGalleryPanel panel(catalog(), {.initialClass = EffectClass::emphasis, .current = spin});
    EXPECT_EQ(panel.shownClass(), EffectClass::emphasis);
    EXPECT_EQ(rowNames(panel), (QStringList{"efeito-emphasis-growShrink", "efeito-emphasis-spin", "efeito-emphasis-pulse",
                                            "efeito-emphasis-transparency", "efeito-emphasis-fillColor"}));
    EXPECT_TRUE(rowOf(panel, "efeito-emphasis-spin")->rowProps().selected);
    EXPECT_FALSE(rowOf(panel, "efeito-emphasis-pulse")->rowProps().selected);
    EXPECT_EQ(classesOf(panel)->props().selected, std::set<EffectClass>{EffectClass::emphasis});
    EXPECT_EQ(rowOf(panel, "efeito-emphasis-spin")->rowProps().title, "Spin");
    EXPECT_EQ(headingOf(panel), "Emphasis") << "the title over the rows names their class";

    // A kept-from-file effect names no gallery class: entrances.
    EffectGalleryPanel file(catalog(), {.initialClass = EffectClass::file});
    EXPECT_EQ(file.shownClass(), EffectClass::entrance);
    EXPECT_EQ(rowNames(file), (QStringList{"efeito-entrance-appear", "efeito-entrance-fade", "efeito-entrance-fly",
                                           "efeito-entrance-zoom", "efeito-entrance-wipe"}));
    file.show();
    // Segments count from 0, so this is the fourth one. The rows, the selection and the heading
    // must all follow the click.
    QTest::mouseClick(classesOf(file)->segmentAt(3), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(rowNames(file), (QStringList{"efeito-motionPath-line", "efeito-motionPath-path"}));
    EXPECT_EQ(classesOf(file)->props().selected, std::set<EffectClass>{EffectClass::motionPath});
    EXPECT_EQ(headingOf(file), "Motion path") << "the title follows the class chosen";
}

// Both panels push into the same picks vector. Without the offer there is no checkbox and a pick
// answers false; with the offer and an untouched checkbox it answers true.
TEST(EffectGallery, APickWithoutTheOfferIsNeverByParagraph)
{
    apptest::ensureGuiApp();
    std::vector<EffectGalleryChoice> picks;
    EffectGalleryPanel plain(catalog(), {.onPick = [&](const EffectGalleryChoice& c) { picks.push_back(c); }});
    EXPECT_EQ(plain.findChild<pellavo::ux::UxCheckbox*>(), nullptr);
    tap(plain, "efeito-entrance-fly");
    ASSERT_EQ(picks.size(), 1u);
    EXPECT_FALSE(picks[0].byParagraph);
    EXPECT_EQ(picks[0].recipe, catalog().byKind(EffectClass::entrance, "fly"));

    EffectGalleryPanel offered(catalog(), {.onPick = [&](const EffectGalleryChoice& c) { picks.push_back(c); },
                                           .offerByParagraph = true});
    tap(offered, "efeito-entrance-fade");
    EXPECT_TRUE(picks.back().byParagraph);
}

TEST(EffectGallery, UntickedParagraphsAddOneEffectForTheWholeBox)
{
    apptest::ensureGuiApp();
    // The text has two paragraphs, so an effect by paragraph could be told from one for the whole
    // box.
    DeckEditor tab(anim::deck({real::shape("t", "s1", real::textWithKeys({1, 2}))}, {"t"}, {}));
    auto animations = AnimationsController::forEditor(tab.controller);
    // The shape is selected first because addEffects is given only a recipe and a flag, not a
    // target.
    tab.controller.selectIds(ids({"t"}));
    EffectGalleryPanel panel(catalog(), {.onPick =
                                             [&](const EffectGalleryChoice& c) {
                                                 // Passes the panel's answer straight on, so the
                                                 // effects checked below show what byParagraph held
                                                 // at the moment of the pick.
                                                 animations->addEffects(*c.recipe, c.byParagraph);
                                             },
                                         .offerByParagraph = true});
    auto* paragraphs = panel.findChild<pellavo::ux::UxCheckbox*>("efeito-por-paragrafo");
    EXPECT_TRUE(paragraphs->isOn());
    panel.show();
    // The rows stay as they were: a row found before the click is still the one to pick.
    const QPointer<pellavo::ux::UxListRow> fly = rowOf(panel, "efeito-entrance-fly");
    // The click is aimed at the centre of the tick box glyph instead of the middle of the whole
    // widget.
    QTest::mouseClick(paragraphs, Qt::LeftButton, {}, paragraphs->glyphFrame().center());
    EXPECT_FALSE(panel.byParagraph());
    EXPECT_FALSE(paragraphs->isOn());
    // The QPointer turns null if its row is deleted, so this fails if unticking had rebuilt the
    // rows.
    ASSERT_TRUE(fly);
    QTest::mouseClick(fly, Qt::LeftButton);
    // One effect and not one for each of the two paragraphs, and its target names the shape alone.
    ASSERT_EQ(animations->effects().size(), 1u);
    EXPECT_EQ(animations->effects()[0].target, EffectTarget{"t"});
    EXPECT_EQ(animations->effects()[0].preset, "fly");
}

TEST(EffectGallery, ThePopoverAnswersThePickOrNothing)
{
    apptest::ensureGuiApp();
    QWidget window;
    window.resize(800, 600);
    auto* anchor = new QToolButton(&window);
    anchor->setGeometry(20, 20, 40, 24);
    window.show();
    QCoreApplication::processEvents();

    auto picked = showEffectGallery(anchor, catalog(), "Add");
    // The popover's content is looked for under the window and may come up only after some turns
    // of the event loop, so the test waits for a row before clicking it.
    apptest::spinUntil([&] { return window.findChild<QWidget*>("efeito-entrance-wipe") != nullptr; });
    // Remembered so that the second gallery can be told from this one. If this panel is deleted
    // the QPointer becomes null, and the comparison below still holds for any live panel.
    QPointer<QWidget> first = window.findChild<QWidget*>("efeito-galeria");
    QTest::mouseClick(window.findChild<QWidget*>("efeito-entrance-wipe"), Qt::LeftButton);
    const auto choice = apptest::awaitFuture(picked);
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->recipe, catalog().byKind(EffectClass::entrance, "wipe"));
    // The gallery was opened without offering paragraphs, so the answer is false.
    EXPECT_FALSE(choice->byParagraph);

    auto dismissed = showEffectGallery(anchor, catalog(), "Add");
    QWidget* second = nullptr;
    apptest::spinUntil([&] {
        // The first gallery may still be among the window's children while it closes, so it is
        // passed over by address.
        for (QWidget* panel : window.findChildren<QWidget*>("efeito-galeria"))
            if (panel != first)
                second = panel;
        return second != nullptr;
    });
    QTest::keyClick(second, Qt::Key_Escape);
    // Escape still completes the future, but with an empty answer, so a caller waiting on it is
    // not left hanging.
    EXPECT_FALSE(apptest::awaitFuture(dismissed));
}

} // namespace effect_gallery_test
