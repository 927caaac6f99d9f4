// Reads the decoded text of an XML part into the source-preserving tree.
//
// Our own tokenizer: one pass over the UTF-16 text with an explicit stack, no
// recursion, so the depth limit (not the machine stack) bounds nesting. Every
// character of the text lands in exactly one node span. Strict where a faithful
// round trip or safety needs it (any document type declaration with an internal
// subset, depth and element limits, duplicate attributes, unbalanced markup),
// lenient elsewhere: unknown entity references and a bare "&" stay as written,
// undeclared prefixes resolve to no namespace. No DTD is ever processed.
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
    // and a lone "\r" become "\n"). Unknown references stay as written.
    [[nodiscard]] static QString decodeText(QStringView raw);
    // The same for attribute values, where carriage return, line feed and tab
    // each become a space (a character reference to one of them does not).
    [[nodiscard]] static QString decodeAttribute(QStringView raw);
    // The character of a reference name ("lt", "#x41", "#65"), or nullopt.
    [[nodiscard]] static std::optional<char32_t> entity(QStringView name);
};

} // namespace pellavo::formats
