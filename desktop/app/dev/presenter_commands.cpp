/*
 * Drives and measures a running slide show for the commands present, stage, clock and palco.
 * Actions, keys and pointer input reach the show through its session, the focused widget or a
 * synthetic mouse; some frames then pass and a report of the show, its view and the screen state
 * is built. palco instead stops the current show, opens a sample deck and steps through it while a
 * paint log and a timings listener fill one shared record, which is reduced to percentiles. The
 * steps are chained futures, so the run is looked up again after a wait, not carried across it.
 */
#include "desktop/app/dev/presenter_commands.h"

#include "core/app/editor_parts.h"
#include "core/app/workspace_tab_parts.h"
#include "core/dev/presentation_bench.h"
#include "core/documents/document_session.h"
#include "desktop/app/dev/dev_mode.h"
#include "desktop/app/dev/dev_params.h"
#include "desktop/app/dev/perf/frame_meters.h"
#include "desktop/app/dev/synth_keys.h"
#include "desktop/app/pellavo_window.h"
#include "desktop/app/tab_editor.h"
#include "desktop/features/presenter/desktop_presenter.h"
#include "desktop/features/presenter/presentation_view.h"
#include "desktop/features/slide_panel/slide_panel_controller.h"
#include "desktop/shared/keep_awake.h"
#include "engine/stage/morph_transition.h"
#include "engine/stage/presentation_controller.h"
#include "engine/stage/presentation_keyboard.h"
#include "engine/stage/presentation_session.h"
#include "engine/stage/stage_clock.h"
#include "engine/stage/stage_painter.h"
#include "engine/stage/stage_transitions.h"
#include "model/decks/morph_decks.h"
#include "model/decks/reference_decks.h"
#include "ox_kit/channel/method_channel.h"
#include "ox_kit/theme/ox_theme.h"
#include "render/frames/frame_clock.h"
#include "render/slide/slide_renderer.h"
#include "ux_kit/window/ux_window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QPointingDevice>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <map>

namespace pellavo::desktop {

namespace {

std::string presenterUtf8(const QString& text)
{
    return text.toStdString();
}

// The bounds travel through their own JSON text, so the report has the same fields as that text.
// No window, or a window without bounds, gives null.
DevJson boundsJson(const ux::UxWindow* window)
{
    const std::optional<ux::UxWindowBounds> bounds = window ? window->currentBounds() : std::nullopt;
    if (!bounds)
        return nullptr;
    return DevJson::parse(bounds->toJsonText().toStdString());
}

double firstViewDpr()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->devicePixelRatio() : 1.0;
}

DevJson rectJson(const QRectF& r)
{
    return {r.left(), r.top(), r.width(), r.height()};
}

// Actions that need no argument. "goto", "digit" and "click" are missing here because
// presentAction handles them before it looks in this table.
const std::map<QString, engine::PresentationIntent>& presenterIntents()
{
    using I = engine::PresentationIntent;
    static const std::map<QString, I> table = {
        {"next", I::next},       {"prev", I::previous},   {"confirm", I::confirm},     {"first", I::first},
        {"last", I::last},       {"black", I::black},     {"white", I::white},         {"grid", I::grid},
        {"help", I::help},       {"laser", I::laser},     {"notes", I::notes},         {"swap", I::swap},
        {"timer", I::pauseTimer}, {"timerReset", I::resetTimer}, {"end", I::end},
    };
    return table;
}

// Hands every stage paint to the run's data.
class StagePaintLog final : public engine::StagePaintObserver {
public:
    explicit StagePaintLog(StageBenchData& data) : m_data(data) {}

    void painted(const engine::StageFrame& frame, int64_t frameNumber, bool transition) override
    {
        // A stage paint without a slide cannot be matched to a change, so it leaves no trace.
        if (!frame.slideId)
            return;
        // The instant is read from the monotonic clock, the same one stageChanges uses for the
        // moment of the action; stageBenchReport later shifts both onto the time base of the frame
        // timings.
        m_data.paints.push_back({frameNumber, render::FrameClock::monotonicUs(), *frame.slideId, transition});
        // try_emplace keeps the earliest frame of a slide, so repaints and the later frames of a
        // transition do not move the moment it first appeared.
        m_data.firstFrames.try_emplace(*frame.slideId, frameNumber);
    }

private:
    // A reference, so the record must outlive the log; StageBenchRun holds both and declares the
    // record first.
    StageBenchData& m_data;
};

std::optional<QString> runSlideId(PresenterRun* run)
{
    return run ? run->session().state().currentSlideId() : std::nullopt;
}

} // namespace

