/*
 * Samples a compiled timeline at one moment and gives the comparison, text and lookup helpers of
 * the resulting frame. CompiledTimeline::frameAt walks the effects in list order, turns the step
 * and elapsed time into a time within one iteration, and lets sample() collect what the effect's
 * behaviours do in a fresh Slots. Slots::applyTo then folds that into the object's or paragraph's
 * AnimatedProps, so the order of the effects decides which one wins. Nothing is remembered between
 * calls: every frame is rebuilt from the compiled data, which makes jumping to any step or time as
 * valid as playing forward.
 */
#include "model/playback/animation_frame.h"

#include "model/base/hash.h"
#include "model/base/text_form.h"
#include "model/playback/animation_compiler.h"

#include <algorithm>
#include <cmath>

namespace pellavo::model {

size_t RevealClip::hash() const
{
    return hashAll(left, top, right, bottom, ellipse);
}

QString RevealClip::toString() const
{
    return QStringLiteral("RevealClip(") + doubleText(left) + QStringLiteral(", ") + doubleText(top)
        + QStringLiteral(", ") + doubleText(right) + QStringLiteral(", ") + doubleText(bottom)
        + (ellipse ? QStringLiteral(", elipse") : QString()) + u')';
}

size_t AnimatedProps::hash() const
{
    return hashAll(visible, opacity, dx, dy, scaleX, scaleY, rotation, clip, fill, stroke, text);
}

QString AnimatedProps::toString() const
{
    // Stroke and text colours are not printed, so two values that compare unequal can give the
    // same text.
    QString s = QStringLiteral("AnimatedProps(") + (visible ? QStringLiteral("visível") : QStringLiteral("escondido"))
        + QStringLiteral(", op ") + doubleText(opacity) + QStringLiteral(", (") + doubleText(dx) + QStringLiteral(", ")
        + doubleText(dy) + QStringLiteral("), ×(") + doubleText(scaleX) + QStringLiteral(", ") + doubleText(scaleY)
        + QStringLiteral("), ") + doubleText(rotation) + QStringLiteral("°");
    if (clip)
        s += QStringLiteral(", ") + clip->toString();
    if (fill)
        s += QStringLiteral(", ") + fill->toString();
    return s + u')';
}

// The pointer leads into this frame's own list, so it lasts only as long as the frame lives and
// its lists stay unchanged.
const AnimatedProps* AnimationFrame::object(const QString& objectId) const
{
    for (const auto& [id, props] : objects) {
        if (id == objectId)
            return &props;
    }
    return nullptr;
}

const AnimationFrame::ParagraphProps* AnimationFrame::paragraphsOf(const QString& objectId) const
{
    for (const auto& [id, list] : paragraphs) {
        if (id == objectId)
            return &list;
    }
    return nullptr;
}

const AnimatedProps* AnimationFrame::paragraph(const QString& objectId, int index) const
{
    if (const ParagraphProps* list = paragraphsOf(objectId)) {
        for (const auto& [i, props] : *list) {
            if (i == index)
                return &props;
        }
    }
    return nullptr;
}

namespace {

// What one effect does at one moment; an unset slot leaves the property alone.
struct Slots {
    std::optional<bool> visible;
    std::optional<double> opacity, dx, dy, scaleX, scaleY, rotation;
    // Tells "no reveal ran" from "a reveal ran and left no clip": with clipSet true and clip
    // empty, applyTo removes the clip an earlier effect had set.
    bool clipSet = false;
    std::optional<RevealClip> clip;
    std::optional<FixedColor> fill, stroke, text;

