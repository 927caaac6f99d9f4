// The gradient editor of the fill section: a preview, the kind, the angle of a
// linear gradient and a row per stop (colour, position, remove), and an add
// button. It keeps no gradient of its own: every edit hands a whole new gradient
// to the caller, which stores it and rebuilds the editor.
#pragma once

#include "model/base/ref.h"
#include "model/style/color.h"
#include "model/style/fill.h"

#include <QWidget>

#include <functional>
#include <vector>

namespace pellavo::desktop {

// The preview bar: a left-to-right or centred radial gradient of the stops as
// they show (theme colours grey), whatever the angle.
class GradientPreview : public QWidget {
    Q_OBJECT
public:
    GradientPreview(model::Ref<model::GradientFill> gradient, QWidget* parent = nullptr);
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    model::Ref<model::GradientFill> m_gradient;
};

class GradientEditor : public QWidget {
    Q_OBJECT
public:
    struct Props {
        model::Ref<model::GradientFill> gradient;
        std::vector<model::ThemeSwatch> palette{};
        std::function<void(const model::Ref<model::GradientFill>&)> onChanged{};
        std::function<void()> onStart{};
        std::function<void()> onEnd{};
    };

    explicit GradientEditor(Props props, QWidget* parent = nullptr);

private:
    void hand(const model::Ref<model::GradientFill>& gradient) const;

    Props m_props;
};

} // namespace pellavo::desktop
