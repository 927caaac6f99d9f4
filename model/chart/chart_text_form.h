// Helpers for the chart values' debug texts. Internal to model/chart.
#pragma once

#include <QString>

#include <optional>

namespace pellavo::model::chart_text {

[[nodiscard]] QString boolText(bool v);                          // "true" / "false"
[[nodiscard]] QString optionalText(const std::optional<QString>& v); // the text or "null"
[[nodiscard]] QString optionalNumber(const std::optional<double>& v); // doubleText or "null"

} // namespace pellavo::model::chart_text
