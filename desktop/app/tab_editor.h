// A ready tab's body and the parts it keeps: its editor controller, slide panel
// controller, renderer, pictures, object actions, master view and slide menus,
// made once in a fixed order when the body is first shown and kept while the
// tab lives, so switching tabs keeps each tab's undo history, zoom and selection.
//
// The body lays out the slide panel beside the editor (or the sorter in its
// place). What menus and toolbars show of the tab is summed up in a signature of
// its history, views, slide and object selection; only the active tab computes
// it, and the window's menus rebuild only when it changes.
#pragma once

#include "desktop/features/tab/document_tab.h"
#include "core/app/workspace/workspace_state.h"
#include "core/slides/slide_clipboard.h"
#include "engine/editor/editor_values.h"
#include "ux_kit/menu/ux_menu_model.h"
#include "ux_kit/scaffold/ux_window_scaffold.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QStackedWidget;

namespace pellavo::core {
class DocumentImages;
class DocumentSession;
class MasterViewController;
class TabFocusNode;
class WorkspaceTabParts;
} // namespace pellavo::core

namespace pellavo::engine {
struct EditorAreaRequest;
class EditorController;
class EditorFragmentStore;
class SlideTextEditArea;
template <class T>
class Notifier;
} // namespace pellavo::engine

namespace pellavo::render {
class SlidePictures;
class SlideRenderer;
}

namespace pellavo::ux {
class UxToastService;
}

namespace pellavo::desktop {

class AnimationPreviewLayer;
class EditorChrome;
class LinkLauncher;
class MasterActions;
class MasterViewChrome;
class TextEditingBinding;
class NotesArea;
class ObjectActions;
class ObjectServices;
class SlideCollectionView;
class SlideMenus;
class SlidePanelController;
class WorkspaceStatusBar;
class WorkspaceViewOptions;
enum class AppCommand : uint8_t;

// What every tab of one window shares: objects and slides copied in one tab
// paste in another.
struct TabShared {
    TabShared();
    ~TabShared();
    core::SlideClipboard slideClipboard;
    std::shared_ptr<engine::EditorFragmentStore> fragments;
    // None: tabs have no object actions.
    ObjectServices* objectServices = nullptr;
    // Told when the active tab's signature changes; may be none.
    WorkspaceViewOptions* options = nullptr;
    ux::UxToastService* toasts = nullptr;
    // Opens the web links of text; none leaves them unopened.
    LinkLauncher* links = nullptr;
    // The mounted window, or none: toasts and dialogs need one.
    std::function<QWidget*()> context = [] { return static_cast<QWidget*>(nullptr); };
    std::function<std::optional<QString>()> activeId = [] { return std::optional<QString>(); };
    // The window's dispatcher, for the slide menus' slide size and transition and
    // the toolbar's slide-level buttons.
    std::function<void(AppCommand)> run;
    // The window's master commands, for the master panel's menu; may be none.
    MasterActions* masterActions = nullptr;
    // The audience displays the toolbar's presenting menu adds; may be none.
    std::function<std::vector<ux::UxMenuEntry>()> presentExtras;
    // Keeps the font substitutes table's text in the preferences; none: the
    // status bar offers no missing-fonts dialog.
    std::function<void(const QString& text)> storeFontSubstitutes;
};

// What menus and toolbars read from a tab.
struct TabSignature {
    engine::EditorHistory history;
    engine::EditorViewOptions viewOptions;
    std::optional<QString> currentSlide;
    bool partialTargets = false;
    bool targetsApply = false;
    std::optional<QString> commonLayout;
    bool clipboardHasSlides = false;
    size_t selectionHash = 0;
    int slideCount = 0;
    bool masterView = false;
    // The Format and Arrange entries follow the objects picked and an open text box.
    engine::EditorSelection objects;
    bool textOpen = false;

    bool operator==(const TabSignature&) const = default;
};

class TabEditor : public DocumentTab {
    Q_OBJECT
public:
    // Without `shared` the tab keeps its own clipboard and store and has no object actions.
    TabEditor(std::shared_ptr<core::DocumentSession> session, QString tabId, TabShared* shared = nullptr,
              QWidget* parent = nullptr);
    // A tab of its own, outside a workspace; with object services it gets its object
    // commands, and the editor copies and pastes through their clipboard.
    explicit TabEditor(std::shared_ptr<core::DocumentSession> session, QWidget* parent = nullptr,
                       ObjectServices* objects = nullptr);
    ~TabEditor() override;

    [[nodiscard]] const QString& tabId() const override { return m_tabId; }
    [[nodiscard]] core::DocumentSession& session() const override { return *m_session; }
    [[nodiscard]] const std::shared_ptr<core::DocumentSession>& sharedSession() const override { return m_session; }
    // Master view turned on or off: the panels follow, the menus rebuild, and
    // after a frame the focus goes to the side panel.
    void refreshChrome();
    [[nodiscard]] core::WorkspaceTabParts& parts() const override { return *m_parts; }
    [[nodiscard]] engine::EditorController& controller() const override { return *m_controller; }
    // The controller outlives the body by a frame; this keeps it for as long as asked.
    [[nodiscard]] std::shared_ptr<engine::EditorController> sharedController() const { return m_controller; }
    [[nodiscard]] SlidePanelController& slides() const override { return *m_slides; }
    [[nodiscard]] TextEditingBinding& textBinding() const { return *m_textBinding; }
    // None without object services.
    [[nodiscard]] ObjectActions* objectActions() const override { return m_objectActions.get(); }
    [[nodiscard]] SlideMenus& menus() const { return *m_menus; }
    [[nodiscard]] engine::SlideTextEditArea* area() const { return m_area; }
    // The layer over the canvas area that plays the slide's animations.
    [[nodiscard]] AnimationPreviewLayer* preview() const { return m_preview; }
    [[nodiscard]] render::SlidePictures& pictures() const { return *m_pictures; }
    [[nodiscard]] SlideCollectionView* slidePanel() const { return m_panel; }
    // Made the first time the sorter is shown.
    [[nodiscard]] SlideCollectionView* sorter() const { return m_sorter; }

