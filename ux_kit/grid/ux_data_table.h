// A spreadsheet-like grid: a header row of column titles with resize handles,
// rows of cells whose content the owner builds, leading columns that stay put
// while the rest scroll sideways, one selected cell, and in-place editing that the
// owner starts. The owner keeps the data; the table keeps only view state (user
// widths, hover, taps). Only the cells in view exist, plus the cell being edited,
// which is kept (and its editor with it) while scrolled away.
//
// The table never starts an edit: it reports activations (click, double click,
// Enter, F2, Space) and the owner calls beginEdit. Letters and digits do nothing.
#pragma once

#include "ux_kit/interactive/ux_change_notifier.h"

#include <QAbstractScrollArea>
#include <QFont>
#include <QPointer>
#include <QStaticText>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QLineEdit;
class QPainter;

namespace pellavo::ox {
struct OxThemePalette;
}

namespace pellavo::ux {

class UxDataTable;
struct UxTextStyle;

struct UxCellPosition {
    int row = 0;
    int column = 0;
    bool operator==(const UxCellPosition&) const = default;
    bool operator<(const UxCellPosition& o) const { return row != o.row ? row < o.row : column < o.column; }
    [[nodiscard]] QString toString() const;
};

struct UxDataColumn {
    QString id;
    QString title;
    double width = 120;
    double minWidth = 80;
    double maxWidth = 800;
};

struct UxDataCellState {
    bool selected = false;
    bool editing = false;
    bool rowHovered = false;
    bool operator==(const UxDataCellState&) const = default;
};

enum class UxCellActivation { click, doubleClick, enter, f2, space };
[[nodiscard]] QString toString(UxCellActivation activation);

enum class UxCellExit { commit, cancel, next, previous };
[[nodiscard]] QString toString(UxCellExit exit);

// What a cell shows: a text the table paints in the cell style, or a widget of the
// owner's (an editor, usually) that the table owns from then on.
struct UxDataCellContent {
    QString text{};
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    QWidget* widget = nullptr;
};

// One built data cell: the owner's content, the row hover and the pointer. Spoken
// as a table cell, selected while it is the selected one.
class UxDataTableCell : public QWidget {
    Q_OBJECT
public:
    UxDataTableCell(UxDataTable* table, QWidget* parent);
    [[nodiscard]] UxDataTable* table() const { return m_table; }
    void placeContent();

    UxCellPosition position;
    UxDataCellState state;
    bool pinned = false;
    QString text;
    Qt::Alignment alignment;
    QPointer<QWidget> content;

    // Paints the cell's background and text at `box` of the table's viewport.
    void paintIn(QPainter& p, const QRectF& box, const ox::OxThemePalette& palette, const UxTextStyle& body);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void paintCellText(QPainter& p, const QRectF& box, const UxTextStyle& style);

    UxDataTable* m_table;
    QStaticText m_shaped;
    QString m_shapedText;
    QFont m_shapedFont;
};

class UxDataTableController : public UxChangeNotifier {
public:
    UxDataTableController() = default;
    ~UxDataTableController() override;

    [[nodiscard]] const std::optional<UxCellPosition>& selected() const { return m_selected; }
    [[nodiscard]] const std::optional<UxCellPosition>& editing() const { return m_editing; }
    [[nodiscard]] UxDataTable* attachedTable() const { return m_table; }

    void select(std::optional<UxCellPosition> position, bool reveal = true);
    void beginEdit(UxCellPosition position);
    void endEdit(UxCellExit exit = UxCellExit::commit);
    // Forgets a selected or edited cell outside rows x columns.
    void clampTo(int rowCount, int columnCount);

private:
    friend class UxDataTable;
    std::optional<UxCellPosition> m_selected;
    std::optional<UxCellPosition> m_editing;
    QPointer<UxDataTable> m_table;
};

class UxDataTable : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int kHeaderHeight = 36;
    static constexpr int kHandleWidth = 8;
    static constexpr int kResizeStep = 16;
    static constexpr int kDoubleClickMs = 300;
    static constexpr double kDoubleClickSlop = 100;
    static constexpr double kTapSlop = 18;

    struct Props {
        std::vector<UxDataColumn> columns{};
        int rowCount = 0;
        std::function<UxDataCellContent(const QWidget& context, UxCellPosition, UxDataCellState)> cellBuilder{};
        UxDataTableController* controller = nullptr;  // required; the owner's
        int pinnedColumnCount = 0;
        double rowHeight = 36;
        std::function<void(UxCellPosition, UxCellActivation, QRect globalRect)> onCellActivated{};
        std::function<void(std::optional<UxCellPosition>)> onSelectionChanged{};
        QString semanticLabel{};
    };

    explicit UxDataTable(Props props, QWidget* parent = nullptr);
    ~UxDataTable() override;

    // The owner's rebuild: new data, columns or controller.
    void setProps(Props props);
    [[nodiscard]] const Props& props() const { return m_props; }

