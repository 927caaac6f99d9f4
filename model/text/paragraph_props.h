// Paragraph properties. Every field is optional: an unset one inherits through the
// text cascade. Compound values (spacing, bullet, colour, font) are taken or
// inherited whole, never merged field by field.
//
// Shared as Ref<ParagraphProps>; operations that may change nothing are static and
// return the very same pointer in that case.
#pragma once

#include "model/base/ref.h"
#include "model/style/color.h"
#include "model/text/bullet.h"
#include "model/text/font_ref.h"
#include "model/text/text_enums.h"
#include "model/text/text_spacing.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace pellavo::model {

class ThemeColors;
class ColorMap;

struct ParagraphProps {
    std::optional<ParagraphAlign> alignment{};
    std::optional<TextSpacing> spaceBefore{};
    std::optional<TextSpacing> spaceAfter{};
    std::optional<TextSpacing> lineSpacing{};
    std::optional<int64_t> marginLeft{};  // EMU
    std::optional<int64_t> marginRight{}; // EMU
    std::optional<int64_t> indent{};      // EMU, first line relative to the margin; negative hangs
    std::optional<Bullet> bullet{};
    Ref<ColorValue> bulletColor{};        // null when unset (the text's colour)
    std::optional<int> bulletSize{};      // 1/1000 % of the text size (100000 = same size)
    std::optional<FontRef> bulletFont{};  // unset: the text's font
    std::optional<bool> rtl{};

    // The shared set with every field unset.
    [[nodiscard]] static const Ref<ParagraphProps>& empty();
    // What a paragraph shows when nothing in the document sets it: left aligned,
    // no spacing, single lines, no margins, indent or bullet (bullets at the
    // text's size), left to right; colour and font of the bullet unset.
    [[nodiscard]] static const Ref<ParagraphProps>& plain();

    [[nodiscard]] bool isEmpty() const;

    // Every unset field taken from the fallback. The receiver itself when the
    // fallback adds nothing. Never fails.
    [[nodiscard]] static Ref<ParagraphProps> inherit(const Ref<ParagraphProps>& props,
                                                     const ParagraphProps& fallback);

    // The bullet colour settled to a fixed colour; the receiver itself when it is
    // unset or already fixed.
    [[nodiscard]] static Ref<ParagraphProps> withFixedColors(const Ref<ParagraphProps>& props,
                                                             const ThemeColors& colors, const ColorMap& map);

    // All twelve fields, colours by value.
    [[nodiscard]] bool operator==(const ParagraphProps& other) const;
    [[nodiscard]] size_t hash() const;
    // "ParagraphProps(" + the set parts among: alignment, "antes=", "depois=",
    // "entrelinha=", "margem=" (left margin), "recuo=", bullet + ")".
    [[nodiscard]] QString toString() const;
};

} // namespace pellavo::model