// One measurement's state, alive until its report is built.
struct StageBenchRun {
    StageBenchData data;
    StagePaintLog log{data};
    int changes = 40;
    engine::StageTransitionSpec transition;
    int waitMs = 120;
    std::shared_ptr<render::SlideRenderer> renderer;
    // 0 stands for no listener, which lets stopListening run more than once.
    int listener = 0;

    void stopListening()
    {
        if (listener)
            render::FrameClock::shared().removeTimingsListener(listener);
        listener = 0;
    }
    // Covers the paths that drop the run early, so that the shared frame clock keeps no listener
    // of a finished measurement.
    ~StageBenchRun() { stopListening(); }
};

// Finds a key by its exact lower-case name; an unknown name gives none and lets presentKey try the
// general table. The third value is the text the key types, absent for keys that type nothing.
std::optional<PresenterKey> presenterKey(const QString& name)
{
    static const std::map<QString, PresenterKey> table = [] {
        std::map<QString, PresenterKey> t = {
            {"right", {Qt::Key_Right, 0x0007004F, std::nullopt}},
            {"left", {Qt::Key_Left, 0x00070050, std::nullopt}},
            {"up", {Qt::Key_Up, 0x00070052, std::nullopt}},
            {"down", {Qt::Key_Down, 0x00070051, std::nullopt}},
            {"space", {Qt::Key_Space, 0x0007002C, QStringLiteral(" ")}},
            {"pagedown", {Qt::Key_PageDown, 0x0007004E, std::nullopt}},
            {"pageup", {Qt::Key_PageUp, 0x0007004B, std::nullopt}},
            {"home", {Qt::Key_Home, 0x0007004A, std::nullopt}},
            {"end", {Qt::Key_End, 0x0007004D, std::nullopt}},
            {"backspace", {Qt::Key_Backspace, 0x0007002A, std::nullopt}},
            {"period", {Qt::Key_Period, 0x00070037, QStringLiteral(".")}},
            {"slash", {Qt::Key_Slash, 0x00070038, QStringLiteral("/")}},
        };
        for (int d = 0; d <= 9; ++d) {
            // The physical codes of the digits run from 1 to 9 and put 0 last: 1 is 0x0007001E, 3
            // is 0x00070020, 9 is 0x00070026 and 0 is 0x00070027.
            const uint32_t physical = d == 0 ? 0x00070027 : uint32_t(0x0007001E + (d - 1));
            t[QString::number(d)] = {Qt::Key_0 + d, physical, QString::number(d)};
        }
        return t;
    }();
    auto it = table.find(name);
    return it == table.end() ? std::nullopt : std::optional<PresenterKey>(it->second);
}

// The text a key types with shift held. Three signs have a fixed partner and the rest is
// upper-cased, so "a" becomes "A" while a digit or a space stays as it is. A key without text
// stays without text.
std::optional<QString> presenterKeyCharacter(const std::optional<QString>& character, bool shift)
{
    if (!character || !shift)
        return character;
    if (*character == u"/")
        return QStringLiteral("?");
    if (*character == u".")
        return QStringLiteral(">");
    if (*character == u",")
        return QStringLiteral("<");
    return character->toUpper();
}

// Adds the modifiers held through SynthKeys to the pointer event, so a click made while a
// synthetic modifier is down carries it. Types other than press and release count as a move
// without a button.
void dispatchPointer(DevMouse& device, QEvent::Type type, QPointF global, Qt::MouseButton button)
{
    switch (type) {
    case QEvent::MouseButtonPress: (void)device.press(global, button, SynthKeys::modifiers()); break;
    case QEvent::MouseButtonRelease: device.release(global, button, SynthKeys::modifiers()); break;
    default: device.move(global, Qt::NoButton, SynthKeys::modifiers()); break;
    }
}

ProofPointer::ProofPointer(std::function<QWidget*()> window)
    : m_window(std::move(window)),
      m_device(std::make_unique<DevMouse>(QStringLiteral("pellavo-prova-apresentacao"), kDevice, true))
{
}

ProofPointer::~ProofPointer() = default;

QWidget* ProofPointer::lastTarget() const
{
    return m_device->target();
}

// Takes a position relative to the window and gives the screen position; with no window the
// position passes through unchanged.
QPointF ProofPointer::global(QPointF position) const
{
    QWidget* w = m_window ? m_window() : nullptr;
    return w ? QPointF(w->mapToGlobal(position)) : position;
}

void ProofPointer::moveTo(QPointF position)
{
    if (!m_added) {
        // The pointer comes into the window where it first moves.
        m_added = true;
        // The enter event is sent by hand, once, before the first move. With no widget under the
        // point it is skipped and not tried again, since the flag is already set.
        if (QWidget* under = QApplication::widgetAt(global(position).toPoint())) {
            QEnterEvent enter(under->mapFromGlobal(global(position)), position, global(position), m_device->device());
            QApplication::sendEvent(under, &enter);
        }
    }
    dispatchPointer(*m_device, QEvent::MouseMove, global(position), Qt::NoButton);
    // Kept because release takes no position: it lets go where the pointer last moved or pressed.
    m_last = position;
}

