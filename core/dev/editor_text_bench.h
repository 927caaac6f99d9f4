// The typing bench: types into the editor bench's text the way a person and the
// platform's input system would, through the simulated input engine bound to the
// open text session (typed text, compositions, dead keys, editing selectors), and
// answers the text editor's state; it also measures key-to-frame latency and
// where the caret is drawn against the letters. Interface thread only.
#pragma once

#include "core/dev/editor_bench.h"
#include "model/base/future.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace pellavo::model {
struct UrlLink;
}

namespace pellavo::engine {
class SimTextEngine;
class SlideTextEditArea;
class SlideTextEditSession;
} // namespace pellavo::engine

namespace pellavo::core {

struct TypingRun;
struct CaretRun;

class EditorTextBench : public QObject {
public:
    using Delay = std::function<model::Future<void>(int ms)>;

    EditorTextBench(EditorBench& bench, Delay delay, QObject* parent = nullptr);
    ~EditorTextBench() override;

    // "texto": one editing step, answered with the state report.
    [[nodiscard]] model::Future<BenchJson> run(const BenchParams& p);
    // "medirTexto" digitar and cursor.
    [[nodiscard]] model::Future<BenchJson> measureTyping(const BenchParams& p);
    [[nodiscard]] model::Future<BenchJson> measureCaret(const BenchParams& p);

    // The engine bound to the open session with its client id found, or none.
    [[nodiscard]] model::Future<engine::SimTextEngine*> bindKeyboard();
    [[nodiscard]] BenchJson stateReport();

    [[nodiscard]] std::optional<int> clientId() const { return m_clientId; }

    // Closes the top dialog of the window when it allows it; true when it closed.
    std::function<bool()> closeDialog;
    // The address as a safe link (a web address the program may open), or none.
    std::function<std::optional<model::UrlLink>(const QString& address)> safeLink;
    // The refresh rate the display of the editor reports, Hz (0 when it reports none);
    // the primary screen's when unset.
    std::function<double()> refreshRate;
    // The frame period of a display of that rate, microseconds; 60 Hz for a rate not above 0.
    [[nodiscard]] static double framePeriodUs(double hz) { return 1000000.0 / (hz > 0 ? hz : 60); }

    // The interval before key i of a typing run without a fixed rhythm, ms.
    [[nodiscard]] static int rhythmMs(int i) { return (7 * i) % 43 + 31; }
    // "teclas": 200 when absent or not an integer, clamped to 10..2000.
    [[nodiscard]] static int keysParam(const BenchParams& p);
    // {"n": 0}, or n, p50, p90, p99, max and media, rounded to two decimals.
    [[nodiscard]] static BenchJson timingSummary(const std::vector<double>& values);
    // Weight of a pixel (straight RGBA) in the caret layer or the text layer; 0 when
    // it does not count.
    [[nodiscard]] static double inkWeight(int r, int g, int b, int a, bool caretMode);
    // The weighted mean of the samples nearer to target than to any other
    // candidate (a tie keeps the sample); none below a weight of 0.5.
    [[nodiscard]] static std::optional<double> centroid(const std::vector<double>& positions,
                                                        const std::vector<double>& weights,
                                                        const std::vector<double>& candidates, double target);
    // The simulated engine's messages, delivered as the platform would: deltas as
    // input-method events to the text area, selectors and the newline action to the
    // session; only a message for the current connection's client id arrives.
    static void deliver(engine::SlideTextEditArea* area, engine::SlideTextEditSession& session, int clientId,
                        const QString& method, const QJsonObject& arguments);

private:
    [[nodiscard]] std::shared_ptr<engine::SlideTextEditSession> openSession() const;
    [[nodiscard]] engine::SlideTextEditArea* textArea() const;
    [[nodiscard]] bool probeClient(int id) const;
    [[nodiscard]] model::Future<void> waitForConnection(int left);
    [[nodiscard]] model::Future<BenchJson> input(const BenchParams& p);
    [[nodiscard]] model::Future<bool> paste(const std::shared_ptr<engine::SlideTextEditSession>& session, bool plain);
    [[nodiscard]] BenchJson placeholders() const;
    [[nodiscard]] model::Future<BenchJson> adjustFit(const QString& mode);
    [[nodiscard]] model::Future<BenchJson> stateAfter(int frames, BenchJson own = BenchJson::object());
    [[nodiscard]] model::Future<void> typeKeys(std::shared_ptr<TypingRun> run, int i);
    [[nodiscard]] model::Future<BenchJson> typingReport(std::shared_ptr<TypingRun> run);
    [[nodiscard]] model::Future<BenchJson> caretTurn(std::shared_ptr<CaretRun> run);
    [[nodiscard]] model::Future<void> caretZoom(std::shared_ptr<CaretRun> run);
    [[nodiscard]] model::Future<void> caretPass(std::shared_ptr<CaretRun> run, std::vector<int> offsets);
    // Frames until the camera has settled (its full-quality picture drawn), for at
    // most limitMs since the timer started.
    [[nodiscard]] model::Future<void> settleCamera(std::shared_ptr<QElapsedTimer> since, int limitMs);

    EditorBench& m_bench;
    Delay m_delay;
    std::unique_ptr<engine::SimTextEngine> m_engine;
    std::weak_ptr<engine::SlideTextEditSession> m_boundSession;
    std::optional<int> m_clientId;
    int m_lastClientId = 0;
};

} // namespace pellavo::core
