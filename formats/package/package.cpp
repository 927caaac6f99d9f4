/*
 * Turns a zip source into an OPC or ODF package and reads entries and XML parts from it. Each open
 * overload ends in openWrittenFrom, which picks the kind and reads its information; from then on a
 * filled m_opc is what makes name lookup, XML detection and parsing follow the OPC rules. Parsing
 * is const and leaves the issue list alone, so recording a part's issues is a step of its own. The
 * later methods deal with the source itself: bytes held in memory, a file changed on disk, and
 * closing.
 */
#include "formats/package/package.h"

#include <algorithm>

#include "formats/package/byte_signatures.h"
#include "formats/zip/byte_source.h"
#include "formats/xml/xml_part.h"
#include "formats/zip/zip_format.h"
#include "formats/zip/zip_writer.h"

#include "model/base/enum_names.h"

#include <QXmlStreamReader>

#include <array>

namespace pellavo::formats {

namespace {

// In the order of the PackageKind enumerators: odf, then opc.
constexpr std::array<const char*, 2> kKindNames{"odf", "opc"};

// Twice kEdgeSearchBytes, so in a longer source the two edges never overlap and the offset of the
// last one cannot be negative.
constexpr int64_t kWholeSearchLimit = 16 * 1024 * 1024;
constexpr int64_t kEdgeSearchBytes = 8 * 1024 * 1024;

bool endsWithFolded(QStringView name, QStringView suffix)
{
    return name.endsWith(suffix, Qt::CaseInsensitive);
}

} // namespace

QString valueName(PackageKind v)
{
    return model::detail::enumName(kKindNames, v);
}

QString enumText(PackageKind v)
{
    return model::detail::enumText("PackageKind", kKindNames, v);
}

bool containsEncryptedPackageMarker(const ByteSource& source)
{
    // Built once: the 16 letters, each followed by a zero byte, make 32 bytes to search for.
    static const QByteArray marker = [] {
        QByteArray m;
        for (const char c : QByteArrayView("EncryptedPackage")) {
            m.append(c);
            m.append('\0');
        }
        return m;
    }();
    const int64_t length = source.length();
    if (length <= kWholeSearchLimit)
        return source.read(0, length).contains(marker);
    return source.read(0, kEdgeSearchBytes).contains(marker)
        || source.read(length - kEdgeSearchBytes, kEdgeSearchBytes).contains(marker);
}

bool isFlatOdfPresentation(const ByteSource& source)
{
    constexpr int64_t kHead = 64 * 1024;
    QXmlStreamReader reader(source.read(0, std::min<int64_t>(source.length(), kHead)));
    // Markup that is broken, or cut off by the 64 KiB head before a root element, puts the reader
    // in its error state; atEnd() is then true and the answer is false.
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        static const QString office = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:office:1.0");
        // The first start element is the root and decides alone. Names are compared by namespace
        // URI, so the document may bind any prefix to it.
        return reader.namespaceUri() == office && reader.name() == u"document"
            && reader.attributes().value(office, QStringLiteral("mimetype")).startsWith(odf::presentationType);
    }
    return false;
}

Package Package::open(std::shared_ptr<ByteSource> source, const FormatLimits& limits)
{
    const int64_t length = source->length();
    // Checked before any byte is read, so an oversized file is reported as such whatever it
    // contains.
    if (length > limits.maxPackageBytes)
        throw PackageRejected(PackageProblem::tooLarge);
    switch (sniffByteKind(source->read(0, std::min<int64_t>(length, 64)))) {
    case ByteKind::zip:
        break;
    case ByteKind::cfb:
        // Password-protected Office files are compound files too, with the zip inside a stream;
        // the stream's name is what separates them from the old binary formats.
        throw PackageRejected(containsEncryptedPackageMarker(*source) ? PackageProblem::encrypted
                                                                      : PackageProblem::legacyBinary);
    default:
        throw PackageRejected(PackageProblem::notZip);
    }

    // The scan gets its own reference to the source, which is still needed for the move below.
    ZipIndex index = ZipIndex::scan(source, limits);
    return open(std::move(source), std::move(index), limits);
}

