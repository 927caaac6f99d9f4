// The slide panel, the slide editor and the sorter over one corpus deck, driven
// by keys as a person would: Down, Shift+Down, Alt+Down twice. Prints the slide
// order before and after and saves a picture of the window.
#include "core/app/document_images.h"
#include "core/app/editor_parts.h"
#include "core/app/slide_editor_host.h"
#include "core/l10n/generated/pellavo_core_localizations.h"
#include "core/network_guard/network_guard.h"
#include "core/slides/slide_thumbnail_feed.h"
#include "desktop/features/slide_panel/slide_collection_view.h"
#include "desktop/features/slide_panel/slide_panel_controller.h"
#include "engine/editor/editor_controller.h"
#include "engine/editor/view/slide_editor_area.h"
#include "engine/text_edit/slide_text_edit_area.h"
#include "formats/actor/document_actor.h"
#include "formats/actor/pptx_codec.h"
#include "l10n/localizations_scope.h"
#include "model/document/document_state.h"
#include "model/document/presentation.h"
#include "model/entity/ids.h"
#include "model/media/media_item.h"
#include "ox_kit/base/kit_localizations.h"
#include "render/backends/slide_pictures.h"
#include "render/drawlist/draw_list.h"
#include "render/fonts/font_registry.h"
#include "render/slide/slide_renderer.h"
#include "render/text/slide_text_layouter.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QTest>
#include <QWidget>
#include <cstdio>

using namespace pellavo;

namespace {

int usage()
{
    std::fprintf(stderr, "usage: slide_panel_look [--shot PNG] [--wait MS] DECK\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    core::NetworkGuard::install();
    QApplication app(argc, argv);
    formats::installFormatCodecs();
    QString shot;
    int waitMs = 2000;
    QString deckPath;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == QLatin1String("--shot") && hasValue)
            shot = args[++i];
        else if (a == QLatin1String("--wait") && hasValue)
            waitMs = args[++i].toInt();
        else if (a.startsWith(QLatin1String("--")) || !deckPath.isEmpty())
            return usage();
        else
            deckPath = a;
    }
    if (deckPath.isEmpty())
        return usage();

    std::shared_ptr<formats::DocumentActor> actor = formats::DocumentActor::spawn();
    model::Presentation opened;
    try {
        opened = actor->open(deckPath).result.get().presentation;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "slide_panel_look: %s\n", error.what());
        return 1;
    }
    if (opened.slides().empty())
        return 1;

    render::FontRegistry& registry = render::FontRegistry::shared();
    (void)registry.loadBundled();
    model::DocumentState state(opened);
    core::DocumentImages images(
        state,
        [actor](const model::MediaItem& item, render::MediaImageSource::BytesDone done) {
            if (item.source().kind != model::MediaSourceKind::package) {
                done(std::nullopt);
                return;
            }
            try {
                done(actor->readEntry(item.source().path).result.get());
            } catch (const std::exception&) {
                done(std::nullopt);
            }
        },
        registry);
    const auto renderer = core::EditorParts::renderer([] { return QStringLiteral("en_US"); });
    const auto resolver = [&images](const QString& id, double w, double h) { return images.resolver()(id, w, h); };
    const auto feeds = [&](int width) {
        auto feed = std::make_unique<core::SlideThumbnailFeed>(
            state, resolver, core::SlideThumbnailFeed::rendererOf(*renderer), width,
            [&images](const render::DrawList& list, double) -> std::optional<bool> {
                for (const QString& id : *list.assetIds())
                    if (images.store().stateOf(id) == render::ImageState::loading)
                        return false;
                return true;
            });
        return feed;
    };

    core::SlideClipboard clipboard;
    auto ids = model::RandomIdSource::seeded(1);
    desktop::SlidePanelController slides(clipboard, state, {}, *ids, {});
    render::SlidePictures pictures(resolver);
    const auto picturesListener = images.addListener([&pictures] { (void)pictures.imagesChanged(); });
    engine::EditorController controller(state);
    engine::Notifier<std::optional<QString>> shown(slides.currentSlideId());
    slides.current().addListener([&] { shown.set(slides.currentSlideId()); });

    engine::EditorAreaRequest request;
    request.document = &state;
    request.slide = &shown;
    request.painter = renderer.get();
    request.layouter = &renderer->layouter();
    request.controller = &controller;
    request.pictures = &pictures;
    request.images = &images.changes();

    QWidget window;
    window.setWindowTitle(QStringLiteral("Pellavo slide_panel_look"));
    const std::optional<l10n::Locale> locale = l10n::Locale::fromTag(QStringLiteral("en_US"));
    const l10n::LocalizationsScope scope(*locale, {&core::PellavoCoreLocalizations::delegate}, {*locale});
    ox::setLocalizationsScope(&window, scope);
    auto* columns = new QHBoxLayout(&window);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(0);
    auto* panel = new desktop::SlideCollectionView(slides, desktop::SlideCollectionLayout::strip, feeds);
    panel->setFixedWidth(220);
    columns->addWidget(panel);
    engine::SlideTextEditArea* area = core::SlideEditorHost::build(request, &window);
    columns->addWidget(area, 1);
    auto* sorter = new desktop::SlideCollectionView(slides, desktop::SlideCollectionLayout::grid, feeds);
    sorter->setFixedWidth(720);
    columns->addWidget(sorter);
    // Pictures decoded later make the thumbnails of both views stale.
    const auto feedsListener = images.addListener([panel, sorter] {
        for (desktop::SlideCollectionView* view : {panel, sorter})
            if (view->feed())
                view->feed()->imagesChanged();
    });
    window.resize(1700, 760);
    window.show();
    QTest::qWaitForWindowExposed(&window);

    const auto order = [&] { return slides.slideIds().join(QLatin1Char(' ')); };
    std::printf("before\t%s\n", qPrintable(order()));
    panel->setFocus();
    QTest::keyClick(panel, Qt::Key_Down);
    QTest::keyClick(panel, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(panel, Qt::Key_Down, Qt::AltModifier);
    QTest::keyClick(panel, Qt::Key_Down, Qt::AltModifier);
    std::printf("after\t%s\n", qPrintable(order()));
    if (shot.isEmpty())
        return app.exec();
    QTest::qWait(waitMs);
    int drawn = 0;
    for (const QString& id : slides.slideIds())
        drawn += panel->feed() && !panel->feed()->thumbnails().imageFor(id).isNull() ? 1 : 0;
    const bool saved = window.grab().save(shot);
    std::printf("thumbnails=%d of %lld\tshot=%s\n", drawn, static_cast<long long>(slides.slideIds().size()),
                saved ? "saved" : "failed");
    images.removeListener(picturesListener);
    images.removeListener(feedsListener);
    return saved ? 0 : 1;
}
