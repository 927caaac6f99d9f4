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

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pellavo::model {
class AnimationCatalog;
struct AnimationTimeline;
struct AnimPosition;
struct Behavior;
struct Effect;
struct EffectRepeat;
struct PathData;
} // namespace pellavo::model

namespace pellavo::formats {

class PptxNames;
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

    PptxTimingWriter(PptxNames& names, const model::AnimationCatalog& catalog);

    // The slide's p:timing, or null when no effect could be written.
    [[nodiscard]] XElementPtr timing(const model::AnimationTimeline& timeline, const PptxModelTargets& targets,
                                     const LostEffect& lost);
    // The click-group p:par elements of the effects, in order.
    [[nodiscard]] std::vector<XElementPtr> arrange(const std::vector<model::Effect>& effects,
                                                   const PptxModelTargets& targets, const LostEffect& lost = {},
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
    PptxNames& m_names;
    const model::AnimationCatalog& m_catalog;
};

} // namespace pellavo::formats
