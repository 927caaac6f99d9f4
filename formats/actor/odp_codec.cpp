/*
 * Hands reading, patching and generating to OdpReader, patchOdpPackage and OdpGenerator, and wraps
 * what they return in codec values. No state is kept between calls: what a later patch needs
 * travels in the CodecDocument that read returned. A read polls the token while it runs, whereas a
 * generation tests it only before it begins.
 */
#include "formats/actor/odp_codec.h"

#include "formats/codec/actor_failure.h"
#include "formats/odp/patch/odp_save.h"
#include "formats/odp/read/odp_reader.h"
#include "formats/odp/write/odp_generator.h"
#include "formats/package/package.h"

namespace pellavo::formats {

QString OdpCodec::format() const
{
    return QStringLiteral("odp");
}

bool OdpCodec::accepts(const Package& package) const
{
    return package.kind() == PackageKind::odf && package.contains(u"content.xml");
}

CodecDocument OdpCodec::read(Package& package, const CancelToken& token)
{
    token.check();
    OdpDocument document = OdpReader::read(package, [&token] { return token.isCancelled(); });
    token.check();
    // Copied out while document.anchors is still set, since the return below moves the anchors
    // away.
    CompatInventory inventory = document.anchors->inventory;
    return CodecDocument{std::move(document.presentation), std::move(document.anchors), std::move(inventory)};
}

CodecSave OdpCodec::patch(Package& package, const CodecDocument& document, const model::Presentation& presentation,
                          const model::PresentationDiff& diff, const CancelToken& token, const MediaBytes& mediaBytes)
{
    return patchOdpPackage(package, document, presentation, diff, token, mediaBytes);
}

CodecGenerated OdpCodec::generate(const model::Presentation& presentation, const CancelToken& token,
                                  const MediaBytes& mediaBytes, const std::optional<QByteArray>& thumbnail)
{
    // OdpGenerator receives no token, so a cancel arriving after this test does not stop it.
    token.check();
    return OdpGenerator::generate(presentation, mediaBytes, thumbnail);
}

CodecDocument OdpCodec::saved(const CodecDocument& document)
{
    return document;
}

} // namespace pellavo::formats
