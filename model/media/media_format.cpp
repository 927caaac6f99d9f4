#include "model/media/media_format.h"

#include "model/base/hash.h"

namespace pellavo::model {

QString mediaKindName(MediaKind kind)
{
    static const char* const names[] = {"image", "video", "audio", "font"};
    return QString::fromLatin1(names[static_cast<int>(kind)]);
}

QString toString(MediaKind kind)
{
    return QStringLiteral("MediaKind.") + mediaKindName(kind);
}

size_t MediaFormat::hash() const
{
    return hashAll(kind, mimeType);
}

QString MediaFormat::toString() const
{
    return QStringLiteral("MediaFormat(") + mediaKindName(kind) + QStringLiteral(", ") + mimeType + u')';
}

} // namespace pellavo::model
