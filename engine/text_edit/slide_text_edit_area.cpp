/*
 * Lays text editing over the slide canvas: the canvas and an overlay for caret and selection marks
 * fill this widget, which holds the keyboard focus while text is edited. An event filter sees the
 * canvas's events first and decides whether a press belongs to the open text, ends it or opens
 * another. Keys and input-method events go to the session through QtTextInput, and a Connection
 * takes the session's values and has the platform query them again. Focus sets the order: gaining
 * it attaches the input, losing it releases the input but leaves the session open, and the canvas
 * gaining it closes the session, with exceptions for presses.
 */
#include "engine/text_edit/slide_text_edit_area.h"

#include "engine/editor/editor_controller.h"
#include "ox_kit/base/modifier_keys.h"
#include "engine/editor/scene/editor_scene.h"
#include "engine/editor/scene_object.h"
#include "engine/text_edit/qt_text_input.h"
#include "engine/text_edit/text_edit_overlay.h"
#include "model/objects/placeholder.h"
#include "model/objects/shape_object.h"
#include "model/resolve/resolved_object.h"
#include "model/text/text_body.h"
#include "render/frames/frame_clock.h"
#include "render/text/body_layout.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QInputMethod>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <map>

namespace pellavo::engine {

using namespace model;

namespace {

// The caret toggles once per interval, so a full on and off cycle takes 1060 ms.
constexpr int kBlinkMs = 530;

// A key that types a character: not a control character, nor one of the private
// characters some platforms give function keys; no shortcut modifier held.
bool typesCharacter(const QKeyEvent& event)
{
    if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString text = event.text();
    if (text.isEmpty())
        return false;
    // Decoded to code points, so a character beyond 16 bits is judged whole and not by its first
    // surrogate.
    const char32_t first = text.toUcs4().value(0);
    return first > 31 && !(first >= 127 && first <= 159) && !(first >= 0xF700 && first <= 0xF7FF);
}

// The edited text for assistive technology: its plain text, selection and caret,
// set-selection, and text set by selecting all and typing it.
class TextAccessible final : public QAccessibleWidget,
                             public QAccessibleTextInterface,
                             public QAccessibleEditableTextInterface {
public:
    // Holds the area and not a session: the calls look up the one open at that moment, so this
    // object can outlive a session and answers with empty text and zero offsets when none is open.
    explicit TextAccessible(SlideTextEditArea* area) : QAccessibleWidget(area, QAccessible::EditableText), m_area(area)
    {
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // With several base classes, the interfaces sit at different addresses inside the object;
        // the cast picks the right one before it is turned into a void pointer.
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        if (type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    [[nodiscard]] QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.editable = true;
        state.multiLine = true;
        state.focused = m_area->hasFocus();
        return state;
    }
    [[nodiscard]] QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value)
            return session() ? session()->plainText() : QString();
        return QAccessibleWidget::text(kind);
    }

    // QAccessibleTextInterface
    void selection(int index, int* start, int* end) const override
    {
        *start = *end = 0;
        // There is at most one selection, so index 0 is the one known. The base may lie behind the
        // extent: base 7 and extent 3 are reported as 3 and 7.
        if (index == 0 && session()) {
            *start = std::min(session()->base(), session()->extent());
            *end = std::max(session()->base(), session()->extent());
        }
    }
    [[nodiscard]] int selectionCount() const override
    {
        return session() && session()->base() != session()->extent() ? 1 : 0;
    }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int) override
    {
        if (session())
            session()->select(session()->extent(), session()->extent());
    }
    void setSelection(int, int start, int end) override
    {
        if (session())
            session()->select(start, end);
    }
    [[nodiscard]] int cursorPosition() const override { return session() ? session()->extent() : 0; }
    void setCursorPosition(int position) override { setSelection(0, position, position); }
    [[nodiscard]] QString text(int start, int end) const override
    {
        return session() ? session()->plainText().mid(start, end - start) : QString();
    }
    [[nodiscard]] int characterCount() const override { return session() ? int(session()->plainText().size()) : 0; }
    [[nodiscard]] QRect characterRect(int) const override { return {}; }
    [[nodiscard]] int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    [[nodiscard]] QString attributes(int offset, int* start, int* end) const override
    {
        *start = *end = offset;
        return {};
    }

