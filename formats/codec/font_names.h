// Font families known by name alone, before any face is loaded: the key every
// lookup of a family name uses, the kind of face a well-known name stands for, and
// the built-in family that stands in for each kind. Shared by the font registry,
// which draws with these choices, and the readers and writers that carry line
// heights between the formats, which must reckon with the same faces.
#pragma once

#include "formats/codec/face_line_heights.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace pellavo::model {
class Presentation;
struct ResolvedParagraph;
} // namespace pellavo::model

namespace pellavo::formats {

enum class FontCategory : uint8_t { sans, serif, mono };

// The key of every family lookup: trimmed, runs of quotes at either end removed,
// lower-cased. Inner spaces and quotes stay; blanks uncovered by the quote removal
// are not trimmed again.
[[nodiscard]] QString fontFamilyKey(const QString& name);

// The category of a well-known family name (by family key); none for names in
// neither fixed set (treated as sans). Names merely containing "mono" or "serif"
// are not guessed.
[[nodiscard]] std::optional<FontCategory> guessFontCategory(const QString& family);

// The built-in family drawn for a family of that category that nothing else
// stands in for.
[[nodiscard]] QString fallbackFamilyName(FontCategory category);

// The lines of the face the program draws a family with where no installed face of
// that name stands in, as the font registry chooses it: the family's own built-in
// or metric-compatible face; for a well-known serif or monospaced name, the
// built-in face of its kind; else the face of fallbackFamily (the body font of the
// theme); else the built-in sans face. None only when that face is not in the table.
[[nodiscard]] std::optional<FaceLines> drawnFaceLines(const QString& family,
                                                      const std::optional<QString>& fallbackFamily);

// A line holding every run of a paragraph that has text (its paragraph mark when
// none has), as the faces drawn for them set it: the largest ascent and the largest
// descent, and the largest font size, in hundredths of a point.
struct ParagraphFaceLines {
    double ascent = 0;
    double descent = 0;
    double size = 0;

    // How much taller the line stands set by its faces' own heights than set by the
    // font size (1.2 ems of the largest size).
    [[nodiscard]] double overFontSizeLines() const { return (ascent + descent) / (kFontSizeLineHeight * size); }
};

// None when a run's face has no known lines, or the paragraph has no size.
[[nodiscard]] std::optional<ParagraphFaceLines> paragraphFaceLines(const model::ResolvedParagraph& paragraph,
                                                                   const std::optional<QString>& themeFamily);

// The body font of the theme under which an object is drawn: its page's master's
// theme, the first master's for an object on no page; none without one.
[[nodiscard]] std::optional<QString> themeBodyFamily(const model::Presentation& presentation,
                                                     const QString& objectId);

} // namespace pellavo::formats
