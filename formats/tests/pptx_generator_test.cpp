/*
 * Generates PPTX packages from presentations built in memory, checks the entries, their order and
 * their XML, and reads many of them back. The deck helper makes a small linked document; tests
 * push further entities and then swap the slide for one that lists them. One PptxGenerator runs
 * for each call of generate, with media bytes taken from a map and missing ones reported as
 * losses. For round trips the entries are zipped in memory, opened as a package and given to
 * PptxReader. Expected part numbers and ids follow from the order of the document, so a change to
 * the deck helper moves many expectations.
 */
#include "formats/package/package.h"
#include "formats/actor/pptx_codec.h"
#include "formats/pptx/read/pptx_reader.h"
#include "formats/pptx/write/pptx_generator.h"
#include "formats/timing/pptx_timing_reader.h"
#include "formats/xml/xml_part.h"
#include "formats/zip/byte_sink.h"
#include "formats/zip/zip_writer.h"

#include "model/animation/animation_catalog.h"
#include "model/base/sha256.h"
#include "model/decks/reference_decks.h"
#include "model/media/media_item.h"
#include "model/chart/chart_model.h"
#include "model/objects/chart_object.h"
#include "model/objects/media_object.h"
#include "model/objects/preserved_object.h"
#include "model/transition/deck_transition.h"
#include "model/tests/real_deck.h"

#include "package_builder.h"

#include <gtest/gtest.h>

#include <tuple>

namespace pptx_generator_test {

using namespace pellavo::formats;
using namespace pellavo::model;
namespace real = pellavo::model::testing::real;

namespace {

const QByteArray kPng = QByteArray::fromHex("89504E470D0A1A0A0000000D49484452000000010000000108060000001F15C489");
const QByteArray kJpeg = QByteArray::fromHex("FFD8FFE000104A46494600010100000100010000FFDB");
// The head of an MPEG-4 file: an ftyp box of brand isom.
const QByteArray kMp4 = QByteArray::fromHex("0000001C6674797069736F6D0000020069736F6D69736F326D703431")
                        + QByteArray::fromHex("000000086D646174");

// Keeps the entities open to change while a test sets them up. presentation() builds from the list
// as it stands at that moment, so it is called after the last change.
struct Deck {
    std::vector<EntityRef> entities;
    Presentation presentation() const { return Presentation::fromEntities(entities); }
};

// masters: the layout count of each master, in master order; slides: the
// number of slides (all on the first layout).
Deck deck(const std::vector<int>& masters, int slides, bool notes = false)
{
    Deck d;
    QStringList masterIds;
    QStringList slideIds;
    // All slides use this layout, so a deck with slides needs at least one master with a layout;
    // otherwise the slides would name an empty layout id.
    QString firstLayout;
    for (size_t m = 0; m < masters.size(); ++m) {
        const QString masterId = QStringLiteral("m%1").arg(m + 1);
        const QString themeId = QStringLiteral("t%1").arg(m + 1);
        QStringList layouts;
        for (int l = 0; l < masters[m]; ++l) {
            // Ids count from one, so masters {2, 2} give the layouts l1_1, l1_2, l2_1 and l2_2
            // with the themes t1 and t2. Tests use these ids and s1, s2 and so on directly, so the
            // patterns must stay.
            const QString layoutId = QStringLiteral("l%1_%2").arg(m + 1).arg(l + 1);
            layouts.append(layoutId);
            d.entities.push_back(real::layout(layoutId, masterId));
            if (firstLayout.isEmpty())
                firstLayout = layoutId;
        }
        masterIds.append(masterId);
        d.entities.push_back(real::theme(themeId));
        // The layouts already in the list name this master before it is there. Entities refer to
        // each other by id, not by place in the list.
        d.entities.push_back(real::master(masterId, themeId, layouts));
    }
    for (int s = 0; s < slides; ++s) {
        const QString slideId = QStringLiteral("s%1").arg(s + 1);
        slideIds.append(slideId);
        // With notes asked for, the first slide alone gets them, however many slides there are.
        d.entities.push_back(real::slide(slideId, firstLayout, {}, {}, notes && s == 0 ? real::textWithKeys({1}) : nullptr));
    }
    d.entities.push_back(real::root(slideIds, masterIds));
    return d;
}

// Runs a fresh generator for each call, since a generator can be run once only. The media map is
// held by reference in the callback, which works because both the generator and its callback are
// gone when this function returns.
CodecGenerated generate(const Presentation& presentation, const std::map<QString, QByteArray>& media = {},
                        std::optional<QByteArray> thumbnail = std::nullopt)
{
    PptxGenerator generator(
        presentation,
        [&media](const MediaItem& item) -> std::optional<QByteArray> {
            // An id that is not in the map gives nullopt, which is how a test brings about media
            // without bytes. The explicit optional on the other branch is needed because nullopt
            // and a QByteArray have no common type.
            const auto found = media.find(item.id());
            return found == media.end() ? std::nullopt : std::optional<QByteArray>(found->second);
        },
        std::move(thumbnail));
    return generator.generate();
}

// Gives the first entry of that name, or nullptr. Callers keep the generated result in a local
// variable for as long as they use the pointer.
const NewEntry* entryNamed(const CodecGenerated& generated, const QString& name)
{
    for (const auto& entry : generated.entries)
        if (entry.name() == name)
            return entry.asNew();
    return nullptr;
}

// A part that is not there gives an empty text. A check that something is contained then fails,
// while a check that something is absent holds.
QString text(const CodecGenerated& generated, const QString& name)
{
    const NewEntry* entry = entryNamed(generated, name);
    return entry ? QString::fromUtf8(entry->bytes) : QString();
}

// Keeps the order of the entries, which several tests check by position.
QStringList names(const CodecGenerated& generated)
{
    QStringList out;
    for (const auto& entry : generated.entries)
        out.append(entry.name());
    return out;
}

QByteArray zipped(const CodecGenerated& generated)
{
    MemoryByteSink sink;
    ZipWriter::write(generated.entries, sink);
    return sink.takeBytes();
}

} // namespace

TEST(PptxGenerator, PresentationPartNumbersMastersLayoutsAndSlides)
{
    const auto generated = generate(deck({2}, 3).presentation());
    const QStringList entries = names(generated);
    // Stops the test here if there are too few entries, since the next lines index the first two.
    ASSERT_GE(entries.size(), 2);
    EXPECT_EQ(entries[0], QStringLiteral("[Content_Types].xml"));
    EXPECT_EQ(entries[1], QStringLiteral("_rels/.rels"));
    // These two are XML and are left to be compressed; the media tests expect the flag to be set.
    EXPECT_FALSE(generated.entries[0].asNew()->store);
    EXPECT_FALSE(generated.entries[1].asNew()->store);

    const QString presentation = text(generated, QStringLiteral("ppt/presentation.xml"));
    // Compares the whole opening tag, so the order of the namespace declarations is fixed as well.
    EXPECT_TRUE(presentation.startsWith(
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<p:presentation "
                       "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
                       "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
                       "xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\">")))
        << presentation.toStdString();
    // Master and layout ids come from one counter that starts at 2147483648, the lowest master id
    // the format allows. The master takes that number and its two layouts take 2147483649 and
    // 2147483650, as checked in the master part below.
    EXPECT_TRUE(presentation.contains(
        QStringLiteral("<p:sldMasterIdLst><p:sldMasterId id=\"2147483648\" r:id=\"rId1\"/></p:sldMasterIdLst>")));
    // Slide ids start at 256, the lowest the format allows. The relationship ids go on after the
    // masters: one master is rId1, so the three slides are rId2 to rId4.
    EXPECT_TRUE(presentation.contains(QStringLiteral("<p:sldIdLst><p:sldId id=\"256\" r:id=\"rId2\"/>"
                                                     "<p:sldId id=\"257\" r:id=\"rId3\"/>"
                                                     "<p:sldId id=\"258\" r:id=\"rId4\"/></p:sldIdLst>")));
    EXPECT_TRUE(presentation.contains(QStringLiteral("<p:sldSz cx=\"12192000\" cy=\"6858000\"/>"
                                                     "<p:notesSz cx=\"6858000\" cy=\"9144000\"/>")));
    EXPECT_FALSE(presentation.contains(QStringLiteral("firstSlideNum")));
    // This deck has no notes, so no notes master may be listed.
    EXPECT_FALSE(presentation.contains(QStringLiteral("notesMasterIdLst")));

