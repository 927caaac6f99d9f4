/*
 * Lays out and paints a thin bar of text segments in two groups, and gives each segment a widget
 * of its own. New segments are handed to existing views by position, and each view rebuilds its
 * label, glyph and press surface only when its look changes. The bar then places the trailing
 * group first and gives the leading group what is left, squeezing the widest segments when room
 * runs out. Separators are not widgets: placement records their rectangles, and painting and
 * partial repaints read them back. Size hints drive the whole placement, so a segment must drop
 * its cached hint before the bar measures it again.
 */
#include "ux_kit/notices/ux_status_bar.h"

#include "ox_kit/base/context_values.h"
#include "ox_kit/base/kit_text.h"
#include "ox_kit/icons/ox_icon.h"
#include "ox_kit/theme/ox_theme_palette.h"
#include "ux_kit/buttons/ux_button.h"
#include "ux_kit/forms/ux_owner_call.h"
#include "ux_kit/interactive/ux_interactive.h"
#include "ux_kit/theme/ux_text_styles.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace pellavo::ux {

using namespace pellavo::ox;

namespace {

constexpr int kSegmentGlyph = 16;
constexpr int kSegmentGlyphGap = 4;
constexpr double kSegmentRadius = 4;
// Measured in separatorWidth() and drawn in paintEvent(); both must use this same string, or the
// reserved space no longer fits the mark.
const QString kStatusSeparator = QStringLiteral("\u00B7");

// Widths for segments sharing `room`: the natural ones when they fit, else the
// small ones keep theirs and the others share what is left equally.
std::vector<int> shareOutSegments(const std::vector<int>& natural, int room)
{
    // Example: natural widths 30, 100 and 200 in a room of 210. The first share is 210 / 3 = 70,
    // so 30 is kept and 180 is left for two; 100 exceeds the new share of 90, so both larger ones
    // get 90. The result stays in the order of the input, since only the index list is sorted.
    std::vector<int> out = natural;
    const int total = std::accumulate(natural.begin(), natural.end(), 0);
    if (total <= room || natural.empty()) {
        return out;
    }
    std::vector<size_t> order(natural.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return natural[a] < natural[b]; });
    // The room is negative when the separators alone are wider than the group's box; it then
    // counts as zero and no width goes below zero.
    int left = std::max(0, room);
    size_t remaining = natural.size();
    for (size_t k = 0; k < order.size(); ++k) {
        const int share = left / static_cast<int>(remaining);
        const size_t i = order[k];
        if (natural[i] <= share) {
            out[i] = natural[i];
        } else {
            // This one and every larger one get an equal share.
            for (size_t j = k; j < order.size(); ++j) {
                // Dividing again for each segment hands the rounding remainder to the later ones:
                // 181 for two gives 90 and 91, so the widths add up to the room exactly.
                out[order[j]] = left / static_cast<int>(remaining);
                left -= out[order[j]];
                --remaining;
            }
            break;
        }
        left -= out[i];
        --remaining;
    }
    return out;
}

} // namespace

// --------------------------------------------------------- UxStatusSegmentView

UxStatusSegmentView::UxStatusSegmentView(UxStatusSegment segment, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("UxStatusSegment"));
    m_label = new KitText(this);
    m_label->setObjectName(QStringLiteral("UxStatusSegment label"));
    // Has to exist before setSegment() runs, which fetches it through UxTooltip::of() to set its
    // message. The label above is needed there for the same reason.
    new UxTooltip(this, QString(), std::nullopt, false);
    setSegment(std::move(segment));
}

UxStatusSegmentView::~UxStatusSegmentView() = default;

namespace {

// Whether two segments draw, say and answer alike; the tap's own function may differ.
bool looksAlike(const UxStatusSegment& a, const UxStatusSegment& b)
{
    // Functions cannot be compared, so only the presence of a tap counts: it decides whether the
    // view has a surface and the padding that goes with it.
    return a.label == b.label && a.icon == b.icon && static_cast<bool>(a.onTap) == static_cast<bool>(b.onTap)
        && a.tooltip == b.tooltip && a.live == b.live && a.semanticLabel == b.semanticLabel;
}

} // namespace

