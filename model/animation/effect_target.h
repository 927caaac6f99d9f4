// What one effect animates: a slide object, or a range of its paragraphs.
#pragma once

#include <QString>

#include <optional>

namespace pellavo::model {

// Paragraphs are named by their keys (unique within one text body), never by
// position, so that a range survives edits that insert or move paragraphs. The
// range runs from the first key to the last key in document order.
struct EffectTarget {
    QString objectId{};
    // Absent: the whole object.
    std::optional<int> firstParagraphKey{};
    // Absent while firstParagraphKey is set: the same paragraph as the first.
    std::optional<int> lastParagraphKey{};
    // Left false by everything that builds a target. It takes no part in equality
    // but is hashed with the value, so it must stay false.
    bool reservedFlag = false;

    // The last key of the range, falling back to the first; absent for the whole object.
    [[nodiscard]] std::optional<int> lastKeyOrFirst() const
    {
        return lastParagraphKey ? lastParagraphKey : firstParagraphKey;
    }

    // Object id and paragraph range.
    [[nodiscard]] bool operator==(const EffectTarget& other) const;
    // All four fields, the flag with its constant value false.
    [[nodiscard]] size_t hash() const;
    // "EffectTarget(s1)" for the whole object, "EffectTarget(s1, 3..5)" for a range
    // (an absent end shows as "-").
    [[nodiscard]] QString toString() const;
};

} // namespace pellavo::model
