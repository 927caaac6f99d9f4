/*
 * Shows a scrollable grid that keeps widgets just for the cells in view, plus a cell being edited,
 * and reuses them as the view moves. The controller holds the selection and the edit; a change
 * there notifies the table, which rebuilds the cells whose state differs and lays out again when
 * the edit moved. Input flows the other way: presses and keys change the controller first, then
 * report an activation to the owner. Four clipped regions hold pinned and scrolled headers and
 * cells, and the viewport paints grid lines and cell texts in one pass. Scroll ranges must be
 * updated before the header and cells are laid out, as both read the scroll bars. The text editor
 * reports its end to the controller once, whichever of key or focus loss comes first.
 */
#include "ux_kit/grid/ux_data_table.h"

#include "ox_kit/base/after_frame.h"
#include "ox_kit/base/kit_accessibility.h"
#include "ox_kit/base/context_values.h"
#include "ox_kit/base/kit_clock.h"
#include "ox_kit/base/kit_input.h"
#include "ox_kit/base/modifier_keys.h"
#include "ox_kit/theme/ox_theme_palette.h"
#include "ux_kit/dialogs/ux_dialog.h"
#include "ux_kit/interactive/ux_interactive.h"
#include "ux_kit/l10n/generated/desktop_ox_localizations.h"
#include "ux_kit/scroll/ux_scrollbar.h"
#include "ux_kit/theme/ux_text_styles.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QGuiApplication>
#include <QInputMethod>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace pellavo::ux {

QString UxCellPosition::toString() const
{
    return QStringLiteral("UxCellPosition(%1, %2)").arg(row).arg(column);
}

// The enum's numeric value indexes the array, so the names must stand in declaration order and a
// new enumerator needs its entry here.
QString toString(UxCellActivation activation)
{
    static const char* const names[] = {"click", "doubleClick", "enter", "f2", "space"};
    return QStringLiteral("UxCellActivation.") + QLatin1String(names[static_cast<int>(activation)]);
}

// Indexed by the enum's value like the activation names above, so the order must follow the
// declaration.
QString toString(UxCellExit exit)
{
    static const char* const names[] = {"commit", "cancel", "next", "previous"};
    return QStringLiteral("UxCellExit.") + QLatin1String(names[static_cast<int>(exit)]);
}

// ---- controller ----

UxDataTableController::~UxDataTableController()
{
    // Clears the table's pointer back to this controller, so that the table's later detach()
    // doesn't call removeListener() on a destroyed object. A table that has moved on to another
    // controller is left alone.
    if (m_table && m_table->m_controller == this) {
        m_table->m_controller = nullptr;
    }
    dispose();
}

// Listeners hear of it only when the position really changes, but the reveal runs either way:
// selecting the selected cell again still scrolls it back into view. The edit, if there is one, is
// not touched.
void UxDataTableController::select(std::optional<UxCellPosition> position, bool reveal)
{
    if (position != m_selected) {
        m_selected = position;
        notifyListeners();
    }
    if (reveal && position && m_table) {
        m_table->revealCell(*position);
    }
}

// Selection and edit move to the same cell before one notification, so listeners don't see an edit
// outside the selection. The reveal comes after it, when the table has already taken in the new
// state. A repeated call for the cell being edited does nothing.
void UxDataTableController::beginEdit(UxCellPosition position)
{
    if (m_selected == position && m_editing == position) {
        return;
    }
    m_selected = position;
    m_editing = position;
    notifyListeners();
    if (m_table) {
        m_table->revealCell(position);
    }
}

// Ends the edit in a fixed order: clear it, choose the new selection, notify, reveal, and hand the
// focus back last, once the rebuild has dropped the editor. Without an edit it returns silently,
// so a second call is harmless.
void UxDataTableController::endEdit(UxCellExit exit)
{
    if (!m_editing) {
        return;
    }
    // Copied out because the reset on the next line empties the optional, and the neighbour is
    // computed from this position.
    const UxCellPosition edited = *m_editing;
    m_editing.reset();
    std::optional<UxCellPosition> target;
    // Commit and cancel leave the selection where it is. Next and previous move it before the
    // notification, so the end of the edit and the new selection arrive together. At the last or
    // first cell there is no target and the selection stays.
    if ((exit == UxCellExit::next || exit == UxCellExit::previous) && m_table) {
        target = exit == UxCellExit::next ? m_table->nextCell(edited) : m_table->previousCell(edited);
        if (target) {
            m_selected = target;
        }
    }
    notifyListeners();
    if (target && m_table) {
        m_table->revealCell(*target);
    }
    if (m_table) {
        m_table->takeFocusBack();
    }
}

// Positions past the new end are dropped, not moved to the nearest cell: with 5 rows left, a
// selection in row 5 is cleared and one in row 4 stays. Both are settled before the single
// notification.
void UxDataTableController::clampTo(int rowCount, int columnCount)
{
    const auto outside = [&](const std::optional<UxCellPosition>& p) {
        return p && (p->row >= rowCount || p->column >= columnCount);
    };
    const bool s = outside(m_selected);
    const bool e = outside(m_editing);
    if (!s && !e) {
        return;
    }
    if (s) {
        m_selected.reset();
    }
    if (e) {
        m_editing.reset();
    }
    notifyListeners();
}

// ---- cells, header and handles ----

struct UxDataTable::Look {
    // Filled by refreshLook() and read while painting, so cells and headers don't look up the
    // theme on each repaint.
    ox::OxThemePalette palette;
    UxTextStyle body;
    UxTextStyle header;
};

namespace {

// In high contrast the frame has the foreground colour whether or not the table is focused;
// otherwise the accent tells a focused table from an unfocused one.
ox::OxColor selectedBorderColor(const ox::OxThemePalette& palette, bool focused)
{
    if (palette.highContrast) {
        return palette.foreground;
    }
    return focused ? palette.accent : palette.border;
}

// A header title of up to `maxLines` lines, each cut with an ellipsis.
void paintText(QPainter& p, const QRectF& box, const QString& text, const UxTextStyle& style, int maxLines)
{
    p.setFont(style.font);
    p.setPen(style.color.toQColor());
    const QFontMetricsF fm(style.font);
    QTextLayout layout(text, style.font);
    layout.beginLayout();
    std::vector<std::pair<int, int>> lines;
    // Stops at maxLines or when the text is used up, so an empty or short title gives fewer lines.
    while (static_cast<int>(lines.size()) < maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        line.setLineWidth(box.width());
        lines.emplace_back(line.textStart(), line.textLength());
    }
    layout.endLayout();
    const double lh = fm.height();
    // Centres the block of lines vertically: in a box 40 high, two lines of 16 start (40 - 32) / 2
    // = 4 below the top.
    double y = box.top() + (box.height() - lh * static_cast<double>(lines.size())) / 2;
    for (size_t i = 0; i < lines.size(); ++i) {
        // The last line takes the whole rest of the text, not just its own share, so that the
        // elision below shows an ellipsis when something was cut. Earlier lines take the range the
        // layout gave them.
        QString part = text.mid(lines[i].first, i + 1 == lines.size() ? -1 : lines[i].second).trimmed();
        part = fm.elidedText(part, Qt::ElideRight, box.width());
        p.drawText(QRectF(box.left(), y, box.width(), lh), int(Qt::AlignLeft | Qt::AlignVCenter), part);
        y += lh;
    }
}

// The selected cell's border lies in front of its content, an editor included.
class SelectionFrame : public QWidget {
public:
    SelectionFrame(const UxDataTable* table, QWidget* parent) : QWidget(parent), m_table(table) {}
    // Set by frameCell() from the table's focus state before the frame is repainted.
    bool focused = false;

protected:
    void paintEvent(QPaintEvent*) override
    {
        const ox::OxThemePalette& palette = m_table->look().palette;
        QPainter p(this);
        const UxBorder border = uxBorderAll(selectedBorderColor(palette, focused), 2);
        p.setPen(QPen(border.color.toQColor(), border.width));
        p.setBrush(Qt::NoBrush);
        // The pen is centred on the rectangle's edge, so the inset of one pixel keeps the 2 px
        // stroke within the widget.
        p.drawRect(QRectF(1, 1, width() - 3, height() - 3));
    }

private:
    const UxDataTable* m_table;
};

// The drag strip at a header's trailing edge. It keeps no width itself: it passes the start, each
// horizontal movement and the end to the table, which owns the widths.
class ResizeHandle : public QWidget {
    Q_OBJECT
public:
    ResizeHandle(UxDataTable* table, int column, QWidget* parent) : QWidget(parent), m_table(table), m_column(column)
    {
        setCursor(Qt::SplitHCursor);
        setAttribute(Qt::WA_Hover, true);
        setFocusPolicy(Qt::NoFocus);
    }
    int column() const { return m_column; }
    UxDataTable* table() const { return m_table; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // Draws nothing at rest. The drag is tested as well because the pointer can leave the
        // narrow strip while the button is held.
        if (!underMouse() && !m_dragging) {
            return;
        }
        const ox::OxThemePalette palette = ox::OxThemePalette::of(this, false);
        QPainter p(this);
        p.fillRect(QRectF(width() - 2, 0, 2, height()),
                   (palette.highContrast ? palette.foreground : palette.accent).toQColor());
    }
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton) {
            return;
        }
        m_dragging = true;
        // Global coordinates, because the handle itself moves with the column edge during the drag
        // and local ones would shift under a resting pointer.
        m_lastX = event->globalPosition().x();
        // Must come before the first resizeMoved(), which ignores a column that has not been
        // started.
        m_table->resizeStarted(m_column);
        update();
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (!m_dragging) {
            return;
        }
        const double x = event->globalPosition().x();
        // The distance since the last event, not since the press; the table adds these up.
        const double dx = x - m_lastX;
        m_lastX = x;
        m_table->resizeMoved(m_column, dx);
    }
    void mouseReleaseEvent(QMouseEvent*) override
    {
        if (!m_dragging) {
            return;
        }
        m_dragging = false;
        m_table->resizeEnded(m_column);
        update();
    }

private:
    UxDataTable* m_table;
    int m_column;
    bool m_dragging = false;
    double m_lastX = 0;
};

