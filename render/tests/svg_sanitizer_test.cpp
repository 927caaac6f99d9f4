/*
 * Checks the exact output of SvgSanitizer for raw SVG bytes, and of SvgTextScan for the style text
 * inside them. The helper clean turns a result or a refusal into one string, so tables of input
 * and expected text cover both outcomes. Picture tests build most of their data addresses from
 * QImage objects in memory, then look at which image elements survive, or ask embeddedImagePixels
 * for a count directly. No state is shared, so the tests can run in any order.
 */
#include "render/vector/svg_sanitizer.h"
#include "render/vector/svg_text_scan.h"

#include <QBuffer>
#include <QImage>

#include "model/tests/qstring_print.h"

#include <gtest/gtest.h>

namespace svg_sanitizer_test {

using namespace pellavo::render;
using namespace Qt::StringLiterals;

namespace {

// Folds both outcomes into one string: the cleaned SVG, or a refusal such as SvgRefused(notXml).
// Written SVG starts with '<', so the two cannot be confused. Any other kind of exception passes
// through and fails the test.
QString clean(const QByteArray& bytes)
{
    try {
        return SvgSanitizer::sanitize(bytes).svg;
    } catch (const SvgRefused& refused) {
        return refused.toString();
    }
}

// Leaves the data: prefix to the caller, which lets a test declare one type and supply another, as
// with the BMP bytes under image/png.
QString encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format)) << format;
    return QString::fromLatin1(bytes.toBase64());
}

// A one-bit picture: large sizes stay cheap to encode and decode.
QString pngAddress(int width, int height)
{
    QImage image(width, height, QImage::Format_Mono);
    // A new QImage holds uninitialised pixels, so without the fill the encoded bytes could differ
    // between runs.
    image.fill(0);
    return u"data:image/png;base64,"_s + encoded(image, "PNG");
}

QByteArray repeated(const QByteArray& head, const QByteArray& unit, int count, const QByteArray& tail)
{
    return head + unit.repeated(count) + tail;
}

} // namespace

