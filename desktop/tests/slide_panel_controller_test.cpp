// The per-tab slide controller: which slide is current and which are selected
// after each command, after undo and redo, and after edits made elsewhere.
#include "desktop/features/slide_panel/slide_panel_controller.h"

#include "model/document/document_state.h"
#include "model/edits/slide_ops.h"
#include "model/entity/ids.h"
#include "model/tests/real_deck.h"

#include <gtest/gtest.h>

namespace slide_panel_controller_test {

using namespace pellavo::model;
using namespace pellavo::model::testing::real;
using pellavo::core::SlideClipboard;
using pellavo::desktop::SlidePanelController;
using pellavo::desktop::SlideRejection;

namespace {

// Builds the entities of a whole deck: the root, one theme, one master with the layouts lC and lB,
// and count slides that all start on lC. Slide ids are the prefix and a number from 1, so deck(2,
// "u") gives u1 and u2, which cannot be mistaken for the s slides of another tab.
std::vector<EntityRef> deck(int count, const QString& prefix = "s")
{
    QStringList ids;
    for (int i = 1; i <= count; ++i)
        ids.push_back(prefix + QString::number(i));
    std::vector<EntityRef> list{root(ids, {"m1"}), theme("t1"), master("m1", "t1", {"lC", "lB"}),
                                makeRef<Layout>("lC", "m1", "lC", LayoutRole::titleContent, nullptr, std::nullopt,
                                                true, QStringList{}),
                                makeRef<Layout>("lB", "m1", "lB", LayoutRole::blank, nullptr, std::nullopt, true,
                                                QStringList{})};
    for (const QString& id : ids)
        list.push_back(slide(id, "lC"));
    return list;
}

// One open tab: a document, its id source and the controller that works on them, with refusals and
// notifications recorded so that a test can compare them before and after a command.
struct Tab {
    // Without a shared clipboard the controller uses the tab's own. A shared one belongs to the
    // caller and has to outlive the tab. The seed fixes the ids drawn for new slides, so two tabs
    // that exchange slides are given different seeds.
    explicit Tab(const std::vector<EntityRef>& entities, SlideClipboard* shared = nullptr, uint64_t seed = 3)
        : state(Presentation::fromEntities(entities)),
          ids(RandomIdSource::seeded(seed)),
          controller(shared ? *shared : clipboard, state, {}, *ids,
                     [this](SlideRejection why) { rejections.push_back(why); })
    {
        // Counting starts once the controller is built. Tests save the count and compare it later
        // instead of expecting an absolute number.
        controller.addListener([this] { ++notified; });
    }

    QStringList selected() const
    {
        const auto ids = controller.selection().selectedInOrder();
        return {ids.begin(), ids.end()};
    }
    std::optional<QString> current() const { return controller.currentSlideId(); }

