/*
 * Runs the slide editor's widget: input events go through QtInputEvents and PointerAdapter to the
 * controller, and changes of the controller, document, images and camera come back as notices.
 * Many notices just mark one of three cached layers dirty, whole or in part; paintEvent has
 * refreshLayers repaint those and then copies the layers bottom to top. The backdrop holds the
 * slide without the active objects, which the active layer draws, and gets a raster once the
 * camera rests. bind wires all this for one request and unbind takes it apart; in between, m_bound
 * is true.
 */
#include "engine/editor/view/slide_editor_area.h"

#include "engine/editor/editor_controller.h"
#include "engine/editor/pointer_adapter.h"
#include "engine/editor/qt_input_events.h"
#include "engine/editor/scene/editor_scene.h"
#include "engine/editor/view/editor_backdrop.h"
#include "engine/editor/view/editor_draw_list.h"
#include "engine/editor/view/editor_labels.h"
#include "engine/editor/view/editor_painters.h"
#include "engine/semantics/editor_semantics.h"
#include "engine/viewport/camera_animator.h"
#include "engine/viewport/slide_camera.h"
#include "model/document/document_state.h"
#include "model/document/presentation.h"
#include "model/objects/group_object.h"
#include "model/objects/shape_object.h"
#include "ox_kit/base/banded_paint.h"
#include "ox_kit/base/context_values.h"
#include "render/backends/slide_pictures.h"
#include "render/frames/frame_clock.h"
#include "render/slide/slide_renderer.h"
#include "ux_kit/interactive/ux_interactive.h"

#include <QAccessible>
#include <QElapsedTimer>
#include "render/canvas/heavy_path_jobs.h"

#include <QPainter>
#include <QResizeEvent>

#include <cmath>