    [[nodiscard]] int pinnedCount() const;
    [[nodiscard]] double effectiveWidth(int column) const;
    [[nodiscard]] std::optional<double> widthOverride(const QString& columnId) const;
    // The cell's rectangle in global coordinates while it is in view, else none.
    [[nodiscard]] std::optional<QRect> cellRect(UxCellPosition position) const;
    // The same in the viewport's coordinates, whether in view or not (none when invalid).
    [[nodiscard]] std::optional<QRectF> cellRectInViewport(UxCellPosition position) const;
    void revealCell(UxCellPosition position);
    [[nodiscard]] int rowsPerPage() const;
    [[nodiscard]] std::optional<int> hoveredRow() const { return m_hoveredRow; }
    [[nodiscard]] bool isTableFocused() const { return m_focused; }
    // The cells built now, and the widget of one (null when not built).
    [[nodiscard]] std::vector<UxCellPosition> builtCells() const;
    [[nodiscard]] QWidget* cellWidget(UxCellPosition position) const;
    [[nodiscard]] QWidget* headerCell(int column) const;
    [[nodiscard]] QWidget* resizeHandle(int column) const;
    // What assistive technology finds in the table, in reading order: each column's
    // header and resize handle, then the data cells built now.
    [[nodiscard]] std::vector<QWidget*> semanticChildren() const;
    // How often the owner's builder ran (to tell rebuilds from repaints).
    [[nodiscard]] int64_t buildCount() const { return m_builds; }

    // Resize a column from the keyboard or assistive technology: +/- 16, rounded.
    void stepColumnWidth(int column, int direction);

    // Used by the cells, header and handles.
    void cellPressed(UxCellPosition position, QMouseEvent* event);
    void cellReleased(UxCellPosition position, QMouseEvent* event);
    // The hovered row, and where the pointer rests (none once it left the table).
    void setHoveredRow(std::optional<int> row, std::optional<QPointF> pointer = std::nullopt);
    void resizeStarted(int column);
    void resizeMoved(int column, double dx);
    void resizeEnded(int column);
    [[nodiscard]] bool isResizing(int column) const;
    // The controller's view of the table.
    void takeFocusBack();
    void activate(UxCellPosition position, UxCellActivation activation);

protected:
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void leaveEvent(QEvent* event) override;

private:
    struct Cell;
    struct Look;
    void refreshLook();
    void attach(UxDataTableController* controller);
    void detach();
    void controllerChanged();
    void refreshStates(bool focusChanged);
    void layoutCells();
    void layoutHeader();
    void updateScrollRanges();
    void buildCell(Cell& cell, UxDataCellState state);
    void discard(Cell& cell);
    [[nodiscard]] UxDataCellState stateOf(UxCellPosition position) const;
    [[nodiscard]] double pinnedWidth() const;
    [[nodiscard]] std::optional<int> rowAt(QPointF local) const;  // a data row under a viewport point
    [[nodiscard]] double columnLeft(int column) const;  // in content, without scrolling
    [[nodiscard]] bool handleKey(QKeyEvent* event);
    void moveSelection(int dRow, int dColumn);
    [[nodiscard]] std::optional<UxCellPosition> nextCell(UxCellPosition from) const;
    [[nodiscard]] std::optional<UxCellPosition> previousCell(UxCellPosition from) const;
    void focusChanged();
    void paintGrid(QPaintEvent* event);
    void frameCell(QWidget* cell, bool selected);

    friend class UxDataTableController;
    friend class UxDataCellTextEditor;
    Props m_props;
    UxDataTableController* m_controller = nullptr;  // cleared by its destructor
    UxChangeNotifier::ListenerId m_listener = 0;
    std::optional<UxCellPosition> m_lastReported;
    std::optional<int> m_hoveredRow;
    std::optional<QPointF> m_pointer;  // global
    bool m_focused = false;
    int64_t m_builds = 0;

    std::map<QString, double> m_overrides;
    std::map<QString, double> m_declared;
    std::optional<QString> m_resizing;
    double m_resizeStart = 0;
    double m_resizeDistance = 0;

    struct PendingTap {
        UxCellPosition cell;
        uint64_t pointer = 0;
        QPointF position;
    };
    std::optional<PendingTap> m_pendingTap;
    std::optional<std::pair<UxCellPosition, QPointF>> m_lastClick;
    int m_lastClickTimer = 0;

    // Regions of the viewport: pinned header, header, pinned body, body.
    QWidget* m_regions[4] = {};
    std::vector<QWidget*> m_headerCells;
    std::map<UxCellPosition, std::unique_ptr<Cell>> m_cells;
    std::vector<std::unique_ptr<Cell>> m_spare;
    // The palette and cell text style, read once per theme rather than per cell.
    std::unique_ptr<Look> m_look;
    QWidget* m_frame = nullptr;
    std::optional<UxCellPosition> m_laidOutEditing;

public:
    [[nodiscard]] const Look& look() const { return *m_look; }
};

// A one-line editor that fills a cell in edit mode. Enter (and focus loss) commit,
// Tab and Shift+Tab commit and move, Escape cancels; onSubmit may refuse, and the
// editor then stays open with its text. Key repeats of those keys do nothing.
class UxDataCellTextEditor : public QWidget {
    Q_OBJECT
public:
    struct Props {
        QString text;
        std::function<bool(const QString& text, UxCellExit exit)> onSubmit;
        Qt::Alignment textAlign = Qt::AlignLeft;
        int maxLength = 32767;
        QString semanticLabel;
    };
    explicit UxDataCellTextEditor(Props props, QWidget* parent = nullptr);
    ~UxDataCellTextEditor() override;

    [[nodiscard]] QLineEdit* lineEdit() const { return m_edit; }
    [[nodiscard]] bool isFinished() const { return m_finished; }
    // The table drops the editor: no further commit, not even on focus loss.
    void discard() { m_finished = true; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void finish(UxCellExit exit);
    void cancel();
    [[nodiscard]] UxDataTableController* controller() const;

    Props m_props;
    QLineEdit* m_edit;
    bool m_finished = false;
    bool m_composing = false;
};

} // namespace pellavo::ux
