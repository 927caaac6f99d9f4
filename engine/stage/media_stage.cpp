/*
 * Plays a slide's audio and video over the painted slide and keeps playback in line with the frame
 * and the clock. A new frame, a new presentation or a clock notification runs sync, which rebuilds
 * the runs when the slide or presentation changed, and starts or stops each run as its step is
 * reached or left. Players arrive through the callbacks of open and opened, where the generation
 * number and m_alive mark late answers to be dropped. The overlay has paintOver draw video frames,
 * the objects above them and failure notices, and it sends taps to toggle.
 */
#include "engine/stage/media_stage.h"

#include "engine/stage/media_click_steps.h"
#include "engine/stage/slide_stage.h"
#include "engine/stage/stage_clock.h"
#include "engine/stage/stage_guard.h"
#include "engine/stage/stage_painter.h"
#include "model/document/document_root.h"
#include "model/media/media_item.h"
#include "model/objects/media_object.h"
#include "model/playback/stage_object_state.h"
#include "model/resolve/resolver.h"
#include "render/backends/slide_pictures.h"
#include "render/build/placement.h"
#include "render/canvas/canvas.h"
#include "render/drawlist/draw_list.h"
#include "render/slide/slide_renderer.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace pellavo::engine {

using model::StageObjectState;
using std::chrono::microseconds;

namespace {

// Hours:minutes:seconds with six decimals, the hours unpadded. 3,725,000,042 microseconds give
// 3725 seconds and a rest of 42, so the text is 1:02:05.000042.
QString durationText(microseconds d)
{
    const int64_t us = d.count();
    const int64_t seconds = us / 1'000'000;
    return QStringLiteral("%1:%2:%3.%4")
        .arg(seconds / 3600)
        .arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'))
        .arg(us % 1'000'000, 6, 10, QLatin1Char('0'));
}

// Equal to a default-built state, so the object stands exactly as the slide defines it.
bool isNeutral(const StageObjectState& state)
{
    return state == StageObjectState{};
}

// Returns a polygon, not a rectangle, because a rotated or skewed object no longer has upright
// sides.
QPolygonF boxOf(const QTransform& transform, double width, double height)
{
    return transform.map(QPolygonF(QRectF(0, 0, width, height)));
}

} // namespace

QString mediaStatusName(StageMediaStatus status)
{
    // Indexed by the numeric value of the status, so the names must stay in the order of the
    // enumerators; a new status needs its name at the same place.
    static const char* const names[] = {"opening", "ready", "playing", "paused", "ended", "failed"};
    return QLatin1String(names[int(status)]);
}

QString toString(StageMediaStatus status)
{
    return QStringLiteral("StageMediaStatus.") + mediaStatusName(status);
}

QString MediaStageRun::toString() const
{
    // The texts go in through one arg call, so a percent sign inside an id is not taken for a
    // placeholder.
    return QStringLiteral("MediaStageRun(%1, %2, %3 de %4%5)")
        .arg(id, mediaStatusName(status), durationText(position), durationText(duration),
             onView ? QStringLiteral(", à vista") : QString());
}

nlohmann::ordered_json MediaStageRun::toMap() const
{
    // The ordered type writes the keys in the order they are set here.
    nlohmann::ordered_json map = nlohmann::ordered_json::object();
    map["id"] = id.toStdString();
    map["video"] = video;
    map["passo"] = step;
    map["estado"] = mediaStatusName(status).toStdString();
    // Integer division drops the part below a millisecond: 1,999 microseconds are reported as 1.
    map["posicaoMs"] = int64_t(position.count() / 1000);
    map["duracaoMs"] = int64_t(duration.count() / 1000);
    map["aVista"] = onView;
    return map;
}

