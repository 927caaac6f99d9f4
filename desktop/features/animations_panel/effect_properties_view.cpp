/*
 * Shows and edits the properties of the selected effects. rebuild() throws the controls away and
 * has buildContent() make new ones from the controller's selection: the effect section, the timing
 * section and, for one effect with a recipe that has parameters, its options. The helpers share an
 * EffectForm and give each control callbacks that send edits to the controller, mostly through
 * EffectPropertyValues. A scrub or live colour drag is bracketed by began and ended; a rebuild
 * asked for in between is held back and run when the edit ends, so the control in use is not
 * replaced under the pointer.
 */
#include "desktop/features/animations_panel/effect_properties_view.h"

#include "core/l10n/generated/pellavo_core_localizations.h"
#include "core/l10n/model_labels.h"
#include "desktop/features/animations_panel/animations_controller.h"
#include "desktop/features/animations_panel/effect_gallery.h"
#include "desktop/features/animations_panel/effect_property_values.h"
#include "desktop/features/properties/panel_body.h"
#include "desktop/features/properties/property_row.h"
#include "desktop/features/properties/property_units.h"
#include "desktop/l10n/generated/app_localizations.h"
#include "desktop/shared/app_texts.h"
#include "desktop/shared/theme_follower.h"
#include "l10n/locale.h"
#include "model/animation/animation_catalog.h"
#include "model/animation/effect_recipe.h"
#include "model/base/invariant.h"
#include "ox_kit/base/kit_text.h"
#include "ox_kit/icons/ox_icon.h"
#include "ox_kit/icons/ox_icons.h"
#include "ox_kit/theme/ox_color.h"
#include "ux_kit/buttons/ux_button.h"
#include "ux_kit/color/ux_toolbar_color_button.h"
#include "ux_kit/fields/ux_dropdown.h"
#include "ux_kit/forms/ux_checkbox.h"
#include "ux_kit/forms/ux_section.h"
#include "ux_kit/theme/ux_text_styles.h"
#include "ux_kit/values/ux_number_expression.h"
#include "ux_kit/values/ux_number_field.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace pellavo::desktop {

using model::Effect;
using model::EffectRepeat;
using model::EffectTrigger;
using V = EffectPropertyValues;

namespace {

// The order of the entries in the start dropdown, whose item values are these enumerators as
// integers.
constexpr EffectTrigger kTriggers[] = {EffectTrigger::onClick, EffectTrigger::withPrevious,
                                       EffectTrigger::afterPrevious};

// The interface locale, English where the window has none.
l10n::Locale localeOf(const QWidget* context)
{
    if (auto locale = l10n::Locale::fromTag(appLocaleNameOf(context)))
        return *locale;
    // Dereferenced without a check, so this relies on "en" being a tag that fromTag() accepts.
    return *l10n::Locale::fromTag(QStringLiteral("en"));
}

} // namespace

