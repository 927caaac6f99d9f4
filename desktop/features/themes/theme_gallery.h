// What the theme and master dialogs share: a row of cards that wraps to the width
// it gets, the Cancel action, and the switch of a dialog's action button.
#pragma once

#include "ux_kit/dialogs/ux_dialog.h"

#include <QLayout>
#include <QString>

#include <functional>
#include <vector>

namespace pellavo::desktop {

// Lays its items out left to right and wraps them, `spacing` apart both ways.
class CardFlow : public QLayout {
public:
    explicit CardFlow(QWidget* parent, int spacing);
    ~CardFlow() override;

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
    int place(const QRect& rect, bool apply) const;

    std::vector<QLayoutItem*> m_items;
    int m_gap;
};

// Gives the action button `index` of the dialog that holds `content` a new press
// handler; none shows it disabled. Nothing before the dialog is shown.
void setDialogAction(QWidget* content, int index, std::function<void()> onPressed);
// Whether that button is enabled now.
[[nodiscard]] bool dialogActionEnabled(const QWidget* content, int index);

} // namespace pellavo::desktop
