/*
 * An editable one-line field with a list of preset options, where text counts only once it is
 * committed. Typing marks the field dirty; Enter, a pick from the list or loss of focus leads to
 * commit(), which validates the trimmed text, reports a changed value through onChanged and a
 * frame later shows again what the props hold. The box owns the highlight index, and the painted
 * rows, the keyboard and the accessible row nodes all read it or pick through the box. The open
 * list is a child of the overlay host's window, so the box has to place it, watch for outside
 * presses and take it down itself. Focus stays in the line edit throughout, because losing it
 * closes the list and commits.
 */
#include "ux_kit/values/ux_combo_box.h"

#include "ox_kit/base/after_frame.h"
#include "ox_kit/base/kit_accessibility.h"
#include "ox_kit/base/context_values.h"
#include "ox_kit/base/overlay_host.h"
#include "ox_kit/icons/ox_icon.h"
#include "ox_kit/scope/component_ox_scope.h"
#include "ox_kit/theme/ox_theme_palette.h"
#include "ux_kit/buttons/ux_button.h"
#include "ux_kit/dialogs/ux_dialog.h"
#include "ux_kit/fields/ux_field_border.h"
#include "ux_kit/interactive/ux_interactive.h"
#include "ux_kit/l10n/generated/desktop_ox_localizations.h"
#include "ux_kit/popovers/ux_popover.h"
#include "ux_kit/scroll/ux_scrollbar.h"
#include "ux_kit/theme/ux_text_styles.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleWidget>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace pellavo::ux {

using namespace pellavo::ox;

namespace {

constexpr int kTextLeftCb = 8;
constexpr int kChevronWidthCb = 20;
// Side of the square shared by the check mark's slot, the warning icon and the chevron glyph.
constexpr int kGlyphCb = 16;
// Space above the first row and below the last. Painting, hit testing, the list's height and
// scrolling all count from it, so a row's top is at 4 + index * kRow in each of them.
constexpr int kListPadCb = 4;
constexpr int kListGapCb = 2;

// The rows of the open list; hovering highlights, a click picks. Never takes focus.
class ComboRows : public QWidget {
    Q_OBJECT
public:
    explicit ComboRows(UxComboBox* box) : m_box(box)
    {
        // Without tracking, moves arrive only while a button is held and hovering could not
        // highlight.
        setMouseTracking(true);
        // A press that took the focus from the input would close the list before the release could
        // pick a row.
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
    }
    // Gives the row at a height in the widget's own coordinates, or -1 in the padding and past the
    // last option; x is not looked at.
    int rowAt(QPoint p) const
    {
        const int i = (p.y() - kListPadCb) / UxComboBox::kRow;
        // The check on y is needed because integer division rounds toward zero: y = 3 gives -1 /
        // kRow = 0, which would count the top padding as row 0.
        return p.y() >= kListPadCb && i < static_cast<int>(m_box->props().options.size()) ? i : -1;
    }
    [[nodiscard]] UxComboBox* box() const { return m_box; }
    [[nodiscard]] QRect rowRect(int i) const { return {4, kListPadCb + i * UxComboBox::kRow, width() - 8, UxComboBox::kRow}; }
    std::function<void(int)> onHover;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const auto palette = OxThemePalette::of(this);
        const auto body = UxTextStyles::body(this);
        const auto& options = m_box->props().options;
        // The check mark follows the committed value and the highlight follows pointer and keys,
        // so the two can be on different rows.
        const int current = m_box->currentOptionOf(m_box->props().value);
        for (int i = 0; i < static_cast<int>(options.size()); ++i) {
            const QRectF row(4, kListPadCb + i * UxComboBox::kRow, width() - 8, UxComboBox::kRow);
            if (i == m_box->highlight()) {
                p.setPen(Qt::NoPen);
                p.setBrush(OxThemePalette::hoverOverlay(palette).toQColor());
                p.drawRoundedRect(row, 4, 4);
            }
            const QRectF slot(row.left() + 8, row.center().y() - kGlyphCb / 2.0, kGlyphCb, kGlyphCb);
            if (i == current) {
                // A rounded check mark drawn in place: the icon set has none on its own.
                QPainterPath tick;
                tick.moveTo(slot.left() + 3, slot.top() + 8.5);
                tick.lineTo(slot.left() + 6.5, slot.top() + 12);
                tick.lineTo(slot.left() + 13, slot.top() + 4.5);
                p.setPen(QPen(palette.icon.toQColor(), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                p.setBrush(Qt::NoBrush);
                p.drawPath(tick);
            }
            p.setFont(body.font);
            p.setPen(palette.foreground.toQColor());
            // The text starts 8 px after the slot and ends 8 px before the row's right edge. In
            // rows 200 px wide the slot ends at 28 and the row at 196, so the text runs from 36 to
            // 188, 152 px.
            const QRectF text(slot.right() + 8, row.top(), row.right() - 8 - slot.right() - 8, row.height());
            p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                       QFontMetricsF(body.font).elidedText(options[i], Qt::ElideRight, text.width()));
        }
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        const int i = rowAt(e->position().toPoint());
        // Over the padding the last highlight stays, so Enter still has a row to pick.
        if (i >= 0 && onHover) {
            onHover(i);
        }
    }
    // Accepting keeps the press from travelling on to the scroll area and the surface.
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }
    // The row under the release counts, not the one under the press, so dragging to another row
    // before letting go picks that one.
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        const int i = rowAt(e->position().toPoint());
        if (e->button() == Qt::LeftButton && i >= 0) {
            m_box->pick(i);
        }
    }

