// The deck the selection benchmarks share: slide "s1" with n filled text shapes
// "o0", "o1", ... on a grid, each a little smaller than its cell.
#pragma once

#include "model/document/presentation.h"
#include "model/geometry/emu_frame.h"
#include "model/objects/shape_object.h"
#include "model/shapes/shape_geometry.h"
#include "model/tests/real_deck.h"
#include "model/text/text_body.h"

namespace pellavo::bench {

// Builds a one-slide presentation in memory. The loop fills one list with the shapes and another
// with their ids in the same order; those ids then become the children of "s1" when the root,
// theme, master, layout and slide are appended.
inline model::Presentation gridSlide(int n, int columns, int64_t cell)
{
    using namespace pellavo::model;
    std::vector<EntityRef> entities;
    QStringList children;
    for (int i = 0; i < n; ++i) {
        const QString id = QStringLiteral("o%1").arg(i);
        ObjectBase base;
        base.parentId = QStringLiteral("s1");
        // Places shapes row by row: with 10 columns and a cell of 1000, i = 23 lands in column 3
        // of row 2, so x = 3000, y = 2000 and both sides are 800. columns must not be zero, since
        // it divides.
        base.frame = EmuFrame((i % columns) * cell, (i / columns) * cell, cell * 4 / 5, cell * 4 / 5);
        auto look = std::make_shared<AppearanceProps>();
        look->fill = ColorFill::make(FixedColor::make(0x336699));
        base.appearance = look;
        entities.push_back(
            makeRef<ShapeObject>(id, base, PresetGeometry::make("rect"), TextBody::plain(QStringLiteral("texto"))));
        children.push_back(id);
    }
    namespace real = pellavo::model::testing::real;
    entities.push_back(real::root({"s1"}, {"m1"}));
    entities.push_back(real::theme("t1"));
    entities.push_back(real::master("m1", "t1", {"l1"}));
    entities.push_back(real::layout("l1", "m1"));
    entities.push_back(real::slide("s1", "l1", children));
    return Presentation::fromEntities(entities);
}

} // namespace pellavo::bench
