// The character and paragraph formats a user applies to text: bold from a toolbar,
// a size step from a shortcut, a list, a level, a link. Each is one immutable
// command value; TextFormatLogic says whether it applies to a range of a body and
// what it makes of that range, so a text session, whole shapes and table cells all
// format alike.
//
// Run commands act on the characters of a range, paragraph commands on every
// paragraph the range touches (the caret's paragraph for a collapsed one). Offsets
// are UTF-16 units of the body's plain text, one break between paragraphs.
#pragma once

#include "engine/text_edit/text_format.h"
#include "model/base/ref.h"
#include "model/entity/link_action.h"
#include "model/text/paragraph_props.h"
#include "model/text/run_props.h"

#include <array>
#include <optional>
#include <variant>

namespace pellavo::model {
struct ParagraphAttrs;
struct ResolvedBody;
struct TextBody;
enum class EditName : uint8_t;
} // namespace pellavo::model

namespace pellavo::engine {

struct ToggleRun {
    RunToggle toggle = RunToggle::bold;
    bool operator==(const ToggleRun&) const = default;
};
// Every property set in props is applied; with nothing set it only asks whether run
// formatting can apply.
struct FormatRuns {
    model::RunProps props{};
    bool operator==(const FormatRuns&) const = default;
};
// 1 or more steps up, below 1 steps down; one step either way.
struct StepFontSize {
    int step = 1;
    bool operator==(const StepFontSize&) const = default;
};
struct ResetRuns {
    bool operator==(const ResetRuns&) const = default;
};
struct FormatParagraphs {
    model::ParagraphProps props{};
    bool operator==(const FormatParagraphs&) const = default;
};
struct ResetParagraphs {
    bool operator==(const ResetParagraphs&) const = default;
};
struct SetList {
    TextListKind kind = TextListKind::bullets;
    bool operator==(const SetList&) const = default;
};
struct ChangeListLevel {
    int delta = 1;
    bool operator==(const ChangeListLevel&) const = default;
};
// None removes the link.
struct SetLink {
    std::optional<model::LinkAction> link{};
    bool operator==(const SetLink&) const = default;
};

using TextFormatCommand = std::variant<ToggleRun, FormatRuns, StepFontSize, ResetRuns, FormatParagraphs,
                                       ResetParagraphs, SetList, ChangeListLevel, SetLink>;

// Paragraph commands touch whole paragraphs and apply at a collapsed caret.
[[nodiscard]] bool isParagraphCommand(const TextFormatCommand& command);
// The name of the undo step the command makes.
[[nodiscard]] model::EditName changeNameOf(const TextFormatCommand& command);

namespace TextFormatLogic {

// The sizes a step moves between, 1/100 pt.
inline constexpr std::array<int, 24> kSizeLadder{800,  900,  1000, 1050, 1100, 1200, 1400, 1600,
                                                 1800, 2000, 2400, 2800, 3200, 3600, 4000, 4400,
                                                 4800, 5400, 6000, 6600, 7200, 8000, 8800, 9600};
inline constexpr int kMinSize = 100;
inline constexpr int kMaxSize = 400000;
inline constexpr int kMaxLevel = 8;
inline constexpr int64_t kLevelStep = 457200; // EMU of margin per list level
inline constexpr int64_t kListIndent = -285750;

[[nodiscard]] bool canApply(const TextFormatCommand& command, const model::TextBody& body, int start, int end);
// The body with the command applied to [start, end); resolved supplies the shown
// formatting for toggles, size steps and list kinds. The very same body when
// nothing changes.
[[nodiscard]] model::Ref<model::TextBody> apply(const TextFormatCommand& command,
                                                const model::Ref<model::TextBody>& body,
                                                const model::ResolvedBody& resolved, int start, int end);
[[nodiscard]] int stepSize(int size, int step);
// The paragraph `delta` list levels away (kept within 0..kMaxLevel), its own left
// margin, when it sets one, moved by a level's step so that the paragraph is seen
// to move; none when the level stays.
[[nodiscard]] model::Ref<model::ParagraphAttrs> levelStepped(const model::Ref<model::ParagraphAttrs>& attrs,
                                                             int delta);
// The run properties with one toggle set on or off.
[[nodiscard]] model::RunProps toggled(RunToggle toggle, bool on);
// Whether every non-empty resolved run of the range has the toggle; false for a
// range without characters.
[[nodiscard]] bool allHave(const model::ResolvedBody& resolved, int start, int end, RunToggle toggle);
// What a run command at a collapsed caret sets for the next typed text, given the
// caret's shown run format; none when it sets nothing there.
[[nodiscard]] model::Ref<model::RunProps> caretProps(const TextFormatCommand& command,
                                                     const model::RunProps& current);

} // namespace TextFormatLogic

} // namespace pellavo::engine
