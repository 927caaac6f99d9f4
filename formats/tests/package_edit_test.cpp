#include "formats/codec/codec_loss.h"
#include "formats/codec/destination_kind.h"
#include "formats/package/package_edit.h"
#include "formats/package/retired_entries.h"
#include "formats/xml/xml_part.h"
#include "formats/tests/package_builder.h"
#include "formats/zip/byte_sink.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace package_edit_test {

using namespace pellavo::formats;
using namespace pellavo::formats::testing;

namespace {

QByteArray rawBytes(const ZipIndex& index, const ZipEntry& entry)
{
    QByteArray out;
    index.streamRaw(entry, [&](QByteArrayView piece) { out.append(piece); });
    return out;
}

QByteArray written(const PackageEdit& edit)
{
    MemoryByteSink sink;
    (void)edit.commit().writeTo(sink);
    return sink.takeBytes();
}

QStringList plannedNames(const std::vector<PlannedEntry>& plan)
{
    QStringList names;
    for (const PlannedEntry& e : plan)
        names.append(e.name());
    return names;
}

QString text(const std::optional<QByteArray>& bytes)
{
    return bytes ? QString::fromUtf8(*bytes) : QStringLiteral("<none>");
}

} // namespace

TEST(PackageEdit, UnchangedEditCopiesEveryEntryWithItsCompressedBytes)
{
    const Package package = openPackage(pictureDeck());
    const PackageEdit edit(package);
    ASSERT_TRUE(edit.isEmpty());

    const auto plan = edit.plan();
    ASSERT_EQ(plan.size(), package.index().entries().size());
    for (size_t i = 0; i < plan.size(); ++i) {
        ASSERT_NE(plan[i].asCopied(), nullptr) << i;
        EXPECT_EQ(plan[i].name(), package.index().entries()[i].name);
    }

    // The entries were deflated at level 1: deflating them anew would give other bytes.
    const Package saved = openPackage(written(edit));
    ASSERT_EQ(saved.index().entries().size(), package.index().entries().size());
    for (size_t i = 0; i < plan.size(); ++i) {
        const ZipEntry& before = package.index().entries()[i];
        const ZipEntry& after = saved.index().entries()[i];
        EXPECT_EQ(after.name, before.name);
        EXPECT_EQ(after.method, before.method);
        EXPECT_EQ(rawBytes(saved.index(), after), rawBytes(package.index(), before)) << before.name.toStdString();
    }
}

TEST(PackageEdit, ReplacedEntriesKeepTheirMethodAndAddedOnesComeLast)
{
    const Package package = openPackage(pictureDeck());
    PackageEdit edit(package);
    edit.replace(u"ppt/media/image1.png", "new picture");       // stored in the package
    edit.replace(u"PPT/Slides/Slide1.xml", slideXml("<p:x/>")); // deflated; OPC names ignore case
    edit.remove(u"ppt/slides/_rels/slide1.xml.rels");
    edit.add(QStringLiteral("ppt/media/image2.png"), "added", true);

    const auto plan = edit.plan();
    EXPECT_EQ(plannedNames(plan), (QStringList{"[Content_Types].xml", "_rels/.rels", "ppt/presentation.xml",
                                               "ppt/_rels/presentation.xml.rels", "ppt/slides/slide1.xml",
                                               "ppt/media/image1.png", "ppt/media/image2.png"}));
    ASSERT_NE(plan[4].asNew(), nullptr);
    EXPECT_FALSE(plan[4].asNew()->store);
    ASSERT_NE(plan[5].asNew(), nullptr);
    EXPECT_TRUE(plan[5].asNew()->store);
    EXPECT_TRUE(plan[6].asNew()->store);
    EXPECT_NE(plan[0].asCopied(), nullptr);

    const Package saved = openPackage(written(edit));
    EXPECT_EQ(saved.readBytes(u"ppt/media/image1.png"), "new picture");
    EXPECT_EQ(saved.index().find(u"ppt/media/image1.png")->method, 0);
    EXPECT_EQ(saved.index().find(u"ppt/slides/slide1.xml")->method, 8);
    EXPECT_EQ(saved.readBytes(u"ppt/media/image2.png"), "added");
    EXPECT_FALSE(saved.contains(u"ppt/slides/_rels/slide1.xml.rels"));
}

