// The audience window's paint log for measuring a two-screen show: each paint of
// the stage as [message seq, monotonic microseconds, frame number, transition 0/1],
// the seq being that of the last state the window applied, and each frame the
// process painted as [frame number, vsyncStart, buildStart, buildFinish,
// rasterStart, rasterFinish] (microseconds). The presenter's clock is the same
// monotonic clock, so a key's time and the audience's paint of the state it caused
// subtract directly. Made only when the launch asked to measure. Interface thread
// only.
#pragma once

#include "engine/stage/stage_painter.h"
#include "render/frames/frame_clock.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <vector>

class QWidget;

namespace pellavo::desktop {

class AudienceBench final : public engine::StagePaintObserver {
public:
    // Records the frame timings `clock` reports from now on.
    explicit AudienceBench(render::FrameClock& clock = render::FrameClock::shared());
    ~AudienceBench() override;
    AudienceBench(const AudienceBench&) = delete;
    AudienceBench& operator=(const AudienceBench&) = delete;

    // The seq of the state now shown.
    void setSeq(int64_t seq) { m_seq = seq; }
    void painted(const engine::StageFrame& frame, int64_t frameNumber, bool transition) override;
    // {"pinturas", "quadros": the records since the last collect}; empties them.
    [[nodiscard]] nlohmann::ordered_json collect();
    [[nodiscard]] size_t pending() const { return m_paints.size(); }

private:
    render::FrameClock& m_clock;
    int m_listener = 0;
    int64_t m_seq = 0;
    std::vector<std::vector<int64_t>> m_paints;
    std::vector<render::FrameTiming> m_frames;
};

// Writes a picture of `view` at pixel ratio 1 as PNG to `path` (its folders made
// as needed): {"captura": path, "largura", "altura"}, or {"captura": null, "erro":
// "sem a vista"} without a view and "png" when no PNG comes of it. None when the
// file cannot be written.
[[nodiscard]] std::optional<nlohmann::ordered_json> captureAudienceView(QWidget* view, const QString& path);

// The figures of a measured show: for each key (its monotonic microseconds and the
// seq of the state it caused) the milliseconds to the audience's first paint at or
// after that seq. Keys the audience never painted count as none.
[[nodiscard]] std::vector<double> audienceLatencies(const std::vector<std::pair<int64_t, int64_t>>& keys,
                                                    const nlohmann::ordered_json& paints);
// The median and the 90th percentile (nearest rank); none for no figures.
[[nodiscard]] std::optional<std::pair<double, double>> medianAndP90(std::vector<double> figures);

} // namespace pellavo::desktop