Package Package::open(std::shared_ptr<ByteSource> source, ZipIndex index, const FormatLimits& limits)
{
    return openWrittenFrom(std::move(source), std::move(index), limits, nullptr, {});
}

Package Package::open(std::shared_ptr<ByteSource> source, ZipIndex index, const FormatLimits& limits,
                      const Package& earlier, const QSet<QString>& copied)
{
    return openWrittenFrom(std::move(source), std::move(index), limits, &earlier, copied);
}

Package Package::openWrittenFrom(std::shared_ptr<ByteSource> source, ZipIndex index, const FormatLimits& limits,
                                 const Package* earlier, const QSet<QString>& copied)
{
    // Repeated here because the overloads that bring their own index do not pass through the first
    // check.
    if (source->length() > limits.maxPackageBytes)
        throw PackageRejected(PackageProblem::tooLarge);
    // The index is copied, not moved: the lines below go on using it.
    Package package(std::move(source), index, limits);
    package.m_issues = index.issues();
    // The content types part is looked for first, so a zip holding both it and a mimetype entry
    // opens as OPC.
    if (index.find(opc::contentTypesPart)) {
        package.m_kind = PackageKind::opc;
        // Null also when the earlier package was ODF; everything is then read afresh.
        const OpcPackageInfo* from = earlier ? earlier->opc() : nullptr;
        package.m_opc = from ? OpcPackageInfo::read(index, limits, package.m_issues, *from, copied)
                             : OpcPackageInfo::read(index, limits, package.m_issues);
    } else if (index.find(odf::mimetypeEntry) || index.find(odf::manifestEntry)) {
        package.m_kind = PackageKind::odf;
        package.m_odf = OdfPackageInfo::read(index, limits, package.m_issues);
    } else {
        throw PackageRejected(PackageProblem::unknownPackage);
    }
    return package;
}

const ZipEntry* Package::entry(QStringView name) const
{
    if (const ZipEntry* e = m_index.find(name))
        return e;
    // ODF packages have no m_opc, so their names match only exactly.
    if (m_opc)
        if (const auto actual = m_opc->actualName(name))
            return m_index.find(*actual);
    return nullptr;
}

QByteArray Package::readBytes(QStringView name) const
{
    const ZipEntry* e = entry(name);
    if (!e)
        throw PackageRejected(PackageProblem::corrupted, name.toString());
    // Noted under the stored name, not the one asked for, and before the read, so an entry whose
    // read throws is in the log as well.
    if (m_readLog)
        m_readLog->note(e->name);
    return m_index.readEntry(*e, m_limits);
}

std::optional<QByteArray> Package::tryReadBytes(QStringView name) const
{
    try {
        return readBytes(name);
    } catch (const std::exception&) {
        return std::nullopt; // no such entry, a rejected or unreadable one, or no memory
    }
}

bool Package::isXmlEntry(QStringView name) const
{
    const ZipEntry* e = entry(name);
    // These are ruled out before the content type is asked, so an empty entry is not XML even when
    // its type says so.
    if (!e || isDirectoryName(e->name) || e->uncompressedSize == 0 || endsWithFolded(e->name, u".vml"))
        return false;
    if (m_opc) {
        const QString type = m_opc->contentTypeOf(e->name).value_or(QString());
        // Must come before the suffix test: image/svg+xml ends in +xml, yet it is treated as a
        // picture.
        if (type == u"application/vnd.openxmlformats-officedocument.vmlDrawing" || type.startsWith(u"image/"))
            return false;
        // A declared type settles it, and the extension counts only without one: a .xml entry
        // typed application/octet-stream is not XML.
        if (!type.isEmpty())
            return type.endsWith(u"+xml") || type == u"application/xml" || type == u"text/xml";
        return endsWithFolded(e->name, u".xml") || endsWithFolded(e->name, u".rels");
    }
    return endsWithFolded(e->name, u".xml") || endsWithFolded(e->name, u".rdf");
}

void Package::ReadLog::note(const QString& name)
{
    const std::lock_guard lock(m_mutex);
    m_names.insert(name);
}

QSet<QString> Package::ReadLog::names() const
{
    // Returns a copy made under the lock, so the caller can walk it while other threads keep
    // noting.
    const std::lock_guard lock(m_mutex);
    return m_names;
}

