// The slide shown in the editor, made interactive: one widget over the whole editor
// area with three cached layers (the backdrop, the objects under a gesture, the
// marks and rulers), each repainted only when one of its own notifiers changes.
//
// The shown container is recorded as pictures only when the document, the slide,
// the decoded pictures or the set of objects under a gesture change; changes that
// touch only what a gesture moves keep it. While the camera rests the backdrop is
// rasterised once, after the frame that follows the camera's settle notification.
// The area also keeps the accessibility description of the objects up to date
// (rebuilt on its semantics revision, never during a gesture). Interface thread only.
#pragma once

#include "engine/editor/editor_values.h"
#include "engine/editor/notifier.h"
#include "engine/editor/view/editor_area_style.h"
#include "engine/input/editor_keyboard.h"
#include "engine/input/input_profile.h"
#include "engine/viewport/camera_pose.h"

#include <QImage>
#include <QWidget>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pellavo::model {
class DocumentState;
struct DocumentEvent;
} // namespace pellavo::model

namespace pellavo::render {
class FrameClock;
class SlidePainter;
class SlidePictures;
class SlideTextLayouter;
} // namespace pellavo::render

namespace pellavo::engine {

class CameraTicker;
class EditorActivePainter;
class EditorBackdrop;
class EditorBackgroundPainter;
class EditorClipboardPort;
class EditorController;
class EditorLabels;
class EditorOverlayPainter;
class PointerAdapter;
class QtInputEvents;
struct EditorSemanticsNode;

struct EditorAreaConfig {
    EditorAreaStyle style{};
    std::shared_ptr<const EditorLabels> labels{}; // none: the neutral labels
    std::optional<InputProfile> profile{};        // none: the macOS profile
    EditorKeyboard::Bindings bindings{};
    std::shared_ptr<EditorClipboardPort> clipboard{};
    int number = 0; // passed through untouched
    RulerUnit rulerUnit = RulerUnit::centimeters;
    std::function<void(const EditorContextMenuRequest&)> contextMenu{};
    std::function<void(const EditorActivation&)> activation{};
    std::function<void(int step)> slideStep{};
    std::function<void(const std::exception&)> rejected{};
};

struct EditorAreaRequest {
    model::DocumentState* document = nullptr;
    Notifier<std::optional<QString>>* slide = nullptr; // the slide, layout or master to show
    render::SlidePainter* painter = nullptr;
    render::SlideTextLayouter* layouter = nullptr; // lays out the placeholder prompts
    EditorController* controller = nullptr;
    EditorAreaConfig config{};
    render::SlidePictures* pictures = nullptr; // the recordings and their picture cache
    ChangeListeners* images = nullptr;         // told when decoded pictures arrive; may be none
};

// What the area did, for benches and tests.
struct EditorAreaCounters {
    int64_t activeReused = 0;   // "ativaReusou"
    int64_t activeRecorded = 0; // "ativaRegravou"
    int64_t slideRecorded = 0;  // "fundoRegravado"
    int64_t rasterisations = 0;
    int64_t slideDrawn = 0; // the backdrop's pictures painted, into the raster or onto the layer
    int64_t framesPainted = 0;
    int64_t backgroundPaints = 0;
    int64_t activePaints = 0;
    int64_t overlayPaints = 0;
    int64_t semanticsBuilds = 0;
    // The pixels the last repaint of the objects under a gesture or an edit cleared and drew.
    int64_t activeLastRepaint = 0;
};

class SlideEditorArea final : public QWidget {
public:
    // frames times the raster and the camera's motions (the process's clock by default).
    explicit SlideEditorArea(EditorAreaRequest request, QWidget* parent = nullptr,
                             render::FrameClock* frames = nullptr);
    ~SlideEditorArea() override;

    // A different document or controller binds anew; otherwise only what changed moves.
    void setRequest(EditorAreaRequest request);
    [[nodiscard]] const EditorAreaRequest& request() const { return m_request; }
    [[nodiscard]] EditorController& controller() const { return *m_request.controller; }
    [[nodiscard]] EditorBackdrop& backdrop() const { return *m_backdrop; }

