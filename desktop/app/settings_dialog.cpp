/*
 * Shows the settings as sections, with a form controller behind each one that has values to save.
 * The dialog keeps the state, while the section and its footer are built anew from that state on
 * each rebuild. A control's callback edits the section's form, the form's listener queues a
 * rebuild, and the update button saves the form. Changing the section and closing both go through
 * discardChanges first and go on only when it answers true. A counter shared by the whole program
 * keeps show() from opening a second dialog while one exists.
 */
#include "desktop/app/settings_dialog.h"

#include "desktop/app/document_settings.h"
#include "desktop/features/presenter/presentation_section.h"
#include "desktop/l10n/app_labels.h"
#include "desktop/l10n/generated/app_localizations.h"
#include "desktop/shared/app_links.h"
#include "desktop/shared/app_texts.h"
#include "desktop/shared/settings_rows.h"
#include "l10n/date_formats.h"
#include "l10n/locale.h"
#include "ox_kit/base/context_values.h"
#include "ox_kit/base/kit_text.h"
#include "ox_kit/icons/ox_icon.h"
#include "ox_kit/theme/ox_theme_palette.h"
#include "ux_kit/buttons/ux_button.h"
#include "ux_kit/dialogs/ux_dialog.h"
#include "ux_kit/l10n/generated/desktop_ox_localizations.h"
#include "ux_kit/fields/ux_dropdown.h"
#include "ux_kit/forms/ux_checkbox.h"
#include "ux_kit/forms/ux_form_row.h"
#include "ux_kit/forms/ux_list_row.h"
#include "ux_kit/settings/ux_settings_form_controller.h"
#include "ux_kit/settings/ux_settings_layout.h"
#include "ux_kit/theme/ux_text_styles.h"
#include "ux_kit/toasts/ux_toast.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <array>

