// Typing on the shared corpora: every deck with a text shape takes the typing run
// with and without compositions, grows by exactly what was typed and keeps one
// undo step per typed word.
#include "engine/tests/test_app.h"
#include "engine/text_edit/typing_run.h"
#include "formats/actor/document_actor.h"
#include "formats/actor/pptx_codec.h"
#include "formats/tests/corpus_files.h"
#include "model/document/document_state.h"
#include "render/tests/gui_app.h"
#include "render/text/slide_text_layouter.h"

#include <gtest/gtest.h>

namespace {

using namespace pellavo;

TEST(TextCorpus, TypingGrowsEachBodyByWhatWasTypedInOneStepPerWord)
{
    const QStringList decks = formats::testing::pptxCorpusFiles() + formats::testing::odpCorpusFiles();
    if (decks.isEmpty())
        GTEST_SKIP() << "no shared corpora";
    formats::installFormatCodecs();
    // The widget application first: the later widget tests of this run need it.
    engine::testing::ensureTestApp();
    render::SlideTextLayouter layouter(gui_app::loadedRegistry());
    int typedInto = 0;
    for (const QString& path : decks) {
        auto actor = formats::DocumentActor::spawn();
        const formats::OpenResult opened = actor->open(path).result.get();
        for (const bool ime : {false, true}) {
            model::DocumentState document(opened.presentation);
            const engine::TypingRunResult run = engine::runTyping(document, layouter, 120, ime);
            if (run.error == u"no shape with text")
                continue;
            const std::string name = path.toStdString() + (ime ? " --ime" : "");
            ASSERT_TRUE(run.error.isEmpty()) << name << ": " << run.error.toStdString();
            EXPECT_EQ(run.typed, 120) << name;
            EXPECT_EQ(run.lengthAfter - run.lengthBefore, run.typed) << name;
            EXPECT_EQ(run.undoSteps, run.expectedSteps) << name;
            typedInto += ime ? 0 : 1;
        }
    }
    EXPECT_GT(typedInto, 40);
}

} // namespace
