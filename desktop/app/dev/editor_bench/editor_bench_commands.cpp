/*
 * Binds named developer commands to one editor bench and one text bench, and gives both the
 * frames, meter, modifier keys and overlay access they run on. Every command in the table except
 * "editor" goes through a guard that answers with an error while the bench is measuring. "bancada"
 * chooses what the bench works on: it takes down a page it has shown, then adopts the active tab
 * or opens a deck on an overlay over the whole window. The two measuring commands also need a
 * build that measures, and pass successful results on to be written as reports. Pages hold the
 * bench by reference, so they must be destroyed before it.
 */
#include "desktop/app/dev/editor_bench/editor_bench_commands.h"

#include "desktop/app/dev/dev_mode.h"
#include "desktop/app/dev/dev_params.h"

#include "core/app/workspace_tab_parts.h"
#include "core/dev/bench_pointer.h"
#include "core/dev/bench_values.h"
#include "core/documents/document_session.h"
#include "core/dev/editor_text_bench.h"
#include "desktop/app/dev/perf/frame_meters.h"
#include "desktop/app/dev/synth_keys.h"
#include "desktop/app/pellavo_window.h"
#include "desktop/app/tab_editor.h"
#include "desktop/app/workspace_view.h"
#include "desktop/shared/safe_links.h"
#include "engine/text_edit/slide_text_edit_area.h"
#include "ox_kit/base/overlay_host.h"

#include <QGuiApplication>
#include <QLabel>
#include <QResizeEvent>
#include <QScreen>
#include <QVBoxLayout>

namespace pellavo::desktop {

namespace {

constexpr const char* kMeasuring = "a bancada está medindo";

// The frame meter of the developer measurements, as the bench records with it.
class DevBenchMeter final : public core::BenchMeter {
public:
    DevBenchMeter()
    {
        // The callback reads onLabel at each report, so a page can set or clear it at any time
        // without registering with the meter again.
        m_meter.setOnLabel([this](const QString& text) {
            if (onLabel)
                onLabel(text);
        });
    }
    void start() override { m_meter.start(); }
    core::BenchJson finish() override { return m_meter.finish(); }
    QString label() const override { return m_meter.label(); }

private:
    FrameMeter m_meter;
};

// The developer mode's held keys: only the four modifiers are pressed here.
class DevBenchKeys final : public core::BenchKeys {
public:
    // An unknown name throws here too, even though this only asks about a key.
    bool held(const QString& name) const override { return SynthKeys::pressed().count(physical(name)) > 0; }
    // The physical() call is made for its check alone: an unknown name throws before anything is
    // sent.
    void set(const QString& name, bool down) override
    {
        (void)physical(name);
        (void)SynthKeys::send(name, down);
    }
    Qt::KeyboardModifiers modifiers() const override { return SynthKeys::modifiers(); }

private:
    // The names are matched exactly, so "shift" passes while "Shift" or a letter key throws
    // BenchError.
    static uint32_t physical(const QString& name)
    {
        if (name != u"shift" && name != u"alt" && name != u"meta" && name != u"control")
            throw core::BenchError(QStringLiteral("tecla desconhecida: ") + name);
        return SynthKeys::find(name).physical;
    }
};

// The bench page: the editor area over the whole window and, in its bottom-right
// corner, the meter's last frame.
class BenchPage final : public QWidget {
public:
    explicit BenchPage(core::EditorBench& bench) : m_bench(bench)
    {
        setObjectName(QStringLiteral("bancada-pagina"));
        setAutoFillBackground(true);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(bench.editorArea(this));
        m_label = new QLabel(bench.meter().label(), this);
        m_label->setObjectName(QStringLiteral("bancada-medidor"));
        // The label lies over the editor, so clicks and drags on that corner must pass through it
        // to the area below.
        m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_label->setStyleSheet(QStringLiteral("QLabel { color: #333; background: rgba(255,255,255,200); padding: 2px 4px; }"));
        // The label is tested before the page is touched, so a report that comes after the label
        // is destroyed does nothing. A new text can change the label's width, which is why it is
        // placed again after each one.
        bench.meter().onLabel = [label = QPointer<QLabel>(m_label), this](const QString& text) {
            if (!label)
                return;
            label->setText(text);
            place();
        };
        place();
    }
    ~BenchPage() override { m_bench.meter().onLabel = nullptr; }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        place();
    }

private:
    // The size is settled first because the position depends on it: on an 800 by 600 page a 100 by
    // 20 label goes to (692, 572), 8 pixels from both edges. Raising it keeps it above the editor
    // area.
    void place()
    {
        m_label->adjustSize();
        m_label->move(width() - m_label->width() - 8, height() - m_label->height() - 8);
        m_label->raise();
    }

