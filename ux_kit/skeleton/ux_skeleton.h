// The desktop kit's loading placeholder: the owner's subtree of bones, or rows
// of a square bone and a line bone of varying width, all shimmering through one
// OxSkeleton that speaks the kit's "loading" text. Interface thread only.
#pragma once

#include <QWidget>

#include <array>

namespace pellavo::ox {
class OxSkeleton;
}

namespace pellavo::ux {

class UxSkeleton : public QWidget {
    Q_OBJECT
public:
    struct Props {
        // The placeholder subtree, taken as a child; without one, rows are made.
        QWidget* child = nullptr;
        int rows = 3;
        double rowHeight = 40;
    };

    static constexpr int kRowPad = 8;
    static constexpr int kSquare = 16;
    static constexpr int kGap = 8;
    static constexpr int kLineHeight = 10;
    // The share of the free width the line bone of row i takes: entry i modulo 6.
    static constexpr std::array<double, 6> kLineFractions{0.72, 0.5, 0.86, 0.6, 0.4, 0.78};

    explicit UxSkeleton(Props props, QWidget* parent = nullptr);
    ~UxSkeleton() override;

    [[nodiscard]] const Props& props() const { return m_props; }
    [[nodiscard]] ox::OxSkeleton* skeleton() const { return m_skeleton; }
    [[nodiscard]] static double lineFraction(int row);

protected:
    bool event(QEvent* event) override;

private:
    void applyLabel();

    Props m_props;
    ox::OxSkeleton* m_skeleton;
};

} // namespace pellavo::ux
