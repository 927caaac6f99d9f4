/*
 * Checks the handler that stands between a package and the document codecs, with fakes that count
 * their calls and let a test script the edit. Reading picks the codec that accepts the package and
 * keeps the document, and patching or converting needs one that has been read. A patch leaves its
 * result pending until saved makes it the current document, and removed media stays in a store of
 * retired entries. Two further tests cover ConvertingOdpCodec, which wraps an odp codec and adds
 * losses, and the last one the handler built from the installed codecs.
 */
#include "formats/codec/actor_failure.h"
#include "formats/actor/codec_handler.h"
#include "formats/convert/conversion_codec.h"
#include "formats/tests/fake_codec.h"
#include "model/document/document_root.h"
#include "model/media/media_item.h"
#include "model/style/appearance_props.h"
#include "model/style/color.h"
#include "model/style/fill.h"
#include "model/style/stroke_props.h"

#include <gtest/gtest.h>

namespace codec_handler_test {

using namespace pellavo::formats;
using namespace pellavo::formats::testing;
using namespace pellavo::model;
namespace real = pellavo::model::testing::real;

namespace {

// The fakes are shared with the handler, so that a test can set them up and read their counters
// after the handler has taken its codecs. The handler is built from the two fakes, so it has to be
// declared after them.
struct Handler {
    std::shared_ptr<FakeCodec> odp = std::make_shared<FakeCodec>(QStringLiteral("odp"), PackageKind::odf);
    std::shared_ptr<FakeCodec> pptx = std::make_shared<FakeCodec>(QStringLiteral("pptx"), PackageKind::opc);
    CodecHandler handler = make({odp, pptx});

    static CodecHandler make(const std::vector<std::shared_ptr<FakeCodec>>& fakes)
    {
        // CodecHandler owns its codecs through unique_ptr. Each fake is therefore wrapped in a
        // SharedCodec, which leaves the test its own hold on it.
        std::vector<std::unique_ptr<DocumentCodec>> codecs;
        for (const auto& fake : fakes)
            codecs.push_back(std::make_unique<SharedCodec>(fake));
        return CodecHandler(std::move(codecs));
    }
};

// Returns the failure itself, so that its code and detail can be compared. An exception of another
// type passes through, and a call that succeeds throws here; either way the test fails.
ActorFailure failureOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const ActorFailure& failure) {
        return failure;
    }
    throw std::runtime_error("the call did not fail");
}

// Names only a package entry as the source of the item, so its bytes have to be looked up by that
// name.
Ref<MediaItem> packagedMedia(const QString& id, const QString& entry)
{
    return makeRef<MediaItem>(id, MediaKind::image, QStringLiteral("image/png"), 0, QString(),
                              MediaSource{MediaSourceKind::package, entry});
}

FileSpecs withExtraPicture()
{
    FileSpecs files = pictureDeck();
    files.push_back({QStringLiteral("ppt/media/extra.png"), "extra picture"});
    return files;
}

} // namespace

TEST(CodecHandler, ReadsWithTheFirstCodecThatAcceptsThePackage)
{
    Handler h;
    CancelToken token;
    Package opc = openPackage(pictureDeck());
    Package odf = openPackage(odpDeck());
    // odp comes first in the list but is passed over, because it does not accept an OPC package;
    // its counter stays at 0.
    EXPECT_EQ(h.handler.read(opc, token).slides().size(), 1u);
    EXPECT_EQ(h.pptx->reads, 1);
    EXPECT_EQ(h.odp->reads, 0);
    (void)h.handler.read(odf, token);
    EXPECT_EQ(h.odp->reads, 1);

    CodecHandler pptxOnly = Handler::make({h.pptx});
    EXPECT_EQ(failureOf([&] { (void)pptxOnly.read(odf, token); }), ActorFailure(ActorErrorCode::unsupported));
    // A refused read leaves the handler without a document.
    EXPECT_FALSE(pptxOnly.document().has_value());
}

