// The object command layer of a tab: picture inserts and their cascade, paste of
// refused pictures, crop, text baseline toggles, media options and refusal toasts.
#include "desktop/features/properties/object_actions.h"

#include "desktop/shared/app_command.h"

#include "core/format/media_intake.h"
#include "desktop/l10n/generated/app_localizations.h"
#include "desktop/shared/app_texts.h"
#include "desktop/shared/desktop_adapters.h"
#include "desktop/tests/desktop_support.h"
#include "engine/editor/scene/editor_scene.h"
#include "engine/tests/editor_deck.h"
#include "engine/tests/text_edit_fixture.h"
#include "engine/text_edit/slide_text_editing.h"
#include "model/entity/model_limits.h"
#include "model/objects/image_object.h"
#include "model/objects/media_object.h"
#include "ux_kit/toasts/ux_toast.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

namespace object_actions_test {

using namespace pellavo::desktop;
using namespace editor_deck;
using pellavo::ux::UxToastService;
namespace real = pellavo::model::testing::real;

namespace {

// Encodes a plain red picture as PNG in memory. The buffer writes straight into the byte array it
// is given, so the array must outlive the buffer and holds the whole file once save returns.
QByteArray pngBytes(int width = 40, int height = 30)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Holds whatever a test puts on it; reads answer at once.
class HeldClipboard final : public pellavo::engine::EditorClipboardPort {
public:
    pellavo::engine::ClipboardContent content;
    // The content is replaced as a whole: marker and text come from the payload, and a picture a
    // test had put there is gone after a copy.
    void write(const pellavo::engine::ClipboardPayload& payload) override { content = {payload.marker, payload.text}; }
    // The reply runs before read returns, so a paste gets its content without waiting on a system
    // clipboard.
    void read(std::function<void(pellavo::engine::ClipboardContent)> reply) override { reply(content); }
};

// A one-slide editor with the command layer on top. Bases are built in the order they are listed,
// so GuiFirst is ready before DeckEditor, and both are ready before the widget member below.
struct Tab : apptest::GuiFirst, DeckEditor {
    explicit Tab(const std::vector<EntityRef>& objects) : DeckEditor(oneSlideDeck(objects))
    {
        // The controller and the services hold the same clipboard object, so what a test places in
        // it is seen from either side.
        controller.clipboard = clipboard;
        window.resize(640, 480);
        window.show();
        // The context is null while the window is hidden or closed. The refusal test relies on
        // this to show that no toast appears once the window is gone.
        actions.contextOf = [this] { return static_cast<QWidget*>(window.isVisible() ? &window : nullptr); };
    }
    // Gives the messages in the order the toast service holds them, so a test can check both which
    // toasts came up and their sequence.
    [[nodiscard]] QStringList toastTexts() const
    {
        QStringList texts;
        for (const auto& toast : toasts.toasts())
            texts << toast.message;
        return texts;
    }
    // Frames store a corner and a size while inserts are placed by their centre. The values become
    // doubles before halving, so an odd size keeps its half unit.
    [[nodiscard]] Vec2 centreOf(const QString& id) const
    {
        const EmuFrame frame = frameOf(id);
        return {double(frame.x()) + double(frame.width()) / 2, double(frame.y()) + double(frame.height()) / 2};
    }

