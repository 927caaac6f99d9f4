/*
 * Runs the workspace questions through two sources of answers: QueuedPrompts, which takes texts
 * handed to answer(), and DialogPrompts, which shows a UxDialog in a window and settles its future
 * on a button press or a dismissal. The dialog tests share one path: start the question, spin
 * until the dialog is found, check what it says, call a button's onPressed, then await the future.
 * A dialog has to be gone before the next question in the same window, because the lookup takes
 * whichever UxDialog child it finds. Two more tests compare the action list and the problem
 * messages without a window.
 */
#include "desktop/app/workspace_prompts.h"
#include "desktop/l10n/generated/app_localizations.h"
#include "desktop/shared/app_texts.h"
#include "desktop/tests/desktop_support.h"
#include "formats/package/safe_write.h"
#include "formats/zip/package_problem.h"

#include <QTest>

#include <gtest/gtest.h>

namespace workspace_prompts_test {

using namespace pellavo::desktop;
using pellavo::core::SessionProblem;
using pellavo::core::SessionProblemKind;
using pellavo::desktop::apptest::awaitFuture;
using pellavo::formats::PackageProblem;
using pellavo::formats::SaveFailureReason;

TEST(QueuedPrompts, AnswersFirstInFirstOutAndUnknownTextsGiveTheDefault)
{
    apptest::ensureGuiApp();
    QueuedPrompts prompts;
    // All three texts are queued before a question is put, and each question takes the oldest one
    // left: saveChanges gets dontSave, saveFailed gets maybe, diskChanged gets reload. Reordering
    // the calls changes which text each question reads.
    prompts.answer(QStringLiteral("dontSave"));
    prompts.answer(QStringLiteral("maybe"));
    prompts.answer(QStringLiteral("reload"));
    EXPECT_EQ(awaitFuture(prompts.saveChanges(nullptr, QStringLiteral("a"))), SaveChangesAnswer::dontSave);
    // No SaveFailureAnswer is called maybe, so the question falls back to dismiss. The text is
    // used up all the same, which is why reload is next in line.
    EXPECT_EQ(awaitFuture(prompts.saveFailed(nullptr, QStringLiteral("a"), SessionProblem::of(SessionProblemKind::internal), false)),
              SaveFailureAnswer::dismiss);
    // A missing file cannot be reloaded.
    EXPECT_EQ(awaitFuture(prompts.diskChanged(nullptr, QStringLiteral("a"), true)), DiskChangeAnswer::cancel);
    // Refused texts don't stay behind: two of the three answers were not usable, yet the queue is
    // empty and the next question has to wait.
    EXPECT_TRUE(prompts.queued().empty());

    // With nothing queued the question waits for the next answer.
    auto waiting = prompts.confirmReload(nullptr);
    // While a question is open, waiting() holds its name. The next answer() goes to that question
    // instead of the queue, and the name is cleared.
    EXPECT_EQ(prompts.waiting(), QStringLiteral("confirmReload"));
    EXPECT_FALSE(waiting.isDone());
    prompts.answer(QStringLiteral("yes"));
    EXPECT_TRUE(awaitFuture(waiting));
    EXPECT_FALSE(prompts.waiting());
    // The log keeps the order of asking. diskChanged with its missing flag set is logged as
    // diskMissing, so the two forms of that question can be told apart.
    EXPECT_EQ(prompts.asked(), (QStringList{"saveChanges", "saveFailed", "diskMissing", "confirmReload"}));
}

TEST(QueuedPrompts, ConversionWaitsForItsReportAndRecordsIt)
{
    apptest::ensureGuiApp();
    QueuedPrompts prompts;
    // The answer is ready before the question, so the only thing that can hold convert back is the
    // unfinished report.
    prompts.answer(QStringLiteral("saveCopy"));
    pellavo::model::Promise<pellavo::formats::ConversionReport> report;
    auto answer = prompts.convert(nullptr, QStringLiteral("odp"), report.future());
    // Lets pending events run first, so a question asked too early would already be in the list
    // checked next.
    QCoreApplication::processEvents();
    EXPECT_TRUE(prompts.asked().isEmpty());
    // A failed report also ends the wait. The question is then put without a report, takes
    // saveCopy from the queue and resolves to true.
    report.fail(std::make_exception_ptr(std::runtime_error("no report")));
    EXPECT_TRUE(awaitFuture(answer));
    // Has to stop the test when nothing was recorded, since the lines below dereference the
    // result. The pair keeps the format, odp, with an empty second part because the report failed.
    ASSERT_TRUE(prompts.lastLosses());
    EXPECT_EQ(prompts.lastLosses()->first, QStringLiteral("odp"));
    EXPECT_FALSE(prompts.lastLosses()->second);
}

TEST(DialogPrompts, SaveFailedOffersTryAgainOnlyWhenItCanHelp)
{
    const auto texts = englishAppTexts();
    // Flattens each action to label=answer, so that one list comparison covers the wording, the
    // order and the answer behind each label.
    auto labels = [&](const SessionProblem& p) {
        QStringList out;
        for (const auto& [label, answer] : DialogPrompts::saveFailedActions(*texts, QStringLiteral("Close"), p))
            out << label + QLatin1Char('=') + nameOf(answer);
        return out;
    };
    // Repeating a save to a read-only place would fail the same way, so the actions are only to
    // close or to save elsewhere. A failed write may work the second time and adds Try again as
    // the last action.
    SessionProblem readOnly = SessionProblem::of(SessionProblemKind::saveFailed);
    readOnly.reason = SaveFailureReason::readOnly;
    EXPECT_EQ(labels(readOnly), (QStringList{"Close=dismiss", "Save as…=saveAs"}));
    SessionProblem full = SessionProblem::of(SessionProblemKind::saveFailed);
    full.reason = SaveFailureReason::writeFailed;
    EXPECT_EQ(labels(full), (QStringList{"Close=dismiss", "Save as…=saveAs", "Try again=tryAgain"}));
    // This kind leads to a copy instead of Save as, and to its own answer, saveCopy.
    EXPECT_EQ(labels(SessionProblem::of(SessionProblemKind::themeNotWritable)),
              (QStringList{"Close=dismiss", "Save a copy…=saveCopy"}));
}

TEST(DialogPrompts, ProblemMessagesFollowKindReasonAndPackageProblem)
{
    const auto texts = englishAppTexts();
    SessionProblem legacy = SessionProblem::of(SessionProblemKind::rejected);
    legacy.packageProblem = PackageProblem::legacyBinary;
    SessionProblem damaged = SessionProblem::of(SessionProblemKind::rejected);
    damaged.packageProblem = PackageProblem::truncated;
    SessionProblem readOnly = SessionProblem::of(SessionProblemKind::saveFailed);
    readOnly.reason = SaveFailureReason::readOnly;
    struct Case {
        SessionProblem problem;
        bool saving;
        QString text;
    };
    // The saving flag matters for some problems only: the truncated package reads as a damaged
    // file when false and as a rejected session when true, while legacyBinary keeps its own text
    // even during a save. A saveFailed problem without a reason gets the general unexpected error.
    const std::vector<Case> cases = {
        {damaged, false, texts->fileDamagedOrNotPresentation()},
        {damaged, true, texts->sessionRejectedWhileSaving()},
        {legacy, true, texts->legacyPptFile()},
        {readOnly, true, QStringLiteral("The file or its folder is read-only.")},
        {SessionProblem::of(SessionProblemKind::saveFailed), true, texts->unexpectedError()},
        {SessionProblem::of(SessionProblemKind::fileUnavailable), false, texts->fileNotFoundOrNotAllowed()},
    };
    // The problem is printed with a mismatch because all cases fail on the same source line.
    for (const Case& c : cases)
        EXPECT_EQ(problemMessage(*texts, c.problem, c.saving), c.text) << c.problem.toString().toStdString();
}

} // namespace workspace_prompts_test

