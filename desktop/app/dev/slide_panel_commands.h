// The slide panel and sorter of a proof run: read the panel, click and drag its
// thumbnails with a mouse of the group's own, run its slide operations, change
// layout and slide size, go to a slide, switch to the sorter, write notes, open a
// bench deck in a new tab and measure the panel's scrolling. Every command but the
// scroll bench answers the panel state after the interface caught up.
#pragma once

#include "desktop/app/dev/dev_commands.h"
#include "desktop/app/dev/dev_registry.h"
#include "desktop/app/dev/perf/frame_meters.h"
#include "desktop/app/dev/proof_config.h"

#include <QObject>
#include <QPointF>

#include <functional>
#include <optional>

namespace pellavo::core {
class WorkspaceBloc;
}

namespace pellavo::model {
struct SlideSize;
}

namespace pellavo::desktop {

class DevMouse;
class PellavoWindow;
class SlideCollectionView;
class TabEditor;

// "proporcao" as a slide size in EMU: "4:3", "16:9", or width "x" height in
// centimetres (first and last pieces). Throws DevError for a piece that is not a
// finite number.
[[nodiscard]] model::SlideSize panelSlideSize(const std::optional<QString>& proportion);

class SlidePanelCommands : public QObject {
    Q_OBJECT
public:
    // Synthetic gestures number their pointers from here up, clear of real
    // devices and of the other synthetic pointers.
    static constexpr int kFirstPointer = 3000;

    struct Services {
        ProofConfig config;
        core::WorkspaceBloc* bloc = nullptr;
        // The active tab's ready body, found anew for each call.
        std::function<TabEditor*()> activeEditor;
        // The main window's view; none once it is gone.
        std::function<PellavoWindow*()> windowState;
        DevFrameWaits waits;
        // Whether this build measures; devBuildMeasures when unset.
        std::function<bool()> measures;
    };

    explicit SlidePanelCommands(Services services, QObject* parent = nullptr);
    ~SlidePanelCommands() override;

    bool registerInto(DevRegistry& registry);

    [[nodiscard]] DevJson panelState() const;
    [[nodiscard]] int lastPointer() const { return m_pointer; }
    // The list on view: the sorter's while the tab shows it, else the panel's.
    [[nodiscard]] SlideCollectionView* visibleCollection() const;
    // The global centre of slide i's thumbnail after scrolling it into view.
    [[nodiscard]] std::optional<QPointF> thumbCentre(int index) const;

    model::Future<DevJson> panel(const DevParams& p);
    model::Future<DevJson> click(const DevParams& p);
    model::Future<DevJson> drag(const DevParams& p);
    model::Future<DevJson> command(const DevParams& p);
    model::Future<DevJson> layout(const DevParams& p);
    model::Future<DevJson> size(const DevParams& p);
    model::Future<DevJson> goTo(const DevParams& p);
    model::Future<DevJson> grid(const DevParams& p);
    model::Future<DevJson> notes(const DevParams& p);
    model::Future<DevJson> newDeck(const DevParams& p);
    model::Future<DevJson> measure(const DevParams& p);

private:
    [[nodiscard]] model::Future<void> waitFrames(int n);
    [[nodiscard]] model::Future<DevJson> stateAfter(int frames, DevJson head = DevJson::object());
    model::Future<void> clickAt(QPointF at, Qt::MouseButton button);
    model::Future<void> dragBetween(QPointF from, QPointF to, int step);
    model::Future<void> scrollRounds(std::shared_ptr<DevJson> rounds, int round, int count, double seconds);
    [[nodiscard]] TabEditor* tab() const;

    Services m_s;
    FrameMeter m_meter;
    std::unique_ptr<DevMouse> m_mouse;
    int m_pointer = kFirstPointer;
};

} // namespace pellavo::desktop
