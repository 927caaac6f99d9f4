// The compact control that shows a font family and opens the font picker under
// itself, and the check that a picked family can really be drawn before it is
// applied to anything.
#pragma once

#include "model/base/future.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace pellavo::ux {
class UxToastService;
}

namespace pellavo::desktop {

class FontPickerButton : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 28;

    struct Props {
        std::optional<QString> value{};
        std::optional<QString> label{};
        QString tooltip{};
        // None disables the button; the empty text means the automatic entry.
        std::function<void(const QString&)> onChanged{};
        double width = 132;
        std::optional<QString> automaticLabel{};
        std::optional<QString> key{};
    };

    explicit FontPickerButton(Props props, QWidget* parent = nullptr);
    void setProps(Props props);
    [[nodiscard]] const Props& props() const { return m_props; }
    [[nodiscard]] QString shownText() const;
    [[nodiscard]] bool isEnabledControl() const { return static_cast<bool>(m_props.onChanged); }
    // Opens the picker when the button is enabled; the answer goes to onChanged.
    void open();
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(class QMouseEvent* event) override;
    void mouseReleaseEvent(class QMouseEvent* event) override;
    void keyPressEvent(class QKeyEvent* event) override;
    void enterEvent(class QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void apply();

    Props m_props;
    bool m_hover = false;
    bool m_pressed = false;
};

// Opens the picker in a 300 px popover (at most 440 high) anchored to the
// context's box; the chosen text (empty for the automatic entry), or none when
// dismissed.
model::Future<std::optional<QString>> showFontPicker(QWidget* context, const std::optional<QString>& current,
                                                     const std::optional<QString>& automaticLabel = std::nullopt);

// Whether the family can be drawn as itself: built-in families at once, installed
// ones once loaded. A failure shows an error toast naming the family while the
// context lives. The empty text answers false.
model::Future<bool> ensureFontAvailable(QWidget* context, const QString& family, ux::UxToastService* toasts);

} // namespace pellavo::desktop
