#include "formats/xml/xml_part.h"

#include "formats/zip/package_problem.h"
#include "formats/xml/xml_tree_reader.h"

#include <stdexcept>

namespace pellavo::formats {

namespace {
constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";
} // namespace

XmlPart XmlPart::parse(const QString& entryName, const QByteArray& bytes, const FormatLimits& limits)
{
    XmlPart part;
    part.m_entryName = entryName;
    part.m_sourceBytes = bytes;
    part.m_source = XmlSourceText::decode(bytes, entryName);
    part.readTree(limits);
    return part;
}

XmlPart XmlPart::parse(const QString& entryName, QByteArray bytes, const PackedBytes& stream,
                       const FormatLimits& limits)
{
    XmlPart part;
    part.m_entryName = entryName;
    part.m_source = XmlSourceText::decode(bytes, entryName);
    // The bytes, their text and the tree would otherwise all be held at once.
    bytes = QByteArray();
    part.m_sourceBytes = stream;
    part.readTree(limits);
    return part;
}

XmlPart XmlPart::parse(const QString& entryName, XmlSourceText source, const PackedBytes& stream,
                       const FormatLimits& limits, int64_t deferLength)
{
    XmlPart part;
    part.m_entryName = entryName;
    part.m_source = std::move(source);
    part.m_sourceBytes = stream;
    part.readTree(limits, deferLength);
    return part;
}

void XmlPart::readTree(const FormatLimits& limits, int64_t deferLength)
{
    XmlReadReport report;
    m_document = XmlTreeReader::read(m_source.units(), m_entryName, limits, report, m_source.openings,
                                     deferLength < 0 ? XmlTreeReader::kDeferLength : deferLength);
    m_hasDoctype = report.doctypeSeen;
    m_textCut = report.textCut;
}

QByteArray XmlPart::bytes() const
{
    if (!changed())
        return m_sourceBytes.bytes();
    if (m_source.encoding == XmlEncoding::utf8)
        return m_document->toXmlUtf8(m_source.hasBom ? QByteArrayView(kUtf8Bom, 3) : QByteArrayView());
    return m_source.encode(m_document->toXmlString());
}

QByteArray XmlPart::utf8Bytes(XWrittenPlaces& places) const
{
    if (!changed() || m_source.encoding != XmlEncoding::utf8)
        throw std::logic_error("XmlPart::utf8Bytes: not a changed UTF-8 part");
    return m_document->toXmlUtf8(m_source.hasBom ? QByteArrayView(kUtf8Bom, 3) : QByteArrayView(), &places);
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
