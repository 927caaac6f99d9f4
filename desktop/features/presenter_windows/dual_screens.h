// The presenter's side of a show on two displays, one for the whole process: it
// keeps the display set-up the presentation-windows port reports, tidies the stage
// folder where audience copies are written, makes each show's dual-window surface
// with the launch that starts our own binary as the audience process, and routes
// what the audience window sends back (clicks, laser positions, keys) into the
// running show.
//
// The port takes one subscriber at a time; the coordinator holds that subscription
// for its whole life and hands each surface a relay of the port, so a show's end
// never leaves the set-up unwatched. Interface thread only.
#pragma once

#include "desktop/features/presenter_windows/audience_menu_entry.h"
#include "engine/editor/notifier.h"
#include "engine/stage/presentation_displays.h"
#include "engine/stage/presentation_surface.h"
#include "model/document/presentation.h"
#include "ox_kit/theme/ox_theme.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace pellavo::engine {
class PresentationSession;
class StageClock;
} // namespace pellavo::engine

namespace pellavo::desktop {

// The appearance the audience window takes: names of enumeration values.
struct AudienceLook {
    QString language; // "idioma"
    QString variant;  // "variante"
    QString font;     // "fonte"

    [[nodiscard]] nlohmann::ordered_json toJson() const;
};

// Writes a copy of the shown deck into the folder and answers its path, or none.
using StageCopyWriter = std::function<void(const QString& folder, std::function<void(std::optional<QString>)> done)>;

// "macOS", "windows", "linux", "iOS", "android", "fuchsia"
[[nodiscard]] QString platformName(ox::OxTargetPlatform platform);

class DualScreens {
public:
    // `port` outlives the coordinator. Stale copies ("palco-" over an hour old) and
    // the media play folder under `stageFolder` are removed here.
    DualScreens(engine::PresentationWindowsPort& port, QString stageFolder, std::function<AudienceLook()> look,
                bool measure = false);
    ~DualScreens();
    DualScreens(const DualScreens&) = delete;
    DualScreens& operator=(const DualScreens&) = delete;

    // Asks the port again; a failing call keeps the set-up held.
    engine::DisplaySetup refresh();

    // The surface of a new show; `window` and `clock` outlive it. Without a stage
    // copy writer the surface has no launch and stays on one screen.
    [[nodiscard]] std::unique_ptr<engine::DualWindowSurface>
    surfaceFor(engine::StageClock& clock, StageCopyWriter stageCopy, bool hidePointer, ox::OxTargetPlatform platform,
               engine::AudienceDisplayPreference preference, const model::Presentation& document,
               engine::PresentationWindowPort& window, engine::ShowTimers* timers = nullptr);

    // Routes the surface's audience events into the session while both live; the
    // data of the audience's reports go to onReport when given, and to every
    // report listener.
    void attach(engine::DualWindowSurface& surface, engine::PresentationSession& session,
                std::function<void(const nlohmann::ordered_json&)> onReport = {});
    // Hears the data of every report an attached surface's audience sends; answers
    // an id for removeReportListener.
    int addReportListener(std::function<void(const nlohmann::ordered_json&)> listener);
    void removeReportListener(int id);

    [[nodiscard]] engine::Notifier<engine::DisplaySetup>& displays() { return m_displays; }
    [[nodiscard]] const QString& stageFolder() const { return m_stageFolder; }
    [[nodiscard]] bool measure() const { return m_measure; }

    // The launch builder a surface calls when it opens the audience window.
    [[nodiscard]] engine::AudienceLaunchFactory launchBuilder(StageCopyWriter stageCopy, int slides, bool hidePointer,
                                                              ox::OxTargetPlatform platform) const;

private:
    class Relay;

    engine::PresentationWindowsPort& m_port;
    QString m_stageFolder;
    std::function<AudienceLook()> m_look;
    bool m_measure;
    engine::Notifier<engine::DisplaySetup> m_displays{engine::DisplaySetup{}};
    std::unique_ptr<Relay> m_relay;
    std::map<int, std::function<void(const nlohmann::ordered_json&)>> m_reportListeners;
    int m_nextReportListener = 1;
};

class AppLocalizations;
class PresentationSettings;


// Nothing with fewer than two displays; else a divider, automatic, one entry a
// display and one screen only, the stored choice checked.
[[nodiscard]] std::vector<AudienceMenuEntry> audienceMenuEntries(const AppLocalizations& texts,
                                                                 const engine::DisplaySetup& setup,
                                                                 PresentationSettings& settings);

// Deletes the copy (a missing file is no failure), then the media play folder.
void removeAudienceCopy(const QString& copy, const QString& stageFolder);

} // namespace pellavo::desktop
