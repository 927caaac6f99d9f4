// Real decks saved in place after one edit of each kind: every deck the edit
// applies to is patched (never refused), reads back with the edit in place and
// everything else as before, and every entry the patch report does not name
// keeps its stored bytes exactly.
#include "formats/actor/save_check.h"
#include "formats/package/package.h"
#include "formats/zip/zip_index.h"
#include "formats/pptx/patch/pptx_patcher.h"
#include "formats/pptx/read/pptx_reader.h"
#include "formats/tests/corpus_files.h"
#include "formats/tests/pptx_patch_fixture.h"
#include "model/document/document_root.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/edits/slide_ops.h"
#include "model/entity/ids.h"
#include "model/objects/layout.h"
#include "model/objects/shape_object.h"
#include "model/objects/table_object.h"
#include "model/table/table_model.h"
#include "model/text/text_body.h"
#include "model/text/text_edits.h"

#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace pptx_patch_corpus_test {

using namespace pellavo;
using namespace pellavo::formats;
using formats::testing::committedPackage;
using formats::testing::diffOf;
using formats::testing::edited;
using formats::testing::openPackage;

namespace {

// Shared by the shape and the table cell edit, so both append the same seven characters.
const QString kTyped = QStringLiteral("Pellavo");

// The edited revision, or none when the deck has nothing the edit applies to.
using Edit = std::function<std::optional<model::Presentation>(const model::Presentation&)>;

// The first object with a frame of its own moves 1 cm right.
std::optional<model::Presentation> moveFirstObject(const model::Presentation& p)
{
    for (const auto& slide : p.slides())
        for (const auto& object : p.objectsOf(*slide)) {
            // An object without a frame of its own has no x to start from and is skipped. Offsets
            // are in EMU, 360000 to the centimetre, so an x of 914400 becomes 1274400.
            const auto& frame = object->base().frame;
            if (frame)
                return edited(p, {object->withFrame(frame->copyWith({.x = frame->x() + 360000}))});
        }
    return std::nullopt;
}

// Replaces the empty range at the end of the content, which inserts without removing anything:
// with a length of 5 the range is 5 to 5 and the result is 12 long. The new run takes the style
// found at that same position. The result is handed back as a body for the caller to put into its
// shape or cell.
model::Ref<model::TextBody> typedAtTheEnd(const model::Ref<model::TextBody>& body)
{
    const auto edits = model::BodyTextEdits::forBody(*body);
    const qsizetype end = model::BodyTextEdits::length(*body->content);
    const auto props = edits.styleAt(*body->content, end, model::RunProps::empty());
    return model::TextBody::withContent(body, edits.replace(body->content, end, end, kTyped, props));
}

// "Pellavo" typed at the end of the first text body of a shape.
std::optional<model::Presentation> typeIntoFirstBody(const model::Presentation& p)
{
    for (const auto& slide : p.slides())
        for (const auto& object : p.objectsUnder(*slide)) {
            // The kind check has to come before the cast below, which is unchecked. An object with
            // no text body is passed over, while an empty body still counts and gets the typed
            // text.
            if (object->kind() != model::EntityKind::shapeObject || !object->text())
                continue;
            const auto& shape = static_cast<const model::ShapeObject&>(*object);
            return edited(p, {shape.withText(typedAtTheEnd(shape.text()))});
        }
    return std::nullopt;
}

// "Pellavo" typed at the end of the first table cell that holds text.
std::optional<model::Presentation> typeIntoFirstCell(const model::Presentation& p)
{
    for (const auto& slide : p.slides())
        for (const auto& object : p.objectsUnder(*slide)) {
            if (!object->is<model::TableObject>())
                continue;
            const auto& table = static_cast<const model::TableObject&>(*object);
            // A local copy of the grid, so that the presentation passed in stays as it was. The
            // caller still needs it as the baseline for the diff.
            model::TableModel grid = *table.model();
            for (auto& row : grid.rows)
                for (auto& cell : row) {
                    // A grid position may hold no cell and a cell may hold no body, so both are
                    // tested before the text is read.
                    if (!cell || !cell->body || cell->body->plainText().isEmpty())
                        continue;
                    model::TableCellData typed = *cell;
                    typed.body = typedAtTheEnd(cell->body);
                    // Cleared with the change of body, so the copy does not carry over what was
                    // held for the old text.
                    typed.resolved = {};
                    // The loop variable is a reference into the grid, so this assignment puts the
                    // new cell in its place. The return that follows ends both loops after one
                    // cell.
                    cell = model::makeRef<model::TableCellData>(typed);
                    return edited(p, {table.withModel(model::makeRef<model::TableModel>(grid))});
                }
        }
    return std::nullopt;
}

// Takes the slide out of the root's list and names the slide and the objects under it as dropped.
// With slides a, b, c the list becomes a, b, and the dropped set holds c and the ids of its
// objects.
std::optional<model::Presentation> deleteLastSlide(const model::Presentation& p)
{
    const auto root = p.require<model::DocumentRoot>(model::Presentation::rootId());
    if (root->slideIds().isEmpty())
        return std::nullopt;
    QStringList ids = root->slideIds();
    const QString last = ids.takeLast();
    std::set<QString> dropped{last};
    for (const auto& object : p.objectsUnder(*p.slide(last)))
        dropped.insert(object->id());
    return edited(p, {root->copyWith({.slideIds = ids})}, dropped);
}

// A new slide at the end, on the layout of the last slide.
std::optional<model::Presentation> addSlideAtTheEnd(const model::Presentation& p)
{
    const auto slides = p.slides();
    if (slides.empty())
        return std::nullopt;
    // A fixed seed gives the new slide the same ids on each run, so a failure can be repeated.
    const auto ids = model::RandomIdSource::seeded(7);
    return p.apply(model::SlideOps::createSlide(p, slides.back()->layoutId(), *ids).change);
}

// One kind of edit and the name it goes by in failure traces and in the printed count.
struct EditCase {
    const char* name;
    Edit edit;
};

// Each entry runs over the whole corpus and must apply to at least one deck, or the test fails. A
// new kind of edit therefore needs a deck that has something for it to change.
const EditCase kEdits[] = {
    {"move", moveFirstObject},       {"text", typeIntoFirstBody},    {"delete-slide", deleteLastSlide},
    {"table-text", typeIntoFirstCell}, {"new-slide", addSlideAtTheEnd},
};

std::vector<model::Ref<model::SlideObject>> objectsUnder(const model::Presentation& p, const model::Slide& slide)
{
    std::vector<model::Ref<model::SlideObject>> objects;
    for (const auto& object : p.objectsUnder(slide))
        objects.push_back(object);
    return objects;
}

// Joins the pieces into one array, so two entries can be compared however their bytes were split
// while streaming.
QByteArray rawBytes(const ZipIndex& index, const ZipEntry& entry)
{
    QByteArray raw;
    index.streamRaw(entry, [&raw](QByteArrayView piece) { raw.append(piece); });
    return raw;
}

// Failures of one deck and edit, empty when it is saved as it should be.
QStringList checkDeck(const QByteArray& input, const EditCase& edit, bool& applied)
{
    QStringList faults;
    Package package = openPackage(input);
    const PptxDocument read = PptxReader::read(package);
    const std::optional<model::Presentation> current = edit.edit(read.presentation);
    // Set before patching, so a deck whose patch is refused still counts as one the edit applies
    // to.
    applied = current.has_value();
    if (!current)
        return faults;
    // The media callback answers each request with no bytes, so the patcher gets no media data
    // from it.
    PptxPatcher patcher(package, read.anchors, read.presentation, *current, diffOf(read.presentation, *current),
                        [](const model::MediaItem&) { return std::optional<QByteArray>(); });
    std::optional<PackageEdit> patch;
    try {
        patch = patcher.patch();
    } catch (const PptxPatchUnsupported& refused) {
        // A refusal is reported as the deck's only fault, since there is no saved package to
        // compare. Other exceptions are not caught here.
        return {QStringLiteral("refused ") + refused.entityId() + u' ' + refused.reason()};
    }
    const QByteArray savedBytes = committedPackage(*patch);
    // The committed bytes are opened afresh, so the checks below see what a reader of the saved
    // deck would see.
    Package saved = openPackage(savedBytes);

    // Every entry the report does not name is the input's, byte for byte.
    const PptxPatchReport& report = patcher.report();
    const auto named = [&report](const QString& name) {
        return report.replaced.count(name) || report.added.count(name) || report.removed.count(name);
    };
    for (const ZipEntry& entry : package.index().entries()) {
        const ZipEntry* kept = saved.index().find(entry.name);
        // Tested first because absence is the right outcome for a removed entry, while for the
        // others it is a fault.
        if (report.removed.count(entry.name)) {
            if (kept)
                faults.append(entry.name + QStringLiteral(" removed but still there"));
            continue;
        }
        if (!kept) {
            faults.append(entry.name + QStringLiteral(" missing"));
            continue;
        }
        // Comes after the test for missing entries: a replaced entry may differ in content but
        // must still exist.
        if (named(entry.name))
            continue;
        // Method and checksum are compared first because they are cheap. The stored bytes are
        // needed too: the checksum covers the uncompressed content, so an entry compressed again
        // could match on both and still differ in what is stored.
        if (kept->method != entry.method || kept->crc32 != entry.crc32
            || rawBytes(saved.index(), *kept) != rawBytes(package.index(), entry))
            faults.append(entry.name + QStringLiteral(" changed without being reported"));
    }
    // The loop above walks the input's entries and cannot see new ones, so this one walks the
    // saved package for entries the input lacks.
    for (const ZipEntry& entry : saved.index().entries()) {
        if (!package.contains(entry.name) && !report.added.count(entry.name))
            faults.append(entry.name + QStringLiteral(" added without being reported"));
    }

    // The edit is in place and the rest reads back as before.
    const model::Presentation again = PptxReader::read(saved).presentation;
    faults.append(SaveCheck::compare(*current, again));
    // Ids of a read follow the reading order, so objects pair by their place.
    const auto slides = current->slides();
    const auto slidesAgain = again.slides();
    // Stops at the shorter list so that both can be indexed by the same place.
    for (size_t i = 0; i < std::min(slides.size(), slidesAgain.size()); ++i) {
        const auto objects = objectsUnder(*current, *slides[i]);
        const auto objectsAgain = objectsUnder(again, *slidesAgain[i]);
        for (size_t k = 0; k < std::min(objects.size(), objectsAgain.size()); ++k) {
            const QString where = QStringLiteral("slide ") + QString::number(i + 1) + QStringLiteral(", object ")
                + QString::number(k + 1);
            if (objectsAgain[k]->base().frame != objects[k]->base().frame)
                faults.append(where + QStringLiteral(" has another frame"));
            const auto text = objects[k]->text();
            const auto textAgain = objectsAgain[k]->text();
            // No body and an empty body compare as equal here, because Qt treats a null string and
            // an empty one as the same.
            if ((text ? text->plainText() : QString()) != (textAgain ? textAgain->plainText() : QString()))
                faults.append(where + QStringLiteral(" has another text"));
        }
    }
    return faults;
}

} // namespace

// Runs each edit over each deck. Faults are recorded with EXPECT so the remaining decks are still
// checked, while a deck that cannot be opened ends the test.
TEST(PptxPatchCorpus, EveryEditOfEachKindIsSavedInPlaceAndTouchesNothingElse)
{
    const QStringList files = formats::testing::pptxCorpusFiles();
    if (files.isEmpty())
        GTEST_SKIP() << "no corpus";
    for (const EditCase& edit : kEdits) {
        int applied = 0;
        for (const QString& path : files) {
            SCOPED_TRACE(edit.name + std::string(" ") + path.toStdString());
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            bool applies = false;
            const QStringList faults = checkDeck(file.readAll(), edit, applies);
            applied += applies ? 1 : 0;
            EXPECT_TRUE(faults.isEmpty()) << faults.join(QStringLiteral("\n")).toStdString();
        }
        std::printf("%s: %d decks patched\n", edit.name, applied);
        // Guards against an edit that finds nothing to change in any deck, which would otherwise
        // pass without testing anything.
        EXPECT_GT(applied, 0) << edit.name;
    }
}

} // namespace pptx_patch_corpus_test
