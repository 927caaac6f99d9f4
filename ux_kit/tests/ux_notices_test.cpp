/*
 * Lays out notice bars, empty states and status bars in a real window and checks their geometry to
 * the pixel, along with their colours, clicks and repaints. Most tests put a control into the
 * fixture's window with place, let pending events run with settle, and then read the rectangles of
 * its parts. The later status bar tests change segments in place and compare the result with a bar
 * or segment built anew from the same data. Theme, motion and font come from context values on an
 * ancestor, so a control has to follow the window it ends up in.
 */
#include "ox_kit/base/context_values.h"
#include "ox_kit/base/kit_clock.h"
#include "ox_kit/base/kit_text.h"
#include "ox_kit/icons/ox_icon.h"
#include "ox_kit/scope/component_ox_scope.h"
#include "ox_kit/tests/kit_test_app.h"
#include "ox_kit/theme/ox_theme.h"
#include "ox_kit/theme/ox_theme_palette.h"
#include "ux_kit/buttons/ux_button.h"
#include "ux_kit/forms/ux_form_row.h"
#include "ux_kit/forms/ux_section.h"
#include "ux_kit/notices/ux_notice_bar.h"
#include "ux_kit/notices/ux_status_bar.h"

#include <QScreen>
#include <QTest>

#include <stdexcept>

namespace ux_notices_test {

using namespace pellavo::ox;
using namespace pellavo::ux;

// The context values are set before the window is shown and before any control is placed, so
// controls find the light theme and reduced motion from the start. Controls given to place belong
// to the window and go with it at the end of the test, unless a test deletes them sooner.
class Notices : public ::testing::Test, protected pellavo::ox::testing::WithKitApp {
protected:
    void SetUp() override
    {
        setContextValue(&window, OxThemeData{OxBrightness::light, OxThemePalette::standardLight()});
        setContextValue(&window, OxMediaSettings{true});
        window.resize(1000, 600);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // Handling one event can post others, as a layout request that leads to a repaint, hence
    // several rounds. It does not wait for time to pass, so work that hangs on a running timer may
    // still be pending afterwards.
    static void settle()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
        }
    }
    // The window becomes the owner of w. Qt hides a widget when its parent is set, so show has to
    // come after setParent, and settle comes last so that the caller reads finished geometry.
    template <class W>
    W* place(W* w, QRect geometry)
    {
        w->setParent(&window);
        w->setGeometry(geometry);
        w->show();
        settle();
        return w;
    }
    // A fixed pixel format keeps the colour checks independent of the format the platform's
    // pixmaps use.
    static QImage grab(QWidget* w) { return w->grab().toImage().convertToFormat(QImage::Format_ARGB32); }

    QWidget window;
};

TEST_F(Notices, NoticeWithActionsStacksBelow520AndWithoutActionsNever)
{
    const QString message = QStringLiteral("This presentation uses features that will be kept but not shown.");
    struct Case {
        bool actions;
        int width;
        bool stacked;
    };
    // With actions the bar stacks below 520 and not at 520 itself, hence 519 and 520 side by side.
    // Without actions even 200 stays in one row.
    const Case cases[] = {{true, 519, true}, {true, 520, false}, {true, 300, true},
                          {false, 519, false}, {false, 200, false}};
    for (const auto& c : cases) {
        UxNoticeBar::Props props{.message = message, .icon = OxIcons::warning};
        if (c.actions) {
            props.actions = {{QStringLiteral("Details"), [] {}, QStringLiteral("notice-details")},
                             {QStringLiteral("Hide"), [] {}, std::nullopt}};
        }
        auto* bar = place(new UxNoticeBar(std::move(props)), QRect(0, 0, c.width, 10));
        // The height of 10 given to place is provisional. The message wraps, so the height depends
        // on the width, and the positions below are meaningful only once the bar has the height it
        // asks for.
        bar->resize(c.width, bar->heightForWidth(c.width));
        settle();
        EXPECT_EQ(bar->stacksAt(c.width), c.stacked) << c.width;
        const QRect text = bar->messageView()->geometry();
        // Left padding, icon and gap put the text at 36 in both arrangements.
        EXPECT_EQ(text.x(), 12 + 16 + 8);
        if (c.actions) {
            auto* first = bar->actionButtons().front();
            EXPECT_EQ(first->objectName(), QStringLiteral("notice-details"));
            if (c.stacked) {
                // Under the message, indented 16 from the content's start.
                EXPECT_GE(first->y(), text.bottom() + 1 + 4) << c.width;
                // The stacked buttons begin at 28, a little left of the message text at 36.
                EXPECT_EQ(first->x(), 12 + 16) << c.width;
            } else {
                // QRect::right() is the last column inside the rectangle, x + width - 1, so the +
                // 1 gives the edge from which the gap of 4 is measured.
                EXPECT_EQ(first->x(), text.right() + 1 + 4) << c.width;
                // Centring in whole pixels can be off by one when one height is odd and the other
                // even.
                EXPECT_NEAR(first->geometry().center().y(), text.center().y(), 1) << c.width;
            }
        } else {
            // The message alone takes the row up to the padding.
            EXPECT_EQ(text.right(), c.width - 12 - 1) << c.width;
        }
        // The window would otherwise keep this bar at the same spot under the next case's bar.
        delete bar;
    }
}

