// The text of a shape, a table cell, speaker notes or a placeholder: frame
// properties, a list style and paragraphs of runs.
//
// Every property in a body is optional and inherits through the text cascade; only
// the resolver turns a body into settled values. Bodies are immutable and shared as
// Ref<TextBody>. See text_body_of.h for the text conventions (paragraph breaks,
// U+2028 line breaks, U+FFFC fields, UTF-16 offsets) and for the identity contract.
#pragma once

#include "model/base/ref.h"
#include "model/entity/extras.h"
#include "model/entity/link_action.h"
#include "model/text/body_props.h"
#include "model/text/paragraph_attrs.h"
#include "model/text/run_props.h"
#include "model/text/text_body_of.h"
#include "model/text/text_levels.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace pellavo::model {

class ShapeObject;

class ThemeColors;
class ColorMap;

// The document model's instantiation of the generic containers.
using TextRun = TextRunOf<RunProps>;
using Paragraph = ParagraphOf<RunProps, ParagraphAttrs>;
using TextContent = TextBodyOf<RunProps, ParagraphAttrs>;

extern template struct TextRunOf<RunProps>;
extern template struct ParagraphOf<RunProps, ParagraphAttrs>;
extern template struct TextBodyOf<RunProps, ParagraphAttrs>;

struct TextBody {
    Ref<BodyProps> props = BodyProps::empty();       // never null
    Ref<TextLevels> listStyle = TextLevels::empty(); // the body's own list style; never null
    Ref<TextContent> content = TextContent::empty(); // never null

    // Always the shared empty Extras.
    [[nodiscard]] const Extras& extras() const { return Extras::none(); }

    // The shared empty but well-formed body: empty props and list style, one
    // paragraph with the default attributes and key 1, no runs.
    [[nodiscard]] static const Ref<TextBody>& empty();

    // The body given to a shape that has none of its own. Not placeholder-linked:
    // anchored middle, one centred paragraph with key 1. Placeholder-linked: like
    // empty(), everything coming from the placeholder. Shared constants.
    [[nodiscard]] static const Ref<TextBody>& defaultFor(bool placeholderLinked);
    // The same, chosen by whether the shape is linked to a placeholder (defined
    // with the slide objects, which sit above the text model).
    [[nodiscard]] static const Ref<TextBody>& defaultFor(const ShapeObject& shape);

    // A body from plain text: one paragraph per "\n"-separated line (keys 1, 2, ...),
    // each holding one run in the empty run props, or no run for an empty line.
    // The text is taken as given (callers clean typed or imported text first).
    [[nodiscard]] static Ref<TextBody> plain(const QString& text, Ref<BodyProps> props = BodyProps::empty());

    struct Changes {
        Ref<TextContent> content{};  // null: keep
        Ref<TextLevels> listStyle{}; // null: keep
        Ref<BodyProps> props{};      // null: keep
    };
    // A new body with the given fields replaced. Always allocates.
    [[nodiscard]] Ref<TextBody> copyWith(const Changes& changes) const;

    // At least one paragraph and unique paragraph keys (an empty body gets one empty
    // paragraph with key 1). The body itself when nothing had to change; otherwise
    // paragraphs that kept their keys are the same objects.
    [[nodiscard]] static Ref<TextBody> normalized(const Ref<TextBody>& body);

    // Editing (defined with the editing algorithms in text_edits.cpp).

    // The body with [start, end) replaced by TextOps::clean(text), each "\n" starting
    // a new paragraph (see TextEdits::replace), in run properties style, by default
    // typingStyleAt(start). The body is normalised first. Throws ModelLimitException
    // ("textCharacters" before "textParagraphs") before anything is built when the
    // result would break a limit; the caller keeps its body. The body itself when
    // the edit changes nothing; untouched paragraphs stay the same objects.
    [[nodiscard]] static Ref<TextBody> replaceText(const Ref<TextBody>& body, qsizetype start, qsizetype end,
                                                   const QString& text, Ref<RunProps> style = {});

    // The body with new content, its paragraph keys made unique
    // (TextContent::withUniqueKeys). Throws ModelLimitException when the content holds
    // more than 200000 characters ("textCharacters", checked first) or 5000
    // paragraphs ("textParagraphs"), before anything is built. The body itself when
    // the content is its own and already has unique keys.
    [[nodiscard]] static Ref<TextBody> withContent(const Ref<TextBody>& body, Ref<TextContent> content);

    // The run properties text typed at the offset gets: those in force there
    // (TextEdits::styleAt, empty props when the body has no run) without a field and
    // without extras items keyed "inline", so typed text never joins a field or a kept
    // inline element but keeps every other property and the link it continues.
    [[nodiscard]] Ref<RunProps> typingStyleAt(qsizetype offset) const;

    // The body with its runs normalised: empty runs dropped, neighbouring runs of
    // equal properties joined. The body itself when no paragraph changed.
    [[nodiscard]] static Ref<TextBody> withCoalescedRuns(const Ref<TextBody>& body);

    // Every theme colour in the body settled to a fixed colour (list style, paragraph
    // props, run defaults, runs); body props kept. Unchanged paragraphs and runs stay
    // the same objects, and the body itself comes back when it held no theme colour.
    [[nodiscard]] static Ref<TextBody> withFixedColors(const Ref<TextBody>& body, const ThemeColors& colors,
                                                       const ColorMap& map);

    // The stored paragraph list (may be empty).
    [[nodiscard]] const std::vector<Ref<Paragraph>>& paragraphs() const { return content->paragraphs; }

    // Every run of every paragraph has empty text (a field run is not empty).
    [[nodiscard]] bool isBlank() const;

    // The style id of every paragraph that has one, in order, repeats included.
    [[nodiscard]] QStringList paragraphStyleIds() const;

    // The paragraph texts joined with "\n".
    [[nodiscard]] QString plainText() const { return content->plainText(); }

    // (paragraph index, offset inside it) of a UTF-16 offset; clamped, never fails.
    [[nodiscard]] TextLocation locate(qsizetype offset) const { return content->locate(offset); }

    // The link of the run holding the character at the offset (the run on the right
    // at a run boundary); absent at a paragraph end, before 0 and past the text.
    [[nodiscard]] std::optional<LinkAction> linkAt(qsizetype offset) const;

    // Props, list style and content; extras take no part.
    [[nodiscard]] bool operator==(const TextBody& other) const;
    // Every field, the constant extras included.
    [[nodiscard]] size_t hash() const;
    // "TextBody(2 parágrafos)"
    [[nodiscard]] QString toString() const;
};

} // namespace pellavo::model
