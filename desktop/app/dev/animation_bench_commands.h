// The animation bench of a proof run, "animacao": plays the animated bench slide
// (30 shapes whose effects all start with one click) in a show and measures the
// frames drawn while the effects run, once per repetition, writing the report into
// the proof folder.
#pragma once

#include "desktop/app/dev/dev_commands.h"
#include "desktop/app/dev/dev_registry.h"
#include "desktop/app/dev/proof_config.h"
#include "render/frames/frame_clock.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <vector>

namespace pellavo::ux {
class UxWindow;
}

namespace pellavo::desktop {

class DesktopPresenter;
class PellavoWindow;

// "rodadas" clamped to 1..10, 3 when absent or unreadable.
[[nodiscard]] int animationRounds(const DevParams& p);
// One repetition's frame figures: the frames whose vsync start is at or after
// `t0Us`, in the order received, after "vista".
[[nodiscard]] DevJson animationRoundReport(const std::vector<render::FrameTiming>& frames, int64_t t0Us,
                                           DevJson view);

class AnimationBenchCommands : public QObject {
    Q_OBJECT
public:
    struct Services {
        ProofConfig config;
        DesktopPresenter* presenter = nullptr;
        std::function<PellavoWindow*()> windowState;
        ux::UxWindow* window = nullptr;
        DevFrameWaits waits;
        // Whether this build measures; devBuildMeasures when unset.
        std::function<bool()> measures;
    };

    explicit AnimationBenchCommands(Services services, QObject* parent = nullptr);
    ~AnimationBenchCommands() override;

    bool registerInto(DevRegistry& registry);
    model::Future<DevJson> animacao(const DevParams& p);
    // One repetition, or {"error": "a apresentação não abriu"}.
    model::Future<DevJson> animationRound();

private:
    [[nodiscard]] model::Future<void> waitFrames(int n);
    model::Future<void> rounds(std::shared_ptr<DevJson> done, int left);

    Services m_s;
};

} // namespace pellavo::desktop
