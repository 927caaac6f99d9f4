// The kit's one-line toolbar. Items sit left to right 2 px apart; when the row is
// too narrow, the items from the first that no longer fits onwards leave it and an
// overflow button at the row's end opens a popover that holds exactly those.
// What fits is decided in the one layout pass that places the items; the kept
// count is applied after the frame (focus, accessibility, the popover's list).
//
// An item is a description that can build its view more than once: the row holds
// one view of each, and the open popover builds its own for the items it shows.
#pragma once

#include <QMargins>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace pellavo::ux {

class UxIconButton;

struct UxToolbarEntry {
    std::function<QWidget*()> build;
    bool separator = false;
};

// The bar between groups: 1 x 16 px with 4 px of space each side.
class UxToolbarSeparator : public QWidget {
    Q_OBJECT
public:
    explicit UxToolbarSeparator(QWidget* parent = nullptr);
    [[nodiscard]] QSize sizeHint() const override { return {9, 16}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Where the one pass puts everything.
struct UxOverflowLayout {
    int kept = 0;
    bool overflows = false;
    std::vector<QPoint> offsets;  // of the kept items
    QPoint button;                // valid when overflows
    QSize size;

    static constexpr int kGap = 2;

    // Items of these sizes (separators flagged) and the overflow button, in a row
    // of at most `maxWidth` (none: unbounded) and `maxHeight`.
    [[nodiscard]] static UxOverflowLayout compute(const std::vector<QSize>& items, const std::vector<bool>& separators,
                                                  QSize button, std::optional<int> maxWidth, int maxHeight);
};

class UxToolbar : public QWidget {
    Q_OBJECT
public:
    // The separator entry the application places between groups.
    [[nodiscard]] static UxToolbarEntry separator();

    UxToolbar(std::vector<UxToolbarEntry> items, QString overflowLabel, QMargins padding = QMargins(2, 2, 2, 2),
              QWidget* parent = nullptr);
    ~UxToolbar() override;

    void setItems(std::vector<UxToolbarEntry> items);
    [[nodiscard]] int itemCount() const { return static_cast<int>(m_entries.size()); }
    [[nodiscard]] QWidget* itemView(int index) const { return m_views[static_cast<size_t>(index)]; }
    // A new view of an item's description (the popover's).
    [[nodiscard]] QWidget* buildItem(int index) const;
    [[nodiscard]] UxIconButton* overflowButton() const { return m_button; }
    // How many items the row shows, as last applied after a frame.
    [[nodiscard]] int visibleCount() const { return m_visible; }
    // The kept count of the last layout (before it is applied).
    [[nodiscard]] int laidOutCount() const { return m_layout.kept; }
    // Indexes of the items the popover holds: from the first hidden one on, without
    // separators at either end.
    [[nodiscard]] const std::vector<int>& overflowList() const { return m_overflow; }
    // The open popover's panel, if any.
    [[nodiscard]] QWidget* popoverPanel() const { return m_panel; }
    void openOverflow();
    // Natural width: every item and the gaps, no button.
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

signals:
    void overflowChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void layoutRow();
    // Applies the kept count after the frame when it changed.
    void visibleChanged();
    void applyVisible();

    std::vector<UxToolbarEntry> m_entries;
    std::vector<QWidget*> m_views;
    QString m_overflowLabel;
    QMargins m_padding;
    UxIconButton* m_button;
    UxOverflowLayout m_layout;
    int m_visible = 0;
    bool m_started = false;
    std::vector<int> m_overflow;
    QPointer<QWidget> m_panel;
};

// Moves the focus from the focused widget to the previous (-1) or next (+1)
// focusable one among the row's views and their insides; nothing wraps. True when it moved.
bool uxMoveFocusInRow(const std::vector<QWidget*>& views, int step);

} // namespace pellavo::ux
