// Page-local saves against whole ones: a patch that parses only the pages it
// edits must write every entry byte for byte as the patch over the whole
// content.xml does, on the first save after opening and on the saves after
// it (whose anchors point into the trees of several earlier saves).
#include "formats/odp/patch/odp_patcher.h"
#include "formats/odp/read/odp_reader.h"
#include "formats/odp/write/odp_generator.h"
#include "formats/package/package.h"
#include "formats/zip/zip_index.h"
#include "formats/tests/corpus_files.h"
#include "formats/tests/pptx_patch_fixture.h"
#include "formats/xml/xml_source.h"
#include "formats/zip/byte_sink.h"
#include "formats/zip/zip_writer.h"
#include "model/decks/reference_decks.h"
#include "model/document/document_root.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/objects/image_object.h"
#include "model/objects/shape_object.h"
#include "model/objects/table_object.h"
#include "model/style/appearance_props.h"
#include "model/text/text_body.h"
#include "model/text/text_edits.h"
#include "model/tests/real_deck.h"

#include <QFile>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>

namespace odp_patch_pages_test {

using namespace pellavo;
using namespace pellavo::formats;
using formats::testing::committedPackage;
using formats::testing::diffOf;
using formats::testing::edited;
using formats::testing::openPackage;

namespace {

// An edit of the presentation, aimed at the slide with that index (wrapped).
using PagesEdit = std::function<std::optional<model::Presentation>(const model::Presentation&, size_t slide)>;

std::optional<model::Presentation> pagesMove(const model::Presentation& p, size_t index)
{
    const auto slides = p.slides();
    for (size_t n = 0; n < slides.size(); ++n)
        for (const auto& object : p.objectsOf(*slides[(index + n) % slides.size()]))
            if (const auto& frame = object->base().frame)
                return edited(p, {object->withFrame(frame->copyWith({.x = frame->x() + 360000}))});
    return std::nullopt;
}

std::optional<model::Presentation> pagesTypeText(const model::Presentation& p, size_t index, const QString& typed)
{
    const auto slides = p.slides();
    for (size_t n = 0; n < slides.size(); ++n)
        for (const auto& object : p.objectsUnder(*slides[(index + n) % slides.size()])) {
            if (object->kind() != model::EntityKind::shapeObject || !object->text())
                continue;
            const auto& shape = static_cast<const model::ShapeObject&>(*object);
            const auto body = shape.text();
            const auto edits = model::BodyTextEdits::forBody(*body);
            const qsizetype end = model::BodyTextEdits::length(*body->content);
            const auto props = edits.styleAt(*body->content, end, model::RunProps::empty());
            return edited(p, {shape.withText(model::TextBody::withContent(
                                 body, edits.replace(body->content, end, end, typed, props)))});
        }
    return std::nullopt;
}

std::optional<model::Presentation> pagesType(const model::Presentation& p, size_t index)
{
    return pagesTypeText(p, index, QStringLiteral(" Pellavo"));
}

// Every object of the slide moved: one page, many elements.
std::optional<model::Presentation> pagesMoveAll(const model::Presentation& p, size_t index)
{
    const auto slides = p.slides();
    std::vector<model::EntityRef> moved;
    for (const auto& object : p.objectsOf(*slides[index % slides.size()]))
        if (const auto& frame = object->base().frame)
            moved.push_back(object->withFrame(frame->copyWith({.y = frame->y() + 180000})));
    if (moved.empty())
        return std::nullopt;
    return edited(p, moved);
}

// Objects of two slides far apart moved at once.
std::optional<model::Presentation> pagesMoveTwo(const model::Presentation& p, size_t index)
{
    const auto first = pagesMove(p, index);
    return first ? pagesMove(*first, index + p.slides().size() / 2) : std::nullopt;
}

// The first object of the slide hidden: an attribute on the element itself.
std::optional<model::Presentation> pagesHide(const model::Presentation& p, size_t index)
{
    const auto slides = p.slides();
    const auto objects = p.objectsOf(*slides[index % slides.size()]);
    if (objects.empty())
        return std::nullopt;
    auto base = objects.front()->base();
    base.hidden = !base.hidden;
    return edited(p, {objects.front()->withBase(base)});
}

// A slide dropped: the page-local path does not take it.
std::optional<model::Presentation> pagesDropSlide(const model::Presentation& p, size_t index)
{
    const auto root = p.require<model::DocumentRoot>(model::Presentation::rootId());
    QStringList ids = root->slideIds();
    if (ids.size() < 2)
        return std::nullopt;
    const QString gone = ids.takeAt(qsizetype(index % size_t(ids.size())));
    std::set<QString> dropped{gone};
    for (const auto& object : p.objectsUnder(*p.slide(gone)))
        dropped.insert(object->id());
    return edited(p, {root->copyWith({.slideIds = ids})}, dropped);
}

// A table of three rows put on the slide (a new object: saved the whole way).
std::optional<model::Presentation> pagesAddTable(const model::Presentation& p, size_t index)
{
    const auto slides = p.slides();
    const auto& slide = slides[index % slides.size()];
    std::vector<model::TableModel::Row> rows;
    for (const char* text : {"Norte", "Centro", "Sul"}) {
        model::TableCellData cell;
        cell.body = model::TextBody::plain(QString::fromLatin1(text));
        rows.push_back({model::makeRef<model::TableCellData>(std::move(cell))});
    }
    const auto table = model::makeRef<model::TableModel>(std::vector<int64_t>{1440000}, std::vector<int64_t>(3, 360000), rows);
    const QString id = slide->id() + QStringLiteral("_table");
    QStringList children = slide->children();
    children.append(id);
    std::vector<model::EntityRef> entities;
    for (const model::EntityRef& entity : p.entities())
        entities.push_back(entity->id() == slide->id() ? slide->withChildren(children) : entity);
    entities.push_back(model::makeRef<model::TableObject>(
        id, model::testing::real::baseIn(slide->id(), model::EmuFrame(360000, 3600000, 1440000, 1080000)), table));
    return model::Presentation::fromEntities(entities);
}

// Words added to the middle cell of the first table.
std::optional<model::Presentation> pagesEditCell(const model::Presentation& p, size_t)
{
    for (const model::EntityRef& entity : p.whereType(model::EntityKind::tableObject)) {
        const auto& table = static_cast<const model::TableObject&>(*entity);
        const model::TableModel& model = *table.model();
        std::vector<model::TableModel::Row> rows = model.rows;
        model::TableCellData cell = model.cellAt(1, 0);
        const qsizetype end = cell.body->plainText().size();
        cell.body = model::TextBody::replaceText(cell.body, end, end, QStringLiteral(" e meio"));
        rows[1][0] = model::makeRef<model::TableCellData>(std::move(cell));
        return edited(p, {model::makeRef<model::TableObject>(table.id(), table.base(), model.copyWith({.rows = rows}))});
    }
    return std::nullopt;
}

// The pictures of the slide made brighter and their greyness switched.
std::optional<model::Presentation> pagesRetouchPictures(const model::Presentation& p, size_t index)
{
    const auto slides = p.slides();
    for (size_t n = 0; n < slides.size(); ++n) {
        std::vector<model::EntityRef> changed;
        for (const auto& object : p.objectsOf(*slides[(index + n) % slides.size()]))
            if (object->kind() == model::EntityKind::imageObject)
            {
                const auto& picture = static_cast<const model::ImageObject&>(*object);
                changed.push_back(picture.copyWith(
                    {.brightness = picture.brightness() + 0.1, .grayscale = !picture.grayscale()}));
            }
        if (!changed.empty())
            return edited(p, changed);
    }
    return std::nullopt;
}

// Two pictures of different photos trade their photos: each entry stays in use.
std::optional<model::Presentation> pagesSwapPhotos(const model::Presentation& p, size_t)
{
    std::vector<const model::ImageObject*> pictures;
    for (const auto& slide : p.slides())
        for (const auto& object : p.objectsOf(*slide))
            if (object->kind() == model::EntityKind::imageObject)
                pictures.push_back(&static_cast<const model::ImageObject&>(*object));
    for (size_t i = 1; i < pictures.size(); ++i)
        if (pictures[i]->mediaId() != pictures[0]->mediaId())
            return edited(p, {pictures[0]->copyWith({.mediaId = pictures[i]->mediaId()}),
                              pictures[i]->copyWith({.mediaId = pictures[0]->mediaId()})});
    return std::nullopt;
}

struct PagesCase {
    const char* name;
    PagesEdit edit;
    bool local; // the page-local path takes it on the generated deck
};

const PagesCase kPagesCases[] = {
    {"move", pagesMove, true},          {"type", pagesType, true},
    {"move-all", pagesMoveAll, true},   {"move-two-slides", pagesMoveTwo, true},
    {"hide", pagesHide, true},          {"drop-slide", pagesDropSlide, false},
};

QByteArray pagesGeneratedDeck(int slides, int objectsPerSlide = 6)
{
    model::ReferenceDeck reference(QStringLiteral("pg"));
    const model::Presentation deck = model::photoDeck(reference, objectsPerSlide, 40, 60, 2, slides);
    const MediaBytes media = [](const model::MediaItem&) -> std::optional<QByteArray> {
        return QByteArray("\xFF\xD8\xFF\xE0 not really a photo", 24);
    };
    const GeneratedPackage generated = OdpGenerator(deck, media, std::nullopt).build();
    MemoryByteSink sink;
    ZipWriter::write(generated.entries, sink);
    return sink.takeBytes();
}

const MediaBytes kNoMedia = [](const model::MediaItem&) { return std::optional<QByteArray>(); };

// One save of an opened package: its bytes, the anchors for the next save,
// and whether it went page-local; a refusal as its reason.
struct PagesSave {
    QByteArray bytes;
    std::shared_ptr<const OdpAnchors> anchors;
    bool local = false;
    std::optional<QString> refusal;
};

PagesSave pagesSave(Package& package, std::shared_ptr<const OdpAnchors> anchors, const model::Presentation& before,
                    const model::Presentation& after, bool pageLocal)
{
    OdpPatchOptions options;
    options.pageLocal = pageLocal;
    options.pageLocalMinBytes = 0;
    OdpPatcher patcher(package, std::move(anchors), before, after, diffOf(before, after), kNoMedia, options);
    PagesSave save;
    try {
        const PackageEdit edit = patcher.patch();
        save.bytes = committedPackage(edit);
        save.anchors = patcher.anchors();
        save.local = patcher.wentPageLocal();
    } catch (const OdpPatchUnsupported& refused) {
        save.refusal = refused.entityId() + u' ' + refused.reason();
    }
    return save;
}

// Differences between two packages, entry by entry (names, order, bytes).
QStringList pagesEntryDifferences(const QByteArray& a, const QByteArray& b)
{
    QStringList faults;
    const Package left = openPackage(a);
    const Package right = openPackage(b);
    const auto& l = left.index().entries();
    const auto& r = right.index().entries();
    if (l.size() != r.size())
        faults.append(QStringLiteral("another number of entries"));
    for (size_t i = 0; i < std::min(l.size(), r.size()); ++i) {
        if (l[i].name != r[i].name)
            faults.append(l[i].name + QStringLiteral(" / ") + r[i].name + QStringLiteral(": another order"));
        else if (left.readBytes(l[i].name) != right.readBytes(r[i].name))
            faults.append(l[i].name + QStringLiteral(": other bytes"));
    }
    return faults;
}

// A page-local save shares the anchors of every page it did not reparse with
// the anchors it started from, and carries those of the pages it did.
void pagesExpectShared(const OdpAnchors& from, const OdpAnchors& saved, const model::Presentation& before,
                       const model::Presentation& after)
{
    std::set<QString> touched;
    const model::PresentationDiff diff = diffOf(before, after);
    for (const model::EntityDiff& entry : diff.entries())
        if (const auto owner = before.ownerOf(entry.id))
            touched.insert(owner->id());
    size_t shared = 0;
    size_t carried = 0;
    for (const auto& slide : after.slides())
        for (const auto& object : after.objectsUnder(*slide)) {
            if (!from.elements.contains(object->id()))
                continue;
            const bool untouched = !touched.count(slide->id());
            EXPECT_EQ(saved.elements.sharesEntry(from.elements, object->id()), untouched) << object->id().toStdString();
            if (from.paragraphs.contains(object->id())) {
                EXPECT_EQ(saved.paragraphs.sharesEntry(from.paragraphs, object->id()), untouched)
                    << object->id().toStdString();
            }
            ++(untouched ? shared : carried);
        }
    EXPECT_GT(shared, carried);
    EXPECT_GT(carried, 0U);
}

} // namespace

TEST(OdpPageLocalPatch, WritesWhatTheWholePatchWritesOnTheFirstSave)
{
    const QByteArray bytes = pagesGeneratedDeck(12);
    for (const PagesCase& c : kPagesCases) {
        SCOPED_TRACE(c.name);
        Package package = openPackage(bytes);
        const OdpDocument read = OdpReader::read(package);
        const auto after = c.edit(read.presentation, 5);
        ASSERT_TRUE(after);
        const PagesSave local = pagesSave(package, read.anchors, read.presentation, *after, true);
        const PagesSave whole = pagesSave(package, read.anchors, read.presentation, *after, false);
        ASSERT_FALSE(whole.refusal) << whole.refusal->toStdString();
        ASSERT_FALSE(local.refusal) << local.refusal->toStdString();
        EXPECT_EQ(local.local, c.local);
        EXPECT_FALSE(whole.local);
        EXPECT_NE(local.bytes, bytes);
        EXPECT_EQ(pagesEntryDifferences(local.bytes, whole.bytes), QStringList());
    }
}

TEST(OdpPageLocalPatch, TableCellsAndPicturesWriteWhatTheWholePatchWrites)
{
    // A table is added and saved the whole way; the deck read again then
    // takes a cell edit, retouched pictures and two pictures trading photos.
    const QByteArray bytes = pagesGeneratedDeck(12);
    Package package = openPackage(bytes);
    const OdpDocument read = OdpReader::read(package);
    const auto withTable = pagesAddTable(read.presentation, 5);
    ASSERT_TRUE(withTable);
    const PagesSave added = pagesSave(package, read.anchors, read.presentation, *withTable, true);
    ASSERT_FALSE(added.refusal) << added.refusal->toStdString();
    EXPECT_FALSE(added.local);

    Package saved = openPackage(added.bytes);
    const OdpDocument again = OdpReader::read(saved);
    const struct {
        const char* name;
        PagesEdit edit;
        bool nextLocal; // whether the second edit goes page-local too (a second retouch does not)
    } cases[] = {{"cell", pagesEditCell, true},
                 {"retouch", pagesRetouchPictures, false},
                 {"swap-photos", pagesSwapPhotos, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto after = c.edit(again.presentation, 5);
        ASSERT_TRUE(after);
        const PagesSave local = pagesSave(saved, again.anchors, again.presentation, *after, true);
        const PagesSave whole = pagesSave(saved, again.anchors, again.presentation, *after, false);
        ASSERT_FALSE(whole.refusal) << whole.refusal->toStdString();
        ASSERT_FALSE(local.refusal) << local.refusal->toStdString();
        EXPECT_TRUE(local.local);
        EXPECT_NE(local.bytes, added.bytes);
        EXPECT_EQ(pagesEntryDifferences(local.bytes, whole.bytes), QStringList());
        // The save after it, from the page-local anchors, edits the same objects again.
        const auto next = c.edit(*after, 5);
        ASSERT_TRUE(next);
        Package localPackage = openPackage(local.bytes);
        Package wholePackage = openPackage(whole.bytes);
        const PagesSave localNext = pagesSave(localPackage, local.anchors, *after, *next, true);
        const PagesSave wholeNext = pagesSave(wholePackage, whole.anchors, *after, *next, false);
        ASSERT_FALSE(localNext.refusal || wholeNext.refusal);
        EXPECT_EQ(localNext.local, c.nextLocal);
        EXPECT_EQ(pagesEntryDifferences(localNext.bytes, wholeNext.bytes), QStringList());
    }
    // The edited cell reads back.
    const auto cell = pagesEditCell(again.presentation, 0);
    ASSERT_TRUE(cell);
    const PagesSave local = pagesSave(saved, again.anchors, again.presentation, *cell, true);
    Package reread = openPackage(local.bytes);
    const OdpDocument last = OdpReader::read(reread);
    QStringList texts;
    for (const model::EntityRef& entity : last.presentation.whereType(model::EntityKind::tableObject))
        for (const auto& row : static_cast<const model::TableObject&>(*entity).model()->rows)
            texts << row.front()->body->plainText();
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Norte"), QStringLiteral("Centro e meio"), QStringLiteral("Sul")}));
}

TEST(OdpPageLocalPatch, LaterSavesFromPageLocalAnchorsMatchWholeSaves)
{
    // Three saves in a row touching other slides each time, one chain
    // page-local and one whole; every save of the chains must agree, and so
    // must a whole save made from the page-local chain's anchors. Each
    // page-local save shares the anchors of the pages it left alone, also
    // after the whole save in the middle.
    const QByteArray bytes = pagesGeneratedDeck(12);
    Package first = openPackage(bytes);
    const OdpDocument read = OdpReader::read(first);
    // The slide dropped goes the whole way; the saves after it go page-local again.
    const PagesEdit steps[] = {pagesMove, pagesType, pagesMoveAll, pagesMove, pagesDropSlide, pagesType, pagesMoveTwo};
    const size_t slides[] = {3, 9, 3, 6, 2, 4, 1};
    const bool pageLocal[] = {true, true, true, true, false, true, true};

    QByteArray localBytes = bytes;
    QByteArray wholeBytes = bytes;
    std::shared_ptr<const OdpAnchors> localAnchors = read.anchors;
    std::shared_ptr<const OdpAnchors> wholeAnchors = read.anchors;
    model::Presentation current = read.presentation;
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        const auto after = steps[i](current, slides[i]);
        ASSERT_TRUE(after);
        Package localPackage = openPackage(localBytes);
        Package wholePackage = openPackage(wholeBytes);
        const PagesSave local = pagesSave(localPackage, localAnchors, current, *after, true);
        const PagesSave mixed = pagesSave(localPackage, localAnchors, current, *after, false);
        const PagesSave whole = pagesSave(wholePackage, wholeAnchors, current, *after, false);
        ASSERT_FALSE(local.refusal || mixed.refusal || whole.refusal);
        EXPECT_EQ(local.local, pageLocal[i]);
        if (local.local)
            pagesExpectShared(*localAnchors, *local.anchors, current, *after);
        EXPECT_EQ(pagesEntryDifferences(local.bytes, whole.bytes), QStringList());
        EXPECT_EQ(pagesEntryDifferences(mixed.bytes, whole.bytes), QStringList());
        localBytes = local.bytes;
        wholeBytes = whole.bytes;
        localAnchors = local.anchors;
        wholeAnchors = whole.anchors;
        current = *after;
    }
    // What the chain wrote reads back as the last revision.
    Package last = openPackage(localBytes);
    EXPECT_EQ(OdpReader::read(last).presentation.slides().size(), current.slides().size());
}

TEST(OdpPageLocalPatch, PagesAfterTextOfSeveralBytesKeepTheirPlaces)
{
    // Text of two-, three- and four-byte characters on the first slides,
    // saved whole and read again: the pages after it start at byte offsets
    // that differ from their character offsets.
    const QByteArray bytes = pagesGeneratedDeck(12);
    Package package = openPackage(bytes);
    const OdpDocument read = OdpReader::read(package);
    auto typed = pagesTypeText(read.presentation, 1, QString::fromUtf8(" A\xC3\xA7\xC3\xA3o \xE2\x82\xAC \xF0\x9F\x98\x80"));
    ASSERT_TRUE(typed);
    typed = pagesTypeText(*typed, 2, QString::fromUtf8("\xE2\x80\x94\xF0\x9F\x8E\x89"));
    ASSERT_TRUE(typed);
    // Two pages longer than the pieces their byte lengths are counted in, of
    // pairs one unit apart: on one of them a piece ends inside a pair.
    const QString pairs = QString::fromUtf8("\xF0\x9F\x98\x80").repeated(40000);
    typed = pagesTypeText(*typed, 3, pairs);
    ASSERT_TRUE(typed);
    typed = pagesTypeText(*typed, 4, QString::fromUtf8("\xC3\xA9") + pairs);
    ASSERT_TRUE(typed);
    const PagesSave first = pagesSave(package, read.anchors, read.presentation, *typed, false);
    ASSERT_FALSE(first.refusal);

    Package saved = openPackage(first.bytes);
    const OdpDocument again = OdpReader::read(saved);
    for (const PagesEdit& edit : {PagesEdit(pagesMove), PagesEdit(pagesType), PagesEdit(pagesMoveTwo)}) {
        const auto after = edit(again.presentation, 8);
        ASSERT_TRUE(after);
        const PagesSave local = pagesSave(saved, again.anchors, again.presentation, *after, true);
        const PagesSave whole = pagesSave(saved, again.anchors, again.presentation, *after, false);
        ASSERT_FALSE(local.refusal || whole.refusal);
        EXPECT_TRUE(local.local);
        EXPECT_EQ(pagesEntryDifferences(local.bytes, whole.bytes), QStringList());
        // And the save after it, from the page-local anchors, on the slide of the text.
        const auto next = pagesMove(*after, 1);
        ASSERT_TRUE(next);
        Package localPackage = openPackage(local.bytes);
        Package wholePackage = openPackage(whole.bytes);
        const PagesSave localNext = pagesSave(localPackage, local.anchors, *after, *next, true);
        const PagesSave wholeNext = pagesSave(wholePackage, whole.anchors, *after, *next, false);
        ASSERT_FALSE(localNext.refusal || wholeNext.refusal);
        EXPECT_TRUE(localNext.local);
        EXPECT_EQ(pagesEntryDifferences(localNext.bytes, wholeNext.bytes), QStringList());
    }
}

TEST(OdpPageLocalPatch, RefusesAnchorsOfAnotherPackage)
{
    // A page-local save checks the package by size and check sum instead of
    // reading content.xml: anchors of other bytes are still refused.
    const QByteArray bytes = pagesGeneratedDeck(6);
    const QByteArray other = pagesGeneratedDeck(7);
    Package package = openPackage(other);
    Package source = openPackage(bytes);
    const OdpDocument read = OdpReader::read(source);
    const auto after = pagesMove(read.presentation, 1);
    ASSERT_TRUE(after);
    OdpPatchOptions options;
    options.pageLocalMinBytes = 0;
    OdpPatcher patcher(package, read.anchors, read.presentation, *after, diffOf(read.presentation, *after), kNoMedia,
                       options);
    EXPECT_THROW(patcher.patch(), XmlStateError);
}

TEST(OdpPageLocalPatch, SmallPartsAreParsedWhole)
{
    const QByteArray bytes = pagesGeneratedDeck(3);
    Package package = openPackage(bytes);
    const OdpDocument read = OdpReader::read(package);
    const auto after = pagesMove(read.presentation, 1);
    ASSERT_TRUE(after);
    OdpPatcher patcher(package, read.anchors, read.presentation, *after, diffOf(read.presentation, *after), kNoMedia);
    patcher.patch();
    EXPECT_FALSE(patcher.wentPageLocal());
}

TEST(OdpPageLocalPatch, CorpusDecksWriteWhatTheWholePatchWrites)
{
    const QStringList files = formats::testing::odpCorpusFiles();
    if (files.isEmpty())
        GTEST_SKIP() << "no corpus";
    int local = 0;
    for (const QString& path : files) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        for (const PagesCase& c : kPagesCases) {
            SCOPED_TRACE((path + u' ' + QLatin1String(c.name)).toStdString());
            std::optional<Package> package;
            std::optional<OdpDocument> read;
            try {
                package.emplace(openPackage(bytes));
                read.emplace(OdpReader::read(*package));
            } catch (const std::exception&) {
                break; // decks the reader refuses have their own tests
            }
            const auto after = c.edit(read->presentation, 0);
            if (!after)
                continue;
            const PagesSave fast = pagesSave(*package, read->anchors, read->presentation, *after, true);
            const PagesSave whole = pagesSave(*package, read->anchors, read->presentation, *after, false);
            EXPECT_EQ(fast.refusal, whole.refusal);
            if (whole.refusal)
                continue;
            local += fast.local ? 1 : 0;
            EXPECT_EQ(pagesEntryDifferences(fast.bytes, whole.bytes), QStringList());
        }
    }
    EXPECT_GT(local, 0);
}

} // namespace odp_patch_pages_test

