// The runner of the audience process: its window (frameless, above the others,
// never focused, black, covering its display) and its end of the audience wire. The
// window orders "moveAudience" and "closeAudience" are handled here and never reach
// the engine; every other message goes to the library as "fromMain" unchanged, and
// the library's "toMain" goes back over the wire. The window hides itself when its
// display goes. Without a wire (started by hand) messages to the presenter are
// dropped.
#pragma once

#include "engine/stage/audience_wire.h"
#include "ox_kit/channel/method_channel.h"

#include <QWidget>

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <vector>

namespace pellavo::runner {

class AudienceWindow final : public QWidget {
public:
    AudienceWindow();
};

class AudienceRunner {
public:
    // `toLibrary`: where "fromMain" reaches the library (the kit's shared one by default).
    explicit AudienceRunner(ox::BinaryMessenger* toLibrary = nullptr);
    ~AudienceRunner();
    AudienceRunner(const AudienceRunner&) = delete;
    AudienceRunner& operator=(const AudienceRunner&) = delete;

    // Connects to the presenter's wire; false when it cannot. A lost wire ends the
    // event loop: the presenter is gone.
    bool connectTo(const QString& socketName);
    [[nodiscard]] ox::BinaryMessenger& runnerSide() { return m_runnerSide; }
    [[nodiscard]] AudienceWindow& window() { return *m_window; }

    // Covers the display's screen, else the frame; before any order, the primary screen.
    void place(const std::optional<QString>& display, const QRect& frame);
    void screensChanged();

private:
    void received(const nlohmann::ordered_json& message);

    ox::BinaryMessenger m_runnerSide;
    ox::MethodChannel m_library;
    std::unique_ptr<AudienceWindow> m_window;
    std::unique_ptr<engine::AudienceConnection> m_wire;
    std::optional<QString> m_display;
    bool m_orderedOut = false;
    std::vector<QMetaObject::Connection> m_screenWatch;
};

} // namespace pellavo::runner
