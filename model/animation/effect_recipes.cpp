/*
 * Turns the parameter texts and duration of an effect into timed behaviours for entrances, exits,
 * emphasis and motion paths, and turns behaviours or preset ids found in a file back into
 * parameter texts. Each constructor hands the base class a constant description; behaviors then
 * reads parameters through paramValue, intParam or a direction lookup and assembles the list with
 * the small builders at the top. Where a recipe defines recognizeParams, it inverts that recipe's
 * behaviors, so a change to one has to be matched in the other. Entrances put a switch to visible
 * first in the list, and exits finish with a switch to hidden. Fly and wipe share one class per
 * pair, with m_in choosing the entrance or exit form.
 */
#include "model/animation/effect_recipes.h"

#include "model/animation/motion_path.h"
#include "model/base/text_form.h"
#include "model/geometry/path_command.h"

#include <algorithm>
#include <cmath>

namespace pellavo::model {

namespace {

using K = BehaviorKind;

// d: the effect's duration, at least 1.
int runOf(const Effect& effect)
{
    // Zero and negative durations both become 1, so a behaviour that takes its length from here is
    // never empty or negative.
    return effect.durationMs <= 0 ? 1 : effect.durationMs;
}

// Entrances start with this: the object is switched on at offset 0, while the animation beside it
// is still at its starting value.
Behavior shown()
{
    return Behavior::visibility(true, 0, 1);
}

// The switch fills the last millisecond, so hiding does not extend the effect: a duration of 500
// gives offset 499 and length 1. A duration of 1 has no earlier millisecond, so the offset is 0
// rather than negative.
Behavior hideAtEnd(int d)
{
    return Behavior::visibility(false, d < 2 ? 0 : d - 1, 1);
}

// Sets only the kind and the timing. The caller fills in the fields that its kind uses, and the
// others keep the defaults of Behavior.
Behavior span(BehaviorKind kind, int offsetMs, int durationMs)
{
    Behavior b;
    b.kind = kind;
    b.offsetMs = offsetMs;
    b.durationMs = durationMs;
    return b;
}

// Opacity runs from 0.0, fully transparent, to 1.0, fully opaque. This is the reverse of the
// transparency percentage that TransparencyRecipe offers.
Behavior opacity(int offsetMs, int durationMs, double from, double to)
{
    Behavior b = span(K::opacity, offsetMs, durationMs);
    b.from = from;
    b.to = to;
    return b;
}

// The horizontal factors go into the general from and to, and only the vertical ones have fields
// of their own. A factor of 1.0 is the object's normal size.
Behavior scale(int offsetMs, int durationMs, double fromX, double toX, double fromY, double toY)
{
    Behavior b = span(K::scale, offsetMs, durationMs);
    b.from = fromX;
    b.to = toX;
    b.fromY = fromY;
    b.toY = toY;
    return b;
}

// The path alone describes the movement; fromPosition and toPosition, which the fly effects use,
// are left untouched.
Behavior moveAlong(int durationMs, PathData path)
{
    Behavior b = span(K::move, 0, durationMs);
    b.path = std::move(path);
    return b;
}

// The behaviours of one kind.
std::vector<const Behavior*> ofKind(const std::vector<Behavior>& behaviors, BehaviorKind kind)
{
    // The pointers refer into the caller's vector, so they hold only while that vector lives and
    // is not changed. The order of the input is kept, which matters to callers that take the first
    // or the last entry.
    std::vector<const Behavior*> found;
    for (const auto& b : behaviors) {
        if (b.kind == kind)
            found.push_back(&b);
    }
    return found;
}

// The only behaviour of a kind, or null when there is none or more than one.
const Behavior* single(const std::vector<Behavior>& behaviors, BehaviorKind kind)
{
    auto found = ofKind(behaviors, kind);
    // Two behaviours of the same kind count as no match, because a recipe that writes a single one
    // could not reproduce both from one set of parameters.
    return found.size() == 1 ? found.front() : nullptr;
}

// Rounds to the nearest whole number, halves away from zero, so 149.6 becomes "150". Callers rule
// out NaN and infinity first, since neither can be converted to an integer.
QString roundedText(double value)
{
    return intText(int64_t(std::round(value)));
}

// The default should be one of the choices, as it is the value that a missing or refused text
// turns into.
EffectParamSpec choiceSpec(const char* name, const char* defaultValue, std::initializer_list<const char*> choices)
{
    EffectParamSpec s;
    s.name = QString::fromLatin1(name);
    s.kind = EffectParamKind::choice;
    s.defaultValue = QString::fromLatin1(defaultValue);
    for (const char* c : choices)
        s.choices.push_back(QString::fromLatin1(c));
    return s;
}

// The default is a text like every stored parameter, while the limits are integers. Keep the
// default within the limits, because it replaces values that fall outside them.
EffectParamSpec numberSpec(const char* name, const char* defaultValue, int min, int max)
{
    EffectParamSpec s;
    s.name = QString::fromLatin1(name);
    s.kind = EffectParamKind::number;
    s.defaultValue = QString::fromLatin1(defaultValue);
    s.min = min;
    s.max = max;
    return s;
}

// For flags, colours and paths, which have neither a list of choices nor a range; those fields
// stay empty and 0.
EffectParamSpec plainSpec(const char* name, EffectParamKind kind, QString defaultValue)
{
    EffectParamSpec s;
    s.name = QString::fromLatin1(name);
    s.kind = kind;
    s.defaultValue = std::move(defaultValue);
    return s;
}

// The words must be spelled as effectDirectionName gives them, because directionFromSubtypes
// returns that name as the parameter value.
EffectParamSpec flyDirectionSpec()
{
    return choiceSpec("direction", "bottom",
                      {"top", "topRight", "right", "bottomRight", "bottom", "bottomLeft", "left", "topLeft"});
}

// A wipe offers only the four sides. A file subtype such as "from-top-right" still yields topRight
// in directionFromSubtypes, but that value is not among these choices.
EffectParamSpec wipeDirectionSpec()
{
    return choiceSpec("direction", "bottom", {"top", "right", "bottom", "left"});
}

// Where an object flying in from (or out to) a direction starts (or ends): just
// beyond the named slide edge.
AnimPosition flyPosition(EffectDirection direction)
{
    using D = EffectDirection;
    // A diagonal sets one flag for each axis: topRight gives x "1+width/2" and y "0-height/2". A
    // plain top sets no horizontal flag, so x stays "x" and the flight is purely vertical.
    const bool right = direction == D::right || direction == D::topRight || direction == D::bottomRight;
    const bool left = direction == D::left || direction == D::topLeft || direction == D::bottomLeft;
    const bool bottom = direction == D::bottom || direction == D::bottomLeft || direction == D::bottomRight;
    const bool top = direction == D::top || direction == D::topLeft || direction == D::topRight;
    AnimPosition p;
    p.x = right ? QStringLiteral("1+width/2") : left ? QStringLiteral("0-width/2") : QStringLiteral("x");
    p.y = bottom ? QStringLiteral("1+height/2") : top ? QStringLiteral("0-height/2") : QStringLiteral("y");
    return p;
}

// The bare names stand for the object's own place, the end of a fly in and the start of a fly out.
AnimPosition ownPosition()
{
    return AnimPosition{QStringLiteral("x"), QStringLiteral("y")};
}

// The wipe edge word of a direction: the wipe travels away from the named side.
QString wipeWord(EffectDirection direction)
{
    // WipeRecipe::recognizeParams holds the reverse of this table, so the two must change
    // together. The default branch serves right and also the diagonals, which wipeDirectionSpec
    // does not offer.
    switch (direction) {
    case EffectDirection::bottom: return QStringLiteral("up");
    case EffectDirection::top: return QStringLiteral("down");
    case EffectDirection::left: return QStringLiteral("right");
    default: return QStringLiteral("left");
    }
}

// The direction of a fly or wipe from the file's subtypes: the ODP subtype wins
// when present.
EffectParamMap directionFromSubtypes(const EffectFileFacts& facts)
{
    std::optional<EffectDirection> found;
    // An ODP subtype that matches no direction gives an empty result; the PPTX subtype is not
    // tried after it.
    if (facts.odpSubtype) {
        // The prefix is optional: "from-top-right", "to-top-right" and "top-right" all lead to
        // topRight. Whether the word was "from" or "to" is not kept, since the recipe's own m_in
        // already settles it.
        QStringView rest = *facts.odpSubtype;
        if (rest.startsWith(u"from-"))
            rest = rest.sliced(5);
        else if (rest.startsWith(u"to-"))
            rest = rest.sliced(3);
        // The index is cast to the enumeration, so the directions must stay numbered from 0
        // without gaps and agree with kEffectDirectionCount.
        for (int i = 0; i < kEffectDirectionCount; ++i) {
            if (effectDirectionOdpName(EffectDirection(i)) == rest) {
                found = EffectDirection(i);
                break;
            }
        }
    } else if (facts.pptxSubtype) {
        for (int i = 0; i < kEffectDirectionCount; ++i) {
            if (effectDirectionPptxSubtype(EffectDirection(i)) == *facts.pptxSubtype) {
                found = EffectDirection(i);
                break;
            }
        }
    }
    // An empty map leaves the parameter unset, so the declared default applies later.
    if (!found)
        return {};
    return {{QStringLiteral("direction"), effectDirectionName(*found)}};
}

// Reduces a distance to a unit step that can be compared with dx and dy in the direction table.
int sign(double v)
{
    return v > 0 ? 1 : v < 0 ? -1 : 0;
}

} // namespace

// --- appear, fade in -------------------------------------------------------

AppearRecipe::AppearRecipe()
    : EffectRecipe({.effectClass = EffectClass::entrance,
                    .kind = QStringLiteral("appear"),
                    .odpPresetId = QStringLiteral("ooo-entrance-appear"),
                    .pptxPresetId = 1,
                    .defaultDurationMs = 500,
                    .instant = true,
                    .behaviorKinds = {K::visibility},
                    .requiredKinds = {}})
{
}

// The duration of the effect is ignored: appearing is a switch at the very start, not a change
// over time.
std::vector<Behavior> AppearRecipe::behaviors(const Effect&) const
{
    return {shown()};
}

// Has the kind "fade" and PPTX id 10 in common with FadeOutRecipe, so a lookup by either needs the
// effect class as well.
FadeInRecipe::FadeInRecipe()
    : EffectRecipe({.effectClass = EffectClass::entrance,
                    .kind = QStringLiteral("fade"),
                    .odpPresetId = QStringLiteral("ooo-entrance-fade-in"),
                    .pptxPresetId = 10,
                    .defaultDurationMs = 500,
                    .instant = false,
                    .behaviorKinds = {K::opacity},
                    .requiredKinds = {}})
{
}

// Both behaviours start at 0, so the object becomes visible while its opacity is still 0.0 and
// does not flash up before the fade.
std::vector<Behavior> FadeInRecipe::behaviors(const Effect& effect) const
{
    return {shown(), opacity(0, runOf(effect), 0.0, 1.0)};
}

// --- fly ----------------------------------------------------------------

FlyRecipe::FlyRecipe(Info info, bool in) : EffectRecipe(std::move(info)), m_in(in)
{
}

std::vector<Behavior> FlyRecipe::behaviors(const Effect& effect) const
{
    const int d = runOf(effect);
    Behavior move = span(K::move, 0, d);
    const AnimPosition edge = flyPosition(direction(effect));
    // The same two points serve both forms: an entrance travels from the edge to the object's own
    // place, and an exit travels the same way back.
    move.fromPosition = m_in ? edge : ownPosition();
    move.toPosition = m_in ? ownPosition() : edge;
    // An entrance must be visible before it moves, while an exit has to stay visible until its
    // flight is over.
    if (m_in)
        return {shown(), move};
    return {move, hideAtEnd(d)};
}

EffectParamMap FlyRecipe::fileParams(const EffectFileFacts& facts) const
{
    return directionFromSubtypes(facts);
}

// The prefix follows the form: a fly in from the bottom gives "from-bottom" and a fly out to it
// gives "to-bottom".
std::optional<QString> FlyRecipe::odpSubtypeFor(const Effect& effect) const
{
    return (m_in ? QStringLiteral("from-") : QStringLiteral("to-")) + effectDirectionOdpName(direction(effect));
}

int FlyRecipe::pptxSubtypeFor(const Effect& effect) const
{
    return effectDirectionPptxSubtype(direction(effect));
}

FlyInRecipe::FlyInRecipe()
    : FlyRecipe({.effectClass = EffectClass::entrance,
                 .kind = QStringLiteral("fly"),
                 .odpPresetId = QStringLiteral("ooo-entrance-fly-in"),
                 .pptxPresetId = 2,
                 .defaultDurationMs = 500,
                 .instant = false,
                 .behaviorKinds = {K::move},
                 .requiredKinds = {},
                 .params = {flyDirectionSpec()}},
                true)
{
}

// The final false makes this the outward flight: own place to edge, then hidden. The direction
// names the edge the object leaves by.
FlyOutRecipe::FlyOutRecipe()
    : FlyRecipe({.effectClass = EffectClass::exit,
                 .kind = QStringLiteral("fly"),
                 .odpPresetId = QStringLiteral("ooo-exit-fly-out"),
                 .pptxPresetId = 2,
                 .defaultDurationMs = 500,
                 .instant = false,
                 .behaviorKinds = {K::move},
                 .requiredKinds = {},
                 .params = {flyDirectionSpec()}},
                false)
{
}

// --- zoom in ----------------------------------------------------------------

ZoomInRecipe::ZoomInRecipe()
    : EffectRecipe({.effectClass = EffectClass::entrance,
                    .kind = QStringLiteral("zoom"),
                    .odpPresetId = QStringLiteral("ooo-entrance-fade-in-and-zoom"),
                    .pptxPresetId = 53,
                    .defaultDurationMs = 500,
                    .instant = false,
                    .behaviorKinds = {K::scale, K::opacity},
                    .requiredKinds = {K::scale},
                    .odpAliases = {QStringLiteral("ooo-entrance-zoom")},
                    .pptxAliases = {23}})
{
}

// Size and opacity both run over the whole duration, so the object reaches full size and full
// opacity together.
std::vector<Behavior> ZoomInRecipe::behaviors(const Effect& effect) const
{
    const int d = runOf(effect);
    return {shown(), scale(0, d, 0.0, 1.0, 0.0, 1.0), opacity(0, d, 0.0, 1.0)};
}

// --- wipe ----------------------------------------------------------------

WipeRecipe::WipeRecipe(Info info, bool in) : EffectRecipe(std::move(info)), m_in(in)
{
}

// The direction parameter names the side where the wipe begins, but the behaviour stores the way
// it travels, so bottom is stored as "up".
std::vector<Behavior> WipeRecipe::behaviors(const Effect& effect) const
{
    const int d = runOf(effect);
    Behavior reveal = span(K::reveal, 0, d);
    reveal.reveal = QStringLiteral("wipe");
    reveal.revealDirection = wipeWord(direction(effect));
    reveal.revealIn = m_in;
    if (m_in)
        return {shown(), reveal};
    return {reveal, hideAtEnd(d)};
}

std::optional<EffectParamMap> WipeRecipe::recognizeParams(const std::vector<Behavior>& behaviors) const
{
    auto reveals = ofKind(behaviors, K::reveal);
    if (reveals.empty())
        return std::nullopt;
    // Only the first reveal is examined, and any later ones are ignored. It must be a wipe that
    // runs the same way as this recipe, so an exit wipe is not taken for an entrance.
    const Behavior& b = *reveals.front();
    if (b.reveal != QStringLiteral("wipe") || b.revealIn != m_in || !b.revealDirection)
        return std::nullopt;
    const QString& word = *b.revealDirection;
    // Turns the travel word back into the starting side, the reverse of wipeWord: "up" becomes
    // bottom. An unknown word refuses the whole match instead of falling back to a default.
    QString direction;
    if (word == u"up")
        direction = QStringLiteral("bottom");
    else if (word == u"down")
        direction = QStringLiteral("top");
    else if (word == u"right")
        direction = QStringLiteral("left");
    else if (word == u"left")
        direction = QStringLiteral("right");
    else
        return std::nullopt;
    return EffectParamMap{{QStringLiteral("direction"), direction}};
}

EffectParamMap WipeRecipe::fileParams(const EffectFileFacts& facts) const
{
    return directionFromSubtypes(facts);
}

// Entrance and exit both use "from-", unlike FlyRecipe, because the direction of a wipe names its
// starting side in either form.
std::optional<QString> WipeRecipe::odpSubtypeFor(const Effect& effect) const
{
    return QStringLiteral("from-") + effectDirectionOdpName(direction(effect));
}

int WipeRecipe::pptxSubtypeFor(const Effect& effect) const
{
    return effectDirectionPptxSubtype(direction(effect));
}

WipeInRecipe::WipeInRecipe()
    : WipeRecipe({.effectClass = EffectClass::entrance,
                  .kind = QStringLiteral("wipe"),
                  .odpPresetId = QStringLiteral("ooo-entrance-wipe"),
                  .pptxPresetId = 22,
                  .defaultDurationMs = 500,
                  .instant = false,
                  .behaviorKinds = {K::reveal},
                  .requiredKinds = {},
                  .params = {wipeDirectionSpec()}},
                 true)
{
}

WipeOutRecipe::WipeOutRecipe()
    : WipeRecipe({.effectClass = EffectClass::exit,
                  .kind = QStringLiteral("wipe"),
                  .odpPresetId = QStringLiteral("ooo-exit-wipe"),
                  .pptxPresetId = 22,
                  .defaultDurationMs = 500,
                  .instant = false,
                  .behaviorKinds = {K::reveal},
                  .requiredKinds = {},
                  .params = {wipeDirectionSpec()}},
                 false)
{
}

// --- disappear, fade out, zoom out ------------------------------------------

DisappearRecipe::DisappearRecipe()
    : EffectRecipe({.effectClass = EffectClass::exit,
                    .kind = QStringLiteral("disappear"),
                    .odpPresetId = QStringLiteral("ooo-exit-disappear"),
                    .pptxPresetId = 1,
                    .defaultDurationMs = 500,
                    .instant = true,
                    .behaviorKinds = {K::visibility},
                    .requiredKinds = {}})
{
}

// Hides at offset 0 whatever the duration, unlike the other exits, which hide in their last
// millisecond.
std::vector<Behavior> DisappearRecipe::behaviors(const Effect&) const
{
    return {Behavior::visibility(false, 0, 1)};
}

FadeOutRecipe::FadeOutRecipe()
    : EffectRecipe({.effectClass = EffectClass::exit,
                    .kind = QStringLiteral("fade"),
                    .odpPresetId = QStringLiteral("ooo-exit-fade-out"),
                    .pptxPresetId = 10,
                    .defaultDurationMs = 500,
                    .instant = false,
                    .behaviorKinds = {K::opacity},
                    .requiredKinds = {}})
{
}

// With a duration of 500 the fade covers 0 to 500 and the object is hidden from 499, when almost
// nothing of it is left to see.
std::vector<Behavior> FadeOutRecipe::behaviors(const Effect& effect) const
{
    const int d = runOf(effect);
    return {opacity(0, d, 1.0, 0.0), hideAtEnd(d)};
}

// Only scale is required although the recipe also writes opacity, so a file effect that shrinks
// without fading can still be recognised.
ZoomOutRecipe::ZoomOutRecipe()
    : EffectRecipe({.effectClass = EffectClass::exit,
                    .kind = QStringLiteral("zoom"),
                    .odpPresetId = QStringLiteral("ooo-exit-fade-out-and-zoom"),
                    .pptxPresetId = 53,
                    .defaultDurationMs = 500,
                    .instant = false,
                    .behaviorKinds = {K::scale, K::opacity},
                    .requiredKinds = {K::scale},
                    .odpAliases = {QStringLiteral("ooo-exit-zoom")},
                    .pptxAliases = {23}})
{
}

std::vector<Behavior> ZoomOutRecipe::behaviors(const Effect& effect) const
{
    const int d = runOf(effect);
    return {scale(0, d, 1.0, 0.0, 1.0, 0.0), opacity(0, d, 1.0, 0.0), hideAtEnd(d)};
}

// --- emphasis ----------------------------------------------------------------

GrowShrinkRecipe::GrowShrinkRecipe()
    : EffectRecipe({.effectClass = EffectClass::emphasis,
                    .kind = QStringLiteral("growShrink"),
                    .odpPresetId = QStringLiteral("ooo-emphasis-grow-and-shrink"),
                    .pptxPresetId = 6,
                    .defaultDurationMs = 2000,
                    .instant = false,
                    .behaviorKinds = {K::scale},
                    .requiredKinds = {},
                    .params = {numberSpec("amount", "150", 10, 400),
                               choiceSpec("axis", "both", {"both", "horizontal", "vertical"})}})
{
}

std::vector<Behavior> GrowShrinkRecipe::behaviors(const Effect& effect) const
{
    const double factor = intParam(effect, u"amount") / 100.0;
    const QString axis = paramValue(effect, u"axis");
    // The axis that is not chosen stays at 1.0. With amount 150 and axis vertical the factors are
    // 1.0 across and 1.5 down; with both they are 1.5 and 1.5.
    const double toX = axis == u"vertical" ? 1.0 : factor;
    const double toY = axis == u"horizontal" ? 1.0 : factor;
    return {scale(0, runOf(effect), 1.0, toX, 1.0, toY)};
}

std::optional<EffectParamMap> GrowShrinkRecipe::recognizeParams(const std::vector<Behavior>& behaviors) const
{
    const Behavior* b = single(behaviors, K::scale);
    // The start must be exactly the normal size, and an unset from fails this comparison too. A
    // scale that begins elsewhere cannot be expressed by amount and axis.
    if (!b || b->from != 1.0 || b->fromY != 1.0 || !b->to || !b->toY)
        return std::nullopt;
    constexpr double tolerance = 1e-6;
    const double toX = *b->to;
    const double toY = *b->toY;
    // Written as a negated comparison so that NaN counts as a change. It is then refused by the
    // comparison of the two factors or by the finite check further down.
    const bool xChanges = !(std::fabs(toX - 1.0) <= tolerance);
    const bool yChanges = !(std::fabs(toY - 1.0) <= tolerance);
    QString axis;
    double amount = 0;
    // Factors of 1.0 and 1.5 give vertical and 150. When both change, they must agree within the
    // tolerance, so 1.5 and 2.0 are refused. When neither changes, the result is both and 100.
    if (yChanges && !xChanges) {
        axis = QStringLiteral("vertical");
        amount = 100.0 * toY;
    } else if (xChanges && !yChanges) {
        axis = QStringLiteral("horizontal");
        amount = 100.0 * toX;
    } else {
        if (!(std::fabs(toX - toY) <= tolerance))
            return std::nullopt;
        axis = QStringLiteral("both");
        amount = 100.0 * toX;
    }
    if (!std::isfinite(amount))
        return std::nullopt;
    return EffectParamMap{{QStringLiteral("amount"), roundedText(amount)}, {QStringLiteral("axis"), axis}};
}

// The amount starts at 1 and is never negative, because the sense of rotation is kept in the
// separate clockwise flag.
SpinRecipe::SpinRecipe()
    : EffectRecipe({.effectClass = EffectClass::emphasis,
                    .kind = QStringLiteral("spin"),
                    .odpPresetId = QStringLiteral("ooo-emphasis-spin"),
                    .pptxPresetId = 8,
                    .defaultDurationMs = 2000,
                    .instant = false,
                    .behaviorKinds = {K::rotate},
                    .requiredKinds = {},
                    .params = {numberSpec("amount", "360", 1, 3600),
                               plainSpec("clockwise", EffectParamKind::flag, QStringLiteral("true"))}})
{
}

std::vector<Behavior> SpinRecipe::behaviors(const Effect& effect) const
{
    const double amount = intParam(effect, u"amount");
    Behavior b = span(K::rotate, 0, runOf(effect));
    // The sign carries the sense of rotation: 360 clockwise is stored as 360 and anticlockwise as
    // -360. No start angle is set, and recognizeParams reads a missing one as 0.
    b.to = paramValue(effect, u"clockwise") == u"true" ? amount : -amount;
    return {b};
}

std::optional<EffectParamMap> SpinRecipe::recognizeParams(const std::vector<Behavior>& behaviors) const
{
    const Behavior* b = single(behaviors, K::rotate);
    if (!b || !b->to)
        return std::nullopt;
    const double turn = *b->to - b->from.value_or(0.0);
    // A turn below 0.5 would round to 0, which is under the minimum of 1. NaN fails the first test
    // because the comparison is negated, and infinity fails the second.
    if (!(std::fabs(turn) >= 0.5) || !std::isfinite(turn))
        return std::nullopt;
    return EffectParamMap{{QStringLiteral("amount"), roundedText(std::fabs(turn))},
                          {QStringLiteral("clockwise"), turn > 0 ? QStringLiteral("true") : QStringLiteral("false")}};
}

PulseRecipe::PulseRecipe()
    : EffectRecipe({.effectClass = EffectClass::emphasis,
                    .kind = QStringLiteral("pulse"),
                    .odpPresetId = QStringLiteral("ooo-emphasis-flash-bulb"),
                    .pptxPresetId = 26,
                    .defaultDurationMs = 500,
                    .instant = false,
                    .behaviorKinds = {K::scale, K::opacity},
                    .requiredKinds = {K::scale}})
{
}

std::vector<Behavior> PulseRecipe::behaviors(const Effect& effect) const
{
    const int d = runOf(effect);
    // The effect runs out and back in two halves, and an odd duration gives the extra millisecond
    // to the second: 501 splits into 250 and 251. A duration of 1 would leave a first half of 0,
    // so both lengths are raised to at least 1.
    const int h = d / 2;
    const int first = std::max(h, 1);
    const int second = std::max(d - h, 1);
    // The second pair starts from the values the first pair ends on, 1.05 and 0.7, so there is no
    // jump in the middle and the object finishes at its normal size and full opacity.
    return {scale(0, first, 1.0, 1.05, 1.0, 1.05), scale(h, second, 1.05, 1.0, 1.05, 1.0),
            opacity(0, first, 1.0, 0.7), opacity(h, second, 0.7, 1.0)};
}

TransparencyRecipe::TransparencyRecipe()
    : EffectRecipe({.effectClass = EffectClass::emphasis,
                    .kind = QStringLiteral("transparency"),
                    .odpPresetId = QStringLiteral("ooo-emphasis-transparency"),
                    .pptxPresetId = 9,
                    .defaultDurationMs = 2000,
                    .instant = false,
                    .behaviorKinds = {K::opacity},
                    .requiredKinds = {},
                    .params = {numberSpec("amount", "50", 0, 100)}})
{
}

// The amount is how transparent the object becomes, so 70 means an end opacity of 0.3, and 0
// leaves it opaque.
std::vector<Behavior> TransparencyRecipe::behaviors(const Effect& effect) const
{
    return {opacity(0, runOf(effect), 1.0, 1.0 - intParam(effect, u"amount") / 100.0)};
}

std::optional<EffectParamMap> TransparencyRecipe::recognizeParams(const std::vector<Behavior>& behaviors) const
{
    auto found = ofKind(behaviors, K::opacity);
    // The last opacity behaviour decides, since the value wanted is the one the effect ends on.
    // NaN has to be refused here because the clamp below would let it through to the integer
    // conversion.
    if (found.empty() || !found.back()->to || !std::isfinite(*found.back()->to))
        return std::nullopt;
    // Rounding absorbs floating point error, so an opacity of 0.3 reads back as 70. The clamp
    // turns an end opacity above 1.0 into 0 instead of a negative amount.
    const double amount = std::clamp(std::round((1.0 - *found.back()->to) * 100.0), 0.0, 100.0);
    return EffectParamMap{{QStringLiteral("amount"), intText(int64_t(amount))}};
}

// Appear and disappear use PPTX id 1 too, so the id identifies a recipe only together with its
// effect class.
FillColorRecipe::FillColorRecipe()
    : EffectRecipe({.effectClass = EffectClass::emphasis,
                    .kind = QStringLiteral("fillColor"),
                    .odpPresetId = QStringLiteral("ooo-emphasis-fill-color"),
                    .pptxPresetId = 1,
                    .defaultDurationMs = 2000,
                    .instant = false,
                    .behaviorKinds = {K::color},
                    .requiredKinds = {},
                    .params = {plainSpec("color", EffectParamKind::color, QStringLiteral("#e53935"))}})
{
}

std::vector<Behavior> FillColorRecipe::behaviors(const Effect& effect) const
{
    Behavior b = span(K::color, 0, runOf(effect));
    b.colorTarget = ColorTarget::fill;
    b.toColor = parseFixedColorHex(paramValue(effect, u"color"));
    return {b};
}

std::optional<EffectParamMap> FillColorRecipe::recognizeParams(const std::vector<Behavior>& behaviors) const
{
    const Behavior* b = single(behaviors, K::color);
    // A colour change aimed at anything other than the fill is refused, since this recipe could
    // only write it back as a fill change.
    if (!b || b->colorTarget != ColorTarget::fill || !b->toColor)
        return std::nullopt;
    return EffectParamMap{{QStringLiteral("color"), u'#' + fixedColorHex(*b->toColor)}};
}

// --- motion paths ------------------------------------------------------------

LineRecipe::LineRecipe()
    : EffectRecipe({.effectClass = EffectClass::motionPath,
                    .kind = QStringLiteral("line"),
                    .odpPresetId = QStringLiteral("ooo-motionpath-down"),
                    .pptxPresetId = 42,
                    .defaultDurationMs = 2000,
                    .instant = false,
                    .behaviorKinds = {K::move},
                    .requiredKinds = {K::move},
                    .odpAliases = [] {
                        // Taking the ids from the direction table lets the preset of every
                        // direction lead to this one recipe. The choices of the direction
                        // parameter below are a separate list, so a row added to the table must be
                        // added there as well.
                        std::vector<QString> ids;
                        for (const auto& row : motionPathDirections())
                            ids.push_back(row.odpPresetId.toString());
                        return ids;
                    }(),
                    .pptxAliases = [] {
                        std::vector<int> ids;
                        for (const auto& row : motionPathDirections())
                            ids.push_back(row.pptxPresetId);
                        return ids;
                    }(),
                    .params = {choiceSpec("direction", "down", {"down", "up", "left", "right", "downRight", "upRight"}),
                               numberSpec("distance", "25", 1, 200)}})
{
}

std::vector<Behavior> LineRecipe::behaviors(const Effect& effect) const
{
    const MotionPathDirection& row = lineDirection(effect);
    // The distance is a percentage applied to each axis on its own. With 25, down ends at (0,
    // 0.25) and upRight at (0.25, -0.25), so a diagonal is longer than a straight line of the same
    // distance.
    const double s = intParam(effect, u"distance") / 100.0;
    PathData path{MoveTo::make(Vec2{0, 0}), LineTo::make(Vec2{row.dx * s, row.dy * s})};
    return {moveAlong(runOf(effect), std::move(path))};
}

std::optional<EffectParamMap> LineRecipe::recognizeParams(const std::vector<Behavior>& behaviors) const
{
    const Behavior* b = single(behaviors, K::move);
    // The path must be exactly a move followed by one line; anything longer or curved is not a
    // line effect.
    if (!b || !b->path || b->path->size() != 2)
        return std::nullopt;
    const auto& commands = b->path->commands();
    if (!commands[0]->is<MoveTo>() || !commands[1]->is<LineTo>())
        return std::nullopt;
    const Vec2 from = commands[0]->as<MoveTo>().point;
    const Vec2 to = commands[1]->as<LineTo>().point;
    // Only the difference between the points counts, so a line need not begin at the origin: (0.1,
    // 0) to (0.1, 0.25) reads as down with distance 25.
    const double h = to.x - from.x;
    const double v = to.y - from.y;
    // A line without length has no direction to look up. The negated form also refuses coordinates
    // that are NaN.
    if (!(std::fabs(h) > 1e-6 || std::fabs(v) > 1e-6))
        return std::nullopt;
    for (const auto& row : motionPathDirections()) {
        if (row.dx == sign(h) && row.dy == sign(v)) {
            // The larger of the two spans is used, matching the per-axis distance that behaviors
            // writes. Values outside the range are pulled to its ends rather than refused, so a
            // span of 3.0 gives 200.
            const double distance = std::clamp(std::round(100.0 * std::max(std::fabs(h), std::fabs(v))), 1.0, 200.0);
            return EffectParamMap{{QStringLiteral("direction"), row.name.toString()},
                                  {QStringLiteral("distance"), intText(int64_t(distance))}};
        }
    }
    // Reached when no row has these signs, as for a line down and to the left, which the table
    // does not contain.
    return std::nullopt;
}

EffectParamMap LineRecipe::fileParams(const EffectFileFacts& facts) const
{
    // Either id is enough to match a row, and the first matching row wins if the two ids disagree.
    // Only the direction can be learned from an id; the distance has to come from the behaviours.
    for (const auto& row : motionPathDirections()) {
        if ((facts.odpPresetId && *facts.odpPresetId == row.odpPresetId)
            || (facts.pptxPresetId && *facts.pptxPresetId == row.pptxPresetId))
            return {{QStringLiteral("direction"), row.name.toString()}};
    }
    return {};
}

// The id depends on the direction, so it is taken from the row and not from the recipe's own id,
// which stands for down alone.
QString LineRecipe::odpPresetIdFor(const Effect& effect) const
{
    return lineDirection(effect).odpPresetId.toString();
}

int LineRecipe::pptxPresetIdFor(const Effect& effect) const
{
    return lineDirection(effect).pptxPresetId;
}

PathRecipe::PathRecipe()
    : EffectRecipe({.effectClass = EffectClass::motionPath,
                    .kind = QStringLiteral("path"),
                    .odpPresetId = QStringLiteral("libo-motionpath-curve"),
                    .pptxPresetId = 0,
                    .defaultDurationMs = 2000,
                    .instant = false,
                    .behaviorKinds = {K::move},
                    .requiredKinds = {K::move},
                    .odpAliases = {QStringLiteral("libo-motionpath-polygon"),
                                   QStringLiteral("libo-motionpath-freeform-line"), QString()},
                    .params = {plainSpec("path", EffectParamKind::path, defaultMotionPath.toString())}})
{
}

std::vector<Behavior> PathRecipe::behaviors(const Effect& effect) const
{
    auto path = MotionPath::parse(paramValue(effect, u"path"));
    // An unreadable path text is replaced by the default path, so the effect still moves. The
    // default itself has to parse, because its result is used without a further test.
    if (!path)
        path = MotionPath::parse(defaultMotionPath);
    return {moveAlong(runOf(effect), std::move(*path))};
}

// Fits any single move that has a path, including straight lines that LineRecipe also accepts, so
// a search that prefers the more specific recipe has to ask LineRecipe first.
std::optional<EffectParamMap> PathRecipe::recognizeParams(const std::vector<Behavior>& behaviors) const
{
    const Behavior* b = single(behaviors, K::move);
    if (!b || !b->path)
        return std::nullopt;
    return EffectParamMap{{QStringLiteral("path"), MotionPath::toPathString(*b->path)}};
}

} // namespace pellavo::model
