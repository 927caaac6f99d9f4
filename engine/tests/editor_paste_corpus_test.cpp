// Pasting across documents on the shared corpora: each deck is opened twice, every
// slide of the second emptied and refilled with the same slide's objects pasted
// from the first, then saved and opened again. It must come back with the source's
// slides and object counts and no picture stored twice. Skips without the corpora.
//
// Slides holding kept foreign objects are not counted: a new package cannot carry
// one that has no picture to stand for it, and reports it as lost instead. Decks
// holding charts skip the stored-once check: charts that read back alike (their
// differences are not held by the model) each get their own stand-in picture of
// the same bytes.
#include "engine/base/editor_clock.h"
#include "engine/editor/editor_controller.h"
#include "engine/editor/scene/editor_scene.h"
#include "engine/editor/scene/object_fragment.h"
#include "engine/tests/corpus_decks.h"
#include "formats/actor/document_actor.h"
#include "formats/actor/pptx_codec.h"
#include "formats/tests/corpus_files.h"
#include "model/document/document_state.h"
#include "model/document/presentation_diff.h"
#include "model/document/slide.h"
#include "model/edits/object_ops.h"
#include "model/media/media_item.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace editor_paste_corpus_test {

using namespace pellavo;
using namespace pellavo::engine;

namespace {

model::PresentationDiff changesBetween(const model::Presentation& before, const model::Presentation& after)
{
    std::vector<model::EntityDiff> entries;
    after.forEachChangedEntity(before, [&entries](const QString& id, const model::EntityRef& here,
                                                  const model::EntityRef& there) {
        if (auto entry = model::EntityDiff::of(id, there, here))
            entries.push_back(std::move(*entry));
    });
    return model::PresentationDiff(std::move(entries));
}

// Whether the slide's objects can all be written anew.
bool countable(const model::Presentation& presentation, const model::Slide& slide)
{
    for (const auto& object : presentation.objectsUnder(slide)) {
        const model::EntityKind kind = object->kind();
        if (kind == model::EntityKind::preservedObject)
            return false;
    }
    return true;
}

// Objects under each slide, nested ones included, in slide order; -1 for a slide
// the source cannot have written anew.
std::vector<int> objectCounts(const model::Presentation& presentation, const model::Presentation& source)
{
    std::vector<int> counts;
    const auto sourceSlides = source.slides();
    for (const auto& slide : presentation.slides()) {
        const size_t index = counts.size();
        if (index < sourceSlides.size() && !countable(source, *sourceSlides[index])) {
            counts.push_back(-1);
            continue;
        }
        int count = 0;
        for (const auto& object : presentation.objectsUnder(*slide)) {
            (void)object;
            ++count;
        }
        counts.push_back(count);
    }
    return counts;
}

std::map<QString, int> digests(const model::Presentation& presentation)
{
    std::map<QString, int> counts;
    for (const auto& entity : presentation.whereType(model::EntityFilter(model::EntityKind::mediaItem)))
        ++counts[model::entityCast<model::MediaItem>(entity)->digest()];
    return counts;
}

} // namespace

TEST(EditorPasteCorpus, DecksRefilledByPastesFromAnotherDocumentReopenWithTheSourcesCounts)
{
    const QStringList decks = formats::testing::pptxCorpusFiles() + formats::testing::odpCorpusFiles();
    if (decks.isEmpty())
        GTEST_SKIP() << "no shared corpora";
    formats::installFormatCodecs();
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    int pastes = 0;
    for (const QString& path : decks) {
        SCOPED_TRACE(path.toStdString());
        auto actor = formats::DocumentActor::spawn();
        const std::optional<model::Presentation> deck = corpus_decks::openOrFail(*actor, path);
        if (!deck)
            continue;
        const model::Presentation& source = *deck;
        const model::Presentation opened = actor->open(path).result.get().presentation;
        model::DocumentState from(source);
        model::DocumentState into(opened);
        ManualEditorClock clock;
        EditorController copier(from, {.clock = &clock});
        EditorController paster(into, {.clock = &clock});
        QStringList problems;
        paster.onProblem = [&problems](const std::exception& error) { problems << QString::fromUtf8(error.what()); };
        for (const auto& slide : opened.slides()) {
            paster.setSlide(slide->id());
            const QStringList doomed = paster.scene()->childIds(std::nullopt);
            if (!doomed.isEmpty()) {
                ASSERT_TRUE(paster.commitChange(
                    model::ObjectOps::delete_(into.current(), doomed, model::EditName::delete_), QStringList{}));
            }
            copier.setSlide(slide->id());
            const QStringList ids = copier.scene()->childIds(std::nullopt);
            if (ids.isEmpty())
                continue;
            copier.select(ids, std::nullopt);
            ASSERT_TRUE(copier.copy());
            ASSERT_EQ(paster.pasteFragment(*copier.fragments().current), PasteOutcome::objects);
            ++pastes;
        }
        EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();

        const QString saved = QDir(out.path()).filePath(QFileInfo(path).fileName());
        actor->convert(saved, formats::CodecConvertRequest{QFileInfo(path).suffix().toLower(),
                                                           changesBetween(opened, into.current()), {}, {}})
            .result.get();
        const model::Presentation reopened = actor->open(saved).result.get().presentation;
        EXPECT_EQ(reopened.slides().size(), source.slides().size());
        EXPECT_EQ(objectCounts(reopened, source), objectCounts(source, source));
        bool charts = false;
        for (const auto& entity : source.whereType(model::EntityFilter(model::EntityKind::chartObject))) {
            (void)entity;
            charts = true;
            break;
        }
        const auto sourceDigests = digests(source);
        for (const auto& [digest, count] : charts ? std::map<QString, int>{} : digests(reopened))
            EXPECT_LE(count, std::max(1, sourceDigests.contains(digest) ? sourceDigests.at(digest) : 0))
                << digest.toStdString();
    }
    std::cout << "corpus: " << decks.size() << " decks, " << pastes << " slides pasted across documents\n";
}

} // namespace editor_paste_corpus_test
