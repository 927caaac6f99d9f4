/*
 * Tests font files from raw bytes to the choice of a family's faces. Small fonts are built in
 * memory, written under a temporary folder and read back through FileFontReader, Sfnt::faces and
 * probeFontFace. The scan test lays out a folder tree with links, odd extensions and a broken
 * file, then scans it under different limits. The last two tests need no files: they build a
 * catalogue from hand-made faces and decode substitute maps from JSON text. The probe, collection
 * and scan tests all take their fonts from faceTables, so a change there reaches each of them.
 */
#include "render/fonts/font_files.h"
#include "render/fonts/font_substitutes.h"
#include "render/fonts/system_font_scanner.h"
#include "render/tests/sfnt_builder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace font_files_test {

using namespace pellavo::render;
using namespace sfnt_builder;

// Makes the missing parent folders first, which the scan test's nested tree needs, and returns the
// path so that a call can stand as an argument.
QString writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

// The defaults describe an upright regular face that the scan accepts; a test sets just the fields
// it is about.
struct FaceSpec {
    QString family = QStringLiteral("Sonda");
    QString subfamily = QStringLiteral("Regular");
    std::optional<QString> typographic{};
    std::optional<QString> fullName{};
    // Length of the OS/2 table in bytes; 0 leaves the table out of the font.
    int os2Length = 78;
    uint16_t weight = 400;
    uint16_t width = 5;
    uint16_t fsSelection = 0;
    uint16_t macStyle = 0;
    bool outlines = true;
};

// A face the scan accepts: glyf and loca present, a Unicode cmap.
std::vector<Table> faceTables(const FaceSpec& spec)
{
    // A record holds platform, encoding, language, name id and text. 3, 1, 0x0409 is Windows,
    // Unicode, US English; ids 1 and 2 are the family and subfamily, 4 the full name and 16 the
    // typographic family.
    std::vector<NameRecord> names{{3, 1, 0x0409, 1, spec.family}, {3, 1, 0x0409, 2, spec.subfamily}};
    if (spec.typographic)
        names.push_back({3, 1, 0x0409, 16, *spec.typographic});
    if (spec.fullName)
        names.push_back({3, 1, 0x0409, 4, *spec.fullName});
    // The cmap maps A to Z, which the collection test relies on when it looks up Q. The segment at
    // 0xFFFF is the end marker that format 4 requires.
    std::vector<Table> tables{{"head", head(1000, spec.macStyle)},
                              {"hhea", hhea()},
                              {"cmap", cmap({{3, 1, format4({{0x41, 0x5A, 1}, {0xFFFF, 0xFFFF, 1}})}})},
                              {"name", name(names)}};
    if (spec.os2Length > 0)
        tables.push_back({"OS/2", os2(spec.os2Length, spec.weight, 0, 900, -300, spec.fsSelection, spec.width)});
    // Four zero bytes stand for each table: these tests need the tables to be present, not to hold
    // real glyphs.
    if (spec.outlines) {
        tables.push_back({"glyf", QByteArray(4, '\0')});
        tables.push_back({"loca", QByteArray(4, '\0')});
    }
    return tables;
}

// Joins standalone fonts into one TrueType collection: a 12-byte header, one 4-byte offset per
// face, then the faces one after another. With three faces the first one starts at 12 + 4 * 3 =
// 24.
QByteArray collection(const std::vector<QByteArray>& faces)
{
    // Each face's table offsets are absolute: rebuild them after the header.
    QByteArray out("ttcf");
    be32(out, 0x00010000);
    be32(out, uint32_t(faces.size()));
    uint32_t at = 12 + 4 * uint32_t(faces.size());
    QByteArray body;
    for (const QByteArray& face : faces) {
        be32(out, at + uint32_t(body.size()));
        // The input stays as it was: the copy detaches from the shared buffer when data() asks for
        // write access.
        QByteArray shifted = face;
        const uint16_t n = qFromBigEndian<uint16_t>(face.constData() + 4);
        for (int i = 0; i < n; ++i) {
            // Table records follow the face's 12-byte header, 16 bytes each, with the offset 8
            // bytes in, after the tag and checksum.
            const int rec = 12 + 16 * i + 8;
            const uint32_t offset = qFromBigEndian<uint32_t>(face.constData() + rec);
            // The stored offset counts from the face's own start; adding the place where the face
            // lands in the collection makes it count from the start of the file. This must run
            // before the face joins body, while body.size() is still its starting point.
            qToBigEndian(offset + at + uint32_t(body.size()), shifted.data() + rec);
        }
        body += shifted;
        // Pads to a multiple of four so that the next face, and the tables in it, stay aligned.
        while (body.size() % 4)
            body.append('\0');
    }
    return out + body;
}

