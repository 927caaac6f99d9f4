/*
 * Holds a chart as a shared reference to its model, which copies take over without cloning it.
 * Changing the model yields another object and leaves this one as it was.
 */
#include "model/objects/chart_object.h"

namespace pellavo::model {

ChartObject::ChartObject(QString id, ObjectBase base, Ref<ChartModel> model)
    : SlideObjectOf(std::move(id), std::move(base)), m_model(std::move(model))
{
}

ChartObject::ChartObject(const ChartObject& other, QString id, ObjectBase base)
    : ChartObject(std::move(id), std::move(base), other.m_model)
{
}

Ref<ChartObject> ChartObject::withModel(Ref<ChartModel> model) const
{
    // When self() yields nothing, even an unchanged model goes on to the copy below.
    if (model == m_model)
        if (auto s = self())
            return s;
    return modified([&](ChartObject& o) { o.m_model = std::move(model); });
}

bool ChartObject::ownFacetEqualsOf(Facet facet, const ChartObject& other) const
{
    // The model counts only towards content, so this class reports every other facet as equal.
    return facet != Facet::content || refEquals(m_model, other.m_model);
}

} // namespace pellavo::model
