/*
 * Builds the rows of slideshow settings from one snapshot of the form's edited values and connects
 * the controls back to the form. Data flows in a circle: the snapshot sets what the controls show,
 * and a changed control hands the form a function that alters one field of the values it is given.
 * Nothing here refreshes a control once it is built, so a new state shows up when the section is
 * built again. The form and the display notifier stay the caller's, and the controls' callbacks
 * keep a reference to the form.
 */
#include "desktop/features/presenter/presentation_section.h"

#include "desktop/l10n/generated/app_localizations.h"
#include "desktop/shared/app_texts.h"
#include "desktop/shared/settings_rows.h"
#include "ux_kit/fields/ux_dropdown.h"
#include "ux_kit/forms/ux_checkbox.h"
#include "ux_kit/settings/ux_settings_form_controller.h"

#include <QVBoxLayout>

namespace pellavo::desktop {

namespace {

// One key names both widgets: "settings-presentation-notes" goes to the control and
// "settings-presentation-notes-row" to the row around it.
QWidget* sectionRow(const char* key, const QString& label, const QString& help, QWidget* control)
{
    control->setObjectName(QString::fromLatin1(key));
    return settingsFormRow(QString::fromLatin1(key) + QStringLiteral("-row"), label, help, control);
}

} // namespace

QWidget* presentationSection(QWidget* context, ux::UxSettingsFormController<PresentationSettingsValues>& form,
                             engine::Notifier<engine::DisplaySetup>* displays)
{
    auto* section = new QWidget;
    section->setObjectName(QStringLiteral("settings-presentation"));
    // The snapshot below dereferences this optional, so the check has to come first. The empty
    // section already carries its object name.
    if (!form.editedValue())
        return section;
    const auto t = appTextsOf(context);
    const PresentationSettingsValues values = *form.editedValue();
    // During a save the controls are built without onChanged, so they send the form no edits until
    // the section is rebuilt.
    const bool enabled = form.status() != ux::UxSettingsFormStatus::saving;
    // The member pointer picks which flag a checkbox edits, so both checkboxes share this code.
    const auto box = [&](bool value, const QString& label, bool PresentationSettingsValues::*field) {
        ux::UxCheckbox::Props props;
        props.value = value;
        props.label = label;
        if (enabled) {
            // Runs long after this function has returned, hence the field and the new value are
            // copied. The form is held by reference and must outlive the section.
            props.onChanged = [&form, field](bool on) {
                // Changes the values the form passes in, not the snapshot taken above, so edits
                // made to other fields since then are kept.
                form.update([on, field](PresentationSettingsValues v) {
                    v.*field = on;
                    return v;
                });
            };
        }
        return new ux::UxCheckbox(props);
    };
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(sectionRow("settings-presentation-controls", t->showControlsOnMouseMove(),
                                 t->slideshowControlsHelp(),
                                 box(values.showControls, t->showControlsOnMouseMove(),
                                     &PresentationSettingsValues::showControls)));
    column->addWidget(settingsDivider(context));
    column->addWidget(sectionRow("settings-presentation-pointer", t->hidePointerWhenIdle(), t->slideshowPointerHelp(),
                                 box(values.hidePointer, t->hidePointerWhenIdle(),
                                     &PresentationSettingsValues::hidePointer)));
    column->addWidget(settingsDivider(context));

    ux::UxDropdown::Props notes;
    notes.value = int(values.notesSize);
    // Items carry the enumerators as integers and onChanged casts them back, so large travels as 2
    // and returns as large.
    notes.items = {{int(NotesTextSize::small), t->notesTextSizeSmall()},
                   {int(NotesTextSize::medium), t->notesTextSizeMedium()},
                   {int(NotesTextSize::large), t->notesTextSizeLarge()},
                   {int(NotesTextSize::huge), t->notesTextSizeExtraLarge()}};
    notes.semanticLabel = t->notesTextSize();
    if (enabled) {
        notes.onChanged = [&form](const QVariant& v) {
            form.update([size = NotesTextSize(v.toInt())](PresentationSettingsValues values) {
                values.notesSize = size;
                return values;
            });
        };
    }
    column->addWidget(sectionRow("settings-presentation-notes", t->notesTextSize(), t->notesTextSizeHelp(),
                                 new ux::UxDropdown(notes)));

    if (displays) {
        column->addWidget(settingsDivider(context));
        const auto choices = audienceDisplayChoices(*t, displays->value(), values.audienceDisplay);
        ux::UxDropdown::Props audience;
        audience.semanticLabel = t->audienceDisplay();
        // A preference is not a plain number, so an item's value is its position in choices. With
        // two connected displays and nothing disconnected, 0 is automatic, 1 and 2 are the
        // displays and 3 is the single screen. The stored name is left out of the comparison, so a
        // renamed display still counts as the current one.
        for (size_t i = 0; i < choices.size(); ++i) {
            audience.items.push_back({int(i), choices[i].second});
            const engine::AudienceDisplayPreference& p = choices[i].first;
            if (p.mode == values.audienceDisplay.mode && p.displayId == values.audienceDisplay.displayId)
                audience.value = int(i);
        }
        if (enabled) {
            // Keeps its own copy of choices, so the index is looked up in the list this menu was
            // built from even if the displays have changed since.
            audience.onChanged = [&form, choices](const QVariant& v) {
                const int i = v.toInt();
                if (i < 0 || i >= int(choices.size()))
                    return;
                form.update([chosen = choices[size_t(i)].first](PresentationSettingsValues values) {
                    values.audienceDisplay = chosen;
                    return values;
                });
            };
        }
        column->addWidget(sectionRow("settings-presentation-audience", t->audienceDisplay(), t->audienceDisplayHelp(),
                                     new ux::UxDropdown(audience)));
    }
    // Takes up the spare height, which keeps the rows together at the top.
    column->addStretch(1);
    return section;
}

} // namespace pellavo::desktop