#include "core/documents/recovery_store.h"
#include "core/documents/session_lock.h"
#include "ux_kit/buttons/ux_button.h"
#include "ux_kit/dialogs/ux_dialog.h"

#include <QKeyEvent>
#include <QWidget>

namespace workspace_prompts_test {

// The dialog a prompt shows in the window, once it is up.
pellavo::ux::UxDialog* shownDialog(QWidget& window)
{
    // The predicate assigns while it tests, so the pointer that ends the wait is the one returned.
    // It stays null if no dialog turns up, so callers assert it before use. The dialog remains a
    // child of the window.
    pellavo::ux::UxDialog* dialog = nullptr;
    pellavo::desktop::apptest::spinUntil([&] { return (dialog = window.findChild<pellavo::ux::UxDialog*>()) != nullptr; },
                                         5000);
    return dialog;
}

TEST(DialogPrompts, TheSaveQuestionShowsItsButtonsInOrderAndADismissalCancels)
{
    apptest::ensureGuiApp();
    QWidget window;
    window.resize(900, 600);
    window.show();
    DialogPrompts prompts;

    auto answer = prompts.saveChanges(&window, QStringLiteral("deck.odp"));
    pellavo::ux::UxDialog* dialog = shownDialog(window);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->props().title, QStringLiteral("Save the changes to “deck.odp”?"));
    QStringList labels;
    for (auto* button : dialog->actionButtons())
        labels << button->buttonProps().label;
    EXPECT_EQ(labels, (QStringList{"Don't save", "Cancel", "Save"}));
    // Index 0 is Don't save according to the label order just checked. The callback is called
    // directly, without a mouse event.
    dialog->actionButtons()[0]->buttonProps().onPressed();
    EXPECT_EQ(awaitFuture(answer), SaveChangesAnswer::dontSave);
    // The answered dialog must leave the window first, or shownDialog could find it again in place
    // of the second question's dialog.
    apptest::spinUntil([&] { return window.findChild<pellavo::ux::UxDialog*>() == nullptr; }, 5000);

