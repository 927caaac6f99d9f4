// A stand-in for the platform's text input system, for typing runs without an
// input method: it keeps its own copy of text, selection and marked (composing)
// text the way the platform's text client does, and turns typed characters, marked
// text, editing selectors and Return into the calls the platform sends a text
// view: editing deltas, selector lists and the newline action.
//
// Each call goes to `send` as a method name and a JSON object; the benches hand it
// to a delivery that feeds the session through the same path as an input method.
// Installed as a session's mirror hook, it follows every value the session sends.
#pragma once

#include "engine/text_edit/text_input_port.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace pellavo::engine {

class SlideTextEditSession;

class SimTextEngine {
public:
    static constexpr const char* kUpdateWithDeltas = "TextInputClient.updateEditingStateWithDeltas";
    static constexpr const char* kPerformSelectors = "TextInputClient.performSelectors";
    static constexpr const char* kPerformAction = "TextInputClient.performAction";

    struct Range {
        int from = 0;
        int to = 0;
        [[nodiscard]] int length() const { return std::abs(to - from); }
        [[nodiscard]] int min() const { return std::min(from, to); }
        [[nodiscard]] int max() const { return std::max(from, to); }
        [[nodiscard]] bool contains(const Range& other) const { return other.min() >= min() && other.max() <= max(); }
        bool operator==(const Range&) const = default;
    };

    using Send = std::function<void(const QString& method, const QJsonObject& arguments)>;

    explicit SimTextEngine(Send send) : m_send(std::move(send)) {}

    void setEditingState(const TextEditingState& state);
    void insertText(const QString& text, std::optional<int> rangeStart = std::nullopt, int rangeLength = 0);
    void setMarkedText(const QString& text, int selectedOffset);
    void unmarkText();
    void doCommandBySelector(const QString& selector);
    void flushSelectors();
    void sendDelta(const QString& oldText, int start, int end, const QString& deltaText);

    int clientId = 0;
    [[nodiscard]] const QString& text() const { return m_text; }
    [[nodiscard]] const Range& selection() const { return m_selection; }
    [[nodiscard]] const Range& marked() const { return m_marked; }
    [[nodiscard]] bool hasMarked() const { return m_hasMarked; }
    [[nodiscard]] int messagesSent() const { return m_messages; }

private:
    bool acceptSelection(Range range);
    void deleteSelection();
    void replaceSelection(const QString& text);
    void commitMarked();

    Send m_send;
    QString m_text;
    Range m_selection;
    Range m_marked;
    bool m_hasMarked = false;
    bool m_upstream = false;
    QStringList m_pending;
    int m_messages = 0;
};

// One delta of an updateEditingStateWithDeltas message.
[[nodiscard]] TextEditingDelta deltaFromJson(const QJsonObject& delta);

// Feeds a session the calls of a SimTextEngine: deltas through the input-method
// adapter (as QInputMethodEvent, the way a real input method arrives), selectors
// and the newline action as platform commands.
void deliverToSession(SlideTextEditSession& session, const QString& method, const QJsonObject& arguments);

} // namespace pellavo::engine
