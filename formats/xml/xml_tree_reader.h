// Reads the decoded text of an XML part into the source-preserving tree.
//
// Our own tokenizer: one pass over the text (UTF-16, or Latin-1 for a large
// part that fits it, see XSource) with an explicit stack, no
// recursion, so the depth limit (not the machine stack) bounds nesting. Every
// character of the text lands in exactly one node span. What cannot be read
// faithfully is refused rather than half read: any document type declaration
// with an internal subset, depth and element limits, duplicate attributes,
// unbalanced markup, references other than the five predefined entities and
// character references to characters XML allows, a bare "&", control
// characters XML forbids, and anything XML namespaces forbid (an undeclared
// prefix, an un-declared prefix, "xml" or "xmlns" bound otherwise, names with
// more than one colon). No DTD is ever processed. Huge texts and attribute
// values are cut to the text limit in the tree (never in the source text,
// which an untouched node is written back from) and the cut reported.
#pragma once

#include "formats/zip/format_limits.h"
#include "formats/xml/xml_tree.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

namespace pellavo::formats {

struct XmlReadReport {
    bool doctypeSeen = false; // a document type declaration (without subset) was kept
    bool textCut = false;     // a text or attribute value was cut to maxXmlTextLength
    int64_t treeBytes = 0;    // arena memory the tree took when the read ended, either way
    int64_t treeUsedBytes = 0; // of which handed out to its nodes, lists and strings
};

class XmlTreeReader {
public:
    // A document whose nodes share text as their source. Throws
    // PackageRejected(xmlMalformed | xmlDoctype | xmlTooDeep | xmlTooManyElements,
    // entryName). Elements are counted before any node is made: a part with
    // too many is refused without building a tree. openings is the number of
    // "<" in text when the caller counted them on the way (-1: the reader
    // counts them itself, should the text be long enough to matter).
    //
    // A text of deferLength code units or more is read with the children of
    // its elements at depth kDeferDepth (the root at 0) left unbuilt, after
    // they were checked like the rest: each such element builds them from the
    // text the first time its children are asked for; an element whose own
    // text is that long builds its children with theirs unbuilt in turn. A
    // slide of half a million shapes of which the reader looks at a few
    // thousand keeps only the shapes' own elements. Such an element, unless
    // it declares namespaces, also builds its attributes when first asked
    // for. Nothing a caller sees differs.
    [[nodiscard]] static XDocumentPtr read(const QString& text, const QString& entryName,
                                           const FormatLimits& limits, XmlReadReport& report,
                                           int64_t openings = -1, int64_t deferLength = kDeferLength);
    [[nodiscard]] static XDocumentPtr read(const XSource& text, const QString& entryName,
                                           const FormatLimits& limits, XmlReadReport& report,
                                           int64_t openings = -1, int64_t deferLength = kDeferLength);

    // 8 Mi code units: far beyond any ordinary part, whose reading stays one pass.
    static constexpr int64_t kDeferLength = int64_t(8) << 20;
    static constexpr int kDeferDepth = 3;

    // Character data with references decoded and line ends normalised ("\r\n"
    // and a lone "\r" become "\n"). Unknown references stay as written (the
    // reader refuses them before decoding).
    [[nodiscard]] static QString decodeText(QStringView raw);
    // The same for attribute values, where carriage return, line feed and tab
    // each become a space (a character reference to one of them does not).
    [[nodiscard]] static QString decodeAttribute(QStringView raw);
    // The character of a reference name ("lt", "#x41", "#65"), or nullopt,
    // also for a reference to a character XML does not allow.
    [[nodiscard]] static std::optional<char32_t> entity(QStringView name);
    // Whether the text is a qualified name as namespaces allow it: a name
    // without colon, or two such names joined by one colon.
    [[nodiscard]] static bool isQualifiedName(QStringView name);
};

} // namespace pellavo::formats