namespace pellavo::desktop {

namespace {

// Raised by the constructor and lowered by the destructor, so it follows the dialog's real
// lifetime and not the moment a close was asked for.
int g_openCount = 0;
QPointer<SettingsDialog> g_current;

// Indexed by the enum's number, so the order here must match SettingsSectionId. The names also
// serve as the layout's section ids.
const char* const kSectionNames[] = {"appearance", "files", "presentation", "more"};

QString idOf(SettingsSectionId id)
{
    return QString::fromLatin1(kSectionNames[int(id)]);
}

// The order is the order on screen, filled row by row in themeVariantGallery.
constexpr std::array<ox::OxThemeVariant, 11> kLightVariants{
    ox::OxThemeVariant::standard, ox::OxThemeVariant::ocean,    ox::OxThemeVariant::sage,
    ox::OxThemeVariant::lavender, ox::OxThemeVariant::peach,    ox::OxThemeVariant::rose,
    ox::OxThemeVariant::mint,     ox::OxThemeVariant::sand,     ox::OxThemeVariant::sky,
    ox::OxThemeVariant::terracotta, ox::OxThemeVariant::mist};
constexpr std::array<ox::OxThemeVariant, 11> kDarkVariants{
    ox::OxThemeVariant::standard, ox::OxThemeVariant::midnight, ox::OxThemeVariant::abyss,
    ox::OxThemeVariant::forest,   ox::OxThemeVariant::wine,     ox::OxThemeVariant::amethyst,
    ox::OxThemeVariant::amber,    ox::OxThemeVariant::petrol,   ox::OxThemeVariant::chocolate,
    ox::OxThemeVariant::slate,    ox::OxThemeVariant::moss};

QString languageLabel(const AppLocalizations& t, AppLanguages language)
{
    // There is no default on purpose of coverage: compilers can then warn when a new language has
    // no case here.
    switch (language) {
    case AppLanguages::portuguese: return t.languageNamePortuguese();
    case AppLanguages::brazillianPortuguese: return t.languageNamePortugueseBrazil();
    case AppLanguages::english: return t.languageNameEnglish();
    case AppLanguages::french: return t.languageNameFrench();
    case AppLanguages::spanish: return t.languageNameSpanish();
    case AppLanguages::deutsch: return t.languageNameGerman();
    case AppLanguages::esperanto: return t.languageNameEsperanto();
    case AppLanguages::italian: return t.languageNameItalian();
    case AppLanguages::dutch: return t.languageNameDutch();
    case AppLanguages::turkish: return t.languageNameTurkish();
    case AppLanguages::finnish: return t.languageNameFinnish();
    case AppLanguages::polish: return t.languageNamePolish();
    case AppLanguages::russian: return t.languageNameRussian();
    case AppLanguages::ukrainian: return t.languageNameUkrainian();
    case AppLanguages::japanese: return t.languageNameJapanese();
    }
    // Reached by a number outside the enum, which gives an empty label.
    return {};
}

// Each language in its own words, so that whoever picked one they cannot read
// still finds theirs; the interface language's name for it follows.
QString languageEntry(const AppLocalizations& current, AppLanguages language)
{
    // Kept for the life of the program, because a language's name for itself does not depend on
    // the interface language. An entry still empty is looked up again at the next call.
    static std::array<QString, kAppLanguageCount> ownNames;
    QString& own = ownNames[size_t(language)];
    if (own.isEmpty()) {
        if (const auto locale = l10n::Locale::fromTag(localeTagOf(language)))
            own = languageLabel(*lookupAppLocalizations(*locale), language);
    }
    const QString here = languageLabel(current, language);
    // With "Deutsch" as the own name and "German" as the interface's, the entry reads "Deutsch —
    // German". If both are equal, or the own name could not be found, the interface's name stands
    // alone.
    return own.isEmpty() || own == here ? here : own + QStringLiteral(" — ") + here;
}

ox::KitText* textView(const QString& text, const ux::UxTextStyle& style, int maxLines = 0,
                      Qt::Alignment alignment = Qt::AlignLeading | Qt::AlignVCenter)
{
    // Created without a parent; the layout the caller adds it to takes it over.
    auto* view = new ox::KitText;
    ox::KitText::Props props;
    props.text = text;
    props.font = style.font;
    props.color = style.color;
    props.maxLines = maxLines;
    props.alignment = alignment;
    view->setProps(props);
    return view;
}

// One sample of a palette variant: a miniature of its surface, text and accent,
// its name under it, a check when chosen.
class ThemeVariantSample : public QWidget {
public:
    ThemeVariantSample(ox::OxBrightness brightness, ox::OxThemeVariant variant, QString name, bool selected,
                       std::function<void()> choose)
        : m_palette(ox::OxThemeVariantPalettes::resolve(brightness, variant))
        , m_name(std::move(name))
        , m_selected(selected)
        , m_choose(std::move(choose))
    {
        setObjectName(QStringLiteral("settings-variant-") + (brightness == ox::OxBrightness::light ? "light" : "dark")
                      + QLatin1Char('-') + ox::nameOf(variant));
        setFixedSize(96, 92);
        // An empty callback, as given while a save is running, makes the sample inert: it takes no
        // focus, and the mouse and key handlers test the callback as well.
        setFocusPolicy(m_choose ? Qt::StrongFocus : Qt::NoFocus);
        // Makes Qt repaint the sample when the pointer enters or leaves, which the underMouse()
        // test in paintEvent depends on.
        setAttribute(Qt::WA_Hover);
        setAccessibleName(m_name);
    }
    [[nodiscard]] bool isSelected() const { return m_selected; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Two palettes are in use: this one, of the dialog around the sample, colours the outline
        // and the badge, while m_palette colours the miniature with the variant on offer.
        const ox::OxThemePalette context = ox::OxThemePalette::of(this, false);
        // With the fixed size of 96 by 92 this is 88 wide and ends at y = 56, which leaves the
        // name a strip 32 high from y = 60.
        const QRectF mini(4, 4, width() - 8, 52);
        // Focus and hover get the same outline as the chosen sample; the badge below is what sets
        // the chosen one apart.
        const bool strong = m_selected || hasFocus() || underMouse();
        p.setPen(QPen((strong ? context.accent : context.border).toQColor(), strong ? 2 : 1));
        p.setBrush(m_palette.surface.toQColor());
        p.drawRoundedRect(mini, 6, 6);
        p.setPen(Qt::NoPen);
        p.setBrush(m_palette.surfaceMuted.toQColor());
        p.drawRoundedRect(QRectF(mini.left() + 6, mini.top() + 6, 18, mini.height() - 12), 3, 3);
        p.setBrush(m_palette.foreground.toQColor());
        // The bars start 30 from the miniature's left edge, clear of the strip that ends at 24. At
        // a width of 88 the two text bars are 48 and 36 long.
        p.drawRoundedRect(QRectF(mini.left() + 30, mini.top() + 10, mini.width() - 40, 5), 2, 2);
        p.setBrush(m_palette.textMuted.toQColor());
        p.drawRoundedRect(QRectF(mini.left() + 30, mini.top() + 20, mini.width() - 52, 5), 2, 2);
        p.setBrush(m_palette.accent.toQColor());
        p.drawRoundedRect(QRectF(mini.left() + 30, mini.bottom() - 16, 24, 9), 3, 3);
        if (m_selected) {
            p.setBrush(context.accent.toQColor());
            // Lies at x = 74, y = 8 for the fixed size; the tick then runs from (77.5, 15) through
            // (80, 18) to (84.5, 12).
            const QRectF badge(mini.right() - 18, mini.top() + 4, 14, 14);
            p.drawEllipse(badge);
            p.setPen(QPen(context.onAccent.toQColor(), 1.6));
            QPainterPath tick;
            tick.moveTo(badge.left() + 3.5, badge.center().y());
            tick.lineTo(badge.left() + 6, badge.bottom() - 4);
            tick.lineTo(badge.right() - 3.5, badge.top() + 4);
            // drawPath also fills with the current brush, which would turn the open tick into a
            // solid triangle.
            p.setBrush(Qt::NoBrush);
            p.drawPath(tick);
        }
        const auto style = ux::UxTextStyles::small(this);
        p.setFont(style.font);
        p.setPen(style.color.toQColor());
        p.drawText(QRectF(0, mini.bottom() + 4, width(), height() - mini.bottom() - 4),
                   Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, m_name);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Acts on release and only inside the sample, so moving off before letting go withdraws
        // the choice.
        if (m_choose && rect().contains(event->position().toPoint()))
            m_choose();
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        if (m_choose && (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
            m_choose();
            // Leaving without the base class keeps the key event accepted; other keys go to the
            // base, which passes them on to the parent.
            return;
        }
        QWidget::keyPressEvent(event);
    }

private:
    ox::OxThemePalette m_palette;
    QString m_name;
    bool m_selected;
    std::function<void()> m_choose;
};

// The variants of one brightness in rows of samples 8 apart.
QWidget* themeVariantGallery(const AppLocalizations& t, ox::OxBrightness brightness, ox::OxThemeVariant selected,
                             const std::function<void(ox::OxThemeVariant)>& choose)
{
    auto* gallery = new QWidget;
    gallery->setObjectName(QStringLiteral("settings-gallery-") + (brightness == ox::OxBrightness::light ? "light" : "dark"));
    auto* grid = new QGridLayout(gallery);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(8);
    const auto& variants = brightness == ox::OxBrightness::light ? kLightVariants : kDarkVariants;
    constexpr int kPerRow = 6;
    for (size_t i = 0; i < variants.size(); ++i) {
        const ox::OxThemeVariant v = variants[i];
        std::function<void()> onChoose;
        // The callback is copied into each sample, as the samples outlive this call's reference.
        // Without one, onChoose stays empty and the sample is inert.
        if (choose)
            onChoose = [choose, v] { choose(v); };
        // Index 7 lands in row 1, column 1; the eleven variants fill one row of six and one of
        // five.
        grid->addWidget(new ThemeVariantSample(brightness, v, themeVariantLabel(t, v), v == selected, onChoose),
                        int(i) / kPerRow, int(i) % kPerRow);
    }
    // The empty column after the last sample takes the spare width, so the samples stay together
    // at the leading edge.
    grid->setColumnStretch(kPerRow, 1);
    return gallery;
}

QString hoursAndMinutes(const QString& localeTag, int hour)
{
    // A locale without date symbols is formatted with the English ones. The day in the next line
    // is arbitrary, as the hour is what varies.
    const QString name = l10n::hasDateSymbols(localeTag) ? localeTag : QStringLiteral("en");
    return l10n::formatDate(name, QStringLiteral("Hm"), QDateTime(QDate(2000, 1, 1), QTime(hour, 0)));
}

QWidget* appearanceSection(QWidget* context, ux::UxSettingsFormController<DesktopSeeds>& form)
{
    auto* section = new QWidget;
    section->setObjectName(QStringLiteral("settings-appearance"));
    // There is no value until the form has loaded. The named but empty section stands in until the
    // form's listener brings a rebuild.
    if (!form.editedValue())
        return section;
    const auto t = appTextsOf(context);
    const DesktopSeeds seeds = *form.editedValue();
    const bool enabled = form.status() != ux::UxSettingsFormStatus::saving;
    // A drop-down's choice written into the edited seeds; none while saving.
    auto edit = [&form, enabled](void (*apply)(DesktopSeeds&, int)) -> std::function<void(const QVariant&)> {
        // An empty function leaves the control without a change callback, so nothing can be edited
        // during a save.
        if (!enabled)
            return {};
        return [&form, apply](const QVariant& v) {
            // The change is made to the seeds that update hands in, not to the copy taken when the
            // section was built, and it touches a single field.
            form.update([apply, value = v.toInt()](DesktopSeeds seeds) {
                apply(seeds, value);
                return seeds;
            });
        };
    };
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    ux::UxDropdown::Props mode;
    // The drop-downs carry enum values as plain integers; the matching onChanged casts the integer
    // back.
    mode.value = int(seeds.themeMode);
    for (ox::OxThemeMode m : {ox::OxThemeMode::light, ox::OxThemeMode::dark, ox::OxThemeMode::system,
                              ox::OxThemeMode::scheduled})
        mode.items.push_back({int(m), themeModeLabel(*t, m)});
    mode.onChanged = edit([](DesktopSeeds& s, int v) { s.themeMode = ox::OxThemeMode(v); });
    mode.fitsEveryItem = true;
    const QString tag = appLocaleNameOf(context);
    column->addWidget(settingsFormRow(QStringLiteral("settings-theme"), t->themeLabel(),
                              themeModeHint(*t, seeds.themeMode, hoursAndMinutes(tag, 8), hoursAndMinutes(tag, 18)),
                              new ux::UxDropdown(mode)));

    std::vector<ox::OxBrightness> shown;
    switch (seeds.themeMode) {
    case ox::OxThemeMode::light: shown = {ox::OxBrightness::light}; break;
    case ox::OxThemeMode::dark: shown = {ox::OxBrightness::dark}; break;
    // The system and scheduled modes can lead to either brightness, so both galleries are offered.
    default: shown = {ox::OxBrightness::light, ox::OxBrightness::dark}; break;
    }
    for (ox::OxBrightness b : shown) {
        const bool light = b == ox::OxBrightness::light;
        column->addWidget(textView(light ? t->themeVariantLightTitle() : t->themeVariantDarkTitle(),
                                   ux::UxTextStyles::strong(context), 1));
        std::function<void(ox::OxThemeVariant)> choose;
        if (enabled) {
            choose = [&form, light](ox::OxThemeVariant v) {
                // Light and dark variants are separate fields: choosing a dark one leaves the
                // light choice as it was.
                form.update([v, light](DesktopSeeds s) {
                    (light ? s.lightThemeVariant : s.darkThemeVariant) = v;
                    return s;
                });
            };
        }
        column->addWidget(themeVariantGallery(*t, b, light ? seeds.lightThemeVariant : seeds.darkThemeVariant, choose));
    }
    column->addWidget(settingsDivider(context));

    ux::UxDropdown::Props language;
    language.value = int(seeds.language);
    // Relies on the languages being numbered from 0 without gaps up to kAppLanguageCount.
    for (int i = 0; i < kAppLanguageCount; ++i)
        language.items.push_back({i, languageEntry(*t, AppLanguages(i))});
    language.onChanged = edit([](DesktopSeeds& s, int v) { s.language = AppLanguages(v); });
    column->addWidget(settingsFormRow(QStringLiteral("settings-language"), t->languageLabel(), t->settingsLanguageHint(),
                              new ux::UxDropdown(language)));
    column->addWidget(settingsDivider(context));

    ux::UxDropdown::Props font;
    font.value = int(seeds.fontFamily);
    // Font names are proper names and are shown untranslated, unlike the labels around them.
    font.items = {{int(ox::OxFontFamily::notoSans), QStringLiteral("Noto Sans")},
                  {int(ox::OxFontFamily::ibmPlexSans), QStringLiteral("IBM Plex Sans")},
                  {int(ox::OxFontFamily::manrope), QStringLiteral("Manrope")}};
    font.onChanged = edit([](DesktopSeeds& s, int v) { s.fontFamily = ox::OxFontFamily(v); });
    column->addWidget(settingsFormRow(QStringLiteral("settings-font"), t->fontLabel(), t->settingsFontHint(),
                              new ux::UxDropdown(font)));
    column->addStretch(1);
    return section;
}

QWidget* filesSection(QWidget* context, ux::UxSettingsFormController<DocumentSettingsValues>& form)
{
    auto* section = new QWidget;
    section->setObjectName(QStringLiteral("settings-files"));
    // As in the appearance section, an empty widget stands in until the values have loaded.
    if (!form.editedValue())
        return section;
    const auto t = appTextsOf(context);
    const DocumentSettingsValues values = *form.editedValue();
    const bool enabled = form.status() != ux::UxSettingsFormStatus::saving;
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    // The member pointer names the setting to write, so one helper serves both check boxes. During
    // a save the box gets no callback.
    auto box = [&](const QString& key, const QString& label, bool value, bool DocumentSettingsValues::*field) {
        ux::UxCheckbox::Props props;
        props.value = value;
        props.label = label;
        if (enabled) {
            props.onChanged = [&form, field](bool on) {
                form.update([on, field](DocumentSettingsValues v) {
                    v.*field = on;
                    return v;
                });
            };
        }
        auto* check = new ux::UxCheckbox(props);
        check->setObjectName(key);
        return check;
    };
    column->addWidget(settingsFormRow(QStringLiteral("settings-autosave-row"), t->autosaveToFile(), t->settingsAutosaveHint(),
                              box(QStringLiteral("settings-autosave"), t->autosaveToFile(), values.autosaveToFile,
                                  &DocumentSettingsValues::autosaveToFile)));
    column->addWidget(settingsDivider(context));
    column->addWidget(settingsFormRow(QStringLiteral("settings-reopen-row"), t->reopenLastSession(), t->settingsReopenHint(),
                              box(QStringLiteral("settings-reopen"), t->reopenLastSession(), values.reopenLastTabs,
                                  &DocumentSettingsValues::reopenLastTabs)));
    column->addStretch(1);
    return section;
}

} // namespace

QString toString(SettingsSectionId id)
{
    return QStringLiteral("SettingsSectionId.") + idOf(id);
}

MoreSection::MoreSection(MoreSectionActions actions, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("settings-more"));
    const auto t = appTextsOf(parent);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    // Builds one row and adds it to the column, so the order of the calls below is the order on
    // screen. Each row keeps its own copy of its action.
    auto row = [&](const QString& key, const QString& title, std::optional<QString> subtitle, ox::OxIcons icon,
                   std::function<void()> action) {
        ux::UxListRow::Props props;
        props.title = title;
        props.subtitle = std::move(subtitle);
        props.onTap = std::move(action);
        auto* view = new ux::UxListRow(props, new ox::OxIcon(icon, 18));
        view->setObjectName(key);
        column->addWidget(view);
    };
    row(QStringLiteral("settings-more-release-notes"), t->releaseNotes(), t->versionNumber(AppLinks::version()),
        ox::OxIcons::notes, actions.releaseNotes);
    row(QStringLiteral("settings-more-credits"), t->credits(), std::nullopt, ox::OxIcons::packages, actions.credits);
    column->addSpacing(12);
    row(QStringLiteral("settings-more-contact"), t->aboutContact(), AppLinks::supportEmail(), ox::OxIcons::at,
        actions.contact);
    row(QStringLiteral("settings-more-report"), t->aboutReportIssue(), std::nullopt, ox::OxIcons::bug, actions.report);
    column->addSpacing(16);
    auto* madeIn = textView(t->aboutMadeIn(), ux::UxTextStyles::body(this), 0, Qt::AlignCenter);
    madeIn->setObjectName(QStringLiteral("settings-more-made-in-brazil"));
    column->addWidget(madeIn);
    column->addStretch(1);
}

// Asking for the presentation section without its settings service opens the appearance section
// instead. That test reads m_services, which must therefore be declared before m_selected in the
// class.
SettingsDialog::SettingsDialog(Services services, SettingsSectionId initial, QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services))
    , m_selected(initial == SettingsSectionId::presentation && !m_services.presentation ? SettingsSectionId::appearance
                                                                                         : initial)
{
    setObjectName(QStringLiteral("settings-dialog"));
    ++g_openCount;
    g_current = this;
    // The controllers' functions capture these plain pointers and not the dialog, so the settings
    // objects have to outlive the controllers.
    AppearanceSettings* appearance = m_services.appearance;
    DocumentSettings* documents = m_services.documents;
    // Loading is immediate here, as the value is already in memory. The writer receives the
    // previous seeds next to the new ones, while the other two forms save the new values alone.
    m_appearance = std::make_unique<ux::UxSettingsFormController<DesktopSeeds>>(
        [appearance] { return model::Future<DesktopSeeds>::ready(appearance->value()); },
        [appearance](const DesktopSeeds& previous, const DesktopSeeds& next) {
            return appearance->writeAppearance(previous, next);
        });
    m_files = std::make_unique<ux::UxSettingsFormController<DocumentSettingsValues>>(
        [documents] { return documents->load(); },
        [documents](const DocumentSettingsValues&, const DocumentSettingsValues& next) { return documents->save(next); });
    // m_presentation stays null without the service, and the rest of the class tests that pointer
    // to decide whether the section exists.
    if (PresentationSettings* presentation = m_services.presentation) {
        m_presentation = std::make_unique<ux::UxSettingsFormController<PresentationSettingsValues>>(
            [presentation] { return presentation->load(); },
            [presentation](const PresentationSettingsValues&, const PresentationSettingsValues& next) {
                return presentation->save(next);
            });
    }
    // A section shows its own form only: another form loading or changing
    // meanwhile leaves what is on screen (and a list's open menu) as it is.
    for (auto* form : forms())
        form->addListener([this, form] {
            if (form == selectedForm())
                scheduleRebuild();
        });
    auto* fill = new QVBoxLayout(this);
    fill->setContentsMargins(0, 0, 0, 0);
    m_layout = new ux::UxSettingsLayout({}, this);
    fill->addWidget(m_layout);
    // Gives the dialog its first content before any form has loaded. The listeners and m_layout
    // must be in place before the loads start, since a form's notice leads to rebuild(), which
    // uses both the forms and the layout.
    rebuild();
    (void)m_appearance->load();
    (void)m_files->load();
    if (m_presentation)
        (void)m_presentation->load();
}