// One medium of the current slide. buildRuns sets object and item, neither of them null; player
// stays null until opened delivers one, and remains null when opening failed.
struct MediaStage::Run {
    std::shared_ptr<const model::MediaObject> object;
    std::shared_ptr<const model::MediaItem> item;
    int step = 0;
    std::shared_ptr<StageMediaPlayer> player;
    uint64_t listener = 0;
    // Set by opened or by a failed player status. playerChanged sets it but does not clear it, and
    // snapshot puts it before the player's own status.
    bool failed = false;
    // Whether sync last saw the run's step reached on a settled stage. It is kept false while
    // there is no player, so the arrival of one counts as a change and can start the medium.
    bool active = false;
    // Stays true while a tap has paused the medium, which is how toggle tells a pause from a stop.
    bool playing = false;
    // Played to its end without looping. A medium that was tapped and played out before its step
    // is then not started again when the step is reached.
    bool finished = false;
    // Set by a tap, or by reaching the step while armed. A failed medium shows its notice only
    // once this is true.
    bool requested = false;
    // False for a click medium whose step had already been passed when its run was built; sync
    // arms it again when the step is left.
    bool armed = true;

    [[nodiscard]] bool video() const { return item->mediaKind() == model::MediaKind::video; }
};

// The layer over the stage: paints what the media stage shows and takes taps on
// media; every other press goes on to the window.
class MediaStage::Overlay final : public QWidget {
public:
    explicit Overlay(MediaStage& stage) : QWidget(&stage), m_stage(stage)
    {
        // A stage that is not interactive lets the mouse pass through the whole layer, so
        // mousePressEvent is not reached there.
        setAttribute(Qt::WA_TransparentForMouseEvents, !stage.m_interactive);
        setAttribute(Qt::WA_NoSystemBackground);
        // A widget without tracking swallows plain moves; the stage's holders want them.
        setMouseTracking(true);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        m_stage.paintOver(painter, QSizeF(size()), devicePixelRatioF());
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        // The first box holding the point takes the tap, in the order of the runs. The boxes are
        // computed afresh for the current size, so they match what is painted.
        if (event->button() == Qt::LeftButton)
            for (const auto& [id, box] : m_stage.shownAt(QSizeF(size())).taps)
                if (box.containsPoint(event->position(), Qt::OddEvenFill)) {
                    m_stage.toggle(id);
                    event->accept();
                    return;
                }
        // Ignoring the event lets Qt offer it to the parent widget.
        event->ignore();
    }

private:
    MediaStage& m_stage;
};

MediaStage::MediaStage(const model::Presentation& presentation, StageFrame frame, StageClock& clock,
                       StageMediaSupport support, render::SlidePainter& renderer, render::SlidePictures& pictures,
                       QWidget* child, MediaClickSteps& steps, bool interactive, QWidget* parent)
    : QWidget(parent), m_presentation(presentation), m_frame(std::move(frame)), m_clock(&clock),
      m_support(std::move(support)), m_renderer(renderer), m_pictures(pictures), m_child(child), m_steps(steps),
      m_interactive(interactive)
{
    // The child is adopted before the overlay is made and raised, so the overlay ends up on top.
    if (m_child)
        m_child->setParent(this);
    m_overlay = new Overlay(*this);
    m_overlay->raise();
    setClock(clock);
    // While m_quiet is set, rebuild asks for no repaint. The first sync may open players that
    // answer at once, and the widget has not been shown yet.
    m_quiet = true;
    sync();
    m_quiet = false;
}

namespace {
// Interface thread only, as the stages are.
std::map<QString, MediaStage*>& keyedStages()
{
    static std::map<QString, MediaStage*> stages;
    return stages;
}
} // namespace

// Registers the stage under a key, dropping its previous one; an empty key only unregisters. A
// later stage with the same key takes the entry over.
void MediaStage::setKey(const QString& key)
{
    auto& stages = keyedStages();
    // The entry is erased only if it still points here, so a stage that lost its key to another
    // does not remove the newer one.
    if (!m_key.isEmpty() && stages[m_key] == this)
        stages.erase(m_key);
    m_key = key;
    if (!key.isEmpty())
        stages[key] = this;
}

MediaStage* MediaStage::keyed(const QString& key)
{
    const auto& stages = keyedStages();
    const auto it = stages.find(key);
    return it == stages.end() ? nullptr : it->second;
}

