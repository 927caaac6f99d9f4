#include "desktop/features/shapes_images/shapes_images_commands.h"

#include "core/format/shape_gallery.h"
#include "core/l10n/model_labels.h"
#include "desktop/features/properties/object_actions.h"
#include "desktop/l10n/generated/app_localizations.h"
#include "desktop/shared/app_texts.h"
#include "engine/editor/editor_controller.h"

namespace pellavo::desktop::ShapesImagesCommands {

std::vector<ux::UxMenuEntry> maskEntries(const QWidget* context, ObjectActions& actions)
{
    ObjectActions* target = &actions;
    return maskEntries(context, [target](const std::optional<QString>& preset) { target->setMask(preset); });
}

std::vector<ux::UxMenuEntry> maskEntries(const QWidget* context,
                                         const std::function<void(const std::optional<QString>&)>& apply)
{
    const auto t = appTextsOf(context);
    const auto core = coreTextsOf(context);
    std::vector<ux::UxMenuEntry> out;
    out.push_back(ux::UxMenuItem{.label = t->cropShapeNone(), .onSelected = [apply] { apply(std::nullopt); }});
    out.push_back(ux::UxMenuDivider{});
    for (const auto& shape : core::ShapeGallery::swappable()) {
        if (shape.preset == QLatin1String("rect"))
            continue;
        const QString preset = shape.preset;
        out.push_back(ux::UxMenuItem{.label = core::presetShapeName(*core, preset),
                                     .onSelected = [apply, preset] { apply(preset); }});
    }
    return out;
}

void superscript(ObjectActions& actions)
{
    actions.toggleBaseline(ObjectActions::kSuperscript);
}

void subscript(ObjectActions& actions)
{
    actions.toggleBaseline(ObjectActions::kSubscript);
}

void freeformPolygon(ObjectActions& actions)
{
    actions.startFreeform(false);
}

void freeformCurve(ObjectActions& actions)
{
    actions.startFreeform(true);
}

void insertIcon(ObjectActions& actions)
{
    actions.controller().pickAndInsertIcon();
}

} // namespace pellavo::desktop::ShapesImagesCommands
