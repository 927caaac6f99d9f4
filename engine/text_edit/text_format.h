// The agreed format of what is being edited: the character and paragraph
// properties that hold over a whole range (a differing one is unset), whether the
// paragraphs form a list, and how a bare caret gets its format.
//
// Everything is derived from a resolved body and never stored. Offsets are UTF-16
// units of the body's plain text, one break between paragraphs.
#pragma once

#include "model/base/ref.h"
#include "model/text/paragraph_props.h"
#include "model/text/run_props.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace pellavo::model {
struct ResolvedBody;
struct ResolvedRunProps;
struct TextBody;
} // namespace pellavo::model

namespace pellavo::engine {

enum class TextListKind : uint8_t { bullets, numbers, none };

struct TextFormat {
    model::RunProps run{};             // latin font, size, bold, italic, underline, strike,
                                       // colour, baseline, link, letter spacing, caps
    model::ParagraphProps paragraph{}; // everything but bullet colour and font
    bool enabled = false;
    std::optional<TextListKind> listKind{};

    bool operator==(const TextFormat& other) const;
};

enum class RunToggle : uint8_t { bold, italic, underline, strike };

struct TextRunSpan {
    int start = 0;
    int end = 0;
    model::Ref<model::ResolvedRunProps> props;
};

namespace TextFormatLogic {

[[nodiscard]] std::vector<TextRunSpan> runSpans(const model::ResolvedBody& body, int start, int end);
[[nodiscard]] std::vector<int> paragraphsIn(const model::ResolvedBody& body, int start, int end);
// A caret in a paragraph without runs: its end properties with the explicit
// character properties of the last run of the nearest earlier paragraph with runs
// (never its link). None unless source matches the resolved body paragraph for
// paragraph and the caret's paragraph has no runs.
[[nodiscard]] model::Ref<model::ResolvedRunProps> caretStyle(const model::TextBody& source,
                                                             const model::ResolvedBody& body, int caret);
[[nodiscard]] TextFormat formatAt(const model::ResolvedBody& body, int start, int end,
                                  const model::Ref<model::RunProps>& pending = nullptr,
                                  const model::TextBody* source = nullptr);
[[nodiscard]] TextFormat merge(const TextFormat& a, const TextFormat& b);
[[nodiscard]] bool hasToggle(RunToggle toggle, const model::ResolvedRunProps& props);

} // namespace TextFormatLogic

} // namespace pellavo::engine
