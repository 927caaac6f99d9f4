/*
 * Lets the user choose a table size and inserts the table. TableGridView tracks a highlighted size
 * and reports changes and picks through callbacks; TableGridPicker adds the size text and the way
 * to the dialog, whose content is InsertTableForm. showTablePicker and insertTableFromDialog run
 * these, and both end in insertAnswer. The answers come back after the popover or dialog has
 * closed, so they travel in shared optionals, along with a weak pointer that tells whether the tab
 * still lives.
 */
#include "desktop/features/tables/table_insert_picker.h"

#include "desktop/features/properties/object_actions.h"
#include "desktop/features/tables/table_tools.h"
#include "desktop/l10n/generated/app_localizations.h"
#include "desktop/shared/app_texts.h"
#include "desktop/shared/keep_focus_after_menu.h"
#include "engine/editor/editor_controller.h"
#include "model/entity/model_limits.h"
#include "ox_kit/base/kit_text.h"
#include "ox_kit/theme/ox_theme_palette.h"
#include "ux_kit/buttons/ux_button.h"
#include "ux_kit/dialogs/ux_dialog.h"
#include "ux_kit/l10n/generated/desktop_ox_localizations.h"
#include "ux_kit/popovers/ux_popover.h"
#include "ux_kit/theme/ux_text_styles.h"
#include "ux_kit/values/ux_number_field.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>

namespace pellavo::desktop {

namespace TableGridGeometry {

// Rows come from y and columns from x, both counted from 1: the point (45, 25) gives floor(1.25) +
// 1 = 2 rows and floor(2.25) + 1 = 3 columns. Points outside the grid give sizes outside it.
TableSize hoverAt(double x, double y)
{
    return {int(std::floor(y / kPitch)) + 1, int(std::floor(x / kPitch)) + 1};
}

// Caps the upper end only: x = 205 would be column 11 and becomes 10.
TableSize pickAt(double x, double y)
{
    const TableSize at = hoverAt(x, y);
    return {std::min(at.rows, kRows), std::min(at.columns, kColumns)};
}

} // namespace TableGridGeometry

namespace {

QString sizeLabel(const QWidget* context, TableSize size)
{
    return appTextsOf(context)->tableGridSize(size.rows, size.columns);
}

} // namespace

// The highlight starts at 1 × 1. Mouse tracking is needed for it to follow the pointer with no
// button held.
TableGridView::TableGridView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("grade-de-tabela"));
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setFixedSize(sizeHint());
    setAccessibleName(appTextsOf(parent)->chooseTableSize());
    setAccessibleDescription(sizeLabel(parent, m_size));
}

// 10 columns and 8 rows at a pitch of 20 make 200 × 160 pixels; the constructor fixes the widget
// to this size, so the painted cells and hoverAt agree.
QSize TableGridView::sizeHint() const
{
    return {TableGridGeometry::kColumns * TableGridGeometry::kPitch, TableGridGeometry::kRows * TableGridGeometry::kPitch};
}

// The one place where the highlight changes, for pointer and keys alike. Callers may pass a size
// one step outside the grid, since it is clamped here.
void TableGridView::select(int rows, int columns)
{
    const TableSize next{std::clamp(rows, 1, TableGridGeometry::kRows), std::clamp(columns, 1, TableGridGeometry::kColumns)};
    // Moves within one cell, or an arrow key at the edge, end here, with no repaint and no
    // callback.
    if (next == m_size)
        return;
    // Stored before the callback runs, so a listener that reads size() sees the new value.
    m_size = next;
    setAccessibleDescription(sizeLabel(this, m_size));
    update();
    if (onChanged)
        onChanged(m_size);
}

