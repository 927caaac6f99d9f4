// tab_look [--slide N] [--locale NAME] [--size WxH] [--shot PNG] [--wait MS] DECK
//
// One document tab as the workspace puts it together, for looking at under Xvfb:
// the deck opened through the document worker, a renderer from EditorParts, the
// document's shared pictures, a column of slide thumbnails fed by a thumbnail feed,
// the editor area built by SlideEditorHost in the window's locale (en_US by
// default), and a status line with the missing-fonts watch's families. After --wait
// milliseconds (2000) of the event loop it writes the window's picture to --shot when
// given, prints one line (slides, thumbnails drawn, picture decodes, missing
// families, the area's profile and ruler unit) and ends; without --shot it stays
// open until closed.
#include "core/app/document_images.h"
#include "core/app/editor_parts.h"
#include "core/app/missing_fonts_watch.h"
#include "core/app/slide_editor_host.h"
#include "core/l10n/generated/pellavo_core_localizations.h"
#include "core/network_guard/network_guard.h"
#include "core/slides/slide_thumbnail_feed.h"
#include "engine/editor/editor_controller.h"
#include "engine/editor/view/slide_editor_area.h"
#include "engine/text_edit/slide_text_edit_area.h"
#include "formats/actor/document_actor.h"
#include "formats/actor/pptx_codec.h"
#include "l10n/localizations_scope.h"
#include "model/base/worker_pool.h"
#include "model/document/document_state.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/media/media_item.h"
#include "ox_kit/base/kit_localizations.h"
#include "render/backends/slide_pictures.h"
#include "render/drawlist/draw_list.h"
#include "render/fonts/font_registry.h"
#include "render/slide/slide_renderer.h"
#include "render/text/slide_text_layouter.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>

using namespace pellavo;

