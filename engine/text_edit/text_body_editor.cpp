/*
 * Shows a slide's notes in a widget and passes key, input-method and mouse events to one text
 * session, for which the widget is both host and input port. Painting, caret scrolling, height
 * queries and the session's requests for a layout go through layout(), which caches its result by
 * document revision and width and sets the scale as it works. textTransform() combines that scale
 * with the scroll offset, so it is right only after layout() has run for the current state.
 * Gaining focus attaches the session to the platform's input and losing it releases it. A document
 * event that may alter the notes drops the layout, and a change in the session scrolls to the
 * caret and repaints.
 */
#include "engine/text_edit/text_body_editor.h"

#include "engine/text_edit/qt_text_input.h"
#include "engine/text_edit/text_edit_overlay.h"
#include "model/document/document_state.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/objects/placeholder.h"
#include "model/objects/slide_object.h"
#include "model/resolve/resolved_body.h"
#include "model/resolve/resolver.h"
#include "model/style/color.h"
#include "model/text/text_body.h"
#include "render/backends/draw_list_painter.h"
#include "render/canvas/canvas.h"
#include "render/drawlist/draw_text.h"
#include "render/text/body_layout.h"
#include "render/text/slide_text_layouter.h"
#include "render/text/text_layout_context.h"

#include <QFocusEvent>
#include <QGuiApplication>
#include <QInputMethod>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>

namespace pellavo::engine {

using namespace model;

namespace {

// Whether the notes the editor shows may look otherwise after the event: a save,
// or a change that touches only objects on slides (typing in a text box, a move),
// leaves them alone; anything else (the slide itself, its layout, a theme, a
// reset) may not.
bool mayChangeNotes(const DocumentEvent& event)
{
    if (event.kind == DocumentEventKind::saved) // the baseline moves, the document stays
        return false;
    // Without a list of operations nothing can be ruled out, so the notes count as changed.
    if (!event.change)
        return true;
    for (const EntityOp& op : event.change->ops()) {
        // An insertion has no before and a removal no after, so only the sides present are tested,
        // and at least one must be. An operation that turned an object into something else, or has
        // neither side, counts as a possible change to the notes.
        const bool object = (op.before || op.after) && (!op.before || entityCast<SlideObject>(op.before))
            && (!op.after || entityCast<SlideObject>(op.after));
        if (!object)
            return true;
    }
    return false;
}

} // namespace

// The connection is shared, so it can outlive the editor; the QPointer then reads null and
// current() turns false. Once closed it stays closed.
class SlideTextBodyEditor::Connection final : public TextInputConnection {
public:
    explicit Connection(SlideTextBodyEditor& editor) : m_editor(&editor) {}
    [[nodiscard]] bool current() const override { return !m_closed && m_editor && m_editor->hasFocus(); }
    void show() override {}
    void close() override { m_closed = true; }
    void setEditingState(const TextEditingState&) override
    {
        // The state passed in is not used: the input method is told to ask again, and
        // inputMethodQuery() answers from the session itself.
        if (current())
            QGuiApplication::inputMethod()->update(Qt::ImQueryInput);
    }
    void setEditableSizeAndTransform(const QSizeF&, const std::array<double, 16>&) override {}
    void setCaretRect(const QRectF&) override
    {
        // Here too the rectangle passed in is dropped, as inputMethodQuery() works it out from the
        // layout.
        if (current())
            QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle);
    }
    void setComposingRect(const QRectF&) override {}

private:
    QPointer<SlideTextBodyEditor> m_editor;
    bool m_closed = false;
};

