// "recovery.json": what one recovery copy of a session holds and where.
//
// The record lists every entry of the package a save would write, in package
// order: entries whose bytes are in the session folder ("pasta", in a
// generation folder or a raw copy in "base") and entries unchanged from the
// opened package ("original"), which a rebuild takes from that file when it
// still has the recorded size and index. Reading is strict: the record comes
// from disk after a crash, so anything out of form refuses the whole record,
// and stored file names must match "(g<n>|base)/<n>.bin" so that a record can
// never point outside its folder.
#pragma once

#include "core/documents/session_problem.h"
#include "formats/codec/codec_loss.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace pellavo::core {

struct RecoveryEntry {
    enum class Origin { original, folder }; // "original", "pasta"

    QString name;                 // "nome"
    bool stored = false;          // "guardada"
    int64_t size = 0;             // "tamanho"
    uint32_t crc32 = 0;           // "crc32"
    Origin origin = Origin::original;
    std::optional<QString> file;  // "arquivo", relative to the session folder

    bool operator==(const RecoveryEntry&) const = default;

    // Whether a stored file name has the one safe form.
    [[nodiscard]] static bool isSafeFileName(const QString& file);
};

struct RecoveryRecord {
    QString session;                        // "sessao"
    QString title;                          // "titulo"
    QString documentFormat;                 // "formatoDoDocumento": "pptx" or "odp"
    std::optional<FileFingerprint> original;
    int64_t changes = 0;                    // "mudancas": the change counter copied
    QDateTime instant;                      // "instante": when the copy began
    int64_t generation = 0;                 // "geracao"
    std::vector<RecoveryEntry> entries;     // "entradas"
    bool generated = false;                 // "gerado"
    std::optional<FileFingerprint> origin;  // "origem": another package holding "original" entries
    // "perdas": what the generated package of the copy left out of the
    // document ("tipo", "diapositivo", "objeto"); written only when any.
    std::vector<formats::CodecLoss> losses;

    bool operator==(const RecoveryRecord&) const = default;

    // UTF-8 JSON, one space of indentation, keys in the fixed order.
    [[nodiscard]] QByteArray toJson() const;
    // None for anything but a well-formed version-1 record.
    [[nodiscard]] static std::optional<RecoveryRecord> fromJson(const QByteArray& json);
};

// "2026-12-18T08:45:49.123Z": UTC, milliseconds always, microseconds when not zero.
[[nodiscard]] QString isoInstant(const QDateTime& time);

} // namespace pellavo::core
