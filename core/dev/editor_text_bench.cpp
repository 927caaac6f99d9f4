#include "core/dev/editor_text_bench.h"

#include "engine/editor/editor_controller.h"
#include "engine/editor/view/slide_editor_area.h"
#include "engine/text_edit/qt_text_input.h"
#include "engine/text_edit/sim_text_engine.h"
#include "engine/text_edit/slide_text_edit_area.h"
#include "engine/text_edit/slide_text_editing.h"
#include "engine/text_edit/text_edit_session.h"
#include "engine/text_edit/typing_frames.h"
#include "engine/viewport/camera_pose.h"
#include "engine/viewport/slide_camera.h"
#include "model/document/change.h"
#include "model/document/document_state.h"
#include "model/document/presentation.h"
#include "model/objects/shape_object.h"
#include "model/style/color.h"
#include "model/text/text_body.h"
#include "render/frames/frame_clock.h"
#include "render/text/body_layout.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QRegularExpression>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <map>

namespace pellavo::core {

using engine::SimTextEngine;
using engine::SlideTextEditArea;
using engine::SlideTextEditSession;
using engine::SlideTextEditing;

namespace {

std::string utf8(const QString& text)
{
    return text.toStdString();
}

double round2(double v)
{
    return double(std::llround(v * 100)) / 100;
}

std::optional<QString> param(const BenchParams& p, const char* key)
{
    const auto it = p.find(QString::fromLatin1(key));
    return it == p.end() ? std::nullopt : std::optional<QString>(it->second);
}

std::optional<int64_t> integerOf(const QString& text)
{
    static const QRegularExpression integer(QStringLiteral("^[+-]?\\d+$"));
    if (!integer.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qlonglong v = text.toLongLong(&ok);
    return ok ? std::optional<int64_t>(v) : std::nullopt;
}

std::optional<int64_t> integerParam(const BenchParams& p, const char* key)
{
    const auto text = param(p, key);
    return text ? integerOf(*text) : std::nullopt;
}

QString withBreaks(const QString& text)
{
    QString out = text;
    return out.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
}

// "#12ABEF" or "12ABEF".
std::optional<int64_t> hexColour(QString value)
{
    if (value.startsWith(QLatin1Char('#')))
        value = value.mid(1);
    static const QRegularExpression six(QStringLiteral("^[0-9A-Fa-f]{6}$"));
    if (!six.match(value).hasMatch())
        return std::nullopt;
    return value.toLongLong(nullptr, 16);
}

QString colourText(const model::Ref<model::ColorValue>& colour)
{
    if (!colour)
        return {};
    if (colour->kind() == model::ColorValue::Kind::fixed)
        return QStringLiteral("%1").arg(static_cast<const model::FixedColor&>(*colour).rgb, 6, 16, QLatin1Char('0')).toUpper();
    return colour->toString();
}

// The spec of "formato" as a text format command; none when not recognised.
std::optional<engine::TextFormatCommand> parseFormat(const QString& spec)
{
    const qsizetype colon = spec.indexOf(QLatin1Char(':'));
    const QString name = colon < 0 ? spec : spec.left(colon);
    const QString value = colon < 0 ? QString() : spec.mid(colon + 1);
    using namespace engine;
    if (name == u"negrito")
        return ToggleRun{RunToggle::bold};
    if (name == u"italico")
        return ToggleRun{RunToggle::italic};
    if (name == u"sublinhado")
        return ToggleRun{RunToggle::underline};
    if (name == u"tachado")
        return ToggleRun{RunToggle::strike};
    if (name == u"maior")
        return StepFontSize{1};
    if (name == u"menor")
        return StepFontSize{-1};
    if (name == u"redefinir")
        return ResetRuns{};
    if (name == u"cor") {
        const auto rgb = hexColour(value);
        if (!rgb)
            return std::nullopt;
        FormatRuns runs;
        runs.props.color = model::FixedColor::make(*rgb);
        return runs;
    }
    if (name == u"tamanho") {
        const auto size = integerOf(value);
        if (!size)
            return std::nullopt;
        FormatRuns runs;
        runs.props.size = int(*size);
        return runs;
    }
    if (name == u"fonte") {
        if (value.isEmpty())
            return std::nullopt;
        FormatRuns runs;
        runs.props.latinFont = model::FontRef(model::NamedFont{value});
        return runs;
    }
    if (name == u"alinhar") {
        static const std::map<QString, model::ParagraphAlign> aligns = {
            {QStringLiteral("esquerda"), model::ParagraphAlign::left},
            {QStringLiteral("centro"), model::ParagraphAlign::center},
            {QStringLiteral("direita"), model::ParagraphAlign::right},
            {QStringLiteral("justificar"), model::ParagraphAlign::justify}};
        const auto it = aligns.find(value);
        if (it == aligns.end())
            return std::nullopt;
        FormatParagraphs paragraphs;
        paragraphs.props.alignment = it->second;
        return paragraphs;
    }
    if (name == u"lista") {
        static const std::map<QString, TextListKind> kinds = {{QStringLiteral("marcadores"), TextListKind::bullets},
                                                              {QStringLiteral("numeros"), TextListKind::numbers},
                                                              {QStringLiteral("nenhuma"), TextListKind::none}};
        const auto it = kinds.find(value);
        if (it == kinds.end())
            return std::nullopt;
        return SetList{it->second};
    }
    if (name == u"nivel") {
        if (value == u"+1")
            return ChangeListLevel{1};
        if (value == u"-1")
            return ChangeListLevel{-1};
        return std::nullopt;
    }
    return std::nullopt;
}

BenchJson formatReport(const engine::TextFormat& format)
{
    const model::RunProps& run = format.run;
    const auto optionalBool = [](const std::optional<bool>& b) { return b ? BenchJson(*b) : BenchJson(nullptr); };
    return {{"alvo", format.enabled},
            {"negrito", optionalBool(run.bold)},
            {"italico", optionalBool(run.italic)},
            {"tamanho", run.size ? BenchJson(*run.size) : BenchJson(nullptr)},
            {"cor", run.color ? BenchJson(utf8(colourText(run.color))) : BenchJson(nullptr)}};
}

BenchJson paragraphsOf(const model::TextBody& body)
{
    BenchJson out = BenchJson::array();
    for (const auto& paragraph : body.paragraphs()) {
        BenchJson runs = BenchJson::array();
        for (const auto& run : paragraph->runs) {
            BenchJson r = {{"texto", utf8(run->text)}};
            if (run->props->bold)
                r["negrito"] = *run->props->bold;
            if (run->props->italic)
                r["italico"] = *run->props->italic;
            if (run->props->size)
                r["tamanho"] = *run->props->size;
            if (run->props->color)
                r["cor"] = utf8(colourText(run->props->color));
            runs.push_back(std::move(r));
        }
        out.push_back({{"nivel", paragraph->props->level}, {"trechos", std::move(runs)}});
    }
    return out;
}

} // namespace

EditorTextBench::EditorTextBench(EditorBench& bench, Delay delay, QObject* parent)
    : QObject(parent), m_bench(bench), m_delay(std::move(delay))
{
    if (!m_delay)
        m_delay = [&bench](int ms) { return bench.delay(ms); };
}

EditorTextBench::~EditorTextBench()
{
    if (const auto session = m_boundSession.lock())
        session->mirror = nullptr;
}

std::shared_ptr<SlideTextEditSession> EditorTextBench::openSession() const
{
    engine::EditorController* controller = m_bench.controller();
    if (!controller)
        return nullptr;
    const auto session = SlideTextEditing::of(*controller).session().value();
    return session && !session->closed() ? session : nullptr;
}

SlideTextEditArea* EditorTextBench::textArea() const
{
    QWidget* context = m_bench.areaContext();
    if (!context)
        return nullptr;
    if (auto* area = dynamic_cast<SlideTextEditArea*>(context))
        return area;
    return context->findChild<SlideTextEditArea*>();
}

int EditorTextBench::keysParam(const BenchParams& p)
{
    return int(std::clamp<int64_t>(integerParam(p, "teclas").value_or(200), 10, 2000));
}

BenchJson EditorTextBench::timingSummary(const std::vector<double>& values)
{
    if (values.empty())
        return {{"n", 0}};
    std::vector<double> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    const double x = double(sorted.size() - 1);
    const auto at = [&sorted, x](double p) { return sorted[size_t(std::llround(p * x))]; };
    double sum = 0;
    for (const double v : sorted)
        sum += v;
    return {{"n", sorted.size()},
            {"p50", round2(at(0.5))},
            {"p90", round2(at(0.9))},
            {"p99", round2(at(0.99))},
            {"max", round2(sorted.back())},
            {"media", round2(sum / double(sorted.size()))}};
}

void EditorTextBench::deliver(SlideTextEditArea* area, SlideTextEditSession& session, int clientId,
                              const QString& method, const QJsonObject& arguments)
{
    // The platform hands a message only to the connection it names.
    if (!area || area->clientId() != clientId || arguments.value(QStringLiteral("client")).toInt(-1) != clientId)
        return;
    if (method == QLatin1String(SimTextEngine::kUpdateWithDeltas)) {
        for (const QJsonValue& value : arguments.value(QStringLiteral("deltas")).toArray()) {
            const engine::TextEditingDelta delta = engine::deltaFromJson(value.toObject());
            const engine::TextEditingState state = session.editingState();
            if (delta.oldText != state.text) {
                // Against a text the session no longer has: the session counts the divergence.
                session.onPlatformDeltas({delta});
                continue;
            }
            const auto event = engine::QtTextInput::eventFor(delta, state);
            QApplication::sendEvent(area, event.get());
        }
    } else if (method == QLatin1String(SimTextEngine::kPerformSelectors)) {
        for (const QJsonValue& value : arguments.value(QStringLiteral("selectors")).toArray())
            session.performSelector(value.toString());
    } else if (method == QLatin1String(SimTextEngine::kPerformAction)) {
        session.onPlatformAction(engine::TextInputAction::newline);
    }
}

bool EditorTextBench::probeClient(int id) const
{
    const auto session = m_boundSession.lock();
    if (!session)
        return false;
    const int before = session->counts().toolbarRequests;
    (void)SlideTextEditArea::requestToolbar(id);
    return session->counts().toolbarRequests > before;
}

model::Future<void> EditorTextBench::waitForConnection(int left)
{
    const auto session = m_boundSession.lock();
    if (left <= 0 || !session || session->inputAttached())
        return model::Future<void>::ready();
    return m_bench.waitFrames(1).then(this, [this, left] { return waitForConnection(left - 1); });
}

model::Future<SimTextEngine*> EditorTextBench::bindKeyboard()
{
    const auto session = openSession();
    if (!session)
        return model::Future<SimTextEngine*>::ready(nullptr);
    if (session != m_boundSession.lock()) {
        if (const auto old = m_boundSession.lock())
            old->mirror = nullptr;
        m_boundSession = session;
        m_clientId.reset();
        std::weak_ptr<SlideTextEditSession> weak = session;
        m_engine = std::make_unique<SimTextEngine>([this, weak](const QString& method, const QJsonObject& arguments) {
            if (const auto s = weak.lock())
                deliver(textArea(), *s, m_engine ? m_engine->clientId : -1, method, arguments);
        });
        SimTextEngine* engine = m_engine.get();
        session->mirror = [engine](const engine::TextEditingState& state) { engine->setEditingState(state); };
        engine->setEditingState(session->editingState());
    }
    return waitForConnection(20).then(this, [this]() -> SimTextEngine* {
        const auto session = m_boundSession.lock();
        if (!session || !session->inputAttached() || !m_engine)
            return nullptr;
        if (!m_clientId || !probeClient(*m_clientId)) {
            m_clientId.reset();
            for (int i = std::max(m_lastClientId - 2, 1); i <= m_lastClientId + 4095; ++i) {
                if (probeClient(i)) {
                    m_clientId = i;
                    m_lastClientId = i;
                    break;
                }
            }
        }
        if (!m_clientId)
            return nullptr;
        m_engine->clientId = *m_clientId;
        return m_engine.get();
    });
}

BenchJson EditorTextBench::stateReport()
{
    engine::EditorController* controller = m_bench.controller();
    if (!controller)
        return {{"aberta", false}};
    SlideTextEditing& text = SlideTextEditing::of(*controller);
    const BenchJson format = formatReport(text.format().value());
    SlideTextEditArea* area = textArea();
    const QWidget* focused = QApplication::focusWidget();
    const std::string focusKind = !area ? "sem área" : focused == area ? "texto" : "outro";
    const auto session = openSession();
    if (!session)
        return {{"editando", nullptr}, {"formato", format}, {"foco", focusKind}};
    BenchJson out = {{"editando", utf8(text.targetId().value_or(QString()))},
                     {"foco", focusKind},
                     {"texto", utf8(session->plainText())},
                     {"selecao", {session->base(), session->extent()}}};
    const int cs = session->composingStart();
    const int ce = session->composingEnd();
    out["composicao"] = cs >= 0 && cs < ce ? BenchJson({cs, ce}) : BenchJson(nullptr);
    out["paragrafos"] = paragraphsOf(*session->currentBody());
    out["formato"] = format;
    const auto geometry = text.boxGeometry();
    const auto transform = text.textTransform();
    if (geometry && geometry->layout && transform) {
        const model::Box caret = geometry->layout->caretBox(session->extent(), session->upstream());
        const model::Vec2 centre{caret.x, caret.y + caret.height / 2};
        const model::Vec2 view = transform->apply(centre);
        const double scale = std::hypot(transform->a, transform->b);
        out["cursorNaTela"] = {{"x", round2(view.x)}, {"y", round2(view.y)}, {"altura", round2(caret.height * scale)}};
        const model::Vec2 slide = geometry->transform.apply(centre);
        out["cursorNoSlide"] = {{"x", round2(slide.x)}, {"y", round2(slide.y)}};
        out["giroNaTela"] = round2(std::atan2(transform->b, transform->a) * 180 / M_PI);
        out["linhas"] = geometry->layout->lines().size();
    } else {
        out["cursorNaTela"] = nullptr;
        out["cursorNoSlide"] = nullptr;
        out["giroNaTela"] = nullptr;
        out["linhas"] = nullptr;
    }
    const SlideTextEditSession::Counts& counts = session->counts();
    out["teclado"] = {{"ligado", session->inputAttached()},
                      {"cliente", m_clientId ? BenchJson(*m_clientId) : BenchJson(nullptr)},
                      {"deltas", counts.updates},
                      {"seletores", counts.selectors},
                      {"acoes", counts.actions},
                      {"divergencias", counts.divergences},
                      {"recusadas", counts.refusals},
                      {"reafirmacoes", counts.resyncs}};
    const bool bound = m_engine && m_boundSession.lock() == session;
    out["textoDoSistema"] = bound ? BenchJson(utf8(m_engine->text())) : BenchJson(nullptr);
    const auto undo = controller->document().lastUndoRecord();
    out["desfazer"] = undo ? BenchJson(utf8(model::editNameText(undo->name))) : BenchJson(nullptr);
    out["naoSalvo"] = !controller->document().changedIds().isEmpty();
    return out;
}

model::Future<BenchJson> EditorTextBench::stateAfter(int frames, BenchJson own)
{
    return m_bench.waitFrames(frames).then(this, [this, own]() mutable {
        for (const auto& [key, value] : stateReport().items())
            own[key] = value;
        return own;
    });
}

model::Future<BenchJson> EditorTextBench::run(const BenchParams& p)
{
    engine::EditorController& controller = m_bench.liveController();
    SlideTextEditing& text = SlideTextEditing::of(controller);
    if (const auto id = param(p, "editar")) {
        std::optional<model::Vec2> at;
        const auto x = param(p, "x");
        const auto y = param(p, "y");
        bool okX = false;
        bool okY = false;
        const double xv = x ? x->toDouble(&okX) : 0;
        const double yv = y ? y->toDouble(&okY) : 0;
        if (okX && okY)
            at = model::Vec2{xv * 12700, yv * 12700};
        const bool all = param(p, "tudo").has_value();
        if (!text.editObject(*id, at, all))
            return stateAfter(0, {{"error", utf8(QStringLiteral("a edição de ") + *id + QStringLiteral(" não abriu"))}});
        return m_bench.waitFrames(3)
            .then(this,
                  [this, okX, all] {
                      if (const auto session = openSession(); session && !okX && !all) {
                          const int end = int(session->plainText().size());
                          session->select(end, end);
                      }
                      return bindKeyboard();
                  })
            .then(this, [this](SimTextEngine*) { return stateReport(); });
    }
    if (param(p, "sair")) {
        text.close(true);
        return stateAfter(3);
    }
    // Parameters of the call itself, which the debugging service adds, do not count.
    BenchParams own = p;
    own.erase(QStringLiteral("isolateId"));
    if (own.empty())
        return model::Future<BenchJson>::ready(stateReport());
    const auto session = openSession();
    if (!session)
        return stateAfter(0, {{"error", "nenhum texto em edição: texto editar=<id>"}});
    if (const auto selection = param(p, "selecao")) {
        const QStringList pieces = selection->split(QLatin1Char(','));
        const int base = int(integerOf(pieces.value(0)).value_or(0));
        const int extent = pieces.size() > 1 ? int(integerOf(pieces[1]).value_or(0)) : base;
        session->select(base, extent);
        return stateAfter(2);
    }
    if (const auto spec = param(p, "formato")) {
        const auto command = parseFormat(*spec);
        if (!command)
            return model::Future<BenchJson>::ready({{"error", utf8(QStringLiteral("formato desconhecido: ") + *spec)}});
        const bool could = text.isActive(*command);
        text.runFormat(*command);
        return stateAfter(2, {{"podia", could}});
    }
    if (param(p, "desfazer") || param(p, "refazer")) {
        const bool undo = param(p, "desfazer").has_value();
        const int n = int(integerOf(*param(p, undo ? "desfazer" : "refazer")).value_or(1));
        for (int i = 0; i < n && !session->closed(); ++i) {
            session->endBurst();
            if (!(undo ? session->undo() : session->redo()))
                break;
        }
        return stateAfter(2);
    }
    if (param(p, "copiar")) {
        (void)session->copy();
        return stateAfter(2);
    }
    if (param(p, "recortar")) {
        (void)session->cut();
        return stateAfter(2);
    }
    return input(p);
}

model::Future<BenchJson> EditorTextBench::input(const BenchParams& p)
{
    return bindKeyboard().then(this, [this, p](SimTextEngine* engine) -> model::Future<BenchJson> {
        if (!engine)
            return stateAfter(0, {{"error", "o teclado não está ligado à sessão (o foco não chegou ao texto?)"}});
        const bool slowly = param(p, "devagar").has_value();
        if (const auto typed = param(p, "digitar")) {
            model::Future<void> chain = model::Future<void>::ready();
            const QString text = withBreaks(*typed);
            for (qsizetype i = 0; i < text.size(); ++i) {
                const qsizetype width = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
                const QString piece = text.mid(i, width);
                i += width - 1;
                chain = chain.then(this, [this, piece, slowly] {
                    if (!m_engine)
                        return model::Future<void>::ready();
                    if (piece == u"\n")
                        m_engine->doCommandBySelector(QStringLiteral("insertNewline:"));
                    else
                        m_engine->insertText(piece);
                    return slowly ? m_bench.waitFrames(1) : model::Future<void>::ready();
                });
            }
            return chain.then(this, [this] { return stateAfter(2); });
        }
        if (const auto dead = param(p, "morta")) {
            const QStringList pieces = dead->split(QLatin1Char(','));
            engine->setMarkedText(pieces[0], int(pieces[0].size()));
            return m_bench.waitFrames(1).then(this, [this, pieces] {
                if (pieces.size() > 1 && m_engine)
                    m_engine->insertText(pieces[1]);
                return stateAfter(2);
            });
        }
        if (const auto composed = param(p, "compor")) {
            model::Future<void> chain = model::Future<void>::ready();
            for (const QString& piece : composed->split(QLatin1Char('|'))) {
                chain = chain.then(this, [this, piece] {
                    if (m_engine)
                        m_engine->setMarkedText(piece, int(piece.size()));
                    return m_bench.waitFrames(1);
                });
            }
            const auto candidate = param(p, "candidato");
            const bool abandon = param(p, "desistir").has_value();
            return chain.then(this, [this, candidate, abandon] {
                if (m_engine && candidate) {
                    m_engine->insertText(*candidate);
                } else if (m_engine && abandon) {
                    m_engine->setMarkedText(QString(), 0);
                    m_engine->unmarkText();
                }
                return stateAfter(2);
            });
        }
        if (const auto candidate = param(p, "candidato")) {
            engine->insertText(*candidate);
            return stateAfter(2);
        }
        if (const auto selector = param(p, "seletor")) {
            const int n = int(integerParam(p, "vezes").value_or(1));
            for (int i = 0; i < n; ++i) {
                engine->doCommandBySelector(*selector);
                engine->flushSelectors();
            }
            return stateAfter(2);
        }
        BenchJson names = BenchJson::array();
        for (const auto& [key, value] : p)
            names.push_back(utf8(key));
        return model::Future<BenchJson>::ready({{"error", "comando de texto desconhecido"}, {"parametros", names}});
    });
}

double EditorTextBench::inkWeight(int r, int g, int b, int a, bool caretMode)
{
    if (caretMode && a > 0)
        return a / 255.0;
    if (a < 250)
        return 0;
    const int hi = std::max({r, g, b});
    const int lo = std::min({r, g, b});
    if (hi - lo > 24 || hi > 235)
        return 0;
    return (255 - (r + g + b) / 3.0) / 255.0;
}

std::optional<double> EditorTextBench::centroid(const std::vector<double>& positions, const std::vector<double>& weights,
                                                const std::vector<double>& candidates, double target)
{
    double w = 0;
    double m = 0;
    for (size_t i = 0; i < positions.size(); ++i) {
        const double p = positions[i];
        const double own = std::abs(p - target);
        bool nearer = false;
        for (const double c : candidates)
            if (c != target && std::abs(p - c) < own) {
                nearer = true;
                break;
            }
        if (nearer)
            continue;
        w += weights[i];
        m += p * weights[i];
    }
    if (w < 0.5)
        return std::nullopt;
    return m / w;
}

struct TypingRun {
    bool warm = true;
    bool previousSwitch = true;
    std::optional<int> rhythm;
    int keys = 0;
    QString target;
    int objects = 0;
    int64_t backdropBefore = 0;
    int64_t activeBefore = 0;
    int lengthBefore = 0;
    int deltasBefore = 0;
    int listener = 0;
    std::map<int64_t, render::FrameTiming> timings;
    std::map<int64_t, int64_t> frameStarts;
    std::vector<std::pair<int64_t, int64_t>> keyFrames; // (key time, frame number)
    QElapsedTimer stopwatch;
    int64_t durationMs = 0;
};

model::Future<BenchJson> EditorTextBench::measureTyping(const BenchParams& p)
{
    engine::EditorController& controller = m_bench.liveController();
    auto run = std::make_shared<TypingRun>();
    run->previousSwitch = engine::TypingFrames::enabled;
    run->warm = param(p, "aquecido") != QStringLiteral("0");
    if (const auto r = integerParam(p, "ritmo"))
        run->rhythm = int(*r);
    run->keys = keysParam(p);
    const auto restore = [run] { engine::TypingFrames::enabled = run->previousSwitch; };
    engine::TypingFrames::enabled = run->warm;
    SlideTextEditing& text = SlideTextEditing::of(controller);
    const model::Presentation& deck = controller.document().current();
    const auto slideId = controller.slideId().value();
    const model::EntityRef container = slideId ? deck[*slideId] : nullptr;
    std::optional<QString> target = param(p, "objeto");
    if (!target)
        target = text.targetId();
    if (container && model::isContainerKind(container->kind())) {
        for (const auto& object : deck.objectsUnder(*container)) {
            ++run->objects;
            const auto shape = model::entityCast<model::ShapeObject>(object);
            if (!target && shape && shape->text() && !shape->base().locked && !shape->base().placeholder)
                target = shape->id();
        }
    }
    if (!target) {
        restore();
        return model::Future<BenchJson>::ready({{"error", "o slide não tem uma caixa de texto"}});
    }
    run->target = *target;
    controller.cameraControl().zoomToFit();
    if (text.targetId() != target && !text.editObject(*target)) {
        restore();
        return model::Future<BenchJson>::ready(
            {{"error", utf8(QStringLiteral("a edição de ") + *target + QStringLiteral(" não abriu"))}});
    }
    m_bench.setMeasuring(true);
    const auto finish = [this, restore] {
        restore();
        m_bench.setMeasuring(false);
    };
    auto done = m_bench.waitFrames(30)
                    .then(this,
                          [this] {
                              if (const auto session = openSession()) {
                                  const int end = int(session->plainText().size());
                                  session->select(end, end);
                              }
                              return bindKeyboard();
                          })
                    .then(this, [this, run](SimTextEngine* engine) -> model::Future<BenchJson> {
                        if (!engine)
                            return model::Future<BenchJson>::ready({{"error", "o teclado não está ligado à sessão"}});
                        const auto session = openSession();
                        const engine::SlideEditorArea* area = m_bench.findAreaState();
                        run->backdropBefore = area ? area->counters().slideRecorded : 0;
                        run->activeBefore = area ? area->counters().activeRecorded : 0;
                        run->lengthBefore = session ? int(session->plainText().size()) : 0;
                        run->deltasBefore = session ? session->counts().updates : 0;
                        run->listener = render::FrameClock::shared().addTimingsListener(
                            [run](const std::vector<render::FrameTiming>& batch) {
                                for (const auto& t : batch)
                                    run->timings.emplace(t.frame, t);
                            });
                        run->stopwatch.start();
                        return typeKeys(run, 0).then(this, [this, run] { return typingReport(run); });
                    });
    done.whenDone(this, [finish, run](const model::Future<BenchJson>&) {
        if (run->listener)
            render::FrameClock::shared().removeTimingsListener(run->listener);
        run->listener = 0;
        finish();
    });
    return done;
}

model::Future<void> EditorTextBench::typeKeys(std::shared_ptr<TypingRun> run, int i)
{
    if (i >= run->keys) {
        run->durationMs = run->stopwatch.elapsed();
        return model::Future<void>::ready();
    }
    const int interval = run->rhythm.value_or(rhythmMs(i));
    return m_delay(interval).then(this, [this, run, i] {
        auto frame = std::make_shared<std::optional<int64_t>>();
        render::FrameClock& clock = render::FrameClock::shared();
        (void)clock.addFrameStartCallback([run, frame, &clock] {
            const int64_t number = clock.framesRun();
            run->frameStarts[number] = render::FrameClock::monotonicUs();
            *frame = number;
        });
        const int64_t keyTime = render::FrameClock::monotonicUs();
        static const QString letters = QStringLiteral("abcdefghij ");
        if (m_engine)
            m_engine->insertText(letters.mid(i % 11, 1));
        model::Promise<void> shown;
        m_bench.nextFrame().whenDone(this, [shown](const model::Future<void>&) mutable { shown.complete(); });
        m_bench.delay(2000).whenDone(this, [shown](const model::Future<void>&) mutable { shown.complete(); });
        return shown.future().then(this, [this, run, i, frame, keyTime] {
            if (*frame)
                run->keyFrames.emplace_back(keyTime, **frame);
            return typeKeys(run, i + 1);
        });
    });
}

model::Future<BenchJson> EditorTextBench::typingReport(std::shared_ptr<TypingRun> run)
{
    return m_bench.waitMs(1500).then(this, [this, run] {
        render::FrameClock::shared().removeTimingsListener(run->listener);
        run->listener = 0;
        engine::TypingFrames::enabled = run->previousSwitch;
        std::vector<int64_t> offsets;
        for (const auto& [number, start] : run->frameStarts)
            if (const auto it = run->timings.find(number); it != run->timings.end())
                offsets.push_back(it->second.buildStartUs - start);
        std::sort(offsets.begin(), offsets.end());
        const int64_t offset = offsets.empty() ? 0 : offsets[offsets.size() / 2];
        const QScreen* screen = QGuiApplication::primaryScreen();
        const double hz = screen ? screen->refreshRate() : 0;
        const double period = 1000000.0 / (hz > 0 ? hz : 60);
        std::vector<double> build, raster, work, syncToEnd, keyToEnd, waitSync;
        int withFrame = 0;
        int first = 0;
        int over16 = 0;
        for (const auto& [key, number] : run->keyFrames) {
            const auto it = run->timings.find(number);
            if (it == run->timings.end())
                continue;
            const render::FrameTiming& t = it->second;
            const double k = double(key + offset);
            ++withFrame;
            const double b = (t.buildFinishUs - t.buildStartUs) / 1000.0;
            const double r = (t.rasterFinishUs - t.rasterStartUs) / 1000.0;
            build.push_back(b);
            raster.push_back(r);
            work.push_back(b + r);
            syncToEnd.push_back((t.rasterFinishUs - t.vsyncStartUs) / 1000.0);
            keyToEnd.push_back((double(t.rasterFinishUs) - k) / 1000.0);
            waitSync.push_back((double(t.vsyncStartUs) - k) / 1000.0);
            first += double(t.vsyncStartUs) - k <= period ? 1 : 0;
            over16 += b + r > 16.6 ? 1 : 0;
        }
        engine::EditorController& controller = m_bench.liveController();
        const auto session = openSession();
        const engine::SlideEditorArea* area = m_bench.findAreaState();
        const engine::SlideCamera& camera = controller.camera();
        const std::optional<double> ratio = m_bench.pixelRatio ? m_bench.pixelRatio() : std::nullopt;
        BenchJson out = {
            {"cenario", "digitar"},
            {"quadrosQuentes", run->warm},
            {"ritmoMs", run->rhythm ? BenchJson(*run->rhythm) : BenchJson("de 31 a 73")},
            {"baralho", m_bench.deckName() ? BenchJson(utf8(*m_bench.deckName())) : BenchJson(nullptr)},
            {"objeto", utf8(run->target)},
            {"objetosNoSlide", run->objects},
            {"teclas", run->keys},
            {"teclasComQuadro", withFrame},
            {"letrasNoDocumento", session ? int(session->plainText().size()) - run->lengthBefore : 0},
            {"deltas", session ? session->counts().updates - run->deltasBefore : 0},
            {"divergencias", session ? session->counts().divergences : 0},
            {"duracaoMs", run->durationMs},
            {"hz", hz},
            {"pixelRatio", ratio ? BenchJson(*ratio) : BenchJson(nullptr)},
            {"janela", {camera.viewportWidth(), camera.viewportHeight()}},
            {"zoom", camera.zoom()},
            {"modo", "release"},
            {"fundoRegravado", area ? area->counters().slideRecorded - run->backdropBefore : 0},
            {"ativaRegravou", area ? area->counters().activeRecorded - run->activeBefore : 0},
            {"construcaoMs", timingSummary(build)},
            {"rasterMs", timingSummary(raster)},
            {"trabalhoDoQuadroMs", timingSummary(work)},
            {"daSincroniaAoFimMs", timingSummary(syncToEnd)},
            {"daTeclaAoFimDoQuadroMs", timingSummary(keyToEnd)},
            {"esperaPelaSincroniaMs", timingSummary(waitSync)},
            {"noPrimeiroQuadro", first},
            {"noPrimeiroQuadroPorCento", withFrame ? BenchJson(round2(100.0 * first / withFrame)) : BenchJson(nullptr)},
            {"acimaDe16ms", over16},
        };
        return out;
    });
}

model::Future<BenchJson> EditorTextBench::measureCaret(const BenchParams& p)
{
    (void)p;
    (void)m_bench.liveController();
    return model::Future<BenchJson>::ready({{"error", "a medida do cursor ainda não está neste build"}});
}

} // namespace pellavo::core