TEST_F(Notices, NoticeCloseButtonNarrowsTheRightPaddingAndAGuardedFailureIsReported)
{
    int dismissed = 0;
    auto* plain = place(new UxNoticeBar({.message = QStringLiteral("Saved as a copy."), .icon = OxIcons::info}),
                        QRect(0, 0, 600, 40));
    // Without onDismiss there is no close button, and the right padding keeps its full 12.
    EXPECT_EQ(plain->closeButton(), nullptr);
    EXPECT_EQ(plain->padding().right(), 12);
    auto* closable = place(new UxNoticeBar({.message = QStringLiteral("Chart could not be drawn."),
                                            .icon = OxIcons::warning,
                                            .onDismiss =
                                                [&] {
                                                    ++dismissed;
                                                    // Counted before it throws, so that dismissed proves
                                                    // the callback ran even though it failed. Qt does
                                                    // not support exceptions passing through its event
                                                    // handling, so the bar has to catch this one around
                                                    // the callback and report it.
                                                    throw std::logic_error("sem dono");
                                                },
                                            .dismissKey = QStringLiteral("notice-close")}),
                           QRect(0, 50, 600, 40));
    closable->resize(600, closable->heightForWidth(600));
    settle();
    auto* close = closable->closeButton();
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->objectName(), QStringLiteral("notice-close"));
    EXPECT_EQ(closable->padding().right(), 4);
    // With the narrower padding the button's last column is 600 - 4 - 1 = 595.
    EXPECT_EQ(close->geometry().right(), 600 - 4 - 1);
    ::testing::internal::CaptureStderr();
    QTest::mouseClick(close, Qt::LeftButton, {}, QPoint(14, 14));
    // This ends the capture, so it comes after the click and before the checks, whose own failure
    // output should stay visible.
    const std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(dismissed, 1);
    EXPECT_NE(printed.find("UxNoticeBar: falha em onDismiss (std::logic_error: sem dono)"), std::string::npos);
    // The frame: muted fill inside a divider border.
    const auto palette = OxThemePalette::standardLight();
    // The pixel is taken at half the width and close to the top, clear of the icon and the border.
    EXPECT_EQ(grab(plain).pixelColor(300, 2).rgb(), palette.surfaceMuted.toQColor().rgb());
}

