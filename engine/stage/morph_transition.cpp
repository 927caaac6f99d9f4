/*
 * Draws the change from one slide to another by fading two object-free base images into each other
 * and painting the slides' objects over them as moving layers. MorphPlan::build pairs and resolves
 * the objects once, and opsAt turns that plan into drawing operations for a given progress. A
 * MorphRun adds the base images and caches to a plan, and paintScene, prepare and coversStage find
 * or build it through runFor under a key of the scene. A key whose run threw is remembered and
 * refused until newer failures push it out. A run can also be made ahead through planAhead,
 * drawAhead and adopt, in that order.
 */
#include "engine/stage/morph_transition.h"

#include "engine/stage/stage_painter.h"
#include "model/document/document_root.h"
#include "model/document/slide.h"
#include "model/objects/slide_object.h"
#include "model/playback/morph_matcher.h"
#include "model/resolve/resolved_body.h"
#include "model/resolve/resolved_object.h"
#include "model/resolve/resolver.h"
#include "model/text/text_body.h"
#include "render/backends/shadow_cache.h"
#include "render/backends/shaped_text_cache.h"
#include "render/backends/slide_pictures.h"
#include "render/canvas/canvas.h"
#include "render/canvas/pixel_images.h"
#include "render/drawlist/draw_group.h"
#include "render/drawlist/draw_list.h"
#include "render/drawlist/draw_text.h"
#include "render/slide/slide_renderer.h"

#include <QHash>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>

