// The kit's scrollbar: a thin rounded thumb drawn over the right edge of a
// vertically scrolling view, shown while it scrolls and faded out 2 s after it
// stops, over 300 ms, on the kit clock. The view's own scroll bars are switched
// off; the thumb can be dragged and the track clicked (a page towards the click).
// Horizontal scrolling gets no bar. The thumb keeps its look under the pointer.
#pragma once

#include <QAbstractScrollArea>
#include <QPointer>
#include <QWidget>

class QScrollBar;

namespace pellavo::ox {
class KitAnimation;
}

namespace pellavo::ux {

class UxScrollbar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kThickness = 8;
    static constexpr double kRadius = 4;
    static constexpr int kMargin = 2;  // from the edge
    static constexpr int kMinThumb = 18;
    static constexpr int kFadeMs = 300;
    static constexpr int kHoldMs = 2000;
    static constexpr double kAlpha = 0.4;  // of textMuted

    // Puts a kit scrollbar on the view (at most one; later calls answer it). The
    // view's Qt scroll bars stay as the scrolling model but are never shown.
    static UxScrollbar* attach(QAbstractScrollArea* view);
    [[nodiscard]] static UxScrollbar* of(const QAbstractScrollArea* view);

    // The thumb in a track of `track` pixels, for a scroll bar's range and page:
    // top and length (0 length when nothing scrolls).
    struct Thumb {
        double top = 0;
        double length = 0;
        bool operator==(const Thumb&) const = default;
    };
    [[nodiscard]] static Thumb thumbFor(double track, int minimum, int maximum, int pageStep, int value);

    // The thumb's rectangle in the scrollbar's coordinates (empty when none).
    [[nodiscard]] QRectF thumbRect() const;
    // 0 (faded out) .. 1 (shown).
    [[nodiscard]] double opacity() const { return m_opacity; }
    [[nodiscard]] QAbstractScrollArea* view() const { return m_view; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit UxScrollbar(QAbstractScrollArea* view);
    void place();
    void scrolled();
    void holdThenFade();
    void setOpacity(double opacity);
    [[nodiscard]] QScrollBar* bar() const;

    QPointer<QAbstractScrollArea> m_view;
    ox::KitAnimation* m_fade;
    int m_holdTimer = 0;
    double m_opacity = 0;
    bool m_dragging = false;
    double m_grabDelta = 0;
};

// The window-wide scroll behaviour: every vertically scrolling view in the window
// (now and later) gets a kit scrollbar while the window's target platform is a
// desktop one.
class UxScrollBehavior {
public:
    static void install(QWidget* window);
};

} // namespace pellavo::ux
