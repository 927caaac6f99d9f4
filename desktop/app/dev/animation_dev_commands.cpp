/*
 * Lets a proof run work the animations panel through the single command "animar". animate hands
 * the action to act, which either gives a final reply at once, usually a refusal, or returns
 * nothing; in that case animate waits four frames and replies with animationState. Some actions go
 * through the controls on screen and need them to be visible, while others call the
 * AnimationsController of the tab's editor directly. Malformed or out-of-range parameters are
 * thrown as DevError, whereas an action that cannot be done now is answered with an "error" entry.
 */
#include "desktop/app/dev/animation_dev_commands.h"

#include "desktop/app/pellavo_window.h"
#include "desktop/app/tab_editor.h"
#include "desktop/features/animations_panel/animation_preview_layer.h"
#include "desktop/features/animations_panel/animations_controller.h"
#include "desktop/features/animations_panel/animations_tab.h"
#include "desktop/features/animations_panel/effect_gallery.h"
#include "desktop/features/properties/properties_pane.h"
#include "engine/editor/editor_controller.h"
#include "formats/timing/pptx_timing.h"
#include "model/animation/animation_catalog.h"
#include "model/animation/animation_enums.h"
#include "model/animation/effect.h"
#include "ux_kit/buttons/ux_button.h"
#include "ux_kit/lists/ux_reorderable_list.h"
#include "ux_kit/tabs/ux_tab_bar.h"

#include <algorithm>
#include <climits>

