/*
 * Builds the picker's widgets once and afterwards only renews their props. A press on the variant
 * control or on a card ends in setVariant() or setTheme(), which store the choice and call
 * rebuild(); that refreshes the cards and then tells onChanged. showThemePicker() puts the content
 * into a dialog, uses onChanged to switch the confirm button, and lets onConfirm write the answer
 * into a shared slot before the route closes. The future it returns reads that slot, which is
 * still empty after a cancel.
 */
#include "desktop/features/themes/theme_picker_dialog.h"

#include "core/app/editor_parts.h"
#include "core/l10n/generated/pellavo_core_localizations.h"
#include "core/themes/app_themes.h"
#include "core/themes/theme_preview.h"
#include "desktop/features/themes/theme_card.h"
#include "desktop/features/themes/theme_gallery.h"
#include "desktop/l10n/generated/app_localizations.h"
#include "desktop/shared/app_texts.h"
#include "render/slide/slide_renderer.h"
#include "ux_kit/dialogs/ux_dialog.h"
#include "ux_kit/l10n/generated/desktop_ox_localizations.h"
#include "ux_kit/values/ux_segmented_control.h"

#include <QLocale>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace pellavo::desktop {

// The variant is initialised from the member m_current, as the parameter is already moved from;
// this relies on m_current being declared before m_variant.
ThemePickerContent::ThemePickerContent(std::shared_ptr<const core::AppThemes> themes,
                                       std::optional<core::LibraryThemeRef> current, model::SlideSize slideSize,
                                       QWidget* parent)
    : QWidget(parent), m_themes(std::move(themes)), m_current(std::move(current)), m_size(slideSize),
      m_variant(m_current ? m_current->variant : core::ThemeVariant::light),
      m_localeTag(parent ? parent->locale().name() : QStringLiteral("pt_BR")),
      m_renderer(core::EditorParts::renderer())
{
    setObjectName(QStringLiteral("theme-picker"));
    const auto& library = m_themes->library();
    // Without a current theme the first one is preselected, and an empty library gives an empty id
    // instead of reading front() of an empty list.
    m_theme = m_current ? m_current->themeId
                        : (library.themes().empty() ? QString() : library.themes().front().id);
    const auto core = coreTextsOf(parent);
    const auto app = appTextsOf(parent);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    using Variant = core::ThemeVariant;
    m_variants = new ux::UxSegmentedControl<Variant>(
        {.segments = {{Variant::light, core->light()}, {Variant::dark, core->dark()}},
         .selected = {m_variant},
         .onChanged =
             [this](std::set<Variant> chosen) {
                 // An empty set is ignored, so the last chosen variant stays in force.
                 if (!chosen.empty())
                     setVariant(*chosen.begin());
             },
         .label = app->versionLabel()},
        this);
    m_variants->setObjectName(QStringLiteral("picker-variant"));
    column->addWidget(m_variants, 0, Qt::AlignLeft);
    column->addSpacing(16);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Tab goes from card to card; the gallery scrolls to each itself.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setMaximumHeight(440);
    auto* gallery = new QWidget(scroll);
    auto* flow = new CardFlow(gallery, 16);
    // Cards are made in library order, because rebuild() pairs m_cards[i] with themes()[i]. They
    // start with the deck, slide and renderer only; titles, selection and handlers come from the
    // rebuild() at the end.
    for (const core::ThemeSpec& spec : library.themes()) {
        const auto& preview = previewFor(spec.id);
        auto* card = new ThemeCard({.preview = preview.first, .slideId = preview.second, .renderer = m_renderer.get()},
                                   gallery);
        card->setObjectName(QStringLiteral("picker-theme-") + spec.id);
        flow->addWidget(card);
        m_cards.push_back(card);
    }
    scroll->setWidget(gallery);
    column->addWidget(scroll, 1);
    // No onChanged is set yet, so this first run tells nobody; showThemePicker() works out the
    // button's starting state itself.
    rebuild();
}

ThemePickerContent::~ThemePickerContent() = default;

bool ThemePickerContent::unchanged() const
{
    // Without a current theme this is false, so the preselected theme can be confirmed at once.
    // Otherwise both parts must match: with "a" light in use, "a" dark is a change, and going back
    // to light is none again.
    return m_current && m_current->themeId == m_theme && m_current->variant == m_variant;
}

std::optional<core::LibraryThemeRef> ThemePickerContent::answer() const
{
    if (unchanged())
        return std::nullopt;
    return core::LibraryThemeRef{m_theme, m_variant, m_localeTag};
}

void ThemePickerContent::setVariant(core::ThemeVariant variant)
{
    if (variant == m_variant)
        return;
    m_variant = variant;
    rebuild();
}

void ThemePickerContent::setTheme(const QString& themeId)
{
    if (themeId == m_theme)
        return;
    // The id may refer to the string held by a card's handler, whose props rebuild() replaces, so
    // it is copied first and not read afterwards.
    m_theme = themeId;
    rebuild();
}

