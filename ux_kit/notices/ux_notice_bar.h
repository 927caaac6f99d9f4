// Message-bearing elements: the inline notice bar (glyph, message, text buttons
// and an optional close button; with actions it stacks its buttons under the
// message below 520 px, without actions it never stacks) and the centred empty
// state of a panel or list (glyph, title, explanation, buttons, at most 400 wide).
#pragma once

#include "ox_kit/icons/ox_icons.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace pellavo::ox {
class KitText;
class OxIcon;
}

namespace pellavo::ux {

class UxButton;
class UxIconButton;

struct UxNoticeAction {
    QString label;
    std::function<void()> onPressed;
    // Given to the button as its object name.
    std::optional<QString> key;
};

class UxNoticeBar : public QWidget {
    Q_OBJECT
public:
    struct Props {
        QString message{};
        ox::OxIcons icon = ox::OxIcons::info;
        std::vector<UxNoticeAction> actions{};
        // When set, a close button is shown.
        std::function<void()> onDismiss{};
        std::optional<QString> dismissKey{};
    };

    static constexpr int kStackBelow = 520;
    static constexpr double kRadius = 8;

    explicit UxNoticeBar(Props props, QWidget* parent = nullptr);
    ~UxNoticeBar() override;

    [[nodiscard]] const Props& noticeProps() const { return m_props; }
    [[nodiscard]] bool stacksAt(int width) const { return !m_props.actions.empty() && width < kStackBelow; }
    [[nodiscard]] ox::KitText* messageView() const { return m_message; }
    [[nodiscard]] const std::vector<UxButton*>& actionButtons() const { return m_buttons; }
    // Null without onDismiss.
    [[nodiscard]] UxIconButton* closeButton() const { return m_close; }
    // Padding inside the frame: left, top, right, bottom.
    [[nodiscard]] QMargins padding() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    // Lays out for a width; moves the children only with `apply`. Answers the height.
    int place(int width, bool apply) const;
    void applyLook();

    Props m_props;
    ox::OxIcon* m_icon;
    ox::KitText* m_message;
    std::vector<UxButton*> m_buttons;
    UxIconButton* m_close = nullptr;
};

class UxEmptyState : public QWidget {
    Q_OBJECT
public:
    struct Props {
        QString title{};
        std::optional<QString> message{};
        std::optional<ox::OxIcons> icon{};
    };

    static constexpr int kMaxWidth = 400;
    static constexpr int kPadding = 24;

    // Takes the action elements as its own.
    explicit UxEmptyState(Props props, std::vector<QWidget*> actions = {}, QWidget* parent = nullptr);
    ~UxEmptyState() override;

    [[nodiscard]] ox::KitText* titleView() const { return m_title; }
    [[nodiscard]] ox::KitText* messageView() const { return m_message; }
    [[nodiscard]] ox::OxIcon* iconView() const { return m_icon; }
    // The column as placed now, in this widget's coordinates.
    [[nodiscard]] QRect columnRect() const { return m_column; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    // The column's height for its width; places the children at `origin` with `apply`.
    int place(int columnWidth, QPoint origin, bool apply) const;
    void applyLook();
    void arrange();

    Props m_props;
    std::vector<QWidget*> m_actions;
    ox::OxIcon* m_icon = nullptr;
    ox::KitText* m_title;
    ox::KitText* m_message = nullptr;
    QRect m_column;
};

// Places widgets at their size hints in lines of at most `width`, `spacing` apart
// in both directions, each line centred or at the start. Answers the height;
// moves them only with `apply`.
int uxFlowWidgets(const std::vector<QWidget*>& widgets, QPoint origin, int width, int spacing, bool centred,
                  bool apply);

} // namespace pellavo::ux
