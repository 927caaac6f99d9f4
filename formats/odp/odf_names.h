// Qualified names of the elements and attributes the ODP writers create.
//
// One OdfNames serves one XML tree. Without a root (a generated package, whose
// part roots declare the whole standard table) it hands out the standard
// prefixes; bound to the root of an existing part it reuses the prefixes the
// author declared and declares what is missing, so a patched part keeps its
// own spelling. A prefix, once handed out for a URI, never changes.
#pragma once

#include "formats/xml/xml_tree.h"

#include <QString>

#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace pellavo::formats {

class OdfNames {
public:
    // Ordered (qualified name, value) pairs; a name given twice keeps its first
    // place and its last value.
    using Attributes = XElement::AttributeList;

    explicit OdfNames(XElement* root = nullptr) : m_root(root) {}

    // The 20 standard (prefix, namespace URI) entries in declaration order.
    [[nodiscard]] static std::span<const XPrefixBinding> standardPrefixes();
    [[nodiscard]] static std::optional<QString> standardPrefix(QStringView namespaceUri);

    // Never empty; may declare the namespace on the root (see above).
    QString prefixFor(const QString& namespaceUri);
    [[nodiscard]] QString qualify(const QString& namespaceUri, QStringView localName);
    [[nodiscard]] XElementPtr element(const QString& namespaceUri, QStringView localName, Attributes attributes = {},
                                      std::vector<XNodePtr> children = {});

    [[nodiscard]] QString styleName(QStringView localName);
    [[nodiscard]] QString textName(QStringView localName);
    [[nodiscard]] QString drawName(QStringView localName);
    [[nodiscard]] QString presentationName(QStringView localName);
    [[nodiscard]] QString svgName(QStringView localName);
    [[nodiscard]] QString foName(QStringView localName);
    [[nodiscard]] QString xlinkName(QStringView localName);
    [[nodiscard]] QString loextName(QStringView localName);
    [[nodiscard]] QString extensionName(QStringView localName);

    [[nodiscard]] XElement* root() const { return m_root; }
    [[nodiscard]] const std::vector<std::pair<QString, QString>>& prefixes() const { return m_prefixes; }

private:
    XElement* m_root;
    std::vector<std::pair<QString, QString>> m_prefixes; // (URI, prefix), insertion order
};

// Appends (name, value) or replaces the value of an existing name in place.
void putOrdered(OdfNames::Attributes& attributes, const QString& name, const QString& value);

} // namespace pellavo::formats