    // Escape answers the question's default.
    auto dismissed = prompts.saveChanges(&window, QStringLiteral("deck.odp"));
    dialog = shownDialog(window);
    ASSERT_TRUE(dialog);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // sendEvent delivers at once and doesn't take ownership, so the event can live on the stack.
    QCoreApplication::sendEvent(dialog, &escape);
    EXPECT_EQ(awaitFuture(dismissed), SaveChangesAnswer::cancel);

    // Without a window nothing is shown and nothing waits.
    EXPECT_EQ(awaitFuture(prompts.saveChanges(nullptr, QStringLiteral("deck.odp"))), SaveChangesAnswer::cancel);
}

TEST(DialogPrompts, TheRecoveryOfferAsksToLocateOnlyAMissingOriginal)
{
    apptest::ensureGuiApp();
    QWidget window;
    window.resize(900, 600);
    window.show();
    DialogPrompts prompts;
    pellavo::core::RecoveryRecord record;
    record.title = QStringLiteral("deck.odp");
    record.instant = QDateTime(QDate(2026, 3, 1), QTime(9, 5));
    const pellavo::core::RecoveryCandidate candidate(QStringLiteral("/nowhere"), record, nullptr);
    struct Case {
        bool missing;
        QStringList labels;
        QString message;
    };
    const std::vector<Case> cases{
        {false, {"Discard", "Decide later", "Recover"}, "Pellavo closed without saving these changes."},
        {true,
         {"Discard", "Decide later", "Locate the original…", "Recover"},
         "Pellavo closed without saving these changes. The original file is no longer where it was."},
    };
    for (const Case& c : cases) {
        auto answer = prompts.recovery(&window, candidate, c.missing);
        pellavo::ux::UxDialog* dialog = shownDialog(window);
        ASSERT_TRUE(dialog);
        // Only the start of the title is compared; the time formatted from the record's instant is
        // left out.
        EXPECT_TRUE(dialog->props().title.startsWith(QStringLiteral("Recover “deck.odp” (changed at ")))
            << qPrintable(dialog->props().title);
        EXPECT_EQ(dialog->props().message.value_or(QString()), c.message);
        QStringList labels;
        for (auto* button : dialog->actionButtons())
            labels << button->buttonProps().label;
        EXPECT_EQ(labels, c.labels);
        // Presses the last button but one, which differs by case: with three labels that is index
        // 1, Decide later, and with four it is index 2, Locate the original….
        dialog->actionButtons()[labels.size() - 2]->buttonProps().onPressed();
        EXPECT_EQ(awaitFuture(answer), c.missing ? RecoveryAnswer::locate : RecoveryAnswer::later);
        // The next case asks in the same window and must not pick up this dialog.
        apptest::spinUntil([&] { return window.findChild<pellavo::ux::UxDialog*>() == nullptr; }, 5000);
    }
}

