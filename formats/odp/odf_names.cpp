/*
 * Builds the prefixed names that ODP elements and attributes are written with. The per-namespace
 * helpers and element() go through qualify(), which asks prefixFor() for the prefix and joins it
 * to the local name. prefixFor() remembers its answers in m_prefixes and, with a root bound, may
 * add an xmlns declaration to it, so merely asking for a name can change the tree.
 */
#include "formats/odp/odf_names.h"

#include "formats/odp/odf_namespaces.h"

namespace pellavo::formats {

std::span<const XPrefixBinding> OdfNames::standardPrefixes()
{
    return odfStandardPrefixes();
}

std::optional<QString> OdfNames::standardPrefix(QStringView namespaceUri)
{
    for (const auto& binding : odfStandardPrefixes())
        if (binding.namespaceUri == namespaceUri)
            return binding.prefix;
    return std::nullopt;
}

QString OdfNames::prefixFor(const QString& namespaceUri)
{
    // Callers pass the shared namespace constants: the same text, found by
    // identity before it is compared.
    for (const auto& [uri, prefix] : m_prefixes)
        if (uri.constData() == namespaceUri.constData() && uri.size() == namespaceUri.size())
            return prefix;
    for (const auto& [uri, prefix] : m_prefixes)
        if (uri == namespaceUri)
            return prefix;
    // The number is the count of prefixes handed out so far. Entries are never removed, so two
    // unknown URIs get different candidates: ns0 for a first entry, ns1 for a second.
    QString candidate =
        standardPrefix(namespaceUri).value_or(QStringLiteral("ns") + QString::number(qsizetype(m_prefixes.size())));
    QString chosen = candidate;
    if (m_root) {
        // An empty prefix means a default namespace. It is passed over because qualify() puts a
        // colon after the prefix and unprefixed attributes belong to no namespace.
        if (auto bound = m_root->prefixOf(namespaceUri); bound && !bound->isEmpty()) {
            chosen = *bound;
        } else {
            // A prefix already bound on the root must not be redeclared, or existing names would
            // change meaning. With draw and draw1 both taken, the loop settles on draw2.
            for (int n = 1; !m_root->namespaceOf(chosen).isEmpty(); ++n)
                chosen = candidate + QString::number(n);
            m_root->putAttr(QString(QStringLiteral("xmlns:") + chosen), namespaceUri);
        }
    }
    m_prefixes.emplace_back(namespaceUri, chosen);
    return chosen;
}

QString OdfNames::qualify(const QString& namespaceUri, QStringView localName)
{
    const QString prefix = prefixFor(namespaceUri);
    QString out;
    out.reserve(prefix.size() + 1 + localName.size());
    out += prefix;
    out += u':';
    out += localName;
    return out;
}

XElementPtr OdfNames::element(const QString& namespaceUri, QStringView localName, Attributes attributes,
                              std::vector<XNodePtr> children)
{
    return makeNode<XElement>(qualify(namespaceUri, localName), namespaceUri, std::move(attributes),
                              std::move(children));
}

QString OdfNames::styleName(QStringView localName) { return qualify(kOdfStyleNs, localName); }
QString OdfNames::textName(QStringView localName) { return qualify(kOdfTextNs, localName); }
QString OdfNames::drawName(QStringView localName) { return qualify(kOdfDrawNs, localName); }
QString OdfNames::presentationName(QStringView localName) { return qualify(kOdfPresentationNs, localName); }
QString OdfNames::svgName(QStringView localName) { return qualify(kOdfSvgNs, localName); }
QString OdfNames::foName(QStringView localName) { return qualify(kOdfFoNs, localName); }
QString OdfNames::xlinkName(QStringView localName) { return qualify(kOdfXlinkNs, localName); }
QString OdfNames::loextName(QStringView localName) { return qualify(kOdfLoextNs, localName); }
QString OdfNames::extensionName(QStringView localName) { return qualify(kOdfOwnNs, localName); }

// The scan is linear and replaces in place, so setting a value again leaves the attribute order
// unchanged.
void putOrdered(OdfNames::Attributes& attributes, const QString& name, const QString& value)
{
    for (auto& entry : attributes)
        if (entry.first == name) {
            entry.second = value;
            return;
        }
    attributes.emplace_back(name, value);
}

} // namespace pellavo::formats
