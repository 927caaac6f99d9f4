// The narrow panel beside the slide editor: a header that counts the slides and
// offers a new slide (or a choice of its layout) over the one-column thumbnail list.
#pragma once

#include "desktop/features/slide_panel/slide_thumbnail_source.h"

#include <QWidget>

namespace pellavo::ux {
class UxIconButton;
}

namespace pellavo::desktop {

class HeadingLabel;

class SlidePanel : public QWidget {
    Q_OBJECT
public:
    explicit SlidePanel(SlideViewParts parts, QWidget* parent = nullptr);
    ~SlidePanel() override;

    [[nodiscard]] SlideCollectionView* list() const { return m_list; }
    [[nodiscard]] HeadingLabel* title() const { return m_title; }
    // Opens the layouts for a new slide under the layout button.
    void openNewSlideLayouts();

private:
    void refresh();

    SlideViewParts m_parts;
    HeadingLabel* m_title = nullptr;
    ux::UxIconButton* m_newSlide = nullptr;
    ux::UxIconButton* m_layouts = nullptr;
    SlideCollectionView* m_list = nullptr;
    uint64_t m_listener = 0;
};

} // namespace pellavo::desktop
