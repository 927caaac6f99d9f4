// The thumbnail list as a widget: feeds per width step, slides in view first,
// keys through to the controller, the current slide kept in view.
#include "desktop/features/slide_panel/slide_collection_view.h"

#include "desktop/features/slide_panel/slide_collection_geometry.h"

#include "core/slides/slide_thumbnail_feed.h"
#include "desktop/features/slide_panel/slide_panel_controller.h"
#include "desktop/tests/desktop_support.h"
#include "model/document/document_root.h"
#include "model/document/document_state.h"
#include "model/entity/ids.h"
#include "model/tests/real_deck.h"
#include "render/drawlist/draw_list.h"

#include <QPainter>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace slide_collection_view_test {

using namespace pellavo;
using namespace pellavo::model;
using namespace pellavo::model::testing::real;
using desktop::SlideCollectionLayout;
using desktop::SlideCollectionView;
using desktop::SlidePanelController;

namespace {

// The root names the slides in order as "s1" to "s<count>", and all of them share one layout,
// master and theme. Ids count from 1 while the view's cells count from 0, so cell 1, as in
// frameRect(1), is slide "s2".
std::vector<EntityRef> deck(int count)
{
    QStringList order;
    for (int i = 1; i <= count; ++i)
        order.push_back("s" + QString::number(i));
    std::vector<EntityRef> list{root(order, {"m1"}), theme("t1"), master("m1", "t1", {"l1"}), layout("l1", "m1")};
    for (const QString& id : order)
        list.push_back(slide(id, "l1"));
    return list;
}

// Wires a deck, its state, a controller and the view the way the tests need them. As a base class,
// GuiFirst is constructed before the members, so it comes ahead of the widget among them. The feed
// factory passed to the view captures `paint` by copy, because the view can call it again at a
// later resize, long after the constructor's argument is gone.
struct Panel : desktop::apptest::GuiFirst {
    // paint: how a thumbnail is drawn (nothing by default).
    explicit Panel(int count, SlideCollectionLayout layout = SlideCollectionLayout::strip,
                   render::SlideThumbnails::PaintList paint = [](QPainter&, const render::DrawList&, double,
                                                                 const auto&) {})
        : state(Presentation::fromEntities(deck(count))),
          ids(RandomIdSource::seeded(4)),
          controller(clipboard, state, {}, *ids, {}),
          view(controller, layout, [this, paint](int width) {
              // Records the width asked for at each call, so `widths` is a log of the feeds made:
              // its size is their number and its last entry the width of the newest one.
              widths.push_back(width);
              core::SlideThumbnailFeed::Options options;
              options.paintList = paint;
              // The slides have a 960 by 540 box and no draw operations, and images come back
              // null. What a thumbnail shows therefore comes from `paint` alone, which lets a test
              // fill it with one known colour.
              return std::make_unique<core::SlideThumbnailFeed>(
                  state, [](const QString&, double, double) { return QImage(); },
                  [](const Presentation&, const QString& id) {
                      return std::make_shared<const render::DrawList>(Box{0, 0, 960, 540},
                                                                      std::vector<render::DrawOpRef>{}, 0xFFFFFFFF, id);
                  },
                  width, [](const render::DrawList&, double) { return std::optional<bool>(true); }, options);
          })
    {
    }

    // The strip in an active window of its own, the second slide current and selected.
    bool showWithSecondSlideCurrent()
    {
        // The current slide is set before the window shows. The wait is for an active window and
        // not just an exposed one, because a widget gets the keyboard focus only in the active
        // window.
        controller.goTo("s2");
        view.resize(240, 600);
        view.show();
        view.activateWindow();
        return QTest::qWaitForWindowActive(&view);
    }

    // The order of these members matters. The controller is built from the clipboard, the state
    // and the dereferenced `ids`, and the view from the controller, while the feed factory writes
    // to `widths` and reads `state`. Each stands before what uses it, and destruction runs
    // backwards, so the view goes first.
    core::SlideClipboard clipboard;
    DocumentState state;
    std::unique_ptr<RandomIdSource> ids;
    SlidePanelController controller;
    std::vector<int> widths;
    SlideCollectionView view;
};

} // namespace

