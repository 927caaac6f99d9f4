/*
 * Cuts a range out of a text body and turns it into runs that carry their own look. The body is
 * normalized first, then its paragraphs are walked with one running offset in which a paragraph
 * break counts as one unit; runs that overlap the range are clipped and their unset properties
 * filled from the resolved body. The store makes the marker ids and shares ownership of the last
 * fragment.
 */
#include "engine/text_edit/text_fragment.h"

#include "model/resolve/resolved_body.h"
#include "model/text/text_body.h"

#include <QDateTime>

#include <algorithm>

namespace pellavo::engine {

using namespace model;

namespace {

// The run's own properties with what it leaves unset taken from how it shows.
Ref<RunProps> completedProps(const RunProps& own, const ResolvedRunProps* shown)
{
    RunProps props = own;
    props.link.reset();
    props.field.reset();
    if (!shown)
        return std::make_shared<const RunProps>(std::move(props));
    // Extras are dropped only when there is shown formatting to fill from; without it the run
    // keeps its own.
    props.extras = Extras();
    if (!props.latinFont)
        props.latinFont = shown->latinRef;
    if (!props.size)
        props.size = shown->size;
    if (!props.bold)
        props.bold = shown->bold;
    if (!props.italic)
        props.italic = shown->italic;
    if (!props.underline)
        props.underline = shown->underline;
    if (!props.strike)
        props.strike = shown->strike;
    // The colour of a shown link is not written into the run, so link text without a colour of its
    // own stays without one.
    if (!props.color && !shown->link)
        props.color = shown->color;
    if (!props.letterSpacing && shown->letterSpacing != 0)
        props.letterSpacing = shown->letterSpacing;
    if (!props.caps && shown->caps != TextCaps::none)
        props.caps = shown->caps;
    return std::make_shared<const RunProps>(std::move(props));
}

} // namespace

std::shared_ptr<const TextFragment> TextFragment::of(const TextBody& source, const ResolvedBody* resolved, int start,
                                                     int end, QString id)
{
    if (end < start)
        std::swap(start, end);
    const Ref<TextBody> body = TextBody::normalized(std::make_shared<const TextBody>(source));
    const auto& paragraphs = body->paragraphs();
    // Resolved paragraphs are paired by index, so a different count means that no shown formatting
    // is used at all.
    const bool matches = resolved && resolved->paragraphs.size() == paragraphs.size();
    auto fragment = std::make_shared<TextFragment>();
    fragment->id = std::move(id);
    int at = 0;
    for (size_t i = 0; i < paragraphs.size(); ++i) {
        const Paragraph& paragraph = *paragraphs[i];
        const int length = int(paragraph.length());
        if (at > end)
            break;
        // Both ends count, so a paragraph the range merely touches gives an entry without runs:
        // for the paragraphs "ab" and "cd" and the range 2 to 3, two empty paragraphs and a text
        // of one line break.
        if (at + length >= start) {
            TextFragmentParagraph taken{paragraph.props, {}};
            const ResolvedParagraph* shown = matches ? resolved->paragraphs[i].get() : nullptr;
            const bool runsMatch = shown && shown->runs.size() == paragraph.runs.size();
            int runStart = at;
            for (size_t r = 0; r < paragraph.runs.size(); ++r) {
                const TextRun& run = *paragraph.runs[r];
                const int runEnd = runStart + int(run.length());
                const int a = std::max(runStart, start);
                const int b = std::min(runEnd, end);
                if (a < b && !run.props->field) {
                    QString text = run.text.mid(a - runStart, b - a);
                    text.remove(QChar(0xFFFC));
                    if (!text.isEmpty())
                        taken.runs.push_back(TextFragmentRun{
                            std::move(text), completedProps(*run.props, runsMatch ? shown->runs[r]->props.get() : nullptr),
                            run.props->link});
                }
                runStart = runEnd;
            }
            if (!fragment->paragraphs.empty())
                fragment->text += u'\n';
            for (const TextFragmentRun& run : taken.runs)
                fragment->text += run.text;
            fragment->paragraphs.push_back(std::move(taken));
        }
        at += length + 1;
    }
    // Reached when start lies past the end of the text, as with the range 10 to 12 of "ab".
    if (fragment->paragraphs.empty())
        fragment->paragraphs.push_back({ParagraphAttrs::defaults(), {}});
    return fragment;
}

TextFragmentStore& TextFragmentStore::shared()
{
    static TextFragmentStore store;
    return store;
}

QString TextFragmentStore::nextId()
{
    ++m_counter;
    // The last three digits are zero, as the clock gives milliseconds; the counter keeps markers
    // made within one millisecond apart.
    const int64_t micros = QDateTime::currentMSecsSinceEpoch() * 1000;
    return QStringLiteral("pellavo-text:%1:%2").arg(m_counter).arg(micros);
}

} // namespace pellavo::engine