void ProofPointer::press(QPointF position)
{
    ++m_number;
    dispatchPointer(*m_device, QEvent::MouseButtonPress, global(position), Qt::LeftButton);
    m_last = position;
}

void ProofPointer::release()
{
    dispatchPointer(*m_device, QEvent::MouseButtonRelease, global(m_last), Qt::LeftButton);
}

PresenterDevCommands::PresenterDevCommands(Services services, std::unique_ptr<ProofPointer> pointer, QObject* parent)
    : QObject(parent), m_s(std::move(services)), m_pointer(std::move(pointer))
{
    // Works on m_s, not on the parameter, which has already been moved from.
    devPrepareGroup(m_s.waits, this, m_s.windowState, m_s.measures);
}

PresenterDevCommands::~PresenterDevCommands() = default;

bool PresenterDevCommands::registerInto(DevRegistry& registry)
{
    return devRegisterTable<PresenterDevCommands>(registry, this, {
        {"present", &PresenterDevCommands::present},
        {"stage", &PresenterDevCommands::stage},
        {"clock", &PresenterDevCommands::clock},
        {"palco", &PresenterDevCommands::palco},
    });
}

model::Future<void> PresenterDevCommands::waitFrames(int n)
{
    return devWaitFrames(m_s.waits, this, n);
}

// The slide's rectangle in coordinates of the view's window, the same ones ProofPointer takes, so
// its centre can be clicked directly. None while no presentation view exists.
std::optional<QRectF> PresenterDevCommands::slideRect() const
{
    PellavoWindow* w = m_s.windowState ? m_s.windowState() : nullptr;
    PresentationView* view = w ? w->presentationView() : nullptr;
    if (!view)
        return std::nullopt;
    return view->stageRect().translated(QPointF(view->mapTo(view->window(), QPoint())));
}

// Builds the report from what can be read at once; the system's own answer about keeping awake
// needs a channel call, so the caller passes it in. Services that are absent turn into null or
// false, so the report also works with no show running.
DevJson PresenterDevCommands::reportWithout(const DevJson& systemAwake) const
{
    PresenterRun* run = m_s.presenter ? m_s.presenter->run().value() : nullptr;
    DevJson out = {{"apresentando", run != nullptr}};
    if (run) {
        engine::PresentationSession& session = run->session();
        out["estado"] = session.state().toMap(run->clock().now());
        out["arranjo"] = run->surface().arrangement().value() == engine::PresentationArrangement::presenter
                ? "presenter"
                : "audience";
        out["telaCheiaPelaApresentacao"] = run->surface().enteredFullScreen();
        DevJson problems = DevJson::array();
        for (const QString& p : session.problems())
            problems.push_back(presenterUtf8(p));
        out["problemas"] = std::move(problems);
        // Tells a driver whether the clock command can move time: that command makes the same cast
        // and refuses when it fails.
        out["relogioManual"] = dynamic_cast<engine::ManualStageClock*>(&run->clock()) != nullptr;
    }
    out["portaTelaCheia"] = m_s.port ? m_s.port->isFullScreen() : false;
    if (m_s.proofWindow) {
        const auto& size = m_s.proofWindow->coverSize();
        out["janelaDeProva"] = {{"cobriu", m_s.proofWindow->covers()},
                                {"voltou", m_s.proofWindow->restores()},
                                {"tamanho", size ? DevJson({size->width(), size->height()}) : DevJson(nullptr)}};
    }
    out["telaCheiaDoSistema"] = m_s.window ? DevJson(m_s.window->isFullScreen()) : DevJson(nullptr);
    out["telaAcordada"] = m_s.keepAwake ? m_s.keepAwake->held() : false;
    out["telaAcordadaNoSistema"] = systemAwake;
    PellavoWindow* w = m_s.windowState ? m_s.windowState() : nullptr;
    PresentationView* view = w ? w->presentationView() : nullptr;
    if (view) {
        QWidget* focused = QApplication::focusWidget();
        out["vista"] = {{"controles", view->controlsVisible()},
                        {"ponteiroEscondido", view->cursor().shape() == Qt::BlankCursor},
                        {"slide", rectJson(slideRect().value_or(QRectF()))},
                        {"foco", focused && (focused == view || view->isAncestorOf(focused))}};
    } else {
        out["vista"] = nullptr;
    }
    TabEditor* tab = m_s.activeEditor ? m_s.activeEditor() : nullptr;
    out["focoNaAreaDeEdicao"] = tab ? DevJson(tab->parts().editorFocus->hasFocus()) : DevJson(nullptr);
    out["focoDaJanela"] = nullptr;
    out["dpr"] = firstViewDpr();
    out["janela"] = boundsJson(m_s.window);
    return out;
}

