// Editing the characters and formats of rich text.
//
// Every change to the text of a body (typing, deleting, pasting, replacing a
// selection, inserting a field) is one call: replace the characters between two
// offsets by a text in one run style. Formatting commands change the properties of
// the runs, or the attributes of the paragraphs, that a range touches. All of it is
// pure functions from content to content, generic over the run property type R and
// the paragraph attribute type P (see text_body_of.h for the offset conventions).
//
// The one idea to keep when changing this file: only the paragraphs a call touches
// are rebuilt. Every other paragraph and every uncut run stays the very same object,
// and a call that changes nothing hands back the content it was given, because later
// stages (resolution, writers, revision diffs) reuse their work by identity.
//
// A TextEdits is made for one edit and dropped afterwards: the function that makes
// the attributes of new paragraphs may count (TextEdits::forBody numbers keys).
//
// Offsets that split a surrogate pair are moved to whole characters before a range
// is cut, so no edit leaves half a character behind: a range widens to take the
// whole character, a caret moves to the character's start.
#pragma once

#include "model/base/ref.h"
#include "model/text/text_body.h"
#include "model/text/text_body_of.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <span>
#include <utility>
#include <vector>

namespace pellavo::model {

// The size of a content as the model limits count it: characters of all runs
// (paragraph separators not counted) and paragraphs.
struct TextCounts {
    int64_t characters = 0;
    int64_t paragraphs = 0;

    bool operator==(const TextCounts&) const = default;
};

template <class R, class P>
class TextEdits {
public:
    using Run = TextRunOf<R>;
    using Paragraph = ParagraphOf<R, P>;
    using Content = TextBodyOf<R, P>;
    using RunList = typename Paragraph::RunList;
    using ParagraphList = typename Content::ParagraphList;
    // The attributes of a paragraph made by a split from a paragraph with attrs;
    // atEnd is true when the new paragraph starts at the end of the one it comes from.
    using NewParagraph = std::function<Ref<P>(const Ref<P>& attrs, bool atEnd)>;
    using RunTransform = std::function<Ref<R>(const Ref<R>& props)>;
    // Answering null keeps the paragraph's attributes.
    using ParagraphTransform = std::function<Ref<P>(const Ref<P>& attrs)>;

    // defaultAttrs: the attributes of the one empty paragraph that stands for an
    // empty content. Must not be null.
    TextEdits(Ref<P> defaultAttrs, NewParagraph newParagraph)
        : m_defaultAttrs(std::move(defaultAttrs)), m_newParagraph(std::move(newParagraph)),
          m_placeholder(Paragraph::make(m_defaultAttrs))
    {
    }

    // The editor of the document model: default attributes for the placeholder, and
    // new paragraphs copy the attributes they are split from (level, props, run
    // defaults, style) with keys counting up from the body's highest key, in the
    // order they are made. Defined for TextEdits<RunProps, ParagraphAttrs> only.
    [[nodiscard]] static TextEdits forBody(const TextBody& body);

    [[nodiscard]] const Ref<P>& defaultAttrs() const { return m_defaultAttrs; }
    [[nodiscard]] Ref<P> newParagraph(const Ref<P>& attrs, bool atEnd) const { return m_newParagraph(attrs, atEnd); }

    // The content's paragraphs, or the one placeholder paragraph (default attributes,
    // no runs) when it has none. A view: valid while the content and this editor live.
    [[nodiscard]] std::span<const Ref<Paragraph>> paragraphsOf(const Content& content) const
    {
        if (content.paragraphs.empty())
            return {&m_placeholder, 1};
        return content.paragraphs;
    }

    // The sum of its run lengths.
    [[nodiscard]] static qsizetype paragraphLength(const Paragraph& paragraph) { return paragraph.length(); }

    // Length of the plain text: paragraph lengths plus one separator between each
    // two; 0 for an empty content.
    [[nodiscard]] static qsizetype length(const Content& content) { return content.length(); }

    // (paragraph, offset inside it); clamped, never fails. An empty content locates
    // everything to (0, 0), the placeholder's start.
    [[nodiscard]] static TextLocation locate(const Content& content, qsizetype offset)
    {
        return content.locate(offset);
    }