// One column title with its resize handle as a child. layoutHeader() creates it, gives it its
// title and places it.
class HeaderCell : public QWidget {
    Q_OBJECT
public:
    HeaderCell(UxDataTable* table, int column, QWidget* parent) : QWidget(parent), m_table(table)
    {
        // Deleted with this cell as its child. The column index given here stays fixed, which
        // holds because layoutHeader() keeps header cells by index and removes them from the end.
        handle = new ResizeHandle(table, column, this);
        setFocusPolicy(Qt::NoFocus);
    }
    QString title;
    ResizeHandle* handle;
    UxDataTable* table() const { return m_table; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const auto& look = m_table->look();
        QPainter p(this);
        // Leaves the last pixel at the right and the bottom to the grid lines that paintGrid()
        // draws.
        const QRectF area(0, 0, width() - 1, height() - 1);
        p.fillRect(area, look.palette.surface.toQColor());
        paintText(p, area.adjusted(8, 0, -8, 0), title, look.header, 2);
    }
    void resizeEvent(QResizeEvent*) override
    {
        handle->setGeometry(width() - UxDataTable::kHandleWidth, 0, UxDataTable::kHandleWidth, height());
    }
    // Over the header no row is hovered. The pointer's position is still handed on, because
    // layoutCells() works out the hovered row from it after scrolling.
    void enterEvent(QEnterEvent* event) override { m_table->setHoveredRow(std::nullopt, event->globalPosition()); }
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }  // header taps do nothing

private:
    UxDataTable* m_table;
};

} // namespace

// ---- cells ----

UxDataTableCell::UxDataTableCell(UxDataTable* table, QWidget* parent) : QWidget(parent), m_table(table)
{
    // The focus stays on the table itself: its keys are handled only while it, and not a child, is
    // the focus widget.
    setFocusPolicy(Qt::NoFocus);
    // The table paints every cell with one painter (see paintGrid): a widget per cell
    // painting on its own costs a painter each, which a page of 240 cells feels.
    setAttribute(Qt::WA_NoSystemBackground);
}

void UxDataTableCell::placeContent()
{
    // One pixel short on both axes, so that content doesn't cover the grid lines. The lower bound
    // keeps a cell of zero size from giving a negative rectangle.
    const QRect inner(0, 0, std::max(0, width() - 1), std::max(0, height() - 1));
    for (QObject* child : children()) {
        if (auto* w = qobject_cast<QWidget*>(child)) {
            w->setGeometry(inner);  // the content, and the selection frame when it rides here
        }
    }
}

// Called by paintGrid() with the viewport's painter, and with the box in viewport coordinates. The
// order matters: the pinned background first, then the hover fill, then the text on top of both.
void UxDataTableCell::paintIn(QPainter& p, const QRectF& box, const ox::OxThemePalette& palette,
                              const UxTextStyle& body)
{
    // The cell's area leaves its last pixel at the right and the bottom to the grid lines.
    const QRectF area(box.left(), box.top(), box.width() - 1, box.height() - 1);
    if (pinned) {
        p.fillRect(area, palette.surface.toQColor());
    }
    if (state.rowHovered) {
        p.fillRect(area, ox::OxThemePalette::hoverOverlay(palette).toQColor());
    }
    // A cell with a content widget draws no text of its own, since the widget shows itself above
    // this painting.
    if (!content && !text.isEmpty()) {
        paintCellText(p, area.adjusted(8, 0, -8, 0), body);
    }
}

void UxDataTableCell::paintCellText(QPainter& p, const QRectF& box, const UxTextStyle& style)
{
    // Shaped once per text: repaints for hover, focus or scrolling reuse the glyphs.
    if (m_shapedText != text || m_shapedFont != style.font) {
        m_shaped.setText(text);
        // Plain text is forced because QStaticText would otherwise guess the format, and a value
        // that looks like markup would be drawn as rich text.
        m_shaped.setTextFormat(Qt::PlainText);
        m_shaped.prepare(QTransform(), style.font);
        m_shapedText = text;
        m_shapedFont = style.font;
    }
    p.setFont(style.font);
    p.setPen(style.color.toQColor());
    const QSizeF size = m_shaped.size();
    // A text that is too wide can't use the prepared glyphs, as they cover its full length, so the
    // shortened text is drawn afresh with the cell's alignment.
    if (size.width() > box.width()) {
        const QFontMetricsF fm(style.font);
        p.drawText(box, int(alignment), fm.elidedText(text, Qt::ElideRight, box.width()));
        return;
    }
    // The static text has to be positioned by hand. In a box from 8 to 108, a text 40 wide starts
    // at 68 when right aligned, at 38 when centred and at 8 otherwise.
    const double x = (alignment & Qt::AlignRight)     ? box.right() - size.width()
                     : (alignment & Qt::AlignHCenter) ? box.center().x() - size.width() / 2
                                                      : box.left();
    p.drawStaticText(QPointF(x, box.top() + (box.height() - size.height()) / 2), m_shaped);
}

void UxDataTableCell::resizeEvent(QResizeEvent*)
{
    placeContent();
}

void UxDataTableCell::enterEvent(QEnterEvent* event)
{
    m_table->setHoveredRow(position.row, event->globalPosition());
}

void UxDataTableCell::mousePressEvent(QMouseEvent* event)
{
    m_table->cellPressed(position, event);
}

// Qt sends the release to the widget that took the press, so this position names the pressed cell,
// which need not be the one under the pointer now.
void UxDataTableCell::mouseReleaseEvent(QMouseEvent* event)
{
    m_table->cellReleased(position, event);
}

// Qt sends this event in place of the second press. It is treated as an ordinary press, so that
// the following release completes a second tap; cellReleased() decides whether that makes a double
// click.
void UxDataTableCell::mouseDoubleClickEvent(QMouseEvent* event)
{
    m_table->cellPressed(position, event);
}

namespace {

// A cell as assistive technology sees it: its text, selected while it is the
// selected cell, and a press that selects and activates it as a click does.
class CellAccessible : public QAccessibleWidget {
public:
    explicit CellAccessible(UxDataTableCell* cell) : QAccessibleWidget(cell, QAccessible::Cell) {}

    QString text(QAccessible::Text t) const override
    {
        auto* cell = static_cast<UxDataTableCell*>(widget());
        if (t == QAccessible::Name) {
            // For a cell showing a widget the name is the widget's own accessible name, as the
            // cell's text is not what is drawn then.
            return cell->content ? cell->content->accessibleName() : cell->text;
        }
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        auto* cell = static_cast<UxDataTableCell*>(widget());
        s.selectable = true;
        s.selected = cell->state.selected;
        return s;
    }
    QAccessibleInterface* parent() const override
    {
        // Skips the region widget between the cell and the table, to match the children that
        // TableAccessible lists.
        return QAccessible::queryAccessibleInterface(static_cast<UxDataTableCell*>(widget())->table());
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override
    {
        auto* cell = static_cast<UxDataTableCell*>(widget());
        if (name != pressAction()) {
            return;
        }
        // Selection comes before activation, in the same order as for a mouse click, so the
        // owner's callback already finds the cell selected.
        if (auto* c = cell->table()->props().controller) {
            c->select(cell->position);
        }
        cell->table()->activate(cell->position, UxCellActivation::click);
    }
};

// A node whose parent is the table, wherever its widget sits among the regions.
class TableChildAccessible : public QAccessibleWidget {
public:
    TableChildAccessible(QWidget* w, QAccessible::Role role, UxDataTable* table) : QAccessibleWidget(w, role), m_table(table) {}
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_table.data()); }

private:
    // Becomes null when the table is destroyed, so that parent() then asks for the interface of a
    // null object instead of a dangling one.
    QPointer<UxDataTable> m_table;
};

// A column header: its title, its own content left out.
class HeaderAccessible : public TableChildAccessible {
public:
    HeaderAccessible(HeaderCell* cell, UxDataTable* table) : TableChildAccessible(cell, QAccessible::ColumnHeader, table) {}
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name ? static_cast<HeaderCell*>(widget())->title : QAccessibleWidget::text(t);
    }
    // The handle inside the header is reported as a child of the table, next to the header;
    // listing it here too would show it twice in the tree.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
};

