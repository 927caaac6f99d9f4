// The two document settings of the settings dialog (autosave to the file,
// reopening the last tabs) and their one store; the workspace reads them at
// start and follows the notifier afterwards.
#pragma once

#include "desktop/app/desktop_documents.h"
#include "model/base/future.h"

#include <QObject>

namespace pellavo::ux {
class UxWindowPrefsStorage;
}

namespace pellavo::desktop {

class DocumentSettings : public QObject {
    Q_OBJECT
public:
    explicit DocumentSettings(ux::UxWindowPrefsStorage* store, QObject* parent = nullptr);

    [[nodiscard]] const DocumentSettingsValues& value() const { return m_value; }

    // Reads both keys ("true" turns autosave on, "false" turns reopening off),
    // publishes and answers them.
    model::Future<DocumentSettingsValues> load();
    // Writes autosave, then reopening, as "true" or "false", then publishes.
    model::Future<void> save(const DocumentSettingsValues& values);

signals:
    void changed();

private:
    void publish(const DocumentSettingsValues& values);

    ux::UxWindowPrefsStorage* m_store;
    DocumentSettingsValues m_value;
};

} // namespace pellavo::desktop