XmlPart Package::readXml(QStringView name)
{
    const ZipEntry* e = entry(name);
    if (!e)
        throw PackageRejected(PackageProblem::corrupted, name.toString());
    // isXmlEntry is also false for a missing entry, so the check above has to come first for that
    // case to be reported as corrupted.
    if (!isXmlEntry(name))
        throw PackageRejected(PackageProblem::notXml, name.toString());
    return adoptXml(parseXmlEntry(*e));
}

XmlPart Package::parseXmlEntry(const ZipEntry& entry) const
{
    const ZipEntry* const e = &entry;
    if (m_readLog)
        m_readLog->note(e->name);
    // The stream a save copies is a fraction of the bytes, which the text
    // holds again: an OPC deck keeps every slide's part while it is open. An
    // ODF content holds every page in one part, whose pages are summed from
    // its bytes as it is read: below the size held by its stream anyway, its
    // bytes stay at hand.
    if (e->method == zipformat::kMethodStored || (!m_opc && e->uncompressedSize < kKeepDeflatedFrom))
        return XmlPart::parse(e->name, m_index.readEntry(*e, m_limits, m_limits.maxXmlPartBytes), m_limits);
    QByteArray stored;
    // The size limit is tested before the decoder is given the entry's size; an entry above it
    // falls through to the plain read below, which is passed the same limit.
    if (e->uncompressedSize >= kKeepDeflatedFrom && e->uncompressedSize <= m_limits.maxXmlPartBytes
        && XmlSourceText::decodesAsUtf8(m_index.readHead(*e, 200, m_limits))) {
        // Decoded as it is inflated: its bytes and its text are never
        // held at once.
        Utf8TextDecoder decoder(e->uncompressedSize, e->name, m_narrowFrom.value_or(Utf8TextDecoder::kNarrowFrom));
        m_index.readEntryInPieces(*e, m_limits, m_limits.maxXmlPartBytes, stored,
                                  [&decoder](QByteArrayView piece) { decoder.feed(piece); });
        return XmlPart::parse(e->name, decoder.finish(),
                              PackedBytes::deflated(std::move(stored), e->uncompressedSize, e->crc32), m_limits);
    }
    // Reached by deflated OPC parts under 1 MiB, and by larger parts of either kind whose head is
    // not UTF-8. For example, a 300 KB slide comes here, while a 300 KB ODF part has returned
    // above with its bytes.
    QByteArray bytes = m_index.readEntry(*e, m_limits, m_limits.maxXmlPartBytes, &stored);
    return XmlPart::parse(e->name, std::move(bytes),
                          PackedBytes::deflated(std::move(stored), e->uncompressedSize, e->crc32), m_limits);
}

XmlPart Package::adoptXml(XmlPart part)
{
    noteIssuesOf(part);
    return part;
}

void Package::noteIssuesOf(const XmlPart& part)
{
    if (part.hasDoctype())
        addIssueOnce(m_issues, {PackageIssueKind::doctypeIgnored, part.entryName()});
    if (part.textCut())
        addIssueOnce(m_issues, {PackageIssueKind::xmlTextCut, part.entryName()});
}

void Package::offerTrees(const Package& earlier, TreeLookup trees)
{
    m_treesFrom = &earlier;
    m_offeredTrees = std::move(trees);
}

std::shared_ptr<const XmlPart> Package::offeredTree(QStringView name) const
{
    if (!m_treesFrom || !m_offeredTrees)
        return nullptr;
    const ZipEntry* was = m_treesFrom->entry(name);
    const ZipEntry* now = entry(name);
    // entry() may answer with a name in other letter case, so both stored names are compared with
    // the one asked for; a tree is never offered across a change of case.
    if (!was || !now || was->name != name || now->name != name || was->method != now->method
        || was->crc32 != now->crc32 || was->compressedSize != now->compressedSize
        || was->uncompressedSize != now->uncompressedSize || !isXmlEntry(name))
        return nullptr;
    return m_offeredTrees(now->name);
}

