/*
 * Runs the audience window of a slideshow: it reads the launch arguments, opens a copy of the
 * presentation, draws its slides and exchanges messages with the main window. Start-up is a chain
 * of asynchronous steps, start, openCopy, opened and show, each relying on what the one before
 * left in the shared Show object. After that, presenter messages go through the model, whose frame
 * is handed to both stages, while input goes back over the channel. Bad arguments or a copy that
 * will not open are reported to the main window as a message, not thrown.
 */
#include "desktop/app/audience_entry.h"

#include "core/app/editor_parts.h"
#include "core/media/desktop_media.h"
#include "core/presentation/stage_copy.h"
#include "desktop/features/media/video_backend.h"
#include "desktop/features/presenter/presentation_media.h"
#include "desktop/features/presenter/presentation_view.h"
#include "desktop/features/presenter_windows/audience_bench.h"
#include "desktop/features/presenter_windows/audience_input.h"
#include "desktop/app/system_fonts_setup.h"
#include "desktop/shared/channel_json.h"
#include "desktop/shared/presentation_windows_channel.h"
#include "engine/stage/audience_state.h"
#include "engine/stage/audience_wire.h"
#include "engine/stage/laid_out_bands.h"
#include "engine/stage/media_click_steps.h"
#include "engine/stage/media_stage.h"
#include "engine/stage/stage_transitions.h"
#include "model/animation/animation_catalog.h"
#include "model/media/media_item.h"
#include "model/playback/stage_object_state.h"
#include "engine/stage/slide_stage.h"
#include "engine/stage/stage_painter.h"
#include "formats/actor/document_actor.h"
#include "formats/actor/pptx_codec.h"
#include "render/backends/slide_pictures.h"
#include "render/fonts/font_registry.h"
#include "render/frames/frame_clock.h"
#include "render/fonts/font_substitutes.h"
#include "render/fonts/system_font_scanner.h"
#include "render/fonts/system_fonts.h"
#include "render/pictures/slide_images.h"
#include "render/slide/slide_renderer.h"
#include "render/text/slide_text_layouter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPointer>
#include <QJsonDocument>
#include <QLocale>
#include <QVBoxLayout>
#include <QWidget>

namespace pellavo::desktop {

namespace {
using Json = nlohmann::ordered_json;

// Compared with case, so "macOS" is taken and "macos" is not. A name outside the list leaves the
// config's platform at its default.
const QStringList kPlatforms{QStringLiteral("android"), QStringLiteral("fuchsia"), QStringLiteral("iOS"),
                             QStringLiteral("linux"),   QStringLiteral("macOS"),   QStringLiteral("windows")};

// "t" tells the kind of message, as in the "pronto" message sent after the first paint. "motivo"
// holds "argumentos", "abrir" or the name of the copy's problem.
QVariantMap failed(const QString& reason)
{
    return {{QStringLiteral("t"), QStringLiteral("falhou")}, {QStringLiteral("motivo"), reason}};
}
// Stamps each painted frame of the audience window on the frame clock as the main
// window does: Qt paints into the backing store and flushes it in the one update
// request, so build spans it and raster is zero; the frame's post-frame phase
// runs after it.
class AudienceFrameStamps final : public QObject {
public:
    explicit AudienceFrameStamps(QWidget* window) : m_window(window) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The sendEvent below passes through this same filter again. m_inside lets that inner pass
        // go on to the window; without it the filter would call itself without end.
        if (m_inside || watched != m_window || event->type() != QEvent::UpdateRequest)
            return false;
        m_inside = true;
        render::FrameClock& clock = render::FrameClock::shared();
        const int64_t start = render::FrameClock::monotonicUs();
        QCoreApplication::sendEvent(watched, event);
        const int64_t end = render::FrameClock::monotonicUs();
        // A paint from 1000 to 5000 µs is recorded with 5000 for the three later stamps: 4000 of
        // build and nothing after it.
        clock.recordPaint(start, end, end, end);
        clock.runFrame();
        m_inside = false;
        // The window has already had the event through sendEvent, so it is reported as handled;
        // returning false would deliver it a second time.
        return true;
    }

private:
    QPointer<QWidget> m_window;
    bool m_inside = false;
};

} // namespace

