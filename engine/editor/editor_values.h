// The values the slide editor publishes through its notifiers, and the overlay of
// transient marks drawn over the slide.
//
// Every value has equality over all its fields: a notifier wakes its listeners only
// for a value that differs, so the chrome rebuilds on real changes alone.
#pragma once

#include "engine/editor/notifier.h"
#include "engine/editor/shape_tools/shape_edit_marks.h"
#include "engine/input/gesture_intents.h"
#include "engine/input/pointer_kind.h"
#include "engine/viewport/ruler_ticks.h"
#include "model/document/change.h"
#include "model/geometry/box.h"
#include "model/geometry/vec2.h"
#include "model/objects/slide_object.h"
#include "model/snapping/snap_targets.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace pellavo::model {
struct SlideGuide;
}

namespace pellavo::engine {

struct ObjectFragment;

// The selected objects, in selection order, and the group they were selected in
// (none at the slide's top level). All ids are children of that scope.
struct EditorSelection {
    std::optional<QString> scopeId;
    QStringList ids;

    [[nodiscard]] bool contains(const QString& id) const { return ids.contains(id); }
    [[nodiscard]] bool isNotEmpty() const { return !ids.isEmpty(); }
    // The only id when exactly one is selected.
    [[nodiscard]] std::optional<QString> single() const;
    bool operator==(const EditorSelection&) const = default;
    // "EditorSelection(em g1: a, b)" inside a group, "EditorSelection(a, b)" outside.
    [[nodiscard]] QString toString() const;
};

// Derived facts about the selection that enable commands.
struct SelectionSummary {
    int count = 0; // selected ids found in the scene
    std::set<model::ObjectType> types;
    bool inGroup = false;
    bool anyLocked = false;
    bool allLocked = false; // at least one, and every one locked
    bool multiple = false;
    bool hasGroup = false;
    bool anyUnlocked = false;
    bool threeUnlocked = false; // distribution needs three
    bool singleShape = false;

    bool operator==(const SelectionSummary&) const = default;
};

// The labels of the step undo would take back and of the step redo would apply.
struct EditorHistory {
    std::optional<model::ChangeName> undo;
    std::optional<model::ChangeName> redo;

    bool operator==(const EditorHistory&) const = default;
};

// Rulers, grid, snapping and guides of the editor view.
struct EditorViewOptions {
    static constexpr int64_t kMinGridSpacing = 36000;   // 1 mm
    static constexpr int64_t kMaxGridSpacing = 3600000; // 100 mm

    bool rulers = false;
    RulerUnit rulerUnit = RulerUnit::centimeters;
    bool grid = false;
    int64_t gridSpacing = 180000; // also the nudge step while snapping to the grid
    bool snapToGuides = true;     // objects, the slide and the guides
    bool snapToGrid = false;
    bool userGuides = true;
    bool alignToSlide = false;

    struct Changes {
        std::optional<bool> alignToSlide{};
        std::optional<bool> grid{};
        std::optional<int64_t> gridSpacing{};
        std::optional<RulerUnit> rulerUnit{};
        std::optional<bool> rulers{};
        std::optional<bool> snapToGrid{};
        std::optional<bool> snapToGuides{};
        std::optional<bool> userGuides{};
    };
    // A copy with the given fields replaced; the grid spacing always ends up within
    // 36000 .. 3600000 EMU.
    [[nodiscard]] EditorViewOptions copyWith(const Changes& changes) const;

    bool operator==(const EditorViewOptions&) const = default;
};

// The document's ruler guides split by orientation, in document order.
struct EditorGuides {
    std::vector<int64_t> vertical;   // x positions
    std::vector<int64_t> horizontal; // y positions

    [[nodiscard]] static EditorGuides of(const std::vector<model::SlideGuide>& guides);
    [[nodiscard]] bool isEmpty() const { return vertical.empty() && horizontal.empty(); }
    bool operator==(const EditorGuides&) const = default;
};

// A pointer position as tools receive it: view pixels relative to the editor area,
// with the pointer's kind and what the held modifiers mean.
struct ToolPoint {
    double x = 0;
    double y = 0;
    PointerKind kind = PointerKind::mouse;
    GestureIntents intents{};