    core::EditorBench& m_bench;
    QLabel* m_label = nullptr;
};

// The "error" key is also what medir() and medirTexto() look for when they decide whether a result
// becomes a report.
DevJson errorOf(const char* text)
{
    return {{"error", text}};
}

} // namespace

std::optional<core::BenchTabEditing> benchTabEditing(PellavoWindow* window)
{
    TabEditor* tab = window && window->workspace() ? window->workspace()->activeEditor() : nullptr;
    if (!tab)
        return std::nullopt;
    core::WorkspaceTabParts& parts = tab->parts();
    core::BenchTabEditing editing;
    editing.canvas = [area = QPointer<QWidget>(tab->area())] { return area.data(); };
    editing.controller = tab->sharedController();
    // This is a plain pointer into the session's state, so it is valid only while that session
    // lives. The canvas, in contrast, is held weakly and reads as null once the area is destroyed.
    editing.document = &tab->session().state();
    editing.focus = parts.editorFocus;
    // Set only when the tab has a master part; otherwise null.
    editing.slide = parts.master() ? &parts.master()->slideId() : nullptr;
    editing.addMedia = [session = tab->sharedSession()](const QString& id, const QByteArray& bytes) {
        (void)session->addMedia(id, bytes);
    };
    return editing;
}

EditorBenchCommands::EditorBenchCommands(Services services, QObject* parent) : QObject(parent), m_s(std::move(services))
{
    // This must come before the waits are copied below, since the bench and the text bench receive
    // copies of nextFrame and delay and would not see a later change.
    m_s.waits.fillIn(this, [] { return static_cast<PellavoWindow*>(nullptr); });
    // A value given by the caller wins, whether true or false. From here on the optional is always
    // filled, which lets medir() and medirTexto() dereference it unchecked.
    if (!m_s.measures)
        m_s.measures = devBuildMeasures();
    core::EditorBench::Waits waits;
    waits.nextFrame = [next = m_s.waits.nextFrame, window = m_s.window]() -> model::Future<void> {
        // A frame of the whole window, so the bench page paints too.
        if (QWidget* w = window ? window() : nullptr)
            w->update();
        return next();
    };
    waits.delay = m_s.waits.delay;
    m_bench = std::make_unique<core::EditorBench>(std::make_unique<DevBenchMeter>(), std::make_unique<DevBenchKeys>(),
                                                  std::move(waits), this);
    // Read at each call, so a change of primary screen is followed; without a screen there is no
    // ratio.
    m_bench->pixelRatio = []() -> std::optional<double> {
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            return screen->devicePixelRatio();
        return std::nullopt;
    };
    // The text bench works on the bench passed by reference, so it is created after it and
    // released before it.
    m_text = std::make_unique<core::EditorTextBench>(*m_bench, m_s.waits.delay);
    // Asks the topmost overlay to close and tells whether it did; false when the window is gone or
    // no overlay is open.
    m_text->closeDialog = [window = m_s.window] {
        QWidget* w = window ? window() : nullptr;
        ox::OverlayRoute* top = w ? ox::OverlayHost::of(w)->current() : nullptr;
        return top && top->maybePop();
    };
    m_text->safeLink = [](const QString& address) { return SafeLinks::parseWebLink(address); };
}

