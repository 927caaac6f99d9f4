/*
 * Edits one master's theme in a dialog without touching the caller's deck. Each control changes
 * the immutable-style m_edit by copying it with one field replaced, then calls rebuild(), which
 * applies the edit to a scratch deck, checks its contrast and pushes the resulting values back
 * into the controls. The name is the exception: it lives in the text controller and joins the rest
 * only in edit(). Font picks finish later, through a future, and so guard against the content
 * having gone. The dialog function at the end answers the edit on confirmation and nothing
 * otherwise.
 */
#include "desktop/features/master/theme_editor_dialog.h"
#include "desktop/features/master/master_panel.h"

#include "core/app/editor_parts.h"
#include "core/themes/slide_preview.h"
#include "desktop/features/fonts/font_picker_button.h"
#include "desktop/features/properties/text_scale.h"
#include "desktop/features/themes/theme_gallery.h"
#include "desktop/l10n/generated/app_localizations.h"
#include "desktop/shared/app_texts.h"
#include "model/objects/layout.h"
#include "model/objects/master.h"
#include "model/style/color.h"
#include "model/style/fill.h"
#include "model/theme/deck_theme.h"
#include "ox_kit/base/kit_text.h"
#include "ox_kit/icons/ox_icon.h"
#include "ox_kit/theme/ox_color.h"
#include "ox_kit/theme/ox_theme_palette.h"
#include "render/slide/slide_renderer.h"
#include "ux_kit/color/ux_toolbar_color_button.h"
#include "ux_kit/dialogs/ux_dialog.h"
#include "ux_kit/fields/ux_dropdown.h"
#include "ux_kit/fields/ux_text_field.h"
#include "ux_kit/forms/ux_form_row.h"
#include "ux_kit/forms/ux_section.h"
#include "ux_kit/l10n/generated/desktop_ox_localizations.h"
#include "ux_kit/theme/ux_text_styles.h"
#include "ux_kit/toasts/ux_toast.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include <algorithm>

