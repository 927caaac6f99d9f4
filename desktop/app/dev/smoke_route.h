// The smoke route of a bench run: one fixed walk over the whole program (new
// deck, edits, ODP and PPTX saves, exports, shows, the walk folder's files,
// media, a second instance), each step timed, checked and captured, then
// "smoke.json" in the proof folder and the process's verdict, 0 or 1.
#pragma once

#include "desktop/app/dev/dev_commands.h"
#include "desktop/app/dev/dev_registry.h"
#include "desktop/app/dev/proof_config.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace pellavo::core {
class WorkspaceBloc;
}

namespace pellavo::model {
class Change;
class Presentation;
} // namespace pellavo::model

namespace pellavo::desktop {

class DesktopPresenter;
class FakeDisplaysPort;
class PellavoWindow;
class QueuedPrompts;
class ProofFileDialogs;

struct SmokeStep {
    QString name;
    bool ok = false;
    qint64 ms = 0;
    std::optional<QString> capture;
    DevJson data = DevJson::object();

    // "etapa", "ok", "ms", "captura", then the data in order; a data entry of one
    // of those four keys takes that place.
    [[nodiscard]] DevJson toJson() const;
};

class SmokeRoute : public QObject {
    Q_OBJECT
public:
    // Each frame wait gives up after this long, so a window that draws nothing
    // cannot hold the route.
    static constexpr int kFrameWaitMs = DevCommands::kFrameWaitMs;

    struct Services {
        ProofConfig config;
        core::WorkspaceBloc* bloc = nullptr;
        std::function<PellavoWindow*()> windowState;
        DesktopPresenter* presenter = nullptr;
        // Set only when simulated displays stand in for the screens.
        FakeDisplaysPort* fakeDisplays = nullptr;
        QueuedPrompts* prompts = nullptr;
        ProofFileDialogs* dialogs = nullptr;
        // The program a second instance is started from; empty: this one.
        QString program;
        // The network guard's recorded attempts; none where no guard is installed.
        std::function<int()> networkAttempts;
        DevFrameWaits waits;
    };

    using Action = std::function<DevJson()>;
    using Check = std::function<bool(const DevJson&)>;

    explicit SmokeRoute(Services services, QObject* parent = nullptr);

    // The eleven steps, the report; 0 when it says "ok", else 1.
    int run();
    // One step: timed, checked, settled and captured; a throwing action or check
    // leaves it failed with "erro".
    void step(const QString& name, const Action& action, const Check& check);
    // Writes "smoke.json"; answers the verdict.
    bool writeReport();

    [[nodiscard]] const std::vector<SmokeStep>& steps() const { return m_steps; }

    // "01-inicio", "10-o-v-deo-e-o-pdf-de-entrada".
    [[nodiscard]] static QString captureName(int position, const QString& name);
    // Slides' directly listed objects, summed; a group counts once.
    [[nodiscard]] static int objectCount(const model::Presentation& presentation);
    // The text of the first shape on the slide tied to the placeholder index, as
    // one "typing" change; none without such a slide or shape.
    [[nodiscard]] static std::optional<model::Change> placeholderTextChange(const model::Presentation& presentation,
                                                                          const QString& slideId, int index,
                                                                          const QString& text);
    // 64 x 48, blue with a white disc, as PNG.
    [[nodiscard]] static QByteArray smokePicture();
    [[nodiscard]] static bool samePath(const std::optional<QString>& a, const QString& b);

    // Waits for the future up to ms; none when it did not finish in time.
    // Throws what it failed with.
    template <class T>
    std::optional<T> awaitFor(const model::Future<T>& future, int ms);
    bool awaitVoid(const model::Future<void>& future, int ms);
    void settleFrames(int n);
    // Until the state holds (at most 60 s, past that it throws), then two frames.
    void waitWorkspace(const std::function<bool()>& holds);
    void sleepMs(int ms);

private:
    DevJson inicio();
    DevJson novaDoTema();
    DevJson slideFormaTextoImagem();
    DevJson salvarOdp();
    DevJson salvarPptx();
    DevJson exportar();
    DevJson apresentar();
    DevJson duasTelas();
    DevJson passeio();
    DevJson videoEPdf();
    DevJson segundaInstancia();

    [[nodiscard]] PellavoWindow* window() const;
    [[nodiscard]] std::optional<QString> capture(const QString& name);
    [[nodiscard]] QString smokeFolder() const { return m_s.config.folder + QStringLiteral("/smoke"); }
    [[nodiscard]] int networkAttempts() const;

    Services m_s;
    std::vector<SmokeStep> m_steps;
    std::optional<int> m_objectsBefore;
};

[[nodiscard]] bool smokeDualScreensPassed(const DevJson& answer);

} // namespace pellavo::desktop