    const QString master = text(generated, QStringLiteral("ppt/slideMasters/slideMaster1.xml"));
    EXPECT_TRUE(master.contains(QStringLiteral("<p:sldLayoutIdLst><p:sldLayoutId id=\"2147483649\" r:id=\"rId1\"/>"
                                               "<p:sldLayoutId id=\"2147483650\" r:id=\"rId2\"/></p:sldLayoutIdLst>")));
    // The master's relationships name its layouts first and its theme last, which makes the theme
    // rId3 after two layouts.
    const QString masterRels = text(generated, QStringLiteral("ppt/slideMasters/_rels/slideMaster1.xml.rels"));
    EXPECT_TRUE(masterRels.contains(QStringLiteral("Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/"
                                                   "officeDocument/2006/relationships/theme\" "
                                                   "Target=\"../theme/theme1.xml\"")));

    const QString rels = text(generated, QStringLiteral("ppt/_rels/presentation.xml.rels"));
    EXPECT_TRUE(rels.contains(QStringLiteral("Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/"
                                             "2006/relationships/slideMaster\" Target=\"slideMasters/slideMaster1.xml\"")));
    // With one master ahead of the slides, rId4 is the third slide.
    EXPECT_TRUE(rels.contains(QStringLiteral("Id=\"rId4\" Type=\"http://schemas.openxmlformats.org/officeDocument/"
                                             "2006/relationships/slide\" Target=\"slides/slide3.xml\"")));

