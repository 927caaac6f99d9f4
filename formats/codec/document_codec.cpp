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

} // namespace pellavo::formats
