/*
 * Puts the main window together and connects it to the services it is given. Commands from the
 * menus, the keys and the workspace meet in run(), which passes them to the object that carries
 * them out. State flows the other way: a new workspace state refreshes the menus, moves a show
 * that waits for its editor forward and offers recovery copies. The services are plain pointers
 * owned elsewhere and many may be null, which switches off what depends on them. The build steps
 * depend on their order, and the destructor takes back the callbacks left with the services before
 * the workspace goes.
 */
#include "desktop/app/pellavo_window.h"

#include "desktop/app/focus_leaving.h"

#include "core/app/document_images.h"
#include "core/app/workspace/workspace_bloc.h"
#include "core/app/workspace/workspace_events.h"
#include "core/app/workspace/workspace_state.h"
#include "core/app/workspace_tab_parts.h"
#include "core/documents/document_session.h"
#include "core/master_edit/user_themes.h"
#include "core/themes/app_themes.h"
#include "core/documents/recents_store.h"
#include "core/presentation/stage_copy.h"
#include "desktop/app/app_menus.h"
#include "desktop/app/app_shortcuts.h"
#include "desktop/app/desktop_documents.h"
#include "desktop/app/editing_routes.h"
#include "desktop/app/heavy_paths_repaint.h"
#include "desktop/app/info_dialogs.h"
#include "desktop/features/master/master_actions.h"
#include "desktop/features/themes/theme_actions.h"
#include "desktop/app/settings_dialog.h"
#include "desktop/app/start_view.h"
#include "desktop/app/tab_editor.h"
#include "desktop/app/workspace_commands.h"
#include "desktop/app/workspace_view.h"
#include "desktop/app/workspace_view_options.h"
#include "desktop/features/charts/chart_commands.h"
#include "desktop/features/diagrams/diagram_commands.h"
#include "desktop/features/presenter/desktop_presenter.h"
#include "desktop/features/presenter/presentation_view.h"
#include "desktop/features/presenter_windows/dual_screens.h"
#include "desktop/features/a11y_check/accessibility_check_dialog.h"
#include "desktop/features/animations_panel/animation_preview_layer.h"
#include "desktop/features/animations_panel/animations_controller.h"
#include "desktop/features/canvas_area/undo_routing.h"
#include "desktop/features/export/export_commands.h"
#include "desktop/features/media/media_commands.h"
#include "desktop/features/media/media_options_dialog.h"
#include "desktop/features/tables/table_insert_picker.h"
#include "desktop/features/pdf_import/pdf_import_commands.h"
#include "desktop/features/properties/object_actions.h"
#include "desktop/features/slide_panel/slide_dialogs.h"
#include "desktop/features/transitions/transition_panel.h"
#include "desktop/features/shapes_images/shapes_images_commands.h"
#include "desktop/features/slide_panel/slide_menus.h"
#include "desktop/features/slide_panel/slide_panel_controller.h"
#include "desktop/l10n/generated/app_localizations.h"
#include "desktop/shared/app_links.h"
#include "desktop/shared/app_texts.h"
#include "desktop/shared/language_follower.h"
#include "engine/editor/editor_controller.h"
#include "engine/stage/presentation_state.h"
#include "engine/text_edit/slide_text_editing.h"
#include "engine/text_edit/text_edit_session.h"
#include "engine/text_edit/text_format_commands.h"
#include "model/document/document_root.h"
#include "model/document/document_state.h"
#include "model/document/presentation.h"
#include "ux_kit/toasts/ux_toast.h"
#include "model/document/slide.h"
#include "ox_kit/base/overlay_host.h"
#include "ox_kit/theme/ox_theme.h"
#include "render/frames/after_paints.h"
#include "render/frames/frame_clock.h"
#include "ux_kit/dialogs/ux_dialog.h"
#include "ux_kit/dialogs/ux_progress_dialog.h"
#include "ux_kit/menu/ux_menu_bar.h"
#include "ux_kit/shortcuts/ux_key_dispatcher.h"
#include "ux_kit/shortcuts/ux_shortcuts.h"
#include "ux_kit/shortcuts/ux_shortcuts_help.h"
#include "ux_kit/window/ux_close_guard.h"
#include "ux_kit/window/ux_window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <map>
#include <thread>
#include <unistd.h>

namespace pellavo::desktop {

// What the menus show of the workspace: each tab's name and whether it can be
// edited, the active tab, the recent files. The save state and the unsaved mark,
// which the first edit, an undo back to the saved point and every save change,
// show in the tab strip only.
struct MenuWorkspace {
    // A copy of the tab values that decide what the menus say. A value that the menus come to show
    // must be copied here too, or a change of it alone would not lead to a rebuild.
    struct Tab {
        QString id;
        std::optional<QString> path;
        std::optional<QString> title;
        std::optional<QString> recoveredTitle;
        bool recoveredInPlace = false;
        int untitledNumber = 0;
        bool opening = false;
        // Keeps whether there is a problem, not which one, so a change from one problem to another
        // does not count as a change of the menus.
        bool openFailed = false;
        bool operator==(const Tab&) const = default;
    };
    std::vector<Tab> tabs;
    std::optional<QString> activeId;
    QList<core::RecentDocument> recents;

    // The defaulted comparison covers all fields, so a field added later takes part in it without
    // further work.
    bool operator==(const MenuWorkspace&) const = default;

    // Takes the snapshot that followMenus() compares. Without a recents store the list stays empty
    // and the comparison rests on the tabs alone.
    static MenuWorkspace of(const core::WorkspaceState& state, core::RecentsStore* recents)
    {
        MenuWorkspace out;
        for (const core::WorkspaceTab& tab : state.tabs)
            out.tabs.push_back({tab.id, tab.path, tab.title, tab.recoveredTitle, tab.recoveredInPlace,
                                tab.untitledNumber, tab.opening, tab.openProblem.has_value()});
        out.activeId = state.activeId;
        // The menu shows the order and the files, not when each was opened: a
        // save, which only moves its file's time, rebuilds no menu.
        if (recents)
            for (core::RecentDocument entry : recents->entries()) {
                entry.opened = {};
                out.recents.push_back(std::move(entry));
            }
        return out;
    }
};

// A callback given here takes the place of the timed end of the process: arm() then calls it and
// starts no thread.
ExitTimer::ExitTimer(End end) : m_end(std::move(end)) {}

// Acts on the first call only; later calls return at once, so there is never a second thread or a
// second call of the callback. With a callback there is no delay.
void ExitTimer::arm()
{
    if (m_armed)
        return;
    m_armed = true;
    if (m_end) {
        m_end();
        return;
    }
    // A thread of its own does not depend on the event loop, so the process ends even when the
    // loop is blocked or has already stopped. _exit() runs no destructors and no exit handlers:
    // anything that has to reach the disk must be done within the delay. The thread is detached
    // because nothing waits for it.
    std::thread([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(kDelayMs));
        ::_exit(0);
    }).detach();
}