namespace pellavo::desktop {


namespace {

DevJson refusal(const QString& text)
{
    return {{"error", devgroup::utf8(text)}};
}

// Limits a value to the ends of int instead of letting the cast wrap: 3000000000 becomes
// 2147483647.
int clampedInt(int64_t v)
{
    return int(std::clamp<int64_t>(v, INT_MIN, INT_MAX));
}

// The effect at a position of the timeline order; a position off the list throws.
const model::Effect& effectAt(const std::vector<model::Effect>& effects, int64_t index, const char* key)
{
    // The comparison is made in signed 64 bits, so -1 is caught as negative and not turned into a
    // huge index. With an empty list even position 0 throws. The result refers into `effects`,
    // which has to outlive it.
    if (index < 0 || index >= int64_t(effects.size()))
        throw DevError(QStringLiteral("posição fora da lista: ") + QString::fromLatin1(key) + QStringLiteral("=")
                       + QString::number(index));
    return effects[size_t(index)];
}

// A missing "classe" means entrance, but an unknown name throws, so a misspelt class is not taken
// for the default.
model::EffectClass classParam(const DevParams& p)
{
    const QString name = devgroup::param(p, "classe").value_or(QStringLiteral("entrance"));
    const auto found = model::effectClassFromName(name);
    if (!found)
        throw DevError(QStringLiteral("classe desconhecida: ") + name);
    return *found;
}

// Every document tab keeps its panes built while another tab is shown: only what
// is on screen counts as mounted, as a person sees it.
//
// The animations tab that works on this editor, wherever the window shows it.
AnimationsTab* tabOf(PellavoWindow* window, engine::EditorController& editor)
{
    // Comparing the editor's address tells this tab's panel from that of another document. The
    // static_cast relies on the predicate having checked the type, and a search without a match
    // stays null.
    return static_cast<AnimationsTab*>(devgroup::findInWindow(window, [&editor](QWidget* w) {
        auto* tab = dynamic_cast<AnimationsTab*>(w);
        return tab && tab->isVisible() && &tab->controller().editor() == &editor;
    }));
}

// Finds a visible widget of a kind anywhere in the window. Unlike tabOf it is not tied to an
// editor.
template <class T>
T* findKind(PellavoWindow* window)
{
    return static_cast<T*>(
        devgroup::findInWindow(window, [](QWidget* w) { return w->isVisible() && dynamic_cast<T*>(w) != nullptr; }));
}

// A control of this editor's animations tab, by its object name.
template <class T>
T* controlOf(PellavoWindow* window, engine::EditorController& editor, const QString& name)
{
    AnimationsTab* tab = tabOf(window, editor);
    if (!tab)
        return nullptr;
    // The effect's inspector section shares the button's name: the kind tells them apart.
    return static_cast<T*>(devgroup::findBelow(
        tab, [&name](QWidget* w) { return w->objectName() == name && qobject_cast<T*>(w) != nullptr; }));
}

} // namespace

AnimationDevCommands::AnimationDevCommands(Services services, QObject* parent)
    : QObject(parent), m_reach(this, std::move(services.windowState), std::move(services.waits))
{
}

bool AnimationDevCommands::registerInto(DevRegistry& registry)
{
    return devRegisterTable<AnimationDevCommands>(registry, this, {{"animar", &AnimationDevCommands::animate}});
}

DevJson AnimationDevCommands::animationState(TabEditor& tab) const
{
    engine::EditorController& editor = tab.controller();
    const auto controller = AnimationsController::forEditor(editor);
    const std::vector<model::Effect> effects = controller->effects();
    // The slots are matched to the effects by index, which is how the loop below finds the step of
    // each effect.
    const auto slots_ = formats::effectSlots(effects, controller->catalog());
    DevJson list = DevJson::array();
    for (size_t i = 0; i < effects.size(); ++i) {
        const model::Effect& e = effects[i];
        DevJson one = {{"id", devgroup::utf8(e.id)},
                       {"classe", devgroup::utf8(model::effectClassName(e.effectClass))},
                       {"tipo", devgroup::utf8(e.preset)},
                       {"alvo", devgroup::utf8(e.target.objectId)}};
        // The key is present only for an effect with a paragraph target, so its absence means that
        // the target names no paragraph.
        if (e.target.firstParagraphKey)
            one["paragrafo"] = *e.target.firstParagraphKey;
        one["gatilho"] = devgroup::utf8(model::effectTriggerName(e.trigger));
        one["atrasoMs"] = e.delayMs;
        one["duracaoMs"] = e.durationMs;
        DevJson params = DevJson::object();
        for (const auto& [key, value] : e.params)
            params[devgroup::utf8(key)] = devgroup::utf8(value);
        one["parametros"] = std::move(params);
        // An effect without a slot is reported with step 0.
        one["passo"] = i < slots_.size() ? slots_[i].group : 0;
        list.push_back(std::move(one));
    }
    DevJson selected = DevJson::array();
    for (const QString& id : controller->selection.value())
        selected.push_back(devgroup::utf8(id));
    DevJson objects = DevJson::array();
    for (const QString& id : editor.selection().value().ids)
        objects.push_back(devgroup::utf8(id));
    PellavoWindow* window = m_reach.window();
    DevJson preview = nullptr;
    if (const auto& request = controller->preview.value()) {
        // The layer is matched by its controller, so the step of another editor's preview is not
        // reported. Without such a layer "passo" is null, while the other two values still come
        // from the request.
        auto* layer = static_cast<AnimationPreviewLayer*>(devgroup::findInWindow(window, [&controller](QWidget* w) {
            auto* l = dynamic_cast<AnimationPreviewLayer*>(w);
            return l && &l->controller() == controller.get();
        }));
        preview = {{"tocando", request->playing},
                   {"passo", layer ? DevJson(layer->step()) : DevJson(nullptr)},
                   {"ms", request->atMs}};
    }
    // Names the edit that an undo would take back, which lets a run check that its action was
    // recorded.
    const auto& undo = editor.history().value().undo;
    return {{"slide", devgroup::textOrNull(controller->slideId())},
            {"efeitos", std::move(list)},
            {"selecionados", std::move(selected)},
            {"objetosSelecionados", std::move(objects)},
            {"previa", std::move(preview)},
            {"abaAnimar", findKind<AnimationsTab>(window) != nullptr},
            {"galeriaAberta", findKind<EffectGalleryPanel>(window) != nullptr},
            {"desfazer", undo ? DevJson(devgroup::utf8(model::editNameText(undo->name))) : DevJson(nullptr)}};
}

model::Future<DevJson> AnimationDevCommands::animate(const DevParams& p)
{
    TabEditor* tab = m_reach.activeTab();
    if (!tab)
        return model::Future<DevJson>::ready(refusal(QStringLiteral("sem aba ativa")));
    const QString action = devgroup::param(p, "acao").value_or(QStringLiteral("estado"));
    const auto controller = AnimationsController::forEditor(tab->controller());
    // A value here is the final reply and skips the wait. An empty result means that the action
    // was carried out, or that only the state was asked for.
    if (auto answer = act(action, *tab, *controller, p))
        return model::Future<DevJson>::ready(std::move(*answer));
    // The active tab may change during the four frames, so it is looked up again by id and the
    // state of a different tab is never reported.
    const QString tabId = tab->tabId();
    return m_reach.after(4, [this, tabId] {
        TabEditor* now = m_reach.activeTab();
        if (!now || now->tabId() != tabId)
            return refusal(QStringLiteral("sem aba ativa"));
        return animationState(*now);
    });
}

std::optional<DevJson> AnimationDevCommands::act(const QString& action, TabEditor& tab,
                                                 AnimationsController& controller, const DevParams& p)
{
    PellavoWindow* window = m_reach.window();
    engine::EditorController& editor = tab.controller();
    // The state has no "error" key, so merging it in keeps the refusal text and adds the situation
    // in which the action failed.
    const auto withState = [this, &tab](const QString& text) {
        DevJson out = refusal(text);
        out.update(animationState(tab));
        return out;
    };
    if (action == u"estado")
        return std::nullopt;
    if (action == u"aba") {
        const int index = clampedInt(devgroup::integer(p, "indice").value_or(2));
        auto* pane = findKind<PropertiesPane>(window);
        auto* bar = pane ? static_cast<ux::UxTabBar*>(devgroup::findBelow(
                               pane, [](QWidget* w) { return qobject_cast<ux::UxTabBar*>(w) != nullptr; }))
                         : nullptr;
        // The bar is searched for only below a visible properties pane. Calling its onChanged
        // handler makes the switch take the same path as the control, and without a handler there
        // is nothing to call.
        if (!bar || !bar->barProps().onChanged)
            return refusal(QStringLiteral("o painel direito não está aberto"));
        bar->barProps().onChanged(index);
        return std::nullopt;
    }
    if (action == u"galeria") {
        // A button without an onPressed handler is treated like a missing one, so the gallery
        // cannot be opened while adding is off.
        auto* button = controlOf<ux::UxButton>(window, editor, QStringLiteral("animacao-efeito"));
        if (!button || !button->buttonProps().onPressed)
            return refusal(kAddOff);
        button->buttonProps().onPressed();
        return std::nullopt;
    }
    if (action == u"escolher") {
        auto* gallery = findKind<EffectGalleryPanel>(window);
        if (!gallery)
            return refusal(QStringLiteral("a galeria não está aberta"));
        const auto recipe = controller.catalog().byKind(classParam(p), devgroup::param(p, "tipo").value_or(QString()));
        if (!recipe)
            return refusal(QStringLiteral("efeito desconhecido"));
        // Effects go paragraph by paragraph when the gallery offers it, unless "paragrafos" is
        // "0". In "adicionar" below the default is the other way round: only "1" asks for
        // paragraphs.
        gallery->pick(gallery->offersByParagraph() && devgroup::param(p, "paragrafos") != QStringLiteral("0"), recipe);
        return std::nullopt;
    }
    if (action == u"adicionar") {
        const auto recipe = controller.catalog().byKind(classParam(p), devgroup::param(p, "tipo").value_or(QString()));
        if (!recipe)
            return refusal(QStringLiteral("efeito desconhecido"));
        if (!controller.addEffects(*recipe, devgroup::param(p, "paragrafos") == QStringLiteral("1")))
            return withState(QStringLiteral("não acrescentou"));
        return std::nullopt;
    }
    // A local copy, so the references that effectAt returns stay valid while the controller
    // changes its own list.
    const std::vector<model::Effect> effects = controller.effects();
    if (action == u"selecionar") {
        QStringList ids;
        // "0,2" selects the first and third effects, and empty pieces are dropped, so "0,,2" does
        // the same. Without "indices" the list is empty and select receives no ids. A bad piece
        // throws before select is called, which leaves the selection as it was.
        for (const QString& piece : devgroup::param(p, "indices").value_or(QString()).split(u',', Qt::SkipEmptyParts)) {
            const auto index = devgroup::integerOf(piece);
            if (!index)
                throw DevError(QStringLiteral("não é um inteiro: indices=") + piece);
            ids << effectAt(effects, *index, "indices").id;
        }
        controller.select(ids);
        return std::nullopt;
    }
    if (action == u"mudar") {
        const QString id = effectAt(effects, devgroup::strictInteger(p, "indice").value_or(0), "indice").id;
        // editSelected takes no id, so this selection decides which effect is edited. It has to
        // come first.
        controller.select({id});
        // Only the parameters that were given are filled in; copyWith receives the others unset.
        model::EffectChanges changes;
        if (const auto trigger = devgroup::param(p, "gatilho")) {
            const auto found = model::effectTriggerFromName(*trigger);
            if (!found)
                throw DevError(QStringLiteral("gatilho desconhecido: ") + *trigger);
            changes.trigger = *found;
        }
        if (const auto duration = devgroup::strictInteger(p, "duracao"))
            changes.durationMs = clampedInt(*duration);
        if (const auto delay = devgroup::strictInteger(p, "atraso"))
            changes.delayMs = clampedInt(*delay);
        const auto parameter = devgroup::param(p, "parametro");
        (void)controller.editSelected([changes, parameter](const model::Effect& effect) {
            // Each effect gets its own copy of the changes, because the parameter map is built
            // from that effect's own entries.
            model::EffectChanges edit = changes;
            if (parameter) {
                // The text is cut at the first colon: "a:b:c" sets the key "a" to "b:c", and "a"
                // alone sets it to an empty string. The map starts as a copy of the effect's
                // parameters, so the other keys keep their values.
                const qsizetype colon = parameter->indexOf(u':');
                std::map<QString, QString> params = effect.params;
                params[colon < 0 ? *parameter : parameter->left(colon)] = colon < 0 ? QString() : parameter->mid(colon + 1);
                edit.params = std::move(params);
            }
            return effect.copyWith(edit);
        });
        return std::nullopt;
    }
    if (action == u"mover") {
        // Both positions default to 0 and are checked before the list is looked for, so a position
        // off the list throws even when the panel is hidden. After the checks they are valid
        // indexes, and the casts to int below rely on that.
        const int64_t from = devgroup::strictInteger(p, "de").value_or(0);
        const int64_t to = devgroup::strictInteger(p, "para").value_or(0);
        (void)effectAt(effects, from, "de");
        (void)effectAt(effects, to, "para");
        auto* list = controlOf<ux::UxReorderableList>(window, editor, QStringLiteral("animacao-lista"));
        if (!list || !list->props().onReorder)
            return refusal(QStringLiteral("a lista não está na tela (a aba Animar?)"));
        // Uses the handler of the list on screen, so the move takes the path of a reorder made in
        // the panel.
        list->props().onReorder(int(from), int(to));
        return std::nullopt;
    }
    if (action == u"excluir") {
        // The position is turned into an id first, since removeEffects works on ids.
        const QString id = effectAt(effects, devgroup::strictInteger(p, "indice").value_or(0), "indice").id;
        (void)controller.removeEffects(QSet<QString>{id});
        return std::nullopt;
    }
    if (action == u"previa") {
        if (!controller.playPreview())
            return withState(QStringLiteral("nada para tocar"));
        return std::nullopt;
    }
    if (action == u"parar") {
        controller.stopPreview();
        return std::nullopt;
    }
    if (action == u"instante") {
        const int step = clampedInt(devgroup::strictInteger(p, "passo").value_or(1));
        // A negative time is raised to 0 below, so ms=-5 shows the start of the step.
        const int ms = clampedInt(devgroup::strictInteger(p, "ms").value_or(0));
        // Without a slide no frame is shown, yet the action is not refused and the reply is the
        // plain state.
        if (controller.slideId())
            controller.showPreviewFrame(step, std::max(0, ms));
        return std::nullopt;
    }
    // Reached only by an action name that matched none of the branches above.
    return refusal(kUsage);
}

} // namespace pellavo::desktop
