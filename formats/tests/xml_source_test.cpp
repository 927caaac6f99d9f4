#include "formats/xml/xml_source.h"

#include "xml_test_support.h"

namespace xml_source_test {

using namespace pellavo::formats;
using namespace pellavo::formats::testing;

namespace {

QByteArray utf16(const QString& text, bool littleEndian, bool mark = true)
{
    QByteArray out;
    if (mark)
        out += littleEndian ? QByteArray("\xFF\xFE", 2) : QByteArray("\xFE\xFF", 2);
    for (QChar c : text) {
        const char lo = char(c.unicode() & 0xFF), hi = char(c.unicode() >> 8);
        out += littleEndian ? lo : hi;
        out += littleEndian ? hi : lo;
    }
    return out;
}

} // namespace

TEST(XmlSourceText, Utf8MarkIsKeptAndWrittenBack)
{
    const QByteArray bytes = "\xEF\xBB\xBF<a>\xC3\xA9</a>";
    const auto src = XmlSourceText::decode(bytes, "e.xml");
    EXPECT_EQ(src.encoding, XmlEncoding::utf8);
    EXPECT_TRUE(src.hasBom);
    EXPECT_EQ(src.text, QString::fromUtf8("<a>\xC3\xA9</a>"));
    EXPECT_EQ(src.encode(src.text), bytes);
}

TEST(XmlSourceText, OnlyTheFirstMarkIsTakenAsOne)
{
    // A second mark is the character U+FEFF, kept in the text; before the root
    // element it is not white space.
    const QByteArray doubled = "\xEF\xBB\xBF\xEF\xBB\xBF<a>\xEF\xBB\xBF</a>";
    const auto src = XmlSourceText::decode(doubled, "e.xml");
    EXPECT_EQ(src.text, QChar(0xFEFF) + QString("<a>") + QChar(0xFEFF) + "</a>");
    EXPECT_EQ(src.encode(src.text), doubled);
    EXPECT_EQ(problemOfBytes(doubled), PackageProblem::xmlMalformed);
    const QByteArray inside = "\xEF\xBB\xBF<a>\xEF\xBB\xBF</a>";
    EXPECT_EQ(XmlPart::parse("e.xml", inside).bytes(), inside);
}

TEST(XmlSourceText, Utf16WithMarkReadsInBothByteOrdersAndRoundTrips)
{
    const QString text = QString::fromUtf8("<a>\xF0\x9F\x98\x80 \xC3\xA9</a>");
    for (const bool le : {true, false}) {
        const QByteArray bytes = utf16(text, le);
        const auto src = XmlSourceText::decode(bytes, "e.xml");
        EXPECT_EQ(src.encoding, le ? XmlEncoding::utf16le : XmlEncoding::utf16be);
        EXPECT_TRUE(src.hasBom);
        EXPECT_EQ(src.text, text);
        EXPECT_EQ(src.encode(src.text), bytes);
    }
}

TEST(XmlSourceText, RefusesWhatCannotBeDecodedFaithfully)
{
    struct Row {
        const char* what;
        QByteArray bytes;
    };
    const Row rows[] = {
        {"utf-16 without a mark, little endian", utf16("<a/>", true, false)},
        {"utf-16 without a mark, big endian", utf16("<a/>", false, false)},
        {"utf-16 of odd length", utf16("<a/>", true) + 'x'},
        {"utf-16 lone high surrogate", QByteArray("\xFF\xFE<\x00\x00\xD8>\x00", 8)},
        {"utf-16 lone low surrogate", QByteArray("\xFF\xFE<\x00\x00\xDC>\x00", 8)},
        {"overlong utf-8", QByteArray("<a>\xC0\x80</a>")},
        {"encoded surrogate", QByteArray("<a>\xED\xA0\x80</a>")},
        {"truncated sequence", QByteArray("<a>\xE2\x82</a>")},
        {"above U+10FFFF", QByteArray("<a>\xF4\x90\x80\x80</a>")},
        {"stray continuation byte", QByteArray("<a>\x80</a>")},
        {"unknown encoding with high bytes", QByteArray("<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><a>\x82\xA0</a>")},
    };
    for (const auto& row : rows)
        EXPECT_EQ(problemOfBytes(row.bytes), PackageProblem::xmlEncoding) << row.what;
}

TEST(XmlSourceText, DeclaredEncodingsPickLatin1AsciiOrUtf8)
{
    const QByteArray cp1252 = "<?xml version='1.0' encoding='WINDOWS-1252'?><a>\x80\xE9</a>";
    auto src = XmlSourceText::decode(cp1252, "e.xml");
    EXPECT_EQ(src.encoding, XmlEncoding::latin1);
    EXPECT_FALSE(src.hasBom);
    // Bytes 80 to 9F stay C1 controls even under the windows-1252 names.
    EXPECT_EQ(src.text.at(src.text.indexOf("<a>") + 3).unicode(), 0x80);
    EXPECT_EQ(src.encode(src.text), cp1252);

    const QByteArray sjisAscii = "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><a>plain</a>";
    src = XmlSourceText::decode(sjisAscii, "e.xml");
    EXPECT_EQ(src.encoding, XmlEncoding::ascii);

    // A declared UTF-16 without a mark that does not look like UTF-16 is UTF-8.
    src = XmlSourceText::decode("<?xml version=\"1.0\" encoding=\"UTF-16\"?><a>\xC3\xA9</a>", "e.xml");
    EXPECT_EQ(src.encoding, XmlEncoding::utf8);
    EXPECT_TRUE(src.text.endsWith(QString::fromUtf8("\xC3\xA9</a>")));
}

TEST(XmlSourceText, DeclaredEncodingFollowsTheDeclarationPattern)
{
    struct Row {
        QByteArray bytes;
        std::optional<QString> expected;
    };
    const Row rows[] = {
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", QString("utf-8")},
        {"  \n<?xml version='1.0'  encoding = ' Latin1 ' ?>", QString("latin1")},
        {"<?xml version=\"1.0\" encoding=\"cp1252'?>", QString("cp1252")}, // quotes need not match
        {"<?xml version=\"1.0\"?><a encoding=\"latin1\"/>", std::nullopt},  // past the declaration's ">"
        {"<a/><?xml version=\"1.0\" encoding=\"latin1\"?>", std::nullopt},
        {"<?xml version=\"1.0\"encoding=\"latin1\"?>", std::nullopt}, // no white space before
        {"<?xml version=\"1.0\" standalone=\"yes\"?>", std::nullopt},
        {"<?xml version=\"1.0\" encoding=\"\" encoding=\"l1\"?>", QString("l1")},
        {"<?xml " + QByteArray(200, ' ') + "encoding=\"latin1\"?>", std::nullopt}, // beyond 200 bytes
    };
    for (const auto& row : rows)
        EXPECT_EQ(XmlSourceText::declaredEncoding(row.bytes), row.expected) << row.bytes.toStdString();
}

TEST(XmlSourceText, SingleByteEncodingsWriteReferencesForWhatTheyCannotHold)
{
    const QString text = QString::fromUtf8("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    EXPECT_EQ(XmlSourceText::encodeSingleByte(text, 0xFF), QByteArray("a\xE9&#8364;&#128512;"));
    EXPECT_EQ(XmlSourceText::encodeSingleByte(text, 0x7F), QByteArray("a&#233;&#8364;&#128512;"));
}

TEST(XmlSourceText, EncodingPrintsItsTypeAndMember)
{
    EXPECT_EQ(enumText(XmlEncoding::utf16be), "XmlEncoding.utf16be");
    EXPECT_EQ(valueName(XmlEncoding::latin1), "latin1");
}

TEST(XmlSourceText, Utf8DecodesEverySequenceLengthAtEveryAlignment)
{
    // Multi-byte characters placed across the sixteen-byte ASCII stretches,
    // ending the input at every position.
    const QByteArray pieces = "<a>abcdefghijklmnopq\xC3\xA9rstuvwxyz0123456789\xE2\x82\xAC"
                              "ABCDEFGHIJKLMNOP\xF0\x9F\x98\x80QRSTUVWXYZ\xEF\xBF\xBD\xC2\x80</a>";
    for (int shift = 0; shift < 17; ++shift) {
        const QByteArray bytes = "<a>" + QByteArray(shift, 'x') + pieces.mid(3);
        const auto src = XmlSourceText::decode(bytes, "e.xml");
        EXPECT_EQ(src.text, QString::fromUtf8(bytes)) << shift;
        EXPECT_EQ(src.encode(src.text), bytes) << shift;
    }
    for (const char* cut : {"\xC3", "\xE2\x82", "\xF0\x9F\x98", "\xF0\x9F"}) {
        const QByteArray bytes = QByteArray(40, 'x') + cut;
        EXPECT_THROW((void)XmlSourceText::decode(bytes, "e.xml"), PackageRejected) << cut;
    }
}

// A large part is decoded one byte per character, the characters at or above
// U+0100 kept aside, until they are too many, and to UTF-16 from there on: the
// same text, count of "<" and refusals as decoding it whole, wherever the
// pieces cut it.
TEST(XmlSourceText, Utf8DecodedNarrowIsTheWholeDecoded)
{
    const QByteArray ascii = "<a b='c'>" + QByteArray(37, 'x') + "</a>";
    QByteArray many; // more characters kept aside than the text is worth as UTF-16
    QByteArray words; // as many, in words among markup: kept aside in runs
    for (int i = 0; i < 5000; ++i) {
        many += "\xE2\x82\xAC<";
        words += "<p a='" + QByteArray(90, 'x') + "'>" + QByteArray("\xE6\xBC\xA2").repeated(10) + "</p>";
    }
    struct Row {
        QByteArray bytes;
        int64_t aside; // code units kept aside; -1 when widened
        qsizetype step = 1; // the smallest piece tried
    };
    const Row rows[] = {
        {"", 0},
        {"\xEF\xBB\xBF<a/>", 0},
        {ascii, 0},
        {"<a>\xC3\xA9\xC2\x80\xC3\xBF" + QByteArray(20, 'x') + "\xC2\xA0<b/></a>", 0},
        {ascii + "\xE2\x82\xAC" + ascii, 1},
        {"\xC3\xA9" + ascii + "\xC4\x80<\xC3\xA9\xE2\x97\x8F", 2},
        {ascii + ascii + "\xF0\x9F\x98\x80", 2},
        {"\xEF\xBF\xBE\xEF\xBF\xBF\xDF\xBF", 3},
        {ascii + many + ascii, -1, 997},
        {ascii + words + ascii, 50000, 997},
        // refused
        {"<a>\xC0\x80</a>", 0},
        {"<a>\xC1\xBF</a>", 0},
        {"<a>\xC3</a>", 0},
        {"<a>\xC3\xC3\xA9</a>", 0},
        {"<a>\x80</a>", 0},
        {ascii + "\xE2\x82", 0},
        {ascii + "\xC3\xA9\xED\xA0\x80", 0},
        {ascii + "\xE2\x82\xAC\xF4\x90\x80\x80", 0},
        {"<a>\xF8\x88\x80\x80\x80</a>", 0},
        {many + "\xE2", 0, 997},
    };
    for (const Row& row : rows) {
        std::optional<XmlSourceText> whole;
        try {
            whole = XmlSourceText::decode(row.bytes, "e.xml");
        } catch (const PackageRejected&) {
        }
        const qsizetype n = row.bytes.size();
        for (qsizetype size = row.step; size <= std::max<qsizetype>(n, 1); size += row.step) {
            SCOPED_TRACE(row.bytes.left(80).toHex().toStdString() + " in pieces of " + std::to_string(size));
            Utf8TextDecoder decoder(n, "e.xml", 0);
            for (qsizetype at = 0; at < n; at += size)
                decoder.feed(QByteArrayView(row.bytes.constData() + at, std::min(size, n - at)));
            if (!whole) {
                EXPECT_THROW((void)decoder.finish(), PackageRejected);
                continue;
            }
            const XmlSourceText pieces = decoder.finish();
            EXPECT_EQ(pieces.units().toString(), whole->text);
            EXPECT_EQ(pieces.units().size(), whole->text.size());
            EXPECT_EQ(pieces.openings, whole->openings);
            EXPECT_EQ(pieces.hasBom, whole->hasBom);
            if (row.aside < 0) {
                EXPECT_EQ(pieces, *whole);
                continue;
            }
            EXPECT_TRUE(pieces.narrow);
            EXPECT_TRUE(pieces.text.isEmpty());
            EXPECT_EQ(pieces.wider ? int64_t(pieces.wider->size()) : 0, row.aside);
        }
    }
    // Below the size it starts from, the text is UTF-16 as before.
    Utf8TextDecoder small(6, "e.xml", 7);
    small.feed("<a>\xC3\xA9");
    const XmlSourceText wide = small.finish();
    EXPECT_FALSE(wide.narrow);
    EXPECT_EQ(wide.text, QString::fromUtf16(u"<a>\u00E9"));
}

// The reader trusts this count to refuse a part with too many elements before
// it builds any: it must be exact wherever the "<" stand.
TEST(XmlSourceText, Utf8DecodingCountsEveryAngleBracket)
{
    const QByteArray e = "\xC3\xA9";
    const QByteArray rows[] = {
        "",
        "<",
        "<a>x</a>",
        QByteArray(15, '<'),
        QByteArray(16, '<'),
        QByteArray(17, '<') + e + QByteArray(33, '<'),
        QByteArray(16 * 255, '<') + "<<",        // past what a lane holds
        QByteArray(16 * 256 + 7, '<') + e + "<", // and past a non-ASCII break
        (e + "<a>" + QByteArray(40, 'x') + "</a>").repeated(300),
        QByteArray(100000, 'x') + "<",
    };
    for (const QByteArray& row : rows) {
        const auto src = XmlSourceText::decode(row, "e.xml");
        EXPECT_EQ(src.openings, row.count('<')) << row.size();
    }
    // Other encodings leave the count to the reader.
    EXPECT_EQ(XmlSourceText::decode(utf16("<a/>", true), "e.xml").openings, -1);
    EXPECT_EQ(XmlSourceText::decode("<?xml version='1.0' encoding='latin1'?><a/>", "e.xml").openings, -1);
}

// Fed in pieces cut anywhere, a sequence or the mark included, the decoder
// gives what decode() gives for the whole, refusals too.
TEST(XmlSourceText, Utf8DecodedInPiecesIsTheWholeDecoded)
{
    const QByteArray rows[] = {
        "",
        "<",
        "<a",
        "\xEF\xBB",
        "\xEF\xBB\xBF",
        "\xEF\xBB\xBF\xEF\xBB\xBF<a/>",
        "<a>abcdefghijklmnopq\xC3\xA9rstuv\xE2\x82\xAC" "ABCDEFGHIJKLMNOPQRS\xF0\x9F\x98\x80\xEF\xBF\xBD</a>",
        "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80<\xC2\x80<",
        // refused
        "<a>\xC0\x80</a>",
        "<a>\xED\xA0\x80</a>",
        "<a>\xE2\x82</a>",
        "<a>\xF4\x90\x80\x80</a>",
        "<a>\x80</a>",
        "<a>\xF0\x9F\x98",
        "<a>\xE2",
        "\xE2\x82",
        "<a>\xE2\x82\xE2\x82\xE2\x82\xE2\x82\xE2</a>",
        "<a>\xF8\x88\x80\x80\x80</a>",
    };
    for (const QByteArray& row : rows) {
        std::optional<XmlSourceText> whole;
        try {
            whole = XmlSourceText::decode(row, "e.xml");
        } catch (const PackageRejected&) {
        }
        for (qsizetype size = 1; size <= std::max<qsizetype>(row.size(), 1); ++size) {
            SCOPED_TRACE(row.toHex().toStdString() + " in pieces of " + std::to_string(size));
            Utf8TextDecoder decoder(row.size(), "e.xml");
            for (qsizetype at = 0; at < row.size(); at += size)
                decoder.feed(QByteArrayView(row.constData() + at, std::min(size, row.size() - at)));
            if (!whole) {
                EXPECT_THROW((void)decoder.finish(), PackageRejected);
                continue;
            }
            const XmlSourceText pieces = decoder.finish();
            EXPECT_EQ(pieces, *whole);
        }
    }
    // More bytes than announced are refused, not written past the text.
    Utf8TextDecoder decoder(3, "e.xml");
    decoder.feed("<a/>");
    EXPECT_THROW((void)decoder.finish(), PackageRejected);
    Utf8TextDecoder narrow(3, "e.xml", 0);
    narrow.feed("<a/>");
    EXPECT_THROW((void)narrow.finish(), PackageRejected);
    // Which bytes are taken for UTF-8.
    EXPECT_TRUE(XmlSourceText::decodesAsUtf8("<?xml version='1.0' encoding='UTF-8'?><a/>"));
    EXPECT_TRUE(XmlSourceText::decodesAsUtf8("\xEF\xBB\xBF<?xml version='1.0' encoding='latin1'?>"));
    EXPECT_TRUE(XmlSourceText::decodesAsUtf8("<a/>"));
    EXPECT_FALSE(XmlSourceText::decodesAsUtf8("<?xml version='1.0' encoding='latin1'?><a/>"));
    EXPECT_FALSE(XmlSourceText::decodesAsUtf8(utf16("<a/>", true)));
    EXPECT_FALSE(XmlSourceText::decodesAsUtf8(utf16("<a/>", false, false)));
}

// A long text is encoded in pieces into bytes sized once: the bytes are those
// of one conversion, a surrogate pair across the seam of two pieces and a lone
// surrogate included, with and without the mark.
TEST(XmlSourceText, ALongTextEncodesAsOneConversionWould)
{
    const qsizetype piece = qsizetype(1) << 20; // the length from which it goes in pieces
    const QString pair = QString::fromUtf8("\xF0\x9F\x98\x80");
    struct Case {
        const char* name;
        QString text;
    };
    const Case cases[] = {
        {"ascii", QString(piece * 2 + 7, u'a')},
        {"pair across the seam", QString(piece - 1, u'a') + pair + QString(10, u'b')},
        {"pair just after the seam", QString(piece, u'a') + pair + QString::fromUtf8("\xC3\xA9")},
        {"lone high surrogate at the seam", QString(piece - 1, u'a') + QChar(0xD83D) + QString(5, u'c')},
        {"lone low surrogate", QString(piece + 3, u'a') + QChar(0xDE00) + QString::fromUtf8("\xE2\x82\xAC")},
        {"mixed widths", QString::fromUtf8("\xC3\xA9\xE2\x82\xAC").repeated(int(piece / 2) + 1) + pair.repeated(5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_GT(c.text.size(), piece);
        for (const bool mark : {false, true}) {
            const QByteArray head = mark ? QByteArray("\xEF\xBB\xBF") : QByteArray();
            const auto src = XmlSourceText::decode(head + "<a/>", "e.xml");
            ASSERT_EQ(src.hasBom, mark);
            const QByteArray bytes = src.encode(c.text);
            EXPECT_TRUE(bytes == head + c.text.toUtf8());
            EXPECT_LE(bytes.capacity() - bytes.size(), 64);
        }
    }
}

} // namespace xml_source_test
