#include "render/vector/svg_xml.h"

#include <QXmlStreamReader>

namespace pellavo::render {

QStringView svgLocalName(QStringView qualifiedName)
{
    const qsizetype colon = qualifiedName.indexOf(u':');
    return colon > 0 ? qualifiedName.mid(colon + 1) : qualifiedName;
}

const QString* SvgXmlNode::attribute(QStringView attributeName) const
{
    for (const SvgXmlAttribute& a : attributes) {
        if (a.namespaceUri.isEmpty() && a.qualifiedName == attributeName)
            return &a.value;
    }
    return nullptr;
}

void SvgXmlNode::setAttribute(QStringView attributeName, const QString& value)
{
    for (SvgXmlAttribute& a : attributes) {
        if (a.namespaceUri.isEmpty() && a.qualifiedName == attributeName) {
            a.value = value;
            return;
        }
    }
    attributes.push_back(SvgXmlAttribute{attributeName.toString(), QString(), value});
}

bool SvgXmlNode::removeAttribute(QStringView attributeName)
{
    for (auto it = attributes.begin(); it != attributes.end(); ++it) {
        if (it->namespaceUri.isEmpty() && it->qualifiedName == attributeName) {
            attributes.erase(it);
            return true;
        }
    }
    return false;
}

namespace {

void collectText(const SvgXmlNode& node, QString& out)
{
    for (const auto& child : node.children) {
        if (child->kind == SvgXmlNode::Kind::text || child->kind == SvgXmlNode::Kind::cdata)
            out += child->text;
        else if (child->isElement())
            collectText(*child, out);
    }
}

void escapeInto(QStringView text, bool inAttribute, QString& out)
{
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'&': out += u"&amp;"; break;
        case u'<': out += u"&lt;"; break;
        case u'>': out += u"&gt;"; break;
        case u'\r': out += u"&#13;"; break;
        case u'"':
            if (inAttribute)
                out += u"&quot;";
            else
                out += c;
            break;
        case u'\t':
            if (inAttribute)
                out += u"&#9;";
            else
                out += c;
            break;
        case u'\n':
            if (inAttribute)
                out += u"&#10;";
            else
                out += c;
            break;
        default: out += c;
        }
    }
}

void writeNode(const SvgXmlNode& node, QString& out)
{
    switch (node.kind) {
    case SvgXmlNode::Kind::text: escapeInto(node.text, false, out); return;
    case SvgXmlNode::Kind::cdata:
        out += u"<![CDATA[";
        out += node.text;
        out += u"]]>";
        return;
    case SvgXmlNode::Kind::comment:
        out += u"<!--";
        out += node.text;
        out += u"-->";
        return;
    case SvgXmlNode::Kind::instruction:
        out += u"<?";
        out += node.name;
        if (!node.text.isEmpty()) {
            out += u' ';
            out += node.text;
        }
        out += u"?>";
        return;
    case SvgXmlNode::Kind::element: break;
    }
    out += u'<';
    out += node.name;
    for (const SvgXmlNamespace& ns : node.namespaces) {
        out += ns.prefix.isEmpty() ? QStringView(u" xmlns") : QStringView(u" xmlns:");
        out += ns.prefix;
        out += u"=\"";
        escapeInto(ns.uri, true, out);
        out += u'"';
    }
    for (const SvgXmlAttribute& a : node.attributes) {
        out += u' ';
        out += a.qualifiedName;
        out += u"=\"";
        escapeInto(a.value, true, out);
        out += u'"';
    }
    if (node.children.empty()) {
        out += u"/>";
        return;
    }
    out += u'>';
    for (const auto& child : node.children)
        writeNode(*child, out);
    out += u"</";
    out += node.name;
    out += u'>';
}

} // namespace

QString SvgXmlNode::deepText() const
{
    QString out;
    collectText(*this, out);
    return out;
}

SvgXmlRead SvgXml::read(const QString& text, int64_t maxElements, int maxDepth)
{
    QXmlStreamReader reader(text);
    reader.setNamespaceProcessing(true);

    SvgXmlRead result;
    // The open elements while the tree is still being built; empty afterwards.
    std::vector<SvgXmlNode*> open;
    bool building = true;
    int64_t depth = -1; // of the current element below the root
    int64_t elements = 0;

    auto append = [&](SvgXmlNode::Kind kind, QString name, QString data) {
        if (!building || open.empty())
            return;
        auto node = std::make_unique<SvgXmlNode>();
        node->kind = kind;
        node->name = std::move(name);
        node->text = std::move(data);
        open.back()->children.push_back(std::move(node));
    };

    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            ++depth;
            ++elements;
            if (building && result.limit == SvgXmlRead::Limit::none && elements > 1) {
                if (elements > maxElements)
                    result.limit = SvgXmlRead::Limit::tooManyElements;
                else if (depth > maxDepth)
                    result.limit = SvgXmlRead::Limit::tooDeep;
                if (result.limit != SvgXmlRead::Limit::none) {
                    building = false;
                    open.clear();
                }
            }
            if (!building)
                break;
            auto node = std::make_unique<SvgXmlNode>();
            node->name = reader.qualifiedName().toString();
            node->namespaceUri = reader.namespaceUri().toString();
            for (const QXmlStreamNamespaceDeclaration& d : reader.namespaceDeclarations())
                node->namespaces.push_back(SvgXmlNamespace{d.prefix().toString(), d.namespaceUri().toString()});
            const QXmlStreamAttributes attributes = reader.attributes();
            node->attributes.reserve(size_t(attributes.size()));
            for (const QXmlStreamAttribute& a : attributes)
                node->attributes.push_back(
                    SvgXmlAttribute{a.qualifiedName().toString(), a.namespaceUri().toString(), a.value().toString()});
            SvgXmlNode* raw = node.get();
            if (open.empty())
                result.root = std::move(node);
            else
                open.back()->children.push_back(std::move(node));
            open.push_back(raw);
            break;
        }
        case QXmlStreamReader::EndElement:
            --depth;
            if (building && !open.empty())
                open.pop_back();
            break;
        case QXmlStreamReader::Characters:
            append(reader.isCDATA() ? SvgXmlNode::Kind::cdata : SvgXmlNode::Kind::text, QString(),
                   reader.text().toString());
            break;
        case QXmlStreamReader::Comment: append(SvgXmlNode::Kind::comment, QString(), reader.text().toString()); break;
        case QXmlStreamReader::ProcessingInstruction:
            append(SvgXmlNode::Kind::instruction, reader.processingInstructionTarget().toString(),
                   reader.processingInstructionData().toString());
            break;
        case QXmlStreamReader::DTD:
        case QXmlStreamReader::EntityReference:
            // A declaration the caller did not take out, or an entity only one could
            // define: neither is accepted.
            return SvgXmlRead{};
        default: break;
        }
    }
    if (reader.hasError() || !result.root)
        return SvgXmlRead{};
    return result;
}

QString SvgXml::write(const SvgXmlNode& element)
{
    QString out;
    writeNode(element, out);
    return out;
}

} // namespace pellavo::render
