/*
 * Turns the values of the text enumerations into strings. valueName hands a private name table and
 * the value to detail::enumName, and enumText puts the enumeration's name and a dot before what
 * valueName returns. Tables and enumerations are tied only by position, so a change to an
 * enumeration in the header needs the same change in its table here.
 */
#include "model/text/text_enums.h"

#include "model/base/enum_names.h"

#include <array>

namespace pellavo::model {

namespace {

// Shared by UnderlineStyle and StrikeStyle, which declare the same three values in the same order;
// a value added to just one of them needs a table of its own. The enumerator is double_ because
// double is a keyword, and the name drops the underscore.
constexpr std::array<const char*, 3> kLineStyles{"none", "single", "double"};
constexpr std::array<const char*, 3> kCaps{"none", "all", "small"};
constexpr std::array<const char*, 3> kFields{"slideNumber", "dateTime", "footer"};
constexpr std::array<const char*, 4> kAligns{"left", "center", "right", "justify"};
constexpr std::array<const char*, 3> kAnchors{"top", "middle", "bottom"};
// The size is written out by hand: a missing name still compiles and leaves a null pointer at the
// end, while one too many is a compile error.
constexpr std::array<const char*, 5> kVerticals{"horizontal", "rotated90", "rotated270", "eastAsian", "stacked"};
constexpr std::array<const char*, 2> kFontSlots{"heading", "body"};
constexpr std::array<const char*, 3> kAutofitModes{"none", "shrinkText", "growShape"};
constexpr std::array<const char*, 5> kNumberFormats{"arabic", "alphaLower", "alphaUpper", "romanLower", "romanUpper"};
constexpr std::array<const char*, 4> kDecorations{"period", "parenRight", "parenBoth", "plain"};

} // namespace

QString valueName(UnderlineStyle v) { return detail::enumName(kLineStyles, v); }
QString valueName(StrikeStyle v) { return detail::enumName(kLineStyles, v); }
QString valueName(TextCaps v) { return detail::enumName(kCaps, v); }
QString valueName(FieldKind v) { return detail::enumName(kFields, v); }
QString valueName(ParagraphAlign v) { return detail::enumName(kAligns, v); }
QString valueName(TextAnchor v) { return detail::enumName(kAnchors, v); }
QString valueName(TextVertical v) { return detail::enumName(kVerticals, v); }
QString valueName(ThemeFontSlot v) { return detail::enumName(kFontSlots, v); }
// Bare names are not unique across enumerations: "none" also comes from UnderlineStyle,
// StrikeStyle and TextCaps.
QString valueName(AutofitMode v) { return detail::enumName(kAutofitModes, v); }
QString valueName(ListNumberFormat v) { return detail::enumName(kNumberFormats, v); }
QString valueName(ListNumberDecoration v) { return detail::enumName(kDecorations, v); }

// QStringLiteral takes only a literal, so each overload spells out its own prefix, and renaming an
// enumeration leaves its text unchanged. UnderlineStyle::double_ gives "UnderlineStyle.double".
QString enumText(UnderlineStyle v) { return QStringLiteral("UnderlineStyle.") + valueName(v); }
QString enumText(StrikeStyle v) { return QStringLiteral("StrikeStyle.") + valueName(v); }
QString enumText(TextCaps v) { return QStringLiteral("TextCaps.") + valueName(v); }
QString enumText(FieldKind v) { return QStringLiteral("FieldKind.") + valueName(v); }
QString enumText(ParagraphAlign v) { return QStringLiteral("ParagraphAlign.") + valueName(v); }
QString enumText(TextAnchor v) { return QStringLiteral("TextAnchor.") + valueName(v); }
QString enumText(TextVertical v) { return QStringLiteral("TextVertical.") + valueName(v); }
QString enumText(ThemeFontSlot v) { return QStringLiteral("ThemeFontSlot.") + valueName(v); }
QString enumText(AutofitMode v) { return QStringLiteral("AutofitMode.") + valueName(v); }
QString enumText(ListNumberFormat v) { return QStringLiteral("ListNumberFormat.") + valueName(v); }
QString enumText(ListNumberDecoration v) { return QStringLiteral("ListNumberDecoration.") + valueName(v); }

} // namespace pellavo::model
