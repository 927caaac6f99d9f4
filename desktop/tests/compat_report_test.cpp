/*
 * Checks how items a file format can't fully carry are shown to the user: as grouped lists, as a
 * dialog with a report, and as a banner over a tab. Inventories and conversion reports are built
 * by hand, turned into groups by CompatLists or handed to the widgets, and the resulting texts,
 * object names and geometry are compared. Reports that arrive late are played through a promise,
 * so a widget can be looked at both while it waits and after the result or failure is in. The
 * cases share the fixture's window as parent, and those that measure or type show it first.
 */
#include "core/l10n/generated/pellavo_core_localizations.h"
#include "desktop/app/workspace_prompts.h"
#include "desktop/features/compat/compat_report.h"
#include "desktop/l10n/generated/app_localizations.h"
#include "desktop/shared/app_texts.h"
#include "l10n/localizations_scope.h"
#include "ox_kit/base/kit_localizations.h"
#include "desktop/tests/desktop_support.h"
#include "desktop/tests/export_support.h"
#include "ux_kit/buttons/ux_button.h"
#include "ux_kit/dialogs/ux_dialog.h"
#include "ux_kit/notices/ux_notice_bar.h"

#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace pellavo::desktop::compat_report_test {

using formats::CompatItem;
using formats::CompatLevel;

// Bases are built before members, so the GuiFirst part exists before window does; a QWidget can't
// be created until there is a QApplication.
class CompatReport : public ::testing::Test, apptest::GuiFirst {
protected:
    // Outlives the locals of a test body. Widgets made on the stack with this window as parent are
    // therefore destroyed first and detach themselves, so the window doesn't delete them a second
    // time.
    QWidget window;
};

// The s2 items come first in the input, yet the group without a slide number must come out first,
// so groups aren't simply in order of appearance.
TEST_F(CompatReport, InventoryGroupsBySlideWithThePresentationFirst)
{
    const model::Presentation deck = exporttest::deck(3);
    // Lines are counted per pair of feature and level within a slide: the two visible smartArt
    // items on s2 become one line with count 2, the preserved one a line of its own with count 1.
    // The item on "gone" names a slide the deck of three doesn't have and joins the macro in the
    // group without a number.
    const formats::CompatInventory inventory({CompatItem{CompatLevel::visible, "smartArt", QString("s2"), {}},
                                              CompatItem{CompatLevel::refused, "macro", std::nullopt, {}},
                                              CompatItem{CompatLevel::visible, "smartArt", QString("s2"), {}},
                                              CompatItem{CompatLevel::preserved, "smartArt", QString("s2"), {}},
                                              CompatItem{CompatLevel::preserved, "ink", QString("gone"), {}}});
    const auto groups = CompatLists::fromInventory(inventory, deck);
    // Stops the test here if the count is off, because the lines below index both groups.
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0], (CompatGroup{std::nullopt,
                                      {CompatLine{"macro", 1, CompatLevel::refused},
                                       CompatLine{"ink", 1, CompatLevel::preserved}}}))
        << "a slide no longer in the deck counts for the presentation";
    EXPECT_EQ(groups[1], (CompatGroup{2,
                                      {CompatLine{"smartArt", 2, CompatLevel::visible},
                                       CompatLine{"smartArt", 1, CompatLevel::preserved}}}))
        << "one feature at two levels gives two lines";

    const auto core = coreTextsOf(&window);
    // A count is written in brackets from 2 up; a count of 1 leaves the bare name, as the plain
    // "SmartArt" in the list of texts further down shows.
    EXPECT_EQ(compatLineText(*core, groups[1].lines[0]), QStringLiteral("SmartArt (2)"));
    // A feature key without a text of its own falls back to a general wording. The brackets then
    // hold the key, not a count, so an unknown feature can still be told apart.
    EXPECT_EQ(compatLineText(*core, CompatLine{"hologram", 1, std::nullopt}), QStringLiteral("Other item (hologram)"));
    EXPECT_EQ(compatLevelText(*appTextsOf(&window), CompatLevel::refused), QStringLiteral("never run or followed"));

    CompatGroupList list(QStringLiteral("intro"), groups, &window);
    // The heading's object name ends in the slide number, or in "documento" for the group that has
    // none. These names are the handle the lookups use, so they are independent of the displayed
    // language.
    EXPECT_EQ(list.findChild<QLabel*>("compat-group-documento")->text(), QStringLiteral("In the presentation"));
    EXPECT_EQ(list.findChild<QLabel*>("compat-group-2")->text(), QStringLiteral("Slide 2"));

    // On screen each heading reads above its own lines, none over another.
    window.resize(420, 400);
    // The list is sized by hand as well, since resizing a parent doesn't resize a child that no
    // layout manages.
    list.resize(420, 400);
    window.show();
    QApplication::processEvents();
    auto labels = list.findChildren<QLabel*>();
    // Hidden labels would still be found among the children, and their positions say nothing about
    // what the user reads.
    labels.removeIf([](QLabel* label) { return !label->isVisible(); });
    // Labels may sit in different nested parents, so their own y values can't be compared; mapping
    // to the list gives them one common origin.
    const auto top = [&](QLabel* label) { return label->mapTo(&list, QPoint(0, 0)).y(); };
    // findChildren follows the object tree, not the screen. Sorting by top edge gives the order in
    // which the texts are read.
    std::sort(labels.begin(), labels.end(), [&](QLabel* a, QLabel* b) { return top(a) < top(b); });
    QStringList read;
    for (qsizetype i = 0; i < labels.size(); ++i) {
        read << labels[i]->text();
        if (i > 0) {
            // Each label must start at or below the bottom of the one before: after a label at y
            // 40 with height 20, the next may start at 60 but not at 59.
            EXPECT_GE(top(labels[i]), top(labels[i - 1]) + labels[i - 1]->height()) << labels[i]->text().toStdString();
        }
    }
    const auto app = appTextsOf(&window);
    // Eleven texts in reading order: the intro, then for each group its heading followed by pairs
    // of item and level. Comparing the whole list also catches an extra or missing label.
    EXPECT_EQ(read, (QStringList{QStringLiteral("intro"), QStringLiteral("In the presentation"),
                                 compatLineText(*core, groups[0].lines[0]), compatLevelText(*app, CompatLevel::refused),
                                 compatLineText(*core, groups[0].lines[1]), compatLevelText(*app, CompatLevel::preserved),
                                 QStringLiteral("Slide 2"), QStringLiteral("SmartArt (2)"),
                                 compatLevelText(*app, CompatLevel::visible), QStringLiteral("SmartArt"),
                                 compatLevelText(*app, CompatLevel::preserved)}));
}

