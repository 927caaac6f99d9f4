/*
 * Plays the platform's side of typing on a private copy of the text, selection and marked range.
 * An edit saves the old text, changes the copy and hands the old text with the replaced range to
 * sendDelta, which adds the selection and mark as they stand afterwards. Selectors wait in a queue
 * until flushSelectors, while Return goes out at once as a newline delta and then an action. On
 * the receiving end, deliverToSession decodes such messages and applies them to a session.
 */
#include "engine/text_edit/sim_text_engine.h"

#include "engine/text_edit/qt_text_input.h"
#include "engine/text_edit/text_edit_session.h"

#include <QJsonArray>

#include <algorithm>

namespace pellavo::engine {

// The text is taken over in any case, the two ranges only when both fit it: with "abc", a
// selection of 2 to 5 leaves the former selection and mark in place. A negative base or extent
// also keeps the former selection. Nothing is sent from here, so a mirrored value does not return
// as an edit.
void SimTextEngine::setEditingState(const TextEditingState& state)
{
    m_upstream = state.upstream;
    const bool validSelection = state.selectionBase >= 0 && state.selectionExtent >= 0;
    const Range selection = validSelection ? Range{state.selectionBase, state.selectionExtent} : m_selection;
    const Range marked = state.composingBase >= 0 && state.composingExtent >= 0
                             ? Range{state.composingBase, state.composingExtent}
                             : Range{0, 0};
    m_text = state.text;
    const Range whole{0, int(m_text.size())};
    if (whole.contains(selection) && whole.contains(marked)) {
        m_selection = selection;
        m_marked = marked;
        m_hasMarked = marked.length() > 0;
    }
}

// While text is marked, only a caret within the mark is accepted: with a mark of 3 to 5, caret 4
// passes, caret 2 and the range 3 to 4 do not. A refusal leaves m_selection as it was.
bool SimTextEngine::acceptSelection(Range range)
{
    if (m_hasMarked && range.length() > 0)
        return false;
    const Range valid = m_hasMarked ? m_marked : Range{0, int(m_text.size())};
    if (!valid.contains(range))
        return false;
    m_selection = range;
    return true;
}

void SimTextEngine::deleteSelection()
{
    if (m_selection.length() == 0)
        return;
    const int at = m_selection.min();
    m_text.remove(at, m_selection.length());
    m_selection = {at, at};
    if (m_hasMarked)
        m_marked = {at, at};
}

void SimTextEngine::replaceSelection(const QString& text)
{
    deleteSelection();
    // Marked text gives way as a whole. With "abka", a mark of 2 to 4 and the caret at 4,
    // inserting "X" gives "abX", a mark of 2 to 3 and the caret at 3; insertText then commits that
    // mark.
    if (m_hasMarked) {
        const int at = m_marked.min();
        m_text.remove(at, m_marked.length());
        m_selection = {at, at};
        m_marked = {at, at + int(text.size())};
    }
    // m_selection can lie past the end after setEditingState took over a shorter text alone;
    // QString::insert would fill such a gap with spaces.
    const int at = std::clamp(m_selection.to, 0, int(m_text.size()));
    m_text.insert(at, text);
    m_selection = {at + int(text.size()), at + int(text.size())};
}

// Keeps the marked text and moves the caret behind it; an empty mark leaves the selection alone.
// The caller has to report the change.
void SimTextEngine::commitMarked()
{
    if (m_marked.length() > 0) {
        m_marked = {m_marked.max(), m_marked.max()};
        m_selection = m_marked;
    }
    m_hasMarked = false;
    m_marked = {0, 0};
}

void SimTextEngine::insertText(const QString& text, std::optional<int> rangeStart, int rangeLength)
{
    const int n = int(m_text.size());
    if (rangeStart) {
        acceptSelection({std::clamp(*rangeStart, 0, n), std::clamp(*rangeStart + rangeLength, 0, n)});
    } else if (m_hasMarked && !(m_selection == m_marked)) {
        acceptSelection({m_marked.min(), m_marked.min()});
    }
    // Copied before the edit because the delta's range counts in the old text: "hello" with 1 to 3
    // selected and "X" typed goes out as old text "hello", range 1 to 3, caret 2.
    const Range selection = m_selection;
    const Range marked = m_marked;
    const bool hadMarked = m_hasMarked;
    const QString old = m_text;
    replaceSelection(text);
    Range replaced = selection;
    if (hadMarked) {
        commitMarked();
        replaced = marked;
    } else if (rangeStart) {
        replaced = {*rangeStart, *rangeStart + rangeLength};
    }
    sendDelta(old, replaced.min(), replaced.min() + replaced.length(), text);
}

// selectedOffset counts from the start of the marked text. At the end of "ab", marking "k" sends
// the range 2 to 2; marking "ka" next sends 2 to 3, the former mark.
void SimTextEngine::setMarkedText(const QString& text, int selectedOffset)
{
    const QString old = m_text;
    if (!m_hasMarked) {
        m_hasMarked = true;
        m_marked = {m_selection.min(), m_selection.min()};
    }
    const Range marked = m_marked;
    const Range selection = m_selection;
    if (!(text.isEmpty() && m_marked.length() == 0)) {
        if (m_marked.length() > 0) {
            const int at = m_marked.min();
            m_text.remove(at, m_marked.length());
            m_text.insert(at, text);
            m_marked = {at, at + int(text.size())};
        } else {
            deleteSelection();
            const int at = m_selection.min();
            m_text.insert(at, text);
            m_marked = {at, at + int(text.size())};
        }
        const int caret = m_marked.min() + selectedOffset;
        m_selection = {caret, caret};
    }
    const Range replaced = selection.length() > 0 ? selection : marked;
    sendDelta(old, replaced.min(), replaced.min() + replaced.length(), text);
}

// The text stays the same, so the range goes out as -1 to -1 and the delta carries the caret and
// the ended composition.
void SimTextEngine::unmarkText()
{
    commitMarked();
    sendDelta(m_text, -1, -1, QString());
}

void SimTextEngine::doCommandBySelector(const QString& selector)
{
    if (selector != u"insertNewline:") {
        m_pending.push_back(selector);
        return;
    }
    // Without this commit, insertText would put the newline in place of the marked text instead of
    // after it.
    if (m_hasMarked)
        commitMarked();
    insertText(QStringLiteral("\n"), m_selection.min(), m_selection.length());
    ++m_messages;
    m_send(QString::fromLatin1(kPerformAction),
           QJsonObject{{QStringLiteral("client"), clientId}, {QStringLiteral("action"), QStringLiteral("newline")}});
}

void SimTextEngine::flushSelectors()
{
    if (m_pending.isEmpty())
        return;
    // Emptied before the call, so a selector queued while m_send runs starts a new list and is not
    // lost.
    const QStringList selectors = std::exchange(m_pending, {});
    ++m_messages;
    m_send(QString::fromLatin1(kPerformSelectors),
           QJsonObject{{QStringLiteral("client"), clientId}, {QStringLiteral("selectors"), QJsonArray::fromStringList(selectors)}});
}

void SimTextEngine::sendDelta(const QString& oldText, int start, int end, const QString& deltaText)
{
    ++m_messages;
    const QJsonObject delta{
        {QStringLiteral("oldText"), oldText},
        {QStringLiteral("deltaText"), deltaText},
        {QStringLiteral("deltaStart"), start},
        {QStringLiteral("deltaEnd"), end},
        {QStringLiteral("selectionBase"), m_selection.from},
        {QStringLiteral("selectionExtent"), m_selection.to},
        {QStringLiteral("selectionAffinity"),
         m_upstream ? QStringLiteral("TextAffinity.upstream") : QStringLiteral("TextAffinity.downstream")},
        {QStringLiteral("selectionIsDirectional"), false},
        {QStringLiteral("composingBase"), m_hasMarked ? m_marked.from : -1},
        {QStringLiteral("composingExtent"), m_hasMarked ? m_marked.to : -1},
    };
    m_send(QString::fromLatin1(kUpdateWithDeltas),
           QJsonObject{{QStringLiteral("client"), clientId}, {QStringLiteral("deltas"), QJsonArray{delta}}});
}

TextEditingDelta deltaFromJson(const QJsonObject& d)
{
    TextEditingDelta delta;
    delta.oldText = d.value(QStringLiteral("oldText")).toString();
    delta.deltaText = d.value(QStringLiteral("deltaText")).toString();
    // A missing offset reads as -1, no position; toInt's own default of 0 would mean the start of
    // the text.
    delta.deltaStart = d.value(QStringLiteral("deltaStart")).toInt(-1);
    delta.deltaEnd = d.value(QStringLiteral("deltaEnd")).toInt(-1);
    delta.selectionBase = d.value(QStringLiteral("selectionBase")).toInt(-1);
    delta.selectionExtent = d.value(QStringLiteral("selectionExtent")).toInt(-1);
    delta.upstream = d.value(QStringLiteral("selectionAffinity")).toString() == u"TextAffinity.upstream";
    delta.composingBase = d.value(QStringLiteral("composingBase")).toInt(-1);
    delta.composingExtent = d.value(QStringLiteral("composingExtent")).toInt(-1);
    return delta;
}

// Other method names are ignored and the client id is not compared. The session's state is read
// anew for each delta, since the one before may have changed it.
void deliverToSession(SlideTextEditSession& session, const QString& method, const QJsonObject& arguments)
{
    if (method == QLatin1String(SimTextEngine::kUpdateWithDeltas)) {
        for (const QJsonValue& value : arguments.value(QStringLiteral("deltas")).toArray()) {
            const TextEditingDelta delta = deltaFromJson(value.toObject());
            // Through the input-method event an input method would send, and back;
            // a delta against a text the session no longer has goes as it is.
            const TextEditingState state = session.editingState();
            if (delta.oldText != state.text) {
                session.onPlatformDeltas({delta});
                continue;
            }
            const auto event = QtTextInput::eventFor(delta, state);
            if (const auto translated = QtTextInput::deltaFor(*event, state))
                session.onPlatformDeltas({*translated});
            else
                session.onPlatformDeltas({delta});
        }
    } else if (method == QLatin1String(SimTextEngine::kPerformSelectors)) {
        for (const QJsonValue& value : arguments.value(QStringLiteral("selectors")).toArray())
            session.performSelector(value.toString());
    } else if (method == QLatin1String(SimTextEngine::kPerformAction)) {
        session.onPlatformAction(TextInputAction::newline);
    }
}

} // namespace pellavo::engine
