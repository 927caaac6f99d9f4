#include "desktop/app/pellavo_window.h"

#include "core/app/workspace/workspace_bloc.h"
#include "core/app/workspace/workspace_events.h"
#include "core/app/workspace/workspace_state.h"
#include "model/document/document_state.h"
#include "desktop/app/desktop_documents.h"
#include "desktop/app/info_dialogs.h"
#include "desktop/app/settings_dialog.h"
#include "desktop/app/start_view.h"
#include "desktop/app/workspace_commands.h"
#include "desktop/app/workspace_view.h"
#include "desktop/app/workspace_view_options.h"
#include "desktop/app/tab_editor.h"
#include "core/app/document_images.h"
#include "core/app/workspace_tab_parts.h"
#include "core/presentation/stage_copy.h"
#include "desktop/features/presenter/desktop_presenter.h"
#include "desktop/features/presenter/presentation_view.h"
#include "engine/editor/editor_controller.h"
#include "ox_kit/theme/ox_theme.h"
#include "ux_kit/window/ux_close_guard.h"
#include "ux_kit/window/ux_window.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QShortcut>
#include <QVBoxLayout>

#include <chrono>
#include <thread>
#include <unistd.h>

namespace pellavo::desktop {

ExitTimer::ExitTimer(End end) : m_end(std::move(end)) {}

void ExitTimer::arm()
{
    if (m_armed)
        return;
    m_armed = true;
    if (m_end) {
        m_end();
        return;
    }
    std::thread([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(kDelayMs));
        ::_exit(0);
    }).detach();
}

PellavoWindow::PellavoWindow(Services services, QWidget* parent)
    : QWidget(parent)
    , m_services(services)
{
    setObjectName(QStringLiteral("pellavo-window-view"));
    m_commands = new WorkspaceCommands(services.bloc, services.fileDialogs, services.prompts, services.toasts,
                                       [this]() -> QWidget* { return isVisible() ? this : nullptr; }, this);
    m_commands->setThemes(services.themes);
    m_options = new WorkspaceViewOptions(services.layout, services.windowPrefs, this);
    StartActions actions;
    actions.newPresentation = [this](model::SlideSize size) { m_commands->newPresentation(size); };
    actions.open = [this] { (void)m_commands->open(); };
    actions.openRecent = [this](const core::RecentDocument& recent) { (void)m_commands->openRecent(recent); };
    m_start = new StartView(services.recents, std::move(actions));
    m_workspace = new WorkspaceView(services.bloc, m_commands, m_start, this, m_options);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_workspace);

    if (services.guard)
        m_handler = services.guard->addHandler([this] { return m_commands->askBeforeExit(); });
    if (services.documents) {
        services.documents->installOpener([this](const QStringList& paths) { (void)m_commands->openFiles(paths); });
    }
    if (services.presenter && services.presentationSettings) {
        // Until the command catalogue owns it, F5 alone starts a show.
        auto* present = new QShortcut(QKeySequence(Qt::Key_F5), this);
        present->setContext(Qt::WindowShortcut);
        connect(present, &QShortcut::activated, this, [this] { (void)presentActiveTab(); });
        m_runListener = services.presenter->run().addListener([this] {
            PresenterRun* run = m_services.presenter->run().value();
            delete m_presentation; // before the run it reads goes
            m_presentation = nullptr;
            if (!run)
                return;
            m_presentation = new PresentationView(*run, *m_services.presentationSettings, this);
            m_presentation->setGeometry(rect());
            m_presentation->show();
            m_presentation->raise();
            m_presentation->setFocus();
        });
    }
    // Leaving the program is when autosave catches up.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive && m_services.bloc)
            m_services.bloc->add(std::make_shared<core::WorkspaceWindowBlurred>());
    });
}

PellavoWindow::~PellavoWindow()
{
    if (m_services.presenter)
        m_services.presenter->run().removeListener(m_runListener);
    delete m_presentation;
    if (m_services.guard)
        m_services.guard->removeHandler(m_handler);
    if (m_services.documents)
        m_services.documents->installOpener({});
}

bool PellavoWindow::showSettings(int initialSection)
{
    if (!isVisible() || !m_services.appearance || !m_services.documentSettings)
        return false;
    SettingsDialog::Services settings;
    settings.appearance = m_services.appearance;
    settings.documents = m_services.documentSettings;
    settings.toasts = m_services.toasts;
    QPointer<PellavoWindow> self = this;
    settings.more = [self]() -> QWidget* {
        if (!self)
            return new QWidget;
        return new MoreSection(feedbackActions(self, self->m_services.links, self->m_services.toasts), self);
    };
    return SettingsDialog::show(this, settings, SettingsSectionId(initialSection));
}

void PellavoWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_presentation)
        m_presentation->setGeometry(rect());
}

bool PellavoWindow::presentActiveTab()
{
    if (!m_services.presenter || !m_services.bloc || !isVisible())
        return false;
    const auto state = m_services.bloc->state();
    const core::WorkspaceTab* tab = state ? state->activeTab() : nullptr;
    TabBody* body = tab ? m_workspace->bodyOf(tab->id) : nullptr;
    auto* editor = body ? qobject_cast<TabEditor*>(body->content()) : nullptr;
    if (!editor)
        return false;
    core::WorkspaceTabParts& parts = editor->parts();
    ShowRequest show;
    render::SlideImagesResolver& resolver = parts.images().resolver();
    show.images = [&resolver](const QString& id, double w, double h) { return resolver(id, w, h); };
    // The audience reads the saved file; a deck with unsaved changes shows on one screen.
    if (tab->path && !tab->dirty) {
        const QString source = *tab->path;
        show.stageCopy = [source](const QString& folder, std::function<void(std::optional<QString>)> done) {
            (void)QDir().mkpath(folder);
            const QString copy = core::stageCopyPath(folder, QFileInfo(source).suffix().toLower());
            done(QFile::copy(source, copy) ? std::optional<QString>(copy) : std::nullopt);
        };
    }
    return m_services.presenter->startShow(parts.renderer(), ox::targetPlatformOf(this, false),
                                           parts.editor().document().current(), std::move(show)) != nullptr;
}

void PellavoWindow::exitApproved()
{
    m_exit.arm();
}

} // namespace pellavo::desktop
