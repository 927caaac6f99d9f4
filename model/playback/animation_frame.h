// The animated state of a slide at one moment, as sampled from a compiled timeline
// (CompiledTimeline::frameAt).
//
// For every animated object, and for every animated paragraph of an object, an
// AnimatedProps value: visibility, opacity, offset, scale, rotation, reveal clip and
// replacement colours. Offsets are fractions of the slide; clips are fractions of
// the object's box. Frames are new immutable values; both lists keep the order in
// which the sampler met the objects and paragraphs.
#pragma once

#include "model/style/color.h"

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace pellavo::model {

// The part of an object's box that is shown, from its top-left corner in fractions
// of the box; ellipse: the ellipse inscribed in that rectangle. (0, 0, 0, 0, false)
// shows nothing.
struct RevealClip {
    double left = 0;
    double top = 0;
    double right = 1;
    double bottom = 1;
    bool ellipse = false;

    [[nodiscard]] static RevealClip nothing() { return RevealClip{0, 0, 0, 0, false}; }

    bool operator==(const RevealClip&) const = default;
    [[nodiscard]] size_t hash() const;
    // "RevealClip(0.0, 0.0, 1.0, 0.5)", with ", elipse" for an ellipse.
    [[nodiscard]] QString toString() const;
};

// The neutral value changes nothing: visible, opaque, in place, unscaled, unturned,
// unclipped, own colours.
struct AnimatedProps {
    bool visible = true;
    double opacity = 1;
    double dx = 0; // fractions of the slide width
    double dy = 0; // fractions of the slide height
    double scaleX = 1;
    double scaleY = 1;
    double rotation = 0; // degrees, added to the object's own
    std::optional<RevealClip> clip{};
    std::optional<FixedColor> fill{};
    std::optional<FixedColor> stroke{};
    std::optional<FixedColor> text{};

    bool operator==(const AnimatedProps&) const = default;
    [[nodiscard]] size_t hash() const;
    // "AnimatedProps(visível, op 1.0, (0.0, 0.0), ×(1.0, 1.0), 0.0°)" plus the clip
    // and the fill when present.
    [[nodiscard]] QString toString() const;
};

struct AnimationFrame {
    using ParagraphProps = std::vector<std::pair<int, AnimatedProps>>;

    // By object id, in the order the sampler made them.
    std::vector<std::pair<QString, AnimatedProps>> objects{};
    // By object id, then by zero-based paragraph index, in the order made.
    std::vector<std::pair<QString, ParagraphProps>> paragraphs{};

    [[nodiscard]] bool isEmpty() const { return objects.empty() && paragraphs.empty(); }
    // The props of an object, or null.
    [[nodiscard]] const AnimatedProps* object(const QString& objectId) const;
    // The paragraph props of an object, or null.
    [[nodiscard]] const ParagraphProps* paragraphsOf(const QString& objectId) const;
    // The props of one paragraph, or null.
    [[nodiscard]] const AnimatedProps* paragraph(const QString& objectId, int index) const;

    bool operator==(const AnimationFrame&) const = default;
};

} // namespace pellavo::model
