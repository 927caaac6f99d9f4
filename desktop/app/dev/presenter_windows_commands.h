// The displays and the two windows of a show, for a proof run: one command,
// "telas", reports the display set-up, the audience-display preference and a
// running two-window show; plugs and unplugs simulated displays; sets the
// preference; has the audience window capture itself; and, in a build that
// measures, times a two-window show from the key press to the audience window's
// frame.
#pragma once

#include "desktop/app/dev/dev_commands.h"
#include "desktop/app/dev/dev_registry.h"
#include "desktop/app/dev/proof_config.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace pellavo::engine {
class DualWindowSurface;
class PresentationWindowsPort;
} // namespace pellavo::engine

namespace pellavo::desktop {

class DesktopPresenter;
class DualScreens;
class FakeDisplaysPort;
class PellavoWindow;
class PresentationSettings;
class PresentationWindowsChannel;
class ProofPresentationWindow;

// A press of a measured show: its monotonic microseconds and the seq of the state
// message it sent to the audience.
struct AudiencePress {
    int64_t atUs = 0;
    int64_t seq = 0;
};

// Each press timed to the end and to the sync of the audience frame that first
// painted its state: paints are [seq, µs, frame, transition], frames [frame,
// vsyncStart, buildStart, buildFinish, rasterStart, rasterFinish]; the two
// processes' clocks are aligned by the median of buildStart − paint time. Throws
// DevError for a record that holds anything but numbers.
[[nodiscard]] DevJson audienceLatency(const std::vector<AudiencePress>& presses, const DevJson& answer);

// "rssMB", "picoRssMB", "footprintMB" of byte figures (null when unknown or negative).
[[nodiscard]] DevJson windowsMemory(std::optional<int64_t> rss, std::optional<int64_t> peak,
                                    std::optional<int64_t> footprint);

// "ligar"'s value: width "x" height, each 1920 or 1080 when it does not read; a
// value without "x" is both.
[[nodiscard]] std::pair<double, double> pluggedSize(const QString& value);

class PresenterWindowsDevCommands : public QObject {
    Q_OBJECT
public:
    static constexpr int kAudienceAnswerMs = 10000;

    struct Services {
        ProofConfig config;
        DesktopPresenter* presenter = nullptr;
        DualScreens* screens = nullptr;
        // The port the shows use: the simulated displays when there are any.
        engine::PresentationWindowsPort* port = nullptr;
        FakeDisplaysPort* fakeDisplays = nullptr;
        PresentationWindowsChannel* channel = nullptr;
        PresentationSettings* settings = nullptr;
        ProofPresentationWindow* proofWindow = nullptr;
        std::function<PellavoWindow*()> windowState;
        DevFrameWaits waits;
        // Whether this build measures; devBuildMeasures when unset.
        std::function<bool()> measures;
        // Resident bytes and their peak; the process's own when unset.
        std::function<std::pair<int64_t, int64_t>()> resident;
    };

    explicit PresenterWindowsDevCommands(Services services, QObject* parent = nullptr);
    ~PresenterWindowsDevCommands() override;

    bool registerInto(DevRegistry& registry);

    model::Future<DevJson> telas(const DevParams& p);
    [[nodiscard]] DevJson report();
    [[nodiscard]] DevJson memory();
    // The capture's file for a name the driver gave, inside the captures folder.
    [[nodiscard]] QString capturePath(const QString& name) const;

private:
    [[nodiscard]] model::Future<void> waitFrames(int n);
    [[nodiscard]] model::Future<void> pollUntil(std::function<bool()> condition, int limitMs);
    [[nodiscard]] model::Future<void> waitAudience();
    [[nodiscard]] engine::DualWindowSurface* dualSurface() const;
    bool sendToAudience(engine::DualWindowSurface& surface, const DevJson& message);
    [[nodiscard]] DevJson withReport(DevJson head);
    model::Future<DevJson> captureAudience(const QString& name);
    model::Future<DevJson> measure(const DevParams& p);

    struct Bench;
    model::Future<void> presses(std::shared_ptr<Bench> bench, int left);

    Services m_s;
};

} // namespace pellavo::desktop
