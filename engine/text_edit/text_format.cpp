/*
 * Works out which character and paragraph properties hold across a range of resolved text.
 * formatAt drives it: it takes run spans from caretStyle or runSpans and paragraph indexes from
 * paragraphsIn, turns the resolved properties into sparse ones with carriedProps, and folds them
 * so that a property survives while its values match. merge applies the same fold to two finished
 * formats. The offset walks share one scheme, in which a paragraph takes up its text length plus
 * one for the break.
 */
#include "engine/text_edit/text_format.h"

#include "model/resolve/resolved_body.h"
#include "model/text/text_body.h"

#include <algorithm>

namespace pellavo::engine {

using namespace model;

bool TextFormat::operator==(const TextFormat& other) const
{
    return run == other.run && paragraph == other.paragraph && enabled == other.enabled &&
           listKind == other.listKind;
}

namespace {

int formatParagraphLength(const ResolvedParagraph& paragraph)
{
    int n = 0;
    for (const auto& run : paragraph.runs)
        n += int(run->text.size());
    return n;
}

// East Asian and complex script fonts and kerning stay unset here, and agreeRuns doesn't compare
// them; a property added to one of the two functions has to be added to the other.
RunProps carriedProps(const ResolvedRunProps& r)
{
    RunProps p;
    p.latinFont = r.latinRef;
    p.size = r.size;
    p.bold = r.bold;
    p.italic = r.italic;
    p.underline = r.underline;
    p.strike = r.strike;
    p.color = r.color;
    p.baseline = r.baseline;
    p.link = r.link;
    p.letterSpacing = r.letterSpacing;
    p.caps = r.caps;
    return p;
}

ParagraphProps carriedProps(const ResolvedParagraphProps& r)
{
    ParagraphProps p;
    p.alignment = r.align;
    p.spaceBefore = r.spaceBefore;
    p.spaceAfter = r.spaceAfter;
    p.lineSpacing = r.lineSpacing;
    p.marginLeft = r.marginLeft;
    p.marginRight = r.marginRight;
    p.indent = r.indent;
    p.bullet = r.bullet;
    p.bulletSize = r.bulletSize;
    p.rtl = r.rtl;
    return p;
}

std::optional<TextListKind> formatListKind(const ResolvedParagraphProps& props)
{
    if (props.bullet.is<NoBullet>())
        return TextListKind::none;
    if (props.bullet.is<NumberBullet>())
        return TextListKind::numbers;
    return TextListKind::bullets;
}

template <class T>
void agreeField(std::optional<T>& acc, const std::optional<T>& next)
{
    // Unset is final: an empty acc is left alone, so a later match can't bring a value back. Sizes
    // 1200, 1400, 1200 reset at the second and stay unset at the third.
    if (acc && !(next && *acc == *next))
        acc.reset();
}

void agreeField(Ref<ColorValue>& acc, const Ref<ColorValue>& next)
{
    // Compares the colours themselves, not the pointers, so equal colours held in two objects
    // still agree.
    if (acc && !(next && *acc == *next))
        acc.reset();
}

void agreeRuns(RunProps& a, const RunProps& b)
{
    agreeField(a.latinFont, b.latinFont);
    agreeField(a.size, b.size);
    agreeField(a.bold, b.bold);
    agreeField(a.italic, b.italic);
    agreeField(a.underline, b.underline);
    agreeField(a.strike, b.strike);
    agreeField(a.color, b.color);
    agreeField(a.baseline, b.baseline);
    agreeField(a.link, b.link);
    agreeField(a.letterSpacing, b.letterSpacing);
    agreeField(a.caps, b.caps);
}

void agreeParagraphs(ParagraphProps& a, const ParagraphProps& b)
{
    agreeField(a.alignment, b.alignment);
    agreeField(a.spaceBefore, b.spaceBefore);
    agreeField(a.spaceAfter, b.spaceAfter);
    agreeField(a.lineSpacing, b.lineSpacing);
    agreeField(a.marginLeft, b.marginLeft);
    agreeField(a.marginRight, b.marginRight);
    agreeField(a.indent, b.indent);
    agreeField(a.bullet, b.bullet);
    agreeField(a.bulletSize, b.bulletSize);
    agreeField(a.rtl, b.rtl);
}

// The first paragraph ending at or after offset (or the last), with its start.
std::pair<size_t, int> formatParagraphAt(const ResolvedBody& body, int offset)
{
    // With paragraphs "abc" and "de", offset 3 gives {0, 0} and offset 4 gives {1, 4}: the place
    // just before a break belongs to the paragraph that ends there.
    int start = 0;
    for (size_t i = 0; i < body.paragraphs.size(); ++i) {
        const int end = start + formatParagraphLength(*body.paragraphs[i]);
        if (end >= offset || i + 1 == body.paragraphs.size())
            return {i, start};
        start = end + 1;
    }
    // Reached for a body without paragraphs, where 0 is no valid index, so callers rule out an
    // empty body first.
    return {0, 0};
}

} // namespace

namespace TextFormatLogic {

std::vector<int> paragraphsIn(const ResolvedBody& body, int start, int end)
{
    std::vector<int> out;
    if (body.paragraphs.empty())
        return out;
    if (start == end)
        return {int(formatParagraphAt(body, start).first)};
    const int lo = std::min(start, end);
    const int hi = std::max(start, end);
    int pos = 0;
    for (size_t i = 0; i < body.paragraphs.size(); ++i) {
        const int length = formatParagraphLength(*body.paragraphs[i]);
        // While nothing has been found the walk goes on, so that the fallback below can still pick
        // the last paragraph.
        if (pos >= hi && !out.empty())
            break;
        // The two ends differ. For "abc" and "de", range 3 to 4 covers just the break and gives
        // paragraph 0, whose end equals lo; paragraph 1 starts at hi and stays out.
        if (pos + length >= lo && pos < hi)
            out.push_back(int(i));
        else if (i + 1 == body.paragraphs.size() && out.empty())
            out.push_back(int(i));
        pos += length + 1;
    }
    return out;
}

std::vector<TextRunSpan> runSpans(const ResolvedBody& body, int start, int end)
{
    std::vector<TextRunSpan> spans;
    if (body.paragraphs.empty())
        return spans;
    if (start == end) {
        const auto [index, paragraphStart] = formatParagraphAt(body, start);
        const ResolvedParagraph& paragraph = *body.paragraphs[index];
        if (paragraph.runs.empty())
            return {{start, start, paragraph.endProps}};
        const int at = std::clamp(start - paragraphStart, 0, formatParagraphLength(paragraph));
        if (at == 0)
            return {{start, start, paragraph.runs.front()->props}};
        int sum = 0;
        for (const auto& run : paragraph.runs) {
            sum += int(run->text.size());
            // The run holding the character before the caret wins. With runs "ab" and "cd",
            // position 2 takes the first and position 3 the second.
            if (sum >= at)
                return {{start, start, run->props}};
        }
        return {{start, start, paragraph.runs.back()->props}};
    }
    const int lo = std::min(start, end);
    const int hi = std::max(start, end);
    int pos = 0;
    size_t last = 0;
    for (size_t i = 0; i < body.paragraphs.size(); ++i) {
        const ResolvedParagraph& paragraph = *body.paragraphs[i];
        const int length = formatParagraphLength(paragraph);
        if (pos >= hi)
            break;
        if (pos + length >= lo) {
            last = i;
            int runStart = pos;
            for (const auto& run : paragraph.runs) {
                const int runEnd = runStart + int(run->text.size());
                const int a = std::max(runStart, lo);
                const int b = std::min(runEnd, hi);
                if (a < b)
                    spans.push_back({a, b, run->props});
                runStart = runEnd;
            }
        }
        pos += length + 1;
    }
    // A range of breaks alone gets one zero-length span. With "abc", "" and "de", range 4 to 5
    // gives {4, 4} with the end properties of the empty paragraph. Callers that need characters
    // must test start < end.
    if (spans.empty())
        spans.push_back({lo, lo, body.paragraphs[last]->endProps});
    return spans;
}

Ref<ResolvedRunProps> caretStyle(const TextBody& source, const ResolvedBody& body, int caret)
{
    // Normalized so that raw and resolved paragraphs can be paired by index; the count test below
    // turns down two bodies that don't line up.
    const Ref<TextBody> normal = TextBody::normalized(std::make_shared<const TextBody>(source));
    const auto& paragraphs = normal->paragraphs();
    if (paragraphs.size() != body.paragraphs.size() || paragraphs.empty())
        return nullptr;
    const size_t index = formatParagraphAt(body, caret).first;
    if (!paragraphs[index]->runs.empty())
        return nullptr;
    const Ref<ResolvedRunProps>& end = body.paragraphs[index]->endProps;
    // Steps back from index - 1 to 0. The test comes before the decrement, so the unsigned counter
    // can't wrap inside the loop, and at index 0 the body never runs.
    for (size_t i = index; i-- > 0;) {
        if (paragraphs[i]->runs.empty() || body.paragraphs[i]->runs.empty())
            continue;
        const RunProps& own = *paragraphs[i]->runs.back()->props;
        const ResolvedRunProps& last = *body.paragraphs[i]->runs.back()->props;
        // own says which properties the run sets itself, last gives their resolved values. If the
        // run sets its size but inherits bold, the size is taken over and bold stays as in the end
        // properties. An explicit false counts as set.
        ResolvedRunProps result = *end;
        if (own.latinFont) {
            result.latin = last.latin;
            result.latinRef = last.latinRef;
        }
        if (own.eastAsianFont)
            result.eastAsian = last.eastAsian;
        if (own.complexFont)
            result.complexScript = last.complexScript;
        if (own.size)
            result.size = last.size;
        if (own.bold)
            result.bold = last.bold;
        if (own.italic)
            result.italic = last.italic;
        if (own.underline)
            result.underline = last.underline;
        if (own.strike)
            result.strike = last.strike;
        if (own.color)
            result.color = last.color;
        if (own.baseline)
            result.baseline = last.baseline;
        if (own.kerning)
            result.kerning = last.kerning;
        if (own.letterSpacing)
            result.letterSpacing = last.letterSpacing;
        if (own.caps)
            result.caps = last.caps;
        // The end properties were copied whole, so a link or field of their own is dropped too.
        result.link.reset();
        result.field.reset();
        return std::make_shared<const ResolvedRunProps>(std::move(result));
    }
    return end;
}

TextFormat formatAt(const ResolvedBody& body, int start, int end, const Ref<RunProps>& pending,
                    const TextBody* source)
{
    TextFormat format;
    format.enabled = true;
    if (body.paragraphs.empty())
        return format;
    std::vector<TextRunSpan> spans;
    if (start == end && source) {
        if (auto style = caretStyle(*source, body, start))
            spans.push_back({start, start, std::move(style)});
    }
    if (spans.empty())
        spans = runSpans(body, start, end);
    if (!spans.empty()) {
        format.run = carriedProps(*spans.front().props);
        for (size_t i = 1; i < spans.size(); ++i)
            agreeRuns(format.run, carriedProps(*spans[i].props));
    }
    // Applied after the agreement, so a pending property replaces the shown value and also fills
    // one the spans left unset.
    if (pending)
        format.run = *RunProps::merge(std::make_shared<const RunProps>(format.run), *pending);
    const std::vector<int> touched = paragraphsIn(body, start, end);
    if (!touched.empty()) {
        const ResolvedParagraphProps& first = *body.paragraphs[size_t(touched.front())]->props;
        format.paragraph = carriedProps(first);
        format.listKind = formatListKind(first);
        for (size_t i = 1; i < touched.size(); ++i) {
            const ResolvedParagraphProps& next = *body.paragraphs[size_t(touched[i])]->props;
            agreeParagraphs(format.paragraph, carriedProps(next));
            if (format.listKind != formatListKind(next))
                format.listKind.reset();
        }
    }
    return format;
}

// a must be a real format: folding into a default TextFormat leaves the compared properties unset,
// whatever b holds.
TextFormat merge(const TextFormat& a, const TextFormat& b)
{
    TextFormat out = a;
    agreeRuns(out.run, b.run);
    agreeParagraphs(out.paragraph, b.paragraph);
    if (out.listKind != b.listKind)
        out.listKind.reset();
    out.enabled = true;
    return out;
}

bool hasToggle(RunToggle toggle, const ResolvedRunProps& props)
{
    switch (toggle) {
    case RunToggle::bold: return props.bold;
    case RunToggle::italic: return props.italic;
    // Any style but none counts as on, not just the single one that toggled writes.
    case RunToggle::underline: return props.underline != UnderlineStyle::none;
    case RunToggle::strike: return props.strike != StrikeStyle::none;
    }
    return false;
}

} // namespace TextFormatLogic

} // namespace pellavo::engine
