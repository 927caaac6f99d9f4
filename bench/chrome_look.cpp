// chrome_look [--size WxH] [--shots DIR] [--save OUT] DECK
// chrome_look --rename FACE FAMILY OUT   (writes a copy of FACE named FAMILY)
//
// One tab of a deck framed by the editor chrome, driven step by step for looking
// at under Xvfb: the first object selected under the context toolbar; the font
// picker searched for "Bar Frobnitz" (an installed family, found through the
// XDG font folders); the selected shape's text set in that family; the icon picker
// searched for "arrow-right" with it marked, then inserted; three links activated
// and confirmed ("javascript:alert(1)", "file:///etc/passwd",
// "https://example.org/x"), which the system opens only when they pass the checks.
// With --shots, `import -window root` takes DIR/tab.png, fonts.png, deck-font.png,
// icons.png and link.png. With --save the deck is written to OUT and read back.
// Prints one line per step: what it found.
#include "bench/deck_diff.h"
#include "core/l10n/generated/pellavo_core_localizations.h"
#include "core/network_guard/network_guard.h"
#include "desktop/features/canvas_area/editor_chrome.h"
#include "desktop/features/fonts/font_picker_button.h"
#include "desktop/features/fonts/font_picker_panel.h"
#include "desktop/features/properties/object_actions.h"
#include "desktop/features/shapes_images/icon_picker.h"
#include "desktop/features/text_edit/text_editing_binding.h"
#include "desktop/shared/desktop_adapters.h"
#include "engine/editor/editor_controller.h"
#include "engine/editor/view/slide_editor_area.h"
#include "engine/input/editor_keyboard.h"
#include "engine/text_edit/slide_text_edit_area.h"
#include "engine/text_edit/slide_text_editing.h"
#include "formats/actor/document_actor.h"
#include "formats/actor/pptx_codec.h"
#include "model/base/worker_pool.h"
#include "model/document/document_state.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/objects/shape_object.h"
#include "ox_kit/base/overlay_host.h"
#include "ox_kit/theme/ox_theme_palette.h"
#include "render/backends/slide_pictures.h"
#include "render/fonts/face_renaming.h"
#include "render/fonts/font_registry.h"
#include "render/fonts/system_fonts.h"
#include "render/slide/slide_renderer.h"
#include "render/text/slide_text_layouter.h"
#include "ux_kit/dialogs/ux_dialog.h"
#include "ux_kit/fields/ux_text_field.h"
#include "ux_kit/toasts/ux_toast.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QVBoxLayout>

#include <cstdio>

using namespace pellavo;

