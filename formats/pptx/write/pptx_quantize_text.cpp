/*
 * Brings run, paragraph, body and list-level text properties to values that the text writer and
 * reader both keep, and works out what one set of properties adds to another. Control runs
 * downwards: levels() merges each level with the default and hands its two halves to
 * paragraphProps() and runProps(), which apply the rules for fonts, spacing, bullets and kerning.
 * Where nothing changes, the methods taking a Ref return that same Ref, and callers rely on this
 * to skip rebuilding. These methods dereference their Ref at once, so it must not be null. The two
 * delta methods only compare and do not quantise.
 */
#include "formats/pptx/write/pptx_quantize.h"

#include "formats/pptx/pptx_values.h"

#include "model/entity/link_action.h"
#include "model/text/autofit.h"
#include "model/text/body_props.h"
#include "model/text/bullet.h"
#include "model/text/font_ref.h"
#include "model/text/paragraph_props.h"
#include "model/text/run_props.h"
#include "model/text/text_levels.h"
#include "model/text/text_spacing.h"
#include "model/theme/theme_font_spec.h"

#include <algorithm>
#include <cstdint>

namespace pellavo::formats {

using model::Autofit;
using model::AutofitMode;
using model::BodyProps;
using model::Bullet;
using model::CharBullet;
using model::FontRef;
using model::NamedFont;
using model::NumberBullet;
using model::ParagraphProps;
using model::Ref;
using model::RunProps;
using model::TextLevels;
using model::TextLevelStyle;
using model::TextSpacing;

namespace {

// The ranges the text writer and reader agree on.
constexpr int kQuantSizeMin = 100;                 // 1/100 pt
constexpr int kQuantSizeMax = 400000;              // 1/100 pt, also kerning and letter spacing
// This is 13200 %.
constexpr int kQuantSpacingPercentMax = 13200000;  // 1/1000 %
// This is 1584 pt.
constexpr int kQuantSpacingPointsMax = 158400;     // 1/100 pt
// This is 56 inches at 914400 EMU to the inch. An indent may reach the same length below zero.
constexpr int64_t kQuantMarginMax = 51206400;      // EMU
// Bullet sizes run from 25 % to 400 % of the text.
constexpr int kQuantBulletSizeMin = 25000;         // 1/1000 %
constexpr int kQuantBulletSizeMax = 400000;
constexpr int kQuantStartAtMax = 32767;
constexpr int kQuantColumnsMax = 16;
// The reader holds column spacing to this; a larger or negative one would come
// back changed.
constexpr int64_t kQuantColumnSpacingMax = 50000000; // EMU
constexpr int kQuantLevelCount = 9;

// An unset value stays unset instead of becoming the lower bound, so it can still be inherited. T
// is deduced from all three arguments, which is why calls that pass a plain 0 beside an int64_t
// limit name the type.
template <class T>
std::optional<T> clampedField(const std::optional<T>& value, T low, T high)
{
    if (!value)
        return std::nullopt;
    return std::clamp(*value, low, high);
}

// The result is unset in two cases: no font was given, or fontRef() rejects the one that was.
std::optional<FontRef> quantFont(const std::optional<FontRef>& font)
{
    if (!font)
        return std::nullopt;
    return PptxQuantize::fontRef(*font);
}

// A spacing with neither a percentage nor an amount is written as nothing.
std::optional<TextSpacing> quantSpacing(const std::optional<TextSpacing>& spacing)
{
    if (!spacing || (!spacing->percent && !spacing->points))
        return std::nullopt;
    return PptxQuantize::spacing(*spacing);
}

// The receiver when the quantised value equals it, the shared empty value when
// nothing is left, else the new value.
template <class T>
Ref<T> sameOrNew(const Ref<T>& original, T value)
{
    // Equality is tested first, so an original that is empty itself is returned as it is and not
    // swapped for the shared empty value.
    if (value == *original)
        return original;
    if (value.isEmpty())
        return T::empty();
    return model::makeRef<T>(std::move(value));
}

// Gives a's value only where it departs from b's. With 1800 against 1200 the result is 1800, with
// 1800 twice it is unset. A field unset in a but set in b also gives an unset result.
template <class T>
std::optional<T> differing(const std::optional<T>& a, const std::optional<T>& b)
{
    return a == b ? std::nullopt : a;
}

// The same rule for colours, with null in the part of the unset value.
Ref<model::ColorValue> differingColor(const Ref<model::ColorValue>& a, const Ref<model::ColorValue>& b)
{
    return model::refEquals(a, b) ? nullptr : a;
}

} // namespace

std::optional<FontRef> PptxQuantize::fontRef(const FontRef& font)
{
    // "+m" names read back as theme fonts, an empty family as no font at all.
    if (const auto* named = font.find<NamedFont>(); named && (named->name.isEmpty() || named->name.startsWith(u"+m")))
        return std::nullopt;
    // Theme fonts and ordinary family names pass through unchanged.
    return font;
}

// Works on a copy, so fields not named below, such as bold or underline, are carried over as they
// are.
Ref<RunProps> PptxQuantize::runProps(const Ref<RunProps>& props, bool keepField, const LinkMap& link)
{
    RunProps out = *props;
    out.latinFont = quantFont(props->latinFont);
    out.eastAsianFont = quantFont(props->eastAsianFont);
    out.complexFont = quantFont(props->complexFont);
    // Sizes are in 1/100 pt, so 50 is raised to 100, which is 1 pt.
    out.size = clampedField(props->size, kQuantSizeMin, kQuantSizeMax);
    // The colour is left to the appearance rules.
    if (out.lang && out.lang->isEmpty())
        out.lang.reset();
    // The link survives only through the caller's map, which may also answer with nothing. Without
    // a map every link is dropped.
    out.link = link && props->link ? link(*props->link) : std::nullopt;
    // A footer field is dropped even when the caller wants to keep fields.
    if (!keepField || props->field == model::FieldKind::footer)
        out.field.reset();
    out.extras = model::Extras();
    out.kerning = kerning(props->kerning);
    out.letterSpacing = clampedField(props->letterSpacing, -kQuantSizeMax, kQuantSizeMax);
    return sameOrNew(props, std::move(out));
}

// Negative values all become -1, 0 and 1 both become 0, and larger ones are only capped: 1200
// stays, 500000 becomes 400000.
std::optional<int> PptxQuantize::kerning(std::optional<int> kerning)
{
    if (!kerning)
        return std::nullopt;
    // The file's kern of 1 (kern at every size) is the model's 0.
    if (*kerning < 0)
        return -1;
    if (*kerning <= 1)
        return 0;
    return std::min(*kerning, kQuantSizeMax);
}

// An empty set is returned at once, since no rule below could add anything to it.
Ref<ParagraphProps> PptxQuantize::paragraphProps(const Ref<ParagraphProps>& props)
{
    if (props->isEmpty())
        return props;
    ParagraphProps out = *props;
    out.spaceBefore = quantSpacing(props->spaceBefore);
    out.spaceAfter = quantSpacing(props->spaceAfter);
    out.lineSpacing = quantSpacing(props->lineSpacing);
    out.marginLeft = clampedField<int64_t>(props->marginLeft, 0, kQuantMarginMax);
    out.marginRight = clampedField<int64_t>(props->marginRight, 0, kQuantMarginMax);
    // Unlike the margins, the indent may be negative; that is how a hanging first line is
    // expressed.
    out.indent = clampedField<int64_t>(props->indent, -kQuantMarginMax, kQuantMarginMax);
    // A bullet can also come back unset, when bullet() does not know its kind.
    out.bullet = props->bullet ? bullet(*props->bullet) : std::nullopt;
    // The bullet colour is left to the appearance rules.
    out.bulletSize = clampedField(props->bulletSize, kQuantBulletSizeMin, kQuantBulletSizeMax);
    out.bulletFont = quantFont(props->bulletFont);
    return sameOrNew(props, std::move(out));
}

// Negative amounts become 0, and a percentage of 14000000 is cut to 13200000. When both are set,
// the points are lost.
TextSpacing PptxQuantize::spacing(const TextSpacing& spacing)
{
    // A percentage is the one in force, and the only one written.
    if (spacing.percent)
        return TextSpacing::ofPercent(std::clamp(*spacing.percent, 0, kQuantSpacingPercentMax));
    if (spacing.points)
        return TextSpacing::ofPoints(std::clamp(*spacing.points, 0, kQuantSpacingPointsMax));
    // Reached with neither value set. quantSpacing() filters that case out before calling.
    return spacing;
}

// Picture bullets and character bullets without a character are both replaced by the round dot, so
// the paragraph still shows a bullet.
std::optional<Bullet> PptxQuantize::bullet(const Bullet& bullet)
{
    static const QString kBulletChar = QStringLiteral("\u2022");
    if (bullet.is<model::NoBullet>())
        return bullet;
    if (const auto* character = bullet.find<CharBullet>())
        return character->character.isEmpty() ? Bullet(CharBullet{kBulletChar}) : bullet;
    if (bullet.is<model::PictureBullet>())
        return Bullet(CharBullet{kBulletChar});
    if (const auto* number = bullet.find<NumberBullet>()) {
        // Only arabic numbers have a scheme without decoration.
        NumberBullet out = *number;
        // Any other format that is plain gets a period, while a plain arabic number stays plain.
        if (out.decoration == model::ListNumberDecoration::plain && out.format != model::ListNumberFormat::arabic)
            out.decoration = model::ListNumberDecoration::period;
        // A start of 0 becomes 1 and one of 40000 becomes 32767.
        out.startAt = std::clamp(out.startAt, 1, kQuantStartAtMax);
        return Bullet(out);
    }
    // A bullet of any other kind is treated as unset.
    return std::nullopt;
}

// Insets may be negative down to the same limit as positive ones. Fields not touched here are
// carried over by the copy.
Ref<BodyProps> PptxQuantize::bodyProps(const Ref<BodyProps>& props)
{
    BodyProps out = *props;
    // The reader clamps coordinates to this; beyond it an inset would come back changed.
    constexpr int64_t kInsetMax = PptxUnits::kMaxCoordinate;
    out.insetLeft = clampedField(props->insetLeft, -kInsetMax, kInsetMax);
    out.insetTop = clampedField(props->insetTop, -kInsetMax, kInsetMax);
    out.insetRight = clampedField(props->insetRight, -kInsetMax, kInsetMax);
    out.insetBottom = clampedField(props->insetBottom, -kInsetMax, kInsetMax);
    // Scale and reduction are results of shrinking; no other mode stores them.
    if (props->autofit && props->autofit->mode != AutofitMode::shrinkText)
        out.autofit = Autofit{props->autofit->mode, std::nullopt, std::nullopt};
    // A column count of 0 or less becomes 1, one above 16 becomes 16, and an unset count stays
    // unset.
    out.columns = clampedField(props->columns, 1, kQuantColumnsMax);
    out.columnSpacing = clampedField<int64_t>(props->columnSpacing, 0, kQuantColumnSpacingMax);
    return sameOrNew(props, std::move(out));
}

// Merges, quantises and trims the list levels. The position in the list is the level number, so
// entries may be emptied but not removed from the middle.
Ref<TextLevels> PptxQuantize::levels(const Ref<TextLevels>& levels)
{
    // A set can count as empty and still hold a list of empty levels. It is then replaced by the
    // shared empty value, which drops that list.
    if (levels->isEmpty())
        return levels->levels.empty() ? levels : TextLevels::empty();
    // With two levels of their own and a default that is not empty, the result has nine entries,
    // the last seven made from the default. Without a default only the given levels are walked,
    // and those past the ninth are dropped.
    const Ref<TextLevelStyle>& defaultLevel = levels->defaultLevel;
    // The file has no default level: it is written into each of the nine.
    const size_t count = defaultLevel->isEmpty() ? std::min<size_t>(levels->levels.size(), kQuantLevelCount)
                                                 : size_t(kQuantLevelCount);
    std::vector<Ref<TextLevelStyle>> out;
    out.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        // Merging has to come before quantising, so that values taken from the default go through
        // the same limits as the level's own.
        const Ref<TextLevelStyle> style = i < levels->levels.size()
                                              ? TextLevelStyle::inherit(levels->levels[i], *defaultLevel)
                                              : defaultLevel;
        if (style->isEmpty()) {
            out.push_back(TextLevelStyle::empty());
            continue;
        }
        const Ref<ParagraphProps> paragraph = paragraphProps(style->paragraph);
        // Fields are not kept in level styles.
        const Ref<RunProps> run = runProps(style->run, false);
        // A level whose halves both came back unchanged keeps its Ref. If quantising left no
        // paragraph values and no inheritable run values, the shared empty style takes its place.
        if (paragraph == style->paragraph && run == style->run)
            out.push_back(style);
        else if (paragraph->isEmpty() && !run->hasInheritableFields())
            out.push_back(TextLevelStyle::empty());
        else
            out.push_back(model::makeRef<TextLevelStyle>(TextLevelStyle{paragraph, run}));
    }
    // Only empty levels at the end are cut. Of a set, an empty, a set and an empty level, the
    // first three remain.
    while (!out.empty() && out.back()->isEmpty())
        out.pop_back();
    if (out.empty())
        return TextLevels::empty();
    // The default level of the result is left as constructed, since its values are already in the
    // levels.
    TextLevels result;
    result.levels = std::move(out);
    if (result == *levels)
        return levels;
    return model::makeRef<TextLevels>(std::move(result));
}

