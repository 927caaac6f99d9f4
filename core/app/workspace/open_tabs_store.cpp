/*
 * Turns the open tabs into a small JSON object and back. save() hands the bytes of encode() to an
 * atomic write, and read() looks for the same keys, falling back to an empty list when the file,
 * the JSON or the list cannot be used.
 */
#include "core/app/workspace/open_tabs_store.h"

#include "formats/package/durable_io.h"

#include <QFile>

#include <nlohmann/json.hpp>

#include <limits>

namespace pellavo::core {

using Json = nlohmann::ordered_json;

OpenTabs OpenTabsStore::read() const
{
    QFile f(file());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = f.readAll();
    // The false turns exceptions off: damaged JSON comes back as a discarded value, which the next
    // test catches.
    const Json doc = Json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object())
        return {};
    const auto tabs = doc.find("abas");
    if (tabs == doc.end() || !tabs->is_array())
        return {};
    OpenTabs out;
    for (const Json& value : *tabs)
        if (value.is_string() && !value.get_ref<const std::string&>().empty())
            out.paths << QString::fromStdString(value.get<std::string>());
    const auto active = doc.find("ativa");
    // A number written as 1.0 is not an integer here and leaves the index at 0; a negative one
    // takes the signed branch.
    if (active != doc.end() && active->is_number_integer()) {
        // Out-of-range values are clamped by the reader of the index anyway;
        // only keep them inside int.
        if (active->is_number_unsigned())
            out.active = int(std::min<uint64_t>(active->get<uint64_t>(), std::numeric_limits<int>::max()));
        else
            out.active = int(std::clamp<int64_t>(active->get<int64_t>(), std::numeric_limits<int>::min(),
                                                 std::numeric_limits<int>::max()));
    }
    return out;
}

void OpenTabsStore::save(const QStringList& paths, int active) const
{
    formats::writeFileAtomically(file(), encode(paths, active));
}

QByteArray OpenTabsStore::encode(const QStringList& paths, int active)
{
    Json out = Json::object();
    out["formato"] = "pellavo-sessao";
    out["versao"] = 1;
    Json tabs = Json::array();
    for (const QString& path : paths)
        tabs.push_back(path.toStdString());
    out["abas"] = std::move(tabs);
    out["ativa"] = active;
    // With replace, invalid UTF-8 becomes U+FFFD, where the default handler would throw.
    return QByteArray::fromStdString(out.dump(1, ' ', false, Json::error_handler_t::replace));
}

} // namespace pellavo::core
