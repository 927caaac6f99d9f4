// Writing the animation timing of PPTX slides.
//
// A slide's effects are laid out in click groups and steps (effectSlots),
// each written as an effect node with its preset, trigger, delay, easing and
// repeat and the behaviour elements that play it; a build list names the
// shapes animated by paragraph, and the time nodes are numbered last. Every
// element comes from the part's PptxNames, so the prefixes are the part's.
#pragma once

#include "formats/xml/xml_tree.h"

#include <QString>

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace pellavo::model {
class AnimationCatalog;
struct AnimationTimeline;
struct AnimPosition;
struct Behavior;
struct Effect;
struct EffectRepeat;
class PathData;
} // namespace pellavo::model

namespace pellavo::formats {

class PptxNames;
class PptxTargetIndex;
struct PptxModelTargets;

// An effect that PPTX cannot carry in this part: its object has no shape
// here, or its paragraphs are not in the object's text body.
class PptxTimingUnsupported : public std::exception {
public:
    explicit PptxTimingUnsupported(QString what);
    [[nodiscard]] const QString& detail() const { return m_what; }
    [[nodiscard]] const char* what() const noexcept override { return m_text.c_str(); }
    // "PptxTimingUnsupported(<what>)"
    [[nodiscard]] QString toString() const;

private:
    QString m_what;
    std::string m_text;
};

class PptxTimingWriter {
public:
    // Called with each effect that could not be written; without one the
    // PptxTimingUnsupported passes on to the caller.
    using LostEffect = std::function<void(const model::Effect&)>;
    // Makes the p:tgtEl of the effect's shape (and paragraph range).
    using TargetElement = std::function<XElementPtr()>;
    // Saving in place: the file's node of an effect and the version of the
    // effect it was read as, by effect id.
    struct ReusedNode {
        const model::Effect* effect = nullptr;
        XElement* node = nullptr;
    };
    using ReuseMap = std::unordered_map<QString, ReusedNode>;
    // Whether a model object has an element in the source package.
    using AnchoredTest = std::function<bool(const QString& objectId)>;

    // Refusals of a save in place.
    static const QString kPreservedOnly;
    static const QString kNotBaseline;
    static const QString kNoRootList;

    PptxTimingWriter(PptxNames& names, const model::AnimationCatalog& catalog);

    // The slide's p:timing, or null when no effect could be written.
    [[nodiscard]] XElementPtr timing(const model::AnimationTimeline& timeline, const PptxModelTargets& targets,
                                     const LostEffect& lost);
    // The click-group p:par elements of the effects, in order. With a reuse
    // map and no lost function (saving in place), effects whose paragraphs
    // are gone are left out and the file's nodes of effects changed at most
    // in timing are moved into place and retimed.
    [[nodiscard]] std::vector<XElementPtr> arrange(const std::vector<model::Effect>& effects,
                                                   const PptxModelTargets& targets, const ReuseMap& reuse = {},
                                                   const LostEffect& lost = {},
                                                   const QString& mainId = QStringLiteral("2"));
    // The main sequence p:seq holding the click groups.
    [[nodiscard]] XElementPtr mainSequence(std::vector<XElementPtr> groups, const QString& id = QStringLiteral("2"));
    // One effect's p:par; throws PptxTimingUnsupported.
    [[nodiscard]] XElementPtr effectNode(const model::Effect& effect, const PptxModelTargets& targets);
    // repeatCount and, for a repeat until the next click, the end condition.
    void writeRepeat(XElement& cTn, const model::EffectRepeat& repeat);
    // Brings p:bldLst in line with the effects animated by paragraph.
    void updateBuildList(XElement& timing, const std::vector<model::Effect>& effects,
                         const PptxModelTargets& targets);
    // The elements that play one behaviour, aimed at the effect's target.
    [[nodiscard]] std::vector<XElementPtr> behaviorNodes(const model::Behavior& behavior,
                                                         const TargetElement& target);

    // Saving in place: writes timeline into the slide's existing p:timing,
    // reusing the effect nodes of the baseline effects that stay. Throws
    // PptxTimingUnsupported, before touching the slide when the file's main
    // sequence does not match the baseline.
    void patch(XElement& slideRoot, const model::AnimationTimeline& baseline, const model::AnimationTimeline& timeline,
               const PptxModelTargets& targets, const PptxTargetIndex& index, const AnchoredTest& anchored);
    // The timing changes from old to new written into a reused effect node.
    void retime(XElement& effectNode, const model::Effect& old, const model::Effect& now);
    // The delay of the first start condition of an effect's p:cTn.
    void writeDelay(XElement& cTn, int delayMs);
    // Multiplies the durations and start delays below an effect's p:cTn.
    static void scaleDurations(XElement& cTn, double ratio);
    // Points the p:pRg ranges of a reused node at the effect's paragraphs.
    static void moveParagraphs(XElement& effectNode, const model::Effect& effect, const PptxModelTargets& targets);
    [[nodiscard]] static bool sameButTiming(const model::Effect& old, const model::Effect& now);
    [[nodiscard]] static bool sameBehaviors(const std::vector<model::Behavior>& old,
                                            const std::vector<model::Behavior>& now);
    // The effect names paragraphs its object no longer has.
    [[nodiscard]] static bool lostParagraphs(const model::Effect& effect, const PptxModelTargets& targets);
    // The timing holds time nodes besides the main sequence.
    [[nodiscard]] static bool keepsOtherTiming(const XElement& slideRoot, const XElement& timing,
                                               const XElement* mainSequence);
    // The largest p:cTn id below element, at least 1.
    [[nodiscard]] static int64_t maxTimeNodeId(const XElement& element);

    // Numbers every p:cTn below element 1, 2, 3 ... in document order and
    // follows the p:tn references to the old ids (other than the placeholder
    // "0"; the first node of an id wins). Values already right stay untouched.
    static void renumberTimeNodes(XElement& element);

    // Formula texts of the behaviour elements.
    [[nodiscard]] static QString positionFormula(const std::optional<model::AnimPosition>& position,
                                                 std::optional<double> offset, QStringView axis);
    [[nodiscard]] static QString offsetFormula(const QString& variable, double offset);
    [[nodiscard]] static QString scaleFormula(const QString& variable, double factor);
    [[nodiscard]] static QString pptxFormula(const QString& text);
    [[nodiscard]] static QString motionPathText(const model::PathData& path);

private:
    // p:timing with its root and a main sequence of the groups.
    [[nodiscard]] XElementPtr timingElement(std::vector<XElementPtr> groups, const QString& mainId);

    PptxNames& m_names;
    const model::AnimationCatalog& m_catalog;
};

} // namespace pellavo::formats
