/*
 * Converts a recovery record to JSON and back. Writing goes through RecordText, which appends
 * straight to one string and tracks only the nesting level and whether a comma is due. Reading
 * parses the whole document and checks each required field before taking its value; a wrong
 * header, entry or loss refuses the whole record, while an unusable fingerprint merely reads as
 * absent. The two directions share their keys and words as literals, so a change to one needs the
 * same change in the other.
 */
#include "core/documents/recovery_record.h"

#include "model/base/text_form.h"

#include <QRegularExpression>

#include <nlohmann/json.hpp>

namespace pellavo::core {

namespace {

using Json = nlohmann::ordered_json;

QString qtext(const Json& value)
{
    return QString::fromStdString(value.get<std::string>());
}

// Returns nothing for an absent key, a null or an incomplete object alike, and the record is still
// accepted. The null is what RecordText::fingerprint writes when there is no fingerprint.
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
    // The contains test must come first: indexing a const JSON object with a missing key is
    // undefined behaviour.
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
    // Read into 64 bits and checked before narrowing. Cast directly, 4294967296 would become 0 and
    // pass for a real checksum.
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
    // A null file name counts as absent. Any other value must be a string that isSafeFileName
    // accepts, or the entry is refused.
    if (const auto it = value.find("arquivo"); it != value.end() && !it->is_null()) {
        if (!it->is_string() || !RecoveryEntry::isSafeFileName(qtext(*it)))
            return std::nullopt;
        entry.file = qtext(*it);
    }
    // An entry whose origin is the folder needs a file name to be found by; for the original the
    // name is optional.
    if (entry.origin == RecoveryEntry::Origin::folder && !entry.file)
        return std::nullopt;
    return entry;
}

std::optional<formats::CodecLoss> lossOf(const Json& value)
{
    if (!value.is_object() || !isString(value, "tipo"))
        return std::nullopt;
    formats::CodecLoss loss{qtext(value["tipo"]), std::nullopt, std::nullopt};
    // Pairs each optional key with the member it fills, so both follow the same rule: absent or
    // null leaves it unset, a string sets it, and anything else refuses the loss.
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
    // The name read from the record must be one known folder and one numbered file: "g12/3.bin"
    // and "base/0.bin" match, "../3.bin" and "/3.bin" do not.
    static const QRegularExpression pattern(QStringLiteral("^(g\\d{1,9}|base)/\\d{1,6}\\.bin$"));
    return pattern.match(file).hasMatch();
}

QString isoInstant(const QDateTime& time)
{
    const QDateTime utc = time.toUTC();
    QString text = utc.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    // The Z is added by hand because the format string writes no zone; it is correct only because
    // the time was converted to UTC above. Noon at UTC+2 gives "10:00:00.000Z" as its time part.
    return text + u'Z';
}

// The record is written as a JSON document tree would dump it (one space a
// level, keys in order, UTF-8 as is), by hand: a large deck's record lists
// a thousand entries, and until it is written a kill loses the edit the copy
// holds; building the tree first takes several times as long.
namespace {

// Calls must mirror the JSON structure: next before each member or element, then exactly one
// value, with each open matched by a close. Nothing here checks that, and a skipped call gives
// malformed text.
class RecordText {
public:
    // Space is set aside in advance to avoid repeated growth: 1000 entries reserve 160512 bytes.
    // It is an estimate, not a limit, as the string still grows if needed.
    explicit RecordText(size_t entries) { m_text.reserve(512 + entries * 160); }
    // m_first marks the new container as empty, so its first member gets no comma.
    void open(char bracket) { m_text += bracket; ++m_level; m_first = true; }
    void close(char bracket)
    {
        // The level drops first, so the closing bracket lines up with the line that opened the
        // container. If nothing was added, m_first is still true and the result is "[]" on one
        // line.
        --m_level;
        if (!m_first) {
            m_text += '\n';
            m_text.append(size_t(m_level), ' ');
        }
        m_text += bracket;
        // The container just closed is itself a member of its parent, so the parent's next member
        // needs a comma.
        m_first = false;
    }
    // The next member of an object (its key) or element of an array.
    void next(const char* key = nullptr)
    {
        // The comma is written before a member, not after it, so the last one has none. An array
        // of 1 and 2 at the top level becomes "[", " 1,", " 2", "]" on four lines.
        m_text += m_first ? "\n" : ",\n";
        m_text.append(size_t(m_level), ' ');
        m_first = false;
        if (key) {
            m_text += '"';
            // Keys are not escaped, so only plain literals may be passed.
            m_text += key;
            m_text += "\": ";
        }
    }
    // A text that needs no escapes (the format's own words).
    void word(const char* value)
    {
        m_text += '"';
        m_text += value;
        m_text += '"';
    }
    // Text from the document must go through here, not through word, because it may hold quotes or
    // control characters.
    void string(const QString& value) { model::appendJsonString(m_text, value); }
    void number(int64_t value) { m_text += std::to_string(value); }
    void boolean(bool value) { m_text += value ? "true" : "false"; }
    void null() { m_text += "null"; }
    void fingerprint(const std::optional<FileFingerprint>& fingerprint)
    {
        if (!fingerprint) {
            null();
            return;
        }
        open('{');
        next("caminho");
        string(fingerprint->path);
        next("tamanho");
        number(fingerprint->size);
        next("indice");
        string(fingerprint->index);
        close('}');
    }
    [[nodiscard]] QByteArray bytes() const { return QByteArray::fromStdString(m_text); }

private:
    std::string m_text;
    int m_level = 0;
    bool m_first = true;
};

} // namespace

QByteArray RecoveryRecord::toJson() const
{
    RecordText out(entries.size());
    out.open('{');
    out.next("formato");
    out.word("pellavo-recuperacao");
    out.next("versao");
    out.number(1);
    out.next("sessao");
    out.string(session);
    out.next("titulo");
    out.string(title);
    out.next("formatoDoDocumento");
    out.string(documentFormat);
    out.next("original");
    out.fingerprint(original);
    out.next("mudancas");
    out.number(changes);
    out.next("instante");
    out.string(isoInstant(instant));
    out.next("geracao");
    out.number(generation);
    out.next("entradas");
    out.open('[');
    for (const RecoveryEntry& entry : entries) {
        out.next();
        out.open('{');
        out.next("nome");
        out.string(entry.name);
        out.next("guardada");
        out.boolean(entry.stored);
        out.next("tamanho");
        out.number(entry.size);
        out.next("crc32");
        // Widening from unsigned 32 bits keeps large checksums positive, as entryOf requires when
        // reading.
        out.number(int64_t(entry.crc32));
        out.next("origem");
        out.word(entry.origin == RecoveryEntry::Origin::folder ? "pasta" : "original");
        if (entry.file) {
            out.next("arquivo");
            out.string(*entry.file);
        }
        out.close('}');
    }
    out.close(']');
    // The last three members are written only when they hold something. fromJson reads their
    // absence as false, no fingerprint and no losses.
    if (generated) {
        out.next("gerado");
        out.boolean(true);
    }
    if (origin) {
        out.next("origem");
        out.fingerprint(origin);
    }
    if (!losses.empty()) {
        out.next("perdas");
        out.open('[');
        for (const formats::CodecLoss& loss : losses) {
            out.next();
            out.open('{');
            out.next("tipo");
            out.string(loss.kind);
            if (loss.slideId) {
                out.next("diapositivo");
                out.string(*loss.slideId);
            }
            if (loss.entityId) {
                out.next("objeto");
                out.string(*loss.entityId);
            }
            out.close('}');
        }
        out.close(']');
    }
    out.close('}');
    return out.bytes();
}

// Returns a complete record or nothing, so a caller never sees one that is partly filled.
std::optional<RecoveryRecord> RecoveryRecord::fromJson(const QByteArray& json)
{
    // Exceptions are off, so text cut short or damaged yields a discarded value and is refused by
    // the next test.
    const Json doc = Json::parse(json.constData(), json.constData() + json.size(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object())
        return std::nullopt;
    if (!isString(doc, "formato") || doc["formato"].get<std::string>() != "pellavo-recuperacao")
        return std::nullopt;
    // Only version 1 is read; raising the number in toJson without extending this test would make
    // new records unreadable.
    if (!isInteger(doc, "versao") || doc["versao"].get<int64_t>() != 1)
        return std::nullopt;
    // These types are checked before any qtext call, which would throw on a value that is not a
    // string.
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
        // One bad entry refuses the whole record, since leaving it out would give a copy that
        // silently lacks a part.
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
    // Absent, or of another type than boolean, means false.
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
