// The PPTX format as the document worker sees it.
//
// Reading goes through PptxReader; the document keeps the reader's anchors
// for saving in place. A save into the same file patches the package with
// PptxPatcher; a change it cannot make in place fails with
// ActorFailure(unsupported) naming the entity, and the caller then generates
// the whole package.
#pragma once
#include "formats/codec/document_codec.h"

namespace pellavo::formats {

class PptxCodec final : public DocumentCodec {
public:
    [[nodiscard]] QString format() const override;
    [[nodiscard]] bool accepts(const Package& package) const override;
    [[nodiscard]] CodecDocument read(Package& package, const CancelToken& token) override;
    [[nodiscard]] CodecSave patch(Package& package, const CodecDocument& document,
                                  const model::Presentation& presentation, const model::PresentationDiff& diff,
                                  const CancelToken& token, const MediaBytes& mediaBytes) override;
    [[nodiscard]] CodecGenerated generate(const model::Presentation& presentation, const CancelToken& token,
                                          const MediaBytes& mediaBytes,
                                          const std::optional<QByteArray>& thumbnail) override;
    [[nodiscard]] CodecDocument saved(const CodecDocument& document) override;
    [[nodiscard]] std::set<QString> unchangedSlides(const Package& source, const CodecDocument& document,
                                                    const model::Presentation& base,
                                                    const model::Presentation& expected,
                                                    const PackageEdit& edit) const override;
    [[nodiscard]] CodecReadBack readBack(Package& package, const ReadBackTrust& trust,
                                         const CodecDocument* opened) override;
    void settle(CodecDocument& pending, Package& written, const CodecAnchors* readBack) override;
    void release(CodecDocument& opened, CodecDocument& pending) override;
};

// Installs the codecs the formats library has into the worker's handler
// factory (pellavoCodecHandler). Call once at start-up.
void installFormatCodecs();

} // namespace pellavo::formats
