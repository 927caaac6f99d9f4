/*
 * Decides whether a package is an OpenDocument presentation and collects what its manifest lists.
 * The mimetype is judged first, so a package of another kind is refused before any XML is parsed;
 * the manifest is then read and compared with the ZIP index in both directions. What rules the
 * package out is thrown as PackageRejected, while mismatches that leave it readable are added to
 * the caller's issues and reading goes on.
 */
#include "formats/package/odf_package.h"

#include "formats/xml/xml_part.h"

#include <QSet>

namespace pellavo::formats {

namespace {

constexpr int64_t kMaxMimetypeBytes = 256;

QString asciiText(const QByteArray& bytes)
{
    // A byte from 0x80 up becomes one replacement character, so the two UTF-8 bytes of an accented
    // letter give two of them and the text can match neither accepted type.
    QString out;
    out.reserve(bytes.size());
    for (const char c : bytes)
        out.append(uint8_t(c) < 0x80 ? QChar(uint8_t(c)) : QChar(QChar::ReplacementCharacter));
    return out;
}

} // namespace

OdfPackageInfo OdfPackageInfo::read(const ZipIndex& index, const FormatLimits& limits,
                                    std::vector<PackageIssue>& issues)
{
    OdfPackageInfo info;
    const QString mimetypeName = odf::mimetypeEntry.toString();
    const ZipEntry* mimetype = index.find(odf::mimetypeEntry);
    // The declared size is tested before the entry is read, so an oversized mimetype is refused
    // without being unpacked.
    if (!mimetype || mimetype->uncompressedSize > kMaxMimetypeBytes)
        throw PackageRejected(PackageProblem::wrongMimetype, mimetypeName);
    info.mimetype = asciiText(index.readEntry(*mimetype, limits)).trimmed();
    if (info.mimetype != odf::presentationType && info.mimetype != odf::presentationTemplateType) {
        // A sibling type such as application/vnd.oasis.opendocument.text is reported as
        // notPresentation; text outside that family gives wrongMimetype.
        if (info.mimetype.startsWith(u"application/vnd.oasis.opendocument."))
            throw PackageRejected(PackageProblem::notPresentation, mimetypeName);
        throw PackageRejected(PackageProblem::wrongMimetype, mimetypeName);
    }
    // front() needs a non-empty list, which the successful find above guarantees.
    if (index.entries().front().name != odf::mimetypeEntry)
        issues.push_back(PackageIssue{PackageIssueKind::mimetypeNotFirst, mimetypeName});
    if (mimetype->method != 0)
        issues.push_back(PackageIssue{PackageIssueKind::mimetypeCompressed, mimetypeName});

    const QString manifestName = odf::manifestEntry.toString();
    const ZipEntry* manifestEntry = index.find(odf::manifestEntry);
    if (!manifestEntry)
        throw PackageRejected(PackageProblem::missingManifest, manifestName);
    const XmlPart manifest =
        XmlPart::parse(manifestName, index.readEntry(*manifestEntry, limits, limits.maxXmlPartBytes), limits);
    if (manifest.hasDoctype())
        issues.push_back(PackageIssue{PackageIssueKind::doctypeIgnored, manifestName});
    if (manifest.textCut())
        issues.push_back(PackageIssue{PackageIssueKind::xmlTextCut, manifestName});
    const XElement* root = manifest.root();
    if (!root || !root->isNamed(odf::manifestNamespace, u"manifest"))
        throw PackageRejected(PackageProblem::missingManifest, manifestName);

    QSet<QString> paths;
    for (const XElement* fileEntry : root->elements(odf::manifestNamespace, u"file-entry")) {
        const auto path = fileEntry->attribute(odf::manifestNamespace, u"full-path");
        if (!path)
            continue;
        // One encrypted entry is enough to refuse the whole package, even if it is only a picture.
        if (fileEntry->element(odf::manifestNamespace, u"encryption-data"))
            throw PackageRejected(PackageProblem::encrypted, *path);
        // The path "/" stands for the package itself and names no entry, so it skips the name
        // check here and the lookup below.
        if (*path != u"/" && isUnsafeEntryName(*path))
            throw PackageRejected(PackageProblem::unsafeName, *path);
        info.entries.push_back(OdfManifestEntry{
            *path, fileEntry->attribute(odf::manifestNamespace, u"media-type").value_or(QString())});
        paths.insert(*path);
    }
    for (const OdfManifestEntry& e : info.entries)
        if (e.fullPath != u"/" && !isDirectoryName(e.fullPath) && !index.find(e.fullPath))
            issues.push_back(PackageIssue{PackageIssueKind::manifestMissingEntry, e.fullPath});
    for (const ZipEntry& e : index.entries())
        if (!isDirectoryName(e.name) && e.name != odf::mimetypeEntry && e.name != odf::manifestEntry
            && !paths.contains(e.name))
            issues.push_back(PackageIssue{PackageIssueKind::manifestUnlistedEntry, e.name});
    return info;
}

} // namespace pellavo::formats