// Gives a JSON null when no stage holds the key, which differs from a stage with an empty list of
// runs.
nlohmann::ordered_json MediaStage::keyedReport(const QString& key)
{
    const MediaStage* stage = keyed(key);
    if (!stage)
        return nullptr;
    nlohmann::ordered_json runs = nlohmann::ordered_json::array();
    for (const MediaStageRun& run : stage->snapshot())
        runs.push_back(run.toMap());
    // Each inner pair starts with a string, so the library builds an object with two keys and not
    // an array.
    return nlohmann::ordered_json{{"chave", key.toStdString()}, {"corridas", std::move(runs)}};
}

MediaStage::~MediaStage()
{
    // Unregistering comes first, so keyed no longer returns this stage while it is taken apart.
    setKey(QString());
    *m_alive = false;
    // Dropping the shared flag expires the weak pointers held by pending open callbacks, which
    // test them before they touch any member.
    m_alive.reset();
    if (m_clockListener)
        m_clock->removeListener(m_clockListener);
    stopAll();
}

void MediaStage::setClock(StageClock& clock)
{
    // The listener must be removed from the old clock before m_clock is replaced, since the number
    // is only known to the clock that gave it.
    if (m_clockListener)
        m_clock->removeListener(m_clockListener);
    m_clock = &clock;
    m_clockListener = m_clock->addListener([this] {
        sync();
        // The objects over a live video follow the clock.
        if (!m_runs.empty())
            m_overlay->update();
    });
}

void MediaStage::setFrame(StageFrame frame)
{
    m_frame = std::move(frame);
    // sync runs quietly because one repaint is asked for below whatever it finds: pointer or
    // curtain may have changed without touching a run.
    m_quiet = true;
    sync();
    m_quiet = false;
    m_overlay->update();
}

void MediaStage::setPresentation(const model::Presentation& presentation)
{
    m_presentation = presentation;
    m_quiet = true;
    sync();
    m_quiet = false;
    m_overlay->update();
}

void MediaStage::resizeEvent(QResizeEvent*)
{
    if (m_child)
        m_child->setGeometry(rect());
    m_overlay->setGeometry(rect());
    // Raised again so the layer stays above the child.
    m_overlay->raise();
}

MediaStage::Run* MediaStage::find(const QString& id) const
{
    for (const auto& run : m_runs)
        if (run->object->id() == id)
            return run.get();
    return nullptr;
}

// Brings the runs in line with frame and clock: rebuilds them for another slide or presentation,
// then starts or stops those whose step was reached or left. It may be entered again from within
// buildRuns, when a backend answers immediately.
void MediaStage::sync()
{
    const std::optional<QString> slide = m_frame.slideId;
    if (slide != m_lastSlideId || !m_lastPresentation || !m_lastPresentation->sameAs(m_presentation)) {
        stopAll();
        // Stored before buildRuns, because a player that arrives at once calls sync again. That
        // inner call must find slide and presentation unchanged, or it would stop the runs being
        // opened.
        m_lastSlideId = slide;
        m_lastPresentation = m_presentation;
        if (slide && m_presentation.contains(*slide))
            buildRuns();
        if (!m_runs.empty())
            rebuild();
    }
    const bool settled = stageSettled();
    bool changed = false;
    for (const auto& owned : m_runs) {
        Run& run = *owned;
        // During a transition no run is active, so media wait for it to end. With run.step 4,
        // frame steps 4, 5 and later all count as reached.
        const bool active = settled && m_frame.step >= run.step;
        if (active == run.active)
            continue;
        run.active = active;
        // A run passed on entry is not marked as asked for, so if it fails its notice waits for a
        // tap.
        if (active && run.armed)
            run.requested = true;
        if (!run.player) {
            run.active = false; // reconsidered once it has opened
            continue;
        }
        // Leaving the step rewinds the medium and resets finished and armed, so coming back to the
        // step plays it from the start.
        if (!active) {
            run.finished = false;
            run.armed = true;
            stop(run);
        } else if (!run.finished && run.armed) {
            start(run);
        }
        changed = true;
    }
    // Without a run change, a repaint is asked for only when some medium changed between still,
    // invisible and animated.
    const QString signature = signatureOf();
    if (signature != m_signature)
        m_signature = signature;
    else if (!changed)
        return;
    rebuild();
}

