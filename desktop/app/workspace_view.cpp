/*
 * Turns each published workspace state into widgets: apply() drops the bodies of closed tabs,
 * makes missing ones, lets each body follow its tab, picks the visible page and refills the strip.
 * User actions on the strip travel the other way, as bloc events or workspace commands, and show
 * only once a new state comes back. A body picks its content in follow() and builds it in show();
 * a document that was seen loading first passes through schedulePreparation(), prepare() and
 * finishPreparation(), spread over several frames. The frame callbacks hold guarded pointers,
 * because a tab can close between two steps.
 */
#include "desktop/app/workspace_view.h"

#include "core/app/workspace/workspace_bloc.h"
#include "core/app/workspace/workspace_events.h"
#include "core/app/workspace/workspace_state.h"
#include "desktop/app/tab_editor.h"
#include "desktop/app/start_view.h"
#include "desktop/app/workspace_commands.h"
#include "desktop/app/workspace_prompts.h"
#include "desktop/app/workspace_view_options.h"
#include "desktop/features/properties/object_actions.h"
#include "engine/editor/editor_controller.h"
#include "engine/editor/editor_viewport.h"
#include "desktop/l10n/generated/app_localizations.h"
#include "desktop/shared/deferred_rebuild.h"
#include "desktop/shared/app_texts.h"
#include "engine/editor/view/slide_editor_area.h"
#include "engine/text_edit/slide_text_edit_area.h"
#include "core/documents/document_session.h"
#include "model/document/document_state.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "core/app/workspace_tab_parts.h"
#include "render/frames/frame_clock.h"
#include "render/frames/frame_count.h"
#include "render/slide/slide_renderer.h"
#include "ox_kit/base/context_values.h"
#include "ox_kit/base/kit_localizations.h"
#include "ux_kit/buttons/ux_button.h"
#include "ux_kit/drop/ux_drop_zone.h"
#include "ux_kit/notices/ux_notice_bar.h"
#include "desktop/features/compat/compat_report.h"
#include "ux_kit/tabs/ux_tab_strip.h"

#include <QPointer>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace pellavo::desktop {

// Builds both pages and the deferred rebuilds before it listens to the bloc, since apply() uses
// all of them. The closing apply() takes in the state that already exists, without waiting for the
// next one to be published.
WorkspaceView::WorkspaceView(core::WorkspaceBloc* bloc, WorkspaceCommands* commands, StartView* start,
                             QWidget* parent, WorkspaceViewOptions* options)
    : QWidget(parent)
    , m_bloc(bloc)
    , m_commands(commands)
    , m_start(start)
    , m_options(options)
    , m_shared(std::make_unique<TabShared>())
{
    setObjectName(QStringLiteral("workspace"));
    m_shared->options = options;
    // Both callbacks read the view when they are called, not now: the context is null while the
    // view is hidden, and the active id is empty until the first apply() has set m_state.
    m_shared->context = [this]() -> QWidget* { return isVisible() ? window() : nullptr; };
    m_shared->activeId = [this]() -> std::optional<QString> {
        return m_state ? m_state->activeId : std::optional<QString>();
    };
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pages = new QStackedWidget;
    ux::UxDropZone::Props drop;
    drop.child = m_pages;
    drop.onDrop = [this](const std::vector<ux::UxDroppedFile>& files, QPointF at) { onDrop(files, at); };
    m_drop = new ux::UxDropZone(std::move(drop), this);
    m_drop->setObjectName(QStringLiteral("workspace-drop"));
    layout->addWidget(m_drop);
    m_pages->addWidget(m_start);
    m_tabsPage = new QWidget;
    auto* column = new QVBoxLayout(m_tabsPage);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_strip = new ux::UxTabStrip({}, m_tabsPage);
    m_strip->setObjectName(QStringLiteral("workspace-tabs"));
    m_strip->setAccessibleName(QStringLiteral("Open presentations"));
    m_bodies = new QStackedWidget(m_tabsPage);
    column->addWidget(m_strip);
    column->addWidget(m_bodies, 1);
    m_pages->addWidget(m_tabsPage);
    m_stripRebuild = std::make_unique<DeferredRebuild>(this, [this] { refreshStrip(); });
    m_optionsRebuild = std::make_unique<DeferredRebuild>(this, [this] { optionsChanged(); });
    if (m_options)
        connect(m_options, &WorkspaceViewOptions::changed, this, [this] { m_optionsRebuild->notify(); });
    m_listener = m_bloc->listen([this](const std::shared_ptr<const core::WorkspaceState>& s) { apply(s); });
    apply(m_bloc->state());
}

