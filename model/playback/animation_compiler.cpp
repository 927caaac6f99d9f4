/*
 * Turns a slide's list of effects into a timeline: each effect kept gets a click step, a start
 * time within it, a length, the paragraphs it covers and its behaviors in time order.
 * CompiledTimeline::compile picks the lookup for frames and fills and hands over to a
 * TimelineCompiler, which walks the effects once in order, carrying the step and its running times
 * from one to the next, and afterwards derives the indefinite steps and what is hidden at the
 * start. CompiledEffect::iterationTime then maps a time since an effect's start to a position
 * within one pass.
 */
#include "model/playback/animation_compiler.h"

#include "model/animation/animation_catalog.h"
#include "model/base/hash.h"
#include "model/base/text_form.h"
#include "model/document/document_root.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/objects/layout.h"
#include "model/objects/master.h"
#include "model/objects/slide_object.h"
#include "model/playback/resolved_object_lookup.h"
#include "model/style/appearance_props.h"
#include "model/style/color_theme.h"
#include "model/style/fill.h"
#include "model/style/stroke_props.h"
#include "model/text/text_body.h"
#include "model/theme/deck_theme.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace pellavo::model {

// --- small values ---------------------------------------------------------------

size_t AnimTarget::hash() const
{
    return hashAll(objectId, first, last);
}

QString AnimTarget::toString() const
{
    if (!first)
        return QStringLiteral("AnimTarget(") + objectId + u')';
    return QStringLiteral("AnimTarget(") + objectId + QStringLiteral(" ¶") + intText(*first) + QStringLiteral("..")
        + intText(last.value_or(*first)) + u')';
}

size_t AnimBox::hash() const
{
    return hashAll(x, y, width, height);
}

QString AnimBox::toString() const
{
    return QStringLiteral("AnimBox(") + doubleText(x) + QStringLiteral(", ") + doubleText(y) + QStringLiteral(", ")
        + doubleText(width) + QStringLiteral(", ") + doubleText(height) + u')';
}

MoveSide MoveSide::of(const std::optional<QString>& text, std::optional<double> number)
{
    // Text that parses as a formula wins and the number is ignored; text that does not parse falls
    // back to the number, or to 0 without one.
    if (text) {
        if (auto formula = AnimFormula::parse(*text))
            return MoveSide{std::move(formula), 0};
    }
    return MoveSide{std::nullopt, number.value_or(0.0)};
}

// Maps linear progress u from 0 to 1 onto eased progress with the same ends: quadratic over the
// first a, constant speed r between, quadratic over the last d. With accelerate 0.5 and decelerate
// 0, r is 1.333, so u 0.25 gives 0.083, u 0.5 gives 0.333 and u 1 gives 1.
double animationEase(double u, double accelerate, double decelerate)
{
    // NaN is replaced first because clamp would pass it through.
    double a = std::clamp(std::isnan(accelerate) ? 0.0 : accelerate, 0.0, 1.0);
    double d = std::clamp(std::isnan(decelerate) ? 0.0 : decelerate, 0.0, 1.0);
    // Phases that overlap are shrunk in proportion: 1 and 1 become 0.5 and 0.5.
    if (a + d > 1) {
        const double sum = a + d;
        a /= sum;
        d /= sum;
    }
    if (a == 0 && d == 0)
        return u;
    const double r = 1 / (1 - a / 2 - d / 2);
    if (u < a)
        return r * u * u / (2 * a);
    if (u > 1 - d)
        return 1 - r * (1 - u) * (1 - u) / (2 * d);
    return r * (u - a / 2);
}

