/*
 * Keeps a table's content in one shared model and hands media, style references and the content
 * comparison on to it. withModel leaves the frame alone, withModelSized makes the frame follow the
 * model, and fittedModel goes the other way, scaling the model to the frame without changing the
 * object.
 */
#include "model/objects/table_object.h"

#include "model/text/text_body.h"

namespace pellavo::model {

TableObject::TableObject(QString id, ObjectBase base, Ref<TableModel> model)
    : SlideObjectOf(std::move(id), std::move(base)), m_model(std::move(model))
{
}

TableObject::TableObject(const TableObject& other, QString id, ObjectBase base)
    : TableObject(std::move(id), std::move(base), other.m_model)
{
}

QStringList TableObject::mediaIds() const
{
    return m_model ? m_model->mediaIds() : QStringList{};
}

Ref<TableObject> TableObject::withModel(Ref<TableModel> model) const
{
    if (model == m_model)
        if (auto s = self())
            return s;
    return modified([&](TableObject& o) { o.m_model = std::move(model); });
}

Ref<TableObject> TableObject::withModelSized(Ref<TableModel> model) const
{
    const std::optional<EmuFrame>& frame = base().frame;
    if (!frame || !model)
        return withModel(std::move(model));
    // Measured before the model is moved away. A model 300 wide and 200 high in a frame 250 by 200
    // gives a frame 300 by 200; if the sizes already agree, withModel can still return the same
    // object.
    const int64_t width = model->totalWidth();
    const int64_t height = model->totalHeight();
    if (width == frame->width() && height == frame->height())
        return withModel(std::move(model));
    auto sized = std::make_shared<TableObject>(*this, id(), base().withFrame(frame->copyWith({.width = width,
                                                                                               .height = height})));
    // The copy still shares the old model up to here; it is replaced before the object is handed
    // out.
    sized->m_model = std::move(model);
    return sized;
}

Ref<TableModel> TableObject::fittedModel() const
{
    const std::optional<EmuFrame>& frame = base().frame;
    if (!frame || !m_model)
        return m_model;
    return m_model->fittedTo(frame->width(), frame->height());
}

void TableObject::forEachOwnRef(const RefVisitor& visit) const
{
    if (!m_model)
        return;
    for (const QString& style : m_model->paragraphStyleIds())
        visit(style, RefKind::style);
}

bool TableObject::ownFacetEqualsOf(Facet facet, const TableObject& other) const
{
    return facet != Facet::content || tableModelEquals(m_model, other.m_model);
}

} // namespace pellavo::model