namespace {

// In pixels: the width the feed is given for its thumbnails and also the width they are painted
// at, so the two stay in step.
constexpr int kThumbWidth = 160;

// The thumbnails of the feed, one under another, the shown slide outlined.
class ThumbColumn final : public QWidget {
public:
    // Keeps a reference to the feed without owning it, and repaints whenever the feed reports a
    // change. The feed has to outlive the column; in main it is declared before the window that
    // ends up owning the column.
    ThumbColumn(core::SlideThumbnailFeed& feed, QStringList ids, const QString& shown)
        : m_feed(feed), m_ids(std::move(ids)), m_shown(shown)
    {
        // 12 px of margin on each side of a thumbnail, matching the x of 12 in paintEvent: 160 +
        // 24 = 184.
        setFixedWidth(kThumbWidth + 24);
        // Names every slide as visible, including those below the bottom edge, so the count main
        // prints covers the whole deck.
        m_feed.thumbnails().setVisible(m_ids);
        m_feed.addListener([this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0xF3, 0xF4, 0xF6));
        int y = 12;
        for (const QString& id : m_ids) {
            const QImage image = m_feed.thumbnails().imageFor(id);
            // A slide without an image yet gets a 16:9 placeholder, 160 * 9 / 16 = 90 px high. A
            // drawn one keeps its own proportions: 960x720 gives 720 * 160 / 960 = 120.
            // Multiplying before dividing keeps the integer division from losing the ratio. Boxes
            // further down move when an image of another shape arrives.
            const int h = image.isNull() ? kThumbWidth * 9 / 16 : image.height() * kThumbWidth / image.width();
            const QRect box(12, y, kThumbWidth, h);
            if (image.isNull())
                p.fillRect(box, QColor(0xE5, 0xE7, 0xEB));
            else
                p.drawImage(box, image);
            p.setPen(id == m_shown ? QPen(QColor(0x2F, 0x6F, 0xED), 2) : QPen(QColor(0xC8, 0xCC, 0xD2), 1));
            // drawRect puts the right and bottom lines one pixel beyond the rectangle's size, so
            // only the left and top need moving. A box covering x 12 to 171 gets its 1 px lines at
            // 11 and 172, just outside the image.
            p.drawRect(box.adjusted(-1, -1, 0, 0));
            // The column does not scroll: painting stops at the first slide that would start below
            // the bottom edge.
            y += h + 12;
            if (y > height())
                break;
        }
    }

private:
    core::SlideThumbnailFeed& m_feed;
    QStringList m_ids;
    QString m_shown;
};

int usage()
{
    std::fprintf(stderr, "usage: tab_look [--slide N] [--locale NAME] [--size WxH] [--shot PNG] [--wait MS] DECK\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    core::NetworkGuard::install();
    QApplication app(argc, argv);
    const pellavo::model::ProcessThreads processThreads;
    formats::installFormatCodecs();
    int slideNumber = 1;
    QString localeName = QStringLiteral("en_US");
    QSize size(1280, 760);
    QString shot;
    int waitMs = 2000;
    QString deckPath;
    // Read from the application rather than argv, after Qt has taken out the options it handles
    // itself, so those are not mistaken for a deck path.
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        // An option that comes last has no value, matches none of the option branches and ends in
        // usage(), as does an unknown option or a second deck path.
        const bool hasValue = i + 1 < args.size();
        if (a == QLatin1String("--slide") && hasValue) {
            slideNumber = args[++i].toInt();
        } else if (a == QLatin1String("--locale") && hasValue) {
            localeName = args[++i];
        } else if (a == QLatin1String("--size") && hasValue) {
            const QStringList parts = args[++i].split(QLatin1Char('x'));
            if (parts.size() != 2)
                return usage();
            size = QSize(parts[0].toInt(), parts[1].toInt());
        } else if (a == QLatin1String("--shot") && hasValue) {
            shot = args[++i];
        } else if (a == QLatin1String("--wait") && hasValue) {
            waitMs = args[++i].toInt();
        } else if (a.startsWith(QLatin1String("--")) || !deckPath.isEmpty()) {
            return usage();
        } else {
            deckPath = a;
        }
    }
    // Empty for a tag that cannot be read; the check below lets the rest of main dereference it.
    // The same check catches "--slide abc", which toInt() turns into 0.
    const std::optional<l10n::Locale> locale = l10n::Locale::fromTag(localeName);
    if (deckPath.isEmpty() || slideNumber < 1 || !locale)
        return usage();

    std::shared_ptr<formats::DocumentActor> actor = formats::DocumentActor::spawn();
    model::Presentation opened;
    try {
        // Blocks until the worker has opened the deck; a failure to open comes out here as an
        // exception.
        opened = actor->open(deckPath).result.get().presentation;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "tab_look: %s\n", error.what());
        return 1;
    }
    const auto slides = opened.slides();
    // Slide numbers start at 1, so 3 is the highest accepted for a deck of three. Past this point
    // ids[slideNumber - 1] is in range.
    if (slides.empty() || size_t(slideNumber) > slides.size()) {
        std::fprintf(stderr, "tab_look: the deck has %zu slides\n", slides.size());
        return 1;
    }
    QStringList ids;
    for (const auto& slide : slides)
        ids << slide->id();

