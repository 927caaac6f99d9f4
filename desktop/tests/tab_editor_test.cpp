// A document tab with the window's object services: a picture on the system
// clipboard pastes into the tab's slide, and its bytes reach the file a save
// writes.
#include "desktop/app/tab_editor.h"

#include "core/app/workspace_tab_parts.h"
#include "core/documents/document_session.h"
#include "core/tests/session_support.h"
#include "desktop/features/properties/object_actions.h"
#include "desktop/shared/desktop_adapters.h"
#include "desktop/tests/desktop_support.h"
#include "engine/editor/editor_controller.h"
#include "model/document/document_state.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/media/media_item.h"
#include "model/objects/image_object.h"
#include "ux_kit/toasts/ux_toast.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>

#include <gtest/gtest.h>

namespace tab_editor_test {

using namespace pellavo;
using namespace pellavo::desktop;
using core::testing::SessionFixture;
using desktop::apptest::awaitFuture;
using desktop::apptest::spinUntil;

namespace {

// Collects the pictures of the first slide in the order of its child ids. An id that belongs to
// another kind of object gives a null from find and is passed over, so shapes already in the deck
// do not disturb the count. The presentation must have at least one slide.
std::vector<model::Ref<model::ImageObject>> picturesOf(const model::Presentation& p)
{
    std::vector<model::Ref<model::ImageObject>> pictures;
    for (const QString& id : model::childIdsOf(*p.slides().front()))
        if (auto picture = p.find<model::ImageObject>(id))
            pictures.push_back(picture);
    return pictures;
}

} // namespace

TEST(TabEditor, PastesAPictureFromTheSystemClipboardAndASaveKeepsItsBytes)
{
    desktop::apptest::ensureGuiApp();
    SessionFixture f;
    const QString file = f.writeDeck(QStringLiteral("deck.pptx"));
    auto session = f.open(file);
    ux::UxToastService toasts;
    // Wraps the clipboard that the test fills through QGuiApplication below, so the paste really
    // reads the system's. The services keep a pointer to toasts, which is therefore declared
    // first.
    ObjectServices services(std::make_shared<NativeClipboard>(qtSystemClipboard()), nullptr, &toasts);
    QWidget window;
    auto* editor = new TabEditor(session, &window, &services);
    ASSERT_NE(editor->objectActions(), nullptr);
    EXPECT_EQ(editor->parts().editor().clipboard, services.clipboard) << "the editor copies through it too";

    QImage image(48, 32, QImage::Format_ARGB32);
    image.fill(QColor(0, 128, 255));
    QGuiApplication::clipboard()->setImage(image);
    // Stays empty until the callback reports; the event loop has to run before the paste has a
    // result.
    std::optional<engine::PasteOutcome> outcome;
    editor->objectActions()->paste(std::nullopt, [&](engine::PasteOutcome o) { outcome = o; });
    spinUntil([&] { return outcome.has_value(); });
    ASSERT_EQ(*outcome, engine::PasteOutcome::image);
    const auto pasted = picturesOf(session->state().presentation());
    ASSERT_EQ(pasted.size(), 1u);
    const auto item = session->state().presentation().find<model::MediaItem>(pasted.front()->mediaId());
    ASSERT_TRUE(item);
    const std::optional<QByteArray> bytes = awaitFuture(session->mediaBytes(*item));
    ASSERT_TRUE(bytes);
    // The picture was encoded on its way in, so it is decoded here and matched by its 48 x 32
    // size.
    EXPECT_EQ(QImage::fromData(*bytes).size(), image.size());

    ASSERT_EQ(awaitFuture(session->save(file)), core::SaveAttempt::saved);
    // The editor works on the session, so it goes before the session closes. Deleting it also
    // takes it out of window's children, so window will not delete it again.
    delete editor;
    awaitFuture(session->close());
    // A new session on the saved file, so the picture found now comes from what the save wrote.
    auto reopened = f.open(file);
    const auto kept = picturesOf(reopened->state().presentation());
    ASSERT_EQ(kept.size(), 1u);
    const auto keptItem = reopened->state().presentation().find<model::MediaItem>(kept.front()->mediaId());
    ASSERT_TRUE(keptItem);
    const std::optional<QByteArray> keptBytes = awaitFuture(reopened->mediaBytes(*keptItem));
    ASSERT_TRUE(keptBytes);
    // Byte for byte, not just the same size: saving must not encode the picture again.
    EXPECT_EQ(*keptBytes, *bytes);
    awaitFuture(reopened->close());
}

} // namespace tab_editor_test
