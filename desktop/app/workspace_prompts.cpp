/*
 * Asks the person the document questions, either in dialogs or from a queue of texts.
 * DialogPrompts turns a question into a title, a message and buttons that each carry an answer as
 * an int. The helper that shows them hands back the int pressed, or nothing, and the method maps
 * nothing to the answer that leaves the document as it is. QueuedPrompts puts the same questions
 * under fixed names and reads the reply as text, matched through the nameOf functions. It also
 * works without a window, where the dialog methods return the cautious answer at once.
 */
#include "desktop/app/workspace_prompts.h"

#include "desktop/features/compat/compat_report.h"

#include "core/documents/recovery_store.h"
#include <QLocale>

#include "desktop/l10n/generated/app_localizations.h"
#include "desktop/shared/app_texts.h"
#include "formats/convert/conversion.h"
#include "formats/package/safe_write.h"
#include "formats/zip/package_problem.h"
#include "ux_kit/dialogs/ux_dialog.h"
#include "ux_kit/l10n/generated/desktop_ox_localizations.h"

#include <QObject>
#include <QVariant>

#include <array>
#include <tuple>

namespace pellavo::desktop {

namespace {

using core::SessionProblemKind;
using formats::SaveFailureReason;

// Finds the value whose nameOf text equals the given one, letter case included, and gives the
// fallback for any other text. The enum type picks the nameOf overload. With kDiskChange,
// "keepMine" gives keepMine, while "yes" matches nothing and gives cancel.
template <class E, size_t N>
E fromName(const QString& text, const std::array<E, N>& values, E fallback)
{
    for (E v : values) {
        if (nameOf(v) == text)
            return v;
    }
    return fallback;
}

// These tables are what fromName can find. A value added to an enum but not to its table can't be
// given as a queued text: it would quietly turn into the fallback.
constexpr std::array kSaveChanges{SaveChangesAnswer::save, SaveChangesAnswer::dontSave, SaveChangesAnswer::cancel};
constexpr std::array kDiskChange{DiskChangeAnswer::reload, DiskChangeAnswer::keepMine, DiskChangeAnswer::cancel};
constexpr std::array kRecovery{RecoveryAnswer::recover, RecoveryAnswer::locate, RecoveryAnswer::discard,
                               RecoveryAnswer::later};
constexpr std::array kSaveFailure{SaveFailureAnswer::tryAgain, SaveFailureAnswer::saveAs, SaveFailureAnswer::saveCopy,
                                  SaveFailureAnswer::dismiss};

// A failed save may carry no reason; it then gets the same general message as a reason without a
// text of its own.
QString reasonMessage(const AppLocalizations& t, std::optional<SaveFailureReason> reason)
{
    if (!reason)
        return t.unexpectedError();
    switch (*reason) {
    case SaveFailureReason::readOnly:
        return t.fileOrFolderReadOnly();
    case SaveFailureReason::noTemporaryPlace:
        return t.cannotSaveSafelyInFolder();
    case SaveFailureReason::changedOnDisk:
        return t.fileChangedAfterOpening();
    case SaveFailureReason::writeFailed:
        return t.couldNotWriteDiskFull();
    case SaveFailureReason::verifyFailed:
        return t.savedCopyDidNotMatch();
    case SaveFailureReason::swapFailed:
        return t.systemDidNotLetReplaceFile();
    case SaveFailureReason::verifyInPlaceFailed:
        return t.savedFileDidNotCheckOutAfterSwap();
    case SaveFailureReason::tooLarge:
        return t.presentationTooLargeForFormat();
    case SaveFailureReason::diskFull:
        return t.saveDiskFull();
    // No text of its own: it leaves the switch and ends at the general message below.
    case SaveFailureReason::injected:
        break;
    }
    return t.unexpectedError();
}

// A dialog whose buttons pop their route with the answer's index; none when
// dismissed.
model::Future<std::optional<int>> ask(QWidget* context, const QString& title, const std::optional<QString>& message,
                                      const std::vector<std::tuple<QString, int, bool>>& buttons,
                                      bool dismissible = true, ux::UxDialogSize size = ux::UxDialogSize::small)
{
    // Without a window the result is the same as for a dismissed dialog, so callers need only one
    // path for "no answer".
    if (!context)
        return model::Future<std::optional<int>>::ready(std::nullopt);
    std::vector<ux::UxDialogAction> actions;
    for (const auto& button : buttons) {
        // Copied out of the tuple because the press handler runs long after this loop and its
        // references are gone.
        const int answer = std::get<1>(button);
        const bool primary = std::get<2>(button);
        ux::UxDialogAction action;
        action.label = std::get<0>(button);
        action.kind = primary ? ux::UxButtonKind::primary : ux::UxButtonKind::secondary;
        // The primary button is also the default one, so a button list should mark at most one
        // entry as true.
        action.isDefault = primary;
        action.onPressed = [context, answer] { ux::uxPopRoute(context, QVariant(answer)); };
        actions.push_back(std::move(action));
    }
    return ux::showUxDialog(context, title, std::move(actions), message, nullptr, size, dismissible)
        .then(context, [](const ox::RouteResult& r) -> std::optional<int> {
            // Both checks matter: a dialog can close with no result or with an invalid variant.
            // toInt() on an invalid variant returns 0, which would then pass for whichever answer
            // has the value 0.
            if (!r || !r->isValid())
                return std::nullopt;
            return r->toInt();
        });
}

} // namespace

// These texts are the vocabulary of QueuedPrompts, so changing one here changes which queued texts
// are understood. In each of the four overloads the cautious answer leaves the switch and is
// returned at the end, which also covers a value outside the enum.
QString nameOf(SaveChangesAnswer v)
{
    switch (v) {
    case SaveChangesAnswer::save:
        return QStringLiteral("save");
    case SaveChangesAnswer::dontSave:
        return QStringLiteral("dontSave");
    case SaveChangesAnswer::cancel:
        break;
    }
    return QStringLiteral("cancel");
}

QString nameOf(DiskChangeAnswer v)
{
    switch (v) {
    case DiskChangeAnswer::reload:
        return QStringLiteral("reload");
    case DiskChangeAnswer::keepMine:
        return QStringLiteral("keepMine");
    case DiskChangeAnswer::cancel:
        break;
    }
    return QStringLiteral("cancel");
}

QString nameOf(RecoveryAnswer v)
{
    switch (v) {
    case RecoveryAnswer::recover: return QStringLiteral("recover");
    case RecoveryAnswer::locate: return QStringLiteral("locate");
    case RecoveryAnswer::discard: return QStringLiteral("discard");
    case RecoveryAnswer::later: break;
    }
    return QStringLiteral("later");
}

QString nameOf(SaveFailureAnswer v)
{
    switch (v) {
    case SaveFailureAnswer::tryAgain:
        return QStringLiteral("tryAgain");
    case SaveFailureAnswer::saveAs:
        return QStringLiteral("saveAs");
    case SaveFailureAnswer::saveCopy:
        return QStringLiteral("saveCopy");
    case SaveFailureAnswer::dismiss:
        break;
    }
    return QStringLiteral("dismiss");
}

// Puts a session problem into words. The flag for saving changes the text of a rejected package
// only; the other kinds read the same whether a file was being opened or saved.
QString problemMessage(const AppLocalizations& t, const core::SessionProblem& problem, bool saving)
{
    using formats::PackageProblem;
    const bool legacy = problem.packageProblem == PackageProblem::legacyBinary;
    const bool encrypted = problem.packageProblem == PackageProblem::encrypted;
    switch (problem.kind) {
    case SessionProblemKind::rejected:
        // The two package problems with their own explanation win over the general text for
        // saving. A rejected package that is encrypted gives the password message even during a
        // save; one rejected for another reason gives the saving message then, and the
        // damaged-file message otherwise.
        if (saving && !legacy && !encrypted)
            return t.sessionRejectedWhileSaving();
        if (legacy)
            return t.legacyPptFile();
        if (encrypted)
            return t.filePasswordProtected();
        return t.fileDamagedOrNotPresentation();
    case SessionProblemKind::saveFailed:
        return reasonMessage(t, problem.reason);
    case SessionProblemKind::changedOnDisk:
        return t.fileChangedAfterOpening();
    case SessionProblemKind::unsupportedContent:
        return t.cannotSaveEverythingYet();
    case SessionProblemKind::themeNotWritable:
        return t.sessionThemeNotWritable();
    case SessionProblemKind::fileUnavailable:
        return t.fileNotFoundOrNotAllowed();
    case SessionProblemKind::unsupportedFormat:
        return t.cannotOpenKindOfFileYet();
    case SessionProblemKind::internal:
        break;
    }
    return t.unexpectedError();
}

// ---------------------------------------------------------------------------

std::vector<std::pair<QString, SaveFailureAnswer>> DialogPrompts::saveFailedActions(
    const AppLocalizations& t, const QString& closeLabel, const core::SessionProblem& problem)
{
    // Builds the buttons in the order they are shown, closing first. Trying again is offered
    // unless the reason makes a second attempt pointless: a full disk gives close, save as and try
    // again, a read-only place gives just close and save as.
    std::vector<std::pair<QString, SaveFailureAnswer>> out{{closeLabel, SaveFailureAnswer::dismiss}};
    // A theme that can't be written gets close and save a copy only. The early return keeps save
    // as and try again out of this list.
    if (problem.kind == SessionProblemKind::themeNotWritable) {
        out.emplace_back(t.saveFailureSaveCopy(), SaveFailureAnswer::saveCopy);
        return out;
    }
    out.emplace_back(t.saveAsAction(), SaveFailureAnswer::saveAs);
    // The reason counts only for the saveFailed kind, so any other kind that gets this far keeps
    // its try again button.
    const bool hopeless = problem.kind == SessionProblemKind::saveFailed
        && (problem.reason == SaveFailureReason::noTemporaryPlace || problem.reason == SaveFailureReason::readOnly
            || problem.reason == SaveFailureReason::swapFailed);
    if (!hopeless)
        out.emplace_back(t.tryAgain(), SaveFailureAnswer::tryAgain);
    return out;
}

// Closing the dialog without a button counts as cancel, never as "don't save", so changes are
// dropped only by an explicit press.
model::Future<SaveChangesAnswer> DialogPrompts::saveChanges(QWidget* context, const QString& name)
{
    if (!context)
        return model::Future<SaveChangesAnswer>::ready(SaveChangesAnswer::cancel);
    const auto t = appTextsOf(context);
    const auto kit = ux::desktopOxLocalizationsOf(context);
    // Answers travel as ints and are cast back in the continuation. The cast holds because the
    // buttons carry nothing but values of this enum.
    return ask(context, t->saveChangesTo(name), t->changesLostIfNotSaved(),
               {{t->dontSave(), int(SaveChangesAnswer::dontSave), false},
                {kit->cancel(), int(SaveChangesAnswer::cancel), false},
                {t->saveAction(), int(SaveChangesAnswer::save), true}})
        .then(context, [](std::optional<int> a) { return a ? SaveChangesAnswer(*a) : SaveChangesAnswer::cancel; });
}

model::Future<DiskChangeAnswer> DialogPrompts::diskChanged(QWidget* context, const QString& name, bool missing)
{
    if (!context)
        return model::Future<DiskChangeAnswer>::ready(DiskChangeAnswer::cancel);
    const auto t = appTextsOf(context);
    const auto kit = ux::desktopOxLocalizationsOf(context);
    std::vector<std::tuple<QString, int, bool>> buttons{{kit->cancel(), int(DiskChangeAnswer::cancel), false}};
    // A file that is gone can't be read again, so reload is offered only while it exists. Keeping
    // the open version is the default in both cases.
    if (!missing)
        buttons.emplace_back(t->reloadAction(), int(DiskChangeAnswer::reload), false);
    buttons.emplace_back(t->keepMyVersion(), int(DiskChangeAnswer::keepMine), true);
    return ask(context, missing ? t->fileNoLongerWhereItWas(name) : t->fileChangedOnDisk(name),
               missing ? t->fileMovedRenamedOrDeleted() : t->anotherProgramSavedFile(), buttons)
        .then(context, [](std::optional<int> a) { return a ? DiskChangeAnswer(*a) : DiskChangeAnswer::cancel; });
}

model::Future<bool> DialogPrompts::confirmReload(QWidget* context)
{
    if (!context)
        return model::Future<bool>::ready(false);
    const auto t = appTextsOf(context);
    return ux::UxConfirmDialog::show(context, t->reloadAndLoseChanges(), t->unsavedHereWillBeLost(), t->reloadAction());
}

// Dismissing the question means "later", so a recovery copy is discarded only when the person
// presses that button.
model::Future<RecoveryAnswer> DialogPrompts::recovery(QWidget* context, const core::RecoveryCandidate& candidate,
                                                      bool originalMissing)
{
    if (!context)
        return model::Future<RecoveryAnswer>::ready(RecoveryAnswer::later);
    const auto t = appTextsOf(context);
    // The moment is turned into local time and written in the short form of the interface's
    // language, which may differ from the system's.
    const QString time = QLocale(appLocaleNameOf(context)).toString(candidate.record.instant.toLocalTime().time(),
                                                                    QLocale::ShortFormat);
    const QString title = candidate.record.title.isEmpty() ? t->recoverUntitledChangedAt(time)
                                                           : t->recoverNamedChangedAt(candidate.record.title, time);
    QString message = t->closedWithoutSaving();
    if (originalMissing)
        message += QLatin1Char(' ') + t->originalNoLongerThere();
    std::vector<std::tuple<QString, int, bool>> buttons{{t->discard(), int(RecoveryAnswer::discard), false},
                                                        {t->decideLater(), int(RecoveryAnswer::later), false}};
    // Locating the original makes sense only when it isn't where the record says, so a question
    // about a present file has three buttons and one about a missing file four.
    if (originalMissing)
        buttons.emplace_back(t->locateOriginal(), int(RecoveryAnswer::locate), false);
    buttons.emplace_back(t->recoverAction(), int(RecoveryAnswer::recover), true);
    return ask(context, title, message, buttons).then(context, [](std::optional<int> a) {
        return a ? RecoveryAnswer(*a) : RecoveryAnswer::later;
    });
}

model::Future<SaveFailureAnswer> DialogPrompts::saveFailed(QWidget* context, const QString& name,
                                                           const core::SessionProblem& problem, bool inPlace)
{
    if (!context)
        return model::Future<SaveFailureAnswer>::ready(SaveFailureAnswer::dismiss);
    const auto t = appTextsOf(context);
    const auto kit = ux::desktopOxLocalizationsOf(context);
    // Two sentences: why the save failed, then the state of the file. The second depends on
    // whether the new file had already taken the old one's place, since only otherwise can the
    // person be told that the file is as it was.
    const QString message = problemMessage(*t, problem, true) + QLatin1Char(' ')
        + (inPlace ? t->newFileInPlaceDidNotCheckOut() : t->fileAsItWasChangesStillHere());
    std::vector<std::tuple<QString, int, bool>> buttons;
    for (const auto& [label, answer] : saveFailedActions(*t, kit->close(), problem)) {
        // At most one button becomes primary, because saveFailedActions never lists save copy
        // together with try again. For a read-only failure neither is there, so that dialog has no
        // default button.
        buttons.emplace_back(label, int(answer),
                             answer == SaveFailureAnswer::tryAgain || answer == SaveFailureAnswer::saveCopy);
    }
    return ask(context, t->couldNotSaveNamed(name), message, buttons).then(context, [](std::optional<int> a) {
        return a ? SaveFailureAnswer(*a) : SaveFailureAnswer::dismiss;
    });
}

model::Future<bool> DialogPrompts::confirmDiscard(QWidget* context)
{
    if (!context)
        return model::Future<bool>::ready(false);
    const auto t = appTextsOf(context);
    return ux::UxConfirmDialog::show(context, t->discardRecoveredChanges(), t->keptChangesWillBeLost(),
                                     t->discard());
}

// The dialog is shown without waiting for the report: the future goes into the list widget, and
// the person may confirm or cancel before it is done.
model::Future<bool> DialogPrompts::convert(QWidget* context, const QString& format,
                                           model::Future<formats::ConversionReport> report)
{
    if (!context)
        return model::Future<bool>::ready(false);
    const auto t = appTextsOf(context);
    const auto kit = ux::desktopOxLocalizationsOf(context);
    const QString upper = format.toUpper();
    auto* content = new ConversionList(format, std::move(report), context);
    // The routes pop 0 for cancel and 1 for saving. The check below accepts only a valid 1, so a
    // dismissed dialog counts as a refusal.
    std::vector<ux::UxDialogAction> actions{
        {kit->cancel(), [context] { ux::uxPopRoute(context, QVariant(0)); }, ux::UxButtonKind::secondary, false},
        {t->conversionSaveCopyAs(upper), [context] { ux::uxPopRoute(context, QVariant(1)); }, ux::UxButtonKind::primary,
         true}};
    return ux::showUxDialog(context, t->conversionChangesTitle(upper), std::move(actions), std::nullopt, content,
                            ux::UxDialogSize::medium)
        .then(context, [](const ox::RouteResult& r) { return r && r->isValid() && r->toInt() == 1; });
}

model::Future<bool> DialogPrompts::firstSaveLosses(QWidget* context, const QString& format,
                                                   const formats::ConversionReport& report)
{
    if (!context)
        return model::Future<bool>::ready(false);
    return showConversionReport(context, format, report);
}

// ---------------------------------------------------------------------------

QueuedPrompts::QueuedPrompts() : m_context(std::make_unique<QObject>()) {}
QueuedPrompts::~QueuedPrompts() = default;

// Records the question's name, then takes the oldest queued text if there is one, so texts given
// beforehand are used up in order. Otherwise the question stays open until answer() is called.
model::Future<QString> QueuedPrompts::ask(const QString& name)
{
    m_asked.append(name);
    if (!m_queued.empty()) {
        QString text = m_queued.front();
        m_queued.pop_front();
        return model::Future<QString>::ready(text);
    }
    // There is one slot for an open question, so with an empty queue a question must be answered
    // before the next is asked.
    m_waiting = name;
    m_pending.emplace();
    return m_pending->future();
}

// Answers the open question, or keeps the text for a later one. Calling it with "save" and then
// "cancel" before anything is asked answers the next two questions in that order.
void QueuedPrompts::answer(const QString& text)
{
    if (!m_pending || m_pending->future().isDone()) {
        m_queued.push_back(text);
        return;
    }
    // The promise is copied out and the slot cleared before completing it. A continuation that
    // runs inside complete() may ask the next question, and clearing afterwards would wipe that
    // new one.
    model::Promise<QString> pending = *m_pending;
    m_pending.reset();
    m_waiting.reset();
    pending.complete(text);
}

// The window and the name are ignored here and in the other queued questions; what counts is the
// question's name in the log and the text that answers it.
model::Future<SaveChangesAnswer> QueuedPrompts::saveChanges(QWidget*, const QString&)
{
    return ask(QStringLiteral("saveChanges")).then(m_context.get(), [](const QString& a) {
        return fromName(a, kSaveChanges, SaveChangesAnswer::cancel);
    });
}

model::Future<DiskChangeAnswer> QueuedPrompts::diskChanged(QWidget*, const QString&, bool missing)
{
    return ask(missing ? QStringLiteral("diskMissing") : QStringLiteral("diskChanged"))
        .then(m_context.get(), [missing](const QString& a) {
            const DiskChangeAnswer answer = fromName(a, kDiskChange, DiskChangeAnswer::cancel);
            // A missing file offers no reload in the dialog either, so a queued "reload" becomes
            // cancel here. For a file that still exists it stays reload.
            return missing && answer == DiskChangeAnswer::reload ? DiskChangeAnswer::cancel : answer;
        });
}

model::Future<bool> QueuedPrompts::confirmReload(QWidget*)
{
    // Only the exact text "yes" agrees; every other text refuses.
    return ask(QStringLiteral("confirmReload")).then(m_context.get(), [](const QString& a) {
        return a == QLatin1String("yes");
    });
}

model::Future<RecoveryAnswer> QueuedPrompts::recovery(QWidget*, const core::RecoveryCandidate&, bool originalMissing)
{
    // Asked under a different name when the original is gone, so the log shows which form of the
    // question came up.
    return ask(originalMissing ? QStringLiteral("recoveryMissing") : QStringLiteral("recovery"))
        .then(m_context.get(), [](const QString& a) { return fromName(a, kRecovery, RecoveryAnswer::later); });
}

model::Future<SaveFailureAnswer> QueuedPrompts::saveFailed(QWidget*, const QString&, const core::SessionProblem&, bool)
{
    return ask(QStringLiteral("saveFailed")).then(m_context.get(), [](const QString& a) {
        return fromName(a, kSaveFailure, SaveFailureAnswer::dismiss);
    });
}

model::Future<bool> QueuedPrompts::confirmDiscard(QWidget*)
{
    return ask(QStringLiteral("confirmDiscard")).then(m_context.get(), [](const QString& a) {
        return a == QLatin1String("yes");
    });
}

model::Future<bool> QueuedPrompts::convert(QWidget*, const QString& format,
                                           model::Future<formats::ConversionReport> report)
{
    model::Promise<bool> out;
    // Unlike the dialog, this waits for the report first and asks only once it is done, whether it
    // succeeded or failed.
    report.whenDone(m_context.get(), [this, format, out](const model::Future<formats::ConversionReport>& done) mutable {
        // Stays null when the report has no value; the question is still asked, and the null is
        // stored with the format.
        std::shared_ptr<const formats::ConversionReport> kept;
        if (auto value = done.value())
            kept = std::make_shared<const formats::ConversionReport>(*value);
        // Stored before asking, so the losses can already be looked at while the question is open.
        m_lastLosses = std::make_pair(format, kept);
        ask(QStringLiteral("convert")).whenDone(m_context.get(), [out](const model::Future<QString>& a) mutable {
            // Comparing optionals makes a future without a value count as a refusal, just like any
            // text other than "saveCopy".
            out.complete(a.value() == std::optional<QString>(QStringLiteral("saveCopy")));
        });
    });
    return out.future();
}

model::Future<bool> QueuedPrompts::firstSaveLosses(QWidget*, const QString& format,
                                                   const formats::ConversionReport& report)
{
    // The report comes by reference, so a copy is kept that outlives the call.
    m_lastLosses = std::make_pair(format, std::make_shared<const formats::ConversionReport>(report));
    return ask(QStringLiteral("firstSaveLosses")).then(m_context.get(), [](const QString& a) {
        return a == QLatin1String("saveAnyway");
    });
}

} // namespace pellavo::desktop
