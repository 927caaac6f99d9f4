/*
 * Hashes and prints the items of a laid-out chart and picks them out by kind. The hashes take in
 * the same fields as the defaulted comparisons, so a field added to either struct must be added to
 * its hash as well.
 */
#include "model/chart/chart_scene.h"

#include "model/base/hash.h"
#include "model/base/text_form.h"

namespace pellavo::model {

namespace {

QString colorText(const std::optional<FixedColor>& c)
{
    return c ? c->toString() : QStringLiteral("null");
}

} // namespace

size_t ChartShape::hash() const
{
    return hashAll(path, fill, stroke, strokeWidth, round);
}

QString ChartShape::toString() const
{
    return QStringLiteral("ChartShape(") + path.toString() + QStringLiteral(", ") + colorText(fill)
        + QStringLiteral(", ") + colorText(stroke) + QStringLiteral(", ") + doubleText(strokeWidth)
        + QStringLiteral(", ") + (round ? QStringLiteral("true") : QStringLiteral("false")) + u')';
}

size_t ChartText::hash() const
{
    // style leaves bold out of both its hash and its comparison, so texts that differ just in bold
    // count as equal.
    return hashAll(text, at, style, align, baseline, rotation);
}

QString ChartText::toString() const
{
    // The model:: qualifier is needed because the member toString hides the namespace's functions
    // of that name. The style is not printed.
    return QStringLiteral("ChartText(") + text + QStringLiteral(", ") + at.toString() + QStringLiteral(", ")
        + model::toString(align) + QStringLiteral(", ") + model::toString(baseline) + QStringLiteral(", ")
        + doubleText(rotation) + u')';
}

std::vector<ChartShape> ChartScene::shapes() const
{
    std::vector<ChartShape> out;
    // Matching items are copied, so changing the result leaves the scene as it was.
    for (const auto& item : items)
        if (const auto* s = std::get_if<ChartShape>(&item))
            out.push_back(*s);
    return out;
}

std::vector<ChartText> ChartScene::texts() const
{
    std::vector<ChartText> out;
    for (const auto& item : items)
        if (const auto* t = std::get_if<ChartText>(&item))
            out.push_back(*t);
    return out;
}

} // namespace pellavo::model
