// Copied text with its formatting.
//
// A copy in a text session keeps the copied range as a TextFragment in the one
// program-wide store, and puts its plain text on the clipboard beside a marker
// naming it; a paste whose clipboard carries the marker of the store's last
// fragment inserts the formatted fragment, anything else is pasted as plain text.
// Run properties are made complete from the shown formatting, so the text looks
// the same in another box or another document. Interface thread only.
#pragma once

#include "model/base/ref.h"
#include "model/entity/link_action.h"
#include "model/text/paragraph_attrs.h"
#include "model/text/run_props.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace pellavo::model {
struct ResolvedBody;
struct TextBody;
} // namespace pellavo::model

namespace pellavo::engine {

struct TextFragmentRun {
    QString text;
    model::Ref<model::RunProps> props; // complete, without link and field
    std::optional<model::LinkAction> link;
};

struct TextFragmentParagraph {
    model::Ref<model::ParagraphAttrs> attrs;
    std::vector<TextFragmentRun> runs;
};

struct TextFragment {
    QString id;   // the clipboard marker
    QString text; // paragraphs joined by "\n"
    std::vector<TextFragmentParagraph> paragraphs; // at least one

    // The range [start, end) of the body's plain text. Fields and the object marker
    // character are left out; resolved (when it matches the body) completes the run
    // properties.
    [[nodiscard]] static std::shared_ptr<const TextFragment> of(const model::TextBody& body,
                                                               const model::ResolvedBody* resolved, int start, int end,
                                                               QString id);
};

class TextFragmentStore {
public:
    [[nodiscard]] static TextFragmentStore& shared();

    // The marker of the next fragment: "pellavo-text:<counter>:<microseconds>".
    [[nodiscard]] QString nextId();
    [[nodiscard]] const std::shared_ptr<const TextFragment>& last() const { return m_last; }
    void setLast(std::shared_ptr<const TextFragment> fragment) { m_last = std::move(fragment); }

private:
    int64_t m_counter = 0;
    std::shared_ptr<const TextFragment> m_last;
};

} // namespace pellavo::engine