// Lists and probes every face, since a file can be refused at either step, and returns the message
// of the first FontFormatError. A file that passes gives a marker text, so a case that should fail
// shows up as a mismatch; other exceptions are not caught.
QString failureOf(const QString& path)
{
    try {
        FileFontReader reader(path);
        for (const SfntFace& face : Sfnt::faces(reader))
            (void)probeFontFace(reader, face, path);
    } catch (const FontFormatError& e) {
        return e.message();
    }
    return QStringLiteral("(no failure)");
}

// Messages are compared word for word, so a rewording in the reader must be repeated here. The
// cases run from a file one byte short of a 12-byte header to a font whose only name record is a
// subfamily.
TEST(FontFiles, RefusesBrokenContainersWithTheirReason)
{
    QTemporaryDir dir;
    QByteArray collectionHeader("ttcf");
    be32(collectionHeader, 0x00010000);
    // No face offsets follow this count, so the expected message also shows that the count is
    // judged before the offsets are read.
    be32(collectionHeader, 513);
    QByteArray emptyCollection("ttcf");
    be32(emptyCollection, 0x00010000);
    be32(emptyCollection, 0);
    QByteArray manyTables;
    be32(manyTables, 0x00010000);
    be16(manyTables, 300);
    // Fills the rest of the 12-byte header and all 300 records, so the count is what gets refused,
    // not a file cut short.
    manyTables += QByteArray(6 + 16 * 300, '\0');
    const std::vector<std::pair<QByteArray, QString>> cases = {
        {QByteArray(11, 'x'), QStringLiteral("não é uma fonte")},
        {QByteArray("wOF2") + QByteArray(20, '\0'), QStringLiteral("não é uma fonte TrueType nem OpenType")},
        {collectionHeader, QStringLiteral("a coleção diz ter 513 faces")},
        {emptyCollection, QStringLiteral("a coleção diz ter 0 faces")},
        {manyTables, QStringLiteral("a face diz ter 300 tabelas")},
        {sfnt({{"head", head()}, {"cmap", cmap({})}}), QStringLiteral("falta a tabela name")},
        {sfnt({{"head", head()}, {"cmap", cmap({})}, {"name", name({{3, 1, 0x0409, 2, "Bold"}})}}),
         QStringLiteral("a face não tem nome de família")},
        {QByteArray("ttcf\0\1\0\0\0\0\0\2", 12), QStringLiteral("o pedaço sai do arquivo")},
    };
    int i = 0;
    for (const auto& [bytes, message] : cases)
        EXPECT_EQ(failureOf(writeFile(dir.filePath(QString::number(i++) + ".ttf"), bytes)), message);
}

