/*
 * Turns what the person asks of the window's tabs into events for the workspace bloc, with file
 * dialogs and prompts in between. The usual path is to find the tab, ask what must be asked, add
 * an event and chain on its answer as a future, where false covers cancelled, refused and failed
 * alike. Saving is a ring of methods: the answer to an attempt can lead to Save As, a question
 * about losses, the failure prompt or the disk-change question, and these can lead back to a save.
 * Tab ids rather than tab pointers are carried across the waits, and flags keep waiting disk
 * checks and recovery reviews from piling up.
 */
#include "desktop/app/workspace_commands.h"

#include "engine/editor/notifier.h"

#include "desktop/app/properties_dialog.h"
#include "core/documents/recovery_store.h"
#include <QTimer>
#include "render/frames/frame_clock.h"

#include "core/app/workspace/workspace_bloc.h"
#include "core/app/workspace/workspace_events.h"
#include "core/app/workspace/workspace_state.h"
#include "core/documents/document_session.h"
#include "core/documents/recents_store.h"
#include "core/themes/app_themes.h"
#include "desktop/app/workspace_prompts.h"
#include "desktop/l10n/generated/app_localizations.h"
#include "desktop/shared/app_texts.h"
#include "desktop/shared/desktop_adapters.h"
#include "formats/convert/conversion.h"
#include "formats/package/safe_write.h"
#include "model/document/document_root.h"
#include "ux_kit/toasts/ux_toast.h"
#include "ux_kit/window/ux_window.h"

#include <QDebug>
#include <QFileInfo>
#include <QRegularExpression>

