/*
 * Drives a slide editor by command and reports its state as JSON, either on a deck the bench opens
 * itself or on an editor borrowed from a workspace tab. openDeck or adoptTab installs the
 * controller and document that the other methods share, and close lets go of both. Commands act on
 * the controller, document or pointer, and those that change what is drawn wait some frames before
 * answering with a snapshot. measure chains waits, a scripted gesture and a meter into one report.
 * Methods that need an open editor go through liveController, which throws when there is none.
 */
#include "core/dev/editor_bench.h"

#include "core/app/editor_parts.h"
#include "core/app/slide_editor_host.h"
#include "core/app/workspace_tab_parts.h"
#include "core/dev/bench_pointer.h"
#include "core/dev/bench_values.h"
#include "engine/editor/editor_controller.h"
#include "engine/editor/selection_frame.h"
#include "engine/editor/view/slide_editor_area.h"
#include "engine/text_edit/slide_text_edit_area.h"
#include "engine/viewport/camera_pose.h"
#include "engine/viewport/slide_camera.h"
#include "model/base/sha256.h"
#include "model/decks/reference_decks.h"
#include "model/document/document_state.h"
#include "model/document/presentation.h"
#include "model/entity/ids.h"
#include "model/media/media_format.h"
#include "model/media/media_item.h"
#include "model/objects/connector_object.h"
#include "model/objects/shape_object.h"
#include "model/resolve/resolver.h"
#include "model/shapes/shape_geometry.h"
#include "render/backends/slide_pictures.h"
#include "render/frames/frame_clock.h"
#include "render/slide/slide_renderer.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRegularExpression>
#include <QTimer>
#include <QWidget>

#include <cmath>
#include <numbers>

namespace pellavo::core {

using engine::EditorController;
using bench::integerParam;
using bench::isReal;
using bench::param;
using bench::round2;
using bench::textOrNull;

namespace {

// EMU to points, at 12700 EMU a point: 914400 EMU, one inch, gives 72.
double points(double emu)
{
    return emu / 12700.0;
}

// None both when the parameter is missing and when its text is not a plain decimal, so "1e3"
// counts as not given rather than as 1000.
std::optional<double> realParam(const BenchParams& p, const char* key)
{
    const auto text = param(p, key);
    if (!text || !isReal(*text))
        return std::nullopt;
    return text->toDouble();
}

// Adds the members of rest to own. On a key both have, the value from rest wins, so callers put
// their few extra figures in own and the snapshot or meter report in rest.
BenchJson with(BenchJson own, const BenchJson& rest)
{
    for (const auto& [key, value] : rest.items())
        own[key] = value;
    return own;
}

// An absent name gives an empty text here; changeOrNull is the variant that keeps absent apart
// from empty.
QString changeText(const std::optional<model::ChangeName>& name)
{
    return name ? model::editNameText(name->name) : QString();
}

BenchJson changeOrNull(const std::optional<model::ChangeName>& name)
{
    return name ? BenchJson(bench::utf8(changeText(name))) : BenchJson(nullptr);
}

// The key names keyCombo accepts as the last part of a combination, matched with their exact case.
// Letters and digits are not among them, so "control+z" finds no key.
const std::map<QString, int>& keyTable()
{
    // Built on the first call and shared by later ones, so iterators into it stay valid for
    // keyCombo.
    static const std::map<QString, int> keys = {
        {QStringLiteral("arrowLeft"), Qt::Key_Left},   {QStringLiteral("arrowRight"), Qt::Key_Right},
        {QStringLiteral("arrowUp"), Qt::Key_Up},       {QStringLiteral("arrowDown"), Qt::Key_Down},
        {QStringLiteral("tab"), Qt::Key_Tab},          {QStringLiteral("enter"), Qt::Key_Return},
        {QStringLiteral("escape"), Qt::Key_Escape},    {QStringLiteral("delete"), Qt::Key_Delete},
        {QStringLiteral("backspace"), Qt::Key_Backspace}, {QStringLiteral("pageUp"), Qt::Key_PageUp},
        {QStringLiteral("pageDown"), Qt::Key_PageDown},
    };
    return keys;
}

// Lists the objects under a container, nested ones included, with lengths in points rounded to two
// decimals. Rotation, flips, the lock and connector ends are written only when they are set, so a
// reader must take a missing key as the default.
BenchJson objectsOf(const model::Presentation& deck, const model::Entity& container, const QString& containerId)
{
    BenchJson out = BenchJson::array();
    for (const model::Ref<model::SlideObject>& object : deck.objectsUnder(container)) {
        const model::ObjectBase& base = object->base();
        // An object directly on the container gets a null parent; one inside a group gets the id
        // of that group. This lets a reader tell the levels apart without knowing the slide's id.
        BenchJson o = {{"id", bench::utf8(object->id())},
                       {"tipo", bench::utf8(model::objectTypeName(object->type()))},
                       {"pai", base.parentId == containerId ? BenchJson(nullptr) : BenchJson(bench::utf8(base.parentId))}};
        if (base.frame) {
            const model::EmuFrame& f = *base.frame;
            // x, y, width and height in that order: a frame 1270000 EMU wide shows as 100. An
            // object without a frame has no "caixa" at all.
            o["caixa"] = {round2(points(double(f.x()))), round2(points(double(f.y()))),
                          round2(points(double(f.width()))), round2(points(double(f.height())))};
            if (f.rotation() != 0)
                o["giro"] = f.rotation();
            if (f.flipH())
                o["flipH"] = true;
            if (f.flipV())
                o["flipV"] = true;
        }
        if (base.locked)
            o["travado"] = true;
        if (const auto shape = model::entityCast<model::ShapeObject>(object)) {
            const auto& geometry = shape->geometry();
            // Only preset geometry has a name to report; a shape with other geometry, or with
            // none, is written as "outra".
            o["forma"] = geometry && geometry->is<model::PresetGeometry>()
                             ? bench::utf8(geometry->as<model::PresetGeometry>().name)
                             : std::string("outra");
        }
        if (const auto connector = model::entityCast<model::ConnectorObject>(object)) {
            // The pair is start then end, with null for a free end. A connector free at both ends
            // gets no "presa" key.
            if (connector->start() || connector->end()) {
                o["presa"] = BenchJson::array({connector->start() ? BenchJson(bench::utf8(connector->start()->objectId)) : BenchJson(nullptr),
                              connector->end() ? BenchJson(bench::utf8(connector->end()->objectId)) : BenchJson(nullptr)});
            }
        }
        out.push_back(std::move(o));
    }
    return out;
}

} // namespace

void BenchClipboard::write(const engine::ClipboardPayload& payload)
{
    // The picture is produced now, while the payload is at hand, and its result is stored. Later
    // edits of the deck therefore do not change what a paste gets, and each write replaces the
    // whole of the previous contents.
    m_contents = {payload.marker, payload.text, payload.picture ? payload.picture() : std::nullopt};
}

void BenchClipboard::read(std::function<void(engine::ClipboardContent)> reply)
{
    // The reply comes before read returns, so a paste needs no wait for the clipboard itself. The
    // contents stay and can be pasted again.
    reply(m_contents);
}

// Wait functions given by the caller are kept; the ones left empty are filled with defaults that
// use the render clock and a Qt timer.
EditorBench::EditorBench(std::unique_ptr<BenchMeter> meter, std::unique_ptr<BenchKeys> keys, Waits waits,
                         QObject* parent)
    : QObject(parent), m_meter(std::move(meter)), m_keys(std::move(keys)), m_waits(std::move(waits)),
      m_clipboard(std::make_shared<BenchClipboard>())
{
    // The default frame wait registers its callback before asking for a frame, so the frame it
    // asks for is the one that completes it. Visible windows are marked for repaint as well, so
    // that the frame has something to draw.
    if (!m_waits.nextFrame) {
        m_waits.nextFrame = [] {
            model::Promise<void> done;
            render::FrameClock::shared().addPostFrameCallback([done]() mutable { done.complete(); });
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->isVisible())
                    top->update();
            render::FrameClock::shared().requestFrame();
            return done.future();
        };
    }
    if (!m_waits.delay) {
        m_waits.delay = [this](int ms) {
            model::Promise<void> done;
            // The bench is the timer's context object, so a timer still pending when the bench
            // goes is dropped and its promise is not completed by it.
            QTimer::singleShot(ms, this, [done]() mutable { done.complete(); });
            return done.future();
        };
    }
}

