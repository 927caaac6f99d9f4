/*
 * Keeps two on/off settings in a string store and a copy of them in memory. Loading and saving
 * both chain one store call after the other and end in `publish`, which updates the copy and
 * signals the change.
 */
#include "desktop/app/document_settings.h"

#include "ux_kit/window/ux_window_layout.h"

namespace pellavo::desktop {

namespace {

const QString kAutosave = QStringLiteral("desktop_autosave_to_file");
const QString kReopen = QStringLiteral("desktop_reopen_last_tabs");

QString flag(bool on)
{
    return on ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

DocumentSettings::DocumentSettings(ux::UxWindowPrefsStorage* store, QObject* parent)
    : QObject(parent)
    , m_store(store)
{
}

void DocumentSettings::publish(const DocumentSettingsValues& values)
{
    // Loading or saving equal values emits nothing. Otherwise the copy is set before the signal,
    // so a slot that reads `value()` gets the new one.
    if (values == m_value)
        return;
    m_value = values;
    emit changed();
}

model::Future<DocumentSettingsValues> DocumentSettings::load()
{
    return m_store->getString(kAutosave).then(this, [this](const std::optional<QString>& autosave) {
        return m_store->getString(kReopen).then(this, [this, autosave](const std::optional<QString>& reopen) {
            DocumentSettingsValues values;
            // The opposite tests set the defaults: with neither key stored, autosave is off and
            // reopening is on.
            values.autosaveToFile = autosave == QStringLiteral("true");
            values.reopenLastTabs = reopen != QStringLiteral("false");
            publish(values);
            return values;
        });
    });
}

model::Future<void> DocumentSettings::save(const DocumentSettingsValues& values)
{
    // `value()` keeps the old settings until the second write is done.
    return m_store->setString(kAutosave, flag(values.autosaveToFile)).then(this, [this, values] {
        return m_store->setString(kReopen, flag(values.reopenLastTabs)).then(this, [this, values] { publish(values); });
    });
}

} // namespace pellavo::desktop
