/*
 * Builds the overlay that marks placeholders while editing: dashed outlines when the container is
 * not a slide, and faded prompts in placeholders without text. editorDrawList first notes the
 * bounds and visibility of the container's direct children, then walks them again in the same
 * order to emit ops, because a prompt depends on what is stacked above it. Object geometry is in
 * EMU while the ops are in points, so positions and text box sizes are converted on the way.
 */
#include "engine/editor/view/editor_draw_list.h"

#include "engine/editor/editor_viewport.h"
#include "engine/editor/scene/editor_scene.h"
#include "engine/editor/view/editor_labels.h"
#include "model/document/slide.h"
#include "model/geometry/path_data.h"
#include "model/objects/shape_object.h"
#include "model/resolve/resolved_body.h"
#include "model/resolve/resolved_object.h"
#include "model/style/color.h"
#include "render/drawlist/draw_list.h"
#include "render/drawlist/draw_path.h"
#include "render/drawlist/draw_text.h"
#include "render/text/body_layout.h"
#include "render/text/slide_text_layouter.h"

#include <QRectF>

#include <algorithm>

namespace pellavo::engine {

namespace {


model::Vec2 emuToPoints(model::Vec2 emu)
{
    return {emu.x / EditorViewport::kEmuPerPoint, emu.y / EditorViewport::kEmuPerPoint};
}

// Each corner goes through the object's transform separately, so a rotated placeholder gets a
// tilted outline instead of an upright box.
render::DrawOpRef outlineOp(const SceneObject& object)
{
    const model::ObjectFrame& f = object.frame();
    const model::Affine& m = object.boxToSlide();
    const model::Vec2 corners[] = {emuToPoints(m.apply({0, 0})), emuToPoints(m.apply({f.width, 0})),
                                   emuToPoints(m.apply({f.width, f.height})), emuToPoints(m.apply({0, f.height}))};
    render::DrawStroke stroke;
    stroke.width = kPlaceholderOutlineWidth;
    stroke.argb = kPlaceholderOutlineArgb;
    stroke.dashes = std::vector<double>{3, 2};
    return render::DrawPath::make(object.id(), model::PathData::polygon(corners), nullptr, stroke);
}

// The object's frame through its transform, as a slide-aligned box in EMU.
QRectF slideBounds(const SceneObject& object)
{
    const model::ObjectFrame& f = object.frame();
    const model::Affine& m = object.boxToSlide();
    const model::Vec2 corners[] = {m.apply({0, 0}), m.apply({f.width, 0}), m.apply({f.width, f.height}),
                                   m.apply({0, f.height})};
    // Taking the extremes of all four corners keeps the box right under rotation and flips: a 100
    // by 40 frame turned by 90 degrees gives a box 40 wide and 100 high. The initializer-list form
    // of minmax returns values, so the bindings do not dangle.
    const auto [left, right] = std::minmax({corners[0].x, corners[1].x, corners[2].x, corners[3].x});
    const auto [top, bottom] = std::minmax({corners[0].y, corners[1].y, corners[2].y, corners[3].y});
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

// Also true for a body with no paragraphs, or with paragraphs that have no runs.
bool allRunsEmpty(const model::ResolvedBody& body)
{
    for (const auto& paragraph : body.paragraphs)
        for (const auto& run : paragraph->runs)
            if (!run->text.isEmpty())
                return false;
    return true;
}

bool visible(const model::Ref<model::Fill>& fill)
{
    return fill && fill->kind() != model::Fill::Kind::noFill;
}

// Whether the slide shows anything of the object: a shape without fill, without
// line and without text of its own shows nothing.
bool paints(const SceneObject& object)
{
    // Anything other than a shape counts as painting without a look at its content, so in doubt a
    // prompt below it is left out.
    const model::ResolvedObject& resolved = *object.resolved();
    if (!model::entityCast<model::ShapeObject>(object.object()))
        return true;
    const model::ResolvedAppearance& look = resolved.appearance;
    if (visible(look.fill) || (visible(look.lineFill) && look.lineWidth > 0))
        return true;
    return resolved.body && !resolved.emptyPlaceholder && !allRunsEmpty(*resolved.body);
}

// One paragraph of the prompt in the look of the placeholder's first paragraph end,
// faded, without capitals or links.
model::ResolvedBody promptBody(const model::ResolvedBody& body, const QString& prompt)
{
    // front() needs at least one paragraph; editorDrawList checks that before it calls.
    const auto& first = body.paragraphs.front();
    // The properties are copied before they are changed, so the resolved object that the slide is
    // drawn from keeps its own look.
    auto props = std::make_shared<model::ResolvedRunProps>(*first->endProps);
    const model::FixedColor& colour = *props->color;
    // The fade multiplies the existing alpha, so a colour that is already translucent stays
    // fainter than an opaque one.
    props->color = model::FixedColor::make(colour.rgb, colour.alpha * kPromptAlpha);
    props->caps = model::TextCaps::none;
    props->link.reset();
    props->field.reset();
    props->eastAsian.reset();
    props->complexScript.reset();
    props->language.reset();
    props->baseline = 0;
    props->letterSpacing = 0;

    auto paragraph = std::make_shared<model::ResolvedParagraph>();
    paragraph->source = first->source;
    paragraph->props = first->props;
    paragraph->runs.push_back(std::make_shared<model::ResolvedRun>(model::ResolvedRun{prompt, props}));
    paragraph->endProps = props;

    model::ResolvedBody result;
    result.props = body.props;
    result.paragraphs.push_back(std::move(paragraph));
    return result;
}

} // namespace

std::shared_ptr<const render::DrawList> editorDrawList(const EditorScene& scene, const EditorLabels& labels,
                                                       render::SlideTextLayouter& layouter,
                                                       const std::set<QString>& excluding)
{
    const model::EntityRef& container = scene.container();
    if (!container || !scene.containerId())
        return nullptr;
    const bool onSlide = model::entityCast<model::Slide>(container) != nullptr;

    // The list lies over the whole slide, so a prompt drawn where an object stacked
    // above its placeholder paints would cover what it paints. An empty text box
    // without fill or line (another empty placeholder, say) paints nothing there:
    // its own prompt, if any, is drawn in this list in its turn.
    struct Shown {
        QString id;
        QRectF bounds;
        bool paints = false;
    };
    std::vector<Shown> shown;
    for (const QString& id : scene.childIds(std::nullopt))
        if (const model::Ref<SceneObject> object = scene.objectFor(id); object && !object->hidden())
            shown.push_back(Shown{id, slideBounds(*object), paints(*object)});
    // Relies on childIds running from back to front: entries after self lie above it. The test
    // uses upright bounds, so a rotated object can hide a prompt that its own outline does not
    // reach. Boxes that only share an edge, or that have no width or height, do not intersect for
    // QRectF.
    const auto coveredFromAbove = [&shown](const QString& id) {
        const auto self = std::find_if(shown.begin(), shown.end(), [&id](const Shown& s) { return s.id == id; });
        if (self == shown.end())
            return false;
        return std::any_of(std::next(self), shown.end(), [&self](const Shown& above) {
            return above.paints && above.bounds.intersects(self->bounds);
        });
    };

    std::vector<render::DrawOpRef> ops;
    for (const QString& id : scene.childIds(std::nullopt)) {
        const model::Ref<SceneObject> object = scene.objectFor(id);
        if (!object)
            continue;
        const auto& placeholder = object->object()->base().placeholder;
        const bool excluded = excluding.count(id) != 0;
        // An excluded placeholder loses its outline and its prompt, but it is still in shown and
        // can still cover prompts beneath it.
        if (!placeholder || object->hidden() || excluded)
            continue;
        // Pushed before the checks below, so a placeholder that has text, or whose prompt is
        // covered, keeps its outline.
        if (!onSlide)
            ops.push_back(outlineOp(*object));

        const model::ResolvedObject& resolved = *object->resolved();
        if (!resolved.body || resolved.body->paragraphs.empty())
            continue;
        // Outside a slide, a shape whose runs are all empty also gets a prompt, even when it is
        // not flagged as an empty placeholder.
        bool empty = resolved.emptyPlaceholder;
        if (!empty && !onSlide)
            empty = model::entityCast<model::ShapeObject>(object->object()) && allRunsEmpty(*resolved.body);
        if (!empty || coveredFromAbove(id))
            continue;
        const QString prompt = labels.placeholderPrompt(placeholder->role);
        if (prompt.isEmpty())
            continue;

        const model::Box textBox = resolved.outline().textBox;
        const model::ResolvedBody body = promptBody(*resolved.body, prompt);
        const render::BodyLayoutRef layout =
            layouter.layoutBody(body, textBox.width / EditorViewport::kEmuPerPoint, textBox.height / EditorViewport::kEmuPerPoint);
        if (!layout)
            continue;
        const model::Affine& m = object->boxToSlide();
        const model::Vec2 origin = emuToPoints(m.apply(textBox.topLeft()));
        // The factors a to d carry no unit and pass unchanged; only the offset is in EMU and needs
        // converting. The offset is the transformed top left of the text box, so the layout's own
        // origin lands there and the prompt turns with its object.
        const model::Affine transform{m.a, m.b, m.c, m.d, origin.x, origin.y};
        if (auto text = layouter.drawText(*layout, id, transform))
            ops.push_back(std::move(text));
    }
    // A list without ops is still returned rather than null; EditorBackdrop::setLists treats it
    // like no list.
    return std::make_shared<const render::DrawList>(scene.slideBox().toPoints(), std::move(ops), 0u,
                                                    *scene.containerId());
}

} // namespace pellavo::engine