TEST(CodecHandler, RequestsOfTheWrongKindOrFormatAreUnsupportedAndPatchesNeedADocument)
{
    Handler h;
    CancelToken token;
    Package package = openPackage(pictureDeck());
    // Nothing has been read yet, so there is no document to patch.
    EXPECT_EQ(failureOf([&] { (void)h.handler.patch(package, CodecSaveRequest{}, token); }).code(),
              ActorErrorCode::notOpen);
    const CodecConvertRequest convert{QStringLiteral("odp"), {}, {}, std::nullopt};
    EXPECT_EQ(failureOf([&] { (void)h.handler.convert(package, convert, token); }).code(), ActorErrorCode::notOpen);
    // No document is open here either, yet the answer is unsupported and not notOpen: the kind of
    // the request is checked first.
    EXPECT_EQ(failureOf([&] { (void)h.handler.convert(package, CodecSaveRequest{}, token); }).code(),
              ActorErrorCode::unsupported);
    EXPECT_EQ(failureOf([&] { (void)h.handler.create(CodecSaveRequest{}, token); }).code(),
              ActorErrorCode::unsupported);
    // The request is of the right kind, but neither codec writes the format "doc".
    const CodecCreateRequest doc{QStringLiteral("doc"), shapeDeck(1), {}, std::nullopt};
    EXPECT_EQ(failureOf([&] { (void)h.handler.create(doc, token); }).code(), ActorErrorCode::unsupported);

    // Creating needs no document; the format picks the codec.
    const CodecCreateRequest odp{QStringLiteral("odp"), shapeDeck(2), {}, std::nullopt};
    EXPECT_EQ(h.handler.create(odp, token).entries.size(), pictureDeck().size());
    EXPECT_EQ(h.odp->generates, 1);
    EXPECT_EQ(h.pptx->generates, 0);
}

TEST(CodecHandler, ACancelledTokenStopsTheCodec)
{
    Handler h;
    CancelToken token;
    token.cancel();
    Package package = openPackage(pictureDeck());
    EXPECT_EQ(failureOf([&] { (void)h.handler.read(package, token); }).code(), ActorErrorCode::cancelled);
    const CodecCreateRequest create{QStringLiteral("pptx"), shapeDeck(1), {}, std::nullopt};
    EXPECT_EQ(failureOf([&] { (void)h.handler.create(create, token); }).code(), ActorErrorCode::cancelled);
    // The counter shows that no document was generated.
    EXPECT_EQ(h.pptx->generates, 0);
}

TEST(CodecHandler, AnEditThatCitesAMissingPartIsRefusedAndChangesNothing)
{
    Handler h;
    CancelToken token;
    Package package = openPackage(pictureDeck());
    (void)h.handler.read(package, token);
    // The slide's relationship rId1 still points to this picture, so the removal leaves it
    // dangling and the citation check turns the edit down.
    h.pptx->onPatch = [](PackageEdit& edit) { edit.remove(u"ppt/media/image1.png"); };
    const ActorFailure failure = failureOf([&] { (void)h.handler.patch(package, CodecSaveRequest{}, token); });
    EXPECT_EQ(failure.code(), ActorErrorCode::unsupported);
    EXPECT_EQ(failure.detail(), QStringLiteral("citações"));
    // The refused patch leaves no trace: there is no pending document, and the picture it wanted
    // to remove has not been retired.
    EXPECT_FALSE(h.handler.pending().has_value());
    EXPECT_EQ(h.handler.retired().size(), 0u);
}

TEST(CodecHandler, RemovedMediaStaysReadableThroughItsRetiredCopy)
{
    Handler h;
    CancelToken token;
    Package package = openPackage(withExtraPicture());
    (void)h.handler.read(package, token);
    // The slide goes together with its relationships. Those of the presentation are emptied as
    // well, or one of them would still point to the removed slide and the edit would be refused as
    // in the test above.
    h.pptx->onPatch = [](PackageEdit& edit) {
        edit.remove(u"ppt/media/extra.png");
        edit.remove(u"ppt/slides/_rels/slide1.xml.rels");
        edit.remove(u"ppt/slides/slide1.xml");
        edit.replace(u"ppt/_rels/presentation.xml.rels", rels(""));
    };
    const PackageEdit edit = h.handler.patch(package, CodecSaveRequest{}, token);
    EXPECT_TRUE(edit.removes(QStringLiteral("ppt/media/extra.png")));
    // Parts and relationships are not kept, media is.
    EXPECT_EQ(h.handler.retired().names(), QStringList{QStringLiteral("ppt/media/extra.png")});

    // A later save (after undo) finds the bytes though the new package lacks them.
    Package later = openPackage(pictureDeck());
    const MediaBytes media = CodecHandler::mediaBytes({}, &later, &h.handler.retired());
    EXPECT_EQ(media(*packagedMedia(QStringLiteral("m1"), QStringLiteral("ppt/media/extra.png"))),
              QByteArray("extra picture"));
    EXPECT_EQ(media(*packagedMedia(QStringLiteral("m2"), QStringLiteral("ppt/media/image1.png")))->left(4),
              QByteArray("\x89PNG"));
    EXPECT_FALSE(media(*packagedMedia(QStringLiteral("m3"), QStringLiteral("ppt/media/none.png"))).has_value());
    // Bytes the request brings win over the package's.
    const MediaBytes fresh =
        CodecHandler::mediaBytes({{QStringLiteral("m2"), QByteArray("new")}}, &later, &h.handler.retired());
    // The bytes a request brings are found by the id of the media item, here m2, and not by its
    // entry name.
    EXPECT_EQ(fresh(*packagedMedia(QStringLiteral("m2"), QStringLiteral("ppt/media/image1.png"))), QByteArray("new"));
}

