// The program's one access to the user's preferences: a key-value store of
// texts in an INI file under the user's configuration folder
// (XDG_CONFIG_HOME/pellavo/preferences.ini on Linux).
//
// Values written by other versions as numbers or flags read back as their
// text. A write goes to disk at once, so a crash right after a change keeps
// it; a failed write is the future's error. Interface thread only.
#pragma once

#include "ux_kit/window/ux_window_layout.h"

#include <QString>

#include <memory>
#include <optional>

class QSettings;

namespace pellavo::desktop {

class DesktopPreferences final : public ux::UxWindowPrefsStorage {
public:
    explicit DesktopPreferences(const QString& file);
    ~DesktopPreferences() override;

    // The INI file in the configuration folder the platform names.
    [[nodiscard]] static QString defaultFile();

    [[nodiscard]] const QString& file() const { return m_file; }

    model::Future<std::optional<QString>> getString(const QString& key) override;
    model::Future<void> setString(const QString& key, const QString& value) override;

    // The same reads without a future, for start-up code that cannot wait.
    [[nodiscard]] std::optional<QString> read(const QString& key) const;

private:
    QString m_file;
    std::unique_ptr<QSettings> m_settings;
};

} // namespace pellavo::desktop
