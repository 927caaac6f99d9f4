// A preferences store for the settings tests: keeps values in memory, records
// every write in order, and refuses writes while `refuse` is set.
#pragma once

#include "ux_kit/window/ux_window_layout.h"

#include <QStringList>

#include <map>
#include <stdexcept>

namespace pellavo::desktop::apptest {

class RecordingStore final : public ux::UxWindowPrefsStorage {
public:
    model::Future<std::optional<QString>> getString(const QString& key) override
    {
        auto it = values.find(key);
        return model::Future<std::optional<QString>>::ready(it == values.end() ? std::nullopt
                                                                              : std::optional<QString>(it->second));
    }
    model::Future<void> setString(const QString& key, const QString& value) override
    {
        if (refuse)
            return model::Future<void>::failed(std::make_exception_ptr(std::runtime_error("disk full")));
        writes << key;
        values[key] = value;
        return model::Future<void>::ready();
    }

    std::map<QString, QString> values;
    QStringList writes;
    bool refuse = false;
};

} // namespace pellavo::desktop::apptest