// Ends all runs of the current slide. Raising the generation makes answers still on their way
// dispose of their player and not attach it to a new run.
void MediaStage::stopAll()
{
    ++m_generation;
    // The list is moved to a local first, so code called back while players are disposed of finds
    // no runs.
    const auto runs = std::move(m_runs);
    m_runs.clear();
    for (const auto& run : runs)
        if (run->player) {
            // The listener goes before dispose, so disposal does not call playerChanged.
            run->player->removeListener(run->listener);
            run->player->dispose();
        }
}

void MediaStage::buildRuns()
{
    const int generation = m_generation;
    const QString slideId = *m_frame.slideId;
    // Zero is handed to the guard as the value to use when counting the steps fails.
    const int animated = stageGuard([&] { return m_steps.animationSteps(m_presentation, slideId); }, 0);
    int k = 0;
    for (auto& object : MediaClickSteps::mediaObjectsOf(m_presentation, slideId)) {
        auto item = m_presentation.find<model::MediaItem>(object->mediaId());
        if (!item || (item->mediaKind() != model::MediaKind::video && item->mediaKind() != model::MediaKind::audio))
            continue;
        auto run = std::make_unique<Run>();
        // Media that start on entering get step 0, the others follow the animation steps. With 3
        // animation steps, two click media get steps 4 and 5; entering at step 4 leaves the first
        // unarmed and the second armed.
        run->step = object->start() == model::MediaStart::onEnter ? 0 : animated + ++k;
        // A slide entered past a click medium's step does not start it by itself.
        run->armed = !(run->step >= 1 && m_frame.step >= run->step);
        run->object = std::move(object);
        run->item = std::move(item);
        m_runs.push_back(std::move(run));
    }
    // Opened together once every run exists: an answer that comes at once finds them all.
    std::vector<Run*> runs;
    for (const auto& run : m_runs)
        runs.push_back(run.get());
    // The generation is compared before the pointer is followed: an answer during an earlier open
    // may have led to stopAll, which destroys the runs.
    for (Run* run : runs)
        if (m_generation == generation)
            open(*run, generation);
}

// Opens in two stages, first the file for the item, then a player for the file. Both answers may
// come at once or later, and every failure ends in opened with a null player, or with the failed
// flag for a player that reports it.
void MediaStage::open(Run& run, int generation)
{
    // Id and settings are copied out here because the callbacks can outlive the run; opened looks
    // it up again by id.
    const QString id = run.object->id();
    const bool video = run.video();
    const double volume = run.object->volume();
    const bool loop = run.object->loop();
    const std::weak_ptr<bool> alive = m_alive;
    // The order matters: m_generation is a member, so it may be read only after the weak pointer
    // shows that the stage still exists.
    const auto gone = [this, alive, generation] { return alive.expired() || m_generation != generation; };
    try {
        if (!m_support.fileFor || !m_support.backend) {
            opened(id, generation, nullptr, true);
            return;
        }
        m_support.fileFor(*run.item, [=, this](std::optional<QString> path) {
            if (gone())
                return;
            if (!path) {
                opened(id, generation, nullptr, true);
                return;
            }
            try {
                m_support.backend->open(*path, video, [=, this](std::shared_ptr<StageMediaPlayer> player) {
                    if (gone()) {
                        // The answer came too late for any run, so the player is disposed of here.
                        if (player)
                            player->dispose();
                        return;
                    }
                    if (!player) {
                        opened(id, generation, nullptr, true);
                        return;
                    }
                    try {
                        player->setVolume(volume);
                        player->setLooping(loop);
                    } catch (...) {
                        // A player that refuses its volume or looping (a backend that failed): the medium is
                        // told failed and the show goes on without it.
                        player->dispose();
                        opened(id, generation, nullptr, true);
                        return;
                    }
                    opened(id, generation, player, player->status() == StageMediaStatus::failed);
                });
            } catch (...) {
                // The backend failed to hand over a player: the medium is told failed.
                opened(id, generation, nullptr, true);
            }
        });
    } catch (...) {
        // The backend failed to start opening the medium: the medium is told failed.
        opened(id, generation, nullptr, true);
    }
}