    bool operator==(const ToolPoint&) const = default;
};

// Where the user asked for the object context menu, and what was selected then.
struct EditorContextMenuRequest {
    double x = 0;
    double y = 0;
    QStringList ids;

    bool operator==(const EditorContextMenuRequest&) const = default;
};

enum class EditorActivationKind : uint8_t { text, table, chart, diagram, media, crop };

// An object offered for inner editing (its text, table, chart, diagram, media or
// picture crop), at a slide point or without one.
struct EditorActivation {
    QString objectId;
    EditorActivationKind kind = EditorActivationKind::text;
    std::optional<model::Vec2> at;

    bool operator==(const EditorActivation&) const = default;
};

// Copied objects, shared by the editors of one window so that a copy in one tab
// pastes in another.
class EditorFragmentStore {
public:
    std::shared_ptr<const ObjectFragment> current;
    int counter = 0;

    // "pellavo-fragment-<store identity in hex>-<counter after raising it>".
    [[nodiscard]] QString nextFragmentId();
};

// A snap outcome as the overlay shows it: offsets are what the moving box needs,
// the lines and marks what to draw. Empty when there is nothing to draw.
[[nodiscard]] bool isEmptySnap(const model::SnapResult& result);
[[nodiscard]] bool sameSnap(const model::SnapResult& a, const model::SnapResult& b);

// Transient marks over the slide. Each setter notifies only when its mark changes.
class EditorOverlay : public ChangeListeners {
public:
    [[nodiscard]] const std::optional<QString>& marked() const { return m_marked; }
    [[nodiscard]] const std::optional<model::Box>& marquee() const { return m_marquee; }
    [[nodiscard]] const QStringList& marqueeHits() const { return m_marqueeHits; }
    [[nodiscard]] const model::SnapResult& snap() const { return m_snap; }
    [[nodiscard]] std::optional<double> rotation() const { return m_rotation; }
    [[nodiscard]] const std::optional<model::Vec2>& site() const { return m_site; }
    [[nodiscard]] const std::optional<std::vector<model::Vec2>>& cropMarks() const { return m_cropMarks; }
    // The vertices and drawing of the edit-points and freeform tools.
    [[nodiscard]] const std::optional<ShapeEditMarks>& editMarks() const { return m_editMarks; }
    // The outlines of the selected table cells and the divider being dragged.
    [[nodiscard]] const std::optional<std::vector<std::vector<model::Vec2>>>& cellMarks() const { return m_cellMarks; }
    [[nodiscard]] const std::optional<std::pair<model::Vec2, model::Vec2>>& tableMark() const { return m_tableMark; }

    void mark(const std::optional<QString>& id);
    void setMarquee(const std::optional<model::Box>& box, const QStringList& hits);
    // Nothing happens when both the new and the current result have nothing to draw.
    void setSnap(const model::SnapResult& result);
    void setRotation(std::optional<double> degrees);
    void setSite(const std::optional<model::Vec2>& site);
    void setCropMarks(const std::optional<std::vector<model::Vec2>>& marks);
    void setEditMarks(const std::optional<ShapeEditMarks>& marks);
    void setCellMarks(const std::optional<std::vector<std::vector<model::Vec2>>>& marks);
    void setTableMark(const std::optional<std::pair<model::Vec2, model::Vec2>>& line);
    // Ends the marks of a gesture (marquee, its hits, snap, rotation, site) with one
    // notification; nothing when none is shown. The marked object and the tool marks
    // are their owners' to clear.
    void clear();

private:
    std::optional<QString> m_marked;
    std::optional<model::Box> m_marquee;
    QStringList m_marqueeHits;
    model::SnapResult m_snap;
    std::optional<double> m_rotation;
    std::optional<model::Vec2> m_site;
    std::optional<std::vector<model::Vec2>> m_cropMarks;
    std::optional<ShapeEditMarks> m_editMarks;
    std::optional<std::vector<std::vector<model::Vec2>>> m_cellMarks;
    std::optional<std::pair<model::Vec2, model::Vec2>> m_tableMark;
};

} // namespace pellavo::engine
