#include "formats/actor/pptx_codec.h"
#include "formats/codec/actor_failure.h"
#include "formats/actor/codec_handler.h"
#include "formats/actor/odp_codec.h"
#include "formats/package/package.h"
#include "formats/pptx/patch/pptx_patcher.h"
#include "formats/pptx/read/pptx_reader.h"
#include "formats/pptx/write/pptx_generator.h"

namespace pellavo::formats {

QString PptxCodec::format() const
{
    return QStringLiteral("pptx");
}

bool PptxCodec::accepts(const Package& package) const
{
    return package.kind() == PackageKind::opc;
}

CodecDocument PptxCodec::read(Package& package, const CancelToken& token)
{
    token.check();
    PptxDocument document = PptxReader::read(package, [&token] { return token.isCancelled(); });
    token.check();
    CompatInventory inventory = document.anchors->inventory;
    return CodecDocument{std::move(document.presentation), std::move(document.anchors), std::move(inventory)};
}

CodecSave PptxCodec::patch(Package& package, const CodecDocument& document, const model::Presentation& presentation,
                           const model::PresentationDiff& diff, const CancelToken& token,
                           const MediaBytes& mediaBytes)
{
    auto anchors = std::dynamic_pointer_cast<const PptxAnchors>(document.anchors);
    if (!anchors)
        throw ActorFailure(ActorErrorCode::internal);
    PptxPatcher patcher(package, std::move(anchors), document.presentation, presentation, diff, mediaBytes);
    std::optional<PackageEdit> edit;
    try {
        edit.emplace(patcher.patch());
    } catch (const PptxPatchUnsupported& refusal) {
        // The caller writes the whole package instead.
        throw ActorFailure::withDetail(ActorErrorCode::unsupported, refusal.entityId());
    }
    // Once started, a patch runs to its end; only then does a cancel count.
    token.check();
    return CodecSave{std::move(*edit), CodecDocument{presentation, std::const_pointer_cast<PptxAnchors>(patcher.anchors()),
                                                     document.inventory}};
}

CodecGenerated PptxCodec::generate(const model::Presentation& presentation, const CancelToken& token,
                                   const MediaBytes& mediaBytes, const std::optional<QByteArray>& thumbnail)
{
    // Once started, a generation runs to its end.
    token.check();
    return PptxGenerator(presentation, mediaBytes, thumbnail).generate();
}

CodecDocument PptxCodec::saved(const CodecDocument& document)
{
    return document;
}

void installFormatCodecs()
{
    installDocumentCodecs({.odp = [] { return std::make_unique<OdpCodec>(); }, .pptx = [] { return std::make_unique<PptxCodec>(); }});
}

} // namespace pellavo::formats