// Gives a time from 0 to durationMs within one pass, with repeats, reversal and easing applied.
// With a duration of 1000, auto reverse, no easing and enough active time, the period is 2000: t
// 3500 lies 1500 into its pass, on the way back, and gives 500.
double CompiledEffect::iterationTime(double t) const
{
    const double d = durationMs;
    const double period = effect.autoReverse ? 2 * d : d;
    if (!(period > 0))
        return d;
    t = std::max(t, 0.0);
    // An effect with a limit stays where it stopped once its active time is over; an unbounded one
    // keeps cycling.
    if (activeMs < EffectTiming::kUnboundedMs)
        t = std::min(t, double(activeMs));
    double f = t / period - std::floor(t / period);
    // A positive exact multiple of the period is the end of a period, not the start
    // of the next: an effect that is over rests at its last state.
    if (f == 0 && t > 0)
        f = 1;
    double g = f * period;
    if (effect.autoReverse && g > d)
        g = 2 * d - g;
    return animationEase(std::clamp(g / d, 0.0, 1.0), effect.accelerate, effect.decelerate) * d;
}

QString CompiledEffect::toString() const
{
    return QStringLiteral("CompiledEffect(") + effect.id + QStringLiteral(", passo ") + intText(step)
        + QStringLiteral(", ") + intText(startMs) + u'+' + intText(activeMs) + QStringLiteral(" ms)");
}

// --- object lookup ----------------------------------------------------------------

namespace {

// Answers from the object's own base alone, with no inheritance from a layout or master
// placeholder.
class OwnPropsLookup final : public AnimObjectLookup {
public:
    std::optional<EmuFrame> frameOf(const Presentation&, const SlideObject& object) const override
    {
        return object.base().frame;
    }
    Ref<Fill> fillOf(const Presentation&, const SlideObject& object, ColorTarget target) const override
    {
        const auto& appearance = object.base().appearance;
        switch (target) {
        case ColorTarget::fill: return appearance->fill;
        case ColorTarget::stroke: return appearance->stroke ? appearance->stroke->fill : nullptr;
        case ColorTarget::text: return nullptr;
        }
        return nullptr;
    }
};

} // namespace

const AnimObjectLookup& AnimObjectLookup::ownProps()
{
    static const OwnPropsLookup lookup;
    return lookup;
}

// --- compilation ------------------------------------------------------------------

class TimelineCompiler {
public:
    // Keeps references to the presentation, catalog and lookup, which must outlive it. Good for
    // one compile() only, as that call moves the collected boxes out.
    TimelineCompiler(const Presentation& presentation, Ref<Slide> slide, const AnimationCatalog& catalog,
                     const AnimObjectLookup& lookup)
        : m_presentation(presentation), m_slide(std::move(slide)), m_catalog(catalog), m_lookup(lookup)
    {
    }

    CompiledTimeline compile();

private:
    std::optional<AnimTarget> targetOf(const Effect& effect, const SlideObject& object) const;
    AnimBox boxOf(const SlideObject& object) const;
    std::optional<FixedColor> colorOf(const SlideObject& object, ColorTarget target);
    const ColorTheme& colorTheme();
    CompiledBehavior compileBehavior(const Behavior& behavior, double scale, const SlideObject& object);

    const Presentation& m_presentation;
    Ref<Slide> m_slide;
    const AnimationCatalog& m_catalog;
    const AnimObjectLookup& m_lookup;
    std::map<QString, AnimBox> m_boxes;
    std::optional<ColorTheme> m_colorTheme;
};

CompiledTimeline CompiledTimeline::compile(const Presentation& presentation, const QString& slideId,
                                           const AnimationCatalog& catalog, const AnimObjectLookup* lookup)
{
    auto slide = presentation.find<Slide>(slideId);
    if (!slide || slide->timeline()->effects.empty())
        return CompiledTimeline(slideId);
    if (lookup)
        return TimelineCompiler(presentation, slide, catalog, *lookup).compile();
    // What the show plays: settled frames and colours. The resolver inside is only
    // made when a box or a present colour is needed.
    const ResolvedObjectLookup resolved(presentation);
    return TimelineCompiler(presentation, slide, catalog, resolved).compile();
}