std::optional<AudienceConfig> AudienceConfig::read(const QStringList& arguments)
{
    // The marker is expected at index 0, so the program's own name must already be gone from the
    // list. Arguments after the second are ignored.
    if (arguments.size() < 2 || arguments[0] != QLatin1String("--pellavo-publico"))
        return std::nullopt;
    const QByteArray text = arguments[1].toUtf8();
    const Json json = Json::parse(text.constData(), text.constData() + text.size(), nullptr, false);
    if (!json.is_object())
        return std::nullopt; // bad JSON reads as discarded, which is no object either
    // A value of the wrong type counts as absent, so a number under a text key falls back as a
    // missing key does.
    const auto textAt = [&](const char* key) -> std::optional<QString> {
        const auto it = json.find(key);
        if (it == json.end() || !it->is_string())
            return std::nullopt;
        return QString::fromStdString(it->get<std::string>());
    };
    AudienceConfig config;
    const std::optional<QString> copy = textAt("copia");
    const auto slides = json.find("slides");
    // The copy's path and the slide count are the two required keys; without either there is no
    // config. The count must be a JSON integer: 12 passes, while 12.0 and "12" do not.
    if (!copy || copy->isEmpty() || slides == json.end() || !slides->is_number_integer())
        return std::nullopt;
    config.copy = *copy;
    config.slides = slides->get<int>();
    // An unknown language name gives Portuguese, while a missing key leaves the default of the
    // struct.
    if (const auto language = textAt("idioma"))
        config.language = appLanguageFromName(*language).value_or(AppLanguages::portuguese);
    if (const auto variant = textAt("variante"))
        config.variant = ox::oxThemeVariantFromString(*variant);
    if (const auto font = textAt("fonte"))
        config.font = ox::oxFontFamilyFromString(*font);
    // Only the flag false shows the pointer, only the flag true measures.
    const auto hide = json.find("esconderPonteiro");
    // A missing key, null or the string "false" all keep the pointer hidden. The flag for
    // measuring is as strict the other way: 1 or "true" does not turn it on.
    config.hidePointer = !(hide != json.end() && hide->is_boolean() && !hide->get<bool>());
    const auto measure = json.find("medir");
    config.measure = measure != json.end() && measure->is_boolean() && measure->get<bool>();
    if (const auto platform = textAt("plataforma"); platform && kPlatforms.contains(*platform))
        config.platform = *platform;
    if (const auto substitutes = textAt("substitutas"))
        config.substitutes = render::FontSubstitutesStore::decode(*substitutes);
    return config;
}

// Everything the audience owns while it runs.
struct AudienceEntry::Show {
    // Not owned, and it has to outlive this object, because the destructor deletes stages that are
    // the window's children.
    QWidget* window;
    AudienceChannel channel;
    QElapsedTimer elapsed;
    std::optional<AudienceConfig> config;
    QObject context;
    // Members from here on come after those they refer to: fontsSetup after systemFonts, renderer
    // after layouter, model after clock, steps after player. They are destroyed in reverse, so a
    // new order could leave one holding a dead reference during teardown.
    std::unique_ptr<render::SystemFonts> systemFonts;
    std::unique_ptr<SystemFontsSetup> fontsSetup;
    std::shared_ptr<core::StageCopyDocument> copy;
    std::unique_ptr<render::SlideTextLayouter> layouter;
    std::unique_ptr<render::SlideRenderer> renderer;
    std::unique_ptr<render::SlidePictures> pictures;
    std::unique_ptr<engine::AudienceStageClock> clock;
    std::unique_ptr<engine::AudienceStageModel> model;
    std::unique_ptr<model::SlideAnimationPlayer> player;
    std::unique_ptr<engine::MediaClickSteps> steps;
    engine::StageTransitions transitions = engine::StageTransitions::builtIn();
    std::shared_ptr<core::DesktopMedia> mediaService;
    std::optional<engine::StageMediaSupport> media;
    engine::SlideStage* stage = nullptr;
    engine::MediaStage* mediaStage = nullptr; // around the stage when media can play
    QPointer<AudienceInput> input; // the window's child
    FontPreloader preload = preloadInterfaceFont;

    std::unique_ptr<AudienceBench> bench; // only when the launch asked to measure
    std::unique_ptr<AudienceFrameStamps> stamps; // likewise

    // The stage gets this one observer, which passes each paint on to the bench, if there is one,
    // and runs `done` at the first paint.
    struct FirstPaint final : engine::StagePaintObserver {
        std::function<void()> done;
        AudienceBench* bench = nullptr;
        void painted(const engine::StageFrame& frame, int64_t number, bool transition) override
        {
            if (bench)
                bench->painted(frame, number, transition);
            // The exchange empties `done` before calling it, so it runs once even if the call
            // itself leads to another paint.
            if (auto d = std::exchange(done, nullptr))
                d();
        }
    } firstPaint;
    bool ready = false;

