/*
 * Makes changed copies of the properties shared by slide objects, starting from a full copy and
 * overwriting the given fields.
 */
#include "model/objects/object_base.h"

namespace pellavo::model {

ObjectBase ObjectBase::copyWith(const Changes& c) const
{
    ObjectBase b = *this;
    if (c.parentId)
        b.parentId = *c.parentId;
    if (c.name)
        b.name = *c.name;
    if (c.altText)
        b.altText = *c.altText;
    if (c.decorative)
        b.decorative = *c.decorative;
    if (c.locked)
        b.locked = *c.locked;
    if (c.hidden)
        b.hidden = *c.hidden;
    // Null means keep, so an appearance cannot be cleared to null this way and the field stays
    // non-null.
    if (c.appearance)
        b.appearance = c.appearance;
    if (c.extras)
        b.extras = *c.extras;
    return b;
}

ObjectBase ObjectBase::copyWithPlacement(const PlacementChanges& c) const
{
    ObjectBase b = *this;
    // Testing the outer optional and storing the inner one lets a caller clear the frame.
    if (c.frame)
        b.frame = *c.frame;
    if (c.placeholder)
        b.placeholder = *c.placeholder;
    if (c.styleId)
        b.styleId = *c.styleId;
    if (c.matchKey)
        b.matchKey = *c.matchKey;
    if (c.action)
        b.action = *c.action;
    return b;
}

ObjectBase ObjectBase::withFrame(std::optional<EmuFrame> frame) const
{
    // The argument becomes the inner optional, so passing none clears the frame instead of keeping
    // it.
    return copyWithPlacement({.frame = std::move(frame)});
}

ObjectBase ObjectBase::withMatchKey(std::optional<QString> matchKey) const
{
    return copyWithPlacement({.matchKey = std::move(matchKey)});
}

ObjectBase ObjectBase::withoutAction() const
{
    // The typed empty optional matters: a bare std::nullopt would leave the outer member absent
    // and keep the action.
    return copyWithPlacement({.action = std::optional<LinkAction>()});
}

} // namespace pellavo::model
