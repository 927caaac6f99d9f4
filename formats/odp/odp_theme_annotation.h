// The theme values this program's ODP files keep in their masters record:
// fonts, type scale, background fills and corner radius, which ODF has no
// place for. Every reader here takes a parsed JSON value and gives none for
// anything malformed, so one bad value never spoils the rest of a theme.
#pragma once

#include "model/base/ref.h"

#include <optional>

#include <nlohmann/json_fwd.hpp>

namespace pellavo::model {
class ColorValue;
class Fill;
struct ThemeFontSpec;
struct TypeScale;
} // namespace pellavo::model

namespace pellavo::formats {

class OdpThemeAnnotation {
public:
    using Json = nlohmann::ordered_json;

    // Background fills beyond this many are not read.
    static constexpr size_t kMaxBackgrounds = 32;
    static constexpr size_t kMinStops = 2;
    static constexpr size_t kMaxStops = 64;
    static constexpr int64_t kMaxTypeSize = 400000;

    // ["latin", east Asian or null, complex script or null]; the first entry
    // alone is enough.
    [[nodiscard]] static std::optional<model::ThemeFontSpec> fontSpec(const Json& value);
    // Exactly eight integers in 1..400000.
    [[nodiscard]] static std::optional<model::TypeScale> typeScale(const Json& value);
    // {"nada": true}, {"cor": colour} or {"gradiente": kind, "pontos": stops, ...}.
    [[nodiscard]] static model::Ref<model::Fill> fill(const Json& value);
    // {"rgb": n, "o": opacity} or {"t": role, "a": [[kind, value], ...]}.
    [[nodiscard]] static model::Ref<model::ColorValue> color(const Json& value);
    // The fills of a "backgrounds" list: the first 32 entries, the bad ones dropped.
    [[nodiscard]] static std::vector<model::Ref<model::Fill>> backgrounds(const Json& value);
    // An integer radius; 0 for anything else (a real included).
    [[nodiscard]] static int64_t radius(const Json& value);

    // Writing: the forms fill() and color() read; none for what they cannot
    // express (picture fills, adjustments of unknown kind).
    [[nodiscard]] static std::optional<Json> encodeFill(const model::Fill& fill);
    [[nodiscard]] static std::optional<Json> encodeColor(const model::ColorValue& color);
};

} // namespace pellavo::formats
