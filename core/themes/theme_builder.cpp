/*
 * Turns a theme spec into the entities of a presentation: a theme, a master, nine layouts and
 * their shapes. buildBundle merges the library's layout rules with the theme's own, and a
 * temporary Build then computes everything from the spec, one slide size, one variant and one set
 * of texts. Ids all start with the prefix from LibraryThemeRef, which is how a presentation can
 * later be traced back to its theme, variant and locale. Geometry comes from SlideGrid and text
 * sizes follow the slide height. presentationFor wraps a finished bundle in a document root.
 */
#include "core/themes/theme_builder.h"

#include "core/themes/theme_library.h"
#include "core/themes/theme_spec_exception.h"
#include "core/themes/theme_texts.h"
#include "model/document/document_root.h"
#include "model/document/presentation.h"
#include "model/objects/layout.h"
#include "model/objects/master.h"
#include "model/objects/placeholder.h"
#include "model/objects/shape_object.h"
#include "model/shapes/shape_geometry.h"
#include "model/media/media_item.h"
#include "model/style/appearance_props.h"
#include "model/style/color.h"
#include "model/style/color_map.h"
#include "model/style/fill.h"
#include "model/style/stroke_props.h"
#include "model/style/theme_colors.h"
#include "model/text/body_props.h"
#include "model/text/bullet.h"
#include "model/text/font_ref.h"
#include "model/text/paragraph_attrs.h"
#include "model/text/paragraph_props.h"
#include "model/text/run_props.h"
#include "model/text/text_body.h"
#include "model/text/text_levels.h"
#include "model/theme/deck_theme.h"
#include "model/theme/named_style.h"
#include "model/theme/theme_font_spec.h"
#include "model/theme/type_scale.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

namespace pellavo::core {

using namespace pellavo::model;

namespace {

// Fixes which layouts are built and their order in the master. The merged rules must have an entry
// for each of these roles, or Build::run throws.
constexpr std::array<LayoutRole, 9> kLayoutRoles{
    LayoutRole::title,      LayoutRole::titleContent, LayoutRole::section,
    LayoutRole::twoContent, LayoutRole::comparison,   LayoutRole::titleOnly,
    LayoutRole::blank,      LayoutRole::pictureCaption, LayoutRole::statement,
};

int64_t roundHalfAway(double v)
{
    // std::round takes halves away from zero, so 2.5 gives 3 and -2.5 gives -3.
    return int64_t(std::round(v));
}

// Moves each 8-bit channel of a towards b by the share t, where 0 gives a and 1 gives b. Mixing
// 0xFFFFFF with 0x000000 at 0.06 gives 255 - 15.3 = 239.7, rounded to 240, hence 0xF0F0F0.
uint32_t mix(uint32_t a, uint32_t b, double t)
{
    uint32_t out = 0;
    for (int shift : {16, 8, 0}) {
        const double ca = double((a >> shift) & 0xFF);
        const double cb = double((b >> shift) & 0xFF);
        const int64_t c = std::clamp<int64_t>(roundHalfAway(ca + (cb - ca) * t), 0, 255);
        out |= uint32_t(c) << shift;
    }
    return out;
}

Ref<ColorValue> themeColor(ThemeColorRole role)
{
    return ThemeColor::make(role);
}

Ref<TextLevelStyle> levelStyle(ParagraphProps paragraph, RunProps run)
{
    auto style = std::make_shared<TextLevelStyle>();
    style->paragraph = makeRef<ParagraphProps>(std::move(paragraph));
    style->run = makeRef<RunProps>(std::move(run));
    return style;
}

Ref<TextLevels> levels(Ref<TextLevelStyle> defaultLevel, std::vector<Ref<TextLevelStyle>> outline = {})
{
    auto out = std::make_shared<TextLevels>();
    out->defaultLevel = std::move(defaultLevel);
    out->levels = std::move(outline);
    return out;
}

// The zeros and NoBullet are set explicitly, since an unset property would leave room for the
// indents and bullets of the body outline in textStyles.
ParagraphProps flushParagraph()
{
    ParagraphProps p;
    p.marginLeft = 0;
    p.indent = 0;
    p.bullet = Bullet(NoBullet{});
    return p;
}

// An explicit stroke with no fill, which differs from leaving the stroke unset.
Ref<StrokeProps> noStroke()
{
    StrokeProps stroke;
    stroke.fill = NoFill::instance();
    return makeRef<StrokeProps>(std::move(stroke));
}

bool inTitleOrBody(PlaceholderRole role)
{
    const PlaceholderFamily family = placeholderFamilyOf(role);
    return family == PlaceholderFamily::title || family == PlaceholderFamily::body;
}

// One build: the spec at one size, variant and language.
class Build {
public:
    // m_scale is 1 for a slide 6858000 EMU high, which is 7.5 inches. A slide of 5143500 EMU gives
    // 0.75, and point sizes shrink with it.
    Build(const ThemeSpec& spec, const LibraryThemeRef& ref, const SlideSize& size, LayoutRules rules,
          const ThemeTexts& texts)
        : m_spec(spec), m_ref(ref), m_size(size), m_rules(std::move(rules)), m_texts(texts),
          m_grid(SlideGrid::of(size)), m_scale(double(size.height) / 6858000.0), m_variant(spec.variant(ref.variant)),
          m_prefix(ref.idPrefix())
    {
    }

