/*
 * Works out, by pure static functions without shared state, how little of a paragraph has to be
 * replaced. The two common counts are measured in characters and feed split, which rounds them
 * down to whole inlines. Split can therefore keep less text than the counts allow, so a cut of the
 * new runs that is to match it must use prefixEnd and suffixLength, not the raw counts.
 */
#include "formats/pptx/patch/pptx_run_middle.h"

#include <algorithm>

namespace pellavo::formats {

using namespace model;

namespace {

// The walk of commonPrefix, forwards or over both lists reversed (run order
// and the text of each run).
qsizetype runMiddleWalk(const PptxRunMiddle::RunList& a, const PptxRunMiddle::RunList& b, bool backwards)
{
    const auto runAt = [backwards](const PptxRunMiddle::RunList& runs, size_t i) -> const TextRun& {
        return *runs[backwards ? runs.size() - 1 - i : i];
    };
    const auto charAt = [backwards](const TextRun& run, qsizetype i) {
        return run.text[backwards ? run.text.size() - 1 - i : i];
    };
    qsizetype count = 0;
    size_t i = 0, j = 0;
    qsizetype pi = 0, pj = 0;
    while (i < a.size() && j < b.size()) {
        const TextRun& x = runAt(a, i);
        const TextRun& y = runAt(b, j);
        // A finished or empty run is stepped over before properties are compared, so an empty run
        // never ends the walk and run boundaries need not line up: "ab" + "c" against "abc" with
        // equal properties counts 3.
        if (pi == x.length()) {
            ++i;
            pi = 0;
            continue;
        }
        if (pj == y.length()) {
            ++j;
            pj = 0;
            continue;
        }
        if (!refEquals(x.props, y.props))
            break;
        while (pi < x.length() && pj < y.length() && charAt(x, pi) == charAt(y, pj)) {
            ++pi;
            ++pj;
            ++count;
        }
        // Characters left on both sides mean a real mismatch; otherwise one run merely ran out and
        // the walk goes on.
        if (pi < x.length() && pj < y.length())
            break;
    }
    return count;
}

template <class T>
int runMiddleSame(const std::optional<T>& a, const std::optional<T>& b)
{
    return a == b ? 1 : 0;
}

} // namespace

qsizetype PptxRunMiddle::commonPrefix(const RunList& before, const RunList& after)
{
    return runMiddleWalk(before, after, false);
}

qsizetype PptxRunMiddle::commonSuffix(const RunList& before, const RunList& after)
{
    return runMiddleWalk(before, after, true);
}

PptxRunMiddle::Split PptxRunMiddle::split(const std::vector<PptxInline>& inlines, qsizetype oldLength,
                                          qsizetype newLength, qsizetype prefix, qsizetype suffix)
{
    Split out;
    qsizetype start = 0;
    size_t k = 0;
    for (; k < inlines.size(); ++k) {
        const PptxInline& item = inlines[k];
        const qsizetype end = start + item.text.size();
        // An empty text run at the boundary falls into the middle, while other zero-length items
        // there stay in the prefix.
        const bool emptyRunAtOrAfter = item.isText && item.text.isEmpty() && start >= prefix;
        if (end > prefix || emptyRunAtOrAfter)
            break;
        start = end;
    }
    out.prefixCount = k;
    out.prefixEnd = start;

    const qsizetype shorter = std::min(oldLength, newLength);
    // Prefix and suffix may claim the same characters: "aa" to "aaa" gives 2 and 2, but the
    // shorter text has only 2, so keep becomes 0.
    const qsizetype keep = shorter < prefix + suffix ? shorter - prefix : suffix;
    out.suffixBegin = inlines.size();
    for (size_t index = inlines.size(); index > out.prefixCount; --index) {
        const PptxInline& item = inlines[index - 1];
        const qsizetype length = item.text.size();
        if (length == 0) {
            if (item.isText)
                break;
            out.suffixBegin = index - 1;
            continue;
        }
        // Lengths 3, 4, 3 with new length 12, prefix 5 and suffix 3: the first inline is the
        // prefix, the last starts at 7 and is kept, the second starts at 3, before 7, and is the
        // middle.
        const qsizetype from = oldLength - out.suffixLength - length;
        if (from < oldLength - keep || from < out.prefixEnd)
            break;
        out.suffixBegin = index - 1;
        out.suffixLength += length;
    }
    return out;
}

PptxRunMiddle::RunList PptxRunMiddle::cut(const RunList& runs, qsizetype from, qsizetype to)
{
    RunList out;
    qsizetype start = 0;
    for (const auto& run : runs) {
        const qsizetype end = start + run->length();
        const qsizetype lo = std::max(start, from);
        const qsizetype hi = std::min(end, to);
        // Empty runs fail this test and are dropped; a run wholly inside is passed on as it is,
        // without a copy of its text.
        if (lo < hi)
            out.push_back(lo == start && hi == end ? run : TextRun::make(run->text.mid(lo - start, hi - lo), run->props));
        start = end;
    }
    return out;
}

// Two unset fields count as equal, so sparse properties still score high.
int PptxRunMiddle::similarity(const RunProps& a, const RunProps& b)
{
    return runMiddleSame(a.latinFont, b.latinFont) + runMiddleSame(a.eastAsianFont, b.eastAsianFont)
         + runMiddleSame(a.complexFont, b.complexFont) + runMiddleSame(a.size, b.size)
         + runMiddleSame(a.bold, b.bold) + runMiddleSame(a.italic, b.italic)
         + runMiddleSame(a.underline, b.underline) + runMiddleSame(a.strike, b.strike)
         + (colorEquals(a.color, b.color) ? 1 : 0) + runMiddleSame(a.baseline, b.baseline)
         + runMiddleSame(a.lang, b.lang) + runMiddleSame(a.kerning, b.kerning)
         + runMiddleSame(a.letterSpacing, b.letterSpacing) + runMiddleSame(a.caps, b.caps)
         + runMiddleSame(a.link, b.link);
}

} // namespace pellavo::formats
