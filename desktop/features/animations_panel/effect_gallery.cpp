/*
 * Builds the panel that lists the effect kinds of one class and answers the picked one, and opens
 * it in a popover. The constructor lays out empty controls, then rebuildRows() fills in the
 * heading, the class segments and the rows for m_class; showClass() changes the class and fills
 * them again. A tapped row goes through pick() to the onPick callback. showEffectGallery()
 * supplies that callback: it puts the choice in shared storage, then closes the popover, and the
 * returned future reads the storage.
 */
#include "desktop/features/animations_panel/effect_gallery.h"

#include "core/l10n/generated/pellavo_core_localizations.h"
#include "core/l10n/model_labels.h"
#include "desktop/l10n/generated/app_localizations.h"
#include "desktop/shared/app_texts.h"
#include "model/animation/animation_catalog.h"
#include "model/animation/effect_recipe.h"
#include "ox_kit/icons/ox_icon.h"
#include "ux_kit/dialogs/ux_dialog.h"
#include "ux_kit/forms/ux_checkbox.h"
#include "ux_kit/forms/ux_list_row.h"
#include "ux_kit/popovers/ux_popover.h"

#include <QHBoxLayout>
#include "ox_kit/base/kit_text.h"
#include "ux_kit/theme/ux_text_styles.h"

#include <QPointer>
#include <QVBoxLayout>