private:
    UxComboBox* m_box;
};

// One row of the open list as assistive technology sees it: a button named by
// its option, selected for the current one, whose press picks it. Rows are
// painted, not widgets, so each is an interface of its own under the list's.
class ComboRowAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    ComboRowAccessible(ComboRows* rows, int index) : m_rows(rows), m_index(index) {}

    bool isValid() const override
    {
        // Assistive technology can hold a node after the list has closed or the options have
        // shrunk; the guarded pointer and the index check cover both, and the other methods rely
        // on them.
        return m_rows && m_index < static_cast<int>(m_rows->box()->props().options.size());
    }
    // There is no QObject behind a painted row, so the node can't be found through one and is
    // registered by hand in the list's child().
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_rows ? m_rows->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_rows.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name && isValid() ? m_rows->box()->props().options[size_t(m_index)] : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        if (!isValid()) {
            return {};
        }
        const QRect row = m_rows->rowRect(m_index);
        // Maps through the rows widget, so the rectangle moves along when the list is scrolled.
        return {m_rows->mapToGlobal(row.topLeft()), row.size()};
    }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        const UxComboBox* box = m_rows->box();
        s.selectable = true;
        // Selected means the committed value, as the check mark does, not the highlighted row.
        s.selected = box->currentOptionOf(box->props().value) == m_index;
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override
    {
        if (name == pressAction() && isValid()) {
            // Takes the same path as a click: the list closes and the option is committed.
            m_rows->box()->pick(m_index);
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<ComboRows> m_rows;
    int m_index;
};

// The list holds one row node per option, made when first asked for.
class ComboRowsAccessible : public QAccessibleWidget {
public:
    explicit ComboRowsAccessible(ComboRows* rows) : QAccessibleWidget(rows, QAccessible::List) {}
    ~ComboRowsAccessible() override
    {
        // Registered interfaces belong to Qt's accessibility cache, not to this object, so they
        // are deleted by id.
        for (const QAccessible::Id id : m_rowIds) {
            QAccessible::deleteAccessibleInterface(id);
        }
    }

    int childCount() const override { return static_cast<int>(rows()->box()->props().options.size()); }
    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= childCount()) {
            return nullptr;
        }
        // Nodes are made in order up to the one asked for, so a position in m_rowIds is also the
        // row's index. Asking for row 2 first makes rows 0, 1 and 2.
        while (static_cast<int>(m_rowIds.size()) <= index) {
            const int next = static_cast<int>(m_rowIds.size());
            m_rowIds.push_back(QAccessible::registerAccessibleInterface(new ComboRowAccessible(rows(), next)));
        }
        return QAccessible::accessibleInterface(m_rowIds[size_t(index)]);
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        for (int i = 0; i < static_cast<int>(m_rowIds.size()); ++i) {
            if (QAccessible::accessibleInterface(m_rowIds[size_t(i)]) == child) {
                // Nodes stay registered when the options shrink; one past the new end is no longer
                // a child.
                return i < childCount() ? i : -1;
            }
        }
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        const int i = rows()->rowAt(rows()->mapFromGlobal(QPoint(x, y)));
        return i >= 0 ? child(i) : nullptr;
    }

