/*
 * Builds the tab of one open document: slide panel, canvas or sorter, notes and status bar, tied
 * to the editor controller and the slide panel's controller. Construction runs through build,
 * where controllers, pictures, object actions, canvas request, parts and menus come before the
 * widgets, because later steps take pointers into earlier ones. Changes to history, view options,
 * slides, selection or open text reach touch, which gathers them until after painting;
 * compareSignature then refreshes the window's options if the active tab's signature differs. The
 * destructor removes the listeners, deletes the views and keeps the shared objects alive until
 * after the next frame.
 */
#include "desktop/app/tab_editor.h"

#include "desktop/features/master/master_view_chrome.h"

#include "core/app/document_images.h"
#include "core/app/editor_parts.h"
#include "core/app/slide_editor_host.h"
#include "core/app/workspace_tab_parts.h"
#include "core/documents/document_session.h"
#include "core/slides/slide_thumbnail_feed.h"
#include "desktop/shared/app_command.h"
#include "desktop/app/tab_layout.h"
#include "desktop/app/tab_toolbar.h"
#include "desktop/app/workspace_status_bar.h"
#include "desktop/app/workspace_view_options.h"
#include "desktop/features/charts/chart_commands.h"
#include "desktop/features/charts/insert_buttons.h"
#include "desktop/features/charts/object_editors.h"
#include "desktop/features/diagrams/diagram_commands.h"
#include "desktop/features/fonts/missing_fonts_dialog.h"
#include "desktop/features/animations_panel/animation_preview_layer.h"
#include "desktop/features/canvas_area/editor_chrome.h"
#include "desktop/features/canvas_area/object_context_menu.h"
#include "desktop/features/notes/notes_area.h"
#include "desktop/features/properties/properties_pane.h"
#include "desktop/features/properties/object_actions.h"
#include "desktop/features/shapes_images/icon_picker.h"
#include "desktop/features/slide_panel/slide_collection_view.h"
#include "desktop/features/slide_panel/slide_menus.h"
#include "desktop/features/slide_panel/slide_panel_controller.h"
#include "desktop/features/text_edit/text_editing_binding.h"
#include "desktop/features/transitions/transition_panel.h"
#include "desktop/l10n/generated/app_localizations.h"
#include "desktop/shared/app_texts.h"
#include "desktop/shared/language_follower.h"
#include "desktop/shared/theme_follower.h"
#include "engine/editor/editor_controller.h"
#include "engine/editor/notifier.h"
#include "engine/editor/view/slide_editor_area.h"
#include "engine/text_edit/slide_text_edit_area.h"
#include "engine/text_edit/slide_text_editing.h"
#include "engine/text_edit/text_edit_session.h"
#include "model/document/document_state.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/entity/model_limits.h"
#include "render/backends/slide_pictures.h"
#include "render/drawlist/draw_list.h"
#include "render/frames/after_paints.h"
#include "render/frames/frame_clock.h"
#include "render/slide/slide_renderer.h"
#include "ox_kit/base/overlay_host.h"
#include "ux_kit/toasts/ux_toast.h"
#include "ux_kit/window/ux_window_layout.h"

#include <QDebug>
#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QStackedWidget>
#include <QTimer>

