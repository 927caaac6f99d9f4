// The document area of the main window: the start view with no document
// open, else the strip of tabs over one body per tab, only the active one
// visible. It follows the workspace's published states and changes nothing
// itself: tab changes go to the bloc or through the workspace commands.
//
// A tab's body is built once and kept while the tab lives; a new state only
// switches what a body shows when the tab's loading or failure changes.
#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <set>

class QStackedWidget;

namespace pellavo::core {
class WorkspaceBloc;
class WorkspaceTabParts;
struct WorkspaceState;
struct WorkspaceTab;
} // namespace pellavo::core

namespace pellavo::ux {
class UxDropZone;
class UxTabStrip;
struct UxDroppedFile;
}

namespace pellavo::desktop {

class DeferredRebuild;
class ObjectActions;
class TabEditor;
struct TabShared;
class StartView;
class TabBody;
class WorkspaceCommands;
class WorkspaceViewOptions;

class WorkspaceView : public QWidget {
    Q_OBJECT
public:
    // `options` (may be none) outlives the view.
    WorkspaceView(core::WorkspaceBloc* bloc, WorkspaceCommands* commands, StartView* start, QWidget* parent = nullptr,
                  WorkspaceViewOptions* options = nullptr);
    ~WorkspaceView() override;

    [[nodiscard]] ux::UxTabStrip* tabStrip() const { return m_strip; }
    [[nodiscard]] ux::UxDropZone* dropZone() const { return m_drop; }
    // Files dropped on the window (folders are skipped): pictures dropped on the
    // active tab's slide are inserted there, 16 pt apart; the presentations among
    // the rest open as tabs. `at` is where the drop landed, in the drop zone.
    void onDrop(const std::vector<ux::UxDroppedFile>& files, std::optional<QPointF> at = std::nullopt);
    [[nodiscard]] StartView* startView() const { return m_start; }
    [[nodiscard]] TabBody* bodyOf(const QString& id) const;
    // How many times tab bodies were created (one per tab).
    [[nodiscard]] int bodiesBuilt() const { return m_bodiesBuilt; }
    [[nodiscard]] WorkspaceViewOptions* options() const { return m_options; }
    // What the tabs share (clipboards, object services, the dispatcher).
    [[nodiscard]] TabShared& shared() const { return *m_shared; }
    // The ready body of a tab, or none while it loads, failed or is not yet prepared.
    [[nodiscard]] TabEditor* editorOf(const QString& id) const;
    // The active tab's ready body; none on the start view or while it loads.
    [[nodiscard]] TabEditor* activeEditor() const;
    // The parts of a tab, of the active tab, and the active tab's object commands;
    // none where there is no ready body.
    [[nodiscard]] core::WorkspaceTabParts* partsOf(const std::optional<QString>& tabId) const;
    [[nodiscard]] core::WorkspaceTabParts* activeParts() const;
    [[nodiscard]] ObjectActions* activeObjectActions() const;
    [[nodiscard]] const std::shared_ptr<const core::WorkspaceState>& state() const { return m_state; }
    // How many times the view options' changes were taken in.
    [[nodiscard]] int optionRebuilds() const { return m_optionRebuilds; }
    // Told with the tab's id each time a tab puts up its document's editor.
    std::function<void(const QString& tabId)> onEditorShown;

protected:
    bool event(QEvent* event) override;

private:
    void apply(const std::shared_ptr<const core::WorkspaceState>& state);
    void focusOnceMade(const QString& tabId);
    void refreshStrip();
    void optionsChanged();

    core::WorkspaceBloc* m_bloc;
    WorkspaceCommands* m_commands;
    StartView* m_start;
    WorkspaceViewOptions* m_options;
    ux::UxDropZone* m_drop;
    QStackedWidget* m_pages;
    QWidget* m_tabsPage;
    ux::UxTabStrip* m_strip;
    QStackedWidget* m_bodies;
    std::map<QString, QPointer<TabBody>> m_bodyOf;
    std::set<QString> m_seenLoading;
    // The tab that became active last, and the one whose editor takes the focus
    // once it is made.
    std::optional<QString> m_activeSeen;
    std::optional<QString> m_focusFor;
    std::shared_ptr<const core::WorkspaceState> m_state;
    int m_listener = 0;
    int m_bodiesBuilt = 0;
    std::unique_ptr<TabShared> m_shared;
    std::unique_ptr<DeferredRebuild> m_stripRebuild;
    std::unique_ptr<DeferredRebuild> m_optionsRebuild;
    int m_optionRebuilds = 0;
};

// One tab's body: "Opening …" while it loads, the failure with a Close button,
// or the document.
class TabBody : public QWidget {
    Q_OBJECT
public:
    enum class Shows { nothing, opening, failed, document };

    TabBody(core::WorkspaceBloc* bloc, WorkspaceCommands* commands, QString id, TabShared* shared = nullptr,
            QWidget* parent = nullptr);
    ~TabBody() override;

    // A tab seen loading keeps its loading text until it has been prepared: one
    // painted frame later its parts are made and its slide drawn once, a frame
    // after that its editor's layers take their memory, and only then does the
    // document show.
    void follow(const core::WorkspaceTab& tab, bool seenLoading);
    [[nodiscard]] Shows shows() const { return m_shows; }
    [[nodiscard]] QWidget* content() const { return m_content; }
    [[nodiscard]] bool prepared() const { return m_prepared; }
    // The editors it has made, each of which lays out and draws its slide.
    [[nodiscard]] int editorsMade() const { return m_editorsMade; }
    // The document's body while it shows.
    [[nodiscard]] TabEditor* editor() const;
    // Told each time the body puts up its document's editor.
    std::function<void()> onEditorShown;

protected:
    bool event(QEvent* event) override;

private:
    void show(Shows what, const core::WorkspaceTab& tab);
    void addCompatBanner();
    void schedulePreparation();
    void prepare();
    void finishPreparation();

    core::WorkspaceBloc* m_bloc;
    WorkspaceCommands* m_commands;
    QString m_id;
    TabShared* m_shared;
    Shows m_shows = Shows::nothing;
    QWidget* m_content = nullptr;
    std::unique_ptr<core::WorkspaceTab> m_last;
    bool m_preparing = false;
    bool m_prepared = false;
    int m_editorsMade = 0;
    // The editor made by the preparation, shown by the next show(document).
    QWidget* m_preparedEditor = nullptr;
};

} // namespace pellavo::desktop
