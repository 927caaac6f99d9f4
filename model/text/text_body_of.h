// Rich text containers: a list of paragraphs, each a list of runs of text.
//
// The containers are generic over the run property type R and the paragraph
// attribute type P so that the editing algorithms work on any such pair; the
// document model uses one instantiation (RunProps, ParagraphAttrs), named
// TextContent, Paragraph and TextRun in text_body.h.
//
// Text conventions, relied on everywhere:
// - A paragraph break is never a character: paragraphs are separate values. U+2028
//   inside a run is a line break within the paragraph.
// - A field is a run whose text is the single character U+FFFC.
// - A character offset counts UTF-16 code units (QString positions) of the plain
//   text, in which consecutive paragraphs are separated by exactly one "\n".
// - An empty paragraph list reads as one empty paragraph.
//
// Everything is immutable and shared through Ref. Operations that change nothing
// return the very same object, and operations that change one paragraph keep every
// other paragraph object (and every untouched run object) identical: later stages
// reuse work by identity.
#pragma once

#include "model/base/hash.h"
#include "model/base/ref.h"
#include "model/base/text_form.h"

#include <QString>

#include <algorithm>
#include <optional>
#include <unordered_set>
#include <vector>

namespace pellavo::model {

// A position in a body: the paragraph index and the offset inside that paragraph.
struct TextLocation {
    int paragraph = 0;
    qsizetype offset = 0;

    bool operator==(const TextLocation&) const = default;
};

template <class R>
struct TextRunOf {
    QString text{};
    Ref<R> props{}; // never null

    [[nodiscard]] static Ref<TextRunOf> make(QString text, Ref<R> props)
    {
        return makeRef<TextRunOf>(TextRunOf{std::move(text), std::move(props)});
    }

    [[nodiscard]] qsizetype length() const { return text.size(); }

    [[nodiscard]] bool operator==(const TextRunOf& o) const { return text == o.text && refEquals(props, o.props); }
    [[nodiscard]] size_t hash() const { return hashAll(text, props); }
    // TextRunOf("abc", RunProps(bold=true))
    [[nodiscard]] QString toString() const
    {
        return QStringLiteral("TextRunOf(\"") + text + QStringLiteral("\", ") + props->toString() + u')';
    }
};

template <class R, class P>
struct ParagraphOf {
    using Run = TextRunOf<R>;
    using RunList = std::vector<Ref<Run>>;

    Ref<P> props{}; // the paragraph attributes; never null
    RunList runs{}; // possibly empty; no nulls

    [[nodiscard]] static Ref<ParagraphOf> make(Ref<P> props, RunList runs = {})
    {
        return makeRef<ParagraphOf>(ParagraphOf{std::move(props), std::move(runs)});
    }

    // The run texts concatenated, nothing between them.
    [[nodiscard]] QString text() const
    {
        QString out;
        out.reserve(length());
        for (const auto& run : runs)
            out += run->text;
        return out;
    }

    // The sum of the run lengths (UTF-16 code units).
    [[nodiscard]] qsizetype length() const
    {
        qsizetype n = 0;
        for (const auto& run : runs)
            n += run->length();
        return n;
    }

    // A new paragraph with the attributes and/or the runs replaced (null / nullopt
    // keeps the receiver's). Always allocates.
    [[nodiscard]] Ref<ParagraphOf> copyWith(Ref<P> newProps, std::optional<RunList> newRuns = std::nullopt) const
    {
        return make(newProps ? std::move(newProps) : props, newRuns ? std::move(*newRuns) : runs);
    }

    // Run normalisation: runs with empty text dropped and each run whose properties
    // equal those of the run before it joined to that run. The paragraph itself when
    // nothing was dropped or joined.
    [[nodiscard]] static Ref<ParagraphOf> coalesced(const Ref<ParagraphOf>& paragraph)
    {
        RunList out;
        out.reserve(paragraph->runs.size());
        for (const auto& run : paragraph->runs) {
            if (run->text.isEmpty())
                continue;
            if (!out.empty() && refEquals(out.back()->props, run->props))
                out.back() = Run::make(out.back()->text + run->text, run->props);
            else
                out.push_back(run);
        }
        // Dropping or joining always shortens the list, so an equal count means no change.
        if (out.size() == paragraph->runs.size())
            return paragraph;
        return make(paragraph->props, std::move(out));
    }

    // Attributes by their own equality, runs element by element.
    [[nodiscard]] bool operator==(const ParagraphOf& o) const
    {
        return refEquals(props, o.props) && refListEquals(runs, o.runs);
    }
    [[nodiscard]] size_t hash() const { return hashAll(props, runs); }
    // ParagraphOf(<attributes>, "text")
    [[nodiscard]] QString toString() const
    {
        return QStringLiteral("ParagraphOf(") + props->toString() + QStringLiteral(", \"") + text()
            + QStringLiteral("\")");
    }
};

template <class R, class P>
struct TextBodyOf {
    using Paragraph = ParagraphOf<R, P>;
    using ParagraphList = std::vector<Ref<Paragraph>>;

