/*
 * Shows the missing families with a substitute button for each, and turns the picks into the
 * program's substitute table. The panel and the dialog share one notifier of choices: a button
 * writes a new list into it, the panel rebuilds its rows from it, and the dialog's continuation
 * reads it after closing. Nothing reaches the registry or the preferences unless the apply action
 * set its flag first. Apart from the dialog, lists of missing fonts are kept per presentation
 * revision, so repeated questions about an unchanged deck cost one lookup.
 */
#include "desktop/features/fonts/missing_fonts_dialog.h"

#include "desktop/features/fonts/font_picker_button.h"
#include "desktop/features/fonts/font_picker_panel.h"
#include "desktop/l10n/generated/app_localizations.h"
#include "desktop/shared/app_texts.h"
#include "model/document/presentation.h"
#include "render/fonts/bundled_fonts.h"
#include "render/fonts/font_registry.h"
#include "render/fonts/font_substitutes.h"
#include "render/fonts/system_fonts.h"
#include "ux_kit/dialogs/ux_dialog.h"
#include "ux_kit/l10n/generated/desktop_ox_localizations.h"
#include "ux_kit/toasts/ux_toast.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>
#include <memory>
#include <unordered_map>

namespace pellavo::desktop {

// Starts from a copy, so entries for families the dialog did not list survive. The erase comes
// first in either case, which is what makes an empty choice remove a substitute: with {a: X, b: Y}
// and the choices a = "" and b = Z, the result is {b: Z}. When two listed spellings share a key,
// the later one decides.
std::map<QString, QString> appliedSubstitutes(const std::map<QString, QString>& existing,
                                              const MissingFontChoices& choices)
{
    std::map<QString, QString> result = existing;
    for (const auto& [family, choice] : choices) {
        const QString key = render::FontRegistry::familyKey(family);
        result.erase(key);
        if (!choice.isEmpty())
            result[key] = choice;
    }
    return result;
}

namespace {

// Compares the family as written, not its family key, because the choices are filled from the same
// list of missing fonts. A family that is not listed and one left on automatic both give the empty
// text.
QString choiceOf(const MissingFontChoices& choices, const QString& family)
{
    for (const auto& [requested, choice] : choices)
        if (requested == family)
            return choice;
    return {};
}

QLabel* caption(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    label->setFont(font);
    return label;
}

} // namespace

MissingFontsPanel::MissingFontsPanel(std::vector<render::MissingFont> missing,
                                     std::shared_ptr<engine::Notifier<MissingFontChoices>> choices, QWidget* parent)
    : QWidget(parent), m_missing(std::move(missing)), m_choices(std::move(choices))
{
    setObjectName(QStringLiteral("missing-fonts"));
    const auto t = appTextsOf(parent);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // With nothing missing, the panel is one label: m_rows stays null and no listener is added.
    // rebuild() needs m_rows, so it must not be called on such a panel, and the destructor tests
    // m_listener for the same reason.
    if (m_missing.empty()) {
        auto* empty = new QLabel(t->missingFontsNone(), this);
        empty->setWordWrap(true);
        layout->addWidget(empty);
        return;
    }
    auto* intro = new QLabel(t->missingFontsIntro(), this);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    layout->addSpacing(12);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Tab goes from one family's font button to the next; the list scrolls to each.
    scroll->setFocusPolicy(Qt::NoFocus);
    m_rows = new QWidget(scroll);
    new QVBoxLayout(m_rows);
    scroll->setWidget(m_rows);
    layout->addWidget(scroll, 1);
    layout->addSpacing(12);
    layout->addWidget(caption(t->missingFontsChoiceScope(), this));
    // The listener captures this, so the destructor has to remove it: the notifier is shared and
    // can live longer than the panel.
    m_listener = m_choices->addListener([this] { rebuild(); });
    rebuild();
}

MissingFontsPanel::~MissingFontsPanel()
{
    if (m_listener)
        m_choices->removeListener(m_listener);
}

void MissingFontsPanel::rebuild()
{
    const auto t = appTextsOf(this);
    auto* layout = static_cast<QVBoxLayout*>(m_rows->layout());
    // Empties the layout, including the stretch at its end, before new rows go in. A pick in a
    // row's button can lead here through the notifier, with that button's callback still running,
    // so the widgets are deleted later; the layout items are no longer owned by the layout once
    // taken and are deleted here.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    for (const auto& missing : m_missing) {
        const QString choice = choiceOf(m_choices->value(), missing.family);
        auto* row = new QWidget(m_rows);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 4, 0, 4);
        line->setSpacing(12);
        auto* left = new QVBoxLayout();
        auto* name = new QLabel(missing.family, row);
        QFont strong = name->font();
        strong.setBold(true);
        name->setFont(strong);
        left->addWidget(name);
        // Only the automatic match can promise the same widths. Once the user has picked a family,
        // the note warns about line breaks even if the automatic match was metric compatible.
        const bool same = choice.isEmpty() && missing.kind == render::FontMatchKind::metricCompatible;
        auto* note = caption(same ? t->missingFontsSameWidths() : t->missingFontsLinesMayBreak(), row);
        note->setObjectName(QStringLiteral("missing-font-note:") + missing.family);
        left->addWidget(note);
        line->addLayout(left, 1);
        const QString automatic = t->missingFontsAutomatic(missing.substitute);
        // The callback holds its own copies of the notifier and the family, not the panel or the
        // loop variable, since a rebuild replaces the row it belongs to.
        const auto choices = m_choices;
        const QString family = missing.family;
        line->addWidget(new FontPickerButton(
            {.value = choice.isEmpty() ? std::nullopt : std::optional(choice),
             .label = choice.isEmpty() ? automatic : choice,
             .tooltip = t->missingFontsSubstituteFor(missing.family),
             .onChanged =
                 [choices, family](const QString& picked) {
                     // Edits a copy and sets it as a whole, so listeners see one complete list.
                     // The position of the family is kept, and a family not yet listed goes to the
                     // end.
                     MissingFontChoices next = choices->value();
                     bool found = false;
                     for (auto& [requested, value] : next)
                         if (requested == family) {
                             value = picked;
                             found = true;
                         }
                     if (!found)
                         next.emplace_back(family, picked);
                     choices->set(next);
                 },
             .width = 220,
             .automaticLabel = automatic,
             .key = QStringLiteral("missing-font:") + missing.family},
            row));
        layout->addWidget(row);
    }
    layout->addStretch(1);
}

