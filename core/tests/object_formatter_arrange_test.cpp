// The object formatter's frame, picture, order, lock, visibility and name edits.
#include "core/format/object_formatter.h"

#include "engine/tests/editor_deck.h"

#include "model/media/media_item.h"
#include "model/objects/image_object.h"
#include "model/objects/shape_object.h"

#include <gtest/gtest.h>

namespace object_formatter_arrange_test {

using namespace pellavo::model;
using namespace editor_deck;
using pellavo::core::ObjectFormatter;
namespace real = pellavo::model::testing::real;

namespace {

// Makes a plain rectangle. The parent is only written into the object here; the deck must also
// list the id among that parent's children, as the reorder test does for "z" on "s2".
Ref<ShapeObject> at(const QString& id, const EmuFrame& frame, bool locked = false, const QString& parent = "s1")
{
    ObjectBase base = real::baseIn(parent, frame);
    base.locked = locked;
    base.name = QStringLiteral("Forma");
    return makeRef<ShapeObject>(id, std::move(base), PresetGeometry::make(QStringLiteral("rect")));
}

// Makes a picture of media "m1" with half opacity, which gives resetImage an appearance value to
// clear besides the crop.
Ref<ImageObject> picture(const QString& id, const EmuFrame& frame, ImageCrop crop = ImageCrop::whole())
{
    ObjectBase base = real::baseIn(QStringLiteral("s1"), frame);
    auto look = std::make_shared<AppearanceProps>();
    look->opacity = 0.5;
    base.appearance = look;
    return makeRef<ImageObject>(id, std::move(base), QStringLiteral("m1"), crop);
}

// A deck editor with an object formatter on its controller. The formatter acts on whatever the
// controller has selected, so tests select first and edit afterwards. As a member of the derived
// struct it is built after the controller and destroyed before it.
struct Arranging : DeckEditor {
    explicit Arranging(Presentation presentation) : DeckEditor(std::move(presentation)) {}
    explicit Arranging(const std::vector<EntityRef>& objects) : DeckEditor(oneSlideDeck(objects)) {}
    void select(std::initializer_list<const char*> list) { controller.select(ids(list), std::nullopt); }
    [[nodiscard]] QString step() const { return lastStep(); }
    ObjectFormatter formatter{controller};
};

// Builds the expected step text through ChangeName itself, so the tests compare the edit and its
// object count without spelling out any wording.
QString named(EditName name, int count = 1)
{
    return ChangeName(name, count).toString();
}

} // namespace

TEST(ObjectFormatterFrames, SingleObjectTakesTheNewFrame)
{
    Arranging f({at("a", EmuFrame(1000, 2000, 4000, 2000)), at("r", EmuFrame(1000, 2000, 4000, 2000, 30))});
    f.select({"a"});
    // A width of 0 is raised to 1, so an object never collapses to nothing through this edit.
    EXPECT_TRUE(f.formatter.setFrame({.width = 0}));
    EXPECT_EQ(f.frameOf("a").width(), 1);
    EXPECT_EQ(f.step(), named(EditName::resizeObjects));
    // Half the height would give a width of 0.5, which ends up at the minimum of 1. The 400 x 200
    // frame set next shows the plain case: height 100 gives width 200.
    EXPECT_TRUE(f.formatter.setFrame({.height = 1000, .keepRatio = true}));
    EXPECT_EQ(f.frameOf("a").width(), 1) << "1 x 2000 at height 1000 keeps its ratio";
    EXPECT_TRUE(f.formatter.setFrame({.width = 400, .height = 200}));
    EXPECT_TRUE(f.formatter.setFrame({.height = 100, .keepRatio = true}));
    EXPECT_EQ(f.frameOf("a").width(), 200);
    EXPECT_EQ(f.frameOf("a").height(), 100);

    f.select({"r"});
    // The fields given decide the step's name: x alone is a move, a rotation alone is a rotation,
    // a size is a resize. Fields left out keep their values, here the rotation of 30 and the width
    // of 4000.
    EXPECT_TRUE(f.formatter.setFrame({.x = 5000}));
    EXPECT_EQ(f.step(), named(EditName::moveObjects));
    EXPECT_EQ(f.frameOf("r").x(), 5000);
    EXPECT_EQ(f.frameOf("r").rotation(), 30);
    EXPECT_EQ(f.frameOf("r").width(), 4000);
    EXPECT_TRUE(f.formatter.setFrame({.rotation = 45}));
    EXPECT_EQ(f.step(), named(EditName::rotateObjects));
    EXPECT_FALSE(f.formatter.setFrame({.rotation = 45})) << "nothing changes";
}

TEST(ObjectFormatterFrames, SeveralObjectsScaleInTheirBoxAndLockedOnesStay)
{
    Arranging f({at("a", EmuFrame(0, 0, 20, 50)), at("b", EmuFrame(60, 0, 40, 20)), at("l", EmuFrame(0, 100, 300, 50), true)});
    f.select({"a", "b"});
    // The box of both runs from 0 to 100, so width 200 doubles every horizontal measure: a grows
    // from 20 to 40, b moves from 60 to 120 and grows from 40 to 80. Heights stay because no
    // height was given.
    EXPECT_TRUE(f.formatter.setFrame({.width = 200}));
    EXPECT_EQ(f.step(), named(EditName::resizeObjects, 2));
    EXPECT_EQ(f.frameOf("a"), EmuFrame(0, 0, 40, 50));
    EXPECT_EQ(f.frameOf("b"), EmuFrame(120, 0, 80, 20));

    f.select({"a", "l"});
    EXPECT_TRUE(f.formatter.setFrame({.x = 1000}));
    EXPECT_EQ(f.frameOf("a").x(), 1000) << "the box of both starts at 0";
    EXPECT_EQ(f.frameOf("l").x(), 0) << "a locked object does not move";
    f.select({"l"});
    // With only locked objects selected there is nothing to move, so the edit reports no change.
    EXPECT_FALSE(f.formatter.setFrame({.x = 5}));
}

TEST(ObjectFormatterPictures, ReplaceKeepsWidthAndCentreWithTheNewAspect)
{
    Arranging f(editor_deck::deck(ids({"p", "s"}), {picture("p", EmuFrame(0, 100, 300, 300), ImageCrop{0.1, 0.1, 0.5, 0.5}),
                                                    at("s", EmuFrame(0, 0, 10, 10)), real::media("m1")}));
    f.select({"p", "s"});
    const auto media = makeRef<MediaItem>(QStringLiteral("m2"), MediaKind::image, QStringLiteral("image/png"), 10,
                                          QString(), MediaSource{MediaSourceKind::package, QStringLiteral("ppt/media/m2.png")},
                                          1000, 500);
    // The width of 300 stays, and the 1000 x 500 image makes the height 150. The old centre lies
    // at y 100 + 150 = 250, so the new top is 250 - 75 = 175. The crop belonged to the old image
    // and goes back to the whole. The selected shape is passed over, hence a count of 1.
    EXPECT_TRUE(f.formatter.replaceImage(media));
    EXPECT_EQ(f.step(), named(EditName::replaceImage, 1));
    const auto& replaced = static_cast<const ImageObject&>(*f.object("p"));
    EXPECT_EQ(replaced.mediaId(), QStringLiteral("m2"));
    EXPECT_EQ(replaced.crop(), ImageCrop::whole());
    EXPECT_EQ(f.frameOf("p"), EmuFrame(0, 175, 300, 150));
    EXPECT_TRUE(f.document.current().contains(QStringLiteral("m2")));
    // The media item is added in the same step as the picture that refers to it, so one undo takes
    // back both.
    EXPECT_EQ(f.document.history().undoList().back().change.ops().size(), 2u) << "the picture and its media item";
    f.select({"s"});
    EXPECT_FALSE(f.formatter.replaceImage(media));
}

TEST(ObjectFormatterPictures, ResetShowsTheWholePictureAroundTheVisiblePart)
{
    // This crop shows the right half of the image: it starts at 0.5 across and is 0.5 wide, at
    // full height.
    Arranging f({picture("p", EmuFrame(0, 0, 100, 100), ImageCrop{0.5, 0, 0.5, 1}),
                 picture("q", EmuFrame(0, 0, 100, 100, 90), ImageCrop{0.5, 0, 0.5, 1})});
    f.select({"p"});
    EXPECT_TRUE(f.formatter.resetImage());
    EXPECT_EQ(f.step(), named(EditName::resetFormat));
    // The visible half is 100 wide, so the whole is 200 wide. The hidden half lies to the left,
    // which puts x at -100 while the visible part stays where it was.
    EXPECT_EQ(f.frameOf("p"), EmuFrame(-100, 0, 200, 100));
    EXPECT_EQ(static_cast<const ImageObject&>(*f.object("p")).crop(), ImageCrop::whole());
    // The reset clears the half opacity together with the crop, which is why a second reset finds
    // nothing to do.
    EXPECT_TRUE(f.object("p")->base().appearance->isEmpty());
    EXPECT_FALSE(f.formatter.resetImage());

    const ObjectFrame turned = ObjectFormatter::fullImageFrame(ObjectFrame{0, 0, 100, 100, 90}, ImageCrop{0.5, 0, 0.5, 1});
    // The hidden left half lies above the visible part once turned a quarter.
    EXPECT_NEAR(turned.x + turned.width / 2, 50, 1e-9);
    // Unturned, the whole image's centre lies 50 to the left of the visible centre (50, 50). A
    // quarter turn clockwise swings that offset to 50 upwards, giving (50, 0). The rotation itself
    // is kept.
    EXPECT_NEAR(turned.y + turned.height / 2, 0, 1e-9);
    EXPECT_EQ(turned.rotation, 90);
}

TEST(ObjectFormatterObjects, ReorderLockHideAndRename)
{
    Arranging f(editor_deck::deck(ids({"a", "b", "c"}),
                                  {at("a", EmuFrame(0, 0, 10, 10)), at("b", EmuFrame(0, 0, 10, 10)),
                                   at("c", EmuFrame(0, 0, 10, 10)), at("z", EmuFrame(0, 0, 10, 10), false, "s2")},
                                  ids({"z"})));
    // The object is already at index 0, so no step is recorded.
    EXPECT_FALSE(f.formatter.reorder(QStringLiteral("a"), 0));
    EXPECT_EQ(f.undoSteps(), 0u);
    // An index past the end means the last place, so 9 among three children puts "a" after "c".
    EXPECT_TRUE(f.formatter.reorder(QStringLiteral("a"), 9));
    EXPECT_EQ(f.childrenOf(QStringLiteral("s1")), ids({"b", "c", "a"}));
    EXPECT_EQ(f.step(), named(EditName::reorderObjects));
    EXPECT_FALSE(f.formatter.reorder(QStringLiteral("nada"), 0));

    // The edit takes ids and not the selection, so "z" on slide s2 is reached as well. The unknown
    // id is skipped and not counted, which leaves 2 in the step's name.
    EXPECT_TRUE(f.formatter.setLocked(ids({"z", "b", "nada"}), true)) << "off the current slide works the same";
    EXPECT_EQ(f.step(), named(EditName::lock, 2));
    EXPECT_TRUE(f.object("z")->base().locked);
    EXPECT_FALSE(f.formatter.setLocked(ids({"z"}), true));
    // A lock does not stop hiding or showing. The flag given picks the step's name, hideObjects or
    // showObjects, just as setLocked picks lock or unlock.
    EXPECT_TRUE(f.formatter.setHidden(ids({"z"}), true));
    EXPECT_EQ(f.step(), named(EditName::hideObjects));
    EXPECT_TRUE(f.object("z")->base().locked) << "hiding keeps the lock";
    EXPECT_TRUE(f.formatter.setHidden(ids({"z"}), false));
    EXPECT_EQ(f.step(), named(EditName::showObjects));
    EXPECT_TRUE(f.formatter.setLocked(ids({"z"}), false));
    EXPECT_EQ(f.step(), named(EditName::unlock));

    // The name is trimmed before it is compared and stored, so spaces and the line break at the
    // ends vanish.
    EXPECT_TRUE(f.formatter.rename(QStringLiteral("c"), QStringLiteral("   Logo\n")));
    EXPECT_EQ(f.object("c")->base().name, QStringLiteral("Logo"));
    EXPECT_EQ(f.step(), named(EditName::renameObject));
    EXPECT_FALSE(f.formatter.rename(QStringLiteral("c"), QStringLiteral("Logo")));
    // A name of 256 characters is refused, not cut; 255 is the longest accepted. An empty name is
    // allowed.
    EXPECT_FALSE(f.formatter.rename(QStringLiteral("c"), QString(256, QLatin1Char('x'))));
    EXPECT_TRUE(f.formatter.rename(QStringLiteral("c"), QString(255, QLatin1Char('x'))));
    EXPECT_TRUE(f.formatter.rename(QStringLiteral("c"), QString()));
    EXPECT_FALSE(f.formatter.rename(QStringLiteral("nada"), QStringLiteral("x")));
}

TEST(ObjectFormatterNaming, AltTextIsCleanedAndUnchangedTextRecordsNothing)
{
    Arranging f({at("c", EmuFrame(0, 0, 100, 100))});
    // Cleaning trims the ends, turns both the CR LF pair and the line separator U+2028 into a
    // plain line break, keeps the tab and drops the control character.
    EXPECT_TRUE(f.formatter.setAltText(QStringLiteral("c"), QStringLiteral("  Um\r\nlogo\tazul\u2028fim\x01 "), false));
    EXPECT_EQ(f.object("c")->base().altText, QStringLiteral("Um\nlogo\tazul\nfim"));
    EXPECT_EQ(f.step(), named(EditName::editAltText));
    const size_t steps = f.undoSteps();
    // The new text is compared with the stored, cleaned text, so entering the cleaned form again
    // is no edit.
    EXPECT_FALSE(f.formatter.setAltText(QStringLiteral("c"), QStringLiteral("Um\nlogo\tazul\nfim"), false));
    EXPECT_EQ(f.undoSteps(), steps) << "an unchanged answer records nothing";

    // The flag and the text change together in one edit, so undo cannot leave one without the
    // other.
    EXPECT_TRUE(f.formatter.setAltText(QStringLiteral("c"), QString(), true));
    EXPECT_TRUE(f.object("c")->base().decorative);
    EXPECT_TRUE(f.object("c")->base().altText.isEmpty());
    EXPECT_EQ(f.undoSteps(), steps + 1) << "decorative is one step";

    // Text over 5000 characters is refused whole and not shortened; exactly 5000 passes.
    EXPECT_FALSE(f.formatter.setAltText(QStringLiteral("c"), QString(5001, QLatin1Char('x')), false));
    EXPECT_TRUE(f.formatter.setAltText(QStringLiteral("c"), QString(5000, QLatin1Char('x')), false));
    EXPECT_FALSE(f.formatter.setAltText(QStringLiteral("nada"), QStringLiteral("x"), false));
}

} // namespace object_formatter_arrange_test