SettingsDialog::~SettingsDialog()
{
    --g_openCount;
    // Cleared by hand because a QPointer turns null only in the base classes' destructors, after
    // this body has run. The comparison leaves a newer dialog's entry alone.
    if (g_current == this)
        g_current = nullptr;
    // Has to happen in this body, while the unique_ptr members that forms() reads still hold the
    // controllers.
    for (auto* form : forms())
        form->dispose();
}

bool SettingsDialog::show(QWidget* context, Services services, SettingsSectionId initial)
{
    // False tells the caller that no new dialog was opened, either because one exists already or
    // because there is no widget to show it from.
    if (g_openCount > 0 || !context)
        return false;
    (void)ux::showUxSettingsDialog(
        context,
        [services = std::move(services), initial](QWidget& inside) -> QWidget* {
            // The builder holds its own copy of the services, so it does not depend on the
            // caller's object when it runs.
            return new SettingsDialog(services, initial, &inside);
        },
        ux::desktopOxLocalizationsOf(context)->settings());
    return true;
}

int SettingsDialog::openCount()
{
    return g_openCount;
}

SettingsDialog* SettingsDialog::current()
{
    return g_current;
}

std::vector<ux::UxSettingsFormControllerBase*> SettingsDialog::forms() const
{
    // The pointers are borrowed from the unique_ptr members. A missing presentation form is left
    // out, so callers can use each entry without a null test.
    std::vector<ux::UxSettingsFormControllerBase*> all{m_appearance.get(), m_files.get()};
    if (m_presentation)
        all.push_back(m_presentation.get());
    return all;
}