    ParagraphList paragraphs{}; // may be empty in a stored body; no nulls

    // The shared content without paragraphs.
    [[nodiscard]] static const Ref<TextBodyOf>& empty()
    {
        static const Ref<TextBodyOf> value = makeRef<TextBodyOf>();
        return value;
    }

    [[nodiscard]] static Ref<TextBodyOf> make(ParagraphList paragraphs)
    {
        return makeRef<TextBodyOf>(TextBodyOf{std::move(paragraphs)});
    }

    // The paragraph texts joined with "\n". Field runs contribute their U+FFFC and
    // line breaks their U+2028, so offsets into this text are body offsets.
    [[nodiscard]] QString plainText() const
    {
        QString out;
        out.reserve(length());
        for (size_t i = 0; i < paragraphs.size(); ++i) {
            if (i > 0)
                out += u'\n';
            out += paragraphs[i]->text();
        }
        return out;
    }

    // Length of the plain text in UTF-16 code units.
    [[nodiscard]] qsizetype length() const
    {
        if (paragraphs.empty())
            return 0;
        qsizetype n = qsizetype(paragraphs.size()) - 1;
        for (const auto& p : paragraphs)
            n += p->length();
        return n;
    }

    // Paragraph i begins at the lengths of paragraphs 0..i-1 plus i. An offset at a
    // paragraph's end belongs to that paragraph; the next offset is (i + 1, 0). A
    // negative offset gives (0, 0), one past the text the end of the last paragraph.
    [[nodiscard]] TextLocation locate(qsizetype offset) const
    {
        if (paragraphs.empty())
            return TextLocation{0, 0};
        qsizetype start = 0;
        const int last = int(paragraphs.size()) - 1;
        for (int i = 0;; ++i) {
            const qsizetype len = paragraphs[size_t(i)]->length();
            if (start + len >= offset || i == last)
                return TextLocation{i, std::clamp<qsizetype>(offset - start, 0, len)};
            start += len + 1;
        }
    }

    // The highest paragraph key; 0 when there are none or none is above 0.
    [[nodiscard]] int maxKey() const
    {
        int best = 0;
        for (const auto& p : paragraphs)
            best = std::max(best, p->props->key);
        return best;
    }

    // The content with unique non-zero paragraph keys. The first occurrence of a key
    // keeps it (and stays the very same paragraph object); a key 0 or a repeat gets
    // the next number above every key present, in paragraph order (keys 3, 0, 3, 5
    // become 3, 6, 7, 5). The content itself when the keys were already unique.
    [[nodiscard]] static Ref<TextBodyOf> withUniqueKeys(const Ref<TextBodyOf>& content)
    {
        std::unordered_set<int> seen;
        bool needsRepair = false;
        for (const auto& p : content->paragraphs) {
            const int key = p->props->key;
            if (key == 0 || !seen.insert(key).second) {
                needsRepair = true;
                break;
            }
        }
        if (!needsRepair)
            return content;
        int next = content->maxKey();
        seen.clear();
        ParagraphList out;
        out.reserve(content->paragraphs.size());
        for (const auto& p : content->paragraphs) {
            const int key = p->props->key;
            if (key != 0 && seen.insert(key).second) {
                out.push_back(p);
            } else {
                ++next;
                out.push_back(Paragraph::make(p->props->copyWith({.key = next}), p->runs));
            }
        }
        return make(std::move(out));
    }

    // Run normalisation of every paragraph (see ParagraphOf::coalesced). Untouched
    // paragraphs stay the same objects; the content itself when none changed.
    [[nodiscard]] static Ref<TextBodyOf> coalesced(const Ref<TextBodyOf>& content)
    {
        ParagraphList out;
        bool changed = false;
        out.reserve(content->paragraphs.size());
        for (const auto& p : content->paragraphs) {
            out.push_back(Paragraph::coalesced(p));
            changed |= out.back() != p;
        }
        return changed ? make(std::move(out)) : content;
    }

    // Paragraph lists element by element.
    [[nodiscard]] bool operator==(const TextBodyOf& o) const { return refListEquals(paragraphs, o.paragraphs); }
    [[nodiscard]] size_t hash() const { return hashAll(paragraphs); }
    // "TextBodyOf(2 parágrafos)"
    [[nodiscard]] QString toString() const
    {
        return QStringLiteral("TextBodyOf(") + intText(int64_t(paragraphs.size())) + QStringLiteral(" parágrafos)");
    }
};

} // namespace pellavo::model
