/*
 * Answers five development commands about fonts by acting on the running window and its font
 * services, then replying in JSON. Handlers reach the window through m_reach, which also supplies
 * the frame waits that let a change settle before it is read back. The fonts, font and substitute
 * replies are built on fontState, so they describe the registry, the scan and the active document
 * in the same shape. Pointers to the window are fetched again after a wait, since the user may
 * close it meanwhile.
 */
#include "desktop/app/dev/font_dev_commands.h"

#include "desktop/app/pellavo_window.h"
#include "desktop/app/tab_editor.h"
#include "desktop/features/context_toolbar/context_toolbar.h"
#include "desktop/features/fonts/font_picker_button.h"
#include "desktop/features/fonts/font_picker_panel.h"
#include "desktop/features/fonts/missing_fonts_dialog.h"
#include "desktop/features/properties/object_actions.h"
#include "engine/editor/editor_controller.h"
#include "model/document/document_state.h"
#include "ox_kit/base/kit_text.h"
#include "ox_kit/base/overlay_host.h"
#include "render/fonts/bundled_fonts.h"
#include "render/fonts/font_registry.h"
#include "render/fonts/font_substitutes.h"
#include "render/fonts/missing_fonts.h"
#include "render/fonts/system_fonts.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLabel>

#include <algorithm>
#include <climits>

