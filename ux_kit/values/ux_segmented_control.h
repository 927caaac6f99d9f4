// A small set of mutually exclusive choices as a row of segments in one framed
// box. A click or the keyboard chooses one; with allowEmpty a click on the chosen
// segment clears the choice. The selection travels as a set, but the control only
// ever reports one value or none. Only one segment is a tab stop (the focused one,
// else the chosen one, else the first); the arrows move focus and choice together.
//
// UxSegmentedControl<T> is generic over the value type; the widget underneath
// (UxSegmentedControlBase) works on indices.
#pragma once

#include "ox_kit/icons/ox_icons.h"
#include "ox_kit/theme/ox_color.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace pellavo::ux {

class UxEasedFill;
class UxInteractive;

class UxSegmentedControlBase : public QWidget {
    Q_OBJECT
public:
    struct Segment {
        QString label;
        std::optional<ox::OxIcons> icon;
        bool showLabel = false;
    };
    struct Props {
        std::vector<Segment> segments;
        std::vector<bool> chosen;  // per segment
        // The index of the new single choice, or none for the empty set.
        std::function<void(std::optional<int>)> onChanged;
        bool allowEmpty = false;
        bool expanded = false;
        QString label;
    };

    static constexpr int kHeight = 28;

    explicit UxSegmentedControlBase(QWidget* parent = nullptr);
    ~UxSegmentedControlBase() override;

    [[nodiscard]] int segmentCount() const { return static_cast<int>(m_segments.size()); }
    [[nodiscard]] UxInteractive* segmentAt(int index) const { return m_segments.at(index); }
    [[nodiscard]] std::optional<int> focusedIndex() const { return m_focusedIndex; }
    [[nodiscard]] int tabStop() const;
    // Whether a segment draws its icon now (labelled segments give it up when short of
    // room) and whether its label is drawn whole (a cut one is in its tooltip).
    [[nodiscard]] bool showsIcon(int index) const;
    [[nodiscard]] bool labelFits(int index) const;

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void setBaseProps(Props props);
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void choose(int index);
    void rebuild();
    void layoutSegments();
    // What a segment asks for; withIcon false leaves out the icon of a labelled segment,
    // padding is the room on each side of its content.
    [[nodiscard]] int naturalWidth(int index, bool withIcon, int padding) const;
    [[nodiscard]] int naturalWidth(int index) const;
    // The widths of an expanded row in the room it has, noting in m_iconHidden which
    // labelled segments give up their icons to keep their labels.
    [[nodiscard]] std::vector<double> expandedWidths(double room);
    void updateLabelTooltip(int index);
    void paintSegment(QPainter& p, int index, const UxInteractive& surface, bool pressed, bool hovered, bool focused);
    // The background a segment eases to in its present states (transparent for none).
    [[nodiscard]] ox::OxColor backgroundOf(int index, bool pressed, bool hovered) const;
    void retargetFill(int index, bool animate);

    Props m_props;
    std::vector<UxInteractive*> m_segments;
    std::vector<std::unique_ptr<UxEasedFill>> m_fills;  // one per segment
    std::optional<int> m_focusedIndex;
    std::vector<bool> m_iconHidden;  // per segment, set by the layout
    int m_padding;                   // each side of a labelled segment's content, set by the layout
};

template <class T>
struct UxSegment {
    T value;
    QString label;
    std::optional<ox::OxIcons> icon{};
    bool showLabel = false;
};

template <class T>
class UxSegmentedControl : public UxSegmentedControlBase {
public:
    struct Props {
        std::vector<UxSegment<T>> segments;
        std::set<T> selected;
        std::function<void(std::set<T>)> onChanged;
        bool allowEmpty = false;
        bool expanded = false;
        QString label{};
    };

    explicit UxSegmentedControl(Props props, QWidget* parent = nullptr) : UxSegmentedControlBase(parent)
    {
        setProps(std::move(props));
    }

    void setProps(Props props)
    {
        m_typed = std::move(props);
        UxSegmentedControlBase::Props base;
        for (const auto& s : m_typed.segments) {
            base.segments.push_back({s.label, s.icon, s.showLabel});
            base.chosen.push_back(m_typed.selected.count(s.value) > 0);
        }
        base.onChanged = [this](std::optional<int> index) {
            if (!m_typed.onChanged) {
                return;
            }
            std::set<T> out;
            if (index) {
                out.insert(m_typed.segments.at(*index).value);
            }
            auto onChanged = m_typed.onChanged;
            onChanged(std::move(out));
        };
        base.allowEmpty = m_typed.allowEmpty;
        base.expanded = m_typed.expanded;
        base.label = m_typed.label;
        setBaseProps(std::move(base));
    }
    [[nodiscard]] const Props& props() const { return m_typed; }

private:
    Props m_typed;
};

} // namespace pellavo::ux