bool SettingsDialog::anyDirty() const
{
    return m_appearance->isDirty() || m_files->isDirty() || (m_presentation && m_presentation->isDirty());
}

// The sections' headings and dividers take the theme's colours when they are
// built: a theme chosen here, or one the schedule brings, builds them again.
bool SettingsDialog::event(QEvent* event)
{
    if (event->type() == ox::ContextChangedEvent::eventType())
        scheduleRebuild();
    return QWidget::event(event);
}

void SettingsDialog::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The enclosing dialog is looked up once this widget is being shown, and without one no guard
    // is set. The guard's first function reports whether nothing is unsaved; the second leads to
    // requestClose(), which asks before it closes.
    if (auto* dialog = ux::UxSettingsDialog::of(this))
        dialog->setPopGuard([this] { return !anyDirty(); }, [this] { requestClose(); });
}

// A control's own callback must not delete it: rebuilding waits for the event loop.
void SettingsDialog::scheduleRebuild()
{
    // Several notices before the event loop gets its turn end in a single rebuild.
    if (m_rebuildQueued)
        return;
    m_rebuildQueued = true;
    // Passing the dialog as context drops the call if the dialog is destroyed first.
    QTimer::singleShot(0, this, [this] {
        // Cleared before the rebuild and not after it, so a change reported while rebuilding can
        // queue another one.
        m_rebuildQueued = false;
        rebuild();
    });
}

