// Package information of Open Packaging Conventions packages (PPTX and its
// template, show and macro variants): content types, the main part and
// relationships.
//
// Part names are matched as the OPC asks: without letter case (through
// `aliases`, from the ASCII-lower-case form of every entry name to the name
// stored). Relationship problems do not stop reading: they become
// PackageIssues when a part's relationships are first read; later calls are
// answered from the cache and record nothing.
#pragma once

#include "formats/zip/format_limits.h"
#include "formats/zip/package_problem.h"
#include "formats/zip/zip_index.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringView>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace pellavo::formats {

namespace opc {
inline constexpr QStringView contentTypesNamespace = u"http://schemas.openxmlformats.org/package/2006/content-types";
inline constexpr QStringView relationshipsNamespace = u"http://schemas.openxmlformats.org/package/2006/relationships";
inline constexpr QStringView officeDocumentType =
    u"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";
inline constexpr QStringView strictOfficeDocumentType =
    u"http://purl.oclc.org/ooxml/officeDocument/relationships/officeDocument";
inline constexpr QStringView contentTypesPart = u"[Content_Types].xml";
inline constexpr QStringView packageRelationshipsPart = u"_rels/.rels";
} // namespace opc

struct OpcRelationship {
    QString id;
    QString type;
    QString target;     // as written; empty when absent
    bool isExternal = false; // TargetMode is exactly "External"
    // The entry the target resolves to (its stored name); absent for external
    // relationships and targets that resolve to nothing in the package.
    std::optional<QString> targetEntry;

    bool operator==(const OpcRelationship&) const = default;
};

using OpcRelationships = std::vector<OpcRelationship>;

class OpcPackageInfo {
public:
    // Reads the content types, the package relationships and the main part.
    // Throws PackageRejected, in this order: duplicateName (two names equal
    // apart from letter case, with the later one), unknownPackage (content
    // types not a Types document), missingMainPart, notPresentation; and the
    // XML problems of the parts read. Tolerated problems go to `issues`.
    [[nodiscard]] static OpcPackageInfo read(const ZipIndex& index, const FormatLimits& limits,
                                             std::vector<PackageIssue>& issues);
    // The same for a package written from `earlier`, the entries `copied`
    // (stored names) copied from it byte for byte: what reading them gave
    // there is taken rather than read again. The entry names when they are
    // the very names of `earlier`; the content types and the package's
    // relationships when their part was copied, its bytes still read here and
    // checked against their CRC and size; then the relationships `earlier`
    // has read (takeRelationshipsOf).
    [[nodiscard]] static OpcPackageInfo read(const ZipIndex& index, const FormatLimits& limits,
                                             std::vector<PackageIssue>& issues, const OpcPackageInfo& earlier,
                                             const QSet<QString>& copied);

    [[nodiscard]] const ZipIndex& index() const { return m_index; }
    [[nodiscard]] const FormatLimits& limits() const { return m_limits; }
    // Content type by ASCII-lower-case extension.
    [[nodiscard]] const QHash<QString, QString>& defaults() const { return m_defaults; }
    // Content type by normalised, ASCII-lower-case part name.
    [[nodiscard]] const QHash<QString, QString>& overrides() const { return m_overrides; }
    [[nodiscard]] const QString& mainPart() const { return m_mainPart; }
    [[nodiscard]] const QString& mainContentType() const { return m_mainContentType; }
    // ASCII-lower-case name -> stored entry name, for every entry.
    [[nodiscard]] const QHash<QString, QString>& aliases() const { return m_aliases; }
    // The main part was found only through the strict relationship type.
    [[nodiscard]] bool isStrict() const { return m_isStrict; }

    // The stored name of the entry named `name` apart from letter case.
    [[nodiscard]] std::optional<QString> actualName(QStringView name) const;
    // The override of the name, else the default of its extension, else none.
    [[nodiscard]] std::optional<QString> contentTypeOf(QStringView name) const;

