// Presentations as OpenDocument presentation templates (".otp"), written and
// read in background workers.
//
// A template is exactly the package the ODP writer makes, with two entries
// changed: "mimetype" holds the template type, and the manifest's root entry
// names it. Everything else, order and compression included, is the ODP
// writer's, so a template reads wherever an ODP reads.
#pragma once

#include "formats/codec/codec_loss.h"
#include "formats/codec/document_codec.h"
#include "formats/zip/zip_writer.h"
#include "model/base/future.h"
#include "model/base/worker_pool.h"
#include "model/document/presentation.h"

#include <QString>

#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pellavo::core {

struct TemplateWritten {
    QString path;                          // as the writer reports it
    std::vector<formats::CodecLoss> losses; // in the generator's order

    bool operator==(const TemplateWritten&) const = default;
};

// Why a template did not read: "package" (not a package), "format" (not ODF,
// or no content.xml), "content" (the content did not read), "master" (no
// master), "size" (a user theme import's missing or oversized file).
class TemplateReadException : public std::exception {
public:
    explicit TemplateReadException(QString reason);
    [[nodiscard]] const QString& reason() const { return m_reason; }
    // "TemplateReadException(format)"
    [[nodiscard]] QString toString() const;
    [[nodiscard]] const char* what() const noexcept override { return m_what.c_str(); }

private:
    QString m_reason;
    std::string m_what;
};

struct TemplateContent {
    model::Presentation presentation;
    formats::MediaMap media; // media id to bytes; items whose entry is missing or broken have none
};

class TemplateFiles {
public:
    static inline const QString kTemplateType = QStringLiteral("application/vnd.oasis.opendocument.presentation-template");

    // Writes in a worker ("pellavo.template") of `workers` through the safe package writer,
    // recorded in a copy journal at `copyJournal` for `journalOwner` when one is
    // given. Fails with what the generator and SaveFailure throw.
    [[nodiscard]] static model::Future<TemplateWritten>
    write(model::WorkerPool& workers, const model::Presentation& presentation, const QString& path,
          formats::MediaMap mediaBytes,
          std::optional<QString> copyJournal = std::nullopt, QString journalOwner = QStringLiteral("modelo"));
    // Reads a template, or any ODP, in a worker ("pellavo.template.read") of `workers`.
    // Fails with TemplateReadException; the package is closed in every case.
    [[nodiscard]] static model::Future<TemplateContent> read(model::WorkerPool& workers, const QString& path);
    // The same on the current thread.
    [[nodiscard]] static TemplateContent readNow(const QString& path);
    // The same write on the current thread; `nativeSafeWrite` picks the macOS platform.
    static TemplateWritten writeNow(const model::Presentation& presentation, const QString& path,
                                    const formats::MediaMap& mediaBytes, const std::optional<QString>& copyJournal,
                                    const QString& journalOwner, bool nativeSafeWrite);

    // The ODP writer's entries made template entries, and its losses.
    [[nodiscard]] static std::pair<std::vector<formats::PlannedEntry>, std::vector<formats::CodecLoss>>
    plan(const model::Presentation& presentation, const formats::MediaBytes& bytesOf);
    // "mimetype" and the manifest of new entries changed; anything else as it is.
    [[nodiscard]] static formats::PlannedEntry asTemplateEntry(const formats::PlannedEntry& entry);
};

} // namespace pellavo::core
