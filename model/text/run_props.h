// Character properties of a run.
//
// Every property is optional: an unset one inherits through the text cascade.
// `link`, `field` and `extras` belong to the run itself: they never inherit and a
// format laid over the run (merge) never replaces them.
//
// Property sets are immutable and shared as Ref<RunProps>. The operations that may
// leave a set as it was are static and take the receiver as a Ref, so that they can
// hand back the very same pointer when nothing changes; later stages (resolution,
// writers) recognise unchanged values by that identity.
#pragma once

#include "model/base/ref.h"
#include "model/entity/extras.h"
#include "model/entity/link_action.h"
#include "model/style/color.h"
#include "model/text/font_ref.h"
#include "model/text/text_enums.h"

#include <QString>

#include <optional>

namespace pellavo::model {

class ThemeColors;
class ColorMap;

struct RunProps {
    std::optional<FontRef> latinFont{};
    std::optional<FontRef> eastAsianFont{};
    std::optional<FontRef> complexFont{};
    std::optional<int> size{}; // 1/100 pt (1800 = 18 pt)
    std::optional<bool> bold{};
    std::optional<bool> italic{};
    std::optional<UnderlineStyle> underline{};
    std::optional<StrikeStyle> strike{};
    Ref<ColorValue> color{};          // null when unset
    std::optional<int> baseline{};    // 1/1000 % of the font size; positive raises
    std::optional<QString> lang{};    // language tag as read ("en-US")
    std::optional<LinkAction> link{}; // the run's own hyperlink or slide jump
    std::optional<FieldKind> field{}; // set on field runs (text U+FFFC) only
    Extras extras{};                  // never absent: the empty Extras by default
    std::optional<int> kerning{};     // 1/100 pt: kern from this size up; 0 always, -1 never
    std::optional<int> letterSpacing{}; // 1/100 pt, negative condenses
    std::optional<TextCaps> caps{};

    // The shared set with every field unset and the empty Extras.
    [[nodiscard]] static const Ref<RunProps>& empty();

    // Whether any of the fourteen inheritable fields (all but link, field, extras) is set.
    [[nodiscard]] bool hasInheritableFields() const;
    // No field set and the empty Extras.
    [[nodiscard]] bool isEmpty() const;

    // The inheritance step of the cascade: every unset inheritable field taken from
    // the fallback; link, field and extras stay the receiver's. The receiver itself
    // when the fallback adds nothing (in particular when it sets only link, field or
    // extras). Never fails.
    [[nodiscard]] static Ref<RunProps> inherit(const Ref<RunProps>& props, const RunProps& fallback);

    // Lays formatting over the receiver: every inheritable field set in the overrides
    // replaces the receiver's; link, field and extras stay the receiver's. The
    // receiver itself when no override differs.
    [[nodiscard]] static Ref<RunProps> merge(const Ref<RunProps>& props, const RunProps& overrides);

    // The empty set merged with the overrides: their fourteen character fields, no
    // link, no field, the empty Extras. Parsed property sets pass through this.
    // Shares the argument when it carries none of the three.
    [[nodiscard]] static Ref<RunProps> fromOverrides(const Ref<RunProps>& overrides);

    // Only link, field and extras kept, every other field unset.
    [[nodiscard]] static Ref<RunProps> clearFormatting(const Ref<RunProps>& props);

    // Copies with the field, the link, or both replaced (nullopt clears); the
    // receiver itself when the value is already the same.
    [[nodiscard]] static Ref<RunProps> withField(const Ref<RunProps>& props, std::optional<FieldKind> field);
    [[nodiscard]] static Ref<RunProps> withLink(const Ref<RunProps>& props, std::optional<LinkAction> link);
    [[nodiscard]] static Ref<RunProps> withFieldAndLink(const Ref<RunProps>& props, std::optional<FieldKind> field,
                                                        std::optional<LinkAction> link);
    // The receiver itself when extras is the very same Extras object as its own.
    [[nodiscard]] static Ref<RunProps> withExtras(const Ref<RunProps>& props, const Extras& extras);

    // The colour settled to a fixed colour under a theme colour set and colour map
    // (pasting text from another document keeps its look). The receiver itself when
    // its colour is unset or already fixed.
    [[nodiscard]] static Ref<RunProps> withFixedColors(const Ref<RunProps>& props, const ThemeColors& colors,
                                                       const ColorMap& map);

    // All seventeen fields; colours, fonts, links and extras by value.
    [[nodiscard]] bool operator==(const RunProps& other) const;
    [[nodiscard]] size_t hash() const;
    // "RunProps(" + the set parts among: latin font, "size=", "bold=", "italic=",
    // underline, strike, colour, "baseline=", link, field, "kerning=",
    // "letterSpacing=", caps, joined by ", " + ")".
    [[nodiscard]] QString toString() const;
};

} // namespace pellavo::model
