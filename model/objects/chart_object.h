// A chart: its whole content is the chart model; it fills the object's frame.
#pragma once

#include "model/chart/chart_model.h"
#include "model/objects/slide_object.h"

namespace pellavo::model {

class ChartObject final : public SlideObjectOf<ChartObject, EntityKind::chartObject> {
public:
    // model must not be null.
    ChartObject(QString id, ObjectBase base, Ref<ChartModel> model);
    ChartObject(const ChartObject& other, QString id, ObjectBase base);

    [[nodiscard]] const Ref<ChartModel>& model() const { return m_model; }

    // Same object when the model is the very one held.
    [[nodiscard]] Ref<ChartObject> withModel(Ref<ChartModel> model) const;

private:
    friend class SlideObjectOf<ChartObject, EntityKind::chartObject>;
    // content: the model.
    [[nodiscard]] bool ownFacetEqualsOf(Facet facet, const ChartObject& other) const;

    Ref<ChartModel> m_model;
};

} // namespace pellavo::model
