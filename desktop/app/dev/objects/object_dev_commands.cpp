/*
 * Drives the object commands of the active tab the way the interface does: formatting, inserting,
 * dropping, pasting, cropping and routed shortcuts. Commands look up the tab's ObjectActions anew,
 * answer noActiveTab() when something they need is absent, act, and then usually hand over to
 * settled(), which waits three frames and adds objectState(). Reading the objects and listing the
 * context menu change nothing and answer at once. A DevError thrown on a bad parameter leaves the
 * command before settled(), so no state is answered, and steps already carried out stay in place.
 */
#include "desktop/app/dev/objects/object_dev_commands.h"

#include "desktop/shared/app_command.h"
#include "desktop/app/editing_routes.h"
#include "desktop/app/pellavo_window.h"
#include "desktop/app/tab_editor.h"
#include "desktop/app/workspace_view.h"
#include "desktop/features/canvas_area/object_context_menu.h"
#include "desktop/features/properties/object_actions.h"
#include "desktop/shared/desktop_adapters.h"
#include "engine/editor/editor_controller.h"
#include "engine/editor/editor_tool.h"
#include "engine/editor/scene/editor_scene.h"
#include "engine/editor/view/slide_editor_area.h"
#include "engine/text_edit/slide_text_edit_area.h"
#include "model/style/dash.h"
#include "model/style/fill.h"
#include "model/style/outer_shadow.h"
#include "model/style/stroke_props.h"
#include "ox_kit/theme/ox_theme.h"
#include "ux_kit/drop/ux_drop_zone.h"

#include <QFile>
#include <QPointer>

#include <algorithm>

