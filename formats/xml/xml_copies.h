// Copies and content keys of elements.
#pragma once

#include "formats/xml/xml_tree.h"

class QString;

namespace pellavo::formats {

struct FormatLimits;
class XmlPart;

struct XmlCopies {
    // A deep copy made in memory: XElement::copy().
    [[nodiscard]] static XElementPtr clone(const XElement& element);

    // A text equal for elements with the same qualified name, attributes and
    // content, whatever their attribute order, namespace declarations, comments
    // and blank text: used as a lookup key, never as XML. Attributes are sorted
    // by qualified name and written length-prefixed ("=2:ab"); text is not
    // escaped.
    [[nodiscard]] static QString canonical(const XElement& element);
    // The same text appended to out.
    static void appendCanonical(QString& out, const XElement& element);

    // Kept markup read back as if it stood in the part whose root is `root`:
    // inside a wrapper declaring what the root declares, so prefixes the
    // markup only uses resolve. Null when it holds no element; PackageRejected
    // for markup that does not parse.
    [[nodiscard]] static XElementPtr parseIn(const XElement& root, const QString& markup, const FormatLimits& limits);
    // The same markup read as it stands, inside a "w" element declaring the
    // root's namespaces: its elements keep their namespaces as read.
    [[nodiscard]] static XmlPart readIn(const XElement& root, const QString& markup, const FormatLimits& limits);
};

} // namespace pellavo::formats
