/*
 * Works out the marker drawn before each paragraph of a body, and maps characters of symbol fonts
 * to plain Unicode ones. bulletTexts walks the paragraphs once in order, keeping one running
 * number per list level, and hands each number to formatListNumber. The two character functions
 * are independent of that walk and of each other: symbolBulletChar turns a font-specific code into
 * a Unicode character, and bulletSubstitute swaps some Unicode characters for others. No state
 * outlives a call except constant tables.
 */
#include "render/text/list_bullets.h"

#include <array>
#include <map>

namespace pellavo::render {

namespace {

const QString kDot = QString(QChar(0x2022));

// Repeats one letter rather than counting in base 26: 26 gives "z", 27 gives "aa", 28 gives "bb".
QString alphaNumeral(int n)
{
    if (n < 1)
        return QString::number(n);
    // The cap bounds the length of the marker: 1040 is still forty letters "z", while 1041 falls
    // back to digits.
    const int repeat = (n - 1) / 26 + 1;
    if (repeat > 40)
        return QString::number(n);
    return QString(repeat, QChar(char16_t(0x61 + (n - 1) % 26)));
}

QString romanNumeral(int n)
{
    if (n < 1 || n > 3999)
        return QString::number(n);
    // Greedy subtraction relies on the descending order and on the subtractive pairs being steps
    // of their own: 1994 takes M, CM, XC, IV.
    static const std::array<std::pair<int, const char*>, 13> steps{{{1000, "M"}, {900, "CM"}, {500, "D"},
                                                                    {400, "CD"}, {100, "C"}, {90, "XC"},
                                                                    {50, "L"}, {40, "XL"}, {10, "X"},
                                                                    {9, "IX"}, {5, "V"}, {4, "IV"}, {1, "I"}}};
    QString out;
    for (const auto& [value, letters] : steps) {
        while (n >= value) {
            out += QLatin1String(letters);
            n -= value;
        }
    }
    return out;
}

// Runs may exist and all be empty; a single space already counts as text.
bool paragraphHasText(const model::ResolvedParagraph& p)
{
    for (const auto& run : p.runs) {
        if (!run->text.isEmpty())
            return true;
    }
    return false;
}

const std::map<uint32_t, uint32_t>& symbolTable()
{
    static const std::map<uint32_t, uint32_t> t{{0xB7, 0x2022}, {0x2D, 0x2212}, {0xAE, 0x2192},
                                                 {0xDE, 0x21D2}, {0xA8, 0x2666}, {0xA7, 0x2663}};
    return t;
}

// Shares the keys 0xA7 and 0xA8 with symbolTable but gives them other characters, so the table
// searched first decides.
const std::map<uint32_t, uint32_t>& wingdingsTable()
{
    static const std::map<uint32_t, uint32_t> t{
        {0x46, 0x261E}, {0x6C, 0x25CF}, {0x6D, 0x274D}, {0x6E, 0x25A0}, {0x6F, 0x25A1}, {0x70, 0x25A1},
        {0x71, 0x2751}, {0x72, 0x2752}, {0x74, 0x29EB}, {0x75, 0x25C6}, {0x76, 0x2756}, {0x77, 0x25C6},
        {0x9F, 0x2022}, {0xA1, 0x25CB}, {0xA7, 0x25AA}, {0xA8, 0x25FB}, {0xD8, 0x27A2}, {0xE0, 0x2192},
        {0xE8, 0x2794}, {0xF0, 0x21E8}, {0xFB, 0x2718}, {0xFC, 0x2714}, {0xFE, 0x2611}};
    return t;
}

} // namespace

QString formatListNumber(int n, model::ListNumberFormat format, model::ListNumberDecoration decoration)
{
    using F = model::ListNumberFormat;
    QString text;
    switch (format) {
    case F::arabic: text = QString::number(n); break;
    case F::alphaLower: text = alphaNumeral(n); break;
    case F::alphaUpper: text = alphaNumeral(n).toUpper(); break;
    case F::romanLower: text = romanNumeral(n).toLower(); break;
    case F::romanUpper: text = romanNumeral(n); break;
    }
    using D = model::ListNumberDecoration;
    switch (decoration) {
    case D::period: return text + QLatin1Char('.');
    case D::parenRight: return text + QLatin1Char(')');
    case D::parenBoth: return QLatin1Char('(') + text + QLatin1Char(')');
    case D::plain: break;
    }
    return text;
}

// The result has one entry per paragraph, at the same index; nullopt means no marker.
std::vector<std::optional<QString>> bulletTexts(const model::ResolvedBody& body)
{
    struct Counter {
        model::NumberBullet bullet;
        int number = 0;
    };
    std::array<std::optional<Counter>, 9> counters;
    std::vector<std::optional<QString>> texts;
    texts.reserve(body.paragraphs.size());
    for (const auto& paragraph : body.paragraphs) {
        const int level = std::clamp(paragraph->source ? paragraph->source->props->level : 0, 0, 8);
        // Skipped before any counter is touched, so an empty paragraph between items 2 and 3 does
        // not restart the list.
        if (!paragraphHasText(*paragraph)) {
            texts.emplace_back(std::nullopt);
            continue;
        }
        // Returning to a shallower level ends the deeper lists: after 1, a, b, 2 the next nested
        // item starts again at its startAt.
        for (int deeper = level + 1; deeper < 9; ++deeper)
            counters[size_t(deeper)].reset();
        auto& counter = counters[size_t(level)];
        const model::Bullet& bullet = paragraph->props->bullet;
        if (const auto* number = bullet.find<model::NumberBullet>()) {
            // startAt is not compared, so it only counts where a sequence begins; a change of
            // format or decoration begins a new one.
            const bool continues = counter && counter->bullet.format == number->format
                && counter->bullet.decoration == number->decoration;
            const int n = continues ? counter->number + 1 : number->startAt;
            counter = Counter{*number, n};
            texts.emplace_back(formatListNumber(n, number->format, number->decoration));
        } else if (const auto* character = bullet.find<model::CharBullet>()) {
            // An unnumbered paragraph with text ends the sequence at its own level, while
            // shallower levels keep counting.
            counter.reset();
            texts.emplace_back(character->character);
        } else if (bullet.is<model::PictureBullet>()) {
            counter.reset();
            texts.emplace_back(kDot);
        } else {
            counter.reset();
            texts.emplace_back(std::nullopt);
        }
    }
    return texts;
}

bool isSymbolFont(const std::optional<QString>& family)
{
    if (!family)
        return false;
    static const std::array<const char*, 8> names{"wingdings", "wingdings 2", "wingdings 3", "symbol",
                                                  "webdings",  "marlett",     "opensymbol",  "starsymbol"};
    const QString lower = family->toLower();
    for (const char* n : names) {
        if (lower == QLatin1String(n))
            return true;
    }
    return false;
}

// Only the first code point is looked at when mapping. For example, 0xF0A7 becomes code 0xA7,
// which gives 0x2663 with the font "symbol" and 0x25AA with no font.
QString symbolBulletChar(const QString& text, const std::optional<QString>& font)
{
    if (text.isEmpty())
        return kDot;
    const uint c = text.toUcs4().value(0);
    const QString f = font ? font->toLower() : QString();
    const bool privateRange = c >= 0xF020 && c <= 0xF0FF;
    // The two excluded fonts keep their text as it is unless the character lies in the private
    // range, which forces mapping whatever the font.
    const bool mapping = (isSymbolFont(font) && f != QLatin1String("opensymbol") && f != QLatin1String("starsymbol"))
        || privateRange;
    if (!mapping)
        return text;
    const uint32_t code = privateRange ? c - 0xF000 : c;
    const auto& first = f == QLatin1String("symbol") ? symbolTable() : wingdingsTable();
    // The font's own table goes first, then both serve as fallback: 0xB7 in "wingdings" is found
    // only in symbolTable.
    for (const auto* table : {&first, &wingdingsTable(), &symbolTable()}) {
        if (const auto it = table->find(code); it != table->end()) {
            const char32_t out = it->second;
            return QString::fromUcs4(&out, 1);
        }
    }
    return kDot;
}

QString bulletSubstitute(const QString& text)
{
    static const std::map<char16_t, char16_t> substitutes{
        {0x27A2, 0x25BA}, {0x27A4, 0x25BA}, {0x261E, 0x25BA}, {0x2794, 0x2192}, {0x21E8, 0x2192},
        {0x2714, 0x2713}, {0x2718, 0x2717}, {0x2611, 0x25A0}, {0x2751, 0x25A1}, {0x2752, 0x25A1},
        {0x25FB, 0x25A1}, {0x29EB, 0x25C6}, {0x2756, 0x25C6}, {0x274D, 0x25CB}, {0x272D, 0x2605}};
    // Counts UTF-16 units, so longer strings and characters stored as surrogate pairs pass through
    // unchanged.
    if (text.size() != 1)
        return text;
    const auto it = substitutes.find(text.at(0).unicode());
    return it == substitutes.end() ? text : QString(QChar(it->second));
}

} // namespace pellavo::render
