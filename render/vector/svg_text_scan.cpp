/*
 * Scans attribute and style sheet text for numbers, lengths, url() references, imports and dash
 * declarations, and writes cleaned copies of it. The functions keep no state: the reading ones
 * move an index forward over a view and report half-open ranges, the rewriting ones build a new
 * string. Every reference found by rewriteUrls is judged by keepReference, after escapes that
 * could hide a "url(" have been broken. Cutting text out can join what stood on either side, so
 * the removers look at the output built so far, and the order in which the rewriters run matters.
 */
#include "render/vector/svg_text_scan.h"

#include "model/svg/decimal_value.h"

#include <charconv>

namespace pellavo::render {

namespace {

// ASCII digits only, unlike QChar::isDigit, which accepts other scripts too; numberAt relies on
// this when it narrows the matched units to char.
bool scanDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

qsizetype skipDigits(QStringView text, qsizetype pos)
{
    while (pos < text.size() && scanDigit(text[pos]))
        ++pos;
    return pos;
}

// Tests the part of `out` before `end`, which must not exceed its size; a separate `end` lets the
// caller look past trailing white space without cutting it first.
bool endsWithKeyword(const QString& out, qsizetype end, QStringView keyword)
{
    return end >= keyword.size() &&
           QStringView(out).mid(end - keyword.size(), keyword.size()).compare(keyword, Qt::CaseInsensitive) == 0;
}

// One url(...) at `pos` (just after "url("): its end and its reference, or none
// when the text there does not close as one.
std::optional<std::pair<qsizetype, QStringView>> urlBody(QStringView text, qsizetype pos)
{
    const qsizetype n = text.size();
    const qsizetype q = SvgTextScan::skipSpace(text, pos);
    // Both kinds of quote and ")" stop the search, so a reference never contains one of them:
    // "a'b" in double quotes stops at the single quote and counts as not closed.
    auto stop = [&](qsizetype from) {
        while (from < n && text[from] != u'\'' && text[from] != u'"' && text[from] != u')')
            ++from;
        return from;
    };
    if (q < n && (text[q] == u'\'' || text[q] == u'"')) {
        const qsizetype e = stop(q + 1);
        if (e >= n || text[e] != text[q])
            return std::nullopt;
        const qsizetype close = SvgTextScan::skipSpace(text, e + 1);
        if (close >= n || text[close] != u')')
            return std::nullopt;
        return std::pair{close + 1, text.mid(q + 1, e - q - 1)};
    }
    const qsizetype e = stop(q);
    if (e >= n || text[e] != u')')
        return std::nullopt;
    return std::pair{e + 1, text.mid(q, e - q)};
}

} // namespace

qsizetype SvgTextScan::skipSpace(QStringView text, qsizetype pos)
{
    while (pos < text.size() && isSpace(text[pos]))
        ++pos;
    return pos;
}

// Matches the longest number starting exactly at `pos`, without skipping space; `end` is the index
// just after it. "1.5e3px" gives 1500 with end 5, and "5." is accepted, but a lone "." is not.
std::optional<SvgNumberMatch> SvgTextScan::numberAt(QStringView text, qsizetype pos, bool allowMinus)
{
    const qsizetype n = text.size();
    qsizetype i = pos;
    bool plus = false;
    if (i < n && (text[i] == u'+' || (allowMinus && text[i] == u'-'))) {
        plus = text[i] == u'+';
        ++i;
    }
    if (i < n && scanDigit(text[i])) {
        i = skipDigits(text, i);
        if (i < n && text[i] == u'.')
            i = skipDigits(text, i + 1);
    } else if (i + 1 < n && text[i] == u'.' && scanDigit(text[i + 1])) {
        i = skipDigits(text, i + 1);
    } else {
        return std::nullopt;
    }
    // The exponent is taken only when a digit follows it; in "2em" the match ends before the "e",
    // which leaves "em" to be read as a unit.
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        qsizetype j = i + 1;
        if (j < n && (text[j] == u'+' || text[j] == u'-'))
            ++j;
        if (j < n && scanDigit(text[j]))
            i = skipDigits(text, j);
    }
    // std::from_chars accepts a leading minus but no plus, so the plus is left out of the text to
    // convert.
    const qsizetype from = plus ? pos + 1 : pos;
    // The matched text is ASCII: short numbers are read from a copy on the stack,
    // others (and those out of range, whose reading has rules of its own) as any
    // decimal text.
    char digits[64];
    const qsizetype length = i - from;
    if (length <= qsizetype(sizeof digits)) {
        for (qsizetype k = 0; k < length; ++k)
            digits[k] = char(text[from + k].unicode());
        double value = 0;
        const auto result = std::from_chars(digits, digits + length, value);
        if (result.ec == std::errc() && result.ptr == digits + length)
            return SvgNumberMatch{i, value};
    }
    return SvgNumberMatch{i, model::decimalValue(text.mid(from, length))};
}