    // Package order: theme, master, its layouts, slides, presentation, properties.
    QStringList expected{QStringLiteral("ppt/theme/theme1.xml"),
                         QStringLiteral("ppt/slideMasters/slideMaster1.xml"),
                         QStringLiteral("ppt/slideMasters/_rels/slideMaster1.xml.rels"),
                         QStringLiteral("ppt/slideLayouts/slideLayout1.xml"),
                         QStringLiteral("ppt/slideLayouts/_rels/slideLayout1.xml.rels"),
                         QStringLiteral("ppt/slideLayouts/slideLayout2.xml"),
                         QStringLiteral("ppt/slideLayouts/_rels/slideLayout2.xml.rels"),
                         QStringLiteral("ppt/slides/slide1.xml"),
                         QStringLiteral("ppt/slides/_rels/slide1.xml.rels"),
                         QStringLiteral("ppt/slides/slide2.xml"),
                         QStringLiteral("ppt/slides/_rels/slide2.xml.rels"),
                         QStringLiteral("ppt/slides/slide3.xml"),
                         QStringLiteral("ppt/slides/_rels/slide3.xml.rels"),
                         QStringLiteral("ppt/presentation.xml"),
                         QStringLiteral("ppt/_rels/presentation.xml.rels"),
                         QStringLiteral("docProps/core.xml"),
                         QStringLiteral("docProps/app.xml")};
    // The first two entries were checked above. Comparing the rest as a whole list also catches a
    // part too many.
    EXPECT_EQ(entries.mid(2), expected);
}

TEST(PptxGenerator, SecondMasterContinuesTheIdsAndNotesMasterTakesTheNextTheme)
{
    // Two masters with two layouts each, and notes on the one slide, which brings in the notes
    // master.
    auto d = deck({2, 2}, 1, true);
    const auto generated = generate(d.presentation());
    const QString presentation = text(generated, QStringLiteral("ppt/presentation.xml"));
    // The first master and its layouts use up 2147483648 to 2147483650, so the second master takes
    // 2147483651 and its layouts the two numbers after it.
    EXPECT_TRUE(presentation.contains(QStringLiteral("<p:sldMasterId id=\"2147483648\" r:id=\"rId1\"/>"
                                                     "<p:sldMasterId id=\"2147483651\" r:id=\"rId2\"/>")));
    // The two slide masters hold rId1 and rId2, and the notes master comes right after them.
    EXPECT_TRUE(presentation.contains(QStringLiteral("<p:notesMasterIdLst><p:notesMasterId r:id=\"rId3\"/>")));
    // Layout ids run on through the whole presentation, but relationship ids start again at rId1
    // in each part.
    EXPECT_TRUE(text(generated, QStringLiteral("ppt/slideMasters/slideMaster2.xml"))
                    .contains(QStringLiteral("<p:sldLayoutId id=\"2147483652\" r:id=\"rId1\"/>"
                                             "<p:sldLayoutId id=\"2147483653\" r:id=\"rId2\"/>")));
    EXPECT_TRUE(entryNamed(generated, QStringLiteral("ppt/theme/theme2.xml")));
    // The slide masters use theme1 and theme2, so the notes master gets a theme part of its own.
    EXPECT_TRUE(entryNamed(generated, QStringLiteral("ppt/theme/theme3.xml")));
    EXPECT_TRUE(entryNamed(generated, QStringLiteral("ppt/notesMasters/notesMaster1.xml")));
    EXPECT_TRUE(entryNamed(generated, QStringLiteral("ppt/notesSlides/notesSlide1.xml")));
    // The slide relates to its layout first and to its notes second; the
    // notes slide to the notes master and then to its slide.
    EXPECT_TRUE(text(generated, QStringLiteral("ppt/slides/_rels/slide1.xml.rels"))
                    .contains(QStringLiteral("Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/"
                                             "2006/relationships/notesSlide\" "
                                             "Target=\"../notesSlides/notesSlide1.xml\"")));
    const QString notesRels = text(generated, QStringLiteral("ppt/notesSlides/_rels/notesSlide1.xml.rels"));
    EXPECT_TRUE(notesRels.contains(QStringLiteral("Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/"
                                                  "2006/relationships/notesMaster\"")));
    EXPECT_TRUE(notesRels.contains(QStringLiteral("Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/"
                                                  "2006/relationships/slide\" Target=\"../slides/slide1.xml\"")));
}