// Feeds are tied to a rounded pixel width and not to the exact one. Small resizes must keep the
// feed, and crossing a step must make exactly one more.
TEST(SlideCollectionView, OneFeedPerWidthStepAndTheSlidesInViewFirst)
{
    Panel panel(40);
    panel.view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel.view));
    // A list 200 wide, the scroll bar aside.
    panel.view.resize(panel.view.width() - panel.view.viewport()->width() + 200, 400);
    QCoreApplication::processEvents();
    ASSERT_EQ(panel.view.viewport()->width(), 200);
    EXPECT_EQ(panel.view.geometry().thumbWidth, 156);
    const double dpr = panel.view.devicePixelRatioF();
    ASSERT_FALSE(panel.widths.empty());
    // Thumbnail widths are in logical pixels, feed widths in device pixels rounded up to a
    // multiple of 64. At a ratio of 1, 156 / 64 is 2.44, rounded up to 3, so 192; at a ratio of 2,
    // 312 / 64 is 4.875, so 5 steps or 320.
    EXPECT_EQ(panel.widths.back(), int(std::ceil(156 * dpr / 64)) * 64);
    core::SlideThumbnailFeed* first = panel.view.feed();

    const QStringList shown = panel.view.visibleIds();
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown.front(), "s1");
    EXPECT_LT(shown.size(), 10);

    // Within a step the feed stays; across one a new feed replaces the old.
    const size_t made = panel.widths.size();
    // At a ratio of 1, thumbnails from 129 to 192 wide share the step of 192, so two more pixels
    // on the 156 wide ones ask for nothing new.
    panel.view.resize(panel.view.width() + 2, 400);
    QCoreApplication::processEvents();
    EXPECT_EQ(panel.widths.size(), made);
    EXPECT_EQ(panel.view.feed(), first);
    panel.view.resize(panel.view.width() + 80, 400);
    QCoreApplication::processEvents();
    EXPECT_EQ(panel.widths.size(), made + 1);
    // `made` was the count before the resize, so index made - 1 is the feed that has just been
    // replaced.
    EXPECT_GT(panel.widths.back(), panel.widths[made - 1]);

    // End goes to the last slide and scrolls it into view.
    QTest::keyClick(&panel.view, Qt::Key_End);
    EXPECT_EQ(panel.controller.currentSlideId(), "s40");
    EXPECT_TRUE(panel.view.visibleIds().contains("s40"));
    EXPECT_FALSE(panel.view.visibleIds().contains("s1"));
    // A slide already in view does not scroll.
    const int offset = panel.view.verticalScrollBar()->value();
    // The list stands at its end with s40 in view, so s39 right above it is in view as well, and
    // reveal has to leave the offset alone.
    panel.view.reveal("s39");
    EXPECT_EQ(panel.view.verticalScrollBar()->value(), offset);
}

// Heights at which the list fits beside the scroll bar but not without it: showing
// the bar makes it fit, hiding it makes it overflow.
TEST(SlideCollectionView, TheScrollBarSettlesWhereItsOwnWidthDecidesWhetherTheListFits)
{
    // A view that decides on the bar from the current width alone could flip for ever: the bar
    // narrows the thumbnails, the shorter list no longer needs a bar, and without it the list
    // grows too tall again. The test measures both layouts, then checks that the view comes to
    // rest in each case.
    Panel panel(3);
    panel.view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel.view));
    // The contents rectangle leaves out the frame but includes the space of the scroll bar. At
    // this outer width the list has 200 pixels without the bar and 200 - bar beside it.
    const int outer = panel.view.width() - panel.view.contentsRect().width() + 200;
    const int bar = panel.view.verticalScrollBar()->sizeHint().width();
    const SlideSize size = panel.state.current().require<DocumentRoot>(DocumentRoot::rootId())->slideSize();
    const double aspect = desktop::SlideCollectionGeometry::aspectOf(size.width, size.height);
    // Thumbnails keep the slide's aspect, so a wider list has taller rows: `wide` is the height
    // three slides need without the bar, `narrow` the smaller height they need beside it.
    const double wide = desktop::SlideCollectionGeometry::compute(SlideCollectionLayout::strip, 200, aspect).contentHeight(3);
    const double narrow =
        desktop::SlideCollectionGeometry::compute(SlideCollectionLayout::strip, 200 - bar, aspect).contentHeight(3);
    // The middle case needs a whole pixel height between the two. With a very thin bar they could
    // lie too close together, and that case would then prove nothing.
    ASSERT_LT(std::ceil(narrow) + 2, wide) << "no height between the two layouts";
    // Counts layout requests and queued calls that reach the view, the events a list relaying
    // itself would keep producing. Returning false lets them go on to the view, so watching does
    // not change its behaviour.
    struct LayoutTurns final : QObject {
        int turns = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            turns += event->type() == QEvent::LayoutRequest || event->type() == QEvent::MetaCall ? 1 : 0;
            return false;
        }
    };
    const int frame = panel.view.height() - panel.view.contentsRect().height();
    // With a narrow height of 300 and a wide one of 340, the middle case is 320 high. Without the
    // bar the list needs 340 and overflows; beside it 300 is enough. The bar is expected to stay,
    // since hiding it would bring the overflow back.
    const struct {
        const char* name;
        int height;
        bool bar;
    } cases[] = {
        {"everything fits", int(std::ceil(wide)) + 4, false},
        {"fits beside the bar only", int(std::ceil((narrow + wide) / 2)), true},
        {"fits nowhere", int(narrow / 2), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        panel.view.resize(outer, c.height + frame);
        desktop::apptest::spinUntil([] { return true; });
        // The resize itself causes layout work. That gets 50 ms to finish before the filter goes
        // in, so the next 100 ms count just what happens to a settled list.
        QTest::qWait(50);
        LayoutTurns turns;
        panel.view.installEventFilter(&turns);
        QTest::qWait(100);
        panel.view.removeEventFilter(&turns);
        EXPECT_EQ(turns.turns, 0) << "the list is laid out again and again";
        EXPECT_EQ(panel.view.verticalScrollBar()->isVisibleTo(&panel.view), c.bar);
        // The geometry must belong to the viewport as it ended up. Thumbnails sized for the other
        // bar state would show that the last layout ran before the bar changed.
        EXPECT_EQ(panel.view.geometry().thumbWidth,
                  desktop::SlideCollectionGeometry::compute(SlideCollectionLayout::strip,
                                                            panel.view.viewport()->width(), aspect)
                      .thumbWidth);
    }
}