// Unlike an inventory, a conversion report already carries its groups, and their order is kept:
// slide 3 stays ahead of the group without a number.
TEST_F(CompatReport, ConversionGroupsKeepTheReportsOrder)
{
    // The losses and the groups differ on purpose of the comparison below: glow is listed as one
    // loss but grouped with count 2, and blur occurs in the groups alone. The expected lines can
    // thus come from the groups, not from recounting the losses.
    const formats::ConversionReport report(
        QString("pptx"), "odp", {formats::CodecLoss{"macro", {}, {}}, formats::CodecLoss{"glow", QString("s3"), {}}},
        {formats::ConversionGroup{3, QString("s3"), {{"glow", 2}, {"blur", 1}}},
         formats::ConversionGroup{std::nullopt, std::nullopt, {{"macro", 1}}}});
    const auto groups = CompatLists::fromConversion(report);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].slideNumber, 3);
    // A conversion report states no level for its items, so the lines carry an empty one.
    EXPECT_EQ(groups[0].lines, (std::vector<CompatLine>{{"glow", 2, std::nullopt}, {"blur", 1, std::nullopt}}));
    EXPECT_FALSE(groups[1].slideNumber);
}

// The report is text and its two buttons: Tab goes between the buttons only, never
// to the scrolling list, which would take the stop and show nothing.
TEST_F(CompatReport, TabInTheConversionReportGoesBetweenItsButtons)
{
    // Keyboard focus moves only inside the active window, so the window is shown, activated and
    // waited for before Tab is pressed.
    window.resize(1000, 700);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    const formats::ConversionReport report(QString("pptx"), "odp", {formats::CodecLoss{"glow", QString("s3"), {}}},
                                           {formats::ConversionGroup{3, QString("s3"), {{"glow", 2}}}});
    // The call returns a future straight away; the answer arrives when a button is pressed.
    // Waiting on it before the click would leave nothing to complete it.
    const auto answer = showConversionReport(&window, QStringLiteral("odp"), report);
    ux::UxDialog* dialog = nullptr;
    apptest::spinUntil([&] { return (dialog = window.findChild<ux::UxDialog*>()) != nullptr; }, 5000);
    ASSERT_GE(dialog->actionButtons().size(), 2u);
    // Starting at the last button makes the next Tab wrap round, the point at which a stop on the
    // scroll area would show up.
    const apptest::TabRound round = apptest::walkTab(dialog->actionButtons().back(), dialog);
    EXPECT_TRUE(apptest::wentRoundThroughControls(round));
    // The front button is the one that declines: the future then yields false.
    QTest::mouseClick(dialog->actionButtons().front(), Qt::LeftButton);
    EXPECT_FALSE(apptest::awaitFuture(answer)) << "the first button does not save";
}

