/*
 * Shows one click step of a slide's animations as a row of bars under a ruler, and turns pointer,
 * key and assistive input into timing edits or still previews. The layout functions work out
 * steps, bars and pixel positions from the effect list alone, and relayout() applies their results
 * to the child widgets. Input runs the other way: a child calls the view, the view calls the
 * controller, and changes of selection, preview or document revision bring relayout() round again.
 * A drag is a startDrag(), any number of moves and an endDrag(), and the scale stays fixed between
 * the two ends.
 */
#include "desktop/features/animations_panel/animation_timeline_view.h"

#include "desktop/features/animations_panel/animations_controller.h"
#include "desktop/features/animations_panel/effect_gallery.h"
#include "core/l10n/generated/pellavo_core_localizations.h"
#include "desktop/l10n/generated/app_localizations.h"
#include "desktop/shared/app_texts.h"
#include "desktop/shared/theme_follower.h"
#include "engine/editor/editor_controller.h"
#include "formats/timing/pptx_timing.h"
#include "model/animation/animation_catalog.h"
#include "model/animation/effect_recipe.h"

#include "ox_kit/icons/ox_icons.h"
#include "ux_kit/buttons/ux_button.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include "ox_kit/base/kit_text.h"
#include "ux_kit/theme/ux_text_styles.h"

#include <QLocale>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <map>

