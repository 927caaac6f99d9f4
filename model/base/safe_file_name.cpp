/*
 * Finds the last separator, filters what follows it unit by unit, and only then applies the length
 * limit, so dropped characters do not count towards it.
 */
#include "model/base/safe_file_name.h"

namespace pellavo::model {

namespace {

constexpr qsizetype kMaxFileNameUnits = 255;

bool isRemovedCharacter(char16_t c)
{
    return c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x200e || c == 0x200f
        || (c >= 0x2028 && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);
}

} // namespace

QString cutText(QStringView text, qsizetype limit)
{
    if (limit <= 0)
        return {};
    if (text.size() <= limit)
        return text.toString();
    qsizetype keep = limit;
    // keep is at least 1 here, so the index is valid. With limit 1 and a text that is one
    // surrogate pair, keep drops to 0 and the result is empty.
    if (QChar::isHighSurrogate(text[keep - 1].unicode()))
        --keep;
    return text.first(keep).toString();
}

QString safeFileName(QStringView fileName)
{
    qsizetype start = 0;
    for (qsizetype i = fileName.size(); i > 0; --i) {
        const char16_t c = fileName[i - 1].unicode();
        if (c == u'/' || c == u'\\') {
            // One past the separator, so a path ending in a separator gives an empty segment.
            start = i;
            break;
        }
    }
    const QStringView segment = fileName.sliced(start);

    QString out;
    out.reserve(segment.size());
    for (qsizetype i = 0; i < segment.size(); ++i) {
        const char16_t c = segment[i].unicode();
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 < segment.size() && QChar::isLowSurrogate(segment[i + 1].unicode())) {
                out.append(QChar(c));
                out.append(segment[++i]);
            }
            continue; // a high half without its low half
        }
        if (QChar::isLowSurrogate(c) || isRemovedCharacter(c))
            continue;
        out.append(QChar(c));
    }
    // Tested after the filtering, because two dots with a control character between them become
    // ".." only once it is removed.
    if (out == u"." || out == u"..")
        return {};
    return cutText(out, kMaxFileNameUnits);
}

} // namespace pellavo::model