namespace {

struct KeptMissingFonts {
    std::weak_ptr<const void> revision;
    int64_t generation = 0;
    std::vector<render::MissingFont> fonts;
};

// Keyed by the revision's address, which only counts while its handle is alive.
std::unordered_map<const void*, KeptMissingFonts>& keptMissingFonts()
{
    static std::unordered_map<const void*, KeptMissingFonts> kept;
    // Swept on each access, before any lookup: once a revision is freed, a new one may get the
    // same address and would otherwise be answered with the old one's fonts. It also makes the
    // size a count of living revisions.
    std::erase_if(kept, [](const auto& entry) { return entry.second.revision.expired(); });
    return kept;
}

} // namespace

std::vector<render::MissingFont> missingFontsOf(const model::Presentation& presentation)
{
    const render::FontRegistry& registry = render::FontRegistry::shared();
    const std::weak_ptr<const void> handle = presentation.revisionHandle();
    const std::shared_ptr<const void> revision = handle.lock();
    auto& kept = keptMissingFonts();
    const auto found = kept.find(revision.get());
    // A kept list counts only for the registry state it was found in. After the registry's
    // revision changes, the search runs again and overwrites the entry, so a presentation revision
    // has at most one list.
    if (found != kept.end() && found->second.generation == registry.revision())
        return found->second.fonts;
    auto fonts = render::findMissingFonts(registry, presentation, true);
    kept[revision.get()] = {handle, registry.revision(), fonts};
    return fonts;
}

size_t missingFontsKept()
{
    return keptMissingFonts().size();
}

model::Future<void> showMissingFontsDialog(QWidget* context, const model::Presentation& presentation,
                                           MissingFontsOptions options)
{
    render::FontRegistry& registry = options.registry ? *options.registry : render::FontRegistry::shared();
    const auto missing = render::findMissingFonts(registry, presentation, false);
    const std::map<QString, QString> existing = registry.substitutes();
    auto choices = std::make_shared<engine::Notifier<MissingFontChoices>>();
    MissingFontChoices initial;
    for (const auto& font : missing) {
        // Existing substitutes are stored under family keys while the choices carry the family as
        // written, hence the conversion for the lookup. A family without a substitute starts as
        // the empty text, which is automatic.
        const auto it = existing.find(render::FontRegistry::familyKey(font.family));
        initial.emplace_back(font.family, it != existing.end() ? it->second : QString());
    }
    choices->set(initial);
    const auto t = appTextsOf(context);
    auto* panel = new MissingFontsPanel(missing, choices, context);
    QPointer<QWidget> shown = panel;
    // Tells applying from any other way of closing, since the route's result is ignored below. The
    // action sets it before popping the route, so the continuation finds it set.
    auto applied = std::make_shared<bool>(false);
    std::vector<ux::UxDialogAction> actions{ux::uxCancelAction(context, shown)};
    if (!missing.empty())
        actions.push_back({t->missingFontsApply(),
                           [shown, applied] {
                               *applied = true;
                               if (shown)
                                   ux::uxPopRoute(shown, std::nullopt);
                           },
                           ux::UxButtonKind::primary, true});
    QPointer<QWidget> mounted = context;
    return ux::showUxDialog(context, t->missingFontsTitle(), std::move(actions), std::nullopt, panel,
                            ux::UxDialogSize::medium)
        .then(context, [applied, choices, existing, options, mounted, &registry](const ox::RouteResult&) {
            if (!*applied)
                return;
            const MissingFontChoices picked = choices->value();
            const auto result = appliedSubstitutes(existing, picked);
            render::SystemFonts* fonts = processSystemFonts();
            for (const auto& [family, choice] : picked) {
                // Automatic entries and bundled families need no loading from the computer; only
                // the remaining picks are asked of the font service.
                if (choice.isEmpty() || render::BundledFonts::find(choice))
                    continue;
                const QString name = choice;
                // Copied into the load callback, which may run after the context is gone. The
                // guarded pointer is therefore tested when the message is due, not now.
                const auto toast = [mounted, toasts = options.toasts, name] {
                    if (mounted && toasts)
                        toasts->show(mounted, ux::UxToastKind::error, appTextsOf(mounted)->fontLoadFailed(name));
                };
                if (!fonts) {
                    toast();
                    continue;
                }
                fonts->ensureLoaded(name, [toast](bool loaded) {
                    if (!loaded)
                        toast();
                });
            }
            // Stored whether or not every substitute loads; the registry falls back.
            const QString text = render::FontSubstitutesStore::persist(result, registry);
            if (options.store)
                options.store(text);
        });
}

} // namespace pellavo::desktop
