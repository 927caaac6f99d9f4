/*
 * Turns a slide's p:timing into the model's timeline and tells whether something in it could not
 * be expressed. The reader takes the effect nodes of the main sequence with their resolved
 * targets; for each one a collector flattens the nested time nodes into a list of behaviours with
 * offsets, which is then matched against the effect catalog. Content that can't be read raises an
 * unsupported flag while reading goes on, so the caller gets a partial timeline with a warning and
 * not an error. A separate walk over the whole timing looks for behaviours that no effect node
 * holds. The flag can be stored on a timeline as an extra item and looked up again later.
 */
#include "formats/timing/pptx_timing_reader.h"

#include "formats/pptx/pptx_anchors.h"
#include "formats/pptx/pptx_media.h"
#include "formats/pptx/pptx_values.h"
#include "formats/pptx/pptx_xml.h"
#include "formats/timing/attr_animation.h"
#include "formats/timing/effect_reading.h"
#include "formats/xml/xml_tree.h"

#include "model/animation/anim_formula.h"
#include "model/animation/animation_catalog.h"
#include "model/animation/motion_path.h"
#include "model/document/slide.h"
#include "model/entity/extras.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <map>

namespace pellavo::formats {

namespace {

// One day in milliseconds. It fits an int with room to spare, so the sum of two clamped values
// still doesn't overflow.
constexpr int kMaxTimingMs = 86400000;
// The effect's own child list is depth 0, so lists down to depth 16 are read and a deeper one is
// flagged. This bounds the recursion in read.
constexpr int kMaxBehaviorDepth = 16;
// Applies to one effect, since each effect gets its own collector.
constexpr size_t kMaxBehaviors = 1000;

// Key and name of the marker item. pptxMarkTimingUnread writes them and pptxSlideTimingUnread
// compares both, so a change here stops marks made earlier from being recognised.
const QString kUnreadTimingKey = QStringLiteral("timing");
const QString kUnreadTimingName = QStringLiteral("unread");

int clampTiming(int64_t value)
{
    // Clamping happens in 64 bits, before the narrowing, so a huge number becomes a day instead of
    // wrapping. Negative times become 0.
    return int(std::clamp<int64_t>(value, 0, kMaxTimingMs));
}

// The delay of the first p:cond of a time node's p:stCondLst.
std::optional<QString> startDelayOf(const XElement* cTn)
{
    const XElement* cond = pChild(pChild(cTn, u"stCondLst"), u"cond");
    return cond ? cond->attr(u"delay") : std::nullopt;
}

// The val of the first element child of an element (p:to, p:val).
std::optional<QString> firstChildValue(const XElement* holder)
{
    const XElement* first = holder ? holder->firstElement() : nullptr;
    return first ? first->attr(u"val") : std::nullopt;
}

// Only a literal RGB colour is understood. A theme colour gives none, and the caller decides
// whether that matters.
std::optional<model::FixedColor> srgbOf(const XElement* holder)
{
    const XElement* srgb = aChild(holder, u"srgbClr");
    const auto value = srgb ? srgb->attr(u"val") : std::nullopt;
    return value ? model::parseFixedColorHex(*value) : std::nullopt;
}

// A reveal filter of p:animEffect as the model's reveal kind and direction.
std::pair<QString, std::optional<QString>> pptxRevealOf(const QString& filter)
{
    // Takes a word with an optional argument in brackets: "wipe( left )" gives "wipe" and "left".
    // Without brackets the argument is empty and none of the cases below match.
    static const QRegularExpression pattern(QStringLiteral(R"(^\s*(\w+)\s*(?:\(\s*(\w+)\s*\))?\s*$)"));
    const auto match = pattern.match(filter);
    if (match.hasMatch()) {
        const QString name = match.captured(1);
        const QString argument = match.captured(2);
        if (name == u"wipe"
            && (argument == u"down" || argument == u"up" || argument == u"left" || argument == u"right"))
            return {name, argument};
        if ((name == u"box" || name == u"circle") && (argument == u"in" || argument == u"out"))
            return {name, argument};
        // A barn filter packs direction and orientation into one word; the model calls it split
        // and names the orientation first, so "inVertical" becomes "verticalIn".
        if (name == u"barn") {
            if (argument == u"inVertical")
                return {QStringLiteral("split"), QStringLiteral("verticalIn")};
            if (argument == u"outVertical")
                return {QStringLiteral("split"), QStringLiteral("verticalOut")};
            if (argument == u"inHorizontal")
                return {QStringLiteral("split"), QStringLiteral("horizontalIn")};
            if (argument == u"outHorizontal")
                return {QStringLiteral("split"), QStringLiteral("horizontalOut")};
        }
    }
    // Other filters are kept by their full text, so "wheel(4)" becomes "pptx:wheel(4)" with no
    // direction. This function therefore never fails, and an unfamiliar filter doesn't raise the
    // flag.
    return {QStringLiteral("pptx:") + filter.trimmed(), std::nullopt};
}

// The keys of a p:anim, formulas in the model's variables.
std::optional<std::vector<AnimKey>> pptxAnimKeys(const XElement& anim, const QString& attribute)
{
    const XElement* list = pChild(&anim, u"tavLst");
    // Without a key list the animation is described by from, to and by. When from is missing,
    // position and size start at the object's own value, opacity at 1 and everything else at 0.
    if (!list) {
        QString start = QStringLiteral("0");
        if (attribute == u"ppt_x")
            start = QStringLiteral("x");
        else if (attribute == u"ppt_y")
            start = QStringLiteral("y");
        else if (attribute == u"ppt_w")
            start = QStringLiteral("width");
        else if (attribute == u"ppt_h")
            start = QStringLiteral("height");
        else if (attribute == u"style.opacity")
            start = QStringLiteral("1");
        const QString from = anim.attr(u"from").value_or(start);
        QStringList values;
        if (const auto to = anim.attr(u"to"))
            values = {from, *to};
        else if (const auto by = anim.attr(u"by"))
            values = {from, from + QStringLiteral("+(") + *by + u')'};
        else
            return std::nullopt;
        for (QString& value : values)
            value = model::AnimFormula::fromPptx(value);
        return AttrAnimation::keysOf(values, std::nullopt);
    }
    QStringList values;
    std::vector<double> times;
    bool anyTime = false;
    for (const XElement* tav : list->elements(PptxNamespaces::p, u"tav")) {
        const auto value = firstChildValue(pChild(tav, u"val"));
        // One key without a value discards the whole animation, because the remaining keys would
        // describe a different curve.
        if (!value)
            return std::nullopt;
        values.append(model::AnimFormula::fromPptx(*value));
        const auto tm = tav->attr(u"tm");
        // A single tm is enough for the times to be used, and keys without one then count as 0.
        anyTime = anyTime || tm.has_value();
        // Key times are in hundred-thousandths of the duration, so 50000 becomes 0.5.
        times.push_back(double(parseLooseInt(tm).value_or(0)) / 100000.0);
    }
    // If no key had a time, the collected zeros mean nothing, so none is passed instead.
    return AttrAnimation::keysOf(values, anyTime ? std::optional(times) : std::nullopt);
}

// The behaviours of one effect node's child list, and whether anything was
// left unread.
class PptxBehaviorCollector {
public:
    std::vector<model::Behavior> behaviors;
    // Once set it stays set; nothing here clears it. A collector must therefore not be reused for
    // another effect.
    bool unsupported = false;

