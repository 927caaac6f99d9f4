// The editor bench: a real slide editor that developer commands open on a deck of
// its own (shown on a page over the application) or take over from the active
// tab, drive with a synthetic mouse and keys, and measure frame by frame.
//
// The bench owns the controller and document of its own deck and disposes them on
// close; a tab's controller is only borrowed. Its meter, clipboard, pointer and
// request log live as long as the bench. Interface thread only.
#pragma once

#include "engine/editor/editor_command.h"
#include "engine/editor/notifier.h"
#include "engine/input/editor_keyboard.h"
#include "model/base/future.h"

#include <QByteArray>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class QWidget;

namespace pellavo::model {
class DocumentState;
}

namespace pellavo::render {
class SlideRenderer;
}

namespace pellavo::engine {
class EditorController;
class SlideEditorArea;
} // namespace pellavo::engine

namespace pellavo::core {

class BenchPointer;
class TabFocusNode;

using BenchJson = nlohmann::ordered_json;
using BenchParams = std::map<QString, QString>;

// Thrown when an operation needs the open bench, or the bench cannot do what it was
// asked; its text is the reply's.
class BenchError : public std::runtime_error {
public:
    explicit BenchError(const QString& text) : std::runtime_error(text.toStdString()) {}
};

inline constexpr const char* kBenchClosed = "a bancada está fechada: bancada abrir=j2";

// An editor clipboard held in memory: copies and pastes of the bench stay inside it.
class BenchClipboard final : public engine::EditorClipboardPort {
public:
    void write(const engine::ClipboardPayload& payload) override;
    void read(std::function<void(engine::ClipboardContent)> reply) override;
    void setContents(engine::ClipboardContent contents) { m_contents = std::move(contents); }
    [[nodiscard]] const engine::ClipboardContent& contents() const { return m_contents; }

private:
    engine::ClipboardContent m_contents;
};

// The frame meter the bench records its runs with: start, then finish with the
// report; the label is what the bench page shows.
class BenchMeter {
public:
    virtual ~BenchMeter() = default;
    virtual void start() = 0;
    [[nodiscard]] virtual BenchJson finish() = 0;
    [[nodiscard]] virtual QString label() const = 0;
    std::function<void(const QString&)> onLabel;
};

// The held keys the pointer's modifier steps press and release; the events the
// pointer makes carry their modifiers.
class BenchKeys {
public:
    virtual ~BenchKeys() = default;
    // Throws BenchError "tecla desconhecida: " + name for an unknown name.
    [[nodiscard]] virtual bool held(const QString& name) const = 0;
    virtual void set(const QString& name, bool down) = 0;
    [[nodiscard]] virtual Qt::KeyboardModifiers modifiers() const = 0;
};

// What the bench needs of a tab it takes over.
struct BenchTabEditing {
    std::function<QWidget*()> canvas;
    std::shared_ptr<engine::EditorController> controller;
    model::DocumentState* document = nullptr;
    std::shared_ptr<TabFocusNode> focus;
    engine::Notifier<std::optional<QString>>* slide = nullptr;
    // Takes the bytes of a media item the bench adds into the tab's document.
    std::function<void(const QString& mediaId, const QByteArray& bytes)> addMedia;
};

class EditorBench : public QObject {
public:
    static constexpr int kFrameWaitMs = 500;

    struct Waits {
        // Completes after the next drawn frame (and asks for one).
        std::function<model::Future<void>()> nextFrame;
        // Completes after ms of real time.
        std::function<model::Future<void>(int ms)> delay;
    };

    EditorBench(std::unique_ptr<BenchMeter> meter, std::unique_ptr<BenchKeys> keys, Waits waits = {},
                QObject* parent = nullptr);
    ~EditorBench() override;

    // --- State ----------------------------------------------------------------------------
    [[nodiscard]] bool isOpen() const { return m_controller != nullptr; }
    [[nodiscard]] bool tabMode() const { return m_tabMode; }
    [[nodiscard]] const std::optional<QString>& deckName() const { return m_deckName; }
    [[nodiscard]] BenchClipboard& clipboard() { return *m_clipboard; }
    [[nodiscard]] const std::shared_ptr<BenchClipboard>& sharedClipboard() const { return m_clipboard; }
    [[nodiscard]] BenchMeter& meter() { return *m_meter; }
    [[nodiscard]] BenchKeys& keys() { return *m_keys; }
    [[nodiscard]] BenchPointer& pointer();
    [[nodiscard]] engine::Notifier<std::optional<QString>>& slideId() { return m_slideId; }
    [[nodiscard]] engine::EditorController* controller() const { return m_controller.get(); }
    [[nodiscard]] model::DocumentState* document() const { return m_document; }
    // The controller, or BenchError kBenchClosed.
    [[nodiscard]] engine::EditorController& liveController() const;
    // True while a measurement runs; the commands refuse meanwhile.
    [[nodiscard]] bool measuring() const { return m_measuring; }
    void setMeasuring(bool on) { m_measuring = on; }