// Down moves to s2 and Shift+Down adds s3. The first Alt+Down carries the pair past s4, the second
// past s5, which gives s1, s4, s5, s2, s3 and then the rest. The keys go to the view, the click to
// its viewport.
TEST(SlideCollectionView, KeysAndPointerReachTheController)
{
    Panel panel(9);
    bool notice = false;
    // With all nine slides selected, Delete would empty the deck. The controller keeps them, and
    // this callback is how the view reports the refusal.
    panel.view.onKeepOne = [&] { notice = true; };
    panel.view.resize(220, 600);
    panel.view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel.view));
    QTest::keyClick(&panel.view, Qt::Key_Down);
    QTest::keyClick(&panel.view, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(&panel.view, Qt::Key_Down, Qt::AltModifier);
    QTest::keyClick(&panel.view, Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(panel.controller.slideIds(),
              (QStringList{"s1", "s4", "s5", "s2", "s3", "s6", "s7", "s8", "s9"}));
    QTest::keyClick(&panel.view, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&panel.view, Qt::Key_Delete);
    EXPECT_TRUE(notice);
    EXPECT_EQ(panel.controller.slideIds().size(), 9);

    // A click on the first slide's cell selects it alone.
    const auto& g = panel.view.geometry();
    const QPoint cell = (g.cellOrigin(0) + QPointF(g.cellWidth / 2, g.rowExtent / 2)).toPoint();
    QTest::mouseClick(panel.view.viewport(), Qt::LeftButton, {}, cell);
    // Ctrl+A left nine slides selected, so a single id here shows that a plain click replaces the
    // selection and does not add to it.
    const auto selected = panel.controller.selection().selectedInOrder();
    EXPECT_EQ(selected, std::vector<QString>{"s1"});
}

// A slide dragged to the list's bottom edge scrolls the list while the pointer rests
// there, stops where the pointer leaves the edge, and lands where the list has
// scrolled to; at the top edge the list scrolls back.
TEST(SlideCollectionView, ADragHeldAtAnEdgeScrollsTheListAndDropsTheSlideWhereItScrolledTo)
{
    Panel panel(30);
    panel.view.resize(220, 400);
    panel.view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel.view));
    QWidget* viewport = panel.view.viewport();
    QScrollBar* bar = panel.view.verticalScrollBar();
    const auto& g = panel.view.geometry();
    // The drag scrolls down by three rows and later by six more. A range of over twelve rows keeps
    // the bar from reaching its end, where a stop could not be told from the end of the list.
    ASSERT_GT(bar->maximum(), 12 * g.rowExtent);
    const QPoint from = (g.cellOrigin(0) + QPointF(g.cellWidth / 2, g.rowExtent / 2)).toPoint();
    // The event is built by hand so that it carries the left button as held, which a drag needs.
    // sendEvent delivers it before it returns, so the dragging state can be checked on the next
    // line. The x stays that of the press.
    const auto moveTo = [&](int y) {
        const QPoint to(from.x(), y);
        QMouseEvent move(QEvent::MouseMove, to, viewport->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, {});
        QCoreApplication::sendEvent(viewport, &move);
    };
    // Waits until the scroll bar passes `value` (up or down); false after the backstop.
    const auto scrollPast = [&](int value, bool down) {
        // qWaitFor keeps the event loop running, so scrolling that happens without new mouse
        // events can go on while the test waits.
        return QTest::qWaitFor([&] { return down ? bar->value() >= value : bar->value() <= value; }, 20000);
    };
    QTest::mousePress(viewport, Qt::LeftButton, {}, from);
    // Sixty pixels are enough to turn the press into a drag, yet leave the pointer well away from
    // both edges of a list about 400 high.
    moveTo(from.y() + 60);
    ASSERT_TRUE(panel.view.input().dragging());
    EXPECT_EQ(bar->value(), 0) << "no scroll away from the edges";

    // One move to four pixels above the bottom, and no further ones: the scrolling that follows
    // has to keep itself going while the pointer rests.
    moveTo(viewport->height() - 4);
    ASSERT_TRUE(scrollPast(int(3 * g.rowExtent), true)) << "the list did not scroll while the drag rested at its bottom edge";
    moveTo(viewport->height() / 2);
    const int held = bar->value();
    QTest::qWait(100);
    EXPECT_EQ(bar->value(), held) << "the list went on scrolling once the pointer left the edge";
    moveTo(4);
    // A limit of held - 1 asks for at least one pixel of movement back up, which is enough to show
    // the direction.
    EXPECT_TRUE(scrollPast(held - 1, false)) << "the top edge does not scroll back";

    // Held at the bottom edge again while the list scrolls six rows: the slide lands
    // below the middle of what the list shows at the drop.
    moveTo(viewport->height() - 4);
    ASSERT_TRUE(scrollPast(bar->value() + int(6 * g.rowExtent), true));
    // Taken before the release, because the drop changes the order of the deck and with it what
    // the list shows.
    const QStringList atDrop = panel.view.visibleIds();
    ASSERT_GE(atDrop.size(), 3);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(from.x(), viewport->height() - 4));
    const QStringList order = panel.controller.slideIds();
    // Both positions are looked up in the new order. With five slides in view, index 5 / 2 = 2 is
    // the third of them, and s1 must come after it. A drop at the offset where the drag began
    // would put s1 far above.
    EXPECT_GT(order.indexOf("s1"), order.indexOf(atDrop[atDrop.size() / 2]))
        << "the slide landed above the middle of the slides in view at the drop";
    const int after = bar->value();
    QTest::qWait(100);
    EXPECT_EQ(bar->value(), after) << "the list scrolls on after the drop";
}

