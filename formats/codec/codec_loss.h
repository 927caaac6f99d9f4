// One thing a target format cannot carry of a document.
#pragma once

#include <QString>

#include <optional>

namespace pellavo::formats {

struct CodecLoss {
    QString kind;                   // a loss kind ("macro", "strokeAlign", "effect") or a feature name
    std::optional<QString> slideId;
    std::optional<QString> entityId;

    bool operator==(const CodecLoss&) const = default;
    [[nodiscard]] size_t hash() const;
    // "CodecLoss(strokeAlign, slide s_1)"; without a slide "CodecLoss(macro)".
    [[nodiscard]] QString toString() const;
};

} // namespace pellavo::formats
