// Writing slide timelines as ODP animation nodes.
//
// A page's effects are laid out in click groups and steps (effectSlots)
// under the main sequence of a timing root. Each effect node carries its
// trigger, preset, delay, easing and repeat; its behaviours become SMIL
// elements aimed at the id of the target's element, which the element is
// given when it has none. Every name comes from the part's OdfNames, so the
// prefixes are the part's own. Saving in place hands arrange a reuse map, so
// that the file's nodes of effects changed only in timing stay.
#pragma once

#include <QHashFunctions>
#include <QString>

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace pellavo::model {
class AnimationCatalog;
class Presentation;
class Slide;
struct AnimationTimeline;
struct Behavior;
struct Effect;
struct EffectRepeat;
} // namespace pellavo::model

namespace pellavo::formats {

class OdfNames;
class OdpAnchors;
class OdpTargetIndex;
class XElement;
class XNode;
template <class T>
class XPtr;
using XElementPtr = XPtr<XElement>;
using XNodePtr = XPtr<XNode>;

// An effect ODP cannot carry in this part: its target has no element here.
class OdpTimingUnsupported : public std::exception {
public:
    explicit OdpTimingUnsupported(QString what);
    [[nodiscard]] const QString& detail() const { return m_what; }
    [[nodiscard]] const char* what() const noexcept override { return m_text.c_str(); }
    // "OdpTimingUnsupported(<what>)"
    [[nodiscard]] QString toString() const;

private:
    QString m_what;
    std::string m_text;
};

// Where the effects' targets are in the part being written.
struct OdpElementTargets {
    const model::Presentation* presentation = nullptr;
    // The drawing element of a model object, or null.
    std::function<XElement*(const QString& objectId)> elementOf;
    // Optional: the element of an object's paragraph by key, or null.
    std::function<XElement*(const QString& objectId, int key)> paragraphOf;
    // Optional: an id not yet used in the package, made from a base text.
    std::function<QString(const QString& base)> freshId;

    // The id smil:targetElement names for the object: its element's xml:id or
    // draw:id, else a new one written to the element as both. None when the
    // object has no element.
    [[nodiscard]] std::optional<QString> idFor(const QString& objectId) const;
    // The xml:id of the paragraph's element, written when it has none. None
    // when the paragraph has no element.
    [[nodiscard]] std::optional<QString> paragraphIdFor(const QString& objectId, int key) const;
};

// The SMIL transition filter of a reveal.
struct OdpRevealFilter {
    QString type;
    QString subtype;
    bool reverse = false;
    bool operator==(const OdpRevealFilter&) const = default;
};

class OdpTimingWriter {
public:
    // Called with each effect that could not be written; without one the
    // OdpTimingUnsupported passes on to the caller.
    using LostEffect = std::function<void(const model::Effect&)>;
    // Saving in place: the file's node of an effect and the version of the
    // effect it was read as, by effect id.
    struct ReusedNode {
        const model::Effect* effect = nullptr;
        XElement* node = nullptr;
    };
    using ReuseMap = std::unordered_map<QString, ReusedNode>;
    // Attributes every element of one effect's behaviours carries.
    using Attributes = std::vector<std::pair<QString, QString>>;

    OdpTimingWriter(OdfNames& names, const model::AnimationCatalog& catalog);

    // The anim:par timing root holding the main sequence, or null when no
    // effect could be written. With a lost function, an effect written with
    // less than it holds (a paragraph range, a reveal ODP has no filter for)
    // is reported too.
    [[nodiscard]] XElementPtr timingRoot(const model::AnimationTimeline& timeline, const OdpElementTargets& targets,
                                         const LostEffect& lost);
    // The click-group anim:par elements of the effects, in order.
    [[nodiscard]] std::vector<XElementPtr> arrange(const std::vector<model::Effect>& effects,
                                                   const OdpElementTargets& targets, const ReuseMap& reuse = {},
                                                   const LostEffect& lost = {});
    // One effect's anim:par; throws OdpTimingUnsupported.
    [[nodiscard]] XElementPtr effectNode(const model::Effect& effect, const OdpElementTargets& targets);
    // The elements that play one behaviour; common names the target.
    [[nodiscard]] std::vector<XElementPtr> behaviorNodes(const model::Behavior& behavior, const Attributes& common);