void SettingsDialog::rebuild()
{
    const auto t = appTextsOf(this);
    ux::UxSettingsLayout::Props props;
    props.title = ux::desktopOxLocalizationsOf(this)->settings();
    props.sections = {{idOf(SettingsSectionId::appearance), t->settingsSectionAppearance(), ox::OxIcons::palette},
                      {idOf(SettingsSectionId::files), t->settingsSectionFiles(), ox::OxIcons::folder}};
    // The section is listed only with its form; select() refuses its id in the same case.
    if (m_presentation)
        props.sections.push_back({idOf(SettingsSectionId::presentation), t->settingsSlideshowSection(), ox::OxIcons::play});
    props.sections.push_back({idOf(SettingsSectionId::more), t->settingsSectionMore(), ox::OxIcons::info});
    props.selectedId = idOf(m_selected);
    // The layout reports a section by its string id, which is turned back into the enum by
    // comparing it with each name.
    props.onSelect = [this](const QString& id) {
        for (SettingsSectionId s : {SettingsSectionId::appearance, SettingsSectionId::files,
                                    SettingsSectionId::presentation, SettingsSectionId::more}) {
            if (idOf(s) == id)
                select(s);
        }
    };
    props.onClose = [this] { requestClose(); };
    // Content and footer are new widgets at each rebuild, so callers must not keep pointers to the
    // controls inside them.
    props.content = content();
    props.footer = footer();
    m_layout->setProps(std::move(props));
}

