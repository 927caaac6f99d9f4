/*
 * Collects a fragment of a small in-memory deck and checks the objects, text, media and styles
 * that come out. The order of calls matters: ids are collected one at a time, addReferences
 * follows, and the parts are read last. The deck includes a group with children, two styles based
 * on each other and a picture whose media id names nothing.
 */
#include "render/build/object_fragment.h"

#include "model/geometry/emu_frame.h"
#include "model/tests/real_deck.h"

#include <gtest/gtest.h>

namespace object_fragment_test {

using namespace pellavo;
using namespace pellavo::model;
using namespace pellavo::model::testing::real;
using render::ObjectFragmentCollector;

TEST(ObjectFragment, CollectsObjectsTextStylesAndMedia)
{
    ObjectBase styled = baseIn("g", EmuFrame(10, 10, 100, 100));
    styled.styleId = QStringLiteral("st1");
    const Presentation p = unchecked(
        {root({"s1"}, {"m1"}), theme("t1"), master("m1", "t1", {"l1"}), layout("l1", "m1"),
         slide("s1", "l1", {"g", "other"}), style("st1", QStringLiteral("st2")), style("st2", QStringLiteral("st1")),
         media("img"),
         makeRef<GroupObject>("g", baseIn("s1", EmuFrame(1000, 2000, 300, 300)), QStringList{"inner", "pic"},
                              EmuRect{0, 0, 300, 300}),
         shapeWith("inner", styled, textWithKeys({1, 2})), picture("pic", "g", "img"), picture("lost", "s1", "none"),
         shape("other", "s1", textWithKeys({7}))});
    // Pairs an object with its own frame, or gives nullopt for an id the deck lacks; "missing"
    // takes that path and adds nothing to the ids expected below.
    const auto scene = [&p](const QString& id) -> std::optional<std::pair<Ref<SlideObject>, ObjectFrame>> {
        const auto object = p.find<SlideObject>(id);
        if (!object)
            return std::nullopt;
        return std::make_pair(object, object->base().frameOrZero().toFrame());
    };
    ObjectFragmentCollector collector(p, scene, Affine::translation(5, 7));
    // "inner" and "pic" are not asked for, yet they are expected right after "g": a collected
    // group brings its children, in child order.
    for (const char* id : {"g", "other", "lost", "missing"})
        collector.collect(QString::fromLatin1(id), true);
    collector.addReferences();
    const auto& parts = collector.parts();
    QStringList ids;
    for (const auto& object : parts.objects)
        ids << object->id();
    EXPECT_EQ(ids, (QStringList{"g", "inner", "pic", "other", "lost"}));
    // The translation by (5, 7) takes (1000, 2000) to (1005, 2007), while the child inside the
    // group keeps (10, 10).
    EXPECT_EQ(parts.objects[0]->base().frame, EmuFrame(1005, 2007, 300, 300)) << "only the selected frame moves";
    EXPECT_EQ(parts.objects[1]->base().frame, EmuFrame(10, 10, 100, 100));
    EXPECT_EQ(parts.text, QStringLiteral("p1\np2\np7"));
    EXPECT_EQ(parts.media.size(), 1u) << "a media id naming nothing is ignored";
    EXPECT_TRUE(parts.media.count("img"));
    EXPECT_EQ(parts.styles.size(), 2u) << "styles based on each other are collected once each";
}

} // namespace object_fragment_test
