// An opened presentation package: the checked zip index of a file, told to be
// an OPC package (PPTX and its variants) or an ODF package (ODP, OTP), with the
// package information of its kind.
//
// Opening decides, before any part is interpreted, whether the file is a zip
// at all, an encrypted or old binary file, a presentation package of either
// kind, or nothing the program reads; the first failing check is the one
// reported. Every reader and patcher reads entries and XML parts through the
// package, under the limits it was opened with. A package is used by one
// thread at a time; it grows only its issue list and relationship cache.
// Its const reads may also run on helper threads that the owning thread
// waits for before it closes the package (see PartReadAhead).
#pragma once

#include "formats/zip/format_limits.h"
#include "formats/package/odf_package.h"
#include "formats/package/opc_package.h"
#include "formats/zip/package_problem.h"
#include "formats/zip/zip_index.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringView>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace pellavo::formats {

class ByteSource;
class XmlPart;
struct FileIdentity;

enum class PackageKind { odf, opc };

[[nodiscard]] QString valueName(PackageKind v);
[[nodiscard]] QString enumText(PackageKind v); // "PackageKind.opc"

class Package {
public:
    // Opens a package on `source`, which it owns from then on (close() closes
    // it). Throws PackageRejected: tooLarge, notZip, encrypted or legacyBinary
    // (Compound File Binary containers), the problems of the zip index,
    // unknownPackage, then those of the OPC or ODF information. Read errors of
    // the source pass through.
    [[nodiscard]] static Package open(std::shared_ptr<ByteSource> source,
                                      const FormatLimits& limits = FormatLimits::defaults);
    // The same on `index`, already scanned from `source` under `limits` (a
    // file just written and read back): the OPC or ODF information is read.
    [[nodiscard]] static Package open(std::shared_ptr<ByteSource> source, ZipIndex index,
                                      const FormatLimits& limits);
    // The same for a file written from `earlier`, the entries `copied`
    // (stored names) copied from it byte for byte: of an OPC package, what
    // reading them gave there is taken (OpcPackageInfo::read).
    [[nodiscard]] static Package open(std::shared_ptr<ByteSource> source, ZipIndex index,
                                      const FormatLimits& limits, const Package& earlier,
                                      const QSet<QString>& copied);

    Package(Package&&) = default;
    Package& operator=(Package&&) = default;
    Package(const Package&) = delete;
    Package& operator=(const Package&) = delete;

    [[nodiscard]] const ZipIndex& index() const { return m_index; }
    [[nodiscard]] PackageKind kind() const { return m_kind; }
    [[nodiscard]] const OdfPackageInfo* odf() const { return m_odf ? &*m_odf : nullptr; }
    [[nodiscard]] const OpcPackageInfo* opc() const { return m_opc ? &*m_opc : nullptr; }
    [[nodiscard]] const FormatLimits& limits() const { return m_limits; }
    // The index's issues, then those of the package information and of later
    // reads, in order of discovery.
    [[nodiscard]] const std::vector<PackageIssue>& issues() const { return m_issues; }
    [[nodiscard]] std::vector<PackageIssue>& issues() { return m_issues; }

    // The entry of the exact name; in an OPC package failing that the entry
    // equal to it apart from letter case; else null.
    [[nodiscard]] const ZipEntry* entry(QStringView name) const;
    [[nodiscard]] bool contains(QStringView name) const { return entry(name) != nullptr; }

    // The inflated bytes of the entry. No entry: PackageRejected(corrupted, name).
    [[nodiscard]] QByteArray readBytes(QStringView name) const;
    // The same, or nothing instead of any failure.
    [[nodiscard]] std::optional<QByteArray> tryReadBytes(QStringView name) const;
    // Whether the entry holds XML, by its name and (OPC) its content type.
    [[nodiscard]] bool isXmlEntry(QStringView name) const;
    // The parsed XML part of an entry, named by the entry's stored name.
    // PackageRejected: corrupted (no entry), notXml, tooLarge (above the XML
    // part size limit), the entry's read problems and the XML problems. A
    // skipped document type declaration adds doctypeIgnored once, a text cut
    // to the text limit xmlTextCut once. A deflated part of an OPC package,
    // and one of kKeepDeflatedFrom bytes or more of any package, keeps its
    // stored stream for a save instead of its bytes; one that large is decoded
    // as it is inflated, never held as bytes and text at once.
    [[nodiscard]] XmlPart readXml(QStringView name);
    // readXml in two halves, for a read done ahead on another thread: the
    // inflate and parse of the entry, which only reads the package and may
    // run on any thread while it is open, and the recording of the issues
    // the part shows, on the thread that owns the package.
    [[nodiscard]] XmlPart parseXmlEntry(const ZipEntry& entry) const;
    [[nodiscard]] XmlPart adoptXml(XmlPart part);
    static constexpr int64_t kKeepDeflatedFrom = int64_t(1) << 20;
    // Parts of `bytes` or more, of those decoded as they are inflated, are
    // kept one byte per character (Utf8TextDecoder's narrow form) instead of
    // only those of Utf8TextDecoder::kNarrowFrom bytes: half the memory for
    // their text, read a little more slowly. Nothing: the decoder's own.
    void decodeNarrowFrom(std::optional<int64_t> bytes) { m_narrowFrom = bytes; }