    // Walks one child list and calls itself for nested p:par and p:seq. offset is the start of the
    // list counted from the start of the effect, so the results form a flat list that needs no
    // parent times.
    void read(const XElement* list, int offset, int depth = 0)
    {
        if (!list)
            return;
        if (depth > kMaxBehaviorDepth) {
            unsupported = true;
            return;
        }
        // Position and size animations can wait here until flush. Each list has its own holder, so
        // axes from different nesting levels are never held together.
        PendingAxes pending(QStringLiteral("ppt_x"), QStringLiteral("ppt_y"), QStringLiteral("ppt_w"),
                            QStringLiteral("ppt_h"));
        for (const auto& node : list->childNodes()) {
            const XElement* child = node->tryAs<XElement>();
            if (!child)
                continue;
            // An element from another namespace is flagged and skipped; its siblings are still
            // read.
            if (child->namespaceUri() != PptxNamespaces::p) {
                unsupported = true;
                continue;
            }
            const XElement* behavior = pChild(child, u"cBhvr");
            // Behaviours keep their time node inside p:cBhvr, while p:par and p:seq have it as a
            // direct child, hence the second lookup.
            const XElement* cTn = behavior ? pChild(behavior, u"cTn") : nullptr;
            if (!cTn)
                cTn = pChild(child, u"cTn");
            // Offsets add up on the way down: a p:par at 500 with a child delayed by 200 puts the
            // child at 700. A delay that is no number counts as 0, and the sum is clamped again.
            const int start = clampTiming(int64_t(offset) + clampTiming(parseLooseInt(startDelayOf(cTn)).value_or(0)));
            const auto dur = parseLooseInt(cTn ? cTn->attr(u"dur") : std::nullopt);
            // A missing or non-numeric duration is taken as 1 ms, an instant change.
            const int duration = dur ? clampTiming(*dur) : 1;
            QStringList names;
            if (const XElement* nameList = pChild(behavior, u"attrNameLst"))
                for (const XElement* name : nameList->elements(PptxNamespaces::p, u"attrName"))
                    names.append(name->text().trimmed());
            // Only the first attribute name decides how a behaviour is read.
            const QString attribute = names.isEmpty() ? QString() : names.front();
            const bool autoReverse = cTn && onOffValue(cTn->attrView(u"autoRev")) == std::optional<bool>(true);
            const size_t before = behaviors.size();

            const QStringView name = child->localName();
            if (name == u"par" || name == u"seq") {
                // Held axes are put out before descending, so they come ahead of the nested
                // behaviours in the list.
                flush(pending);
                read(pChild(cTn, u"childTnLst"), start, depth + 1);
            } else if (name == u"set") {
                readSet(*child, attribute, start, duration);
            } else if (name == u"anim") {
                readAnim(*child, attribute, start, duration, autoReverse, pending);
            } else if (name == u"animEffect") {
                readEffect(*child, start, duration);
            } else if (name == u"animMotion") {
                if (auto path = model::MotionPath::parse(child->attr(u"path").value_or(QString()))) {
                    model::Behavior move = behaviorAt(model::BehaviorKind::move, start, duration);
                    move.path = std::move(*path);
                    behaviors.push_back(std::move(move));
                } else {
                    unsupported = true;
                }
            } else if (name == u"animScale") {
                readScale(*child, start, duration);
            } else if (name == u"animRot") {
                readRotation(*child, start, duration);
            } else if (name == u"animClr") {
                readColor(*child, attribute, start, duration);
            } else {
                unsupported = true;
            }

            if (autoReverse)
                AttrAnimation::appendReversed(behaviors, before);
            if (behaviors.size() > kMaxBehaviors) {
                // Cuts the list back to the limit and ends this level without its final flush. An
                // enclosing call goes on with its next child and makes the same test after it.
                behaviors.resize(kMaxBehaviors);
                unsupported = true;
                return;
            }
        }
        // Axes still waiting at the end of the list would otherwise be dropped without a word.
        flush(pending);
    }

private:
    static model::Behavior behaviorAt(model::BehaviorKind kind, int start, int duration)
    {
        model::Behavior behavior;
        behavior.kind = kind;
        behavior.offsetMs = start;
        behavior.durationMs = duration;
        return behavior;
    }

