/*
 * Binds a tab's views to Qt keyboard focus, decides which page id its editor shows, and tears the
 * tab's parts down. The master view controller listens to the document state and the slide
 * notifier. A change of mode or page is stored first, then published through sync(), then
 * announced to the toggled listeners if the mode changed, and last to the changed listeners.
 * Disposal removes both subscriptions through references, so the document state and slide notifier
 * must still exist then.
 */
#include "core/app/workspace_tab_parts.h"

#include "core/app/document_images.h"
#include "model/document/document_state.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/document/document_root.h"
#include "model/objects/layout.h"
#include "model/objects/master.h"
#include "render/slide/slide_renderer.h"

#include <QApplication>
#include <QWidget>

#include <stdexcept>

namespace pellavo::core {

void TabFocusNode::attach(QWidget* widget)
{
    m_widget = widget;
}

QWidget* TabFocusNode::widget() const
{
    // The QPointer turns null when Qt destroys the widget, so a node that outlives its view yields
    // null, not a dangling pointer.
    return m_widget.data();
}

bool TabFocusNode::hasFocus() const
{
    if (!m_widget)
        return false;
    const QWidget* focused = QApplication::focusWidget();
    // isAncestorOf() is false for the widget itself, so its own focus needs the separate first
    // test.
    return m_widget->hasFocus() || (focused && m_widget->isAncestorOf(focused));
}

void TabFocusNode::requestFocus() const
{
    if (m_widget)
        m_widget->setFocus(Qt::OtherFocusReason);
}

MasterViewController::MasterViewController(model::DocumentState& state,
                                           engine::Notifier<std::optional<QString>>& currentSlide)
    : m_state(state), m_currentSlide(currentSlide), m_shown(currentSlide.value())
{
    m_currentListener = m_currentSlide.addListener([this] { sync(); });
    m_documentListener = m_state.addListener([this](const model::DocumentEvent& event) { onDocument(event); });
}

MasterViewController::~MasterViewController()
{
    dispose();
}

void MasterViewController::sync()
{
    // Reads both the mode and the page, so callers set these first. While master view is on, a
    // slide change also lands here but leaves the edited page showing.
    m_shown.set(m_active ? m_currentId : m_currentSlide.value());
}

namespace {

bool isPage(const model::Presentation& deck, const QString& id)
{
    return deck.find<model::Master>(id) || deck.find<model::Layout>(id);
}

QStringList masterIdsOf(const model::Presentation& deck)
{
    const auto root = deck.find<model::DocumentRoot>(model::Presentation::rootId());
    return root ? root->masterIds() : QStringList{};
}

std::optional<QString> firstMaster(const model::Presentation& deck)
{
    // Skips listed ids that no longer resolve to a master, so the result can be opened.
    for (const QString& id : masterIdsOf(deck))
        if (deck.find<model::Master>(id))
            return id;
    return std::nullopt;
}

} // namespace

void MasterViewController::onDocument(const model::DocumentEvent& event)
{
    if (!m_active || m_disposed)
        return;
    // The deleted layout exists only in the deck before the change, so its master is looked up
    // there and then checked in the new deck. If layout B of master M goes and M stays, the view
    // moves to M; if M goes too, or the lost page was itself a master, firstMaster() decides.
    if (!m_currentId || !isPage(event.after, *m_currentId)) {
        std::optional<QString> next;
        if (m_currentId) {
            if (const auto layout = event.before.find<model::Layout>(*m_currentId);
                layout && event.after.find<model::Master>(layout->masterId()))
                next = layout->masterId();
        }
        if (!next)
            next = firstMaster(event.after);
        m_currentId = next;
        // Cleared before sync(), so the shown id falls back to the panel's slide instead of
        // becoming empty.
        if (!next)
            m_active = false;
        sync();
        if (!m_active)
            m_toggled.notifyListeners();
    }
    m_changed.notifyListeners();
}

bool MasterViewController::open()
{
    if (m_disposed)
        return false;
    const model::Presentation& deck = m_state.current();
    std::optional<QString> id;
    if (const auto& current = m_currentSlide.value()) {
        if (const auto slide = deck.find<model::Slide>(*current); slide && deck.find<model::Layout>(slide->layoutId()))
            id = slide->layoutId();
    }
    if (!id)
        id = firstMaster(deck);
    if (!id)
        return false;
    // Calling this while already open moves to the current slide's layout without a second toggled
    // notice.
    const bool was = m_active;
    m_currentId = id;
    m_active = true;
    sync();
    if (!was)
        m_toggled.notifyListeners();
    m_changed.notifyListeners();
    return true;
}

void MasterViewController::close()
{
    if (m_disposed || !m_active)
        return;
    // The page id stays stored, but sync() ignores it once the mode is off.
    m_active = false;
    sync();
    m_toggled.notifyListeners();
    m_changed.notifyListeners();
}

void MasterViewController::select(const QString& id)
{
    // Checked against the current deck, so a slide id or a deleted page cannot become the edited
    // page.
    if (m_disposed || !isPage(m_state.current(), id))
        return;
    if (m_active && m_currentId == id)
        return;
    const bool was = m_active;
    m_currentId = id;
    m_active = true;
    sync();
    if (!was)
        m_toggled.notifyListeners();
    m_changed.notifyListeners();
}

QStringList MasterViewController::pageOrder() const
{
    const model::Presentation& deck = m_state.current();
    QStringList order;
    for (const QString& id : masterIdsOf(deck)) {
        const auto master = deck.find<model::Master>(id);
        if (!master)
            continue;
        order.push_back(id);
        for (const QString& layout : master->layoutIds())
            if (deck.find<model::Layout>(layout))
                order.push_back(layout);
    }
    return order;
}

void MasterViewController::dispose()
{
    if (m_disposed)
        return;
    // Set first, which makes a second call, such as the destructor's, do nothing. The listeners
    // capture this and must be removed before the object goes.
    m_disposed = true;
    m_currentSlide.removeListener(m_currentListener);
    m_state.removeListener(m_documentListener);
    m_shown.dispose();
    m_toggled.dispose();
    m_changed.dispose();
}

WorkspaceTabParts::WorkspaceTabParts(std::shared_ptr<TabFocusNode> editorFocus, TabViewKey canvasKey,
                                     std::shared_ptr<engine::EditorController> editor,
                                     std::shared_ptr<DocumentImages> images,
                                     std::shared_ptr<render::SlideRenderer> renderer,
                                     std::shared_ptr<const engine::EditorAreaRequest> editorArea)
    : editorFocus(std::move(editorFocus)), canvasKey(std::move(canvasKey)), m_editor(std::move(editor)),
      m_images(std::move(images)), m_renderer(std::move(renderer)), m_editorArea(std::move(editorArea))
{
}

WorkspaceTabParts::~WorkspaceTabParts()
{
    dispose();
}

void WorkspaceTabParts::setMaster(std::unique_ptr<MasterViewController> master)
{
    // A null master does not count as set, so a later call may still supply one.
    if (m_master)
        throw std::logic_error("the tab's master view controller is set once");
    m_master = std::move(master);
    m_ownsMaster = m_master != nullptr;
}

void WorkspaceTabParts::setMenus(std::shared_ptr<void> menus)
{
    if (m_menus)
        throw std::logic_error("the tab's slide menus are set once");
    m_menus = std::move(menus);
}

void WorkspaceTabParts::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    // Disposed but not freed: master() still returns the controller, whose open(), close() and
    // select() then do nothing.
    if (m_master && m_ownsMaster)
        m_master->dispose();
    // They listen to the editor, which goes before them otherwise.
    objectActions.reset();
    notesEditing.dispose();
}

} // namespace pellavo::core
