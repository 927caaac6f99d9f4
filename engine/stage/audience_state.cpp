/*
 * Turns the presenter's JSON state messages into a typed stage frame and keeps the audience's
 * clock in step with the presenter's. apply() passes a message to read(), compares its sequence
 * number with the stored state, stores it, syncs the clock and then tells its listeners. The small
 * readers give an empty or default value when a field is absent or of the wrong type, and read()
 * decides whether that rejects the message or only drops a detail. Messages carry slide positions,
 * which become ids through the list given at construction.
 */
#include "engine/stage/audience_state.h"

#include "render/frames/frame_clock.h"

#include <algorithm>

namespace pellavo::engine {

using Json = nlohmann::ordered_json;
using std::chrono::microseconds;

StageClockSync StageClockSync::of(const StageClock& clock)
{
    const int64_t now = clock.now().count();
    if (dynamic_cast<const ManualStageClock*>(&clock))
        return ofManual(now);
    // The difference is the monotonic time at which the stage clock read zero. With the monotonic
    // clock at 9,000,000 and the stage clock at 2,000,000 the base is 7,000,000, so an audience
    // reading 9,500,000 gets 2,500,000.
    return ofBase(monotonicMicros() - now);
}

Json StageClockSync::toJson() const
{
    Json json = Json::object();
    if (manual)
        json["manual"] = *manual;
    else
        json["base"] = base.value_or(0);
    return json;
}

int64_t StageClockSync::monotonicMicros()
{
    return std::chrono::duration_cast<microseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

AudienceStageClock::AudienceStageClock(render::FrameClock* frames, MonotonicSource monotonic)
    : FrameDrivenStageClock(frames),
      m_monotonic(monotonic ? std::move(monotonic) : MonotonicSource(&StageClockSync::monotonicMicros))
{
}

microseconds AudienceStageClock::now() const
{
    if (m_sync.manual)
        return microseconds(*m_sync.manual);
    // Clamped so that a base ahead of the monotonic reading gives 0 instead of a negative time.
    return microseconds(std::max<int64_t>(0, m_monotonic() - m_sync.base.value_or(0)));
}

void AudienceStageClock::sync(const StageClockSync& sync)
{
    if (isDisposed())
        return;
    const bool changed = !(sync == m_sync);
    // Stored before listeners run, because now() and standsStill() both read it.
    m_sync = sync;
    if (changed && sync.manual)
        notifyListeners();
    ensureTicking();
}

AudienceStageModel::AudienceStageModel(QStringList slideIds, AudienceStageClock& clock)
    : m_slideIds(std::move(slideIds)), m_clock(clock)
{
}

namespace {

std::optional<int64_t> integerAt(const Json& map, const char* key)
{
    const auto it = map.find(key);
    // A number written with a fraction, such as 3.0, is a float to this library and counts as
    // missing.
    if (it == map.end() || !it->is_number_integer())
        return std::nullopt;
    return it->get<int64_t>();
}

std::optional<int> slidePositionAt(const Json& map, const char* key, int count)
{
    const std::optional<int64_t> value = integerAt(map, key);
    // The range is checked on the 64-bit value before narrowing: 4294967296 is rejected here,
    // where narrowing first could turn it into position 0.
    if (!value || *value < 0 || *value >= count)
        return std::nullopt;
    return int(*value);
}

bool trueAt(const Json& map, const char* key)
{
    const auto it = map.find(key);
    return it != map.end() && it->is_boolean() && it->get<bool>();
}

std::optional<StageClockSync> readSync(const Json& message)
{
    const auto it = message.find("relogio");
    if (it == message.end() || !it->is_object())
        return std::nullopt;
    // The manual time wins if a message carries both, so the result has one field set.
    if (const auto manual = integerAt(*it, "manual"))
        return StageClockSync::ofManual(*manual);
    if (const auto base = integerAt(*it, "base"))
        return StageClockSync::ofBase(*base);
    return std::nullopt;
}

std::optional<StageTransitionRun> readTransition(const Json& message, const QStringList& slideIds)
{
    const auto it = message.find("transicao");
    if (it == message.end() || !it->is_object())
        return std::nullopt;
    const Json& map = *it;
    const auto from = slidePositionAt(map, "de", int(slideIds.size()));
    const auto fromStep = integerAt(map, "dePasso");
    const auto fromStart = integerAt(map, "deDesde");
    const auto duration = integerAt(map, "duracao");
    const auto start = integerAt(map, "inicio");
    const auto type = map.find("tipo");
    const auto direction = map.find("direcao");
    // One bad field drops the whole transition, but read() still accepts the message. The
    // direction has to be present yet may be null, which leaves the spec's direction at its
    // default.
    if (!from || !fromStep || !fromStart || !duration || !start || type == map.end() || !type->is_string() ||
        direction == map.end() || !(direction->is_string() || direction->is_null()))
        return std::nullopt;
    StageTransitionRun run;
    run.fromSlideId = slideIds.at(*from);
    run.fromStep = int(*fromStep);
    run.fromStepStart = microseconds(*fromStart);
    run.spec.type = QString::fromStdString(type->get<std::string>());
    if (direction->is_string())
        run.spec.direction = QString::fromStdString(direction->get<std::string>());
    run.spec.duration = microseconds(*duration);
    run.start = microseconds(*start);
    return run;
}

StageCurtain readCurtain(const Json& message)
{
    const auto it = message.find("cortina");
    if (it != message.end() && it->is_string()) {
        const std::string name = it->get<std::string>();
        if (name == "black")
            return StageCurtain::black;
        if (name == "white")
            return StageCurtain::white;
    }
    return StageCurtain::none;
}

std::optional<QPointF> readLaser(const Json& message)
{
    const auto it = message.find("laser");
    if (it == message.end() || !it->is_array() || it->size() != 2 || !(*it)[0].is_number() || !(*it)[1].is_number())
        return std::nullopt;
    return QPointF((*it)[0].get<double>(), (*it)[1].get<double>());
}

} // namespace

std::optional<AudienceState> AudienceStageModel::read(const Json& message, const QStringList& slideIds)
{
    if (!message.is_object())
        return std::nullopt;
    const auto type = message.find("t");
    if (type == message.end() || !type->is_string() || type->get<std::string>() != "estado")
        return std::nullopt;
    const auto version = integerAt(message, "v");
    const auto seq = integerAt(message, "seq");
    const auto count = integerAt(message, "n");
    const auto step = integerAt(message, "passo");
    const auto stepStart = integerAt(message, "passoDesde");
    const auto number = integerAt(message, "numero");
    const auto sync = readSync(message);
    // A missing version or count is an empty optional, which is unequal to the expected number, so
    // absence and mismatch are both rejected. Positions mean something only against a list of the
    // same length.
    if (version != kAudienceMessageVersion || !seq || count != int64_t(slideIds.size()) || !step || !stepStart ||
        !number || !sync)
        return std::nullopt;
    AudienceState state;
    const auto shown = message.find("mostra");
    // A missing or null position means no slide is shown, but one that is present and out of range
    // rejects the message.
    if (shown != message.end() && !shown->is_null()) {
        const auto position = slidePositionAt(message, "mostra", int(slideIds.size()));
        if (!position)
            return std::nullopt;
        state.frame.slideId = slideIds.at(*position);
    }
    state.seq = *seq;
    state.frame.step = int(*step);
    state.frame.stepStart = microseconds(*stepStart);
    state.frame.transition = readTransition(message, slideIds);
    state.frame.curtain = readCurtain(message);
    state.frame.pointer = readLaser(message);
    // Unusable entries are skipped singly: with three slides, [1, 7, 2] yields the ids at 1 and 2.
    if (const auto upcoming = message.find("proximos"); upcoming != message.end() && upcoming->is_array())
        for (const Json& position : *upcoming)
            if (position.is_number_integer() && position.get<int64_t>() >= 0 &&
                position.get<int64_t>() < int64_t(slideIds.size()))
                state.frame.prefetch << slideIds.at(int(position.get<int64_t>()));
    state.sync = *sync;
    state.atEnd = trueAt(message, "fim");
    state.ended = trueAt(message, "acabou");
    state.number = int(*number);
    state.laserOn = trueAt(message, "laserLigado");
    return state;
}

bool AudienceStageModel::apply(const Json& message)
{
    std::optional<AudienceState> read = AudienceStageModel::read(message, m_slideIds);
    if (!read) {
        ++m_unreadable;
        return false;
    }
    // Gaps are fine because each message is complete: after 7, message 9 is kept, while 7 or 5 is
    // ignored.
    if (m_state && read->seq <= m_state->seq)
        return false;
    // The state is stored before the clock is synced, because the sync can notify clock listeners,
    // and those may read the model.
    m_state = std::move(read);
    m_clock.sync(m_state->sync);
    notifyListeners();
    return true;
}

} // namespace pellavo::engine
