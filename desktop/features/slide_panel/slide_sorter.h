// The slide sorter, shown in place of the editor: a titled header with a button
// back to the editor over the thumbnail grid. Escape, anywhere in it, leaves it;
// opening a slide (double click or Enter) makes it current and leaves.
#pragma once

#include "desktop/features/slide_panel/slide_thumbnail_source.h"

#include <QWidget>

#include <functional>

namespace pellavo::desktop {

class SlideSorter : public QWidget {
    Q_OBJECT
public:
    // onClose: the workspace's switch between editor and sorter.
    SlideSorter(SlideViewParts parts, std::function<void()> onClose, QWidget* parent = nullptr);

    [[nodiscard]] SlideCollectionView* list() const { return m_list; }
    void open(const QString& slideId);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    SlideViewParts m_parts;
    std::function<void()> m_onClose;
    SlideCollectionView* m_list = nullptr;
};

} // namespace pellavo::desktop