void MediaStage::opened(const QString& id, int generation, std::shared_ptr<StageMediaPlayer> player, bool failed)
{
    // An old generation is turned away before the search, as the same id may exist again in a
    // newer set of runs.
    Run* run = generation == m_generation ? find(id) : nullptr;
    if (!run) {
        if (player)
            player->dispose();
        return;
    }
    run->player = std::move(player);
    run->failed = failed;
    if (run->player)
        run->listener = run->player->addListener([this] { playerChanged(); });
    // The run was held inactive until now, so sync sees a change and starts it if its step is
    // already reached.
    sync(); // it may start now
    rebuild();
}

// Plays from the beginning. A missing or failed player leaves the run untouched, so playing is not
// set for something that cannot play.
void MediaStage::start(Run& run)
{
    if (!run.player || run.player->status() == StageMediaStatus::failed)
        return;
    run.playing = true;
    run.finished = false;
    // Seeks only when the player has moved from its start.
    if (run.player->position() > microseconds(0))
        run.player->seekTo(microseconds(0));
    run.player->play();
}

void MediaStage::stop(Run& run)
{
    run.playing = false;
    if (run.player && run.player->status() != StageMediaStatus::failed) {
        run.player->pause();
        run.player->seekTo(microseconds(0));
    }
}

// Does not learn which player reported, so it goes over all runs and compares each status with the
// run's flags.
void MediaStage::playerChanged()
{
    for (const auto& run : m_runs) {
        if (!run->player)
            continue;
        const StageMediaStatus status = run->player->status();
        if (status == StageMediaStatus::failed)
            run->failed = true;
        // Only a run that was playing can finish. A looping one keeps playing set, which lets
        // showsVideo keep its picture if the player reports ended between rounds.
        if (status == StageMediaStatus::ended && run->playing && !run->object->loop()) {
            run->playing = false;
            run->finished = true; // stays at its end until a tap
        }
    }
    rebuild();
}

// Answers a tap: pauses, resumes or starts over. Returns false for an unknown id and for a medium
// without a working player, though the tap is still recorded in requested.
bool MediaStage::toggle(const QString& objectId)
{
    Run* run = find(objectId);
    if (!run)
        return false;
    run->requested = true;
    if (!run->player || run->failed) {
        rebuild(); // its notice shows now
        return false;
    }
    const StageMediaStatus status = run->player->status();
    // A player paused by a tap still has playing set and resumes where it was. One paused by stop
    // has it cleared, so it goes to start and begins at zero.
    if (status == StageMediaStatus::playing)
        run->player->pause();
    else if (status == StageMediaStatus::paused && run->playing)
        run->player->play();
    else
        start(*run);
    rebuild();
    return true;
}

bool MediaStage::stageSettled() const
{
    // Without a slide the stage never counts as settled, so no run becomes active.
    return m_frame.slideId && !(m_frame.transition && m_frame.transition->runningAt(m_clock->now()));
}

bool MediaStage::hidesMedia() const
{
    // A curtain hides picture, notice and tap targets but does not stop playback; sync does not
    // look at the curtain.
    return !m_frame.slideId || m_frame.curtain != StageCurtain::none || !stageSettled();
}

bool MediaStage::showsVideo(const Run& run) const
{
    // Needs a run that was started: a video that is merely ready shows no frame here, so the
    // slide's own painting stays visible.
    if (!run.video() || !run.player || run.failed || !run.playing || hidesMedia())
        return false;
    switch (run.player->status()) {
    case StageMediaStatus::playing:
    case StageMediaStatus::paused:
        return true;
    case StageMediaStatus::ended:
        return run.object->loop();
    default:
        return false;
    }
}

