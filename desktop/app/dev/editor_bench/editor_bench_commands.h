// The editor bench's commands: open the bench on a deck of its own (a page over
// the whole window) or hand it the active tab's editor, read its state, drive it
// with keys, pointer scripts, tools and editor commands, undo and redo, drop a
// picture, type into its text, and measure drags, resizes, zooms, typing and the
// caret. A command that arrives while a measurement runs is refused.
#pragma once

#include "core/dev/editor_bench.h"
#include "desktop/app/dev/dev_commands.h"
#include "desktop/app/dev/dev_registry.h"
#include "desktop/app/dev/proof_config.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pellavo::ox {
class OverlayRoute;
}

namespace pellavo::core {
class EditorTextBench;
}

namespace pellavo::desktop {

class PellavoWindow;

// What the bench takes over from the window's active tab; none without a ready tab.
[[nodiscard]] std::optional<core::BenchTabEditing> benchTabEditing(PellavoWindow* window);

class EditorBenchCommands : public QObject {
    Q_OBJECT
public:
    struct Services {
        ProofConfig config;
        // The main window's widget, found anew for each call; none once it is gone.
        std::function<QWidget*()> window;
        // The active tab's editing, when a tab with a document is active.
        std::function<std::optional<core::BenchTabEditing>()> activeEditing;
        DevFrameWaits waits;
        // Whether this build measures; none asks devBuildMeasures().
        std::optional<bool> measures;
    };

    explicit EditorBenchCommands(Services services, QObject* parent = nullptr);
    ~EditorBenchCommands() override;

    // The 13 commands, from "bancada" to "medir"; false when a name was taken.
    bool registerInto(DevRegistry& registry);

    [[nodiscard]] core::EditorBench& bench() { return *m_bench; }
    [[nodiscard]] core::EditorTextBench& textBench() { return *m_text; }
    // The route showing the bench page, or none.
    [[nodiscard]] ox::OverlayRoute* benchRoute() const { return m_route.data(); }

    model::Future<DevJson> bancada(const DevParams& p);
    model::Future<DevJson> medir(const DevParams& p);
    model::Future<DevJson> medirTexto(const DevParams& p);

private:
    [[nodiscard]] model::Future<DevJson> guarded(const std::function<model::Future<DevJson>()>& command);
    [[nodiscard]] std::optional<DevJson> measuringRefusal() const;

    Services m_s;
    std::unique_ptr<core::EditorBench> m_bench;
    std::unique_ptr<core::EditorTextBench> m_text;
    QPointer<ox::OverlayRoute> m_route;
    // The pages pushed, shown or on their way out.
    std::vector<QPointer<ox::OverlayRoute>> m_pushed;
};

} // namespace pellavo::desktop
