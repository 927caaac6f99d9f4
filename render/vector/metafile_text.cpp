/*
 * Decodes the text and fonts of metafile records and writes text as SVG elements. The font readers
 * build a Font from a record, and decodeBytes and decodeUnits turn characters into Unicode
 * depending on that font, with tables for symbol fonts and two code pages. Player::textOut then
 * takes the decoded text, fills the background, updates the current position and places the text
 * with its size, rotation and alignment. The font in the state must be selected before textOut,
 * which reads it there.
 */
#include "render/vector/metafile_text.h"

#include <array>
#include <cmath>
#include <numbers>
#include <string_view>

// Literals with their length known where they are written: no scan at run time.
using namespace std::string_view_literals;

namespace pellavo::render::metafile {

namespace {

// Indexed by letter, counted from A here and from a in the next table; C, at index 2, gives Χ.
constexpr char16_t symbolCapitals[] = u"ΑΒΧΔΕΦΓΗΙϑΚΛΜΝΟΠΘΡΣΤΥςΩΞΨΖ";
constexpr char16_t symbolSmall[] = u"αβχδεφγηιϕκλμνοπθρστυϖωξψζ";

struct SymbolEntry {
    uint8_t byte;
    char16_t code;
};

// Symbol font bytes other than letters; a byte not listed keeps its own number.
constexpr SymbolEntry symbolTable[] = {
    {0x22, 0x2200}, {0x24, 0x2203}, {0x27, 0x220B}, {0x2A, 0x2217}, {0x2D, 0x2212}, {0x40, 0x2245},
    {0x5C, 0x2234}, {0x5E, 0x22A5}, {0x60, 0xF8E5}, {0x7E, 0x223C}, {0xA1, 0x03D2}, {0xA2, 0x2032},
    {0xA3, 0x2264}, {0xA4, 0x2044}, {0xA5, 0x221E}, {0xA6, 0x0192}, {0xA7, 0x2663}, {0xA8, 0x2666},
    {0xA9, 0x2665}, {0xAA, 0x2660}, {0xAB, 0x2194}, {0xAC, 0x2190}, {0xAD, 0x2191}, {0xAE, 0x2192},
    {0xAF, 0x2193}, {0xB0, 0x00B0}, {0xB1, 0x00B1}, {0xB2, 0x2033}, {0xB3, 0x2265}, {0xB4, 0x00D7},
    {0xB5, 0x221D}, {0xB6, 0x2202}, {0xB7, 0x2022}, {0xB8, 0x00F7}, {0xB9, 0x2260}, {0xBA, 0x2261},
    {0xBB, 0x2248}, {0xBC, 0x2026}, {0xC0, 0x2135}, {0xC1, 0x2111}, {0xC2, 0x211C}, {0xC3, 0x2118},
    {0xC4, 0x2297}, {0xC5, 0x2295}, {0xC6, 0x2205}, {0xC7, 0x2229}, {0xC8, 0x222A}, {0xC9, 0x2283},
    {0xCA, 0x2287}, {0xCB, 0x2284}, {0xCC, 0x2282}, {0xCD, 0x2286}, {0xCE, 0x2208}, {0xCF, 0x2209},
    {0xD0, 0x2220}, {0xD1, 0x2207}, {0xD2, 0x00AE}, {0xD3, 0x00A9}, {0xD4, 0x2122}, {0xD5, 0x220F},
    {0xD6, 0x221A}, {0xD7, 0x22C5}, {0xD8, 0x00AC}, {0xD9, 0x2227}, {0xDA, 0x2228}, {0xDB, 0x21D4},
    {0xDC, 0x21D0}, {0xDD, 0x21D1}, {0xDE, 0x21D2}, {0xDF, 0x21D3}, {0xE0, 0x25CA}, {0xE1, 0x2329},
    {0xE2, 0x00AE}, {0xE3, 0x00A9}, {0xE4, 0x2122}, {0xE5, 0x2211}, {0xF1, 0x232A}, {0xF2, 0x222B},
};

// 0x80 to 0x9F; unassigned bytes keep their own number.
constexpr char16_t cp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// 0x80 to 0xBF.
constexpr char16_t cp1251High[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0098, 0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457};

char16_t symbolOfByte(uint32_t value)
{
    if (value >= 'A' && value <= 'Z')
        return symbolCapitals[value - 'A'];
    if (value >= 'a' && value <= 'z')
        return symbolSmall[value - 'a'];
    // Digits, for instance, are not in the table and come out as themselves.
    for (const SymbolEntry& entry : symbolTable) {
        if (entry.byte == value)
            return entry.code;
    }
    return char16_t(value);
}

bool isDoubleByteCharSet(int charSet)
{
    return charSet == 128 || charSet == 129 || charSet == 130 || charSet == 134 || charSet == 136;
}

// XML allows no lone surrogates and neither U+FFFE nor U+FFFF; such units become
// U+FFFD. Control characters are dropped (text output drops them anyway).
QString xmlSafe(const QString& text)
{
    // Almost always nothing to change: the text itself is the answer.
    const qsizetype n = text.size();
    // QChar is a single 16-bit unit, so its data can be read as char16_t.
    const char16_t* units = reinterpret_cast<const char16_t*>(text.constData());
    qsizetype ok = 0;
    // Stops at the first unit that might need a change. Units above the surrogates stop it as
    // well, but the loop below copies the harmless ones unchanged.
    while (ok < n && units[ok] >= 0x20 && units[ok] < 0xD800)
        ++ok;
    if (ok == n)
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // Tabs and line breaks go too.
        if (c < 0x20)
            continue;
        // A proper pair is kept whole, and the extra step of i keeps its second half from being
        // taken for a lone surrogate.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
            out += text[i];
            out += text[i + 1];
            ++i;
        } else if (QChar::isSurrogate(c) || c == 0xFFFE || c == 0xFFFF) {
            out += QChar(0xFFFD);
        } else {
            out += QChar(c);
        }
    }
    return out;
}

