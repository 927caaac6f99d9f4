/*
 * Compares how text contrasts with what lies behind it in two revisions of a presentation, and
 * builds replacement objects for text that read in the first and not in the second. applyTheme
 * makes the second revision from the layout change, passes both to keepReadable and merges the
 * returned steps into that change. keepReadable shares one resolver per revision among the slides,
 * and a SlideFix walks a slide's objects over the background colours it worked out first. A repair
 * has two rounds: the failing colours are dropped and the object is resolved again in a trial
 * presentation, then what still fails gets a theme colour.
 */
#include "core/a11y_check/readable_theme.h"

#include "core/a11y_check/accessibility_check.h"
#include "core/themes/layout_ops.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/objects/object_container.h"
#include "model/objects/shape_object.h"
#include "model/objects/table_object.h"
#include "model/resolve/object_resolution.h"
#include "model/resolve/resolved_body.h"
#include "model/resolve/resolved_object.h"
#include "model/resolve/resolved_table.h"
#include "model/resolve/resolver.h"
#include "model/style/color.h"
#include "model/edits/table_ops.h"
#include "model/table/table_model.h"
#include "model/text/text_body.h"
#include "render/slide/slide_renderer.h"

#include <algorithm>
#include <functional>
#include <limits>

namespace pellavo::core {

using namespace model;

namespace {

using Colors = std::vector<Ref<FixedColor>>;

// A run of a paragraph, or the paragraph's mark (run -1).
struct Mark {
    // Indexes the resolved body and the stored text alike, which holds only once sameShape has
    // passed.
    size_t paragraph = 0;
    int run = -1;
};

// The lowest contrast of text of this colour over each colour behind it.
double lowestContrast(const FixedColor& color, const Colors& behind)
{
    // With no colours behind, the result stays infinite and reads() accepts the text.
    double lowest = std::numeric_limits<double>::infinity();
    // The text colour is blended over each colour first, so a partly transparent one is measured
    // as it appears there. The worst case counts: ratios of 9 and 2 give 2.
    for (const Ref<FixedColor>& under : behind)
        lowest = std::min(lowest, contrastRatio(*AccessibilityCheck::blendOver(color, *under), *under));
    return lowest;
}

// As the accessibility check reads text: large text needs 3, the rest 4.5.
bool reads(const ResolvedRunProps& props, const Colors& behind)
{
    // Bold text of size 1400 needs 3, the same size without bold 4.5, and size 1800 needs 3 either
    // way.
    const double required = props.size >= 1800 || (props.bold && props.size >= 1400) ? 3.0 : 4.5;
    return lowestContrast(*props.color, behind) >= required;
}

// The mark must lie inside the body: unreadableNow makes its marks from the body's own indices,
// and stillUnreadable tests the range before it calls this.
const ResolvedRunProps& propsAt(const ResolvedBody& body, const Mark& mark)
{
    const ResolvedParagraph& paragraph = *body.paragraphs[mark.paragraph];
    return mark.run < 0 ? *paragraph.endProps : *paragraph.runs[size_t(mark.run)]->props;
}

// Compares the number of paragraphs and of runs in each, not their text. Equal counts are what let
// a mark found in the resolved body be used as an index into the stored one by recolored.
bool sameShape(const ResolvedBody& resolved, const TextBody& own)
{
    const auto& paragraphs = own.content->paragraphs;
    if (resolved.paragraphs.size() != paragraphs.size())
        return false;
    for (size_t i = 0; i < paragraphs.size(); ++i)
        if (resolved.paragraphs[i]->runs.size() != paragraphs[i]->runs.size())
            return false;
    return true;
}

// The runs with text, and the marks of paragraphs without any, that read over
// `wasBehind` before and not over `nowBehind` now. Bodies of another shape
// than their own text (nothing to match) give none.
std::vector<Mark> unreadableNow(const ResolvedBody& now, const Colors& nowBehind, const ResolvedBody& was,
                                const Colors& wasBehind, const TextBody& own)
{
    std::vector<Mark> marks;
    if (!sameShape(now, own) || !sameShape(was, own))
        return marks;
    // Both halves must hold. A contrast that fell from 12 to 1.3 is marked; one that went from 2
    // to 1.3 failed before as well and is left out.
    const auto broke = [&](const Mark& mark) {
        return !reads(propsAt(now, mark), nowBehind) && reads(propsAt(was, mark), wasBehind);
    };
    for (size_t i = 0; i < now.paragraphs.size(); ++i) {
        // Set by the first run that is not blank, even if that run reads well, so the paragraph's
        // mark is tested only when no run shows text.
        bool text = false;
        for (size_t j = 0; j < now.paragraphs[i]->runs.size(); ++j) {
            if (now.paragraphs[i]->runs[j]->text.trimmed().isEmpty())
                continue;
            text = true;
            if (broke(Mark{i, int(j)}))
                marks.push_back(Mark{i, int(j)});
        }
        if (!text && broke(Mark{i, -1}))
            marks.push_back(Mark{i, -1});
    }
    return marks;
}

// The marks of `marks` that still do not read.
std::vector<Mark> stillUnreadable(const ResolvedBody& body, const Colors& behind, const std::vector<Mark>& marks)
{
    // The range is tested because the trial body is resolved afresh and its shape is not compared
    // again. A mark that falls outside it is left out, so its colour stays dropped.
    std::vector<Mark> out;
    for (const Mark& mark : marks)
        if (mark.paragraph < body.paragraphs.size()
            && (mark.run < 0 || size_t(mark.run) < body.paragraphs[mark.paragraph]->runs.size())
            && !reads(propsAt(body, mark), behind))
            out.push_back(mark);
    return out;
}

// Changes a copy, so other holders of the same props, such as the revision being compared, keep
// their colour.
Ref<RunProps> withColor(const Ref<RunProps>& props, const Ref<ColorValue>& color)
{
    RunProps out = *props;
    out.color = color;
    return makeRef<RunProps>(std::move(out));
}

// The body with the colour of each mark set (null: the own colour dropped).
Ref<TextBody> recolored(const Ref<TextBody>& body, const std::vector<Mark>& marks, const Ref<ColorValue>& color)
{
    // fixShape relies on this: when nothing is left to recolour, the body with the dropped colours
    // comes back as it is.
    if (marks.empty())
        return body;
    TextContent::ParagraphList paragraphs = body->content->paragraphs;
    for (const Mark& mark : marks) {
        // Read from the working list, not from the body, so several marks in one paragraph add up:
        // after run 0 is replaced, the step for run 2 starts from the paragraph that already holds
        // the new run 0.
        const Paragraph& paragraph = *paragraphs[mark.paragraph];
        if (mark.run < 0) {
            // The mark has no run to carry a colour, so it goes into the paragraph's run defaults
            // and the runs are passed on unchanged.
            ParagraphAttrs attrs = *paragraph.props;
            attrs.runDefaults = withColor(attrs.runDefaults, color);
            paragraphs[mark.paragraph] = Paragraph::make(makeRef<ParagraphAttrs>(std::move(attrs)), paragraph.runs);
        } else {
            Paragraph::RunList runs = paragraph.runs;
            const TextRun& run = *runs[size_t(mark.run)];
            runs[size_t(mark.run)] = TextRun::make(run.text, withColor(run.props, color));
            paragraphs[mark.paragraph] = Paragraph::make(paragraph.props, std::move(runs));
        }
    }
    TextBody out = *body;
    out.content = TextContent::make(std::move(paragraphs));
    return makeRef<TextBody>(std::move(out));
}

// Of the theme's darkest and lightest colour, the one that contrasts more
// with every colour behind, as a theme colour.
Ref<ColorValue> contrasting(const ObjectResolution& context, const Colors& behind)
{
    Ref<ColorValue> best;
    // Lower than every contrast ratio, so dark1 is always taken first and the result is never
    // null. light1 replaces it only when strictly better: 3 against 7 gives light1, a tie keeps
    // dark1.
    double bestContrast = -1;
    for (const ThemeColorRole role : {ThemeColorRole::dark1, ThemeColorRole::light1}) {
        const Ref<ThemeColor> candidate = ThemeColor::make(role);
        const double contrast = lowestContrast(*context.color(candidate), behind);
        if (contrast > bestContrast) {
            bestContrast = contrast;
            best = candidate;
        }
    }
    return best;
}

// Repairs one slide. It holds references to both presentations, both resolvers and the slide, so
// it must not outlive them; run has to set the backdrop colours before visit is called.
class SlideFix {
public:
    // The context comes from the resolver of the new revision, so contrasting measures the colours
    // the new theme gives.
    SlideFix(const Presentation& before, const Presentation& after, Resolver& was, Resolver& now, const Slide& slide)
        : m_before(before), m_after(after), m_was(was), m_now(now), m_slide(slide)
        , m_context(now.resolutionForSlide(slide.id()))
    {
    }