    Show(ox::BinaryMessenger* runner, QWidget* w, ox::BinaryMessenger* incoming)
        : window(w), channel(runner, incoming)
    {
    }

    ~Show()
    {
        // Goes first, since its callbacks use the channel, the model and the stage.
        delete input;
        // They listen to the clock and read the renderer.
        if (mediaStage)
            delete mediaStage; // the stage goes with it
        else
            delete stage;
        // Released after the media stage built on it is gone. The copy is closed last, as the
        // media are read from it.
        if (media && media->release)
            media->release();
        if (copy)
            copy->close();
    }

    void openCopy()
    {
        core::StageCopyDocument::open(config->copy, config->slides, &context)
            .whenDone(&context, [this](const model::Future<std::shared_ptr<core::StageCopyDocument>>& f) {
                if (const auto error = f.error()) {
                    QString reason = QStringLiteral("abrir");
                    try {
                        // Thrown again just to learn its type: a StageCopyFailure replaces "abrir"
                        // with the name of its problem.
                        std::rethrow_exception(error);
                    } catch (const core::StageCopyFailure& failure) {
                        reason = core::valueName(failure.problem());
                    } catch (...) {
                        // Any other failure to open the copy keeps the general reason, told to the main
                        // window.
                    }
                    // The chain ends here: no stage is built and isReady stays false.
                    channel.sendToMain(failed(reason));
                    return;
                }
                opened(*f.value());
            });
    }

    // A picture of what the audience sees, with the state of its media.
    void capture(const Json& request)
    {
        const auto path = request.find("caminho");
        if (path == request.end() || !path->is_string())
            return;
        std::optional<Json> data = captureAudienceView(mediaStage, QString::fromStdString(path->get<std::string>()));
        if (!data)
            return; // an unwritable file gets no answer
        // The runs go under "palco" beside what the capture returned, and the array is empty when
        // there are none. mediaStage can be used unchecked because the listener that calls this is
        // installed after it is made.
        Json runs = Json::array();
        for (const engine::MediaStageRun& run : mediaStage->snapshot())
            runs.push_back(run.toMap());
        (*data)["palco"] = std::move(runs);
        channel.sendToMain(channelValueOfJson(engine::AudienceMessages::report(std::move(*data))));
    }

    void opened(std::shared_ptr<core::StageCopyDocument> document)
    {
        // Kept before the fonts are prepared, because both that step and show read the
        // presentation from it.
        copy = std::move(document);
        fontsSetup->prepare(copy->presentation()).whenDone(&context, [this](const model::Future<void>&) {
            show(); // a family that would not load is drawn with a substitute
        });
    }