// The questions about a file changed or gone on disk, a reload over edits, a discard
// and a failed save: each one's title, message and buttons as shown, and the answer
// of the button pressed.
TEST(DialogPrompts, DiskReloadDiscardAndSaveFailureQuestionsShowTheirButtonsAndAnswerThem)
{
    apptest::ensureGuiApp();
    QWidget window;
    window.resize(900, 600);
    window.show();
    DialogPrompts prompts;
    // Presses the button `label` of the dialog shown, after checking what it says.
    const auto answerWith = [&](const QString& title, const QString& message, const QStringList& labels,
                                const QString& label) {
        pellavo::ux::UxDialog* dialog = shownDialog(window);
        // A fatal assertion leaves only this lambda, which is allowed because it returns nothing;
        // the test body carries on after the call.
        ASSERT_TRUE(dialog) << title.toStdString();
        EXPECT_EQ(dialog->props().title, title);
        EXPECT_EQ(dialog->props().message.value_or(QString()), message) << title.toStdString();
        QStringList shown;
        for (auto* button : dialog->actionButtons())
            shown << button->buttonProps().label;
        EXPECT_EQ(shown, labels) << title.toStdString();
        // Finds the button by its label, so callers needn't know positions. indexOf gives -1 for
        // an absent label, and the check stops that before the cast to size_t would turn it into a
        // huge index.
        const qsizetype at = shown.indexOf(label);
        ASSERT_GE(at, 0) << label.toStdString();
        dialog->actionButtons()[size_t(at)]->buttonProps().onPressed();
    };
    // Run after each answer: it fails the test if the dialog is still there, and keeps the next
    // lookup from finding an old one.
    const auto closed = [&] {
        EXPECT_TRUE(QTest::qWaitFor([&] { return window.findChild<pellavo::ux::UxDialog*>() == nullptr; }, 5000))
            << "the question stays open";
    };
    const QString changed = QStringLiteral("Another program saved this file after you opened it here.");
    const QString gone = QStringLiteral("The file was moved, renamed or deleted after you opened it here. What is on the "
                                        "screen is still here: save it with “Save As…”.");
    struct DiskCase {
        bool missing;
        const char* pressed;
        DiskChangeAnswer answer;
    };
    // Reload is pressed only where the file still exists, since the missing form doesn't offer it.
    // Keep my version is tried in both forms.
    for (const DiskCase& c : {DiskCase{false, "Reload", DiskChangeAnswer::reload},
                              DiskCase{false, "Keep my version", DiskChangeAnswer::keepMine},
                              DiskCase{false, "Cancel", DiskChangeAnswer::cancel},
                              DiskCase{true, "Keep my version", DiskChangeAnswer::keepMine}}) {
        SCOPED_TRACE(c.pressed);
        // The question is started first so there is a dialog to find, and its future is awaited
        // only after the press that settles it.
        auto answer = prompts.diskChanged(&window, QStringLiteral("deck.odp"), c.missing);
        answerWith(c.missing ? QStringLiteral("“deck.odp” is no longer where it was") : QStringLiteral("“deck.odp” changed on disk"),
                   c.missing ? gone : changed,
                   c.missing ? QStringList{"Cancel", "Keep my version"} : QStringList{"Cancel", "Reload", "Keep my version"},
                   QString::fromUtf8(c.pressed));
        EXPECT_EQ(awaitFuture(answer), c.answer);
        closed();
    }

    // The two yes-or-no questions are answered in opposite ways: pressing Reload gives true here,
    // and pressing Cancel on the discard question gives false.
    auto reload = prompts.confirmReload(&window);
    answerWith(QStringLiteral("Reload and lose your changes?"), QStringLiteral("Whatever wasn't saved here will be lost."),
               {"Cancel", "Reload"}, QStringLiteral("Reload"));
    EXPECT_TRUE(awaitFuture(reload));
    closed();
    auto discard = prompts.confirmDiscard(&window);
    answerWith(QStringLiteral("Discard the recovered changes?"),
               QStringLiteral("What Pellavo kept of these changes will be lost."), {"Cancel", "Discard"},
               QStringLiteral("Cancel"));
    EXPECT_FALSE(awaitFuture(discard));
    closed();

    SessionProblem full = SessionProblem::of(SessionProblemKind::saveFailed);
    full.reason = SaveFailureReason::writeFailed;
    // The message opens with the same text problemMessage gives for a failed write. Only the
    // sentence after it depends on inPlace: false says the file is untouched, true says the new
    // one is already there.
    const QString why = problemMessage(*englishAppTexts(), full, true);
    for (const bool inPlace : {false, true}) {
        auto failed = prompts.saveFailed(&window, QStringLiteral("deck.odp"), full, inPlace);
        answerWith(QStringLiteral("Couldn't save “deck.odp”"),
                   why + (inPlace ? QStringLiteral(" The new file is already in place, but it didn't check out. Save again.")
                                  : QStringLiteral(" Your file is as it was, and your changes are still here.")),
                   {"Close", "Save as…", "Try again"}, QStringLiteral("Try again"));
        EXPECT_EQ(awaitFuture(failed), SaveFailureAnswer::tryAgain) << inPlace;
        closed();
    }

    // Without a window nothing is shown and nothing waits.
    EXPECT_EQ(awaitFuture(prompts.diskChanged(nullptr, QStringLiteral("deck.odp"), false)), DiskChangeAnswer::cancel);
    // The answers given without a window are the ones that change nothing: cancel, false and
    // dismiss.
    EXPECT_FALSE(awaitFuture(prompts.confirmReload(nullptr)));
    EXPECT_EQ(awaitFuture(prompts.saveFailed(nullptr, QStringLiteral("deck.odp"), full, false)), SaveFailureAnswer::dismiss);
}

} // namespace workspace_prompts_test
