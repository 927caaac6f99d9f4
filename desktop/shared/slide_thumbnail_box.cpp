/*
 * Draws one thumbnail from its stored props and keeps a loading placeholder in step with them. The
 * constructor and setProps() both go through sync(), which fixes the size and makes or removes the
 * placeholder child, while paintEvent() reads the props afresh. Both take their rectangle from
 * pictureArea().
 */
#include "desktop/shared/slide_thumbnail_box.h"

#include "ox_kit/progress/ox_progress.h"
#include "ox_kit/theme/ox_theme_palette.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace pellavo::desktop {

SlideThumbnailBox::SlideThumbnailBox(Props props, QWidget* parent) : QWidget(parent), m_props(std::move(props))
{
    setObjectName(QStringLiteral("slide-thumbnail-box"));
    sync();
}

void SlideThumbnailBox::setProps(Props props)
{
    m_props = std::move(props);
    sync();
    // sync() sees to size and placeholder alone, so a change of selection or focus needs this to
    // be painted.
    update();
}

QRect SlideThumbnailBox::pictureArea() const
{
    // A 160 by 90 box gives 154 by 84 at (3, 3); one under 6 px gives 0, not a negative size.
    return QRect(kInset, kInset, std::max(0, m_props.width - 2 * kInset), std::max(0, m_props.height - 2 * kInset));
}

void SlideThumbnailBox::sync()
{
    setFixedSize(m_props.width, m_props.height);
    if (m_props.picture) {
        delete m_skeleton;
        m_skeleton = nullptr;
        return;
    }
    if (!m_skeleton) {
        m_skeleton = new ox::OxSkeleton(QString(), this);
        auto* layout = new QVBoxLayout(m_skeleton);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new ox::OxSkeletonBone(std::nullopt, pictureArea().height(), m_skeleton));
        // A child added to a parent already on screen stays hidden until shown.
        m_skeleton->show();
    }
    m_skeleton->setGeometry(pictureArea());
}

void SlideThumbnailBox::paintEvent(QPaintEvent*)
{
    const ox::OxThemePalette palette = ox::OxThemePalette::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half the pen's width inwards, so the 2 px border stays inside the widget.
    const QRectF outer = QRectF(rect()).adjusted(kBorder / 2.0, kBorder / 2.0, -kBorder / 2.0, -kBorder / 2.0);
    if (m_props.focused) {
        // The halo: the accent at half strength spreading 2 px around the box.
        p.setPen(QPen(palette.accent.withAlpha(0.5).toQColor(), 2 * kBorder));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(outer, kRadius, kRadius);
    }
    p.setPen(QPen(m_props.selected ? palette.accent.toQColor() : QColor(Qt::transparent), kBorder));
    p.drawRoundedRect(outer, kRadius, kRadius);

    const QRectF area = pictureArea();
    QPainterPath clip;
    clip.addRoundedRect(area, kInnerRadius, kInnerRadius);
    if (m_props.picture) {
        // Keeps the clip and the dimming off the outline drawn below.
        p.save();
        p.setClipPath(clip);
        p.setOpacity(m_props.dimmed ? kDimmedOpacity : 1.0);
        p.drawImage(area, *m_props.picture);
        p.restore();
    }
    p.setPen(QPen(palette.foreground.withAlpha(0.18).toQColor(), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(clip);
}

} // namespace pellavo::desktop
