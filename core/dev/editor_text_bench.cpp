/*
 * Runs text editing commands against the slide editor of an EditorBench and answers in JSON,
 * driving typing through a simulated platform text engine instead of real keystrokes. A command
 * goes through run, which picks the branch by parameter name; typing and composition go on to
 * input, where bindKeyboard ties a SimTextEngine to the open session and finds the id of its input
 * connection. The engine's messages come back through deliver to the edit area or session, while
 * the session mirrors its text into the engine, so both must hold the same text. After most
 * commands a few frames pass before stateReport reads the result. Two longer runs, measureTyping
 * and measureCaret, mark the bench as measuring, keep their progress in a shared run object and
 * clear the mark when they succeed or fail.
 */
#include "core/dev/editor_text_bench.h"

#include "core/dev/bench_values.h"

#include "core/app/slide_editor_host.h"
#include "core/shortcuts/text_key_bindings.h"

#include "engine/editor/editor_controller.h"
#include "engine/editor/view/slide_editor_area.h"
#include "engine/text_edit/qt_text_input.h"
#include "engine/text_edit/sim_text_engine.h"
#include "engine/text_edit/slide_text_edit_area.h"
#include "engine/text_edit/slide_text_editing.h"
#include "engine/text_edit/text_edit_session.h"
#include "engine/text_edit/text_intents.h"
#include "engine/text_edit/typing_frames.h"
#include "engine/viewport/camera_pose.h"
#include "engine/viewport/slide_camera.h"
#include "model/document/change.h"
#include "model/document/document_state.h"
#include "model/document/presentation.h"
#include "model/document/document_root.h"
#include "model/objects/placeholder.h"
#include "model/objects/shape_object.h"
#include "model/objects/slide_object.h"
#include "model/entity/link_action.h"
#include "model/text/bullet.h"
#include "model/text/text_enums.h"
#include "engine/editor/scene/editor_scene.h"
#include "engine/editor/scene_object.h"
#include "model/text/autofit.h"
#include "model/text/paragraph_props.h"
#include "model/text/run_props.h"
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
using bench::integerOf;
using bench::integerParam;
using bench::param;
using bench::round2;
using bench::textOrNull;

namespace {

// Turns the two characters backslash and n into a real line break, so a one-line command parameter
// can carry several paragraphs: a\nb typed as four characters becomes a, break, b.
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
    // The value must be six hex digits after the optional hash, so short forms such as #FFF and
    // forms with alpha give none instead of a wrong colour.
    static const QRegularExpression six(QStringLiteral("^[0-9A-Fa-f]{6}$"));
    if (!six.match(value).hasMatch())
        return std::nullopt;
    return value.toLongLong(nullptr, 16);
}

// A fixed colour becomes six upper-case hex digits padded with zeros and without a hash, so
// 0x00ab12 reads 00AB12. A null colour gives an empty string, and other kinds give their own text
// form.
QString colourText(const model::Ref<model::ColorValue>& colour)
{
    if (!colour)
        return {};
    if (colour->kind() == model::ColorValue::Kind::fixed)
        return QStringLiteral("%1").arg(static_cast<const model::FixedColor&>(*colour).rgb, 6, 16, QLatin1Char('0')).toUpper();
    return colour->toString();
}

// The format text of "formato" as a text format command; none when not recognised.
std::optional<engine::TextFormatCommand> parseFormat(const QString& formatText)
{
    // Only the first colon separates name from value, so a value may contain further colons.
    // Without a colon the whole text is the name and the value is empty, which the forms that need
    // a value then refuse.
    const qsizetype colon = formatText.indexOf(QLatin1Char(':'));
    const QString name = colon < 0 ? formatText : formatText.left(colon);
    const QString value = colon < 0 ? QString() : formatText.mid(colon + 1);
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
        // The size is in hundredths of a point, the unit of the run property: tamanho:1800 asks
        // for 18 pt.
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
        return FormatRuns{.props = {.latinFont = model::FontRef(model::NamedFont{value})}};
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
        // Only the exact texts +1 and -1 are taken; a bare 1 or a larger step is answered as an
        // unknown format.
        if (value == u"+1")
            return ChangeListLevel{1};
        if (value == u"-1")
            return ChangeListLevel{-1};
        return std::nullopt;
    }
    return std::nullopt;
}

// The address of an address link, the text form of any other link.
std::optional<QString> linkText(const std::optional<model::LinkAction>& link)
{
    if (!link)
        return std::nullopt;
    if (const auto* url = link->find<model::UrlLink>())
        return url->url;
    return link->toString();
}

// An empty optional is written as null rather than left out, so a reader can tell a property that
// is off from one that has no single value to report.
BenchJson formatReport(const engine::TextFormat& format)
{
    const model::RunProps& run = format.run;
    const auto optionalBool = [](const std::optional<bool>& b) { return b ? BenchJson(*b) : BenchJson(nullptr); };
    // The names stand in the order of the TextListKind values, because the kind is cast to an
    // index below. A new or moved kind needs the same change here.
    static const char* const kinds[] = {"bullets", "numbers", "none"};
    return {{"alvo", format.enabled},
            {"negrito", optionalBool(run.bold)},
            {"italico", optionalBool(run.italic)},
            {"sublinhado", run.underline ? BenchJson(bench::utf8(model::valueName(*run.underline))) : BenchJson(nullptr)},
            {"tachado", run.strike ? BenchJson(bench::utf8(model::valueName(*run.strike))) : BenchJson(nullptr)},
            {"tamanho", run.size ? BenchJson(*run.size) : BenchJson(nullptr)},
            {"cor", run.color ? BenchJson(bench::utf8(colourText(run.color))) : BenchJson(nullptr)},
            {"link", textOrNull(linkText(run.link))},
            {"alinhamento", format.paragraph.alignment ? BenchJson(bench::utf8(model::valueName(*format.paragraph.alignment)))
                                                       : BenchJson(nullptr)},
            {"lista", format.listKind ? BenchJson(kinds[int(*format.listKind)]) : BenchJson(nullptr)}};
}

// Lists the body paragraph by paragraph and run by run. Unlike formatReport, a run carries a key
// only for a property set on the run itself, so a missing negrito means the run does not say, not
// that the text is light.
BenchJson paragraphsOf(const model::TextBody& body)
{
    BenchJson out = BenchJson::array();
    for (const auto& paragraph : body.paragraphs()) {
        BenchJson runs = BenchJson::array();
        for (const auto& run : paragraph->runs) {
            BenchJson r = {{"texto", bench::utf8(run->text)}};
            if (run->props->bold)
                r["negrito"] = *run->props->bold;
            if (run->props->italic)
                r["italico"] = *run->props->italic;
            if (run->props->size)
                r["tamanho"] = *run->props->size;
            if (run->props->color)
                r["cor"] = bench::utf8(colourText(run->props->color));
            // Only address links are reported on a run; a link of another kind leaves the key out,
            // while formatReport gives its text form.
            if (run->props->link && run->props->link->is<model::UrlLink>())
                r["link"] = bench::utf8(run->props->link->as<model::UrlLink>().url);
            runs.push_back(std::move(r));
        }
        const auto& bullet = paragraph->props->props->bullet;
        out.push_back({{"nivel", paragraph->props->level},
                       {"marcador", bullet ? BenchJson(bench::utf8(bullet->toString())) : BenchJson(nullptr)},
                       {"trechos", std::move(runs)}});
    }
    return out;
}

// The names of the text editor's shortcut keys, in their order.
const std::vector<QString>& shortcutNames()
{
    // The position in this list is the value of the TextEditKey it names, since shortcutIntent
    // casts the index back. Reordering the names without the enumeration would send a different
    // key than the one asked for.
    static const std::vector<QString> names = {
        QStringLiteral("bold"),      QStringLiteral("italic"),     QStringLiteral("underline"),
        QStringLiteral("growFont"),  QStringLiteral("shrinkFont"), QStringLiteral("alignLeft"),
        QStringLiteral("alignCenter"), QStringLiteral("alignRight"), QStringLiteral("justify"),
        QStringLiteral("link"),      QStringLiteral("pasteWithoutFormatting"), QStringLiteral("undo"),
        QStringLiteral("redo"),      QStringLiteral("cut"),        QStringLiteral("copy"),
        QStringLiteral("paste"),     QStringLiteral("selectAll")};
    return names;
}

