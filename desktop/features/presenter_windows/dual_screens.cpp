/*
 * Stands between the one window port and the surfaces that show a presentation on two screens. The
 * constructor tidies the stage folder, takes the port's single subscription and keeps the last
 * known displays; port reports then pass through the relay to the surface that subscribed there.
 * surfaceFor() builds a surface whose launch factory first has a copy of the presentation written
 * and then answers with the audience's arguments, and attach() turns that surface's audience
 * events into calls on the session. Surfaces hold a reference to the relay, so this object must
 * outlive them.
 */
#include "desktop/features/presenter_windows/dual_screens.h"

#include "core/media/media_play_files.h"
#include "core/presentation/stage_copy.h"
#include "desktop/features/presenter/presentation_settings.h"
#include "desktop/features/presenter_windows/audience_keys.h"
#include "desktop/l10n/generated/app_localizations.h"
#include "engine/stage/presentation_session.h"
#include "model/document/document_root.h"
#include "render/fonts/font_registry.h"
#include "render/fonts/font_substitutes.h"

#include <QFile>

#include <memory>

namespace pellavo::desktop {

using Json = nlohmann::ordered_json;

Json AudienceLook::toJson() const
{
    // These fields form the base of the launch arguments; launchBuilder() adds its own keys to the
    // same object.
    return Json{{"idioma", language.toStdString()}, {"variante", variant.toStdString()}, {"fonte", font.toStdString()}};
}

QString platformName(ox::OxTargetPlatform platform)
{
    switch (platform) {
    case ox::OxTargetPlatform::macOS: return QStringLiteral("macOS");
    case ox::OxTargetPlatform::windows: return QStringLiteral("windows");
    case ox::OxTargetPlatform::linuxDesktop: return QStringLiteral("linux");
    case ox::OxTargetPlatform::iOS: return QStringLiteral("iOS");
    case ox::OxTargetPlatform::android: return QStringLiteral("android");
    case ox::OxTargetPlatform::fuchsia: return QStringLiteral("fuchsia");
    }
    // Reached only by a value outside the enumeration. The switch has no default, which lets a
    // compiler warn when a new platform lacks a case.
    return QStringLiteral("linux");
}

std::vector<AudienceMenuEntry> audienceMenuEntries(const AppLocalizations& texts, const engine::DisplaySetup& setup,
                                                   PresentationSettings& settings)
{
    using Mode = engine::AudienceDisplayMode;
    std::vector<AudienceMenuEntry> entries;
    // With fewer than two displays there is nothing to choose, so the menu gains no entry, not
    // even the divider.
    if (setup.displays.size() < 2)
        return entries;
    const engine::AudienceDisplayPreference current = settings.values().value().audienceDisplay;
    const engine::PresentationDisplay* picked = current.pickDisplay(setup);
    // The entries keep this pointer in their choose functions, so the settings must outlive the
    // menu built from them.
    PresentationSettings* target = &settings;
    const auto saving = [target](engine::AudienceDisplayPreference preference) {
        return [target, preference] {
            // The values are read when the entry is chosen, not when the menu was built, so other
            // settings changed in between are kept and just the display choice is replaced.
            PresentationSettingsValues values = target->values().value();
            values.audienceDisplay = preference;
            (void)target->save(values);
        };
    };
    entries.push_back({true, {}, false, {}});
    entries.push_back({false, texts.audienceMenuAutomatic(), current.mode == Mode::automatic, saving({})});
    // Counted from 1 for the label, so the second display is passed as 2. The tick compares ids
    // with the display the preference picked, and no display is ticked when it picked none.
    int position = 0;
    for (const engine::PresentationDisplay& display : setup.displays) {
        ++position;
        entries.push_back({false, texts.audienceMenuOnDisplay(displayChoiceLabel(texts, display, position)),
                           picked && picked->id == display.id,
                           saving({Mode::display, display.id, display.name})});
    }
    entries.push_back({false, texts.audienceMenuThisScreenOnly(), current.mode == Mode::thisScreen,
                       saving({Mode::thisScreen, {}, {}})});
    return entries;
}

void removeAudienceCopy(const QString& copy, const QString& stageFolder)
{
    // An empty path means there is no copy to delete, but the media files of the folder are
    // cleared all the same. The result is ignored, as a copy already gone needs no action.
    if (!copy.isEmpty())
        (void)QFile::remove(copy);
    core::MediaPlayFiles::clearAll(stageFolder);
}

// The port as a surface sees it: every call goes to the real port, and the one
// subscription the port allows stays the coordinator's.
class DualScreens::Relay final : public engine::PresentationWindowsPort {
public:
    explicit Relay(engine::PresentationWindowsPort& port) : m_port(port) {}