namespace pellavo::desktop {

using core::SaveAttempt;
using core::WorkspaceTab;

// Looks only at the name and never opens the file. The four extensions in `refused` count as
// presentations too, beside those the app lists.
bool isPresentationFile(const QString& path)
{
    static const QStringList refused{QStringLiteral("ppt"), QStringLiteral("pps"), QStringLiteral("pot"),
                                     QStringLiteral("fodp")};
    const qsizetype dot = path.lastIndexOf(u'.');
    // A slash after the last dot means that the dot belongs to a folder: in `/home.d/deck` the dot
    // is at 5 and a slash at 7, so the file has no extension.
    if (dot < 0 || path.indexOf(u'/', dot) >= 0)
        return false;
    const QString extension = path.mid(dot + 1).toLower();
    return presentationExtensions().contains(extension) || refused.contains(extension);
}

// The first case that fits wins: a recovered title (the untitled text replaces an empty one), then
// the tab's own title, marked as recovered when it was recovered in place, then the untitled text.
// Untitled numbers 0 and 1 give the plain word; 3 gives the numbered text with 3.
QString tabTitle(const AppLocalizations& texts, const WorkspaceTab& tab)
{
    if (tab.recoveredTitle) {
        return texts.nameRecovered(tab.recoveredTitle->isEmpty() ? texts.untitled() : *tab.recoveredTitle);
    }
    if (tab.title)
        return tab.recoveredInPlace ? texts.nameRecovered(*tab.title) : *tab.title;
    return tab.untitledNumber >= 2 ? texts.untitledNumber(tab.untitledNumber) : texts.untitled();
}

// The commands use the bloc without a check, so it must be set. File dialogs and toasts may be
// null: commands that need a dialog then end at once, and messages are dropped.
WorkspaceCommands::WorkspaceCommands(core::WorkspaceBloc* bloc, FileDialogs* fileDialogs, WorkspacePrompts* prompts,
                                     ux::UxToastService* toasts, Context context, QObject* parent)
    : QObject(parent)
    , m_bloc(bloc)
    , m_fileDialogs(fileDialogs)
    , m_prompts(prompts)
    , m_toasts(toasts)
    , m_context(std::move(context))
{
}

// Asked for again after each wait instead of being kept, since the window can go away while a
// dialog or a save is under way. Null means that there is nowhere to show a question.
QWidget* WorkspaceCommands::context() const
{
    return m_context ? m_context() : nullptr;
}

// Without an id the active tab is meant. A tab still opening, one that shows an open problem and
// one without a session all count as not ready. The result is a copy, so it stays usable when the
// bloc moves on to another state.
std::optional<WorkspaceTab> WorkspaceCommands::readyTab(const std::optional<QString>& id) const
{
    const auto& state = *m_bloc->state();
    const WorkspaceTab* tab = id ? state.tab(*id) : state.activeTab();
    if (!tab || tab->opening || tab->openProblem || !m_bloc->sessionFor(tab->id))
        return std::nullopt;
    return *tab;
}

model::Future<void> WorkspaceCommands::openFiles(const QStringList& paths)
{
    // Whatever its name, a file asked for is opened by what it holds, or
    // comes back as a tab that says why it cannot be (another kind of file,
    // an old binary deck, a damaged one): a file named on the command line or
    // handed over by the desktop is never dropped without a word.
    QStringList kept;
    for (const QString& path : paths)
        if (!path.isEmpty())
            kept << path;
    if (kept.isEmpty())
        return model::Future<void>::ready();
    auto event = std::make_shared<core::WorkspaceOpenRequested>(kept);
    auto answer = event->answer();
    // Counts requests and not files: a call with five paths adds 1, and its answer takes that 1
    // away. A count rather than a flag, because calls can overlap.
    ++m_opening;
    answer.whenDone(this, [this](const model::Future<void>&) { --m_opening; });
    m_bloc->add(event);
    return answer;
}

model::Future<void> WorkspaceCommands::open()
{
    QWidget* where = context();
    if (!where || !m_fileDialogs)
        return model::Future<void>::ready();
    // An empty pick needs no case of its own: openFiles finds nothing to open and answers at once
    // without an event.
    return m_fileDialogs->openFiles(where, presentationExtensions(), true).then(this, [this](const QStringList& paths) {
        return openFiles(paths);
    });
}

model::Future<void> WorkspaceCommands::openRecent(const core::RecentDocument& recent)
{
    // Linux keeps no bookmarks: the stored path is the file.
    return openFiles({recent.path});
}

void WorkspaceCommands::newPresentation(std::optional<model::SlideSize> size)
{
    auto event = std::make_shared<core::WorkspaceNewRequested>();
    // Settled before the theme step, which builds its presentation to this same size. Without a
    // given size the deck is widescreen.
    event->size = size.value_or(*model::SlideSize::ofPreset(model::SlideSizePreset::widescreen));
    if (m_themes) {
        const QWidget* widget = context();
        // The themes get the window's locale name; with no window the name is `pt_BR`.
        const QString tag = widget ? widget->locale().name() : QStringLiteral("pt_BR");
        try {
            event->presentation = std::make_shared<const model::Presentation>(m_themes->newPresentation(tag, *event->size));
        } catch (const std::exception& e) {
            // The workspace then makes a blank one of the size.
            qWarning().noquote() << QStringLiteral("temas: a apresentação nova não saiu (") + QString::fromUtf8(e.what())
                    + QLatin1Char(')');
        }
    }
    m_bloc->add(event);
}

// Only a session whose format is exactly `pptx` keeps PPTX; anything else, a tab without a session
// included, gets ODP.
QString WorkspaceCommands::defaultFormat(const WorkspaceTab& tab) const
{
    auto session = m_bloc->sessionFor(tab.id);
    return session && session->format() == QLatin1String("pptx") ? QStringLiteral("pptx") : QStringLiteral("odp");
}

QString WorkspaceCommands::documentFolder(const QString& tabId) const
{
    const auto session = m_bloc->sessionFor(tabId);
    return session ? folderOf(session->path()) : QString();
}

// The old extension goes before the new one is added: `Talk.PPTX` in a PPTX session gives
// `Talk.pptx` and not a doubled ending. With `copy` the localized copy word is put between name
// and extension. The changes are made to a copy of the tab, so the real one keeps its title.
QString WorkspaceCommands::suggestedName(const WorkspaceTab& tab, bool copy) const
{
    static const QRegularExpression extension(QStringLiteral("\\.(odp|otp|pptx|pptm|ppsx|potx)$"),
                                              QRegularExpression::CaseInsensitiveOption);
    const auto texts = appTextsOf(context());
    // A recovered deck's title ends with its mark, after the file's own name:
    // the extension goes from that name, so that the file has only the new one.
    WorkspaceTab named = tab;
    if (named.recoveredTitle)
        named.recoveredTitle->remove(extension);
    // A deck recovered over its own file is still that file.
    named.recoveredInPlace = false;
    QString name = tabTitle(*texts, named);
    name.remove(extension);
    if (copy)
        name = (name + QLatin1Char(' ') + texts->copyFileNameWord()).trimmed();
    return name + QLatin1Char('.') + defaultFormat(tab);
}

// False stands alike for no ready tab, a cancelled question, a busy session and a failure, so
// callers can only stop on it. A true need not mean that this file was written: after a reload
// from disk there is nothing left to write.
model::Future<bool> WorkspaceCommands::save(std::optional<QString> tabId)
{
    const auto tab = readyTab(tabId);
    if (!tab)
        return model::Future<bool>::ready(false);
    // The id is fixed here, so a save asked for the active tab stays with that tab even if the
    // person switches while a question is open.
    const QString id = tab->id;
    const auto session = m_bloc->sessionFor(id);
    // Its worker wakes while the file is checked and the request made.
    if (session)
        session->announceSave();
    // The open version never overwrites a file another program changed.
    if (session && !session->keepMineMark() && session->changedOnDisk())
        return settleDiskChange(id);
    return requestSave(id, std::nullopt, false);
}

// One attempt and what follows from its answer. `acceptLosses` tells the workspace that the person
// has already agreed to what a whole rewrite leaves out; `destination` is none for a save to the
// deck's own file.
model::Future<bool> WorkspaceCommands::requestSave(const QString& id, std::optional<QString> destination,
                                                   bool acceptLosses)
{
    auto event = std::make_shared<core::WorkspaceSaveRequested>(id, destination, acceptLosses);
    auto answer = event->answer();
    m_bloc->add(event);
    return answer.then(this, [this, id, destination](SaveAttempt attempt) -> model::Future<bool> {
        switch (attempt) {
        case SaveAttempt::saved:
            return model::Future<bool>::ready(true);
        case SaveAttempt::needsDestination:
            // When a path was already given, asking for another would lead round in a circle, so
            // the save ends here with false.
            return destination ? model::Future<bool>::ready(false) : saveAs(id);
        case SaveAttempt::failed:
            return saveFailed(id);
        case SaveAttempt::losesContent:
            // The same save comes back through requestSave with `acceptLosses` set once the person
            // agrees, and with the same destination.
            return confirmWholeSave(id, destination);
        case SaveAttempt::busy:
            break;
        }
        return model::Future<bool>::ready(false);
    });
}

// The middle step of a save that was stopped for losing content. It needs the session's list of
// losses and a window to show it in; without either the save ends unsaved. A yes repeats the
// attempt, a no leaves the file as it was.
model::Future<bool> WorkspaceCommands::confirmWholeSave(const QString& id, std::optional<QString> destination)
{
    const auto session = m_bloc->sessionFor(id);
    QWidget* where = context();
    if (!session || !session->wholeSaveLosses() || !where)
        return model::Future<bool>::ready(false);
    // The change has no form in the file as it is: the whole file is written
    // anew, which leaves out what the person is shown first.
    const formats::ConversionReport report = *session->wholeSaveLosses();
    return m_prompts->firstSaveLosses(where, session->format(), report)
        .then(this, [this, id, destination](bool yes) {
            return yes ? requestSave(id, destination, true) : model::Future<bool>::ready(false);
        });
}

// Once a path is picked, the save takes one of three ways. A deck that has an ODP or PPTX file and
// gets the other extension is converted into a copy. A deck without a file may first show what the
// chosen format leaves out. Any other goes straight to the macro question. The last two ways both
// end in requestSave with the picked path.
model::Future<bool> WorkspaceCommands::saveAs(std::optional<QString> tabId)
{
    const auto tab = readyTab(tabId);
    QWidget* where = context();
    if (!tab || !where || !m_fileDialogs)
        return model::Future<bool>::ready(false);
    const QString id = tab->id;
    const QString format = defaultFormat(*tab);
    const QStringList others = format == QLatin1String("pptx") ? QStringList{QStringLiteral("odp")}
                                                                : QStringList{QStringLiteral("pptx")};
    return m_fileDialogs->saveFile(where, format, suggestedName(*tab), others, documentFolder(id))
        .then(this, [this, id](const std::optional<QString>& destination) -> model::Future<bool> {
            // The tab can be closed while the dialog is open, so its session is looked up again by
            // id and may be gone.
            auto session = m_bloc->sessionFor(id);
            if (!destination || !session)
                return model::Future<bool>::ready(false);
            // Follows the picked name without regard to case: `talk.ODP` gives `odp`. With any
            // other extension it stays empty, and then neither the conversion nor the loss report
            // below applies.
            std::optional<QString> target;
            if (destination->endsWith(QLatin1String(".odp"), Qt::CaseInsensitive))
                target = QStringLiteral("odp");
            else if (destination->endsWith(QLatin1String(".pptx"), Qt::CaseInsensitive))
                target = QStringLiteral("pptx");
            const QString current = session->format();
            if (session->path() && target && *target != current
                && (current == QLatin1String("odp") || current == QLatin1String("pptx"))) {
                return convertOnSaveAs(session, *destination, *target);
            }
            // `accepted`: what writing the file whole leaves out was asked about already.
            auto request = [this, id, destination](bool accepted) { return requestSave(id, *destination, accepted); };
            auto afterMacros = [this, session, destination, request](bool accepted) -> model::Future<bool> {
                // Without a macro report there is nothing to ask. A yes passes `accepted` on
                // unchanged, so agreeing about macros does not count as agreeing to other losses.
                const auto macros = session->macroReport(*destination);
                if (!macros)
                    return request(accepted);
                QWidget* where = context();
                if (!where)
                    return model::Future<bool>::ready(false);
                return m_prompts->firstSaveLosses(where, QStringLiteral("pptx"), *macros)
                    .then(this, [request, accepted](bool yes) {
                        return yes ? request(accepted) : model::Future<bool>::ready(false);
                    });
            };
            // A first save written whole, in a format that cannot hold
            // everything, says so; one that patches the package the worker
            // holds (a recovered deck, in its own format) keeps it all.
            if (!session->path() && target && !(session->actorHasDocument() && session->format() == *target)) {
                // Joins the report and the question into one future. Each way through the
                // callbacks has to complete it, the one without a window included, or the save
                // that waits on it would never go on.
                model::Promise<bool> confirmed;
                session->conversionReport(*target).whenDone(
                    this, [this, target, confirmed](const model::Future<formats::ConversionReport>& report) mutable {
                        if (report.isFailed() || report.value()->losses().empty()) {
                            confirmed.complete(true);
                            return;
                        }
                        QWidget* where = context();
                        if (!where) {
                            confirmed.complete(false);
                            return;
                        }
                        m_prompts->firstSaveLosses(where, *target, *report.value())
                            .whenDone(this, [confirmed](const model::Future<bool>& yes) mutable {
                                // A question that ended without a value counts as a no.
                                confirmed.complete(yes.value().value_or(false));
                            });
                    });
                // By now the losses have been dealt with, so `true` goes along and requestSave
                // tells the workspace not to stop for them again.
                return confirmed.future().then(this, [afterMacros](bool yes) {
                    return yes ? afterMacros(true) : model::Future<bool>::ready(false);
                });
            }
            // Nothing about losses has been asked on this way; if the attempt finds some,
            // requestSave raises the question itself.
            return afterMacros(false);
        });
}

// The open tab keeps its session, file and format: the converted deck is written as a copy and
// then opened through openFiles like any other file. The answer is false when the person declines
// or the copy cannot be written.
model::Future<bool> WorkspaceCommands::convertOnSaveAs(const std::shared_ptr<core::DocumentSession>& session,
                                                       const QString& destination, const QString& format)
{
    QWidget* where = context();
    if (!where)
        return model::Future<bool>::ready(false);
    // The report goes in as a future, so the prompt does not have to wait for it before it opens.
    return m_prompts->convert(where, format, session->conversionReport(format))
        .then(this, [this, session, destination, format](bool yes) -> model::Future<bool> {
            if (!yes)
                return model::Future<bool>::ready(false);
            return session->saveCopy(destination, format)
                .then(this, [this, destination](const core::DocumentSession::CopyAnswer& answer) -> model::Future<bool> {
                    // The first part of the answer is the problem, if there was one; the second,
                    // the number of items left out, is read only when there was none.
                    if (answer.first) {
                        const auto texts = appTextsOf(context());
                        toast(texts->couldNotSaveNamed(QFileInfo(destination).fileName()) + QStringLiteral(". ")
                                  + problemMessage(*texts, *answer.first, true),
                              true);
                        return model::Future<bool>::ready(false);
                    }
                    const int leftOut = answer.second;
                    // The toast and the true wait until the workspace has answered the open, so
                    // the message does not come ahead of the new tab.
                    return openFiles({destination}).then(this, [this, leftOut] {
                        copySavedToast(leftOut);
                        return true;
                    });
                });
        });
}

// Three of the answers start another save, so a new failure brings the person back here and they
// may try as often as they like. Only dismissing ends the round, with false.
model::Future<bool> WorkspaceCommands::saveFailed(const QString& tabId)
{
    auto session = m_bloc->sessionFor(tabId);
    QWidget* where = context();
    // This pointer is used before the prompt is answered and not after; the callback keeps just
    // the id.
    const WorkspaceTab* tab = m_bloc->state()->tab(tabId);
    if (!session || !session->problem() || !where || !tab)
        return model::Future<bool>::ready(false);
    // Copied out, so the kind and step tested below and the problem shown all belong to the same
    // failure.
    const core::SessionProblem problem = *session->problem();
    // Not a failure of the save: the person decides about the file that changed.
    if (problem.kind == core::SessionProblemKind::changedOnDisk)
        return settleDiskChange(tabId);
    const bool inPlace = problem.step == formats::SaveStep::verifyInPlace || problem.step == formats::SaveStep::finish;
    return m_prompts->saveFailed(where, tabTitle(*appTextsOf(where), *tab), problem, inPlace)
        .then(this, [this, tabId](SaveFailureAnswer answer) -> model::Future<bool> {
            switch (answer) {
            case SaveFailureAnswer::tryAgain:
                return save(tabId);
            case SaveFailureAnswer::saveAs:
                return saveAs(tabId);
            case SaveFailureAnswer::saveCopy:
                return saveCopyAfterFailure(tabId);
            case SaveFailureAnswer::dismiss:
                break;
            }
            return model::Future<bool>::ready(false);
        });
}

// Follows the disk-change question up for a save: after keep mine the deck still has to be
// written, after a reload it does not. If the question was cancelled or the tab closed meanwhile,
// the save ends with false.
model::Future<bool> WorkspaceCommands::settleDiskChange(const QString& tabId)
{
    return handleDiskChange(tabId).then(this, [this, tabId](bool settled) -> model::Future<bool> {
        const auto session = m_bloc->sessionFor(tabId);
        if (!settled || !session)
            return model::Future<bool>::ready(false);
        // Kept: the open version goes to a file of its own. Reloaded: what was
        // read is what is saved.
        if (session->keepMineMark())
            return saveAs(tabId);
        // After a reload the save counts as done only while the session is clean; an edit made
        // since then gives false, so a tab about to close stays open.
        return model::Future<bool>::ready(session->status() == core::SaveStatus::clean);
    });
}

// Differs from Save As in two ways: no other format is offered, and the tab stays tied to the file
// that could not be saved. The copy opens in a tab of its own.
model::Future<bool> WorkspaceCommands::saveCopyAfterFailure(const QString& tabId)
{
    const WorkspaceTab* tab = m_bloc->state()->tab(tabId);
    QWidget* where = context();
    if (!tab || !where || !m_fileDialogs)
        return model::Future<bool>::ready(false);
    const QString name = suggestedName(*tab, true);
    return m_fileDialogs->saveFile(where, defaultFormat(*tab), name, {}, documentFolder(tabId))
        .then(this, [this, tabId, name](const std::optional<QString>& destination) -> model::Future<bool> {
            auto session = m_bloc->sessionFor(tabId);
            if (!destination || !session)
                return model::Future<bool>::ready(false);
            const QString path = *destination;
            return session->saveCopy(path).then(
                this, [this, path, name](const core::DocumentSession::CopyAnswer& answer) -> model::Future<bool> {
                    if (answer.first) {
                        const auto texts = appTextsOf(context());
                        toast(texts->couldNotSaveNamed(name) + QStringLiteral(". ")
                                  + problemMessage(*texts, *answer.first, true),
                              true);
                        return model::Future<bool>::ready(false);
                    }
                    const int leftOut = answer.second;
                    return openFiles({path}).then(this, [this, leftOut] {
                        copySavedToast(leftOut);
                        return true;
                    });
                });
        });
}

// Only the path is chosen here; the event leaves the copying to the workspace. A problem in its
// answer becomes an error toast and a false, and no problem gives true.
model::Future<bool> WorkspaceCommands::duplicate(std::optional<QString> tabId)
{
    const auto tab = readyTab(tabId);
    QWidget* where = context();
    if (!tab || !where || !m_fileDialogs)
        return model::Future<bool>::ready(false);
    const QString id = tab->id;
    const QString name = suggestedName(*tab, true);
    return m_fileDialogs->saveFile(where, defaultFormat(*tab), name, {}, documentFolder(id))
        .then(this, [this, id, name](const std::optional<QString>& destination) -> model::Future<bool> {
            if (!destination)
                return model::Future<bool>::ready(false);
            auto event = std::make_shared<core::WorkspaceDuplicateRequested>(id, *destination);
            auto answer = event->answer();
            m_bloc->add(event);
            return answer.then(this, [this, name](const std::optional<core::SessionProblem>& problem) {
                if (problem) {
                    const auto texts = appTextsOf(context());
                    toast(texts->couldNotSaveNamed(name) + QStringLiteral(". ") + problemMessage(*texts, *problem, true),
                          true);
                }
                return !problem;
            });
        });
}

// Finds the tab without readyTab, so one that is still opening or that shows why its file could
// not be opened can be closed too. False means that the tab is still there, or that no such tab
// was found.
model::Future<bool> WorkspaceCommands::closeTab(std::optional<QString> tabId)
{
    const auto& state = *m_bloc->state();
    const WorkspaceTab* found = tabId ? state.tab(*tabId) : state.activeTab();
    if (!found)
        return model::Future<bool>::ready(false);
    // Copied, because the pointer leads into the workspace's state, which may be replaced once
    // events are handled.
    const WorkspaceTab tab = *found;
    auto close = [this, id = tab.id]() -> model::Future<bool> {
        auto event = std::make_shared<core::WorkspaceCloseRequested>(id);
        auto answer = event->answer();
        m_bloc->add(event);
        return answer.then(this, [] { return true; });
    };
    // A tab without changes closes with no question. For a dirty one the close waits for
    // askToSave, so a failed or cancelled save keeps the tab.
    if (!tab.dirty)
        return close();
    return askToSave(tab).then(this, [close](bool go) { return go ? close() : model::Future<bool>::ready(false); });
}

// True means that the caller may go on, not that something was saved: choosing not to save gives
// true as well. Without a window nobody can be asked, and the answer is false, so unsaved work is
// not dropped.
model::Future<bool> WorkspaceCommands::askToSave(const WorkspaceTab& tab)
{
    QWidget* where = context();
    if (!where)
        return model::Future<bool>::ready(false);
    // Brings the tab to the front, so the deck the question is about is the one on view. In a
    // round over several tabs each comes forward in its turn.
    m_bloc->add(std::make_shared<core::WorkspaceActivated>(tab.id));
    const QString id = tab.id;
    return m_prompts->saveChanges(where, tabTitle(*appTextsOf(where), tab))
        .then(this, [this, id](SaveChangesAnswer answer) -> model::Future<bool> {
            switch (answer) {
            case SaveChangesAnswer::save:
                return save(id);
            case SaveChangesAnswer::dontSave:
                return model::Future<bool>::ready(true);
            case SaveChangesAnswer::cancel:
                break;
            }
            return model::Future<bool>::ready(false);
        });
}

// Asks about one tab after another, calling itself with the next index once an answer lets it go
// on. With three dirty tabs, a cancel at the second leaves the third unasked, while a save made
// for the first stands. An empty list answers true at once.
model::Future<bool> WorkspaceCommands::askEach(std::vector<WorkspaceTab> tabs, size_t index)
{
    if (index >= tabs.size())
        return model::Future<bool>::ready(true);
    const WorkspaceTab tab = tabs[index];
    // The whole list moves into the callback here, which is why the tab of this round was copied
    // out of it first.
    return askToSave(tab).then(this, [this, tabs = std::move(tabs), index](bool go) mutable -> model::Future<bool> {
        if (!go)
            return model::Future<bool>::ready(false);
        return askEach(std::move(tabs), index + 1);
    });
}

// Shutdown starts only after the last question, so a cancel at any point leaves the workspace
// running with its tabs open. The window may close only when the shutdown has finished.
model::Future<ux::UxCloseAnswer> WorkspaceCommands::askBeforeExit()
{
    return askEach(m_bloc->dirtyTabs(), 0).then(this, [this](bool all) -> model::Future<ux::UxCloseAnswer> {
        if (!all)
            return model::Future<ux::UxCloseAnswer>::ready(ux::UxCloseAnswer::cancel);
        return m_bloc->shutdown().then(this, [] { return ux::UxCloseAnswer::proceed; });
    });
}

// With no window or no toast service the message is dropped without a sign, so callers need not
// check for either.
void WorkspaceCommands::toast(const QString& message, bool error)
{
    QWidget* where = context();
    if (m_toasts && where)
        m_toasts->show(where, error ? ux::UxToastKind::error : ux::UxToastKind::info, message);
}

// A count of 3 gives the text that names 3 left-out items; 0 gives the plain one about the copy
// being open in a new tab.
void WorkspaceCommands::copySavedToast(int leftOut)
{
    const auto texts = appTextsOf(context());
    toast(leftOut > 0 ? texts->copySavedItemsLeftOut(leftOut) : texts->copySavedOpenInNewTab(), false);
}

// False when there is no ready tab or the dialog returns no metadata; otherwise the answer is that
// of commitMetadata. The callback shares ownership of the session, so it is still there when the
// dialog ends, even if the tab has closed.
model::Future<bool> WorkspaceCommands::properties(std::optional<QString> tabId)
{
    const auto tab = readyTab(tabId);
    QWidget* window = context();
    auto session = tab ? m_bloc->sessionFor(tab->id) : nullptr;
    if (!session || !window)
        return model::Future<bool>::ready(false);
    return showPropertiesDialog(window, session).then(this, [session](const std::optional<model::DocumentMetadata>& edited) {
        return edited ? commitMetadata(session->state(), *edited) : false;
    });
}

// The listener holds a plain `this`, so it has to go before the object does. The source is a plain
// pointer as well: it must still exist here, or have been replaced through watchShows before.
WorkspaceCommands::~WorkspaceCommands()
{
    if (m_shows && m_afterShow)
        m_shows->removeListener(m_afterShow);
}

// The listener comes off the old source before the pointer changes, since its number means nothing
// to the new one. A question held back for the old show goes with it and returns with the next
// checkDiskChange. A null source turns the holding back off.
void WorkspaceCommands::watchShows(engine::ChangeListeners* changes, std::function<bool()> running)
{
    if (m_shows && m_afterShow)
        m_shows->removeListener(m_afterShow);
    m_afterShow = 0;
    m_shows = changes;
    m_showRunning = std::move(running);
}

// Looks at the active tab only. Once the person has kept their version, the mark stops the
// question from coming up again. A busy session or a running show puts the question off, because a
// prompt would break into either.
void WorkspaceCommands::checkDiskChange()
{
    const auto tab = readyTab(std::nullopt);
    const auto session = tab ? m_bloc->sessionFor(tab->id) : nullptr;
    if (!session || session->keepMineMark() || !session->changedOnDisk())
        return;
    if (session->busy()) {
        // One retry is enough: checks that arrive during the same gesture add no further
        // callbacks.
        if (m_retryScheduled)
            return;
        m_retryScheduled = true;
        QPointer<WorkspaceCommands> self(this);
        // One frame at a time until the gesture, the composition or the notes edit ends.
        auto retry = std::make_shared<std::function<void()>>();
        *retry = [self, retry] {
            if (!self)
                return;
            // Looked up anew in each frame, since the active tab may have changed or closed since
            // the check that started this.
            const auto tab = self->readyTab(std::nullopt);
            const auto session = tab ? self->m_bloc->sessionFor(tab->id) : nullptr;
            if (session && !session->closed() && session->busy()) {
                render::FrameClock::shared().addPostFrameCallback(*retry);
                render::FrameClock::shared().requestFrame();
                return;
            }
            self->m_retryScheduled = false;
            *retry = nullptr;
            self->checkDiskChange();
        };
        render::FrameClock::shared().addPostFrameCallback(*retry);
        render::FrameClock::shared().requestFrame();
        return;
    }
    // A running show holds the question until it ends, then the check runs again.
    if (m_shows && m_showRunning && m_showRunning()) {
        // A number other than 0 means that a question already waits for this show; a second
        // listener would ask it twice.
        if (m_afterShow)
            return;
        m_afterShow = m_shows->addListener([this] {
            // The listener hears of changes in general and not just of the end, so it does nothing
            // while a show still runs.
            if (m_showRunning())
                return;
            m_shows->removeListener(m_afterShow);
            m_afterShow = 0;
            checkDiskChange();
        });
        return;
    }
    (void)handleDiskChange(tab->id);
}

// Asks what to do about a file changed or removed on disk and carries the answer out. True means
// settled: the open version was kept, or the file was read again without a problem. Cancelling,
// declining the second question, a failed reload and having no window all give false.
model::Future<bool> WorkspaceCommands::handleDiskChange(const QString& tabId)
{
    QWidget* where = context();
    const auto tab = m_bloc->state()->tab(tabId);
    const auto session = m_bloc->sessionFor(tabId);
    if (!where || !tab || !session || !m_prompts)
        return model::Future<bool>::ready(false);
    // The prompt is told whether the file is gone or merely different; a deck that never had a
    // path does not count as missing.
    const bool missing = session->path() && !QFileInfo::exists(*session->path());
    const auto texts = appTextsOf(where);
    return m_prompts->diskChanged(where, tabTitle(*texts, *tab), missing)
        .then(this, [this, tabId, session](DiskChangeAnswer answer) -> model::Future<bool> {
            switch (answer) {
            case DiskChangeAnswer::keepMine: {
                m_bloc->add(std::make_shared<core::WorkspaceKeepMineRequested>(tabId));
                // One turn of the loop, so the mark is set before the caller goes on.
                model::Promise<bool> settled;
                QTimer::singleShot(0, this, [settled]() mutable { settled.complete(true); });
                return settled.future();
            }
            case DiskChangeAnswer::reload: {
                auto request = [this, tabId]() -> model::Future<bool> {
                    auto event = std::make_shared<core::WorkspaceReloadRequested>(tabId);
                    auto problem = event->answer();
                    m_bloc->add(event);
                    return problem.then(this, [this](const std::optional<core::SessionProblem>& problem) {
                        if (problem && context())
                            toast(problemMessage(*appTextsOf(context()), *problem), true);
                        return !problem;
                    });
                };
                // A reload throws the open version away, so unsaved changes bring a second
                // question. They are looked for after the first answer, which also catches edits
                // made while that prompt was open.
                if (!session->hasUnsavedChanges())
                    return request();
                QWidget* where = context();
                if (!where)
                    return model::Future<bool>::ready(false);
                return m_prompts->confirmReload(where).then(this, [request](bool yes) -> model::Future<bool> {
                    return yes ? request() : model::Future<bool>::ready(false);
                });
            }
            case DiskChangeAnswer::cancel: break;
            }
            return model::Future<bool>::ready(false);
        });
}

// Goes through the recovery offers one by one. A call made while a review is running answers at
// once, so its future says nothing about when that review ends.
model::Future<void> WorkspaceCommands::reviewRecoveries()
{
    if (m_recoveryRunning)
        return model::Future<void>::ready();
    m_recoveryRunning = true;
    QPointer<WorkspaceCommands> self(this);
    auto done = reviewNext();
    done.whenDone(this, [self](const model::Future<void>&) {
        if (self)
            self->m_recoveryRunning = false;
    });
    return done;
}

// Handles the first offer and then calls itself for the rest, until the list is empty or there is
// no window. This relies on the workspace taking the offer off its list before it answers the
// event; otherwise the same one would come up again.
model::Future<void> WorkspaceCommands::reviewNext()
{
    const auto state = m_bloc->state();
    QWidget* where = context();
    if (state->offers.empty() || !where || !m_prompts)
        return model::Future<void>::ready();
    const std::shared_ptr<core::RecoveryCandidate> candidate = state->offers.front();
    const bool missing = candidate->record.original && !QFileInfo::exists(candidate->record.original->path);
    using Decision = std::pair<core::RecoveryDecision, std::optional<QString>>;
    // Two steps follow the prompt: the first turns the answer into a decision and, if the person
    // picked a file, its path; the second sends both to the workspace.
    return m_prompts->recovery(where, *candidate, missing)
        .then(this,
              [this](RecoveryAnswer answer) -> model::Future<Decision> {
                  QWidget* where = context();
                  switch (answer) {
                  case RecoveryAnswer::recover:
                      return model::Future<Decision>::ready({core::RecoveryDecision::recover, std::nullopt});
                  case RecoveryAnswer::locate:
                      // Leaving the switch without a return ends in the decision `later`, so a
                      // window that has gone meanwhile discards nothing.
                      if (!where || !m_fileDialogs)
                          break;
                      return m_fileDialogs->openFiles(where, presentationExtensions(), false)
                          .then(this, [](const QStringList& picked) {
                              // Closing the dialog without a pick puts the offer off. Otherwise
                              // the deck is recovered with the first picked path, even if several
                              // came back.
                              return picked.isEmpty() ? Decision{core::RecoveryDecision::later, std::nullopt}
                                                      : Decision{core::RecoveryDecision::recover, picked.front()};
                          });
                  case RecoveryAnswer::discard:
                      if (!where)
                          break;
                      // Discarding needs a second yes; a no turns into `later`, so a slip does not
                      // cost the person the recovered work.
                      return m_prompts->confirmDiscard(where).then(this, [](bool yes) {
                          return Decision{yes ? core::RecoveryDecision::discard : core::RecoveryDecision::later,
                                          std::nullopt};
                      });
                  case RecoveryAnswer::later: break;
                  }
                  return model::Future<Decision>::ready({core::RecoveryDecision::later, std::nullopt});
              })
        .then(this,
              [this, candidate](const Decision& decision) {
                  // Sent for `later` too, so that the workspace can answer and the review can move
                  // on to the next offer.
                  auto event = std::make_shared<core::WorkspaceRecoveryDecided>(candidate->record.session,
                                                                                decision.first, decision.second);
                  auto rebuilt = event->answer();
                  m_bloc->add(event);
                  const core::RecoveryDecision chosen = decision.first;
                  return rebuilt.then(this, [this, chosen](const std::optional<core::RecoveryRebuild>& rebuild) {
                      reportRecovery(chosen, rebuild);
                      return reviewNext();
                  });
              });
}

// Tells of trouble with a tab's recovery copies once, not at each state change. With trouble in
// states 1 and 2, none in 3 and trouble again in 4, toasts appear for 1 and 4.
void WorkspaceCommands::noticeRecoveryTrouble(const core::WorkspaceState& state)
{
    std::set<QString> told;
    for (const WorkspaceTab& tab : state.tabs) {
        if (!tab.recoveryTrouble)
            continue;
        // Known by tab id alone: a tab whose trouble changes from one kind to another without a
        // break is not told about again.
        if (m_toldRecoveryTrouble.count(tab.id)) {
            told.insert(tab.id);
            continue;
        }
        // The tab is left out of `told`, so the message is not lost but comes with a later state,
        // once there is a window.
        if (!context() || !m_toasts)
            continue;
        told.insert(tab.id);
        const auto t = appTextsOf(context());
        switch (*tab.recoveryTrouble) {
        case core::RecoveryTrouble::diskFull: toast(t->recoveryCopiesDiskFull(), true); break;
        case core::RecoveryTrouble::notWritable: toast(t->recoveryCopiesNotWritable(), true); break;
        case core::RecoveryTrouble::failed: toast(t->recoveryCopiesFailed(), true); break;
        }
    }
    // A tab whose copies are written again is told anew when they fail again.
    m_toldRecoveryTrouble = std::move(told);
}

// Speaks up only after an attempt to recover; putting off and discarding pass in silence. No
// rebuild at all is an error, while a rebuild with something missing is reported as plain
// information.
void WorkspaceCommands::reportRecovery(core::RecoveryDecision decision,
                                       const std::optional<core::RecoveryRebuild>& rebuild)
{
    QWidget* where = context();
    if (decision != core::RecoveryDecision::recover || !where)
        return;
    const auto t = appTextsOf(where);
    if (!rebuild) {
        toast(t->recoveryFailed(), true);
        return;
    }
    // Gathers each thing that differs from the original into one message: a changed original with
    // two lost items gives two sentences in a single toast, and a full recovery gives none.
    QStringList said;
    if (rebuild->original == core::OriginalState::changed)
        said << t->originalChangedOpenedUntitled();
    if (rebuild->original == core::OriginalState::missing)
        said << t->originalNotFoundOpenedUntitled();
    if (!rebuild->lost.isEmpty())
        said << t->recoveryItemsNotBack(static_cast<int>(rebuild->lost.size()));
    if (!rebuild->placeholders.isEmpty())
        said << t->recoveryImagesReplaced(static_cast<int>(rebuild->placeholders.size()));
    if (!rebuild->conversionLosses.empty())
        said << t->recoveryWithoutPreservedItems();
    if (!said.isEmpty())
        toast(said.join(QLatin1Char(' ')), false);
}

} // namespace pellavo::desktop