namespace pellavo::desktop {

using model::Effect;

// --- Layout ----------------------------------------------------------------------

int TimelineLayout::snap(double ms)
{
    // Rounds to the nearest grid line before clamping, so a drag past the left end gives 0 and one
    // past the right end gives exactly kMaxMs.
    const double grid = double(kGridMs) * std::round(ms / kGridMs);
    return int(std::clamp(grid, 0.0, double(kMaxMs)));
}

// Length of one run of the effect, without repeats. It is never below 1, because stretchDrag()
// divides by it.
int TimelineLayout::iterationMs(const Effect& effect, const model::AnimationCatalog& catalog)
{
    int length = model::EffectTiming::spanMs(catalog.resolvedBehaviors(effect));
    // The span of the resolved behaviours counts unless the catalog has no recipe for the effect;
    // then the effect's own duration replaces it, provided it is positive.
    if (!catalog.recipeFor(effect) && effect.durationMs > 0)
        length = effect.durationMs;
    return std::max(length, 1);
}

// Collects each group number once, in ascending order. relayout() takes front() and back() as the
// first and last step, and navigate() finds the nearest step by this order, so the sort must stay.
std::vector<int> TimelineLayout::steps(const std::vector<Effect>& effects, const model::AnimationCatalog& catalog)
{
    std::vector<int> present;
    for (const auto& slot : formats::effectSlots(effects, catalog))
        if (std::find(present.begin(), present.end(), slot.group) == present.end())
            present.push_back(slot.group);
    std::sort(present.begin(), present.end());
    return present;
}

// Picks the step by precedence: that of the first selected effect in slot order, then the
// navigated one, then the lowest present, and 0 when there are no effects. With steps 0 and 2,
// nothing selected and 1 navigated, the result is 0.
int TimelineLayout::shownStep(const std::vector<Effect>& effects, const model::AnimationCatalog& catalog,
                              const QStringList& selection, std::optional<int> navigated)
{
    const auto placed = formats::effectSlots(effects, catalog);
    for (const auto& slot : placed)
        if (selection.contains(slot.effect.id))
            return slot.group;
    // A navigated step can lose its last effect through an edit, so it counts only while some slot
    // still belongs to it.
    if (navigated && std::any_of(placed.begin(), placed.end(), [&](const auto& s) { return s.group == *navigated; }))
        return *navigated;
    const auto present = steps(effects, catalog);
    return present.empty() ? 0 : present.front();
}

std::vector<TimelineBar> TimelineLayout::bars(const std::vector<Effect>& effects,
                                              const model::AnimationCatalog& catalog, int step)
{
    std::vector<TimelineBar> shown;
    for (const auto& slot : formats::effectSlots(effects, catalog)) {
        if (slot.group != step)
            continue;
        // A bar starts at its slot's start plus the delay, a negative delay counting as 0: a slot
        // at 500 ms with a delay of 200 starts at 700. An effect whose active time is unbounded is
        // drawn one iteration long, since its real length would make totalMs() shrink the other
        // bars to nothing.
        const int iteration = iterationMs(slot.effect, catalog);
        const int active = slot.effect.activeMs(iteration);
        const auto recipe = catalog.recipeFor(slot.effect);
        shown.push_back(TimelineBar{slot.effect, slot.startMs + std::max(slot.effect.delayMs, 0),
                                    active < model::EffectTiming::kUnboundedMs ? active : iteration,
                                    recipe && recipe->instant()});
    }
    return shown;
}

// The time the full width stands for: the latest bar end plus 15 percent of room to drag into, and
// at least kMinSpanMs, which is also the result for no bars. A last end at 4000 ms gives 4600 if
// kMinSpanMs is not greater.
double TimelineLayout::totalMs(const std::vector<TimelineBar>& bars)
{
    double latest = 0;
    for (const auto& bar : bars)
        latest = std::max(latest, double(bar.start) + double(bar.length));
    return std::max(latest * 1.15, double(kMinSpanMs));
}

// Left edge and width in pixels. The left edge stops kMinBarPx short of the right border so that a
// late bar can still be grabbed, and a short bar is widened to kMinBarPx. At 0.1 px per ms and a
// width of 400, a bar from 1000 lasting 2000 gives 100 and 200, for a kMinBarPx under 200.
std::pair<double, double> TimelineLayout::barSpan(const TimelineBar& bar, double scale, double width)
{
    const double left = std::clamp(bar.start * scale, 0.0, std::max(width - kMinBarPx, 0.0));
    const double drawn = std::min(std::max(bar.length * scale, double(kMinBarPx)),
                                  std::max(width - left, double(kMinBarPx)));
    return {left, drawn};
}

// Turns a pointer position back into a time on the grid. The pointer may be outside the ruler
// during a drag, hence the clamp; its upper end is the rounded total, which need not lie on the
// grid. The scale must not be 0.
int TimelineLayout::rulerAt(double x, double scale, double totalMs)
{
    const double ms = kGridMs * std::round(x / scale / kGridMs);
    return int(std::clamp(ms, 0.0, std::round(totalMs)));
}

// --- Assistive steps ---------------------------------------------------------------

namespace {

// A timeline part that assistive technology steps up and down: the ruler's moment
// or a bar's delay.
class AssistiveSteps {
public:
    // A widget takes part by deriving from this class as well as QWidget; stepsAccessible() finds
    // it with a cast, so no registration by class name is needed.
    virtual ~AssistiveSteps() = default;
    virtual void stepBy(int direction) = 0;
    // The spoken value now and after a step in `direction` (0 for now).
    [[nodiscard]] virtual QString valueAfter(int direction) const = 0;
    [[nodiscard]] virtual QAccessible::Role role() const = 0;
    [[nodiscard]] virtual bool isSelected() const { return false; }
};

// The widget's own action interface, with the two steps in place of its press.
class StepsAccessible final : public QAccessibleWidget {
public:
    StepsAccessible(QWidget* widget, AssistiveSteps& steps)
        : QAccessibleWidget(widget, steps.role()), m_steps(steps)
    {
    }
    QString text(QAccessible::Text t) const override
    {
        // The value is read afresh at each query, so it follows edits and previews without being
        // stored here.
        if (t == QAccessible::Value)
            return m_steps.valueAfter(0);
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        // Of the two stepped widgets only the bar has the button role; the ruler is a slider and
        // cannot be selected.
        s.selectable = role() == QAccessible::Button;
        s.selected = m_steps.isSelected();
        return s;
    }
    QStringList actionNames() const override { return {increaseAction(), decreaseAction()}; }
    QString localizedActionDescription(const QString& name) const override
    {
        // Describes an action by the value it would lead to: for a bar with a delay of 300 ms,
        // increasing reads 0.4 in a locale with a decimal point.
        return m_steps.valueAfter(name == increaseAction() ? 1 : -1);
    }
    void doAction(const QString& name) override
    {
        if (name == increaseAction())
            m_steps.stepBy(1);
        else if (name == decreaseAction())
            m_steps.stepBy(-1);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    // The same object as the widget given to the base class, seen through its other base, so it
    // lives exactly as long as the widget.
    AssistiveSteps& m_steps;
};

// Returns null for other objects, which lets Qt go on to its remaining factories. The test is the
// dynamic cast, because the class name Qt passes does not tell Ruler and Bar from a plain QWidget:
// neither declares a meta-object of its own.
QAccessibleInterface* stepsAccessible(const QString&, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    auto* steps = dynamic_cast<AssistiveSteps*>(object);
    return widget && steps ? new StepsAccessible(widget, *steps) : nullptr;
}

void installStepsAccessible()
{
    // The static initialiser runs once per process, so further timeline views do not add the
    // factory again.
    static const bool installed = [] {
        QAccessible::installFactory(stepsAccessible);
        return true;
    }();
    (void)installed;
}

// A bar's assistive step goes through barKey(), whose plain arrow step is also 100. The two must
// stay equal, or the value announced for a step would differ from the one it sets.
constexpr int kAssistiveStepMs = 100;

} // namespace

// --- Children ----------------------------------------------------------------------

class AnimationTimelineView::Ruler final : public QWidget, public AssistiveSteps {
public:
    explicit Ruler(AnimationTimelineView& view) : QWidget(&view), m_view(view)
    {
        setObjectName(QStringLiteral("animacao-regua"));
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::SplitHCursor);
    }
    // From the moment shown, 0 when none is.
    void stepBy(int direction) override
    {
        // The held position stays after its preview has ended, and rulerStep() prefers it.
        // Clearing it makes the step start from the moment shown, which is also the base
        // valueAfter() announces.
        m_view.m_rulerPosition.reset();
        m_view.rulerStep(direction * kAssistiveStepMs);
    }
    [[nodiscard]] QString valueAfter(int direction) const override
    {
        const auto position = m_view.shownPosition();
        // With no still frame there is no current value, yet a step can still be announced,
        // counted from 0: 100 ms upwards, and 0 downwards.
        if (direction == 0 && !position)
            return {};
        const int ms = std::max(position.value_or(0) + direction * kAssistiveStepMs, 0);
        const auto texts = appTextsOf(this);
        return texts ? texts->slideAtSeconds(m_view.secondsText(ms)) : m_view.secondsText(ms);
    }
    [[nodiscard]] QAccessible::Role role() const override { return QAccessible::Slider; }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        setFocus(Qt::MouseFocusReason);
        m_view.rulerAt(event->position().x());
    }
    // Mouse tracking is off by default, so moves arrive only while a button is held and merely
    // passing over the ruler shows no frame.
    void mouseMoveEvent(QMouseEvent* event) override { m_view.rulerAt(event->position().x()); }
    // Ends the still frame but leaves the view's held ruler position, so the arrow keys carry on
    // from where the pointer let go.
    void mouseReleaseEvent(QMouseEvent*) override { m_view.controller().stopPreview(); }
    void keyPressEvent(QKeyEvent* event) override
    {
        // Escape is taken only while a preview exists. Otherwise it goes to the base class like
        // any other key and can reach the parent widgets.
        const int step = event->modifiers() & Qt::ShiftModifier ? 1000 : 100;
        if (event->key() == Qt::Key_Right)
            m_view.rulerStep(step);
        else if (event->key() == Qt::Key_Left)
            m_view.rulerStep(-step);
        else if (event->key() == Qt::Key_Escape && m_view.controller().preview.value())
            m_view.controller().stopPreview();
        else
            QWidget::keyPressEvent(event);
    }
    void focusOutEvent(QFocusEvent* event) override
    {
        QWidget::focusOutEvent(event);
        // Only a still frame ends with the focus; a playing preview goes on when the user moves
        // elsewhere.
        const auto& request = m_view.controller().preview.value();
        if (request && !request->playing)
            m_view.controller().stopPreview();
        update();
    }
    void focusInEvent(QFocusEvent* event) override
    {
        QWidget::focusInEvent(event);
        update();
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const double scale = m_view.scale();
        const double w = width();
        const double h = height();
        QColor line = palette().color(QPalette::PlaceholderText);
        line.setAlphaF(0.6);
        painter.setPen(QPen(line, 1));
        painter.drawLine(QPointF(0, h - 0.5), QPointF(w, h - 0.5));
        // Ticks every half second, taller on whole seconds. The half pixel of tolerance keeps a
        // tick that falls on the right border. The loop ends only because scale() is above 0.
        for (int ms = 0; ms * scale <= w + 0.5; ms += 500) {
            const double x = ms * scale;
            const double tick = ms % 1000 == 0 ? 8 : 4;
            painter.drawLine(QPointF(x, h), QPointF(x, h - tick));
        }
        // Labels every second when a second is at least 28 px wide, else every two. A width of 320
        // over 5000 ms gives 64 px and a label each second; over 16000 ms it gives 20 px and every
        // other one.
        const int every = 1000 * scale >= 28 ? 1000 : 2000;
        painter.setPen(palette().color(QPalette::WindowText));
        QFont font = painter.font();
        font.setPixelSize(10);
        painter.setFont(font);
        for (int ms = 0; ms * scale <= w + 0.5; ms += every) {
            const QString text = m_view.secondsText(ms);
            const double textWidth = painter.fontMetrics().horizontalAdvance(text);
            // A label sits 2 px right of its tick, but is pulled back at the right border so that
            // it is not cut off.
            const double x = std::min(ms * scale + 2, w - textWidth);
            painter.drawText(QPointF(x, painter.fontMetrics().ascent()), text);
        }
        const QColor accent = palette().color(QPalette::Highlight);
        if (const auto position = m_view.shownPosition()) {
            painter.setPen(QPen(accent, 2));
            painter.drawLine(QPointF(*position * scale, 0), QPointF(*position * scale, h));
        }
        if (hasFocus()) {
            painter.setPen(QPen(accent, 1.5));
            painter.drawRect(QRectF(0.75, 0.75, w - 1.5, h - 1.5));
        }
    }

private:
    AnimationTimelineView& m_view;
};

