// A diagram: an editable source (kind, items, options) and the objects generated
// from it, which it holds like a group.
#pragma once

#include "model/diagram/diagram_item.h"
#include "model/diagram/diagram_options.h"
#include "model/geometry/emu_rect.h"
#include "model/objects/object_container.h"
#include "model/objects/slide_object.h"

namespace pellavo::model {

class DiagramObject final : public SlideObjectOf<DiagramObject, EntityKind::diagramObject>, public ObjectContainer {
public:
    // diagramKind is empty when the reader recognised none; children are the
    // generated objects.
    DiagramObject(QString id, ObjectBase base, QString diagramKind, DiagramItems items, DiagramOptions options,
                  QStringList children, EmuRect childExtent);
    DiagramObject(const DiagramObject& other, QString id, ObjectBase base);

    // The field called "kind" in the files; kind() is the entity kind.
    [[nodiscard]] const QString& diagramKind() const { return m_diagramKind; }
    [[nodiscard]] const DiagramItems& items() const { return *m_items; }
    [[nodiscard]] const DiagramOptions& options() const { return *m_options; }
    [[nodiscard]] const QStringList& children() const override { return m_children; }
    [[nodiscard]] const EmuRect& childExtent() const { return m_childExtent; }

    // Same object when the list is equal.
    [[nodiscard]] Ref<DiagramObject> withChildren(QStringList children) const;

protected:
    [[nodiscard]] EntityRef entityWithChildren(QStringList children) const override
    {
        return withChildren(std::move(children));
    }
    // The generated children, each as child.
    void forEachOwnRef(const RefVisitor& visit) const override;

private:
    friend class SlideObjectOf<DiagramObject, EntityKind::diagramObject>;
    // geometry: the child extent; children: the list; content: kind, then items and
    // options together.
    [[nodiscard]] bool ownFacetEqualsOf(Facet facet, const DiagramObject& other) const;

    QString m_diagramKind;
    // Shared with every copy: the source does not change when the object moves.
    std::shared_ptr<const DiagramItems> m_items;
    std::shared_ptr<const DiagramOptions> m_options;
    QStringList m_children;
    EmuRect m_childExtent;
};

} // namespace pellavo::model
