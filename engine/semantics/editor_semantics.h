// What assistive technology learns of the painted slide canvas: one node per
// visible, non-decorative object of the current selection scope, over its rectangle
// on screen, with a spoken description, its selected state, a button role, and two
// actions (press selects it, long press selects and enters it). The editor area
// rebuilds the nodes on its semantics revision, which never moves during a gesture.
#pragma once

#include "engine/editor/view/editor_labels.h"

#include <QRectF>
#include <QString>

#include <optional>
#include <vector>

class QWidget;

namespace pellavo::engine {

class EditorController;
class EditorScene;

struct EditorSemanticsNode {
    QString key;       // "editor-object-" and the object id
    QString objectId;
    std::optional<QString> scopeId; // the scope the actions select in
    QRectF rect;       // view pixels, grown by 1 on every side
    bool selected = false;
    bool button = true;
    QString label;
    std::optional<QString> tapHint;
    std::optional<QString> longPressHint;
    int sortKey = 0;
    Qt::LayoutDirection direction = Qt::LeftToRight;

    bool operator==(const EditorSemanticsNode&) const = default;
};

class EditorSemantics {
public:
    static constexpr int kTextLength = 60;

    [[nodiscard]] static std::vector<EditorSemanticsNode> nodes(EditorController& controller,
                                                                const EditorLabels& labels,
                                                                Qt::LayoutDirection direction = Qt::LeftToRight);
    // None when the id has no scene object.
    [[nodiscard]] static std::optional<EditorObjectInfo> objectInfo(const EditorScene& scene, const QString& id,
                                                                    int position, int count);
    [[nodiscard]] static std::optional<QRectF> viewRect(EditorController& controller, const QString& id);
    // The canvas's own label: the shown slide's name (empty for layouts, masters and
    // no slide) and the number of its visible top-level objects.
    [[nodiscard]] static QString canvasLabel(EditorController& controller, const EditorLabels& labels);

    // The node's actions.
    static void tap(EditorController& controller, const EditorSemanticsNode& node);
    static void longPress(EditorController& controller, const EditorSemanticsNode& node);
};

// Makes the editor area's widgets known to the platform's accessibility bridge as a
// canvas with one child per object node; idempotent.
void installEditorAccessibility();

} // namespace pellavo::engine