// The order matters. The workspace step creates the commands, the view options and the workspace
// view that the later steps use, and the menu bar must exist before anything rebuilds its model.
// The listeners are attached after the building, because their callbacks reach all of these parts.
PellavoWindow::PellavoWindow(Services services, QWidget* parent)
    : QWidget(parent)
    , m_services(services)
{
    setObjectName(QStringLiteral("pellavo-window-view"));
    m_heavyPathsRepaint = std::make_unique<HeavyPathsRepaint>();
    buildWorkspace();
    buildMasterAndThemeActions();
    buildExports();
    buildMenuBar();
    if (m_services.bloc)
        m_stateListener = m_services.bloc->listen(
            [this](const std::shared_ptr<const core::WorkspaceState>& state) { followWorkspace(*state); });
    // A save remembers its file after the workspace showed it saved: no state follows.
    if (m_services.recents && m_services.bloc)
        m_recentsListener = m_services.recents->changes().addListener([this] { followMenus(*m_services.bloc->state()); });
    connect(m_options, &WorkspaceViewOptions::changed, this, [this] { rebuildMenus(); });
    followLanguage(this, [this] { rebuildMenus(); });
    // The first menus are built directly, without waiting for a state or a paint. No snapshot has
    // been taken yet at this point, so the first state to arrive counts as a change in any case.
    rebuildMenus();
    followServices();
}

void PellavoWindow::buildWorkspace()
{
    const Services& services = m_services;
    // Created first, since the start view and the workspace view both work through it. The context
    // callback gives no widget while the window is hidden, which tells the commands that there is
    // no place for a dialog.
    m_commands = new WorkspaceCommands(services.bloc, services.fileDialogs, services.prompts, services.toasts,
                                       [this]() -> QWidget* { return isVisible() ? this : nullptr; }, this);
    m_commands->setThemes(services.themes);
    m_options = new WorkspaceViewOptions(services.layout, services.windowPrefs, this);
    StartActions actions;
    actions.newPresentation = [this](model::SlideSize size) { m_commands->newPresentation(size); };
    actions.open = [this] { (void)m_commands->open(); };
    actions.openRecent = [this](const core::RecentDocument& recent) { (void)m_commands->openRecent(recent); };
    m_start = new StartView(services.recents, std::move(actions));
    m_workspace = new WorkspaceView(services.bloc, m_commands, m_start, nullptr, m_options);
    // Without a clipboard there are no object services, and menuRecords() then leaves out the
    // object menus altogether. The workspace only borrows the pointer; this window owns the
    // object, which is why the destructor deletes the workspace early.
    if (services.clipboard) {
        m_objectServices = std::make_unique<ObjectServices>(services.clipboard, services.fileDialogs, services.toasts);
        m_objectServices->mediaOptions = showMediaOptionsDialog;
        m_workspace->shared().objectServices = m_objectServices.get();
    }
    m_workspace->shared().toasts = services.toasts;
    m_workspace->shared().links = services.links;
    m_workspace->shared().storeFontSubstitutes = services.storeFontSubstitutes;
}

void PellavoWindow::buildMasterAndThemeActions()
{
    const Services& services = m_services;
    // The workspace is held by a guarded pointer because the destructor deletes it by hand, while
    // the master actions, a child of the window, go later with the other children.
    m_masters = new MasterActions([workspace = QPointer<WorkspaceView>(m_workspace)]() -> DocumentTab* {
        return workspace ? workspace->activeEditor() : nullptr;
    }, services.fileDialogs, services.toasts,
                                  [this]() -> QWidget* { return isVisible() ? this : nullptr; }, services.themesFolder,
                                  this);
    m_workspace->shared().masterActions = m_masters;
    // The saved themes are listed in the menus, so a change of that list needs new menus although
    // no workspace state follows from it.
    m_masterThemesListener = m_masters->userThemes().addListener([this] { rebuildMenus(); });
    // Started after the listener above is in place, so that the list it brings can reach the
    // menus. Without a folder there is nothing to load.
    if (!services.themesFolder.isEmpty())
        (void)m_masters->refreshUserThemes();
    WorkspaceView* view = m_workspace;
    const auto themes = services.themes;
    // The actions open their dialogs only while the window shows.
    m_themeActions = new ThemeActions(
        services.bloc, [this]() -> QWidget* { return this; }, [themes] { return themes; },
        [view]() -> std::optional<ActiveThemeContext> {
            TabEditor* tab = view->activeEditor();
            // No tab, or a tab without a master controller, means that there is no document a
            // theme could apply to.
            if (!tab || !tab->parts().master())
                return std::nullopt;
            // Hands out pointers into the tab's session and master controller, not copies, so the
            // context holds good only as long as that tab does.
            return ActiveThemeContext{&tab->session().state(), &tab->parts().master()->slideId()};
        },
        this);
    m_workspace->shared().run = [this](AppCommand command) { run(command); };
}

void PellavoWindow::buildExports()
{
    // The callbacks look up the active tab when an export asks, not when they are set here, so one
    // export object serves whichever tab is in front.
    ExportCommands::Services exports;
    exports.activeSession = [this]() -> std::shared_ptr<core::DocumentSession> {
        TabEditor* tab = m_workspace->activeEditor();
        return tab ? tab->sharedSession() : nullptr;
    };
    exports.fileDialogs = m_services.fileDialogs;
    exports.printPort = m_services.printPort;
    exports.revealer = m_services.revealer;
    exports.context = [this]() -> QWidget* { return isVisible() ? this : nullptr; };
    exports.toasts = m_services.toasts;
    exports.currentSlide = [this]() -> std::optional<QString> {
        TabEditor* tab = m_workspace->activeEditor();
        return tab ? tab->slides().currentSlideId() : std::nullopt;
    };
    exports.selectedSlides = [this] {
        std::set<QString> ids;
        // The ids end up in a set, which drops the order of the selection: the set tells which
        // slides are selected, not how they follow each other.
        if (TabEditor* tab = m_workspace->activeEditor())
            for (const QString& id : tab->slides().selection().selectedInOrder())
                ids.insert(id);
        return ids;
    };
    m_exports = std::make_unique<ExportCommands>(std::move(exports));
    m_workspace->shared().presentExtras = [this] { return presentMenuExtras(); };
    // The second way for a waiting show to start. A state can arrive before the workspace has put
    // the editor up, and then followWaitingShow() finds none; this call comes when the editor is
    // there. A request without a tab id does not match any id.
    m_workspace->onEditorShown = [this](const QString& tabId) {
        if (m_waitingShow && m_waitingShow->tabId == tabId)
            startWaitingShowSoon();
    };
}

