/*
 * Builds the slide views of a tab and ties their thumbnails to the tab's pictures. slideFeedsOf
 * makes the factory that a collection calls with a pixel width, and each feed made there asks
 * slideImagesReady about a slide's draw list. buildSlideCollection closes the loop by passing
 * picture changes back to the feed in use. The document state, the pictures and the renderer are
 * held by plain pointers, so they must outlive the views and feeds.
 */
#include "desktop/features/slide_panel/slide_thumbnail_source.h"

#include "core/app/document_images.h"
#include "core/app/workspace_tab_parts.h"
#include "core/slides/slide_thumbnail_feed.h"
#include "desktop/features/slide_panel/slide_panel_controller.h"
#include "desktop/shared/heading_label.h"
#include "render/drawlist/draw_list.h"
#include "render/fonts/font_registry.h"
#include "render/pictures/slide_images.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace pellavo::desktop {

// Stops at the first picture that is not in, so later ids are not looked up in that call. A list
// without pictures is ready.
bool slideImagesReady(render::SlideImages& images, const render::DrawList& list, int width)
{
    for (const QString& id : *list.assetIds()) {
        if (images.stateOf(id) == render::ImageState::unavailable)
            continue;
        const std::optional<render::ImageMeta> meta = images.metaOf(id);
        if (!meta)
            return false;
        // The level depends on the picture's own size, so its meta has to be known first. The box
        // is `width` on both sides, whatever the slide's proportions.
        const render::ImageLevel level = render::SlideImages::levelFor(meta->width, meta->height, width, width);
        render::ImageView view;
        images.lookup(id, level, view);
        // A picture held at another level does not count as in, even though there is something to
        // paint.
        if (view.image.isNull() || view.level != level)
            return false;
    }
    return true;
}

SlideCollectionView::FeedFactory slideFeedsOf(const SlideViewParts& parts)
{
    // Copied out of `parts`, because the factory runs later, when that reference may no longer be
    // valid.
    model::DocumentState* state = &parts.controller->document();
    core::DocumentImages* images = parts.images;
    render::SlidePainter* renderer = parts.renderer;
    return [state, images, renderer](int width) {
        core::SlideThumbnailFeed::Options options;
        // The tab's renderer lays text out with the shared fonts: a font that
        // arrives makes every thumbnail stale, not only those missing pictures.
        options.fontRevision = [] { return render::FontRegistry::shared().revision(); };
        return std::make_unique<core::SlideThumbnailFeed>(
            *state, [images](const QString& id, double w, double h) { return images->resolver()(id, w, h); },
            core::SlideThumbnailFeed::rendererOf(*renderer), width,
            [images, width](const render::DrawList& list, double) -> std::optional<bool> {
                return slideImagesReady(images->store(), list, width);
            },
            std::move(options));
    };
}

SlideCollectionView* buildSlideCollection(const SlideViewParts& parts, SlideCollectionLayout layout, QWidget* parent)
{
    auto* view = new SlideCollectionView(*parts.controller, layout, slideFeedsOf(parts), parent);
    view->setObjectName(layout == SlideCollectionLayout::strip ? QStringLiteral("slide-strip")
                                                               : QStringLiteral("slide-grid"));
    view->setMenus(parts.menus);
    if (parts.focus)
        parts.focus->attach(view);
    // Only the feed in use is told; a replaced one is gone already.
    core::DocumentImages* images = parts.images;
    const engine::NotifierListenerId listener = images->addListener([view] {
        if (view->feed())
            view->feed()->imagesChanged();
    });
    // `destroyed` is emitted when the view's own class is already torn down, so the handler uses
    // only the captured images and id. Without the removal the listener would go on calling a dead
    // view.
    QObject::connect(view, &QObject::destroyed, [images, listener] { images->removeListener(listener); });
    return view;
}

SlideViewColumn buildSlideViewColumn(QWidget* view, int rightInset)
{
    SlideViewColumn out;
    out.column = new QVBoxLayout(view);
    out.column->setContentsMargins(0, 0, 0, 0);
    out.column->setSpacing(0);
    auto* header = new QWidget(view);
    header->setFixedHeight(44);
    out.header = new QHBoxLayout(header);
    out.header->setContentsMargins(12, 0, rightInset, 0);
    out.header->setSpacing(0);
    out.title = new HeadingLabel(header);
    // The stretch hands the title the spare width, so widgets added after it sit at the right end,
    // before `rightInset`.
    out.header->addWidget(out.title, 1);
    out.column->addWidget(header);
    return out;
}

} // namespace pellavo::desktop
