// Outcomes of reading a package: fatal problems and tolerated issues.
//
// Package reading refuses rather than repairs. Anything that cannot be read
// safely throws PackageRejected with one PackageProblem (and the entry
// concerned, where there is one); anomalies that are tolerated become
// PackageIssues, collected in order of discovery and reported, never thrown.
// Messages shown to users are chosen from the problem, never from what().
#pragma once

#include <QString>
#include <QStringView>

#include <cstddef>
#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace pellavo::formats {

enum class PackageProblem {
    notZip,
    legacyBinary,
    encrypted,
    truncated,
    corrupted,
    tooLarge,
    tooManyEntries,
    expansion,
    unsafeName,
    duplicateName,
    nameMismatch,
    symlink,
    unknownCompression,
    sizeMismatch,
    crcMismatch,
    unknownPackage,
    notPresentation,
    wrongMimetype,
    missingManifest,
    strictVariant,
    missingMainPart,
    notXml,
    xmlMalformed,
    xmlEncoding,
    xmlDoctype,
    xmlTooDeep,
    xmlTooManyElements,
};

enum class PackageIssueKind {
    mimetypeNotFirst,
    mimetypeCompressed,
    manifestMissingEntry,
    manifestUnlistedEntry,
    doctypeIgnored,
    trailingData,
    nameNotUtf8,
    contentTypeMissing,
    relationshipTargetMissing,
    relationshipOutsidePackage,
    xmlTextCut,
};

[[nodiscard]] QString valueName(PackageProblem v);   // "tooLarge"
[[nodiscard]] QString enumText(PackageProblem v);    // "PackageProblem.tooLarge"
[[nodiscard]] QString valueName(PackageIssueKind v);
[[nodiscard]] QString enumText(PackageIssueKind v);  // "PackageIssueKind.trailingData"

// The one exception for package content that cannot be read safely.
class PackageRejected : public std::exception {
public:
    explicit PackageRejected(PackageProblem problem, std::optional<QString> entry = std::nullopt);

    [[nodiscard]] PackageProblem problem() const { return m_problem; }
    // The entry or part concerned; absent for problems of the whole package.
    [[nodiscard]] const std::optional<QString>& entry() const { return m_entry; }

    // "PackageRejected(tooLarge)"
    [[nodiscard]] QString toString() const;
    // The text form followed by ": " and the entry where there is one (as
    // messageEntryName gives it), UTF-8.
    [[nodiscard]] const char* what() const noexcept override { return m_what.c_str(); }

private:
    PackageProblem m_problem;
    std::optional<QString> m_entry;
    std::string m_what;
};

// A tolerated anomaly, recorded in the package's issue list.
struct PackageIssue {
    PackageIssueKind kind;
    QString entry;

    bool operator==(const PackageIssue&) const = default;
    [[nodiscard]] size_t hash() const;
    // "PackageIssue(trailingData)"
    [[nodiscard]] QString toString() const;
};

// Appends issue unless the list holds it already.
void addIssueOnce(std::vector<PackageIssue>& issues, PackageIssue issue);

// An entry name as a message shows it: names may be 65,535 characters long,
// so past 200 UTF-16 units it is cut (never inside a surrogate pair) and ends
// in an ellipsis; the empty name reads "(empty name)".
[[nodiscard]] QString messageEntryName(QStringView name);

} // namespace pellavo::formats