TEST(PptxGenerator, MediaPartsAreNamedOncePerContentAndStored)
{
    auto d = deck({1}, 1);
    // Ids sort a < b < c < d < e.
    d.entities.push_back(real::media(QStringLiteral("a")));
    // This clip is used on the slide after the images c and d. Its place in the numbering below
    // shows that media ids set the order, not the order of use.
    d.entities.push_back(makeRef<MediaItem>(QStringLiteral("b"), MediaKind::video, QStringLiteral("video/mp4"), 36,
                                            QString(), MediaSource{MediaSourceKind::package, QStringLiteral("x.mp4")}));
    d.entities.push_back(real::media(QStringLiteral("c")));
    d.entities.push_back(real::media(QStringLiteral("d")));
    d.entities.push_back(makeRef<MediaItem>(QStringLiteral("e"), MediaKind::audio, QStringLiteral("audio/x-unknown"),
                                            4, QString(), MediaSource{MediaSourceKind::package, QStringLiteral("y")}));
    // Only media that objects use are written.
    d.entities.push_back(real::picture(QStringLiteral("p1"), QStringLiteral("s1"), QStringLiteral("a")));
    // The entities c and a come from the same helper and differ in their bytes, which the map
    // below supplies. The media d has the same bytes as a.
    d.entities.push_back(real::picture(QStringLiteral("p2"), QStringLiteral("s1"), QStringLiteral("c")));
    d.entities.push_back(real::picture(QStringLiteral("p3"), QStringLiteral("s1"), QStringLiteral("d")));
    d.entities.push_back(makeRef<MediaObject>(QStringLiteral("o2"), real::baseIn(QStringLiteral("s1")),
                                              QStringLiteral("b")));
    d.entities.push_back(makeRef<MediaObject>(QStringLiteral("o1"), real::baseIn(QStringLiteral("s1")),
                                              QStringLiteral("e")));
    // The deck helper made s1 without children. An object names its slide, but the slide must list
    // the object too, so the entry is replaced by a copy with the children. The cast holds because
    // the helper gives this id to a slide.
    for (auto& entity : d.entities)
        if (entity->id() == u"s1")
            entity = static_cast<const Slide&>(*entity).withChildren(
                {QStringLiteral("p1"), QStringLiteral("p2"), QStringLiteral("p3"), QStringLiteral("o2"),
                 QStringLiteral("o1")});

    const auto generated = generate(d.presentation(), {{QStringLiteral("a"), kPng},
                                                       {QStringLiteral("b"), kMp4},
                                                       {QStringLiteral("c"), kJpeg},
                                                       {QStringLiteral("d"), kPng},
                                                       {QStringLiteral("e"), QByteArray("????")}});
    const QStringList entries = names(generated);
    // One number runs through images and clips alike: a is image1, b is media2 and c is image3.
    // The media d repeats the bytes of a and shares its part, so it uses up no number. The parts
    // come straight after the two fixed entries, ahead of themes and slides.
    EXPECT_EQ(entries.mid(2, 3), (QStringList{QStringLiteral("ppt/media/image1.png"),
                                              QStringLiteral("ppt/media/media2.mp4"),
                                              QStringLiteral("ppt/media/image3.jpeg")}));
    // These formats are compressed already, so the entries are stored as they are.
    for (int i = 2; i < 5; ++i)
        EXPECT_TRUE(generated.entries[i].asNew()->store) << entries[i].toStdString();
    // Neither the repeated image nor the media with unknown bytes may show up under the next free
    // number.
    EXPECT_FALSE(entries.contains(QStringLiteral("ppt/media/image4.png")));
    EXPECT_FALSE(entries.contains(QStringLiteral("ppt/media/media4.bin")));

    const QString types = text(generated, QStringLiteral("[Content_Types].xml"));
    // The extensions are listed in the order they first turn up among the media parts: png, mp4,
    // jpeg.
    EXPECT_TRUE(types.contains(QStringLiteral("<Default Extension=\"png\" ContentType=\"image/png\"/>"
                                              "<Default Extension=\"mp4\" ContentType=\"video/mp4\"/>"
                                              "<Default Extension=\"jpeg\" ContentType=\"image/jpeg\"/>")))
        << types.toStdString();

    // The loss names the slide and the object that used the media, o1, and not the media id e.
    const CodecLoss unknown{QStringLiteral("media"), QStringLiteral("s1"), QStringLiteral("o1")};
    EXPECT_NE(std::find(generated.losses.begin(), generated.losses.end(), unknown), generated.losses.end());
}

TEST(PptxGenerator, MediaOfTheSameSizeButOtherContentGetsItsOwnPart)
{
    auto d = deck({1}, 1);
    QByteArray other = kPng;
    // Flipping bits of the last byte alone keeps the length and all the bytes before it, so a
    // comparison by size or by the head of the data would take the two images for one.
    other[other.size() - 1] = char(other.back() ^ 0x5A);
    d.entities.push_back(real::media(QStringLiteral("a")));
    d.entities.push_back(real::media(QStringLiteral("b")));
    d.entities.push_back(real::media(QStringLiteral("c")));
    d.entities.push_back(real::picture(QStringLiteral("p1"), QStringLiteral("s1"), QStringLiteral("a")));
    d.entities.push_back(real::picture(QStringLiteral("p2"), QStringLiteral("s1"), QStringLiteral("b")));
    d.entities.push_back(real::picture(QStringLiteral("p3"), QStringLiteral("s1"), QStringLiteral("c")));
    for (auto& entity : d.entities)
        if (entity->id() == u"s1")
            entity = static_cast<const Slide&>(*entity).withChildren(
                {QStringLiteral("p1"), QStringLiteral("p2"), QStringLiteral("p3")});

    // The first and third images are equal and the second differs. Three pictures therefore need
    // two parts: image1 for a and c, image2 for b.
    const auto generated = generate(d.presentation(), {{QStringLiteral("a"), kPng},
                                                       {QStringLiteral("b"), other},
                                                       {QStringLiteral("c"), kPng}});
    QStringList media;
    for (const auto& entry : generated.entries)
        if (entry.name().startsWith(u"ppt/media/"))
            media << entry.name();
    EXPECT_EQ(media, (QStringList{QStringLiteral("ppt/media/image1.png"), QStringLiteral("ppt/media/image2.png")}));
    const QString rels = text(generated, QStringLiteral("ppt/slides/_rels/slide1.xml.rels"));
    // The slide must point at both parts; writing them without a relationship would not be enough.
    EXPECT_TRUE(rels.contains(u"media/image1.png") && rels.contains(u"media/image2.png")) << rels.toStdString();
}

