/*
 * Edits a text body and holds the result to the model limits. A replacement runs on the normalised
 * body: its counts are checked first, then one editor builds the new content, and withContent
 * checks the limits again, repairs keys and wraps the content in a body.
 */
#include "model/text/text_edits.h"

#include "model/entity/model_limits.h"
#include "model/text/text_ops.h"

namespace pellavo::model {

template <>
BodyTextEdits BodyTextEdits::forBody(const TextBody& body)
{
    // Keys continue above every key of the body, in the order paragraphs are made.
    return BodyTextEdits(ParagraphAttrs::defaults(),
                         [counter = body.content->maxKey()](const Ref<ParagraphAttrs>& attrs, bool) mutable {
                             // The counter lives in the lambda and rises before use: with a
                             // highest key of 7, new paragraphs get 8, then 9. A copied editor
                             // copies the counter too, so both would hand out the same keys.
                             return attrs->copyWith({.key = ++counter});
                         });
}

template class TextEdits<RunProps, ParagraphAttrs>;

namespace {

void checkTextLimits(const TextCounts& counts)
{
    checkModelLimit(ModelLimits::textCharacters, counts.characters);
    checkModelLimit(ModelLimits::textParagraphs, counts.paragraphs);
}

TextCounts countsOf(const TextContent& content)
{
    // An empty content counts 0 paragraphs here, while countsAfterReplace counts its placeholder
    // as 1.
    TextCounts counts{0, int64_t(content.paragraphs.size())};
    for (const auto& paragraph : content.paragraphs)
        counts.characters += paragraph->length();
    return counts;
}

} // namespace

Ref<TextBody> TextBody::withContent(const Ref<TextBody>& body, Ref<TextContent> content)
{
    // Key repair changes neither count, so the limits go first and a refused
    // content costs nothing.
    checkTextLimits(countsOf(*content));
    content = TextContent::withUniqueKeys(content);
    if (content == body->content)
        return body;
    return body->copyWith({.content = std::move(content)});
}

Ref<RunProps> TextBody::typingStyleAt(qsizetype offset) const
{
    const auto edits = BodyTextEdits::forBody(*this);
    // Text typed beside a field takes the look of the field's run without becoming a field itself.
    auto props = RunProps::withField(edits.styleAt(*content, offset, RunProps::empty()), std::nullopt);
    return RunProps::withExtras(props, props->extras.without(QStringLiteral("inline")));
}

Ref<TextBody> TextBody::replaceText(const Ref<TextBody>& body, qsizetype start, qsizetype end, const QString& text,
                                    Ref<RunProps> style)
{
    const Ref<TextBody> normal = normalized(body);
    const auto edits = BodyTextEdits::forBody(*normal);
    const QString cleaned = TextOps::clean(text);
    checkTextLimits(edits.countsAfterReplace(*normal->content, start, end, cleaned));
    // The lower end decides the style, so a selection reversed as 9 to 4 takes the style at 4.
    if (!style)
        style = normal->typingStyleAt(edits.range(*normal->content, start, end).first);
    return withContent(normal, edits.replace(normal->content, start, end, cleaned, style));
}

} // namespace pellavo::model
