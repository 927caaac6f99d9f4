// The Qt side of the platform text input: input-method events become our editing
// deltas, input-method queries are answered from the session's last values, and
// the standard keys become text intents.
//
// Qt keeps a composition outside the text (the preedit); our sessions keep it in
// the text as the composing range. An event replaces the composing range (or, with
// none, the selection, or its replacement range relative to the cursor) by the
// commit string followed by the preedit, which becomes the new composing range.
#pragma once

#include "engine/text_edit/text_input_port.h"
#include "engine/text_edit/text_intents.h"

#include <QInputMethodEvent>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

class QKeyEvent;

namespace pellavo::engine {
class SlideTextEditSession;
}

namespace pellavo::engine::QtTextInput {

[[nodiscard]] std::optional<TextEditingDelta> deltaFor(const QInputMethodEvent& event, const TextEditingState& state);
// The event an input method would send to make delta of state.
[[nodiscard]] std::unique_ptr<QInputMethodEvent> eventFor(const TextEditingDelta& delta, const TextEditingState& state);
// Cursor rectangle (view coordinates), surrounding text, cursor and anchor, and
// the hints: multi-line, no prediction.
[[nodiscard]] QVariant query(Qt::InputMethodQuery query, const TextEditingState& state, const QRectF& cursorRect);
// The platform's own editing keys: caret moves and deletions, Shift+Enter for a line
// break, Tab and Shift+Tab for list levels and Escape to leave the text (what the
// system's text commands give where the key map leaves them out), and, unless a key
// map answers for them, undo, redo, cut, copy, paste and select-all.
[[nodiscard]] std::optional<TextIntent> intentForKey(const QKeyEvent& event, bool withKeyMap = false);

// The application's text key map for the target platform: the intent a key asks
// for, or none.
using TextKeyLookup = std::function<std::optional<TextIntent>(const QKeyEvent& event)>;

// What a focused text view does with a key: an intent of the key map, else one of
// the platform's editing keys, else typed text (Return as a paragraph break with
// the newline action) as the platform would deliver it. True when the key was used.
bool handleKey(SlideTextEditSession& session, const QKeyEvent& event, const TextKeyLookup& keys = {});
// An input-method event as deltas to the session.
void handleInputMethod(SlideTextEditSession& session, const QInputMethodEvent& event);

// Whether two presses make one more click of a series: at most 4 logical pixels and
// 500 ms apart. The count runs 1, 2, 3 and starts again.
[[nodiscard]] int nextClickCount(int count, QPointF previous, int64_t previousMicros, QPointF at, int64_t atMicros);

} // namespace pellavo::engine::QtTextInput
