/*
 * Gives a media source its hash and its text forms, both of which build on the one kind name.
 */
#include "model/media/media_source.h"

#include "model/base/hash.h"

namespace pellavo::model {

QString mediaSourceKindName(MediaSourceKind kind)
{
    // Every value other than package reads as "cache", so a new kind needs its own case here.
    return kind == MediaSourceKind::package ? QStringLiteral("package") : QStringLiteral("cache");
}

QString toString(MediaSourceKind kind)
{
    return QStringLiteral("MediaSourceKind.") + mediaSourceKindName(kind);
}

size_t MediaSource::hash() const
{
    // Covers the same two fields as the defaulted operator==, so equal sources hash alike.
    return hashAll(kind, path);
}

QString MediaSource::toString() const
{
    return QStringLiteral("MediaSource(") + mediaSourceKindName(kind) + QStringLiteral(", ") + path + u')';
}

} // namespace pellavo::model