    // The runs covering [from, to) of one paragraph's runs (positions relative to the
    // paragraph start): runs wholly inside are the same objects, the runs at the ends
    // are cut into new ones; empty pieces are left out.
    [[nodiscard]] static RunList slice(const RunList& runs, qsizetype from, qsizetype to)
    {
        RunList out;
        qsizetype pos = 0;
        for (const auto& run : runs) {
            const qsizetype len = run->length();
            const qsizetype lo = std::max(pos, from);
            const qsizetype hi = std::min(to, pos + len);
            if (lo < hi) {
                if (lo == pos && hi == pos + len)
                    out.push_back(run);
                else
                    out.push_back(Run::make(run->text.mid(lo - pos, hi - lo), run->props));
            }
            pos += len;
        }
        return out;
    }

    // The range a replacement works on: both ends clamped to 0..length, swapped when
    // reversed, and moved off the middle of a surrogate pair (see the file comment).
    [[nodiscard]] std::pair<qsizetype, qsizetype> range(const Content& content, qsizetype start, qsizetype end) const
    {
        const qsizetype n = length(content);
        start = std::clamp<qsizetype>(start, 0, n);
        end = std::clamp<qsizetype>(end, 0, n);
        if (end < start)
            std::swap(start, end);
        if (start == end) {
            if (splitsPair(content, start))
                start = end = start - 1;
        } else {
            if (splitsPair(content, start))
                --start;
            if (splitsPair(content, end))
                ++end;
        }
        return {start, end};
    }

    // The content with [start, end) replaced by text in run properties props. "\r" is
    // dropped from the text and each "\n" starts a new paragraph: the first keeps the
    // attributes of the paragraph at start, middle ones come from newParagraph, and
    // the last one from newParagraph when the range lies in one paragraph, else it
    // keeps the attributes of the paragraph at end. Paragraphs strictly inside the
    // range disappear (a deletion across paragraphs merges them into the first).
    // The result is run-normalised (normalize). Paragraphs outside the range are the
    // same objects; the content itself comes back (normalised) when the replacement
    // leaves the touched paragraphs equal. (Paragraphs that needed normalising come
    // back normalised, wherever they are.) Callers clean typed text (TextOps::clean)
    // first. Never fails: offsets are clamped.
    [[nodiscard]] Ref<Content> replace(const Ref<Content>& content, qsizetype start, qsizetype end,
                                       const QString& text, const Ref<R>& props) const
    {
        const auto [from, to] = range(*content, start, end);
        const auto paragraphs = paragraphsOf(*content);
        const TextLocation a = locate(*content, from);
        const TextLocation b = locate(*content, to);
        const Paragraph& first = *paragraphs[size_t(a.paragraph)];
        const Paragraph& last = *paragraphs[size_t(b.paragraph)];
        RunList left = slice(first.runs, 0, a.offset);
        RunList right = slice(last.runs, b.offset, last.length());

        QString lineText = text;
        lineText.remove(u'\r');
        const QStringList lines = lineText.split(u'\n'); // an empty text is one empty line
        const auto addLine = [&props](RunList& runs, const QString& line) {
            if (!line.isEmpty())
                runs.push_back(Run::make(line, props));
        };
        const auto append = [](RunList& runs, const RunList& more) {
            runs.insert(runs.end(), more.begin(), more.end());
        };

        ParagraphList block;
        if (lines.size() == 1) {
            RunList runs = std::move(left);
            addLine(runs, lines.front());
            append(runs, right);
            block.push_back(first.copyWith(nullptr, std::move(runs)));
        } else {
            RunList head = std::move(left);
            addLine(head, lines.front());
            block.push_back(first.copyWith(nullptr, std::move(head)));
            for (qsizetype i = 1; i + 1 < lines.size(); ++i) {
                RunList runs;
                addLine(runs, lines[i]);
                block.push_back(Paragraph::make(newParagraph(first.props, true), std::move(runs)));
            }
            RunList tail;
            addLine(tail, lines.back());
            append(tail, right);
            Ref<P> attrs = a.paragraph == b.paragraph ? newParagraph(first.props, right.empty()) : last.props;
            block.push_back(Paragraph::make(std::move(attrs), std::move(tail)));
        }

        for (auto& paragraph : block)
            paragraph = Paragraph::coalesced(paragraph);
        if (sameParagraphs(block, paragraphs.subspan(size_t(a.paragraph), size_t(b.paragraph - a.paragraph + 1))))
            return normalize(content);

        ParagraphList out;
        out.reserve(paragraphs.size() - size_t(b.paragraph - a.paragraph + 1) + block.size());
        out.insert(out.end(), paragraphs.begin(), paragraphs.begin() + a.paragraph);
        out.insert(out.end(), block.begin(), block.end());
        out.insert(out.end(), paragraphs.begin() + b.paragraph + 1, paragraphs.end());
        return normalize(Content::make(std::move(out)));
    }

