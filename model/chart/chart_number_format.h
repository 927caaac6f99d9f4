// Chart numbers as text: spreadsheet-style format codes, locale number symbols,
// and reading numbers that a user typed.
//
// Only the first section of a format code counts. Fixed-point codes are
// recognised (digits, grouping, decimals, percent, literal prefix and suffix,
// currency brackets), and so are date and time codes ("m/d/yyyy", "d-mmm-yy",
// "h:mm AM/PM"), which show the number as a spreadsheet serial day; scientific,
// fraction and text codes are not, and a number under such a code is written
// plainly. Nothing here looks at the process locale: the symbols always come in
// as values, and month and day names are English.
#pragma once

#include <QString>

#include <optional>

namespace pellavo::model {

// The decimal and thousands separators of a locale.
struct ChartNumberSymbols {
    QString decimal = QStringLiteral(".");
    QString group = QStringLiteral(",");

    bool operator==(const ChartNumberSymbols&) const = default;
    [[nodiscard]] size_t hash() const;
    // "ChartNumberSymbols(., ,)"
    [[nodiscard]] QString toString() const;
};

// Where the number symbols of the user interface's locale come from. The draw-list
// builder hands the interface's locale in through this; exports that must not
// depend on the user's locale use DefaultChartNumberSymbols.
class ChartNumberSymbolsSource {
public:
    virtual ~ChartNumberSymbolsSource() = default;
    [[nodiscard]] virtual ChartNumberSymbols numberSymbols() const = 0;
};

// Always "." and ",".
class DefaultChartNumberSymbols final : public ChartNumberSymbolsSource {
public:
    [[nodiscard]] ChartNumberSymbols numberSymbols() const override { return {}; }
};

class ChartNumberFormat {
public:
    // A recognised format code.
    struct Parsed {
        QString prefix;    // written before the number (after a minus sign)
        QString suffix;    // written after the number
        int decimals = 0;  // decimal places
        bool grouping = false;
        bool percent = false; // shown times 100 with "%"

        bool operator==(const Parsed&) const = default;
    };

    // The number as text. NaN and infinities give "". A recognised code decides the
    // decimals itself (decimals is then ignored); without a code, or with one that is
    // not recognised, the number is rounded to decimals places when given and written
    // plainly with the symbols' decimal separator, without grouping. At most 20
    // decimal places are written.
    //
    // A code that is no fixed-point code but holds the day, month, year, hour,
    // minute or second letters of spreadsheet date codes (d to dddd, m to mmmmm,
    // yy, yyyy, h, hh, m and mm as minutes after an hour or before a second, s,
    // ss, AM/PM, with quoted and escaped literals and "[$-409]" locale brackets)
    // writes the number as a date: the whole part counts days, 1 being 1 January
    // 1900 with the spreadsheet's 29 February 1900 as day 60 (0 being 1 January
    // 1904 with date1904), the fraction the time of day to the nearest second.
    // A number before the first day or past the year 9999 is written plainly.
    [[nodiscard]] static QString format(const std::optional<QString>& code, const ChartNumberSymbols& symbols,
                                        double value, std::optional<int> decimals = std::nullopt,
                                        bool date1904 = false);

    // The fixed-point reading of a code; nullopt when it is not one (a date code
    // included). Readings are kept in a per-thread map of at most 256 codes
    // (emptied whole when it would grow past that), so formatting with the same
    // code again costs one lookup.
    [[nodiscard]] static std::optional<Parsed> parse(const QString& code);
    // Whether the code is read as a date code (through the same map).
    [[nodiscard]] static bool isDateCode(const QString& code);

    // Codes held in the calling thread's map (for tests of the bound).
    [[nodiscard]] static size_t cachedCodes();

    // x rounded to n places (n clamped to 0..12), halves away from zero; never -0.
    [[nodiscard]] static double roundTo(double x, int n);
    // A plain decimal text ("-1234.5") with the symbols: grouped integer part when
    // asked, decimal symbol in place of ".".
    [[nodiscard]] static QString applySymbols(const QString& plain, const ChartNumberSymbols& symbols,
                                              bool grouping);
};

class ChartNumbers {
public:
    // The shortest plain text: whole numbers below 1e15 in magnitude as integers,
    // others with up to 10 decimals, trailing zeros dropped; "-0" becomes "0"; NaN
    // and infinities give "". decimal replaces ".".
    [[nodiscard]] static QString plain(double value, const QString& decimal = QStringLiteral("."));

    // A number the user typed: spaces (also no-break and narrow no-break) ignored, a
    // trailing "%" divides by 100, U+2212 reads as "-". With symbols, the text is
    // read strictly in them; only a text holding a separator foreign to them is
    // guessed at. Without symbols the separators are guessed. nullopt when the text
    // is not a finite number.
    [[nodiscard]] static std::optional<double> parse(const QString& text,
                                                     const std::optional<ChartNumberSymbols>& symbols = std::nullopt);
};

} // namespace pellavo::model