EditorBench::~EditorBench()
{
    // Must come first: it moves the current area into m_closedAreas, which the loop below then
    // empties. An area that Qt has already deleted reads as null there, and deleting null does
    // nothing.
    close();
    // A closed area still follows the bench's slide and draws with its painter: one
    // whose later delete has not come yet goes now, while they are there.
    for (const QPointer<QWidget>& area : m_closedAreas)
        delete area.data();
}

// Created on first use and kept across decks, since close does not touch it. Button, position and
// held state in the pointer therefore carry over from one deck to the next.
BenchPointer& EditorBench::pointer()
{
    if (!m_pointer)
        m_pointer = std::make_unique<BenchPointer>(*this);
    return *m_pointer;
}

// The gate for commands: throws BenchError with kBenchClosed when no editor is open, instead of
// letting a null controller be used. snapshot tests m_controller itself, because "closed" is a
// valid answer there.
EditorController& EditorBench::liveController() const
{
    if (!m_controller)
        throw BenchError(QString::fromUtf8(kBenchClosed));
    return *m_controller;
}

// Opens one of the named bench decks in a document and controller of the bench's own. The area is
// not built here; editorArea does that afterwards from the state set up here.
void EditorBench::openDeck(const QString& name)
{
    close();
    auto [deck, first] = model::benchDeck(name);
    m_deckName = name;
    auto document = std::make_shared<model::DocumentState>(deck);
    engine::EditorControllerOptions options;
    // A fixed seed makes the generated ids repeat from one opening to the next, so a script can
    // name objects that earlier steps created.
    options.ids = std::shared_ptr<model::RandomIdSource>(model::RandomIdSource::seeded(7));
    // Looks in m_media at the time of the call, so pictures that runDrop adds after the opening
    // are found too. An unknown id gives none.
    options.readMedia = [this](const QString& id) -> std::optional<QByteArray> {
        const auto it = m_media.find(id);
        return it == m_media.end() ? std::nullopt : std::optional<QByteArray>(it->second);
    };
    // The controller goes before its document.
    auto controller = std::make_shared<EditorController>(*document, options);
    // The outer pointer owns both objects through its deleter, which releases the controller and
    // then the document. Whoever holds a copy of m_controller thus keeps the document alive as
    // well; m_document is only a plain pointer into that pair.
    m_controller = std::shared_ptr<EditorController>(controller.get(), [controller, document](EditorController*) mutable {
        controller.reset();
        document.reset();
    });
    m_document = document.get();
    m_addMedia = [this](const QString& id, const QByteArray& bytes) { m_media[id] = bytes; };
    // The slide is kept twice: the area follows m_slideId, while the controller has its own
    // current slide. Both must start on the same one.
    m_slideId.set(first);
    m_controller->setSlide(first);
    m_requests.clear();
}

