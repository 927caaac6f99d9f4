// edit_window [--slide N] [--size WxH] [--save OUT] [--counters] [--notes] DECK
//
// A plain window titled "Pellavo edit_window" filled by the slide editor area,
// showing slide N (1 by default) of a deck opened through the document worker, at
// WxH logical pixels (1280x720 by default). View coordinates are window
// coordinates: the rulers are hidden. The Linux input profile; the editor's keys
// work, with Control+Z and Control+Shift+Z for undo and redo. Control+Q or closing
// the window ends it; with --save the deck is then written to OUT through the
// generator of its format. --counters prints one tab-separated line at the end:
// ativaReusou=N, ativaRegravou=N, fundoRegravado=N (pictures of objects re-used and
// recorded under gestures, and recordings of the slide), undo=N (the undo steps)
// and frameMs=X (the median milliseconds of one painted frame, all layers).
// A double click on a shape types into its text where it stands, on a table into
// the cell under it (the cell keys, Tab and the divider drags work as in the
// program); Control+M merges the selected cells. --notes shows the slide's speaker
// notes in their editor under the slide.
// A person, or a script under Xvfb with xdotool, drives it.
#include "bench/deck_diff.h"
#include "core/l10n/generated/pellavo_core_localizations.h"
#include "core/l10n/model_labels.h"
#include "core/network_guard/network_guard.h"
#include "engine/editor/editor_controller.h"
#include "engine/editor/view/editor_labels.h"
#include "engine/editor/view/slide_editor_area.h"
#include "engine/input/editor_keyboard.h"
#include "engine/table_edit/slide_table_editing.h"
#include "engine/text_edit/slide_text_edit_area.h"
#include "engine/text_edit/text_body_editor.h"
#include "formats/actor/document_actor.h"
#include "formats/actor/pptx_codec.h"
#include "l10n/locale.h"
#include "model/base/worker_pool.h"
#include "model/document/document_state.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/media/media_item.h"
#include "ox_kit/theme/ox_theme_palette.h"
#include "render/backends/slide_pictures.h"
#include "render/fonts/font_registry.h"
#include "render/pictures/picture_decoder.h"
#include "render/slide/slide_renderer.h"
#include "render/text/slide_text_layouter.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QKeySequence>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <map>

using namespace pellavo;

namespace {

// The catalogue's prompts in the user's language; the rest as the neutral labels.
class CatalogueLabels final : public engine::EditorLabels {
public:
    explicit CatalogueLabels(std::shared_ptr<const core::PellavoCoreLocalizations> texts) : m_texts(std::move(texts)) {}
    [[nodiscard]] QString placeholderPrompt(model::PlaceholderRole role) const override
    {
        return m_texts ? core::placeholderPrompt(*m_texts, role) : EditorLabels::placeholderPrompt(role);
    }

private:
    std::shared_ptr<const core::PellavoCoreLocalizations> m_texts;
};

// Decoded pictures of the open package, by id and side.
class DeckImages {
public:
    DeckImages(std::shared_ptr<formats::DocumentActor> actor, const model::Presentation& presentation)
        : m_actor(std::move(actor)), m_presentation(presentation)
    {
    }
    QImage image(const QString& mediaId, double width, double height)
    {
        const int side = std::clamp(int(std::ceil(std::max(width, height))), 1, render::PictureDecoder::kCappedSide);
        const QString key = mediaId + QLatin1Char('@') + QString::number(side);
        if (const auto found = m_images.find(key); found != m_images.end())
            return found->second;
        QImage decoded;
        try {
            const auto item = m_presentation.mediaItem(mediaId);
            if (item && item->source().kind == model::MediaSourceKind::package) {
                const QByteArray bytes = m_actor->readEntry(item->source().path).result.get();
                decoded = render::PictureDecoder::decode(bytes, side, m_fonts);
            }
        } catch (const std::exception&) {
            decoded = QImage();
        }
        m_images.emplace(key, decoded);
        return decoded;
    }

private:
    std::shared_ptr<formats::DocumentActor> m_actor;
    model::Presentation m_presentation;
    std::map<QString, QImage> m_images;
    const render::PictureDecoder::FontMapping m_fonts = render::PictureDecoder::registryFonts();
};

class Window final : public QWidget {
public:
    std::function<void()> closing;

protected:
    void closeEvent(QCloseEvent* event) override
    {
        if (closing)
            closing();
        QWidget::closeEvent(event);
    }
};

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

int usage()
{
    std::fprintf(stderr, "usage: edit_window [--slide N] [--size WxH] [--save OUT] [--counters] [--notes] DECK\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    pellavo::core::NetworkGuard::install();
    QApplication app(argc, argv);
    const pellavo::model::ProcessThreads processThreads;
    int slideNumber = 1;
    QSize size(1280, 720);
    QString savePath;
    bool counters = false;
    bool notes = false;
    QString deckPath;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--slide") && i + 1 < args.size()) {
            slideNumber = args[++i].toInt();
        } else if (a == QLatin1String("--size") && i + 1 < args.size()) {
            const QStringList parts = args[++i].split(QLatin1Char('x'));
            if (parts.size() != 2)
                return usage();
            size = QSize(parts[0].toInt(), parts[1].toInt());
        } else if (a == QLatin1String("--save") && i + 1 < args.size()) {
            savePath = args[++i];
        } else if (a == QLatin1String("--counters")) {
            counters = true;
        } else if (a == QLatin1String("--notes")) {
            notes = true;
        } else if (a.startsWith(QLatin1String("--")) || !deckPath.isEmpty()) {
            return usage();
        } else {
            deckPath = a;
        }
    }
    if (deckPath.isEmpty() || slideNumber < 1 || size.isEmpty())
        return usage();

