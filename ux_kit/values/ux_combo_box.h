// A one-line text field with a drop-down list of suggested values. Typed text
// stays pending until committed (Enter, a pick from the list, or leaving the
// field); a committed value is trimmed, checked by the owner's validate and
// reported. An invalid entry committed with Enter shows a warning; one left by
// moving away is replaced by the current value. The list always shows every
// option; typing an option's name only moves the highlight to it.
//
// The list is an entry of the window's overlay rather than a popover route: a
// route would take the focus, and the field keeps it while the list is open (the
// keys go on editing and steering the highlight).
#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLineEdit;
class QScrollArea;

namespace pellavo::ox {
class OxIcon;
}

namespace pellavo::ux {

class UxInteractive;
class UxComboList;

class UxComboBox : public QWidget {
    Q_OBJECT
public:
    struct Props {
        QString value{};
        std::vector<QString> options{};
        std::function<void(const QString&)> onChanged{};
        std::function<bool(const QString&)> validate{};
        std::optional<QString> hint{};
        double width = 60;
        std::optional<QString> semanticLabel{};
    };

    static constexpr int kHeight = 28;
    static constexpr int kRow = 28;
    static constexpr int kListMaxHeight = 232;
    static constexpr int kListMinWidth = 96;

    explicit UxComboBox(Props props, QWidget* parent = nullptr);
    ~UxComboBox() override;

    void setProps(Props props);
    [[nodiscard]] const Props& props() const { return m_props; }
    [[nodiscard]] QString text() const;
    [[nodiscard]] bool hasWarning() const { return m_error; }
    [[nodiscard]] bool isDirty() const { return m_dirty; }
    [[nodiscard]] bool isListOpen() const { return bool(m_list); }
    [[nodiscard]] int highlight() const { return m_highlight; }
    [[nodiscard]] QLineEdit* input() const { return m_input; }
    [[nodiscard]] UxInteractive* chevron() const { return m_chevron; }
    // The open list (null when closed), in the window's coordinates.
    [[nodiscard]] UxComboList* list() const { return m_list; }
    // The first option equal to the trimmed text in lower case, or -1.
    [[nodiscard]] int currentOptionOf(const QString& text) const;
    void toggle();
    void pick(int index);

    [[nodiscard]] QSize sizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    bool event(QEvent* event) override;

private:
    friend class UxComboList;
    bool commit(const QString& text, bool forced);
    void revert();
    void setError(bool error);
    void open();
    void close();
    void moveHighlight(int delta);
    void scrollHighlightIntoView();
    void placeList();
    void onFocusChanged(bool focused);
    void applyLook();
    void layoutChildren();

    Props m_props;
    QLineEdit* m_input;
    UxInteractive* m_chevron;
    ox::OxIcon* m_warning;
    QPointer<UxComboList> m_list;
    bool m_focused = false;
    bool m_dirty = false;
    bool m_error = false;
    int m_highlight = -1;
};

// The open list: every option in 28 px rows, scrolling past 232 px.
class UxComboList : public QWidget {
    Q_OBJECT
public:
    UxComboList(UxComboBox* box, QWidget* window);
    [[nodiscard]] QScrollArea* scroller() const { return m_scroll; }
    // The row's rectangle in the list's coordinates (scrolling included).
    [[nodiscard]] QRect rowRect(int index) const;
    void refresh();

private:
    UxComboBox* m_box;
    QScrollArea* m_scroll;
    QWidget* m_rows;
};

} // namespace pellavo::ux
