#include "desktop/features/themes/theme_gallery.h"

#include "ux_kit/buttons/ux_button.h"
#include "ux_kit/dialogs/ux_dialog.h"
#include "ux_kit/l10n/generated/desktop_ox_localizations.h"

#include <QPointer>
#include <QWidget>

#include <algorithm>

namespace pellavo::desktop {

CardFlow::CardFlow(QWidget* parent, int spacing) : QLayout(parent), m_gap(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

CardFlow::~CardFlow()
{
    for (QLayoutItem* item : m_items)
        delete item;
}

void CardFlow::addItem(QLayoutItem* item)
{
    m_items.push_back(item);
}

QLayoutItem* CardFlow::itemAt(int index) const
{
    return index >= 0 && index < count() ? m_items[size_t(index)] : nullptr;
}

QLayoutItem* CardFlow::takeAt(int index)
{
    if (index < 0 || index >= count())
        return nullptr;
    QLayoutItem* item = m_items[size_t(index)];
    m_items.erase(m_items.begin() + index);
    return item;
}

int CardFlow::heightForWidth(int width) const
{
    return place(QRect(0, 0, width, 0), false);
}

void CardFlow::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    place(rect, true);
}

QSize CardFlow::sizeHint() const
{
    return minimumSize();
}

QSize CardFlow::minimumSize() const
{
    QSize size;
    for (QLayoutItem* item : m_items)
        size = size.expandedTo(item->minimumSize());
    return size;
}

int CardFlow::place(const QRect& rect, bool apply) const
{
    int x = rect.x();
    int y = rect.y();
    int line = 0;
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        QSize hint = item->sizeHint();
        // A label that wraps inside a fixed width needs the height of its lines.
        if (item->hasHeightForWidth())
            hint.setHeight(std::max(hint.height(), item->heightForWidth(hint.width())));
        if (x > rect.x() && x + hint.width() > rect.right() + 1) {
            x = rect.x();
            y += line + m_gap;
            line = 0;
        }
        if (apply)
            item->setGeometry(QRect(QPoint(x, y), hint));
        x += hint.width() + m_gap;
        line = std::max(line, hint.height());
    }
    return y + line - rect.y();
}

namespace {

ux::UxDialog* dialogOf(const QWidget* content)
{
    for (QWidget* w = content ? content->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto* dialog = qobject_cast<ux::UxDialog*>(w))
            return dialog;
    return nullptr;
}

} // namespace

void setDialogAction(QWidget* content, int index, std::function<void()> onPressed)
{
    ux::UxDialog* dialog = dialogOf(content);
    if (!dialog || index < 0 || index >= int(dialog->actionButtons().size()))
        return;
    ux::UxButton* button = dialog->actionButtons()[size_t(index)];
    auto props = button->buttonProps();
    props.onPressed = std::move(onPressed);
    button->setButtonProps(props);
}

bool dialogActionEnabled(const QWidget* content, int index)
{
    ux::UxDialog* dialog = dialogOf(content);
    if (!dialog || index < 0 || index >= int(dialog->actionButtons().size()))
        return false;
    return bool(dialog->actionButtons()[size_t(index)]->buttonProps().onPressed);
}

} // namespace pellavo::desktop
