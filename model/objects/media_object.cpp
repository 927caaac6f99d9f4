/*
 * Names the start modes and implements the audio or video clip object, whose own fields all belong
 * to the content facet.
 */
#include "model/objects/media_object.h"

#include "model/base/enum_names.h"

#include <array>

namespace pellavo::model {

namespace {
// Indexed by MediaStart: onEnter is 0 and onClick is 1, so the order must follow the enum.
constexpr std::array<const char*, 2> kStartNames{"onEnter", "onClick"};
}

QString mediaStartName(MediaStart start)
{
    return detail::enumName(kStartNames, start);
}

QString toString(MediaStart start)
{
    return detail::enumText("MediaStart", kStartNames, start);
}

MediaObject::MediaObject(QString id, ObjectBase base, QString mediaId, std::optional<QString> posterId,
                         MediaStart start, bool loop, double volume)
    : SlideObjectOf(std::move(id), std::move(base))
    , m_mediaId(std::move(mediaId))
    , m_posterId(std::move(posterId))
    , m_start(start)
    , m_loop(loop)
    , m_volume(volume)
{
}

MediaObject::MediaObject(const MediaObject& o, QString id, ObjectBase base)
    : MediaObject(std::move(id), std::move(base), o.m_mediaId, o.m_posterId, o.m_start, o.m_loop, o.m_volume)
{
}

QStringList MediaObject::mediaIds() const
{
    // The clip's id comes first; without a poster the list has just this one entry.
    QStringList ids{m_mediaId};
    if (m_posterId)
        ids.append(*m_posterId);
    return ids;
}

bool MediaObject::ownFacetEqualsOf(Facet facet, const MediaObject& other) const
{
    // Every facet but content has no clip field in it, so it reports no difference. Volume below
    // is compared exactly.
    if (facet != Facet::content)
        return true;
    return m_mediaId == other.m_mediaId && m_posterId == other.m_posterId && m_start == other.m_start
        && m_loop == other.m_loop && m_volume == other.m_volume;
}

} // namespace pellavo::model