model::Future<DevJson> PresenterDevCommands::stageReport()
{
    // Without a runner there is no system to ask, so the report is ready at once with null for
    // that field.
    if (!m_s.runner)
        return model::Future<DevJson>::ready(reportWithout(nullptr));
    return ox::MethodChannel(QStringLiteral("pellavo/presentation"), m_s.runner)
        .invokeMethod(this, QStringLiteral("keepAwakeState"))
        .then(this, [this](const QVariant& answer) {
            // A refused call fails the future; an answer that is no flag reads as none.
            return reportWithout(answer.typeId() == QMetaType::Bool ? DevJson(answer.toBool()) : DevJson(nullptr));
        });
}

// Waits so that the effect of a command can reach the screen before it is reported, then merges
// the report into the caller's own fields. On a shared key the report's value wins.
model::Future<DevJson> PresenterDevCommands::reportAfter(int frames, DevJson head)
{
    return waitFrames(frames).then(this, [this] { return stageReport(); }).then(this, [head](DevJson report) mutable {
        head.update(report);
        return head;
    });
}

model::Future<DevJson> PresenterDevCommands::stage(const DevParams&)
{
    return stageReport();
}

model::Future<DevJson> PresenterDevCommands::clock(const DevParams& p)
{
    PresenterRun* run = m_s.presenter ? m_s.presenter->run().value() : nullptr;
    auto* manual = run ? dynamic_cast<engine::ManualStageClock*>(&run->clock()) : nullptr;
    if (!manual)
        return model::Future<DevJson>::ready(
            {{"error", "o relógio não é o manual (falta PELLAVO_CLOCK=manual) ou não há apresentação"}});
    // Milliseconds become microseconds; without "ms" the step is 16, so 16000 microseconds.
    manual->advance(std::chrono::microseconds(devInteger(p, "ms").value_or(16) * 1000));
    return waitFrames(3).then(this, [this] { return stageReport(); });
}

// One kind of request per call, tested in this order: preparing the bench, a key, the pointer,
// then a named action. A call with both "tecla" and "clique" therefore sends just the key.
model::Future<DevJson> PresenterDevCommands::present(const DevParams& p)
{
    if (devHas(p, "preparar"))
        return prepareBench();
    if (const std::optional<QString> chord = devParam(p, "tecla"))
        return presentKey(*chord);
    if (devHas(p, "mover") || devHas(p, "clique"))
        return presentPointer(p);
    return presentAction(p);
}

model::Future<DevJson> PresenterDevCommands::presentAction(const DevParams& p)
{
    const QString action = devParam(p, "acao").value_or(QString());
    // The opening actions come before the check for a run, since they are the ones that work
    // without one.
    if (action == u"start" || action == u"current" || action == u"presenter") {
        PellavoWindow* w = m_s.windowState ? m_s.windowState() : nullptr;
        if (!w)
            return model::Future<DevJson>::ready({{"error", "sem a janela"}});
        (void)w->presentActiveTab(action != u"start", action == u"presenter");
        // Twice the frames of the other actions, as the view has first to be opened.
        // presentActiveTab got false, false for "start", true, false for "current" and true, true
        // for "presenter".
        return reportAfter(12);
    }
    PresenterRun* run = m_s.presenter ? m_s.presenter->run().value() : nullptr;
    if (!run) {
        // The refusal still carries the full report, so the driver can see the state in which the
        // action was turned down.
        return stageReport().then(this, [](DevJson report) {
            DevJson refused = {{"error", "sem apresentação"}};
            refused.update(report);
            return refused;
        });
    }
    engine::PresentationSession& session = run->session();
    if (action == u"goto") {
        // The 64-bit parameter is clamped before the cast, so a huge number ends at the limit of
        // int and does not wrap. A missing "n" counts as 0.
        session.controller().goToNumber(int(std::clamp<int64_t>(devInteger(p, "n").value_or(0), INT_MIN, INT_MAX)));
    } else if (action == u"digit") {
        // A missing or unreadable digit is still passed on, as no value, and the session decides
        // what to do with it.
        const std::optional<int64_t> d = devInteger(p, "d");
        session.handle(engine::PresentationIntent::digit,
                       d ? std::optional<int>(int(std::clamp<int64_t>(*d, INT_MIN, INT_MAX))) : std::nullopt);
    } else if (action == u"click") {
        session.click();
    } else if (auto it = presenterIntents().find(action); it != presenterIntents().end()) {
        session.handle(it->second);
    } else {
        return model::Future<DevJson>::ready({{"error", "ação desconhecida: " + presenterUtf8(action)}});
    }
    return reportAfter(6);
}

