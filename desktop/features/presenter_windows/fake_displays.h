// Simulated displays for proof runs: a display list read from a text such as
// "1920x1080:Sala,1280x720@60:Projetor" (side by side from x 0, the first primary
// and holding the window), which can gain and lose displays on request. Every
// window operation still goes to the real port, so real windows open at the
// simulated bounds. Interface thread only.
#pragma once

#include "engine/stage/presentation_surface.h"

#include <QString>

#include <optional>

namespace pellavo::desktop {

struct FakeDisplays {
    // None for a missing or blank text, or when any item is malformed.
    [[nodiscard]] static std::optional<engine::DisplaySetup> parse(const std::optional<QString>& text);
};

class FakeDisplaysPort final : public engine::PresentationWindowsPort {
public:
    // `channel` outlives the port.
    FakeDisplaysPort(engine::PresentationWindowsPort& channel, engine::DisplaySetup setup);
    ~FakeDisplaysPort() override;

    engine::DisplaySetup displays() override { return m_setup; }
    bool placePresenter(const engine::PresentationDisplay& display) override;
    bool openAudience(const engine::PresentationDisplay& display, const nlohmann::ordered_json& arguments) override;
    bool moveAudience(const engine::PresentationDisplay& display) override;
    void closeAudience() override { m_channel.closeAudience(); }
    void restorePresenter() override { m_channel.restorePresenter(); }
    bool sendToAudience(const nlohmann::ordered_json& message) override { return m_channel.sendToAudience(message); }
    void subscribe(DisplaysListener displays, EventListener events) override;

    // Plugs a display in at the right of the others.
    engine::PresentationDisplay addDisplay(double width, double height);
    // Unplugs; false, telling nobody, for an unknown id.
    bool removeDisplay(const QString& id);

private:
    // The simulated display of that id, as the channel needs it.
    [[nodiscard]] engine::PresentationDisplay simulated(const engine::PresentationDisplay& display) const;
    void publish(engine::DisplaySetup setup);

    engine::PresentationWindowsPort& m_channel;
    engine::DisplaySetup m_setup;
    DisplaysListener m_displays;
    EventListener m_events;
};

} // namespace pellavo::desktop
