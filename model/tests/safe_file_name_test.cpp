/*
 * Checks how a path from a document becomes a bare file name, and how text is cut to a number of
 * UTF-16 units. A table of input and expected output covers separators, dot names, removed
 * characters and surrogates, and the later tests cover the length limits. Expected empty results
 * are written as QString(), which Qt compares equal to any empty string, so null and empty are not
 * told apart.
 */
#include "model/base/safe_file_name.h"

#include <gtest/gtest.h>

namespace safe_file_name_test {

using namespace pellavo::model;

namespace {

const QChar kHigh(char16_t(0xd83d)); // first half of U+1F600
const QChar kLow(char16_t(0xde00));

QString pair()
{
    return QString(kHigh) + kLow;
}

} // namespace

TEST(SafeFileName, KeepsTheLastSegmentWithoutUnsafeCharacters)
{
    struct Row { QString in; QString out; const char* why; };
    // Some rows fix an order of steps. Marks go before the dot check, or ".", U+200E, "." would
    // come out as "..". Surrogates are judged by their neighbours in the input, so high, U+200E,
    // low gives nothing rather than a newly joined pair.
    const Row rows[] = {
        {u"ppt/media/image1.png"_qs, u"image1.png"_qs, "folders dropped"},
        {u"image1.png"_qs, u"image1.png"_qs, "no folder"},
        {u"C:\\Users\\x\\clip.mp4"_qs, u"clip.mp4"_qs, "backslash is a separator"},
        {u"a/b\\c/d.png"_qs, u"d.png"_qs, "mixed separators"},
        {u"media/"_qs, QString(), "trailing separator"},
        {u"media/.."_qs, QString(), "parent folder"},
        {u"media/."_qs, QString(), "current folder"},
        {u".."_qs, QString(), "bare parent"},
        {u"...png"_qs, u"...png"_qs, "dots inside a name stay"},
        {u"media/.\u200e."_qs, QString(), "becomes .. after a mark is removed"},
        {u"a\tb\nc\u0000d.png"_qs, u"abcd.png"_qs, "controls below 32"},
        {u"a\u007fb\u0085c\u009fd"_qs, u"abcd"_qs, "controls 127 to 159"},
        {u"x\u00a0y"_qs, u"x\u00a0y"_qs, "160 is not a control"},
        {u"\u200eA\u200fB"_qs, u"AB"_qs, "LRM and RLM"},
        {u"evil\u202egnp.exe"_qs, u"evilgnp.exe"_qs, "right-to-left override"},
        {u"\u2028\u2029\u202a\u202b\u202c\u202d\u202ex"_qs, u"x"_qs, "U+2028 to U+202E"},
        {u"\u2066\u2067\u2068\u2069y\u2027\u206a"_qs, u"y\u2027\u206a"_qs, "isolates only"},
        {u"caf\u00e9 \u65e5\u672c.png"_qs, u"caf\u00e9 \u65e5\u672c.png"_qs, "other text stays"},
        {u"a"_qs + pair() + u"b"_qs, u"a"_qs + pair() + u"b"_qs, "surrogate pair kept"},
        {u"a"_qs + kHigh + u"b"_qs, u"ab"_qs, "lone high surrogate"},
        {u"a"_qs + kLow + u"b"_qs, u"ab"_qs, "lone low surrogate"},
        {QString(kLow) + kHigh, QString(), "halves in the wrong order"},
        {u"a"_qs + kHigh, u"a"_qs, "high surrogate at the end"},
        {QString(kHigh) + u"\u200e"_qs + kLow, QString(), "a removed mark does not pair halves"},
    };
    // EXPECT_EQ lets the loop go on after a mismatch, and the why text tells which row failed.
    for (const auto& r : rows)
        EXPECT_EQ(safeFileName(r.in), r.out) << r.why;
}

TEST(SafeFileName, CutsTo255UnitsWithoutSplittingAPair)
{
    EXPECT_EQ(safeFileName(QString(300, u'n')), QString(255, u'n'));
    EXPECT_EQ(safeFileName(QString(255, u'n')), QString(255, u'n'));

    // The 255th unit would be the high half of a pair: 254 units remain.
    const QString split = QString(254, u'n') + pair() + u"tail"_qs;
    EXPECT_EQ(safeFileName(split), QString(254, u'n'));
    // A pair ending exactly at 255 stays whole.
    const QString whole = QString(253, u'n') + pair() + u"tail"_qs;
    EXPECT_EQ(safeFileName(whole), QString(253, u'n') + pair());
    // Removed characters do not count towards the limit.
    EXPECT_EQ(safeFileName(u"dir/"_qs + QString(10, u'\u200e') + QString(255, u'n')), QString(255, u'n'));
}

TEST(CutText, KeepsShortTextAndNeverEndsOnAHighSurrogate)
{
    EXPECT_EQ(cutText(u"abc", 3), u"abc"_qs);
    EXPECT_EQ(cutText(u"abcd", 3), u"abc"_qs);
    // The text is 4 units long, so a cut at 3 would end on the high half; that half goes too,
    // leaving 2.
    EXPECT_EQ(cutText(u"ab"_qs + pair(), 3), u"ab"_qs);
    EXPECT_EQ(cutText(u"ab"_qs + pair(), 4), u"ab"_qs + pair());
    EXPECT_EQ(cutText(pair(), 1), QString());
    EXPECT_EQ(cutText(u"abc", 0), QString());
    // A negative limit gives the same empty result as 0.
    EXPECT_EQ(cutText(u"abc", -1), QString());
}

TEST(SafeFileName, MediaNamesFollowTheSameRule)
{
    // The ".." here is a middle segment, so it is dropped with the folders and does not empty the
    // result.
    EXPECT_EQ(mediaNameOf(u"ppt\\media\\..\\x\u202e.png"), u"x.png"_qs);
}

} // namespace safe_file_name_test
