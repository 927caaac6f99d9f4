// The slide panel and the sorter as a person meets them: their headers and
// buttons, the slide menu on a secondary press or the menu key (one menu per
// press), the marks and spoken names of the thumbnails, the drag's count label,
// and thumbnails that wait for their pictures, except pictures that cannot be had.
#include "desktop/features/slide_panel/slide_panel.h"

#include "core/app/document_images.h"
#include "core/app/editor_parts.h"
#include "core/slides/slide_thumbnail_feed.h"
#include "desktop/features/slide_panel/slide_menus.h"
#include "desktop/features/slide_panel/slide_panel_controller.h"
#include "desktop/features/slide_panel/slide_sorter.h"
#include "desktop/features/slide_panel/slide_toolbar_button.h"
#include "desktop/l10n/generated/app_localizations.h"
#include "desktop/shared/app_texts.h"
#include "desktop/shared/heading_label.h"
#include "desktop/tests/desktop_support.h"
#include "model/document/document_state.h"
#include "model/entity/ids.h"
#include "model/media/media_item.h"
#include "model/objects/image_object.h"
#include "model/tests/real_deck.h"
#include "render/fonts/font_registry.h"
#include "render/pictures/slide_images.h"
#include "render/slide/slide_renderer.h"
#include "ux_kit/buttons/ux_button.h"
#include "ux_kit/menu/ux_context_menu.h"
#include "ux_kit/toolbar/ux_toolbar_items.h"

#include <QAccessible>
#include <QBuffer>
#include <QContextMenuEvent>
#include <QImage>
#include <QMap>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace slide_panel_views_test {

using namespace pellavo;
using namespace pellavo::model;
using namespace pellavo::model::testing::real;
using desktop::apptest::spinUntil;
using ux::UxContextMenu;

