/*
 * Implements a value whose whole state is one pointer to immutable shared data, with null standing
 * for the empty value. The constructor leaves the pointer null for an empty list, so data that
 * exists holds at least one item. Reading methods branch on that null, and filtering builds a new
 * list rather than touching data other copies share.
 */
#include "model/entity/extras.h"

#include "model/base/hash.h"
#include "model/base/text_form.h"

namespace pellavo::model {

QString sourceFormatName(SourceFormat f)
{
    return f == SourceFormat::pptx ? QStringLiteral("pptx") : QStringLiteral("odp");
}

size_t ExtraItem::hash() const
{
    return hashAll(key, name, xml);
}

QString ExtraItem::toString() const
{
    return QStringLiteral("ExtraItem(") + key + QStringLiteral(", ") + name + u')';
}

Extras::Extras(SourceFormat format, std::vector<ExtraItem> items)
{
    // An Extras without items is the empty value, whatever format was named.
    if (!items.empty())
        m_data = std::make_shared<const Data>(Data{format, std::move(items)});
}

const Extras& Extras::none()
{
    static const Extras empty;
    return empty;
}

std::optional<SourceFormat> Extras::format() const
{
    if (!m_data)
        return std::nullopt;
    return m_data->format;
}

const std::vector<ExtraItem>& Extras::items() const
{
    // The result is a reference, so the empty case needs a list that outlives the call.
    static const std::vector<ExtraItem> empty;
    return m_data ? m_data->items : empty;
}

std::vector<ExtraItem> Extras::itemsFor(const QString& key) const
{
    std::vector<ExtraItem> out;
    for (const auto& item : items())
        if (item.key == key)
            out.push_back(item);
    return out;
}

Extras Extras::without(const QString& key) const
{
    if (!m_data)
        return *this;
    std::vector<ExtraItem> rest;
    for (const auto& item : m_data->items)
        if (item.key != key)
            rest.push_back(item);
    // Equal sizes mean nothing was dropped, and returning the receiver keeps its pointer, so
    // sameAs still holds. With keys a, b, a, removing c leaves 3 of 3 and returns the receiver;
    // removing a leaves one item in new data.
    if (rest.size() == m_data->items.size())
        return *this;
    if (rest.empty())
        return Extras();
    return Extras(m_data->format, std::move(rest));
}

bool Extras::operator==(const Extras& other) const
{
    // Also covers two empty values, so the next test is true only when exactly one side is empty.
    if (m_data == other.m_data)
        return true;
    if (!m_data || !other.m_data)
        return false;
    return m_data->format == other.m_data->format && m_data->items == other.m_data->items;
}

size_t Extras::hash() const
{
    return m_data ? hashAll(m_data->format, m_data->items) : kAbsentHash;
}

QString Extras::toString() const
{
    if (!m_data)
        return QStringLiteral("Extras.none");
    return QStringLiteral("Extras(") + sourceFormatName(m_data->format) + QStringLiteral(", ")
        + intText(int64_t(m_data->items.size())) + QStringLiteral(" itens)");
}

} // namespace pellavo::model
