/*
 * Checks how an OLE object frame on a slide is traced to its preview picture: from the object's
 * spid, through the slide's drawing relationship, to a shape in the VML text, and from that
 * shape's relationship id to a picture entry in the package. The first tests feed literal text to
 * the VML index and the attribute and spid lookups. The later ones build a package in memory with
 * LegacyDeck and run the whole path through preview. The PptxVmlDrawings object given to preview
 * keeps its state between calls, so several tests inspect or prefill it to see whether a drawing
 * was read.
 */
#include "formats/pptx/pptx_legacy_preview.h"

#include "formats/package/package.h"
#include "formats/pptx/pptx_xml.h"
#include "formats/tests/package_builder.h"
#include "formats/tests/xml_test_support.h"

#include <gtest/gtest.h>

namespace pptx_legacy_preview_test {

using namespace pellavo::formats;
using namespace pellavo::formats::testing;

namespace {

const char* const kVmlRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/vmlDrawing";
// Both the zip entry name and the key in the drawing cache. The slide's target
// ../drawings/vmlDrawing1.vml, taken from ppt/slides, resolves to this name.
const QString kVmlPart = QStringLiteral("ppt/drawings/vmlDrawing1.vml");

// Builds a new index for each call, so no case sees another's shapes. The text goes in raw, with
// undeclared prefixes and unclosed tags, so the index can't depend on well-formed XML.
std::optional<QString> imageRelId(const char* vml, const char* shapeId)
{
    return PptxVmlIndex(QString::fromUtf8(vml)).imageRelId(QString::fromLatin1(shapeId));
}

// The first element of a snippet parsed as a part of its own.
struct Snippet {
    explicit Snippet(const QString& xml) : part(parseText(xml)) {}
    // Dereferences without a check, so the snippet must parse to a document with a root element.
    [[nodiscard]] const XElement& root() const { return *part.root(); }
    XmlPart part;
};

// The spid is that of the first shape in LegacyDeck, the one with an internal picture. It occurs
// once here, which lets oleFrameWithSpid swap it by plain text replacement.
const QString kOleFrame = QStringLiteral(
    "<p:graphicFrame xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\" "
    "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\">"
    "<a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/presentationml/2006/ole\">"
    "<p:oleObj spid=\"_x0000_s1025\" name=\"Sheet\"/></a:graphicData></a:graphic></p:graphicFrame>");

// A deck whose slide has a legacy drawing (rId2) holding two shapes; the VML
// part's own relationships name an internal picture, an external one, and a
// target that does not exist.
struct LegacyDeck {
    // Each shape leads to a different outcome: s1025 to the picture in the package, s1026 to the
    // external one, s1027 to rId9, which the drawing's relationships don't define, and s1028 to
    // rId3, whose target climbs three levels from ppt/drawings and so leaves the package.
    QByteArray vml = "<xml xmlns:v=\"urn:schemas-microsoft-com:vml\" "
                     "xmlns:o=\"urn:schemas-microsoft-com:office:office\">"
                     "<v:shape id=\"_x0000_s1025\" o:spid=\"_x0000_s1025\"><v:imagedata o:relid=\"rId1\"/></v:shape>"
                     "<v:shape id=\"_x0000_s1026\"><v:imagedata o:relid=\"rId2\"/></v:shape>"
                     "<v:shape id=\"_x0000_s1027\"><v:imagedata o:relid=\"rId9\"/></v:shape>"
                     "<v:shape id=\"_x0000_s1028\"><v:imagedata o:relid=\"rId3\"/></v:shape>"
                     "</xml>";
    FileSpecs files;
    // Empty until open() runs or a test emplaces a package of its own. slideRelationships()
    // dereferences it unchecked, so it must be filled first.
    std::optional<Package> package;

