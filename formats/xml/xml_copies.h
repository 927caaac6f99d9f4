// Copies and content keys of elements.
#pragma once

#include "formats/xml/xml_tree.h"

namespace pellavo::formats {

struct XmlCopies {
    // A deep copy made in memory: XElement::copy().
    [[nodiscard]] static XElementPtr clone(const XElement& element);

    // A text equal for elements with the same qualified name, attributes and
    // content, whatever their attribute order, namespace declarations, comments
    // and blank text: used as a lookup key, never as XML. Attributes are sorted
    // by qualified name and written length-prefixed ("=2:ab"); text is not
    // escaped.
    [[nodiscard]] static QString canonical(const XElement& element);
};

} // namespace pellavo::formats