    // QAccessibleEditableTextInterface
    void deleteText(int start, int end) override { replaceText(start, end, QString()); }
    void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }
    void replaceText(int start, int end, const QString& text) override
    {
        if (!session())
            return;
        // The shared path of the three editing calls: insertText arrives with an empty range at
        // its offset, deleteText with an empty string, which takes the deleteTo branch. The
        // selection set here is what the edit then works on.
        session()->select(start, end);
        if (text.isEmpty())
            session()->deleteTo(start);
        else
            session()->insertText(text);
    }

private:
    [[nodiscard]] SlideTextEditSession* session() const
    {
        // m_area turns null when the widget is destroyed, and a session that is closed but still
        // the current value counts as none. The pointer returned is borrowed: the shared one held
        // here ends with this call, so fetch it again and do not store it.
        const auto current = m_area ? m_area->text().session().value() : nullptr;
        return current && !current->closed() ? current.get() : nullptr;
    }
    QPointer<SlideTextEditArea> m_area;
};

QAccessibleInterface* textAccessibleFactory(const QString&, QObject* object)
{
    if (auto* area = dynamic_cast<SlideTextEditArea*>(object))
        return new TextAccessible(area);
    // Null lets Qt go on to the other installed factories.
    return nullptr;
}

} // namespace

// Paints the marks of the open session over the canvas; never takes the pointer.
class SlideTextEditArea::Overlay final : public QWidget {
public:
    explicit Overlay(SlideTextEditArea& area) : QWidget(&area), m_area(area)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

    // What the open session's marks cover now, in view pixels.
    [[nodiscard]] QRect marksNow() const
    {
        const auto session = m_area.m_text.session().value();
        return session ? painterOf(*session).bounds() : QRect();
    }
    // The marks' pixels as last painted and as they stand now repaint.
    void updateMarks()
    {
        const QRect now = marksNow();
        update(m_painted | now);
        // Grows until the next paint, because several updates can come before it: if the caret was
        // painted at A and moves to B and then C, the region must still cover A, or its old pixels
        // would stay.
        m_painted |= now;
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const auto session = m_area.m_text.session().value();
        // Reset before the early return, so that after a paint without a session no old marks are
        // counted as being on the screen.
        m_painted = QRect();
        if (!session)
            return;
        const TextEditOverlayPainter painter = painterOf(*session);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        painter.paint(p, size());
        m_painted = painter.bounds();
    }

private:
    // Built anew for each use from the area's present state, so marksNow and paintEvent measure
    // and paint by the same rules. The painter borrows the session and the area, and must not be
    // kept beyond the caller.
    [[nodiscard]] TextEditOverlayPainter painterOf(SlideTextEditSession& session) const
    {
        TextEditOverlayPainter painter;
        painter.geometry = [this] { return m_area.m_text.boxGeometry(); };
        painter.transform = [this] { return m_area.m_text.textTransform(); };
        painter.session = &session;
        painter.caretVisible = m_area.m_caretVisible;
        painter.focused = m_area.hasFocus();
        painter.debugCarets = m_area.m_caretProbe;
        return painter;
    }

    SlideTextEditArea& m_area;
    QRect m_painted; // what the last paint covered
};

