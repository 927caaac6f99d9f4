// The dense text check: which shrink-to-fit boxes of a slide had to shrink below 70 %.
#include "core/themes/density_check.h"

#include "model/objects/group_object.h"
#include "model/objects/placeholder.h"
#include "model/tests/real_deck.h"
#include "render/tests/gui_app.h"
#include "render/text/slide_text_layouter.h"

#include <gtest/gtest.h>

namespace density_check_test {

using namespace pellavo::model;
using pellavo::core::DenseText;
using pellavo::core::DensityCheck;
using pellavo::render::SlideTextLayouter;
namespace real = pellavo::model::testing::real;

namespace {

// Builds one paragraph with a run for each string. An empty list gives a paragraph without runs, a
// list of empty strings gives runs without text; the check must pass over both.
Ref<TextBody> textOf(const std::vector<QString>& runs, AutofitMode mode, std::optional<int> storedScale)
{
    Paragraph::RunList list;
    for (const QString& text : runs)
        list.push_back(TextRun::make(text, RunProps::empty()));
    BodyProps props;
    // The stored scale counts thousandths of a percent, so 69000 is 69 % and comes back as 0.69.
    props.autofit = Autofit{mode, storedScale, std::nullopt};
    return TextBody::empty()->copyWith(
        {.content = TextContent::make({Paragraph::make(ParagraphAttrs::defaults(), std::move(list))}),
         .props = makeRef<BodyProps>(props)});
}

Ref<ShapeObject> box(const QString& id, Ref<TextBody> text, const QString& parent = QStringLiteral("s1"),
                     bool hidden = false, std::optional<PlaceholderLink> placeholder = std::nullopt)
{
    // 12700 EMU make a point, so the box is 200 by 50 points: roomy for "Hello", far too small for
    // the long text below.
    ObjectBase base = real::baseIn(parent, EmuFrame(0, 0, 2540000, 635000));
    base.hidden = hidden;
    base.placeholder = placeholder;
    return real::shapeWith(id, std::move(base), std::move(text));
}

// Adds the root, theme, master, layout and slide that the objects need around them. `top` lists
// the slide's direct children in order; an object inside a group is left out of it and reached
// through the group.
Presentation deck(std::vector<EntityRef> objects, const QStringList& top)
{
    objects.insert(objects.end(), {real::root({"s1"}, {"m1"}), real::theme("t1"), real::master("m1", "t1", {"l1"}),
                                   real::layout("l1", "m1"), real::slide("s1", "l1", top)});
    return real::unchecked(objects);
}

const QString kHello = QStringLiteral("Hello");

} // namespace

TEST(DensityCheck, ReportsShrinkToFitBoxesBelowSeventyPercentInSlideOrder)
{
    pellavo::render::FontRegistry& registry = gui_app::loadedRegistry();
    SlideTextLayouter layouter(registry);
    QString crammed;
    // 200 repeats of 24 characters make 4800, which cannot fit the box at 70 %.
    for (int i = 0; i < 200; ++i)
        crammed += QStringLiteral("a crowded line of words ");
    const Ref<GroupObject> hiddenGroup = makeRef<GroupObject>(
        QStringLiteral("g"), [] { ObjectBase b = real::baseIn(QStringLiteral("s1")); b.hidden = true; return b; }(),
        QStringList{QStringLiteral("inGroup")}, EmuRect{0, 0, 914400, 914400});
    const Presentation p = deck(
        {
            box("at69", textOf({kHello}, AutofitMode::shrinkText, 69000)),
            box("at70", textOf({kHello}, AutofitMode::shrinkText, 70000)),
            box("grow", textOf({crammed}, AutofitMode::growShape, 50000)),
            box("none", textOf({crammed}, AutofitMode::none, 50000)),
            box("hidden", textOf({kHello}, AutofitMode::shrinkText, 50000), QStringLiteral("s1"), true),
            box("prompt", textOf({}, AutofitMode::shrinkText, 50000), QStringLiteral("s1"), false,
                PlaceholderLink{PlaceholderRole::body, 1}),
            hiddenGroup,
            box("inGroup", textOf({kHello}, AutofitMode::shrinkText, 60000), QStringLiteral("g")),
            box("crammed", textOf({crammed}, AutofitMode::shrinkText, std::nullopt)),
        },
        {"at69", "at70", "grow", "none", "hidden", "prompt", "g", "crammed"});

    const std::vector<DenseText> found = DensityCheck::findDenseText(p, QStringLiteral("s1"), layouter);
    // The others drop out for one reason each: "at70" is exactly at the limit and not below it,
    // "grow" and "none" do not shrink text, "hidden" is hidden itself, and "prompt" has no text.
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0], (DenseText{QStringLiteral("at69"), 0.69}));
    // The grouped box is listed at its group's place in the slide order, before "crammed".
    EXPECT_EQ(found[1], (DenseText{QStringLiteral("inGroup"), 0.6})) << "only the box's own hidden flag counts";
    EXPECT_EQ(found[2].objectId, "crammed");
    // No scale is stored for this box, so the layouter has to search for one. The result depends
    // on the layout, hence a bound and not an exact value.
    EXPECT_LT(found[2].fontScale, 0.7) << "a searched scale counts as well as a stored one";

    EXPECT_TRUE(DensityCheck::findDenseText(p, QStringLiteral("nothing"), layouter).empty());
    EXPECT_TRUE(DensityCheck::findDenseText(p, QStringLiteral("at69"), layouter).empty()) << "not a slide";
}

TEST(DensityCheck, BoxesWithoutTextAreNotLaidOut)
{
    SlideTextLayouter layouter(gui_app::loadedRegistry());
    // The stored 10 % would be reported if the box had any text.
    const Presentation p = deck({box("blank", textOf({QString(), QString()}, AutofitMode::shrinkText, 10000))},
                                {"blank"});
    EXPECT_TRUE(DensityCheck::findDenseText(p, QStringLiteral("s1"), layouter).empty());
    // No layout was built, so the box was passed over before the costly step and not after it.
    EXPECT_EQ(layouter.builds(), 0);
}

} // namespace density_check_test
