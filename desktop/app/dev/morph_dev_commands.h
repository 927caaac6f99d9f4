// How the morph transition would pair the objects of a slide with those of the
// slide before it, read by a proof run from the show's own matcher.
#pragma once

#include "desktop/app/dev/dev_group_support.h"

#include <QObject>

namespace pellavo::model {
class Presentation;
}

namespace pellavo::desktop {

class MorphDevCommands : public QObject {
    Q_OBJECT
public:
    struct Services {
        std::function<PellavoWindow*()> windowState;
        DevFrameWaits waits;
    };

    explicit MorphDevCommands(Services services, QObject* parent = nullptr);

    // "morph".
    bool registerInto(DevRegistry& registry);

    // The report for the slides at `to` - 1 and `to` of the deck order; the caller
    // checks that both exist.
    [[nodiscard]] static DevJson report(const model::Presentation& deck, int to);

    model::Future<DevJson> morph(const DevParams& p);

private:
    devgroup::Reach m_reach;
};

} // namespace pellavo::desktop
