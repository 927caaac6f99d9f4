// The time base of stages: every step start, transition start and duration a stage
// reads is a duration on one of these clocks, in whole microseconds.
//
// A FrameStageClock follows real time and asks the frame clock for a frame only
// while some owner (a stage, a preview) says it needs ticks: one pending request at
// a time, none without owners, none after dispose. A ManualStageClock moves only
// when told to, so proof runs, benches and tests are reproducible. Listeners are
// told on every tick (frame clock) or advance (manual clock). Interface thread only.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <set>

namespace pellavo::render {
class FrameClock;
}

namespace pellavo::engine {

class StageClock {
public:
    using Listener = std::function<void()>;

    StageClock() = default;
    StageClock(const StageClock&) = delete;
    StageClock& operator=(const StageClock&) = delete;
    virtual ~StageClock() = default;

    [[nodiscard]] virtual std::chrono::microseconds now() const = 0;
    // Owners form a set: activating twice and deactivating once leaves it inactive.
    virtual void setActive(const void* owner, bool active) = 0;

    // Answers an id for removeListener.
    int addListener(Listener listener);
    void removeListener(int id);
    [[nodiscard]] size_t listenerCount() const { return m_listeners.size(); }

protected:
    // Calls every listener registered when the notification starts.
    void notifyListeners();
    void clearListeners() { m_listeners.clear(); }

private:
    std::map<int, Listener> m_listeners;
    int m_nextId = 1;
};

// A clock whose listeners are told at each start of a frame of `frames` while
// any owner is active, and which asks for no frame after dispose. The two that
// follow time, the presenter's and the audience's, differ in what time they tell.
class FrameDrivenStageClock : public StageClock {
public:
    ~FrameDrivenStageClock() override;

    // Ignored after dispose.
    void setActive(const void* owner, bool active) override;
    // Cancels the pending frame, forgets every owner and listener; final.
    void dispose();

    [[nodiscard]] bool hasPendingFrame() const { return m_pending != 0; }
    [[nodiscard]] bool isDisposed() const { return m_disposed; }
    [[nodiscard]] size_t ownerCount() const { return m_owners.size(); }

protected:
    // `frames`: the process's frame clock by default; it must outlive this clock.
    explicit FrameDrivenStageClock(render::FrameClock* frames);
    // Asks for the next frame unless one is pending, nobody is active, the clock
    // is disposed or its time stands still.
    void ensureTicking();
    [[nodiscard]] virtual bool standsStill() const { return false; }

private:
    void tick();

    render::FrameClock& m_frames;
    std::set<const void*> m_owners;
    int m_pending = 0; // frame-start callback id, 0 for none
    bool m_disposed = false;
};

class FrameStageClock final : public FrameDrivenStageClock {
public:
    // Starts the stopwatch.
    explicit FrameStageClock(render::FrameClock* frames = nullptr);

    [[nodiscard]] std::chrono::microseconds now() const override;

private:
    std::chrono::steady_clock::time_point m_started;
};

class ManualStageClock final : public StageClock {
public:
    explicit ManualStageClock(std::chrono::microseconds start = std::chrono::microseconds(0)) : m_now(start) {}

    [[nodiscard]] std::chrono::microseconds now() const override { return m_now; }
    // Bookkeeping only: this clock never schedules anything.
    void setActive(const void* owner, bool active) override;
    // Moves forward by a positive step and notifies once; others are ignored.
    void advance(std::chrono::microseconds by);

    [[nodiscard]] bool isActive(const void* owner) const { return m_owners.contains(owner); }
    [[nodiscard]] bool anyActive() const { return !m_owners.empty(); }

private:
    std::chrono::microseconds m_now;
    std::set<const void*> m_owners;
};

} // namespace pellavo::engine
