/*
 * Builds one selectable card: a slide preview with an overlay on top, a title and an optional
 * subtitle, inside an interactive base that handles presses and paints the border. New props
 * arrive through setCardProps(), which replaces the preview only when the deck, slide or renderer
 * differs. Both it and the constructor end in applyCard(), which passes the rest to the texts, the
 * base and the overlay. The overlay is a child of the preview, so the two are always replaced
 * together.
 */
#include "desktop/features/themes/theme_card.h"

#include "core/themes/slide_preview.h"
#include "ox_kit/base/kit_text.h"
#include "ox_kit/icons/ox_icon.h"
#include "ox_kit/scope/component_ox_scope.h"
#include "ox_kit/theme/ox_theme_palette.h"
#include "ux_kit/theme/ux_text_styles.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace pellavo::desktop {

// Draws the check mark and the badge over the preview; it lets every pointer event
// through to the card.
class ThemeCard::Overlay : public QWidget {
public:
    // Keeps a reference to the card, not a copy of its props, so each paint shows the current
    // ones. The card outlives it, being its ancestor in the widget tree.
    explicit Overlay(ThemeCard& card, QWidget* parent) : QWidget(parent), m_card(card)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // Stops Qt from filling a background, which would hide the preview underneath.
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const auto& props = m_card.cardProps();
        const ox::OxThemePalette palette = ox::OxThemePalette::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Sits in the top right corner, 4 from both edges: on an overlay 100 wide the icon covers
        // x 80 to 96.
        if (props.selected)
            ox::paintOxIcon(p, QRectF(width() - 4 - 16, 4, 16, 16), ox::OxIcons::success, palette.accent,
                            ox::ComponentOxScope::of(this), devicePixelRatioF());
        if (props.badge) {
            const ux::UxTextStyle style = ux::UxTextStyles::small(this);
            p.setFont(style.font);
            const QFontMetricsF metrics(style.font);
            // The padding added here is taken off again for the text: a badge 30 wide gets a box
            // of 38, and the inset of 4 on each side leaves 30.
            const QRectF box(4, 4, metrics.horizontalAdvance(*props.badge) + 8, metrics.height() + 4);
            QPainterPath path;
            path.addRoundedRect(box, 4, 4);
            p.fillPath(path, palette.surface.toQColor());
            p.setPen(style.color.toQColor());
            p.drawText(box.adjusted(4, 2, -4, -2), Qt::AlignCenter, *props.badge);
        }
    }

private:
    ThemeCard& m_card;
};

// The children must all exist before applyCard() runs, since it uses them without checks. The
// renderer in the props must not be null, as it is dereferenced for the preview.
ThemeCard::ThemeCard(Props props, QWidget* parent) : ux::UxInteractive(parent), m_card(std::move(props))
{
    setFixedWidth(kWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kInset, kInset, kInset, kInset);
    column->setSpacing(0);
    m_preview = new core::SlidePreview(m_card.preview, m_card.slideId, *m_card.renderer, {}, this);
    // The preview and both texts let the mouse through, so a press anywhere on the card reaches
    // the card itself.
    m_preview->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_preview->setFixedSize(kWidth - 2 * kInset, m_preview->heightForWidth(kWidth - 2 * kInset));
    m_preview->setCornerRadius(kPreviewRadius);
    column->addWidget(m_preview);
    m_overlay = new Overlay(*this, m_preview);
    // No layout manages the overlay; placing it once is enough because the preview's size is
    // fixed.
    m_overlay->setGeometry(m_preview->rect());
    column->addSpacing(4);
    m_title = new ox::KitText(this);
    m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(m_title);
    m_subtitle = new ox::KitText(this);
    m_subtitle->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(m_subtitle);
    column->addSpacing(kInset);
    // The border depends on the hover, focus and selected states, so a change in them needs a
    // repaint but no new layout.
    connect(this, &ux::UxInteractive::statesChanged, this, [this] { update(); });
    applyCard();
}

ThemeCard::~ThemeCard() = default;