TEST(PptxGenerator, LossesComeInDeckOrder)
{
    auto d = deck({1}, 2);
    // The shape o1 takes its look from a style entity. No loss is expected for that.
    ObjectBase styled = real::baseIn(QStringLiteral("s1"));
    styled.styleId = QStringLiteral("st");
    d.entities.push_back(real::style(QStringLiteral("st")));
    d.entities.push_back(real::shapeWith(QStringLiteral("o1"), styled));
    d.entities.push_back(real::picture(QStringLiteral("o2"), QStringLiteral("s1"), QStringLiteral("img")));
    d.entities.push_back(real::media(QStringLiteral("img")));
    d.entities.push_back(makeRef<PreservedObject>(QStringLiteral("o3"), real::baseIn(QStringLiteral("s2")),
                                                  QStringLiteral("oleObject")));
    d.entities.push_back(real::shape(QStringLiteral("o4"), QStringLiteral("s2")));
    // Both slides are replaced once their objects exist. The first is built anew with two effects,
    // the second is a copy that gains children, a timeline and a transition and keeps the rest.
    for (auto& entity : d.entities) {
        if (entity->id() == u"s1")
            entity = real::slide(QStringLiteral("s1"), QStringLiteral("l1_1"), {QStringLiteral("o1"), QStringLiteral("o2")},
                                 {real::effect(QStringLiteral("e1"), QStringLiteral("o1")),
                                  real::effect(QStringLiteral("e2"), QStringLiteral("o2"))});
        if (entity->id() == u"s2")
            entity = static_cast<const Slide&>(*entity).copyWith(
                {.children = QStringList{QStringLiteral("o3"), QStringLiteral("o4")},
                 .timeline = makeRef<AnimationTimeline>(AnimationTimeline{
                     {real::effect(QStringLiteral("e3"), QStringLiteral("o4"), 5)}, {}}),
                 .transition = DeckTransition{QStringLiteral("file"), std::nullopt, 750, true, std::nullopt, {}}});
    }
    const auto generated = generate(d.presentation()); // no bytes for "img"
    // The normaliser's losses in deck order (among them the effect on the
    // picture left out), then the effects the timing writer could not aim:
    // o4 has no paragraph 5. The effect on o1 is written.
    const std::vector<CodecLoss> expected{
        {QStringLiteral("imageWithoutBytes"), QStringLiteral("s1"), QStringLiteral("o2")},
        {QStringLiteral("animation"), QStringLiteral("s1"), std::nullopt},
        {QStringLiteral("oleObject"), QStringLiteral("s2"), QStringLiteral("o3")},
        {QStringLiteral("transition"), QStringLiteral("s2"), std::nullopt},
        {QStringLiteral("animation"), QStringLiteral("s2"), std::nullopt},
    };
    // Used just for the message, so a failure shows the losses as text.
    QStringList written;
    for (const auto& loss : generated.losses)
        written.append(loss.toString());
    EXPECT_EQ(generated.losses, expected) << written.join(u' ').toStdString();
    // The styled shape is still written; the picture without bytes is not.
    const QString slide1 = text(generated, QStringLiteral("ppt/slides/slide1.xml"));
    EXPECT_EQ(slide1.count(QStringLiteral("<p:sp>")), 1);
    // Shapes have numeric ids in the file, and the effect aims at o1 by that number, 2, not by its
    // id in the model.
    EXPECT_EQ(slide1.count(QStringLiteral("<p:spTgt spid=\"2\"/>")), 2); // the fade's two behaviours
    // The one effect on this slide could not be written, so there must be no p:timing at all, not
    // an empty one.
    EXPECT_FALSE(text(generated, QStringLiteral("ppt/slides/slide2.xml")).contains(u"<p:timing>"));
    EXPECT_FALSE(slide1.contains(QStringLiteral("<p:pic>")));
}

