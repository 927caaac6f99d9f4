/*
 * Walks a presentation slide by slide and gathers an issue for a blank title, for missing
 * alternative text and for text with too little contrast. AccessibilityCheck::check makes one
 * Resolver and one report, and a SlideCheck per slide appends to that report in deck order.
 * Contrast is worked out from sets of opaque colours: the slide background gives the first set,
 * and an object's fill, then a table cell's fill, turns it into the set behind the text. An empty
 * optional in place of a set means the colours can't be known, and such texts are counted instead
 * of judged.
 */
#include "core/a11y_check/accessibility_check.h"

#include "model/base/text_form.h"
#include "model/document/document_root.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/objects/object_container.h"
#include "model/resolve/resolved_body.h"
#include "model/resolve/resolved_object.h"
#include "model/resolve/resolved_table.h"
#include "model/resolve/resolver.h"
#include "model/style/color.h"
#include "model/style/color_math.h"
#include "model/style/fill.h"
#include "model/text/text_body.h"
#include "render/slide/slide_renderer.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace pellavo::core {

using namespace model;

namespace {

using Colors = std::vector<Ref<FixedColor>>;

Ref<FixedColor> opaque(int32_t rgb)
{
    // The mask keeps the three 8-bit channels and drops any higher bits.
    return FixedColor::make(rgb & 0xFFFFFF);
}

// The failing pair furthest below its requirement. Both fields are set together, so testing ratio
// alone is enough before reading required; both stay empty while nothing fails.
struct Worst {
    std::optional<double> ratio;
    std::optional<double> required;
};

bool hasVisibleText(const ResolvedBody& body)
{
    for (const auto& paragraph : body.paragraphs)
        for (const auto& run : paragraph->runs)
            if (!run->text.trimmed().isEmpty())
                return true;
    return false;
}

void measure(const ResolvedBody& body, const Colors& behind, Worst& worst)
{
    for (const auto& paragraph : body.paragraphs)
        for (const auto& run : paragraph->runs) {
            // Blank runs are skipped because their colour can't be seen, so they must not produce
            // an issue.
            if (run->text.trimmed().isEmpty())
                continue;
            const ResolvedRunProps& props = *run->props;
            // Bold lowers the size limit: bold text at 1400 needs 3.0, while regular text at 1400
            // needs 4.5 and reaches 3.0 only from 1800.
            const double required = props.size >= 1800 || (props.bold && props.size >= 1400) ? 3.0 : 4.5;
            for (const Ref<FixedColor>& under : behind) {
                // Translucent text is first blended over the colour below it, since the blend is
                // what the reader sees and contrastRatio ignores alpha.
                const double ratio = contrastRatio(*AccessibilityCheck::blendOver(*props.color, *under), *under);
                if (ratio >= required)
                    continue;
                // Compared as a share of the requirement, not as a bare ratio: 4.2 of 4.5 is 0.93
                // and beats 2.9 of 3.0, which is 0.97, though 4.2 is the larger ratio.
                if (!worst.ratio || ratio / required < *worst.ratio / *worst.required) {
                    worst.ratio = ratio;
                    worst.required = required;
                }
            }
        }
}

QString twoDecimals(double value)
{
    char buffer[64];
    // std::to_chars ignores the locale, so the decimal sign is a point everywhere. It writes no
    // terminator, hence the length taken from result.ptr. A failing 4.499 prints as 4.50.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
    return QString::fromLatin1(buffer, int(result.ptr - buffer));
}

class SlideCheck {
public:
    SlideCheck(const Presentation& presentation, Resolver& resolver, const Slide& slide, int number, A11yReport& report)
        : m_presentation(presentation), m_resolver(resolver), m_slide(slide), m_number(number), m_report(report)
    {
    }

    void run()
    {
        // slideTitle falls back to the slide's name, so this issue appears only when that name is
        // blank too.
        if (AccessibilityCheck::slideTitle(m_presentation, m_slide).trimmed().isEmpty())
            m_report.issues.push_back(A11yIssue{A11yIssueKind::missingSlideTitle, m_slide.id(), m_number,
                                                std::nullopt, std::nullopt, QString(), std::nullopt, std::nullopt});
        // White is the base, so a background without a fill counts as white and a translucent one
        // is blended with it. This must be set before the loop, because visit reads m_colors.
        m_colors = AccessibilityCheck::colorsBehind(render::SlideRenderer::backgroundFillOf(m_resolver, m_slide.id()),
                                                    Colors{opaque(0xFFFFFF)});
        for (const QString& id : m_slide.children()) {
            const auto object = m_presentation.find<SlideObject>(id);
            if (!object || object->base().hidden)
                continue;
            // Asked only of the slide's direct children; visit goes into containers for contrast
            // alone. For one object, this issue comes before its contrast issue.
            if (!object->base().decorative && object->base().altText.trimmed().isEmpty()
                && AccessibilityCheck::needsAltText(*object))
                m_report.issues.push_back(A11yIssue{A11yIssueKind::missingAltText, m_slide.id(), m_number, object->id(),
                                                    object->type(), object->base().name, std::nullopt, std::nullopt});
            visit(*object);
        }
    }

private:
    void visit(const SlideObject& object)
    {
        // A container is not measured itself. Its visible children are, recursively, and a hidden
        // child takes its whole subtree out of the check.
        if (const ObjectContainer* container = ObjectContainer::of(object)) {
            for (const QString& id : container->children()) {
                const auto child = m_presentation.find<SlideObject>(id);
                if (child && !child->base().hidden)
                    visit(*child);
            }
            return;
        }
        auto [issue, unmeasured] =
            AccessibilityCheck::objectContrast(m_resolver, object, m_slide.id(), m_number, m_colors);
        if (issue)
            m_report.issues.push_back(std::move(*issue));
        // Added even when an issue was found, since a table can have both failing cells and cells
        // that can't be measured.
        m_report.unmeasured += unmeasured;
    }