// The listener captures this view, so it has to be gone before the members it uses are destroyed.
WorkspaceView::~WorkspaceView()
{
    m_bloc->unlisten(m_listener);
}

// The map holds guarded pointers, so a body destroyed elsewhere reads as null here, the same as an
// id that was never known; apply() then makes a new one.
TabBody* WorkspaceView::bodyOf(const QString& id) const
{
    auto it = m_bodyOf.find(id);
    return it == m_bodyOf.end() ? nullptr : it->second.data();
}

TabEditor* WorkspaceView::editorOf(const QString& id) const
{
    TabBody* body = bodyOf(id);
    return body ? body->editor() : nullptr;
}

TabEditor* WorkspaceView::activeEditor() const
{
    if (!m_state || !m_state->activeId)
        return nullptr;
    return editorOf(*m_state->activeId);
}

// The result points into the tab's editor and is valid only as long as that editor lives, so look
// it up again after a state change rather than keeping it.
core::WorkspaceTabParts* WorkspaceView::partsOf(const std::optional<QString>& tabId) const
{
    TabEditor* editor = tabId ? editorOf(*tabId) : nullptr;
    return editor ? &editor->parts() : nullptr;
}

core::WorkspaceTabParts* WorkspaceView::activeParts() const
{
    return partsOf(m_state ? m_state->activeId : std::nullopt);
}

ObjectActions* WorkspaceView::activeObjectActions() const
{
    TabEditor* editor = activeEditor();
    return editor ? editor->objectActions() : nullptr;
}

// A context change, such as another language, alters the tab titles and the drop hint, so the
// strip is refilled through the deferred rebuild and not inside the event.
bool WorkspaceView::event(QEvent* e)
{
    if (e->type() == ox::ContextChangedEvent::eventType()) {
        m_stripRebuild->notify();
        return true;
    }
    return QWidget::event(e);
}

// The order matters: m_state is replaced first because the lookups below read it, closed tabs go
// before new ones are made, and every body has followed its tab before the visible page is chosen.
// A tab seen opening even once stays in m_seenLoading until it closes, which is how its body later
// knows that the loading text was up.
void WorkspaceView::apply(const std::shared_ptr<const core::WorkspaceState>& state)
{
    m_state = state;
    std::set<QString> ids;
    for (const core::WorkspaceTab& tab : state->tabs) {
        ids.insert(tab.id);
        if (tab.opening)
            m_seenLoading.insert(tab.id);
    }
    for (auto it = m_bodyOf.begin(); it != m_bodyOf.end();) {
        if (!ids.count(it->first)) {
            // Deleted later, not at once, because the close may have started from a button inside
            // this very body.
            if (it->second)
                it->second->deleteLater();
            // Must come before the map entry is erased, as it reads the key from that entry.
            m_seenLoading.erase(it->first);
            it = m_bodyOf.erase(it);
        } else {
            ++it;
        }
    }
    // A tab that becomes active, opened by a command, handed over or recovered,
    // takes the keyboard focus, so its keys work without a click.
    const core::WorkspaceTab* activeTab = state->activeTab();
    const std::optional<QString> activeId = activeTab ? std::optional<QString>(activeTab->id) : std::nullopt;
    // Only a change of the active tab asks for the focus; later states with the same active tab
    // leave it where the user put it. When no tab is active, a request still waiting is dropped.
    if (activeId != m_activeSeen) {
        m_activeSeen = activeId;
        m_focusFor = activeId;
    }
    for (const core::WorkspaceTab& tab : state->tabs) {
        TabBody* body = bodyOf(tab.id);
        if (!body) {
            body = new TabBody(m_bloc, m_commands, tab.id, m_shared.get());
            // Set before follow() runs, because a tab that was never seen loading puts up its
            // editor within that first call. The view's own onEditorShown may still be empty then,
            // as the first apply() runs in the constructor.
            body->onEditorShown = [this, id = tab.id] {
                focusOnceMade(id);
                if (onEditorShown)
                    onEditorShown(id);
            };
            m_bodies->addWidget(body);
            m_bodyOf[tab.id] = body;
            ++m_bodiesBuilt;
        }
        body->follow(tab, m_seenLoading.count(tab.id) > 0);
    }
    if (state->tabs.empty()) {
        m_pages->setCurrentWidget(m_start);
    } else {
        m_pages->setCurrentWidget(m_tabsPage);
        // Without an active tab the first tab's body is shown.
        const core::WorkspaceTab* active = state->activeTab();
        if (TabBody* body = bodyOf(active ? active->id : state->tabs.front().id))
            m_bodies->setCurrentWidget(body);
    }
    // Covers a switch to a tab whose editor already exists, for which no onEditorShown would come.
    // If the editor is still missing, the request stays and is met when the body reports it.
    if (m_focusFor)
        focusOnceMade(*m_focusFor);
    refreshStrip();
}