namespace {

// Passes events for at least ms milliseconds. Each processEvents call is capped at 10 ms, so the
// clock is read again soon even when events keep coming. A plain sleep would stop painting, timers
// and posted answers, which the steps in main wait for.
void spin(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Tests done() before passing any events, so a condition that already holds costs no time. The
// final call decides the result: a condition met in the last pass still counts, and running out of
// time gives false. done() therefore runs once more after the loop ends and must bear being
// repeated.
template <class Done>
bool spinUntil(Done done, int ms = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// Folder for the screenshots, without a trailing slash since shot() adds one. Empty means that no
// pictures are taken.
QString g_shots;

// Lets the window settle for 300 ms, then runs import and waits for it to exit. No events are
// passed during the capture, so the picture cannot show a half-made next step.
void shot(const char* name)
{
    if (g_shots.isEmpty())
        return;
    spin(300);
    QProcess::execute(QStringLiteral("import"),
                      {QStringLiteral("-window"), QStringLiteral("root"), g_shots + QLatin1Char('/') + QLatin1String(name)});
}

// Waits up to 5 seconds for a dialog among the window's children, and gives null when none
// appears. The lambda stores what it finds, so the last test leaves the pointer in found.
ux::UxDialog* dialogIn(QWidget& window)
{
    ux::UxDialog* found = nullptr;
    spinUntil([&] { return (found = window.findChild<ux::UxDialog*>()) != nullptr; }, 5000);
    return found;
}

// Calls the first default action that has a handler, with no key or mouse event. It then waits
// until the window holds no dialog, or the next dialogIn() could return the one just answered.
// With no dialog at all, the first wait takes its full 5 seconds and the second ends at once.
void pressDefault(QWidget& window)
{
    if (ux::UxDialog* dialog = dialogIn(window))
        for (const auto& action : dialog->props().actions)
            if (action.isDefault && action.onPressed) {
                action.onPressed();
                break;
            }
    spinUntil([&] { return window.findChild<ux::UxDialog*>() == nullptr; }, 5000);
}

// Returns 2 for main to pass on, which tells a bad command line from the 1 of a failed open or
// save.
int usage()
{
    std::fprintf(stderr, "usage: chrome_look [--size WxH] [--shots DIR] [--save OUT] DECK\n");
    return 2;
}

} // namespace

// Exit status is 0, 1 or 2. Most steps only report: a font, icon or link that is not found shows
// in the printed line and leaves the status at 0.
int main(int argc, char** argv)
{
    core::NetworkGuard::install();
    QApplication app(argc, argv);
    const pellavo::model::ProcessThreads processThreads;
    QSize size(1280, 800);
    QString savePath;
    QString deckPath;
    // Taken from the application object, not argv: Qt has already removed the options it handles
    // itself, such as -platform, so they do not upset the count below.
    const QStringList args = app.arguments();
    // Five counts the program name: chrome_look --rename FACE FAMILY OUT. With any other count the
    // loop below meets --rename as an unknown option and prints the usage.
    if (args.size() == 5 && args[1] == QLatin1String("--rename")) {
        QFile in(args[2]);
        QFile out(args[4]);
        // OUT is opened, and so emptied, only once FACE could be opened.
        if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
            return 1;
        out.write(render::renameFontFace(in.readAll(), args[3]));
        return 0;
    }
    // An option's value is consumed by ++i. An option standing last has no value, fails its own
    // test and falls through to the usage branch, as does a second deck path.
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--size") && i + 1 < args.size()) {
            // "1600x900" gives two parts and a size of 1600 by 900; "1600" gives one part and the
            // usage text.
            const QStringList parts = args[++i].split(QLatin1Char('x'));
            if (parts.size() != 2)
                return usage();
            size = QSize(parts[0].toInt(), parts[1].toInt());
        } else if (a == QLatin1String("--shots") && i + 1 < args.size()) {
            g_shots = args[++i];
        } else if (a == QLatin1String("--save") && i + 1 < args.size()) {
            savePath = args[++i];
        } else if (a.startsWith(QLatin1String("--")) || !deckPath.isEmpty()) {
            return usage();
        } else {
            deckPath = a;
        }
    }
    if (deckPath.isEmpty())
        return usage();