    // --- Opening and closing ----------------------------------------------------------
    // "tipico", "trinta", "texto" or the one blank slide of any other name.
    void openDeck(const QString& name);
    [[nodiscard]] model::Future<BenchJson> adoptTab(BenchTabEditing tab);
    void close();
    [[nodiscard]] model::Future<BenchJson> settleAndFocus();

    // --- Waits ------------------------------------------------------------------------------
    // n frames, each wait given up after 500 ms.
    [[nodiscard]] model::Future<void> waitFrames(int n);
    // ceil(ms / 16) frames.
    [[nodiscard]] model::Future<void> waitMs(int ms);
    // The next frame with no time limit (the measurement loops).
    [[nodiscard]] model::Future<void> nextFrame() { return m_waits.nextFrame(); }
    [[nodiscard]] model::Future<void> delay(int ms) { return m_waits.delay(ms); }

    // --- The editor area ----------------------------------------------------------------
    // The bench's own area (made by editorArea), or the tab's canvas in tab mode.
    [[nodiscard]] QWidget* areaContext() const;
    // The area's top-left corner in global logical pixels; zero without one.
    [[nodiscard]] QPointF areaOrigin() const;
    // A slide point (points) in global logical pixels; needs the open bench.
    [[nodiscard]] QPointF slideToGlobal(double x, double y) const;
    [[nodiscard]] engine::SlideEditorArea* findAreaState() const;
    // The bench's editor area with text editing, as a child of parent; BenchError
    // kBenchClosed when closed.
    [[nodiscard]] QWidget* editorArea(QWidget* parent);

    // --- Snapshot and commands --------------------------------------------------------
    [[nodiscard]] BenchJson snapshot() const;
    // The combination "tecla" presses for "teclas" (modifiers joined by "+" before the
    // key name; meta and control both stand for the primary modifier); none for an
    // unknown key name.
    [[nodiscard]] static std::optional<engine::EditorKeyCombo> keyCombo(const QString& teclas);
    // "tecla": {"usada"}; throws BenchError for an unknown key.
    [[nodiscard]] model::Future<BenchJson> runKey(const BenchParams& p);
    [[nodiscard]] BenchJson selectIds(const BenchParams& p);
    [[nodiscard]] model::Future<BenchJson> runCommand(const BenchParams& p);
    [[nodiscard]] model::Future<BenchJson> runTool(const BenchParams& p);
    [[nodiscard]] model::Future<BenchJson> stepHistory(const BenchParams& p, bool undo);
    [[nodiscard]] model::Future<BenchJson> runDrop(const BenchParams& p);
    [[nodiscard]] model::Future<BenchJson> runPointer(const BenchParams& p);
    [[nodiscard]] model::Future<BenchJson> measure(const BenchParams& p);

    // The PNG of a picture of that size: a light diagonal gradient, so its bytes are
    // a real, decodable image.
    [[nodiscard]] static QByteArray benchPicture(int width, int height);
    // "quadros": 240 when absent or not an integer, then clamped to 10..5000.
    [[nodiscard]] static int framesParam(const BenchParams& p);
    // The zooms the zoom scenario sets for n steps: 0.25 · 16^(i / n), i = 0..n.
    [[nodiscard]] static std::vector<double> zoomSteps(int n);

    // The device pixel ratio of the main view; none without one.
    std::function<std::optional<double>()> pixelRatio;

private:
    void onRequest(const QString& text);
    [[nodiscard]] QWidget* focusWidget() const;
    [[nodiscard]] std::optional<QString> scenarioObject(const QString& scenario, const QString& slideId) const;
    model::Future<void> drag(QPointF centre, int n, int i);
    model::Future<void> resize(QPointF start, int n, int i);
    model::Future<void> zoomRun(int n, int i);

    std::unique_ptr<BenchMeter> m_meter;
    std::unique_ptr<BenchKeys> m_keys;
    Waits m_waits;
    std::shared_ptr<engine::EditorController> m_controller;
    model::DocumentState* m_document = nullptr;
    engine::Notifier<std::optional<QString>> m_slideId;
    QPointer<QWidget> m_area;
    QList<QPointer<QWidget>> m_closedAreas;
    std::shared_ptr<BenchClipboard> m_clipboard;
    QStringList m_requests;
    std::optional<QString> m_deckName;
    std::shared_ptr<render::SlideRenderer> m_painter;
    bool m_tabMode = false;
    engine::Notifier<std::optional<QString>>* m_tabSlide = nullptr;
    std::shared_ptr<TabFocusNode> m_tabFocus;
    std::function<QWidget*()> m_tabArea;
    std::function<void(const QString&, const QByteArray&)> m_addMedia;
    // Media bytes of the bench's own deck, which has no session to keep them.
    std::map<QString, QByteArray> m_media;
    std::unique_ptr<BenchPointer> m_pointer;
    bool m_measuring = false;
};

} // namespace pellavo::core
