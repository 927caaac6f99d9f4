/*
 * Gives the codec contract its format-neutral pieces: the cancel test, the step from one revision
 * to the next, and the defaults for checking a save. The defaults name no slide as unchanged and
 * read the whole package through the codec's own read.
 */
#include "formats/codec/document_codec.h"

#include "formats/codec/actor_failure.h"
#include "model/document/change.h"

namespace pellavo::formats {

void CancelToken::check() const
{
    if (isCancelled())
        throw ActorFailure(ActorErrorCode::cancelled);
}

model::Presentation applyDiff(const model::Presentation& base, const model::PresentationDiff& diff)
{
    if (diff.isEmpty())
        return base;
    try {
        return base.apply(diff.replayChange());
    } catch (const model::ChangeConflictException& e) {
        throw ActorFailure::withDetail(ActorErrorCode::internal, QString::fromUtf8(e.what()));
    } catch (const model::ChangeIntegrityException& e) {
        throw ActorFailure::withDetail(ActorErrorCode::internal, QString::fromUtf8(e.what()));
    }
}

std::set<QString> DocumentCodec::unchangedSlides(const Package&, const CodecDocument&, const model::Presentation&,
                                                 const model::Presentation&, const PackageEdit&) const
{
    return {};
}

CodecReadBack DocumentCodec::readBack(Package& package, const ReadBackTrust&, const CodecDocument*)
{
    // read() demands a token; nothing else holds this one, so the read back cannot be cancelled
    // through it.
    const CancelToken never;
    // The empty list says no slide was skipped; anchors stay null.
    return CodecReadBack{read(package, never).presentation, {}};
}

void DocumentCodec::settle(CodecDocument&, Package&, const CodecAnchors*) {}

void DocumentCodec::release(CodecDocument&, CodecDocument&) {}

} // namespace pellavo::formats
