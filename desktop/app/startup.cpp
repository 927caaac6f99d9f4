/*
 * Takes the process from its arguments to its exit status. `runEditor` prepares folders, fonts and
 * style, then tries for the instance lock: without it `runSecondInstance` sends the files to the
 * instance that holds it, with it the services, stores and workspace are built and lent to
 * `runWindow` in an EditorGround. `runWindow` adds the window and the show ports, runs the event
 * loop and takes the views down. Both functions keep these objects as locals, so the order of
 * declaration is also the order of lifetime. A proof run follows the same path with dialogs,
 * prompts, links and clipboard replaced.
 */
#include "desktop/app/startup.h"

#include "core/app/workspace/files_channel.h"
#include "core/app/workspace/open_tabs_store.h"
#include "core/app/workspace/workspace_bloc.h"
#include "core/app/workspace/workspace_events.h"
#include "core/documents/app_data_dirs.h"
#include "core/master_edit/user_themes.h"
#include "core/documents/recents_store.h"
#include "core/documents/session_environment.h"
#include "core/export/export_files.h"
#include "core/instance/instance_inbox.h"
#include "core/instance/instance_lock.h"
#include "core/themes/app_themes.h"
#include "desktop/app/desktop_app.h"
#include "desktop/app/desktop_documents.h"
#include "desktop/app/desktop_seeds.h"
#include "desktop/app/dev/dev_mode.h"
#include "desktop/app/dev/editor_bench/editor_bench_commands.h"
#include "desktop/app/dev/feature_dev_groups.h"
#include "desktop/app/dev/perf/perf_commands.h"
#include "desktop/app/dev/proof_file_revealer.h"
#include "desktop/app/dev/animation_bench_commands.h"
#include "desktop/app/dev/chart_dev_commands.h"
#include "desktop/app/dev/diagram_dev_commands.h"
#include "desktop/app/dev/master_dev_commands.h"
#include "desktop/app/dev/objects/object_dev_commands.h"
#include "desktop/app/dev/perf/startup_clock.h"
#include "desktop/app/dev/presenter_commands.h"
#include "desktop/app/dev/presenter_windows_commands.h"
#include "desktop/app/dev/shapes_images/shapes_images_dev_commands.h"
#include "desktop/app/dev/slide_panel_commands.h"
#include "desktop/app/dev/smoke_route.h"
#include "desktop/app/dev/table_dev_commands.h"
#include "desktop/app/dev/theme_dev_commands.h"
#include "desktop/app/document_settings.h"
#include "desktop/app/display_loss.h"
#include "desktop/app/end_signals.h"
#include "desktop/app/pellavo_window.h"
#include "desktop/app/tab_editor.h"
#include "desktop/app/workspace_view.h"
#include "desktop/app/service_registry.h"
#include "desktop/app/system_fonts_setup.h"
#include "desktop/app/workspace_prompts.h"
#include "desktop/features/fonts/font_picker_panel.h"
#include "desktop/l10n/generated/app_localizations.h"
#include "desktop/l10n/window_localizations.h"
#include "desktop/shared/app_texts.h"
#include "desktop/shared/desktop_adapters.h"
#include "desktop/shared/desktop_files_channel.h"
#include "desktop/shared/desktop_preferences.h"
#include "desktop/shared/export_channel.h"
#include "desktop/shared/keep_awake.h"
#include "desktop/shared/presentation_windows_channel.h"
#include "desktop/features/media/media_commands.h"
#include "desktop/features/media/video_backend.h"
#include "desktop/features/presenter/desktop_presenter.h"
#include "desktop/features/presenter/presentation_settings.h"
#include "desktop/features/presenter_windows/dual_screens.h"
#include "desktop/features/properties/object_actions.h"
#include "desktop/features/presenter_windows/fake_displays.h"
#include "formats/actor/pptx_codec.h"
#include "formats/actor/save_check.h"
#include "formats/package/safe_write.h"
#include "l10n/locale.h"
#include "l10n/localizations_scope.h"
#include "model/base/invariant.h"
#include "ox_kit/base/context_values.h"
#include "ox_kit/base/kit_localizations.h"
#include "ox_kit/base/kit_text.h"
#include "ox_kit/fonts/ox_fonts.h"
#include "ox_kit/theme/ox_theme.h"
#include "ox_kit/theme/ox_theme_palette.h"
#include "render/fonts/font_registry.h"
#include "render/fonts/font_substitutes.h"
#include "render/fonts/system_font_scanner.h"
#include "render/fonts/system_fonts.h"
#include "ux_kit/buttons/ux_button.h"
#include "ux_kit/dialogs/ux_dialog.h"
#include "ux_kit/l10n/generated/desktop_ox_localizations.h"
#include "ux_kit/theme/ux_text_styles.h"
#include "ux_kit/theme/ux_theme_factory.h"
#include "ux_kit/theme/ux_theme_host.h"
#include "ux_kit/toasts/ux_toast.h"
#include "ux_kit/window/ux_close_guard.h"
#include "ux_kit/window/ux_window.h"
#include "ux_kit/window/ux_window_layout.h"

#include <QApplication>
#include <QDebug>
#include <QLocale>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>

namespace pellavo::desktop {

// Picks the files out of the command line: "--proof", "/tmp/run", "-x", "a.pptx" gives just
// "a.pptx". Anything else that starts with a dash is passed over as a switch, known or not. The
// list must come without the program's own name, which would count as a file.
QStringList filesOfArguments(const QStringList& arguments)
{
    QStringList files;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        // The proof folder is the switch's value, not a file to open.
        if (a == u"--proof") {
            // Steps over the value as well; with "--proof" as the last argument the index runs
            // past the end and the loop simply stops.
            ++i;
            continue;
        }
        if (!a.startsWith(QLatin1Char('-')))
            files << a;
    }
    return files;
}

// The switch has to come first and be followed by at least one more argument; the switch alone, or
// further along the line, does not count.
bool isAudienceLaunch(const QStringList& arguments)
{
    return arguments.size() >= 2 && arguments.first() == QLatin1String("--pellavo-publico");
}

// The first non-empty variable in the order POSIX gives them, so LC_ALL wins over LANG. Set but
// empty counts as unset: LC_ALL="" with LANG="pt_BR.UTF-8" gives "pt_BR.UTF-8". With none of them
// set the answer is a null string.
QString platformLocaleName()
{
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString value = QString::fromLocal8Bit(qgetenv(name));
        if (!value.isEmpty())
            return value;
    }
    return QString();
}

// Tries the desktop's languages in the user's order of preference and takes the first one the
// program speaks, then the environment's locale, then English. It needs no stored preferences,
// which is why the window of a second instance can use it before any are read.
AppLanguages systemLanguage()
{
    for (const QString& tag : QLocale::system().uiLanguages()) {
        if (auto language = appLanguageOfLocaleText(tag))
            return *language;
    }
    return appLanguageOfLocaleText(platformLocaleName()).value_or(AppLanguages::english);
}

