// The SMIL elements of an ODP effect node as the model's behaviours.
#include "formats/odp/odf_namespaces.h"
#include "formats/odp/odp_xml.h"
#include "formats/timing/attr_animation.h"
#include "formats/timing/odf_clock.h"
#include "formats/timing/odp_timing.h"
#include "formats/xml/xml_tree.h"

#include "model/animation/effect_recipe.h"
#include "model/animation/motion_path.h"

#include <QRegularExpression>

#include <charconv>
#include <cmath>
#include <map>

namespace pellavo::formats {

namespace {

// Levels 0 to 16 are read. A group nested deeper is left out whole and marks the node unsupported,
// which bounds the recursion of read().
constexpr int kOdpBehaviorDepth = 16;
constexpr size_t kOdpMaxBehaviors = 1000;

std::optional<QString> bhvAttr(const XElement& e, const QString& ns, QStringView name)
{
    return e.attribute(ns, name);
}

// The whole trimmed text has to be one finite number: "5px" fails because characters are left
// over, and "inf" or "nan", which from_chars accepts, fail the isfinite test.
std::optional<double> bhvNumber(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    const QByteArray bytes = text->trimmed().toLatin1();
    if (bytes.isEmpty())
        return std::nullopt;
    double value = 0;
    const char* end = bytes.constData() + bytes.size();
    const auto [ptr, ec] = std::from_chars(bytes.constData(), end, value);
    if (ec != std::errc() || ptr != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Up to two numbers split at commas and blanks; one number stands for both.
std::optional<std::pair<double, double>> bhvPair(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    static const QRegularExpression separators(QStringLiteral("[,\\s]+"));
    const QStringList parts = text->split(separators, Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return std::nullopt;
    std::vector<double> numbers;
    // Each part has to parse, even those past the second, which are then not used: "1 2 3" gives
    // (1, 2), while "1.5,x" gives nothing.
    for (const QString& part : parts) {
        const auto value = bhvNumber(part);
        if (!value)
            return std::nullopt;
        numbers.push_back(*value);
    }
    return std::pair(numbers[0], numbers.size() > 1 ? numbers[1] : numbers[0]);
}

// The keys of an animate element. A values list wins over from, to and by; without it two keys are
// made, and to wins over by. An element with none of values, to and by has no keys.
std::optional<std::vector<AnimKey>> bhvKeysOf(const XElement& e)
{
    if (const auto values = bhvAttr(e, kOdfSmilNs, u"values")) {
        QStringList texts;
        for (const QString& part : values->split(u';'))
            texts.append(part.trimmed());
        std::optional<std::vector<double>> times;
        if (const auto keyTimes = bhvAttr(e, kOdfSmilNs, u"keyTimes")) {
            times.emplace();
            // An unreadable time becomes 0 instead of being dropped, so the number of times still
            // agrees with the number of values. A miscount would make keysOf spread all of them
            // evenly.
            for (const QString& part : keyTimes->split(u';'))
                times->push_back(bhvNumber(part.trimmed()).value_or(0.0));
        }
        return AttrAnimation::keysOf(texts, times);
    }
    const QString name = bhvAttr(e, kOdfSmilNs, u"attributeName").value_or(QString());
    QString start;
    // Without a from, a geometry attribute starts at its own variable, that is, at the object's
    // current place or size. Opacity starts at 1 and anything else, rotation included, at 0.
    if (name == u"x" || name == u"y" || name == u"width" || name == u"height")
        start = name;
    else if (name == u"opacity")
        start = QStringLiteral("1");
    else
        start = QStringLiteral("0");
    if (const auto from = bhvAttr(e, kOdfSmilNs, u"from"))
        start = *from;
    if (const auto to = bhvAttr(e, kOdfSmilNs, u"to"))
        return AttrAnimation::keysOf({start, *to}, std::nullopt);
    // A by is written as a formula on top of the start: x with by "-0.2" gives the keys "x" and
    // "x+(-0.2)". The brackets keep a signed or compound by together as one operand.
    if (const auto by = bhvAttr(e, kOdfSmilNs, u"by"))
        return AttrAnimation::keysOf({start, start + QStringLiteral("+(") + *by + u')'}, std::nullopt);
    return std::nullopt;
}

model::Behavior bhvMake(model::BehaviorKind kind, int startMs, int durationMs)
{
    model::Behavior b;
    b.kind = kind;
    b.offsetMs = startMs;
    b.durationMs = durationMs;
    return b;
}

} // namespace

// Walks one level and calls itself for par and iterate, handing down the child's start as the new
// base. Each level has its own PendingAxes, so an x in one group is not joined with a y in
// another. Content that cannot be mapped sets unsupported, and reading goes on with the next
// sibling, so behaviors may be filled even when the flag is set.
void OdpBehaviorReader::read(const XElement& element, int startMs, int depth)
{
    if (depth > kOdpBehaviorDepth) {
        unsupported = true;
        return;
    }
    PendingAxes pending(QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("width"), QStringLiteral("height"));
    for (const auto& node : element.childNodes()) {
        const XElement* child = node->tryAs<XElement>();
        if (!child)
            continue;
        if (child->namespaceUri() != kOdfAnimNs) {
            unsupported = true;
            continue;
        }
        // Begins add up along the nesting: "0.5s" inside a group that starts at 1000 gives 1500.
        // An unreadable or missing begin counts as 0. The sum is made in 64 bits because startMs
        // may already be near the top of int, and is then cut to fit.
        const int64_t begin = int64_t(OdfClock::parse(bhvAttr(*child, kOdfSmilNs, u"begin")).value_or(0)) + startMs;
        const int childStart = int(std::min<int64_t>(begin, INT32_MAX));
        const QStringView name = child->localName();
        if (name == u"par" || name == u"iterate") {
            // Held axes go out before the nested level adds its own behaviours. This also means
            // that an x before a group and a y after it stay two separate moves.
            flush(pending);
            read(*child, childStart, depth + 1);
            if (cappedAtMost())
                return;
            continue;
        }
        // Remembers where this child's behaviours start, so that appendReversed mirrors those and
        // not the ones of earlier siblings. It has to be taken before readAnimation.
        const size_t before = behaviors.size();
        const bool autoReverse = bhvAttr(*child, kOdfSmilNs, u"autoReverse") == u"true";
        readAnimation(*child, childStart, autoReverse, pending);
        if (autoReverse)
            AttrAnimation::appendReversed(behaviors, before);
        if (cappedAtMost())
            return;
    }
    // Whatever still waits for its other axis leaves here as a move or scale on one axis; without
    // this call it would be lost with pending.
    flush(pending);
}

bool OdpBehaviorReader::cappedAtMost()
{
    // Exactly 1000 behaviours pass unmarked. With more, the last ones are cut off and the node is
    // marked unsupported.
    if (behaviors.size() <= kOdpMaxBehaviors)
        return false;
    behaviors.resize(kOdpMaxBehaviors);
    unsupported = true;
    return true;
}

void OdpBehaviorReader::flush(PendingAxes& pending)
{
    if (!pending.flushInto(behaviors))
        unsupported = true;
}

// Sends one element to the code for its kind. All kinds append to behaviors at once, except an
// animate on an axis, which may wait in pending.
void OdpBehaviorReader::readAnimation(const XElement& child, int startMs, bool autoReverse, PendingAxes& pending)
{
    // A missing or unreadable duration becomes 1 ms, so the change happens practically at once. An
    // explicit "0s" stays 0 here.
    const int duration = OdfClock::parse(bhvAttr(child, kOdfSmilNs, u"dur")).value_or(1);
    const QStringView name = child.localName();
    if (name == u"set") {
        readSet(child, startMs, duration);
    } else if (name == u"animate") {
        readAnimate(child, startMs, duration, autoReverse, pending);
    } else if (name == u"animateMotion") {
        const auto path = model::MotionPath::parse(bhvAttr(child, kOdfSvgNs, u"path").value_or(QString()));
        if (!path) {
            unsupported = true;
        } else {
            model::Behavior b = bhvMake(model::BehaviorKind::move, startMs, duration);
            b.path = *path;
            behaviors.push_back(std::move(b));
        }
    } else if (name == u"animateTransform") {
        if (auto b = transformBehavior(child, startMs, duration))
            behaviors.push_back(std::move(*b));
        else
            unsupported = true;
    } else if (name == u"animateColor") {
        if (auto b = colorBehavior(child, startMs, duration))
            behaviors.push_back(std::move(*b));
        else
            unsupported = true;
    } else if (name == u"transitionFilter") {
        readTransitionFilter(child, startMs, duration);
    } else {
        unsupported = true;
    }
}

void OdpBehaviorReader::readSet(const XElement& child, int startMs, int duration)
{
    const QString attribute = bhvAttr(child, kOdfSmilNs, u"attributeName").value_or(QString());
    const QString to = bhvAttr(child, kOdfSmilNs, u"to").value_or(QString());
    // Stays empty for an opacity that is not a number; such a set then falls to the last branch
    // below and marks the node unsupported.
    const auto opacity = attribute == u"opacity" ? AttrAnimation::numberOf(to) : std::nullopt;
    if (attribute == u"visibility") {
        // A duration of 0 is raised to 1 ms here.
        model::Behavior b = bhvMake(model::BehaviorKind::visibility, startMs, std::max(duration, 1));
        // Any value other than "hidden", a missing one included, shows the object.
        b.visible = to != u"hidden";
        behaviors.push_back(std::move(b));
    } else if (opacity) {
        // A set is a jump, not a fade: both ends carry the same value and the element's own
        // duration is not used. A value of "1.5" is clamped to 1.
        model::Behavior b = bhvMake(model::BehaviorKind::opacity, startMs, 1);
        b.from = b.to = std::clamp(*opacity, 0.0, 1.0);
        behaviors.push_back(std::move(b));
    } else {
        // Setting one of these adds no behaviour and does not mark the node either; an attribute
        // outside the list does.
        static const QStringList kIgnored{QStringLiteral("fill"),       QStringLiteral("fill-on"),
                                          QStringLiteral("fillOn"),     QStringLiteral("line-style"),
                                          QStringLiteral("lineStyle"),  QStringLiteral("fill-style"),
                                          QStringLiteral("fillStyle")};
        if (!kIgnored.contains(attribute))
            unsupported = true;
    }
}

void OdpBehaviorReader::readAnimate(const XElement& child, int startMs, int duration, bool autoReverse,
                                    PendingAxes& pending)
{
    const QString attribute = bhvAttr(child, kOdfSmilNs, u"attributeName").value_or(QString());
    const auto keys = bhvKeysOf(child);
    if (!keys) {
        unsupported = true;
        return;
    }
    const AttrAnimation animation{startMs, duration, *keys};
    // The caller appends the reversed copies as soon as this method returns, so an auto-reversed
    // axis has to be in behaviors by then. If it were held for pairing, it would come out later
    // without its way back, and a hold could also let out older animations that would then be
    // reversed by mistake.
    if (pending.isAxis(attribute) && autoReverse) {
        if (auto alone = pending.alone(attribute, animation))
            for (model::Behavior& b : *alone)
                behaviors.push_back(std::move(b));
        else
            unsupported = true;
    } else if (pending.isAxis(attribute)) {
        // The animation is only parked here. It reaches behaviors when a second one for the same
        // axis arrives, when a nested group starts or when the level ends.
        if (!pending.hold(attribute, animation, behaviors))
            unsupported = true;
    } else if (attribute == u"opacity" || attribute == u"rotate") {
        const bool isOpacity = attribute == u"opacity";
        // Called once per pair of neighbouring keys, so the values "0;1;0" give two behaviours, 0
        // to 1 and 1 to 0. Opacity is limited to 0..1, while rotation passes through unchanged.
        auto made = AttrAnimation::pairwise(animation, [isOpacity](double from, double to, int s, int d) {
            model::Behavior b = bhvMake(isOpacity ? model::BehaviorKind::opacity : model::BehaviorKind::rotate, s, d);
            b.from = isOpacity ? std::clamp(from, 0.0, 1.0) : from;
            b.to = isOpacity ? std::clamp(to, 0.0, 1.0) : to;
            return b;
        });
        if (!made)
            unsupported = true;
        else
            for (model::Behavior& b : *made)
                behaviors.push_back(std::move(b));
    } else {
        unsupported = true;
    }
}

void OdpBehaviorReader::readTransitionFilter(const XElement& child, int startMs, int duration)
{
    const QString type = bhvAttr(child, kOdfSmilNs, u"type").value_or(QString());
    const bool out = bhvAttr(child, kOdfSmilNs, u"mode") == u"out";
    // A fade is expressed as an opacity change instead of a reveal: 0 to 1 coming in, 1 to 0 going
    // out. Any mode other than "out", or none, counts as coming in.
    if (type == u"fade") {
        model::Behavior b = bhvMake(model::BehaviorKind::opacity, startMs, duration);
        b.from = out ? 1.0 : 0.0;
        b.to = out ? 0.0 : 1.0;
        behaviors.push_back(std::move(b));
        return;
    }
    // An unknown filter does not mark the node unsupported, as revealFilter always returns a name
    // that can be kept.
    auto [filter, direction] = revealFilter(type, bhvAttr(child, kOdfSmilNs, u"subtype"),
                                            bhvAttr(child, kOdfSmilNs, u"direction") == u"reverse");
    model::Behavior b = bhvMake(model::BehaviorKind::reveal, startMs, duration);
    b.reveal = filter;
    b.revealDirection = direction;
    b.revealIn = !out;
    behaviors.push_back(std::move(b));
}

// A colour change needs a known attribute and a readable end colour, else there is none and the
// caller marks the node. An unreadable start colour is merely left unset, and such a change has no
// reversed copy.
std::optional<model::Behavior> OdpBehaviorReader::colorBehavior(const XElement& element, int startMs, int durationMs)
{
    const QString name = bhvAttr(element, kOdfSmilNs, u"attributeName").value_or(QString());
    std::optional<model::ColorTarget> target;
    if (name == u"fill-color" || name == u"fillColor" || name == u"FillColor")
        target = model::ColorTarget::fill;
    else if (name == u"line-color" || name == u"lineColor" || name == u"LineColor" || name == u"stroke-color")
        target = model::ColorTarget::stroke;
    else if (name == u"color" || name == u"char-color" || name == u"charColor" || name == u"CharColor")
        target = model::ColorTarget::text;
    const auto values = bhvAttr(element, kOdfSmilNs, u"values");
    std::optional<QString> to = bhvAttr(element, kOdfSmilNs, u"to");
    // The to and from attributes win over the list. Otherwise the last entry is the end and the
    // first the start, so "#ff0000;#00ff00;#0000ff" runs from red to blue. A list of one entry
    // gives an end only.
    if (!to && values)
        to = values->split(u';').last().trimmed();
    std::optional<QString> from = bhvAttr(element, kOdfSmilNs, u"from");
    if (!from && values && values->contains(u';'))
        from = values->split(u';').first().trimmed();
    const auto toColor = to ? model::parseFixedColorHex(*to) : std::nullopt;
    if (!target || !toColor)
        return std::nullopt;
    model::Behavior b = bhvMake(model::BehaviorKind::color, startMs, durationMs);
    b.colorTarget = *target;
    b.fromColor = from ? model::parseFixedColorHex(*from) : std::nullopt;
    b.toColor = *toColor;
    return b;
}

std::optional<model::Behavior> OdpBehaviorReader::transformBehavior(const XElement& element, int startMs,
                                                                    int durationMs)
{
    const QString type = bhvAttr(element, kOdfSvgNs, u"type").value_or(QString());
    const auto by = bhvAttr(element, kOdfSmilNs, u"by");
    const auto from = bhvAttr(element, kOdfSmilNs, u"from");
    const auto to = bhvAttr(element, kOdfSmilNs, u"to");
    if (type == u"rotate") {
        const auto byNumber = bhvNumber(by);
        const auto fromNumber = bhvNumber(from);
        const auto toNumber = bhvNumber(to);
        model::Behavior b = bhvMake(model::BehaviorKind::rotate, startMs, durationMs);
        // Stays unset when there is no readable from, even though a by then counts from 0.
        b.from = fromNumber;
        // A by is relative and wins over to: from 90 by 45 ends at 135.
        if (byNumber)
            b.to = fromNumber.value_or(0.0) + *byNumber;
        else if (toNumber)
            b.to = *toNumber;
        else
            return std::nullopt;
        return b;
    }
    if (type == u"scale") {
        const auto byPair = bhvPair(by);
        // A missing or unreadable from means the natural size, 1 on both axes.
        const auto fromPair = bhvPair(from).value_or(std::pair(1.0, 1.0));
        const auto toPair = bhvPair(to);
        std::pair<double, double> end;
        // For a scale, by is a factor and not a sum: from "2" by "1.5" ends at 3 on both axes.
        if (byPair)
            end = {fromPair.first * byPair->first, fromPair.second * byPair->second};
        else if (toPair)
            end = *toPair;
        else
            return std::nullopt;
        model::Behavior b = bhvMake(model::BehaviorKind::scale, startMs, durationMs);
        b.from = fromPair.first;
        b.to = end.first;
        b.fromY = fromPair.second;
        b.toY = end.second;
        return b;
    }
    // Other transform types have no behaviour; readAnimation marks the node unsupported for them.
    return std::nullopt;
}

std::pair<QString, std::optional<QString>> OdpBehaviorReader::revealFilter(const QString& type,
                                                                           const std::optional<QString>& subtype,
                                                                           bool reverse)
{
    struct Row {
        QStringView type;
        QStringView subtype;
        QStringView filter;
        QStringView forward;
        QStringView backward;
    };
    // Both type and subtype have to match a row, and reverse picks its last column: barWipe with
    // topToBottom is a wipe "down", reversed a wipe "up".
    static constexpr Row kRows[] = {
        {u"barWipe", u"topToBottom", u"wipe", u"down", u"up"},
        {u"barWipe", u"leftToRight", u"wipe", u"right", u"left"},
        {u"irisWipe", u"rectangle", u"box", u"out", u"in"},
        {u"ellipseWipe", u"horizontal", u"circle", u"out", u"in"},
        {u"ellipseWipe", u"vertical", u"circle", u"out", u"in"},
        {u"ellipseWipe", u"circle", u"circle", u"out", u"in"},
        {u"barnDoorWipe", u"horizontal", u"split", u"horizontalOut", u"horizontalIn"},
        {u"barnDoorWipe", u"vertical", u"split", u"verticalOut", u"verticalIn"},
    };
    if (subtype)
        for (const Row& row : kRows)
            if (row.type == type && row.subtype == *subtype)
                return {row.filter.toString(), (reverse ? row.backward : row.forward).toString()};
    // Keeps the file's own words in the name, without a direction: type "fanWipe" with subtype
    // "centerTop" reversed gives "odp:fanWipe/centerTop/reverse". A type without a subtype ends up
    // here too, even one in the table, and keeps the slash, as in "odp:barWipe/".
    QString kept = QStringLiteral("odp:") + type + u'/' + subtype.value_or(QString());
    if (reverse)
        kept += QStringLiteral("/reverse");
    return {kept, std::nullopt};
}

} // namespace pellavo::formats
