#include "render/tests/metafile_builder.h"
#include "render/vector/metafile_svg.h"
#include "render/vector/metafile_text.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace metafile_text_test {

using namespace pellavo::render;
using namespace pellavo::render::testing;

namespace {

struct FontSpec {
    int height = -12;
    int escapement = 0;
    int weight = 400;
    bool italic = false, underline = false, strikeOut = false;
    int charSet = 0;
    QByteArray face = "Arial";
};

QByteArray wmfFontParams(const FontSpec& f)
{
    QByteArray out = words16({f.height, 0, f.escapement, 0, f.weight});
    out += char(f.italic);
    out += char(f.underline);
    out += char(f.strikeOut);
    out += char(f.charSet);
    out += QByteArray(4, 0);
    out += f.face;
    out += char(0);
    return out;
}

QByteArray textOutParams(const QByteArray& text, int x, int y)
{
    QByteArray out = words16({int(text.size())}) + text;
    if (text.size() % 2)
        out += char(0);
    return out + words16({y, x});
}

// A WMF in plain logical units (or scaled by a placeable header) with one font and some text records.
QString wmfText(const FontSpec& font, const QList<QPair<int, QByteArray>>& records, std::optional<PlaceableBox> box = {})
{
    WmfBuilder builder(box);
    builder.window(0, 0, 100, 100).record(0x02FB, wmfFontParams(font)).record(0x012D, {0});
    for (const auto& record : records)
        builder.record(record.first, record.second);
    return MetafileSvg::toSvg(builder.bytes());
}

QStringList textElements(const QString& svg)
{
    QStringList out;
    static const QRegularExpression pattern(QStringLiteral("<text [^>]*>[^<]*</text>"));
    auto matches = pattern.globalMatch(svg);
    while (matches.hasNext())
        out << matches.next().captured(0);
    return out;
}

} // namespace