    // The order of these members matters: services takes the clipboard and the address of the
    // toasts, and actions takes the controller and services, so each must stand below what it
    // uses. Tests also change services after construction and expect actions to see it.
    std::shared_ptr<HeldClipboard> clipboard = std::make_shared<HeldClipboard>();
    UxToastService toasts;
    QWidget window;
    ObjectServices services{clipboard, nullptr, &toasts};
    QStringList added;
    // The callback notes the id of each picture whose bytes are handed over, which lets tests tell
    // added media from a mere change of the slide.
    ObjectActions actions{[this](const QString& id, const QByteArray&) { added << id; }, controller, services};
};

// The picture starts on media id m1 with nothing cropped away, so a different id later on proves
// that its media was replaced.
Ref<ImageObject> photo(const QString& id, const EmuFrame& frame)
{
    return makeRef<ImageObject>(id, real::baseIn(QStringLiteral("s1"), frame), QStringLiteral("m1"), ImageCrop::whole());
}

} // namespace

TEST(ObjectActions, PositionlessPicturesCascadeFromTheSlideCentreInRoundsOfEight)
{
    Tab tab({});
    const QByteArray png = pngBytes();
    const Vec2 insertion = tab.controller.insertionPoint();
    const Box slide = tab.controller.scene()->slideBox();
    const Vec2 centre{slide.x + slide.width / 2, slide.y + slide.height / 2};
    std::vector<QString> inserted;
    // Nine inserts are one more than a round of eight, so the last one shows where the cascade
    // starts over.
    for (int i = 0; i < 9; ++i) {
        const auto id = tab.actions.insertMedia(png);
        ASSERT_TRUE(id) << i;
        inserted.push_back(*id);
    }
    for (int i = 0; i < 9; ++i) {
        const int k = i % 8;
        // The first of a round lands on the insertion point and the others step diagonally from
        // the slide's centre. For i = 3 the offset is 3 * 203200 = 609600 both right and down; for
        // i = 8, k is 0 again and the ninth picture lies on the first.
        const Vec2 expected = k == 0 ? insertion : Vec2{centre.x + k * 203200.0, centre.y + k * 203200.0};
        EXPECT_NEAR(tab.centreOf(inserted[i]).x, expected.x, 1) << i;
        EXPECT_NEAR(tab.centreOf(inserted[i]).y, expected.y, 1) << i;
    }
    EXPECT_EQ(tab.actions.mediaAdded(), 9);
    EXPECT_EQ(tab.added.size(), 9);
    // The ninth insert was the first of the second round, so the counter stands at 9 % 8 = 1.
    EXPECT_EQ(tab.actions.pasteCascade(), 1);

    const Vec2 at{1000000, 900000};
    const auto placed = tab.actions.insertMedia(png, at);
    ASSERT_TRUE(placed);
    EXPECT_NEAR(tab.centreOf(*placed).x, at.x, 1);
    EXPECT_EQ(tab.actions.pasteCascade(), 1) << "a placed insert leaves the cascade alone";
    // This insert has no position and takes step 1, a single offset of 203200 from the centre. Had
    // the placed picture counted, it would be at step 2, 406400 away.
    const auto next = tab.actions.insertMedia(png);
    EXPECT_NEAR(tab.centreOf(*next).x, centre.x + 203200.0, 1);
}

TEST(ObjectActions, ARefusedClipboardPicturePastesAsRejectedWithItsToast)
{
    Tab tab({box("a", pts(10, 10, 100, 100))});
    // These bytes cannot be decoded as a picture, so the paste has something to refuse rather than
    // an empty clipboard.
    tab.clipboard->content = {.marker = std::nullopt, .text = QString(), .picture = QByteArray("no picture at all")};
    std::optional<pellavo::engine::PasteOutcome> outcome;
    tab.actions.paste(std::nullopt, [&](pellavo::engine::PasteOutcome o) { outcome = o; });
    // The outcome arrives through a callback, so the event loop is run until it is set; reading it
    // earlier could dereference an empty optional.
    apptest::spinUntil([&] { return outcome.has_value(); });
    EXPECT_EQ(*outcome, pellavo::engine::PasteOutcome::rejected);
    // A refusal leaves no trace in the document: no undo step and no added media, just the toast.
    EXPECT_EQ(tab.undoSteps(), 0u);
    EXPECT_EQ(tab.actions.mediaAdded(), 0);
    EXPECT_EQ(tab.toastTexts(), QStringList{englishAppTexts()->imageUnreadable()});

    tab.clipboard->content.picture = pngBytes();
    // Without this reset the wait below would end at once on the rejected outcome of the first
    // paste.
    outcome.reset();
    tab.actions.paste(std::nullopt, [&](pellavo::engine::PasteOutcome o) { outcome = o; });
    apptest::spinUntil([&] { return outcome.has_value(); });
    EXPECT_EQ(*outcome, pellavo::engine::PasteOutcome::image);
    // The two children are the box from the start and the pasted picture.
    EXPECT_EQ(tab.childrenOf(QStringLiteral("s1")).size(), 2);
}

TEST(ObjectActions, PictureFilesOverTheLimitAreRefusedUnreadAndMissingOnesToasted)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString huge = dir.filePath(QStringLiteral("huge.png"));
    {
        // The file starts with a valid PNG, so size is the one reason to refuse it. It is closed
        // at the end of this block, before it is read back.
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(pngBytes());
        ASSERT_TRUE(file.resize(pellavo::core::MediaIntake::kMaxBytes + 1)) << "sparse: nothing is written";
    }
    // A refused read gives no bytes and names its problem, which the insert below turns into the
    // matching toast.
    const FileRead read = readFileUpTo(huge, pellavo::core::MediaIntake::kMaxBytes);
    EXPECT_FALSE(read.bytes);
    EXPECT_EQ(read.problem, FileReadProblem::tooLarge);
    // The limit is inclusive: a file of exactly the allowed size is read in full, one byte more is
    // not.
    const FileRead small = readFileUpTo(huge, pellavo::core::MediaIntake::kMaxBytes + 1);
    ASSERT_TRUE(small.bytes) << "at the limit it is read";
    EXPECT_EQ(small.bytes->size(), pellavo::core::MediaIntake::kMaxBytes + 1);

