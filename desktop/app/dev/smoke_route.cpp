/*
 * Drives the whole desktop app through one fixed route and writes smoke.json with what happened.
 * run() hands each stage to step(), which runs an action on the interface thread, merges its JSON
 * answer into a SmokeStep, lets a check judge that answer, then takes a picture of the window.
 * Actions wait in nested event loops (awaitFor, sleepMs, settleFrames, waitWorkspace), so the app
 * keeps working while the route looks blocked. The stages share state: the open tabs,
 * m_objectsBefore and the files in the smoke folder, so their order matters. A stage that throws
 * is marked as failed and the route goes on to the next one.
 */
#include "desktop/app/dev/smoke_route.h"

#include "desktop/app/dev/window_capture.h"

#include "core/app/workspace/workspace_bloc.h"
#include "core/app/workspace/workspace_events.h"
#include "core/app/workspace/workspace_state.h"
#include "core/app/workspace_tab_parts.h"
#include "core/documents/document_session.h"
#include "core/export/export_options.h"
#include "core/media/desktop_media.h"
#include "core/pdf_import/pdf_import.h"
#include "core/themes/theme_builder.h"
#include "desktop/shared/app_command.h"
#include "desktop/app/desktop_app.h"
#include "desktop/app/pellavo_window.h"
#include "desktop/app/workspace_commands.h"
#include "desktop/app/workspace_prompts.h"
#include "desktop/app/workspace_view.h"
#include "desktop/features/export/export_commands.h"
#include "desktop/features/export/export_plan.h"
#include "desktop/features/presenter/desktop_presenter.h"
#include "desktop/features/presenter_windows/fake_displays.h"
#include "desktop/features/properties/object_actions.h"
#include "desktop/features/slide_panel/slide_panel_controller.h"
#include "desktop/shared/app_links.h"
#include "desktop/shared/desktop_adapters.h"
#include "engine/editor/editor_tool.h"
#include "engine/stage/presentation_session.h"
#include "engine/stage/presentation_surface.h"
#include "model/document/change.h"
#include "model/document/document_root.h"
#include "model/document/document_state.h"
#include "model/document/slide.h"
#include "model/objects/shape_object.h"
#include "model/text/text_body.h"

#include <QApplication>
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTimer>
#include <QWidget>

#include <typeinfo>

