// A corpus deck's editor with the properties pane beside it, in a real window and
// on the real clipboard: the first filled shape is given a gradient by a click on
// the pane's fill kind, the picture another program put on the clipboard (as
// image/png) is pasted nine times through the tab's object commands, and the deck
// is saved through its session and opened again to check what the file keeps.
//
//   properties_look [--shots DIR] [--out FILE] [--locale TAG] --png PICTURE DECK
//
// Prints one line per pasted picture (its centre against where the cascade puts
// it), the fill the shape kept, and "verdict ok" or "verdict failed: ...".
#include "bench/await_future.h"
#include "core/app/workspace_tab_parts.h"
#include "core/documents/app_data_dirs.h"
#include "core/documents/document_session.h"
#include "core/documents/session_environment.h"
#include "core/format/object_formatter.h"
#include "core/network_guard/network_guard.h"
#include "desktop/app/tab_editor.h"
#include "desktop/features/properties/object_actions.h"
#include "desktop/features/properties/properties_pane.h"
#include "desktop/features/properties/text_scale.h"
#include "desktop/l10n/window_localizations.h"
#include "desktop/shared/desktop_adapters.h"
#include "engine/editor/editor_controller.h"
#include "engine/editor/scene/editor_scene.h"
#include "formats/actor/pptx_codec.h"
#include "l10n/locale.h"
#include "l10n/localizations_scope.h"
#include "model/base/worker_pool.h"
#include "model/document/document_state.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/media/media_item.h"
#include "model/objects/image_object.h"
#include "model/objects/shape_object.h"
#include "model/style/appearance_props.h"
#include "model/style/fill.h"
#include "ox_kit/base/kit_localizations.h"
#include "ux_kit/interactive/ux_interactive.h"
#include "ux_kit/toasts/ux_toast.h"
#include "ux_kit/values/ux_segmented_control.h"

#include <QApplication>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <cstdio>

using namespace pellavo;
using bench::await;

namespace {

// Returns 2, so that main can hand it on as the exit code for bad arguments, apart from the 1 of a
// failed run.
int usage()
{
    std::fprintf(stderr, "usage: properties_look [--shots DIR] [--out FILE] [--locale TAG] --png PICTURE DECK\n");
    return 2;
}

// Waits while the event loop keeps running, so repaints, timers and queued signals are handled
// meanwhile; a plain sleep would leave the window as it was.
void settle(int ms)
{
    QTest::qWait(ms);
}

// With no --shots folder this does nothing, so callers need no check of their own. A shot that
// cannot be written is printed as "failed" but does not count against the verdict.
void shoot(QWidget& window, const QString& dir, const QString& name)
{
    if (dir.isEmpty())
        return;
    const QString path = QDir(dir).filePath(name);
    std::printf("shot\t%s\t%s\n", qPrintable(path), window.grab().save(path) ? "saved" : "failed");
}

// The ids in the order the slide holds them, which the later matching by position rests on; an id
// that names no slide gives an empty list.
QStringList childrenOf(const model::Presentation& p, const QString& slideId)
{
    const auto slide = p.find<model::Slide>(slideId);
    return slide ? model::childIdsOf(*slide) : QStringList();
}

} // namespace

