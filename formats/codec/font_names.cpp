/*
 * Chooses, from family names alone, the face whose line metrics stand for a family, and builds
 * paragraph line heights from them. Both the category sets and the metrics table are searched by
 * fontFamilyKey, so quoting, case and outer blanks do not change the result. drawnFaceLines tries
 * the sources in a fixed order, and paragraphFaceLines combines its answers over the runs.
 */
#include "formats/codec/font_names.h"

#include "model/document/presentation.h"
#include "model/objects/master.h"
#include "model/resolve/resolved_body.h"
#include "model/theme/deck_theme.h"

#include <algorithm>
#include <unordered_set>

namespace pellavo::formats {

QString fontFamilyKey(const QString& name)
{
    // Matching asks for keys all the time: quotes are stripped by hand.
    const auto quote = [](QChar c) { return c == QLatin1Char('\'') || c == QLatin1Char('"'); };
    const QString trimmed = name.trimmed();
    qsizetype from = 0;
    qsizetype to = trimmed.size();
    while (from < to && quote(trimmed.at(from)))
        ++from;
    // The bound on from matters for a name made only of quotes: the first loop has used it up, and
    // the key comes out empty.
    while (to > from && quote(trimmed.at(to - 1)))
        --to;
    return trimmed.mid(from, to - from).toLower();
}

std::optional<FontCategory> guessFontCategory(const QString& family)
{
    // Entries must be written as fontFamilyKey returns them, lower-case and without outer quotes,
    // or they can never match. The set is built once, on the first call.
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

QString fallbackFamilyName(FontCategory category)
{
    // Each name returned here needs a row in the face height table, since drawnFaceLines looks its
    // lines up there; without one, paragraphs using that fallback get no result.
    switch (category) {
    case FontCategory::serif: return QStringLiteral("Noto Serif");
    case FontCategory::mono: return QStringLiteral("Liberation Mono");
    case FontCategory::sans: break;
    }
    return QStringLiteral("Noto Sans");
}

std::optional<FaceLines> drawnFaceLines(const QString& family, const std::optional<QString>& fallbackFamily)
{
    if (const std::optional<FaceLines> own = odfFaceLines(fontFamilyKey(family)))
        return own;
    // Comes before the theme font: Georgia has no row of its own, so it takes the lines of Noto
    // Serif even where the theme's body font is Arial.
    if (const std::optional<FontCategory> category = guessFontCategory(family))
        return odfFaceLines(fallbackFamilyName(*category));
    // A theme font without a row falls through to the sans face rather than ending the search.
    if (fallbackFamily)
        if (const std::optional<FaceLines> theme = odfFaceLines(fontFamilyKey(*fallbackFamily)))
            return theme;
    return odfFaceLines(fallbackFamilyName(FontCategory::sans));
}

std::optional<ParagraphFaceLines> paragraphFaceLines(const model::ResolvedParagraph& paragraph,
                                                     const std::optional<QString>& themeFamily)
{
    ParagraphFaceLines lines;
    const auto take = [&](const model::ResolvedRunProps& run) {
        const std::optional<FaceLines> face = drawnFaceLines(run.latin, themeFamily);
        if (!face)
            return false;
        // Ascent and descent are kept apart because their maxima may come from different runs.
        // Arial at size 1800 gives 0.9053 * 1800 = 1629.54 above and 381.42 below; Source Sans 3
        // at 1200 gives 1228.8 and 480. The line is 1629.54 + 480 = 2109.54, taller than either
        // run alone, and overFontSizeLines returns 2109.54 / 2160, about 0.977.
        lines.ascent = std::max(lines.ascent, (face->height - face->descent) * run.size);
        lines.descent = std::max(lines.descent, face->descent * run.size);
        lines.size = std::max(lines.size, double(run.size));
        return true;
    };
    bool any = false;
    for (const auto& run : paragraph.runs) {
        // Empty runs are skipped before their face is looked up, so one in an unknown face can
        // neither stretch the line nor void the result.
        if (run->text.isEmpty())
            continue;
        if (!take(*run->props))
            return std::nullopt;
        any = true;
    }
    if (!any && !take(*paragraph.endProps))
        return std::nullopt;
    if (lines.size <= 0)
        return std::nullopt;
    return lines;
}

std::optional<QString> themeBodyFamily(const model::Presentation& presentation, const QString& objectId)
{
    model::Ref<model::Master> master;
    if (const model::EntityRef owner = presentation.ownerOf(objectId))
        master = presentation.masterFor(*owner);
    // Reached both when the object has no owner and when its owner yields no master.
    if (!master) {
        const auto masters = presentation.masters();
        if (masters.empty())
            return std::nullopt;
        master = masters.front();
    }
    const model::Ref<model::DeckTheme> theme = presentation.themeOf(*master);
    if (!theme || !theme->bodyFont())
        return std::nullopt;
    return theme->bodyFont()->latin;
}

} // namespace pellavo::formats