    void append(std::vector<model::Behavior> more)
    {
        for (auto& behavior : more)
            behaviors.push_back(std::move(behavior));
    }

    // No result means the animation could not be converted. The flag is raised, and what was
    // collected before stays.
    void appendOrFlag(std::optional<std::vector<model::Behavior>> more)
    {
        if (more)
            append(std::move(*more));
        else
            unsupported = true;
    }

    void flush(PendingAxes& pending)
    {
        if (!pending.flushInto(behaviors))
            unsupported = true;
    }

    void readSet(const XElement& set, const QString& attribute, int start, int duration)
    {
        const QString value = firstChildValue(pChild(&set, u"to")).value_or(QString());
        if (attribute == u"style.visibility") {
            // A duration of 0 is raised to 1 ms. Any value other than "hidden", a missing one
            // included, makes the object visible.
            model::Behavior visibility = behaviorAt(model::BehaviorKind::visibility, start, std::max(duration, 1));
            visibility.visible = value != u"hidden";
            behaviors.push_back(std::move(visibility));
            return;
        }
        if (attribute == u"style.opacity") {
            if (const auto number = AttrAnimation::numberOf(value)) {
                model::Behavior opacity = behaviorAt(model::BehaviorKind::opacity, start, 1);
                // Equal ends make this a jump and not a fade, and the set's own duration is not
                // used. A value that is no number falls through to the flag at the end.
                opacity.from = opacity.to = std::clamp(*number, 0.0, 1.0);
                behaviors.push_back(std::move(opacity));
                return;
            }
        } else if (attribute == u"fill.on" || attribute == u"fill.type" || attribute == u"stroke.on"
                   || attribute == u"style.fontWeight" || attribute == u"fillcolor.on") {
            // These switches add no behaviour and, unlike other attributes without a counterpart
            // in the model, don't raise the flag.
            return;
        }
        unsupported = true;
    }

