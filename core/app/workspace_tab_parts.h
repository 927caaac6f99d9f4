// The parts of one open document tab: its editor, renderer and pictures, the focus
// targets and state keys of its panels, and its master view.
//
// The workspace view builds one per tab the first time the tab's body is shown and
// disposes it when the tab leaves; menus and commands reach the active tab's parts.
// Interface thread only.
#pragma once

#include "engine/editor/notifier.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QWidget;

namespace pellavo::engine {
class EditorController;
struct EditorAreaRequest;
} // namespace pellavo::engine

namespace pellavo::model {
class DocumentState;
struct DocumentEvent;
} // namespace pellavo::model

namespace pellavo::render {
class SlideRenderer;
} // namespace pellavo::render

namespace pellavo::core {

class DocumentImages;

// Where keyboard focus goes for one view of a tab. The view binds its widget when it
// is built; asking for focus before that does nothing.
class TabFocusNode {
public:
    explicit TabFocusNode(QString debugLabel) : m_debugLabel(std::move(debugLabel)) {}
    [[nodiscard]] const QString& debugLabel() const { return m_debugLabel; }
    void attach(QWidget* widget);
    [[nodiscard]] QWidget* widget() const;
    // True while the focus is on the node's widget or on a control inside it.
    [[nodiscard]] bool hasFocus() const;
    void requestFocus() const;

private:
    QString m_debugLabel;
    QPointer<QWidget> m_widget;
};

// Names the kept state of one view of a tab (its scroll position and the like), so
// that the view finds it again when it is rebuilt.
struct TabViewKey {
    QString label;
    bool operator==(const TabViewKey&) const = default;
};

// The master view of a tab. It shows the slide panel's current slide until the
// user opens it on a master or layout, and follows the document: when the edited
// layout goes it moves to its master, when that goes too to the first master, and
// a deck without masters closes it.
class MasterViewController {
public:
    MasterViewController(model::DocumentState& state, engine::Notifier<std::optional<QString>>& currentSlide);
    ~MasterViewController();
    MasterViewController(const MasterViewController&) = delete;
    MasterViewController& operator=(const MasterViewController&) = delete;

    // The id the editor shows: the master or layout being edited while open, else
    // the panel's current slide.
    [[nodiscard]] engine::Notifier<std::optional<QString>>& shown() { return m_shown; }
    [[nodiscard]] engine::Notifier<std::optional<QString>>& slideId() { return m_currentSlide; }
    [[nodiscard]] bool active() const { return m_active; }
    // The master or layout being edited; meaningful only while active.
    [[nodiscard]] const std::optional<QString>& currentId() const { return m_currentId; }
    // Turns master view on at the current slide's layout, or at the first master
    // when that layout is gone; false when the document has no master.
    bool open();
    // Back to the panel's slide.
    void close();
    // Opens the view on a master or layout; any other id changes nothing.
    void select(const QString& id);
    // Every master in deck order, each followed by its layouts.
    [[nodiscard]] QStringList pageOrder() const;
    // Told when master view turns on or off.
    engine::ChangeListeners& toggled() { return m_toggled; }
    // Told on every change while open (and on opening and closing): the page moved,
    // or the document changed under the panel.
    engine::ChangeListeners& changed() { return m_changed; }
    [[nodiscard]] model::DocumentState& document() const { return m_state; }
    void dispose();

private:
    void sync();
    void onDocument(const model::DocumentEvent& event);

    model::DocumentState& m_state;
    engine::Notifier<std::optional<QString>>& m_currentSlide;
    engine::Notifier<std::optional<QString>> m_shown;
    engine::ChangeListeners m_toggled;
    engine::ChangeListeners m_changed;
    engine::NotifierListenerId m_currentListener = 0;
    uint64_t m_documentListener = 0;
    std::optional<QString> m_currentId;
    bool m_active = false;
    bool m_disposed = false;
};

class WorkspaceTabParts {
public:
    WorkspaceTabParts(std::shared_ptr<TabFocusNode> editorFocus, TabViewKey canvasKey,
                      std::shared_ptr<engine::EditorController> editor, std::shared_ptr<DocumentImages> images,
                      std::shared_ptr<render::SlideRenderer> renderer,
                      std::shared_ptr<const engine::EditorAreaRequest> editorArea);
    ~WorkspaceTabParts();
    WorkspaceTabParts(const WorkspaceTabParts&) = delete;
    WorkspaceTabParts& operator=(const WorkspaceTabParts&) = delete;

    [[nodiscard]] const std::shared_ptr<const engine::EditorAreaRequest>& editorArea() const { return m_editorArea; }
    [[nodiscard]] engine::EditorController& editor() const { return *m_editor; }
    [[nodiscard]] render::SlideRenderer& renderer() const { return *m_renderer; }
    [[nodiscard]] DocumentImages& images() const { return *m_images; }

    const std::shared_ptr<TabFocusNode> editorFocus;
    const std::shared_ptr<TabFocusNode> slidePanelFocus = std::make_shared<TabFocusNode>(QStringLiteral("slide-panel"));
    const std::shared_ptr<TabFocusNode> sorterFocus = std::make_shared<TabFocusNode>(QStringLiteral("slide-sorter"));
    const std::shared_ptr<TabFocusNode> notesFocus = std::make_shared<TabFocusNode>(QStringLiteral("slide-notes"));
    const std::shared_ptr<TabFocusNode> masterPanelFocus =
        std::make_shared<TabFocusNode>(QStringLiteral("master-panel"));
    // True while the notes area is being edited; the notes area sets it.
    engine::Notifier<bool> notesEditing{false};
    const TabViewKey canvasKey;
    const TabViewKey slidePanelKey{QStringLiteral("slide-panel")};
    const TabViewKey sorterKey{QStringLiteral("slide-sorter")};
    // True while the tab shows the slide sorter instead of the editor.
    bool sorterVisible = false;

    // The object commands; none while the window has no object services. This slot,
    // the slide panel's and the menus' hold types of the application above this
    // library, which reads them back through its own accessors.
    std::shared_ptr<void> objectActions;
    // The slide panel controller: current slide, slide selection and slide edits.
    std::shared_ptr<void> slides;
    // The slide menus. Set once; a second call throws std::logic_error.
    void setMenus(std::shared_ptr<void> menus);
    [[nodiscard]] const std::shared_ptr<void>& menus() const { return m_menus; }

    // Set once; a second call throws std::logic_error. The parts dispose it.
    void setMaster(std::unique_ptr<MasterViewController> master);
    [[nodiscard]] MasterViewController* master() const { return m_master.get(); }
    [[nodiscard]] bool ownsMaster() const { return m_ownsMaster; }

    void dispose();

private:
    std::shared_ptr<engine::EditorController> m_editor;
    std::shared_ptr<DocumentImages> m_images;
    std::shared_ptr<render::SlideRenderer> m_renderer;
    std::shared_ptr<const engine::EditorAreaRequest> m_editorArea;
    std::unique_ptr<MasterViewController> m_master;
    std::shared_ptr<void> m_menus;
    bool m_ownsMaster = false;
    bool m_disposed = false;
};

} // namespace pellavo::core
