// The scrolling list of slide thumbnails: one column in the slide panel, a grid in
// the sorter. It paints only the rows in view, hands the slides in view to the
// thumbnail feed on every scroll and layout change so they are drawn first, and
// keeps one feed per thumbnail width in 64-device-pixel steps. Presses, drags and
// keys go through SlideCollectionInput to the tab's controller.
#pragma once

#include "desktop/features/slide_panel/slide_collection_geometry.h"
#include "desktop/features/slide_panel/slide_collection_input.h"

#include <QAbstractScrollArea>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace pellavo::core {
class SlideThumbnailFeed;
}

namespace pellavo::desktop {

class SlidePanelController;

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
    void reveal(const QString& slideId);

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

private:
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
    QTimer m_autoScroll;
    std::optional<QPointF> m_pointer;
    uint64_t m_controllerListener = 0;
    uint64_t m_selectionListener = 0;
    uint64_t m_currentListener = 0;
};

} // namespace pellavo::desktop