namespace pellavo::engine {

namespace {

// EMU per inch over points per inch, 914400 / 72. A width of 9144000 EMU becomes 720 points.
constexpr double kMorphEmuPerPoint = 12700.0;

using render::DrawOpRef;

// The same set feeds both the run key and the matcher, so hiding or showing an object leads to
// another run, while other changes of state leave the key equal.
QSet<QString> morphHiddenIds(const MorphStates& states)
{
    QSet<QString> ids;
    for (const auto& [id, state] : states)
        if (StagePainter::isInvisible(state))
            ids.insert(id);
    return ids;
}

// Runs are compared by position, so the same words split differently count as different: one run
// "ab" does not match the runs "a" and "b".
bool morphSameRuns(const model::ResolvedParagraph& a, const model::ResolvedParagraph& b)
{
    if (a.runs.size() != b.runs.size())
        return false;
    for (size_t i = 0; i < a.runs.size(); ++i) {
        const model::ResolvedRun& ra = *a.runs[i];
        const model::ResolvedRun& rb = *b.runs[i];
        // A field shows what its slide gives it, which may differ between the two.
        if (ra.text != rb.text || !model::refEquals(ra.props, rb.props) || ra.props->field || rb.props->field)
            return false;
    }
    return true;
}

// A paragraph without a source counts as level 0 and so matches one whose source says 0.
int morphLevelOf(const model::ResolvedParagraph& paragraph)
{
    return paragraph.source ? paragraph.source->props->level : 0;
}

// The text layouter of the scene's renderer, the slide renderer's own.
render::SlideTextLayouter& morphLayouterOf(const StageScene& scene)
{
    // The cast gives null both for a null renderer and for another kind of painter, so either ends
    // in the throw.
    const auto* renderer = dynamic_cast<const render::SlideRenderer*>(scene.renderer);
    if (!renderer)
        throw std::logic_error("morph needs the slide renderer's text layouter");
    return renderer->layouter();
}

// What a side moved from its own frame onto another, as one group.
DrawOpRef morphMoved(const MorphSide& side, const std::vector<DrawOpRef>& ops, const model::EmuFrame& frame)
{
    // The operations lie where the side's own frame puts them, so the affine must start from that
    // frame and not from the slide's origin.
    return render::DrawGroup::make(side.resolved->object->id(), ops,
                                   render::MorphTransition::frameAffine(side.resolved->frame, frame));
}

} // namespace

// ---- _RunKey ----

MorphTransition::_RunKey MorphTransition::_RunKey::of(const StageScene& scene)
{
    // Progress, stage rectangle and pixel scale are left out on purpose of reuse: a resized stage
    // finds the same plan and redraws just the images and caches that depend on scale. Null
    // renderer or pictures give a null identity here, and build is what rejects them.
    return _RunKey{scene.presentation,
                   scene.renderer ? scene.renderer->identity() : nullptr,
                   scene.pictures ? scene.pictures->identity() : nullptr,
                   scene.fromSlideId,
                   scene.toSlideId,
                   morphHiddenIds(scene.fromStates),
                   morphHiddenIds(scene.toStates)};
}

bool MorphTransition::_RunKey::operator==(const _RunKey& other) const
{
    return presentation.sameAs(other.presentation) && renderer == other.renderer && pictures == other.pictures
        && fromSlideId == other.fromSlideId && toSlideId == other.toSlideId && fromHidden == other.fromHidden
        && toHidden == other.toHidden;
}

// The hidden sets are not mixed in. Keys that differ in them alone share a hash and are told apart
// by operator==, while equal keys still hash alike.
size_t MorphTransition::_RunKey::hash() const
{
    // The store lives inside the revision's shared data: one address per revision,
    // kept alive by the key.
    size_t h = std::hash<const void*>{}(&presentation.store());
    h = model::hashMix(h, std::hash<const void*>{}(renderer.get()));
    h = model::hashMix(h, std::hash<const void*>{}(pictures.get()));
    h = model::hashMix(h, qHash(fromSlideId));
    return model::hashMix(h, qHash(toSlideId));
}

// ---- MorphPlan ----

std::vector<DrawOpRef> MorphPlan::textOpsOf(const std::vector<DrawOpRef>& ops)
{
    // Takes top-level texts and groups made up of texts alone, in drawing order. From a rectangle,
    // a text, a group of two texts and a group of a rectangle and a text, it returns the second
    // and third entries; an empty group is left out.
    std::vector<DrawOpRef> out;
    for (const DrawOpRef& op : ops) {
        if (op->is<render::DrawText>()) {
            out.push_back(op);
            continue;
        }
        if (!op->is<render::DrawGroup>())
            continue;
        const auto& children = op->as<render::DrawGroup>().ops;
        if (!children.empty()
            && std::all_of(children.begin(), children.end(),
                           [](const DrawOpRef& child) { return child->is<render::DrawText>(); }))
            out.push_back(op);
    }
    return out;
}

// Picks how a pair is shown: morph interpolates the object, carry moves the incoming drawing as it
// is, and fuse cross-fades both sides. Different types or flips are fused straight away.
model::MorphMode MorphPlan::modeOf(const model::Presentation& presentation, const model::ResolvedObject& a,
                                   const model::ResolvedObject& b)
{
    const model::ObjectType type = a.object->type();
    if (type != b.object->type())
        return model::MorphMode::fuse;
    if (a.frame.flipH() != b.frame.flipH() || a.frame.flipV() != b.frame.flipV())
        return model::MorphMode::fuse;
    if (type == model::ObjectType::shape || type == model::ObjectType::image
        || type == model::ObjectType::connector) {
        // The middle serves as a probe for whether the two can be interpolated. A null result or
        // an exception means fuse here, so an unsuitable pair does not fail the whole plan.
        try {
            return model::ResolvedObject::lerp(a, b, 0.5) ? model::MorphMode::morph : model::MorphMode::fuse;
        } catch (const std::exception&) {
            return model::MorphMode::fuse;
        }
    }
    // Other types are never interpolated. With equal width and height the incoming drawing can
    // travel without being stretched; a difference of one unit already means a cross-fade.
    const bool sameSize = a.frame.width() == b.frame.width() && a.frame.height() == b.frame.height();
    return sameSize && model::MorphMatcher::sameContent(presentation, *a.object, *b.object) ? model::MorphMode::carry
                                                                                            : model::MorphMode::fuse;
}

// Two objects without a body count as the same text, one with and one without do not. Position and
// rotation may differ, but not the size, since the lines are laid out in the frame.
bool MorphPlan::sameText(const model::ResolvedObject& a, const model::ResolvedObject& b)
{
    if (!a.body || !b.body)
        return !a.body && !b.body;
    if (a.frame.width() != b.frame.width() || a.frame.height() != b.frame.height())
        return false;
    if (!(a.body->props == b.body->props) || a.body->paragraphs.size() != b.body->paragraphs.size())
        return false;
    for (size_t i = 0; i < a.body->paragraphs.size(); ++i) {
        const model::ResolvedParagraph& pa = *a.body->paragraphs[i];
        const model::ResolvedParagraph& pb = *b.body->paragraphs[i];
        if (!model::refEquals(pa.props, pb.props) || !model::refEquals(pa.endProps, pb.endProps)
            || morphLevelOf(pa) != morphLevelOf(pb) || !morphSameRuns(pa, pb))
            return false;
    }
    return true;
}

// Does the work that does not depend on progress. It throws rather than return a partial plan;
// paintScene, prepare and coversStage turn that into a failed key, while planAhead lets it through
// to its caller.
std::shared_ptr<const MorphPlan> MorphPlan::build(const StageScene& scene)
{
    if (!scene.renderer || !scene.pictures)
        throw std::logic_error("morph without a renderer or pictures");
    render::SlidePainter* renderer = scene.renderer;
    const model::Presentation& deck = scene.presentation;
    const model::MorphMatch match = model::MorphMatcher::match(deck, scene.fromSlideId, scene.toSlideId,
                                                               morphHiddenIds(scene.fromStates),
                                                               morphHiddenIds(scene.toStates));
    const auto fromSlide = deck.slide(scene.fromSlideId);
    const auto toSlide = deck.slide(scene.toSlideId);
    model::Resolver resolver(deck);
    const auto* layouts = dynamic_cast<const render::SlideRenderer*>(renderer);
    // The destination slide's context serves both sides, including objects that are leaving.
    const render::TextLayoutContext textContext = render::TextLayoutContext::forContainer(deck, toSlide.get());
    std::optional<render::MorphPlan> drawing;
    if (layouts)
        drawing.emplace(render::MorphPlan{deck, layouts->layouter(), textContext});

    // Gathers what opsAt may need of one object: its complete drawing, the text part of a shape's
    // drawing, and, for the types that modeOf may interpolate, a rebuilt form on its own frame.
    const auto side = [&](const QString& id) {
        MorphSide out;
        out.resolved = resolver.resolveObject(id);
        const render::DrawListRef list = renderer->drawObject(deck, id);
        out.ops = list->ops;
        const model::ObjectType type = out.resolved->object->type();
        if (type == model::ObjectType::shape)
            out.textOps = textOpsOf(out.ops);
        if (drawing
            && (type == model::ObjectType::shape || type == model::ObjectType::image
                || type == model::ObjectType::connector))
            out.built = render::MorphTransition::buildResolved(*drawing, out.resolved->withFrame(out.resolved->frame));
        return out;
    };
    // Sides alike but for where they lie: what the morph draws at any point is the
    // end's drawing, moved.
    const auto onlyMoves = [&](MorphCouple& couple) {
        // Size, rotation and appearance must already match. Leaving couple.end unset is always
        // allowed: opsAt then interpolates the object for the frame instead of moving a finished
        // drawing.
        const model::ResolvedObject& a = *couple.from.resolved;
        const model::ResolvedObject& b = *couple.to.resolved;
        if (!drawing || a.frame.width() != b.frame.width() || a.frame.height() != b.frame.height()
            || a.frame.rotation() != b.frame.rotation() || !(a.appearance == b.appearance))
            return;
        // Comparing the interpolation at 0.5 with the one at 1 confirms that object, geometry and
        // appearance stay the same on the way and not just at the ends.
        const auto middle = model::ResolvedObject::lerp(a, b, 0.5);
        auto end = model::ResolvedObject::lerp(a, b, 1);
        if (!middle || !end || middle->object != end->object || middle->geometry != end->geometry
            || !(middle->appearance == end->appearance))
            return;
        // Must run before end is moved from. A set couple.end is what tells opsAt that endOps can
        // be used.
        couple.endOps = render::MorphTransition::buildResolved(*drawing, end);
        couple.end = std::move(end);
    };

    auto plan = std::make_shared<MorphPlan>();
    plan->presentation = deck;
    // The order of layers is the painting order: leaving objects come first and so lie beneath,
    // followed by the destination's children in their own order. A child that is neither paired
    // nor entering gets no layer.
    for (const QString& id : match.leaving)
        plan->layers.emplace_back(MorphLone{side(id), true});
    for (const QString& id : toSlide->children()) {
        const auto pair = std::find_if(match.pairs.begin(), match.pairs.end(),
                                       [&](const model::MorphPair& p) { return p.toId == id; });
        if (pair != match.pairs.end()) {
            MorphCouple couple{side(pair->fromId), side(id)};
            couple.mode = modeOf(deck, *couple.from.resolved, *couple.to.resolved);
            couple.sameText = sameText(*couple.from.resolved, *couple.to.resolved);
            if (couple.mode == model::MorphMode::morph)
                onlyMoves(couple);
            plan->layers.emplace_back(std::move(couple));
        } else if (match.entering.contains(id)) {
            plan->layers.emplace_back(MorphLone{side(id), false});
        }
    }
    // The bases are rendered without the slides' children, because those are painted as layers;
    // left in, an object would show both at rest in the base and moving above it.
    const auto allOf = [](const model::Slide& slide) {
        render::ExcludedIds ids;
        for (const QString& id : slide.children())
            ids.insert(id);
        return ids;
    };
    plan->fromBase = renderer->renderSlide(deck, scene.fromSlideId, allOf(*fromSlide));
    plan->toBase = renderer->renderSlide(deck, scene.toSlideId, allOf(*toSlide));
    // opsAt needs this layouter for its frames, so no plan is handed out without a slide renderer.
    if (!layouts)
        throw std::logic_error("morph needs the slide renderer's text layouter");
    plan->textContext = textContext;
    return plan;
}

// Builds the layers' operations in slide coordinates for an eased progress e, without changing the
// plan. At e = 0.25 a leaving object has opacity 0.75, an entering one 0.25, and a frame going
// from x = 100 to x = 300 stands at 150.
std::vector<DrawOpRef> MorphPlan::opsAt(double e, render::SlideTextLayouter& layouter) const
{
    const render::MorphPlan drawing{presentation, layouter, textContext};
    std::vector<DrawOpRef> out;
    for (const MorphLayer& layer : layers) {
        if (const auto* lone = std::get_if<MorphLone>(&layer)) {
            render::MorphTransition::addFaded(out, lone->side.ops, lone->outgoing ? 1 - e : e);
            continue;
        }
        const auto& couple = std::get<MorphCouple>(layer);
        const model::EmuFrame f = model::EmuFrame::lerp(couple.from.resolved->frame, couple.to.resolved->frame, e);
        // The way out of a case matters: break goes on to drawTexts below the switch, whereas
        // continue skips it, so a carried object does not get its text twice.
        switch (couple.mode) {
        case model::MorphMode::carry:
            // The incoming drawing holds its text already.
            if (!couple.to.ops.empty())
                out.push_back(morphMoved(couple.to, couple.to.ops, f));
            continue;
        case model::MorphMode::morph:
            // The prepared end drawing is tried first. If movedOnto gives nothing for this frame,
            // the code goes on to interpolate the pair.
            if (couple.end) {
                if (const auto moved = render::MorphTransition::movedOnto(drawing, *couple.end, couple.endOps, f)) {
                    out.push_back(*moved);
                    break;
                }
            }
            if (const auto between = model::ResolvedObject::lerp(*couple.from.resolved, *couple.to.resolved, e)) {
                const std::vector<DrawOpRef> ops = render::MorphTransition::buildResolved(drawing, between);
                out.insert(out.end(), ops.begin(), ops.end());
                break;
            }
            // Interpolated at the middle but not here: cross-fade this frame.
            [[fallthrough]];
        case model::MorphMode::fuse:
            // Both sides are placed on the same in-between frame, the incoming one after and so
            // above the outgoing one.
            render::MorphTransition::drawSide(drawing, out, couple.from, f, 1 - e);
            render::MorphTransition::drawSide(drawing, out, couple.to, f, e);
            break;
        }
        render::MorphTransition::drawTexts(drawing, out, couple.from, couple.to, f, couple.sameText, e);
    }
    return out;
}

// ---- MorphTransition ----

StageTransitionFrame MorphTransition::frameAt(const std::optional<QString>& direction, double t) const
{
    // The frame is the fade's own whether or not a run exists; the morph itself is drawn by
    // paintScene.
    return FadeStageTransition::instance()->frameAt(direction, t);
}

// Looks without reordering the list, unlike runFor, so asking does not count as a use of the run.
bool MorphTransition::holdsRun(const _RunKey& key) const
{
    return std::any_of(m_runs.begin(), m_runs.end(), [&](const auto& entry) { return entry.first == key; });
}

// False tells the caller that the morph did not complete, and is counted as a fallback. True means
// that nothing threw, which includes an empty stage where paint draws nothing.
bool MorphTransition::paintScene(render::Canvas& canvas, const StageScene& scene) const
{
    _RunKey key = _RunKey::of(scene);
    if (std::find(m_failed.begin(), m_failed.end(), key) != m_failed.end()) {
        ++m_fallbacks;
        return false;
    }
    const int depth = canvas.saveCount();
    try {
        runFor(scene, key).paint(canvas, scene, easeInOutCubic(scene.progress));
        return true;
    } catch (const std::exception&) {
        // The exception may have left painting between a save and its restore. Popping back to the
        // starting depth gives the caller its own clip and transform again.
        while (canvas.saveCount() > depth)
            canvas.restore();
        failed(std::move(key));
        ++m_fallbacks;
        return false;
    }
}

// Makes the run, its images and its warmed caches before the first frame. When drawImages refuses
// a size or scale, the result is false but the key is not marked as failed, so a later call can
// still succeed.
bool MorphTransition::prepare(const StageScene& scene) const
{
    _RunKey key = _RunKey::of(scene);
    if (std::find(m_failed.begin(), m_failed.end(), key) != m_failed.end())
        return false;
    try {
        const MorphRun& run = runFor(scene, key);
        if (!run.drawImages(scene))
            return false;
        run.warm(scene);
        return true;
    } catch (const std::exception&) {
        failed(std::move(key));
        return false;
    }
}

// May build the run and its images to find the answer. The outgoing base decides, because paint
// lays it down at full opacity in each frame; baseImage gives it the RGB32 format when all its
// pixels are opaque.
bool MorphTransition::coversStage(const StageScene& scene) const
{
    _RunKey key = _RunKey::of(scene);
    if (std::find(m_failed.begin(), m_failed.end(), key) != m_failed.end())
        return false;
    try {
        const MorphRun& run = runFor(scene, key);
        return run.drawImages(scene) && run.fromImage.format() == QImage::Format_RGB32;
    } catch (const std::exception&) {
        failed(std::move(key));
        return false;
    }
}

// Keeps the list bounded by dropping its oldest key, after which that scene may be tried again.
void MorphTransition::failed(_RunKey key) const
{
    if (m_failed.size() >= kFailuresKept)
        m_failed.erase(m_failed.begin());
    m_failed.push_back(std::move(key));
}

namespace {

// The run painting now and the one prepared for next keep their images; older runs
// keep only their plans.
template <class Runs>
void dropOlderImages(Runs& runs)
{
    // The addition is on the left because size() - 2 would wrap around for fewer than two runs.
    // With five runs, indices 0 to 2 lose their images.
    for (size_t i = 0; i + 2 < runs.size(); ++i)
        runs[i].second.dropImages();
}

} // namespace

// Keeps m_runs in order of use, the latest at the back: finding A in A, B, C leaves B, C, A. The
// returned reference points into that list, so it must not be held across a call that reorders or
// grows it.
const MorphTransition::MorphRun& MorphTransition::runFor(const StageScene& scene, const _RunKey& key) const
{
    const auto found =
        std::find_if(m_runs.begin(), m_runs.end(), [&](const auto& entry) { return entry.first == key; });
    if (found != m_runs.end()) {
        std::rotate(found, found + 1, m_runs.end());
        dropOlderImages(m_runs);
        return m_runs.back().second;
    }
    // The plan is built before the list is touched, so an exception leaves the kept runs as they
    // were.
    MorphRun run;
    run.plan = MorphPlan::build(scene);
    ++m_prepared;
    return keepRun(key, std::move(run));
}

// Does not look for an equal key; runFor and adopt have checked that before they call it.
const MorphTransition::MorphRun& MorphTransition::keepRun(_RunKey key, MorphRun run) const
{
    m_runs.emplace_back(std::move(key), std::move(run));
    while (m_runs.size() > kRunsKept)
        m_runs.erase(m_runs.begin());
    dropOlderImages(m_runs);
    return m_runs.back().second;
}

// Carries a finished run from drawAhead to adopt, which moves it out, so one object serves for a
// single adoption.
class MorphTransition::Ahead {
public:
    MorphRun run;
};

// Records the bases at the same pixelScale that drawImages later asks for, along with the layers
// as they stand at progress 0. The recordings' results are not used here, and exceptions reach the
// caller.
std::shared_ptr<const MorphPlan> MorphTransition::planAhead(const StageScene& scene)
{
    std::shared_ptr<const MorphPlan> plan = MorphPlan::build(scene);
    const double scale = scene.pixelScale;
    (void)scene.pictures->recordList(plan->fromBase, scale);
    (void)scene.pictures->recordList(plan->toBase, scale);
    (void)scene.pictures->recordOps(std::make_shared<const std::vector<DrawOpRef>>(plan->opsAt(0, morphLayouterOf(scene))),
                                    scale);
    return plan;
}

// Works on a run of its own and leaves the kept runs and failures alone. It returns null if the
// images cannot be drawn, which adopt then records as a failure.
std::shared_ptr<MorphTransition::Ahead> MorphTransition::drawAhead(const StageScene& scene,
                                                                   std::shared_ptr<const MorphPlan> plan)
{
    auto ahead = std::make_shared<Ahead>();
    MorphRun& run = ahead->run;
    run.plan = std::move(plan);
    if (!run.drawImages(scene))
        return nullptr;
    run.warm(scene);
    // Shaped here, for this thread's font engines: they go here, not where the run goes.
    run.texts.reset();
    return ahead;
}

// Takes over a run drawn elsewhere unless its key is already held or failed, in which case ahead
// is left as it was. picturesGeneration must be that of the pictures used for painting from now
// on.
bool MorphTransition::adopt(const StageScene& scene, std::shared_ptr<Ahead> ahead, int picturesGeneration) const
{
    _RunKey key = _RunKey::of(scene);
    if (holdsRun(key) || std::find(m_failed.begin(), m_failed.end(), key) != m_failed.end())
        return false;
    if (!ahead) {
        failed(std::move(key));
        return false;
    }
    MorphRun run = std::move(ahead->run);
    // The shadows are pixels, whichever thread blurred them; the shaped texts belong
    // to the thread that shaped them, so this one shapes its own.
    run.shadowGeneration = picturesGeneration;
    // Must not stay null: keepCaches replaces both caches when either is missing, which would
    // throw away the shadows just brought over. A generation or scale that differs from the
    // scene's has the same effect.
    run.texts = std::make_shared<render::ShapedTextCache>();
    ++m_adopted;
    (void)keepRun(std::move(key), std::move(run));
    return true;
}

// Leaves the plan, so the run can be used again without matching the slides anew. The null images
// make drawImages redraw, and the null caches make keepCaches create new ones.
void MorphTransition::MorphRun::dropImages() const
{
    fromImage = QImage();
    toImage = QImage();
    imageScale = 0;
    basesAlike = false;
    shadows.reset();
    texts.reset();
    warmed = false;
}

namespace {

// In points, converted from the EMU of the document root: 12192000 by 6858000 gives 960 by 540.
QSizeF morphSlideSize(const MorphPlan& plan)
{
    const auto root = plan.presentation.require<model::DocumentRoot>(model::Presentation::rootId());
    return {double(root->slideSize().width) / kMorphEmuPerPoint, double(root->slideSize().height) / kMorphEmuPerPoint};
}

QImage baseImage(const std::shared_ptr<const render::CanvasPicture>& base, double w, double h, double scale)
{
    QImage image = render::newPixelImage(int(std::ceil(w * scale)), int(std::ceil(h * scale)),
                                         QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        throw std::runtime_error("no memory for a morph base");
    image.fill(Qt::transparent);
    {
        // The block ends the painter before the pixels are read and the format is changed.
        QPainter painter(&image);
        render::Canvas canvas(painter);
        canvas.scale(scale, scale);
        canvas.drawPicture(base);
    }
    // An opaque base (a slide background that fills every pixel) is the same pixels
    // as opaque RGB, which is copied instead of blended.
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(row[x]) != 255)
                return image;
    }
    // Relabels the pixels without converting them. That holds because with alpha 255 premultiplied
    // and plain colours are the same.
    image.reinterpretAsFormat(QImage::Format_RGB32);
    return image;
}

} // namespace