    void readAnim(const XElement& anim, const QString& attribute, int start, int duration, bool autoReverse,
                  PendingAxes& pending)
    {
        auto keys = pptxAnimKeys(anim, attribute);
        if (!keys) {
            unsupported = true;
            return;
        }
        AttrAnimation animation{start, duration, std::move(*keys)};
        if (pending.isAxis(attribute)) {
            // The reversal in read works on behaviours that are already in the list. An
            // auto-reversing axis therefore can't wait in the holder and is converted at once, on
            // its own.
            if (autoReverse)
                appendOrFlag(pending.alone(attribute, animation));
            else if (!pending.hold(attribute, std::move(animation), behaviors))
                unsupported = true;
            return;
        }
        if (attribute == u"style.opacity") {
            appendOrFlag(AttrAnimation::pairwise(animation, [](double from, double to, int at, int length) {
                model::Behavior opacity = behaviorAt(model::BehaviorKind::opacity, at, length);
                // Formulas can overshoot, so both ends are brought back into 0 to 1.
                opacity.from = std::clamp(from, 0.0, 1.0);
                opacity.to = std::clamp(to, 0.0, 1.0);
                return opacity;
            }));
            return;
        }
        // These values are taken over unscaled, whereas readRotation has to divide by 60000.
        if (attribute == u"r" || attribute == u"style.rotation") {
            appendOrFlag(AttrAnimation::pairwise(animation, [](double from, double to, int at, int length) {
                model::Behavior rotate = behaviorAt(model::BehaviorKind::rotate, at, length);
                rotate.from = from;
                rotate.to = to;
                return rotate;
            }));
            return;
        }
        unsupported = true;
    }

    void readEffect(const XElement& effect, int start, int duration)
    {
        const QString filter = effect.attr(u"filter").value_or(QString());
        // Only "out" means leaving; a missing or different transition counts as entering. For a
        // fade this decides between 1 to 0 and 0 to 1.
        const bool leaving = effect.attr(u"transition") == u"out";
        const QString trimmed = filter.trimmed();
        if (trimmed == u"fade") {
            model::Behavior fade = behaviorAt(model::BehaviorKind::opacity, start, duration);
            fade.from = leaving ? 1.0 : 0.0;
            fade.to = leaving ? 0.0 : 1.0;
            behaviors.push_back(std::move(fade));
            return;
        }
        // An image filter is understood only for its opacity property: "opacity: 0.5" becomes a
        // constant opacity of 0.5 set within 1 ms. Without a readable number it is flagged.
        if (trimmed == u"image") {
            static const QRegularExpression opacityPattern(QStringLiteral(R"(opacity\s*:\s*([\d.]+))"));
            const auto match = opacityPattern.match(effect.attr(u"prLst").value_or(QString()));
            const auto number = match.hasMatch() ? readDecimalReal(match.capturedView(1)) : std::nullopt;
            if (!number) {
                unsupported = true;
                return;
            }
            model::Behavior opacity = behaviorAt(model::BehaviorKind::opacity, start, 1);
            opacity.from = opacity.to = std::clamp(*number, 0.0, 1.0);
            behaviors.push_back(std::move(opacity));
            return;
        }
        auto [kind, direction] = pptxRevealOf(filter);
        model::Behavior reveal = behaviorAt(model::BehaviorKind::reveal, start, duration);
        reveal.reveal = std::move(kind);
        reveal.revealDirection = std::move(direction);
        reveal.revealIn = !leaving;
        behaviors.push_back(std::move(reveal));
    }