namespace pellavo::desktop {

namespace {

using Slot = model::ThemeSlot;
// The order of this list is the order of the colour tiles in the form.
constexpr Slot kSlots[] = {Slot::dark1,   Slot::light1,  Slot::dark2,   Slot::light2,    Slot::accent1,
                           Slot::accent2, Slot::accent3, Slot::accent4, Slot::accent5,   Slot::accent6,
                           Slot::hyperlink, Slot::followedHyperlink};

// The default branch numbers the accents by their distance from accent1, so accent3 gives 2 + 1 =
// 3. This needs the accent enumerators to stay consecutive, and a new slot that is not an accent
// needs its own case.
QString slotLabel(const AppLocalizations& t, Slot slot)
{
    switch (slot) {
    case Slot::dark1: return t.themeColorDark1();
    case Slot::light1: return t.themeColorLight1();
    case Slot::dark2: return t.themeColorDark2();
    case Slot::light2: return t.themeColorLight2();
    case Slot::hyperlink: return t.hyperlink();
    case Slot::followedHyperlink: return t.themeColorFollowedHyperlink();
    default: return t.themeColorAccent(int(slot) - int(Slot::accent1) + 1);
    }
}

// An issue without a role is worded as the hyperlink's. Both title roles share one word, and a
// role without a case here reads as content.
QString roleText(const AppLocalizations& t, const std::optional<model::PlaceholderRole>& role)
{
    using R = model::PlaceholderRole;
    if (!role)
        return t.hyperlink();
    switch (*role) {
    case R::title:
    case R::centeredTitle: return t.layoutNameTitle();
    case R::picture: return t.pictureLabel();
    case R::footer: return t.footerLabel();
    case R::date: return t.dateLabel();
    case R::slideNumber: return t.slideNumber();
    default: return t.content();
    }
}

// The mask drops whatever stands above the 24 colour bits, a negative number's sign bits included,
// before full alpha is set: 0x1F4E79 becomes 0xFF1F4E79.
ox::OxColor opaque(int32_t rgb)
{
    return ox::OxColor::fromArgb(0xFF000000u | (uint32_t(rgb) & 0xFFFFFFu));
}

// The plain pointer answered is kept alive by `hold`, so the caller must keep `hold` in scope for
// as long as it uses the theme. Null when the master or its theme is not in the deck.
const model::DeckTheme* themeOfMaster(const model::Presentation& deck, const QString& masterId,
                                      model::Ref<model::DeckTheme>& hold)
{
    const auto master = deck.find<model::Master>(masterId);
    hold = master ? deck.find<model::DeckTheme>(master->themeId()) : nullptr;
    return hold.get();
}

} // namespace

QStringList contrastReport(const AppLocalizations& texts, const model::Presentation& preview,
                           const std::vector<core::ContrastIssue>& issues)
{
    if (issues.empty())
        return {texts.themeEditorContrastGood()};
    // The count line tells the full number even when the list is cut: eight issues give six lines,
    // the count of 8 and five details.
    QStringList lines{texts.themeEditorLowContrast(int(issues.size()))};
    for (size_t i = 0; i < issues.size() && i < 5; ++i) {
        const core::ContrastIssue& issue = issues[i];
        const auto layout = preview.find<model::Layout>(issue.layoutId);
        const QString name = layout ? layoutShownName(texts, preview, *layout) : QString();
        lines.push_back(texts.themeEditorContrastIssue(roleText(texts, issue.role), name,
                                                       QString::number(issue.ratio, 'f', 1),
                                                       QString::number(issue.required, 'f', 1)));
    }
    return lines;
}

int ThemeEditorContent::rightColumnWidth(double textScale)
{
    // A scale of zero or less counts as 1, which avoids the division by zero. Scale 1 gives 300,
    // 1.2 gives 250, 1.5 gives 200 raised to 220, and 0.8 gives 375 held down to 300.
    const double scale = textScale > 0 ? textScale : 1;
    return int(std::lround(std::clamp(300.0 / scale, 220.0, 300.0)));
}

// The initialisers lean on the order of the member declarations: the deck and master id are moved
// in first, then m_edit is read from those members, then the name controller from m_edit.
// Reordering the fields in the header would read members not yet built. The arguments are empty
// after the move, so the later initialisers use the members instead.
ThemeEditorContent::ThemeEditorContent(model::Presentation presentation, QString masterId, ux::UxToastService* toasts,
                                       QWidget* parent)
    : QWidget(parent), m_presentation(std::move(presentation)), m_masterId(std::move(masterId)), m_toasts(toasts),
      m_edit(core::ThemeEdit::forMaster(m_presentation, m_masterId)),
      m_name(new ux::UxTextController(m_edit.name, this)), m_renderer(core::EditorParts::renderer()),
      m_previewDeck(m_presentation)
{
    setObjectName(QStringLiteral("theme-editor"));
    const auto t = appTextsOf(parent);
    auto* columns = new QHBoxLayout(this);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(16);
    auto* left = new QVBoxLayout;
    left->setSpacing(0);
    columns->addLayout(left, 1);
    auto* nameField = new ux::UxTextField({.controller = m_name,
                                           .semanticLabel = t->themeName(),
                                           .onChanged = [this](const QString&) { rebuild(); }},
                                          this);
    nameField->setObjectName(QStringLiteral("theme-name"));
    left->addWidget(new ux::UxFormRow({.label = t->themeName(), .labelWidth = 140}, nameField, this));
    left->addWidget(new ux::UxSectionHeader({.title = t->themeEditorColorsHeader()}, nullptr, this));
    auto* tiles = new QWidget(this);
    auto* flow = new CardFlow(tiles, 8);
    for (const Slot slot : kSlots) {
        auto* tile = new QWidget(tiles);
        tile->setFixedWidth(104);
        auto* stack = new QVBoxLayout(tile);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(2);
        auto* button = new ux::UxToolbarColorButton(
            {.icon = ox::OxIcons::fillColor,
             .tooltip = slotLabel(*t, slot),
             .onChanged =
                 [this, slot](std::optional<ox::OxColor> picked) {
                     // An answer without a colour leaves the slot as it was, and the alpha is cut
                     // off because a slot is set by its RGB value alone.
                     if (picked)
                         setColor(slot, int32_t(picked->toArgb() & 0xFFFFFFu));
                 }},
            tile);
        button->setObjectName(QStringLiteral("theme-color-") + model::themeSlotName(slot));
        stack->addWidget(button, 0, Qt::AlignHCenter);
        auto* label = new ox::KitText(tile);
        const ux::UxTextStyle caption = ux::UxTextStyles::caption(this);
        label->setProps({.text = slotLabel(*t, slot), .font = caption.font, .color = caption.color,
                         .alignment = Qt::AlignHCenter | Qt::AlignTop, .maxLines = 3});
        stack->addWidget(label);
        flow->addWidget(tile);
        // Kept as pairs so that rebuild() can give each button its slot's current colour.
        m_colors.emplace_back(slot, button);
    }
    left->addWidget(tiles);
    left->addSpacing(12);
    left->addWidget(new ux::UxSectionHeader({.title = t->themeEditorFontsHeader()}, nullptr, this));
    // The font and background callbacks below hold this guarded pointer, so one that fires after
    // the content is destroyed does nothing.
    QPointer<ThemeEditorContent> self(this);
    m_heading = new FontPickerButton({.tooltip = t->headingsFont(),
                                      .onChanged = [self](const QString& f) { if (self) (void)self->pickFont(true, f); },
                                      .width = 220,
                                      .key = QStringLiteral("theme-heading-font")},
                                     this);
    m_body = new FontPickerButton({.tooltip = t->bodyFont(),
                                   .onChanged = [self](const QString& f) { if (self) (void)self->pickFont(false, f); },
                                   .width = 220,
                                   .key = QStringLiteral("theme-body-font")},
                                  this);
    left->addWidget(new ux::UxFormRow({.label = t->headingsFont(), .labelWidth = 140}, m_heading, this));
    left->addWidget(new ux::UxFormRow({.label = t->bodyFont(), .labelWidth = 140}, m_body, this));
    left->addSpacing(12);
    auto* backgroundRow = new QWidget(this);
    auto* backgroundLine = new QHBoxLayout(backgroundRow);
    backgroundLine->setContentsMargins(0, 0, 0, 0);
    backgroundLine->setSpacing(8);
    // Each theme background carries its index as value, while its label counts from 1. A theme
    // with three backgrounds gives the values -1, 0, 1, 2, -2 in that order; without a theme only
    // white and custom remain.
    std::vector<ux::UxDropdownItem> items{{kWhite, t->themeEditorWhiteBackground()}};
    model::Ref<model::DeckTheme> hold;
    if (const model::DeckTheme* theme = themeOfMaster(m_presentation, m_masterId, hold))
        for (size_t i = 0; i < theme->backgrounds().size(); ++i)
            items.push_back({int(i), t->themeEditorBackgroundOption(int(i) + 1)});
    items.push_back({kCustom, t->customColor()});
    // White is just a starting value; the rebuild() that ends the constructor selects the entry
    // that fits the edit.
    m_background = new ux::UxDropdown({.value = kWhite,
                                       .items = std::move(items),
                                       .onChanged = [self](const QVariant& v) { if (self) self->chooseBackground(v.toInt()); },
                                       .semanticLabel = t->slideMasterBackground()},
                                      backgroundRow);
    m_background->setObjectName(QStringLiteral("theme-master-background"));
    backgroundLine->addWidget(m_background, 1);
    m_custom = new ux::UxToolbarColorButton({.icon = ox::OxIcons::fillColor,
                                             .tooltip = t->customColor(),
                                             .onChanged =
                                                 [self](std::optional<ox::OxColor> picked) {
                                                     if (self && picked)
                                                         self->setCustomColor(int32_t(picked->toArgb() & 0xFFFFFFu));
                                                 }},
                                            backgroundRow);
    m_custom->setObjectName(QStringLiteral("theme-custom-background"));
    backgroundLine->addWidget(m_custom);
    left->addWidget(new ux::UxFormRow({.label = t->slideMasterBackground(), .labelWidth = 140}, backgroundRow, this));
    left->addStretch(1);

    auto* right = new QVBoxLayout;
    right->setSpacing(0);
    // The preview takes the column's whole width: no margins round it.
    right->setContentsMargins(0, 0, 0, 0);
    m_rightBox = new QWidget(this);
    m_rightBox->setLayout(right);
    // Measured once, at construction. rebuild() sizes each new preview by the same stored width,
    // so column and preview agree even if the text scale changes while the dialog is open.
    m_columnWidth = rightColumnWidth(TextScale::factor());
    m_rightBox->setFixedWidth(m_columnWidth);
    columns->addWidget(m_rightBox);
    right->addWidget(new ux::UxSectionHeader({.title = t->previewLabel()}, nullptr, m_rightBox));
    m_previewHolder = new QWidget(m_rightBox);
    m_previewHolder->setLayout(new QVBoxLayout);
    m_previewHolder->layout()->setContentsMargins(0, 0, 0, 0);
    right->addWidget(m_previewHolder);
    right->addSpacing(12);
    auto* reportRow = new QHBoxLayout;
    reportRow->setContentsMargins(0, 0, 0, 0);
    reportRow->setSpacing(8);
    m_warning = new ox::OxIcon(ox::OxIcons::warning, 16, std::nullopt, m_rightBox);
    reportRow->addWidget(m_warning, 0, Qt::AlignTop);
    m_report = new ox::KitText(m_rightBox);
    m_report->setObjectName(QStringLiteral("theme-contrast"));
    reportRow->addWidget(m_report, 1);
    right->addLayout(reportRow);
    right->addStretch(1);
    // Must come last: it writes to the colour buttons, pickers, drop-down, report, icon and
    // preview holder, all made above.
    rebuild();
}

ThemeEditorContent::~ThemeEditorContent() = default;

// m_edit.name keeps the name the editor opened with, since no setter here writes it. Read the edit
// through this method wherever the typed name matters.
core::ThemeEdit ThemeEditorContent::edit() const
{
    return m_edit.copyWith({.name = m_name->text()});
}

// Replaces one slot in a copy of the colours; the other slots and fields of the edit carry over.
void ThemeEditorContent::setColor(model::ThemeSlot slot, int32_t rgb)
{
    m_edit = m_edit.copyWith({.colors = m_edit.colors.withSlot(slot, rgb)});
    rebuild();
}

// The family is taken only after ensureFontAvailable has answered, which may be later than this
// call. Until then the edit, and with it the picker's value as set by rebuild(), stays on the old
// typeface.
model::Future<bool> ThemeEditorContent::pickFont(bool heading, const QString& family)
{
    if (family.isEmpty())
        return model::Future<bool>::ready(false);
    QPointer<ThemeEditorContent> self(this);
    return ensureFontAvailable(this, family, nullptr).then(this, [self, heading, family](bool usable) {
        if (!self)
            return false;
        if (!usable) {
            // The toast service is optional; without it the refusal shows only in the false
            // answer.
            if (self->m_toasts)
                self->m_toasts->show(self, ux::UxToastKind::error, appTextsOf(self)->couldNotUseFont(family));
            return false;
        }
        // Built from m_edit as it stands now, not as it stood at the pick, so a colour changed
        // during the wait is kept.
        self->m_edit = heading ? self->m_edit.copyWith({.headingFont = family})
                               : self->m_edit.copyWith({.bodyFont = family});
        self->rebuild();
        return true;
    });
}

// Derives the selection from the fill itself, since no separate choice is stored. No fill means
// white, and a fill equal to none of the theme's means custom. The backgrounds come from the deck
// as opened, the same list the drop-down was filled from, so the index matches an item's value. Of
// two equal backgrounds the lower index is answered.
int ThemeEditorContent::backgroundChoice() const
{
    if (!m_edit.masterBackground)
        return kWhite;
    model::Ref<model::DeckTheme> hold;
    if (const model::DeckTheme* theme = themeOfMaster(m_presentation, m_masterId, hold))
        for (size_t i = 0; i < theme->backgrounds().size(); ++i)
            if (model::fillEquals(theme->backgrounds()[i], m_edit.masterBackground))
                return int(i);
    return kCustom;
}

// Turns a drop-down value into a fill. kWhite passes both branches and leaves the fill null, which
// backgroundChoice() reads back as white.
void ThemeEditorContent::chooseBackground(int value)
{
    model::Ref<model::Fill> fill;
    if (value == kCustom) {
        // Custom starts from the light1 colour of the moment, copied as a fixed value: changing
        // light1 afterwards does not move this background.
        fill = model::ColorFill::make(model::FixedColor::make(m_edit.colors.rgbOf(Slot::light1)));
    } else if (value >= 0) {
        model::Ref<model::DeckTheme> hold;
        const model::DeckTheme* theme = themeOfMaster(m_presentation, m_masterId, hold);
        // An index outside the theme's list, or a missing theme, leaves the edit untouched and
        // skips the rebuild.
        if (!theme || value >= int(theme->backgrounds().size()))
            return;
        fill = theme->backgrounds()[size_t(value)];
    }
    // The fill is handed over inside a function so that a null fill still counts as a value given,
    // apart from a field left out as in the other copyWith calls.
    m_edit = m_edit.copyWith({.masterBackground = [fill] { return fill; }});
    rebuild();
}

void ThemeEditorContent::setCustomColor(int32_t rgb)
{
    const model::Ref<model::Fill> fill = model::ColorFill::make(model::FixedColor::make(rgb));
    m_edit = m_edit.copyWith({.masterBackground = [fill] { return fill; }});
    rebuild();
}

// Brings the whole form in line with the edit. It takes the edit once, so the report, controls and
// preview all speak of the same state, and works on a preview deck made from m_presentation, so
// successive changes don't pile up on one another's results.
void ThemeEditorContent::rebuild()
{
    const auto t = appTextsOf(parentWidget());
    const core::ThemeEdit now = edit();
    const model::Presentation preview = now.preview(m_presentation, m_masterId);
    const auto issues = core::ThemeContrast::check(preview, m_masterId);
    m_reportLines = contrastReport(*t, preview, issues);
    const ux::UxTextStyle body = ux::UxTextStyles::body(this);
    m_report->setProps({.text = m_reportLines.join(u'\n'), .font = body.font, .color = body.color,
                        .alignment = Qt::AlignLeading | Qt::AlignTop, .maxLines = 0, .liveRegion = true});
    m_warning->setHidden(issues.empty());
    // The properties are read, changed in one field and set again, so the tooltip and callback
    // given at construction survive.
    for (const auto& entry : m_colors) {
        auto props = entry.second->props();
        props.color = opaque(now.colors.rgbOf(entry.first));
        entry.second->setProps(props);
    }
    for (auto* picker : {m_heading, m_body}) {
        auto props = picker->props();
        props.value = picker == m_heading ? now.headingFont : now.bodyFont;
        picker->setProps(props);
    }
    // Computed anew from the fill, so the drop-down can land on another entry than the one last
    // chosen, for instance when a custom colour equals one of the theme's fills.
    const int choice = backgroundChoice();
    auto dropdown = m_background->dropdownProps();
    dropdown.value = choice;
    m_background->setDropdownProps(dropdown);
    m_custom->setVisible(choice == kCustom);
    // Custom also covers fills that are no plain colour and colours that are not fixed. Those have
    // no single RGB value to show here, so the button keeps the colour it had.
    if (choice == kCustom && now.masterBackground && now.masterBackground->is<model::ColorFill>()) {
        const auto& color = now.masterBackground->as<model::ColorFill>().color;
        auto props = m_custom->props();
        if (color && color->isFixed())
            props.color = opaque(color->as<model::FixedColor>().rgb);
        m_custom->setProps(props);
    }
    // The preview layout: the master's first title-and-content layout, else its first.
    QString layoutId;
    if (const auto master = preview.find<model::Master>(m_masterId)) {
        for (const QString& id : master->layoutIds())
            if (const auto layout = preview.find<model::Layout>(id); layout && layout->role() == model::LayoutRole::titleContent) {
                layoutId = id;
                break;
            }
        // The fallback applies only when the search above found nothing. A master without layouts
        // leaves the id empty, and the preview is then made with that empty id.
        if (layoutId.isEmpty() && !master->layoutIds().isEmpty())
            layoutId = master->layoutIds().front();
    }
    // The preview widget is replaced only when there is none yet or when the deck or layout
    // differs from what it shows; otherwise the present one stays.
    if (!m_preview || !preview.sameAs(m_previewDeck) || layoutId != m_previewLayout) {
        m_previewDeck = preview;
        m_previewLayout = layoutId;
        // Null the first time, which delete accepts. Deleting a widget also takes it out of the
        // holder's layout, so the old and new previews never stand there together.
        delete m_preview;
        auto* shown = new core::SlidePreview(m_previewDeck, layoutId, *m_renderer, t->previewLabel(), m_previewHolder);
        // The height is asked of the widget itself, so the page keeps its aspect at the column's
        // fixed width.
        shown->setFixedSize(m_columnWidth, shown->heightForWidth(m_columnWidth));
        shown->showPrompts(editorLabelsOf(this));
        shown->setOutline(ox::OxThemePalette::of(this).border.toQColor());
        m_preview = shown;
        m_previewHolder->layout()->addWidget(m_preview);
    }
}

// The edit travels through a shared holder rather than the route's result. Only the confirm action
// fills it, so a dialog closed in another way answers nullopt.
model::Future<std::optional<core::ThemeEdit>> showThemeEditorDialog(QWidget* context, const QString& masterId,
                                                                    const model::Presentation& presentation,
                                                                    ux::UxToastService* toasts)
{
    using Answer = std::optional<core::ThemeEdit>;
    // Without a widget to open on, or with a master the deck doesn't have, no dialog opens and the
    // future is ready at once with no edit.
    if (!context || !presentation.find<model::Master>(masterId))
        return model::Future<Answer>::ready(std::nullopt);
    const auto t = appTextsOf(context);
    auto* content = new ThemeEditorContent(presentation, masterId, toasts, context);
    auto answer = std::make_shared<Answer>();
    QPointer<ThemeEditorContent> shown = content;
    std::vector<ux::UxDialogAction> actions{
        ux::uxCancelAction(context, shown),
        {t->themeEditorConfirm(),
         [shown, answer] {
             // The edit must be read while the content still exists, so it is stored before the
             // route is popped. If the content has already gone, the answer stays empty.
             if (!shown)
                 return;
             *answer = shown->edit();
             ux::uxPopRoute(shown, std::nullopt);
         },
         ux::UxButtonKind::primary, true}};
    // The holder is read when the route has finished, by which time a confirmation has written to
    // it.
    return ux::showUxDialog(context, t->themeEditorTitle(), std::move(actions), std::nullopt, content,
                            ux::UxDialogSize::large)
        .then(context, [answer](const ox::RouteResult&) { return *answer; });
}

} // namespace pellavo::desktop
