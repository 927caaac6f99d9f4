// A row of page tabs (icon and label) that selects one page of a panel. The
// selected tab is underlined and set in semibold; when the tabs do not fit and the
// owner allows it, the others collapse to their icons with the label as tooltip.
// The row scrolls sideways when even that does not fit, keeping the selected tab
// in view. The owner holds the selection: the bar only reports choices.
#pragma once

#include "ox_kit/icons/ox_icons.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pellavo::ux {

class UxEasedFill;
class UxInteractive;

struct UxTab {
    QString label;
    ox::OxIcons icon = ox::OxIcons::placeholder;
    bool operator==(const UxTab&) const = default;
};

class UxTabBar : public QWidget {
    Q_OBJECT
public:
    struct Props {
        std::vector<UxTab> tabs{};
        int selectedIndex = 0;
        std::function<void(int)> onChanged{};
        bool collapseToIcons = false;
    };

    static constexpr int kHeight = 32;
    static constexpr int kGap = 2;

    explicit UxTabBar(Props props, QWidget* parent = nullptr);
    ~UxTabBar() override;

    void setBarProps(Props props);
    [[nodiscard]] const Props& barProps() const { return m_props; }

    // Sum of the tabs' natural widths with the gaps between them.
    [[nodiscard]] double naturalWidth() const;
    [[nodiscard]] bool isCompact() const { return m_compact; }
    [[nodiscard]] UxInteractive* tabAt(int index) const;
    [[nodiscard]] double scrollOffset() const { return m_offset; }
    [[nodiscard]] int rowWidth() const;
    // The label a tab shows (empty when it shows only its icon).
    [[nodiscard]] bool showsLabel(int index) const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    [[nodiscard]] double tabWidth(int index, bool compact) const;
    void rebuild();
    void layoutRow();
    void reveal();
    void setOffset(double offset);

    Props m_props;
    QWidget* m_row;
    std::vector<UxInteractive*> m_buttons;
    std::vector<std::unique_ptr<UxEasedFill>> m_fills;
    bool m_compact = false;
    double m_offset = 0;
    std::optional<int> m_lastRevealed;
};

} // namespace pellavo::ux
