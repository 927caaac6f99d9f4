// Writing the animation timing of PPTX slides.
#pragma once

namespace pellavo::formats {

class XElement;

class PptxTimingWriter {
public:
    // Numbers every p:cTn below element 1, 2, 3 ... in document order and
    // follows the p:tn references to the old ids (other than the placeholder
    // "0"; the first node of an id wins). Values already right stay untouched.
    static void renumberTimeNodes(XElement& element);
};

} // namespace pellavo::formats
