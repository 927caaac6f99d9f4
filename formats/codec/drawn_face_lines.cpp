/*
 * Finds how tall a paragraph's line stands in the faces its runs are drawn with.
 * paragraphFaceLines asks drawnFaceLines for each run that has text and merges the answers; its
 * themeFamily argument is the kind of name themeBodyFamily returns for an object.
 */
#include "formats/codec/drawn_face_lines.h"

#include "model/document/presentation.h"
#include "model/objects/master.h"
#include "model/resolve/resolved_body.h"
#include "model/theme/deck_theme.h"

#include <algorithm>

namespace pellavo::formats {

std::optional<FaceLines> drawnFaceLines(const QString& family, const std::optional<QString>& fallbackFamily,
                                        std::optional<FontCategory> kind)
{
    if (const std::optional<FaceLines> own = odfFaceLines(family))
        return own;
    // Tested before kind and the theme font, so a recognised serif or monospaced name keeps its
    // category even when kind is left at its sans default.
    if (const std::optional<FontCategory> category = guessFontCategory(family))
        return builtInFallbackFor(*category).lines();
    if (fallbackFamily) {
        const BuiltInFamily* theme = builtInFamilyNamed(*fallbackFamily);
        if (!theme)
            theme = builtInFamilyCompatibleWith(*fallbackFamily);
        // With kind at sans, a serif theme font is passed over and the built-in sans face is used;
        // with kind none, any built-in theme font is taken.
        if (theme && (!kind || theme->category == *kind))
            return theme->lines();
    }
    return builtInFallbackFor(kind.value_or(FontCategory::sans)).lines();
}

std::optional<ParagraphFaceLines> paragraphFaceLines(const model::ResolvedParagraph& paragraph,
                                                     const std::optional<QString>& themeFamily)
{
    ParagraphFaceLines lines;
    const auto take = [&](const model::ResolvedRunProps& run) {
        const std::optional<FaceLines> face = drawnFaceLines(run.latin, themeFamily);
        if (!face)
            return false;
        lines.ascent = std::max(lines.ascent, (face->height - face->descent) * run.size);
        lines.descent = std::max(lines.descent, face->descent * run.size);
        lines.size = std::max(lines.size, double(run.size));
        return true;
    };
    bool any = false;
    for (const auto& run : paragraph.runs) {
        if (run->text.isEmpty())
            continue;
        if (!take(*run->props))
            return std::nullopt;
        any = true;
    }
    // The paragraph mark counts only when no run has text, so a large mark after small text does
    // not raise the line.
    if (!any && !take(*paragraph.endProps))
        return std::nullopt;
    // overFontSizeLines divides by this size, so zero must not get out.
    if (lines.size <= 0)
        return std::nullopt;
    return lines;
}

std::optional<QString> themeBodyFamily(const model::Presentation& presentation, const QString& objectId)
{
    model::Ref<model::Master> master;
    if (const model::EntityRef owner = presentation.ownerOf(objectId))
        master = presentation.masterFor(*owner);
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
