#include "core/documents/recovery_record.h"

#include <QRegularExpression>

#include <nlohmann/json.hpp>

namespace pellavo::core {

namespace {

using Json = nlohmann::ordered_json;

std::string utf8(const QString& text)
{
    return text.toStdString();
}

QString qtext(const Json& value)
{
    return QString::fromStdString(value.get<std::string>());
}

Json fingerprintJson(const std::optional<FileFingerprint>& fingerprint)
{
    if (!fingerprint)
        return nullptr;
    Json out = Json::object();
    out["caminho"] = utf8(fingerprint->path);
    out["tamanho"] = fingerprint->size;
    out["indice"] = utf8(fingerprint->index);
    return out;
}

std::optional<FileFingerprint> fingerprintOf(const Json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_object())
        return std::nullopt;
    const Json& value = *it;
    if (!value.contains("caminho") || !value["caminho"].is_string() || !value.contains("tamanho")
        || !value["tamanho"].is_number_integer() || !value.contains("indice") || !value["indice"].is_string())
        return std::nullopt;
    return FileFingerprint{qtext(value["caminho"]), value["tamanho"].get<int64_t>(), qtext(value["indice"])};
}

bool isString(const Json& object, const char* key)
{
    return object.contains(key) && object[key].is_string();
}

bool isInteger(const Json& object, const char* key)
{
    return object.contains(key) && object[key].is_number_integer();
}

std::optional<RecoveryEntry> entryOf(const Json& value)
{
    if (!value.is_object() || !isString(value, "nome") || !value.contains("guardada") || !value["guardada"].is_boolean()
        || !isInteger(value, "tamanho") || !isInteger(value, "crc32") || !isString(value, "origem"))
        return std::nullopt;
    RecoveryEntry entry;
    entry.name = qtext(value["nome"]);
    entry.stored = value["guardada"].get<bool>();
    entry.size = value["tamanho"].get<int64_t>();
    const int64_t crc = value["crc32"].get<int64_t>();
    if (entry.size < 0 || crc < 0 || crc > int64_t(UINT32_MAX))
        return std::nullopt;
    entry.crc32 = uint32_t(crc);
    const std::string origin = value["origem"].get<std::string>();
    if (origin == "original")
        entry.origin = RecoveryEntry::Origin::original;
    else if (origin == "pasta")
        entry.origin = RecoveryEntry::Origin::folder;
    else
        return std::nullopt;
    if (const auto it = value.find("arquivo"); it != value.end() && !it->is_null()) {
        if (!it->is_string() || !RecoveryEntry::isSafeFileName(qtext(*it)))
            return std::nullopt;
        entry.file = qtext(*it);
    }
    if (entry.origin == RecoveryEntry::Origin::folder && !entry.file)
        return std::nullopt;
    return entry;
}

std::optional<formats::CodecLoss> lossOf(const Json& value)
{
    if (!value.is_object() || !isString(value, "tipo"))
        return std::nullopt;
    formats::CodecLoss loss{qtext(value["tipo"]), std::nullopt, std::nullopt};
    for (const auto& [key, field] : {std::pair{"diapositivo", &loss.slideId}, std::pair{"objeto", &loss.entityId}}) {
        if (const auto it = value.find(key); it != value.end() && !it->is_null()) {
            if (!it->is_string())
                return std::nullopt;
            *field = qtext(*it);
        }
    }
    return loss;
}

} // namespace

bool RecoveryEntry::isSafeFileName(const QString& file)
{
    static const QRegularExpression pattern(QStringLiteral("^(g\\d{1,9}|base)/\\d{1,6}\\.bin$"));
    return pattern.match(file).hasMatch();
}

QString isoInstant(const QDateTime& time)
{
    const QDateTime utc = time.toUTC();
    QString text = utc.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    return text + u'Z';
}

QByteArray RecoveryRecord::toJson() const
{
    Json out = Json::object();
    out["formato"] = "pellavo-recuperacao";
    out["versao"] = 1;
    out["sessao"] = utf8(session);
    out["titulo"] = utf8(title);
    out["formatoDoDocumento"] = utf8(documentFormat);
    out["original"] = fingerprintJson(original);
    out["mudancas"] = changes;
    out["instante"] = utf8(isoInstant(instant));
    out["geracao"] = generation;
    Json list = Json::array();
    for (const RecoveryEntry& entry : entries) {
        Json e = Json::object();
        e["nome"] = utf8(entry.name);
        e["guardada"] = entry.stored;
        e["tamanho"] = entry.size;
        e["crc32"] = int64_t(entry.crc32);
        e["origem"] = entry.origin == RecoveryEntry::Origin::folder ? "pasta" : "original";
        if (entry.file)
            e["arquivo"] = utf8(*entry.file);
        list.push_back(std::move(e));
    }
    out["entradas"] = std::move(list);
    if (generated)
        out["gerado"] = true;
    if (origin)
        out["origem"] = fingerprintJson(origin);
    if (!losses.empty()) {
        Json lost = Json::array();
        for (const formats::CodecLoss& loss : losses) {
            Json l = Json::object();
            l["tipo"] = utf8(loss.kind);
            if (loss.slideId)
                l["diapositivo"] = utf8(*loss.slideId);
            if (loss.entityId)
                l["objeto"] = utf8(*loss.entityId);
            lost.push_back(std::move(l));
        }
        out["perdas"] = std::move(lost);
    }
    return QByteArray::fromStdString(out.dump(1, ' ', false, Json::error_handler_t::replace));
}

std::optional<RecoveryRecord> RecoveryRecord::fromJson(const QByteArray& json)
{
    const Json doc = Json::parse(json.constData(), json.constData() + json.size(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object())
        return std::nullopt;
    if (!isString(doc, "formato") || doc["formato"].get<std::string>() != "pellavo-recuperacao")
        return std::nullopt;
    if (!isInteger(doc, "versao") || doc["versao"].get<int64_t>() != 1)
        return std::nullopt;
    for (const char* key : {"sessao", "titulo", "formatoDoDocumento", "instante"})
        if (!isString(doc, key))
            return std::nullopt;
    if (!isInteger(doc, "mudancas") || !isInteger(doc, "geracao") || !doc.contains("entradas")
        || !doc["entradas"].is_array())
        return std::nullopt;
    RecoveryRecord record;
    record.instant = QDateTime::fromString(qtext(doc["instante"]), Qt::ISODateWithMs);
    if (!record.instant.isValid())
        return std::nullopt;
    for (const Json& value : doc["entradas"]) {
        std::optional<RecoveryEntry> entry = entryOf(value);
        if (!entry)
            return std::nullopt;
        record.entries.push_back(std::move(*entry));
    }
    record.session = qtext(doc["sessao"]);
    record.title = qtext(doc["titulo"]);
    record.documentFormat = qtext(doc["formatoDoDocumento"]);
    record.changes = doc["mudancas"].get<int64_t>();
    record.generation = doc["geracao"].get<int64_t>();
    record.original = fingerprintOf(doc, "original");
    record.origin = fingerprintOf(doc, "origem");
    record.generated = doc.contains("gerado") && doc["gerado"].is_boolean() && doc["gerado"].get<bool>();
    if (const auto it = doc.find("perdas"); it != doc.end() && !it->is_null()) {
        // Out of form, it could hide what the copy lacks: refuse it like the rest.
        if (!it->is_array())
            return std::nullopt;
        for (const Json& value : *it) {
            std::optional<formats::CodecLoss> loss = lossOf(value);
            if (!loss)
                return std::nullopt;
            record.losses.push_back(std::move(*loss));
        }
    }
    return record;
}

} // namespace pellavo::core