std::shared_ptr<const XmlPart> Package::reuseTree(QStringView name)
{
    std::shared_ptr<const XmlPart> offered = offeredTree(name);
    // Past this point entry(name) is known to exist, since offeredTree found it, and is
    // dereferenced without a test.
    if (!offered)
        return nullptr;
    // The bytes are read even so: the tree stands for what the file holds
    // only once the file is seen to hold it.
    if (m_readLog)
        m_readLog->note(entry(name)->name);
    (void)m_index.readEntry(*entry(name), m_limits, m_limits.maxXmlPartBytes);
    // Reached only when the read above did not throw, so a damaged entry leaves no issues behind.
    noteIssuesOf(*offered);
    return offered;
}

void Package::holdEntries(int64_t budget)
{
    auto* file = dynamic_cast<FileByteSource*>(m_source.get());
    if (!file)
        return;
    const auto xmlLike = [](const QString& name) {
        const QString lower = name.toLower();
        return lower.endsWith(QLatin1StringView(".xml")) || lower.endsWith(QLatin1StringView(".rels"))
            || lower == QLatin1StringView("mimetype");
    };
    std::vector<std::pair<int64_t, int64_t>> ranges;
    std::vector<const ZipEntry*> others;
    for (const ZipEntry& e : m_index.entries()) {
        // Keeps every length below positive.
        if (e.dataLimit <= e.localHeaderOffset)
            continue;
        // XML-like entries go in without being counted against the budget, which limits the others
        // only.
        if (xmlLike(e.name))
            ranges.emplace_back(e.localHeaderOffset, e.dataLimit - e.localHeaderOffset);
        else
            others.push_back(&e);
    }
    std::stable_sort(others.begin(), others.end(), [](const ZipEntry* a, const ZipEntry* b) {
        return a->dataLimit - a->localHeaderOffset < b->dataLimit - b->localHeaderOffset;
    });
    int64_t held = 0;
    for (const ZipEntry* e : others) {
        const int64_t length = e->dataLimit - e->localHeaderOffset;
        // Stopping is enough because the lengths ascend: with 64 MiB, entries of 10, 20 and 40 MiB
        // give 10, then 30, then 70, so the third is left out and no later one could fit.
        if (held + length > budget)
            break;
        held += length;
        ranges.emplace_back(e->localHeaderOffset, length);
    }
    file->hold(std::move(ranges));
}

bool Package::holdsEntry(const ZipEntry& entry) const
{
    const auto* file = dynamic_cast<const FileByteSource*>(m_source.get());
    // The range has to be computed as holdEntries does, from the local header to dataLimit.
    return file && entry.dataLimit > entry.localHeaderOffset
        && file->holds(entry.localHeaderOffset, entry.dataLimit - entry.localHeaderOffset);
}

void Package::stopFileReads()
{
    if (auto* file = dynamic_cast<FileByteSource*>(m_source.get()))
        file->stopFileReads();
}

bool Package::fileReadsStopped() const
{
    const auto* file = dynamic_cast<const FileByteSource*>(m_source.get());
    return file && file->fileReadsStopped();
}

bool Package::noticeWrittenOver()
{
    auto* file = dynamic_cast<FileByteSource*>(m_source.get());
    // A source that is no file cannot be written over and gives false; a file whose reads were
    // stopped before gives true without looking at the disk again.
    if (!file || file->fileReadsStopped())
        return file != nullptr;
    bool same = false;
    try {
        // The cheap length test goes first; the digest catches an overwrite that kept the length.
        same = file->lengthOnDisk() == file->length()
            && ZipIndex::centralDigestOf(*file, m_limits) == m_index.centralDigest();
    } catch (const std::exception&) {
        // A file that can no longer be read or scanned counts as changed.
        same = false;
    }
    if (!same)
        file->stopFileReads();
    return !same;
}

void Package::close()
{
    m_source->close();
}

int64_t Package::sourceLength() const
{
    return m_source->length();
}

FileIdentity Package::identity() const
{
    return FileIdentity{sourceLength(), m_index.centralDigest()};
}

Package openPackageFile(const QString& path, const FormatLimits& limits)
{
    const std::shared_ptr<FileByteSource> source = FileByteSource::open(path);
    try {
        return Package::open(source, limits);
    } catch (...) {
        // The source was passed as a shared copy, so it is still at hand here whichever step of
        // opening failed.
        source->close();
        throw;
    }
}

} // namespace pellavo::formats
