// The measuring commands of a proof run: live counters, memory, the active tab's
// picture cache, the start-up instants and a recording of the interface thread
// and its frames that a driver starts and stops.
#pragma once

#include "desktop/app/dev/dev_commands.h"
#include "desktop/app/dev/dev_registry.h"
#include "desktop/app/dev/perf/frame_meters.h"

#include <QObject>

#include <functional>
#include <optional>

namespace pellavo::core {
class DocumentImages;
class WorkspaceBloc;
class WorkspaceTabParts;
} // namespace pellavo::core

namespace pellavo::engine {
class EditorController;
}

namespace pellavo::desktop {

class PresentationWindowsChannel;
class PellavoWindow;
class TabEditor;

// The object a measured edit mirrors: the one selected object, else the first
// unlocked shape or picture of the slide shown that no placeholder links; none
// otherwise. Objects inside groups are not considered.
[[nodiscard]] std::optional<QString> flipCandidate(engine::EditorController& editor);
// "vezes" clamped to 1..100, 10 when absent or unreadable.
[[nodiscard]] int timesParam(const DevParams& p);
// "zoom" as a finite real number, 4 otherwise.
[[nodiscard]] double zoomParam(const DevParams& p);

// Bytes to MiB with one decimal; none (a negative or unknown figure) is null.
[[nodiscard]] DevJson mebibytes(std::optional<int64_t> bytes);
// "rssMb", "picoRssMb", "footprintMb", "mallocEmUsoMb" of byte figures.
[[nodiscard]] DevJson memoryFigures(std::optional<int64_t> rss, std::optional<int64_t> peak,
                                    std::optional<int64_t> footprint, std::optional<int64_t> mallocInUse);
// Current resident bytes from /proc/self/statm and the peak from VmHWM; throws
// DevError when either cannot be read.
[[nodiscard]] std::pair<int64_t, int64_t> residentAndPeakBytes();
[[nodiscard]] DevJson imageCacheFigures(core::DocumentImages& images);
[[nodiscard]] DevJson liveCounters();

class PerfDevCommands : public QObject {
    Q_OBJECT
public:
    static constexpr int kSubidaAttempts = 40;

    struct Services {
        PresentationWindowsChannel* windows = nullptr;
        core::WorkspaceBloc* bloc = nullptr;
        // The active tab's parts, found anew for each call.
        std::function<core::WorkspaceTabParts*()> activeParts;
        // The active tab's editor, found anew for each call.
        std::function<TabEditor*()> activeEditor;
        // The main window's view; none once it is gone.
        std::function<PellavoWindow*()> windowState;
        DevFrameWaits waits;
        // Byte figures; the process's own when left empty (tests replace them).
        std::function<std::pair<int64_t, int64_t>()> resident;
    };

    explicit PerfDevCommands(Services services, QObject* parent = nullptr);

    bool registerInto(DevRegistry& registry);

    [[nodiscard]] model::Future<void> waitFrames(int n);
    [[nodiscard]] DevJson memory();
    [[nodiscard]] MainLine& mainLine() { return m_line; }
    [[nodiscard]] Timings& timings() { return m_timings; }

    model::Future<DevJson> counters(const DevParams& p);
    model::Future<DevJson> images(const DevParams& p);
    model::Future<DevJson> startup(const DevParams& p);
    model::Future<DevJson> line(const DevParams& p);
    model::Future<DevJson> history(const DevParams& p);
    model::Future<DevJson> zoomImages(const DevParams& p);
    model::Future<DevJson> openMeasured(const DevParams& p);
    model::Future<DevJson> recoveryMeasured(const DevParams& p);
    model::Future<DevJson> thumbnailMeasured(const DevParams& p);

private:
    model::Future<DevJson> waitStartup(int attemptsLeft);
    struct HistoryStep {
        double applyMs;
        FrameMark mark;
    };
    model::Future<void> historySteps(std::shared_ptr<std::vector<HistoryStep>> steps, int i, int count);
    model::Future<void> zoomSlides(std::shared_ptr<DevJson> steps, int index);
    model::Future<void> settleDecodes(std::shared_ptr<QElapsedTimer> clock, int64_t previous);
    model::Future<void> pollEvery(int ms, std::function<bool()> done, std::shared_ptr<QElapsedTimer> clock,
                                  int64_t limitMs);
    model::Future<void> thumbnailRounds(std::shared_ptr<std::vector<double>> values, QString slideId, int left);
    double m_zoom = 4;

    Services m_s;
    MainLine m_line;
    Timings m_timings;
};

} // namespace pellavo::desktop