    const Presentation& m_presentation;
    Resolver& m_resolver;
    const Slide& m_slide;
    int m_number;
    A11yReport& m_report;
    std::optional<Colors> m_colors;
};

} // namespace

double contrastRatio(const FixedColor& a, const FixedColor& b)
{
    const double la = ColorMath::relativeLuminance(a);
    const double lb = ColorMath::relativeLuminance(b);
    // The larger luminance goes on top, so the order of arguments doesn't matter. Black and white
    // give (1 + 0.05) / (0 + 0.05) = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QString valueName(A11yIssueKind kind)
{
    switch (kind) {
    case A11yIssueKind::missingAltText:
        return QStringLiteral("missingAltText");
    case A11yIssueKind::missingSlideTitle:
        return QStringLiteral("missingSlideTitle");
    case A11yIssueKind::lowContrast:
        break;
    }
    return QStringLiteral("lowContrast");
}

QString toString(A11yIssueKind kind)
{
    return QStringLiteral("A11yIssueKind.") + valueName(kind);
}

bool A11yIssue::operator==(const A11yIssue& other) const
{
    // Ratios are compared as exact doubles, so two issues can differ while toString prints the
    // same two decimals.
    return kind == other.kind && slideId == other.slideId && slideNumber == other.slideNumber
        && objectId == other.objectId && ratio == other.ratio && required == other.required;
}

QString A11yIssue::toString() const
{
    QString out = QStringLiteral("A11yIssue(") + valueName(kind) + QStringLiteral(", slide ")
        + QString::number(slideNumber) + QStringLiteral(", ") + objectId.value_or(QStringLiteral("null"));
    if (ratio)
        out += QStringLiteral(", ") + twoDecimals(*ratio);
    return out + u')';
}

std::vector<A11yIssue> A11yReport::issuesOf(const Presentation& presentation)
{
    return AccessibilityCheck::check(presentation).issues;
}

A11yReport AccessibilityCheck::check(const Presentation& presentation)
{
    Resolver resolver(presentation);
    A11yReport report;
    const auto root = presentation.find<DocumentRoot>(DocumentRoot::rootId());
    if (!root)
        return report;
    int number = 0;
    for (const QString& id : root->slideIds()) {
        // Counted before the lookup, so an id that finds no slide still uses up its position: if
        // the second of three is not found, the last is reported as slide 3.
        ++number;
        const auto slide = presentation.find<Slide>(id);
        if (slide)
            SlideCheck(presentation, resolver, *slide, number, report).run();
    }
    return report;
}

QString AccessibilityCheck::slideTitle(const Presentation& presentation, const Slide& slide)
{
    for (const QString& id : slide.children()) {
        const auto object = presentation.find<SlideObject>(id);
        if (!object || !object->base().placeholder || object->base().placeholder->family() != PlaceholderFamily::title)
            continue;
        const Ref<TextBody> body = object->text();
        if (!body)
            continue;
        // Line breaks become blanks before trimming, so a title made only of breaks ends up empty
        // and the search goes on to the next placeholder.
        const QString text = body->plainText().replace(u'\n', u' ').trimmed();
        if (!text.isEmpty())
            return text;
    }
    return slide.name();
}

bool AccessibilityCheck::needsAltText(const SlideObject& object)
{
    switch (object.type()) {
    case ObjectType::shape: {
        if (object.base().placeholder)
            return false;
        const Ref<TextBody> body = object.text();
        // A shape with text of its own needs no description; one without a body or with blank text
        // does.
        return !body || body->plainText().trimmed().isEmpty();
    }
    case ObjectType::table:
    case ObjectType::connector:
        return false;
    default:
        return true;
    }
}

std::optional<Colors> AccessibilityCheck::colorsBehind(const Ref<Fill>& fill, const std::optional<Colors>& under)
{
    // Returns a borrowed pointer, valid while the fill holds the colour, or null when the colour
    // is absent or not fixed. The isFixed test is what permits the cast.
    const auto fixedOf = [](const Ref<ColorValue>& color) -> const FixedColor* {
        return color && color->isFixed() ? static_cast<const FixedColor*>(color.get()) : nullptr;
    };
    Colors out;
    if (under) {
        if (!fill || fill->kind() == Fill::Kind::noFill)
            return under;
        if (fill->kind() == Fill::Kind::color) {
            const FixedColor* color = fixedOf(static_cast<const ColorFill&>(*fill).color);
            if (!color)
                return std::nullopt;
            for (const Ref<FixedColor>& below : *under)
                out.push_back(blendOver(*color, *below));
            return out;
        }
        if (fill->kind() == Fill::Kind::gradient) {
            // Each fixed stop is blended over each colour below, so 3 such stops over 2 colours
            // give 6 candidates, and measure looks for the worst of them.
            for (const ColorStop& stop : static_cast<const GradientFill&>(*fill).stops)
                if (const FixedColor* color = fixedOf(stop.color))
                    for (const Ref<FixedColor>& below : *under)
                        out.push_back(blendOver(*color, *below));
            return out;
        }
        return std::nullopt;
    }
    if (fill && fill->kind() == Fill::Kind::color) {
        const FixedColor* color = fixedOf(static_cast<const ColorFill&>(*fill).color);
        // With nothing known below, a translucent colour has no definite result, so only full
        // opacity is accepted.
        if (color && color->alpha >= 1)
            return Colors{opaque(color->rgb)};
        return std::nullopt;
    }
    if (fill && fill->kind() == Fill::Kind::gradient) {
        const auto& stops = static_cast<const GradientFill&>(*fill).stops;
        if (stops.empty())
            return std::nullopt;
        for (const ColorStop& stop : stops) {
            const FixedColor* color = fixedOf(stop.color);
            // One translucent or non-fixed stop makes the whole gradient unknown here.
            if (!color || color->alpha < 1)
                return std::nullopt;
            out.push_back(opaque(color->rgb));
        }
        return out;
    }
    return std::nullopt;
}

Ref<FixedColor> AccessibilityCheck::blendOver(const FixedColor& color, const FixedColor& under)
{
    const double a = std::clamp(color.alpha, 0.0, 1.0);
    if (a >= 1)
        return opaque(color.rgb);
    const auto channel = [a](int32_t c, int32_t u, int shift) {
        // Works on one channel and shifts it back into place, so the three results can be joined
        // with OR. Red 0xFF0000 at alpha 0.5 over white gives 255, 127.5 and 127.5, rounded to
        // 0xFF8080.
        const double v = ((c >> shift) & 0xFF) * a + ((u >> shift) & 0xFF) * (1 - a);
        return int32_t(std::clamp(std::round(v), 0.0, 255.0)) << shift;
    };
    return opaque(channel(color.rgb, under.rgb, 16) | channel(color.rgb, under.rgb, 8) | channel(color.rgb, under.rgb, 0));
}

std::pair<std::optional<A11yIssue>, int> AccessibilityCheck::objectContrast(Resolver& resolver,
                                                                            const SlideObject& object,
                                                                            const QString& slideId, int slideNumber,
                                                                            const std::optional<Colors>& slideColors)
{
    const Ref<ResolvedObject> resolved = resolver.resolveObject(object.id());
    if (!resolved)
        return {std::nullopt, 0};
    const std::optional<Colors> behind = colorsBehind(resolved->appearance.fill, slideColors);
    Worst worst;
    int unmeasured = 0;
    if (object.type() == ObjectType::shape) {
        if (!resolved->body || !hasVisibleText(*resolved->body))
            return {std::nullopt, 0};
        // A shape counts as one unmeasured text, however many runs it has.
        if (!behind)
            return {std::nullopt, 1};
        measure(*resolved->body, *behind, worst);
    } else if (const Ref<ResolvedTable> table = resolved->table(); object.type() == ObjectType::table && table) {
        for (const ResolvedTableCellAt& cell : table->cells()) {
            if (!cell->body || !hasVisibleText(*cell->body))
                continue;
            // The cell's fill lies over the table's own result. Even when that is unknown, a cell
            // with an opaque fixed fill can still be measured.
            const std::optional<Colors> cellColors = colorsBehind(cell.fill(), behind);
            if (!cellColors) {
                ++unmeasured;
                continue;
            }
            // worst is shared by all cells, so a table yields at most one issue, for its worst
            // text.
            measure(*cell->body, *cellColors, worst);
        }
    } else {
        return {std::nullopt, 0};
    }
    if (!worst.ratio)
        return {std::nullopt, unmeasured};
    return {A11yIssue{A11yIssueKind::lowContrast, slideId, slideNumber, object.id(), object.type(), object.base().name,
                      worst.ratio, worst.required},
            unmeasured};
}

} // namespace pellavo::core
