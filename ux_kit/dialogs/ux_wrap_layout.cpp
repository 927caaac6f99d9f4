/*
 * Lays items out in rows, opening a new row when the next item would overrun the width. One
 * routine, place(), does all the arithmetic: heightForWidth() uses it as a dry run and
 * setGeometry() to move the items, so for the same width both see the same rows. Items belong to
 * the layout until takeAt() hands them back.
 */
#include "ux_kit/dialogs/ux_wrap_layout.h"

#include <QWidget>

#include <algorithm>

namespace pellavo::ux {

UxWrapLayout::UxWrapLayout(QWidget* parent, int gap, Qt::Alignment lines)
    : QLayout(parent), m_gap(gap), m_toEnd(lines.testFlag(Qt::AlignRight))
{
    setContentsMargins(0, 0, 0, 0);
}

UxWrapLayout::~UxWrapLayout()
{
    // Deleting an item that wraps a widget leaves the widget alone; that one goes with its parent.
    for (QLayoutItem* item : m_items)
        delete item;
}

void UxWrapLayout::addItem(QLayoutItem* item)
{
    m_items.push_back(item);
}

QLayoutItem* UxWrapLayout::itemAt(int index) const
{
    return index >= 0 && index < count() ? m_items[size_t(index)] : nullptr;
}

QLayoutItem* UxWrapLayout::takeAt(int index)
{
    if (index < 0 || index >= count())
        return nullptr;
    QLayoutItem* item = m_items[size_t(index)];
    m_items.erase(m_items.begin() + index);
    return item;
}

int UxWrapLayout::heightForWidth(int width) const
{
    return place(QRect(0, 0, width, 0), false);
}

void UxWrapLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    place(rect, true);
}

QSize UxWrapLayout::sizeHint() const
{
    return minimumSize();
}

QSize UxWrapLayout::minimumSize() const
{
    // Wide enough for the widest item alone, so only one row is counted here; further rows come
    // from heightForWidth().
    QSize size;
    for (QLayoutItem* item : m_items)
        size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

int UxWrapLayout::place(const QRect& rect, bool apply) const
{
    const QMargins margins = contentsMargins();
    const QRect area = rect.marginsRemoved(margins);
    const int room = std::max(0, area.width());
    struct Placed {
        QLayoutItem* item;
        QSize size;
    };
    std::vector<Placed> line;
    int lineWidth = 0;
    int lineHeight = 0;
    int y = area.y();
    const auto finish = [&] {
        int x = m_toEnd ? area.x() + room - lineWidth : area.x();
        for (const Placed& p : line) {
            if (apply)
                p.item->setGeometry(QRect(QPoint(x, y), p.size));
            x += p.size.width() + m_gap;
        }
        y += lineHeight;
    };
    for (QLayoutItem* item : m_items) {
        // Items of hidden widgets count as empty and leave no gap behind.
        if (item->isEmpty())
            continue;
        QSize hint = item->sizeHint();
        if (room > 0)
            hint.setWidth(std::min(hint.width(), room));
        // A label that wraps inside a fixed width needs the height of its lines.
        if (item->hasHeightForWidth())
            hint.setHeight(std::max(hint.height(), item->heightForWidth(hint.width())));
        // With a room of 300 and a gap of 8, three items 100 wide add up to 100, 208, then 316, so
        // the third opens a second row.
        if (!line.empty() && lineWidth + m_gap + hint.width() > room) {
            finish();
            y += m_gap;
            line.clear();
            lineWidth = 0;
            lineHeight = 0;
        }
        lineWidth += (line.empty() ? 0 : m_gap) + hint.width();
        lineHeight = std::max(lineHeight, hint.height());
        line.push_back({item, hint});
    }
    if (!line.empty())
        finish();
    // y stands at the bottom of the last row with no gap after it; without items only the margins
    // remain.
    return y - area.y() + margins.top() + margins.bottom();
}

} // namespace pellavo::ux
