// Enumerations of the text model. Declaration order is each value's index, which
// the format writers and the drawing conversions use: never reorder.
//
// valueName() gives the bare value name ("middle"), used inside the text forms of
// other values; enumText() gives the enumeration's own text form ("TextAnchor.middle").
#pragma once

#include <QString>

#include <cstdint>

namespace pellavo::model {

enum class UnderlineStyle : uint8_t { none, single, double_ };
enum class StrikeStyle : uint8_t { none, single, double_ };
enum class TextCaps : uint8_t { none, all, small };
enum class FieldKind : uint8_t { slideNumber, dateTime, footer };
enum class ParagraphAlign : uint8_t { left, center, right, justify };
enum class TextAnchor : uint8_t { top, middle, bottom };
enum class TextVertical : uint8_t { horizontal, rotated90, rotated270, eastAsian, stacked };
enum class ThemeFontSlot : uint8_t { heading, body };
enum class AutofitMode : uint8_t { none, shrinkText, growShape };
enum class ListNumberFormat : uint8_t { arabic, alphaLower, alphaUpper, romanLower, romanUpper };
enum class ListNumberDecoration : uint8_t { period, parenRight, parenBoth, plain };

[[nodiscard]] QString valueName(UnderlineStyle v); // "double" for double_
[[nodiscard]] QString valueName(StrikeStyle v);
[[nodiscard]] QString valueName(TextCaps v);
[[nodiscard]] QString valueName(FieldKind v);
[[nodiscard]] QString valueName(ParagraphAlign v);
[[nodiscard]] QString valueName(TextAnchor v);
[[nodiscard]] QString valueName(TextVertical v);
[[nodiscard]] QString valueName(ThemeFontSlot v);
[[nodiscard]] QString valueName(AutofitMode v);
[[nodiscard]] QString valueName(ListNumberFormat v);
[[nodiscard]] QString valueName(ListNumberDecoration v);

[[nodiscard]] QString enumText(UnderlineStyle v); // "UnderlineStyle.single"
[[nodiscard]] QString enumText(StrikeStyle v);
[[nodiscard]] QString enumText(TextCaps v);
[[nodiscard]] QString enumText(FieldKind v);
[[nodiscard]] QString enumText(ParagraphAlign v);
[[nodiscard]] QString enumText(TextAnchor v);
[[nodiscard]] QString enumText(TextVertical v);
[[nodiscard]] QString enumText(ThemeFontSlot v);
[[nodiscard]] QString enumText(AutofitMode v);
[[nodiscard]] QString enumText(ListNumberFormat v);
[[nodiscard]] QString enumText(ListNumberDecoration v);

} // namespace pellavo::model