EditorBenchCommands::~EditorBenchCommands()
{
    // Every page still alive goes before the bench it shows.
    for (const QPointer<ox::OverlayRoute>& route : m_pushed) {
        if (!route)
            continue;
        // Deletion cannot be left for later, because the page's destructor still writes to the
        // bench's meter. The pointer is read again after remove(): if the route is already gone it
        // is null, and the delete does nothing.
        route->remove();
        delete route.data();
    }
    m_text.reset();
    m_bench.reset();
}

std::optional<DevJson> EditorBenchCommands::measuringRefusal() const
{
    if (m_bench->measuring())
        return errorOf(kMeasuring);
    return std::nullopt;
}

// The check happens once, when the command arrives; a refused command is never called, so it has
// no partial effect.
model::Future<DevJson> EditorBenchCommands::guarded(const std::function<model::Future<DevJson>()>& command)
{
    if (auto refusal = measuringRefusal())
        return model::Future<DevJson>::ready(*refusal);
    return command();
}

bool EditorBenchCommands::registerInto(DevRegistry& registry)
{
    using Run = std::function<model::Future<DevJson>(const DevParams&)>;
    core::EditorBench& b = *m_bench;
    // "editor" alone is unguarded, so the state can be read during a measurement. The entries
    // capture this object and its bench without owning them, so the registry must not run them
    // after this object is destroyed.
    const std::vector<std::pair<const char*, Run>> table = {
        {"bancada", [this](const DevParams& p) { return guarded([this, p] { return bancada(p); }); }},
        {"editor", [&b](const DevParams&) { return model::Future<DevJson>::ready(b.snapshot()); }},
        {"ponteiro", [this, &b](const DevParams& p) { return guarded([&b, p] { return b.runPointer(p); }); }},
        {"tecla", [this, &b](const DevParams& p) { return guarded([&b, p] { return b.runKey(p); }); }},
        {"selecionar",
         [this, &b](const DevParams& p) {
             return guarded([&b, p] { return model::Future<DevJson>::ready(b.selectIds(p)); });
         }},
        {"comando", [this, &b](const DevParams& p) { return guarded([&b, p] { return b.runCommand(p); }); }},
        {"ferramenta", [this, &b](const DevParams& p) { return guarded([&b, p] { return b.runTool(p); }); }},
        {"desfazer", [this, &b](const DevParams& p) { return guarded([&b, p] { return b.stepHistory(p, true); }); }},
        {"refazer", [this, &b](const DevParams& p) { return guarded([&b, p] { return b.stepHistory(p, false); }); }},
        {"soltar", [this, &b](const DevParams& p) { return guarded([&b, p] { return b.runDrop(p); }); }},
        {"texto", [this](const DevParams& p) { return guarded([this, p] { return m_text->run(p); }); }},
        {"medirTexto", [this](const DevParams& p) { return guarded([this, p] { return medirTexto(p); }); }},
        {"medir", [this](const DevParams& p) { return guarded([this, p] { return medir(p); }); }},
    };
    bool all = true;
    // add() stands before the && so that it runs for each entry: if "tecla" is taken, the commands
    // after it are still added and the answer is false.
    for (const auto& [name, run] : table)
        all = registry.add(QString::fromLatin1(name), run) && all;
    return all;
}