namespace {

// Encodes a real picture in memory, so the tests go through actual decoding. The plain dark green
// is the colour that the thumbnail test later looks for.
QByteArray pngBytes()
{
    QImage image(64, 48, QImage::Format_ARGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Slides s1..sN on one layout; s2 hidden with a fade in, s3 animated, s4 with a
// picture of img1.
std::vector<EntityRef> deck(int count)
{
    QStringList order;
    for (int i = 1; i <= count; ++i)
        order.push_back("s" + QString::number(i));
    // The media item img1 is in the deck at any count, even when there is no fourth slide to show
    // it.
    std::vector<EntityRef> list{root(order, {"m1"}), theme("t1"), master("m1", "t1", {"l1"}), layout("l1", "m1"),
                                media("img1")};
    for (int i = 1; i <= count; ++i) {
        // Slide s4 lists the object p1, and s3 lists x together with an effect on x. The remaining
        // slides have neither objects nor effects.
        Ref<Slide> s = slide(order[i - 1], "l1", i == 4 ? QStringList{"p1"} : i == 3 ? QStringList{"x"} : QStringList{},
                             i == 3 ? std::vector<Effect>{effect("e1", "x")} : std::vector<Effect>{});
        if (i == 2) {
            DeckTransition fade;
            fade.type = QStringLiteral("fade");
            // copyWith returns a changed slide, so the result has to be assigned back before it
            // goes into the list.
            s = s->copyWith({.hidden = true, .transition = fade});
        }
        list.push_back(s);
    }
    // The objects join the deck only along with the slides that own them. With two slides, neither
    // x nor p1 would have a parent.
    if (count >= 3)
        list.push_back(shape("x", "s3"));
    if (count >= 4)
        list.push_back(picture("p1", "s4", "img1"));
    return list;
}

// The document, controller, renderer, pictures and menus that a slide view needs, without the view
// itself. The base class is constructed before any member, so its setup comes before the graphics
// objects below.
struct Tab : desktop::apptest::GuiFirst {
    // The bytes function decides what the picture source answers. Left out, it means a valid PNG;
    // a function that returns nullopt means that the media has no bytes.
    explicit Tab(int count, std::function<std::optional<QByteArray>()> bytes = {})
        : state(Presentation::fromEntities(deck(count))),
          ids(RandomIdSource::seeded(7)),
          controller(clipboard, state, {}, *ids, {}),
          renderer(core::EditorParts::renderer([] { return QStringLiteral("en_US"); })),
          images(
              state,
              [bytes](const MediaItem&, render::MediaImageSource::BytesDone done) {
                  // The test is for a function having been given, not for its result, so a nullopt
                  // answer is passed on and not replaced by the PNG. The answer arrives at once,
                  // inside the request.
                  done(bytes ? bytes() : std::optional<QByteArray>(pngBytes()));
              },
              render::FontRegistry::shared()),
          menus(controller, desktop::englishAppTexts(), ox::OxTargetPlatform::linuxDesktop, {})
    {
    }

    // The parts are mostly bare pointers into this tab, so the tab has to be declared before any
    // view built from it and outlive that view.
    [[nodiscard]] desktop::SlideViewParts parts() { return {&controller, renderer.get(), &images, &menus, nullptr}; }
    // Open menus are shared by the whole process, which is why this can be static and why tests
    // close all menus before they go on.
    [[nodiscard]] static QStringList menuLabels()
    {
        QStringList labels;
        for (auto* panel : UxContextMenu::openMenus())
            for (auto* view : panel->views())
                labels.push_back(view->label());
        return labels;
    }

    // The order matters: the controller is built on the clipboard, state and ids, the pictures on
    // the state, and the menus on the controller.
    core::SlideClipboard clipboard;
    DocumentState state;
    std::unique_ptr<RandomIdSource> ids;
    desktop::SlidePanelController controller;
    std::shared_ptr<render::SlideRenderer> renderer;
    core::DocumentImages images;
    desktop::SlideMenus menus;
};

// A panel of the given height in a window roomy enough for its menus.
struct PanelWindow {
    PanelWindow(Tab& tab, int height) : panel(tab.parts(), &window)
    {
        panel.resize(220, height);
        window.resize(900, height + 60);
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
    }
    // The panel is a child of this window and also a member. Declared after the window, it is
    // destroyed first and detaches itself; the other way round, the window would try to delete a
    // member.
    QWidget window;
    desktop::SlidePanel panel;
};

// Gives the middle of a thumbnail in the coordinates the tests use for mouse events on the
// viewport. The index counts from 0, so 2 is s3 in a fresh deck.
QPoint centreOf(const desktop::SlideCollectionView& list, int index)
{
    return list.frameRect(index).center().toPoint();
}

} // namespace

TEST(SlidePanel, HeaderCountsSlidesAndItsButtonsAddOneOrListTheLayouts)
{
    Tab tab(3);
    PanelWindow shown(tab, 500);
    desktop::SlidePanel& panel = shown.panel;
    desktop::HeadingLabel* title = panel.title();
    EXPECT_EQ(title->fullText(), "3 slides");
    QAccessibleInterface* heading = QAccessible::queryAccessibleInterface(title);
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->role(), QAccessible::Heading);

    auto* add = panel.findChild<ux::UxIconButton*>("slide-panel-new");
    ASSERT_NE(add, nullptr);
    // Starting from s1 tells the two possible places apart: the new slide must land at index 1,
    // not at the end.
    tab.controller.goTo("s1");
    QTest::mouseClick(add, Qt::LeftButton);
    EXPECT_EQ(tab.controller.slideIds().size(), 4);
    EXPECT_EQ(tab.controller.slideIds().indexOf(*tab.controller.currentSlideId()), 1) << "after the current slide";
    EXPECT_EQ(title->fullText(), "4 slides");

    auto* layouts = panel.findChild<ux::UxIconButton*>("slide-panel-new-layout");
    ASSERT_NE(layouts, nullptr);
    QTest::mouseClick(layouts, Qt::LeftButton);
    ASSERT_EQ(UxContextMenu::openMenus().size(), 1u);
    // The menu shows one row for each entry the menus object offers, so this check holds whatever
    // layouts the deck has.
    EXPECT_EQ(Tab::menuLabels().size(), qsizetype(tab.menus.newSlideEntries().size()));
    // Under the button's lower-left corner.
    const QPoint corner = layouts->mapToGlobal(QPoint(0, layouts->height()));
    // The horizontal position alone is compared, with 16 pixels allowed for the menu's own margins
    // or shadow.
    EXPECT_LE(std::abs(UxContextMenu::openMenus()[0]->mapToGlobal(QPoint(0, 0)).x() - corner.x()), 16);
    UxContextMenu::closeAll();
}

TEST(SlideToolbarButton, AddsASlideOrListsTheLayouts)
{
    Tab tab(2);
    QWidget window;
    desktop::SlideToolbarButton buttons(tab.controller, tab.menus, &window);
    window.resize(200, 60);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(buttons.newSlideButton()->objectName(), "toolbar-new-slide");
    QTest::mouseClick(buttons.newSlideButton(), Qt::LeftButton);
    EXPECT_EQ(tab.controller.slideIds().size(), 3);
    QTest::mouseClick(buttons.layoutButton(), Qt::LeftButton);
    ASSERT_EQ(UxContextMenu::openMenus().size(), 1u);
    // The expected label comes from the same menus object, so the test does not depend on how a
    // layout's name is worded.
    EXPECT_EQ(Tab::menuLabels(), QStringList{tab.menus.layoutLabel(*tab.state.current().find<Layout>("l1"))})
        << "the deck's one layout";
    UxContextMenu::closeAll();
}

// The menu names the keys that move slides, and the keys it names move them.
TEST(SlideCollectionView, TheMenusMoveEntriesNameAltAndUpOrDownWhichMoveTheSlide)
{
    Tab tab(4);
    PanelWindow shown(tab, 700);
    desktop::SlideCollectionView* list = shown.panel.list();
    QWidget* viewport = list->viewport();
    // Index 2 is s3. The press also makes it the slide that the keys below will move.
    QTest::mousePress(viewport, Qt::RightButton, {}, centreOf(*list, 2));
    ASSERT_EQ(UxContextMenu::openMenus().size(), 1u);
    // Collects the shortcut shown beside each label, so entries are found by their text and not by
    // their position.
    QMap<QString, QString> keys;
    for (auto* panel : UxContextMenu::openMenus())
        for (auto* view : panel->views())
            keys[view->label()] = view->shortcutText();
    const auto texts = desktop::englishAppTexts();
    EXPECT_EQ(keys.value(texts->moveUp()), QStringLiteral("Alt+↑"));
    EXPECT_EQ(keys.value(texts->moveDown()), QStringLiteral("Alt+↓"));
    UxContextMenu::closeAll();
    QTest::mouseRelease(viewport, Qt::RightButton, {}, centreOf(*list, 2));

    list->setFocus();
    // Alt+Up takes s3 above s2. The first Alt+Down restores the order and the second takes s3
    // below s4, so the slide stays the target through all three keys.
    QTest::keyClick(list, Qt::Key_Up, Qt::AltModifier);
    EXPECT_EQ(tab.controller.slideIds(), (QStringList{"s1", "s3", "s2", "s4"}));
    QTest::keyClick(list, Qt::Key_Down, Qt::AltModifier);
    QTest::keyClick(list, Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(tab.controller.slideIds(), (QStringList{"s1", "s2", "s4", "s3"}));
}

TEST(SlideCollectionView, OneMenuPerSecondaryPressAndTheMenuKeyOpensItAtTheCurrentSlide)
{
    Tab tab(5);
    PanelWindow shown(tab, 700);
    desktop::SlideCollectionView* list = shown.panel.list();
    QWidget* viewport = list->viewport();

    // A secondary press on a slide outside the selection selects it for the menu.
    tab.controller.select("s1");
    QTest::mousePress(viewport, Qt::RightButton, {}, centreOf(*list, 2));
    ASSERT_EQ(UxContextMenu::openMenus().size(), 1u);
    EXPECT_EQ(tab.controller.selection().selectedInOrder(), std::vector<QString>{"s3"});
    // The label carries the number of slides it would hide, which is 1 because the press replaced
    // the selection of s1 with s3.
    EXPECT_TRUE(Tab::menuLabels().contains(desktop::englishAppTexts()->slideMenuHideSlides(1)));
    // The context event of that same press opens nothing more.
    QContextMenuEvent same(QContextMenuEvent::Mouse, centreOf(*list, 2), viewport->mapToGlobal(centreOf(*list, 2)));
    // A real secondary click delivers both a press and a context event. The press has already
    // opened the menu, so the count must stay at one.
    QCoreApplication::sendEvent(viewport, &same);
    EXPECT_EQ(UxContextMenu::openMenus().size(), 1u);
    UxContextMenu::closeAll();
    QTest::mouseRelease(viewport, Qt::RightButton, {}, centreOf(*list, 2));

    // Below the last slide: the background menu, new slide and paste only.
    QTest::mousePress(viewport, Qt::RightButton, {}, QPoint(100, 690));
    EXPECT_EQ(Tab::menuLabels().size(), 2);
    UxContextMenu::closeAll();
    // Let go, or the button stays down for whatever runs next in this process.
    QTest::mouseRelease(viewport, Qt::RightButton, {}, QPoint(100, 690));

    // The menu key keeps the selection and opens at the current slide's thumbnail.
    tab.controller.goTo("s2");
    // Selecting everything leaves s2 current, which is why the menu is expected at cell 1 below.
    tab.controller.selectAll();
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Menu);
    ASSERT_EQ(UxContextMenu::openMenus().size(), 1u);
    EXPECT_EQ(tab.controller.selection().selectedInOrder().size(), 5u);
    const auto& g = list->geometry();
    // The expected place is the middle of the thumbnail in global coordinates. The comparison
    // allows 24 pixels, across and down added together.
    const QPoint expected =
        viewport->mapToGlobal((g.cellOrigin(1) + QPointF(g.thumbWidth / 2, g.thumbHeight / 2)).toPoint());
    EXPECT_LE((UxContextMenu::openMenus()[0]->mapToGlobal(QPoint(0, 0)) - expected).manhattanLength(), 24);
    UxContextMenu::closeAll();
    // Shift+F10 is the other usual keyboard way to ask for a context menu and must work like the
    // menu key.
    QTest::keyClick(list, Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_EQ(UxContextMenu::openMenus().size(), 1u);
    UxContextMenu::closeAll();
}

TEST(SlideCollectionView, MarksTooltipsAndSpokenNamesOfTheThumbnails)
{
    Tab tab(4);
    PanelWindow shown(tab, 900);
    desktop::SlideCollectionView* list = shown.panel.list();
    const auto texts = desktop::englishAppTexts();
    // Reduces the marks of one thumbnail to their tooltips, keeping their order from top to
    // bottom.
    const auto marks = [&](int index) {
        QStringList tips;
        for (const auto& mark : list->marksOf(index))
            tips.push_back(mark.tooltip);
        return tips;
    };
    EXPECT_TRUE(marks(0).isEmpty());
    EXPECT_EQ(marks(1), (QStringList{texts->hiddenInPresentation(), texts->slideThumbHasTransition()}));
    EXPECT_EQ(marks(2), QStringList{texts->hasAnimations()});
    // Marks stack under the number, 12 square with gaps of 2.
    const auto hidden = list->marksOf(1);
    EXPECT_EQ(hidden[0].box.size(), QSizeF(12, 12));
    // The first box is placed from the number's lower edge and the second from the first box, so a
    // change in the number's height moves both.
    EXPECT_DOUBLE_EQ(hidden[0].box.top(), list->numberRect(1).bottom() + 2);
    EXPECT_DOUBLE_EQ(hidden[1].box.top(), hidden[0].box.bottom() + 2);

    EXPECT_EQ(list->cellLabel(0), texts->slideThumbLabel(1, 4));
    // The spoken name mentions that s2 is hidden but not its transition, although the transition
    // has a mark. Animations, as on s3, are spoken.
    EXPECT_EQ(list->cellLabel(1), texts->slideThumbLabel(2, 4) + ", " + texts->hiddenInPresentation());
    EXPECT_EQ(list->cellLabel(2), texts->slideThumbLabel(3, 4) + ", " + texts->hasAnimations());

    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(list);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->role(), QAccessible::List);
    EXPECT_EQ(node->text(QAccessible::Name), texts->slidesPanelStrip());
    // Assistive tools see one child for each slide, in slide order, though the thumbnails are not
    // widgets of their own.
    ASSERT_EQ(node->childCount(), 4);
    QAccessibleInterface* first = node->child(0);
    EXPECT_EQ(first->role(), QAccessible::Button);
    EXPECT_EQ(first->text(QAccessible::Name), list->cellLabel(0));
    QAccessibleActionInterface* actions = first->actionInterface();
    ASSERT_NE(actions, nullptr);
    // The first slide cannot move up; it can move down, which makes it current
    // and moves it.
    EXPECT_EQ(actions->actionNames(), (QStringList{QAccessibleActionInterface::pressAction(), texts->moveDown()}));
    // The last slide mirrors the first: it can move up but not down.
    EXPECT_EQ(node->child(3)->actionInterface()->actionNames(),
              (QStringList{QAccessibleActionInterface::pressAction(), texts->moveUp()}));
    actions->doAction(texts->moveDown());
    EXPECT_EQ(tab.controller.slideIds(), (QStringList{"s2", "s1", "s3", "s4"}));
    EXPECT_EQ(tab.controller.currentSlideId(), "s1");
    // Moving s1 down changed the first two places only, so child 2 is still s3. Pressing it
    // selects that slide alone.
    node->child(2)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(tab.controller.selection().selectedInOrder(), std::vector<QString>{"s3"});
    EXPECT_TRUE(node->child(2)->state().selected);
}

TEST(SlideCollectionView, ADragShowsItsCountBesideThePointer)
{
    Tab tab(6);
    PanelWindow shown(tab, 900);
    desktop::SlideCollectionView* list = shown.panel.list();
    QWidget* viewport = list->viewport();
    tab.controller.select("s1");
    tab.controller.select("s2", true);
    // The press lands on s2, which is part of the selection, so the drag has to carry s1 as well.
    const QPoint from = centreOf(*list, 1);
    QTest::mousePress(viewport, Qt::LeftButton, {}, from);
    // A press alone is not yet a drag; the label waits until the pointer has moved.
    EXPECT_FALSE(list->dragLabelRect());
    const QPoint to = from + QPoint(0, 60);
    // The event is built by hand so that it reports the left button as held. A move itself has no
    // button of its own, hence NoButton beside LeftButton.
    QMouseEvent move(QEvent::MouseMove, to, viewport->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(viewport, &move);
    const auto label = list->dragLabelRect();
    ASSERT_TRUE(label);
    // The label's corner sits 12 to the right of the pointer and 8 below it.
    EXPECT_EQ(label->topLeft(), QPointF(to + QPoint(12, 8)));
    EXPECT_EQ(list->input().draggedIds(), (QStringList{"s1", "s2"}));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
    EXPECT_FALSE(list->dragLabelRect());
}

TEST(SlideSorter, EscapeLeavesAndOpeningASlideMakesItCurrentThenLeaves)
{
    Tab tab(7);
    int closed = 0;
    // The callback merely counts, so the sorter stays open after each request to leave and one
    // instance can serve all four ways out.
    desktop::SlideSorter sorter(tab.parts(), [&] { ++closed; });
    sorter.resize(760, 600);
    sorter.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sorter));
    // Focus arrives through the event loop, so the test waits for it before sending keys.
    spinUntil([&] { return sorter.list()->hasFocus(); });
    EXPECT_EQ(sorter.list()->geometry().columns, 3);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(sorter.list())->text(QAccessible::Name),
              desktop::englishAppTexts()->allSlidesTitle());

    QTest::keyClick(sorter.list(), Qt::Key_Escape);
    EXPECT_EQ(closed, 1) << "Escape from the grid";

    tab.controller.goTo("s5");
    QTest::keyClick(sorter.list(), Qt::Key_Return);
    EXPECT_EQ(closed, 2);
    EXPECT_EQ(tab.controller.slideIds().size(), 7) << "Enter in the sorter opens, it adds no slide";

    // Index 1 is s2. The double click must make it current and ask to leave once, not once for
    // each click.
    QTest::mouseDClick(sorter.list()->viewport(), Qt::LeftButton, {}, centreOf(*sorter.list(), 1));
    EXPECT_EQ(closed, 3);
    EXPECT_EQ(tab.controller.currentSlideId(), "s2");

    auto* back = sorter.findChild<ux::UxButton*>("slide-sorter-close");
    ASSERT_NE(back, nullptr);
    QTest::mouseClick(back, Qt::LeftButton);
    EXPECT_EQ(closed, 4);
}