TEST_F(Notices, EmptyStateCentresItsColumnWithin400)
{
    const QString title = QStringLiteral("No comments yet in this presentation, on any of its slides or notes");
    auto* bare = place(new UxEmptyState({.title = title}), QRect(0, 0, 800, 500));
    const QRect column = bare->columnRect();
    // The view is 800 wide, so the cap of 400 applies; less 24 on either side that leaves 352,
    // which starts at (800 - 352) / 2 = 224.
    EXPECT_EQ(column.width(), 400 - 48);
    EXPECT_EQ(column.left(), (800 - column.width()) / 2);
    EXPECT_NEAR(column.center().y(), 250, 1);
    EXPECT_EQ(bare->iconView(), nullptr);
    EXPECT_EQ(bare->messageView(), nullptr);
    // The title is deliberately long: at 352 it cannot fit on one line, which shows that it wraps
    // inside the column.
    EXPECT_GE(bare->titleView()->linesAt(column.width()).size(), 2);

    auto* action = new UxButton({.label = QStringLiteral("Add comment"), .onPressed = [] {}});
    auto* full = place(new UxEmptyState({.title = QStringLiteral("Nothing here"),
                                         .message = QStringLiteral("Comments you add appear in this panel."),
                                         .icon = OxIcons::inbox},
                                        {action}),
                       QRect(0, 0, 300, 500));
    const QRect fullColumn = full->columnRect();
    // Here the view is narrower than the cap, so the column follows the view: 300 - 48 = 252.
    EXPECT_EQ(fullColumn.width(), 300 - 48);
    EXPECT_EQ(full->iconView()->geometry().top(), fullColumn.top());
    // From the top down the column holds the icon of 32, a gap of 12, the title, a gap of 8, the
    // message, a gap of 16 and the action. A missing part, as in the bare state above, has no view
    // at all.
    EXPECT_EQ(full->titleView()->y(), fullColumn.top() + 32 + 12);
    EXPECT_EQ(full->messageView()->y(), full->titleView()->geometry().bottom() + 1 + 8);
    EXPECT_EQ(action->y(), full->messageView()->geometry().bottom() + 1 + 16);
    EXPECT_NEAR(action->geometry().center().x(), 150, 1);
}

TEST_F(Notices, StatusBarTrailingGroupStopsAt60PercentAndEllipsises)
{
    const QString longText = QStringLiteral("Saved to /home/ana/Documents/Presentations/Quarterly review final.pptx");
    auto* bar = place(new UxStatusBar({{.label = QStringLiteral("Slide 3 of 12")}, {.label = QStringLiteral("English")}},
                                      {{.label = longText}}),
                      QRect(0, 0, 500, 24));
    const QRect trailing = bar->trailingGroupRect();
    // The path is far wider than its share, so the group is held at 60 percent of the bar: 500 *
    // 0.6 = 300.
    EXPECT_EQ(trailing.width(), 300);
    EXPECT_EQ(trailing.right(), 500 - 8 - 1);
    auto* segment = bar->trailingViews().front();
    // U+2026 is the ellipsis. shownLabel gives the text as shortened for the space, while the
    // segment's label stays whole.
    EXPECT_TRUE(segment->shownLabel().endsWith(QChar(0x2026))) << segment->shownLabel().toStdString();
    // The trailing group covers 192 to 491, so with a gap of 16 between the groups the leading one
    // ends at 175.
    EXPECT_EQ(bar->leadingGroupRect().right() + 1 + 16, trailing.left());

    // A short trailing group shrinks to its content; none gives the whole bar to the leading one.
    bar->setSegments({{.label = QStringLiteral("Slide 3 of 12")}}, {{.label = QStringLiteral("100%")}});
    settle();
    EXPECT_EQ(bar->trailingGroupRect().width(), bar->trailingViews().front()->sizeHint().width());
    EXPECT_EQ(bar->trailingViews().front()->shownLabel(), QStringLiteral("100%"));
    bar->setSegments({{.label = QStringLiteral("Slide 3 of 12")}}, {});
    settle();
    EXPECT_TRUE(bar->trailingGroupRect().isEmpty());
    // With no trailing group the gap of 16 is not reserved either: the leading group gets 500 less
    // the padding of 8 at both ends.
    EXPECT_EQ(bar->leadingGroupRect(), QRect(8, 0, 500 - 16, 24));
}

