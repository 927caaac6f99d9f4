// Where the caret may stop in plain text: grapheme clusters (a flag, a letter with
// its combining marks and a surrogate pair are one step), words, paragraphs.
//
// Offsets are UTF-16 units. A word character is a letter, a number, a mark or "_".
#pragma once

#include <QString>

#include <utility>

namespace pellavo::engine::TextBoundaries {

[[nodiscard]] bool isWordChar(const QString& text, qsizetype index);
// False for empty text; else whether the last unit is not a word character.
[[nodiscard]] bool endsWithNonWord(const QString& text);
[[nodiscard]] qsizetype previousGrapheme(const QString& text, qsizetype offset);
[[nodiscard]] qsizetype nextGrapheme(const QString& text, qsizetype offset);
// Back over non-word clusters, then over word clusters.
[[nodiscard]] qsizetype wordStartBefore(const QString& text, qsizetype offset);
// Forward over non-word clusters, then over word clusters.
[[nodiscard]] qsizetype wordEndAfter(const QString& text, qsizetype offset);
// From just after the previous "\n" to the next one; U+2028 does not end it.
[[nodiscard]] std::pair<qsizetype, qsizetype> paragraphAround(const QString& text, qsizetype offset);
[[nodiscard]] qsizetype paragraphStep(const QString& text, qsizetype offset, bool forward);
// Whether offset falls between the two units of a surrogate pair.
[[nodiscard]] bool splitsPair(const QString& text, qsizetype offset);

} // namespace pellavo::engine::TextBoundaries
