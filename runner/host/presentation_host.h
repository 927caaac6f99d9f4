// The runner's "pellavo/presentation" and "pellavo/activity". Keeping the display
// awake uses the library's screen saver hold; each "keepAwake" is answered once the
// hold has settled. Linux has no process activities to declare: "begin" answers
// true and does nothing. No screen cover is offered outside proof runs.
#pragma once

#include "desktop/shared/keep_awake.h"
#include "ox_kit/channel/method_channel.h"

namespace pellavo::runner {

class PresentationChannel {
public:
    // `busAddress`: the session bus of the hold (the user's when empty).
    explicit PresentationChannel(QString busAddress = {});
    ~PresentationChannel();
    PresentationChannel(const PresentationChannel&) = delete;
    PresentationChannel& operator=(const PresentationChannel&) = delete;

    // Serves "pellavo/presentation" and "pellavo/activity".
    void attach(ox::BinaryMessenger& runnerSide);
    [[nodiscard]] model::Future<QByteArray> answer(const QByteArray& call);
    [[nodiscard]] model::Future<QByteArray> answerActivity(const QByteArray& call);

private:
    desktop::SystemKeepAwake m_hold;
    ox::BinaryMessenger* m_attached = nullptr;
    QObject m_context;
};

} // namespace pellavo::runner
