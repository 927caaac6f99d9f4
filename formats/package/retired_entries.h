// Copies of entries that saves removed from a package, readable after the
// package file itself has been replaced.
//
// Each retired entry is kept as a one-entry archive in memory holding the
// entry's compressed bytes as they lay in the package, so keeping it costs no
// inflation; a look-up inflates it anew each time, under the limits of the
// package it came from. The map only grows: nothing is ever taken out.
#pragma once

#include "formats/zip/format_limits.h"
#include "formats/zip/zip_index.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>

namespace pellavo::formats {

class Package;

class RetiredEntries {
public:
    // Keeps a self-contained copy of the package's entry of that name; nothing
    // when the name is retired already or the package has no such entry.
    // Reading the package's raw bytes may fail as the package's reads do.
    void retire(const Package& package, const QString& name);

    [[nodiscard]] bool contains(const QString& name) const { return m_entries.count(name) != 0; }
    // The inflated bytes of a retired entry; nothing for a name never retired.
    [[nodiscard]] std::optional<QByteArray> find(const QString& name) const;
    [[nodiscard]] QStringList names() const;
    [[nodiscard]] size_t size() const { return m_entries.size(); }
    // (name, bytes) of every retired entry, in name order.
    void forEach(const std::function<void(const QString&, const QByteArray&)>& visit) const;

private:
    struct Record {
        ZipIndex index;
        ZipEntry entry;
        FormatLimits limits;
    };
    std::map<QString, Record> m_entries;
};

} // namespace pellavo::formats