// Clip playback and effects share the slide's one p:timing, and both read back.
TEST(PptxGenerator, EffectsAndClipPlaybackShareTheTiming)
{
    // The slide holds a clip that starts when the slide is entered and a shape with a fade after
    // the previous effect. Both need entries in the slide's timing.
    auto d = deck({1}, 1);
    d.entities.push_back(makeRef<MediaItem>(QStringLiteral("b"), MediaKind::video, QStringLiteral("video/mp4"), 36,
                                            QString(), MediaSource{MediaSourceKind::package, QStringLiteral("x.mp4")}));
    d.entities.push_back(makeRef<MediaObject>(QStringLiteral("v"), real::baseIn(QStringLiteral("s1")),
                                              QStringLiteral("b"), std::nullopt, MediaStart::onEnter, false, 1.0));
    d.entities.push_back(real::shape(QStringLiteral("o1"), QStringLiteral("s1")));
    Effect fade = real::effect(QStringLiteral("e1"), QStringLiteral("o1"));
    fade.trigger = EffectTrigger::afterPrevious;
    for (auto& entity : d.entities)
        if (entity->id() == u"s1")
            entity = real::slide(QStringLiteral("s1"), QStringLiteral("l1_1"), {QStringLiteral("v"), QStringLiteral("o1")},
                                 {fade});
    // Bytes are supplied for the clip, so nothing may be lost; without them the checks below would
    // have no clip to find.
    const auto generated = generate(d.presentation(), {{QStringLiteral("b"), kMp4}});
    EXPECT_TRUE(generated.losses.empty());
    const QString slide = text(generated, QStringLiteral("ppt/slides/slide1.xml"));
    EXPECT_EQ(slide.count(QStringLiteral("<p:timing>")), 1);
    // The fade must not open a second main sequence beside the one for the clip.
    EXPECT_EQ(slide.count(QStringLiteral("nodeType=\"mainSeq\"")), 1);

    Package package = pellavo::formats::testing::openPackage(zipped(generated));
    const PptxDocument read = PptxReader::read(package, [] { return false; });
    const auto slides = read.presentation.slides();
    ASSERT_EQ(slides.size(), 1u);
    const auto& effects = slides[0]->timeline()->effects;
    // The start of the clip must not come back as an effect of its own: it belongs to the media
    // object, which is checked below.
    ASSERT_EQ(effects.size(), 1u);
    EXPECT_EQ(effects[0].preset, u"fade");
    EXPECT_EQ(effects[0].trigger, EffectTrigger::afterPrevious);
    EXPECT_FALSE(pptxSlideTimingUnread(*slides[0]));
    int clips = 0;
    // The reader gives objects new ids, so the clip is found by its kind, which is also what makes
    // the cast hold.
    for (const auto& object : read.presentation.objectsUnder(*slides[0]))
        if (object->kind() == EntityKind::mediaObject) {
            ++clips;
            EXPECT_EQ(static_cast<const MediaObject&>(*object).start(), MediaStart::onEnter);
        }
    // Without this count the loop would pass with no clip found.
    EXPECT_EQ(clips, 1);
}

TEST(PptxGenerator, ChartsGetTheirPartAndWorkbookBeforeTheirSlide)
{
    auto d = deck({1}, 1);
    ChartModel model;
    model.categories = {QStringLiteral("a"), QStringLiteral("b")};
    ChartSeries series;
    series.name = QStringLiteral("Sales");
    series.values = {1.5, 2.0};
    model.series = {series};
    d.entities.push_back(makeRef<ChartObject>(QStringLiteral("c1"), real::baseIn(QStringLiteral("s1")),
                                              makeRef<ChartModel>(model)));
    // The second chart has an equal model on purpose. Media with equal bytes share one part, but
    // each chart must get its own part and its own workbook.
    d.entities.push_back(makeRef<ChartObject>(QStringLiteral("c2"), real::baseIn(QStringLiteral("s1")),
                                              makeRef<ChartModel>(model)));
    for (auto& entity : d.entities)
        if (entity->id() == u"s1")
            entity = static_cast<const Slide&>(*entity).withChildren({QStringLiteral("c1"), QStringLiteral("c2")});
    const auto generated = generate(d.presentation());
    const QStringList entries = names(generated);
    // indexOf gives -1 if the slide is missing, and the assertion below then stops the test before
    // the position is used.
    const qsizetype slide = entries.indexOf(QStringLiteral("ppt/slides/slide1.xml"));
    const QStringList expected{QStringLiteral("ppt/embeddings/Microsoft_Excel_Worksheet1.xlsx"),
                               QStringLiteral("ppt/charts/chart1.xml"),
                               QStringLiteral("ppt/charts/_rels/chart1.xml.rels"),
                               QStringLiteral("ppt/embeddings/Microsoft_Excel_Worksheet2.xlsx"),
                               QStringLiteral("ppt/charts/chart2.xml"),
                               QStringLiteral("ppt/charts/_rels/chart2.xml.rels")};
    ASSERT_GE(slide, expected.size());
    // Takes the six entries just ahead of the slide: for each chart its workbook, its part and its
    // relationships, with nothing between them and the slide.
    EXPECT_EQ(entries.mid(slide - expected.size(), expected.size()), expected);
    // The workbook is left to be compressed, unlike the media parts.
    EXPECT_FALSE(entryNamed(generated, expected[0])->store);
    EXPECT_TRUE(text(generated, QStringLiteral("ppt/charts/_rels/chart1.xml.rels"))
                    .contains(QStringLiteral("Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/"
                                             "2006/relationships/package\" "
                                             "Target=\"../embeddings/Microsoft_Excel_Worksheet1.xlsx\"")));
    const QString slideRels = text(generated, QStringLiteral("ppt/slides/_rels/slide1.xml.rels"));
    EXPECT_TRUE(slideRels.contains(QStringLiteral("Target=\"../charts/chart1.xml\"")));
    EXPECT_TRUE(slideRels.contains(QStringLiteral("Target=\"../charts/chart2.xml\"")));
    const QString types = text(generated, QStringLiteral("[Content_Types].xml"));
    // The workbooks are typed by their extension. A chart is an .xml file like many other parts,
    // so it needs an entry under its own name.
    EXPECT_TRUE(types.contains(QStringLiteral("<Default Extension=\"xlsx\" ContentType=\"application/"
                                              "vnd.openxmlformats-officedocument.spreadsheetml.sheet\"/>")));
    EXPECT_TRUE(types.contains(QStringLiteral("<Override PartName=\"/ppt/charts/chart2.xml\" ContentType=\"application/"
                                              "vnd.openxmlformats-officedocument.drawingml.chart+xml\"/>")));

    Package package = pellavo::formats::testing::openPackage(zipped(generated));
    const PptxDocument read = PptxReader::read(package, [] { return false; });
    const auto objects = read.presentation.objectsOf(*read.presentation.slides().front());
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[0]->kind(), EntityKind::chartObject);
    // Checks the second chart, so a reader that mixed up the numbered parts would be noticed by
    // kind or content. The comparison covers the categories, the series name and the values 1.5
    // and 2.0.
    EXPECT_EQ(*static_cast<const ChartObject&>(*objects[1]).model(), model);
}

