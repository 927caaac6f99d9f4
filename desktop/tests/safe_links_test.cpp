/*
 * Pins down how SafeLinks judges text a person types as a link. The first two tests take its
 * building blocks alone, the unsafe-character check and the scheme check; the others run
 * parseWebLink, which trims the text, adds a missing scheme and gives back the link or nothing.
 * Most cases sit on both sides of a boundary, so a rule moved by one character fails here.
 */
#include "desktop/shared/safe_links.h"

#include <gtest/gtest.h>

namespace pellavo::desktop {
namespace {

TEST(SafeLinks, UnsafeMatchesInvisibleAndSeparatingCharactersAnywhere)
{
    const char16_t unsafe[] = {u'\t', u'\n', u' ', 0x0000, 0x001F, 0x007F, 0x0085, 0x009F, 0x2028, 0x2029,
                               // format characters: RLO, LRI, zero-width space and joiner, BOM, soft hyphen
                               0x202E, 0x2066, 0x200B, 0x200D, 0xFEFF, 0x00AD};
    for (char16_t c : unsafe) {
        // Puts the character first, in the middle and last, so a check that looked only at the
        // ends or only inside would fail. QChar(0) makes a real one-character string here, not an
        // empty one.
        for (const QString& text : {QString(QChar(c)) + QStringLiteral("a.b"), QStringLiteral("a") + QChar(c) + QStringLiteral(".b"),
                                    QStringLiteral("a.b") + QChar(c)}) {
            EXPECT_TRUE(SafeLinks::isUnsafe(text)) << int(c);
        }
    }
    // Every printable character from U+0021 up, outside the two ranges and the separators.
    QString printable;
    for (char16_t c = 0x21; c < 0x7F; ++c)
        printable += QChar(c);
    // U+00A0 comes right after the control range that ends at U+009F, and U+2027 right before the
    // separator U+2028; both must pass.
    printable += QStringLiteral("\u00A0\u00E9\u4E2D\u2027\u202A");
    printable.chop(1); // U+202A is a format character; checked above through U+202E
    EXPECT_FALSE(SafeLinks::isUnsafe(printable));
    EXPECT_FALSE(SafeLinks::isUnsafe(QStringLiteral("https://例え.jp/パス")));
}

TEST(SafeLinks, SchemeNeedsALetterThenSchemeCharactersUpToTheColon)
{
    for (const char* text : {"mailto:x", "svn+ssh://h", "a:", "A.b-c+d:x", "https://a.b"})
        EXPECT_TRUE(SafeLinks::hasScheme(QString::fromLatin1(text))) << text;
    // In turn: no colon, a digit first, nothing before the colon, a space, an underscore, no colon
    // again, and empty text.
    for (const char* text : {"a.b/c", "1http://a", ":x", "ht tp://a", "a_b:c", "x@y.z", ""})
        EXPECT_FALSE(SafeLinks::hasScheme(QString::fromLatin1(text))) << text;
}

TEST(SafeLinks, CompletesAcceptsAndRefusesTypedLinks)
{
    struct Case {
        QString typed;
        std::optional<QString> stored;
    };
    const Case cases[] = {
        {QStringLiteral("a.b/c"), QStringLiteral("https://a.b/c")},
        {QStringLiteral("  a.b  "), QStringLiteral("https://a.b")},
        {QStringLiteral("x@y.z"), QStringLiteral("mailto:x@y.z")},
        {QStringLiteral("mailto:x@y.z?subject=Hi"), QStringLiteral("mailto:x@y.z?subject=Hi")},
        {QStringLiteral("HTTPS://A.B"), QStringLiteral("HTTPS://A.B")},
        {QStringLiteral("http://a.b:8080/p?q#f"), QStringLiteral("http://a.b:8080/p?q#f")},
        {QStringLiteral("x@y/z"), std::nullopt},             // https://x@y/z carries user information
        {QStringLiteral("https://user@a.b"), std::nullopt},
        {QStringLiteral("http://"), std::nullopt},
        {QStringLiteral("http:///path"), std::nullopt},
        {QStringLiteral("mailto:nobody"), std::nullopt},
        {QStringLiteral("javascript:alert(1)"), std::nullopt},
        {QStringLiteral("file:///etc/passwd"), std::nullopt},
        {QStringLiteral("ftp://a.b"), std::nullopt},
        {QStringLiteral("https://a.b/c d"), std::nullopt},
        {QStringLiteral("   "), std::nullopt},
        {QString(), std::nullopt},
    };
    for (const Case& c : cases) {
        const auto link = SafeLinks::parseWebLink(c.typed);
        if (c.stored) {
            ASSERT_TRUE(link) << c.typed.toStdString();
            EXPECT_EQ(link->url, *c.stored);
        } else {
            EXPECT_FALSE(link) << c.typed.toStdString();
        }
    }
}

TEST(SafeLinks, LengthCountsAfterTheAddedScheme)
{
    const QString host = QStringLiteral("a.b/");
    const QString withScheme = QStringLiteral("https://") + host + QString(SafeLinks::kMaxLength - 12, QLatin1Char('x'));
    ASSERT_EQ(withScheme.size(), 2000);
    EXPECT_TRUE(SafeLinks::parseWebLink(withScheme));
    EXPECT_FALSE(SafeLinks::parseWebLink(withScheme + QLatin1Char('x')));
    const QString bare = host + QString(SafeLinks::kMaxLength - host.size(), QLatin1Char('x'));
    ASSERT_EQ(bare.size(), 2000);
    EXPECT_FALSE(SafeLinks::parseWebLink(bare));
    EXPECT_TRUE(SafeLinks::parseWebLink(bare.left(1992)));
}

// An override inside the address would show "https://example.com/gpj.exe" as
// something else while the system opens the stored characters.
TEST(SafeLinks, RefusesARightToLeftOverrideInsideAnAddress)
{
    // The plain address is accepted, so the refusals below come from the hidden character. They
    // cover a typed scheme, a missing one and a mail address.
    EXPECT_TRUE(SafeLinks::parseWebLink(QStringLiteral("https://bank.example/login")));
    EXPECT_FALSE(SafeLinks::parseWebLink(QStringLiteral("https://bank.example/\u202Enigol")));
    EXPECT_FALSE(SafeLinks::parseWebLink(QStringLiteral("bank\u200B.example")));
    EXPECT_FALSE(SafeLinks::parseWebLink(QStringLiteral("x\u2066@y.z")));
}

} // namespace
} // namespace pellavo::desktop
