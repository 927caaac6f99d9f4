#include "formats/pptx/write/pptx_quantize.h"

#include "xml_test_support.h"

#include <QRegularExpression>

namespace pptx_quantize_test {

using namespace pellavo::formats;

TEST(PptxQuantize, GuidForHashesTheUtf16CodeUnitsOfTheText)
{
    struct Case {
        QString text;
        const char* guid;
    };
    const Case cases[] = {
        {QStringLiteral("abc"), "{1A47E90B-1FFC-08AD-D4E6-0790CFB07DC4}"},
        {QString(), "{811C9DC5-0193-0100-79B9-9E377F4A7C15}"},
        // A GUID without its braces is a text like any other.
        {QStringLiteral("b3c5d1e2-0f4a-4b6c-8d7e-9f0a1b2c3d4e"), "{D1AECA94-9235-A4B7-1F36-A6BF11C8C7BD}"},
        // Beyond the Basic Multilingual Plane: its two surrogates are hashed.
        {QString::fromUtf8("\xF0\x9F\x98\x80"), "{CB31C4B8-43C7-D372-6E92-D06695474D83}"},
        {QString::fromUtf8("sp:T\xC3\xADtulo 1"), "{845A42AA-A6A9-B704-595F-F01081B05443}"},
        // A line feed after a braced GUID makes it no GUID: the creation id
        // must be a GUID text, never the text with its line feed.
        {QStringLiteral("{B3C5D1E2-0F4A-4B6C-8D7E-9F0A1B2C3D4E}\n"), "{4455DFC0-0341-EE2A-C157-592C85DBA4BB}"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PptxQuantize::guidFor(c.text).toStdString(), c.guid) << c.text.toStdString();
}

TEST(PptxQuantize, GuidForAnswersABracedGuidUnchanged)
{
    for (const char* guid : {"{b3c5d1e2-0f4a-4b6c-8d7e-9f0a1b2c3d4e}", "{B3C5D1E2-0F4A-4B6C-8D7E-9F0A1B2C3D4E}",
                             "{00000000-aBcD-0000-EfEf-000000000000}"}) {
        EXPECT_EQ(PptxQuantize::guidFor(QString::fromLatin1(guid)).toStdString(), guid);
    }
}

TEST(PptxQuantize, GuidForHashesWhatOnlyLooksLikeABracedGuid)
{
    const QRegularExpression upperGuid(QStringLiteral(
        "\\A\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}\\z"));
    for (const char* text : {"{b3c5d1e2-0f4a-4b6c-8d7e-9f0a1b2c3d4}",   // one digit short
                             "{b3c5d1e2-0f4a-4b6c-8d7e-9f0a1b2c3d4eF}", // one digit over
                             "{b3c5d1e2-0f4a-4b6c-8d7e-9f0a1b2c3d4g}",  // not hexadecimal
                             "{b3c5d1e2+0f4a-4b6c-8d7e-9f0a1b2c3d4e}",  // wrong separator
                             " {b3c5d1e2-0f4a-4b6c-8d7e-9f0a1b2c3d4e}", // leading blank
                             "(b3c5d1e2-0f4a-4b6c-8d7e-9f0a1b2c3d4e)"}) {
        const QString guid = PptxQuantize::guidFor(QString::fromLatin1(text));
        EXPECT_TRUE(upperGuid.match(guid).hasMatch()) << text << " gave " << guid.toStdString();
    }
}

} // namespace pptx_quantize_test