// Gives the focus to the tab's editor if that tab is the one waiting for it; without an editor the
// request is kept for a later call.
void WorkspaceView::focusOnceMade(const QString& tabId)
{
    if (m_focusFor != tabId)
        return;
    if (TabEditor* editor = editorOf(tabId)) {
        // Cleared before the focus moves, so the request is met once. The id passed in may be the
        // string held by m_focusFor itself, so it must not be read after this line.
        m_focusFor.reset();
        editor->takeFocus();
    }
}

void WorkspaceView::onDrop(const std::vector<ux::UxDroppedFile>& files, std::optional<QPointF> at)
{
    TabEditor* tab = activeEditor();
    ObjectActions* actions = tab ? tab->objectActions() : nullptr;
    // Stays null without a ready editor, object actions or an editing area. Pictures are collected
    // only when it is set, so a non-empty picture list below guarantees both the canvas and the
    // actions.
    engine::SlideEditorArea* canvas = actions && tab->area() ? &tab->area()->canvas() : nullptr;
    QStringList pictures;
    QStringList documents;
    for (const ux::UxDroppedFile& file : files) {
        if (file.isDirectory)
            continue;
        // "Photo.PNG" gives "png". With no dot lastIndexOf returns -1 and the whole path is taken,
        // so a file named just "png" would pass for a picture; the test for a dot below prevents
        // that.
        const QString extension = file.path.mid(file.path.lastIndexOf(u'.') + 1).toLower();
        // A picture goes on the slide; a presentation file opens, or its tab
        // says why it does not; any other file is no part of the drop.
        if (canvas && file.path.contains(u'.') && ObjectActions::pictureExtensions().contains(extension))
            pictures << file.path;
        else if (isPresentationFile(file.path))
            documents << file.path;
    }
    if (!documents.isEmpty())
        (void)m_commands->openFiles(documents);
    if (pictures.isEmpty())
        return;
    std::optional<model::Vec2> point;
    if (at) {
        // From the drop zone through screen coordinates to the canvas: with the zone at (100, 50)
        // on the screen and the canvas at (350, 150), a drop at (300, 200) is (400, 250) on the
        // screen and (50, 100) on the canvas. A drop beside the canvas leaves the point empty, and
        // the pictures are inserted without a place.
        const QPointF local = canvas->mapFromGlobal(m_drop->mapToGlobal(*at));
        if (canvas->rect().contains(local.toPoint()))
            point = tab->controller().viewport().toSlide(local.x(), local.y());
    }
    for (int i = 0; i < pictures.size(); ++i) {
        std::optional<model::Vec2> place;
        if (point) {
            // The first picture lands on the drop point itself and the third two steps further
            // along both axes, so that they don't cover each other completely.
            const double step = double(ObjectActions::kCascadeStep) * i;
            place = model::Vec2{point->x + step, point->y + step};
        }
        (void)actions->insertImageFile(pictures[i], place);
    }
}

