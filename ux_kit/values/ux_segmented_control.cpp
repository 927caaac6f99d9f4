/*
 * Lays out a row of pressable segments, paints them and reports presses and key moves to the
 * owner. The chosen flags come in with the props and are never changed here, so a choice shows
 * only once new props arrive. New props and focus changes both go through rebuild, which matches
 * the segment surfaces and their fills to the props and then lays the row out. Layout decides
 * which icons are dropped and how much padding is left, and painting and tooltips read that
 * decision back, so layout has to run first.
 */
#include "ux_kit/values/ux_segmented_control.h"

#include "ox_kit/base/context_values.h"
#include "ox_kit/icons/ox_icon.h"
#include "ox_kit/scope/component_ox_scope.h"
#include "ox_kit/theme/ox_theme_palette.h"
#include "render/frames/frame_clock.h"
#include "ux_kit/buttons/ux_button.h"
#include "ux_kit/interactive/ux_eased_fill.h"
#include "ux_kit/interactive/ux_interactive.h"
#include "ux_kit/theme/ux_text_styles.h"

#include <QFontMetricsF>
#include <QHash>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace pellavo::ux {

using namespace pellavo::ox;

namespace {

constexpr int kInsetSeg = 3;  // the 1 px border and 2 px of padding
constexpr int kGapSeg = 2;
constexpr int kSegmentHeightSeg = 22;
constexpr int kPaddingSeg = 8;
constexpr int kTightPaddingSeg = 4;
constexpr int kIconPaddingSeg = 4;
constexpr int kIconMinWidthSeg = 24;
constexpr int kGlyphSeg = 16;
constexpr int kIconGapSeg = 4;
constexpr int kFillMsSeg = 120;

// A segment with neither an icon nor showLabel is not icon-only, so it is measured and drawn as
// text.
bool iconOnly(const UxSegmentedControlBase::Props& props, int i)
{
    const auto& s = props.segments.at(i);
    return s.icon && !s.showLabel;
}

} // namespace

