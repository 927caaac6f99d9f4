// The font families the program carries, four faces each, and how a family name
// finds one: the one table of them, read by the font registry of the render library
// (which embeds the faces) and by the readers and writers that set a line by its
// face. Seven theme families, two reserve families that (with Liberation Mono) are
// the category fallbacks, and five metric-compatible stand-ins for common
// proprietary families. Its rows (built_in_face_rows.inc) are written by
// tools/gen_built_in_faces.py, which measures each family's lines on its own face.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>

namespace pellavo::formats {

enum class FontCategory : uint8_t { sans, serif, mono };
// system: a family of the computer's, which the font registry adds; no row here.
enum class FontFamilyRole : uint8_t { theme, reserve, metricCompatible, system };

// The key of every family lookup: trimmed, runs of quotes at either end removed,
// lower-cased. Inner spaces and quotes stay; blanks uncovered by the quote removal
// are not trimmed again.
[[nodiscard]] QString fontFamilyKey(const QString& name);

// How a reader that sets each line by its face (an ODF reader) sets a line of it:
// the face's ascent plus descent and its descent, in ems.
struct FaceLines {
    double height = 0;
    double descent = 0;
};

struct BuiltInFamily {
    const char* name;
    const char* filePrefix; // its faces are filePrefix + "-Regular.ttf", "-Bold.ttf", ...
    FontFamilyRole role;
    FontCategory category;
    const char* licenseFile;
    const char* licenseName;
    const char* version; // of the files scripts/fetch_fonts gathers
    std::span<const char* const> compatibleWith; // proprietary families whose metrics it reproduces
    std::span<const char* const> aliases;        // further names it is found under
    int lineHeight;  // of its regular face: ascent plus descent, 1/10000 em
    int lineDescent; // 1/10000 em

    [[nodiscard]] FaceLines lines() const { return {lineHeight / 10000.0, lineDescent / 10000.0}; }
};

// The category of a well-known family name (by family key); none for names in
// neither fixed set (treated as sans). Names merely containing "mono" or "serif"
// are not guessed.
[[nodiscard]] std::optional<FontCategory> guessFontCategory(const QString& family);

// In catalogue order (the order of loading and of licence entries).
[[nodiscard]] std::span<const BuiltInFamily> builtInFamilies();
// The family whose name or alias has the name's family key.
[[nodiscard]] const BuiltInFamily* builtInFamilyNamed(const QString& name);
// The family that lists the name among the families it is metric-compatible with.
[[nodiscard]] const BuiltInFamily* builtInFamilyCompatibleWith(const QString& name);
// The family drawn for a family of that category that nothing else stands in for.
[[nodiscard]] const BuiltInFamily& builtInFallbackFor(FontCategory category);
// Both lookups by family key: the names and aliases (15 keys) and the compatible
// names (23 keys).
[[nodiscard]] const std::unordered_map<QString, const BuiltInFamily*>& builtInFamilyNames();
[[nodiscard]] const std::unordered_map<QString, const BuiltInFamily*>& builtInFamilyCompatibles();

// The lines an ODF reader sets for a family: a built-in family's, found by its name
// or alias or as a metric-compatible stand-in, or those of the few families of the
// system such readers draw with ("DejaVu Sans", "DejaVu Serif"); none for any
// other. A PPTX reader (and an ODF paragraph that says its lines do not depend on
// the font) sets every face's line at 1.2 ems; proportional spacing carried
// between the two is scaled by the ratio.
[[nodiscard]] std::optional<FaceLines> odfFaceLines(const QString& family);
[[nodiscard]] std::optional<double> odfLineHeight(const QString& family);

} // namespace pellavo::formats
