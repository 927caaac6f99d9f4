#include "render/vector/svg_xml.h"

#include "render/vector/svg_find.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <cstring>
#include <initializer_list>
#include <unordered_map>
#include <unordered_set>

namespace pellavo::render {

namespace {

// Names are short: a plain loop beats a library search here.
qsizetype svgColonIndex(QStringView name)
{
    const qsizetype n = name.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (name[i] == u':')
            return i;
    }
    return -1;
}

} // namespace

const QStringView* SvgXmlDocument::attribute(SvgNodeId id, QStringView attributeName) const
{
    // Lengths first: most names differ in length, and that test is inline.
    for (const SvgXmlAttribute& a : attributesOf(id)) {
        if (a.namespaceUri.isEmpty() && svgSameText(a.qualifiedName, attributeName))
            return &a.value;
    }
    return nullptr;
}

void SvgXmlDocument::setAttribute(SvgNodeId id, QStringView attributeName, QString value)
{
    const QStringView kept = keep(std::move(value));
    for (SvgXmlAttribute& a : attributesOf(id)) {
        if (a.namespaceUri.isEmpty() && a.qualifiedName == attributeName) {
            a.value = kept;
            return;
        }
    }
    SvgXmlNode& n = node(id);
    // An element's attributes are one range: unless it ends the list, the range
    // moves to the end, where it can grow.
    if (n.firstAttribute + n.attributeCount != attributes.size()) {
        const uint32_t moved = uint32_t(attributes.size());
        for (uint32_t k = 0; k < n.attributeCount; ++k)
            attributes.push_back(attributes[n.firstAttribute + k]);
        n.firstAttribute = moved;
    }
    attributes.push_back(SvgXmlAttribute{keep(attributeName.toString()), QStringView(), kept});
    ++n.attributeCount;
}

bool SvgXmlDocument::removeAttribute(SvgNodeId id, QStringView attributeName)
{
    const std::span<SvgXmlAttribute> all = attributesOf(id);
    for (auto it = all.begin(); it != all.end(); ++it) {
        if (it->namespaceUri.isEmpty() && it->qualifiedName == attributeName) {
            std::move(it + 1, all.end(), it);
            --node(id).attributeCount;
            return true;
        }
    }
    return false;
}

QString SvgXmlDocument::deepText(SvgNodeId id) const
{
    QString out;
    // Depth first with a stack of its own, in document order.
    std::vector<SvgNodeId> stack{node(id).firstChild};
    while (!stack.empty()) {
        const SvgNodeId at = stack.back();
        if (at == kSvgNoNode) {
            stack.pop_back();
            continue;
        }
        const SvgXmlNode& n = node(at);
        stack.back() = n.next;
        if (n.kind == SvgXmlNode::Kind::text || n.kind == SvgXmlNode::Kind::cdata)
            out += n.text;
        else if (n.isElement())
            stack.push_back(n.firstChild);
    }
    return out;
}

void SvgXmlDocument::removeChild(SvgNodeId previous, SvgNodeId child)
{
    SvgXmlNode& c = node(child);
    SvgXmlNode& parent = node(c.parent);
    if (previous == kSvgNoNode)
        parent.firstChild = c.next;
    else
        node(previous).next = c.next;
    if (parent.lastChild == child)
        parent.lastChild = previous;
    c.next = kSvgNoNode;
    // Walks over the whole list skip what is no longer in the tree.
    std::vector<SvgNodeId> stack{child};
    while (!stack.empty()) {
        const SvgNodeId at = stack.back();
        stack.pop_back();
        SvgXmlNode& n = node(at);
        n.removed = true;
        for (SvgNodeId k = n.firstChild; k != kSvgNoNode; k = node(k).next)
            stack.push_back(k);
    }
}

void SvgXmlDocument::replaceChildrenWithText(SvgNodeId id, QString text)
{
    while (node(id).firstChild != kSvgNoNode)
        removeChild(kSvgNoNode, node(id).firstChild);
    if (text.isEmpty())
        return;
    SvgXmlNode n;
    n.kind = SvgXmlNode::Kind::text;
    n.text = keep(std::move(text));
    append(id, n);
}

QStringView SvgXmlDocument::keep(QString text)
{
    m_kept.push_back(std::move(text));
    return m_kept.back();
}