    ThemeBundle run()
    {
        ThemeBundle bundle;
        bundle.theme = theme();
        const QString masterId = m_prefix + QStringLiteral("_master");

        QStringList masterChildren;
        // Decorations enter the master's child list ahead of its placeholders. Their ids carry the
        // position in the spec, so reordering the elements there changes which id each one gets.
        for (size_t i = 0; i < m_spec.elements.size(); ++i) {
            bundle.objects.push_back(decoration(i, masterId));
            masterChildren.push_back(bundle.objects.back()->id());
        }
        // These ids are built from the role alone, so masterRules must not return the same role
        // twice.
        for (const PlaceholderRule& rule : masterRules()) {
            const QString id = m_prefix + QStringLiteral("_m_") + placeholderRoleName(rule.role);
            bundle.objects.push_back(placeholder(id, masterId, rule, true));
            masterChildren.push_back(id);
        }

        QStringList layoutIds;
        for (LayoutRole role : kLayoutRoles) {
            const auto found = m_rules.rules.find(role);
            if (found == m_rules.rules.end())
                throw std::logic_error("layout rules without " + layoutRoleName(role).toStdString());
            const LayoutRule& rule = found->second;
            const QString layoutId = m_prefix + QStringLiteral("_layout_") + layoutRoleName(role);
            QStringList children;
            for (const PlaceholderRule& q : rule.placeholders) {
                // A layout may repeat a role, for instance with two bodies, so the index is part
                // of the id. The pair of role and index must be unique within a layout.
                const QString id = layoutId + QLatin1Char('_') + placeholderRoleName(q.role) + QString::number(q.index);
                bundle.objects.push_back(placeholder(id, layoutId, q, false));
                children.push_back(id);
            }
            // A layout has a single switch for all master elements, so hiddenOn takes effect only
            // where every element lists the role. With two elements of which one lists title, the
            // title layout still shows both. The empty check matters because all_of is true for an
            // empty list, which would switch the master off in themes without elements.
            const bool everyElementHides =
                !m_spec.elements.empty()
                && std::all_of(m_spec.elements.begin(), m_spec.elements.end(), [role](const SharedElementSpec& e) {
                       return std::find(e.hiddenOn.begin(), e.hiddenOn.end(), role) != e.hiddenOn.end();
                   });
            const bool showMaster = rule.showMasterElements && !everyElementHides;
            // Null when the rule names no background, so the layout carries none of its own.
            Ref<Fill> background = rule.background ? ColorFill::make(themeColor(*rule.background)) : nullptr;
            bundle.layouts.push_back(makeRef<Layout>(layoutId, masterId, m_texts.layoutName(role), role,
                                                     std::move(background), std::nullopt, showMaster, children));
            layoutIds.push_back(layoutId);
        }

        const QString name = bundle.theme->name() + QStringLiteral(" (") + m_texts.variantName(m_ref.variant)
            + QLatin1Char(')');
        // Takes the first background of the theme, so the spec must supply at least one. The
        // layout ids must all be collected by now, as the master lists them.
        bundle.master = makeRef<Master>(masterId, name, bundle.theme->id(), colorMap(),
                                        bundle.theme->backgrounds().front(), masterChildren, layoutIds,
                                        textStyles());
        return bundle;
    }

private:
    // Points to hundredths of a point, scaled to the slide height: 18 gives 1800 at scale 1 and
    // 1350 at scale 0.75.
    [[nodiscard]] int size(double points) const { return int(roundHalfAway(points * m_scale * 100)); }
    // Points to EMU, 12700 to the point, with the same scaling as size.
    [[nodiscard]] int64_t emu(double points) const { return roundHalfAway(points * m_scale * 12700); }

