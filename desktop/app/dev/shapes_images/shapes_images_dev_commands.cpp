/*
 * Runs shape and picture actions on the active tab and reports what they left behind. The handlers
 * that act are short bodies passed to withActions, which finds the tab, runs the body, lets the
 * view catch up and then reads shapesState. A body reports nothing itself, so an action that had
 * no effect shows only as an unchanged state. insertIcon is the one body that may finish later,
 * because it first waits for the icon set to load.
 */
#include "desktop/app/dev/shapes_images/shapes_images_dev_commands.h"

#include "core/icons/slide_icons.h"
#include "core/shapes_images/image_adjust_formatter.h"
#include "desktop/app/tab_editor.h"
#include "desktop/features/properties/object_actions.h"
#include "engine/editor/editor_controller.h"
#include "engine/editor/editor_tool.h"
#include "engine/editor/scene/editor_scene.h"
#include "engine/editor/shape_tools/shape_edit_marks.h"
#include "engine/editor/tools/adjust_handle_drag.h"
#include "engine/text_edit/slide_text_editing.h"
#include "model/geometry/path_points.h"
#include "model/objects/image_object.h"
#include "model/objects/shape_object.h"
#include "model/shapes/shape_geometry.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace pellavo::desktop {

using namespace pellavo::model;

namespace {

DevJson slidePoint(Vec2 emu)
{
    return DevJson::array({emuToPoints(emu.x), emuToPoints(emu.y)});
}

DevJson orNull(const std::optional<double>& v)
{
    return v ? DevJson(*v) : DevJson(nullptr);
}

// The unlocked pictures of the selection, groups expanded, share these values.
DevJson imageState(const core::ImageAdjustState& s)
{
    // A null mask has two meanings here: the pictures have none, or their masks differ.
    return {{"brilho", orNull(s.brightness)},
            {"contraste", orNull(s.contrast)},
            {"cinza", s.grayscale ? DevJson(*s.grayscale) : DevJson(nullptr)},
            {"mascara", s.mask && !s.mixedMask ? DevJson(s.mask->toStdString()) : DevJson(nullptr)}};
}

} // namespace

ShapesImagesDevCommands::ShapesImagesDevCommands(Services services, QObject* parent)
    : QObject(parent), m_tabs(std::move(services), this)
{
}

bool ShapesImagesDevCommands::registerInto(DevRegistry& registry)
{
    return registerMethods(registry, this, {
        {"formasAvancadas", &ShapesImagesDevCommands::advancedShapes},
        {"formaLivre", &ShapesImagesDevCommands::freeform},
        {"editarPontos", &ShapesImagesDevCommands::editPoints},
        {"inserirIcone", &ShapesImagesDevCommands::insertIcon},
        {"ajustarImagem", &ShapesImagesDevCommands::adjustImage},
        {"script", &ShapesImagesDevCommands::script},
    });
}

DevJson ShapesImagesDevCommands::geometry(const ShapeGeometry* geometry)
{
    if (!geometry)
        return nullptr;
    switch (geometry->kind()) {
    case ShapeGeometry::Kind::preset: {
        const auto& preset = geometry->as<PresetGeometry>();
        // Starts as an empty object so that a preset without adjustments answers {} and not null.
        DevJson adjusts = DevJson::object();
        for (const auto& [name, value] : preset.adjusts)
            adjusts[name.toStdString()] = value;
        return {{"catalogo", preset.name.toStdString()}, {"ajustes", adjusts}};
    }
    case ShapeGeometry::Kind::path: {
        const auto& path = geometry->as<PathGeometry>();
        // "livre" is the number of points in the drawn path, not the path itself.
        return {{"livre", PathPoints::fromPath(path.path).size()}, {"fechada", path.path.isClosed()}};
    }
    case ShapeGeometry::Kind::ooxml: return "OoxmlGeometry";
    case ShapeGeometry::Kind::odf: return "OdfGeometry";
    }
    return nullptr;
}

