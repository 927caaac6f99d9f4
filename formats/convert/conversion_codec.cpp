/*
 * Writes a presentation through the held ODP codec, first adapting one that has the PPTX format
 * defaults and then adding the stroke and table losses found in the original.
 */
#include "formats/convert/conversion_codec.h"

#include "formats/convert/odp_adapter.h"

#include <stdexcept>

namespace pellavo::formats {

ConvertingOdpCodec::ConvertingOdpCodec(std::unique_ptr<DocumentCodec> odp) : m_odp(std::move(odp))
{
    // Tests m_odp because odp is already moved from; held() and the forwarding methods dereference
    // m_odp without a check.
    if (!m_odp)
        throw std::invalid_argument("ConvertingOdpCodec needs a codec to hold");
}

CodecGenerated ConvertingOdpCodec::generate(const model::Presentation& presentation, const CancelToken& token,
                                            const MediaBytes& mediaBytes, const std::optional<QByteArray>& thumbnail)
{
    if (!OdpAdapter::hasPptxDefaults(presentation))
        return m_odp->generate(presentation, token, mediaBytes, thumbnail);
    CodecGenerated generated = m_odp->generate(OdpAdapter::adapt(presentation), token, mediaBytes, thumbnail);
    for (CodecLoss& loss : strokeAlignLosses(presentation))
        generated.losses.push_back(std::move(loss));
    for (CodecLoss& loss : tableEffectLosses(presentation))
        generated.losses.push_back(std::move(loss));
    return generated;
}

} // namespace pellavo::formats
