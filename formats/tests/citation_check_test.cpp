/*
 * Checks that an edit of a package is reported when it leaves a citation without its target: a
 * relationship to an absent entry, a slide citing an id its relationships lack, or an OpenDocument
 * link to nothing. Most tests open a package from file specs, collect removals, replacements and
 * additions in a PackageEdit, and compare the lines that CitationCheck::check returns. Faults the
 * package already had before the edit are not held against it. The other tests call the helpers
 * directly, those that read links and ids out of bytes and those that work out names.
 */
#include "formats/codec/citation_check.h"
#include "formats/package/package_edit.h"
#include "formats/tests/package_builder.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace citation_check_test {

using namespace pellavo::formats;
using namespace pellavo::formats::testing;

namespace {

const QString kSlideRels = QStringLiteral("ppt/slides/_rels/slide1.xml.rels");

} // namespace

TEST(CitationCheck, UnchangedEditFindsNothing)
{
    const Package package = openPackage(pictureDeck());
    EXPECT_TRUE(CitationCheck::check(package, PackageEdit(package)).isEmpty());
}

TEST(CitationCheck, RemovedPictureLeavesItsRelationshipDanglingOnlyWhenItWasSound)
{
    {
        const Package package = openPackage(pictureDeck());
        PackageEdit edit(package);
        // The relationships part itself stays untouched. It is reported all the same, because rId1
        // was sound before and loses its target through this removal. The line names the resolved
        // entry, not the relative target as written.
        edit.remove(u"ppt/media/image1.png");
        EXPECT_EQ(CitationCheck::check(package, edit),
                  QStringList{QStringLiteral("ppt/slides/_rels/slide1.xml.rels: rId1 → ppt/media/image1.png")});
    }
    {
        // The same relationship already pointed nowhere in the package as read.
        FileSpecs files = pictureDeck();
        // Tests here overwrite entries of pictureDeck by position: files[4] is the slide and
        // files[5] its relationships part. A change in the order of that list would break them.
        files[5].bytes = rels(rel("rId1", kImageRel, "../media/image1.png") + rel("rId7", kImageRel, "../media/gone.png"));
        const Package package = openPackage(files);
        PackageEdit edit(package);
        edit.remove(u"ppt/media/image1.png");
        // The picture and rId1 go together, and the slide now cites rId7. That id still has a
        // relationship, and the relationship pointed nowhere before the edit too, so nothing new
        // is broken.
        edit.replace(kSlideRels, rels(rel("rId7", kImageRel, "../media/gone.png")));
        edit.replace(u"ppt/slides/slide1.xml", slideXml("<a:blip r:embed=\"rId7\"/>"));
        EXPECT_TRUE(CitationCheck::check(package, edit).isEmpty());
    }
}

TEST(CitationCheck, RewrittenSlideCitingAMissingIdIsReportedOnce)
{
    const Package package = openPackage(pictureDeck());
    PackageEdit edit(package);
    // rId4 is cited twice but gives one line, and rId1 is known to the slide's relationships.
    edit.replace(u"ppt/slides/slide1.xml",
                 slideXml("<a:blip r:embed=\"rId4\"/><a:blip r:embed=\"rId4\"/><a:blip r:embed=\"rId1\"/>"));
    EXPECT_EQ(CitationCheck::check(package, edit),
              QStringList{QStringLiteral("ppt/slides/slide1.xml cita r:embed=\"rId4\"")});

    // Already missing before the edit: not held against it.
    FileSpecs files = pictureDeck();
    // The slide lacks rId4 both before and after the edit, so rewriting the slide around that
    // citation adds no fault.
    files[4].bytes = slideXml("<a:blip r:embed=\"rId4\"/>");
    const Package broken = openPackage(files);
    PackageEdit again(broken);
    again.replace(u"ppt/slides/slide1.xml", slideXml("<p:x/><a:blip r:embed=\"rId4\"/>"));
    EXPECT_TRUE(CitationCheck::check(broken, again).isEmpty());
}

TEST(CitationCheck, RemovingARelationshipAnIdStillUsesIsReported)
{
    const Package package = openPackage(pictureDeck());
    PackageEdit edit(package);
    // Empties the relationships while the rewritten slide goes on citing rId1. The id was sound
    // before, so its loss counts as a fault of the edit, and it is reported at the slide that
    // cites it.
    edit.replace(kSlideRels, rels({}));
    edit.replace(u"ppt/slides/slide1.xml", slideXml("<p:pic><a:blip r:embed=\"rId1\"/></p:pic><p:x/>"));
    EXPECT_EQ(CitationCheck::check(package, edit),
              QStringList{QStringLiteral("ppt/slides/slide1.xml cita r:embed=\"rId1\"")});
}

