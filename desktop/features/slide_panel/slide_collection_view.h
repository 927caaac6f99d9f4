// The scrolling list of slide thumbnails: one column in the slide panel, a grid in
// the sorter. It paints only the rows in view, hands the slides in view to the
// thumbnail feed on every scroll and layout change so they are drawn first, and
// keeps one feed per thumbnail width in 64-device-pixel steps. Presses, drags and
// keys go through SlideCollectionInput to the tab's controller; a secondary press
// or the menu key opens the tab's slide menu.
#pragma once

#include "desktop/features/slide_panel/slide_collection_geometry.h"
#include "desktop/features/slide_panel/slide_collection_input.h"
#include "desktop/features/slide_panel/slide_tile_cache.h"

#include "ox_kit/icons/ox_icons.h"

#include <QAbstractScrollArea>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pellavo::core {
class SlideThumbnailFeed;
}

namespace pellavo::desktop {

class SlideMenus;
class SlidePanelController;

// A small icon under a slide's number: hidden, with a transition, animated.
struct SlideMark {
    ox::OxIcons icon;
    QString tooltip;
    QRectF box; // viewport coordinates
};

class SlideCollectionView : public QAbstractScrollArea {
    Q_OBJECT
public:
    using FeedFactory = std::function<std::unique_ptr<core::SlideThumbnailFeed>(int pixelWidth)>;
    static constexpr int feedStep = 64;

    SlideCollectionView(SlidePanelController& controller, SlideCollectionLayout layout, FeedFactory feeds,
                        QWidget* parent = nullptr);
    ~SlideCollectionView() override;

    [[nodiscard]] const SlideCollectionGeometry& geometry() const { return m_geometry; }
    [[nodiscard]] core::SlideThumbnailFeed* feed() const { return m_feed.get(); }
    [[nodiscard]] QStringList visibleIds() const;
    [[nodiscard]] SlideCollectionInput& input() { return m_input; }
    // The thumbnails as last painted, prepared for their frames.
    [[nodiscard]] const SlideTileCache& tiles() const { return m_tiles; }
    void reveal(const QString& slideId);
    [[nodiscard]] SlideCollectionLayout layout() const { return m_layout; }
    [[nodiscard]] SlidePanelController& controller() const { return m_controller; }

    // The tab's slide menus; without them no context menu opens.
    void setMenus(const SlideMenus* menus) { m_menus = menus; }
    // The slide menu at the centre of the current slide's thumbnail (of the view
    // without one); the selection stays.
    void openMenuAtCurrent();
    // A secondary press: press counts every such press of any collection, so the
    // context event that follows a press opens no second menu.
    void contextPress(uint64_t press, QPointF local, QPointF global);
    [[nodiscard]] static uint64_t lastSecondaryPress();

    // Where slide index's thumbnail, number and marks sit in the viewport.
    [[nodiscard]] QRectF frameRect(int index) const;
    [[nodiscard]] QRectF numberRect(int index) const;
    [[nodiscard]] std::vector<SlideMark> marksOf(int index) const;
    // The spoken name of a slide's cell: number of count, title, hidden, animated.
    [[nodiscard]] QString cellLabel(int index) const;
    // The drag's count label, none while nothing is dragged.
    [[nodiscard]] std::optional<QRectF> dragLabelRect() const;

    // The sorter opens a slide on Enter and double click.
    std::function<void(const QString&)> onOpen;
    // "A presentation needs at least one slide."
    std::function<void()> onKeepOne;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    // What the list shows of the deck: its slides in order, each one's marks, and
    // the slides' shape. An edit inside a slide changes none of it (its thumbnail
    // comes from the feed, later).
    struct Shown {
        QStringList order;
        std::vector<uint8_t> marks;
        int64_t width = 0;
        int64_t height = 0;
        bool operator==(const Shown&) const = default;
    };
    [[nodiscard]] Shown shownNow() const;
    void relayout();
    void prioritize();
    void autoScroll();
    [[nodiscard]] QPointF contentOf(QPointF local) const;

    SlidePanelController& m_controller;
    SlideCollectionLayout m_layout;
    FeedFactory m_feeds;
    std::unique_ptr<core::SlideThumbnailFeed> m_feed;
    int m_feedListener = 0;
    SlideCollectionGeometry m_geometry;
    SlideCollectionInput m_input;
    SlideTileCache m_tiles;
    const SlideMenus* m_menus = nullptr;
    QTimer m_autoScroll;
    std::optional<QPointF> m_pointer;
    Shown m_shown;
    uint64_t m_controllerListener = 0;
    uint64_t m_selectionListener = 0;
    uint64_t m_currentListener = 0;
};

} // namespace pellavo::desktop
