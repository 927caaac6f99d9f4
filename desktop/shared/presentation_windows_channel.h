// The library's side of a two-display show: the presentation-windows port over the
// runner's channel "pellavo/presentation_windows" (displays and their changes, the
// audience window, the presenter window's placement, the relay to the audience and
// two memory readings), and, in the audience process, the channel "pellavo/audience"
// on which the presenter's messages arrive and its own leave. The runner answers
// every call at once.
#pragma once

#include "engine/stage/presentation_surface.h"

#include <QObject>
#include <QVariant>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>

namespace pellavo::ox {
class BinaryMessenger;
}

namespace pellavo::desktop {

// The audience's message as an event; none for anything that is not one.
[[nodiscard]] std::optional<engine::AudienceEvent> decodeAudienceEvent(const QVariant& message);

class PresentationWindowsChannel final : public engine::PresentationWindowsPort {
public:
    // `runner`: where the runner answers; `incoming`: where its calls arrive (the
    // kit's shared messenger when none). Serves "displaysChanged" and
    // "fromAudience" while it lives.
    explicit PresentationWindowsChannel(ox::BinaryMessenger* runner, ox::BinaryMessenger* incoming = nullptr);
    ~PresentationWindowsChannel() override;
    PresentationWindowsChannel(const PresentationWindowsChannel&) = delete;
    PresentationWindowsChannel& operator=(const PresentationWindowsChannel&) = delete;

    // No runner or a refusal: the empty set-up.
    [[nodiscard]] engine::DisplaySetup displays() override;
    bool placePresenter(const engine::PresentationDisplay& display) override;
    // `configuration` travels as JSON text after "--pellavo-publico".
    bool openAudience(const engine::PresentationDisplay& display, const nlohmann::ordered_json& configuration) override;
    bool moveAudience(const engine::PresentationDisplay& display) override;
    void closeAudience() override;
    void restorePresenter() override;
    bool sendToAudience(const nlohmann::ordered_json& message) override;
    void subscribe(DisplaysListener displays, EventListener events) override;

    // Bytes, or none when the runner gives no number.
    [[nodiscard]] std::optional<int64_t> memory();
    [[nodiscard]] std::optional<int64_t> mallocInUse();
    // The runner's last "separateSpaces", none until it told one.
    [[nodiscard]] std::optional<bool> separateSpaces() const { return m_separateSpaces; }

private:
    // None without a handler or on a refusal (printed); other failures throw.
    std::optional<QVariant> call(const QString& method, const QVariant& arguments = {});
    bool flag(const QString& method, const QVariant& arguments);
    engine::DisplaySetup setupOf(const QVariant& map);

    ox::BinaryMessenger* m_runner;
    ox::BinaryMessenger* m_incoming;
    DisplaysListener m_displays;
    EventListener m_events;
    std::optional<bool> m_separateSpaces;
};

// The audience engine's channel. Messages that arrive while nobody listens are lost.
class AudienceChannel {
public:
    using MessageListener = std::function<void(const QVariant&)>;

    explicit AudienceChannel(ox::BinaryMessenger* runner, ox::BinaryMessenger* incoming = nullptr);
    ~AudienceChannel();
    AudienceChannel(const AudienceChannel&) = delete;
    AudienceChannel& operator=(const AudienceChannel&) = delete;

    // One listener; none stops listening.
    void listen(MessageListener listener) { m_listener = std::move(listener); }
    // A failure is printed, never thrown.
    void sendToMain(const QVariant& message);
    [[nodiscard]] bool fullScreen();

private:
    ox::BinaryMessenger* m_runner;
    ox::BinaryMessenger* m_incoming;
    MessageListener m_listener;
    QObject m_context;
};

} // namespace pellavo::desktop
