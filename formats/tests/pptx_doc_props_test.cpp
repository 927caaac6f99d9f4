/*
 * Checks how document metadata becomes the core and extended property parts of a PPTX package, and
 * that the reader takes the core part back. Date texts go through PptxDocProps::w3cdtf, first
 * directly and then inside the elements built from DocumentMetadata. The elements are compared as
 * whole XML strings, so child order, declarations and escaping all count. Texts without a zone
 * depend on the process's TZ variable, which a guard changes for the length of a block.
 */
#include "formats/pptx/read/pptx_reader.h"
#include "formats/pptx/pptx_xml.h"
#include "formats/pptx/write/pptx_doc_props.h"
#include "formats/tests/pptx_package_fixture.h"
#include "formats/xml/xml_tree.h"

#include "model/document/document_root.h"
#include "model/document/presentation.h"

#include "xml_test_support.h"

#include <QByteArray>

#include <ctime>
#include <optional>

namespace pptx_doc_props_test {

using namespace pellavo::formats;
using namespace pellavo::formats::testing;
using pellavo::model::DocumentMetadata;

namespace {

// The order matters: the tests compare strings, so the same declarations written in another order
// would fail.
const QString kCoreDeclarations =
    "xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
    "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
    "xmlns:dcterms=\"http://purl.org/dc/terms/\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"";

// Sets the process's time zone for one test and puts the old one back.
class TimeZoneGuard {
public:
    // Both members read TZ before the body overwrites it. The flag is kept beside the text because
    // a variable that was unset must be removed again, not set to an empty text.
    explicit TimeZoneGuard(const char* zone) : m_had(qEnvironmentVariableIsSet("TZ")), m_old(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        // The C library works with the zone it parsed last, so it has to be told to read TZ again.
        tzset();
    }
    // Runs when the block ends, also after a failed ASSERT, so later tests see the old zone.
    ~TimeZoneGuard()
    {
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }
    // A copy would put the old zone back twice, the second time perhaps over a zone another guard
    // had set.
    TimeZoneGuard(const TimeZoneGuard&) = delete;
    TimeZoneGuard& operator=(const TimeZoneGuard&) = delete;

private:
    bool m_had;
    QByteArray m_old;
};

// Gives a missing value a printable form, so a mismatch shows two readable texts. No expected date
// equals this word.
QString orNothing(const std::optional<QString>& text)
{
    return text.value_or(QStringLiteral("(nothing)"));
}

} // namespace

// Each row holds an input and its expected UTC text, with nullptr where no value may come out. The
// offset is subtracted: 10:07:03+01:00 gives 09:07:03Z, and 23:30 on 31 December at -01 carries
// over into 00:30 of the new year. Fractions are cut, not rounded, so ,999999 leaves the second at
// 03.
TEST(PptxDocProps, W3cdtfGivesUtcWithoutFractionsForZonedTexts)
{
    const struct {
        const char* in;
        const char* out;
    } rows[] = {
        {"2024-03-05T10:07:03+01:00", "2024-03-05T09:07:03Z"},
        {"2024-03-05T10:07:03.123Z", "2024-03-05T10:07:03Z"},
        {"2024-03-05T10:07:03,999999-02:30", "2024-03-05T12:37:03Z"},
        {"2024-03-05T10:07Z", "2024-03-05T10:07:00Z"},
        {"2024-03-05T00:30:00+0100", "2024-03-04T23:30:00Z"},
        {"2024-12-31T23:30:00-01", "2025-01-01T00:30:00Z"},
        {"2024-02-29T12:00:00Z", "2024-02-29T12:00:00Z"},
        {"  2024-03-05T10:07:03Z\n", "2024-03-05T10:07:03Z"},
        {"0999-01-02T03:04:05Z", "0999-01-02T03:04:05Z"},
        // Past four digits the year is written whole, also when only the zone makes it so.
        {"9999-12-31T23:00:00-02:00", "10000-01-01T01:00:00Z"},
        {"12345-06-07T08:09:10Z", "12345-06-07T08:09:10Z"},
        // No date.
        {"", nullptr},
        {"   ", nullptr},
        {"not a date", nullptr},
        {"2023-02-29T00:00:00Z", nullptr},
        {"2024-13-01", nullptr},
        {"2024-3-5", nullptr},
        {"24-03-05", nullptr},
        {"2024-03-05T", nullptr},
        {"2024-03-05T25:00:00Z", nullptr},
        {"2024-03-05T10:60:00Z", nullptr},
        {"2024-03-05T10:07:03.Z", nullptr},
        {"2024-03-05T10:07:03+01:00x", nullptr},
        {"2024-03-05T10:07:03Zulu", nullptr},
        {"2024-03-05T10:07:03+25:00", nullptr},
        {"2024-03-05 10:07:03Z", nullptr},
    };
    for (const auto& row : rows) {
        // Names the input in a failure, since all rows share one expectation.
        SCOPED_TRACE(row.in);
        EXPECT_EQ(orNothing(PptxDocProps::w3cdtf(QString::fromUtf8(row.in))),
                  row.out ? QString::fromUtf8(row.out) : QStringLiteral("(nothing)"));
    }
}

TEST(PptxDocProps, W3cdtfReadsATextWithoutZoneAsLocalTime)
{
    {
        // POSIX counts the offset westwards, the reverse of the sign in a date text, so 10:07:03
        // here is 07:07:03Z.
        const TimeZoneGuard zone("PLV-3"); // three hours ahead of UTC, no daylight saving
        EXPECT_EQ(orNothing(PptxDocProps::w3cdtf("2024-03-05T10:07:03")), u"2024-03-05T07:07:03Z");
        EXPECT_EQ(orNothing(PptxDocProps::w3cdtf("2024-03-05T10:07:03.5")), u"2024-03-05T07:07:03Z");
        // A date alone means local midnight, which at three hours ahead is 21:00 UTC on the day
        // before.
        EXPECT_EQ(orNothing(PptxDocProps::w3cdtf("2024-03-05")), u"2024-03-04T21:00:00Z");
        // A zone given wins over the local one.
        EXPECT_EQ(orNothing(PptxDocProps::w3cdtf("2024-03-05T10:07:03Z")), u"2024-03-05T10:07:03Z");
    }
    {
        // Five hours behind UTC, so 22:00 local falls at 03:00 on the next day.
        const TimeZoneGuard zone("PLV+5");
        EXPECT_EQ(orNothing(PptxDocProps::w3cdtf("2024-03-05T22:00")), u"2024-03-06T03:00:00Z");
    }
}

TEST(PptxDocProps, CorePropertiesWriteOnlyWhatIsThereInOrder)
{
    // Metadata with nothing set still gives a root element with its declarations, but no children.
    const XElementPtr empty = PptxDocProps::corePropertiesElement(DocumentMetadata{});
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->toXmlString(), "<cp:coreProperties " + kCoreDeclarations + "/>");
    EXPECT_EQ(empty->namespaceUri(), PptxNamespaces::cp);

