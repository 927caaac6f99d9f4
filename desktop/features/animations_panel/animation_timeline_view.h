// The timeline under the effect list: the effects of one click step as bars over a
// time ruler. Dragging a bar moves its delay, dragging its end stretches its
// duration, both on a 50 ms grid within 0..600000 ms and as one undo step per drag;
// holding the ruler shows a still preview of the step at the time under the pointer.
//
// TimelineLayout holds the arithmetic (which step shows, where bars go, the grid)
// as pure functions; the view is a painted widget whose bars, duration ends and
// ruler are child widgets named "barra-ID", "ponta-ID" and "animacao-regua". The
// view keeps no document data: it is laid out again from the controller whenever
// the document, the selection, the hovered effect or the preview changes.
#pragma once

#include "engine/editor/notifier.h"
#include "model/animation/effect.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <map>
#include <memory>
#include <optional>
#include <vector>


namespace pellavo::model {
class AnimationCatalog;
}

namespace pellavo::ox {
class KitText;
}

namespace pellavo::ux {
class UxIconButton;
}

namespace pellavo::desktop {

class AnimationsController;

struct TimelineBar {
    model::Effect effect;
    int start = 0;  // ms from the start of the click step
    int length = 0; // ms shown
    bool instant = false;
};

struct TimelineLayout {
    static constexpr int kGridMs = 50;
    static constexpr int kMaxMs = 600000;
    static constexpr int kMinBarPx = 6;
    static constexpr int kMinSpanMs = 2000;

    // To the 50 ms grid (halves away from zero) within 0..600000.
    [[nodiscard]] static int snap(double ms);
    // One run of the effect: its behaviours' span (a positive duration of an effect
    // without a recipe in its place), at least 1.
    [[nodiscard]] static int iterationMs(const model::Effect& effect, const model::AnimationCatalog& catalog);
    // The click steps that hold effects, ascending.
    [[nodiscard]] static std::vector<int> steps(const std::vector<model::Effect>& effects,
                                                const model::AnimationCatalog& catalog);
    // The step of the first selected effect in slide order; else the navigated step
    // when it still holds effects; else the smallest (0 without effects).
    [[nodiscard]] static int shownStep(const std::vector<model::Effect>& effects,
                                       const model::AnimationCatalog& catalog, const QStringList& selection,
                                       std::optional<int> navigated);
    [[nodiscard]] static std::vector<TimelineBar> bars(const std::vector<model::Effect>& effects,
                                                       const model::AnimationCatalog& catalog, int step);
    // 1.15 times the latest bar end, at least 2000 ms.
    [[nodiscard]] static double totalMs(const std::vector<TimelineBar>& bars);
    // Left edge and width of a bar in pixels: at least 6 wide, never starting past
    // width - 6.
    [[nodiscard]] static std::pair<double, double> barSpan(const TimelineBar& bar, double scale, double width);
    // The ruler's time at x: on the grid within 0..total.
    [[nodiscard]] static int rulerAt(double x, double scale, double totalMs);
};

class AnimationTimelineView final : public QWidget {
public:
    static constexpr int kHeaderHeight = 28;
    static constexpr int kRulerHeight = 22;
    static constexpr int kRowHeight = 20;
    static constexpr int kGap = 4;

    explicit AnimationTimelineView(std::shared_ptr<AnimationsController> controller, QWidget* parent = nullptr);
    ~AnimationTimelineView() override;

    [[nodiscard]] AnimationsController& controller() const { return *m_controller; }
    [[nodiscard]] int shownStep() const;
    [[nodiscard]] const std::vector<TimelineBar>& shownBars() const { return m_bars; }
    [[nodiscard]] double scale() const;
    [[nodiscard]] double total() const { return m_total; }
    [[nodiscard]] std::optional<int> rulerPosition() const { return m_rulerPosition; }
    [[nodiscard]] bool dragging() const { return m_dragged.has_value(); }
    [[nodiscard]] ux::UxIconButton* previousButton() const { return m_previous; }
    [[nodiscard]] ux::UxIconButton* nextButton() const { return m_next; }
    [[nodiscard]] ox::KitText* title() const { return m_title; }
    // The bar and end widgets of an effect; null when not shown.
    [[nodiscard]] QWidget* barOf(const QString& effectId) const;
    [[nodiscard]] QWidget* endOf(const QString& effectId) const;
    [[nodiscard]] QWidget* ruler() const;

    // The drag protocol of bars and ends (called by their widgets).
    void startDrag(const model::Effect& effect);
    void moveDrag(double dx);
    void stretchDrag(double dx, const TimelineBar& bar);
    void endDrag();
    // The ruler's pointer and keys.
    void rulerAt(double x);
    void rulerStep(int deltaMs);
    // Arrow keys on a focused bar; false for keys it leaves alone.
    bool barKey(const TimelineBar& bar, int key, Qt::KeyboardModifiers modifiers);
    void navigate(int direction);

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    class Ruler;
    class Bar;
    class End;
    friend class Ruler;

    void relayout();
    void setTiming(const model::Effect& effect, std::optional<int> delayMs, std::optional<int> durationMs);
    [[nodiscard]] std::optional<int> shownPosition() const;
    [[nodiscard]] QString secondsText(int ms) const;

    std::shared_ptr<AnimationsController> m_controller;
    std::optional<int> m_navigated;
    std::optional<double> m_dragScale;
    std::optional<model::Effect> m_dragged;
    double m_dragOffset = 0;
    std::optional<double> m_dragFactor;
    std::optional<int> m_rulerPosition;
    std::vector<TimelineBar> m_bars;
    double m_total = TimelineLayout::kMinSpanMs;
    int m_step = 0;

    ux::UxIconButton* m_previous = nullptr;
    ux::UxIconButton* m_next = nullptr;
    ox::KitText* m_title = nullptr;
    Ruler* m_ruler = nullptr;
    std::map<QString, Bar*> m_barWidgets;
    std::map<QString, End*> m_endWidgets;
    std::vector<engine::NotifierListenerId> m_listeners;
    engine::NotifierListenerId m_revisionListener = 0;
};

} // namespace pellavo::desktop
