/*
 * Turns the scene into the list of labelled, selectable nodes that accessibility exposes, and
 * turns actions on those nodes back into controller calls. nodes() picks the visible children of
 * the current selection scope, then joins objectInfo() for the wording with viewRect() for the
 * place. Each node keeps its object id and scope, and tap() and longPress() need just these to act
 * later. Nothing is cached here: each call reads the controller's scene anew.
 */
#include "engine/semantics/editor_semantics.h"

#include "engine/editor/editor_controller.h"
#include "engine/editor/scene/editor_scene.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/objects/shape_object.h"
#include "model/resolve/resolved_object.h"
#include "model/style/fill.h"
#include "model/text/text_body.h"

namespace pellavo::engine {

namespace {

bool paintsNothing(const model::Ref<model::Fill>& fill)
{
    // A missing fill counts the same as an explicit noFill.
    return !fill || fill->kind() == model::Fill::Kind::noFill;
}

} // namespace

std::optional<EditorObjectInfo> EditorSemantics::objectInfo(const EditorScene& scene, const QString& id,
                                                            int position, int count)
{
    const model::Ref<SceneObject> sceneObject = scene.objectFor(id);
    if (!sceneObject)
        return std::nullopt;
    const model::SlideObject& object = *sceneObject->object();
    const model::Ref<model::TextBody> body = object.text();
    EditorObjectInfo info;
    info.type = object.type();
    if (body) {
        QString text = body->plainText();
        // Line breaks become spaces before trimming, so leading and trailing ones vanish too:
        // "\nHello\nWorld\n" gives "Hello World". Truncating last means the limit is not spent on
        // outer blanks.
        text.replace(QLatin1Char('\n'), QLatin1Char(' '));
        text = text.trimmed();
        if (text.size() > kTextLength)
            text.truncate(kTextLength);
        info.text = text;
    }
    if (body && object.type() == model::ObjectType::shape) {
        const model::ResolvedAppearance& look = sceneObject->resolved()->appearance;
        // A shape with text counts as a text box when neither its inside nor its outline shows. No
        // fill with a line of width 0 qualifies, even if the line has a colour; the same shape
        // with a visible line of width 1 does not.
        info.textBox = paintsNothing(look.fill) && (paintsNothing(look.lineFill) || look.lineWidth <= 0);
    }
    info.name = object.base().name;
    info.altText = object.base().altText;
    info.position = position;
    info.count = count;
    info.locked = object.base().locked;
    if (object.base().placeholder)
        info.placeholder = object.base().placeholder->role;
    return info;
}

std::optional<QRectF> EditorSemantics::viewRect(EditorController& controller, const QString& id)
{
    const std::shared_ptr<const EditorScene> scene = controller.scene();
    const model::Ref<SceneObject> object = scene->objectFor(id);
    if (!object)
        return std::nullopt;
    // The controller's bounds come first; the scene's own are the fallback when it has none for
    // this id.
    const model::Box box = controller.boundsOf({id}).value_or(object->bounds());
    const model::Vec2 a = controller.viewport().toView(box.topLeft());
    const model::Vec2 b = controller.viewport().toView(box.bottomRight());
    return QRectF(QPointF(a.x, a.y), QPointF(b.x, b.y));
}

std::vector<EditorSemanticsNode> EditorSemantics::nodes(EditorController& controller, const EditorLabels& labels,
                                                        Qt::LayoutDirection direction)
{
    std::vector<EditorSemanticsNode> nodes;
    const std::shared_ptr<const EditorScene> scene = controller.scene();
    if (!scene->container())
        return nodes;
    const EditorSelection& selection = controller.selection().value();
    // Candidates are collected before any node is made because each label needs the final count.
    // With three children of which the second is decorative, the others are announced as 1 of 2
    // and 2 of 2.
    QStringList candidates;
    for (const QString& id : scene->visibleChildIds(selection.scopeId)) {
        const model::Ref<SceneObject> object = scene->objectFor(id);
        if (object && !object->object()->base().decorative)
            candidates.push_back(id);
    }
    std::optional<QString> tapHint = labels.tapHint();
    std::optional<QString> longPressHint = labels.longPressHint();
    const int n = int(candidates.size());
    for (int j = 0; j < n; ++j) {
        const QString& id = candidates[j];
        const std::optional<EditorObjectInfo> info = objectInfo(*scene, id, j + 1, n);
        const std::optional<QRectF> rect = viewRect(controller, id);
        // A skipped object leaves a gap: the nodes after it keep their position and sortKey, and
        // the count is not lowered.
        if (!info || !rect)
            continue;
        EditorSemanticsNode node;
        node.key = QStringLiteral("editor-object-") + id;
        node.objectId = id;
        node.scopeId = selection.scopeId;
        node.rect = rect->adjusted(-1, -1, 1, 1);
        node.selected = selection.ids.contains(id);
        node.label = labels.objectDescription(*info);
        node.tapHint = tapHint;
        node.longPressHint = longPressHint;
        node.sortKey = j;
        node.direction = direction;
        nodes.push_back(std::move(node));
    }
    return nodes;
}

QString EditorSemantics::canvasLabel(EditorController& controller, const EditorLabels& labels)
{
    const std::shared_ptr<const EditorScene> scene = controller.scene();
    QString name;
    int count = 0;
    if (scene->container()) {
        // Counted without a scope, so entering a group does not change the number. Decorative
        // objects are included here, unlike in nodes().
        count = int(scene->visibleChildIds(std::nullopt).size());
        if (const auto slide = model::entityCast<model::Slide>(scene->container())) {
            name = slide->name();
            if (name.isEmpty()) {
                // Zero means not found and leaves the name empty. Otherwise the number is the
                // slide's place counted from 1, so an unnamed slide at index 2 becomes "Slide 3".
                int number = 0;
                try {
                    const auto slides = scene->presentation().slides();
                    for (size_t i = 0; i < slides.size(); ++i)
                        if (slides[i]->id() == slide->id())
                            number = int(i) + 1;
                } catch (const std::exception&) {
                    // A deck without a root still shows its slide, unnumbered.
                }
                if (number > 0)
                    name = QStringLiteral("Slide %1").arg(number);
            }
        }
    }
    return labels.canvasLabel(name, count);
}

void EditorSemantics::tap(EditorController& controller, const EditorSemanticsNode& node)
{
    // Uses the scope stored when the node was built, not the controller's current one, and the
    // selection is given this one id.
    controller.select({node.objectId}, node.scopeId);
}

void EditorSemantics::longPress(EditorController& controller, const EditorSemanticsNode& node)
{
    // The selection must come first: enterGroup() is given no id, so the object has to be selected
    // by then.
    controller.select({node.objectId}, node.scopeId);
    controller.enterGroup();
}

} // namespace pellavo::engine
