#include "formats/xml/xml_part.h"

#include "formats/zip/package_problem.h"
#include "formats/xml/xml_tree_reader.h"

namespace pellavo::formats {

XmlPart XmlPart::parse(const QString& entryName, const QByteArray& bytes, const FormatLimits& limits)
{
    XmlPart part;
    part.m_entryName = entryName;
    part.m_sourceBytes = bytes;
    part.m_source = XmlSourceText::decode(bytes, entryName);
    XmlReadReport report;
    part.m_document = XmlTreeReader::read(part.m_source.text, entryName, limits, report, part.m_source.openings);
    part.m_hasDoctype = report.doctypeSeen;
    part.m_textCut = report.textCut;
    return part;
}

QByteArray XmlPart::bytes() const
{
    if (!changed())
        return m_sourceBytes;
    return m_source.encode(m_document->toXmlString());
}

XElementPtr parseXmlFragment(const QString& text)
{
    try {
        const XmlPart part = XmlPart::parse(QStringLiteral("trecho.xml"), text.toUtf8());
        // Snippets come from kept file content: a document type (and with it any
        // entity declaration) has no place in one.
        if (part.hasDoctype())
            return nullptr;
        return part.root()->copy();
    } catch (const std::exception&) {
        return nullptr;
    }
}

XElementPtr parseFragmentIn(const QString& text, const XElement& context)
{
    QString wrapped = QStringLiteral("<x");
    for (const auto& a : context.attributes()) {
        if (!a.isNamespaceDeclaration())
            continue;
        QString value = a.currentValue().toString();
        value.replace(u'&', QStringLiteral("&amp;"));
        value.replace(u'"', QStringLiteral("&quot;"));
        value.replace(u'<', QStringLiteral("&lt;"));
        wrapped += u' ';
        wrapped += a.name();
        wrapped += u"=\"";
        wrapped += value;
        wrapped += u'"';
    }
    wrapped += u'>';
    wrapped += text;
    wrapped += u"</x>";
    try {
        const XmlPart part = XmlPart::parse(QStringLiteral("fragment"), wrapped.toUtf8());
        if (part.hasDoctype())
            return nullptr;
        XElement* first = part.root()->firstElement();
        if (!first)
            return nullptr;
        return staticNodeCast<XElement>(part.root()->remove(*first));
    } catch (const std::exception&) {
        return nullptr;
    }
}

} // namespace pellavo::formats
