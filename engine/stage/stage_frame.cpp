/*
 * Answers what a transition is doing at a clock time the caller passes in, and compares frames and
 * puts them into short text. None of it reads a clock or changes a value.
 */
#include "engine/stage/stage_frame.h"

#include <algorithm>

namespace pellavo::engine {

QString toString(StageCurtain curtain)
{
    switch (curtain) {
    case StageCurtain::none:
        return QStringLiteral("StageCurtain.none");
    case StageCurtain::black:
        return QStringLiteral("StageCurtain.black");
    case StageCurtain::white:
        return QStringLiteral("StageCurtain.white");
    }
    return {};
}

bool StageTransitionRun::runningAt(std::chrono::microseconds now) const
{
    // A time before start gives a negative difference and so still counts as running.
    return !spec.isInstant() && now - start < spec.duration;
}

double StageTransitionRun::progressAt(std::chrono::microseconds now) const
{
    if (spec.duration.count() < 1)
        return 1.0;
    // Started at 1,000,000 with a duration of 400,000, a now of 1,100,000 gives 0.25; an earlier
    // now is negative and clamps to 0.
    const double t = double((now - start).count()) / double(spec.duration.count());
    return std::clamp(t, 0.0, 1.0);
}

bool StageFrame::operator==(const StageFrame& other) const
{
    // QPointF's own == forgives tiny differences, so the coordinates are compared one by one.
    const bool pointers = pointer.has_value() == other.pointer.has_value()
        && (!pointer || (pointer->x() == other.pointer->x() && pointer->y() == other.pointer->y()));
    return slideId == other.slideId && step == other.step && stepStart == other.stepStart
        && transition == other.transition && curtain == other.curtain && pointers && prefetch == other.prefetch
        && settled == other.settled;
}

QString StageFrame::toString() const
{
    QString text = QStringLiteral("StageFrame(") + slideId.value_or(QStringLiteral("null"))
        + QStringLiteral(", passo ") + QString::number(step);
    if (transition)
        text += QStringLiteral(", ") + transition->spec.type;
    if (curtain != StageCurtain::none)
        text += QStringLiteral(", ") + engine::toString(curtain);
    return text + u')';
}

} // namespace pellavo::engine