    void readScale(const XElement& scale, int start, int duration)
    {
        // Scale factors are in hundred-thousandths, so 150000 becomes 1.5. If either coordinate is
        // missing the whole pair is dropped.
        const auto pairOf = [&scale](QStringView name) -> std::optional<std::pair<double, double>> {
            const XElement* point = pChild(&scale, name);
            const auto x = point ? parseLooseInt(point->attrView(u"x")) : std::nullopt;
            const auto y = point ? parseLooseInt(point->attrView(u"y")) : std::nullopt;
            if (!x || !y)
                return std::nullopt;
            return std::pair(double(*x) / 100000.0, double(*y) / 100000.0);
        };
        const auto by = pairOf(u"by");
        const auto from = pairOf(u"from").value_or(std::pair(1.0, 1.0));
        auto to = pairOf(u"to");
        // An explicit to wins. Otherwise by multiplies the start: from 0.5 by 1.5 ends at 0.75. A
        // missing from counts as full size.
        if (!to && by)
            to = std::pair(from.first * by->first, from.second * by->second);
        if (!to) {
            unsupported = true;
            return;
        }
        model::Behavior behavior = behaviorAt(model::BehaviorKind::scale, start, duration);
        behavior.from = from.first;
        behavior.fromY = from.second;
        behavior.to = to->first;
        behavior.toY = to->second;
        behaviors.push_back(std::move(behavior));
    }

    void readRotation(const XElement& rotation, int start, int duration)
    {
        const auto by = parseLooseInt(rotation.attrView(u"by"));
        const auto from = parseLooseInt(rotation.attrView(u"from"));
        const auto to = parseLooseInt(rotation.attrView(u"to"));
        if (!to && !by) {
            unsupported = true;
            return;
        }
        model::Behavior behavior = behaviorAt(model::BehaviorKind::rotate, start, duration);
        // Angles are in sixty-thousandths of a degree, so to="5400000" is 90. A by is added to the
        // start: by 21600000 from 5400000 ends at 360 + 90 = 450.
        behavior.to = to ? double(*to) / 60000.0 : double(*by) / 60000.0 + double(from.value_or(0)) / 60000.0;
        // The start is set only when the file gives one, so that a missing from is not turned into
        // an explicit 0.
        if (from)
            behavior.from = double(*from) / 60000.0;
        behaviors.push_back(std::move(behavior));
    }

