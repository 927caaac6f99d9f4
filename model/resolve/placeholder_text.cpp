/*
 * Swaps the text of a settled footer or date placeholder without changing the object passed in. A
 * small helper picks the replacement text, and the public function then either returns its
 * argument untouched or builds a new object, body, paragraph and run around that text. Paragraph
 * and run properties are shared with the input through their Refs.
 */
#include "model/resolve/placeholder_text.h"

#include "model/resolve/resolved_body.h"

#include <optional>

namespace pellavo::model {

namespace {

std::optional<QString> substituteText(PlaceholderFamily family, const SlideFooter& footer)
{
    if (family == PlaceholderFamily::footer && !footer.footerText.isEmpty())
        return footer.footerText;
    // No emptiness test here, unlike the footer: a fixedDate holding an empty string replaces the
    // text too.
    if (family == PlaceholderFamily::date)
        return footer.fixedDate;
    return std::nullopt;
}

} // namespace

Ref<ResolvedObject> withPlaceholderText(const Ref<ResolvedObject>& resolved, PlaceholderFamily family,
                                        const FieldContext& context)
{
    if (!resolved || !resolved->body)
        return resolved;
    const std::optional<QString> text = substituteText(family, context.footer);
    const ResolvedBody& body = *resolved->body;
    if (!text || body.paragraphs.empty() || body.hasFields())
        return resolved;

    const ResolvedParagraph& first = *body.paragraphs.front();
    auto run = std::make_shared<ResolvedRun>();
    run->text = *text;
    // A first paragraph without runs has no run look to copy, so its paragraph mark's look stands
    // in.
    run->props = first.runs.empty() ? first.endProps : first.runs.front()->props;

    auto paragraph = std::make_shared<ResolvedParagraph>();
    paragraph->source = first.source;
    paragraph->props = first.props;
    paragraph->runs = {std::move(run)};
    paragraph->endProps = first.endProps;

    auto newBody = std::make_shared<ResolvedBody>();
    newBody->props = body.props;
    newBody->paragraphs = {std::move(paragraph)};

    // The fields are copied one by one, so a field added to ResolvedObject keeps its default here
    // until it is copied too.
    auto copy = std::make_shared<ResolvedObject>();
    copy->object = resolved->object;
    copy->frame = resolved->frame;
    copy->appearance = resolved->appearance;
    copy->body = std::move(newBody);
    copy->geometry = resolved->geometry;
    copy->inheritsFrom = resolved->inheritsFrom;
    copy->emptyPlaceholder = false;
    return copy;
}

} // namespace pellavo::model
