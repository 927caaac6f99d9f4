/*
 * Converts channel values to JSON and back, recursing through lists and maps and choosing the form
 * by the stored type. Going out, a type without a case throws, so one such item deep inside a list
 * fails the whole conversion. Coming back, kinds without a case, null among them, become an
 * invalid QVariant.
 */
#include "desktop/shared/channel_json.h"

#include <QVariantList>
#include <QVariantMap>

namespace pellavo::desktop {

using Json = nlohmann::ordered_json;

Json jsonOfChannelValue(const QVariant& value)
{
    // Tested before the switch, because an invalid variant matches no case there and would throw
    // instead of becoming null.
    if (!value.isValid() || value.isNull())
        return Json(nullptr);
    switch (value.typeId()) {
    case QMetaType::Bool:
        return Json(value.toBool());
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::Long:
        // The integer widths merge here: an int 7 leaves as 7 and comes back as a qlonglong 7.
        return Json(value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return Json(value.toDouble());
    case QMetaType::QString:
        return Json(value.toString().toStdString());
    case QMetaType::QVariantList: {
        Json list = Json::array();
        for (const QVariant& item : value.toList())
            list.push_back(jsonOfChannelValue(item));
        return list;
    }
    case QMetaType::QVariantMap: {
        Json map = Json::object();
        const QVariantMap m = value.toMap();
        // QVariantMap iterates by key, so the members come out sorted, although ordered_json would
        // keep another insertion order.
        for (auto it = m.begin(); it != m.end(); ++it)
            map[it.key().toStdString()] = jsonOfChannelValue(it.value());
        return map;
    }
    default:
        throw ChannelJsonError(std::string("no JSON form for ") + value.typeName());
    }
}

QVariant channelValueOfJson(const Json& json)
{
    switch (json.type()) {
    case Json::value_t::boolean:
        return json.get<bool>();
    case Json::value_t::number_integer:
        return QVariant::fromValue<qlonglong>(json.get<int64_t>());
    case Json::value_t::number_unsigned:
        return QVariant::fromValue<qlonglong>(qlonglong(json.get<uint64_t>()));
    case Json::value_t::number_float:
        return json.get<double>();
    case Json::value_t::string:
        return QString::fromStdString(json.get<std::string>());
    case Json::value_t::array: {
        QVariantList list;
        for (const Json& item : json)
            list << channelValueOfJson(item);
        return list;
    }
    case Json::value_t::object: {
        QVariantMap map;
        for (auto it = json.begin(); it != json.end(); ++it)
            map.insert(QString::fromStdString(it.key()), channelValueOfJson(it.value()));
        return map;
    }
    default:
        return {};
    }
}

} // namespace pellavo::desktop
