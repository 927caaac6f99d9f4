// Reads the decoded text of an XML part into the source-preserving tree.
//
// Our own tokenizer: one pass over the UTF-16 text with an explicit stack, no
// recursion, so the depth limit (not the machine stack) bounds nesting. Every
// character of the text lands in exactly one node span. What cannot be read
// faithfully is refused rather than half read: any document type declaration
// with an internal subset, depth and element limits, duplicate attributes,
// unbalanced markup, references other than the five predefined entities and
// character references to characters XML allows, a bare "&", control
// characters XML forbids, and anything XML namespaces forbid (an undeclared
// prefix, an un-declared prefix, "xml" or "xmlns" bound otherwise, names with
// more than one colon). No DTD is ever processed.
#pragma once

#include "formats/package/format_limits.h"
#include "formats/xml/xml_tree.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace pellavo::formats {

struct XmlReadReport {
    bool doctypeSeen = false; // a document type declaration (without subset) was kept
};

class XmlTreeReader {
public:
    // A document whose nodes share text as their source. Throws
    // PackageRejected(xmlMalformed | xmlDoctype | xmlTooDeep | xmlTooManyElements,
    // entryName). The element-count check comes before any work on the element.
    [[nodiscard]] static XDocumentPtr read(const QString& text, const QString& entryName,
                                           const FormatLimits& limits, XmlReadReport& report);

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
};

} // namespace pellavo::formats
