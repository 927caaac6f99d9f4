/*
 * Gives the link alternatives their hashes and text forms, and lets LinkAction forward to
 * whichever one it holds through std::visit. Each alternative must therefore offer hash() and
 * toString().
 */
#include "model/entity/link_action.h"

#include "model/base/hash.h"

namespace pellavo::model {

QString relativeSlideName(RelativeSlide target)
{
    switch (target) {
    case RelativeSlide::first: return QStringLiteral("first");
    case RelativeSlide::last: return QStringLiteral("last");
    case RelativeSlide::next: return QStringLiteral("next");
    case RelativeSlide::previous: return QStringLiteral("previous");
    }
    // Reached only when the value is none of the four enumerators.
    return QString();
}

size_t SlideLink::hash() const { return hashAll(slideId); }
QString SlideLink::toString() const { return QStringLiteral("SlideLink(") + slideId + u')'; }

size_t RelativeSlideLink::hash() const { return hashAll(target); }
QString RelativeSlideLink::toString() const
{
    return QStringLiteral("RelativeSlideLink(") + relativeSlideName(target) + u')';
}

size_t UrlLink::hash() const { return hashAll(url); }
QString UrlLink::toString() const { return QStringLiteral("UrlLink(") + url + u')'; }

// The extras count in the hash, as they do in equality, but the text form leaves them out.
size_t PreservedAction::hash() const { return hashAll(action, extras); }
QString PreservedAction::toString() const { return QStringLiteral("PreservedAction(") + action + u')'; }

size_t LinkAction::hash() const
{
    // Mixing in the kind separates a SlideLink and a UrlLink that hold the same string.
    return hashMix(hashOf(kind()), std::visit([](const auto& v) { return v.hash(); }, m_value));
}

QString LinkAction::toString() const
{
    return std::visit([](const auto& v) { return v.toString(); }, m_value);
}

} // namespace pellavo::model