// Moves the pointer, and clicks as well when "clique" is given. Positions are relative to the
// window, and the reply names the point used under "em".
model::Future<DevJson> PresenterDevCommands::presentPointer(const DevParams& p)
{
    // Without a view the rectangle is empty and its centre is 0, 0.
    const QRectF rect = slideRect().value_or(QRectF());
    auto coordinate = [&p](const char* key, double centre) {
        const std::optional<QString> text = devParam(p, key);
        // An absent coordinate, "meio" and an unreadable number all mean the centre: a slide at 0,
        // 0 of 1280 by 720 gives 640, 360. The two axes are decided separately.
        if (!text || *text == u"meio")
            return centre;
        return devReal(p, key).value_or(centre);
    };
    const QPointF at(coordinate("x", rect.center().x()), coordinate("y", rect.center().y()));
    m_pointer->moveTo(at);
    model::Future<void> clicked = model::Future<void>::ready();
    if (devHas(p, "clique")) {
        // A frame passes between move and press, so the view can react to the pointer's arrival
        // before the click; press and release then follow without a gap.
        clicked = waitFrames(1).then(this, [this, at] {
            m_pointer->press(at);
            m_pointer->release();
        });
    }
    return clicked.then(this, [this, at] { return reportAfter(6, {{"em", {at.x(), at.y()}}}); });
}

// Sends a chord such as "shift+slash": the last piece is the key and the pieces before it are held
// down around it. In this example the key code stays that of the slash while the text becomes "?".
model::Future<DevJson> PresenterDevCommands::presentKey(const QString& chord)
{
    const QStringList pieces = chord.split(QLatin1Char('+'));
    // split returns at least one piece, even for an empty text, so last is valid here.
    const QString keyName = pieces.last();
    std::optional<PresenterKey> key = presenterKey(keyName);
    if (!key) {
        // Second choice, for keys that the presenter's table does not name.
        const auto& named = SynthKeys::named();
        auto it = named.find(keyName);
        if (it == named.end())
            return model::Future<DevJson>::ready({{"error", "tecla desconhecida: " + presenterUtf8(keyName)}});
        key = PresenterKey{it->second.qtKey, it->second.physical, it->second.character};
    }
    std::vector<QString> held;
    // Releases in the reverse order of pressing, as fingers leave a chord. Clearing the list makes
    // a second call do nothing.
    auto releaseHeld = [&held] {
        for (auto it = held.rbegin(); it != held.rend(); ++it)
            (void)SynthKeys::send(*it, false);
        held.clear();
    };
    bool shift = false;
    bool handled = false;
    // A throw while the modifiers are down must not leave them pressed: SynthKeys would go on
    // reporting them to later commands.
    try {
        for (qsizetype i = 0; i + 1 < pieces.size(); ++i) {
            (void)SynthKeys::send(pieces[i], true);
            // Listed after the send, so a modifier whose press threw is not released.
            held.push_back(pieces[i]);
            shift = shift || pieces[i] == u"shift";
        }
        const std::optional<QString> character = presenterKeyCharacter(key->character, shift);
        QKeyEvent down(QEvent::KeyPress, key->qtKey, SynthKeys::modifiers(), key->physical, quint32(key->qtKey),
                       quint32(SynthKeys::modifiers()), character.value_or(QString()));
        // The reply's "atendida" comes from the press alone; the result of the release is dropped.
        handled = dispatchToFocus(down);
        QKeyEvent up(QEvent::KeyRelease, key->qtKey, SynthKeys::modifiers(), key->physical, quint32(key->qtKey),
                     quint32(SynthKeys::modifiers()), QString());
        (void)dispatchToFocus(up);
    } catch (...) {
        releaseHeld();
        throw;
    }
    // The modifiers are up again before the frames of the report are waited for.
    releaseHeld();
    return reportAfter(6, {{"tecla", presenterUtf8(chord)}, {"atendida", handled ? "handled" : "ignored"}});
}

model::Future<DevJson> PresenterDevCommands::prepareBench()
{
    TabEditor* tab = m_s.activeEditor ? m_s.activeEditor() : nullptr;
    if (!tab)
        return model::Future<DevJson>::ready({{"error", "sem aba ativa com documento"}});
    const int slides = core::PresentationBench::prepare(tab->session().state());
    return waitFrames(6).then(this, [this, slides]() -> DevJson {
        // Looked up anew, since the active tab may have changed or closed during the six frames.
        TabEditor* now = m_s.activeEditor ? m_s.activeEditor() : nullptr;
        const std::optional<QString> current = now ? now->slides().currentSlideId() : std::nullopt;
        return {{"slides", slides}, {"atual", current ? DevJson(presenterUtf8(*current)) : DevJson(nullptr)}};
    });
}