    [[nodiscard]] EditorAreaCounters counters() const;
    // Milliseconds of every painted frame, in order.
    [[nodiscard]] const std::vector<double>& frameTimes() const { return m_frameMs; }
    [[nodiscard]] Notifier<int64_t>& semanticsRevision() { return m_semanticsRevision; }
    // The object nodes as of the last semantics revision.
    [[nodiscard]] const std::vector<EditorSemanticsNode>& semanticsNodes();
    [[nodiscard]] QString canvasLabel();

    // The layers as painted now, composed, at the given device pixel ratio.
    [[nodiscard]] QImage grabLayers(double ratio = 1);
    // Draws the layers that wait for it right away (what paintEvent does first).
    void refreshLayers();
    // Every layer repaints at the next paint.
    void invalidateLayers();
    // Takes and clears the layers' memory for an area of `size` at the current pixel
    // ratio, so that a first paint at that size only draws (fresh memory is slow to
    // touch the first time).
    void reserveLayers(QSize size);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    enum LayerIndex { background, active, overlay, layerCount };
    struct Layer {
        QImage image;
        bool dirty = true;
        // While dirty: the part to paint again; none: all of it.
        std::optional<QRect> dirtyPart;
        // What of the image may hold paint; empty: all of it (the other layers).
        std::optional<QRect> used;
    };
    struct Subscription {
        ChangeListeners* source;
        NotifierListenerId id;
    };

    void bind();
    void unbind();
    void applyConfig();
    void listen(ChangeListeners& source, std::function<void()> listener);
    void onDocument(const model::DocumentEvent& event);
    void onCamera();
    void onImages();
    // A heavy path's coverage, rastered off this thread, arrived: paint again with it.
    void onHeavyPaths();
    void rebuildBackdrop();
    void touchSemantics();
    void scheduleRaster();
    void rasteriseBeforePaint();
    void dropActivePainter();
    void markDirty(LayerIndex layer);
    // Only `part` of the layer (view pixels) changed: that much is painted again.
    void markDirty(LayerIndex layer, const QRect& part);
    // A change of the document's revision: what it touched is painted again.
    void onRevision();
    void repaintActive(const model::DocumentEvent& event);
    void paintLayer(LayerIndex layer, QPainter& painter, QSizeF size);
    void sizeLayers(QSizeF size);
    [[nodiscard]] double ratio() const;
    [[nodiscard]] const EditorLabels& labels() const;

    EditorAreaRequest m_request;
    render::FrameClock& m_frames;
    std::unique_ptr<EditorBackdrop> m_backdrop;
    std::unique_ptr<EditorBackgroundPainter> m_backgroundPainter;
    std::unique_ptr<EditorActivePainter> m_activePainter;
    std::unique_ptr<EditorOverlayPainter> m_overlayPainter;
    std::unique_ptr<CameraTicker> m_ticker;
    std::unique_ptr<PointerAdapter> m_input;
    std::unique_ptr<QtInputEvents> m_qtInput;
    std::vector<Subscription> m_subscriptions;
    uint64_t m_documentListener = 0;
    NotifierListenerId m_slideListener = 0;
    NotifierListenerId m_imagesListener = 0;
    int m_heavyPathsListener = 0;
    Layer m_layers[layerCount];
    QSizeF m_lastSize{};
    std::optional<CameraPose> m_lastPose;
    bool m_rasterScheduled = false;
    CameraPose m_scheduledPose{}; // of the raster waiting for the end of the frame
    bool m_rasterisingBeforePaint = false;
    bool m_bound = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    Notifier<int64_t> m_semanticsRevision{0};
    int64_t m_nodesRevision = -1;
    std::vector<EditorSemanticsNode> m_nodes;
    std::vector<double> m_frameMs;
    int64_t m_documentSeen = -1; // the document revision the layers were last marked for
    int64_t m_previousActiveRecorded = 0; // of painters dropped before
    int64_t m_previousActiveReused = 0;
    EditorAreaCounters m_counts{};
};

} // namespace pellavo::engine
