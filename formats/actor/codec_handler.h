// The codec handler: what the document worker runs for reading, patching,
// converting and creating packages.
//
// It picks the codec for an opened package (the first that accepts it) or for
// a requested format, keeps the document that codec read for later patches,
// supplies media bytes to the codecs (request media, then the package, then
// copies of entries that earlier saves removed), and refuses an edit that
// would leave references to missing parts. A patch becomes the document to
// patch against only once the save is durable (saved()), so a failed save
// leaves the handler as it was. Lives on the worker's thread only.
#pragma once

#include "formats/codec/document_codec.h"
#include "formats/package/retired_entries.h"

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace pellavo::formats {

class DocumentHandler {
public:
    virtual ~DocumentHandler() = default;

    [[nodiscard]] virtual model::Presentation read(Package& package, const CancelToken& token) = 0;
    [[nodiscard]] virtual PackageEdit patch(Package& package, const CodecRequest& request,
                                            const CancelToken& token) = 0;
    [[nodiscard]] virtual GeneratedPackage convert(Package& package, const CodecRequest& request,
                                                   const CancelToken& token) = 0;
    [[nodiscard]] virtual GeneratedPackage create(const CodecRequest& request, const CancelToken& token) = 0;
    // The last patch has become durable.
    virtual void saved() = 0;
    // Frees what the last saved() replaced, once the answer is sent. Nothing by default.
    virtual void letGo() {}

    // The inventory of the document last read, when the handler keeps one.
    [[nodiscard]] virtual std::optional<CompatInventory> inventory() const { return std::nullopt; }
    // Reads a package back into a presentation with the codec of its format,
    // without touching the handler's document: what the save check compares.
    [[nodiscard]] virtual model::Presentation readBack(Package& package) = 0;
    // The slide parts a check of a save in place may leave unread (see
    // DocumentCodec::unchangedSlides); none by default.
    [[nodiscard]] virtual std::set<QString> unchangedSlides(const Package& source, const model::Presentation& base,
                                                            const model::Presentation& expected,
                                                            const PackageEdit& edit) const
    {
        (void)source, (void)base, (void)expected, (void)edit;
        return {};
    }
    // readBack taking what the trust allows of the handler's document.
    [[nodiscard]] virtual CodecReadBack readBack(Package& package, const ReadBackTrust& trust)
    {
        (void)trust;
        return CodecReadBack{readBack(package), {}};
    }
    // Completes what the last patch() keeps for the next save from the file
    // it wrote (checked, when readBack holds what the check read of it).
    // Called before saved(); nothing by default.
    virtual void settle(Package& written, const std::shared_ptr<const CodecAnchors>& readBack)
    {
        (void)written, (void)readBack;
    }
    // Lets go, while the file the last patch() wrote is read back, of what
    // the open document holds that a later patch can read again from its
    // package. Nothing by default.
    virtual void release() {}
};

class CodecHandler final : public DocumentHandler {
public:
    // The codecs in the order they are asked.
    explicit CodecHandler(std::vector<std::unique_ptr<DocumentCodec>> codecs);

    model::Presentation read(Package& package, const CancelToken& token) override;
    PackageEdit patch(Package& package, const CodecRequest& request, const CancelToken& token) override;
    GeneratedPackage convert(Package& package, const CodecRequest& request, const CancelToken& token) override;
    GeneratedPackage create(const CodecRequest& request, const CancelToken& token) override;
    void saved() override;
    void letGo() override;
    std::optional<CompatInventory> inventory() const override;
    model::Presentation readBack(Package& package) override;
    std::set<QString> unchangedSlides(const Package& source, const model::Presentation& base,
                                      const model::Presentation& expected, const PackageEdit& edit) const override;
    CodecReadBack readBack(Package& package, const ReadBackTrust& trust) override;
    void settle(Package& written, const std::shared_ptr<const CodecAnchors>& readBack) override;
    void release() override;

    [[nodiscard]] const std::optional<CodecDocument>& document() const { return m_document; }
    [[nodiscard]] const std::optional<CodecDocument>& pending() const { return m_pending; }
    [[nodiscard]] const RetiredEntries& retired() const { return m_retired; }
    [[nodiscard]] const std::vector<std::unique_ptr<DocumentCodec>>& codecs() const { return m_codecs; }

    // The media function over the request's media, the package (may be null)
    // and the retired copies (may be null).
    [[nodiscard]] static MediaBytes mediaBytes(MediaMap media, const Package* package, const RetiredEntries* retired);

private:
    [[nodiscard]] DocumentCodec& codecFor(const QString& format) const;
    [[nodiscard]] DocumentCodec* acceptingCodec(const Package& package) const;

    std::vector<std::unique_ptr<DocumentCodec>> m_codecs;
    DocumentCodec* m_codec = nullptr;
    std::optional<CodecDocument> m_document;
    std::optional<CodecDocument> m_pending;
    // The document the last saved() replaced: what only it holds (its anchors' trees)
    // is freed after the answer.
    std::optional<CodecDocument> m_replaced;
    RetiredEntries m_retired;
    // The last patch, before its preview: the same changes and media asked of
    // the same package and document again (a save of what the recovery copy
    // staged a moment before) give the same edit, which is not made twice.
    // Forgotten once the document or what it holds changes (read, release,
    // saved).
    struct LastPatch {
        const Package* package = nullptr;
        model::PresentationDiff diff;
        MediaMap media;
        PackageEdit edit;
        CodecDocument pending;
    };
    std::optional<LastPatch> m_lastPatch;
};

using CodecFactory = std::function<std::unique_ptr<DocumentCodec>()>;

// The codecs the program's handlers are made with. The format libraries
// install their factories once at start-up; until then a handler has no codec
// and every read, convert and create fails with unsupported.
struct InstalledCodecs {
    CodecFactory odp;  // wrapped in a ConvertingOdpCodec
    CodecFactory pptx;
};

void installDocumentCodecs(InstalledCodecs codecs);
// The factories installed so far (empty ones before); safe from any thread.
[[nodiscard]] InstalledCodecs installedDocumentCodecs();

// A new handler over the installed codecs: [ConvertingOdpCodec over the ODP
// codec, the PPTX codec], nothing read, nothing retired. The handler factory
// the document worker starts with. Safe from any thread.
[[nodiscard]] std::unique_ptr<DocumentHandler> pellavoCodecHandler();

} // namespace pellavo::formats