// Takes over an editor that a tab already shows. The document and slide are plain pointers into
// the tab, so the tab must outlive the bench's use of them or close must be called first. The
// answer is the snapshot taken once focus has settled.
model::Future<BenchJson> EditorBench::adoptTab(BenchTabEditing tab)
{
    close();
    m_tabMode = true;
    m_deckName = QStringLiteral("aba");
    m_controller = std::move(tab.controller);
    m_document = tab.document;
    m_tabSlide = tab.slide;
    m_tabFocus = std::move(tab.focus);
    m_tabArea = std::move(tab.canvas);
    m_addMedia = std::move(tab.addMedia);
    m_requests.clear();
    return settleAndFocus();
}

// Returns the bench to the closed state and may be called repeatedly. Only a deck of the bench's
// own is disposed of; an adopted tab's editor is merely let go, since the tab goes on using it.
// The log of requests stays until the next opening.
void EditorBench::close()
{
    if (!m_tabMode && m_controller) {
        // The page's area still refers to the controller until it is gone.
        auto controller = std::move(m_controller);
        // Disposed of while the local copy still holds it, because the area is deleted only later,
        // from the event loop.
        controller->dispose();
        if (m_area) {
            QWidget* area = m_area.data();
            area->hide();
            // The connection holds the captured controller. destroyed is emitted from the QObject
            // destructor, after the area's own destructors have run, so they can still reach the
            // controller and its document.
            QObject::connect(area, &QObject::destroyed, [controller] { (void)controller; });
            area->deleteLater();
            // Drops the entries of areas deleted since the last close, so the list holds only
            // those the destructor may still have to delete.
            m_closedAreas.removeAll(nullptr);
            m_closedAreas.append(area);
        }
    }
    m_area.clear();
    // Already empty after the branch above; for an adopted tab this is where the bench gives up
    // its share.
    m_controller.reset();
    m_tabMode = false;
    m_tabSlide = nullptr;
    m_tabFocus.reset();
    m_tabArea = nullptr;
    m_addMedia = nullptr;
    m_document = nullptr;
    m_deckName.reset();
    m_media.clear();
}

// The widget whose focus counts as the editor's, or null when the area is not built or the tab
// gave no focus handle.
QWidget* EditorBench::focusWidget() const
{
    if (m_tabMode)
        return m_tabFocus ? m_tabFocus->widget() : nullptr;
    return m_area.data();
}

// Six frames let a newly shown area be built and laid out before it is given focus; two more let
// the focus change take effect before the snapshot reads it.
model::Future<BenchJson> EditorBench::settleAndFocus()
{
    return waitFrames(6)
        .then(this,
              [this] {
                  if (m_tabMode) {
                      if (m_tabFocus)
                          m_tabFocus->requestFocus();
                  } else if (auto* area = dynamic_cast<engine::SlideTextEditArea*>(m_area.data())) {
                      // Keyboard focus goes to a widget in the active window, so the window is
                      // activated before the canvas asks for focus.
                      area->window()->activateWindow();
                      area->canvas().setFocus(Qt::OtherFocusReason);
                  }
                  return waitFrames(2);
              })
        .then(this, [this] { return snapshot(); });
}

// Waits for n frames, one after another, each step starting the next with n - 1. Zero or less is
// ready at once.
model::Future<void> EditorBench::waitFrames(int n)
{
    if (n <= 0)
        return model::Future<void>::ready();
    model::Promise<void> one;
    // Whichever comes first, the frame or the kFrameWaitMs limit, ends this step. Without the
    // limit a window that draws nothing, such as a hidden one, would hold up the command for good.
    m_waits.nextFrame().whenDone(this, [one](const model::Future<void>&) mutable { one.complete(); });
    m_waits.delay(kFrameWaitMs).whenDone(this, [one](const model::Future<void>&) mutable { one.complete(); });
    return one.future().then(this, [this, n] { return waitFrames(n - 1); });
}

model::Future<void> EditorBench::waitMs(int ms)
{
    // Time is counted in frames of 16 ms, rounded up: 1500 ms is 93.75 frames and so waits 94. The
    // real duration follows the frame rate and is shorter on a faster display.
    return waitFrames(int(std::ceil(double(ms) / 16)));
}

// The widget that the pointer's coordinates refer to. For a tab it is asked for anew each time, so
// the result should not be kept across waits.
QWidget* EditorBench::areaContext() const
{
    if (m_tabMode)
        return m_tabArea ? m_tabArea() : nullptr;
    return m_area.data();
}

// Top left corner of the area in global logical pixels, or (0, 0) when there is no area.
QPointF EditorBench::areaOrigin() const
{
    QWidget* area = areaContext();
    return area ? QPointF(area->mapToGlobal(QPoint(0, 0))) : QPointF();
}