TEST(SlideCollectionView, AHiddenSlideShowsAtFortyFivePercentWithItsNumberStruckThrough)
{
    // A solid red slide makes the blend computable: what the pixel shows besides red comes from
    // the list behind it.
    Panel panel(3, SlideCollectionLayout::strip, [](QPainter& p, const render::DrawList& list, double, const auto&) {
        p.fillRect(QRectF(0, 0, list.box.width, list.box.height), Qt::red);
    });
    panel.controller.goTo("s1");
    panel.controller.toggleHidden();
    panel.view.resize(240, 600);
    panel.view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel.view));
    // The thumbnails arrive while the event loop runs. Sampling before both are there would
    // measure whatever stands in their place; s3 is not sampled, so it is not waited for.
    desktop::apptest::spinUntil([&] {
        return panel.view.feed() && !panel.view.feed()->thumbnails().imageFor("s1").isNull() &&
               !panel.view.feed()->thumbnails().imageFor("s2").isNull();
    });
    const QImage hiddenShot = panel.view.viewport()->grab().toImage();
    const double dpr = hiddenShot.devicePixelRatio();
    // The view gives positions in logical pixels while the grabbed image is in device pixels,
    // hence the factor `dpr`.
    const auto at = [&](const QImage& shot, QPointF p) { return shot.pixelColor((p * dpr).toPoint()); };
    const QColor background = at(hiddenShot, {2, 2});
    const QColor hidden = at(hiddenShot, panel.view.frameRect(0).center());
    EXPECT_EQ(at(hiddenShot, panel.view.frameRect(1).center()), QColor(Qt::red));
    // A pixel at 45 % over the list. On a background of 240, red gives 0.45 * 255 + 0.55 * 240 =
    // 246.75, so 247, and green 0.55 * 240 = 132. The tolerance of 3 covers rounding while
    // painting.
    const auto blended = [&](int red, int back) { return int(std::lround(0.45 * red + 0.55 * back)); };
    EXPECT_NEAR(hidden.red(), blended(255, background.red()), 3);
    EXPECT_NEAR(hidden.green(), blended(0, background.green()), 3);
    EXPECT_EQ(panel.view.marksOf(0).size(), 1u) << "the hidden mark";
    // The frame's corner shows the list behind the rounded thumbnail.
    const QPointF corner = (panel.view.frameRect(1).topLeft() + QPointF(3, 3)) * dpr;
    EXPECT_EQ(hiddenShot.pixelColor(int(std::lround(corner.x())), int(std::lround(corner.y()))), background);
    // A paint of unchanged thumbnails only copies the tiles prepared before.
    const int64_t prepared = panel.view.tiles().prepared();
    EXPECT_GE(prepared, 2);
    panel.view.viewport()->repaint();
    EXPECT_EQ(panel.view.tiles().prepared(), prepared);

    // The widest run of ink across the first slide's number: a struck-through
    // "1" has a row far wider than its stem.
    const auto widestInk = [&](const QImage& shot) {
        const QRectF number = panel.view.numberRect(0);
        const QRect box((number.topLeft() * dpr).toPoint(), (number.size() * dpr).toSize());
        int widest = 0;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(), run = 0; x <= box.right(); ++x) {
                run = std::abs(shot.pixelColor(x, y).lightness() - background.lightness()) > 40 ? run + 1 : 0;
                widest = std::max(widest, run);
            }
        return widest;
    };
    // s1 is still the current slide, so the second toggle shows it again and yields the unstruck
    // number for comparison.
    panel.controller.toggleHidden();
    panel.view.viewport()->repaint();
    const QImage shownShot = panel.view.viewport()->grab().toImage();
    EXPECT_EQ(at(shownShot, panel.view.frameRect(0).center()), QColor(Qt::red));
    // The margin is three logical pixels, so six device pixels at a ratio of 2.
    EXPECT_GE(widestInk(hiddenShot), widestInk(shownShot) + 3 * dpr);
}