TEST(PptxGenerator, ThumbnailOfPngOrJpegOnly)
{
    const auto presentation = deck({1}, 1).presentation();
    // The length is given because the data has zero bytes in it; without it the text would end at
    // the first of them.
    const auto withGif = generate(presentation, {}, QByteArray("GIF89a\x01\x00\x01\x00", 10));
    // An image of another format is passed over and the package is written without it. The root
    // relationships then stop at rId3, and a thumbnail would have been rId4.
    EXPECT_FALSE(text(withGif, QStringLiteral("_rels/.rels")).contains(QStringLiteral("rId4")));
    EXPECT_TRUE(text(withGif, QStringLiteral("_rels/.rels")).contains(QStringLiteral("rId3")));

    const auto withPng = generate(presentation, {}, kPng);
    // The generator gets bytes and no type, so the extension follows from the data. The thumbnail
    // is the last entry, after the properties.
    EXPECT_EQ(names(withPng).last(), QStringLiteral("docProps/thumbnail.png"));
    EXPECT_TRUE(withPng.entries.back().asNew()->store);
    EXPECT_TRUE(text(withPng, QStringLiteral("_rels/.rels"))
                    .contains(QStringLiteral("Id=\"rId4\" Type=\"http://schemas.openxmlformats.org/package/2006/"
                                             "relationships/metadata/thumbnail\" Target=\"docProps/thumbnail.png\"")));
}

TEST(PptxGenerator, SameDocumentSameBytes)
{
    const auto presentation = deck({2, 1}, 4, true).presentation();
    // Two separate generators run over one presentation, and the zipped bytes are compared,
    // headers included. A time of day, a random id or a container without a fixed order could
    // break this, so none may reach the output.
    EXPECT_EQ(zipped(generate(presentation)), zipped(generate(presentation)));
}

TEST(PptxGenerator, EveryPartHasItsContentTypeAndParses)
{
    // Two layouts, two slides, notes and a thumbnail bring many kinds of part into one package.
    const auto generated = generate(deck({2}, 2, true).presentation(), {}, kPng);
    const QString types = text(generated, QStringLiteral("[Content_Types].xml"));
    for (const auto& entry : generated.entries) {
        const QString name = entry.name();
        // Content type names start with a slash, and the closing quote makes the whole name match.
        // The content type list does not describe itself, and .rels and image parts are typed by
        // extension, so they are not looked up here.
        if (name.endsWith(u".xml") && name != u"[Content_Types].xml") {
            EXPECT_TRUE(types.contains(QStringLiteral("PartName=\"/") + name + u'"')) << name.toStdString();
        }
        if (name.endsWith(u".xml") || name.endsWith(u".rels")) {
            // Relationship parts are parsed too, since a broken one would cut off the parts it
            // leads to.
            EXPECT_NO_THROW((void)XmlPart::parse(name, entry.asNew()->bytes)) << name.toStdString();
        }
    }
}

TEST(PptxGenerator, ReadsBackThroughTheReader)
{
    auto d = deck({2}, 3, true);
    const auto generated = generate(d.presentation());
    Package package = pellavo::formats::testing::openPackage(zipped(generated));
    const PptxDocument read = PptxReader::read(package, [] { return false; });
    // These are assertions because front() on an empty list below would be undefined.
    ASSERT_EQ(read.presentation.slides().size(), 3u);
    ASSERT_EQ(read.presentation.masters().size(), 1u);
    EXPECT_EQ(read.presentation.layoutsOf(*read.presentation.masters().front()).size(), 2u);
    // The deck helper puts the notes on the first slide, so they are looked for there.
    EXPECT_TRUE(read.presentation.slides().front()->notes());
}

// Documents made in the program rather than read from PPTX: a new blank
// presentation and the synthetic text and animation decks.
TEST(PptxGenerator, DecksMadeInTheProgramReadBackWithTheirText)
{
    ReferenceDeck text(QStringLiteral("tx"));
    ReferenceDeck animated(QStringLiteral("an"));
    const std::vector<Presentation> decks{blankPresentation(), textDeck(text), animationDeck(animated)};
    for (const Presentation& presentation : decks) {
        const auto generated = generate(presentation);
        // Parsing each part before the reader runs names the broken part in a failure, which the
        // reader's own error might not.
        for (const auto& entry : generated.entries)
            if (entry.name().endsWith(u".xml") || entry.name().endsWith(u".rels")) {
                EXPECT_NO_THROW((void)XmlPart::parse(entry.name(), entry.asNew()->bytes)) << entry.name().toStdString();
            }
        Package package = pellavo::formats::testing::openPackage(zipped(generated));
        const PptxDocument read = PptxReader::read(package, [] { return false; });
        const auto before = presentation.slides();
        const auto after = read.presentation.slides();
        // The slides are paired by position below, so the counts must agree before after is
        // indexed.
        ASSERT_EQ(after.size(), before.size());
        for (size_t s = 0; s < before.size(); ++s) {
            QStringList beforeTexts;
            QStringList afterTexts;
            // Objects without text are skipped on both sides. Each paragraph is an item of its
            // own, so two paragraphs run together would show as a difference even if no letter
            // were lost.
            for (const auto& object : presentation.objectsUnder(*before[s]))
                if (object->text())
                    for (const auto& paragraph : object->text()->paragraphs())
                        beforeTexts.append(paragraph->text());
            for (const auto& object : read.presentation.objectsUnder(*after[s]))
                if (object->text())
                    for (const auto& paragraph : object->text()->paragraphs())
                        afterTexts.append(paragraph->text());
            EXPECT_EQ(afterTexts, beforeTexts) << "slide " << s + 1;
        }
    }
}

