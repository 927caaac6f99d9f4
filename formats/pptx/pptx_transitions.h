// Slide transitions of PresentationML, read into the model's DeckTransition.
//
// A slide states its transition in p:transition, directly under the slide
// root or inside mc:AlternateContent, whose Choice carries the newer form (a
// morph, a p14 effect, a p14:dur) and whose Fallback an older one. The Choice
// always wins, even when its effect is one the model does not know: such an
// effect becomes the type "file" with the element's name in the extras, and
// the element itself stays in the part for saving in place. The element
// finders and effect readers are shared with the patcher, which updates a
// transition where it stands.
//
// Writing (formats/pptx/write/pptx_transition_writer.cpp) goes through the
// same tables of effect names and direction codes, so that what is written
// reads back as the same transition.
#pragma once

#include "model/transition/deck_transition.h"

#include <QString>
#include <QStringView>

#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace pellavo::formats {

class PptxNames;
class XElement;
struct XName;
using XOrder = std::span<const XName>;
template <class T>
class XPtr;
using XElementPtr = XPtr<XElement>;

// A model direction and the PresentationML "dir" code that stands for it.
struct PptxDirectionCode {
    QStringView direction;
    QStringView code;
};

// The one table of direction codes: writing goes from direction to code,
// reading the same table backwards.
inline constexpr PptxDirectionCode kPptxDirectionCodes[] = {
    {u"left", u"l"},      {u"right", u"r"},      {u"up", u"u"},         {u"down", u"d"},
    {u"leftUp", u"lu"},   {u"rightUp", u"ru"},   {u"leftDown", u"ld"},  {u"rightDown", u"rd"},
};

// A transition kind that has a PresentationML effect element, and that
// element's local name; kinds not listed (none, morph, any other) have none.
struct PptxEffectName {
    QStringView kind;
    QStringView element;
};

inline constexpr PptxEffectName kPptxEffectNames[] = {
    {u"fade", u"fade"},   {u"push", u"push"},   {u"wipe", u"wipe"},
    {u"reveal", u"pull"}, {u"cover", u"cover"}, {u"split", u"split"},
};

// A split direction of the model and its p:split orient and dir.
struct PptxSplitCode {
    QStringView direction;
    QStringView orient;
    QStringView dir;
};

inline constexpr PptxSplitCode kPptxSplitCodes[] = {
    {u"horizontalOut", u"horz", u"out"},
    {u"horizontalIn", u"horz", u"in"},
    {u"verticalOut", u"vert", u"out"},
    {u"verticalIn", u"vert", u"in"},
};

// What an effect element stands for in the model: a transition type and its
// direction (none for kinds without one).
struct PptxTransitionEffect {
    QString type;
    std::optional<QString> direction;

    bool operator==(const PptxTransitionEffect&) const = default;
};

class PptxTransitions {
public:
    // The slide's transition, normalised by the model's catalogue, or none when
    // the slide states none. Never throws: unknown effects and direction codes
    // give the type "file", an unknown speed 500 ms, a bad advTm no automatic
    // advance.
    [[nodiscard]] static std::optional<model::DeckTransition> read(const XElement& slideRoot);

    // The slide root's children that hold transitions: each p:transition, and
    // each mc:AlternateContent with a p:transition anywhere below it; in
    // document order.
    [[nodiscard]] static std::vector<XElement*> candidates(const XElement& slideRoot);
    // The element itself when it is a p:transition, else every p:transition
    // below it in document order (a Choice's before its Fallback's).
    [[nodiscard]] static std::vector<XElement*> transitionsIn(const XElement& element);
    [[nodiscard]] static bool isTransition(const XElement* element);
    // Whether the element's parent is an mc:Choice. Its Requires is not
    // evaluated: a reader that meets a Choice understands it.
    [[nodiscard]] static bool inChoice(const XElement& element);
    // Whether a child of a transition is its effect: anything but p:sndAc and
    // p:extLst, of any namespace.
    [[nodiscard]] static bool isEffect(const XElement& child);

    // The model direction of a "dir" code, or none for a code not in the table.
    [[nodiscard]] static std::optional<QString> directionOf(QStringView code);
    // The type and direction of an effect in the PresentationML namespace, or
    // none when the effect or its direction is not one the model holds.
    [[nodiscard]] static std::optional<PptxTransitionEffect> readClassicEffect(const XElement& effect);
    // (morph, none) for p159:morph, none for any other element.
    [[nodiscard]] static std::optional<PptxTransitionEffect> readMorphEffect(const XElement& effect);

    // --- Writing. Builders for the slide writer and the in-place patcher;
    // each call makes new elements without a parent. names is the part's.

    // The element a slide carries for its transition: a plain p:transition
    // when the duration is a named speed, else mc:AlternateContent whose
    // Choice adds the exact p14:dur and whose Fallback goes without it. A
    // morph is always writeMorph; a "file" effect the model does not know is
    // written as a fade without direction.
    [[nodiscard]] static XElementPtr write(const model::DeckTransition& transition, PptxNames& names);
    // mc:AlternateContent with p159:morph in the Choice and a fade in the
    // Fallback, whatever the duration.
    [[nodiscard]] static XElementPtr writeMorph(const model::DeckTransition& transition, PptxNames& names);
    // The effect element of the normalised transition, or null for kinds
    // without one (none, morph, a type outside the catalogue).
    [[nodiscard]] static XElementPtr effect(const model::DeckTransition& transition, PptxNames& names);
    // spd, then advClick (only "0", when a click does not advance), then advTm
    // (when set); never p14:dur.
    [[nodiscard]] static std::vector<std::pair<QString, QString>>
    timingAttributes(const model::DeckTransition& transition);
    // "fast" below 625 ms, "med" below 875 ms, else "slow".
    [[nodiscard]] static QString speedName(int durationMs);
    // The p159:morph option: the first "morph" item of extras of PPTX origin,
    // else "byObject".
    [[nodiscard]] static QString morphOption(const model::DeckTransition& transition);
    // The "dir" code of a model direction, or none for one not in the table.
    [[nodiscard]] static std::optional<QString> codeOf(QStringView direction);

    // --- Patching (formats/pptx/write/pptx_transition_patch.cpp)

    // Writes the transition (none: removes it) into an existing slide root.
    // Holders that can carry the model keep their place, wrappers and other
    // attributes, and only timing attributes and changed effects are set; a
    // holder is rebuilt (keeping copies of its sound and extension children)
    // only where the file's form cannot carry the model. order is the slide
    // root's child order; names are the part's, bound to root.
    static void patch(XElement& root, const std::optional<model::DeckTransition>& transition, PptxNames& names,
                      XOrder order);
    // spd, advClick, advTm of every p:transition of the holder, and p14:dur
    // where one is inside an mc:Choice or already has one.
    static void patchTiming(XElement& holder, const model::DeckTransition& transition);
};

class PptxMorph {
public:
    // Whether the element is p159:morph. A null element is not.
    [[nodiscard]] static bool isMorph(const XElement* element);
    // Whether a transition in or at the element has a morph effect child.
    [[nodiscard]] static bool carries(const XElement& element);
    // The same test as PptxTransitions::inChoice.
    [[nodiscard]] static bool inChoice(const XElement& element);
    // The morph side of PptxTransitions::patch: updates a morph in place, or
    // rebuilds the holder when morph appears or goes. False, and nothing
    // changes, when neither the file nor the model has a morph.
    static bool patch(XElement& root, const std::optional<model::DeckTransition>& transition, PptxNames& names,
                      XOrder order);
};

} // namespace pellavo::formats