// The end of a bar: dragging it stretches the duration.
class AnimationTimelineView::End final : public QWidget {
public:
    // The parent given is the view, not the bar, so this handle is a sibling of its bar and may
    // reach past the bar's edge.
    End(AnimationTimelineView& view, TimelineBar bar, QWidget* parent) : QWidget(parent), m_view(view), m_bar(std::move(bar))
    {
        setObjectName(QStringLiteral("ponta-") + m_bar.effect.id);
        setCursor(Qt::SizeHorCursor);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        // Global coordinates are needed because relayout() moves this widget during the drag; a
        // local position would shift along with it and falsify the next difference.
        m_last = event->globalPosition().x();
        m_view.startDrag(m_bar.effect);
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        const double x = event->globalPosition().x();
        m_view.stretchDrag(x - m_last, m_bar);
        m_last = x;
    }
    void mouseReleaseEvent(QMouseEvent*) override { m_view.endDrag(); }

public:
    // Called by relayout() even in the middle of a drag, so m_bar may already hold the stretched
    // length when the next move arrives.
    void setBar(TimelineBar bar) { m_bar = std::move(bar); }

private:
    AnimationTimelineView& m_view;
    TimelineBar m_bar;
    double m_last = 0;
};

namespace {

// Weighted sum of the colour's components, with weights that add up to 1: black gives 0 and white
// 1. Alpha is left out, so callers pass an opaque colour.
double luminance(const QColor& c)
{
    return 0.2126 * c.redF() + 0.7152 * c.greenF() + 0.0722 * c.blueF();
}

// Black or white, whichever reads on the fill: a theme's highlight may be as
// dark as its text.
QColor labelColourOn(const QColor& fill)
{
    // Pure red weighs 0.2126 and gets a white label; pure green weighs 0.7152 and gets a black
    // one.
    return luminance(fill) < 0.5 ? QColor(Qt::white) : QColor(Qt::black);
}

// top painted over bottom, opaque.
QColor over(const QColor& top, const QColor& bottom)
{
    // Each channel is mixed by the top's alpha: 1 over 0 at an alpha of 0.25 gives 0.25. The
    // bottom is taken as opaque whatever its own alpha.
    const double a = top.alphaF();
    return QColor::fromRgbF(float(a * top.redF() + (1 - a) * bottom.redF()),
                            float(a * top.greenF() + (1 - a) * bottom.greenF()),
                            float(a * top.blueF() + (1 - a) * bottom.blueF()));
}

} // namespace

