/*
 * Runs the commands on masters, layouts, footers, placeholders, themes and templates for the
 * document in the active tab. An edit has a core operation build a change from the current deck
 * and hands it to apply, which reports whether the document's revision moved. Commands that must
 * ask or read something first return a future; their continuations guard this object with a
 * QPointer and, where they edit or save the document, hold the session itself. Saved themes are
 * files in the themes folder, read and written through m_workers and listed again after a write or
 * a removal, before the result is delivered. A missing tab, page or window ends a command with
 * false or none.
 */
#include "desktop/features/master/master_actions.h"
#include "desktop/features/master/master_panel.h"

#include "core/app/workspace_tab_parts.h"
#include "core/documents/document_session.h"
#include "core/master_edit/master_ops.h"
#include "core/master_edit/template_files.h"
#include "core/a11y_check/readable_theme.h"
#include "desktop/features/tab/document_tab.h"
#include "desktop/features/master/master_dialogs.h"
#include "desktop/features/master/theme_editor_dialog.h"
#include "desktop/features/slide_panel/slide_panel_controller.h"
#include "desktop/l10n/generated/app_localizations.h"
#include "desktop/shared/app_texts.h"
#include "desktop/shared/desktop_adapters.h"
#include "engine/editor/editor_controller.h"
#include "model/document/document_root.h"
#include "model/document/document_state.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/entity/entity.h"
#include "model/entity/ids.h"
#include "model/entity/model_limits.h"
#include "model/media/media_item.h"
#include "model/objects/layout.h"
#include "model/objects/master.h"
#include "model/theme/deck_theme.h"
#include "ux_kit/dialogs/ux_dialog.h"
#include "ux_kit/l10n/generated/desktop_ox_localizations.h"
#include "ux_kit/toasts/ux_toast.h"

#include <QPointer>
#include <QRegularExpression>

#include <map>
#include <memory>

