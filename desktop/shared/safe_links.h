// The check every typed web or mail link passes twice: before it is stored and
// again before it is opened, so that only a link that still passes reaches the
// system. A link that shows one address and opens another must never get
// through, which is why invisible format characters are refused with the
// control characters.
#pragma once

#include "model/entity/link_action.h"

#include <QString>

#include <optional>

namespace pellavo::desktop {

class SafeLinks {
public:
    static constexpr int kMaxLength = 2000;

    // The trimmed text, completed with "mailto:" (an "@" and no "/") or
    // "https://" when it names no scheme, as an http, https or mailto link; none
    // when it is refused. The text is kept as typed (no case folding).
    [[nodiscard]] static std::optional<model::UrlLink> parseWebLink(const QString& text);

    // A scheme at the start: a letter, then letters, digits, "+", "." or "-", then ":".
    [[nodiscard]] static bool hasScheme(const QString& text);
    // Any control character, the space, U+007F to U+009F, the line and paragraph
    // separators, or a format character (bidirectional overrides, zero-width
    // characters and the rest of Unicode's Cf category).
    [[nodiscard]] static bool isUnsafe(const QString& text);
};

} // namespace pellavo::desktop