namespace {

// What a session manager's SIGTERM leaves the program before its SIGKILL: the
// recovery copies get 4 s, and a program whose event loop is stuck ends
// after 6 s.
constexpr int kEndCopiesMs = 4000;
// Must stay longer than `kEndCopiesMs`, though the units differ: at 4 s a timer in the event loop
// ends the program, and the remaining 2 s leave that timer room to act before the backstop does.
constexpr unsigned kEndBackstopSeconds = 6;

// A plain background for the already-running window. The palette is looked up at each paint, so a
// change of theme shows with the next repaint.
class Surface : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter(this).fillRect(rect(), ox::OxThemePalette::of(this).surface.toQColor());
    }
};

// Waits for a start-up step; nothing else is on screen yet.
template <class T>
T await(const model::Future<T>& future)
{
    // Blocks the caller but keeps events flowing, since the step may need one to finish;
    // WaitForMoreEvents sleeps between them instead of spinning. Other handlers can run meanwhile,
    // so a caller must not be halfway through a change that they could see.
    while (!future.isDone())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // A failed step reaches the caller as an exception. The error is looked at before the value,
    // which is read below without a check.
    if (auto error = future.error())
        std::rethrow_exception(error);
    // Future<void> has no value to hand back, so for it this line must not even be compiled.
    if constexpr (!std::is_void_v<T>)
        return *future.value();
}

// Gives a root widget of its own the language and the themes that widgets below it look up. One
// tag drives the texts, the widget's QLocale and the fonts' locale, so these agree. Light and dark
// themes are both built, because the mode follows the system.
void applyKitTheme(QWidget* root, ux::UxThemeHost* host, AppLanguages language)
{
    const QString tag = localeTagOf(language);
    if (auto locale = l10n::Locale::fromTag(tag))
        ox::setLocalizationsScope(root, installWindowLocalizations(*locale));
    root->setLocale(QLocale(tag));
    const auto& light = ox::OxThemeVariantPalettes::resolve(ox::OxBrightness::light, ox::OxThemeVariant::standard);
    const auto& dark = ox::OxThemeVariantPalettes::resolve(ox::OxBrightness::dark, ox::OxThemeVariant::standard);
    auto theme = [&](ox::OxBrightness b, const ox::OxThemePalette& p) {
        return ux::UxThemeFactory::build(b, ox::OxFontFamily::notoSans, QLocale(tag), p,
                                         ox::OxTargetPlatform::linuxDesktop);
    };
    host->setThemes(theme(ox::OxBrightness::light, light), theme(ox::OxBrightness::dark, dark),
                    ox::OxThemeMode::system, false);
}

// A centred label for the already-running window, owned by `parent`. Font and colour are taken
// from `style` once, here, so the theme must be in place before the caller asks for the style.
ox::KitText* text(QWidget* parent, const QString& name, const QString& value, const ux::UxTextStyle& style)
{
    auto* label = new ox::KitText(parent);
    label->setObjectName(name);
    ox::KitText::Props props;
    props.text = value;
    props.font = style.font;
    props.color = style.color;
    props.alignment = Qt::AlignCenter;
    props.maxLines = 0;
    label->setProps(props);
    return label;
}

} // namespace