// One effect's bar. Dragging it or pressing the arrow keys changes the effect through the view,
// and focus and hover are written to the controller's shared state. The widget is kept across
// layouts, with setBar() renewing its data.
class AnimationTimelineView::Bar final : public QWidget, public AssistiveSteps {
public:
    Bar(AnimationTimelineView& view, TimelineBar bar, QWidget* parent)
        : QWidget(parent), m_view(view), m_bar(std::move(bar))
    {
        setObjectName(QStringLiteral("barra-") + m_bar.effect.id);
        setCursor(Qt::OpenHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_Hover);
        // The tooltip is already the accessible name.
        m_tooltip = new ux::UxTooltip(this, QString(), std::nullopt, true);
    }
    [[nodiscard]] const TimelineBar& bar() const { return m_bar; }
    // The delay, as the arrow keys move it.
    void stepBy(int direction) override { m_view.barKey(m_bar, direction > 0 ? Qt::Key_Right : Qt::Key_Left, {}); }
    [[nodiscard]] QString valueAfter(int direction) const override
    {
        // Clamped to the same range as barKey(), so at either end the announced value is the one
        // the step will give.
        const int ms = std::clamp(m_bar.effect.delayMs + direction * kAssistiveStepMs, 0, TimelineLayout::kMaxMs);
        return m_view.secondsText(ms);
    }
    [[nodiscard]] QAccessible::Role role() const override { return QAccessible::Button; }
    [[nodiscard]] bool isSelected() const override
    {
        return m_view.controller().selection.value().contains(m_bar.effect.id);
    }
    void setBar(TimelineBar bar, const QString& tooltip, const QString& shownName)
    {
        m_bar = std::move(bar);
        m_tooltip->setMessage(tooltip, std::nullopt);
        setAccessibleName(tooltip);
        name = shownName;
        update();
    }
    QString name;

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        // Taking focus selects the effect, which can lay the view out and renew m_bar. That
        // happens before startDrag(), so the drag begins from the renewed bar and scale.
        setFocus(Qt::MouseFocusReason);
        m_last = event->globalPosition().x();
        m_view.startDrag(m_bar.effect);
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        const double x = event->globalPosition().x();
        m_view.moveDrag(x - m_last);
        m_last = x;
    }
    void mouseReleaseEvent(QMouseEvent*) override { m_view.endDrag(); }
    void focusInEvent(QFocusEvent* event) override
    {
        QWidget::focusInEvent(event);
        // Compares with the whole selection instead of asking whether it contains this effect, so
        // focusing one of several selected bars narrows the selection to it. A bar already
        // selected alone causes no further change.
        if (m_view.controller().selection.value() != QStringList{m_bar.effect.id})
            m_view.controller().select({m_bar.effect.id});
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        if (!m_view.barKey(m_bar, event->key(), event->modifiers()))
            QWidget::keyPressEvent(event);
    }
    void enterEvent(QEnterEvent*) override { m_view.controller().hover(m_bar.effect.id); }
    void leaveEvent(QEvent*) override
    {
        // Another effect may have become the hovered one in the meantime, so only this bar's own
        // mark is cleared.
        if (m_view.controller().hovered.value() == m_bar.effect.id)
            m_view.controller().hover(std::nullopt);
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const auto& controller = m_view.controller();
        const bool selected = controller.selection.value().contains(m_bar.effect.id);
        const bool hovered = controller.hovered.value() == m_bar.effect.id;
        // A chip of the theme's muted surface, tinted by its highlight as far as the
        // theme tints a selection (half as far under the pointer); outlined in the
        // highlight's own colour once selected.
        const QPalette& colours = palette();
        QColor tint = colours.color(QPalette::Highlight);
        if (!selected)
            tint.setAlphaF(hovered ? tint.alphaF() / 2 : 0);
        // Mixed to an opaque colour first, so that labelColourOn() judges the colour that is
        // really seen and not a translucent highlight.
        const QColor fill = over(tint, colours.color(QPalette::AlternateBase));
        QColor outline = colours.color(QPalette::Highlight);
        outline.setAlphaF(1);
        const double border = hasFocus() ? 2 : 1;
        // Focus outranks selection here: a focused bar, normally selected too, gets the thicker
        // text-coloured outline.
        painter.setPen(QPen(hasFocus()   ? colours.color(QPalette::WindowText)
                            : selected ? outline
                                       : colours.color(QPalette::Mid),
                            border));
        painter.setBrush(fill);
        // Inset by half the pen's width, because the stroke is centred on the rectangle and its
        // outer half would otherwise be clipped.
        painter.drawRoundedRect(QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2), 4, 4);
        painter.setPen(labelColourOn(fill));
        QFont font = painter.font();
        font.setPixelSize(11);
        painter.setFont(font);
        painter.drawText(QRectF(rect()).adjusted(4, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         name);
    }

