/*
 * Draws a labelled button, a square icon button and the tooltip that goes with a widget. Both
 * buttons hand a paint callback and a press handler to UxInteractive, which reports state changes
 * back through statesChanged. Each change retargets m_fill, and painting asks m_fill for the
 * colour to show at that moment, so only the background eases while glyph and text colours switch
 * at once. The target and the painted look come from the same functions of palette and states, and
 * the two must stay in step.
 */
#include "ux_kit/buttons/ux_button.h"

#include "ox_kit/base/context_values.h"
#include "ox_kit/base/kit_clock.h"
#include "ox_kit/icons/ox_icon.h"
#include "ox_kit/scope/component_ox_scope.h"
#include "ox_kit/theme/ox_theme.h"
#include "ox_kit/theme/ox_theme_palette.h"
#include "ux_kit/shortcuts/ux_shortcut_label.h"
#include "ux_kit/theme/ux_text_styles.h"

#include <QEvent>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <cmath>

namespace pellavo::ux {

using namespace pellavo::ox;

namespace {

// Length in milliseconds of the background change in both buttons.
constexpr int kChangeMs = 120;
constexpr double kRadius = 6;
constexpr int kPadding = 12;
constexpr int kGlyph = 16;
constexpr int kGap = 6;

// `over` composited on `under` with ordinary source-over blending.
OxColor over(const OxColor& top, const OxColor& under)
{
    // With 0.16 over an opaque colour the result is 0.16 + 1 * 0.84 = 1, and each channel is 16%
    // top and 84% under.
    const double a = top.a + under.a * (1 - top.a);
    // Two fully transparent colours would make the division below a division by zero.
    if (a <= 0) {
        return {};
    }
    auto channel = [&](double t, double u) { return (t * top.a + u * under.a * (1 - top.a)) / a; };
    return {a, channel(top.r, under.r), channel(top.g, under.g), channel(top.b, under.b)};
}

const OxColor kTransparent{};

} // namespace

QString textFormOf(UxButtonKind kind)
{
    switch (kind) {
    case UxButtonKind::primary:
        return QStringLiteral("UxButtonKind.primary");
    case UxButtonKind::secondary:
        return QStringLiteral("UxButtonKind.secondary");
    case UxButtonKind::text:
        return QStringLiteral("UxButtonKind.text");
    }
    // Reached only by a value outside the enumerators. Without a default label, a compiler that
    // warns about switches can point here when a kind is added.
    return {};
}

const std::vector<OxIcons>& uxKitIconsInUse()
{
    static const std::vector<OxIcons> icons{OxIcons::close};
    return icons;
}

// ---------------------------------------------------------------- UxButton

UxButton::UxButton(Props props, QWidget* parent) : UxInteractive(parent), m_fill(this)
{
    setObjectName(QStringLiteral("UxButton"));
    connect(this, &UxInteractive::statesChanged, this, [this] { retarget(); });
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Comes last, as it already retargets the fill and sets up the surface.
    setButtonProps(std::move(props));
}

UxButton::~UxButton() = default;

// Replaces everything the button shows. m_button is set first because the name, the size hint and
// the fill are all worked out from it; the paint callback reads it again at each paint.
void UxButton::setButtonProps(Props props)
{
    m_button = std::move(props);
    UxInteractive::Props surface;
    surface.paint = [this](QPainter& p, const UxInteractive&, UxStates s) { paintButton(p, s); };
    surface.onPressed = m_button.onPressed;
    setAccessibleName(m_button.label);
    setProps(std::move(surface));
    // The size hint depends on the label and the icon, so the layout has to ask for it again.
    updateGeometry();
    retarget();
}

UxButtonKind UxButton::effectiveKind() const
{
    // The default button is drawn as primary whatever kind it was given.
    return m_button.isDefault ? UxButtonKind::primary : m_button.kind;
}

// Works from its arguments alone, so retarget and paintButton get the same colours for the same
// palette, kind and states.
UxButtonLook UxButton::lookOf(const OxThemePalette& p, UxButtonKind kind, UxStates s)
{
    UxButtonLook look;
    OxColor fill;
    switch (kind) {
    case UxButtonKind::primary:
        fill = s.disabled ? p.disabledFill : p.accent;
        look.content = s.disabled ? p.textMuted : p.onAccent;
        break;
    case UxButtonKind::secondary:
        fill = s.disabled ? p.disabledFill : (p.highContrast ? p.surface : p.controlFill);
        look.content = s.disabled ? p.textMuted : p.foreground;
        break;
    case UxButtonKind::text:
        fill = kTransparent;
        look.content = s.disabled ? p.textMuted : p.foreground;
        break;
    }
    // Pressed wins over hovered. A primary button is tinted with its own label colour, at 16% or
    // 8%; the other kinds take the palette's overlays.
    std::optional<OxColor> overlay;
    if (s.pressed) {
        overlay = kind == UxButtonKind::primary ? look.content.withAlpha(0.16) : OxThemePalette::pressedOverlay(p);
    } else if (s.hovered) {
        overlay = kind == UxButtonKind::primary ? look.content.withAlpha(0.08) : OxThemePalette::hoverOverlay(p);
    }
    // The overlay is blended in here so that the animation has a single colour to follow.
    look.background = overlay ? over(*overlay, fill) : fill;
    // In high contrast an enabled secondary button is filled with the surface colour, and the
    // border marks its edge.
    if (p.highContrast && kind == UxButtonKind::secondary) {
        look.border = p.foreground;
    }
    return look;
}

bool UxButton::event(QEvent* event)
{
    if (event->type() == ContextChangedEvent::eventType()) {
        m_fill.forget();
        retarget(false);
    }
    return UxInteractive::event(event);
}

// Aims the fill at the background for the current states; with animate false the change is not
// eased.
void UxButton::retarget(bool animate)
{
    m_fill.retarget(lookOf(OxThemePalette::of(this), effectiveKind(), states()).background, kChangeMs, animate);
}

QString UxButton::shownLabel() const
{
    const QFontMetricsF fm(UxTextStyles::label(this).font);
    // At a width of 100 with an icon, 100 - 24 - 22 leaves 54 for the text. A very narrow button
    // would give a negative width, hence the max below.
    const double room = width() - 2 * kPadding - (m_button.icon ? kGlyph + kGap : 0);
    return fm.elidedText(m_button.label, Qt::ElideRight, std::max(0.0, room));
}

QSize UxButton::sizeHint() const
{
    const QFontMetricsF fm(UxTextStyles::label(this).font);
    // The extra pixel keeps the label from being elided at its own hinted width: an advance of
    // 40.3 becomes 41 + 1 = 42, and shownLabel gets those 42 back as room.
    const int content = static_cast<int>(std::ceil(fm.horizontalAdvance(m_button.label))) + 1 +
                        (m_button.icon ? kGlyph + kGap : 0);
    return {std::max(kMinWidth, content + 2 * kPadding), kHeight};
}

QSize UxButton::minimumSizeHint() const
{
    // Narrower than the hint for a long label, which is then elided.
    return {kMinWidth, kHeight};
}

void UxButton::paintButton(QPainter& p, UxStates s)
{
    const auto palette = OxThemePalette::of(this);
    const auto look = lookOf(palette, effectiveKind(), s);
    // During a change this lies between the old and the new background, while the border and the
    // label already use the new look.
    const OxColor shown = m_fill.shown(look.background);
    const QRectF r(rect());
    QPainterPath shape;
    shape.addRoundedRect(r, kRadius, kRadius);
    p.fillPath(shape, shown.toQColor());
    if (look.border) {
        p.setPen(QPen(look.border->toQColor(), 1));
        p.setBrush(Qt::NoBrush);
        // A pen one pixel wide is centred on its path, so half a pixel inwards keeps the whole
        // line inside the widget.
        p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
    }
    const auto style = UxTextStyles::label(this);
    p.setFont(style.font);
    const QString label = shownLabel();
    const int textWidth = static_cast<int>(std::ceil(QFontMetricsF(style.font).horizontalAdvance(label)));
    const int content = textWidth + (m_button.icon ? kGlyph + kGap : 0);
    // Icon, gap and text are centred as one group: at a width of 100 with a text of 40, the
    // content is 62, the icon starts at 19 and the text at 41.
    double x = r.center().x() - content / 2.0;
    if (m_button.icon) {
        paintOxIcon(p, QRectF(x, r.center().y() - kGlyph / 2.0, kGlyph, kGlyph), *m_button.icon, look.content,
                    ComponentOxScope::of(this), devicePixelRatioF());
        x += kGlyph + kGap;
    }
    p.setPen(look.content.toQColor());
    p.drawText(QRectF(x, r.top(), textWidth + 1, r.height()), Qt::AlignLeft | Qt::AlignVCenter, label);
    // Painted last so that the fill does not cover the ring.
    if (s.focused) {
        const UxFocusRing ring = uxFocusRingDecoration(this, kRadius);
        paintUxFocusRing(p, r, ring);
        // On a fill of the ring's own colour (a primary button: both are the accent)
        // the ring alone would not show; a line in the label's colour just inside it does.
        if (ring.color.toArgb() == shown.toArgb()) {
            // Taking the ring's width off the radius too keeps the corners parallel: a radius of 6
            // and a width of 2 leave 4.
            const double in = ring.width;
            paintUxFocusRing(p, r.adjusted(in, in, -in, -in),
                             {look.content, 1.5, std::max(0.0, ring.radius - in)});
        }
    }
}

// ------------------------------------------------------------ UxIconButton

UxIconButton::UxIconButton(Props props, QWidget* parent) : UxInteractive(parent), m_fill(this)
{
    setObjectName(QStringLiteral("UxIconButton"));
    connect(this, &UxInteractive::statesChanged, this, [this] { retarget(); });
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The button owns the tooltip as its child. It must exist before setButtonProps, which uses
    // the result of UxTooltip::of without a null check. It stays out of the accessible description
    // because the same text is already the semantic label.
    new UxTooltip(this, QString(), std::nullopt, true);
    setButtonProps(std::move(props));
}

UxIconButton::~UxIconButton() = default;

void UxIconButton::setButtonProps(Props props)
{
    m_button = std::move(props);
    UxInteractive::Props surface;
    surface.paint = [this](QPainter& p, const UxInteractive&, UxStates s) { paintButton(p, s); };
    surface.onPressed = m_button.onPressed;
    surface.selected = m_button.selected;
    surface.semanticLabel = m_button.tooltip;
    surface.skipTraversal = m_button.skipTraversal;
    setProps(std::move(surface));
    UxTooltip::of(this)->setMessage(m_button.tooltip, m_button.shortcut);
    // A fractional size is rounded to whole pixels, 27.5 to 28; sizeHint rounds the same way.
    const int side = static_cast<int>(std::lround(m_button.size));
    setFixedSize(side, side);
    retarget(false);
}

// The first match wins: pressed, then selected, then hovered. A selected button therefore does not
// change its background on hover.
std::optional<OxColor> UxIconButton::backgroundOf(const OxThemePalette& p, UxStates s)
{
    if (s.pressed) {
        return OxThemePalette::pressedOverlay(p);
    }
    if (s.selected) {
        return OxThemePalette::selectionFill(p);
    }
    if (s.hovered) {
        return OxThemePalette::hoverOverlay(p);
    }
    return std::nullopt;
}

OxColor UxIconButton::glyphColorOf(const OxThemePalette& p, UxStates s)
{
    if (s.disabled) {
        return p.textMuted;
    }
    return s.selected ? p.foreground : p.icon;
}

QSize UxIconButton::sizeHint() const
{
    const int side = static_cast<int>(std::lround(m_button.size));
    return {side, side};
}

void UxIconButton::retarget(bool animate)
{
    const auto palette = OxThemePalette::of(this);
    m_fill.retarget(backgroundOf(palette, states()).value_or(palette.foreground.withAlpha(0)), kChangeMs, animate);
}

bool UxIconButton::event(QEvent* event)
{
    if (event->type() == ContextChangedEvent::eventType()) {
        // The theme animates the palette itself: follow it without easing again.
        m_fill.forget();
        retarget(false);
    }
    return UxInteractive::event(event);
}

void UxIconButton::paintButton(QPainter& p, UxStates s)
{
    const auto palette = OxThemePalette::of(this);
    const OxColor shown = m_fill.shown(backgroundOf(palette, s).value_or(palette.foreground.withAlpha(0)));
    const QRectF r(rect());
    if (shown.a > 0) {
        QPainterPath shape;
        shape.addRoundedRect(r, kRadius, kRadius);
        p.fillPath(shape, shown.toQColor());
    }
    const QRectF glyph(r.center().x() - kGlyph / 2.0, r.center().y() - kGlyph / 2.0, kGlyph, kGlyph);
    // Full turns need no rotation: 4 is skipped, 5 turns by 450 degrees and looks like 1, and -1
    // turns left.
    if (m_button.quarterTurns % 4 != 0) {
        p.save();
        // Moving the origin to the glyph's centre and back makes it turn in place.
        p.translate(glyph.center());
        p.rotate(90.0 * m_button.quarterTurns);
        p.translate(-glyph.center());
    }
    paintOxIcon(p, glyph, m_button.icon, glyphColorOf(palette, s), ComponentOxScope::of(this), devicePixelRatioF());
    // Same condition as the save above, so the two stay paired and the focus ring is drawn
    // unrotated.
    if (m_button.quarterTurns % 4 != 0) {
        p.restore();
    }
    if (s.focused) {
        paintUxFocusRing(p, r, uxFocusRingDecoration(this, kRadius));
    }
}

// --------------------------------------------------------------- UxTooltip

UxTooltip::UxTooltip(QWidget* child, QString message, std::optional<UxActivator> shortcut, bool excludeFromSemantics)
    : QObject(child), m_child(child), m_excludeFromSemantics(excludeFromSemantics)
{
    // UxTooltip::of finds the tooltip by this name.
    setObjectName(QStringLiteral("UxTooltip"));
    child->installEventFilter(this);
    setMessage(std::move(message), std::move(shortcut));
}

UxTooltip* UxTooltip::of(const QWidget* child)
{
    // Looks at direct children only, so the tooltip of a nested widget is not taken for this
    // one's.
    return child ? child->findChild<UxTooltip*>(QStringLiteral("UxTooltip"), Qt::FindDirectChildrenOnly) : nullptr;
}

void UxTooltip::setMessage(QString message, std::optional<UxActivator> shortcut)
{
    m_message = std::move(message);
    m_shortcut = std::move(shortcut);
    if (!m_excludeFromSemantics) {
        m_child->setAccessibleDescription(m_message);
    }
}

QString UxTooltip::richText() const
{
    // Escaped because the result is markup: "A<B" has to reach Qt as "A&lt;B".
    QString html = m_message.toHtmlEscaped();
    if (m_shortcut) {
        const auto palette = OxThemePalette::of(m_child, false);
        // Both values go into one arg call, so a "%1" inside the shortcut's text would not be
        // replaced in turn.
        html += QStringLiteral("&nbsp;&nbsp;<span style=\"color:%1\">%2</span>")
                    .arg(palette.textMuted.toQColor().name(QColor::HexRgb),
                         UxShortcutLabel::format(*m_shortcut, m_child, false).toHtmlEscaped());
    }
    // Qt reads a tooltip as rich text only when it looks like markup.
    return QStringLiteral("<qt>") + html + QStringLiteral("</qt>");
}

bool UxTooltip::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_child && event->type() == QEvent::ToolTip) {
        // Without a message nothing is shown, even if there is a shortcut, and the event goes on
        // to the widget.
        if (m_message.isEmpty()) {
            return false;
        }
        // The text is built on each showing, so it follows the current palette. Returning true
        // keeps the widget from handling the event as well.
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), richText(), m_child);
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace pellavo::ux
