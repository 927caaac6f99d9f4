/*
 * Builds whole text bodies and rewrites them while sharing whatever stays the same. The rewriting
 * operations delegate to the content, list style and property types, then compare the returned
 * pointers with the old ones: identical pointers mean the body itself goes back, otherwise
 * copyWith wraps the new parts. This relies on those lower operations returning their argument
 * when they change nothing. The queries walk paragraphs and runs in order, with offsets counting
 * one extra unit between paragraphs.
 */
#include "model/text/text_body.h"

#include "model/base/hash.h"
#include "model/base/text_form.h"
#include "model/style/color_map.h"
#include "model/style/theme_colors.h"

namespace pellavo::model {

// These definitions match the extern template declarations in the header, which stop other
// translation units from instantiating the containers implicitly. Removing one can leave those
// units with unresolved symbols.
template struct TextRunOf<RunProps>;
template struct ParagraphOf<RunProps, ParagraphAttrs>;
template struct TextBodyOf<RunProps, ParagraphAttrs>;

namespace {

Ref<TextContent> oneEmptyParagraph(Ref<ParagraphAttrs> attrs)
{
    return TextContent::make({Paragraph::make(std::move(attrs))});
}

} // namespace

const Ref<TextBody>& TextBody::empty()
{
    // Key 1 rather than 0, because withUniqueKeys treats 0 as missing; with it, normalized() hands
    // this body back unchanged.
    static const Ref<TextBody> value = makeRef<TextBody>(TextBody{
        BodyProps::empty(), TextLevels::empty(), oneEmptyParagraph(ParagraphAttrs::defaults()->copyWith({.key = 1}))});
    return value;
}

const Ref<TextBody>& TextBody::defaultFor(bool placeholderLinked)
{
    // Both constants are built on the first call, whichever is asked for, and later calls return
    // the same pointers.
    static const Ref<TextBody> free = [] {
        auto props = makeRef<BodyProps>(BodyProps{.anchor = TextAnchor::middle});
        auto paragraphProps = makeRef<ParagraphProps>(ParagraphProps{.alignment = ParagraphAlign::center});
        auto attrs = ParagraphAttrs::defaults()->copyWith({.key = 1, .props = paragraphProps});
        return makeRef<TextBody>(TextBody{props, TextLevels::empty(), oneEmptyParagraph(attrs)});
    }();
    // Made from the same parts as empty() but a separate object, so a pointer comparison with
    // empty() does not recognise it.
    static const Ref<TextBody> linked = makeRef<TextBody>(
        TextBody{BodyProps::empty(), TextLevels::empty(), oneEmptyParagraph(ParagraphAttrs::defaults()->copyWith({.key = 1}))});
    return placeholderLinked ? linked : free;
}

Ref<TextBody> TextBody::plain(const QString& text, Ref<BodyProps> props)
{
    // "a\n\nb" gives three paragraphs with keys 1, 2 and 3, the second without runs; a trailing
    // "\n" adds an empty last paragraph.
    const QStringList lines = text.split(u'\n'); // "" gives one empty line
    TextContent::ParagraphList paragraphs;
    paragraphs.reserve(size_t(lines.size()));
    int key = 0;
    for (const QString& line : lines) {
        auto attrs = ParagraphAttrs::defaults()->copyWith({.key = ++key});
        Paragraph::RunList runs;
        // Skipping empty lines keeps empty runs out, so withCoalescedRuns has nothing to drop
        // here.
        if (!line.isEmpty())
            runs.push_back(TextRun::make(line, RunProps::empty()));
        paragraphs.push_back(Paragraph::make(std::move(attrs), std::move(runs)));
    }
    // A null props argument falls back to the empty set, which keeps the member's rule of never
    // being null.
    return makeRef<TextBody>(TextBody{props ? std::move(props) : BodyProps::empty(), TextLevels::empty(),
                                      TextContent::make(std::move(paragraphs))});
}

Ref<TextBody> TextBody::copyWith(const Changes& changes) const
{
    // The copy shares all parts with the receiver. As null means keep, a part is cleared by
    // passing its empty() value.
    TextBody out = *this;
    if (changes.content)
        out.content = changes.content;
    if (changes.listStyle)
        out.listStyle = changes.listStyle;
    if (changes.props)
        out.props = changes.props;
    return makeRef<TextBody>(std::move(out));
}

Ref<TextBody> TextBody::normalized(const Ref<TextBody>& body)
{
    Ref<TextContent> content = body->content;
    // The paragraph has to be added before the key repair, which then renumbers it if its key is
    // 0: maxKey() is 0, so it gets 1.
    if (content->paragraphs.empty())
        content = oneEmptyParagraph(ParagraphAttrs::defaults());
    // Example: keys 0, 4, 4 become 5, 4, 6, since new numbers start above the highest key present.
    content = TextContent::withUniqueKeys(content);
    if (content == body->content)
        return body;
    return body->copyWith({.content = std::move(content)});
}

Ref<TextBody> TextBody::withCoalescedRuns(const Ref<TextBody>& body)
{
    // Runs "ab", "" and "c" with equal properties become one run "abc": the empty one is skipped,
    // so its neighbours still meet.
    auto content = TextContent::coalesced(body->content);
    if (content == body->content)
        return body;
    return body->copyWith({.content = std::move(content)});
}

Ref<TextBody> TextBody::withFixedColors(const Ref<TextBody>& body, const ThemeColors& colors, const ColorMap& map)
{
    auto listStyle = TextLevels::withFixedColors(body->listStyle, colors, map);
    TextContent::ParagraphList paragraphs;
    paragraphs.reserve(body->paragraphs().size());
    bool contentChanged = false;
    for (const auto& p : body->paragraphs()) {
        const ParagraphAttrs& attrs = *p->props;
        auto props = ParagraphProps::withFixedColors(attrs.props, colors, map);
        auto runDefaults = RunProps::withFixedColors(attrs.runDefaults, colors, map);
        Ref<ParagraphAttrs> newAttrs = p->props;
        // Both values are passed even if only one changed; the other is still its old pointer.
        if (props != attrs.props || runDefaults != attrs.runDefaults)
            newAttrs = attrs.copyWith({.props = props, .runDefaults = runDefaults});
        Paragraph::RunList runs;
        runs.reserve(p->runs.size());
        bool runsChanged = false;
        for (const auto& run : p->runs) {
            auto runProps = RunProps::withFixedColors(run->props, colors, map);
            runs.push_back(runProps == run->props ? run : TextRun::make(run->text, runProps));
            // Compares pointers, so a run counts as changed only if a new one was made for it.
            runsChanged |= runs.back() != run;
        }
        if (newAttrs == p->props && !runsChanged) {
            // Unchanged paragraphs are collected too, because a later change turns this list into
            // the complete new content.
            paragraphs.push_back(p);
            continue;
        }
        paragraphs.push_back(Paragraph::make(newAttrs, runsChanged ? std::move(runs) : p->runs));
        contentChanged = true;
    }
    if (!contentChanged && listStyle == body->listStyle)
        return body;
    // If only the list style changed, the collected list is discarded and the old content stays
    // shared.
    return body->copyWith(
        {.content = contentChanged ? TextContent::make(std::move(paragraphs)) : body->content, .listStyle = listStyle});
}

bool TextBody::isBlank() const
{
    // A body without paragraphs or runs is blank, while a single space or line break is enough to
    // make it not blank.
    for (const auto& p : content->paragraphs)
        for (const auto& run : p->runs)
            if (!run->text.isEmpty())
                return false;
    return true;
}

QStringList TextBody::paragraphStyleIds() const
{
    QStringList ids;
    // Paragraphs without a style leave no gap, so positions in the result need not match paragraph
    // indexes.
    for (const auto& p : content->paragraphs)
        if (p->props->styleId)
            ids << *p->props->styleId;
    return ids;
}

std::optional<LinkAction> TextBody::linkAt(qsizetype offset) const
{
    if (offset < 0)
        return std::nullopt;
    qsizetype pos = 0;
    for (const auto& p : content->paragraphs) {
        for (const auto& run : p->runs) {
            pos += run->length();
            // The strict comparison gives a boundary to the run on the right and passes over empty
            // runs. With runs "ab" and "cd", offset 1 finds the first, 2 the second, and 4 is the
            // paragraph's end.
            if (offset < pos)
                return run->props->link;
        }
        if (offset == pos)
            return std::nullopt; // the paragraph's end
        // Counts the "\n" between paragraphs, so after "abcd" the next paragraph starts at offset
        // 5.
        pos += 1;
    }
    return std::nullopt;
}

bool TextBody::operator==(const TextBody& o) const
{
    return refEquals(props, o.props) && refEquals(listStyle, o.listStyle) && refEquals(content, o.content);
}

size_t TextBody::hash() const
{
    // The extras are one shared constant, so hashing them cannot separate bodies that compare
    // equal.
    return hashAll(props, listStyle, content, extras());
}

QString TextBody::toString() const
{
    // Counts stored paragraphs: content with none prints 0, although it reads as one empty
    // paragraph.
    return QStringLiteral("TextBody(") + intText(int64_t(content->paragraphs.size())) + QStringLiteral(" parágrafos)");
}

} // namespace pellavo::model