namespace {

// A seconds field over milliseconds of the selection, never below minimumMs.
ux::UxNumberField* secondsField(AnimationsController* controller, std::optional<int> ms, int minimumMs,
                                std::function<void(int)> apply, const QString& label, const QString& unit,
                                std::function<void()> began, std::function<void()> ended, QWidget* parent)
{
    ux::UxNumberField::Props props;
    // Effects with different times arrive as none, and the field is then left without a value. A
    // common 1250 ms is shown as 1.25.
    if (ms)
        props.value = *ms / 1000.0;
    props.onChanged = [apply, minimumMs](double seconds) { apply(V::secondsToMs(seconds, minimumMs)); };
    // Mixed: the same absolute result for every effect, from a base of 0.
    props.onNumberChange = [apply, minimumMs](const ux::UxNumberChange& change) {
        apply(V::secondsToMs(change.apply(0.0), minimumMs));
    };
    props.onScrubStart = std::move(began);
    // The controller's edit is closed first, so a rebuild that ended() runs reads the effects as
    // the finished edit left them.
    props.onScrubEnd = [controller, ended] {
        controller->endEdit();
        ended();
    };
    props.unit = unit;
    // The limits are kept in milliseconds and the field works in seconds: a minimum of 50 ms
    // becomes 0.05.
    props.min = minimumMs / 1000.0;
    props.max = V::kMaxMs / 1000.0;
    props.step = 0.1;
    props.largeStep = 1;
    props.fineStep = 0.05;
    props.decimals = 2;
    props.semanticLabel = label;
    return new ux::UxNumberField(std::move(props), parent);
}

// Callers pass an invalid QVariant when the selected effects differ; no item is then chosen and
// the placeholder with the mixed-values text stands in its place.
ux::UxDropdown* dropdown(std::vector<ux::UxDropdownItem> items, QVariant value, const QString& label,
                         std::function<void(const QVariant&)> onChanged, QWidget* parent)
{
    ux::UxDropdown::Props props;
    props.items = std::move(items);
    props.value = std::move(value);
    props.onChanged = std::move(onChanged);
    props.placeholder = appTextsOf(parent)->mixedValues();
    props.semanticLabel = label;
    auto* box = new ux::UxDropdown(std::move(props), parent);
    box->setAccessibleName(label);
    return box;
}

// A check box alone in a property row, lined up with the labelled controls.
QWidget* checkboxRow(QWidget* box, QWidget* parent)
{
    return new PropertyRow({.label = std::nullopt, .labelWidth = PropertyRow::kLabelWidth}, {box}, nullptr, parent);
}

// A line of text in the given style; maxLines 0 wraps freely.
ox::KitText* line(const QString& text, const ux::UxTextStyle& style, int maxLines, QWidget* parent)
{
    auto* view = new ox::KitText(parent);
    ox::KitText::Props props;
    props.text = text;
    props.font = style.font;
    props.color = style.color;
    props.maxLines = maxLines;
    view->setProps(std::move(props));
    return view;
}

// A label above its control; the control carries the label for assistive tools.
QWidget* labelledRow(const QString& label, QWidget* control, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    ox::KitText* text = line(label, ux::UxTextStyles::caption(parent), 1, row);
    ox::KitText::Props silent = text->props();
    // The caption is silenced because the control already carries the same label, which would
    // otherwise be announced twice.
    silent.semanticLabel = QString();
    text->setProps(std::move(silent));
    column->addWidget(text);
    // The control was created under the form's parent. Moving it into the row makes the row its
    // owner, so the two are deleted together.
    control->setParent(row);
    column->addWidget(control);
    return row;
}

// The key becomes the section's object name. rebuild() finds the control to focus again by such
// names, so they should stay the same from one build to the next and be unique within the content.
ux::UxInspectorSection* section(const QString& title, const QString& key, std::vector<QWidget*> rows,
                                std::vector<QWidget*> actions, QWidget* parent)
{
    auto* widget = new ux::UxInspectorSection({.title = title}, std::move(rows), std::move(actions), parent);
    widget->setObjectName(key);
    return widget;
}

// None is the mixed state.
ux::UxCheckbox* checkbox(std::optional<bool> value, const QString& label, std::function<void(bool)> onChanged,
                         QWidget* parent)
{
    ux::UxCheckbox::Props props;
    props.value = value;
    props.label = label;
    props.onChanged = std::move(onChanged);
    return new ux::UxCheckbox(std::move(props), parent);
}

} // namespace