// Runs a measurement and writes its report to the configured folder. It is refused unless this run
// measures.
model::Future<DevJson> PresenterDevCommands::palco(const DevParams& p)
{
    if (!devHas(p, "medir"))
        return model::Future<DevJson>::ready({{"error", "palco medir cenario=troca|esmaecer"}});
    if (!m_s.measures())
        return model::Future<DevJson>::ready(devBenchRefusal());
    return measureStage(p).then(this, [this](DevJson result) {
        // A failed measurement is answered directly and writes no report.
        if (result.contains("error"))
            return result;
        // The name comes from the result, so it shows the scenario and deck really used:
        // "palco_troca_tipico" when neither was given.
        const QString stem = QStringLiteral("palco_") + QString::fromStdString(result["cenario"].get<std::string>())
                + QLatin1Char('_') + QString::fromStdString(result["baralho"].get<std::string>());
        return devWriteBenchReport(m_s.config.folder, stem, std::move(result));
    });
}

// Number of slide changes to measure: 40 when absent, otherwise held to 3..199, so 1 becomes 3 and
// 500 becomes 199.
int stageBenchChanges(const DevParams& p)
{
    return int(std::clamp<int64_t>(devInteger(p, "trocas").value_or(40), 3, 199));
}

// Sets up one measurement and chains its phases: stop the current show, open the sample deck, let
// it settle, step through it, collect, stop, report. The shared run object travels through the
// lambdas, which keep it alive from one phase to the next.
model::Future<DevJson> PresenterDevCommands::measureStage(const DevParams& p)
{
    auto m = std::make_shared<StageBenchRun>();
    const QString scenario = devParam(p, "cenario").value_or(QString());
    // An unknown or missing scenario falls back to "troca", the change without a transition.
    m->data.scenario = scenario == u"esmaecer" || scenario == u"empurrar" || scenario == u"morph"
            ? scenario
            : QStringLiteral("troca");
    // The morph scenario brings its own deck, so "baralho" has no effect there.
    if (m->data.scenario == u"morph")
        m->data.deck = QStringLiteral("morph");
    else
        m->data.deck = devParam(p, "baralho") == QStringLiteral("grande") ? QStringLiteral("grande")
                                                                          : QStringLiteral("tipico");
    m->changes = stageBenchChanges(p);
    using std::chrono::milliseconds;
    if (m->data.scenario == u"esmaecer")
        m->transition = {QStringLiteral("fade"), std::nullopt, milliseconds(750)};
    else if (m->data.scenario == u"empurrar")
        m->transition = {QStringLiteral("push"), QStringLiteral("left"), milliseconds(750)};
    else if (m->data.scenario == u"morph")
        m->transition = {QStringLiteral("morph"), std::nullopt, milliseconds(1000)};
    // The pause after each change outlasts the transition by 150 ms, so one does not run into the
    // next: 750 ms gives 900, 1000 ms gives 1150. A plain change has no transition and waits 120.
    m->waitMs = m->data.scenario == u"troca"
            ? 120
            : int(std::chrono::duration_cast<milliseconds>(m->transition.duration).count()) + 150;

    model::Future<void> stopped = m_s.presenter ? m_s.presenter->stop() : model::Future<void>::ready();
    return stopped.then(this, [this] { return waitFrames(10); })
        .then(this, [this, m]() -> model::Future<DevJson> {
            // A walk of n changes shows n + 1 slides, hence 41 for 40 changes.
            const model::Presentation deck = m->data.scenario == u"morph"
                    ? model::MorphDecks::sampleDeck(m->changes + 1)
                    : model::benchDeck(m->data.deck == u"grande" ? QStringLiteral("trinta") : QStringLiteral("tipico"))
                          .first;
            // The show receives the renderer by reference and the log by bare pointer; both live
            // in the run object, which must therefore outlast the show.
            m->renderer = core::EditorParts::renderer();
            PellavoWindow* w = m_s.windowState ? m_s.windowState() : nullptr;
            ShowRequest show;
            show.observer = &m->log;
            const engine::StageTransitionSpec spec = m->transition;
            // The same transition for every pair of slides, whatever the deck itself asks for.
            show.transitions = [spec](const model::Presentation&, const QString&, const QString&) { return spec; };
            const ox::OxTargetPlatform platform =
                w ? ox::targetPlatformOf(w, false) : ox::OxTargetPlatform::linuxDesktop;
            PresenterRun* run =
                m_s.presenter ? m_s.presenter->startShow(*m->renderer, platform, deck, std::move(show)) : nullptr;
            if (!run)
                return model::Future<DevJson>::ready({{"error", "a apresentação não abriu"}});
            // The listener holds a weak pointer. A strong one would let the frame clock keep the
            // run alive, and its destructor, which removes the listener, would not be reached.
            m->listener = render::FrameClock::shared().addTimingsListener(
                [weak = std::weak_ptr<StageBenchRun>(m)](const std::vector<render::FrameTiming>& batch) {
                    if (auto alive = weak.lock())
                        alive->data.timings.insert(alive->data.timings.end(), batch.begin(), batch.end());
                });
            // Time for the show to open before the first change. The listener is already on, so
            // frames of the opening do count in the totals over all frames, though not in the
            // figures per change.
            return m_s.waits.delay(800)
                .then(this, [this] { return waitFrames(10); })
                .then(this, [this, m] { return stageChanges(m, 0, m->changes); })
                .then(this, [this] { return m_s.waits.delay(1500); })
                .then(this, [this] { return waitFrames(4); })
                .onFailure(this, [m](std::exception_ptr) { m->stopListening(); })
                .then(this, [this, m] {
                    // Stops before the show closes, so the closing frames are not measured. The
                    // 1500 ms before this let late batches of timings arrive.
                    m->stopListening();
                    PresenterRun* now = m_s.presenter ? m_s.presenter->run().value() : nullptr;
                    // The counters belong to the run's own painter, so they have to be read before
                    // stop ends the run.
                    if (now && m->data.scenario == u"morph") {
                        const auto& painter = now->assembly().transitions().lookup(QStringLiteral("morph"));
                        if (auto morph = std::dynamic_pointer_cast<const engine::MorphTransition>(painter))
                            m->data.morph =
                                DevJson{{"preparadas", morph->prepared() + morph->adopted()}, {"reservas", morph->fallbacks()}};
                    }
                    // Read while the show is still open; after stop there may be no view left to
                    // measure.
                    const std::optional<QRectF> rect = slideRect();
                    DevJson proofSize = nullptr;
                    if (m_s.proofWindow && m_s.proofWindow->coverSize())
                        proofSize = {m_s.proofWindow->coverSize()->width(), m_s.proofWindow->coverSize()->height()};
                    m->data.view = {{"slide", rect ? rectJson(*rect) : DevJson(nullptr)},
                                    {"dpr", firstViewDpr()},
                                    {"janela", boundsJson(m_s.window)},
                                    {"janelaDeProva", proofSize}};
                    return m_s.presenter->stop();
                })
                .then(this, [this] { return waitFrames(6); })
                .then(this, [m] { return stageBenchReport(m->data); });
        });
}

