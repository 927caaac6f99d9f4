// One text body edited in place: a shape's text, a table cell or speaker notes.
//
// The session is the platform text input's client for that body. It keeps caret,
// selection and composing range, and turns every text change into a document
// change through DocumentState::apply, so typing undoes like any other edit.
// Consecutive edits share a burst token, which the history merges into one undo
// step; a burst ends when the kind changes (typing, deleting), after more than
// 1500 ms on the monotonic clock (never while composing), at each new word, and on
// every caret move, undo, redo, newline, cut, paste and format command.
//
// A composition is real text of the body while it is composed: each update is
// applied at once, all in one burst, so the composition is one step and a
// cancelled one leaves none. The host lays the body out, resolves it, fits the box
// after an edit and ends the session. Interface thread only.
#pragma once

#include "engine/editor/notifier.h"
#include "engine/text_edit/text_format.h"
#include "engine/text_edit/text_format_commands.h"
#include "engine/text_edit/text_input_port.h"
#include "engine/text_edit/text_intents.h"
#include "engine/text_edit/text_targets.h"
#include "model/document/undo_history.h"

#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace pellavo::model {
class DocumentState;
struct ResolvedBody;
struct TextBody;
struct RunProps;
enum class EditName : uint8_t;
enum class TextVertical : uint8_t;
} // namespace pellavo::model

namespace pellavo::render {
class BodyLayout;
}

namespace pellavo::engine {

class EditorClipboardPort;
class EditorClock;
class SlideTextEditSession;
struct TextFragment;

struct TextEditValue {
    int base = 0;
    int extent = 0;
    std::optional<int> composingStart{};
    std::optional<int> composingEnd{};

    bool operator==(const TextEditValue&) const = default;
};

enum class TextBurst : uint8_t { none, typing, deleting };

// What a session asks of the view that shows it; each may answer nothing.
class TextSessionHost {
public:
    virtual ~TextSessionHost() = default;
    [[nodiscard]] virtual std::shared_ptr<const render::BodyLayout> layoutFor(const SlideTextEditSession& session) = 0;
    [[nodiscard]] virtual model::Ref<model::ResolvedBody> resolvedBodyFor(const SlideTextEditSession& session) = 0;
    [[nodiscard]] virtual model::Ref<model::TextBody> blankBodyFor(const SlideTextEditSession& session) = 0;
    [[nodiscard]] virtual std::optional<model::ViewAnchor> anchorFor(const SlideTextEditSession& session) = 0;
    // After each committed edit, with its burst token: the fit joins the same step.
    virtual void fitAfterEdit(SlideTextEditSession& session, const model::GestureToken& token) = 0;
    virtual void reportRefusal(const std::exception& error) = 0;
    virtual void requestLinkFor(SlideTextEditSession& session) = 0;
    virtual void closeFrom(SlideTextEditSession& session, bool toCanvas) = 0;
    // Tab and Shift+Tab in a table cell move to the next or previous cell; true when
    // the host took the key.
    virtual bool tabInCell(SlideTextEditSession& session, int step)
    {
        (void)session;
        (void)step;
        return false;
    }
    // The clipboard copies go to; none keeps them in the fragment store only.
    [[nodiscard]] virtual EditorClipboardPort* clipboardFor(const SlideTextEditSession& session)
    {
        (void)session;
        return nullptr;
    }
};

class SlideTextEditSession {
public:
    using MirrorHook = std::function<void(const TextEditingState& state)>;
    static constexpr int64_t kBurstMs = 1500;

    // The caret goes to the end of the text. clock is the monotonic clock of the
    // bursts (the system clock when null).
    SlideTextEditSession(model::DocumentState& document, TextSessionHost& host, TextEditTarget target,
                         EditorClock* clock = nullptr);
    ~SlideTextEditSession();
    SlideTextEditSession(const SlideTextEditSession&) = delete;
    SlideTextEditSession& operator=(const SlideTextEditSession&) = delete;