    void run(std::vector<EntityOp>& ops)
    {
        // White is the base under the slide's own background in both revisions, so the two are
        // measured from the same start.
        const auto white = Colors{FixedColor::make(0xFFFFFF)};
        m_nowColors = AccessibilityCheck::colorsBehind(render::SlideRenderer::backgroundFillOf(m_now, m_slide.id()), white);
        m_wasColors = AccessibilityCheck::colorsBehind(render::SlideRenderer::backgroundFillOf(m_was, m_slide.id()), white);
        if (!m_nowColors || !m_wasColors)
            return; // a picture behind: nothing to measure against
        for (const QString& id : m_slide.children())
            visit(id, ops);
    }

private:
    void visit(const QString& id, std::vector<EntityOp>& ops)
    {
        // Taken from the new revision, since the fix builds on what the theme left there. An
        // object that the old revision lacks has no earlier contrast to compare with, and a hidden
        // one is skipped with its children.
        const auto object = m_after.find<SlideObject>(id);
        if (!object || object->base().hidden || !m_before.find<SlideObject>(id))
            return;
        // Children are visited in the container's place, at whatever depth, and the slide's
        // background stays the backdrop they start from.
        if (const ObjectContainer* container = ObjectContainer::of(*object)) {
            for (const QString& child : container->children())
                visit(child, ops);
            return;
        }
        // A table qualifies whether or not it fills a placeholder. A shape must fill one and have
        // text, so a free text box keeps its colours.
        if (object->type() == ObjectType::table)
            fixTable(std::static_pointer_cast<const TableObject>(object), ops);
        else if (object->type() == ObjectType::shape && object->base().placeholder && object->text())
            fixShape(std::static_pointer_cast<const ShapeObject>(object), ops);
    }

