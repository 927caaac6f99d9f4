#include "formats/pptx/pptx_names.h"

#include "formats/pptx/pptx_xml.h"

#include "model/base/text_form.h"

#include <array>

namespace pellavo::formats {

namespace {

// The prefixes a fresh part uses for the namespaces writers meet most.
QStringView usualPptxPrefix(const QString& uri)
{
    struct Usual {
        const QString* uri;
        QStringView prefix;
    };
    static const std::array<Usual, 8> usual{{
        {&PptxNamespaces::p, u"p"},
        {&PptxNamespaces::a, u"a"},
        {&PptxNamespaces::r, u"r"},
        {&PptxNamespaces::mc, u"mc"},
        {&PptxNamespaces::p14, u"p14"},
        {&PptxNamespaces::a14, u"a14"},
        {&PptxNamespaces::a16, u"a16"},
        {&PptxNamespaces::adec, u"adec"},
    }};
    for (const auto& entry : usual)
        if (*entry.uri == uri)
            return entry.prefix;
    return {};
}

bool declaresPrefix(const XElement& element, QStringView prefix)
{
    for (const auto& attribute : element.attributes())
        if (attribute.isNamespaceDeclaration() && attribute.prefix() == u"xmlns" && attribute.localName() == prefix)
            return true;
    return false;
}

} // namespace

QString PptxNames::prefixOf(const QString& namespaceUri)
{
    if (namespaceUri.isEmpty())
        throw XmlArgumentError("sem espaço de nomes não há prefixo");
    if (const auto cached = m_prefixes.find(namespaceUri); cached != m_prefixes.end())
        return cached->second;

    const QStringView usual = usualPptxPrefix(namespaceUri);
    QString prefix = usual.isEmpty() ? QStringLiteral("ns") + model::intText(int64_t(m_prefixes.size()))
                                     : usual.toString();
    if (m_root) {
        if (auto bound = m_root->prefixOf(namespaceUri)) {
            prefix = std::move(*bound);
        } else {
            // A prefix the part already uses for something else would rename
            // that namespace's elements in scope: number ours instead.
            // So would a second declaration of a prefix the root declares
            // empty: the attribute would be there twice.
            const QString base = prefix;
            for (int64_t n = 1; !m_root->namespaceOf(prefix).isEmpty() || declaresPrefix(*m_root, prefix); ++n)
                prefix = base + model::intText(n);
            m_root->putAttr(QString(QStringLiteral("xmlns:") + prefix), namespaceUri);
        }
    }
    m_prefixes.emplace(namespaceUri, prefix);
    return prefix;
}

const QString& PptxNames::qualified(const QString& namespaceUri, QStringView localName)
{
    QualifiedNames* names = m_lastQualified;
    // Writers pass the same few URI strings over and over: the same text data
    // is the same URI, without hashing it.
    if (!names || names->uri.constData() != namespaceUri.constData() || names->uri.size() != namespaceUri.size()) {
        auto found = m_qualified.find(namespaceUri);
        if (found == m_qualified.end()) {
            QString prefix = prefixOf(namespaceUri);
            found = m_qualified.emplace(namespaceUri, QualifiedNames{namespaceUri, std::move(prefix), {}}).first;
        }
        names = m_lastQualified = &found->second;
    }
    auto name = names->byLocalName.find(localName);
    if (name == names->byLocalName.end()) {
        QString text = names->prefix;
        text += u':';
        text += localName;
        name = names->byLocalName.emplace(localName.toString(), std::move(text)).first;
    }
    return name->second;
}

QString PptxNames::qualify(const QString& namespaceUri, QStringView localName)
{
    return qualified(namespaceUri, localName);
}

XElementPtr PptxNames::element(const QString& namespaceUri, QStringView localName,
                               XElement::AttributeList attributes, std::vector<XNodePtr> children)
{
    return makeNode<XElement>(qualified(namespaceUri, localName), namespaceUri, std::move(attributes),
                              std::move(children));
}

XElementPtr PptxNames::a(QStringView localName, XElement::AttributeList attributes, std::vector<XNodePtr> children)
{
    return element(PptxNamespaces::a, localName, std::move(attributes), std::move(children));
}

XElementPtr PptxNames::p(QStringView localName, XElement::AttributeList attributes, std::vector<XNodePtr> children)
{
    return element(PptxNamespaces::p, localName, std::move(attributes), std::move(children));
}

QString PptxNames::r(QStringView localName)
{
    return qualify(PptxNamespaces::r, localName);
}

} // namespace pellavo::formats
