/*
 * Offers the library's themes and templates as cards with real slide previews and answers with
 * what to create. Every setter stores its value and calls rebuild, which brings the controls and
 * the cards of the open tab in line with that state and then reports through onChanged. Previews
 * are costly, so they are cached by key and made gradually: rebuild makes the first ones, then
 * queues fillOne, which makes one more and rebuilds again until no card is waiting.
 * showNewPresentationDialog connects this to the dialog's buttons and its result.
 */
#include "desktop/features/themes/new_presentation_dialog.h"

#include "core/app/editor_parts.h"
#include "core/l10n/generated/pellavo_core_localizations.h"
#include "core/themes/app_themes.h"
#include "core/themes/theme_builder.h"
#include "core/themes/theme_preview.h"
#include "desktop/features/themes/theme_card.h"
#include "desktop/features/themes/theme_gallery.h"
#include "desktop/l10n/generated/app_localizations.h"
#include "desktop/shared/app_texts.h"
#include "model/document/document_root.h"
#include "model/entity/ids.h"
#include "render/slide/slide_renderer.h"
#include "ux_kit/dialogs/ux_dialog.h"
#include "ux_kit/l10n/generated/desktop_ox_localizations.h"
#include "ux_kit/values/ux_segmented_control.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <stdexcept>

namespace pellavo::desktop {

// Throws std::invalid_argument when the library has no template with this id. The language tag is
// first matched to the texts that exist, and the tag passed on to the library is the one that
// textsFor returned, not the one asked for.
model::Presentation presentationFromTemplate(const core::AppThemes& themes, const QString& templateId,
                                             const QString& localeTag, const model::SlideSize& size,
                                             core::ThemeVariant variant, model::RandomIdSource* source)
{
    const auto [texts, used] = themes.textsFor(localeTag);
    const core::TemplateSpec* spec = themes.library().templateById(templateId);
    if (!spec)
        throw std::invalid_argument("modelo que a biblioteca não tem");
    return themes.library().fromTemplate(*spec, size, texts, used, source, variant);
}

// The order is a contract: the size control uses these indexes as its segment values, 0 for wide
// (16:9), 1 for standard (4:3) and 2 for square. A new size needs its segment at the same index.
const std::vector<model::SlideSize>& gallerySizes()
{
    static const std::vector<model::SlideSize> sizes{{12192000, 6858000}, {9144000, 6858000}, {6858000, 6858000}};
    return sizes;
}

namespace {

// Used only inside cache keys, for example "12192000x6858000".
QString sizeKey(const model::SlideSize& size)
{
    return QString::number(size.width) + u'x' + QString::number(size.height);
}

// A size that is not in the list counts as the first one, so an index is always there to select.
int sizeIndex(const model::SlideSize& size)
{
    const auto& sizes = gallerySizes();
    for (size_t i = 0; i < sizes.size(); ++i)
        if (sizes[i] == size)
            return int(i);
    return 0;
}

// Returns the scroll area and hands its inner widget back through `gallery`; cards are added to
// that widget's CardFlow layout.
QScrollArea* galleryScroll(QWidget* parent, QWidget*& gallery)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Tab goes from card to card; the gallery scrolls to each itself.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setMaximumHeight(440);
    gallery = new QWidget(scroll);
    new CardFlow(gallery, 16);
    // QScrollArea moves the widget under its viewport, so from here on the scroll area is the
    // gallery's grandparent. rebuild relies on this when it shows and hides the galleries.
    scroll->setWidget(gallery);
    return scroll;
}

} // namespace

