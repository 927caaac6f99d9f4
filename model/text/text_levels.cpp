#include "model/text/text_levels.h"

#include "model/base/hash.h"
#include "model/base/text_form.h"

namespace pellavo::model {

const Ref<TextLevelStyle>& TextLevelStyle::empty()
{
    static const Ref<TextLevelStyle> value = makeRef<TextLevelStyle>();
    return value;
}

bool TextLevelStyle::isEmpty() const
{
    return paragraph->isEmpty() && !run->hasInheritableFields();
}

Ref<TextLevelStyle> TextLevelStyle::inherit(const Ref<TextLevelStyle>& style, const TextLevelStyle& fallback)
{
    if (fallback.isEmpty())
        return style;
    auto p = ParagraphProps::inherit(style->paragraph, *fallback.paragraph);
    auto r = RunProps::inherit(style->run, *fallback.run);
    if (p == style->paragraph && r == style->run)
        return style;
    return makeRef<TextLevelStyle>(TextLevelStyle{std::move(p), std::move(r)});
}

Ref<TextLevelStyle> TextLevelStyle::withFixedColors(const Ref<TextLevelStyle>& style, const ThemeColors& colors,
                                                    const ColorMap& map)
{
    auto p = ParagraphProps::withFixedColors(style->paragraph, colors, map);
    auto r = RunProps::withFixedColors(style->run, colors, map);
    if (p == style->paragraph && r == style->run)
        return style;
    return makeRef<TextLevelStyle>(TextLevelStyle{std::move(p), std::move(r)});
}

bool TextLevelStyle::operator==(const TextLevelStyle& o) const
{
    return refEquals(paragraph, o.paragraph) && refEquals(run, o.run);
}

size_t TextLevelStyle::hash() const
{
    return hashAll(paragraph, run);
}

QString TextLevelStyle::toString() const
{
    return QStringLiteral("TextLevelStyle(") + paragraph->toString() + QStringLiteral(", ") + run->toString() + u')';
}

const Ref<TextLevels>& TextLevels::empty()
{
    static const Ref<TextLevels> value = makeRef<TextLevels>();
    return value;
}

bool TextLevels::isEmpty() const
{
    if (!defaultLevel->isEmpty())
        return false;
    for (const auto& level : levels)
        if (!level->isEmpty())
            return false;
    return true;
}

Ref<TextLevelStyle> TextLevels::styleAt(int level) const
{
    if (level < 0 || size_t(level) >= levels.size())
        return defaultLevel;
    return TextLevelStyle::inherit(levels[size_t(level)], *defaultLevel);
}

Ref<TextLevels> TextLevels::withFixedColors(const Ref<TextLevels>& levels, const ThemeColors& colors,
                                            const ColorMap& map)
{
    TextLevels out;
    out.defaultLevel = TextLevelStyle::withFixedColors(levels->defaultLevel, colors, map);
    bool changed = out.defaultLevel != levels->defaultLevel;
    out.levels.reserve(levels->levels.size());
    for (const auto& level : levels->levels) {
        out.levels.push_back(TextLevelStyle::withFixedColors(level, colors, map));
        changed |= out.levels.back() != level;
    }
    return changed ? makeRef<TextLevels>(std::move(out)) : levels;
}

bool TextLevels::operator==(const TextLevels& o) const
{
    return refEquals(defaultLevel, o.defaultLevel) && refListEquals(levels, o.levels);
}

size_t TextLevels::hash() const
{
    return hashAll(defaultLevel, levels);
}

QString TextLevels::toString() const
{
    return QStringLiteral("TextLevels(") + intText(int64_t(levels.size())) + QStringLiteral(" níveis)");
}

} // namespace pellavo::model
