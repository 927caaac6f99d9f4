/*
 * Takes URL drags over a child widget and covers it with an overlay while the drag hovers.
 * Entering switches the overlay on through setDragging(); leaving or dropping switches it off, and
 * a drop then reduces the URLs to local paths for onDrop. The overlay and the child are siblings
 * that fill the zone. The hint is held both in the props and in the overlay, so setDropHint()
 * writes both.
 */
#include "ux_kit/drop/ux_drop_zone.h"

#include "ox_kit/base/banded_paint.h"
#include "ox_kit/theme/ox_theme_palette.h"
#include "ux_kit/dialogs/ux_dialog.h"
#include "ux_kit/l10n/generated/desktop_ox_localizations.h"
#include "ux_kit/painters/ux_painters.h"
#include "ux_kit/theme/ux_text_styles.h"

#include <QDragEnterEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>

namespace pellavo::ux {

namespace {

class DropOverlay : public QWidget {
public:
    DropOverlay(const UxDropZone* zone, QWidget* parent) : QWidget(parent), m_zone(zone)
    {
        // Without this the raised overlay would take the mouse events meant for the child under
        // it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setObjectName(QStringLiteral("UxDropZone sobreposição"));
    }
    QString hint;

protected:
    void paintEvent(QPaintEvent*) override
    {
        const ox::OxThemePalette palette = ox::OxThemePalette::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        UxDashedBorderPainter border;
        border.stroke = palette.highContrast ? palette.foreground : palette.accent;
        border.fill = ox::OxThemePalette::selectionFill(palette);
        border.paint(p, QSizeF(size()));
        if (hint.isEmpty()) {
            return;
        }
        const UxTextStyle style = UxTextStyles::strong(this);
        const QFontMetricsF fm(style.font);
        const QSizeF text(fm.horizontalAdvance(hint), fm.height());
        // A text of 100 x 16 gives a box of 124 x 32; in a zone of 400 x 300 its corner lands at
        // (138, 134).
        const QRectF box(QPointF(0, 0), text + QSizeF(24, 16));
        const QRectF placed = box.translated(QPointF(width(), height()) / 2 - box.center());
        QPainterPath shape;
        shape.addRoundedRect(placed, 8, 8);
        const std::vector<ox::OxShadow> shadows = ox::OxThemePalette::raisedShadows(palette);
        // The painted area must cover the outermost layer of each shadow: no spread and a blur of
        // 16 reach 8 beyond the shifted box, the same as the first layer drawn below.
        QRectF reach = placed;
        for (const ox::OxShadow& shadow : shadows) {
            const double widest = shadow.spread + shadow.blurRadius / 2.0;
            reach |= placed.translated(shadow.dx, shadow.dy).adjusted(-widest, -widest, widest, widest);
        }
        // The box's antialiased edges alone are a few spans a row.
        ox::paintInBands(p, reach, [&](const QRectF&) {
            for (const ox::OxShadow& shadow : shadows) {
                // A soft edge from a few widening layers: enough for a hint box.
                const int steps = std::max(1, static_cast<int>(shadow.blurRadius / 2));
                // A blur of 16 makes 8 layers growing the box by 8 down to 1, each with a ninth of
                // the shadow's alpha. They overlap most near the box, which makes the edge fade
                // outwards.
                for (int i = steps; i >= 1; --i) {
                    const double grow = shadow.spread + shadow.blurRadius * i / (2.0 * steps);
                    QPainterPath layer;
                    layer.addRoundedRect(placed.translated(shadow.dx, shadow.dy).adjusted(-grow, -grow, grow, grow),
                                         8 + grow, 8 + grow);
                    p.fillPath(layer, shadow.color.withAlpha(shadow.color.a / (steps + 1)).toQColor());
                }
            }
            // Filled after the shadows, which also cover the area of the box itself.
            p.fillPath(shape, palette.surfaceMuted.toQColor());
            p.setFont(style.font);
            p.setPen(style.color.toQColor());
            p.drawText(placed, Qt::AlignCenter, hint);
        });
    }

private:
    const UxDropZone* m_zone;
};

} // namespace

UxDropZone::UxDropZone(Props props, QWidget* parent)
    : QWidget(parent), m_props(std::move(props)), m_overlay(new DropOverlay(this, this))
{
    setObjectName(QStringLiteral("UxDropZone"));
    setAcceptDrops(true);
    setAccessibleName(desktopOxLocalizationsOf(parent ? parent : this)->dropZoneLabel());
    // setParent() hides a widget, hence the explicit show(). The child also lands above the
    // overlay, which was created first; setDragging() raises the overlay for that reason.
    if (m_props.child) {
        m_props.child->setParent(this);
        m_props.child->show();
    }
    static_cast<DropOverlay*>(m_overlay)->hint = m_props.dropHint;
    m_overlay->hide();
}

void UxDropZone::setDropHint(const QString& hint)
{
    m_props.dropHint = hint;
    static_cast<DropOverlay*>(m_overlay)->hint = hint;
    m_overlay->update();
}

std::vector<UxDroppedFile> UxDropZone::filesOf(const QList<QUrl>& urls)
{
    std::vector<UxDroppedFile> files;
    for (const QUrl& url : urls) {
        // Remote items (http, smb, ...) are not files the program can open.
        if (!url.isLocalFile()) {
            continue;
        }
        const QString path = url.toLocalFile();
        // isDir() asks the file system, so a path that does not exist is still listed, as a
        // non-directory.
        files.push_back({path, QFileInfo(path).isDir()});
    }
    return files;
}

void UxDropZone::setDragging(bool dragging)
{
    if (dragging == m_dragging) {
        return;
    }
    m_dragging = dragging;
    m_overlay->setGeometry(rect());
    m_overlay->setVisible(dragging);
    if (dragging) {
        m_overlay->raise();
    }
}

void UxDropZone::dragEnterEvent(QDragEnterEvent* event)
{
    // An ignored enter event brings no move or drop events, which is why the later handlers do not
    // repeat this check.
    if (!event->mimeData()->hasUrls()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    setDragging(true);
}

void UxDropZone::dragMoveEvent(QDragMoveEvent* event)
{
    event->acceptProposedAction();
}

void UxDropZone::dragLeaveEvent(QDragLeaveEvent* event)
{
    setDragging(false);
    event->accept();
}

void UxDropZone::dropEvent(QDropEvent* event)
{
    // Qt sends no leave event after a drop, so the overlay is taken down here. This happens before
    // onDrop, which therefore finds isDragging() already false.
    setDragging(false);
    const std::vector<UxDroppedFile> files = filesOf(event->mimeData()->urls());
    event->acceptProposedAction();
    if (!files.empty() && m_props.onDrop) {
        m_props.onDrop(files, event->position());
    }
}

void UxDropZone::resizeEvent(QResizeEvent*)
{
    // No layout manages the child; it follows the zone's size only through this handler.
    if (m_props.child) {
        m_props.child->setGeometry(rect());
    }
    m_overlay->setGeometry(rect());
}

} // namespace pellavo::ux
