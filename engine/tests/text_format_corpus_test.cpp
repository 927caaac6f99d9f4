// Bold over the whole text of every slide's objects in the shared corpora: one
// undo step per slide that has text, undone back to the deck as opened, and a deck
// saved through its format that reopens with bold where the toggle found plain
// text and plain where it found all bold. Skips without the corpora.
#include "bench/deck_diff.h"
#include "engine/base/editor_clock.h"
#include "engine/editor/editor_controller.h"
#include "engine/editor/scene/editor_scene.h"
#include "engine/text_edit/slide_text_editing.h"
#include "engine/tests/corpus_decks.h"
#include "formats/actor/document_actor.h"
#include "formats/actor/pptx_codec.h"
#include "formats/tests/corpus_files.h"
#include "model/document/document_state.h"
#include "model/document/slide.h"
#include "model/objects/shape_object.h"
#include "model/resolve/resolved_body.h"
#include "model/resolve/resolved_object.h"
#include "model/resolve/resolver.h"
#include "model/text/text_body.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace text_format_corpus_test {

using namespace pellavo;
using namespace pellavo::engine;

// Every unlocked top-level object of the slide selected; its non-empty text shapes.
std::vector<std::pair<model::Ref<model::ShapeObject>, model::Ref<model::ResolvedBody>>>
selectAllOn(EditorController& editor, SlideTextEditing& text, const QString& slideId)
{
    // The slide is switched first, so that the scene read below and the selection made from it
    // belong to this slide.
    editor.setSlide(slideId);
    QStringList ids;
    for (const QString& id : editor.scene()->childIds(std::nullopt))
        if (const auto object = editor.scene()->objectFor(id); object && !object->locked())
            ids << id;
    // textTargets() takes no ids and works from the editor's current selection. The test's later
    // formatObjects call relies on this same selection still being in place.
    editor.select(ids, std::nullopt);
    auto targets = text.textTargets();
    // Bodies without a character are dropped, so a slide holding nothing but empty boxes gives an
    // empty list, and the test expects no undo step for it.
    std::erase_if(targets, [](const auto& target) { return target.first->text()->content->length() == 0; });
    return targets;
}

TEST(TextFormatCorpus, BoldOverWholeObjectsSavesAndUndoes)
{
    const QStringList decks = formats::testing::pptxCorpusFiles() + formats::testing::odpCorpusFiles();
    if (decks.isEmpty())
        GTEST_SKIP() << "no shared corpora";
    formats::installFormatCodecs();
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    int toggled = 0;
    int checkedRuns = 0;
    for (const QString& path : decks) {
        SCOPED_TRACE(path.toStdString());
        auto actor = formats::DocumentActor::spawn();
        const std::optional<model::Presentation> deck = corpus_decks::openOrFail(*actor, path);
        if (!deck)
            continue;
        // This value is both the base of the diff at saving and the yardstick for the final undo,
        // so the edits go through `document`, which only starts from it.
        const model::Presentation& opened = *deck;
        model::DocumentState document(opened);
        ManualEditorClock clock;
        EditorController editor(document, {.clock = &clock});
        editor.setViewSize(1280, 720);
        SlideTextEditing& text = SlideTextEditing::of(editor);
        const TextFormatCommand bold = ToggleRun{RunToggle::bold};
        // Per slide, the text shapes in selection order with their text and whether
        // the toggle makes them bold (ids need not survive a save).
        std::vector<std::vector<std::pair<QString, bool>>> expected;
        int slidesWithText = 0;
        for (const auto& slide : opened.slides()) {
            // A slide without text gets an entry too, so that index i here matches slide i of the
            // reopened deck.
            expected.emplace_back();
            bool any = false;
            for (const auto& [shape, resolved] : selectAllOn(editor, text, slide->id())) {
                const int length = int(shape->text()->content->length());
                // Read before the toggle, while the resolved body still has its old look. A shape
                // with one bold and one plain word is not bold throughout, so all of it is
                // expected to turn bold; a shape bold from 0 to length is expected to turn plain.
                expected.back().emplace_back(shape->text()->plainText(),
                                             !TextFormatLogic::allHave(*resolved, 0, length, RunToggle::bold));
                any = true;
            }
            const size_t before = document.history().undoList().size();
            text.formatObjects(bold);
            // All shapes of a slide share one step: three text boxes raise the undo list by 1, not
            // by 3.
            EXPECT_EQ(document.history().undoList().size(), before + (any ? 1 : 0)) << slide->id().toStdString();
            slidesWithText += any ? 1 : 0;
        }
        toggled += slidesWithText;

        const QString format = QFileInfo(path).suffix().toLower();
        const QString saved = out.filePath(QFileInfo(path).completeBaseName() + u'.' + format);
        // The save takes the difference between the opened and the edited deck, not a whole new
        // deck. get() waits for the result, so the file is written before it is reopened below.
        ASSERT_NO_THROW(actor->convert(saved, formats::CodecConvertRequest{format, bench::diffBetween(opened, document.current()), {}, {}})
                            .result.get());
        // A newly spawned actor reads the file, so nothing the first actor holds can stand in for
        // what was written.
        const model::Presentation reopened = formats::DocumentActor::spawn()->open(saved).result.get().presentation;
        model::DocumentState again(reopened);
        EditorController check(again, {.clock = &clock});
        check.setViewSize(1280, 720);
        SlideTextEditing& checkText = SlideTextEditing::of(check);
        const auto slides = reopened.slides();
        // The slide count here and the target count below are asserted, not just expected, because
        // the loops index `expected` with positions taken from the reopened deck.
        ASSERT_EQ(slides.size(), expected.size());
        for (size_t i = 0; i < slides.size(); ++i) {
            const auto targets = selectAllOn(check, checkText, slides[i]->id());
            ASSERT_EQ(targets.size(), expected[i].size()) << "slide " << i;
            for (size_t k = 0; k < targets.size(); ++k) {
                const auto& [shape, resolved] = targets[k];
                const auto& [plain, on] = expected[i][k];
                EXPECT_EQ(shape->text()->plainText(), plain);
                // The resolved runs are compared, so bold that a run inherits counts like bold set
                // on the run itself.
                for (const auto& paragraph : resolved->paragraphs)
                    for (const auto& run : paragraph->runs) {
                        if (run->text.isEmpty())
                            continue;
                        ++checkedRuns;
                        EXPECT_EQ(run->props->bold, on) << "slide " << i << " " << run->text.toStdString();
                    }
            }
        }

        // Undo returns false once no step is left, which ends the loop after the toggles of all
        // slides are taken back.
        while (editor.undo()) {
        }
        EXPECT_TRUE(document.current() == opened) << "undo brings the deck back";
    }
    std::cout << "corpus: " << decks.size() << " decks, " << toggled << " slides toggled, " << checkedRuns
              << " runs checked after reopening\n";
}

} // namespace text_format_corpus_test