// The platform connection of a session: current while the area has the text focus
// and the session is the one it serves; the input method asks the area.
class SlideTextEditArea::Connection final : public TextInputConnection {
public:
    Connection(SlideTextEditArea& area, SlideTextEditSession& session)
        : m_area(&area), m_session(&session), m_clientId(++nextClientId)
    {
        // Ids start at 1 and are not reused, so a late request with an old id finds no entry
        // instead of another session. The destructor removes the entry, which keeps the raw
        // pointers in the map valid.
        clients()[m_clientId] = this;
    }
    ~Connection() override { clients().erase(m_clientId); }
    [[nodiscard]] int clientId() const { return m_clientId; }
    // Live connections by client id.
    static std::map<int, Connection*>& clients()
    {
        static std::map<int, Connection*> open;
        return open;
    }
    static inline int nextClientId = 0;
    // A plain pointer that does not keep the session alive. Check current() before using it: that
    // compares the address with the area's open session without touching the object.
    [[nodiscard]] SlideTextEditSession* session() const { return m_session; }
    [[nodiscard]] bool current() const override
    {
        // Losing the focus makes the connection not current without closing it, and it is current
        // again when the focus returns; m_closed, once set, is final.
        return !m_closed && m_area && m_area->hasFocus() && m_area->m_text.session().value().get() == m_session;
    }
    void show() override {}
    void close() override { m_closed = true; }
    void setEditingState(const TextEditingState& state) override
    {
        this->state = state;
        update(Qt::ImSurroundingText | Qt::ImCursorPosition | Qt::ImAnchorPosition);
    }
    void setEditableSizeAndTransform(const QSizeF&, const std::array<double, 16>& matrix) override
    {
        // The 4x4 matrix is stored column by column, and the entries a flat transform needs are
        // picked out. A zoom of 2 moved by (30, 40) has 2 at indexes 0 and 5, 30 at 12 and 40 at
        // 13.
        const QTransform moved(matrix[0], matrix[1], matrix[4], matrix[5], matrix[12], matrix[13]);
        if (moved == transform)
            return;
        transform = moved;
        // A zoom or scroll moves the caret on the screen without moving it in the text:
        // the input method's candidates must follow it there.
        update(Qt::ImCursorRectangle);
    }
    void setCaretRect(const QRectF& rect) override
    {
        caret = rect;
        update(Qt::ImCursorRectangle);
    }
    void setComposingRect(const QRectF&) override {}

    TextEditingState state;
    QTransform transform;
    QRectF caret;

private:
    void update(Qt::InputMethodQueries queries) const
    {
        // The input method object is shared by the whole application, so a connection that has
        // lost the focus must not make it query again on behalf of another widget.
        if (current())
            QGuiApplication::inputMethod()->update(queries);
    }
    QPointer<SlideTextEditArea> m_area;
    SlideTextEditSession* m_session;
    int m_clientId;
    bool m_closed = false;
};