TEST(PackageEdit, BytesOfFollowsReplaceRemoveAndReplaceAgain)
{
    const Package package = openPackage(pictureDeck());
    PackageEdit edit(package);
    EXPECT_EQ(text(edit.bytesOf(u"ppt/presentation.xml")), "<p:presentation xmlns:p=\"urn:p\"/>");
    EXPECT_FALSE(edit.bytesOf(u"ppt/nothing.xml"));

    edit.replace(u"ppt/presentation.xml", "one");
    EXPECT_EQ(text(edit.bytesOf(u"ppt/presentation.xml")), "one");
    edit.remove(u"ppt/presentation.xml");
    EXPECT_FALSE(edit.bytesOf(u"ppt/presentation.xml"));
    EXPECT_TRUE(edit.replacedNames().isEmpty());
    edit.replace(u"ppt/presentation.xml", "two"); // brings it back
    EXPECT_EQ(text(edit.bytesOf(u"ppt/presentation.xml")), "two");
    EXPECT_TRUE(edit.removedNames().empty());

    // Added entries are not the package's.
    edit.add(QStringLiteral("ppt/new.xml"), "<n/>");
    EXPECT_FALSE(edit.bytesOf(u"ppt/new.xml"));
    EXPECT_EQ(edit.addedNames(), QStringList{"ppt/new.xml"});
    edit.discard(u"ppt/new.xml");
    EXPECT_TRUE(edit.addedNames().isEmpty());
}

TEST(PackageEdit, RefusesNamesItCannotHold)
{
    const Package package = openPackage(pictureDeck());
    PackageEdit edit(package);

    try {
        edit.replace(u"ppt/missing.xml", "x");
        FAIL() << "replace of a missing entry";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "não existe no pacote");
    }
    EXPECT_THROW(edit.remove(u"ppt/missing.xml"), std::invalid_argument);

    const auto problemOf = [&](const QString& name) -> std::optional<PackageProblem> {
        try {
            edit.add(name, "x");
        } catch (const PackageRejected& e) {
            EXPECT_EQ(e.entry(), name);
            return e.problem();
        }
        return std::nullopt;
    };
    EXPECT_EQ(problemOf(QStringLiteral("../evil.xml")), PackageProblem::unsafeName);
    EXPECT_EQ(problemOf(QStringLiteral("/abs.xml")), PackageProblem::unsafeName);
    EXPECT_EQ(problemOf(QStringLiteral("ppt/presentation.xml")), PackageProblem::duplicateName);
    EXPECT_EQ(problemOf(QStringLiteral("PPT/PRESENTATION.XML")), PackageProblem::duplicateName);
    EXPECT_EQ(problemOf(QStringLiteral("ppt/fresh.xml")), std::nullopt);
    EXPECT_EQ(problemOf(QStringLiteral("ppt/fresh.xml")), PackageProblem::duplicateName);
    EXPECT_EQ(edit.added().size(), 1u);

    // Removing an entry frees its name for a new one.
    edit.remove(u"ppt/presentation.xml");
    EXPECT_EQ(problemOf(QStringLiteral("ppt/presentation.xml")), std::nullopt);
}