// The negated comparisons refuse NaN as well as zero and negative values. Images are redrawn when
// the scale changes or after dropImages, so repeated calls at one scale cost little.
bool MorphTransition::MorphRun::drawImages(const StageScene& scene) const
{
    const QSizeF size = morphSlideSize(*plan);
    const double scale = scene.pixelScale;
    if (!(size.width() > 0) || !(size.height() > 0) || !(scale > 0))
        return false;
    if (imageScale != scale || fromImage.isNull() || toImage.isNull()) {
        fromImage = baseImage(scene.pictures->recordList(plan->fromBase, scale), size.width(), size.height(), scale);
        toImage = baseImage(scene.pictures->recordList(plan->toBase, scale), size.width(), size.height(), scale);
        imageScale = scale;
        basesAlike = fromImage == toImage;
    }
    return true;
}

// Shadows and texts are replaced together and warmed is cleared with them, so a new pictures
// generation or scale never meets entries of the old one.
void MorphTransition::MorphRun::keepCaches(const StageScene& scene) const
{
    const double scale = scene.pixelScale;
    if (!shadows || !texts || shadowGeneration != scene.pictures->generation() || shadowScale != scale) {
        shadows = std::make_shared<render::ShadowCache>();
        texts = std::make_shared<render::ShapedTextCache>();
        shadowGeneration = scene.pictures->generation();
        shadowScale = scale;
        warmed = false;
    }
}

