/*
 * Reads fonts assembled in memory and checks the metrics, names, character coverage and failures
 * the reader reports. The reader tests start from one basic set of tables, then drop, replace or
 * append some before the bytes are built, so a changed result comes from the changed table. The
 * last two tests leave the reader out and ask coverage objects directly whether a text needs a
 * glyph they lack.
 */
#include "render/fonts/open_type_reader.h"
#include "render/tests/sfnt_builder.h"

#include <gtest/gtest.h>

namespace open_type_reader_test {

using namespace pellavo::render;
using namespace sfnt_builder;

// Only FontFormatError is turned into text; another exception type would escape and fail the test
// that called this.
QString failureOf(const QByteArray& bytes)
{
    try {
        (void)OpenTypeReader(bytes).read();
    } catch (const FontFormatError& e) {
        return e.message();
    }
    // A font that reads without error gives this text, which matches none of the expected
    // messages, so a missing failure shows up as a mismatch.
    return QStringLiteral("(no failure)");
}

// The list is taken by value, so the caller's tables stay whole and calls can be nested to drop
// several tags.
std::vector<Table> without(std::vector<Table> tables, const char* tag)
{
    std::erase_if(tables, [tag](const Table& t) { return t.tag == tag; });
    return tables;
}

// Swaps the data in place and keeps the table order. A tag that is not in the list changes
// nothing, so a new table such as OS/2 has to be appended instead.
std::vector<Table> replacing(std::vector<Table> tables, const char* tag, QByteArray data)
{
    for (Table& t : tables) {
        if (t.tag == tag)
            t.data = data;
    }
    return tables;
}

// Turns the parallel lists of starts and ends into pairs that compare in one step; both ends of a
// pair are inclusive.
std::vector<std::pair<int, int>> rangesOf(const CodePointCoverage& c)
{
    std::vector<std::pair<int, int>> out;
    for (size_t i = 0; i < c.starts().size(); ++i)
        out.emplace_back(c.starts()[i], c.ends()[i]);
    return out;
}

TEST(OpenTypeReader, RefusesWhatIsNotASingleFace)
{
    QByteArray truncatedDirectory = sfnt(basicTables());
    // An sfnt header takes 12 bytes and a directory record 16, so 20 bytes end in the middle of
    // the first record.
    truncatedDirectory.truncate(20);
    QByteArray tableOutside = sfnt(basicTables());
    tableOutside.truncate(tableOutside.size() - 8); // the name table now runs past the end
    // The messages also fix the order of the checks: 11 bytes are refused as no font at all, 16
    // bytes with a foreign tag as the wrong kind, and with both name and head gone it is head that
    // is reported.
    const std::vector<std::pair<QByteArray, QString>> cases = {
        {QByteArray(11, 'x'), QStringLiteral("não é uma fonte")},
        {QByteArray("ttcf") + QByteArray(12, '\0'), QStringLiteral("não é uma fonte TrueType nem OpenType")},
        {QByteArray("wOFF") + QByteArray(12, '\0'), QStringLiteral("não é uma fonte TrueType nem OpenType")},
        {truncatedDirectory, QStringLiteral("a fonte acaba antes do esperado")},
        {tableOutside, QStringLiteral("a tabela name sai do arquivo")},
        {sfnt(without(basicTables(), "hhea")), QStringLiteral("falta a tabela hhea")},
        {sfnt(without(basicTables(), "name")), QStringLiteral("falta a tabela name")},
        {sfnt(without(without(basicTables(), "name"), "head")), QStringLiteral("falta a tabela head")},
    };
    for (const auto& [bytes, message] : cases)
        EXPECT_EQ(failureOf(bytes), message);
    EXPECT_NO_THROW((void)OpenTypeReader(sfnt(basicTables(), 0x4F54544F)).read()); // OTTO
    EXPECT_NO_THROW((void)OpenTypeReader(sfnt(basicTables(), 0x74727565)).read()); // true
}

TEST(OpenTypeReader, MetricsFromHheaAndFullOs2Only)
{
    std::vector<Table> tables = basicTables();
    // The descender goes in as -250 and is expected back as a positive 250, next to the ascender
    // 950.
    tables.push_back({"OS/2", os2(78, 400, 8, 950, -250)});
    const OpenTypeInfo full = OpenTypeReader(sfnt(tables)).read();
    EXPECT_EQ(full.lineMetrics, (FontVerticalMetrics{1000, 800, 200}));
    EXPECT_EQ(full.typoMetrics, (FontVerticalMetrics{1000, 950, 250}));
    EXPECT_EQ(full.embeddingFlags, 8);
    // The tags come back in the order they were put in, with the appended OS/2 last, not sorted.
    EXPECT_EQ(full.tables, (QStringList{"head", "hhea", "cmap", "name", "OS/2"}));

    std::vector<Table> shortOs2 = basicTables();
    // With 77 in place of 78 the table is not used: the flag value 8 is passed again but reads as
    // 0, and the typographic metrics fall back to the line metrics. The read itself still
    // succeeds.
    shortOs2.push_back({"OS/2", os2(77, 400, 8)});
    const OpenTypeInfo info = OpenTypeReader(sfnt(shortOs2)).read();
    EXPECT_EQ(info.embeddingFlags, 0);
    EXPECT_EQ(info.typoMetrics, info.lineMetrics);
}

TEST(OpenTypeReader, CopyrightPrefersWindowsEnglish)
{
    const auto withNames = [](std::vector<NameRecord> records) {
        return OpenTypeReader(sfnt(replacing(basicTables(), "name", name(records)))).read().copyright;
    };
    EXPECT_EQ(withNames({{1, 0, 0, 0, "Mac (c)"}, {3, 1, 0x0409, 0, "Win (c)"}}), QStringLiteral("Win (c)"));
    EXPECT_EQ(withNames({{3, 1, 0x0409, 0, "Win (c)"}, {1, 0, 0, 0, "Mac (c)"}}), QStringLiteral("Win (c)"));
    EXPECT_EQ(withNames({{1, 0, 0, 0, "Mac (c)"}, {3, 1, 0x0416, 0, "Outra"}}), QStringLiteral("Mac (c)"));
    EXPECT_EQ(withNames({{3, 1, 0x0409, 1, "Família"}}), std::nullopt);
}

TEST(OpenTypeReader, CoverageFromFormat4)
{
    // A segment is first code, last code and delta, and the glyph is code plus delta: 0x20 with
    // delta -0x20 gives glyph 0, so the space drops out of the first result.
    const auto coverage = [](std::vector<Segment> segs) {
        return OpenTypeReader(sfnt(replacing(basicTables(), "cmap", cmap({{3, 1, format4(segs)}})))).read().coverage;
    };
    // The sentinel never covers U+FFFF; a delta mapping to glyph 0 covers nothing.
    EXPECT_EQ(rangesOf(coverage({{0x41, 0x43, 1}, {0x20, 0x20, -0x20}, {0xFFFF, 0xFFFF, 1}})),
              (std::vector<std::pair<int, int>>{{0x41, 0x43}}));
    // Overlapping and repeated segments are counted once per code point and merged.
    EXPECT_EQ(rangesOf(coverage({{0x41, 0x50, 1}, {0x48, 0x60, 1}, {0x41, 0x60, 1}, {0x61, 0x61, 5}})),
              (std::vector<std::pair<int, int>>{{0x41, 0x61}}));
}

TEST(OpenTypeReader, WholeRangeOverlappingFormat4StaysBounded)
{
    // Many segments each claiming the whole BMP: every code point is marked
    // once per segment at most, and the result is one range.
    std::vector<Segment> segs(1500, Segment{0x0000, 0xFFFE, 1});
    // Delta 1 takes 0x0000 to glyph 1 and 0xFFFE to glyph 0xFFFF, so no code point is lost to
    // glyph 0 and the range stays unbroken. The subtable is registered under platform 0, which the
    // reader accepts as Unicode just like platform 3, encoding 1.
    const OpenTypeInfo info =
        OpenTypeReader(sfnt(replacing(basicTables(), "cmap", cmap({{0, 3, format4(segs)}})))).read();
    EXPECT_EQ(rangesOf(info.coverage), (std::vector<std::pair<int, int>>{{0x0000, 0xFFFE}}));
}

TEST(OpenTypeReader, CoverageFromFormat12WinsOverFormat4)
{
    // The digits stand only in the format 4 subtable, so U+0030 being uncovered at the end shows
    // that the two subtables are not combined.
    const QByteArray f4 = format4({{0x30, 0x39, 1}});
    const QByteArray f12 = format12({{0x41, 0x45, 0}, {0x60, 0x60, 0}, {0x46, 0x4A, 9}, {0x1F600, 0x1F64F, 30}});
    const OpenTypeInfo info =
        OpenTypeReader(sfnt(replacing(basicTables(), "cmap", cmap({{3, 1, f4}, {3, 10, f12}})))).read();
    // U+0041 maps to glyph 0: the group covers from U+0042; U+0060 alone adds nothing;
    // touching ranges merge.
    EXPECT_EQ(rangesOf(info.coverage), (std::vector<std::pair<int, int>>{{0x42, 0x4A}, {0x1F600, 0x1F64F}}));
    EXPECT_TRUE(info.coverage.covers(0x1F600));
    EXPECT_FALSE(info.coverage.covers(0x41));
    EXPECT_FALSE(info.coverage.covers(0x30));
}

TEST(OpenTypeReader, NonUnicodeSubtablesGiveEmptyCoverage)
{
    // Platform 3 with encoding 0 is the symbol encoding. Its codes do map to glyphs, but they are
    // not Unicode text, so the font reads without failure and simply covers nothing.
    const OpenTypeInfo info = OpenTypeReader(
        sfnt(replacing(basicTables(), "cmap", cmap({{3, 0, format4({{0xF020, 0xF0FF, 1}})}})))).read();
    EXPECT_TRUE(info.coverage.isEmpty());
}

TEST(CodePointCoverage, TextCoverageIgnoresCharactersWithoutGlyphs)
{
    const CodePointCoverage empty;
    EXPECT_TRUE(empty.coversText(QString()));
    EXPECT_TRUE(empty.coversText(QString::fromUtf16(u"\u2028\u200d\u200c\ufffc\n\t")));
    EXPECT_FALSE(empty.coversText(QStringLiteral("a")));
    // Two ranges, printable ASCII and a single emoji: the first list holds the starts, the second
    // the matching ends.
    const CodePointCoverage latin({0x20, 0x1F600}, {0x7E, 0x1F600});
    // With U+00E1 removed, "Ol" and the emoji remain; the emoji's two UTF-16 units must be read as
    // one code point for this to hold.
    EXPECT_TRUE(latin.coversText(QString::fromUtf16(u"Olá\U0001F600") .remove(QChar(0xE1)) ));
    EXPECT_FALSE(latin.coversText(QString::fromUtf16(u"Olá")));
    EXPECT_FALSE(latin.coversText(QString::fromUtf16(u"\U0001F601")));
    // A lone surrogate half reads as U+FFFD.
    const CodePointCoverage replacement({0x61, 0xFFFD}, {0x61, 0xFFFD});
    EXPECT_TRUE(replacement.coversText(QString(QChar(0xD800)) + QLatin1Char('a') + QChar(0xDC00)));
    EXPECT_FALSE(latin.coversText(QString(QChar(0xD800))));
    // DEL needs no glyph, so it is U+00FF, outside both ranges, that makes this false.
    EXPECT_FALSE(latin.coversText(QStringLiteral("a") + QChar(0x7F) + QChar(0xFF)));
}

// Each character on either side of the edges of the set that needs no glyph, alone
// and inside text, against a face with nothing and one with every code point below
// U+0100 save the character itself: Latin text with a control in it (a NUL, a tab,
// DEL, C1) keeps its face.
TEST(CodePointCoverage, EveryCharacterAtTheEdgesOfThoseWithoutGlyphs)
{
    const struct {
        char32_t c;
        bool needsGlyph;
    } cases[] = {
        {0x00, false},   {0x01, false},   {0x09, false},   {0x1F, false},   {0x20, true},    {0x7E, true},
        {0x7F, false},   {0x80, false},   {0x9F, false},   {0xA0, true},    {0xFF, true},    {0x200A, true},
        {0x200B, false}, {0x200D, false}, {0x200E, true},  {0x2027, true},  {0x2028, false}, {0x2029, false},
        {0x202A, true},  {0xFEFE, true},  {0xFEFF, false}, {0xFF00, true},  {0xFFFB, true},  {0xFFFC, false},
        {0xFFFD, true},
    };
    const CodePointCoverage nothing;
    for (const auto& c : cases) {
        // The explicit length of 1 makes U+0000 a string of one character; read as a terminator it
        // would leave an empty text.
        const QString alone = QString::fromUcs4(&c.c, 1);
        const int32_t at = int32_t(c.c);
        // Covers the Latin letters and all but the character around it.
        std::vector<int32_t> starts{0};
        std::vector<int32_t> ends{at - 1};
        // For U+0000 the range before it would run from 0 to -1, so it is replaced by 1 to 0xFFFF.
        // Otherwise a second range is added: U+007F gives 0 to 0x7E and 0x80 to 0xFFFF.
        if (at == 0)
            starts = {1}, ends = {0xFFFF};
        else if (at < 0xFFFF)
            starts.push_back(at + 1), ends.push_back(0xFFFF);
        const CodePointCoverage allBut(starts, ends);
        EXPECT_EQ(needsNoGlyph(uint32_t(c.c)), !c.needsGlyph) << std::hex << uint32_t(c.c);
        EXPECT_EQ(nothing.coversText(alone), !c.needsGlyph) << std::hex << uint32_t(c.c);
        EXPECT_EQ(allBut.coversText(QStringLiteral("Ab") + alone + QStringLiteral("c")), !c.needsGlyph)
            << std::hex << uint32_t(c.c);
        // Confirms that the character really is left out, so a true answer from coversText above
        // can only come from its needing no glyph.
        EXPECT_FALSE(allBut.covers(uint32_t(c.c))) << std::hex << uint32_t(c.c);
        EXPECT_TRUE(allBut.covers(U'A'));
    }
}

} // namespace open_type_reader_test