// An empty font name and a missing one are made the same, so that comparing two specs does not
// tell them apart.
model::ThemeFontSpec PptxQuantize::fontSpec(const model::ThemeFontSpec& spec)
{
    model::ThemeFontSpec out = spec;
    if (out.eastAsian && out.eastAsian->isEmpty())
        out.eastAsian.reset();
    if (out.complexScript && out.complexScript->isEmpty())
        out.complexScript.reset();
    return out;
}

// Gives the run properties that must be laid over b to get those of a. Link, field and extras are
// not compared and are not copied to the delta. Equal sets give the shared empty value.
Ref<RunProps> PptxQuantize::runDelta(const Ref<RunProps>& a, const RunProps& b)
{
    RunProps out;
    out.latinFont = differing(a->latinFont, b.latinFont);
    out.eastAsianFont = differing(a->eastAsianFont, b.eastAsianFont);
    out.complexFont = differing(a->complexFont, b.complexFont);
    out.size = differing(a->size, b.size);
    out.bold = differing(a->bold, b.bold);
    out.italic = differing(a->italic, b.italic);
    out.underline = differing(a->underline, b.underline);
    out.strike = differing(a->strike, b.strike);
    out.color = differingColor(a->color, b.color);
    out.baseline = differing(a->baseline, b.baseline);
    out.lang = differing(a->lang, b.lang);
    out.kerning = differing(a->kerning, b.kerning);
    out.letterSpacing = differing(a->letterSpacing, b.letterSpacing);
    out.caps = differing(a->caps, b.caps);
    return sameOrNew(a, std::move(out));
}

// Works like runDelta() for paragraphs. A bullet is compared as a whole, so a numbered bullet that
// differs only in its start number is carried over in full.
Ref<ParagraphProps> PptxQuantize::paragraphDelta(const Ref<ParagraphProps>& a, const ParagraphProps& b)
{
    ParagraphProps out;
    out.alignment = differing(a->alignment, b.alignment);
    out.spaceBefore = differing(a->spaceBefore, b.spaceBefore);
    out.spaceAfter = differing(a->spaceAfter, b.spaceAfter);
    out.lineSpacing = differing(a->lineSpacing, b.lineSpacing);
    out.marginLeft = differing(a->marginLeft, b.marginLeft);
    out.marginRight = differing(a->marginRight, b.marginRight);
    out.indent = differing(a->indent, b.indent);
    out.bullet = differing(a->bullet, b.bullet);
    out.bulletColor = differingColor(a->bulletColor, b.bulletColor);
    out.bulletSize = differing(a->bulletSize, b.bulletSize);
    out.bulletFont = differing(a->bulletFont, b.bulletFont);
    out.rtl = differing(a->rtl, b.rtl);
    return sameOrNew(a, std::move(out));
}

} // namespace pellavo::formats