void PellavoWindow::buildMenuBar()
{
    // The window's keys go to one scope around the content, the menu bar around both.
    m_shortcuts = new ux::UxShortcuts(m_workspace);
    const ox::OxTargetPlatform platform = ox::targetPlatformOf(this, false);
    m_shortcuts->setBindings(AppShortcuts::scopeBindings(platform),
                             AppShortcuts::actions([this](AppCommand command) { run(command); }));
    // Focus that a closed dialog or menu, or a tab that went, leaves nowhere comes
    // back to the active tab's editor.
    m_shortcuts->setFocusHome([this]() -> QWidget* {
        TabEditor* tab = m_workspace ? m_workspace->activeEditor() : nullptr;
        return tab ? tab->focusTarget() : nullptr;
    });
    m_menuBar = new ux::UxMenuBar({}, m_shortcuts, this);
    m_menuBar->setObjectName(QStringLiteral("menu-bar"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_menuBar);
    // F10 opens the first menu where the platform does not do it by itself.
    if (!ox::isApplePlatform(platform)) {
        m_f10 = ux::UxKeyDispatcher::instance().addMatcher(this, [this](const QKeyEvent& event) {
            // With a modifier held the key is not taken, so combinations such as Shift+F10 stay
            // free for others.
            if (event.key() != Qt::Key_F10 || (event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier
                                                                    | Qt::AltModifier | Qt::MetaModifier)))
                return false;
            // The menu opens on the first press only. The release and the repeats of a held key
            // open nothing, but they are still reported as handled, so they do not travel on to
            // the content.
            if (event.type() == QEvent::KeyPress && !event.isAutoRepeat())
                m_menuBar->openMenu(0, true);
            return true;
        });
    }
}

// Rebuilds the menus only if something they show has changed, and not before the next paint. If
// three differing states come before that paint, the first schedules the rebuild, the other two
// just replace the snapshot, and one rebuild runs.
void PellavoWindow::followMenus(const core::WorkspaceState& state)
{
    MenuWorkspace shown = MenuWorkspace::of(state, m_services.recents);
    // No snapshot yet counts as changed. The snapshot serves for comparing only: rebuildMenus()
    // reads the workspace again, so it shows the newest state and not the one that scheduled it.
    const bool menusChanged = !m_menuWorkspace || *m_menuWorkspace != shown;
    if (menusChanged)
        m_menuWorkspace = std::make_unique<MenuWorkspace>(std::move(shown));
    if (menusChanged && !m_menusPending) {
        m_menusPending = true;
        render::runAfterPaints(this, [this] {
            // Cleared before the rebuild, so a change that arrives from then on can schedule the
            // next one instead of being taken as already covered.
            m_menusPending = false;
            rebuildMenus();
        });
    }
}

void PellavoWindow::followWorkspace(const core::WorkspaceState& state)
{
    // An edit changes the state too (the dirty mark, the save state), which the
    // menus do not show; what they show they follow once the edit is on
    // screen, once however many states came.
    followMenus(state);
    if (m_waitingShow)
        followWaitingShow(state);
    m_commands->noticeRecoveryTrouble(state);
    // Recovery copies are offered once the window has been drawn.
    if (state.ready && !state.offers.empty() && !m_commands->reviewingRecoveries()) {
        // The callback runs after a later frame, by which time the window may be gone.
        QPointer<PellavoWindow> self = this;
        render::FrameClock::shared().addPostFrameCallback([self] {
            if (self)
                (void)self->m_commands->reviewRecoveries();
        });
        // The callback waits for a frame to be drawn; asking for one brings it about even when
        // nothing on screen needs painting.
        render::FrameClock::shared().requestFrame();
    }
}

void PellavoWindow::followServices()
{
    const Services& services = m_services;
    // The guard asks this handler before the program may end, and the commands give the answer.
    // The handler captures the window, so the destructor has to remove it.
    if (services.guard)
        m_handler = services.guard->addHandler([this] { return m_commands->askBeforeExit(); });
    if (services.documents) {
        // Files handed to the program from outside open in this window until the destructor puts
        // an empty opener in its place.
        services.documents->installOpener([this](const QStringList& paths) { (void)m_commands->openFiles(paths); });
    }
    // The displays appear as choices in the menus, so plugging one in or out calls for new ones.
    if (services.dualScreens)
        m_displaysListener = services.dualScreens->displays().addListener([this] { rebuildMenus(); });
    if (services.presenter) {
        DesktopPresenter* presenter = services.presenter;
        // The commands get both the value to listen to and a way to ask at any moment whether a
        // show is running; a run that is not null means yes.
        m_commands->watchShows(&presenter->run(), [presenter] { return presenter->run().value() != nullptr; });
    }
    if (services.presenter && services.presentationSettings)
        m_runListener = services.presenter->run().addListener([this] { followShow(); });
    // Leaving the program is when autosave catches up; coming back, when files
    // changed meanwhile are noticed.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        // Every state other than active counts as leaving, whether the program is merely inactive,
        // hidden or suspended.
        if (state == Qt::ApplicationActive) {
            m_commands->checkDiskChange();
            return;
        }
        if (m_services.bloc)
            m_services.bloc->add(std::make_shared<core::WorkspaceWindowBlurred>());
    });
    // Under X the leave is told by the server itself, before Qt makes the
    // application inactive: the copy starts at once.
    m_focusLeaving = std::make_unique<FocusLeaving>([this] {
        // The same event as for the change of the application state, so one leave can post it
        // twice: first from here, then when Qt follows.
        if (m_services.bloc)
            m_services.bloc->add(std::make_shared<core::WorkspaceWindowBlurred>());
    });
}

// Called when a show begins and when it ends; a null run means the end. The old view goes in both
// cases, so two views never lie over the window and none is left reading a finished run.
void PellavoWindow::followShow()
{
    PresenterRun* run = m_services.presenter->run().value();
    delete m_presentation; // before the run it reads goes
    m_presentation = nullptr;
    // The show covers the window: a message meant for the editor waits
    // until it ends rather than showing to the audience.
    if (m_services.toasts)
        m_services.toasts->setWithheld(run != nullptr);
    // At the end of a show the work is done here: the view is gone and the withheld messages are
    // free again.
    if (!run)
        return;
    // The view is a plain child outside the layout, so it is sized by hand to cover the menu bar
    // as well, raised above its siblings and given the focus, which sends the keys to the show
    // rather than to the editor beneath.
    m_presentation = new PresentationView(*run, *m_services.presentationSettings, this);
    m_presentation->setGeometry(rect());
    m_presentation->show();
    m_presentation->raise();
    m_presentation->setFocus();
}