// Takes slide coordinates in points and gives the global position the pointer methods expect. It
// goes from points to EMU (72 becomes 914400), through the viewport to area pixels, then adds the
// area's origin. The result holds only until the camera or the window moves.
QPointF EditorBench::slideToGlobal(double x, double y) const
{
    const model::Vec2 view = liveController().viewport().toView(model::Vec2{x * 12700, y * 12700});
    return areaOrigin() + QPointF(view.x, view.y);
}

// The drawing area whose counters measure reads: the context widget itself or the first one found
// inside it, null when neither exists.
engine::SlideEditorArea* EditorBench::findAreaState() const
{
    QWidget* area = areaContext();
    if (!area)
        return nullptr;
    if (auto* own = dynamic_cast<engine::SlideEditorArea*>(area))
        return own;
    return area->findChild<engine::SlideEditorArea*>();
}

// Keeps what the editor asked of its host as "kind:detail" lines. Nothing acts on them; they
// appear under "pedidos" in the snapshot and accumulate until another deck or tab is opened.
void EditorBench::onRequest(const QString& text)
{
    m_requests << text;
}

// Builds the editor area for the open deck under the given parent and makes it the one the bench
// reads and focuses. Throws when no editor is open.
QWidget* EditorBench::editorArea(QWidget* parent)
{
    EditorController& controller = liveController();
    // One painter serves the areas of all decks. Areas closed but not yet deleted still draw with
    // it, so it is not replaced on reopening.
    if (!m_painter)
        m_painter = EditorParts::renderer();
    engine::EditorAreaRequest request;
    request.document = m_document;
    request.slide = &m_slideId;
    request.painter = m_painter.get();
    request.layouter = &m_painter->layouter();
    request.controller = &controller;
    // Pictures of the bench's own deck are not decoded: it has no session to read them from.
    auto pictures = std::make_shared<render::SlidePictures>();
    request.pictures = pictures.get();
    SlideEditorHostContext context = SlideEditorHostContext::of(parent);
    // The messages, palette and locale found around the parent are dropped, so the area does not
    // take them from the place where it is shown.
    context.messages = nullptr;
    context.palette.reset();
    context.locale.reset();
    // A reference into the request, so the settings below must be made before build is given the
    // request.
    engine::EditorAreaConfig& config = request.config;
    config.profile = SlideEditorHost::defaultProfile(context.platform);
    config.clipboard = m_clipboard;
    config.rulerUnit = engine::RulerUnit::centimeters;
    config.contextMenu = [this](const engine::EditorContextMenuRequest& asked) {
        onRequest(QStringLiteral("menu:") + asked.ids.join(QLatin1Char(',')));
    };
    config.activation = [this](const engine::EditorActivation& activation) {
        // Indexed by the activation kind's numeric value, so this list must follow the order of
        // that enum and grow with it.
        static const char* names[] = {"text", "table", "chart", "diagram", "media", "crop"};
        onRequest(QString::fromLatin1(names[int(activation.kind)]) + QLatin1Char(':') + activation.objectId);
    };
    config.slideStep = [this](int step) { onRequest(QStringLiteral("slide:") + QString::number(step)); };
    config.rejected = [this](const std::exception& error) {
        onRequest(QStringLiteral("recusado:") + QString::fromUtf8(error.what()));
    };
    QWidget* area = SlideEditorHost::build(request, context, parent);
    area->setObjectName(QStringLiteral("bancada-area"));
    // The request carries only a plain pointer to the pictures; this connection is what keeps them
    // alive until the area is gone.
    QObject::connect(area, &QObject::destroyed, [pictures] { (void)pictures; });
    m_area = area;
    return area;
}

