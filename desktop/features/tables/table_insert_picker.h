// Choosing the size of a new table: a grid of 8 × 10 cells to point at or walk
// through, and the insert-table dialog for any size up to the table limits. Both
// only answer a size; the callers insert it.
#pragma once

#include "model/base/future.h"

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace pellavo::ux {
class UxNumberField;
}

namespace pellavo::desktop {

class ObjectActions;

// Rows then columns.
struct TableSize {
    int rows = 1;
    int columns = 1;
    bool operator==(const TableSize&) const = default;
};

namespace TableGridGeometry {
inline constexpr int kRows = 8;
inline constexpr int kColumns = 10;
inline constexpr int kPitch = 20; // an 18-pixel cell with a 1-pixel margin all round
// The size a hover at a local point asks for (select clamps it).
[[nodiscard]] TableSize hoverAt(double x, double y);
// The size a tap released at a local point picks, at most 8 × 10.
[[nodiscard]] TableSize pickAt(double x, double y);
} // namespace TableGridGeometry

// The painted grid; it takes focus and reads as a button with the highlighted size.
class TableGridView final : public QWidget {
    Q_OBJECT
public:
    explicit TableGridView(QWidget* parent = nullptr);

    [[nodiscard]] TableSize size() const { return m_size; }
    // The highlight, clamped to 1..8 rows and 1..10 columns.
    void select(int rows, int columns);
    std::function<void(TableSize)> onPick;
    std::function<void(TableSize)> onChanged;

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    TableSize m_size;
};

class TableGridPicker final : public QWidget {
    Q_OBJECT
public:
    struct Props {
        std::function<void(TableSize)> onPick;
        std::function<void()> onMore;
    };
    explicit TableGridPicker(Props props, QWidget* parent = nullptr);

    [[nodiscard]] TableGridView* grid() const { return m_grid; }
    [[nodiscard]] QString sizeText() const;

private:
    Props m_props;
    TableGridView* m_grid;
    QWidget* m_label;
};

// Typed or scrubbed values rounded and clamped to the limits, never refused.
[[nodiscard]] int clampTableRows(double value);
[[nodiscard]] int clampTableColumns(double value);

// The dialog's content: two number fields over the size, starting at 4 × 3.
class InsertTableForm final : public QWidget {
    Q_OBJECT
public:
    explicit InsertTableForm(QWidget* parent = nullptr);

    [[nodiscard]] TableSize size() const { return m_size; }
    [[nodiscard]] ux::UxNumberField* rowsField() const { return m_rows; }
    [[nodiscard]] ux::UxNumberField* columnsField() const { return m_columns; }
    void setRows(double value);
    void setColumns(double value);

private:
    void rebuild();

    TableSize m_size{4, 3};
    ux::UxNumberField* m_rows;
    ux::UxNumberField* m_columns;
};

// The size, or none when cancelled.
model::Future<std::optional<TableSize>> showInsertTableDialog(QWidget* context);

// The grid in a popover at the anchor; "More rows and columns…" closes it and opens
// the dialog while the anchor stands. The answer is inserted on the tab's slide.
void showTablePicker(QWidget* anchor, ObjectActions& actions);
// The Insert menu's command: the dialog, then the insert.
void insertTableFromDialog(QWidget* context, ObjectActions& actions);

} // namespace pellavo::desktop