TEST_F(CompatReport, ABannerCountsItemsAndAFailedReportIsNotCalledNothingLost)
{
    // An item at the visible level counts in the banner too, and a count of one takes the singular
    // wording.
    const formats::CompatInventory one({CompatItem{CompatLevel::visible, "chart", QString("s1"), {}}});
    CompatBanner banner(one, [] { return exporttest::deck(1); }, [] {}, &window);
    EXPECT_EQ(banner.findChild<ux::UxNoticeBar*>()->noticeProps().message,
              QStringLiteral("This file has 1 item that Pellavo only preserves."));

    // Kept open at first so that the list can be examined in its checking state; it is failed
    // further down.
    model::Promise<formats::ConversionReport> failing;
    ConversionList checking(QStringLiteral("odp"), failing.future(), &window);
    EXPECT_TRUE(checking.findChild<QLabel*>("conversion-checking"));
    // While it checks, the line fills the list's width.
    window.show();
    // No layout manages this list, so the width that the line has to fill is set here.
    checking.setGeometry(0, 0, 400, 120);
    checking.setVisible(true);
    QLabel* line = checking.findChild<QLabel*>("conversion-checking");
    ASSERT_TRUE(line);
    EXPECT_TRUE(line->isVisible());
    EXPECT_EQ(line->width(), 400);
    // The list must ask for at least the height of its line, or a parent layout could cut the text
    // off.
    EXPECT_GE(checking.sizeHint().height(), line->sizeHint().height());
    failing.fail(std::runtime_error("no worker"));
    // The failure reaches the widget through the event loop, so the replacement label is waited
    // for.
    apptest::spinUntil([&] { return checking.findChild<QLabel*>("conversion-not-checked") != nullptr; });
    EXPECT_EQ(checking.findChild<QLabel*>("conversion-not-checked")->text(),
              QStringLiteral("Pellavo couldn't check what this conversion leaves out."));
    // A failed check and an empty result have separate labels. Showing the "nothing" one here
    // would tell the user that the copy is complete when nobody knows.
    EXPECT_FALSE(checking.findChild<QLabel*>("conversion-nothing"));

    // The counterpart: a report that did arrive, with no losses and no groups, is what leads to
    // the "nothing" label.
    ConversionList clean(QStringLiteral("odp"),
                         model::Future<formats::ConversionReport>::ready(
                             formats::ConversionReport(QString("pptx"), "odp", {}, {})),
                         &window);
    apptest::spinUntil([&] { return clean.findChild<QLabel*>("conversion-nothing") != nullptr; });
}