// The whole visible state of the editor as one JSON object, read without changing anything. When
// closed it holds just "aberta": false, so callers should test that key first.
BenchJson EditorBench::snapshot() const
{
    if (!m_controller)
        return {{"aberta", false}};
    EditorController& c = *m_controller;
    const model::Presentation& deck = m_document->current();
    const engine::EditorToolSpec tool = c.toolSpec().value();
    QString toolText = engine::editorToolKindName(tool.kind);
    if (!tool.variant.isEmpty())
        toolText += QLatin1Char(':') + tool.variant;
    const engine::SlideCamera& camera = c.camera();
    QWidget* focus = focusWidget();
    // This is the widget the window remembers as focused, even when the window is not the active
    // one. "foco" therefore says where keys would go inside the window, and a child of the focus
    // widget counts as well.
    QWidget* focused = focus ? focus->window()->focusWidget() : nullptr;
    const bool hasFocus = focused && (focused == focus || focus->isAncestorOf(focused));
    BenchJson out = {
        {"aberta", true},
        {"baralho", textOrNull(m_deckName)},
        {"slide", textOrNull(c.slideId().value())},
        {"ferramenta", bench::utf8(toolText)},
        {"zoom", double(std::llround(camera.zoom() * 1000)) / 1000},
        {"area", {camera.viewportWidth(), camera.viewportHeight()}},
        {"escopo", textOrNull(c.selection().value().scopeId)},
        {"selecao", BenchJson::array()},
        {"gesto", !c.gestureIdle()},
        {"cursor", bench::utf8(engine::editorCursorName(c.cursor().value()))},
        {"foco", hasFocus},
    };
    for (const QString& id : c.selection().value().ids)
        out["selecao"].push_back(bench::utf8(id));
    // The slide the tab shows, next to the controller's own under "slide", so that a mismatch
    // between the two can be seen.
    if (m_tabMode)
        out["slideDaAba"] = m_tabSlide ? textOrNull(m_tabSlide->value()) : BenchJson(nullptr);
    out["desfazer"] = changeOrNull(m_document->lastUndoRecord());
    out["refazer"] = changeOrNull(c.history().value().redo);
    out["naoSalvo"] = !m_document->changedIds().isEmpty();
    // Guides are stored in EMU; vertical ones are given by their x and horizontal ones by their y,
    // both in points.
    BenchJson x = BenchJson::array();
    BenchJson y = BenchJson::array();
    for (const int64_t v : c.guides().value().vertical)
        x.push_back(round2(points(double(v))));
    for (const int64_t v : c.guides().value().horizontal)
        y.push_back(round2(points(double(v))));
    out["guias"] = {{"x", std::move(x)}, {"y", std::move(y)}};
    BenchJson requests = BenchJson::array();
    for (const QString& r : m_requests)
        requests.push_back(bench::utf8(r));
    out["pedidos"] = std::move(requests);
    BenchJson objects = BenchJson::array();
    // With no current slide, or an id that is not a container, the list stays empty but the key is
    // still written.
    if (const auto& slideId = c.slideId().value()) {
        const model::EntityRef container = deck[*slideId];
        if (container && model::isContainerKind(container->kind()))
            objects = objectsOf(deck, *container, *slideId);
    }
    out["objetos"] = std::move(objects);
    return out;
}

// Reads "shift+arrowLeft" style text: the last part must be a known key and the parts are then
// searched for modifiers. "meta" and "control" both mean the primary modifier, so one script works
// on every platform. Other words before the key are ignored.
std::optional<engine::EditorKeyCombo> EditorBench::keyCombo(const QString& teclas)
{
    const QStringList parts = teclas.split(QLatin1Char('+'));
    // split gives at least one part even for an empty text, so last() is valid here; such a text
    // then fails the lookup.
    const auto key = keyTable().find(parts.last());
    if (key == keyTable().end())
        return std::nullopt;
    engine::EditorKeyCombo combo;
    combo.key = key->second;
    for (const QString& part : parts) {
        combo.primary = combo.primary || part == u"meta" || part == u"control";
        combo.shift = combo.shift || part == u"shift";
        combo.alt = combo.alt || part == u"alt";
    }
    return combo;
}

// Plays one held key: a press, its repeats and a release. "vezes" of 3 sends down, repeat, repeat,
// up; a count below 1 still sends one press. An unknown key is answered with an "error" member
// instead of an exception.
model::Future<BenchJson> EditorBench::runKey(const BenchParams& p)
{
    const QString teclas = param(p, "teclas").value_or(QString());
    const auto combo = keyCombo(teclas);
    if (!combo)
        return model::Future<BenchJson>::ready(
            {{"error", bench::utf8(QStringLiteral("tecla desconhecida: ") + teclas.split(QLatin1Char('+')).last())}});
    EditorController& c = liveController();
    const int64_t count = integerParam(p, "vezes").value_or(1);
    bool used = c.handleKey(*combo, engine::EditorKeyPhase::down);
    // handleKey stands on the left of the || so that it is called every time; the other way round,
    // the first used press would keep the repeats from being sent.
    for (int64_t i = 1; i < count; ++i)
        used = c.handleKey(*combo, engine::EditorKeyPhase::repeat) || used;
    (void)c.handleKey(*combo, engine::EditorKeyPhase::up);
    return waitFrames(2).then(this, [this, used] { return with({{"usada", used}}, snapshot()); });
}

// Selects a comma-separated list of ids, with empty entries skipped: "a,,b" selects two. The
// snapshot is taken at once, without waiting for a frame.
BenchJson EditorBench::selectIds(const BenchParams& p)
{
    EditorController& c = liveController();
    c.selectIds(param(p, "ids").value_or(QString()).split(QLatin1Char(','), Qt::SkipEmptyParts));
    return snapshot();
}

// Finds a command by its exact name and runs it. An unknown name is answered with the list of
// valid ones, which is why the loop goes on to the end after a match.
model::Future<BenchJson> EditorBench::runCommand(const BenchParams& p)
{
    const QString name = param(p, "nome").value_or(QString());
    std::optional<engine::EditorCommand> command;
    BenchJson names = BenchJson::array();
    for (int i = 0; i < engine::kEditorCommandCount; ++i) {
        const auto candidate = engine::EditorCommand(i);
        names.push_back(bench::utf8(engine::editorCommandName(candidate)));
        if (engine::editorCommandName(candidate) == name)
            command = candidate;
    }
    if (!command)
        return model::Future<BenchJson>::ready({{"error", "comando desconhecido"}, {"comandos", std::move(names)}});
    EditorController& c = liveController();
    // "1" aligns to the slide, another value turns that off, and a missing parameter leaves it
    // alone. The choice is written to the view options and so stays for later commands.
    if (const auto toSlide = param(p, "aoSlide")) {
        engine::EditorViewOptions options = c.viewOptions().value();
        options.alignToSlide = *toSlide == u"1";
        c.setViewOptions(options);
    }
    // Asked before the run, since running may change the answer. "podia" and "fez" are reported
    // apart so that a command which was allowed but did nothing can be seen.
    const bool could = c.canRun(*command);
    const bool did = c.run(*command);
    return waitFrames(3).then(this, [this, could, did] { return with({{"podia", could}, {"fez", did}}, snapshot()); });
}