// Rebuilds all the strip's properties from m_state; it runs after each state, context change and
// options change. The callbacks only ask for changes, so a selected or moved tab shows as such
// when the resulting state reaches apply().
void WorkspaceView::refreshStrip()
{
    (void)ox::localizationsScopeOf(this);
    const auto texts = appTextsOf(this);
    m_drop->setDropHint(texts->workspaceDropToOpen());
    if (!m_state)
        return;
    ux::UxTabStrip::Props props;
    for (const core::WorkspaceTab& tab : m_state->tabs) {
        const QString title = tabTitle(*texts, tab);
        // A tab without a path uses its title in the path's place.
        props.tabs.push_back({tab.id, title, tab.path.value_or(title), tab.dirty});
    }
    props.activeId = m_state->activeId;
    props.onSelect = [this](const QString& id) { m_bloc->add(std::make_shared<core::WorkspaceActivated>(id)); };
    props.onClose = [this](const QString& id) { (void)m_commands->closeTab(id); };
    props.onReorder = [this](int from, int to) { m_bloc->add(std::make_shared<core::WorkspaceTabMoved>(from, to)); };
    props.onNew = [this] { m_commands->newPresentation(); };
    props.minTabWidth = 120;
    props.maxTabWidth = 220;
    m_strip->setStripProps(std::move(props));
}

// Reaches only editors that are showing; bodies that are loading or failed have none and are
// skipped. The strip is refilled even when there are no options.
void WorkspaceView::optionsChanged()
{
    ++m_optionRebuilds;
    if (m_options) {
        for (const auto& [id, body] : m_bodyOf)
            if (TabEditor* editor = body ? body->editor() : nullptr)
                editor->applyOptions(*m_options);
    }
    refreshStrip();
}

// ---------------------------------------------------------------------------

TabBody::TabBody(core::WorkspaceBloc* bloc, WorkspaceCommands* commands, QString id, TabShared* shared,
                 QWidget* parent)
    : QWidget(parent)
    , m_bloc(bloc)
    , m_commands(commands)
    , m_id(std::move(id))
    , m_shared(shared)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

TabBody::~TabBody() = default;

// An editor still in preparation is not returned: it sits hidden in m_preparedEditor until show()
// makes it the content.
TabEditor* TabBody::editor() const
{
    return m_shows == Shows::document ? qobject_cast<TabEditor*>(m_content) : nullptr;
}

bool TabBody::event(QEvent* e)
{
    // The loading and failure texts are fixed when their widgets are made, so a new language means
    // building them again through show(). A document is left alone, as a rebuild would replace its
    // editor.
    if (e->type() == ox::ContextChangedEvent::eventType() && m_last
        && (m_shows == Shows::opening || m_shows == Shows::failed)) {
        // The texts of the new language, where they still show when the turn comes: a
        // preparation ending first has put up the document, which must not be made again.
        QTimer::singleShot(0, this, [this] {
            if (m_last && (m_shows == Shows::opening || m_shows == Shows::failed))
                show(m_shows, *m_last);
        });
        return true;
    }
    return QWidget::event(e);
}

// Chooses what to show, a failure before loading and loading before a missing session. A tab seen
// loading goes from opening to its document in two steps: the state with the session still gives
// opening and schedules the preparation, and finishPreparation() calls back with m_prepared set,
// which gives document. A tab never seen loading gets its document at once.
void TabBody::follow(const core::WorkspaceTab& tab, bool seenLoading)
{
    Shows what = Shows::document;
    if (tab.openProblem)
        what = Shows::failed;
    else if (tab.opening)
        what = Shows::opening;
    else if (!m_bloc->sessionFor(tab.id))
        what = Shows::nothing;
    if (what == Shows::document && seenLoading && !m_prepared) {
        what = Shows::opening;
        schedulePreparation();
    }
    // False on the first call, when m_last is null, so even Shows::nothing, the initial value of
    // m_shows, gets its widget built.
    const bool sameLook = m_last && m_last->title == tab.title && m_last->path == tab.path
        && m_last->recoveredTitle == tab.recoveredTitle && m_last->recoveredInPlace == tab.recoveredInPlace
        && m_last->untitledNumber == tab.untitledNumber;
    // A ready document keeps its view whatever else changes (name, dirty flag).
    if (what == m_shows && (what == Shows::document || sameLook)) {
        m_last = std::make_unique<core::WorkspaceTab>(tab);
        if (TabEditor* body = editor())
            body->setTab(tab);
        return;
    }
    m_last = std::make_unique<core::WorkspaceTab>(tab);
    show(what, tab);
    if (TabEditor* body = editor())
        body->setTab(tab);
}

