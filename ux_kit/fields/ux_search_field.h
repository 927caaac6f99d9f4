// A one-line search field: the search glyph in front and, while there is text, a
// button that empties it. Escape empties a field with text and is consumed; in an
// empty field it passes on, so the enclosing dialog or popover closes. The field
// takes the focus when first shown. Interface thread only.
#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace pellavo::ox {
class OxIcon;
}

namespace pellavo::ux {

class UxIconButton;
class UxTextController;
class UxTextField;

class UxSearchField : public QWidget {
    Q_OBJECT
public:
    struct Props {
        // Owned by the caller; without one the field keeps its own.
        QPointer<UxTextController> controller{};
        // The placeholder, and the spoken label without semanticLabel.
        QString hint{};
        // Every edit, and the empty text when the field is cleared.
        std::function<void(const QString&)> onChanged{};
        std::function<void(const QString&)> onSubmitted{};
        std::optional<QString> semanticLabel{};
    };

    static constexpr double kClearSize = 24;

    explicit UxSearchField(Props props, QWidget* parent = nullptr);
    ~UxSearchField() override;

    void setProps(Props props);
    [[nodiscard]] const Props& props() const { return m_props; }
    [[nodiscard]] UxTextController* controller() const;
    [[nodiscard]] UxTextField* textField() const { return m_field; }
    [[nodiscard]] UxIconButton* clearButton() const { return m_clear; }
    // Empties the field and tells onChanged.
    void clear();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void bind();
    void apply();

    Props m_props;
    UxTextController* m_own = nullptr;
    QPointer<UxTextController> m_bound;
    ox::OxIcon* m_glyph;
    UxIconButton* m_clear;
    UxTextField* m_field;
};

} // namespace pellavo::ux