TEST(CitationCheck, OpcTargetsMatchIgnoringCase)
{
    FileSpecs files = pictureDeck();
    files[5].bytes = rels(rel("rId1", kImageRel, "../MEDIA/Image1.PNG"));
    const Package package = openPackage(files);
    PackageEdit edit(package);
    // Resolved from ppt/slides, both spellings differ from the entry ppt/media/image1.png only in
    // case. OPC part names are compared without regard to case, so the target is found.
    // OpenDocument links are stricter, as a later test shows.
    edit.replace(kSlideRels, rels(rel("rId1", kImageRel, "../Media/IMAGE1.png")));
    EXPECT_TRUE(CitationCheck::check(package, edit).isEmpty());
}

TEST(CitationCheck, ExternalAndEscapingTargetsAreNeverReported)
{
    const Package package = openPackage(pictureDeck());
    PackageEdit edit(package);
    // rId2 is marked external, so its target is no entry of the package. rId3 climbs four folders
    // from ppt/slides, which is only two deep, and so leaves the package; it names no entry that
    // could be missing.
    edit.replace(kSlideRels, rels(rel("rId1", kImageRel, "../media/image1.png")
                                  + rel("rId2", kImageRel, "http://example.com/a.png", true)
                                  + rel("rId3", kImageRel, "../../../../up.png")));
    EXPECT_TRUE(CitationCheck::check(package, edit).isEmpty());
}

TEST(CitationCheck, AddingOnlyChecksWhatIsAdded)
{
    FileSpecs files = pictureDeck();
    files[5].bytes = rels(rel("rId1", kImageRel, "../media/missing.png")); // broken, untouched
    const Package package = openPackage(files);
    PackageEdit edit(package);
    edit.add(QStringLiteral("ppt/slides/slide2.xml"), slideXml("<a:blip r:embed=\"rId1\"/>"));
    // The new slide's citation of rId1 is sound because this part defines the id. What is reported
    // is the target of the new relationship, resolved from ppt/slides to ppt/media/nope.png. The
    // broken relationship of slide1 stays out of the result.
    edit.add(QStringLiteral("ppt/slides/_rels/slide2.xml.rels"), rels(rel("rId1", kImageRel, "../media/nope.png")));
    EXPECT_EQ(CitationCheck::check(package, edit),
              QStringList{QStringLiteral("ppt/slides/_rels/slide2.xml.rels: rId1 → ppt/media/nope.png")});

    // A second edit of the same package, independent of the first. The slide is added without a
    // relationships part, so it has no ids at all and its citation is missing.
    PackageEdit noRels(package);
    noRels.add(QStringLiteral("ppt/slides/slide3.xml"), slideXml("<a:blip r:embed=\"rId5\"/>"));
    EXPECT_EQ(CitationCheck::check(package, noRels),
              QStringList{QStringLiteral("ppt/slides/slide3.xml cita r:embed=\"rId5\"")});
}

TEST(CitationCheck, OdfLinksMustMatchExactly)
{
    // Two links point into the package and two do not: the mail address and the jump to a slide
    // are not looked up as entries. "./Object 1" names a folder and not an entry; it counts as
    // found because Object 1/content.xml lies in it.
    const QByteArray content = "<office:document-content xmlns:xlink=\"http://www.w3.org/1999/xlink\">"
                               "<draw:image xlink:href=\"Pictures/a.png\"/>"
                               "<draw:object xlink:href=\"./Object 1\"/>"
                               "<text:a xlink:href=\"mailto:x@example.com\"/>"
                               "<text:a xlink:href=\"#slide2\"/>"
                               "</office:document-content>";
    FileSpecs files = odpDeck("application/vnd.oasis.opendocument.presentation", content);
    files.push_back({QStringLiteral("Pictures/a.png"), "png", false});
    files.push_back({QStringLiteral("Object 1/content.xml"), "<o/>"});
    const Package package = openPackage(files);

    PackageEdit removed(package);
    removed.remove(u"Pictures/a.png");
    EXPECT_EQ(CitationCheck::check(package, removed), QStringList{QStringLiteral("content.xml cita Pictures/a.png")});

    PackageEdit wrongCase(package);
    // Works on a copy, so that the content the package was built from stays as it was for the next
    // edit. Only the case of the link changes, and that is enough to miss the entry.
    wrongCase.replace(u"content.xml", QByteArray(content).replace("Pictures/a.png", "pictures/A.png"));
    EXPECT_EQ(CitationCheck::check(package, wrongCase), QStringList{QStringLiteral("content.xml cita pictures/A.png")});

    PackageEdit sound(package);
    // The added space makes the part differ while its links stay as they were.
    sound.replace(u"content.xml", QByteArray(content).append(' '));
    EXPECT_TRUE(CitationCheck::check(package, sound).isEmpty());
}