TEST_F(Notices, StatusSeparatorsOnlyBetweenSegmentsOfOneGroup)
{
    int taps = 0;
    auto* bar = place(new UxStatusBar({{.label = QStringLiteral("Slide 1 of 4")},
                                       {.label = QStringLiteral("Saved"), .onTap = [&] { ++taps; }},
                                       {.label = QString(), .icon = OxIcons::info, .tooltip = QStringLiteral("Info")}},
                                      {{.label = QStringLiteral("Zoom 100%")}, {.label = QStringLiteral("Fit")}}),
                      QRect(0, 0, 800, 24));
    const auto separators = bar->separatorRects();
    // Three leading segments need two separators and two trailing ones need one. The space between
    // the groups gets none, so the third rectangle already belongs to the trailing group.
    ASSERT_EQ(separators.size(), 3u);
    const auto& leading = bar->leadingViews();
    const auto& trailing = bar->trailingViews();
    EXPECT_EQ(separators[0].left(), leading[0]->geometry().right() + 1);
    EXPECT_EQ(separators[0].right() + 1, leading[1]->x());
    EXPECT_EQ(separators[1].right() + 1, leading[2]->x());
    EXPECT_EQ(separators[2].right() + 1, trailing[1]->x());
    EXPECT_GT(separators[2].left(), trailing[0]->x());
    // A glyph without a label is as wide as the glyph.
    EXPECT_EQ(leading[2]->width(), 16);
    // The clickable segment has its padding and answers clicks.
    EXPECT_EQ(leading[1]->width(), leading[1]->labelView()->sizeHint().width() + 8);
    // QTest sends the event straight to the widget it is given, so the click goes to the child
    // that lies under the point, as a real one would.
    QTest::mouseClick(leading[1]->childAt(2, 2), Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(taps, 1);
    // Background and top line.
    const auto palette = OxThemePalette::standardLight();
    const QImage image = grab(bar);
    // Row 0 is the divider line. The second pixel, at x = 2, lies in the left padding of 8, where
    // no text can cover the background.
    EXPECT_EQ(image.pixelColor(400, 0).rgb(), palette.divider.toQColor().rgb());
    EXPECT_EQ(image.pixelColor(2, 12).rgb(), palette.surface.toQColor().rgb());
}

// What a widget and its children repaint, in the widget's coordinates.
class PaintedArea : public QObject {
public:
    // Watches the root and the children it has at this moment. Widgets added later go unseen, so
    // this is built once the bar has its segments.
    explicit PaintedArea(QWidget* root) : m_root(root)
    {
        root->installEventFilter(this);
        for (QWidget* child : root->findChildren<QWidget*>())
            child->installEventFilter(this);
    }
    QRegion painted;

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            auto* w = static_cast<QWidget*>(object);
            // A paint region is in the painted widget's own coordinates. Moved by the widget's
            // offset in the root, a repaint at x = 0 of a child placed at 200 is recorded at 200,
            // so regions of different widgets can be joined.
            painted += static_cast<QPaintEvent*>(event)->region().translated(w->mapTo(m_root, QPoint(0, 0)));
        }
        // False lets the event go on to the widget, so watching does not prevent the painting.
        return false;
    }

private:
    QWidget* m_root;
};

// A save's segment changed in place (longer, shorter, with a warning icon and a
// tap, then without) takes the size a segment made afresh for it takes, and the
// bar lays it out at that size.
TEST_F(Notices, AStatusSegmentChangedInPlaceTakesTheSizeOfItsNewLook)
{
    auto* bar = place(new UxStatusBar({{.label = QStringLiteral("Slide 3 of 200")}, {.label = QStringLiteral("Saving…")}},
                                      {{.label = QStringLiteral("100%")}}),
                      QRect(0, 40, 900, 24));
    const std::vector<UxStatusSegment> looks{
        {.label = QStringLiteral("Saved")},
        {.label = QStringLiteral("Couldn't save the presentation"), .icon = OxIcons::warning, .onTap = [] {}},
        {.label = QStringLiteral("Not saved")},
        {.label = QStringLiteral("Saved")}};
    // The looks are applied in turn to the same segment, so one starts from what the last one
    // left: the third has to shed the icon and the tap padding of the second.
    for (const UxStatusSegment& look : looks) {
        SCOPED_TRACE(look.label.toStdString());
        bar->setLeadingSegment(1, look);
        settle();
        // Made as a child of the bar so that it inherits the same font and theme. It is not among
        // the bar's segments, and it is deleted before the next look.
        auto* fresh = new UxStatusSegmentView(look, bar);
        fresh->show();
        const UxStatusSegmentView* view = bar->leadingViews()[1];
        EXPECT_EQ(view->sizeHint(), fresh->sizeHint());
        // Compares the laid out width with the fresh size hint, which catches a segment that asks
        // for the new size while the bar still gives it the old one.
        EXPECT_EQ(view->width(), fresh->sizeHint().width());
        EXPECT_EQ(view->shownLabel(), look.label);
        delete fresh;
    }
}