    [[nodiscard]] double bodySize(size_t level) const
    {
        // Levels past the end reuse the last size. With three sizes, levels 3 and 4 take the
        // third.
        const auto& body = m_spec.scale.body;
        return body[std::min(level, body.size() - 1)];
    }

    [[nodiscard]] Ref<DeckTheme> theme() const
    {
        const ThemeVariantSpec& v = m_variant;
        // A missing second colour is derived from the main pair: the background moves 6% towards
        // the text, and the text 28% towards the background. Black text on white gives 0xF0F0F0
        // and 0x474747.
        const uint32_t b2 = v.background2.value_or(mix(v.background, v.text, 0.06));
        const uint32_t t2 = v.text2.value_or(mix(v.text, v.background, 0.28));
        const bool light = m_ref.variant == ThemeVariant::light;
        // The dark slots take the darker side of the pair, which is the text in a light theme and
        // the background in a dark one. colorMap makes the matching swap for the dark variant, so
        // background1 still leads to the spec's background. Changing one without the other would
        // exchange text and background colours.
        const ThemeColors colors = ThemeColors::fromValues({
            .dark1 = light ? v.text : v.background,
            .light1 = light ? v.background : v.text,
            .dark2 = light ? t2 : b2,
            .light2 = light ? b2 : t2,
            .accent1 = v.accents[0],
            .accent2 = v.accents[1],
            .accent3 = v.accents[2],
            .accent4 = v.accents[3],
            .accent5 = v.accents[4],
            .accent6 = v.accents[5],
            .hyperlink = v.hyperlink.value_or(v.accents[0]),
            .followedHyperlink = v.followedHyperlink.value_or(v.accents[4]),
        });
        const TypeScaleSpec& s = m_spec.scale;
        // Unlike size, this leaves out the slide scale: the type scale stored in the theme is the
        // same for every slide size, while the sizes in the text styles are not.
        const auto hundredths = [](double points) { return int32_t(roundHalfAway(100 * points)); };
        const TypeScale scale{hundredths(s.title),       hundredths(s.layoutTitle), hundredths(s.subtitle),
                              hundredths(bodySize(0)),   hundredths(bodySize(1)),   hundredths(bodySize(2)),
                              hundredths(s.caption),     hundredths(s.statement)};
        std::vector<Ref<Fill>> backgrounds;
        // Colours stay references to theme roles, not fixed RGB values, so the colour map decides
        // what they show. An end colour turns the fill into a linear gradient.
        for (const BackgroundSpec& b : m_spec.backgrounds) {
            if (b.endColor)
                backgrounds.push_back(GradientFill::make(
                    GradientKind::linear, {ColorStop{0.0, themeColor(b.color)}, ColorStop{1.0, themeColor(*b.endColor)}},
                    b.angle, 0.5, 0.5));
            else
                backgrounds.push_back(ColorFill::make(themeColor(b.color)));
        }
        return makeRef<DeckTheme>(m_prefix + QStringLiteral("_theme"), m_texts.themeName(m_spec.name), colors,
                                  ThemeFontSpec{m_spec.headingFont}, ThemeFontSpec{m_spec.bodyFont}, scale,
                                  std::move(backgrounds), emu(m_spec.cornerRadius));
    }

    [[nodiscard]] ColorMap colorMap() const
    {
        if (m_ref.variant == ThemeVariant::light)
            return ColorMap{};
        // The counterpart of the slot choice in theme(): in a dark theme the background colours
        // sit in the dark slots and the text colours in the light ones, so these four roles are
        // redirected. Accents and links need no entry.
        return ColorMap(ColorMap::Overrides{{ThemeColorRole::background1, ThemeSlot::dark1},
                                            {ThemeColorRole::text1, ThemeSlot::light1},
                                            {ThemeColorRole::background2, ThemeSlot::dark2},
                                            {ThemeColorRole::text2, ThemeSlot::light2}});
    }