TEST(PackageEdit, OdfMimetypeGoesFirstAndStored)
{
    struct Row {
        const char* what;
        bool second;
        bool deflated;
        bool dataDescriptor;
        bool expectCopied;
    };
    const Row rows[] = {
        {"first, stored", false, false, false, true},
        {"second", true, false, false, false},
        {"deflated", false, true, false, false},
        {"data descriptor", false, false, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ZipFixture zip;
        FileSpecs files = odpDeck();
        for (size_t i = 0; i < files.size(); ++i) {
            FixtureEntry e = FixtureEntry::stored(files[i].name.toUtf8(), files[i].bytes);
            if (i == 0) {
                e.deflate = row.deflated;
                e.dataDescriptor = row.dataDescriptor;
            }
            zip.entries.push_back(e);
        }
        // Every fixture entry is stamped date 0x21 (1980-01-01), time 0.
        if (row.second)
            std::swap(zip.entries[0], zip.entries[1]);
        const Package package = openPackage(zip.build());
        const PackageEdit edit(package);
        const auto plan = edit.plan();
        ASSERT_EQ(plan.front().name(), "mimetype");
        if (row.expectCopied) {
            EXPECT_NE(plan.front().asCopied(), nullptr);
        } else {
            const NewEntry* e = plan.front().asNew();
            ASSERT_NE(e, nullptr);
            EXPECT_TRUE(e->store);
            EXPECT_EQ(e->bytes, "application/vnd.oasis.opendocument.presentation");
            ASSERT_TRUE(e->time);
            EXPECT_EQ(*e->time, QDateTime(QDate(1980, 1, 1), QTime(0, 0)));
        }
        EXPECT_EQ(plannedNames(plan).count(QStringLiteral("mimetype")), 1);
    }
}

TEST(PackageEdit, OdfManifestStaysLastOnlyWhenItWasLast)
{
    {
        const Package package = openPackage(odpDeck());
        PackageEdit edit(package);
        edit.add(QStringLiteral("Pictures/a.png"), "a");
        EXPECT_EQ(plannedNames(edit.plan()),
                  (QStringList{"mimetype", "content.xml", "styles.xml", "Pictures/a.png", "META-INF/manifest.xml"}));
        edit.replace(u"META-INF/manifest.xml", "<m/>");
        const auto plan = edit.plan();
        ASSERT_NE(plan.back().asNew(), nullptr);
        EXPECT_FALSE(plan.back().asNew()->store);
    }
    {
        FileSpecs files = odpDeck();
        std::swap(files[2], files[3]); // the manifest before styles.xml
        const Package package = openPackage(files);
        PackageEdit edit(package);
        edit.add(QStringLiteral("Pictures/a.png"), "a");
        EXPECT_EQ(plannedNames(edit.plan()),
                  (QStringList{"mimetype", "content.xml", "META-INF/manifest.xml", "styles.xml", "Pictures/a.png"}));
    }
}

TEST(DestinationKind, PptmInCapitalsGetsTheMacroEnabledType)
{
    const Package package = openPackage(pictureDeck());
    PackageEdit edit(package);
    const auto result = DestinationKind::adapt(edit, QStringLiteral("/tmp/Deck.PPTM"));
    EXPECT_EQ(result.changes, std::set<DestinationChange>{DestinationChange::mainType});
    EXPECT_TRUE(result.losses().empty());
    const QString types = text(edit.bytesOf(u"[Content_Types].xml"));
    EXPECT_TRUE(types.contains(QStringLiteral("PartName=\"/ppt/presentation.xml\" ContentType=\"") + kMacroMain));
    EXPECT_FALSE(types.contains(kPresentationMain));
    // Everything else stays byte for byte.
    EXPECT_EQ(types, QString::fromUtf8(contentTypes(kMacroMain)));
}

TEST(DestinationKind, OtherExtensionsAndMatchingTypesChangeNothing)
{
    const Package package = openPackage(pictureDeck());
    for (const char* path : {"a.potx", "a.pptx", "a.odp", "a"}) {
        PackageEdit edit(package);
        EXPECT_TRUE(DestinationKind::adapt(edit, QString::fromLatin1(path)).changes.empty()) << path;
        EXPECT_TRUE(edit.isEmpty()) << path;
    }
    // A macro-enabled template stays as it is when saved as .pptm.
    const Package templ = openPackage(pictureDeck("application/vnd.ms-powerpoint.template.macroEnabled.main+xml"));
    PackageEdit edit(templ);
    EXPECT_TRUE(DestinationKind::adapt(edit, QStringLiteral("b.pptm")).changes.empty());
}

namespace {

// A macro-enabled deck with a VBA project that has data of its own.
FileSpecs macroDeck(const QByteArray& projectRels)
{
    FileSpecs files = pictureDeck(kMacroMain);
    files[0].bytes = contentTypes(kMacroMain,
                                  "<Override PartName=\"/ppt/vbaProject.bin\" ContentType=\"application/vnd.ms-office.vbaProject\"/>"
                                  "<Override PartName=\"/ppt/vbaData.xml\" ContentType=\"application/vnd.ms-word.vbaData+xml\"/>");
    files[3].bytes = rels(rel("rId2", kSlideRel, "slides/slide1.xml") + rel("rId9", kVbaRel, "vbaProject.bin"));
    files.push_back({QStringLiteral("ppt/vbaProject.bin"), "VBA"});
    files.push_back({QStringLiteral("ppt/_rels/vbaProject.bin.rels"), rels(projectRels)});
    files.push_back({QStringLiteral("ppt/vbaData.xml"), "<wne:vbaSuppData xmlns:wne=\"urn:w\"/>"});
    return files;
}

} // namespace

TEST(DestinationKind, MacroPackageSavedAsPptxLosesItsProject)
{
    const Package package = openPackage(macroDeck(rel("rId1", kVbaDataRel, "vbaData.xml")));
    PackageEdit edit(package);
    const auto result = DestinationKind::adapt(edit, QStringLiteral("deck.pptx"));

    EXPECT_EQ(result.changes,
              (std::set<DestinationChange>{DestinationChange::mainType, DestinationChange::macrosRemoved}));
    EXPECT_TRUE(result.brokenCitations.isEmpty()) << result.brokenCitations.join(u'\n').toStdString();
    ASSERT_EQ(result.losses().size(), 1u);
    EXPECT_EQ(result.losses()[0], (CodecLoss{QStringLiteral("macro"), std::nullopt, std::nullopt}));
    EXPECT_EQ(result.losses()[0].toString(), "CodecLoss(macro)");

    EXPECT_EQ(edit.removedNames(), (std::set<QString>{"ppt/vbaProject.bin", "ppt/_rels/vbaProject.bin.rels",
                                                      "ppt/vbaData.xml"}));
    EXPECT_EQ(text(edit.bytesOf(u"[Content_Types].xml")), QString::fromUtf8(contentTypes(kPresentationMain)));
    EXPECT_EQ(text(edit.bytesOf(u"ppt/_rels/presentation.xml.rels")),
              QString::fromUtf8(rels(rel("rId2", kSlideRel, "slides/slide1.xml"))));

    const Package saved = openPackage(written(edit));
    EXPECT_EQ(saved.opc()->mainContentType(), kPresentationMain);
    EXPECT_TRUE(saved.contains(u"ppt/slides/slide1.xml"));
    EXPECT_FALSE(saved.contains(u"ppt/vbaProject.bin"));
}

TEST(DestinationKind, MacroRemovalKeepsPartsCitedOutsideTheProject)
{
    // A crafted project whose relationships name the slide (relative to the
    // project's folder) and the picture (from the root): both stay, and the
    // adapted edit leaves nothing dangling.
    const Package package = openPackage(macroDeck(rel("rId1", kVbaDataRel, "slides/slide1.xml")
                                                  + rel("rId2", kVbaDataRel, "/ppt/media/image1.png")));
    PackageEdit edit(package);
    const auto result = DestinationKind::adapt(edit, QStringLiteral("deck.pptx"));
    EXPECT_TRUE(result.has(DestinationChange::macrosRemoved));
    EXPECT_TRUE(result.brokenCitations.isEmpty()) << result.brokenCitations.join(u'\n').toStdString();
    EXPECT_EQ(edit.removedNames(), (std::set<QString>{"ppt/vbaProject.bin", "ppt/_rels/vbaProject.bin.rels"}));
    EXPECT_TRUE(edit.bytesOf(u"ppt/slides/slide1.xml"));
    EXPECT_TRUE(edit.bytesOf(u"ppt/media/image1.png"));
}

TEST(DestinationKind, MacroRemovalResolvesTargetsAndSkipsExternalOnes)
{
    // "/ppt/vbaData.xml" is resolved from the root (a plain join would miss it);
    // "../../outside.bin" leaves the package and an external target names no part.
    const Package package = openPackage(macroDeck(rel("rId1", kVbaDataRel, "/ppt/vbaData.xml")
                                                  + rel("rId2", kVbaDataRel, "../../outside.bin")
                                                  + rel("rId3", kVbaDataRel, "media/image1.png", true)));
    PackageEdit edit(package);
    const auto result = DestinationKind::adapt(edit, QStringLiteral("deck.pptx"));
    EXPECT_TRUE(result.has(DestinationChange::macrosRemoved));
    EXPECT_EQ(edit.removedNames(), (std::set<QString>{"ppt/vbaProject.bin", "ppt/_rels/vbaProject.bin.rels",
                                                      "ppt/vbaData.xml"}));
    EXPECT_FALSE(text(edit.bytesOf(u"[Content_Types].xml")).contains(u"vbaData"));
}

TEST(DestinationKind, ExternalProjectRelationshipIsNotFollowed)
{
    FileSpecs files = macroDeck({});
    files[3].bytes = rels(rel("rId2", kSlideRel, "slides/slide1.xml") + rel("rId9", kVbaRel, "slides/slide1.xml", true));
    const Package package = openPackage(files);
    PackageEdit edit(package);
    const auto result = DestinationKind::adapt(edit, QStringLiteral("deck.pptx"));
    EXPECT_EQ(result.changes, std::set<DestinationChange>{DestinationChange::mainType});
    EXPECT_TRUE(edit.removedNames().empty());
    EXPECT_TRUE(edit.bytesOf(u"ppt/slides/slide1.xml"));
}

TEST(DestinationKind, ReportsWhatTheAdaptedEditLeavesDangling)
{
    const Package package = openPackage(macroDeck(rel("rId1", kVbaDataRel, "vbaData.xml")));
    PackageEdit edit(package);
    edit.remove(u"ppt/media/image1.png"); // a patcher's fault the check must still see
    const auto result = DestinationKind::adapt(edit, QStringLiteral("deck.pptx"));
    EXPECT_EQ(result.brokenCitations,
              QStringList{QStringLiteral("ppt/slides/_rels/slide1.xml.rels: rId1 → ppt/media/image1.png")});
}

TEST(DestinationKind, OdpTemplateSavedAsOdpBecomesAPresentation)
{
    const QByteArray templ = "application/vnd.oasis.opendocument.presentation-template";
    const Package package = openPackage(odpDeck(templ));
    PackageEdit edit(package);
    const auto result = DestinationKind::adapt(edit, QStringLiteral("x.ODP"));
    EXPECT_EQ(result.changes, std::set<DestinationChange>{DestinationChange::mainType});
    EXPECT_EQ(text(edit.bytesOf(u"mimetype")), "application/vnd.oasis.opendocument.presentation");
    EXPECT_EQ(text(edit.bytesOf(u"META-INF/manifest.xml")),
              QString::fromUtf8(manifest("application/vnd.oasis.opendocument.presentation")));
    const auto plan = edit.plan();
    ASSERT_NE(plan.front().asNew(), nullptr);
    EXPECT_TRUE(plan.front().asNew()->store);

    const Package text = openPackage(odpDeck("application/vnd.oasis.opendocument.presentation"));
    PackageEdit unchanged(text);
    EXPECT_TRUE(DestinationKind::adapt(unchanged, QStringLiteral("x.odp")).changes.empty());
    EXPECT_TRUE(unchanged.isEmpty());
}

TEST(RetiredEntries, KeepsBytesAfterThePackageFileIsGone)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("deck.pptx"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(packageBytes(pictureDeck()));
    }
    RetiredEntries retired;
    {
        Package package = openPackageFile(path);
        retired.retire(package, QStringLiteral("ppt/media/image1.png"));
        retired.retire(package, QStringLiteral("ppt/slides/slide1.xml"));
        retired.retire(package, QStringLiteral("ppt/missing.png"));
        package.close();
    }
    ASSERT_TRUE(QFile::remove(path));
    EXPECT_EQ(retired.names(), (QStringList{"ppt/media/image1.png", "ppt/slides/slide1.xml"}));
    EXPECT_EQ(retired.find(QStringLiteral("ppt/media/image1.png")), pictureDeck()[6].bytes);
    EXPECT_EQ(retired.find(QStringLiteral("ppt/slides/slide1.xml")), pictureDeck()[4].bytes);
    EXPECT_FALSE(retired.find(QStringLiteral("ppt/missing.png")));
    // Visited like a map, each entry inflated anew from its own copy.
    std::vector<std::pair<QString, QByteArray>> visited;
    retired.forEach([&visited](const QString& name, const QByteArray& bytes) { visited.emplace_back(name, bytes); });
    const std::vector<std::pair<QString, QByteArray>> expected{
        {QStringLiteral("ppt/media/image1.png"), pictureDeck()[6].bytes},
        {QStringLiteral("ppt/slides/slide1.xml"), pictureDeck()[4].bytes}};
    EXPECT_EQ(visited, expected);
}

