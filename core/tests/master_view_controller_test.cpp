/*
 * Drives a MasterViewController over a small deck of masters and layouts and checks which page it
 * shows. MasterDeck joins a document state, a notifier holding the panel's current slide and the
 * controller built on both, and counts the controller's two notifications. The tests move the page
 * through open, select and close, or change the document through apply with operations made by the
 * helpers. Operations carry entities read from the deck, so they are built from the current state
 * just before each change.
 */
#include "core/app/workspace_tab_parts.h"
#include "engine/editor/notifier.h"
#include "model/document/document_root.h"
#include "model/document/document_state.h"
#include "model/objects/master.h"
#include "model/tests/real_deck.h"

#include <gtest/gtest.h>

namespace master_view_controller_test {

using namespace pellavo;
namespace real = model::testing::real;

// An operation holds the entity before and after the change; a null after removes it. The before
// is looked up in the given deck, so pass the one the change will be applied to.
model::EntityOp removing(const model::Presentation& deck, const QString& id)
{
    return {id, deck[id], nullptr};
}

model::EntityOp withLayouts(const model::Presentation& deck, const QString& masterId, const QStringList& layouts)
{
    // Used without a null check: the id must name a master of this deck.
    const auto master = deck.find<model::Master>(masterId);
    return {masterId, master, master->copyWith({.layoutIds = layouts})};
}

model::EntityOp withMasters(const model::Presentation& deck, const QStringList& masters)
{
    const auto root = deck.find<model::DocumentRoot>(model::Presentation::rootId());
    return {model::Presentation::rootId(), root, root->copyWith({.masterIds = masters})};
}

struct MasterDeck {
    // Two masters, m1 with layouts l1 and l2, m2 with l3; s1 on l2, s2 on a layout
    // that is gone.
    model::DocumentState state{real::unchecked(
        {real::root({"s1", "s2"}, {"m1", "m2"}), real::theme("t1"), real::master("m1", "t1", {"l1", "l2"}),
         real::master("m2", "t1", {"l3"}), real::layout("l1", "m1"), real::layout("l2", "m1"),
         real::layout("l3", "m2"), real::slide("s1", "l2"), real::slide("s2", "gone")})};
    engine::Notifier<std::optional<QString>> current{QStringLiteral("s1")};
    // Declared after state and current because members are built in that order and the controller
    // takes both.
    core::MasterViewController master{state, current};
    int changes = 0;
    int toggles = 0;

    MasterDeck()
    {
        // The listeners hold this, so a MasterDeck has to stay where it was built.
        master.changed().addListener([this] { ++changes; });
        master.toggled().addListener([this] { ++toggles; });
    }
    void apply(std::vector<model::EntityOp> ops)
    {
        state.apply(model::Change(std::move(ops), model::ChangeName(model::EditName::deleteLayout)));
    }
};

TEST(MasterViewController, OpensAtTheSlidesLayoutOrTheFirstMasterAndKeepsThePageWhileTheSlideMoves)
{
    MasterDeck d;
    ASSERT_TRUE(d.master.open());
    EXPECT_EQ(d.master.currentId(), "l2");
    EXPECT_EQ(d.master.shown().value(), "l2");
    d.current.set(QStringLiteral("s2"));
    EXPECT_EQ(d.master.shown().value(), "l2") << "the panel's slide does not move the page";
    d.master.close();
    EXPECT_FALSE(d.master.active());
    EXPECT_EQ(d.master.shown().value(), "s2") << "closed, the editor shows the panel's slide again";
    ASSERT_TRUE(d.master.open()) << "s2's layout is missing";
    EXPECT_EQ(d.master.currentId(), "m1");
    // Open, close and open again make three; moving the panel's slide in between adds none.
    EXPECT_EQ(d.toggles, 3);
    EXPECT_EQ(d.master.pageOrder(), (QStringList{"m1", "l1", "l2", "m2", "l3"}));
}

TEST(MasterViewController, SelectTakesOnlyMastersAndLayouts)
{
    MasterDeck d;
    // A slide, a theme and an id the deck lacks: each leaves the view closed, with the panel's
    // slide shown.
    for (const char* ignored : {"s1", "t1", "nothing"}) {
        d.master.select(QString::fromLatin1(ignored));
        EXPECT_FALSE(d.master.active()) << ignored;
        EXPECT_EQ(d.master.shown().value(), "s1") << ignored;
    }
    EXPECT_EQ(d.changes, 0);
    d.master.select(QStringLiteral("l3"));
    EXPECT_TRUE(d.master.active()) << "selecting opens the view";
    EXPECT_EQ(d.master.shown().value(), "l3");
    d.master.select(QStringLiteral("l3"));
    EXPECT_EQ(d.changes, 1) << "the same page again notifies nothing";
    d.master.select(QStringLiteral("s1"));
    EXPECT_EQ(d.master.currentId(), "l3");
}

TEST(MasterViewController, FollowsDeletionsFromLayoutToMasterToFirstMasterToClosed)
{
    MasterDeck d;
    d.master.select(QStringLiteral("l3"));
    // The slides move off the layouts that go, as a layout deletion does.
    const auto& deck = d.state.current();
    d.apply({{QStringLiteral("s2"), deck["s2"], real::slide("s2", "l1")}});
    // Both operations go in one change, so m2 is not left listing a layout that is gone.
    d.apply({removing(d.state.current(), "l3"), withLayouts(d.state.current(), "m2", {})});
    EXPECT_EQ(d.master.currentId(), "m2") << "a deleted layout gives way to its master";
    EXPECT_EQ(d.master.shown().value(), "m2");
    d.apply({removing(d.state.current(), "m2"), withMasters(d.state.current(), {"m1"})});
    EXPECT_EQ(d.master.currentId(), "m1") << "a deleted master gives way to the first one left";
    EXPECT_TRUE(d.master.active());

    d.master.select(QStringLiteral("l1"));
    // Read after the select, so the comparison below counts just the closing.
    const int toggles = d.toggles;
    const auto& now = d.state.current();
    d.apply({removing(now, "m1"), removing(now, "l1"), removing(now, "l2"),
             {QStringLiteral("s1"), now["s1"], nullptr}, {QStringLiteral("s2"), now["s2"], nullptr},
             {model::Presentation::rootId(), now[model::Presentation::rootId()],
              now.find<model::DocumentRoot>(model::Presentation::rootId())->copyWith({.masterIds = QStringList{}, .slideIds = QStringList{}})}});
    EXPECT_FALSE(d.master.active()) << "a layout and its master gone together, no master left: closed";
    EXPECT_EQ(d.toggles, toggles + 1);
    // The slide s1 was deleted as well, but nothing set current, which still holds its id: closed,
    // shown follows the notifier and not the document.
    EXPECT_EQ(d.master.shown().value(), "s1") << "back to the panel's slide";
    EXPECT_FALSE(d.master.open()) << "no master, no view";
}

TEST(MasterViewController, ClosedItIgnoresTheDocument)
{
    MasterDeck d;
    // The same deletion moves the page in the test above; here no page is open, so not even
    // changed fires.
    d.apply({removing(d.state.current(), "l3"), withLayouts(d.state.current(), "m2", {})});
    EXPECT_EQ(d.changes, 0);
    EXPECT_FALSE(d.master.active());
}

} // namespace master_view_controller_test