// The initial size is snapped to one of the gallery sizes, so an unlisted one opens as wide. All
// cards are made here once and afterwards only get new props; their order follows the library,
// because rebuild matches cards and specs by index.
NewPresentationContent::NewPresentationContent(std::shared_ptr<const core::AppThemes> themes,
                                               model::SlideSize initialSize, QWidget* parent)
    : QWidget(parent), m_themes(std::move(themes)), m_size(gallerySizes()[size_t(sizeIndex(initialSize))]),
      m_localeTag(parent ? parent->locale().name() : QStringLiteral("pt_BR")),
      m_renderer(core::EditorParts::renderer())
{
    setObjectName(QStringLiteral("new-presentation"));
    const auto& library = m_themes->library();
    // Prefers the theme "papel", falls back to the first theme, and leaves the id empty when the
    // library has none.
    m_theme = library.themeById(QStringLiteral("papel")) ? QStringLiteral("papel")
              : library.themes().empty()                 ? QString()
                                                         : library.themes().front().id;
    if (!library.templates().empty())
        m_template = library.templates().front().id;
    const auto app = appTextsOf(parent);
    const auto core = coreTextsOf(parent);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* controls = new QWidget(this);
    auto* row = new CardFlow(controls, 16);
    // Without templates there is nothing to switch between: m_tabs stays null, and so does
    // m_templateGallery, which is why later code checks both.
    if (!library.templates().empty()) {
        m_tabs = new ux::UxSegmentedControl<GalleryTab>(
            {.segments = {{GalleryTab::themes, app->galleryThemes()}, {GalleryTab::templates, app->galleryTemplates()}},
             .selected = {m_tab},
             .onChanged = [this](std::set<GalleryTab> chosen) { if (!chosen.empty()) setTab(*chosen.begin()); }},
            controls);
        m_tabs->setObjectName(QStringLiteral("gallery-tab"));
        row->addWidget(m_tabs);
    }
    using Variant = core::ThemeVariant;
    // An empty set from the control is ignored here and in its neighbours, so the previous value
    // stays in force until another is chosen.
    m_variants = new ux::UxSegmentedControl<Variant>(
        {.segments = {{Variant::light, core->light()}, {Variant::dark, core->dark()}},
         .selected = {m_variant},
         .onChanged = [this](std::set<Variant> chosen) { if (!chosen.empty()) setVariant(*chosen.begin()); },
         .label = app->versionLabel()},
        controls);
    m_variants->setObjectName(QStringLiteral("gallery-variant"));
    row->addWidget(m_variants);
    m_sizes = new ux::UxSegmentedControl<int>(
        {.segments = {{0, app->slideSizeWide()}, {1, app->slideSizeStandard()}, {2, app->slideSizeSquare()}},
         .selected = {sizeIndex(m_size)},
         .onChanged = [this](std::set<int> chosen) { if (!chosen.empty()) setSize(gallerySizes()[size_t(*chosen.begin())]); },
         .label = app->aspectRatio()},
        controls);
    m_sizes->setObjectName(QStringLiteral("gallery-size"));
    row->addWidget(m_sizes);
    column->addWidget(controls);
    column->addSpacing(16);
    column->addWidget(galleryScroll(this, m_themeGallery), 1);
    for (const core::ThemeSpec& spec : library.themes()) {
        // Every card starts at its place; rebuild gives the first row its previews.
        const auto& preview = themePreview(library.themes().front().id);
        // All theme cards share the first theme's deck at this point, with an empty slide id, so
        // making them costs one preview build rather than one for each theme.
        auto* card = new ThemeCard({.preview = preview.first, .slideId = QString(), .renderer = m_renderer.get()},
                                   m_themeGallery);
        card->setObjectName(QStringLiteral("gallery-theme-") + spec.id);
        m_themeGallery->layout()->addWidget(card);
        m_themeCards.push_back(card);
    }
    if (!library.templates().empty()) {
        QScrollArea* templates = galleryScroll(this, m_templateGallery);
        column->addWidget(templates, 1);
        templates->hide();
        // Made here like the theme cards, while the gallery is hidden: cards added
        // to a shown gallery are laid out before they show and stay clipped.
        const model::Presentation& stand = library.themes().empty()
                                               ? templatePreview(library.templates().front().id).first
                                               : themePreview(library.themes().front().id).first;
        for (const core::TemplateSpec& spec : library.templates()) {
            auto* card = new ThemeCard({.preview = stand,
                                        .slideId = QString(),
                                        .renderer = m_renderer.get()},
                                       m_templateGallery);
            card->setObjectName(QStringLiteral("gallery-template-") + spec.id);
            m_templateGallery->layout()->addWidget(card);
            m_templateCards.push_back(card);
        }
    }
    // Runs before the caller can have set onChanged, so this first pass reports to nobody.
    rebuild();
}