    [[nodiscard]] Ref<SlideObject> decoration(size_t i, const QString& masterId) const
    {
        const SharedElementSpec& e = m_spec.elements[i];
        const double w = double(m_size.width);
        const double h = double(m_size.height);
        ObjectBase base;
        base.parentId = masterId;
        // Positions and sizes are fractions of the whole slide, not of the grid's safe area, so an
        // element can reach the edges. On a slide 12192000 EMU wide, x = 0.5 gives 6096000.
        base.frame = EmuFrame(roundHalfAway(e.x * w), roundHalfAway(e.y * h), roundHalfAway(e.width * w),
                              roundHalfAway(e.height * h));
        base.decorative = true;
        AppearanceProps appearance;
        appearance.fill = ColorFill::make(themeColor(e.color));
        appearance.stroke = noStroke();
        base.appearance = makeRef<AppearanceProps>(std::move(appearance));
        return makeRef<ShapeObject>(m_prefix + QStringLiteral("_m_el") + QString::number(i), std::move(base),
                                    PresetGeometry::make(QStringLiteral("rect")));
    }

    // The title-and-content layout's first title and body rules, then date,
    // footer and slide number.
    [[nodiscard]] std::vector<PlaceholderRule> masterRules() const
    {
        // Uses the merged rules, so a theme that overrides titleContent also moves the title and
        // body of its master. Date, footer and slide number come from the general rules.
        const auto found = m_rules.rules.find(LayoutRole::titleContent);
        if (found == m_rules.rules.end())
            throw std::logic_error("layout rules without titleContent");
        const auto& placeholders = found->second.placeholders;
        const auto firstOf = [&](PlaceholderFamily family) {
            const auto it = std::find_if(placeholders.begin(), placeholders.end(), [family](const PlaceholderRule& q) {
                return placeholderFamilyOf(q.role) == family;
            });
            if (it == placeholders.end())
                throw std::logic_error("titleContent layout rule without a " + placeholderFamilyName(family).toStdString()
                                       + " placeholder");
            return *it;
        };
        return {firstOf(PlaceholderFamily::title), firstOf(PlaceholderFamily::body), m_rules.date, m_rules.footer,
                m_rules.slideNumber};
    }

    // Holds only what differs from the master's text styles, so an unset property stays open to
    // inheritance. Sizes go through size() and therefore follow the slide height.
    [[nodiscard]] Ref<TextLevels> listStyle(const PlaceholderRule& q) const
    {
        const ThemeTextSpec& look = m_spec.text;
        const TypeScaleSpec& s = m_spec.scale;
        ParagraphProps paragraph;
        RunProps run;
        // Outside the title and body families q.style is not looked at: these placeholders all get
        // the caption size and the text2 colour.
        if (!inTitleOrBody(q.role)) {
            run.size = size(s.caption);
            run.color = themeColor(ThemeColorRole::text2);
        } else {
            switch (q.style) {
            case PlaceholderTextStyle::title:
            case PlaceholderTextStyle::body:
            case PlaceholderTextStyle::picture:
                // Nothing to override: these three keep the look of the master styles, apart from
                // an alignment set by the rule.
                break;
            case PlaceholderTextStyle::layoutTitle:
                run.size = size(s.layoutTitle);
                break;
            case PlaceholderTextStyle::smallTitle:
                run.size = size(0.75 * s.title);
                break;
            case PlaceholderTextStyle::section:
                // Without a size of its own, section takes the midpoint of the two title sizes in
                // whole points: 40 and 31 give 35.5, rounded to 36. Rounding comes before scaling,
                // so a smaller slide can still end up with a fraction of a point.
                run.size = size(s.section ? *s.section : double(roundHalfAway((s.title + s.layoutTitle) / 2)));
                break;
            case PlaceholderTextStyle::subtitle:
                paragraph = flushParagraph();
                break;
            case PlaceholderTextStyle::support:
                paragraph = flushParagraph();
                paragraph.spaceBefore = TextSpacing::ofPoints(0);
                run.size = size(s.subtitle);
                run.color = themeColor(look.subtitleColor);
                break;
            case PlaceholderTextStyle::label:
                paragraph = flushParagraph();
                paragraph.spaceBefore = TextSpacing::ofPoints(0);
                run.size = size(bodySize(0));
                run.bold = true;
                break;
            case PlaceholderTextStyle::caption:
                paragraph = flushParagraph();
                run.size = size(bodySize(1));
                break;
            case PlaceholderTextStyle::statement:
                paragraph = flushParagraph();
                paragraph.spaceBefore = TextSpacing::ofPoints(0);
                paragraph.lineSpacing = TextSpacing::ofPercent(look.titleLineSpacing * 1000);
                run.size = size(s.statement);
                run.bold = true;
                run.color = themeColor(look.statementColor);
                break;
            }
        }
        if (q.align)
            paragraph.alignment = q.align;
        // With nothing to override, the shared empty value replaces a level made of two empty
        // property sets.
        if (paragraph.isEmpty() && run.isEmpty())
            return TextLevels::empty();
        return levels(levelStyle(std::move(paragraph), std::move(run)));
    }