// Some inputs break two rules, to fix which reason wins: broken XML is reported before too many
// elements, and a root that is not svg before too much depth. Reaching a limit therefore must not
// end the check early.
TEST(SvgSanitizer, RefusesWithAReason)
{
    // The element <svg/> takes 6 bytes, so the spaces bring the text to kMaxBytes, the largest
    // input accepted. The first case adds one byte to it.
    const QByteArray atLimit = QByteArray("<svg/>") + QByteArray(SvgSanitizer::kMaxBytes - 6, ' ');
    const struct {
        const char* name;
        // Not a C string, because one case holds a zero byte. Its length of 14 is passed
        // explicitly, since reading up to a terminator would stop after the a.
        QByteArray input;
        const char* expected;
    } cases[] = {
        {"one byte over", atLimit + ' ', "SvgRefused(tooLarge)"},
        {"internal subset", "<!DOCTYPE svg [<!ENTITY x 'y'>]><svg>&x;</svg>", "SvgRefused(internalDoctype)"},
        {"lone entity declaration", "<svg><!ENTITY x 'y'></svg>", "SvgRefused(internalDoctype)"},
        {"unclosed doctype", "<svg/><!doctype", "SvgRefused(internalDoctype)"},
        {"unclosed subset, then a plain doctype", "<!DOCTYPE a [ <!DOCTYPE b><svg/>", "SvgRefused(notXml)"},
        {"subset closed after a plain doctype", "<!DOCTYPE a [ <!DOCTYPE b> ]><svg/>", "SvgRefused(internalDoctype)"},
        {"unbalanced", "<svg><g></svg>", "SvgRefused(notXml)"},
        {"undeclared entity", "<svg>&nbsp;</svg>", "SvgRefused(notXml)"},
        {"undeclared prefix", "<svg><x:a/></svg>", "SvgRefused(notXml)"},
        {"control character in a name", QByteArray("<svg a\0\x08='1'/>", 14), "SvgRefused(notXml)"},
        {"character no name may hold", "<svg a\xC3\x97" "b='1'/>", "SvgRefused(notXml)"},
        {"local name starting with a digit", "<svg xmlns:x='urn:x' x:2a='1'/>", "SvgRefused(notXml)"},
        {"prefix declared twice", "<svg xmlns:a='urn:a' xmlns:a='urn:b'/>", "SvgRefused(notXml)"},
        {"default namespace declared twice", "<svg xmlns='urn:a' xmlns='urn:a'/>", "SvgRefused(notXml)"},
        {"character XML forbids", "<svg>\xEF\xBF\xBE</svg>", "SvgRefused(notXml)"},
        {"second doctype after the root", "<!DOCTYPE a><svg/><!DOCTYPE b>", "SvgRefused(notXml)"},
        {"no element", "svg", "SvgRefused(notXml)"},
        {"empty", "", "SvgRefused(notXml)"},
        {"two roots", "<svg/><svg/>", "SvgRefused(notXml)"},
        {"html", "<html><svg/></html>", "SvgRefused(notSvg)"},
        {"svg namespace, other name", "<s:html xmlns:s='http://www.w3.org/2000/svg'/>", "SvgRefused(notSvg)"},
        {"not XML before too many", repeated("<svg>", "<g/>", 200001, "<broken"), "SvgRefused(notXml)"},
        {"not SVG before too deep", repeated("<html>", "<g>", 300, QByteArray("</g>").repeated(300) + "</html>"),
         "SvgRefused(notSvg)"},
        {"200001 elements", repeated("<svg>", "<g/>", 200000, "</svg>"), "SvgRefused(tooManyElements)"},
        {"257 levels", repeated("<svg>", "<g>", 257, QByteArray("</g>").repeated(257) + "</svg>"),
         "SvgRefused(tooDeep)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(clean(c.input), QString::fromUtf8(c.expected));
    }
    EXPECT_EQ(toString(SvgRefusal::notSvg), u"SvgRefusal.notSvg"_s);
    EXPECT_STREQ(SvgRefused(SvgRefusal::tooDeep).what(), "SvgRefused(tooDeep)");

    // The limits themselves are accepted.
    EXPECT_EQ(clean(atLimit), u"<svg/>"_s);
    EXPECT_EQ(clean(repeated("<svg>", "<g/>", 199999, "</svg>")), u"<svg>"_s + u"<g/>"_s.repeated(199999) + u"</svg>"_s);
    // The root is level 0, so 256 nested groups pass and 257 are refused. The innermost one is
    // empty and is written as <g/>, which leaves 255 opening and 255 closing tags. The element
    // limit does count the root: 199999 children make 200000 elements.
    EXPECT_EQ(clean(repeated("<svg>", "<g>", 256, QByteArray("</g>").repeated(256) + "</svg>")),
              u"<svg>"_s + u"<g>"_s.repeated(255) + u"<g/>"_s + u"</g>"_s.repeated(255) + u"</svg>"_s);
}

// Lengths become pixels at 96 to the inch: 10cm is 10 / 2.54 * 96 = 377.953, 2pt is 2 / 72 * 96 =
// 2.667 and 2in is 192. Sizes that are zero, negative, in percent or unreadable are dropped. A
// view box is added when both sizes remain and the root has none of its own.
TEST(SvgSanitizer, RewritesWhatItKeeps)
{
    // Removal must not create what it removes. In the dash case, the declaration between u and rl(
    // leaves a space behind, because joining the halves would spell url(. In the import case,
    // cutting @import; out of @@import;import leaves a new @import, so the scan has to go on until
    // none remains.
    const struct {
        const char* name;
        QByteArray input;
        // A url() that is not allowed becomes none as a whole. Where its quoted address itself
        // holds a closing parenthesis, only the word url is replaced and the rest stays, which
        // still leaves no url() function.
        const char* expected;
    } cases[] = {
        {"doctype with identifiers, declaration and outer comments",
         "<?xml version=\"1.0\"?>\n<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" "
         "\"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\">\n<!--c--><svg xmlns=\"http://www.w3.org/2000/svg\">"
         "<rect/></svg>",
         "<svg xmlns=\"http://www.w3.org/2000/svg\"><rect/></svg>"},
        {"byte-order mark", "\xEF\xBB\xBF<svg/>", "<svg/>"},
        {"doctype first", "<!DOCTYPE svg><svg/>", "<svg/>"},
        {"byte-order mark, then a doctype", "\xEF\xBB\xBF<!DOCTYPE svg SYSTEM 'x.dtd'><svg/>", "<svg/>"},
        {"root of any prefix and namespace", "<s:svg xmlns:s='urn:other'><s:rect/></s:svg>",
         "<s:svg xmlns:s=\"urn:other\"/>"},
        {"event attributes everywhere", "<svg onload='a()' ONMOUSEOVER='b'><rect onClick='c' x='1'/></svg>",
         "<svg><rect x=\"1\"/></svg>"},
        {"references",
         "<svg xmlns:xlink='http://www.w3.org/1999/xlink'><use href=' #a'/>"
         "<use xlink:href='data:image/png;base64,AAAA'/><use href='http://example.com/x.svg#a'/>"
         "<use HREF='file:///etc/passwd'/><use xlink:href='data:text/html;base64,PHA+'/></svg>",
         "<svg xmlns:xlink=\"http://www.w3.org/1999/xlink\"><use href=\" #a\"/>"
         "<use xlink:href=\"data:image/png;base64,AAAA\"/><use/><use/><use/></svg>"},
        {"url() references",
         "<svg><rect fill='url(#grad)'/><rect fill='url(y.svg#g)'/><rect style=\"fill:url('x.png');stroke:red\"/>"
         "<rect fill='URL( \"#g\" )'/><rect fill='url(\"http://x/a)b\")'/></svg>",
         "<svg><rect fill=\"url(#grad)\"/><rect fill=\"none\"/><rect style=\"fill:none;stroke:red\"/>"
         "<rect fill=\"URL( &quot;#g&quot; )\"/><rect fill=\"none(&quot;http://x/a)b&quot;)\"/></svg>"},
        {"escapes that spell url(", "<svg><rect fill='\\75 rl(http://x)'/><style>.a{fill:u\\72l(http://x)}</style></svg>",
         "<svg><rect fill=\"_rl(http://x)\"/><style>.a{fill:u_l(http://x)}</style></svg>"},
        {"dash removal joins no reference",
         "<svg width='100' height='100'><path d='M0 0 L100 0' style='fill:ustroke-dasharray:1e-9;rl(http://x)'/></svg>",
         "<svg width=\"100\" height=\"100\" viewBox=\"0 0 100 100\"><path d=\"M0 0 L100 0\" style=\"fill:u rl(http://x)\"/></svg>"},
        {"url() on the root", "<svg style='background:url(http://x/y.png)'/>", "<svg style=\"background:none\"/>"},
        {"style sheet imports", "<svg><style>@import url(a.css);.x{fill:url(#g)}</style></svg>",
         "<svg><style>.x{fill:url(#g)}</style></svg>"},
        {"style sheet untouched keeps its CDATA", "<svg><style><![CDATA[.x{fill:red}]]></style></svg>",
         "<svg><style><![CDATA[.x{fill:red}]]></style></svg>"},
        {"imports the removal would assemble",
         "<svg><style>@@import;import 'http://x/a.css';.y{}</style></svg>", "<svg><style>.y{}</style></svg>"},
        {"style sheets hold only text", "<svg><style>.a{}<script>x</script><!--c--><?p?></style></svg>",
         "<svg><style>.a{}x</style></svg>"},
        {"elements off the list go with their content",
         "<svg xmlns='http://www.w3.org/2000/svg' xmlns:e='urn:editor'><title>T</title><script>alert(1)</script>"
         "<foreignObject><p/></foreignObject><a href='#x'><rect/></a><filter id='f'/><e:meta><rect/></e:meta>"
         "<!--c--><?pi x?><![CDATA[z]]><Rect/><textpath/><g>\n<desc>d</desc></g></svg>",
         "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:e=\"urn:editor\"><title>T</title><g>\n<desc>d</desc></g></svg>"},
        {"svg elements under a prefix", "<svg xmlns:s='http://www.w3.org/2000/svg'><s:rect/></svg>",
         "<svg xmlns:s=\"http://www.w3.org/2000/svg\"><s:rect/></svg>"},
        {"namespace declarations are not attributes", "<svg xmlns:onx='urn:a' xmlns:href='urn:b'><rect onx:a='1'/></svg>",
         "<svg xmlns:onx=\"urn:a\" xmlns:href=\"urn:b\"><rect onx:a=\"1\"/></svg>"},
        {"escaping", "<svg><text x='a&amp;b&lt;&quot;' y='1&#9;2&#10;3&#13;'>&lt;&amp;&gt;\"'&#13;</text></svg>",
         "<svg><text x=\"a&amp;b&lt;&quot;\" y=\"1&#9;2&#10;3&#13;\">&lt;&amp;&gt;\"'&#13;</text></svg>"},
        {"size in centimetres", "<svg width='10cm' height='5cm'/>",
         "<svg width=\"377.953\" height=\"188.976\" viewBox=\"0 0 377.953 188.976\"/>"},
        {"percent width", "<svg width='100%' height='50'/>", "<svg height=\"50\"/>"},
        {"own view box", "<svg width='200' height='100' viewBox='0 0 1 1'/>",
         "<svg width=\"200\" height=\"100\" viewBox=\"0 0 1 1\"/>"},
        {"negative, zero and signed sizes", "<svg width='-5' height=' 2in '/>", "<svg height=\"192\"/>"},
        {"zero height", "<svg width='+1e2px' height='0'/>", "<svg width=\"100\"/>"},
        {"fractions", "<svg width='1.5' height='2pt'/>", "<svg width=\"1.500\" height=\"2.667\" viewBox=\"0 0 1.500 2.667\"/>"},
        {"unreadable size", "<svg width='wide' height='1e999'/>", "<svg/>"},
        {"dashing over budget",
         "<svg viewBox='0 0 100 100' width='100' height='100'><path d='M0 0 L100 0' stroke-dasharray='0.0009'/></svg>",
         "<svg viewBox=\"0 0 100 100\" width=\"100\" height=\"100\"><path d=\"M0 0 L100 0\"/></svg>"},
        {"view box added to a root with children",
         "<svg width='10' height='5'><rect x='1'/><g id='g'><rect y='2'/></g></svg>",
         "<svg width=\"10\" height=\"5\" viewBox=\"0 0 10 5\"><rect x=\"1\"/><g id=\"g\"><rect y=\"2\"/></g></svg>"},
        {"removed elements count for no dashing",
         "<svg viewBox='0 0 100 100' width='100' height='100'><foreignObject>"
         "<path id='p' d='M0 0 L100 0' stroke-dasharray='0.0009'/></foreignObject><use href='#p'/>"
         "<path d='M0 0 L100 0' stroke-dasharray='5'/></svg>",
         "<svg viewBox=\"0 0 100 100\" width=\"100\" height=\"100\"><use href=\"#p\"/>"
         "<path d=\"M0 0 L100 0\" stroke-dasharray=\"5\"/></svg>"},
        {"dashing within budget",
         "<svg viewBox='0 0 100 100' width='100' height='100'><path d='M0 0 L100 0' stroke-dasharray='5'/></svg>",
         "<svg viewBox=\"0 0 100 100\" width=\"100\" height=\"100\"><path d=\"M0 0 L100 0\" stroke-dasharray=\"5\"/></svg>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(clean(c.input), QString::fromUtf8(c.expected));
    }
}

// An image element stays when its address is a data: picture of an accepted type that really
// decodes. The declared type need not match the bytes. A fragment is not enough here, although a
// use element keeps one.
TEST(SvgSanitizer, KeepsOnlyEmbeddedPicturesThatDecode)
{
    QImage colour(3, 2, QImage::Format_RGB32);
    colour.fill(Qt::red);
    const struct {
        const char* name;
        // The edits fall at chosen places. The prefix data:image/png;base64, has 22 characters, so
        // white space inserted at 40 lands within the base64. The first 60 characters leave 38 of
        // base64, or 28 bytes, which end inside the PNG header chunk.
        QString href;
        bool kept;
    } cases[] = {
        {"png", pngAddress(4, 3), true},
        {"png with white space in the base64", pngAddress(4, 3).insert(40, u"\n  "_s), true},
        {"jpeg", u"data:image/jpeg;base64,"_s + encoded(colour, "JPEG"), true},
        {"bmp declared as png", u"data:image/png;base64,"_s + encoded(colour, "BMP"), true},
        {"webp", u"data:image/webp;base64,"_s + encoded(colour, "WEBP"), true},
        {"gif", u"data:image/gif;base64,R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7"_s, true},
        {"not a picture", u"data:image/png;base64,"_s + QString::fromLatin1(QByteArray("hello").toBase64()), false},
        {"truncated png", pngAddress(4, 3).left(60), false},
        {"bad base64", u"data:image/png;base64,iVBO*Rw0KGgo="_s, false},
        {"svg inside", u"data:image/svg+xml;base64,PHN2Zy8+"_s, false},
        {"external", u"http://example.com/a.png"_s, false},
        {"fragment", u"#pic"_s, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The second image has no address and has to go in each case, so a kept picture gives a
        // count of 1 and a dropped one 0.
        const QString out = clean("<svg><image href='" + c.href.toUtf8() + "'/><image/></svg>");
        EXPECT_EQ(out.count(u"<image"_s), c.kept ? 1 : 0) << out.left(200).toStdString();
    }
    EXPECT_EQ(SvgSanitizer::embeddedImagePixels(pngAddress(30, 20), 1000), 600);
    // Declared larger than what is left: answered from the header.
    EXPECT_EQ(SvgSanitizer::embeddedImagePixels(pngAddress(30, 20), 10), 600);
    // A sound header over data that does not decode: no size, even when it declares
    // exactly what is left (it would take the rest of the budget from the pictures after it).
    QByteArray bytes = QByteArray::fromBase64(pngAddress(30, 20).mid(22).toLatin1());
    const qsizetype data = bytes.indexOf("IDAT") + 4;
    // Overwrites everything from the first compressed byte up to the closing IEND chunk, whose 12
    // bytes are length, type and checksum. The total length is unchanged, so the header still
    // declares 30 by 20 while the pixel data is broken.
    bytes.replace(data, bytes.size() - 12 - data, QByteArray(bytes.size() - 12 - data, '\x55'));
    const QString damaged = u"data:image/png;base64,"_s + QString::fromLatin1(bytes.toBase64());
    // The header alone answers when the size is strictly above what is left: 600 against 599. With
    // 600 or 601 left the data has to be decoded, which fails and gives no size.
    EXPECT_EQ(SvgSanitizer::embeddedImagePixels(damaged, 599), 600) << "declared past what is left";
    EXPECT_EQ(SvgSanitizer::embeddedImagePixels(damaged, 600), std::nullopt) << "declaring exactly what is left";
    EXPECT_EQ(SvgSanitizer::embeddedImagePixels(damaged, 601), std::nullopt) << "declaring less than is left";
}

TEST(SvgSanitizer, CapsThePixelsOfAllPictures)
{
    // 30,000,000 pixels each: three fit, the fourth would pass the total, and
    // 10,000,000 more reach it exactly.
    const QByteArray big = pngAddress(5000, 6000).toLatin1();
    const QByteArray tenMillion = pngAddress(2000, 5000).toLatin1();
    const QByteArray one = pngAddress(1, 1).toLatin1();
    // After a, b and c the sum is 90,000,000. Picture d would make 120,000,000 and is dropped
    // without being counted, so e still fits and brings the sum to 100,000,000. One more pixel is
    // then too many for f.
    const QString out = clean("<svg><image id='a' href='" + big + "'/><image id='b' href='" + big +
                              "'/><image id='c' href='" + big + "'/><image id='d' href='" + big +
                              "'/><image id='e' href='" + tenMillion + "'/><image id='f' href='" + one + "'/></svg>");
    for (const char* id : {"a", "b", "c", "e"})
        EXPECT_TRUE(out.contains(QStringLiteral("id=\"%1\"").arg(QLatin1StringView(id)))) << id;
    for (const char* id : {"d", "f"})
        EXPECT_FALSE(out.contains(QStringLiteral("id=\"%1\"").arg(QLatin1StringView(id)))) << id;
    // One picture over the per-picture cap, known from its header.
    EXPECT_FALSE(clean("<svg><image href='" + pngAddress(10001, 10000).toLatin1() + "'/></svg>").contains(u"<image"_s));
}

TEST(SvgTextScan, UrlRewritesAndImports)
{
    const struct {
        const char* text;
        const char* rewritten;
    } cases[] = {
        {"url(#a) url( '#b' ) url(\"#c\")", "url(#a) url( '#b' ) url(\"#c\")"},
        {"url(http://x) url('y.svg#g') url()", "none none none"},
        {"url(data:image/PNG;base64,AA)", "url(data:image/PNG;base64,AA)"},
        {"url(data:image/svg+xml;base64,AA)", "none"},
        {"url('#a\") url(a'b)", "none('#a\") none(a'b)"},
        {"url(#a", "none(#a"},
        {"uRl(x)", "none"},
    };
    // A url() with a stray quote or no closing parenthesis has no clear end, so only its name is
    // replaced: url(#a becomes none(#a, even though the target by itself would be allowed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SvgTextScan::rewriteUrls(QString::fromUtf8(c.text)), QString::fromUtf8(c.rewritten));
    }
    // The match ignores case, and an import without a semicolon runs to the end of the text.
    EXPECT_EQ(SvgTextScan::removeImports(u"a@IMPORT 'x';b@import c"_s), u"ab"_s);
    // Each removal assembles the next import: the text becomes @@import;import 'x';y, then @import
    // 'x';y, then y. A single pass would leave an import behind.
    EXPECT_EQ(SvgTextScan::removeImports(u"@@@import;import;import 'x';y"_s), u"y"_s);
    const struct {
        const char* text;
        const char* cleaned;
    } escapes[] = {
        {"\\75 rl(x)", "_rl(x)"},         // hex, with its white space
        {"\\000055\\52\\4c(x)", "___(x)"}, // six digits; upper case
        {"\\u\\r\\L", "___"},              // letters escaped as themselves
        {"\\\\75", "\\\\75"},             // an escaped backslash, then digits
        {"\\66ill \\a", "\\66ill \\a"},  // other letters stay
    };
    // An escape that stands for u, r or l, in either case, becomes an underscore instead of being
    // decoded, so it can no longer help to spell url. Hex 75 is u and 55 is U; hex 66 is f and
    // stays as written. An escaped backslash uses up both characters, so the 75 after it is plain
    // text.
    for (const auto& c : escapes) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SvgTextScan::withoutEscapedUrlLetters(QString::fromUtf8(c.text)), QString::fromUtf8(c.cleaned));
    }
}

} // namespace svg_sanitizer_test