// follow() may call this for every state that arrives during the preparation; m_preparing keeps it
// to one run.
void TabBody::schedulePreparation()
{
    if (m_preparing)
        return;
    m_preparing = true;
    // The loading text stays for at least one painted frame, and the thumbnail
    // slices keep out of the frames the preparation takes.
    render::BackgroundSlices::markBusy();
    QPointer<TabBody> self(this);
    render::FrameClock::shared().addPostFrameCallback([self] {
        if (!self)
            return;
        render::BackgroundSlices::markBusy();
        // In a turn of its own, not inside the frame's paint.
        render::FrameClock::shared().addPostFrameCallback([self] {
            // The body is the timer's context, so the timer is dropped if the body dies first and
            // self needs no second check inside.
            if (self)
                QTimer::singleShot(0, self.data(), [self] { self->prepare(); });
        });
        render::FrameClock::shared().requestFrame();
        self->update();
    });
    // A frame is asked for explicitly, so the callback does not depend on something else causing a
    // repaint.
    render::FrameClock::shared().requestFrame();
    update();
}

// Reads the session and the tab afresh, since the tab may have closed or failed in the frames in
// between. If there is no document to prepare, it goes straight to finishPreparation().
void TabBody::prepare()
{
    m_preparing = false;
    auto session = m_bloc->sessionFor(m_id);
    const auto state = m_bloc->state();
    const core::WorkspaceTab* tab = nullptr;
    for (const core::WorkspaceTab& t : state->tabs) {
        if (t.id == m_id)
            tab = &t;
    }
    if (session && tab && !tab->opening && !tab->openProblem) {
        render::BackgroundSlices::markBusy();
        auto* editor = new TabEditor(session, m_id, m_shared, this);
        ++m_editorsMade;
        // Already a child of the body but not yet its content, so it stays hidden while the
        // loading text shows.
        editor->hide();
        const auto& presentation = session->state().presentation();
        const auto slides = presentation.slides();
        // Drawn once now, so the editor's first paint finds it made.
        if (!slides.empty())
            (void)editor->parts().renderer().renderSlide(presentation, slides.front()->id());
        m_preparedEditor = editor;
        // Its layers take their memory in a turn of their own, after a frame, so
        // that its first paint only draws.
        m_preparing = true;
        // m_preparing is true again, so states arriving before the last step don't start a second
        // preparation.
        QPointer<TabBody> self(this);
        QPointer<TabEditor> made(editor);
        render::FrameClock::shared().addPostFrameCallback([self, made] {
            if (!self)
                return;
            render::BackgroundSlices::markBusy();
            QTimer::singleShot(0, self.data(), [self, made] {
                if (!self)
                    return;
                // The hidden editor is not in the layout yet, so the body's size stands in for the
                // one it will get. Even if the editor is gone, the preparation is finished, or the
                // loading text would stay.
                if (made)
                    made->area()->canvas().reserveLayers(self->size());
                self->finishPreparation();
            });
        });
        render::FrameClock::shared().requestFrame();
        return;
    }
    finishPreparation();
}

void TabBody::finishPreparation()
{
    m_preparing = false;
    // Set before follow(), which would otherwise schedule another preparation. It is never reset,
    // so a body prepares at most once; if the tab has closed meanwhile, nothing is shown.
    m_prepared = true;
    const auto state = m_bloc->state();
    for (const core::WorkspaceTab& t : state->tabs) {
        if (t.id == m_id) {
            follow(t, true);
            return;
        }
    }
}