QWidget* SettingsDialog::content()
{
    switch (m_selected) {
    case SettingsSectionId::appearance: return appearanceSection(this, *m_appearance);
    case SettingsSectionId::files: return filesSection(this, *m_files);
    case SettingsSectionId::presentation:
        if (m_presentation)
            return presentationSection(this, *m_presentation, m_services.presentation->displays());
        // The constructor and select() keep this section from being chosen without its form;
        // should it happen, the result is the same as for the "more" section.
        break;
    case SettingsSectionId::more: break;
    }
    // Without a builder for the section an empty widget takes its place, so the layout gets a
    // content widget either way.
    return m_services.more ? m_services.more() : new QWidget;
}

// Null means that the section has nothing to save, as with "more": it then has no footer, and
// notices from the forms cause no rebuild.
ux::UxSettingsFormControllerBase* SettingsDialog::selectedForm() const
{
    switch (m_selected) {
    case SettingsSectionId::appearance: return m_appearance.get();
    case SettingsSectionId::files: return m_files.get();
    case SettingsSectionId::presentation: return m_presentation.get();
    case SettingsSectionId::more: break;
    }
    return nullptr;
}

QWidget* SettingsDialog::footer()
{
    ux::UxSettingsFormControllerBase* form = selectedForm();
    if (!form)
        return nullptr;
    const auto t = appTextsOf(this);
    const bool saving = form->status() == ux::UxSettingsFormStatus::saving;
    ux::UxButton::Props props;
    props.label = saving ? t->settingsUpdating() : t->settingsUpdate();
    props.kind = ux::UxButtonKind::primary;
    // The button stays visible at other times but has no callback: there is nothing to save, or a
    // save is already running.
    if (form->isDirty() && !saving)
        props.onPressed = [this] { update(); };
    auto* button = new ux::UxButton(props);
    button->setObjectName(QStringLiteral("settings-update"));
    return button;
}