    // What lies behind an object, as the slide resolves it now and before.
    std::optional<std::pair<Colors, Colors>> behind(const ResolvedObject& now, const ResolvedObject& was) const
    {
        // The object's own fill is laid over the slide's background of the same revision. If
        // either side gives no colours there is no before and after to compare, and the caller
        // leaves the object alone.
        const auto nowBehind = AccessibilityCheck::colorsBehind(now.appearance.fill, m_nowColors);
        const auto wasBehind = AccessibilityCheck::colorsBehind(was.appearance.fill, m_wasColors);
        if (!nowBehind || !wasBehind)
            return std::nullopt;
        return std::pair(*nowBehind, *wasBehind);
    }

    // The object resolved as it would be with `trial` in its place.
    static Ref<ResolvedObject> resolvedWith(const Presentation& after, const Ref<SlideObject>& object,
                                            const Ref<SlideObject>& trial)
    {
        // A throwaway revision that differs from `after` in this one object. It needs a resolver
        // of its own, because m_now answers for `after` and would still give the old colours.
        const Presentation tried =
            after.apply(Change({{object->id(), object, trial}}, ChangeName(EditName::applyTheme)));
        Resolver resolver(tried);
        return resolver.resolveObject(object->id());
    }

    void fixShape(const Ref<ShapeObject>& shape, std::vector<EntityOp>& ops)
    {
        const Ref<ResolvedObject> now = m_now.resolveObject(shape->id());
        const Ref<ResolvedObject> was = m_was.resolveObject(shape->id());
        if (!now || !was || !now->body || !was->body)
            return;
        const auto colors = behind(*now, *was);
        if (!colors)
            return;
        const std::vector<Mark> marks = unreadableNow(*now->body, colors->first, *was->body, colors->second, *shape->text());
        if (marks.empty())
            return;
        // First what the new theme gives the text without a colour of its own.
        const Ref<TextBody> dropped = recolored(shape->text(), marks, nullptr);
        const Ref<ResolvedObject> tried = resolvedWith(m_after, shape, shape->withText(dropped));
        // If the trial does not resolve to a body, all the marks count as unreadable and get an
        // explicit colour.
        const std::vector<Mark> left = tried && tried->body ? stillUnreadable(*tried->body, colors->first, marks) : marks;
        // Starts from `dropped`, so marks that read with the inherited colour keep it. The
        // backdrop measured earlier still holds, because the trial changed text colours and not
        // fills.
        const Ref<TextBody> fixed = recolored(dropped, left, contrasting(m_context, colors->first));
        ops.push_back(EntityOp{shape->id(), shape, shape->withText(fixed)});
    }