// What the shortcut key asks of the open text, as its own keys raise it.
engine::TextIntent shortcutIntent(size_t index)
{
    // Goes through the same two mappings as the editor's own keys, so the bench exercises the real
    // bindings. A key that maps to no text intent becomes a default TextIntent.
    return SlideEditorHost::textIntentOf(textKeyIntentOf(TextEditKey(index))).value_or(engine::TextIntent{});
}

} // namespace

EditorTextBench::EditorTextBench(EditorBench& bench, Delay delay, QObject* parent)
    : QObject(parent), m_bench(bench), m_delay(std::move(delay))
{
    // Without a delay of its own the bench's real-time delay is used. The function keeps a
    // reference to the bench, which therefore has to outlive this object.
    if (!m_delay)
        m_delay = [&bench](int ms) { return bench.delay(ms); };
}

EditorTextBench::~EditorTextBench()
{
    // The session's mirror holds a raw pointer to the engine that dies with this object. A session
    // that outlives the bench would otherwise write its next text into freed memory.
    if (const auto session = m_boundSession.lock())
        session->mirror = nullptr;
}

// Gives null in three cases the callers treat alike: the bench is closed, no text is being edited,
// or the session is still held but already closed.
std::shared_ptr<SlideTextEditSession> EditorTextBench::openSession() const
{
    engine::EditorController* controller = m_bench.controller();
    if (!controller)
        return nullptr;
    const auto session = SlideTextEditing::of(*controller).session().value();
    return session && !session->closed() ? session : nullptr;
}

// The area context can be the text edit area itself or a widget that contains it, so both are
// tried. Null means there is no context or no text area under it.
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
    // Clamped as a 64-bit number before narrowing, so a huge value cannot wrap round: 5 gives 10,
    // 99999999999 gives 2000, and an absent or unreadable one gives 200.
    return int(std::clamp<int64_t>(integerParam(p, "teclas").value_or(200), 10, 2000));
}

// Summarises timings by picking existing samples, without interpolation. For 1, 2, 3, 4 and 10 the
// last index is 4: p50 takes index 2, the value 3; p90 rounds 3.6 up to index 4, the value 10; the
// mean is 4. An empty list gives only n = 0, which also keeps the index from going below zero.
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

