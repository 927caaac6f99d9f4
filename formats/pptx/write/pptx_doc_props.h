// The two OPC property parts of a generated package: the core properties
// (title, subject, author, keywords, creation and change dates) and the
// extended properties (the producing application and the slide count).
//
// The generator writes both; the in-place patcher builds the core element
// too when it rewrites the core properties of a package.
#pragma once

#include "formats/xml/xml_tree.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace pellavo::model {
struct DocumentMetadata;
} // namespace pellavo::model

namespace pellavo::formats {

struct PptxDocProps {
    static inline const QString corePart = QStringLiteral("docProps/core.xml");
    static inline const QString coreContentType =
        QStringLiteral("application/vnd.openxmlformats-package.core-properties+xml");
    static inline const QString appPart = QStringLiteral("docProps/app.xml");
    static inline const QString appContentType =
        QStringLiteral("application/vnd.openxmlformats-officedocument.extended-properties+xml");

    // cp:coreProperties with its four namespace declarations; a child only for
    // each text that is not empty and each date w3cdtf accepts.
    [[nodiscard]] static XElementPtr corePropertiesElement(const model::DocumentMetadata& metadata);
    // Properties in the extended-properties namespace: TotalTime "0",
    // Application "Pellavo" and the slide count.
    [[nodiscard]] static XElementPtr extendedPropertiesElement(int64_t slideCount);

    // An ISO 8601 date, or date and time (seconds, their fraction and the zone
    // optional; no zone is local time), as the UTC text
    // "YYYY-MM-DDThh:mm:ssZ" without the fraction; a year past four digits is
    // written whole. Nothing for an empty text or one that is no such date.
    [[nodiscard]] static std::optional<QString> w3cdtf(const QString& text);
};

} // namespace pellavo::formats
