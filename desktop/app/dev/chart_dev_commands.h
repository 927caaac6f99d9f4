// The chart commands of a proof run: insert a chart, open its editor, drive the
// editor's grid, type, title and tabs, apply or cancel it, and time how long a
// data edit takes to reach the screen. Every edit goes through the open editor
// and its Apply, as a user's would; the group keeps nothing between calls.
#pragma once

#include "desktop/app/dev/dev_commands.h"
#include "desktop/app/dev/dev_registry.h"

#include <QObject>

#include <functional>
#include <memory>
#include <vector>

namespace pellavo::model {
struct ChartModel;
}

namespace pellavo::desktop {

class PellavoWindow;

// "tipo", "variacao", "titulo", "categorias", "series", "valores", "legenda".
[[nodiscard]] DevJson chartSummary(const model::ChartModel& chart);

class ChartDevCommands : public QObject {
    Q_OBJECT
public:
    struct Services {
        // The main window's view, found anew for each call; none once it is gone.
        std::function<PellavoWindow*()> windowState;
        // Frames and delays; the window's own when left empty.
        DevFrameWaits waits;
    };

    explicit ChartDevCommands(Services services, QObject* parent = nullptr);

    // The ten commands, in their fixed order; false when a name was taken.
    bool registerInto(DevRegistry& registry);

    // "selecao", "documento", "dialogo", "desfazer", "graficos".
    [[nodiscard]] DevJson chartState() const;

    // "vezes", "medianaMs" (index n / 2), "p90Ms" (index floor(0.9 n)), "piorMs" of
    // times in microseconds, in milliseconds.
    [[nodiscard]] static DevJson figures(std::vector<double> micros);

    model::Future<DevJson> insert(const DevParams& p);
    model::Future<DevJson> edit(const DevParams& p);
    model::Future<DevJson> state(const DevParams& p);
    model::Future<DevJson> cell(const DevParams& p);
    model::Future<DevJson> type(const DevParams& p);
    model::Future<DevJson> title(const DevParams& p);
    model::Future<DevJson> tab(const DevParams& p);
    model::Future<DevJson> apply(const DevParams& p);
    model::Future<DevJson> cancel(const DevParams& p);
    model::Future<DevJson> measure(const DevParams& p);

private:
    [[nodiscard]] model::Future<DevJson> after(int frames, std::function<DevJson()> answer);
    model::Future<void> measureRounds(QString chartId, int pass, int passes, std::shared_ptr<std::vector<double>> micros);

    Services m_s;
};

} // namespace pellavo::desktop
