/*
 * Works out a theme edit as a change to at most two entities, the theme and its master, and
 * measures text contrast on the master's layouts. ThemeEdit is a plain value: forMaster fills it
 * from a revision, copyWith derives altered copies, and toChange compares it with a revision and
 * replaces just what differs. preview applies that same change to a separate document state, so
 * the presentation passed in stays as it was. ThemeContrast::check needs only a presentation, so
 * it can run on a preview as well as on the document.
 */
#include "core/master_edit/theme_edit.h"

#include "core/a11y_check/accessibility_check.h"

#include "model/document/document_state.h"
#include "model/document/presentation.h"
#include "model/objects/layout.h"
#include "model/objects/master.h"
#include "model/resolve/resolved_body.h"
#include "model/resolve/resolved_object.h"
#include "model/resolve/resolver.h"
#include "model/style/color.h"
#include "model/style/color_map.h"
#include "model/style/color_math.h"
#include "model/theme/deck_theme.h"
#include "render/slide/slide_renderer.h"

#include <algorithm>

namespace pellavo::core {

using namespace model;

namespace {

// The theme's font with a new Latin typeface; a blank or unchanged one keeps it.
std::optional<ThemeFontSpec> withLatin(const std::optional<ThemeFontSpec>& font, const QString& typeface)
{
    const QString latin = typeface.trimmed();
    // An unset font stays unset for a blank typeface. forMaster gives an empty string for such a
    // font, so an untouched edit adds none.
    if (latin.isEmpty() || (font && font->latin == latin))
        return font;
    // Starts from the existing font so that its other parts survive; only an unset one starts from
    // the defaults.
    ThemeFontSpec out = font.value_or(ThemeFontSpec{});
    out.latin = latin;
    return out;
}

// The WCAG AA limits, with the size in hundredths of a point: text from 18 pt, or bold from 14 pt,
// needs 3.0. So 1600 bold needs 3.0 and 1600 regular needs 4.5.
double requiredFor(int size, bool bold)
{
    return size >= 1800 || (bold && size >= 1400) ? 3.0 : 4.5;
}

} // namespace

ThemeEdit ThemeEdit::copyWith(const Changes& changes) const
{
    ThemeEdit out = *this;
    if (changes.bodyFont)
        out.bodyFont = *changes.bodyFont;
    if (changes.colors)
        out.colors = *changes.colors;
    if (changes.headingFont)
        out.headingFont = *changes.headingFont;
    // Tests whether a function was given, not what it returns: no function keeps the background,
    // one that returns null removes it.
    if (changes.masterBackground)
        out.masterBackground = changes.masterBackground();
    if (changes.name)
        out.name = *changes.name;
    return out;
}

ThemeEdit ThemeEdit::forMaster(const Presentation& presentation, const QString& masterId)
{
    const Ref<Master> master = presentation.master(masterId);
    const Ref<DeckTheme> theme = presentation.themeOf(*master);
    return ThemeEdit{theme->colorsOrOffice(), theme->headingFont() ? theme->headingFont()->latin : QString(),
                     theme->bodyFont() ? theme->bodyFont()->latin : QString(), master->background(), theme->name()};
}

std::optional<Change> ThemeEdit::toChange(const Presentation& presentation, const QString& masterId) const
{
    const Ref<Master> master = presentation.master(masterId);
    const Ref<DeckTheme> theme = presentation.themeOf(*master);
    const QString trimmedName = name.trimmed();
    // A copy of the theme with empty extension content, as every edited entity.
    auto edited = makeRef<DeckTheme>(theme->id(), trimmedName.isEmpty() ? theme->name() : trimmedName, colors,
                                     withLatin(theme->headingFont(), headingFont),
                                     withLatin(theme->bodyFont(), bodyFont), theme->typeScale(),
                                     theme->backgrounds(), theme->radius());
    std::vector<EntityOp> ops;
    // Compared by content, since the edited theme is a new object even when nothing changed.
    if (!entityEquals(theme, edited))
        ops.push_back(EntityOp{theme->id(), theme, edited});
    // Carries over each other constructor argument from the current master; one left out here
    // would be lost whenever the background is edited.
    if (!fillEquals(master->background(), masterBackground))
        ops.push_back(EntityOp{masterId, master,
                               makeRef<Master>(master->id(), master->name(), master->themeId(), master->colorMap(),
                                               masterBackground, master->children(), master->layoutIds(),
                                               master->textStyles())});
    if (ops.empty())
        return std::nullopt;
    return Change(std::move(ops), ChangeName{EditName::editTheme});
}

Presentation ThemeEdit::preview(const Presentation& presentation, const QString& masterId) const
{
    const std::optional<Change> change = toChange(presentation, masterId);
    if (!change)
        return presentation;
    // The state starts from the given revision and is dropped on return; only its resulting
    // presentation leaves.
    DocumentState state(presentation);
    state.apply(*change);
    return state.current();
}

std::vector<Ref<FixedColor>> ThemeContrast::backgroundColors(const Ref<Fill>& fill, const ThemeColors& colors,
                                                             const ColorMap& map)
{
    std::vector<Ref<FixedColor>> out;
    if (!fill)
        return out;
    if (fill->kind() == Fill::Kind::color) {
        out.push_back(ColorMath::settle(static_cast<const ColorFill&>(*fill).color, colors, map));
    } else if (fill->kind() == Fill::Kind::gradient) {
        // Only the stops count, not the blends between them.
        for (const ColorStop& stop : static_cast<const GradientFill&>(*fill).stops)
            out.push_back(ColorMath::settle(stop.color, colors, map));
    }
    return out;
}

std::vector<ContrastIssue> ThemeContrast::check(const Presentation& presentation, const QString& masterId)
{
    const Ref<Master> master = presentation.master(masterId);
    const ThemeColors& colors = presentation.themeOf(*master)->colorsOrOffice();
    Resolver resolver(presentation);
    std::vector<ContrastIssue> issues;
    struct Entry {
        std::optional<PlaceholderRole> role;
        Ref<FixedColor> color;
        double required;
    };
    for (const Ref<Layout>& layout : presentation.layoutsOf(*master)) {
        // A layout's own colour map replaces the master's, so the same theme colour can settle
        // differently from one layout to the next.
        const ColorMap map = layout->colorMapOverride().value_or(master->colorMap());
        // Taken from the renderer's own lookup, so that the check and the drawing agree on the
        // fill.
        const std::vector<Ref<FixedColor>> background =
            backgroundColors(render::SlideRenderer::backgroundFillOf(resolver, layout->id()), colors, map);
        // Also guards the background.front() below, which needs at least one colour.
        if (background.empty())
            continue;
        std::vector<Entry> entries;
        for (const QString& childId : layout->children()) {
            const auto object = presentation.find<SlideObject>(childId);
            // Only visible placeholders are checked; other objects on the layout are passed over.
            if (!object || object->base().hidden || !object->base().placeholder)
                continue;
            const Ref<ResolvedObject> resolved = resolver.resolveObject(childId);
            if (!resolved || !resolved->body || resolved->body->paragraphs.empty())
                continue;
            // What an empty run of the first paragraph would look like: the paragraph's
            // own character look, whatever its runs say.
            const ResolvedRunProps& look = *resolved->body->paragraphs.front()->endProps;
            entries.push_back(Entry{object->base().placeholder->role, look.color, requiredFor(look.size, look.bold)});
        }
        // Added once per checked layout, after its placeholders. It has no text size to go by, so
        // it gets the stricter limit.
        entries.push_back(
            Entry{std::nullopt, ColorMath::settle(ThemeColor::make(ThemeColorRole::hyperlink), colors, map), 4.5});
        for (const Entry& entry : entries) {
            // The worst background colour decides: ratios of 7.2, 3.9 and 5.0 give 3.9, an issue
            // where 4.5 is required but not where 3.0 is.
            double lowest = contrastRatio(*entry.color, *background.front());
            for (size_t i = 1; i < background.size(); ++i)
                lowest = std::min(lowest, contrastRatio(*entry.color, *background[i]));
            // The small tolerance keeps rounding from reporting a colour that sits exactly on the
            // limit.
            if (lowest < entry.required - 1e-9)
                issues.push_back(ContrastIssue{layout->id(), entry.role, lowest, entry.required});
        }
    }
    // Stable, so equal ratios keep the order of layouts and, within a layout, of its children,
    // with the hyperlink last.
    std::stable_sort(issues.begin(), issues.end(),
                     [](const ContrastIssue& a, const ContrastIssue& b) { return a.ratio < b.ratio; });
    return issues;
}

} // namespace pellavo::core
