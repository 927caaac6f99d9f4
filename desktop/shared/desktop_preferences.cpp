#include "desktop/shared/desktop_preferences.h"

#include "model/base/worker_pool.h"
#include "core/documents/app_data_dirs.h"
#include "formats/package/durable_io.h"

#include <QDir>
#include <QFileInfo>
#include <QObject>
#include <QSettings>
#include <QStandardPaths>

#include <stdexcept>

namespace pellavo::desktop {

namespace {

// QSettings writes a new file beside the old one, syncs it and renames it into
// place, so a crash mid-write leaves the old file whole; the folder's sync makes
// the rename last.
void writeValues(const QString& file, const std::map<QString, QString>& values)
{
    const QString folder = QFileInfo(file).absolutePath();
    core::makePrivateFolder(folder);
    {
        QSettings settings(file, QSettings::IniFormat);
        for (const auto& [key, value] : values)
            settings.setValue(key, value);
        settings.sync();
        if (settings.status() != QSettings::NoError)
            throw std::runtime_error("the preferences could not be written to " + file.toStdString());
    }
    formats::syncDirectory(folder);
}

void settle(std::vector<model::Promise<void>>& promises, std::exception_ptr error)
{
    for (model::Promise<void>& promise : promises) {
        if (error)
            promise.fail(error);
        else
            promise.complete();
    }
    promises.clear();
}

} // namespace

DesktopPreferences::DesktopPreferences(const QString& file, BeforeWrite beforeWrite)
    : m_file(file), m_beforeWrite(std::move(beforeWrite)), m_context(std::make_unique<QObject>())
{
    const QSettings settings(file, QSettings::IniFormat);
    for (const QString& key : settings.allKeys()) {
        const QVariant value = settings.value(key);
        // An INI list (a value with commas written unquoted by hand) joins back.
        m_values[key] = value.typeId() == QMetaType::QStringList ? value.toStringList().join(QLatin1Char(','))
                                                                 : value.toString();
    }
}

DesktopPreferences::~DesktopPreferences()
{
    // The write under way ends first; what waited behind it is written here, as
    // the program leaves (the window has gone by then).
    m_workers.join();
    Values last = m_writing ? m_writing->values : Values();
    for (auto& [key, value] : m_waiting.values)
        last[key] = value;
    std::exception_ptr error;
    if (!last.empty()) {
        try {
            writeValues(m_file, last);
        } catch (...) {
            error = std::current_exception();
        }
    }
    if (m_writing)
        settle(m_writing->promises, error);
    settle(m_waiting.promises, error);
}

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
    const auto found = m_values.find(key);
    if (found == m_values.end())
        return std::nullopt;
    return found->second;
}

model::Future<std::optional<QString>> DesktopPreferences::getString(const QString& key)
{
    return model::Future<std::optional<QString>>::ready(read(key));
}

model::Future<void> DesktopPreferences::setString(const QString& key, const QString& value)
{
    m_values[key] = value;
    m_waiting.values[key] = value;
    model::Promise<void> written;
    m_waiting.promises.push_back(written);
    if (!m_writing)
        startWrite();
    return written.future();
}

void DesktopPreferences::startWrite()
{
    m_writing = std::exchange(m_waiting, Batch());
    auto job = [file = m_file, values = m_writing->values, before = m_beforeWrite] {
        if (before)
            before();
        writeValues(file, values);
    };
    m_workers.run(std::move(job))
        .whenDone(m_context.get(), [this](const model::Future<void>& done) { finishWrite(done); });
}

void DesktopPreferences::finishWrite(const model::Future<void>& done)
{
    Batch finished = std::move(*m_writing);
    m_writing.reset();
    const bool more = !m_waiting.values.empty();
    if (done.error()) {
        // Tried again with the next write, unless that one sets them anew.
        for (const auto& [key, value] : finished.values)
            m_waiting.values.try_emplace(key, value);
    }
    settle(finished.promises, done.error());
    if (more)
        startWrite();
}

} // namespace pellavo::desktop
