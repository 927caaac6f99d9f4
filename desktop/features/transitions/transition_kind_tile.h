// One tile of the transition panel's kind gallery: the transition caught half-way,
// painted from the very stage painter that plays it (so the gallery always matches
// the show), with the kind's name under it. "none" is a bare frame; "morph", which
// has no pose of its own, a drawn sign.
#pragma once

#include "ux_kit/interactive/ux_interactive.h"

#include <QColor>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <functional>

class QPainter;

namespace pellavo::engine {
struct StageLayerPose;
}

namespace pellavo::desktop {

// The tile's picture, painted into a 48 x 27 rectangle.
struct TransitionGlyph {
    QString type;
    QColor ink;
    QColor accent;

    static constexpr QSizeF kSize{48, 27};

    void paint(QPainter& painter, const QRectF& rect) const;
    // A pose as a filled rectangle: moved by its offset, clipped, faded; nothing
    // for a hidden pose.
    static void drawLayer(QPainter& painter, const QRectF& rect, const engine::StageLayerPose& pose, QColor colour);
    void paintMorph(QPainter& painter, const QRectF& rect) const;

    bool operator==(const TransitionGlyph&) const = default;
};

class TransitionKindTile final : public ux::UxInteractive {
public:
    static constexpr int kBaseWidth = 84;
    static constexpr int kWidestWidth = 132;

    // The key is "transition-type-" + type.
    TransitionKindTile(QString type, QString label, QWidget* parent = nullptr);

    [[nodiscard]] const QString& type() const { return m_type; }
    [[nodiscard]] bool selected() const { return m_selected; }
    void setSelected(bool selected);
    // The kind's name in the window's language.
    void setLabel(QString label);

    std::function<void()> onTap;

    // 84 at 100 % text, growing with the text scale up to 132.
    [[nodiscard]] static int tileWidth();
    [[nodiscard]] QSize sizeHint() const override;
    // The picture box inside the tile.
    [[nodiscard]] QRectF glyphRect() const;

private:
    QString m_type;
    QString m_label;
    bool m_selected = false;

    void applyProps();
    void paintTile(QPainter& painter, ux::UxStates states) const;
};

} // namespace pellavo::desktop
