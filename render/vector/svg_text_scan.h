// Scanners for the small text forms inside SVG attributes and style sheets:
// numbers, lengths, url() references, @import rules and dash declarations.
//
// Each is a hand-written matcher with linear cost, so that no input text, however
// long or pathological, makes cleaning slow. "White space" is every character
// QChar::isSpace accepts; digits and letters are ASCII; keywords match without
// regard to ASCII case where marked.
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <utility>
#include <vector>

namespace pellavo::render {

struct SvgNumberMatch {
    qsizetype end = 0; // one past the number's last character
    double value = 0;  // may be infinite when the digits overflow
};

struct SvgLength {
    double number = 0;
    QStringView unit; // empty when none
};

struct SvgDashDeclaration {
    qsizetype begin = 0;
    qsizetype end = 0;
    QStringView list; // the dash list after the colon
};

struct SvgTextScan {
    // The longest number at `pos`: optional sign ("-" only when `allowMinus`), digits
    // with an optional point and digits, or a point and digits, then an optional
    // exponent. None when no number starts there.
    [[nodiscard]] static std::optional<SvgNumberMatch> numberAt(QStringView text, qsizetype pos, bool allowMinus = true);
    // Every number in the text, searched from left to right.
    [[nodiscard]] static std::vector<double> numbers(QStringView text);

    // The whole text as one length: white space, a number, white space, one of
    // `units` (or none), white space.
    [[nodiscard]] static std::optional<SvgLength> length(QStringView text, bool allowMinus, const QStringList& units);

    // Keeps a reference when, trimmed, it is a fragment ("#...") or a PNG, JPEG, GIF
    // or WebP picture as a base64 data address.
    [[nodiscard]] static bool keepReference(QStringView reference);
    // Each url(...) whose reference is not kept becomes "none". A "url(" that does
    // not close as a url() reference reads (a quoted ")" for one) becomes "none(",
    // so that no reference can slip past in a form this scanner does not read.
    // Escapes that spell "url" in a way the scanners cannot see (CSS reads "\\75 rl("
    // as "url(") are replaced by "_" first.
    [[nodiscard]] static QString rewriteUrls(QStringView text);
    // Every CSS escape whose character is a letter of "url", in either case,
    // replaced by "_".
    [[nodiscard]] static QString withoutEscapedUrlLetters(QStringView text);
    // Removes every @import rule (to the next ";" or the end). The removal goes on
    // over what the removals join, so no rule can be assembled from pieces.
    [[nodiscard]] static QString removeImports(QStringView text);

    // "stroke-dasharray : list ;" declarations (any ASCII case), left to right;
    // `list` stops at ";", "}" or a double quote.
    [[nodiscard]] static std::vector<SvgDashDeclaration> dashDeclarations(QStringView text);
    // False when the text cannot hold a dash declaration: removing them would
    // change nothing. Cheaper than the removal, which copies the text.
    [[nodiscard]] static bool mayHoldDashDeclaration(QStringView text);
    // The text without its dash declarations, with their count. As for @import, a
    // declaration that the removals join together is removed too; and where the
    // text on both sides of a removal would join into one word, a space keeps
    // them apart.
    [[nodiscard]] static std::pair<QString, int> removeDashDeclarations(QStringView text);

    // Calls `visit(name, arguments)` for every "name(arguments)" of ASCII letters.
    template <typename Visit>
    static void functions(QStringView text, Visit&& visit);

    [[nodiscard]] static bool isSpace(QChar c) { return c.isSpace(); }
    [[nodiscard]] static qsizetype skipSpace(QStringView text, qsizetype pos);
};

template <typename Visit>
void SvgTextScan::functions(QStringView text, Visit&& visit)
{
    auto letter = [](QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); };
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        if (!letter(text[i])) {
            ++i;
            continue;
        }
        const qsizetype nameStart = i;
        while (i < n && letter(text[i]))
            ++i;
        const qsizetype nameEnd = i;
        const qsizetype open = skipSpace(text, i);
        if (open >= n || text[open] != u'(')
            continue;
        const qsizetype close = text.indexOf(u')', open + 1);
        if (close < 0)
            return; // nothing later can close either
        visit(text.mid(nameStart, nameEnd - nameStart), text.mid(open + 1, close - open - 1));
        i = close + 1;
    }
}

} // namespace pellavo::render
