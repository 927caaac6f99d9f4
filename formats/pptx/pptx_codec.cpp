/*
 * Adapts the PPTX reader and generator to the codec interface and registers the codec factories. A
 * read passes the parsed presentation and its anchors to the caller as a CodecDocument, and patch
 * later checks the type of those anchors before it refuses. Generation builds a whole file from
 * the model and uses no anchors.
 */
#include "formats/pptx/pptx_codec.h"
#include "formats/actor/actor_failure.h"
#include "formats/codec/codec_handler.h"
#include "formats/odp/odp_codec.h"
#include "formats/package/package.h"
#include "formats/pptx/pptx_reader.h"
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
    // The reader polls the token through this callback; the checks on either side catch a cancel
    // before and just after the parse.
    PptxDocument document = PptxReader::read(package, [&token] { return token.isCancelled(); });
    token.check();
    // Copy the inventory before the next line moves the anchors pointer out of document.
    CompatInventory inventory = document.anchors->inventory;
    return CodecDocument{std::move(document.presentation), std::move(document.anchors), std::move(inventory)};
}

CodecSave PptxCodec::patch(Package& /*package*/, const CodecDocument& document,
                           const model::Presentation& /*presentation*/, const model::PresentationDiff& /*diff*/,
                           const CancelToken& /*token*/, const MediaBytes& /*mediaBytes*/)
{
    // Anchors of another type, or none, mean the document did not come from this codec: an
    // internal error, kept apart from the plain refusal below.
    if (!dynamic_cast<const PptxAnchors*>(document.anchors.get()))
        throw ActorFailure(ActorErrorCode::internal);
    throw ActorFailure::withDetail(ActorErrorCode::unsupported, QStringLiteral("pptx"));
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
