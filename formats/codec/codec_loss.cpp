/*
 * Hashes a loss over the same three fields that equality compares; the text form leaves out
 * entityId.
 */
#include "formats/codec/codec_loss.h"

#include "model/base/hash.h"

namespace pellavo::formats {

size_t CodecLoss::hash() const
{
    return model::hashAll(kind, slideId, entityId);
}

QString CodecLoss::toString() const
{
    QString out = QStringLiteral("CodecLoss(") + kind;
    if (slideId)
        out += QStringLiteral(", slide ") + *slideId;
    return out + u')';
}

} // namespace pellavo::formats
