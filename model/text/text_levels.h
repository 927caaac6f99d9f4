// List styles: paragraph and character properties per outline level.
//
// A body, a placeholder, a master's text style role and the document defaults each
// carry a TextLevels. styleAt(level) gives the style in force at a level: the
// level's own entry completed from the default level.
#pragma once

#include "model/base/ref.h"
#include "model/text/paragraph_props.h"
#include "model/text/run_props.h"

#include <QString>

#include <vector>

namespace pellavo::model {

struct TextLevelStyle {
    Ref<ParagraphProps> paragraph = ParagraphProps::empty(); // never null
    Ref<RunProps> run = RunProps::empty();                   // never null

    // The shared style of two empty sets.
    [[nodiscard]] static const Ref<TextLevelStyle>& empty();

    // No paragraph field and none of the fourteen inheritable run fields set; a style
    // whose run carries only a link, a field or extras is empty.
    [[nodiscard]] bool isEmpty() const;

    // Paragraph and run each inheriting from the fallback's. The receiver itself when
    // the fallback is empty or adds nothing.
    [[nodiscard]] static Ref<TextLevelStyle> inherit(const Ref<TextLevelStyle>& style,
                                                     const TextLevelStyle& fallback);

    // Both sets with their theme colours settled; the receiver itself when neither
    // changed.
    [[nodiscard]] static Ref<TextLevelStyle> withFixedColors(const Ref<TextLevelStyle>& style,
                                                             const ThemeColors& colors, const ColorMap& map);

    [[nodiscard]] bool operator==(const TextLevelStyle& other) const;
    [[nodiscard]] size_t hash() const;
    // "TextLevelStyle(" + paragraph text + ", " + run text + ")"
    [[nodiscard]] QString toString() const;
};

struct TextLevels {
    Ref<TextLevelStyle> defaultLevel = TextLevelStyle::empty(); // applies to every level; never null
    std::vector<Ref<TextLevelStyle>> levels{}; // index = outline level; may be shorter than nine; no nulls

    // The shared empty list style: an empty default level and no levels.
    [[nodiscard]] static const Ref<TextLevels>& empty();

    // The default level and every entry empty.
    [[nodiscard]] bool isEmpty() const;

    // A negative level or one past the list: the default level. A level inside the
    // list: that entry inheriting from the default level (the entry itself when the
    // default level is empty).
    [[nodiscard]] Ref<TextLevelStyle> styleAt(int level) const;

    // The default level and every level with their theme colours settled; the
    // receiver itself when none changed.
    [[nodiscard]] static Ref<TextLevels> withFixedColors(const Ref<TextLevels>& levels, const ThemeColors& colors,
                                                         const ColorMap& map);

    [[nodiscard]] bool operator==(const TextLevels& other) const;
    [[nodiscard]] size_t hash() const;
    // "TextLevels(3 níveis)"
    [[nodiscard]] QString toString() const;
};

} // namespace pellavo::model