    [[nodiscard]] Ref<SlideObject> placeholder(const QString& id, const QString& ownerId, const PlaceholderRule& q,
                                               bool onMaster) const
    {
        // Top and bottom are rounded separately and the height is their difference, so a
        // placeholder that starts where another ends shares its edge exactly. With a safe height
        // of 1001, top 0.5 and height 0.5 give edges at 501 and 1001, thus a height of 500;
        // rounding the height alone would give 501 and overshoot by one.
        const int64_t top = roundHalfAway(double(m_grid.safeHeight) * q.top);
        const int64_t bottom = roundHalfAway(double(m_grid.safeHeight) * (q.top + q.height));
        const int64_t x = m_grid.left(q.firstColumn);
        const EmuFrame frame(x, m_grid.marginY + top, m_grid.right(q.endColumn) - x, bottom - top);

        BodyProps props;
        props.anchor = q.anchor;
        // Wrapping and shrinking are set on the master alone; the layout placeholders carry just
        // their anchor.
        if (onMaster) {
            props.wrap = true;
            if (inTitleOrBody(q.role))
                props.autofit = Autofit{AutofitMode::shrinkText};
        }

        std::optional<FieldKind> field;
        if (q.role == PlaceholderRole::date)
            field = FieldKind::dateTime;
        else if (q.role == PlaceholderRole::footer)
            field = FieldKind::footer;
        else if (q.role == PlaceholderRole::slideNumber)
            field = FieldKind::slideNumber;
        Paragraph::RunList runs;
        if (field) {
            RunProps fieldRun;
            fieldRun.field = field;
            // A field is one run whose text is a single U+FFFC, the object replacement character,
            // with the kind stored in the run properties. Other placeholders get a paragraph
            // without runs.
            runs.push_back(TextRun::make(QString(QChar(0xFFFC)), makeRef<RunProps>(std::move(fieldRun))));
        }
        auto paragraph = Paragraph::make(ParagraphAttrs::defaults()->copyWith({.key = 1, .level = 0}), std::move(runs));
        auto text = TextBody::empty()->copyWith({.content = TextContent::make({std::move(paragraph)}),
                                                 .listStyle = listStyle(q),
                                                 .props = makeRef<BodyProps>(std::move(props))});

        ObjectBase base;
        base.parentId = ownerId;
        base.frame = frame;
        base.name = placeholderRoleName(q.role);
        base.placeholder = PlaceholderLink{q.role, q.index};
        // The master states "no fill" and "no stroke" outright, while layout placeholders leave
        // their appearance unset.
        if (onMaster) {
            AppearanceProps appearance;
            appearance.fill = NoFill::instance();
            appearance.stroke = noStroke();
            base.appearance = makeRef<AppearanceProps>(std::move(appearance));
        }
        return makeRef<ShapeObject>(id, std::move(base), PresetGeometry::make(QStringLiteral("rect")), std::move(text));
    }