    SlideClipboard clipboard;
    DocumentState state;
    std::unique_ptr<RandomIdSource> ids;
    std::vector<SlideRejection> rejections;
    int notified = 0;
    // Members are initialised in order of declaration and destroyed in reverse. The controller
    // takes references to the clipboard, the state and the ids, and its callback writes to
    // rejections, so it has to stay below them all.
    SlidePanelController controller;
};

} // namespace

TEST(SlidePanelController, ADeckOfOneSlideIsNeverEmptied)
{
    Tab tab(deck(1));
    EXPECT_EQ(tab.current(), "s1");
    EXPECT_EQ(tab.selected(), QStringList{"s1"});
    EXPECT_FALSE(tab.controller.canDelete());
    // Both commands would remove the only slide. Cut must refuse before it copies, which is why
    // the clipboard is still empty afterwards, and neither leaves an undo step.
    tab.controller.deleteSlides();
    tab.controller.cut();
    EXPECT_EQ(tab.controller.slideIds(), QStringList{"s1"});
    EXPECT_FALSE(tab.controller.clipboard().fragment());
    EXPECT_FALSE(tab.state.lastUndoRecord());

    // The copy gets a generated id, so the test reads it from the order: it sits right after its
    // source, at index 1, and takes over both the current slide and the selection.
    tab.controller.duplicate();
    const QStringList order = tab.controller.slideIds();
    ASSERT_EQ(order.size(), 2);
    EXPECT_EQ(tab.current(), order[1]);
    EXPECT_EQ(tab.selected(), QStringList{order[1]});
    EXPECT_TRUE(tab.controller.canDelete());
}

TEST(SlidePanelController, UndoAndRedoBringBackTheSlideOfTheStep)
{
    Tab tab(deck(5));
    tab.controller.goTo("s3");
    // With s3 gone, s4 moves up to index 2 and becomes current. Undo has to return to s3 and not
    // just keep s4, which still exists.
    tab.controller.deleteSlides();
    EXPECT_EQ(tab.current(), "s4");
    EXPECT_EQ(tab.selected(), QStringList{"s4"});
    ASSERT_TRUE(tab.state.undo());
    EXPECT_EQ(tab.current(), "s3");
    EXPECT_EQ(tab.selected(), QStringList{"s3"});

    // The third argument toggles, so s2 joins s3 in the selection and two slides are copied.
    tab.controller.select("s2", false, true);
    tab.controller.copy();
    tab.controller.goTo("s5");
    tab.controller.paste();
    const QStringList pasted = tab.selected();
    ASSERT_EQ(pasted.size(), 2);
    // Pasting goes after the current slide. With s5 current in a deck of five, the copies take
    // indices 5 and 6.
    EXPECT_EQ(tab.controller.slideIds().mid(5), pasted);
    EXPECT_EQ(tab.current(), pasted.front());
    ASSERT_TRUE(tab.state.undo());
    EXPECT_EQ(tab.current(), "s5");
    // Leaving for s1 first proves that redo itself brings back the pasted slide. It also shows
    // that navigating does not discard the redo step.
    tab.controller.goTo("s1");
    ASSERT_TRUE(tab.state.redo());
    EXPECT_EQ(tab.current(), pasted.front());
}

TEST(SlidePanelController, ACurrentSlideDeletedElsewhereGivesWayToTheSlideAtItsIndex)
{
    struct Case {
        QString current;
        QStringList deleted;
        QString next;
    };
    // In the first case s2 was at index 1, where s3 now stands. In the second, index 4 is past the
    // end of the three slides left, so the last one, s3, is taken. In the third the current slide
    // survives and stays current although its index drops from 2 to 1.
    for (const Case& c : {Case{"s2", {"s2"}, "s3"}, Case{"s5", {"s4", "s5"}, "s3"}, Case{"s3", {"s1"}, "s3"}}) {
        Tab tab(deck(5));
        tab.controller.goTo(c.current);
        // The edit goes straight to the document, not through a controller command, so the
        // controller can learn of it only by following the state.
        tab.state.apply(SlideOps::deleteSlides(tab.state.current(), c.deleted));
        EXPECT_EQ(tab.current(), c.next) << c.current.toStdString();
        EXPECT_EQ(tab.controller.selection().items().size(), size_t(5 - c.deleted.size()));
    }

    // Saving with the same order tells no one; the selection keeps its revision.
    Tab tab(deck(3));
    const int revision = tab.controller.selection().revision();
    const int told = tab.notified;
    tab.state.markSaved(tab.state.current());
    EXPECT_EQ(tab.notified, told);
    EXPECT_EQ(tab.controller.selection().revision(), revision);
}

TEST(SlidePanelController, NavigationStopsAtTheEnds)
{
    Tab tab(deck(4));
    int told = tab.notified;
    // A new controller starts on the first slide, so this step has nowhere to go and must not
    // notify listeners.
    tab.controller.step(-1);
    EXPECT_EQ(tab.notified, told);
    // Numbers count from 1 and are clamped: 9999 becomes 4 here, and 0 becomes 1 further down.
    tab.controller.goToNumber(9999);
    EXPECT_EQ(tab.current(), "s4");
    told = tab.notified;
    tab.controller.step(1);
    EXPECT_EQ(tab.notified, told);
    EXPECT_EQ(tab.current(), "s4");
    tab.controller.goToNumber(0);
    EXPECT_EQ(tab.current(), "s1");
    tab.controller.step(2);
    EXPECT_EQ(tab.current(), "s3");
    EXPECT_EQ(tab.selected(), QStringList{"s3"});
    EXPECT_EQ(tab.controller.slideNumberOf("s3"), 3);
    // Zero is free to mean an unknown id because slide numbers start at 1. Going to such an id
    // changes nothing.
    EXPECT_EQ(tab.controller.slideNumberOf("x"), 0);
    tab.controller.goTo("x");
    EXPECT_EQ(tab.current(), "s3");
}

TEST(SlidePanelController, SelectionByPointerAndKeys)
{
    Tab tab(deck(6));
    // Toggling the only selected slide, the current one, leaves nothing selected.
    tab.controller.select("s1", false, true);
    EXPECT_TRUE(tab.selected().isEmpty());
    EXPECT_EQ(tab.current(), "s1");
    // With an empty selection, commands fall back to the current slide.
    EXPECT_EQ(tab.controller.targetSlideIds(), QStringList{"s1"});

    tab.controller.select("s2");
    // The second argument extends the selection from s2, the slide picked last, through s4.
    tab.controller.select("s4", true);
    EXPECT_EQ(tab.selected(), (QStringList{"s2", "s3", "s4"}));
    EXPECT_EQ(tab.current(), "s4");
    tab.controller.select("s6", false, true);
    EXPECT_EQ(tab.current(), "s6");
    // Untoggling the current slide hands it to the first selected one.
    tab.controller.select("s6", false, true);
    EXPECT_EQ(tab.current(), "s2");
    // A right click on a selected slide keeps the selection.
    tab.controller.selectForMenu("s3");
    EXPECT_EQ(tab.selected(), (QStringList{"s2", "s3", "s4"}));
    tab.controller.selectForMenu("s5");
    EXPECT_EQ(tab.selected(), QStringList{"s5"});
    // Shift+Down from s5; an index past the end extends nothing.
    tab.controller.selectIndex(5, true);
    EXPECT_EQ(tab.selected(), (QStringList{"s5", "s6"}));
    EXPECT_EQ(tab.current(), "s6");
    tab.controller.selectIndex(6, true);
    EXPECT_EQ(tab.selected(), (QStringList{"s5", "s6"}));
    // Without extending, a negative index is clamped to the first slide.
    tab.controller.selectIndex(-3, false);
    EXPECT_EQ(tab.selected(), QStringList{"s1"});
    tab.controller.selectAll();
    EXPECT_EQ(tab.selected().size(), 6);
    // Deleting the whole selection would empty the deck.
    EXPECT_FALSE(tab.controller.canDelete());
}

TEST(SlidePanelController, MovesKeepTheCurrentSlideAndSelectTheMovedOnes)
{
    Tab tab(deck(9));
    // Down, Shift+Down, then two moves down.
    tab.controller.step(1);
    // Index 2 is s3, so s2 and s3 are selected with s3 current. The first move gives s1, s4, s2,
    // s3 and the second puts s5 ahead of the pair as well.
    tab.controller.selectIndex(2, true);
    EXPECT_TRUE(tab.controller.canMove(1));
    tab.controller.moveBy(1);
    tab.controller.moveBy(1);
    EXPECT_EQ(tab.controller.slideIds(), (QStringList{"s1", "s4", "s5", "s2", "s3", "s6", "s7", "s8", "s9"}));
    EXPECT_EQ(tab.selected(), (QStringList{"s2", "s3"}));
    EXPECT_EQ(tab.current(), "s3");

    // The pair already fills indices 3 and 4, so gap 3, just before it, and gap 4, inside it, both
    // leave the order alone. Two undos reaching the first order and a third failing prove that
    // neither call added a step.
    tab.controller.moveToGap({"s2", "s3"}, 3);
    tab.controller.moveToGap({"s2", "s3"}, 4);
    EXPECT_EQ(tab.state.lastUndoRecord(), (ChangeName{EditName::moveSlides, 2}));
    ASSERT_TRUE(tab.state.undo());
    ASSERT_TRUE(tab.state.undo());
    EXPECT_EQ(tab.controller.slideIds(), (QStringList{"s1", "s2", "s3", "s4", "s5", "s6", "s7", "s8", "s9"}));
    EXPECT_FALSE(tab.state.undo());
}

TEST(SlidePanelController, LayoutsHiddenSlidesAndSlideSize)
{
    Tab tab(deck(3));
    tab.controller.select("s3", true);
    tab.controller.changeLayout("lB");
    EXPECT_EQ(tab.controller.commonLayoutId(), "lB");
    EXPECT_EQ(tab.state.lastUndoRecord(), (ChangeName{EditName::changeLayout, 3}));
    EXPECT_FALSE(tab.controller.allHidden());
    tab.controller.toggleHidden();
    EXPECT_TRUE(tab.controller.allHidden());
    EXPECT_EQ(tab.selected().size(), 3);

    const SlideSize size = tab.state.current().require<DocumentRoot>(DocumentRoot::rootId())->slideSize();
    const auto record = tab.state.lastUndoRecord();
    // Setting the size the deck already has returns false without a rejection. The oversized width
    // on the next line is the one refusal recorded.
    EXPECT_FALSE(tab.controller.setSlideSize(size, true));
    EXPECT_FALSE(tab.controller.setSlideSize({51206401, 6858000}, true));
    EXPECT_EQ(tab.state.lastUndoRecord(), record);
    EXPECT_EQ(tab.rejections, std::vector<SlideRejection>{SlideRejection::size});
    EXPECT_TRUE(tab.controller.setSlideSize({9144000, 6858000}, false));
    EXPECT_EQ(tab.selected().size(), 3);
}

TEST(SlidePanelController, TheSlideLimitIsRefusedAndNothingChanges)
{
    Tab tab(deck(5000));
    tab.controller.goTo("s10");
    tab.controller.newSlide();
    tab.controller.duplicate();
    tab.controller.copy();
    tab.controller.paste();
    // A new slide, a duplicate and a paste are refused once each; copying adds no slide and
    // reports nothing.
    EXPECT_EQ(tab.rejections, (std::vector<SlideRejection>(3, SlideRejection::limit)));
    EXPECT_EQ(tab.controller.slideIds().size(), 5000);
    EXPECT_EQ(tab.current(), "s10");
    EXPECT_EQ(tab.selected(), QStringList{"s10"});
    EXPECT_FALSE(tab.state.lastUndoRecord());
}

TEST(SlidePanelController, SlidesCopiedInOneTabPasteIntoAnother)
{
    SlideClipboard window;
    Tab from(deck(3), &window);
    Tab into(deck(2, "u"), &window, 11);
    // Nothing has been copied yet, so this paste changes nothing.
    into.controller.paste();
    EXPECT_EQ(into.controller.slideIds().size(), 2);

    from.controller.select("s2");
    from.controller.select("s3", true);
    from.controller.copy();
    into.controller.goTo("u1");
    into.controller.paste();
    const QStringList order = into.controller.slideIds();
    ASSERT_EQ(order.size(), 4);
    EXPECT_EQ(order.front(), "u1");
    EXPECT_EQ(order.back(), "u2");
    EXPECT_EQ(into.selected(), order.mid(1, 2));
    EXPECT_EQ(into.current(), order[1]);

    // A disposed controller no longer follows its document.
    from.controller.dispose();
    // This removes the slide that was current, yet the disposed controller goes on reporting s3
    // and three items.
    from.state.apply(SlideOps::deleteSlides(from.state.current(), {"s3"}));
    EXPECT_EQ(from.current(), "s3");
    EXPECT_EQ(from.controller.selection().items().size(), 3U);
}

} // namespace slide_panel_controller_test