// Object states of the current step at this moment. The empty map passed to the guard means that
// nothing is animated.
std::map<QString, StageObjectState> MediaStage::statesNow() const
{
    if (!m_frame.slideId)
        return {};
    return stageGuard(
        [&] {
            // A settled frame takes the step's full duration and so its end state, whatever the
            // clock says. Otherwise time counts from stepStart, raised to zero if the clock is
            // still before it.
            const microseconds elapsed = m_frame.settled
                                             ? m_steps.stepDuration(m_presentation, *m_frame.slideId, m_frame.step)
                                             : m_clock->now() - m_frame.stepStart;
            return m_steps.statesAt(m_presentation, *m_frame.slideId, m_frame.step, std::max(elapsed, microseconds(0)));
        },
        std::map<QString, StageObjectState>());
}

QString MediaStage::signatureOf() const
{
    if (m_runs.empty() || !m_frame.slideId || !m_presentation.contains(*m_frame.slideId))
        return {};
    const auto states = statesNow();
    // One letter per run in run order: s for still, i for invisible, a for animated. Three media
    // in these states give "sia".
    QString signature;
    for (const auto& run : m_runs) {
        const auto it = states.find(run->object->id());
        if (it == states.end() || isNeutral(it->second))
            signature += QLatin1Char('s');
        else if (StagePainter::isInvisible(it->second))
            signature += QLatin1Char('i');
        else
            signature += QLatin1Char('a');
    }
    return signature;
}

void MediaStage::rebuild()
{
    if (!m_quiet)
        m_overlay->update();
}

// Places the media that are not invisible. An early return leaves stageRect and scale unwritten,
// so callers initialise scale to 0 and use both only with a result.
std::vector<MediaStage::Placed> MediaStage::visibleMedia(QSizeF size, QRectF* stageRect, double* scale) const
{
    std::vector<Placed> placed;
    if (m_runs.empty() || !m_frame.slideId || !m_presentation.contains(*m_frame.slideId))
        return placed;
    const auto root = m_presentation.find<model::DocumentRoot>(model::Presentation::rootId());
    if (!root)
        return placed;
    constexpr double emuPerPoint = 12700;
    const double slideWidth = double(root->slideSize().width) / emuPerPoint;
    const QRectF rect = fitSlideRect(size, slideWidth, double(root->slideSize().height) / emuPerPoint);
    // Widget pixels per slide point. A slide 12,192,000 units wide is 960 points; fitted into 1920
    // pixels it gives 2. A width of zero gives 0, and then nothing is placed.
    const double k = slideWidth > 0 ? rect.width() / slideWidth : 0;
    *stageRect = rect;
    *scale = k;
    const auto states = statesNow();
    model::Resolver resolver(m_presentation);
    for (const auto& run : m_runs) {
        // Caught per run, so one object that does not resolve leaves the other media in place.
        try {
            const render::Placement placement = render::Placement::of(m_presentation,
                                                                       *resolver.resolveObject(run->object->id()));
            // Written as negated comparisons so that NaN is rejected along with zero and negative
            // sizes.
            if (!(placement.width > 0) || !(placement.height > 0) || !(k > 0))
                continue;
            const auto it = states.find(run->object->id());
            if (it != states.end() && StagePainter::isInvisible(it->second))
                continue;
            const model::Affine& t = placement.transform;
            Placed p;
            p.run = run.get();
            p.width = placement.width;
            p.height = placement.height;
            p.toSlide = QTransform(t.a, t.b, t.c, t.d, t.tx, t.ty);
            // Qt applies the factors from left to right: object to slide, then scale, then shift.
            // With k 2 and the slide at (0, 60), slide point (100, 50) lands on (200, 160).
            p.toWidget = p.toSlide * QTransform::fromScale(k, k) * QTransform::fromTranslate(rect.left(), rect.top());
            // A video whose object is animated away from its resting state is not drawn by the
            // overlay.
            p.plain = it == states.end() || isNeutral(it->second);
            placed.push_back(p);
        } catch (...) {
            // not placed: no picture, notice or tap target
        }
    }
    return placed;
}