    // Trees parsed before from entries of `earlier` that this package holds
    // stored exactly as they were there (the same method, CRC and sizes: an
    // entry copied byte for byte), as `trees` gives them by stored name (null:
    // none); the others are passed over. Each entry is looked at only when a
    // read asks for it: a read takes a few of the many parts a save copies.
    // `earlier` and what `trees` reads must outlive the offer. Replaces what
    // was offered before.
    using TreeLookup = std::function<std::shared_ptr<const XmlPart>(const QString& name)>;
    void offerTrees(const Package& earlier, TreeLookup trees);
    void withdrawTrees()
    {
        m_treesFrom = nullptr;
        m_offeredTrees = nullptr;
    }
    // Whether a tree is offered for the entry of that stored name.
    [[nodiscard]] bool offersTree(QStringView name) const { return offeredTree(name) != nullptr; }
    // The tree offered for the entry, once the entry's bytes here read whole:
    // inflated, with their size and CRC checked, so that an entry damaged
    // since it was written throws what readBytes throws. The issues its read
    // showed are recorded as readXml records them. Null when none is offered.
    [[nodiscard]] std::shared_ptr<const XmlPart> reuseTree(QStringView name);

    // Holds in memory the stored bytes of the entries a save copies, while
    // the file still is the one indexed (a package on a file only): every
    // XML-like entry, then the others, smallest first, as long as they come
    // to at most `budget` bytes together. What is held still reads as it was
    // after another program wrote over the file in place.
    void holdEntries(int64_t budget = kHoldBudget);
    static constexpr int64_t kHoldBudget = int64_t(64) << 20;
    // Whether the stored bytes of `entry` are held.
    [[nodiscard]] bool holdsEntry(const ZipEntry& entry) const;
    // The file is no longer the one indexed: entries not held fail to read
    // (SourceChangedOnDisk) instead of reading someone else's bytes.
    void stopFileReads();
    [[nodiscard]] bool fileReadsStopped() const;
    // Whether another program wrote over the very file this package reads
    // (not only its path: a file renamed over it or deleted leaves this one
    // as it was) since it was indexed: its length or central directory
    // differ. File reads then stop (stopFileReads).
    bool noticeWrittenOver();

    // The names of the entries a package read, noted from whichever thread
    // reads them: whole bytes, XML parts and the trees offered for them.
    class ReadLog {
    public:
        void note(const QString& name);
        [[nodiscard]] QSet<QString> names() const;

    private:
        mutable std::mutex m_mutex;
        QSet<QString> m_names;
    };
    // Notes every entry read from now on in `log` (null: none).
    void logReads(std::shared_ptr<ReadLog> log) { m_readLog = std::move(log); }

    // Closes the byte source; reads fail with "fechado" afterwards.
    void close();
    [[nodiscard]] int64_t sourceLength() const;
    // (sourceLength, central digest): what a save checks to notice that someone
    // else changed the file.
    [[nodiscard]] FileIdentity identity() const;

private:
    [[nodiscard]] static Package openWrittenFrom(std::shared_ptr<ByteSource> source, ZipIndex index,
                                                 const FormatLimits& limits, const Package* earlier,
                                                 const QSet<QString>& copied);
    void noteIssuesOf(const XmlPart& part);
    [[nodiscard]] std::shared_ptr<const XmlPart> offeredTree(QStringView name) const;
    Package(std::shared_ptr<ByteSource> source, ZipIndex index, const FormatLimits& limits)
        : m_source(std::move(source)), m_index(std::move(index)), m_limits(limits)
    {
    }

    std::shared_ptr<ByteSource> m_source;
    ZipIndex m_index;
    PackageKind m_kind = PackageKind::opc;
    std::optional<OdfPackageInfo> m_odf;
    std::optional<OpcPackageInfo> m_opc;
    FormatLimits m_limits;
    std::vector<PackageIssue> m_issues;
    std::optional<int64_t> m_narrowFrom; // none: the decoder's own
    const Package* m_treesFrom = nullptr;
    TreeLookup m_offeredTrees;
    std::shared_ptr<ReadLog> m_readLog;
};

// Opens the file and the package on it; when opening the package fails the
// file is closed and the failure passes on (file system errors as
// std::system_error).
[[nodiscard]] Package openPackageFile(const QString& path, const FormatLimits& limits = FormatLimits::defaults);

// Whether the bytes hold the stream name "EncryptedPackage" in UTF-16LE: a
// source of up to 16 MiB is searched whole, a longer one in its first and last
// 8 MiB.
[[nodiscard]] bool containsEncryptedPackageMarker(const ByteSource& source);

// Whether the bytes begin a flat OpenDocument presentation (a whole document
// in one XML file, not a package): a root office:document whose
// office:mimetype is a presentation's or a presentation template's, within
// the first 64 KiB.
[[nodiscard]] bool isFlatOdfPresentation(const ByteSource& source);

} // namespace pellavo::formats
