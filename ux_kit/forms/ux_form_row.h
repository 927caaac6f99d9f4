// Rows of forms and inspectors. A form row puts a label (with an optional
// description) before its control when it is given 440 px or more and stacks them
// below that; an inspector row puts a short label and controls of equal width on
// one compact line. Both lay their children out by hand for the width they are
// given (no layout objects), so a long form lays out in one pass per row.
#pragma once

#include <QWidget>

#include <optional>
#include <vector>

namespace pellavo::ox {
class KitText;
}

namespace pellavo::ux {

class UxFormRow : public QWidget {
    Q_OBJECT
public:
    struct Props {
        QString label{};
        std::optional<QString> description{};
        // The label column of the wide layout (callers use 100, 120, 140 and 220).
        double labelWidth = 120;
        // The label takes the free width and the control sits at the end, at most
        // half the row wide.
        bool trailingControl = false;
        // In the wide layout the control keeps to the top, level with the label,
        // instead of centring on the label column: a description that changes with
        // the choice leaves the control where it is.
        bool controlAtTop = false;
    };

    static constexpr int kWideFrom = 440;
    static constexpr int kGap = 16;
    static constexpr int kStackGap = 8;
    static constexpr int kMinHeight = 36;
    static constexpr int kVerticalPadding = 4;

    // Takes the control as its child.
    UxFormRow(Props props, QWidget* child, QWidget* parent = nullptr);
    ~UxFormRow() override;

    void setRowProps(Props props);
    [[nodiscard]] const Props& rowProps() const { return m_props; }
    [[nodiscard]] QWidget* child() const { return m_child; }
    // The label column: the label and, when set, the description under it.
    [[nodiscard]] QWidget* labelColumn() const { return m_column; }
    [[nodiscard]] static bool stacksAt(int width) { return width < kWideFrom; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    struct Placement {
        QRect column;
        QRect control;
        int labelHeight = 0;
        int height = 0;
    };
    // Memoised for the last width: a layout asks for the height and then places
    // the row at the same width, and wrapping the texts is the costly part.
    [[nodiscard]] const Placement& placeAt(int width) const;
    [[nodiscard]] Placement computePlacement(int width) const;
    void forget() { m_memoWidth = -1; }
    void applyLook();
    void arrange();

    Props m_props;
    QWidget* m_child;
    QWidget* m_column;
    ox::KitText* m_label;
    ox::KitText* m_description = nullptr;
    mutable int m_memoWidth = -1;
    mutable Placement m_memo;
};

class UxInspectorRow : public QWidget {
    Q_OBJECT
public:
    struct Props {
        std::optional<QString> label{};
        double labelWidth = 72;
    };

    static constexpr int kMinHeight = 28;
    static constexpr int kGap = 8;
    static constexpr int kTrailingGap = 4;

    // Takes the children and the trailing element (may be null) as its own.
    UxInspectorRow(Props props, std::vector<QWidget*> children, QWidget* trailing = nullptr,
                   QWidget* parent = nullptr);
    ~UxInspectorRow() override;

    [[nodiscard]] const std::vector<QWidget*>& controls() const { return m_children; }
    [[nodiscard]] ox::KitText* labelView() const { return m_label; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void applyLook();
    void arrange();

    Props m_props;
    std::vector<QWidget*> m_children;
    QWidget* m_trailing;
    ox::KitText* m_label = nullptr;
};

} // namespace pellavo::ux
