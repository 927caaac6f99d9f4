// The master view's side panel and banner. The panel lists every master with its
// layouts as previews (the pages the editor can show in master view), selects one
// on a tap or the arrow keys, and opens a page's context menu. It rebuilds whenever
// the master view tells of a change or the deck's pictures arrive. The banner
// above the editor says what is being edited and closes the view.
#pragma once

#include "core/themes/slide_preview.h"
#include "ux_kit/menu/ux_menu_model.h"

#include <QWidget>

#include <functional>
#include <map>
#include <vector>

namespace pellavo::core {
class DocumentImages;
class MasterViewController;
class TabFocusNode;
} // namespace pellavo::core

namespace pellavo::model {
class Layout;
class Presentation;
}

namespace pellavo::render {
class SlidePainter;
}

namespace pellavo::ux {
class UxInteractive;
class UxNoticeBar;
} // namespace pellavo::ux

namespace pellavo::desktop {

class AppLocalizations;

// One tile of the panel as values: what it shows and says.
struct MasterPanelTile {
    QString pageId;
    QString title;
    QString subtitle;
    QString semanticLabel;
    int indent = 0;
    int previewWidth = 0;
    bool selected = false;
    bool operator==(const MasterPanelTile&) const = default;
};

// The name a layout is shown by: its own, else (a file that names none, as the
// other office program's) its master's name and its place among the master's
// layouts, so that each can be told apart. Only shown, never saved.
[[nodiscard]] QString layoutShownName(const AppLocalizations& texts, const model::Presentation& deck,
                                      const model::Layout& layout);

// The tiles of every master and its layouts in deck order.
[[nodiscard]] std::vector<MasterPanelTile> masterPanelTiles(const AppLocalizations& texts,
                                                            const model::Presentation& deck,
                                                            const std::optional<QString>& selected);

// A page of the deck at its aspect (16:9 for a deck without a size), `width`
// wide, painted from the renderer's cached draw list with the tab's pictures and
// the prompts and outlines of its placeholders.
class PagePreview : public core::SlidePreview {
    Q_OBJECT
public:
    PagePreview(const model::Presentation& deck, QString pageId, render::SlidePainter& renderer,
                core::DocumentImages* images, int width, QWidget* parent);
};

class MasterPanel : public QWidget {
    Q_OBJECT
public:
    struct Props {
        core::MasterViewController* controller = nullptr;
        render::SlidePainter* renderer = nullptr;
        core::DocumentImages* images = nullptr;
        core::TabFocusNode* focusNode = nullptr;
        std::function<std::vector<ux::UxMenuEntry>(const QString& pageId)> menuFor{};
        std::function<void()> onRename{};
        std::function<void()> onDelete{};
    };

    explicit MasterPanel(Props props, QWidget* parent = nullptr);
    ~MasterPanel() override;

    [[nodiscard]] const std::vector<MasterPanelTile>& tiles() const { return m_tiles; }
    [[nodiscard]] ux::UxInteractive* tile(const QString& pageId) const;
    [[nodiscard]] int rebuilds() const { return m_rebuilds; }
    // Builds now.
    void rebuild();
    // Selects the page and opens its context menu at the global position.
    // By value: the tile that asks may be rebuilt away by the selection.
    void openMenu(QString pageId, QPointF globalPosition);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void changed();

    Props m_props;
    std::vector<MasterPanelTile> m_tiles;
    std::map<QString, ux::UxInteractive*> m_tileWidgets;
    QWidget* m_list = nullptr;
    uint64_t m_controllerListener = 0;
    uint64_t m_imagesListener = 0;
    int m_rebuilds = 0;
};

class MasterBanner : public QWidget {
    Q_OBJECT
public:
    explicit MasterBanner(core::MasterViewController& controller, QWidget* parent = nullptr);
    ~MasterBanner() override;
    [[nodiscard]] ux::UxNoticeBar* bar() const { return m_bar; }
    // The banner's text for the page being edited.
    [[nodiscard]] static QString textFor(const AppLocalizations& texts, const model::Presentation& deck,
                                         const std::optional<QString>& pageId, bool open);
    void rebuild();

private:
    core::MasterViewController& m_controller;
    ux::UxNoticeBar* m_bar = nullptr;
    uint64_t m_listener = 0;
};

} // namespace pellavo::desktop
