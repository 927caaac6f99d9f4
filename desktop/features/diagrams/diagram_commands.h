// The diagram commands: insert a diagram of a kind (70 % by 60 % of the slide,
// centred, with starter items) and open its editor, record the editor's result as
// one "editDiagram" step, the notice for a diagram of a kind the editor cannot lay
// out, and "Convert to shapes".
#pragma once

#include "model/base/future.h"
#include "model/diagram/diagram_item.h"
#include "model/diagram/diagram_options.h"

#include <QString>

#include <memory>
#include <optional>

class QWidget;

namespace pellavo::core {
class PellavoCoreLocalizations;
}

namespace pellavo::engine {
class EditorController;
}

namespace pellavo::ox {
enum class OxIcons : uint16_t;
}

namespace pellavo::render {
class SlideRenderer;
}

namespace pellavo::desktop {

// "List" … "Timeline" for the known kinds, "SmartArt" for any other.
[[nodiscard]] QString diagramKindLabel(const core::PellavoCoreLocalizations& texts, const QString& kind);
[[nodiscard]] ox::OxIcons diagramKindIcon(const QString& kind);
// "Accent 1" … "Accent 6", "Colorful".
[[nodiscard]] QString diagramColorsLabel(const core::PellavoCoreLocalizations& texts, const QString& colors);

class DiagramCommands {
public:
    // The new diagram's id, selected; none without a current slide, on a full
    // slide or past a model limit.
    [[nodiscard]] static std::optional<QString> insertIntoEditor(engine::EditorController& editor,
                                                                 const core::PellavoCoreLocalizations& texts,
                                                                 const QString& kind);
    // Records the edit as one step selecting the diagram; false when it changes
    // nothing or the diagram cannot take it. Throws ModelLimitException.
    static bool applyEdit(engine::EditorController& editor, const QString& diagramId,
                          const model::DiagramItems& items, const QString& kind, const model::DiagramOptions& options);
    // Shows "Edit diagram"; true only when Apply recorded a change.
    [[nodiscard]] static model::Future<bool> openEditor(QWidget* context, engine::EditorController& editor,
                                                        render::SlideRenderer& renderer, const QString& diagramId);
    // The editor for a known kind, else the notice that offers the conversion.
    [[nodiscard]] static model::Future<bool> editDiagram(QWidget* context, engine::EditorController& editor,
                                                         render::SlideRenderer& renderer, const QString& diagramId);
    // True when the user converted the object from the notice.
    [[nodiscard]] static model::Future<bool> showSmartArtNotice(QWidget* context, engine::EditorController& editor,
                                                                const QString& objectId);
    // The group (or picture) that replaced the object, selected; none when the
    // object cannot be converted.
    static std::optional<QString> convertToShapes(engine::EditorController& editor, const QString& objectId);
    // Whether the context menu offers "Edit diagram…" for the object.
    [[nodiscard]] static bool canEdit(engine::EditorController& editor, const QString& objectId);

    // Inserts, then waits for the editor on the new diagram; its id, or none.
    [[nodiscard]] static model::Future<std::optional<QString>>
    insertDiagram(QWidget* context, std::shared_ptr<engine::EditorController> editor,
                  render::SlideRenderer& renderer, const QString& kind);
};

} // namespace pellavo::desktop
