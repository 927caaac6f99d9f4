// A row of items that wraps onto further lines when the width runs out, each line
// aligned to the start or to the end: the action buttons of a dialog, and the
// galleries of cards the application's dialogs show.
#pragma once

#include <QLayout>

#include <vector>

namespace pellavo::ux {

class UxWrapLayout : public QLayout {
public:
    // `gap` apart both ways; lines start at the left, or end at the right with
    // `Qt::AlignRight`. Items keep their preferred size, narrowed only to the row.
    UxWrapLayout(QWidget* parent, int gap, Qt::Alignment lines = Qt::AlignLeft);
    ~UxWrapLayout() override;

    void addItem(QLayoutItem* item) override;
    [[nodiscard]] int count() const override { return int(m_items.size()); }
    [[nodiscard]] QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    [[nodiscard]] Qt::Orientations expandingDirections() const override { return {}; }
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSize() const override;

private:
    // The height the items take in `rect` (margins included); places them when asked.
    int place(const QRect& rect, bool apply) const;

    std::vector<QLayoutItem*> m_items;
    int m_gap;
    bool m_toEnd;
};

} // namespace pellavo::ux
