/*
 * Checks how metafile bytes become SVG text, from the smallest pieces up. Number, colour and
 * escaping helpers are tested alone; then SvgDocument, which collects elements, wraps them in clip
 * groups and stops taking more once a limit is reached; then whole conversions from bytes made by
 * a builder, including the reasons for refusing. The last tests run the font pass, which works on
 * finished SVG text and asks a callback for the family to write into each text tag.
 */
#include "render/tests/metafile_builder.h"
#include "render/vector/metafile_document.h"
#include "render/vector/metafile_svg.h"
#include "render/vector/wmf_player.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>

namespace metafile_svg_test {

using namespace pellavo::render;
using namespace pellavo::render::testing;
using metafile::SvgDocument;

namespace {

// Returns the reason toSvg gives for refusing. If it converts after all, the failure is already
// recorded, so the value returned then cannot make a test pass, even one that expects notMetafile.
MetafileRefusal refusalOf(const QByteArray& bytes)
{
    try {
        (void)MetafileSvg::toSvg(bytes);
    } catch (const MetafileRefused& refused) {
        return refused.reason();
    }
    ADD_FAILURE() << "converted";
    return MetafileRefusal::notMetafile;
}

// Makes a new list object on each call, so two calls with equal paths give lists that are equal in
// content but not in address.
metafile::ClipList clips(std::vector<QString> paths)
{
    return std::make_shared<const std::vector<QString>>(std::move(paths));
}

} // namespace

// At most two decimals, with trailing zeros removed. 0.125 is an exact tie and goes to the even
// digit, 0.12; 1000.005 is stored slightly below its tie and rounds down. A negative value that
// rounds to zero keeps its sign, and infinity and NaN become 0.
TEST(MetafileSvg, NumberText)
{
    const struct {
        double value;
        const char* text;
    } cases[] = {{12.5, "12.5"},   {3, "3"},        {0.004, "0"},      {-0.004, "-0"},
                 {0.001, "0"},     {7.1, "7.1"},    {100, "100"},      {-2.5, "-2.5"},
                 {1000.005, "1000"}, {0.125, "0.12"}, {std::numeric_limits<double>::infinity(), "0"},
                 {std::nan(""), "0"}};
    for (const auto& c : cases)
        EXPECT_EQ(metafile::numberText(c.value), QLatin1String(c.text)) << c.value;
    // Coefficients keep six decimals, trailing zeros included.
    EXPECT_EQ(metafile::coefficientText(1), QLatin1String("1.000000"));
}

TEST(MetafileSvg, NumberTextAgreesWithTwoDecimalFormatting)
{
    // The fast path must round exactly as fixed two-decimal formatting does,
    // ties and values just beside them included.
    std::vector<double> values = {0.125, -0.125, 0.375, 1.005, 2.675, -2.675, 1e15 - 0.5, -1e15 + 0.25, 0.005, -0.0};
    // The seed is fixed, so every run tests the same numbers; the multiplication wraps, as
    // unsigned arithmetic may.
    uint64_t seed = 12345;
    for (int i = 0; i < 200000; ++i) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        // The upper 53 bits fill a double exactly, which gives a value from 0 up to but not
        // including 1.
        const double unit = double(seed >> 11) / double(1ULL << 53);
        // Powers from 0 to 16 spread the values from fractions up to 5e15 on either side of zero.
        const int scale = int(seed % 17);
        const double value = (unit - 0.5) * std::pow(10.0, scale);
        values.push_back(value);
        values.push_back(std::round(value * 1000) / 1000); // near ties
    }
    // Exact ties in the cents, small and large, on both sides of zero.
    for (int64_t whole = 0; whole < (int64_t(1) << 40); whole = whole * 3 + 1)
        for (double eighth : {0.125, 0.375, 0.625, 0.875})
            for (double sign : {1.0, -1.0})
                values.push_back(sign * (double(whole) + eighth));
    for (double value : values) {
        // Even the largest double takes 309 digits, a sign, a point and two decimals in this form,
        // so the buffer cannot run out.
        char buffer[400];
        char* end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2).ptr;
        // The two decimals are always written, so the loop stops at the point at the latest and
        // leaves the zeros of a whole number alone: 100.00 becomes 100.
        while (end[-1] == '0')
            --end;
        if (end[-1] == '.')
            --end;
        ASSERT_EQ(metafile::numberText(value), QLatin1String(buffer, end - buffer)) << value;
    }
    EXPECT_EQ(metafile::coefficientText(-0.5), QLatin1String("-0.500000"));
}