TEST(PptxGenerator, RunsOnce)
{
    // An empty media callback will do here, because this deck has no media to ask bytes for.
    PptxGenerator generator(deck({1}, 1).presentation(), {}, std::nullopt);
    (void)generator.generate();
    // The second call has to fail loudly. To write the same presentation again, make a new
    // generator, as the generate helper does.
    EXPECT_THROW((void)generator.generate(), std::logic_error);
}

} // namespace pptx_generator_test

namespace pptx_generator_test {

// The timelines of a deck made in the program come back from the file with
// their timing, targets and what they play. An effect that carries its own
// behaviours beside a preset may come back as the recipe alone (spin) or as
// a file effect with the behaviours (a line moved by offsets reads back as
// a move between position formulas), so behaviours are compared by kind and
// time span.
TEST(PptxGenerator, AnimationsReadBackAsTheyWere)
{
    ReferenceDeck animated(QStringLiteral("an"));
    const Presentation presentation = animationDeck(animated);
    const auto generated = generate(presentation);
    // Each loss is a failure, but the test goes on, so the comparison below can show what the loss
    // changed.
    for (const auto& loss : generated.losses)
        ADD_FAILURE() << loss.toString().toStdString();
    Package package = pellavo::formats::testing::openPackage(zipped(generated));
    const PptxDocument read = PptxReader::read(package, [] { return false; });
    const auto before = presentation.slides();
    const auto after = read.presentation.slides();
    ASSERT_EQ(after.size(), before.size());
    int compared = 0;
    for (size_t s = 0; s < before.size(); ++s) {
        // Objects come back in the same order under new ids.
        std::map<QString, QString> newIds;
        QStringList objectsBefore;
        QStringList objectsAfter;
        for (const auto& object : presentation.objectsUnder(*before[s]))
            objectsBefore.append(object->id());
        for (const auto& object : read.presentation.objectsUnder(*after[s]))
            objectsAfter.append(object->id());
        // The pairing of ids below goes by position, so the lists must have the same length.
        ASSERT_EQ(objectsAfter.size(), objectsBefore.size());
        for (qsizetype o = 0; o < objectsBefore.size(); ++o)
            newIds[objectsBefore[o]] = objectsAfter[o];
        const auto& effectsBefore = before[s]->timeline()->effects;
        const auto& effectsAfter = after[s]->timeline()->effects;
        ASSERT_EQ(effectsAfter.size(), effectsBefore.size()) << "slide " << s + 1;
        const auto& catalog = AnimationCatalog::standard();
        // Reduces an effect to the kind, start and length of its behaviours after the catalogue
        // has resolved them. An effect read back as a bare preset can then be compared with one
        // that carried its behaviours itself.
        const auto spans = [&catalog](const Effect& effect) {
            std::vector<std::tuple<BehaviorKind, int, int>> out;
            for (const Behavior& b : catalog.resolvedBehaviors(effect))
                out.emplace_back(b.kind, b.offsetMs, b.durationMs);
            return out;
        };
        for (size_t e = 0; e < effectsBefore.size(); ++e) {
            const Effect& was = effectsBefore[e];
            const Effect& is = effectsAfter[e];
            SCOPED_TRACE(was.toString().toStdString());
            // The old object id is translated to the new one, and the target is otherwise left at
            // its defaults. An object that is not in the map gives an empty id, which does not
            // pass for a real one.
            EXPECT_EQ(is.target, (EffectTarget{newIds[was.target.objectId]}));
            EXPECT_EQ(is.effectiveClass(), was.effectiveClass());
            EXPECT_EQ(is.trigger, was.trigger);
            EXPECT_EQ(is.delayMs, was.delayMs);
            EXPECT_EQ(is.durationMs, was.durationMs);
            EXPECT_EQ(is.repeat, was.repeat);
            EXPECT_EQ(spans(is), spans(was));
            // A fade is held to more than the others: it must come back as the same preset with
            // the same behaviours of its own, not just with equal spans.
            if (was.preset == u"fade") {
                EXPECT_EQ(is.preset, was.preset);
                EXPECT_EQ(is.behaviors, was.behaviors);
            }
            ++compared;
        }
    }
    // Guards against a deck without effects, for which the loops above would pass with nothing
    // compared.
    EXPECT_GT(compared, 0);
}

} // namespace pptx_generator_test