// The whole window of a second instance that got no answer. It stands apart from the editor's
// services and so sets up its own theme host and texts.
AlreadyRunningApp::AlreadyRunningApp(AppLanguages language, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("already-running"));
    auto* host = new ux::UxThemeHost(this);
    // Has to come before the texts and styles below: both are looked up through this widget and
    // find what this call installs.
    applyKitTheme(this, host, language);
    const auto texts = appTextsOf(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    auto* surface = new Surface;
    layout->addWidget(surface);
    auto* column = new QVBoxLayout(surface);
    column->addStretch(1);
    column->addWidget(text(surface, QStringLiteral("already-running-title"), texts->alreadyRunningTitle(),
                           ux::UxTextStyles::title(this)));
    column->addSpacing(8);
    column->addWidget(text(surface, QStringLiteral("already-running-hint"), texts->alreadyRunningHint(),
                           ux::UxTextStyles::body(this)));
    column->addSpacing(16);
    // The button ends the `app.exec()` that `runSecondInstance` is waiting in, with status 0.
    auto* close = new ux::UxButton({.label = ux::desktopOxLocalizationsOf(this)->close(),
                                    .onPressed = [] { QCoreApplication::exit(0); },
                                    .kind = ux::UxButtonKind::primary});
    close->setObjectName(QStringLiteral("already-running-close"));
    column->addWidget(close, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

// The texts the native file dialogs ask for, as callbacks instead of strings: each looks up the
// localizations through `window` when called, so a new language applies to the next dialog. They
// keep the bare pointer, so `window` must outlive the dialogs that hold them.
NativeFileDialogs::Texts fileDialogTexts(QWidget* window)
{
    NativeFileDialogs::Texts texts;
    texts.generalLabel = [window] { return appTextsOf(window)->presentationsFileType(); };
    // Extensions are compared exactly, in lower case and without a dot: "pdf" gets a label, "PDF"
    // or ".pdf" gets nullopt, as does an extension not listed here.
    texts.labelFor = [window](const QString& extension) -> std::optional<QString> {
        const auto texts = appTextsOf(window);
        if (extension == QLatin1String("pdf"))
            return texts->fileTypePdf();
        if (extension == QLatin1String("png"))
            return texts->fileTypePng();
        if (extension == QLatin1String("jpg"))
            return texts->fileTypeJpeg();
        return std::nullopt;
    };
    // The whole list must match, order included, so callers have to pass the lists of
    // ObjectActions and MediaCommands as they stand. Pictures get a title of their own; for media
    // and PDF the title is left as nullopt and just the name of the file type is given.
    texts.openTextsFor = [window](const QStringList& extensions) -> std::optional<NativeFileDialogs::OpenTexts> {
        const auto texts = appTextsOf(window);
        if (extensions == ObjectActions::pictureExtensions())
            return NativeFileDialogs::OpenTexts{texts->choosePictureTitle(), texts->picturesFileType()};
        if (extensions == MediaCommands::extensions())
            return NativeFileDialogs::OpenTexts{std::nullopt, texts->mediaFileType()};
        if (extensions == QStringList{QStringLiteral("pdf")})
            return NativeFileDialogs::OpenTexts{std::nullopt, texts->fileTypePdf()};
        return std::nullopt;
    };
    texts.confirmReplace = [window](QWidget*, const QString& name) {
        // With the window hidden nobody could see the question, so the answer is an immediate no
        // and the existing file is kept.
        if (!window->isVisible())
            return model::Future<bool>::ready(false);
        const auto texts = appTextsOf(window);
        return ux::UxConfirmDialog::show(window, texts->fileAlreadyExistsReplace(name), texts->fileNameExistsInFolder(),
                                         texts->replaceFile());
    };
    return texts;
}

namespace {

// Another instance holds the lock: the files go to it, and this one ends, or,
// when it does not answer, says so in a window of its own.
int runSecondInstance(QApplication& app, const core::AppDataDirs& dirs, const QStringList& files,
                      const ProofRun& proof)
{
    // An empty list is sent too: the receiving side still brings its window to the front, which is
    // what starting the program again without a file should do.
    const bool delivered = core::InstanceInbox::send(dirs, files);
    // A bench run reports the outcome and turns it into its exit status, and so opens no window
    // that would wait for a click.
    if (proof.bench) {
        const auto outcome = delivered ? SmokeSecondInstance::delivered : SmokeSecondInstance::noAnswer;
        reportSecondInstance(*proof.config, outcome);
        return exitCodeOf(outcome);
    }
    if (delivered)
        return 0;
    qWarning().noquote() << QStringLiteral("instância: a instância aberta não respondeu");
    // The stored language has not been read at this point, as the preferences are opened after the
    // lock is taken, so the window speaks the system's.
    AlreadyRunningApp screen(systemLanguage());
    screen.resize(560, 240);
    screen.show();
    return app.exec();
}

// The developer commands of a proof run, one group each in the dev mode. They
// leave (stop) before the window and the services they drive; the menu
// recorder stays until the window has gone.
struct ProofCommands {
    // Borrowed pointers, none owned. `start` insists on the ones named in its assertion; others
    // can be null, such as `proofShowWindow` outside a background run, `fakeDisplays` without
    // simulated displays and `presentationPort` when the runner's channel serves directly.
    struct Services {
        ProofConfig config;
        core::AppDataDirs dirs;
        ux::UxWindow* window = nullptr;
        MainWindowShell* shell = nullptr;
        PellavoWindow* home = nullptr;
        AppearanceSettings* appearance = nullptr;
        DesktopDocuments* documents = nullptr;
        core::WorkspaceBloc* bloc = nullptr;
        core::RecentsStore* recents = nullptr;
        FileDialogs* fileDialogs = nullptr;
        WorkspacePrompts* prompts = nullptr;
        PresentationWindowsChannel* presentationWindows = nullptr;
        DesktopPresenter* presenter = nullptr;
        engine::PresentationWindowPort* presentationWindow = nullptr;
        SystemKeepAwake* keepAwake = nullptr;
        ox::BinaryMessenger* runner = nullptr;
        ProofPresentationWindow* proofShowWindow = nullptr;
        DualScreens* dualScreens = nullptr;
        engine::PresentationWindowsPort* presentationPort = nullptr;
        FakeDisplaysPort* fakeDisplays = nullptr;
        PresentationSettings* presentationSettings = nullptr;
        render::SystemFonts* systemFonts = nullptr;
        std::function<void(const QString&)> storeSubstitutes;
        std::shared_ptr<const core::AppThemes> themes;
    };

    // Works in one pattern: fill a group's services, make the group, then give the dev mode a
    // callback that registers it. The callbacks hold bare pointers to the groups, so a new group
    // needs a member here and a matching reset in `stop`.
    void start(const Services& s)
    {
        // Every service a command drives outlives the commands (stop comes first).
        PELLAVO_ASSERT(s.window && s.shell && s.home && s.appearance && s.documents && s.bloc && s.presenter,
                       "every service a developer command drives is there");
        PELLAVO_ASSERT(!devMode, "the developer mode starts once");
        // Made ahead of the dev mode, whose services take a pointer to it.
        menuRecorder = std::make_unique<DevMenuRecorder>();
        menuRecorder->watch(s.home->menuBar());
        DevCommands::Services dev;
        dev.config = s.config;
        dev.window = s.window;
        dev.appearance = s.appearance;
        dev.menus = menuRecorder.get();
        dev.documents = s.documents;
        dev.dirs = s.dirs;
        dev.bloc = s.bloc;
        dev.recents = s.recents;
        dev.fileDialogs = s.fileDialogs;
        dev.prompts = s.prompts;
        // The window is deleted while the menu recorder still exists, so access goes through a
        // QPointer, which turns null when the window goes; a bare pointer would dangle.
        dev.windowState = [view = QPointer<PellavoWindow>(s.home)] { return view.data(); };
        devMode = std::make_unique<DevMode>(s.config, std::move(dev));
        PerfDevCommands::Services perf;
        perf.windows = s.presentationWindows;
        perf.bloc = s.bloc;
        // Answers null at whichever step is not there: no window, no workspace view, or whatever
        // `activeParts` itself gives without a tab.
        perf.activeParts = [view = QPointer<PellavoWindow>(s.home)]() -> core::WorkspaceTabParts* {
            return view && view->workspace() ? view->workspace()->activeParts() : nullptr;
        };
        perf.activeEditor = [view = QPointer<PellavoWindow>(s.home)]() -> TabEditor* {
            return view && view->workspace() ? view->workspace()->activeEditor() : nullptr;
        };
        perf.windowState = [view = QPointer<PellavoWindow>(s.home)] { return view.data(); };
        // Passed as a copy on purpose: `perf.windowState` and `perf.activeEditor` are read again
        // for the groups further down, and a move here would leave them empty.
        perfCommands = std::make_unique<PerfDevCommands>(perf);
        devMode->addGroup(DevGroup::perf, [group = perfCommands.get()](DevRegistry& registry) { return group->registerInto(registry); });
        // Shared by the object, shape and table groups, so it is const and copied into each of
        // them.
        const DevTabAccess::Services tabs{.windowState = [view = QPointer<PellavoWindow>(s.home)] { return view.data(); },
                                          .waits = {}};
        objectCommands = std::make_unique<ObjectDevCommands>(tabs);
        devMode->addGroup(DevGroup::objects, [group = objectCommands.get()](DevRegistry& r) { return group->registerInto(r); });
        shapeCommands = std::make_unique<ShapesImagesDevCommands>(tabs);
        devMode->addGroup(DevGroup::shapesImages, [group = shapeCommands.get()](DevRegistry& r) { return group->registerInto(r); });
        tableCommands = std::make_unique<TableDevCommands>(tabs);
        devMode->addGroup(DevGroup::tables, [group = tableCommands.get()](DevRegistry& r) { return group->registerInto(r); });
        SlidePanelCommands::Services panelServices;
        panelServices.config = s.config;
        panelServices.bloc = s.bloc;
        panelServices.activeEditor = perf.activeEditor;
        panelServices.windowState = perf.windowState;
        slidePanelCommands = std::make_unique<SlidePanelCommands>(std::move(panelServices));
        devMode->addGroup(DevGroup::slidePanel, [g = slidePanelCommands.get()](DevRegistry& r) { return g->registerInto(r); });
        PresenterDevCommands::Services showServices;
        showServices.config = s.config;
        showServices.presenter = s.presenter;
        showServices.windowState = perf.windowState;
        showServices.activeEditor = perf.activeEditor;
        showServices.window = s.window;
        showServices.port = s.presentationWindow;
        showServices.keepAwake = s.keepAwake;
        showServices.runner = s.runner;
        showServices.proofWindow = s.proofShowWindow;
        presenterCommands = std::make_unique<PresenterDevCommands>(
            std::move(showServices), std::make_unique<ProofPointer>([shell = s.shell]() -> QWidget* { return shell; }));
        devMode->addGroup(DevGroup::presenter, [g = presenterCommands.get()](DevRegistry& r) { return g->registerInto(r); });
        PresenterWindowsDevCommands::Services screens;
        screens.config = s.config;
        screens.presenter = s.presenter;
        screens.screens = s.dualScreens;
        screens.proofWindow = s.proofShowWindow;
        // Falls back to the runner's channel, the same choice `runWindow` makes for DualScreens,
        // so the commands act on the port the shows really use.
        screens.port = s.presentationPort ? s.presentationPort : s.presentationWindows;
        screens.fakeDisplays = s.fakeDisplays;
        screens.channel = s.presentationWindows;
        screens.settings = s.presentationSettings;
        screens.windowState = perf.windowState;
        windowsCommands = std::make_unique<PresenterWindowsDevCommands>(std::move(screens));
        devMode->addGroup(DevGroup::presenterWindows, [g = windowsCommands.get()](DevRegistry& r) { return g->registerInto(r); });
        AnimationBenchCommands::Services animated;
        animated.config = s.config;
        animated.presenter = s.presenter;
        animated.windowState = perf.windowState;
        animated.window = s.window;
        animationBench = std::make_unique<AnimationBenchCommands>(std::move(animated));
        devMode->addGroup(DevGroup::animationBench, [g = animationBench.get()](DevRegistry& r) { return g->registerInto(r); });
        EditorBenchCommands::Services bench;
        bench.config = s.config;
        bench.window = [shell = s.shell]() -> QWidget* { return shell; };
        bench.activeEditing = [view = QPointer<PellavoWindow>(s.home)] { return benchTabEditing(view.data()); };
        benchCommands = std::make_unique<EditorBenchCommands>(std::move(bench));
        devMode->addGroup(DevGroup::editorBench, [group = benchCommands.get()](DevRegistry& registry) { return group->registerInto(registry); });
        FeatureDevGroups::Services feature;
        feature.windowState = [view = QPointer<PellavoWindow>(s.home)] { return view.data(); };
        feature.systemFonts = s.systemFonts;
        feature.storeSubstitutes = s.storeSubstitutes;
        featureGroups = std::make_unique<FeatureDevGroups>(std::move(feature));
        featureGroups->addTo(*devMode);
        // The same guarded access to the window once more, under a name, for the chart, diagram,
        // theme and master groups.
        const auto homeView = [view = QPointer<PellavoWindow>(s.home)] { return view.data(); };
        chartCommands = std::make_unique<ChartDevCommands>(ChartDevCommands::Services{homeView, {}});
        devMode->addGroup(DevGroup::charts, [group = chartCommands.get()](DevRegistry& r) { return group->registerInto(r); });
        diagramCommands = std::make_unique<DiagramDevCommands>(DiagramDevCommands::Services{homeView, {}});
        devMode->addGroup(DevGroup::diagrams, [group = diagramCommands.get()](DevRegistry& r) { return group->registerInto(r); });
        themeCommands = std::make_unique<ThemeDevCommands>(ThemeDevCommands::Services{homeView, s.themes, {}});
        devMode->addGroup(DevGroup::themes, [group = themeCommands.get()](DevRegistry& r) { return group->registerInto(r); });
        masterCommands = std::make_unique<MasterDevCommands>(MasterDevCommands::Services{homeView, s.fileDialogs, {}});
        devMode->addGroup(DevGroup::masters, [group = masterCommands.get()](DevRegistry& r) { return group->registerInto(r); });
        // Comes last, when the groups have all been added; one added after this line would miss
        // the start.
        devMode->start();
    }

    // The dev mode goes first because its callbacks point into the groups; the groups follow.
    // Outside a proof run `start` was not called, the pointers are null and the resets do nothing.
    void stop()
    {
        devMode.reset();
        perfCommands.reset();
        objectCommands.reset();
        shapeCommands.reset();
        tableCommands.reset();
        slidePanelCommands.reset();
        presenterCommands.reset();
        windowsCommands.reset();
        animationBench.reset();
        benchCommands.reset();
        featureGroups.reset();
        chartCommands.reset();
        diagramCommands.reset();
        themeCommands.reset();
        masterCommands.reset();
    }

    // Left alone by `stop` and declared first, so it is the last member destroyed. Relying on the
    // destructor for the rest would not do: members go in reverse order, which would take the
    // groups before the dev mode that points to them.
    std::unique_ptr<DevMenuRecorder> menuRecorder;
    std::unique_ptr<DevMode> devMode;
    std::unique_ptr<PerfDevCommands> perfCommands;
    std::unique_ptr<ObjectDevCommands> objectCommands;
    std::unique_ptr<ShapesImagesDevCommands> shapeCommands;
    std::unique_ptr<TableDevCommands> tableCommands;
    std::unique_ptr<SlidePanelCommands> slidePanelCommands;
    std::unique_ptr<PresenterDevCommands> presenterCommands;
    std::unique_ptr<PresenterWindowsDevCommands> windowsCommands;
    std::unique_ptr<AnimationBenchCommands> animationBench;
    std::unique_ptr<EditorBenchCommands> benchCommands;
    std::unique_ptr<FeatureDevGroups> featureGroups;
    std::unique_ptr<ChartDevCommands> chartCommands;
    std::unique_ptr<DiagramDevCommands> diagramCommands;
    std::unique_ptr<ThemeDevCommands> themeCommands;
    std::unique_ptr<MasterDevCommands> masterCommands;
};

// Walks the smoke route once the event loop turns, then ends with its verdict.
std::unique_ptr<SmokeRoute> startSmokeRoute(SmokeRoute::Services services)
{
    auto smoke = std::make_unique<SmokeRoute>(std::move(services));
    // The route is the timer's context object, so destroying it before the loop turns cancels the
    // call. The caller must keep the returned pointer until the loop has ended.
    QTimer::singleShot(0, smoke.get(), [route = smoke.get()] {
        // Failure is the starting value: a route that throws leaves 1 as the exit status, and just
        // a completed run replaces it.
        int code = 1;
        try {
            code = route->run();
        } catch (const std::exception& e) {
            qWarning().noquote() << QStringLiteral("smoke: ") + QString::fromUtf8(e.what());
        }
        // The code given here is what `app.exec()` returns in `runWindow`, and so becomes the
        // status of the process.
        QCoreApplication::exit(code);
    });
    return smoke;
}

// The first end signal writes the unsaved work as recovery copies, then ends
// the program as the signal asks; after kEndCopiesMs it ends whatever is still
// being written, and a stuck event loop ends after kEndBackstopSeconds.
std::unique_ptr<EndSignals> watchEndSignals(core::WorkspaceBloc& bloc)
{
    // Shared instead of captured by value, so that copies of the handler see the same flag.
    auto ending = std::make_shared<bool>(false);
    // The handler needs the watcher as context for its timer and its continuation, but it is
    // written before the watcher exists. This box is captured empty and filled right after
    // construction, before the event loop can deliver a signal to the handler.
    auto self = std::make_shared<EndSignals*>(nullptr);
    auto watcher = std::make_unique<EndSignals>(
        [&bloc, ending, self](int signal) {
            // A second signal changes nothing: the copies under way go on, and the program ends by
            // the first signal.
            if (*ending)
                return;
            *ending = true;
            // The clock starts before the copies do, so the time spent starting them counts
            // against the 4 s as well. Whichever comes first, this timer or the finished copies,
            // ends the program.
            QTimer::singleShot(kEndCopiesMs, *self, [signal] {
                qWarning().noquote() << QStringLiteral("recuperação: o prazo acabou; fim pelo sinal %1").arg(signal);
                EndSignals::endAs(signal);
            });
            // The sessions are written but not closed. The result is not examined: when the work
            // is done the program ends as the signal asks.
            bloc.keepUnsavedWork().whenDone(*self, [signal](const model::Future<void>&) {
                qWarning().noquote() << QStringLiteral("recuperação: cópias escritas; fim pelo sinal %1").arg(signal);
                EndSignals::endAs(signal);
            });
        },
        kEndBackstopSeconds);
    *self = watcher.get();
    return watcher;
}


// Whether this instance holds the lock; a lock that fails is logged and counts as held by another.
bool acquireInstanceLock(const core::AppDataDirs& dirs)
{
    // False sends `runEditor` to `runSecondInstance`, which tries to reach the holder and
    // otherwise shows the already-running window. A lock that cannot be taken thus keeps the
    // editor from running beside another one on the same data.
    try {
        return core::InstanceLock::acquire(dirs);
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("instância: o bloqueio falhou (") + QString::fromUtf8(e.what())
                + QLatin1Char(')');
    }
    return false;
}

// The files the program was started with are read while the window is built:
// every one the workspace will open, as it names them.
void openFilesAhead(core::SessionEnvironment& environment, const QStringList& files)
{
    // Reading ahead pays off when the workspace later asks under the same name, so the paths go
    // through the workspace's own `canonicalPath`. A new place that reads ahead has to do the
    // same. Empty paths are dropped.
    QStringList decks;
    for (const QString& path : files)
        if (!path.isEmpty())
            decks << core::WorkspaceBloc::canonicalPath(path);
    environment.openAhead(decks);
}

// The stored look and language; a proof run may speak a language of its own choosing, whatever is stored.
void readAppearance(AppearanceSettings& appearance, DesktopPreferences& preferences, const ProofRun& proof)
{
    // The preferences are read through a callback, key by key, with the desktop's languages and
    // the environment's locale passed along for the choice of language.
    appearance.setValue(readSeeds([&](const QString& key) { return preferences.read(key); },
                                  QLocale::system().uiLanguages(), platformLocaleName()));
    if (proof.active()) {
        // An unset or unknown language leaves the stored one. Otherwise the seeds are copied,
        // changed in that one field and set again, so theme and font stay as stored.
        if (auto language = appLanguageOfLocaleText(qEnvironmentVariable("PELLAVO_LANGUAGE"))) {
            DesktopSeeds seeds = appearance.value();
            seeds.language = *language;
            appearance.setValue(seeds);
        }
    }
}

ux::UxWindowLayout loadWindowLayout(DesktopServices& services)
{
    try {
        // Waited for because the window is attached with these bounds; a layout that arrived later
        // would move a window already placed.
        return await(services.windowPrefs().load());
    } catch (...) {
        // Stored bounds that do not read (a preferences file that failed or is torn): the window opens at its
        // default place.
        return ux::UxWindowPrefs::defaults();
    }
}

// What a proof run answers with instead of asking anyone: file dialogs over its
// folders, prompts from a queue, links that are only recorded.
struct ProofAnswers {
    // Outside a proof run the three pointers stay null, and `runWindow` reads null as "use the
    // real one". `proof.config` is touched just after the check that the run is active.
    explicit ProofAnswers(const ProofRun& proof)
    {
        if (!proof.active())
            return;
        dialogs = std::make_unique<ProofFileDialogs>(proof.config->openFolder(), proof.config->saveFolder());
        prompts = std::make_unique<QueuedPrompts>();
        links = std::make_unique<ProofLinkLauncher>(proof.config->folder);
    }

    std::unique_ptr<ProofFileDialogs> dialogs;
    std::unique_ptr<QueuedPrompts> prompts;
    std::unique_ptr<ProofLinkLauncher> links;
};

// The platform's side of exporting, printing and revealing files: the runner's
// channel and the ports over it, which the window's export commands use. A proof
// run prints into its own folder and records what it reveals.
struct ExportPorts {
    // `proofLinks` is null outside a proof run. The revealer made from it refers to that launcher,
    // which therefore has to outlive this object; `runWindow` declares the answers first for that
    // reason.
    ExportPorts(ox::BinaryMessenger* runner, const ProofRun& proof, ProofLinkLauncher* proofLinks)
        : channel(runner)
        , print(channel)
        , systemRevealer(channel)
    {
        if (proof.active())
            proofPrint = std::make_unique<ProofPrintPort>(proof.config->printFolder(), channel);
        if (proofLinks)
            proofRevealer = std::make_unique<ProofFileRevealer>(*proofLinks);
    }

    // Both accessors lend a pointer to a member, so this object must outlive the window that
    // receives them. The casts give the two branches a common type, which the conditional operator
    // cannot find by itself.
    core::PrintPort* printPort() { return proofPrint ? static_cast<core::PrintPort*>(proofPrint.get()) : &print; }
    FileRevealer* revealer() { return proofRevealer ? static_cast<FileRevealer*>(proofRevealer.get()) : &systemRevealer; }

    // Has to stay the first member: the ports below are built over it, and members are made in the
    // order of declaration, whatever the initialiser list says.
    ExportChannel channel;
    MacPrintPort print;
    std::unique_ptr<ProofPrintPort> proofPrint;
    SystemFileRevealer systemRevealer;
    std::unique_ptr<ProofFileRevealer> proofRevealer;
};

// Where a show puts its window: the desktop's, or, for a proof run in the
// background, the runner, which counts the shows instead of covering the screen.
struct ShowWindows {
    // A null `backgroundRunner` means the shows use the desktop's window. That one is made in both
    // cases, and `port` decides which of the two is handed out.
    ShowWindows(QWidget* shell, ox::BinaryMessenger* backgroundRunner) : desktopWindow(shell)
    {
        if (backgroundRunner)
            proofWindow = std::make_unique<ProofPresentationWindow>(backgroundRunner);
    }

    engine::PresentationWindowPort& port()
    {
        return proofWindow ? static_cast<engine::PresentationWindowPort&>(*proofWindow) : desktopWindow;
    }

    DesktopPresentationWindow desktopWindow;
    std::unique_ptr<ProofPresentationWindow> proofWindow;
};

// The port the shows place their windows through where it is not the runner's
// channel itself: the probe's, or a proof run's simulated displays.
engine::PresentationWindowsPort* presentationPortOf(const EditorProbe& probe, const ProofRun& proof,
                                                    PresentationWindowsChannel& channel,
                                                    std::unique_ptr<FakeDisplaysPort>& fakeDisplays)
{
    // The probe is asked first and may decline with null, in which case the choice goes on as if
    // there were no probe.
    if (probe.presentationPort)
        if (engine::PresentationWindowsPort* port = probe.presentationPort(channel))
            return port;
    if (!proof.active())
        return nullptr;
    // Null is a valid answer here and means the channel serves as it is: callers test for it. That
    // is the result outside a proof run and for a display setup that does not parse.
    auto setup = FakeDisplays::parse(qEnvironmentVariable("PELLAVO_FAKE_DISPLAYS"));
    if (!setup)
        return nullptr;
    // The caller's pointer owns the port and the return value just refers to it, so `fakeDisplays`
    // has to live as long as the shows that use the port.
    fakeDisplays = std::make_unique<FakeDisplaysPort>(channel, *setup);
    return fakeDisplays.get();
}

// The language, theme and font the audience's window takes from the editor's look.
AudienceLook audienceLookOf(const AppearanceSettings& appearance)
{
    // Just an explicit dark mode picks the dark variant; the other modes take the light one. The
    // values leave as names, not as enum values.
    const DesktopSeeds& seeds = appearance.value();
    const ox::OxThemeVariant variant =
        seeds.themeMode == ox::OxThemeMode::dark ? seeds.darkThemeVariant : seeds.lightThemeVariant;
    return AudienceLook{nameOf(seeds.language), ox::nameOf(variant), ox::nameOf(seeds.fontFamily)};
}

// The files the system asked the runner to open before now, then later ones.
// Linux sends no open-document events, so both stay empty there.
void openWhatTheSystemOpens(DesktopFilesChannel& systemFiles, DesktopDocuments& documents)
{
    // Later openings are connected inside the callback, after the waiting files have been
    // requested, so files keep the order in which the system asked for them. The channel is the
    // context of both steps, and neither outlives it.
    systemFiles.takeOpened().whenDone(&systemFiles, [&documents, &systemFiles](const model::Future<QStringList>& f) {
        documents.requestOpen(*f.value());
        QObject::connect(&systemFiles, &DesktopFilesChannel::opened, &systemFiles,
                         [&documents](const QStringList& paths) { documents.requestOpen(paths); });
    });
}

// What the window and its shows are built on, made before them by `runEditor`.
struct EditorGround {
    // Mostly references to locals of `runEditor`, which is still running while `runWindow` uses
    // them, so nothing here may be kept beyond that call. The order of the members matters: the
    // designated initialisers in `runEditor` have to follow it.
    QApplication& app;
    const EditorProbe& probe;
    ox::BinaryMessenger* runner;
    const core::AppDataDirs& dirs;
    const QStringList& files;
    const ProofRun& proof;
    DesktopServices& services;
    DesktopPreferences& preferences;
    AppearanceSettings& appearance;
    render::SystemFonts& systemFonts;
    std::function<void(const QString&)> storeSubstitutes;
    std::shared_ptr<const core::AppThemes> themes;
    const ux::UxWindowLayout& layout;
    ux::UxWindow& window;
    ux::UxCloseGuard& guard;
    DocumentSettings& documentSettings;
    bool reopenLastTabs;
    DesktopFilesChannel& systemFiles;
    std::shared_ptr<core::RecentsStore> recents;
    core::WorkspaceBloc& bloc;
};

// The window, the shows and the developer commands over the ground; runs the
// event loop and answers its status once the views have gone.
int runWindow(const EditorGround& g)
{
    const ProofRun& proof = g.proof;
    ox::BinaryMessenger* runner = g.runner;
    DesktopServices& services = g.services;
    core::WorkspaceBloc& bloc = g.bloc;
    ux::UxWindow& window = g.window;
    ux::UxCloseGuard& guard = g.guard;

    // From here on, later locals hold pointers and references to earlier ones and are destroyed
    // before them. The window uses nearly all of them and is deleted by hand at the end, while
    // they still exist. A new service for the window belongs above the point where the window is
    // made.
    NativeFileDialogs nativeDialogs(fileDialogTexts(&services.shell()));
    DialogPrompts dialogPrompts;
    const ProofAnswers answers(proof);
    // The two picks below settle it for the whole run: the window and the developer commands get
    // these references and need not know which kind they have.
    FileDialogs& fileDialogs = answers.dialogs ? static_cast<FileDialogs&>(*answers.dialogs) : nativeDialogs;
    WorkspacePrompts& prompts = answers.prompts ? static_cast<WorkspacePrompts&>(*answers.prompts) : dialogPrompts;
    DesktopDocuments documents;

    ExportPorts exportPorts(runner, proof, answers.links.get());
    PresentationWindowsChannel presentationWindows(runner);
    // A proof run in the background ("PELLAVO_PROVA_FUNDO" = "1") never covers the
    // screen: its shows ask the runner and are counted.
    const bool inBackground = proof.active() && qEnvironmentVariable("PELLAVO_PROVA_FUNDO") == u"1";
    ShowWindows showWindows(&services.shell(), inBackground ? runner : nullptr);
    engine::PresentationWindowPort& presentationWindow = showWindows.port();
    SystemKeepAwake keepAwake(QStringLiteral("linux"), runner);
    // The media service: shows play audio and video, insertion probes them.
    core::DesktopMedia::install(std::make_shared<core::DesktopMedia>(std::make_shared<VideoBackend>(), g.dirs.cacheDir));
    // Loaded to the end before the presenter is built on it, so a first show does not start from
    // values that are about to change.
    PresentationSettings presentationSettings(g.preferences);
    (void)await(presentationSettings.load());
    std::unique_ptr<FakeDisplaysPort> fakeDisplays;
    engine::PresentationWindowsPort* presentationPort =
        presentationPortOf(g.probe, proof, presentationWindows, fakeDisplays);
    // The look is asked for through a callback instead of being passed once, so a language or
    // theme changed after the start reaches a show opened later.
    DualScreens dualScreens(presentationPort ? *presentationPort : presentationWindows, g.dirs.stageCopiesDir(),
                            [&appearance = g.appearance] { return audienceLookOf(appearance); },
                            proof.active() && devBuildMeasures()); // the audience of a measuring proof run logs its paints and frames
    // Set afterwards because DualScreens, the source of the displays, is made after the settings
    // object.
    presentationSettings.setDisplays(&dualScreens.displays());
    // A proof run may drive its shows on a clock it advances itself.
    const bool manualClock = proof.active() && qEnvironmentVariable("PELLAVO_CLOCK") == u"manual";
    DesktopPresenter presenter(presentationWindow, keepAwake, presentationSettings, dualScreens, manualClock);
    ux::UxWindowLayoutController layoutController(g.layout, &services.windowPrefs(), &window);
    ux::UxToastService& toasts = services.toasts();

    // A bundle of borrowed pointers, apart from the shared ones such as the themes and the
    // clipboard. Each line picks the variant for this run; the window treats them alike.
    PellavoWindow::Services windowServices;
    windowServices.bloc = &bloc;
    windowServices.recents = g.recents.get();
    windowServices.fileDialogs = &fileDialogs;
    windowServices.prompts = &prompts;
    windowServices.toasts = &toasts;
    windowServices.window = &window;
    windowServices.guard = &guard;
    windowServices.documents = &documents;
    windowServices.themes = g.themes;
    windowServices.themesFolder = core::UserThemes::folderIn(g.dirs.dataDir);
    windowServices.layout = &layoutController;
    windowServices.windowPrefs = &services.windowPrefs();
    windowServices.appearance = &g.appearance;
    windowServices.documentSettings = &g.documentSettings;
    windowServices.links = answers.links ? static_cast<LinkLauncher*>(answers.links.get()) : &services.linkLauncher();
    // A proof run copies and pastes within its own memory, so it neither overwrites what the user
    // has copied nor depends on it.
    if (proof.active())
        windowServices.clipboard = std::make_shared<MemoryClipboard>();
    else
        windowServices.clipboard = std::make_shared<NativeClipboard>(qtSystemClipboard());
    windowServices.presenter = &presenter;
    windowServices.presentationSettings = &presentationSettings;
    windowServices.dualScreens = &dualScreens;
    windowServices.printPort = exportPorts.printPort();
    windowServices.revealer = exportPorts.revealer();
    windowServices.storeFontSubstitutes = g.storeSubstitutes;
    MainWindowShell& shell = services.shell();
    // A proof run may show the views of another platform ("PELLAVO_PLATFORM"); the
    // window reads it while it is built, so it is built inside the shell.
    if (proof.active()) {
        if (auto platform = proofTargetPlatform(qEnvironmentVariable("PELLAVO_PLATFORM")))
            ox::setContextValue(&shell, *platform);
    }
    // Made after the whole bundle is filled, since it receives the services in its constructor.
    auto* home = new PellavoWindow(windowServices, &shell);
    // The window is the context object, so the connection goes with it and the shell cannot call
    // into a deleted window.
    QObject::connect(&shell, &MainWindowShell::approvedClose, home, [home] { home->exitApproved(); });
    auto* root = new DesktopApp(&shell, &g.appearance, &layoutController, &guard, home);
    // Under a bare X server no window manager activates it.
    shell.activateWindow();

    // The workspace is started before the files are requested, and the window that received
    // `documents` already exists by then.
    bloc.add(std::make_shared<core::WorkspaceStarted>(g.reopenLastTabs));
    if (proof.active())
        StartupClock::watch(bloc);
    documents.requestOpen(g.files);
    // Declared after `documents` and the window its callback refers to, so it is destroyed before
    // both and no late message can reach them.
    core::InstanceInbox inbox(g.dirs);
    // Runs when another start of the program hands over its files. The window comes forward even
    // for an empty list, except in a background proof run, which must not take the screen.
    inbox.start([&documents, &window, inBackground](const QStringList& paths) {
        documents.requestOpen(paths);
        if (!inBackground)
            window.bringToFront();
    });
    if (runner)
        openWhatTheSystemOpens(g.systemFiles, documents);
    // Called when the window stands and the files have been requested, but before the event loop
    // runs, so a probe can hook in before anything has been opened from the queue of events.
    if (g.probe.started)
        g.probe.started(&shell, &documents, &bloc);
    ProofCommands proofCommands;
    if (proof.active()) {
        // Handed over after everything a command drives has been made. The config is copied; the
        // services are lent and stay valid until `stop`.
        proofCommands.start(ProofCommands::Services{.config = *proof.config,
                                                    .dirs = g.dirs,
                                                    .window = &window,
                                                    .shell = &shell,
                                                    .home = home,
                                                    .appearance = &g.appearance,
                                                    .documents = &documents,
                                                    .bloc = &bloc,
                                                    .recents = g.recents.get(),
                                                    .fileDialogs = &fileDialogs,
                                                    .prompts = &prompts,
                                                    .presentationWindows = &presentationWindows,
                                                    .presenter = &presenter,
                                                    .presentationWindow = &presentationWindow,
                                                    .keepAwake = &keepAwake,
                                                    .runner = runner,
                                                    .proofShowWindow = showWindows.proofWindow.get(),
                                                    .dualScreens = &dualScreens,
                                                    .presentationPort = presentationPort,
                                                    .fakeDisplays = fakeDisplays.get(),
                                                    .presentationSettings = &presentationSettings,
                                                    .systemFonts = &g.systemFonts,
                                                    .storeSubstitutes = g.storeSubstitutes,
                                                    .themes = g.themes});
    }
    // A bench run walks the smoke route once the event loop turns, then ends with its verdict.
    std::unique_ptr<SmokeRoute> smoke;
    if (proof.bench) {
        SmokeRoute::Services route;
        route.config = *proof.config;
        route.bloc = &bloc;
        // Guarded like the developer commands' access, so the route finds null instead of a
        // deleted window.
        route.windowState = [view = QPointer<PellavoWindow>(home)] { return view.data(); };
        route.presenter = &presenter;
        route.fakeDisplays = fakeDisplays.get();
        // The proof types are passed, not the interfaces the window sees, so the route can prepare
        // the answers the window is going to receive.
        route.prompts = answers.prompts.get();
        route.dialogs = answers.dialogs.get();
        route.networkAttempts = g.probe.networkAttempts;
        smoke = startSmokeRoute(std::move(route));
    }

    // The loop can end without an approved close, for instance when the smoke route calls
    // `QCoreApplication::exit`. In that case the shutdown of the workspace is still owed and is
    // waited for below, with the views in place.
    const int status = g.app.exec();
    // The views leave before the workspace and the window services they use.
    if (!guard.isApproved())
        await(bloc.shutdown());
    // The route and the commands drive the views, so they leave before them.
    smoke.reset();
    proofCommands.stop();
    // Deleted by hand because its parent, the shell, belongs to the services in `runEditor`. Left
    // to the shell it would go after this function's locals, and its views would hold pointers to
    // a presenter and dialogs already destroyed.
    delete root;
    return status;
}

} // namespace

// The order of the steps below is largely forced: a second instance must leave before it touches
// shared data, and what the workspace is built from has to be complete before the workspace is.
int runEditor(QApplication& app, const QStringList& arguments, const EditorProbe& probe, ox::BinaryMessenger* runner)
{
    const core::AppDataDirs dirs = core::AppDataDirs::locate();
    // Comes before the lock, the recovery records and the stores, which work in these folders.
    dirs.ensureAll();
    // An export cut short leaves its parts to the next start, as a save does.
    core::ExportFiles::recordPartsIn(dirs.savesDir());
    const QStringList files = filesOfArguments(arguments);
    const ProofRun proof = ProofRun::fromArguments(arguments);
    // The two switches are set for the whole process, so they come ahead of the code that consults
    // them.
    setProofRunActive(proof.active());
    formats::SaveCheck::setHonoursProofMarker(proof.active());

    // Fonts, date formats and style are set up ahead of the lock, because the already-running
    // window of a second instance needs them too.
    ox::OxFonts::ensureLoaded();
    prepareDateFormatting();
    QApplication::setStyle(ux::UxThemeFactory::createStyle());

    // Past this line the process is the one that holds the lock. The files are read and the stores
    // opened after it, so that two instances do not write the same lists.
    if (!acquireInstanceLock(dirs))
        return runSecondInstance(app, dirs, files, proof);
    // A bench run with files plays the second instance and expects to find the lock held. Getting
    // it is a result in its own right, reported at once instead of opening the files. A bench run
    // without files goes on to the smoke route.
    if (proof.bench && !files.isEmpty()) {
        reportSecondInstance(*proof.config, SmokeSecondInstance::tookTheLock);
        return exitCodeOf(SmokeSecondInstance::tookTheLock);
    }

    // Needed before the next steps, since reading the files ahead decodes them.
    formats::installFormatCodecs();
    // Filled in stages: the folders now, for the files read ahead, and the thumbnails, fonts and
    // save faults further down. It has to be complete when the workspace takes it.
    auto environment = std::make_shared<core::SessionEnvironment>();
    environment->dirs = dirs;
    openFilesAhead(*environment, files);

    // A proof run asks the runner to keep it going while it is driven.
    if (proof.active())
        (void)beginProofActivity(runner, &app);

    DesktopServices services(DesktopPreferences::defaultFile());
    DesktopPreferences& preferences = services.preferences();

    render::FontRegistry& registry = render::FontRegistry::shared();
    (void)registry.loadBundled();
    render::SystemFonts systemFonts(registry, render::SystemFontScanner::folders());
    // The process keeps a bare pointer to a local of this function, and the next line makes sure
    // it is withdrawn in time.
    setProcessSystemFonts(&systemFonts);
    // Holds nothing and exists for its deleter, which runs at the end of the scope even though the
    // pointer is null. Declared after `systemFonts`, it clears the process-wide pointer before
    // that object is destroyed, also when the function is left by an exception.
    const std::shared_ptr<void> forgetSystemFonts(nullptr, [](void*) { setProcessSystemFonts(nullptr); });
    // The substitutes stored earlier are applied before a document is shown, so text is laid out
    // with them from the start.
    registry.setSubstitutes(render::FontSubstitutesStore::decode(preferences.read(render::FontSubstitutesStore::kKey)));
    // Where the missing-fonts dialog keeps the substitutes it applies.
    const auto storeSubstitutes = [&preferences](const QString& text) {
        (void)preferences.setString(render::FontSubstitutesStore::kKey, text);
    };
    // The theme library; a failure is logged and new presentations are blank ones.
    const std::shared_ptr<const core::AppThemes> themes = core::AppThemes::create();

    AppearanceSettings& appearance = services.appearance();
    readAppearance(appearance, preferences, proof);

    const ux::UxWindowLayout layout = loadWindowLayout(services);
    ux::UxWindow& window = services.window();
    window.attach(layout.bounds, QSizeF(1280, 820), QSizeF(900, 600), QStringLiteral("Pellavo"));
    ux::UxCloseGuard& guard = services.closeGuard();

    // A snapshot for the two values needed once, at the start: autosave for the workspace's
    // constructor and whether to reopen the last tabs. The object below is the live one that
    // reports later changes.
    const DocumentSettingsValues settings = loadDocumentSettings(preferences);
    DocumentSettings documentSettings(&preferences);
    (void)documentSettings.load();
    // Without a runner there is nobody to carry out the platform's file calls, so they are
    // refused; the channel above them is built the same way in both cases.
    std::shared_ptr<core::FilesMethods> filesMethods;
    if (runner)
        filesMethods = std::make_shared<ChannelFilesMethods>(runner);
    else
        filesMethods = std::make_shared<core::RefusingFilesMethods>();
    auto filesChannel = std::make_shared<core::MacFilesChannel>(filesMethods);
    DesktopFilesChannel systemFiles(runner);
    environment->thumbnailRenderer = makeThumbnail;
    SystemFontsSetup fontsSetup(&systemFonts, &registry);
    // The callback refers to a local of this function. The workspace that calls it is declared
    // later and so is gone before `fontsSetup` is.
    environment->fontPreparation = [&fontsSetup](const model::Presentation& p) { (void)fontsSetup.prepare(p); };
    // Injected save faults exist for proof runs only.
    if (proof.active())
        environment->saveFault = formats::SaveFault::fromEnvironment();
    // Shared between the workspace and the start page, so both see one list.
    auto recents = std::make_shared<core::RecentsStore>(dirs);
    core::OpenTabsStore openTabs(dirs);
    core::WorkspaceBloc bloc(settings.autosaveToFile, environment, filesChannel, openTabs, recents);
    // A logout or a shutdown ends the program with SIGTERM, a closed terminal
    // with SIGHUP: the unsaved work becomes recovery copies first, which the
    // next start offers (the sessions stay open: closing one deletes its
    // copy). The copies get a few seconds, then the program ends as the
    // signal asks, whatever is still being written.
    const std::unique_ptr<EndSignals> endSignals = watchEndSignals(bloc);
    // The display going away (a logout, an X server that crashed or stopped)
    // ends the program from inside Qt; the same copies are written first.
    const DisplayLoss displayLoss([&bloc] { return bloc.keepUnsavedWork(); }, kEndCopiesMs);
    // A stored change of the autosave setting reaches the open documents at once.
    QObject::connect(&documentSettings, &DocumentSettings::changed, &documentSettings, [&bloc, &documentSettings] {
        // The signal covers the other document settings as well, so the workspace hears of it just
        // when autosave really differs from what it is using.
        if (documentSettings.value().autosaveToFile != bloc.autosave())
            bloc.add(std::make_shared<core::WorkspaceAutosaveChanged>(documentSettings.value().autosaveToFile));
    });

    // The call lasts as long as the program is in use. When it returns the views are gone, and the
    // locals above unwind in reverse: the display and signal watchers first, then the workspace,
    // then the stores and services under it.
    return runWindow(EditorGround{.app = app,
                                  .probe = probe,
                                  .runner = runner,
                                  .dirs = dirs,
                                  .files = files,
                                  .proof = proof,
                                  .services = services,
                                  .preferences = preferences,
                                  .appearance = appearance,
                                  .systemFonts = systemFonts,
                                  .storeSubstitutes = storeSubstitutes,
                                  .themes = themes,
                                  .layout = layout,
                                  .window = window,
                                  .guard = guard,
                                  .documentSettings = documentSettings,
                                  .reopenLastTabs = settings.reopenLastTabs,
                                  .systemFiles = systemFiles,
                                  .recents = recents,
                                  .bloc = bloc});
}

} // namespace pellavo::desktop