UxSegmentedControlBase::UxSegmentedControlBase(QWidget* parent) : QWidget(parent), m_padding(kPaddingSeg)
{
    setObjectName(QStringLiteral("UxSegmentedControl"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

UxSegmentedControlBase::~UxSegmentedControlBase() = default;

// The one segment that Tab can reach: the focused one, else the first chosen, else the first. With
// nothing focused and segments 2 and 3 chosen it is 2.
int UxSegmentedControlBase::tabStop() const
{
    const int n = segmentCount();
    if (m_focusedIndex && *m_focusedIndex >= 0 && *m_focusedIndex < n) {
        return *m_focusedIndex;
    }
    for (int i = 0; i < n && i < static_cast<int>(m_props.chosen.size()); ++i) {
        if (m_props.chosen[i]) {
            return i;
        }
    }
    return 0;
}

void UxSegmentedControlBase::setBaseProps(Props props)
{
    m_props = std::move(props);
    // Gives each segment a flag, so later code can index chosen by segment. Missing flags count as
    // not chosen and extra ones are dropped.
    m_props.chosen.resize(m_props.segments.size(), false);
    rebuild();
}

// Existing surfaces are reused by position instead of being made anew, so keyboard focus and
// running fills outlast a change of props. m_segments and m_fills grow and shrink together and
// keep the same indices.
void UxSegmentedControlBase::rebuild()
{
    const int wanted = static_cast<int>(m_props.segments.size());
    while (segmentCount() < wanted) {
        auto* surface = new UxInteractive(this);
        surface->setObjectName(QStringLiteral("UxSegmentedControl %1").arg(segmentCount()));
        surface->show();
        const int index = segmentCount();
        m_segments.push_back(surface);
        m_fills.push_back(std::make_unique<UxEasedFill>(surface));
        // The captured index stays right because segments are added and removed only at the end of
        // the row.
        connect(surface, &UxInteractive::statesChanged, this, [this, index] { retargetFill(index, true); });
    }
    if (segmentCount() > wanted) {
        // Surplus segments leave the row now and are disposed of once the frame is over.
        std::vector<QPointer<UxInteractive>> surplus;
        // A fill lives as long as its segment, whose animation may still tick until then.
        auto surplusFills = std::make_shared<std::vector<std::unique_ptr<UxEasedFill>>>();
        while (segmentCount() > wanted) {
            // Segment and fill leave their lists before focus is cleared, so a focus report that
            // enters rebuild again finds the shortened row.
            surplusFills->push_back(std::move(m_fills.back()));
            m_fills.pop_back();
            auto* s = m_segments.back();
            m_segments.pop_back();
            if (s->hasFocus()) {
                s->clearFocus();
            }
            s->hide();
            surplus.emplace_back(s);
        }
        auto& frames = render::FrameClock::shared();
        // The callback does not capture the control, which may be gone by then. In that case the
        // surfaces went with their parent, the QPointers are null and the deletes do nothing.
        // Surfaces go before their fills, and the shared pointer keeps the lambda copyable
        // although the fills are not.
        frames.addPostFrameCallback([surplus, surplusFills] {
            for (const auto& s : surplus) {
                delete s.data();
            }
            surplusFills->clear();
        });
        frames.requestFrame();
        // Going from five segments to three with index 4 focused drops that index, and tabStop
        // below falls back to a chosen segment.
        if (m_focusedIndex && *m_focusedIndex >= wanted) {
            m_focusedIndex.reset();
        }
    }
    const int stop = tabStop();
    for (int i = 0; i < wanted; ++i) {
        const auto& segment = m_props.segments[i];
        UxInteractive::Props surface;
        surface.paint = [this, i](QPainter& p, const UxInteractive& s, UxStates states) {
            paintSegment(p, i, s, states.pressed, states.hovered, states.focused);
        };
        surface.onPressed = [this, i] { choose(i); };
        surface.selected = m_props.chosen[i];
        surface.focusOnTap = false;
        // The whole row is one stop for Tab; the other segments are reached with the arrow keys,
        // Home and End.
        surface.skipTraversal = i != stop;
        surface.semanticLabel = segment.label;
        surface.excludeSemantics = true;
        surface.isButton = false;
        surface.inMutuallyExclusiveGroup = true;
        // The tab stop follows the focus, hence the rebuild. The index checks make the order of
        // reports irrelevant: when focus moves from 1 to 2 and the gain comes first, the later
        // loss at 1 no longer matches and leaves 2 in place.
        surface.onFocusChange = [this, i](bool focused) {
            if (focused) {
                if (m_focusedIndex != i) {
                    m_focusedIndex = i;
                    rebuild();
                }
            } else if (m_focusedIndex == i) {
                m_focusedIndex.reset();
                rebuild();
            }
        };
        auto* s = m_segments[i];
        s->setProps(std::move(surface));
        s->setAccessibleName(segment.label);
        if (iconOnly(m_props, i)) {
            if (auto* tip = UxTooltip::of(s)) {
                tip->setMessage(segment.label, std::nullopt);
            } else {
                new UxTooltip(s, segment.label, std::nullopt, true);
            }
        } else if (auto* tip = UxTooltip::of(s)) {
            // A surface that was icon-only before may still carry its label as a tooltip.
            // layoutSegments below sets one again if the label turns out to be cut.
            tip->setMessage(QString(), std::nullopt);
        }
        retargetFill(i, true);  // a new choice eases in like any other state change
    }
    setAccessibleName(m_props.label);
    updateGeometry();
    // Called directly because new labels or icons can change the division of the row while its
    // size stays the same, and then no resize event comes.
    layoutSegments();
    update();
}

// Reports a press without touching the flags. An unchosen segment reports its index. A chosen one
// reports nullopt, but only if allowEmpty is set and it is the sole choice; with two chosen,
// pressing either does nothing.
void UxSegmentedControlBase::choose(int index)
{
    if (index < 0 || index >= segmentCount()) {
        return;
    }
    if (!m_props.chosen[index]) {
        if (m_props.onChanged) {
            // Called through a copy because the handler may answer with new props at once, which
            // would replace the stored function while it is running.
            auto onChanged = m_props.onChanged;
            onChanged(index);
        }
        return;
    }
    const auto chosenCount = std::count(m_props.chosen.begin(), m_props.chosen.end(), true);
    if (m_props.allowEmpty && chosenCount == 1 && m_props.onChanged) {
        auto onChanged = m_props.onChanged;
        onChanged(std::nullopt);
    }
}

void UxSegmentedControlBase::keyPressEvent(QKeyEvent* event)
{
    const auto mods = event->modifiers() & ~Qt::KeypadModifier;
    const int n = segmentCount();
    // Combinations with Ctrl, Meta or Alt are left to the parents. Shift is let through.
    if (n == 0 || (mods & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier))) {
        event->ignore();
        return;
    }
    const int current = m_focusedIndex.value_or(tabStop());
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    int target = current;
    switch (event->key()) {
    case Qt::Key_Right:
        target = current + (rtl ? -1 : 1);
        break;
    case Qt::Key_Left:
        target = current + (rtl ? 1 : -1);
        break;
    case Qt::Key_Home:
        target = 0;
        break;
    case Qt::Key_End:
        target = n - 1;
        break;
    default:
        event->ignore();
        return;
    }
    // The ends do not wrap. A key that would leave the row is still accepted, so it does not go on
    // to a parent.
    target = std::clamp(target, 0, n - 1);
    event->accept();
    m_segments[target]->setFocus(Qt::TabFocusReason);
    // Moving onto a chosen segment must not call choose, which could read it as a second press and
    // clear the choice.
    if (!m_props.chosen[target]) {
        choose(target);
    }
}

int UxSegmentedControlBase::naturalWidth(int index) const
{
    return naturalWidth(index, true, kPaddingSeg);
}

int UxSegmentedControlBase::naturalWidth(int index, bool withIcon, int padding) const
{
    const auto& s = m_props.segments.at(index);
    if (iconOnly(m_props, index)) {
        // Gives 24 px: the 16 px glyph with 4 px on both sides just reaches the minimum.
        return std::max(kIconMinWidthSeg, kGlyphSeg + 2 * kIconPaddingSeg);
    }
    auto style = UxTextStyles::label(this);
    QFont font = style.font;
    font.setWeight(QFont::DemiBold);  // the chosen weight, so choosing never widens a segment
    // Panels rebuild their segmented rows on every selection change, and each layout
    // asks again: a label is shaped once per font. Interface thread only.
    static QHash<QString, int> widths;
    // The null character keeps font and label apart, so two different pairs cannot join into the
    // same key.
    const QString key = font.key() + QChar(0) + s.label;
    auto it = widths.constFind(key);
    if (it == widths.constEnd()) {
        // Emptied as a whole once it passes 4096 entries, which bounds the memory used by labels
        // that keep changing.
        if (widths.size() > 4096) {
            widths.clear();
        }
        it = widths.insert(key, static_cast<int>(std::ceil(QFontMetricsF(font).horizontalAdvance(s.label))));
    }
    const int text = *it;
    // A 40 px label with an icon takes 16 + 40 + 20 = 76 px, without the icon 56 px, and at the
    // tight padding of 4 it takes 48 px.
    return 2 * padding + text + (s.icon && withIcon ? kGlyphSeg + kIconGapSeg : 0);
}

// Besides returning the widths this sets m_iconHidden and m_padding, which showsIcon, labelFits
// and paintSegment rely on. They have to describe the same step as the widths returned.
std::vector<double> UxSegmentedControlBase::expandedWidths(double room)
{
    const int n = segmentCount();
    // Equal segments when each label fits in an equal share; else each segment its
    // own width and an equal share of what is left.
    auto fit = [&](const std::vector<double>& wanted) -> std::optional<std::vector<double>> {
        double sum = 0;
        double widest = 0;
        for (double w : wanted) {
            sum += w;
            widest = std::max(widest, w);
        }
        // Four segments, the widest 45 px, in a room of 200: 180 fits, so each gets 50.
        if (widest * n <= room) {
            return std::vector<double>(n, room / n);
        }
        if (sum <= room) {
            std::vector<double> out = wanted;
            // Widths of 80, 40 and 40 in a room of 190: equal shares would need 240, but the sum
            // is 160, so each grows by 10 to 90, 50 and 50.
            for (double& w : out) {
                w += (room - sum) / n;
            }
            return out;
        }
        return std::nullopt;
    };
    auto wanted = [&](bool icons, int padding) {
        std::vector<double> out(n);
        for (int i = 0; i < n; ++i) {
            // Icon-only segments keep their width in each step, since the icon is all they show.
            out[i] = iconOnly(m_props, i) ? naturalWidth(i) : naturalWidth(i, icons, padding);
        }
        return out;
    };
    // Short of room, labelled segments first give up their icons, then some padding,
    // before any label is cut.
    const std::pair<bool, int> steps[] = {{true, kPaddingSeg}, {false, kPaddingSeg}, {false, kTightPaddingSeg}};
    for (const auto& [icons, padding] : steps) {
        m_iconHidden.assign(n, false);
        for (int i = 0; i < n; ++i) {
            m_iconHidden[i] = !icons && !iconOnly(m_props, i) && m_props.segments[i].icon.has_value();
        }
        // Set before the attempt, so a step that fits returns with its state in place. If none
        // fits, the last step's state remains, which is what the tight widths below are measured
        // with.
        m_padding = padding;
        if (auto widths = fit(wanted(icons, padding))) {
            return *widths;
        }
    }
    // Still too narrow: the segments that fit in a fair share keep their whole label and
    // the longest share what is left, cut.
    const std::vector<double> tight = wanted(false, kTightPaddingSeg);
    std::vector<int> order(n);
    for (int i = 0; i < n; ++i) {
        order[i] = i;
    }
    // Shortest first, so that what a short label leaves unused raises the share of the longer
    // ones. Tight widths of 30, 50 and 100 in a room of 150 give shares of 50, 60 and 70: the
    // first two stay whole and only the last is cut, to 70.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return tight[a] < tight[b]; });
    std::vector<double> out(n);
    // The room is negative when the control is narrower than its insets and gaps; the segments
    // then get zero width.
    double left = std::max(0.0, room);
    int rest = n;
    for (int i : order) {
        const double share = left / rest;
        out[i] = std::min(tight[i], share);
        left -= out[i];
        --rest;
    }
    return out;
}

// Before the first layout m_iconHidden can be shorter than the row, and an index beyond its end
// counts as not hidden.
bool UxSegmentedControlBase::showsIcon(int index) const
{
    return m_props.segments.at(index).icon &&
           !(index < static_cast<int>(m_iconHidden.size()) && m_iconHidden[index]);
}

bool UxSegmentedControlBase::labelFits(int index) const
{
    if (iconOnly(m_props, index)) {
        return true;
    }
    const int want = naturalWidth(index, showsIcon(index), m_padding);
    // One pixel of slack: a segment that wants 56 px counts as whole at 55 and as cut at 54.
    return m_segments.at(index)->width() >= want - 1;
}

void UxSegmentedControlBase::updateLabelTooltip(int index)
{
    if (iconOnly(m_props, index)) {
        return;  // rebuild gives these their label as a tooltip
    }
    // A cut label can be read in full from its tooltip.
    auto* s = m_segments.at(index);
    const QString message = labelFits(index) ? QString() : m_props.segments.at(index).label;
    if (auto* tip = UxTooltip::of(s)) {
        tip->setMessage(message, std::nullopt);
    } else if (!message.isEmpty()) {
        new UxTooltip(s, message, std::nullopt, true);
    }
}

// Asks for full padding and all icons even when the row is expanded; giving these up is left to
// layout. Three segments of 56 px make 6 + 168 + 4 = 178.
QSize UxSegmentedControlBase::sizeHint() const
{
    int w = 2 * kInsetSeg;
    for (int i = 0; i < segmentCount(); ++i) {
        w += naturalWidth(i) + (i > 0 ? kGapSeg : 0);
    }
    return {w, kHeight};
}

void UxSegmentedControlBase::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutSegments();
}

bool UxSegmentedControlBase::event(QEvent* event)
{
    if (event->type() == ContextChangedEvent::eventType()) {
        // A new theme animates itself: the fills jump to its colours.
        for (int i = 0; i < segmentCount(); ++i) {
            // The old colour has to be forgotten before the new target is set without animation.
            m_fills[i]->forget();
            retargetFill(i, false);
        }
        // The context can also bring another label font, so the widths are measured again.
        updateGeometry();
        layoutSegments();
        update();
    }
    return QWidget::event(event);
}

void UxSegmentedControlBase::layoutSegments()
{
    const int n = segmentCount();
    if (n == 0) {
        return;
    }
    const int room = width() - 2 * kInsetSeg - (n - 1) * kGapSeg;
    std::vector<double> widths;
    if (m_props.expanded) {
        widths = expandedWidths(room);
    } else {
        // Undoes what an earlier expanded layout may have left; otherwise icons would stay hidden
        // although there is now room for them.
        m_iconHidden.assign(n, false);
        m_padding = kPaddingSeg;
        for (int i = 0; i < n; ++i) {
            widths.push_back(naturalWidth(i));
        }
    }
    double x = kInsetSeg;
    for (int i = 0; i < n; ++i) {
        const double w = widths[i];
        // The running edges are rounded, not the widths, so errors do not add up along the row.
        // Three widths of 33.33 from x = 3 become 33, 34 and 33 px, and both gaps stay 2 px.
        const int left = static_cast<int>(std::round(x));
        const int right = static_cast<int>(std::round(x + w));
        m_segments[i]->setGeometry(left, kInsetSeg, std::max(0, right - left), kSegmentHeightSeg);
        updateLabelTooltip(i);
        x += w + kGapSeg;
    }
}

void UxSegmentedControlBase::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto palette = OxThemePalette::of(this);
    p.setPen(QPen((palette.highContrast ? palette.foreground : palette.border).toQColor(), 1));
    p.setBrush(Qt::NoBrush);
    // Inset by half a pixel so that the 1 px pen covers whole pixels and stays inside the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
}

