/*
 * Drives slide masters, layouts, themes, footers and templates through the MasterActions of the
 * current window and reports the outcome in JSON. Handlers look up the window and tab when called,
 * check them, start the action, and then mostly answer through after or withState. Those two wait
 * a number of frames before reading the document, so the reply shows the state after the action.
 * masterState is the common reader behind them, and it describes the deck's first master, which is
 * also the one the theme edits go to.
 */
#include "desktop/app/dev/master_dev_commands.h"

#include "core/app/workspace_tab_parts.h"
#include "core/documents/document_session.h"
#include "core/master_edit/footer_ops.h"
#include "core/master_edit/theme_edit.h"
#include "core/master_edit/user_themes.h"
#include "desktop/app/dev/dev_params.h"
#include "desktop/app/dev/feature_dev_support.h"
#include "desktop/app/pellavo_window.h"
#include "desktop/app/tab_editor.h"
#include "desktop/features/master/master_actions.h"
#include "desktop/shared/desktop_adapters.h"
#include "engine/editor/editor_controller.h"
#include "model/document/document_state.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/objects/layout.h"
#include "model/objects/master.h"
#include "model/objects/slide_object.h"
#include "model/style/color.h"
#include "model/style/fill.h"
#include "model/style/theme_colors.h"

#include <QRegularExpression>

#include <algorithm>

