/*
 * Each command here reads its parameters, acts on the window's theme commands or the active tab's
 * slide panel, waits a few frames and then answers with JSON. The state in that answer is read
 * after the wait by galleryState(), which joins the current slide and undo step with
 * deckSummary(). Commands that pick a layout search the master of the current slide, so the slide
 * they stand on decides which layouts they can find. Bad input is met in two ways: some commands
 * return a ready reply with an "error" key, others throw DevError before anything is changed in
 * the deck.
 */
#include "desktop/app/dev/theme_dev_commands.h"

#include "core/app/editor_parts.h"
#include "core/documents/document_session.h"
#include "core/themes/app_themes.h"
#include "core/themes/density_check.h"
#include "core/themes/template_spec.h"
#include "core/themes/theme_builder.h"
#include "core/themes/theme_library.h"
#include "core/themes/theme_spec.h"
#include "desktop/app/dev/dev_params.h"
#include "desktop/app/dev/feature_dev_support.h"
#include "desktop/app/dev/smoke_route.h"
#include "desktop/app/pellavo_window.h"
#include "desktop/app/tab_editor.h"
#include "desktop/features/slide_panel/slide_panel_controller.h"
#include "desktop/features/themes/new_presentation_dialog.h"
#include "desktop/features/themes/theme_actions.h"
#include "model/document/document_root.h"
#include "model/document/document_state.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/objects/layout.h"
#include "model/objects/master.h"
#include "model/objects/slide_object.h"
#include "model/style/color.h"
#include "model/style/fill.h"
#include "model/text/text_body.h"
#include "model/theme/deck_theme.h"
#include "ox_kit/base/overlay_host.h"
#include "render/slide/slide_renderer.h"

