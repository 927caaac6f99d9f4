// Our side of the platform's text input: the values the text views send it and the
// deltas it sends back.
//
// A session talks only to a TextInputConnection; the Qt adapter behind the text
// views answers input-method queries from the last values sent and turns
// QInputMethodEvent into deltas, and the simulated engine produces the same deltas
// without an input method. Offsets are UTF-16 units; -1 marks an absent range.
#pragma once

#include <QRectF>
#include <QSizeF>
#include <QString>

#include <array>
#include <memory>
#include <vector>

namespace pellavo::engine {

struct TextEditingState {
    QString text;
    int selectionBase = 0;
    int selectionExtent = 0;
    bool upstream = false;
    int composingBase = -1;
    int composingExtent = -1;

    bool operator==(const TextEditingState&) const = default;
};

// One change the platform made: an insertion (empty range), a deletion (empty
// text), a replacement, or with start and end -1 a change of selection and
// composing range only. oldText is the text the platform believed in.
struct TextEditingDelta {
    QString oldText;
    QString deltaText;
    int deltaStart = -1;
    int deltaEnd = -1;
    int selectionBase = -1;
    int selectionExtent = -1;
    bool upstream = false;
    int composingBase = -1;
    int composingExtent = -1;

    bool operator==(const TextEditingDelta&) const = default;
    // The text this delta gives when applied to its old text.
    [[nodiscard]] QString apply() const;
};

enum class TextInputAction : uint8_t { newline, done };

// An open connection of one text view to the platform's text input.
class TextInputConnection {
public:
    virtual ~TextInputConnection() = default;
    // Whether this connection is the platform's current one.
    [[nodiscard]] virtual bool current() const = 0;
    virtual void show() = 0;
    virtual void close() = 0;
    virtual void setEditingState(const TextEditingState& state) = 0;
    // Layout size in points and the 4 x 4 column-major matrix from layout to view.
    virtual void setEditableSizeAndTransform(const QSizeF& size, const std::array<double, 16>& transform) = 0;
    virtual void setCaretRect(const QRectF& rect) = 0;
    virtual void setComposingRect(const QRectF& rect) = 0;
};

class SlideTextEditSession;

// Opens connections; multi-line, newline action, no autocorrection, no
// suggestions, the delta model.
class TextInputPort {
public:
    virtual ~TextInputPort() = default;
    [[nodiscard]] virtual std::shared_ptr<TextInputConnection> open(SlideTextEditSession& client, int viewId) = 0;
};

} // namespace pellavo::engine
