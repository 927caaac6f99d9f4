// The theme commands of a proof run: the new-presentation gallery, the theme and
// background dialogs, library themes, slide backgrounds, layouts, new slides, the
// current slide and placeholder texts of the active document. They act through
// the window's theme commands and the active tab's slide panel, and most answer
// the gallery state so that one reply shows what the command did.
#pragma once

#include "desktop/app/dev/dev_commands.h"
#include "desktop/app/dev/dev_registry.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pellavo::core {
class AppThemes;
}

namespace pellavo::model {
class Layout;
class Presentation;
} // namespace pellavo::model

namespace pellavo::desktop {

class PellavoWindow;
class ThemeActions;

class ThemeDevCommands : public QObject {
    Q_OBJECT
public:
    struct Services {
        // The main window's view, found anew for each call; none once it is gone.
        std::function<PellavoWindow*()> windowState;
        // The theme library new presentations come from; none when it did not load.
        std::shared_ptr<const core::AppThemes> themes;
        // Frames and delays; the window's own when left empty.
        DevFrameWaits waits;
    };

    explicit ThemeDevCommands(Services services, QObject* parent = nullptr);

    // The ten commands, in their fixed order; false when a name was taken.
    bool registerInto(DevRegistry& registry);

    // {"aberta": false} without an active document; else the current slide, the
    // newest undo step and the deck summary.
    [[nodiscard]] DevJson galleryState() const;
    // "tema", "temaNome", "mestres", "slides".
    [[nodiscard]] static DevJson deckSummary(const model::Presentation& deck);
    // The layouts of the master that owns the current slide's layout, in order.
    [[nodiscard]] std::vector<std::shared_ptr<const model::Layout>> layoutsOfCurrentMaster() const;

    model::Future<DevJson> gallery(const DevParams& p);
    model::Future<DevJson> dialog(const DevParams& p);
    model::Future<DevJson> closeDialog(const DevParams& p);
    model::Future<DevJson> slide(const DevParams& p);
    model::Future<DevJson> layout(const DevParams& p);
    model::Future<DevJson> theme(const DevParams& p);
    model::Future<DevJson> background(const DevParams& p);
    model::Future<DevJson> newSlide(const DevParams& p);
    model::Future<DevJson> placeholderText(const DevParams& p);
    model::Future<DevJson> themes(const DevParams& p);

private:
    [[nodiscard]] PellavoWindow* window() const;
    [[nodiscard]] ThemeActions* actions() const;
    // The first layout of the current master with that role name; none without a role.
    [[nodiscard]] std::shared_ptr<const model::Layout> layoutWithRole(const std::optional<QString>& role) const;
    [[nodiscard]] model::Future<DevJson> after(int frames, std::function<DevJson()> answer);
    [[nodiscard]] model::Future<DevJson> withState(int frames, DevJson own);

    Services m_s;
};

} // namespace pellavo::desktop
