// The menu bar as values: five small records the window fills from the
// workspace state, the active tab and its services, and the one function that
// turns them into the kit's menu model. Almost every entry gives an AppCommand
// to the dispatcher; the few others call their record's callbacks.
#pragma once

#include "core/app/workspace/workspace_state.h"
#include "core/documents/recents_store.h"
#include "desktop/shared/app_command.h"
#include "desktop/features/presenter_windows/audience_menu_entry.h"
#include "engine/editor/editor_command.h"
#include "engine/editor/editor_tool.h"
#include "engine/text_edit/text_format_commands.h"
#include "model/chart/chart_enums.h"
#include "model/document/change.h"
#include "ux_kit/menu/ux_menu_model.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pellavo::core {
class PellavoCoreLocalizations;
}

namespace pellavo::ux {
class DesktopOxLocalizations;
}

namespace pellavo::desktop {

class AppLocalizations;

struct ObjectMenus {
    std::function<void(engine::EditorCommand)> runEditorCommand;
    std::function<void(const engine::EditorToolSpec&)> startTool;
    std::function<void()> insertTable;
    std::function<void(model::ChartType)> insertChart;
    std::function<void(const QString& kind)> insertDiagram;
    // The Format menu's entries that read the active tab's text and selection:
    // whether a text command can act where the tab's text editing would send it.
    std::function<bool(const engine::TextFormatCommand&)> textApplies;
    std::function<void(bool superscript)> toggleBaseline;
    bool canEditPoints = false;
    std::function<void()> editPoints;
    // The picture-crop choices while the selection holds pictures the picture
    // formatter takes; empty otherwise.
    std::vector<ux::UxMenuEntry> cropToShape;
    bool canTakeMedia = false;
    std::function<void()> insertMedia;
    std::function<void()> insertIcon;
    bool hasEditingHandles = false;
};

struct DocumentMenus {
    std::vector<core::WorkspaceTab> tabs;
    std::optional<QString> activeId;
    std::function<QString(const core::WorkspaceTab&)> title;
    std::vector<core::RecentDocument> recents;
    std::function<void(const core::RecentDocument&)> openRecent;
    std::function<void(const QString& tabId)> activate;
    std::optional<ObjectMenus> objects;
    bool presenting = false;

    // Some tab has the active id, has loaded and has no open problem.
    [[nodiscard]] bool ready() const;
};

struct EditingMenus {
    std::optional<model::ChangeName> undo;
    std::optional<model::ChangeName> redo;
    bool slidePanelVisible = true;
    bool notesVisible = true;
    bool focusMode = false;
    bool sorterVisible = false;
    bool rulers = false;
    bool guides = false;
    bool grid = false;
    bool canDeleteSlides = false;
    bool targetsHidden = false;
    std::optional<ux::UxSubmenu> layoutMenu;
};

struct ThemeMenuLayout {
    QString id;
    QString name;
};

struct ThemeMenuTheme {
    QString id;
    QString name;
};

struct ThemeMenus {
    std::vector<ThemeMenuLayout> layouts;
    std::vector<ThemeMenuTheme> themes;
    // The active document's library theme (id, dark variant), or none.
    std::optional<std::pair<QString, bool>> current;
    std::function<void(const QString& layoutId)> changeLayout;
    std::function<void(const QString& themeId, bool dark)> applyTheme;
};

struct UserThemeEntry {
    QString id;
    QString name;
};

struct MasterMenus {
    bool masterViewActive = false;
    std::vector<UserThemeEntry> userThemes;
    std::function<void(const QString& themeId)> applyUserTheme;
    std::function<void(const QString& themeId)> exportUserTheme;
    std::function<void(const QString& themeId)> deleteUserTheme;
};

// An audience display choice of the Slideshow menu.
struct MenuRecords {
    DocumentMenus documents;
    std::optional<EditingMenus> editing;
    std::optional<ThemeMenus> themes;
    std::optional<MasterMenus> masters;
    // True while the theme library is loaded.
    bool themeLibrary = false;
    // Empty with fewer than two displays.
    std::vector<AudienceMenuEntry> audience;
};

struct MenuTexts {
    std::shared_ptr<const AppLocalizations> app;
    std::shared_ptr<const ux::DesktopOxLocalizations> kit;
    std::shared_ptr<const core::PellavoCoreLocalizations> core;
};

// "Undo " and the step's label ("Move 3 objects", "Typing"); a name the labels do
// not know shows as it is.
[[nodiscard]] QString undoMenuLabel(const MenuTexts& texts, const model::ChangeName& step, bool redo);
[[nodiscard]] QString undoMenuLabel(const MenuTexts& texts, const QString& kind, int count, bool redo);

// The menus in bar order. Every command item gives its command to `run`.
[[nodiscard]] ux::UxMenuModel buildMenuModel(const MenuRecords& records, const MenuTexts& texts,
                                             ox::OxTargetPlatform platform, const std::function<void(AppCommand)>& run);

} // namespace pellavo::desktop