namespace pellavo::desktop {


namespace masterdev {
namespace {

// Pairs a reply key with its theme slot. The key is a bare pointer, so it must be a string literal
// or otherwise outlive the table, and it must stay Latin-1 because editTheme converts it with
// fromLatin1.
struct SlotKey {
    const char* key;
    model::ThemeSlot slot;
};

// The colour keys in the order replies list them.
const std::vector<SlotKey>& slotKeys()
{
    // One table serves both directions: masterState writes these keys under "cores" and editTheme
    // accepts them in "cor", so a colour read from a reply can be sent back under the same name.
    static const std::vector<SlotKey> keys = {
        {"escuro1", model::ThemeSlot::dark1},         {"claro1", model::ThemeSlot::light1},
        {"escuro2", model::ThemeSlot::dark2},         {"claro2", model::ThemeSlot::light2},
        {"destaque1", model::ThemeSlot::accent1},     {"destaque2", model::ThemeSlot::accent2},
        {"destaque3", model::ThemeSlot::accent3},     {"destaque4", model::ThemeSlot::accent4},
        {"destaque5", model::ThemeSlot::accent5},     {"destaque6", model::ThemeSlot::accent6},
        {"link", model::ThemeSlot::hyperlink},        {"linkVisitado", model::ThemeSlot::followedHyperlink},
    };
    return keys;
}

// The list roleNamed searches. A role left out of it cannot be named in a command, even if the
// model knows it.
const std::vector<model::PlaceholderRole>& roleOrder()
{
    using R = model::PlaceholderRole;
    static const std::vector<R> roles = {R::title,  R::centeredTitle, R::subtitle, R::body,   R::picture, R::table,
                                         R::chart,  R::media,         R::object,   R::footer, R::date,    R::slideNumber};
    return roles;
}

// Compares with the model's own role names, the same spelling masterState prints after the colon
// in "objetosDoMestre". The comparison is exact, including case.
std::optional<model::PlaceholderRole> roleNamed(const std::optional<QString>& name)
{
    if (!name)
        return std::nullopt;
    for (model::PlaceholderRole role : roleOrder()) {
        if (model::placeholderRoleName(role) == *name)
            return role;
    }
    return std::nullopt;
}

// The mask drops bits above the 24 colour bits, so a value with its top byte set does not print as
// negative or with extra digits. The width of 6 pads with zeros: 0x0A1B2C gives "#0A1B2C" and 255
// gives "#0000FF".
QString hex(int32_t rgb)
{
    return QStringLiteral("#") + QStringLiteral("%1").arg(rgb & 0xFFFFFF, 6, 16, QLatin1Char('0')).toUpper();
}

// "#" and six hexadecimal digits; none for anything else.
std::optional<int32_t> colourParam(const std::optional<QString>& text)
{
    static const QRegularExpression pattern(QStringLiteral("^#[0-9A-Fa-f]{6}$"));
    if (!text || !pattern.match(*text).hasMatch())
        return std::nullopt;
    // The pattern has already limited the text to six digits, so the conversion fits an int32_t:
    // "#FF8000" becomes 0xFF8000, which is 16744448.
    return int32_t(text->mid(1).toInt(nullptr, 16));
}

// Null means that the master has no fill object, while the text "NoFill" means that it has one of
// the noFill kind. A gradient with 3 stops ends in ", 3 pontos)", and a colour fill without a
// colour gives "ColorFill()".
DevJson backgroundText(const model::Ref<model::Fill>& fill)
{
    if (!fill)
        return nullptr;
    switch (fill->kind()) {
    case model::Fill::Kind::picture:
        return (QStringLiteral("PictureFill(") + fill->as<model::PictureFill>().mediaId + u')').toStdString();
    case model::Fill::Kind::gradient: {
        const auto& g = fill->as<model::GradientFill>();
        return (QStringLiteral("GradientFill(") + model::gradientKindName(g.gradientKind) + QStringLiteral(", ")
                + QString::number(g.stops.size()) + QStringLiteral(" pontos)"))
            .toStdString();
    }
    case model::Fill::Kind::color: {
        const auto& c = fill->as<model::ColorFill>();
        return (QStringLiteral("ColorFill(") + (c.color ? c.color->toString() : QString()) + u')').toStdString();
    }
    case model::Fill::Kind::noFill:
        break;
    }
    return "NoFill";
}

// Accepts null actions so that callers can check the theme alone: a theme that was found proves
// that actions was not null. The name must match exactly, and the first match wins if two themes
// share it. The result is a copy, independent of the list.
std::optional<core::UserTheme> themeNamed(MasterActions* actions, const std::optional<QString>& name)
{
    if (!actions || !name)
        return std::nullopt;
    for (const core::UserTheme& theme : actions->userThemes().value()) {
        if (theme.name == *name)
            return theme;
    }
    return std::nullopt;
}

} // namespace
} // namespace masterdev

MasterDevCommands::MasterDevCommands(Services services, QObject* parent) : QObject(parent), m_s(std::move(services))
{
    // Uses m_s rather than the parameter, which was moved from in the initialiser list.
    m_s.waits.fillIn(this, m_s.windowState);
}

bool MasterDevCommands::registerInto(DevRegistry& registry)
{
    // The keys are the command names callers send. A new handler stays out of reach until it has
    // an entry here.
    return devRegisterTable(registry, this, {
        {"mestre", &MasterDevCommands::master},
        {"mestreLeiaute", &MasterDevCommands::layout},
        {"mestreEspaco", &MasterDevCommands::placeholder},
        {"temaEditar", &MasterDevCommands::editTheme},
        {"temaSalvar", &MasterDevCommands::saveTheme},
        {"temaAplicar", &MasterDevCommands::applyTheme},
        {"temaImportar", &MasterDevCommands::importTheme},
        {"temaExportar", &MasterDevCommands::exportTheme},
        {"temaExcluir", &MasterDevCommands::deleteTheme},
        {"rodape", &MasterDevCommands::footer},
        {"salvarModelo", &MasterDevCommands::saveTemplate},
        {"dialogoMestre", &MasterDevCommands::dialog},
        {"mestreEstado", &MasterDevCommands::state},
    });
}

// Null when there is no window provider, no window, or no master actions on the window. The result
// is looked up per call and should not be kept across a wait.
MasterActions* MasterDevCommands::actions() const
{
    PellavoWindow* window = m_s.windowState ? m_s.windowState() : nullptr;
    return window ? window->masterCommands() : nullptr;
}

// The answer function runs after the frames have passed, so whatever it reads is the state at that
// time and not at the time of the call.
model::Future<DevJson> MasterDevCommands::after(int frames, std::function<DevJson()> answer)
{
    return devWaitFrames(m_s.waits, this, frames).then(this, [answer = std::move(answer)] { return answer(); });
}

// The command's own result is fixed now, while masterState is read after the wait. The two are
// then joined into one object.
model::Future<DevJson> MasterDevCommands::withState(int frames, DevJson own)
{
    // Mutable because own is moved out when the answer is built. The lambda is therefore good for
    // a single call; a second one would find own emptied.
    return after(frames, [this, own = std::move(own)]() mutable {
        own = featuredev::joined(std::move(own), masterState());
        return own;
    });
}

// Without master actions or an active tab the reply is just "aberta": false. Otherwise "aberta" is
// true and "vista" tells whether the master view itself is showing, so the two can differ.
DevJson MasterDevCommands::masterState() const
{
    MasterActions* masters = actions();
    TabEditor* tab = featuredev::activeTab(m_s.windowState ? m_s.windowState() : nullptr);
    if (!masters || !tab)
        return {{"aberta", false}};
    const model::Presentation& deck = tab->session().state().current();
    const core::MasterViewController* view = masters->masterView();
    // Also guards the null view: currentId is asked for only when the view exists and is active,
    // which leaves "pagina" without a value otherwise.
    const bool open = view && view->active();
    const std::optional<QString> page = open ? view->currentId() : std::nullopt;
    DevJson out = {{"aberta", true}, {"vista", open}, {"pagina", featuredev::text(page)}};
    // Only the master lookup is made, so an id that is not found as a master is reported as
    // "leiaute".
    out["paginaTipo"] = page ? DevJson(deck.find<model::Master>(*page) ? "mestre" : "leiaute") : DevJson(nullptr);
    out["alvoDaArea"] = featuredev::text(tab->controller().slideId().value());
    out["desfazer"] = featuredev::undoName(tab->session().state());

    const auto masterList = deck.masters();
    // Only the first master is described. A deck without masters gives null here, and the else
    // branch below fills the fields.
    const model::Ref<model::Master> first = masterList.empty() ? nullptr : masterList.front();
    if (first) {
        const core::ThemeEdit theme = core::ThemeEdit::forMaster(deck, first->id());
        out["tema"] = theme.name.toStdString();
        DevJson colours = DevJson::object();
        for (const auto& [key, slot] : masterdev::slotKeys())
            colours[key] = masterdev::hex(theme.colors.rgbOf(slot)).toStdString();
        out["cores"] = std::move(colours);
        out["fontes"] = {theme.headingFont.toStdString(), theme.bodyFont.toStdString()};
        out["fundoDoMestre"] = masterdev::backgroundText(first->background());
        DevJson objects = DevJson::array();
        for (const auto& object : deck.objectsOf(*first)) {
            // The type name stands alone for ordinary objects and gets a colon and the role name
            // for placeholders, in the form "type:role".
            QString text = model::objectTypeName(object->type());
            if (object->base().placeholder)
                text += u':' + model::placeholderRoleName(object->base().placeholder->role);
            objects.push_back(text.toStdString());
        }
        out["objetosDoMestre"] = std::move(objects);
        DevJson layouts = DevJson::array();
        const auto slides = deck.slides();
        // Follows the master's own layout order. An id that finds no layout is skipped, so
        // positions in "leiautes" can differ from the indexes the master command takes from
        // layoutIds.
        for (const QString& layoutId : first->layoutIds()) {
            const auto layout = deck.find<model::Layout>(layoutId);
            if (!layout)
                continue;
            // Counts the slides that use this layout; with slides on layouts A, B, A the entry for
            // A gets 2. The trailing underscore is needed because "using" is a C++ keyword.
            const int using_ = int(std::count_if(slides.begin(), slides.end(), [&](const model::Ref<model::Slide>& s) {
                return s->layoutId() == layoutId;
            }));
            layouts.push_back({{"nome", layout->name().toStdString()},
                               {"papel", model::layoutRoleName(layout->role()).toStdString()},
                               {"objetos", int(layout->children().size())},
                               {"slides", using_}});
        }
        out["leiautes"] = std::move(layouts);
    } else {
        // The same keys are written with null or empty values, so a reader can rely on their
        // presence whether or not the deck has a master.
        out["tema"] = nullptr;
        out["cores"] = DevJson::object();
        out["fontes"] = DevJson::array();
        out["fundoDoMestre"] = nullptr;
        out["objetosDoMestre"] = DevJson::array();
        out["leiautes"] = DevJson::array();
    }
    DevJson footers = DevJson::array();
    // One entry per slide in deck order, read from the document itself, so a footer applied to a
    // single slide can be told from one applied to all.
    for (const auto& slide : deck.slides()) {
        const core::FooterSettings f = core::FooterSettings::read(deck, slide->id());
        footers.push_back({{"numero", f.number},
                           {"rodape", f.footer},
                           {"texto", f.footerText.toStdString()},
                           {"data", f.date},
                           {"fixa", featuredev::text(f.dateText)}});
    }
    out["rodapes"] = std::move(footers);
    DevJson contrast = DevJson::array();
    // The check needs a master's id, so without a master "contraste" is an empty array.
    if (first) {
        for (const core::ContrastIssue& issue : core::ThemeContrast::check(deck, first->id())) {
            // An issue without a role is reported as "link". The ratio is printed with four
            // decimals, so 3.14159 on a link gives "link 3.1416".
            const QString who = issue.role ? model::placeholderRoleName(*issue.role) : QStringLiteral("link");
            contrast.push_back((who + u' ' + QString::number(issue.ratio, 'f', 4)).toStdString());
        }
    }
    out["contraste"] = std::move(contrast);
    DevJson mine = DevJson::array();
    for (const core::UserTheme& theme : masters->userThemes().value())
        mine.push_back(theme.name.toStdString());
    out["temasDaPessoa"] = std::move(mine);
    return out;
}

// Opens or closes the master view and can then select a page in it. The toggle comes first, so a
// request holding both "abrir" and "pagina" selects in the view just opened.
model::Future<DevJson> MasterDevCommands::master(const DevParams& p)
{
    MasterActions* masters = actions();
    core::MasterViewController* view = masters ? masters->masterView() : nullptr;
    TabEditor* tab = featuredev::activeTab(m_s.windowState ? m_s.windowState() : nullptr);
    if (!masters || !view || !tab)
        return model::Future<DevJson>::ready({{"error", "sem aba"}});
    const std::optional<QString> action = devParam(p, "acao");
    // MasterActions is used through a toggle, so the current state is checked first. Without that,
    // a second "abrir" would close the view.
    if ((action == QStringLiteral("abrir") && !view->active()) || (action == QStringLiteral("fechar") && view->active()))
        (void)masters->toggleMasterView();
    if (const std::optional<QString> page = devParam(p, "pagina")) {
        const model::Presentation& deck = tab->session().state().current();
        const auto masterList = deck.masters();
        // Reported by throwing DevError rather than through an "error" reply. The toggle above has
        // already been requested by then and is not undone.
        if (masterList.empty())
            throw DevError(QStringLiteral("o documento não tem mestre"));
        const auto& first = masterList.front();
        const std::optional<int> index = featuredev::integer(page);
        // The default target is the first master, kept when "pagina" does not parse as an integer.
        // A number replaces it with a layout id.
        QString target = first->id();
        if (index && *page != QStringLiteral("mestre")) {
            const QStringList layouts = first->layoutIds();
            // An empty range has no position to clamp to.
            if (layouts.isEmpty())
                throw DevError(QStringLiteral("o mestre não tem leiautes"));
            // Out-of-range indexes go to the nearest end: with 5 layouts, 9 selects index 4 and -3
            // selects index 0.
            target = layouts[std::clamp(*index, 0, int(layouts.size()) - 1)];
        }
        view->select(target);
    }
    return after(8, [this] { return masterState(); });
}

// Runs one layout action chosen by "acao" and reports the state six frames later. No layout id is
// passed in this handler, so which layout is affected is left to MasterActions.
model::Future<DevJson> MasterDevCommands::layout(const DevParams& p)
{
    MasterActions* masters = actions();
    if (!masters)
        return model::Future<DevJson>::ready({{"error", "sem janela"}});
    // A missing action becomes an empty string, which matches no branch and ends in the
    // unknown-action reply.
    const QString action = devParam(p, "acao").value_or(QString());
    const std::optional<QString> name = devParam(p, "nome");
    if (action == QStringLiteral("novo")) {
        // The rename depends on newLayout succeeding. It passes no id, so after a failed creation
        // it could rename a layout that was already there.
        if (masters->newLayout() && name)
            (void)masters->renameLayout(std::nullopt, *name);
    } else if (action == QStringLiteral("duplicar")) {
        (void)masters->duplicateLayout();
    } else if (action == QStringLiteral("renomear")) {
        (void)masters->renameLayout(std::nullopt, name.value_or(QString()));
    } else if (action == QStringLiteral("excluir")) {
        (void)masters->deleteLayout(std::nullopt, true);
    } else if (action == QStringLiteral("objetosDoMestre")) {
        (void)masters->toggleMasterObjects();
    } else {
        return model::Future<DevJson>::ready({{"error", "ação desconhecida"}});
    }
    return after(6, [this] { return masterState(); });
}

// A missing role and an unknown one get the same error, and both are refused before the document
// is touched.
model::Future<DevJson> MasterDevCommands::placeholder(const DevParams& p)
{
    MasterActions* masters = actions();
    if (!masters)
        return model::Future<DevJson>::ready({{"error", "sem janela"}});
    const auto role = masterdev::roleNamed(devParam(p, "papel"));
    if (!role)
        return model::Future<DevJson>::ready({{"error", "papel desconhecido"}});
    // The insertion happens now and its result is kept for "objeto"; the rest of the reply is read
    // six frames later.
    const std::optional<QString> made = masters->insertPlaceholder(*role);
    return withState(6, {{"objeto", featuredev::text(made)}});
}

// Starts from the first master's present theme, changes just the parts named in the parameters,
// and submits them in a single editTheme call. Parts that are not named keep their current value.
model::Future<DevJson> MasterDevCommands::editTheme(const DevParams& p)
{
    MasterActions* masters = actions();
    TabEditor* tab = featuredev::activeTab(m_s.windowState ? m_s.windowState() : nullptr);
    if (!masters || !tab)
        return model::Future<DevJson>::ready({{"error", "sem aba"}});
    const model::Presentation& deck = tab->session().state().current();
    const auto masterList = deck.masters();
    // A deck without masters is not an error here: the reply says that nothing changed and still
    // carries the state.
    if (masterList.empty())
        return withState(6, {{"mudou", false}});
    core::ThemeEdit edit = core::ThemeEdit::forMaster(deck, masterList.front()->id());
    const std::optional<QString> slot = devParam(p, "cor");
    const std::optional<int32_t> value = masterdev::colourParam(devParam(p, "valor"));
    for (const auto& [key, themeSlot] : masterdev::slotKeys()) {
        // Needs both a known key and a valid colour. With "cor" set to "destaque1" and "valor" to
        // "red", colourParam gives none and the colours stay as they were.
        if (slot == QString::fromLatin1(key) && value)
            edit = edit.copyWith({.colors = edit.colors.withSlot(themeSlot, *value)});
    }
    if (const auto heading = devParam(p, "titulos"))
        edit = edit.copyWith({.headingFont = *heading});
    if (const auto body = devParam(p, "corpo"))
        edit = edit.copyWith({.bodyFont = *body});
    const std::optional<QString> background = devParam(p, "fundo");
    if (background == QStringLiteral("nenhum")) {
        // The background is passed as a function, so one that returns a null fill asks for no
        // background, which differs from leaving the field out.
        edit = edit.copyWith({.masterBackground = [] { return model::Ref<model::Fill>(); }});
    } else if (const std::optional<int32_t> solid = masterdev::colourParam(background)) {
        // Copied into a local and captured by value, because the function stored in edit outlives
        // the scope of solid. Text that is neither "nenhum" nor a valid colour reaches neither
        // branch and leaves the background alone.
        const int32_t rgb = *solid;
        edit = edit.copyWith({.masterBackground = [rgb]() -> model::Ref<model::Fill> {
                                  return model::ColorFill::make(model::FixedColor::make(rgb));
                              }});
    }
    // The one point where the collected edits are handed over; until here only the local copy has
    // changed.
    const bool changed = masters->editTheme(edit);
    return withState(6, {{"mudou", changed}});
}

// Without master actions this replies with null fields plus the state instead of an "error", so a
// caller must look at "salvo" to see whether a theme was stored.
model::Future<DevJson> MasterDevCommands::saveTheme(const DevParams& p)
{
    MasterActions* masters = actions();
    if (!masters)
        return withState(0, {{"salvo", nullptr}, {"arquivo", nullptr}});
    const QString name = devParam(p, "nome").value_or(QStringLiteral("Tema"));
    // The continuation returns a future of its own, so the reply waits for the save and then for
    // withState. No frames are asked for.
    return masters->saveAsTheme(name).then(this, [this](const std::optional<core::UserTheme>& saved) {
        return withState(0, {{"salvo", saved ? DevJson(saved->name.toStdString()) : DevJson(nullptr)},
                             {"arquivo", saved ? DevJson(saved->path.toStdString()) : DevJson(nullptr)}});
    });
}

model::Future<DevJson> MasterDevCommands::applyTheme(const DevParams& p)
{
    MasterActions* masters = actions();
    // No separate null check on masters is needed: themeNamed returns none for null actions, and
    // that case leaves through the error below.
    const auto theme = masterdev::themeNamed(masters, devParam(p, "nome"));
    if (!theme)
        return model::Future<DevJson>::ready({{"error", "tema desconhecido"}});
    // The state is read eight frames after the application has finished, so "tema" and "cores"
    // come from the document as it then stands.
    return masters->applyUserTheme(*theme).then(this, [this](bool applied) {
        return withState(8, {{"aplicado", applied}});
    });
}

model::Future<DevJson> MasterDevCommands::importTheme(const DevParams& p)
{
    MasterActions* masters = actions();
    if (!masters)
        return withState(0, {{"importado", nullptr}});
    // The optional path goes on as it is, so a request without "caminho" passes no path. A null
    // "importado" means that no theme was made.
    return masters->importTheme(devParam(p, "caminho")).then(this, [this](const std::optional<core::UserTheme>& made) {
        return withState(0, {{"importado", made ? DevJson(made->name.toStdString()) : DevJson(nullptr)}});
    });
}

// Replies with the written path alone, without the master state, since the command is about a file
// and not the document.
model::Future<DevJson> MasterDevCommands::exportTheme(const DevParams& p)
{
    MasterActions* masters = actions();
    const auto theme = masterdev::themeNamed(masters, devParam(p, "nome"));
    if (!theme)
        return model::Future<DevJson>::ready({{"error", "tema desconhecido"}});
    // exportUserTheme is given no path, so the chosen one has to be placed in the file dialogs
    // before the call. This works only with ProofFileDialogs; with another implementation, or
    // none, the cast gives null and "caminho" has no effect.
    if (const auto path = devParam(p, "caminho")) {
        if (auto* proof = dynamic_cast<ProofFileDialogs*>(m_s.fileDialogs))
            proof->nextSavePath = *path;
    }
    return masters->exportUserTheme(*theme).then(this, [](const std::optional<QString>& written) {
        return DevJson{{"exportado", featuredev::text(written)}};
    });
}

model::Future<DevJson> MasterDevCommands::deleteTheme(const DevParams& p)
{
    MasterActions* masters = actions();
    const auto theme = masterdev::themeNamed(masters, devParam(p, "nome"));
    if (!theme)
        return model::Future<DevJson>::ready({{"error", "tema desconhecido"}});
    // The list of themes is read after the deletion has ended, so "temasDaPessoa" reflects its
    // outcome.
    return masters->deleteUserTheme(*theme, true).then(this, [this](bool deleted) {
        return withState(0, {{"excluido", deleted}});
    });
}

// Builds the settings from the parameters alone, without reading the slide's present footer. A
// caller must send everything it wants kept: a request without "texto" applies an empty text.
model::Future<DevJson> MasterDevCommands::footer(const DevParams& p)
{
    MasterActions* masters = actions();
    if (!masters)
        return model::Future<DevJson>::ready({{"error", "sem janela"}});
    core::FooterSettings settings;
    settings.date = devFlag(p, "data");
    settings.dateText = devParam(p, "fixa");
    settings.number = devFlag(p, "numero");
    settings.footer = devFlag(p, "rodape");
    settings.footerText = devParam(p, "texto").value_or(QString());
    settings.skipTitle = devFlag(p, "semTitulo");
    const bool changed = masters->applyFooter(settings, devFlag(p, "todos"));
    return withState(6, {{"mudou", changed}});
}

// A null "modelo" covers both missing master actions and a save that wrote nothing. The state is
// not included in the reply.
model::Future<DevJson> MasterDevCommands::saveTemplate(const DevParams& p)
{
    MasterActions* masters = actions();
    if (!masters)
        return model::Future<DevJson>::ready({{"modelo", nullptr}});
    return masters->saveAsTemplate(devParam(p, "caminho")).then(this, [](const std::optional<QString>& written) {
        return DevJson{{"modelo", featuredev::text(written)}};
    });
}

// Opens one of four dialogs by name; a missing name counts as unknown. The results of the opening
// calls are discarded, because waiting for them could hold the reply until the dialog is closed.
model::Future<DevJson> MasterDevCommands::dialog(const DevParams& p)
{
    MasterActions* masters = actions();
    if (!masters)
        return model::Future<DevJson>::ready({{"error", "sem janela"}});
    const QString name = devParam(p, "nome").value_or(QString());
    // Opened and left open: the reply comes while the dialog is still up.
    if (name == QStringLiteral("tema"))
        (void)masters->openThemeEditor();
    else if (name == QStringLiteral("rodape"))
        (void)masters->headerFooter();
    else if (name == QStringLiteral("renomear"))
        (void)masters->renameLayout();
    else if (name == QStringLiteral("salvarTema"))
        (void)masters->saveAsTheme();
    else
        return model::Future<DevJson>::ready({{"error", "diálogo desconhecido"}});
    // Ten frames give the dialog time to appear. The name is captured by value, since the local is
    // gone when the answer runs.
    return after(10, [name] { return DevJson{{"aberto", name.toStdString()}}; });
}

// Reads the state at once with no frames in between, so a change still settling may not show yet.
model::Future<DevJson> MasterDevCommands::state(const DevParams&)
{
    return model::Future<DevJson>::ready(masterState());
}

} // namespace pellavo::desktop