void SettingsDialog::select(SettingsSectionId id)
{
    // Choosing the section already on screen returns before discardChanges, so it does not put
    // pending edits at risk.
    if (id == m_selected || (id == SettingsSectionId::presentation && !m_presentation))
        return;
    QPointer<SettingsDialog> self = this;
    // The answer may come later, after a question to the user, so the switch waits for it in the
    // callback and the old section stays selected until then.
    ux::UxSettingsFormControllerBase::discardChanges(this, forms()).whenDone(this, [self, id](const model::Future<bool>& f) {
        // By the time the answer arrives the dialog may be gone or hidden. A future without a
        // value counts as a refusal.
        if (!self || !f.value().value_or(false) || !self->isVisible())
            return;
        self->m_selected = id;
        self->rebuild();
    });
}

void SettingsDialog::requestClose()
{
    // While an answer is pending, another close request is ignored, so the question is not asked
    // twice.
    if (m_closing)
        return;
    m_closing = true;
    QPointer<SettingsDialog> self = this;
    ux::UxSettingsFormControllerBase::discardChanges(this, forms()).whenDone(this, [self](const model::Future<bool>& f) {
        if (!self)
            return;
        // Reset before the answer is looked at: after a refusal the dialog must be able to take
        // the next close request.
        self->m_closing = false;
        if (!f.value().value_or(false) || !self->isVisible())
            return;
        if (auto* dialog = ux::UxSettingsDialog::of(self)) {
            // The guard comes off before the pop, so that the approved close is not put to it
            // again.
            dialog->setPopGuard({});
            ux::uxPopRoute(dialog, std::nullopt);
        }
    });
}

