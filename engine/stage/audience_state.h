// The audience side of a two-display show. The presenter sends one complete state
// message per change (never a difference), each numbered; the audience keeps only
// messages newer than the last it kept and for a deck of its own slide count, and
// rebuilds its stage frame from them. Both processes read the same monotonic clock,
// so a base sync lets the audience clock follow the presenter's without further
// messages; a manual presenter clock is resent on every manual step instead.
#pragma once

#include "engine/editor/notifier.h"
#include "engine/stage/stage_clock.h"
#include "engine/stage/stage_frame.h"

#include <QStringList>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>

namespace pellavo::render {
class FrameClock;
}

namespace pellavo::engine {

// Every writer and reader of the state message agrees on this.
inline constexpr int kAudienceMessageVersion = 2;

struct StageClockSync {
    // Exactly one is set.
    std::optional<int64_t> base{};   // monotonic microseconds at which the presenter's clock read zero
    std::optional<int64_t> manual{}; // the manual clock's time, microseconds

    [[nodiscard]] static StageClockSync ofBase(int64_t base) { return {base, std::nullopt}; }
    [[nodiscard]] static StageClockSync ofManual(int64_t manual) { return {std::nullopt, manual}; }
    // The sync of a presenter's stage clock now: manual for a ManualStageClock.
    [[nodiscard]] static StageClockSync of(const StageClock& clock);
    // {"manual": t} or {"base": t}
    [[nodiscard]] nlohmann::ordered_json toJson() const;
    // steady_clock in microseconds: the one clock both processes read.
    [[nodiscard]] static int64_t monotonicMicros();

    bool operator==(const StageClockSync&) const = default;
};

// The audience's stage clock. Reads 0 until the first sync; in base mode it ticks
// once per frame while an owner needs ticks; in manual mode it moves only when a new
// manual value arrives.
class AudienceStageClock final : public FrameDrivenStageClock {
public:
    using MonotonicSource = std::function<int64_t()>;

    // frames: the process's frame clock by default; monotonic: monotonicMicros.
    explicit AudienceStageClock(render::FrameClock* frames = nullptr, MonotonicSource monotonic = {});

    [[nodiscard]] std::chrono::microseconds now() const override;
    void sync(const StageClockSync& sync);

    [[nodiscard]] const StageClockSync& currentSync() const { return m_sync; }

private:
    // A manual time is held until the next sync: no frame moves it.
    [[nodiscard]] bool standsStill() const override { return m_sync.manual.has_value(); }

    MonotonicSource m_monotonic;
    StageClockSync m_sync = StageClockSync::ofManual(0);
};

// The last message the audience accepted, in read form.
struct AudienceState {
    int64_t seq = 0;
    StageFrame frame{};
    StageClockSync sync{};
    bool atEnd = false;
    bool ended = false;
    int number = 0;
    bool laserOn = false;
};

// What the audience window shows: fed with the presenter's messages, it keeps the
// newest readable one and syncs its clock. Listeners are told after each accepted
// message.
class AudienceStageModel : public ChangeListeners {
public:
    // clock must outlive the model.
    AudienceStageModel(QStringList slideIds, AudienceStageClock& clock);

    // Whether the message was kept. An unreadable one is counted; an older or
    // repeated seq is ignored without counting.
    bool apply(const nlohmann::ordered_json& message);

    [[nodiscard]] const QStringList& slideIds() const { return m_slideIds; }
    [[nodiscard]] const std::optional<AudienceState>& state() const { return m_state; }
    [[nodiscard]] int unreadable() const { return m_unreadable; }
    [[nodiscard]] AudienceStageClock& clock() const { return m_clock; }
    // The frame to show: nothing before the first message.
    [[nodiscard]] StageFrame frame() const { return m_state ? m_state->frame : StageFrame{}; }

    // The read form of a message for a deck of these slides; none when unreadable.
    [[nodiscard]] static std::optional<AudienceState> read(const nlohmann::ordered_json& message, const QStringList& slideIds);

private:
    QStringList m_slideIds;
    AudienceStageClock& m_clock;
    std::optional<AudienceState> m_state;
    int m_unreadable = 0;
};

} // namespace pellavo::engine
