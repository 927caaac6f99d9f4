/*
 * Runs the "telas" command of a proof run: it plugs and unplugs fake displays, picks the audience
 * display, captures the audience window and benches slide changes across two windows. One handler
 * picks a branch by parameter, and most answers carry a status report gathered from the displays,
 * settings and running show. Slow work is a chain of futures; the show may end between two links,
 * so links look up the run or its surface again instead of keeping a pointer. The bench shares one
 * record along its chain, and its order matters: stop any show, start a new one, wait for the
 * audience, press, ask for the measurements, stop. A separate calculation then matches each press
 * to the audience frame that showed it.
 */
#include "desktop/app/dev/presenter_windows_commands.h"

#include "desktop/app/dev/dev_mode.h"
#include "desktop/app/dev/dev_params.h"
#include "desktop/app/dev/perf/frame_meters.h"
#include "desktop/app/dev/perf/perf_commands.h"
#include "desktop/app/pellavo_window.h"
#include "desktop/features/presenter/desktop_presenter.h"
#include "desktop/features/presenter/presentation_settings.h"
#include "desktop/features/presenter_windows/dual_screens.h"
#include "desktop/features/presenter_windows/fake_displays.h"
#include "desktop/shared/keep_awake.h"
#include "desktop/shared/presentation_windows_channel.h"
#include "engine/stage/presentation_session.h"
#include "engine/stage/presentation_surface.h"
#include "render/frames/frame_clock.h"

#include <QElapsedTimer>

#include <algorithm>
#include <map>
#include <set>