// Pressed wins over chosen and chosen over hovered, so hovering a chosen segment changes nothing.
// The idle colour has zero alpha, for which paintSegment draws no fill.
OxColor UxSegmentedControlBase::backgroundOf(int index, bool pressed, bool hovered) const
{
    const auto palette = OxThemePalette::of(this);
    if (pressed) {
        return OxThemePalette::pressedOverlay(palette);
    }
    if (m_props.chosen.at(index)) {
        return OxThemePalette::selectionFill(palette);
    }
    if (hovered) {
        return OxThemePalette::hoverOverlay(palette);
    }
    return palette.foreground.withAlpha(0);
}

void UxSegmentedControlBase::retargetFill(int index, bool animate)
{
    // A surplus surface stays connected until it is deleted after the frame, so its index can lie
    // past the end of the row.
    if (index >= segmentCount() || index >= static_cast<int>(m_props.chosen.size())) {
        return;
    }
    const UxStates states = m_segments[index]->states();
    m_fills[index]->retarget(backgroundOf(index, states.pressed, states.hovered), kFillMsSeg, animate);
}

void UxSegmentedControlBase::paintSegment(QPainter& p, int index, const UxInteractive& surface, bool pressed,
                                          bool hovered, bool focused)
{
    if (index >= static_cast<int>(m_props.segments.size())) {
        return;
    }
    p.setRenderHint(QPainter::Antialiasing);
    const auto palette = OxThemePalette::of(this);
    const bool chosen = m_props.chosen[index];
    const QRectF r(surface.rect());
    const OxColor background = m_fills[index]->shown(backgroundOf(index, pressed, hovered));
    if (background.a > 0) {
        p.setPen(Qt::NoPen);
        p.setBrush(background.toQColor());
        p.drawRoundedRect(r, 4, 4);
    }
    // In high contrast the choice is also marked by an outline, not by the fill and text weight
    // alone.
    if (chosen && palette.highContrast) {
        p.setPen(QPen(palette.foreground.toQColor(), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    }
    const OxColor content = chosen ? palette.foreground : palette.icon;
    const auto& segment = m_props.segments[index];
    const auto& scope = ComponentOxScope::of(this);
    const double dpr = surface.devicePixelRatioF();
    if (iconOnly(m_props, index)) {
        paintOxIcon(p, QRectF(r.center().x() - kGlyphSeg / 2.0, r.center().y() - kGlyphSeg / 2.0, kGlyphSeg, kGlyphSeg),
                    *segment.icon, content, scope, dpr);
    } else {
        QFont font = UxTextStyles::label(this).font;
        if (chosen) {
            font.setWeight(QFont::DemiBold);
        }
        const QFontMetricsF fm(font);
        const bool withIcon = showsIcon(index);
        const double iconPart = withIcon ? kGlyphSeg + kIconGapSeg : 0;
        // Uses the padding and icon decision of the last layout. A 60 px segment at padding 4
        // without its icon leaves 52 px for the label.
        const double room = std::max(0.0, r.width() - 2 * m_padding - iconPart);
        const QString text = fm.elidedText(segment.label, Qt::ElideRight, room);
        // Measured again after eliding, so that a cut label is centred by what is really drawn,
        // together with its icon.
        const double contentWidth = iconPart + fm.horizontalAdvance(text);
        double x = r.center().x() - contentWidth / 2;
        if (withIcon) {
            paintOxIcon(p, QRectF(x, r.center().y() - kGlyphSeg / 2.0, kGlyphSeg, kGlyphSeg), *segment.icon, content, scope, dpr);
            x += iconPart;
        }
        p.setFont(font);
        p.setPen(content.toQColor());
        p.drawText(QRectF(x, r.top(), r.right() - x, r.height()), Qt::AlignLeft | Qt::AlignVCenter, text);
    }
    // Drawn last so that the ring lies over the fill and the content.
    if (focused) {
        paintUxFocusRing(p, r, uxFocusRingDecoration(this, 4));
    }
}

} // namespace pellavo::ux
