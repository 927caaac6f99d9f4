/*
 * Finds the built-in font family, the category or the line measures that belong to a family name.
 * Every name, whether asked for or listed in the tables, goes through fontFamilyKey before it is
 * compared, so spelling differences in case and outer quotes do not matter. Two maps, built on
 * first use from kBuiltInFamilies, serve the lookups by name and by compatible name; odfFaceLines
 * tries both before it turns to the system faces.
 */
#include "formats/codec/built_in_faces.h"

#include <QChar>

#include <unordered_set>

namespace pellavo::formats {

namespace {

struct SystemFaceLines {
    const char* family;
    int lineHeight;  // 1/10000 em
    int lineDescent; // 1/10000 em
};

#include "formats/codec/built_in_face_rows.inc"

using FamilyKeys = std::unordered_map<QString, const BuiltInFamily*>;

} // namespace

QString fontFamilyKey(const QString& name)
{
    // Matching asks for keys all the time: quotes are stripped by hand.
    const auto quote = [](QChar c) { return c == QLatin1Char('\'') || c == QLatin1Char('"'); };
    // Blanks go first so that the quotes stand at the ends: "  'Open Sans' " becomes 'Open Sans'
    // and then open sans.
    const QString trimmed = name.trimmed();
    qsizetype from = 0;
    qsizetype to = trimmed.size();
    // Both loops stop when from meets to, so a name made only of quotes yields an empty key.
    while (from < to && quote(trimmed.at(from)))
        ++from;
    while (to > from && quote(trimmed.at(to - 1)))
        --to;
    return trimmed.mid(from, to - from).toLower();
}

// The whole key must equal an entry: 'Georgia' in quotes gives serif, while "Fira Code Retina"
// gives none. New entries must be written as keys, in lower case, or they are never found. The
// categories in the built-in table are not consulted here.
std::optional<FontCategory> guessFontCategory(const QString& family)
{
    static const std::unordered_set<QString> mono = {
        QStringLiteral("consolas"), QStringLiteral("lucida console"), QStringLiteral("lucida sans typewriter"),
        QStringLiteral("menlo"), QStringLiteral("monaco"), QStringLiteral("andale mono"),
        QStringLiteral("dejavu sans mono"), QStringLiteral("source code pro"), QStringLiteral("inconsolata"),
        QStringLiteral("sf mono"), QStringLiteral("fira code"), QStringLiteral("fira mono"),
        QStringLiteral("roboto mono"), QStringLiteral("ubuntu mono"), QStringLiteral("jetbrains mono"),
        QStringLiteral("cascadia code"), QStringLiteral("cascadia mono"), QStringLiteral("ocr a extended"),
        QStringLiteral("letter gothic")};
    static const std::unordered_set<QString> serif = {
        QStringLiteral("georgia"), QStringLiteral("garamond"), QStringLiteral("eb garamond"),
        QStringLiteral("palatino"), QStringLiteral("palatino linotype"), QStringLiteral("book antiqua"),
        QStringLiteral("constantia"), QStringLiteral("century schoolbook"), QStringLiteral("bookman old style"),
        QStringLiteral("baskerville"), QStringLiteral("baskerville old face"), QStringLiteral("didot"),
        QStringLiteral("minion pro"), QStringLiteral("perpetua"), QStringLiteral("goudy old style"),
        QStringLiteral("cambria math"), QStringLiteral("times new roman ps"), QStringLiteral("linux libertine g"),
        QStringLiteral("dejavu serif"), QStringLiteral("charter"), QStringLiteral("bitstream charter"),
        QStringLiteral("lora"), QStringLiteral("merriweather"), QStringLiteral("pt serif"),
        QStringLiteral("noto serif display"), QStringLiteral("big caslon"), QStringLiteral("hoefler text"),
        QStringLiteral("sitka text")};
    const QString key = fontFamilyKey(family);
    if (mono.count(key))
        return FontCategory::mono;
    if (serif.count(key))
        return FontCategory::serif;
    return std::nullopt;
}

std::span<const BuiltInFamily> builtInFamilies()
{
    return kBuiltInFamilies;
}

const FamilyKeys& builtInFamilyNames()
{
    static const FamilyKeys keys = [] {
        // emplace keeps the first entry for a key, so when two rows share a name or alias the
        // earlier row of the table wins. The values point into the table itself, not at copies.
        FamilyKeys k;
        for (const BuiltInFamily& family : kBuiltInFamilies) {
            k.emplace(fontFamilyKey(QString::fromUtf8(family.name)), &family);
            for (const char* alias : family.aliases)
                k.emplace(fontFamilyKey(QString::fromUtf8(alias)), &family);
        }
        return k;
    }();
    return keys;
}

// Kept apart from the names so that a caller can tell the family asked for from one that merely
// stands in for it. Here too the earlier row wins a shared key.
const FamilyKeys& builtInFamilyCompatibles()
{
    static const FamilyKeys keys = [] {
        FamilyKeys k;
        for (const BuiltInFamily& family : kBuiltInFamilies)
            for (const char* name : family.compatibleWith)
                k.emplace(fontFamilyKey(QString::fromUtf8(name)), &family);
        return k;
    }();
    return keys;
}

const BuiltInFamily* builtInFamilyNamed(const QString& name)
{
    const FamilyKeys& keys = builtInFamilyNames();
    const auto it = keys.find(fontFamilyKey(name));
    return it == keys.end() ? nullptr : it->second;
}

const BuiltInFamily* builtInFamilyCompatibleWith(const QString& name)
{
    const FamilyKeys& keys = builtInFamilyCompatibles();
    const auto it = keys.find(fontFamilyKey(name));
    return it == keys.end() ? nullptr : it->second;
}

// The lookup result is dereferenced directly, so each of the three names must remain the name or
// an alias of a row in the table. Any category other than serif and mono gets the sans family.
const BuiltInFamily& builtInFallbackFor(FontCategory category)
{
    const char* name = "Noto Sans";
    if (category == FontCategory::serif)
        name = "Noto Serif";
    else if (category == FontCategory::mono)
        name = "Liberation Mono";
    return *builtInFamilyNamed(QString::fromUtf8(name));
}

std::optional<FaceLines> odfFaceLines(const QString& family)
{
    if (const BuiltInFamily* builtIn = builtInFamilyNamed(family))
        return builtIn->lines();
    if (const BuiltInFamily* standIn = builtInFamilyCompatibleWith(family))
        return standIn->lines();
    const QString key = fontFamilyKey(family);
    // The table counts in 1/10000 em: a lineHeight of 11640 is returned as 1.164 ems.
    for (const SystemFaceLines& face : kSystemFaceLines)
        if (key == fontFamilyKey(QString::fromUtf8(face.family)))
            return FaceLines{face.lineHeight / 10000.0, face.lineDescent / 10000.0};
    return std::nullopt;
}

std::optional<double> odfLineHeight(const QString& family)
{
    const std::optional<FaceLines> lines = odfFaceLines(family);
    return lines ? std::optional<double>(lines->height) : std::nullopt;
}

} // namespace pellavo::formats
