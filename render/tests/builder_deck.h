// Small decks made in code for the object builder and renderer tests: one slide on
// one layout and master, with objects whose look is set in one call.
#pragma once

#include "model/objects/chart_object.h"
#include "model/objects/media_object.h"
#include "model/objects/preserved_object.h"
#include "model/objects/table_object.h"
#include "model/style/appearance_props.h"
#include "model/style/outer_shadow.h"
#include "model/style/stroke_props.h"
#include "model/tests/real_deck.h"
#include "render/drawlist/draw_group.h"
#include "render/drawlist/draw_image.h"
#include "render/drawlist/draw_list.h"
#include "render/drawlist/draw_path.h"
#include "render/drawlist/draw_text.h"

#include <vector>

namespace builder_deck {

using namespace pellavo;
using namespace pellavo::model;
namespace real = pellavo::model::testing::real;

inline Ref<Fill> solid(int64_t rgb, double alpha = 1.0)
{
    return ColorFill::make(FixedColor::make(rgb, alpha));
}

// The width is in EMU at 12700 to the point, so the default 25400 is 2 pt. The tail arrow comes
// before the head one in the parameters; both have the same type, so swapping them still compiles.
inline Ref<StrokeProps> line(Ref<Fill> fill, int64_t width = 25400, std::optional<ArrowHead> tail = std::nullopt,
                             std::optional<ArrowHead> head = std::nullopt)
{
    StrokeProps stroke;
    stroke.fill = std::move(fill);
    stroke.width = width;
    stroke.tailEnd = tail;
    stroke.headEnd = head;
    return makeRef<StrokeProps>(std::move(stroke));
}

// A default Look spells out "nothing": a no-fill object, a stroke object whose own fill is no
// fill, and a none shadow, rather than null references.
struct Look {
    Ref<Fill> fill = NoFill::instance();
    Ref<StrokeProps> stroke = line(NoFill::instance());
    Ref<OuterShadow> shadow = OuterShadow::none();
    double opacity = 1.0;
};

// Only the colour and its alpha vary. The other values are fixed here, so a test whose expected
// numbers derive from them has to change with them.
inline Ref<OuterShadow> shadow(int64_t rgb = 0x000000, double alpha = 0.5)
{
    return makeRef<OuterShadow>(OuterShadow{true, FixedColor::make(rgb, alpha), 38100, 25400, 50800});
}

inline ObjectBase based(const QString& parent, EmuFrame frame, const Look& look = {})
{
    ObjectBase base = real::baseIn(parent, frame);
    AppearanceProps appearance;
    appearance.fill = look.fill;
    appearance.stroke = look.stroke;
    appearance.shadow = look.shadow;
    appearance.opacity = look.opacity;
    // Replaces whatever appearance baseIn gave the object. All four fields come from the look, so
    // a default look sets them too.
    base.appearance = makeRef<AppearanceProps>(std::move(appearance));
    return base;
}

// 100 × 50 pt at (10, 20).
inline const EmuFrame kFrame{127000, 254000, 1270000, 635000};

// The default parent is the id of the slide that deckWith makes. Placing a shape on that slide
// also takes its id in deckWith's `top`.
inline Ref<ShapeObject> shapeOf(const QString& id, const Look& look, Ref<TextBody> text = nullptr,
                                const QString& preset = QStringLiteral("rect"), EmuFrame frame = kFrame,
                                const QString& parent = QStringLiteral("s1"))
{
    return makeRef<ShapeObject>(id, based(parent, frame, look), PresetGeometry::make(preset), std::move(text));
}

// Root, theme, master m1, layout l1 and slide s1 holding `top`, plus `objects`.
inline Presentation deckWith(std::vector<EntityRef> objects, const QStringList& top,
                             Ref<Fill> slideBackground = nullptr)
{
    using namespace real;
    // These entities take the ids t1, m1, l1 and s1, so `objects` should use others. The vector
    // was passed by value, so the caller's own list doesn't grow.
    objects.insert(objects.end(),
                   {root({"s1"}, {"m1"}), theme("t1"), master("m1", "t1", {"l1"}), layout("l1", "m1"),
                    makeRef<Slide>("s1", "l1", QString(), false, std::move(slideBackground), std::nullopt, true, top)});
    return unchecked(objects);
}

// Ops of one kind, in a pre-order walk.
template <class T>
std::vector<const T*> opsOf(const std::vector<pellavo::render::DrawOpRef>& ops)
{
    std::vector<const T*> found;
    pellavo::render::walkOps(ops, [&](const pellavo::render::DrawOp& op) {
        if (op.is<T>())
            found.push_back(&op.as<T>());
        // The answer is the same for a match and a non-match, so finding an op doesn't alter the
        // walk.
        return true;
    });
    return found;
}

} // namespace builder_deck