TEST(CodecHandler, ThePatchBecomesTheDocumentOnlyOnceSaved)
{
    Handler h;
    CancelToken token;
    Package package = openPackage(pictureDeck());
    const Presentation read = h.handler.read(package, token);
    h.pptx->patchShapes = QByteArray("2");
    const Presentation next = shapeDeck(2);
    // The second shape is new, so it has no old side, and the slide s1 changes because it gains a
    // child. The results of EntityDiff::of are dereferenced, so both pairs have to differ.
    const PresentationDiff diff(
        {*EntityDiff::of(QStringLiteral("s1o1"), nullptr, next[QStringLiteral("s1o1")]),
         *EntityDiff::of(QStringLiteral("s1"), read[QStringLiteral("s1")], next[QStringLiteral("s1")])});
    (void)h.handler.patch(package, CodecSaveRequest{diff, {}, std::nullopt, std::nullopt}, token);
    ASSERT_TRUE(h.handler.pending().has_value());
    EXPECT_EQ(h.handler.pending()->presentation.slides()[0]->children().size(), 2);
    // The pending document has two shapes, but the current one is still the document as read. If
    // the save fails, the handler thus still has the state that matches the file.
    EXPECT_TRUE(h.handler.document()->presentation.sameAs(read));

    h.handler.saved();
    EXPECT_FALSE(h.handler.pending().has_value());
    EXPECT_EQ(h.handler.document()->presentation.slides()[0]->children().size(), 2);
    // The codec is told of the save too, once for each pending patch.
    EXPECT_EQ(h.pptx->saves, 1);
    h.handler.saved(); // nothing pending: nothing happens
    EXPECT_EQ(h.pptx->saves, 1);
}

TEST(CodecHandler, TheThumbnailIsReplacedOnlyWhenTheEditChangesSomethingAndTheEntryExists)
{
    const QString entry = QStringLiteral("docProps/thumbnail.jpeg");
    FileSpecs files = pictureDeck();
    files.push_back({entry, "old thumbnail"});
    const CodecSaveRequest request{{}, {}, QByteArray("new thumbnail"), entry};

    // Goes through all four combinations; only a real change together with an existing entry
    // replaces the thumbnail. An edit that would change nothing must not become a change through
    // its thumbnail, and a missing entry is not added.
    for (const bool changes : {false, true}) {
        for (const bool hasEntry : {false, true}) {
            // A new handler for each combination, since patchShapes and the pending document would
            // otherwise carry over to the next.
            Handler h;
            CancelToken token;
            Package package = openPackage(hasEntry ? files : pictureDeck());
            (void)h.handler.read(package, token);
            if (changes)
                h.pptx->patchShapes = QByteArray("1");
            const PackageEdit edit = h.handler.patch(package, request, token);
            const bool replaced = edit.replacement(entry).has_value();
            EXPECT_EQ(replaced, changes && hasEntry) << changes << hasEntry;
        }
    }
}