    // The context toolbar and properties pane around the body; none without object actions.
    [[nodiscard]] EditorChrome* chrome() const { return m_chrome; }
    // The focus node of the properties pane while it shows, else none.
    [[nodiscard]] std::shared_ptr<core::TabFocusNode> propertiesFocus() const;

    // The current slide's notes under the editor.
    [[nodiscard]] NotesArea* notes() const { return m_notes; }

    [[nodiscard]] WorkspaceStatusBar* statusBar() const { return m_status; }
    // The master panel and banner; made when master view first opens.
    [[nodiscard]] MasterViewChrome* masterChrome() const { return m_masterChrome; }
    // The workspace's record of this tab, for the status bar.
    void setTab(const core::WorkspaceTab& tab);
    // The status bar's actions. Going to a slide and choosing a theme run the
    // window's commands; the missing fonts open their dialog.
    std::function<void()> onGoToSlide;
    std::function<void()> onRetrySave;
    std::function<void()> onTheme;
    std::function<void()> onMissingFonts;

    [[nodiscard]] TabSignature signature() const;
    // How many times this tab told the options that its signature changed.
    [[nodiscard]] int refreshes() const { return m_refreshes; }
    // The layout follows the view options: the slide panel, focus mode.
    void applyOptions(const WorkspaceViewOptions& options);
    void setSorterVisible(bool visible);
    // The slide panel's place in the scaffold: shown or not, at the stored width.
    [[nodiscard]] ux::UxWindowScaffold::Props panelProps(bool shown) const;
    void placePanel(bool shown);
    [[nodiscard]] bool sorterVisible() const;
    // Where the tab's keys go when it is given the focus: the sorter while it shows,
    // else the open text or the slide canvas.
    [[nodiscard]] QWidget* focusTarget() const;
    // Gives the tab the keyboard focus, at once when it shows, else when it is shown;
    // a dialog above keeps it.
    void takeFocus();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void build(TabShared& shared);
    void makeControllers(TabShared& shared);
    void makePictures();
    void makeObjectActions(TabShared& shared);
    [[nodiscard]] std::shared_ptr<engine::EditorAreaRequest>
    editorRequest(TabShared& shared, const std::shared_ptr<render::SlideRenderer>& renderer,
                  core::MasterViewController& master);
    void makeCommands(TabShared& shared);
    // The slide panel beside the editor (or the sorter in its place) over the
    // status bar, framed by the chrome where there are object actions.
    void layOut(TabShared& shared, const std::shared_ptr<render::SlideRenderer>& renderer,
                engine::EditorAreaRequest& request);
    [[nodiscard]] double notesLimit() const;
    void touch();
    void compareSignature();
    void toast(const QString& message, bool error) const;

    std::shared_ptr<core::DocumentSession> m_session;
    QString m_tabId;
    std::unique_ptr<TabShared> m_ownShared;
    TabShared* m_shared = nullptr;
    std::shared_ptr<engine::EditorController> m_controller;
    std::shared_ptr<SlidePanelController> m_slides;
    std::shared_ptr<core::DocumentImages> m_images;
    std::shared_ptr<render::SlidePictures> m_pictures;
    std::shared_ptr<ObjectActions> m_objectActions;
    std::shared_ptr<SlideMenus> m_menus;
    std::unique_ptr<engine::Notifier<std::optional<QString>>> m_current;
    std::unique_ptr<core::WorkspaceTabParts> m_parts;
    engine::SlideTextEditArea* m_area = nullptr;
    AnimationPreviewLayer* m_preview = nullptr;
    SlideCollectionView* m_panel = nullptr;
    SlideCollectionView* m_sorter = nullptr;
    QStackedWidget* m_centre = nullptr;
    EditorChrome* m_chrome = nullptr;
    std::unique_ptr<TextEditingBinding> m_textBinding;
    QWidget* m_editorColumn = nullptr;
    ux::UxWindowScaffold* m_body = nullptr;
    bool m_panelGivenWay = false;  // the sorter or master view stands in the panel's place
    NotesArea* m_notes = nullptr;
    double m_notesHeight = 0;
    WorkspaceStatusBar* m_status = nullptr;
    MasterViewChrome* m_masterChrome = nullptr;
    std::optional<TabSignature> m_last;
    int m_refreshes = 0;
    bool m_touchPending = false;
    bool m_shownOnce = false;
    bool m_focusWhenShown = false;
    uint64_t m_picturesListener = 0;
    uint64_t m_thumbnailsListener = 0;
    uint64_t m_historyListener = 0;
    uint64_t m_viewListener = 0;
    uint64_t m_slidesListener = 0;
    uint64_t m_currentListener = 0;
    uint64_t m_selectionListener = 0;
    uint64_t m_masterListener = 0;
    uint64_t m_objectsListener = 0;
    uint64_t m_textListener = 0;
};

} // namespace pellavo::desktop