// The save-a-copy prompt comes at once with "checking" and the report follows:
// once it is there the dialog grows to show every slide's lines and the note
// below them, with nothing to scroll, where the window has room.
TEST_F(CompatReport, TheSaveACopyPromptGrowsToTheReportThatArrivesAfterIt)
{
    // Room enough for all three groups; in a smaller window the list might rightly scroll and the
    // checks below would not hold.
    window.resize(1000, 800);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // Left open while the dialog appears, so that its height with the checking line can be
    // recorded before the report comes.
    model::Promise<formats::ConversionReport> pending;
    DialogPrompts prompts;
    const auto answer = prompts.convert(&window, QStringLiteral("pptx"), pending.future());
    ux::UxDialog* dialog = nullptr;
    apptest::spinUntil([&] { return (dialog = window.findChild<ux::UxDialog*>()) != nullptr; }, 5000);
    ASSERT_TRUE(dialog);
    apptest::spinUntil([&] { return dialog->isVisible(); }, 5000);
    // Taken only once the dialog is visible, because a height read before it is laid out is no
    // fair base for the comparison.
    const int before = dialog->height();

    // Four losses spread over three slides give three headings and four lines, clearly taller than
    // a single checking line.
    pending.complete(formats::ConversionReport(
        QString("odp"), "pptx",
        {formats::CodecLoss{"chartShading", QString("s1"), {}}, formats::CodecLoss{"chartShading", QString("s2"), {}},
         formats::CodecLoss{"chartCategoryLevels", QString("s2"), {}},
         formats::CodecLoss{"chartCategoryLevels", QString("s3"), {}}},
        {formats::ConversionGroup{1, QString("s1"), {{"chartShading", 1}}},
         formats::ConversionGroup{2, QString("s2"), {{"chartShading", 1}, {"chartCategoryLevels", 1}}},
         formats::ConversionGroup{3, QString("s3"), {{"chartCategoryLevels", 1}}}}));
    apptest::spinUntil([&] { return window.findChild<QWidget*>("compat-group-list") != nullptr; }, 5000);
    QWidget* list = window.findChild<QWidget*>("compat-group-list");
    ASSERT_TRUE(list);
    (void)QTest::qWaitFor([&] { return dialog->height() > before; }, 2000);
    // The wait above ends at the first pixel of growth; this pause lets the rest of the resizing
    // settle before anything is measured.
    QTest::qWait(50);
    EXPECT_GT(dialog->height(), before) << "the dialog kept the height of its checking line";
    // A maximum of 0 means that the scroll range is empty, so the whole content fits.
    for (QScrollArea* scroll : dialog->findChildren<QScrollArea*>())
        EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0) << qPrintable(scroll->objectName()) << " must be scrolled";
    // Every heading and the note under the list lie inside the dialog's visible body.
    const QRect body = dialog->body()->viewport()->rect().translated(dialog->body()->viewport()->mapTo(dialog, QPoint()));
    for (const char* name : {"compat-group-1", "compat-group-2", "compat-group-3"}) {
        QWidget* heading = dialog->findChild<QWidget*>(name);
        ASSERT_TRUE(heading) << name;
        // Both rectangles are in the dialog's coordinates. QRect::contains wants the heading
        // entirely inside, so one that is cut at the edge fails as well.
        const QRect at(heading->mapTo(dialog, QPoint()), heading->size());
        EXPECT_TRUE(body.contains(at)) << name << " lies outside the body the dialog shows";
    }
    QTest::mouseClick(dialog->actionButtons().front(), Qt::LeftButton);
    EXPECT_FALSE(apptest::awaitFuture(answer));
}

// The banner stays over its tab while the user changes the language: its text and
// its action turn with the rest of the window, and both still work afterwards.
TEST_F(CompatReport, ABannerFollowsTheWindowsLanguage)
{
    const auto english = *l10n::Locale::fromTag(QStringLiteral("en"));
    const auto german = *l10n::Locale::fromTag(QStringLiteral("de"));
    const l10n::LocalizationsScope englishScope{english, {&AppLocalizations::delegate}, {english, german}};
    const l10n::LocalizationsScope germanScope{german, {&AppLocalizations::delegate}, {english, german}};
    // Set before the banner is built, so its first text is already in English.
    ox::setLocalizationsScope(&window, englishScope);
    // Declared before the banner, whose callback refers to it, so it is still there for as long as
    // the banner is.
    int closed = 0;
    // Two identical items count as two: the banner adds up items and doesn't merge equal ones.
    const formats::CompatInventory two({CompatItem{CompatLevel::preserved, "ink", QString("s1"), {}},
                                        CompatItem{CompatLevel::preserved, "ink", QString("s1"), {}}});
    CompatBanner banner(two, [] { return exporttest::deck(1); }, [&closed] { ++closed; }, &window);
    window.show();
    // Looked up anew at each use, because a change of language replaces the notice and a stored
    // pointer would refer to the old one.
    const auto bar = [&] { return banner.findChild<ux::UxNoticeBar*>(); };
    ASSERT_EQ(banner.findChildren<ux::UxNoticeBar*>().size(), 1);
    EXPECT_EQ(bar()->noticeProps().message, QStringLiteral("This file has 2 items that Pellavo only preserves."));

    ox::setLocalizationsScope(&window, germanScope);
    QApplication::processEvents();
    ASSERT_EQ(banner.findChildren<ux::UxNoticeBar*>().size(), 1) << "the old notice is gone, not kept beside the new";
    EXPECT_EQ(bar()->noticeProps().message, QStringLiteral("Diese Datei enthält 2 Elemente, die Pellavo nur beibehält."));
    // Guards the front() call that follows, which is undefined on an empty list.
    ASSERT_EQ(bar()->noticeProps().actions.size(), 1u);
    EXPECT_EQ(bar()->noticeProps().actions.front().label, QStringLiteral("Anzeigen"));
    EXPECT_TRUE(bar()->isVisibleTo(&window));

    // Calls the handler from the renewed notice's properties, which proves that the rebuild passed
    // the close callback on.
    bar()->noticeProps().onDismiss();
    EXPECT_EQ(closed, 1) << "closing the renewed notice closes the banner";
}

} // namespace pellavo::desktop::compat_report_test