private:
    AnimationTimelineView& m_view;
    TimelineBar m_bar;
    ux::UxTooltip* m_tooltip = nullptr;
    double m_last = 0;
};

// --- View ----------------------------------------------------------------------------

AnimationTimelineView::AnimationTimelineView(std::shared_ptr<AnimationsController> controller, QWidget* parent)
    : QWidget(parent), m_controller(std::move(controller))
{
    setObjectName(QStringLiteral("animacao-linha-do-tempo"));
    installStepsAccessible();
    m_previous = new ux::UxIconButton({}, this);
    m_previous->setObjectName(QStringLiteral("animacao-passo-anterior"));
    m_next = new ux::UxIconButton({}, this);
    m_next->setObjectName(QStringLiteral("animacao-passo-seguinte"));
    m_title = new ox::KitText(this);
    m_title->setObjectName(QStringLiteral("animacao-passo"));
    ox::KitText::Props title;
    title.alignment = Qt::AlignCenter;
    m_title->setProps(std::move(title));
    // The buttons, the title and the ruler must all exist before the callbacks below are
    // registered, since relayout() uses them without checking.
    m_ruler = new Ruler(*this);
    // The step's title is styled in the palette it is shown in.
    followTheme(this, [this] { relayout(); });

    const auto later = [this] { relayout(); };
    // The order of these three entries matters: the destructor removes them by index, as
    // selection, hovered and preview.
    m_listeners.push_back(m_controller->selection.addListener(later));
    // Hovering changes colours but no geometry, so the bars are only repainted.
    m_listeners.push_back(m_controller->hovered.addListener([this] {
        for (auto& [id, row] : m_barWidgets)
            row->update();
    }));
    m_listeners.push_back(m_controller->preview.addListener(later));
    m_revisionListener = m_controller->editor().revision().addListener(later);
    relayout();
}