// A resize handle is adjustable: its value is the column's width, and increase and
// decrease step it by 16 as the keyboard does.
class HandleAccessible : public TableChildAccessible, public QAccessibleValueInterface {
public:
    HandleAccessible(ResizeHandle* handle, UxDataTable* table) : TableChildAccessible(handle, QAccessible::Slider, table) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value) {
            return QString::number(rounded());
        }
        return QAccessibleWidget::text(t);
    }
    // The cast to the value interface has to be explicit: it is the second base class, at another
    // address than the first, and the void pointer returned loses the type.
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface) {
            return static_cast<QAccessibleValueInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }
    QVariant currentValue() const override { return rounded(); }
    void setCurrentValue(const QVariant&) override {}  // only steps change it
    // Both limits fall back to 0 when the handle's index no longer has a column.
    QVariant maximumValue() const override { return column() ? column()->maxWidth : 0.0; }
    QVariant minimumValue() const override { return column() ? column()->minWidth : 0.0; }
    QVariant minimumStepSize() const override { return double(UxDataTable::kResizeStep); }
    QStringList actionNames() const override { return {increaseAction(), decreaseAction()}; }
    // Describes each action by the width it would lead to: from 120, increase gives 136, or 130 if
    // that is the column's maximum.
    QString localizedActionDescription(const QString& name) const override
    {
        const UxDataColumn* c = column();
        if (!c) {
            return {};
        }
        const double r = rounded();
        const double next = name == increaseAction() ? std::min(r + UxDataTable::kResizeStep, c->maxWidth)
                                                     : std::max(r - UxDataTable::kResizeStep, c->minWidth);
        return QString::number(next);
    }
    void doAction(const QString& name) override
    {
        if (!table() || !column()) {
            return;
        }
        if (name == increaseAction()) {
            table()->stepColumnWidth(index(), 1);
        } else if (name == decreaseAction()) {
            table()->stepColumnWidth(index(), -1);
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    UxDataTable* table() const { return static_cast<ResizeHandle*>(widget())->table(); }
    int index() const { return static_cast<ResizeHandle*>(widget())->column(); }
    // Null while the index lies beyond the table's current columns; the callers test for it, since
    // the interface can outlive a change of the columns.
    const UxDataColumn* column() const
    {
        const auto& columns = table()->props().columns;
        return index() < static_cast<int>(columns.size()) ? &columns[size_t(index())] : nullptr;
    }
    // Rounded to whole pixels, as in the handle's accessible description, while a drag can pass
    // through fractional widths.
    double rounded() const { return column() ? std::round(table()->effectiveWidth(index())) : 0.0; }
};

// The table is one container whose children are named outright, so assistive
// technology meets headers and cells directly, not the regions that hold them.
class TableAccessible : public QAccessibleWidget {
public:
    explicit TableAccessible(UxDataTable* table) : QAccessibleWidget(table, QAccessible::Table) {}
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name ? table()->props().semanticLabel : QAccessibleWidget::text(t);
    }
    int childCount() const override { return static_cast<int>(table()->semanticChildren().size()); }
    // The list is collected anew on each call, so an index is good only until the next layout adds
    // or removes cells.
    QAccessibleInterface* child(int index) const override
    {
        const auto children = table()->semanticChildren();
        return index >= 0 && index < static_cast<int>(children.size())
                   ? QAccessible::queryAccessibleInterface(children[size_t(index)])
                   : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (!child) {
            return -1;
        }
        const auto children = table()->semanticChildren();
        // Compares the underlying widgets, not the interface pointers.
        const auto it = std::find(children.begin(), children.end(), child->object());
        return it == children.end() ? -1 : static_cast<int>(it - children.begin());
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        // Works in screen coordinates, as the accessibility call passes them; hidden headers and
        // cells are already left out of the list.
        for (QWidget* w : table()->semanticChildren()) {
            if (QRect(w->mapToGlobal(QPoint(0, 0)), w->size()).contains(x, y)) {
                // A handle lies over its header's edge: the later, smaller one wins.
                QAccessibleInterface* found = QAccessible::queryAccessibleInterface(w);
                // The list has a header before its handle, so the loop meets the header first and
                // has to look for the handle within it.
                if (auto* handle = w->findChild<ResizeHandle*>()) {
                    if (QRect(handle->mapToGlobal(QPoint(0, 0)), handle->size()).contains(x, y)) {
                        found = QAccessible::queryAccessibleInterface(handle);
                    }
                }
                return found;
            }
        }
        return nullptr;
    }

private:
    UxDataTable* table() const { return static_cast<UxDataTable*>(widget()); }
};

void registerCellAccessible()
{
    // A function-local static runs the registration once, on the first table built, and later
    // tables skip it. The casts in the factories rely on each being registered for its own class's
    // meta object.
    static const bool once = [] {
        ox::registerKitAccessible(UxDataTableCell::staticMetaObject,
                                  [](QObject* o) { return new CellAccessible(static_cast<UxDataTableCell*>(o)); });
        ox::registerKitAccessible(UxDataTable::staticMetaObject,
                                  [](QObject* o) { return new TableAccessible(static_cast<UxDataTable*>(o)); });
        ox::registerKitAccessible(HeaderCell::staticMetaObject, [](QObject* o) {
            auto* cell = static_cast<HeaderCell*>(o);
            return new HeaderAccessible(cell, cell->table());
        });
        ox::registerKitAccessible(ResizeHandle::staticMetaObject, [](QObject* o) {
            auto* handle = static_cast<ResizeHandle*>(o);
            return new HandleAccessible(handle, handle->table());
        });
        return true;
    }();
    (void)once;
}

} // namespace

// The record that moves between m_cells and m_spare. It doesn't own the widget, which belongs to
// its region as a Qt child, so destroying the record doesn't delete the widget.
struct UxDataTable::Cell {
    UxDataTableCell* widget = nullptr;
};

// ---- table ----

UxDataTable::UxDataTable(Props props, QWidget* parent)
    : QAbstractScrollArea(parent), m_props(std::move(props)), m_look(std::make_unique<Look>())
{
    registerCellAccessible();  // before anything asks for this table's interface and caches another
    // Comes before the layouts below, since painting headers and cells reads this look.
    refreshLook();
    setObjectName(QStringLiteral("UxDataTable"));
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(m_props.semanticLabel);
    viewport()->setAutoFillBackground(false);
    // The grid paints every pixel of the viewport: nothing behind it needs painting.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setMouseTracking(true);
    // The regions clip their children, by index: 0 pinned headers, 1 scrolled headers, 2 pinned
    // cells, 3 scrolled cells. The rest of the code relies on this order.
    for (auto*& region : m_regions) {
        region = new QWidget(viewport());
        region->setFocusPolicy(Qt::NoFocus);
    }
    m_frame = new SelectionFrame(this, m_regions[3]);
    m_frame->setObjectName(QStringLiteral("UxDataTable seleção"));
    // The frame covers the whole selected cell, so without this it would take the clicks meant for
    // the cell or its editor.
    m_frame->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_frame->hide();
    UxScrollbar::attach(this);
    (void)ox::KitInput::instance();
    // The signal covers the whole application, because focus in a child such as an open editor
    // also counts as the table's. Passing this as context ends the connection with the table.
    connect(qApp, &QApplication::focusChanged, this, [this] { focusChanged(); });
    // Done before the first layout, so that the cells are built with the controller's selection
    // and edit from the start.
    attach(m_props.controller);
    updateScrollRanges();
    layoutHeader();
    layoutCells();
}

UxDataTable::~UxDataTable()
{
    // Cancels the pending double-click timer, whose callback writes to this table's members.
    if (m_lastClickTimer) {
        ox::KitClock::shared().cancel(m_lastClickTimer);
    }
    detach();
}

void UxDataTable::refreshLook()
{
    m_look->palette = ox::OxThemePalette::of(this);
    m_look->body = UxTextStyles::body(this);
    m_look->header = UxTextStyles::label(this);
    // Applied over the label style, so the style's own colour is replaced after it is fetched.
    m_look->header.color = m_look->palette.textMuted;
}

// Expects an earlier controller to have been released through detach(); the listener id kept here
// is the one detach() removes. Null leaves the table without selection, edit or key handling.
void UxDataTable::attach(UxDataTableController* controller)
{
    m_controller = controller;
    if (!controller) {
        return;
    }
    controller->m_table = this;
    m_listener = controller->addListener([this] { controllerChanged(); });
    // Starts from the selection the controller already has, so that attaching is not reported to
    // onSelectionChanged as a change.
    m_lastReported = controller->selected();
}

void UxDataTable::detach()
{
    if (m_controller) {
        m_controller->removeListener(m_listener);
        // Another table may have attached to the same controller since; its pointer must stay.
        if (m_controller->m_table == this) {
            m_controller->m_table = nullptr;
        }
    }
    m_controller = nullptr;
    m_listener = 0;
}

// Takes over the owner's new description in steps: switch the controller, drop outdated width
// overrides, send the built cells to the spare list, then lay out again, which calls the cell
// builder for each of them.
void UxDataTable::setProps(Props props)
{
    // Read before m_props is replaced, to tell later whether rows or columns went away.
    const int oldRows = m_props.rowCount;
    const size_t oldColumns = m_props.columns.size();
    if (props.controller != m_props.controller) {
        detach();
        attach(props.controller);
    }
    m_props = std::move(props);
    setAccessibleName(m_props.semanticLabel);
    // A user's width lasts until the owner declares another one for that column.
    for (auto it = m_declared.begin(); it != m_declared.end();) {
        const auto column = std::find_if(m_props.columns.begin(), m_props.columns.end(),
                                         [&](const UxDataColumn& c) { return c.id == it->first; });
        // m_declared holds the width the owner declared when the user resized. With 120 declared
        // and 200 dragged, new props that still say 120 keep the 200; props that say 150 erase
        // both entries and the column becomes 150. A removed column loses its override too.
        if (column != m_props.columns.end() && column->width == it->second) {
            ++it;
            continue;
        }
        // A column in the middle of a drag keeps its override, so that new props don't make it
        // jump under the pointer.
        if (m_resizing == it->first) {
            ++it;
            continue;
        }
        m_overrides.erase(it->first);
        it = m_declared.erase(it);
    }
    // Everything built is built anew, as the owner's data may have changed; an
    // open editor stays what it is (its text and focus are the user's).
    const UxCellPosition edited =
        m_controller && m_controller->editing() ? *m_controller->editing() : UxCellPosition{-1, -1};
    // Without an edit the position compared is (-1, -1), which matches no built cell, so
    // everything goes spare. The edited cell is kept only if it has content and still lies within
    // the new rows and columns.
    for (auto it = m_cells.begin(); it != m_cells.end();) {
        const bool keep = edited == it->first && it->second->widget->content
                          && it->first.row < m_props.rowCount
                          && it->first.column < static_cast<int>(m_props.columns.size());
        if (keep) {
            ++it;
            continue;
        }
        // Empties the cell first: a spare must not carry content or the selection frame along to
        // its next position.
        discard(*it->second);
        m_spare.push_back(std::move(it->second));
        it = m_cells.erase(it);
    }
    if (m_props.rowCount < oldRows || m_props.columns.size() < oldColumns) {
        // clampTo() notifies listeners, so it is put off until after the frame instead of running
        // inside the owner's call. It reads the counts when it runs, so a further setProps() in
        // between is taken into account. Until then the selection may point past the end.
        ox::runAfterFrame(this, [this] {
            if (m_controller) {
                m_controller->clampTo(m_props.rowCount, static_cast<int>(m_props.columns.size()));
            }
        });
    }
    // The ranges go first: a smaller table can pull the scroll bars back, and both layouts read
    // their values.
    updateScrollRanges();
    layoutHeader();
    layoutCells();
    viewport()->update();
}

// A negative count pins nothing and one above the number of columns pins them all, so the callers
// can use it as an index bound.
int UxDataTable::pinnedCount() const
{
    return std::clamp(m_props.pinnedColumnCount, 0, static_cast<int>(m_props.columns.size()));
}

std::optional<double> UxDataTable::widthOverride(const QString& columnId) const
{
    const auto it = m_overrides.find(columnId);
    return it == m_overrides.end() ? std::nullopt : std::optional<double>(it->second);
}

