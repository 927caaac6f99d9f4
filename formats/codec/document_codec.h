// The contract between the document worker and the format codecs.
//
// A DocumentCodec serves one file format: it says whether it reads a package,
// reads it into a CodecDocument, patches the package it came from with the
// changes of a later revision, and generates a complete package from any
// presentation. Codecs run on the document worker's thread only and are
// synchronous there; they test the request's CancelToken at the points named
// below and fail with ActorFailure(cancelled) when it is marked.
#pragma once

#include "formats/codec/codec_loss.h"
#include "formats/inventory/compat_inventory.h"
#include "formats/package/package_edit.h"
#include "formats/zip/zip_writer.h"
#include "model/document/presentation.h"
#include "model/document/presentation_diff.h"

#include <QByteArray>
#include <QSet>
#include <QString>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <variant>
#include <vector>

namespace pellavo::model {
class MediaItem;
}

namespace pellavo::formats {

class Package;

// The cancel flag of one request. The client thread may mark it while the
// worker runs the request; the worker and the codecs test it.
class CancelToken {
public:
    void cancel() { m_cancelled.store(true, std::memory_order_relaxed); }
    [[nodiscard]] bool isCancelled() const { return m_cancelled.load(std::memory_order_relaxed); }
    // Throws ActorFailure(cancelled) when marked.
    void check() const;

private:
    std::atomic<bool> m_cancelled{false};
};

// What a reader keeps of the source for patching (PPTX or ODP anchors, the
// record of a regenerated package). Opaque to the worker; a codec casts it to
// its own kind and fails with ActorFailure(internal) on any other.
class CodecAnchors {
public:
    virtual ~CodecAnchors() = default;
};

struct CodecDocument {
    model::Presentation presentation;
    std::shared_ptr<CodecAnchors> anchors; // may be null
    CompatInventory inventory;
};

struct CodecSave {
    PackageEdit edit;
    CodecDocument document; // the package after the edit
};

// A package generated whole; one type for the codec's result and the handler's.
struct GeneratedPackage {
    std::vector<PlannedEntry> entries;
    std::vector<CodecLoss> losses;
};
using CodecGenerated = GeneratedPackage;

// The bytes of a media item, or nothing.
using MediaBytes = std::function<std::optional<QByteArray>(const model::MediaItem&)>;

// Bytes of media not yet in the package, by media id.
using MediaMap = std::map<QString, QByteArray>;

struct CodecSaveRequest {
    model::PresentationDiff diff; // from the last saved revision
    MediaMap media;
    std::optional<QByteArray> thumbnail;
    std::optional<QString> thumbnailEntry;
};

struct CodecCreateRequest {
    QString format; // "odp" or "pptx"
    model::Presentation presentation;
    MediaMap media;
    std::optional<QByteArray> thumbnail;
};

struct CodecConvertRequest {
    QString format;
    model::PresentationDiff diff; // from the last saved revision
    MediaMap media;
    std::optional<QByteArray> thumbnail;
};

// Any request a handler operation may be handed; one of the wrong kind fails
// with ActorFailure(unsupported) where the operation needs a given kind.
using CodecRequest = std::variant<CodecSaveRequest, CodecCreateRequest, CodecConvertRequest>;

// A package read back to check a save: the slides read, and the positions
// (in the package's slide list, ascending) of the slides left out unread.
struct CodecReadBack {
    model::Presentation presentation;
    std::vector<size_t> slidesLeftOut;
    // What the read keeps of the parts it read, for the codec to settle the
    // anchors of the save with (DocumentCodec::settle); may be null.
    std::shared_ptr<const CodecAnchors> anchors = {};
    // The positions (in the master list, ascending) of the masters read only
    // in outline, their objects not read: taken as read before.
    std::vector<size_t> mastersLeftOut = {};
};

// What the check of a save need not read again from the file it wrote.
struct ReadBackTrust {
    // Slide parts (stored names) the save kept as they were: left out unread.
    std::set<QString> slidesLeftOut{};
    // The package the open document was read from or last checked, and the
    // entries the written file copied from it byte for byte: the trees the
    // document holds of them are offered to the read (Package::offerTrees),
    // which still reads their bytes; layouts among them that no slide read
    // names are not read into the check's presentation. None: every part is
    // parsed.
    const Package* source = nullptr;
    QSet<QString> copied{};
    // The presentation the save meant to write. With source, a master the
    // save copied, and the document left as it was there and in the master
    // list, is taken as read before rather than read again. None: every
    // master is read.
    const model::Presentation* expected = nullptr;
};

class DocumentCodec {
public:
    virtual ~DocumentCodec() = default;

    // "odp" or "pptx".
    [[nodiscard]] virtual QString format() const = 0;
    [[nodiscard]] virtual bool accepts(const Package& package) const = 0;
    // Tests the token before and after reading.
    [[nodiscard]] virtual CodecDocument read(Package& package, const CancelToken& token) = 0;
    // The edit that turns the package into one holding `presentation`; diff
    // goes from document's presentation to it. A change that cannot be
    // written in place fails with ActorFailure(unsupported) naming the entity.
    // Tests the token after patching.
    [[nodiscard]] virtual CodecSave patch(Package& package, const CodecDocument& document,
                                          const model::Presentation& presentation,
                                          const model::PresentationDiff& diff, const CancelToken& token,
                                          const MediaBytes& mediaBytes) = 0;
    // Tests the token before generating.
    [[nodiscard]] virtual CodecGenerated generate(const model::Presentation& presentation, const CancelToken& token,
                                                  const MediaBytes& mediaBytes,
                                                  const std::optional<QByteArray>& thumbnail) = 0;
    // The document to patch against once a save of `document` became durable.
    [[nodiscard]] virtual CodecDocument saved(const CodecDocument& document) = 0;

    // The slide parts of `source` that a package written from `edit` holds
    // exactly as `source` does, together with every part they read, and whose
    // slides `expected` keeps as they are in `base` (what `document` read or
    // a check last confirmed): their read back cannot differ from the last
    // one, so a check of the save may leave them unread. None by default.
    [[nodiscard]] virtual std::set<QString> unchangedSlides(const Package& source, const CodecDocument& document,
                                                            const model::Presentation& base,
                                                            const model::Presentation& expected,
                                                            const PackageEdit& edit) const;
    // Reads the package back for a save check, taking what `trust` allows
    // from `opened`, the document this codec read or last saved (a whole
    // read by default, which takes nothing).
    [[nodiscard]] virtual CodecReadBack readBack(Package& package, const ReadBackTrust& trust,
                                                 const CodecDocument* opened);
    // Completes the anchors of a save in place (pending: what patch() gave)
    // from the file it wrote, once that file was checked: readBack, when not
    // null, holds the anchors of the read that checked it. Nothing by default.
    virtual void settle(CodecDocument& pending, Package& written, const CodecAnchors* readBack);
    // Lets go of what the open document (`opened`) holds that a save's
    // pending document no longer needs while its file is read back, so that
    // a later patch from `opened` can still read it again. Nothing by default.
    virtual void release(CodecDocument& opened, CodecDocument& pending);
};

// The revision `diff` leads to from `base`: the same presentation for an
// empty diff, else base with the diff's replay change ("save") applied. A
// change conflict or integrity failure becomes ActorFailure(internal); any
// other error passes on.
[[nodiscard]] model::Presentation applyDiff(const model::Presentation& base, const model::PresentationDiff& diff);

} // namespace pellavo::formats
