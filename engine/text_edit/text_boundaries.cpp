/*
 * Finds caret stops in UTF-16 text: grapheme boundaries through Qt's boundary finder, word edges
 * by character category, paragraph edges by newline. The word walks move one grapheme at a time
 * with previousGrapheme and nextGrapheme and ask isWordChar about the unit at each stop.
 * paragraphStep builds on paragraphAround. The functions hold no state, and out-of-range offsets
 * are clamped or answered with false.
 */
#include "engine/text_edit/text_boundaries.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace pellavo::engine::TextBoundaries {

namespace {

bool isWordCodePoint(char32_t c)
{
    if (c == U'_')
        return true;
    switch (QChar::category(c)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing: return true;
    default: return false;
    }
}

} // namespace

bool splitsPair(const QString& text, qsizetype offset)
{
    return offset > 0 && offset < text.size() && text[offset - 1].isHighSurrogate() && text[offset].isLowSurrogate();
}

// Either unit of a surrogate pair is joined with its partner before the lookup, so both indices of
// one character give the same answer.
bool isWordChar(const QString& text, qsizetype i)
{
    if (i < 0 || i >= text.size())
        return false;
    const QChar c = text[i];
    if (c.isHighSurrogate() && i + 1 < text.size())
        return isWordCodePoint(QChar::surrogateToUcs4(c, text[i + 1]));
    if (c.isLowSurrogate() && i > 0)
        return isWordCodePoint(QChar::surrogateToUcs4(text[i - 1], c));
    return isWordCodePoint(c.unicode());
}

bool endsWithNonWord(const QString& text)
{
    return !text.isEmpty() && !isWordChar(text, text.size() - 1);
}

qsizetype previousGrapheme(const QString& text, qsizetype offset)
{
    if (offset <= 0)
        return 0;
    if (offset > text.size())
        return text.size();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.setPosition(offset);
    // The finder answers -1 when there is no boundary in that direction; the text's edge is
    // returned then.
    const qsizetype previous = finder.toPreviousBoundary();
    return previous < 0 ? 0 : previous;
}

qsizetype nextGrapheme(const QString& text, qsizetype offset)
{
    if (offset >= text.size())
        return text.size();
    if (offset < 0)
        return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.setPosition(offset);
    const qsizetype next = finder.toNextBoundary();
    return next < 0 ? text.size() : next;
}

// In "one two  " from offset 9, the first loop passes the two spaces down to 7 and the second
// passes "two", giving 4.
qsizetype wordStartBefore(const QString& text, qsizetype offset)
{
    qsizetype at = std::clamp<qsizetype>(offset, 0, text.size());
    while (at > 0) {
        const qsizetype previous = previousGrapheme(text, at);
        if (isWordChar(text, previous))
            break;
        at = previous;
    }
    while (at > 0) {
        const qsizetype previous = previousGrapheme(text, at);
        if (!isWordChar(text, previous))
            break;
        at = previous;
    }
    return at;
}

// In "one two" from offset 3, the space is passed first and then "two", giving 7.
qsizetype wordEndAfter(const QString& text, qsizetype offset)
{
    qsizetype at = std::clamp<qsizetype>(offset, 0, text.size());
    while (at < text.size() && !isWordChar(text, at))
        at = nextGrapheme(text, at);
    while (at < text.size() && isWordChar(text, at))
        at = nextGrapheme(text, at);
    return at;
}

// An offset on a newline belongs to the paragraph that newline ends: in "ab\ncd", offset 2 gives
// {0, 2} and offset 3 gives {3, 5}.
std::pair<qsizetype, qsizetype> paragraphAround(const QString& text, qsizetype offset)
{
    offset = std::clamp<qsizetype>(offset, 0, text.size());
    // Offset 0 is handled apart because lastIndexOf reads a start of -1 as the last character.
    const qsizetype before = offset > 0 ? text.lastIndexOf(u'\n', offset - 1) : -1;
    const qsizetype after = text.indexOf(u'\n', offset);
    return {before + 1, after < 0 ? text.size() : after};
}

// At an edge the step crosses the newline into the neighbour. In "ab\ncd", forward goes 0, 2, 5
// and backward goes 5, 3, 0.
qsizetype paragraphStep(const QString& text, qsizetype offset, bool forward)
{
    offset = std::clamp<qsizetype>(offset, 0, text.size());
    const auto [start, end] = paragraphAround(text, offset);
    if (forward) {
        if (offset < end || end == text.size())
            return end;
        return paragraphAround(text, end + 1).second;
    }
    if (start < offset)
        return start;
    if (offset == 0)
        return 0;
    return paragraphAround(text, offset - 1).first;
}

} // namespace pellavo::engine::TextBoundaries
