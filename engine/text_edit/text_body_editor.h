// The speaker notes of a slide, edited in their own area under the slide.
//
// A text session on the slide's notes, laid out at the editor's width with every
// size scaled so that the first paragraph shows at the host's font size (14 pt
// unless given); the body keeps only its paragraphs and runs (top-anchored, no
// insets, wrapped). 320 pixels wide where nothing bounds it; scrolls when the text
// is taller than the editor. Interface thread only.
#pragma once

#include "engine/text_edit/qt_text_input.h"
#include "engine/text_edit/slide_text_editing.h"
#include "engine/text_edit/text_edit_session.h"
#include "engine/text_edit/text_input_port.h"

#include <QColor>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace pellavo::model {
class DocumentState;
}
namespace pellavo::render {
class SlideTextLayouter;
}

namespace pellavo::engine {

struct TextBodyEditorStyle {
    double fontSize = 14;          // points; scales the notes' first paragraph to it
    std::optional<QColor> color{}; // the text colour; none keeps the notes' own
    QString hint;                  // shown over empty notes
    // The selection's fill while focused (0.6 of its alpha otherwise); none: the
    // text's colour, as on the canvas.
    std::optional<QColor> selectionColor{};
};

class SlideTextBodyEditor final : public QWidget, public TextSessionHost, public TextInputPort {
public:
    SlideTextBodyEditor(model::DocumentState& document, const QString& slideId, render::SlideTextLayouter& layouter,
                        TextBodyEditorStyle style = {}, QWidget* parent = nullptr);
    ~SlideTextBodyEditor() override;

    [[nodiscard]] SlideTextEditSession& session() const { return *m_session; }
    // The laid-out notes at the current width; none without width or paragraphs.
    [[nodiscard]] std::shared_ptr<const TextBoxGeometry> layout();
    [[nodiscard]] double scale();
    [[nodiscard]] double scroll() const { return m_scroll; }
    [[nodiscard]] double contentHeight();
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    // What shows over empty notes.
    [[nodiscard]] const QString& hint() const { return m_style.hint; }
    void setHint(const QString& hint);
    [[nodiscard]] const TextBodyEditorStyle& style() const { return m_style; }
    // Another theme's text and selection colours; the notes are laid out again in them.
    void setColors(std::optional<QColor> color, std::optional<QColor> selectionColor);
    std::function<void(const std::exception& error)> onRefused;
    // The platform's text keys; none: the built-in ones only.
    QtTextInput::TextKeyLookup textKeys;
    // Where cut and copy put the words and paste reads them; none: the notes
    // trade only among themselves.
    std::shared_ptr<EditorClipboardPort> clipboard;

    // TextSessionHost
    std::shared_ptr<const render::BodyLayout> layoutFor(const SlideTextEditSession& session) override;
    model::Ref<model::ResolvedBody> resolvedBodyFor(const SlideTextEditSession& session) override;
    model::Ref<model::TextBody> blankBodyFor(const SlideTextEditSession& session) override;
    std::optional<model::ViewAnchor> anchorFor(const SlideTextEditSession& session) override;
    void fitAfterEdit(SlideTextEditSession&, const model::GestureToken&) override {}
    void reportRefusal(const std::exception& error) override;
    void requestLinkFor(SlideTextEditSession&) override {}
    void closeFrom(SlideTextEditSession&, bool) override {}
    EditorClipboardPort* clipboardFor(const SlideTextEditSession&) override { return clipboard.get(); }
    // TextInputPort
    [[nodiscard]] std::shared_ptr<TextInputConnection> open(SlideTextEditSession& client, int viewId) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    [[nodiscard]] QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    class Connection;
    [[nodiscard]] model::Affine textTransform();
    void revealCaret();
    void connectInput();

    model::DocumentState& m_document;
    QString m_slideId;
    render::SlideTextLayouter& m_layouter;
    TextBodyEditorStyle m_style;
    std::unique_ptr<SlideTextEditSession> m_session;
    std::shared_ptr<TextInputConnection> m_connection;
    std::shared_ptr<const TextBoxGeometry> m_geometry;
    int64_t m_geometryRevision = -1;
    double m_geometryWidth = -1;
    double m_scale = 1;
    double m_scroll = 0;
    uint64_t m_documentListener = 0;
    // The document still calls a listener removed while it notifies (an earlier
    // listener may delete this editor mid-event), so the listener checks this first.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    NotifierListenerId m_changeListener = 0;
    QTimer m_blink;
    bool m_caretVisible = true;
    int m_clicks = 0;
    QPointF m_lastDownAt;
    int64_t m_lastDownTime = 0;
    bool m_dragging = false;
};

} // namespace pellavo::engine