    Tab tab({});
    // The two failures get different texts, one for a file that is too large and one for a file
    // that is not there. Neither counts as added media.
    EXPECT_FALSE(tab.actions.insertImageFile(huge));
    EXPECT_FALSE(tab.actions.insertImageFile(dir.filePath(QStringLiteral("gone.png"))));
    EXPECT_EQ(tab.toastTexts(),
              (QStringList{englishAppTexts()->imageTooLarge(), englishAppTexts()->fileCouldNotBeRead()}));
    EXPECT_EQ(tab.actions.mediaAdded(), 0);

    const QString good = dir.filePath(QStringLiteral("good.png"));
    {
        // The block closes the file, so its bytes are on disk before the insert opens it by path.
        QFile file(good);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(pngBytes());
    }
    EXPECT_TRUE(tab.actions.insertImageFile(good));
    EXPECT_EQ(tab.actions.mediaAdded(), 1);
}

// Replace picture: the picture chosen in the file dialog takes the selected one's
// place at its width, centred where it was, in one step; nothing chosen, a file
// that is no picture, or a selection that is no picture changes nothing.
TEST(ObjectActions, ReplacePictureSwapsTheSelectedPictureAtItsWidthAndCentre)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Tab tab({photo("p", pts(100, 100, 200, 100)), box("a", pts(400, 100, 50, 50))});
    // The dialog's answer follows from what lies in this folder. Empty, it stands for nothing
    // chosen; the test then puts one file at a time in it to steer the next answer.
    ProofFileDialogs files(dir.path(), std::nullopt);
    tab.services.files = &files;
    // The result stays an optional, so a callback that has not come shows as empty and cannot pass
    // for a refusal, which is false.
    const auto replace = [&] {
        std::optional<bool> result;
        tab.actions.replaceImage([&](bool done) { result = done; });
        apptest::spinUntil([&] { return result.has_value(); }, 5000);
        return result;
    };
    // The object is fetched anew at each call, so the id is the current one and not that of a
    // picture held from before the edit.
    const auto mediaOf = [&] {
        return std::static_pointer_cast<const ImageObject>(tab.object(QStringLiteral("p")))->mediaId();
    };

    tab.controller.selectIds(ids({"a"}));
    EXPECT_EQ(replace(), std::optional<bool>(false)) << "a shape is no picture to replace";
    tab.controller.selectIds(ids({"p"}));
    EXPECT_EQ(replace(), std::optional<bool>(false)) << "nothing chosen";
    {
        QFile file(dir.filePath(QStringLiteral("bad.png")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("no picture at all");
    }
    EXPECT_EQ(replace(), std::optional<bool>(false)) << "a file that is no picture";
    EXPECT_EQ(mediaOf(), QStringLiteral("m1"));
    EXPECT_EQ(tab.undoSteps(), 0u);
    // The unreadable file has to go, so that the tall picture is the one file left to choose.
    ASSERT_TRUE(QFile::remove(dir.filePath(QStringLiteral("bad.png"))));

    {
        // At 20 by 60 this picture is three times as tall as it is wide, which makes the new
        // height easy to tell from the old one.
        QImage tall(20, 60, QImage::Format_ARGB32);
        tall.fill(Qt::blue);
        ASSERT_TRUE(tall.save(dir.filePath(QStringLiteral("tall.png"))));
    }
    EXPECT_EQ(replace(), std::optional<bool>(true));
    EXPECT_NE(mediaOf(), QStringLiteral("m1"));
    EXPECT_TRUE(tab.added.contains(mediaOf())) << "the new picture's bytes go to the document";
    const EmuFrame frame = tab.frameOf(QStringLiteral("p"));
    const EmuFrame was = pts(100, 100, 200, 100);
    EXPECT_EQ(frame.x(), was.x());
    EXPECT_EQ(frame.width(), was.width()) << "the width is kept";
    // The old frame is 200 wide, so the height becomes 600 points. Its middle stays at 100 + 100 /
    // 2 = 150, which puts the new top at 150 - 300 = -150: the picture may reach beyond the
    // slide's edge.
    EXPECT_EQ(frame.height(), 3 * was.width()) << "the height follows the new picture";
    EXPECT_EQ(frame.y() + frame.height() / 2, was.y() + was.height() / 2) << "centred where the old one was";
    // New media and new frame make up one undo step, so a single undo takes back both.
    EXPECT_EQ(tab.undoSteps(), 1u);
}

TEST(ObjectActions, WindowCommandsRunOnTheSelectionAndTheRestAreLeftToOthers)
{
    using C = AppCommand;
    Tab tab({box("a", pts(10, 10, 50, 50)), box("b", pts(100, 10, 50, 50))});
    // Counts the slide's direct children, so a group is one, whatever it holds. Grouping the two
    // boxes therefore takes the count from 2 to 1.
    const auto shapes = [&] { return tab.childrenOf(QStringLiteral("s1")).size(); };
    tab.controller.select(ids({"a", "b"}), std::nullopt);
    EXPECT_TRUE(tab.actions.handle(C::group, &tab.window));
    EXPECT_EQ(shapes(), 1u);
    EXPECT_TRUE(tab.actions.handle(C::undo, &tab.window));
    EXPECT_EQ(shapes(), 2u);
    EXPECT_TRUE(tab.actions.handle(C::redo, &tab.window));
    EXPECT_EQ(shapes(), 1u);
    EXPECT_TRUE(tab.actions.handle(C::ungroup, &tab.window));
    EXPECT_EQ(shapes(), 2u);

    tab.controller.select(ids({"a"}), std::nullopt);
    EXPECT_TRUE(tab.actions.handle(C::duplicate, &tab.window));
    EXPECT_EQ(shapes(), 3u);
    EXPECT_TRUE(tab.actions.handle(C::delete_, &tab.window));
    EXPECT_EQ(shapes(), 2u);

    // Nothing in text takes bold or an alignment.
    tab.controller.select(ids({"a"}), std::nullopt);
    for (const C command : {C::bold, C::italic, C::underline, C::textAlignCenter, C::textJustify})
        EXPECT_FALSE(tab.actions.handle(command, &tab.window)) << int(command);

    EXPECT_TRUE(tab.actions.handle(C::insertTextBox, &tab.window));
    EXPECT_EQ(shapes(), 3u);
    // The new text box becomes the whole selection, replacing the box selected before.
    EXPECT_EQ(tab.controller.selection().value().ids.size(), 1u);

    // The panel starts visible. Its flag lives in the services, so the command flips state outside
    // the document.
    EXPECT_TRUE(tab.actions.handle(C::toggleRightPanel, &tab.window));
    EXPECT_FALSE(tab.services.rightPanelVisible.value());
    EXPECT_TRUE(tab.actions.handle(C::toggleRightPanel, &tab.window));
    EXPECT_TRUE(tab.services.rightPanelVisible.value());

    // Window commands are the dispatcher's, not the editor's.
    const size_t steps = tab.undoSteps();
    // False from handle tells the caller that the command is still to be carried out by someone
    // else; the unchanged step count shows nothing was done here on the way.
    for (const C command : {C::save, C::newSlide, C::zoomIn, C::slideTransition, C::goToSlide})
        EXPECT_FALSE(tab.actions.handle(command, &tab.window)) << int(command);
    EXPECT_EQ(tab.undoSteps(), steps);
}

TEST(ObjectActions, CropNeedsOnePictureAndPointEditingAnUnlockedShape)
{
    // The fourth argument of the last box locks it; the other objects can be edited.
    Tab tab({photo("p", pts(0, 0, 100, 100)), photo("q", pts(200, 0, 100, 100)), box("b", pts(0, 200, 50, 50)),
             box("l", pts(100, 200, 50, 50), QStringLiteral("s1"), true)});
    // With two pictures selected there is no single target, so crop refuses and does not pick one
    // of them.
    tab.controller.select(ids({"p", "q"}), std::nullopt);
    EXPECT_FALSE(tab.actions.crop());
    tab.controller.select(ids({"p"}), std::nullopt);
    EXPECT_TRUE(tab.actions.crop());
    // Crop switches the editor to another tool; the cropping itself is left to that tool.
    EXPECT_EQ(tab.controller.toolSpec().value().kind, pellavo::engine::EditorToolKind::crop);

    // Back to the default tool, so the kind checked at the end comes from editPoints and not from
    // what crop left behind.
    tab.controller.setTool({});
    tab.controller.select(ids({"l"}), std::nullopt);
    // The target is empty for a locked shape and editPoints refuses likewise, so the query can be
    // used to decide whether to offer the command.
    EXPECT_FALSE(tab.actions.editPointsTarget());
    EXPECT_FALSE(tab.actions.editPoints());
    tab.controller.select(ids({"b"}), std::nullopt);
    EXPECT_EQ(tab.actions.editPointsTarget(), QStringLiteral("b"));
    EXPECT_TRUE(tab.actions.editPoints());
    EXPECT_EQ(tab.controller.toolSpec().value().kind, pellavo::engine::EditorToolKind::editPoints);

    Tab tables({});
    EXPECT_FALSE(tables.actions.isTableSelected());
    // Inserting also selects the new table, which is why the query turns true without a select
    // call.
    EXPECT_TRUE(tables.actions.insertTable(2, 3));
    EXPECT_TRUE(tables.actions.isTableSelected());
}

TEST(ObjectActions, BaselineTogglesSwitchOffTheirOwnSignAndSwapTheOther)
{
    Tab tab({text_deck::textShape(QStringLiteral("t"), pts(10, 10, 300, 60), TextBody::plain("abc"))});
    // The shape is selected as a whole and no caret is placed, so the toggles act on the shape's
    // text.
    tab.controller.select(ids({"t"}), std::nullopt);
    auto& text = pellavo::engine::SlideTextEditing::of(tab.controller);
    auto baseline = [&] {
        // The format is refreshed before it is read, so that it reflects the toggle just made.
        text.refreshFormat();
        return text.format().value().run.baseline;
    };
    tab.actions.toggleBaseline(ObjectActions::kSuperscript);
    EXPECT_EQ(baseline(), 30000);
    tab.actions.toggleBaseline(ObjectActions::kSuperscript);
    // Both an unset baseline and a stored 0 count as off.
    EXPECT_EQ(baseline().value_or(0), 0) << "superscript again switches it off";
    tab.actions.toggleBaseline(ObjectActions::kSubscript);
    EXPECT_EQ(baseline(), -25000);
    // The sign tells the two apart: from -25000 the superscript toggle goes straight to 30000,
    // with no need to switch subscript off first.
    tab.actions.toggleBaseline(ObjectActions::kSuperscript);
    EXPECT_EQ(baseline(), 30000) << "subscript becomes superscript";
}

TEST(ObjectActions, MediaOptionsApplyOnlyRealChangesWithTheVolumeClamped)
{
    ObjectBase base = real::baseIn(QStringLiteral("s1"), pts(0, 0, 100, 100));
    Tab tab({makeRef<MediaObject>(QStringLiteral("v"), base, QStringLiteral("m1"), std::nullopt, MediaStart::onClick,
                                  false, 0.5)});
    std::optional<MediaOptionsChoice> answer;
    // Stands in for the options dialog. It captures the answer by reference, so each new value
    // given to it below becomes the next reply; an empty one means the dialog was cancelled.
    tab.services.mediaOptions = [&](QWidget*, const MediaObject&) {
        return pellavo::model::Future<std::optional<MediaOptionsChoice>>::ready(answer);
    };
    auto edit = [&] {
        std::optional<bool> result;
        tab.actions.editMediaOptions(&tab.window, QStringLiteral("v"), [&](bool r) { result = r; });
        apptest::spinUntil([&] { return result.has_value(); });
        return *result;
    };
    EXPECT_FALSE(edit()) << "cancelled";
    // These are the values the object was built with, so accepting them is no change and leaves no
    // undo step.
    answer = MediaOptionsChoice{MediaStart::onClick, false, 0.5};
    EXPECT_FALSE(edit()) << "unchanged";
    EXPECT_EQ(tab.undoSteps(), 0u);
    // The volume of 1.7 is cut to 1.0 before it is stored; start and loop change in the same step.
    answer = MediaOptionsChoice{MediaStart::onEnter, true, 1.7};
    EXPECT_TRUE(edit());
    const auto media = entityCast<MediaObject>(tab.object(QStringLiteral("v")));
    EXPECT_EQ(media->volume(), 1.0);
    EXPECT_EQ(media->start(), MediaStart::onEnter);
    EXPECT_TRUE(media->loop());
    EXPECT_EQ(tab.lastStep(), ChangeName(EditName::editMedia, 1).toString());
    // Start and loop already match the object and the volume falls back to the stored 1.0, so
    // nothing is left to change and the edit reports false.
    answer = MediaOptionsChoice{MediaStart::onEnter, true, std::nan("")};
    EXPECT_FALSE(edit()) << "a volume that is not a number keeps the old one";
    std::optional<bool> missing;
    // An id that is not in the deck is answered before the call returns, so no waiting is needed.
    // Had the callback not run, the empty optional would not equal false.
    tab.actions.editMediaOptions(&tab.window, QStringLiteral("nada"), [&](bool r) { missing = r; });
    EXPECT_EQ(missing, false);
}

TEST(ObjectActions, TheFormatPainterSampleIsSharedByTheWindowsTabs)
{
    // The second shape starts without a fill of its own, so a fill found on it later must come
    // from the paste.
    ObjectBase plainBase = real::baseIn(QStringLiteral("s1"), pts(200, 0, 50, 50));
    Tab tab({box("a", pts(0, 0, 50, 50)), real::shapeWith(QStringLiteral("b"), plainBase)});
    EXPECT_FALSE(tab.actions.copyFormat()) << "nothing selected";
    EXPECT_FALSE(tab.actions.canCopyFormat());
    tab.controller.select(ids({"a"}), std::nullopt);
    EXPECT_TRUE(tab.actions.canCopyFormat());
    // A selection alone is not enough to paste a format; a sample has to be copied first.
    EXPECT_FALSE(tab.actions.canPasteFormat());
    EXPECT_TRUE(tab.actions.copyFormat());
    ASSERT_TRUE(tab.services.formatSample.value());

    // A second command layer over the same services plays the other tab. It copied nothing itself
    // and finds the sample in the services they share.
    ObjectActions other([](const QString&, const QByteArray&) {}, tab.controller, tab.services);
    tab.controller.select(ids({"b"}), std::nullopt);
    EXPECT_TRUE(other.canPasteFormat()) << "the sample belongs to the window";
    EXPECT_TRUE(other.pasteFormat());
    EXPECT_TRUE(refEquals(tab.object("b")->base().appearance->fill, tab.object("a")->base().appearance->fill));
    // Copying the format records nothing, so the single step is the paste, and undoing it brings
    // back the missing fill.
    EXPECT_EQ(tab.undoSteps(), 1u);
    EXPECT_TRUE(tab.actions.undo());
    EXPECT_FALSE(tab.object("b")->base().appearance->fill);
}

TEST(ObjectActions, RefusalsToastTheLimitOrTheGenericTextAndNothingOnceTheWindowIsGone)
{
    Tab tab({});
    // For a limit the text names the allowed 5000 and not the 5001 that was asked for. Other
    // exceptions get the generic text, and their own message, here x, is not shown.
    tab.actions.rejected(ModelLimitException(QStringLiteral("objectsPerSlide"), 5001, 5000));
    tab.actions.rejected(std::runtime_error("x"));
    EXPECT_EQ(tab.toastTexts(), (QStringList{englishAppTexts()->changeExceedsLimit(5000),
                                             englishAppTexts()->editRejectedInconsistent()}));
    tab.window.close();
    // With the window closed the context is null, so this refusal adds no toast and the count
    // stays at 2.
    tab.actions.rejected(std::runtime_error("x"));
    EXPECT_EQ(tab.toastTexts().size(), 2);
}

} // namespace object_actions_test
