// Positioned text runs and the op that places them on the page.
//
// Text layout turns a laid-out body into runs once; backends draw from the runs and
// never go back to the paragraph engine. A run is one line segment of one style.
#pragma once

#include "model/entity/link_action.h"
#include "model/geometry/affine.h"
#include "render/drawlist/draw_op.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace pellavo::render {

struct DrawTextRun {
    QString text{};        // an empty text draws nothing
    double x = 0;          // left edge, in the text box's space
    double baselineY = 0;
    double width = 0;      // advance width
    double ascent = 0;     // above the baseline, positive
    double descent = 0;    // below the baseline, positive
    QString family{};      // engine family name ("Pellavo <family> <style>")
    double size = 0;       // points
    uint32_t argb = 0;     // text colour, also of underline and strike-through
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    bool kern = false;     // false: shaped with kerning switched off
    std::optional<model::LinkAction> link{};
    double letterSpacing = 0; // points
    bool fine = false;        // its paragraph was laid out finer than whole points: drawn so too
    bool spread = false;      // a word of a justified line: its width holds the widened spaces after it
    // Its paragraph's direction, which orders its words; from its text when not given.
    Qt::LayoutDirection direction = Qt::LayoutDirectionAuto;

    bool operator==(const DrawTextRun&) const = default;
};

class DrawText final : public DrawOp {
public:
    static constexpr Kind kKind = Kind::text;

    DrawText(std::optional<QString> sourceId, std::vector<DrawTextRun> runs, model::Affine transform)
        : DrawOp(std::move(sourceId)), runs(std::move(runs)), transform(transform)
    {
    }
    [[nodiscard]] static model::Ref<DrawText> make(std::optional<QString> sourceId, std::vector<DrawTextRun> runs,
                                                   model::Affine transform)
    {
        return model::makeRef<DrawText>(std::move(sourceId), std::move(runs), transform);
    }

    const std::vector<DrawTextRun> runs; // in the text box's space
    const model::Affine transform;       // text box space to parent space

    [[nodiscard]] Kind kind() const override { return kKind; }

protected:
    [[nodiscard]] model::Box computeBounds() const override;
};

} // namespace pellavo::render
