// The face a family is drawn with, as the font registry chooses it from the built-in
// faces, and the line a paragraph's runs make together in their faces: what the
// readers and writers reckon with when they carry a line's height between lines set
// by their faces (ODF) and lines set by the font size (PPTX, and ODF paragraphs that
// say so).
#pragma once

#include "formats/codec/built_in_faces.h"

#include <QString>

#include <optional>

namespace pellavo::model {
class Presentation;
struct ResolvedParagraph;
} // namespace pellavo::model

namespace pellavo::formats {

// The height of a line set by the font size, in ems.
inline constexpr double kFontSizeLineHeight = 1.2;

// The lines of the face the registry draws a family with where no face of the
// computer's stands in: the family's own built-in or metric-compatible face (or a
// face of the system the table knows); for a well-known serif or monospaced name,
// the built-in face of its kind; else the face of fallbackFamily (the theme's body
// font) when it is built in and of the family's kind (none: any); else the built-in
// face of that kind, sans when none. kind is what the system's font matching makes
// of the family, which only the render library can ask; the system's rules give a
// name they do not know the sans kind, which is what is taken when the caller
// cannot ask. None only for a face without known lines.
[[nodiscard]] std::optional<FaceLines> drawnFaceLines(const QString& family,
                                                      const std::optional<QString>& fallbackFamily,
                                                      std::optional<FontCategory> kind = FontCategory::sans);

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
