#include "core/app/workspace_tab_parts.h"

#include "core/app/document_images.h"
#include "model/document/document_state.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/objects/master.h"
#include "render/slide/slide_renderer.h"

#include <QWidget>

#include <stdexcept>

namespace pellavo::core {

void TabFocusNode::attach(QWidget* widget)
{
    m_widget = widget;
}

QWidget* TabFocusNode::widget() const
{
    return m_widget.data();
}

bool TabFocusNode::hasFocus() const
{
    return m_widget && m_widget->hasFocus();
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
    if (!m_active)
        m_shown.set(m_currentSlide.value());
}

void MasterViewController::onDocument(const model::DocumentEvent& event)
{
    // An id that no longer names anything falls back to the panel's slide.
    const std::optional<QString>& shown = m_shown.value();
    if (shown && !event.after.contains(*shown))
        m_shown.set(m_currentSlide.value());
}

bool MasterViewController::open()
{
    if (m_disposed)
        return false;
    const model::Presentation& deck = m_state.current();
    std::optional<QString> id;
    if (const auto& current = m_currentSlide.value()) {
        if (const auto slide = deck.find<model::Slide>(*current); slide && deck.contains(slide->layoutId()))
            id = slide->layoutId();
    }
    if (!id) {
        const auto masters = deck.masters();
        if (masters.empty())
            return false;
        id = masters.front()->id();
    }
    m_active = true;
    m_shown.set(id);
    m_toggled.notifyListeners();
    return true;
}

void MasterViewController::close()
{
    if (m_disposed || !m_active)
        return;
    m_active = false;
    m_shown.set(m_currentSlide.value());
    m_toggled.notifyListeners();
}

void MasterViewController::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    m_currentSlide.removeListener(m_currentListener);
    m_state.removeListener(m_documentListener);
    m_shown.dispose();
    m_toggled.dispose();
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
    if (m_master && m_ownsMaster)
        m_master->dispose();
    // They listen to the editor, which goes before them otherwise.
    objectActions.reset();
    notesEditing.dispose();
}

} // namespace pellavo::core