// A weight of 7 is read as 700, while 0 and 1200 fall back to 400; a width of 0 becomes 5. Weight
// and bold flag are separate results: the subfamily Bold Italic sets the flag but leaves the
// weight at 400 and the face upright, and Semibold sets no flag despite its weight of 600.
TEST(FontFiles, ProbeNormalisesWeightWidthStyleAndNames)
{
    QTemporaryDir dir;
    struct Case {
        const char* name;
        FaceSpec spec;
        int weight;
        int width;
        bool italic;
        bool boldFlag;
    };
    FaceSpec w7;
    w7.weight = 7;
    FaceSpec w0;
    w0.weight = 0;
    w0.width = 0;
    FaceSpec w1200;
    w1200.weight = 1200;
    FaceSpec mac;
    mac.os2Length = 0;
    // Bits 0 and 1 of macStyle are bold and italic. With no OS/2 table the style comes from here,
    // and bold gives a weight of 700.
    mac.macStyle = 3;
    FaceSpec short64;
    // One byte short of the end of fsSelection, which takes bytes 62 and 63 of the table.
    short64.os2Length = 63;
    FaceSpec boldItalic;
    boldItalic.subfamily = QStringLiteral("Bold Italic");
    FaceSpec semibold;
    semibold.subfamily = QStringLiteral("Semibold");
    semibold.weight = 600;
    FaceSpec oblique;
    // The oblique and bold bits: oblique counts as italic, and the bold bit sets the flag without
    // raising the weight of 400.
    oblique.fsSelection = 0x0200 | 0x0020;
    const std::vector<Case> cases = {
        {"7", w7, 700, 5, false, false},         {"0", w0, 400, 5, false, false},
        {"1200", w1200, 400, 5, false, false},   {"mac style", mac, 700, 5, true, true},
        {"short OS/2", short64, 400, 5, false, false}, {"subfamily bold", boldItalic, 400, 5, false, true},
        {"semibold", semibold, 600, 5, false, false},  {"oblique bit", oblique, 400, 5, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = writeFile(dir.filePath(QString::fromLatin1(c.name) + ".ttf"), sfnt(faceTables(c.spec)));
        FileFontReader reader(path);
        const SystemFontFace face = probeFontFace(reader, Sfnt::faces(reader).front(), path);
        EXPECT_EQ(face.weight, c.weight);
        EXPECT_EQ(face.width, c.width);
        EXPECT_EQ(face.italic, c.italic);
        EXPECT_EQ(face.boldFlag, c.boldFlag);
        EXPECT_TRUE(face.trueTypeOutlines);
        EXPECT_TRUE(face.unicodeCmap);
        // This is the size of the face as a standalone font, the figure the collection test
        // compares with what faceBytes returns.
        EXPECT_EQ(face.size, Sfnt::faceSize(Sfnt::faces(reader).front()));
    }
    // Macintosh-only family name; a Windows English one overrides it.
    for (const auto& [records, expected] :
         std::vector<std::pair<std::vector<NameRecord>, QString>>{
             {{{1, 0, 0, 1, "Mac Nome"}}, "Mac Nome"},
             {{{1, 0, 0, 1, "Mac Nome"}, {3, 1, 0x0409, 1, "Win Nome"}}, "Win Nome"},
             {{{3, 1, 0x0416, 1, "Outra"}, {0, 3, 0, 1, "Unicode"}}, "Outra"}}) {
        // In the last case the Windows record is kept although it is not in English and a Unicode
        // platform record follows it.
        EXPECT_EQ(readNameRecords(name(records)).at(1), expected);
    }
}

// Takes the third face, whose offsets were shifted the most, so tables copied from the wrong place
// would show in its family name or its coverage. The tables come out sorted by tag, with OS/2
// first because capitals sort before small letters in ASCII.
TEST(FontFiles, CollectionFaceBecomesAStandaloneFont)
{
    QTemporaryDir dir;
    FaceSpec a;
    FaceSpec b;
    b.family = QStringLiteral("Segunda");
    FaceSpec c;
    c.family = QStringLiteral("Terceira");
    const QString path = writeFile(dir.filePath("c.ttc"),
                                   collection({sfnt(faceTables(a)), sfnt(faceTables(b)), sfnt(faceTables(c))}));
    FileFontReader reader(path);
    const std::vector<SfntFace> faces = Sfnt::faces(reader);
    ASSERT_EQ(faces.size(), 3u);
    EXPECT_TRUE(faces[2].inCollection);
    EXPECT_EQ(probeFontFace(reader, faces[2], path).family, QStringLiteral("Terceira"));
    const QByteArray standalone = Sfnt::faceBytes(reader, faces[2]);
    EXPECT_EQ(standalone.size(), Sfnt::faceSize(faces[2]));
    const OpenTypeInfo info = OpenTypeReader(standalone).read();
    EXPECT_EQ(info.tables, (QStringList{"OS/2", "cmap", "glyf", "head", "hhea", "loca", "name"}));
    // Each table has to start on a multiple of four, as the font format asks.
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(qFromBigEndian<uint32_t>(standalone.constData() + 12 + 16 * i + 8) % 4, 0u);
    EXPECT_TRUE(info.coverage.covers('Q'));
}

TEST(SystemFontScan, WalksWithinItsLimits)
{
    QTemporaryDir dir;
    const QString root = dir.filePath("fonts");
    FaceSpec spec;
    QString deep = root;
    // Each folder lies inside the one before, with a font of its own family, so the families found
    // tell how deep the scan went.
    for (int level = 1; level <= 10; ++level) {
        deep += QStringLiteral("/n%1").arg(level);
        spec.family = QStringLiteral("Nivel %1").arg(level);
        writeFile(deep + "/f.ttf", sfnt(faceTables(spec)));
    }
    spec.family = QStringLiteral("Maiuscula");
    // The extension matches in any case. The next two files hold the same valid font, yet their
    // extensions keep them out; if either were read, Maiuscula would appear twice.
    writeFile(root + "/Arial.TTF", sfnt(faceTables(spec)));
    writeFile(root + "/x.dfont", sfnt(faceTables(spec)));
    writeFile(root + "/y.TTF.bak", sfnt(faceTables(spec)));
    FaceSpec noOutlines;
    noOutlines.outlines = false;
    // Readable but without outlines: it is neither listed as a face nor counted as a refusal.
    writeFile(root + "/sem.ttf", sfnt(faceTables(noOutlines)));
    // Announces two faces and ends before their offsets, which makes it the one malformed file.
    writeFile(root + "/quebrada.ttc", QByteArray("ttcf") + QByteArray(4, '\0') + QByteArray("\0\0\0\2", 4));
    QFile::link(root, root + "/laco");                 // a loop back to the root
    QFile::link(root + "/Arial.TTF", root + "/z.ttf"); // the same file twice
    QFile::link(root + "/nada.ttf", root + "/w.ttf");  // dangling: neither file nor folder

    // The second folder does not exist; it is left out of the roots without an error.
    const SystemFontScan scan = SystemFontScanner::scan({root, dir.filePath("nao-existe")});
    QStringList families;
    for (const SystemFontFace& face : scan.faces)
        families << face.family;
    // Sorting removes any dependence on the order in which folders are listed. Duplicates stay, so
    // a file read again through a link would still fail the comparison.
    families.sort();
    QStringList expected{"Maiuscula"};
    for (int level = 1; level <= 8; ++level)
        expected << QStringLiteral("Nivel %1").arg(level);
    expected.sort();
    EXPECT_EQ(families, expected) << "level 9 and 10 lie below depth 8";
    EXPECT_EQ(scan.roots, QStringList{root});
    std::map<QString, SystemFontRefusal> refusals(scan.refusals.begin(), scan.refusals.end());
    EXPECT_EQ(refusals.size(), 1u);
    // Refusals carry the canonical path, which can differ from the one written if the temporary
    // folder is itself reached through a link. The size is checked first because [] would add a
    // missing entry.
    EXPECT_EQ(refusals[QFileInfo(root + "/quebrada.ttc").canonicalFilePath()], SystemFontRefusal::malformed);

    SystemFontScanLimits small;
    // Every font under n1 is larger: the header and seven table records alone take 12 + 7 * 16 =
    // 124 bytes. Whichever file comes first is therefore refused for its size.
    small.maxFileBytes = 100;
    const SystemFontScan tooLarge = SystemFontScanner::scan({root + "/n1"}, small);
    EXPECT_EQ(tooLarge.refusals.front().second, SystemFontRefusal::tooLarge);
    // Back to the defaults, so that each limit is tried alone.
    small = {};
    small.maxFiles = 3;
    EXPECT_EQ(SystemFontScanner::scan({root}, small).files, 3);
    small = {};
    small.maxEntries = 2;
    // Which two entries come first depends on the listing order, so the test sets an upper bound
    // and no exact count.
    EXPECT_LE(SystemFontScanner::scan({root}, small).faces.size(), 1u);
    const SystemFontScanLimits defaults;
    EXPECT_EQ(defaults.maxDepth, 8);
    EXPECT_EQ(defaults.maxEntries, 50000);
    EXPECT_EQ(defaults.maxFiles, 10000);
    EXPECT_EQ(defaults.maxFileBytes, int64_t(1) << 30);
}

// Without a legacy name the family serves as both. The path is made from family and weight alone,
// so the two faces of Wide at 400 share one and have to be told apart by width.
SystemFontFace face(const char* family, int weight, bool italic = false, int width = 5, const char* legacy = nullptr,
                    bool boldFlag = false)
{
    SystemFontFace f;
    f.family = QString::fromUtf8(family);
    f.legacyFamily = QString::fromUtf8(legacy ? legacy : family);
    f.weight = weight;
    f.italic = italic;
    f.width = width;
    f.boldFlag = boldFlag;
    f.path = QStringLiteral("/f/%1-%2").arg(family).arg(weight);
    return f;
}

// The regular face is the one at 400 when there is one, and otherwise what the family has, such as
// 100 for Thin Family. Families are listed by name, not in the order given; names starting with a
// dot and LastResort are left out. Keys are in lower case.
TEST(SystemFontCatalogTest, ChoosesFacesByWeightWidthAndNames)
{
    const SystemFontCatalog catalog = SystemFontCatalog::build({
        face("Light Family", 300), face("Light Family", 400), face("Light Family", 700),
        face("Thin Family", 100), face("Thin Family", 700),
        face("Wide", 400, false, 3), face("Wide", 400, false, 5), face("Wide", 700, false, 3),
        face("Typo", 400, false, 5, "Typo Legacy"), face("Typo", 900, false, 5, "Typo Black", true),
        face(".Hidden", 400), face("LastResort", 400),
    });
    QStringList names;
    for (const SystemFontFamily& f : catalog.families)
        names << f.toString();
    EXPECT_EQ(names, (QStringList{"SystemFontFamily(Light Family, regular, bold)",
                                  "SystemFontFamily(Thin Family, regular, bold)",
                                  "SystemFontFamily(Typo, regular, bold)", "SystemFontFamily(Wide, regular, bold)"}));
    EXPECT_EQ(catalog.byKey.at("light family").faces.at(FontFaceStyle::regular).weight, 400);
    EXPECT_EQ(catalog.byKey.at("thin family").faces.at(FontFaceStyle::regular).weight, 100);
    EXPECT_EQ(catalog.byKey.at("wide").faces.at(FontFaceStyle::regular).width, 5);
    EXPECT_EQ(catalog.byKey.at("wide").faces.at(FontFaceStyle::bold).width, 3) << "condensed only when alone";
    // A legacy name of its own finds a family chosen by bold flag, not listed.
    EXPECT_EQ(catalog.byKey.at("typo black").toString(), QStringLiteral("SystemFontFamily(Typo Black, bold)"));
    // Legacy names work as keys but do not appear among the listed families.
    EXPECT_TRUE(catalog.byKey.count("typo legacy"));
    EXPECT_FALSE(catalog.byKey.count(".hidden"));
}

// Input that is absent, broken or not a JSON object gives an empty map and no error.
TEST(FontSubstitutesStoreTest, DecodesBoundedMaps)
{
    EXPECT_TRUE(FontSubstitutesStore::decode(std::nullopt).empty());
    EXPECT_TRUE(FontSubstitutesStore::decode(QStringLiteral("[1,2]")).empty());
    EXPECT_TRUE(FontSubstitutesStore::decode(QStringLiteral("42")).empty());
    EXPECT_TRUE(FontSubstitutesStore::decode(QStringLiteral("{não json")).empty());
    // Keys and values are trimmed. Members whose value is not a string, is blank or has 256
    // characters are dropped one by one, while 255 characters still pass.
    const auto map = FontSubstitutesStore::decode(
        QStringLiteral("{\" calibri \": \" Carlito \", \"x\": 3, \"\": \"a\", \"b\": \"  \", \"long\": \"%1\", "
                       "\"ok\": \"%2\"}")
            .arg(QString(256, 'a'), QString(255, 'b')));
    EXPECT_EQ(map, (std::map<QString, QString>{{"calibri", "Carlito"}, {"ok", QString(255, 'b')}}));
    QString many = QStringLiteral("{");
    // Names are written from f599 down to f0, so the 500 kept are f599 to f100. Cutting after
    // sorting by key would keep f0 instead, which the last check rules out.
    for (int i = 0; i < 600; ++i)
        many += QStringLiteral("%1\"f%2\": \"S%2\"").arg(i ? "," : "").arg(599 - i);
    many += QLatin1Char('}');
    const auto bounded = FontSubstitutesStore::decode(many);
    EXPECT_EQ(bounded.size(), 500u);
    EXPECT_TRUE(bounded.count("f599")) << "the first members as written";
    EXPECT_FALSE(bounded.count("f0"));
}

} // namespace font_files_test