    // The timing changes from old to now written into a reused effect node.
    void retime(XElement& node, const model::Effect& old, const model::Effect& now);
    // Multiplies every positive smil:begin and smil:dur below node (the
    // node's own delay stays).
    void scaleDurations(XElement& node, double ratio);
    // smil:repeatCount and, for a repeat until the next click, smil:end.
    void writeRepeat(XElement& node, const model::EffectRepeat& repeat);
    [[nodiscard]] static bool sameButTiming(const model::Effect& old, const model::Effect& now);

    // The filter of a reveal's filter name and direction; none when ODP has
    // no filter for it.
    [[nodiscard]] static std::optional<OdpRevealFilter> filterOf(const std::optional<QString>& filter,
                                                                 const std::optional<QString>& direction);
    // Milliseconds as an ODF clock value in seconds ("0s", "0.5s", "0.001s").
    [[nodiscard]] static QString timeText(int64_t ms);
    // Whether the effect can only be written with less than it holds.
    [[nodiscard]] bool writtenWithLoss(const model::Effect& effect) const;

    // --- Saving in place ---

    // Rewrites the page's main sequence from old to now: the file's nodes of
    // effects changed only in timing stay (retimed), the others are written
    // anew. anchored tells whether an object id has an element in the part.
    // Throws OdpTimingUnsupported when the sequence holds effects the program
    // only keeps, or does not match old's anchored effects one to one.
    void patch(XElement& page, const model::AnimationTimeline& old, const model::AnimationTimeline& now,
               const OdpElementTargets& targets, const OdpTargetIndex& index,
               const std::function<bool(const QString&)>& anchored);
    // Runs rewrite with the page's media calls lifted out, then puts them back:
    // a call that started with the slide at the start of the first automatic
    // group, one that waited for a click as a new last click group.
    static void keepMediaCalls(XElement& page, OdfNames& names, const std::function<void()>& rewrite);
    // Removes node, then every anim:par without node type it leaves empty.
    static void detachPruning(XNode& node);
    static void insertAutomaticCall(XElement& page, OdfNames& names, XElementPtr call);
    // anim:par with smil:begin = begin and smil:fill "hold" around children.
    [[nodiscard]] static XElementPtr mediaGroup(OdfNames& names, const QString& begin, std::vector<XNodePtr> children);

private:
    // Sets an attribute of an element, keeping the name it already has.
    void put(XElement& element, const QString& namespaceUri, QStringView localName,
             const std::optional<QString>& value);

    OdfNames& m_names;
    const model::AnimationCatalog& m_catalog;
};

// Where the ODP generator calls in, once per page.
struct OdpTimingHooks {
    // The page's timing root, or null when it has no effect that could be
    // written; lost hears of each effect left out or written with less.
    // elements holds the element written for each object of the page.
    [[nodiscard]] static XElementPtr write(const model::Slide& slide, const std::map<QString, XElement*>& elements,
                                           const std::function<void(const model::Effect&)>& lost, OdfNames& names,
                                           const model::Presentation& presentation);
    // The element of an object: from the map, else the child of its group's
    // element at the object's place among the group's children.
    [[nodiscard]] static XElement* elementOf(const model::Presentation& presentation,
                                             const std::map<QString, XElement*>& elements, const QString& objectId);
    // Where the patcher calls in for a page whose timeline changed: targets
    // are the anchors' elements and paragraphs, new ids come from freshId and
    // the index is the given one or a new one over the anchors. An effect the
    // rewrite cannot carry calls onUnsupported; other errors pass.
    static void patch(XElement& page, const model::AnimationTimeline& old, const model::AnimationTimeline& now,
                      const OdpAnchors& anchors, OdfNames& names, const std::function<void()>& onUnsupported,
                      const model::Presentation& presentation, const std::function<QString(const QString&)>& freshId,
                      const OdpTargetIndex* index = nullptr);
};

} // namespace pellavo::formats