TEST(DestinationKind, ProjectOverrideGoesEvenWhenItsPartIsMissing)
{
    FileSpecs files = macroDeck({});
    files.erase(std::remove_if(files.begin(), files.end(),
                               [](const FileSpec& f) { return f.name.startsWith(u"ppt/vbaProject.bin"); }),
                files.end());
    const Package package = openPackage(files);
    PackageEdit edit(package);
    const auto result = DestinationKind::adapt(edit, QStringLiteral("deck.pptx"));
    EXPECT_TRUE(result.has(DestinationChange::macrosRemoved));
    EXPECT_FALSE(text(edit.bytesOf(u"[Content_Types].xml")).contains(u"vbaProject"));
    EXPECT_EQ(edit.removedNames(), std::set<QString>{"ppt/_rels/vbaProject.bin.rels"});
}

TEST(PackageEdit, PutXmlWritesOnlyChangedParts)
{
    Package package = openPackage(pictureDeck());
    PackageEdit edit(package);
    XmlPart slide = package.readXml(u"ppt/slides/slide1.xml");
    edit.putXml(slide);
    EXPECT_TRUE(edit.isEmpty());

    slide.root()->setAttribute(QString(), u"show", QStringLiteral("0"));
    edit.putXml(slide);
    EXPECT_EQ(edit.replacedNames(), QStringList{"ppt/slides/slide1.xml"});
    EXPECT_TRUE(text(edit.bytesOf(u"ppt/slides/slide1.xml")).contains(u"show=\"0\""));
}

} // namespace package_edit_test
