// The edits of the master view on layouts and masters: showing the master's
// objects, renaming, inserting placeholders, creating, duplicating and deleting
// layouts. Each reads one revision and returns one change (or none when nothing
// would change); the master view applies it as one undo step.
#pragma once

#include "model/base/ref.h"
#include "model/document/change.h"
#include "model/entity/ids.h"
#include "model/geometry/emu_frame.h"
#include "model/objects/placeholder.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace pellavo::model {
class Master;
class Presentation;
class RandomIdSource;
class ShapeObject;
struct SlideSize;
} // namespace pellavo::model

namespace pellavo::core {

// A name or footer text typed by the user: runs of control characters and line or
// paragraph separators become one space, white space is trimmed at both ends, and
// past 255 UTF-16 units the rest is cut (and the end trimmed again).
[[nodiscard]] QString cleanName(const QString& text);

class MasterOps {
public:
    // "editLayout"; none when the layout already shows (or hides) them.
    [[nodiscard]] static std::optional<model::Change> setShowMasterObjects(const model::Presentation& presentation,
                                                                           const QString& layoutId, bool show);
    // "editLayout"; none for a name that cleans to empty or to the current name.
    [[nodiscard]] static std::optional<model::Change> renameLayout(const model::Presentation& presentation,
                                                                   const QString& layoutId, const QString& name);

    // What the insert-placeholder menu offers for a layout or a master: a family
    // already present is not offered again, except body on a layout; a master never
    // takes a picture placeholder. Empty for anything else.
    [[nodiscard]] static std::vector<model::PlaceholderRole> insertableRoles(const model::Presentation& presentation,
                                                                             const QString& containerId);
    // The change ("create") and the new shape's id; none for a role not insertable.
    // A body-family placeholder takes the next free index.
    [[nodiscard]] static std::optional<std::pair<model::Change, QString>> insertPlaceholder(
        const model::Presentation& presentation, const QString& containerId, model::PlaceholderRole role,
        model::RandomIdSource& ids);
    // A new empty placeholder under parentId: the frame and body properties of
    // master's first placeholder of the role's family, else the default frame.
    [[nodiscard]] static model::Ref<model::ShapeObject> placeholderShape(const model::Presentation& presentation,
                                                                         const QString& parentId,
                                                                         model::PlaceholderRole role, int index,
                                                                         model::RandomIdSource& ids,
                                                                         const model::IdTakenTest& taken,
                                                                         const model::Master* master);
    [[nodiscard]] static model::EmuFrame defaultPlaceholderFrame(const model::SlideSize& slideSize,
                                                                 model::PlaceholderRole role);

    [[nodiscard]] static bool canDeleteLayout(const model::Presentation& presentation, const QString& layoutId);
    [[nodiscard]] static int slidesUsing(const model::Presentation& presentation, const QString& layoutId);
    // The layout that takes over the slides of a deleted one: the first other layout
    // of the same role (not for `other`), else the first titleContent, else the first.
    [[nodiscard]] static std::optional<QString> replacementFor(const model::Presentation& presentation,
                                                               const QString& layoutId);
    // "deleteLayout": its slides moved to the replacement, the layout and its objects
    // gone. None when it cannot be deleted.
    [[nodiscard]] static std::optional<model::Change> deleteLayout(const model::Presentation& presentation,
                                                                   const QString& layoutId,
                                                                   model::RandomIdSource& ids);
    // "createLayout": a layout of role `other` with a title and a body placeholder,
    // after afterLayoutId (the end without it). Throws ModelLimitException
    // ("layoutsPerMaster") past 100 layouts.
    [[nodiscard]] static std::pair<model::Change, QString> createLayout(const model::Presentation& presentation,
                                                                        const QString& masterId,
                                                                        const std::optional<QString>& afterLayoutId,
                                                                        model::RandomIdSource& ids,
                                                                        const QString& name);
    // "createLayout": a copy of the layout right after it, role `other`, its objects
    // under fresh ids. Throws as createLayout.
    [[nodiscard]] static std::pair<model::Change, QString> duplicateLayout(const model::Presentation& presentation,
                                                                           const QString& layoutId,
                                                                           model::RandomIdSource& ids,
                                                                           const QString& name);

    [[nodiscard]] static QStringList insertLayoutId(const QStringList& layoutIds, const QString& newId,
                                                    const std::optional<QString>& afterId);
    static void checkLayoutLimit(const model::Master& master);
};

} // namespace pellavo::core
