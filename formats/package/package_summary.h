// What the document worker reports of a saved or opened package file.
#pragma once

#include "formats/package/package.h"

#include <QString>

#include <cstdint>

namespace pellavo::formats {

struct PackageSummary {
    QString path;
    PackageKind kind = PackageKind::opc;
    int64_t size = 0;          // Package::sourceLength
    QString centralDigest;     // ZipIndex::centralDigest

    [[nodiscard]] static PackageSummary of(const QString& path, const Package& package)
    {
        return PackageSummary{path, package.kind(), package.sourceLength(), package.index().centralDigest()};
    }

    bool operator==(const PackageSummary&) const = default;
};

} // namespace pellavo::formats