// The separators keep the width the bar's font gives them: the same after a
// segment changes, and the new font's once the bar's family changes.
TEST_F(Notices, StatusSeparatorsFollowTheFontOfTheBar)
{
    const auto leading = [] {
        return std::vector<UxStatusSegment>{{.label = QStringLiteral("Slide 3 of 200")},
                                            {.label = QStringLiteral("Office Theme")},
                                            {.label = QStringLiteral("Saving…")}};
    };
    auto* bar = place(new UxStatusBar(leading(), {}), QRect(0, 40, 900, 24));
    // Measures a separator in a separate window whose scope names the family. The holder is
    // declared before the bar, so the bar is destroyed first and the holder does not try to delete
    // a child that lives on the stack.
    const auto widthIn = [&](OxFontFamily family) {
        QWidget holder;
        ComponentOxScope scope;
        scope.fontFamily = family;
        setContextValue(&holder, scope);
        holder.resize(900, 24);
        UxStatusBar fresh(leading(), {}, &holder);
        fresh.setGeometry(0, 0, 900, 24);
        holder.show();
        settle();
        return fresh.separatorRects().empty() ? -1 : fresh.separatorRects().front().width();
    };
    const int noto = widthIn(OxFontFamily::notoSans);
    const int manrope = widthIn(OxFontFamily::manrope);
    ASSERT_NE(noto, manrope) << "the two families must tell a stale width";
    ASSERT_EQ(bar->separatorRects().size(), 2u);
    // The fixture's window sets no scope of its own, and the bar then measures as it does with
    // notoSans.
    EXPECT_EQ(bar->separatorRects().front().width(), noto);

    bar->setLeadingSegment(2, {.label = QStringLiteral("Saved")});
    settle();
    EXPECT_EQ(bar->separatorRects().front().width(), noto);

    ComponentOxScope scope;
    scope.fontFamily = OxFontFamily::manrope;
    // Set on the window, not on the bar: the change has to travel down and make the bar measure
    // its separators again.
    setContextValue(&window, scope);
    settle();
    for (const QRect& r : bar->separatorRects())
        EXPECT_EQ(r.width(), manrope);
    // A segment change after the switch must not bring back a width measured with the former font.
    bar->setLeadingSegment(2, {.label = QStringLiteral("Not saved")});
    settle();
    for (const QRect& r : bar->separatorRects())
        EXPECT_EQ(r.width(), manrope);
    setContextValue(&window, ComponentOxScope{});
    settle();
}