SlideTextBodyEditor::SlideTextBodyEditor(DocumentState& document, const QString& slideId,
                                         render::SlideTextLayouter& layouter, TextBodyEditorStyle style,
                                         QWidget* parent)
    : QWidget(parent), m_document(document), m_slideId(slideId), m_layouter(layouter), m_style(std::move(style))
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setCursor(Qt::IBeamCursor);
    // The session gets this half-built widget as its host. m_session is still null until the
    // constructor returns, and layout() answers such an early call with nothing.
    m_session = std::make_unique<SlideTextEditSession>(document, *this, SlideNotesTarget{slideId});
    m_session->setSelection(0, 0);
    // The lambda holds its own reference to the flag, so the check reads no member of an editor
    // already deleted.
    m_documentListener = document.addListener([this, alive = m_alive](const DocumentEvent& event) {
        if (!*alive)
            return;
        if (!mayChangeNotes(event)) {
            // What was laid out stays the notes of the document (a layout is dropped at
            // every event that may change them): a keystroke in a box on the slide
            // lays out and repaints no notes.
            if (m_geometry)
                m_geometryRevision = m_document.revision();
            return;
        }
        // Dropped before the session refreshes, so that a layout requested during the refresh is
        // made from the document as it now stands.
        m_geometry.reset();
        m_session->refreshFromDocument();
        update();
    });
    m_changeListener = m_session->changes().addListener([this] {
        // Typing or moving the caret shows it at once and restarts the timer, which gives it a
        // full interval before it next goes dark. Without focus the timer stays off.
        if (hasFocus()) {
            m_caretVisible = true;
            m_blink.start();
        }
        revealCaret();
        update();
    });
    m_blink.setInterval(530);
    connect(&m_blink, &QTimer::timeout, this, [this] {
        // The caret stays lit while text is being composed.
        m_caretVisible = m_session->composing() ? true : !m_caretVisible;
        update();
    });
}

SlideTextBodyEditor::~SlideTextBodyEditor()
{
    *m_alive = false;
    m_blink.stop();
    m_document.removeListener(m_documentListener);
    // Removed before the session closes, so a change announced while closing no longer scrolls or
    // repaints a widget being destroyed.
    m_session->changes().removeListener(m_changeListener);
    m_session->close();
}

double SlideTextBodyEditor::scale()
{
    (void)layout();
    // The scale is a by-product of layout(), hence the call above. If nothing can be laid out,
    // this is the last scale found, 1 at first.
    return m_scale;
}

std::shared_ptr<const TextBoxGeometry> SlideTextBodyEditor::layout()
{
    const double width = this->width();
    if (!(width > 0) || !m_session)
        return nullptr;
    // The colour is not part of this key, so setColors() has to drop the layout itself.
    if (m_geometry && m_geometryRevision == m_document.revision() && m_geometryWidth == width)
        return m_geometry;
    const Presentation& presentation = m_document.current();
    Resolver resolver(presentation);
    const Ref<TextBody> source = m_session->currentBody();
    Ref<ResolvedBody> resolved = resolver.resolutionForSlide(m_slideId).resolveTextBody(source, TextStyleRole::notes);
    // The scale below reads the first paragraph, so there must be one.
    if (!resolved || resolved->paragraphs.empty())
        return nullptr;
    // The changes below go to a copy and leave the resolver's result as it was.
    auto body = std::make_shared<ResolvedBody>(*resolved);
    body->props = ResolvedBodyProps{};
    body->props.anchor = TextAnchor::top;
    body->props.insetLeft = body->props.insetTop = body->props.insetRight = body->props.insetBottom = 0;
    body->props.wrap = true;
    if (m_style.color) {
        // The mask keeps the red, green and blue bytes; the alpha is passed separately as a
        // fraction.
        const auto color = FixedColor::make(m_style.color->rgb() & 0xFFFFFF, m_style.color->alphaF());
        for (auto& paragraph : body->paragraphs)
            paragraph = paragraph->withColor(color);
    }
    // Sizes are in hundredths of a point, and the paragraph's end properties stand for its size.
    // With 1200 stored and a host size of 14, first is 12 and the scale 14 / 12, about 1.17; an
    // editor 350 pixels wide is then laid out at a width of 300, so lines break where they will
    // after scaling.
    const double first = body->paragraphs.front()->endProps->size / 100.0;
    m_scale = first > 0 ? m_style.fontSize / first : 1;
    const auto slide = presentation[m_slideId];
    const render::TextLayoutContext context = render::TextLayoutContext::forContainer(presentation, slide.get());
    auto geometry = std::make_shared<TextBoxGeometry>();
    geometry->body = body;
    geometry->layout = m_layouter.layoutBody(*body, width / m_scale, 0, context);
    geometry->box = Box{0, 0, width / m_scale, geometry->layout->contentHeight()};
    geometry->context = context;
    m_geometry = geometry;
    m_geometryRevision = m_document.revision();
    m_geometryWidth = width;
    return m_geometry;
}

double SlideTextBodyEditor::contentHeight()
{
    const auto geometry = layout();
    // In pixels. With no layout the height of about one line stands in: 16.8 at size 14.
    return geometry ? geometry->layout->contentHeight() * m_scale : m_style.fontSize * 1.2;
}

QSize SlideTextBodyEditor::sizeHint() const
{
    return {320, heightForWidth(320)};
}