bool isTrailingSpace(QChar c)
{
    // U+FEFF has no width but is not a space to Qt, so it is tested separately.
    return c.isSpace() || c.unicode() == 0xFEFF;
}

} // namespace

bool isSymbolFont(const Font& font)
{
    if (font.charSet == 2)
        return true;
    // The face name in lower case is "symbol"; checked per unit, without a lowered copy.
    static constexpr char16_t symbolName[] = u"symbol";
    // The length is checked first, so the loop cannot read past the name.
    if (font.face.size() != 6)
        return false;
    for (qsizetype i = 0; i < 6; ++i) {
        if (font.face[i].toLower().unicode() != symbolName[i])
            return false;
    }
    return true;
}

QString decodeBytes(QByteArrayView bytes, const Font& font)
{
    // These character sets are not decoded; the result is empty, and textOut writes no text
    // element for it.
    if (isDoubleByteCharSet(font.charSet))
        return {};
    QString out;
    out.reserve(bytes.size());
    // Asked once per string, not per byte.
    const bool symbol = isSymbolFont(font);
    for (const char ch : bytes) {
        // The symbol case comes first because it remaps plain letters as well. Character set 204
        // places the bytes from 0xC0 in one run, so 0xE0 becomes U+0430; otherwise bytes from 0xA0
        // keep their number, so 0xE9 becomes U+00E9.
        const auto byte = uint8_t(ch);
        if (symbol)
            out += QChar(symbolOfByte(byte));
        else if (byte < 0x80)
            out += QChar(byte);
        else if (font.charSet == 204)
            out += QChar(byte >= 0xC0 ? char16_t(0x0410 + (byte - 0xC0)) : cp1251High[byte - 0x80]);
        else
            out += QChar(byte < 0xA0 ? cp1252High[byte - 0x80] : char16_t(byte));
    }
    return out;
}

QString decodeUnits(const QString& units, const Font& font)
{
    if (!isSymbolFont(font))
        return units;
    QString out;
    out.reserve(units.size());
    for (const QChar c : units) {
        // Symbol characters may come shifted up by 0xF000: 0xF061 is the byte 0x61, a, and gives
        // α. Units below 256 are taken as bytes directly, and anything else stays as it is.
        const char16_t unit = c.unicode();
        if (unit >= 0xF041 && unit <= 0xF05A)
            out += QChar(symbolCapitals[unit - 0xF041]);
        else if ((unit >= 0xF020 && unit <= 0xF040) || (unit >= 0xF05B && unit <= 0xF0FF))
            out += QChar(symbolOfByte(unit - 0xF000));
        else if (unit < 256)
            out += QChar(symbolOfByte(unit));
        else
            out += c;
    }
    return out;
}

Font wmfFont(const LeReader& record)
{
    Font font;
    // Fixed fields are required: a record too short for one throws RecordFault. The face name may
    // be cut short.
    font.height = record.s16(6);
    font.escapement = record.s16(10);
    font.weight = record.s16(14);
    font.italic = record.u8(16) != 0;
    font.underline = record.u8(17) != 0;
    font.strikeOut = record.u8(18) != 0;
    font.charSet = record.u8(19);
    QString face;
    // Ends after 32 bytes, at a zero byte or at the end of the record, whichever comes first.
    for (qsizetype i = 0; i < 32 && record.holds(24 + i, 1); ++i) {
        const uint8_t byte = record.u8(24 + i);
        if (byte == 0)
            break;
        // Each byte becomes the character of the same number, whatever the character set.
        face += QChar(byte);
    }
    font.face = xmlSafe(face);
    return font;
}