// The override wins over the declared width, and the result is kept within the column's limits.
// The index is not checked and must be valid.
double UxDataTable::effectiveWidth(int column) const
{
    const UxDataColumn& c = m_props.columns[static_cast<size_t>(column)];
    const auto it = m_overrides.find(c.id);
    // std::clamp needs its bounds in order. With a minimum of 80 and a maximum of 60 the upper
    // bound becomes 80, and so does the width.
    return std::clamp(it != m_overrides.end() ? it->second : c.width, c.minWidth, std::max(c.minWidth, c.maxWidth));
}

double UxDataTable::pinnedWidth() const
{
    double w = 0;
    for (int i = 0; i < pinnedCount(); ++i) {
        w += effectiveWidth(i);
    }
    return w;
}

// The distance from the start of the column's own group, before scrolling. With widths 50, 100 and
// 80 and one pinned column, column 2 starts at 100, and callers add the pinned 50 and take off the
// scroll offset.
double UxDataTable::columnLeft(int column) const
{
    const int pinned = pinnedCount();
    double left = 0;
    for (int i = column < pinned ? 0 : pinned; i < column; ++i) {
        left += effectiveWidth(i);
    }
    return left;
}

// Gives the cell's place even when it is scrolled out of view; it is empty only for a position
// that doesn't exist. With 50 pinned, a column start of 100 and a scroll offset of 30, the left
// edge is 120.
std::optional<QRectF> UxDataTable::cellRectInViewport(UxCellPosition pos) const
{
    if (pos.row < 0 || pos.row >= m_props.rowCount || pos.column < 0
        || pos.column >= static_cast<int>(m_props.columns.size())) {
        return std::nullopt;
    }
    const double v = verticalScrollBar()->value();
    const double h = horizontalScrollBar()->value();
    const bool pinned = pos.column < pinnedCount();
    const double left = pinned ? columnLeft(pos.column) : pinnedWidth() + columnLeft(pos.column) - h;
    const double top = kHeaderHeight + pos.row * m_props.rowHeight - v;
    return QRectF(left, top, effectiveWidth(pos.column), m_props.rowHeight);
}

// In screen coordinates, and empty when no part of the cell shows. A cell that is partly visible
// gives its full rectangle, not the visible part.
std::optional<QRect> UxDataTable::cellRect(UxCellPosition pos) const
{
    const auto r = cellRectInViewport(pos);
    if (!r) {
        return std::nullopt;
    }
    const bool pinned = pos.column < pinnedCount();
    const QSize vp = viewport()->size();
    // A scrolled cell must reach past the pinned columns to count as visible, as they cover
    // everything to their edge; the header does the same at the top.
    if (r->right() <= (pinned ? 0 : pinnedWidth()) || r->left() >= vp.width() || r->bottom() <= kHeaderHeight
        || r->top() >= vp.height()) {
        return std::nullopt;
    }
    return QRect(viewport()->mapToGlobal(r->topLeft().toPoint()), r->size().toSize());
}

// Scrolls by the least amount on each axis and ignores positions outside the table. Setting a
// scroll bar leads to scrollContentsBy(), so the cells are laid out again before this returns.
void UxDataTable::revealCell(UxCellPosition pos)
{
    if (pos.row < 0 || pos.row >= m_props.rowCount || pos.column < 0
        || pos.column >= static_cast<int>(m_props.columns.size())) {
        return;
    }
    const auto jump = [](QScrollBar* bar, double start, double extent, double room) {
        const double offset = bar->value();
        double target = offset;
        // A cell cut off at the start is aligned there, and one cut off at the end is aligned at
        // the end. Row 5 at height 28 spans 140 to 168; with offset 0 and room for 100 the target
        // is 68. A cell fully in view moves nothing.
        if (start < offset) {
            target = start;
        } else if (start + extent > offset + room) {
            target = start + extent - room;
        }
        // Depends on the ranges being current: a target beyond the bar's maximum is cut off.
        const int clamped = static_cast<int>(std::clamp(std::round(target), double(bar->minimum()),
                                                        double(std::max(bar->maximum(), bar->minimum()))));
        if (clamped != bar->value()) {
            bar->setValue(clamped);
        }
    };
    jump(verticalScrollBar(), pos.row * m_props.rowHeight, m_props.rowHeight,
         viewport()->height() - double(kHeaderHeight));
    // Pinned columns don't scroll sideways, so revealing one leaves the horizontal position alone.
    if (pos.column >= pinnedCount()) {
        jump(horizontalScrollBar(), columnLeft(pos.column), effectiveWidth(pos.column),
             viewport()->width() - pinnedWidth());
    }
}

// Counts whole rows: room for 100 with rows of 28 gives 3. It is at least 1, so that page keys
// still move in a very low table.
int UxDataTable::rowsPerPage() const
{
    return std::max(1, static_cast<int>(std::floor((viewport()->height() - double(kHeaderHeight)) / m_props.rowHeight)));
}

// May include an edited cell that has been scrolled out of view.
std::vector<UxCellPosition> UxDataTable::builtCells() const
{
    std::vector<UxCellPosition> out;
    out.reserve(m_cells.size());
    for (const auto& [pos, cell] : m_cells) {
        out.push_back(pos);
    }
    return out;
}

// Null for a cell that isn't built, which is the usual case for one out of view.
QWidget* UxDataTable::cellWidget(UxCellPosition pos) const
{
    const auto it = m_cells.find(pos);
    return it == m_cells.end() ? nullptr : it->second->widget;
}

QWidget* UxDataTable::headerCell(int column) const
{
    return column >= 0 && column < static_cast<int>(m_headerCells.size()) ? m_headerCells[size_t(column)] : nullptr;
}

QWidget* UxDataTable::resizeHandle(int column) const
{
    auto* cell = static_cast<HeaderCell*>(headerCell(column));
    return cell ? cell->handle : nullptr;
}

// Lists each visible header followed by its handle, then the visible cells. Visibility is tested
// relative to the table, so the list is the same while the table itself is hidden.
std::vector<QWidget*> UxDataTable::semanticChildren() const
{
    std::vector<QWidget*> out;
    // The two counts can differ for a moment, after setProps() has stored new columns and before
    // layoutHeader() has caught up.
    const int columns = std::min(static_cast<int>(m_headerCells.size()), static_cast<int>(m_props.columns.size()));
    for (int c = 0; c < columns; ++c) {
        if (m_headerCells[size_t(c)]->isVisibleTo(this)) {
            out.push_back(m_headerCells[size_t(c)]);
            out.push_back(resizeHandle(c));
        }
    }
    for (const auto& [position, cell] : m_cells) {
        if (cell->widget && cell->widget->isVisibleTo(this)) {
            out.push_back(cell->widget);
        }
    }
    return out;
}

// Call this before the layouts whenever sizes, counts or widths change: setRange() pulls a value
// that is now too large back into range, which can itself scroll the table.
void UxDataTable::updateScrollRanges()
{
    const QSize vp = viewport()->size();
    double body = 0;
    for (int i = pinnedCount(); i < static_cast<int>(m_props.columns.size()); ++i) {
        body += effectiveWidth(i);
    }
    const double roomY = std::max(0.0, vp.height() - double(kHeaderHeight));
    const double roomX = std::max(0.0, vp.width() - pinnedWidth());
    QScrollBar* vbar = verticalScrollBar();
    // 100 rows of 28 with room for 500 give a maximum of 2800 - 500 = 2300. Rounding up lets the
    // last fraction of a row be reached; content that fits gives 0.
    vbar->setRange(0, static_cast<int>(std::max(0.0, std::ceil(m_props.rowCount * m_props.rowHeight - roomY))));
    vbar->setPageStep(static_cast<int>(roomY));
    vbar->setSingleStep(static_cast<int>(m_props.rowHeight));
    QScrollBar* hbar = horizontalScrollBar();
    hbar->setRange(0, static_cast<int>(std::max(0.0, std::ceil(body - roomX))));
    hbar->setPageStep(static_cast<int>(roomX));
    hbar->setSingleStep(24);
}

// Brings the header widgets in line with the columns, widths and horizontal offset. It reuses them
// by index and creates or deletes them only at the end of the list.
void UxDataTable::layoutHeader()
{
    const int columns = static_cast<int>(m_props.columns.size());
    const int pinned = pinnedCount();
    // Taken off the back, so the column index stored in each remaining handle stays right.
    while (static_cast<int>(m_headerCells.size()) > columns) {
        delete m_headerCells.back();
        m_headerCells.pop_back();
    }
    const double wp = pinnedWidth();
    const double h = horizontalScrollBar()->value();
    const QSize vp = viewport()->size();
    m_regions[0]->setGeometry(0, 0, int(wp), kHeaderHeight);
    m_regions[1]->setGeometry(int(wp), 0, std::max(0, vp.width() - int(wp)), kHeaderHeight);
    for (int c = 0; c < columns; ++c) {
        QWidget* region = m_regions[c < pinned ? 0 : 1];
        if (c >= static_cast<int>(m_headerCells.size())) {
            m_headerCells.push_back(new HeaderCell(this, c, region));
        }
        auto* cell = static_cast<HeaderCell*>(m_headerCells[size_t(c)]);
        // Happens when the pinned count changes. Qt hides a widget that gets a new parent, which
        // is why show() is called below for each cell.
        if (cell->parentWidget() != region) {
            cell->setParent(region);
        }
        const UxDataColumn& col = m_props.columns[size_t(c)];
        cell->title = col.title;
        cell->setObjectName(QStringLiteral("head-") + col.id);
        cell->setAccessibleName(col.title);
        cell->handle->setObjectName(QStringLiteral("resize-") + col.id);
        cell->handle->setAccessibleName(desktopOxLocalizationsOf(this)->columnResizeLabel(col.title));
        cell->handle->setAccessibleDescription(QString::number(std::round(effectiveWidth(c))));
        // Relative to the region, so the pinned width is not added; only scrolled headers follow
        // the offset.
        const double x = c < pinned ? columnLeft(c) : columnLeft(c) - h;
        cell->setGeometry(QRectF(x, 0, effectiveWidth(c), kHeaderHeight).toRect());
        cell->show();
        cell->update();
    }
    viewport()->update(QRect(0, 0, vp.width(), kHeaderHeight));  // the lines between the titles
}