// Saves the selected section's form and no other; the "more" section has none and returns without
// doing anything.
void SettingsDialog::update()
{
    model::Future<ux::UxSettingsFormStatus> saving;
    if (m_selected == SettingsSectionId::appearance)
        saving = m_appearance->save();
    else if (m_selected == SettingsSectionId::files)
        saving = m_files->save();
    else if (m_selected == SettingsSectionId::presentation && m_presentation)
        saving = m_presentation->save();
    else
        return;
    QPointer<SettingsDialog> self = this;
    saving.whenDone(this, [self](const model::Future<ux::UxSettingsFormStatus>& f) {
        // A future without a status is treated as a failed save. With any other status there is
        // nothing to report, and the callback ends here.
        if (!self || f.value().value_or(ux::UxSettingsFormStatus::failed) != ux::UxSettingsFormStatus::failed)
            return;
        // The toast is tied to this dialog, so a failure that arrives after it was hidden is not
        // shown; the toast service itself is optional.
        if (self->isVisible() && self->m_services.toasts) {
            const auto t = appTextsOf(self);
            self->m_services.toasts->show(self, ux::UxToastKind::error,
                                          t->settingsSaveFailed() + QStringLiteral(". ") + t->settingsSaveFailedHint());
        }
    });
}

} // namespace pellavo::desktop
