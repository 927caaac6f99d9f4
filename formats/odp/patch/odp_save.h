// Saving an ODP document into the package it came from.
//
// A save is patched in place when it can be; a save that adds or removes a
// theme, master or layout, or reorders the masters, writes the document anew
// over a package of the program's own. Anything else fails with
// ActorFailure(unsupported) naming the entity, and the session then saves the
// whole package as a conversion.
#pragma once

#include "formats/codec/document_codec.h"

#include <QString>

#include <cstdint>
#include <map>
#include <optional>

namespace pellavo::formats {

class OdpAnchors;
class Package;
struct RebuiltEdit;

// The anchors of a document whose last save regenerated its package: where
// that save put each media item's bytes (media id -> entry path).
class OdpRegenerated final : public CodecAnchors {
public:
    explicit OdpRegenerated(std::map<QString, QString> mediaPaths) : m_mediaPaths(std::move(mediaPaths)) {}
    [[nodiscard]] const std::map<QString, QString>& mediaPaths() const { return m_mediaPaths; }

private:
    std::map<QString, QString> m_mediaPaths;
};

// Why a package may not be written anew (order fixed).
enum class OdpRegenerationRefusal : uint8_t { foreignEntries, foreignGenerator, preservedContent };
// "OdpRegenerationRefusal.foreignEntries"
[[nodiscard]] QString toString(OdpRegenerationRefusal refusal);

class OdpRegeneration {
public:
    // None when the package is the program's own, keeps nothing it merely
    // preserves and holds only entries a regeneration handles.
    [[nodiscard]] static std::optional<OdpRegenerationRefusal> refusalFor(const Package& package,
                                                                          const OdpAnchors& anchors);
    [[nodiscard]] static bool isOwnEntry(const QString& name);
    // The edited document generated anew as an edit of the package; media
    // found at their paths are copied from the package.
    [[nodiscard]] static RebuiltEdit rebuild(const Package& package, const model::Presentation& edited,
                                             const MediaBytes& mediaBytes,
                                             const std::map<QString, QString>& mediaPaths);
};

// The save of an ODP document into its package (ActorFailure on refusal).
[[nodiscard]] CodecSave patchOdpPackage(Package& package, const CodecDocument& document,
                                        const model::Presentation& edited, const model::PresentationDiff& diff,
                                        const CancelToken& token, const MediaBytes& mediaBytes);

} // namespace pellavo::formats