    // Builds the base look that listStyle departs from. Fonts are given as theme slots and colours
    // as theme roles, so neither is fixed to a font name or an RGB value here.
    [[nodiscard]] MasterTextStyles textStyles() const
    {
        const ThemeTextSpec& look = m_spec.text;
        const TypeScaleSpec& s = m_spec.scale;
        const FontRef heading(ThemeFont{ThemeFontSlot::heading});
        const FontRef body(ThemeFont{ThemeFontSlot::body});
        const Ref<ColorValue> text = themeColor(ThemeColorRole::text1);
        MasterTextStyles styles;
        {
            ParagraphProps p = flushParagraph();
            p.alignment = ParagraphAlign::left;
            p.spaceBefore = TextSpacing::ofPoints(0);
            p.lineSpacing = TextSpacing::ofPercent(look.titleLineSpacing * 1000);
            RunProps r;
            r.latinFont = heading;
            r.size = size(s.title);
            r.bold = look.boldTitles;
            r.color = themeColor(look.titleColor);
            r.kerning = 0;
            styles[TextStyleRole::title] = levels(levelStyle(std::move(p), std::move(r)));
        }
        {
            ParagraphProps p = flushParagraph();
            p.spaceBefore = TextSpacing::ofPoints(0);
            RunProps r;
            r.latinFont = body;
            r.size = size(s.subtitle);
            r.color = themeColor(look.subtitleColor);
            r.kerning = 0;
            styles[TextStyleRole::subtitle] = levels(levelStyle(std::move(p), std::move(r)));
        }
        {
            // Font, colour and kerning are shared by all body levels and sit in the default level;
            // the five outline levels add only size and paragraph layout.
            RunProps base;
            base.latinFont = body;
            base.color = text;
            base.kerning = 0;
            std::vector<Ref<TextLevelStyle>> outline;
            for (int n = 0; n < 5; ++n) {
                const double x = bodySize(size_t(n));
                ParagraphProps p;
                // The negative indent hangs the bullet to the left of the text. At scale 1 the
                // first level has its text at 22 points and its bullet at 2.2, the second at 44
                // and 24.2.
                p.marginLeft = emu((n + 1) * 22.0);
                p.indent = -emu(19.8);
                p.bullet = Bullet(CharBullet{n % 2 == 0 ? QStringLiteral("•") : QStringLiteral("\u2013")});
                p.bulletColor = themeColor(look.bulletColor);
                // The gap is a share of the level's own text size, half for the first level and
                // 0.3 for the deeper ones. A 20 point first level gets 10 points, passed on as
                // 1000 hundredths.
                p.spaceBefore = TextSpacing::ofPoints(size((n == 0 ? 0.5 : 0.3) * x));
                p.lineSpacing = TextSpacing::ofPercent(look.bodyLineSpacing * 1000);
                RunProps r;
                r.size = size(x);
                outline.push_back(levelStyle(std::move(p), std::move(r)));
            }
            styles[TextStyleRole::body] = levels(levelStyle({}, std::move(base)), std::move(outline));
        }
        {
            RunProps r;
            r.latinFont = body;
            r.size = size(18);
            r.color = text;
            r.kerning = 0;
            styles[TextStyleRole::other] = levels(levelStyle({}, std::move(r)));
        }
        {
            RunProps r;
            r.latinFont = body;
            // Given directly in hundredths, 12 points, and not through size(), so notes keep their
            // size whatever the slide height.
            r.size = 1200;
            r.color = text;
            r.kerning = 0;
            styles[TextStyleRole::notes] = levels(levelStyle({}, std::move(r)));
        }
        return styles;
    }

    const ThemeSpec& m_spec;
    LibraryThemeRef m_ref;
    SlideSize m_size;
    // Owned by value because buildBundle passes in a merged temporary; the spec and texts belong
    // to the caller.
    LayoutRules m_rules;
    const ThemeTexts& m_texts;
    SlideGrid m_grid;
    double m_scale;
    const ThemeVariantSpec& m_variant;
    QString m_prefix;
};

} // namespace

QString LibraryThemeRef::idPrefix() const
{
    // Gives for example "lib.oceano.claro.pt_BR". parse must accept every prefix made here, so a
    // change to the form belongs in both.
    return QStringLiteral("lib.") + themeId + QLatin1Char('.') + QString::fromLatin1(themeVariantKey(variant))
        + QLatin1Char('.') + locale;
}

QString LibraryThemeRef::toString() const
{
    return QStringLiteral("LibraryThemeRef(") + idPrefix() + QLatin1Char(')');
}

std::optional<LibraryThemeRef> LibraryThemeRef::parse(const QString& prefix)
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(^lib\.([a-z][a-z0-9-]{0,23})\.(claro|escuro)\.([a-z]{2,3}(?:_[A-Z]{2})?)$)"));
    const auto match = pattern.match(prefix);
    if (!match.hasMatch())
        return std::nullopt;
    // The pattern lets through only two variant keys, which is why the optional is dereferenced
    // unchecked: themeVariantFromKey must know both. A further variant has to be added to the
    // pattern too.
    return LibraryThemeRef{match.captured(1), *themeVariantFromKey(match.captured(2)), match.captured(3)};
}

