#include "formats/xml/xml_tree_reader.h"

#include "formats/package/package_problem.h"

#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace pellavo::formats {

namespace {

bool isSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

bool isAsciiNameStart(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || c == u':';
}

bool isAsciiNameChar(char16_t c)
{
    return isAsciiNameStart(c) || (c >= u'0' && c <= u'9') || c == u'-' || c == u'.';
}

// Name characters of XML 1.0 (fifth edition) in the basic plane above ASCII;
// code points beyond it are checked on their surrogate pair.
bool isWideNameStart(char16_t c)
{
    return (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF)
        || (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D)
        || (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF)
        || (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD);
}

bool isWideNameChar(char16_t c)
{
    return isWideNameStart(c) || c == 0xB7 || (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

// The end of the Name starting at i, or i when there is none.
qsizetype scanName(const char16_t* p, qsizetype i, qsizetype n)
{
    qsizetype k = i;
    while (k < n) {
        const char16_t c = p[k];
        const bool first = k == i;
        if (c < 0x80) {
            if (first ? !isAsciiNameStart(c) : !isAsciiNameChar(c))
                break;
            ++k;
        } else if (c >= 0xD800 && c <= 0xDB7F) {
            // U+10000 to U+EFFFF
            if (k + 1 >= n || p[k + 1] < 0xDC00 || p[k + 1] > 0xDFFF)
                break;
            k += 2;
        } else if (first ? isWideNameStart(c) : isWideNameChar(c)) {
            ++k;
        } else {
            break;
        }
    }
    return k;
}

void appendCodePoint(QString& out, char32_t cp)
{
    if (cp > 0xFFFF) {
        cp -= 0x10000;
        out += QChar(char16_t(0xD800 + (cp >> 10)));
        out += QChar(char16_t(0xDC00 + (cp & 0x3FF)));
    } else {
        out += QChar(char16_t(cp));
    }
}

template <bool Attribute>
QString decodeRaw(QStringView raw)
{
    const auto* p = reinterpret_cast<const char16_t*>(raw.utf16());
    const qsizetype n = raw.size();
    qsizetype first = 0;
    while (first < n) {
        const char16_t c = p[first];
        if (c == u'&' || c == u'\r' || (Attribute && (c == u'\n' || c == u'\t')))
            break;
        ++first;
    }
    if (first == n)
        return raw.toString();
    QString out;
    out.reserve(n);
    out.append(raw.left(first));
    for (qsizetype i = first; i < n; ++i) {
        const char16_t c = p[i];
        if (c == u'\r') {
            out += Attribute ? u' ' : u'\n';
            if (i + 1 < n && p[i + 1] == u'\n')
                ++i;
        } else if (Attribute && (c == u'\n' || c == u'\t')) {
            out += u' ';
        } else if (c == u'&') {
            const qsizetype limit = std::min(n, i + 65); // the semicolon at most 64 on
            qsizetype semi = i + 1;
            while (semi < limit && p[semi] != u';')
                ++semi;
            if (semi < limit && semi > i + 1) {
                if (const auto cp = XmlTreeReader::entity(raw.mid(i + 1, semi - i - 1))) {
                    appendCodePoint(out, *cp);
                    i = semi;
                    continue;
                }
            }
            out += u'&';
        } else {
            out += QChar(c);
        }
    }
    return out;
}

std::optional<char32_t> parseNumber(QStringView digits, int base)
{
    if (digits.isEmpty())
        return std::nullopt;
    char32_t value = 0;
    for (const QChar qc : digits) {
        const char16_t c = qc.unicode();
        int d;
        if (c >= u'0' && c <= u'9')
            d = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            d = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            d = c - u'A' + 10;
        else
            return std::nullopt;
        value = value * char32_t(base) + char32_t(d);
        if (value > 0x10FFFF)
            return std::nullopt;
    }
    if (value >= 0xD800 && value <= 0xDFFF)
        return std::nullopt;
    return value;
}

} // namespace

std::optional<char32_t> XmlTreeReader::entity(QStringView name)
{
    if (name == u"lt")
        return U'<';
    if (name == u"gt")
        return U'>';
    if (name == u"amp")
        return U'&';
    if (name == u"apos")
        return U'\'';
    if (name == u"quot")
        return U'"';
    if (name.size() >= 2 && name[0] == u'#') {
        if (name[1] == u'x')
            return parseNumber(name.mid(2), 16);
        return parseNumber(name.mid(1), 10);
    }
    return std::nullopt;
}

QString XmlTreeReader::decodeText(QStringView raw)
{
    return decodeRaw<false>(raw);
}

QString XmlTreeReader::decodeAttribute(QStringView raw)
{
    return decodeRaw<true>(raw);
}

// One read of one part. Builds each element when its start tag is read and
// fills in its end when the end tag comes, so children go straight into their
// parent's list.
class XmlTreeBuilder {
public:
    XmlTreeBuilder(const QString& text, const QString& entryName, const FormatLimits& limits, XmlReadReport& report)
        : m_text(text),
          m_p(reinterpret_cast<const char16_t*>(text.utf16())),
          m_n(text.size()),
          m_entry(entryName),
          m_limits(limits),
          m_report(report)
    {
    }

    XDocumentPtr run()
    {
        while (m_pos < m_n) {
            if (m_p[m_pos] != u'<') {
                readText();
                continue;
            }
            const char16_t next = m_pos + 1 < m_n ? m_p[m_pos + 1] : u'\0';
            if (next == u'/')
                readEndTag();
            else if (next == u'?')
                readProcessing();
            else if (next == u'!')
                readBang();
            else
                readStartTag();
        }
        if (!m_stack.empty() || !m_rootSeen)
            fail();
        return std::make_shared<XDocument>(m_text, std::move(m_documentChildren));
    }

private:
    struct Open {
        XElement* element;
        size_t bindingsMark;
    };
    struct Binding {
        QStringView prefix; // "" for the default namespace
        QString uri;
    };

    [[noreturn]] void fail(PackageProblem problem = PackageProblem::xmlMalformed)
    {
        throw PackageRejected(problem, m_entry);
    }

    bool at(qsizetype i, std::u16string_view s) const
    {
        return i + qsizetype(s.size()) <= m_n && std::u16string_view(m_p + i, s.size()) == s;
    }

    qsizetype skipSpace(qsizetype i) const
    {
        while (i < m_n && isSpace(m_p[i]))
            ++i;
        return i;
    }

    qsizetype find(std::u16string_view s, qsizetype from) const
    {
        return QStringView(m_text).indexOf(QStringView(s.data(), qsizetype(s.size())), from);
    }

    // Shares one QString per distinct name of the part.
    const QString& intern(qsizetype from, qsizetype to)
    {
        const std::u16string_view key(m_p + from, size_t(to - from));
        auto it = m_names.find(key);
        if (it == m_names.end())
            it = m_names.emplace(key, QString(reinterpret_cast<const QChar*>(key.data()), qsizetype(key.size()))).first;
        return it->second;
    }

    // The URI bound to prefix by the nearest declaration, or "".
    QString resolve(QStringView prefix) const
    {
        if (prefix == u"xml")
            return kXmlNamespace;
        for (auto it = m_bindings.rbegin(); it != m_bindings.rend(); ++it)
            if (it->prefix == prefix)
                return it->uri;
        return QString();
    }

    void add(XNodePtr node)
    {
        if (m_stack.empty()) {
            m_documentChildren.push_back(std::move(node));
            return;
        }
        XElement* parent = m_stack.back().element;
        node->m_parent = parent;
        parent->m_children.push_back(std::move(node));
    }

    void readText()
    {
        qsizetype lt = QStringView(m_text).indexOf(u'<', m_pos);
        if (lt < 0)
            lt = m_n;
        const QStringView raw(m_p + m_pos, lt - m_pos);
        bool blank = true;
        for (const QChar c : raw) {
            if (!isSpace(c.unicode())) {
                blank = false;
                break;
            }
        }
        if (m_stack.empty() && !blank)
            fail();
        // Indentation repeats endlessly: share it like a name.
        QString value = blank && raw.size() <= 64 && !raw.contains(u'\r') ? intern(m_pos, lt)
                                                                         : XmlTreeReader::decodeText(raw);
        add(std::make_shared<XText>(XSourceKey(), m_text, m_pos, lt, std::move(value)));
        m_pos = lt;
    }

    void readBang()
    {
        if (at(m_pos, u"<!--")) {
            const qsizetype close = find(u"-->", m_pos + 4);
            if (close < 0)
                fail();
            add(std::make_shared<XComment>(XSourceKey(), m_text, m_pos, close + 3));
            m_pos = close + 3;
        } else if (at(m_pos, u"<![CDATA[")) {
            if (m_stack.empty())
                fail();
            const qsizetype close = find(u"]]>", m_pos + 9);
            if (close < 0)
                fail();
            QString value(reinterpret_cast<const QChar*>(m_p + m_pos + 9), close - (m_pos + 9));
            add(std::make_shared<XText>(XSourceKey(), m_text, m_pos, close + 3, std::move(value)));
            m_pos = close + 3;
        } else if (at(m_pos, u"<!DOCTYPE")) {
            readDoctype();
        } else {
            fail();
        }
    }

    void readDoctype()
    {
        qsizetype i = m_pos + 9;
        if (i >= m_n || !isSpace(m_p[i]))
            fail();
        i = skipSpace(i);
        const qsizetype nameEnd = scanName(m_p, i, m_n);
        if (nameEnd == i)
            fail();
        i = nameEnd;
        // Optional external id (keywords and quoted literals), then ">" or an
        // internal subset, which is refused unread.
        while (true) {
            i = skipSpace(i);
            if (i >= m_n)
                fail();
            const char16_t c = m_p[i];
            if (c == u'[')
                fail(PackageProblem::xmlDoctype);
            if (c == u'>')
                break;
            if (c == u'"' || c == u'\'') {
                qsizetype close = i + 1;
                while (close < m_n && m_p[close] != c)
                    ++close;
                if (close >= m_n)
                    fail();
                i = close + 1;
                continue;
            }
            const qsizetype wordEnd = scanName(m_p, i, m_n);
            if (wordEnd == i)
                fail();
            i = wordEnd;
        }
        if (m_rootSeen || !m_stack.empty())
            fail();
        m_report.doctypeSeen = true;
        add(std::make_shared<XDoctype>(XSourceKey(), m_text, m_pos, i + 1));
        m_pos = i + 1;
    }

    void readProcessing()
    {
        const qsizetype targetStart = m_pos + 2;
        const qsizetype targetEnd = scanName(m_p, targetStart, m_n);
        if (targetEnd == targetStart)
            fail();
        qsizetype close;
        if (at(targetEnd, u"?>")) {
            close = targetEnd;
        } else {
            if (targetEnd >= m_n || !isSpace(m_p[targetEnd]))
                fail();
            close = find(u"?>", targetEnd);
            if (close < 0)
                fail();
        }
        const qsizetype end = close + 2;
        if (QStringView(m_p + targetStart, targetEnd - targetStart) == u"xml") {
            if (m_pos != 0)
                fail();
            add(std::make_shared<XDeclaration>(XSourceKey(), m_text, m_pos, end));
        } else {
            add(std::make_shared<XProcessing>(XSourceKey(), m_text, m_pos, end));
        }
        m_pos = end;
    }

    void readEndTag()
    {
        const qsizetype nameStart = m_pos + 2;
        const qsizetype nameEnd = scanName(m_p, nameStart, m_n);
        if (nameEnd == nameStart || m_stack.empty())
            fail();
        const qsizetype close = skipSpace(nameEnd);
        if (close >= m_n || m_p[close] != u'>')
            fail();
        const Open open = m_stack.back();
        if (QStringView(m_p + nameStart, nameEnd - nameStart) != open.element->m_name)
            fail();
        m_stack.pop_back();
        m_bindings.resize(open.bindingsMark);
        open.element->m_end = close + 1;
        m_pos = close + 1;
    }

    void readStartTag()
    {
        if (++m_elementCount > m_limits.maxXmlElements)
            fail(PackageProblem::xmlTooManyElements);
        if (int64_t(m_stack.size()) + 1 > m_limits.maxXmlDepth)
            fail(PackageProblem::xmlTooDeep);
        if (m_stack.empty()) {
            if (m_rootSeen)
                fail();
            m_rootSeen = true;
        }

        const qsizetype start = m_pos;
        const qsizetype nameEnd = scanName(m_p, start + 1, m_n);
        if (nameEnd == start + 1 || nameEnd >= m_n)
            fail();
        {
            const char16_t c = m_p[nameEnd];
            if (!isSpace(c) && c != u'/' && c != u'>')
                fail();
        }

        std::vector<XAttribute> attrs;
        bool declares = false;
        qsizetype h = nameEnd;
        qsizetype tagEnd;
        bool selfClosing = false;
        while (true) {
            const qsizetype j = skipSpace(h);
            if (j >= m_n)
                fail();
            const char16_t c = m_p[j];
            if (c == u'>') {
                tagEnd = j + 1;
                break;
            }
            if (c == u'/') {
                if (j + 1 >= m_n || m_p[j + 1] != u'>')
                    fail();
                tagEnd = j + 2;
                selfClosing = true;
                break;
            }
            if (j == h)
                fail();
            const qsizetype attrNameEnd = scanName(m_p, j, m_n);
            if (attrNameEnd == j)
                fail();
            qsizetype k = skipSpace(attrNameEnd);
            if (k >= m_n || m_p[k] != u'=')
                fail();
            k = skipSpace(k + 1);
            if (k >= m_n || (m_p[k] != u'"' && m_p[k] != u'\''))
                fail();
            const char16_t quote = m_p[k];
            const qsizetype valueStart = k + 1;
            qsizetype valueEnd = valueStart;
            bool plain = true;
            while (valueEnd < m_n) {
                const char16_t v = m_p[valueEnd];
                if (v == quote)
                    break;
                if (v == u'<')
                    fail();
                if (v == u'&' || v == u'\r' || v == u'\n' || v == u'\t')
                    plain = false;
                ++valueEnd;
            }
            if (valueEnd >= m_n)
                fail();

            XAttribute a;
            a.name = intern(j, attrNameEnd);
            a.quote = quote;
            a.start = h;
            a.valueStart = valueStart;
            a.valueEnd = valueEnd;
            const QStringView raw(m_p + valueStart, valueEnd - valueStart);
            a.value = plain ? raw.toString() : XmlTreeReader::decodeAttribute(raw);
            declares = declares || a.isNamespaceDeclaration();
            attrs.push_back(std::move(a));
            h = valueEnd + 1;
        }
        checkDistinct(attrs, [](const XAttribute& a) { return QStringView(a.name); });

        const size_t mark = m_bindings.size();
        if (declares) {
            for (auto& a : attrs) {
                if (a.name == u"xmlns")
                    m_bindings.push_back({QStringView(), a.value});
                else if (a.name.startsWith(u"xmlns:"))
                    m_bindings.push_back({QStringView(a.name).mid(6), a.value});
            }
        }
        bool prefixed = false;
        for (auto& a : attrs) {
            if (a.isNamespaceDeclaration()) {
                a.namespaceUri = kXmlnsNamespace;
                continue;
            }
            const QStringView prefix = a.prefix();
            if (!prefix.isEmpty()) {
                a.namespaceUri = resolve(prefix);
                prefixed = true;
            }
        }
        if (prefixed)
            checkExpandedNamesDistinct(attrs);

        const QString& name = intern(start + 1, nameEnd);
        const qsizetype colon = QStringView(name).indexOf(u':');
        QString ns = resolve(colon < 0 ? QStringView() : QStringView(name).left(colon));

        auto element = std::make_shared<XElement>(XSourceKey(), m_text, start, name, std::move(ns));
        XElement* raw = element.get();
        raw->m_attributes = std::move(attrs);
        raw->m_nameEnd = nameEnd;
        raw->m_startTagEnd = tagEnd;
        raw->m_selfClosing = selfClosing;
        if (selfClosing) {
            raw->m_end = tagEnd;
            m_bindings.resize(mark);
        }
        add(std::move(element));
        if (!selfClosing)
            m_stack.push_back({raw, mark});
        m_pos = tagEnd;
    }

    // Throws when two attributes have the same key.
    template <class Key>
    void checkDistinct(const std::vector<XAttribute>& attrs, Key&& key)
    {
        if (attrs.size() < 2)
            return;
        if (attrs.size() <= 16) {
            for (size_t i = 0; i < attrs.size(); ++i)
                for (size_t k = i + 1; k < attrs.size(); ++k)
                    if (key(attrs[i]) == key(attrs[k]))
                        fail();
            return;
        }
        std::unordered_set<std::u16string> seen;
        for (const auto& a : attrs) {
            const auto v = key(a);
            if (!seen.emplace(reinterpret_cast<const char16_t*>(v.utf16()), size_t(v.size())).second)
                fail();
        }
    }

    // Two attributes, declarations aside, with the same namespace and local name.
    void checkExpandedNamesDistinct(const std::vector<XAttribute>& attrs)
    {
        std::vector<const XAttribute*> plain;
        for (const auto& a : attrs)
            if (!a.isNamespaceDeclaration())
                plain.push_back(&a);
        const auto same = [](const XAttribute* x, const XAttribute* y) {
            return x->localName() == y->localName() && x->namespaceUri == y->namespaceUri;
        };
        if (plain.size() <= 16) {
            for (size_t i = 0; i < plain.size(); ++i)
                for (size_t k = i + 1; k < plain.size(); ++k)
                    if (same(plain[i], plain[k]))
                        fail();
            return;
        }
        std::unordered_set<std::u16string> seen;
        for (const auto* a : plain) {
            const QString key = a->namespaceUri + QChar(0) + a->localName().toString();
            if (!seen.emplace(reinterpret_cast<const char16_t*>(key.utf16()), size_t(key.size())).second)
                fail();
        }
    }

    const QString& m_text;
    const char16_t* m_p;
    const qsizetype m_n;
    const QString& m_entry;
    const FormatLimits& m_limits;
    XmlReadReport& m_report;

    qsizetype m_pos = 0;
    int64_t m_elementCount = 0;
    bool m_rootSeen = false;
    std::vector<XNodePtr> m_documentChildren;
    std::vector<Open> m_stack;
    std::vector<Binding> m_bindings;
    std::unordered_map<std::u16string_view, QString> m_names;
};

XDocumentPtr XmlTreeReader::read(const QString& text, const QString& entryName, const FormatLimits& limits,
                                 XmlReadReport& report)
{
    XmlTreeBuilder builder(text, entryName, limits, report);
    return builder.run();
}

} // namespace pellavo::formats