TEST_F(Notices, AStatusSegmentThatChangesRepaintsOnlyWhereItIsAndWas)
{
    // The tap functions add 1, 10 and 100, so the sum tells which of them ran and how often.
    int taps = 0;
    int made = 0;
    int tappedFrom = 0; // which call of segments() made the tap that ran
    const auto segments = [&](const QString& save, bool tapOnSave) {
        // Copied into the first segment's tap, so that a later click shows which call of segments
        // made the function that is installed.
        const int now = ++made;
        std::vector<UxStatusSegment> leading{{.label = QStringLiteral("Slide 3 of 200"),
                                              .onTap = [&, now] {
                                                  ++taps;
                                                  tappedFrom = now;
                                              }},
                                             {.label = QStringLiteral("Office Theme")},
                                             {.label = save, .live = true}};
        if (tapOnSave)
            leading.back().onTap = [&] { taps += 10; };
        return leading;
    };
    const auto trailing = [&] {
        return std::vector<UxStatusSegment>{{.label = QStringLiteral("100%"), .onTap = [&] { taps += 100; }}};
    };
    auto* bar = place(new UxStatusBar(segments(QStringLiteral("Saving…"), false), trailing()), QRect(0, 40, 900, 24));
    // Taken once for all the cases, because a change to the last leading segment must not move the
    // first one or the trailing one.
    const QRect first = bar->leadingViews()[0]->geometry();
    const QRect zoom = bar->trailingViews()[0]->geometry();

    struct Case {
        const char* name;
        QString save;
        bool tapOnSave;
        bool repaints;
    };
    // The same segments again (fresh tap functions) repaint nothing; a new label
    // repaints that segment only, and so does a segment that becomes clickable.
    for (const Case& c : {Case{"the same", QStringLiteral("Saving…"), false, false},
                          Case{"a new label", QStringLiteral("Saved"), false, true},
                          Case{"clickable", QStringLiteral("Saved"), true, true}}) {
        SCOPED_TRACE(c.name);
        settle();
        // Built after settle, so painting left over from the previous case is not counted, and
        // anew for each case, so the region starts empty.
        PaintedArea area(bar);
        // Read before the change: when the label gets shorter, the area it used to cover has to be
        // repainted too.
        const QRect saveWas = bar->leadingViews()[2]->geometry();
        bar->setSegments(segments(c.save, c.tapOnSave), trailing());
        settle();
        const QRect saveNow = bar->leadingViews()[2]->geometry();
        EXPECT_FALSE(area.painted.intersects(first)) << "the unchanged first segment was repainted";
        EXPECT_FALSE(area.painted.intersects(zoom)) << "the unchanged trailing segment was repainted";
        // What remains after taking away the old and new place of the segment must be empty, so a
        // repaint of a separator or of bar background elsewhere fails here.
        EXPECT_TRUE((area.painted - QRegion(saveWas.united(saveNow))).isEmpty())
            << "repainted beyond the changed segment: " << area.painted.boundingRect().width() << " px wide";
        // Guards both ways: the unchanged case must paint nothing, and a changed one must paint
        // something, or the check above would pass without any work done.
        EXPECT_EQ(!area.painted.isEmpty(), c.repaints);
    }
    EXPECT_EQ(bar->leadingViews()[2]->shownLabel(), QStringLiteral("Saved"));
    // The taps kept are the ones given last.
    QTest::mouseClick(bar->leadingViews()[0]->childAt(2, 2), Qt::LeftButton, {}, QPoint(2, 2));
    QTest::mouseClick(bar->leadingViews()[2]->childAt(2, 2), Qt::LeftButton, {}, QPoint(2, 2));
    QTest::mouseClick(bar->trailingViews()[0]->childAt(2, 2), Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(taps, 111);
    // The first call made the bar and the three cases made calls 2 to 4, so this expects 4. The
    // first segment was not repainted in any case, yet it must have taken over the newest
    // function.
    EXPECT_EQ(tappedFrom, made);
}

// What the window shows of a bar whose segments change in place (the separators
// after a longer or shorter one move, or stay where they were) is what a bar made
// with those segments draws whole.
TEST_F(Notices, AStatusBarRepaintedInPlaceShowsWhatAFreshOneDraws)
{
    const auto leading = [](const QString& theme, const QString& save) {
        return std::vector<UxStatusSegment>{{.label = QStringLiteral("Slide 3 of 200")},
                                            {.label = theme},
                                            {.label = save, .live = true}};
    };
    const std::vector<UxStatusSegment> trailing{{.label = QStringLiteral("95%")}, {.label = QStringLiteral("2 missing fonts")}};
    const QRect where(0, 40, 900, 24);
    auto* bar = place(new UxStatusBar(leading(QStringLiteral("Office Theme"), QStringLiteral("Saving…")), trailing), where);
    // The window's backing store: the pixels its frames painted.
    const auto shown = [&] {
        // Pending layout and painting have to reach the window before its pixels are read. Both
        // images compared below use RGB32, which leaves alpha out of the comparison.
        settle();
        return window.screen()->grabWindow(window.winId(), where.x(), where.y(), where.width(), where.height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    };
    struct Look {
        const char* name;
        QString theme;
        QString save;
    };
    for (const Look& look : {Look{"saved", QStringLiteral("Office Theme"), QStringLiteral("Saved")},
                             Look{"a longer theme", QStringLiteral("Office Theme of Many Words"), QStringLiteral("Saved")},
                             Look{"a shorter theme", QStringLiteral("Ion"), QStringLiteral("Saving…")},
                             Look{"the first again", QStringLiteral("Office Theme"), QStringLiteral("Saved")}}) {
        SCOPED_TRACE(look.name);
        (void)shown();
        // The previous look has already been painted by the shown call above. The two changes then
        // come without a settle between them, so the bar has to cope with both in one update.
        bar->setLeadingSegment(1, leading(look.theme, look.save)[1]);
        bar->setLeadingSegment(2, leading(look.theme, look.save)[2]);
        const QImage painted = shown();
        QWidget holder;
        // The holder is a window of its own and inherits nothing from the fixture's window, so it
        // needs the same theme for the pixels to match.
        setContextValue(&holder, OxThemeData{OxBrightness::light, OxThemePalette::standardLight()});
        holder.resize(where.size());
        UxStatusBar fresh(leading(look.theme, look.save), trailing, &holder);
        fresh.setGeometry(QRect(QPoint(0, 0), where.size()));
        holder.show();
        settle();
        // Stops here if the layouts differ, since the images would then differ for that reason and
        // say nothing about stale painting.
        ASSERT_EQ(fresh.separatorRects(), bar->separatorRects());
        // Compares the whole bar, so a separator left behind at its old place shows up as a
        // difference.
        EXPECT_EQ(painted, fresh.grab().toImage().convertToFormat(QImage::Format_RGB32));
    }
}

TEST_F(Notices, ControlsBuiltAwayFromTheirWindowTakeItsThemeWhenShown)
{
    // A panel assembled before it is put into a dark window, as pages and dialogs are.
    auto* panel = new QWidget;
    // Built while the panel has no parent, so the controls cannot find the dark theme yet. Colours
    // settled at this point and not looked up again would fail the checks below.
    auto* notice = new UxNoticeBar({.message = QStringLiteral("Kept but not shown."), .icon = OxIcons::info}, panel);
    auto* empty = new UxEmptyState({.title = QStringLiteral("Nothing here"), .message = QStringLiteral("Add one.")}, {},
                                   panel);
    // A section shows its rows as it is made, long before the panel has a window.
    auto* row = new UxInspectorRow({.label = QStringLiteral("Align")}, {new QWidget});
    // The pointer is not kept because the panel, passed as parent, owns the section; the row is
    // reached through its own pointer.
    new UxInspectorSection({.title = QStringLiteral("Position")}, {row}, {}, panel);
    QWidget dark;
    setContextValue(&dark, OxThemeData{OxBrightness::dark, OxThemePalette::standardDark()});
    // Joining the dark window is the moment at which the theme comes within reach. The panel is
    // now its child and is deleted together with it.
    panel->setParent(&dark);
    dark.resize(400, 300);
    dark.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dark));
    const auto palette = OxThemePalette::standardDark();
    // Main texts take the foreground colour, while the secondary message and the row's label take
    // the muted one. The row sits deeper, inside the section, so the change has to reach nested
    // widgets as well.
    EXPECT_EQ(notice->messageView()->props().color, palette.foreground);
    EXPECT_EQ(empty->titleView()->props().color, palette.foreground);
    EXPECT_EQ(empty->messageView()->props().color, palette.textMuted);
    EXPECT_EQ(row->labelView()->props().color, palette.textMuted);
}

} // namespace ux_notices_test
