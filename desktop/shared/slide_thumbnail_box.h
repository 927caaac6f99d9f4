// How one slide thumbnail is framed in the slide panel: a rounded box whose
// 2 px border shows the accent when the slide is selected, a soft accent halo
// when it has the focus, and inside, 3 px in, the picture stretched over a
// rounded area with a faint outline; dimmed (a hidden slide) it shows at 45 %.
// Without a picture yet a loading skeleton of the same size stands in.
#pragma once

#include <QImage>
#include <QWidget>

#include <optional>

namespace pellavo::ox {
class OxSkeleton;
}

namespace pellavo::desktop {

class SlideThumbnailBox : public QWidget {
    Q_OBJECT
public:
    struct Props {
        std::optional<QImage> picture{};
        int width = 160;
        int height = 90;
        bool selected = false;
        bool focused = false;
        bool dimmed = false;
    };

    static constexpr double kRadius = 6;
    static constexpr double kInnerRadius = 4;
    static constexpr int kBorder = 2;
    static constexpr int kInset = 3;
    static constexpr double kDimmedOpacity = 0.45;

    explicit SlideThumbnailBox(Props props, QWidget* parent = nullptr);

    void setProps(Props props);
    [[nodiscard]] const Props& props() const { return m_props; }
    // The area the picture fills, inside the border.
    [[nodiscard]] QRect pictureArea() const;
    // The placeholder while there is no picture, or null.
    [[nodiscard]] ox::OxSkeleton* skeleton() const { return m_skeleton; }

    [[nodiscard]] QSize sizeHint() const override { return {m_props.width, m_props.height}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void sync();

    Props m_props;
    ox::OxSkeleton* m_skeleton = nullptr;
};

} // namespace pellavo::desktop
