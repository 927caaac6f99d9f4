// The slide panel, the editor with its notes, and the sorter over a copy of a
// corpus deck opened through a document session, driven by keys as a person
// would: Down, Shift+Down, Alt+Down twice; then saved through the session and read
// back, the saved slides matched to the original ones by their content. With a
// second deck, the moved slides are copied and pasted into it through the one
// slide clipboard, and its saved copy is read back for the pictures they carry.
//
//   slide_panel_look [--shot PNG] [--wait MS] [--out DIR] [--show menu|size|goto] DECK [SECOND]
//
// --out keeps the saved copies (first.pptx, second.pptx) in DIR; --show opens the
// slide menu at the current slide, the slide size dialog or the go-to dialog
// before the picture is taken.
#include "bench/await_future.h"
#include "core/app/document_images.h"
#include "core/app/editor_parts.h"
#include "core/documents/document_session.h"
#include "core/documents/session_environment.h"
#include "core/l10n/generated/pellavo_core_localizations.h"
#include "core/network_guard/network_guard.h"
#include "core/slides/slide_thumbnail_feed.h"
#include "desktop/features/canvas_area/canvas_area.h"
#include "desktop/features/notes/notes_area.h"
#include "desktop/features/slide_panel/slide_dialogs.h"
#include "desktop/features/slide_panel/slide_menus.h"
#include "desktop/features/slide_panel/slide_panel.h"
#include "desktop/features/slide_panel/slide_panel_controller.h"
#include "desktop/features/slide_panel/slide_sorter.h"
#include "desktop/shared/app_texts.h"
#include "engine/editor/editor_controller.h"
#include "engine/editor/view/slide_editor_area.h"
#include "formats/actor/document_actor.h"
#include "formats/actor/pptx_codec.h"
#include "l10n/localizations_scope.h"
#include "model/base/worker_pool.h"
#include "model/document/document_root.h"
#include "model/document/document_state.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/entity/ids.h"
#include "model/media/media_item.h"
#include "model/objects/image_object.h"
#include "model/objects/layout.h"
#include "model/objects/shape_object.h"
#include "model/text/text_body.h"
#include "ox_kit/base/kit_localizations.h"
#include "render/backends/slide_pictures.h"
#include "render/fonts/font_registry.h"
#include "render/slide/slide_renderer.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>

using namespace pellavo;