// The services are not owned here and keep callbacks that capture this window. These are taken
// back while the members they use still exist; a callback left behind would run on a deleted
// window.
PellavoWindow::~PellavoWindow()
{
    if (m_f10)
        ux::UxKeyDispatcher::instance().remove(m_f10);
    if (m_services.bloc)
        m_services.bloc->unlisten(m_stateListener);
    if (m_recentsListener)
        m_services.recents->changes().removeListener(m_recentsListener);
    if (m_services.presenter)
        m_services.presenter->run().removeListener(m_runListener);
    if (m_services.dualScreens)
        m_services.dualScreens->displays().removeListener(m_displaysListener);
    m_masters->userThemes().removeListener(m_masterThemesListener);
    delete m_presentation;
    if (m_services.guard)
        m_services.guard->removeHandler(m_handler);
    // The empty opener replaces the one that captures this window, so files that arrive later do
    // not reach it.
    if (m_services.documents)
        m_services.documents->installOpener({});
    // The tabs listen to the object services this window owns: they go while those
    // still stand, not with the widget's children after the members.
    delete m_workspace;
    m_workspace = nullptr;
}

// False means that no dialog was opened: the window is hidden, or one of the two services the
// dialog cannot do without is missing. The toasts and the presentation settings are passed on as
// they are, null included. The number must be a value of SettingsSectionId, as it is cast without
// a check.
bool PellavoWindow::showSettings(int initialSection)
{
    if (!isVisible() || !m_services.appearance || !m_services.documentSettings)
        return false;
    SettingsDialog::Services settings;
    settings.appearance = m_services.appearance;
    settings.documents = m_services.documentSettings;
    settings.toasts = m_services.toasts;
    settings.presentation = m_services.presentationSettings;
    QPointer<PellavoWindow> self = this;
    settings.more = [self]() -> QWidget* {
        // The dialog asks for this section later and expects a widget, so a window that has gone
        // yields an empty one rather than null.
        if (!self)
            return new QWidget;
        return new MoreSection(feedbackActions(self, self->m_services.links, self->m_services.toasts), self);
    };
    return SettingsDialog::show(this, settings, SettingsSectionId(initialSection));
}

// The presentation view is not in the layout, so nothing else makes it follow the window's size.
void PellavoWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_presentation)
        m_presentation->setGeometry(rect());
}

// Starts the show only if the active tab already has its editor. False says that nothing was
// started, and presentOrWait() then decides whether waiting for the editor makes sense.
bool PellavoWindow::presentActiveTab(bool fromCurrent, bool presenterView)
{
    if (!m_services.presenter || !m_services.bloc || !isVisible())
        return false;
    // Kept in a local because the tab pointer below points into this state. It is read again after
    // the show has started, when the workspace may already have moved on to a newer state.
    const auto state = m_services.bloc->state();
    const core::WorkspaceTab* tab = state ? state->activeTab() : nullptr;
    TabEditor* editor = tab ? m_workspace->editorOf(tab->id) : nullptr;
    if (!editor)
        return false;
    core::WorkspaceTabParts& parts = editor->parts();
    ShowRequest show;
    // Without this the starting point keeps its default, which is how a show from the beginning is
    // asked for.
    if (fromCurrent)
        show.from.slideId = editor->slides().currentSlideId();
    show.presenterView = presenterView;
    render::SlideImagesResolver& resolver = parts.images().resolver();
    show.images = [&resolver](const QString& id, double w, double h) { return resolver(id, w, h); };
    // The show plays the deck's audio and video from their bytes.
    show.mediaBytes = [session = editor->sharedSession()](const model::MediaItem& item) {
        return session->mediaBytes(item);
    };
    // The audience plays the open document as it stands, saved or not.
    const std::weak_ptr<core::DocumentSession> session = editor->sharedSession();
    QPointer<PellavoWindow> self = this;
    // Holds the document weakly, unlike the media callback above, so this callback alone does not
    // keep a closed document alive. If the document or the window has gone, the caller still gets
    // its answer: none.
    show.stageCopy = [session, self](const QString& folder, std::function<void(std::optional<QString>)> done) {
        const std::shared_ptr<core::DocumentSession> open = session.lock();
        if (!open || !self) {
            done(std::nullopt);
            return;
        }
        // The result is an optional inside an optional. A failed copy has no outer value and a
        // copy without a path has no inner one; both reach the caller as none.
        core::stageCopy(open, folder, self).whenDone(self, [done](const model::Future<std::optional<QString>>& copy) {
            done(copy.value().value_or(std::nullopt));
        });
    };
    PresenterRun* run = m_services.presenter->startShow(parts.renderer(), ox::targetPlatformOf(this, false),
                                                        parts.editor().document().current(), std::move(show));
    if (!run)
        return false;
    // The editor comes back on the slide the show ended on (the last one shown when
    // it ended on the end screen), where the presenter left off.
    const QString tabId = tab->id;
    run->session().onDone([self, run, tabId] {
        // Without slides there is nothing to go back to. The check also protects the clamp below,
        // whose upper bound would be -1 for an empty list.
        const engine::PresentationState& state = run->session().state();
        if (!self || !state.slideIds || state.slideIds->isEmpty())
            return;
        // Keeps the index within the list: in a show of 10 slides an index of 10 becomes 9, the
        // last slide, and a negative one becomes 0.
        const QString slideId = state.slideIds->at(std::clamp(state.index, 0, int(state.slideIds->size()) - 1));
        // The editor is looked up again by its tab's id, since the tab may have been closed during
        // the show, and the slide is checked because it may have been deleted from the document
        // meanwhile.
        if (TabEditor* editor = self->m_workspace->editorOf(tabId);
            editor && editor->slides().slideIds().contains(slideId))
            editor->slides().goTo(slideId);
    });
    return true;
}

void PellavoWindow::presentOrWait(bool fromCurrent, bool presenterView)
{
    // A new request replaces an older one that still waits, so at most one show can start from the
    // waiting.
    m_waitingShow.reset();
    if (presentActiveTab(fromCurrent, presenterView) || !m_services.presenter || !m_services.bloc || !isVisible())
        return;
    // The key is not lost while the deck opens: the show waits for its editor.
    const core::WorkspaceTab* tab = m_services.bloc->state()->activeTab();
    // Tells whether an editor can still be expected. With an active tab that means: no problem, no
    // editor yet, and either the file is being opened or its session already exists. An editor
    // that is there but did not start a show gives no reason to wait. Without a tab, it depends on
    // whether the commands are opening something.
    const bool coming = tab ? !tab->openProblem && !m_workspace->editorOf(tab->id)
                                  && (tab->opening || m_services.bloc->sessionFor(tab->id))
                            : m_commands->opening();
    // Without a tab the id stays empty; followWaitingShow() fills it in once the open has made its
    // tab.
    if (coming)
        m_waitingShow = WaitingShow{tab ? std::optional(tab->id) : std::nullopt, fromCurrent, presenterView};
}