NewPresentationContent::~NewPresentationContent() = default;

// Holds everything the preview depends on: id, variant, size and the language actually used.
// Leaving one out would show a stale deck after that setting changes. The "t:" prefix keeps a
// theme apart from a template with the same id, as both kinds share m_previews.
QString NewPresentationContent::themeKey(const QString& themeId) const
{
    const QString locale = m_themes->textsFor(m_localeTag).second;
    return QStringLiteral("t:") + themeId + u':' + QLatin1String(core::themeVariantKey(m_variant)) + u':'
           + sizeKey(m_size) + u':' + locale;
}

// The same scheme with "m:", except that it carries the requested language tag, which
// presentationFromTemplate takes and resolves itself.
QString NewPresentationContent::templateKey(const QString& templateId) const
{
    return QStringLiteral("m:") + templateId + u':' + QLatin1String(core::themeVariantKey(m_variant)) + u':'
           + sizeKey(m_size) + u':' + m_localeTag;
}

// Returns the cached deck and its slide id, building them on the first request for a key. Entries
// are not dropped when a setting changes, so going back to an earlier size or variant builds
// nothing.
const std::pair<model::Presentation, QString>& NewPresentationContent::themePreview(const QString& themeId)
{
    const auto [texts, locale] = m_themes->textsFor(m_localeTag);
    const QString key = themeKey(themeId);
    auto found = m_previews.find(key);
    if (found == m_previews.end()) {
        const core::ThemeSpec* spec = m_themes->library().themeById(themeId);
        // An unknown theme has no translated name, so its id serves as the name.
        const QString name = spec ? texts.themeName(spec->name) : themeId;
        ++m_builds;
        found = m_previews
                    .emplace(key, core::previewPresentation(m_themes->library(), {themeId, m_variant, locale}, m_size,
                                                            texts, texts.variantName(m_variant), name))
                    .first;
    }
    return found->second;
}

// Works like themePreview, but builds the whole template and takes the first slide listed in its
// root as the one to show. That id is empty when the root is missing or has no slides.
const std::pair<model::Presentation, QString>& NewPresentationContent::templatePreview(const QString& templateId)
{
    const QString key = templateKey(templateId);
    auto found = m_previews.find(key);
    if (found == m_previews.end()) {
        // A fixed seed: the same ids on every build, so the renderer's caches hold.
        const auto ids = model::RandomIdSource::seeded(1);
        ++m_builds;
        model::Presentation deck = presentationFromTemplate(*m_themes, templateId, m_localeTag, m_size, m_variant,
                                                            ids.get());
        const auto root = deck.find<model::DocumentRoot>(model::Presentation::rootId());
        const QString first = root && !root->slideIds().isEmpty() ? root->slideIds().front() : QString();
        found = m_previews.emplace(key, std::pair{std::move(deck), first}).first;
    }
    return found->second;
}

// Gives the deck that the card holds now, which for a card still waiting is the first card's deck.
// None for an index past the last card.
std::optional<model::Presentation> NewPresentationContent::shownPreview(size_t index) const
{
    const auto& shown = cards();
    if (index >= shown.size())
        return std::nullopt;
    return shown[index]->cardProps().preview;
}

// An equal size returns early, which spares a rebuild and a call to onChanged. A new size changes
// every cache key, so cards beyond the first ones wait again unless that size was shown before.
void NewPresentationContent::setSize(const model::SlideSize& size)
{
    if (size == m_size)
        return;
    m_size = size;
    rebuild();
}

void NewPresentationContent::setVariant(core::ThemeVariant variant)
{
    if (variant == m_variant)
        return;
    m_variant = variant;
    rebuild();
}

