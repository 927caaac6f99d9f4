// The kit's numeric entry: a 28 px box with an optional short label at the left
// (also the scrub handle), a text input and an optional unit. A value is typed as
// an arithmetic expression and committed with Enter or by leaving the field,
// stepped with the arrow keys (Shift large, Alt fine) or scrubbed by dragging the
// label. Without a value the field stands for several objects whose values differ
// ("mixed") and reports what the user does as a UxNumberChange for the owner to
// apply to each. The owner holds the value: every report is answered by setProps.
//
// The one idea: between two setProps the field remembers what it last reported
// (`reported`), so fast repeated steps continue from there instead of restarting
// from the owner's stale value. The wheel is never taken: a panel around scrolls.
#pragma once

#include "ux_kit/values/ux_number_expression.h"

#include <QPointF>
#include <QWidget>

#include <functional>
#include <optional>

class QLineEdit;

namespace pellavo::ox {
class OxIcon;
}

namespace pellavo::ux {

class UxNumberField : public QWidget {
    Q_OBJECT
public:
    struct Props {
        // None: mixed.
        std::optional<double> value{};
        // Without it the field is disabled.
        std::function<void(double)> onChanged{};
        std::function<void(const UxNumberChange&)> onNumberChange{};
        std::function<void()> onScrubStart{};
        std::function<void()> onScrubEnd{};
        std::optional<QString> label{};
        std::optional<QString> unit{};
        std::optional<double> min{};
        std::optional<double> max{};
        double step = 1;
        double largeStep = 10;
        double fineStep = 0.1;
        int decimals = 0;
        std::optional<QString> semanticLabel{};
        bool autofocus = false;
    };

    static constexpr int kHeight = 28;

    explicit UxNumberField(Props props, QWidget* parent = nullptr);
    ~UxNumberField() override;

    // The owner's rebuild: forgets what was reported; a text being typed stays.
    void setProps(Props props);
    [[nodiscard]] const Props& props() const { return m_props; }

    [[nodiscard]] static double roundTo(int decimals, double x) { return uxRoundTo(decimals, x); }

    [[nodiscard]] bool isFieldEnabled() const { return bool(m_props.onChanged); }
    // Scrubbing and the spoken increase and decrease need a value or onNumberChange.
    [[nodiscard]] bool canScrub() const;
    [[nodiscard]] QString text() const;
    [[nodiscard]] bool hasWarning() const { return m_error; }
    [[nodiscard]] bool isDirty() const { return m_dirty; }
    [[nodiscard]] bool isScrubbing() const { return m_scrubbing; }
    [[nodiscard]] QLineEdit* input() const { return m_input; }
    [[nodiscard]] QWidget* labelArea() const { return m_labelArea; }
    // The text shown for a value in the field's locale; empty for none.
    [[nodiscard]] QString textFor(std::optional<double> value) const;
    // The spoken value: the shown text and the unit, or the mixed label.
    [[nodiscard]] QString spokenValue() const;
    // Steps by `amount` as the arrow keys and the spoken actions do.
    void stepBy(double amount);

    [[nodiscard]] QSize sizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    friend class NumberFieldLabel;

    bool commit(bool fromEnter);
    void revert();
    void setValue(double v);
    void reportChange(UxNumberChange change);
    [[nodiscard]] double clampRound(double x) const;
    [[nodiscard]] double stepFor(Qt::KeyboardModifiers modifiers) const;
    void setError(bool error);
    void selectAllIfFocused();
    void onFocusChanged(bool focused);
    void scrubStart();
    void scrubUpdate(double dx, Qt::KeyboardModifiers modifiers);
    void scrubEnd();
    void applyLook();
    void layoutChildren();

    Props m_props;
    QLineEdit* m_input;
    QWidget* m_labelArea;
    ox::OxIcon* m_warning;
    bool m_focused = false;
    bool m_dirty = false;
    bool m_error = false;
    bool m_autofocused = false;
    std::optional<double> m_reported;
    bool m_scrubbing = false;
    double m_scrubValue = 0;
    double m_scrubApplied = 0;
};

} // namespace pellavo::ux