// Brings the surface, glyph, label and tooltip in line with the segment, then has applyLook()
// measure and place them. The surface must be settled before that, because padding() depends on
// it.
void UxStatusSegmentView::setSegment(UxStatusSegment segment)
{
    // A segment that looks as it did keeps its views unpainted when the bar is
    // rebuilt for another's change; its surface calls the tap given last.
    if (m_initialised && looksAlike(segment, m_segment)) {
        m_segment.onTap = std::move(segment.onTap);
        return;
    }
    m_initialised = true;
    m_segment = std::move(segment);
    const bool taps = static_cast<bool>(m_segment.onTap);
    if (taps && !m_surface) {
        auto* surface = new UxInteractive(this);
        surface->setObjectName(QStringLiteral("UxStatusSegment surface"));
        // The surface covers the whole view, so it goes to the bottom of the stack, under glyph
        // and label. Those two let mouse events through, which is how a press on the text still
        // reaches the surface.
        surface->lower();
        surface->show();
        m_surface = surface;
    } else if (!taps && m_surface) {
        delete m_surface;
        m_surface = nullptr;
    }
    if (auto* surface = static_cast<UxInteractive*>(m_surface)) {
        UxInteractive::Props p;
        // Captures nothing and looks the palette up at each paint, so the overlays follow the
        // theme in force. Pressed wins over hovered, while the focus ring is drawn on top of
        // either.
        p.paint = [](QPainter& painter, const UxInteractive& w, UxStates s) {
            const auto palette = OxThemePalette::of(&w);
            const QRectF r(w.rect());
            std::optional<OxColor> fill;
            if (s.pressed) {
                fill = OxThemePalette::pressedOverlay(palette);
            } else if (s.hovered) {
                fill = OxThemePalette::hoverOverlay(palette);
            }
            if (fill) {
                QPainterPath shape;
                shape.addRoundedRect(r, kSegmentRadius, kSegmentRadius);
                painter.fillPath(shape, fill->toQColor());
            }
            if (s.focused) {
                paintUxFocusRing(painter, r, uxFocusRingDecoration(&w, kSegmentRadius));
            }
        };
        p.onPressed = [this] {
            const auto onTap = m_segment.onTap; // the tap may replace the segment
            uxCallOwner("UxStatusBar", "onTap", onTap);
        };
        p.semanticLabel = m_segment.semanticLabel.value_or(m_segment.label);
        surface->setProps(std::move(p));
    }
    if (m_segment.icon && !m_icon) {
        m_icon = new OxIcon(*m_segment.icon, kSegmentGlyph, std::nullopt, this);
        m_icon->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_icon->show();
    } else if (!m_segment.icon && m_icon) {
        delete m_icon;
        m_icon = nullptr;
    }
    if (m_icon) {
        // A glyph kept from the previous segment still shows the old icon, so it is set here for
        // new and reused ones alike.
        static_cast<OxIcon*>(m_icon)->setIcon(*m_segment.icon);
        m_icon->raise();
    }
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_label->raise();
    UxTooltip::of(this)->setMessage(m_segment.tooltip.value_or(QString()), std::nullopt);
    applyLook();
}

void UxStatusSegmentView::applyLook()
{
    // The cached size belongs to the old text and font. It is dropped before updateGeometry(), so
    // whoever asks for the hint next measures the new label.
    m_sizeHint.reset();
    // Tabular figures give digits one width, so a counter going from 11 to 48 does not shift its
    // neighbours.
    auto props = uxTextProps(UxTextStyles::small(this).withTabularFigures(), m_segment.label);
    props.liveRegion = m_segment.live;
    props.semanticLabel = m_segment.semanticLabel;
    m_label->setProps(props);
    updateGeometry();
    arrange();
}

QMargins UxStatusSegmentView::padding() const
{
    return m_surface ? QMargins(4, 2, 4, 2) : QMargins();
}

QSize UxStatusSegmentView::sizeHint() const
{
    // Example with a surface, a glyph and a label 50 by 14: the width is 8 + 16 + 4 + 50 = 78, the
    // height 16 + 4 = 20. An empty label adds neither width nor gap, but its height still counts.
    if (m_sizeHint)
        return *m_sizeHint;
    const QMargins pad = padding();
    const QSize label = m_label->sizeHint();
    int width = pad.left() + pad.right();
    if (m_icon) {
        width += kSegmentGlyph + (m_segment.label.isEmpty() ? 0 : kSegmentGlyphGap);
    }
    if (!m_segment.label.isEmpty()) {
        width += label.width();
    }
    const int height = std::max(m_icon ? kSegmentGlyph : 0, label.height()) + pad.top() + pad.bottom();
    m_sizeHint = QSize(width, height);
    return *m_sizeHint;
}

QSize UxStatusSegmentView::minimumSizeHint() const
{
    const QMargins pad = padding();
    // The label may shrink to nothing; the glyph and the padding may not. The bar does not consult
    // this width when it divides its room.
    return {pad.left() + pad.right() + (m_icon ? kSegmentGlyph : 0), sizeHint().height()};
}

QString UxStatusSegmentView::shownLabel() const
{
    // Only the first laid-out line counts, and a label that yields no lines gives an empty string.
    const auto lines = m_label->linesAt(m_label->width());
    return lines.isEmpty() ? QString() : lines.front();
}