std::vector<double> SvgTextScan::numbers(QStringView text)
{
    std::vector<double> out;
    qsizetype i = 0;
    while (i < text.size()) {
        // A match holds at least one digit, so the index moves on in either branch. Separators are
        // not checked: "1.5.5" gives 1.5 and 0.5.
        if (const auto m = numberAt(text, i)) {
            out.push_back(m->value);
            i = m->end;
        } else {
            ++i;
        }
    }
    return out;
}

// The whole text must be one number with an optional unit and white space around them. The unit is
// empty when there is none, otherwise a view into `text`, which must outlive it.
std::optional<SvgLength> SvgTextScan::length(QStringView text, bool allowMinus, const QStringList& units)
{
    const auto m = numberAt(text, skipSpace(text, 0), allowMinus);
    if (!m)
        return std::nullopt;
    const qsizetype at = skipSpace(text, m->end);
    if (at == text.size())
        return SvgLength{m->value, {}};
    for (const QString& unit : units) {
        // Units are compared with case, and only space may follow: with "px" listed, "12 px "
        // matches, while "12PX" and "12pxx" do not.
        if (text.mid(at).startsWith(unit) && skipSpace(text, at + unit.size()) == text.size())
            return SvgLength{m->value, text.mid(at, unit.size())};
    }
    return std::nullopt;
}

