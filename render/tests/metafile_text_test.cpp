/*
 * Follows text from the font and text records of a metafile to the text elements of the SVG:
 * position, size, style, decoding and escaping. Helpers here lay out record parameters byte by
 * byte, a builder wraps them into a WMF or EMF, and toSvg converts the result; a font has to be
 * created and selected before the text record that uses it. The decoding functions are also called
 * directly and compared with written-out tables and with the converter of the C library. Most
 * whole-file tests compare complete text elements, so attribute order and number format count as
 * well.
 */
#include "render/tests/metafile_builder.h"
#include "render/vector/metafile_svg.h"
#include "render/vector/metafile_text.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <array>

#include <iconv.h>

namespace metafile_text_test {

using namespace pellavo::render;
using namespace pellavo::render::testing;

namespace {

// What a test may vary in a WMF font record; the defaults are an upright Arial of regular weight.
struct FontSpec {
    // A negative height is the font size itself; a positive one comes out smaller, as
    // FontSizeFollowsHeightAndScale shows.
    int height = -12;
    // In tenths of a degree, counter-clockwise: 900 stands the text upright.
    int escapement = 0;
    int weight = 400;
    bool italic = false, underline = false, strikeOut = false;
    int charSet = 0;
    QByteArray face = "Arial";
};

// The order is fixed by the record: five words with height, width, escapement, orientation and
// weight, then single bytes for the styles and the character set, four more bytes left at zero,
// and the face name with its closing zero.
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

// Parameters of a text record: the byte count, the text, then y before x.
QByteArray textOutParams(const QByteArray& text, int x, int y)
{
    QByteArray out = words16({int(text.size())}) + text;
    // Parameters are read as 16-bit words, so a text of odd length needs a filler byte or the
    // position after it would be read one byte off. The count in front does not include the
    // filler.
    if (text.size() % 2)
        out += char(0);
    return out + words16({y, x});
}

// A WMF in plain logical units (or scaled by a placeable header) with one font and some text records.
QString wmfText(const FontSpec& font, const QList<QPair<int, QByteArray>>& records, std::optional<PlaceableBox> box = {})
{
    WmfBuilder builder(box);
    // The font is the first object created and so has number 0, which the 0x012D record selects.
    // Records passed in follow it and use this font.
    builder.window(0, 0, 100, 100).record(0x02FB, wmfFontParams(font)).record(0x012D, {0});
    for (const auto& record : records)
        builder.record(record.first, record.second);
    // Throws if the records draw nothing visible, so a test without text must draw something else.
    return MetafileSvg::toSvg(builder.bytes());
}

// Relies on escaping: a '<' or '>' inside a value or the text would end the match too early.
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

// Without an alignment record the given point is the top of the text, while SVG places the
// baseline, which lies 0.9 of the font size lower: 20 + 0.9 * 12 = 30.8. The line break at the end
// of the text is dropped.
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
    // On the baseline y stays at 20; aligned to the bottom it moves up by 0.21 of the font size,
    // 20 - 2.52 = 17.48. In the turned case the offset of 10.8 from top to baseline turns with the
    // text, so it is added to x, and the rotation is about that moved point. With underline and
    // strikeout both set, only the underline is written.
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
        // The alignment has to come before the text it applies to. The blanks at the end of the
        // text are dropped, the one inside stays.
        const QString svg = wmfText(c.font, {{0x012E, words16({c.align})}, {0x0521, textOutParams("a b  ", 10, 20)}});
        EXPECT_EQ(textElements(svg), QStringList{QLatin1String(c.element)}) << c.name;
    }
}

