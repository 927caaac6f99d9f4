/*
 * Filters field text one UTF-16 unit at a time and then passes the result to repairSurrogates, the
 * last step of both cleaning functions. The small tests at the top judge a single unit without its
 * neighbours, so pairing is left to that final pass.
 */
#include "core/documents/field_text.h"

namespace pellavo::core::FieldText {

namespace {

bool forbidden(char16_t c)
{
    return c <= 0x08 || c == 0x0B || c == 0x0C || (c >= 0x0E && c <= 0x1F) || c == 0xFFFE || c == 0xFFFF;
}

bool isHigh(char16_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

bool isLow(char16_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

} // namespace

QString clean(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        // 0x0B also counts as forbidden, so this test has to come first: otherwise a vertical tab
        // would vanish and join two words.
        if (c == u'\r' || c == u'\n' || c == u'\t' || c == 0x0B || c == 0x85 || c == 0x2028 || c == 0x2029)
            out.append(QLatin1Char(' '));
        else if (!forbidden(c))
            out.append(ch);
    }
    // Repair runs last because dropping a forbidden unit can bring two halves together: 0xD83D
    // 0x01 0xDE00 becomes a valid pair and is kept.
    return repairSurrogates(out);
}

QString cleanMultiline(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            out.append(QLatin1Char('\n'));
            ++i;
        } else if (c == u'\r' || c == 0x0B || c == 0x85 || c == 0x2028 || c == 0x2029) {
            out.append(QLatin1Char('\n'));
        } else if (c == u'\n' || c == u'\t' || !forbidden(c)) {
            out.append(text[i]);
        }
    }
    return repairSurrogates(out);
}

QString repairSurrogates(const QString& text)
{
    QString out;
    bool changed = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        bool lone = false;
        if (isHigh(c)) {
            if (i + 1 < text.size() && isLow(text[i + 1].unicode())) {
                if (changed)
                    out.append(text.mid(i, 2));
                ++i;
                continue;
            }
            lone = true;
        } else if (isLow(c)) {
            lone = true;
        }
        // Copying starts at the first lone surrogate. For A, 0xD800, B the copy begins as A at
        // index 1 and ends as A, U+FFFD, B.
        if (lone && !changed) {
            out = text.left(i);
            changed = true;
        }
        if (changed)
            out.append(lone ? QChar(0xFFFD) : text[i]);
    }
    return changed ? out : text;
}

} // namespace pellavo::core::FieldText