// Above a document whose file holds items Pellavo only preserves, until the
// user closes it for this tab.
void TabBody::addCompatBanner()
{
    // No banner without a report, with an empty one, or once closed. The closed mark is a property
    // of the body, so it outlasts a change of content and ends with the tab's body.
    const auto session = m_bloc->sessionFor(m_id);
    if (!session || !session->openReport() || session->openReport()->empty() || property("compatClosed").toBool())
        return;
    // The banner holds the session weakly, so it does not keep a closed document alive; once the
    // session is gone it gets an empty presentation.
    std::weak_ptr<core::DocumentSession> weak = session;
    QPointer<TabBody> self = this;
    auto* banner = new CompatBanner(
        *session->openReport(),
        [weak] {
            const auto held = weak.lock();
            return held ? held->state().current() : model::Presentation();
        },
        [self] {
            if (!self)
                return;
            self->setProperty("compatClosed", true);
            if (auto* shown = self->findChild<CompatBanner*>()) {
                shown->hide();
                // Taken out of the body at once, so that later searches don't find it, but deleted
                // later because this runs from the banner's own callback.
                shown->setParent(nullptr);
                shown->deleteLater();
            }
        },
        this);
    layout()->addWidget(banner);
}

// Replaces the content and the banner. The old widgets are deleted later, since the call can come
// from inside one of them. For a document the caller must have made sure that a session exists,
// and for a failure that openProblem is set; follow() checks both.
void TabBody::show(Shows what, const core::WorkspaceTab& tab)
{
    m_shows = what;
    if (m_content) {
        m_content->deleteLater();
        m_content = nullptr;
    }
    if (auto* banner = findChild<CompatBanner*>(QString(), Qt::FindDirectChildrenOnly))
        banner->deleteLater();
    (void)ox::localizationsScopeOf(this);
    const auto texts = appTextsOf(this);
    const QString title = tabTitle(*texts, tab);
    switch (what) {
    case Shows::nothing:
        m_content = new QWidget(this);
        break;
    case Shows::opening:
        m_content = new ux::UxEmptyState({.title = texts->openingNamed(title)}, {}, this);
        m_content->setObjectName(QStringLiteral("tab-loading-") + m_id);
        break;
    case Shows::failed: {
        const QString id = m_id;
        auto* close = new ux::UxButton({.label = texts->closeAction(),
                                        .onPressed = [this, id] { (void)m_commands->closeTab(id); },
                                        .kind = ux::UxButtonKind::secondary});
        close->setObjectName(QStringLiteral("tab-error-close-") + m_id);
        m_content = new ux::UxEmptyState({.title = texts->couldNotOpenNamed(title),
                                          .message = problemMessage(*texts, *tab.openProblem),
                                          .icon = ox::OxIcons::warning},
                                         {close}, this);
        m_content->setObjectName(QStringLiteral("tab-error-") + m_id);
        break;
    }
    case Shows::document:
        // Uses the prepared editor once and clears the pointer, as the editor is now the content
        // and will be deleted as such.
        if (m_preparedEditor) {
            m_content = m_preparedEditor;
            m_preparedEditor = nullptr;
            m_content->show();
        } else {
            m_content = new TabEditor(m_bloc->sessionFor(m_id), m_id, m_shared, this);
            ++m_editorsMade;
        }
        if (auto* body = qobject_cast<TabEditor*>(m_content)) {
            WorkspaceCommands* commands = m_commands;
            const QString id = m_id;
            body->onRetrySave = [commands, id] { (void)commands->save(id); };
        }
        m_content->setObjectName(QStringLiteral("tab-body-") + m_id);
        // Adds the banner to the layout before the content is added below, which puts it on top.
        addCompatBanner();
        break;
    }
    layout()->addWidget(m_content);
    // Comes last, when editor() already returns the new editor, because the view looks it up from
    // this callback to give it the focus. In follow() the editor receives its tab only after this.
    if (what == Shows::document && onEditorShown)
        onEditorShown();
}

} // namespace pellavo::desktop