    formats::installFormatCodecs();
    auto actor = formats::DocumentActor::spawn();
    model::Presentation opened;
    try {
        // get() blocks until the deck is read, and rethrows a failed open here, where it ends the
        // program before any window exists.
        opened = actor->open(deckPath).result.get().presentation;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "chrome_look: %s\n", error.what());
        return 1;
    }
    const auto slides = opened.slides();
    // The code below takes slides.front() without asking again, so an empty deck has to stop here.
    if (slides.empty())
        return 1;

    render::FontRegistry& registry = render::FontRegistry::shared();
    (void)registry.loadBundled();
    render::SystemFonts systemFonts(registry, render::SystemFontScanner::folders());
    // The process keeps a pointer to a local of main. From here on the only return is the last
    // one, after the pointer has been reset.
    desktop::setProcessSystemFonts(&systemFonts);
    render::SlideTextLayouter layouter(registry);
    render::SlideRenderer renderer({}, layouter);
    // Each image request is answered with a null QImage, so no picture data is loaded for this
    // view.
    render::SlidePictures pictures([](const QString&, double, double) { return QImage(); });
    // Edits go to this document while opened stays as it was read; the save at the end needs both
    // to work out the difference.
    model::DocumentState document(opened);
    engine::EditorController controller(document);
    // The id of the slide on view. The area reads it through the request, and the text binding's
    // callback below sets it.
    engine::Notifier<std::optional<QString>> shown(slides.front()->id());
    // Carries addresses of locals. They are declared before the window, so they are destroyed
    // after it.
    engine::EditorAreaRequest request;
    request.document = &document;
    request.slide = &shown;
    request.painter = &renderer;
    request.layouter = &layouter;
    request.controller = &controller;
    request.pictures = &pictures;
    // Palette, input profile and key family are fixed here, not taken from the system the tool
    // runs on.
    request.config.style = engine::EditorAreaStyle::fromPalette(ox::OxThemePalette::standardLight());
    request.config.profile = engine::InputProfile::linuxDesktop();
    request.config.bindings = engine::EditorKeyboard::defaultBindings(engine::KeyFamily::other);

    QWidget window;
    window.setWindowTitle(QStringLiteral("Pellavo chrome_look"));
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    ux::UxToastService toasts;
    desktop::ObjectServices services(nullptr, nullptr, &toasts);
    desktop::ObjectActions actions([](const QString&, const QByteArray&) {}, controller, services);
    actions.contextOf = [&window] { return &window; };
    // The hooks name this window because the steps below look for pickers and dialogs among its
    // children.
    controller.iconPicker = desktop::iconPickerHook([&window] { return &window; });
    auto* area = new engine::SlideTextEditArea(request);
    auto* chrome = new desktop::EditorChrome({.actions = &actions, .scaffold = area}, &window);
    layout->addWidget(chrome);
    desktop::SystemLinkLauncher launcher;
    desktop::TextEditingBinding binding([&window] { return &window; }, controller,
                                        [&shown](const QString& id) { shown.set(id); }, &launcher, nullptr, nullptr,
                                        nullptr);
    window.resize(size);
    window.show();
    // show() alone paints nothing; layout and the first paint need events to pass.
    spin(500);

    // 1. The first shape with text selected: the toolbar shows its groups.
    QString target;
    // Takes the first shape with text, in the order objectsOf gives. Without one, target stays
    // empty, nothing is selected and step 3 formats nothing.
    for (const auto& object : opened.objectsOf(*slides.front()))
        if (const auto shape = std::dynamic_pointer_cast<const model::ShapeObject>(object); shape && shape->text()) {
            target = shape->id();
            break;
        }
    if (!target.isEmpty())
        controller.selectIds({target});
    spin(300);
    QStringList keys;
    for (const desktop::ToolbarControl control : chrome->toolbar()->controls())
        keys << desktop::toolbarControlName(control);
    std::printf("toolbar\t%s\t%s\n", qPrintable(target), qPrintable(keys.join(QLatin1Char(' '))));
    shot("tab.png");

    // 2. The font picker searched for the installed family.
    auto picked = desktop::showFontPicker(chrome->toolbar(), std::nullopt);
    desktop::FontPickerPanel* panel = nullptr;
    spinUntil([&] { return (panel = window.findChild<desktop::FontPickerPanel*>()) != nullptr; });
    // The catalog has no value until the installed families are known, so the search waits for it
    // in order to cover them.
    spinUntil([&] { return systemFonts.catalog().has_value(); });
    panel->setSearch(QStringLiteral("Frobnitz"));
    // Stays "none" when the family has no row or its preview does not arrive within 5 seconds;
    // marker stays empty only when there is no row.
    QString preview = QStringLiteral("none");
    QString marker;
    // Rows can be of other kinds than FontRow; the cast gives null for those and they are passed
    // over.
    for (int i = 0; i < int(panel->entries().size()); ++i)
        if (auto* font = qobject_cast<desktop::FontRow*>(panel->row(i));
            font && font->objectName() == QLatin1String("font-row:Bar Frobnitz")) {
            font->requestPreview();
            spinUntil([&] { return font->previewFamily().has_value(); }, 5000);
            preview = font->previewFamily().value_or(QStringLiteral("none"));
            marker = font->marked() ? QStringLiteral("marked") : QStringLiteral("embeddable");
        }
    std::printf("fonts\tentries=%zu\tpreview=%s\t%s\n", panel->entries().size(), qPrintable(preview), qPrintable(marker));
    shot("fonts.png");
    panel->chooseHighlighted();
    // Only the end of the pick matters: its value is not read, and step 3 names the family itself.
    spinUntil([&] { return picked.isDone(); });

    // 3. The selected text set in that family, as the toolbar applies a pick.
    bool available = false;
    auto check = desktop::ensureFontAvailable(&window, QStringLiteral("Bar Frobnitz"), &toasts);
    spinUntil([&] { return check.isDone(); });
    // value() is tested before it is read, so a check that has produced none counts as not
    // available.
    available = check.value() && *check.value();
    if (available && !target.isEmpty()) {
        // Only the Latin font is set. The change applies to the selection made in step 1, so it
        // has to come before the deselect() of step 4.
        model::RunProps props;
        props.latinFont = model::FontRef(model::NamedFont{QStringLiteral("Bar Frobnitz")});
        engine::SlideTextEditing::of(controller).formatObjects(engine::FormatRuns{props});
    }
    // Asked even when the family is not available, so the line also shows what the registry
    // answers in that case.
    const auto match = registry.match(QStringLiteral("Bar Frobnitz"), false, false);
    std::printf("deckFont\tavailable=%d\tmatch=%s\tkind=%s\n", int(available),
                qPrintable(render::FontRegistry::runtimeFamily(*match.family, match.style)),
                qPrintable(render::fontMatchKindName(match.kind)));
    shot("deck-font.png");

    // 4. The icon picker searched, one icon marked and inserted.
    controller.deselect();
    // Two levels: the outer one is empty until the callback runs, the inner one is empty when it
    // ran without an icon. Both cases print "none".
    std::optional<std::optional<QString>> inserted;
    controller.pickAndInsertIcon([&](std::optional<QString> id) { inserted = id; });
    desktop::IconPicker* picker = nullptr;
    spinUntil([&] { return (picker = window.findChild<desktop::IconPicker*>()) != nullptr; });
    // Ends on either outcome: the icon is in the grid, or the picker shows a message instead.
    spinUntil([&] { return picker->grid()->indexOf(QStringLiteral("arrow-right")) >= 0 || !picker->message().isEmpty(); });
    picker->searchField()->controller()->setText(QStringLiteral("arrow-right"));
    // No keys are typed: the controller is given the text, and the change callback is called by
    // hand with the same text.
    picker->searchField()->props().onChanged(QStringLiteral("arrow-right"));
    spin(200);
    // Looked up again after the search, since filtering can move the icon to another cell.
    const int index = picker->grid()->indexOf(QStringLiteral("arrow-right"));
    std::printf("icons\t%s\tindex=%d\n", qPrintable(picker->status()), index);
    if (index >= 0) {
        // A left press at the centre of the cell, sent straight to the grid, so neither the real
        // pointer nor the window focus matters. No release follows; the press alone has to mark
        // the icon.
        QMouseEvent press(QEvent::MouseButtonPress, picker->grid()->cellRect(index).center(),
                          picker->grid()->mapToGlobal(picker->grid()->cellRect(index).center()), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(picker->grid(), &press);
    }
    shot("icons.png");
    // The default action confirms the marked icon; the callback that fills inserted may come
    // later, hence the wait that follows.
    pressDefault(window);
    spinUntil([&] { return inserted.has_value(); }, 5000);
    std::printf("inserted\t%s\n", inserted && *inserted ? qPrintable(**inserted) : "none");

    // 5. Links activated and confirmed.
    for (const char* link : {"javascript:alert(1)", "file:///etc/passwd", "https://example.org/x"}) {
        auto done = desktop::TextEditingBinding::openLink(&window, model::UrlLink{QString::fromLatin1(link)}, &launcher);
        ux::UxDialog* dialog = dialogIn(window);
        // Printed before the dialog is answered, as the title is read from the dialog itself.
        std::printf("link\t%s\t%s\n", link, dialog ? qPrintable(dialog->props().title) : "no dialog");
        if (QString::fromLatin1(link).startsWith(QLatin1String("https")))
            shot("link.png");
        pressDefault(window);
        spinUntil([&] { return done.isDone(); }, 5000);
        // Prints 1 only for an answer of true; a link that was not opened and one still unanswered
        // both print 0.
        std::printf("opened\t%s\t%d\n", link, done.value() && *done.value() ? 1 : 0);
    }

    int status = 0;
    // Without an inserted icon nothing is saved, even with --save, and the status stays 0.
    if (!savePath.isEmpty() && inserted && *inserted) {
        try {
            // The format follows the deck that was read, not the name of OUT: a source called
            // Talk.PPTX gives "pptx".
            const QString format = QFileInfo(deckPath).suffix().toLower();
            // get() returns once the conversion has ended, so the open below reads a finished
            // file; a failure of either lands in the catch.
            actor->convert(savePath, formats::CodecConvertRequest{format, bench::diffBetween(opened, document.current()), {}, {}})
                .result.get();
            const model::Presentation back = actor->open(savePath).result.get().presentation;
            // Counts first-slide shapes whose geometry is not a preset. Freeforms the deck already
            // had count too: two of them plus an icon read back as one path shape give 3.
            int paths = 0;
            for (const auto& object : back.objectsOf(*back.slides().front()))
                if (const auto shape = std::dynamic_pointer_cast<const model::ShapeObject>(object);
                    shape && shape->geometry() && !shape->geometry()->is<model::PresetGeometry>())
                    ++paths;
            std::printf("saved\t%s\tpathShapes=%d\n", qPrintable(savePath), paths);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "chrome_look: not saved: %s\n", error.what());
            // Recorded, not returned, so that the reset of the font pointer below still runs.
            status = 1;
        }
    }
    // Output to a pipe is buffered; this puts the lines out before the window and the fonts are
    // torn down.
    std::fflush(stdout);
    // systemFonts is destroyed when main returns, so the process must let go of it first.
    desktop::setProcessSystemFonts(nullptr);
    return status;
}