TEST(MetafileSvg, ColourAndEscapes)
{
    QString out;
    metafile::appendColour(out, 0xFF3366CCu); // red in the lowest byte, top byte ignored
    EXPECT_EQ(out, QLatin1String("#cc6633"));
    out.clear();
    // The apostrophe stays as it is; attribute values in the output are enclosed in double quotes.
    metafile::appendEscaped(out, QStringLiteral("a&<b>\"c'"));
    EXPECT_EQ(out, QLatin1String("a&amp;&lt;b&gt;&quot;c'"));
}

TEST(MetafileSvg, RefusesWhatIsNeitherFormatAndNamesTheReason)
{
    EXPECT_EQ(refusalOf(QByteArray("GIF89a not a metafile at all")), MetafileRefusal::notMetafile);
    // No bytes at all count as notMetafile; the reason empty is kept for a metafile that draws
    // nothing visible.
    EXPECT_EQ(refusalOf(QByteArray()), MetafileRefusal::notMetafile);
    EXPECT_STREQ(MetafileRefused(MetafileRefusal::notMetafile).what(), "MetafileRefused(notMetafile)");
    EXPECT_EQ(MetafileRefused(MetafileRefusal::empty).toString(), QLatin1String("MetafileRefused(empty)"));
}

TEST(MetafileSvg, RefusesAPictureThatDrawsNothingVisible)
{
    // These records only change the state, so the document has no element at the end.
    WmfBuilder onlyState;
    onlyState.window(0, 0, 100, 100).record(0x0209, {0x00FF, 0}).record(0x001E, {});
    EXPECT_EQ(refusalOf(onlyState.bytes()), MetafileRefusal::empty);

    // The pen becomes object 0 and the brush object 1, and the two 0x012D records select them.
    // Without the null pen the polyline would be drawn, as it is in the playback test below.
    WmfBuilder invisible;
    invisible.window(0, 0, 100, 100)
        .record(0x02FA, {5, 0, 0, 0, 0})    // null pen
        .record(0x02FC, {1, 0, 0, 0})       // null brush
        .record(0x012D, {0})
        .record(0x012D, {1})
        .record(0x041B, {40, 30, 20, 10})   // rectangle
        .record(0x0325, {2, 0, 0, 10, 10}); // polyline
    EXPECT_EQ(refusalOf(invisible.bytes()), MetafileRefusal::empty);
}

// Negative and fractional origins go into the view box as they are, and without clips there is no
// defs block.
TEST(MetafileSvg, FinishedDocumentHeaderAndSizeFallback)
{
    SvgDocument document;
    document.viewX = -5;
    document.viewY = 2.5;
    document.viewWidth = 200;
    document.viewHeight = 100;
    document.addElement(QStringLiteral("<path/>"), nullptr);
    EXPECT_EQ(document.finish(),
              QLatin1String(R"~(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" )~"
                            R"~(width="200" height="100" viewBox="-5 2.5 200 100" preserveAspectRatio="none"><path/></svg>)~"));
}

