// The attributes of one paragraph of the document model: outline level, paragraph
// properties, the run properties of the paragraph as a whole, a named style and the
// paragraph key.
//
// The key identifies a paragraph within its body (animations target paragraphs by
// key); a normalised body has unique keys and 0 means "no key yet".
#pragma once

#include "model/base/ref.h"
#include "model/entity/extras.h"
#include "model/text/paragraph_props.h"
#include "model/text/run_props.h"

#include <QString>

#include <optional>

namespace pellavo::model {

struct ParagraphAttrs {
    int level = 0; // outline level, 0 = first; the cascade uses 0..8
    Ref<ParagraphProps> props = ParagraphProps::empty(); // never null
    // Inherited by every run of the paragraph; the look of the paragraph mark and of
    // an empty paragraph. Never null.
    Ref<RunProps> runDefaults = RunProps::empty();
    std::optional<QString> styleId{}; // a named style of the paragraph family
    int key = 0;

    // Always the shared empty Extras: nothing builds attributes with kept markup.
    [[nodiscard]] const Extras& extras() const { return Extras::none(); }

    // The shared default attributes: level 0, empty sets, no style, key 0.
    [[nodiscard]] static const Ref<ParagraphAttrs>& defaults();

    struct Changes {
        std::optional<int> key{};
        std::optional<int> level{};
        Ref<ParagraphProps> props{};  // null: keep
        Ref<RunProps> runDefaults{};  // null: keep
    };
    // A new value with the given fields replaced; keeps styleId. Always allocates.
    [[nodiscard]] Ref<ParagraphAttrs> copyWith(const Changes& changes) const;

    // Level, key, style id, props and run defaults; extras take no part.
    [[nodiscard]] bool operator==(const ParagraphAttrs& other) const;
    // Every field in declaration order, the constant extras included.
    [[nodiscard]] size_t hash() const;
    // "ParagraphAttrs(nível 0, chave 3, ParagraphProps(...))"
    [[nodiscard]] QString toString() const;
};

} // namespace pellavo::model
