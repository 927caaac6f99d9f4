/*
 * Supplies what effect recipes share: parameter checking, default answers for file formats, and
 * the building of new effects. Parameters travel as text; paramValue finds the declared spec,
 * tests the text with accepts and falls back to the default, and the integer and direction getters
 * build on its result. The direction tables link each direction to its names and numbers, and two
 * helpers convert colours to and from hex text.
 */
#include "model/animation/effect_recipe.h"

#include "model/base/enum_names.h"
#include "model/base/hash.h"
#include "model/base/text_form.h"

#include <array>
#include <charconv>
#include <stdexcept>
#include <string>

namespace pellavo::model {

namespace {

constexpr std::array<const char*, 5> kParamKindNames = {"choice", "number", "flag", "color", "path"};

// This table and the two below share one index, the ordinal of EffectDirection: index 1 is
// "topRight", "top-right" and 3. A change in order must be made in all three.
constexpr std::array<const char*, kEffectDirectionCount> kDirectionNames = {
    "top", "topRight", "right", "bottomRight", "bottom", "bottomLeft", "left", "topLeft",
};
constexpr std::array<const char*, kEffectDirectionCount> kDirectionOdpNames = {
    "top", "top-right", "right", "bottom-right", "bottom", "bottom-left", "left", "top-left",
};
// Corners are the sum of their two sides: with top 1, right 2, bottom 4 and left 8, topRight is 3,
// bottomRight 6, bottomLeft 12 and topLeft 9.
constexpr std::array<int, kEffectDirectionCount> kDirectionPptxSubtypes = {1, 3, 2, 6, 4, 12, 8, 9};

// The last two numbers are the x and y signs of the movement, with y growing downwards, so up is
// 0, -1. The first row doubles as the fallback of lineDirection, so moving it changes that
// fallback.
constexpr MotionPathDirection kMotionPathDirections[] = {
    {u"down", u"ooo-motionpath-down", 42, 0, 1},
    {u"up", u"ooo-motionpath-up", 64, 0, -1},
    {u"left", u"ooo-motionpath-left", 35, -1, 0},
    {u"right", u"ooo-motionpath-right", 63, 1, 0},
    {u"downRight", u"ooo-motionpath-diagonal-down-right", 49, 1, 1},
    {u"upRight", u"ooo-motionpath-diagonal-up-right", 56, 1, -1},
};

bool isHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// A whole decimal integer (optional "-"), nothing else.
std::optional<int64_t> parseInteger(QStringView text)
{
    const QByteArray latin = text.toLatin1();
    int64_t value = 0;
    const char* first = latin.constData();
    const char* last = first + latin.size();
    auto [ptr, ec] = std::from_chars(first, last, value);
    // from_chars stops at the first character that does not fit, so "12px" parses 12 but leaves
    // ptr short of last and is refused. Leading spaces and "+" fail as well, and a number beyond
    // 64 bits is reported through ec.
    if (ec != std::errc() || ptr != last || latin.isEmpty())
        return std::nullopt;
    return value;
}

} // namespace

QString effectParamKindName(EffectParamKind kind)
{
    return detail::enumName(kParamKindNames, kind);
}

size_t EffectParamSpec::hash() const
{
    return hashAll(name, kind, defaultValue, choices, min, max);
}

QString EffectParamSpec::toString() const
{
    return QStringLiteral("EffectParamSpec(") + name + QStringLiteral(", ") + effectParamKindName(kind)
        + QStringLiteral(", ") + defaultValue + u')';
}

QString effectDirectionName(EffectDirection direction)
{
    return detail::enumName(kDirectionNames, direction);
}

std::optional<EffectDirection> effectDirectionFromName(QStringView name)
{
    return detail::enumFromName<EffectDirection>(kDirectionNames, name);
}

int effectDirectionPptxSubtype(EffectDirection direction)
{
    // A plain array index without a range check: the value must be one of the declared directions.
    return kDirectionPptxSubtypes[size_t(direction)];
}

QString effectDirectionOdpName(EffectDirection direction)
{
    return detail::enumName(kDirectionOdpNames, direction);
}

std::span<const MotionPathDirection> motionPathDirections()
{
    // The span views a constant array with static storage, so callers may keep it.
    return kMotionPathDirections;
}

QString fixedColorHex(const FixedColor& color)
{
    // The mask leaves at most six hex digits, so eight characters are enough and to_chars cannot
    // run out of room.
    char buf[8];
    auto res = std::to_chars(buf, buf + sizeof buf, uint32_t(color.rgb) & 0xFFFFFFu, 16);
    const QString digits = QString::fromLatin1(buf, res.ptr - buf);
    // to_chars writes no leading zeros: 0x00FF00 comes out as "ff00" and is padded to "00ff00".
    // The result is lower case and has no "#".
    return QString(6 - digits.size(), u'0') + digits;
}

std::optional<FixedColor> parseFixedColorHex(QStringView text)
{
    // The "#" is optional here, whereas accepts demands it for colour parameters.
    if (text.startsWith(u'#'))
        text = text.sliced(1);
    if (text.size() != 6)
        return std::nullopt;
    uint32_t value = 0;
    for (QChar c : text) {
        if (!isHexDigit(c))
            return std::nullopt;
        const char16_t u = c.unicode();
        // Setting bit 0x20 folds upper case to lower, so 'F' becomes 'f' and gives 15. This
        // arithmetic holds only for characters that passed isHexDigit.
        const uint32_t digit = u <= u'9' ? u - u'0' : (u | 0x20) - u'a' + 10;
        value = value * 16 + digit;
    }
    return FixedColor(value, 1.0);
}

EffectRecipe::EffectRecipe(Info info) : m_info(std::move(info))
{
    // No required kinds means that all behaviour kinds are required. It reads m_info because info
    // has already been moved from.
    if (m_info.requiredKinds.empty())
        m_info.requiredKinds = m_info.behaviorKinds;
}

std::optional<EffectParamMap> EffectRecipe::recognizeParams(const std::vector<Behavior>&) const
{
    // A present but empty map, which callers can tell apart from an absent result.
    return EffectParamMap{};
}

EffectParamMap EffectRecipe::fileParams(const EffectFileFacts&) const
{
    return {};
}

QString EffectRecipe::odpPresetIdFor(const Effect&) const
{
    return odpPresetId();
}

int EffectRecipe::pptxPresetIdFor(const Effect&) const
{
    return pptxPresetId();
}

std::optional<QString> EffectRecipe::odpSubtypeFor(const Effect&) const
{
    return std::nullopt;
}

int EffectRecipe::pptxSubtypeFor(const Effect&) const
{
    return 0;
}

const EffectParamSpec* EffectRecipe::spec(QStringView name) const
{
    // The pointer refers into the recipe's own list, so it must not outlive the recipe. If a name
    // is declared twice, the first spec wins.
    for (const auto& s : m_info.params) {
        if (s.name == name)
            return &s;
    }
    return nullptr;
}

QString EffectRecipe::paramValue(const Effect& effect, QStringView name) const
{
    const EffectParamSpec* s = spec(name);
    // Asking for an undeclared name is a programming error and throws, while bad text in an effect
    // quietly gives the default.
    if (!s)
        throw std::logic_error("recipe " + kind().toStdString() + " declares no parameter "
                               + name.toString().toStdString());
    auto it = effect.params.find(s->name);
    // For a number declared as 1..10, "50" is refused here and the default is returned; the effect
    // keeps its own text.
    if (it != effect.params.end() && accepts(*s, it->second))
        return it->second;
    return s->defaultValue;
}

int EffectRecipe::intParam(const Effect& effect, QStringView name) const
{
    // The value is accepted or the default: a whole number in the declared range.
    return int(parseInteger(paramValue(effect, name)).value_or(0));
}

bool EffectRecipe::accepts(const EffectParamSpec& spec, QStringView value)
{
    switch (spec.kind) {
    case EffectParamKind::choice:
        // Compared exactly, case included: "Left" does not match a choice "left".
        for (const auto& c : spec.choices) {
            if (c == value)
                return true;
        }
        return false;
    case EffectParamKind::number: {
        auto n = parseInteger(value);
        return n && *n >= spec.min && *n <= spec.max;
    }
    case EffectParamKind::flag: return value == u"true" || value == u"false";
    case EffectParamKind::color: {
        // The size is tested first, so value[0] is never read from an empty text.
        if (value.size() != 7 || value[0] != u'#')
            return false;
        for (QChar c : value.sliced(1)) {
            if (!isHexDigit(c))
                return false;
        }
        return true;
    }
    // Checks only the length, in UTF-16 units; the path itself is not parsed here.
    case EffectParamKind::path: return !value.isEmpty() && value.size() <= 65536;
    }
    // Reached only by a kind outside the cases above, which is refused.
    return false;
}

EffectDirection EffectRecipe::direction(const Effect& effect) const
{
    // Some "direction" values use the motion path vocabulary instead: "down" is no EffectDirection
    // name and would give bottom here. lineDirection reads those.
    return effectDirectionFromName(paramValue(effect, u"direction")).value_or(EffectDirection::bottom);
}

const MotionPathDirection& EffectRecipe::lineDirection(const Effect& effect) const
{
    const QString name = paramValue(effect, u"direction");
    for (const auto& row : kMotionPathDirections) {
        if (row.name == name)
            return row;
    }
    return kMotionPathDirections[0];
}

// params and behaviors stay empty on purpose: paramValue fills in the declared defaults on
// reading, and resolvedBehaviors then takes the recipe's behaviours.
Effect EffectRecipe::createEffect(const EffectTarget& target, const QString& id, EffectTrigger trigger) const
{
    Effect e;
    e.id = id;
    e.target = target;
    e.effectClass = effectClass();
    e.preset = kind();
    e.trigger = trigger;
    e.delayMs = 0;
    e.durationMs = instant() ? 1 : defaultDurationMs();
    e.repeat = EffectRepeat::once();
    e.autoReverse = false;
    e.accelerate = 0;
    e.decelerate = 0;
    return e;
}

QString EffectRecipe::toString() const
{
    return QStringLiteral("EffectRecipe(") + effectClassName(effectClass()) + u' ' + kind() + u')';
}

EffectParamMap EffectParams::toMap(const EffectRecipe& recipe)
{
    EffectParamMap map;
    // emplace keeps an existing entry, so a name declared twice gets its first default, in
    // agreement with spec.
    for (const auto& s : recipe.params())
        map.emplace(s.name, s.defaultValue);
    return map;
}

} // namespace pellavo::model
