// The editor area with text editing in place: the slide canvas (SlideEditorArea)
// and, while a text session is open, the caret, selection and composition marks
// over the edited box, the text's own keyboard focus and the platform input.
//
// The canvas and the text have separate focus: the canvas taking focus closes the
// session, the text losing focus only releases the platform input (a composition
// stays as typed). Presses inside the edited box place the caret and drag
// selections (clicks counted 1, 2, 3); a click on a selected empty placeholder
// starts typing in it, and so does a character typed while one shape is selected
// (a space too, when it is tapped rather than held to pan).
// Interface thread only.
#pragma once

#include "engine/editor/view/slide_editor_area.h"
#include "engine/text_edit/qt_text_input.h"
#include "engine/text_edit/slide_text_editing.h"
#include "engine/text_edit/text_input_port.h"
#include "engine/text_edit/typing_frames.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <optional>

namespace pellavo::engine {

class SlideTextEditArea final : public QWidget, public TextEditAreaLink, public TextInputPort {
public:
    // textKeys: the platform's text key map; without one, the platform's standard keys.
    explicit SlideTextEditArea(EditorAreaRequest request, QWidget* parent = nullptr,
                               QtTextInput::TextKeyLookup textKeys = {});
    ~SlideTextEditArea() override;

    [[nodiscard]] SlideEditorArea& canvas() const { return *m_canvas; }
    [[nodiscard]] SlideTextEditing& text() const { return m_text; }
    [[nodiscard]] bool caretVisible() const { return m_caretVisible; }
    [[nodiscard]] const TypingFrames& typingFrames() const { return m_typing; }
    [[nodiscard]] const QtTextInput::TextKeyLookup& textKeys() const { return m_textKeys; }
    FieldTextProvider fields;

    // TextEditAreaLink
    void focusText() override;
    void focusCanvas() override;
    [[nodiscard]] QPointF globalOrigin() const override;
    [[nodiscard]] render::SlideTextLayouter* layouter() override { return m_request.layouter; }
    [[nodiscard]] const FieldTextProvider& fieldText() override { return fields; }
    void geometryChanged() override;
    // TextInputPort
    [[nodiscard]] std::shared_ptr<TextInputConnection> open(SlideTextEditSession& client, int viewId) override;

    // The client id of the open connection (every connection gets the next id of the
    // process), or none.
    [[nodiscard]] std::optional<int> clientId() const;
    // A show-toolbar request of the platform's text input addressed to a client id:
    // only the session of that current connection counts it. True when one did.
    static bool requestToolbar(int clientId);
    // The caret probe: none draws the normal caret; a list draws a caret at each of
    // its offsets and nothing else (an empty list: no caret at all).
    void setCaretProbe(std::optional<std::vector<int>> offsets);
    [[nodiscard]] const std::optional<std::vector<int>>& caretProbe() const { return m_caretProbe; }
    // The layer the caret and the selection marks are painted on, above the canvas.
    [[nodiscard]] QWidget* overlay() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Tab and Shift+Tab belong to open text (a list level, the next table cell), not
    // to focus traversal.
    bool focusNextPrevChild(bool next) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    [[nodiscard]] QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

private:
    class Overlay;
    class Connection;
    void onSession();
    void connectInput();
    void restartBlink();
    bool onCanvasPress(const QMouseEvent& event);
    // A character typed while one object that takes text is selected and none is
    // open opens its text at the end and types it there.
    bool typeIntoSelection(const QKeyEvent& event);
    // The space bar held over the canvas pans; tapped, or followed by a character
    // while still down, it is the first character typed into the selection.
    void watchSpace(const QEvent& event);
    [[nodiscard]] bool takesText(QPointF at);
    [[nodiscard]] bool insideEdited(QPointF view, QPointF text, const TextBoxGeometry& geometry);
    [[nodiscard]] std::optional<QPointF> textPoint(QPointF view);

    EditorAreaRequest m_request;
    QtTextInput::TextKeyLookup m_textKeys;
    SlideEditorArea* m_canvas = nullptr;
    Overlay* m_overlay = nullptr;
    SlideTextEditing& m_text;
    std::shared_ptr<Connection> m_connection;
    std::weak_ptr<SlideTextEditSession> m_listened;
    NotifierListenerId m_sessionListener = 0;
    NotifierListenerId m_changeListener = 0;
    QTimer m_blink;
    bool m_caretVisible = true;
    QTimer m_frames; // the typing ticker: one frame per display refresh
    QElapsedTimer m_framesSince;
    TypingFrames m_typing;
    int m_clicks = 0;
    QPointF m_lastDownAt;
    int64_t m_lastDownTime = 0;
    bool m_textPointer = false;
    std::optional<QString> m_areaTarget; // a selected empty placeholder pressed
    QPointF m_areaDownAt;
    bool m_areaMoved = false;
    bool m_openedByPress = false; // a double click opened the text: the canvas's focus goes back to it
    bool m_focusByPress = false;  // a press gave the canvas the focus: that press decides whether the text ends
    bool m_spaceTap = false;      // the space bar is down with no repeat, press or other key since
    int m_seenInput = -1;
    std::optional<std::vector<int>> m_caretProbe;
};

} // namespace pellavo::engine