namespace pellavo::desktop {

namespace {

// A third of this, 60 s, bounds each of the two exports, so both can run out and still leave the
// step below its own limit.
constexpr int kSmokeStepMs = 180000;
// Bounds the wait for a save answer and each waitWorkspace. The error texts of both spell out "60
// s", so they have to change along with this value.
constexpr int kSmokeWorkspaceMs = 60000;

std::string smokeUtf8(const QString& text)
{
    return text.toStdString();
}

// The error's type as the report names it.
QString smokeErrorName(const std::exception_ptr& error)
{
    // DevError comes first so that it is reported under a readable name; other standard exceptions
    // get whatever typeid gives, which depends on the compiler. Only the type is returned, not the
    // message.
    try {
        std::rethrow_exception(error);
    } catch (const DevError&) {
        return QStringLiteral("DevError");
    } catch (const std::exception& e) {
        return QString::fromLatin1(typeid(e).name());
    } catch (...) {
        return QStringLiteral("desconhecido");
    }
}

QString smokeNorm(const QString& path)
{
    // An existing file is compared by its canonical path, so a path through a symbolic link equals
    // the real one. canonicalFilePath is empty for a file that does not exist, hence the fallback
    // to the plain absolute path.
    const QFileInfo info(path);
    if (info.exists()) {
        const QString resolved = info.canonicalFilePath();
        if (!resolved.isEmpty())
            return resolved;
    }
    return info.absoluteFilePath();
}

std::shared_ptr<core::DocumentSession> smokeSessionOf(core::WorkspaceBloc* bloc, const std::optional<QString>& id)
{
    // Null stands for no bloc, no id or no such session, so a caller that got a session may also
    // dereference the id it passed in.
    return bloc && id ? bloc->sessionFor(*id) : nullptr;
}

model::Ref<model::DocumentRoot> smokeRootOf(const model::Presentation& p)
{
    return model::entityCast<model::DocumentRoot>(p[model::Presentation::rootId()]);
}

int smokeSlideCount(const model::Presentation& p)
{
    const auto root = smokeRootOf(p);
    return root ? int(root->slideIds().size()) : 0;
}

// The walk folder's regular files whose name matches, sorted by path.
QStringList smokeWalkFiles(const std::optional<QString>& folder, const QRegularExpression& pattern)
{
    QStringList out;
    // An unset or absent folder gives an empty list rather than an error, which lets the walk
    // stage pass with nothing to open.
    if (!folder || !QFileInfo(*folder).isDir())
        return out;
    for (const QFileInfo& info : QDir(*folder).entryInfoList(QDir::Files, QDir::Name)) {
        if (info.isFile() && pattern.match(info.fileName()).hasMatch())
            out << info.filePath();
    }
    // The order matters to videoEPdf, which probes only the first ordinary video of the list.
    out.sort();
    return out;
}

int64_t smokeIntOr0(const DevJson& answer, const char* key)
{
    // Missing, null, text and fractional values all become 0, so a check written as "> 0" fails on
    // an absent key instead of throwing.
    const auto it = answer.find(key);
    return it != answer.end() && it->is_number_integer() ? it->get<int64_t>() : 0;
}

bool smokeIsTrue(const DevJson& answer, const char* key)
{
    // Strictly the boolean true: a missing key, null or the number 1 counts as false.
    const auto it = answer.find(key);
    return it != answer.end() && it->is_boolean() && it->get<bool>();
}

} // namespace

DevJson SmokeStep::toJson() const
{
    DevJson out = {{"etapa", smokeUtf8(name)},
                   {"ok", ok},
                   {"ms", ms},
                   {"captura", capture ? DevJson(smokeUtf8(*capture)) : DevJson(nullptr)}};
    // The answer's keys land beside the four fixed ones in the same object. An action that
    // answered with "ok" or "ms" would overwrite the step's own value in the report.
    for (auto it = data.begin(); it != data.end(); ++it)
        out[it.key()] = it.value();
    return out;
}

bool smokeDualScreensPassed(const DevJson& answer)
{
    // A run without fake displays counts as passed, since there was nothing to test.
    if (answer.contains("naoSeAplica"))
        return true;
    // Turns a missing or non-text value into an empty string. The short answer {"apresentou":
    // false} therefore fails the comparison with "dual" below without throwing.
    const auto text = [&answer](const char* key) {
        const auto it = answer.find(key);
        return it != answer.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    // Everything must hold: both screens came up, the audience side was ready, at least two states
    // were sent (1 fails, 2 passes), and after the unplugging the show fell back on the same slide
    // and then ended.
    return text("chegou") == "dual" && smokeIsTrue(answer, "publicoPronto") && smokeIntOr0(answer, "estadosMandados") > 1
            && text("depoisDeDesligar") == "fellBack" && smokeIsTrue(answer, "mesmoSlide") && smokeIsTrue(answer, "saiu");
}

SmokeRoute::SmokeRoute(Services services, QObject* parent) : QObject(parent), m_s(std::move(services))
{
    m_s.waits.fillIn(this, [this] { return window(); });
    // A default that reports no attempts, so networkAttempts() can call the function without
    // testing it first.
    if (!m_s.networkAttempts)
        m_s.networkAttempts = [] { return 0; };
}

PellavoWindow* SmokeRoute::window() const
{
    return m_s.windowState ? m_s.windowState() : nullptr;
}

int SmokeRoute::networkAttempts() const
{
    return m_s.networkAttempts();
}

// Waits for a future without blocking the interface: a nested event loop runs until the future is
// done or ms have passed. An empty result means time ran out; a failed future rethrows its error
// here. Because events are delivered meanwhile, the app's state may have changed by the time this
// returns.
template <class T>
std::optional<T> SmokeRoute::awaitFor(const model::Future<T>& future, int ms)
{
    if (!future.isDone()) {
        QEventLoop loop;
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
        future.whenDone(&loop, [&loop](const model::Future<T>&) { loop.quit(); });
        limit.start(ms);
        // Asked again because the future may have finished while the callback was being attached.
        // A quit() sent before exec() has no effect, so entering the loop then would wait out the
        // whole limit.
        if (!future.isDone())
            loop.exec();
    }
    if (!future.isDone())
        return std::nullopt;
    if (future.isFailed())
        std::rethrow_exception(future.error());
    return future.value();
}

bool SmokeRoute::awaitVoid(const model::Future<void>& future, int ms)
{
    // awaitFor hands back an optional value and there is no optional of void, so completion is
    // mapped to true. False from this method means the time ran out.
    model::Future<bool> flagged = future.then(this, [] { return true; });
    return awaitFor(flagged, ms).has_value();
}

// A pause that keeps events flowing, unlike a thread sleep. The extra second only bounds the wait
// should the delay itself come late.
void SmokeRoute::sleepMs(int ms)
{
    (void)awaitVoid(m_s.waits.delay(ms), ms + 1000);
}

// Waits for n frames one after another. A window that is hidden or has nothing to draw may give no
// frame, so each round also ends by a timer.
void SmokeRoute::settleFrames(int n)
{
    for (int i = 0; i < n; ++i) {
        // Both callbacks hold a copy of this promise, and whichever comes first, the frame or the
        // delay of kFrameWaitMs, ends the round. Four times that delay is the outer bound.
        model::Promise<void> one;
        m_s.waits.nextFrame().whenDone(this, [one](const model::Future<void>&) mutable { one.complete(); });
        m_s.waits.delay(kFrameWaitMs).whenDone(this, [one](const model::Future<void>&) mutable { one.complete(); });
        (void)awaitVoid(one.future(), kFrameWaitMs * 4);
    }
}

// Polls a condition about the workspace every 20 ms and throws after 60 s, which step() turns into
// a failed stage. The condition is tested before the first sleep, so one that already holds costs
// only the two closing frames. It runs many times, so it must be cheap and must reset anything it
// writes to its caller.
void SmokeRoute::waitWorkspace(const std::function<bool()>& holds)
{
    QElapsedTimer clock;
    clock.start();
    while (!holds()) {
        if (clock.elapsed() > kSmokeWorkspaceMs)
            throw DevError(QStringLiteral("espaço de trabalho: 60 s sem o estado esperado"));
        sleepMs(20);
    }
    // Gives the interface time to draw the new state before the caller reads widgets or a picture
    // is taken.
    settleFrames(2);
}

QString SmokeRoute::captureName(int position, const QString& name)
{
    // Each run of other characters becomes a single dash, so position 4 with "salvar em .odp,
    // fechar e reabrir" gives "04-salvar-em-odp-fechar-e-reabrir". Accented letters fall outside
    // the set too: "avançar" becomes "avan-ar".
    static const QRegularExpression outside(QStringLiteral("[^a-z0-9]+"));
    return QStringLiteral("%1").arg(position, 2, 10, QLatin1Char('0')) + u'-'
            + name.toLower().replace(outside, QStringLiteral("-"));
}

// Adds up the direct children of every slide the root lists, without going into the children
// themselves. The save stages compare this number before and after writing a file. No root gives
// 0, and an id that is not a slide is skipped.
int SmokeRoute::objectCount(const model::Presentation& presentation)
{
    const auto root = smokeRootOf(presentation);
    if (!root)
        return 0;
    int count = 0;
    for (const QString& id : root->slideIds()) {
        if (const auto slide = model::entityCast<model::Slide>(presentation[id]))
            count += int(slide->children().size());
    }
    return count;
}

// Builds, without applying it, the change that puts text into the first placeholder of the slide
// with the given index. Empty when the id is not a slide or no child shape has that index; the
// caller applies the change to its session.
std::optional<model::Change> SmokeRoute::placeholderTextChange(const model::Presentation& presentation,
                                                               const QString& slideId, int index,
                                                               const QString& text)
{
    const auto slide = model::entityCast<model::Slide>(presentation[slideId]);
    if (!slide)
        return std::nullopt;
    for (const QString& id : slide->children()) {
        const auto shape = model::entityCast<model::ShapeObject>(presentation[id]);
        if (!shape || !shape->base().placeholder || shape->base().placeholder->index != index)
            continue;
        // Works on a copy and replaces only the content, so the body's other properties survive
        // and the shape held by the current document is not altered. A shape without text starts
        // from an empty plain body.
        auto body = std::make_shared<model::TextBody>(shape->text() ? *shape->text() : *model::TextBody::plain(QString()));
        body->content = model::TextBody::plain(text)->content;
        const model::EntityRef after = shape->withText(body);
        // The operation carries the shape both before and after the edit.
        return model::Change({model::EntityOp{shape->id(), shape, after}}, model::ChangeName(model::EditName::typing, 1));
    }
    return std::nullopt;
}

QByteArray SmokeRoute::smokePicture()
{
    QImage picture(64, 48, QImage::Format_ARGB32);
    picture.fill(QColor::fromRgba(0xFF2F6FED));
    {
        // The painter lives in its own block so that it has finished with the image before the
        // image is encoded below.
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawEllipse(QPointF(32, 24), 14, 14);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes;
}

bool SmokeRoute::samePath(const std::optional<QString>& a, const QString& b)
{
    // An unset path matches nothing, so a tab that was never saved is not taken for the file being
    // looked for.
    return a && smokeNorm(*a) == smokeNorm(b);
}

// Saves a picture of the window under the proof folder's captures and returns its path. Empty
// means there was nothing to capture or the file could not be written; step() then reports a null
// "captura" and leaves the stage's verdict as it was.
std::optional<QString> SmokeRoute::capture(const QString& name)
{
    QWidget* boundary = captureBoundary();
    if (!boundary)
        return std::nullopt;
    const QImage picture = captureWindowPicture(boundary, 1.0);
    const QString path = m_s.config.folder + QStringLiteral("/captures/smoke-") + name + QStringLiteral(".png");
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The file appears under its final name only at commit(), so a failed write leaves no half
    // picture behind.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || !picture.save(&out, "PNG") || !out.commit())
        return std::nullopt;
    return path;
}

// Runs one stage and records it whatever happens. An exception from the action or from its check,
// such as at() on a missing key, marks the stage as failed and adds "erro". The window is captured
// in both cases, so a failure has its picture too.
void SmokeRoute::step(const QString& name, const Action& action, const Check& check)
{
    SmokeStep fresh;
    fresh.name = name;
    m_steps.push_back(std::move(fresh));
    // An index rather than a reference stays valid even if the vector grows.
    const size_t at = m_steps.size() - 1;
    QElapsedTimer clock;
    clock.start();
    // The action runs here, on the interface thread; its own waits yield to the
    // event loop and are bounded well below the step's 180 s.
    try {
        const DevJson answer = action();
        // Merged before the check runs, so the report shows the answer even when the check refuses
        // it or throws.
        for (auto it = answer.begin(); it != answer.end(); ++it)
            m_steps[at].data[it.key()] = it.value();
        // The limit is judged after the action has returned: it fails a slow stage but does not
        // interrupt one.
        if (clock.elapsed() > kSmokeStepMs)
            throw DevError(QStringLiteral("etapa: mais de 180 s"));
        m_steps[at].ok = check(answer);
    } catch (...) {
        m_steps[at].data["erro"] = smokeUtf8(smokeErrorName(std::current_exception()));
        m_steps[at].ok = false;
    }
    // Taken before the settling and the capture, so their time is not charged to the stage.
    m_steps[at].ms = clock.elapsed();
    settleFrames(2);
    m_steps[at].capture = capture(captureName(int(at) + 1, name));
    qInfo().noquote() << QStringLiteral("smoke: ") + name + (m_steps[at].ok ? QStringLiteral(" ok ") : QStringLiteral(" falhou "))
                    + QString::number(m_steps[at].ms) + QStringLiteral(" ms");
}

bool SmokeRoute::writeReport()
{
    // An empty route must not pass, so the starting value is false when no step ran.
    bool allPassed = !m_steps.empty();
    for (const SmokeStep& s : m_steps)
        allPassed = allPassed && s.ok;
    const int attempts = networkAttempts();
    // Passing every step is not enough: a single network attempt fails the whole run.
    const bool ok = allPassed && attempts == 0;
    DevJson report = DevJson::object();
    // "opened" and the top-level "capture" are read from the first step, so the start stage has to
    // stay first in run().
    report["opened"] = !m_steps.empty() && m_steps.front().ok;
    report["ok"] = ok;
    report["capture"] = !m_steps.empty() && m_steps.front().capture ? DevJson(smokeUtf8(*m_steps.front().capture))
                                                                    : DevJson(nullptr);
    report["networkAttempts"] = attempts;
    report["os"] = "linux";
    report["version"] = smokeUtf8(AppLinks::version());
    DevJson steps = DevJson::array();
    for (const SmokeStep& s : m_steps)
        steps.push_back(s.toJson());
    report["etapas"] = std::move(steps);
    QSaveFile out(m_s.config.folder + QStringLiteral("/smoke.json"));
    // These throws happen outside any step, so they leave run() as exceptions instead of becoming
    // a failed stage.
    if (!out.open(QIODevice::WriteOnly))
        throw DevError(QStringLiteral("smoke.json não abriu"));
    out.write(QByteArray::fromStdString(report.dump(2)));
    if (!out.commit())
        throw DevError(QStringLiteral("smoke.json não foi gravado"));
    return ok;
}

int SmokeRoute::run()
{
    if (!QDir().mkpath(smokeFolder()))
        throw DevError(QStringLiteral("a pasta smoke não foi criada"));
    step(QStringLiteral("inicio"), [this] { return inicio(); },
         [](const DevJson& a) { return smokeIsTrue(a, "abriu"); });
    step(QStringLiteral("nova a partir do tema"), [this] { return novaDoTema(); },
         [](const DevJson& a) { return a.at("slides").get<int>() == 1 && !a.at("tema").is_null(); });
    step(QStringLiteral("slide, forma, texto e imagem"), [this] { return slideFormaTextoImagem(); },
         [](const DevJson& a) {
             return a.at("slides").get<int>() == 2 && a.at("forma").get<bool>() && a.at("imagem").get<bool>();
         });
    step(QStringLiteral("salvar em .odp, fechar e reabrir"), [this] { return salvarOdp(); },
         [](const DevJson& a) {
             // The .odp round trip must keep the object count exactly.
             return a.at("salvo") == "saved" && a.at("slides").get<int>() == 2 && a.at("objetos") == a.at("objetosAntes");
         });
    step(QStringLiteral("salvar em .pptx"), [this] { return salvarPptx(); },
         [](const DevJson& a) {
             // The .pptx copy may hold more objects than before but not fewer: with 7 before
             // saving, 7 or 8 pass and 6 fails.
             return a.at("salvo").get<bool>() && a.at("formato") == "pptx" && a.at("slides").get<int>() == 2
                     && a.at("objetos").get<int>() >= a.at("objetosAntes").get<int>();
         });
    step(QStringLiteral("exportar PDF e PNG"), [this] { return exportar(); },
         [](const DevJson& a) { return smokeIsTrue(a, "pdf") && smokeIsTrue(a, "png"); });
    step(QStringLiteral("apresentar, avançar dois e sair"), [this] { return apresentar(); },
         [](const DevJson& a) { return smokeIsTrue(a, "apresentou") && smokeIsTrue(a, "saiu"); });
    step(QStringLiteral("apresentar em duas telas"), [this] { return duasTelas(); },
         [](const DevJson& a) { return smokeDualScreensPassed(a); });
    // Only network use is judged here. A deck that is refused does not fail the stage; its outcome
    // is just listed in the report.
    step(QStringLiteral("os arquivos de passeio e os hostis"), [this] { return passeio(); },
         [](const DevJson& a) { return a.at("redeTentativas").get<int>() == 0; });
    step(QStringLiteral("o vídeo e o PDF de entrada"), [this] { return videoEPdf(); },
         [](const DevJson& a) {
             // Needs a readable video, a refused hostile file and the exported PDF. A walk folder
             // without a video leaves out "duracaoMs", which reads as 0 and fails the stage.
             return smokeIntOr0(a, "duracaoMs") > 0 && smokeIntOr0(a, "pdfPaginas") > 0 && smokeIntOr0(a, "pdfPagina1Bytes") > 0
                     && smokeIsTrue(a, "midiaHostilRecusada");
         });
    step(QStringLiteral("a segunda instância com um arquivo"), [this] { return segundaInstancia(); },
         [](const DevJson& a) {
             if (a.contains("naoSeAplica"))
                 return true;
             return a.at("segundoSaiu") == 0 && a.at("abaAberta").get<bool>();
         });
    return writeReport() ? 0 : 1;
}

DevJson SmokeRoute::inicio()
{
    const auto mounted = [this] {
        PellavoWindow* w = window();
        return w && w->isVisible();
    };
    // At most 600 rounds of one frame each, ending as soon as the window shows. Running out is not
    // an error here: the answer says false and the check fails.
    for (int round = 0; round < 600 && !mounted(); ++round)
        settleFrames(1);
    return {{"abriu", mounted()}};
}

DevJson SmokeRoute::novaDoTema()
{
    PellavoWindow* w = window();
    if (!w)
        throw DevError(QStringLiteral("sem a janela"));
    w->run(AppCommand::newPresentation);
    // Waits for the active tab to be fully open and free of problems. A tab that opens with a
    // problem does not satisfy this, so the stage ends through the 60 s limit.
    waitWorkspace([this] {
        const auto state = m_s.bloc->state();
        for (const core::WorkspaceTab& tab : state->tabs) {
            if (tab.id == state->activeId && !tab.opening && !tab.openProblem && !tab.problem)
                return true;
        }
        return false;
    });
    const auto session = smokeSessionOf(m_s.bloc, m_s.bloc->state()->activeId);
    if (!session)
        throw DevError(QStringLiteral("sem sessão ativa"));
    const model::Presentation& deck = session->state().current();
    const auto theme = core::LibraryThemeRef::fromPresentation(deck);
    return {{"slides", smokeSlideCount(deck)}, {"tema", theme ? DevJson(smokeUtf8(theme->idPrefix())) : DevJson(nullptr)}};
}

DevJson SmokeRoute::slideFormaTextoImagem()
{
    PellavoWindow* w = window();
    auto* parts = w && w->workspace() ? w->workspace()->activeParts() : nullptr;
    // The cast is unchecked: it relies on the slides part of an active tab being a
    // SlidePanelController.
    auto* panel = parts ? static_cast<SlidePanelController*>(parts->slides.get()) : nullptr;
    ObjectActions* actions = w && w->workspace() ? w->workspace()->activeObjectActions() : nullptr;
    const auto session = smokeSessionOf(m_s.bloc, m_s.bloc->state()->activeId);
    if (!panel || !actions || !session)
        throw DevError(QStringLiteral("sem a aba ativa"));
    panel->newSlide();
    settleFrames(3);
    engine::EditorToolSpec shape;
    shape.kind = engine::EditorToolKind::shape;
    shape.variant = QStringLiteral("roundRect");
    const bool forma = actions->insertDefault(shape);
    const model::Presentation& deck = session->state().current();
    const auto root = smokeRootOf(deck);
    if (!root || root->slideIds().isEmpty())
        throw DevError(QStringLiteral("sem slides"));
    // The text goes into placeholder 0 of the first slide, not of the slide just added. The deck
    // is read after the shape was inserted, so the change is built on the latest state.
    const auto change = placeholderTextChange(deck, root->slideIds().first(), 0, QStringLiteral("Smoke do Pellavo"));
    if (!change)
        throw DevError(QStringLiteral("espaço não existe"));
    session->state().apply(*change);
    const bool imagem = actions->insertMedia(smokePicture(), std::nullopt, QStringLiteral("smoke.png")).has_value();
    settleFrames(3);
    return {{"slides", smokeSlideCount(session->state().current())}, {"forma", forma}, {"imagem", imagem}};
}

DevJson SmokeRoute::salvarOdp()
{
    PellavoWindow* w = window();
    const auto id = m_s.bloc->state()->activeId;
    const auto session = smokeSessionOf(m_s.bloc, id);
    if (!w || !session)
        throw DevError(QStringLiteral("sem a aba ativa"));
    // Counted before saving and kept in a member, because salvarPptx compares its copy with the
    // same number.
    m_objectsBefore = objectCount(session->state().current());
    const QString path = smokeFolder() + QStringLiteral("/smoke.odp");
    auto request = std::make_shared<core::WorkspaceSaveRequested>(*id, path);
    // The answer is taken from the request before the bloc receives it, and the request is then
    // shared with the bloc.
    const model::Future<core::SaveAttempt> answer = request->answer();
    m_s.bloc->add(request);
    const std::optional<core::SaveAttempt> saved = awaitFor(answer, kSmokeWorkspaceMs);
    if (!saved)
        throw DevError(QStringLiteral("salvar: 60 s sem resposta"));
    (void)w->commands()->closeTab(*id);
    // Waits for no tabs at all, so the route's own tab must be the only one open. Once it is gone,
    // the counts below come from a session opened from the file and not from the one that was
    // edited.
    waitWorkspace([this] { return m_s.bloc->state()->tabs.empty(); });
    (void)w->commands()->openFiles({path});
    waitWorkspace([this, path] {
        const auto state = m_s.bloc->state();
        // The tab must be active, have the saved path and be done opening, since its session is
        // read right after.
        for (const core::WorkspaceTab& tab : state->tabs) {
            if (tab.id == state->activeId && samePath(tab.path, path) && !tab.opening)
                return true;
        }
        return false;
    });
    const auto reopened = smokeSessionOf(m_s.bloc, m_s.bloc->state()->activeId);
    if (!reopened)
        throw DevError(QStringLiteral("sem a sessão reaberta"));
    return {{"salvo", smokeUtf8(core::valueName(*saved))},
            {"slides", smokeSlideCount(reopened->state().current())},
            {"objetos", objectCount(reopened->state().current())},
            {"objetosAntes", *m_objectsBefore},
            {"bytes", QFileInfo(path).size()}};
}

DevJson SmokeRoute::salvarPptx()
{
    PellavoWindow* w = window();
    if (!w)
        throw DevError(QStringLiteral("sem a janela"));
    // Set by salvarOdp just before it saves; if that stage stopped earlier, this one fails here
    // instead of comparing against nothing.
    if (!m_objectsBefore)
        throw DevError(QStringLiteral("objetos antes de salvar: ausente"));
    const QString target = smokeFolder() + QStringLiteral("/smoke.pptx");
    // The prompt's answer and the save path are both set before saveAs() starts, because nobody is
    // there to reply once it asks.
    if (m_s.prompts)
        m_s.prompts->answer(QStringLiteral("saveCopy"));
    if (m_s.dialogs)
        m_s.dialogs->nextSavePath = target;
    const std::optional<bool> salvo = awaitFor(w->commands()->saveAs(), kSmokeWorkspaceMs);
    std::shared_ptr<core::DocumentSession> session;
    // Looks through all the tabs for the target path, whichever is active, and hands the session
    // out through the captured reference. That is sound because waitWorkspace returns before the
    // variable goes out of scope.
    waitWorkspace([this, target, &session] {
        for (const core::WorkspaceTab& tab : m_s.bloc->state()->tabs) {
            if (samePath(tab.path, target) && !tab.opening) {
                session = m_s.bloc->sessionFor(tab.id);
                return true;
            }
        }
        return false;
    });
    if (!session)
        throw DevError(QStringLiteral("sem a sessão da cópia"));
    // Null means no loss report was kept, which differs from a report with 0 losses. The check
    // does not look at it.
    DevJson perdas = nullptr;
    if (m_s.prompts && m_s.prompts->lastLosses() && m_s.prompts->lastLosses()->second)
        perdas = m_s.prompts->lastLosses()->second->losses().size();
    return {{"salvo", salvo.value_or(false)},
            {"formato", smokeUtf8(session->format())},
            {"slides", smokeSlideCount(session->state().current())},
            {"objetos", objectCount(session->state().current())},
            {"objetosAntes", *m_objectsBefore},
            {"perdas", perdas},
            {"bytes", QFileInfo(target).size()}};
}

DevJson SmokeRoute::exportar()
{
    PellavoWindow* w = window();
    ExportCommands* exports = w ? w->exportCommands() : nullptr;
    if (!exports)
        throw DevError(QStringLiteral("sem a exportação"));
    const QString pdfPath = smokeFolder() + QStringLiteral("/smoke.pdf");
    core::PdfExportOptions pdf; // every slide, hidden left out, slide-sized pages at 150 dpi
    const auto pdfSummary = awaitFor(exports->runPdfExport(pdf, pdfPath), kSmokeStepMs / 3);
    ImageExportOptions image; // the current slide as full-HD PNG
    const auto pngSummary = awaitFor(exports->runImageExport(image, smokeFolder() + QStringLiteral("/smoke.png")),
                                     kSmokeStepMs / 3);
    const bool pdfExists = QFileInfo::exists(pdfPath);
    // Three conditions in turn: the export answered in time, it gave a summary, and the file is
    // there. The image is judged by its summary alone.
    return {{"pdf", pdfSummary && *pdfSummary && pdfExists},
            {"pdfBytes", pdfExists ? QFileInfo(pdfPath).size() : 0},
            {"png", pngSummary && pngSummary->has_value()}};
}

DevJson SmokeRoute::apresentar()
{
    PellavoWindow* w = window();
    // Starting the show is the last operand, so it is not attempted without a window and a
    // presenter.
    if (!w || !m_s.presenter || !w->presentActiveTab())
        return {{"apresentou", false}};
    PresenterRun* run = m_s.presenter->run().value();
    if (!run)
        return {{"apresentou", false}};
    settleFrames(6);
    engine::PresentationSession& session = run->session();
    const int de = session.state().index;
    session.handle(engine::PresentationIntent::next);
    settleFrames(4);
    session.handle(engine::PresentationIntent::next);
    settleFrames(4);
    // Read while the show still runs; "de" and "para" go into the report only and take no part in
    // the verdict.
    const int para = session.state().index;
    model::Promise<void> ended;
    // Attached before the end is requested, so the end cannot be missed. Ten seconds without it
    // fail the stage.
    session.onDone([ended]() mutable { ended.complete(); });
    session.handle(engine::PresentationIntent::end);
    if (!awaitVoid(ended.future(), 10000))
        throw DevError(QStringLiteral("apresentação: 10 s sem terminar"));
    settleFrames(4);
    return {{"apresentou", true}, {"de", de}, {"para", para}, {"saiu", m_s.presenter->run().value() == nullptr}};
}

DevJson SmokeRoute::duasTelas()
{
    if (!m_s.fakeDisplays)
        return {{"naoSeAplica", "sem monitores de mentira (PELLAVO_FAKE_DISPLAYS)"}};
    PellavoWindow* w = window();
    if (!w || !m_s.presenter || !w->presentActiveTab())
        return {{"apresentou", false}};
    PresenterRun* run = m_s.presenter->run().value();
    if (!run)
        return {{"apresentou", false}};
    engine::DualWindowSurface& surface = run->surface();
    engine::PresentationSession& session = run->session();
    // Unlike waitWorkspace this does not throw when time runs out. The state reached is written
    // into the answer, so the check fails with the reason visible in the report.
    const auto waitUntil = [this](const std::function<bool()>& holds, int budgetMs) {
        QElapsedTimer clock;
        clock.start();
        while (!holds() && clock.elapsed() < budgetMs)
            sleepMs(20);
    };
    // Up to 60 s for the two windows to leave the preparing state, in whatever direction; "chegou"
    // records which state it was.
    waitUntil([&surface] { return surface.status().value() != engine::DualStatus::preparing; }, 60000);
    const QString arrived = engine::statusName(surface.status().value());
    const bool ready = surface.isReady();
    session.handle(engine::PresentationIntent::next);
    settleFrames(4);
    session.handle(engine::PresentationIntent::next);
    settleFrames(4);
    // Both values are taken before the display goes away: the count then covers only the normal
    // run, and the index is what "mesmoSlide" compares with afterwards.
    const int64_t sent = surface.messagesSent();
    const int indexBefore = session.state().index;
    std::optional<QString> unplugged;
    // Without a placement there is no audience display to remove; the wait for the fallback then
    // simply runs its 10 s.
    if (surface.placement()) {
        unplugged = surface.placement()->audience.id;
        (void)m_s.fakeDisplays->removeDisplay(*unplugged);
    }
    waitUntil([&surface] { return surface.status().value() == engine::DualStatus::fellBack; }, 10000);
    const QString afterUnplug = engine::statusName(surface.status().value());
    const bool sameSlide = session.state().index == indexBefore;
    const DevJson loss = surface.loss() ? DevJson(smokeUtf8(engine::lossName(*surface.loss()))) : DevJson(nullptr);
    model::Promise<void> ended;
    session.onDone([ended]() mutable { ended.complete(); });
    session.handle(engine::PresentationIntent::end);
    (void)awaitVoid(ended.future(), 10000);
    settleFrames(4);
    // Puts a display back only if one was removed, so the stages that follow do not run with one
    // fewer.
    if (unplugged)
        (void)m_s.fakeDisplays->addDisplay(1280, 720);
    return {{"apresentou", true},
            {"duasJanelas", true},
            {"chegou", smokeUtf8(arrived)},
            {"publicoPronto", ready},
            {"caiu", loss},
            {"estadosMandados", sent},
            {"depoisDeDesligar", smokeUtf8(afterUnplug)},
            {"mesmoSlide", sameSlide},
            {"saiu", m_s.presenter->run().value() == nullptr}};
}

DevJson SmokeRoute::passeio()
{
    PellavoWindow* w = window();
    static const QRegularExpression decks(QStringLiteral("\\.(odp|otp|pptx|pptm|ppsx|potx)$"),
                                          QRegularExpression::CaseInsensitiveOption);
    DevJson files = DevJson::object();
    for (const QString& path : smokeWalkFiles(m_s.config.walkFolder(), decks)) {
        // Tested inside the loop, so an empty walk folder passes without needing a window.
        if (!w)
            throw DevError(QStringLiteral("sem a janela"));
        (void)w->commands()->openFiles({path});
        std::optional<core::WorkspaceTab> opened;
        waitWorkspace([this, path, &opened] {
            // Cleared on every poll, so a copy from an earlier look, still marked as opening, is
            // not kept once the tab has changed or gone. After the wait it is certainly set, which
            // the lines below rely on.
            opened.reset();
            for (const core::WorkspaceTab& tab : m_s.bloc->state()->tabs) {
                if (samePath(tab.path, path)) {
                    opened = tab;
                    break;
                }
            }
            return opened && !opened->opening;
        });
        // A refused file also ends its opening, and its tab carries the kind of problem; that is a
        // result like any other.
        files[smokeUtf8(QFileInfo(path).fileName())] = opened->openProblem
                ? smokeUtf8(QStringLiteral("recusado: ") + core::valueName(opened->openProblem->kind))
                : std::string("abriu");
        settleFrames(2);
    }
    return {{"arquivos", std::move(files)}, {"redeTentativas", networkAttempts()}};
}

DevJson SmokeRoute::videoEPdf()
{
    static const QRegularExpression mediaPattern(QStringLiteral("\\.(mp4|mov|aac|mp3|ts)$"),
                                                 QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression videoPattern(QStringLiteral("\\.(mp4|mov)$"),
                                                 QRegularExpression::CaseInsensitiveOption);
    QStringList hostile;
    QStringList videos;
    for (const QString& path : smokeWalkFiles(m_s.config.walkFolder(), mediaPattern)) {
        // The prefix is tested before the extension, so "midia_hostil.mp4" is only a hostile file
        // and not also a video. Audio files without the prefix land in neither list.
        if (QFileInfo(path).fileName().startsWith(QStringLiteral("midia_hostil")))
            hostile << path;
        else if (videoPattern.match(path).hasMatch())
            videos << path;
    }
    const auto media = core::DesktopMedia::current();
    // None: no probe, or one that did not answer in 30 s; throws nothing.
    const auto probe = [this, &media](const QString& path, bool& answered) -> std::optional<core::MediaProbe> {
        // Two values tell three cases apart: not answered (no backend, or 30 s passed), answered
        // without a probe (refused), and answered with one (opened).
        answered = false;
        if (!media || !media->backend())
            return std::nullopt;
        try {
            const auto result = awaitFor(media->backend()->probe(path, nullptr, true), 30000);
            answered = result.has_value();
            return result ? *result : std::nullopt;
        } catch (...) {
            // A probe that failed answered: the route goes on with no probe, as promised above.
            answered = true;
            return std::nullopt;
        }
    };
    DevJson out = DevJson::object();
    if (!videos.isEmpty()) {
        out["video"] = smokeUtf8(QFileInfo(videos.first()).fileName());
        bool answered = false;
        const auto found = probe(videos.first(), answered);
        // Dividing by 1000 turns a count of 2500000 into 2500 ms. A failed probe gives null, which
        // the check reads as 0.
        out["duracaoMs"] = found ? DevJson(int64_t(found->duration.count() / 1000)) : DevJson(nullptr);
        out["quadro"] = found && found->size
                ? DevJson(smokeUtf8(QString::number(found->size->width()) + u'x' + QString::number(found->size->height())))
                : DevJson(nullptr);
    } else {
        out["video"] = "nenhum vídeo na pasta de passeio";
    }
    DevJson hostileMap = DevJson::object();
    bool refused = false;
    for (const QString& path : hostile) {
        bool answered = false;
        const auto found = probe(path, answered);
        const char* verdict = !answered ? "sem resposta" : (found ? "abriu" : "recusado");
        // One refused file sets this and it stays set. A timeout does not count as a refusal; the
        // map keeps the verdict for each file.
        refused = refused || (answered && !found);
        hostileMap[smokeUtf8(QFileInfo(path).fileName())] = verdict;
    }
    out["midiaHostil"] = std::move(hostileMap);
    out["midiaHostilRecusada"] = refused;
    try {
        // Written by exportar; if that stage failed, opening it throws and the reason ends up in
        // "pdfErro".
        QFile file(smokeFolder() + QStringLiteral("/smoke.pdf"));
        if (!file.open(QIODevice::ReadOnly))
            throw DevError(QStringLiteral("smoke.pdf não abriu"));
        const auto document = core::PdfiumPages::open(file.readAll());
        out["pdfPaginas"] = int(document->pages().size());
        int64_t pngBytes = 0;
        try {
            const auto png = awaitFor(document->renderPage(0, 320, 180), 30000);
            // Empty on the outside means the render timed out, empty on the inside that it gave no
            // picture. Both count as 0 bytes, which fails the check.
            pngBytes = png && *png ? (*png)->size() : 0;
        } catch (...) {
            // Closed here and on the normal path as well, so a failed render does not leave the
            // document open. The rethrown error is then turned into "pdfErro" below.
            document->close();
            throw;
        }
        document->close();
        out["pdfPagina1Bytes"] = pngBytes;
    } catch (const std::exception& e) {
        // The media results gathered so far are still returned. The missing PDF keys read as 0, so
        // the stage fails all the same.
        out["pdfErro"] = e.what();
    }
    return out;
}

DevJson SmokeRoute::segundaInstancia()
{
    // Linux hands a second launch's files over through our own inbox, so the
    // route starts one and watches the tab arrive here.
    const QString source = smokeFolder() + QStringLiteral("/smoke.odp");
    const QString copy = smokeFolder() + QStringLiteral("/segunda.odp");
    // QFile::copy does not overwrite, so a copy left from an earlier run has to go first. The
    // separate name ensures that a tab with this path came from the second launch.
    QFile::remove(copy);
    if (!QFile::copy(source, copy))
        throw DevError(QStringLiteral("segunda.odp não foi copiado"));
    QProcess second;
    second.setProgram(m_s.program.isEmpty() ? QCoreApplication::applicationFilePath() : m_s.program);
    second.setArguments({QStringLiteral("--proof"), m_s.config.folder, QStringLiteral("--bench"), copy});
    second.setProcessChannelMode(QProcess::ForwardedChannels);
    second.start();
    DevJson out = DevJson::object();
    QElapsedTimer clock;
    clock.start();
    // Waits by sleepMs and not waitForFinished, which would block this thread: the event loop must
    // keep running here for the files to be taken over while the second process lives.
    while (second.state() != QProcess::NotRunning && clock.elapsed() < 30000)
        sleepMs(20);
    if (second.state() != QProcess::NotRunning) {
        second.kill();
        second.waitForFinished(2000);
        // Null, for a process that had to be killed or that crashed, is not equal to 0, so the
        // check fails.
        out["segundoSaiu"] = nullptr;
    } else {
        out["segundoSaiu"] = second.exitStatus() == QProcess::NormalExit ? DevJson(second.exitCode()) : DevJson(nullptr);
    }
    const auto open = [this, copy] {
        for (const core::WorkspaceTab& tab : m_s.bloc->state()->tabs) {
            if (samePath(tab.path, copy) && !tab.opening)
                return true;
        }
        return false;
    };
    // The tab gets 10 s of its own after the second process has gone, since it may still be
    // opening then.
    clock.restart();
    while (!open() && clock.elapsed() < 10000)
        sleepMs(20);
    out["abaAberta"] = open();
    settleFrames(2);
    return out;
}

} // namespace pellavo::desktop