namespace pellavo::desktop {


namespace themedev {
namespace {

// The shared refusal of the commands that need an active tab. It is a normal reply with an "error"
// key, not a thrown DevError.
DevJson noDocument()
{
    return {{"error", "sem apresentação ativa"}};
}

// Sizes share the height 6858000 and only the width varies: 9144000 / 6858000 is 4:3, 12192000 /
// 6858000 is 16:9. A missing or unrecognised name is not refused but takes the wide size of the
// last line.
model::SlideSize sizeNamed(const std::optional<QString>& name)
{
    if (name == QStringLiteral("4:3"))
        return {9144000, 6858000};
    if (name == QStringLiteral("1:1"))
        return {6858000, 6858000};
    return {12192000, 6858000};
}

// Two fallbacks in a row: a missing name is read as "claro", and a key that themeVariantFromKey
// does not know becomes the light variant. A misspelt version therefore never stops a command.
core::ThemeVariant variantNamed(const std::optional<QString>& name)
{
    return core::themeVariantFromKey(name.value_or(QStringLiteral("claro"))).value_or(core::ThemeVariant::light);
}

// The theme colour roles by the keys theme files use.
model::ThemeColorRole roleNamed(const QString& key)
{
    using R = model::ThemeColorRole;
    // Built once, on the first call, and searched in order. The comparison is exact, so
    // "linkvisitado" does not match "linkVisitado".
    static const std::vector<std::pair<const char*, R>> roles = {
        {"fundo", R::background1},   {"texto", R::text1},         {"fundo2", R::background2},
        {"texto2", R::text2},        {"destaque1", R::accent1},   {"destaque2", R::accent2},
        {"destaque3", R::accent3},   {"destaque4", R::accent4},   {"destaque5", R::accent5},
        {"destaque6", R::accent6},   {"link", R::hyperlink},      {"linkVisitado", R::followedHyperlink},
    };
    for (const auto& [name, role] : roles) {
        if (key == QString::fromLatin1(name))
            return role;
    }
    // Unlike the size and the variant, an unknown colour has no fallback. The throw leaves
    // background() before applyBackground is reached, so the deck stays as it was.
    throw DevError(QStringLiteral("tema: \"cor\" em \"fundo\" desconhecida: ") + key);
}

// For error messages only: a parameter that was not given appears as the word null, as in "leiaute
// null não existe".
QString shown(const std::optional<QString>& given)
{
    return given.value_or(QStringLiteral("null"));
}

} // namespace
} // namespace themedev

ThemeDevCommands::ThemeDevCommands(Services services, QObject* parent) : QObject(parent), m_s(std::move(services))
{
    // Works on m_s because the services parameter was already moved from in the initialiser list.
    // The window finder is handed over so that waits left empty can be taken from the window.
    m_s.waits.fillIn(this, m_s.windowState);
}

// Binds each command name to its method on this object, so this object has to outlive any call
// made through the registry.
bool ThemeDevCommands::registerInto(DevRegistry& registry)
{
    return devRegisterTable(registry, this, {
        {"galeria", &ThemeDevCommands::gallery},
        {"dialogo", &ThemeDevCommands::dialog},
        {"fecharDialogo", &ThemeDevCommands::closeDialog},
        {"slide", &ThemeDevCommands::slide},
        {"leiaute", &ThemeDevCommands::layout},
        {"tema", &ThemeDevCommands::theme},
        {"fundo", &ThemeDevCommands::background},
        {"novoSlide", &ThemeDevCommands::newSlide},
        {"textoReservado", &ThemeDevCommands::placeholderText},
        {"temas", &ThemeDevCommands::themes},
    });
}

PellavoWindow* ThemeDevCommands::window() const
{
    // An empty std::function would throw when called, so a missing finder is treated like a
    // missing window. Don't store the result: the window can be gone by the next call, or after a
    // wait.
    return m_s.windowState ? m_s.windowState() : nullptr;
}

// Null without a window. The commands test this before acting, and layout() and newSlide() call it
// purely as that test.
ThemeActions* ThemeDevCommands::actions() const
{
    PellavoWindow* w = window();
    return w ? w->themeActions() : nullptr;
}

// The answer function runs only once the frames have passed, so it must look up tabs and windows
// itself and capture by value whatever it needs from the command.
model::Future<DevJson> ThemeDevCommands::after(int frames, std::function<DevJson()> answer)
{
    return devWaitFrames(m_s.waits, this, frames).then(this, [answer = std::move(answer)] { return answer(); });
}

model::Future<DevJson> ThemeDevCommands::withState(int frames, DevJson own)
{
    // The caller's own keys were fixed before the wait, while galleryState() is read after it. The
    // lambda is mutable because it moves the stored reply out, which makes it good for a single
    // run.
    return after(frames, [this, own = std::move(own)]() mutable {
        own = featuredev::joined(std::move(own), galleryState());
        return own;
    });
}

DevJson ThemeDevCommands::deckSummary(const model::Presentation& deck)
{
    DevJson out = DevJson::object();
    const auto masters = deck.masters();
    const auto ref = core::LibraryThemeRef::fromPresentation(deck);
    // The theme id is given only when the deck carries a library reference, has exactly one
    // master, and that master's id is the reference's prefix plus "_master". A deck with two
    // masters answers null here even if the reference is present. The size test must stay ahead of
    // front(), which is undefined on an empty list.
    out["tema"] = ref && masters.size() == 1 && masters.front()->id() == ref->idPrefix() + QStringLiteral("_master")
                      ? DevJson(ref->idPrefix().toStdString())
                      : DevJson(nullptr);
    // The name comes from the first master alone, so with several masters the others show only in
    // the "mestres" count.
    const auto theme = masters.empty() ? nullptr : deck.themeOf(*masters.front());
    out["temaNome"] = theme ? DevJson(theme->name().toStdString()) : DevJson(nullptr);
    out["mestres"] = int(masters.size());
    DevJson slides = DevJson::array();
    for (const auto& slide : deck.slides()) {
        const auto layout = deck.find<model::Layout>(slide->layoutId());
        DevJson texts = DevJson::object();
        for (const auto& object : deck.objectsOf(*slide)) {
            const auto body = object->text();
            if (!body)
                continue;
            // A placeholder is keyed by its index, another text object by its id: index 1 gives
            // the key "1". If two objects on a slide share a key, the later one replaces the
            // earlier.
            const auto& link = object->base().placeholder;
            const QString key = link ? QString::number(link->index) : object->id();
            texts[key.toStdString()] = body->plainText().toStdString();
        }
        // A slide whose layout can't be found is still listed, with null for both layout fields.
        // "fundoProprio" tells whether the slide holds a background itself.
        slides.push_back({{"id", slide->id().toStdString()},
                          {"leiaute", layout ? DevJson(model::layoutRoleName(layout->role()).toStdString()) : DevJson(nullptr)},
                          {"leiauteNome", layout ? DevJson(layout->name().toStdString()) : DevJson(nullptr)},
                          {"fundoProprio", slide->background() != nullptr},
                          {"textos", std::move(texts)}});
    }
    out["slides"] = std::move(slides);
    return out;
}

DevJson ThemeDevCommands::galleryState() const
{
    TabEditor* tab = featuredev::activeTab(window());
    if (!tab)
        return {{"aberta", false}};
    const model::Presentation& deck = tab->session().state().current();
    const std::optional<QString> current = tab->slides().currentSlideId();
    DevJson out = {{"aberta", true}};
    if (current) {
        const auto root = deck.find<model::DocumentRoot>(model::Presentation::rootId());
        // Zero-based, so the third slide gives 2. A current id that is not in the root's list, or
        // a deck without a root, gives -1, while null means there is no current slide at all.
        out["slideAtual"] = root ? int(root->slideIds().indexOf(*current)) : -1;
    } else {
        out["slideAtual"] = nullptr;
    }
    out["desfazer"] = featuredev::undoName(tab->session().state());
    out = featuredev::joined(std::move(out), deckSummary(deck));
    return out;
}

std::vector<std::shared_ptr<const model::Layout>> ThemeDevCommands::layoutsOfCurrentMaster() const
{
    TabEditor* tab = featuredev::activeTab(window());
    const std::optional<QString> current = tab ? tab->slides().currentSlideId() : std::nullopt;
    // With no tab, current is empty as well, so passing this test also proves that tab can be
    // dereferenced below.
    if (!current)
        return {};
    const model::Presentation& deck = tab->session().state().current();
    const auto slide = deck.find<model::Slide>(*current);
    // Follows slide to layout to master, each step guarded by the one before. A broken link
    // anywhere ends in an empty list, which callers see as a layout that doesn't exist.
    const auto layout = slide ? deck.find<model::Layout>(slide->layoutId()) : nullptr;
    const auto master = layout ? deck.find<model::Master>(layout->masterId()) : nullptr;
    if (!master)
        return {};
    return deck.layoutsOf(*master);
}

std::shared_ptr<const model::Layout> ThemeDevCommands::layoutWithRole(const std::optional<QString>& role) const
{
    if (!role)
        return nullptr;
    for (const auto& layout : layoutsOfCurrentMaster()) {
        // This is the same name deckSummary() writes under "leiaute", so a value from a reply can
        // be given back as "papel".
        if (model::layoutRoleName(layout->role()) == *role)
            return layout;
    }
    return nullptr;
}

model::Future<DevJson> ThemeDevCommands::gallery(const DevParams& p)
{
    ThemeActions* themes = actions();
    if (!themes)
        return model::Future<DevJson>::ready({{"error", "sem janela"}});
    NewPresentationChoice choice;
    // A template brings its own theme, so "tema" is read only when "modelo" is absent. Without a
    // loaded library every template id is refused as unknown.
    if (const auto templateId = devParam(p, "modelo")) {
        const core::TemplateSpec* spec = m_s.themes ? m_s.themes->library().templateById(*templateId) : nullptr;
        if (!spec)
            throw DevError(QStringLiteral("modelo desconhecido: ") + *templateId);
        choice.templateId = *templateId;
        choice.themeId = spec->themeId;
    } else {
        choice.themeId = devParam(p, "tema").value_or(QStringLiteral("papel"));
    }
    choice.variant = themedev::variantNamed(devParam(p, "versao"));
    choice.size = themedev::sizeNamed(devParam(p, "proporcao"));
    themes->createPresentation(choice);
    return after(12, [this] { return galleryState(); });
}

model::Future<DevJson> ThemeDevCommands::dialog(const DevParams& p)
{
    ThemeActions* themes = actions();
    if (!themes)
        return model::Future<DevJson>::ready({{"error", "sem janela"}});
    const QString name = devParam(p, "nome").value_or(QString());
    // Opened and left open: the reply comes while the dialog is still up.
    if (name == QStringLiteral("galeria"))
        (void)themes->newPresentation();
    else if (name == QStringLiteral("tema"))
        (void)themes->chooseTheme();
    else if (name == QStringLiteral("fundo"))
        (void)themes->changeBackground();
    else
        return model::Future<DevJson>::ready({{"error", "diálogo desconhecido"}});
    // The reply repeats the requested name; an unknown or missing name was already refused without
    // waiting.
    return after(12, [name] { return DevJson{{"aberto", name.toStdString()}}; });
}

model::Future<DevJson> ThemeDevCommands::closeDialog(const DevParams&)
{
    // Stays false when there is no window or no open overlay; otherwise it holds what the overlay
    // on top answered to maybePop().
    bool closed = false;
    if (PellavoWindow* w = window()) {
        if (ox::OverlayRoute* top = ox::OverlayHost::of(w->window())->current())
            closed = top->maybePop();
    }
    return after(8, [closed] { return DevJson{{"fechou", closed}}; });
}

model::Future<DevJson> ThemeDevCommands::slide(const DevParams& p)
{
    TabEditor* tab = featuredev::activeTab(window());
    if (!tab)
        return model::Future<DevJson>::ready(themedev::noDocument());
    const std::optional<QString> given = devParam(p, "indice");
    const std::optional<int> parsed = featuredev::integer(given);
    // A missing index, or one that doesn't parse, means the first slide. With three slides, "2"
    // goes to the last one and "3" is refused as "slide 3 não existe".
    const int index = parsed.value_or(0);
    const QStringList ids = tab->slides().slideIds();
    // The refusal names the index as it was given.
    if (index < 0 || index >= ids.size())
        return model::Future<DevJson>::ready({{"error", (QStringLiteral("slide ") + (parsed ? *given : QStringLiteral("0"))
                                                         + QStringLiteral(" não existe"))
                                                            .toStdString()}});
    tab->slides().goTo(ids[index]);
    return after(6, [this] { return galleryState(); });
}

model::Future<DevJson> ThemeDevCommands::layout(const DevParams& p)
{
    TabEditor* tab = featuredev::activeTab(window());
    if (!actions() || !tab)
        return model::Future<DevJson>::ready(themedev::noDocument());
    // The move has to come before layoutWithRole(), which searches the master of whichever slide
    // is current. Here an index that doesn't parse is an error, not the first slide as in slide().
    // If the role is then refused, the tab remains on the slide it moved to.
    if (const auto given = devParam(p, "slide")) {
        const auto index = featuredev::integer(given);
        const QStringList ids = tab->slides().slideIds();
        if (!index || *index < 0 || *index >= ids.size())
            throw DevError(QStringLiteral("slide inválido: ") + *given);
        tab->slides().goTo(ids[*index]);
    }
    const std::optional<QString> role = devParam(p, "papel");
    const auto chosen = layoutWithRole(role);
    if (!chosen)
        return model::Future<DevJson>::ready(
            {{"error", (QStringLiteral("leiaute ") + themedev::shown(role) + QStringLiteral(" não existe")).toStdString()}});
    bool changed = false;
    if (const auto current = tab->slides().currentSlideId()) {
        model::DocumentState& state = tab->session().state();
        // Read before the change, since "mudou" is judged by whether the document's revision
        // moved. A layout change that leaves the revision alone answers false.
        const int64_t before = state.revision();
        // As the Layout menu does, on the current slide alone.
        tab->slides().goTo(*current);
        tab->slides().changeLayout(chosen->id());
        changed = state.revision() != before;
    }
    return withState(6, {{"mudou", changed}});
}

model::Future<DevJson> ThemeDevCommands::theme(const DevParams& p)
{
    ThemeActions* themes = actions();
    if (!themes)
        return model::Future<DevJson>::ready({{"error", "sem janela"}});
    // Without parameters this is the theme "papel" in its light variant, with the text locale the
    // window's theme commands report.
    const core::LibraryThemeRef ref{devParam(p, "id").value_or(QStringLiteral("papel")),
                                    themedev::variantNamed(devParam(p, "versao")), themes->textLocale()};
    const bool changed = themes->applyTheme(ref);
    return withState(8, {{"mudou", changed}});
}

model::Future<DevJson> ThemeDevCommands::background(const DevParams& p)
{
    ThemeActions* themes = actions();
    TabEditor* tab = featuredev::activeTab(window());
    if (!themes || !tab)
        return model::Future<DevJson>::ready(themedev::noDocument());
    const QString colour = devParam(p, "cor").value_or(QStringLiteral("nenhum"));
    // Remains null for "nenhum", which is also the default when "cor" is missing. Otherwise the
    // fill holds a theme colour role and not a fixed colour.
    model::Ref<model::Fill> fill;
    if (colour != QStringLiteral("nenhum"))
        fill = model::ColorFill::make(model::ThemeColor::make(themedev::roleNamed(colour)));
    std::optional<QStringList> targets;
    if (devFlag(p, "todos"))
        targets = tab->slides().slideIds();
    const bool changed = themes->applyBackground(fill, targets);
    return withState(6, {{"mudou", changed}});
}

model::Future<DevJson> ThemeDevCommands::newSlide(const DevParams& p)
{
    TabEditor* tab = featuredev::activeTab(window());
    if (!actions() || !tab)
        return model::Future<DevJson>::ready(themedev::noDocument());
    const std::optional<QString> role = devParam(p, "papel");
    // Searched among the layouts of the current slide's master, so a deck without a current slide
    // is refused here too.
    const auto chosen = layoutWithRole(role);
    if (!chosen)
        return model::Future<DevJson>::ready(
            {{"error", (QStringLiteral("leiaute ") + themedev::shown(role) + QStringLiteral(" não existe")).toStdString()}});
    // The slide panel's new slide: after the current one, which it becomes.
    tab->slides().newSlide(chosen->id());
    return after(6, [this] { return galleryState(); });
}

model::Future<DevJson> ThemeDevCommands::placeholderText(const DevParams& p)
{
    TabEditor* tab = featuredev::activeTab(window());
    const std::optional<QString> current = tab ? tab->slides().currentSlideId() : std::nullopt;
    if (!tab || !current)
        return model::Future<DevJson>::ready(themedev::noDocument());
    const int index = featuredev::integer(devParam(p, "indice")).value_or(0);
    const QString text = featuredev::unescaped(devParam(p, "valor").value_or(QString()), false);
    model::DocumentState& state = tab->session().state();
    // Only builds the change from the current state; nothing is altered until apply() below. An
    // empty result means no such placeholder, and the command ends without an undo step.
    const auto change = SmokeRoute::placeholderTextChange(state.current(), *current, index, text);
    if (!change)
        return model::Future<DevJson>::ready({{"error", "espaço não existe"}});
    // The same anchor, naming the current slide, serves as the position before and after the
    // change, as the edit does not move to another slide.
    const model::ViewAnchor anchor{current, {}};
    state.apply(*change, {.anchorBefore = anchor, .anchorAfter = anchor});
    return after(6, [this] { return galleryState(); });
}

model::Future<DevJson> ThemeDevCommands::themes(const DevParams&)
{
    DevJson out = galleryState();
    TabEditor* tab = featuredev::activeTab(window());
    const std::optional<QString> current = tab ? tab->slides().currentSlideId() : std::nullopt;
    // "densidade" covers the current slide alone. It is an empty array when no dense text is
    // found, and missing altogether without a tab or a current slide.
    if (tab && current) {
        const auto renderer = core::EditorParts::renderer();
        DevJson dense = DevJson::array();
        for (const core::DenseText& found :
             core::DensityCheck::findDenseText(tab->session().state().current(), *current, renderer->layouter()))
            dense.push_back({{"objeto", found.objectId.toStdString()}, {"escala", found.fontScale}});
        out["densidade"] = std::move(dense);
    }
    // Nothing was changed, so the answer is ready at once, with no frames to wait for.
    return model::Future<DevJson>::ready(out);
}

} // namespace pellavo::desktop