// The controller is shared and may outlive the view, so each listener has to go. Removing them
// before the ruler also means that a preview stopped by the ruler's loss of focus no longer calls
// relayout() on a view being destroyed.
AnimationTimelineView::~AnimationTimelineView()
{
    m_controller->selection.removeListener(m_listeners[0]);
    m_controller->hovered.removeListener(m_listeners[1]);
    m_controller->preview.removeListener(m_listeners[2]);
    m_controller->editor().revision().removeListener(m_revisionListener);
    // The ruler goes while the view is whole: losing focus, it asks the view's controller.
    delete std::exchange(m_ruler, nullptr);
}

int AnimationTimelineView::shownStep() const
{
    return m_step;
}

// Pixels per millisecond: 460 px over a total of 4600 ms gives 0.1. During a drag the scale from
// its start applies, because a bar growing past the others would otherwise rescale the view under
// the pointer. The width counts as at least 1, which keeps the result above 0.
double AnimationTimelineView::scale() const
{
    if (m_dragScale)
        return *m_dragScale;
    return std::max(width(), 1) / m_total;
}

QSize AnimationTimelineView::sizeHint() const
{
    return {320, kHeaderHeight + kRulerHeight + kGap + int(m_bars.size()) * (kRowHeight + kGap)};
}

QString AnimationTimelineView::secondsText(int ms) const
{
    const QString text = locale().toString(ms / 1000.0, 'f', 2);
    // "0.0#": one decimal at least, two at most.
    const QChar point = locale().decimalPoint().front();
    QString trimmed = text;
    // Stops while one digit is left after the decimal point: 1000 ms goes from 1.00 to 1.0, 1500
    // becomes 1.5, and 1250 stays 1.25.
    while (trimmed.endsWith(u'0') && trimmed.indexOf(point) >= 0 && trimmed.indexOf(point) < trimmed.size() - 2)
        trimmed.chop(1);
    return trimmed;
}

// A moment counts only if it comes from a still frame of the step on show; a playing preview or a
// frame of another step gives none.
std::optional<int> AnimationTimelineView::shownPosition() const
{
    const auto& request = m_controller->preview.value();
    if (request && !request->playing && request->step == m_step)
        return request->atMs;
    return std::nullopt;
}

