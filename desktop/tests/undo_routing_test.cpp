// The window's undo and redo: the text being typed takes them while its session
// is open, the document history otherwise, and nothing without a tab.
#include "desktop/features/canvas_area/undo_routing.h"

#include "desktop/tests/desktop_support.h"
#include "engine/tests/text_edit_fixture.h"

#include <gtest/gtest.h>

namespace undo_routing_test {

using namespace text_deck;
using pellavo::desktop::routeRedo;
using pellavo::desktop::routeUndo;
using pellavo::desktop::UndoTarget;

TEST(UndoRouting, TypingIsUndoneBeforeTheChangesThatCameBeforeIt)
{
    TextDeck deck({textShape("a", EmuFrame(0, 0, 3000000, 600000), TextBody::plain("one")),
                   textShape("b", EmuFrame(0, 1000000, 3000000, 600000), TextBody::plain("two"))});
    const std::optional<UndoTarget> tab = UndoTarget{&deck.ed.controller, &deck.text};
    // A change made before the text session began.
    deck.open("a", std::nullopt, true);
    deck.type("uno");
    deck.text.close();
    ASSERT_EQ(deck.textOf("a"), "uno");
    const size_t before = deck.ed.undoSteps();

    deck.open("b", std::nullopt, true);
    deck.type("dos");
    ASSERT_EQ(deck.textOf("b"), "dos");
    EXPECT_EQ(routeUndo(tab), std::nullopt) << "the text session took it";
    EXPECT_EQ(deck.textOf("b"), "two");
    EXPECT_EQ(deck.textOf("a"), "uno") << "the earlier change stays";
    EXPECT_EQ(deck.ed.undoSteps(), before);
    EXPECT_EQ(routeRedo(tab), std::nullopt);
    EXPECT_EQ(deck.textOf("b"), "dos");

    // Without a session the document history answers with the step's name.
    deck.text.close();
    const auto undone = routeUndo(tab);
    ASSERT_TRUE(undone);
    EXPECT_EQ(*undone, deck.ed.document.history().redoList().front().change.name());
    EXPECT_EQ(deck.textOf("b"), "two");
    EXPECT_EQ(routeRedo(tab), undone);
    EXPECT_EQ(deck.textOf("b"), "dos");
    EXPECT_EQ(routeRedo(tab), std::nullopt) << "nothing left to redo";
}

TEST(UndoRouting, NoTabDoesNothing)
{
    TextDeck deck({textShape("a", EmuFrame(0, 0, 3000000, 600000), TextBody::plain("one"))});
    deck.open("a", std::nullopt, true);
    deck.type("x");
    deck.text.close();
    const size_t steps = deck.ed.undoSteps();
    EXPECT_EQ(routeUndo(std::nullopt), std::nullopt);
    EXPECT_EQ(routeRedo(std::nullopt), std::nullopt);
    EXPECT_EQ(deck.ed.undoSteps(), steps);
    EXPECT_EQ(deck.textOf("a"), "x");
}

} // namespace undo_routing_test