namespace pellavo::engine {

SlideEditorArea::SlideEditorArea(EditorAreaRequest request, QWidget* parent, render::FrameClock* frames)
    : QWidget(parent), m_request(std::move(request)), m_frames(frames ? *frames : render::FrameClock::shared())
{
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    // Qt does not clear the widget first, so a paint has to cover it: the background layer is
    // copied over it, and an unbound area is filled with one colour.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_AcceptTouchEvents);
    installEditorAccessibility();
    bind();
}

SlideEditorArea::~SlideEditorArea()
{
    *m_alive = false;
    // Before the backdrop is disposed of, since it is itself one of the sources that unbind
    // removes listeners from.
    unbind();
    if (m_backdrop)
        m_backdrop->dispose();
    m_semanticsRevision.dispose();
}

void SlideEditorArea::listen(ChangeListeners& source, std::function<void()> listener)
{
    // The source is kept as a raw pointer for unbind, so it has to outlive the binding.
    m_subscriptions.push_back({&source, source.addListener(std::move(listener))});
}

void SlideEditorArea::bind()
{
    // Without one of these four the area stays unbound and paints as a plain colour.
    if (!m_request.controller || !m_request.document || !m_request.pictures || !m_request.painter)
        return;
    EditorController& c = *m_request.controller;
    // Made before applyConfig, which hands it to the background painter.
    m_backdrop = std::make_unique<EditorBackdrop>(*m_request.pictures);
    m_input = std::make_unique<PointerAdapter>(c);
    m_qtInput = std::make_unique<QtInputEvents>(*m_input);
    applyConfig();
    c.camera().setSettleOnMove(true);
    c.animator().setReduceMotion(ux::reduceMotionOf(this));
    m_ticker = std::make_unique<CameraTicker>(c.animator(), m_frames, c.camera().clock());

    // The slide and images sources keep listener ids of their own, so that setRequest can exchange
    // them without a full rebind.
    if (m_request.slide)
        m_slideListener = m_request.slide->addListener([this] { controller().setSlide(m_request.slide->value()); });
    m_documentListener = m_request.document->addListener([this](const model::DocumentEvent& e) { onDocument(e); });
    if (m_request.images)
        m_imagesListener = m_request.images->addListener([this] { onImages(); });
    m_heavyPathsListener = render::HeavyPathJobs::shared().addListener([this] { onHeavyPaths(); });
    listen(c.activeIds(), [this] { rebuildBackdrop(); });
    listen(c.slideId(), [this] { rebuildBackdrop(); });
    listen(c.camera(), [this] { onCamera(); });
    // Each of these may change the semantics nodes; touchSemantics ignores the notice while
    // objects are active.
    for (ChangeListeners* source : std::initializer_list<ChangeListeners*>{&c.selection(), &c.revision(),
                                                                           &c.activeIds(), &c.slideId()})
        listen(*source, [this] { touchSemantics(); });
    listen(c.cursor(), [this] { setCursor(qtCursorShape(controller().cursor().value())); });

    // What makes each layer repaint.
    for (ChangeListeners* source : std::initializer_list<ChangeListeners*>{&c.camera(), &c.viewOptions()})
        listen(*source, [this] { markDirty(background); });
    // A raster made while the layer is being painted is on it already.
    listen(*m_backdrop, [this] {
        if (!m_rasterisingBeforePaint)
            markDirty(background);
    });
    for (ChangeListeners* source : std::initializer_list<ChangeListeners*>{&c.camera(), &c.activeIds()})
        listen(*source, [this] { markDirty(active); });
    for (ChangeListeners* source : std::initializer_list<ChangeListeners*>{
             &c.camera(), &c.overlay(), &c.selection(), &c.viewOptions(), &c.guides(), &c.slideId(),
             &m_semanticsRevision})
        listen(*source, [this] { markDirty(overlay); });
    listen(c.revision(), [this] { onRevision(); });

    // Set after the wiring and before setSlide, since rebuildBackdrop and scheduleRaster do
    // nothing while it is false.
    m_bound = true;
    // onRevision compares with this: equal means that no document change is still waiting for
    // onDocument.
    m_documentSeen = m_request.document->revision();
    // No resize event need follow a rebind, so the new controller is told the size the area
    // already has.
    if (!m_lastSize.isEmpty())
        c.setViewSize(m_lastSize.width(), m_lastSize.height());
    setCursor(qtCursorShape(c.cursor().value()));
    c.setSlide(m_request.slide ? m_request.slide->value() : std::nullopt);
    rebuildBackdrop();
    invalidateLayers();
}

void SlideEditorArea::unbind()
{
    // The destructor and setRequest both come here, so a second call, or one without a bind before
    // it, does nothing.
    if (!m_bound)
        return;
    m_bound = false;
    for (const Subscription& s : m_subscriptions)
        s.source->removeListener(s.id);
    m_subscriptions.clear();
    if (m_request.slide && m_slideListener)
        m_request.slide->removeListener(m_slideListener);
    if (m_request.images && m_imagesListener)
        m_request.images->removeListener(m_imagesListener);
    if (m_heavyPathsListener)
        render::HeavyPathJobs::shared().removeListener(m_heavyPathsListener);
    m_heavyPathsListener = 0;
    if (m_request.document && m_documentListener)
        m_request.document->removeListener(m_documentListener);
    m_slideListener = m_imagesListener = 0;
    m_documentListener = 0;
    m_ticker.reset();
    // It holds references to the request's controller, painter and pictures, so it must not
    // outlive the binding.
    dropActivePainter();
    // The listeners are gone by now, so what the controller reports on losing focus sets off no
    // repaint here.
    if (m_input && !m_request.controller->disposed())
        m_input->focusLost();
    // Made from *m_input, so it goes first.
    m_qtInput.reset();
    m_input.reset();
}

void SlideEditorArea::applyConfig()
{
    EditorController& c = *m_request.controller;
    const EditorAreaConfig& config = m_request.config;
    c.applyProfile(config.profile.value_or(InputProfile::macOS()));
    c.keyBindings = config.bindings;
    c.clipboard = config.clipboard;
    c.onContextMenu = config.contextMenu;
    c.onActivate = config.activation;
    c.onStepSlide = config.slideStep;
    c.onProblem = config.rejected;
    // Changed on a copy of the present options, so that the others stay as they are.
    if (c.viewOptions().value().rulerUnit != config.rulerUnit) {
        EditorViewOptions options = c.viewOptions().value();
        options.rulerUnit = config.rulerUnit;
        c.setViewOptions(options);
    }
    // Both painters copy the style when made, and one refers to the present backdrop, so a new
    // config or binding needs new ones.
    m_backgroundPainter = std::make_unique<EditorBackgroundPainter>(c, *m_backdrop, config.style);
    m_overlayPainter = std::make_unique<EditorOverlayPainter>(c, config.style);
    invalidateLayers();
}

void SlideEditorArea::setRequest(EditorAreaRequest request)
{
    // The wiring of bind hangs on these three, so a change of one takes the whole binding apart.
    // bind applies the new config itself, hence the early return.
    if (request.document != m_request.document || request.controller != m_request.controller
        || request.pictures != m_request.pictures) {
        unbind();
        if (m_backdrop)
            m_backdrop->dispose();
        m_request = std::move(request);
        bind();
        return;
    }
    if (request.slide != m_request.slide) {
        if (m_request.slide && m_slideListener)
            m_request.slide->removeListener(m_slideListener);
        // The id belongs to the old source; left in place, unbind would hand it to the new one.
        m_slideListener = 0;
        m_request.slide = request.slide;
        if (m_request.slide) {
            m_slideListener =
                m_request.slide->addListener([this] { controller().setSlide(m_request.slide->value()); });
            controller().setSlide(m_request.slide->value());
        }
    }
    // This and the comparisons below need both requests, so they come before the move into
    // m_request.
    const bool imagesChanged = request.images != m_request.images;
    if (imagesChanged) {
        if (m_request.images && m_imagesListener)
            m_request.images->removeListener(m_imagesListener);
        m_imagesListener = 0;
        if (request.images)
            m_imagesListener = request.images->addListener([this] { onImages(); });
    }
    const bool painterChanged = request.painter != m_request.painter || request.layouter != m_request.layouter;
    // The placeholder prompts are drawn into the backdrop in the labels' language.
    const bool labelsChanged = request.config.labels != m_request.config.labels;
    m_request = std::move(request);
    // Recordings made with the old painter or images are out of date, and the active painter
    // refers to the old renderer.
    if (painterChanged || imagesChanged) {
        dropActivePainter();
        rebuildBackdrop();
    } else if (labelsChanged) {
        rebuildBackdrop();
        touchSemantics();
    }
    // Last, so that it reads the new config. Its invalidateLayers has the three layers repainted.
    applyConfig();
}

const EditorLabels& SlideEditorArea::labels() const
{
    return m_request.config.labels ? *m_request.config.labels : EditorLabels::neutral();
}

double SlideEditorArea::ratio() const
{
    const double r = devicePixelRatioF();
    return r > 0 ? r : 1;
}

void SlideEditorArea::dropActivePainter()
{
    if (!m_activePainter)
        return;
    // Added up here so that the totals of counters() do not drop when a new painter starts at
    // zero.
    m_previousActiveRecorded += m_activePainter->recorded();
    m_previousActiveReused += m_activePainter->reused();
    m_activePainter->release();
    m_activePainter.reset();
}

// --- Reactions ---------------------------------------------------------------------

void SlideEditorArea::rebuildBackdrop()
{
    if (!m_bound)
        return;
    EditorController& c = controller();
    const std::shared_ptr<const EditorScene> scene = c.scene();
    const std::optional<QString>& id = c.slideId().value();
    std::shared_ptr<const render::DrawList> slide;
    std::shared_ptr<const render::DrawList> editor;
    if (id && scene->container()) {
        // Active objects are left out, since the active layer draws them and they would show
        // twice.
        render::ExcludedIds excluding;
        for (const QString& active : c.activeIds().value())
            excluding.insert(active);
        try {
            slide = m_request.painter->renderSlide(scene->presentation(), *id, excluding);
        } catch (const std::logic_error&) {
            // A slide that cannot be rendered leaves the backdrop without lists instead of passing
            // the exception on to whoever raised the notice.
            slide = nullptr;
        }
        if (slide && m_request.layouter)
            editor = editorDrawList(*scene, labels(), *m_request.layouter, excluding);
    }
    // The scale is at least 1: zoom 0.25 at ratio 2 would give 0.5 and becomes 1, while zoom 1.5
    // gives 3.
    m_backdrop->setLists(slide, slide ? editor : nullptr, std::max(1.0, c.viewport().zoom * ratio()));
    scheduleRaster();
}

void SlideEditorArea::onRevision()
{
    // A change of the document is painted by onDocument, which knows what it touched.
    if (m_request.document->revision() != m_documentSeen)
        return;
    // The controller's revision moved without a new document revision, so the backdrop's lists
    // stay and the two upper layers follow.
    markDirty(active);
    markDirty(overlay);
}

// Only objects under a gesture changed: the backdrop stays, the active layer paints
// again where they were and where they are, and the marks only when more than
// their text changed (a frame, a geometry).
void SlideEditorArea::repaintActive(const model::DocumentEvent& event)
{
    // Objects that stay where they are repaint only where their ops changed.
    std::optional<QRectF> changed;
    // changedPart compares with the last paint, so it is asked when the layer holds one and is at
    // most partly out of date; a layer due for a whole repaint would gain nothing from it.
    const Layer& layer = m_layers[active];
    if (m_activePainter && layer.used && (!layer.dirty || layer.dirtyPart))
        changed = m_activePainter->changedPart();
    if (changed) {
        // An empty area means that no pixel changes, so nothing is marked.
        if (!changed->isEmpty())
            markDirty(active, changed->toAlignedRect());
    } else {
        // Where the objects will be, joined with where the last paint left them, so that the old
        // pixels are cleared too. A layer with no known extent is repainted over the whole area.
        QRect part = EditorActivePainter::coverage(controller()).toAlignedRect();
        if (const std::optional<QRect>& used = m_layers[active].used)
            part |= *used;
        else
            part = rect();
        markDirty(active, part);
    }
    bool textOnly = true;
    bool activeOnly = true;
    const QSet<QString>& activeIds = controller().activeIds().value();
    for (const model::EntityOp& op : event.change->ops()) {
        const auto before = event.before.find<model::ShapeObject>(op.id);
        const auto after = event.after.find<model::ShapeObject>(op.id);
        // Text only means that the old shape with the new text equals the new shape; an object
        // added, removed or of another type fails the test.
        if (!before || !after || !(*before->withText(after->text()) == *after))
            textOnly = false;
        if (!activeIds.contains(op.id))
            activeOnly = false;
    }
    if (textOnly)
        return;
    // A box grown by its text moves its own marks only (the frame and its handles lie
    // within its coverage, before and after); the rulers' band shows the selection's
    // extent, and a group's marks lie around its members.
    const std::optional<QRect>& used = m_layers[active].used;
    if (activeOnly && used && !controller().viewOptions().value().rulers)
        markDirty(overlay, EditorActivePainter::coverage(controller()).toAlignedRect() | *used);
    else
        markDirty(overlay);
}

void SlideEditorArea::onDocument(const model::DocumentEvent& event)
{
    // Set before the early return, or onRevision would go on waiting for a document change that
    // has already come.
    m_documentSeen = m_request.document->revision();
    // A save leaves what is shown as it was.
    if (event.kind == model::DocumentEventKind::saved)
        return;
    EditorController& c = controller();
    const QSet<QString>& active = c.activeIds().value();
    // The short path is for an applied change while objects are active; other kinds of event go on
    // to the full rebuild below.
    if (!active.isEmpty() && event.kind == model::DocumentEventKind::applied && event.change) {
        const std::optional<QString>& shown = c.slideId().value();
        // An op belongs to the gesture when it touches the shown slide itself, an active object, a
        // member of an active group or a group around an active object.
        const auto belongs = [&](const QString& id) {
            if (shown && id == *shown)
                return true;
            if (active.contains(id))
                return true;
            model::Ref<model::SlideObject> object = event.after.find<model::SlideObject>(id);
            const model::Presentation* revision = &event.after;
            if (!object) {
                // A deleted object is found in the old revision alone, which then has to answer
                // for its groups too.
                object = event.before.find<model::SlideObject>(id);
                revision = &event.before;
            }
            if (!object)
                return false;
            for (const QString& group : revision->groupChainIdsOf(id))
                if (active.contains(group))
                    return true;
            if (object->type() == model::ObjectType::group) {
                for (const QString& activeId : active)
                    if (revision->groupChainIdsOf(activeId).contains(id))
                        return true;
            }
            return false;
        };
        bool keep = true;
        for (const model::EntityOp& op : event.change->ops())
            if (!belongs(op.id)) {
                // One op outside the gesture is enough: its object may be part of the backdrop,
                // which then has to be rebuilt.
                keep = false;
                break;
            }
        if (keep) {
            repaintActive(event);
            return;
        }
    }
    rebuildBackdrop();
    markDirty(LayerIndex::active);
    markDirty(overlay);
}

void SlideEditorArea::onImages()
{
    if (!*m_alive || !m_bound)
        return;
    // Pictures recorded before this notice may show an image as it was, so the active objects are
    // recorded anew.
    dropActivePainter();
    rebuildBackdrop();
    invalidateLayers();
}

void SlideEditorArea::onHeavyPaths()
{
    if (!*m_alive || !m_bound)
        return;
    // The active objects' pictures may lack the paths that have come, so they are recorded again.
    dropActivePainter();
    // A raster with every heavy path in it stays: what came is another view's.
    if (m_backdrop->raster().isNull() || m_backdrop->rasterLeftOut() > 0) {
        // A raster that left paths out is given up, and a new one is asked for after the next
        // frame.
        m_backdrop->dropRaster();
        scheduleRaster();
    }
    invalidateLayers();
}

void SlideEditorArea::onCamera()
{
    const CameraPose pose = controller().camera().pose();
    // A new pose means movement: the raster no longer fits, and none is asked for here until the
    // same pose is reported twice.
    if (pose != m_lastPose) {
        m_lastPose = pose;
        m_backdrop->dropRaster();
        return;
    }
    // The same pose again: the camera has settled.
    scheduleRaster();
    // Bumped at rest and not on the way, so that a pan or zoom does not have the nodes built for
    // each step.
    m_semanticsRevision.set(m_semanticsRevision.value() + 1);
}

void SlideEditorArea::touchSemantics()
{
    // During a gesture the notices would come with each move. The notice of its end, with no
    // active ids left, bumps the revision.
    if (controller().activeIds().value().isEmpty())
        m_semanticsRevision.set(m_semanticsRevision.value() + 1);
}

void SlideEditorArea::scheduleRaster()
{
    if (m_rasterScheduled || !m_bound)
        return;
    // Further requests fold into the one that waits, so at most one callback is pending.
    m_rasterScheduled = true;
    const CameraPose pose = controller().camera().pose();
    m_scheduledPose = pose;
    // The clock may run the callback after the area is gone, so the callback looks at this flag
    // before it touches a member.
    std::weak_ptr<bool> alive = m_alive;
    m_frames.addPostFrameCallback([this, alive, pose] {
        const auto held = alive.lock();
        if (!held || !*held)
            return;
        // Cleared before the checks, so that after a raster given up for a moving camera another
        // can be asked for.
        m_rasterScheduled = false;
        if (!m_bound || controller().camera().pose() != pose || controller().animator().running())
            return;
        if (m_backdrop->rasterise(controller().viewport(), m_lastSize, ratio(), m_request.config.style))
            m_counts.rasterisations = m_backdrop->rasterisations();
    });
    // The callback needs a frame even when nothing has to be painted.
    m_frames.requestFrame();
}

// The raster asked for after this frame, made now when the camera still rests where
// it was asked for, so that the layer copies it: painting the pictures onto the layer
// and into the raster after the frame would draw the slide twice, and paint the area
// in two frames, for one edit.
void SlideEditorArea::rasteriseBeforePaint()
{
    // The size is compared too: until resizeEvent has run, m_lastSize is the old one and the
    // raster would not fit the layer.
    if (!m_rasterScheduled || !m_bound || controller().camera().pose() != m_scheduledPose
        || controller().animator().running() || m_lastSize != QSizeF(size()))
        return;
    // Keeps the backdrop's notice from marking the background dirty, which would ask for another
    // frame. m_rasterScheduled stays set, so the waiting callback still runs.
    m_rasterisingBeforePaint = true;
    (void)m_backdrop->rasterise(controller().viewport(), m_lastSize, ratio(), m_request.config.style);
    m_rasterisingBeforePaint = false;
}

// --- Semantics -----------------------------------------------------------------------

const std::vector<EditorSemanticsNode>& SlideEditorArea::semanticsNodes()
{
    // Built on demand: several bumps between two queries cost one build, and a query without a
    // bump returns the kept nodes.
    if (m_bound && m_nodesRevision != m_semanticsRevision.value()) {
        // Noted before the accessibility event goes out, so that a client that asks for the nodes
        // in answer to it starts neither a second build nor a second event.
        m_nodesRevision = m_semanticsRevision.value();
        m_nodes = EditorSemantics::nodes(controller(), labels(), layoutDirection());
        ++m_counts.semanticsBuilds;
        if (QAccessible::isActive()) {
            QAccessibleEvent reorder(this, QAccessible::ObjectReorder);
            QAccessible::updateAccessibility(&reorder);
        }
    }
    return m_nodes;
}

QString SlideEditorArea::canvasLabel()
{
    return m_bound ? EditorSemantics::canvasLabel(controller(), labels()) : QString();
}

// --- Painting --------------------------------------------------------------------------

EditorAreaCounters SlideEditorArea::counters() const
{
    EditorAreaCounters counts = m_counts;
    // The totals of dropped painters plus the present one's: 5 recorded before a drop and 2 since
    // make 7.
    counts.activeRecorded = m_previousActiveRecorded + (m_activePainter ? m_activePainter->recorded() : 0);
    counts.activeReused = m_previousActiveReused + (m_activePainter ? m_activePainter->reused() : 0);
    counts.slideRecorded = m_backdrop ? m_backdrop->recordings() : 0;
    counts.rasterisations = m_backdrop ? m_backdrop->rasterisations() : 0;
    counts.slideDrawn = m_backdrop ? m_backdrop->picturePaints() : 0;
    return counts;
}

void SlideEditorArea::markDirty(LayerIndex layer)
{
    m_layers[layer].dirty = true;
    // Dirty without a part means the whole layer, which takes in a part marked earlier.
    m_layers[layer].dirtyPart.reset();
    update();
}

void SlideEditorArea::markDirty(LayerIndex layer, const QRect& part)
{
    Layer& l = m_layers[layer];
    const QRect shown = part & rect();
    if (shown.isEmpty())
        return;
    // A clean layer takes the part, a partly dirty one the rectangle around both, and a wholly
    // dirty one stays so. Parts at x 0 to 10 and 40 to 50 become one from 0 to 50.
    if (!l.dirty)
        l.dirtyPart = shown;
    else if (l.dirtyPart)
        l.dirtyPart = *l.dirtyPart | shown;
    l.dirty = true;
    update(shown);
}

void SlideEditorArea::invalidateLayers()
{
    for (Layer& layer : m_layers) {
        layer.dirty = true;
        layer.dirtyPart.reset();
    }
    update();
}

void SlideEditorArea::paintLayer(LayerIndex layer, QPainter& painter, QSizeF size)
{
    switch (layer) {
    case background:
        ++m_counts.backgroundPaints;
        m_backgroundPainter->paint(painter, size);
        break;
    case active:
        ++m_counts.activePaints;
        // Made when needed, since dropActivePainter leaves none behind.
        if (!m_activePainter)
            m_activePainter =
                std::make_unique<EditorActivePainter>(controller(), *m_request.painter, *m_request.pictures);
        m_activePainter->paint(painter, size);
        break;
    case overlay:
        ++m_counts.overlayPaints;
        m_overlayPainter->paint(painter, size);
        break;
    case layerCount:
        break;
    }
}

void SlideEditorArea::sizeLayers(QSizeF size)
{
    const double r = ratio();
    // Rounded up so that the last partial pixel is covered: 801 at ratio 1.5 gives 1202.
    const QSize pixels(int(std::ceil(size.width() * r)), int(std::ceil(size.height() * r)));
    for (Layer& layer : m_layers) {
        // An image that could not be allocated has size 0 by 0, so it differs from the wanted size
        // and is tried again at the next call.
        if (layer.image.size() != pixels || layer.image.devicePixelRatio() != r) {
            layer.image = pixels.isEmpty() ? QImage() : QImage(pixels, QImage::Format_ARGB32_Premultiplied);
            layer.image.setDevicePixelRatio(r);
            layer.dirty = true;
            layer.dirtyPart.reset();
            // A new image holds undefined pixels. With used and dirtyPart unset, refreshLayers
            // clears it whole.
            layer.used.reset();
        }
    }
}

void SlideEditorArea::reserveLayers(QSize size)
{
    if (!m_bound)
        return;
    sizeLayers(QSizeF(size));
    for (Layer& layer : m_layers) {
        // The layers stay dirty, so refreshLayers still draws them at the next paint.
        if (!layer.image.isNull() && layer.dirty)
            layer.image.fill(Qt::transparent);
    }
}

void SlideEditorArea::refreshLayers()
{
    if (!m_bound)
        return;
    const QSizeF size = this->size();
    sizeLayers(size);
    // The background is the first layer painted, so its raster has to be there before the loop
    // starts.
    if (m_layers[background].dirty)
        rasteriseBeforePaint();
    for (int i = 0; i < layerCount; ++i) {
        Layer& layer = m_layers[i];
        // A layer without an image (none could be allocated) paints straight onto the
        // widget at every paint.
        if (!layer.dirty || layer.image.isNull())
            continue;
        QPainter painter(&layer.image);
        // A copy, since dirtyPart is reset below before used is worked out from it.
        const std::optional<QRect> part = layer.dirtyPart;
        if (i == active && layer.used && !part) {
            // Objects under a drag cover a small part of the area: clear only what the
            // last frame painted.
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.fillRect(*layer.used, Qt::transparent);
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        } else if (part) {
            // The clip holds for paintLayer as well, so pixels outside the part keep what earlier
            // paints left there.
            painter.setClipRect(*layer.dirtyPart);
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.fillRect(*layer.dirtyPart, Qt::transparent);
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        } else {
            layer.image.fill(Qt::transparent);
        }
        if (i == active) {
            // The extent cleared for this paint, measured in view pixels: the part, what the last
            // paint used, or the whole area.
            const QRect repainted = part ? *part : layer.used ? *layer.used : QRect(QPoint(0, 0), size.toSize());
            m_counts.activeLastRepaint = int64_t(repainted.width()) * repainted.height();
        }
        paintLayer(LayerIndex(i), painter, size);
        layer.dirty = false;
        layer.dirtyPart.reset();
        if (i == active && m_activePainter) {
            // The extent that the next whole paint clears and paintEvent copies, cut to the area.
            const QRect drawn = m_activePainter->lastBounds().toAlignedRect() & QRect(QPoint(0, 0), size.toSize());
            // Painted under a clip, the layer still holds what the last paints left outside it.
            layer.used = part && layer.used ? *layer.used | drawn : drawn;
        }
    }
}

QImage SlideEditorArea::grabLayers(double ratio)
{
    QImage image(QSize(int(std::ceil(width() * ratio)), int(std::ceil(height() * ratio))),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    if (!m_bound || image.isNull())
        return image;
    QPainter painter(&image);
    // Painted straight at the wanted ratio and not copied from the cached layers, whose images
    // stay as they are. These paints count in counters() too.
    for (int i = 0; i < layerCount; ++i)
        paintLayer(LayerIndex(i), painter, size());
    return image;
}

void SlideEditorArea::paintEvent(QPaintEvent*)
{
    QElapsedTimer timer;
    timer.start();
    QPainter painter(this);
    if (!m_bound) {
        painter.fillRect(rect(), QColor::fromRgba(m_request.config.style.areaBackground));
        return;
    }
    refreshLayers();
    for (int i = 0; i < layerCount; ++i) {
        const Layer& layer = m_layers[i];
        if (layer.image.isNull()) {
            paintLayer(LayerIndex(i), painter, size());
        } else if (i == background) {
            // Opaque: copied, not blended.
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            ox::drawImageInBands(painter, QRectF(QPointF(0, 0), layer.image.deviceIndependentSize()), layer.image,
                                 layer.image.rect());
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        } else if (layer.used) {
            // Just the stretch with objects in it is blended. The target is in view pixels and the
            // source in image pixels: a left edge of 100 at ratio 2 is read from 200.
            if (!layer.used->isEmpty())
                ox::drawImageInBands(painter, QRectF(*layer.used), layer.image,
                                     QRectF(QPointF(layer.used->topLeft()) * layer.image.devicePixelRatio(),
                                            QSizeF(layer.used->size()) * layer.image.devicePixelRatio()));
        } else {
            // Blended over the slide: in bands, so that the blend is not handed
            // to Qt's pool and waited for (ox_kit/base/banded_paint.h).
            ox::drawImageInBands(painter, QRectF(QPointF(0, 0), layer.image.deviceIndependentSize()), layer.image,
                                 layer.image.rect());
        }
    }
    // Ended before the timer is read, so that the time includes what the painter still has to
    // finish.
    painter.end();
    ++m_counts.framesPainted;
    m_frameMs.push_back(double(timer.nsecsElapsed()) / 1e6);
}

void SlideEditorArea::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const QSizeF size = event->size();
    if (size == m_lastSize || !m_bound)
        return;
    m_lastSize = size;
    // The raster was made for the old size. The new one is asked for once the controller knows the
    // size, since rasterise reads its viewport.
    m_backdrop->dropRaster();
    controller().setViewSize(size.width(), size.height());
    scheduleRaster();
    invalidateLayers();
}

bool SlideEditorArea::event(QEvent* event)
{
    // The platform's or the window's reduce-motion setting changed, or the area moved
    // under another window: flings follow it from now on.
    if ((event->type() == ox::ContextChangedEvent::eventType() || event->type() == QEvent::ParentChange) && m_bound)
        controller().animator().setReduceMotion(ux::reduceMotionOf(this));
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
        // Focus is taken before the press is delivered, so that what the press starts finds the
        // area focused.
        if (!hasFocus())
            setFocus(Qt::MouseFocusReason);
        break;
    default:
        break;
    }
    // An event that the input takes ends here, and QWidget's handlers do not see it; the rest go
    // on to QWidget::event, which calls the likes of paintEvent and resizeEvent.
    if (m_qtInput && m_qtInput->deliver(event)) {
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

} // namespace pellavo::engine