// The templates tab is refused when no template gallery was made, since rebuild would then have no
// cards to fill.
void NewPresentationContent::setTab(GalleryTab tab)
{
    if (tab == m_tab || (tab == GalleryTab::templates && !m_templateGallery))
        return;
    m_tab = tab;
    rebuild();
}

void NewPresentationContent::setTheme(const QString& id)
{
    if (id == m_theme)
        return;
    m_theme = id;
    rebuild();
}

void NewPresentationContent::setTemplate(const QString& id)
{
    if (m_template == id)
        return;
    m_template = id;
    rebuild();
}

// The open tab decides. On the templates tab the template's own theme replaces the picked one; on
// the themes tab the template is left out, though m_template still remembers it for when the user
// returns.
NewPresentationChoice NewPresentationContent::choice() const
{
    std::optional<QString> templateId = m_tab == GalleryTab::templates ? m_template : std::nullopt;
    QString themeId = m_theme;
    if (templateId)
        if (const core::TemplateSpec* spec = m_themes->library().templateById(*templateId))
            themeId = spec->themeId;
    return {themeId, templateId, m_variant, m_size};
}

// The one place where state reaches the widgets, so it can be called after any change. Only the
// open tab's cards are updated; the other tab catches up when setTab opens it.
void NewPresentationContent::rebuild()
{
    const auto app = appTextsOf(parentWidget());
    const auto [texts, locale] = m_themes->textsFor(m_localeTag);
    (void)locale;
    if (m_tabs) {
        auto props = m_tabs->props();
        props.selected = {m_tab};
        m_tabs->setProps(props);
    }
    auto variants = m_variants->props();
    variants.selected = {m_variant};
    m_variants->setProps(variants);
    auto sizes = m_sizes->props();
    sizes.selected = {sizeIndex(m_size)};
    m_sizes->setProps(sizes);
    QPointer<NewPresentationContent> self(this);
    // onConfirm is looked up when a card is activated, not now. The cards first get this callback
    // in the constructor, before the caller has set onConfirm.
    const auto confirm = [self] { if (self && self->onConfirm) self->onConfirm(); };
    const auto& library = m_themes->library();
    // Two steps up from the gallery, past the viewport, is its scroll area; hiding the gallery
    // alone would leave the empty area in the column.
    m_themeGallery->parentWidget()->parentWidget()->setVisible(m_tab == GalleryTab::themes);
    if (m_templateGallery)
        m_templateGallery->parentWidget()->parentWidget()->setVisible(m_tab == GalleryTab::templates);
    bool pending = false;
    if (m_tab == GalleryTab::themes) {
        for (size_t i = 0; i < m_themeCards.size() && i < library.themes().size(); ++i) {
            const core::ThemeSpec& spec = library.themes()[i];
            const QString name = texts.themeName(spec.name);
            // Ready means near the front or already cached. A card that is not ready gets the
            // first theme's deck with an empty slide id, but its own title, label and selection,
            // so it can be picked while its preview is waiting.
            const bool ready = i < kEagerCards || m_previews.count(themeKey(spec.id));
            const auto& preview = themePreview(ready ? spec.id : library.themes().front().id);
            const QString id = spec.id;
            pending = pending || !ready;
            m_themeCards[i]->setCardProps({.preview = preview.first,
                                           .slideId = ready ? preview.second : QString(),
                                           .renderer = m_renderer.get(),
                                           .title = name,
                                           .subtitle = std::nullopt,
                                           .label = app->listPair(name, texts.variantName(m_variant)),
                                           .selected = id == m_theme,
                                           .onSelect = [self, id] { if (self) self->setTheme(id); },
                                           .onActivate = confirm,
                                           .badge = std::nullopt});
        }
    } else {
        // The template cards follow the same rule as the theme cards, with the first template's
        // deck for those that wait.
        for (size_t i = 0; i < library.templates().size(); ++i) {
            const core::TemplateSpec& spec = library.templates()[i];
            const bool ready = i < kEagerCards || m_previews.count(templateKey(spec.id));
            const auto& made = templatePreview(ready ? spec.id : library.templates().front().id);
            const std::pair<model::Presentation, QString> preview{made.first, ready ? made.second : QString()};
            pending = pending || !ready;
            const QString title = texts.templateName(spec.name);
            // The count comes from the template's spec, so it is right even before the preview is
            // built.
            const QString subtitle = app->slideCount(int(spec.slides.size()));
            const QString id = spec.id;
            ThemeCard::Props props{.preview = preview.first,
                                   .slideId = preview.second,
                                   .renderer = m_renderer.get(),
                                   .title = title,
                                   .subtitle = subtitle,
                                   .label = title + QStringLiteral(", ") + subtitle,
                                   .selected = m_template == id,
                                   .onSelect = [self, id] { if (self) self->setTemplate(id); },
                                   .onActivate = confirm,
                                   .badge = std::nullopt};
            m_templateCards[i]->setCardProps(std::move(props));
        }
    }
    // The flag keeps a single fill queued, however many setters call rebuild in the meantime. If
    // six cards are waiting and nothing else changes, six fills follow one after another.
    if (pending && !m_fillScheduled) {
        m_fillScheduled = true;
        // Queued, so the event loop can handle input and painting between two builds. Qt drops the
        // call if this widget is destroyed first.
        QMetaObject::invokeMethod(this, [self] { if (self) self->fillOne(); }, Qt::QueuedConnection);
    }
    // Last, so that a listener sees controls, cards and choice already in agreement.
    if (onChanged)
        onChanged();
}