    engine::DisplaySetup displays() override { return m_port.displays(); }
    bool placePresenter(const engine::PresentationDisplay& d) override { return m_port.placePresenter(d); }
    bool openAudience(const engine::PresentationDisplay& d, const Json& arguments) override
    {
        return m_port.openAudience(d, arguments);
    }
    bool moveAudience(const engine::PresentationDisplay& d) override { return m_port.moveAudience(d); }
    void closeAudience() override { m_port.closeAudience(); }
    void restorePresenter() override { m_port.restorePresenter(); }
    bool sendToAudience(const Json& message) override { return m_port.sendToAudience(message); }
    void subscribe(DisplaysListener displays, EventListener events) override
    {
        // The listeners are stored here and not handed to the port, where they would take the
        // place of the coordinator's own. A later subscribe replaces the earlier one, and empty
        // functions end it.
        m_displays = std::move(displays);
        m_events = std::move(events);
    }

    void displaysChanged(const engine::DisplaySetup& setup)
    {
        // Called through a copy, because the listener may subscribe anew while it runs and so
        // replace the function being executed.
        if (const DisplaysListener listener = m_displays)
            listener(setup);
    }
    void event(const engine::AudienceEvent& event)
    {
        if (const EventListener listener = m_events)
            listener(event);
    }

private:
    engine::PresentationWindowsPort& m_port;
    DisplaysListener m_displays;
    EventListener m_events;
};

DualScreens::DualScreens(engine::PresentationWindowsPort& port, QString stageFolder, std::function<AudienceLook()> look,
                         bool measure)
    : m_port(port), m_stageFolder(std::move(stageFolder)), m_look(std::move(look)), m_measure(measure),
      m_relay(std::make_unique<Relay>(port))
{
    // Copies a crashed show left behind; a young one may belong to a running instance.
    core::cleanStageCopies(m_stageFolder);
    core::MediaPlayFiles::clearAll(m_stageFolder);
    try {
        // The relay already exists at this point, as the callbacks use it and a port could report
        // as soon as it is subscribed to.
        m_port.subscribe(
            [this](const engine::DisplaySetup& setup) {
                // Stored before it is passed on, so a listener that asks for the known set-up
                // during the call finds the new one.
                m_displays.set(setup);
                m_relay->displaysChanged(setup);
            },
            [this](const engine::AudienceEvent& event) { m_relay->event(event); });
    } catch (...) {
        // Without change reports the set-up is what refresh finds.
    }
    (void)refresh();
}

DualScreens::~DualScreens()
{
    try {
        // Empty listeners detach the callbacks that captured this before the members they use are
        // destroyed. An exception must not leave a destructor, hence the catch.
        m_port.subscribe({}, {});
    } catch (...) {
        // A port that fails while the screens go: nothing more will be told to them.
    }
    m_displays.dispose();
}

engine::DisplaySetup DualScreens::refresh()
{
    try {
        // If displays() throws, set() is not reached and the last value is returned below.
        m_displays.set(m_port.displays());
    } catch (...) {
        // A port that fails to list the displays: the set-up stays as last known.
    }
    return m_displays.value();
}

engine::AudienceLaunchFactory DualScreens::launchBuilder(StageCopyWriter stageCopy, int slides, bool hidePointer,
                                                         ox::OxTargetPlatform platform) const
{
    // The members are copied into locals so that the [=] below captures values and not this; the
    // factory can then run without reading the coordinator.
    const QString folder = m_stageFolder;
    const std::function<AudienceLook()> look = m_look;
    const bool measure = m_measure;
    return [=](std::function<void(std::optional<engine::AudienceLaunch>)> answer) {
        if (!stageCopy) {
            answer(std::nullopt);
            return;
        }
        // The answer comes from inside the writer's callback, so a caller must not expect it
        // before the factory returns. No path and an empty path both count as failure and answer
        // with none.
        stageCopy(folder, [=](std::optional<QString> path) {
            if (!path || path->isEmpty()) {
                answer(std::nullopt);
                return;
            }
            // The look is asked for once the copy is ready, so the audience gets the language and
            // font of that moment, not those from when the factory was made.
            Json arguments = look ? look().toJson() : Json::object();
            arguments["copia"] = path->toStdString();
            arguments["slides"] = slides;
            arguments["esconderPonteiro"] = hidePointer;
            arguments["plataforma"] = platformName(platform).toStdString();
            arguments["medir"] = measure;
            arguments["substitutas"] =
                render::FontSubstitutesStore::encode(render::FontRegistry::shared().substitutes()).toStdString();
            const QString copy = *path;
            // The launch carries its own clean-up with its own copies of both paths, so it can
            // remove the files after these locals are gone.
            answer(engine::AudienceLaunch{std::move(arguments), slides, [copy, folder] {
                                              removeAudienceCopy(copy, folder);
                                          }});
        });
    };
}

std::unique_ptr<engine::DualWindowSurface>
DualScreens::surfaceFor(engine::StageClock& clock, StageCopyWriter stageCopy, bool hidePointer,
                        ox::OxTargetPlatform platform, engine::AudienceDisplayPreference preference,
                        const model::Presentation& document, engine::PresentationWindowPort& window,
                        engine::ShowTimers* timers)
{
    // Stays 0 for a document without a root. The count is fixed here, and slides added later do
    // not change what the launch reports.
    int slides = 0;
    if (const auto root = document.find<model::DocumentRoot>(model::Presentation::rootId()))
        slides = int(root->slideIds().size());
    // The surface gets the relay in place of the port, so its subscription lands there. It starts
    // from the last known displays; a caller who wants a fresh reading calls refresh() first.
    return std::make_unique<engine::DualWindowSurface>(
        *m_relay, launchBuilder(std::move(stageCopy), slides, hidePointer, platform), clock, std::move(preference),
        m_displays.value(), window, timers);
}

void DualScreens::attach(engine::DualWindowSurface& surface, engine::PresentationSession& session,
                         std::function<void(const nlohmann::ordered_json&)> onReport)
{
    // The listener holds this and the session by reference, so both must live for as long as the
    // surface can deliver events.
    surface.setEventsListener([this, &session, onReport](const engine::AudienceEvent& event) {
        using Kind = engine::AudienceEvent::Kind;
        switch (event.kind) {
        case Kind::click:
            session.click();
            break;
        case Kind::pointer:
            // Only the laser follows the audience's pointer.
            if (session.state().laser) {
                const Json& d = event.data;
                // Both numbers are required; a message lacking either, or with another type in its
                // place, moves nothing. They go on unchanged, as the fractions of the slide the
                // audience window sent.
                if (d.contains("x") && d.contains("y") && d["x"].is_number() && d["y"].is_number())
                    session.pointer(QPointF(d["x"].get<double>(), d["y"].get<double>()));
            }
            break;
        case Kind::key: {
            const Json& d = event.data;
            // A modifier that is absent or not a boolean counts as not held.
            const auto flag = [&](const char* key) { return d.contains(key) && d[key].is_boolean() && d[key].get<bool>(); };
            (void)session.key(audienceKeyEvent(d), flag("alt"), flag("primary"), flag("shift"));
            break;
        }
        case Kind::report: {
            if (!event.data.contains("dados"))
                break;
            if (onReport)
                onReport(event.data["dados"]);
            // A listener may remove itself, or another, while it hears the report.
            std::vector<int> ids;
            // The ids are copied first and looked up again one by one. If listener 1 removes
            // listener 2 before its turn, 2 is skipped and 3 still hears the report; one added
            // meanwhile waits for the next report.
            for (const auto& entry : m_reportListeners)
                ids.push_back(entry.first);
            for (int id : ids) {
                const auto it = m_reportListeners.find(id);
                if (it != m_reportListeners.end()) {
                    // The copy keeps the function alive when the listener erases its own entry
                    // during the call.
                    const auto listener = it->second;
                    listener(event.data["dados"]);
                }
            }
            break;
        }
        default:
            break;
        }
    });
}

int DualScreens::addReportListener(std::function<void(const nlohmann::ordered_json&)> listener)
{
    // The counter only goes up, so the id of a removed listener is not handed to a later one.
    const int id = m_nextReportListener++;
    m_reportListeners.emplace(id, std::move(listener));
    return id;
}

void DualScreens::removeReportListener(int id)
{
    // An id that is not registered erases nothing, so removing twice does no harm.
    m_reportListeners.erase(id);
}

} // namespace pellavo::desktop