void UxStatusSegmentView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrange();
}

void UxStatusSegmentView::arrange()
{
    if (m_surface) {
        m_surface->setGeometry(rect());
    }
    const QRect inner = rect().marginsRemoved(padding());
    int x = inner.left();
    if (m_icon) {
        m_icon->setGeometry(x, inner.top() + (inner.height() - kSegmentGlyph) / 2, kSegmentGlyph, kSegmentGlyph);
        x += kSegmentGlyph + kSegmentGlyphGap;
    }
    // QRect::right() is the last pixel inside, hence the + 1. A segment with a glyph alone has no
    // room past the gap (16 - 20 is negative), so the label's width is held at zero.
    m_label->setGeometry(x, inner.top(), std::max(0, inner.right() + 1 - x), inner.height());
}

bool UxStatusSegmentView::event(QEvent* event)
{
    // Made away from its window (and maybe shown there), it looks its theme up
    // again each time it comes into view.
    if (event->type() == QEvent::Show) {
        applyLook();
    }
    if (event->type() == ContextChangedEvent::eventType()) {
        applyLook();
        return true;
    }
    return QWidget::event(event);
}

// ----------------------------------------------------------------- UxStatusBar

UxStatusBar::UxStatusBar(std::vector<UxStatusSegment> leading, std::vector<UxStatusSegment> trailing, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("UxStatusBar"));
    // In a layout the bar stretches in width only and keeps the height of its size hint.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setSegments(std::move(leading), std::move(trailing));
}

UxStatusBar::~UxStatusBar() = default;

void UxStatusBar::setSegments(std::vector<UxStatusSegment> leading, std::vector<UxStatusSegment> trailing)
{
    // Taken before anything moves, because arrange() clears and refills the recorded rectangles
    // and rearrange() needs the old ones to compare.
    const std::vector<QRect> separatorsBefore = separatorRects();
    rebuild(m_leading, std::move(leading), "UxStatusBar leading");
    rebuild(m_trailing, std::move(trailing), "UxStatusBar trailing");
    rearrange(separatorsBefore);
}

void UxStatusBar::setLeadingSegment(size_t index, UxStatusSegment segment)
{
    // An index past the end is ignored; this method never adds a segment.
    if (index >= m_leading.views.size())
        return;
    const std::vector<QRect> separatorsBefore = separatorRects();
    m_leading.views[index]->setSegment(std::move(segment));
    rearrange(separatorsBefore);
}

void UxStatusBar::rearrange(const std::vector<QRect>& separatorsBefore)
{
    updateGeometry();
    arrange();
    // The bar paints only its background and separators: a segment that changed
    // repaints itself, one that moved is repainted where it was and is, and the
    // bar only where a separator went or came.
    const std::vector<QRect> separatorsAfter = separatorRects();
    if (separatorsAfter != separatorsBefore) {
        QRegion stale;
        for (const QRect& r : separatorsBefore)
            stale += r;
        for (const QRect& r : separatorsAfter)
            stale += r;
        update(stale);
    }
}

void UxStatusBar::rebuild(Group& group, std::vector<UxStatusSegment> segments, const char* name)
{
    // Views are matched by position, not by content: surplus ones go from the end, and a segment
    // inserted at the front passes new content to every view after it.
    while (group.views.size() > segments.size()) {
        delete group.views.back();
        group.views.pop_back();
    }
    for (size_t i = 0; i < segments.size(); ++i) {
        if (i < group.views.size()) {
            group.views[i]->setSegment(std::move(segments[i]));
        } else {
            auto* view = new UxStatusSegmentView(std::move(segments[i]), this);
            view->setObjectName(QStringLiteral("%1 %2").arg(QLatin1String(name)).arg(i));
            // A child added to a parent that is already visible stays hidden until it is shown
            // explicitly.
            view->show();
            group.views.push_back(view);
        }
    }
}

void UxStatusBar::applyLook()
{
    updateGeometry();
    arrange();
    // A new theme changes the background and separator colours, so the whole bar is repainted
    // here, unlike in rearrange().
    update();
}

int UxStatusBar::separatorWidth() const
{
    QFont font = UxTextStyles::small(this).font;
    // Measured again only when the font differs from the cached one. An advance of 3.2 rounds up
    // to 4, and with 4 of space on either side the separator takes 12.
    if (!m_separator || !(m_separator->first == font)) {
        const QFontMetricsF fm(font);
        const int width = static_cast<int>(std::ceil(fm.horizontalAdvance(kStatusSeparator))) + 2 * kSeparatorSpace;
        m_separator.emplace(std::move(font), width);
    }
    return m_separator->second;
}

