// The namespace URIs that ODP reading and writing match elements and
// attributes by (never by prefix), and the null-safe lookups they share.
//
// There are no lookups per namespace (styleAttr, drawAttr, svgAttr ...):
// XElement::odfAttr with one of these constants is that lookup, and it also
// finds the prefixed attributes of elements made in memory.
#pragma once

#include "formats/xml/xml_tree.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace pellavo::formats {

inline const QString kOdfOfficeNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:office:1.0");
inline const QString kOdfStyleNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:style:1.0");
inline const QString kOdfTextNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:text:1.0");
inline const QString kOdfTableNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:table:1.0");
inline const QString kOdfDrawNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:drawing:1.0");
inline const QString kOdfFoNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0");
inline const QString kOdfSvgNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0");
inline const QString kOdfPresentationNs =
    QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:presentation:1.0");
inline const QString kOdfChartNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:chart:1.0");
inline const QString kOdfNumberNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0");
inline const QString kOdfXlinkNs = QStringLiteral("http://www.w3.org/1999/xlink");
inline const QString kOdfManifestNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:manifest:1.0");
inline const QString kOdfLoextNs =
    QStringLiteral("urn:org:documentfoundation:names:experimental:office:xmlns:loext:1.0");
// The program's own attributes in ODF files.
inline const QString kOdfOwnNs = QStringLiteral("urn:quorvane:names:pellavo:1.0");

// The attribute of a possibly absent element (XElement::odfAttr).
[[nodiscard]] inline std::optional<QString> odfAttrOf(const XElement* element, const QString& namespaceUri,
                                                      QStringView localName)
{
    return element ? element->odfAttr(namespaceUri, localName) : std::nullopt;
}

// Whether a possibly absent element carries the attribute, whatever its value.
[[nodiscard]] inline bool odfHasAttr(const XElement* element, const QString& namespaceUri, QStringView localName)
{
    return odfAttrOf(element, namespaceUri, localName).has_value();
}

// The first child element of a possibly absent element with that name.
[[nodiscard]] inline const XElement* odfChildOf(const XElement* element, const QString& namespaceUri,
                                                QStringView localName)
{
    return element ? element->element(namespaceUri, localName) : nullptr;
}

// A view of a possibly absent text (for the OdfUnits readers).
[[nodiscard]] inline std::optional<QStringView> odfView(const std::optional<QString>& text)
{
    return text ? std::optional<QStringView>(*text) : std::nullopt;
}

} // namespace pellavo::formats
