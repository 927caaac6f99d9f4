// The kit's check box (with a third, mixed value) and radio button. Both are
// controlled: activation reports the value the owner should pass back and the
// control changes nothing of its own; without a callback they are disabled (a
// dimmed glyph, a muted label, no clicks or keys). They share one row: the glyph
// in a small frame that shows the hover fill and the focus ring, and the label to
// its right, part of the clickable area.
#pragma once

#include "ux_kit/interactive/ux_interactive.h"

#include <functional>
#include <optional>

namespace pellavo::ox {
class KitText;
class OxCheckBox;
struct OxThemePalette;
}

namespace pellavo::ux {

class UxToggleRow : public UxInteractive {
    Q_OBJECT
public:
    static constexpr int kFramePadding = 2;
    static constexpr int kLabelGap = 8;
    static constexpr int kMinRowHeight = 28;

    ~UxToggleRow() override;

    [[nodiscard]] bool isRadio() const { return m_radio; }
    [[nodiscard]] bool isOn() const { return m_on; }
    [[nodiscard]] bool isMixed() const { return m_mixed; }
    [[nodiscard]] bool isEnabled() const { return m_enabled; }
    // Spoken name: the label, else the semantic label.
    [[nodiscard]] QString spokenLabel() const;
    // Null without a label.
    [[nodiscard]] ox::KitText* labelView() const { return m_label; }
    [[nodiscard]] QWidget* glyphView() const { return m_glyph; }
    // The glyph with its padding, where hover and focus show.
    [[nodiscard]] QRect glyphFrame() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override;
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    UxToggleRow(QWidget* glyph, double radius, bool radio, QWidget* parent);
    struct Row {
        std::function<void()> activation;
        std::optional<QString> label;
        std::optional<QString> semanticLabel;
        bool on = false;
        bool mixed = false;
    };
    void setRow(Row row);
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void paintRow(QPainter& p, UxStates states);
    void applyLook();
    void arrange();

    QWidget* m_glyph;
    ox::KitText* m_label = nullptr;
    double m_radius;
    bool m_radio;
    bool m_on = false;
    bool m_mixed = false;
    bool m_enabled = false;
    std::optional<QString> m_semanticLabel;
};

class UxCheckbox : public UxToggleRow {
    Q_OBJECT
public:
    struct Props {
        // None is the mixed state.
        std::optional<bool> value{};
        // Receives the new value; none disables the box.
        std::function<void(bool)> onChanged{};
        std::optional<QString> label{};
        // Spoken only when there is no label.
        std::optional<QString> semanticLabel{};
    };

    explicit UxCheckbox(Props props, QWidget* parent = nullptr);
    ~UxCheckbox() override;

    void setCheckboxProps(Props props);
    [[nodiscard]] const Props& checkboxProps() const { return m_props; }
    [[nodiscard]] ox::OxCheckBox* glyph() const { return m_box; }

private:
    Props m_props;
    ox::OxCheckBox* m_box;
};

// The radio's circle: a 1.5 px ring and, when selected, an 8 px dot.
class UxRadioGlyph : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSize = 16;
    explicit UxRadioGlyph(QWidget* parent = nullptr);
    void setState(bool selected, bool enabled);
    [[nodiscard]] static ox::OxColor ringColorOf(const ox::OxThemePalette& palette, bool selected, bool enabled);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_selected = false;
    bool m_enabled = true;
};

// The part of a radio that does not depend on its value type.
class UxRadioButton : public UxToggleRow {
    Q_OBJECT
public:
    ~UxRadioButton() override;
    [[nodiscard]] UxRadioGlyph* glyph() const { return m_circle; }

protected:
    explicit UxRadioButton(QWidget* parent);
    void setRadio(bool selected, std::function<void()> activation, std::optional<QString> label);

private:
    UxRadioGlyph* m_circle;
};

// Calls a radio's onChanged under the kit's guard.
void uxReportRadioChange(const std::function<void()>& call);

// A radio standing for `value` among buttons sharing `groupValue`. Activation
// reports `value`, also when it is already the group's value.
template <class T>
class UxRadio : public UxRadioButton {
public:
    struct Props {
        T value{};
        std::optional<T> groupValue{};
        std::function<void(const T&)> onChanged{};
        std::optional<QString> label{};
    };

    explicit UxRadio(Props props, QWidget* parent = nullptr) : UxRadioButton(parent) { setRadioProps(std::move(props)); }

    void setRadioProps(Props props)
    {
        m_props = std::move(props);
        const bool selected = m_props.groupValue && *m_props.groupValue == m_props.value;
        std::function<void()> activation;
        if (m_props.onChanged) {
            activation = [this] {
                const auto onChanged = m_props.onChanged;
                const T value = m_props.value;
                uxReportRadioChange([&] { onChanged(value); });
            };
        }
        setRadio(selected, std::move(activation), m_props.label);
    }
    [[nodiscard]] const Props& radioProps() const { return m_props; }
    [[nodiscard]] bool isSelected() const { return isOn(); }

private:
    Props m_props;
};

} // namespace pellavo::ux
