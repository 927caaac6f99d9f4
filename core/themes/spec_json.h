// Reading helpers shared by the theme, layouts and template readers. Null
// counts as absent everywhere; every helper throws with the path it is given.
#pragma once

#include "core/themes/theme_spec_exception.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>

namespace pellavo::model {
enum class ThemeColorRole : uint8_t;
enum class LayoutRole : uint8_t;
} // namespace pellavo::model

namespace pellavo::core::spec_json {

using Json = nlohmann::ordered_json;

[[noreturn]] void fail(const QString& source, const QString& path);

// "a.b", or "b" at the top.
[[nodiscard]] QString join(const QString& path, const char* key);
[[nodiscard]] QString join(const QString& path, const QString& key);
[[nodiscard]] QString indexed(const QString& path, std::size_t index); // "a[3]"

// The member, or null when it is absent or JSON null.
[[nodiscard]] const Json* member(const Json& object, const char* key);

[[nodiscard]] const Json& required(const Json* value, const QString& source, const QString& path);
[[nodiscard]] QString text(const Json& value, const QString& source, const QString& path);
// Integers and reals alike.
[[nodiscard]] double number(const Json& value, const QString& source, const QString& path);
// A JSON integer only: 100.0 is refused.
[[nodiscard]] int64_t integer(const Json& value, const QString& source, const QString& path);
[[nodiscard]] bool boolean(const Json& value, const QString& source, const QString& path);
// "#RRGGBB" in either case.
[[nodiscard]] uint32_t colour(const Json& value, const QString& source, const QString& path);
[[nodiscard]] model::ThemeColorRole colourRole(const Json& value, const QString& source, const QString& path);
// One of the nine layout kinds; "other" is refused.
[[nodiscard]] model::LayoutRole layoutRole(const Json& value, const QString& source, const QString& path);
[[nodiscard]] std::optional<model::LayoutRole> layoutRoleNamed(const QString& name);

// "formato" equal to `format`, then "versao" equal to 2, each with its own path.
void checkFormat(const Json& document, const char* format, const QString& source);
// "id", matching the pattern theme and template ids share.
[[nodiscard]] QString specId(const Json& document, const QString& source);
// A required top-level text that must not be empty; its key is its path.
[[nodiscard]] QString nonEmptyText(const Json& document, const char* key, const QString& source);

[[nodiscard]] Json colourJson(uint32_t rgb); // "#0A0B0C"
[[nodiscard]] const char* colourRoleKey(model::ThemeColorRole role);
[[nodiscard]] std::string layoutRoleKey(model::LayoutRole role);
[[nodiscard]] inline std::string utf8(const QString& s) { return s.toStdString(); }

} // namespace pellavo::core::spec_json
