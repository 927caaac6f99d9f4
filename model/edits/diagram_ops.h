// Diagrams applied to a document.
//
// A diagram's children are ordinary shapes and straight connectors generated from
// its source by DiagramLayout; each child names the diagram as parent, the
// diagram's child list holds them in part order, and its child extent is always
// (0, 0, frame width, frame height), so frame-sized parts land one to one on the
// frame. Regenerating reuses child ids in part order (boxes take existing shapes,
// lines existing connectors, each in child-list order), so animations and glued
// connectors survive edits of text, kind or colours.
#pragma once

#include "model/diagram/diagram_options.h"
#include "model/document/change.h"
#include "model/document/presentation.h"
#include "model/edits/diagram_layout.h"

#include <QSet>
#include <QString>

#include <optional>
#include <vector>

namespace pellavo::model {

class ConnectorObject;
class EmuFrame;
class RandomIdSource;
class ShapeObject;
class SlideObject;
class ThemeColor;

// What editDiagram did. A refusal (no such object, not a diagram, a kind that
// cannot be laid out) is told apart from an edit that would change nothing.
enum class DiagramEditStatus : uint8_t { changed, unchanged, missing, notADiagram, unknownKind };

[[nodiscard]] QString toString(DiagramEditStatus status); // "DiagramEditStatus.changed"

struct DiagramEdit {
    DiagramEditStatus status = DiagramEditStatus::unchanged;
    std::optional<Change> change; // set exactly when status is changed

    [[nodiscard]] bool refused() const
    {
        return status != DiagramEditStatus::changed && status != DiagramEditStatus::unchanged;
    }
};

struct DiagramOps {
    // The colour setting of a diagram: the "colors" option when it is one of
    // diagramColorSettings(), else "accent1" (missing, empty or unknown values alike).
    [[nodiscard]] static QString colorsOption(const DiagramOptions& options);

    // "accent2".."accent6" give those roles; any other name accent1. No adjustments.
    [[nodiscard]] static Ref<ThemeColor> themeColorOf(const QString& colorName);

    // The shape of a laid-out box: rounded frame (negative sizes raised to 0), the
    // box colour as fill, a white outline only for filled boxes with a title, and
    // for a title a centred, shrink-to-fit body of the title and details.
    [[nodiscard]] static Ref<ShapeObject> shapeFor(const DiagramBox& box, const QString& id, const QString& parentId);
    // The straight, unglued connector of a laid-out line; a line drawn right to left
    // or upwards becomes a flipped frame at the smaller coordinate.
    [[nodiscard]] static Ref<ConnectorObject> connectorFor(const DiagramLine& line, const QString& id,
                                                           const QString& parentId);

    // Regenerates the diagram's children from a new source, as one change named
    // editDiagram. Throws ModelLimitException for a tree beyond DiagramLimits and
    // when the owner would exceed "objectsPerSlide". Reused children that come out
    // equal produce no operation.
    [[nodiscard]] static DiagramEdit editDiagram(const Presentation& presentation, const QString& diagramId,
                                                 RandomIdSource& ids, const DiagramItems& items,
                                                 const QString& kind, const DiagramOptions& options);

    // The document as it would look after the edit, with ids drawn from a source
    // seeded with 26 (the same input gives the same preview). Failures of the
    // model's own exception kinds give the unchanged document.
    [[nodiscard]] static Presentation preview(const Presentation& presentation, const QString& diagramId,
                                              const DiagramItems& items, const QString& kind,
                                              const DiagramOptions& options);

    // The objects of a new diagram: the diagram first, then its generated children
    // in part order, with options {"colors": "accent1"}. Throws ModelLimitException
    // for a tree beyond DiagramLimits. The caller makes the "create" change.
    [[nodiscard]] static std::vector<Ref<SlideObject>> createDiagram(const Presentation& presentation,
                                                                     const QString& diagramId,
                                                                     const QString& parentId, const EmuFrame& frame,
                                                                     const QString& kind, const DiagramItems& items,
                                                                     RandomIdSource& ids, const QString& name);

    // Whether the object can be turned into plain shapes: it exists, is not locked,
    // and is a diagram or a kept object with a fallback picture.
    [[nodiscard]] static bool isEditable(const Presentation& presentation, const QString& objectId);

    // A diagram becomes a group of copies of its children; a kept object with a
    // fallback becomes that picture. Effects and glued connector ends follow the
    // copies. None when the object is neither.
    [[nodiscard]] static std::optional<Change> convertToShapes(const Presentation& presentation,
                                                               const QString& objectId, RandomIdSource& ids,
                                                               const QString& newId);

    // What removing objects from an owner (slide, layout, master) requires besides
    // the deletions: the slide timeline without effects on removed objects, and
    // connectors glued to removed objects unglued at that end.
    [[nodiscard]] static std::vector<EntityOp> detachRemoved(const Presentation& presentation, const EntityRef& owner,
                                                             const QSet<QString>& removedIds);
};

} // namespace pellavo::model
