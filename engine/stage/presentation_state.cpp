/*
 * Answers questions about one show state and converts it into the forms others read. The
 * visibility searches decide which slides count, stageFrame() uses them to build what the stage
 * draws, and wireState() sends that same frame to the audience with slides given as positions.
 * toMap() is a separate summary with the timer already worked out. Equality and hash cover the
 * same fields and must be changed together.
 */
#include "engine/stage/presentation_state.h"

#include "engine/stage/audience_state.h"
#include "model/base/hash.h"

#include <QHash>

namespace pellavo::engine {

using std::chrono::microseconds;

namespace {

const char* commandName(PresentationCommand command)
{
    switch (command) {
    case PresentationCommand::next: return "next";
    case PresentationCommand::previous: return "previous";
    case PresentationCommand::confirm: return "confirm";
    case PresentationCommand::first: return "first";
    case PresentationCommand::last: return "last";
    case PresentationCommand::black: return "black";
    case PresentationCommand::white: return "white";
    case PresentationCommand::grid: return "grid";
    case PresentationCommand::notes: return "notes";
    case PresentationCommand::laser: return "laser";
    case PresentationCommand::pauseTimer: return "pauseTimer";
    case PresentationCommand::resetTimer: return "resetTimer";
    case PresentationCommand::help: return "help";
    case PresentationCommand::end: return "end";
    }
    // Reached only by a value outside the enum, since each enumerator returns above.
    return "next";
}

size_t hashOfTime(std::optional<microseconds> time)
{
    // Mixing in a 1 keeps a present time of zero apart from an absent one.
    return time ? model::hashMix(1, std::hash<int64_t>{}(time->count())) : model::kAbsentHash;
}

size_t hashOfRun(const std::optional<StageTransitionRun>& run)
{
    // Without a running transition there is nothing to read, so absence gets its own fixed hash.
    if (!run)
        return model::kAbsentHash;
    return model::hashAll(run->fromSlideId, run->fromStep, int64_t(run->fromStepStart.count()), run->spec.type,
                          run->spec.direction, int64_t(run->spec.duration.count()), int64_t(run->start.count()));
}

size_t hashOfPoint(const std::optional<QPointF>& point)
{
    return point ? model::hashAll(point->x(), point->y()) : model::kAbsentHash;
}

// Doubles by numeric value, so a NaN coordinate never equals.
bool samePoint(const std::optional<QPointF>& a, const std::optional<QPointF>& b)
{
    // After this check both are present or both absent, so testing a alone is enough below.
    if (a.has_value() != b.has_value())
        return false;
    return !a || (a->x() == b->x() && a->y() == b->y());
}

} // namespace

QString toString(PresentationCommand command)
{
    return QStringLiteral("PresentationCommand.") + QLatin1String(commandName(command));
}

QString overlayName(PresentationOverlay overlay)
{
    switch (overlay) {
    case PresentationOverlay::none: return QStringLiteral("none");
    case PresentationOverlay::grid: return QStringLiteral("grid");
    case PresentationOverlay::help: return QStringLiteral("help");
    }
    return QStringLiteral("none");
}

QString toString(PresentationOverlay overlay)
{
    return QStringLiteral("PresentationOverlay.") + overlayName(overlay);
}

QString curtainName(StageCurtain curtain)
{
    switch (curtain) {
    case StageCurtain::none: return QStringLiteral("none");
    case StageCurtain::black: return QStringLiteral("black");
    case StageCurtain::white: return QStringLiteral("white");
    }
    return QStringLiteral("none");
}

const PresenterTimer& PresenterTimer::zero()
{
    // One shared instance, built on first use, so the returned reference stays valid.
    static const PresenterTimer timer;
    return timer;
}

// Adds the current stretch to the time already collected. With 60 s accumulated and a start at 100
// s, now = 130 s gives 90 s; a stopped timer gives the accumulated 60 s whatever now is. The
// argument must come from the same clock as startedAt.
microseconds PresenterTimer::elapsed(microseconds now) const
{
    return startedAt ? accumulated + (now - *startedAt) : accumulated;
}

// Any position is accepted, and one outside the list is simply not visible. A null hiddenIds means
// that no slide is hidden.
bool PresentationState::isVisible(int position) const
{
    return position >= 0 && position < slideCount() && !(hiddenIds && hiddenIds->contains(slideIds->at(position)));
}

int PresentationState::firstVisible() const
{
    // Starting at -1 makes position 0 the first candidate.
    return nextVisibleAfter(-1);
}

int PresentationState::lastVisible() const
{
    return previousVisibleBefore(slideCount());
}

// Searches strictly after the position and returns -1 when nothing visible follows. With slides a,
// b, c and b hidden, asking after 0 gives 2, and asking after 2 gives -1.
int PresentationState::nextVisibleAfter(int position) const
{
    for (int i = std::max(position + 1, 0); i < slideCount(); ++i)
        if (isVisible(i))
            return i;
    return -1;
}

int PresentationState::previousVisibleBefore(int position) const
{
    // The position itself is excluded and larger values are cut to the slide count: with three
    // slides, 3 and 99 both start the search at position 2.
    for (int i = std::min(position, slideCount()) - 1; i >= 0; --i)
        if (isVisible(i))
            return i;
    return -1;
}

// None on the end screen, although index may still hold a valid position there.
std::optional<QString> PresentationState::currentSlideId() const
{
    if (atEnd || index < 0 || index >= slideCount())
        return std::nullopt;
    return slideIds->at(index);
}

StageFrame PresentationState::stageFrame() const
{
    StageFrame frame;
    frame.slideId = currentSlideId();
    frame.step = step;
    frame.stepStart = stepStartedAt;
    frame.transition = transition;
    frame.curtain = curtain;
    // The pointer's last position can remain in the state with the laser off, so it is passed on
    // only while the laser is on.
    if (laser)
        frame.pointer = pointer;
    // Neighbours to prepare, the following one first. On the middle of three visible slides the
    // list holds the third and then the first; on the end screen it holds just the last visible
    // slide.
    if (!atEnd) {
        const int next = nextVisibleAfter(index);
        if (next >= 0)
            frame.prefetch << slideIds->at(next);
    }
    const int previous = previousVisibleBefore(atEnd ? slideCount() : index);
    if (previous >= 0)
        frame.prefetch << slideIds->at(previous);
    return frame;
}

nlohmann::ordered_json PresentationState::toMap(microseconds now) const
{
    nlohmann::ordered_json map = nlohmann::ordered_json::object();
    const std::optional<QString> slide = currentSlideId();
    map["slide"] = slide ? nlohmann::ordered_json(slide->toStdString()) : nlohmann::ordered_json(nullptr);
    // Counted from 1 for people, with 0 reserved for a show without slides. On the end screen it
    // still follows index, so "fim" has to be read along with it.
    map["numero"] = slideCount() == 0 ? 0 : index + 1;
    map["total"] = slideCount();
    map["passo"] = step;
    map["fim"] = atEnd;
    map["terminou"] = ended;
    map["tela"] = curtainName(curtain).toStdString();
    map["digitado"] = typed.toStdString();
    map["recusado"] = rejectedNumber ? nlohmann::ordered_json(*rejectedNumber) : nlohmann::ordered_json(nullptr);
    map["sobreposicao"] = overlayName(overlay).toStdString();
    map["grade"] = gridIndex;
    map["laser"] = laser;
    map["notas"] = notesVisible;
    // Whole milliseconds, with the rest cut off: 1,999 microseconds gives 1.
    map["cronometroMs"] = int64_t(timer.elapsed(now).count() / 1000);
    map["cronometroCorrendo"] = timer.running();
    map["transicao"] = transition ? nlohmann::ordered_json(transition->spec.type.toStdString())
                                  : nlohmann::ordered_json(nullptr);
    return map;
}

nlohmann::ordered_json PresentationState::wireState(const StageClockSync& sync, int64_t seq) const
{
    // Slides travel as positions, never as ids, so the receiver needs the same list in the same
    // order. Should an id occur twice, the later position wins.
    QHash<QString, int> positions;
    for (int i = 0; i < slideCount(); ++i)
        positions.insert(slideIds->at(i), i);
    const StageFrame frame = stageFrame();
    using Json = nlohmann::ordered_json;
    Json message = Json::object();
    message["t"] = "estado";
    message["v"] = kAudienceMessageVersion;
    message["seq"] = seq;
    message["n"] = slideCount();
    message["i"] = index;
    // Null on the end screen, where the frame has no slide, whereas "i" keeps the raw index.
    message["mostra"] = frame.slideId && positions.contains(*frame.slideId) ? Json(positions.value(*frame.slideId))
                                                                              : Json(nullptr);
    message["passo"] = frame.step;
    // Times go out as raw microsecond counts of the show's clock; the sync added under "relogio"
    // accompanies them.
    message["passoDesde"] = int64_t(frame.stepStart.count());
    // The key is left out entirely, not set to null, when no transition runs or its starting slide
    // is no longer in the list.
    if (frame.transition && positions.contains(frame.transition->fromSlideId)) {
        const StageTransitionRun& run = *frame.transition;
        Json transition = Json::object();
        transition["de"] = positions.value(run.fromSlideId);
        transition["dePasso"] = run.fromStep;
        transition["deDesde"] = int64_t(run.fromStepStart.count());
        transition["tipo"] = run.spec.type.toStdString();
        transition["direcao"] = run.spec.direction ? Json(run.spec.direction->toStdString()) : Json(nullptr);
        transition["duracao"] = int64_t(run.spec.duration.count());
        transition["inicio"] = int64_t(run.start.count());
        message["transicao"] = std::move(transition);
    }
    message["cortina"] = curtainName(frame.curtain).toStdString();
    // Null both with the laser off and with it on but without a position; "laserLigado" tells the
    // two apart.
    message["laser"] = frame.pointer ? Json::array({frame.pointer->x(), frame.pointer->y()}) : Json(nullptr);
    message["laserLigado"] = laser;
    Json upcoming = Json::array();
    // Keeps the frame's order, so the following slide comes before the previous one.
    for (const QString& id : frame.prefetch)
        if (positions.contains(id))
            upcoming.push_back(positions.value(id));
    message["proximos"] = std::move(upcoming);
    message["fim"] = atEnd;
    message["acabou"] = ended;
    message["numero"] = slideCount() == 0 ? 0 : index + 1;
    message["relogio"] = sync.toJson();
    return message;
}

// The slide and hidden lists are compared by pointer, not by content: two states with equal but
// separately built lists differ. This keeps the comparison cheap, and code that changes only other
// fields should keep sharing the lists.
bool PresentationState::operator==(const PresentationState& other) const
{
    return slideIds == other.slideIds && hiddenIds == other.hiddenIds && index == other.index &&
           step == other.step && stepStartedAt == other.stepStartedAt && transition == other.transition &&
           atEnd == other.atEnd && curtain == other.curtain && typed == other.typed && overlay == other.overlay &&
           gridIndex == other.gridIndex && laser == other.laser && samePoint(pointer, other.pointer) &&
           notesVisible == other.notesVisible && timer == other.timer && timerHeld == other.timerHeld &&
           ended == other.ended && rejectedNumber == other.rejectedNumber;
}

// Hashes the lists by address to match the equality above. A field added to one of the two
// functions belongs in the other as well, or equal states could hash differently.
size_t PresentationState::hash() const
{
    const size_t timerHash = model::hashMix(std::hash<int64_t>{}(timer.accumulated.count()), hashOfTime(timer.startedAt));
    return model::hashAll(std::hash<const void*>{}(slideIds.get()), std::hash<const void*>{}(hiddenIds.get()), index,
                          step, int64_t(stepStartedAt.count()), hashOfRun(transition), atEnd, curtain, typed, overlay,
                          gridIndex, laser, hashOfPoint(pointer), notesVisible, timerHash, timerHeld, ended,
                          rejectedNumber);
}

// With index 2 of 10 slides, step 1 and a black curtain this gives "PresentationState(3 de 10,
// passo 1, black)"; on the end screen "fim" replaces the number.
QString PresentationState::toString() const
{
    QString text = QStringLiteral("PresentationState(");
    if (atEnd)
        text += QStringLiteral("fim");
    else
        text += QString::number(slideCount() == 0 ? 0 : index + 1);
    text += QStringLiteral(" de ") + QString::number(slideCount()) + QStringLiteral(", passo ") + QString::number(step);
    if (curtain != StageCurtain::none)
        text += QStringLiteral(", ") + curtainName(curtain);
    if (ended)
        text += QStringLiteral(", terminou");
    return text + QLatin1Char(')');
}

} // namespace pellavo::engine