// Plays the platform's side of the connection. Text deltas become Qt events sent to the area, so
// they take the path of real input, whereas selectors and actions are handed to the session
// directly.
void EditorTextBench::deliver(SlideTextEditArea* area, SlideTextEditSession& session, int clientId,
                              const QString& method, const QJsonObject& arguments)
{
    // The platform hands a message only to the connection it names.
    if (!area || area->clientId() != clientId || arguments.value(QStringLiteral("client")).toInt(-1) != clientId)
        return;
    if (method == QLatin1String(SimTextEngine::kUpdateWithDeltas)) {
        for (const QJsonValue& value : arguments.value(QStringLiteral("deltas")).toArray()) {
            const engine::TextEditingDelta delta = engine::deltaFromJson(value.toObject());
            // Read again for each delta, because the event sent for the previous one has already
            // changed the text. With one state for the whole batch the second delta would look
            // like a divergence.
            const engine::TextEditingState state = session.editingState();
            if (delta.oldText != state.text) {
                // Against a text the session no longer has: the session counts the divergence.
                session.onPlatformDeltas({delta});
                continue;
            }
            // sendEvent delivers before it returns, which lets the next delta of the batch be
            // checked against the updated text.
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

// Finds out whether an id belongs to the bound session's connection by asking for the toolbar
// under that id and watching the session's request counter: it rises only if the request arrived.
// A hit therefore adds one to that counter.
bool EditorTextBench::probeClient(int id) const
{
    const auto session = m_boundSession.lock();
    if (!session)
        return false;
    const int before = session->counts().toolbarRequests;
    (void)SlideTextEditArea::requestToolbar(id);
    return session->counts().toolbarRequests > before;
}

// Looks once per frame whether the session has its input connection, for at most the given number
// of frames. It completes in the same way when the connection never comes or the session is gone,
// so the caller has to check inputAttached itself.
model::Future<void> EditorTextBench::waitForConnection(int left)
{
    const auto session = m_boundSession.lock();
    if (left <= 0 || !session || session->inputAttached())
        return model::Future<void>::ready();
    return m_bench.waitFrames(1).then(this, [this, left] { return waitForConnection(left - 1); });
}

// Gives the engine ready to type, or null when no text is open, the connection does not come up or
// its id is not found. A session that is already bound keeps its engine and composing state; only
// a different session gets a new engine.
model::Future<SimTextEngine*> EditorTextBench::bindKeyboard()
{
    const auto session = openSession();
    if (!session)
        return model::Future<SimTextEngine*>::ready(nullptr);
    if (session != m_boundSession.lock()) {
        // The old session's mirror points at the engine about to be replaced, so it has to be cut
        // before the new engine is made.
        if (const auto old = m_boundSession.lock())
            old->mirror = nullptr;
        m_boundSession = session;
        m_clientId.reset();
        // The engine's callback holds the session weakly. The engine lives in this object, and a
        // strong hold would keep a finished session alive until the next binding.
        std::weak_ptr<SlideTextEditSession> weak = session;
        m_engine = std::make_unique<SimTextEngine>([this, weak](const QString& method, const QJsonObject& arguments) {
            // The client id is read when a message is sent, not when the callback is made, because
            // at this point it has not been found yet.
            if (const auto s = weak.lock())
                deliver(textArea(), *s, m_engine ? m_engine->clientId : -1, method, arguments);
        });
        SimTextEngine* engine = m_engine.get();
        session->mirror = [engine](const engine::TextEditingState& state) { engine->setEditingState(state); };
        // Gives the engine the text that is already there. Deltas built on an empty text would not
        // match the session, and deliver would pass them on as divergences.
        engine->setEditingState(session->editingState());
    }
    return waitForConnection(20).then(this, [this]() -> SimTextEngine* {
        const auto session = m_boundSession.lock();
        if (!session || !session->inputAttached() || !m_engine)
            return nullptr;
        // A known id is probed again before use, since the session may have taken a new connection
        // since the last command. If it no longer answers, the search starts over.
        if (!m_clientId || !probeClient(*m_clientId)) {
            m_clientId.reset();
            // Searches near the last id found, starting two below it but not under 1. After id 7
            // it tries 5 to 4102; after id 1 it tries 1 to 4096. The first id that answers ends
            // the search and becomes the centre of the next one.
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
        // Messages of the engine carry this id, and deliver drops those whose id differs from the
        // area's current one.
        m_engine->clientId = *m_clientId;
        return m_engine.get();
    });
}

// Builds the answer most commands end with. A closed bench gives only aberta false, an open bench
// without a text session gives the format and the focus, and a session adds text, caret, geometry,
// counters and document state.
BenchJson EditorTextBench::stateReport()
{
    engine::EditorController* controller = m_bench.controller();
    if (!controller)
        return {{"aberta", false}};
    SlideTextEditing& text = SlideTextEditing::of(*controller);
    const BenchJson format = formatReport(text.format().value());
    SlideTextEditArea* area = textArea();
    const QWidget* focused = QApplication::focusWidget();
    // Says texto only when the focused widget is the text area itself. Focus on a child of the
    // area, or no focus at all, reads as outro.
    const std::string focusKind = !area ? "sem área" : focused == area ? "texto" : "outro";
    const auto session = openSession();
    if (!session)
        return {{"editando", nullptr}, {"formato", format}, {"foco", focusKind}};
    BenchJson out = {{"editando", bench::utf8(text.targetId().value_or(QString()))},
                     {"foco", focusKind},
                     {"texto", bench::utf8(session->plainText())},
                     {"selecao", {session->base(), session->extent()}}};
    // A composition is reported only when its range is real and not empty: -1 and -1, or 3 and 3,
    // both give null.
    const int cs = session->composingStart();
    const int ce = session->composingEnd();
    out["composicao"] = cs >= 0 && cs < ce ? BenchJson({cs, ce}) : BenchJson(nullptr);
    out["paragrafos"] = paragraphsOf(*session->currentBody());
    out["formato"] = format;
    const auto geometry = text.boxGeometry();
    const auto transform = text.textTransform();
    if (geometry && geometry->layout && transform) {
        // The caret is measured at the extent, the moving end of the selection, and reduced to the
        // middle of its height, so that the reported point stays inside the caret when the text is
        // turned.
        const model::Box caret = geometry->layout->caretBox(session->extent(), session->upstream());
        const model::Vec2 centre{caret.x, caret.y + caret.height / 2};
        const model::Vec2 view = transform->apply(centre);
        // The length of the transformed unit x vector gives the scale whatever the rotation. With
        // a = 0 and b = 2 the scale is 2 and the angle below is 90 degrees, where reading a alone
        // would give zero.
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
    const model::Ref<model::TextBody> body = session->currentBody();
    out["sentido"] = bench::utf8(model::valueName(body->props->vertical.value_or(model::TextVertical::horizontal)));
    if (geometry && geometry->layout && !geometry->layout->lines().empty()) {
        const auto& lines = geometry->layout->lines();
        // Columns are told apart by the column offset of their lines, so a column without text is
        // not counted. Lines at offsets 0, 0 and 300 give two columns, and a caret on the third
        // line is in column 1, counted from zero.
        std::vector<double> columns;
        for (const auto& line : lines)
            if (std::find(columns.begin(), columns.end(), line.columnOffset) == columns.end())
                columns.push_back(line.columnOffset);
        std::sort(columns.begin(), columns.end());
        const int index = geometry->layout->lineIndexOf(session->extent(), session->upstream());
        out["linhaDoCursor"] = index;
        // Stays -1 when the caret's line index falls outside the laid-out lines, so the report
        // does not read past them.
        int column = -1;
        if (index >= 0 && size_t(index) < lines.size()) {
            const auto at = std::find(columns.begin(), columns.end(), lines[size_t(index)].columnOffset);
            column = at == columns.end() ? -1 : int(at - columns.begin());
        }
        out["colunaDoCursor"] = column;
        out["colunasComTexto"] = columns.size();
    }
    out["escala"] = geometry && geometry->layout ? BenchJson(geometry->layout->fontScale()) : BenchJson(nullptr);
    // The autofit and the box come from the shape in the document, while the text above comes from
    // the session's working body. The two can differ while an edit has not reached the document.
    const auto edited = text.targetId() ? controller->document().current().find<model::SlideObject>(*text.targetId())
                                        : nullptr;
    const auto editedShape = model::entityCast<model::ShapeObject>(edited);
    const auto autofit = editedShape && editedShape->text() ? editedShape->text()->props->autofit : std::nullopt;
    out["ajuste"] = autofit ? BenchJson(bench::utf8(autofit->toString())) : BenchJson(nullptr);
    if (edited && edited->base().frame) {
        const model::EmuFrame& f = *edited->base().frame;
        // Frames are kept in EMU, 12700 to a point, and reported in points: 914400 becomes 72.
        out["caixa"] = {round2(f.x() / 12700.0), round2(f.y() / 12700.0), round2(f.width() / 12700.0),
                        round2(f.height() / 12700.0)};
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
    // The engine's text is shown only when the engine belongs to this very session. Before the
    // first typing command, or after another object was opened, it would be missing or speak of
    // another text.
    const bool bound = m_engine && m_boundSession.lock() == session;
    out["textoDoSistema"] = bound ? BenchJson(bench::utf8(m_engine->text())) : BenchJson(nullptr);
    const auto undo = controller->document().lastUndoRecord();
    out["desfazer"] = undo ? BenchJson(bench::utf8(model::editNameText(undo->name))) : BenchJson(nullptr);
    out["naoSalvo"] = !controller->document().changedIds().isEmpty();
    return out;
}

// Waits the given frames and then lays the state over the command's own fields. On equal names the
// state wins, so own fields need names that stateReport does not use; an error field stays.
model::Future<BenchJson> EditorTextBench::stateAfter(int frames, BenchJson own)
{
    return m_bench.waitFrames(frames).then(this, [this, own]() mutable {
        const BenchJson state = stateReport();
        for (const auto& [key, value] : state.items())
            own[key] = value;
        return own;
    });
}

// Carries out one command per call: the first parameter recognised in the order below decides, and
// the others only matter as its options. Opening, listing placeholders, closing and fitting work
// without a text session; the commands after the session check need one. Throws BenchError when
// the bench is closed.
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
        // The point counts only when both coordinates are numbers, and it is turned from points
        // into EMU: x = 72 becomes 914400. Otherwise the object is opened without a point.
        if (okX && okY)
            at = model::Vec2{xv * 12700, yv * 12700};
        const bool all = param(p, "tudo").has_value();
        if (!text.editObject(*id, at, all))
            return stateAfter(0, {{"error", bench::utf8(QStringLiteral("a edição de ") + *id + QStringLiteral(" não abriu"))}});
        return m_bench.waitFrames(3)
            .then(this,
                  [this, okX, all] {
                      // With neither a readable x nor tudo, the caret goes to the end of the text,
                      // so that a following digitar appends. In the other cases the selection made
                      // by editObject stands.
                      if (const auto session = openSession(); session && !okX && !all) {
                          const int end = int(session->plainText().size());
                          session->select(end, end);
                      }
                      // The keyboard is bound right after opening, so the report already shows its
                      // connection. A failed binding is not an error here; the state is reported
                      // all the same.
                      return bindKeyboard();
                  })
            .then(this, [this](SimTextEngine*) { return stateReport(); });
    }
    if (param(p, "reservados"))
        return model::Future<BenchJson>::ready({{"reservados", placeholders()}});
    if (param(p, "fecharDialogo")) {
        // The hook is called only when there is an area and a hook was set; otherwise fechou is
        // false and no dialog is touched.
        const bool closed = m_bench.areaContext() && closeDialog && closeDialog();
        return stateAfter(6, {{"fechou", closed}});
    }
    if (param(p, "sair")) {
        text.close(true);
        return stateAfter(3);
    }
    if (const auto fit = param(p, "ajuste"))
        return adjustFit(*fit);
    // Parameters of the call itself, which the debugging service adds, do not count.
    BenchParams own = p;
    own.erase(QStringLiteral("isolateId"));
    // A call with no parameter of its own only reads the state, at once and without waiting for a
    // frame.
    if (own.empty())
        return model::Future<BenchJson>::ready(stateReport());
    const auto session = openSession();
    if (!session)
        return stateAfter(0, {{"error", "nenhum texto em edição: texto editar=<id>"}});
    if (const auto selection = param(p, "selecao")) {
        // The text 3,7 selects from base 3 to extent 7 and a single 4 puts the caret at 4. A part
        // that is not an integer counts as 0.
        const QStringList chunks = selection->split(QLatin1Char(','));
        const int base = int(integerOf(chunks.value(0)).value_or(0));
        const int extent = chunks.size() > 1 ? int(integerOf(chunks[1]).value_or(0)) : base;
        session->select(base, extent);
        return stateAfter(2);
    }
    if (const auto formatText = param(p, "formato")) {
        const auto command = parseFormat(*formatText);
        if (!command)
            return model::Future<BenchJson>::ready({{"error", bench::utf8(QStringLiteral("formato desconhecido: ") + *formatText)}});
        // Asked before the command runs, because running it changes the answer.
        const bool could = text.isActive(*command);
        text.runFormat(*command);
        return stateAfter(2, {{"podia", could}});
    }
    if (param(p, "desfazer") || param(p, "refazer")) {
        const bool undo = param(p, "desfazer").has_value();
        const int n = int(integerOf(*param(p, undo ? "desfazer" : "refazer")).value_or(1));
        // Repeats up to n times, but stops at the first step that finds nothing to do or when a
        // step closes the session. A count that is not an integer means one step.
        for (int i = 0; i < n && !session->closed(); ++i) {
            session->endBurst();
            if (!(undo ? session->undo() : session->redo()))
                break;
        }
        return stateAfter(2);
    }
    if (const auto key = param(p, "atalho")) {
        const auto& names = shortcutNames();
        const auto it = std::find(names.begin(), names.end(), *key);
        SlideTextEditArea* area = textArea();
        QWidget* focused = QApplication::focusWidget();
        // An unknown name and a missing focus share one answer, which lists the accepted names so
        // the caller can tell which of the two it was.
        if (it == names.end() || !focused) {
            BenchJson all = BenchJson::array();
            for (const QString& name : names)
                all.push_back(bench::utf8(name));
            return model::Future<BenchJson>::ready(
                {{"error", bench::utf8(QStringLiteral("atalho desconhecido ou sem foco: ") + *key)}, {"atalhos", all}});
        }
        // Only the text edit area, holding the focus, handles the text's keys.
        const bool handled = area && (focused == area || area->isAncestorOf(focused))
                             && session->handleIntent(shortcutIntent(size_t(it - names.begin())));
        return stateAfter(2, {{"acao", handled ? BenchJson("true") : BenchJson(nullptr)}});
    }
    if (const auto address = param(p, "link")) {
        // The address must pass the safeLink hook before it reaches the document. Without a hook
        // every address is refused, and the answer repeats the refused one.
        const auto link = safeLink ? safeLink(*address) : std::nullopt;
        if (!link)
            return stateAfter(0, {{"error", "o endereço não é um link seguro"}, {"recusado", bench::utf8(*address)}});
        text.runFormat(engine::SetLink{model::LinkAction(*link)});
        return stateAfter(2);
    }
    if (param(p, "semLink")) {
        text.runFormat(engine::SetLink{});
        return stateAfter(2);
    }
    if (param(p, "pedirLink")) {
        text.requestLink();
        // Six frames pass in all, four here and two in stateAfter, so that what the request opens
        // is on screen before the state is read.
        return m_bench.waitFrames(4).then(this, [this] { return stateAfter(2); });
    }
    if (param(p, "copiar")) {
        (void)session->copy();
        return stateAfter(2);
    }
    if (param(p, "recortar")) {
        (void)session->cut();
        return stateAfter(2);
    }
    if (const auto outside = param(p, "colarDeFora")) {
        engine::ClipboardContent contents;
        contents.text = withBreaks(*outside);
        m_bench.clipboard().setContents(contents);
        // The bench's clipboard stands in for the controller's own port while it pastes.
        auto own = controller.clipboard;
        // The swap has to last until the paste has finished, since the clipboard answers through a
        // callback. The controller's own port is kept in the continuation and put back there.
        controller.clipboard = m_bench.sharedClipboard();
        return paste(session, param(p, "semFormato").has_value()).then(this, [this, own](bool pasted) {
            // The controller is looked up anew because the bench may have closed while the paste
            // was under way; a reference from before the wait could be dangling.
            if (engine::EditorController* c = m_bench.controller())
                c->clipboard = own;
            return stateAfter(2, {{"colou", pasted}, {"portaDeProvaEmprestada", true}});
        });
    }
    if (param(p, "colar")) {
        return paste(session, param(p, "semFormato").has_value()).then(this, [this](bool pasted) {
            return stateAfter(2, {{"colou", pasted}});
        });
    }
    // What is left is typing and composing, which need the simulated keyboard and not just the
    // session.
    return input(p);
}

// Turns the session's callback into a future. The promise copied into the callback and the future
// returned share one state, and no time limit applies: the future stays open until the session
// answers.
model::Future<bool> EditorTextBench::paste(const std::shared_ptr<SlideTextEditSession>& session, bool plain)
{
    model::Promise<bool> pasted;
    session->paste(plain, [pasted](bool done) mutable { pasted.complete(done); });
    return pasted.future();
}

// Lists the placeholders of the current slide with role, whether they are empty, and their centre
// in points, which fits the x and y of editar. Without a slide, or when the id is not a container,
// the list is empty.
BenchJson EditorTextBench::placeholders() const
{
    BenchJson out = BenchJson::array();
    engine::EditorController& controller = m_bench.liveController();
    const model::Presentation& deck = controller.document().current();
    const auto slideId = controller.slideId().value();
    const model::EntityRef container = slideId ? deck[*slideId] : nullptr;
    if (!container || !model::isContainerKind(container->kind()))
        return out;
    const auto scene = controller.scene();
    for (const auto& object : deck.objectsUnder(*container)) {
        if (!object->base().placeholder)
            continue;
        // The position comes from the scene, so a placeholder the scene does not hold is left out
        // even though the document has it.
        const auto entry = scene ? scene->objectFor(object->id()) : nullptr;
        if (!entry)
            continue;
        const auto shape = model::entityCast<model::ShapeObject>(object);
        // A placeholder that is not a shape, or a shape without a text body, counts as empty just
        // like one whose text is blank.
        const bool empty = !shape || !shape->text() || shape->text()->isBlank();
        // The centre is taken in the box's own coordinates and then mapped to the slide, which
        // keeps it right for turned boxes as well.
        const model::Vec2 centre =
            entry->boxToSlide().apply({entry->frame().width / 2, entry->frame().height / 2});
        out.push_back({{"id", bench::utf8(object->id())},
                       {"papel", bench::utf8(model::placeholderRoleName(object->base().placeholder->role))},
                       {"vazio", empty},
                       {"x", round2(centre.x / 12700)},
                       {"y", round2(centre.y / 12700)}});
    }
    return out;
}

model::Future<BenchJson> EditorTextBench::adjustFit(const QString& mode)
{
    engine::EditorController& controller = m_bench.liveController();
    SlideTextEditing& text = SlideTextEditing::of(controller);
    std::optional<QString> id = text.targetId();
    // With no text in edit the command falls back on the selected object, provided exactly one is
    // selected.
    if (!id)
        id = controller.selection().value().single();
    const model::Presentation& deck = controller.document().current();
    const auto shape = id ? deck.find<model::ShapeObject>(*id) : nullptr;
    if (!shape)
        return model::Future<BenchJson>::ready({{"error", "sem uma forma em edição ou selecionada"}});
    // A shape that has no text yet gets the default body, so the fit can be set before anything is
    // typed.
    const model::Ref<model::TextBody> body = shape->text() ? shape->text() : model::TextBody::defaultFor(*shape);
    const model::BodyProps& was = *body->props;
    auto props = std::make_shared<model::BodyProps>();
    props->anchor = was.anchor;
    props->insetLeft = was.insetLeft;
    props->insetTop = was.insetTop;
    props->insetRight = was.insetRight;
    props->insetBottom = was.insetBottom;
    props->wrap = was.wrap.value_or(true);
    model::Autofit fit;
    // The word encolher shrinks the text and crescer grows the shape; any other word, a misspelt
    // one included, turns autofit off.
    fit.mode = mode == u"encolher" ? model::AutofitMode::shrinkText
               : mode == u"crescer" ? model::AutofitMode::growShape
                                    : model::AutofitMode::none;
    props->autofit = fit;
    const auto after = shape->withText(body->copyWith({.props = props}));
    // The change names the shape as it was and as it becomes, and goes through the document like
    // an edit of the user instead of altering the shared shape.
    controller.document().apply(model::Change({model::EntityOp{*id, shape, after}},
                                              model::ChangeName(model::EditName::formatObjects, 1)));
    return stateAfter(2);
}

// Binds the keyboard first and then handles one of digitar, morta, compor, candidato or seletor,
// in that order. The parameters are copied into the continuation because it runs after the
// caller's map may be gone.
model::Future<BenchJson> EditorTextBench::input(const BenchParams& p)
{
    return bindKeyboard().then(this, [this, p](SimTextEngine* engine) -> model::Future<BenchJson> {
        if (!engine)
            return stateAfter(0, {{"error", "o teclado não está ligado à sessão (o foco não chegou ao texto?)"}});
        const bool slowly = param(p, "devagar").has_value();
        if (const auto typed = param(p, "digitar")) {
            // The keys are chained and not sent in a loop, so that with devagar each one gets a
            // frame of its own before the next. Without it the chain runs on with no waits between
            // keys.
            model::Future<void> chain = model::Future<void>::ready();
            const QString text = withBreaks(*typed);
            for (qsizetype i = 0; i < text.size(); ++i) {
                // A character outside the basic plane takes two UTF-16 units and has to be
                // inserted whole. In a text of a letter, an emoji and a letter the steps start at
                // 0, 1 and 3; splitting the pair would send two broken halves.
                const qsizetype width = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
                const QString chunk = text.mid(i, width);
                i += width - 1;
                chain = chain.then(this, [this, chunk, slowly] {
                    // The engine is read from the member at each step, because a pointer kept from
                    // the start of the chain would dangle if another binding had replaced the
                    // engine meanwhile.
                    if (!m_engine)
                        return model::Future<void>::ready();
                    // A line break goes as the selector the Return key raises on macOS, not as
                    // inserted text, so the editor's own paragraph handling is tested.
                    if (chunk == u"\n")
                        m_engine->doCommandBySelector(QStringLiteral("insertNewline:"));
                    else
                        m_engine->insertText(chunk);
                    return slowly ? m_bench.waitFrames(1) : model::Future<void>::ready();
                });
            }
            return chain.then(this, [this] { return stateAfter(2); });
        }
        // Plays a dead key: the first part is shown as marked text for one frame, then the second
        // replaces it. The value ´,á leaves á in the text; with one part only, the mark stays
        // open.
        if (const auto dead = param(p, "morta")) {
            const QStringList chunks = dead->split(QLatin1Char(','));
            engine->setMarkedText(chunks[0], int(chunks[0].size()));
            return m_bench.waitFrames(1).then(this, [this, chunks] {
                if (chunks.size() > 1 && m_engine)
                    m_engine->insertText(chunks[1]);
                return stateAfter(2);
            });
        }
        // Each part separated by a bar replaces the marked text of the one before and stays for a
        // frame, as an input method does: k|ka|kan shows three stages of one composition.
        if (const auto composed = param(p, "compor")) {
            model::Future<void> chain = model::Future<void>::ready();
            for (const QString& chunk : composed->split(QLatin1Char('|'))) {
                chain = chain.then(this, [this, chunk] {
                    if (m_engine)
                        m_engine->setMarkedText(chunk, int(chunk.size()));
                    return m_bench.waitFrames(1);
                });
            }
            const auto candidate = param(p, "candidato");
            const bool abandon = param(p, "desistir").has_value();
            return chain.then(this, [this, candidate, abandon] {
                // A candidate ends the composition with its text and takes precedence over
                // desistir. With neither, the composition is left open on purpose of the next
                // command, and the report shows its range in composicao.
                if (m_engine && candidate) {
                    m_engine->insertText(*candidate);
                } else if (m_engine && abandon) {
                    // The marked text is emptied before it is unmarked; unmarking alone would keep
                    // the composed letters in the document.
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
            // Zero or a negative count sends nothing and still answers with the state.
            const int n = int(integerParam(p, "vezes").value_or(1));
            for (int i = 0; i < n; ++i) {
                engine->doCommandBySelector(*selector);
                engine->flushSelectors();
            }
            return stateAfter(2);
        }
        BenchJson names = BenchJson::array();
        for (const auto& [key, value] : p)
            names.push_back(bench::utf8(key));
        return model::Future<BenchJson>::ready({{"error", "comando de texto desconhecido"}, {"parametros", names}});
    });
}

// Tells how much a pixel counts as ink, from 0 to 1. For the caret the alpha is the weight, so its
// colour does not matter and 128 gives about 0.5. For text only nearly opaque, dark and neutral
// pixels count: black gives 1, mid grey 128 about 0.5.
double EditorTextBench::inkWeight(int r, int g, int b, int a, bool caretMode)
{
    if (caretMode && a > 0)
        return a / 255.0;
    if (a < 250)
        return 0;
    const int hi = std::max({r, g, b});
    const int lo = std::min({r, g, b});
    // A spread of more than 24 between the channels means a coloured pixel, and a brightest
    // channel above 235 means near white. Both would pull the centre of a letter aside.
    if (hi - lo > 24 || hi > 235)
        return 0;
    return (255 - (r + g + b) / 3.0) / 255.0;
}

// Averages the positions of the pixels that belong to the target, weighted by ink. A pixel nearer
// to another candidate is left out: with candidates 10 and 20 and equal pixels at 9, 10, 11 and
// 20, target 10 uses the first three and gives 10. A pixel exactly halfway counts for both.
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
    // Less than half a full pixel of ink is taken as nothing found, which also rules out dividing
    // by zero.
    if (w < 0.5)
        return std::nullopt;
    return m / w;
}

// What one typing measurement carries from key to key and into its report. It is held by shared
// pointers, because the timings listener and the frame callbacks can run after the step that made
// them has ended.
struct TypingRun {
    bool warm = true;
    // The value TypingFrames::enabled had before the run. The switch is shared by the whole
    // program, so it has to be put back however the run ends.
    bool previousSwitch = true;
    // A fixed interval between keys in milliseconds; when empty, rhythmMs chooses one for each
    // key.
    std::optional<int> rhythm;
    int keys = 0;
    QString target;
    int objects = 0;
    int64_t backdropBefore = 0;
    int64_t activeBefore = 0;
    int lengthBefore = 0;
    int deltasBefore = 0;
    // The id of the timings listener, with 0 for none. Setting it to 0 on removal keeps the final
    // clean-up from removing it twice.
    int listener = 0;
    std::map<int64_t, render::FrameTiming> timings;
    // The start of each frame on the monotonic clock. Compared with the build start in the
    // timings, it gives the distance between the two clocks.
    std::map<int64_t, int64_t> frameStarts;
    std::vector<std::pair<int64_t, int64_t>> keyFrames; // (key time, frame number)
    QElapsedTimer stopwatch;
    int64_t durationMs = 0;
};

// Types a series of single letters into a text box and measures how long each takes to reach the
// screen. The target is the given objeto, else the text in edit, else the first unlocked shape
// with text that is not a placeholder. The letters typed stay in the document.
model::Future<BenchJson> EditorTextBench::measureTyping(const BenchParams& p)
{
    engine::EditorController& controller = m_bench.liveController();
    auto run = std::make_shared<TypingRun>();
    run->previousSwitch = engine::TypingFrames::enabled;
    // Warm frames are on unless the parameter is exactly 0; leaving it out keeps them on.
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
            // The loop goes on after a target is found, because the report also gives the number
            // of objects on the slide.
            ++run->objects;
            const auto shape = model::entityCast<model::ShapeObject>(object);
            if (!target && shape && shape->text() && !shape->base().locked && !shape->base().placeholder)
                target = shape->id();
        }
    }
    if (!target) {
        // The early answers have to restore the switch themselves, as the clean-up that does it
        // for the rest of the run is not attached yet.
        restore();
        return model::Future<BenchJson>::ready({{"error", "o slide não tem uma caixa de texto"}});
    }
    run->target = *target;
    controller.cameraControl().zoomToFit();
    if (text.targetId() != target && !text.editObject(*target)) {
        restore();
        return model::Future<BenchJson>::ready(
            {{"error", bench::utf8(QStringLiteral("a edição de ") + *target + QStringLiteral(" não abriu"))}});
    }
    // Set only after the last early answer, so a refused measurement cannot leave the bench
    // refusing commands.
    m_bench.setMeasuring(true);
    const auto finish = [this, restore] {
        restore();
        m_bench.setMeasuring(false);
    };
    auto done = m_bench.waitFrames(30)
                    .then(this,
                          [this] {
                              if (const auto session = openSession()) {
                                  // Typing starts at the end of the text, so no selection is
                                  // replaced and the growth in length equals the letters that
                                  // arrived.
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
                        // These counters run on from earlier work; the report subtracts the values
                        // noted here to show only what the run caused.
                        run->backdropBefore = area ? area->counters().slideRecorded : 0;
                        run->activeBefore = area ? area->counters().activeRecorded : 0;
                        run->lengthBefore = session ? int(session->plainText().size()) : 0;
                        run->deltasBefore = session ? session->counts().updates : 0;
                        // Registered before the first key, so the timings of its frame are not
                        // missed. They arrive in batches and are matched to keys by frame number
                        // only at the end.
                        run->listener = render::FrameClock::shared().addTimingsListener(
                            [run](const std::vector<render::FrameTiming>& batch) {
                                for (const auto& t : batch)
                                    run->timings.emplace(t.frame, t);
                            });
                        run->stopwatch.start();
                        return typeKeys(run, 0).then(this, [this, run] { return typingReport(run); });
                    });
    // Runs on success and on failure. On the normal path typingReport has already removed the
    // listener and set its id to 0; if a step failed in between, it is removed here.
    done.whenDone(this, [finish, run](const model::Future<BenchJson>&) {
        if (run->listener)
            render::FrameClock::shared().removeTimingsListener(run->listener);
        run->listener = 0;
        finish();
    });
    return done;
}

// Types key i, waits for its frame and calls itself for the next one. One key is in flight at a
// time, so the time between keys is the interval plus the wait for the frame.
model::Future<void> EditorTextBench::typeKeys(std::shared_ptr<TypingRun> run, int i)
{
    if (i >= run->keys) {
        run->durationMs = run->stopwatch.elapsed();
        return model::Future<void>::ready();
    }
    const int interval = run->rhythm.value_or(rhythmMs(i));
    return m_delay(interval).then(this, [this, run, i] {
        // Filled by the frame callback with the number of the first frame begun after the key. It
        // is shared because the callback may run after the time limit below has ended the step.
        auto frame = std::make_shared<std::optional<int64_t>>();
        render::FrameClock& clock = render::FrameClock::shared();
        (void)clock.addFrameStartCallback([run, frame, &clock] {
            const int64_t number = clock.framesRun();
            // Both this map and the timings are keyed by frame number; the clock's count here has
            // to be the number its timings carry, or no key finds its frame.
            run->frameStarts[number] = render::FrameClock::monotonicUs();
            *frame = number;
        });
        // Taken just before the insertion, so the editor's handling of the key is part of the
        // measured delay.
        const int64_t keyTime = render::FrameClock::monotonicUs();
        static const QString letters = QStringLiteral("abcdefghij ");
        // Walks through ten letters and a space: key 9 types j, key 10 the space, key 11 starts
        // again at a. The spaces give the text places to wrap.
        if (m_engine)
            m_engine->insertText(letters.mid(i % 11, 1));
        // Two waits race for one promise: the next frame, which has no limit of its own, and two
        // seconds of real time. The later one completes it a second time, so this relies on the
        // promise taking only the first.
        model::Promise<void> shown;
        m_bench.nextFrame().whenDone(this, [shown](const model::Future<void>&) mutable { shown.complete(); });
        m_bench.delay(2000).whenDone(this, [shown](const model::Future<void>&) mutable { shown.complete(); });
        return shown.future().then(this, [this, run, i, frame, keyTime] {
            // A key that saw no frame within the limit is not recorded; the report shows it as the
            // difference between teclas and teclasComQuadro.
            if (*frame)
                run->keyFrames.emplace_back(keyTime, **frame);
            return typeKeys(run, i + 1);
        });
    });
}

// Waits for the last timings, joins them with the keys and summarises. The delays compare times
// from two clocks, so the key times are first moved onto the clock of the timings.
model::Future<BenchJson> EditorTextBench::typingReport(std::shared_ptr<TypingRun> run)
{
    // Timings arrive after their frames, so the listener stays on for a while: 1500 ms means 94
    // frames at 16 ms each.
    return m_bench.waitMs(1500).then(this, [this, run] {
        render::FrameClock::shared().removeTimingsListener(run->listener);
        run->listener = 0;
        engine::TypingFrames::enabled = run->previousSwitch;
        std::vector<int64_t> offsets;
        for (const auto& [number, start] : run->frameStarts)
            if (const auto it = run->timings.find(number); it != run->timings.end())
                offsets.push_back(it->second.buildStartUs - start);
        std::sort(offsets.begin(), offsets.end());
        // The middle one of the sorted differences is the distance between the clocks, so a single
        // late frame does not shift all results: 5, 7 and 90 give 7. With no matched frame it is
        // 0.
        const int64_t offset = offsets.empty() ? 0 : offsets[offsets.size() / 2];
        const QScreen* screen = QGuiApplication::primaryScreen();
        const double hz = refreshRate ? refreshRate() : screen ? screen->refreshRate() : 0;
        const double period = framePeriodUs(hz);
        std::vector<double> build, raster, work, syncToEnd, keyToEnd, waitSync;
        int withFrame = 0;
        int first = 0;
        int over16 = 0;
        for (const auto& [key, number] : run->keyFrames) {
            const auto it = run->timings.find(number);
            // A frame whose timings did not arrive is skipped altogether, which is why the
            // percentage below is taken from withFrame and not from the number of keys.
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
            // The delay a typist feels, from the key to the end of raster. syncToEnd above starts
            // only at the sync and leaves out the wait for it.
            keyToEnd.push_back((double(t.rasterFinishUs) - k) / 1000.0);
            waitSync.push_back((double(t.vsyncStartUs) - k) / 1000.0);
            // A key made the first possible frame when the sync of its frame came no later than
            // one refresh period after it.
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
            {"baralho", m_bench.deckName() ? BenchJson(bench::utf8(*m_bench.deckName())) : BenchJson(nullptr)},
            {"objeto", bench::utf8(run->target)},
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

namespace {

// A measurement that ends early with an error answer.
class CaretRefusal : public std::runtime_error {
public:
    explicit CaretRefusal(const char* text) : std::runtime_error(text) {}
};

// The pixels of a captured layer inside a band, by their position along the text.
struct Ink {
    // The two lists run in parallel: entry i of weights belongs to entry i of positions, as
    // centroid expects.
    std::vector<double> positions;
    std::vector<double> weights;
};

// A strip in device pixels, laid along the text direction and not along the screen axes, so the
// same limits work for turned text.
struct Band {
    double alongStart = 0;
    double alongEnd = 0;
    double acrossStart = 0;
    double acrossEnd = 0;
};

// Projects a point on the text direction d, which must have length 1. Under a quarter turn d is
// (0, 1), and the point (3, 7) lies at 7 along the text and, by the function below, at -3 across
// it.
double along(model::Vec2 p, model::Vec2 d)
{
    return p.x * d.x + p.y * d.y;
}

double across(model::Vec2 p, model::Vec2 d)
{
    return -p.x * d.y + p.y * d.x;
}

// Renders the layer (alone, without what lies under it) at the given pixel ratio and
// weighs its pixels read as straight RGBA.
Ink captureInk(QWidget* layer, model::Vec2 d, const Band& band, bool caretMode, double dpr)
{
    Ink ink;
    if (!layer)
        return ink;
    // Rounded up, so a fractional device pixel ratio does not cut off the last row or column.
    const QSize size(int(std::ceil(layer->width() * dpr)), int(std::ceil(layer->height() * dpr)));
    // This format keeps the bytes in the order red, green, blue, alpha on every machine and does
    // not multiply the colours by alpha; the byte reads below depend on both.
    QImage image(size, QImage::Format_RGBA8888);
    image.setDevicePixelRatio(dpr);
    // Starts fully transparent, so in the caret capture any alpha comes from the layer itself.
    image.fill(Qt::transparent);
    layer->render(&image, QPoint(), QRegion(), caretMode ? QWidget::DrawChildren : QWidget::RenderFlags(QWidget::DrawWindowBackground | QWidget::DrawChildren));
    for (int row = 0; row < image.height(); ++row) {
        const uchar* line = image.constScanLine(row);
        for (int column = 0; column < image.width(); ++column) {
            const uchar* px = line + 4 * column;
            const double w = EditorTextBench::inkWeight(px[0], px[1], px[2], px[3], caretMode);
            if (w <= 0)
                continue;
            // The middle of the pixel is its position; using its corner would shift every result
            // by half a pixel against the layout.
            const model::Vec2 centre{column + 0.5, row + 0.5};
            const double a = along(centre, d);
            const double c = across(centre, d);
            if (a < band.alongStart || a > band.alongEnd || c < band.acrossStart || c > band.acrossEnd)
                continue;
            ink.positions.push_back(a);
            ink.weights.push_back(w);
        }
    }
    return ink;
}

// Reads a list of numbers separated by commas, with blanks allowed round each. One bad or empty
// part refuses the whole list, so a returned list has at least one entry, and caretTurn relies on
// that to advance.
std::vector<double> numberList(const std::optional<QString>& text, const char* fallback, const char* name)
{
    std::vector<double> out;
    for (const QString& chunk : text.value_or(QString::fromLatin1(fallback)).split(QLatin1Char(','))) {
        bool ok = false;
        const double v = chunk.trimmed().toDouble(&ok);
        // The number parser also accepts inf and nan, which would be useless as a zoom or an
        // angle.
        if (!ok || !std::isfinite(v))
            throw BenchError(QStringLiteral("número inválido em ") + QLatin1String(name) + QStringLiteral(": ") + chunk);
        out.push_back(v);
    }
    return out;
}

// The measured text: eight capital I in one centred run, the box anchored in the
// middle, no wrap, no autofit.
model::Ref<model::TextBody> caretTestBody(const QString& font, int size)
{
    auto props = std::make_shared<model::BodyProps>();
    props->anchor = model::TextAnchor::middle;
    // No wrap and no autofit keep the eight letters on one line at the size asked for, whatever
    // the font, so caret offsets 0 to 8 all lie on one straight line.
    props->wrap = false;
    props->autofit = model::Autofit{model::AutofitMode::none};
    auto run = std::make_shared<model::RunProps>();
    run->latinFont = model::FontRef(model::NamedFont{font});
    run->size = size;
    // Black, because inkWeight counts only dark neutral pixels as text.
    run->color = model::FixedColor::make(0x000000);
    auto paragraph = std::make_shared<model::ParagraphProps>();
    paragraph->alignment = model::ParagraphAlign::center;
    model::ParagraphAttrs attrs;
    attrs.props = paragraph;
    attrs.key = 1;
    auto content = model::TextContent::make(
        {model::Paragraph::make(model::makeRef<model::ParagraphAttrs>(attrs),
                                {model::TextRun::make(QStringLiteral("IIIIIIII"), run)})});
    auto body = std::make_shared<model::TextBody>();
    body->props = props;
    body->content = content;
    return body;
}

} // namespace

// The progress and results of one caret measurement. The two indexes walk the turns and, inside
// each turn, the zooms; the fields at the end are filled anew for each zoom level.
struct CaretRun {
    std::vector<double> zooms;
    std::vector<double> turns;
    QString font;
    // In hundredths of a point: 4000 is 40 pt.
    int size = 4000;
    QString box;
    double dpr = 1;
    size_t turn = 0;
    size_t zoom = 0;
    BenchJson measurements = BenchJson::array();
    double worst = 0;
    double worstUnturned = 0;
    double worstTurned = 0;
    double worstAgainstLayout = 0;
    // Of the zoom level being measured.
    model::Vec2 d{1, 0};
    // Where the layout puts carets 0 to 8, in device pixels along the text; the index is the text
    // offset.
    std::vector<double> expected;
    double advance = 0;
    Band band;
    Ink text;
    // Where each caret was found in the picture, by offset. An offset without an entry was not
    // found, and its neighbouring letters are skipped.
    std::map<int, double> measured;
};

// Measures how far the drawn caret lies from the middle between letters, for each given turn and
// zoom. It adds a text box of its own to the slide, which stays there afterwards; its id is in the
// answer as objeto. A bad list is refused before anything is changed.
model::Future<BenchJson> EditorTextBench::measureCaret(const BenchParams& p)
{
    engine::EditorController& controller = m_bench.liveController();
    auto run = std::make_shared<CaretRun>();
    run->zooms = numberList(param(p, "zooms"), "0.25,1,4", "zooms");
    run->turns = numberList(param(p, "giros"), "0,30,90", "giros");
    run->font = param(p, "fonte").value_or(QStringLiteral("Liberation Sans"));
    run->size = int(integerParam(p, "tamanho").value_or(4000));
    SlideTextEditArea* area = textArea();
    if (!area)
        return model::Future<BenchJson>::ready({{"error", "a área de edição não está na tela"}});
    SlideTextEditing& text = SlideTextEditing::of(controller);
    text.close();
    const model::Presentation& deck = controller.document().current();
    const auto root = deck.find<model::DocumentRoot>(model::Presentation::rootId());
    const model::SlideSize slide = root ? root->slideSize() : model::SlideSize{12192000, 6858000};
    engine::EditorToolSpec spec;
    spec.kind = engine::EditorToolKind::textBox;
    // A box of 400 by 80 points in the middle of the slide. On a slide of 12192000 by 6858000 EMU
    // its corner is at 3556000, 2921000.
    const auto id = controller.createFromTool(
        spec, model::ObjectFrame{slide.width / 2.0 - 2540000, slide.height / 2.0 - 508000, 5080000, 1016000});
    if (!id)
        return model::Future<BenchJson>::ready({{"error", "a caixa da medida não coube no slide"}});
    run->box = *id;
    const auto shape = controller.document().current().find<model::ShapeObject>(*id);
    if (!shape)
        return model::Future<BenchJson>::ready({{"error", "a caixa da medida não coube no slide"}});
    controller.document().apply(model::Change({model::EntityOp{*id, shape, shape->withText(caretTestBody(run->font, run->size))}},
                                              model::ChangeName(model::EditName::typing, 1)));
    run->dpr = area->devicePixelRatioF();
    m_bench.setMeasuring(true);
    model::Promise<BenchJson> answer;
    // Starting from a finished future puts the first step inside the chain, so an exception thrown
    // there also reaches the clean-up below and the bench does not stay measuring.
    model::Future<void>::ready().then(this, [this, run] { return caretTurn(run); })
        .whenDone(this, [this, answer](const model::Future<BenchJson>& done) mutable {
            m_bench.setMeasuring(false);
            // The probe replaces the normal caret, so it has to be taken off even when the run
            // broke off halfway.
            if (SlideTextEditArea* a = textArea())
                a->setCaretProbe(std::nullopt);
            const std::exception_ptr error = done.error();
            if (!error) {
                answer.complete(*done.value());
                return;
            }
            // A CaretRefusal is an expected end and becomes an error field in the answer; any
            // other exception goes on to the caller as a failed future.
            try {
                std::rethrow_exception(error);
            } catch (const CaretRefusal& refusal) {
                answer.complete({{"error", refusal.what()}});
            } catch (...) {
                answer.fail(std::current_exception());
            }
        });
    return answer.future();
}

// One step of the double loop: it finishes with the report after the last turn, sets the rotation
// at the first zoom of a turn, and measures one zoom before calling itself again.
model::Future<BenchJson> EditorTextBench::caretTurn(std::shared_ptr<CaretRun> run)
{
    engine::EditorController& controller = m_bench.liveController();
    SlideTextEditing& text = SlideTextEditing::of(controller);
    if (run->turn >= run->turns.size()) {
        text.close();
        const BenchJson out = {{"cenario", "cursor"},
                               {"fonte", bench::utf8(run->font)},
                               {"tamanhoPt", run->size / 100.0},
                               {"pixelRatio", run->dpr},
                               {"modo", "release"},
                               {"piorPx", round2(run->worst)},
                               {"piorSemGiroPx", round2(run->worstUnturned)},
                               {"piorGiradoPx", round2(run->worstTurned)},
                               {"piorCursorContraOCalculadoPx", round2(run->worstAgainstLayout)},
                               {"medidas", run->measurements},
                               {"objeto", bench::utf8(run->box)}};
        return model::Future<BenchJson>::ready(out);
    }
    if (run->zoom == 0) {
        // The edit is closed before the shape is replaced, so an open session does not hold the
        // box as it was before the turn.
        text.close();
        const auto shape = controller.document().current().find<model::ShapeObject>(run->box);
        if (!shape)
            throw BenchError(QStringLiteral("a caixa da medida sumiu do slide"));
        const model::EmuFrame f = shape->base().frameOrZero();
        // Only the rotation is replaced; position, size and flips are kept. The angle is absolute,
        // so the turns do not add up: after 30, the value 90 means 90.
        const model::EmuFrame turned(f.x(), f.y(), f.width(), f.height(), run->turns[run->turn], f.flipH(), f.flipV());
        controller.document().apply(model::Change({model::EntityOp{run->box, shape, shape->withFrame(turned)}},
                                                  model::ChangeName(model::EditName::rotateObjects, 1)));
    }
    // The zooms of this turn are done. Setting the index back to 0 also makes the next call apply
    // the next rotation.
    if (run->zoom >= run->zooms.size()) {
        run->zoom = 0;
        ++run->turn;
        return caretTurn(run);
    }
    return caretZoom(run).then(this, [this, run] {
        ++run->zoom;
        return caretTurn(run);
    });
}

// Measures one zoom level: place the camera on the box, let it settle, open the text, work out
// where the carets should be, capture the letters without a caret, then capture the carets in two
// passes and compare. Each waiting step is needed because the captures show only what has been
// drawn.
model::Future<void> EditorTextBench::caretZoom(std::shared_ptr<CaretRun> run)
{
    engine::EditorController& controller = m_bench.liveController();
    SlideTextEditing& text = SlideTextEditing::of(controller);
    text.close();
    const double z = run->zooms[run->zoom];
    controller.cameraControl().zoomTo(z);
    const auto shape = controller.document().current().find<model::ShapeObject>(run->box);
    const model::EmuFrame f = shape ? shape->base().frameOrZero() : model::EmuFrame();
    // The camera is centred on the box in points, so that it stays in view at high zooms.
    controller.camera().setPose((f.x() + f.width() / 2.0) / 12700, (f.y() + f.height() / 2.0) / 12700, z);
    return m_bench.waitFrames(20)
        .then(this, [this] {
            // Frames may come faster than the camera settles; until it has, the editor
            // shows its picture of the last zoom scaled, not the text drawn anew.
            auto since = std::make_shared<QElapsedTimer>();
            since->start();
            return settleCamera(since, 1000);
        })
        .then(this, [this, run] {
            engine::EditorController& c = m_bench.liveController();
            if (!SlideTextEditing::of(c).editObject(run->box))
                throw CaretRefusal("a edição da caixa da medida não abriu");
            return m_bench.waitFrames(6);
        })
        .then(this, [this, run] {
            SlideTextEditing& t = SlideTextEditing::of(m_bench.liveController());
            const auto transform = t.textTransform();
            const auto geometry = t.boxGeometry();
            SlideTextEditArea* area = textArea();
            if (!transform || !geometry || !geometry->layout || !area)
                throw CaretRefusal("a edição da caixa da medida não abriu");
            const model::Affine& T = *transform;
            // Dividing the direction by its scale gives a vector of length 1; otherwise the
            // projected positions would be multiplied by the zoom a second time.
            const double scale = std::hypot(T.a, T.b);
            run->d = model::Vec2{T.a / scale, T.b / scale};
            run->expected.clear();
            for (int j = 0; j <= 8; ++j) {
                const model::Box caret = geometry->layout->downstreamCaretBox(j);
                // Each caret is taken at half its height, mapped to the view, projected on the
                // text direction and multiplied by the pixel ratio, which puts it in the same
                // units as the captured pixels.
                run->expected.push_back(along(T.apply({caret.x, caret.y + caret.height / 2}), run->d) * run->dpr);
            }
            run->advance = std::abs(run->expected[1] - run->expected[0]);
            const model::Box first = geometry->layout->downstreamCaretBox(0);
            const double c = across(T.apply({first.x, first.y + first.height / 2}), run->d) * run->dpr;
            const double s = first.height / 2 * scale * run->dpr;
            // The band reaches half a letter past the outer carets, so these are caught whole, and
            // the height of the caret across the text. Everything outside it is ignored.
            run->band = Band{std::min(run->expected.front(), run->expected.back()) - run->advance / 2,
                             std::max(run->expected.front(), run->expected.back()) + run->advance / 2, c - s, c + s};
            run->measured.clear();
            // An empty list keeps the probe on but asks for no caret, so the letters are captured
            // without a caret between them; no value at all would bring back the normal caret.
            area->setCaretProbe(std::vector<int>{});
            return m_bench.waitFrames(3);
        })
        .then(this, [this, run] {
            run->text = captureInk(textArea(), run->d, run->band, false, run->dpr);
            // Even and odd offsets are captured apart, so the carets in one picture are two
            // letters away from each other and their pixels are easier to assign at small zooms.
            return caretPass(run, {0, 2, 4, 6, 8});
        })
        .then(this, [this, run] { return caretPass(run, {1, 3, 5, 7}); })
        .then(this, [this, run] {
            if (SlideTextEditArea* area = textArea())
                area->setCaretProbe(std::nullopt);
            // The expected middle of each letter, used only to decide which pixels belong to which
            // letter; the error itself is taken from measured positions.
            std::vector<double> mids;
            for (int l = 0; l < 8; ++l)
                mids.push_back((run->expected[l] + run->expected[l + 1]) / 2);
            int letters = 0;
            double b = 0;
            for (int l = 0; l < 8; ++l) {
                const auto letter = centroid(run->text.positions, run->text.weights, mids, mids[size_t(l)]);
                const auto left = run->measured.find(l);
                const auto right = run->measured.find(l + 1);
                if (!letter || left == run->measured.end() || right == run->measured.end())
                    continue;
                ++letters;
                // Carets found at 100.2 and 120.4 have their middle at 110.3; a letter centred at
                // 110.0 is then 0.3 pixels off. The largest such distance of the level is kept.
                b = std::max(b, std::abs(*letter - (left->second + right->second) / 2));
            }
            double a = 0;
            // A second error, the found caret against the one the layout computed. It can be large
            // while the first is small if text and caret are shifted together.
            for (const auto& [offset, position] : run->measured)
                a = std::max(a, std::abs(position - run->expected[size_t(offset)]));
            const double z = run->zooms[run->zoom];
            const double g = run->turns[run->turn];
            run->measurements.push_back({{"zoom", z},
                                         {"zoomDaCamera", round2(m_bench.liveController().camera().zoom())},
                                         {"avancoPx", round2(run->advance)},
                                         {"giro", g},
                                         {"letrasMedidas", letters},
                                         {"cursorContraALetraPx", round2(b)},
                                         {"cursorContraOCalculadoPx", round2(a)}});
            // A level where no letter could be measured has an error of 0, which would look
            // perfect; it is listed with its count but kept out of the worst values.
            if (letters > 0) {
                run->worst = std::max(run->worst, b);
                run->worstAgainstLayout = std::max(run->worstAgainstLayout, a);
                if (g != 0)
                    run->worstTurned = std::max(run->worstTurned, b);
                else
                    run->worstUnturned = std::max(run->worstUnturned, b);
            }
        });
}

// Shows the carets of the given offsets, waits three frames for them to be drawn, and notes where
// each is found on the overlay. Each offset must be within 0 to 8, as it indexes the expected
// positions.
model::Future<void> EditorTextBench::caretPass(std::shared_ptr<CaretRun> run, std::vector<int> offsets)
{
    SlideTextEditArea* area = textArea();
    if (!area)
        throw CaretRefusal("a área de edição não está na tela");
    area->setCaretProbe(offsets);
    return m_bench.waitFrames(3).then(this, [this, run, offsets] {
        SlideTextEditArea* a = textArea();
        if (!a)
            throw CaretRefusal("a área de edição não está na tela");
        const Ink ink = captureInk(a->overlay(), run->d, run->band, true, run->dpr);
        std::vector<double> candidates;
        // Only the carets now on screen compete for the pixels. If all nine were candidates, a
        // displaced caret would lose pixels to a neighbour that is not drawn.
        for (const int o : offsets)
            candidates.push_back(run->expected[size_t(o)]);
        for (const int o : offsets)
            if (const auto at = centroid(ink.positions, ink.weights, candidates, run->expected[size_t(o)]))
                run->measured[o] = *at;
    });
}

// Checks the camera once per frame until it has settled, the time is up or the bench is closed. It
// completes in the same way in all three cases, so the measurement goes on even if the camera is
// still moving.
model::Future<void> EditorTextBench::settleCamera(std::shared_ptr<QElapsedTimer> since, int limitMs)
{
    engine::EditorController* controller = m_bench.controller();
    if (since->elapsed() >= limitMs || !controller || !controller->camera().settling())
        return model::Future<void>::ready();
    return m_bench.waitFrames(1).then(this, [this, since, limitMs] { return settleCamera(since, limitMs); });
}

} // namespace pellavo::core