void ThemeCard::setCardProps(Props props)
{
    // Must be compared before the move below overwrites the old props. When all three match, the
    // existing preview widget stays and only texts, states and overlay are refreshed.
    const bool samePreview = props.preview.sameAs(m_card.preview) && props.slideId == m_card.slideId
                             && props.renderer == m_card.renderer;
    m_card = std::move(props);
    if (!samePreview) {
        auto* fresh = new core::SlidePreview(m_card.preview, m_card.slideId, *m_card.renderer, {}, this);
        fresh->setAttribute(Qt::WA_TransparentForMouseEvents);
        fresh->setFixedSize(kWidth - 2 * kInset, fresh->heightForWidth(kWidth - 2 * kInset));
        fresh->setCornerRadius(kPreviewRadius);
        // The layout answers the old preview's item, which is ours to delete.
        delete layout()->replaceWidget(m_preview, fresh);
        // This also deletes the old overlay, its child, so m_overlay has to be pointed at a new
        // one before applyCard() uses it.
        delete m_preview;
        m_preview = fresh;
        m_overlay = new Overlay(*this, m_preview);
        m_overlay->setGeometry(m_preview->rect());
        // Qt keeps a child hidden when it is added to a widget already on screen, until it is
        // shown explicitly.
        m_overlay->show();
    }
    applyCard();
}

// Gives the border width and whether it has the accent colour. The painter in applyCard() makes
// the same choice on its own, so the two must be changed together. Hover is left out: it changes
// neither value, only the plain border's colour.
std::pair<double, bool> ThemeCard::border() const
{
    const ux::UxStates s = states();
    if (s.selected || s.focused)
        return {2, true};
    return {1, false};
}

void ThemeCard::applyCard()
{
    const ox::OxThemePalette palette = ox::OxThemePalette::of(this);
    const ux::UxTextStyle titleStyle = m_card.selected ? ux::UxTextStyles::strong(this) : ux::UxTextStyles::body(this);
    m_title->setProps({.text = m_card.title,
                       .font = titleStyle.font,
                       .color = titleStyle.color,
                       .alignment = Qt::AlignHCenter | Qt::AlignVCenter,
                       .maxLines = 1,
                       .ellipsis = true});
    // A hidden widget takes no room in the layout, so a card without a subtitle closes up.
    m_subtitle->setVisible(m_card.subtitle.has_value());
    if (m_card.subtitle) {
        const ux::UxTextStyle caption = ux::UxTextStyles::caption(this);
        m_subtitle->setProps({.text = *m_card.subtitle,
                              .font = caption.font,
                              .color = palette.textMuted,
                              .alignment = Qt::AlignHCenter | Qt::AlignVCenter,
                              .maxLines = 1,
                              .ellipsis = true});
    }
    QPointer<ThemeCard> self(this);
    // A tap on an unselected card calls onSelect; once new props mark it selected, the next tap
    // calls onActivate. The state is read at tap time, not when the handler is made.
    const auto tap = [self] {
        if (!self)
            return;
        // Copied: the call may give the card new props, and so new callbacks.
        const auto call = self->m_card.selected ? self->m_card.onActivate : self->m_card.onSelect;
        if (call)
            call();
    };
    setProps({.paint =
                  [](QPainter& p, const ux::UxInteractive& w, ux::UxStates s) {
                      // Looked up from the widget on each paint, so the lambda captures nothing
                      // that could go out of date.
                      const ox::OxThemePalette pal = ox::OxThemePalette::of(&w);
                      double width = 1;
                      ox::OxColor color = pal.configTileDivider;
                      if (s.selected || s.focused) {
                          width = 2;
                          color = pal.accent;
                      } else if (s.hovered) {
                          color = pal.textMuted;
                      }
                      p.setRenderHint(QPainter::Antialiasing);
                      p.setPen(QPen(color.toQColor(), width));
                      p.setBrush(Qt::NoBrush);
                      // A pen is centred on its path, so the outline moves in by half its width: 1
                      // for a width of 2, 0.5 for a width of 1. Without this the outer half would
                      // be clipped.
                      const double half = width / 2;
                      p.drawRoundedRect(QRectF(w.rect()).adjusted(half, half, -half, -half), 8, 8);
                  },
              .onPressed = tap,
              .onDoubleTap =
                  [self] {
                      if (!self)
                          return;
                      // Copied for the same reason as in the tap handler; it activates whether or
                      // not the card is selected.
                      const auto call = self->m_card.onActivate;
                      if (call)
                          call();
                  },
              .selected = m_card.selected,
              .focusOnTap = true,
              .semanticLabel = m_card.label,
              .excludeSemantics = true,
              .isButton = true});
    // The overlay reads the badge and selection only while painting, so it has to be told to
    // repaint.
    m_overlay->update();
    update();
}

} // namespace pellavo::desktop
