// The attribute lookups the format readers, writers and patchers share.
#include "formats/xml/xml_tree.h"

#include <array>

namespace pellavo::formats {

std::span<const XPrefixBinding> odfStandardPrefixes()
{
    // Built on the first call and kept for the rest of the process, so the returned span stays
    // valid. Entries pair a prefix with its URI, and odfAttr searches them by URI.
    static const std::array<XPrefixBinding, 20> table{{
        {QStringLiteral("office"), QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:office:1.0")},
        {QStringLiteral("style"), QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:style:1.0")},
        {QStringLiteral("text"), QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:text:1.0")},
        {QStringLiteral("table"), QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:table:1.0")},
        {QStringLiteral("draw"), QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:drawing:1.0")},
        {QStringLiteral("fo"), QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0")},
        {QStringLiteral("xlink"), QStringLiteral("http://www.w3.org/1999/xlink")},
        {QStringLiteral("dc"), QStringLiteral("http://purl.org/dc/elements/1.1/")},
        {QStringLiteral("meta"), QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:meta:1.0")},
        {QStringLiteral("number"), QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0")},
        {QStringLiteral("presentation"), QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:presentation:1.0")},
        {QStringLiteral("svg"), QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0")},
        {QStringLiteral("smil"), QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:smil-compatible:1.0")},
        {QStringLiteral("anim"), QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:animation:1.0")},
        {QStringLiteral("script"), QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:script:1.0")},
        {QStringLiteral("dom"), QStringLiteral("http://www.w3.org/2001/xml-events")},
        {QStringLiteral("officeooo"), QStringLiteral("http://openoffice.org/2009/office")},
        {QStringLiteral("drawooo"), QStringLiteral("http://openoffice.org/2010/draw")},
        {QStringLiteral("loext"), QStringLiteral("urn:org:documentfoundation:names:experimental:office:xmlns:loext:1.0")},
        {QStringLiteral("pellavo"), QStringLiteral("urn:quorvane:names:pellavo:1.0")},
    }};
    return table;
}

std::optional<QString> XElement::attr(QStringView localName) const
{
    // An empty namespace URI asks for an attribute that is in no namespace.
    return attribute(QStringView(), localName);
}

std::optional<QStringView> XElement::attrView(QStringView localName) const
{
    // The view owns no characters, so it must not be used after the attribute is gone or its value
    // has changed. Use attr() for a string that has to last.
    const XAttribute* a = attributeNode(QStringView(), localName);
    return a ? std::optional<QStringView>(a->currentValue()) : std::nullopt;
}

std::optional<QString> XElement::relationshipAttr(QStringView localName) const
{
    if (auto v = attribute(kRelationshipsNamespace, localName))
        return v;
    // For an element read from text the namespace lookup is final; the looser match below would
    // accept an attribute of an unrelated namespace.
    if (start() >= 0)
        return std::nullopt;
    // Trees built in memory carry no namespace URIs: go by the prefix alone.
    for (const auto& a : attributes()) {
        if (a.isNamespaceDeclaration() || a.prefix().isEmpty())
            continue;
        // Whatever the prefix is, the first prefixed attribute with this local name wins, so r:id
        // and x:id would both answer to "id".
        if (a.localName() == localName)
            return a.currentValue().toString();
    }
    return std::nullopt;
}

std::optional<QString> XElement::odfAttr(QStringView namespaceUri, QStringView localName) const
{
    // An exact namespace match wins. The rest serves attributes that carry no URI of their own and
    // have to be judged by their prefix.
    if (auto v = attribute(namespaceUri, localName))
        return v;
    QStringView standardPrefix;
    // For a URI that is not in the table the prefix stays empty, and then only a prefix bound in
    // the tree can match.
    for (const auto& binding : odfStandardPrefixes()) {
        if (binding.namespaceUri == namespaceUri) {
            standardPrefix = binding.prefix;
            break;
        }
    }
    for (const auto& a : attributes()) {
        // An attribute with a URI was already judged by the exact lookup, so matching it again by
        // prefix could only accept a wrong namespace.
        if (!a.namespaceUri().isEmpty() || a.isNamespaceDeclaration())
            continue;
        const QStringView prefix = a.prefix();
        if (prefix.isEmpty() || a.localName() != localName)
            continue;
        const QString bound = namespaceOf(prefix);
        // A binding in the tree outranks the standard prefix. Asked for "name" in the meta
        // namespace, meta:name matches while "meta" is unbound, and m:name matches when "m" is
        // bound to that URI. If "meta" is bound to some other URI, meta:name is refused.
        if (bound.isEmpty() ? (!standardPrefix.isEmpty() && prefix == standardPrefix) : bound == namespaceUri)
            return a.currentValue().toString();
    }
    return std::nullopt;
}

bool XElement::putAttr(QStringView name, const std::optional<QString>& value)
{
    // No value removes the attribute, whereas an empty string is still a value and is set as one.
    // The result is that of whichever call was made.
    if (!value)
        return removeAttribute(QStringView(), name);
    return setAttribute(QStringView(), name, *value);
}

} // namespace pellavo::formats