namespace pellavo::desktop {

namespace {

// The notes take at most this share of the editor's column.
constexpr double kNotesShare = 0.6;

// Folds a list of ids into one number, so a signature can hold a selection without copying it.
// Order counts, because the running value is multiplied before the next id is mixed in.
size_t hashOf(const std::vector<QString>& ids)
{
    // Seeding with the count gives an empty list the value 0, while a single id gives 1000003 XOR
    // its hash.
    size_t h = ids.size();
    for (const QString& id : ids)
        h = h * 1000003u ^ qHash(id);
    return h;
}

} // namespace

// Tabs built on the same TabShared hand this one fragment store to their editor controllers.
TabShared::TabShared() : fragments(std::make_shared<engine::EditorFragmentStore>()) {}
TabShared::~TabShared() = default;

// A tab that stands alone, with its own TabShared. It gets no tab id, so compareSignature returns
// early for it and no signature is taken.
TabEditor::TabEditor(std::shared_ptr<core::DocumentSession> session, QWidget* parent, ObjectServices* objects)
    : DocumentTab(parent)
    , m_session(std::move(session))
{
    setObjectName(QStringLiteral("tab-editor"));
    // The shared parts must be filled in before build, which reads the object services and copies
    // the context function into several handlers.
    m_ownShared = std::make_unique<TabShared>();
    m_ownShared->objectServices = objects;
    // While the tab is hidden there is no context, so toast drops its message instead of showing
    // it over a window that does not display this tab.
    m_ownShared->context = [this]() -> QWidget* { return isVisible() ? window() : nullptr; };
    m_shared = m_ownShared.get();
    build(*m_shared);
}

// A tab within a window. The window's TabShared is kept as a plain pointer and read on later
// events, so it has to outlive the tab; with null the tab makes and owns one.
TabEditor::TabEditor(std::shared_ptr<core::DocumentSession> session, QString tabId, TabShared* shared,
                     QWidget* parent)
    : DocumentTab(parent)
    , m_session(std::move(session))
    , m_tabId(std::move(tabId))
{
    setObjectName(QStringLiteral("tab-editor"));
    if (!shared) {
        m_ownShared = std::make_unique<TabShared>();
        shared = m_ownShared.get();
    }
    m_shared = shared;
    build(*shared);
}

// Wires the whole tab, and the order matters. The request points at the controllers and pictures,
// the menus are set on the parts, and layOut hands out the menus, the parts' focus nodes and the
// request.
void TabEditor::build(TabShared& shared)
{
    model::DocumentState& state = m_session->state();
    makeControllers(shared);
    // Field values follow the window's locale.
    const QString localeName = locale().name();
    const std::shared_ptr<render::SlideRenderer> renderer =
        core::EditorParts::renderer([localeName] { return localeName; });
    auto editorFocus = std::make_shared<core::TabFocusNode>(QStringLiteral("editor-area"));
    makePictures();
    makeObjectActions(shared);
    // A copy of the slide controller's current slide id in a notifier this tab owns. The master
    // controller is built over it, so it must exist before that and be kept in step by the
    // listener below.
    m_current = std::make_unique<engine::Notifier<std::optional<QString>>>(m_slides->currentSlideId());
    m_currentListener = m_slides->current().addListener([this] { m_current->set(m_slides->currentSlideId()); });
    auto master = std::make_unique<core::MasterViewController>(state, *m_current);

    // The request stores the address of the master controller's shown slide. Moving the unique_ptr
    // into the parts afterwards leaves the controller itself where it is, so that address stays
    // valid.
    const std::shared_ptr<engine::EditorAreaRequest> request = editorRequest(shared, renderer, *master);
    m_parts = std::make_unique<core::WorkspaceTabParts>(std::move(editorFocus), core::TabViewKey{QStringLiteral("canvas")},
                                                        m_controller, m_images, renderer, request);
    m_parts->objectActions = m_objectActions;
    m_parts->slides = m_slides;
    m_parts->setMaster(std::move(master));

    // Runs after the parts exist, since it sets the menus on them, and before layOut, which gives
    // those menus to the panel and the sorter.
    makeCommands(shared);
    // Text links of the tab, and the disk-change question waiting while the user
    // is in the middle of something.
    m_textBinding = std::make_unique<TextEditingBinding>(
        shared.context, *m_controller, [slides = m_slides.get()](const QString& id) { slides->goTo(id); }, shared.links,
        &m_parts->notesEditing, m_session.get(), [slides = m_slides.get()] { return slides->currentSlideId(); });

    layOut(shared, renderer, *request);
    // The canvas takes its prompts and colours from the window when it is made.
    const auto refreshCanvas = [this] {
        // Works on a copy of the canvas's present request and replaces its config, so the
        // document, controller and picture pointers carry over unchanged.
        engine::EditorAreaRequest request = m_area->canvas().request();
        request.config = core::SlideEditorHost::completeConfig(request.config, core::SlideEditorHostContext::of(this));
        m_area->canvas().setRequest(std::move(request));
    };
    // What the tab's parts were given in the old language: the slide menus' texts
    // and the canvas's placeholder prompts.
    followLanguage(this, [this, refreshCanvas] {
        m_menus->setTexts(appTextsOf(this));
        refreshCanvas();
    });
    followTheme(this, refreshCanvas);

    // The returned handles are what the destructor needs to remove these listeners. The sources
    // are shared objects that live on past the tab for a frame, while the listeners capture this.
    m_historyListener = m_controller->history().addListener([this] { touch(); });
    m_viewListener = m_controller->viewOptions().addListener([this] { touch(); });
    m_slidesListener = m_slides->addListener([this] { touch(); });
    m_selectionListener = m_slides->selection().addListener([this] { touch(); });
    // No handle is kept here, because the notifier belongs to the tab and is disposed with it.
    m_current->addListener([this] { touch(); });
    m_masterListener = m_parts->master()->toggled().addListener([this] { refreshChrome(); });
    m_objectsListener = m_controller->selection().addListener([this] { touch(); });
    m_textListener = engine::SlideTextEditing::of(*m_controller).session().addListener([this] { touch(); });
    // Has to follow layOut, as it sets properties on the body and the notes made there.
    if (shared.options)
        applyOptions(*shared.options);

    // Menus and toolbars rebuild for the new tab once it has been drawn.
    QPointer<TabEditor> self(this);
    // The tab may be closed before the frame comes, hence the guarded pointer. The context is
    // asked for at that time too, so a tab that is still out of sight skips the refresh.
    render::FrameClock::shared().addPostFrameCallback([self] {
        if (self && self->m_shared->options && self->m_shared->context())
            self->m_shared->options->refresh();
    });
    render::FrameClock::shared().requestFrame();
}

// The editor's controller and the slide panel's, which toasts what it refuses.
void TabEditor::makeControllers(TabShared& shared)
{
    model::DocumentState& state = m_session->state();
    const std::shared_ptr<core::DocumentSession> session = m_session;
    engine::EditorController::Options editorOptions;
    editorOptions.fragments = shared.fragments;
    // Made before the slide controller, which draws its new ids from this controller's id source;
    // both therefore take ids from one place.
    m_controller = std::make_shared<engine::EditorController>(state, editorOptions);

    SlidePanelController::Hooks hooks;
    // The hooks hold the session by shared pointer, so media can still be read while the slide
    // controller outlives the tab's widgets.
    hooks.mediaBytes = [session](const model::MediaItem& item) { return session->mediaBytes(item); };
    hooks.addPendingMedia = [session](const QString& id, core::MediaBytes bytes) {
        session->addPendingMedia(id, std::move(bytes));
    };
    hooks.owner = session;
    // Refused slide operations come back through the callback with a reason, which is turned into
    // an error toast. The text for the slide limit carries the model's own maximum, so the two
    // cannot drift apart.
    m_slides = std::make_shared<SlidePanelController>(
        shared.slideClipboard, state, core::FooterShapeOf{}, m_controller->idSource(),
        [this](SlideRejection why) {
            const auto texts = appTextsOf(m_shared->context());
            switch (why) {
            case SlideRejection::limit:
                toast(texts->slideRejectLimitReached(static_cast<int>(model::ModelLimits::slides.max)), true);
                break;
            case SlideRejection::media: toast(texts->slideRejectImageConflict(), true); break;
            case SlideRejection::size: toast(texts->slideRejectSizeOutOfRange(), true); break;
            }
        },
        std::move(hooks));
}

// The pictures the editor decodes, shared with the save's preview.
void TabEditor::makePictures()
{
    m_images = std::make_shared<core::DocumentImages>(*m_session);
    // A save draws the file's preview with the pictures the editor has decoded.
    m_session->setThumbnailPictures(
        [weak = std::weak_ptr<core::DocumentImages>(m_images)](const QString& id, double w, double h) {
            const std::shared_ptr<core::DocumentImages> images = weak.lock();
            return images ? images->resolver()(id, w, h) : render::ResolvedPicture();
        });
    auto images = m_images;
    // Here the pointer is a strong one, so the picture cache can resolve ids as long as it lives
    // itself.
    m_pictures = std::make_shared<render::SlidePictures>(
        [images](const QString& id, double w, double h) { return images->resolver()(id, w, h); });
    // Recordings that used a picture are made again once it arrives, before the
    // area hears of it, so it repaints from the new ones.
    render::SlidePictures* pictures = m_pictures.get();
    core::DocumentSession* session = m_session.get();
    // The plain pointers captured here are valid until the destructor removes this listener, which
    // it does before letting go of the tab's members.
    m_picturesListener = m_images->addListener([pictures, session] {
        (void)pictures->imagesChanged();
        session->thumbnailPicturesChanged();
    });
}

// The object actions, where the window offers their services.
void TabEditor::makeObjectActions(TabShared& shared)
{
    const std::shared_ptr<core::DocumentSession> session = m_session;
    if (shared.objectServices) {
        m_objectActions = std::make_shared<ObjectActions>(
            [session](const QString& id, const QByteArray& bytes) { (void)session->addMedia(id, bytes); },
            *m_controller, *shared.objectServices);
        m_objectActions->contextOf = shared.context;
        // Object actions are made before the parts, so the parts are tested at call time. While
        // the sorter is shown the editor is hidden and must not take the focus.
        m_objectActions->focusEditor = [this] {
            if (m_parts && !sorterVisible())
                m_parts->editorFocus->requestFocus();
        };
        // Set before layOut, which passes the controller's clipboard on to the notes; canvas and
        // notes then share the window's clipboard.
        m_controller->clipboard = shared.objectServices->clipboard;
        // Insert ▸ Icon… asks the editor for an icon, chosen in the window's dialog.
        m_controller->iconPicker = iconPickerHook(shared.context);
    }
}

// What the canvas draws and how it answers: activations, refusals, the context menu.
std::shared_ptr<engine::EditorAreaRequest> TabEditor::editorRequest(TabShared& shared,
                                                                    const std::shared_ptr<render::SlideRenderer>& renderer,
                                                                    core::MasterViewController& master)
{
    model::DocumentState& state = m_session->state();
    auto request = std::make_shared<engine::EditorAreaRequest>();
    request->document = &state;
    request->slide = &master.shown();
    request->painter = renderer.get();
    request->layouter = &renderer->layouter();
    request->controller = m_controller.get();
    request->pictures = m_pictures.get();
    request->images = &m_images->changes();
    request->config.rulerUnit = engine::RulerUnit::centimeters;
    SlidePanelController* slides = m_slides.get();
    request->config.slideStep = [slides](int step) { slides->step(step); };
    // Charts and diagrams open their editors; the object actions below put a
    // medium's playback options in front of that.
    engine::EditorController* editing = m_controller.get();
    // The context function is copied and called on activation, so the dialog opens over the window
    // that is current at that time and not the one at construction.
    request->config.activation = [context = shared.context, editing, renderer](const engine::EditorActivation& a) {
        (void)openObjectEditor(context(), *editing, *renderer, a);
    };
    if (m_objectActions) {
        ObjectActions* actions = m_objectActions.get();
        request->config.clipboard = shared.objectServices->clipboard;
        request->config.rejected = [actions](const std::exception& error) { actions->rejected(error); };
        // A media object's activation (a double click) opens its playback options;
        // other activations go where they went before.
        request->config.activation = [actions, next = request->config.activation](
                                         const engine::EditorActivation& activation) {
            if (activation.kind == engine::EditorActivationKind::media)
                actions->editMediaOptions(actions->contextOf(), activation.objectId);
            else if (next)
                next(activation);
        };
        request->config.contextMenu = [this, actions](const engine::EditorContextMenuRequest& asked) {
            // The request is made before the area exists, so the pointer is read when a menu is
            // asked for.
            if (m_area)
                ObjectContextMenu::open(&m_area->canvas(), *actions, asked);
        };
    } else {
        request->config.rejected = [](const std::exception& error) {
            qWarning().noquote() << QStringLiteral("editor: refused (") + QString::fromUtf8(error.what())
                    + QLatin1Char(')');
        };
    }

    return request;
}

// The commands the status bar and the slide menus run.
void TabEditor::makeCommands(TabShared& shared)
{
    // These commands look up run when they are called. A window that sets it after the tab was
    // built is served as well, and without it the command does nothing.
    onGoToSlide = [this] {
        if (m_shared->run)
            m_shared->run(AppCommand::goToSlide);
    };
    onTheme = [this] {
        if (m_shared->run)
            m_shared->run(AppCommand::chooseTheme);
    };
    // Unlike run, this is tested once, at build time: without a store for the substitutes the
    // handler stays unset.
    if (shared.storeFontSubstitutes) {
        onMissingFonts = [this] {
            (void)showMissingFontsDialog(this, m_session->state().presentation(),
                                         {.registry = &render::FontRegistry::shared(),
                                          .store = m_shared->storeFontSubstitutes,
                                          .toasts = m_shared->toasts});
        };
    }

    SlideMenus::Commands commands;
    commands.slideSize = [this] {
        if (m_shared->run)
            m_shared->run(AppCommand::slideSize);
    };
    commands.transition = [this] {
        if (m_shared->run)
            m_shared->run(AppCommand::slideTransition);
    };
    commands.info = [this](const QString& message) { toast(message, false); };
    m_menus = std::make_shared<SlideMenus>(*m_slides, appTextsOf(shared.context()), ox::targetPlatformOf(this, false),
                                           std::move(commands));
    // The parts get the menus as a shared pointer, while the panel and sorter get a plain one in
    // layOut. The shared owners keep the menus alive until those views are deleted.
    m_parts->setMenus(m_menus);
}

// Creates the widgets and connects them to what build has prepared. The nesting is the chrome if
// there is one, then the scaffold, then the body with the panel beside the editor column.
void TabEditor::layOut(TabShared& shared, const std::shared_ptr<render::SlideRenderer>& renderer,
                       engine::EditorAreaRequest& request)
{
    model::DocumentState& state = m_session->state();
    // The body: the slide panel beside the editor, or the sorter in its place,
    // over the status bar. With object actions the chrome frames it: the context
    // toolbar above, the properties pane at its end.
    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    auto* scaffold = new QWidget(this);
    scaffold->setObjectName(QStringLiteral("tab-scaffold"));
    auto* columns = new QHBoxLayout(scaffold);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(0);
    // A factory for thumbnail feeds: the strip and the grid each call it with their own width, so
    // they share the decoded images but not the thumbnails' size.
    const auto feeds = [this, renderer](int width) {
        auto imagesHeld = m_images;
        return std::make_unique<core::SlideThumbnailFeed>(
            m_session->state(),
            [imagesHeld](const QString& id, double w, double h) { return imagesHeld->resolver()(id, w, h); },
            core::SlideThumbnailFeed::rendererOf(*renderer), width,
            [imagesHeld](const render::DrawList& list, double) -> std::optional<bool> {
                // Answers false while a picture used by the thumbnail is still loading, and true
                // otherwise. A slide without pictures, or with one that ended in another state,
                // counts as complete and is not waited for.
                for (const QString& id : *list.assetIds())
                    if (imagesHeld->store().stateOf(id) == render::ImageState::loading)
                        return false;
                return true;
            });
    };
    m_panel = new SlideCollectionView(*m_slides, SlideCollectionLayout::strip, feeds, scaffold);
    m_panel->setObjectName(QStringLiteral("slide-panel"));
    m_panel->onKeepOne = [this] { m_menus->keepOneNotice(); };
    m_panel->setMenus(m_menus.get());
    // The focus nodes belong to the parts and exist before the widgets; attaching tells a node
    // which widget stands behind it.
    m_parts->slidePanelFocus->attach(m_panel);
    m_centre = new QStackedWidget(scaffold);
    m_area = core::SlideEditorHost::build(request, m_centre);
    // The animation preview plays over the canvas area, on the slide's place.
    m_preview = new AnimationPreviewLayer(*m_controller, *renderer, *m_pictures, m_area, &m_area->canvas(), m_centre);
    // The stack's page for the editor is this layer, which was given the area, and not the area
    // itself. Code that returns from the sorter therefore selects m_preview.
    m_centre->addWidget(m_preview);
    m_parts->editorFocus->attach(&m_area->canvas());
    m_sorter = new SlideCollectionView(*m_slides, SlideCollectionLayout::grid, feeds, m_centre);
    m_sorter->setObjectName(QStringLiteral("slide-sorter"));
    m_sorter->onKeepOne = [this] { m_menus->keepOneNotice(); };
    m_sorter->setMenus(m_menus.get());
    m_sorter->onOpen = [this](const QString& id) {
        // Goes to the slide first, so the editor already stands on the chosen one when the sorter
        // gives way.
        m_slides->goTo(id);
        setSorterVisible(false);
    };
    m_parts->sorterFocus->attach(m_sorter);
    m_centre->addWidget(m_sorter);
    m_centre->setCurrentWidget(m_preview);
    // The notes sit under the editor, in the same column.
    m_editorColumn = new QWidget(scaffold);
    m_editorColumn->setObjectName(QStringLiteral("editor-column"));
    auto* stack = new QVBoxLayout(m_editorColumn);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(m_centre, 1);
    // The wanted height, kept apart from the limit. Without view options the tab holds it alone,
    // starting from the default.
    m_notesHeight = shared.options ? shared.options->notesHeight() : WorkspaceViewOptions::kDefaultNotesHeight;
    NotesArea::Props notes{.document = &state,
                           .currentSlide = &m_slides->current(),
                           .focusNode = m_parts->notesFocus.get(),
                           .height = m_notesHeight,
                           .onHeightChanged =
                               [this](double height) {
                                   // With options the new height is stored there, and
                                   // m_notesHeight takes it over the next time applyOptions reads
                                   // them. Without options the tab sets both the value and the
                                   // widget itself.
                                   if (m_shared->options) {
                                       m_shared->options->setNotesHeight(height);
                                   } else {
                                       m_notesHeight = height;
                                       m_notes->setHeight(m_notesHeight, notesLimit());
                                   }
                               },
                           .maxHeight = notesLimit(),
                           .composing = &m_parts->notesEditing,
                           .layouter = &renderer->layouter(),
                           .clipboard = m_controller->clipboard};
    // The limit passed in is provisional, since the column has not been laid out yet; the resize
    // filter installed below replaces it with the real one.
    m_notes = new NotesArea(std::move(notes), m_editorColumn);
    stack->addWidget(m_notes);
    m_editorColumn->installEventFilter(this);
    // The slide panel is the scaffold's sidebar: its right edge drags it wider or
    // narrower, and dragged too narrow it collapses.
    m_body = new ux::UxWindowScaffold(m_panel, m_editorColumn,
                                      panelProps(!shared.options || shared.options->showsSlidePanel()), scaffold);
    m_body->setObjectName(QStringLiteral("tab-body"));
    columns->addWidget(m_body, 1);
    TabShared* sharedParts = &shared;
    // The master actions are read through the shared parts on request, so actions the window
    // supplies later are found too.
    m_masterChrome = new MasterViewChrome(*this, [sharedParts] { return sharedParts->masterActions; }, columns, stack);
    if (m_objectActions) {
        ObjectActions* actions = m_objectActions.get();
        TabToolbarGroups groups = tabToolbarGroups(
            {.context = this,
             .slides = *m_slides,
             .menus = *m_menus,
             .renderer = *renderer,
             .pictures = *m_pictures,
             .run = [this](AppCommand command) {
                 if (m_shared->run)
                     m_shared->run(command);
             },
             .toast = [this](const QString& message) { toast(message, false); },
             .presentExtras = [this] {
                 return m_shared->presentExtras ? m_shared->presentExtras() : std::vector<ux::UxMenuEntry>();
             }});
        EditorChrome::Props chrome{.actions = actions,
                                   .scaffold = scaffold,
                                   .leading = std::move(groups.leading),
                                   .trailing = std::move(groups.trailing),
                                   .idle = std::move(groups.idle)};
        // The chart and diagram insert buttons follow the new-slide pair.
        std::shared_ptr<engine::EditorController> held = m_controller;
        // A copy of the function, so the insert commands ask for the window when they are clicked.
        // They also hold the controller and renderer by shared pointer.
        const auto window = shared.context;
        for (ux::UxToolbarEntry& entry : chartAndDiagramInsertEntries(
                 *m_controller,
                 [window, held, renderer](model::ChartType type) {
                     (void)ChartCommands::insertChart(window(), held, *renderer, type);
                 },
                 [window, held, renderer](const QString& kind) {
                     (void)DiagramCommands::insertDiagram(window(), held, *renderer, kind);
                 },
                 this))
            chrome.leading.push_back(std::move(entry));
        // A factory, so the pane is built when the chrome asks for it. Its callback hides the pane
        // through the shared visibility value rather than touching the widget.
        chrome.pane = [actions](QWidget* parent) -> QWidget* {
            return new PropertiesPane(
                *actions, [actions] { actions->services().rightPanelVisible.set(false); }, parent);
        };
        m_chrome = new EditorChrome(std::move(chrome), this);
        rows->addWidget(m_chrome, 1);
    } else {
        rows->addWidget(scaffold, 1);
    }
    // Thumbnails that were drawn while a picture was loading are told when images change. A view
    // may not have a feed, hence the test.
    m_thumbnailsListener = m_images->addListener([this] {
        for (SlideCollectionView* view : {m_panel, m_sorter})
            if (view && view->feed())
                view->feed()->imagesChanged();
    });


    m_status = new WorkspaceStatusBar(*this, this);
    rows->addWidget(m_status);
}

// Takes the tab down in two stages: listeners and views now, the objects they used after the next
// frame. The listeners go first because they capture this and would otherwise run on a
// half-destroyed tab.
TabEditor::~TabEditor()
{
    m_textBinding.reset();
    m_controller->history().removeListener(m_historyListener);
    m_controller->viewOptions().removeListener(m_viewListener);
    m_slides->removeListener(m_slidesListener);
    m_slides->selection().removeListener(m_selectionListener);
    m_slides->current().removeListener(m_currentListener);
    m_parts->master()->toggled().removeListener(m_masterListener);
    m_controller->selection().removeListener(m_objectsListener);
    engine::SlideTextEditing::of(*m_controller).session().removeListener(m_textListener);
    // The views read the parts: they go first, with the transition panels open over them.
    closeTransitionPanels(*m_slides);
    // Deleted by hand because Qt would delete the children in the base class destructor, when the
    // members they point to are already gone. A deleted child leaves its parent's list, so none is
    // deleted twice, and a null chrome is harmless.
    delete m_status;
    delete m_notes;
    delete m_panel;
    delete m_centre;
    delete m_chrome;
    m_images->removeListener(m_picturesListener);
    m_images->removeListener(m_thumbnailsListener);
    // At once: what views may still ask for; after the next frame, once no view
    // of the closing tab is left, the editor, its object commands and pictures.
    m_parts->dispose();
    m_slides->dispose();
    m_current->dispose();
    auto controller = m_controller;
    auto actions = m_objectActions;
    auto images = m_images;
    auto pictures = m_pictures;
    auto session = m_session;
    auto menus = m_menus;
    auto slides = m_slides;
    // Turned into a shared pointer because the callback's captures must be copyable, which a
    // unique_ptr is not.
    std::shared_ptr<core::WorkspaceTabParts> parts(std::move(m_parts));
    render::FrameClock::shared().addPostFrameCallback(
        [controller, actions, images, pictures, session, menus, slides, parts]() mutable {
            // The order follows who refers to whom: the object actions use the controller and go
            // before it is disposed, and the menus are released while the slide controller is
            // still held. The remaining captures are freed with the callback.
            actions.reset();
            controller->dispose();
            parts.reset();
            menus.reset();
        });
    render::FrameClock::shared().requestFrame();
}

// Reads together the state that decides whether the window must refresh. It may throw if the
// document changes meanwhile, which compareSignature handles.
TabSignature TabEditor::signature() const
{
    TabSignature s;
    s.history = m_controller->history().value();
    s.viewOptions = m_controller->viewOptions().value();
    s.currentSlide = m_slides->currentSlideId();
    const QStringList targets = m_slides->targetSlideIds();
    const int count = static_cast<int>(m_slides->slideIds().size());
    // Of five slides, two targets give partialTargets and targetsApply both true; all five give
    // false and true; none gives false for both.
    s.partialTargets = !targets.isEmpty() && targets.size() < count;
    s.targetsApply = !targets.isEmpty();
    s.commonLayout = m_slides->commonLayoutId();
    s.clipboardHasSlides = m_shared->slideClipboard.fragment() != nullptr;
    s.selectionHash = hashOf(m_slides->selection().selectedInOrder());
    s.slideCount = count;
    s.masterView = m_parts && m_parts->master() && m_parts->master()->active();
    s.objects = m_controller->selection().value();
    s.textOpen = engine::SlideTextEditing::of(*m_controller).session().value() != nullptr;
    return s;
}

// Asks for one comparison however many listeners fire. A slide change may report through the slide
// controller, its selection and m_current, yet the later calls find the flag set and return.
void TabEditor::touch()
{
    // One edit or selection change tells several values; they are read together
    // once the change is through and shown.
    if (m_touchPending)
        return;
    m_touchPending = true;
    render::runAfterPaints(this, [this] {
        // Cleared before comparing, so a change caused by the refresh itself can ask for another
        // comparison.
        m_touchPending = false;
        compareSignature();
    });
}

// Tells the window's options to refresh if the signature has changed. A tab in the background
// returns before reading, so m_last keeps what it held when the tab was last active.
void TabEditor::compareSignature()
{
    if (!m_parts || m_tabId.isEmpty() || m_shared->activeId() != m_tabId)
        return;
    std::optional<TabSignature> now;
    try {
        now = signature();
    } catch (const std::exception&) {
        // The document changed under the reading: count it as a change.
    }
    // A reading that failed leaves now empty and skips this return. It also empties m_last below,
    // so the next successful reading counts as a change again.
    if (now && m_last == now)
        return;
    m_last = now;
    ++m_refreshes;
    if (m_shared->options)
        m_shared->options->refresh();
}

void TabEditor::toast(const QString& message, bool error) const
{
    QWidget* context = m_shared->context();
    if (!context || !m_shared->toasts)
        return;
    m_shared->toasts->show(context, error ? ux::UxToastKind::error : ux::UxToastKind::info, message);
}

void TabEditor::setTab(const core::WorkspaceTab& tab)
{
    m_status->setTab(tab);
}

// Runs when master view is switched on or off, and brings the panel, the notes, the stack and the
// focus into line with it.
void TabEditor::refreshChrome()
{
    const bool master = m_parts->master()->active();
    m_masterChrome->sync();
    // Master view shows the editor, even over the sorter.
    if (master && sorterVisible()) {
        // Set directly rather than through setSorterVisible, which would also move the focus to
        // the editor; here it belongs to the panel chosen below. The visibility of panel and notes
        // follows in the next step.
        m_parts->sorterVisible = false;
        m_centre->setCurrentWidget(m_preview);
    }
    if (m_shared->options) {
        applyOptions(*m_shared->options);
        m_shared->options->refresh();
    } else {
        placePanel(!master && !sorterVisible());
        m_notes->setVisible(!master && !sorterVisible());
    }
    QPointer<TabEditor> self(this);
    // The panel can take the focus once it is visible, hence the wait for the frame. Which panel
    // is decided then, so two quick switches end with the focus on the one in use.
    render::FrameClock::shared().addPostFrameCallback([self] {
        if (!self || !self->m_parts)
            return;
        const auto& node = self->m_parts->master()->active() ? self->m_parts->masterPanelFocus
                                                             : self->m_parts->slidePanelFocus;
        if (node->widget() && node->widget()->isVisible())
            node->requestFocus();
    });
    render::FrameClock::shared().requestFrame();
    update();
}

// Combines the user's wishes with what is on screen. The options are left untouched while the
// sorter or master view hides the panel and notes, so both return as the user had them.
void TabEditor::applyOptions(const WorkspaceViewOptions& options)
{
    // The master panel takes the slide panel's place in master view.
    const bool master = m_parts && m_parts->master() && m_parts->master()->active();
    placePanel(options.showsSlidePanel() && !sorterVisible() && !master);
    m_notes->setVisible(options.showsNotes() && !sorterVisible() && !master);
    m_notesHeight = options.notesHeight();
    m_notes->setHeight(m_notesHeight, notesLimit());
}

// Without options the sidebar gets the default width and no callbacks, so a drag is not stored.
// With them, the callbacks hold the options by plain pointer, which must outlive the body.
ux::UxWindowScaffold::Props TabEditor::panelProps(bool shown) const
{
    WorkspaceViewOptions* options = m_shared->options;
    ux::UxWindowScaffold::Props props;
    props.sidebarWidth =
        slidePanelWidthOf(options ? options->slidePanelWidth() : ux::UxWindowPrefs::defaults().sidebarWidth);
    props.sidebarVisible = shown;
    // The window's layout keeps what a drag leaves: the width, or the panel hidden.
    if (options) {
        props.onSidebarWidthChanged = [options](double width) { options->setSlidePanelWidth(width); };
        props.onSidebarVisibleChanged = [options](bool visible) { options->setSlidePanelVisible(visible); };
    }
    props.minContentWidth = 480;
    return props;
}

void TabEditor::placePanel(bool shown)
{
    // The sorter and master view take the panel's place at once; the user's own
    // showing and hiding slides it.
    const bool givenWay = sorterVisible() || (m_parts && m_parts->master() && m_parts->master()->active());
    // The second argument says whether to slide. Opening the sorter changes givenWay from false to
    // true, the values differ, and the panel goes at once; if the user hides the panel in the
    // normal view both are false and it slides.
    m_body->setScaffoldProps(panelProps(shown), givenWay == m_panelGivenWay);
    m_panelGivenWay = givenWay;
}

void TabEditor::setSorterVisible(bool visible)
{
    // Must be set first: applyOptions and placePanel below both read it back through
    // sorterVisible.
    m_parts->sorterVisible = visible;
    m_centre->setCurrentWidget(visible ? static_cast<QWidget*>(m_sorter) : static_cast<QWidget*>(m_preview));
    if (m_shared->options)
        applyOptions(*m_shared->options);
    else {
        placePanel(!visible);
        m_notes->setVisible(!visible);
    }
    if (visible)
        m_sorter->setFocus(Qt::OtherFocusReason);
    else
        m_parts->editorFocus->requestFocus();
}

// The greatest height the notes may take, a share of the column: a column 500 high allows 300.
// Before the column exists the limit is 0.
double TabEditor::notesLimit() const
{
    return kNotesShare * (m_editorColumn ? m_editorColumn->height() : 0);
}

// Picks the widget that should have the keyboard: the sorter when shown, the whole area while text
// is open, otherwise the canvas behind the editor's focus node. The result can be null.
QWidget* TabEditor::focusTarget() const
{
    if (sorterVisible() && m_sorter)
        return m_sorter;
    // The canvas taking the focus would end the text being typed.
    if (m_area && m_area->text().session().value())
        return m_area;
    return m_parts ? m_parts->editorFocus->widget() : nullptr;
}

void TabEditor::takeFocus()
{
    QWidget* target = focusTarget();
    if (!target || !isVisible() || !target->isVisible()) {
        // Remembers the wish for showEvent, because a hidden widget cannot take the keyboard focus
        // yet.
        m_focusWhenShown = true;
        return;
    }
    // Cleared before the overlay test, so with an overlay open the request is dropped and does not
    // take the focus from it later.
    m_focusWhenShown = false;
    if (ox::OverlayHost::of(this)->current())
        return;
    target->setFocus(Qt::OtherFocusReason);
}

void TabEditor::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_focusWhenShown) {
        // Once the children shown with it are visible too.
        QPointer<TabEditor> self(this);
        // By the time the timer fires the tab may be hidden again or the wish already met, so both
        // are checked once more.
        QTimer::singleShot(0, this, [self] {
            if (self && self->m_focusWhenShown && self->isVisible())
                self->takeFocus();
        });
    }
    // A tab prepared while it loaded was made out of sight, where it could not
    // tell the menus; its first showing does.
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    // Forgetting the last signature makes the next comparison count as a change even if the values
    // are the same, provided the tab is then the active one.
    m_last.reset();
    touch();
}

bool TabEditor::eventFilter(QObject* watched, QEvent* event)
{
    // The wanted height is passed again with the new limit and is not itself cut down. Notes
    // squeezed by a small window can so regain their height when the column grows.
    if (watched == m_editorColumn && event->type() == QEvent::Resize && m_notes)
        m_notes->setHeight(m_notesHeight, notesLimit());
    return QWidget::eventFilter(watched, event);
}

// Null when there is no chrome, no pane in it or no object actions, so callers must expect a
// missing node.
std::shared_ptr<core::TabFocusNode> TabEditor::propertiesFocus() const
{
    if (!m_chrome || !m_chrome->paneBox() || !m_objectActions)
        return nullptr;
    return PropertiesPane::focusFor(*m_objectActions);
}

// False until the parts exist, which lets the focus and layout code ask at any point during
// construction.
bool TabEditor::sorterVisible() const
{
    return m_parts && m_parts->sorterVisible;
}

} // namespace pellavo::desktop
