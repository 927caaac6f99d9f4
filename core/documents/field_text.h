// Cleaning of text typed into the fields that end up in XML attributes and
// elements of the saved files (object names, document properties, alternative
// text): no character XML 1.0 forbids, no broken UTF-16, and for one-line fields no
// line break. Callers trim and apply their own length limits.
#pragma once

#include <QString>

namespace pellavo::core::FieldText {

// Line breaks, tabs and line or paragraph separators as spaces (CR LF gives two),
// forbidden characters removed, unpaired surrogates repaired.
[[nodiscard]] QString clean(const QString& text);
// CR LF and every other line break as one line feed, tabs kept, forbidden
// characters removed, unpaired surrogates repaired.
[[nodiscard]] QString cleanMultiline(const QString& text);
// Each unpaired surrogate as U+FFFD; the input itself when there is none.
[[nodiscard]] QString repairSurrogates(const QString& text);

} // namespace pellavo::core::FieldText