    [[nodiscard]] const TextEditTarget& target() const { return m_target; }
    [[nodiscard]] model::DocumentState& document() const { return m_document; }
    [[nodiscard]] Notifier<TextEditValue>& value() { return m_value; }
    [[nodiscard]] Notifier<TextFormat>& format() { return m_format; }
    // Notifies after every change the session announces and on close.
    [[nodiscard]] ChangeListeners& changes() { return m_changes; }
    [[nodiscard]] bool closed() const { return m_closed; }

    [[nodiscard]] model::Ref<model::TextBody> currentBody();
    [[nodiscard]] const QString& plainText();
    [[nodiscard]] int base() const { return m_base; }
    [[nodiscard]] int extent() const { return m_extent; }
    [[nodiscard]] bool upstream() const { return m_upstream; }
    [[nodiscard]] int composingStart() const { return m_composeStart; }
    [[nodiscard]] int composingEnd() const { return m_composeEnd; }
    [[nodiscard]] bool composing() const { return m_composeStart >= 0 && m_composeEnd > m_composeStart; }
    [[nodiscard]] TextBurst burst() const { return m_burst; }
    [[nodiscard]] const model::Ref<model::RunProps>& pendingFormat() const { return m_pending; }
    void setPendingFormat(model::Ref<model::RunProps> props) { m_pending = std::move(props); }
    // The editing value as the platform sees it.
    [[nodiscard]] TextEditingState editingState();

    // Diagnostic counts.
    struct Counts {
        int changes = 0, updates = 0, selectors = 0, actions = 0, divergences = 0, refusals = 0, reshows = 0,
            toolbarRequests = 0, resyncs = 0;
    };
    [[nodiscard]] const Counts& counts() const { return m_counts; }
    // The sum of the platform input counts (values and deltas, selectors, actions).
    [[nodiscard]] int inputSum() const { return m_counts.updates + m_counts.selectors + m_counts.actions; }

    // Receives every editing value sent to the platform (the simulated engine).
    MirrorHook mirror;

    // --- Lifecycle and platform ---------------------------------------------------------
    void attach(TextInputPort& port, int viewId);
    // Whether the session holds the platform's current text-input connection.
    [[nodiscard]] bool inputAttached() const { return m_connection && m_connection->current(); }
    void close();
    // Takes the connection off the session; a composition stays as typed.
    void releaseInput();
    void setGeometry(const QSizeF& size, const std::array<double, 16>& transform);
    void refreshFromDocument();
    void onPlatformValue(const TextEditingState& state);
    void onPlatformDeltas(const std::vector<TextEditingDelta>& deltas);
    void onPlatformAction(TextInputAction action);
    void onConnectionClosed();
    void onToolbarRequest() { ++m_counts.toolbarRequests; }
    void performSelector(const QString& selector);

    // --- Editing ---------------------------------------------------------------------------
    using Transform = std::function<model::Ref<model::TextBody>(const model::Ref<model::TextBody>&)>;
    bool edit(const Transform& transform, model::EditName code, TextBurst kind);
    // The typing primitive: [start, end) replaced by the cleaned text in the typing
    // style; the caret after it unless selection (base, extent) is given.
    bool replaceRange(int start, int end, const QString& text, std::optional<std::pair<int, int>> selection = {},
                      int composeStart = -1, int composeEnd = -1);
    void setSelection(int base, int extent, int composeStart = -1, int composeEnd = -1, bool upstream = false);
    void endBurst();
    [[nodiscard]] model::GestureToken burstToken(TextBurst kind);
    // Recomputes the shown format over the selection. The host has no format context
    // for a session it has not published yet, so it asks again once it has.
    void refreshFormat();