private:
    ComboRows* rows() const { return static_cast<ComboRows*>(widget()); }

    mutable std::vector<QAccessible::Id> m_rowIds;
};

// Tells whether a key press belongs to the line edit because of its modifiers, such as Shift for
// selecting. Alt is not among them, so Alt+Down opens the list just as Down does.
bool blocked(Qt::KeyboardModifiers m)
{
    return m & (Qt::ControlModifier | Qt::MetaModifier | Qt::ShiftModifier);
}

} // namespace

// ---------------------------------------------------------------- list

UxComboList::UxComboList(UxComboBox* box, QWidget* window) : QWidget(window), m_box(box)
{
    setObjectName(QStringLiteral("UxComboBox list"));
    setFocusPolicy(Qt::NoFocus);
    m_scroll = new QScrollArea;
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The rows take the viewport's width, while the minimum height set in refresh() decides how
    // far they scroll.
    m_scroll->setWidgetResizable(true);
    m_scroll->viewport()->setAutoFillBackground(false);
    // A static initialiser runs once per process, so the factory is registered once, before the
    // first rows widget is made.
    static const bool registered = [] {
        registerKitAccessible(ComboRows::staticMetaObject,
                              [](QObject* o) { return new ComboRowsAccessible(static_cast<ComboRows*>(o)); });
        return true;
    }();
    (void)registered;
    auto* rows = new ComboRows(box);
    rows->onHover = [box](int i) {
        // Mouse moves come in a stream; only a change of row is worth a repaint.
        if (box->m_highlight != i) {
            box->m_highlight = i;
            if (box->m_list) {
                box->m_list->refresh();
            }
        }
    };
    m_rows = rows;
    // setWidget() turns on background filling for the widget it takes, so it has to be turned off
    // after this call, not before.
    m_scroll->setWidget(m_rows);
    // The scroll area fills what it holds; the rows stay clear so the surface's
    // outline shows, and scroll with the kit's bar rather than the style's.
    m_rows->setAutoFillBackground(false);
    UxScrollbar::attach(m_scroll);
    auto* surface = new UxPopoverSurface(m_scroll, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(surface);
}

QRect UxComboList::rowRect(int index) const
{
    // The origin includes the scroll offset, so the result is where the row is now and can lie
    // outside the visible part.
    const QPoint origin = m_rows->mapTo(this, QPoint(0, 0));
    return {origin.x(), origin.y() + kListPadCb + index * UxComboBox::kRow, m_rows->width(), UxComboBox::kRow};
}

// Has to follow a change of the options or of the highlight: the height sets the scroll range and
// the repaint shows the new state.
void UxComboList::refresh()
{
    const int n = static_cast<int>(m_box->props().options.size());
    m_rows->setMinimumHeight(2 * kListPadCb + n * UxComboBox::kRow);
    m_rows->update();
}

// ---------------------------------------------------------------- box

UxComboBox::UxComboBox(Props props, QWidget* parent)
    : QWidget(parent), m_props(std::move(props)), m_input(new QLineEdit(this)), m_chevron(new UxInteractive(this)),
      m_warning(new OxIcon(OxIcons::warning, kGlyphCb))
{
    setObjectName(QStringLiteral("UxComboBox"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_warning->setParent(this);
    m_warning->hide();
    // Starts without text; applyLook() finds the tooltip through the icon and fills in the
    // localized message.
    new UxTooltip(m_warning, QString());
    m_input->setObjectName(QStringLiteral("UxComboBox"));
    m_input->setFrame(false);
    m_input->setTextMargins(0, 0, 0, 0);
    m_input->setText(m_props.value);
    m_input->installEventFilter(this);
    // Focus given to the box goes to the input, whose focus events drive the box.
    setFocusProxy(m_input);
    // textEdited fires for the user's edits but not for setText(), so revert() and pick() don't
    // pass through here. A typed text that equals an option moves the highlight there; anything
    // else leaves it where it was.
    connect(m_input, &QLineEdit::textEdited, this, [this](const QString& typed) {
        m_dirty = true;
        setError(false);
        if (m_list) {
            const int i = currentOptionOf(typed);
            if (i >= 0) {
                m_highlight = i;
                m_list->refresh();
                runAfterFrame(this, [this] { scrollHighlightIntoView(); });
            }
        }
    });
    applyLook();
}

UxComboBox::~UxComboBox()
{
    // The list hangs on the window and the filter on the application, so an open list is taken
    // down here, without the look update that close() makes.
    if (m_list) {
        qApp->removeEventFilter(this);
        if (auto* host = OverlayHost::of(this)) {
            host->removeEntry(m_list);
        }
    }
}

void UxComboBox::setProps(Props props)
{
    const bool valueChanged = props.value != m_props.value;
    m_props = std::move(props);
    // An edit under way is not overwritten. If the value goes from 10 to 12 while the user has
    // typed 15, the field keeps 15, and a later revert shows 12.
    if (!m_dirty && valueChanged) {
        revert();
    }
    if (m_list) {
        m_list->refresh();
    }
    applyLook();
}

QString UxComboBox::text() const
{
    return m_input->text();
}

// Returns the first option equal to the text, or -1. Case and the text's outer spaces don't count,
// so " ten " finds "Ten"; the options themselves are not trimmed.
int UxComboBox::currentOptionOf(const QString& text) const
{
    const QString wanted = text.trimmed().toLower();
    for (int i = 0; i < static_cast<int>(m_props.options.size()); ++i) {
        if (m_props.options[i].toLower() == wanted) {
            return i;
        }
    }
    return -1;
}

QSize UxComboBox::sizeHint() const
{
    return {static_cast<int>(m_props.width), kHeight};
}

// Tries to make the typed text the value and returns false if it is refused. Forced is an explicit
// submit by Enter or a pick: a refused text stays, marked as an error. Unforced is a loss of
// focus: a refused text gives way to the old value.
bool UxComboBox::commit(const QString& typed, bool forced)
{
    const QString trimmed = typed.trimmed();
    // Passing through the field without editing neither validates nor reports.
    if (!forced && !m_dirty) {
        return true;
    }
    // Empty text is refused, and so is any text when no validator is set.
    if (!trimmed.isEmpty() && m_props.validate && m_props.validate(trimmed)) {
        setError(false);
        // Cleared before onChanged, so that a setProps() call from inside the callback can put the
        // new value into the field.
        m_dirty = false;
        if (trimmed != m_props.value && m_props.onChanged) {
            m_props.onChanged(trimmed);
        }
        // The owner has the last word. With value 10 and " 12 " typed, onChanged gets "12"; if the
        // props hold 12 by the next frame the field shows 12, otherwise it goes back to 10. Typing
        // begun in between is left alone.
        runAfterFrame(this, [this] {
            if (!m_dirty) {
                revert();
            }
        });
        return true;
    }
    if (forced) {
        setError(true);
    } else {
        revert();
    }
    return false;
}

void UxComboBox::revert()
{
    // setText() would drop the undo history and the selection even when the text is the same.
    if (m_input->text() != m_props.value) {
        m_input->setText(m_props.value);
        if (m_input->hasFocus()) {
            m_input->selectAll();
        } else {
            m_input->setCursorPosition(static_cast<int>(m_props.value.size()));
        }
    }
    m_dirty = false;
    setError(false);
}

void UxComboBox::setError(bool error)
{
    // The look depends on the error in the border, the icon and the input's width, so it is redone
    // when the flag flips.
    if (m_error != error) {
        m_error = error;
        applyLook();
    }
}

void UxComboBox::toggle()
{
    if (m_list) {
        close();
    } else {
        open();
    }
}

void UxComboBox::open()
{
    if (m_props.options.empty() || m_list) {
        return;
    }
    auto* host = OverlayHost::of(this);
    if (!host) {
        return;
    }
    // The highlight starts on the option matching the text in the field, which may not be
    // committed yet, or on none.
    m_highlight = currentOptionOf(m_input->text());
    m_list = new UxComboList(this, host->window());
    // Gives the rows their height before the list is placed and shown.
    m_list->refresh();
    host->insertEntry(m_list);
    placeList();
    m_list->show();
    m_list->raise();
    // A press anywhere else closes the list.
    qApp->installEventFilter(this);
    applyLook();
    // The scroll bar's range and the viewport's height hold only once the list has been laid out.
    runAfterFrame(this, [this] { scrollHighlightIntoView(); });
}

// Does nothing when the list is already closed, so focus loss, hiding, picking and outside presses
// can all call it without checking.
void UxComboBox::close()
{
    if (!m_list) {
        return;
    }
    qApp->removeEventFilter(this);
    if (auto* host = OverlayHost::of(this)) {
        host->removeEntry(m_list);
    }
    m_list = nullptr;
    m_highlight = -1;
    applyLook();
}

void UxComboBox::placeList()
{
    if (!m_list) {
        return;
    }
    QWidget* window = m_list->parentWidget();
    const int n = static_cast<int>(m_props.options.size());
    // A narrow field still gets a list of at least kListMinWidth, with its left edge on the
    // field's.
    const int w = std::max(static_cast<int>(m_props.width), kListMinWidth);
    // Three options ask for 8 + 3 * kRow; above kListMaxHeight the list stops growing and scrolls.
    const int h = std::min(2 * kListPadCb + n * kRow, kListMaxHeight);
    const QPoint at = mapTo(window, QPoint(0, height() + kListGapCb));
    m_list->setGeometry(at.x(), at.y(), w, h);
}

void UxComboBox::moveHighlight(int delta)
{
    // The first arrow press only opens the list, with the highlight on the current option.
    if (!m_list) {
        open();
        return;
    }
    const int n = static_cast<int>(m_props.options.size());
    if (m_highlight >= 0) {
        // Stops at the ends rather than wrapping: with five options, Down on row 4 gives 5,
        // clamped back to 4.
        m_highlight = std::clamp(m_highlight + delta, 0, n - 1);
    } else {
        // With nothing highlighted, Down enters at the first row and Up at the last.
        m_highlight = delta > 0 ? 0 : n - 1;
    }
    m_list->refresh();
    runAfterFrame(this, [this] { scrollHighlightIntoView(); });
}

// Scrolls by the least that brings the highlighted row fully into view; a row already visible
// moves nothing.
void UxComboBox::scrollHighlightIntoView()
{
    if (!m_list || m_highlight < 0) {
        return;
    }
    auto* bar = m_list->scroller()->verticalScrollBar();
    const int viewport = m_list->scroller()->viewport()->height();
    // Rows start below the list's 4 px of space.
    const int top = kListPadCb + m_highlight * kRow;
    if (top < bar->value()) {
        bar->setValue(top);
    } else if (top + kRow > bar->value() + viewport) {
        // Puts the row's lower edge on the viewport's lower edge.
        bar->setValue(std::min(bar->maximum(), top + kRow - viewport));
    }
}

void UxComboBox::pick(int index)
{
    if (index < 0 || index >= static_cast<int>(m_props.options.size())) {
        return;
    }
    m_input->setText(m_props.options[index]);
    // setText() doesn't mark the field as edited. If the validator refuses the option, this flag
    // keeps the text in place and lets Escape revert it.
    m_dirty = true;
    close();
    commit(m_input->text(), true);
    if (m_input->hasFocus()) {
        m_input->selectAll();
    }
}

void UxComboBox::onFocusChanged(bool focused)
{
    // While the list is open this object filters both the application and the input, so the same
    // focus event can come through twice; the second is dropped here.
    if (focused == m_focused) {
        return;
    }
    m_focused = focused;
    update();
    if (focused) {
        // A click that brings the focus sets the caret after FocusIn, which would undo a selection
        // made right away.
        runAfterFrame(this, [this] {
            if (m_input->hasFocus() && !m_dirty) {
                m_input->selectAll();
            }
        });
    } else {
        close();
        // Unforced, so leaving with a refused text restores the value instead of showing an error.
        commit(m_input->text(), false);
    }
}

// Serves two filters: the one on the application, present while the list is open, which looks for
// outside presses, and the one on the input, which handles keys and focus.
bool UxComboBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_input) {
        if (event->type() == QEvent::MouseButtonPress && m_list) {
            auto* w = qobject_cast<QWidget*>(watched);
            if (w && w->isWindow()) {
                // Presses are offered to the window first; the widget under the pointer decides.
                const QPoint global = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
                QWidget* under = QApplication::widgetAt(global);
                // The box counts as inside because of its chevron: closing here on its press would
                // make the toggle that follows open the list again.
                const bool inside = under && (isAncestorOf(under) || under == this || m_list->isAncestorOf(under) ||
                                              under == m_list);
                if (!inside) {
                    close();
                }
            }
        }
        return QWidget::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        // Returning false hands the key to the line edit.
        if (blocked(key->modifiers() & ~Qt::KeypadModifier)) {
            return false;
        }
        switch (key->key()) {
        case Qt::Key_Down:
            moveHighlight(1);
            return true;
        case Qt::Key_Up:
            if (m_list) {
                moveHighlight(-1);
                return true;
            }
            return false;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // A held Enter commits once; its repeats are swallowed.
            if (key->isAutoRepeat()) {
                return true;
            }
            // A highlighted row is taken before the typed text.
            if (m_list && m_highlight >= 0) {
                pick(m_highlight);
                return true;
            }
            // The input's own submit: the field keeps the focus.
            if (commit(m_input->text(), true)) {
                m_input->selectAll();
            }
            return true;
        case Qt::Key_Escape:
            // Repeats are not acted on, so holding Escape after it has closed the list doesn't
            // also throw away the edit.
            if (key->isAutoRepeat()) {
                return false;
            }
            // Escape works in steps: the first press closes the list, the next reverts the text
            // and clears the error, and one with nothing left to undo passes on to the
            // surroundings.
            if (m_list) {
                close();
                return true;
            }
            if (m_dirty || m_error) {
                revert();
                m_input->selectAll();
                return true;
            }
            return false;
        default:
            return false;
        }
    }
    case QEvent::FocusIn:
        onFocusChanged(true);
        return false;
    case QEvent::FocusOut:
        onFocusChanged(false);
        return false;
    default:
        return false;
    }
}

