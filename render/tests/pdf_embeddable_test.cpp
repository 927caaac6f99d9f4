// Which installed families the PDF writer can embed, read from what the scan
// recorded, and the same fsType rule the writer applies to the face's bytes.
#include "render/fonts/open_type_reader.h"
#include "render/fonts/system_font_scanner.h"
#include "render/pdf/pdf_prepass.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

namespace pdf_embeddable_test {

using namespace pellavo::render;

namespace {

// Wraps the face as a family's regular style, the entry isPdfEmbeddable judges by. The face is
// copied in, so later changes to the argument do not reach the family.
SystemFontFamily familyOf(const SystemFontFace& face)
{
    SystemFontFamily family;
    family.name = face.family;
    family.faces.emplace(FontFaceStyle::regular, face);
    return family;
}

// The baseline that passes. Only what must be on is set; embeddingFlags, colour and the rest keep
// their defaults, and the "installable" case checks that those defaults are accepted.
SystemFontFace embeddableFace()
{
    SystemFontFace face;
    face.family = QStringLiteral("Plain");
    face.trueTypeOutlines = true;
    face.unicodeCmap = true;
    return face;
}

// The face's bytes with its OS/2 fsType replaced; empty when it has no OS/2 table.
QByteArray withFsType(QByteArray bytes, uint16_t fsType)
{
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    // An sfnt file opens with a 4-byte version, then the table count as a big-endian 16-bit
    // number, hence byte 4.
    const int tables = qFromBigEndian<quint16>(data + 4);
    for (int i = 0; i < tables; ++i) {
        // Table records follow the 12-byte header at 16 bytes each: the third one (i = 2) starts
        // at byte 44.
        const int record = 12 + 16 * i;
        if (bytes.mid(record, 4) != "OS/2")
            continue;
        // A record holds tag, checksum, offset and length, 4 bytes each; the offset at +8 counts
        // from the start of the file.
        const quint32 offset = qFromBigEndian<quint32>(data + record + 8);
        uchar patched[2];
        qToBigEndian<quint16>(fsType, patched);
        // Four 16-bit fields come before fsType in OS/2, hence byte 8, high byte first. The first
        // write detaches this by-value copy from the caller's array, so one read of the font
        // serves several variants.
        bytes[int(offset) + 8] = char(patched[0]);
        bytes[int(offset) + 9] = char(patched[1]);
        return bytes;
    }
    return {};
}

// The bytes with one table's tag renamed (the directory stays sorted when the new
// tag sorts where the old one did).
QByteArray withTag(QByteArray bytes, const QByteArray& from, const QByteArray& to)
{
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    const int tables = qFromBigEndian<quint16>(data + 4);
    for (int i = 0; i < tables; ++i)
        if (bytes.mid(12 + 16 * i, 4) == from) {
            // Both tags must be 4 bytes long: another length would shift everything behind the tag
            // and leave the directory's offsets wrong.
            bytes.replace(12 + 16 * i, 4, to);
            return bytes;
        }
    return {};
}

} // namespace

TEST(PdfEmbeddable, NeedsTrueTypeOutlinesNoColourAUnicodeMapAndAnFsTypeThatAllowsSubsets)
{
    struct Case {
        const char* what;
        std::function<void(SystemFontFace&)> change;
        bool embeddable;
    };
    // Each case alters the passing face in one respect, so a refusal can only come from that.
    // 0x0012 is 0x0002 plus 0x0010: the restricted bit has to count even when other bits are set
    // beside it.
    const std::vector<Case> cases{
        {"installable", [](SystemFontFace&) {}, true},
        {"editable", [](SystemFontFace& f) { f.embeddingFlags = 0x0008; }, true},
        {"preview and print", [](SystemFontFace& f) { f.embeddingFlags = 0x0004; }, true},
        {"restricted", [](SystemFontFace& f) { f.embeddingFlags = 0x0002; }, false},
        {"restricted with other bits", [](SystemFontFace& f) { f.embeddingFlags = 0x0012; }, false},
        {"no subsetting", [](SystemFontFace& f) { f.embeddingFlags = 0x0100; }, false},
        {"bitmap only", [](SystemFontFace& f) { f.embeddingFlags = 0x0200; }, false},
        {"CFF outlines",
         [](SystemFontFace& f) {
             f.trueTypeOutlines = false;
             f.cffOutlines = true;
         },
         false},
        {"colour glyphs", [](SystemFontFace& f) { f.colour = true; }, false},
        {"symbol map only",
         [](SystemFontFace& f) {
             f.unicodeCmap = false;
             f.symbolCmap = true;
         },
         false},
    };
    for (const auto& c : cases) {
        SystemFontFace face = embeddableFace();
        c.change(face);
        EXPECT_EQ(isPdfEmbeddable(familyOf(face)), c.embeddable) << c.what;
    }
}

TEST(PdfEmbeddable, LooksAtTheRegularFaceOnly)
{
    SystemFontFamily family = familyOf(embeddableFace());
    SystemFontFace bold = embeddableFace();
    // A restricted bold beside a free regular: a check over all the faces would refuse this
    // family. Below, the regular face turns bad instead, and the answer must flip.
    bold.embeddingFlags = 0x0002;
    family.faces.emplace(FontFaceStyle::bold, bold);
    EXPECT_TRUE(isPdfEmbeddable(family));
    family.faces.at(FontFaceStyle::regular).embeddingFlags = 0x0200;
    EXPECT_FALSE(isPdfEmbeddable(family));
    EXPECT_FALSE(isPdfEmbeddable(SystemFontFamily{})) << "a family without faces";
}

// Installed faces as the scan reads them: the marker's answer for each agrees with
// the writer's own check of the face's bytes.
TEST(PdfEmbeddable, ScannedFacesAgreeWithTheWriter)
{
    const QString dejaVu = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    QFile source(dejaVu);
    if (!source.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "DejaVu Sans is not installed";
    const QByteArray bytes = source.readAll();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Copy {
        QString file;
        QByteArray bytes;
        bool embeddable;
    };
    std::vector<Copy> copies{{QStringLiteral("plain.ttf"), withFsType(bytes, 0), true},
                             {QStringLiteral("restricted.ttf"), withFsType(bytes, 0x0002), false},
                             {QStringLiteral("bitmaps.ttf"), withFsType(bytes, 0x0200), false},
                             {QStringLiteral("colour.ttf"), withTag(bytes, "FFTM", "COLR"), false}};
    // These faces join the table only where they can be opened; without them the test still covers
    // the four DejaVu copies.
    for (const QString& path : {QStringLiteral("/usr/share/fonts/opentype/cantarell/Cantarell-VF.otf"),
                                QStringLiteral("/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf")}) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            copies.push_back({QFileInfo(path).fileName(), file.readAll(), false});
    }
    for (const auto& copy : copies) {
        // Each copy gets a directory of its own, such as plain/plain.ttf. The patched copies share
        // one family name, so scanned together they could not be told apart, and families.front()
        // below relies on a scan that sees a single font.
        QDir().mkpath(dir.filePath(QFileInfo(copy.file).baseName()));
        QFile out(dir.filePath(QFileInfo(copy.file).baseName() + QLatin1Char('/') + copy.file));
        ASSERT_FALSE(copy.bytes.isEmpty()) << qPrintable(copy.file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(copy.bytes);
    }
    for (const auto& copy : copies) {
        const SystemFontScan scan =
            SystemFontScanner::scan({dir.filePath(QFileInfo(copy.file).baseName())});
        ASSERT_FALSE(scan.faces.empty()) << qPrintable(copy.file);
        const SystemFontCatalog catalog = SystemFontCatalog::build(scan.faces);
        ASSERT_FALSE(catalog.families.empty());
        const SystemFontFamily& family = catalog.families.front();
        EXPECT_EQ(isPdfEmbeddable(family), copy.embeddable) << qPrintable(copy.file);
        // The second opinion: the same bytes parsed directly must get the same answer as the
        // scanned family.
        if (copy.file.endsWith(QLatin1String(".ttf"))) {
            const OpenTypeInfo info = OpenTypeReader(copy.bytes).read();
            EXPECT_EQ(pdfFontAcceptable(info), copy.embeddable) << qPrintable(copy.file);
        }
    }
}

} // namespace pdf_embeddable_test