namespace odp_patch_pages_test {

namespace {

// The same package with every entry stored, so that nothing of it is kept
// deflated when read.
QByteArray pagesStoredCopy(const QByteArray& bytes)
{
    const Package package = openPackage(bytes);
    std::vector<PlannedEntry> entries;
    for (const ZipEntry& entry : package.index().entries()) {
        NewEntry e;
        e.name = entry.name;
        e.bytes = package.readBytes(entry.name);
        e.store = true;
        entries.emplace_back(std::move(e));
    }
    MemoryByteSink sink;
    ZipWriter::write(entries, sink);
    return sink.takeBytes();
}

// content.xml cut into the markup of its pages, with what lies before the
// first and after the last as two more pieces.
QList<QByteArray> pagesPieces(const QByteArray& content)
{
    QList<QByteArray> pieces;
    qsizetype at = 0;
    for (qsizetype page = content.indexOf("<draw:page "); page >= 0; page = content.indexOf("<draw:page ", at)) {
        pieces.append(content.mid(at, page - at));
        const qsizetype end = content.indexOf("</draw:page>", page) + qsizetype(strlen("</draw:page>"));
        pieces.append(content.mid(page, end - page));
        at = end;
    }
    pieces.append(content.mid(at));
    return pieces;
}

} // namespace

// A content.xml of a few megabytes is held by its deflated stream while the
// deck is open. Saves in place from it, page-local and whole, first and
// later ones, write what the same saves from the content read whole write,
// and a page-local save leaves every untouched page as it was, byte for byte.
TEST(OdpPageLocalPatch, AContentKeptDeflatedSavesWhatOneHeldWholeSaves)
{
    const QByteArray deflated = pagesGeneratedDeck(60, 80);
    const QByteArray stored = pagesStoredCopy(deflated);
    Package packedFirst = openPackage(deflated);
    Package wholeFirst = openPackage(stored);
    const OdpDocument packedRead = OdpReader::read(packedFirst);
    const OdpDocument wholeRead = OdpReader::read(wholeFirst);
    ASSERT_GE(packedFirst.entry(u"content.xml")->uncompressedSize, Package::kKeepDeflatedFrom);
    ASSERT_TRUE(packedRead.anchors->pages);
    EXPECT_TRUE(packedRead.anchors->content->keptBytes().isDeflated());
    EXPECT_TRUE(packedRead.anchors->pages->bytes.isDeflated());
    EXPECT_FALSE(wholeRead.anchors->pages->bytes.isDeflated());
    EXPECT_EQ(packedRead.anchors->pages->crc32, wholeRead.anchors->pages->crc32);
    EXPECT_EQ(packedRead.anchors->pages->blockSums, wholeRead.anchors->pages->blockSums);

    // The first save, each way, straight from the anchors of the read.
    const auto moved = pagesMove(packedRead.presentation, 7);
    ASSERT_TRUE(moved);
    for (const bool pageLocal : {true, false}) {
        SCOPED_TRACE(pageLocal);
        const PagesSave packed = pagesSave(packedFirst, packedRead.anchors, packedRead.presentation, *moved, pageLocal);
        const PagesSave whole = pagesSave(wholeFirst, wholeRead.anchors, wholeRead.presentation, *moved, pageLocal);
        ASSERT_FALSE(packed.refusal || whole.refusal);
        EXPECT_EQ(packed.local, pageLocal);
        EXPECT_EQ(pagesEntryDifferences(packed.bytes, whole.bytes), QStringList());
        const QList<QByteArray> before = pagesPieces(packedFirst.readBytes(u"content.xml"));
        const QList<QByteArray> after = pagesPieces(openPackage(packed.bytes).readBytes(u"content.xml"));
        ASSERT_EQ(after.size(), before.size());
        int differ = 0;
        for (qsizetype i = 0; i < before.size(); ++i)
            differ += before[i] != after[i];
        EXPECT_EQ(differ, 1);
    }

    // Later saves from the anchors the packed read's saves hand on.
    const PagesEdit steps[] = {pagesType, pagesDropSlide, pagesMoveTwo};
    const size_t slides[] = {40, 2, 11};
    QByteArray packedBytes = deflated;
    QByteArray wholeBytes = stored;
    std::shared_ptr<const OdpAnchors> packedAnchors = packedRead.anchors;
    std::shared_ptr<const OdpAnchors> wholeAnchors = wholeRead.anchors;
    model::Presentation current = packedRead.presentation;
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        const auto after = steps[i](current, slides[i]);
        ASSERT_TRUE(after);
        Package packedPackage = openPackage(packedBytes);
        Package wholePackage = openPackage(wholeBytes);
        const PagesSave packed = pagesSave(packedPackage, packedAnchors, current, *after, true);
        const PagesSave whole = pagesSave(wholePackage, wholeAnchors, current, *after, true);
        ASSERT_FALSE(packed.refusal || whole.refusal);
        EXPECT_EQ(packed.local, whole.local);
        EXPECT_EQ(pagesEntryDifferences(packed.bytes, whole.bytes), QStringList());
        packedBytes = packed.bytes;
        wholeBytes = whole.bytes;
        packedAnchors = packed.anchors;
        wholeAnchors = whole.anchors;
        current = *after;
    }
}

} // namespace odp_patch_pages_test

