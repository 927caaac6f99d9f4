/*
 * Gives problems and issues their text names and builds the messages that carry them. Each enum
 * has a table of names, which valueName and enumText pass on together with the value; the toString
 * methods wrap the short name. PackageRejected composes its whole message while it is constructed,
 * and messageEntryName bounds the part that comes from the package.
 */
#include "formats/zip/package_problem.h"

#include "model/base/enum_names.h"
#include "model/base/hash.h"
#include "model/base/safe_file_name.h"

#include <algorithm>
#include <array>

namespace pellavo::formats {

namespace {

// The names stand in the order of the enumerators, so a new enumerator needs its name at the same
// place.
constexpr std::array<const char*, 27> kProblemNames{
    "notZip", "legacyBinary", "encrypted", "truncated", "corrupted", "tooLarge",
    "tooManyEntries", "expansion", "unsafeName", "duplicateName", "nameMismatch", "symlink",
    "unknownCompression", "sizeMismatch", "crcMismatch", "unknownPackage", "notPresentation",
    "wrongMimetype", "missingManifest", "strictVariant", "missingMainPart", "notXml",
    "xmlMalformed", "xmlEncoding", "xmlDoctype", "xmlTooDeep", "xmlTooManyElements",
};
// Compares counts only: the last enumerator has value 26, so 27 names are needed. It must name
// whichever enumerator is last.
static_assert(kProblemNames.size() == size_t(PackageProblem::xmlTooManyElements) + 1);

constexpr std::array<const char*, 11> kIssueNames{
    "mimetypeNotFirst", "mimetypeCompressed", "manifestMissingEntry", "manifestUnlistedEntry",
    "doctypeIgnored", "trailingData", "nameNotUtf8", "contentTypeMissing",
    "relationshipTargetMissing", "relationshipOutsidePackage", "xmlTextCut",
};
static_assert(kIssueNames.size() == size_t(PackageIssueKind::xmlTextCut) + 1);

constexpr qsizetype kMessageNameLength = 200;

} // namespace

QString valueName(PackageProblem v)
{
    return model::detail::enumName(kProblemNames, v);
}

QString enumText(PackageProblem v)
{
    return model::detail::enumText("PackageProblem", kProblemNames, v);
}

QString valueName(PackageIssueKind v)
{
    return model::detail::enumName(kIssueNames, v);
}

QString enumText(PackageIssueKind v)
{
    return model::detail::enumText("PackageIssueKind", kIssueNames, v);
}

// The message is stored because what() is noexcept and returns a pointer, which has to stay valid
// as long as the exception does.
PackageRejected::PackageRejected(PackageProblem problem, std::optional<QString> entry)
    : m_problem(problem), m_entry(std::move(entry))
{
    // The entry helps whoever reads a log; the text form stays without it.
    m_what = toString().toStdString();
    if (m_entry)
        m_what += ": " + messageEntryName(*m_entry).toStdString();
}

QString PackageRejected::toString() const
{
    return QStringLiteral("PackageRejected(") + valueName(m_problem) + u')';
}

size_t PackageIssue::hash() const
{
    // Covers the same two fields as operator==, as equal issues must hash alike.
    return model::hashAll(int(kind), entry);
}

QString PackageIssue::toString() const
{
    return QStringLiteral("PackageIssue(") + valueName(kind) + u')';
}

void addIssueOnce(std::vector<PackageIssue>& issues, PackageIssue issue)
{
    // A linear search keeps the issues in order of discovery, at a cost that grows with the list.
    if (std::find(issues.begin(), issues.end(), issue) == issues.end())
        issues.push_back(std::move(issue));
}

QString messageEntryName(QStringView name)
{
    if (name.isEmpty())
        return QStringLiteral("(empty name)");
    if (name.size() <= kMessageNameLength)
        return name.toString();
    // The ellipsis comes on top of the length given to cutText. A name of exactly 200 units is
    // returned whole above.
    return model::cutText(name, kMessageNameLength) + QChar(0x2026);
}

} // namespace pellavo::formats