// Rebuilds the view from the controller's current state. The step comes first, then its bars, then
// the total that scale() divides by, and only then the geometry, as each depends on the one
// before.
void AnimationTimelineView::relayout()
{
    const auto effects = m_controller->effects();
    const auto& catalog = m_controller->catalog();
    m_step = TimelineLayout::shownStep(effects, catalog, m_controller->selection.value(), m_navigated);
    m_bars = TimelineLayout::bars(effects, catalog, m_step);
    if (!m_dragScale)
        m_total = TimelineLayout::totalMs(m_bars);


    const auto present = TimelineLayout::steps(effects, catalog);
    const auto texts = appTextsOf(this);
    // A chevron without a step to go to is disabled: it gets no press callback.
    ux::UxIconButton::Props previous{ox::OxIcons::chevronLeft, texts ? texts->animPreviousClick() : QString()};
    // The emptiness test must come first, as front() and back() are undefined on an empty list.
    // With steps 0, 2 and 5 on show at 2, both chevrons are enabled.
    if (!present.empty() && present.front() < m_step)
        previous.onPressed = [this] { navigate(-1); };
    m_previous->setButtonProps(std::move(previous));
    ux::UxIconButton::Props next{ox::OxIcons::chevronRight, texts ? texts->animNextClick() : QString()};
    if (!present.empty() && present.back() > m_step)
        next.onPressed = [this] { navigate(1); };
    m_next->setButtonProps(std::move(next));
    if (texts) {
        // Starts from the title's present properties so that the alignment set in the constructor
        // is kept.
        ox::KitText::Props title = m_title->props();
        const ux::UxTextStyle label = ux::UxTextStyles::label(this);
        title.font = label.font;
        title.color = label.color;
        title.text = m_step == 0 ? texts->whenSlideOpens() : texts->clickStep(m_step);
        m_title->setProps(std::move(title));
        m_ruler->setAccessibleName(texts->animTimeRuler());
        setAccessibleName(texts->animTimeline());
    }

    const double w = width();
    const double pxPerMs = scale();
    m_previous->setGeometry(0, 0, 28, kHeaderHeight);
    // The lower bounds keep the next button beside the previous one, and the title's width from
    // going negative, when the view is narrower than 56 px.
    m_next->setGeometry(std::max(int(w) - 28, 28), 0, 28, kHeaderHeight);
    m_title->setGeometry(28, 0, std::max(int(w) - 56, 0), kHeaderHeight);
    m_ruler->setGeometry(0, kHeaderHeight, int(w), kRulerHeight);
    // Widgets are kept per effect so that the one under a drag keeps its grab while
    // the commits of the drag lay the view out again.
    std::map<QString, Bar*> bars;
    std::map<QString, End*> ends;
    int y = kHeaderHeight + kRulerHeight + kGap;
    for (const TimelineBar& bar : m_bars) {
        const QString& id = bar.effect.id;
        const QString name = bar.effect.effectClass == model::EffectClass::file
                                 ? coreTextsOf(this)->effectFromFile()
                                 : effectDisplayName(this, bar.effect.effectClass, bar.effect.preset);
        const QString tooltip = texts ? texts->animBarLabel(name, secondsText(bar.start), secondsText(bar.length)) : name;
        // A widget in use is moved from the old map to the new one, so whatever is left in the old
        // map after the loop belongs to effects no longer on show.
        Bar* row = m_barWidgets.contains(id) ? m_barWidgets.at(id) : new Bar(*this, bar, this);
        m_barWidgets.erase(id);
        row->setBar(bar, tooltip, name);
        if (texts)
            row->setAccessibleDescription(texts->animBarHint());
        const auto [left, drawn] = TimelineLayout::barSpan(bar, pxPerMs, w);
        row->setGeometry(QRectF(left, y, drawn, kRowHeight).toAlignedRect());
        row->show();
        bars[id] = row;
        // An instant effect has no length to stretch, and an endless one is drawn one iteration
        // long, so the end of its bar is not where the effect ends. Neither gets a handle; one
        // left from before is removed below.
        const bool endless = bar.effect.repeat.untilNextClick || bar.effect.repeat.untilEndOfSlide;
        if (!bar.instant && !endless) {
            End* end = m_endWidgets.contains(id) ? m_endWidgets.at(id) : new End(*this, bar, this);
            m_endWidgets.erase(id);
            end->setBar(bar);
            // The 10 px handle is centred on the bar's end and held inside the view. Raising it
            // puts it above the bars it overlaps, so that it receives the press.
            const double x = std::min(left + std::max(bar.length * pxPerMs, double(TimelineLayout::kMinBarPx)), w);
            end->setGeometry(QRectF(x - 5, y, 10, kRowHeight).toAlignedRect());
            end->show();
            end->raise();
            ends[id] = end;
        }
        y += kRowHeight + kGap;
    }
    // Hidden at once but deleted later, because this layout may be running inside an event handler
    // of one of these very widgets.
    for (auto& [id, widget] : m_barWidgets) {
        widget->hide();
        widget->deleteLater();
    }
    for (auto& [id, widget] : m_endWidgets) {
        widget->hide();
        widget->deleteLater();
    }
    m_barWidgets = std::move(bars);
    m_endWidgets = std::move(ends);
    // The ruler speaks as a slider whose value is the moment shown.
    const auto position = shownPosition();
    m_ruler->setAccessibleDescription(texts && position ? texts->slideAtSeconds(secondsText(*position)) : QString());
    m_ruler->update();
    // The number of rows may have changed, and with it sizeHint(), so the surrounding layout is
    // told to ask again.
    updateGeometry();
}

void AnimationTimelineView::navigate(int direction)
{
    const auto effects = m_controller->effects();
    const auto present = TimelineLayout::steps(effects, m_controller->catalog());
    std::optional<int> target;
    // The list ascends, so going back keeps the last smaller step and going forward the first
    // larger one: from 2 among 0, 2 and 5 that is 0 or 5. With no target nothing changes.
    if (direction < 0) {
        for (int s : present)
            if (s < m_step)
                target = s;
    } else {
        for (int s : present)
            if (s > m_step && !target)
                target = s;
    }
    if (!target)
        return;
    // Set before the selection changes, because selecting lays the view out. An effect is selected
    // as well, since shownStep() ranks the selection above the navigated step and would otherwise
    // stay with the old one.
    m_navigated = target;
    for (const auto& slot : formats::effectSlots(effects, m_controller->catalog())) {
        if (slot.group == *target) {
            m_controller->select({slot.effect.id}); // relayouts
            return;
        }
    }
    relayout();
}

void AnimationTimelineView::startDrag(const Effect& effect)
{
    // The scale is frozen before select() and the edits can lay the view out again. The effect is
    // copied because the reference may point into a bar widget whose data relayout() replaces
    // during the drag.
    m_dragScale = scale();
    m_dragged = effect;
    m_dragOffset = 0;
    m_dragFactor.reset();
    m_controller->select({effect.id});
    m_controller->beginEdit();
}

void AnimationTimelineView::moveDrag(double dx)
{
    if (!m_dragged)
        return;
    // Movement is summed from the start of the drag and applied to the original delay, so steps
    // smaller than the grid are not lost to rounding. At 0.1 px per ms, 12 px from a delay of 200
    // gives 320 before snapping.
    m_dragOffset += dx;
    setTiming(*m_dragged, TimelineLayout::snap(m_dragged->delayMs + m_dragOffset / *m_dragScale), std::nullopt);
}

