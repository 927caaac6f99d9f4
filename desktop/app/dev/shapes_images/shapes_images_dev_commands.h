// The shape and picture commands of a proof run: the freeform and point-editing
// tools, icons of the built-in set, picture adjustments and masks, and raised or
// lowered text, each through the active tab's ObjectActions and the formatters
// the picture section and the menus use. Every command answers the shapes state
// three frames after it acted.
#pragma once

#include "desktop/app/dev/objects/dev_tab_access.h"

#include <QObject>

#include <functional>

namespace pellavo::model {
class ShapeGeometry;
}

namespace pellavo::desktop {

class ObjectActions;

class ShapesImagesDevCommands : public QObject {
    Q_OBJECT
public:
    using Services = DevTabAccess::Services;

    explicit ShapesImagesDevCommands(Services services, QObject* parent = nullptr);

    // "formasAvancadas" to "script", in their fixed order; false when a name was taken.
    bool registerInto(DevRegistry& registry);

    [[nodiscard]] static DevJson shapesState(ObjectActions& actions);
    // Null for none; {"catalogo", "ajustes"} for a preset, {"livre", "fechada"} for a
    // drawn path, else the geometry's kind.
    [[nodiscard]] static DevJson geometry(const model::ShapeGeometry* geometry);

    model::Future<DevJson> advancedShapes(const DevParams& p);
    model::Future<DevJson> freeform(const DevParams& p);
    model::Future<DevJson> editPoints(const DevParams& p);
    model::Future<DevJson> insertIcon(const DevParams& p);
    model::Future<DevJson> adjustImage(const DevParams& p);
    model::Future<DevJson> script(const DevParams& p);

private:
    using Body = std::function<model::Future<void>(ObjectActions& actions, const DevParams& p)>;
    // The common frame of every command: no active tab refuses; else the body runs,
    // three frames pass and the shapes state answers.
    [[nodiscard]] model::Future<DevJson> withActions(const DevParams& p, const Body& body);
    // The built-in icon set once it has loaded.
    [[nodiscard]] model::Future<void> iconsLoaded();

    DevTabAccess m_tabs;
};

} // namespace pellavo::desktop
