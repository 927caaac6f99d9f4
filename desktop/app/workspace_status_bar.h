// The status bar at the bottom of a tab: where the user is in the deck, the
// current master's theme, whether the document is saved, how many of its fonts
// are missing, and the zoom with its buttons and menu. The segments are plain
// values computed from the tab; the bar rebuilds after the frame in which the
// current slide, the zoom, the fonts or the missing-fonts scan changed, and its
// save segment follows the tab at once.
#pragma once

#include "core/app/workspace/workspace_state.h"
#include "engine/editor/editor_command.h"
#include "ox_kit/theme/ox_theme.h"
#include "ux_kit/notices/ux_status_bar.h"

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace pellavo::core {
enum class ShortcutAction : uint8_t;
}

namespace pellavo::model {
class DocumentState;
class Presentation;
} // namespace pellavo::model

namespace pellavo::render {
struct MissingFont;
}

namespace pellavo::desktop {

class AppLocalizations;
class DeferredRebuild;
class DensityWatcher;
class TabEditor;

// The label, then " (", the kit's label of the action's key and ")"; the label
// alone where the action has no key on the platform.
[[nodiscard]] QString statusTooltip(const QString& label, core::ShortcutAction action, ox::OxTargetPlatform platform,
                                    const QString& qtLocale = {});

struct StatusInputs {
    core::WorkspaceTab tab;
    const model::Presentation* presentation = nullptr;
    std::optional<QString> currentSlide;
    std::optional<double> zoom;
    std::vector<render::MissingFont> missing;
    // The locale whose percent pattern formats the zoom.
    QString localeName = QStringLiteral("en");
    ox::OxTargetPlatform platform{};
    // The QtTexts file locale whose key names the tooltips' shortcuts take.
    QString qtLocale;
    std::function<void()> retrySave;
    std::function<void()> goToSlide;
    std::function<void()> theme;
    std::function<void()> missingFonts;
    std::function<void(engine::EditorCommand)> runEditorCommand;
    std::function<void()> zoomMenu;
    // The font scale of the most shrunk text of the current slide, when crowded.
    std::optional<double> crowdedScale;
};

struct StatusSegments {
    std::vector<ux::UxStatusSegment> leading;
    std::vector<ux::UxStatusSegment> trailing;
};

[[nodiscard]] StatusSegments statusSegments(const AppLocalizations& texts, const StatusInputs& in);
// Whether the tab is saved, being saved or failed to save: the one segment the tab feeds.
[[nodiscard]] ux::UxStatusSegment saveSegment(const AppLocalizations& texts, const core::WorkspaceTab& tab,
                                              std::function<void()> retrySave);

class WorkspaceStatusBar : public QWidget {
    Q_OBJECT
public:
    WorkspaceStatusBar(TabEditor& tab, QWidget* parent = nullptr);
    ~WorkspaceStatusBar() override;

    void setTab(const core::WorkspaceTab& tab);
    [[nodiscard]] ux::UxStatusBar* bar() const { return m_bar; }
    [[nodiscard]] const StatusSegments& segments() const { return m_segments; }
    // Builds now (the bar otherwise waits for the next frame).
    void rebuild();
    // The zoom menu's entries, for the zoom value segment.
    void showZoomMenu();
    [[nodiscard]] DensityWatcher* densityWatcher() const { return m_density; }

private:
    TabEditor& m_tab;
    ux::UxStatusBar* m_bar;
    std::optional<core::WorkspaceTab> m_state;
    StatusSegments m_segments;
    std::unique_ptr<DeferredRebuild> m_rebuild;
    // The current slide's place and the number of slides, as the bar shows them.
    [[nodiscard]] std::pair<int, int> slidePlace() const;

    uint64_t m_currentListener = 0;
    uint64_t m_slidesListener = 0;
    std::pair<int, int> m_shownPlace{-1, 0};
    uint64_t m_zoomListener = 0;
    int m_fontsListener = 0;
    int m_watchListener = 0;
    uint64_t m_documentListener = 0;
    QString m_shownTheme;
    DensityWatcher* m_density = nullptr;
    std::optional<double> m_crowded;
};

} // namespace pellavo::desktop