// One change per call, followed by a call for the next. It ends early, without an error, when the
// show is gone or the slide stays the same, as at the end of the deck; the report then counts
// fewer changes than were asked for.
model::Future<void> PresenterDevCommands::stageChanges(std::shared_ptr<StageBenchRun> m, int done, int count)
{
    if (done >= count)
        return model::Future<void>::ready();
    PresenterRun* run = m_s.presenter ? m_s.presenter->run().value() : nullptr;
    const std::optional<QString> before = runSlideId(run);
    // Taken before the intent is handled, so the session's own work is part of the measured delay.
    const int64_t t = render::FrameClock::monotonicUs();
    if (run)
        run->session().handle(engine::PresentationIntent::next);
    const std::optional<QString> after = runSlideId(m_s.presenter ? m_s.presenter->run().value() : nullptr);
    if (!after || after == before)
        return model::Future<void>::ready();
    m->data.changes.emplace_back(t, *after);
    const QString shown = *after;
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    // First the slide has to be painted, then the pause runs. Starting the pause at the action
    // would cut into the transition when the first paint is slow.
    return pollShown(m, shown, started)
        .then(this, [this, m] { return m_s.waits.delay(m->waitMs); })
        .then(this, [this, m, done, count] { return stageChanges(m, done + 1, count); });
}

// Running out of time is no failure: the change stays in the record and the chain goes on. If no
// paint ever shows the slide, the report counts it under "trocasSemQuadro".
model::Future<void> PresenterDevCommands::pollShown(std::shared_ptr<StageBenchRun> m, QString slideId,
                                                    std::shared_ptr<QElapsedTimer> started)
{
    // Until a paint showed the slide, looking every 4 ms, for at most 2 s.
    if (m->data.firstFrames.count(slideId) || started->nsecsElapsed() >= 2000000000LL)
        return model::Future<void>::ready();
    return m_s.waits.delay(4).then(this, [this, m, slideId, started] { return pollShown(m, slideId, started); });
}

