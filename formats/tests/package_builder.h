// Small PPTX and ODP packages made in memory for the edit, citation and
// destination tests: each entry given as (name, bytes, stored?, level).
#pragma once

#include "formats/zip/byte_source.h"
#include "formats/package/package.h"
#include "formats/tests/xml_test_support.h"
#include "formats/tests/zip_fixture.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <stdexcept>
#include <vector>

namespace pellavo::formats::testing {

struct FileSpec {
    QString name;
    QByteArray bytes;
    bool deflate = true;
    int level = 1; // deliberately not the writer's level, so a re-deflate would show
};

using FileSpecs = std::vector<FileSpec>;

inline QByteArray packageBytes(const FileSpecs& files)
{
    ZipFixture zip;
    for (const FileSpec& f : files) {
        FixtureEntry e = f.deflate ? FixtureEntry::deflated(f.name.toUtf8(), f.bytes)
                                   : FixtureEntry::stored(f.name.toUtf8(), f.bytes);
        if (f.deflate)
            e.data = deflateRaw(f.bytes, f.level);
        zip.entries.push_back(std::move(e));
    }
    return zip.build();
}

inline Package openPackage(const QByteArray& bytes)
{
    return Package::open(std::make_shared<MemoryByteSource>(bytes));
}

inline Package openPackage(const FileSpecs& files)
{
    return openPackage(packageBytes(files));
}

// The package with one byte of the named entry's stored data changed, its
// records (CRC and sizes) left as they were: a file damaged on the disk.
inline QByteArray withStoredByteFlipped(QByteArray bytes, const QString& name)
{
    const Package package = openPackage(bytes);
    const ZipEntry* entry = package.entry(name);
    if (!entry)
        throw std::runtime_error("no such entry");
    const auto u16 = [&](int64_t at) { return int(uchar(bytes.at(qsizetype(at)))) | int(uchar(bytes.at(qsizetype(at) + 1))) << 8; };
    const qsizetype at = qsizetype(entry->localHeaderOffset + 30 + u16(entry->localHeaderOffset + 26)
                                   + u16(entry->localHeaderOffset + 28) + entry->compressedSize / 2);
    bytes[at] = char(bytes.at(at) ^ 0x5a);
    return bytes;
}

inline const char* const kPresentationMain =
    "application/vnd.openxmlformats-officedocument.presentationml.presentation.main+xml";
inline const char* const kMacroMain = "application/vnd.ms-powerpoint.presentation.macroEnabled.main+xml";
inline const char* const kOfficeDocumentRel =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";
inline const char* const kSlideRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/slide";
inline const char* const kImageRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";
inline const char* const kVbaRel = "http://schemas.microsoft.com/office/2006/relationships/vbaProject";
inline const char* const kVbaDataRel = "http://schemas.microsoft.com/office/2006/relationships/wordVbaData";

inline QByteArray contentTypes(const char* mainType, const QByteArray& more = {})
{
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                      "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                      "<Default Extension=\"png\" ContentType=\"image/png\"/>"
                      "<Override PartName=\"/ppt/presentation.xml\" ContentType=\"")
        + mainType + "\"/>" + more + "</Types>";
}

inline QByteArray rels(const QByteArray& items)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
           "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        + items + "</Relationships>";
}

inline QByteArray rel(const char* id, const char* type, const char* target, bool external = false)
{
    QByteArray r = QByteArray("<Relationship Id=\"") + id + "\" Type=\"" + type + "\" Target=\"" + target + "\"";
    if (external)
        r += " TargetMode=\"External\"";
    return r + "/>";
}

inline QByteArray slideXml(const QByteArray& body = {})
{
    return "<p:sld xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\" "
           "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
           "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
        + body + "</p:sld>";
}

// A deck with one slide that shows one picture.
inline FileSpecs pictureDeck(const char* mainType = kPresentationMain)
{
    return {
        {QStringLiteral("[Content_Types].xml"), contentTypes(mainType)},
        {QStringLiteral("_rels/.rels"), rels(rel("rId1", kOfficeDocumentRel, "ppt/presentation.xml"))},
        {QStringLiteral("ppt/presentation.xml"), "<p:presentation xmlns:p=\"urn:p\"/>"},
        {QStringLiteral("ppt/_rels/presentation.xml.rels"), rels(rel("rId2", kSlideRel, "slides/slide1.xml"))},
        {QStringLiteral("ppt/slides/slide1.xml"), slideXml("<p:pic><a:blip r:embed=\"rId1\"/></p:pic>")},
        {QStringLiteral("ppt/slides/_rels/slide1.xml.rels"), rels(rel("rId1", kImageRel, "../media/image1.png"))},
        {QStringLiteral("ppt/media/image1.png"), QByteArray("\x89PNG\r\n\x1a\n fake picture", 21), false},
    };
}

inline QByteArray manifest(const QByteArray& rootType, const QByteArray& entries = {})
{
    return "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\">"
           "<manifest:file-entry manifest:full-path=\"/\" manifest:media-type=\""
        + rootType + "\"/>" + entries + "</manifest:manifest>";
}

inline FileSpecs odpDeck(const QByteArray& mimetype = "application/vnd.oasis.opendocument.presentation",
                         const QByteArray& content = "<office:document-content/>")
{
    return {
        {QStringLiteral("mimetype"), mimetype, false},
        {QStringLiteral("content.xml"), content},
        {QStringLiteral("styles.xml"), "<office:document-styles/>"},
        {QStringLiteral("META-INF/manifest.xml"), manifest(mimetype)},
    };
}

} // namespace pellavo::formats::testing
