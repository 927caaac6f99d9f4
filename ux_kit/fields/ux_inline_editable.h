// A name shown as plain text that turns into an edit field in place: a double
// click or F2 starts editing with the whole name selected; Enter or moving the
// focus elsewhere commits, Escape cancels. The owner hears the trimmed name only
// when it differs from the trimmed name it gave. Enter and Escape put the focus
// back on the name, so a keyboard user stays on the item. Interface thread only.
#pragma once

#include "ux_kit/theme/ux_text_styles.h"

#include <QWidget>

#include <functional>
#include <optional>

class QLineEdit;

namespace pellavo::ux {

class UxInteractive;

class UxInlineEditable : public QWidget {
    Q_OBJECT
public:
    struct Props {
        QString text{};
        std::function<void(const QString&)> onSubmitted{};
        // None: the kit's body style.
        std::optional<UxTextStyle> style{};
        // A click on the name, or its keyboard activation.
        std::function<void()> onTap{};
        std::optional<QString> semanticLabel{};
    };

    static constexpr double kDisplayRadius = 4;
    static constexpr int kDisplayPad = 2;
    static constexpr int kFieldPad = 3;
    static constexpr double kFieldBorder = 1.5;

    explicit UxInlineEditable(Props props, QWidget* parent = nullptr);
    ~UxInlineEditable() override;

    void setProps(Props props);
    [[nodiscard]] const Props& props() const { return m_props; }
    [[nodiscard]] bool isEditing() const { return m_editing; }
    // The shown name: the widget that holds the focus while not editing.
    [[nodiscard]] UxInteractive* display() const { return m_display; }
    // The edit field (hidden while not editing).
    [[nodiscard]] QLineEdit* field() const { return m_field; }
    // Starts a rename, as a double click or F2 does; nothing while editing.
    void startEditing();

    [[nodiscard]] QSize sizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    class Box;
    void finish(bool commit, bool refocus = true);
    void applyLook();
    [[nodiscard]] UxTextStyle style() const;

    Props m_props;
    UxInteractive* m_display;
    Box* m_box;
    QLineEdit* m_field;
    bool m_editing = false;
};

} // namespace pellavo::ux