namespace {

// Exit code 2 tells a wrong command line apart from a run that failed, which main ends with 1.
int usage()
{
    std::fprintf(stderr, "usage: slide_panel_look [--shot PNG] [--wait MS] [--out DIR] [--show menu|size|goto] DECK [SECOND]\n");
    return 2;
}

// What a slide holds, to find it again in a deck read back from disk (whose ids
// are new): its layout's name, each object's kind and text, and the pictures' sizes.
QString signatureOf(const model::Presentation& deck, const model::Slide& slide)
{
    QStringList parts;
    for (const QString& id : slide.children()) {
        const auto object = deck.object(id);
        // An id with no object behind it leaves no part, so such a slide matches one without that
        // child.
        if (!object)
            continue;
        // A layout named Title with a text shape of kind 0 saying "Hi" and a picture of kind 2
        // holding 2048 bytes would give "Title/0:Hi|2:2048". Ids stay out, since they differ after
        // reading back.
        QString part = QString::number(int(object->kind()));
        // simplified() trims the text and turns runs of spaces and line breaks into one space, so
        // a change of white space alone does not break the match.
        if (const auto shape = deck.find<model::ShapeObject>(id); shape && shape->text())
            part += QLatin1Char(':') + shape->text()->plainText().simplified();
        if (const auto image = deck.find<model::ImageObject>(id))
            if (const auto item = deck.mediaItem(image->mediaId()))
                part += QLatin1Char(':') + QString::number(item->byteSize());
        parts.push_back(part);
    }
    const auto layout = deck.find<model::Layout>(slide.layoutId());
    return (layout ? layout->name() : QString()) + QLatin1Char('/') + parts.join(QLatin1Char('|'));
}

// The 1-based places in `original` of the slides of `deck`, by content.
QString placesIn(const model::Presentation& original, const model::Presentation& deck)
{
    // Signatures are kept in slide order, duplicates included, so an index here plus one is the
    // slide's place in the original.
    QStringList known;
    for (const auto& slide : original.slides())
        known.push_back(signatureOf(original, *slide));
    QStringList out;
    for (const auto& slide : deck.slides()) {
        const QString sig = signatureOf(deck, *slide);
        const int first = int(known.indexOf(sig));
        // A number needs a signature that occurs once in the original. With original signatures A
        // B B C, a deck holding C A B D gives "4 1 ~ ?": B could be place 2 or 3, and D is not
        // there.
        out.push_back(first < 0 ? QStringLiteral("?") : known.lastIndexOf(sig) != first ? QStringLiteral("~")
                                                                                           : QString::number(first + 1));
    }
    return out.join(QLatin1Char(' '));
}

// One open deck with the parts a tab gives its slide views.
struct OpenDeck {
    // The initialisers run in the order the members are declared, so the later ones must read the
    // member session: the parameter has been moved from by then. The media callbacks hold a plain
    // pointer to the session, and the shared pointer given as owner goes along with them.
    OpenDeck(std::shared_ptr<core::DocumentSession> opened, core::SlideClipboard& clipboard)
        : session(std::move(opened)),
          images(std::make_shared<core::DocumentImages>(*session)),
          renderer(core::EditorParts::renderer([] { return QStringLiteral("en_US"); })),
          ids(model::RandomIdSource::seeded(11)),
          slides(clipboard, session->state(), {}, *ids,
                 [](desktop::SlideRejection why) { std::printf("refused\t%d\n", int(why)); },
                 {.mediaBytes = [s = session.get()](const model::MediaItem& item) { return s->mediaBytes(item); },
                  .addPendingMedia = [s = session.get()](const QString& id,
                                                         core::MediaBytes bytes) { s->addPendingMedia(id, bytes); },
                  .owner = session}),
          menus(slides, desktop::englishAppTexts(), ox::OxTargetPlatform::linuxDesktop, {})
    {
    }
    // The body runs before the members are destroyed, so the controller is disposed while the
    // session, images and ids it was given still exist.
    ~OpenDeck() { slides.dispose(); }

    // These are borrowed pointers into this object, so it must outlive the views built from them.
    // In main both decks are declared before the window, which is therefore destroyed first with
    // its child widgets.
    [[nodiscard]] desktop::SlideViewParts parts(core::TabFocusNode* focus = nullptr)
    {
        return {&slides, renderer.get(), images.get(), &menus, focus};
    }

    // Keep this order of members: slides is built from session and ids, and menus from slides.
    // Destruction runs the other way round, so nothing here outlives what it was built from.
    std::shared_ptr<core::DocumentSession> session;
    std::shared_ptr<core::DocumentImages> images;
    std::shared_ptr<render::SlideRenderer> renderer;
    std::unique_ptr<model::RandomIdSource> ids;
    desktop::SlidePanelController slides;
    desktop::SlideMenus menus;
};

// A newly spawned actor opens the path, so the result comes from the file on disk and not from the
// state a session holds in memory.
std::optional<model::Presentation> readBack(const QString& path, std::shared_ptr<formats::DocumentActor>* keep = nullptr)
{
    std::shared_ptr<formats::DocumentActor> actor = formats::DocumentActor::spawn();
    try {
        model::Presentation deck = actor->open(path).result.get().presentation;
        // The actor is handed out only after the deck has opened; on failure the caller's pointer
        // is left as it was, so test the returned deck before using it.
        if (keep)
            *keep = actor;
        return deck;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "slide_panel_look: %s: %s\n", qPrintable(path), error.what());
        return std::nullopt;
    }
}

