/*
 * Multiplies the lengths in texts, tables, slide objects and document defaults by one factor and
 * leaves the values it is given unchanged. Control runs from large to small: object and root reach
 * down through table, text and levels to run, paragraph, body and stroke, which end in the scale
 * overloads. On the way back up, the property and text methods return the Ref they were given when
 * nothing changed, and their callers compare Refs to decide whether the level above must be
 * rebuilt. The factor is the only state, so calls do not depend on each other or on their order.
 */
#include "model/edits/length_scaler.h"

#include "model/document/document_root.h"
#include "model/objects/shape_object.h"
#include "model/objects/slide_object.h"
#include "model/objects/table_object.h"
#include "model/style/appearance_props.h"
#include "model/style/outer_shadow.h"
#include "model/style/stroke_props.h"
#include "model/table/table_model.h"
#include "model/table/table_style_def.h"
#include "model/text/body_props.h"
#include "model/text/paragraph_props.h"
#include "model/text/run_props.h"
#include "model/text/text_body.h"
#include "model/text/text_levels.h"
#include "model/text/text_spacing.h"

#include <cmath>

namespace pellavo::model {

namespace {

// A factor of 1, or lengths too small to change, scale to the same values: hand
// back the very value then, so that later stages see that nothing changed.
template <class T>
Ref<T> keepIfEqual(const Ref<T>& original, T scaled)
{
    // The comparison is by value, so it must run before scaled is moved from.
    if (scaled == *original)
        return original;
    return makeRef<T>(std::move(scaled));
}

} // namespace

// Each length is rounded on its own, so scaled parts need not add up to the scaled whole: at
// factor 0.5 two widths of 3 become 2 and 2, while their sum 6 becomes 3.
int64_t LengthScaler::scale(int64_t length) const
{
    return int64_t(std::round(double(length) * factor));
}

// An unset length stays unset and does not become 0, so a property that was left open before
// scaling is still open afterwards.
std::optional<int64_t> LengthScaler::scale(std::optional<int64_t> length) const
{
    if (!length)
        return std::nullopt;
    return scale(*length);
}

std::optional<int> LengthScaler::scale(std::optional<int> length) const
{
    if (!length)
        return std::nullopt;
    // Going through the 64-bit overload gives the same rounding as for EMU lengths. The scaled
    // value has to fit an int.
    return int(scale(int64_t(*length)));
}

Ref<RunProps> LengthScaler::run(const Ref<RunProps>& props) const
{
    // A letter spacing of 0 stays 0 at any factor, so on its own it is no reason to copy the
    // properties.
    const bool letterSpaced = props->letterSpacing && *props->letterSpacing != 0;
    if (!props->size && !letterSpaced)
        return props;
    RunProps out = *props;
    out.size = scale(props->size);
    if (letterSpaced)
        out.letterSpacing = scale(props->letterSpacing);
    // Small sizes can round back to themselves: a size of 1 at factor 1.2 gives 1.2 and then 1. If
    // nothing else changed, the caller gets its own Ref back.
    return keepIfEqual(props, std::move(out));
}

std::optional<TextSpacing> LengthScaler::spacing(const std::optional<TextSpacing>& spacing) const
{
    if (!spacing || !spacing->points)
        return spacing;
    // Both dereferences rely on the test above: points is set here, and scale returns a set value
    // for a set one.
    return TextSpacing::ofPoints(*scale(spacing->points));
}

// Unset fields pass through scale and spacing as unset. The parameter must not be null, since it
// is read before anything else.
Ref<ParagraphProps> LengthScaler::paragraph(const Ref<ParagraphProps>& props) const
{
    if (props->isEmpty())
        return props;
    ParagraphProps out = *props;
    out.spaceBefore = spacing(props->spaceBefore);
    out.spaceAfter = spacing(props->spaceAfter);
    out.lineSpacing = spacing(props->lineSpacing);
    out.marginLeft = scale(props->marginLeft);
    out.marginRight = scale(props->marginRight);
    out.indent = scale(props->indent);
    return keepIfEqual(props, std::move(out));
}

Ref<BodyProps> LengthScaler::body(const Ref<BodyProps>& props) const
{
    if (props->isEmpty())
        return props;
    BodyProps out = *props;
    out.insetLeft = scale(props->insetLeft);
    out.insetTop = scale(props->insetTop);
    out.insetRight = scale(props->insetRight);
    out.insetBottom = scale(props->insetBottom);
    out.columnSpacing = scale(props->columnSpacing);
    return keepIfEqual(props, std::move(out));
}

// Builds a new style only if one of its two halves came back as a different Ref. The half that did
// not change is shared with the old style.
Ref<TextLevelStyle> LengthScaler::levelStyle(const Ref<TextLevelStyle>& style) const
{
    if (style->isEmpty())
        return style;
    Ref<ParagraphProps> paragraphProps = paragraph(style->paragraph);
    Ref<RunProps> runProps = run(style->run);
    if (paragraphProps == style->paragraph && runProps == style->run)
        return style;
    return makeRef<TextLevelStyle>(TextLevelStyle{std::move(paragraphProps), std::move(runProps)});
}

// Levels keep their number and order, because a level's position in the list is all that
// identifies it here. The new list is built in full and dropped again if no level changed.
Ref<TextLevels> LengthScaler::levels(const Ref<TextLevels>& levels) const
{
    if (levels->isEmpty())
        return levels;
    TextLevels out;
    out.defaultLevel = levelStyle(levels->defaultLevel);
    // The default level lies outside the list, so its change has to be noted separately from the
    // loop.
    bool changed = out.defaultLevel != levels->defaultLevel;
    out.levels.reserve(levels->levels.size());
    for (const auto& level : levels->levels) {
        out.levels.push_back(levelStyle(level));
        changed |= out.levels.back() != level;
    }
    return changed ? makeRef<TextLevels>(std::move(out)) : levels;
}

// Works bottom up from runs to paragraphs to the body, and reuses each part whose pieces all came
// back as the same Ref. Editing one run's size therefore replaces that run, its paragraph and the
// content, while the neighbouring paragraphs stay shared.
Ref<TextBody> LengthScaler::text(const Ref<TextBody>& body) const
{
    // The parameter hides the method of the same name, so the call needs this->; the loop variable
    // paragraph below does the same to paragraph().
    Ref<BodyProps> props = this->body(body->props);
    Ref<TextLevels> listStyle = levels(body->listStyle);
    bool contentChanged = false;
    TextContent::ParagraphList paragraphs;
    paragraphs.reserve(body->paragraphs().size());
    for (const Ref<Paragraph>& paragraph : body->paragraphs()) {
        const Ref<ParagraphAttrs>& attrs = paragraph->props;
        Ref<ParagraphProps> paragraphProps = this->paragraph(attrs->props);
        Ref<RunProps> endProps = run(attrs->runDefaults);
        Ref<ParagraphAttrs> newAttrs = attrs;
        if (paragraphProps != attrs->props || endProps != attrs->runDefaults)
            newAttrs = attrs->copyWith({.props = paragraphProps, .runDefaults = endProps});
        bool runsChanged = false;
        Paragraph::RunList runs;
        runs.reserve(paragraph->runs.size());
        for (const Ref<TextRun>& textRun : paragraph->runs) {
            Ref<RunProps> runProps = run(textRun->props);
            if (runProps == textRun->props) {
                runs.push_back(textRun);
            } else {
                runs.push_back(TextRun::make(textRun->text, std::move(runProps)));
                runsChanged = true;
            }
        }
        // The runs collected so far are dropped here, and the original paragraph goes into the
        // list. It must still be added, or the paragraph would be lost if another one changed.
        if (newAttrs == attrs && !runsChanged) {
            paragraphs.push_back(paragraph);
            continue;
        }
        contentChanged = true;
        paragraphs.push_back(Paragraph::make(std::move(newAttrs), std::move(runs)));
    }
    if (props == body->props && listStyle == body->listStyle && !contentChanged)
        return body;
    // When only the list style or the body properties changed, the old content is passed on and
    // the rebuilt paragraph list is not used.
    return body->copyWith({.content = contentChanged ? TextContent::make(std::move(paragraphs)) : body->content,
                           .listStyle = std::move(listStyle),
                           .props = std::move(props)});
}

// Accepts a null stroke and returns it as it is, so callers can pass cell borders without testing
// them first.
Ref<StrokeProps> LengthScaler::stroke(const Ref<StrokeProps>& stroke) const
{
    if (!stroke || !stroke->width)
        return stroke;
    StrokeProps out = *stroke;
    out.width = scale(stroke->width);
    return keepIfEqual(stroke, std::move(out));
}

Ref<AppearanceProps> LengthScaler::appearance(const Ref<AppearanceProps>& appearance) const
{
    if (appearance->isEmpty())
        return appearance;
    AppearanceProps out = *appearance;
    out.stroke = stroke(appearance->stroke);
    if (appearance->shadow) {
        // The shadow is copied before it is changed, because the original is still held by the
        // appearance that was passed in.
        OuterShadow shadow = *appearance->shadow;
        shadow.dx = scale(shadow.dx);
        shadow.dy = scale(shadow.dy);
        shadow.blur = scale(shadow.blur);
        out.shadow = makeRef<OuterShadow>(std::move(shadow));
    }
    out.cornerRadius = scale(appearance->cornerRadius);
    return keepIfEqual(appearance, std::move(out));
}

TablePartStyle LengthScaler::tablePart(const TablePartStyle& part) const
{
    return part.withMappedStrokes([this](const Ref<StrokeProps>& line) { return stroke(line); });
}

// Copies the model first and then replaces values in the copy. Unlike the property methods it
// makes a new model on every call, so a different Ref does not mean that a length changed.
Ref<TableModel> LengthScaler::table(const Ref<TableModel>& model) const
{
    TableModel out = *model;
    for (int64_t& width : out.columnWidths)
        width = scale(width);
    for (int64_t& height : out.rowHeights)
        height = scale(height);
    for (TableModel::Row& row : out.rows)
        for (Ref<TableCellData>& cell : row) {
            TableCellData scaled = *cell;
            scaled.body = text(cell->body);
            scaled.borderLeft = stroke(cell->borderLeft);
            scaled.borderTop = stroke(cell->borderTop);
            scaled.borderRight = stroke(cell->borderRight);
            scaled.borderBottom = stroke(cell->borderBottom);
            // Puts a new cell into the copied rows. The old cell is still held by the original
            // model and must not be written to.
            cell = makeRef<TableCellData>(std::move(scaled));
        }
    if (model->style) {
        TableStyleDef style = *model->style;
        // The parts are replaced in the local copy of the style, so other holders of the original
        // style do not see the change.
        for (auto& [which, part] : style.parts)
            part = tablePart(part);
        out.style = makeRef<TableStyleDef>(std::move(style));
    }
    return makeRef<TableModel>(std::move(out));
}

Ref<SlideObject> LengthScaler::object(const Ref<SlideObject>& object, bool parentIsObject, double offsetX,
                                      double offsetY) const
{
    Ref<SlideObject> out = object->withAppearance(appearance(object->base().appearance));
    // Members keep their frames because the enclosing group's own frame is scaled while its child
    // extent is not. With a frame 2000 wide over an extent 1000 wide, a member of width 100 shows
    // as 200; at factor 0.5 the frame is 1000 wide and the same member shows as 100.
    if (const auto& frame = object->base().frame; frame && !parentIsObject) {
        const auto placed = [this](int64_t value, double offset) {
            // The offset is added before the single rounding. For value 3, factor 0.5 and offset
            // -0.2 this gives 1.3 and then 1, whereas rounding 1.5 first would end at 2. Width and
            // height take no offset.
            return int64_t(std::round(double(value) * factor + offset));
        };
        out = out->withFrame(EmuFrame(placed(frame->x(), offsetX), placed(frame->y(), offsetY),
                                      scale(frame->width()), scale(frame->height()), frame->rotation(),
                                      frame->flipH(), frame->flipV()));
    }
    // The casts start from out, not from object, so that the new appearance and frame are kept.
    // Objects that are neither a shape with text nor a table are finished at this point.
    if (auto shape = entityCast<ShapeObject>(out); shape && shape->text())
        out = shape->withText(text(shape->text()));
    else if (auto table = entityCast<TableObject>(out))
        out = table->withModel(this->table(table->model()));
    return out;
}

Ref<DocumentRoot> LengthScaler::root(const Ref<DocumentRoot>& root, const SlideSize& newSize) const
{
    const DocumentDefaults& defaults = root->defaults();
    const FormatDefaults& format = *root->formatDefaults();

    Ref<AppearanceProps> newAppearance = appearance(defaults.appearance);
    // The format defaults are not scaled, so a width left unset here would still be taken from
    // them at its old size. It is written out instead: a format width of 9525 at factor 2 becomes
    // an explicit 19050. A width that is already set was scaled above and must not be scaled
    // twice.
    if (!newAppearance->stroke->width && format.appearance->stroke->width) {
        StrokeProps line = *newAppearance->stroke;
        line.width = scale(format.appearance->stroke->width);
        AppearanceProps withLine = *newAppearance;
        withLine.stroke = makeRef<StrokeProps>(std::move(line));
        newAppearance = makeRef<AppearanceProps>(std::move(withLine));
    }

    Ref<BodyProps> newBody = body(defaults.body);
    {
        BodyProps filled = *newBody;
        // Fills only insets that are still unset; those that were set have been scaled by body()
        // already. If the format has no value either, the inset stays unset.
        const auto fill = [this](std::optional<int64_t>& inset, const std::optional<int64_t>& fallback) {
            if (!inset && fallback)
                inset = scale(fallback);
        };
        fill(filled.insetLeft, format.body->insetLeft);
        fill(filled.insetTop, format.body->insetTop);
        fill(filled.insetRight, format.body->insetRight);
        fill(filled.insetBottom, format.body->insetBottom);
        if (!(filled == *newBody))
            newBody = makeRef<BodyProps>(std::move(filled));
    }

    Ref<TextLevels> newLevels = levels(defaults.levels);
    // Only the default level gets the explicit size. The numbered levels are carried over as
    // levels() returned them.
    if (!newLevels->defaultLevel->run->size && format.run->size) {
        RunProps sized = *newLevels->defaultLevel->run;
        sized.size = scale(format.run->size);
        TextLevels withSize = *newLevels;
        withSize.defaultLevel =
            makeRef<TextLevelStyle>(TextLevelStyle{newLevels->defaultLevel->paragraph, makeRef<RunProps>(sized)});
        newLevels = makeRef<TextLevels>(std::move(withSize));
    }

    return root->copyWith(
        {.defaults = DocumentDefaults{std::move(newAppearance), std::move(newBody), std::move(newLevels)},
         .slideSize = newSize});
}

} // namespace pellavo::model