// Works out a cell's state afresh from the controller and the hovered row. refreshStates()
// compares it with the state the cell was built with.
UxDataCellState UxDataTable::stateOf(UxCellPosition pos) const
{
    UxDataCellState s;
    if (m_controller) {
        // An empty optional is not equal to a position, so without a selection no cell is
        // selected.
        s.selected = m_controller->selected() == pos;
        s.editing = m_controller->editing() == pos;
    }
    s.rowHovered = m_hoveredRow == pos.row;
    return s;
}

// Finds the cells in view, sends the others to the spare list, then fills each missing position
// with a spare or a new widget. Cells that stay are moved but not rebuilt; changes to their state
// come through refreshStates().
void UxDataTable::layoutCells()
{
    const QSize vp = viewport()->size();
    const double wp = pinnedWidth();
    const double v = verticalScrollBar()->value();
    const double h = horizontalScrollBar()->value();
    m_regions[2]->setGeometry(0, kHeaderHeight, int(wp), std::max(0, vp.height() - kHeaderHeight));
    m_regions[3]->setGeometry(int(wp), kHeaderHeight, std::max(0, vp.width() - int(wp)),
                              std::max(0, vp.height() - kHeaderHeight));

    // The rows and columns in view.
    std::vector<UxCellPosition> wanted;
    const int columns = static_cast<int>(m_props.columns.size());
    // Also keeps a row height of zero out of the divisions below. An empty table then wants no
    // cells, and the built ones go spare.
    if (m_props.rowCount > 0 && columns > 0 && m_props.rowHeight > 0) {
        const int firstRow = std::clamp(static_cast<int>(std::floor(v / m_props.rowHeight)), 0, m_props.rowCount - 1);
        // The last row that starts above the bottom edge. With rows of 28, an offset of 30 and 100
        // of room, the first row is 1 and the last is ceil(130 / 28) - 1 = 4, which spans 112 to
        // 140.
        const int lastRow = std::clamp(
            static_cast<int>(std::ceil((v + vp.height() - kHeaderHeight) / m_props.rowHeight)) - 1, firstRow,
            m_props.rowCount - 1);
        std::vector<int> cols;
        const int pinned = pinnedCount();
        for (int c = 0; c < pinned; ++c) {
            cols.push_back(c);
        }
        double x = 0;
        for (int c = pinned; c < columns; ++c) {
            const double w = effectiveWidth(c);
            // Both comparisons are strict, so a column that merely touches the edge of the view is
            // not built.
            if (x + w > h && x < h + vp.width() - wp) {
                cols.push_back(c);
            }
            x += w;
        }
        wanted.reserve(cols.size() * size_t(lastRow - firstRow + 1));
        for (int r = firstRow; r <= lastRow; ++r) {
            for (int c : cols) {
                wanted.push_back({r, c});
            }
        }
    }
    // The binary search below needs sorted positions.
    std::sort(wanted.begin(), wanted.end());
    // Rows scrolled under a resting pointer become the hovered row, as if it had moved.
    bool hoverMoved = false;
    // The pointer is kept in screen coordinates, so it can be mapped again after the content has
    // moved beneath it.
    if (m_pointer) {
        const std::optional<int> row = rowAt(viewport()->mapFromGlobal(*m_pointer));
        hoverMoved = row != m_hoveredRow;
        m_hoveredRow = row;
    }
    const std::optional<UxCellPosition> editing = m_controller ? m_controller->editing() : std::nullopt;

    // Cells that left the view go spare, unless they hold an edit.
    for (auto it = m_cells.begin(); it != m_cells.end();) {
        // An edited cell stays built even when scrolled away, so that its text and focus survive,
        // but only while its row and column still exist.
        const bool keep = std::binary_search(wanted.begin(), wanted.end(), it->first)
                          || (editing == it->first && it->first.row < m_props.rowCount
                              && it->first.column < columns);
        if (keep) {
            ++it;
            continue;
        }
        discard(*it->second);
        m_spare.push_back(std::move(it->second));
        it = m_cells.erase(it);
    }
    auto place = [&](UxCellPosition pos, Cell& cell) {
        const bool pinned = pos.column < pinnedCount();
        QWidget* region = m_regions[pinned ? 2 : 3];
        if (cell.widget->parentWidget() != region) {
            cell.widget->setParent(region);
        }
        cell.widget->pinned = pinned;
        // The body regions already start below the header, so its height is not added here, unlike
        // in cellRectInViewport().
        const double x = pinned ? columnLeft(pos.column) : columnLeft(pos.column) - h;
        const QRect r = QRectF(x, pos.row * m_props.rowHeight - v, effectiveWidth(pos.column), m_props.rowHeight)
                            .toAlignedRect();
        cell.widget->setGeometry(r);
    };
    // A spare cell already standing where a new one goes is taken first: paging by
    // whole rows then moves no widget at all.
    const auto targetOf = [&](UxCellPosition pos) {
        // Must give the same rectangle as place(); if the two drift apart, the match by geometry
        // below finds nothing.
        const bool pinned = pos.column < pinnedCount();
        const double x = pinned ? columnLeft(pos.column) : columnLeft(pos.column) - h;
        return std::make_pair(pinned, QRectF(x, pos.row * m_props.rowHeight - v, effectiveWidth(pos.column),
                                             m_props.rowHeight)
                                          .toAlignedRect());
    };
    // Keyed by side and exact geometry. It is a multimap because several spares may lie at the
    // same place.
    std::multimap<std::tuple<bool, int, int, int, int>, size_t> spareAt;
    for (size_t i = 0; i < m_spare.size(); ++i) {
        const QWidget* w = m_spare[i]->widget;
        const QRect g = w->geometry();
        spareAt.emplace(std::make_tuple(w->parentWidget() == m_regions[2], g.x(), g.y(), g.width(), g.height()), i);
    }
    std::vector<bool> taken(m_spare.size(), false);
    for (const UxCellPosition& pos : wanted) {
        auto it = m_cells.find(pos);
        if (it == m_cells.end()) {
            std::unique_ptr<Cell> cell;
            const auto [pinned, target] = targetOf(pos);
            const auto match = spareAt.find(std::make_tuple(pinned, target.x(), target.y(), target.width(), target.height()));
            if (match != spareAt.end()) {
                cell = std::move(m_spare[match->second]);
                taken[match->second] = true;
                // Removed so that the same spare isn't found again for a later position.
                spareAt.erase(match);
            } else {
                // Without an exact match any free spare will do, the most recently added first.
                for (size_t i = m_spare.size(); i-- > 0;) {
                    if (!taken[i]) {
                        cell = std::move(m_spare[i]);
                        taken[i] = true;
                        break;
                    }
                }
            }
            // Reached when the spares have run out, and also when a match by geometry led to a
            // slot that the loop above had already emptied, as that loop leaves its entry in
            // spareAt.
            if (!cell) {
                cell = std::make_unique<Cell>();
                cell->widget = new UxDataTableCell(this, m_regions[3]);
            }
            auto* w = cell->widget;
            // The position and the geometry must be set before buildCell(), which passes the
            // position to the cell builder and sizes the content to the cell.
            w->position = pos;
            w->setObjectName(QStringLiteral("cell-%1-%2").arg(pos.row).arg(pos.column));
            place(pos, *cell);
            buildCell(*cell, stateOf(pos));
            w->show();
            it = m_cells.emplace(pos, std::move(cell)).first;
        } else {
            place(pos, *it->second);
        }
    }
    // Drops the slots whose cells were taken; the others stay as a reserve for the next layout.
    m_spare.erase(std::remove_if(m_spare.begin(), m_spare.end(), [](const auto& c) { return !c; }), m_spare.end());
    // Outside the view the edited cell is not among the wanted ones, so it would otherwise keep
    // its old place while the content scrolls.
    if (editing) {
        if (auto it = m_cells.find(*editing); it != m_cells.end()) {
            place(*editing, *it->second);  // followed even out of view
        }
    }
    // Hiding waits until reuse is over, so a spare taken again above is not hidden and shown in
    // between.
    for (auto& spare : m_spare) {
        if (spare->widget->isVisible()) {
            spare->widget->hide();
        }
    }
    // New cells were already built with the new hovered row; the ones kept still carry the old
    // state.
    if (hoverMoved) {
        refreshStates(false);  // the cells kept in view that left or joined the hovered row
    }
    // The body only: the header moves only sideways, and layoutHeader repaints it then.
    viewport()->update(QRect(0, kHeaderHeight, vp.width(), std::max(0, vp.height() - kHeaderHeight)));
}

// Asks the owner's cell builder for the content of one cell and swaps it in. The old content is
// retired first, and the frame is placed last so that it lies on top.
void UxDataTable::buildCell(Cell& cell, UxDataCellState state)
{
    UxDataTableCell* w = cell.widget;
    // Needs all three: there is content, the cell was being edited when last built, and it still
    // is. Calling the builder here would replace the editor and lose what has been typed.
    if (w->content && w->state.editing && state.editing) {
        // An open editor stays what it is: its text and focus are the user's.
        w->state = state;
        frameCell(w, state.selected);
        return;
    }
    w->state = state;
    QWidget* old = w->content;
    UxDataCellContent content;
    if (m_props.cellBuilder) {
        content = m_props.cellBuilder(*this, w->position, state);
        // Counts the calls to the cell builder.
        ++m_builds;
    }
    // The builder may hand back the widget it gave before; that one stays in use and must not be
    // deleted.
    if (old && old != content.widget) {
        // Told before the focus moves, because losing the focus makes an unfinished editor submit
        // its text.
        if (auto* editor = qobject_cast<UxDataCellTextEditor*>(old)) {
            editor->discard();
        }
        QWidget* focus = QApplication::focusWidget();
        // Moves the focus to the table before hiding the widget that has it; otherwise Qt would
        // pass it on to some other widget and the keys would leave the table.
        if (focus && (focus == old || old->isAncestorOf(focus))) {
            setFocus(Qt::OtherFocusReason);
        }
        old->hide();
        // Deleted later, not now: this can run inside the old widget's own key handler, when an
        // editor's Enter ends the edit and the notification leads back here.
        old->deleteLater();
    }
    w->content = content.widget;
    w->text = content.text;
    w->alignment = content.alignment;
    if (content.widget) {
        // Reparenting makes the cell the owner of the content. It also hides the widget, hence the
        // show() below.
        content.widget->setParent(w);
        w->placeContent();
        content.widget->show();
    }
    frameCell(w, state.selected);
    // The viewport paints the cell; a widget update would also walk its 200 siblings.
    if (w->parentWidget()) {
        // The cell's geometry is relative to its region, so the region's place is added to get
        // viewport coordinates.
        viewport()->update(w->geometry().translated(w->parentWidget()->pos()));
    }
}