// Turns the raw record into figures. Paints and changes carry instants of one clock and the frame
// timings may use another, so the two are first aligned, then each change is followed to the first
// frame that showed its slide.
DevJson stageBenchReport(const StageBenchData& data)
{
    std::map<int64_t, render::FrameTiming> byFrame;
    for (const render::FrameTiming& t : data.timings)
        byFrame[t.frame] = t;
    std::vector<int64_t> offsets;
    for (const StageBenchData::Paint& paint : data.paints) {
        if (auto it = byFrame.find(paint.frame); it != byFrame.end())
            offsets.push_back(it->second.buildStartUs - paint.atUs);
    }
    std::sort(offsets.begin(), offsets.end());
    // The median resists a few odd frames; with an even count it is the upper of the two middle
    // values, and with no match the shift is 0. A paint at 1000 in a frame whose build began at
    // 5200 gives 4200.
    const int64_t offset = offsets.empty() ? 0 : offsets[offsets.size() / 2];
    std::vector<double> toFrameEnd;
    std::vector<double> toSync;
    for (const auto& [t, slide] : data.changes) {
        auto first = data.firstFrames.find(slide);
        // A change whose slide was not painted, or whose frame has no timing, gives no sample and
        // shows up as the difference in "trocasSemQuadro": 40 changes with 38 samples give 2.
        if (first == data.firstFrames.end())
            continue;
        auto timing = byFrame.find(first->second);
        if (timing == byFrame.end())
            continue;
        // With a shift of 4200, an action at 900 lies at 5100 on the frames' clock; raster
        // finished at 21100 then gives 16.0 ms.
        toFrameEnd.push_back(double(timing->second.rasterFinishUs - (t + offset)) / 1000.0);
        toSync.push_back(double(timing->second.vsyncStartUs - (t + offset)) / 1000.0);
    }
    std::vector<int64_t> transitionFrames;
    for (const StageBenchData::Paint& paint : data.paints) {
        // A frame may hold several paints, so each frame is listed once. Requiring a timing here
        // is what lets the at call further down find each frame.
        if (paint.transition && byFrame.count(paint.frame)
            && std::find(transitionFrames.begin(), transitionFrames.end(), paint.frame) == transitionFrames.end())
            transitionFrames.push_back(paint.frame);
    }
    auto workMs = [](const render::FrameTiming& t) { return double(workTimeUs(t)) / 1000.0; };
    auto wholeMs = [](const render::FrameTiming& t) { return double(wholeFrameUs(t)) / 1000.0; };
    std::vector<double> work;
    std::vector<double> whole;
    int over16 = 0;
    int over50 = 0;
    for (const render::FrameTiming& t : data.timings) {
        work.push_back(workMs(t));
        whole.push_back(wholeMs(t));
        // The limits are strict and overlap: a frame of 60 ms counts in both, one of exactly 16.6
        // in neither.
        over16 += workMs(t) > 16.6 ? 1 : 0;
        over50 += workMs(t) > 50.0 ? 1 : 0;
    }
    DevJson out = {{"cenario", presenterUtf8(data.scenario)}, {"baralho", presenterUtf8(data.deck)}};
    if (data.morph)
        out["morph"] = *data.morph;
    out["trocas"] = data.changes.size();
    out["vista"] = data.view;
    out["daAcaoAoFimDoQuadroMs"] = percentileSummary(toFrameEnd);
    out["esperaPelaSincroniaMs"] = percentileSummary(toSync);
    out["trocasSemQuadro"] = int(data.changes.size()) - int(toFrameEnd.size());
    out["quadrosMedidos"] = data.timings.size();
    out["construcaoMaisRasterMs"] = percentileSummary(work);
    out["quadroInteiroMs"] = percentileSummary(whole);
    // A plain change has no transition, so these keys are left out there, not reported as zero.
    if (data.scenario != u"troca") {
        std::vector<double> tWork;
        std::vector<double> tWhole;
        int tOver50 = 0;
        for (int64_t frame : transitionFrames) {
            const render::FrameTiming& t = byFrame.at(frame);
            tWork.push_back(workMs(t));
            tWhole.push_back(wholeMs(t));
            tOver50 += workMs(t) > 50.0 ? 1 : 0;
        }
        out["quadrosDaTransicao"] = transitionFrames.size();
        out["transicaoConstrucaoMaisRasterMs"] = percentileSummary(tWork);
        out["transicaoQuadroInteiroMs"] = percentileSummary(tWhole);
        out["transicaoAcimaDe50ms"] = tOver50;
    }
    out["acimaDe16ms"] = over16;
    out["acimaDe50ms"] = over50;
    return out;
}

} // namespace pellavo::desktop