namespace pellavo::desktop {

namespace {

// JSON strings carry UTF-8, which is what QString::toStdString produces whatever the system
// locale.
std::string windowsUtf8(const QString& text)
{
    return text.toStdString();
}

// The record's elements as integers; throws for anything but numbers.
std::vector<int64_t> integers(const DevJson& record)
{
    std::vector<int64_t> out;
    for (const DevJson& v : record) {
        if (!v.is_number())
            throw DevError(QStringLiteral("medidas do público: não é número: ") + QString::fromStdString(v.dump()));
        out.push_back(v.is_number_integer() ? v.get<int64_t>() : roundHalfAway(v.get<double>()));
    }
    return out;
}

std::optional<QString> stateSlideId(engine::PresentationSession& session)
{
    return session.state().currentSlideId();
}

} // namespace

// Times each press up to the audience frame that showed it. Example: a press at 1000000 us, its
// paint at 1004000, that frame's build start at 5003000 and its end at 5020000. The offset is
// 5003000 - 1004000 = 3999000, the press lands at 4999000 on the frame timeline, and the result is
// 21000 us, or 21.0 ms. Missing or malformed lists count as empty, but a value that is not a
// number throws.
DevJson audienceLatency(const std::vector<AudiencePress>& presses, const DevJson& answer)
{
    std::vector<std::vector<int64_t>> paints;
    if (answer.is_object() && answer.contains("pinturas") && answer["pinturas"].is_array()) {
        for (const DevJson& entry : answer["pinturas"]) {
            if (!entry.is_array())
                continue;
            std::vector<int64_t> paint = integers(entry);
            // Positions 0 to 2 are read below as message sequence, paint time and frame number. A
            // shorter record is dropped here, which is what makes the unchecked indexing safe.
            if (paint.size() >= 3)
                paints.push_back(std::move(paint));
        }
    }
    std::map<int64_t, std::vector<int64_t>> frames;
    if (answer.is_object() && answer.contains("quadros") && answer["quadros"].is_array()) {
        for (const DevJson& entry : answer["quadros"]) {
            if (!entry.is_array())
                continue;
            std::vector<int64_t> frame = integers(entry);
            // Keyed by frame number, so a repeated number keeps the last record. Index 5 is the
            // highest one read later, hence the minimum of six.
            if (frame.size() >= 6)
                frames[frame[0]] = std::move(frame);
        }
    }
    // The audience's paints and frames are stamped by its own frame clock; the
    // median distance between a frame's build start and its paints aligns them.
    std::vector<int64_t> offsets;
    for (const auto& paint : paints) {
        // Paints whose frame was not reported add no offset, so they cannot skew the median.
        if (auto it = frames.find(paint[2]); it != frames.end())
            offsets.push_back(it->second[2] - paint[1]);
    }
    std::sort(offsets.begin(), offsets.end());
    // An even count takes the upper of the two middle values: with four offsets, the third
    // smallest. With none the offset is 0, and then no press can match a frame either.
    const int64_t offset = offsets.empty() ? 0 : offsets[offsets.size() / 2];
    std::vector<double> toEnd;
    std::vector<double> toSync;
    for (const AudiencePress& press : presses) {
        const std::vector<int64_t>* first = nullptr;
        for (const auto& paint : paints) {
            // A paint of a later message also counts, since the audience may go straight past a
            // state: a press with sequence 7 skips a paint of 6 and accepts one of 8. The list is
            // searched in the order reported, and the times are compared raw, before any offset.
            if (paint[0] >= press.seq && paint[1] >= press.atUs) {
                first = &paint;
                break;
            }
        }
        if (!first)
            continue;
        // A press whose first paint has no frame record is left out of both lists; it does not
        // fall back to a later paint. Such presses, and those without a paint, make up
        // "semQuadro".
        const auto frame = frames.find((*first)[2]);
        if (frame == frames.end())
            continue;
        toEnd.push_back(double(frame->second[5] - (press.atUs + offset)) / 1000.0);
        toSync.push_back(double(frame->second[1] - (press.atUs + offset)) / 1000.0);
    }
    return {{"n", toEnd.size()},
            {"semQuadro", presses.size() - toEnd.size()},
            {"msAteOFimDoQuadro", percentileSummary(toEnd)},
            {"msAteASincronia", percentileSummary(toSync)},
            {"quadrosDoPublico", frames.size()},
            {"deslocamentoUs", double(offset)}};
}

DevJson windowsMemory(std::optional<int64_t> rss, std::optional<int64_t> peak, std::optional<int64_t> footprint)
{
    return {{"rssMB", mebibytes(rss)}, {"picoRssMB", mebibytes(peak)}, {"footprintMB", mebibytes(footprint)}};
}

// Reads a size such as "1280x720". Each side falls back by itself when it is not a finite positive
// number: "0x720" gives 1920 by 720, and empty text gives 1920 by 1080. Without an "x" the single
// piece is both first and last, so "1600" gives 1600 by 1600.
std::pair<double, double> pluggedSize(const QString& value)
{
    const QStringList pieces = value.split(QLatin1Char('x'));
    const auto read = [](const QString& piece, double fallback) {
        bool ok = false;
        const double v = piece.trimmed().toDouble(&ok);
        return ok && std::isfinite(v) && v > 0 ? v : fallback;
    };
    return {read(pieces.first(), 1920), read(pieces.last(), 1080)};
}

// One run of the two-window bench.
struct PresenterWindowsDevCommands::Bench {
    QString mode;
    int changes = 29;
    DevJson result = DevJson::object();
    QElapsedTimer stopwatch;
    std::vector<AudiencePress> presses;
    std::vector<DevJson> reports;
    // Zero means that no listener is registered.
    int listener = 0;
    DualScreens* screens = nullptr;
    QString status;
    int slides = 0;