namespace pellavo::desktop {


namespace {

QString systemFontsStateName(render::SystemFontsState state)
{
    // The switch has no default, so a compiler can warn when an enumerator is added. The return
    // after it covers values outside the enumeration and keeps every path returning a string.
    switch (state) {
    case render::SystemFontsState::scanning: return QStringLiteral("scanning");
    case render::SystemFontsState::ready: return QStringLiteral("ready");
    case render::SystemFontsState::failed: return QStringLiteral("failed");
    }
    return QStringLiteral("scanning");
}

QString familyRoleName(render::FontFamilyRole role)
{
    switch (role) {
    case render::FontFamilyRole::theme: return QStringLiteral("theme");
    case render::FontFamilyRole::reserve: return QStringLiteral("reserve");
    case render::FontFamilyRole::metricCompatible: return QStringLiteral("metricCompatible");
    case render::FontFamilyRole::system: return QStringLiteral("system");
    }
    return QStringLiteral("system");
}

// Whether the folder could be listed; a missing or unreadable folder is the
// file-system error of listing it.
bool folderLists(const QString& path)
{
    QDir dir(path);
    return dir.exists() && dir.isReadable();
}

} // namespace

// A marker at position 0 would leave an empty home, so the path is then returned whole. For
// "/Users/ana/Library/Containers/x/Data" the marker is at 10 and left(10) gives "/Users/ana"; for
// "/home/ana" indexOf gives -1 and the path comes back unchanged.
std::optional<QString> realHomeOf(const std::optional<QString>& home)
{
    if (!home || home->isEmpty())
        return std::nullopt;
    const qsizetype marker = home->indexOf(QStringLiteral("/Library/Containers/"));
    return marker > 0 ? home->left(marker) : *home;
}

// Plain joining with no check that the folder exists; fontState tests that separately with
// folderLists.
QString userFontFolderOf(const QString& realHome)
{
    return realHome + QStringLiteral("/.local/share/fonts");
}

// The initialiser order matters: m_reach is declared before m_s in the class, so it takes
// windowState and waits from the parameter before the move empties it. Swapping the two members
// would hand m_reach moved-from functions.
FontDevCommands::FontDevCommands(Services services, QObject* parent)
    : QObject(parent), m_reach(this, services.windowState, services.waits), m_s(std::move(services))
{
    if (!m_s.home)
        m_s.home = [] {
            const QByteArray value = qgetenv("HOME");
            // An unset variable gives a null QByteArray and becomes nullopt. A variable that is
            // set but empty may pass here as an empty string, and realHomeOf then turns it into
            // nullopt too.
            return value.isNull() ? std::nullopt : std::optional<QString>(QString::fromLocal8Bit(value));
        };
}

bool FontDevCommands::registerInto(DevRegistry& registry)
{
    // The strings are the names a caller sends, so changing one breaks callers, while the methods
    // behind them can be renamed freely.
    return devRegisterTable<FontDevCommands>(registry, this,
                                                    {{"fontes", &FontDevCommands::fonts},
                                                     {"fonte", &FontDevCommands::font},
                                                     {"substituta", &FontDevCommands::substitute},
                                                     {"seletor", &FontDevCommands::picker},
                                                     {"fecharSeletor", &FontDevCommands::closePicker}});
}

render::FontRegistry& FontDevCommands::registry() const
{
    return m_s.registry ? *m_s.registry : render::FontRegistry::shared();
}

// Null both when no provider was given and when the provider itself returns null, so callers need
// a single check. The provider is asked on each call and nothing is cached here.
render::SystemFonts* FontDevCommands::systemFonts() const
{
    return m_s.systemFonts ? m_s.systemFonts() : nullptr;
}

// Takes a snapshot without waiting for anything. Null in a field means that its source is absent,
// which keeps "no scan yet" apart from a scan that found 0 files.
DevJson FontDevCommands::fontState() const
{
    render::FontRegistry& fonts = registry();
    render::SystemFonts* system = systemFonts();
    // Points into the service's own scan result, so it must not be kept beyond this call.
    const render::SystemFontScan* scan = system && system->scan() ? &*system->scan() : nullptr;
    // Applies the given reader to the scan, or yields null without one, so the five scan fields
    // below share the same missing-value rule.
    const auto count = [scan](auto of) { return scan ? DevJson(of(*scan)) : DevJson(nullptr); };
    DevJson out = DevJson::object();
    out["estado"] = system ? DevJson(devgroup::utf8(systemFontsStateName(system->state()))) : DevJson(nullptr);
    out["familias"] = system && system->catalog() ? DevJson(system->catalog()->families.size()) : DevJson(nullptr);
    out["faces"] = count([](const render::SystemFontScan& s) { return s.faces.size(); });
    out["arquivos"] = count([](const render::SystemFontScan& s) { return s.files; });
    out["recusados"] = count([](const render::SystemFontScan& s) { return s.refusals.size(); });
    out["ms"] = count([](const render::SystemFontScan& s) { return int64_t(s.elapsed.count()); });
    out["pastas"] = count([](const render::SystemFontScan& s) { return s.roots.size(); });
    const auto home = realHomeOf(m_s.home());
    // Null when there is no usable HOME; false when the folder is missing or unreadable.
    out["pastaDaPessoaAbriu"] = home ? DevJson(folderLists(userFontFolderOf(*home))) : DevJson(nullptr);
    // The built-in families count as registered: the registry matches them exactly.
    QStringList loaded;
    for (const render::FontFamilyHandle& family : render::BundledFonts::all())
        loaded << family->name;
    for (const render::FontFamilyHandle& family : fonts.families())
        loaded << family->name;
    // std::unique drops only neighbouring duplicates, so the sort has to come first. A family
    // present both as built-in and in the registry, as in B, A, B, ends up listed once: A, B.
    std::sort(loaded.begin(), loaded.end());
    loaded.erase(std::unique(loaded.begin(), loaded.end()), loaded.end());
    DevJson names = DevJson::array();
    for (const QString& name : loaded)
        names.push_back(devgroup::utf8(name));
    out["carregadas"] = std::move(names);
    out["geracao"] = fonts.revision();
    // Stays null without an active tab, while an open document with no missing fonts gives an
    // empty array.
    DevJson missing = nullptr;
    if (TabEditor* tab = m_reach.activeTab()) {
        missing = DevJson::array();
        for (const render::MissingFont& font : missingFontsOf(tab->controller().document().current()))
            missing.push_back({{"pedida", devgroup::utf8(font.family)},
                               {"desenha", devgroup::utf8(font.substitute)},
                               {"tipo", devgroup::utf8(render::fontMatchKindName(font.kind))}});
    }
    out["ausentes"] = std::move(missing);
    DevJson substitutes = DevJson::object();
    for (const auto& [key, family] : fonts.substitutes())
        substitutes[devgroup::utf8(key)] = devgroup::utf8(family);
    out["substitutas"] = std::move(substitutes);
    return out;
}

// With a font service the reply is held back until whenScanned calls in, so the scan fields are
// read after that point. Without one there is nothing to wait for and the state is returned at
// once.
model::Future<DevJson> FontDevCommands::fonts(const DevParams&)
{
    render::SystemFonts* system = systemFonts();
    if (!system)
        return model::Future<DevJson>::ready(fontState());
    model::Promise<void> scanned;
    // The lambda owns a copy of the promise because this function returns before a later callback
    // would run. It is mutable since complete() is called on that copy.
    system->whenScanned([scanned](const render::SystemFontCatalog&) mutable { scanned.complete(); });
    return scanned.future().then(this, [this] { return fontState(); });
}

// Selects everything in the active tab, lets two frames pass, applies the family through the
// toolbar's own function, and reads back what the registry matches for that name. The reply is the
// command's own fields plus those of fontState.
model::Future<DevJson> FontDevCommands::font(const DevParams& p)
{
    TabEditor* tab = m_reach.activeTab();
    PellavoWindow* w = m_reach.window();
    const auto name = devgroup::param(p, "nome");
    if (!tab || !tab->objectActions() || !w || !name)
        return model::Future<DevJson>::ready({{"error", "sem aba ativa ou sem nome"}});
    tab->controller().selectAll();
    const QString family = *name;
    // A QPointer turns null when the editor is destroyed, so the continuation can tell that the
    // tab closed during the frames.
    const QPointer<TabEditor> shown = tab;
    return m_reach.frames(2).then(this, [this, family, shown]() -> model::Future<DevJson> {
        PellavoWindow* context = m_reach.window();
        if (!context || !context->isVisible() || !shown || !shown->objectActions())
            return model::Future<DevJson>::ready({{"error", "a janela fechou"}});
        // Shared because the clock is started in this continuation and read in the next one, after
        // this scope has ended.
        auto clock = std::make_shared<QElapsedTimer>();
        clock->start();
        return ContextToolbar::applyFontFamily(context, *shown->objectActions(), family)
            .then(this, [this, family, clock](bool applied) {
                // Read before the three frames below, so "ms" covers applying the family and not
                // the wait that follows.
                const int64_t ms = clock->elapsed();
                return m_reach.after(3, [this, family, applied, ms] {
                    const render::FontMatch match = registry().match(family, false, false);
                    DevJson out = {{"aplicada", applied},
                                   {"ms", ms},
                                   {"desenha", devgroup::utf8(match.family->name)},
                                   {"tipo", devgroup::utf8(render::fontMatchKindName(match.kind))},
                                   {"papel", devgroup::utf8(familyRoleName(match.family->role))}};
                    // The state's "ms" is the scan's; the command's own time stays.
                    const DevJson state = fontState();
                    // Merges without overwriting: with 12 in out["ms"] and 340 in state["ms"], the
                    // reply keeps 12.
                    for (auto it = state.begin(); it != state.end(); ++it)
                        if (!out.contains(it.key()))
                            out[it.key()] = it.value();
                    return out;
                });
            });
    });
}

// Sets or removes one substitute. Leaving out "para", or sending it empty, removes the entry for
// "de"; otherwise the entry is replaced.
model::Future<DevJson> FontDevCommands::substitute(const DevParams& p)
{
    const auto from = devgroup::param(p, "de");
    if (!from || !m_s.storeSubstitutes)
        return model::Future<DevJson>::ready({{"error", "sem a pedida ou sem a tabela"}});
    const QString to = devgroup::param(p, "para").value_or(QString());
    // A copy of the registry's table, edited here and passed on only through storeSubstitutes. It
    // is shared so that it outlives this function until the load has finished.
    auto table = std::make_shared<std::map<QString, QString>>(registry().substitutes());
    // Entries are stored under familyKey, not under the name as typed, so both the removal and the
    // later insertion must use the key.
    table->erase(render::FontRegistry::familyKey(*from));
    const QString key = render::FontRegistry::familyKey(*from);
    model::Future<void> loaded = model::Future<void>::ready();
    if (!to.isEmpty()) {
        if (render::SystemFonts* system = systemFonts()) {
            model::Promise<void> done;
            // The load result is ignored: the substitute is written whether or not the family
            // could be loaded, and the callback only marks the end of the attempt.
            system->ensureLoaded(to, [done](bool) mutable { done.complete(); });
            loaded = done.future();
        }
    }
    return loaded.then(this, [this, table, key, to] {
        if (!to.isEmpty())
            (*table)[key] = to;
        // Runs after the load attempt has ended, because persist is also given the registry.
        m_s.storeSubstitutes(render::FontSubstitutesStore::persist(*table, registry()));
        return m_reach.after(3, [this] { return fontState(); });
    });
}

// Walks the widget tree depth first, a parent before its children. The root itself is not tested
// for being a panel, so pass an ancestor of the picker; a null root gives an empty array.
DevJson FontDevCommands::pickerRows(QWidget* root)
{
    DevJson rows = DevJson::array();
    const std::function<void(QWidget*, bool)> visit = [&](QWidget* parent, bool inPicker) {
        for (QObject* child : parent->children()) {
            auto* widget = qobject_cast<QWidget*>(child);
            if (!widget)
                continue;
            // Once a panel is met the flag stays true for everything below it, so texts elsewhere
            // in the window are walked but not recorded.
            const bool inside = inPicker || qobject_cast<FontPickerPanel*>(widget);
            if (inside) {
                // The tests run from specific to general and the first match gives the entry.
                // Children are still visited afterwards, so texts nested in a matched widget can
                // add entries of their own.
                if (auto* row = qobject_cast<FontRow*>(widget)) {
                    rows.push_back({{"nome", devgroup::utf8(row->accessibleName())}, {"letra", devgroup::textOrNull(row->previewFamily())}});
                } else if (widget->objectName() == u"font-heading" || widget->objectName() == u"font-status") {
                    rows.push_back({{"nome", devgroup::utf8(widget->accessibleName())}, {"letra", nullptr}});
                } else if (auto* text = qobject_cast<ox::KitText*>(widget)) {
                    const QString letter = text->props().font.family();
                    rows.push_back({{"nome", devgroup::utf8(text->props().text)},
                                    {"letra", letter.isEmpty() ? DevJson(nullptr) : DevJson(devgroup::utf8(letter))}});
                } else if (auto* label = qobject_cast<QLabel*>(widget); label && !label->text().isEmpty()) {
                    rows.push_back({{"nome", devgroup::utf8(label->text())}, {"letra", nullptr}});
                }
            }
            visit(widget, inside);
        }
    };
    if (root)
        visit(root, false);
    return rows;
}

model::Future<DevJson> FontDevCommands::picker(const DevParams& p)
{
    PellavoWindow* w = m_reach.window();
    if (!w)
        return model::Future<DevJson>::ready({{"error", "sem janela"}});
    const auto current = devgroup::param(p, "atual");
    const auto wait = devgroup::integer(p, "esperaMs");
    // Clamped in 64 bits before the cast so that it cannot wrap: -5 becomes 0 and 5000000000
    // becomes 2147483647. Without the parameter the wait is kPickerWaitMs.
    const int waitMs = wait ? int(std::clamp<int64_t>(*wait, 0, INT_MAX)) : kPickerWaitMs;
    (void)showFontPicker(w, current);
    // Frames, then the timed delay, then frames again, so that whatever changed during the delay
    // can be laid out before the rows are read.
    return m_reach.frames(3)
        .then(this, [this, waitMs] { return m_reach.delay(waitMs); })
        .then(this, [this] { return m_reach.frames(3); })
        .then(this, [this]() -> DevJson {
            // Fetched anew because w may be gone after the waits. If it is, pickerRows receives
            // null and "linhas" is empty.
            PellavoWindow* now = m_reach.window();
            return {{"aberto", true}, {"linhas", pickerRows(now ? now->window() : nullptr)}};
        });
}

model::Future<DevJson> FontDevCommands::closePicker(const DevParams&)
{
    PellavoWindow* w = m_reach.window();
    if (!w)
        return model::Future<DevJson>::ready({{"error", "sem janela"}});
    // Asks whichever overlay is on top to close, so the picker must be the topmost one. With no
    // overlay open this does nothing and the reply is the same.
    if (ox::OverlayRoute* top = ox::OverlayHost::of(w)->current())
        (void)top->maybePop();
    return m_reach.after(3, [] { return DevJson{{"fechado", true}}; });
}

} // namespace pellavo::desktop