EffectPropertiesView::EffectPropertiesView(std::shared_ptr<AnimationsController> controller, QWidget* parent)
    : QWidget(parent), m_controller(std::move(controller))
{
    setObjectName(QStringLiteral("animacao-propriedades"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // An effect's controls are taller than their share of the panel: they scroll,
    // so that the list above and the timeline below keep their room.
    auto* holder = new QWidget;
    // The layout outlives every build: rebuild() puts the current content at index 0, above the
    // stretch added below, which keeps short content at the top.
    m_holder = new QVBoxLayout(holder);
    m_holder->setContentsMargins(0, 0, 0, 0);
    m_holder->setSpacing(0);
    m_holder->addStretch(1);
    column->addWidget(panelScrollArea(this, holder));
    // The labels are styled in the palette they are built in.
    followTheme(this, [this] {
        // A theme change rebuilds only a view that is on screen.
        if (isVisible())
            rebuild();
    });
    rebuild();
}

// Replaces the content in a fixed order: note where the focus is, build and show the new content,
// move the focus over, then retire the old content. The old controls must still exist for the
// first step, and the new ones must exist before the focus can move.
void EffectPropertiesView::rebuild()
{
    // A scrub or a colour drag here keeps its control until it ends; then it is built
    // anew. A drag elsewhere (a timeline bar) is followed at once.
    if (m_ownEdit && m_controller->isEditing()) {
        // Remembered for the ended callback made in buildContent(), which runs the rebuild once
        // the edit is over. Several requests during one edit lead to a single rebuild there.
        m_pending = true;
        return;
    }
    // This build reads the current state, so it also covers a request held back earlier.
    m_pending = false;
    QWidget* old = m_content;
    // A control with the focus (a field just confirmed with Return) hands it straight to
    // the control that takes its place, not to whatever follows the panel in the window.
    QStringList focusedKeys;
    QWidget* focus = QApplication::focusWidget();
    // Collects object names from the focused widget outwards, the nearest first, stopping before
    // the old content itself. Focus outside this view is left alone.
    if (old && focus && old->isAncestorOf(focus))
        for (QWidget* w = focus; w && w != old; w = w->parentWidget())
            if (!w->objectName().isEmpty())
                focusedKeys.push_back(w->objectName());
    m_content = new QWidget(m_holder->parentWidget());
    m_holder->insertWidget(0, m_content);
    // A child created after its parent was shown stays hidden until it is shown itself.
    m_content->show();
    buildContent();
    // The nearest name that only one new control bears: an input is named as every other.
    for (const QString& key : focusedKeys) {
        // For focus inside the duration field, a name shared by the inputs of duration and delay
        // is found twice and passed over; the next name outwards, "animacao-duracao", is found
        // once and takes the focus. When no name matches exactly one control, no focus is set
        // here.
        const auto found = m_content->findChildren<QWidget*>(key);
        if (found.size() == 1) {
            found.front()->setFocus(Qt::OtherFocusReason);
            break;
        }
    }
    // The control being used may be the one that asked for this: it goes later.
    if (old) {
        // Hiding frees its place in the layout at once, while deletion waits for the event loop,
        // so a callback of an old control that led here can still return.
        old->hide();
        old->deleteLater();
    }
}

// Qt passes a key event that a focused child ignores on to its parent, so keys that the controls
// leave unhandled arrive here.
void EffectPropertiesView::keyPressEvent(QKeyEvent* event)
{
    // Return confirms the field it was typed in and goes no further: behind the panel
    // it would put the caret in the selected object's text.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    // Other keys take the default path and can travel on to the widgets behind the panel.
    QWidget::keyPressEvent(event);
}

namespace {

// What the sections of one build share: the selection, the texts, and the bracket
// of a continuous edit (a scrub or a colour picked live) around the controller's edit.
struct EffectForm {
    const QWidget* context = nullptr; // the view, which the texts and the locale come from
    // The content widget of this build; the helpers create their controls under it.
    QWidget* parent = nullptr;
    AnimationsController* controller = nullptr;
    // Refers to a local of buildContent(), so the form is valid only while the sections are being
    // built. Callbacks that run later must copy what they need, such as an id, a name or the ended
    // function, and not capture the form or an effect by reference.
    const std::vector<Effect>& selected;
    std::shared_ptr<const AppLocalizations> appTexts;
    std::shared_ptr<const core::PellavoCoreLocalizations> coreTexts;
    // Null when several effects are selected or the catalogue has no recipe for the one that is.
    // parametersSection() must not be called then.
    model::Ref<model::EffectRecipe> recipe; // one effect of a catalogue kind only
    // True as soon as one of the selected effects comes from a file, even if the others do not.
    bool fromFile = false;
    // Called when a continuous edit starts; it marks the edit as this view's own and opens the
    // controller's edit.
    std::function<void()> began;
    // Called after the controller's edit has been closed; it does not close the edit itself.
    std::function<void()> ended;

    [[nodiscard]] bool single() const { return selected.size() == 1; }
    // Needs a selection that is not empty; buildContent() returns before making a form without
    // one.
    [[nodiscard]] const Effect& first() const { return selected.front(); }
};

// The line of one effect's class, with the button that changes its kind.
QWidget* kindRow(const EffectForm& f)
{
    const auto& app = f.appTexts;
    AnimationsController* controller = f.controller;
    const Effect& first = f.first();
    auto* kind = new QWidget(f.parent);
    auto* kindLine = new QHBoxLayout(kind);
    kindLine->setContentsMargins(0, 0, 0, 0);
    // The row goes by effectiveClass(), while the section title tests effectClass. An effect from
    // a file can therefore be titled as such and still show here the class it acts as.
    kindLine->addWidget(new ox::OxIcon(effectClassIcon(first.effectiveClass()), 16, std::nullopt, kind));
    auto* className =
        line(core::effectClassLabel(*f.coreTexts, first.effectiveClass()), ux::UxTextStyles::body(kind), 1, kind);
    className->setObjectName(QStringLiteral("animacao-classe"));
    kindLine->addWidget(className, 1);
    auto* change = new ux::UxButton({}, kind);
    change->setObjectName(QStringLiteral("animacao-mudar"));
    new ux::UxTooltip(change, app->animChangeEffectTooltip());
    // Copied because the gallery answers later, when the form and the effect it refers to are
    // gone.
    const QString id = first.id;
    const model::EffectClass effective = first.effectiveClass();
    // The gallery opens on the effect's effective class with its recipe marked. Without a recipe
    // no row is marked, and a class the gallery has no segment for opens on entrance.
    change->setButtonProps({app->animChange(),
                            [change, controller, id, effective, recipe = f.recipe, title = app->animChangeEffectTitle()] {
                                (void)showEffectGallery(change, controller->catalog(), title, recipe, effective)
                                    .then(change, [controller, id](const std::optional<EffectGalleryChoice>& choice) {
                                        // Dismissing the gallery gives no choice and makes no
                                        // edit.
                                        if (choice)
                                            controller->changeKind(id, *choice->recipe);
                                    });
                            },
                            ux::UxButtonKind::secondary});
    kindLine->addWidget(change);
    return kind;
}

// What the effect is.
QWidget* effectSection(const EffectForm& f)
{
    const auto& app = f.appTexts;
    const Effect& first = f.first();
    AnimationsController* controller = f.controller;
    // Three cases: several effects give their count, one effect kept from a file gives the general
    // from-file text, and any other single effect gives the name of its kind. With 3 selected,
    // animSelectedCount(3) is the title, whatever their kinds.
    const QString title = !f.single() ? app->animSelectedCount(int(f.selected.size()))
                          : first.effectClass == model::EffectClass::file
                              ? f.coreTexts->effectFromFile()
                              : effectDisplayName(f.context, first.effectClass, first.preset);
    // No ids are passed: the controller decides at the click which effects go, not this build.
    auto* remove = new ux::UxIconButton(
        {ox::OxIcons::trashCan, app->animDeleteSelected(), [controller] { controller->removeEffects(); }}, f.parent);
    remove->setObjectName(QStringLiteral("animacao-remover"));
    std::vector<QWidget*> effectRows;
    if (f.single())
        effectRows.push_back(kindRow(f));
    // The note also appears for a mixed selection in which only some effects come from a file. It
    // explains why timingSection() leaves out the repeat rows.
    if (f.fromFile) {
        auto* note = line(app->animFromFileNote(), ux::UxTextStyles::body(f.parent), 0, f.parent);
        note->setObjectName(QStringLiteral("animacao-nota-arquivo"));
        effectRows.push_back(note);
    }
    auto* effect = section(title, QStringLiteral("animacao-efeito"), std::move(effectRows), {remove}, f.parent);
    effect->header()->titleView()->setObjectName(QStringLiteral("animacao-titulo"));
    return effect;
}

// Repeat and auto-reverse, which an effect read from a file keeps as it came.
void appendRepeatRows(const EffectForm& f, std::vector<QWidget*>& timing)
{
    AnimationsController* controller = f.controller;
    // None when the selected effects repeat differently; no entry is then marked as current below.
    const auto repeat = V::common<EffectRepeat>(f.selected, [](const Effect& e) { return e.repeat; });
    const auto entries = V::repeatEntries(repeat);
    const l10n::Locale locale = localeOf(f.context);
    std::vector<ux::UxDropdownItem> items;
    QVariant current;
    for (size_t i = 0; i < entries.size(); ++i) {
        // An item's value is its index in entries, not the repeat itself.
        items.push_back({int(i), V::repeatLabel(*f.coreTexts, locale, entries[i])});
        if (repeat && entries[i] == *repeat)
            current = int(i);
    }
    // The callback keeps its own copy of entries, so an index is looked up in the same list the
    // items were made from: choosing the third item sends 2, and entries.at(2) is stored.
    auto* repeats = dropdown(
        std::move(items), current, f.appTexts->repeat(),
        [controller, entries](const QVariant& v) { V::setRepeat(*controller, entries.at(size_t(v.toInt()))); },
        f.parent);
    repeats->setObjectName(QStringLiteral("animacao-repetir"));
    timing.push_back(labelledRow(f.appTexts->repeat(), repeats, f.parent));

    // None when the effects differ, which the check box shows as its mixed state; a toggle then
    // sets the same value for all of them.
    const auto reverse = V::common<bool>(f.selected, [](const Effect& e) { return e.autoReverse; });
    auto* rewind = checkbox(reverse, f.coreTexts->effectRewindWhenDone(),
                            [controller](bool on) { V::setAutoReverse(*controller, on); }, f.parent);
    rewind->setObjectName(QStringLiteral("animacao-reverter"));
    timing.push_back(checkboxRow(rewind, f.parent));
}

QWidget* timingSection(const EffectForm& f)
{
    const auto& app = f.appTexts;
    AnimationsController* controller = f.controller;
    std::vector<QWidget*> timing;
    // None when the effects start differently; the dropdown then gets an invalid value and shows
    // the placeholder.
    const auto trigger = V::common<EffectTrigger>(f.selected, [](const Effect& e) { return e.trigger; });
    std::vector<ux::UxDropdownItem> triggers;
    for (EffectTrigger t : kTriggers)
        triggers.push_back({int(t), core::effectTriggerLabel(*f.coreTexts, t)});
    // The enumerator goes into the item as an integer and is cast back in the callback, so both
    // sides must use the same numbers.
    auto* start = dropdown(std::move(triggers), trigger ? QVariant(int(*trigger)) : QVariant(), app->start(),
                           [controller](const QVariant& v) { V::setTrigger(*controller, EffectTrigger(v.toInt())); },
                           f.parent);
    start->setObjectName(QStringLiteral("animacao-inicio"));
    timing.push_back(labelledRow(app->start(), start, f.parent));

    // Whether a duration applies depends on the selected effects and the catalogue; when it does
    // not, the row is left out rather than disabled.
    if (V::timed(f.selected, controller->catalog())) {
        // The minimum is 50 ms, so the field stops at 0.05 s. The delay below has a minimum of 0
        // and may be removed entirely.
        auto* duration = secondsField(controller, V::common<int>(f.selected, [](const Effect& e) { return e.durationMs; }),
                                      50, [controller](int ms) { V::setDurationMs(*controller, ms); }, app->duration(),
                                      app->animSecondsUnit(), f.began, f.ended, f.parent);
        duration->setObjectName(QStringLiteral("animacao-duracao"));
        duration->setAccessibleName(app->duration());
        timing.push_back(labelledRow(app->duration(), duration, f.parent));
    }
    auto* delay = secondsField(controller, V::common<int>(f.selected, [](const Effect& e) { return e.delayMs; }), 0,
                               [controller](int ms) { V::setDelayMs(*controller, ms); }, app->delay(),
                               app->animSecondsUnit(), f.began, f.ended, f.parent);
    delay->setObjectName(QStringLiteral("animacao-atraso"));
    delay->setAccessibleName(app->delay());
    timing.push_back(labelledRow(app->delay(), delay, f.parent));

    // One effect from a file is enough to hide repeat and auto-reverse for the whole selection,
    // since an edit here would change that effect too.
    if (!f.fromFile)
        appendRepeatRows(f, timing);
    return section(app->animTiming(), QStringLiteral("animacao-tempo"), std::move(timing), {}, f.parent);
}

QWidget* choiceControl(const EffectForm& f, const model::EffectParamSpec& spec, const QString& value,
                         const QString& label)
{
    AnimationsController* controller = f.controller;
    // Copied for the callback, which runs after the references to the form and the spec are gone.
    // The other parameter controls do the same.
    const QString name = spec.name;
    std::vector<ux::UxDropdownItem> items;
    // The stored option text is the item's value and only its label is translated, so the callback
    // can store the value as it is.
    for (const QString& option : spec.choices)
        items.push_back({option, core::effectOptionLabel(*f.coreTexts, f.first().effectClass, spec.name, option)});
    auto* choice = dropdown(
        std::move(items), value, label,
        [controller, name](const QVariant& v) { V::setParam(*controller, name, v.toString()); }, f.parent);
    return choice;
}

QWidget* numberControl(const EffectForm& f, const model::EffectParamSpec& spec, const QString& value,
                         const QString& label)
{
    AnimationsController* controller = f.controller;
    const QString name = spec.name;
    ux::UxNumberField::Props props;
    bool ok = false;
    // Parameters are stored as text. "45" is shown as 45; text that is no whole number, such as
    // "12.5", leaves the field without a value instead of showing a false 0.
    const int shown = value.toInt(&ok);
    if (ok)
        props.value = shown;
    // The spec is copied whole because numberText() needs it each time a number is stored.
    props.onChanged = [controller, spec, name](double v) { V::setParam(*controller, name, V::numberText(spec, v)); };
    props.onScrubStart = f.began;
    props.onScrubEnd = [controller, ended = f.ended] {
        controller->endEdit();
        ended();
    };
    // The unit depends on the preset as well as the name: "amount" is in degrees for "spin" and in
    // percent for other presets, "distance" is in percent, and other parameters have no unit.
    const QString unit = spec.name == u"amount" && f.first().preset == u"spin" ? QStringLiteral("°")
                         : spec.name == u"amount" || spec.name == u"distance" ? QStringLiteral("%")
                                                                              : QString();
    if (!unit.isEmpty())
        props.unit = unit;
    // The field lets any number through; the spec's range is applied on storing.
    props.step = 1;
    props.largeStep = 10;
    // The finest step is a whole unit, matching the zero decimals below and the integer read
    // above.
    props.fineStep = 1;
    props.decimals = 0;
    props.semanticLabel = label;
    auto* number = new ux::UxNumberField(std::move(props), f.parent);
    return number;
}

QWidget* flagControl(const EffectForm& f, const model::EffectParamSpec& spec, const QString& value,
                       const QString& label)
{
    AnimationsController* controller = f.controller;
    const QString name = spec.name;
    // Any text other than "true" shows as unchecked. There is no mixed state, as parameters are
    // shown for a single effect only.
    auto* flag = checkbox(value == u"true", label, [controller, name](bool on) {
        V::setParam(*controller, name, on ? QStringLiteral("true") : QStringLiteral("false"));
    }, f.parent);
    return flag;
}

QWidget* colorControl(const EffectForm& f, const model::EffectParamSpec& spec, const QString& value,
                        const QString& label)
{
    AnimationsController* controller = f.controller;
    const QString name = spec.name;
    // The theme's colours of the slide, as the properties pane offers them.
    std::vector<ox::OxColor> swatches;
    // rgba() carries the alpha channel along, which rgb() would drop.
    for (const QColor& c : swatchColors(themeSwatchesOf(controller->editor())))
        swatches.push_back(ox::OxColor::fromArgb(c.rgba()));
    ux::UxToolbarColorButton::Props props;
    props.icon = ox::OxIcons::fillColor;
    props.tooltip = label;
    props.color = ox::OxColor::fromArgb(V::colourOf(value).rgba());
    props.swatches = std::move(swatches);
    props.onChanged = [controller, name](std::optional<ox::OxColor> picked) {
        // A pick without a colour makes no edit, so the parameter keeps its value.
        if (picked)
            V::setParam(*controller, name, V::colourText(picked->toQColor()));
    };
    // A live pick reports many colours. The bracket puts them inside one controller edit and keeps
    // rebuild() from replacing this button while its picker is in use.
    props.onChangeStart = f.began;
    props.onChangeEnd = [controller, ended = f.ended] {
        controller->endEdit();
        ended();
    };
    auto* colour = new ux::UxToolbarColorButton(std::move(props), f.parent);
    colour->setAccessibleName(label);
    return colour;
}

QWidget* pathControl(const EffectForm& f, const model::EffectParamSpec& spec, const QString& value,
                       const QString& label)
{
    AnimationsController* controller = f.controller;
    const QString name = spec.name;
    const auto& app = f.appTexts;
    // Captures the texts by reference, which holds because it is used only while the items are
    // built and is not kept by a callback.
    const auto presetLabel = [&app](const QString& preset) {
        if (preset == u"curve")
            return app->animPathCurve();
        if (preset == u"arc")
            return app->animPathArc();
        if (preset == u"wave")
            return app->animPathZigzag();
        // Every preset not named above gets the loop label, so a new entry in pathPresets() needs
        // its own branch.
        return app->animPathLoop();
    };
    std::vector<ux::UxDropdownItem> items;
    // The item's value is the path text, not the preset's name, so it can be compared with the
    // stored value and stored as it is.
    for (const auto& [preset, text] : V::pathPresets())
        items.push_back({text, presetLabel(preset)});
    // A path of the file's own stays chosen until another is picked; picking it again changes nothing.
    QVariant current = value;
    // A path that matches no preset gets an extra item with an empty value, which is made the
    // current one. The callback skips empty text, so choosing that item does not overwrite the
    // path.
    if (!V::pathPresetOf(value)) {
        items.push_back({QString(), app->animPathFromFile()});
        current = QString();
    }
    auto* path = dropdown(std::move(items), current, label, [controller, name](const QVariant& v) {
        const QString text = v.toString();
        if (!text.isEmpty())
            V::setParam(*controller, name, text);
    }, f.parent);
    return path;
}

// The kind's own parameters.
QWidget* parametersSection(const EffectForm& f)
{
    // Called only with a recipe, and so with exactly one selected effect.
    const Effect& first = f.first();
    std::vector<QWidget*> parameters;
    for (const model::EffectParamSpec& spec : f.recipe->params()) {
        // The recipe is asked for the value, so reading the parameter is left to it and not done
        // on the effect here.
        const QString value = f.recipe->paramValue(first, spec.name);
        const QString label = core::effectPropertyLabel(*f.coreTexts, first.effectClass, first.preset, spec.name);
        QWidget* control = nullptr;
        switch (spec.kind) {
        case model::EffectParamKind::choice:
            control = choiceControl(f, spec, value, label);
            break;
        case model::EffectParamKind::number:
            control = numberControl(f, spec, value, label);
            break;
        case model::EffectParamKind::flag:
            control = flagControl(f, spec, value, label);
            break;
        case model::EffectParamKind::color:
            control = colorControl(f, spec, value, label);
            break;
        case model::EffectParamKind::path:
            control = pathControl(f, spec, value, label);
            break;
        }
        // The switch has no default, so a parameter kind without a case would leave control null;
        // this stops it before the pointer is used.
        PELLAVO_ASSERT(control, "every kind of parameter has a control");
        // Gives names such as "parametro-amount", by which rebuild() can return the focus to the
        // same parameter.
        control->setObjectName(QStringLiteral("parametro-") + spec.name);
        // A check box shows its own label, so only the other controls get a caption above them.
        parameters.push_back(spec.kind == model::EffectParamKind::flag ? checkboxRow(control, f.parent)
                                                                       : labelledRow(label, control, f.parent));
    }
    return section(f.appTexts->animOptions(), QStringLiteral("animacao-parametros"), std::move(parameters), {},
                   f.parent);
}

} // namespace

// Fills the m_content that rebuild() has just created, so it must not be called on its own. With
// nothing selected the content stays empty.
void EffectPropertiesView::buildContent()
{
    // Held in a local until the function ends, because the form refers to it.
    const auto selected = m_controller->selectedEffects();
    if (selected.empty())
        return;
    // The callbacks hold a plain pointer; the view's share in m_controller is what keeps the
    // controller alive for them.
    AnimationsController* controller = m_controller.get();
    // After a continuous edit the controls show what it left.
    const QPointer<EffectPropertiesView> self(this);
    EffectForm form{.context = this,
                    .parent = m_content,
                    .controller = controller,
                    .selected = selected,
                    .appTexts = appTextsOf(this),
                    .coreTexts = coreTextsOf(this),
                    .recipe = selected.size() == 1 ? m_controller->catalog().recipeFor(selected.front()) : nullptr,
                    .fromFile = std::any_of(selected.begin(), selected.end(),
                                            [](const Effect& e) { return e.effectClass == model::EffectClass::file; }),
                    .began =
                        [self, controller] {
                            // Set before the edit opens, so that a change reported once it is open
                            // already finds the flag and rebuild() waits.
                            if (self)
                                self->m_ownEdit = true;
                            controller->beginEdit();
                        },
                    .ended =
                        [self] {
                            if (!self)
                                return;
                            // Cleared before rebuild(), which could otherwise take the edit for
                            // one still running and hold itself back again.
                            self->m_ownEdit = false;
                            // This may replace the very control whose callback is running; that
                            // works because rebuild() deletes the old content later.
                            if (self->m_pending)
                                self->rebuild();
                        }};

    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(effectSection(form));
    column->addWidget(timingSection(form));
    // Several selected effects have no recipe in the form, so the options appear for a single
    // effect only, and not for a kind without parameters.
    if (form.recipe && !form.recipe->params().empty())
        column->addWidget(parametersSection(form));
}

} // namespace pellavo::desktop