TEST(SlideThumbnails, WaitForTheirPicturesButNotForOnesThatCannotBeHad)
{
    struct Case {
        const char* name;
        std::function<std::optional<QByteArray>()> bytes;
    };
    // The last two cases fail at different points, one in decoding and one before there is
    // anything to decode. Both have to end as unavailable.
    const Case cases[] = {
        {"decodes", [] { return std::optional<QByteArray>(pngBytes()); }},
        {"does not decode", [] { return std::optional<QByteArray>(QByteArray("not a picture at all")); }},
        {"has no bytes", [] { return std::optional<QByteArray>(); }},
    };
    for (const Case& c : cases) {
        // Each case gets a new tab and panel, so no picture state or thumbnail carries over from
        // the one before.
        Tab tab(4, c.bytes);
        PanelWindow shown(tab, 900);
        core::SlideThumbnailFeed* feed = shown.panel.list()->feed();
        ASSERT_NE(feed, nullptr);
        // The name is turned into a string because comparing two char pointers would compare
        // addresses, not text.
        const bool decodes = std::string(c.name) == "decodes";
        // The picture sits in the slide's top-left corner.
        const auto pictureShown = [&] {
            const QImage image = feed->thumbnails().imageFor("s4");
            return !image.isNull() && QColor(image.pixel(4, 4)) == QColor(Qt::darkGreen);
        };
        // First the picture has to leave the loading state, with either outcome; then s4 needs a
        // thumbnail and no thumbnail may be out of date.
        spinUntil([&] { return tab.images.store().stateOf("img1") != render::ImageState::loading; }, 20000);
        spinUntil([&] { return !feed->thumbnails().imageFor("s4").isNull() && !feed->thumbnails().anyStale(); },
                  20000);
        const auto list = tab.renderer->renderSlide(tab.state.current(), "s4");
        // Ready here means that there is nothing left to wait for, so it holds for an unavailable
        // picture too. Otherwise one broken picture would keep its slide's thumbnail back for
        // good.
        EXPECT_TRUE(desktop::slideImagesReady(tab.images.store(), *list, feed->width())) << c.name;
        if (decodes) {
            spinUntil(pictureShown, 20000);
            EXPECT_EQ(tab.images.store().stateOf("img1"), render::ImageState::ready);
        } else {
            EXPECT_EQ(tab.images.store().stateOf("img1"), render::ImageState::unavailable) << c.name;
            EXPECT_FALSE(pictureShown());
        }
    }
}

