// A small mutable XML document for cleaning outside SVG pictures.
//
// SVG text is untrusted: it is read by a tokenizer of our own (one pass, an explicit
// stack, namespaces resolved and checked, no DTD, only the predefined entities and
// character references) into flat lists of nodes and attributes, cleaned in place
// and written back.
// The reader counts elements and depth as it goes and stops building once a limit is
// passed, so an oversized or absurdly deep document never becomes a tree; it still
// reads to the end, because a document that is not XML at all is refused as such
// whatever its size.
#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace pellavo::render {

// A view of a string literal whose length is known where it is written: a view
// made from a character array looks for its end when it is made.
constexpr QStringView operator""_view(const char16_t* text, size_t size)
{
    return QStringView(text, qsizetype(size));
}

// Equality of two texts, compared here rather than in a library call: names
// are short and compared often.
[[nodiscard]] inline bool svgSameText(QStringView a, QStringView b)
{
    const qsizetype n = a.size();
    if (n != b.size())
        return false;
    const char16_t* p = a.utf16();
    const char16_t* q = b.utf16();
    for (qsizetype i = 0; i < n; ++i) {
        if (p[i] != q[i])
            return false;
    }
    return true;
}

// The part of a qualified name after the first ":" when that colon is not the first
// character, else the whole name.
[[nodiscard]] inline QStringView svgLocalName(QStringView qualifiedName)
{
    // Names are short: a plain loop beats a library search here.
    const qsizetype n = qualifiedName.size();
    if (n > 0 && qualifiedName[0] == u':')
        return qualifiedName;
    for (qsizetype i = 1; i < n; ++i) {
        if (qualifiedName[i] == u':')
            return qualifiedName.mid(i + 1);
    }
    return qualifiedName;
}

// Whether svgLocalName(qualifiedName) is `local` (a name without colon), mostly
// decided from the lengths and the last characters.
[[nodiscard]] inline bool svgLocalNameIs(QStringView qualifiedName, QStringView local)
{
    const qsizetype n = qualifiedName.size();
    const qsizetype m = local.size();
    if (n == m)
        return svgSameText(qualifiedName, local);
    // "prefix:local", the prefix without colons and not empty.
    const qsizetype colon = n - m - 1;
    if (colon < 1 || qualifiedName[colon] != u':' || !svgSameText(qualifiedName.right(m), local))
        return false;
    return !qualifiedName.left(colon).contains(u':');
}

// Names, namespace names, values and texts are views: of the text read, or of
// strings the document keeps (decoded references, values the cleaning rewrote).
struct SvgXmlAttribute {
    QStringView qualifiedName;
    QStringView namespaceUri; // empty when none
    QStringView value;

    [[nodiscard]] QStringView localName() const { return svgLocalName(qualifiedName); }
};

// An "xmlns" or "xmlns:prefix" declaration. Kept apart from the attributes: the
// cleaning rules for attributes never touch them, so every prefix the written
// text uses stays declared.
struct SvgXmlNamespace {
    QStringView prefix; // empty for the default namespace
    QStringView uri;
};

// Nodes are numbered in document order; the root element is node 0.
using SvgNodeId = int32_t;
inline constexpr SvgNodeId kSvgNoNode = -1;

struct SvgXmlNode {
    enum class Kind : uint8_t { element, text, cdata, comment, instruction };

    Kind kind = Kind::element;
    bool removed = false; // taken out of the tree with its subtree; the number stays
    QStringView name;         // element: qualified name; instruction: target
    QStringView namespaceUri; // element only
    QStringView text;         // text, CDATA, comment or instruction data
    // Ranges in the document's attribute and namespace lists.
    uint32_t firstAttribute = 0;
    uint32_t attributeCount = 0;
    uint32_t firstNamespace = 0;
    uint32_t namespaceCount = 0;
    SvgNodeId parent = kSvgNoNode;
    SvgNodeId firstChild = kSvgNoNode;
    SvgNodeId lastChild = kSvgNoNode;
    SvgNodeId next = kSvgNoNode; // the next sibling

