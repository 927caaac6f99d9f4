// The thin bar at the bottom of a window: a leading group of text segments at the
// start and a trailing group at the end that shrinks to its content but never
// takes more than 60 % of the bar; segments of a group are separated by a muted
// "·" and are cut with an ellipsis when space is short. A segment may be
// clickable, carry a tooltip and announce its changes.
#pragma once

#include "ox_kit/icons/ox_icons.h"

#include <QFont>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace pellavo::ox {
class KitText;
}

namespace pellavo::ux {

struct UxStatusSegment {
    // May be empty when only the glyph is wanted.
    QString label;
    std::optional<ox::OxIcons> icon{};
    std::function<void()> onTap{};
    std::optional<QString> tooltip{};
    // Changes are announced by assistive technology.
    bool live = false;
    // Spoken in place of the label.
    std::optional<QString> semanticLabel{};
};

class UxStatusSegmentView;

class UxStatusBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMinHeight = 24;
    static constexpr int kPadding = 8;
    static constexpr int kGroupGap = 16;
    static constexpr double kTrailingShare = 0.6;
    static constexpr int kSeparatorSpace = 4;

    UxStatusBar(std::vector<UxStatusSegment> leading, std::vector<UxStatusSegment> trailing, QWidget* parent = nullptr);
    ~UxStatusBar() override;

    // Replaces the segments (the views are made anew only when the count or the
    // kind of a segment changes).
    void setSegments(std::vector<UxStatusSegment> leading, std::vector<UxStatusSegment> trailing);
    // Replaces the leading segment at `index` alone; the others keep their views unpainted.
    void setLeadingSegment(size_t index, UxStatusSegment segment);
    [[nodiscard]] const std::vector<UxStatusSegmentView*>& leadingViews() const { return m_leading.views; }
    [[nodiscard]] const std::vector<UxStatusSegmentView*>& trailingViews() const { return m_trailing.views; }
    // The groups' boxes as placed now (empty for a group without segments).
    [[nodiscard]] QRect leadingGroupRect() const { return m_leading.box; }
    [[nodiscard]] QRect trailingGroupRect() const { return m_trailing.box; }
    // The separators as placed now, leading group's first. They are painted by
    // the bar itself, so assistive technology never meets them.
    [[nodiscard]] std::vector<QRect> separatorRects() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    struct Group {
        std::vector<UxStatusSegmentView*> views;
        std::vector<QRect> separators;
        QRect box;
    };
    void rebuild(Group& group, std::vector<UxStatusSegment> segments, const char* name);
    [[nodiscard]] int naturalWidth(const Group& group) const;
    [[nodiscard]] int separatorWidth() const;
    // Places a group's segments in `box`, from its start or against its end.
    void placeGroup(Group& group, QRect box, bool atEnd);
    void applyLook();
    void arrange();
    // Places the segments after a change and repaints where separators went or came.
    void rearrange(const std::vector<QRect>& separatorsBefore);

    Group m_leading;
    Group m_trailing;
    // The separator's width and the font it was measured in: a bar lays itself out
    // several times for each change of a segment, and shaping the dot each time
    // cost the frame that shows the change as much as its paint.
    mutable std::optional<std::pair<QFont, int>> m_separator;
};

// One segment: glyph and label, drawn directly, or inside an interaction surface
// when it has onTap.
class UxStatusSegmentView : public QWidget {
    Q_OBJECT
public:
    explicit UxStatusSegmentView(UxStatusSegment segment, QWidget* parent = nullptr);
    ~UxStatusSegmentView() override;

    void setSegment(UxStatusSegment segment);
    [[nodiscard]] const UxStatusSegment& segment() const { return m_segment; }
    [[nodiscard]] ox::KitText* labelView() const { return m_label; }
    // The label as drawn at the current width.
    [[nodiscard]] QString shownLabel() const;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    [[nodiscard]] QMargins padding() const;
    void applyLook();
    void arrange();

    UxStatusSegment m_segment;
    bool m_initialised = false;
    QWidget* m_surface = nullptr;
    QWidget* m_icon = nullptr;
    ox::KitText* m_label;
    // The bar asks each segment for its size several times an arrangement: the
    // label is measured once per look.
    mutable std::optional<QSize> m_sizeHint;
};

} // namespace pellavo::ux
