// Section headers and the inspector's sections. A header with onToggle is a
// button whose chevron turns a quarter towards the end while collapsed; without
// it the header is a plain heading. A section shows its children under its
// header unless it is collapsed and can collapse at all (a section without
// onToggle always shows them); the change of height eases over 180 ms from the top.
#pragma once

#include "ux_kit/interactive/ux_interactive.h"

#include <functional>
#include <vector>

namespace pellavo::ox {
class KitAnimation;
class KitText;
}

namespace pellavo::ux {

// The clickable part of a header that toggles: title and chevron.
class UxSectionToggle : public UxInteractive {
    Q_OBJECT
public:
    explicit UxSectionToggle(QWidget* parent = nullptr);
    [[nodiscard]] bool isCollapsed() const { return m_collapsed; }
    [[nodiscard]] QString title() const;
    // The chevron's turn as drawn now: 0 pointing down, -90 degrees pointing to the end.
    [[nodiscard]] double chevronTurn() const { return m_turn; }
    // 0..1: how much of the hover fill shows now.
    [[nodiscard]] double hoverAmount() const { return m_hover; }

private:
    friend class UxSectionHeader;
    void set(const QString& title, bool collapsed, std::function<void()> onToggle);
    void paintToggle(QPainter& p, UxStates states);

    ox::KitText* m_title;
    bool m_collapsed = false;
    bool m_hasTurn = false;
    double m_turn = 0;
    double m_turnFrom = 0;
    double m_hover = 0;
    double m_hoverFrom = 0;
    ox::KitAnimation* m_turnAnimation;
    ox::KitAnimation* m_hoverAnimation;
};

class UxSectionHeader : public QWidget {
    Q_OBJECT
public:
    struct Props {
        QString title{};
        bool collapsed = false;
        // When set the header is a toggle button.
        std::function<void()> onToggle{};
    };

    static constexpr int kHeight = 28;
    static constexpr int kPadding = 8;
    static constexpr int kChevronGap = 4;
    static constexpr int kChevron = 16;
    static constexpr int kChangeMs = 120;

    // Takes the trailing element (may be null) as its own.
    explicit UxSectionHeader(Props props, QWidget* trailing = nullptr, QWidget* parent = nullptr);
    ~UxSectionHeader() override;

    void setHeaderProps(Props props);
    [[nodiscard]] const Props& headerProps() const { return m_props; }
    // Null without onToggle.
    [[nodiscard]] UxSectionToggle* toggle() const { return m_props.onToggle ? m_toggle : nullptr; }
    [[nodiscard]] ox::KitText* titleView() const { return m_title; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void applyLook();
    void arrange();

    Props m_props;
    UxSectionToggle* m_toggle;
    ox::KitText* m_title;
    QWidget* m_trailing;
};

class UxInspectorSection : public QWidget {
    Q_OBJECT
public:
    struct Props {
        QString title{};
        bool collapsed = false;
        std::function<void()> onToggle{};
    };

    static constexpr int kPadding = 4;
    static constexpr int kChildGap = 4;
    static constexpr int kExpandMs = 180;

    // Takes the children and the header actions as its own.
    UxInspectorSection(Props props, std::vector<QWidget*> children, std::vector<QWidget*> actions = {},
                       QWidget* parent = nullptr);
    ~UxInspectorSection() override;

    void setSectionProps(Props props);
    [[nodiscard]] const Props& sectionProps() const { return m_props; }
    [[nodiscard]] UxSectionHeader* header() const { return m_header; }
    // Whether the children are meant to show (the height may still be easing).
    [[nodiscard]] bool showsContent() const;
    // The box holding the children, clipped to the height shown now.
    [[nodiscard]] QWidget* contentBox() const { return m_content; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    // A child's new size reaches the content box, not the section.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    [[nodiscard]] int contentHeightAt(int width) const;
    void arrange();
    void syncShown(bool animate);

    Props m_props;
    std::vector<QWidget*> m_children;
    UxSectionHeader* m_header;
    QWidget* m_content;
    ox::KitAnimation* m_animation;
    // 0 hidden .. 1 shown, as drawn now.
    double m_open = 0;
    double m_openFrom = 0;
    double m_openTo = 0;
};

} // namespace pellavo::ux