TEST(MetafileText, TextOutWithTheDefaultFont)
{
    const QString svg = wmfText(FontSpec(), {{0x0521, textOutParams("Hi\r\n", 10, 20)}});
    EXPECT_EQ(textElements(svg),
              QStringList{QStringLiteral(
                  R"~(<text x="10" y="30.8" font-family="Arial" font-size="12" fill="#000000" xml:space="preserve">Hi</text>)~")});
}

TEST(MetafileText, AlignmentFontAndDecorations)
{
    FontSpec decorated;
    decorated.weight = 700;
    decorated.italic = true;
    decorated.underline = true;
    decorated.strikeOut = true;
    decorated.face = "Times & \"Co\"";
    FontSpec turned;
    turned.escapement = 900;
    const struct {
        const char* name;
        FontSpec font;
        int align;
        const char* element;
    } cases[] = {
        {"baseline centre", FontSpec(), 0x18 | 6,
         R"~(<text x="10" y="20" font-family="Arial" font-size="12" fill="#000000" text-anchor="middle" xml:space="preserve">a b</text>)~"},
        {"bottom right", FontSpec(), 0x08 | 2,
         R"~(<text x="10" y="17.48" font-family="Arial" font-size="12" fill="#000000" text-anchor="end" xml:space="preserve">a b</text>)~"},
        {"decorated", decorated, 0x18,
         R"~(<text x="10" y="20" font-family="Times &amp; &quot;Co&quot;" font-size="12" fill="#000000" font-weight="bold" font-style="italic" text-decoration="underline" xml:space="preserve">a b</text>)~"},
        {"turned", turned, 0,
         R"~(<text x="20.8" y="20" font-family="Arial" font-size="12" fill="#000000" transform="rotate(-90 20.8 20)" xml:space="preserve">a b</text>)~"},
    };
    for (const auto& c : cases) {
        const QString svg = wmfText(c.font, {{0x012E, words16({c.align})}, {0x0521, textOutParams("a b  ", 10, 20)}});
        EXPECT_EQ(textElements(svg), QStringList{QLatin1String(c.element)}) << c.name;
    }
}

TEST(MetafileText, FontSizeFollowsHeightAndScale)
{
    const struct {
        int height;
        const char* size;
    } cases[] = {{-20, "10"}, {20, "8.2"}, {0, "6"}, {-1, "0.5"}};
    for (const auto& c : cases) {
        FontSpec font;
        font.height = c.height;
        const QString svg = wmfText(font, {{0x0521, textOutParams("x", 0, 0)}}, PlaceableBox{0, 0, 50, 50, 96});
        EXPECT_TRUE(svg.contains(QLatin1String("font-size=\"") + QLatin1String(c.size) + QLatin1Char('"')))
            << c.height << qPrintable(svg);
    }
}

TEST(MetafileText, DecodingByCharacterSet)
{
    const auto fontOf = [](int charSet, const char* face) {
        pellavo::render::metafile::Font font;
        font.charSet = charSet;
        font.face = QLatin1String(face);
        return font;
    };
    const struct {
        int charSet;
        const char* face;
        QByteArray bytes;
        QString text;
    } cases[] = {
        {2, "Symbol", "abg", QStringLiteral("αβγ")},
        {0, "Symbol", "\xB4" "A\x22" "~", QStringLiteral("×Α∀∼")},
        {2, "Wingdings", "\xFF" "1", QStringLiteral("\u00FF1")},
        {204, "Arial", "\xC0\xFF\x80\x98" "a", QStringLiteral("АяЂ\u0098a")},
        {0, "Arial", "\x80\x81\x9F\xE9" "a", QStringLiteral("€\u0081Ÿéa")},
        {238, "Arial", "\x80", QStringLiteral("€")},
        {128, "MS Gothic", "abc", QString()},
        {136, "Arial", "abc", QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(metafile::decodeBytes(c.bytes, fontOf(c.charSet, c.face)), c.text) << c.charSet << c.face;

    const QString units = QString(QChar(0xF061)) + QChar(0xF041) + QChar(0xF0B4) + QChar(0x0062) + QChar(0x4E2D);
    EXPECT_EQ(metafile::decodeUnits(units, fontOf(2, "Symbol")), QStringLiteral("αΑ×β中"));
    EXPECT_EQ(metafile::decodeUnits(units, fontOf(0, "Arial")), units);
}

TEST(MetafileText, DoubleByteTextDrawsOnlyItsOpaqueBox)
{
    FontSpec font;
    font.charSet = 128;
    // EXTTEXTOUT with the opaque option and a rectangle.
    const QByteArray params = words16({20, 10, 3, 0x0002, 1, 2, 30, 40}) + QByteArray("abc") + char(0);
    const QString svg = wmfText(font, {{0x0201, words16({0x00FF, 0})}, {0x0A32, params}});
    EXPECT_TRUE(textElements(svg).isEmpty());
    EXPECT_TRUE(svg.contains(QLatin1String(R"~(<path d="M1 2L30 2L30 40L1 40Z" fill="#ff0000" stroke="none"/>)~")));
}

TEST(MetafileText, UpdateCurrentPositionAdvancesByTheDistances)
{
    const auto ext = [](const QByteArray& text, std::initializer_list<int> distances) {
        QByteArray params = words16({0, 0, int(text.size()), 0}) + text;
        if (text.size() % 2)
            params += char(0);
        return params + words16(distances);
    };
    const QString svg = wmfText(FontSpec(), {{0x012E, words16({0x18 | 1})},
                                             {0x0214, words16({50, 5})},
                                             {0x0A32, ext("ab", {10, 20})},
                                             {0x0A32, ext("cd", {15, 25})}});
    const QStringList elements = textElements(svg);
    ASSERT_EQ(elements.size(), 2);
    EXPECT_TRUE(elements[0].startsWith(QLatin1String(R"~(<text x="5" y="50")~")));
    EXPECT_TRUE(elements[1].startsWith(QLatin1String(R"~(<text x="35" y="50")~")));
}

TEST(MetafileText, EmfWideTextAndCharactersXmlDoesNotAllow)
{
    EmfBuilder builder;
    QByteArray font = words32({1, -24, 0, 0, 0, 400}) + QByteArray("\0\0\0\0", 4) + QByteArray(4, 0);
    for (char16_t unit : u"Bad\x01" u"Face")
        put16(font, unit);
    builder.record(82, font).record(37, {1}).record(24, {0x00FF00});
    const char16_t units[] = {u'A', 0xD800, u'B', 0xFFFF, 0x0001, u'<', 0xD83D, 0xDE00, u' '};
    QByteArray fields = words32({0, 0, 0, 0, 1, 0, 0, 7, 9, 9, 76, 0, 0, 0, 0, 0, 0});
    for (char16_t unit : units)
        put16(fields, unit);
    builder.record(84, fields);
    const QString svg = MetafileSvg::toSvg(builder.bytes());
    const QStringList elements = textElements(svg);
    ASSERT_EQ(elements.size(), 1) << qPrintable(svg);
    SCOPED_TRACE(elements[0].toStdString());
    EXPECT_EQ(elements[0], QStringLiteral(R"~(<text x="7" y="30.6" font-family="BadFace" font-size="24" fill="#00ff00" xml:space="preserve">A)~")
                               + QChar(0xFFFD) + QLatin1Char('B') + QChar(0xFFFD) + QLatin1String("&lt;")
                               + QString::fromUtf16(u"\U0001F600") + QLatin1String("</text>"));
}

} // namespace metafile_text_test