Font emfFont(const LeReader& record, const LeReader& fromRecordToEnd)
{
    Font font;
    font.height = record.s32(12);
    font.escapement = record.s32(20);
    font.weight = record.s32(28);
    font.italic = record.u8(32) != 0;
    font.underline = record.u8(33) != 0;
    font.strikeOut = record.u8(34) != 0;
    font.charSet = record.u8(35);
    QString face;
    // The name is read through the second reader with offsets from the record's start, so both
    // readers must begin at the same place. It ends after 32 units, at a zero or where that reader
    // ends.
    for (qsizetype i = 0; i < 32 && fromRecordToEnd.holds(40 + 2 * i, 2); ++i) {
        const uint16_t unit = fromRecordToEnd.u16(40 + 2 * i);
        if (unit == 0)
            break;
        face += QChar(unit);
    }
    font.face = xmlSafe(face);
    return font;
}

void Player::textOut(QString text, double x, double y, std::optional<double> advance, std::optional<RectF> opaque)
{
    // Written before the text so that it lies underneath, and even when no text remains to be
    // drawn.
    if (opaque) {
        const QString path = rectanglePath(opaque->left, opaque->top, opaque->right, opaque->bottom);
        if (QString* element = m_doc.beginElement(m_state.clips)) {
            TextChunk(*element).put(u"<path d=\""sv).put(path).put(u"\" fill=\""sv).colour(m_state.backgroundColour).put(
                u"\" stroke=\"none\"/>"sv);
        }
    }
    text = xmlSafe(text);
    qsizetype length = text.size();
    // With white space preserved, trailing spaces would count towards the width and push centred
    // or right-aligned text aside.
    while (length > 0 && isTrailingSpace(text[length - 1]))
        --length;
    text.truncate(length);
    // This alignment bit takes the current position instead of x and y and then moves it on. It
    // comes before the test for empty text, so a string of spaces still advances.
    if (m_state.textAlign & 1) {
        x = m_state.currentX;
        y = m_state.currentY;
        if (advance)
            m_state.currentX += *advance;
    }
    if (text.isEmpty())
        return;

    const Font& font = m_state.font;
    const Affine t = deviceTransform();
    // A negative height is the font size itself, a positive one the taller character cell: -100
    // gives 100, but 100 gives 82. Zero gets a default size.
    double size = font.height < 0 ? -font.height : font.height > 0 ? 0.82 * font.height : 12.0;
    size = std::max(scaledLength(t, size, true), 0.5);
    // The escapement runs counter-clockwise in tenths of a degree, SVG rotation clockwise in
    // degrees: 900 becomes -90.
    double rotation = -font.escapement / 10;
    // A mirroring transform has a negative determinant, and its angle is left out: a = -1, d = 1
    // would otherwise turn the text by 180 degrees.
    if (t.a * t.d - t.b * t.c >= 0)
        rotation += std::atan2(t.b, t.a) * 180 / std::numbers::pi;
    const int vertical = m_state.textAlign & 0x18;
    // SVG places text by its baseline. Baseline alignment needs no shift, bottom alignment moves
    // up by 0.21 of the size, and top alignment moves down by 0.9, which is 9 for size 10.
    const double shift = vertical == 0x18 ? 0.0 : vertical == 0x08 ? -0.21 * size : 0.9 * size;
    const int horizontal = m_state.textAlign & 6;
    const QPointF mapped = t.map(x, y);
    const double radians = rotation * std::numbers::pi / 180;
    // The shift runs at right angles to the text, not straight down: at -90 degrees the sine is -1
    // and the whole shift goes to the right.
    const double px = mapped.x() - std::sin(radians) * shift;
    const double py = mapped.y() + std::cos(radians) * shift;

    QString* element = m_doc.beginElement(m_state.clips);
    if (!element)
        return;
    TextChunk out(*element);
    out.put(u"<text x=\""sv).number(px).put(u"\" y=\""sv).number(py).put(u"\" font-family=\""sv);
    out.escaped(font.face.isEmpty() ? QStringView(u"Arial") : QStringView(font.face));
    out.put(u"\" font-size=\""sv).number(size).put(u"\" fill=\""sv).colour(m_state.textColour).put(u'"');
    // These two attributes must keep this exact spelling, since resolveFonts searches for it.
    if (font.weight >= 600)
        out.put(u" font-weight=\"bold\""sv);
    if (font.italic)
        out.put(u" font-style=\"italic\""sv);
    if (horizontal == 6)
        out.put(u" text-anchor=\"middle\""sv);
    else if (horizontal == 2)
        out.put(u" text-anchor=\"end\""sv);
    // When both are set, the underline wins.
    if (font.underline)
        out.put(u" text-decoration=\"underline\""sv);
    else if (font.strikeOut)
        out.put(u" text-decoration=\"line-through\""sv);
    // Turns about the text's own anchor point, so its position holds. Angles too small to see are
    // left out.
    if (std::abs(rotation) > 0.01) {
        out.put(u" transform=\"rotate("sv).number(rotation).put(u' ').pair(px, py).put(u")\""sv);
    }
    // Without this attribute, leading and repeated spaces would collapse.
    out.put(u" xml:space=\"preserve\">"sv).escaped(text).put(u"</text>"sv);
}

} // namespace pellavo::render::metafile
