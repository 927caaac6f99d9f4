#include "ux_kit/forms/ux_list_row.h"

#include "ox_kit/base/context_values.h"
#include "ox_kit/base/kit_clock.h"
#include "ox_kit/base/kit_text.h"
#include "ox_kit/theme/ox_theme_palette.h"
#include "ux_kit/forms/ux_owner_call.h"
#include "ux_kit/theme/ux_text_styles.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace pellavo::ux {

using namespace pellavo::ox;

namespace {

constexpr double kListRowRadius = 6;

} // namespace

UxListRow::UxListRow(Props props, QWidget* leading, QWidget* trailing, QWidget* parent)
    : UxInteractive(parent), m_leading(leading), m_trailing(trailing), m_animation(new KitAnimation(this))
{
    setObjectName(QStringLiteral("UxListRow"));
    m_title = new KitText(this);
    m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
    for (auto* w : {m_leading, m_trailing}) {
        if (w) {
            w->setParent(this);
            w->show();
        }
    }
    if (m_leading) {
        m_leading->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    connect(m_animation, &KitAnimation::valueChanged, this, [this](double t) {
        m_shown = lerp(m_from, m_target, t);
        update();
    });
    connect(this, &UxInteractive::statesChanged, this, [this] { retarget(true); });
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setRowProps(std::move(props));
}

UxListRow::~UxListRow() = default;

void UxListRow::setRowProps(Props props)
{
    m_row = std::move(props);
    if (m_row.subtitle && !m_subtitle) {
        m_subtitle = new KitText(this);
        m_subtitle->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_subtitle->show();
    } else if (!m_row.subtitle && m_subtitle) {
        delete m_subtitle;
        m_subtitle = nullptr;
    }
    UxInteractive::Props surface;
    surface.paint = [this](QPainter& p, const UxInteractive&, UxStates s) { paintRow(p, s); };
    if (m_row.onTap) {
        auto onTap = m_row.onTap;
        surface.onPressed = [onTap] { uxCallOwner("UxListRow", "onTap", onTap); };
    }
    surface.selected = m_row.selected;
    surface.focusOnTap = true;
    surface.semanticLabel = m_row.subtitle ? m_row.title + QStringLiteral("\n") + *m_row.subtitle : m_row.title;
    setProps(std::move(surface));
    applyLook();
    retarget(true);
}

void UxListRow::applyLook()
{
    m_title->setProps(uxTextProps(m_row.selected ? UxTextStyles::strong(this) : UxTextStyles::body(this), m_row.title));
    if (m_subtitle) {
        m_subtitle->setProps(uxTextProps(UxTextStyles::caption(this), *m_row.subtitle));
    }
    updateGeometry();
    arrange();
}

std::optional<OxColor> UxListRow::backgroundOf(const OxThemePalette& palette, UxStates s)
{
    if (s.selected) {
        return OxThemePalette::selectionFill(palette);
    }
    if (s.pressed) {
        return OxThemePalette::pressedOverlay(palette);
    }
    if (s.hovered) {
        return OxThemePalette::hoverOverlay(palette);
    }
    return std::nullopt;
}

void UxListRow::retarget(bool animate)
{
    const OxColor target = backgroundOf(OxThemePalette::of(this), states()).value_or(OxColor{});
    // A new row shows its look at once.
    if (!m_hasShown) {
        m_hasShown = true;
        m_from = m_target = m_shown = target;
        update();
        return;
    }
    if (target == m_target && (m_animation->isRunning() || m_shown == target)) {
        return;
    }
    m_from = m_shown;
    m_target = target;
    m_animation->stop();
    m_animation->setDuration(animate ? uxMotionDuration(this, kChangeMs) : 0);
    m_animation->start();
}

int UxListRow::minimumRowHeight() const
{
    if (m_row.subtitle) {
        return 44;
    }
    return m_row.dense ? 28 : 32;
}

int UxListRow::contentHeight() const
{
    int text = m_title->sizeHint().height() + (m_subtitle ? m_subtitle->sizeHint().height() : 0);
    int h = text;
    if (m_leading) {
        h = std::max(h, m_leading->sizeHint().height());
    }
    if (m_trailing) {
        h = std::max(h, m_trailing->sizeHint().height());
    }
    return h;
}

QSize UxListRow::sizeHint() const
{
    int width = 2 * kPaddingH + kLeadingSlot + kGap +
                std::max(m_title->sizeHint().width(), m_subtitle ? m_subtitle->sizeHint().width() : 0);
    if (m_trailing) {
        width += kGap + m_trailing->sizeHint().width();
    }
    return {width, std::max(minimumRowHeight(), contentHeight() + 2 * kPaddingV)};
}

QSize UxListRow::minimumSizeHint() const
{
    return {2 * kPaddingH + kLeadingSlot + kGap, sizeHint().height()};
}

void UxListRow::resizeEvent(QResizeEvent* event)
{
    UxInteractive::resizeEvent(event);
    arrange();
}

void UxListRow::arrange()
{
    const QRect inner = rect().adjusted(kPaddingH, kPaddingV, -kPaddingH, -kPaddingV);
    const double mid = inner.top() + inner.height() / 2.0;
    int right = inner.right() + 1;
    if (m_trailing) {
        const int w = uxOwnWidth(m_trailing, std::max(0, right - inner.left() - kLeadingSlot - 2 * kGap));
        const int h = std::min(inner.height(), uxHeightAt(m_trailing, w));
        right -= w;
        m_trailing->setGeometry(right, static_cast<int>(std::lround(mid - h / 2.0)), w, h);
        right -= kGap;
    }
    // One line of each style, as tall as "Ag" in it.
    const int titleLine = m_title->sizeHint().height();
    const int captionLine = m_subtitle ? m_subtitle->sizeHint().height() : 0;
    if (m_leading) {
        const QSize s = m_leading->sizeHint().boundedTo(QSize(kLeadingSlot, inner.height()));
        // With a subtitle the glyph centres on the title line of the centred column.
        const double lineMid = m_subtitle ? mid - (titleLine + captionLine) / 2.0 + titleLine / 2.0 : mid;
        m_leading->setGeometry(inner.left() + (kLeadingSlot - s.width()) / 2,
                               static_cast<int>(std::lround(lineMid - s.height() / 2.0)), s.width(), s.height());
    }
    const int x = inner.left() + kLeadingSlot + kGap;
    const int w = std::max(0, right - x);
    const int top = static_cast<int>(std::lround(mid - (titleLine + captionLine) / 2.0));
    m_title->setGeometry(x, top, w, titleLine);
    if (m_subtitle) {
        m_subtitle->setGeometry(x, top + titleLine, w, captionLine);
    }
}

void UxListRow::paintRow(QPainter& p, UxStates s)
{
    if (!m_animation->isRunning()) {
        m_shown = m_target = backgroundOf(OxThemePalette::of(this), s).value_or(OxColor{});
    }
    const QRectF r(rect());
    if (m_shown.a > 0) {
        QPainterPath shape;
        shape.addRoundedRect(r, kListRowRadius, kListRowRadius);
        p.fillPath(shape, m_shown.toQColor());
    }
    if (s.focused) {
        paintUxFocusRing(p, r, uxFocusRingDecoration(this, kListRowRadius));
    }
}

bool UxListRow::event(QEvent* event)
{
    // Made away from its window (and maybe shown there), it looks its theme up
    // again each time it comes into view.
    if (event->type() == QEvent::Show) {
        applyLook();
    }
    if (event->type() == ContextChangedEvent::eventType()) {
        applyLook();
        retarget(false);
    }
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        arrange();
    }
    return UxInteractive::event(event);
}

} // namespace pellavo::ux