// Empties a cell on its way to the spare list, with the same care for the editor and the focus as
// in buildCell(). The text stays until the next build overwrites it.
void UxDataTable::discard(Cell& cell)
{
    if (QWidget* old = cell.widget->content) {
        if (auto* editor = qobject_cast<UxDataCellTextEditor*>(old)) {
            editor->discard();
        }
        QWidget* focus = QApplication::focusWidget();
        if (focus && (focus == old || old->isAncestorOf(focus))) {
            setFocus(Qt::OtherFocusReason);
        }
        old->hide();
        old->deleteLater();
        cell.widget->content = nullptr;
    }
    // The hidden frame may stay a child of the spare cell until another cell is selected; spare
    // widgets are not deleted, so it isn't lost.
    frameCell(cell.widget, false);
}

void UxDataTable::frameCell(QWidget* cell, bool selected)
{
    // One frame for the table: it rides on the selected cell, above its content.
    auto* frame = static_cast<SelectionFrame*>(m_frame);
    if (!selected) {
        // Only the cell that carries the frame may hide it. When the selection moves, the newly
        // selected cell can be rebuilt before the old one, and the old one must not then hide the
        // frame that has already left it.
        if (frame->parentWidget() == cell) {
            frame->hide();
        }
        return;
    }
    if (frame->parentWidget() != cell) {
        // Changing the parent hides the frame, so show() has to follow; raise() then puts it above
        // content added since.
        frame->setParent(cell);
    }
    frame->focused = m_focused;
    frame->setGeometry(0, 0, std::max(0, cell->width() - 1), std::max(0, cell->height() - 1));
    frame->show();
    frame->raise();
    frame->update();
}

// Rebuilds the cells whose state differs from the one they were built with. A change of focus
// alone touches the selected cell's frame and does not call the cell builder.
void UxDataTable::refreshStates(bool focusChanged)
{
    for (auto& [pos, cell] : m_cells) {
        const UxDataCellState state = stateOf(pos);
        if (!(state == cell->widget->state)) {
            buildCell(*cell, state);
        } else if (focusChanged && state.selected) {
            frameCell(cell->widget, true);
        }
    }
}

// Runs on each notification of the controller. It reports a changed selection to the owner, then
// rebuilds the affected cells, then lays out again if the edit moved.
void UxDataTable::controllerChanged()
{
    const std::optional<UxCellPosition> selected = m_controller ? m_controller->selected() : std::nullopt;
    if (selected != m_lastReported) {
        // Stored before the callback runs, so if the owner selects another cell from within it,
        // the nested call compares against the right value. A notification about the edit alone is
        // not reported.
        m_lastReported = selected;
        if (m_props.onSelectionChanged) {
            m_props.onSelectionChanged(selected);
        }
    }
    if (selected && QAccessible::isActive()) {
        // A selected cell out of view has no widget, and no event is sent for it.
        if (QWidget* w = cellWidget(*selected)) {
            QAccessibleEvent event(w, QAccessible::Selection);
            QAccessible::updateAccessibility(&event);
        }
    }
    refreshStates(false);
    const std::optional<UxCellPosition> editing = m_controller ? m_controller->editing() : std::nullopt;
    if (editing != m_laidOutEditing) {
        m_laidOutEditing = editing;
        layoutCells();  // an edit began or ended, perhaps out of view
    }
}

void UxDataTable::focusChanged()
{
    QWidget* f = QApplication::focusWidget();
    // Focus inside a child counts, so the selected cell keeps its focused frame while its editor
    // has the focus.
    const bool focused = f && (f == this || isAncestorOf(f));
    // The signal comes with each focus change in the application; only entering or leaving the
    // table matters here.
    if (focused != m_focused) {
        m_focused = focused;
        refreshStates(true);
    }
}

// Takes viewport coordinates. It is empty over the header, outside the viewport and below the last
// row. With rows of 28 and an offset of 30, a point 10 below the header is at 40, in row 1.
std::optional<int> UxDataTable::rowAt(QPointF local) const
{
    const QSize vp = viewport()->size();
    if (local.x() < 0 || local.x() >= vp.width() || local.y() < kHeaderHeight || local.y() >= vp.height()
        || m_props.rowHeight <= 0) {
        return std::nullopt;
    }
    const int row = static_cast<int>(std::floor((local.y() - kHeaderHeight + verticalScrollBar()->value()) / m_props.rowHeight));
    return row < m_props.rowCount ? std::optional<int>(row) : std::nullopt;
}

void UxDataTable::setHoveredRow(std::optional<int> row, std::optional<QPointF> pointer)
{
    // Stored even when the row stays the same, because layoutCells() uses the latest position to
    // find the row again after scrolling.
    m_pointer = pointer;
    if (row == m_hoveredRow) {
        return;
    }
    m_hoveredRow = row;
    refreshStates(false);
}

void UxDataTable::takeFocusBack()
{
    QWidget* f = QApplication::focusWidget();
    // Taken only if nothing has the focus or it is within the table. When an edit ended because
    // the user went to another control, the focus stays there.
    if (!f || f == this || isAncestorOf(f)) {
        setFocus(Qt::OtherFocusReason);
    }
}

// ---- resizing ----

void UxDataTable::resizeStarted(int column)
{
    const UxDataColumn& c = m_props.columns[size_t(column)];
    // Remembers the column by id, so that new props that shift the columns during a drag are
    // noticed by isResizing().
    m_resizing = c.id;
    m_resizeStart = effectiveWidth(column);
    m_resizeDistance = 0;
    // The declared width that setProps() later compares with, to decide whether the user's width
    // still holds.
    m_declared[c.id] = c.width;
}

// False once the index is gone or belongs to another column, and then the rest of the drag is
// ignored.
bool UxDataTable::isResizing(int column) const
{
    return m_resizing && column < static_cast<int>(m_props.columns.size())
           && *m_resizing == m_props.columns[size_t(column)].id;
}

void UxDataTable::resizeMoved(int column, double dx)
{
    if (!isResizing(column)) {
        return;
    }
    const UxDataColumn& c = m_props.columns[size_t(column)];
    // The raw movement is summed and only the result is limited. From 100 with a minimum of 80, a
    // move of -50 shows 80, and +30 after it still shows 80 (100 - 20), so the edge waits until
    // the pointer is back over it.
    m_resizeDistance += dx;
    m_overrides[c.id] = std::clamp(m_resizeStart + m_resizeDistance, c.minWidth, c.maxWidth);
    updateScrollRanges();
    layoutHeader();
    layoutCells();
}

void UxDataTable::resizeEnded(int column)
{
    if (!isResizing(column)) {
        return;
    }
    const UxDataColumn& c = m_props.columns[size_t(column)];
    m_resizing.reset();
    const auto it = m_overrides.find(c.id);
    // Settles on whole pixels, so 132.4 becomes 132. After a press without movement the current
    // width is stored as the override.
    m_overrides[c.id] = std::clamp(std::round(it != m_overrides.end() ? it->second : c.width), c.minWidth, c.maxWidth);
    updateScrollRanges();
    layoutHeader();
    layoutCells();
}

// The step used by assistive technology. It starts from the width in effect, not the declared one:
// from 120, one step up gives 136.
void UxDataTable::stepColumnWidth(int column, int direction)
{
    if (column < 0 || column >= static_cast<int>(m_props.columns.size()) || direction == 0) {
        return;
    }
    const UxDataColumn& c = m_props.columns[size_t(column)];
    m_overrides[c.id] = std::clamp(std::round(effectiveWidth(column) + (direction > 0 ? kResizeStep : -kResizeStep)),
                                   c.minWidth, c.maxWidth);
    // Recorded as at the start of a drag, so setProps() keeps this width until the owner declares
    // another.
    m_declared[c.id] = c.width;
    updateScrollRanges();
    layoutHeader();
    layoutCells();
}

// ---- pointer ----

void UxDataTable::cellPressed(UxCellPosition pos, QMouseEvent* event)
{
    // A new press voids a tap that is still waiting for its release, so pressing a second button
    // cancels the click.
    m_pendingTap.reset();
    event->accept();
    // A press in the cell being edited changes neither selection nor focus, so the editor stays
    // open.
    if (m_controller && m_controller->editing() == pos) {
        return;
    }
    // Selects the cell and takes the focus but records no tap, so its release activates nothing.
    if (isContextMenuClick(this, *event)) {
        if (m_controller) {
            m_controller->select(pos, false);
        }
        setFocus(Qt::MouseFocusReason);
        return;
    }
    if (event->button() != Qt::LeftButton) {
        return;
    }
    if (m_controller) {
        // Without reveal: scrolling a partly visible cell now would move another one under the
        // pointer before the release.
        m_controller->select(pos, false);
    }
    // Takes the focus from a text editor open in another cell, which then submits through its
    // focus-out. A commit doesn't move the selection, so the one just made stays.
    setFocus(Qt::MouseFocusReason);
    // The press count identifies this very press; the release compares it to notice a press
    // counted in between.
    m_pendingTap = PendingTap{pos, ox::KitInput::instance().pressCount(), event->globalPosition()};
}

