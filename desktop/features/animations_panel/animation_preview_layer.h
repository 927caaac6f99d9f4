// Plays a slide's animations, or shows one still moment of them, over the editor's
// canvas: a stage placed exactly where the slide lies in the editor's view.
//
// The layer follows the animations controller's preview request. A playing request
// runs on a clock of its own that the layer holds only while it plays; the layer
// walks the click steps itself (each at most 4 s, then a 300 ms pause) and clears
// the request 600 ms after the last one. Escape, a tap, a slide change or an edit
// during playback clear it too. A still frame runs on a clock that never moves.
// The stop at the end and the clock's disposal are posted to the event loop, never
// run inside the clock's own notification. Interface thread only.
#pragma once

#include "engine/editor/notifier.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace pellavo::engine {
class EditorController;
class ManualStageClock;
class SlideStage;
class StageClock;
} // namespace pellavo::engine

namespace pellavo::model {
class Presentation;
class SlideAnimationPlayer;
} // namespace pellavo::model

namespace pellavo::render {
class SlidePictures;
class SlideRenderer;
} // namespace pellavo::render

namespace pellavo::desktop {

class AnimationsController;

class AnimationPreviewLayer final : public QWidget {
public:
    using ClockFactory = std::function<std::unique_ptr<engine::StageClock>()>;
    // Makes the clock of each played preview: a frame clock unless a test or bench
    // puts a manual one in its place.
    static ClockFactory clockFactory;

    static constexpr std::chrono::milliseconds kLongestStep{4000};
    static constexpr std::chrono::milliseconds kStepPause{300};
    static constexpr std::chrono::milliseconds kEndPause{600};

    // child: the canvas area, shown beneath. canvas: the widget whose coordinates
    // are the editor's view points (child when null). renderer and pictures must
    // outlive the layer.
    AnimationPreviewLayer(engine::EditorController& editor, render::SlideRenderer& renderer,
                          render::SlidePictures& pictures, QWidget* child, QWidget* canvas = nullptr,
                          QWidget* parent = nullptr);
    ~AnimationPreviewLayer() override;

    [[nodiscard]] AnimationsController& controller() const { return *m_controller; }
    [[nodiscard]] bool isPlaying() const { return m_clock != nullptr; }
    [[nodiscard]] int step() const { return m_step; }
    // The stage over the slide, while a request shows; null otherwise.
    [[nodiscard]] engine::SlideStage* stage() const { return m_stage; }
    [[nodiscard]] QWidget* cover() const { return m_cover; }
    // The slide's rectangle in the layer's coordinates.
    [[nodiscard]] QRectF slideRect() const;

    // How long the layer shows a step before the pause: the step's compiled length,
    // at most 4 s; exactly 4 s for a step that runs without end.
    [[nodiscard]] static std::chrono::microseconds cappedDuration(model::SlideAnimationPlayer& player,
                                                                  const model::Presentation& presentation,
                                                                  const QString& slideId, int step);

    // The wrapped canvas area's.
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void changed();
    void edited();
    void start(const QString& slideId);
    void stop();
    void tick();
    void rebuild();
    [[nodiscard]] model::SlideAnimationPlayer& player();

    engine::EditorController& m_editor;
    render::SlideRenderer& m_renderer;
    render::SlidePictures& m_pictures;
    QWidget* m_child;
    QWidget* m_canvas;
    std::shared_ptr<AnimationsController> m_controller;
    std::unique_ptr<model::SlideAnimationPlayer> m_player;
    std::unique_ptr<engine::ManualStageClock> m_stillClock;

    // Playback.
    std::unique_ptr<engine::StageClock> m_clock;
    std::unique_ptr<model::Presentation> m_presentation;
    std::optional<QString> m_slideId;
    int m_step = 0;
    std::chrono::microseconds m_stepStart{0};
    int64_t m_revision = 0;
    int m_tickListener = 0;
    QPointer<QWidget> m_savedFocus;
    bool m_endPosted = false;

    QWidget* m_cover = nullptr;
    engine::SlideStage* m_stage = nullptr;
    engine::NotifierListenerId m_previewListener = 0;
    engine::NotifierListenerId m_slideListener = 0;
    engine::NotifierListenerId m_revisionListener = 0;
    engine::NotifierListenerId m_cameraListener = 0;
};

} // namespace pellavo::desktop
