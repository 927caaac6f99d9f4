// The ODP format as the document worker sees it.
//
// Reading goes through OdpReader; the document keeps the reader's anchors for
// saving in place (patchOdpPackage). A save that cannot be made in place
// fails with ActorFailure(unsupported), so that the session writes the whole
// package instead, which OdpGenerator does.
#pragma once

#include "formats/codec/document_codec.h"

namespace pellavo::formats {

class OdpCodec final : public DocumentCodec {
public:
    [[nodiscard]] QString format() const override;
    // An ODF package with a content.xml.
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

} // namespace pellavo::formats
