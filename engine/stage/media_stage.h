// Audio and video over a slide stage. For the slide the frame shows it keeps one
// run per medium, opens a player for each at once (so a click medium is usually
// ready by its step), starts and stops them in step with the show (on entering or
// at their click step, never while a transition runs), paints each playing video
// in its own layer exactly over its object (not behind a curtain or during a
// transition, nor while the object is being animated), repaints the slide objects
// that lie above a video over it, clipped to the video, marks media that failed
// once asked to play, and in the presenter's window answers taps on a medium by
// playing or pausing it. Every player is disposed as soon as the slide or the
// document revision changes; a late opening of a dropped run disposes its player.
//
// Interface thread only.
#pragma once

#include "engine/stage/stage_frame.h"
#include "engine/stage/stage_media.h"
#include "model/document/presentation.h"

#include <QRectF>
#include <QTransform>
#include <QWidget>

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace pellavo::model {
class MediaItem;
class MediaObject;
struct StageObjectState;
} // namespace pellavo::model

namespace pellavo::render {
class SlidePainter;
class SlidePictures;
} // namespace pellavo::render

namespace pellavo::engine {

class MediaClickSteps;
class StageClock;

// The report of one run.
struct MediaStageRun {
    QString id;
    bool video = false;
    int step = 0;
    StageMediaStatus status = StageMediaStatus::opening;
    std::chrono::microseconds position{0};
    std::chrono::microseconds duration{0};
    bool onView = false;

    bool operator==(const MediaStageRun&) const = default;
    // "MediaStageRun(v1, playing, 0:00:01.500000 de 0:00:10.000000, à vista)"
    [[nodiscard]] QString toString() const;
    // {"id", "video", "passo", "estado", "posicaoMs", "duracaoMs", "aVista"}
    [[nodiscard]] nlohmann::ordered_json toMap() const;
};

class MediaStage final : public QWidget {
public:
    // child: the slide stage underneath, taken as a child. Every reference must
    // outlive the media stage.
    MediaStage(const model::Presentation& presentation, StageFrame frame, StageClock& clock,
               StageMediaSupport support, render::SlidePainter& renderer, render::SlidePictures& pictures,
               QWidget* child, MediaClickSteps& steps, bool interactive, QWidget* parent = nullptr);
    ~MediaStage() override;

    void setFrame(StageFrame frame);
    void setPresentation(const model::Presentation& presentation);
    void setClock(StageClock& clock);

    [[nodiscard]] std::vector<MediaStageRun> snapshot() const;
    // Plays or pauses one medium; false when it has no run or cannot play.
    bool toggle(const QString& objectId);

    // What is shown over the stage at a size: the live videos, the notices of failed
    // media and the tap targets, each as the object's box on the widget.
    struct Shown {
        std::vector<std::pair<QString, QPolygonF>> videos;
        std::vector<std::pair<QString, QPolygonF>> notices;
        std::vector<std::pair<QString, QPolygonF>> taps;
    };
    [[nodiscard]] Shown shownAt(QSizeF size) const;
    // Paints the layer over the stage: videos, the objects above them, the pointer,
    // the notices.
    void paintOver(QPainter& painter, QSizeF size, double devicePixelRatio) const;

    // The look of a failed medium's notice; public for the audience window.
    static void paintNotice(QPainter& painter, const QPolygonF& box);
    // Paints the notice over a failed medium's box in place of paintNotice (the
    // desktop's words); none: paintNotice.
    using NoticePainter = std::function<void(QPainter& painter, const QPolygonF& box)>;
    void setNoticePainter(NoticePainter painter);

    // Developer keys: the stage last shown under a key ("midia" for the presenter's,
    // "midia-publico" for the audience's), or null once it is gone.
    void setKey(const QString& key);
    [[nodiscard]] static MediaStage* keyed(const QString& key);
    // {"chave", "corridas": each run's toMap()}; null when no stage holds the key.
    [[nodiscard]] static nlohmann::ordered_json keyedReport(const QString& key);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    class Overlay;
    struct Run;
    struct Placed {
        Run* run = nullptr;
        double width = 0;
        double height = 0;
        QTransform toSlide;  // object points to slide points
        QTransform toWidget; // object points to widget coordinates
        bool plain = true;
    };

    void sync();
    void stopAll();
    void buildRuns();
    void open(Run& run, int generation);
    void opened(const QString& id, int generation, std::shared_ptr<StageMediaPlayer> player, bool failed);
    void start(Run& run);
    void stop(Run& run);
    void playerChanged();
    [[nodiscard]] std::map<QString, model::StageObjectState> statesNow() const;
    [[nodiscard]] bool stageSettled() const;
    [[nodiscard]] bool hidesMedia() const;
    [[nodiscard]] bool showsVideo(const Run& run) const;
    [[nodiscard]] QString signatureOf() const;
    [[nodiscard]] std::vector<Placed> visibleMedia(QSizeF size, QRectF* stageRect, double* scale) const;
    [[nodiscard]] Run* find(const QString& id) const;
    void rebuild();

    model::Presentation m_presentation;
    StageFrame m_frame;
    StageClock* m_clock;
    int m_clockListener = 0;
    StageMediaSupport m_support;
    render::SlidePainter& m_renderer;
    render::SlidePictures& m_pictures;
    QWidget* m_child;
    Overlay* m_overlay;
    MediaClickSteps& m_steps;
    bool m_interactive;

    std::optional<QString> m_lastSlideId;
    std::optional<model::Presentation> m_lastPresentation;
    int m_generation = 0;
    std::vector<std::unique_ptr<Run>> m_runs; // the slide's order
    bool m_quiet = false;
    QString m_signature;
    QString m_key;
    NoticePainter m_noticePainter;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace pellavo::engine
