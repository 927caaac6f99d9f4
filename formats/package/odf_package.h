// Package information of OpenDocument packages (ODP, OTP): the mimetype and
// the manifest.
#pragma once

#include "formats/zip/format_limits.h"
#include "formats/zip/package_problem.h"
#include "formats/zip/zip_index.h"

#include <QString>
#include <QStringView>

#include <vector>

namespace pellavo::formats {

namespace odf {
inline constexpr QStringView manifestNamespace = u"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0";
inline constexpr QStringView mimetypeEntry = u"mimetype";
inline constexpr QStringView manifestEntry = u"META-INF/manifest.xml";
inline constexpr QStringView presentationType = u"application/vnd.oasis.opendocument.presentation";
inline constexpr QStringView presentationTemplateType = u"application/vnd.oasis.opendocument.presentation-template";
} // namespace odf

struct OdfManifestEntry {
    QString fullPath;
    QString mediaType; // empty when absent

    bool operator==(const OdfManifestEntry&) const = default;
};

struct OdfPackageInfo {
    QString mimetype; // the "mimetype" entry's text, trimmed
    std::vector<OdfManifestEntry> entries; // in manifest order

    // Throws PackageRejected: wrongMimetype or notPresentation ("mimetype"),
    // missingManifest, encrypted and unsafeName (with the manifest path), and
    // the XML problems of the manifest. Placement of the mimetype, manifest
    // mismatches and a skipped document type declaration go to `issues`.
    [[nodiscard]] static OdfPackageInfo read(const ZipIndex& index, const FormatLimits& limits,
                                             std::vector<PackageIssue>& issues);
};

} // namespace pellavo::formats