    // The counts replace (content, start, end, text, ...) would give, worked out
    // without building anything, so that limits can refuse an edit up front.
    [[nodiscard]] TextCounts countsAfterReplace(const Content& content, qsizetype start, qsizetype end,
                                                const QString& text) const
    {
        const auto [from, to] = range(content, start, end);
        const int64_t paragraphCount = int64_t(paragraphsOf(content).size());
        const int64_t characters = int64_t(length(content)) - (paragraphCount - 1);
        const int64_t crossed = locate(content, to).paragraph - locate(content, from).paragraph;
        const int64_t breaks = text.count(u'\n');
        const int64_t inserted = int64_t(text.size()) - text.count(u'\r') - breaks;
        return TextCounts{characters - (int64_t(to - from) - crossed) + inserted, paragraphCount - crossed + breaks};
    }

    // Run normalisation: in every paragraph, runs with empty text dropped and a run
    // whose properties equal the previous run's joined to it. Paragraphs that needed
    // nothing stay the same objects; the content itself when none did.
    [[nodiscard]] static Ref<Content> normalize(const Ref<Content>& content) { return Content::coalesced(content); }
    // The same operation under its other name.
    [[nodiscard]] static Ref<Content> coalesce(const Ref<Content>& content) { return normalize(content); }

    // The run properties in force at an offset: inside a run that run's, at a run
    // boundary the left run's, at a paragraph start the first run's; an empty
    // paragraph takes the last run of the nearest earlier paragraph with runs, and
    // fallback when there is none. The paragraph's run defaults are not consulted.
    [[nodiscard]] Ref<R> styleAt(const Content& content, qsizetype offset, const Ref<R>& fallback) const
    {
        const auto paragraphs = paragraphsOf(content);
        const TextLocation at = locate(content, offset);
        const Paragraph& paragraph = *paragraphs[size_t(at.paragraph)];
        if (!paragraph.runs.empty()) {
            if (at.offset == 0)
                return paragraph.runs.front()->props;
            qsizetype sum = 0;
            for (const auto& run : paragraph.runs) {
                sum += run->length();
                if (sum >= at.offset)
                    return run->props;
            }
            return paragraph.runs.back()->props;
        }
        for (int i = at.paragraph - 1; i >= 0; --i)
            if (!paragraphs[size_t(i)]->runs.empty())
                return paragraphs[size_t(i)]->runs.back()->props;
        return fallback;
    }

    // The content with transform applied to the properties of every run inside
    // [start, end); runs are cut at the range's ends. The range may span paragraph
    // breaks (a break holds no run). With start >= end only the normalisation runs.
    // A paragraph whose runs come out equal stays the same object, and the content
    // itself comes back (normalised) when no run changed.
    [[nodiscard]] Ref<Content> updateRuns(const Ref<Content>& content, qsizetype start, qsizetype end,
                                          const RunTransform& transform) const
    {
        if (start >= end)
            return normalize(content);
        std::tie(start, end) = range(*content, start, end);
        ParagraphList out;
        out.reserve(content->paragraphs.size());
        bool changed = false;
        qsizetype p = 0;
        for (const auto& paragraph : content->paragraphs) {
            const qsizetype n = paragraph->length();
            const qsizetype a = std::max(p, start);
            const qsizetype b = std::min(p + n, end);
            Ref<Paragraph> result = paragraph;
            if (a < b) {
                RunList runs = slice(paragraph->runs, 0, a - p);
                bool touched = false;
                for (const auto& run : slice(paragraph->runs, a - p, b - p)) {
                    Ref<R> props = transform(run->props);
                    if (props == run->props) {
                        runs.push_back(run);
                    } else {
                        runs.push_back(Run::make(run->text, std::move(props)));
                        touched = true;
                    }
                }
                if (touched) {
                    const RunList tail = slice(paragraph->runs, b - p, n);
                    runs.insert(runs.end(), tail.begin(), tail.end());
                    auto rebuilt = Paragraph::coalesced(Paragraph::make(paragraph->props, std::move(runs)));
                    auto original = Paragraph::coalesced(paragraph);
                    result = *rebuilt == *original ? original : rebuilt;
                }
            }
            changed |= result != paragraph;
            out.push_back(std::move(result));
            p += n + 1;
        }
        return normalize(changed ? Content::make(std::move(out)) : content);
    }