TEST(SlideThumbnails, AChangeOfFontsDrawsEveryThumbnailAgain)
{
    Tab tab(3);
    PanelWindow shown(tab, 900);
    core::SlideThumbnailFeed* feed = shown.panel.list()->feed();
    ASSERT_NE(feed, nullptr);
    // Waits until drawing has settled. Work still pending would otherwise raise the count later
    // and be taken for the effect of the font change.
    spinUntil([&] { return !feed->thumbnails().imageFor("s3").isNull() && !feed->thumbnails().anyStale(); }, 20000);
    const int64_t drawn = feed->thumbnails().rasterized();
    render::FontRegistry::shared().setSubstitutes({{QStringLiteral("Nowhere Sans"), QStringLiteral("Caladea")}});
    // Three slides need at least three more drawings; more than that is accepted.
    spinUntil([&] { return feed->thumbnails().rasterized() >= drawn + 3; }, 20000);
    // The registry is shared across the process, so the substitution is cleared for the tests that
    // follow.
    render::FontRegistry::shared().setSubstitutes({});
}

TEST(SlideThumbnails, APictureStillLoadingHoldsTheThumbnailBack)
{
    Tab tab(4);
    // The bytes never come.
    core::DocumentImages waiting(
        tab.state, [](const MediaItem&, render::MediaImageSource::BytesDone) {}, render::FontRegistry::shared());
    const auto list = tab.renderer->renderSlide(tab.state.current(), "s4");
    ASSERT_TRUE(list);
    // Makes sure that the drawn slide really refers to img1; without that, the check below would
    // say nothing about waiting.
    ASSERT_TRUE(list->assetIds()->contains("img1"));
    EXPECT_FALSE(desktop::slideImagesReady(waiting.store(), *list, 192));
    const auto plain = tab.renderer->renderSlide(tab.state.current(), "s1");
    EXPECT_TRUE(desktop::slideImagesReady(waiting.store(), *plain, 192)) << "no pictures, nothing to wait for";
}

} // namespace slide_panel_views_test
