// The editable source of a diagram as it travels inside a file.
//
// Neither PPTX nor ODP has a place for a diagram's outline, so both save the
// generated shapes as a plain group and attach the source as compact JSON:
// {"v":1,"kind":...,"items":[...],"options":{...}}. This is the one encoder
// and decoder of that text for every reader, writer and patcher of either
// format. An item without children is its text; an item with children is
// [text, [children...]]. "options" is left out when there are none.
//
// The text comes from files, so parsing is bounded before any value exists
// and never throws for bad input.
#pragma once

#include "model/diagram/diagram_item.h"
#include "model/diagram/diagram_options.h"

#include <nlohmann/json_fwd.hpp>

#include <QString>

#include <optional>

namespace pellavo::model {
class DiagramObject;
} // namespace pellavo::model

namespace pellavo::formats {

struct DiagramAnnotation {
    QString kind;
    model::DiagramItems items;
    model::DiagramOptions options;

    bool operator==(const DiagramAnnotation&) const = default;

    // Longest annotation text a reader accepts, in UTF-16 units.
    static constexpr qsizetype kMaxTextLength = 200000;

    // The diagram's kind, items and options.
    [[nodiscard]] static DiagramAnnotation fromDiagram(const model::DiagramObject& diagram);

    // The annotation of a text, or none for no text, an empty or over-long
    // text, malformed JSON, an unknown kind, an item tree outside the model's
    // diagram limits or any array beyond 5 levels or 100 elements. Options
    // that are not strings, whose name passes 64 or whose value passes 256
    // characters, and those after the 32nd, are skipped. "v" is not looked at.
    [[nodiscard]] static std::optional<DiagramAnnotation> tryParse(const std::optional<QString>& text);

    // The compact JSON text, non-ASCII characters as they are.
    [[nodiscard]] static QString encode(const DiagramAnnotation& annotation);
    // The JSON array of an item list, children nested.
    [[nodiscard]] static nlohmann::ordered_json encodeItems(const model::DiagramItems& items);
};

} // namespace pellavo::formats