    // The relationships of a part (absent: of the package), read on first use
    // and cached for the package's lifetime. Problems found on that first read
    // go to `issues` when given. A part without a relationships part has none.
    [[nodiscard]] const OpcRelationships& relationships(const std::optional<QString>& part,
                                                        std::vector<PackageIssue>* issues = nullptr) const;
    // Whether the relationships of the part are in the cache already.
    [[nodiscard]] bool hasCachedRelationships(const std::optional<QString>& part) const;
    // Puts relationships read elsewhere (by readRelationships, ahead on
    // another thread) into the cache, unless the part has some there already;
    // the part's relationships in the cache either way.
    const OpcRelationships& cacheRelationships(const std::optional<QString>& part, OpcRelationships list) const;
    // Reads them anew, without the cache.
    [[nodiscard]] OpcRelationships readRelationships(const std::optional<QString>& part,
                                                     std::vector<PackageIssue>& issues) const;
    // Takes into the cache the relationships `earlier` has read of parts whose
    // relationships part was copied from it byte for byte (among `copied`,
    // stored names, and stored as it was there)
    // and whose targets resolve to the same entries here: what reading them would
    // give. A package written from another, most of it copied, then reads only the
    // relationships that changed. Problems the earlier read noted are not noted again.
    // With the same entries, what is taken is shared with `earlier` rather than
    // copied (what earlier reads afterwards is its own), and a part whose
    // relationships part was rewritten is passed over however many saves ago
    // it was taken. Taking may move what earlier read into the part of its
    // cache it shares: like any read of earlier's relationships, it runs while
    // no other thread reads them.
    void takeRelationshipsOf(const OpcPackageInfo& earlier, const QSet<QString>& copied) const;

private:
    OpcPackageInfo(ZipIndex index, const FormatLimits& limits) : m_index(std::move(index)), m_limits(limits) {}
    [[nodiscard]] static OpcPackageInfo read(const ZipIndex& index, const FormatLimits& limits,
                                             std::vector<PackageIssue>& issues, const OpcPackageInfo* earlier,
                                             const QSet<QString>& copied);
    // Whether the entry is among `copied` and stored as earlier's entry of
    // that name is (the same method, CRC and sizes).
    [[nodiscard]] static bool storedAsIn(const OpcPackageInfo& earlier, const ZipEntry& entry,
                                         const QSet<QString>& copied);
    // The same, once its bytes here read whole (inflated, their size and CRC
    // checked); throws what reading them throws.
    [[nodiscard]] bool copiedFrom(const OpcPackageInfo* earlier, const ZipEntry& entry,
                                  const QSet<QString>& copied) const;

    ZipIndex m_index;
    FormatLimits m_limits;
    QHash<QString, QString> m_defaults;
    QHash<QString, QString> m_overrides;
    QString m_mainPart;
    QString m_mainContentType;
    QHash<QString, QString> m_aliases;
    // The entries (not directories, not the content types) with no content
    // type, in index order.
    std::vector<QString> m_untyped;
    // The relationship cache, by source part name ("" for the package): the
    // relationships read here over those taken from the package this one was
    // written from, shared with it as they were when it was taken from, less
    // the parts whose relationships part this package holds otherwise.
    using RelationshipMap = std::map<QString, std::shared_ptr<const OpcRelationships>>;
    mutable RelationshipMap m_ownRelationships;
    mutable std::shared_ptr<const RelationshipMap> m_takenRelationships;
    mutable std::set<QString> m_notTaken; // keys of m_takenRelationships that do not hold here
    // The cached relationships of a part, or null.
    [[nodiscard]] const std::shared_ptr<const OpcRelationships>* cached(const QString& key) const;
    template <class F>
    void forEachCached(F&& visit) const;
    // Those read here become shareable (the most a package taking from this
    // one then copies is a few): they join the ones taken, in a map of their
    // own once they are more than a few.
    void shareRelationships() const;
    static constexpr size_t kCopiedRelationshipsAtMost = 32;
    bool m_isStrict = false;
};

// A-Z to a-z; every other character as it is.
[[nodiscard]] QString asciiLowerCase(QStringView text);
// The text percent-decoded as UTF-8, or unchanged when it is not valid
// percent-encoding of UTF-8.
[[nodiscard]] QString percentDecodeOrKeep(const QString& text);
// One leading "/" removed, then percent-decoded where it holds "%".
[[nodiscard]] QString normalisePartName(const QString& name);
// The part whose relationships the entry named `relsName` holds, as
// relsPartName names it: "" for the package's, none for a name of no such
// form.
[[nodiscard]] std::optional<QString> partOfRelationships(QStringView relsName);
// "_rels/.rels" for the package (absent); "ppt/slides/_rels/slide1.xml.rels"
// for "ppt/slides/slide1.xml"; "_rels/a.xml.rels" for "a.xml".
[[nodiscard]] QString relsPartName(const std::optional<QString>& part);
// The entry name a relationship target of sourcePart (absent: the package)
// stands for, or none: for a fragment-only or empty target, a URI with a
// scheme, a backslash, a path climbing above the package root or a result
// that fails the entry-name rule.
[[nodiscard]] std::optional<QString> resolveRelationshipTarget(const std::optional<QString>& sourcePart,
                                                               const QString& target);

} // namespace pellavo::formats