int SlideTextBodyEditor::heightForWidth(int) const
{
    // A height query may have to lay the notes out, which fills the cache, hence the cast.
    auto* self = const_cast<SlideTextBodyEditor*>(this);
    return int(std::ceil(self->contentHeight()));
}

Affine SlideTextBodyEditor::textTransform()
{
    // Layout points to widget pixels: with a scale of 2 and a scroll of 30, a point at y 50 lands
    // at 2 * 50 - 30 = 70.
    return Affine{m_scale, 0, 0, m_scale, 0, -m_scroll};
}

void SlideTextBodyEditor::revealCaret()
{
    const auto geometry = layout();
    if (!geometry || height() <= 0)
        return;
    const Box box = geometry->layout->caretBox(m_session->extent(), m_session->upstream());
    const double top = box.y * m_scale;
    const double bottom = (box.y + box.height) * m_scale;
    if (top < m_scroll)
        m_scroll = top;
    // Tested after the top, so a caret taller than the editor shows its lower end. In a view 100
    // high at scroll 0, a caret from 130 to 150 moves the scroll to 50.
    if (bottom > m_scroll + height())
        m_scroll = bottom - height();
    // Also pulls the scroll back when the text has become shorter.
    m_scroll = std::clamp(m_scroll, 0.0, std::max(0.0, contentHeight() - height()));
}

std::shared_ptr<const render::BodyLayout> SlideTextBodyEditor::layoutFor(const SlideTextEditSession&)
{
    const auto geometry = layout();
    return geometry ? geometry->layout : nullptr;
}

Ref<ResolvedBody> SlideTextBodyEditor::resolvedBodyFor(const SlideTextEditSession&)
{
    const auto geometry = layout();
    return geometry ? geometry->body : nullptr;
}

Ref<TextBody> SlideTextBodyEditor::blankBodyFor(const SlideTextEditSession&)
{
    return TextBody::empty();
}

std::optional<ViewAnchor> SlideTextBodyEditor::anchorFor(const SlideTextEditSession&)
{
    return ViewAnchor{m_slideId, {}};
}

void SlideTextBodyEditor::reportRefusal(const std::exception& error)
{
    if (onRefused)
        onRefused(error);
}

std::shared_ptr<TextInputConnection> SlideTextBodyEditor::open(SlideTextEditSession&, int)
{
    // Each opening gets a new connection, since a closed one cannot be used again.
    m_connection = std::make_shared<Connection>(*this);
    return m_connection;
}

void SlideTextBodyEditor::connectInput()
{
    if (!hasFocus() || m_session->closed())
        return;
    m_session->attach(*this, 1);
    m_caretVisible = true;
    m_blink.start();
}

void SlideTextBodyEditor::setColors(std::optional<QColor> color, std::optional<QColor> selectionColor)
{
    if (color == m_style.color && selectionColor == m_style.selectionColor)
        return;
    m_style.color = color;
    m_style.selectionColor = selectionColor;
    m_geometry.reset(); // its runs carry the old colour
    update();
}

void SlideTextBodyEditor::setHint(const QString& hint)
{
    if (hint == m_style.hint)
        return;
    m_style.hint = hint;
    // The hint is no part of the layout, so a repaint is enough.
    update();
}

void SlideTextBodyEditor::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto geometry = layout();
    // Drawn before the check for a layout, so the hint shows even when there is none.
    if (m_session->currentBody()->isBlank() && !m_style.hint.isEmpty()) {
        QColor hint = m_style.color.value_or(palette().color(QPalette::Text));
        hint.setAlphaF(hint.alphaF() * 0.5);
        painter.setPen(hint);
        QFont font = painter.font();
        font.setPixelSize(qRound(m_style.fontSize)); // the size the notes are scaled to
        painter.setFont(font);
        const QString elided = QFontMetrics(font).elidedText(m_style.hint, Qt::ElideRight, width());
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignTop, elided);
    }
    if (!geometry)
        return;
    // Taken after layout() above, which may just have changed the scale.
    const Affine t = textTransform();
    if (const auto text = m_layouter.drawText(*geometry->layout, std::nullopt, t)) {
        render::Canvas canvas(painter);
        render::DrawListPainter().paintOp(canvas, text, 1);
    }
    // Painted after the text, so that the caret and the selection lie over it.
    TextEditOverlayPainter overlay;
    overlay.geometry = [geometry] { return geometry; };
    overlay.transform = [t] { return std::optional(t); };
    overlay.session = m_session.get();
    overlay.caretVisible = m_caretVisible;
    overlay.focused = hasFocus();
    if (m_style.selectionColor) {
        QColor fill = *m_style.selectionColor;
        if (!overlay.focused)
            fill.setAlphaF(fill.alphaF() * 0.6);
        overlay.selectionColor = fill;
    }
    overlay.paint(painter, size());
}

