/*
 * Works out where the outgoing and the incoming slide go at a moment of a slide change. Apart from
 * the cut, which shows its end frame throughout, a painter here takes linear progress t, returns
 * the shared end frame from 1 on, and otherwise clamps t and builds two poses with the small
 * helpers, so negative or NaN progress gives the starting frame. Moves and splits are eased, fades
 * and wipes stay linear. The registry is a list searched by kind: filing a second painter under a
 * kind replaces the first, and lookup falls back to a fade.
 */
#include "engine/stage/stage_transitions.h"

#include "engine/stage/morph_transition.h"
#include "model/transition/transition_kind.h"

#include <algorithm>
#include <cmath>

namespace pellavo::engine {

namespace {

using Frame = StageTransitionFrame;
using Pose = StageLayerPose;

Pose movedPose(double dx, double dy)
{
    Pose pose;
    pose.dx = dx;
    pose.dy = dy;
    return pose;
}

Pose fadedPose(double opacity)
{
    Pose pose;
    pose.opacity = opacity;
    return pose;
}

// Takes edges, while QRectF wants a size: (0.75, 0, 1, 1) is stored as x 0.75 and width 0.25.
// Equal edges give an empty clip, which isHidden reports as not drawn.
Pose clippedPose(double left, double top, double right, double bottom)
{
    Pose pose;
    pose.clip = QRectF(left, top, right - left, bottom - top);
    return pose;
}

double clamp01(double t)
{
    // The test is negated because NaN fails every comparison: with t <= 0 it would pass through
    // std::min into the poses.
    if (!(t > 0)) // NaN too
        return 0;
    return std::min(t, 1.0);
}

// A direction in whole stage widths and heights, y growing downwards; the default points left.
struct Vector {
    double x = -1;
    double y = 0;
};

// Names match exactly, case included. Diagonals are not normalized: a layer pushed leftUp has to
// travel a full width and a full height, like its partner coming in.
std::optional<Vector> vectorNamed(const QString& name)
{
    static const std::pair<const char16_t*, Vector> table[] = {
        {u"left", {-1, 0}},     {u"right", {1, 0}},    {u"up", {0, -1}},      {u"down", {0, 1}},
        {u"leftUp", {-1, -1}},  {u"rightUp", {1, -1}}, {u"leftDown", {-1, 1}}, {u"rightDown", {1, 1}},
    };
    for (const auto& [key, vector] : table)
        if (name == QStringView(key))
            return vector;
    return std::nullopt;
}

// The direction in which the layers move; the kind's default direction stands in
// for a missing or unknown one.
Vector directionVector(const QString& kind, const std::optional<QString>& direction)
{
    if (direction)
        if (const auto vector = vectorNamed(*direction))
            return *vector;
    // The kind may be unknown, have no default, or name one that vectorNamed does not know; each
    // case ends at the leftward vector below.
    if (const model::TransitionKind* entry = model::TransitionKind::named(kind); entry && entry->defaultDirection)
        if (const auto vector = vectorNamed(*entry->defaultDirection))
            return *vector;
    return Vector{};
}

Frame crossFade(double t)
{
    return Frame{Pose::full(), fadedPose(clamp01(t)), true};
}

// The morph painter of a new built-in registry. A morph painter keeps per-show
// caches, so each registry gets its own rather than a shared constant.
StageTransitions::Painter newMorphTransition()
{
    return std::make_shared<const MorphTransition>();
}

} // namespace

bool StageTransitionSpec::isInstant() const
{
    // A negative duration is a cut as well, and so is "none" with a long duration.
    return type == u"none" || duration.count() < 1;
}

QString StageTransitionSpec::toString() const
{
    return QStringLiteral("StageTransitionSpec(") + type + QStringLiteral(", ")
        + QString::number(duration.count() / 1000) + QStringLiteral(" ms)");
}

const StageLayerPose& StageLayerPose::full()
{
    static const StageLayerPose pose{};
    return pose;
}

const StageLayerPose& StageLayerPose::gone()
{
    // Values go by member order (opacity, dx, dy, scale, clip), so reordering the struct's fields
    // would change this pose silently.
    static const StageLayerPose pose{0, 0, 0, 1, std::nullopt};
    return pose;
}

bool StageLayerPose::isHidden() const
{
    // Written so that a NaN opacity or clip size also counts as hidden. Offsets play no part: a
    // layer moved wholly off the stage is not hidden.
    if (!(opacity > 0))
        return true;
    return clip && (!(clip->width() > 0) || !(clip->height() > 0));
}

// The defaulted comparison of StageTransitionFrame goes through this one, so frames that differ in
// scale alone are equal too.
bool StageLayerPose::operator==(const StageLayerPose& other) const
{
    return opacity == other.opacity && dx == other.dx && dy == other.dy && clip == other.clip;
}

const StageTransitionFrame& StageTransitionFrame::end()
{
    static const StageTransitionFrame frame{StageLayerPose::gone(), StageLayerPose::full(), true};
    return frame;
}

// Slow at both ends and symmetric: 0.25 gives 0.0625, 0.75 gives 0.9375, and both branches meet at
// 0.5.
double easeInOutCubic(double t)
{
    const double c = clamp01(t);
    if (c < 0.5)
        return 4 * c * c * c;
    const double r = 2 - 2 * c;
    return 1 - r * r * r / 2;
}

// Defines instance() for one painter class. The function-local static is built on first use and
// then shared, which works because these painters hold no state.
#define PELLAVO_STAGE_CONSTANT(Class)                                                                             \
    const std::shared_ptr<const StageTransition>& Class::instance()                                              \
    {                                                                                                            \
        static const std::shared_ptr<const StageTransition> painter = std::make_shared<const Class>();           \
        return painter;                                                                                          \
    }
PELLAVO_STAGE_CONSTANT(NoStageTransition)
PELLAVO_STAGE_CONSTANT(FadeStageTransition)
PELLAVO_STAGE_CONSTANT(FadeThroughTransition)
PELLAVO_STAGE_CONSTANT(PushTransition)
PELLAVO_STAGE_CONSTANT(WipeTransition)
PELLAVO_STAGE_CONSTANT(SplitTransition)
PELLAVO_STAGE_CONSTANT(RevealTransition)
PELLAVO_STAGE_CONSTANT(CoverTransition)
#undef PELLAVO_STAGE_CONSTANT

StageTransitionFrame NoStageTransition::frameAt(const std::optional<QString>&, double) const
{
    return Frame::end();
}

StageTransitionFrame FadeStageTransition::frameAt(const std::optional<QString>&, double t) const
{
    if (t >= 1)
        return Frame::end();
    return crossFade(t);
}

StageTransitionFrame FadeThroughTransition::frameAt(const std::optional<QString>& direction, double t) const
{
    if (t >= 1)
        return Frame::end();
    // A missing direction also compares unequal to "black" and cross-fades.
    if (direction != QStringLiteral("black"))
        return crossFade(t);
    // The halves follow each other: at 0.25 the outgoing slide is at opacity 0.5, at 0.5 neither
    // shows, at 0.75 the incoming one is at 0.5.
    const double c = clamp01(t);
    if (c < 0.5)
        return Frame{fadedPose(1 - 2 * c), Pose::gone(), true};
    return Frame{Pose::gone(), fadedPose(2 * c - 1), true};
}

StageTransitionFrame PushTransition::frameAt(const std::optional<QString>& direction, double t) const
{
    if (t >= 1)
        return Frame::end();
    const Vector v = directionVector(kind(), direction);
    const double e = easeInOutCubic(t);
    // Both layers keep exactly one stage size apart, so no gap opens between them: going left with
    // e = 0.25, the outgoing is at -0.25 and the incoming at 0.75.
    return Frame{movedPose(v.x * e, v.y * e), movedPose(v.x * (e - 1), v.y * (e - 1)), true};
}

StageTransitionFrame CoverTransition::frameAt(const std::optional<QString>& direction, double t) const
{
    if (t >= 1)
        return Frame::end();
    const Vector v = directionVector(kind(), direction);
    const double e = easeInOutCubic(t);
    // The incoming layer moves as in a push, but over an outgoing one that stands still.
    return Frame{Pose::full(), movedPose(v.x * (e - 1), v.y * (e - 1)), true};
}

StageTransitionFrame RevealTransition::frameAt(const std::optional<QString>& direction, double t) const
{
    if (t >= 1)
        return Frame::end();
    const Vector v = directionVector(kind(), direction);
    const double e = easeInOutCubic(t);
    // The outgoing layer must be on top here, since it slides away from an incoming one that
    // already fills the stage.
    return Frame{movedPose(v.x * e, v.y * e), Pose::full(), false};
}

StageTransitionFrame WipeTransition::frameAt(const std::optional<QString>& direction, double t) const
{
    if (t >= 1)
        return Frame::end();
    const Vector v = directionVector(kind(), direction);
    const double c = clamp01(t);
    // The horizontal component decides first: a diagonal wipes across.
    Pose incoming;
    // The clip grows from the edge opposite the direction: going left at c = 0.25 it covers x from
    // 0.75 to 1. The slide itself does not move.
    if (v.x == 1)
        incoming = clippedPose(0, 0, c, 1);
    else if (v.x == -1)
        incoming = clippedPose(1 - c, 0, 1, 1);
    else if (v.y == 1)
        incoming = clippedPose(0, 0, 1, c);
    else
        incoming = clippedPose(0, 1 - c, 1, 1);
    return Frame{Pose::full(), incoming, true};
}

StageTransitionFrame SplitTransition::frameAt(const std::optional<QString>& direction, double t) const
{
    if (t >= 1)
        return Frame::end();
    // Split has direction names of its own, so it bypasses directionVector; anything else plays as
    // horizontalOut.
    QString name = QStringLiteral("horizontalOut");
    if (direction
        && (*direction == u"horizontalOut" || *direction == u"horizontalIn" || *direction == u"verticalOut"
            || *direction == u"verticalIn"))
        name = *direction;
    const bool horizontal = name.startsWith(u"horizontal");
    const bool out = name.endsWith(u"Out");
    const double e = easeInOutCubic(t);
    // Half the band's thickness around the middle. Outwards at e = 0.5 it is 0.25, so the incoming
    // slide shows from 0.25 to 0.75; inwards the band is the outgoing slide, shrinking from the
    // full stage to nothing.
    const double h = out ? e / 2 : (1 - e) / 2;
    const Pose band = horizontal ? clippedPose(0, 0.5 - h, 1, 0.5 + h) : clippedPose(0.5 - h, 0, 0.5 + h, 1);
    if (out)
        return Frame{Pose::full(), band, true};
    return Frame{band, Pose::full(), false};
}

StageTransitions::StageTransitions()
{
    add(NoStageTransition::instance());
    add(FadeStageTransition::instance());
}

// The painter must not be null, as its kind is read first. A replacement keeps its place in the
// list. A later add may reallocate the list, so references and pointers from add, find or lookup
// should not be held across one.
const StageTransitions::Painter& StageTransitions::add(Painter transition)
{
    const QString kind = transition->kind();
    for (auto& [key, painter] : m_painters)
        if (key == kind) {
            painter = std::move(transition);
            return painter;
        }
    m_painters.emplace_back(kind, std::move(transition));
    return m_painters.back().second;
}

StageTransitions StageTransitions::builtIn()
{
    StageTransitions registry;
    // Its kind is "fade" too, so it takes the slot of the plain cross-fade filed by the
    // constructor.
    registry.add(FadeThroughTransition::instance());
    registry.add(PushTransition::instance());
    registry.add(WipeTransition::instance());
    registry.add(SplitTransition::instance());
    registry.add(RevealTransition::instance());
    registry.add(CoverTransition::instance());
    if (Painter morph = newMorphTransition())
        registry.add(std::move(morph));
    return registry;
}

const StageTransitions::Painter* StageTransitions::find(const QString& kind) const
{
    for (const auto& [key, painter] : m_painters)
        if (key == kind)
            return &painter;
    return nullptr;
}

const StageTransitions::Painter& StageTransitions::lookup(const QString& type) const
{
    if (const Painter* painter = find(type))
        return *painter;
    if (type == u"none")
        return NoStageTransition::instance();
    // Uses the registry's own fade, so in the built-in registry an unknown type with direction
    // "black" still goes through black.
    if (const Painter* fade = find(QStringLiteral("fade")))
        return *fade;
    return FadeStageTransition::instance();
}

std::vector<QString> StageTransitions::kinds() const
{
    std::vector<QString> out;
    for (const auto& [key, painter] : m_painters)
        out.push_back(key);
    return out;
}

StageTransitionSpec StageTransitions::dry(const model::Presentation&, const QString&, const QString&)
{
    return StageTransitionSpec::none();
}

} // namespace pellavo::engine