SvgNodeId SvgXmlDocument::append(SvgNodeId parent, const SvgXmlNode& added)
{
    const SvgNodeId id = SvgNodeId(nodes.size());
    nodes.push_back(added);
    SvgXmlNode& n = nodes.back();
    n.parent = parent;
    n.next = kSvgNoNode;
    if (parent != kSvgNoNode) {
        SvgXmlNode& p = node(parent);
        if (p.lastChild == kSvgNoNode)
            p.firstChild = id;
        else
            node(p.lastChild).next = id;
        p.lastChild = id;
    }
    return id;
}

namespace {

struct SvgViewHash {
    using is_transparent = void;
    size_t operator()(QStringView text) const noexcept { return qHash(text); }
};
struct SvgViewEqual {
    using is_transparent = void;
    bool operator()(QStringView a, QStringView b) const noexcept { return a == b; }
};

// Whether any of the 32 units at `p` may fall outside what XML allows: a control
// character other than tab, line feed and carriage return, or a surrogate or
// above. Branch-free, so that the compiler can test the units side by side.
bool xmlBlockSuspect(const char16_t* p)
{
    unsigned suspect = 0;
    for (int k = 0; k < 32; ++k) {
        const char16_t c = p[k];
        suspect |= unsigned(c >= 0xD800) | (unsigned(c < 0x20) & unsigned(c != 0x9) & unsigned(c != 0xA) &
                                            unsigned(c != 0xD));
    }
    return suspect != 0;
}

// Characters XML 1.0 allows anywhere in a document.
bool xmlTextOk(QStringView text)
{
    const qsizetype n = text.size();
    const char16_t* p = text.utf16();
    qsizetype i = 0;
    while (i < n) {
        // Almost every block holds only characters below the surrogates: those pass whole.
        if (i + 32 <= n && !xmlBlockSuspect(p + i)) {
            i += 32;
            continue;
        }
        // A surrogate pair may end one unit past the block.
        for (const qsizetype end = std::min(i + 32, n); i < end; ++i) {
            const char16_t c = p[i];
            if (c < 0x20) {
                if (c != 0x9 && c != 0xA && c != 0xD)
                    return false;
            } else if (c >= 0xD800 && c <= 0xDBFF) {
                if (i + 1 >= n || !QChar::isLowSurrogate(p[i + 1]))
                    return false;
                ++i;
            } else if ((c >= 0xDC00 && c <= 0xDFFF) || c == 0xFFFE || c == 0xFFFF) {
                return false;
            }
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

// A name by the XML 1.0 rules, without colons unless `colons`. The tokenizer takes
// everything up to a delimiter as a name; this decides whether it is one.
bool xmlNameOk(QStringView name, bool colons = false)
{
    const qsizetype n = name.size();
    if (n == 0)
        return false;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = name[i].unicode();
        if (c < 0x80) {
            // The common case: letters, digits and the few punctuation marks names allow.
            const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
            const bool other = (c >= u'0' && c <= u'9') || c == u'-' || c == u'.';
            if (c == u':' ? !colons : !(letter || (i > 0 && other)))
                return false;
            continue;
        }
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
    const qsizetype colon = svgColonIndex(name);
    return colon < 0 ? xmlNameOk(name) : xmlNameOk(name.left(colon)) && xmlNameOk(name.mid(colon + 1));
}

// The written text, straight into one string that grows by doubling: most of
// it is copied whole from the text read.
class SvgOutput {
public:
    explicit SvgOutput(qsizetype expected)
    {
        m_out.resize(std::max<qsizetype>(expected, 64));
        m_p = reinterpret_cast<char16_t*>(m_out.data());
    }

    SvgOutput& put(char16_t unit)
    {
        room(1);
        m_p[m_size++] = unit;
        return *this;
    }
    SvgOutput& put(QStringView text)
    {
        const qsizetype n = text.size();
        room(n);
        const char16_t* from = text.utf16();
        char16_t* to = m_p + m_size;
        // Most pieces are names and short values: a loop costs less than a call.
        if (n <= 16) {
            for (qsizetype k = 0; k < n; ++k)
                to[k] = from[k];
        } else {
            std::memcpy(to, from, size_t(n) * sizeof(char16_t));
        }
        m_size += n;
        return *this;
    }
    QString take()
    {
        m_out.resize(m_size);
        return std::move(m_out);
    }

private:
    void room(qsizetype more)
    {
        if (m_size + more <= m_out.size())
            return;
        m_out.resize(std::max(m_out.size() * 2, m_size + more));
        m_p = reinterpret_cast<char16_t*>(m_out.data());
    }

    QString m_out;
    char16_t* m_p = nullptr;
    qsizetype m_size = 0;
};

void escapeInto(QStringView text, bool inAttribute, SvgOutput& out)
{
    // Runs that need nothing are appended whole.
    const qsizetype n = text.size();
    const char16_t* p = text.utf16();
    qsizetype run = 0;
    for (qsizetype i = 0; i < n; ++i) {
        i = inAttribute ? svgFindFirstOf<u'&', u'<', u'>', u'\r', u'"', u'\t', u'\n'>(p, i, n)
                        : svgFindFirstOf<u'&', u'<', u'>', u'\r'>(p, i, n);
        if (i >= n)
            break;
        const char16_t c = p[i];
        QStringView replacement;
        switch (c) {
        case u'&': replacement = u"&amp;"_view; break;
        case u'<': replacement = u"&lt;"_view; break;
        case u'>': replacement = u"&gt;"_view; break;
        case u'\r': replacement = u"&#13;"_view; break;
        case u'"':
            if (inAttribute)
                replacement = u"&quot;"_view;
            break;
        case u'\t':
            if (inAttribute)
                replacement = u"&#9;"_view;
            break;
        case u'\n':
            if (inAttribute)
                replacement = u"&#10;"_view;
            break;
        default: break;
        }
        if (replacement.isNull())
            continue;
        out.put(text.mid(run, i - run));
        out.put(replacement);
        run = i + 1;
    }
    out.put(text.mid(run));
}

void writeNode(const SvgXmlDocument& document, SvgNodeId id, SvgOutput& out)
{
    const SvgXmlNode& node = document.node(id);
    switch (node.kind) {
    case SvgXmlNode::Kind::text: escapeInto(node.text, false, out); return;
    case SvgXmlNode::Kind::cdata: out.put(u"<![CDATA["_view).put(node.text).put(u"]]>"_view); return;
    case SvgXmlNode::Kind::comment: out.put(u"<!--"_view).put(node.text).put(u"-->"_view); return;
    case SvgXmlNode::Kind::instruction:
        out.put(u"<?"_view).put(node.name);
        if (!node.text.isEmpty())
            out.put(u' ').put(node.text);
        out.put(u"?>"_view);
        return;
    case SvgXmlNode::Kind::element: break;
    }
    out.put(u'<').put(node.name);
    for (const SvgXmlNamespace& ns : document.namespacesOf(id)) {
        out.put(ns.prefix.isEmpty() ? u" xmlns"_view : u" xmlns:"_view).put(ns.prefix).put(u"=\""_view);
        escapeInto(ns.uri, true, out);
        out.put(u'"');
    }
    for (const SvgXmlAttribute& a : document.attributesOf(id)) {
        out.put(u' ').put(a.qualifiedName).put(u"=\""_view);
        escapeInto(a.value, true, out);
        out.put(u'"');
    }
    if (node.firstChild == kSvgNoNode) {
        out.put(u"/>"_view);
        return;
    }
    out.put(u'>');
    for (SvgNodeId child = node.firstChild; child != kSvgNoNode; child = document.node(child).next)
        writeNode(document, child, out);
    out.put(u"</"_view).put(node.name).put(u'>');
}

} // namespace

namespace {

constexpr QStringView kXmlNamespace = u"http://www.w3.org/XML/1998/namespace"_view;
constexpr QStringView kXmlnsNamespace = u"http://www.w3.org/2000/xmlns/"_view;

bool isXmlSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}


// What an ASCII character can be in a name: its end (white space or what markup
// puts after a name), a first character, a later character, or the colon.
enum XmlNameClass : uint8_t { kXmlEndsName = 1, kXmlNameStart = 2, kXmlNameChar = 4, kXmlColon = 8 };

constexpr std::array<uint8_t, 128> xmlAsciiNameClasses()
{
    std::array<uint8_t, 128> classes{};
    for (const char16_t c : {u' ', u'\t', u'\n', u'\r', u'=', u'/', u'>', u'<', u'?', u'"', u'\'', u'&', u';'})
        classes[c] = kXmlEndsName;
    for (char16_t c = 0; c < 128; ++c) {
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
        const bool other = (c >= u'0' && c <= u'9') || c == u'-' || c == u'.';
        if (letter)
            classes[c] = kXmlNameStart | kXmlNameChar;
        else if (other)
            classes[c] = kXmlNameChar;
    }
    classes[u':'] = kXmlColon;
    return classes;
}

constexpr std::array<uint8_t, 128> kXmlAsciiNameClasses = xmlAsciiNameClasses();

// The class of any character; none of the bits for those outside ASCII.
uint8_t xmlNameClass(char16_t c)
{
    return c < 128 ? kXmlAsciiNameClasses[c] : 0;
}

// Ends a name: white space or one of the characters markup puts after a name.
bool endsName(char16_t c)
{
    return (xmlNameClass(c) & kXmlEndsName) != 0;
}

// Thrown inside the reader only: the text is not XML.
struct SvgNotXml {};

// One pass over the text with an explicit stack; no recursion, no DTD, only the
// five predefined entities and character references. Namespaces are checked as
// XML Namespaces 1.0 asks. Past a limit it keeps reading, building nothing, so
// that malformed text is still refused as such.
class SvgTokenizer {
public:
    SvgTokenizer(const QString& text, int64_t maxElements, int maxDepth)
        : m_doc(std::make_unique<SvgXmlDocument>(text)), m_p(reinterpret_cast<const char16_t*>(text.constData())),
          m_n(text.size()), m_maxElements(maxElements), m_maxDepth(maxDepth)
    {
        // The document shares `text`, so views of m_p stay valid as long as it lives.
        // Rough sizes for exported drawings, so that the lists seldom grow.
        // Reserved room is only touched as it is used.
        m_doc->nodes.reserve(size_t(m_n / 32));
        m_doc->attributes.reserve(size_t(m_n / 12));
    }

    SvgXmlRead run()
    {
        if (at(u"<?xml"_view) && m_n > 5 && (isXmlSpace(m_p[5]) || m_p[5] == u'?'))
            xmlDeclaration();
        bool rootDone = false;
        while (m_i < m_n) {
            if (m_p[m_i] != u'<') {
                const qsizetype start = m_i;
                m_i = svgFindFirstOf<u'<'>(m_p, m_i, m_n);
                if (m_frames.empty()) {
                    for (qsizetype k = start; k < m_i; ++k) {
                        if (!isXmlSpace(m_p[k]))
                            throw SvgNotXml{};
                    }
                } else {
                    text(start, m_i);
                }
                continue;
            }
            if (at(u"<!--"_view)) {
                comment();
            } else if (at(u"<![CDATA["_view)) {
                if (m_frames.empty())
                    throw SvgNotXml{};
                cdata();
            } else if (at(u"<?"_view)) {
                instruction();
            } else if (at(u"</"_view)) {
                endTag();
                if (m_frames.empty())
                    rootDone = true;
            } else if (at(u"<!"_view)) {
                throw SvgNotXml{}; // a document type declaration, or nothing XML knows
            } else {
                if (m_frames.empty() && (rootDone || m_rootBuilt))
                    throw SvgNotXml{}; // a second root
                startTag();
                if (m_frames.empty())
                    rootDone = true;
            }
        }
        if (!rootDone || !m_frames.empty() || !m_rootBuilt)
            throw SvgNotXml{};
        m_result.document = std::move(m_doc);
        return std::move(m_result);
    }

private:
    struct Binding {
        QStringView prefix;
        QStringView uri;
    };
    struct Frame {
        QStringView name;
        size_t bindings; // m_bindings' size before the element's declarations
        SvgNodeId node; // none while not building
    };

    [[nodiscard]] bool at(QStringView literal) const
    {
        return m_n - m_i >= literal.size() &&
               std::equal(literal.begin(), literal.end(), m_p + m_i,
                          [](QChar a, char16_t b) { return a.unicode() == b; });
    }

    void skipSpace()
    {
        while (m_i < m_n && isXmlSpace(m_p[m_i]))
            ++m_i;
    }

    // The index of `literal` from m_i on; throws when it is missing.
    qsizetype find(QStringView literal) const
    {
        const qsizetype found = QStringView(m_p, m_n).indexOf(literal, m_i);
        if (found < 0)
            throw SvgNotXml{};
        return found;
    }

    QStringView name()
    {
        const qsizetype start = m_i;
        while (m_i < m_n && !endsName(m_p[m_i]))
            ++m_i;
        return QStringView(m_p + start, m_i - start);
    }

    struct QualifiedName {
        QStringView text;
        qsizetype colon; // the first, or -1
    };

    // A name that must be "prefix:local" or "local"; throws when it is not one.
    // Names of ASCII letters, digits and the usual marks are checked on the way;
    // others by the full rules afterwards.
    QualifiedName qualifiedName()
    {
        const qsizetype start = m_i;
        qsizetype colon = -1;
        bool simple = m_i < m_n && (xmlNameClass(m_p[m_i]) & kXmlNameStart) != 0;
        while (m_i < m_n) {
            const uint8_t kind = xmlNameClass(m_p[m_i]);
            if (kind & kXmlEndsName)
                break;
            if (kind & kXmlColon) {
                // One colon, between two names.
                simple = simple && colon < 0 && m_i + 1 < m_n && (xmlNameClass(m_p[m_i + 1]) & kXmlNameStart) != 0;
                if (colon < 0)
                    colon = m_i - start;
            } else {
                simple = simple && (kind & kXmlNameChar) != 0;
            }
            ++m_i;
        }
        const QStringView text(m_p + start, m_i - start);
        if (!simple && !xmlQualifiedNameOk(text))
            throw SvgNotXml{};
        return QualifiedName{text, colon};
    }

    void xmlDeclaration()
    {
        const qsizetype close = find(u"?>"_view);
        const QStringView body = QStringView(m_p + 5, close - 5).trimmed();
        if (!body.startsWith(u"version"_view))
            throw SvgNotXml{};
        m_i = close + 2;
    }

    void comment()
    {
        const qsizetype start = m_i + 4;
        m_i = start;
        const qsizetype dashes = find(u"--"_view);
        if (dashes + 2 >= m_n || m_p[dashes + 2] != u'>')
            throw SvgNotXml{}; // "--" inside a comment, or "--->"
        append(SvgXmlNode::Kind::comment, QStringView(), QStringView(m_p + start, dashes - start));
        m_i = dashes + 3;
    }

    void cdata()
    {
        const qsizetype start = m_i + 9;
        m_i = start;
        const qsizetype close = find(u"]]>"_view);
        append(SvgXmlNode::Kind::cdata, QStringView(), normalisedLines(start, close));
        m_i = close + 3;
    }

    void instruction()
    {
        m_i += 2;
        const QStringView target = name();
        if (!xmlNameOk(target, true) || target.compare(u"xml"_view, Qt::CaseInsensitive) == 0)
            throw SvgNotXml{};
        if (m_i < m_n && !isXmlSpace(m_p[m_i]) && !at(u"?>"_view))
            throw SvgNotXml{};
        skipSpace();
        const qsizetype close = find(u"?>"_view);
        if (m_frames.empty()) {
            m_i = close + 2;
            return;
        }
        append(SvgXmlNode::Kind::instruction, target, normalisedLines(m_i, close));
        m_i = close + 2;
    }

    // Text with "\r\n" and a lone "\r" as "\n", as XML reads line ends.
    QStringView normalisedLines(qsizetype start, qsizetype end)
    {
        const QStringView raw(m_p + start, end - start);
        if (!raw.contains(u'\r'))
            return raw;
        QString out;
        out.reserve(raw.size());
        for (qsizetype k = 0; k < raw.size(); ++k) {
            const QChar c = raw[k];
            if (c == u'\r') {
                out += u'\n';
                if (k + 1 < raw.size() && raw[k + 1] == u'\n')
                    ++k;
            } else {
                out += c;
            }
        }
        return m_doc->keep(std::move(out));
    }

    // Appends the character of the reference starting at `amp` ("&...;"); answers
    // the index after it.
    qsizetype reference(qsizetype amp, qsizetype end, QString& out) const
    {
        qsizetype semi = amp + 1;
        while (semi < end && semi - amp <= 12 && m_p[semi] != u';')
            ++semi;
        if (semi >= end || m_p[semi] != u';')
            throw SvgNotXml{};
        const QStringView body(m_p + amp + 1, semi - amp - 1);
        char32_t c = 0;
        if (body == u"lt"_view)
            c = u'<';
        else if (body == u"gt"_view)
            c = u'>';
        else if (body == u"amp"_view)
            c = u'&';
        else if (body == u"quot"_view)
            c = u'"';
        else if (body == u"apos"_view)
            c = u'\'';
        else if (body.size() >= 2 && body[0] == u'#') {
            const bool hex = body[1] == u'x';
            const QStringView digits = body.mid(hex ? 2 : 1);
            if (digits.isEmpty())
                throw SvgNotXml{};
            uint32_t value = 0;
            for (const QChar d : digits) {
                const char16_t u = d.unicode();
                uint32_t digit;
                if (u >= u'0' && u <= u'9')
                    digit = u - u'0';
                else if (hex && u >= u'a' && u <= u'f')
                    digit = u - u'a' + 10;
                else if (hex && u >= u'A' && u <= u'F')
                    digit = u - u'A' + 10;
                else
                    throw SvgNotXml{};
                value = value * (hex ? 16 : 10) + digit;
                if (value > 0x10FFFF)
                    throw SvgNotXml{};
            }
            const bool allowed = value == 0x9 || value == 0xA || value == 0xD || (value >= 0x20 && value <= 0xD7FF) ||
                                 (value >= 0xE000 && value <= 0xFFFD) || (value >= 0x10000 && value <= 0x10FFFF);
            if (!allowed)
                throw SvgNotXml{};
            c = value;
        } else {
            throw SvgNotXml{}; // an entity only a document type could declare
        }
        if (c > 0xFFFF) {
            out += QChar(QChar::highSurrogate(c));
            out += QChar(QChar::lowSurrogate(c));
        } else {
            out += QChar(char16_t(c));
        }
        return semi + 1;
    }

    void text(qsizetype start, qsizetype end)
    {
        const QStringView raw(m_p + start, end - start);
        // One scan finds what would make the text not XML or need decoding.
        bool plain = true;
        for (qsizetype k = start; (k = svgFindFirstOf<u']', u'&', u'\r'>(m_p, k, end)) < end; ++k) {
            if (m_p[k] != u']')
                plain = false;
            else if (end - k >= 3 && m_p[k + 1] == u']' && m_p[k + 2] == u'>')
                throw SvgNotXml{};
        }
        if (plain) {
            append(SvgXmlNode::Kind::text, QStringView(), raw);
            return;
        }
        QString out;
        out.reserve(raw.size());
        for (qsizetype k = start; k < end;) {
            const char16_t c = m_p[k];
            if (c == u'&') {
                k = reference(k, end, out);
            } else if (c == u'\r') {
                out += u'\n';
                k += (k + 1 < end && m_p[k + 1] == u'\n') ? 2 : 1;
            } else {
                out += QChar(c);
                ++k;
            }
        }
        append(SvgXmlNode::Kind::text, QStringView(), m_doc->keep(std::move(out)));
    }

    // An attribute value between quotes; white space characters become spaces
    // ("\r\n" one space), references are decoded.
    QStringView attributeValue()
    {
        if (m_i >= m_n || (m_p[m_i] != u'"' && m_p[m_i] != u'\''))
            throw SvgNotXml{};
        const char16_t quote = m_p[m_i];
        const qsizetype start = ++m_i;
        bool plain = true;
        while ((m_i = svgFindFirstOf<u'"', u'\'', u'<', u'&', u'\t', u'\n', u'\r'>(m_p, m_i, m_n)) < m_n) {
            const char16_t c = m_p[m_i];
            if (c == quote)
                break;
            if (c == u'<')
                throw SvgNotXml{};
            if (c != u'"' && c != u'\'')
                plain = false;
            ++m_i;
        }
        if (m_i >= m_n)
            throw SvgNotXml{};
        const qsizetype end = m_i++;
        if (plain)
            return QStringView(m_p + start, end - start);
        QString out;
        out.reserve(end - start);
        for (qsizetype k = start; k < end;) {
            const char16_t c = m_p[k];
            if (c == u'&') {
                k = reference(k, end, out);
            } else if (c == u'\t' || c == u'\n' || c == u'\r') {
                out += u' ';
                k += (c == u'\r' && k + 1 < end && m_p[k + 1] == u'\n') ? 2 : 1;
            } else {
                out += QChar(c);
                ++k;
            }
        }
        return m_doc->keep(std::move(out));
    }

    // Every unprefixed element asks for the default namespace: it has a scope
    // of its own rather than a hashed one.
    std::vector<size_t>& scopeOf(QStringView prefix)
    {
        return prefix.isEmpty() ? m_defaultScope : m_scopes[prefix];
    }

    const QStringView* resolve(QStringView prefix) const
    {
        if (prefix == u"xml"_view)
            return &m_xmlNamespace;
        const std::vector<size_t>* scope = &m_defaultScope;
        if (!prefix.isEmpty()) {
            const auto it = m_scopes.find(prefix);
            if (it == m_scopes.end())
                return nullptr;
            scope = &it->second;
        }
        return scope->empty() ? nullptr : &m_bindings[scope->back()].uri;
    }

    void startTag()
    {
        ++m_i;
        const QualifiedName tagName = qualifiedName();
        const QStringView tag = tagName.text;
        // Attributes go straight into the document's list, and out again when
        // nothing is being built.
        std::vector<SvgXmlAttribute>& all = m_doc->attributes;
        const size_t firstAttribute = all.size();
        m_colons.clear();
        const size_t bindingsBefore = m_bindings.size();
        size_t declarations = 0;
        bool selfClosing = false;
        for (;;) {
            const qsizetype before = m_i;
            skipSpace();
            if (m_i >= m_n)
                throw SvgNotXml{};
            if (m_p[m_i] == u'>') {
                ++m_i;
                break;
            }
            if (at(u"/>"_view)) {
                m_i += 2;
                selfClosing = true;
                break;
            }
            if (m_i == before)
                throw SvgNotXml{}; // attributes are separated by white space
            const QualifiedName scanned = qualifiedName();
            const QStringView attributeName = scanned.text;
            skipSpace();
            if (m_i >= m_n || m_p[m_i] != u'=')
                throw SvgNotXml{};
            ++m_i;
            skipSpace();
            const QStringView value = attributeValue();
            const qsizetype colon = scanned.colon;
            const QStringView prefix = colon < 0 ? QStringView() : attributeName.left(colon);
            const QStringView local = colon < 0 ? attributeName : attributeName.mid(colon + 1);
            if (colon < 0 && local == u"xmlns"_view) {
                declare(QStringView(), value, bindingsBefore);
                ++declarations;
                continue;
            }
            if (prefix == u"xmlns"_view) {
                declare(local, value, bindingsBefore);
                ++declarations;
                continue;
            }
            all.push_back(SvgXmlAttribute{attributeName, QStringView(), value});
            m_colons.push_back(colon);
        }
        const std::span<SvgXmlAttribute> attributes(all.data() + firstAttribute, all.size() - firstAttribute);

        // Names resolve once every declaration of the element is known.
        const qsizetype colon = tagName.colon;
        const QStringView elementPrefix = colon < 0 ? QStringView() : tag.left(colon);
        if (elementPrefix == u"xmlns"_view)
            throw SvgNotXml{};
        const QStringView* elementUri = resolve(elementPrefix);
        if (!elementUri && !elementPrefix.isEmpty())
            throw SvgNotXml{};
        // Few attributes are compared pairwise; many through sets, so that no
        // element costs the square of its attributes.
        const bool many = attributes.size() > 16;
        if (many) {
            m_seenNames.clear();
            m_seenExpanded.clear();
        }
        for (size_t k = 0; k < attributes.size(); ++k) {
            SvgXmlAttribute& a = attributes[k];
            const qsizetype colon = m_colons[k];
            // Only prefixed attributes have a namespace, and it is never empty.
            if (colon >= 0) {
                const QStringView* uri = resolve(a.qualifiedName.left(colon));
                if (!uri || uri->isEmpty())
                    throw SvgNotXml{};
                a.namespaceUri = *uri;
            }
            const QStringView local = a.qualifiedName.mid(colon + 1);
            if (many) {
                if (!m_seenNames.insert(a.qualifiedName).second)
                    throw SvgNotXml{};
                if (colon >= 0 &&
                    !m_seenExpanded.insert(a.namespaceUri.toString() + QChar(u' ') + local.toString()).second)
                    throw SvgNotXml{};
                continue;
            }
            for (size_t j = 0; j < k; ++j) {
                const SvgXmlAttribute& b = attributes[j];
                if (svgSameText(b.qualifiedName, a.qualifiedName))
                    throw SvgNotXml{};
                // The same namespace and local name under two prefixes.
                if (colon >= 0 && m_colons[j] >= 0 && svgSameText(b.namespaceUri, a.namespaceUri) &&
                    svgSameText(b.qualifiedName.mid(m_colons[j] + 1), local))
                    throw SvgNotXml{};
            }
        }

        ++m_depth;
        ++m_elements;
        if (m_building && m_result.limit == SvgXmlRead::Limit::none && m_elements > 1) {
            if (m_elements > m_maxElements)
                m_result.limit = SvgXmlRead::Limit::tooManyElements;
            else if (m_depth > m_maxDepth)
                m_result.limit = SvgXmlRead::Limit::tooDeep;
            if (m_result.limit != SvgXmlRead::Limit::none)
                m_building = false;
        }

        SvgNodeId id = kSvgNoNode;
        if (m_building) {
            SvgXmlNode node;
            node.name = tag;
            if (elementUri)
                node.namespaceUri = *elementUri;
            node.firstNamespace = uint32_t(m_doc->namespaces.size());
            node.namespaceCount = uint32_t(declarations);
            for (size_t k = bindingsBefore; k < m_bindings.size(); ++k)
                m_doc->namespaces.push_back(SvgXmlNamespace{m_bindings[k].prefix, m_bindings[k].uri});
            node.firstAttribute = uint32_t(firstAttribute);
            node.attributeCount = uint32_t(attributes.size());
            id = m_doc->append(m_frames.empty() ? kSvgNoNode : m_frames.back().node, node);
            m_rootBuilt = true;
        } else {
            all.resize(firstAttribute);
        }
        m_frames.push_back(Frame{tag, bindingsBefore, id});
        if (selfClosing)
            close();
    }

    void declare(QStringView prefix, QStringView uri, size_t bindingsBefore)
    {
        if (!prefix.isEmpty() && !xmlNameOk(prefix))
            throw SvgNotXml{};
        std::vector<size_t>& scope = scopeOf(prefix);
        if (!scope.empty() && scope.back() >= bindingsBefore)
            throw SvgNotXml{}; // one prefix declared twice on an element
        if (prefix == u"xmlns"_view || uri == kXmlnsNamespace)
            throw SvgNotXml{};
        if ((prefix == u"xml"_view) != (uri == kXmlNamespace))
            throw SvgNotXml{};
        if (!prefix.isEmpty() && uri.isEmpty())
            throw SvgNotXml{}; // a prefix cannot be undeclared
        scope.push_back(m_bindings.size());
        m_bindings.push_back(Binding{prefix, uri});
    }

    void endTag()
    {
        m_i += 2;
        const QStringView tag = name();
        skipSpace();
        if (m_i >= m_n || m_p[m_i] != u'>' || m_frames.empty() || m_frames.back().name != tag)
            throw SvgNotXml{};
        ++m_i;
        close();
    }

    void close()
    {
        const size_t keep = m_frames.back().bindings;
        for (size_t k = keep; k < m_bindings.size(); ++k)
            scopeOf(m_bindings[k].prefix).pop_back();
        m_bindings.resize(keep);
        m_frames.pop_back();
        --m_depth;
    }

    void append(SvgXmlNode::Kind kind, QStringView nodeName, QStringView data)
    {
        if (!m_building || m_frames.empty())
            return;
        SvgXmlNode node;
        node.kind = kind;
        node.name = nodeName;
        node.text = data;
        m_doc->append(m_frames.back().node, node);
    }

    std::unique_ptr<SvgXmlDocument> m_doc;
    const char16_t* m_p;
    qsizetype m_n;
    qsizetype m_i = 0;
    int64_t m_maxElements;
    int m_maxDepth;
    SvgXmlRead m_result;
    std::vector<Frame> m_frames;
    const QStringView m_xmlNamespace = kXmlNamespace;
    std::vector<Binding> m_bindings;
    std::unordered_map<QStringView, std::vector<size_t>, SvgViewHash, SvgViewEqual> m_scopes;
    std::vector<size_t> m_defaultScope;
    std::unordered_set<QStringView, SvgViewHash, SvgViewEqual> m_seenNames;
    std::unordered_set<QString> m_seenExpanded;
    std::vector<qsizetype> m_colons; // of the element's attribute names, -1 for none
    bool m_building = true;
    bool m_rootBuilt = false;
    int64_t m_depth = -1; // of the current element below the root
    int64_t m_elements = 0;
};

} // namespace

SvgXmlRead SvgXml::read(const QString& text, int64_t maxElements, int maxDepth)
{
    if (!xmlTextOk(text))
        return SvgXmlRead{};
    try {
        return SvgTokenizer(text, maxElements, maxDepth).run();
    } catch (const SvgNotXml&) {
        return SvgXmlRead{};
    }
}

QString SvgXml::write(const SvgXmlDocument& document, SvgNodeId element)
{
    // A cleaned picture is rarely much longer than the text it was read from.
    SvgOutput out(document.sourceSize() + 64);
    writeNode(document, element, out);
    return out.take();
}

} // namespace pellavo::render