void TableGridView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto palette = ox::OxThemePalette::of(this);
    const QColor focus = palette.accent.toQColor();
    QColor outline = palette.foreground.toQColor();
    for (int i = 1; i <= TableGridGeometry::kRows; ++i) {
        for (int j = 1; j <= TableGridGeometry::kColumns; ++j) {
            // The third cell of a row starts at 2 × 20 + 1 = 41 and ends at 59, which leaves two
            // pixels to the next cell.
            const QRectF cell((j - 1) * TableGridGeometry::kPitch + 1, (i - 1) * TableGridGeometry::kPitch + 1, 18, 18);
            // The highlight is the whole block from the top-left cell to the chosen one, not just
            // that cell.
            const bool lit = i <= m_size.rows && j <= m_size.columns;
            if (lit) {
                QColor fill = focus;
                fill.setAlphaF(0.35);
                painter.fillRect(cell, fill);
            }
            outline.setAlphaF(lit ? 0.7 : 0.25);
            painter.setPen(QPen(outline, 1));
            // Half a pixel inwards on each side, so that the one-pixel outline covers whole pixels
            // inside the cell and is not blurred over two.
            painter.drawRect(cell.adjusted(0.5, 0.5, -0.5, -0.5));
        }
    }
    if (hasFocus()) {
        painter.setPen(QPen(focus, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 4, 4);
    }
}

void TableGridView::mouseMoveEvent(QMouseEvent* event)
{
    const TableSize at = TableGridGeometry::hoverAt(event->position().x(), event->position().y());
    select(at.rows, at.columns);
}

// The pick takes the pointer's position and not m_size, so it does not move the highlight or fire
// onChanged.
void TableGridView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The cell under the pointer, even where the highlight had not followed it.
    const TableSize at = TableGridGeometry::pickAt(event->position().x(), event->position().y());
    if (onPick)
        onPick(at);
}

// Arrows move the highlight by one cell and rely on select to stop at the edges. Return, Enter and
// Space pick the highlighted size.
void TableGridView::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Right: select(m_size.rows, m_size.columns + 1); return;
    case Qt::Key_Left: select(m_size.rows, m_size.columns - 1); return;
    case Qt::Key_Down: select(m_size.rows + 1, m_size.columns); return;
    case Qt::Key_Up: select(m_size.rows - 1, m_size.columns); return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (onPick)
            onPick(m_size);
        return;
    // Other keys go to the base class, which leaves them unaccepted so that a parent can handle
    // them.
    default: QWidget::keyPressEvent(event);
    }
}

// The focus ring is part of paintEvent, so gaining or losing focus has to repaint.
void TableGridView::focusInEvent(QFocusEvent* event)
{
    update();
    QWidget::focusInEvent(event);
}

void TableGridView::focusOutEvent(QFocusEvent* event)
{
    update();
    QWidget::focusOutEvent(event);
}

TableGridPicker::TableGridPicker(Props props, QWidget* parent) : QWidget(parent), m_props(std::move(props))
{
    setObjectName(QStringLiteral("table-grid-picker"));
    const auto t = appTextsOf(parent);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(0);
    m_grid = new TableGridView(this);
    layout->addWidget(m_grid, 0, Qt::AlignLeft);
    layout->addSpacing(4);
    auto* label = new ox::KitText(this);
    label->setObjectName(QStringLiteral("table-grid-size"));
    const ux::UxTextStyle small = ux::UxTextStyles::small(parent);
    // The muted colour is read again at each change of text, while the font stays the one found at
    // construction.
    auto textProps = [small, label](const QString& text) {
        ox::KitText::Props p;
        p.text = text;
        p.font = small.font;
        p.color = ox::OxThemePalette::of(label).textMuted;
        return p;
    };
    // Set once by hand, because the grid calls onChanged only when the size changes and not for
    // its starting size.
    label->setProps(textProps(sizeLabel(parent, m_grid->size())));
    m_label = label;
    layout->addWidget(label, 0, Qt::AlignLeft);
    m_grid->onChanged = [label, textProps](TableSize size) { label->setProps(textProps(sizeLabel(label, size))); };
    m_grid->onPick = [this](TableSize size) {
        if (m_props.onPick)
            m_props.onPick(size);
    };
    layout->addSpacing(4);
    auto* more = new ux::UxButton({.label = t->moreRowsAndColumns(),
                                   .onPressed =
                                       [this] {
                                           if (m_props.onMore)
                                               m_props.onMore();
                                       },
                                   .kind = ux::UxButtonKind::text},
                                  this);
    more->setObjectName(QStringLiteral("table-grid-more"));
    layout->addWidget(more, 0, Qt::AlignLeft);
    // With the focus on the grid, the arrow keys work without a click first.
    m_grid->setFocus();
}

