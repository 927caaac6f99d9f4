// The one budget of the pictures the program holds: every reader that keeps
// pictures (the editor's and the show's decoded pictures, an export's decoded
// pictures and the bytes it read for them, the PDF export's plans made ahead)
// takes its bytes from it and gives them back when it lets them go, so that what
// the process holds is bounded once, whichever readers run together.
//
// A reader holds what it needs to draw whatever the budget says (a frame's
// pictures, a decode in flight), and lets go of what it keeps for later, oldest
// first, while the readers hold more than the budget. A reader refused room
// counts a refusal; a reader that keeps pictures for later (the editor's) hears
// it at its next frame and lets go of those it is not drawing, so that an export
// beside an editor full of pictures still finds room. Any thread.
#pragma once

#include <atomic>
#include <cstdint>

namespace pellavo::render {

class PictureBudget {
public:
    // What all readers hold at once, decoded pixels and read bytes alike.
    static constexpr int64_t kBytes = int64_t(320) << 20;
    // The PDF export's plans made ahead of its writer hold at most this part of
    // it: beyond, the writer makes the rest as it comes to them.
    static constexpr int64_t kAheadBytes = kBytes * 3 / 10;

    explicit PictureBudget(int64_t bytes = kBytes);
    PictureBudget(const PictureBudget&) = delete;
    PictureBudget& operator=(const PictureBudget&) = delete;

    // The process's budget, which every reader takes from unless given another.
    [[nodiscard]] static PictureBudget& shared();

    [[nodiscard]] int64_t bytes() const { return m_bytes.load(); }
    // A developer's ceiling for the session; readers keep to it from their next step.
    void setBytes(int64_t bytes);
    // What every reader holds now, and the most they held at once.
    [[nodiscard]] int64_t held() const { return m_held.load(); }
    [[nodiscard]] int64_t peak() const { return m_peak.load(); }
    // Whether more bytes fit beside what every reader holds.
    [[nodiscard]] bool fits(int64_t more) const { return held() + more <= bytes(); }
    // Whether the readers hold more than the budget.
    [[nodiscard]] bool over() const { return held() > bytes(); }
    // How many times a reader was refused room; grows only.
    [[nodiscard]] uint64_t refusals() const { return m_refusals.load(); }

    // One reader's part of a budget: the bytes it holds, given back when it goes.
    class Share {
    public:
        explicit Share(PictureBudget& budget = PictureBudget::shared()) : m_budget(&budget) {}
        ~Share();
        Share(const Share&) = delete;
        Share& operator=(const Share&) = delete;

        void add(int64_t bytes);
        void remove(int64_t bytes);
        // Whether `more` fits beside what every reader holds; a refusal is counted.
        [[nodiscard]] bool fits(int64_t more);
        // Whether the readers hold more than the budget; a refusal is counted when they do.
        [[nodiscard]] bool pressed() { return !fits(0); }
        [[nodiscard]] int64_t held() const { return m_held.load(); }
        [[nodiscard]] PictureBudget& budget() const { return *m_budget; }
        // What the other readers of the budget hold.
        [[nodiscard]] int64_t others() const { return m_budget->held() - held(); }

    private:
        PictureBudget* m_budget;
        std::atomic<int64_t> m_held{0};
    };

private:
    void change(int64_t bytes);

    std::atomic<int64_t> m_bytes;
    std::atomic<int64_t> m_held{0};
    std::atomic<int64_t> m_peak{0};
    std::atomic<uint64_t> m_refusals{0};
};

} // namespace pellavo::render