// Turns a press and release into a click or double click and reports it to the owner. The
// selection was already made on the press.
void UxDataTable::cellReleased(UxCellPosition pressed, QMouseEvent* event)
{
    (void)pressed;
    event->accept();
    if (!m_pendingTap) {
        return;
    }
    const PendingTap tap = *m_pendingTap;
    m_pendingTap.reset();
    // The release lands on the cell under the pointer, whichever took the press.
    std::optional<UxCellPosition> under;
    const QPointF local = viewport()->mapFromGlobal(event->globalPosition());
    for (const auto& [pos, cell] : m_cells) {
        const QRect r(cell->widget->mapTo(viewport(), QPoint(0, 0)), cell->widget->size());
        // The visible region is tested too, because a scrolled cell's rectangle can reach under
        // the pinned columns, where its region clips it.
        if (r.contains(local.toPoint()) && cell->widget->visibleRegion().contains(cell->widget->mapFrom(viewport(), local.toPoint()))) {
            under = pos;
            break;
        }
    }
    const QPointF delta = event->globalPosition() - tap.position;
    // A tap counts only when the release is over the pressed cell, no other press came between,
    // and the pointer stayed within the slop.
    if (under != tap.cell || tap.pointer != ox::KitInput::instance().pressCount()
        || std::hypot(delta.x(), delta.y()) > kTapSlop) {
        return;
    }
    auto& clock = ox::KitClock::shared();
    UxCellActivation kind = UxCellActivation::click;
    // A running timer means the last click is recent enough; the second must also hit the same
    // cell, close to the first.
    if (m_lastClick && m_lastClick->first == tap.cell && m_lastClickTimer) {
        const QPointF d = event->globalPosition() - m_lastClick->second;
        if (std::hypot(d.x(), d.y()) <= kDoubleClickSlop) {
            kind = UxCellActivation::doubleClick;
        }
    }
    if (m_lastClickTimer) {
        clock.cancel(m_lastClickTimer);
        m_lastClickTimer = 0;
    }
    // Forgetting the click makes a third quick one start over: three fast clicks report click,
    // doubleClick, click. The first click is reported at once, without waiting to see whether a
    // second follows.
    if (kind == UxCellActivation::doubleClick) {
        m_lastClick.reset();
    } else {
        m_lastClick = std::make_pair(tap.cell, event->globalPosition());
        m_lastClickTimer = clock.singleShot(kDoubleClickMs, this, [this] {
            m_lastClickTimer = 0;
            m_lastClick.reset();
        });
    }
    if (m_props.onCellActivated) {
        m_props.onCellActivated(tap.cell, kind, cellRect(tap.cell).value_or(QRect()));
    }
}

// The owner gets the cell's place on screen, so a cell out of view is scrolled in first and
// reported after the frame. A visible one is reported immediately.
void UxDataTable::activate(UxCellPosition pos, UxCellActivation activation)
{
    if (const auto rect = cellRect(pos)) {
        if (m_props.onCellActivated) {
            m_props.onCellActivated(pos, activation, *rect);
        }
        return;
    }
    revealCell(pos);
    ox::runAfterFrame(this, [this, pos, activation] {
        // The rectangle is worked out again here, as the scrolling moved the cell; it is empty if
        // the cell still doesn't show.
        if (m_props.onCellActivated) {
            m_props.onCellActivated(pos, activation, cellRect(pos).value_or(QRect()));
        }
    });
}

bool UxDataTable::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::Leave) {
        setHoveredRow(std::nullopt);
    }
    if (event->type() == QEvent::Paint) {
        paintGrid(static_cast<QPaintEvent*>(event));
        // Returning true ends the handling here, so the base class doesn't paint the viewport as
        // well.
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void UxDataTable::paintGrid(QPaintEvent* event)
{
    // Behind the cells: the surface, and a line at the trailing edge of every row
    // and column (the cells leave their last pixel free for it).
    const ox::OxThemePalette& palette = m_look->palette;
    QPainter p(viewport());
    const QSize vp = viewport()->size();
    // The viewport is marked as opaque, so Qt clears nothing beforehand and this fill has to cover
    // all of it.
    p.fillRect(QRect(QPoint(0, 0), vp), palette.surface.toQColor());
    const QColor line = palette.configTileDivider.toQColor();
    const double v = verticalScrollBar()->value();
    const double h = horizontalScrollBar()->value();
    const double rh = m_props.rowHeight;
    p.fillRect(QRectF(0, kHeaderHeight - 1, vp.width(), 1), line);
    if (rh > 0 && m_props.rowCount > 0) {
        const int first = std::max(0, static_cast<int>(std::floor(v / rh)));
        const int last = std::min(m_props.rowCount - 1, static_cast<int>(std::ceil((v + vp.height()) / rh)));
        const double bottom = kHeaderHeight + m_props.rowCount * rh - v;
        for (int r = first; r <= last; ++r) {
            // The last pixel of the row: with rows of 28 and no scrolling, row 0's line lies 27
            // below the header.
            const double y = kHeaderHeight + (r + 1) * rh - v - 1;
            // Lines scrolled up behind the header are skipped; one level with the header's own
            // line may still be drawn over it.
            if (y >= kHeaderHeight - 1) {
                p.fillRect(QRectF(0, std::round(y), vp.width(), 1), line);
            }
        }
        const double wp = pinnedWidth();
        const int pinned = pinnedCount();
        // Column lines end with the last row when the rows don't fill the view.
        const double columnsBottom = std::min<double>(vp.height(), bottom);
        for (int c = 0; c < static_cast<int>(m_props.columns.size()); ++c) {
            const double x = c < pinned ? columnLeft(c) + effectiveWidth(c) - 1
                                        : wp + columnLeft(c) + effectiveWidth(c) - h - 1;
            // The line of a scrolled column that has moved behind the pinned ones must not show
            // through them.
            if ((c >= pinned && x < wp) || x >= vp.width()) {
                continue;
            }
            p.fillRect(QRectF(std::round(x), 0, 1, columnsBottom), line);
        }
    }
    // The cells below the header: the scrolled ones beside the pinned columns, then
    // the pinned ones.
    const QRect body(0, kHeaderHeight, vp.width(), std::max(0, vp.height() - kHeaderHeight));
    const QRect dirty = event->rect();
    for (const bool pinnedPass : {false, true}) {
        QWidget* region = m_regions[pinnedPass ? 2 : 3];
        // Clipping to the region keeps a scrolled cell's text and hover fill from running over the
        // pinned columns or the header.
        const QRect clip = region->geometry().intersected(body);
        if (!clip.intersects(dirty)) {
            continue;
        }
        p.setClipRect(clip);
        for (const auto& [pos, cell] : m_cells) {
            UxDataTableCell* w = cell->widget;
            if (w->pinned != pinnedPass || w->parentWidget() != region) {
                continue;
            }
            const QRect r = w->geometry().translated(region->pos());
            // Only cells touching the area to repaint are painted, so a hover change costs little.
            if (r.intersects(dirty) && r.intersects(clip)) {
                w->paintIn(p, QRectF(r), m_look->palette, m_look->body);
            }
        }
    }
}

void UxDataTable::leaveEvent(QEvent* event)
{
    setHoveredRow(std::nullopt);
    QAbstractScrollArea::leaveEvent(event);
}

// ---- keyboard ----

std::optional<UxCellPosition> UxDataTable::nextCell(UxCellPosition from) const
{
    const int n = static_cast<int>(m_props.columns.size());
    if (n == 0) {
        return std::nullopt;
    }
    if (from.column + 1 < n) {
        return UxCellPosition{from.row, from.column + 1};
    }
    // Past the last column the order goes on with the next row: with 3 columns, (0, 2) leads to
    // (1, 0). After the last cell there is none.
    if (from.row + 1 < m_props.rowCount) {
        return UxCellPosition{from.row + 1, 0};
    }
    return std::nullopt;
}

std::optional<UxCellPosition> UxDataTable::previousCell(UxCellPosition from) const
{
    const int n = static_cast<int>(m_props.columns.size());
    if (n == 0) {
        return std::nullopt;
    }
    if (from.column >= 1) {
        return UxCellPosition{from.row, from.column - 1};
    }
    // The mirror of nextCell(): with 3 columns, (1, 0) leads back to (0, 2), and the first cell
    // has no predecessor.
    if (from.row >= 1) {
        return UxCellPosition{from.row - 1, n - 1};
    }
    return std::nullopt;
}

void UxDataTable::moveSelection(int dRow, int dColumn)
{
    const int columns = static_cast<int>(m_props.columns.size());
    if (columns == 0 || m_props.rowCount == 0 || !m_controller) {
        return;
    }
    const auto selected = m_controller->selected();
    // With nothing selected the first move just selects the first cell, whatever its direction.
    if (!selected) {
        m_controller->select(UxCellPosition{0, 0});
        return;
    }
    // The selection can lie past the end for a moment, as clampTo() runs only after the frame, so
    // it is brought into range before the step is added. Moving stops at the edges: row 2 with a
    // step of -10 gives row 0.
    int row = std::clamp(selected->row, 0, m_props.rowCount - 1);
    if (dRow != 0) {
        row = std::clamp(row + dRow, 0, m_props.rowCount - 1);
    }
    const int column = std::clamp(selected->column + dColumn, 0, columns - 1);
    m_controller->select(UxCellPosition{row, column});
}

// Returns whether the key was used. False lets it travel on, so each case decides between doing
// nothing and passing the key to the surroundings.
bool UxDataTable::handleKey(QKeyEvent* event)
{
    if (!m_controller) {
        return false;
    }
    const ox::OxModifierKeys m = ox::OxModifierKeys::of(event->modifiers());
    const ox::OxTargetPlatform platform = ox::targetPlatformOf(this, false);
    const bool alt = m.alt;
    const bool primary = m.primary(platform);
    const bool secondary = m.secondary(platform);
    const bool shift = m.shift;
    const int key = event->key();
    const auto selected = m_controller->selected();
    const int columns = static_cast<int>(m_props.columns.size());
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        // Navigation keys combined with these modifiers are left to others.
        if (alt || secondary) {
            return false;
        }
        break;
    default:
        break;
    }
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
        // Jumps to the first or last row and keeps the column. In an empty table the key is still
        // used up.
        if (primary) {
            if (m_props.rowCount > 0) {
                m_controller->select(
                    UxCellPosition{key == Qt::Key_Up ? 0 : m_props.rowCount - 1, selected ? selected->column : 0});
            }
            return true;
        }
        moveSelection(key == Qt::Key_Up ? -1 : 1, 0);
        return true;
    case Qt::Key_Left:
    case Qt::Key_Right:
        if (primary) {
            return false;
        }
        moveSelection(0, key == Qt::Key_Left ? -1 : 1);
        return true;
    case Qt::Key_Home:
    case Qt::Key_End:
        if (primary) {
            return false;
        }
        if (!selected) {
            // Without a selection this selects the first cell, through the same rule as the arrow
            // keys.
            moveSelection(0, 0);
        } else if (columns > 0) {
            m_controller->select(UxCellPosition{selected->row, key == Qt::Key_Home ? 0 : columns - 1});
        }
        return true;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        moveSelection(key == Qt::Key_PageUp ? -rowsPerPage() : rowsPerPage(), 0);
        return true;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: {
        if (primary || alt || secondary) {
            return false;
        }
        // Shift+Tab can arrive as Backtab or as Tab with the Shift modifier, so both are checked.
        const bool back = key == Qt::Key_Backtab || shift;
        if (!selected) {
            if (columns > 0 && m_props.rowCount > 0) {
                m_controller->select(UxCellPosition{0, 0});
                return true;
            }
            return false;
        }
        const auto target = back ? previousCell(*selected) : nextCell(*selected);
        // At either end of the table the key is not used, so Tab moves the focus on to the next
        // control instead of being trapped.
        if (!target) {
            return false;
        }
        m_controller->select(*target);
        return true;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
    case Qt::Key_F2: {
        if (!selected || (key == Qt::Key_F2 && shift)) {
            return false;
        }
        // Holding the key down activates once; the repeats are used up so that they don't reach
        // anything else.
        if (event->isAutoRepeat()) {
            return true;
        }
        const UxCellActivation kind = key == Qt::Key_Space ? UxCellActivation::space
                                      : key == Qt::Key_F2  ? UxCellActivation::f2
                                                           : UxCellActivation::enter;
        activate(*selected, kind);
        return true;
    }
    case Qt::Key_Escape:
        // With nothing to clear, Escape passes on to what encloses the table.
        if (!selected) {
            return false;
        }
        if (!event->isAutoRepeat()) {
            m_controller->select(std::nullopt);
        }
        return true;
    default:
        return false;
    }
}