void MorphTransition::MorphRun::paintLayers(render::Canvas& canvas, const StageScene& scene, double e) const
{
    const QSizeF size = morphSlideSize(*plan);
    const QRectF& stage = scene.stageRect;
    // Computed before canvas.save(), so an exception from it leaves the canvas balanced.
    const std::vector<DrawOpRef> ops = plan->opsAt(e, morphLayouterOf(scene));
    keepCaches(scene);
    canvas.save();
    // The clip is set while coordinates are still the stage's; after the next two calls they are
    // slide points. A 960-point slide on a stage 1920 wide is drawn at a factor of 2.
    canvas.clipRect(stage);
    canvas.translate(stage.left(), stage.top());
    canvas.scale(stage.width() / size.width(), stage.height() / size.height());
    render::DrawListPainter painter = scene.pictures->painter();
    // The show's frames reuse shadows of objects that only moved since an earlier
    // frame, and the shaping of texts they drew before.
    painter.setShadowCache(shadows);
    painter.setShapedTextCache(texts);
    painter.paintOps(canvas, ops, scene.pixelScale);
    canvas.restore();
}

// Paints the layers at progress 0 into a throwaway image, for what that leaves in the caches.
void MorphTransition::MorphRun::warm(const StageScene& scene) const
{
    // Comes before the test of warmed because it clears that flag when the caches are replaced.
    keepCaches(scene);
    const QRectF& stage = scene.stageRect;
    const QSizeF size = morphSlideSize(*plan);
    if (warmed || !(stage.width() > 0) || !(stage.height() > 0) || !(size.width() > 0))
        return;
    // Set before the work, so a scratch image that cannot be allocated is not attempted again on
    // the next call with the same caches.
    warmed = true;
    // Device pixels as the stage's canvas has them, so the shadows fall in the
    // quarter pixels the frames will look them up in.
    const double dpr = scene.pixelScale * size.width() / stage.width();
    // Reaches from the origin to the stage's right and bottom edges, so the stage keeps its
    // offset. With pixelScale 2, a 960-point slide and a stage 1920 wide, dpr is 1.
    QImage scratch = render::newPixelImage(int(std::ceil(stage.right() * dpr)), int(std::ceil(stage.bottom() * dpr)),
                                           QImage::Format_ARGB32_Premultiplied);
    if (scratch.isNull())
        return;
    scratch.setDevicePixelRatio(dpr);
    scratch.fill(Qt::transparent);
    {
        QPainter painter(&scratch);
        render::Canvas canvas(painter);
        // A shadow is kept from the second paint of its group on.
        paintLayers(canvas, scene, 0);
        paintLayers(canvas, scene, 0);
    }
    (void)shadows->fillPhases();
}

