// Where the panel and the sorter get their thumbnail feeds: each feed renders the
// tab's slides at one pixel width with the tab's renderer and pictures, and takes
// a rendered thumbnail only once its pictures are in at the size it needs, so a
// thumbnail is not kept with a picture still missing, except a picture that cannot
// be had at all (no bytes, or bytes that do not decode), which never holds one back.
#pragma once

#include "desktop/features/slide_panel/slide_collection_view.h"
#include "engine/editor/notifier.h"

class QHBoxLayout;
class QVBoxLayout;

namespace pellavo::core {
class DocumentImages;
class TabFocusNode;
} // namespace pellavo::core

namespace pellavo::render {
class DrawList;
class SlideImages;
class SlidePainter;
} // namespace pellavo::render

namespace pellavo::desktop {

class HeadingLabel;
class SlideMenus;
class SlidePanelController;

// What a slide view of a tab is built from.
struct SlideViewParts {
    SlidePanelController* controller = nullptr;
    render::SlidePainter* renderer = nullptr;
    core::DocumentImages* images = nullptr;
    const SlideMenus* menus = nullptr;
    // The tab's focus node of this view; none leaves focus alone.
    core::TabFocusNode* focus = nullptr;
};

// Whether every picture of a list is in for a thumbnail `width` pixels wide.
[[nodiscard]] bool slideImagesReady(render::SlideImages& images, const render::DrawList& list, int width);

[[nodiscard]] SlideCollectionView::FeedFactory slideFeedsOf(const SlideViewParts& parts);

// A collection with its feeds, its menus and its focus node; the feed in use hears
// of every change of the document's decoded pictures.
[[nodiscard]] SlideCollectionView* buildSlideCollection(const SlideViewParts& parts, SlideCollectionLayout layout,
                                                        QWidget* parent);

// The column of a slide view: a 44-high header row (inset 12 on the left) holding
// its title, over the room for the list.
struct SlideViewColumn {
    QVBoxLayout* column = nullptr;
    QHBoxLayout* header = nullptr;
    HeadingLabel* title = nullptr;
};
[[nodiscard]] SlideViewColumn buildSlideViewColumn(QWidget* view, int rightInset);

} // namespace pellavo::desktop
