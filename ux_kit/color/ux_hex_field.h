// The colour picker's entry for a colour typed as hex digits after a fixed "#".
// It hands a colour to its owner only when the text is committed and valid: an
// invalid entry committed with Enter stays with a warning, one left by moving the
// focus away is thrown away, Escape restores. A colour changed elsewhere never
// replaces what the user is typing.
#pragma once

#include "ox_kit/theme/ox_color.h"

#include <QWidget>

#include <functional>

class QLineEdit;

namespace pellavo::ox {
class OxIcon;
}

namespace pellavo::ux {

class UxHexField : public QWidget {
    Q_OBJECT
public:
    struct Props {
        ox::OxColor color;
        bool enabled = true;
        QString label;
        QString errorText;
        std::function<void(const ox::OxColor&)> onSubmitted;
    };

    static constexpr int kHeight = 28;
    static constexpr int kMaxLength = 9;

    explicit UxHexField(Props props, QWidget* parent = nullptr);
    ~UxHexField() override;

    void setProps(Props props);
    [[nodiscard]] const Props& props() const { return m_props; }
    [[nodiscard]] QString text() const;
    [[nodiscard]] bool hasWarning() const { return m_error; }
    [[nodiscard]] bool isDirty() const { return m_dirty; }
    [[nodiscard]] QLineEdit* input() const { return m_input; }
    [[nodiscard]] QSize sizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    bool commit(bool fromEnter);
    void revert();
    void setError(bool error);
    void applyLook();
    void layoutChildren();

    Props m_props;
    QLineEdit* m_input;
    ox::OxIcon* m_warning;
    bool m_dirty = false;
    bool m_error = false;
    bool m_focused = false;
};

} // namespace pellavo::ux
