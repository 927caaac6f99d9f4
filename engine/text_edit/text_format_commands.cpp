/*
 * Turns one formatting command into a new text body, or hands back the same object when nothing
 * changes. apply visits the command and runs a transform over the runs or the paragraphs of the
 * range, while size steps take their own walk in stepSizes. What the text shows is read from the
 * resolved body and the result is written to the raw one, so both must describe the same text. For
 * a collapsed caret, caretProps gives the properties to set instead of editing a body.
 */
#include "engine/text_edit/text_format_commands.h"

#include "model/document/change.h"
#include "model/resolve/resolved_body.h"
#include "model/text/text_body.h"
#include "model/text/text_edits.h"

#include <algorithm>

namespace pellavo::engine {

using namespace model;

namespace {

// Joins several lambdas into one visitor; the using line puts their call operators into one
// overload set, from which std::visit picks by command type.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// Expects bullets or numbers: none has no branch of its own, so SetList deals with it before
// calling.
Bullet defaultBulletOf(TextListKind kind)
{
    if (kind == TextListKind::numbers)
        return NumberBullet{ListNumberFormat::arabic, ListNumberDecoration::period, 1};
    return CharBullet{QStringLiteral("\u2022")};
}

// Has to sort bullets the way formatListKind does, or the list kind shown for a paragraph and the
// one SetList compares against would drift apart.
TextListKind listKindOfBullet(const Bullet& bullet)
{
    if (bullet.is<NoBullet>())
        return TextListKind::none;
    if (bullet.is<NumberBullet>())
        return TextListKind::numbers;
    return TextListKind::bullets;
}

// Null is how a paragraph transform says that the paragraph stays as it is. The level isn't part
// of props and is kept.
Ref<ParagraphAttrs> withProps(const Ref<ParagraphAttrs>& attrs, ParagraphProps props)
{
    if (props == *attrs->props)
        return nullptr;
    return attrs->copyWith({.props = std::make_shared<const ParagraphProps>(std::move(props))});
}

Ref<TextBody> withEditedContent(const Ref<TextBody>& body, const Ref<TextContent>& content)
{
    // Compares pointers, not text: edits that changed nothing are expected to return the very same
    // content, which lets the caller see a no-op by identity too.
    if (content == body->content)
        return body;
    return TextBody::withContent(body, content);
}

Ref<TextBody> stepSizes(const Ref<TextBody>& body, const ResolvedBody& resolved,
                        int start, int end, int step)
{
    // Spans of equal formatting that step to the same size and touch (or meet at a
    // break) are one piece.
    struct Piece {
        int start, end, size;
    };
    std::vector<Piece> pieces;
    for (const TextRunSpan& span : TextFormatLogic::runSpans(resolved, start, end)) {
        if (span.start >= span.end)
            continue;
        // Steps from the size shown, so text that inherits its size can step as well and then gets
        // a size of its own.
        const int size = TextFormatLogic::stepSize(span.props->size, step);
        // The + 1 bridges a single break. "ab" and "cd" in two paragraphs, both 1200, give spans 0
        // to 2 and 3 to 5, which become one piece 0 to 5 at 1400.
        if (!pieces.empty() && pieces.back().size == size && pieces.back().end + 1 >= span.start)
            pieces.back().end = span.end;
        else
            pieces.push_back({span.start, span.end, size});
    }
    if (pieces.empty())
        return body;
    // One walk over the paragraphs, each cut at the pieces inside it.
    const auto& paragraphs = body->content->paragraphs;
    BodyTextEdits::ParagraphList out;
    out.reserve(paragraphs.size());
    bool changed = false;
    size_t next = 0;
    int at = 0;
    for (const auto& paragraph : paragraphs) {
        const int length = int(paragraph->length());
        const int paragraphEnd = at + length;
        // Drops pieces that ended before this paragraph. A piece that crosses a break ends after
        // at and is kept, so it is used again for the next paragraph.
        while (next < pieces.size() && pieces[next].end <= at)
            ++next;
        if (next >= pieces.size() || pieces[next].start >= paragraphEnd) {
            out.push_back(paragraph);
            at = paragraphEnd + 1;
            continue;
        }
        Paragraph::RunList runs;
        int cursor = 0; // inside the paragraph
        bool touched = false;
        for (size_t k = next; k < pieces.size() && pieces[k].start < paragraphEnd; ++k) {
            // Clips the piece to the paragraph and makes it local. Piece 0 to 5 in a paragraph at
            // 3 with length 2 gives a = 0 and b = 2.
            const int a = std::max(pieces[k].start, at) - at;
            const int b = std::min(pieces[k].end, paragraphEnd) - at;
            const auto before = BodyTextEdits::slice(paragraph->runs, cursor, a);
            runs.insert(runs.end(), before.begin(), before.end());
            RunProps sized;
            sized.size = pieces[k].size;
            for (const auto& run : BodyTextEdits::slice(paragraph->runs, a, b)) {
                const Ref<RunProps> props = RunProps::merge(run->props, sized);
                // A new pointer from merge is what counts as a change; a run that already has the
                // size is passed on as the same object.
                touched |= props != run->props;
                runs.push_back(props == run->props ? run : TextRun::make(run->text, props));
            }
            cursor = b;
        }
        const auto after = BodyTextEdits::slice(paragraph->runs, cursor, length);
        runs.insert(runs.end(), after.begin(), after.end());
        if (touched) {
            // Cutting at piece edges can leave neighbouring runs with equal properties, hence
            // coalesced. An untouched paragraph keeps its object and its original runs.
            out.push_back(Paragraph::coalesced(Paragraph::make(paragraph->props, std::move(runs))));
            changed = true;
        } else {
            out.push_back(paragraph);
        }
        at = paragraphEnd + 1;
    }
    if (!changed)
        return body;
    return withEditedContent(body, BodyTextEdits::normalize(TextContent::make(std::move(out))));
}

} // namespace

// A command not listed here is taken for a run command: canApply then asks for a non-empty range
// and changeNameOf calls it text formatting.
bool isParagraphCommand(const TextFormatCommand& command)
{
    return std::holds_alternative<FormatParagraphs>(command) || std::holds_alternative<ResetParagraphs>(command) ||
           std::holds_alternative<SetList>(command) || std::holds_alternative<ChangeListLevel>(command);
}

EditName changeNameOf(const TextFormatCommand& command)
{
    if (std::holds_alternative<SetLink>(command))
        return EditName::editLink;
    // Tested before the general case, since a level change is a paragraph command too and would
    // otherwise be named formatParagraphs.
    if (std::holds_alternative<ChangeListLevel>(command))
        return EditName::changeListLevel;
    return isParagraphCommand(command) ? EditName::formatParagraphs : EditName::formatText;
}

namespace TextFormatLogic {

// Sets one property and leaves the rest unset, so merging it keeps the other formatting. Off is
// written as an explicit false or none, which can override an inherited value where unset could
// not.
RunProps toggled(RunToggle toggle, bool on)
{
    RunProps props;
    switch (toggle) {
    case RunToggle::bold: props.bold = on; break;
    case RunToggle::italic: props.italic = on; break;
    case RunToggle::underline: props.underline = on ? UnderlineStyle::single : UnderlineStyle::none; break;
    case RunToggle::strike: props.strike = on ? StrikeStyle::single : StrikeStyle::none; break;
    }
    return props;
}

bool canApply(const TextFormatCommand& command, const TextBody& body, int start, int end)
{
    if (const auto* level = std::get_if<ChangeListLevel>(&command)) {
        const BodyTextEdits edits = BodyTextEdits::forBody(body);
        const auto paragraphs = edits.paragraphsOf(*body.content);
        const int lo = std::min(start, end);
        const int hi = std::max(start, end);
        for (int i : BodyTextEdits::paragraphIndexesIn(*body.content, lo, hi)) {
            // One paragraph that can move is enough. With levels 0 and 3 and delta -1, the first
            // would reach -1 but the second reaches 2, so the command applies; levelStepped then
            // leaves the first alone.
            const int moved = paragraphs[size_t(i)]->props->level + level->delta;
            if (moved >= 0 && moved <= kMaxLevel)
                return true;
        }
        return false;
    }
    if (isParagraphCommand(command))
        return true;
    return start < end;
}

Ref<ParagraphAttrs> levelStepped(const Ref<ParagraphAttrs>& attrs, int delta)
{
    const int level = std::clamp(attrs->level + delta, 0, kMaxLevel);
    if (level == attrs->level)
        return nullptr;
    // Without a margin of its own the paragraph gets just the new level, and no margin is pinned
    // on it.
    if (!attrs->props->marginLeft)
        return attrs->copyWith({.level = level});
    ParagraphProps own = *attrs->props;
    // Uses the levels really moved, not delta: from level 7 with delta 3 the level stops at 8 and
    // the margin grows by 457200 once.
    int64_t margin = *own.marginLeft + kLevelStep * (level - attrs->level);
    int64_t floor = 0;
    // Keeps a hanging first line from going left of zero. Margin 457200 with indent -285750, moved
    // from level 1 to 0, would give 0 and is held at 285750.
    if (own.indent && *own.indent < 0)
        floor = -*own.indent;
    own.marginLeft = std::max(margin, floor);
    return attrs->copyWith({.level = level, .props = std::make_shared<const ParagraphProps>(own)});
}

int stepSize(int size, int step)
{
    // The comparison is strict, so 1200 and 1300 both go to 1400. Above the ladder each step adds
    // 1000, as in 9600 to 10600, up to kMaxSize.
    if (step >= 1) {
        for (int rung : kSizeLadder)
            if (rung > size)
                return rung;
        return std::clamp(size + 1000, kMinSize, kMaxSize);
    }
    // Searched from the top for the largest smaller rung, so 1300 gives 1200 and any size above
    // 9600 drops straight to 9600. From 800 down it goes by 100, stopping at kMinSize.
    for (auto it = kSizeLadder.rbegin(); it != kSizeLadder.rend(); ++it)
        if (*it < size)
            return *it;
    return std::clamp(size - 100, kMinSize, kMaxSize);
}

bool allHave(const ResolvedBody& resolved, int start, int end, RunToggle toggle)
{
    // Stays false when runSpans gives just its zero-length span, so the end properties of a
    // paragraph can't pass for formatted characters.
    bool any = false;
    for (const TextRunSpan& span : runSpans(resolved, start, end)) {
        if (span.start >= span.end)
            continue;
        if (!hasToggle(toggle, *span.props))
            return false;
        any = true;
    }
    return any;
}

Ref<RunProps> caretProps(const TextFormatCommand& command, const RunProps& current)
{
    // The lambdas name their return type because std::visit needs the same one from all of them.
    // The generic one takes commands without a handler here, such as SetLink and ResetRuns.
    return std::visit(
        Overloaded{
            [](const FormatRuns& c) -> Ref<RunProps> { return std::make_shared<const RunProps>(c.props); },
            [&current](const ToggleRun& c) -> Ref<RunProps> {
                // An unset property counts as off, so a toggle whose current state isn't known
                // turns on.
                bool on = false;
                switch (c.toggle) {
                case RunToggle::bold: on = current.bold.value_or(false); break;
                case RunToggle::italic: on = current.italic.value_or(false); break;
                case RunToggle::underline: on = current.underline && *current.underline != UnderlineStyle::none; break;
                case RunToggle::strike: on = current.strike && *current.strike != StrikeStyle::none; break;
                }
                return std::make_shared<const RunProps>(toggled(c.toggle, !on));
            },
            [&current](const StepFontSize& c) -> Ref<RunProps> {
                if (!current.size)
                    return nullptr;
                RunProps props;
                props.size = stepSize(*current.size, c.step);
                return std::make_shared<const RunProps>(std::move(props));
            },
            [](const auto&) -> Ref<RunProps> { return nullptr; },
        },
        command);
}

Ref<TextBody> apply(const TextFormatCommand& command, const Ref<TextBody>& body, const ResolvedBody& resolved,
                    int start, int end)
{
    if (end < start)
        std::swap(start, end);
    const BodyTextEdits edits = BodyTextEdits::forBody(*body);
    const auto runs = [&](const BodyTextEdits::RunTransform& transform) {
        return withEditedContent(body, edits.updateRuns(body->content, start, end, transform));
    };
    const auto paragraphs = [&](const BodyTextEdits::ParagraphTransform& transform) {
        return withEditedContent(body, edits.updateParagraphs(body->content, start, end, transform));
    };
    // There is no generic handler here, so a new command type fails to compile until it gets one.
    return std::visit(
        Overloaded{
            [&](const SetLink& c) {
                return runs([&c](const Ref<RunProps>& props) { return RunProps::withLink(props, c.link); });
            },
            [&](const FormatRuns& c) {
                return runs([&c](const Ref<RunProps>& props) { return RunProps::merge(props, c.props); });
            },
            [&](const ToggleRun& c) {
                // Decided once for the whole range. With "ab" bold and "cd" plain, allHave is
                // false and both become bold; toggling again makes both plain. Flipping run by run
                // would just swap them.
                const RunProps set = toggled(c.toggle, !allHave(resolved, start, end, c.toggle));
                return runs([&set](const Ref<RunProps>& props) { return RunProps::merge(props, set); });
            },
            [&](const StepFontSize& c) { return stepSizes(body, resolved, start, end, c.step); },
            [&](const ResetRuns&) { return runs([](const Ref<RunProps>& props) { return RunProps::clearFormatting(props); }); },
            [&](const SetList& c) {
                // Equal attributes may be one shared object, so each touched paragraph's
                // shown properties are taken in the order the transform visits them.
                std::vector<const ResolvedParagraphProps*> shown;
                for (int i : BodyTextEdits::paragraphIndexesIn(*body->content, start, end))
                    shown.push_back(size_t(i) < resolved.paragraphs.size() ? resolved.paragraphs[size_t(i)]->props.get()
                                                                           : nullptr);
                size_t next = 0;
                return paragraphs([&](const Ref<ParagraphAttrs>& attrs) -> Ref<ParagraphAttrs> {
                    const ResolvedParagraphProps* props = next < shown.size() ? shown[next] : nullptr;
                    // Advanced before any return, or a skipped paragraph would shift the shown
                    // properties of those after it.
                    ++next;
                    // A paragraph that already shows this kind, inherited or not, keeps its own
                    // bullet and indents. One without a resolved counterpart is left alone.
                    if (!props || listKindOfBullet(props->bullet) == c.kind)
                        return nullptr;
                    ParagraphProps own = *attrs->props;
                    if (c.kind == TextListKind::none) {
                        // An explicit NoBullet, since clearing the field would let an inherited
                        // bullet show again. Margin and indent stay.
                        own.bullet = NoBullet{};
                        return withProps(attrs, std::move(own));
                    }
                    own.bullet = defaultBulletOf(c.kind);
                    // An indent that already leaves room for the bullet is kept: -285750 with
                    // margin 457200 puts it at 171450. Otherwise level 0 gets margin 285750 and
                    // level 1 gets 742950, the bullet hanging 285750 to the left.
                    const bool hangs = props->indent < 0 && props->indent + props->marginLeft >= 0;
                    if (!hangs) {
                        own.marginLeft = kLevelStep * attrs->level - kListIndent;
                        own.indent = kListIndent;
                    }
                    return withProps(attrs, std::move(own));
                });
            },
            [&](const ChangeListLevel& c) {
                return paragraphs([&c](const Ref<ParagraphAttrs>& attrs) { return levelStepped(attrs, c.delta); });
            },
            [&](const ResetParagraphs&) {
                return paragraphs([](const Ref<ParagraphAttrs>& attrs) -> Ref<ParagraphAttrs> {
                    // Replaces props alone, so the list level survives the reset.
                    return attrs->props->isEmpty() ? nullptr : attrs->copyWith({.props = ParagraphProps::empty()});
                });
            },
            [&](const FormatParagraphs& c) {
                return paragraphs([&c](const Ref<ParagraphAttrs>& attrs) -> Ref<ParagraphAttrs> {
                    // The command's properties come first and the paragraph's own fill what they
                    // leave unset. RunProps::merge takes its arguments the other way round, with
                    // the winning side second.
                    return withProps(attrs,
                                     *ParagraphProps::inherit(std::make_shared<const ParagraphProps>(c.props),
                                                              *attrs->props));
                });
            },
        },
        command);
}

} // namespace TextFormatLogic

} // namespace pellavo::engine
