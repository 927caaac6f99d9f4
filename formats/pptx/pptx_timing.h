// What the media reader needs of a slide's timing tree: the main sequence and
// the media nodes. The timing reader proper builds on the same lookups.
#pragma once
#include <QStringView>

namespace pellavo::formats {

class XElement;

struct PptxTiming {
    // The first p:cTn below p:timing whose nodeType is "mainSeq".
    [[nodiscard]] static const XElement* mainSequence(const XElement& slideRoot);
    // A p:video or p:audio whose p:cMediaNode/p:tgtEl/p:spTgt names a shape.
    [[nodiscard]] static bool isMediaNode(const XElement& element);
    // An interactive sequence (p:seq, or its p:cTn) whose only effects are
    // media calls, holding at least one.
    [[nodiscard]] static bool isMediaSequence(const XElement& element);
};

} // namespace pellavo::formats
