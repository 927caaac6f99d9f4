// Tab to a new row and typing in every table of the shared corpora: each deck saved
// through its format reopens with one more row in every table and "x" in the first
// cell of that row, and undo brings the deck back as opened. Skips without the
// corpora.
#include "bench/deck_diff.h"
#include "engine/base/editor_clock.h"
#include "engine/editor/editor_controller.h"
#include "engine/editor/scene/editor_scene.h"
#include "engine/tests/text_edit_fixture.h"
#include "engine/text_edit/typing_run.h"
#include "engine/tests/corpus_decks.h"
#include "formats/actor/document_actor.h"
#include "formats/actor/pptx_codec.h"
#include "formats/tests/corpus_files.h"
#include "model/document/document_state.h"
#include "model/document/slide.h"
#include "model/objects/table_object.h"
#include "model/table/table_model.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <iostream>

namespace table_edit_corpus_test {

using namespace pellavo;
using namespace pellavo::engine;

// The row counts of the visible unlocked top-level tables of each slide, in slide order.
std::vector<std::vector<int>> tableRows(EditorController& editor)
{
    std::vector<std::vector<int>> out;
    for (const auto& slide : editor.document().current().slides()) {
        // The scene belongs to the editor's current slide, so the slide is switched before the
        // scene is read. The editor is left on the last slide afterwards, and callers must set the
        // slide they need.
        editor.setSlide(slide->id());
        // A slide without tables still gets an empty list, which keeps the index in the result
        // equal to the slide's index.
        out.emplace_back();
        const auto scene = editor.scene();
        for (const QString& id : scene->childIds(std::nullopt)) {
            const auto object = scene->objectFor(id);
            const auto table = object ? model::entityCast<model::TableObject>(object->object()) : nullptr;
            if (table && !object->locked() && !object->hidden())
                out.back().push_back(table->model()->rowCount());
        }
    }
    return out;
}

TEST(TableEditCorpus, TabToANewRowAndTypeSavesAndUndoes)
{
    const QStringList decks = formats::testing::pptxCorpusFiles() + formats::testing::odpCorpusFiles();
    if (decks.isEmpty())
        GTEST_SKIP() << "no shared corpora";
    formats::installFormatCodecs();
    render::SlideTextLayouter layouter(text_deck::widgetFonts());
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    int tables = 0;
    for (const QString& path : decks) {
        SCOPED_TRACE(path.toStdString());
        auto actor = formats::DocumentActor::spawn();
        const std::optional<model::Presentation> deck = corpus_decks::openOrFail(*actor, path);
        if (!deck)
            continue;
        // The deck as opened stays the reference for the diff that is saved and for the comparison
        // after undo; the edits go to the document state.
        const model::Presentation& opened = *deck;
        model::DocumentState document(opened);
        // Both controllers get this clock by pointer, so it is declared before them and outlives
        // them.
        ManualEditorClock clock;
        EditorController editor(document, {.clock = &clock});
        editor.setViewSize(1280, 720);
        QStringList problems;
        // Problems reported through the callback do not throw, so they are gathered here and
        // checked once the whole deck has been edited.
        editor.onProblem = [&problems](const std::exception& error) { problems << QString::fromUtf8(error.what()); };
        const std::vector<std::vector<int>> before = tableRows(editor);
        int done = 0;
        for (const auto& slide : opened.slides()) {
            editor.setSlide(slide->id());
            ASSERT_NO_THROW(done += tabAndTypeInTables(editor, layouter));
        }
        EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
        // Adding the row and typing into it are separate steps, so a deck with 3 edited tables
        // holds 6.
        EXPECT_EQ(document.history().undoList().size(), size_t(2 * done)) << "a row and the typing per table";
        tables += done;

        const QString format = QFileInfo(path).suffix().toLower();
        const QString saved = out.filePath(QFileInfo(path).completeBaseName() + u'.' + format);
        // Only the difference from the opened deck is handed over, to the same actor that opened
        // it. Waiting on the result means the file is written before it is opened again below.
        ASSERT_NO_THROW(actor->convert(saved, formats::CodecConvertRequest{
                                                  format, bench::diffBetween(opened, document.current()), {}, {}})
                            .result.get());
        // A fresh actor reads the saved file, so the check rests on what was written and not on
        // anything the first actor holds.
        model::DocumentState again(formats::DocumentActor::spawn()->open(saved).result.get().presentation);
        EditorController check(again, {.clock = &clock});
        check.setViewSize(1280, 720);
        const std::vector<std::vector<int>> after = tableRows(check);
        // The sizes are asserted first because the loops below index both lists with the same
        // numbers.
        ASSERT_EQ(after.size(), before.size());
        for (size_t s = 0; s < after.size(); ++s) {
            ASSERT_EQ(after[s].size(), before[s].size()) << "slide " << s;
            for (size_t t = 0; t < after[s].size(); ++t)
                EXPECT_EQ(after[s][t], before[s][t] + 1) << "slide " << s << " table " << t;
        }
        for (const auto& slide : again.current().slides()) {
            check.setSlide(slide->id());
            const auto scene = check.scene();
            for (const QString& id : scene->childIds(std::nullopt))
                if (const auto object = scene->objectFor(id); object && !object->locked() && !object->hidden())
                    if (const auto table = model::entityCast<model::TableObject>(object->object())) {
                        // The new row is the last one, so its first cell is at rowCount() - 1,
                        // column 0.
                        EXPECT_EQ(table->model()->cellAt(table->model()->rowCount() - 1, 0).body->plainText(), "x")
                            << id.toStdString();
                    }
        }

        // Undoes until nothing is left, then compares by value with the untouched original.
        while (editor.undo()) {
        }
        EXPECT_TRUE(document.current() == opened) << "undo brings the deck back";
    }
    std::cout << "corpus: " << decks.size() << " decks, " << tables << " tables grown by Tab and typed into\n";
    // Guards against a run that passes because no deck had a table to edit.
    EXPECT_GT(tables, 0);
}

} // namespace table_edit_corpus_test
