// The kit's text input: Qt's own line editor (one line) or plain-text editor
// (more lines) dressed in the kit's frame, so input methods with their preedit,
// undo, selection and the platform's text context menu (whose texts come from
// Qt's catalogue of the window's language) are Qt's. Linux has no smart quotes
// or dashes, so none are added.
//
// The owner holds the text in a UxTextController: setting it updates the field
// without reporting, and every edit made in the field updates it before onChanged
// hears of it. Enter while an input method composes only confirms the
// composition; a held Enter submits once. Interface thread only.
#pragma once

#include "ox_kit/theme/ox_color.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QHBoxLayout;
class QLineEdit;
class QPlainTextEdit;

namespace pellavo::ox {
class KitText;
class OxIcon;
struct OxThemePalette;
}

namespace pellavo::ux {

// A text with its selection (start == end: the caret), in UTF-16 offsets.
struct UxTextValue {
    QString text;
    int selectionStart = 0;
    int selectionEnd = 0;
    bool operator==(const UxTextValue&) const = default;
};

class UxTextController : public QObject {
    Q_OBJECT
public:
    explicit UxTextController(QString text = {}, QObject* parent = nullptr);

    [[nodiscard]] const UxTextValue& value() const { return m_value; }
    [[nodiscard]] const QString& text() const { return m_value.text; }
    // Offsets are clamped to the text; an equal value tells nobody.
    void setValue(UxTextValue value);
    // The caret goes to the end.
    void setText(QString text);
    // Empty, caret at 0.
    void clear();

signals:
    void changed();

private:
    UxTextValue m_value;
};

// Answers an input method's query of an editor, naming its submit key `action`.
// True when `event` was such a query and has been answered.
bool uxAnswerEnterKeyQuery(QWidget* editor, QEvent* event, Qt::EnterKeyType action);

// Turns an edit (the value before, the value the edit made) into the value kept.
using UxInputFormatter = std::function<UxTextValue(const UxTextValue& before, const UxTextValue& after)>;

// What the field's frame draws for its state.
struct UxTextFieldLook {
    ox::OxColor fill;
    ox::OxColor border;
    double borderWidth = 1;
    ox::OxColor text;
    bool operator==(const UxTextFieldLook&) const = default;
};

class UxTextField : public QWidget {
    Q_OBJECT
public:
    struct Props {
        // Owned by the caller; without one the field keeps its own.
        QPointer<UxTextController> controller{};
        QString semanticLabel{};
        std::optional<QString> hint{};
        std::function<void(const QString&)> onChanged{};
        std::function<void(const QString&)> onSubmitted{};
        bool autofocus = false;
        bool enabled = true;
        // None: plain text for one line, multi-line text otherwise.
        std::optional<Qt::InputMethodHints> keyboardType{};
        std::vector<UxInputFormatter> inputFormatters{};
        // What an input method labels the submit key (search, done, ...); none: its default.
        std::optional<Qt::EnterKeyType> textInputAction{};
        // None: as many lines as the text has.
        std::optional<int> maxLines = 1;
        std::optional<int> minLines{};
        // Shown inside the border at the start and end, in slots at least 28 x 16.
        // The field takes them as children; a replaced one is deleted. Hiding one
        // closes its slot.
        QWidget* prefix = nullptr;
        QWidget* suffix = nullptr;
        std::optional<QString> errorText{};
    };

    static constexpr double kRadius = 6;
    static constexpr int kMinHeight = 32;
    static constexpr int kPadX = 10;
    static constexpr int kPadY = 8;
    static constexpr int kSlotWidth = 28;
    static constexpr int kSlotHeight = 16;
    static constexpr int kErrorGap = 4;

    explicit UxTextField(Props props, QWidget* parent = nullptr);
    ~UxTextField() override;

    void setProps(Props props);
    [[nodiscard]] const Props& props() const { return m_props; }
    [[nodiscard]] UxTextController* controller() const;
    // The editor that takes the focus: a QLineEdit for one line, else a QPlainTextEdit.
    [[nodiscard]] QWidget* editor() const;
    [[nodiscard]] QLineEdit* lineEdit() const { return m_line; }
    [[nodiscard]] QPlainTextEdit* plainTextEdit() const { return m_plain; }
    [[nodiscard]] bool isMultiLine() const { return m_plain != nullptr; }
    // The input method hints the editor offers.
    [[nodiscard]] Qt::InputMethodHints keyboardType() const;
    // True while an input method composes in the editor.
    [[nodiscard]] bool isComposing() const { return !m_preedit.isEmpty(); }
    [[nodiscard]] bool hasEditorFocus() const;
    // The frame around the editor (the error line sits below it).
    [[nodiscard]] QWidget* frame() const { return m_frame; }
    // Null without errorText.
    [[nodiscard]] ox::KitText* errorWidget() const;
    [[nodiscard]] UxTextFieldLook look() const;
    [[nodiscard]] static UxTextFieldLook lookOf(const ox::OxThemePalette& palette, bool enabled, bool focused,
                                                bool hasError);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    class Frame;
    void buildEditor();
    void applyLook();
    void applySlots();
    void pullFromController();
    void editedInEditor();
    void submit();
    void fitLines();
    [[nodiscard]] UxTextValue editorValue() const;
    void writeEditor(const UxTextValue& value);

    Props m_props;
    UxTextController* m_ownController = nullptr;
    QPointer<UxTextController> m_bound;
    QWidget* m_frame;
    QHBoxLayout* m_row;
    QWidget* m_prefixSlot;
    QWidget* m_suffixSlot;
    QPointer<QWidget> m_prefix;
    QPointer<QWidget> m_suffix;
    QLineEdit* m_line = nullptr;
    QPlainTextEdit* m_plain = nullptr;
    QWidget* m_errorRow;
    ox::OxIcon* m_errorIcon;
    ox::KitText* m_errorText;
    QString m_preedit;
    bool m_syncing = false;
    bool m_autofocused = false;
};

} // namespace pellavo::ux