TEST(MetafileText, FontSizeFollowsHeightAndScale)
{
    // Window units are halved here, so -20 gives 10 and -1 gives 0.5. A height of 20 gives 8.2
    // instead of 10, and height 0 gives 6, the same as -12 would.
    const struct {
        int height;
        const char* size;
    } cases[] = {{-20, "10"}, {20, "8.2"}, {0, "6"}, {-1, "0.5"}};
    for (const auto& c : cases) {
        FontSpec font;
        font.height = c.height;
        // The box is 50 wide for a window of 100, which makes the scale 0.5.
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
    // The face name Symbol selects the symbol encoding even under character set 0, while Wingdings
    // under set 2 keeps its byte values. Bytes a code page leaves unassigned, such as 0x98 in set
    // 204, keep their number too. Sets 128 and 136 use more than one byte for a character and give
    // no text at all. Some literals are split because a hexadecimal escape would swallow a
    // following letter such as A.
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

    // Units from 0xF000 up carry a symbol font's byte in their low half: 0xF061 is byte 0x61,
    // alpha. Under Symbol a plain 0x62 is read as a byte as well, but 0x4E2D does not fit in one
    // and stays. Under Arial all five units stay as they are.
    const QString units = QString(QChar(0xF061)) + QChar(0xF041) + QChar(0xF0B4) + QChar(0x0062) + QChar(0x4E2D);
    EXPECT_EQ(metafile::decodeUnits(units, fontOf(2, "Symbol")), QStringLiteral("αΑ×β中"));
    EXPECT_EQ(metafile::decodeUnits(units, fontOf(0, "Arial")), units);
}

TEST(MetafileText, SymbolFontBytesAreTheCharactersOfTheSymbolEncoding)
{
    // The Symbol font's encoding, row by row from 0x20; 0 where it names a piece
    // of a bracket, brace or integral in private use, or nothing. The sans-serif
    // registered, copyright and trademark signs are the plain ones.
    const struct {
        // The byte of the first column; column i stands for byte first + i.
        int first;
        std::array<char16_t, 16> codes;
    } rows[] = {
        {0x20, {0x0020, 0x0021, 0x2200, 0x0023, 0x2203, 0x0025, 0x0026, 0x220B, 0x0028, 0x0029, 0x2217, 0x002B, 0x002C, 0x2212, 0x002E, 0x002F}},
        {0x30, {0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F}},
        {0x40, {0x2245, 0x0391, 0x0392, 0x03A7, 0x0394, 0x0395, 0x03A6, 0x0393, 0x0397, 0x0399, 0x03D1, 0x039A, 0x039B, 0x039C, 0x039D, 0x039F}},
        {0x50, {0x03A0, 0x0398, 0x03A1, 0x03A3, 0x03A4, 0x03A5, 0x03C2, 0x03A9, 0x039E, 0x03A8, 0x0396, 0x005B, 0x2234, 0x005D, 0x22A5, 0x005F}},
        {0x60, {0xF8E5, 0x03B1, 0x03B2, 0x03C7, 0x03B4, 0x03B5, 0x03C6, 0x03B3, 0x03B7, 0x03B9, 0x03D5, 0x03BA, 0x03BB, 0x03BC, 0x03BD, 0x03BF}},
        {0x70, {0x03C0, 0x03B8, 0x03C1, 0x03C3, 0x03C4, 0x03C5, 0x03D6, 0x03C9, 0x03BE, 0x03C8, 0x03B6, 0x007B, 0x007C, 0x007D, 0x223C, 0}},
        {0xA0, {0, 0x03D2, 0x2032, 0x2264, 0x2044, 0x221E, 0x0192, 0x2663, 0x2666, 0x2665, 0x2660, 0x2194, 0x2190, 0x2191, 0x2192, 0x2193}},
        {0xB0, {0x00B0, 0x00B1, 0x2033, 0x2265, 0x00D7, 0x221D, 0x2202, 0x2022, 0x00F7, 0x2260, 0x2261, 0x2248, 0x2026, 0, 0, 0x21B5}},
        {0xC0, {0x2135, 0x2111, 0x211C, 0x2118, 0x2297, 0x2295, 0x2205, 0x2229, 0x222A, 0x2283, 0x2287, 0x2284, 0x2282, 0x2286, 0x2208, 0x2209}},
        {0xD0, {0x2220, 0x2207, 0x00AE, 0x00A9, 0x2122, 0x220F, 0x221A, 0x22C5, 0x00AC, 0x2227, 0x2228, 0x21D4, 0x21D0, 0x21D1, 0x21D2, 0x21D3}},
        {0xE0, {0x25CA, 0x2329, 0x00AE, 0x00A9, 0x2122, 0x2211, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {0xF0, {0, 0x232A, 0x222B, 0x2320, 0, 0x2321, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    pellavo::render::metafile::Font font;
    // The face name alone has to select the encoding; the character set is left as the font has it
    // by default.
    font.face = QStringLiteral("Symbol");
    for (const auto& row : rows)
        for (int i = 0; i < 16; ++i) {
            const char16_t code = row.codes[size_t(i)];
            // A zero entry is not checked at all, so what such a byte decodes to is left open
            // here.
            if (code == 0)
                continue;
            const char byte = char(row.first + i);
            // The view covers one char on the stack and not a string with a closing zero, so its
            // length must be given.
            EXPECT_EQ(metafile::decodeBytes(QByteArrayView(&byte, 1), font), QString(QChar(code)))
                << "byte 0x" << std::hex << row.first + i;
            // The same character must come out when the text is stored as 16-bit units with the
            // byte moved to 0xF000.
            EXPECT_EQ(metafile::decodeUnits(QString(QChar(0xF000 + row.first + i)), font), QString(QChar(code)))
                << "unit 0xF0" << std::hex << row.first + i;
        }
}

TEST(MetafileText, HighBytesFollowTheWindowsCodePages)
{
    // Every byte from 0x80 up, against the published code page tables; the bytes
    // those tables leave unassigned keep their own number. Latin bytes from 0xA0
    // are the same numbers in Unicode.
    const char16_t cyrillic[] =
        u"\u0402\u0403\u201A\u0453\u201E\u2026\u2020\u2021\u20AC\u2030\u0409\u2039\u040A\u040C\u040B\u040F"
        u"\u0452\u2018\u2019\u201C\u201D\u2022\u2013\u2014\u0098\u2122\u0459\u203A\u045A\u045C\u045B\u045F"
        u"\u00A0\u040E\u045E\u0408\u00A4\u0490\u00A6\u00A7\u0401\u00A9\u0404\u00AB\u00AC\u00AD\u00AE\u0407"
        u"\u00B0\u00B1\u0406\u0456\u0491\u00B5\u00B6\u00B7\u0451\u2116\u0454\u00BB\u0458\u0405\u0455\u0457"
        u"\u0410\u0411\u0412\u0413\u0414\u0415\u0416\u0417\u0418\u0419\u041A\u041B\u041C\u041D\u041E\u041F"
        u"\u0420\u0421\u0422\u0423\u0424\u0425\u0426\u0427\u0428\u0429\u042A\u042B\u042C\u042D\u042E\u042F"
        u"\u0430\u0431\u0432\u0433\u0434\u0435\u0436\u0437\u0438\u0439\u043A\u043B\u043C\u043D\u043E\u043F"
        u"\u0440\u0441\u0442\u0443\u0444\u0445\u0446\u0447\u0448\u0449\u044A\u044B\u044C\u044D\u044E\u044F";
    // Only the 32 bytes up to 0x9F differ from Unicode and are listed; the loop below adds the
    // other 96.
    const char16_t western[] =
        u"\u20AC\u0081\u201A\u0192\u201E\u2026\u2020\u2021\u02C6\u2030\u0160\u2039\u0152\u008D\u017D\u008F"
        u"\u0090\u2018\u2019\u201C\u201D\u2022\u2013\u2014\u02DC\u2122\u0161\u203A\u0153\u009D\u017E\u0178";
    QByteArray high;
    // The counter is an int because a signed char could not reach 0xFF and the loop would not end.
    for (int b = 0x80; b <= 0xFF; ++b)
        high += char(b);
    // Without a length the text is read up to its closing zero, which works because no entry of
    // the table is zero.
    QString latin = QString::fromUtf16(western);
    for (char16_t c = 0xA0; c <= 0xFF; ++c)
        latin += QChar(c);
    pellavo::render::metafile::Font font;
    font.face = QStringLiteral("Arial");
    const struct {
        int charSet;
        QString text;
    } cases[] = {{204, QString::fromUtf16(cyrillic)}, {0, latin}};
    for (const auto& c : cases) {
        font.charSet = c.charSet;
        const QString decoded = metafile::decodeBytes(high, font);
        // The loop below indexes 128 characters, so a shorter result has to stop the test first.
        ASSERT_EQ(decoded.size(), 128) << c.charSet;
        for (int i = 0; i < 128; ++i)
            EXPECT_EQ(decoded[i].unicode(), c.text[i].unicode()) << "charset " << c.charSet << " byte " << std::hex << 0x80 + i;
    }
}

// Each high byte of every code page a font's character set selects, against the C
// library's own converter for that code page: one wrong entry is a wrong letter or
// vowel point wherever a metafile draws text in that script. Bytes the converter
// rejects are those the code page leaves unassigned: they keep their own number.
TEST(MetafileText, EveryCodePageAgreesWithTheSystemsConverter)
{
    const struct {
        int charSet;
        const char* codePage;
    } cases[] = {{238, "CP1250"}, {204, "CP1251"}, {0, "CP1252"}, {161, "CP1253"}, {162, "CP1254"},
                 {177, "CP1255"}, {178, "CP1256"}, {186, "CP1257"}, {163, "CP1258"}, {222, "CP874"}};
    pellavo::render::metafile::Font font;
    font.face = QStringLiteral("Arial");
    for (const auto& c : cases) {
        // The target encoding comes first, then the source. Naming the byte order keeps a byte
        // order mark out of the output, and the units are then read directly as char16_t.
        const iconv_t converter = iconv_open("UTF-16LE", c.codePage);
        ASSERT_NE(converter, iconv_t(-1)) << c.codePage;
        font.charSet = c.charSet;
        int compared = 0;
        int unassigned = 0;
        for (int b = 0x80; b <= 0xFF; ++b) {
            char in = char(b);
            // Room for more than one unit, so that a longer result shows up in the count of bytes
            // left and not as an error for lack of space.
            char16_t out[4] = {};
            char* inAt = &in;
            size_t inLeft = 1;
            char* outAt = reinterpret_cast<char*>(out);
            size_t outLeft = sizeof out;
            // Puts the converter back into its initial state, so that nothing left over from the
            // previous byte reaches this one.
            iconv(converter, nullptr, nullptr, nullptr, nullptr);
            // The Hebrew and Vietnamese converters hold a letter back for the marks
            // that may follow it; the second call lets it out.
            const bool assigned = iconv(converter, &inAt, &inLeft, &outAt, &outLeft) != size_t(-1)
                && iconv(converter, nullptr, nullptr, &outAt, &outLeft) != size_t(-1);
            const QString decoded = metafile::decodeBytes(QByteArray(1, in), font);
            ASSERT_EQ(decoded.size(), 1) << c.codePage << " byte " << std::hex << b;
            if (!assigned) {
                ++unassigned;
                // The converter rejects this byte, so the decoder must return the byte's own
                // number.
                EXPECT_EQ(decoded[0].unicode(), char16_t(b)) << c.codePage << " unassigned byte " << std::hex << b;
                continue;
            }
            // A result other than exactly one unit is not compared. It is not counted either, so
            // the sum checked after the loop would then fall short of 128.
            if (outLeft != sizeof out - sizeof(char16_t))
                continue;
            ++compared;
            EXPECT_EQ(decoded[0].unicode(), out[0]) << c.codePage << " byte " << std::hex << b;
        }
        iconv_close(converter);
        // Guards against a converter that rejects nearly everything, which would let the loop pass
        // with hardly a letter compared.
        EXPECT_GT(compared, 90) << c.codePage << ": the converter assigned too few bytes to judge";
        EXPECT_EQ(compared + unassigned, 128) << c.codePage << ": bytes neither judged nor unassigned";
    }
}

TEST(MetafileText, WmfTextReadsTheCodePageOfItsFontsCharacterSet)
{
    // Letters each code page has and its neighbours place elsewhere, as a WMF
    // TEXTOUT under a font of that character set draws them.
    const struct {
        int charSet;
        QByteArray bytes;
        QString text;
    } cases[] = {
        {238, "\x8A\x9A\xA3\xB9\xEA\xE6\xF3", QStringLiteral("ŠšŁąęćó")},              // 1250
        {204, "\xCF\xF0\xE8", QStringLiteral("При")},                                  // 1251
        {0, "\x8A\xE9\xA3", QStringLiteral("Šé£")},                                     // 1252
        {1, "\x9F\xF0", QStringLiteral("Ÿð")},                                         // 1252
        {161, "\xC1\xE2\xE3\xF9\xA2", QStringLiteral("Αβγω\u0386")},                   // 1253
        {162, "\xD0\xDD\xDE\xF0\xFD\xFE", QStringLiteral("ĞİŞğış")},                   // 1254
        {177, "\xE0\xE1\xFA\xA4", QStringLiteral("אבת₪")},                              // 1255
        {178, "\xC7\xE1\xD3\x81", QStringLiteral("\u0627\u0644\u0633\u067E")},          // 1256
        {186, "\xC0\xE0\xD0\xF0\xDB", QStringLiteral("ĄąŠšŪ")},                        // 1257
        {163, "\xD0\xF0\xC3\xFE" "a\xD2", QStringLiteral("ĐđĂ₫a\u0309")},              // 1258
        {222, "\xA1\xC3\xD8\x80", QStringLiteral("กรุ€")},                              // 874
    };
    for (const auto& c : cases) {
        FontSpec font;
        font.charSet = c.charSet;
        const QStringList elements = textElements(wmfText(font, {{0x0521, textOutParams(c.bytes, 10, 20)}}));
        ASSERT_EQ(elements.size(), 1) << "charset " << c.charSet;
        // The '>' in front ties the comparison to the whole content of the element, so an extra
        // character before the letters fails as well.
        EXPECT_TRUE(elements[0].endsWith(QLatin1Char('>') + c.text + QLatin1String("</text>")))
            << "charset " << c.charSet << ": " << qPrintable(elements[0]);
    }
}

TEST(MetafileText, EmfAnsiTextDecodesItsBytesByTheFontsCharacterSet)
{
    // An EXTTEXTOUTA whose string ends the record, one byte a character.
    const auto svgOf = [](int charSet, const QByteArray& text) {
        EmfBuilder builder;
        // Object number 1, then height, width, two angles and weight as 32-bit values. The
        // character set is the fourth of the single bytes, as in a WMF font.
        QByteArray font = words32({1, -24, 0, 0, 0, 400}) + QByteArray(3, 0) + char(charSet) + QByteArray(4, 0);
        // Going through the literal includes its closing zero, which ends the face name.
        for (char16_t unit : u"Arial")
            put16(font, unit);
        // Record 82 creates the font and record 37 selects it by its number, 1.
        builder.record(82, font).record(37, {1});
        // The position is 7 9, followed by the number of characters and the offset of the text
        // from the start of the record: 8 bytes of type and size plus 17 fields of 4 bytes make
        // 76, so the text follows the fields directly. Adding a field would mean changing that
        // offset.
        builder.record(83, words32({0, 0, 0, 0, 1, 0, 0, 7, 9, text.size(), 76, 0, 0, 0, 0, 0, 0}) + text);
        return MetafileSvg::toSvg(builder.bytes());
    };
    const struct {
        int charSet;
        QByteArray bytes;
        QString text;
    } cases[] = {
        {204, "\xCF\xF0\xE8", QStringLiteral("При")},
        {0, "caf\xE9", QStringLiteral("café")},
        {0, "Ab", QStringLiteral("Ab")},
    };
    for (const auto& c : cases) {
        const QString svg = svgOf(c.charSet, c.bytes);
        const QStringList elements = textElements(svg);
        ASSERT_EQ(elements.size(), 1) << qPrintable(svg);
        EXPECT_TRUE(elements[0].endsWith(QLatin1Char('>') + c.text + QLatin1String("</text>"))) << qPrintable(elements[0]);
    }
}

TEST(MetafileText, DoubleByteTextDrawsOnlyItsOpaqueBox)
{
    FontSpec font;
    // This character set decodes to no text, so the box is what remains to be drawn.
    font.charSet = 128;
    // EXTTEXTOUT with the opaque option and a rectangle.
    const QByteArray params = words16({20, 10, 3, 0x0002, 1, 2, 30, 40}) + QByteArray("abc") + char(0);
    // The background colour is stored low word first, so 0x00FF and 0 make 0x000000FF, which is
    // red. It must be set before the text that fills its box with it.
    const QString svg = wmfText(font, {{0x0201, words16({0x00FF, 0})}, {0x0A32, params}});
    EXPECT_TRUE(textElements(svg).isEmpty());
    EXPECT_TRUE(svg.contains(QLatin1String(R"~(<path d="M1 2L30 2L30 40L1 40Z" fill="#ff0000" stroke="none"/>)~")));
}

TEST(MetafileText, UpdateCurrentPositionAdvancesByTheDistances)
{
    // Builds a text record whose own position is 0 0 and whose character distances follow the
    // text. They are words too, so an odd text is filled up before them.
    const auto ext = [](const QByteArray& text, std::initializer_list<int> distances) {
        QByteArray params = words16({0, 0, int(text.size()), 0}) + text;
        if (text.size() % 2)
            params += char(0);
        return params + words16(distances);
    };
    // The lowest bit of the alignment makes text start at the current position and move it on. The
    // move record puts that position at 5 50, y first, and the 0 0 in the text records is ignored.
    const QString svg = wmfText(FontSpec(), {{0x012E, words16({0x18 | 1})},
                                             {0x0214, words16({50, 5})},
                                             {0x0A32, ext("ab", {10, 20})},
                                             {0x0A32, ext("cd", {15, 25})}});
    const QStringList elements = textElements(svg);
    ASSERT_EQ(elements.size(), 2);
    EXPECT_TRUE(elements[0].startsWith(QLatin1String(R"~(<text x="5" y="50")~")));
    // The distances of the first text add up to 10 + 20, so the second starts at 5 + 30 = 35.
    EXPECT_TRUE(elements[1].startsWith(QLatin1String(R"~(<text x="35" y="50")~")));
}

TEST(MetafileText, EmfWideTextAndCharactersXmlDoesNotAllow)
{
    EmfBuilder builder;
    // The length is given because a byte array made from a plain literal would stop at the first
    // zero and come out empty.
    QByteArray font = words32({1, -24, 0, 0, 0, 400}) + QByteArray("\0\0\0\0", 4) + QByteArray(4, 0);
    // The control character in the face name is dropped, giving BadFace. The literal is split so
    // that the F is not taken as part of the escape.
    for (char16_t unit : u"Bad\x01" u"Face")
        put16(font, unit);
    builder.record(82, font).record(37, {1}).record(24, {0x00FF00});
    // Half a surrogate pair and 0xFFFF each become the replacement character, 0x0001 is dropped,
    // '<' is escaped, the complete pair stays one character, and the blank at the end goes.
    const char16_t units[] = {u'A', 0xD800, u'B', 0xFFFF, 0x0001, u'<', 0xD83D, 0xDE00, u' '};
    // The count is in 16-bit units, so the surrogate pair counts as two of the nine.
    QByteArray fields = words32({0, 0, 0, 0, 1, 0, 0, 7, 9, 9, 76, 0, 0, 0, 0, 0, 0});
    for (char16_t unit : units)
        put16(fields, unit);
    builder.record(84, fields);
    const QString svg = MetafileSvg::toSvg(builder.bytes());
    const QStringList elements = textElements(svg);
    ASSERT_EQ(elements.size(), 1) << qPrintable(svg);
    SCOPED_TRACE(elements[0].toStdString());
    // The point is the top of the text, so the baseline is at 9 + 0.9 * 24 = 30.6.
    EXPECT_EQ(elements[0], QStringLiteral(R"~(<text x="7" y="30.6" font-family="BadFace" font-size="24" fill="#00ff00" xml:space="preserve">A)~")
                               + QChar(0xFFFD) + QLatin1Char('B') + QChar(0xFFFD) + QLatin1String("&lt;")
                               + QString::fromUtf16(u"\U0001F600") + QLatin1String("</text>"));
}


// EMF text with the opaque option fills its rectangle with the background colour set
// before it, under the text; without the option there is no box.
TEST(MetafileText, EmfOpaqueTextFillsItsRectangleWithTheBackgroundColour)
{
    const auto svgOf = [](int options) {
        EmfBuilder builder;
        QByteArray font = words32({1, -24, 0, 0, 0, 400}) + QByteArray(8, 0);
        for (char16_t unit : u"Arial")
            put16(font, unit);
        builder.record(82, font).record(37, {1}).record(25, {0x0000FF}); // background red
        // The option comes after the text offset, then the rectangle as left, top, right and
        // bottom. The rectangle is there in both cases, so the option alone decides whether it is
        // filled.
        QByteArray fields = words32({0, 0, 0, 0, 1, 0, 0, 7, 9, 2, 76, options, 1, 2, 30, 20, 0});
        // This also writes the closing zero of the literal, which the count of 2 leaves out of the
        // text.
        for (char16_t unit : u"ab")
            put16(fields, unit);
        builder.record(84, fields);
        return MetafileSvg::toSvg(builder.bytes());
    };
    const QString opaque = svgOf(2);
    const qsizetype box = opaque.indexOf(QLatin1String(R"~(<path d="M1 2L30 2L30 20L1 20Z" fill="#ff0000" stroke="none"/>)~"));
    ASSERT_GE(box, 0) << qPrintable(opaque);
    // SVG paints in document order, so a box written after the text would cover it.
    EXPECT_GT(opaque.indexOf(QLatin1String("<text ")), box) << "the text under its box";
    const QString plain = svgOf(0);
    EXPECT_FALSE(plain.contains(QLatin1String("<path"))) << qPrintable(plain);
    EXPECT_EQ(textElements(plain).size(), 1);
}

} // namespace metafile_text_test
