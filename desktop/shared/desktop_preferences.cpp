#include "desktop/shared/desktop_preferences.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <stdexcept>

namespace pellavo::desktop {

DesktopPreferences::DesktopPreferences(const QString& file)
    : m_file(file)
    , m_settings(std::make_unique<QSettings>(file, QSettings::IniFormat))
{
}

DesktopPreferences::~DesktopPreferences() = default;

QString DesktopPreferences::defaultFile()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (folder.isEmpty()) {
        folder = QDir::homePath() + QStringLiteral("/.config");
    }
    return folder + QStringLiteral("/pellavo/preferences.ini");
}

std::optional<QString> DesktopPreferences::read(const QString& key) const
{
    const QVariant value = m_settings->value(key);
    if (!value.isValid()) {
        return std::nullopt;
    }
    // An INI list (a value with commas written unquoted by hand) joins back.
    if (value.typeId() == QMetaType::QStringList) {
        return value.toStringList().join(QLatin1Char(','));
    }
    return value.toString();
}

model::Future<std::optional<QString>> DesktopPreferences::getString(const QString& key)
{
    return model::Future<std::optional<QString>>::ready(read(key));
}

model::Future<void> DesktopPreferences::setString(const QString& key, const QString& value)
{
    QDir().mkpath(QFileInfo(m_file).absolutePath());
    m_settings->setValue(key, value);
    m_settings->sync();
    if (m_settings->status() != QSettings::NoError) {
        return model::Future<void>::failed(std::make_exception_ptr(
            std::runtime_error("the preferences could not be written to " + m_file.toStdString())));
    }
    return model::Future<void>::ready();
}

} // namespace pellavo::desktop