// Turns paragraph keys into positions in the text; nullopt means none of the named paragraphs
// exists and the effect is dropped. With keys 4, 9, 2 in the text, a range from 9 to 4 finds
// positions 1 and 0 and is returned as 0..1.
std::optional<AnimTarget> TimelineCompiler::targetOf(const Effect& effect, const SlideObject& object) const
{
    const EffectTarget& t = effect.target;
    if (!t.firstParagraphKey && !t.lastParagraphKey)
        return AnimTarget{t.objectId, std::nullopt, std::nullopt};
    std::vector<int> keys;
    if (auto text = object.text()) {
        for (const auto& paragraph : text->paragraphs())
            keys.push_back(paragraph->props->key);
    }
    if (keys.empty())
        return AnimTarget{t.objectId, std::nullopt, std::nullopt};
    auto indexOf = [&keys](int key) {
        auto it = std::find(keys.begin(), keys.end(), key);
        return it == keys.end() ? -1 : int(it - keys.begin());
    };
    // An unset first key means the start of the text, an unset last key the first paragraph alone.
    // A key that is set but not found gives -1, and the other end then stands in for it.
    int first = t.firstParagraphKey ? indexOf(*t.firstParagraphKey) : 0;
    int last = t.lastParagraphKey ? indexOf(*t.lastParagraphKey) : first;
    if (first < 0 && last < 0)
        return std::nullopt;
    if (first < 0)
        first = last;
    if (last < 0)
        last = first;
    return AnimTarget{t.objectId, std::min(first, last), std::max(first, last)};
}

AnimBox TimelineCompiler::boxOf(const SlideObject& object) const
{
    try {
        auto root = m_presentation.find<DocumentRoot>(Presentation::rootId());
        if (!root)
            return {};
        const double w = double(root->slideSize().width);
        const double h = double(root->slideSize().height);
        if (!(w > 0) || !(h > 0))
            return {};
        const auto frame = m_lookup.frameOf(m_presentation, object);
        if (!frame)
            return {};
        // From the object's parent space to the slide: each enclosing group's child
        // transform, innermost first.
        Affine toSlide = Affine::identity;
        for (const auto& group : m_presentation.groupChainOf(object.id()))
            toSlide = group->childTransform().multiply(toSlide);
        const double fw = double(frame->width());
        const double fh = double(frame->height());
        const Vec2 centre = toSlide.apply(Vec2{double(frame->x()) + fw / 2, double(frame->y()) + fh / 2});
        // The lengths of the transformed sides take in the scale of enclosing groups but not their
        // rotation.
        const Vec2 across = toSlide.applyVector(Vec2{fw, 0});
        const Vec2 down = toSlide.applyVector(Vec2{0, fh});
        return AnimBox{centre.x / w, centre.y / h, across.length() / w, down.length() / h};
    } catch (const std::exception&) {
        return {};
    }
}

// Worked out for the first theme colour and then kept, so later colours of the slide reuse it.
const ColorTheme& TimelineCompiler::colorTheme()
{
    if (m_colorTheme)
        return *m_colorTheme;
    ColorTheme theme;
    // A slide whose layout or master cannot be found gets the built-in colours and
    // the standard map; a master without a theme keeps the built-in colours.
    auto layout = m_presentation.find<Layout>(m_slide->layoutId());
    auto master = layout ? m_presentation.find<Master>(layout->masterId()) : nullptr;
    if (master) {
        if (auto deckTheme = m_presentation.find<DeckTheme>(master->themeId()))
            theme.colors = deckTheme->colorsOrOffice();
        // The nearest colour map wins: slide, then layout, then master. layout is not null here,
        // because the master was found through it.
        if (m_slide->colorMapOverride())
            theme.map = *m_slide->colorMapOverride();
        else if (layout->colorMapOverride())
            theme.map = *layout->colorMapOverride();
        else
            theme.map = master->colorMap();
    }
    m_colorTheme = std::move(theme);
    return *m_colorTheme;
}

