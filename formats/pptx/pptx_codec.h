// The PPTX format as the document worker sees it.
//
// Reading goes through PptxReader; the document keeps the reader's anchors
// for saving in place. Writing and patching PPTX are not available yet: both
// refuse with ActorFailure(unsupported), so a save reports that it cannot be
// done instead of writing a wrong file.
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
};

// Installs the codecs the formats library has into the worker's handler
// factory (pellavoCodecHandler). Call once at start-up.
void installFormatCodecs();

} // namespace pellavo::formats