// Expects a waiting show, which the caller has tested. It either ties the request to a tab, keeps
// it, drops it or gets it started, depending on the state that has just arrived.
void PellavoWindow::followWaitingShow(const core::WorkspaceState& state)
{
    const core::WorkspaceTab* active = state.activeTab();
    // Asked for before the open began: the show is of the tab that open makes.
    if (!m_waitingShow->tabId && active)
        m_waitingShow->tabId = active->id;
    // Still no tab: the request lives on while an open is under way and is dropped once it has
    // ended without making one, as when nothing was picked.
    if (!m_waitingShow->tabId) {
        if (!m_commands->opening())
            m_waitingShow.reset();
        return;
    }
    // The request belongs to one tab. If another tab comes to the front, the tab closes or its
    // file fails to open, the show is given up rather than started later by surprise.
    if (!active || active->id != *m_waitingShow->tabId || active->openProblem) {
        m_waitingShow.reset();
        return;
    }
    // The editor may be up already when the state arrives; if it is not, the workspace reports it
    // through onEditorShown.
    if (m_workspace->editorOf(active->id))
        startWaitingShowSoon();
}

void PellavoWindow::startWaitingShowSoon()
{
    // In a turn of its own, not inside the workspace's update that put the editor up.
    QTimer::singleShot(0, this, [this] {
        // Everything is tested again because time has passed since the call. Several states and
        // the editor's own notice can each schedule this; the first turn that starts the show
        // clears the request, and the others end here.
        if (!m_waitingShow || !m_waitingShow->tabId || !m_services.bloc)
            return;
        const core::WorkspaceTab* active = m_services.bloc->state()->activeTab();
        if (!active || active->id != *m_waitingShow->tabId || !m_workspace->editorOf(active->id))
            return;
        // Copied before the reset, which destroys the stored request; the copy is still needed for
        // the start below.
        const WaitingShow show = *m_waitingShow;
        m_waitingShow.reset();
        // Not above a dialog that came up meanwhile: the show is let go, as the key
        // itself would have been with the dialog up.
        if (canRun(AppCommand::presentFromStart))
            (void)presentActiveTab(show.fromCurrent, show.presenterView);
    });
}

void PellavoWindow::exitApproved()
{
    // Approval may come more than once; the timer takes the first and ignores the rest.
    m_exit.arm();
}

// Says whether a command may run now. Quitting is allowed even above an open dialog. While the
// top-level window is hidden there is no dialog over it to respect, so everything is allowed;
// otherwise any open overlay holds the command back.
bool PellavoWindow::canRun(AppCommand command) const
{
    if (command == AppCommand::quit || !window() || !window()->isVisible())
        return true;
    // The host is looked up through a widget that is not const; the cast serves this lookup and
    // changes nothing in the window.
    return ox::OverlayHost::of(const_cast<PellavoWindow*>(this))->current() == nullptr;
}

void PellavoWindow::run(AppCommand command)
{
    using C = AppCommand;
    // The one gate for keys, menu entries and the workspace's own controls alike, so a command
    // cannot change the document behind an open dialog.
    if (!canRun(command))
        return;
    TabEditor* tab = m_workspace->activeEditor();
    const ox::OxTargetPlatform platform = ox::targetPlatformOf(this, false);
    switch (command) {
    // The two numbers give a slide in the ratio 16:9, since 6858000 × 16 / 9 = 12192000.
    case C::newPresentation: m_commands->newPresentation(model::SlideSize{12192000, 6858000}); return;
    case C::open: (void)m_commands->open(); return;
    case C::save: (void)m_commands->save(); return;
    case C::saveAs: (void)m_commands->saveAs(); return;
    case C::duplicatePresentation: (void)m_commands->duplicate(); return;
    case C::properties: (void)m_commands->properties(); return;
    case C::settings: (void)showSettings(static_cast<int>(SettingsSectionId::appearance)); return;
    case C::closeWindow:
        // Works from the inside out: while there are tabs the command closes the active one, and
        // only with none left does it close the window.
        if (!m_services.bloc || m_services.bloc->state()->tabs.empty()) {
            if (m_services.window)
                m_services.window->close();
        } else {
            (void)m_commands->closeTab();
        }
        return;
    case C::quit: quit(); return;
    case C::undo: runUndo(false); return;
    case C::redo: runUndo(true); return;
    case C::newSlide:
    case C::duplicateSlide:
    case C::deleteSlide:
    case C::toggleHideSlide: runSlideCommand(command); return;
    case C::slideTransition:
    case C::slideSize:
    case C::goToSlide: runSlideDialog(command); return;
    case C::toggleSlidePanel: m_options->toggleSlidePanel(); return;
    case C::toggleNotes: m_options->toggleNotes(); return;
    case C::focusMode: m_options->toggleFocusMode(); return;
    case C::slideSorter: toggleSorter(); return;
    case C::toggleRulers:
    case C::toggleGuides:
    case C::toggleGrid:
    case C::zoomIn:
    case C::zoomOut:
    case C::fitSlide:
    case C::actualSize: {
        // Turns the window's command into the editor's. The case labels above and this table must
        // name the same commands, as at() throws for one that is missing here. The table is built
        // once, on first use.
        static const std::map<C, engine::EditorCommand> editorCommands{
            {C::toggleRulers, engine::EditorCommand::toggleRulers}, {C::toggleGuides, engine::EditorCommand::toggleGuides},
            {C::toggleGrid, engine::EditorCommand::toggleGrid},     {C::zoomIn, engine::EditorCommand::zoomIn},
            {C::zoomOut, engine::EditorCommand::zoomOut},           {C::fitSlide, engine::EditorCommand::fitSlide},
            {C::actualSize, engine::EditorCommand::actualSize}};
        if (tab)
            (void)tab->controller().run(editorCommands.at(command));
        return;
    }
    case C::slideMaster: (void)m_masters->toggleMasterView(); return;
    case C::saveAsTemplate: (void)m_masters->saveAsTemplate(); return;
    case C::headerFooter: (void)m_masters->headerFooter(); return;
    case C::editTheme: (void)m_masters->openThemeEditor(); return;
    case C::saveTheme: (void)m_masters->saveAsTheme(); return;
    case C::importTheme: (void)m_masters->importTheme(); return;
    case C::newFromGallery: (void)m_themeActions->newPresentation(); return;
    case C::chooseTheme: (void)m_themeActions->chooseTheme(); return;
    case C::slideBackground: (void)m_themeActions->changeBackground(); return;
    case C::nextArea: cycleFocus(1); return;
    case C::previousArea: cycleFocus(-1); return;
    case C::shortcutsHelp:
        if (isVisible())
            (void)showShortcutsHelp(
                this, AppShortcuts::helpSections({appTextsOf(this), ux::desktopOxLocalizationsOf(this), coreTextsOf(this)},
                                                 platform));
        return;
    case C::releaseNotes:
        if (isVisible())
            (void)showReleaseNotes(this);
        return;
    case C::about:
        if (isVisible()) {
            const auto texts = appTextsOf(this);
            // The release notes entry is chosen while the about dialog is open, long after this
            // call has returned, so the window is tested again then.
            QPointer<PellavoWindow> self = this;
            (void)ux::showUxAboutDialog(this, texts->aboutByline(), nullptr,
                                        {{texts->aboutReleaseNotes(),
                                          [self] {
                                              if (self)
                                                  (void)showReleaseNotes(self);
                                          },
                                          ox::OxIcons::notes}},
                                        texts->aboutTagline(), texts->versionNumber(AppLinks::version()));
        }
        return;
    case C::accessibilityCheck:
        if (isVisible())
            (void)showAccessibilityCheck(this, tab);
        return;
    case C::importPdf:
        (void)pdfImportCommands().importPdf();
        return;
    case C::insertPdfPage:
        // A page goes into the open slide deck, so this needs a tab with object actions; the tab
        // is passed as owner, which also tells the import not to use the theme library.
        if (tab && tab->objectActions())
            (void)pdfImportCommands(tab).insertPdfPage(*tab->objectActions());
        return;
    case C::exportPdf: m_exports->exportPdf(); return;
    case C::exportImages: m_exports->exportImages(); return;
    case C::printPresentation: m_exports->print(); return;
    // The three commands differ in two flags, the starting slide and the presenter view. The
    // presenter view command starts from the current slide, not from the first.
    case C::presentFromStart: presentOrWait(false, false); return;
    case C::presentFromCurrent: presentOrWait(true, false); return;
    case C::presenterView: presentOrWait(true, true); return;
    case C::animationPreview:
        // The menu's entry plays or stops the preview the Animate tab's button does.
        if (TabEditor* tab = m_workspace->activeEditor(); tab && tab->preview())
            (void)tab->preview()->controller().togglePreview();
        return;
    // Commands without a case of their own are not lost: the test below passes the editing ones to
    // the router, and what is neither does nothing.
    default: break;
    }
    if (isEditingCommand(command)) {
        (void)routeEditing(*m_workspace, command, platform);
        return;
    }
}