int main(int argc, char** argv)
{
    core::NetworkGuard::install();
    QApplication app(argc, argv);
    const pellavo::model::ProcessThreads processThreads;
    formats::installFormatCodecs();
    (void)desktop::prepareDateFormatting();
    QString shots;
    QString out;
    QString pngPath;
    QString deckPath;
    QString localeTag = QStringLiteral("en_US");
    const QStringList args = app.arguments();
    // An option takes the next argument as its value and steps over it. An option that comes last
    // has no value, fails its own test and falls through to the "--" branch, which ends in the
    // usage text, as does a second deck path.
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == QLatin1String("--shots") && hasValue)
            shots = args[++i];
        else if (a == QLatin1String("--out") && hasValue)
            out = args[++i];
        else if (a == QLatin1String("--locale") && hasValue)
            localeTag = args[++i];
        else if (a == QLatin1String("--png") && hasValue)
            pngPath = args[++i];
        else if (a.startsWith(QLatin1String("--")) || !deckPath.isEmpty())
            return usage();
        else
            deckPath = a;
    }
    if (deckPath.isEmpty() || pngPath.isEmpty())
        return usage();
    QFile pngFile(pngPath);
    if (!pngFile.open(QIODevice::ReadOnly))
        return usage();
    const QByteArray png = pngFile.readAll();
    // Lives until main returns and then removes its folder, so without --out the saved deck goes
    // with it. The session's data and cache folders are inside it too.
    QTemporaryDir scratch;
    if (out.isEmpty())
        out = scratch.filePath(QStringLiteral("saved.pptx"));
    if (!shots.isEmpty())
        QDir().mkpath(shots);

    auto env = std::make_shared<core::SessionEnvironment>();
    // Folders of the run's own keep it from reading or writing what an installed program has
    // stored for the user.
    env->dirs = core::AppDataDirs{scratch.filePath(QStringLiteral("data")), scratch.filePath(QStringLiteral("cache"))};
    env->dirs.ensureAll();
    std::shared_ptr<core::DocumentSession> session;
    // The await rethrows what went wrong while opening. Without a deck there is nothing to
    // measure, so this ends the run, while later failures are gathered and reported together.
    try {
        session = await(env->openPath(QFileInfo(deckPath).absoluteFilePath(), env->newSessionId()));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "properties_look: %s\n", error.what());
        return 1;
    }

    const std::optional<l10n::Locale> locale = l10n::Locale::fromTag(localeTag);
    if (!locale)
        return usage();
    const l10n::LocalizationsScope scope = desktop::installWindowLocalizations(*locale);
    // Declared before the services, which keep a pointer to it, and both before the window whose
    // editor uses them: destruction runs in reverse, so each outlives its user.
    ux::UxToastService toasts;
    desktop::ObjectServices services(std::make_shared<desktop::NativeClipboard>(desktop::qtSystemClipboard()), nullptr,
                                     &toasts);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Pellavo properties_look"));
    ox::setLocalizationsScope(&window, scope);
    auto* columns = new QHBoxLayout(&window);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(0);
    auto* editor = new desktop::TabEditor(session, &window, &services);
    // Belongs to the editor, and the pane works through the same object. A selection made in the
    // editor's controller is therefore what a click in the pane acts on.
    desktop::ObjectActions& actions = *editor->objectActions();
    columns->addWidget(editor, 1);
    auto* pane = new desktop::PropertiesPane(actions, nullptr, &window);
    // Rounded up, so that a fractional scaled width does not cut the pane by a pixel.
    pane->setFixedWidth(int(std::ceil(desktop::scaledWidth(320))));
    columns->addWidget(pane);
    window.resize(1500, 860);
    window.show();
    (void)QTest::qWaitForWindowExposed(&window);
    settle(800);
    shoot(window, shots, QStringLiteral("pane.png"));

    // A reference into the editor, valid until the editor is deleted after the save.
    engine::EditorController& controller = editor->parts().editor();
    const QString slideId = *controller.slideId().value();
    // Ids are the file's business: the reopened deck is matched by position.
    int slideIndex = 0;
    // Stays 0 if no slide has the id. The position is taken now because the slide ids of the saved
    // file may differ.
    const auto slides = session->state().presentation().slides();
    for (int i = 0; i < int(slides.size()); ++i)
        if (slides[i]->id() == slideId)
            slideIndex = i;
    QStringList failures;

    // The first shape that takes a fill gets a gradient from the pane.
    std::optional<QString> shapeId;
    for (const QString& id : childrenOf(session->state().presentation(), slideId)) {
        const auto shape = session->state().presentation().find<model::ShapeObject>(id);
        if (!shape || shape->base().locked)
            continue;
        // Whether a shape takes a fill is known through the actions' state, which follows the
        // selection, so each candidate is selected first. The shape that ends the loop stays
        // selected, and the click on the pane below needs that.
        controller.select({id}, std::nullopt);
        if (actions.state().value().canFill) {
            shapeId = id;
            break;
        }
    }
    if (shapeId) {
        settle(300);
        // Found by object name, so renaming the control in the pane makes this null. No click is
        // then made and the check below reports the fill as unchanged.
        auto* kinds = pane->findChild<ux::UxSegmentedControl<core::FillKind>*>(QStringLiteral("format-fill-kind"));
        if (kinds) {
            QTest::mouseClick(kinds->segmentAt(2), Qt::LeftButton);
            settle(500);
        }
        // Read again from the session, since the edit produces a new state. This proves that the
        // click reached the document and not just the pane.
        const auto shape = session->state().presentation().find<model::ShapeObject>(*shapeId);
        const bool gradient = shape && shape->base().appearance->fill && shape->base().appearance->fill->is<model::GradientFill>();
        std::printf("fill\t%s\t%s\n", qPrintable(*shapeId), gradient ? "gradient" : "unchanged");
        if (!gradient)
            failures << QStringLiteral("the pane did not set the fill");
        shoot(window, shots, QStringLiteral("fill.png"));
    } else {
        failures << QStringLiteral("no shape takes a fill on the first slide");
    }

    // Another program's picture on the clipboard, pasted nine times.
    QByteArray offered;
    // Another program may offer its picture late, so the clipboard is asked about every 100 ms for
    // up to 20 s. Running out of time is not a failure here; the pastes and the byte check decide
    // that.
    const QDeadlineTimer waited(20000);
    while (offered.isEmpty() && !waited.hasExpired()) {
        const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
        if (mime && mime->hasFormat(QStringLiteral("image/png")))
            offered = mime->data(QStringLiteral("image/png"));
        if (offered.isEmpty())
            settle(100);
    }
    std::printf("clipboard\timage/png\t%lld bytes\t%s\n", static_cast<long long>(offered.size()),
                offered == png ? "the PNG" : "another");
    // Drops the shape selected for the fill before the insertion point is read and the pictures
    // are pasted.
    controller.select({}, std::nullopt);
    // Taken after the fill and before the first paste: it tells new ids from old ones, and its
    // length marks where the pictures start in the reopened deck.
    const QStringList before = childrenOf(session->state().presentation(), slideId);
    // Read before any paste, as the place expected for the first picture. This and the slide box
    // are copies, so they can still be used once the editor is gone.
    const model::Vec2 insertion = controller.insertionPoint();
    const model::Box slide = controller.scene()->slideBox();
    for (int i = 0; i < 9; ++i) {
        std::optional<engine::PasteOutcome> outcome;
        // The outcome arrives through a callback, so events are pumped until it is set or 10 s
        // pass. Waiting for it keeps the pastes one after another, which the expected cascade
        // needs.
        actions.paste(std::nullopt, [&](engine::PasteOutcome o) { outcome = o; });
        const QDeadlineTimer deadline(10000);
        while (!outcome && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // An outcome that did not come in time is an empty optional, which differs from any value
        // and so counts as a failure too.
        if (outcome != engine::PasteOutcome::image)
            failures << QStringLiteral("paste %1 did not insert a picture").arg(i + 1);
        std::printf("paste\t%d\t%s\tmedia added %d\n", i + 1,
                    outcome ? qPrintable(QString::number(int(*outcome))) : "none", actions.mediaAdded());
    }
    QStringList pasted;
    for (const QString& id : childrenOf(session->state().presentation(), slideId))
        if (!before.contains(id))
            pasted << id;
    // The position among the children before the pastes, or -1 without a shape. It still holds
    // after reopening, as the pictures are added behind the old children.
    const int shapeIndex = shapeId ? int(before.indexOf(*shapeId)) : -1;
    settle(600);
    shoot(window, shots, QStringLiteral("pasted.png"));
    pane->selectTab(desktop::PropertiesPane::arrange);
    settle(400);
    shoot(window, shots, QStringLiteral("arrange.png"));
    pane->selectTab(desktop::PropertiesPane::objects);
    settle(400);
    shoot(window, shots, QStringLiteral("objects.png"));

    if (await(session->save(out)) != core::SaveAttempt::saved)
        failures << QStringLiteral("the save failed");
    // The pane goes first because it holds a reference to the editor's actions; both go before the
    // session they show is closed.
    delete pane;
    delete editor;
    await(session->close());

    std::shared_ptr<core::DocumentSession> reopened;
    try {
        reopened = await(env->openPath(out, env->newSessionId()));
    } catch (const std::exception& error) {
        failures << QStringLiteral("the saved deck does not open: ") + QString::fromUtf8(error.what());
    }
    if (reopened) {
        const model::Presentation& p = reopened->state().presentation();
        const auto reopenedSlides = p.slides();
        const QStringList children = slideIndex < int(reopenedSlides.size())
                                         ? model::childIdsOf(*reopenedSlides[slideIndex])
                                         : QStringList();
        // The pasted pictures came last, in paste order.
        const QStringList keptIds = children.size() == before.size() + pasted.size()
                                        ? children.mid(before.size())
                                        : QStringList();
        int kept = 0;
        for (int i = 0; i < keptIds.size(); ++i) {
            const auto picture = p.find<model::ImageObject>(keptIds[i]);
            if (!picture || !picture->base().frame)
                continue;
            ++kept;
            const model::EmuFrame frame = *picture->base().frame;
            const double cx = double(frame.x()) + double(frame.width()) / 2;
            const double cy = double(frame.y()) + double(frame.height()) / 2;
            // The offset starts over after kCascadeLength pictures. The first of each round is
            // expected at the insertion point; i = 1 gives k = 1, one step right of and below the
            // slide's centre.
            const int k = i % desktop::ObjectActions::kCascadeLength;
            const double step = double(k) * double(desktop::ObjectActions::kCascadeStep);
            const model::Vec2 expected = k == 0 ? insertion
                                                : model::Vec2{slide.x + slide.width / 2 + step, slide.y + slide.height / 2 + step};
            const auto item = p.find<model::MediaItem>(picture->mediaId());
            const std::optional<QByteArray> bytes = item ? await(reopened->mediaBytes(*item)) : std::nullopt;
            // One EMU of slack for rounding: a frame of odd width has its centre on a half, as x 0
            // and width 9001 give 4500.5.
            const bool placed = std::abs(cx - expected.x) <= 1 && std::abs(cy - expected.y) <= 1;
            const bool same = bytes && *bytes == png;
            std::printf("picture\t%d\t%s\tcentre %.0f,%.0f\texpected %.0f,%.0f\t%s\tbytes %s\n", i + 1,
                        qPrintable(keptIds[i]), cx, cy, expected.x, expected.y, placed ? "placed" : "misplaced",
                        same ? "the PNG's" : "differ");
            // A picture wrong in both ways is listed as misplaced; its printed line above shows
            // both results.
            if (!placed || !same)
                failures << QStringLiteral("picture %1 is %2").arg(i + 1).arg(placed ? "not the PNG" : "misplaced");
        }
        if (kept != 9)
            failures << QStringLiteral("%1 pictures kept, not 9").arg(kept);
        if (shapeId) {
            // The bounds test covers both the -1 and a reopened slide with fewer children, leaving
            // a null shape that counts as a lost fill.
            const auto shape = shapeIndex >= 0 && shapeIndex < children.size()
                                   ? p.find<model::ShapeObject>(children[shapeIndex])
                                   : nullptr;
            const bool gradient =
                shape && shape->base().appearance->fill && shape->base().appearance->fill->is<model::GradientFill>();
            std::printf("reopened\tshape %d\t%s\n", shapeIndex + 1, gradient ? "gradient" : "lost");
            if (!gradient)
                failures << QStringLiteral("the fill did not survive the save");
        }
        await(reopened->close());
    }
    // Every check has added its own text by now, so one run names all that went wrong, and the
    // exit code is 0 just when the list is empty.
    if (failures.isEmpty()) {
        std::printf("verdict ok\n");
        return 0;
    }
    std::printf("verdict failed: %s\n", qPrintable(failures.join(QStringLiteral("; "))));
    return 1;
}