TEST(ConvertingOdpCodec, WritesDocumentsWithOdfDefaultsUnchanged)
{
    auto odp = std::make_shared<FakeCodec>(QStringLiteral("odp"), PackageKind::odf);
    ConvertingOdpCodec codec(std::make_unique<SharedCodec>(odp));
    EXPECT_EQ(codec.format(), QStringLiteral("odp"));
    const Presentation deck = shapeDeck(2);
    const CancelToken token;
    const CodecGenerated generated = codec.generate(deck, token, {}, std::nullopt);
    ASSERT_TRUE(odp->lastGenerated.has_value());
    // The wrapped codec received the same document that was handed in, so nothing was converted on
    // the way.
    EXPECT_TRUE(odp->lastGenerated->sameAs(deck));
    EXPECT_TRUE(generated.losses.empty());
}

TEST(ConvertingOdpCodec, AddsTheOdpLossesOfPptxStyledDocuments)
{
    auto odp = std::make_shared<FakeCodec>(QStringLiteral("odp"), PackageKind::odf);
    // A loss that the wrapped codec reports itself, to show that the added ones do not replace it.
    odp->generatedLosses = {CodecLoss{QStringLiteral("generator"), std::nullopt, std::nullopt}};
    ConvertingOdpCodec codec(std::make_unique<SharedCodec>(odp));

    StrokeProps stroke;
    stroke.fill = Ref<Fill>(ColorFill::make(FixedColor::make(0x112233)));
    stroke.width = 12700;
    // The alignment is what gets lost in odp; it is the strokeAlign loss expected below.
    stroke.alignment = StrokeAlign::inside;
    AppearanceProps look;
    look.stroke = makeRef<StrokeProps>(stroke);
    ObjectBase base = real::baseIn(QStringLiteral("s1"));
    base.appearance = makeRef<AppearanceProps>(look);
    // Serves only as a source of fields. The deck gets a root of its own with the same fields but
    // the OOXML defaults, which mark the document as styled for pptx.
    const auto plain = real::root({QStringLiteral("s1")}, {QStringLiteral("m1")});
    const Presentation deck = real::unchecked({
        real::shapeWith(QStringLiteral("lined"), base),
        real::slide(QStringLiteral("s1"), QStringLiteral("l1"), {QStringLiteral("lined")}),
        makeRef<DocumentRoot>(plain->slideSize(), plain->metadata(), plain->slideIds(), plain->masterIds(),
                              plain->defaults(), FormatDefaults::ooxml()),
        real::theme(QStringLiteral("t1")),
        real::master(QStringLiteral("m1"), QStringLiteral("t1"), {QStringLiteral("l1")}),
        real::layout(QStringLiteral("l1"), QStringLiteral("m1")),
    });
    const CancelToken token;
    const CodecGenerated generated = codec.generate(deck, token, {}, std::nullopt);
    // The wrapped codec's own loss comes first, then the one found in the document, with its slide
    // s1 and its object "lined".
    EXPECT_EQ(generated.losses,
              (std::vector<CodecLoss>{odp->generatedLosses[0],
                                      CodecLoss{QStringLiteral("strokeAlign"), QStringLiteral("s1"),
                                                QStringLiteral("lined")}}));
}

TEST(CodecHandler, TheProgramsHandlerUsesTheInstalledCodecsOdpFirst)
{
    auto odp = std::make_shared<FakeCodec>(QStringLiteral("odp"), PackageKind::odf);
    auto pptx = std::make_shared<FakeCodec>(QStringLiteral("pptx"), PackageKind::opc);
    // The installed list is shared by the whole program. It holds factories and not codecs, and
    // each one captures its fake, so that the handler can make codecs of its own.
    installDocumentCodecs({[odp] { return std::make_unique<SharedCodec>(odp); },
                           [pptx] { return std::make_unique<SharedCodec>(pptx); }});
    const auto handler = pellavoCodecHandler();
    // Empties the list again, so that the fakes do not reach other tests. The handler has built
    // its codecs by now and keeps them.
    installDocumentCodecs({});
    const auto& codecs = dynamic_cast<const CodecHandler&>(*handler).codecs();
    ASSERT_EQ(codecs.size(), 2u);
    // The odp codec does not stand in the handler bare but wrapped in the converting one; the pptx
    // codec follows it.
    EXPECT_NE(dynamic_cast<const ConvertingOdpCodec*>(codecs[0].get()), nullptr);
    EXPECT_EQ(codecs[1]->format(), QStringLiteral("pptx"));
}

} // namespace codec_handler_test