void PellavoWindow::runUndo(bool redo)
{
    TabEditor* tab = m_workspace->activeEditor();
    std::optional<UndoTarget> target;
    // Gives the router both the tab's controller and its text editing, so it can choose between
    // them. Without a tab the target stays empty, and the router is still called with it.
    if (tab)
        target = UndoTarget{&tab->controller(), &engine::SlideTextEditing::of(tab->controller())};
    (void)(redo ? routeRedo(target) : routeUndo(target));
}

// Makes a fresh set of services for each command. Importing a file passes no owner, inserting a
// page passes the tab.
PdfImportCommands PellavoWindow::pdfImportCommands(QWidget* owner)
{
    PdfImportCommands::Services pdf;
    pdf.workspace = m_services.bloc;
    pdf.dialogs = m_services.fileDialogs;
    pdf.context = [this]() -> QWidget* { return isVisible() ? this : nullptr; };
    pdf.toasts = m_services.toasts;
    // New decks take the library's default theme; a page goes into the tab that asked.
    if (!owner)
        pdf.themes = m_services.themes;
    pdf.owner = owner;
    return PdfImportCommands(std::move(pdf));
}

// Each dialog answers later, when another tab may be in front. The answer is therefore applied to
// the tab remembered here, never to whichever is active by then.
void PellavoWindow::runSlideDialog(AppCommand command)
{
    TabEditor* tab = m_workspace->activeEditor();
    if (!tab || !isVisible())
        return;
    // The answer lands on the tab that asked, if it is still open.
    QPointer<TabEditor> asked = tab;
    SlidePanelController& slides = tab->slides();
    switch (command) {
    case AppCommand::slideTransition: {
        QPointer<PellavoWindow> self = this;
        (void)showTransitionDialog(this, slides, tab->parts().renderer(), tab->pictures(),
                                   [self](const QString& message) {
                                       if (self && self->m_services.toasts)
                                           self->m_services.toasts->show(self, ux::UxToastKind::info, message);
                                   });
        return;
    }
    case AppCommand::slideSize:
        showSlideSizeDialog(
            this, slides.document().current().require<model::DocumentRoot>(model::DocumentRoot::rootId())->slideSize())
            .whenDone(this, [asked](const model::Future<std::optional<SlideSizeAnswer>>& answer) {
                // Three things can be missing: the tab may have closed, the future may have
                // failed, or the dialog may have been dismissed, which gives a value holding no
                // answer. Only a full answer changes the size.
                if (asked && !answer.error() && answer.value() && *answer.value())
                    (void)asked->slides().setSlideSize((*answer.value())->size, (*answer.value())->scaleContent);
            });
        return;
    case AppCommand::goToSlide: {
        const QStringList ids = slides.slideIds();
        if (ids.isEmpty())
            return;
        const auto current = slides.currentSlideId();
        // People count slides from 1: the slide at index 3 is offered as 4. Without a current
        // slide, or with one that is not in the list, the dialog starts at 1.
        const int number = current && ids.contains(*current) ? int(ids.indexOf(*current)) + 1 : 1;
        showGoToSlideDialog(this, int(ids.size()), number)
            .whenDone(this, [asked](const model::Future<std::optional<int>>& answer) {
                if (!asked || answer.error() || !answer.value() || !*answer.value())
                    return;
                // The slides are read again because the deck may have changed while the dialog was
                // open. The number 5 means index 4; if only 4 slides are left by then, the jump is
                // skipped.
                const QStringList now = asked->slides().slideIds();
                const int at = **answer.value() - 1;
                if (at >= 0 && at < now.size())
                    asked->slides().goTo(now[at]);
            });
        return;
    }
    default: return;
    }
}

void PellavoWindow::runSlideCommand(AppCommand command)
{
    TabEditor* tab = m_workspace->activeEditor();
    if (!tab)
        return;
    SlidePanelController& slides = tab->slides();
    switch (command) {
    case AppCommand::newSlide: slides.newSlide(); break;
    case AppCommand::duplicateSlide: slides.duplicate(); break;
    case AppCommand::deleteSlide:
        // The same test that sets canDeleteSlides for the menu. A key does not pass through the
        // menu's state, so it is asked here too, and a refusal is explained by a notice.
        if (maySlidesBeDeleted(*tab))
            slides.deleteSlides();
        else
            tab->menus().keepOneNotice();
        break;
    case AppCommand::toggleHideSlide: slides.toggleHidden(); break;
    default: break;
    }
}

