// The presenting commands of a proof run: start a show the three ways the window
// offers, step it with every intent, type keys and chords through the focus, move
// and click a synthetic touch pointer on the slide, advance the manual stage clock,
// add the presenter's bench slides to the open document, read one status map, and
// the stage bench that times slide changes to the frame that shows them.
#pragma once

#include "desktop/app/dev/dev_commands.h"
#include "desktop/app/dev/dev_registry.h"
#include "desktop/app/dev/proof_config.h"
#include "render/frames/frame_clock.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QObject>
#include <QPointF>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace pellavo::engine {
class PresentationWindowPort;
}

namespace pellavo::ox {
class BinaryMessenger;
}

namespace pellavo::ux {
class UxWindow;
}

namespace pellavo::desktop {

class DesktopPresenter;
class DevMouse;
class PellavoWindow;
class ProofPresentationWindow;
class SystemKeepAwake;
class TabEditor;

// Hands a synthetic pointer event to the widget under it, as a device's event is
// delivered: at once, through QApplication, with no resampling in between.
void dispatchPointer(DevMouse& device, QEvent::Type type, QPointF global, Qt::MouseButton button);

// A touch pointer of its own (device 88): each press takes the next pointer number,
// the first press 2001. Positions are logical pixels of `window`.
class ProofPointer {
public:
    static constexpr int kDevice = 88;
    static constexpr int kFirstNumber = 2000;

    explicit ProofPointer(std::function<QWidget*()> window);
    ~ProofPointer();

    void moveTo(QPointF position);
    void press(QPointF position);
    void release();

    [[nodiscard]] int pointerNumber() const { return m_number; }
    [[nodiscard]] bool added() const { return m_added; }
    [[nodiscard]] QPointF lastPosition() const { return m_last; }
    // What each event reached; tests read it.
    [[nodiscard]] QWidget* lastTarget() const;

private:
    [[nodiscard]] QPointF global(QPointF position) const;

    std::function<QWidget*()> m_window;
    std::unique_ptr<DevMouse> m_device;
    int m_number = kFirstNumber;
    bool m_added = false;
    QPointF m_last;
};

// A row of the presenter's own key table.
struct PresenterKey {
    int qtKey = 0;
    uint32_t physical = 0;
    std::optional<QString> character;
};
// "right", "left", ..., "0" to "9"; none for a name outside it.
[[nodiscard]] std::optional<PresenterKey> presenterKey(const QString& name);
// The character a key types with the modifiers held: with "shift", "/" gives "?",
// "." ">", "," "<" and any other character its upper case.
[[nodiscard]] std::optional<QString> presenterKeyCharacter(const std::optional<QString>& character, bool shift);

// What one run of the stage bench gathered: every stage paint, the first frame that
// showed each slide, the frame timings reported meanwhile and each change made.
struct StageBenchData {
    struct Paint {
        int64_t frame = 0;
        int64_t atUs = 0; // monotonic clock
        QString slideId;
        bool transition = false;
    };
    QString scenario;
    QString deck;
    std::optional<DevJson> morph;
    DevJson view;
    std::vector<Paint> paints;
    std::map<QString, int64_t> firstFrames;
    std::vector<render::FrameTiming> timings;
    // (monotonic microseconds just before the change, the slide it showed)
    std::vector<std::pair<int64_t, QString>> changes;
};

// "trocas" clamped to 3..199, 40 when absent or unreadable.
[[nodiscard]] int stageBenchChanges(const DevParams& p);
// The report: paints matched to frame timings through the median offset between
// a frame's build start and the paints of that frame, each change timed to the
// end of the first frame that showed its slide.
[[nodiscard]] DevJson stageBenchReport(const StageBenchData& data);

struct StageBenchRun;

class PresenterDevCommands : public QObject {
    Q_OBJECT
public:
    struct Services {
        ProofConfig config;
        DesktopPresenter* presenter = nullptr;
        // The main window's view; none once it is gone.
        std::function<PellavoWindow*()> windowState;
        // The active tab's ready body.
        std::function<TabEditor*()> activeEditor;
        ux::UxWindow* window = nullptr;
        // The show's window; the proof one as well when that is it.
        engine::PresentationWindowPort* port = nullptr;
        ProofPresentationWindow* proofWindow = nullptr;
        SystemKeepAwake* keepAwake = nullptr;
        // Answers "keepAwakeState"; none answers nothing.
        ox::BinaryMessenger* runner = nullptr;
        DevFrameWaits waits;
        // Whether this build measures; devBuildMeasures when unset.
        std::function<bool()> measures;
    };

    PresenterDevCommands(Services services, std::unique_ptr<ProofPointer> pointer, QObject* parent = nullptr);
    ~PresenterDevCommands() override;

    bool registerInto(DevRegistry& registry);

    [[nodiscard]] ProofPointer& pointer() { return *m_pointer; }
    // The status: the run, the view, the window, full screen and keep-awake.
    [[nodiscard]] model::Future<DevJson> stageReport();

    model::Future<DevJson> present(const DevParams& p);
    model::Future<DevJson> stage(const DevParams& p);
    model::Future<DevJson> clock(const DevParams& p);
    model::Future<DevJson> palco(const DevParams& p);

private:
    [[nodiscard]] model::Future<void> waitFrames(int n);
    [[nodiscard]] model::Future<DevJson> reportAfter(int frames, DevJson head = DevJson::object());
    [[nodiscard]] DevJson reportWithout(const DevJson& systemAwake) const;
    model::Future<DevJson> presentAction(const DevParams& p);
    model::Future<DevJson> presentPointer(const DevParams& p);
    model::Future<DevJson> presentKey(const QString& chord);
    model::Future<DevJson> prepareBench();
    model::Future<DevJson> measureStage(const DevParams& p);
    model::Future<void> stageChanges(std::shared_ptr<StageBenchRun> run, int done, int count);
    model::Future<void> pollShown(std::shared_ptr<StageBenchRun> run, QString slideId,
                                  std::shared_ptr<QElapsedTimer> started);
    // The presentation view's slide rectangle in the window; none without a view.
    [[nodiscard]] std::optional<QRectF> slideRect() const;

    Services m_s;
    std::unique_ptr<ProofPointer> m_pointer;
};

} // namespace pellavo::desktop