    LegacyDeck()
    {
        files = pictureDeck();
        files.push_back({QStringLiteral("ppt/slides/_rels/slide1.xml.rels"),
                         rels(rel("rId1", kImageRel, "../media/image1.png")
                              + rel("rId2", kVmlRel, "../drawings/vmlDrawing1.vml"))});
        // The position counts entries in pictureDeck's list; the replacement was appended, so it
        // shifts nothing. If that list changes order, another part is dropped here and two entries
        // named slide1.xml.rels remain.
        files.erase(files.begin() + 5); // the slide's original relationships
        files.push_back({QStringLiteral("ppt/drawings/_rels/vmlDrawing1.vml.rels"),
                         rels(rel("rId1", kImageRel, "../media/image2.png")
                              + rel("rId2", kImageRel, "http://example.com/p.png", true)
                              + rel("rId3", kImageRel, "../../../outside.png"))});
        // The explicit length of 22 is 8 signature bytes plus 14 of text, and must change with the
        // literal.
        files.push_back(
            {QStringLiteral("ppt/media/image2.png"), QByteArray("\x89PNG\r\n\x1a\n other picture", 22), false});
    }
    // Call at most once, since each call appends the drawing again. Tests that supply their own
    // drawing entry use zipOf instead, so that the part is not in the archive twice.
    void open()
    {
        files.push_back({kVmlPart, vml});
        package.emplace(openPackage(files));
    }
    // Gathers the slide's relationships by id, the form preview takes them in. Tests can alter a
    // copy without touching the package.
    [[nodiscard]] OrderedTextMap<OpcRelationship> slideRelationships() const
    {
        OrderedTextMap<OpcRelationship> map;
        for (const auto& r : package->opc()->relationships(QStringLiteral("ppt/slides/slide1.xml")))
            map.put(r.id, r);
        return map;
    }
};

// The deck's files and one more entry made by hand.
QByteArray zipOf(const FileSpecs& files, FixtureEntry extra)
{
    // The deck's own files are stored uncompressed, while the extra entry is added as the caller
    // made it, so a test can set its checksum or sizes by hand.
    ZipFixture zip;
    for (const FileSpec& f : files)
        zip.entries.push_back(FixtureEntry::stored(f.name.toUtf8(), f.bytes));
    zip.entries.push_back(std::move(extra));
    return zip.build();
}

QString oleFrameWithSpid(const char* spid)
{
    QString frame = kOleFrame;
    frame.replace(QStringLiteral("_x0000_s1025"), QString::fromLatin1(spid));
    return frame;
}

} // namespace

TEST(PptxLegacyPreview, FindsTheImageOfTheShapeWithTheId)
{
    struct Case {
        const char* name;
        const char* vml;
        const char* id;
        std::optional<QString> expected;
    };
    // Matching takes the whole id, so s7 does not find s70, and o:relid wins over r:id even when
    // it comes second in the tag. A shape with the right id but no usable image does not end the
    // search: a later shape of that id can still answer.
    const Case cases[] = {
        {"o:spid and o:relid",
         R"(<v:shape id="_x1" o:spid="s7" type="#t"><v:imagedata o:relid="rId4" o:title=""/></v:shape>)", "s7",
         QStringLiteral("rId4")},
        {"only r:id", R"(<v:shape o:spid="s7"><v:imagedata r:id="rId5"/></v:shape>)", "s7", QStringLiteral("rId5")},
        {"o:relid before r:id", R"(<v:shape id="s7"><v:imagedata r:id="rIdR" o:relid="rIdO"/></v:shape>)", "s7",
         QStringLiteral("rIdO")},
        {"single-quoted id and relid", "<v:shape id='s7'>\n<v:imagedata o:relid='rId6'/></v:shape>", "s7",
         QStringLiteral("rId6")},
        {"shape type with the same id skipped",
         R"(<v:shapetype id="s7"><v:imagedata o:relid="rIdType"/></v:shapetype>)"
         R"(<v:shape id="s7"><v:imagedata o:relid="rIdShape"/></v:shape>)",
         "s7", QStringLiteral("rIdShape")},
        {"image after the shape's close goes on to a later shape",
         R"(<v:shape id="s7"><v:fill/></v:shape><v:imagedata o:relid="rIdStray"/>)"
         R"(<v:shape id="s7"><v:imagedata o:relid="rIdLater"/></v:shape>)",
         "s7", QStringLiteral("rIdLater")},
        {"shape without image, then one with",
         R"(<v:shape id="s7"></v:shape><v:shape id="s7"><v:imagedata o:relid="rId8"/></v:shape>)",
         "s7", QStringLiteral("rId8")},
        {"empty relid goes on",
         R"(<v:shape id="s7"><v:imagedata o:relid=""/></v:shape><v:shape id="s7"><v:imagedata r:id="rId9"/></v:shape>)",
         "s7", QStringLiteral("rId9")},
        {"a longer id does not match", R"(<v:shape id="s70"><v:imagedata o:relid="rId1"/></v:shape>)", "s7",
         std::nullopt},
        {"attribute after a line break is not found", "<v:shape id=\"s7\"><v:imagedata\no:relid=\"rId1\"/></v:shape>",
         "s7", std::nullopt},
        {"unterminated start tag", R"(<v:shape id="s7")", "s7", std::nullopt},
        {"no shape", R"(<v:rect id="s7"><v:imagedata o:relid="rId1"/></v:rect>)", "s7", std::nullopt},
        // An empty-element shape has no image; the next image is another shape's.
        {"empty-element shape", R"(<v:shape id="s7"/><v:shape id="s8"><v:imagedata o:relid="rIdOther"/></v:shape>)",
         "s7", std::nullopt},
        {"image of an unclosed last shape", R"(<v:shape o:spid="s7"><v:imagedata o:relid="rId2")", "s7",
         QStringLiteral("rId2")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(imageRelId(c.vml, c.id), c.expected) << c.name;
}

TEST(PptxLegacyPreview, IndexAnswersForEveryShapeFromOnePass)
{
    // Shapes in one drawing, looked up in any order: each id gives its own
    // shape's image, the first shape of an id wins, ids without an image are
    // not kept, and an empty-element shape has none.
    const QString vml = QStringLiteral(
        "<v:shape id=\"b\" o:spid=\"b2\"><v:imagedata o:relid=\"rB\"/></v:shape>"
        "<v:shape id=\"a\"><v:imagedata r:id=\"rA\"/></v:shape>"
        "<v:shape id=\"b\"><v:imagedata o:relid=\"rLater\"/></v:shape>"
        "<v:shape id=\"c\"><v:fill/></v:shape>"
        "<v:shape id=\"d\"/>"
        "<v:shape id='e'><v:imagedata o:relid='rE'/></v:shape>"
        // Without closes both shapes reach the same image.
        "<v:shape id=\"f\"><v:shape id=\"g\"><v:imagedata o:relid=\"rFG\"/>");
    const PptxVmlIndex index(vml);
    // For b the first shape gives rB, and the rLater of the third shape is ignored. The empty id
    // finds nothing.
    const std::pair<const char*, std::optional<QString>> cases[] = {
        {"e", QStringLiteral("rE")},  {"b2", QStringLiteral("rB")}, {"a", QStringLiteral("rA")},
        {"b", QStringLiteral("rB")},  {"c", std::nullopt},          {"d", std::nullopt},
        {"g", QStringLiteral("rFG")}, {"f", QStringLiteral("rFG")}, {"", std::nullopt},
        {"x", std::nullopt},
    };
    for (const auto& [id, expected] : cases)
        EXPECT_EQ(index.imageRelId(QString::fromLatin1(id)), expected) << id;
    // Counts ids, not shapes: the first shape adds two, a and e one each, f and g one each, while
    // the second b, c and d add none.
    EXPECT_EQ(index.size(), 6u); // b, b2, a, e, f, g
    EXPECT_EQ(PptxVmlIndex(QString()).size(), 0u);
}

TEST(PptxLegacyPreview, TagAttributeNeedsASpaceBeforeAndANonEmptyValue)
{
    EXPECT_EQ(PptxLegacyFallback::tagAttribute(u"<v:imagedata o:relid=\"rId1\"/>", u"o:relid"), QStringLiteral("rId1"));
    EXPECT_EQ(PptxLegacyFallback::tagAttribute(u"<v:imagedata o:relid='rId2'/>", u"o:relid"), QStringLiteral("rId2"));
    // An empty double-quoted value falls through to a single-quoted one.
    EXPECT_EQ(PptxLegacyFallback::tagAttribute(u"<v:imagedata o:relid=\"\" o:relid='rId3'/>", u"o:relid"),
              QStringLiteral("rId3"));
    EXPECT_EQ(PptxLegacyFallback::tagAttribute(u"<v:imagedata o:relid=\"\"/>", u"o:relid"), std::nullopt);
    // The escape is a tab followed by the full name o:relid; only a space counts as the separator.
    EXPECT_EQ(PptxLegacyFallback::tagAttribute(u"<v:imagedata\to:relid=\"rId1\"/>", u"o:relid"), std::nullopt);
    // The name is found inside xo:relid but has no space right before it, so it does not match.
    EXPECT_EQ(PptxLegacyFallback::tagAttribute(u"<v:imagedata xo:relid=\"rId1\"/>", u"o:relid"), std::nullopt);
    // Without a closing quote there is no value, rather than the rest of the text.
    EXPECT_EQ(PptxLegacyFallback::tagAttribute(u"<v:imagedata o:relid=\"rId1", u"o:relid"), std::nullopt);
}

TEST(PptxLegacyPreview, ShapeIdIsTheFirstNonEmptySpidOfAnOleObject)
{
    // The outer object's empty spid does not stop the search, which goes on in document order to
    // the nested s2 before s3. Elements and attributes match with any prefix or none.
    const Snippet nested(QStringLiteral("<f xmlns:p=\"urn:p\" xmlns:x=\"urn:x\"><p:oleObj spid=\"\">"
                                        "<x:oleObj x:spid=\"s2\"/></p:oleObj><oleObj spid=\"s3\"/></f>"));
    EXPECT_EQ(PptxLegacyFallback::oleShapeIdOf(nested.root()), QStringLiteral("s2"));
    // The element passed in is itself a candidate and comes before its children.
    const Snippet itself(QStringLiteral("<oleObj progId=\"x\" spid=\"s1\"><oleObj spid=\"s9\"/></oleObj>"));
    EXPECT_EQ(PptxLegacyFallback::oleShapeIdOf(itself.root()), QStringLiteral("s1"));
    const Snippet none(QStringLiteral("<f><oleObj spid=\"\"/><other spid=\"s4\"/></f>"));
    EXPECT_EQ(PptxLegacyFallback::oleShapeIdOf(none.root()), std::nullopt);
    // A namespace declaration of prefix spid is no shape id.
    const Snippet declared(QStringLiteral("<oleObj xmlns:spid=\"urn:s\" spid=\"s5\"/>"));
    EXPECT_EQ(PptxLegacyFallback::oleShapeIdOf(declared.root()), QStringLiteral("s5"));
}

TEST(PptxLegacyPreview, FollowsTheDrawingRelationshipToAnInternalPicture)
{
    LegacyDeck deck;
    deck.open();
    PptxVmlDrawings drawings;
    const Snippet frame(kOleFrame);
    // The spid _x0000_s1025 gives rId1, which is looked up in the drawing's relationships, where
    // it names image2.png. The slide has an rId1 too, naming image1.png, so the entry checked
    // below tells which set was used.
    const auto found = PptxLegacyFallback::preview(*deck.package, deck.slideRelationships(), frame.root(), drawings);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->id, QStringLiteral("rId1"));
    EXPECT_EQ(found->targetEntry, QStringLiteral("ppt/media/image2.png"));
    // These assertions stop the test before at() or the dereference below could fail on a missing
    // or empty entry.
    ASSERT_EQ(drawings.indexes.count(kVmlPart), 1u);
    ASSERT_TRUE(drawings.indexes.at(kVmlPart).has_value());
    const PptxVmlIndex& index = *drawings.indexes.at(kVmlPart);
    EXPECT_EQ(index.size(), 4u); // the first shape names its id twice
    // The index keeps relationship ids as written; that rId9 is undefined shows only when preview
    // looks it up.
    EXPECT_EQ(index.imageRelId(u"_x0000_s1027"), QStringLiteral("rId9"));

    // External image, relationship id the drawing does not define, target outside the package.
    for (const char* spid : {"_x0000_s1026", "_x0000_s1027", "_x0000_s1028", "_x0000_s9999"}) {
        // The last spid belongs to no shape, so it already fails in the index; the others fail at
        // the relationship.
        const Snippet other(oleFrameWithSpid(spid));
        EXPECT_EQ(PptxLegacyFallback::preview(*deck.package, deck.slideRelationships(), other.root(), drawings),
                  std::nullopt)
            << spid;
    }
    // Five previews shared this cache, and the four without a result caused no new scan.
    EXPECT_EQ(drawings.scans, 1);
}

TEST(PptxLegacyPreview, ReadsEachDrawingOnceAndRemembersFailures)
{
    LegacyDeck deck;
    deck.open();
    const Snippet frame(kOleFrame);
    // What the cache holds wins over the part: the part is not read again.
    PptxVmlDrawings cache;
    // Here the shape points to rId2, the external picture, while the part itself says rId1.
    // Reading the part would give a preview, so no result means the cached index was used.
    cache.indexes.emplace(
        kVmlPart, PptxVmlIndex(u"<v:shape id=\"_x0000_s1025\"><v:imagedata o:relid=\"rId2\"/></v:shape>"));
    EXPECT_EQ(PptxLegacyFallback::preview(*deck.package, deck.slideRelationships(), frame.root(), cache), std::nullopt);
    // An entry without a value means the drawing is known to be unreadable, unlike a missing
    // entry, which would lead to a read and a preview.
    cache.indexes[kVmlPart] = std::nullopt;
    EXPECT_EQ(PptxLegacyFallback::preview(*deck.package, deck.slideRelationships(), frame.root(), cache), std::nullopt);
    EXPECT_EQ(cache.scans, 0);

    // A drawing whose bytes cannot be read (checksum mismatch) is remembered as unreadable.
    LegacyDeck broken;
    FixtureEntry corrupt = FixtureEntry::deflated(kVmlPart.toUtf8(), broken.vml);
    // Flipping one bit makes the stored checksum differ from the true one for any content.
    corrupt.crc = crcOf(broken.vml) ^ 1u;
    // open() was not called on this deck, so the corrupt entry is the only one with the drawing's
    // name.
    broken.package.emplace(openPackage(zipOf(broken.files, corrupt)));
    PptxVmlDrawings fresh;
    EXPECT_EQ(PptxLegacyFallback::preview(*broken.package, broken.slideRelationships(), frame.root(), fresh),
              std::nullopt);
    ASSERT_EQ(fresh.indexes.count(kVmlPart), 1u);
    EXPECT_FALSE(fresh.indexes.at(kVmlPart).has_value());
    // A failed read is not counted as a scan, though the cache now has an entry for the part.
    EXPECT_EQ(fresh.scans, 0);
}

TEST(PptxLegacyPreview, OnlyInternalVmlDrawingRelationshipsAreFollowed)
{
    LegacyDeck deck;
    deck.open();
    const Snippet frame(kOleFrame);
    PptxVmlDrawings cache;
    auto relationships = deck.slideRelationships();
    OrderedTextMap<OpcRelationship> others;
    for (const auto& [id, r] : relationships) {
        // Only the type changes, while id and target stay valid, so the missing preview can only
        // come from the type check.
        OpcRelationship changed = r;
        if (PptxRelationshipTypes::isVmlDrawing(r.type))
            changed.type = QStringLiteral("http://example.com/relationships/drawing");
        others.put(id, changed);
    }
    EXPECT_EQ(PptxLegacyFallback::preview(*deck.package, others, frame.root(), cache), std::nullopt);
    OrderedTextMap<OpcRelationship> external;
    for (const auto& [id, r] : relationships) {
        OpcRelationship changed = r;
        changed.isExternal = true;
        // An external relationship names no entry in the package, so the target is cleared
        // together with the flag.
        changed.targetEntry.reset();
        external.put(id, changed);
    }
    EXPECT_EQ(PptxLegacyFallback::preview(*deck.package, external, frame.root(), cache), std::nullopt);
    // Neither call got as far as the drawing, so not even a failure was recorded.
    EXPECT_TRUE(cache.indexes.empty());
}

TEST(PptxLegacyPreview, OversizedDrawingGivesNoPreview)
{
    LegacyDeck deck;
    // Declared one byte over the limit; enough stored bytes that the package
    // takes the size as plausible. The drawing is never inflated.
    FixtureEntry big = FixtureEntry::deflated(kVmlPart.toUtf8(), deck.vml);
    // The padding follows the end of the deflate stream and only makes the entry larger. The
    // compressed size below must be taken after it is added.
    big.data = deflateRaw(deck.vml) + QByteArray(1500000, '\0');
    big.compressedSize = big.data->size();
    big.uncompressedSize = PptxLegacyFallback::kMaxVmlBytes + 1;
    deck.package.emplace(openPackage(zipOf(deck.files, big)));
    // Confirms that the declared size survived opening; otherwise the missing preview below could
    // have another cause.
    ASSERT_EQ(deck.package->entry(kVmlPart)->uncompressedSize, PptxLegacyFallback::kMaxVmlBytes + 1);
    PptxVmlDrawings cache;
    const Snippet frame(kOleFrame);
    EXPECT_EQ(PptxLegacyFallback::preview(*deck.package, deck.slideRelationships(), frame.root(), cache), std::nullopt);
    // The refusal is remembered in the same way as an unreadable part: an entry without a value.
    EXPECT_FALSE(cache.indexes.at(kVmlPart).has_value());

    // The same drawing at its real size gives the preview.
    LegacyDeck small;
    // Built through zipOf like the oversized deck, which shows that a deck made this way does lead
    // to a picture.
    small.package.emplace(openPackage(zipOf(small.files, FixtureEntry::deflated(kVmlPart.toUtf8(), small.vml))));
    PptxVmlDrawings smallCache;
    EXPECT_NE(PptxLegacyFallback::preview(*small.package, small.slideRelationships(), frame.root(), smallCache),
              std::nullopt);
}

} // namespace pptx_legacy_preview_test