// Reads the state without changing it. Details of one object need exactly one selected id that the
// scene knows; with none or several selected, "tipo", "nome" and "caixaPt" are null and "alcasPt"
// is empty.
DevJson ShapesImagesDevCommands::shapesState(ObjectActions& actions)
{
    engine::EditorController& controller = actions.controller();
    const engine::EditorToolSpec tool = controller.toolSpec().value();
    const QStringList& selected = controller.selection().value().ids;
    const auto scene = controller.scene();
    const auto single = selected.size() == 1 && scene ? scene->objectFor(selected.front()) : nullptr;
    const SlideObject* object = single ? single->object().get() : nullptr;

    DevJson out;
    out["ferramenta"] = engine::editorToolKindName(tool.kind).toStdString();
    DevJson ids = DevJson::array();
    for (const QString& id : selected)
        ids.push_back(id.toStdString());
    out["selecao"] = ids;
    out["tipo"] = object ? DevJson(objectTypeName(object->type()).toStdString()) : DevJson(nullptr);
    out["nome"] = object ? DevJson(object->base().name.toStdString()) : DevJson(nullptr);
    // "geometria" belongs to shapes and "mascara" to pictures. For any other object, or no single
    // one, the key is left out and not set to null, so a reader must test for its presence.
    if (const auto* shape = object ? entityCast<ShapeObject>(single->object()).get() : nullptr)
        out["geometria"] = geometry(shape->geometry().get());
    if (const auto* picture = object ? entityCast<ImageObject>(single->object()).get() : nullptr)
        out["mascara"] = geometry(picture->geometry().get());
    // The formatter picks its own targets from the controller, apart from the single-object test
    // above, so "imagem" can be present when several pictures are selected.
    core::ImageAdjustFormatter pictures(controller);
    if (!pictures.targets().empty())
        out["imagem"] = imageState(pictures.state());

    DevJson box = nullptr;
    if (single) {
        if (const auto frame = actions.formatter().state().frame) {
            // Rounds to a whole EMU before converting, which keeps fractions left by dragging or
            // scaling out of the answer: at 12700 EMU to the point, 12700.4 reads as 1 point.
            const auto whole = [](double emu) { return emuToPoints(std::round(emu)); };
            box = DevJson::array({whole(frame->x), whole(frame->y), whole(frame->width), whole(frame->height)});
        }
    }
    out["caixaPt"] = box;
    DevJson handles = DevJson::array();
    // Handle hits are in screen coordinates and depend on zoom and scroll. They go back through
    // the viewport to slide coordinates, so the answer uses the same points as "caixaPt".
    if (single)
        for (const engine::AdjustHandleHit& hit : controller.adjustHandles())
            handles.push_back(slidePoint(controller.viewport().toSlide(hit.screen)));
    out["alcasPt"] = handles;
    DevJson points = DevJson::array();
    int rubberBand = 0;
    if (const auto& marks = controller.overlay().editMarks()) {
        for (const Vec2& p : marks->vertices)
            points.push_back(slidePoint(p));
        // The outline's length is reported only while the freeform tool is chosen; marks shown
        // under another tool leave "linhaLivre" at 0.
        if (tool.kind == engine::EditorToolKind::freeform)
            rubberBand = int(marks->outline.size());
    }
    out["pontosPt"] = points;
    out["linhaLivre"] = rubberBand;
    const std::optional<int> shift = engine::SlideTextEditing::of(controller).format().value().run.baseline;
    out["textoDeslocado"] = shift ? DevJson(*shift) : DevJson(nullptr);
    out["desfazer"] = undoNameOf(controller);
    return out;
}

// The body starts at once, and its future must complete before the frames are counted, so a slow
// body cannot be answered with the state from before it acted.
model::Future<DevJson> ShapesImagesDevCommands::withActions(const DevParams& p, const Body& body)
{
    TabEditor* tab = m_tabs.activeTab();
    ObjectActions* actions = tab ? tab->objectActions() : nullptr;
    if (!actions)
        return model::Future<DevJson>::ready(DevTabAccess::noActiveTab());
    // The tab can close while the body or the frames are pending. The weak pointer notices that,
    // and the raw actions pointer is only compared until the tab is known to hold it still.
    QPointer<TabEditor> found = tab;
    return body(*actions, p)
        .then(this, [this] { return m_tabs.waitFrames(3); })
        .then(this, [found, actions] {
            // The tab the call began on answers, even when another became active.
            if (!found || found->objectActions() != actions)
                return DevTabAccess::noActiveTab();
            return shapesState(*actions);
        });
}