    void readColor(const XElement& color, const QString& attribute, int start, int duration)
    {
        std::optional<model::ColorTarget> target;
        if (attribute == u"fillcolor" || attribute == u"fill.color")
            target = model::ColorTarget::fill;
        else if (attribute == u"stroke.color")
            target = model::ColorTarget::stroke;
        else if (attribute == u"style.color")
            target = model::ColorTarget::text;
        const auto to = srgbOf(pChild(&color, u"to"));
        // Both the coloured part and a literal end colour are required. The start colour is
        // optional, and one that can't be read is left empty without raising the flag.
        if (!target || !to) {
            unsupported = true;
            return;
        }
        model::Behavior behavior = behaviorAt(model::BehaviorKind::color, start, duration);
        behavior.colorTarget = target;
        behavior.fromColor = srgbOf(pChild(&color, u"from"));
        behavior.toColor = to;
        behaviors.push_back(std::move(behavior));
    }
};

std::optional<model::EffectClass> pptxPresetClass(const std::optional<QString>& text)
{
    if (text == u"entr")
        return model::EffectClass::entrance;
    if (text == u"exit")
        return model::EffectClass::exit;
    if (text == u"emph")
        return model::EffectClass::emphasis;
    if (text == u"path")
        return model::EffectClass::motionPath;
    // A missing or other class gives none, and recognizeEffect receives it like that.
    return std::nullopt;
}

std::optional<int> looseIntOf(const std::optional<QString>& text)
{
    const auto value = parseLooseInt(text);
    // A number outside the int range counts as absent, because narrowing it would produce a
    // different, plausible-looking preset number.
    if (!value || *value < INT32_MIN || *value > INT32_MAX)
        return std::nullopt;
    return int(*value);
}

// The media-only sequences of a timing, found once: asking of every
// behaviour whether it belongs to a clip would otherwise walk a whole
// sequence per element.
class PptxMediaScopes {
public:
    // Keeps plain pointers to elements, so the tree must outlive this object and keep those nodes.
    explicit PptxMediaScopes(const XElement& timing)
    {
        for (const XElement* e : timing.descendants())
            if (isP(e, u"seq") && PptxTiming::isMediaSequence(*e))
                m_sequences.insert(e);
    }

    // A clip's node, a clip's call or a clip's sequence.
    [[nodiscard]] bool isMedia(const XElement& e) const
    {
        // Looks at the element alone, not at its ancestors. Passing the answer down to children is
        // left to the walk below.
        return PptxTiming::isMediaNode(e) || PptxMediaTiming::isCall(e) || m_sequences.contains(&e);
    }

private:
    QSet<const XElement*> m_sequences;
};

// A behaviour of the timing that is no clip's playback and that no effect
// node of the main sequence holds (none without a main sequence): nothing
// reads it, so it must not pass without a word. One walk down the tree carries
// "inside a clip's timing" and "held by an effect node" to the children, so no
// element looks at its ancestors.
class PptxStrayBehaviorWalk {
public:
    PptxStrayBehaviorWalk(const XElement& timing, const XElement* mainSequence) : m_media(timing)
    {
        // Without a main sequence the set stays empty, so every behaviour outside media timing
        // counts as stray.
        if (mainSequence)
            for (const XElement* node : PptxTiming::effectNodes(*mainSequence))
                m_effectNodes.insert(node);
    }

    [[nodiscard]] bool found(const XElement& timing) const
    {
        // The timing's own ancestors count as they would for any element under it.
        bool inMedia = false;
        bool held = false;
        for (const XParent* p = &timing; p; p = p->parent()) {
            const XElement* up = p->tryAs<XElement>();
            // The first parent that is no element, such as the document, ends the climb.
            if (!up)
                break;
            inMedia = inMedia || m_media.isMedia(*up);
            held = held || m_effectNodes.contains(up);
        }
        return strayBelow(timing, inMedia, held);
    }

private:
    // Stops at the first stray behaviour. Both flags can only turn on along the way down: whatever
    // lies under a media node or an effect node is accepted at any depth.
    [[nodiscard]] bool strayBelow(const XElement& parent, bool inMedia, bool held) const
    {
        for (const XNodePtr& child : parent.childNodes()) {
            const XElement* e = child->tryAs<XElement>();
            if (!e)
                continue;
            const bool media = inMedia || m_media.isMedia(*e);
            // held speaks of the ancestors here; whether the element itself is an effect node
            // matters only for its children.
            if (!media && !held && PptxTiming::isBehaviorElement(*e))
                return true;
            if (strayBelow(*e, media, held || m_effectNodes.contains(e)))
                return true;
        }
        return false;
    }