    // Author is set before subject here, yet dc:subject is expected before dc:creator: the writer
    // fixes the order.
    DocumentMetadata full;
    full.title = "Título & <plano>";
    full.author = "Ana";
    full.subject = "Vendas";
    full.keywords = "q1; q2";
    full.created = "2024-03-05T10:07:03+01:00";
    full.modified = "2024-03-06T08:00:00.250Z";
    EXPECT_EQ(PptxDocProps::corePropertiesElement(full)->toXmlString(),
              "<cp:coreProperties " + kCoreDeclarations + ">"
              "<dc:title>Título &amp; &lt;plano&gt;</dc:title><dc:subject>Vendas</dc:subject>"
              "<dc:creator>Ana</dc:creator><cp:keywords>q1; q2</cp:keywords>"
              "<dcterms:created xsi:type=\"dcterms:W3CDTF\">2024-03-05T09:07:03Z</dcterms:created>"
              "<dcterms:modified xsi:type=\"dcterms:W3CDTF\">2024-03-06T08:00:00Z</dcterms:modified>"
              "</cp:coreProperties>");

    // A modified text that is no date leaves only its own element out.
    DocumentMetadata partial;
    // Title, author and keywords stay empty and get no element either.
    partial.subject = "Vendas";
    partial.created = "2024-03-05T10:07:03Z";
    partial.modified = "ontem";
    EXPECT_EQ(PptxDocProps::corePropertiesElement(partial)->toXmlString(),
              "<cp:coreProperties " + kCoreDeclarations + "><dc:subject>Vendas</dc:subject>"
              "<dcterms:created xsi:type=\"dcterms:W3CDTF\">2024-03-05T10:07:03Z</dcterms:created>"
              "</cp:coreProperties>");
}

TEST(PptxDocProps, TheReaderTakesBackWrittenCoreProperties)
{
    DocumentMetadata metadata;
    metadata.title = "Relatório \"anual\" & <resumo>";
    metadata.author = "Ana Lima";
    metadata.subject = "Vendas";
    metadata.keywords = "q1, q2";
    metadata.created = "2024-03-05T10:07:03+01:00";
    metadata.modified = "2024-03-06T08:00:00Z";

    PptxPackageFixture deck(1);
    // toXmlString gives the element alone, so the XML declaration goes in front, and the bytes are
    // UTF-8 to agree with it.
    deck.put(PptxDocProps::corePart,
             "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                 + PptxDocProps::corePropertiesElement(metadata)->toXmlString().toUtf8(),
             PptxDocProps::coreContentType);
    // Core properties are related from the package itself, not from the presentation part, hence
    // the empty source.
    deck.relate(QString(), PptxFixtureTypes::coreProperties, PptxDocProps::corePart);
    Package package = deck.open();
    const PptxDocument read = PptxReader::read(package);
    const auto root =
        read.presentation.require<pellavo::model::DocumentRoot>(pellavo::model::DocumentRoot::rootId());
    ASSERT_TRUE(root);
    // Of all the fields, created alone changes on the way, from 10:07:03+01:00 to its UTC form.
    // The modified text is already UTC without fractions and comes back as it was.
    DocumentMetadata expected = metadata;
    expected.created = "2024-03-05T09:07:03Z";
    EXPECT_EQ(root->metadata(), expected);
}

TEST(PptxDocProps, ExtendedPropertiesCountTheSlides)
{
    const QString ns = "http://schemas.openxmlformats.org/officeDocument/2006/extended-properties";
    // Zero slides must be written as 0, not left out.
    for (const int64_t slides : {int64_t(0), int64_t(12)}) {
        const XElementPtr element = PptxDocProps::extendedPropertiesElement(slides);
        ASSERT_TRUE(element);
        EXPECT_EQ(element->toXmlString(), "<Properties xmlns=\"" + ns
                                              + "\"><TotalTime>0</TotalTime><Application>Pellavo</Application>"
                                                "<Slides>"
                                              + QString::number(slides) + "</Slides></Properties>");
        // Written unprefixed under the default namespace, the children read in it.
        const auto part = parseText(element->toXmlString());
        ASSERT_TRUE(part.root());
        EXPECT_TRUE(part.root()->isNamed(ns, u"Properties"));
        const XElement* count = part.root()->element(ns, u"Slides");
        ASSERT_TRUE(count);
        EXPECT_EQ(count->text(), QString::number(slides));
    }
}

} // namespace pptx_doc_props_test