TEST(SlideCollectionView, AWhiteSlideShowsItsEdgesAgainstTheListInTheStripAndTheGrid)
{
    for (const SlideCollectionLayout layout : {SlideCollectionLayout::strip, SlideCollectionLayout::grid}) {
        SCOPED_TRACE(layout == SlideCollectionLayout::strip ? "strip" : "grid");
        Panel panel(3, layout, [](QPainter& p, const render::DrawList& list, double, const auto&) {
            p.fillRect(QRectF(0, 0, list.box.width, list.box.height), Qt::white);
        });
        // The list as light as the slides: only an outline can show where they end.
        QPalette light = panel.view.palette();
        light.setColor(QPalette::Window, Qt::white);
        light.setColor(QPalette::Text, Qt::black);
        panel.view.setPalette(light);
        // Puts the selection on s1. The slide measured is s2, whose edges then carry no selection
        // ring that could pass for the outline.
        panel.controller.goTo("s1");
        panel.view.resize(layout == SlideCollectionLayout::strip ? 240 : 600, 600);
        panel.view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel.view));
        desktop::apptest::spinUntil(
            [&] { return panel.view.feed() && !panel.view.feed()->thumbnails().imageFor("s2").isNull(); });
        panel.view.viewport()->repaint();
        const QImage shot = panel.view.viewport()->grab().toImage();
        const double dpr = shot.devicePixelRatio();
        const QRectF picture = panel.view.frameRect(1).adjusted(3, 3, -3, -3); // s2: not selected
        const auto at = [&](double x, double y) {
            // Rounds down so that half a pixel inside an edge means the edge pixel itself. At a
            // ratio of 1 and a left edge at 20, 20.5 gives pixel 20, where rounding to the nearest
            // would give 21 and miss a line one pixel wide.
            return shot.pixelColor(int(std::floor(x * dpr)), int(std::floor(y * dpr)));
        };
        EXPECT_EQ(at(picture.center().x(), picture.center().y()), QColor(Qt::white));
        // Each edge, halfway along, one pixel in: the text colour at about 18 %.
        const double midX = picture.center().x();
        const double midY = picture.center().y();
        for (const QColor edge : {at(picture.left() + 0.5, midY), at(picture.right() - 0.5, midY),
                                  at(midX, picture.top() + 0.5), at(midX, picture.bottom() - 0.5)}) {
            // Black at 18 % over white leaves 255 * 0.82 = 209.1, so values from 198 to 221 pass.
            // Plain white at 255 fails, and so does a solid black line. Equal red and blue show a
            // grey without a tint.
            EXPECT_NEAR(edge.red(), 255 * 0.82, 12);
            EXPECT_EQ(edge.red(), edge.blue());
        }
    }
}

