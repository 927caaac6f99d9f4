// Adapting a package edit to the extension of the file it will be saved as.
//
// A PPTX saved as ".pptm" gets the macro-enabled main type; a macro-enabled
// package saved as ".pptx" gets the plain type and loses its VBA project (the
// project, the parts its relationships name and their content-type
// overrides); an ODP template saved as ".odp" becomes a presentation. Only
// the few bytes concerned change; malformed text never fails, it just leaves
// the edit as it was.
//
// Macro removal trusts nothing in the project's relationships: targets are
// resolved like any relationship target, external ones are skipped, and a
// part that anything outside the project still cites is kept. After adapting,
// the citation check runs over the whole edit; its findings come back with
// the changes, and a caller must refuse to write an edit that has any.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <set>
#include <vector>

namespace pellavo::formats {

class PackageEdit;
struct CodecLoss;

// What adapting changed, in this declared order.
enum class DestinationChange { mainType, macrosRemoved };

[[nodiscard]] QString valueName(DestinationChange v);
[[nodiscard]] QString enumText(DestinationChange v); // "DestinationChange.macrosRemoved"

struct DestinationAdaptation {
    std::set<DestinationChange> changes;
    // What the adapted edit newly leaves dangling (CitationCheck messages).
    QStringList brokenCitations;

    [[nodiscard]] bool has(DestinationChange c) const { return changes.count(c) != 0; }
    // The losses to report for the save: "macro" when the VBA project went.
    [[nodiscard]] std::vector<CodecLoss> losses() const;
};

class DestinationKind {
public:
    // Adapts the edit to the destination's extension (matched in any case).
    // Read failures of the package pass through.
    static DestinationAdaptation adapt(PackageEdit& edit, const QString& destinationPath);
    // An ODF manifest whose root entry's media type `from` is made `to`; the
    // very bytes when it names no such root.
    [[nodiscard]] static QByteArray manifestTyped(const QByteArray& manifest, const QString& from, const QString& to);

    // Removes the VBA project that "ppt/_rels/presentation.xml.rels" names, its
    // relationships part and the parts those name (each still present and not
    // cited from outside the project), and its relationship. removedPart gets
    // "/" + the name of each removed project or related part. True when a
    // project relationship was removed.
    static bool removeMacros(PackageEdit& edit, const std::function<void(const QString&)>& removedPart);
};

} // namespace pellavo::formats
