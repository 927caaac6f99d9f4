#include "render/vector/svg_xml.h"

#include <QXmlStreamReader>

#include <unordered_set>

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

struct SvgViewHash {
    using is_transparent = void;
    size_t operator()(QStringView text) const noexcept { return qHash(text); }
};
struct SvgViewEqual {
    using is_transparent = void;
    bool operator()(QStringView a, QStringView b) const noexcept { return a == b; }
};

// Element and attribute names and namespace URIs repeat all through a
// document: each distinct one is made once and shared by every node.
class SvgNamePool {
public:
    QString get(QStringView text)
    {
        if (text.isEmpty())
            return QString();
        if (const auto found = m_names.find(text); found != m_names.end())
            return *found;
        return *m_names.insert(text.toString()).first;
    }

private:
    std::unordered_set<QString, SvgViewHash, SvgViewEqual> m_names;
};

// Characters XML 1.0 allows anywhere in a document.
bool xmlTextOk(QStringView text)
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x20) {
            if (c != 0x9 && c != 0xA && c != 0xD)
                return false;
        } else if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 >= n || !QChar::isLowSurrogate(text[i + 1].unicode()))
                return false;
            ++i;
        } else if ((c >= 0xDC00 && c <= 0xDFFF) || c == 0xFFFE || c == 0xFFFF) {
            return false;
        }
    }
    return true;
}

bool xmlNameStart(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || c == u':' ||
           (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
           (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) || c == 0x200C || c == 0x200D ||
           (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
           (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD);
}

bool xmlNameChar(char16_t c)
{
    return xmlNameStart(c) || c == u'-' || c == u'.' || (c >= u'0' && c <= u'9') || c == 0xB7 ||
           (c >= 0x300 && c <= 0x36F) || c == 0x203F || c == 0x2040;
}

// A name by the XML 1.0 rules, without colons unless `colons`. The stream reader
// is lenient with the characters of names; what it lets through must still read
// as XML everywhere else.
bool xmlNameOk(QStringView name, bool colons = false)
{
    const qsizetype n = name.size();
    if (n == 0)
        return false;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = name[i].unicode();
        if (c >= 0xD800 && c <= 0xDB7F && i + 1 < n && QChar::isLowSurrogate(name[i + 1].unicode())) {
            ++i; // U+10000 to U+EFFFF
            continue;
        }
        if ((c == u':' && !colons) || !(i == 0 ? xmlNameStart(c) : xmlNameChar(c)))
            return false;
    }
    return true;
}

// "prefix:local" or "local", each part a name without colons.
bool xmlQualifiedNameOk(QStringView name)
{
    const qsizetype colon = name.indexOf(u':');
    return colon < 0 ? xmlNameOk(name) : xmlNameOk(name.left(colon)) && xmlNameOk(name.mid(colon + 1));
}

void escapeInto(QStringView text, bool inAttribute, QString& out)
{
    // Runs that need nothing are appended whole.
    const qsizetype n = text.size();
    qsizetype run = 0;
    for (qsizetype i = 0; i < n; ++i) {
        QStringView replacement;
        switch (text[i].unicode()) {
        case u'&': replacement = u"&amp;"; break;
        case u'<': replacement = u"&lt;"; break;
        case u'>': replacement = u"&gt;"; break;
        case u'\r': replacement = u"&#13;"; break;
        case u'"':
            if (inAttribute)
                replacement = u"&quot;";
            break;
        case u'\t':
            if (inAttribute)
                replacement = u"&#9;";
            break;
        case u'\n':
            if (inAttribute)
                replacement = u"&#10;";
            break;
        default: break;
        }
        if (replacement.isNull())
            continue;
        out += text.mid(run, i - run);
        out += replacement;
        run = i + 1;
    }
    out += text.mid(run);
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
    if (!xmlTextOk(text))
        return SvgXmlRead{};
    QXmlStreamReader reader(text);
    reader.setNamespaceProcessing(true);

    SvgXmlRead result;
    SvgNamePool names;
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
            if (!xmlQualifiedNameOk(reader.qualifiedName()))
                return SvgXmlRead{};
            // Held const: iterating a non-const copy would detach it from the
            // reader's list and copy every attribute.
            const QXmlStreamAttributes attributes = reader.attributes();
            for (const QXmlStreamAttribute& a : attributes) {
                if (!xmlQualifiedNameOk(a.qualifiedName()))
                    return SvgXmlRead{};
            }
            const QXmlStreamNamespaceDeclarations declarations = reader.namespaceDeclarations();
            for (qsizetype i = 0; i < declarations.size(); ++i) {
                const QStringView prefix = declarations[i].prefix();
                if (!prefix.isEmpty() && !xmlNameOk(prefix))
                    return SvgXmlRead{};
                // The stream reader lets one prefix be declared twice on an element.
                for (qsizetype j = 0; j < i; ++j) {
                    if (declarations[j].prefix() == prefix)
                        return SvgXmlRead{};
                }
            }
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
            node->name = names.get(reader.qualifiedName());
            node->namespaceUri = names.get(reader.namespaceUri());
            for (const QXmlStreamNamespaceDeclaration& d : declarations)
                node->namespaces.push_back(SvgXmlNamespace{d.prefix().toString(), d.namespaceUri().toString()});
            node->attributes.reserve(size_t(attributes.size()));
            for (const QXmlStreamAttribute& a : attributes)
                node->attributes.push_back(SvgXmlAttribute{names.get(a.qualifiedName()), names.get(a.namespaceUri()),
                                                           a.value().toString()});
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
            if (!xmlNameOk(reader.processingInstructionTarget(), true))
                return SvgXmlRead{};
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