TEST(SlideCollectionView, TheFocusedSlideHasAHaloJustOutsideItsFrameOnlyWhileTheListHasFocus)
{
    Panel panel(3);
    ASSERT_TRUE(panel.showWithSecondSlideCurrent());
    panel.view.setFocus();
    ASSERT_TRUE(panel.view.hasFocus());
    // Repaints before grabbing, so this test checks how the halo looks and not whether a focus
    // change asks for a repaint; the next test does that.
    const auto shot = [&] {
        panel.view.viewport()->repaint();
        return panel.view.viewport()->grab().toImage();
    };
    const QImage focused = shot();
    const double dpr = focused.devicePixelRatio();
    const QRectF frame = panel.view.frameRect(1);
    // Across the frame's left edge, halfway down: outside it the halo, inside the selection ring.
    const auto at = [&](const QImage& image, int dx) {
        // `dx` counts logical pixels from the frame's left edge: 1 is on the selection ring, -1 in
        // the halo, -3 just past it and -6 plain list.
        return image.pixelColor(int(std::lround((frame.left() + dx) * dpr)), int(std::lround(frame.center().y() * dpr)));
    };
    const QColor background = at(focused, -6);
    const QColor accent = panel.view.palette().color(QPalette::Highlight);
    // The largest difference in one channel: (10, 20, 30) and (12, 50, 30) are 30 apart.
    const auto distance = [](const QColor& a, const QColor& b) {
        return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
    };
    // The halo's colour lies midway between the two. With more than 80 between them it is about 40
    // from either, so a tolerance of 10 cannot take the background or the full accent for it.
    ASSERT_GT(distance(background, accent), 80);
    const auto halfway = [&](int a, int b) { return (a + b) / 2; };
    EXPECT_LE(distance(at(focused, 1), accent), 8) << "the selection ring";
    const QColor halo = at(focused, -1);
    EXPECT_LE(distance(halo, QColor(halfway(accent.red(), background.red()), halfway(accent.green(), background.green()),
                                    halfway(accent.blue(), background.blue()))),
              10)
        << "the halo, half the accent";
    EXPECT_LE(distance(at(focused, -3), background), 4) << "the halo is two pixels wide";

    panel.view.clearFocus();
    ASSERT_FALSE(panel.view.hasFocus());
    const QImage unfocused = shot();
    EXPECT_LE(distance(at(unfocused, -1), background), 4);
    EXPECT_LE(distance(at(unfocused, 1), accent), 8) << "the selection ring stays";
}

// The halo is drawn on the list's viewport: F6 bringing the focus, or the focus
// leaving, must repaint it, or the screen keeps the old look until something else changes.
TEST(SlideCollectionView, TheFocusComingAndGoingRepaintsTheSlides)
{
    Panel panel(3);
    ASSERT_TRUE(panel.showWithSecondSlideCurrent());
    // Sits on the viewport, because a scroll area's content is painted there and a paint event of
    // the outer view would say nothing about the slides.
    struct PaintCount : QObject {
        int n = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            n += event->type() == QEvent::Paint;
            return false;
        }
    } paints;
    // An active window may hand the list the focus as it shows: start without it.
    panel.view.clearFocus();
    ASSERT_FALSE(panel.view.hasFocus());
    panel.view.viewport()->installEventFilter(&paints);
    // Lets paints still pending from showing the window and clearing the focus arrive first;
    // otherwise they would be counted as the answer to the focus.
    QTest::qWait(50);
    const int before = paints.n;
    panel.view.setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(panel.view.hasFocus());
    // A requested update is painted later from the event loop, so the count is read after a wait.
    // How many paints come is left open, as long as there is one more.
    QTest::qWait(50);
    EXPECT_GT(paints.n, before) << "the focus came";
    const int focused = paints.n;
    panel.view.clearFocus();
    QTest::qWait(50);
    EXPECT_GT(paints.n, focused) << "the focus left";
    panel.view.viewport()->removeEventFilter(&paints);
}

} // namespace slide_collection_view_test