    void show()
    {
        // Meant to run once per Show: it makes both stages with new and adds them to the window
        // without removing earlier ones.
        render::FontRegistry& registry = render::FontRegistry::shared();
        layouter = std::make_unique<render::SlideTextLayouter>(registry);
        // Field texts as the presenter's editor shows them: today's date in its language.
        const QString localeName = QLocale(localeTagOf(config->language)).name();
        renderer = std::make_unique<render::SlideRenderer>(
            core::EditorParts::fieldValues([localeName] { return localeName; }), *layouter);
        // A reference into the copy, captured by `pictures` below, so it is good for as long as
        // this Show holds the copy.
        render::SlideImagesResolver& resolver = copy->images().resolver();
        pictures = std::make_unique<render::SlidePictures>(
            [&resolver](const QString& id, double w, double h) { return resolver(id, w, h); });
        clock = std::make_unique<engine::AudienceStageClock>();
        model = std::make_unique<engine::AudienceStageModel>(copy->slides(), *clock);

        // Until the presenter's first state, its first slide.
        engine::StageFrame first;
        // A copy without slides leaves slideId at its default; the stages still get a frame to
        // start from.
        if (!copy->slides().isEmpty())
            first.slideId = copy->slides().first();
        first.settled = true;
        player = std::make_unique<model::SlideAnimationPlayer>(model::AnimationCatalog::standard(),
                                                               engine::laidOutBands(*layouter));
        steps = std::make_unique<engine::MediaClickSteps>(*player);
        stage = new engine::SlideStage(copy->presentation(), *renderer, *pictures, first, *clock, window);
        stage->setObjectName(QStringLiteral("audience-stage"));
        stage->setPreparesAhead(true);
        stage->setBackground(0xFF000000);
        stage->setAnimations(*steps);
        stage->setTransitions(&transitions);
        stage->setErrorBuilder(&presentationSlideError);
        // The audience plays the slides' media itself, from play files of the copy's
        // bytes beside the copy; clicks on them go to the presenter.
        mediaService = std::make_shared<core::DesktopMedia>(std::make_shared<VideoBackend>(),
                                                            QFileInfo(config->copy).absolutePath());
        // Held weakly so that the media support does not keep the document alive. A request that
        // comes after the document is gone gets an empty answer.
        std::weak_ptr<core::StageCopyDocument> reader = copy;
        media = core::DesktopMedia::stageSupport(*mediaService, [reader, this](const model::MediaItem& item) {
            model::Promise<std::optional<QByteArray>> bytes;
            const auto document = reader.lock();
            // A document that is gone or closed, or media that is not stored in the package, is
            // answered at once with nothing. The promise must be completed on this path too, or
            // whoever asked would wait forever.
            if (!document || document->closed() || item.source().kind != model::MediaSourceKind::package) {
                bytes.complete(std::nullopt);
                return bytes.future();
            }
            document->worker().readEntry(item.source().path).reply.whenDone(
                &context, [bytes](const model::Future<QByteArray>& read) mutable {
                    // A failed read gives the same empty answer as the cases above, so the asker
                    // has one kind of failure to handle.
                    bytes.complete(read.error() ? std::nullopt : read.value());
                });
            return bytes.future();
        });
        // Starts from the same frame, clock, renderer and pictures as the slide stage it wraps.
        // Later the two stay in step because the listener gives each new frame to both.
        mediaStage = new engine::MediaStage(copy->presentation(), first, *clock, *media, *renderer, *pictures, stage,
                                            *steps, false, window);
        mediaStage->setKey(QString::fromLatin1(kAudienceMediaKey));
        mediaStage->setNoticePainter([this](QPainter& painter, const QPolygonF& box) {
            paintMediaStageNotice(painter, box, mediaStage);
        });
        // Set up before the observer is attached, so the bench also gets the very first paint.
        // Without the flag, both objects stay null and paints are not stamped.
        if (config->measure) {
            bench = std::make_unique<AudienceBench>();
            firstPaint.bench = bench.get();
            stamps = std::make_unique<AudienceFrameStamps>(window);
        }
        stage->setObserver(&firstPaint);
        // Passes changes in the copy's image store on to the stage; which image changed is not
        // told, so the stage is notified as a whole.
        copy->images().store().onChanged = [this](bool) {
            if (stage)
                stage->imagesChanged();
        };
        // A window that already has a layout keeps it with its margins. A bare one gets a layout
        // without margins, so the stage reaches the edges.
        if (!window->layout()) {
            auto* layout = new QVBoxLayout(window);
            layout->setContentsMargins(0, 0, 0, 0);
        }
        window->layout()->addWidget(mediaStage);
        if (config->hidePointer) {
            window->setCursor(Qt::BlankCursor);
            stage->setCursor(Qt::BlankCursor);
        }
        // Installed once the model and both stages exist, because the code below uses them
        // unchecked.
        channel.listen([this](const QVariant& message) {
            Json json;
            try {
                json = jsonOfChannelValue(message);
            } catch (const ChannelJsonError&) {
                json = Json(nullptr); // counted as unreadable
            }
            // The object test must come first, as value() throws on any other kind of JSON. With a
            // null default, an object without "t" matches neither request and goes on to the
            // model.
            if (json.is_object() && json.value("t", Json()) == "medir") {
                // Without a bench the request goes unanswered.
                if (bench)
                    channel.sendToMain(channelValueOfJson(engine::AudienceMessages::report(bench->collect())));
                return;
            }
            if (json.is_object() && json.value("t", Json()) == "capturar") {
                capture(json);
                return;
            }
            // Whatever is not one of the two requests ends up here, including the null that stands
            // for an unreadable message, so the model can count it. If apply returns false, both
            // stages keep the frame they have.
            if (model->apply(json)) {
                // The bench gets the state's number before the stages get the frame, so it knows
                // the number by the time that frame is painted.
                if (bench && model->state())
                    bench->setSeq(model->state()->seq);
                stage->setFrame(model->frame());
                mediaStage->setFrame(model->frame());
            }
        });
        // Set before the stage is shown and updated below, so the first paint finds it. Ready
        // therefore means that something has been painted, not just that the copy opened; "ms" is
        // the time from start() to that paint.
        firstPaint.done = [this] {
            ready = true;
            channel.sendToMain(QVariantMap{{QStringLiteral("t"), QStringLiteral("pronto")},
                                           {QStringLiteral("slides"), qlonglong(copy->slides().size())},
                                           {QStringLiteral("ms"), qlonglong(elapsed.elapsed())}});
        };
        // Clicks, keys and the laser go back to the presenter from the window itself.
        stage->setAttribute(Qt::WA_TransparentForMouseEvents);
        // With the mouse passing through and no focus of its own, the stage leaves clicks and keys
        // to the window, where AudienceInput works. The setFocus call below gives the window the
        // keyboard.
        stage->setFocusPolicy(Qt::NoFocus);
        stage->setMouseTracking(true);
        // The callbacks read the model and stage at each call, so they follow the presenter: the
        // laser counts as off until a first state has arrived. The last one gives the slide's area
        // in window coordinates: a stageRect at (0, 60) in a stage placed at (20, 0) becomes (20,
        // 60).
        input = new AudienceInput(
            window, {[this](const QVariantMap& message) { channel.sendToMain(message); },
                     [this] { (void)channel.fullScreen(); },
                     [this] { return model && model->state() && model->state()->laserOn; },
                     [this] { return stage ? stage->stageRect().translated(stage->mapTo(window, QPoint())) : QRectF(); }});
        window->setFocus();
        // The media stage lies around the slide stage, so it has to let the mouse through as well;
        // otherwise it would take the clicks meant for the window.
        mediaStage->setAttribute(Qt::WA_TransparentForMouseEvents);
        mediaStage->setMouseTracking(true);
        mediaStage->show();
        stage->show();
        stage->update();
    }
};

