// Pointer and keys on the slide thumbnails, through a real controller.
#include "desktop/features/slide_panel/slide_collection_input.h"

#include "desktop/features/slide_panel/slide_panel_controller.h"
#include "model/document/document_state.h"
#include "model/entity/ids.h"
#include "model/tests/real_deck.h"

#include <gtest/gtest.h>

namespace slide_collection_input_test {

using namespace pellavo::model;
using namespace pellavo::model::testing::real;
using pellavo::core::SlideClipboard;
using pellavo::desktop::SlideCollectionGeometry;
using pellavo::desktop::SlideCollectionInput;
using pellavo::desktop::SlideCollectionLayout;
using pellavo::desktop::SlidePanelController;

namespace {

// A deck of slides s1 to s<count> with its controller, pointer and key input and cell geometry,
// wired as the tests need them. The strip is measured at a width of 200 and the grid at 700, which
// gives three columns.
struct Panel {
    explicit Panel(int count, SlideCollectionLayout layout = SlideCollectionLayout::strip)
        : state(Presentation::fromEntities(entities(count))),
          ids(RandomIdSource::seeded(5)),
          controller(clipboard, state, {}, *ids, {}),
          input(controller),
          geometry(SlideCollectionGeometry::compute(layout, layout == SlideCollectionLayout::strip ? 200 : 700,
                                                    16.0 / 9.0))
    {
    }

    // The root's order and the slide entities come from the same id list, so each id named in the
    // order has its slide. One master and one layout serve the whole deck.
    static std::vector<EntityRef> entities(int count)
    {
        QStringList order;
        for (int i = 1; i <= count; ++i)
            order.push_back("s" + QString::number(i));
        std::vector<EntityRef> list{root(order, {"m1"}), theme("t1"), master("m1", "t1", {"l1"}), layout("l1", "m1")};
        for (const QString& id : order)
            list.push_back(slide(id, "l1"));
        return list;
    }

    // The middle of slide i's cell.
    QPointF at(int i) const
    {
        return geometry.cellOrigin(i) + QPointF(geometry.cellWidth / 2, geometry.rowExtent / 2);
    }
    QStringList selected() const
    {
        const auto list = controller.selection().selectedInOrder();
        return {list.begin(), list.end()};
    }
    QStringList order() const { return controller.slideIds(); }

