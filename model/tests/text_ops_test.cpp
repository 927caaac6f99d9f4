// Cleaning typed, pasted and imported text: line-break forms, forbidden characters
// and unpaired surrogates.
#include "model/text/text_ops.h"

#include <gtest/gtest.h>

namespace text_ops_test {

using namespace pellavo::model;

namespace {

// Builds a string from raw UTF-16 code units. Each unit is appended unchecked, so a case can hold
// U+0000 or half of a surrogate pair.
QString units(std::initializer_list<char16_t> codes)
{
    QString s;
    for (char16_t c : codes)
        s += QChar(c);
    return s;
}

} // namespace

TEST(TextOps, CleanTable)
{
    struct Row {
        const char* what;
        QString in;
        QString out;
    };
    // U+1F600 as its two surrogate halves, high then low.
    const QString emoji = units({0xD83D, 0xDE00});
    // The two adjacency rules look at different text. CR and LF merge only if they touch in the
    // input, so CR, 0x01, LF gives two breaks. Surrogates are matched after removal, so D83D,
    // 0x01, DE00 becomes one valid pair. Doing both in the same order would fail one of these
    // rows.
    const Row rows[] = {
        {"CRLF is one line feed", units({'a', '\r', '\n', 'b'}), units({'a', '\n', 'b'})},
        {"lone CR is a line feed", units({'a', '\r', 'b'}), units({'a', '\n', 'b'})},
        {"CR CR LF", units({'a', '\r', '\r', '\n', 'b'}), units({'a', '\n', '\n', 'b'})},
        {"LF CR stays two breaks", units({'a', '\n', '\r', 'b'}), units({'a', '\n', '\n', 'b'})},
        {"CR, removed char, LF: two breaks", units({'\r', 0x01, '\n'}), units({'\n', '\n'})},
        {"vertical tab is a line break", units({'a', '\v', 'b'}), units({'a', 0x2028, 'b'})},
        {"paragraph separator is a line break", units({'a', 0x2029, 'b'}), units({'a', 0x2028, 'b'})},
        {"bell and object replacement removed", units({0x07, 'x', 0xFFFC, 'y', 0xFFFC}), units({'x', 'y'})},
        {"every forbidden code removed",
         units({0x00, 0x01, 0x08, 0x0C, 0x0E, 0x15, 0x1F, 0xFFFE, 0xFFFF, 'z'}), units({'z'})},
        {"tab, line feed, line break stay", units({'a', '\t', 'b', '\n', 'c', 0x2028, 'd'}),
         units({'a', '\t', 'b', '\n', 'c', 0x2028, 'd'})},
        {"DEL and C1 controls stay", units({0x7F, 0x80, 0x9F}), units({0x7F, 0x80, 0x9F})},
        {"lone high surrogate", units({'a', 0xD800}), units({'a', 0xFFFD})},
        {"lone high surrogate before text", units({0xD800, 'b'}), units({0xFFFD, 'b'})},
        {"lone low surrogate", units({'x', 0xDC00}), units({'x', 0xFFFD})},
        {"reversed halves", units({0xDC00, 0xD800}), units({0xFFFD, 0xFFFD})},
        {"two highs then a low", units({0xD800, 0xD83D, 0xDE00}), units({0xFFFD, 0xD83D, 0xDE00})},
        {"pair stays", QStringLiteral("a") + emoji + QStringLiteral("b"),
         QStringLiteral("a") + emoji + QStringLiteral("b")},
        {"halves parted by a removed char pair up", units({0xD83D, 0x01, 0xDE00}), emoji},
        {"empty", QString(), QString()},
    };
    for (const auto& r : rows)
        EXPECT_EQ(TextOps::clean(r.in), r.out) << r.what;
}

TEST(TextOps, CleanTextIsHandedBackWithoutCopying)
{
    const QString text = QStringLiteral("Hello\tworld\nsecond line") + QChar(0x2028) + QStringLiteral("more");
    const QString out = TextOps::clean(text);
    EXPECT_EQ(out, text);
    // QString shares its buffer between copies, and constData doesn't detach, so equal pointers
    // prove that no new string was built. The sample holds a tab, a line feed and U+2028 to show
    // that none of them forces a copy.
    EXPECT_EQ(out.constData(), text.constData());
}

TEST(TextOps, CleaningIsIdempotent)
{
    const QString dirty = units({'a', '\r', '\n', 0xD800, '\r', 0x2029, 0x0B, 0xFFFC, 0xDC00, 'b'});
    const QString once = TextOps::clean(dirty);
    // Traced: CR LF gives one line feed, D800 has no low half after it and becomes U+FFFD, the
    // second CR gives a line feed, U+2029 and 0x0B each give U+2028, U+FFFC goes, and DC00 becomes
    // U+FFFD. Ten units shrink to eight.
    EXPECT_EQ(once, units({'a', '\n', 0xFFFD, '\n', 0x2028, 0x2028, 0xFFFD, 'b'}));
    EXPECT_EQ(TextOps::clean(once), once);
}

} // namespace text_ops_test
