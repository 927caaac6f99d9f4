/*
 * Gives the settled text records their equality, hashes and printed forms, and derives changed
 * bodies and paragraphs from existing ones. Derivation never edits a shared object: recolouring
 * and field filling build new runs and paragraphs and reuse whatever stays the same through its
 * Ref. Field filling relies on this to keep the identity of paragraphs without fields. The derived
 * values keep their source paragraph, so they still lead back to the stored text.
 */
#include "model/resolve/resolved_body.h"

#include <algorithm>

#include "model/base/hash.h"
#include "model/base/text_form.h"

namespace pellavo::model {

size_t ResolvedBodyProps::hash() const
{
    // The same ten fields that the defaulted equality compares; a field added to the struct joins
    // equality by itself but has to be added here by hand.
    return hashAll(anchor, insetLeft, insetTop, insetRight, insetBottom, wrap, autofit, columns, columnSpacing,
                   vertical);
}

QString ResolvedBodyProps::toString() const
{
    return QStringLiteral("ResolvedBodyProps(") + valueName(anchor) + QStringLiteral(", ") + intText(insetLeft)
        + u' ' + intText(insetTop) + u' ' + intText(insetRight) + u' ' + intText(insetBottom)
        + QStringLiteral(", wrap=") + (wrap ? QStringLiteral("true") : QStringLiteral("false"))
        + QStringLiteral(", ") + autofit.toString() + QStringLiteral(", ") + intText(columns)
        + QStringLiteral(" × ") + intText(columnSpacing) + QStringLiteral(", ") + valueName(vertical) + u')';
}

ResolvedRunProps ResolvedRunProps::withColor(Ref<FixedColor> newColor) const
{
    ResolvedRunProps copy = *this;
    copy.color = std::move(newColor);
    return copy;
}

bool ResolvedRunProps::operator==(const ResolvedRunProps& o) const
{
    // The colour is compared through refEquals, so two separately made but equal colours do not
    // make the runs differ.
    return latin == o.latin && latinRef == o.latinRef && eastAsian == o.eastAsian
        && complexScript == o.complexScript && size == o.size && bold == o.bold && italic == o.italic
        && underline == o.underline && strike == o.strike && refEquals(color, o.color) && baseline == o.baseline
        && language == o.language && link == o.link && field == o.field && kerning == o.kerning
        && letterSpacing == o.letterSpacing && caps == o.caps;
}

size_t ResolvedRunProps::hash() const
{
    // Has to cover no field that equality ignores, or equal records could hash differently.
    return hashAll(latin, latinRef, eastAsian, complexScript, size, bold, italic, underline, strike, color,
                   baseline, language, link, field, kerning, letterSpacing, caps);
}

QString ResolvedRunProps::toString() const
{
    // Dividing by 100.0 keeps half points: 1850 gives 18.5, where integer division would give 18.
    QString out = QStringLiteral("ResolvedRunProps(") + latin + u' ' + doubleText(size / 100.0)
        + QStringLiteral(" pt");
    if (bold)
        out += QStringLiteral(" negrito");
    if (italic)
        out += QStringLiteral(" itálico");
    return out + QStringLiteral(", ") + (color ? color->toString() : QStringLiteral("null")) + u')';
}

bool ResolvedParagraphProps::operator==(const ResolvedParagraphProps& o) const
{
    return align == o.align && spaceBefore == o.spaceBefore && spaceAfter == o.spaceAfter
        && lineSpacing == o.lineSpacing && marginLeft == o.marginLeft && marginRight == o.marginRight
        && indent == o.indent && bullet == o.bullet && refEquals(bulletColor, o.bulletColor)
        && bulletSize == o.bulletSize && bulletFont == o.bulletFont && rtl == o.rtl;
}

size_t ResolvedParagraphProps::hash() const
{
    return hashAll(align, spaceBefore, spaceAfter, lineSpacing, marginLeft, marginRight, indent, bullet,
                   bulletColor, bulletSize, bulletFont, rtl);
}

QString ResolvedParagraphProps::toString() const
{
    return QStringLiteral("ResolvedParagraphProps(") + valueName(align) + QStringLiteral(", margem=")
        + intText(marginLeft) + QStringLiteral(", recuo=") + intText(indent) + QStringLiteral(", ")
        + bullet.toString() + u')';
}

Ref<ResolvedParagraph> ResolvedParagraph::withColor(const Ref<FixedColor>& color) const
{
    auto copy = std::make_shared<ResolvedParagraph>();
    copy->source = source;
    // Only a set bullet colour needs new properties. A null one follows the text colour, which
    // changes with the runs below, so the existing record can be shared.
    if (props && props->bulletColor) {
        auto recoloured = std::make_shared<ResolvedParagraphProps>(*props);
        recoloured->bulletColor = color;
        copy->props = std::move(recoloured);
    } else {
        copy->props = props;
    }
    copy->runs.reserve(runs.size());
    for (const auto& run : runs) {
        // This local props hides the paragraph's member of the same name. Link, field and the
        // other run properties come along unchanged.
        auto props = makeRef<ResolvedRunProps>(run->props->withColor(color));
        copy->runs.push_back(makeRef<ResolvedRun>(ResolvedRun{run->text, std::move(props)}));
    }
    // Without this an empty paragraph, which has no runs to recolour, would keep its old colour.
    copy->endProps = makeRef<ResolvedRunProps>(endProps->withColor(color));
    return copy;
}

QString ResolvedBody::toString() const
{
    return QStringLiteral("ResolvedBody(") + intText(int64_t(paragraphs.size())) + QStringLiteral(" parágrafos)");
}

bool ResolvedBody::hasFields() const
{
    for (const auto& paragraph : paragraphs)
        for (const auto& run : paragraph->runs)
            if (run->props->field)
                return true;
    return false;
}

Ref<ResolvedBody> ResolvedBody::fillFields(const Ref<ResolvedBody>& body,
                                           const std::function<std::optional<QString>(FieldKind)>& fieldText)
{
    // body is dereferenced at once, so it must not be null.
    if (!body->hasFields())
        return body;
    auto out = std::make_shared<ResolvedBody>();
    out->props = body->props;
    out->paragraphs.reserve(body->paragraphs.size());
    for (const auto& paragraph : body->paragraphs) {
        const bool hasField = std::any_of(paragraph->runs.begin(), paragraph->runs.end(),
                                          [](const Ref<ResolvedRun>& run) { return run->props->field.has_value(); });
        if (!hasField) {
            // Pushing the same Ref keeps the paragraph's identity, so caches keyed on it stay
            // usable.
            out->paragraphs.push_back(paragraph);
            continue;
        }
        // The copy has its own list of runs, but the entries still point to the runs of the
        // original paragraph. Field runs are therefore replaced below, not modified.
        auto filled = std::make_shared<ResolvedParagraph>(*paragraph);
        // Taken by reference so that the assignment at the end of the loop changes the slot in the
        // new list.
        for (Ref<ResolvedRun>& run : filled->runs) {
            if (!run->props->field)
                continue;
            // Calling an empty std::function throws, hence the test first.
            std::optional<QString> text = fieldText ? fieldText(*run->props->field) : std::nullopt;
            QString shown = run->text;
            // With the text "3", "Page " followed by U+FFFC becomes "Page 3"; with no text it
            // becomes "Page ". A field run without U+FFFC keeps its text.
            shown.replace(QChar(0xFFFC), text.value_or(QString()));
            // The properties keep their field, so hasFields() is still true for the filled body.
            run = makeRef<ResolvedRun>(ResolvedRun{std::move(shown), run->props});
        }
        out->paragraphs.push_back(std::move(filled));
    }
    return out;
}

} // namespace pellavo::model