// Neighbours with equal clips share a group, and several clips become nested groups. Going from
// one clip to two closes the open group and starts again from the outermost. An element without
// clips stands outside any group. Each path is defined once, numbered by first use, so the last
// element refers to c1 again.
TEST(MetafileSvg, ClipGroupsOpenCloseAndShareDefinitions)
{
    SvgDocument document;
    const QString a = QStringLiteral("M0 0L1 0L1 1Z");
    const QString b = QStringLiteral("M5 5L6 5L6 6Z");
    document.addElement(QStringLiteral("<e1/>"), clips({a}));
    document.addElement(QStringLiteral("<e2/>"), clips({a}));
    document.addElement(QStringLiteral("<e3/>"), clips({a, b}));
    document.addElement(QStringLiteral("<e4/>"), nullptr);
    document.addElement(QStringLiteral("<e5/>"), clips({b}));
    const QString svg = document.finish();
    // Skips the closing defs tag, which is 7 characters long.
    const qsizetype body = svg.indexOf(QLatin1String("</defs>")) + 7;
    EXPECT_EQ(svg.mid(body),
              QLatin1String(R"~(<g clip-path="url(#c0)"><e1/><e2/></g><g clip-path="url(#c0)"><g clip-path="url(#c1)"><e3/>)~"
                            R"~(</g></g><e4/><g clip-path="url(#c1)"><e5/></g></svg>)~"));
    EXPECT_TRUE(svg.contains(QLatin1String(
        R"~(<defs><clipPath id="c0"><path d="M0 0L1 0L1 1Z"/></clipPath><clipPath id="c1"><path d="M5 5L6 5L6 6Z"/></clipPath></defs>)~")));
}

TEST(MetafileSvg, DropsElementsBeyondTheLimits)
{
    SvgDocument many;
    for (int i = 0; i < SvgDocument::maxElements + 1; ++i)
        many.addElement(QStringLiteral("<p/>"), clips({QStringLiteral("M0 0Z")})); // equal lists, new objects
    EXPECT_EQ(many.elementCount(), SvgDocument::maxElements);
    const QString svg = many.finish();
    EXPECT_EQ(svg.count(QLatin1String("<p/>")), SvgDocument::maxElements);
    // The clip group is still closed properly although the last element was dropped.
    EXPECT_TRUE(svg.endsWith(QLatin1String("<p/></g></svg>")));

    SvgDocument large;
    // About a million characters: eight of these leave room for more, and the ninth is still taken
    // whole, so the text may pass its limit by one element.
    const QString chunk(1 << 20, QLatin1Char('x'));
    for (int i = 0; i < 10; ++i)
        large.addElement(chunk, nullptr);
    EXPECT_EQ(large.elementCount(), 9); // the ninth passes the limit, then the document is full
    EXPECT_TRUE(large.isFull());
}

TEST(MetafileSvg, PlaybackStopsOnceTheDocumentIsFull)
{
    WmfBuilder builder;
    builder.window(0, 0, 10, 10);
    // More lines than a document can hold, so playback cannot end merely because the records run
    // out.
    for (int i = 0; i < SvgDocument::maxElements + 10; ++i)
        builder.record(0x0325, {2, 0, 0, 1, 0});
    const QByteArray bytes = builder.bytes();
    SvgDocument document;
    metafile::WmfPlayer player(bytes, document);
    player.play();
    // The text limit comes first for these elements; no record is read after it.
    EXPECT_TRUE(document.isFull());
    EXPECT_LT(document.elementCount(), SvgDocument::maxElements);
    // Each line played adds one element; the other two records played add none.
    EXPECT_EQ(player.counts().played, document.elementCount() + 2);
    const QString svg = document.finish();
    EXPECT_TRUE(svg.endsWith(QLatin1String("/></svg>")));
}

TEST(MetafileSvg, FontPassReplacesFamiliesOncePerFace)
{
    const QString svg = QStringLiteral(
        R"~(<svg><text x="1" y="2" font-family="Arial" font-size="12" fill="#000000" font-weight="bold" xml:space="preserve">A</text>)~"
        R"~(<text x="3" y="4" font-family="Arial" font-size="12" fill="#000000" font-weight="bold" xml:space="preserve">B</text>)~"
        R"~(<text x="5" y="6" font-family="A&amp;B &quot;Co&quot;" font-size="9" fill="#000000" font-style="italic" xml:space="preserve">C</text></svg>)~");
    QStringList calls;
    // The callback sees the family with its entities decoded, and the name it returns is escaped
    // again on the way out, so X<Y is written with an entity.
    const QString out = MetafileSvg::resolveFonts(svg, [&calls](const QString& family, bool bold, bool italic) {
        calls << family + QLatin1Char('/') + QString::number(bold) + QString::number(italic);
        return family == QLatin1String("Arial") ? QStringLiteral("Pellavo Sans Bold") : QStringLiteral("X<Y");
    });
    // Three tags but two calls: the second Arial bold takes the answer given for the first. The
    // digits stand for bold and italic.
    EXPECT_EQ(calls, QStringList({QStringLiteral("Arial/10"), QStringLiteral("A&B \"Co\"/01")}));
    // The weight and style attributes are gone, because the family returned already stands for
    // that face.
    EXPECT_EQ(out,
              QLatin1String(R"~(<svg><text x="1" y="2" font-family="Pellavo Sans Bold" font-size="12" fill="#000000" xml:space="preserve">A</text>)~"
                            R"~(<text x="3" y="4" font-family="Pellavo Sans Bold" font-size="12" fill="#000000" xml:space="preserve">B</text>)~"
                            R"~(<text x="5" y="6" font-family="X&lt;Y" font-size="9" fill="#000000" xml:space="preserve">C</text></svg>)~"));
}

// Where the font pass changes a tag and where it leaves the text alone: only
// start tags of text elements that close, the first family of a tag, a family
// without its closing quote, and a tag without one (its style still resolved).
TEST(MetafileSvg, FontPassTouchesOnlyTextStartTags)
{
    const auto pass = [](const QString& svg) {
        QStringList calls;
        QString out = MetafileSvg::resolveFonts(svg, [&calls](const QString& family, bool bold, bool italic) {
            calls << family + QLatin1Char('/') + QString::number(bold) + QString::number(italic);
            return QStringLiteral("F");
        });
        return std::pair{out, calls};
    };
    // A tag counts only if a blank follows its name directly, which rules out textPath and a name
    // followed by a line break. In the fourth case the tag ends at the '>' inside the value, so
    // the family has no closing quote: the callback is asked with an empty family, but its answer
    // is not written. The fifth tag does not end, so there is no call.
    const struct {
        const char* in;
        const char* out;
        QStringList calls;
    } cases[] = {
        {R"(<textPath font-family="A">x</textPath><text  font-family="B">y</text>)",
         R"(<textPath font-family="A">x</textPath><text  font-family="F">y</text>)", {"B/00"}},
        {R"(<text font-family="A" font-family="B" font-weight="bold">x</text>)",
         R"(<text font-family="F" font-family="B">x</text>)", {"A/10"}},
        {R"(<text font-style="italic" y="1">x</text>)", R"(<text y="1">x</text>)", {"/01"}},
        {R"(<text x="1" font-family="A>B">)", R"(<text x="1" font-family="A>B">)", {"/00"}},
        {R"(<text x="1" font-family="A)", R"(<text x="1" font-family="A)", {}},
        {"<text\nfont-family=\"A\">x</text><text font-family=\"A\"\n>y</text>",
         "<text\nfont-family=\"A\">x</text><text font-family=\"F\"\n>y</text>", {"A/00"}},
        {R"(<svg/>)", R"(<svg/>)", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        const auto [out, calls] = pass(QString::fromUtf8(c.in));
        EXPECT_EQ(out, QString::fromUtf8(c.out));
        EXPECT_EQ(calls, c.calls);
    }
}

} // namespace metafile_svg_test
