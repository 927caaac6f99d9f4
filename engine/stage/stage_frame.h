// What a stage shows at one moment: the slide, its click step and when the step
// began, the transition into it, the curtain and the laser pointer. The show's
// state (or the audience message) produces frames; stages and painters consume
// them. Values: equal frames paint alike at the same clock time.
#pragma once

#include "engine/stage/stage_transitions.h"

#include <QPointF>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

namespace pellavo::engine {

// Order fixed.
enum class StageCurtain { none, black, white };

// "StageCurtain.black"
[[nodiscard]] QString toString(StageCurtain curtain);

struct StageTransitionRun {
    QString fromSlideId;
    int fromStep = 0;
    std::chrono::microseconds fromStepStart{0}; // clock time the outgoing step began
    StageTransitionSpec spec{};
    std::chrono::microseconds start{0}; // clock time the transition began

    // Not instant and less than its duration since it began.
    [[nodiscard]] bool runningAt(std::chrono::microseconds now) const;
    // 1 for a duration under a microsecond; else the elapsed share, clamped to 0..1.
    [[nodiscard]] double progressAt(std::chrono::microseconds now) const;
    // How far the outgoing step had run when the transition began.
    [[nodiscard]] std::chrono::microseconds frozen() const { return start - fromStepStart; }

    bool operator==(const StageTransitionRun&) const = default;
};

struct StageFrame {
    std::optional<QString> slideId{};
    int step = 0;
    std::chrono::microseconds stepStart{0};
    std::optional<StageTransitionRun> transition{};
    StageCurtain curtain = StageCurtain::none;
    std::optional<QPointF> pointer{}; // fractions of the slide
    QStringList prefetch{};          // in order; order counts for equality
    bool settled = false;

    // Doubles compare numerically: a NaN pointer never equals.
    [[nodiscard]] bool operator==(const StageFrame& other) const;
    // "StageFrame(s1, passo 2, push, StageCurtain.black)": the transition's type and
    // the curtain only when present.
    [[nodiscard]] QString toString() const;
};

} // namespace pellavo::engine