model::Future<DevJson> ShapesImagesDevCommands::advancedShapes(const DevParams& p)
{
    // An empty body: the command only reads the state, yet still waits the frames, so changes made
    // just before it have time to show.
    return withActions(p, [](ObjectActions&, const DevParams&) { return model::Future<void>::ready(); });
}

model::Future<DevJson> ShapesImagesDevCommands::freeform(const DevParams& p)
{
    return withActions(p, [](ObjectActions& actions, const DevParams& q) {
        actions.startFreeform(devFlag(q, "curva"));
        return model::Future<void>::ready();
    });
}

model::Future<DevJson> ShapesImagesDevCommands::editPoints(const DevParams& p)
{
    return withActions(p, [](ObjectActions& actions, const DevParams&) {
        (void)actions.editPoints();
        return model::Future<void>::ready();
    });
}

// Polls the load without blocking the event loop, which must keep running for frames and timers. A
// load that takes 25 ms is looked at after about 0, 10, 20 and 30 ms. A load that failed counts as
// ready too; its exception comes out later, at get().
model::Future<void> ShapesImagesDevCommands::iconsLoaded()
{
    const core::SlideIcons::Loaded loaded = core::SlideIcons::load();
    if (loaded.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
        return model::Future<void>::ready();
    model::Promise<void> done;
    QTimer::singleShot(10, this, [this, done]() mutable {
        // Each round completes its own promise only when the next round's future is done, so the
        // first caller's future completes last, once the set is ready.
        iconsLoaded().whenDone(this, [done](const model::Future<void>&) mutable { done.complete(); });
    });
    return done.future();
}

model::Future<DevJson> ShapesImagesDevCommands::insertIcon(const DevParams& p)
{
    return withActions(p, [this](ObjectActions& actions, const DevParams& q) {
        const QString name = devParam(q, "nome").value_or(QStringLiteral("star"));
        // Loading may outlast the tab, so the tab is held weakly and checked again before the icon
        // goes in.
        QPointer<TabEditor> tab = m_tabs.activeTab();
        ObjectActions* found = &actions;
        return iconsLoaded().then(this, [tab, found, name] {
            if (!tab || tab->objectActions() != found)
                return;
            // A set that failed to load holds no icon; nothing is inserted then.
            std::shared_ptr<const core::SlideIcons> icons;
            try {
                icons = core::SlideIcons::load().get();
            } catch (const std::exception&) {
                return;
            }
            if (const auto icon = icons ? icons->byName(name) : nullptr)
                (void)found->controller().insertIcon(icon->name(), icon->path());
        });
    });
}

model::Future<DevJson> ShapesImagesDevCommands::adjustImage(const DevParams& p)
{
    // A parameter that is absent leaves its value alone. Brightness and contrast are held to -1 to
    // 1, so "brilho" 1.5 sets 1. For "cinza" only "1" turns greyscale on; any other text turns it
    // off.
    return withActions(p, [](ObjectActions& actions, const DevParams& q) {
        core::ImageAdjustFormatter pictures(actions.controller());
        // Each parameter is its own step; a number that does not parse stops the
        // command with the steps before it applied.
        if (const auto brightness = devNumber(q, "brilho"))
            (void)pictures.setBrightness(std::clamp(*brightness, -1.0, 1.0));
        if (const auto contrast = devNumber(q, "contraste"))
            (void)pictures.setContrast(std::clamp(*contrast, -1.0, 1.0));
        if (const auto gray = devParam(q, "cinza"))
            (void)pictures.setGrayscale(*gray == QStringLiteral("1"));
        if (const auto mask = devParam(q, "forma"))
            (void)pictures.setMask(*mask);
        return model::Future<void>::ready();
    });
}

model::Future<DevJson> ShapesImagesDevCommands::script(const DevParams& p)
{
    // Only "sub" lowers the text; another value, or no "tipo" at all, raises it.
    return withActions(p, [](ObjectActions& actions, const DevParams& q) {
        actions.toggleBaseline(devParam(q, "tipo") == QStringLiteral("sub") ? ObjectActions::kSubscript
                                                                            : ObjectActions::kSuperscript);
        return model::Future<void>::ready();
    });
}

} // namespace pellavo::desktop