int UxStatusBar::naturalWidth(const Group& group) const
{
    int w = 0;
    for (size_t i = 0; i < group.views.size(); ++i) {
        w += group.views[i]->sizeHint().width() + (i ? separatorWidth() : 0);
    }
    return w;
}

std::vector<QRect> UxStatusBar::separatorRects() const
{
    std::vector<QRect> out = m_leading.separators;
    out.insert(out.end(), m_trailing.separators.begin(), m_trailing.separators.end());
    return out;
}

QSize UxStatusBar::sizeHint() const
{
    int width = 2 * kPadding + naturalWidth(m_leading);
    int height = kMinHeight;
    if (!m_trailing.views.empty()) {
        width += kGroupGap + naturalWidth(m_trailing);
    }
    for (const auto* g : {&m_leading, &m_trailing}) {
        for (auto* v : g->views) {
            height = std::max(height, v->sizeHint().height());
        }
    }
    return {width, height};
}

QSize UxStatusBar::minimumSizeHint() const
{
    // Both groups may be squeezed down to nothing in width, but the height is kept in full.
    return {2 * kPadding, sizeHint().height()};
}

void UxStatusBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrange();
}

void UxStatusBar::arrange()
{
    const QRect inner = rect().adjusted(kPadding, 0, -kPadding, 0);
    int leadingRight = inner.right() + 1;
    m_trailing.box = QRect();
    if (!m_trailing.views.empty()) {
        // The cap is a share of the whole bar, padding included. At a width of 500 with a trailing
        // group wanting 350, the cap is 300: the group starts at 492 - 300 = 192, and the leading
        // one gets 168, from 8 up to the gap of 16.
        const int cap = static_cast<int>(std::floor(width() * kTrailingShare));
        const int w = std::min({naturalWidth(m_trailing), cap, std::max(0, inner.width())});
        placeGroup(m_trailing, QRect(inner.right() + 1 - w, inner.top(), w, inner.height()), true);
        leadingRight = inner.right() + 1 - w - kGroupGap;
    } else {
        // Old rectangles left here would still be returned by separatorRects() and painted.
        m_trailing.separators.clear();
    }
    placeGroup(m_leading, QRect(inner.left(), inner.top(), std::max(0, leadingRight - inner.left()), inner.height()),
               false);
}

void UxStatusBar::placeGroup(Group& group, QRect box, bool atEnd)
{
    group.separators.clear();
    group.box = group.views.empty() ? QRect() : box;
    if (group.views.empty()) {
        return;
    }
    const int sep = separatorWidth();
    std::vector<int> natural;
    for (auto* v : group.views) {
        natural.push_back(v->sizeHint().width());
    }
    const int separators = sep * static_cast<int>(group.views.size() - 1);
    // Separators keep their full width and only the segments give way. In a box of 300 with a
    // separator of 12, segments of 100 and 250 share 288 and get 100 and 188.
    const auto widths = shareOutSegments(natural, box.width() - separators);
    const int used = std::accumulate(widths.begin(), widths.end(), 0) + separators;
    // Segments that do not fill the box leave their slack at the end for the leading group, or
    // before the first segment for the trailing one.
    int x = atEnd ? box.right() + 1 - used : box.left();
    for (size_t i = 0; i < group.views.size(); ++i) {
        if (i) {
            group.separators.push_back(QRect(x, box.top(), sep, box.height()));
            x += sep;
        }
        auto* v = group.views[i];
        const int h = std::min(box.height(), v->sizeHint().height());
        v->setGeometry(x, box.top() + (box.height() - h) / 2, widths[i], h);
        x += widths[i];
    }
}

void UxStatusBar::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    const auto palette = OxThemePalette::of(this);
    p.fillRect(rect(), palette.surface.toQColor());
    // Drawn after the background, as a line one pixel high along the top edge; high contrast takes
    // another palette colour for it.
    p.fillRect(QRect(0, 0, width(), 1), (palette.highContrast ? palette.configTileDivider : palette.divider).toQColor());
    auto style = UxTextStyles::small(this);
    p.setFont(style.font);
    p.setPen(palette.textMuted.toQColor());
    // A segment's change repaints its own place: the separators elsewhere are
    // not laid out for nothing.
    for (const QRect& r : separatorRects()) {
        if (!event->region().intersects(r))
            continue;
        p.drawText(r, Qt::AlignCenter, kStatusSeparator);
    }
}

bool UxStatusBar::event(QEvent* event)
{
    if (event->type() == ContextChangedEvent::eventType()) {
        applyLook();
        return true;
    }
    // The bar has no QLayout, so a child's updateGeometry() arrives here as a layout request, and
    // the bar places its segments itself.
    if (event->type() == QEvent::LayoutRequest) {
        arrange();
    }
    return QWidget::event(event);
}

} // namespace pellavo::ux