// QFile::copy refuses to overwrite, so a copy left in the folder by an earlier run has to go
// first. An empty string means that the copy failed.
QString copyInto(const QString& dir, const QString& path, const QString& name)
{
    const QString target = QDir(dir).filePath(name);
    QFile::remove(target);
    return QFile::copy(path, target) ? target : QString();
}

} // namespace

int main(int argc, char** argv)
{
    core::NetworkGuard::install();
    QApplication app(argc, argv);
    const pellavo::model::ProcessThreads processThreads;
    formats::installFormatCodecs();
    QString shot;
    QString out;
    QString show;
    int waitMs = 2000;
    QStringList decks;
    const QStringList args = app.arguments();
    // An option takes the next argument by stepping i. As the last argument it has no value, fails
    // the hasValue test and ends in usage(), as do an unknown option and a third deck.
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == QLatin1String("--shot") && hasValue)
            shot = args[++i];
        else if (a == QLatin1String("--wait") && hasValue)
            waitMs = args[++i].toInt();
        else if (a == QLatin1String("--out") && hasValue)
            out = args[++i];
        else if (a == QLatin1String("--show") && hasValue)
            show = args[++i];
        else if (a.startsWith(QLatin1String("--")) || decks.size() == 2)
            return usage();
        else
            decks.push_back(a);
    }
    if (decks.isEmpty())
        return usage();

    // The decks are copies: saving writes over them, never over the corpus.
    QTemporaryDir scratch;
    // The temporary folder is deleted when main returns. It is declared before the sessions, so
    // they are gone by then.
    const QString folder = out.isEmpty() ? scratch.path() : out;
    if (!out.isEmpty() && !QDir().mkpath(out))
        return 1;
    const QString firstCopy = copyInto(folder, decks[0], QStringLiteral("first.pptx"));
    const QString secondCopy = decks.size() > 1 ? copyInto(folder, decks[1], QStringLiteral("second.pptx")) : QString();
    if (firstCopy.isEmpty() || (decks.size() > 1 && secondCopy.isEmpty()))
        return 1;
    auto env = std::make_shared<core::SessionEnvironment>();
    env->dirs = core::AppDataDirs::locate();
    env->dirs.ensureAll();
    (void)render::FontRegistry::shared().loadBundled();
    // Both controllers get this same clipboard, which is what lets slides copied in one deck be
    // pasted into the other. It is declared before the decks because they take it by reference.
    core::SlideClipboard clipboard;
    std::unique_ptr<OpenDeck> first;
    std::unique_ptr<OpenDeck> second;
    try {
        first = std::make_unique<OpenDeck>(bench::await(env->openPath(firstCopy, env->newSessionId())), clipboard);
        if (!secondCopy.isEmpty())
            second =
                std::make_unique<OpenDeck>(bench::await(env->openPath(secondCopy, env->newSessionId())), clipboard);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "slide_panel_look: %s\n", error.what());
        return 1;
    }
    // This copy is taken before the first key press and is the reference for the places printed
    // later; the state's current presentation moves on with the edits.
    const model::Presentation original = first->session->state().current();
    if (original.slides().empty())
        return 1;

    // The editor of the first deck shows the controller's current slide.
    model::DocumentState& state = first->session->state();
    render::SlidePictures pictures(
        [images = first->images](const QString& id, double w, double h) { return images->resolver()(id, w, h); });
    // The listener refers to the local pictures, while the images belong to the deck, which lives
    // longer. It is therefore removed by this token before main ends.
    const auto picturesListener = first->images->addListener([&pictures] { (void)pictures.imagesChanged(); });
    engine::EditorController controller(state);
    // It starts from the current slide, because the listener below brings only later changes. The
    // canvas gets its slide through this notifier.
    engine::Notifier<std::optional<QString>> shown(first->slides.currentSlideId());
    first->slides.current().addListener([&] { shown.set(first->slides.currentSlideId()); });
    auto request = std::make_shared<engine::EditorAreaRequest>();
    request->document = &state;
    request->slide = &shown;
    request->painter = first->renderer.get();
    request->layouter = &first->renderer->layouter();
    request->controller = &controller;
    request->pictures = &pictures;
    request->images = &first->images->changes();

    QWidget window;
    window.setWindowTitle(QStringLiteral("Pellavo slide_panel_look"));
    const std::optional<l10n::Locale> locale = l10n::Locale::fromTag(QStringLiteral("en_US"));
    const l10n::LocalizationsScope scope(*locale, {&core::PellavoCoreLocalizations::delegate}, {*locale});
    ox::setLocalizationsScope(&window, scope);
    auto* columns = new QHBoxLayout(&window);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(0);
    auto* panel = new desktop::SlidePanel(first->parts(), &window);
    panel->setFixedWidth(220);
    columns->addWidget(panel);
    auto* editorColumn = new QVBoxLayout;
    auto* canvas = new desktop::CanvasArea(request, {}, &window);
    editorColumn->addWidget(canvas, 1);
    engine::Notifier<bool> composing(false);
    // The pointer is declared before the object is made, so that the height callback can capture
    // it by reference and find the finished widget when it is called.
    desktop::NotesArea* notes = nullptr;
    notes = new desktop::NotesArea({.document = &state,
                                    .currentSlide = &first->slides.current(),
                                    .height = 140,
                                    .onHeightChanged = [&notes](double h) { notes->setHeight(h, 400); },
                                    .maxHeight = 400,
                                    .composing = &composing,
                                    .layouter = &first->renderer->layouter()},
                                   &window);
    editorColumn->addWidget(notes);
    columns->addLayout(editorColumn, 1);
    int closes = 0;
    // The sorter gets the same controller as the panel, so both views work on one current slide
    // and one selection.
    auto* sorter = new desktop::SlideSorter(first->parts(), [&closes] { ++closes; }, &window);
    sorter->setFixedWidth(720);
    columns->addWidget(sorter);
    desktop::SlidePanel* secondPanel = nullptr;
    if (second) {
        secondPanel = new desktop::SlidePanel(second->parts(), &window);
        secondPanel->setFixedWidth(220);
        columns->addWidget(secondPanel);
    }
    // The fixed columns take 220 + 720, and 220 more with a second deck, which leaves the editor
    // column about 760 or 740 pixels.
    window.resize(second ? 1900 : 1700, 800);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;

    // The places are worked out anew from the current state on each call, so the same helper
    // serves before and after the keys.
    const auto order = [&] { return placesIn(original, state.current()); };
    std::printf("before\t%s\n", qPrintable(order()));
    desktop::SlideCollectionView* list = panel->list();
    list->setFocus();
    // Starting at slide 1, Down goes to 2 and Shift+Down selects 2 and 3. If each Alt+Down moves
    // the pair one place, six distinct slides go from "1 2 3 4 5 6" to "1 4 5 2 3 6".
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(list, Qt::Key_Down, Qt::AltModifier);
    QTest::keyClick(list, Qt::Key_Down, Qt::AltModifier);
    std::printf("after\t%s\n", qPrintable(order()));

    // A failed check is noted here instead of ending the run, so the remaining steps still print
    // their lines and the picture is still taken.
    int status = 0;
    // The save must have finished before the file is read back, or the old contents could be read.
    const core::SaveAttempt saved = bench::await(first->session->save());
    const auto reread = readBack(firstCopy);
    std::printf("saved\t%s\t%s\n", saved == core::SaveAttempt::saved ? "ok" : "failed",
                reread ? qPrintable(placesIn(original, *reread)) : "unreadable");
    if (saved != core::SaveAttempt::saved || !reread)
        status = 1;

    if (second) {
        // The two moved slides, still selected, go to the second deck.
        first->slides.copy();
        // Going to the first slide fixes where the paste lands: the checks below look for the
        // pasted slides from index 1 on.
        second->slides.goTo(second->slides.slideIds().constFirst());
        // The number pasted is the growth in slides, so a refused paste gives 0 and fails the run
        // below.
        const int before = int(second->slides.slideIds().size());
        second->slides.paste();
        const int pasted = int(second->slides.slideIds().size()) - before;
        // Pasted media is handed over as pending, so its bytes are waited for before they are
        // counted and saved.
        bench::await(second->session->awaitPendingMedia());
        const model::Presentation target = second->session->state().current();
        int pictureCount = 0;
        int withBytes = 0;
        for (const QString& slideId : second->slides.slideIds().mid(1, pasted))
            for (const QString& id : target.find<model::Slide>(slideId)->children())
                if (const auto image = target.find<model::ImageObject>(id)) {
                    ++pictureCount;
                    const auto item = target.mediaItem(image->mediaId());
                    const auto bytes = item ? bench::await(second->session->mediaBytes(*item)) : std::nullopt;
                    // A picture counts only if its bytes are there and decode as an image.
                    withBytes += bytes && !QImage::fromData(*bytes).isNull() ? 1 : 0;
                }
        const core::SaveAttempt pastedSaved = bench::await(second->session->save());
        std::shared_ptr<formats::DocumentActor> actor;
        const auto back = readBack(secondCopy, &actor);
        int keptAfterSave = 0;
        // The pasted slides follow the second deck's first slide.
        if (back)
            for (int k = 1; k <= pasted && k < int(back->slides().size()); ++k)
                for (const QString& id : back->slides()[size_t(k)]->children())
                    if (const auto image = back->find<model::ImageObject>(id)) {
                        const auto item = back->mediaItem(image->mediaId());
                        // Only media stored inside the package can be read as an entry. A picture
                        // skipped here, or one whose read throws, is not counted, and the
                        // comparison with pictureCount then fails the run.
                        if (!item || item->source().kind != model::MediaSourceKind::package)
                            continue;
                        try {
                            const QByteArray bytes = actor->readEntry(item->source().path).result.get();
                            keptAfterSave += QImage::fromData(bytes).isNull() ? 0 : 1;
                        } catch (const std::exception&) {
                        }
                    }
        std::printf("pasted\tslides=%d\tpictures=%d\twith bytes=%d\tsaved=%s\tpictures in saved copy=%d\n", pasted,
                    pictureCount, withBytes, pastedSaved == core::SaveAttempt::saved ? "ok" : "failed",
                    keptAfterSave);
        // Pasted slides without pictures pass, as all three counts are then 0.
        if (pasted == 0 || withBytes != pictureCount || keptAfterSave != pictureCount ||
            pastedSaved != core::SaveAttempt::saved)
            status = 1;
    }

    if (show == QLatin1String("menu"))
        list->openMenuAtCurrent();
    else if (show == QLatin1String("size"))
        (void)desktop::showSlideSizeDialog(&window, state.current().require<model::DocumentRoot>(
                                                        model::DocumentRoot::rootId())->slideSize());
    else if (show == QLatin1String("goto"))
        (void)desktop::showGoToSlideDialog(&window, int(first->slides.slideIds().size()),
                                           first->slides.slideNumberOf(*first->slides.currentSlideId()));
    if (shot.isEmpty())
        return app.exec();
    // qWait keeps the event loop running, so thumbnails and pictures that arrive late can still be
    // drawn before the grab.
    QTest::qWait(waitMs);
    int drawn = 0;
    // A list without a feed counts as nothing drawn. The total is only printed and does not change
    // the exit code.
    for (const QString& id : first->slides.slideIds())
        drawn += list->feed() && !list->feed()->thumbnails().imageFor(id).isNull() ? 1 : 0;
    const bool grabbed = window.grab().save(shot);
    std::printf("thumbnails=%d of %lld\tshot=%s\n", drawn, static_cast<long long>(first->slides.slideIds().size()),
                grabbed ? "saved" : "failed");
    first->images->removeListener(picturesListener);
    // The canvas draws from the session's state, so it goes before the session closes. Deleting a
    // child widget also takes it off its parent, so the window does not delete it again.
    delete canvas;
    bench::await(first->session->close());
    if (second)
        bench::await(second->session->close());
    return grabbed ? status : 1;
}
