// What animates a stage: how long each click step of a slide animates, the state of
// every animated top-level object at a moment of a step, and which objects animate.
//
// A stage asks its source on every painted frame, so answers are expected to come
// from caches kept per document revision. Errors propagate; the stage treats them
// as "nothing animates" (no ticks) or as a failed paint (placeholder).
#pragma once

#include <QSet>
#include <QString>

#include <chrono>
#include <map>

namespace pellavo::model {

class Presentation;
struct StageObjectState;

class StageAnimationSource {
public:
    virtual ~StageAnimationSource() = default;

    // How long the step animates; zero for a step out of range.
    [[nodiscard]] virtual std::chrono::microseconds stepDuration(const Presentation& presentation,
                                                                 const QString& slideId, int step) = 0;
    // Top-level object id to its state at `elapsed` into the step.
    [[nodiscard]] virtual std::map<QString, StageObjectState> statesAt(const Presentation& presentation,
                                                                       const QString& slideId, int step,
                                                                       std::chrono::microseconds elapsed) = 0;
    // The ids the slide's animations act on (not raised to their top-level object).
    [[nodiscard]] virtual QSet<QString> animatedIds(const Presentation& presentation, const QString& slideId) = 0;
};

// A source whose steps may keep animating after their duration.
class StageLoopingSource : public StageAnimationSource {
public:
    // Whether the step holds an effect without end; false out of range.
    [[nodiscard]] virtual bool loopsAt(const Presentation& presentation, const QString& slideId, int step) = 0;
};

// Nothing animates: no ids, no states, every step lasts zero. The default of a
// stage that only shows slides and transitions.
class StillAnimationSource final : public StageAnimationSource {
public:
    // The one shared instance; it holds no state.
    [[nodiscard]] static StillAnimationSource& shared();

    [[nodiscard]] std::chrono::microseconds stepDuration(const Presentation&, const QString&, int) override
    {
        return std::chrono::microseconds(0);
    }
    [[nodiscard]] std::map<QString, StageObjectState> statesAt(const Presentation&, const QString&, int,
                                                               std::chrono::microseconds) override;
    [[nodiscard]] QSet<QString> animatedIds(const Presentation&, const QString&) override { return {}; }
};

} // namespace pellavo::model