std::optional<LibraryThemeRef> LibraryThemeRef::fromPresentation(const Presentation& presentation)
{
    const auto root = presentation.find<DocumentRoot>(Presentation::rootId());
    // Only a presentation with exactly one master can be traced; a second one makes the answer
    // ambiguous, so the result is empty.
    if (!root || root->masterIds().size() != 1)
        return std::nullopt;
    const QString& masterId = root->masterIds().front();
    static const QString suffix = QStringLiteral("_master");
    if (!masterId.endsWith(suffix))
        return std::nullopt;
    // Undoes the master id built in Build::run, so the suffix must be the same in both places. An
    // unrelated id that merely ends in "_master" is turned down by parse.
    return parse(masterId.chopped(suffix.size()));
}

std::vector<EntityRef> ThemeBundle::entities() const
{
    std::vector<EntityRef> out;
    // The 2 stands for the theme and the master, which are added unconditionally.
    out.reserve(2 + layouts.size() + objects.size() + styles.size() + media.size());
    out.push_back(theme);
    out.push_back(master);
    out.insert(out.end(), layouts.begin(), layouts.end());
    out.insert(out.end(), objects.begin(), objects.end());
    out.insert(out.end(), styles.begin(), styles.end());
    out.insert(out.end(), media.begin(), media.end());
    return out;
}

SlideGrid SlideGrid::of(const SlideSize& size)
{
    SlideGrid g;
    // Margins are 6% of each side and the safe area is what remains, so both always add up to the
    // full size. A slide of 12192000 by 6858000 gets margins of 731520 and 411480, a safe area of
    // 10728960 by 6035040 and a gutter of 214579.
    g.marginX = roundHalfAway(double(size.width) * 0.06);
    g.marginY = roundHalfAway(double(size.height) * 0.06);
    g.safeWidth = size.width - 2 * g.marginX;
    g.safeHeight = size.height - 2 * g.marginY;
    g.gutter = roundHalfAway(double(g.safeWidth) * 0.02);
    return g;
}

int64_t SlideGrid::left(int c) const
{
    // Twelve columns and eleven gutters fill the safe width, so adding one gutter gives twelve
    // equal steps. Rounding happens once, on the whole offset, so errors do not build up from
    // column to column. On the 12192000 wide slide, column 6 starts at 731520 + 5471770 = 6203290.
    return marginX + roundHalfAway(double(c) * double(safeWidth + gutter) / 12.0);
}

LayoutRules mergeRules(const LayoutRules& library, const std::map<LayoutRole, LayoutRule>& overrides)
{
    if (overrides.empty())
        return library;
    LayoutRules out = library;
    // An override replaces the whole rule for its role and is not merged field by field, so one
    // without placeholders leaves that layout with none. Roles without an override, and the date,
    // footer and slide number rules, stay as in the library.
    for (const auto& [role, rule] : overrides)
        out.rules[role] = rule;
    return out;
}

ThemeBundle buildBundle(const ThemeSpec& spec, const LibraryThemeRef& ref, const SlideSize& size,
                        const LayoutRules& libraryRules, const ThemeTexts& texts)
{
    return Build(spec, ref, size, mergeRules(libraryRules, spec.layoutOverrides), texts).run();
}

Presentation presentationFor(const ThemeLibrary& library, const LibraryThemeRef& ref, const SlideSize& size,
                             const ThemeTexts& texts)
{
    const ThemeBundle bundle = library.bundle(ref, size, texts);
    std::vector<EntityRef> entities;
    // The root names the master by id, so the bundle has to be built first, and its entities are
    // then added next to the root. A single master is also what LibraryThemeRef::fromPresentation
    // requires.
    entities.push_back(makeRef<DocumentRoot>(size, DocumentMetadata{}, QStringList{}, QStringList{bundle.master->id()},
                                             DocumentDefaults{}, FormatDefaults::ooxml()));
    const auto rest = bundle.entities();
    entities.insert(entities.end(), rest.begin(), rest.end());
    return Presentation::fromEntities(entities);
}

} // namespace pellavo::core
