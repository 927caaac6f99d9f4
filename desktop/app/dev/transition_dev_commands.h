// The transitions of the active tab for a proof run: read them, set them through
// the same actions the transition panel uses, and open the transitions dialog.
#pragma once

#include "desktop/app/dev/dev_group_support.h"

#include <QObject>

namespace pellavo::model {
class DocumentState;
}

namespace pellavo::desktop {

class TransitionDevCommands : public QObject {
    Q_OBJECT
public:
    struct Services {
        std::function<PellavoWindow*()> windowState;
        DevFrameWaits waits;
    };

    explicit TransitionDevCommands(Services services, QObject* parent = nullptr);

    // "transicao", "transicoes", "galeriaTransicao".
    bool registerInto(DevRegistry& registry);

    // {"transicoes": one entry a slide in deck order, "desfazer"}.
    [[nodiscard]] static DevJson transitionsState(const model::DocumentState& state);

    model::Future<DevJson> transition(const DevParams& p);
    model::Future<DevJson> transitions(const DevParams& p);
    model::Future<DevJson> gallery(const DevParams& p);

private:
    devgroup::Reach m_reach;
};

} // namespace pellavo::desktop