    render::FontRegistry& registry = render::FontRegistry::shared();
    (void)registry.loadBundled();
    model::DocumentState state(opened);
    // The package's picture bytes, read by the worker that opened it.
    core::DocumentImages images(
        state,
        [actor](const model::MediaItem& item, render::MediaImageSource::BytesDone done) {
            // Every path answers through done, with nullopt when the picture is not stored in the
            // package or its entry cannot be read, so no request is left open.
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
    const QString name = locale->name();
    const auto renderer = core::EditorParts::renderer([name] { return name; });
    core::SlideThumbnailFeed feed(
        state, [&images](const QString& id, double w, double h) { return images.resolver()(id, w, h); },
        core::SlideThumbnailFeed::rendererOf(*renderer), kThumbWidth,
        // As the panel checks: a thumbnail waits for pictures still loading.
        [&images](const render::DrawList& list, double) -> std::optional<bool> {
            // Only the loading state holds a thumbnail back. A picture that ended in any other
            // state does not, so one that failed cannot keep the slide undrawn.
            for (const QString& id : *list.assetIds()) {
                if (images.store().stateOf(id) == render::ImageState::loading)
                    return false;
            }
            return true;
        });
    const auto feedListener = images.addListener([&feed] { feed.imagesChanged(); });
    render::SlidePictures pictures([&images](const QString& id, double w, double h) { return images.resolver()(id, w, h); });
    // Recordings that used a picture are made again once pictures arrive; before the
    // area hears of it, so that it repaints from the new ones.
    const auto picturesListener = images.addListener([&pictures] { (void)pictures.imagesChanged(); });
    engine::EditorController controller(state);
    engine::Notifier<std::optional<QString>> shown(ids[slideNumber - 1]);

    // The request carries plain pointers to locals of main. They are all declared before the
    // window, so they outlive the area that uses them.
    engine::EditorAreaRequest request;
    request.document = &state;
    request.slide = &shown;
    request.painter = renderer.get();
    request.layouter = &renderer->layouter();
    request.controller = &controller;
    request.pictures = &pictures;
    request.images = &images.changes();
    request.config.rejected = [](const std::exception& error) {
        std::fprintf(stderr, "tab_look: refused: %s\n", error.what());
    };

    QWidget window;
    window.setWindowTitle(QStringLiteral("Pellavo tab_look"));
    // Put on the window before the area is built under it, because the area takes the window's
    // locale.
    const l10n::LocalizationsScope scope(*locale, {&core::PellavoCoreLocalizations::delegate}, {*locale});
    ox::setLocalizationsScope(&window, scope);
    auto* columns = new QHBoxLayout;
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(0);
    // Created without a parent: it passes to the window once this row is added to the window's own
    // layout below.
    columns->addWidget(new ThumbColumn(feed, ids, ids[slideNumber - 1]));
    engine::SlideTextEditArea* area = core::SlideEditorHost::build(request, &window);
    columns->addWidget(area, 1);
    auto* status = new QLabel;
    status->setContentsMargins(12, 4, 12, 4);
    auto* rows = new QVBoxLayout(&window);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    rows->addLayout(columns, 1);
    rows->addWidget(status);
    window.resize(size);

    core::MissingFontsWatch& watch = core::MissingFontsWatch::of(state);
    QStringList missing;
    // Runs again at each change the watch reports, so the list is emptied first. What the last run
    // left in it is also what the summary line prints.
    const auto showMissing = [&] {
        missing.clear();
        for (const render::MissingFont& font : watch.missing(state.presentation()))
            missing << font.family + QStringLiteral(" → ") + font.substitute;
        status->setText(QStringLiteral("Slide %1 of %2   ·   missing fonts: %3")
                            .arg(slideNumber)
                            .arg(ids.size())
                            .arg(missing.isEmpty() ? QStringLiteral("none") : missing.join(QStringLiteral(", "))));
    };
    watch.addListener(showMissing);
    // Fills the status line now instead of leaving it blank until the watch first reports.
    showMissing();

    window.show();
    area->canvas().setFocus();
    if (shot.isEmpty())
        return app.exec();

    // Keeps the event loop turning while it waits, which thumbnails, pictures and the font watch
    // need to make progress; a plain sleep would stall them.
    QTest::qWait(waitMs);
    const bool saved = window.grab().save(shot);
    // Taken from the live canvas, not from the request above, where main set neither a profile nor
    // a ruler unit.
    const engine::EditorAreaConfig& config = area->canvas().request().config;
    int drawn = 0;
    for (const QString& id : ids)
        drawn += feed.thumbnails().imageFor(id).isNull() ? 0 : 1;
    std::printf("%s\tslides=%lld\tthumbnails=%d\tdecodes=%lld\tmissing=%s\tprofile=%s\truler=%s\tshot=%s\n",
                qPrintable(deckPath), static_cast<long long>(ids.size()), drawn,
                static_cast<long long>(images.store().decodeCount()), qPrintable(missing.join(QLatin1Char('|'))),
                qPrintable(config.profile ? config.profile->toString() : QStringLiteral("none")),
                config.rulerUnit == engine::RulerUnit::inches ? "inches" : "centimeters", saved ? "saved" : "failed");
    // Both listeners refer to objects declared after images and so destroyed before it; once
    // removed, a late picture change cannot reach them.
    images.removeListener(feedListener);
    images.removeListener(picturesListener);
    return saved ? 0 : 1;
}