// Lists by id what paintOver would show at this size, using the same tests, along with the tap
// targets. The boxes are in widget coordinates.
MediaStage::Shown MediaStage::shownAt(QSizeF size) const
{
    Shown shown;
    QRectF rect;
    double scale = 0;
    const bool hidden = hidesMedia();
    for (const Placed& p : visibleMedia(size, &rect, &scale)) {
        const QString id = p.run->object->id();
        const QPolygonF box = boxOf(p.toWidget, p.width, p.height);
        if (p.plain && showsVideo(*p.run))
            shown.videos.emplace_back(id, box);
        if (!hidden && p.run->failed && p.run->requested)
            shown.notices.emplace_back(id, box);
        if (m_interactive && !hidden)
            shown.taps.emplace_back(id, box);
    }
    return shown;
}

std::vector<MediaStageRun> MediaStage::snapshot() const
{
    std::vector<MediaStageRun> runs;
    for (const auto& run : m_runs) {
        MediaStageRun r;
        r.id = run->object->id();
        r.video = run->video();
        r.step = run->step;
        // Failure wins over the player's status, and a run without a player that has not failed is
        // still opening. Position and duration keep their initial values until a player exists.
        r.status = run->failed ? StageMediaStatus::failed
                               : run->player ? run->player->status() : StageMediaStatus::opening;
        if (run->player) {
            r.position = run->player->position();
            r.duration = run->player->duration();
        }
        r.onView = showsVideo(*run);
        runs.push_back(r);
    }
    return runs;
}

namespace {

// One object above a video, in its current state.
void drawAbove(render::Canvas& canvas, const model::Presentation& presentation, const QString& id,
               const std::map<QString, StageObjectState>& states, render::SlidePainter& renderer,
               render::SlidePictures& pictures, double pixelScale)
{
    // An object missing from the map is not animated and takes the default state.
    const auto found = states.find(id);
    const StageObjectState state = found != states.end() ? found->second : StageObjectState{};
    if (StagePainter::isInvisible(state))
        return;
    render::DrawListRef list;
    try {
        list = renderer.drawObject(presentation, id);
    } catch (...) {
        // An object whose drawing fails (a picture or shape that does not resolve, no memory) is skipped; the
        // others are still drawn.
        return; // skipped; the others are still drawn
    }
    if (!list || list->ops.empty())
        return;
    const render::OpsRef ops(list, &list->ops);
    const auto picture = pictures.recordOps(ops, pixelScale);
    // When the state carries parts, opacity and movement of the object as a whole are not applied.
    const bool parts = state.parts.has_value();
    const double opacity = parts ? 1.0 : std::clamp(state.opacity, 0.0, 1.0);
    const bool moved = !parts && (state.dx != 0 || state.dy != 0 || state.rotation != 0 || state.scaleX != 1 ||
                                  state.scaleY != 1);
    canvas.save();
    if (moved) {
        // Scaling and rotation turn about the centre of what is drawn. The last call acts first:
        // centre to origin, scale, rotate, then back plus the offset. A centre at (60, 30) with dx
        // 5 ends at (65, 30).
        const model::Box bounds = render::opsBounds(list->ops);
        const double cx = bounds.x + bounds.width / 2;
        const double cy = bounds.y + bounds.height / 2;
        canvas.translate(state.dx + cx, state.dy + cy);
        canvas.concat(model::Affine::rotation(state.rotation * M_PI / 180));
        canvas.scale(state.scaleX, state.scaleY);
        canvas.translate(-cx, -cy);
    }
    // The layer fades the object as one picture, so overlapping shapes do not show through each
    // other. An opacity of 0.5 becomes 128 of 255.
    if (opacity < 1) {
        if (canvas.saveLayer(render::LayerPaint{int(std::lround(opacity * 255))}))
            canvas.drawPicture(picture);
        canvas.restore();
    } else {
        canvas.drawPicture(picture);
    }
    canvas.restore();
}

} // namespace