    // The content with transform applied to the attributes of every paragraph that
    // [start, end) touches (paragraphIndexesIn; the caret's paragraph when start =
    // end). A paragraph whose attributes come back null or equal stays the same
    // object; the result is normalised, and the content itself when nothing changed.
    [[nodiscard]] Ref<Content> updateParagraphs(const Ref<Content>& content, qsizetype start, qsizetype end,
                                                const ParagraphTransform& transform) const
    {
        const auto paragraphs = paragraphsOf(*content);
        ParagraphList out(paragraphs.begin(), paragraphs.end());
        bool changed = false;
        for (int i : paragraphIndexesIn(*content, start, end)) {
            const auto& paragraph = out[size_t(i)];
            Ref<P> attrs = transform(paragraph->props);
            if (!attrs || refEquals(attrs, paragraph->props))
                continue;
            out[size_t(i)] = Paragraph::make(std::move(attrs), paragraph->runs);
            changed = true;
        }
        return normalize(changed ? Content::make(std::move(out)) : content);
    }

    // The indexes of the paragraphs [start, end) touches, ascending: from the
    // paragraph holding start to the one holding end, except that a non-empty range
    // ending right after a paragraph break leaves the paragraph after the break out.
    // Offsets are expected within 0..length; a reversed range gives no index.
    [[nodiscard]] static std::vector<int> paragraphIndexesIn(const Content& content, qsizetype start, qsizetype end)
    {
        const int first = locate(content, start).paragraph;
        const TextLocation last = locate(content, end);
        const int lastIndex
            = end > start && last.offset == 0 && last.paragraph > first ? last.paragraph - 1 : last.paragraph;
        std::vector<int> out;
        for (int i = first; i <= lastIndex; ++i)
            out.push_back(i);
        return out;
    }

private:
    // The code unit at an offset inside a paragraph; 0 outside it.
    [[nodiscard]] static char16_t unitAt(const Paragraph& paragraph, qsizetype offset)
    {
        for (const auto& run : paragraph.runs) {
            if (offset < run->length())
                return offset >= 0 ? run->text.at(offset).unicode() : 0;
            offset -= run->length();
        }
        return 0;
    }

    // Whether the offset falls between the two halves of a surrogate pair.
    [[nodiscard]] bool splitsPair(const Content& content, qsizetype offset) const
    {
        const TextLocation at = locate(content, offset);
        if (at.offset == 0)
            return false;
        const Paragraph& paragraph = *paragraphsOf(content)[size_t(at.paragraph)];
        return QChar::isHighSurrogate(unitAt(paragraph, at.offset - 1))
            && QChar::isLowSurrogate(unitAt(paragraph, at.offset));
    }

    [[nodiscard]] static bool sameParagraphs(const ParagraphList& block, std::span<const Ref<Paragraph>> old)
    {
        if (block.size() != old.size())
            return false;
        for (size_t i = 0; i < block.size(); ++i)
            if (!refEquals(block[i], old[i]))
                return false;
        return true;
    }

    Ref<P> m_defaultAttrs;
    NewParagraph m_newParagraph;
    Ref<Paragraph> m_placeholder; // what paragraphsOf shows for an empty content
};

// The editor of the document model's text.
using BodyTextEdits = TextEdits<RunProps, ParagraphAttrs>;

template <>
BodyTextEdits BodyTextEdits::forBody(const TextBody& body);

extern template class TextEdits<RunProps, ParagraphAttrs>;

} // namespace pellavo::model
