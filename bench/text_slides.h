// A deck of `count` slides with twenty short text boxes each, in a five by four
// grid: enough drawing that an export or an import of it lasts a while.
#pragma once

#include "model/document/presentation.h"
#include "model/tests/real_deck.h"

#include <QStringList>

#include <vector>

namespace pellavo::bench {

inline model::Presentation textSlides(int count)
{
    namespace real = model::testing::real;
    QStringList ids;
    std::vector<model::EntityRef> entities;
    for (int i = 1; i <= count; ++i) {
        ids << QStringLiteral("s%1").arg(i);
        QStringList children;
        for (int k = 0; k < 20; ++k) {
            const QString id = QStringLiteral("o%1-%2").arg(i).arg(k);
            model::ObjectBase base = real::baseIn(ids.back(), model::EmuFrame((k % 5) * 1800000, (k / 5) * 1500000,
                                                                               1700000, 1400000));
            entities.push_back(real::shapeWith(id, base, real::textOfParagraphs({QStringLiteral("Texto %1").arg(k)})));
            children << id;
        }
        entities.push_back(real::slide(ids.back(), "l1", children));
    }
    entities.push_back(real::root(ids, {"m1"}));
    entities.push_back(real::theme("t1"));
    entities.push_back(real::master("m1", "t1", {"l1"}));
    entities.push_back(real::layout("l1", "m1"));
    return real::unchecked(entities);
}

} // namespace pellavo::bench
