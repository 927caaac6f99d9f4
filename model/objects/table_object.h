// A table: its content is the table model, laid out in the object's frame.
#pragma once

#include "model/objects/slide_object.h"
#include "model/table/table_model.h"

namespace pellavo::model {

class TableObject final : public SlideObjectOf<TableObject, EntityKind::tableObject> {
public:
    // model must not be null.
    TableObject(QString id, ObjectBase base, Ref<TableModel> model);
    TableObject(const TableObject& other, QString id, ObjectBase base);

    [[nodiscard]] const Ref<TableModel>& model() const { return m_model; }

    // The picture fills of the cells, row by row, duplicates kept.
    [[nodiscard]] QStringList mediaIds() const override;

    // Same object when the model is the very one held. The frame is kept as it is.
    [[nodiscard]] Ref<TableObject> withModel(Ref<TableModel> model) const;
    // The object with the new model, its frame (when it has one) resized to the
    // model's total width and height; position, rotation and flips kept.
    [[nodiscard]] Ref<TableObject> withModelSized(Ref<TableModel> model) const;
    // The model with its columns and rows scaled to the frame's width and height;
    // the model itself without a frame or when it already fits.
    [[nodiscard]] Ref<TableModel> fittedModel() const;

protected:
    // The paragraph styles of every cell body, row by row and cell by cell (covered
    // cells too: their text is kept), as style.
    void forEachOwnRef(const RefVisitor& visit) const override;

private:
    friend class SlideObjectOf<TableObject, EntityKind::tableObject>;
    // content: the model.
    [[nodiscard]] bool ownFacetEqualsOf(Facet facet, const TableObject& other) const;

    Ref<TableModel> m_model;
};

} // namespace pellavo::model
