// Which stretch of a changed paragraph must be rewritten.
//
// When one paragraph changed, its source a:p is edited rather than written
// anew: the leading and trailing text that did not change keep their source
// elements, and only the elements of the changed middle are replaced. These
// are the pure steps of that edit: the common prefix and suffix of two run
// lists, the split of the source inlines into prefix, middle and suffix, the
// cut of the new runs to the middle, and the similarity of run properties by
// which new runs borrow a source a:rPr. Positions count UTF-16 code units.
#pragma once

#include "formats/pptx/pptx_text.h"

#include <vector>

namespace pellavo::formats {

class PptxRunMiddle {
public:
    using RunList = model::Paragraph::RunList;

    // Characters equal, with equal properties, at the start (from the end) of
    // both run lists: runs are walked in step and a pair of runs whose
    // properties differ ends the walk.
    [[nodiscard]] static qsizetype commonPrefix(const RunList& before, const RunList& after);
    [[nodiscard]] static qsizetype commonSuffix(const RunList& before, const RunList& after);

    // The inlines [0, prefixCount) stay in front, [suffixBegin, size) stay
    // behind; the rest is the middle.
    struct Split {
        size_t prefixCount = 0;
        size_t suffixBegin = 0;
        qsizetype prefixEnd = 0;    // text length of the prefix
        qsizetype suffixLength = 0; // text length of the suffix
        bool operator==(const Split&) const = default;
    };
    // oldLength and newLength are the paragraph's text lengths, prefix and
    // suffix the common counts (both 0 for a full rewrite).
    [[nodiscard]] static Split split(const std::vector<PptxInline>& inlines, qsizetype oldLength,
                                     qsizetype newLength, qsizetype prefix, qsizetype suffix);

    // The runs cut to [from, to): runs outside dropped, a run crossing a bound
    // keeps its part inside.
    [[nodiscard]] static RunList cut(const RunList& runs, qsizetype from, qsizetype to);

    // How many of fifteen character fields are equal: the three fonts, size,
    // bold, italic, underline, strike-through, colour, baseline, language,
    // kerning, letter spacing, capitals and link.
    [[nodiscard]] static int similarity(const model::RunProps& a, const model::RunProps& b);
    // A source a:rPr is borrowed from this score on.
    static constexpr int kBorrowAt = 12;
};

} // namespace pellavo::formats