bool UxComboBox::event(QEvent* event)
{
    if (event->type() == ContextChangedEvent::eventType()) {
        applyLook();
    } else if (event->type() == QEvent::Hide) {
        // The list is not a child of the box, so it would stay on screen when the box is hidden.
        close();
    }
    return QWidget::event(event);
}

void UxComboBox::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    placeList();
}

void UxComboBox::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutChildren();
    placeList();
}

// Brings everything that depends on props, theme, language, error or list state up to date; it can
// be called again at any time.
void UxComboBox::applyLook()
{
    const auto palette = OxThemePalette::of(this);
    const auto texts = desktopOxLocalizationsOf(this);
    setFixedSize(static_cast<int>(m_props.width), kHeight);
    m_input->setFont(UxTextStyles::body(this).font);
    QPalette qp = m_input->palette();
    qp.setColor(QPalette::Base, Qt::transparent);
    qp.setColor(QPalette::Text, palette.foreground.toQColor());
    qp.setColor(QPalette::PlaceholderText, UxTextStyles::caption(this).color.toQColor());
    m_input->setPalette(qp);
    // The hint depends on the value, not on the text: emptying the field while a value is set
    // shows none.
    m_input->setPlaceholderText(m_props.value.isEmpty() ? m_props.hint.value_or(QString()) : QString());

    UxInteractive::Props chevron;
    chevron.onPressed = [this] { toggle(); };
    // Pressing the chevron must leave the focus in the input, whose loss would close the list.
    chevron.canRequestFocus = false;
    chevron.skipTraversal = true;
    chevron.semanticLabel = texts->comboShowList();
    chevron.paint = [this](QPainter& p, const UxInteractive& w, UxStates s) {
        p.setRenderHint(QPainter::Antialiasing);
        const auto pal = OxThemePalette::of(this);
        // Reads the list's state at paint time, so the chevron stays lit while the list is open.
        if (s.hovered || m_list) {
            // Right corners rounded to follow the field's, left corners square.
            QPainterPath shape;
            const QRectF r(w.rect());
            shape.moveTo(r.topLeft());
            shape.lineTo(r.right() - 5, r.top());
            shape.quadTo(r.topRight(), QPointF(r.right(), r.top() + 5));
            shape.lineTo(r.right(), r.bottom() - 5);
            shape.quadTo(r.bottomRight(), QPointF(r.right() - 5, r.bottom()));
            shape.lineTo(r.bottomLeft());
            shape.closeSubpath();
            p.fillPath(shape, OxThemePalette::hoverOverlay(pal).toQColor());
        }
        paintOxIcon(p, QRectF(w.width() / 2.0 - kGlyphCb / 2.0, w.height() / 2.0 - kGlyphCb / 2.0, kGlyphCb, kGlyphCb),
                    OxIcons::chevronDown, pal.icon, ComponentOxScope::of(this), w.devicePixelRatioF());
    };
    m_chevron->setProps(std::move(chevron));
    m_chevron->setAccessibleName(texts->comboShowList());

    if (auto* tip = UxTooltip::of(m_warning)) {
        tip->setMessage(texts->comboInvalidValue(), std::nullopt);
    }
    m_warning->setAccessibleName(texts->comboInvalidValue());
    m_warning->setVisible(m_error);
    setAccessibleName(m_props.semanticLabel.value_or(QString()));
    // setFixedSize() causes a resize only when the size changes, so the children are laid out here
    // too for a change of error alone.
    layoutChildren();
    update();
}

// Shares out the width from the right. At 120 px the chevron starts at 100 and the input runs from
// 8 to 98; with an error the icon takes 82 to 98 and the input ends at 80.
void UxComboBox::layoutChildren()
{
    const int h = height();
    m_chevron->setGeometry(width() - kChevronWidthCb, 0, kChevronWidthCb, h);
    int right = width() - kChevronWidthCb - 2;
    if (m_error) {
        m_warning->setGeometry(right - kGlyphCb, (h - kGlyphCb) / 2, kGlyphCb, kGlyphCb);
        right -= kGlyphCb + 2;
    }
    m_input->setGeometry(kTextLeftCb, 2, std::max(0, right - kTextLeftCb), h - 4);
}

void UxComboBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto palette = OxThemePalette::of(this);
    const auto [width, border] = uxFieldBorder(palette, m_error, m_focused);
    p.setBrush(palette.surface.toQColor());
    p.setPen(QPen(border.toQColor(), width));
    // A stroke is centred on its path, so the rectangle shrinks by half the pen width to keep the
    // border inside the widget; a 2 px pen moves each side in by 1 px.
    p.drawRoundedRect(QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2), 6, 6);
}

} // namespace pellavo::ux

#include "ux_combo_box.moc"