// Reads the tab and the keys afresh, so a switch of tab, size or variant after queueing makes it
// build what is wanted now. If nothing is waiting any more, it only rebuilds.
void NewPresentationContent::fillOne()
{
    // Cleared before rebuild runs; otherwise rebuild could not queue the next fill and the
    // remaining cards would go on waiting.
    m_fillScheduled = false;
    const auto& library = m_themes->library();
    // The first card still waiting, in the order shown.
    if (m_tab == GalleryTab::themes) {
        for (const core::ThemeSpec& spec : library.themes())
            if (!m_previews.count(themeKey(spec.id))) {
                (void)themePreview(spec.id);
                break;
            }
    } else {
        for (const core::TemplateSpec& spec : library.templates())
            if (!m_previews.count(templateKey(spec.id))) {
                (void)templatePreview(spec.id);
                break;
            }
    }
    rebuild();
}

// Answers none when the dialog is left without confirming, and at once, without showing anything,
// when there is no context, no themes object or no theme in the library.
model::Future<std::optional<NewPresentationChoice>> showNewPresentationDialog(
    QWidget* context, model::SlideSize initialSize, std::shared_ptr<const core::AppThemes> themes)
{
    using Answer = std::optional<NewPresentationChoice>;
    if (!context || !themes || themes->library().themes().empty())
        return model::Future<Answer>::ready(std::nullopt);
    const auto app = appTextsOf(context);
    auto* content = new NewPresentationContent(std::move(themes), initialSize, context);
    auto answer = std::make_shared<Answer>();
    QPointer<NewPresentationContent> shown = content;
    // Shared by the create button and by activating a card. canCreate is asked again here because
    // a card's activation does not go through the button's state.
    const auto confirm = [shown, answer] {
        if (!shown || !shown->canCreate())
            return;
        *answer = shown->choice();
        ux::uxPopRoute(shown, std::nullopt);
    };
    content->onConfirm = confirm;
    // Index 1 is the create action, the second in the list below; reordering the actions means
    // changing it. The button gets an empty action while nothing can be created.
    content->onChanged = [shown, confirm] {
        if (shown)
            setDialogAction(shown, 1, shown->canCreate() ? std::function<void()>(confirm) : std::function<void()>());
    };
    std::vector<ux::UxDialogAction> actions{
        ux::uxCancelAction(context, shown),
        {app->createPresentation(), confirm, ux::UxButtonKind::primary, true}};
    return ux::showUxDialog(context, app->startNewPresentation(), std::move(actions), std::nullopt, content,
                            ux::UxDialogSize::large)
        .then(context, [answer](const ox::RouteResult&) { return *answer; });
}

} // namespace pellavo::desktop
