// A small mutable XML tree for cleaning outside SVG pictures.
//
// SVG text is untrusted: it is read by a tokenizer of our own (one pass, an explicit
// stack, namespaces resolved and checked, no DTD, only the predefined entities and
// character references) into this tree, cleaned in place and written back.
// The reader counts elements and depth as it goes and stops building once a limit is
// passed, so an oversized or absurdly deep document never becomes a tree; it still
// reads to the end, because a document that is not XML at all is refused as such
// whatever its size.
#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>
#include <memory>
#include <vector>

namespace pellavo::render {

// A view of a string literal whose length is known where it is written: a view
// made from a character array looks for its end when it is made.
constexpr QStringView operator""_view(const char16_t* text, size_t size)
{
    return QStringView(text, qsizetype(size));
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
        return qualifiedName == local;
    // "prefix:local", the prefix without colons and not empty.
    const qsizetype colon = n - m - 1;
    if (colon < 1 || qualifiedName[colon] != u':' || qualifiedName.right(m) != local)
        return false;
    return !qualifiedName.left(colon).contains(u':');
}

struct SvgXmlAttribute {
    QString qualifiedName;
    QString namespaceUri;
    QString value;

    [[nodiscard]] QStringView localName() const { return svgLocalName(qualifiedName); }
};

// An "xmlns" or "xmlns:prefix" declaration. Kept apart from the attributes: the
// cleaning rules for attributes never touch them, so every prefix the written
// text uses stays declared.
struct SvgXmlNamespace {
    QString prefix; // empty for the default namespace
    QString uri;
};

struct SvgXmlNode {
    enum class Kind : uint8_t { element, text, cdata, comment, instruction };

    Kind kind = Kind::element;
    QString name;         // element: qualified name; instruction: target
    QString namespaceUri; // element only
    QString text;         // text, CDATA, comment or instruction data
    std::vector<SvgXmlNamespace> namespaces;
    std::vector<SvgXmlAttribute> attributes;
    std::vector<std::unique_ptr<SvgXmlNode>> children;
    // Root only: the text read, whose characters values and texts without
    // references share (Qt copies them the moment one is changed).
    QString source;

    [[nodiscard]] bool isElement() const { return kind == Kind::element; }
    [[nodiscard]] QStringView localName() const { return svgLocalName(name); }
    // The attribute without namespace of that name, or null.
    [[nodiscard]] const QString* attribute(QStringView name) const;
    // Sets the attribute without namespace of that name, appending it when missing.
    void setAttribute(QStringView name, const QString& value);
    // Removes the attribute without namespace of that name; false when missing.
    bool removeAttribute(QStringView name);
    // The values of all descendant text and CDATA nodes, in document order.
    [[nodiscard]] QString deepText() const;
};

// The outcome of reading one document. `root` is set whenever the text is XML;
// past a limit it holds the root element and what was built before the limit.
struct SvgXmlRead {
    enum class Limit : uint8_t { none, tooManyElements, tooDeep };

    std::unique_ptr<SvgXmlNode> root;
    // The first limit passed, in document order: each element after the root adds
    // one to the count, tested first, then its depth below the root.
    Limit limit = Limit::none;
};

struct SvgXml {
    // Reads `text` as one XML document: well-formed, namespace-well-formed, one root
    // element, no document type declaration and no entity reference that needs one.
    // Text outside the root is dropped. Null root when the text is not such XML.
    // Names, attribute values and texts may share the characters of `text` rather
    // than copy them; the root keeps them alive, so a string copied out of the tree
    // must be copied deeply (QString(value.constData(), value.size())) to outlive it.
    [[nodiscard]] static SvgXmlRead read(const QString& text, int64_t maxElements, int maxDepth);

    // The element and everything below it as XML text. Ampersand, less-than and
    // greater-than are escaped in text, and double quotes as well in attribute values;
    // carriage returns, and tabs and line feeds inside attribute values, become
    // character references so that a reader gets them back unchanged.
    [[nodiscard]] static QString write(const SvgXmlNode& element);
};

} // namespace pellavo::render