// The cast holds because the constructor stores a KitText in m_label; a label of another type
// would need a change here too.
QString TableGridPicker::sizeText() const
{
    return static_cast<ox::KitText*>(m_label)->props().text;
}

// Rounds first, then clamps: 2.5 becomes 3, and 0.4 becomes 0 and then 1. The clamp is done on the
// double, so a huge value is cut to the limit before it is converted to int.
int clampTableRows(double value)
{
    return int(std::clamp<double>(std::round(value), 1, double(model::ModelLimits::tableRows.max)));
}

int clampTableColumns(double value)
{
    return int(std::clamp<double>(std::round(value), 1, double(model::ModelLimits::tableColumns.max)));
}

// The fields are created with empty props and get their values, limits and callbacks from rebuild
// at the end, so both must exist before that call.
InsertTableForm::InsertTableForm(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("table-insert-form"));
    const auto t = appTextsOf(parent);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    m_rows = new ux::UxNumberField({}, this);
    m_rows->setObjectName(QStringLiteral("table-insert-rows"));
    m_columns = new ux::UxNumberField({}, this);
    m_columns->setObjectName(QStringLiteral("table-insert-columns"));
    row->addWidget(m_rows, 1);
    row->addWidget(m_columns, 1);
    column->addLayout(row);
    column->addSpacing(4);
    auto* note = new ox::KitText(this);
    note->setObjectName(QStringLiteral("table-insert-limits"));
    ox::KitText::Props p;
    p.text = t->tableInsertLimits(model::ModelLimits::tableRows.max, model::ModelLimits::tableColumns.max);
    p.font = ux::UxTextStyles::small(parent).font;
    p.color = ox::OxThemePalette::of(parent).textMuted;
    p.maxLines = 4;
    note->setProps(p);
    column->addWidget(note);
    rebuild();
    new KeepFocusAfterMenu(this);
}

// Rebuilding writes the accepted value back into the field: 2.6 is stored and shown as 3, and a
// value above the limit as the limit.
void InsertTableForm::setRows(double value)
{
    m_size.rows = clampTableRows(value);
    rebuild();
}

void InsertTableForm::setColumns(double value)
{
    m_size.columns = clampTableColumns(value);
    rebuild();
}

// Sets both fields from m_size, which holds the truth; the fields only report edits through
// setRows and setColumns. Only the rows field asks for the focus.
void InsertTableForm::rebuild()
{
    const auto t = appTextsOf(this);
    const auto field = [](QString label, double value, double max, std::function<void(double)> onChanged,
                          bool autofocus) {
        return ux::UxNumberField::Props{.value = value,
                                        .onChanged = std::move(onChanged),
                                        .label = label,
                                        .min = 1.0,
                                        .max = max,
                                        .step = 1,
                                        .largeStep = 10,
                                        .fineStep = 0.1,
                                        .decimals = 0,
                                        .semanticLabel = label,
                                        .autofocus = autofocus};
    };
    m_rows->setProps(field(t->tableInsertRows(), m_size.rows, model::ModelLimits::tableRows.max,
                           [this](double v) { setRows(v); }, true));
    m_columns->setProps(field(t->tableInsertColumns(), m_size.columns, model::ModelLimits::tableColumns.max,
                              [this](double v) { setColumns(v); }, false));
}

