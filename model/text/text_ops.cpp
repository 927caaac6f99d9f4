#include "model/text/text_ops.h"

#include <algorithm>

namespace pellavo::model {

namespace {

constexpr char16_t kLineBreak = 0x2028;
constexpr char16_t kParagraphSeparator = 0x2029;
constexpr char16_t kReplacement = 0xFFFD;

bool rewritten(char16_t c)
{
    return c == u'\r' || c == u'\v' || c == kParagraphSeparator || TextOps::isForbidden(c);
}

// Line-break forms unified and forbidden characters dropped.
QString withoutBreakFormsAndForbidden(const QString& text)
{
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c == u'\r') {
            out += u'\n';
            if (i + 1 < n && text.at(i + 1) == u'\n')
                ++i;
        } else if (c == u'\v' || c == kParagraphSeparator) {
            out += QChar(kLineBreak);
        } else if (!TextOps::isForbidden(c)) {
            out += QChar(c);
        }
    }
    return out;
}

// Replaces unpaired surrogates in place. Runs after the removals, so two halves
// that a removed character kept apart do pair up. Detaches only on a replacement.
void repairSurrogates(QString& text)
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
            ++i; // a well-formed pair
        } else if (c.isSurrogate()) {
            text[i] = QChar(kReplacement);
        }
    }
}

} // namespace

QString TextOps::clean(const QString& text)
{
    const bool needsRewrite
        = std::any_of(text.cbegin(), text.cend(), [](QChar c) { return rewritten(c.unicode()); });
    QString out = needsRewrite ? withoutBreakFormsAndForbidden(text) : text;
    repairSurrogates(out);
    return out;
}

} // namespace pellavo::model