    // May be called again at no cost: the id is cleared, so the explicit calls in the bench and
    // the one in the destructor remove the listener once.
    void stopListening()
    {
        if (screens && listener)
            screens->removeReportListener(listener);
        listener = 0;
    }
    ~Bench() { stopListening(); }
};

PresenterWindowsDevCommands::PresenterWindowsDevCommands(Services services, QObject* parent)
    : QObject(parent), m_s(std::move(services))
{
    // Comes before any command can run, because later code calls the waits and the measuring test
    // without checking them.
    devPrepareGroup(m_s.waits, this, m_s.windowState, m_s.measures);
    // The memory report calls this without a check, so an unset reader gets the default here.
    if (!m_s.resident)
        m_s.resident = residentAndPeakBytes;
}

PresenterWindowsDevCommands::~PresenterWindowsDevCommands() = default;

bool PresenterWindowsDevCommands::registerInto(DevRegistry& registry)
{
    return registry.add(QStringLiteral("telas"), [this](const DevParams& p) { return telas(p); });
}

model::Future<void> PresenterWindowsDevCommands::waitFrames(int n)
{
    return devWaitFrames(m_s.waits, this, n);
}

// Tests the condition at once and then about every 10 ms. Running out of time completes the future
// just as success does, so a caller that cares must look at the state again afterwards.
model::Future<void> PresenterWindowsDevCommands::pollUntil(std::function<bool()> condition, int limitMs)
{
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    auto step = std::make_shared<std::function<model::Future<void>()>>();
    *step = [this, condition, limitMs, started, weak = std::weak_ptr<std::function<model::Future<void>()>>(step)] {
        if (condition() || started->elapsed() >= limitMs)
            return model::Future<void>::ready();
        // The step holds only a weak reference to itself, since a strong one would be a cycle that
        // never frees it. The strong copy taken here keeps it alive across the delay.
        auto again = weak.lock();
        return m_s.waits.delay(10).then(this, [again] { return (*again)(); });
    };
    // The chain holds the step until it ends.
    return (*step)().then(this, [step] {});
}

// Null when there is no presenter or no show is running. The pointer belongs to the run, so fetch
// it again after every wait.
engine::DualWindowSurface* PresenterWindowsDevCommands::dualSurface() const
{
    PresenterRun* run = m_s.presenter ? m_s.presenter->run().value() : nullptr;
    return run ? &run->surface() : nullptr;
}

// Polls only while the surface is preparing, for at most 30 seconds, and also gives up when the
// show ends. The frames waited for at the end let the result settle before it is reported, but
// completion does not prove that the audience is ready.
model::Future<void> PresenterWindowsDevCommands::waitAudience()
{
    engine::DualWindowSurface* surface = dualSurface();
    model::Future<void> ready = model::Future<void>::ready();
    if (surface && surface->status().value() == engine::DualStatus::preparing) {
        ready = pollUntil([this] {
            engine::DualWindowSurface* now = dualSurface();
            return !now || now->isReady() || now->status().value() != engine::DualStatus::preparing;
        }, 30000);
    }
    return ready.then(this, [this] { return waitFrames(6); });
}

// False covers every way of not sending: a surface that is not ready, no port, a refusal by the
// port or an exception. Callers need no handler of their own.
bool PresenterWindowsDevCommands::sendToAudience(engine::DualWindowSurface& surface, const DevJson& message)
{
    if (!surface.isReady() || !m_s.port)
        return false;
    try {
        return m_s.port->sendToAudience(message);
    } catch (...) {
        // The audience gone, or the runner refused the message: not sent.
        return false;
    }
}

DevJson PresenterWindowsDevCommands::memory()
{
    const auto [rss, peak] = m_s.resident();
    std::optional<int64_t> footprint;
    if (m_s.channel) {
        try {
            footprint = m_s.channel->memory();
        } catch (...) {
            // The runner did not answer: the report has no footprint of the audience.
            footprint.reset();
        }
    }
    return windowsMemory(rss, peak, footprint);
}

DevJson PresenterWindowsDevCommands::report()
{
    // The negation tests whether an answer is known, not whether it is false: a known "false" does
    // not ask again. Only an empty optional triggers the query.
    if (m_s.channel && !m_s.channel->separateSpaces()) {
        try {
            (void)m_s.channel->displays();
        } catch (...) {
            // Asked only to refresh the set-up: a runner that fails leaves the displays as they were.
        }
    }
    const engine::DisplaySetup setup =
        m_s.screens ? m_s.screens->displays().value() : engine::DisplaySetup{};
    DevJson out = {{"monitores", setup.toJson()}};
    const std::optional<bool> spaces = m_s.channel ? m_s.channel->separateSpaces() : std::nullopt;
    out["espacosSeparados"] = spaces ? DevJson(*spaces) : DevJson(nullptr);
    out["preferencia"] =
        m_s.settings ? windowsUtf8(encodeAudienceDisplay(m_s.settings->values().value().audienceDisplay)) : "auto";
    // The keys filled in below exist only while a show runs; readers should test "apresentando"
    // before relying on them.
    PresenterRun* run = m_s.presenter ? m_s.presenter->run().value() : nullptr;
    out["apresentando"] = run != nullptr;
    if (run) {
        engine::DualWindowSurface& surface = run->surface();
        out["arranjo"] = surface.arrangement().value() == engine::PresentationArrangement::presenter ? "presenter"
                                                                                                      : "audience";
        out["telaCheiaPelaApresentacao"] = surface.enteredFullScreen();
        DevJson problems = DevJson::array();
        for (const QString& problem : run->session().problems())
            problems.push_back(windowsUtf8(problem));
        out["problemas"] = std::move(problems);
        const engine::PresentationState& state = run->session().state();
        // Counted from 1 for the reader, with 0 kept for a deck without slides: index 4 is
        // reported as 5.
        out["slide"] = state.slideCount() == 0 ? 0 : state.index + 1;
        out["telas"] = windowsUtf8(engine::statusName(surface.status().value()));
        out["onde"] = surface.placement() ? DevJson(surface.placement()->toJson()) : DevJson(nullptr);
        out["caiu"] = surface.loss() ? DevJson(windowsUtf8(engine::lossName(*surface.loss()))) : DevJson(nullptr);
        out["publicoPronto"] = surface.isReady();
        out["estadosMandados"] = surface.messagesSent();
    }
    if (m_s.proofWindow)
        out["janelaDeProva"] = {{"cobriu", m_s.proofWindow->covers()}, {"voltou", m_s.proofWindow->restores()}};
    out["memoria"] = memory();
    return out;
}

// Merges the report into the head. Where both hold the same key, the report's value replaces the
// head's.
DevJson PresenterWindowsDevCommands::withReport(DevJson head)
{
    head.update(report());
    return head;
}

QString PresenterWindowsDevCommands::capturePath(const QString& name) const
{
    return m_s.config.folder + QStringLiteral("/captures/publico_")
            + devCleanFileName(name, QStringLiteral("captura")) + QStringLiteral(".png");
}

// The first parameter found decides and the rest are ignored, in the order tirar, ligar, preferir,
// capturar, medir. With none of them the answer is the plain report.
model::Future<DevJson> PresenterWindowsDevCommands::telas(const DevParams& p)
{
    static const char* kFakeOnly = "só com monitores de mentira (PELLAVO_FAKE_DISPLAYS)";
    if (const std::optional<QString> id = devParam(p, "tirar")) {
        if (!m_s.fakeDisplays)
            return model::Future<DevJson>::ready({{"error", kFakeOnly}});
        const bool removed = m_s.fakeDisplays->removeDisplay(*id);
        // Losing a display can send the show back to preparing, so the report waits some frames
        // for the change to arrive and then for the audience to leave that state.
        return waitFrames(10).then(this, [this] { return waitAudience(); }).then(this, [this, removed] {
            return withReport({{"tirou", removed}});
        });
    }
    if (const std::optional<QString> size = devParam(p, "ligar")) {
        if (!m_s.fakeDisplays)
            return model::Future<DevJson>::ready({{"error", kFakeOnly}});
        const auto [width, height] = pluggedSize(*size);
        const QString id = m_s.fakeDisplays->addDisplay(width, height).id;
        return waitFrames(6).then(this, [this, id] { return withReport({{"ligou", windowsUtf8(id)}}); });
    }
    if (const std::optional<QString> choice = devParam(p, "preferir")) {
        // Left at its defaults for "auto". "uma" keeps the audience on this screen, and any other
        // text is taken as a display id.
        engine::AudienceDisplayPreference preference;
        if (*choice == u"uma") {
            preference.mode = engine::AudienceDisplayMode::thisScreen;
        } else if (*choice != u"auto") {
            preference.mode = engine::AudienceDisplayMode::display;
            preference.displayId = *choice;
            const engine::DisplaySetup setup =
                m_s.screens ? m_s.screens->displays().value() : engine::DisplaySetup{};
            const engine::PresentationDisplay* display = setup.displayById(*choice);
            // An id that is not plugged in is still accepted, with the id standing in for the
            // name.
            preference.displayName = display ? display->name : *choice;
        }
        if (!m_s.settings)
            return model::Future<DevJson>::ready(withReport({{"preferencia", windowsUtf8(encodeAudienceDisplay(preference))}}));
        PresentationSettingsValues values = m_s.settings->values().value();
        values.audienceDisplay = preference;
        return m_s.settings->save(values).then(this, [this, preference] {
            return withReport({{"preferencia", windowsUtf8(encodeAudienceDisplay(preference))}});
        });
    }
    if (const std::optional<QString> name = devParam(p, "capturar"))
        return captureAudience(*name);
    if (devHas(p, "medir")) {
        if (!m_s.measures())
            return model::Future<DevJson>::ready(devBenchRefusal());
        return measure(p).then(this, [this](DevJson result) {
            // A failed bench is answered directly and writes no report file. Only results with
            // "modo" get past this point, which the file stem needs.
            if (result.contains("error"))
                return result;
            const QString stem = QStringLiteral("telas_") + QString::fromStdString(result["modo"].get<std::string>());
            return devWriteBenchReport(m_s.config.folder, stem, std::move(result));
        });
    }
    return model::Future<DevJson>::ready(report());
}

// Asks the audience window to save its picture and waits for its answer or a time limit. The
// listener is registered before the request goes out, so a quick answer cannot be missed, and it
// is removed on both success and failure.
model::Future<DevJson> PresenterWindowsDevCommands::captureAudience(const QString& name)
{
    engine::DualWindowSurface* surface = dualSurface();
    if (!surface || !surface->isReady() || !m_s.screens)
        return model::Future<DevJson>::ready(withReport({{"error", "sem a janela do público"}}));
    auto answered = std::make_shared<model::Promise<DevJson>>();
    auto listener = std::make_shared<int>(0);
    *listener = m_s.screens->addReportListener([answered](const DevJson& data) {
        // Other reports pass through the same listener; only one carrying "captura" settles the
        // wait. The path is not compared, so overlapping captures would each take the first such
        // answer.
        if (data.is_object() && data.contains("captura"))
            answered->complete(data);
    });
    const QString path = capturePath(name);
    return waitFrames(4)
        .then(this, [this, path, answered]() -> model::Future<DevJson> {
            // Four frames have passed since the first check, so the show may be gone by now.
            engine::DualWindowSurface* now = dualSurface();
            if (!now || !sendToAudience(*now, {{"t", "capturar"}, {"caminho", windowsUtf8(path)}}))
                answered->complete({{"error", "a janela do público não respondeu"}});
            // The timer is not cancelled when an answer arrives, so this completion can come after
            // another one.
            m_s.waits.delay(kAudienceAnswerMs).whenDone(this, [answered](const model::Future<void>&) {
                answered->complete({{"error", "a janela do público não respondeu"}});
            });
            return answered->future();
        })
        .then(this, [this, listener](DevJson answer) {
            m_s.screens->removeReportListener(*listener);
            return answer;
        })
        .onFailure(this, [this, listener](std::exception_ptr) { m_s.screens->removeReportListener(*listener); });
}

// Starts a show, presses through it and gathers start-up time, memory at three moments and
// press-to-frame times. It ends any running show first, so the first memory reading and the
// stopwatch do not include an earlier one.
model::Future<DevJson> PresenterWindowsDevCommands::measure(const DevParams& p)
{
    PellavoWindow* window = m_s.windowState ? m_s.windowState() : nullptr;
    if (!window || !m_s.presenter)
        return model::Future<DevJson>::ready({{"error", "sem a janela"}});
    auto bench = std::make_shared<Bench>();
    // Any value other than "uma", or none, means two windows.
    bench->mode = devParam(p, "modo") == QStringLiteral("uma") ? QStringLiteral("uma") : QStringLiteral("duas");
    // Out-of-range counts are pulled in rather than refused: 1 becomes 3 and 500 becomes 199.
    bench->changes = int(std::clamp<int64_t>(devInteger(p, "trocas").value_or(29), 3, 199));
    bench->screens = m_s.screens;
    return m_s.presenter->stop()
        .then(this, [this] { return waitFrames(10); })
        .then(this, [this, bench]() -> model::Future<DevJson> {
            PellavoWindow* w = m_s.windowState ? m_s.windowState() : nullptr;
            bench->result["memoriaAntes"] = memory();
            // The preference asked for holds only while the show starts.
            std::optional<PresentationSettingsValues> kept;
            // The values are changed in place with set, not through save as the "preferir" branch
            // does. Without settings nothing is kept and both restores below are skipped.
            if (m_s.settings) {
                kept = m_s.settings->values().value();
                PresentationSettingsValues values = *kept;
                values.audienceDisplay = {};
                if (bench->mode == u"uma")
                    values.audienceDisplay.mode = engine::AudienceDisplayMode::thisScreen;
                (void)m_s.settings->values().set(values);
            }
            bench->stopwatch.start();
            bool started = false;
            try {
                started = w && w->presentActiveTab(false, false);
            } catch (...) {
                // Restored before rethrowing, or a failed start would leave the bench's preference
                // in the user's settings.
                if (kept)
                    (void)m_s.settings->values().set(*kept);
                throw;
            }
            if (kept)
                (void)m_s.settings->values().set(*kept);
            PresenterRun* run = m_s.presenter->run().value();
            if (!started || !run)
                return model::Future<DevJson>::ready({{"error", "a apresentação não abriu (sem aba ativa?)"}});
            bench->slides = run->session().state().slideCount();
            if (m_s.screens) {
                // The screens own this callback, so a strong reference would keep the bench alive
                // and its destructor, which removes the listener, would never run.
                bench->listener = m_s.screens->addReportListener([weak = std::weak_ptr<Bench>(bench)](const DevJson& d) {
                    if (auto alive = weak.lock(); alive && d.is_object() && d.contains("pinturas"))
                        alive->reports.push_back(d);
                });
            }
            // Ends as soon as the surface is ready, even if its status still says preparing; the
            // next poll waits for the status itself. Each has its own 30 second limit.
            return pollUntil([this] {
                engine::DualWindowSurface* s = dualSurface();
                return !s || s->isReady() || s->status().value() != engine::DualStatus::preparing;
            }, 30000)
                .then(this, [this] {
                    return pollUntil([this] {
                        engine::DualWindowSurface* s = dualSurface();
                        return !s || s->status().value() != engine::DualStatus::preparing;
                    }, 30000);
                })
                .then(this, [this, bench]() -> model::Future<DevJson> {
                    engine::DualWindowSurface* s = dualSurface();
                    bench->result["ateFicarProntaMs"] = bench->stopwatch.elapsed();
                    // With no surface left the status reads "single", which fails the two-window
                    // test below but lets the "uma" mode go on.
                    bench->status = s ? engine::statusName(s->status().value()) : QStringLiteral("single");
                    if (bench->mode == u"duas" && bench->status != u"dual") {
                        // Read before the show is stopped, because the surface that knows the
                        // reason belongs to the run.
                        const DevJson loss = s && s->loss() ? DevJson(windowsUtf8(engine::lossName(*s->loss())))
                                                            : DevJson(nullptr);
                        bench->stopListening();
                        return m_s.presenter->stop().then(this, [bench, loss]() -> DevJson {
                            return {{"error", "as duas telas não subiram"},
                                    {"telas", windowsUtf8(bench->status)},
                                    {"caiu", loss}};
                        });
                    }
                    // Lets start-up work die down, so the second memory reading is a baseline for
                    // the presses and not a peak of opening.
                    return m_s.waits.delay(1500)
                        .then(this, [this] { return waitFrames(6); })
                        .then(this, [this, bench] {
                            bench->result["memoriaAoComecar"] = memory();
                            return presses(bench, bench->changes);
                        })
                        .then(this, [this] { return m_s.waits.delay(800); })
                        .then(this, [this] { return waitFrames(4); })
                        .then(this, [this, bench] {
                            bench->result["memoriaDepoisDasTrocas"] = memory();
                            engine::DualWindowSurface* now = dualSurface();
                            // The result of sending is ignored on purpose of the poll below: if
                            // the request does not go out, no report comes, the 5 seconds run out
                            // and the latency entry becomes an error while the memory figures
                            // still stand.
                            if (now)
                                (void)sendToAudience(*now, {{"t", "medir"}});
                            return pollUntil([bench] { return !bench->reports.empty(); }, 5000);
                        })
                        .then(this, [this, bench] {
                            // Only the first report is used, even if several arrived.
                            const DevJson latency = bench->reports.empty()
                                    ? DevJson{{"error", "a janela do público não mandou as medidas"}}
                                    : audienceLatency(bench->presses, bench->reports.front());
                            bench->stopListening();
                            bench->result["daTeclaAoQuadroDoPublico"] = latency;
                            return m_s.presenter->stop();
                        })
                        .then(this, [this] { return waitFrames(10); })
                        .then(this, [this, bench]() -> DevJson {
                            // "trocas" counts the presses recorded, which is lower than the number
                            // asked for when the deck ends early.
                            DevJson out = {{"modo", windowsUtf8(bench->mode)},
                                           {"telas", windowsUtf8(bench->status)},
                                           {"slides", bench->slides},
                                           {"trocas", bench->presses.size()}};
                            for (const char* key : {"ateFicarProntaMs", "memoriaAntes", "memoriaAoComecar",
                                                    "memoriaDepoisDasTrocas", "daTeclaAoQuadroDoPublico"})
                                out[key] = bench->result[key];
                            out["monitores"] = (m_s.screens ? m_s.screens->displays().value() : engine::DisplaySetup{})
                                                   .toJson();
                            return out;
                        });
                });
        });
}

// Presses "next" up to the given number of times by calling itself after each delay, so the event
// loop runs between presses. With 350 ms after each, 29 presses take a little over 10 seconds.
model::Future<void> PresenterWindowsDevCommands::presses(std::shared_ptr<Bench> bench, int left)
{
    PresenterRun* run = m_s.presenter ? m_s.presenter->run().value() : nullptr;
    if (left <= 0 || !run)
        return model::Future<void>::ready();
    engine::PresentationSession& session = run->session();
    const std::optional<QString> before = stateSlideId(session);
    // Taken before the intent is handled, so the measured time includes the presenter's own work
    // on the press.
    const int64_t t = render::FrameClock::monotonicUs();
    session.handle(engine::PresentationIntent::next);
    const std::optional<QString> after = stateSlideId(session);
    // A press that reaches the end or leaves the same slide showing is not recorded and stops the
    // series, since no new slide would appear for the audience to time.
    if (session.state().atEnd || after == before)
        return model::Future<void>::ready();
    // The state this press sent is the newest message the audience was given.
    bench->presses.push_back({t, run->surface().messagesSent()});
    return m_s.waits.delay(350).then(this, [this, bench, left] { return presses(bench, left - 1); });
}

} // namespace pellavo::desktop