// The route's own result is ignored. The insert action puts the size into `answer`, and any other
// way of closing leaves it empty, which the caller reads as cancelled.
model::Future<std::optional<TableSize>> showInsertTableDialog(QWidget* context)
{
    const auto t = appTextsOf(context);
    auto* form = new InsertTableForm(context);
    // The actions may run when the form is already gone, so they hold it by a pointer that turns
    // null with it.
    QPointer<InsertTableForm> shown = form;
    auto answer = std::make_shared<std::optional<TableSize>>();
    std::vector<ux::UxDialogAction> actions{
        ux::uxCancelAction(context, shown),
        {t->tableInsertAction(),
         [shown, answer] {
             if (!shown)
                 return;
             *answer = shown->size();
             // The size is read before this, since closing the dialog may take the form with it.
             ux::uxPopRoute(shown, std::nullopt);
         },
         ux::UxButtonKind::primary, true},
    };
    return ux::showUxDialog(context, t->insertTable(), std::move(actions), std::nullopt, form)
        .then(context, [answer](const ox::RouteResult&) { return *answer; });
}

namespace {

// `alive` is tested before `actions` is used, because the commands may have gone with their tab
// while the question was open.
void insertAnswer(ObjectActions& actions, const std::optional<TableSize>& size, const std::weak_ptr<void>& alive)
{
    if (!size || alive.expired())
        return;
    (void)TableTools::insertPicked(actions, size->rows, size->columns);
}

// The editor's memory slot doubles as the tab's life: the answer of a dialog that
// outlives its tab is dropped.
std::weak_ptr<void> tabLife(ObjectActions& actions)
{
    (void)TableTools::lastBorder(actions);
    // The slot has to be filled by the time it is read. A weak pointer taken from an empty slot is
    // expired at once, and then each answer would be dropped.
    return actions.controller().companions[QStringLiteral("pellavo-table-tools")];
}

} // namespace

void insertTableFromDialog(QWidget* context, ObjectActions& actions)
{
    // Without a current slide there is nowhere to insert, so the dialog is not shown.
    if (!context || !actions.controller().slideId().value())
        return;
    ObjectActions* target = &actions;
    const std::weak_ptr<void> alive = tabLife(actions);
    showInsertTableDialog(context).then(context, [target, alive](const std::optional<TableSize>& size) {
        insertAnswer(*target, size, alive);
        return true;
    });
}

// The popover leaves one of three outcomes: a size in `picked`, `more` set, or neither when it is
// simply dismissed, and then nothing happens.
void showTablePicker(QWidget* anchor, ObjectActions& actions)
{
    if (!anchor)
        return;
    ObjectActions* target = &actions;
    const std::weak_ptr<void> alive = tabLife(actions);
    auto picked = std::make_shared<std::optional<TableSize>>();
    auto more = std::make_shared<bool>(false);
    QPointer<QWidget> button = anchor;
    const auto t = appTextsOf(anchor);
    ux::showUxPopover(
        anchor,
        [picked, more](QWidget* parent) -> QWidget* {
            // The callbacks have to be passed to the picker's constructor, before there is a
            // picker to point at. They share this holder, which is empty at first and filled by
            // the same statement.
            auto shown = std::make_shared<QPointer<TableGridPicker>>();
            *shown = new TableGridPicker({.onPick =
                                              [shown, picked](TableSize size) {
                                                  *picked = size;
                                                  if (*shown)
                                                      ux::uxPopRoute(*shown, QVariant(true));
                                              },
                                          .onMore =
                                              [shown, more] {
                                                  *more = true;
                                                  if (*shown)
                                                      ux::uxPopRoute(*shown, std::nullopt);
                                              }},
                                         parent);
            return *shown;
        },
        t->chooseTableSize(), 228)
        .then(anchor, [picked, more, button, target, alive](const ox::RouteResult&) {
            // Both flags are set before the popover is closed, so they are settled when this runs.
            if (*picked) {
                insertAnswer(*target, *picked, alive);
            } else if (*more && button && !alive.expired()) {
                // Opened only now that the popover has closed, and on the anchor's window. The
                // anchor and the tab are checked first, because either may have gone meanwhile and
                // the call uses both.
                insertTableFromDialog(button->window(), *target);
            }
            return true;
        });
}

} // namespace pellavo::desktop
