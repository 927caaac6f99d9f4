// The editing commands a text session answers besides typing.
//
// Keys reach the session as these intents (through the text views' key map, the
// platform's standard keys or the simulated engine's selectors); `forward` and
// `collapse` are the intent's own direction and whether the selection collapses.
#pragma once

#include "engine/text_edit/text_format_commands.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace pellavo::engine {

enum class TextIntentKind : uint8_t {
    format, // the command in `format`
    link,
    pastePlain,
    exit,
    lineBreak,
    level, // delta +1 or -1
    undo,
    redo,
    paste,
    copySelection, // collapse: cut
    selectAll,
    extendToDocumentBoundary,
    extendVerticallyToAdjacentPage,
    expandToDocumentBoundary,
    extendToNextParagraphBoundaryOrCaret,
    extendToNextParagraphBoundary,
    extendVerticallyToAdjacentLine,
    extendToLineBreak,
    expandToLineBreak,
    extendToNextWordBoundary,
    extendToNextWordBoundaryOrCaret,
    extendByCharacter,
    deleteToLineBreak,
    deleteToNextWordBoundary,
    deleteCharacter,
};

struct TextIntent {
    TextIntentKind kind = TextIntentKind::extendByCharacter;
    bool forward = true;
    bool collapse = true;
    int delta = 0;
    std::optional<TextFormatCommand> format{};

    bool operator==(const TextIntent&) const = default;
};

// The standard editing selectors of the platform text input ("moveLeft:",
// "deleteBackward:", ...) as intents; none for a selector without one.
[[nodiscard]] std::optional<TextIntent> intentForSelector(const QString& selector);

} // namespace pellavo::engine
