/*
 * Runs one open text edit on a body in the document: selection, composition, undo grouping,
 * clipboard, platform input, pointer and keyboard intents. Text and format changes go through
 * edit(), which transforms the normalized body, applies the resulting change under a gesture token
 * and re-reads the stored body. The calling methods then restore or move the selection and use
 * afterChange to publish format, platform state and geometry. Changes from elsewhere, and undo and
 * redo, arrive through refreshFromDocument, which compares the document with m_synced. Offsets are
 * UTF-16 units of plainText(), and once m_closed is set, edits are turned down.
 */
#include "engine/text_edit/text_edit_session.h"

#include "engine/base/editor_clock.h"
#include "engine/editor/editor_command.h"
#include "engine/text_edit/text_boundaries.h"
#include "engine/text_edit/text_fragment.h"
#include "model/document/change.h"
#include "model/document/document_state.h"
#include "model/entity/model_limits.h"
#include "model/resolve/resolved_body.h"
#include "model/text/text_body.h"
#include "model/text/text_edits.h"
#include "model/text/text_ops.h"
#include "render/text/body_layout.h"

#include <algorithm>

namespace pellavo::engine {

using namespace model;
namespace TB = TextBoundaries;

// A negative start or end marks a delta that leaves the text alone. Otherwise the range is
// clamped, with the end no lower than the start: "abcd" with 1..3 and "X" gives "aXd".
QString TextEditingDelta::apply() const
{
    if (deltaStart < 0 || deltaEnd < 0)
        return oldText;
    const qsizetype start = std::clamp<qsizetype>(deltaStart, 0, oldText.size());
    const qsizetype end = std::clamp<qsizetype>(deltaEnd, start, oldText.size());
    return oldText.left(start) + deltaText + oldText.mid(end);
}

SlideTextEditSession::SlideTextEditSession(DocumentState& document, TextSessionHost& host, TextEditTarget target,
                                           EditorClock* clock)
    : m_document(document), m_host(host), m_target(std::move(target)),
      m_clock(clock ? clock : &EditorClock::system())
{
    // m_synced is the stored body as this session last saw it; refreshFromDocument uses it to tell
    // whether the document has moved on. The caret starts at the end of the text.
    m_synced = textBodyIn(m_target, m_document.current());
    const int n = int(plainText().size());
    setSelection(n, n);
    refreshFormat();
}

SlideTextEditSession::~SlideTextEditSession()
{
    *m_alive = false;
}

int64_t SlideTextEditSession::nowMs() const
{
    const int64_t micros = m_clock->nowMicros();
    // Rounds down for negative times as well: -1 microsecond gives -1 ms, where plain division
    // would give 0 and make the step across zero uneven.
    return micros >= 0 ? micros / 1000 : -((-micros + 999) / 1000);
}

// The body that offsets refer to. When the target has no stored body, the host's blank body or an
// empty one stands in, so the text can be edited before anything is stored. For a stored body the
// normalized form is remembered until the stored reference changes.
Ref<TextBody> SlideTextEditSession::currentBody()
{
    const Ref<TextBody> raw = textBodyIn(m_target, m_document.current());
    if (!raw)
        return TextBody::normalized(m_host.blankBodyFor(*this) ? m_host.blankBodyFor(*this) : TextBody::empty());
    if (raw != m_rawMemo) {
        m_rawMemo = raw;
        m_normalMemo = TextBody::normalized(raw);
    }
    return m_normalMemo;
}

// The text is rebuilt when the body's content pointer changes. m_textMemoBody keeps that content
// alive, so a new content cannot turn up at the remembered address. The returned reference shows
// the new text after an edit and a later call; copy it if the old text is still needed.
const QString& SlideTextEditSession::plainText()
{
    const Ref<TextBody> body = currentBody();
    if (body->content.get() != m_textMemoKey || !m_textMemoBody) {
        m_textMemoBody = body;
        m_textMemoKey = body->content.get();
        m_textMemo = body->plainText();
    }
    return m_textMemo;
}

TextEditingState SlideTextEditSession::editingState()
{
    TextEditingState state;
    state.text = plainText();
    state.selectionBase = m_base;
    state.selectionExtent = m_extent;
    state.upstream = m_upstream;
    state.composingBase = m_composeStart;
    state.composingExtent = m_composeEnd;
    return state;
}

// --- Selection -------------------------------------------------------------------------------

void SlideTextEditSession::setSelection(int base, int extent, int composeStart, int composeEnd, bool upstream)
{
    const QString& text = plainText();
    const int n = int(text.size());
    base = std::clamp(base, 0, n);
    extent = std::clamp(extent, 0, n);
    const int b = base;
    const int e = extent;
    // Both tests use the offsets from before any adjustment, so a range grows outward to whole
    // characters and a caret stays a caret. With one surrogate pair as the text, a caret at 1
    // moves to 2, and a selection from 0 to 1 becomes 0 to 2.
    if (TB::splitsPair(text, b))
        base = b >= e ? b + 1 : b - 1;
    if (TB::splitsPair(text, e))
        extent = e >= b ? e + 1 : e - 1;
    m_base = base;
    m_extent = extent;
    // The upstream side has a meaning just for a caret, where one offset can be the end of a
    // wrapped line or the start of the next.
    m_upstream = upstream && base == extent;
    // A composition range that is empty, reversed or past the text is dropped rather than clamped;
    // -1 in both fields stands for no composition.
    if (composeStart >= 0 && composeStart < composeEnd && composeEnd <= n) {
        m_composeStart = composeStart;
        m_composeEnd = composeEnd;
    } else {
        m_composeStart = m_composeEnd = -1;
    }
    TextEditValue value{m_base, m_extent};
    if (m_composeStart >= 0) {
        value.composingStart = m_composeStart;
        value.composingEnd = m_composeEnd;
    }
    m_value.set(value);
}

// Moving the selection closes the undo burst, forgets a format waiting for the next typed text,
// and drops the composition range. keepX is for vertical moves, which must hold on to their
// column.
void SlideTextEditSession::select(int base, int extent, bool keepX, bool upstream)
{
    if (m_closed)
        return;
    endBurst();
    m_pending = nullptr;
    if (!keepX)
        m_rememberedX.reset();
    setSelection(base, extent, -1, -1, upstream);
    afterChange(true);
}

void SlideTextEditSession::selectAll()
{
    select(0, int(plainText().size()));
}

// --- Bursts ----------------------------------------------------------------------------------

GestureToken SlideTextEditSession::burstToken(TextBurst kind)
{
    const int64_t now = nowMs();
    // The time limit runs from the last use, not from the start of the burst, and a composition in
    // progress does not run out.
    const bool expired = m_burstToken && !composing() && now - m_lastUse > kBurstMs;
    if (!m_burstToken || kind != m_burst || kind == TextBurst::none || expired) {
        endBurst();
        // Each token holds the same 0, so it is the pointer that tells one burst from another.
        // Edits that share a token belong to one gesture.
        m_burstToken = std::make_shared<const int>(0);
        m_burst = kind;
    }
    m_lastUse = now;
    return m_burstToken;
}

// Does nothing when no burst is open, so callers may use it freely. Otherwise the history is
// sealed, and the next edit gets a new token.
void SlideTextEditSession::endBurst()
{
    if (!m_burstToken)
        return;
    m_burstToken = nullptr;
    m_burst = TextBurst::none;
    m_endedNonWord = false;
    m_document.sealHistory();
}

// --- Editing ---------------------------------------------------------------------------------

void SlideTextEditSession::refusal(const std::exception& error)
{
    ++m_counts.refusals;
    m_host.reportRefusal(error);
}

// Returns true also when the transform changes nothing, so callers still place the selection; such
// a call leaves no change in the document. False means the session is closed, the edit was
// refused, or the target yields no change. The transform must not alter the body it is given,
// since the result is compared with it.
bool SlideTextEditSession::edit(const Transform& transform, EditName code, TextBurst kind)
{
    if (m_closed)
        return false;
    const Ref<TextBody> current = currentBody();
    Ref<TextBody> result;
    try {
        // A limit hit inside the transform is reported before the document has been touched.
        result = transform(current);
    } catch (const ModelLimitException& error) {
        refusal(error);
        return false;
    }
    const Ref<TextBody> stored = textBodyIn(m_target, m_document.current());
    // The pointer checks come first because they are cheap. The stored body is checked as well,
    // since current is its normalized form and may be another object.
    if (!result || result == current || result == stored || refEquals(result, current))
        return true;
    // Without a change for this target the session has nothing left to edit, so the host is asked
    // to close it.
    const std::optional<Change> change = textChangeFor(m_target, m_document.current(), result, code);
    if (!change) {
        m_host.closeFrom(*this, false);
        return false;
    }
    const GestureToken token = burstToken(kind);
    const std::optional<ViewAnchor> anchor = m_host.anchorFor(*this);
    // While this is set, refreshFromDocument returns at once, so the session's own change is not
    // taken for one from outside, which would reset the caret and the burst.
    m_applying = true;
    // Has to run on every way out, the rethrow included. Left set, m_applying would make the
    // session ignore later document changes, and an old m_synced would make its own edit look
    // foreign.
    const auto reread = [this] {
        m_applying = false;
        m_synced = textBodyIn(m_target, m_document.current());
    };
    try {
        m_document.apply(*change, {.anchorBefore = anchor, .anchorAfter = anchor, .gesture = token});
        // The host's fitting gets the same token as the text change, so both belong to one
        // gesture.
        m_host.fitAfterEdit(*this, token);
    } catch (const ModelLimitException& error) {
        refusal(error);
        reread();
        return false;
    } catch (const ChangeConflictException& error) {
        refusal(error);
        reread();
        return false;
    } catch (const ChangeIntegrityException& error) {
        refusal(error);
        reread();
        return false;
    } catch (...) {
        reread();
        throw;
    }
    reread();
    // An edit of no burst kind is closed off right away, so that typing after it starts a step of
    // its own.
    if (kind == TextBurst::none)
        endBurst();
    return true;
}

// The formatting new text takes when it replaces start..end: the body's style at that place, then
// the link rule, then the pending format, which comes last so that it wins.
Ref<RunProps> SlideTextEditSession::typingStyle(int start, int end)
{
    const Ref<TextBody> body = currentBody();
    const QString& text = plainText();
    // For a range, the style is asked one unit in, past the first replaced character: 4..7 asks at
    // 5, a caret at 4 asks at 4. A range that begins with a newline asks at its start.
    const int at = end > start && start < text.size() && text[start] != u'\n' ? start + 1 : start;
    Ref<RunProps> style = body->typingStyleAt(at);
    if (style->link) {
        // Text joins a link only if the same link lies on both sides. With a link on 3..7, typing
        // at 5 stays linked, while typing at 3 or 7 does not extend it.
        const auto before = start > 0 ? body->linkAt(start - 1) : std::nullopt;
        const auto after = body->linkAt(end);
        const bool inside = before && after && *before == *style->link && *after == *style->link;
        if (!inside)
            style = RunProps::withLink(style, std::nullopt);
    }
    if (m_pending)
        style = RunProps::merge(style, *m_pending);
    return style;
}

// The path for text from the platform. The range may be reversed or out of bounds and is widened
// to whole surrogate pairs. The selection is set here, but afterChange is left to the caller, so a
// batch of deltas publishes once.
bool SlideTextEditSession::replaceRange(int start, int end, const QString& text,
                                        std::optional<std::pair<int, int>> selection, int composeStart,
                                        int composeEnd)
{
    if (m_closed)
        return false;
    const QString& current = plainText();
    const int n = int(current.size());
    start = std::clamp(start, 0, n);
    end = std::clamp(end, 0, n);
    if (end < start)
        std::swap(start, end);
    if (TB::splitsPair(current, start))
        --start;
    if (TB::splitsPair(current, end))
        ++end;
    const QString cleaned = TextOps::clean(text);
    const bool wasComposing = composing();
    const bool willCompose = composeStart >= 0 && composeEnd > composeStart;
    // Emptying a composition is counted as typing, not as deleting, so the composition stays
    // within its typing burst.
    const bool deletion = cleaned.isEmpty() && !wasComposing && !willCompose;
    // A word that starts after a non-word character opens a new undo step: typing "one two" leaves
    // the steps "one " and "two". Compositions are exempt, as their text is still being replaced.
    if (!deletion && !cleaned.isEmpty() && !wasComposing && !willCompose && m_burst == TextBurst::typing &&
        m_endedNonWord && TB::isWordChar(cleaned, 0))
        endBurst();
    const Ref<RunProps> style = typingStyle(start, end);
    const bool ok = edit(
        [&](const Ref<TextBody>& body) { return TextBody::replaceText(body, start, end, cleaned, style); },
        deletion ? EditName::deleteText : EditName::typing, deletion ? TextBurst::deleting : TextBurst::typing);
    if (!ok)
        return false;
    // During a composition the pending format is kept, because each update replaces the composed
    // text and works out its style afresh.
    if (!cleaned.isEmpty() && !willCompose) {
        m_endedNonWord = TB::endsWithNonWord(cleaned);
        m_pending = nullptr;
    }
    // The caret is counted from the cleaned text, which may be shorter than what was passed in.
    const int caret = start + int(cleaned.size());
    const auto [b, e] = selection.value_or(std::pair{caret, caret});
    setSelection(b, e, composeStart, composeEnd);
    return true;
}

// Replaces the selection and publishes the result itself, unlike replaceRange. Text that cleans to
// nothing deletes a selection, but with a mere caret it returns false.
bool SlideTextEditSession::insertText(const QString& text)
{
    if (m_closed)
        return false;
    const QString cleaned = TextOps::clean(text);
    if (cleaned.isEmpty() && m_base == m_extent)
        return false;
    if (m_burst == TextBurst::typing && m_endedNonWord && TB::isWordChar(cleaned, 0))
        endBurst();
    const int start = std::min(m_base, m_extent);
    const int end = std::max(m_base, m_extent);
    const Ref<RunProps> style = typingStyle(start, end);
    if (!edit([&](const Ref<TextBody>& body) { return TextBody::replaceText(body, start, end, cleaned, style); },
              EditName::typing, TextBurst::typing))
        return false;
    m_endedNonWord = TB::endsWithNonWord(cleaned);
    m_pending = nullptr;
    m_rememberedX.reset();
    setSelection(start + int(cleaned.size()), start + int(cleaned.size()));
    afterChange(true);
    return true;
}

// A selection is deleted as it stands and offset is ignored. With a caret, the text between it and
// offset goes: caret 5 and offset 2 remove 2..5 and leave the caret at 2. Returns false if that
// stretch is empty.
bool SlideTextEditSession::deleteTo(int offset)
{
    if (m_closed)
        return false;
    const QString& text = plainText();
    int start = std::min(m_base, m_extent);
    int end = std::max(m_base, m_extent);
    if (start == end) {
        offset = std::clamp(offset, 0, int(text.size()));
        if (offset == m_extent)
            return false;
        start = std::min(offset, m_extent);
        end = std::max(offset, m_extent);
    }
    if (TB::splitsPair(text, start))
        --start;
    if (TB::splitsPair(text, end))
        ++end;
    if (!edit([&](const Ref<TextBody>& body) { return TextBody::replaceText(body, start, end, QString()); },
              EditName::deleteText, TextBurst::deleting))
        return false;
    m_pending = nullptr;
    m_rememberedX.reset();
    setSelection(start, start);
    afterChange(true);
    return true;
}

// Runs change on each paragraph the selection touches, as one edit. A paragraph's index is the
// number of newlines before an offset: in "a\nb\nc", the selection 2..4 gives paragraphs 1 and 2,
// even though it ends at the very start of the latter. change must keep the text as it is, because
// the old offsets are put back afterwards.
bool SlideTextEditSession::mapCaretParagraph(const std::function<Ref<TextBody>(const Ref<TextBody>&, int)>& change,
                                             EditName code)
{
    const QString& text = plainText();
    const int lo = std::min(m_base, m_extent);
    const int hi = std::max(m_base, m_extent);
    const int first = int(text.left(lo).count(u'\n'));
    const int last = int(text.left(hi).count(u'\n'));
    const int base = m_base;
    const int extent = m_extent;
    const bool ok = edit(
        [&](const Ref<TextBody>& body) {
            Ref<TextBody> out = body;
            for (int i = first; i <= last; ++i)
                out = change(out, i);
            return out;
        },
        code, TextBurst::none);
    if (!ok)
        return false;
    setSelection(base, extent);
    afterChange(true);
    return true;
}

namespace {

Ref<TextBody> bodyWithParagraphAttrs(const Ref<TextBody>& body, int index, const Ref<ParagraphAttrs>& attrs)
{
    auto paragraphs = body->paragraphs();
    // Handing back the same body lets edit() see that nothing changed, so no change reaches the
    // document.
    if (index < 0 || size_t(index) >= paragraphs.size() || refEquals(attrs, paragraphs[size_t(index)]->props))
        return body;
    paragraphs[size_t(index)] = paragraphs[size_t(index)]->copyWith(attrs);
    return TextBody::withContent(body, TextContent::make(std::move(paragraphs)));
}

} // namespace

bool SlideTextEditSession::changeListLevel(int delta)
{
    return mapCaretParagraph(
        [delta](const Ref<TextBody>& body, int index) {
            const auto stepped = TextFormatLogic::levelStepped(body->paragraphs()[size_t(index)]->props, delta);
            // A null result means the level cannot be stepped; the paragraph is left alone while
            // others in the selection may still move.
            return stepped ? bodyWithParagraphAttrs(body, index, stepped) : body;
        },
        EditName::changeListLevel);
}

bool SlideTextEditSession::removeBullet()
{
    return mapCaretParagraph(
        [](const Ref<TextBody>& body, int index) {
            const auto& attrs = body->paragraphs()[size_t(index)]->props;
            // The properties are copied first because the old body still refers to them. NoBullet
            // is stored as an explicit value, which also covers a bullet that the paragraph does
            // not set itself.
            auto props = std::make_shared<ParagraphProps>(*attrs->props);
            props->bullet = NoBullet{};
            return bodyWithParagraphAttrs(body, index, attrs->copyWith({.props = std::move(props)}));
        },
        EditName::formatParagraphs);
}

// Formats a range through an edit or, when the command yields no range, stores the format in
// m_pending for the next inserted text.
bool SlideTextEditSession::applyFormat(const TextFormatCommand& command)
{
    if (m_closed)
        return false;
    if (const auto range = formatRange(command)) {
        const Ref<TextBody> body = currentBody();
        // Checked before the burst is closed, so a command that cannot apply leaves the undo
        // grouping untouched.
        if (!TextFormatLogic::canApply(command, *body, range->first, range->second))
            return false;
        const Ref<ResolvedBody> resolved = m_host.resolvedBodyFor(*this);
        if (!resolved)
            return false;
        endBurst();
        const bool wasComposing = composing();
        const int base = m_base;
        const int extent = m_extent;
        const bool upstream = m_upstream;
        const bool ok = edit(
            [&](const Ref<TextBody>& current) {
                return TextFormatLogic::apply(command, current, *resolved, range->first, range->second);
            },
            changeNameOf(command), TextBurst::none);
        if (!ok)
            return false;
        // The text is unchanged, so the old offsets still hold; the composition range is dropped.
        // The platform needs a new state only if it had a composition, hence wasComposing below.
        setSelection(base, extent, -1, -1, upstream);
        afterChange(wasComposing);
        return true;
    }
    const Ref<RunProps> props = TextFormatLogic::caretProps(command, m_format.value().run);
    if (!props)
        return false;
    // Successive commands at a caret add up, so bold followed by italic gives text with both.
    m_pending = m_pending ? RunProps::merge(m_pending, *props) : props;
    afterChange(false);
    return true;
}

// Paragraph commands take the selection even when it is empty. At a caret, a link command takes
// the link there, else the word there; other commands get no range, which sends applyFormat to its
// pending format.
std::optional<std::pair<int, int>> SlideTextEditSession::formatRange(const TextFormatCommand& command)
{
    const int lo = std::min(m_base, m_extent);
    const int hi = std::max(m_base, m_extent);
    if (isParagraphCommand(command) || lo < hi)
        return std::pair{lo, hi};
    if (!std::holds_alternative<SetLink>(command))
        return std::nullopt;
    if (auto stretch = linkRange(lo))
        return stretch;
    std::pair<int, int> word{lo, lo};
    if (const auto layout = m_host.layoutFor(*this))
        word = layout->wordAt(lo);
    // wordAt may return a stretch of spaces or punctuation, so the first character is tested
    // before a link is put on it.
    if (word.first < word.second && TB::isWordChar(plainText(), word.first))
        return word;
    return std::nullopt;
}

// The whole stretch of one link around offset. A caret just behind a link still finds it: with a
// link on 3..7, offset 7 looks at unit 6 and gives {3, 7}.
std::optional<std::pair<int, int>> SlideTextEditSession::linkRange(int offset)
{
    const Ref<TextBody> body = currentBody();
    const int n = int(plainText().size());
    offset = std::clamp(offset, 0, n);
    int at = offset;
    std::optional<LinkAction> link = body->linkAt(at);
    if (!link && at > 0)
        link = body->linkAt(--at);
    if (!link)
        return std::nullopt;
    int start = at;
    // Equal link values are compared, so the stretch runs on through changes of font or colour
    // inside the link.
    while (start > 0 && body->linkAt(start - 1) == link)
        --start;
    int end = at + 1;
    while (end < n && body->linkAt(end) == link)
        ++end;
    return std::pair{start, end};
}

// --- Clipboard ---------------------------------------------------------------------------------

namespace {

// The fragment's text in place of [start, end), then each pasted paragraph after
// the first takes its own level and properties and each run its formatting; the
// first joins the paragraph it lands in.
Ref<TextBody> withFragment(const Ref<TextBody>& body, int start, int end, const TextFragment& fragment)
{
    // The text goes in with empty run properties, and the fragment's formatting is then laid over
    // it by offset.
    const Ref<TextBody> inserted = TextBody::replaceText(body, start, end, fragment.text, RunProps::empty());
    const BodyTextEdits edits = BodyTextEdits::forBody(*inserted);
    Ref<TextContent> content = inserted->content;
    // Walks the inserted text in step with the fragment. For "ab\nc" pasted at 4, the first
    // paragraph covers 4..6, the step over the newline leads to 7, and the second covers 7..8.
    int at = std::min(start, end);
    for (size_t p = 0; p < fragment.paragraphs.size(); ++p) {
        const TextFragmentParagraph& paragraph = fragment.paragraphs[p];
        if (p > 0) {
            content = edits.updateParagraphs(content, at, at, [&paragraph](const Ref<ParagraphAttrs>& attrs) {
                ParagraphAttrs::Changes changes;
                // A pasted paragraph without properties of its own leaves those of the place it
                // lands in.
                if (!paragraph.attrs->props->isEmpty())
                    changes.props = ParagraphProps::inherit(paragraph.attrs->props, *attrs->props);
                if (paragraph.attrs->level != attrs->level)
                    changes.level = paragraph.attrs->level;
                return changes.props || changes.level ? attrs->copyWith(changes) : nullptr;
            });
        }
        for (const TextFragmentRun& run : paragraph.runs) {
            const int length = int(run.text.size());
            content = edits.updateRuns(content, at, at + length, [&run](const Ref<RunProps>& props) {
                const Ref<RunProps> merged = RunProps::merge(props, *run.props);
                return run.link ? RunProps::withLink(merged, run.link) : merged;
            });
            at += length;
        }
        // Steps over the newline between two paragraphs; without it, each later paragraph would be
        // formatted one unit too early.
        ++at;
    }
    return TextBody::withContent(inserted, content);
}

} // namespace

// The formatted fragment stays in the shared store, while the clipboard gets its plain text and
// its id. paste() compares that id to know whether the stored fragment is still what the clipboard
// holds.
bool SlideTextEditSession::copy()
{
    if (m_closed || m_base == m_extent)
        return false;
    const Ref<ResolvedBody> resolved = m_host.resolvedBodyFor(*this);
    TextFragmentStore& store = TextFragmentStore::shared();
    const auto fragment = TextFragment::of(*currentBody(), resolved.get(), std::min(m_base, m_extent),
                                           std::max(m_base, m_extent), store.nextId());
    store.setLast(fragment);
    if (EditorClipboardPort* port = m_host.clipboardFor(*this))
        port->write(ClipboardPayload{fragment->id, fragment->text});
    return true;
}

bool SlideTextEditSession::cut()
{
    if (m_closed || m_base == m_extent || composing())
        return false;
    // Copying has to come before the edit, which removes the selected text.
    copy();
    endBurst();
    const int start = std::min(m_base, m_extent);
    const int end = std::max(m_base, m_extent);
    if (!edit([&](const Ref<TextBody>& body) { return TextBody::replaceText(body, start, end, QString()); },
              EditName::cut, TextBurst::none))
        return false;
    m_pending = nullptr;
    setSelection(start, start);
    afterChange(true);
    return true;
}

// done is called on each path, with false when nothing was pasted. With a clipboard port the
// answer may come later, and the text then replaces the selection of that moment.
void SlideTextEditSession::paste(bool plain, std::function<void(bool pasted)> done)
{
    if (!done)
        done = [](bool) {};
    if (m_closed || composing()) {
        done(false);
        return;
    }
    EditorClipboardPort* port = m_host.clipboardFor(*this);
    if (!port) {
        // Without a clipboard port the shared store serves as the clipboard; an empty store gives
        // empty text, which pasteContent turns down.
        const auto& fragment = TextFragmentStore::shared().last();
        done(pasteContent(fragment, fragment ? fragment->text : QString(), plain));
        return;
    }
    // The session may be gone when the read completes. The callback must look at this flag before
    // it touches any member, m_closed included.
    std::weak_ptr<bool> alive = m_alive;
    port->read([this, alive, plain, done](const ClipboardContent& content) {
        const auto living = alive.lock();
        if (!living || !*living || m_closed) {
            done(false);
            return;
        }
        auto fragment = TextFragmentStore::shared().last();
        // The stored fragment counts only if the clipboard carries its id. Otherwise something
        // else was copied since, and the clipboard's plain text is used.
        if (!fragment || !content.marker || *content.marker != fragment->id)
            fragment = nullptr;
        const QString text = content.text.isEmpty() && fragment ? fragment->text : content.text;
        done(pasteContent(fragment, text, plain));
    });
}

bool SlideTextEditSession::pasteContent(const std::shared_ptr<const TextFragment>& given, const QString& text,
                                        bool plain)
{
    if (text.isEmpty() || composing())
        return false;
    // Refused before cleaning and splitting: a huge clipboard must not stall the
    // interface on work the model would throw away.
    if (text.size() > ModelLimits::textCharacters.max) {
        refusal(ModelLimitException(ModelLimits::textCharacters.key.toString(), text.size(),
                                    ModelLimits::textCharacters.max));
        return false;
    }
    const int start = std::min(m_base, m_extent);
    const int end = std::max(m_base, m_extent);
    // Closes a typing burst, so that the paste can be undone without taking the typing before it
    // along.
    endBurst();
    // A plain paste drops the fragment, so the text takes the typing style of the place where it
    // lands.
    const std::shared_ptr<const TextFragment> fragment = plain ? nullptr : given;
    const QString cleaned = TextOps::clean(text);
    bool ok = false;
    if (fragment) {
        ok = edit([&](const Ref<TextBody>& body) { return withFragment(body, start, end, *fragment); },
                  EditName::pasteText, TextBurst::none);
    } else {
        const Ref<RunProps> style = typingStyle(start, end);
        ok = edit([&](const Ref<TextBody>& body) { return TextBody::replaceText(body, start, end, cleaned, style); },
                  EditName::pasteText, TextBurst::none);
    }
    if (!ok)
        return false;
    m_pending = nullptr;
    m_rememberedX.reset();
    // Has to count the text that was really inserted: the fragment's own text on one path, the
    // cleaned clipboard text on the other.
    const int caret = start + int(fragment ? fragment->text.size() : cleaned.size());
    setSelection(caret, caret);
    afterChange(true);
    return true;
}

// --- After a change ----------------------------------------------------------------------------

void SlideTextEditSession::refreshFormat()
{
    const int lo = std::min(m_base, m_extent);
    const int hi = std::max(m_base, m_extent);
    // The pending format and the current body matter just for a caret; a selection shows the
    // formatting of its own text.
    if (const auto resolved = m_host.resolvedBodyFor(*this)) {
        const bool caret = lo == hi;
        m_format.set(TextFormatLogic::formatAt(*resolved, lo, hi, caret ? m_pending : nullptr,
                                               caret ? currentBody().get() : nullptr));
    } else {
        TextFormat format;
        format.enabled = true;
        m_format.set(format);
    }
}

// The last step of each change. Listeners come last, so they find the new format and the platform
// already up to date. Pass resync when the platform's copy of the text or selection may differ
// from the session's; answering each of its own updates would be needless traffic.
void SlideTextEditSession::afterChange(bool resync)
{
    ++m_counts.changes;
    refreshFormat();
    if (resync)
        sendState();
    sendGeometry();
    m_changes.notifyListeners();
}

void SlideTextEditSession::sendState()
{
    ++m_counts.resyncs;
    const TextEditingState state = editingState();
    if (m_connection && m_connection->current())
        m_connection->setEditingState(state);
    // The mirror gets the state even when no platform connection is open.
    if (mirror)
        mirror(state);
}

// The values are kept even while no connection is open, and attach() sends them on.
void SlideTextEditSession::setGeometry(const QSizeF& size, const std::array<double, 16>& transform)
{
    m_size = size;
    m_transform = transform;
    sendGeometry();
}

// Sends just what differs from the last values sent. Size, transform, a current connection and a
// layout must all be there; until then nothing is sent or remembered as sent.
void SlideTextEditSession::sendGeometry()
{
    if (!m_transform || !m_size || m_closed || !m_connection || !m_connection->current())
        return;
    const auto layout = m_host.layoutFor(*this);
    if (!layout)
        return;
    if (m_sentSize != m_size || m_sentTransform != m_transform) {
        m_sentSize = m_size;
        m_sentTransform = m_transform;
        m_connection->setEditableSizeAndTransform(*m_size, *m_transform);
    }
    const Box box = layout->caretBox(m_extent, m_upstream);
    // One unit wide and centred on the caret: x 10 gives 9.5 to 10.5.
    const QRectF caret(box.x - 0.5, box.y, 1, box.height);
    // Outside a composition the caret's rectangle is sent in its place, so the platform still has
    // a position to work with.
    QRectF composingRect = caret;
    if (composing()) {
        composingRect = QRectF();
        for (const Box& b : layout->boxesFor(m_composeStart, m_composeEnd))
            composingRect = composingRect.united(QRectF(b.x, b.y, b.width, b.height));
    }
    if (m_sentCaret != caret) {
        m_sentCaret = caret;
        m_connection->setCaretRect(caret);
    }
    if (m_sentComposing != composingRect) {
        m_sentComposing = composingRect;
        m_connection->setComposingRect(composingRect);
    }
}

// --- Platform ----------------------------------------------------------------------------------

void SlideTextEditSession::attach(TextInputPort& port, int viewId)
{
    if (m_closed)
        return;
    // A connection that is still current is shown again rather than replaced, so its state is
    // kept.
    if (m_connection && m_connection->current()) {
        ++m_counts.reshows;
        m_connection->show();
        return;
    }
    m_connection = port.open(*this, viewId);
    if (!m_connection)
        return;
    m_connection->show();
    // A new connection knows none of the earlier values. Without these resets, unchanged geometry
    // would be held back from it.
    m_sentSize.reset();
    m_sentTransform.reset();
    m_sentCaret.reset();
    m_sentComposing.reset();
    sendState();
    sendGeometry();
}

// A second call has no effect. The composed text stays in the document; just its range is cleared.
// Listeners are told last, when the session already reads as closed.
void SlideTextEditSession::close()
{
    if (m_closed)
        return;
    endBurst();
    if (m_connection && m_connection->current())
        m_connection->close();
    m_connection = nullptr;
    m_closed = true;
    m_composeStart = m_composeEnd = -1;
    m_changes.notifyListeners();
}

void SlideTextEditSession::releaseInput()
{
    // The member is emptied before close() runs, so anything that calls back into the session
    // finds no connection. The session itself stays open and can be attached again.
    const auto connection = std::move(m_connection);
    m_connection = nullptr;
    if (connection && connection->current())
        connection->close();
    if (!m_closed && composing()) {
        setSelection(m_base, m_extent, -1, -1, m_upstream);
        afterChange(false);
    }
    endBurst();
}

// Takes in document changes that edit() did not make. If the body is the same by pointer or by
// value, only geometry is sent, as the layout may still have moved.
void SlideTextEditSession::refreshFromDocument()
{
    if (m_applying || m_closed)
        return;
    const Ref<TextBody> raw = textBodyIn(m_target, m_document.current());
    if (raw == m_synced || refEquals(raw, m_synced)) {
        sendGeometry();
        return;
    }
    const Ref<TextBody> blank = m_host.blankBodyFor(*this);
    // The old text has to come from m_synced, since plainText() already reads the changed
    // document.
    const QString old = m_synced ? TextBody::normalized(m_synced)->plainText()
                                 : (blank ? blank->plainText() : QString());
    m_synced = raw;
    // The burst is dropped without sealing the history, unlike in endBurst; the next edit gets a
    // new token in any case.
    m_burstToken = nullptr;
    m_burst = TextBurst::none;
    m_pending = nullptr;
    m_rememberedX.reset();
    const QString& now = plainText();
    if (now == old) {
        setSelection(m_base, m_extent, -1, -1, m_upstream);
    } else {
        // Places the caret behind the changed stretch. From "abc" to "abXc", the common suffix is
        // 1 and the prefix 2, so the caret lands at 3, after the X. The prefix is held to limit -
        // suffix so that the two cannot overlap.
        const qsizetype limit = std::min(old.size(), now.size());
        qsizetype suffix = 0;
        while (suffix < limit && old[old.size() - 1 - suffix] == now[now.size() - 1 - suffix])
            ++suffix;
        qsizetype prefix = 0;
        while (prefix < limit - suffix && old[prefix] == now[prefix])
            ++prefix;
        const int caret = int(std::max(now.size() - suffix, prefix));
        setSelection(caret, caret);
    }
    afterChange(true);
}

// The platform sends its whole text, and the part that differs is worked out here. From "cat" to
// "cart", the prefix is 2 and the suffix 1, so "r" is inserted at 2. Replacing just that part
// leaves the formatting of the rest alone.
void SlideTextEditSession::onPlatformValue(const TextEditingState& state)
{
    if (m_closed)
        return;
    ++m_counts.updates;
    const QString text = plainText();
    bool refused = false;
    if (state.text != text) {
        const qsizetype limit = std::min(text.size(), state.text.size());
        qsizetype prefix = 0;
        while (prefix < limit && text[prefix] == state.text[prefix])
            ++prefix;
        qsizetype suffix = 0;
        // Bounded by limit - prefix, or repeated letters would count twice: from "aa" to "a" the
        // prefix is 1, the suffix stays 0, and 1..2 is deleted.
        while (suffix < limit - prefix && text[text.size() - 1 - suffix] == state.text[state.text.size() - 1 - suffix])
            ++suffix;
        const bool valid = state.selectionBase >= 0 && state.selectionExtent >= 0;
        refused = !replaceRange(int(prefix), int(text.size() - suffix),
                                state.text.mid(prefix, state.text.size() - suffix - prefix),
                                valid ? std::optional(std::pair{state.selectionBase, state.selectionExtent})
                                      : std::nullopt,
                                state.composingBase, state.composingExtent);
    }
    if (!refused) {
        const bool valid = state.selectionBase >= 0 && state.selectionExtent >= 0;
        // Covers updates that move just the caret, and adds the upstream side, which replaceRange
        // does not take. An invalid selection leaves a caret at the current extent.
        setSelection(valid ? state.selectionBase : m_extent, valid ? state.selectionExtent : m_extent,
                     state.composingBase, state.composingExtent, state.upstream);
    }
    m_rememberedX.reset();
    // A refused replacement leaves the platform ahead of the document: it gets ours back.
    afterChange(plainText() != state.text);
}

// Deltas are taken in order, each measured against the text the one before it left. Format, state
// and geometry are published once, after the whole batch.
void SlideTextEditSession::onPlatformDeltas(const std::vector<TextEditingDelta>& deltas)
{
    if (m_closed)
        return;
    bool resync = false;
    for (const TextEditingDelta& delta : deltas) {
        ++m_counts.updates;
        const QString yields = delta.apply();
        const bool validSelection = delta.selectionBase >= 0 && delta.selectionExtent >= 0;
        // The delta was made for another text, so its offsets cannot be used here. The text it
        // leads to is compared with the session's, the differing part is replaced, and the
        // platform is sent the state afterwards.
        if (delta.oldText != plainText()) {
            ++m_counts.divergences;
            const QString text = plainText();
            const qsizetype limit = std::min(text.size(), yields.size());
            qsizetype prefix = 0;
            while (prefix < limit && text[prefix] == yields[prefix])
                ++prefix;
            qsizetype suffix = 0;
            while (suffix < limit - prefix && text[text.size() - 1 - suffix] == yields[yields.size() - 1 - suffix])
                ++suffix;
            if (replaceRange(int(prefix), int(text.size() - suffix), yields.mid(prefix, yields.size() - suffix - prefix),
                             validSelection ? std::optional(std::pair{delta.selectionBase, delta.selectionExtent})
                                            : std::nullopt,
                             delta.composingBase, delta.composingExtent))
                setSelection(validSelection ? delta.selectionBase : m_extent,
                             validSelection ? delta.selectionExtent : m_extent, delta.composingBase,
                             delta.composingExtent, delta.upstream);
            resync = true;
            continue;
        }
        if (delta.deltaStart < 0 && delta.deltaEnd < 0) {
            const bool willCompose = delta.composingBase >= 0 && delta.composingExtent > delta.composingBase;
            // A caret moved by the platform outside a composition counts like select(): it closes
            // the undo burst and drops the pending format.
            const bool moved = validSelection && (delta.selectionBase != m_base || delta.selectionExtent != m_extent);
            if (moved && !composing() && !willCompose) {
                endBurst();
                m_pending = nullptr;
            }
            // When a composition ends, the pending format has done its work, since replaceRange
            // kept it during the composition.
            if (composing() && !willCompose)
                m_pending = nullptr;
            setSelection(validSelection ? delta.selectionBase : m_base,
                         validSelection ? delta.selectionExtent : m_extent, delta.composingBase,
                         delta.composingExtent, delta.upstream);
        } else if (!replaceRange(delta.deltaStart, delta.deltaEnd, delta.deltaText,
                                 validSelection ? std::optional(std::pair{delta.selectionBase, delta.selectionExtent})
                                                : std::nullopt,
                                 delta.composingBase, delta.composingExtent)) {
            resync = true;
        }
        // Cleaning or a refusal can leave a text other than the one the platform expects; it then
        // gets the session's state.
        if (yields != plainText())
            resync = true;
    }
    m_rememberedX.reset();
    afterChange(resync);
}

void SlideTextEditSession::onPlatformAction(TextInputAction action)
{
    if (m_closed)
        return;
    ++m_counts.actions;
    // No text is inserted here; the action just closes the current undo step.
    if (action == TextInputAction::newline)
        endBurst();
}

void SlideTextEditSession::onConnectionClosed()
{
    // The connection has ended already, so it is let go without a call to close(). Composed text
    // stays, its range is dropped, and attach() can open a new connection.
    m_connection = nullptr;
    if (m_closed)
        return;
    setSelection(m_base, m_extent, -1, -1, m_upstream);
    afterChange(false);
}

// --- Pointer -----------------------------------------------------------------------------------

std::pair<int, int> SlideTextEditSession::unitAround(int offset, bool word)
{
    // Words come from the layout, paragraphs from the plain text. Without a layout the word is an
    // empty range at offset.
    if (word) {
        if (const auto layout = m_host.layoutFor(*this))
            return layout->wordAt(offset);
        return {offset, offset};
    }
    const auto [start, end] = TB::paragraphAround(plainText(), offset);
    return {int(start), int(end)};
}

// One click sets the caret or, with extend, moves the extent; two clicks select a word and more a
// paragraph. m_pressAnchor keeps the pressed unit for dragTo.
void SlideTextEditSession::pressAt(double x, double y, int clicks, bool extend)
{
    if (m_closed)
        return;
    const auto layout = m_host.layoutFor(*this);
    if (!layout)
        return;
    const render::TextPosition hit = layout->positionAt(x, y);
    m_clicks = clicks;
    if (clicks <= 1) {
        if (extend) {
            // The base is the anchor here, so a drag after an extending press goes on from the
            // same fixed end.
            m_pressAnchor = {m_base, m_base};
            select(m_base, hit.offset, false, hit.atLineEnd);
        } else {
            m_pressAnchor = {hit.offset, hit.offset};
            select(hit.offset, hit.offset, false, hit.atLineEnd);
        }
        return;
    }
    m_pressAnchor = unitAround(hit.offset, clicks == 2);
    select(m_pressAnchor.first, m_pressAnchor.second);
}

void SlideTextEditSession::dragTo(double x, double y)
{
    if (m_closed)
        return;
    const auto layout = m_host.layoutFor(*this);
    if (!layout)
        return;
    const render::TextPosition hit = layout->positionAt(x, y);
    if (m_clicks <= 1) {
        select(m_pressAnchor.first, hit.offset, false, hit.atLineEnd);
        return;
    }
    const auto unit = unitAround(hit.offset, m_clicks == 2);
    // The unit first pressed stays selected in both directions. With 4..7 pressed, a drag back to
    // the word 0..3 selects from 7 to 0, and a drag on to 8..11 selects from 4 to 11.
    if (hit.offset < m_pressAnchor.first)
        select(m_pressAnchor.second, unit.first);
    else
        select(m_pressAnchor.first, std::max(unit.second, m_pressAnchor.second));
}

// --- Intents -----------------------------------------------------------------------------------

void SlideTextEditSession::moveTo(int offset, bool collapse, bool upstream, bool keepX)
{
    if (collapse)
        select(offset, offset, keepX, upstream);
    else
        select(m_base, offset, keepX, upstream);
}

std::optional<std::pair<int, bool>> SlideTextEditSession::lineBoundary(int offset, bool upstream, bool forward)
{
    const auto layout = m_host.layoutFor(*this);
    if (!layout)
        return std::nullopt;
    const auto& lines = layout->lines();
    const int index = layout->lineIndexOf(offset, upstream);
    if (index < 0 || size_t(index) >= lines.size())
        return std::pair{offset, false};
    const render::TextLineInfo& line = lines[size_t(index)];
    if (!forward)
        return std::pair{line.start, false};
    const bool wrapped = size_t(index) + 1 < lines.size() && lines[size_t(index) + 1].start == line.end;
    return std::pair{line.end, wrapped};
}

bool SlideTextEditSession::verticalMove(bool forward, bool collapse)
{
    const auto layout = m_host.layoutFor(*this);
    if (!layout)
        return false;
    // A collapsing move leaves a selection from the edge that lies in its direction; an extending
    // move goes on from the extent.
    const int start = collapse ? (forward ? std::max(m_base, m_extent) : std::min(m_base, m_extent)) : m_extent;
    // The stored side belongs to the extent, so it does not apply when the move starts from the
    // base.
    const bool up = start == m_extent ? m_upstream : false;
    const auto& lines = layout->lines();
    const int index = layout->lineIndexOf(start, up);
    if (index < 0 || size_t(index) >= lines.size()) {
        moveTo(start, collapse);
        return true;
    }
    // Measured from the line's left edge, so the column carries over between lines that begin at
    // different places. The remembered value comes first: passing through a short line does not
    // pull the caret to the left for good.
    const double x = m_rememberedX.value_or(layout->caretBox(start, up).x - lines[size_t(index)].left);
    const int target = forward ? index + 1 : index - 1;
    int offset = 0;
    bool upstream = false;
    // Past the first line the caret goes to the start of the text, and past the last line to its
    // end.
    if (target < 0) {
        offset = 0;
    } else if (size_t(target) >= lines.size()) {
        offset = int(plainText().size());
    } else {
        const render::TextLineInfo& line = lines[size_t(target)];
        // Hit-tested at mid-height and clamped, so that the result cannot slip onto a neighbouring
        // line.
        offset = std::clamp(layout->offsetAt(x + line.left, line.top + line.height / 2), line.start, line.end);
        upstream = offset == line.end && size_t(target) + 1 < lines.size() && lines[size_t(target) + 1].start == offset;
    }
    moveTo(offset, collapse, upstream, true);
    // Stored after the move so that the next vertical move starts from this column; select()
    // clears it on moves that do not ask to keep it.
    m_rememberedX = x;
    return true;
}

// In turned text the arrow keys must follow what is seen. At rotated90 a step forward by character
// becomes a step to the previous line, and a step to the next line becomes one character forward;
// rotated270 reverses both directions. Other intents pass unchanged.
TextIntent SlideTextEditSession::rotatedForVertical(const TextIntent& intent)
{
    const auto resolved = m_host.resolvedBodyFor(*this);
    const TextVertical vertical = resolved ? resolved->props.vertical : TextVertical::horizontal;
    const bool byCharacter = intent.kind == TextIntentKind::extendByCharacter;
    const bool byLine = intent.kind == TextIntentKind::extendVerticallyToAdjacentLine;
    if (!byCharacter && !byLine)
        return intent;
    TextIntent out = intent;
    switch (vertical) {
    case TextVertical::rotated90:
    case TextVertical::eastAsian:
        out.kind = byCharacter ? TextIntentKind::extendVerticallyToAdjacentLine : TextIntentKind::extendByCharacter;
        out.forward = byCharacter ? !intent.forward : intent.forward;
        return out;
    case TextVertical::rotated270:
        out.kind = byCharacter ? TextIntentKind::extendVerticallyToAdjacentLine : TextIntentKind::extendByCharacter;
        out.forward = byCharacter ? intent.forward : !intent.forward;
        return out;
    default: return intent;
    }
}

// Backspace at the start of a paragraph first lowers the list level, then removes the bullet, and
// only then deletes the newline before it. A level 1 item with a bullet thus takes three presses
// to join the paragraph above. With a selection these steps are skipped.
bool SlideTextEditSession::deleteCharacter(bool forward)
{
    const QString& text = plainText();
    if (!forward && m_base == m_extent) {
        const int paragraphStart = int(TB::paragraphAround(text, m_extent).first);
        if (paragraphStart == m_extent) {
            const int index = int(text.left(m_extent).count(u'\n'));
            const Ref<TextBody> body = currentBody();
            if (size_t(index) < body->paragraphs().size() && body->paragraphs()[size_t(index)]->props->level > 0)
                return changeListLevel(-1);
            const auto resolved = m_host.resolvedBodyFor(*this);
            if (resolved && size_t(index) < resolved->paragraphs.size() &&
                !resolved->paragraphs[size_t(index)]->props->bullet.is<NoBullet>())
                return removeBullet();
        }
    }
    return deleteTo(int(forward ? TB::nextGrapheme(text, m_extent) : TB::previousGrapheme(text, m_extent)));
}

// Returns whether the intent was taken up. For link, exit and paste that says nothing about the
// outcome, which the host or the clipboard decides.
bool SlideTextEditSession::handleIntent(const TextIntent& given)
{
    if (m_closed)
        return false;
    using K = TextIntentKind;
    const TextIntent intent = rotatedForVertical(given);
    const QString& text = plainText();
    const int n = int(text.size());
    const int lo = std::min(m_base, m_extent);
    const int hi = std::max(m_base, m_extent);
    const int edge = intent.forward ? hi : lo;
    switch (intent.kind) {
    case K::format: return intent.format && applyFormat(*intent.format);
    case K::link: m_host.requestLinkFor(*this); return true;
    case K::exit: m_host.closeFrom(*this, true); return true;
    // U+2028 breaks the line but not the paragraph, since paragraphs are split at "\n".
    case K::lineBreak: return !composing() && insertText(QString(QChar(0x2028)));
    case K::level:
        if (composing())
            return false;
        // The host gets the first say, so that a tab inside a table cell does not change the list
        // level.
        if (m_host.tabInCell(*this, intent.delta))
            return true;
        return changeListLevel(intent.delta);
    case K::undo: return undo();
    case K::redo: return redo();
    case K::selectAll: selectAll(); return true;
    case K::extendToDocumentBoundary:
    case K::extendVerticallyToAdjacentPage: moveTo(intent.forward ? n : 0, true); return true;
    case K::expandToDocumentBoundary: moveTo(intent.forward ? n : 0, false); return true;
    case K::extendToNextParagraphBoundaryOrCaret:
        moveTo(int(TB::paragraphStep(text, m_extent, intent.forward)), false);
        return true;
    case K::extendToNextParagraphBoundary: return false;
    case K::extendVerticallyToAdjacentLine: return verticalMove(intent.forward, intent.collapse);
    case K::extendToLineBreak: {
        const int from = intent.collapse ? edge : m_extent;
        // The upstream side is passed on just when the move starts at the extent, to which it
        // belongs.
        const auto boundary = lineBoundary(from, from == m_extent && m_upstream, intent.forward);
        if (!boundary)
            return false;
        moveTo(boundary->first, true, boundary->second);
        return true;
    }
    case K::expandToLineBreak: {
        const auto boundary = lineBoundary(m_extent, m_upstream, intent.forward);
        if (!boundary)
            return false;
        moveTo(boundary->first, false, boundary->second);
        return true;
    }
    case K::extendToNextWordBoundary: {
        const int from = intent.collapse ? edge : m_extent;
        moveTo(int(intent.forward ? TB::wordEndAfter(text, from) : TB::wordStartBefore(text, from)), true);
        return true;
    }
    case K::extendToNextWordBoundaryOrCaret:
        moveTo(int(intent.forward ? TB::wordEndAfter(text, m_extent) : TB::wordStartBefore(text, m_extent)), false);
        return true;
    case K::extendByCharacter:
        // Collapsing a selection stops at its edge without a further step: from 3..6, forward
        // gives 6 and back gives 3.
        if (intent.collapse && lo != hi) {
            moveTo(edge, true);
            return true;
        }
        moveTo(int(intent.forward ? TB::nextGrapheme(text, m_extent) : TB::previousGrapheme(text, m_extent)),
               intent.collapse);
        return true;
    case K::deleteToLineBreak: {
        const auto boundary = lineBoundary(m_extent, m_upstream, intent.forward);
        return boundary && deleteTo(boundary->first);
    }
    case K::deleteToNextWordBoundary:
        return deleteTo(int(intent.forward ? TB::wordEndAfter(text, m_extent) : TB::wordStartBefore(text, m_extent)));
    case K::deleteCharacter: return deleteCharacter(intent.forward);
    case K::pastePlain: paste(true); return true;
    case K::paste: paste(false); return true;
    // With collapse set, the copy intent also removes the text, so it is a cut.
    case K::copySelection: return intent.collapse ? cut() : copy();
    }
    return false;
}

// Maps the platform's text command names to intents. Those named here carry a meaning of the
// session's own; the rest go through intentForSelector, and names it does not know are dropped.
void SlideTextEditSession::performSelector(const QString& selector)
{
    ++m_counts.selectors;
    if (m_closed)
        return;
    if (selector == u"insertTab:") {
        handleIntent({TextIntentKind::level, true, true, 1});
    } else if (selector == u"insertBacktab:") {
        handleIntent({TextIntentKind::level, false, true, -1});
    } else if (selector == u"insertLineBreak:" || selector == u"insertNewlineIgnoringFieldEditor:") {
        handleIntent({TextIntentKind::lineBreak});
    } else if (selector == u"cancelOperation:") {
        handleIntent({TextIntentKind::exit});
    } else if (selector != u"noop:") {
        if (const auto intent = intentForSelector(selector))
            handleIntent(*intent);
    }
}

bool SlideTextEditSession::undo()
{
    if (m_closed)
        return false;
    // The open burst is sealed first, so that undo meets a finished step. refreshFromDocument then
    // takes in the restored text and places the caret; if the undone step lay outside this body,
    // the selection stays as it was.
    endBurst();
    const bool done = m_document.undo().has_value();
    refreshFromDocument();
    return done;
}

bool SlideTextEditSession::redo()
{
    if (m_closed)
        return false;
    endBurst();
    const bool done = m_document.redo().has_value();
    refreshFromDocument();
    return done;
}

} // namespace pellavo::engine