void MorphTransition::MorphRun::paint(render::Canvas& canvas, const StageScene& scene, double e) const
{
    const QSizeF size = morphSlideSize(*plan);
    const double w = size.width();
    const double h = size.height();
    const QRectF& stage = scene.stageRect;
    if (!(stage.left() < stage.right()) || !(stage.top() < stage.bottom()) || !drawImages(scene))
        return;
    const double scale = scene.pixelScale;

    canvas.save();
    canvas.clipRect(stage);
    canvas.translate(stage.left(), stage.top());
    canvas.scale(stage.width() / w, stage.height() / h);
    // The target follows the image's rounded-up size and not the slide's, which keeps pixels
    // unstretched: 501 pixels at scale 1.5 cover 334 points of a 333.5-point slide, and the clip
    // cuts the rest.
    const auto drawBase = [&](const QImage& image, double opacity) {
        canvas.drawImage(image, QRectF(image.rect()), QRectF(0, 0, image.width() / scale, image.height() / scale),
                         opacity);
    };
    // Bases of the very same pixels cross-fade into themselves: the incoming one is
    // not blended over the outgoing (which could only move the rounding, by 1 of 255).
    if (basesAlike) {
        drawBase(fromImage, 1);
    } else {
        // The outgoing base stays at full opacity beneath the incoming one. If both were faded,
        // the canvas would show through: at 0.5 each, opaque bases would cover just 75 percent.
        drawBase(fromImage, 1);
        // Opacity moves in steps of 1/255: e = 0.25 gives 63.75, rounded to 64/255, and e = 0.001
        // rounds to 0.
        if (e >= 1)
            drawBase(toImage, 1);
        else if (e > 0)
            drawBase(toImage, double(std::lround(e * 255)) / 255);
    }
    canvas.restore();
    // Called after the restore because paintLayers sets the stage's clip and transform itself;
    // inside the saved state the scaling would apply twice.
    paintLayers(canvas, scene, e);
}

} // namespace pellavo::engine