namespace pellavo::desktop {

using namespace pellavo::model;

namespace {

// "FillKind.solid" -> "solid".
QString bareName(const QString& text)
{
    // Without a dot lastIndexOf() gives -1, so the text is taken from position 0 and comes back
    // whole.
    return text.mid(text.lastIndexOf(u'.') + 1);
}

DevJson pointsOrNull(const std::optional<int64_t>& emu)
{
    return emu ? DevJson(emuToPoints(double(*emu))) : DevJson(nullptr);
}

DevJson colorOrNull(const Ref<FixedColor>& color)
{
    return color ? DevJson(hexColorText(color->rgb).toStdString()) : DevJson(nullptr);
}

// `write` is only called when there is a value. This keeps null apart from a real false or 0 in
// the reply: "contorno" is false when the line is off and null when the formatter has no single
// answer.
template <class T, class F>
DevJson orNull(const std::optional<T>& value, F write)
{
    return value ? DevJson(write(*value)) : DevJson(nullptr);
}

DevJson idList(const QStringList& ids)
{
    DevJson out = DevJson::array();
    for (const QString& id : ids)
        out.push_back(id.toStdString());
    return out;
}

// "nothing" is also the answer for an outcome outside the cases listed.
QString pasteOutcomeName(engine::PasteOutcome outcome)
{
    switch (outcome) {
    case engine::PasteOutcome::objects: return QStringLiteral("objects");
    case engine::PasteOutcome::text: return QStringLiteral("text");
    case engine::PasteOutcome::image: return QStringLiteral("image");
    case engine::PasteOutcome::rejected: return QStringLiteral("rejected");
    case engine::PasteOutcome::nothing: break;
    }
    return QStringLiteral("nothing");
}

// The stroke fields one formatting step sets; the formatter keeps the others.
Ref<StrokeProps> strokeWith(const std::function<void(StrokeProps&)>& set)
{
    auto stroke = std::make_shared<StrokeProps>();
    set(*stroke);
    return stroke;
}

} // namespace

ObjectDevCommands::ObjectDevCommands(Services services, QObject* parent)
    : QObject(parent), m_tabs(std::move(services), this)
{
}

bool ObjectDevCommands::registerInto(DevRegistry& registry)
{
    return devRegisterTable(registry, this, {
        {"objetos", &ObjectDevCommands::objects},
        {"formatar", &ObjectDevCommands::format},
        {"inserirObjeto", &ObjectDevCommands::insertObject},
        {"soltarImagem", &ObjectDevCommands::dropImage},
        {"colarImagem", &ObjectDevCommands::pasteImage},
        {"menuContexto", &ObjectDevCommands::contextMenu},
        {"recortar", &ObjectDevCommands::crop},
        {"objetoComando", &ObjectDevCommands::objectCommand},
    });
}

// Joins three sources: the controller for selection, tool and history, the formatter for the
// shared look of the objects, and the actions for the session's values. "selecao" is the selection
// itself, while "alvos" holds the ids the formatter's state was built for.
DevJson ObjectDevCommands::objectState(ObjectActions& actions)
{
    engine::EditorController& controller = actions.controller();
    const core::ObjectFormatState s = actions.formatter().state();
    const QStringList& selected = controller.selection().value().ids;

    DevJson types = DevJson::array();
    if (const auto scene = controller.scene()) {
        QStringList seen;
        for (const QString& id : selected) {
            // Selected ids without an object in the scene are passed over, and without a scene the
            // list stays empty. Each type is named once, in order of first appearance: a picture,
            // a shape and another picture give two entries.
            const auto object = scene->objectFor(id);
            if (!object)
                continue;
            const QString name = objectTypeName(object->object()->type());
            if (!seen.contains(name)) {
                seen << name;
                types.push_back(name.toStdString());
            }
        }
    }

    DevJson gradient = nullptr;
    if (s.gradient) {
        gradient = {{"tipo", gradientKindName(s.gradient->gradientKind).toStdString()},
                    {"angulo", s.gradient->angle},
                    {"pontos", s.gradient->stops.size()}};
    }
    DevJson crop = nullptr;
    // A crop rectangle is only reported when exactly one object is selected; otherwise "recorte"
    // is null.
    if (s.crop && selected.size() == 1)
        crop = DevJson::array({s.crop->left, s.crop->top, s.crop->width, s.crop->height});

    DevJson out;
    out["selecao"] = idList(selected);
    out["alvos"] = idList(s.ids);
    out["tipos"] = types;
    out["preenchimento"] = orNull(s.fillKind, [](core::FillKind k) { return bareName(core::toString(k)).toStdString(); });
    out["corPreenchimento"] = colorOrNull(s.fillColor);
    out["gradiente"] = gradient;
    out["contorno"] = orNull(s.lineOn, [](bool on) { return on; });
    out["corContorno"] = colorOrNull(s.strokeColor);
    out["espessuraPt"] = pointsOrNull(s.strokeWidth);
    out["traco"] = orNull(s.dash, [](DashPreset d) { return dashPresetName(d).toStdString(); });
    out["sombra"] = orNull(s.shadowOn, [](bool on) { return on; });
    out["opacidade"] = orNull(s.opacity, [](double v) { return v; });
    // Null has two causes here: the objects cannot be rounded, or there is no radius to report.
    out["raioPt"] = s.canRound ? pointsOrNull(s.cornerRadius) : DevJson(nullptr);
    out["forma"] = orNull(s.preset, [](const QString& name) { return name.toStdString(); });
    out["recorte"] = crop;
    // Tells whether the crop tool is active at this moment, whereas "recorte" is the crop the
    // selected object already has.
    out["recortando"] = controller.toolSpec().value().kind == engine::EditorToolKind::crop;
    out["desfazer"] = undoNameOf(controller);
    out["refazer"] = redoNameOf(controller);
    out["imagensNaSessao"] = actions.mediaAdded();
    out["painelDireito"] = actions.services().rightPanelVisible.value();
    return out;
}

// Flattens one level of the menu: a disabled item gets " (desligado)" after its label, a submenu
// shows its label and an arrow but not its own entries, and any other kind of entry is left out.
DevJson ObjectDevCommands::menuTexts(const std::vector<ux::UxMenuEntry>& entries)
{
    DevJson out = DevJson::array();
    for (const ux::UxMenuEntry& entry : entries) {
        if (const auto* item = std::get_if<ux::UxMenuItem>(&entry)) {
            out.push_back((item->enabled ? item->label : item->label + QStringLiteral(" (desligado)")).toStdString());
        } else if (const auto* submenu = std::get_if<ux::UxSubmenu>(&entry)) {
            out.push_back((submenu->label + QStringLiteral(" \u203A")).toStdString());
        }
    }
    return out;
}

// `actions` must belong to the tab that is active when this is called, since that tab is the one
// remembered for the check after the wait. The keys in `first` come from the command; update()
// overwrites, so a key that objectState() also writes would take the state's value.
model::Future<DevJson> ObjectDevCommands::settled(ObjectActions& actions, DevJson first)
{
    QPointer<TabEditor> tab = m_tabs.activeTab();
    ObjectActions* found = &actions;
    return m_tabs.waitFrames(3).then(this, [tab, found, first]() mutable {
        // The tab the call began on, even when another became active meanwhile.
        if (!tab || tab->objectActions() != found)
            return DevTabAccess::noActiveTab();
        first.update(objectState(*found));
        return first;
    });
}

model::Future<DevJson> ObjectDevCommands::objects(const DevParams&)
{
    ObjectActions* actions = m_tabs.activeActions();
    return model::Future<DevJson>::ready(actions ? objectState(*actions) : DevTabAccess::noActiveTab());
}

// Parameters that are absent leave their property alone. Since the steps run from top to bottom, a
// later one can replace an earlier one: "gradiente" takes the place of the plain fill, and
// "redefinir" resets after everything else in the same call.
model::Future<DevJson> ObjectDevCommands::format(const DevParams& p)
{
    ObjectActions* actions = m_tabs.activeActions();
    if (!actions)
        return model::Future<DevJson>::ready(DevTabAccess::noActiveTab());
    core::ObjectFormatter& formatter = actions->formatter();

    // Each parameter is its own step, in this order; a step that fails to parse
    // leaves the earlier ones applied.
    Ref<ColorValue> fillColor;
    // Text that is neither "nenhum" nor a readable colour is ignored, but "tema:" with an unknown
    // role throws from colorParam(). The colour read here is kept because the gradient step starts
    // from it.
    if (const auto fill = devParam(p, "preenchimento")) {
        if (*fill == QStringLiteral("nenhum")) {
            formatter.setFill(NoFill::instance());
        } else if ((fillColor = colorParam(*fill))) {
            formatter.setFill(ColorFill::make(fillColor));
        }
    }
    if (devFlag(p, "gradiente")) {
        // Starts from this call's fill colour and runs to white. With no fill colour, which
        // includes "nenhum" and unreadable text, it starts from the theme's accent1.
        const Ref<ColorValue> from = fillColor ? fillColor : Ref<ColorValue>(ThemeColor::make(ThemeColorRole::accent1));
        formatter.setFill(GradientFill::make(GradientKind::linear,
                                             {ColorStop{0.0, from}, ColorStop{1.0, FixedColor::make(0xFFFFFF, 1.0)}},
                                             90.0, 0.5, 0.5));
    }
    if (const auto line = devParam(p, "contorno")) {
        if (*line == QStringLiteral("nenhum")) {
            formatter.setStroke(strokeWith([](StrokeProps& s) { s.fill = NoFill::instance(); }));
        } else if (const Ref<ColorValue> color = colorParam(*line)) {
            formatter.setStroke(strokeWith([&color](StrokeProps& s) { s.fill = ColorFill::make(color); }));
        }
    }
    if (const auto width = devNumber(p, "espessura")) {
        // The formatter takes the width in EMU, so "2.25" points are set as 28575.
        const int64_t emu = pointsToWholeEmu(*width);
        formatter.setStroke(strokeWith([emu](StrokeProps& s) { s.width = emu; }));
    }
    if (const auto dash = devParam(p, "traco")) {
        // An unknown dash name ends the command here, so the shadow, opacity, radius, shape and
        // reset steps below do not run.
        const auto preset = dashPresetFromName(*dash);
        if (!preset)
            throw DevError(QString::fromLatin1(kNoEnumValue));
        formatter.setStroke(strokeWith([preset](StrokeProps& s) { s.dash = Dash(*preset); }));
    }
    if (const auto shadow = devParam(p, "sombra")) {
        // Only "1" gives a shadow; any other text, "0" and "true" alike, removes it. The shadow
        // always has these fixed values, as the command takes no parameters for them.
        if (*shadow == QStringLiteral("1")) {
            auto visible = std::make_shared<OuterShadow>();
            visible->visible = true;
            visible->color = FixedColor::make(0x000000, 0.4);
            visible->dx = 38100;
            visible->dy = 38100;
            visible->blur = 50800;
            formatter.setShadow(visible);
        } else {
            formatter.setShadow(OuterShadow::none());
        }
    }
    // Opacity is a fraction, not a percentage: "0.4" is kept, while "40" is limited to 1.0.
    if (const auto opacity = devNumber(p, "opacidade"))
        formatter.setOpacity(std::clamp(*opacity, 0.0, 1.0));
    // A negative radius becomes 0: "-2" converts to -25400 EMU and is raised to zero.
    if (const auto radius = devNumber(p, "raio"))
        formatter.setCornerRadius(std::max<int64_t>(0, pointsToWholeEmu(*radius)));
    if (const auto preset = devParam(p, "forma"))
        formatter.changeShape(*preset);
    if (devFlag(p, "redefinir"))
        formatter.resetAppearance();
    return settled(*actions);
}

// The three parameters are independent, so one call can insert a shape, a text box and a picture,
// in that order. The results of the inserts are dropped; the selection and undo name in the reply
// show what came of them.
model::Future<DevJson> ObjectDevCommands::insertObject(const DevParams& p)
{
    ObjectActions* actions = m_tabs.activeActions();
    if (!actions)
        return model::Future<DevJson>::ready(DevTabAccess::noActiveTab());
    if (const auto preset = devParam(p, "forma"))
        (void)actions->insertDefault(engine::EditorToolSpec::forGalleryShape(*preset));
    if (devFlag(p, "texto"))
        (void)actions->insertDefault({.kind = engine::EditorToolKind::textBox});
    // An unreadable file shows the interface's toast and inserts nothing.
    if (const auto path = devParam(p, "imagem"))
        (void)actions->insertImageFile(*path);
    return settled(*actions);
}

model::Future<DevJson> ObjectDevCommands::dropImage(const DevParams& p)
{
    TabEditor* tab = m_tabs.activeTab();
    PellavoWindow* window = m_tabs.window();
    ObjectActions* actions = tab ? tab->objectActions() : nullptr;
    if (!actions || !tab->area() || !window || !window->workspace())
        return model::Future<DevJson>::ready(DevTabAccess::noActiveTab());
    // The position is in canvas pixels, with 300 and 200 standing in for an absent "x" or "y".
    // Text that is not a number throws before anything is dropped.
    const double x = devNumber(p, "x").value_or(300);
    const double y = devNumber(p, "y").value_or(200);
    std::vector<ux::UxDroppedFile> files;
    // Paths are separated by ";" and empty parts are skipped, so "a.png;;b.png" gives two files.
    // Without a path nothing is dropped and the command only answers the state.
    for (const QString& path : devParam(p, "caminhos").value_or(QString()).split(u';', Qt::SkipEmptyParts))
        files.push_back({.path = path, .isDirectory = false});
    WorkspaceView& view = *window->workspace();
    QWidget& canvas = tab->area()->canvas();
    ux::UxDropZone* zone = view.dropZone();
    // Nothing lands before the canvas and the drop zone have a size.
    if (!files.empty() && zone && !canvas.rect().isEmpty() && !zone->rect().isEmpty()) {
        // The drop handler gets positions relative to the drop zone, so the canvas point goes
        // through global coordinates. If the canvas begins at (200, 80) inside the zone, the point
        // (300, 200) becomes (500, 280).
        const QPointF at = zone->mapFromGlobal(canvas.mapToGlobal(QPointF(x, y)));
        view.onDrop(files, at);
    }
    return settled(*actions);
}

// Optionally puts a picture file on the clipboard, then runs the normal paste and answers its
// outcome under "resultado" ahead of the object state.
model::Future<DevJson> ObjectDevCommands::pasteImage(const DevParams& p)
{
    ObjectActions* actions = m_tabs.activeActions();
    if (!actions)
        return model::Future<DevJson>::ready(DevTabAccess::noActiveTab());
    ObjectServices& services = actions->services();
    if (const auto path = devParam(p, "caminho")) {
        // The file is only loaded when the services use the in-memory clipboard. With another
        // clipboard "caminho" has no effect and the paste takes whatever that clipboard holds.
        if (auto* memory = dynamic_cast<MemoryClipboard*>(services.clipboard.get())) {
            const FileRead read = services.readFile(*path);
            if (!read.bytes) {
                // The failed read gives no reason, so the file is opened once more just to word
                // the error: if it opens, the file is reported as too large, otherwise the
                // system's own message is used.
                QFile file(*path);
                const QString reason = file.open(QIODevice::ReadOnly) ? QStringLiteral("grande demais")
                                                                      : file.errorString();
                throw DevError(QStringLiteral("colarImagem: ") + *path + QStringLiteral(": ") + reason);
            }
            // Marker and text are left empty, so the picture is the only thing this content offers
            // to the paste.
            memory->setContents(engine::ClipboardContent{.marker = std::nullopt, .text = QString(), .picture = read.bytes});
        }
    }
    // paste() reports through a callback; the promise turns that into a future the reply can be
    // chained to.
    model::Promise<engine::PasteOutcome> pasted;
    actions->paste(std::nullopt, [pasted](engine::PasteOutcome outcome) mutable { pasted.complete(outcome); });
    QPointer<TabEditor> tab = m_tabs.activeTab();
    return pasted.future().then(this, [this, tab, actions](engine::PasteOutcome outcome) {
        // The paste may finish after the tab has closed, so the tab is checked before `actions` is
        // used. settled() repeats the check for its own three frames.
        if (!tab || tab->objectActions() != actions)
            return model::Future<DevJson>::ready(DevTabAccess::noActiveTab());
        return settled(*actions, {{"resultado", pasteOutcomeName(outcome).toStdString()}});
    });
}

// Builds the entries the context menu would have at a canvas point, without showing a menu. "x"
// and "y" default to 0, the canvas's top left corner.
model::Future<DevJson> ObjectDevCommands::contextMenu(const DevParams& p)
{
    TabEditor* tab = m_tabs.activeTab();
    ObjectActions* actions = tab ? tab->objectActions() : nullptr;
    if (!actions || !tab->area())
        return model::Future<DevJson>::ready(DevTabAccess::noActiveTab());
    const double x = devNumber(p, "x").value_or(0);
    const double y = devNumber(p, "y").value_or(0);
    QWidget* canvas = &tab->area()->canvas();
    // The menu entries are asked for with a point on the slide, so the canvas position is
    // converted through the viewport first.
    const Vec2 at = actions->controller().viewport().toSlide(x, y);
    DevJson out = {{"itens", menuTexts(ObjectContextMenu::entries(canvas, *actions, at))}};
    out.update(objectState(*actions));
    return model::Future<DevJson>::ready(out);
}

// Takes no parameters and drops the result of the crop command; "recortando" in the reply shows
// whether the crop tool is active afterwards.
model::Future<DevJson> ObjectDevCommands::crop(const DevParams&)
{
    ObjectActions* actions = m_tabs.activeActions();
    if (!actions)
        return model::Future<DevJson>::ready(DevTabAccess::noActiveTab());
    (void)actions->crop();
    return settled(*actions);
}

model::Future<DevJson> ObjectDevCommands::objectCommand(const DevParams& p)
{
    TabEditor* tab = m_tabs.activeTab();
    PellavoWindow* window = m_tabs.window();
    ObjectActions* actions = tab ? tab->objectActions() : nullptr;
    if (!actions || !window || !window->workspace())
        return model::Future<DevJson>::ready(DevTabAccess::noActiveTab());
    // A missing "nome" is looked up as an empty name. A name that matches no command throws rather
    // than answering "rodou": false, which is kept for a known command that no route handled.
    const auto command = appCommandNamed(devParam(p, "nome").value_or(QString()));
    if (!command)
        throw DevError(QString::fromLatin1(kNoEnumValue));
    // Routed as the keyboard routes it: an open text box, the focused slide list,
    // then the tab's object actions. Window-level commands stay unhandled here.
    const bool ran = routeEditing(*window->workspace(), *command, ox::targetPlatformOf(window, false));
    // "rodou" was settled by the routing before the three-frame wait, and the state is answered
    // even when it is false.
    return settled(*actions, {{"rodou", ran}});
}

} // namespace pellavo::desktop