bool UxDataTable::event(QEvent* event)
{
    if (event->type() == ox::ContextChangedEvent::eventType()) {
        // Must precede the repaints below, which read the stored look. The cell builder is not
        // called again for this.
        refreshLook();
        for (auto* header : m_headerCells) {
            header->update();
        }
        for (auto& [pos, cell] : m_cells) {
            cell->widget->update();
        }
        m_frame->update();
        viewport()->update();
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Tab is caught here because QWidget::event() would use it to move the focus before
        // keyPressEvent() sees it.
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && QApplication::focusWidget() == this) {
            if (handleKey(key)) {
                key->accept();
                return true;
            }
        }
    }
    return QAbstractScrollArea::event(event);
}

void UxDataTable::keyPressEvent(QKeyEvent* event)
{
    // Keys that bubble up from a child, such as an open editor, must not move the selection.
    if (QApplication::focusWidget() == this && handleKey(event)) {
        event->accept();
        return;
    }
    // Left unaccepted, so that the parent widget gets the key.
    event->ignore();
}

void UxDataTable::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    // Entering by keyboard selects the first cell, so that there is something to act on. A mouse
    // press is left out, as it selects its own cell.
    const bool fromKeyboard = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason
                              || (event->reason() != Qt::MouseFocusReason && UxFocusVisibility::isKeyboard());
    if (fromKeyboard && m_controller && !m_controller->selected() && m_props.rowCount > 0
        && !m_props.columns.empty()) {
        m_controller->select(UxCellPosition{0, 0});
    }
}

void UxDataTable::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollRanges();
    layoutHeader();
    layoutCells();
}

void UxDataTable::scrollContentsBy(int dx, int)
{
    // The header moves only sideways, so vertical scrolling leaves it alone. The base method is
    // not called: layoutCells() puts each cell in its new place.
    if (dx != 0) {
        layoutHeader();
    }
    layoutCells();
}

// ---- the cell editor ----

UxDataCellTextEditor::UxDataCellTextEditor(Props props, QWidget* parent)
    : QWidget(parent), m_props(std::move(props)), m_edit(new QLineEdit(this))
{
    setObjectName(QStringLiteral("UxDataCellTextEditor"));
    setFocusPolicy(Qt::NoFocus);
    m_edit->setObjectName(QStringLiteral("UxDataCellTextEditor"));
    m_edit->setFrame(false);
    m_edit->setMaxLength(m_props.maxLength);
    // The line's limit counts UTF-16 units and may keep the first half of a
    // character that does not fit: that half goes too.
    connect(m_edit, &QLineEdit::textEdited, this, [this](const QString& text) {
        // Looks for a high surrogate without its low half. Removing it with setText() doesn't emit
        // textEdited, so this handler isn't entered again.
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i].isHighSurrogate() && (i + 1 == text.size() || !text[i + 1].isLowSurrogate())) {
                // Read before setText(), which moves the cursor to the end. It steps back by one
                // only if the removed unit was before it.
                const int cursor = m_edit->cursorPosition();
                m_edit->setText(QString(text).remove(i, 1));
                m_edit->setCursorPosition(cursor > i ? cursor - 1 : cursor);
                return;
            }
        }
    });
    m_edit->setAlignment(m_props.textAlign | Qt::AlignVCenter);
    m_edit->setText(m_props.text);
    // With the text selected, the first key typed replaces it.
    m_edit->selectAll();
    m_edit->setAccessibleName(m_props.semanticLabel);
    // The same 8 px at the sides that paintIn() leaves around plain cell text.
    m_edit->setTextMargins(8, 8, 8, 8);
    m_edit->setContentsMargins(0, 0, 0, 0);
    // The filter sees keys, composition and focus loss before the line edit does.
    m_edit->installEventFilter(this);
    // Taken from the parent where there is one, since this editor is only just being built.
    const ox::OxThemePalette palette = ox::OxThemePalette::of(parent ? parent : this, false);
    QPalette qp = m_edit->palette();
    qp.setColor(QPalette::Base, palette.surface.toQColor());
    qp.setColor(QPalette::Text, palette.foreground.toQColor());
    m_edit->setPalette(qp);
    m_edit->setFont(UxTextStyles::body(parent ? parent : this).font);
    // The focus waits because the builder's widget is placed in its cell and shown only after this
    // constructor returns. If the edit has ended by then, the focus must not be taken.
    ox::runAfterFrame(this, [this] {
        if (!m_finished) {
            m_edit->setFocus(Qt::OtherFocusReason);
        }
    });
}

UxDataCellTextEditor::~UxDataCellTextEditor()
{
    // The line edit outlives this body as a child. Marking the edit as finished and removing the
    // filter keeps its last focus loss from submitting on a half-destroyed editor.
    m_finished = true;
    m_edit->removeEventFilter(this);
}

void UxDataCellTextEditor::resizeEvent(QResizeEvent*)
{
    m_edit->setGeometry(rect());
}

// Searches upward each time, because the editor gets its place in the table only after it is
// built. Null when it stands in no table.
UxDataTableController* UxDataCellTextEditor::controller() const
{
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* table = qobject_cast<UxDataTable*>(w)) {
            return table->m_controller;
        }
    }
    return nullptr;
}

// Returning true keeps the event from the line edit; false lets it handle the event as usual.
bool UxDataCellTextEditor::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_edit) {
        return false;
    }
    switch (event->type()) {
    case QEvent::InputMethod: {
        auto* im = static_cast<QInputMethodEvent*>(event);
        // Remembered between events, because Enter, Escape and Tab mean something else while a
        // composition is open.
        m_composing = !im->preeditString().isEmpty();
        return false;
    }
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        const int k = key->key();
        const bool ours = k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Escape || k == Qt::Key_Tab
                          || k == Qt::Key_Backtab;
        if (!ours) {
            return false;
        }
        if (m_composing) {
            // The input method's own keys: Enter confirms the composition only.
            if (event->type() == QEvent::KeyPress && (k == Qt::Key_Return || k == Qt::Key_Enter)) {
                QGuiApplication::inputMethod()->commit();
                return true;
            }
            // During a composition Escape and Tab are left to the line edit, so they don't end the
            // edit.
            return false;
        }
        if (event->type() == QEvent::ShortcutOverride) {
            key->accept();  // these keys are the editor's, not a shortcut's
            return true;
        }
        // Repeats are swallowed, so that an Enter still held down from opening the editor doesn't
        // close it at once.
        if (key->isAutoRepeat()) {
            return true;
        }
        if (k == Qt::Key_Escape) {
            cancel();
        } else if (k == Qt::Key_Tab || k == Qt::Key_Backtab) {
            finish(k == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier) ? UxCellExit::previous
                                                                                   : UxCellExit::next);
        } else {
            finish(UxCellExit::commit);
        }
        return true;
    }
    case QEvent::FocusOut: {
        // A menu over the editor or another window coming to the front takes the
        // focus only for a while: the edit goes on when it comes back.
        auto* focus = static_cast<QFocusEvent*>(event);
        // Other ways of losing the focus, such as a click elsewhere, submit the text. If the edit
        // has already ended by key, nothing more happens.
        if (!m_finished && focus->reason() != Qt::PopupFocusReason && focus->reason() != Qt::ActiveWindowFocusReason) {
            finish(UxCellExit::commit);
        }
        return false;
    }
    default:
        return false;
    }
}

void UxDataCellTextEditor::finish(UxCellExit exit)
{
    if (m_finished) {
        return;
    }
    // The owner can refuse the text by returning false: the edit then stays open and unfinished,
    // and can be submitted again.
    if (m_props.onSubmit && !m_props.onSubmit(m_edit->text(), exit)) {
        return;
    }
    // Set before endEdit(), which rebuilds the cell and moves the focus; the focus loss that
    // follows would otherwise submit a second time.
    m_finished = true;
    if (auto* c = controller()) {
        c->endEdit(exit);
    }
}

void UxDataCellTextEditor::cancel()
{
    if (m_finished) {
        return;
    }
    // Without this mark the focus loss caused by endEdit() would submit the very text that was
    // cancelled. onSubmit is not called here.
    m_finished = true;
    if (auto* c = controller()) {
        c->endEdit(UxCellExit::cancel);
    }
}

} // namespace pellavo::ux

#include "ux_data_table.moc"