std::optional<FixedColor> TimelineCompiler::colorOf(const SlideObject& object, ColorTarget target)
{
    if (target == ColorTarget::text)
        return std::nullopt;
    try {
        const Ref<Fill> fill = m_lookup.fillOf(m_presentation, object, target);
        if (!fill || !fill->is<ColorFill>())
            return std::nullopt;
        const auto& color = fill->as<ColorFill>().color;
        if (!color)
            return std::nullopt;
        // A fixed colour returns before the theme is asked for, so layout and master are looked up
        // only when a theme colour needs them.
        if (color->isFixed())
            return color->as<FixedColor>();
        const ColorTheme& theme = colorTheme();
        return *color->as<ThemeColor>().toFixed(theme.colors, theme.map);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

CompiledBehavior TimelineCompiler::compileBehavior(const Behavior& behavior, double scale, const SlideObject& object)
{
    CompiledBehavior c;
    c.behavior = behavior;
    // The compiled times are stretched while the copied behavior keeps its own. With scale 2.5, an
    // offset of 100 and a duration of 300 become 250 and 750.
    c.start = behavior.offsetMs * scale;
    c.duration = behavior.durationMs * scale;
    if (behavior.kind == BehaviorKind::move && behavior.path)
        c.walker = PathWalker::of(*behavior.path);
    if (behavior.kind == BehaviorKind::color) {
        c.toColor = behavior.toColor;
        c.fromColor = behavior.fromColor;
        // A behavior without a start colour begins at the object's colour as the lookup gives it;
        // if there is none, fromColor stays unset.
        if (!c.fromColor && behavior.colorTarget)
            c.fromColor = colorOf(object, *behavior.colorTarget);
    }
    const auto x = [](const std::optional<AnimPosition>& p) { return p ? std::optional(p->x) : std::nullopt; };
    const auto y = [](const std::optional<AnimPosition>& p) { return p ? std::optional(p->y) : std::nullopt; };
    c.fromX = MoveSide::of(x(behavior.fromPosition), behavior.from);
    c.fromY = MoveSide::of(y(behavior.fromPosition), behavior.fromY);
    c.toX = MoveSide::of(x(behavior.toPosition), behavior.to);
    c.toY = MoveSide::of(y(behavior.toPosition), behavior.toY);
    return c;
}

CompiledTimeline TimelineCompiler::compile()
{
    CompiledTimeline out(m_slide->id());
    int step = 0;
    // base is the time in the current step from which delays count; chainEnd is the latest end in
    // that step so far. If a click effect ends at 500 and a with-previous one runs from 200 to
    // 1200, an after-previous effect with a delay of 100 starts at 1300.
    int64_t base = 0;
    int64_t chainEnd = 0;
    // First-met entries of the hidden-at-start bookkeeping, in order.
    std::vector<std::pair<QString, bool>> objectHidden;
    std::vector<std::pair<QString, std::vector<std::pair<int, bool>>>> paragraphHidden;

    for (const Effect& effect : m_slide->timeline()->effects) {
        auto object = m_presentation.find<SlideObject>(effect.target.objectId);
        // Skipped before the trigger is looked at, so an effect without its object or paragraphs
        // opens no step, even on a click; a with-previous effect behind it joins the step already
        // running.
        if (!object)
            continue;
        auto target = targetOf(effect, *object);
        if (!target)
            continue;

        switch (effect.trigger) {
        case EffectTrigger::onClick:
            out.m_stepEnds.push_back(0);
            ++step;
            base = chainEnd = 0;
            break;
        case EffectTrigger::withPrevious: break;
        case EffectTrigger::afterPrevious: base = chainEnd; break;
        }
        const int64_t start = base + std::max(effect.delayMs, 0);

        const std::vector<Behavior> behaviors = m_catalog.resolvedBehaviors(effect);
        const int span = EffectTiming::spanMs(behaviors);
        int iteration = 1;
        double scale = 1;
        if (m_catalog.recipeFor(effect)) {
            iteration = std::max(span, 1);
        } else {
            // A file's behaviours are stretched to fill the effect's duration.
            iteration = std::max(effect.durationMs > 0 ? effect.durationMs : span, 1);
            // A duration of 1000 over a span of 400 gives a scale of 2.5; a span of 0 has nothing
            // to stretch.
            scale = span > 0 ? double(iteration) / span : 1.0;
        }
        const int active = effect.activeMs(iteration);
        // An unbounded effect counts as one iteration, so an after-previous effect behind it still
        // gets a reachable start time.
        const int64_t end = start + (active >= EffectTiming::kUnboundedMs ? iteration : active);
        chainEnd = std::max(chainEnd, end);
        out.m_stepEnds.back() = std::max(out.m_stepEnds.back(), end);

        std::vector<Behavior> sorted = behaviors;
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const Behavior& a, const Behavior& b) { return a.offsetMs < b.offsetMs; });
        CompiledEffect compiled{effect, *target, step, start, iteration, active, {}};
        compiled.behaviors.reserve(sorted.size());
        for (const Behavior& b : sorted)
            compiled.behaviors.push_back(compileBehavior(b, scale, *object));

        const bool hidden = effect.startsHidden();
        if (target->isWholeObject()) {
            // The first effect on an object alone decides whether it begins hidden; later ones
            // find the entry and leave it as it is.
            auto it = std::find_if(objectHidden.begin(), objectHidden.end(),
                                   [&](const auto& e) { return e.first == target->objectId; });
            if (it == objectHidden.end())
                objectHidden.emplace_back(target->objectId, hidden);
        } else {
            auto it = std::find_if(paragraphHidden.begin(), paragraphHidden.end(),
                                   [&](const auto& e) { return e.first == target->objectId; });
            if (it == paragraphHidden.end()) {
                paragraphHidden.emplace_back(target->objectId, std::vector<std::pair<int, bool>>{});
                // emplace_back may move the vector's storage, so the iterator is taken anew.
                it = paragraphHidden.end() - 1;
            }
            // Decided per paragraph: after an effect on 0..2, one on 1..3 adds an entry for 3
            // alone.
            for (int i = *target->first; i <= *target->last; ++i) {
                auto& entries = it->second;
                if (std::none_of(entries.begin(), entries.end(), [i](const auto& e) { return e.first == i; }))
                    entries.emplace_back(i, hidden);
            }
        }
        if (!m_boxes.contains(target->objectId))
            m_boxes.emplace(target->objectId, boxOf(*object));

        out.m_effects.push_back(std::move(compiled));
    }

    out.m_clicks = step;
    out.m_indefinite.assign(size_t(step) + 1, false);
    for (const auto& e : out.m_effects) {
        if (!e.isUnbounded())
            continue;
        out.m_indefinite[size_t(e.step)] = true;
        // An effect running until the end of the slide also marks the later steps: with three
        // clicks and such an effect in step 1, the flags for steps 0 to 3 are false, true, true,
        // true.
        if (e.effect.repeat.untilEndOfSlide) {
            for (size_t s = size_t(e.step) + 1; s < out.m_indefinite.size(); ++s)
                out.m_indefinite[s] = true;
        }
    }
    out.m_boxes = std::move(m_boxes);
    for (const auto& [id, hidden] : objectHidden) {
        if (hidden)
            out.m_hiddenObjects.push_back(id);
    }
    for (const auto& [id, entries] : paragraphHidden) {
        std::vector<int> indices;
        for (const auto& [index, hidden] : entries) {
            if (hidden)
                indices.push_back(index);
        }
        // Added even with no indices, so an object with paragraph effects has an entry although
        // none of its paragraphs starts hidden.
        out.m_hiddenParagraphs.emplace_back(id, std::move(indices));
    }
    return out;
}

// --- the compiled timeline ----------------------------------------------------------

CompiledTimeline::CompiledTimeline(QString slideId) : m_slideId(std::move(slideId))
{
}

bool CompiledTimeline::isIndefinite(int step) const
{
    // The sign is tested before the cast, as a negative step would turn into a huge index; steps
    // out of range give false.
    return step >= 0 && size_t(step) < m_indefinite.size() && m_indefinite[size_t(step)];
}

AnimBox CompiledTimeline::boxOf(const QString& objectId) const
{
    auto it = m_boxes.find(objectId);
    return it == m_boxes.end() ? AnimBox{} : it->second;
}

QString CompiledTimeline::toString() const
{
    return QStringLiteral("CompiledTimeline(") + m_slideId + QStringLiteral(", ") + intText(int64_t(m_effects.size()))
        + QStringLiteral(" efeitos, ") + intText(m_clicks) + QStringLiteral(" cliques)");
}

} // namespace pellavo::model