// Decks are built on first demand. With 5 themes, opening builds 5, the first switch of variant 5
// more, and switching back none. The returned reference stays valid while further decks are added,
// since std::map does not move its entries.
const std::pair<model::Presentation, QString>& ThemePickerContent::previewFor(const QString& themeId)
{
    const auto [texts, locale] = m_themes->textsFor(m_localeTag);
    const QString key = themeId + u':' + QLatin1String(core::themeVariantKey(m_variant)) + u':' + locale;
    auto found = m_previews.find(key);
    if (found == m_previews.end()) {
        const core::ThemeSpec* spec = m_themes->library().themeById(themeId);
        // An id the library does not know serves as its own name.
        const QString name = spec ? texts.themeName(spec->name) : themeId;
        ++m_builds;
        found = m_previews
                    .emplace(key, core::previewPresentation(m_themes->library(), {themeId, m_variant, locale}, m_size,
                                                            texts, texts.variantName(m_variant), name))
                    .first;
    }
    return found->second;
}

void ThemePickerContent::rebuild()
{
    const auto app = appTextsOf(parentWidget());
    const auto [texts, locale] = m_themes->textsFor(m_localeTag);
    // The variant can also be set through setVariant() without a press on the control, so the
    // control is brought in line here.
    auto variants = m_variants->props();
    variants.selected = {m_variant};
    m_variants->setProps(variants);
    const auto& library = m_themes->library();
    for (size_t i = 0; i < m_cards.size() && i < library.themes().size(); ++i) {
        const core::ThemeSpec& spec = library.themes()[i];
        const QString name = texts.themeName(spec.name);
        const auto& preview = previewFor(spec.id);
        const QString id = spec.id;
        // The handlers reach the content through a QPointer, which turns null when the content is
        // destroyed, so a late call does nothing.
        QPointer<ThemePickerContent> self(this);
        // Selection follows the theme alone, while the badge needs the variant to match too: with
        // "a" light in use, switching to dark keeps "a" selected but takes its badge away.
        ThemeCard::Props props{
            .preview = preview.first,
            .slideId = preview.second,
            .renderer = m_renderer.get(),
            .title = name,
            .subtitle = std::nullopt,
            .label = app->listPair(name, texts.variantName(m_variant)),
            .selected = spec.id == m_theme,
            .onSelect = [self, id] { if (self) self->setTheme(id); },
            .onActivate = [self] { if (self && self->onConfirm) self->onConfirm(); },
            .badge = m_current && m_current->themeId == spec.id && m_current->variant == m_variant
                         ? std::optional<QString>(app->currentTheme())
                         : std::nullopt};
        m_cards[i]->setCardProps(std::move(props));
    }
    // Told last, so that a listener finds the cards and the choice already in step.
    if (onChanged)
        onChanged();
}

model::Future<std::optional<core::LibraryThemeRef>> showThemePicker(QWidget* context,
                                                                     std::optional<core::LibraryThemeRef> current,
                                                                     model::SlideSize slideSize,
                                                                     std::shared_ptr<const core::AppThemes> themes)
{
    using Answer = std::optional<core::LibraryThemeRef>;
    if (!context || !themes || themes->library().themes().empty())
        return model::Future<Answer>::ready(std::nullopt);
    const auto app = appTextsOf(context);
    auto* content = new ThemePickerContent(std::move(themes), std::move(current), slideSize, context);
    // Shared by the confirm handler and the continuation of the future. It starts as none, which
    // is what a dialog closed without confirming answers.
    auto answer = std::make_shared<Answer>();
    QPointer<ThemePickerContent> shown = content;
    // The slot is filled before the route is popped, because the continuation ignores the route's
    // result and reads only the slot. Activating a card may confirm an unchanged choice; answer()
    // then gives none.
    const auto confirm = [shown, answer] {
        if (!shown)
            return;
        *answer = shown->answer();
        ux::uxPopRoute(shown, std::nullopt);
    };
    content->onConfirm = confirm;
    // Index 1 is the confirm button, second after Cancel in the actions below; the two must be
    // kept in step.
    content->onChanged = [shown, confirm] {
        if (shown)
            setDialogAction(shown, 1, shown->unchanged() ? std::function<void()>() : std::function<void()>(confirm));
    };
    std::vector<ux::UxDialogAction> actions{
        ux::uxCancelAction(context, shown),
        {app->themeEditorConfirm(), content->unchanged() ? std::function<void()>() : std::function<void()>(confirm),
         ux::UxButtonKind::primary, true}};
    return ux::showUxDialog(context, app->presentationTheme(), std::move(actions), std::nullopt, content,
                            ux::UxDialogSize::large)
        .then(context, [answer](const ox::RouteResult&) { return *answer; });
}

} // namespace pellavo::desktop