// Closes the window only after the guard has agreed; without a guard it closes at once.
void PellavoWindow::quit()
{
    if (!m_services.guard) {
        if (m_services.window)
            m_services.window->close();
        return;
    }
    QPointer<PellavoWindow> self = this;
    m_services.guard->canExit().whenDone(this, [self](const model::Future<bool>& answer) {
        // Only a clear yes closes the window: an error, a missing value and a no all leave it
        // open. The window itself may also have gone while the question was being asked.
        if (self && !answer.error() && answer.value().value_or(false) && self->m_services.window)
            self->m_services.window->close();
    });
}

void PellavoWindow::toggleSorter()
{
    TabEditor* tab = m_workspace->activeEditor();
    if (!tab)
        return;
    const bool show = !tab->sorterVisible();
    tab->setSorterVisible(show);
    // The sorter flag belongs to the tab, not to the options, so the options would not learn of
    // the change by themselves.
    m_options->refresh();
}

// Moves the focus one area forwards or backwards among those on screen. The list is made anew on
// each call, because the panels, the notes and the sorter come and go.
void PellavoWindow::cycleFocus(int step)
{
    TabEditor* tab = m_workspace->activeEditor();
    if (!tab)
        return;
    const core::WorkspaceTabParts& parts = tab->parts();
    const bool sorter = tab->sorterVisible();
    std::vector<const core::TabFocusNode*> ring;
    if (m_options->showsSlidePanel() && !sorter)
        ring.push_back(parts.slidePanelFocus.get());
    // Either the sorter or the editor is always in the ring, so it is never empty and the modulo
    // below never divides by zero. The sorter also takes the place of the slide panel and the
    // notes, which are left out while it shows.
    ring.push_back(sorter ? parts.sorterFocus.get() : parts.editorFocus.get());
    if (m_options->showsNotes() && !sorter && parts.notesFocus->widget())
        ring.push_back(parts.notesFocus.get());
    const std::shared_ptr<core::TabFocusNode> properties = tab->propertiesFocus();
    if (properties && properties->widget() && properties->widget()->isVisible())
        ring.push_back(properties.get());
    QWidget* focused = QApplication::focusWidget();
    // Stays -1 if the focus lies in none of the areas. An area also counts as focused when one of
    // its descendants has the focus, for example a field inside the properties.
    int at = -1;
    for (size_t i = 0; i < ring.size(); ++i) {
        QWidget* w = ring[i]->widget();
        if (w && focused && (w == focused || w->isAncestorOf(focused)))
            at = static_cast<int>(i);
    }
    const int n = static_cast<int>(ring.size());
    // Wraps at both ends. With three areas, a step of -1 from 0 gives (-1 + 3) % 3 = 2, and a step
    // of 1 from 2 gives 0. The inner addition is needed because % keeps the sign of a negative
    // number in C++. From outside the ring both directions lead to the first area.
    const int next = at < 0 ? 0 : ((at + step) % n + n) % n;
    ring[static_cast<size_t>(next)]->requestFocus();
}

// Gathers what the menu model is built from: values as they are now, which go stale until the next
// rebuild, and callbacks for what an entry does. Parts without their service or tab are left
// unset.
MenuRecords PellavoWindow::menuRecords() const
{
    MenuRecords records;
    DocumentMenus& documents = records.documents;
    if (m_services.bloc) {
        const auto state = m_services.bloc->state();
        documents.tabs = state->tabs;
        documents.activeId = state->activeId;
        const auto texts = appTextsOf(this);
        documents.title = [texts](const core::WorkspaceTab& tab) { return tabTitle(*texts, tab); };
        core::WorkspaceBloc* bloc = m_services.bloc;
        documents.activate = [bloc](const QString& id) { bloc->add(std::make_shared<core::WorkspaceActivated>(id)); };
    }
    if (m_services.recents) {
        for (const core::RecentDocument& recent : m_services.recents->entries())
            documents.recents.push_back(recent);
        WorkspaceCommands* commands = m_commands;
        documents.openRecent = [commands](const core::RecentDocument& recent) { (void)commands->openRecent(recent); };
    }
    records.themeLibrary = m_services.themes != nullptr;
    TabEditor* tab = m_workspace->activeEditor();
    if (m_objectServices) {
        ObjectMenus objects;
        WorkspaceView* view = m_workspace;
        // The callbacks look for the object actions when an entry is chosen, not when the menu is
        // built. A rebuild waits for the next paint, so the tab may have changed or closed in
        // between; then the entry acts on the new tab or does nothing.
        const auto actionsOf = [view]() -> ObjectActions* {
            TabEditor* active = view->activeEditor();
            return active ? active->objectActions() : nullptr;
        };
        objects.runEditorCommand = [actionsOf](engine::EditorCommand command) {
            if (ObjectActions* actions = actionsOf())
                (void)actions->run(command);
        };
        objects.startTool = [actionsOf](const engine::EditorToolSpec& tool) {
            if (ObjectActions* actions = actionsOf())
                (void)actions->insertDefault(tool);
        };
        QWidget* window = const_cast<PellavoWindow*>(this);
        objects.insertChart = [view, window](model::ChartType type) {
            if (TabEditor* active = view->activeEditor())
                (void)ChartCommands::insertChart(window, active->sharedController(), active->parts().renderer(), type);
        };
        objects.insertDiagram = [view, window](const QString& kind) {
            if (TabEditor* active = view->activeEditor())
                (void)DiagramCommands::insertDiagram(window, active->sharedController(), active->parts().renderer(),
                                                     kind);
        };
        ObjectActions* actions = tab ? tab->objectActions() : nullptr;
        objects.hasEditingHandles = actions != nullptr;
        // The table callback is set only if the active tab has a current slide at this moment;
        // otherwise it stays empty.
        if (actions && actions->controller().slideId().value()) {
            QWidget* window = const_cast<PellavoWindow*>(this);
            objects.insertTable = [actionsOf, window] {
                if (ObjectActions* a = actionsOf())
                    insertTableFromDialog(window, *a);
            };
        }
        objects.insertIcon = [actionsOf] {
            if (ObjectActions* a = actionsOf())
                ShapesImagesCommands::insertIcon(*a);
        };
        // Decides how the entry is shown. The callback below asks the same question again, since
        // the answer may have changed by the time it is chosen.
        objects.canTakeMedia = MediaCommands::canInsert(actions);
        objects.insertMedia = [actionsOf] {
            if (ObjectActions* a = actionsOf(); MediaCommands::canInsert(a))
                (void)MediaCommands(*a).insertMedia();
        };
        // These depend on the active tab's own actions. Without them the callbacks stay empty and
        // the flag keeps its default.
        if (actions) {
            objects.textApplies = [actionsOf](const engine::TextFormatCommand& command) {
                ObjectActions* a = actionsOf();
                return a && engine::SlideTextEditing::of(a->controller()).isActive(command);
            };
            objects.toggleBaseline = [actionsOf](bool superscript) {
                if (ObjectActions* a = actionsOf())
                    a->toggleBaseline(superscript ? ObjectActions::kSuperscript : ObjectActions::kSubscript);
            };
            objects.canEditPoints = actions->editPointsTarget().has_value();
            objects.editPoints = [actionsOf] {
                if (ObjectActions* a = actionsOf())
                    (void)a->editPoints();
            };
            // The shape entries are made only for a target that can take a mask now; otherwise the
            // list keeps its default.
            if (actions->canMask())
                objects.cropToShape = ShapesImagesCommands::maskEntries(this, [actionsOf](const auto& preset) {
                    if (ObjectActions* a = actionsOf())
                        (void)a->setMask(preset);
                });
        }
        documents.objects = std::move(objects);
    }
    // The state of the active tab and of the view, copied for ticks, labels and enabled entries.
    // With no tab open the whole record stays unset.
    if (tab) {
        EditingMenus editing;
        const engine::EditorHistory& history = tab->controller().history().value();
        editing.undo = history.undo;
        editing.redo = history.redo;
        editing.slidePanelVisible = m_options->slidePanelVisible();
        editing.notesVisible = m_options->notesVisible();
        editing.focusMode = m_options->focusMode();
        editing.sorterVisible = tab->sorterVisible();
        const engine::EditorViewOptions& view = tab->controller().viewOptions().value();
        editing.rulers = view.rulers;
        editing.guides = view.userGuides;
        editing.grid = view.grid;
        editing.canDeleteSlides = maySlidesBeDeleted(*tab);
        editing.targetsHidden = tab->slides().allHidden();
        editing.layoutMenu = tab->menus().layoutSubmenu();
        records.editing = std::move(editing);
    }
    fillThemeRecords(records, tab);
    // The audience choices need both the displays and the settings; with either missing, the
    // record keeps its default.
    if (m_services.dualScreens && m_services.presentationSettings)
        records.audience = audienceMenuEntries(*appTextsOf(this), m_services.dualScreens->displays().value(),
                                               *m_services.presentationSettings);
    return records;
}

