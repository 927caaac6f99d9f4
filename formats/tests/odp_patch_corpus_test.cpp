// Real ODP decks saved in place after one edit of each kind: a deck the patch
// takes reads back with the edit in place and everything else as before, and
// every entry the patch report does not name keeps its stored bytes exactly.
// A refusal is a save the session writes anew; the refusals are counted and
// shown with their reasons.
#include "formats/actor/save_check.h"
#include "formats/odp/patch/odp_patcher.h"
#include "formats/odp/read/odp_reader.h"
#include "formats/package/package.h"
#include "formats/zip/zip_index.h"
#include "formats/tests/corpus_files.h"
#include "formats/tests/odf_list_reading.h"
#include "formats/tests/pptx_patch_fixture.h"
#include "model/document/document_root.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/objects/shape_object.h"
#include "model/resolve/resolved_body.h"
#include "model/resolve/resolved_object.h"
#include "model/resolve/resolver.h"
#include "model/text/bullet.h"
#include "model/text/text_body.h"
#include "model/text/text_edits.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <set>

namespace odp_patch_corpus_test {

using namespace pellavo;
using namespace pellavo::formats;
using formats::testing::committedPackage;
using formats::testing::diffOf;
using formats::testing::edited;
using formats::testing::openPackage;
using formats::testing::OdfListing;
using formats::testing::OdfListReading;

namespace {

using Edit = std::function<std::optional<model::Presentation>(const model::Presentation&)>;

// The first object of a slide with a frame of its own moves 1 cm right.
std::optional<model::Presentation> moveFirstObject(const model::Presentation& p)
{
    // Slides whose own objects carry no frame are passed over, so the edit may land on a later
    // slide. The first hit returns, which keeps the change to one object: a frame at x 720000 goes
    // to 1080000, its size unchanged.
    for (const auto& slide : p.slides())
        for (const auto& object : p.objectsOf(*slide))
            if (const auto& frame = object->base().frame)
                return edited(p, {object->withFrame(frame->copyWith({.x = frame->x() + 360000}))});
    // Nothing in the deck can be moved: checkOdpDeck then leaves before patching, and the deck is
    // not counted as edited.
    return std::nullopt;
}

// "Pellavo" typed at the end of the first text body of a shape on a slide.
std::optional<model::Presentation> typeIntoFirstBody(const model::Presentation& p)
{
    for (const auto& slide : p.slides())
        for (const auto& object : p.objectsUnder(*slide)) {
            // The kind has to be tested before the static_cast below, which checks nothing itself;
            // a shape may also have no text body at all.
            if (object->kind() != model::EntityKind::shapeObject || !object->text())
                continue;
            const auto& shape = static_cast<const model::ShapeObject&>(*object);
            const auto body = shape.text();
            const auto edits = model::BodyTextEdits::forBody(*body);
            // Start and end of the replaced range are both the body's length, so the call removes
            // nothing and only inserts. The style is asked for at that same position, so the new
            // run is given the properties found there.
            const qsizetype end = model::BodyTextEdits::length(*body->content);
            const auto props = edits.styleAt(*body->content, end, model::RunProps::empty());
            return edited(p, {shape.withText(model::TextBody::withContent(
                                 body, edits.replace(body->content, end, end, QStringLiteral("Pellavo"), props)))});
        }
    return std::nullopt;
}

// Takes the last id off the root's slide list and names the slide and everything under it as
// dropped. With slides a, b and c the root keeps a and b, and c goes together with its objects,
// members of groups included.
std::optional<model::Presentation> deleteLastSlide(const model::Presentation& p)
{
    const auto root = p.require<model::DocumentRoot>(model::Presentation::rootId());
    // A deck of one slide is left alone, so the edit never produces a deck without slides.
    if (root->slideIds().size() < 2)
        return std::nullopt;
    QStringList ids = root->slideIds();
    const QString last = ids.takeLast();
    std::set<QString> dropped{last};
    for (const auto& object : p.objectsUnder(*p.slide(last)))
        dropped.insert(object->id());
    return edited(p, {root->copyWith({.slideIds = ids})}, dropped);
}

// The name appears in the failure trace and in the printed totals. The edit returns nullopt when a
// deck offers nothing it can change, which is no failure for that deck.
struct EditCase {
    const char* name;
    Edit edit;
};

// Every edit starts from a freshly read deck, so the edits do not build on each other. The test
// wants each of them to apply to at least one corpus deck, so a new one needs a deck it can
// change.
const EditCase kOdpEdits[] = {
    {"move", moveFirstObject},
    {"text", typeIntoFirstBody},
    {"delete-slide", deleteLastSlide},
};

// Collects an entry's bytes as they lie in the archive. Content that was compressed anew can have
// the same check sum and still differ here, which is what the promise about unreported entries
// turns on.
QByteArray odpCorpusRaw(const ZipIndex& index, const ZipEntry& entry)
{
    QByteArray raw;
    index.streamRaw(entry, [&raw](QByteArrayView piece) { raw.append(piece); });
    return raw;
}

// Three outcomes: not applied, when the deck had nothing to edit; applied with a refusal, when no
// save was made and the faults stay empty; applied without one, when the deck was patched and the
// faults tell what went wrong.
struct DeckResult {
    bool applied = false;
    std::optional<QString> refusal; // "entity reason"
    QStringList faults;
};

// Reads the deck, edits the model, patches the package, then judges the result twice: entry by
// entry against the patch report, and as a model read back from the saved bytes. Faults are
// gathered rather than thrown, so one run shows all that were found in a deck.
DeckResult checkOdpDeck(const QByteArray& input, const EditCase& edit)
{
    DeckResult result;
    Package package = openPackage(input);
    const OdpDocument read = OdpReader::read(package);
    const std::optional<model::Presentation> current = edit.edit(read.presentation);
    result.applied = current.has_value();
    if (!current)
        return result;
    // The edits of this test bring in no media, so the callback that would supply picture bytes
    // can answer with nothing.
    OdpPatcher patcher(package, read.anchors, read.presentation, *current, diffOf(read.presentation, *current),
                       [](const model::MediaItem&) { return std::optional<QByteArray>(); });
    std::optional<PackageEdit> patch;
    try {
        // Only OdpPatchUnsupported counts as a refusal. Another exception leaves this function and
        // fails the test.
        patch = patcher.patch();
    } catch (const OdpPatchUnsupported& refused) {
        // The edited deck is asked first and the deck as read second, because an entity the edit
        // deleted, such as the last slide, is found only in the latter.
        const model::EntityRef entity = current->contains(refused.entityId()) ? (*current)[refused.entityId()]
                                                                              : read.presentation[refused.entityId()];
        // The text is the reason followed by the entity's kind in parentheses. Using the kind
        // instead of the id lets the same refusal in several decks fall under one key when the
        // test counts them; the id stands in only when no entity is found.
        result.refusal = refused.reason() + QStringLiteral(" (")
            + (entity ? model::entityKindName(entity->kind()) : refused.entityId()) + u')';
        return result;
    }
    const QByteArray savedBytes = committedPackage(*patch);
    Package saved = openPackage(savedBytes);

    const OdpPatchReport& report = patcher.report();
    for (const ZipEntry& entry : package.index().entries()) {
        const ZipEntry* kept = saved.index().find(entry.name);
        // Retired entries come first, since for them absence is the right outcome and the check
        // for missing entries below would report it.
        if (report.retired.count(entry.name)) {
            if (kept)
                result.faults.append(entry.name + QStringLiteral(" retired but still there"));
            continue;
        }
        // This stands before the test for written entries: an entry the patch rewrote must still
        // be in the saved package.
        if (!kept) {
            result.faults.append(entry.name + QStringLiteral(" missing"));
            continue;
        }
        // Entries reported as written may hold other bytes; whether their content is right is
        // judged by reading the deck again further down.
        if (report.written.count(entry.name))
            continue;
        // Method and check sum are compared first, so the stored bytes are fetched only when both
        // agree.
        if (kept->method != entry.method || kept->crc32 != entry.crc32
            || odpCorpusRaw(saved.index(), *kept) != odpCorpusRaw(package.index(), entry))
            result.faults.append(entry.name + QStringLiteral(" changed without being reported"));
    }

    const model::Presentation again = OdpReader::read(saved).presentation;
    result.faults.append(SaveCheck::compare(*current, again));
    const auto slides = current->slides();
    const auto slidesAgain = again.slides();
    // A differing count is noted and the check goes on over the slides both decks have: with 5
    // against 4, slides 1 to 4 are still compared.
    if (slides.size() != slidesAgain.size())
        result.faults.append(QStringLiteral("another number of slides"));
    // Frames of objects inside groups lie in their group's space, which a
    // read derives from the members: the slide's own objects are compared by
    // frame, every object by text.
    const auto near = [](const std::optional<model::EmuFrame>& a, const std::optional<model::EmuFrame>& b) {
        // Centimetres with six decimals hold a frame to within one EMU.
        return a.has_value() == b.has_value()
            && (!a
                || (std::abs(a->x() - b->x()) <= 1 && std::abs(a->y() - b->y()) <= 1
                    && std::abs(a->width() - b->width()) <= 1 && std::abs(a->height() - b->height()) <= 1));
    };
    for (size_t i = 0; i < std::min(slides.size(), slidesAgain.size()); ++i) {
        const QString page = QStringLiteral("slide ") + QString::number(i + 1);
        const auto top = current->objectsOf(*slides[i]);
        const auto topAgain = again.objectsOf(*slidesAgain[i]);
        // Objects are paired by position, so a changed order shows up as differing frames. A
        // missing frame matches only a missing frame; x values of 1000000 and 1000001 match,
        // 1000000 and 1000002 do not.
        for (size_t k = 0; k < std::min(top.size(), topAgain.size()); ++k)
            if (!near(top[k]->base().frame, topAgain[k]->base().frame))
                result.faults.append(page + QStringLiteral(", object ") + QString::number(k + 1)
                                     + QStringLiteral(" has another frame"));
        // Both sides are copied into vectors so that they can be counted and paired by index,
        // members of groups included.
        std::vector<model::Ref<model::SlideObject>> objects;
        std::vector<model::Ref<model::SlideObject>> objectsAgain;
        for (const auto& object : current->objectsUnder(*slides[i]))
            objects.push_back(object);
        for (const auto& object : again.objectsUnder(*slidesAgain[i]))
            objectsAgain.push_back(object);
        if (objects.size() != objectsAgain.size())
            result.faults.append(page + QStringLiteral(" has another number of objects"));
        for (size_t k = 0; k < std::min(objects.size(), objectsAgain.size()); ++k) {
            const auto text = objects[k]->text();
            const auto textAgain = objectsAgain[k]->text();
            // No text body and an empty one count as the same text here, since a null QString
            // equals an empty one.
            if ((text ? text->plainText() : QString()) != (textAgain ? textAgain->plainText() : QString()))
                result.faults.append(page + QStringLiteral(", object ") + QString::number(k + 1)
                                     + QStringLiteral(" has another text"));
        }
    }
    return result;
}

// --- A new paragraph typed after the last bullet of a body

// A body whose last paragraph shows a bullet, as this program resolves it.
struct BulletedBody {
    // Slide and object are positions rather than ids, because they are used again on the deck read
    // back after the save. They hold only as long as bulletedBodies and objectsOn walk the objects
    // in the same way.
    size_t slide = 0;
    size_t object = 0; // index among the slide's objects, groups' members included
    int level = 0;     // of its last paragraph
    QString bullet;    // the resolved bullet of its last paragraph, as text
    // Numbered through the deck, so each text occurs once among the typed ones and can serve to
    // find its paragraph element in the saved file.
    QString typed;     // the new paragraph's text
};

// Turns a bullet into text that can be compared and printed. An empty result means no bullet, and
// bulletedBodies relies on that to skip a body. Kinds other than character, number and none all
// become "other" and so compare equal to each other.
QString bulletText(const model::Bullet& bullet)
{
    if (const auto* character = bullet.find<model::CharBullet>())
        return QStringLiteral("char ") + character->character;
    if (const auto* number = bullet.find<model::NumberBullet>())
        return QStringLiteral("number ") + number->toString();
    return bullet.is<model::NoBullet>() ? QString() : QStringLiteral("other");
}

// A slide index past the end gives an empty list instead of an invalid access, which matters for
// the deck read back, where a slide might be missing.
std::vector<model::Ref<model::SlideObject>> objectsOn(const model::Presentation& p, size_t slide)
{
    std::vector<model::Ref<model::SlideObject>> out;
    const auto slides = p.slides();
    if (slide < slides.size())
        for (const auto& object : p.objectsUnder(*slides[slide]))
            out.push_back(object);
    return out;
}

std::vector<BulletedBody> bulletedBodies(const model::Presentation& p)
{
    std::vector<BulletedBody> out;
    model::Resolver resolver(p);
    const auto slides = p.slides();
    for (size_t s = 0; s < slides.size(); ++s) {
        size_t k = 0;
        for (const auto& object : p.objectsUnder(*slides[s])) {
            // Counted before any object is skipped, so the index matches the position in
            // objectsOn: a shape behind a picture gets index 1, although the picture is never
            // recorded.
            const size_t index = k++;
            if (object->kind() != model::EntityKind::shapeObject || !object->text()
                || object->text()->paragraphs().empty())
                continue;
            const model::Ref<model::ResolvedBody> body = resolver.resolveObject(object->id())->body;
            if (!body || body->paragraphs.empty())
                continue;
            const QString bullet = bulletText(body->paragraphs.back()->props->bullet);
            if (bullet.isEmpty())
                continue;
            // The level comes from the paragraph of the model, the bullet from the resolved one.
            // The number is taken before the element is added, so the first body gets "Pellavo 1".
            out.push_back({s, index, object->text()->paragraphs().back()->props->level, bullet,
                           QStringLiteral("Pellavo %1").arg(out.size() + 1)});
        }
    }
    return out;
}

// Zero bodies means that the deck was not saved at all. The count is set before the save, so a
// refused deck keeps its number of bodies.
struct TypedResult {
    int bodies = 0;
    QStringList faults;
};

// Every bulleted body of the deck gets a new paragraph typed after its last
// one; the deck is saved in place and read again, by this program and as
// another ODF reader would list the new paragraphs.
TypedResult typeAfterLastBullets(const QByteArray& input)
{
    TypedResult result;
    Package package = openPackage(input);
    const OdpDocument read = OdpReader::read(package);
    const model::Presentation& p = read.presentation;
    const std::vector<BulletedBody> bodies = bulletedBodies(p);
    result.bodies = int(bodies.size());
    if (bodies.empty())
        return result;
    std::vector<model::EntityRef> changes;
    for (const BulletedBody& body : bodies) {
        // Every change is built from the deck as read, not from the change before it. That works
        // because each recorded body belongs to an object of its own, and the changes are then
        // applied together.
        const auto object = objectsOn(p, body.slide)[body.object];
        const auto& shape = static_cast<const model::ShapeObject&>(*object);
        // An empty range at the end makes this an insertion, and the leading line break starts the
        // new paragraph: a body reading "One" becomes "One" and "Pellavo 1".
        const qsizetype end = model::BodyTextEdits::length(*shape.text()->content);
        changes.push_back(shape.withText(model::TextBody::replaceText(shape.text(), end, end, u'\n' + body.typed)));
    }
    const model::Presentation current = edited(p, changes);
    OdpPatcher patcher(package, read.anchors, p, current, diffOf(p, current),
                       [](const model::MediaItem&) { return std::optional<QByteArray>(); });
    QByteArray savedBytes;
    try {
        savedBytes = committedPackage(patcher.patch());
    } catch (const OdpPatchUnsupported& refused) {
        // Unlike in checkOdpDeck, a refusal is a fault here: typing after a bullet is expected to
        // be saved in place. All bodies share one save, so a single refusal ends the check of the
        // whole deck.
        result.faults.append(QStringLiteral("refused: ") + refused.entityId() + u' ' + refused.reason());
        return result;
    }
    Package saved = openPackage(savedBytes);
    const model::Presentation again = OdpReader::read(saved).presentation;
    model::Resolver resolver(again);
    const OdfListReading lists(saved);
    for (const BulletedBody& body : bodies) {
        const QString where = body.typed + QStringLiteral(" (slide %1, object %2): ").arg(body.slide + 1).arg(body.object + 1);
        const auto objects = objectsOn(again, body.slide);
        const model::Ref<model::TextBody> text = body.object < objects.size() ? objects[body.object]->text() : nullptr;
        // Two paragraphs are the least there can be, the old last one and the typed one; the code
        // below takes the second from the end without asking again.
        if (!text || text->paragraphs().size() < 2) {
            result.faults.append(where + QStringLiteral("the body is gone"));
            continue;
        }
        // This program: the paragraph's level and bullet are the ones before it.
        const auto& paragraphs = text->paragraphs();
        const model::Paragraph& typed = *paragraphs.back();
        const model::Paragraph& previous = *paragraphs[paragraphs.size() - 2];
        if (typed.text() != body.typed)
            result.faults.append(where + QStringLiteral("last paragraph reads \"") + typed.text() + u'"');
        // Both paragraphs are held against the level recorded before the save. Comparing them only
        // with each other would miss a save that shifted the two alike.
        if (typed.props->level != body.level || previous.props->level != body.level)
            result.faults.append(where + QStringLiteral("levels %1 and %2 after %3")
                                             .arg(previous.props->level)
                                             .arg(typed.props->level)
                                             .arg(body.level));
        // Without a resolved body both bullet texts stay empty, and since the recorded bullet is
        // never empty, that is reported as a fault.
        const model::Ref<model::ResolvedBody> resolved = resolver.resolveObject(objects[body.object]->id())->body;
        const QString bullet = resolved ? bulletText(resolved->paragraphs.back()->props->bullet) : QString();
        const QString bulletBefore =
            resolved && resolved->paragraphs.size() >= 2 ? bulletText(resolved->paragraphs[resolved->paragraphs.size() - 2]->props->bullet)
                                                         : QString();
        if (bullet != body.bullet || bulletBefore != body.bullet)
            result.faults.append(where + QStringLiteral("bullets \"%1\" and \"%2\" after \"%3\"")
                                             .arg(bulletBefore, bullet, body.bullet));
        // Another reader: the new paragraph is an item of the list of the
        // one before, as deep in it as the level and labelled as it is.
        const XElement* element = lists.paragraph(body.typed);
        const XElement* before = element ? OdfListReading::before(*element) : nullptr;
        if (!element || !before) {
            result.faults.append(where + QStringLiteral("no paragraph element, or none before it"));
            continue;
        }
        const OdfListing listing = lists.listing(*element);
        const OdfListing listingBefore = lists.listing(*before);
        // Levels count from 0 and list depth from 1, so level 0 expects depth 1 and level 2
        // expects depth 3. The item is asked for separately, as equal listings alone do not show
        // that the paragraphs are items.
        if (!(listing == listingBefore) || !listing.item || listing.depth != body.level + 1)
            result.faults.append(where + QString::fromStdString(listing.toString() + " after " + listingBefore.toString()));
        // The first test is needed because two paragraphs outside any list would otherwise agree
        // on having none.
        if (!OdfListReading::outermostList(*element)
            || OdfListReading::outermostList(*element) != OdfListReading::outermostList(*before))
            result.faults.append(where + QStringLiteral("not in the list of the paragraph before"));
    }
    return result;
}

} // namespace

TEST(OdpPatchCorpus, AParagraphTypedAfterTheLastBulletJoinsItsListAtItsLevel)
{
    const QStringList files = formats::testing::odpCorpusFiles();
    if (files.isEmpty())
        GTEST_SKIP() << "no corpus";
    int decks = 0;
    int bodies = 0;
    for (const QString& path : files) {
        SCOPED_TRACE(path.toStdString());
        QFile file(path);
        // A file that cannot be opened ends the whole test, while faults in a deck are only
        // expectations and let the remaining decks run.
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const TypedResult result = typeAfterLastBullets(file.readAll());
        decks += result.bodies > 0 ? 1 : 0;
        bodies += result.bodies;
        EXPECT_TRUE(result.faults.isEmpty()) << result.faults.join(QStringLiteral("\n")).toStdString();
    }
    std::printf("%d bulleted bodies in %d of %d decks\n", bodies, decks, int(files.size()));
    // Without this the test would pass having checked nothing if no bulleted body were found in
    // the corpus.
    EXPECT_GT(bodies, 0);
}

TEST(OdpPatchCorpus, PatchedDecksReadBackWithTheEditAndTouchNothingElse)
{
    const QStringList files = formats::testing::odpCorpusFiles();
    if (files.isEmpty())
        GTEST_SKIP() << "no corpus";
    for (const EditCase& edit : kOdpEdits) {
        int applied = 0;
        int patched = 0;
        // Keyed by the refusal's text, so the summary lists each reason once with its count, in
        // sorted order.
        std::map<QString, int> refusals;
        for (const QString& path : files) {
            SCOPED_TRACE(edit.name + std::string(" ") + path.toStdString());
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const DeckResult result = checkOdpDeck(file.readAll(), edit);
            // Edited decks are the patched and the refused ones together: of 10 decks with 8
            // edited and 3 refused, 5 are counted as patched.
            applied += result.applied ? 1 : 0;
            if (result.refusal)
                ++refusals[*result.refusal];
            else if (result.applied)
                ++patched;
            EXPECT_TRUE(result.faults.isEmpty()) << result.faults.join(QStringLiteral("\n")).toStdString();
        }
        std::printf("%s: %d decks edited, %d patched in place\n", edit.name, applied, patched);
        for (const auto& [reason, count] : refusals)
            std::printf("  refused %d times: %s\n", count, qPrintable(reason));
        // Refusals do not fail the test, they are only printed; an edit that found nothing to
        // change in any deck does.
        EXPECT_GT(applied, 0) << edit.name;
    }
}

} // namespace odp_patch_corpus_test
