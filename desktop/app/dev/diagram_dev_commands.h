// The diagram commands of a proof run: insert a diagram, open its editor, drive
// the editor's outline, nesting, kind and colours, apply or cancel it, find a
// diagram anywhere in the deck, turn one into plain shapes, and time how long an
// edit takes to reach the screen. The group keeps nothing between calls.
#pragma once

#include "desktop/app/dev/dev_commands.h"
#include "desktop/app/dev/dev_registry.h"

#include <QObject>

#include <functional>
#include <memory>
#include <vector>

namespace pellavo::model {
class DiagramObject;
}

namespace pellavo::desktop {

class PellavoWindow;

// "tipo", "itens" (the outline text), "cores", "filhos".
[[nodiscard]] DevJson diagramSummary(const model::DiagramObject& diagram);

class DiagramDevCommands : public QObject {
    Q_OBJECT
public:
    struct Services {
        // The main window's view, found anew for each call; none once it is gone.
        std::function<PellavoWindow*()> windowState;
        // Frames and delays; the window's own when left empty.
        DevFrameWaits waits;
    };

    explicit DiagramDevCommands(Services services, QObject* parent = nullptr);

    // The twelve commands, in their fixed order; false when a name was taken.
    bool registerInto(DevRegistry& registry);

    // "selecao", "tipoDoSelecionado", "documento", "dialogo", "desfazer", "diagramas".
    [[nodiscard]] DevJson diagramState() const;

    // "vezes", "medianaMs" (index n / 2), "p90Ms" (index 9 n / 10), "piorMs" of
    // times in microseconds, in milliseconds.
    [[nodiscard]] static DevJson figures(std::vector<double> micros);

    model::Future<DevJson> insert(const DevParams& p);
    model::Future<DevJson> edit(const DevParams& p);
    model::Future<DevJson> state(const DevParams& p);
    model::Future<DevJson> items(const DevParams& p);
    model::Future<DevJson> indent(const DevParams& p);
    model::Future<DevJson> kind(const DevParams& p);
    model::Future<DevJson> colors(const DevParams& p);
    model::Future<DevJson> apply(const DevParams& p);
    model::Future<DevJson> cancel(const DevParams& p);
    model::Future<DevJson> select(const DevParams& p);
    model::Future<DevJson> convert(const DevParams& p);
    model::Future<DevJson> measure(const DevParams& p);

private:
    [[nodiscard]] model::Future<DevJson> after(int frames, std::function<DevJson()> answer);
    model::Future<void> measureRounds(QString diagramId, int pass, int passes,
                                      std::shared_ptr<std::vector<double>> micros);

    Services m_s;
};

} // namespace pellavo::desktop