namespace odp_patch_pages_test {

// A content.xml as large as the reader leaves elements unbuilt in, whose
// characters all lie below U+0100, is held one byte per character while the
// deck is open. Saves in place from it write what saves from the same content
// held as UTF-16 write: its pages start at byte offsets that differ from their
// character offsets, past text of two-byte characters.
TEST(OdpPageLocalPatch, AContentHeldAsLatin1SavesWhatOneHeldAsUtf16Saves)
{
    const QByteArray generated = pagesGeneratedDeck(240, 80);
    Package first = openPackage(generated);
    const OdpDocument read = OdpReader::read(first);
    const auto typed = pagesTypeText(read.presentation, 1, QString::fromUtf8(" A\xC3\xA7\xC3\xA3o \xC3\xBF"));
    ASSERT_TRUE(typed);
    const PagesSave withText = pagesSave(first, read.anchors, read.presentation, *typed, false);
    ASSERT_FALSE(withText.refusal);

    Package packed = openPackage(withText.bytes);
    Package whole = openPackage(pagesStoredCopy(withText.bytes));
    ASSERT_GE(packed.entry(u"content.xml")->uncompressedSize, Utf8TextDecoder::kNarrowFrom);
    const OdpDocument packedRead = OdpReader::read(packed);
    const OdpDocument wholeRead = OdpReader::read(whole);
    ASSERT_TRUE(packedRead.anchors->pages && wholeRead.anchors->pages);
    EXPECT_TRUE(packedRead.anchors->content->source().narrow);
    EXPECT_FALSE(wholeRead.anchors->content->source().narrow);
    EXPECT_EQ(packedRead.anchors->pages->ranges, wholeRead.anchors->pages->ranges);
    EXPECT_EQ(packedRead.presentation.slides().size(), wholeRead.presentation.slides().size());
    for (const PagesEdit& edit : {PagesEdit(pagesMove), PagesEdit(pagesType), PagesEdit(pagesMoveTwo)}) {
        const auto after = edit(packedRead.presentation, 8);
        ASSERT_TRUE(after);
        for (const bool pageLocal : {true, false}) {
            SCOPED_TRACE(pageLocal);
            const PagesSave fromLatin1 = pagesSave(packed, packedRead.anchors, packedRead.presentation, *after, pageLocal);
            const PagesSave fromUtf16 = pagesSave(whole, wholeRead.anchors, wholeRead.presentation, *after, pageLocal);
            ASSERT_FALSE(fromLatin1.refusal || fromUtf16.refusal);
            EXPECT_EQ(fromLatin1.local, pageLocal);
            EXPECT_EQ(pagesEntryDifferences(fromLatin1.bytes, fromUtf16.bytes), QStringList());
        }
    }
}

} // namespace odp_patch_pages_test