AudienceEntry::AudienceEntry(ox::BinaryMessenger* runner, QWidget* window, ox::BinaryMessenger* incoming)
    : m_show(std::make_unique<Show>(runner, window, incoming))
{
}

// Defined here, where Show is a complete type, as the unique_ptr needs that to delete it.
AudienceEntry::~AudienceEntry() = default;

const std::optional<AudienceConfig>& AudienceEntry::config() const
{
    return m_show->config;
}

// Null until the copy is open and its fonts are prepared.
QWidget* AudienceEntry::stage() const
{
    return m_show->stage;
}

// Before the model exists no message has been listened to, so the count is 0.
int AudienceEntry::rejectedMessages() const
{
    return m_show->model ? m_show->model->unreadable() : 0;
}

bool AudienceEntry::isReady() const
{
    return m_show->ready;
}

void AudienceEntry::start(const QStringList& arguments)
{
    // The callback at the end keeps this reference. Show sits behind a unique_ptr, so its address
    // stays the same for the entry's whole life.
    Show& s = *m_show;
    // Started first, so the time sent with "pronto" includes reading the arguments, the fonts and
    // opening the copy.
    s.elapsed.start();
    s.config = AudienceConfig::read(arguments);
    // Nothing else is prepared in this case: the copy stays closed and no stage is made.
    if (!s.config) {
        s.channel.sendToMain(failed(QStringLiteral("argumentos")));
        return;
    }
    render::FontRegistry& registry = render::FontRegistry::shared();
    (void)registry.loadBundled();
    // Substitutes are in the registry before any text is laid out, because show hands this same
    // shared registry to the layouter.
    if (s.config->substitutes)
        registry.setSubstitutes(*s.config->substitutes);
    s.systemFonts = std::make_unique<render::SystemFonts>(registry, render::SystemFontScanner::folders(),
                                                           false); // scanned only if a slide asks
    s.fontsSetup = std::make_unique<SystemFontsSetup>(s.systemFonts.get(), &registry);
    // Comes before openCopy, which has a presentation to read.
    formats::installFormatCodecs();
    // Qt carries every locale's date formats, Esperanto's among them: nothing to
    // load. The interface face is readied before anything is drawn; a face that
    // did not load is printed and the show goes on.
    s.preload(s.config->font, AppearanceSettings::kPreloadWeights)
        .whenDone(&s.context, [&s](const model::Future<void>& preloaded) {
            if (preloaded.error())
                qWarning("janela do público: a fonte da interface não carregou");
            s.openCopy();
        });
}

void AudienceEntry::setFontPreloader(FontPreloader preloader)
{
    // Has to be called before start, which runs the preloader right away; a later change has no
    // effect on that run.
    m_show->preload = std::move(preloader);
}

int runAudience(QApplication& app, const QStringList& arguments, ox::BinaryMessenger* runner, QWidget* window)
{
    // Lives on the stack across exec, so the show is torn down after the event loop ends, while
    // the caller's window still has to exist. A start that failed enters the loop all the same,
    // and the process stays until the application quits.
    AudienceEntry entry(runner, window);
    entry.start(arguments);
    return app.exec();
}

} // namespace pellavo::desktop
