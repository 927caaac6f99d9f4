// The picture section's formatter: adjustments and masks of the selected pictures.
#include "core/shapes_images/image_adjust_formatter.h"

#include "engine/tests/editor_deck.h"

#include "model/geometry/path_data.h"
#include "model/objects/group_object.h"
#include "model/objects/image_object.h"
#include "model/shapes/shape_geometry.h"

#include <gtest/gtest.h>

#include <functional>

namespace image_adjust_formatter_test {

using namespace pellavo::model;
using namespace editor_deck;
using pellavo::core::ImageAdjustFormatter;
using pellavo::core::ImageAdjustState;
namespace real = pellavo::model::testing::real;

namespace {

// Frame, media id and crop are the same for every picture made here, so tests differ only in id,
// mask and parent. A null mask means an unmasked picture.
Ref<ImageObject> picture(const QString& id, Ref<ShapeGeometry> mask = nullptr, const QString& parent = "s1")
{
    return makeRef<ImageObject>(id, real::baseIn(parent, EmuFrame(0, 0, 1000, 1000)), QStringLiteral("m1"),
                                ImageCrop::whole(), std::move(mask));
}

// Binds a formatter to the controller of the test deck. The formatter reads its targets from that
// controller's selection, so a test selects first and then reads or edits. As a member of the
// derived struct it is built after the base and destroyed before it.
struct Adjusting : DeckEditor {
    explicit Adjusting(Presentation presentation) : DeckEditor(std::move(presentation)) {}
    ImageAdjustState select(std::initializer_list<const char*> list)
    {
        controller.select(ids(list), std::nullopt);
        return formatter.state();
    }
    // The cast is unchecked, so the id must name a picture. Tests call this again after every edit
    // instead of keeping the reference.
    [[nodiscard]] const ImageObject& pic(const char* id) const
    {
        return static_cast<const ImageObject&>(*object(QString::fromLatin1(id)));
    }
    ImageAdjustFormatter formatter{controller};
};

} // namespace

TEST(ImageAdjustFormatter, AdjustsOnlyPicturesWithClampsAndOneStepPerDrag)
{
    // The shape s is selected along with p below to show that it is left out: the count is 1, not
    // 2.
    Adjusting f(oneSlideDeck({picture("p"), box("s", EmuFrame(0, 0, 10, 10))}));
    EXPECT_EQ(f.select({}), ImageAdjustState{});
    ImageAdjustState s = f.select({"p", "s"});
    EXPECT_EQ(s.count, 1);
    EXPECT_EQ(s.brightness, 0.0);
    EXPECT_EQ(s.grayscale, false);

    // A value above the range is clamped, not refused: 2 is stored as 1.0 and the call still
    // reports a change.
    EXPECT_TRUE(f.formatter.setBrightness(2));
    EXPECT_EQ(f.pic("p").brightness(), 1.0);
    EXPECT_EQ(f.lastStep(), ChangeName(EditName::adjustImage, 1).toString());
    // Calls between begin and end merge into one undo step. The three contrasts add one step to
    // the brightness step before them, giving 2, and the last one, -3.0, is clamped to -1.0.
    f.formatter.begin();
    for (double contrast : {-0.2, -0.6, -3.0})
        EXPECT_TRUE(f.formatter.setContrast(contrast));
    f.formatter.end();
    EXPECT_EQ(f.pic("p").contrast(), -1.0);
    EXPECT_EQ(f.undoSteps(), 2u) << "the drag is one step";
    EXPECT_TRUE(f.formatter.setGrayscale(true));
    EXPECT_EQ(f.formatter.state().grayscale, true);
    EXPECT_TRUE(f.formatter.resetAdjustments());
    EXPECT_EQ(f.pic("p").brightness(), 0.0);
    EXPECT_EQ(f.pic("p").contrast(), 0.0);
    EXPECT_FALSE(f.pic("p").grayscale());
    const size_t steps = f.undoSteps();
    // Everything is back at its default by now, so a second reset reports no change and must not
    // leave an empty undo step.
    EXPECT_FALSE(f.formatter.resetAdjustments());
    EXPECT_EQ(f.undoSteps(), steps);
}

TEST(ImageAdjustFormatter, TheSlidersShowTheValueThePicturesShareAndNoneWhenTheyDiffer)
{
    // Picture p gets the adjustment first; q keeps the default unless the case selects both first.
    struct Case {
        const char* name;
        // The two functions let one script run for each slider; shown returns no value when the
        // pictures differ.
        std::function<bool(ImageAdjustFormatter&, double)> set;
        std::function<std::optional<double>(const ImageAdjustState&)> shown;
    };
    const Case cases[] = {
        {"brightness", [](ImageAdjustFormatter& f, double v) { return f.setBrightness(v); },
         [](const ImageAdjustState& s) { return s.brightness; }},
        {"contrast", [](ImageAdjustFormatter& f, double v) { return f.setContrast(v); },
         [](const ImageAdjustState& s) { return s.contrast; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Adjusting f(oneSlideDeck({picture("p"), picture("q")}));
        // Both pictures are still at the default, so they agree on 0.0, which is a value and not
        // the empty state.
        EXPECT_EQ(c.shown(f.select({"p", "q"})), 0.0);
        // Only p is selected for the edit, so it gets 0.4 while q stays at 0.0. That difference is
        // what makes the joint selection mixed.
        f.select({"p"});
        ASSERT_TRUE(c.set(f.formatter, 0.4));
        EXPECT_EQ(c.shown(f.formatter.state()), 0.4);
        EXPECT_EQ(c.shown(f.select({"p", "q"})), std::nullopt) << "mixed values show none";
        ASSERT_TRUE(c.set(f.formatter, -0.25));
        EXPECT_EQ(c.shown(f.formatter.state()), -0.25) << "set on both, both show it";
    }
}

TEST(ImageAdjustFormatter, MasksAndTheirState)
{
    // An empty path is enough, since only the kind of geometry matters: it is not a preset and so
    // has no name to show.
    const auto custom = PathGeometry::make(PathData{}, 100, 100);
    Adjusting f(oneSlideDeck({picture("e", PresetGeometry::make(QStringLiteral("ellipse"))), picture("n"),
                              picture("c", custom)}));
    // An ellipse next to no mask counts as mixed. An empty mask alone does not tell mixed, custom
    // and unmasked apart; mixedMask singles out the first.
    ImageAdjustState s = f.select({"e", "n"});
    EXPECT_TRUE(s.mixedMask);
    EXPECT_FALSE(s.mask);
    s = f.select({"c"});
    EXPECT_FALSE(s.mixedMask);
    EXPECT_FALSE(s.mask) << "a custom mask has no preset name";
    EXPECT_EQ(f.select({"e"}).mask, QStringLiteral("ellipse"));

    f.select({"n"});
    // "rect" stands for no mask. On the unmasked n it changes nothing and returns false; on the
    // masked e below it clears the geometry to null.
    EXPECT_FALSE(f.formatter.setMask(QStringLiteral("rect"))) << "no mask to remove";
    EXPECT_TRUE(f.formatter.setMask(QStringLiteral("star5")));
    EXPECT_EQ(f.lastStep(), ChangeName(EditName::maskImage, 1).toString());
    EXPECT_EQ(f.pic("n").geometry()->as<PresetGeometry>().name, QStringLiteral("star5"));
    f.select({"e"});
    EXPECT_TRUE(f.formatter.setMask(QStringLiteral("rect")));
    EXPECT_EQ(f.pic("e").geometry(), nullptr);
    EXPECT_FALSE(f.formatter.state().mask);
    EXPECT_FALSE(f.formatter.state().mixedMask);
}

TEST(ImageAdjustFormatter, PicturesOfALockedGroupAreTargets)
{
    ObjectBase groupBase = real::baseIn(QStringLiteral("s1"), EmuFrame(0, 0, 1000, 1000));
    // The group is locked, its child p is not, and its child l has a lock of its own. Selecting
    // the group reaches p alone: the group's lock does not shield its children, while a picture's
    // own lock does.
    groupBase.locked = true;
    const auto group = makeRef<GroupObject>(QStringLiteral("g"), groupBase, ids({"p", "l"}), EmuRect{0, 0, 1000, 1000});
    ObjectBase lockedBase = real::baseIn(QStringLiteral("g"), EmuFrame(0, 0, 1000, 1000));
    lockedBase.locked = true;
    const auto locked = makeRef<ImageObject>(QStringLiteral("l"), lockedBase, QStringLiteral("m1"));
    // Just the group is listed as a child of the slide; both pictures are reached through it.
    Adjusting f(deck(ids({"g"}), {group, picture("p", nullptr, "g"), locked}));
    EXPECT_EQ(f.select({"g"}).count, 1);
    EXPECT_TRUE(f.formatter.setBrightness(0.5));
    EXPECT_EQ(f.pic("p").brightness(), 0.5);
    EXPECT_EQ(f.pic("l").brightness(), 0.0);
}

} // namespace image_adjust_formatter_test
