// The sample control the kit gallery and the kit theme benchmark fill their pages
// with: a labelled tile drawn on an interactive surface for its states, in the
// palette and text styles of its context.
#pragma once

#include "ox_kit/theme/ox_theme_palette.h"
#include "ux_kit/interactive/ux_interactive.h"
#include "ux_kit/theme/ux_text_styles.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QStaticText>

namespace pellavo::bench {

enum class TileLook { primary, secondary, text, swatch };

// Paints in layers, from the bottom up: base fill, selection, pressed or hover overlay, outline,
// label, focus ring. swatch matters only for the swatch look; if it is null, that look falls back
// to the plain control fill.
inline void paintTile(QPainter& p, const ux::UxInteractive& w, ux::UxStates s, const QString& label, TileLook look,
                      const ox::OxColor* swatch = nullptr)
{
    using ox::OxThemePalette;
    const auto palette = OxThemePalette::of(&w);
    // The inset of 1 leaves room for the outline, which is centred on the path and up to 1.5 wide.
    const QRectF r = QRectF(w.rect()).adjusted(1, 1, -1, -1);
    QPainterPath shape;
    shape.addRoundedRect(r, 6, 6);
    ox::OxColor fill = palette.controlFill;
    ox::OxColor text = palette.foreground;
    if (look == TileLook::primary) {
        fill = palette.accent;
        text = palette.onAccent;
    } else if (look == TileLook::text) {
        fill = palette.surface.withAlpha(0);
    } else if (look == TileLook::swatch && swatch) {
        fill = *swatch;
    }
    // A swatch keeps its colour when disabled, since the colour is what it shows.
    if (s.disabled && look != TileLook::swatch) {
        fill = palette.disabledFill;
        text = palette.textMuted;
    }
    // Comes after the disabled case, so in high contrast a disabled secondary tile has the surface
    // fill but keeps the muted text.
    if (palette.highContrast && look == TileLook::secondary) {
        fill = palette.surface;
    }
    p.fillPath(shape, fill.toQColor());
    if (s.selected) {
        p.fillPath(shape, OxThemePalette::selectionFill(palette).toQColor());
    }
    // Pressed takes the place of hover, so the two overlays do not add up.
    if (s.pressed) {
        p.fillPath(shape, OxThemePalette::pressedOverlay(palette).toQColor());
    } else if (s.hovered && !s.disabled) {
        p.fillPath(shape, OxThemePalette::hoverOverlay(palette).toQColor());
    }
    if (palette.highContrast || look == TileLook::swatch) {
        p.setPen(QPen(palette.foreground.toQColor(), palette.highContrast ? 1.5 : 1));
        p.drawPath(shape);
    }
    if (!label.isEmpty()) {
        const auto style = ux::UxTextStyles::label(&w);
        p.setFont(style.font);
        p.setPen(text.toQColor());
        const QRectF textRect = look == TileLook::swatch ? QRectF(r.left() + 6, r.bottom() - 20, r.width() - 12, 18)
                                                         : r.adjusted(8, 0, -8, 0);
        // Laid out once per label, font and width, as a kit control keeps its text.
        static QHash<QString, QStaticText> laidOut;
        // The width is cut to a whole number, as it is for eliding, so 100.2 and 100.9 share an
        // entry. The text colour is not part of the key because the pen supplies it when the text
        // is drawn.
        const QString key = label + QLatin1Char('\x1f') + style.font.key() + QLatin1Char('\x1f') +
                            QString::number(static_cast<int>(textRect.width()));
        auto it = laidOut.find(key);
        if (it == laidOut.end()) {
            QStaticText text(p.fontMetrics().elidedText(label, Qt::ElideRight, static_cast<int>(textRect.width())));
            // Without this, a label with markup in it could be read as rich text.
            text.setTextFormat(Qt::PlainText);
            text.prepare(QTransform(), style.font);
            it = laidOut.insert(key, text);
        }
        const QSizeF size = it->size();
        const double x = look == TileLook::swatch ? textRect.left() : textRect.center().x() - size.width() / 2;
        p.drawStaticText(QPointF(x, textRect.center().y() - size.height() / 2), *it);
    }
    if (s.focused) {
        // Uses the whole widget rectangle, not the inset one, and comes last so that nothing
        // covers it.
        ux::paintUxFocusRing(p, QRectF(w.rect()), ux::uxFocusRingDecoration(&w));
    }
}

} // namespace pellavo::bench