    PptxMediaScopes m_media;
    QSet<const XElement*> m_effectNodes;
};

bool hasStrayBehavior(const XElement& timing, const XElement* mainSequence)
{
    return PptxStrayBehaviorWalk(timing, mainSequence).found(timing);
}

} // namespace

PptxTimingReader::PptxTimingReader(PptxTargetIndex index, std::function<QString()> newEffectId,
                                   const model::AnimationCatalog& catalog)
    : m_index(std::move(index)), m_newEffectId(std::move(newEffectId)), m_catalog(catalog)
{
}

// Keeps "no number" apart from a delay of 0; readEffect then treats both as 0.
std::optional<int> PptxTimingReader::delayMs(const std::optional<QString>& text)
{
    const auto value = parseLooseInt(text);
    if (!value)
        return std::nullopt;
    return clampTiming(*value);
}

// A slide without p:timing gives an empty, unflagged result. Otherwise the effects come out in the
// order of the resolved nodes, and anything unread in one of them marks the whole timeline.
PptxTimingRead PptxTimingReader::read(const XElement& slideRoot) const
{
    PptxTimingRead result;
    const XElement* timing = pChild(&slideRoot, u"timing");
    if (!timing)
        return result;
    const XElement* main = PptxTiming::mainSequence(slideRoot);
    const bool foreign = PptxTiming::hasForeignInteractive(slideRoot);
    if (!main) {
        // There are no effects to read without a main sequence, but the timing may still hold
        // interactive sequences or loose behaviours, which must be reported.
        result.unsupported = foreign || hasStrayBehavior(*timing, nullptr);
        return result;
    }
    const auto nodes = PptxTiming::effectNodesByTarget(m_index, *main);
    // Each term stands for content that the loop below will not visit, so it has to be asked for
    // separately.
    result.unsupported = foreign || !nodes.unresolved.empty() || hasStrayBehavior(*timing, main)
        || !PptxTiming::strayClickNodes(*main).empty();
    for (const auto& [node, target] : nodes.resolved) {
        // Effects beyond the limit are left out, and the flag says that the timeline is
        // incomplete.
        if (result.timeline.effects.size() >= size_t(kMaxEffects)) {
            result.unsupported = true;
            break;
        }
        auto [effect, unread] = readEffect(*node, target);
        result.timeline.effects.push_back(std::move(effect));
        result.unsupported = result.unsupported || unread;
    }
    return result;
}

// Collects the behaviours, offers them with the preset numbers to recognizeEffect, then fills in
// the timing. The second value tells whether something inside the node was left unread.
std::pair<model::Effect, bool> PptxTimingReader::readEffect(const XElement& effectNode,
                                                            const model::EffectTarget& target) const
{
    const XElement* cTn = pChild(&effectNode, u"cTn");
    PptxBehaviorCollector collector;
    // Starting at 0 makes the offsets relative to the effect. The effect's own start delay is not
    // included; it goes into delayMs below.
    collector.read(pChild(cTn, u"childTnLst"), 0);

    const auto attribute = [cTn](QStringView name) { return cTn ? cTn->attr(name) : std::nullopt; };
    const auto effectClass = pptxPresetClass(attribute(u"presetClass"));
    const auto presetId = looseIntOf(attribute(u"presetID"));
    const auto subtype = looseIntOf(attribute(u"presetSubtype"));
    // Measured now because the behaviours may be moved out of the collector further down.
    const int span = model::EffectTiming::spanMs(collector.behaviors);

    model::EffectRepeat repeat;
    const auto repeatCount = attribute(u"repeatCount");
    if (repeatCount == u"indefinite") {
        // An endless repeat runs until the next click if one of its end conditions waits for
        // onNext, otherwise until the slide ends.
        bool onNext = false;
        if (const XElement* ends = pChild(cTn, u"endCondLst"))
            for (const XElement* cond : ends->elements(PptxNamespaces::p, u"cond"))
                onNext = onNext || cond->attr(u"evt") == u"onNext";
        repeat.untilNextClick = onNext;
        repeat.untilEndOfSlide = !onNext;
    } else {
        const auto thousandths = parseLooseInt(repeatCount);
        // Counts are in thousandths: 2500 means 2.5 times, and a missing count means once. The
        // lower bound turns a count of 0 into 0.01, so it never becomes zero.
        repeat.count = std::clamp(double(thousandths.value_or(1000)) / 1000.0, 0.01, 1000.0);
    }

    model::Effect effect;
    effect.id = m_newEffectId();
    effect.target = target;
    model::EffectFileFacts facts;
    // Here a missing preset id becomes 0, but the parameters passed to recognizeEffect below keep
    // it as absent.
    facts.pptxPresetId = presetId.value_or(0);
    facts.pptxSubtype = subtype;
    // This is a copy, since the collector's list is still needed if no catalog effect matches.
    facts.behaviors = collector.behaviors;
    const auto numberText = [](const std::optional<int>& value) {
        return value ? std::optional<QString>(QString::number(*value)) : std::nullopt;
    };
    const bool match = recognizeEffect(effect, m_catalog, effectClass, std::move(facts),
                                       {{model::FileEffectParams::kPptxPresetId.toString(), numberText(presetId)},
                                        {model::FileEffectParams::kPptxSubtype.toString(), numberText(subtype)}});
    const auto nodeType = attribute(u"nodeType");
    // Node types other than the two named, a missing one included, start on a click.
    effect.trigger = nodeType == u"withEffect"    ? model::EffectTrigger::withPrevious
                     : nodeType == u"afterEffect" ? model::EffectTrigger::afterPrevious
                                                  : model::EffectTrigger::onClick;
    effect.delayMs = delayMs(startDelayOf(cTn)).value_or(0);
    // Never below 1, so an effect without measurable length still has a duration that retime can
    // divide by.
    effect.durationMs = span > 0 ? span : 1;
    effect.repeat = repeat;
    effect.autoReverse = onOffValue(attribute(u"autoRev")) == std::optional<bool>(true);
    // Hundred-thousandths again: 50000 becomes 0.5. Values outside 0 to 1 are clamped.
    effect.accelerate = std::clamp(double(parseLooseInt(attribute(u"accel")).value_or(0)) / 100000.0, 0.0, 1.0);
    effect.decelerate = std::clamp(double(parseLooseInt(attribute(u"decel")).value_or(0)) / 100000.0, 0.0, 1.0);
    // Only an unmatched effect is given the behaviours read from the file here.
    if (!match)
        effect.behaviors = std::move(collector.behaviors);
    // Iteration over parts of a text is not collected, so it counts as unread, unless the effect
    // was matched to the catalog.
    const bool unread = collector.unsupported || (pChild(cTn, u"iterate") && !match);
    return {std::move(effect), unread};
}

PptxTimingRead PptxTimingHooks::read(const XElement& slideRoot, const PptxAnchors& anchors,
                                     const std::function<QString()>& newEffectId,
                                     const std::function<std::optional<QString>(QStringView spid)>& objectOf)
{
    // A reader is made for this one call, with the standard catalog; nothing is kept between
    // slides.
    return PptxTimingReader(PptxTargetIndex(objectOf, anchors), newEffectId, model::AnimationCatalog::standard())
        .read(slideRoot);
}

model::Ref<model::AnimationTimeline> pptxMarkTimingUnread(model::AnimationTimeline timeline)
{
    // Replaces whatever extras the timeline had with the single marker item. The timeline is taken
    // by value, so the caller's copy is changed only if it was moved in.
    timeline.extras = model::Extras(model::SourceFormat::pptx,
                                    {model::ExtraItem{kUnreadTimingKey, kUnreadTimingName, QString()}});
    return model::makeRef<model::AnimationTimeline>(std::move(timeline));
}

bool pptxSlideTimingUnread(const model::Slide& slide)
{
    const model::Extras& extras = slide.timeline()->extras;
    // The marker counts only in extras that come from a PPTX file. Key and name must both match;
    // the item's content is not looked at.
    if (extras.format() != model::SourceFormat::pptx)
        return false;
    for (const model::ExtraItem& item : extras.items())
        if (item.key == kUnreadTimingKey && item.name == kUnreadTimingName)
            return true;
    return false;
}

} // namespace pellavo::formats