// Paints in three passes: all video frames, then the objects above each video, then the notices.
// The second pass is needed because the frames lie over the whole painted slide and would cover
// objects that belong in front.
void MediaStage::paintOver(QPainter& painter, QSizeF size, double devicePixelRatio) const
{
    QRectF rect;
    double scale = 0;
    const std::vector<Placed> placed = visibleMedia(size, &rect, &scale);
    std::vector<const Placed*> videos;
    for (const Placed& p : placed)
        if (p.plain && showsVideo(*p.run))
            videos.push_back(&p);
    for (const Placed* p : videos) {
        painter.save();
        // Combined with the transform already set, so box and clip can be given in the object's
        // own coordinates, even when it is rotated.
        painter.setTransform(p->toWidget, true);
        const QRectF box(0, 0, p->width, p->height);
        painter.setClipRect(box);
        const StageVideoFrames* view = p->run->player->view();
        // With no view or no frame yet, the box is filled black.
        const QImage image = view ? view->currentFrame() : QImage();
        if (image.isNull())
            painter.fillRect(box, Qt::black);
        else
            painter.drawImage(box, image);
        painter.restore();
    }
    if (!videos.empty()) {
        render::Canvas canvas(painter);
        const model::EntityRef slide = m_presentation[*m_frame.slideId];
        // Child order is stacking order: later children lie in front.
        const QStringList children = slide ? model::childIdsOf(*slide) : QStringList();
        const auto states = statesNow();
        canvas.save();
        canvas.translate(rect.left(), rect.top());
        canvas.scale(scale, scale);
        for (const Placed* p : videos) {
            const qsizetype at = children.indexOf(p->run->object->id());
            if (at < 0 || at == children.size() - 1)
                continue; // the topmost object has nothing above it
            canvas.save();
            QPainterPath clip;
            // Limits the redrawing to the video's area. The box is in slide points because the
            // canvas is already scaled to them. Outside it the slide's own painting stands, and
            // drawing twice would darken translucent objects.
            clip.addPolygon(boxOf(p->toSlide, p->width, p->height));
            clip.closeSubpath();
            canvas.clipPath(clip);
            // Pictures are recorded for real device pixels: a scale of 2 on a display with ratio
            // 1.5 gives 3. A ratio that is not positive counts as 1.
            for (qsizetype i = at + 1; i < children.size(); ++i)
                drawAbove(canvas, m_presentation, children[i], states, m_renderer, m_pictures,
                          scale * (devicePixelRatio > 0 ? devicePixelRatio : 1));
            canvas.restore();
        }
        canvas.restore();
        // The videos cover the stage's own dot.
        if (m_frame.pointer && m_frame.curtain == StageCurtain::none)
            StagePainter::paintPointerAt(canvas, rect, *m_frame.pointer);
    }
    if (!hidesMedia())
        for (const Placed& p : placed)
            if (p.run->failed && p.run->requested) {
                // A painter set from outside replaces the default notice entirely; both get the
                // box in widget coordinates.
                if (m_noticePainter)
                    m_noticePainter(painter, boxOf(p.toWidget, p.width, p.height));
                else
                    paintNotice(painter, boxOf(p.toWidget, p.width, p.height));
            }
}

void MediaStage::setNoticePainter(NoticePainter painter)
{
    // An empty painter brings the default notice back.
    m_noticePainter = std::move(painter);
    m_overlay->update();
}

void MediaStage::paintNotice(QPainter& painter, const QPolygonF& box)
{
    // A dimmed box with a struck-out play mark: this medium cannot play.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 160));
    painter.drawPolygon(box);
    const QRectF bounds = box.boundingRect();
    // Sized by the shorter side of the bounds. A box of 200 by 100 gives 30: the triangle runs
    // from 10 left of the centre to 15 right of it, and the stroke is 3 wide. Small boxes keep a
    // stroke of 2.
    const double side = std::min(bounds.width(), bounds.height()) * 0.3;
    const QPointF c = bounds.center();
    QPolygonF play;
    play << QPointF(c.x() - side / 3, c.y() - side / 2) << QPointF(c.x() + side / 2, c.y())
         << QPointF(c.x() - side / 3, c.y() + side / 2);
    painter.setBrush(QColor(255, 255, 255, 200));
    painter.drawPolygon(play);
    painter.setPen(QPen(QColor(255, 80, 80), std::max(2.0, side / 10)));
    painter.drawLine(QPointF(c.x() - side / 2, c.y() + side / 2), QPointF(c.x() + side / 2, c.y() - side / 2));
    painter.restore();
}

} // namespace pellavo::engine