// Fills two separate records. The masters need a tab with a master controller, the themes need a
// tab and the theme library, so one can be present without the other.
void PellavoWindow::fillThemeRecords(MenuRecords& records, TabEditor* tab) const
{
    if (tab && tab->parts().master()) {
        MasterMenus masters;
        masters.masterViewActive = tab->parts().master()->active();
        const std::vector<core::UserTheme> saved = m_masters->userThemes().value();
        for (const core::UserTheme& theme : saved)
            masters.userThemes.push_back({theme.id, theme.name});
        QPointer<MasterActions> actions = m_masters;
        // The menu keeps only id and name, so the theme is looked up when its entry is chosen. One
        // that was deleted since the menu was built is not found, and the entry then does nothing.
        const auto byId = [actions](const QString& id) -> std::optional<core::UserTheme> {
            if (!actions)
                return std::nullopt;
            for (const core::UserTheme& theme : actions->userThemes().value())
                if (theme.id == id)
                    return theme;
            return std::nullopt;
        };
        masters.applyUserTheme = [actions, byId](const QString& id) {
            if (const auto theme = byId(id); theme && actions)
                (void)actions->applyUserTheme(*theme);
        };
        masters.exportUserTheme = [actions, byId](const QString& id) {
            if (const auto theme = byId(id); theme && actions)
                (void)actions->exportUserTheme(*theme);
        };
        masters.deleteUserTheme = [actions, byId](const QString& id) {
            if (const auto theme = byId(id); theme && actions)
                (void)actions->deleteUserTheme(*theme);
        };
        records.masters = std::move(masters);
    }
    if (tab && m_services.themes) {
        ThemeMenus themes;
        // Only the texts are used, for the names of the themes; the cast below marks the locale as
        // deliberately unused.
        const auto [texts, locale] = m_services.themes->textsFor(m_themeActions->textLocale());
        (void)locale;
        for (const core::ThemeSpec& spec : m_services.themes->library().themes())
            themes.themes.push_back({spec.id, texts.themeName(spec.name)});
        // The pair names the theme and whether its dark variant is in use, so the menu can mark
        // the entry that applies. Without a current theme it stays unset.
        if (const auto current = m_themeActions->currentTheme())
            themes.current = std::pair{current->themeId, current->variant == core::ThemeVariant::dark};
        QPointer<ThemeActions> actions = m_themeActions;
        themes.applyTheme = [actions](const QString& id, bool dark) {
            if (actions)
                (void)actions->applyTheme({id, dark ? core::ThemeVariant::dark : core::ThemeVariant::light, {}});
        };
        records.themes = std::move(themes);
    }
}

std::vector<ux::UxMenuEntry> PellavoWindow::presentMenuExtras() const
{
    std::vector<ux::UxMenuEntry> out;
    if (!m_services.dualScreens || !m_services.presentationSettings)
        return out;
    for (const AudienceMenuEntry& entry : audienceMenuEntries(*appTextsOf(this), m_services.dualScreens->displays().value(),
                                                              *m_services.presentationSettings)) {
        // The first entry gets a divider before it in any case, which sets the extras apart from
        // what comes before them. An entry that is itself a divider adds just the line, so a
        // leading one does not produce two.
        if (entry.divider || out.empty())
            out.emplace_back(ux::UxMenuDivider{});
        if (entry.divider)
            continue;
        ux::UxMenuItem item{.label = entry.label, .onSelected = entry.choose};
        item.checked = entry.checked;
        out.push_back(std::move(item));
    }
    return out;
}

// Builds the whole model again from the present state, which is why followMenus() takes care to
// call it rarely. The number of builds and the time of the last one, in nanoseconds, are kept.
void PellavoWindow::rebuildMenus()
{
    // Started before the records are gathered and read after the menu bar has taken the model, so
    // the time covers the whole rebuild.
    QElapsedTimer timer;
    timer.start();
    ++m_menuBuilds;
    const MenuTexts texts{appTextsOf(this), ux::desktopOxLocalizationsOf(this), coreTextsOf(this)};
    m_menuBar->setModel(buildMenuModel(menuRecords(), texts, ox::targetPlatformOf(this, false),
                                       [this](AppCommand command) { run(command); }));
    m_lastMenuBuildNs = timer.nsecsElapsed();
}

} // namespace pellavo::desktop
