// The look of an object apart from geometry and text: fill, line, outer shadow,
// opacity and corner radius.
//
// Every field is optional and inherits when unset: the resolver lets an object's
// appearance inherit, nearest first, from its named styles, placeholders, the
// document defaults and fixed standard values. The stroke is never null (the empty
// stroke when no line property is set). The shared empty appearance and the early
// return of the receiver keep the common "nothing to inherit" case free of
// allocation and identical to its input.
#pragma once

#include "model/base/ref.h"
#include "model/style/fill.h"
#include "model/style/outer_shadow.h"
#include "model/style/stroke_props.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace pellavo::model {

class ColorMap;
class ThemeColors;

struct AppearanceProps {
    Ref<Fill> fill = nullptr;
    Ref<StrokeProps> stroke = StrokeProps::empty();   // never null
    Ref<OuterShadow> shadow = nullptr;                // OuterShadow::none() is set; null inherits
    std::optional<double> opacity = std::nullopt;     // 0..1
    std::optional<int64_t> cornerRadius = std::nullopt; // EMU

    // The shared appearance with nothing set.
    [[nodiscard]] static const Ref<AppearanceProps>& empty();

    // True when fill, shadow, opacity and cornerRadius are unset and the stroke sets
    // nothing.
    [[nodiscard]] bool isEmpty() const;

    // The receiver itself (same pointer) when the fallback is empty; otherwise each
    // field the receiver's when set, else the fallback's, and the stroke inheriting
    // field by field. NoFill and OuterShadow::none() are set values.
    [[nodiscard]] static Ref<AppearanceProps> inherit(const Ref<AppearanceProps>& appearance,
                                                      const Ref<AppearanceProps>& fallback);

    // The media ids of the fill, then those of the line's fill.
    [[nodiscard]] QStringList mediaIds() const;
    // Fill and line fill with their media ids mapped; the same pointer when both
    // came back unchanged.
    [[nodiscard]] static Ref<AppearanceProps> withMediaIds(const Ref<AppearanceProps>& appearance,
                                                           const MediaIdMap& mapId);

    // Theme colours of the fill, the line's fill and the shadow replaced by fixed
    // colours; the same pointer when none of the three changed (a gradient fill
    // always changes). Line properties other than the fill are kept.
    [[nodiscard]] static Ref<AppearanceProps> withFixedColors(const Ref<AppearanceProps>& appearance,
                                                              const ThemeColors& colors, const ColorMap& map);

    bool operator==(const AppearanceProps& o) const;
    [[nodiscard]] size_t hash() const;
    // "AppearanceProps(" + the set parts among fill, stroke, shadow, "opacity=" and
    // "r=", joined by ", " + ")"
    [[nodiscard]] QString toString() const;
};

} // namespace pellavo::model