// "aba" and "fechar" count by being present, whatever their value, and "aba" wins when both are
// given. The early errors return before the shown page is touched, so a refused call leaves it in
// place.
model::Future<DevJson> EditorBenchCommands::bancada(const DevParams& p)
{
    const bool toTab = core::bench::param(p, "aba").has_value();
    // Without a shown page this is ready at once and the bench is not closed. Otherwise m_route is
    // cleared first, so benchRoute() reports none immediately, while m_pushed still tracks the old
    // route for the destructor. The bench itself closes one frame after the removal.
    const auto removeShownPage = [this]() -> model::Future<void> {
        if (!m_route)
            return model::Future<void>::ready();
        ox::OverlayRoute* route = m_route.data();
        m_route.clear();
        if (!route->isClosing())
            route->remove();
        return m_bench->waitFrames(1).then(this, [this] { m_bench->close(); });
    };
    if (toTab) {
        auto editing = m_s.activeEditing ? m_s.activeEditing() : std::nullopt;
        if (!editing || !editing->controller || !editing->document)
            return model::Future<DevJson>::ready(errorOf("sem aba ativa com documento"));
        // The shown page goes first, so that nothing reaches the controller the bench disposes.
        return removeShownPage().then(this, [this, editing = *editing]() mutable {
            return m_bench->adoptTab(std::move(editing));
        });
    }
    QWidget* window = m_s.window ? m_s.window() : nullptr;
    if (!window)
        return model::Future<DevJson>::ready(errorOf("sem a janela"));
    const bool close = core::bench::param(p, "fechar").has_value();
    const QString deck = core::bench::param(p, "abrir").value_or(QStringLiteral("j2"));
    // The window may be destroyed during the frame waited for above, so it is held weakly and
    // tested again before the deck is opened.
    return removeShownPage().then(this, [this, close, deck, window = QPointer<QWidget>(window)]() -> model::Future<DevJson> {
        if (close)
            return model::Future<DevJson>::ready({{"aberta", false}});
        if (!window)
            return model::Future<DevJson>::ready(errorOf("sem a janela"));
        m_bench->openDeck(deck);
        // The route fills the whole overlay area at once, with a fully transparent scrim and no
        // fade. It refuses to be popped, so it is taken down with remove() instead.
        ox::OverlayRoute::Props props;
        props.kind = ox::OverlayRoute::Kind::modal;
        props.dismissible = false;
        props.scrim = ox::OxColor::fromArgb(0x00000000);
        props.fadeMs = 0;
        props.willPop = [] { return false; };
        props.place = [](const QRect& area, const QWidget&) { return area; };
        auto* route = new ox::OverlayRoute(new BenchPage(*m_bench), props);
        m_route = route;
        // Entries whose route has been deleted are dropped here, so repeated openings do not make
        // the list grow without end.
        m_pushed.erase(std::remove_if(m_pushed.begin(), m_pushed.end(), [](const auto& r) { return !r; }),
                       m_pushed.end());
        m_pushed.emplace_back(route);
        (void)ox::OverlayHost::of(window)->push(route);
        return m_bench->settleAndFocus();
    });
}

model::Future<DevJson> EditorBenchCommands::medir(const DevParams& p)
{
    if (!*m_s.measures)
        return model::Future<DevJson>::ready(errorOf(devMeasureRefusal().toStdString().c_str()));
    return m_bench->measure(p).then(this, [this](const DevJson& result) {
        // A failed measurement is answered as it is and leaves no report.
        if (result.contains("error"))
            return result;
        // The report is named after scenario and deck: "zoom" on "j2" gives "zoom_j2", and a deck
        // that is not a string gives "zoom_null".
        const QString name = QString::fromStdString(result["cenario"].get<std::string>()) + QLatin1Char('_')
                             + QString::fromStdString(result["baralho"].is_string()
                                                          ? result["baralho"].get<std::string>()
                                                          : std::string("null"));
        return devWriteBenchReport(m_s.config.folder, name, result);
    });
}

model::Future<DevJson> EditorBenchCommands::medirTexto(const DevParams& p)
{
    if (!*m_s.measures)
        return model::Future<DevJson>::ready(errorOf(devMeasureRefusal().toStdString().c_str()));
    // Only "cursor" selects the caret measurement; a missing or different scenario measures
    // typing.
    const bool caret = core::bench::param(p, "cenario") == QStringLiteral("cursor");
    auto measured = caret ? m_text->measureCaret(p) : m_text->measureTyping(p);
    return measured.then(this, [this](const DevJson& result) {
        if (result.contains("error"))
            return result;
        return devWriteBenchReport(m_s.config.folder,
                                   QStringLiteral("texto_") + QString::fromStdString(result["cenario"].get<std::string>()),
                                   result);
    });
}

} // namespace pellavo::desktop