// Keeps fragments and base64 pictures of the listed kinds. The ";base64," must follow the kind
// directly, so "png;base64," passes while "svg+xml;base64," and "png;x=1;base64," do not.
bool SvgTextScan::keepReference(QStringView reference)
{
    const QStringView r = reference.trimmed();
    if (r.startsWith(u'#'))
        return true;
    static constexpr QStringView kinds[] = {u"png", u"jpeg", u"jpg", u"gif", u"webp"};
    constexpr QStringView head = u"data:image/";
    if (!r.startsWith(head, Qt::CaseInsensitive))
        return false;
    const QStringView rest = r.mid(head.size());
    for (const QStringView kind : kinds) {
        if (rest.startsWith(kind, Qt::CaseInsensitive) &&
            rest.mid(kind.size()).startsWith(u";base64,", Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// Replaces each CSS escape that stands for a letter of "url" with "_", so that a plain search for
// "url(" is enough afterwards. "\75rl(" decodes to 0x75, a "u", and becomes "_rl("; other escapes
// stay as written.
QString SvgTextScan::withoutEscapedUrlLetters(QStringView text)
{
    auto hexValue = [](QChar c) -> int {
        if (c >= u'0' && c <= u'9')
            return c.unicode() - u'0';
        if (c >= u'a' && c <= u'f')
            return c.unicode() - u'a' + 10;
        if (c >= u'A' && c <= u'F')
            return c.unicode() - u'A' + 10;
        return -1;
    };
    auto urlLetter = [](char32_t c) {
        return c == U'u' || c == U'U' || c == U'r' || c == U'R' || c == U'l' || c == U'L';
    };
    QString out;
    const qsizetype n = text.size();
    qsizetype done = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (text[i] != u'\\' || i + 1 >= n)
            continue;
        qsizetype end = i + 1;
        char32_t decoded = 0;
        if (hexValue(text[end]) >= 0) {
            // Up to six hex digits, then one white space (CR LF counting as one).
            while (end < n && end - i <= 6 && hexValue(text[end]) >= 0)
                decoded = decoded * 16 + char32_t(hexValue(text[end++]));
            if (end + 1 < n && text[end] == u'\r' && text[end + 1] == u'\n')
                end += 2;
            else if (end < n && isSpace(text[end]))
                ++end;
        } else {
            decoded = text[end].unicode();
            ++end;
        }
        if (urlLetter(decoded)) {
            out += text.mid(done, i - done);
            out += u'_';
            done = end;
        }
        // The whole escape is passed over, so the second of two backslashes is never taken as the
        // start of another escape.
        i = end - 1;
    }
    // A replacement sets `done` to at least 2, so 0 means that nothing was replaced.
    if (done == 0)
        return text.toString();
    out += text.mid(done);
    return out;
}

QString SvgTextScan::rewriteUrls(QStringView input)
{
    const QString unescaped = withoutEscapedUrlLetters(input);
    const QStringView text = unescaped;
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype at = text.indexOf(u"url(", i, Qt::CaseInsensitive);
        if (at < 0)
            break;
        out += text.mid(i, at - i);
        // A refused reference takes its whole url(...) with it: "url(x.png) red" becomes "none
        // red". A kept one is copied with its quotes and spaces.
        if (const auto body = urlBody(text, at + 4)) {
            if (keepReference(body->second))
                out += text.mid(at, body->first - at);
            else
                out += u"none";
            i = body->first;
        } else {
            // Only the opening is replaced, and the search resumes right after the parenthesis, so
            // a later "url(" in the unclosed text is still judged.
            out += u"none(";
            i = at + 4;
        }
    }
    out += text.mid(i);
    return out;
}

// Removes each import up to and including its ";", or to the end of the text without one. The
// keyword is sought in the output, so one that forms by a removal goes too: "@im@import x;port y;"
// leaves nothing. Run this before rewriteUrls: "u@import x;rl(" turns into "url(" here.
QString SvgTextScan::removeImports(QStringView text)
{
    static constexpr QStringView keyword = u"@import";
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        out += text[i];
        if (!endsWithKeyword(out, out.size(), keyword))
            continue;
        out.chop(keyword.size());
        while (i + 1 < n && text[i + 1] != u';')
            ++i;
        if (i + 1 < n)
            ++i; // the ";"
    }
    return out;
}

namespace {

constexpr QStringView kDashKeyword = u"stroke-dasharray";

// The first place from `from` on where the dash keyword starts, any case; n when none.
qsizetype findDashKeyword(QStringView text, qsizetype from)
{
    // Case-insensitive as Qt folds case: only "s", "S" and the long s (U+017F)
    // fold to the keyword's first letter, so the comparison starts only there.
    const qsizetype n = text.size();
    qsizetype at = from;
    for (; at < n; ++at) {
        const char16_t c = text[at].unicode();
        if (((c | 0x20) == u's' || c == 0x017F) && text.mid(at).startsWith(kDashKeyword, Qt::CaseInsensitive))
            break;
    }
    return at;
}

} // namespace

// The keyword alone is enough for true, even with no colon after it; only false is a definite
// answer.
bool SvgTextScan::mayHoldDashDeclaration(QStringView text)
{
    // Removal finds a declaration by its keyword, in any case; with none in the
    // text nothing is removed, so nothing can join into one either.
    return findDashKeyword(text, 0) < text.size();
}

// Each range runs from the keyword to just past the ";", while a closing "}" or quote stays
// outside. "stroke-dasharray: 5 3;fill:red" gives 0 to 22 with the list "5 3", a view into `text`.
std::vector<SvgDashDeclaration> SvgTextScan::dashDeclarations(QStringView text)
{
    static constexpr QStringView keyword = kDashKeyword;
    std::vector<SvgDashDeclaration> out;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (true) {
        const qsizetype at = findDashKeyword(text, i);
        if (at >= n)
            break;
        const qsizetype colon = skipSpace(text, at + keyword.size());
        if (colon >= n || text[colon] != u':') {
            i = at + 1;
            continue;
        }
        const qsizetype from = skipSpace(text, colon + 1);
        qsizetype end = from;
        while (end < n && text[end] != u';' && text[end] != u'}' && text[end] != u'"')
            ++end;
        const QStringView list = text.mid(from, end - from);
        if (end < n && text[end] == u';')
            ++end;
        out.push_back(SvgDashDeclaration{at, end, list});
        i = end;
    }
    return out;
}

// Works from each colon back over the output. "stroke-dashstroke-dasharray:1;array:2" becomes
// "stroke-dash array:2" with one removal; without the added space the rest would spell a new
// declaration.
std::pair<QString, int> SvgTextScan::removeDashDeclarations(QStringView text)
{
    static constexpr QStringView keyword = u"stroke-dasharray";
    QString out;
    out.reserve(text.size());
    int removed = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (text[i] == u':') {
            qsizetype end = out.size();
            while (end > 0 && isSpace(out[end - 1]))
                --end;
            if (endsWithKeyword(out, end, keyword)) {
                // Cuts the white space between keyword and colon as well, since `end` lies before
                // it.
                out.truncate(end - keyword.size());
                ++removed;
                // Stops before "}" or a quote so that the rule or attribute around the declaration
                // stays closed.
                while (i + 1 < n && text[i + 1] != u';' && text[i + 1] != u'}' && text[i + 1] != u'"')
                    ++i;
                if (i + 1 < n && text[i + 1] == u';')
                    ++i;
                // The text on either side must not join into a word: "u" and "rl(",
                // or "\\" and "75", would spell a reference cleaned earlier.
                auto boundary = [](QChar c) { return isSpace(c) || c == u';' || c == u'{' || c == u'}'; };
                if (!out.isEmpty() && i + 1 < n && !boundary(out.back()) && !boundary(text[i + 1]))
                    out += u' ';
                continue;
            }
        }
        out += text[i];
    }
    return {out, removed};
}

} // namespace pellavo::render