// Reads "kind" or "kind:variant", such as "shape:ellipse"; a shape without a variant is a
// rectangle. "select" has no branch because it is the default specification, and an unknown kind
// ends there as well.
model::Future<BenchJson> EditorBench::runTool(const BenchParams& p)
{
    EditorController& c = liveController();
    const QStringList parts = param(p, "nome").value_or(QStringLiteral("select")).split(QLatin1Char(':'));
    engine::EditorToolSpec spec;
    const QString& kind = parts.first();
    if (kind == u"hand") {
        spec.kind = engine::EditorToolKind::hand;
    } else if (kind == u"textBox") {
        spec.kind = engine::EditorToolKind::textBox;
    } else if (kind == u"shape") {
        spec.kind = engine::EditorToolKind::shape;
        spec.variant = parts.size() > 1 ? parts[1] : QStringLiteral("rect");
    } else if (kind == u"line") {
        spec.kind = engine::EditorToolKind::line;
        spec.connectorKind = model::ConnectorKind::straight;
    } else if (kind == u"connector") {
        spec.kind = engine::EditorToolKind::connector;
        spec.connectorKind = model::ConnectorKind::elbow;
        spec.arrow = true;
    }
    c.setTool(spec);
    return waitFrames(2).then(this, [this] { return snapshot(); });
}

// Undoes or redoes up to "vezes" steps and reports the names of those taken. It stops at the first
// step that has nothing to do: asking for 5 with two records left gives two names.
model::Future<BenchJson> EditorBench::stepHistory(const BenchParams& p, bool undo)
{
    EditorController& c = liveController();
    const int64_t count = integerParam(p, "vezes").value_or(1);
    BenchJson names = BenchJson::array();
    for (int64_t i = 0; i < count; ++i) {
        // An unfinished gesture, a running key burst and a record still open to merging are all
        // closed before the step, so that it works on complete records. This is repeated for each
        // step.
        c.cancelInteraction();
        c.endKeyBurst();
        m_document->sealHistory();
        // Read before the step, which moves the record to the other side and leaves a different
        // one on top.
        const auto name = undo ? m_document->lastUndoRecord() : m_document->lastRedoRecord();
        const auto result = undo ? m_document->undo() : m_document->redo();
        if (!result)
            break;
        names.push_back(bench::utf8(changeText(name)));
    }
    return waitFrames(3).then(this, [this, names] { return with({{"passos", names}}, snapshot()); });
}

