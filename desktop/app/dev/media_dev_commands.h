// Audio and video for a proof run: insert a file on the current slide, set a
// medium's playback options through its options dialog, play or pause it in a
// running show, and read the media state back.
#pragma once

#include "desktop/app/dev/dev_group_support.h"

#include <QObject>
#include <QPointer>

namespace pellavo::desktop {

class MediaOptionsDialogState;

class MediaDevCommands : public QObject {
    Q_OBJECT
public:
    static constexpr int kDialogFrames = 20;

    struct Services {
        std::function<PellavoWindow*()> windowState;
        DevFrameWaits waits;
    };

    explicit MediaDevCommands(Services services, QObject* parent = nullptr);

    // "midiaInserir", "midiaOpcoes", "midia", "midiaAlternar".
    bool registerInto(DevRegistry& registry);

    // The media state of the active tab, the inserts since start and the show's media stage.
    [[nodiscard]] DevJson mediaReport() const;

    model::Future<DevJson> insert(const DevParams& p);
    model::Future<DevJson> options(const DevParams& p);
    model::Future<DevJson> report(const DevParams& p);
    model::Future<DevJson> toggle(const DevParams& p);

private:
    // Waits a frame at a time, `left` times at most, until an options dialog other
    // than `before` (one still closing) is open.
    model::Future<bool> dialogOpen(int left, QPointer<MediaOptionsDialogState> before);

    devgroup::Reach m_reach;
};

} // namespace pellavo::desktop
