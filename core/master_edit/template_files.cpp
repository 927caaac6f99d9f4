/*
 * Turns a presentation into an OpenDocument template package and reads one back. Writing runs the
 * ODP generator, relabels its planned entries and hands the list to the safe package writer;
 * reading opens the package, checks its kind, runs the ODP reader, then gathers media bytes by
 * entity id. Each direction has a plain function for the current thread and a wrapper that queues
 * it on a worker pool with its arguments captured by value. Reading turns failures to open or
 * parse into a short reason, while writing lets exceptions through.
 */
#include "core/master_edit/template_files.h"

#include "model/base/worker_pool.h"
#include "core/documents/platform/mac_safe_write_platform.h"
#include "formats/odp/odp_anchors.h"
#include "formats/odp/read/odp_reader.h"
#include "formats/odp/write/odp_generator.h"
#include "formats/package/package.h"
#include "formats/package/safe_write.h"
#include "formats/package/save_journal.h"
#include "model/media/media_item.h"

#include <QDateTime>

namespace pellavo::core {

namespace {

// Searched for as plain text, so it has to match the generator's root entry character for
// character, attribute order included. Without a match the manifest keeps the type it was
// generated with.
const QString kManifestRoot =
    QStringLiteral(R"(manifest:full-path="/" manifest:version="1.3" manifest:media-type="application/vnd.oasis.opendocument.presentation")");

// Closes the package whichever way the read ends.
struct PackageCloser {
    // Held by reference, so the package must outlive the closer; readNow declares the closer
    // later, which destroys it first.
    formats::Package& package;
    ~PackageCloser() { package.close(); }
};

} // namespace

// m_what is built from toString(), which reads m_reason, so m_reason has to stay declared before
// m_what in the class.
TemplateReadException::TemplateReadException(QString reason)
    : m_reason(std::move(reason)), m_what(toString().toStdString())
{
}

QString TemplateReadException::toString() const
{
    return QStringLiteral("TemplateReadException(") + m_reason + u')';
}

formats::PlannedEntry TemplateFiles::asTemplateEntry(const formats::PlannedEntry& entry)
{
    const formats::NewEntry* fresh = entry.asNew();
    if (!fresh)
        return entry;
    if (fresh->name == QStringLiteral("mimetype")) {
        formats::NewEntry out = *fresh;
        out.bytes = kTemplateType.toLatin1();
        // ODF wants this entry uncompressed, so that the type can be read straight from the file's
        // first bytes.
        out.store = true;
        return out;
    }
    if (fresh->name == QStringLiteral("META-INF/manifest.xml")) {
        QString text = QString::fromUtf8(fresh->bytes);
        // chopped(1) takes off the closing quote and the suffix puts it back: `presentation"`
        // becomes `presentation-template"`.
        if (const qsizetype at = text.indexOf(kManifestRoot); at >= 0)
            text.replace(at, kManifestRoot.size(), kManifestRoot.chopped(1) + QStringLiteral("-template\""));
        formats::NewEntry out = *fresh;
        out.bytes = text.toUtf8();
        out.store = false;
        return out;
    }
    return entry;
}

std::pair<std::vector<formats::PlannedEntry>, std::vector<formats::CodecLoss>>
TemplateFiles::plan(const model::Presentation& presentation, const formats::MediaBytes& bytesOf)
{
    formats::CodecGenerated generated = formats::OdpGenerator::generate(presentation, bytesOf);
    std::vector<formats::PlannedEntry> entries;
    entries.reserve(generated.entries.size());
    // One entry out for each one in, in the same order, since ODF expects "mimetype" to come
    // first.
    for (const auto& entry : generated.entries)
        entries.push_back(asTemplateEntry(entry));
    return {std::move(entries), std::move(generated.losses)};
}

TemplateWritten TemplateFiles::writeNow(const model::Presentation& presentation, const QString& path,
                                        const formats::MediaMap& mediaBytes, const std::optional<QString>& copyJournal,
                                        const QString& journalOwner, bool nativeSafeWrite)
{
    // Media with no bytes in the map yields nullopt, not an exception. The map is captured by
    // reference, which holds because the generator runs inside this call.
    auto [entries, losses] = plan(presentation, [&mediaBytes](const model::MediaItem& item) {
        const auto found = mediaBytes.find(item.id());
        return found == mediaBytes.end() ? std::nullopt : std::optional<QByteArray>(found->second);
    });
    // Lives in this scope because the options take a raw pointer to it, which must stay valid
    // until write returns.
    std::optional<formats::FileSaveJournal> journal;
    if (copyJournal)
        journal.emplace(*copyJournal, journalOwner, true, [] { return QDateTime::currentDateTimeUtc(); });
    formats::SafeWriteOptions options;
    options.journal = journal ? &*journal : nullptr;
    options.platform = &safeWritePlatform(nativeSafeWrite);
    const formats::SaveOutcome outcome = formats::SafePackageWriter::write(path, entries, options);
    return TemplateWritten{outcome.path, std::move(losses)};
}

model::Future<TemplateWritten> TemplateFiles::write(model::WorkerPool& workers,
                                                    const model::Presentation& presentation, const QString& path,
                                                    formats::MediaMap mediaBytes, std::optional<QString> copyJournal,
                                                    QString journalOwner)
{
    // Decided here: the bridge is tried on the calling side only.
    const bool native = foundationBridgeLoads();
    // The task can start after this call has returned, so it owns copies and refers to nothing of
    // the caller's but what it captured.
    return workers.run(QStringLiteral("pellavo.template"),
                       [presentation, path, mediaBytes = std::move(mediaBytes), copyJournal,
                        journalOwner = std::move(journalOwner), native] {
                           return writeNow(presentation, path, mediaBytes, copyJournal, journalOwner, native);
                       });
}

TemplateContent TemplateFiles::readNow(const QString& path)
{
    // Optional, so that the package can be made inside the try block and still be used after it.
    std::optional<formats::Package> opened;
    try {
        opened.emplace(formats::openPackageFile(path));
    } catch (...) {
        // A file that does not open as a package, whatever the reason, is told as such.
        throw TemplateReadException(QStringLiteral("package"));
    }
    formats::Package& package = *opened;
    // From here on each return and throw closes the package.
    const PackageCloser closer{package};
    if (package.kind() != formats::PackageKind::odf || !package.contains(u"content.xml"))
        throw TemplateReadException(QStringLiteral("format"));
    formats::OdpDocument document;
    try {
        document = formats::OdpReader::read(package);
    } catch (...) {
        // Content that does not read, whatever the reason, is told as such.
        throw TemplateReadException(QStringLiteral("content"));
    }
    if (document.presentation.masters().empty())
        throw TemplateReadException(QStringLiteral("master"));
    TemplateContent content{document.presentation, {}};
    for (const auto& entity : document.presentation.whereType(model::entityFilterOf<model::MediaItem>())) {
        // The anchors link a media id to its entry name in the package; with no anchors, no name
        // or no such entry the item is skipped.
        const QString* name = document.anchors ? document.anchors->mediaEntries.find(entity->id()) : nullptr;
        const formats::ZipEntry* entry = name ? package.entry(*name) : nullptr;
        if (!entry)
            continue;
        try {
            // The right side is evaluated first, so a read that throws leaves no empty item in the
            // map for this id.
            content.media[entity->id()] = package.index().readEntry(*entry, package.limits());
        } catch (...) {
            // A picture that does not inflate is left without bytes.
        }
    }
    return content;
}

model::Future<TemplateContent> TemplateFiles::read(model::WorkerPool& workers, const QString& path)
{
    return workers.run(QStringLiteral("pellavo.template.read"), [path] { return readNow(path); });
}

} // namespace pellavo::core