namespace pellavo::desktop {

using model::EffectClass;

namespace {

// The order here is the order of the segments. EffectClass::file is left out, so no segment offers
// it.
constexpr EffectClass kClasses[] = {EffectClass::entrance, EffectClass::emphasis, EffectClass::exit,
                                    EffectClass::motionPath};

// Checks a starting class before the panel takes it: a panel asked to open on EffectClass::file
// opens on entrance instead, since no segment could show file as selected.
bool isGalleryClass(EffectClass effectClass)
{
    return std::find(std::begin(kClasses), std::end(kClasses), effectClass) != std::end(kClasses);
}

} // namespace

ox::OxIcons effectClassIcon(EffectClass effectClass)
{
    switch (effectClass) {
    case EffectClass::entrance: return ox::OxIcons::animationEntrance;
    case EffectClass::exit: return ox::OxIcons::animationExit;
    case EffectClass::emphasis: return ox::OxIcons::animationEmphasis;
    case EffectClass::motionPath: return ox::OxIcons::motionPath;
    // Leaves the switch for the general icon below, which also serves a value without a case of
    // its own.
    case EffectClass::file: break;
    }
    return ox::OxIcons::animation;
}

// A preset that has no name in the core texts is shown with the general word for an effect, so a
// row or title is not left blank.
QString effectDisplayName(const QWidget* context, EffectClass effectClass, const QString& preset)
{
    const auto texts = coreTextsOf(context);
    return core::effectName(*texts, effectClass, preset).value_or(texts->effect());
}

// The class is read from m_props, not from props, which has been moved from by then. This relies
// on m_props being declared before m_class, as members are initialised in that order.
EffectGalleryPanel::EffectGalleryPanel(const model::AnimationCatalog& catalog, Props props, QWidget* parent)
    : QWidget(parent), m_catalog(catalog), m_props(std::move(props)),
      m_class(isGalleryClass(m_props.initialClass) ? m_props.initialClass : EffectClass::entrance)
{
    setObjectName(QStringLiteral("efeito-galeria"));
    const auto texts = coreTextsOf(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    // Created without props; rebuildRows() gives it its segments and its callback.
    m_classes = new ClassControl({}, this);
    m_classes->setObjectName(QStringLiteral("efeito-classes"));
    column->addWidget(m_classes);
    m_heading = new ox::KitText(this);
    m_heading->setObjectName(QStringLiteral("efeito-classe-titulo"));
    const ux::UxTextStyle strong = ux::UxTextStyles::strong(this);
    // The style is set once here. rebuildRows() copies these props and changes only the text, so
    // font and colour carry over.
    m_heading->setProps({.text = {}, .font = strong.font, .color = strong.color});
    column->addWidget(m_heading);
    m_rows = new QWidget(this);
    m_rowsLayout = new QVBoxLayout(m_rows);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(2);
    column->addWidget(m_rows);
    // m_paragraphs stays null when the choice is not offered, so showByParagraph() may be called
    // only from here and from the check box's own callback.
    if (m_props.offerByParagraph) {
        const auto app = appTextsOf(this);
        m_paragraphs = new ux::UxCheckbox({}, this);
        m_paragraphs->setObjectName(QStringLiteral("efeito-por-paragrafo"));
        showByParagraph();
        column->addWidget(m_paragraphs);
        auto* hint = new ox::KitText(this);
        const ux::UxTextStyle caption = ux::UxTextStyles::caption(this);
        hint->setProps({.text = app->animByParagraphHint(), .font = caption.font, .color = caption.color, .maxLines = 0});
        column->addWidget(hint);
    }
    rebuildRows();
}

void EffectGalleryPanel::showClass(EffectClass effectClass)
{
    m_class = effectClass;
    rebuildRows();
}

// Gives the check box a full set of props from m_byParagraph, and is called again after every
// toggle so that the box shows the stored value.
void EffectGalleryPanel::showByParagraph()
{
    ux::UxCheckbox::Props paragraphs;
    paragraphs.value = m_byParagraph;
    paragraphs.label = appTextsOf(this)->animByParagraph();
    paragraphs.onChanged = [this](bool on) {
        EffectGalleryPanel* const self = this; // the answer replaces this callback
        self->m_byParagraph = on;
        self->showByParagraph();
    };
    m_paragraphs->setCheckboxProps(std::move(paragraphs));
}

void EffectGalleryPanel::rebuildRows()
{
    const auto texts = coreTextsOf(this);
    ox::KitText::Props heading = m_heading->props();
    heading.text = core::effectClassLabel(*texts, m_class);
    m_heading->setProps(std::move(heading));
    ClassControl::Props classes;
    for (EffectClass effectClass : kClasses)
        classes.segments.push_back({effectClass, core::effectClassLabel(*texts, effectClass),
                                    effectClassIcon(effectClass), true});
    classes.selected = {m_class};
    classes.expanded = true;
    classes.label = appTextsOf(this)->animAddEffect();
    classes.onChanged = [this](const std::set<EffectClass>& chosen) {
        // An empty set leaves the shown class as it is. showClass() takes the class by value and
        // nothing is read after it, because the rebuild replaces this callback.
        if (!chosen.empty())
            showClass(*chosen.begin());
    };
    m_classes->setProps(std::move(classes));
    // takeAt() only detaches an item, so the row and its layout item are both deleted here. The
    // rows go at once, so a rebuild must not be started from a row's own onTap.
    while (QLayoutItem* item = m_rowsLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const auto& recipe : m_catalog.recipesOf(m_class)) {
        ux::UxListRow::Props props;
        props.title = effectDisplayName(this, m_class, recipe->kind());
        // Without a current recipe no row is marked.
        props.selected = m_props.current && m_props.current == recipe;
        // m_byParagraph is read when the row is tapped, so toggling the check box needs no new
        // rows.
        props.onTap = [this, recipe] { pick(m_byParagraph, recipe); };
        auto* row = new ux::UxListRow(std::move(props), new ox::OxIcon(effectClassIcon(m_class), 16), nullptr, m_rows);
        row->setObjectName(QStringLiteral("efeito-") + model::effectClassName(m_class) + u'-' + recipe->kind());
        m_rowsLayout->addWidget(row);
    }
}

// m_byParagraph starts as true even when no check box is shown. Combining it with offerByParagraph
// makes a gallery without the offer answer false: false && true gives false.
void EffectGalleryPanel::pick(bool byParagraph, model::Ref<model::EffectRecipe> recipe)
{
    if (m_props.onPick)
        m_props.onPick(EffectGalleryChoice{m_props.offerByParagraph && byParagraph, std::move(recipe)});
}

model::Future<std::optional<EffectGalleryChoice>> showEffectGallery(QWidget* context,
                                                                    const model::AnimationCatalog& catalog,
                                                                    const QString& title,
                                                                    model::Ref<model::EffectRecipe> current,
                                                                    EffectClass initialClass, bool offerByParagraph)
{
    // The popover answers an index into the held choices; the choice itself is no
    // QVariant type.
    auto picked = std::make_shared<std::optional<EffectGalleryChoice>>();
    // The catalogue is captured by reference and the panel keeps a reference too, so it must
    // outlive the popover.
    const auto builder = [&catalog, current, initialClass, offerByParagraph, picked](QWidget* parent) -> QWidget* {
        // The callback has to exist before the panel it closes, so it holds this pointer, which is
        // filled in once the panel is made.
        auto self = std::make_shared<QPointer<QWidget>>();
        // The choice is stored before the route is popped, because the continuation below reads it
        // once the popover has answered.
        EffectGalleryPanel::Props props{[self, picked](const EffectGalleryChoice& choice) {
                                            *picked = choice;
                                            if (*self)
                                                ux::uxPopRoute(*self, QVariant(true));
                                        },
                                        initialClass, current, offerByParagraph};
        auto* panel = new EffectGalleryPanel(catalog, std::move(props), parent);
        *self = panel;
        return panel;
    };
    return ux::showUxPopover(context, builder, title, 300)
        .then(context, [picked](const ox::RouteResult& result) -> std::optional<EffectGalleryChoice> {
            // No result means the popover was dismissed without a pick.
            if (!result)
                return std::nullopt;
            return *picked;
        });
}

} // namespace pellavo::desktop