    // Later effects replace visibility, opacity, clip and colours; offsets and
    // rotations add up; scales multiply.
    void applyTo(AnimatedProps& acc) const
    {
        if (visible)
            acc.visible = *visible;
        if (opacity)
            acc.opacity = *opacity;
        if (dx)
            acc.dx += *dx;
        if (dy)
            acc.dy += *dy;
        if (rotation)
            acc.rotation += *rotation;
        // Scales of successive effects combine: 1.5 followed by 2 gives 3, while two offsets of
        // 0.1 give 0.2.
        if (scaleX)
            acc.scaleX *= *scaleX;
        if (scaleY)
            acc.scaleY *= *scaleY;
        if (clipSet)
            acc.clip = clip;
        if (fill)
            acc.fill = fill;
        if (stroke)
            acc.stroke = stroke;
        if (text)
            acc.text = text;
    }
};

double lerp(double a, double b, double p)
{
    return a + (b - a) * p;
}

// Computes the shown part of the box for a shown share q, from 0 for hidden to 1 for full.
RevealClip clipAt(const QString& shape, const std::optional<QString>& direction, double q)
{
    q = std::clamp(q, 0.0, 1.0);
    const QString dir = direction.value_or(QString());
    // The direction names the way the visible edge travels as q grows: "down" at q = 0.25 shows
    // the top quarter, (0, 0, 1, 0.25). A missing or unknown direction wipes upwards from the
    // bottom, (0, 0.75, 1, 1).
    if (shape == u"wipe") {
        if (dir == u"down")
            return {0, 0, 1, q, false};
        if (dir == u"left")
            return {1 - q, 0, 1, 1, false};
        if (dir == u"right")
            return {0, 0, q, 1, false};
        return {0, 1 - q, 1, 1, false};
    }
    if (shape == u"box")
        return {0.5 - q / 2, 0.5 - q / 2, 0.5 + q / 2, 0.5 + q / 2, false};
    if (shape == u"circle") {
        // The ellipse must reach the corners of the box at q = 1, so its half axes grow to √2/2 ≈
        // 0.707 rather than 0.5. The rectangle then runs from about -0.207 to 1.207, so clip
        // values outside 0..1 are normal here.
        const double e = q * std::sqrt(2.0) / 2;
        return {0.5 - e, 0.5 - e, 0.5 + e, 0.5 + e, true};
    }
    // split
    if (dir.contains(u"vertical"))
        return {0.5 - q / 2, 0, 0.5 + q / 2, 1, false};
    return {0, 0.5 - q / 2, 1, 0.5 + q / 2, false};
}

FixedColor blend(const FixedColor& a, const FixedColor& b, double p)
{
    // Each 8-bit channel is mixed separately and rounded, so halfway from 0 to 255 gives 128.
    // Alpha stays a fraction and is not rounded.
    auto channel = [p](int from, int to) {
        return int(std::clamp(std::round(from + (to - from) * p), 0.0, 255.0));
    };
    const int r = channel((a.rgb >> 16) & 0xFF, (b.rgb >> 16) & 0xFF);
    const int g = channel((a.rgb >> 8) & 0xFF, (b.rgb >> 8) & 0xFF);
    const int bl = channel(a.rgb & 0xFF, b.rgb & 0xFF);
    return FixedColor((r << 16) | (g << 8) | bl, lerp(a.alpha, b.alpha, p));
}

// Gives the offset of one side. A formula yields an absolute centre, so the object's own centre is
// subtracted: 0.8 for an object at 0.5 is an offset of 0.3. A result that is not finite counts as
// no offset.
double sideValue(const MoveSide& side, const AnimVariables& vars, double own)
{
    if (!side.formula)
        return side.value;
    const double v = side.formula->evaluate(vars) - own;
    return std::isfinite(v) ? v : 0.0;
}

// When both sides of an axis stand still, sample() leaves that offset unset, so a purely vertical
// move does not overwrite a dx set by another behaviour of the same effect.
bool standsStill(const MoveSide& side)
{
    if (!side.formula)
        return side.value == 0;
    return side.formula->source() == u"x" || side.formula->source() == u"y";
}

// One behaviour at iteration time t. A behaviour that lacks the values its kind
// needs (only a broken file makes one) leaves the acc alone.
void sample(const CompiledBehavior& c, Slots& acc, const AnimBox& box, double t)
{
    // Before its start a behaviour writes nothing, not even its "from" value.
    if (t < c.start)
        return;
    // Progress stays at 1 after the end, which holds the final value. With start 200 and duration
    // 400, t = 300 gives 0.25; a zero duration jumps straight to 1.
    const double p = c.duration > 0 ? std::clamp((t - c.start) / c.duration, 0.0, 1.0) : 1.0;
    const Behavior& b = c.behavior;
    // Slots are assigned here, not added to: within one effect a later behaviour replaces an
    // earlier one on the same property. Adding and multiplying happen only between effects, in
    // applyTo.
    switch (b.kind) {
    case BehaviorKind::visibility:
        if (b.visible)
            acc.visible = *b.visible;
        break;
    case BehaviorKind::opacity:
        if (b.from && b.to)
            acc.opacity = lerp(*b.from, *b.to, p);
        break;
    case BehaviorKind::scale:
        if (b.from && b.to && b.fromY && b.toY) {
            acc.scaleX = lerp(*b.from, *b.to, p);
            acc.scaleY = lerp(*b.fromY, *b.toY, p);
        }
        break;
    case BehaviorKind::rotate:
        if (b.to)
            acc.rotation = lerp(b.from.value_or(0.0), *b.to, p);
        break;
    case BehaviorKind::move:
        if (c.walker) {
            const Vec2 at = c.walker->pointAt(p);
            // Offsets are measured from the path's first point, so the object starts in place even
            // when the path does not begin at zero.
            const Vec2 origin = c.walker->pointAt(0);
            acc.dx = at.x - origin.x;
            acc.dy = at.y - origin.y;
        } else {
            // The formulas also receive the progress p, so both sides are evaluated again for
            // every sample before they are interpolated.
            const AnimVariables vars{box.x, box.y, box.width, box.height, p};
            if (!(standsStill(c.fromX) && standsStill(c.toX)))
                acc.dx = lerp(sideValue(c.fromX, vars, box.x), sideValue(c.toX, vars, box.x), p);
            if (!(standsStill(c.fromY) && standsStill(c.toY)))
                acc.dy = lerp(sideValue(c.fromY, vars, box.y), sideValue(c.toY, vars, box.y), p);
        }
        break;
    case BehaviorKind::reveal: {
        if (!b.reveal || !b.revealIn)
            break;
        const bool in = *b.revealIn;
        // An entrance uncovers the object as p grows and an exit covers it again, so an exit at p
        // = 0.25 still shows 0.75.
        const double q = in ? p : 1 - p;
        acc.clipSet = true;
        const QString& shape = *b.reveal;
        if (shape != u"wipe" && shape != u"box" && shape != u"circle" && shape != u"split") {
            // A filter kept by name plays as a fade.
            acc.opacity = q;
            acc.clip = p >= 1 && !in ? std::optional(RevealClip::nothing()) : std::nullopt;
        } else if (p >= 1) {
            // A finished entrance drops the clip altogether. A finished exit needs the explicit
            // empty clip, because no clip would mean fully shown.
            acc.clip = in ? std::nullopt : std::optional(RevealClip::nothing());
        } else {
            acc.clip = clipAt(shape, b.revealDirection, q);
        }
        break;
    }
    case BehaviorKind::color: {
        if (!c.toColor || !b.colorTarget)
            break;
        // Without a start colour the target colour applies from the first moment. At the end the
        // target is used as it is, without passing through the blend.
        const FixedColor color = p >= 1 ? *c.toColor : blend(c.fromColor.value_or(*c.toColor), *c.toColor, p);
        switch (*b.colorTarget) {
        case ColorTarget::fill: acc.fill = color; break;
        case ColorTarget::stroke: acc.stroke = color; break;
        case ColorTarget::text: acc.text = color; break;
        }
        break;
    }
    }
}

// Returns a pointer to the value stored under the key, const when the list is const, or null.
// list.front() stands only inside decltype and is never executed, so an empty list is fine.
template <class List, class Key>
auto* findEntry(List& list, const Key& key)
{
    for (auto& entry : list) {
        if (entry.first == key)
            return &entry.second;
    }
    return static_cast<decltype(&list.front().second)>(nullptr);
}

} // namespace

AnimationFrame CompiledTimeline::frameAt(int step, int64_t elapsedMs) const
{
    AnimationFrame frame;
    if (m_effects.empty())
        return frame;

    auto hiddenParagraphsOf = [this](const QString& id) -> const std::vector<int>* {
        for (const auto& [objectId, indices] : m_hiddenParagraphs) {
            if (objectId == id)
                return &indices;
        }
        return nullptr;
    };
    // Finds or creates the object's entry; a new one starts hidden when the object waits for its
    // first effect. The reference points into a vector that a later insertion may reallocate, so
    // use it at once and do not keep it across another call.
    auto objectAcc = [&](const QString& id) -> AnimatedProps& {
        if (auto* acc = findEntry(frame.objects, id))
            return *acc;
        AnimatedProps props;
        props.visible = !m_hiddenObjects.contains(id);
        frame.objects.emplace_back(id, props);
        return frame.objects.back().second;
    };
    auto paragraphAcc = [&](const QString& id, int index) -> AnimatedProps& {
        auto* list = findEntry(frame.paragraphs, id);
        if (!list) {
            frame.paragraphs.emplace_back(id, AnimationFrame::ParagraphProps{});
            list = &frame.paragraphs.back().second;
        }
        if (auto* acc = findEntry(*list, index))
            return *acc;
        AnimatedProps props;
        const auto* hidden = hiddenParagraphsOf(id);
        props.visible = !(hidden && std::find(hidden->begin(), hidden->end(), index) != hidden->end());
        list->emplace_back(index, props);
        return list->back().second;
    };

    // Hidden entries are made before any effect is sampled, because an effect of a later step is
    // skipped below and could not report that its object is still hidden. This also puts them
    // first in the frame's lists.
    for (const QString& id : m_hiddenObjects)
        objectAcc(id);
    for (const auto& [id, indices] : m_hiddenParagraphs) {
        for (int index : indices)
            paragraphAcc(id, index);
    }

    for (const CompiledEffect& e : m_effects) {
        // A whole object gets its entry even when its effect belongs to a later step. Paragraphs
        // that start visible appear only once their effect has begun.
        if (e.target.isWholeObject())
            objectAcc(e.target.objectId);
        if (e.step > step)
            continue;
        double t = 0;
        if (e.step < step) {
            // A bounded effect of an earlier step counts as complete, even if the click came
            // before it had finished playing.
            if (!e.isUnbounded())
                t = e.activeMs;
            else if (e.effect.repeat.untilEndOfSlide)
                t = double(elapsedMs); // keeps running; its phase counts from this step
            else
                t = e.durationMs; // until the next click: rests at the end of one run
        } else {
            // An effect with startMs 500 has local time 200 at 700 ms into the step. At exactly
            // 500 it is already sampled, with t = 0.
            t = double(elapsedMs - e.startMs);
            if (t < 0)
                continue;
        }
        const double iterationTime = e.iterationTime(t);
        const AnimBox box = boxOf(e.target.objectId);
        Slots acc;
        // Behaviours come sorted by start time, so of two that set the same property the one that
        // started last decides. With fades at 0..200 and 200..400, t = 300 shows the second.
        for (const CompiledBehavior& b : e.behaviors)
            sample(b, acc, box, iterationTime);
        if (e.target.isWholeObject()) {
            acc.applyTo(objectAcc(e.target.objectId));
        } else {
            // Both ends are included: 0..2 changes three paragraphs, each with the same slots.
            for (int i = *e.target.first; i <= *e.target.last; ++i)
                acc.applyTo(paragraphAcc(e.target.objectId, i));
        }
    }
    return frame;
}

} // namespace pellavo::model
