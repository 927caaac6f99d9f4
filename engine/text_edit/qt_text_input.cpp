/*
 * Translates Qt key presses and input-method events into the deltas and intents of a text session,
 * and answers Qt's input-method queries from the same editing state. A key goes first to the
 * caller's lookup, then through the standard key bindings, and becomes inserted text only if
 * neither gives an intent. Input-method events become one delta each, and eventFor makes the
 * opposite trip from a delta to a Qt event. Nothing is remembered between calls: positions are
 * UTF-16 offsets into the state passed in, so that state has to be the session's current one.
 */
#include "engine/text_edit/qt_text_input.h"

#include "engine/text_edit/text_edit_session.h"

#include <QKeyEvent>
#include <QKeySequence>

#include <algorithm>

namespace pellavo::engine::QtTextInput {

namespace {

// The range an event works on: the composing range, else the selection.
std::pair<int, int> workingRange(const TextEditingState& state)
{
    // A negative base means no composition, and an empty composing range counts as none.
    if (state.composingBase >= 0 && state.composingExtent > state.composingBase)
        return {state.composingBase, state.composingExtent};
    // The extent lies before the base when a selection runs backwards, so the two are put in order
    // here.
    return {std::min(state.selectionBase, state.selectionExtent), std::max(state.selectionBase, state.selectionExtent)};
}

} // namespace

std::optional<TextEditingDelta> deltaFor(const QInputMethodEvent& event, const TextEditingState& state)
{
    const int n = int(state.text.size());
    auto [start, end] = workingRange(state);
    const bool composing = state.composingBase >= 0 && state.composingExtent > state.composingBase;
    // Replacement offsets count from the start of the working range. With a caret at 3, a start of
    // -2 and a length of 1 replace 1 to 2. The end is worked out from the start already moved, so
    // it can't fall before it. During a composition the offsets are ignored and the composing
    // range is replaced.
    if (!composing && (event.replacementStart() != 0 || event.replacementLength() != 0)) {
        start = std::clamp(start + event.replacementStart(), 0, n);
        end = std::clamp(start + event.replacementLength(), start, n);
    }
    const QString commit = event.commitString();
    const QString preedit = event.preeditString();
    TextEditingDelta delta;
    delta.oldText = state.text;
    std::optional<std::pair<int, int>> selection;
    int cursor = -1;
    for (const QInputMethodEvent::Attribute& attribute : event.attributes()) {
        // A selection is taken as offsets into the text, while the cursor counts from the start of
        // the preedit and is converted further down. If an attribute occurs twice, the last one
        // counts.
        if (attribute.type == QInputMethodEvent::Selection)
            selection = std::pair{attribute.start, attribute.start + attribute.length};
        else if (attribute.type == QInputMethodEvent::Cursor)
            cursor = attribute.start;
    }
    // With nothing to insert or replace, the event can only carry a selection. The delta then
    // keeps its edit range unset, which eventFor recognises by negative offsets.
    if (commit.isEmpty() && preedit.isEmpty() && !composing && start == end) {
        if (!selection)
            return std::nullopt;
        delta.selectionBase = selection->first;
        delta.selectionExtent = selection->second;
        return delta;
    }
    // When a composition is under way and the event is empty, this replaces the composing range
    // with nothing, which removes the cancelled letters.
    delta.deltaStart = start;
    delta.deltaEnd = end;
    // Committed and composing text go in as one replacement, and only the second part is marked.
    // At start 4, a commit of one letter and a preedit of one give two letters with 5 to 6
    // composing.
    delta.deltaText = commit + preedit;
    const int preeditStart = start + int(commit.size());
    if (!preedit.isEmpty()) {
        delta.composingBase = preeditStart;
        delta.composingExtent = preeditStart + int(preedit.size());
    }
    // Without a preedit or a cursor attribute the caret goes behind everything inserted. Otherwise
    // the cursor is held within the preedit.
    const int caret = preedit.isEmpty() || cursor < 0 ? start + int(delta.deltaText.size())
                                                      : preeditStart + std::clamp(cursor, 0, int(preedit.size()));
    delta.selectionBase = selection ? selection->first : caret;
    delta.selectionExtent = selection ? selection->second : caret;
    return delta;
}

std::unique_ptr<QInputMethodEvent> eventFor(const TextEditingDelta& delta, const TextEditingState& state)
{
    QList<QInputMethodEvent::Attribute> attributes;
    const bool composingAfter = delta.composingBase >= 0 && delta.composingExtent > delta.composingBase;
    if (delta.deltaStart < 0 || delta.deltaEnd < 0) {
        // Selection and composing only: a composition ending commits its text as is.
        const auto [start, end] = workingRange(state);
        const bool composing = state.composingBase >= 0 && state.composingExtent > state.composingBase;
        // The length keeps its sign: base 6 and extent 2 give -4, from which deltaFor gets 6 and 2
        // again.
        attributes.append({QInputMethodEvent::Selection, delta.selectionBase, delta.selectionExtent - delta.selectionBase});
        auto event = std::make_unique<QInputMethodEvent>(
            composingAfter ? state.text.mid(start, end - start) : QString(), attributes);
        // The event's preedit is empty in this case, so without a commit string the composed text
        // would vanish from the receiver.
        if (composing && !composingAfter)
            event->setCommitString(state.text.mid(start, end - start));
        return event;
    }
    const auto [start, end] = workingRange(state);
    QString commit = delta.deltaText;
    QString preedit;
    if (composingAfter) {
        // Letters in front of the composing base are committed and the rest stays preedit, the
        // reverse of the joining in deltaFor. The clamp covers a composing range that starts
        // outside the inserted text.
        const int split = std::clamp(delta.composingBase - delta.deltaStart, 0, int(delta.deltaText.size()));
        commit = delta.deltaText.left(split);
        preedit = delta.deltaText.mid(split);
        // The cursor is given relative to the preedit, and a length of 1 makes it visible in Qt.
        attributes.append({QInputMethodEvent::Cursor, delta.selectionExtent - delta.composingBase, 1});
        attributes.append({QInputMethodEvent::TextFormat, 0, int(preedit.size()), QVariant()});
    }
    auto event = std::make_unique<QInputMethodEvent>(preedit, attributes);
    const bool composing = state.composingBase >= 0 && state.composingExtent > state.composingBase;
    // A commit replaces the selection or preedit by itself, so offsets are needed only for another
    // range. They count from the start of the selection: with a caret at 3, replacing 1 to 2
    // becomes -2 and length 1.
    if (delta.deltaStart == start && delta.deltaEnd == end)
        event->setCommitString(commit);
    else if (!composing)
        event->setCommitString(commit, delta.deltaStart - start, delta.deltaEnd - delta.deltaStart);
    else
        event->setCommitString(commit);
    return event;
}

QVariant query(Qt::InputMethodQuery query, const TextEditingState& state, const QRectF& cursorRect)
{
    switch (query) {
    case Qt::ImEnabled: return true;
    case Qt::ImCursorRectangle: return cursorRect;
    case Qt::ImSurroundingText: return state.text;
    // The cursor is the moving end and the anchor the fixed one, so a backward selection keeps its
    // direction. Both index the whole text returned as surrounding text.
    case Qt::ImCursorPosition: return state.selectionExtent;
    case Qt::ImAnchorPosition: return state.selectionBase;
    case Qt::ImCurrentSelection:
        return state.text.mid(std::min(state.selectionBase, state.selectionExtent),
                              std::abs(state.selectionExtent - state.selectionBase));
    case Qt::ImHints: return int(Qt::ImhMultiLine | Qt::ImhNoPredictiveText);
    default: return {};
    }
}

std::optional<TextIntent> intentForKey(const QKeyEvent& event, bool withKeyMap)
{
    using K = TextIntentKind;
    struct Entry {
        QKeySequence::StandardKey key;
        // In the moving and selecting entries the first flag is the direction, and the second is
        // true where the selection collapses to a caret. Cut and copy share one kind, and there
        // the second flag tells them apart.
        TextIntent intent;
    };
    static const Entry table[] = {
        {QKeySequence::MoveToNextChar, {K::extendByCharacter, true, true}},
        {QKeySequence::MoveToPreviousChar, {K::extendByCharacter, false, true}},
        {QKeySequence::SelectNextChar, {K::extendByCharacter, true, false}},
        {QKeySequence::SelectPreviousChar, {K::extendByCharacter, false, false}},
        {QKeySequence::MoveToNextWord, {K::extendToNextWordBoundary, true, true}},
        {QKeySequence::MoveToPreviousWord, {K::extendToNextWordBoundary, false, true}},
        {QKeySequence::SelectNextWord, {K::extendToNextWordBoundaryOrCaret, true, false}},
        {QKeySequence::SelectPreviousWord, {K::extendToNextWordBoundaryOrCaret, false, false}},
        {QKeySequence::MoveToNextLine, {K::extendVerticallyToAdjacentLine, true, true}},
        {QKeySequence::MoveToPreviousLine, {K::extendVerticallyToAdjacentLine, false, true}},
        {QKeySequence::SelectNextLine, {K::extendVerticallyToAdjacentLine, true, false}},
        {QKeySequence::SelectPreviousLine, {K::extendVerticallyToAdjacentLine, false, false}},
        {QKeySequence::MoveToStartOfLine, {K::extendToLineBreak, false, true}},
        {QKeySequence::MoveToEndOfLine, {K::extendToLineBreak, true, true}},
        {QKeySequence::SelectStartOfLine, {K::expandToLineBreak, false, false}},
        {QKeySequence::SelectEndOfLine, {K::expandToLineBreak, true, false}},
        {QKeySequence::MoveToStartOfDocument, {K::extendToDocumentBoundary, false, true}},
        {QKeySequence::MoveToEndOfDocument, {K::extendToDocumentBoundary, true, true}},
        {QKeySequence::SelectStartOfDocument, {K::expandToDocumentBoundary, false, false}},
        {QKeySequence::SelectEndOfDocument, {K::expandToDocumentBoundary, true, false}},
        {QKeySequence::MoveToNextPage, {K::extendVerticallyToAdjacentPage, true, true}},
        {QKeySequence::MoveToPreviousPage, {K::extendVerticallyToAdjacentPage, false, true}},
        {QKeySequence::DeleteStartOfWord, {K::deleteToNextWordBoundary, false, true}},
        {QKeySequence::DeleteEndOfWord, {K::deleteToNextWordBoundary, true, true}},
        {QKeySequence::DeleteEndOfLine, {K::deleteToLineBreak, true, true}},
        {QKeySequence::Delete, {K::deleteCharacter, true, true}},
        {QKeySequence::Backspace, {K::deleteCharacter, false, true}},
    };
    // The application's shortcut table owns these when it gives a key map.
    static const Entry tableKeys[] = {
        {QKeySequence::SelectAll, {K::selectAll, true, true}},
        {QKeySequence::Undo, {K::undo, true, true}},
        {QKeySequence::Redo, {K::redo, true, true}},
        {QKeySequence::Cut, {K::copySelection, true, true}},
        {QKeySequence::Copy, {K::copySelection, true, false}},
        {QKeySequence::Paste, {K::paste, true, true}},
    };
    // The keypad flag is removed so that Enter on the keypad compares like the main one.
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    if ((event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter) && modifiers == Qt::ShiftModifier)
        return TextIntent{K::lineBreak};
    if (event.key() == Qt::Key_Tab && modifiers == Qt::NoModifier)
        return TextIntent{K::level, true, true, 1};
    // Shift+Tab arrives as Backtab with Shift still set, so the modifiers are not compared here.
    if (event.key() == Qt::Key_Backtab)
        return TextIntent{K::level, false, true, -1};
    if (event.key() == Qt::Key_Escape && modifiers == Qt::NoModifier)
        return TextIntent{K::exit};
    for (const Entry& entry : table)
        if (event.matches(entry.key))
            return entry.intent;
    if (!withKeyMap) {
        for (const Entry& entry : tableKeys)
            if (event.matches(entry.key))
                return entry.intent;
    }
    // This catches Backspace with modifiers that no binding in the table matched.
    if (event.key() == Qt::Key_Backspace)
        return TextIntent{K::deleteCharacter, false, true};
    return std::nullopt;
}

bool handleKey(SlideTextEditSession& session, const QKeyEvent& event, const TextKeyLookup& keys)
{
    if (session.closed())
        return false;
    // The caller's lookup has the first say. If it knows nothing of the key, the bindings are
    // tried, but without select all, undo, redo and the clipboard, so such a key is left to the
    // application.
    std::optional<TextIntent> intent = keys ? keys(event) : std::nullopt;
    if (!intent)
        intent = intentForKey(event, bool(keys));
    // Leaving the text counts as handled even if the session reports otherwise, so the key doesn't
    // travel on. For other intents a false result lets it.
    if (intent)
        return session.handleIntent(*intent) || intent->kind == TextIntentKind::exit;
    // Qt gives Return the text "\r", a control character the check below would reject, so it's
    // turned into "\n" and exempted.
    const bool newline = (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter) &&
                         (event.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    QString text = newline ? QStringLiteral("\n") : event.text();
    if (text.isEmpty() || (!newline && (text[0].category() == QChar::Other_Control)))
        return false;
    // Text that comes with Ctrl or Meta belongs to a shortcut. Alt is let through, so letters
    // typed with it still arrive.
    if (event.modifiers() & (Qt::ControlModifier | Qt::MetaModifier))
        return false;
    const TextEditingState state = session.editingState();
    TextEditingDelta delta;
    // The old text is the session's own, so a key press can't look like a divergence.
    delta.oldText = state.text;
    delta.deltaText = text;
    delta.deltaStart = std::min(state.selectionBase, state.selectionExtent);
    delta.deltaEnd = std::max(state.selectionBase, state.selectionExtent);
    delta.selectionBase = delta.selectionExtent = delta.deltaStart + int(text.size());
    session.onPlatformDeltas({delta});
    if (newline)
        session.onPlatformAction(TextInputAction::newline);
    return true;
}

void handleInputMethod(SlideTextEditSession& session, const QInputMethodEvent& event)
{
    if (const auto delta = deltaFor(event, session.editingState()))
        session.onPlatformDeltas({*delta});
}

// The count runs 1, 2, 3 and then starts again at 1. A click continues the series up to a distance
// of 4, compared as 16 squared, and up to 500000 microseconds after the last one, both limits
// included. A count below 1 means there is no click to continue.
int nextClickCount(int count, QPointF previous, int64_t previousMicros, QPointF at, int64_t atMicros)
{
    const double dx = at.x() - previous.x();
    const double dy = at.y() - previous.y();
    if (count < 1 || dx * dx + dy * dy > 16 || atMicros - previousMicros > 500000)
        return 1;
    return count % 3 + 1;
}

} // namespace pellavo::engine::QtTextInput
