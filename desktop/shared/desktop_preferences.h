// The program's one access to the user's preferences: a key-value store of
// texts in an INI file under the user's configuration folder
// (XDG_CONFIG_HOME/pellavo/preferences.ini on Linux).
//
// Values written by other versions as numbers or flags read back as their
// text. The file is read once, when the store is made; from then on reads
// answer from memory and see every value set, at once. Writes go to disk on a
// "pellavo.preferences" worker, so that a slow disk never holds up the window:
// the file is replaced whole (a new file synced, then renamed over the old),
// values set while a write is under way go together in the next one, and a
// write's future completes once its value is on disk (with the error when it
// could not be written). What is still waiting when the store goes is written
// before it has gone. Interface thread only.
#pragma once

#include "model/base/worker_pool.h"
#include "ux_kit/window/ux_window_layout.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QObject;

namespace pellavo::desktop {

class DesktopPreferences final : public ux::UxWindowPrefsStorage {
public:
    // Runs on the writing thread before each write (a test holds it there, as a slow disk would).
    using BeforeWrite = std::function<void()>;

    explicit DesktopPreferences(const QString& file, BeforeWrite beforeWrite = {});
    ~DesktopPreferences() override;

    // The INI file in the configuration folder the platform names.
    [[nodiscard]] static QString defaultFile();

    [[nodiscard]] const QString& file() const { return m_file; }

    model::Future<std::optional<QString>> getString(const QString& key) override;
    model::Future<void> setString(const QString& key, const QString& value) override;

    // The same reads without a future, for start-up code that cannot wait.
    [[nodiscard]] std::optional<QString> read(const QString& key) const;

private:
    using Values = std::map<QString, QString>;
    struct Batch {
        Values values;
        std::vector<model::Promise<void>> promises;
    };

    void startWrite();
    void finishWrite(const model::Future<void>& done);

    QString m_file;
    BeforeWrite m_beforeWrite;
    Values m_values;
    // The values on their way to disk, and those set since that write began.
    std::optional<Batch> m_writing;
    Batch m_waiting;
    std::unique_ptr<QObject> m_context;
    model::WorkerPool m_workers{QStringLiteral("pellavo.preferences")};
};

} // namespace pellavo::desktop
