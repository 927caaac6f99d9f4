// The toolbar's new-slide pair: one button adds a slide after the current one, the
// other lists the layouts a new slide can take.
#pragma once

#include <QWidget>

namespace pellavo::ux {
class UxToolbarButton;
}

namespace pellavo::desktop {

class SlideMenus;
class SlidePanelController;

class SlideToolbarButton : public QWidget {
    Q_OBJECT
public:
    SlideToolbarButton(SlidePanelController& controller, const SlideMenus& menus, QWidget* parent = nullptr);

    [[nodiscard]] ux::UxToolbarButton* newSlideButton() const { return m_newSlide; }
    [[nodiscard]] ux::UxToolbarButton* layoutButton() const { return m_layouts; }
    // The layouts for a new slide, under the layout button.
    void openLayouts();

private:
    const SlideMenus& m_menus;
    ux::UxToolbarButton* m_newSlide = nullptr;
    ux::UxToolbarButton* m_layouts = nullptr;
};

} // namespace pellavo::desktop
