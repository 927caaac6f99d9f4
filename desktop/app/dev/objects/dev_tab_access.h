// What the object, table and shape command groups share: the active tab's object
// commands found anew for each call, their parameter readers, the three-frame
// settle and the way they write lengths and colours into a reply.
//
// Every reader follows the groups' rules: an absent parameter is none, a number
// that does not parse fails the command with "Invalid double", and a name outside
// its list fails with "No enum value with that name".
#pragma once

#include "desktop/app/dev/dev_params.h"
#include "desktop/app/dev/dev_commands.h"
#include "desktop/app/dev/dev_registry.h"
#include "model/base/ref.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <utility>

namespace pellavo::engine {
class EditorController;
}

namespace pellavo::model {
class ColorValue;
class Fill;
} // namespace pellavo::model

namespace pellavo::desktop {

class ObjectActions;
class PellavoWindow;
class TabEditor;

inline constexpr const char* kNoActiveTab = "sem aba ativa";
inline constexpr const char* kInvalidDouble = "Invalid double";
inline constexpr const char* kNoEnumValue = "No enum value with that name";

// A length in EMU as points.
[[nodiscard]] inline double emuToPoints(double emu)
{
    return emu / 12700.0;
}
// Points as whole EMU, halves away from zero.
[[nodiscard]] int64_t pointsToWholeEmu(double points);

// "#" and six upper-case hexadecimal digits.
[[nodiscard]] QString hexColorText(int32_t rgb);
// A cell or shape fill as the replies write it: null without one, "nenhum" for no
// paint, "#RRGGBB" or "tema:" + role for a colour, else the fill's kind
// ("GradientFill", "PictureFill").
[[nodiscard]] DevJson fillText(const model::Ref<model::Fill>& fill);
// Six hexadecimal digits with or without "#"; none for anything else.
[[nodiscard]] model::Ref<model::ColorValue> hexColorParam(const QString& text);
// "tema:" + a role name gives that theme colour (an unknown role throws), anything
// else a hexadecimal colour or none.
[[nodiscard]] model::Ref<model::ColorValue> colorParam(const QString& text);

// A decimal real number; absent is none, anything else that does not parse throws.
[[nodiscard]] std::optional<double> devNumber(const DevParams& p, const char* key);
// A decimal integer; absent or unparsable gives the fallback (devParam, devFlag and
// the other readers are in dev_params.h).
[[nodiscard]] int devInteger(const DevParams& p, const char* key, int fallback);
// The change name of the step undo would revert, or null.
[[nodiscard]] DevJson undoNameOf(engine::EditorController& controller);
[[nodiscard]] DevJson redoNameOf(engine::EditorController& controller);

// Adds a group's commands in the order given; false when a name was taken.
template <class Group>
bool registerMethods(DevRegistry& registry, Group* group,
                     std::initializer_list<std::pair<const char*, model::Future<DevJson> (Group::*)(const DevParams&)>> table)
{
    bool all = true;
    for (const auto& [name, method] : table)
        all = registry.add(QString::fromLatin1(name), [group, method](const DevParams& p) { return (group->*method)(p); })
            && all;
    return all;
}

// The active tab and its object commands, looked up when asked.
class DevTabAccess {
public:
    struct Services {
        // The main window's view; none once it is gone.
        std::function<PellavoWindow*()> windowState;
        // Frames and delays; the window's own when left empty.
        DevFrameWaits waits;
    };

    DevTabAccess(Services services, QObject* owner);

    [[nodiscard]] PellavoWindow* window() const;
    // The active tab's ready body; none on the start view or while it loads.
    [[nodiscard]] TabEditor* activeTab() const;
    // Its object commands; none without an active tab.
    [[nodiscard]] ObjectActions* activeActions() const;
    // n frames, each wait given up after 500 ms.
    [[nodiscard]] model::Future<void> waitFrames(int n);

    [[nodiscard]] static DevJson noActiveTab() { return {{"error", kNoActiveTab}}; }

private:
    Services m_s;
    QObject* m_owner;
};

} // namespace pellavo::desktop
