/*
 * Checks that a changed XML part can be written after its decoded text is let go, and that the
 * bytes and element places equal those written with the text. The comparisons parse the same bytes
 * into two parts, apply the same edit to both and take the part that still holds its text as the
 * reference. Written places are turned into plain values first, because the two trees share no
 * nodes.
 */
#include "formats/tests/zip_fixture.h"
#include "formats/xml/xml_part.h"
#include "formats/xml/xml_source.h"
#include "formats/xml/xml_tree.h"
#include "formats/zip/packed_bytes.h"

#include <gtest/gtest.h>

#include <functional>
#include <tuple>
#include <vector>

namespace xml_write_without_text_test {

using namespace pellavo::formats;
using pellavo::formats::testing::crcOf;
using pellavo::formats::testing::deflateRaw;

namespace {

// A part whose unchanged stretches hold characters of one to four UTF-8
// bytes, one of them long enough to cross the pieces the kept bytes are
// inflated in.
QByteArray partBytes(bool bom)
{
    QByteArray filler;
    // The plain unit is 7 bytes and the one used when i is a multiple of 997 is 15, so characters
    // fall at shifting offsets and a cut at a round size can land inside one. The loop ends with
    // the first unit that brings the size to 716800 bytes or more.
    for (int i = 0; filler.size() < 700 * 1024; ++i)
        filler += i % 997 == 0 ? QByteArray("a\xC3\xA7\xC3\xA3o \xE2\x82\xAC\xF0\x9F\x98\x80 ") : QByteArray("a\xC3\xA7\xC3\xA3o ");
    return (bom ? QByteArray("\xEF\xBB\xBF") : QByteArray())
        + "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r a=\"1\" b=\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\">"
          "<s x=\"1\"/><t k=\"\xC3\xA9\">"
        + filler + "</t><u y=\"2\"></u><v/><w>fim \xF0\x9F\x98\x80</w></r>\n";
}

// The part read as a large one is: decoded one byte per character, its
// bytes kept deflated.
XmlPart narrowPart(const QByteArray& bytes, int64_t deferLength)
{
    Utf8TextDecoder decoder(bytes.size(), QStringLiteral("p.xml"), 0);
    decoder.feed(bytes);
    // The stream, the length and the CRC must all describe the same bytes, byte order mark
    // included, because unchanged stretches can only come from these kept bytes once the text is
    // gone.
    return XmlPart::parse(QStringLiteral("p.xml"), decoder.finish(),
                          PackedBytes::deflated(deflateRaw(bytes), bytes.size(), crcOf(bytes)), FormatLimits::defaults,
                          deferLength);
}

XElement& child(XmlPart& part, const char16_t* name)
{
    XElement* found = part.root()->element({}, QStringView(name));
    // Throwing ends the running test here, before an edit could go through a null pointer.
    if (!found)
        throw std::logic_error("no such child");
    return *found;
}

// The places written, comparable across two trees.
std::vector<std::tuple<int64_t, QString, int64_t>> placesOf(const XWrittenPlaces& places)
{
    // An element is identified by its start and name, since node addresses differ between two
    // trees. The list order is kept, so comparing the results also compares the order of the
    // places.
    std::vector<std::tuple<int64_t, QString, int64_t>> out;
    for (const auto& place : places.places)
        out.emplace_back(place.element->start(), place.element->name(), place.at);
    return out;
}

} // namespace

TEST(XmlWriteWithoutText, WritesTheBytesAndPlacesTheTextWouldGive)
{
    struct Case {
        const char* what;
        std::function<void(XmlPart&)> edit;
    };
    const std::vector<Case> cases{
        {"an attribute of the root", [](XmlPart& p) { p.root()->setAttribute({}, u"a", QStringLiteral("2")); }},
        {"an attribute of a self-closing element", [](XmlPart& p) { child(p, u"s").setAttribute({}, u"x", QStringLiteral("9")); }},
        {"an attribute removed", [](XmlPart& p) { p.root()->removeAttribute({}, u"b"); }},
        {"a child given to a self-closing element",
         [](XmlPart& p) { child(p, u"v").append(makeNode<XElement>(QStringLiteral("n"))); }},
        {"a child given to an element with an end tag",
         [](XmlPart& p) { child(p, u"u").append(makeNode<XElement>(QStringLiteral("n"))); }},
        {"a child taken out", [](XmlPart& p) { (void)p.root()->remove(child(p, u"t")); }},
        // Its stretch comes before those it was read after.
        {"the last child moved first",
         [](XmlPart& p) {
             // The removed node is owned by last until insert takes it, so it is never in the tree
             // twice.
             XNodePtr last = p.root()->remove(child(p, u"w"));
             p.root()->insert(0, std::move(last));
         }},
        {"an attribute of the element holding the long text",
         [](XmlPart& p) { child(p, u"t").setAttribute({}, u"k", QStringLiteral("\u00E7")); }},
    };
    for (const bool bom : {false, true}) {
        const QByteArray bytes = partBytes(bom);
        // With or without the mark, with either defer length and with eight edits, this gives 2 x
        // 2 x 8 = 32 runs.
        for (const int64_t deferLength : {int64_t(-1), int64_t(1)}) {
            for (const Case& c : cases) {
                SCOPED_TRACE(::testing::Message() << c.what << (bom ? ", with a mark" : "")
                                                  << (deferLength > 0 ? ", children left unbuilt" : ""));
                XmlPart withText = narrowPart(bytes, deferLength);
                XmlPart without = narrowPart(bytes, deferLength);
                c.edit(withText);
                c.edit(without);
                // The rest of the run means nothing if the part would fall back to writing with
                // its text, so this stops the test.
                ASSERT_TRUE(without.writesWithoutText());
                XWrittenPlaces expectedPlaces;
                XWrittenPlaces places;
                const QByteArray expected = withText.utf8Bytes(expectedPlaces);
                EXPECT_EQ(without.utf8BytesWithoutText(places), expected);
                EXPECT_EQ(placesOf(places), placesOf(expectedPlaces));
                // The text really went, and comes back.
                EXPECT_TRUE(without.source().latin1.isEmpty());
                EXPECT_EQ(without.document().source().size(), 0);
                without.restoreText();
                EXPECT_EQ(without.document().source().size(), withText.document().source().size());
                // Writing once more with the restored text shows that letting it go left the tree
                // and its offsets usable.
                XWrittenPlaces again;
                EXPECT_EQ(without.utf8Bytes(again), expected);
            }
        }
    }
}

TEST(XmlWriteWithoutText, ADeclarationOfAnotherEncodingIsWrittenTrueAsWithTheText)
{
    QByteArray bytes = partBytes(false);
    // The new name is one byte longer and shifts all that follows, so the change has to come
    // before narrowPart takes the length and the CRC.
    bytes.replace("encoding=\"UTF-8\"", "encoding=\"UTF-16\"");
    XmlPart withText = narrowPart(bytes, -1);
    XmlPart without = narrowPart(bytes, -1);
    withText.root()->setAttribute({}, u"a", QStringLiteral("2"));
    without.root()->setAttribute({}, u"a", QStringLiteral("2"));
    ASSERT_TRUE(without.writesWithoutText());
    XWrittenPlaces expectedPlaces;
    XWrittenPlaces places;
    const QByteArray expected = withText.utf8Bytes(expectedPlaces);
    // Comparing with a literal keeps two equally wrong outputs from passing.
    EXPECT_TRUE(expected.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r a=\"2\""));
    EXPECT_EQ(without.utf8BytesWithoutText(places), expected);
    EXPECT_EQ(placesOf(places), placesOf(expectedPlaces));
}

TEST(XmlWriteWithoutText, OnlyANarrowChangedUtf8PartGoesWithoutItsText)
{
    const QByteArray bytes = partBytes(false);
    XmlPart unchanged = narrowPart(bytes, -1);
    EXPECT_FALSE(unchanged.writesWithoutText());
    // Parsed straight from the bytes, with no deflated copy handed over, so the edit alone does
    // not qualify it.
    XmlPart wide = XmlPart::parse(QStringLiteral("p.xml"), bytes);
    wide.root()->setAttribute({}, u"a", QStringLiteral("2"));
    EXPECT_FALSE(wide.writesWithoutText());
    // Asked anyway, it writes with its text.
    XmlPart same = XmlPart::parse(QStringLiteral("p.xml"), bytes);
    // A second wide part with the same edit supplies the expected bytes, so wide itself is written
    // only through the call under test.
    same.root()->setAttribute({}, u"a", QStringLiteral("2"));
    XWrittenPlaces places;
    XWrittenPlaces expected;
    EXPECT_EQ(wide.utf8BytesWithoutText(places), same.utf8Bytes(expected));
    EXPECT_GT(wide.document().source().size(), 0);
}

} // namespace xml_write_without_text_test