    // Works in two passes over the cells: the first drops the failing colours of all cells in one
    // trial model, so the table is resolved again once and not per cell; the second recolours what
    // still fails there.
    void fixTable(const Ref<TableObject>& table, std::vector<EntityOp>& ops)
    {
        const Ref<ResolvedObject> now = m_now.resolveObject(table->id());
        const Ref<ResolvedObject> was = m_was.resolveObject(table->id());
        const Ref<ResolvedTable> nowTable = now ? now->table() : nullptr;
        const Ref<ResolvedTable> wasTable = was ? was->table() : nullptr;
        const Ref<TableModel>& model = table->model();
        if (!nowTable || !wasTable || !model)
            return;
        const auto colors = behind(*now, *was);
        if (!colors)
            return;
        // What the second pass needs from the first: where the cell is, the colours now behind its
        // text, and the marks that broke.
        struct CellFix {
            int row;
            int column;
            Colors behind;
            std::vector<Mark> marks;
        };
        std::vector<CellFix> fixes;
        Ref<TableModel> dropped = model;
        for (const ResolvedTableCellAt& cell : nowTable->cells()) {
            // The resolved table is checked against the stored model before cellAt is asked for
            // the same position.
            if (cell.row >= model->rowCount() || cell.column >= model->columnCount() || !cell->body)
                continue;
            // An answer with another row or column is a different cell, so there is no earlier
            // state of this one to compare with.
            const ResolvedTableCellAt& before = wasTable->cells()[wasTable->indexAt(cell.row, cell.column)];
            if (before.row != cell.row || before.column != cell.column || !before->body)
                continue;
            // Fills stack up: slide background, then the table's fill in `colors`, then the
            // cell's. A cell whose fill gives no colours is skipped while the others go on.
            const auto nowBehind = AccessibilityCheck::colorsBehind(cell.fill(), colors->first);
            const auto wasBehind = AccessibilityCheck::colorsBehind(before.fill(), colors->second);
            if (!nowBehind || !wasBehind)
                continue;
            const TableCellData& own = model->cellAt(cell.row, cell.column);
            std::vector<Mark> marks = unreadableNow(*cell->body, *nowBehind, *before->body, *wasBehind, *own.body);
            if (marks.empty())
                continue;
            TableCellData trial = own;
            trial.body = recolored(own.body, marks, nullptr);
            // Each step builds on the last `dropped`, so the changes of earlier cells are kept.
            dropped = TableOps::withCell(dropped, cell.row, cell.column, makeRef<TableCellData>(std::move(trial)));
            fixes.push_back(CellFix{cell.row, cell.column, *nowBehind, std::move(marks)});
        }
        if (fixes.empty())
            return;
        const Ref<ResolvedObject> tried = resolvedWith(m_after, table, table->withModel(dropped));
        const Ref<ResolvedTable> triedTable = tried ? tried->table() : nullptr;
        Ref<TableModel> fixed = dropped;
        for (const CellFix& fix : fixes) {
            // Stays the full list when the trial gives no table or the cell no body, so those
            // marks all get an explicit colour.
            std::vector<Mark> left = fix.marks;
            if (triedTable)
                if (const ResolvedTableCell& cell = triedTable->cellAt(fix.row, fix.column); cell.body)
                    left = stillUnreadable(*cell.body, fix.behind, fix.marks);
            if (left.empty())
                continue;
            // Taken from `dropped` and not from the model, or the marks that now read by
            // inheritance would get their old colour back.
            TableCellData cell = dropped->cellAt(fix.row, fix.column);
            cell.body = recolored(cell.body, left, contrasting(m_context, fix.behind));
            fixed = TableOps::withCell(fixed, fix.row, fix.column, makeRef<TableCellData>(std::move(cell)));
        }
        // One step for the whole table, however many cells changed.
        ops.push_back(EntityOp{table->id(), table, table->withModel(fixed)});
    }

