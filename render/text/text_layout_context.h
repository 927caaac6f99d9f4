// What a text layout depends on besides the body and the box: the texts of the
// three field kinds, the family font matching falls back to, and how line heights
// are measured. Equal contexts give interchangeable layouts, so the paragraph cache
// keys on the context's value.
#pragma once

#include "model/text/text_enums.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace pellavo::model {
class Entity;
class Presentation;
} // namespace pellavo::model

namespace pellavo::render {

enum class LineHeightRule : uint8_t {
    // Ascent and descent from the face's vertical metrics; paragraph gaps are the
    // larger of space after and space before.
    fontMetrics,
    // Ascent = size, descent = 0.2 × size whatever the face; gaps are the sum.
    fontIndependent,
};

struct TextLayoutContext {
    std::optional<int> slideNumber{};
    std::optional<QString> dateText{};
    std::optional<QString> footerText{};
    std::optional<QString> fallbackFamily{};
    LineHeightRule lineHeightRule = LineHeightRule::fontIndependent;

    bool operator==(const TextLayoutContext&) const = default;
    [[nodiscard]] size_t hash() const;

    // The text a field of `kind` shows: the number ("‹#›" without one), the date or
    // the footer ("" without one).
    [[nodiscard]] QString fieldText(model::FieldKind kind) const;

    // fontMetrics when the document's format defaults are the built-in (ODF) value,
    // else fontIndependent. Throws when the document has no root.
    [[nodiscard]] static LineHeightRule lineHeightRuleOf(const model::Presentation& document);
    // The context of a slide, layout or master (no field values): its governing
    // master's theme body font as fallback; any other container, or none, takes the
    // first master's.
    [[nodiscard]] static TextLayoutContext forContainer(const model::Presentation& document,
                                                        const model::Entity* container);
    // The renderer's context of a slide page: its number and today's date
    // (dd/mm/yyyy); for an id that names no slide, no number and the first master's
    // body font.
    [[nodiscard]] static TextLayoutContext forPage(const model::Presentation& document, const QString& slideId);
};

} // namespace pellavo::render