namespace pellavo::desktop {

// Takes the last part of the path and cuts one known extension in any case:
// "/home/decks/Plan.v2.PPTX" gives "Plan.v2". Other endings stay in the name, and a document
// without a path gets the custom layout label.
QString templateNameFor(const AppLocalizations& texts, const std::optional<QString>& path)
{
    if (!path)
        return texts.customLayout();
    QString name = path->section(u'/', -1);
    static const QRegularExpression extension(QStringLiteral("\\.(odp|otp|pptx|pptm|ppsx|potx)$"),
                                              QRegularExpression::CaseInsensitiveOption);
    name.remove(extension);
    return name;
}

namespace {

// A master gives itself, a layout its master, a slide its layout's master.
std::optional<QString> masterOf(const model::Presentation& deck, const QString& id)
{
    if (deck.find<model::Master>(id))
        return id;
    // A layout that names a master the deck does not hold gives none, not the dangling id, so
    // currentMasterId can fall back on the first master.
    if (const auto layout = deck.find<model::Layout>(id))
        return deck.find<model::Master>(layout->masterId()) ? std::optional<QString>(layout->masterId()) : std::nullopt;
    if (const auto slide = deck.find<model::Slide>(id))
        if (const auto layout = deck.find<model::Layout>(slide->layoutId()))
            return deck.find<model::Master>(layout->masterId()) ? std::optional<QString>(layout->masterId())
                                                                : std::nullopt;
    return std::nullopt;
}

// Follows the order of the root's list and skips ids that do not resolve, so the result can be
// looked up in the same deck without a further check.
std::optional<QString> firstMasterOf(const model::Presentation& deck)
{
    const auto root = deck.find<model::DocumentRoot>(model::Presentation::rootId());
    if (root)
        for (const QString& id : root->masterIds())
            if (deck.find<model::Master>(id))
                return id;
    return std::nullopt;
}

// An exception_ptr shows its type only when rethrown, so the error is thrown and caught here. The
// pointer must not be null; the caller tests for an error first.
bool isLimit(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const model::ModelLimitException&) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

MasterActions::MasterActions(ActiveTab activeTab, FileDialogs* files, ux::UxToastService* toasts, Context context,
                             QString themesFolder, QObject* parent)
    : QObject(parent), m_activeTab(std::move(activeTab)), m_files(files), m_toasts(toasts), m_context(std::move(context)),
      m_themesFolder(std::move(themesFolder)), m_ids(model::RandomIdSource::unseeded())
{
    // Both the save and the import ask through this member and not through the dialog method
    // directly, so the question can be answered by something else than a window once the member is
    // replaced.
    askSameName = [this](const QString& name, const QString& alternative) {
        return askSameNameDialog(name, alternative);
    };
}

MasterActions::~MasterActions()
{
    m_userThemes.dispose();
}

DocumentTab* MasterActions::activeTab() const
{
    return m_activeTab ? m_activeTab() : nullptr;
}

// Hands out shared ownership, so a continuation that captured the session can still use it after
// the active tab has changed or closed.
std::shared_ptr<core::DocumentSession> MasterActions::activeSession() const
{
    DocumentTab* tab = activeTab();
    return tab ? tab->sharedSession() : nullptr;
}

// A hidden window counts as none: dialogs are then not opened and toasts are dropped. Callers have
// to handle null.
QWidget* MasterActions::mountedContext() const
{
    QWidget* where = m_context ? m_context() : nullptr;
    return where && where->isVisible() ? where : nullptr;
}

core::MasterViewController* MasterActions::masterView() const
{
    DocumentTab* tab = activeTab();
    return tab ? tab->parts().master() : nullptr;
}

// Gives a page only while the master view is open. In the normal view it is none, and commands
// that work on the current page then need an explicit id or do nothing.
std::optional<QString> MasterActions::currentPage() const
{
    core::MasterViewController* master = masterView();
    return master && master->active() ? master->currentId() : std::nullopt;
}

// In the master view the page shown decides, otherwise the slide in view, followed through its
// layout to its master. If that leads nowhere, as in a deck without slides, the first master of
// the deck is used; none remains only when the deck has no master or there is no session or view.
std::optional<QString> MasterActions::currentMasterId() const
{
    core::MasterViewController* master = masterView();
    const auto session = activeSession();
    if (!master || !session)
        return std::nullopt;
    const model::Presentation& deck = session->state().current();
    const std::optional<QString> page = master->active() ? master->currentId() : master->slideId().value();
    if (page)
        if (auto found = masterOf(deck, *page))
            return found;
    return firstMasterOf(deck);
}

// An id passed in wins over the current page. If it is not a layout of the current deck the answer
// is none, without falling back on the page, so a command never lands on another layout than the
// one named. Callers may look the result up in the same state without a null check.
std::optional<QString> MasterActions::layoutFor(const std::optional<QString>& layoutId) const
{
    const auto session = activeSession();
    const std::optional<QString> id = layoutId ? layoutId : currentPage();
    if (!session || !id || !session->state().current().find<model::Layout>(*id))
        return std::nullopt;
    return id;
}

// The one place where this class changes a document. The change has to be built from the session's
// current state. Success is read from the revision, so a change that leaves the document as it was
// gives false, as does having no change at all.
bool MasterActions::apply(const std::shared_ptr<core::DocumentSession>& session,
                          const std::optional<model::Change>& change)
{
    if (!session || !change)
        return false;
    const int64_t before = session->state().revision();
    core::MasterViewController* master = masterView();
    // The page in view is recorded as the anchor on both sides of the change, since the edit
    // itself does not move the view. A caller that wants to show a new page selects it afterwards.
    const std::optional<QString> shown = master ? master->shown().value() : std::nullopt;
    const model::ViewAnchor anchor{shown, {}};
    session->state().apply(*change, {.anchorBefore = anchor, .anchorAfter = anchor});
    return session->state().revision() != before;
}

// The error flag wins over the success flag, and with neither the message is plain information.
// Without a visible window or a toast service the message is dropped, so results must also be told
// through return values.
void MasterActions::toast(const QString& message, bool error, bool success)
{
    QWidget* where = mountedContext();
    if (where && m_toasts)
        m_toasts->show(where,
                       error     ? ux::UxToastKind::error
                       : success ? ux::UxToastKind::success
                                 : ux::UxToastKind::info,
                       message);
}

// The result says whether the view was switched, not whether it is now open: closing gives true,
// and opening gives whatever the controller answers.
bool MasterActions::toggleMasterView()
{
    core::MasterViewController* master = masterView();
    if (!master)
        return false;
    if (master->active()) {
        master->close();
        return true;
    }
    return master->open();
}

bool MasterActions::applyFooter(const core::FooterSettings& settings, bool toAll)
{
    const auto session = activeSession();
    if (!session)
        return false;
    const model::Presentation& deck = session->state().current();
    QStringList ids;
    // For the whole deck the ids come from the root, otherwise the list holds just the slide in
    // view. An empty list stops here, so no change is built for a deck without slides.
    if (toAll) {
        if (const auto root = deck.find<model::DocumentRoot>(model::Presentation::rootId()))
            ids = root->slideIds();
    } else if (core::MasterViewController* master = masterView(); master && master->slideId().value()) {
        ids = {*master->slideId().value()};
    }
    if (ids.isEmpty())
        return false;
    return apply(session, core::FooterOps::apply(deck, ids, settings, *m_ids, core::FooterOps::shapeFor(session->format())));
}

model::Future<bool> MasterActions::headerFooter()
{
    QWidget* where = mountedContext();
    const auto session = activeSession();
    core::MasterViewController* master = masterView();
    if (!where || !session || !master)
        return model::Future<bool>::ready(false);
    const model::Presentation& deck = session->state().current();
    std::optional<QString> slide = master->slideId().value();
    // Without a slide in view the dialog is filled from the deck's first slide, because the
    // settings have to be read from some slide. A deck with no slides ends here with false.
    if (!slide) {
        const auto root = deck.find<model::DocumentRoot>(model::Presentation::rootId());
        if (root && !root->slideIds().isEmpty())
            slide = root->slideIds().front();
    }
    if (!slide)
        return model::Future<bool>::ready(false);
    QPointer<MasterActions> self(this);
    return showFooterDialog(where, core::FooterSettings::read(deck, *slide), core::FooterOps::slidesWithoutFooterBoxes(deck))
        .then(this, [self](const std::optional<FooterChoice>& choice) {
            return self && choice && self->applyFooter(choice->settings, choice->toAll);
        });
}

bool MasterActions::editTheme(const core::ThemeEdit& edit)
{
    const auto session = activeSession();
    const auto masterId = currentMasterId();
    if (!session || !masterId)
        return false;
    return apply(session, edit.toChange(session->state().current(), *masterId));
}

// The editor works on the deck as it is now, but what it returns is an edit and not a finished
// change. editTheme builds the change from the deck as it stands once the dialog has closed, so it
// is not based on the earlier state.
model::Future<bool> MasterActions::openThemeEditor()
{
    QWidget* where = mountedContext();
    const auto session = activeSession();
    const auto masterId = currentMasterId();
    if (!where || !session || !masterId)
        return model::Future<bool>::ready(false);
    QPointer<MasterActions> self(this);
    return showThemeEditorDialog(where, *masterId, session->state().current(), m_toasts)
        .then(this, [self](const std::optional<core::ThemeEdit>& edit) { return self && edit && self->editTheme(*edit); });
}

bool MasterActions::toggleMasterObjects(std::optional<QString> layoutId)
{
    const auto session = activeSession();
    const auto id = layoutFor(layoutId);
    if (!session || !id)
        return false;
    const model::Presentation& deck = session->state().current();
    const auto layout = deck.find<model::Layout>(*id);
    // Reads the flag and builds its opposite from the same deck. The layout is not null here,
    // because layoutFor has just found the id in this state.
    return apply(session, core::MasterOps::setShowMasterObjects(deck, *id, !layout->showMasterObjects()));
}

std::vector<model::PlaceholderRole> MasterActions::placeholderRoles() const
{
    const auto session = activeSession();
    const auto page = currentPage();
    if (!session || !page)
        return {};
    return core::MasterOps::insertableRoles(session->state().current(), *page);
}

std::optional<QString> MasterActions::insertPlaceholder(model::PlaceholderRole role)
{
    const auto session = activeSession();
    const auto page = currentPage();
    if (!session || !page)
        return std::nullopt;
    std::optional<std::pair<model::Change, QString>> made;
    try {
        made = core::MasterOps::insertPlaceholder(session->state().current(), *page, role, *m_ids);
    } catch (const model::ModelLimitException&) {
        // A page at the object limit takes no more: nothing is recorded.
        return std::nullopt;
    }
    // The object exists in the document only once the change is applied, so it is selected
    // afterwards. A role that cannot be placed, or a change that does nothing, gives none and
    // leaves the selection alone.
    if (!made || !apply(session, made->first))
        return std::nullopt;
    if (DocumentTab* tab = activeTab())
        tab->controller().selectIds({made->second});
    return made->second;
}

std::optional<QString> MasterActions::newLayout()
{
    core::MasterViewController* master = masterView();
    const auto session = activeSession();
    const auto masterId = currentMasterId();
    if (!master || !session || !masterId)
        return std::nullopt;
    const model::Presentation& deck = session->state().current();
    // The new layout goes after the layout in view. On a master's page there is no such layout and
    // the position is left open; the new layout still belongs to that master.
    std::optional<QString> after;
    if (const auto page = currentPage(); page && deck.find<model::Layout>(*page))
        after = page;
    std::optional<std::pair<model::Change, QString>> made;
    try {
        made = core::MasterOps::createLayout(deck, *masterId, after, *m_ids, appTextsOf(m_context())->customLayout());
    } catch (const model::ModelLimitException&) {
        return std::nullopt;
    }
    if (!apply(session, made->first))
        return std::nullopt;
    // The page can be shown only after the change has put it into the document. The order also
    // means that a failed apply leaves the user on the page they were on.
    master->select(made->second);
    return made->second;
}

std::optional<QString> MasterActions::duplicateLayout(std::optional<QString> layoutId)
{
    core::MasterViewController* master = masterView();
    const auto session = activeSession();
    const auto id = layoutFor(layoutId);
    if (!master || !session || !id)
        return std::nullopt;
    const model::Presentation& deck = session->state().current();
    // Needed for the copy's name only; layoutFor has made sure that it exists. A deck at its
    // layout limit makes the operation throw, which is answered with none and no message.
    const auto layout = deck.find<model::Layout>(*id);
    std::optional<std::pair<model::Change, QString>> made;
    try {
        made = core::MasterOps::duplicateLayout(deck, *id, *m_ids, appTextsOf(m_context())->layoutCopyName(layout->name()));
    } catch (const model::ModelLimitException&) {
        return std::nullopt;
    }
    if (!apply(session, made->first))
        return std::nullopt;
    master->select(made->second);
    return made->second;
}

model::Future<bool> MasterActions::renameLayout(std::optional<QString> layoutId, std::optional<QString> name)
{
    const auto session = activeSession();
    const auto id = layoutFor(layoutId);
    if (!session || !id)
        return model::Future<bool>::ready(false);
    const QString layoutKey = *id;
    QPointer<MasterActions> self(this);
    // Shared by both ways in: a name passed by the caller is applied at once, a typed one when the
    // dialog closes. It looks at the state when it runs, so edits made while the dialog was open
    // are kept. No name means the dialog was cancelled.
    const auto rename = [self, session, layoutKey](const std::optional<QString>& chosen) {
        if (!self || !chosen)
            return false;
        return self->apply(session, core::MasterOps::renameLayout(session->state().current(), layoutKey, *chosen));
    };
    if (name)
        return model::Future<bool>::ready(rename(name));
    QWidget* where = mountedContext();
    if (!where)
        return model::Future<bool>::ready(false);
    const auto t = appTextsOf(where);
    const auto layout = session->state().current().find<model::Layout>(layoutKey);
    return showNameDialog(where, t->layoutRenameConfirm(), layout->name(), t->layoutRenameField(),
                          t->layoutRenameTitle())
        .then(this, rename);
}

// None means that no question is needed: the layout is unknown or no slide uses it. For a layout
// on three slides the message gives the count 3 and the name of the layout that takes its place,
// or an empty name when there is no replacement.
std::optional<std::pair<QString, QString>> deleteLayoutQuestion(const AppLocalizations& texts,
                                                                const model::Presentation& deck,
                                                                const QString& layoutId)
{
    const auto layout = deck.find<model::Layout>(layoutId);
    const int count = layout ? core::MasterOps::slidesUsing(deck, layoutId) : 0;
    if (count == 0)
        return std::nullopt;
    const auto successor = core::MasterOps::replacementFor(deck, layoutId);
    const auto next = successor ? deck.find<model::Layout>(*successor) : nullptr;
    return std::pair{texts.layoutDeleteTitle(layoutShownName(texts, deck, *layout)),
                     texts.layoutDeleteMessage(count, next ? layoutShownName(texts, deck, *next) : QString())};
}

model::Future<bool> MasterActions::deleteLayout(std::optional<QString> layoutId, bool confirmed)
{
    const auto session = activeSession();
    const auto id = layoutFor(layoutId);
    if (!session || !id)
        return model::Future<bool>::ready(false);
    const auto t = appTextsOf(m_context());
    const QString layoutKey = *id;
    // Tested before any question, so the user is not asked to confirm something that is then
    // refused. A confirmed call does not get round this test either.
    if (!core::MasterOps::canDeleteLayout(session->state().current(), layoutKey)) {
        toast(t->layoutDeleteLastRefused(), true);
        return model::Future<bool>::ready(false);
    }
    QPointer<MasterActions> self(this);
    // Builds the deletion from the state at the time of the answer, not from the one the question
    // was made from. The same function serves the direct way and the dialog.
    const auto remove = [self, session, layoutKey](bool yes) {
        if (!self || !yes)
            return false;
        return self->apply(session, core::MasterOps::deleteLayout(session->state().current(), layoutKey, *self->m_ids));
    };
    const auto question = deleteLayoutQuestion(*t, session->state().current(), layoutKey);
    // An unused layout goes without asking, and so does one the caller has already confirmed. Only
    // the remaining case needs a window, so deletion without one works for those two.
    if (!question || confirmed)
        return model::Future<bool>::ready(remove(true));
    QWidget* where = mountedContext();
    if (!where)
        return model::Future<bool>::ready(false);
    return ux::UxConfirmDialog::show(where, question->first, question->second, t->deleteAction()).then(this, remove);
}

// Lists the folder through m_workers and stores the list before the returned future completes, so
// whoever waits for it finds m_userThemes already up to date.
model::Future<std::vector<core::UserTheme>> MasterActions::refreshUserThemes()
{
    QPointer<MasterActions> self(this);
    return core::UserThemes::list(m_workers, m_themesFolder).then(this, [self](const std::vector<core::UserTheme>& themes) {
        if (self)
            self->m_userThemes.set(themes);
        return themes;
    });
}

model::Future<std::optional<SameName>> MasterActions::askSameNameDialog(const QString& name, const QString& alternative)
{
    using Answer = std::optional<SameName>;
    QWidget* where = mountedContext();
    if (!where)
        return model::Future<Answer>::ready(std::nullopt);
    const auto t = appTextsOf(where);
    // The answer travels in this shared value, as the route is popped without a result. Closing
    // the dialog in another way leaves it empty, which callers read as cancel, the same as the
    // cancel button.
    auto answer = std::make_shared<Answer>();
    QPointer<QWidget> at = where;
    // The value is written before the route is popped, because the continuation below reads it
    // when the dialog ends.
    const auto pick = [at, answer](std::optional<SameName> value) {
        *answer = value;
        if (at)
            ux::uxPopRoute(at, std::nullopt);
    };
    std::vector<ux::UxDialogAction> actions{
        {ux::desktopOxLocalizationsOf(where)->cancel(), [pick] { pick(std::nullopt); }, ux::UxButtonKind::secondary, false},
        {t->themeSameNameReplace(), [pick] { pick(SameName::replace); }, ux::UxButtonKind::secondary, false},
        {t->themeSameNameKeepBoth(), [pick] { pick(SameName::keepBoth); }, ux::UxButtonKind::primary, true}};
    return ux::showUxDialog(where, t->themeSameNameTitle(name), std::move(actions), t->themeSameNameMessage(alternative))
        .then(this, [answer](const ox::RouteResult&) { return *answer; });
}

// With an id the theme saved under it is meant, without one a new theme; saveAsTheme decides
// which. The deck is copied here, so the save describes the document as it was at this moment, and
// the media callback keeps the session alive while bytes are still being fetched.
model::Future<std::optional<core::UserTheme>> MasterActions::saveThemeUnder(
    std::shared_ptr<core::DocumentSession> session, QString masterId, QString name, std::optional<QString> id)
{
    const model::Presentation deck = session->state().current();
    auto bytesOf = [session](const model::MediaItem& item) { return session->mediaBytes(item); };
    return afterThemeWrite(
        core::UserThemes::save(m_workers, this, m_themesFolder, deck, masterId, std::move(id), bytesOf, name),
        [](const AppLocalizations& t) { return t.themeSaveFailed(); },
        [](const AppLocalizations& t, const core::UserTheme& theme) { return t.themeSaved(theme.name); });
}

// The common end of saving and importing: wait for the write, refresh the list, show the toast,
// then complete. The caller therefore gets the theme only when the list has been read again.
// Reaching the limit on saved themes has its own message; other errors use the caller's text. A
// failure completes with none and not with an error.
model::Future<std::optional<core::UserTheme>> MasterActions::afterThemeWrite(
    model::Future<core::UserTheme> written, std::function<QString(const AppLocalizations&)> failed, ThemeText succeeded)
{
    using Answer = std::optional<core::UserTheme>;
    QPointer<MasterActions> self(this);
    model::Promise<Answer> done;
    written.whenDone(this, [self, done, failed, succeeded](const model::Future<core::UserTheme>& result) mutable {
        if (!self) {
            done.complete(std::nullopt);
            return;
        }
        const auto t = appTextsOf(self->m_context());
        if (result.error()) {
            self->toast(isLimit(result.error()) ? t->savedThemeLimitReached(core::UserThemes::kMaxThemes) : failed(*t),
                        true);
            done.complete(std::nullopt);
            return;
        }
        const core::UserTheme theme = *result.value();
        // The refresh's own result is not looked at: the theme has been written by now, so success
        // is reported even if listing the folder failed.
        self->refreshUserThemes().whenDone(self.data(), [self, theme, done, succeeded](const auto&) mutable {
            if (self)
                self->toast(succeeded(*appTextsOf(self->m_context()), theme), false, true);
            done.complete(theme);
        });
    });
    return done.future();
}

model::Future<std::optional<core::UserTheme>> MasterActions::saveAsTheme(std::optional<QString> name)
{
    using Answer = std::optional<core::UserTheme>;
    const auto session = activeSession();
    const auto masterId = currentMasterId();
    if (!session || !masterId)
        return model::Future<Answer>::ready(std::nullopt);
    // Remembers whether the name was typed by the user. Below, a taken name is asked about only
    // then; a caller that passes a name replaces the theme of that name without a question.
    const bool asked = !name.has_value();
    model::Future<std::optional<QString>> chosen = model::Future<std::optional<QString>>::ready(name);
    if (asked) {
        QWidget* where = mountedContext();
        if (!where)
            return model::Future<Answer>::ready(std::nullopt);
        const auto t = appTextsOf(where);
        const model::Presentation& deck = session->state().current();
        // The dialog opens with the name of the theme the current master uses, or empty when the
        // master or its theme cannot be found.
        QString initial;
        if (const auto master = deck.find<model::Master>(*masterId))
            if (const auto theme = deck.find<model::DeckTheme>(master->themeId()))
                initial = theme->name();
        chosen = showNameDialog(where, t->themeSaveConfirm(), initial, t->themeName(), t->themeSaveTitle(),
                                t->themeSaveMessage());
    }
    QPointer<MasterActions> self(this);
    const QString master = *masterId;
    return chosen.then(this, [self, session, master, asked](const std::optional<QString>& typed) -> model::Future<Answer> {
        if (!self || !typed)
            return model::Future<Answer>::ready(std::nullopt);
        // The name is cleaned before it is compared or saved, so the lookup sees the same text
        // that is written. If nothing is left after cleaning, it counts as a cancel.
        const QString cleaned = core::cleanName(*typed);
        if (cleaned.isEmpty())
            return model::Future<Answer>::ready(std::nullopt);
        return core::UserThemes::list(self->m_workers, self->m_themesFolder)
            .then(self.data(), [self, session, master, asked, cleaned](const std::vector<core::UserTheme>& themes)
                                   -> model::Future<Answer> {
                if (!self)
                    return model::Future<Answer>::ready(std::nullopt);
                // For a typed "Blue" there are three ways on: no such theme saves a new one; keep
                // both saves a new one under the free name; replace saves "Blue" under the
                // existing id. The themes are listed afresh and not taken from m_userThemes, which
                // may be behind the folder.
                const auto existing = core::UserThemes::findByName(themes, cleaned);
                if (!existing || !asked)
                    return self->saveThemeUnder(session, master, cleaned,
                                                existing ? std::optional<QString>(existing->id) : std::nullopt);
                const QString alternative = core::UserThemes::uniqueName(themes, cleaned);
                const QString existingId = existing->id;
                return self->askSameName(cleaned, alternative)
                    .then(self.data(), [self, session, master, cleaned, alternative,
                                        existingId](const std::optional<SameName>& answer) -> model::Future<Answer> {
                        if (!self || !answer)
                            return model::Future<Answer>::ready(std::nullopt);
                        if (*answer == SameName::keepBoth)
                            return self->saveThemeUnder(session, master, alternative, std::nullopt);
                        return self->saveThemeUnder(session, master, cleaned, existingId);
                    });
            });
    });
}

model::Future<std::optional<core::UserTheme>> MasterActions::importTheme(std::optional<QString> path)
{
    using Answer = std::optional<core::UserTheme>;
    QPointer<MasterActions> self(this);
    // Writes the theme and reports through afterThemeWrite. Without a name the choice of one is
    // left to importFile; the picker's way passes the name it has settled on.
    const auto importAs = [self](const QString& file, std::optional<QString> name) -> model::Future<Answer> {
        if (!self)
            return model::Future<Answer>::ready(std::nullopt);
        return self->afterThemeWrite(
            core::UserThemes::importFile(self->m_workers, self.data(), self->m_themesFolder, file, std::move(name)),
            [](const AppLocalizations& t) { return t.notThemeOrTemplate(); },
            [](const AppLocalizations& t, const core::UserTheme& theme) { return t.themeImported(theme.name); });
    };
    // A path from the caller is imported at once, with no look at names already taken and no
    // question, so this way needs no window.
    if (path)
        return importAs(*path, std::nullopt);
    QWidget* where = mountedContext();
    if (!where || !m_files)
        return model::Future<Answer>::ready(std::nullopt);
    return m_files->openFiles(where, {QStringLiteral("otp"), QStringLiteral("odp")}, false)
        .then(this, [self, importAs](const QStringList& files) -> model::Future<Answer> {
            if (!self || files.isEmpty())
                return model::Future<Answer>::ready(std::nullopt);
            const QString file = files.front();
            model::Promise<Answer> done;
            // The name is looked up before anything is written: a taken one is asked about.
            core::UserThemes::readTemplate(self->m_workers, file).whenDone(self.data(), [self, file, importAs, done](
                                                                           const model::Future<core::TemplateContent>& read) mutable {
                if (!self) {
                    done.complete(std::nullopt);
                    return;
                }
                if (read.error()) {
                    self->toast(appTextsOf(self->m_context())->notThemeOrTemplate(), true);
                    done.complete(std::nullopt);
                    return;
                }
                const QString suggested = core::UserThemes::nameFromFile(read.value()->presentation, file);
                core::UserThemes::list(self->m_workers, self->m_themesFolder)
                    .then(self.data(), [self, file, suggested, importAs](const std::vector<core::UserTheme>& themes)
                                           -> model::Future<Answer> {
                        if (!self)
                            return model::Future<Answer>::ready(std::nullopt);
                        // A free name is imported straight away. A taken one is asked about: keep
                        // both imports under the alternative, replace under the suggested name
                        // itself, and cancel ends with none before anything is written.
                        if (!core::UserThemes::findByName(themes, suggested))
                            return importAs(file, suggested);
                        const QString alternative = core::UserThemes::uniqueName(themes, suggested);
                        return self->askSameName(suggested, alternative)
                            .then(self.data(), [file, suggested, alternative,
                                                importAs](const std::optional<SameName>& answer) -> model::Future<Answer> {
                                if (!answer)
                                    return model::Future<Answer>::ready(std::nullopt);
                                return importAs(file, *answer == SameName::keepBoth ? alternative : suggested);
                            });
                    })
                    .whenDone(self.data(), [done](const model::Future<Answer>& result) mutable {
                        done.complete(result.error() ? std::nullopt : result.value().value_or(std::nullopt));
                    });
            });
            return done.future();
        });
}

model::Future<std::optional<QString>> MasterActions::exportUserTheme(const core::UserTheme& theme)
{
    using Answer = std::optional<QString>;
    QWidget* where = mountedContext();
    if (!where || !m_files)
        return model::Future<Answer>::ready(std::nullopt);
    QPointer<MasterActions> self(this);
    // Only the path is copied, since the theme is passed by reference and may be gone when the
    // file dialog closes.
    const QString source = theme.path;
    return m_files->saveFile(where, QStringLiteral("otp"), theme.name, {})
        .then(this, [self, source](const Answer& chosen) -> model::Future<Answer> {
            if (!self || !chosen)
                return model::Future<Answer>::ready(std::nullopt);
            const QString target = *chosen;
            model::Promise<Answer> done;
            core::TemplateFiles::read(self->m_workers, source)
                .then(self.data(), [self, target](const core::TemplateContent& content) {
                    return core::TemplateFiles::write(self->m_workers, content.presentation, target, content.media);
                })
                .whenDone(self.data(), [self, done](const model::Future<core::TemplateWritten>& written) mutable {
                    if (!self) {
                        done.complete(std::nullopt);
                        return;
                    }
                    const auto t = appTextsOf(self->m_context());
                    if (written.error()) {
                        self->toast(t->themeExportFailed(), true);
                        done.complete(std::nullopt);
                        return;
                    }
                    self->toast(t->themeExported(), false, true);
                    done.complete(written.value()->path);
                });
            return done.future();
        });
}

model::Future<bool> MasterActions::applyUserTheme(const core::UserTheme& theme)
{
    const auto session = activeSession();
    if (!session)
        return model::Future<bool>::ready(false);
    QPointer<MasterActions> self(this);
    const core::UserTheme chosen = theme;
    model::Promise<bool> done;
    core::UserThemes::readTemplate(m_workers, theme.path)
        .whenDone(this, [self, session, chosen, done](const model::Future<core::TemplateContent>& read) mutable {
            if (!self) {
                done.complete(false);
                return;
            }
            const auto t = appTextsOf(self->m_context());
            // The read error is thrown again inside the try, so a broken file and a theme that
            // cannot be turned into a bundle or applied end in one place, with one message and
            // false.
            try {
                if (read.error())
                    std::rethrow_exception(read.error());
                const core::TemplateContent content = *read.value();
                // Taken after the file has been read, so edits made in the meantime are part of
                // the deck the theme is applied to.
                const model::Presentation current = session->state().current();
                const core::UserThemeBundle bundle =
                    core::UserThemes::bundle(content.presentation, current, chosen.id, content.media);
                const auto change = core::ReadableTheme::applyTheme(current, bundle.bundle, *self->m_ids);
                if (!change) {
                    done.complete(false);
                    return;
                }
                // The bytes go in before the change, so the media the new theme refers to is
                // already in the session when the document starts to use it.
                for (const auto& entry : bundle.mediaBytes)
                    (void)session->addMedia(entry.first, entry.second);
                const bool applied = self->apply(session, change);
                if (applied)
                    self->toast(t->themeApplied(chosen.name), false, true);
                done.complete(applied);
            } catch (const std::exception&) {
                self->toast(t->notThemeOrTemplate(), true);
                done.complete(false);
            }
        });
    return done.future();
}

model::Future<bool> MasterActions::deleteUserTheme(const core::UserTheme& theme, bool confirmed)
{
    QPointer<MasterActions> self(this);
    // Copied because the continuation may outlive the caller's reference, for example one into the
    // list that refreshUserThemes replaces.
    const core::UserTheme chosen = theme;
    const auto remove = [self, chosen](bool yes) -> model::Future<bool> {
        if (!self || !yes)
            return model::Future<bool>::ready(false);
        // The list is refreshed whether or not the removal worked, so it matches the folder in
        // both cases. Only a real removal is announced, and its result is what the future
        // delivers.
        const bool deleted = core::UserThemes::remove(chosen);
        return self->refreshUserThemes().then(self.data(), [self, chosen, deleted](const std::vector<core::UserTheme>&) {
            if (self && deleted)
                self->toast(appTextsOf(self->m_context())->themeDeleted(chosen.name), false, true);
            return deleted;
        });
    };
    if (confirmed)
        return remove(true);
    QWidget* where = mountedContext();
    if (!where)
        return model::Future<bool>::ready(false);
    const auto t = appTextsOf(where);
    return ux::UxConfirmDialog::show(where, t->themeDeleteTitle(theme.name), t->themeDeleteMessage(), t->deleteAction())
        .then(this, remove);
}

// Works in two stages: first the bytes of the deck's media items are collected, then the template
// is written from them. A path from the caller skips the file dialog, otherwise the name offered
// is the document's own without its extension.
model::Future<std::optional<QString>> MasterActions::saveAsTemplate(std::optional<QString> path)
{
    using Answer = std::optional<QString>;
    std::shared_ptr<core::DocumentSession> session = activeSession();
    if (!session)
        return model::Future<Answer>::ready(std::nullopt);
    model::Future<Answer> destination = model::Future<Answer>::ready(path);
    if (!path) {
        QWidget* where = m_context ? m_context() : nullptr;
        if (!where || !m_files)
            return model::Future<Answer>::ready(std::nullopt);
        destination = m_files->saveFile(where, QStringLiteral("otp"), templateNameFor(*appTextsOf(where), session->path()),
                                        {}, folderOf(session->path()));
    }
    QPointer<MasterActions> self(this);
    return destination.then(this, [self, session](const Answer& chosen) -> model::Future<Answer> {
        if (!chosen || !self)
            return model::Future<Answer>::ready(std::nullopt);
        // Media list and written file come from this one copy. Reading the state again later could
        // write a deck whose new pictures have no bytes.
        const model::Presentation presentation = session->state().current();
        // Every media item's bytes; one that cannot be read is left out.
        auto bytes = std::make_shared<formats::MediaMap>();
        std::vector<model::Future<std::optional<QByteArray>>> reads;
        std::vector<QString> ids;
        presentation.store().forEach([&](const QString& id, const model::EntityRef& entity) {
            // Both lists grow together, so reads[i] belongs to ids[i]; the loop below depends on
            // that.
            if (entity && entity->kind() == model::EntityKind::mediaItem) {
                ids.push_back(id);
                reads.push_back(session->mediaBytes(static_cast<const model::MediaItem&>(*entity)));
            }
        });
        model::Promise<Answer> written;
        // Set to the full number before any callback is attached, so a read that is already done
        // cannot bring it to zero too early. With three reads it goes 3, 2, 1, 0 and the last one
        // starts the write. It is a plain counter, so the callbacks have to run on one thread.
        auto pending = std::make_shared<size_t>(reads.size());
        const QString target = *chosen;
        const QString owner = session->id();
        auto write = [self, presentation, bytes, target, owner, written]() mutable {
            if (!self) {
                written.complete(std::nullopt);
                return;
            }
            core::TemplateFiles::write(self->m_workers, presentation, target, *bytes, std::nullopt, owner)
                .whenDone(self.data(), [self, written](const model::Future<core::TemplateWritten>& done) mutable {
                    if (!self) {
                        written.complete(std::nullopt);
                        return;
                    }
                    const auto t = appTextsOf(self->m_context());
                    if (done.error()) {
                        self->toast(t->templateSaveFailed(), true);
                        written.complete(std::nullopt);
                        return;
                    }
                    const core::TemplateWritten result = *done.value();
                    // Omissions do not make the save a failure: with two losses the toast still
                    // reports success and names the number 2.
                    self->toast(result.losses.empty() ? t->templateSaved()
                                                      : t->templateSavedWithOmissions(int(result.losses.size())),
                                false, true);
                    written.complete(result.path);
                });
        };
        // With no media there is no callback to count down, so the write has to be started here or
        // the future would never complete.
        if (reads.empty()) {
            write();
            return written.future();
        }
        for (size_t i = 0; i < reads.size(); ++i) {
            const QString id = ids[i];
            reads[i].whenDone(self.data(), [bytes, id, pending, write](const model::Future<std::optional<QByteArray>>& f) mutable {
                // Three things can be missing: the read failed, it has no value, or the value
                // holds no bytes. The item is then skipped, but the countdown below still runs,
                // since the write would otherwise wait for ever.
                if (!f.error() && f.value() && *f.value())
                    (*bytes)[id] = **f.value();
                if (--*pending == 0)
                    write();
            });
        }
        return written.future();
    });
}

} // namespace pellavo::desktop