    const Presentation& m_before;
    const Presentation& m_after;
    Resolver& m_was;
    Resolver& m_now;
    const Slide& m_slide;
    ObjectResolution m_context;
    // Empty until run sets it, and empty after that when the background gives no colours; run then
    // stops before visiting objects.
    std::optional<Colors> m_nowColors;
    std::optional<Colors> m_wasColors;
};

} // namespace

std::vector<EntityOp> ReadableTheme::keepReadable(const Presentation& before, const Presentation& after)
{
    Resolver was(before);
    Resolver now(after);
    std::vector<EntityOp> ops;
    // A slide that the old revision lacks is skipped, as its text has no earlier contrast.
    for (const Ref<Slide>& slide : after.slides())
        if (before.find<Slide>(slide->id()))
            SlideFix(before, after, was, now, *slide).run(ops);
    return ops;
}

std::optional<Change> ReadableTheme::applyTheme(const Presentation& presentation, const ThemeBundle& bundle,
                                                RandomIdSource& idSource)
{
    std::optional<Change> change = LayoutOps::applyTheme(presentation, bundle, idSource);
    if (!change)
        return change;
    // The theme's change is applied here only to see what it does to the text; the caller gets a
    // change against `presentation`.
    const Presentation after = presentation.apply(*change);
    std::vector<EntityOp> readable = keepReadable(presentation, after);
    if (readable.empty())
        return change;
    // One step per entity: a readable object replaces the theme's own step for it.
    std::vector<EntityOp> ops = change->ops();
    for (EntityOp& fix : readable) {
        // The step found keeps its own `before`, which belongs to `presentation`, and takes the
        // fix's `after`, which was built on the themed object and so includes the theme's edits.
        // Without such a step the theme left the object alone, so the fix's `before` is still the
        // original and the step can be added whole.
        const auto step = std::find_if(ops.begin(), ops.end(), [&](const EntityOp& op) { return op.id == fix.id; });
        if (step != ops.end())
            step->after = fix.after;
        else
            ops.push_back(std::move(fix));
    }
    return Change(std::move(ops), change->name());
}

} // namespace pellavo::core