    // Members are initialised in the order declared here, whatever the constructor's list says.
    // The controller is built from the clipboard, the state and the dereferenced ids, and the
    // input from the controller, so these five must keep their order.
    SlideClipboard clipboard;
    DocumentState state;
    std::unique_ptr<RandomIdSource> ids;
    SlidePanelController controller;
    SlideCollectionInput input;
    SlideCollectionGeometry geometry;
};

} // namespace

TEST(SlideCollectionInput, APressOnASelectedSlideSettlesAtReleaseOrDragsTheSelection)
{
    Panel panel(6);
    panel.controller.select("s2");
    // The second argument extends from s2 to s4, which takes in s3 as well.
    panel.controller.select("s4", true);
    ASSERT_EQ(panel.selected(), (QStringList{"s2", "s3", "s4"}));

    // Index 2 is s3, inside the selection. The press must leave the three slides selected, because
    // it may yet become a drag of them all; the release without a drag then narrows the selection
    // to s3.
    panel.input.press(panel.at(2), panel.geometry, false, false);
    EXPECT_EQ(panel.selected().size(), 3);
    // A drag begins at a distance of 4, so 3.9 is still a click.
    EXPECT_FALSE(panel.input.move(panel.at(2) + QPointF(0, 3.9), panel.geometry));
    panel.input.release();
    EXPECT_EQ(panel.selected(), QStringList{"s3"});

    // The click above left s3 alone, so the range is selected anew before the drag.
    panel.controller.select("s2");
    panel.controller.select("s4", true);
    panel.input.press(panel.at(2), panel.geometry, false, false);
    EXPECT_TRUE(panel.input.move(panel.at(2) + QPointF(0, 4), panel.geometry));
    EXPECT_EQ(panel.input.draggedIds(), (QStringList{"s2", "s3", "s4"}));
    // Below slide 6: the gap after the last slide.
    panel.input.move(panel.at(5) + QPointF(0, panel.geometry.rowExtent / 2), panel.geometry);
    // Gaps are counted in the order before the move, with the dragged slides still in place. Gap 6
    // therefore means after s6, although only three slides remain once the others are lifted out.
    EXPECT_EQ(panel.input.dropGap(), 6);
    panel.input.release();
    EXPECT_EQ(panel.order(), (QStringList{"s1", "s5", "s6", "s2", "s3", "s4"}));
    EXPECT_FALSE(panel.input.dragging());

    // An unselected slide drags alone; dropping it on its own place records nothing.
    Panel other(4);
    // With nothing to preserve, a press on an unselected slide selects it at once rather than at
    // release.
    other.input.press(other.at(2), other.geometry, false, false);
    EXPECT_EQ(other.selected(), QStringList{"s3"});
    // Ten to the side is far enough to start a drag, yet the pointer is still over s3, so the drop
    // changes no order and must leave no undo record.
    other.input.move(other.at(2) + QPointF(10, 0), other.geometry);
    other.input.release();
    EXPECT_EQ(other.order(), (QStringList{"s1", "s2", "s3", "s4"}));
    EXPECT_FALSE(other.state.lastUndoRecord());

    // Shift extends, the primary modifier toggles, both add the range.
    other.input.press(other.at(0), other.geometry, true, false);
    other.input.release();
    EXPECT_EQ(other.selected(), (QStringList{"s1", "s2", "s3"}));
    // The last two arguments of press are extend and toggle. Toggling s2 takes it out of the range
    // and leaves its neighbours selected.
    other.input.press(other.at(1), other.geometry, false, true);
    other.input.release();
    EXPECT_EQ(other.selected(), (QStringList{"s1", "s3"}));
}

TEST(SlideCollectionInput, KeysOfThePanelAndTheSorter)
{
    Panel panel(3);
    auto answer = panel.input.key(Qt::Key_Down, Qt::NoModifier, panel.geometry, 400, false);
    EXPECT_TRUE(answer.handled);
    EXPECT_EQ(answer.reveal, "s2");
    panel.input.key(Qt::Key_Down, Qt::ShiftModifier, panel.geometry, 400, false);
    EXPECT_EQ(panel.selected(), (QStringList{"s2", "s3"}));
    // Alt+Up moves the whole selection one place: s2 and s3 pass s1 together. The strip has a
    // single column and leaves Alt+Left unhandled.
    EXPECT_TRUE(panel.input.key(Qt::Key_Up, Qt::AltModifier, panel.geometry, 400, false).handled);
    EXPECT_EQ(panel.order(), (QStringList{"s2", "s3", "s1"}));
    EXPECT_FALSE(panel.input.key(Qt::Key_Left, Qt::AltModifier, panel.geometry, 400, false).handled);

    panel.controller.selectAll();
    answer = panel.input.key(Qt::Key_Delete, Qt::NoModifier, panel.geometry, 400, false);
    // A deck keeps at least one slide, so deleting the full selection removes nothing and asks for
    // a notice instead.
    EXPECT_TRUE(answer.keepOneNotice);
    EXPECT_EQ(panel.order().size(), 3);

    panel.controller.goTo("s3");
    answer = panel.input.key(Qt::Key_Return, Qt::NoModifier, panel.geometry, 400, false);
    // In the panel Return adds a slide after the current one and opens nothing. With s3 at index
    // 1, the new slide lands at index 2 and becomes current.
    EXPECT_FALSE(answer.open);
    EXPECT_EQ(panel.order().size(), 4);
    EXPECT_EQ(panel.order()[2], *panel.controller.currentSlideId());
    EXPECT_FALSE(panel.input.key(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier, panel.geometry, 400, false)
                     .handled);
    EXPECT_FALSE(panel.input.key(Qt::Key_Down, Qt::MetaModifier, panel.geometry, 400, false).handled);

    Panel sorter(6, SlideCollectionLayout::grid);
    ASSERT_EQ(sorter.geometry.columns, 3);
    // The last argument of key tells the sorter from the panel. In the sorter slides move with
    // Alt+Left, and Alt+Up is left unhandled.
    EXPECT_FALSE(sorter.input.key(Qt::Key_Up, Qt::AltModifier, sorter.geometry, 400, true).handled);
    sorter.controller.goTo("s5");
    EXPECT_TRUE(sorter.input.key(Qt::Key_Left, Qt::AltModifier, sorter.geometry, 400, true).handled);
    EXPECT_EQ(sorter.order(), (QStringList{"s1", "s2", "s3", "s5", "s4", "s6"}));
    EXPECT_EQ(sorter.input.key(Qt::Key_Enter, Qt::NoModifier, sorter.geometry, 400, true).open, "s5");
    // Up moves by a row of three. After the move above s5 is at index 3, so it leads to index 0,
    // which is s1.
    sorter.input.key(Qt::Key_Up, Qt::NoModifier, sorter.geometry, 400, true);
    EXPECT_EQ(sorter.controller.currentSlideId(), "s1");
}

} // namespace slide_collection_input_test