SlideTextEditArea::SlideTextEditArea(EditorAreaRequest request, QWidget* parent, QtTextInput::TextKeyLookup textKeys)
    : QWidget(parent), m_request(request), m_textKeys(std::move(textKeys)), m_text(SlideTextEditing::of(*request.controller)),
      m_typing([this](bool run) {
          if (run) {
              // The clock restarts with the timer, so the microseconds given to tick count from
              // the start of this run of typing.
              m_framesSince.start();
              m_frames.start();
          } else {
              m_frames.stop();
          }
      })
{
    setFocusPolicy(Qt::ClickFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    // A function static runs its initializer once, so further areas do not install the factory
    // again.
    static const bool factory = (QAccessible::installFactory(&textAccessibleFactory), true);
    (void)factory;
    m_canvas = new SlideEditorArea(request, this);
    m_overlay = new Overlay(*this);
    m_canvas->installEventFilter(this);
    m_text.inputPort = this;
    m_text.attachArea(*this);
    m_sessionListener = m_text.session().addListener([this] { onSession(); });
    m_frames.setInterval(16);
    // A frame for each refresh, which paints only what has changed since the last.
    connect(&m_frames, &QTimer::timeout, this, [this] {
        render::FrameClock::shared().requestFrame();
        m_typing.tick(m_framesSince.nsecsElapsed() / 1000);
    });
    m_blink.setInterval(kBlinkMs);
    connect(&m_blink, &QTimer::timeout, this, [this] {
        const auto session = m_text.session().value();
        // During a composition the caret stays lit instead of toggling.
        m_caretVisible = session && session->composing() ? true : !m_caretVisible;
        m_overlay->updateMarks();
    });
    // Picks up a session that was already open before this area was built.
    onSession();
}

SlideTextEditArea::~SlideTextEditArea()
{
    m_blink.stop();
    m_frames.stop();
    // The listeners capture this, so they have to go before the area does. The session is held
    // weakly and may already be gone, in which case there is nothing to remove.
    if (const auto session = m_listened.lock())
        session->changes().removeListener(m_changeListener);
    m_text.session().removeListener(m_sessionListener);
    m_text.detachArea(*this);
    // Another area on the same text editing object may have put itself here since; its port must
    // stay.
    if (m_text.inputPort == this)
        m_text.inputPort = nullptr;
}

void SlideTextEditArea::onSession()
{
    const auto session = m_text.session().value();
    // Moves the change listener from the old session to the new one. The comparison keeps a
    // repeated call for the same session from adding a second listener, and the weak reference
    // leaves the session's lifetime to others.
    if (const auto old = m_listened.lock(); old != session) {
        if (old)
            old->changes().removeListener(m_changeListener);
        m_listened = session;
        // Input the session took before this point becomes the baseline and does not count as
        // fresh typing.
        m_seenInput = session ? session->inputSum() : -1;
        if (session)
            m_changeListener = session->changes().addListener([this] {
                if (hasFocus())
                    restartBlink();
                // A change that leaves the input sum as it was, repaints the marks but does not
                // start the frame timer.
                if (const auto current = m_listened.lock(); current && current->inputSum() != m_seenInput) {
                    m_seenInput = current->inputSum();
                    m_typing.bump();
                }
                m_overlay->updateMarks();
            });
    }
    if (!session) {
        m_blink.stop();
        m_typing.stop();
        // If the session ends in the middle of a drag, the remaining moves and the release must go
        // to the canvas again.
        m_textPointer = false;
    }
    m_overlay->updateMarks();
}

void SlideTextEditArea::restartBlink()
{
    // Lit first, then a full interval: keys that come faster than the blink keep the caret visible
    // throughout.
    m_caretVisible = true;
    m_blink.start();
}

void SlideTextEditArea::focusText()
{
    if (!hasFocus())
        setFocus(Qt::OtherFocusReason);
    // Queued so that it runs after the event in progress, when focus changes around a press have
    // settled. It also covers an area that already had the focus and so gets no focusInEvent.
    // connectInput checks session and focus again, because both may have changed by then.
    QMetaObject::invokeMethod(this, [this] { connectInput(); }, Qt::QueuedConnection);
}

void SlideTextEditArea::focusCanvas()
{
    // The event filter sees this as a focus change not made by the mouse, so an open text is
    // closed by it.
    m_canvas->setFocus(Qt::OtherFocusReason);
}

QPointF SlideTextEditArea::globalOrigin() const
{
    return mapToGlobal(QPointF(0, 0));
}

void SlideTextEditArea::geometryChanged()
{
    m_overlay->updateMarks();
}

std::shared_ptr<TextInputConnection> SlideTextEditArea::open(SlideTextEditSession& client, int)
{
    m_connection = std::make_shared<Connection>(*this, client);
    return m_connection;
}

std::optional<int> SlideTextEditArea::clientId() const
{
    return m_connection ? std::optional<int>(m_connection->clientId()) : std::nullopt;
}

bool SlideTextEditArea::requestToolbar(int clientId)
{
    const auto& open = Connection::clients();
    const auto it = open.find(clientId);
    // The map spans all areas, so an id opened by another one is answered too. An unknown id or a
    // connection that is not current is turned down before its session pointer is used.
    if (it == open.end() || !it->second->current())
        return false;
    it->second->session()->onToolbarRequest();
    return true;
}

void SlideTextEditArea::setCaretProbe(std::optional<std::vector<int>> offsets)
{
    m_caretProbe = std::move(offsets);
    m_overlay->updateMarks();
}

QWidget* SlideTextEditArea::overlay() const
{
    return m_overlay;
}

void SlideTextEditArea::connectInput()
{
    const auto session = m_text.session().value();
    // Called directly on focus and also from the queue, so it has to bear a session that has ended
    // or a focus that has moved on; it then does nothing.
    if (!session || session->closed() || !hasFocus())
        return;
    session->attach(*this, 0);
    m_text.pushGeometry();
    restartBlink();
}

void SlideTextEditArea::resizeEvent(QResizeEvent*)
{
    // Canvas, overlay and this widget share one origin and size. The event filter relies on it
    // when it takes canvas positions as view positions, as do the marks drawn on the overlay.
    m_canvas->setGeometry(rect());
    m_overlay->setGeometry(rect());
    m_overlay->raise();
}

void SlideTextEditArea::focusInEvent(QFocusEvent*)
{
    connectInput();
    m_caretVisible = true;
    m_overlay->updateMarks();
}

void SlideTextEditArea::focusOutEvent(QFocusEvent*)
{
    m_blink.stop();
    // The session gives up the input but stays open, so the focus can go elsewhere and come back
    // to the same text. Closing is left to the event filter, when the canvas gains the focus.
    if (const auto session = m_text.session().value())
        session->releaseInput();
    m_caretVisible = true;
    m_overlay->updateMarks();
}

void SlideTextEditArea::keyPressEvent(QKeyEvent* event)
{
    const auto session = m_text.session().value();
    // An open session has the first claim. A key it does not use skips typeIntoSelection and goes
    // to QWidget, which ignores it so that the parent can have it.
    if (session && QtTextInput::handleKey(*session, *event, m_textKeys)) {
        event->accept();
        return;
    }
    if (!session && typeIntoSelection(*event)) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Opens the text of the one selected object and passes it the same key, so the character that
// started the editing is not lost. False leaves the key to the caller.
bool SlideTextEditArea::typeIntoSelection(const QKeyEvent& event)
{
    if (!typesCharacter(event))
        return false;
    EditorController& controller = m_text.controller();
    const QStringList& ids = controller.selection().value().ids;
    if (ids.size() != 1 || !(controller.toolSpec().value() == EditorToolSpec{}))
        return false;
    // Only shapes hold text of their own; a locked or hidden one does not open.
    if (!m_text.editObject(ids.front()))
        return false;
    const auto session = m_text.session().value();
    if (!session)
        return false;
    // The caret goes behind the existing text, so typing adds to it: for "Title" it is set to 5.
    const int end = int(session->plainText().size());
    session->select(end, end);
    return QtTextInput::handleKey(*session, event, m_textKeys);
}

// A space is typed on release and not on press, since a held space may be meant for the canvas.
// m_spaceTap stays set while the press can still turn out to be a tap. Nothing is consumed here,
// and the event goes on to the canvas in any case.
void SlideTextEditArea::watchSpace(const QEvent& event)
{
    const auto typeSpace = [this] {
        // Cleared first: when the next key has already brought the space out, its later release
        // must not type another.
        m_spaceTap = false;
        const QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        (void)typeIntoSelection(space);
    };
    switch (event.type()) {
    case QEvent::KeyPress: {
        const auto& key = static_cast<const QKeyEvent&>(event);
        if (key.key() == Qt::Key_Space && key.text() == QStringLiteral(" ")) {
            // Repeats mean the key is being held, so it is no longer a tap.
            if (key.isAutoRepeat())
                m_spaceTap = false;
            else if (!m_text.session().value() && typesCharacter(key))
                m_spaceTap = true;
        } else if (m_spaceTap) {
            // A fast typist's next key comes while the space is still down.
            if (typesCharacter(key))
                typeSpace();
            else
                m_spaceTap = false;
        }
        break;
    }
    case QEvent::KeyRelease: {
        const auto& key = static_cast<const QKeyEvent&>(event);
        // Auto-repeat sends releases too; the space counts when the key really comes up.
        if (key.key() == Qt::Key_Space && !key.isAutoRepeat() && m_spaceTap)
            typeSpace();
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
    case QEvent::Wheel:
    // A press, touch, wheel turn or loss of focus while the space is down shows that it was held
    // for something else. A mere mouse move does not cancel it.
    case QEvent::FocusOut: m_spaceTap = false; break;
    default: break;
    }
}

bool SlideTextEditArea::focusNextPrevChild(bool next)
{
    // With false, Qt passes Tab and Shift+Tab on to keyPressEvent, where they can change list
    // levels instead of moving the focus.
    if (m_text.session().value())
        return false;
    return QWidget::focusNextPrevChild(next);
}

void SlideTextEditArea::inputMethodEvent(QInputMethodEvent* event)
{
    if (const auto session = m_text.session().value())
        QtTextInput::handleInputMethod(*session, *event);
    event->accept();
}

QVariant SlideTextEditArea::inputMethodQuery(Qt::InputMethodQuery query) const
{
    const auto session = m_text.session().value();
    if (!session || !m_connection)
        return QWidget::inputMethodQuery(query);
    // The transform leads from the text box to the screen, and Qt wants widget coordinates. A
    // caret at x 10 under a zoom of 2 and an offset of 300 is at 320 on the screen; with the
    // area's left edge at 250, the answer is 70.
    const QRectF caret = m_connection->transform.mapRect(m_connection->caret).translated(-globalOrigin());
    return QtTextInput::query(query, session->editingState(), caret);
}

std::optional<QPointF> SlideTextEditArea::textPoint(QPointF view)
{
    const auto transform = m_text.textTransform();
    // Without a transform, or with one that cannot be inverted, there is no text position, and the
    // press is left to the canvas.
    const auto inverse = transform ? transform->invert() : std::nullopt;
    if (!inverse)
        return std::nullopt;
    const Vec2 p = inverse->apply(Vec2{view.x(), view.y()});
    return QPointF(p.x, p.y);
}

bool SlideTextEditArea::takesText(QPointF at)
{
    // Only the plain select tool types; the ruler band and the selection's handles
    // stay the canvas's even over the edited box.
    EditorController& controller = m_text.controller();
    if (controller.toolSpec().value() != EditorToolSpec{})
        return false;
    if (controller.viewOptions().value().rulers && (at.x() < 20 || at.y() < 20))
        return false;
    const auto frame = controller.selectionFrame();
    return !frame || !frame->handleAt(controller.viewport(), PointerKind::mouse, at.x(), at.y(), 8);
}

bool SlideTextEditArea::insideEdited(QPointF view, QPointF text, const TextBoxGeometry& geometry)
{
    // A cell takes presses over its box, a shape over its whole frame (its insets too).
    if (m_text.cellTarget()) {
        // The text coordinates start at the layout's corner, so its width and height are the
        // limits.
        return text.x() >= 0 && text.y() >= 0 && text.x() <= geometry.layout->width() &&
               text.y() <= geometry.layout->height();
    }
    EditorController& controller = m_text.controller();
    const auto id = m_text.targetId();
    const auto scene = controller.scene();
    const auto object = id && scene ? scene->objectFor(*id) : nullptr;
    if (!object)
        return false;
    const ObjectFrame& frame = object->frame();
    // The press is taken from view to slide and then back into the shape's own box, so a turned
    // shape is tested against its own edges and not its upright bounds.
    const auto inverse = object->boxToSlide().invert();
    if (!inverse)
        return false;
    const Vec2 local = inverse->apply(controller.viewport().toSlide(view.x(), view.y()));
    return local.x >= 0 && local.y >= 0 && local.x <= frame.width && local.y <= frame.height;
}

// True means the press belongs to the text and the canvas does not see it. The steps depend on
// their order: the deferred focus decision is claimed first, then the click is counted, then the
// open text is tried, and only after it is ended are a double click and an empty placeholder
// considered.
bool SlideTextEditArea::onCanvasPress(const QMouseEvent& event)
{
    const QPointF at = event.position();
    const int64_t now = int64_t(event.timestamp()) * 1000;
    m_areaTarget.reset();
    // Qt gives the canvas the focus before it hands over the press: a press that
    // lands in the edited text keeps it open, any other ends it as a focus would.
    const bool focusedByThis = std::exchange(m_focusByPress, false);
    const auto endText = [&] {
        if (focusedByThis && m_text.session().value())
            m_text.close();
    };
    // buttons() holds all buttons that are down, so a left press while the right one is held also
    // counts as another button.
    if (event.buttons() != Qt::LeftButton) {
        // Another button goes to the canvas, and the next primary press counts anew.
        m_clicks = 0;
        endText();
        return false;
    }
    m_clicks = QtTextInput::nextClickCount(m_clicks, m_lastDownAt, m_lastDownTime, at, now);
    m_lastDownAt = at;
    m_lastDownTime = now;
    EditorController& controller = m_text.controller();
    const InputProfile profile = m_request.config.profile.value_or(InputProfile::macOS());
    const InputModifiers held = InputModifiers::read(profile, event.modifiers());
    // A Control click that the profile treats as a secondary press is left to the canvas and does
    // not move the caret.
    const bool secondary = profile.controlClick && ox::OxModifierKeys::of(event.modifiers()).control;
    const auto session = m_text.session().value();
    const auto geometry = session ? m_text.boxGeometry() : nullptr;
    if (session && geometry && !secondary && takesText(at)) {
        if (const auto point = textPoint(at)) {
            if (insideEdited(at, *point, *geometry)) {
                focusText();
                if (m_clicks == 1 && held.primary) {
                    // A primary-modifier click on linked text follows the link; the
                    // owner of onOpenLink decides what may open.
                    const int offset = geometry->layout->positionAt(point->x(), point->y()).offset;
                    const Ref<TextBody> body = session->currentBody();
                    auto link = body->linkAt(offset);
                    // positionAt gives a caret offset, which can lie behind the character that was
                    // clicked. For a link over characters 4 to 7, a press on the right half of the
                    // last one can give 8, and the look at 7 finds the link.
                    if (!link && offset > 0)
                        link = body->linkAt(offset - 1);
                    if (link) {
                        if (m_text.onOpenLink)
                            m_text.onOpenLink(*link);
                        // Consumed even when no handler is set, so the caret stays where it was.
                        return true;
                    }
                }
                // From here until the release, the event filter turns mouse moves into a selection
                // drag.
                m_textPointer = true;
                // Shift counts on a single click alone; the second and third press of a series
                // disregard it.
                session->pressAt(point->x(), point->y(), m_clicks,
                                 m_clicks == 1 && (event.modifiers() & Qt::ShiftModifier));
                return true;
            }
        }
    }
    endText();
    // Read after endText, so a press that has just closed the text counts as one with no text
    // open.
    const bool open = m_text.session().value() != nullptr;
    const auto hit = controller.hitAt(PointerKind::mouse, at.x(), at.y());
    if (m_clicks == 2 && hit) {
        // The second press of a double click opens the text at once; the canvas's
        // own double tap later only finds it open.
        const Vec2 slide = controller.viewport().toSlide(at.x(), at.y());
        const auto object = controller.scene()->objectFor(hit->id);
        // A double click on a group is left to the canvas.
        if (object && object->object()->type() != ObjectType::group) {
            controller.select({hit->id}, controller.scopeId());
            controller.activate(hit->id, slide);
            // The canvas takes the focus for this press after us; the text gets it back.
            m_openedByPress = m_text.session().value() != nullptr;
        }
        // The canvas still gets the press and takes the focus with it, which is what
        // m_openedByPress prepares for.
        return false;
    }
    // A plain click on the selected empty placeholder of a text role starts typing
    // once it is released where it went down.
    if (m_clicks == 1 && !open && !ox::OxModifierKeys::of(event.modifiers()).any() && hit &&
        controller.toolSpec().value() == EditorToolSpec{} &&
        controller.selection().value().ids == QStringList{hit->id}) {
        const auto object = controller.scene()->objectFor(hit->id);
        const auto shape = object ? entityCast<ShapeObject>(object->object()) : nullptr;
        const auto& placeholder = shape ? shape->base().placeholder : std::nullopt;
        const bool textRole = placeholder && (placeholder->role == PlaceholderRole::title ||
                                              placeholder->role == PlaceholderRole::centeredTitle ||
                                              placeholder->role == PlaceholderRole::subtitle ||
                                              placeholder->role == PlaceholderRole::body ||
                                              placeholder->role == PlaceholderRole::object);
        // A text role implies a shape and so a non-null object. The target is just noted here, so
        // the canvas can still start a drag with the same press; the release decides.
        if (textRole && !object->locked() && object->resolved()->emptyPlaceholder) {
            m_areaTarget = hit->id;
            m_areaDownAt = at;
            m_areaMoved = false;
        }
    }
    return false;
}

// Returning true hides an event from the canvas, which happens for presses, moves and releases
// that belong to the text. The rest is watched here and passes on.
bool SlideTextEditArea::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_canvas)
        return QWidget::eventFilter(watched, event);
    watchSpace(*event);
    switch (event->type()) {
    case QEvent::FocusIn:
        // The canvas taking the focus ends the text, except for the press that has
        // just opened it and a press that lands in the text (the press decides).
        if (m_text.session().value()) {
            const bool byMouse = static_cast<const QFocusEvent&>(*event).reason() == Qt::MouseFocusReason;
            // The flag is taken whatever the reason for the focus. The text gets the focus back
            // from the queue, after the canvas has dealt with the press, provided the session is
            // still open.
            if (std::exchange(m_openedByPress, false) && byMouse) {
                QMetaObject::invokeMethod(this, [this] {
                    if (m_text.session().value())
                        focusText();
                }, Qt::QueuedConnection);
            } else if (byMouse) {
                // The press that follows decides; one that never comes ends the text.
                m_focusByPress = true;
                // Runs once the event in progress is done. If onCanvasPress has come first, it has
                // taken m_focusByPress and this does nothing.
                QMetaObject::invokeMethod(this, [this] {
                    if (std::exchange(m_focusByPress, false) && m_text.session().value())
                        m_text.close();
                }, Qt::QueuedConnection);
            } else {
                m_text.close();
            }
        }
        // A leftover flag would spare a later session from being ended by an unrelated press.
        m_openedByPress = false;
        break;
    case QEvent::MouseButtonPress:
    // Qt delivers the second press of a double click as its own event type; both kinds go through
    // the same click count.
    case QEvent::MouseButtonDblClick:
        return onCanvasPress(static_cast<const QMouseEvent&>(*event));
    case QEvent::MouseMove: {
        const auto& mouse = static_cast<const QMouseEvent&>(*event);
        if (m_areaTarget) {
            const QPointF d = mouse.position() - m_areaDownAt;
            // Squared distance against 9, so more than 3 pixels: a shift of (2, 2) gives 8 and is
            // still a click, (3, 1) gives 10 and is a drag. Moving back does not undo it.
            m_areaMoved = m_areaMoved || d.x() * d.x() + d.y() * d.y() > 9;
        }
        if (m_textPointer) {
            if (const auto session = m_text.session().value())
                if (const auto point = textPoint(mouse.position()))
                    session->dragTo(point->x(), point->y());
            // The canvas must not see the moves of a press it was not given.
            return true;
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        const auto& mouse = static_cast<const QMouseEvent&>(*event);
        if (m_areaTarget && !m_areaMoved && !m_text.session().value()) {
            EditorController& controller = m_text.controller();
            const QPointF at = mouse.position();
            const QString id = *m_areaTarget;
            // Cleared before editObject opens a session, with the id copied out for use below.
            m_areaTarget.reset();
            // Hit again at the release point: the text opens only if the same object is still the
            // one found there.
            const auto hit = controller.hitAt(PointerKind::mouse, at.x(), at.y());
            if (hit && hit->id == id)
                m_text.editObject(id, controller.viewport().toSlide(at.x(), at.y()));
        }
        // Also drops a target that was dragged or overtaken by an open session, so it cannot apply
        // to a later release.
        m_areaTarget.reset();
        if (m_textPointer) {
            m_textPointer = false;
            return true;
        }
        break;
    }
    default: break;
    }
    return false;
}

} // namespace pellavo::engine
