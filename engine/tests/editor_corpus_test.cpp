// The editor on the shared corpora: every visible, unlocked top-level object is
// found by a click at its centre, a group's at one of its members' centres (or an
// object in front of it is), and a drag or a held nudge on each slide is exactly
// one undo step, all of which undo back to the deck as opened. Skips without the
// corpora.
#include "engine/base/editor_clock.h"
#include "engine/editor/editor_controller.h"
#include "engine/editor/scene/editor_scene.h"
#include "engine/tests/corpus_decks.h"
#include "formats/actor/document_actor.h"
#include "formats/actor/pptx_codec.h"
#include "formats/tests/corpus_files.h"
#include "model/document/document_state.h"
#include "model/document/slide.h"
#include "model/geometry/emu_frame.h"

#include <gtest/gtest.h>

namespace editor_corpus_test {

using namespace pellavo;
using namespace pellavo::engine;

namespace {

QStringList corpusDecks()
{
    return formats::testing::pptxCorpusFiles() + formats::testing::odpCorpusFiles();
}

enum class Gesture { move, nudge };

// One gesture on the first unlocked top-level object of the shown slide; false
// when the slide has none.
bool runGesture(EditorController& editor, Gesture gesture)
{
    const auto scene = editor.scene();
    std::optional<QString> target;
    for (const QString& id : scene->childIds(std::nullopt)) {
        const auto object = scene->objectFor(id);
        if (object && !object->locked()) {
            target = id;
            break;
        }
    }
    if (!target)
        return false;
    const QString id = *target;
    editor.select({id}, std::nullopt);
    const model::ObjectFrame start = scene->objectFor(id)->frame();
    const auto object = editor.document().current().object(id);
    if (gesture == Gesture::move) {
        auto transaction = editor.beginGesture({id});
        const model::EmuFrame from = start.toEmu();
        for (int i = 1; i <= 5; ++i) {
            const engine::EntityEdits wanted{{id, object->withFrame(from.copyWith({.x = from.x() + 72000 * i}))}};
            EXPECT_TRUE(transaction->commit(wanted, model::ChangeName(model::EditName::moveObjects), {{id}, {}, {}}));
        }
        transaction->end();
        return true;
    }
    model::ObjectFrame frame = start;
    for (int i = 0; i < 5; ++i) {
        frame.x += 12700;
        const auto token = editor.keyGestureToken(model::EditName::moveObjects, true);
        EXPECT_TRUE(editor.setFrames({{id, frame}}, model::EditName::moveObjects, token));
    }
    editor.endKeyBurst();
    return true;
}

} // namespace

TEST(EditorCorpus, ClicksFindObjectsAndGesturesAreOneUndoStepEach)
{
    const QStringList decks = corpusDecks();
    if (decks.isEmpty())
        GTEST_SKIP() << "no shared corpora";
    formats::installFormatCodecs();
    int objects = 0;
    int gestures = 0;
    for (const QString& path : decks) {
        SCOPED_TRACE(path.toStdString());
        auto actor = formats::DocumentActor::spawn();
        const std::optional<model::Presentation> deck = corpus_decks::openOrFail(*actor, path);
        if (!deck)
            continue;
        const model::Presentation& opened = *deck;
        for (const Gesture gesture : {Gesture::move, Gesture::nudge}) {
            model::DocumentState document(opened);
            ManualEditorClock clock;
            EditorController editor(document, {.clock = &clock});
            editor.setViewSize(1280, 720);
            int run = 0;
            for (const auto& slide : opened.slides()) {
                editor.setSlide(slide->id());
                if (gesture == Gesture::move) {
                    const auto scene = editor.scene();
                    const QStringList children = scene->childIds(std::nullopt);
                    for (qsizetype k = 0; k < children.size(); ++k) {
                        const auto object = scene->objectFor(children.at(k));
                        if (!object || object->hidden() || object->locked())
                            continue;
                        ++objects;
                        // A group is caught only through its members, so it is clicked at
                        // the centre of each visible member until one finds it.
                        std::vector<model::Vec2> centres;
                        if (object->isContainer()) {
                            scene->forEachLeaf(object->id(), [&centres](const SceneObject& leaf) {
                                if (!leaf.hidden())
                                    centres.push_back(leaf.bounds().center());
                                return true;
                            });
                        } else {
                            centres.push_back(object->bounds().center());
                        }
                        std::optional<SceneHit> hit;
                        for (const model::Vec2 centre : centres) {
                            const model::Vec2 view = editor.viewport().toView(centre);
                            hit = editor.hitAt(PointerKind::mouse, view.x, view.y);
                            if (hit && children.indexOf(hit->id) >= k)
                                break;
                        }
                        EXPECT_TRUE(hit && children.indexOf(hit->id) >= k)
                            << slide->id().toStdString() << " " << children.at(k).toStdString() << " hit "
                            << (hit ? hit->id.toStdString() : std::string("nothing"));
                    }
                }
                run += runGesture(editor, gesture) ? 1 : 0;
            }
            gestures += run;
            EXPECT_EQ(int(document.history().undoList().size()), run);
            while (editor.undo()) {
            }
            EXPECT_TRUE(document.current() == opened) << "undo brings the deck back";
        }
    }
    std::cout << "corpus: " << decks.size() << " decks, " << objects << " objects clicked, " << gestures
              << " gestures\n";
}

} // namespace editor_corpus_test