void AnimationTimelineView::stretchDrag(double dx, const TimelineBar& bar)
{
    if (!m_dragged)
        return;
    m_dragOffset += dx;
    // The repeats of the bar as the drag found it: the bar redrawn under the pointer has
    // already grown, and dividing by its new length would leave the end short of the pointer.
    if (!m_dragFactor) {
        // The drag is divided among the repeats so that the end stays under the pointer. A 1000 ms
        // iteration in a 3000 ms bar gives a factor of 3; dragging 30 px at 0.1 px per ms is 300
        // ms, so the duration grows by 100.
        const int iteration = std::max(TimelineLayout::iterationMs(*m_dragged, m_controller->catalog()), 1);
        m_dragFactor = std::max(double(bar.length) / iteration, 1.0);
    }
    // Snapping can give 0, so the floor of 50 ms, the same as in barKey(), is applied after it.
    const int duration =
        std::max(TimelineLayout::snap(m_dragged->durationMs + (m_dragOffset / *m_dragScale) / *m_dragFactor), 50);
    setTiming(*m_dragged, std::nullopt, duration);
}

void AnimationTimelineView::endDrag()
{
    // The edit is closed while the scale is still frozen. relayout() computes a new total only
    // once m_dragScale is gone, so the call at the end is what fits the view to the changed bars.
    m_controller->endEdit();
    m_dragScale.reset();
    m_dragged.reset();
    relayout();
}

// Callers give one of the two values and nullopt for the other. Only the id is taken from the
// effect passed in; the change is made to the one the controller hands to the callback, so a
// drag's older copy is not written back.
void AnimationTimelineView::setTiming(const Effect& effect, std::optional<int> delayMs, std::optional<int> durationMs)
{
    m_controller->editEffects({effect.id}, [delayMs, durationMs](const Effect& e) {
        return e.copyWith({.delayMs = delayMs, .durationMs = durationMs});
    });
}

void AnimationTimelineView::rulerAt(double x)
{
    const int ms = TimelineLayout::rulerAt(x, scale(), m_total);
    // Kept for rulerStep(), which continues from here even after the preview has ended.
    m_rulerPosition = ms;
    m_controller->showPreviewFrame(m_step, ms);
}

void AnimationTimelineView::rulerStep(int deltaMs)
{
    // Starts from the held position, then from the moment shown, then from 0. The result is
    // limited to the total but not snapped: from 950, a step of 1000 with a total of 1500 gives
    // 1500.
    const int base = m_rulerPosition.value_or(shownPosition().value_or(0));
    const int ms = std::clamp(base + deltaMs, 0, int(std::round(m_total)));
    m_rulerPosition = ms;
    m_controller->showPreviewFrame(m_step, ms);
}

// Returns whether the key was taken, so that the caller can pass other keys on. Plain arrows move
// the delay and Alt with an arrow changes the duration, by 100 ms or, with Shift, 1000.
bool AnimationTimelineView::barKey(const TimelineBar& bar, int key, Qt::KeyboardModifiers modifiers)
{
    if (key != Qt::Key_Right && key != Qt::Key_Left)
        return false;
    const int step = (key == Qt::Key_Right ? 1 : -1) * (modifiers & Qt::ShiftModifier ? 1000 : 100);
    // The bar's effect as the document holds it now.
    std::optional<Effect> current;
    for (const Effect& e : m_controller->effects())
        if (e.id == bar.effect.id)
            current = e;
    // The effect is no longer in the document; the key still counts as taken, but nothing is
    // edited.
    if (!current)
        return true;
    // An instant bar takes the key without a change. A duration of 100 shortened by 100 stops at
    // 50, while a delay may go down to 0.
    if (modifiers & Qt::AltModifier) {
        if (!bar.instant)
            setTiming(*current, std::nullopt, std::clamp(current->durationMs + step, 50, TimelineLayout::kMaxMs));
    } else {
        setTiming(*current, std::clamp(current->delayMs + step, 0, TimelineLayout::kMaxMs), std::nullopt);
    }
    return true;
}

void AnimationTimelineView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The scale depends on the width, so each bar and handle has to be placed anew.
    relayout();
}

// Null when the effect is not in the step on show. The widget belongs to the view and is deleted
// once a later layout drops its effect.
QWidget* AnimationTimelineView::barOf(const QString& effectId) const
{
    const auto it = m_barWidgets.find(effectId);
    return it == m_barWidgets.end() ? nullptr : it->second;
}

// Null also for a shown effect that is instant or endless, as those have no handle.
QWidget* AnimationTimelineView::endOf(const QString& effectId) const
{
    const auto it = m_endWidgets.find(effectId);
    return it == m_endWidgets.end() ? nullptr : it->second;
}

QWidget* AnimationTimelineView::ruler() const
{
    return m_ruler;
}

} // namespace pellavo::desktop
