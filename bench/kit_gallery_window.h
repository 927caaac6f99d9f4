// The gallery's "window" page: the gallery window bound as the program's main
// window (remembered frame, close guard, quit question) under an in-window menu
// bar, with its preferences kept in the --prefs file.
#pragma once

#include "ox_kit/channel/method_channel.h"
#include "ux_kit/window/ux_window_layout.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace pellavo::bench {

// Preferences in a JSON object of keys and texts, written back whole on each change
// (the gallery's own option keys live in the same object and are kept).
class JsonFilePrefsStorage : public ux::UxWindowPrefsStorage {
public:
    explicit JsonFilePrefsStorage(QString path) : m_path(std::move(path))
    {
        QFile f(m_path);
        if (!m_path.isEmpty() && f.open(QIODevice::ReadOnly)) {
            m_values = QJsonDocument::fromJson(f.readAll()).object();
        }
    }

    model::Future<std::optional<QString>> getString(const QString& key) override
    {
        const QJsonValue v = m_values.value(key);
        return model::Future<std::optional<QString>>::ready(v.isString() ? std::optional<QString>(v.toString())
                                                                         : std::nullopt);
    }

    model::Future<void> setString(const QString& key, const QString& value) override
    {
        m_values.insert(key, value);
        if (m_path.isEmpty()) {
            return model::Future<void>::ready();
        }
        QSaveFile f(m_path);
        if (!f.open(QIODevice::WriteOnly) || f.write(QJsonDocument(m_values).toJson()) < 0 || !f.commit()) {
            return model::Future<void>::failed(
                std::make_exception_ptr(std::runtime_error("cannot write " + m_path.toStdString())));
        }
        return model::Future<void>::ready();
    }

private:
    QString m_path;
    QJsonObject m_values;
};

} // namespace pellavo::bench