    formats::installFormatCodecs();
    std::shared_ptr<formats::DocumentActor> actor = formats::DocumentActor::spawn();
    model::Presentation opened;
    try {
        opened = actor->open(deckPath).result.get().presentation;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "edit_window: %s\n", error.what());
        return 1;
    }
    const auto slides = opened.slides();
    if (slides.empty() || size_t(slideNumber) > slides.size()) {
        std::fprintf(stderr, "edit_window: the deck has %zu slides\n", slides.size());
        return 1;
    }

    render::FontRegistry& registry = render::FontRegistry::shared();
    (void)registry.loadBundled();
    render::SlideTextLayouter layouter(registry);
    render::SlideRenderer renderer({}, layouter);
    auto images = std::make_shared<DeckImages>(actor, opened);
    render::SlidePictures pictures(
        [images](const QString& id, double w, double h) { return images->image(id, w, h); });
    model::DocumentState document(opened);
    engine::EditorController controller(document);
    engine::Notifier<std::optional<QString>> shown(slides[size_t(slideNumber - 1)]->id());

    engine::EditorAreaRequest request;
    request.document = &document;
    request.slide = &shown;
    request.painter = &renderer;
    request.layouter = &layouter;
    request.controller = &controller;
    request.pictures = &pictures;
    request.config.style = engine::EditorAreaStyle::fromPalette(ox::OxThemePalette::standardLight());
    request.config.labels = std::make_shared<CatalogueLabels>(
        core::lookupPellavoCoreLocalizations(l10n::Locale{QStringLiteral("en"), {}, {}}));
    request.config.profile = engine::InputProfile::linuxDesktop();
    // The Linux keys of the shortcut table, as the editor host fills an empty set.
    request.config.bindings = engine::EditorKeyboard::defaultBindings(engine::KeyFamily::other);
    request.config.rejected = [](const std::exception& error) {
        std::fprintf(stderr, "edit_window: refused: %s\n", error.what());
    };

    Window window;
    window.setWindowTitle(QStringLiteral("Pellavo edit_window"));
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* textArea = new engine::SlideTextEditArea(request, &window);
    engine::SlideEditorArea* area = &textArea->canvas();
    layout->addWidget(textArea, 1);
    if (notes) {
        engine::TextBodyEditorStyle style;
        style.hint = QStringLiteral("Click to add notes");
        auto* notesEditor = new engine::SlideTextBodyEditor(document, *shown.value(), layouter, style, &window);
        notesEditor->setMinimumHeight(140);
        layout->addWidget(notesEditor, 0);
    }
    window.resize(size);

    const auto shortcut = [&](const QKeySequence& keys, std::function<void()> action) {
        auto* s = new QShortcut(keys, &window);
        s->setContext(Qt::WindowShortcut);
        QObject::connect(s, &QShortcut::activated, &window, std::move(action));
    };
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Z), [&] { controller.undo(); });
    shortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), [&] { controller.redo(); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), [&] { window.close(); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_M), [&] {
        engine::SlideTableEditing& table = engine::SlideTableEditing::of(controller);
        if (table.canRun(engine::TableCommand::merge))
            table.run(engine::TableCommand::merge);
    });

    int status = 0;
    bool finished = false;
    window.closing = [&] {
        if (finished)
            return;
        finished = true;
        controller.cancelInteraction();
        if (!savePath.isEmpty()) {
            try {
                const QString format = QFileInfo(deckPath).suffix().toLower();
                actor->convert(savePath, formats::CodecConvertRequest{format,
                                                                      bench::diffBetween(opened, document.current()),
                                                                      {}, {}})
                    .result.get();
            } catch (const std::exception& error) {
                std::fprintf(stderr, "edit_window: not saved: %s\n", error.what());
                status = 1;
            }
        }
        if (counters) {
            const engine::EditorAreaCounters c = area->counters();
            std::printf("ativaReusou=%lld\tativaRegravou=%lld\tfundoRegravado=%lld\tundo=%zu\tframeMs=%.3f\n",
                        static_cast<long long>(c.activeReused), static_cast<long long>(c.activeRecorded),
                        static_cast<long long>(c.slideRecorded), document.history().undoList().size(),
                        median(area->frameTimes()));
            std::fflush(stdout);
        }
    };
    window.show();
    area->setFocus();
    const int code = app.exec();
    return status ? status : code;
}
