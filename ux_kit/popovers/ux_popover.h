// Popovers: light panels that open beside the rectangle that asked for them and
// close on a click outside or Escape. Each is a popup route of the window's overlay
// (no popup window), placed below its anchor, flipped above only when it fits
// there and not below, and clamped 8 px inside the window. It grows downward from
// its top edge over 250 ms (at once under reduced motion); closing never animates.
// Interface thread only.
#pragma once

#include "model/base/future.h"
#include "ox_kit/base/overlay_host.h"

#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace pellavo::ox {
class KitAnimation;
}

namespace pellavo::ux {

enum class UxPopoverPlacement { below };

// Where a popover goes against its anchor in an overlay of a given size.
struct UxPopoverLayout {
    // In the overlay's coordinates.
    QRect anchorRect;
    UxPopoverPlacement placement = UxPopoverPlacement::below;
    std::optional<int> width;
    int maxHeight = 480;

    static constexpr int kGap = 4;
    static constexpr int kMargin = 8;

    // The popover's size for content that asks for `wanted`: the fixed width or the
    // wanted one, never wider than the overlay less 16, and never taller than
    // maxHeight or the overlay less 16.
    [[nodiscard]] QSize sizeFor(QSize wanted, QSize overlay) const;
    // The top-left corner of a popover of `size`.
    [[nodiscard]] QPoint positionFor(QSize size, QSize overlay) const;
    bool operator==(const UxPopoverLayout&) const = default;
};

// The raised, rounded panel around a popover's content.
class UxPopoverSurface : public QWidget {
    Q_OBJECT
public:
    explicit UxPopoverSurface(QWidget* child, QWidget* parent = nullptr);
    [[nodiscard]] QWidget* child() const { return m_child; }
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* m_child;
};

struct UxPopoverOptions {
    // In global coordinates; none anchors to the context's own box.
    std::optional<QRect> anchorRect{};
    int maxHeight = 480;
};

// The route of an open popover: its layout and its reveal (0..1).
class UxPopoverRoute : public ox::OverlayRoute {
    Q_OBJECT
public:
    UxPopoverRoute(QWidget* content, UxPopoverLayout layout, bool animate, std::optional<QString> semanticLabel);
    [[nodiscard]] const UxPopoverLayout& popoverLayout() const { return m_layout; }
    [[nodiscard]] UxPopoverSurface* surface() const;
    [[nodiscard]] double reveal() const { return m_reveal; }
    // The popover's full rectangle in the overlay.
    [[nodiscard]] QRect fullRect() const;
    // The part shown now: the full rectangle's top part while revealing.
    [[nodiscard]] QRect shownRect() const;

protected:
    void showEvent(QShowEvent* event) override;
    // The raised panel's shadow around the surface (none in high contrast).
    void paintEvent(QPaintEvent* event) override;

private:
    void setReveal(double t);

    UxPopoverLayout m_layout;
    bool m_animate;
    ox::KitAnimation* m_animation = nullptr;
    double m_reveal = 1;
};

// Opens `builder`'s content in a popover of the context's window; the answer is the
// value the route is closed with, none when dismissed.
model::Future<ox::RouteResult> showUxPopover(QWidget* context, const std::function<QWidget*(QWidget*)>& builder,
                                             std::optional<QString> semanticLabel, std::optional<int> width,
                                             UxPopoverOptions options = {});

} // namespace pellavo::ux
