// Line properties. Every field is optional: unset means "inherit". The stroke is
// the one compound value that inherits field by field; a fill, dash or arrow end is
// taken whole.
#pragma once

#include "model/base/ref.h"
#include "model/style/arrow_head.h"
#include "model/style/dash.h"
#include "model/style/fill.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace pellavo::model {

struct StrokeProps {
    Ref<Fill> fill = nullptr;                          // NoFill = no line
    std::optional<int64_t> width = std::nullopt;       // EMU
    std::optional<Dash> dash = std::nullopt;
    std::optional<LineCap> cap = std::nullopt;
    std::optional<LineJoin> join = std::nullopt;
    std::optional<ArrowHead> headEnd = std::nullopt;   // at the start of the line
    std::optional<ArrowHead> tailEnd = std::nullopt;   // at the end of the line
    std::optional<StrokeAlign> alignment = std::nullopt;

    // The shared stroke with nothing set.
    [[nodiscard]] static const Ref<StrokeProps>& empty();

    // True when none of the eight fields is set.
    [[nodiscard]] bool isEmpty() const;

    // Each field the receiver's when set, else the fallback's. The receiver itself
    // (same pointer) when the fallback sets nothing. A null stroke counts as empty.
    [[nodiscard]] static Ref<StrokeProps> inherit(const Ref<StrokeProps>& stroke, const Ref<StrokeProps>& fallback);

    // The media ids of the line's fill.
    [[nodiscard]] QStringList mediaIds() const;
    // The stroke with its fill's media id mapped; the same pointer when the fill
    // came back unchanged.
    [[nodiscard]] static Ref<StrokeProps> withMediaIds(const Ref<StrokeProps>& stroke, const MediaIdMap& mapId);

    bool operator==(const StrokeProps& o) const;
    [[nodiscard]] size_t hash() const;
    // "StrokeProps(" + the set parts among fill, "w=" + width and dash + ")"
    [[nodiscard]] QString toString() const;
};

} // namespace pellavo::model