void SlideTextBodyEditor::resizeEvent(QResizeEvent*)
{
    m_geometry.reset();
    // Lays the notes out at the new width and brings the scroll back into range, since other line
    // breaks change the height.
    revealCaret();
}

void SlideTextBodyEditor::focusInEvent(QFocusEvent*)
{
    connectInput();
    update();
}

void SlideTextBodyEditor::focusOutEvent(QFocusEvent*)
{
    m_blink.stop();
    m_session->releaseInput();
    // Leaves the caret lit, whichever half of the blink the timer stopped in.
    m_caretVisible = true;
    update();
}

void SlideTextBodyEditor::keyPressEvent(QKeyEvent* event)
{
    if (QtTextInput::handleKey(*m_session, *event, textKeys)) {
        event->accept();
        return;
    }
    // The base class ignores a key it does not use, so the parent widget can still act on it.
    QWidget::keyPressEvent(event);
}

void SlideTextBodyEditor::inputMethodEvent(QInputMethodEvent* event)
{
    QtTextInput::handleInputMethod(*m_session, *event);
    event->accept();
}

QVariant SlideTextBodyEditor::inputMethodQuery(Qt::InputMethodQuery query) const
{
    auto* self = const_cast<SlideTextBodyEditor*>(this);
    QRectF caret;
    if (const auto geometry = self->layout()) {
        const Box box = geometry->layout->caretBox(m_session->extent(), m_session->upstream());
        const Affine t = self->textTransform();
        // The transform only scales and shifts, so the edges can be mapped one by one. The
        // rectangle is one pixel wide, centred on the caret; without a layout it stays empty.
        caret = QRectF(box.x * t.a + t.tx - 0.5, box.y * t.d + t.ty, 1, box.height * t.d);
    }
    return QtTextInput::query(query, m_session->editingState(), caret);
}

void SlideTextBodyEditor::mousePressEvent(QMouseEvent* event)
{
    // buttons() holds every button that is down, so a left press while another is held is ignored
    // too.
    if (event->buttons() != Qt::LeftButton)
        return;
    // Qt's milliseconds become microseconds.
    const int64_t now = int64_t(event->timestamp()) * 1000;
    // Needs the previous press, so its place and time are overwritten only afterwards.
    m_clicks = QtTextInput::nextClickCount(m_clicks, m_lastDownAt, m_lastDownTime, event->position(), now);
    m_lastDownAt = event->position();
    m_lastDownTime = now;
    // Focus comes before the press is handled: in an active window focusInEvent() runs within this
    // call and connects the input first.
    if (!hasFocus())
        setFocus(Qt::MouseFocusReason);
    const auto inverse = textTransform().invert();
    if (!inverse)
        return;
    // From pixels back to layout points: with a scale of 2 and a scroll of 30, a press at (40, 70)
    // becomes (20, 50).
    const Vec2 p = inverse->apply(Vec2{event->position().x(), event->position().y()});
    m_dragging = true;
    // Shift counts on a single click only; on further clicks of a series it is passed as false.
    m_session->pressAt(p.x, p.y, m_clicks, m_clicks == 1 && (event->modifiers() & Qt::ShiftModifier));
}

void SlideTextBodyEditor::mouseMoveEvent(QMouseEvent* event)
{
    const auto inverse = textTransform().invert();
    // Moves count only after a press that reached the session.
    if (!m_dragging || !inverse)
        return;
    const Vec2 p = inverse->apply(Vec2{event->position().x(), event->position().y()});
    m_session->dragTo(p.x, p.y);
}

void SlideTextBodyEditor::mouseReleaseEvent(QMouseEvent*)
{
    m_dragging = false;
}

void SlideTextBodyEditor::wheelEvent(QWheelEvent* event)
{
    // The wheel reports eighths of a degree, so a usual notch of 120 scrolls 15 pixels. The upper
    // limit is 0 when the text fits.
    const double target =
        std::clamp(m_scroll - event->angleDelta().y() / 8.0, 0.0, std::max(0.0, contentHeight() - height()));
    if (target == m_scroll) {
        event->ignore(); // nothing to scroll: the enclosing panel may
        return;
    }
    m_scroll = target;
    event->accept();
    update();
}

} // namespace pellavo::engine