// A PNG of a plain gradient, at least 1 by 1 pixel. Nothing random goes into it, so equal sizes
// give equal bytes and an equal digest.
QByteArray EditorBench::benchPicture(int width, int height)
{
    QImage image(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, image.width(), image.height());
    gradient.setColorAt(0, QColor(0xDCE8F5));
    gradient.setColorAt(1, QColor(0x8FB3D9));
    painter.fillRect(image.rect(), gradient);
    // Painting must end before the image is saved, as the painter is still active on it until
    // then.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Inserts a generated picture as if it had been dropped: 800 by 600 pixels unless given, at a
// point in slide points or where the controller chooses. "imagem" is the new object's id, null
// when nothing was inserted.
model::Future<BenchJson> EditorBench::runDrop(const BenchParams& p)
{
    EditorController& c = liveController();
    const int width = int(integerParam(p, "largura").value_or(800));
    const int height = int(integerParam(p, "altura").value_or(600));
    // Real bytes behind the item, so that a save of the document writes a picture
    // that opens.
    const QByteArray bytes = benchPicture(width, height);
    const QString digest = model::sha256Hex(bytes);
    // The revision makes the id: at revision 12 it is "m_bancada_12". Once an insertion has moved
    // the revision on, the next drop gets another id.
    const QString id = QStringLiteral("m_bancada_") + QString::number(m_document->revision());
    auto item = model::makeRef<model::MediaItem>(id, model::MediaKind::image, QStringLiteral("image/png"),
                                                 int64_t(bytes.size()), digest,
                                                 model::MediaSource{model::MediaSourceKind::cache,
                                                                    QStringLiteral("bancada:") + digest},
                                                 width, height);
    // The bytes are registered before the insertion, so they can already be read when the
    // controller or the area looks up the new item.
    if (m_addMedia)
        m_addMedia(id, bytes);
    std::optional<model::Vec2> at;
    const auto x = realParam(p, "x");
    const auto y = realParam(p, "y");
    // A position needs both coordinates; with only one of them the drop counts as having none.
    if (x && y)
        at = model::Vec2{*x * 12700, *y * 12700};
    const auto inserted = c.insertMedia(item, at);
    return waitFrames(3).then(this, [this, inserted] { return with({{"imagem", textOrNull(inserted)}}, snapshot()); });
}

// Plays a pointer script, then allows two further frames so that the last step's effect is in the
// snapshot.
model::Future<BenchJson> EditorBench::runPointer(const BenchParams& p)
{
    return pointer().play(param(p, "roteiro").value_or(QString())).then(this, [this] {
        return waitFrames(2).then(this, [this] { return snapshot(); });
    });
}

// 240 frames unless given, held between 10 and 5000. The lower bound also keeps the gesture runs
// from dividing by zero, and clamping in 64 bits comes before the narrowing to int.
int EditorBench::framesParam(const BenchParams& p)
{
    return int(std::clamp<int64_t>(integerParam(p, "quadros").value_or(240), 10, 5000));
}

// Gives n + 1 zoom levels from 0.25 to 4 in equal ratios, not equal differences: n = 4 gives 0.25,
// 0.5, 1, 2, 4. n must be at least 1. zoomRun uses the same formula.
std::vector<double> EditorBench::zoomSteps(int n)
{
    std::vector<double> zooms;
    for (int i = 0; i <= n; ++i)
        zooms.push_back(0.25 * std::pow(16.0, double(i) / n));
    return zooms;
}

// Picks the object for a scenario when none was named: for "arrastar" one with a visible shadow,
// otherwise one with text that is not a placeholder. Failing that it takes the slide's first
// object, even if locked or nested; none means an empty slide. slideId must name an existing
// container.
std::optional<QString> EditorBench::scenarioObject(const QString& scenario, const QString& slideId) const
{
    const model::Presentation& deck = m_document->current();
    const model::EntityRef container = deck[slideId];
    model::Resolver resolver(deck, m_controller->resolveCache());
    std::optional<QString> first;
    for (const model::Ref<model::SlideObject>& object : deck.objectsUnder(*container)) {
        if (!first)
            first = object->id();
        const model::ObjectBase& base = object->base();
        // Only unlocked objects directly on the slide are candidates.
        if (base.parentId != slideId || base.locked)
            continue;
        if (scenario == u"arrastar") {
            // The shadow is read from the resolved appearance, not from the object's own data, so
            // it is judged as it will be drawn.
            const auto resolved = resolver.resolveObject(object->id());
            if (resolved && resolved->appearance.shadow && resolved->appearance.shadow->visible)
                return object->id();
        } else if (object->text() && !base.placeholder) {
            return object->id();
        }
    }
    return first;
}

// One pointer move a frame along a figure of eight, run twice, then the release. The caller must
// already have pressed at the centre. With n = 240, step 30 is at (120, 0) from the centre; the
// last step is back on it, so the object ends about where it began.
model::Future<void> EditorBench::drag(QPointF centre, int n, int i)
{
    if (i > n) {
        pointer().release();
        return model::Future<void>::ready();
    }
    const double t = double(i) / n * 2 * std::numbers::pi * 2;
    pointer().move(centre + QPointF(120 * std::sin(t), 80 * std::sin(2 * t)));
    return nextFrame().then(this, [this, centre, n, i] { return drag(centre, n, i + 1); });
}

// Like drag, but three swings along one diagonal from the pressed handle. With n = 240, step 20
// reaches the far point (60, 40), and step 240 is back at the start.
model::Future<void> EditorBench::resize(QPointF start, int n, int i)
{
    if (i > n) {
        pointer().release();
        return model::Future<void>::ready();
    }
    const double t = double(i) / n * 2 * std::numbers::pi * 3;
    pointer().move(start + QPointF(60 * std::sin(t), 40 * std::sin(t)));
    return nextFrame().then(this, [this, start, n, i] { return resize(start, n, i + 1); });
}

// Sets the camera directly, one zoom level a frame, about the middle of the view. It counts from 0
// and so draws n + 1 levels, where the gestures start at 1 because their press already stands at
// the starting point.
model::Future<void> EditorBench::zoomRun(int n, int i)
{
    if (i > n)
        return model::Future<void>::ready();
    EditorController& c = liveController();
    engine::SlideCamera& camera = c.camera();
    const double z = 0.25 * std::pow(16.0, double(i) / n);
    camera.setPose(engine::CameraPose::zoomedAt(camera, camera.pose(), camera.viewportWidth() / 2,
                                                camera.viewportHeight() / 2, z));
    return nextFrame().then(this, [this, n, i] { return zoomRun(n, i + 1); });
}

// Runs one scenario under the meter and reports its figures. The preparation is done before the
// meter starts, and the chain goes: settle, run the gesture, let the tail pass, finish the meter,
// write the report. "zoom" and "redimensionar" have their own runs; other names are dragged.
model::Future<BenchJson> EditorBench::measure(const BenchParams& p)
{
    EditorController& c = liveController();
    const QString scenario = param(p, "cenario").value_or(QStringLiteral("arrastar"));
    const int n = framesParam(p);
    const std::optional<QString> given = param(p, "objeto");
    const auto slideId = c.slideId().value();
    const model::EntityRef container = slideId ? m_document->current()[*slideId] : nullptr;
    // The scenarios need a slide on show, so this fails before anything is selected or m_measuring
    // is set.
    if (!container || !model::isContainerKind(container->kind()))
        throw BenchError(QStringLiteral("a bancada não mostra um slide"));
    int objectCount = 0;
    for (const auto& object : m_document->current().objectsUnder(*container)) {
        (void)object;
        ++objectCount;
    }
    std::optional<QString> objectId = given;
    if (scenario == u"zoom") {
        c.deselect();
    } else {
        // An object named by the caller is used as it is; the search runs only when none was
        // given.
        if (!objectId)
            objectId = scenarioObject(scenario, *slideId);
        if (!objectId)
            return model::Future<BenchJson>::ready({{"error", "o slide não tem objeto para o cenário"}});
        const auto object = m_document->current().find<model::SlideObject>(*objectId);
        // An object inside a group can be selected only with its parent as the scope; one directly
        // on the slide needs none.
        const std::optional<QString> scope =
            object && object->base().parentId != *slideId ? std::optional<QString>(object->base().parentId)
                                                          : std::nullopt;
        c.select({*objectId}, scope);
    }
    // Set only after the early exits above, and cleared by the whenDone at the end whether the run
    // succeeds or fails.
    m_measuring = true;
    // Every run starts from the same fitted view, and the thirty frames that follow let its
    // drawing finish before the baselines are read.
    c.cameraControl().zoomToFit();
    // Baselines and results that the later steps share. It is held by shared pointer because
    // measure has returned long before those steps run.
    struct Run {
        int64_t revisionBefore = 0;
        int64_t backdropBefore = 0;
        QElapsedTimer stopwatch;
        int64_t durationMs = 0;
        BenchJson report;
    };
    auto run = std::make_shared<Run>();
    const auto done = waitFrames(30)
                          .then(this,
                                [this, run, scenario, n, objectId] {
                                    EditorController& c = liveController();
                                    run->revisionBefore = m_document->revision();
                                    const engine::SlideEditorArea* area = findAreaState();
                                    // The area's counter keeps running from earlier work, so its
                                    // value is noted here and subtracted in the report.
                                    run->backdropBefore = area ? area->counters().slideRecorded : 0;
                                    m_meter->start();
                                    run->stopwatch.start();
                                    if (scenario == u"zoom")
                                        return zoomRun(n, 0);
                                    if (scenario == u"redimensionar") {
                                        const auto frame = c.selectionFrame();
                                        if (!frame)
                                            throw BenchError(QStringLiteral("a seleção não tem moldura"));
                                        // Worked out now and not before the wait, because fitting
                                        // the view moves the handle on the screen.
                                        const model::Vec2 h =
                                            frame->handlePosition(engine::FrameHandle::bottomRight, c.viewport());
                                        const QPointF start = areaOrigin() + QPointF(h.x, h.y);
                                        // The hover puts the pointer over the handle first, as
                                        // with a real mouse, so the press falls on something
                                        // already hovered.
                                        pointer().hover(start);
                                        pointer().press(start, 1);
                                        return resize(start, n, 1);
                                    }
                                    // Without bounds the box is empty, and the press then falls on
                                    // the slide's origin.
                                    const model::Box box = c.boundsOf({*objectId}).value_or(model::Box{});
                                    const model::Vec2 v = c.viewport().toView(
                                        model::Vec2{box.x + box.width / 2, box.y + box.height / 2});
                                    const QPointF centre = areaOrigin() + QPointF(v.x, v.y);
                                    pointer().hover(centre);
                                    pointer().press(centre, 1);
                                    return drag(centre, n, 1);
                                })
                          .then(this,
                                [this, run] {
                                    // Read before the tail, so "duracaoMs" covers the gesture
                                    // alone, while the meter goes on through the tail to catch
                                    // frames that arrive late.
                                    run->durationMs = run->stopwatch.elapsed();
                                    return waitMs(1500);
                                })
                          .then(this,
                                [this, run] {
                                    run->report = m_meter->finish();
                                    return waitFrames(4);
                                })
                          .then(this, [this, run, scenario, n, objectId, given, objectCount] {
                              EditorController& c = liveController();
                              const engine::SlideEditorArea* area = findAreaState();
                              const engine::SlideCamera& camera = c.camera();
                              std::optional<engine::EditorAreaCounters> counts;
                              if (area)
                                  counts = area->counters();
                              const std::optional<double> ratio = pixelRatio ? pixelRatio() : std::nullopt;
                              BenchJson out = {
                                  {"cenario", bench::utf8(scenario)},
                                  {"baralho", textOrNull(m_deckName)},
                                  {"objeto", textOrNull(scenario == u"zoom" ? given : objectId)},
                                  {"objetosNoSlide", objectCount},
                                  {"quadrosPedidos", n},
                                  {"duracaoMs", run->durationMs},
                                  {"pixelRatio", ratio ? BenchJson(*ratio) : BenchJson(nullptr)},
                                  {"janela", {camera.viewportWidth(), camera.viewportHeight()}},
                                  {"zoom", camera.zoom()},
                                  {"modo", "release"},
                                  {"fundoRegravado", counts ? counts->slideRecorded - run->backdropBefore : 0},
                                  {"ativaReusou", counts ? BenchJson(counts->activeReused) : BenchJson(nullptr)},
                                  {"ativaRegravou", counts ? BenchJson(counts->activeRecorded) : BenchJson(nullptr)},
                                  {"mudancas", m_document->revision() - run->revisionBefore},
                              };
                              // The meter's figures join the report and win where a key is in
                              // both.
                              return with(std::move(out), run->report);
                          });
    done.whenDone(this, [this](const model::Future<BenchJson>&) { m_measuring = false; });
    return done;
}

} // namespace pellavo::core