    [[nodiscard]] bool isElement() const { return kind == Kind::element; }
    [[nodiscard]] QStringView localName() const { return svgLocalName(name); }
};

// A whole document in three flat lists: no allocation per node, and every
// walk over all elements is a walk along one vector.
class SvgXmlDocument {
public:
    static constexpr SvgNodeId kRoot = 0;

    std::vector<SvgXmlNode> nodes;
    std::vector<SvgXmlAttribute> attributes;
    std::vector<SvgXmlNamespace> namespaces;

    explicit SvgXmlDocument(QString source) : m_source(std::move(source)) {}

    [[nodiscard]] const SvgXmlNode& node(SvgNodeId id) const { return nodes[size_t(id)]; }
    [[nodiscard]] SvgXmlNode& node(SvgNodeId id) { return nodes[size_t(id)]; }
    [[nodiscard]] std::span<const SvgXmlAttribute> attributesOf(SvgNodeId id) const
    {
        const SvgXmlNode& n = node(id);
        return {attributes.data() + n.firstAttribute, n.attributeCount};
    }
    [[nodiscard]] std::span<SvgXmlAttribute> attributesOf(SvgNodeId id)
    {
        const SvgXmlNode& n = node(id);
        return {attributes.data() + n.firstAttribute, n.attributeCount};
    }
    [[nodiscard]] std::span<const SvgXmlNamespace> namespacesOf(SvgNodeId id) const
    {
        const SvgXmlNode& n = node(id);
        return {namespaces.data() + n.firstNamespace, n.namespaceCount};
    }
    // The value of the attribute without namespace of that name, or null; valid
    // until the next attribute is added.
    [[nodiscard]] const QStringView* attribute(SvgNodeId id, QStringView name) const;
    // Sets the attribute without namespace of that name, appending it when missing.
    void setAttribute(SvgNodeId id, QStringView name, QString value);
    // Removes the attribute without namespace of that name; false when missing.
    bool removeAttribute(SvgNodeId id, QStringView name);
    // The values of all descendant text and CDATA nodes, in document order.
    [[nodiscard]] QString deepText(SvgNodeId id) const;
    // Takes `child` out of its parent; `previous` is its previous sibling or none.
    void removeChild(SvgNodeId previous, SvgNodeId child);
    // Replaces every child of the element by one text node (none when empty).
    void replaceChildrenWithText(SvgNodeId id, QString text);
    // Keeps the string alive as long as the document; its characters as a view.
    QStringView keep(QString text);
    // Appends a node as the last child of `parent` (none for the root).
    SvgNodeId append(SvgNodeId parent, const SvgXmlNode& node);
    [[nodiscard]] qsizetype sourceSize() const { return m_source.size(); }

private:
    QString m_source; // the text read, which most views point into
    std::vector<QString> m_kept;
};

// The outcome of reading one document. `document` is set whenever the text is
// XML; past a limit it holds the root element and what was read before the limit.
struct SvgXmlRead {
    enum class Limit : uint8_t { none, tooManyElements, tooDeep };

    std::unique_ptr<SvgXmlDocument> document;
    // The first limit passed, in document order: each element after the root adds
    // one to the count, tested first, then its depth below the root.
    Limit limit = Limit::none;
};

struct SvgXml {
    // Reads `text` as one XML document: well-formed, namespace-well-formed, one root
    // element, no document type declaration and no entity reference that needs one.
    // Text outside the root is dropped. No document when the text is not such XML.
    // The document keeps a share of `text`, which its views point into.
    [[nodiscard]] static SvgXmlRead read(const QString& text, int64_t maxElements, int maxDepth);

    // The element and everything below it as XML text. Ampersand, less-than and
    // greater-than are escaped in text, and double quotes as well in attribute values;
    // carriage returns, and tabs and line feeds inside attribute values, become
    // character references so that a reader gets them back unchanged.
    [[nodiscard]] static QString write(const SvgXmlDocument& document, SvgNodeId element = SvgXmlDocument::kRoot);
};

} // namespace pellavo::render
