// A group: child objects drawn in a coordinate space of their own.
#pragma once

#include "model/geometry/emu_rect.h"
#include "model/objects/object_container.h"
#include "model/objects/slide_object.h"

#include <QHash>

namespace pellavo::model {

class Presentation;

class GroupObject final : public SlideObjectOf<GroupObject, EntityKind::groupObject>, public ObjectContainer {
public:
    // childExtent: the rectangle of the children's space that maps onto the frame.
    GroupObject(QString id, ObjectBase base, QStringList children, EmuRect childExtent);
    GroupObject(const GroupObject& other, QString id, ObjectBase base);

    [[nodiscard]] const QStringList& children() const override { return m_children; }
    [[nodiscard]] const EmuRect& childExtent() const { return m_childExtent; }

    // Same object when the list is equal.
    [[nodiscard]] Ref<GroupObject> withChildren(QStringList children) const;

    // The group and the groups above it fitted to their children again, by id (see
    // refitGroupAncestors in group_geometry.h).
    [[nodiscard]] static QHash<QString, Ref<GroupObject>> refitAncestors(const Presentation& document,
                                                                         const QString& groupId);

protected:
    [[nodiscard]] EntityRef entityWithChildren(QStringList children) const override
    {
        return withChildren(std::move(children));
    }
    // children, each as child.
    void forEachOwnRef(const RefVisitor& visit) const override;

private:
    friend class SlideObjectOf<GroupObject, EntityKind::groupObject>;
    // geometry: the child extent; children: the list.
    [[nodiscard]] bool ownFacetEqualsOf(Facet facet, const GroupObject& other) const;

    QStringList m_children;
    EmuRect m_childExtent;
};

} // namespace pellavo::model
