// Bullet texts of a body: characters, pictures shown as "•", and automatic numbers
// that run on across paragraphs and levels; symbol-font characters mapped to the
// Unicode characters ordinary fonts have.
#pragma once

#include "model/resolve/resolved_body.h"
#include "model/text/text_enums.h"

#include <QString>

#include <optional>
#include <vector>

namespace pellavo::render {

// One optional bullet text per paragraph. An empty paragraph gets none and leaves
// the numbering as it was; a paragraph with text restarts deeper levels.
[[nodiscard]] std::vector<std::optional<QString>> bulletTexts(const model::ResolvedBody& body);

// "1.", "(AA)", "mcmxciv"; numbers out of a format's range stay decimal.
[[nodiscard]] QString formatListNumber(int n, model::ListNumberFormat format, model::ListNumberDecoration decoration);

// The character to draw for a character bullet written in `font`.
[[nodiscard]] QString symbolBulletChar(const QString& text, const std::optional<QString>& font);

// A commonly available look-alike of a bullet character, or the text itself.
[[nodiscard]] QString bulletSubstitute(const QString& text);

[[nodiscard]] bool isSymbolFont(const std::optional<QString>& family);

} // namespace pellavo::render