    // --- Commands ----------------------------------------------------------------------------
    bool handleIntent(const TextIntent& intent);
    void select(int base, int extent, bool keepX = false, bool upstream = false);
    void selectAll();
    bool insertText(const QString& text);
    bool deleteTo(int offset);
    bool undo();
    bool redo();
    void pressAt(double x, double y, int clicks = 1, bool extend = false);
    void dragTo(double x, double y);
    // The list level of the caret's paragraph changed by delta (at least 0), or its
    // bullet removed: one "changeListLevel" or "formatParagraphs" step.
    bool changeListLevel(int delta);
    bool removeBullet();
    // The selection to the fragment store and the clipboard; cut then deletes it as
    // one step. Nothing with an empty selection (cut: nor while composing).
    bool copy();
    bool cut();
    // Pastes the clipboard: formatted when its marker names the store's last
    // fragment and plain is false, else as plain text in the typing style. done
    // (may be empty) answers whether text was pasted, now or once the clipboard
    // answers.
    void paste(bool plain = false, std::function<void(bool pasted)> done = {});
    // A format command on the selection as one undo step of its own, the selection
    // kept; a run command at a collapsed caret sets the pending format instead.
    bool applyFormat(const TextFormatCommand& command);
    // The range a command works on; none when it has none here (a run command at a
    // caret, a link command outside a link or word).
    [[nodiscard]] std::optional<std::pair<int, int>> formatRange(const TextFormatCommand& command);
    // The stretch of characters carrying the link of the character at offset (or,
    // without one, of the character before it); none without a link.
    [[nodiscard]] std::optional<std::pair<int, int>> linkRange(int offset);

private:
    [[nodiscard]] model::Ref<model::RunProps> typingStyle(int start, int end);
    void afterChange(bool resync);
    void sendState();
    void sendGeometry();
    void refusal(const std::exception& error);
    void moveTo(int offset, bool collapse, bool upstream = false, bool keepX = false);
    bool verticalMove(bool forward, bool collapse);
    std::optional<std::pair<int, bool>> lineBoundary(int offset, bool upstream, bool forward);
    [[nodiscard]] TextIntent rotatedForVertical(const TextIntent& intent);
    bool deleteCharacter(bool forward);
    bool mapCaretParagraph(const std::function<model::Ref<model::TextBody>(const model::Ref<model::TextBody>&, int)>&
                               change,
                           model::EditName code);
    [[nodiscard]] int64_t nowMs() const;
    bool pasteContent(const std::shared_ptr<const TextFragment>& fragment, const QString& text, bool plain);
    [[nodiscard]] std::pair<int, int> unitAround(int offset, bool word);

    model::DocumentState& m_document;
    TextSessionHost& m_host;
    TextEditTarget m_target;
    EditorClock* m_clock;
    Notifier<TextEditValue> m_value;
    Notifier<TextFormat> m_format;
    ChangeListeners m_changes;

    int m_base = 0;
    int m_extent = 0;
    bool m_upstream = false;
    int m_composeStart = -1;
    int m_composeEnd = -1;
    model::Ref<model::RunProps> m_pending;
    std::optional<double> m_rememberedX;

    model::GestureToken m_burstToken;
    TextBurst m_burst = TextBurst::none;
    int64_t m_lastUse = 0;
    bool m_endedNonWord = false;
    bool m_applying = false;
    bool m_closed = false;

    model::Ref<model::TextBody> m_synced;
    model::Ref<model::TextBody> m_rawMemo;
    model::Ref<model::TextBody> m_normalMemo;
    const void* m_textMemoKey = nullptr;
    model::Ref<model::TextBody> m_textMemoBody; // keeps the key alive
    QString m_textMemo;

    std::shared_ptr<TextInputConnection> m_connection;
    std::optional<QSizeF> m_sentSize;
    std::optional<std::array<double, 16>> m_sentTransform;
    std::optional<QRectF> m_sentCaret;
    std::optional<QRectF> m_sentComposing;
    std::optional<QSizeF> m_size;
    std::optional<std::array<double, 16>> m_transform;

    int m_clicks = 1;
    std::pair<int, int> m_pressAnchor{0, 0};
    Counts m_counts;
    // Lets a clipboard answer arriving after the session is gone see it.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace pellavo::engine