TEST(CitationCheck, OdfLinksAreFoundAsWritten)
{
    CitationCheck::Names names(false);
    names.insert(QStringLiteral("Pictures/here.png"));
    // Links are reported decoded: &amp; becomes & and %20 a space. White space around the equals
    // sign, line breaks included, is accepted. A value in single quotes, the longer name
    // xlink:hrefx and a value without a closing quote give nothing. An empty value or an attribute
    // without one is passed by, and the search goes on to d.png behind it.
    const struct {
        const char* text;
        QStringList expected;
    } cases[] = {
        {"<i xlink:href=\"Pictures/here.png\"/>", {}},
        {"<i xlink:href = \"Pictures/gone.png\"/>", {QStringLiteral("c.xml cita Pictures/gone.png")}},
        {"<i xlink:href=\n\t\"Pictures/caf\xc3\xa9 &amp; b%20c.png\"/>",
         {QStringLiteral("c.xml cita Pictures/caf\u00e9 & b c.png")}},
        {"<i xlink:href=\"a.png\"/><i xlink:href=\"b.png\"/>",
         {QStringLiteral("c.xml cita a.png"), QStringLiteral("c.xml cita b.png")}},
        {"<i xlink:href='a.png'/><i xlink:hrefx=\"b.png\"/><i xlink:href=\"c.png", {}},
        {"<i xlink:href=\"\" xlink:href xlink:href=\"d.png\"/>", {QStringLiteral("c.xml cita d.png")}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CitationCheck::hrefCitations(QStringLiteral("c.xml"), QByteArray(c.text), names), c.expected)
            << c.text;
}

// Stretches [from, to) of a text, each from the start of its first marker to
// the end of its second.
CitationCheck::Stretches citationStretchesOf(const QByteArray& text,
                                             const std::vector<std::pair<const char*, const char*>>& markers)
{
    CitationCheck::Stretches stretches;
    for (const auto& [open, close] : markers) {
        const qsizetype from = text.indexOf(open);
        // Searched from the opening marker on, so that an earlier copy of the closing one is not
        // taken. Both markers have to occur in the text, as indexOf gives -1 for one that does
        // not. The length is added because the stretch includes its closing marker.
        const qsizetype to = text.indexOf(close, from) + qsizetype(qstrlen(close));
        stretches.emplace_back(from, to);
    }
    return stretches;
}

TEST(CitationCheck, OdfLinksInsideStretchesPassedOverAreNotRead)
{
    CitationCheck::Names names(false);
    const QByteArray text = "<i xlink:href=\"a.png\"/><p><i xlink:href=\"b.png\"/></p><q><i xlink:href=\"c.png\"/></q>";
    const QStringList all{QStringLiteral("c.xml cita a.png"), QStringLiteral("c.xml cita b.png"),
                          QStringLiteral("c.xml cita c.png")};
    // A list of stretches has to be in order and stay within the text. In the last two rows it
    // does not, and then nothing is passed over: all three links are reported, so a wrong list
    // does not hide a link.
    const struct {
        const char* label;
        CitationCheck::Stretches passed;
        QStringList expected;
    } cases[] = {
        {"none", {}, all},
        {"the middle element", citationStretchesOf(text, {{"<p>", "</p>"}}), {all[0], all[2]}},
        {"both elements", citationStretchesOf(text, {{"<p>", "</p>"}, {"<q>", "</q>"}}), {all[0]}},
        // A link that begins before a stretch is read to its end, and the
        // stretch it runs into is read on from there.
        {"a stretch inside a link", citationStretchesOf(text, {{"a.png", "</p>"}}), all},
        {"out of order", citationStretchesOf(text, {{"<q>", "</q>"}, {"<p>", "</p>"}}), all},
        {"past the end", {{0, text.size() + 1}}, all},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CitationCheck::hrefCitations(QStringLiteral("c.xml"), text, names, c.passed), c.expected) << c.label;
}

TEST(CitationCheck, KeptStretchesCountOnlyWhenTheEditRemovesEntries)
{
    // The kept page has one sound link and one that was already dangling, since Pictures/lost.png
    // is not added to the package below.
    const QByteArray kept = "<draw:page n=\"1\"><draw:image xlink:href=\"Pictures/a.png\"/>"
                            "<draw:image xlink:href=\"Pictures/lost.png\"/></draw:page>";
    const QByteArray head = "<office:document-content xmlns:xlink=\"http://www.w3.org/1999/xlink\">";
    const QByteArray content = head + kept + "<draw:page n=\"2\"/></office:document-content>";
    FileSpecs files = odpDeck("application/vnd.oasis.opendocument.presentation", content);
    files.push_back({QStringLiteral("Pictures/a.png"), "png", false});
    files.push_back({QStringLiteral("Pictures/b.png"), "png", false});
    const Package package = openPackage(files);
    // The kept page follows the head directly, so it runs from head.size() for kept.size() bytes.
    // The edited content repeats the same head and page, which makes the offsets right for the old
    // bytes and the new ones.
    const PackageEdit::Stretches stretch{{head.size(), head.size() + kept.size()}};
    const auto edited = [&](const char* secondPage) {
        return head + kept + secondPage + "</office:document-content>";
    };

    // As long as no entry is removed, an unchanged stretch cannot lose a target, and only the
    // second page matters. Removing a.png breaks a link inside the kept stretch, which then has to
    // be reported although the edit did not rewrite it. Removing b.png breaks nothing, because
    // neither page cites it.
    const struct {
        const char* label;
        const char* secondPage;
        const char* removed; // or null
        QStringList expected;
    } cases[] = {
        {"a sound link on the page the edit wrote", "<draw:page n=\"2\"><draw:image xlink:href=\"Pictures/b.png\"/></draw:page>",
         nullptr, {}},
        {"a dangling link on the page the edit wrote",
         "<draw:page n=\"2\"><draw:image xlink:href=\"Pictures/c.png\"/></draw:page>", nullptr,
         {QStringLiteral("content.xml cita Pictures/c.png")}},
        // The kept page's own link to a missing picture was there before the edit.
        {"the kept page's old dangling link", "<draw:page n=\"2\"><draw:image xlink:href=\"Pictures/lost.png\"/></draw:page>",
         nullptr, {}},
        {"a picture of the kept page removed", "<draw:page n=\"2\"/>", "Pictures/a.png",
         {QStringLiteral("content.xml cita Pictures/a.png")}},
        {"a picture of no page removed", "<draw:page n=\"2\"/>", "Pictures/b.png", {}},
    };
    for (const auto& c : cases) {
        PackageEdit edit(package);
        edit.replace(u"content.xml", edited(c.secondPage), stretch);
        if (c.removed)
            edit.remove(QString::fromLatin1(c.removed));
        EXPECT_EQ(CitationCheck::check(package, edit), c.expected) << c.label;
    }
}

TEST(CitationCheck, HelpersFollowThePackageNamingRules)
{
    // The relationships of folder/name live in folder/_rels/name.rels, and sourceOfRels goes back
    // from there to the part. For a part at the top level the folder is empty.
    EXPECT_EQ(CitationCheck::sourceOfRels(QStringLiteral("ppt/slides/_rels/slide1.xml.rels")),
              QStringLiteral("ppt/slides/slide1.xml"));
    EXPECT_EQ(CitationCheck::sourceOfRels(QStringLiteral("_rels/a.xml.rels")), QStringLiteral("a.xml"));
    // _rels/.rels belongs to the package as a whole, so it has no source part.
    EXPECT_EQ(CitationCheck::sourceOfRels(QStringLiteral("_rels/.rels")), std::nullopt);
    // Ends in .rels but does not lie in a _rels folder, so it is the relationships part of
    // nothing.
    EXPECT_EQ(CitationCheck::sourceOfRels(QStringLiteral("ppt/slides/slide1.xml.rels")), std::nullopt);
    EXPECT_EQ(CitationCheck::relsPartOf(QStringLiteral("ppt/slides/slide1.xml")),
              QStringLiteral("ppt/slides/_rels/slide1.xml.rels"));
    EXPECT_EQ(CitationCheck::relsPartOf(QStringLiteral("a.xml")), QStringLiteral("_rels/a.xml.rels"));

    const std::optional<QString> slide = QStringLiteral("ppt/slides/slide1.xml");
    // A target is resolved from the folder of its source: ppt/slides and ../media give ppt/media.
    // %20 is decoded to a space.
    EXPECT_EQ(CitationCheck::resolveTarget(slide, QStringLiteral("../media/a%20b.png")),
              QStringLiteral("ppt/media/a b.png"));
    // A leading slash starts from the root of the package, and empty and "." segments drop out.
    EXPECT_EQ(CitationCheck::resolveTarget(slide, QStringLiteral("/x//./y.xml")), QStringLiteral("x/y.xml"));
    // ppt/slides is two folders deep, so a third ".." leaves the package and there is no name to
    // give.
    EXPECT_EQ(CitationCheck::resolveTarget(slide, QStringLiteral("../../../y.xml")), std::nullopt);
    EXPECT_EQ(CitationCheck::resolveTarget(std::nullopt, QStringLiteral("ppt/p.xml")), QStringLiteral("ppt/p.xml"));
    // %zz is no valid escape and stays as written.
    EXPECT_EQ(CitationCheck::resolveTarget(slide, QStringLiteral("%zz.png")), QStringLiteral("ppt/slides/%zz.png"));
    EXPECT_EQ(CitationCheck::resolveTarget(slide, QString()), std::nullopt);
    // Each escape is undone once: &amp;lt; becomes &lt; and is not decoded again to <.
    EXPECT_EQ(CitationCheck::unescape(QStringLiteral("a&amp;lt;&quot;")), QStringLiteral("a&lt;\""));
}

// The ids a part cites are read from its bytes as the pattern
// \sr:NAME\s*=\s*"VALUE" finds them in its text: each match once, left to
// right, a failed start tried again one character on.
TEST(CitationCheck, CitedIdsAreThoseThePatternFindsInTheText)
{
    // Serves as the reference. The expected lines are worked out with this pattern, so
    // relationshipIdCitations has to agree with it on each text, the odd ones included.
    const QRegularExpression pattern(QStringLiteral("\\sr:([A-Za-z]+)\\s*=\\s*\"([^\"]+)\""));
    // "a&b" is held unescaped, so a citation written as a&amp;b has to be decoded before it is
    // found.
    const QSet<QString> ids{QStringLiteral("rId1"), QStringLiteral("a&b")};
    const QByteArray texts[] = {
        "<p:sp><a:blip r:embed=\"rId1\"/><a:hlinkClick r:id=\"rId7\"/></p:sp>",
        "<x r:id = \"rId2\" r:link\t=\t\"rId1\"\nr:pict=\"rId3\"/>",
        // No white space before, an empty value, a name with a digit.
        "<x y=\"1\"r:id=\"rId4\" r:id=\"\" r:id2=\"rId5\"/>",
        // A value over several tags, up to the next quote.
        "<a:t>say r:id=\"x</a:t><a:t>y\" r:embed=\"rId6\"</a:t>",
        // Escapes unescaped before the ids are looked up, and text beyond ASCII.
        "<x r:id=\"a&amp;b\" r:id=\"\xC3\xA9t\xC3\xA9\" \xE2\x80\x83r:id=\"rId8\"\x0Br:id=\"rId9\"/>",
        // Malformed UTF-8 inside and around a value.
        "<x r:id=\"\xFF\xC3\" r:embed=\"ok\xE2\x82\"\xFE r:id=\"rId10\"",
        // A value holding what looks like another: one match.
        "<x r:id=\"a r:b=\" c=\"d\"/>",
        // No closing quote.
        "<x r:id=\"rId11",
        " r:",
        "",
    };
    for (const QByteArray& bytes : texts) {
        SCOPED_TRACE(bytes.toStdString());
        QStringList expected;
        // The pattern runs on decoded text, where malformed bytes have become replacement
        // characters. The result read from the bytes has to contain the same characters.
        auto it = pattern.globalMatch(QString::fromUtf8(bytes));
        while (it.hasNext()) {
            const auto m = it.next();
            // The id is looked up unescaped, but the line reports the value as it is written in
            // the part.
            if (!ids.contains(CitationCheck::unescape(m.captured(2))))
                expected.append(QStringLiteral("s.xml cita r:") + m.captured(1) + QStringLiteral("=\"") + m.captured(2)
                                + u'"');
        }
        EXPECT_EQ(CitationCheck::relationshipIdCitations(QStringLiteral("s.xml"), bytes, ids), expected);
    }
    // A few of them, spelled out.
    EXPECT_EQ(CitationCheck::relationshipIdCitations(QStringLiteral("s.xml"), texts[0], ids),
              QStringList{QStringLiteral("s.xml cita r:id=\"rId7\"")});
    // The first value starts in one tag and runs to the next quote, in a later one. That match
    // uses up the quote, and the search goes on behind it to r:embed.
    EXPECT_EQ(CitationCheck::relationshipIdCitations(QStringLiteral("s.xml"), texts[3], ids),
              (QStringList{QStringLiteral("s.xml cita r:id=\"x</a:t><a:t>y\""),
                           QStringLiteral("s.xml cita r:embed=\"rId6\"")}));
}

} // namespace citation_check_test
