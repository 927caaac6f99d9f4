// Fuzzes the whole ODP reader. An input that begins like a zip archive is
// opened as the package; any other input is split at the byte 0x1E into
// content.xml, styles.xml, meta.xml and settings.xml, stored in a package
// made here, so that mutations reach the reader's XML without first having
// to survive the zip format. Anything but PackageRejected escaping the read,
// or a sanitizer report, is a finding; so is a read whose result fails the
// document's own integrity check.
#include "formats/odp/read/odp_reader.h"
#include "formats/zip/byte_source.h"
#include "formats/package/package.h"
#include "formats/zip/package_problem.h"
#include "formats/zip/byte_sink.h"
#include "formats/zip/zip_writer.h"
#include "model/document/presentation.h"

#include <QByteArray>
#include <QList>

#include <cstdint>
#include <cstdlib>

using namespace pellavo::formats;

namespace {

QByteArray odpFuzzPackage(const QByteArray& bytes)
{
    static const QString names[] = {QStringLiteral("content.xml"), QStringLiteral("styles.xml"),
                                    QStringLiteral("meta.xml"), QStringLiteral("settings.xml")};
    std::vector<PlannedEntry> entries;
    entries.push_back(NewEntry{QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.presentation", true, {}});
    const QList<QByteArray> parts = bytes.split('\x1e');
    for (qsizetype i = 0; i < parts.size() && i < qsizetype(std::size(names)); ++i)
        entries.push_back(NewEntry{names[i], parts[i], true, {}});
    MemoryByteSink sink;
    ZipWriter::write(entries, sink);
    return sink.takeBytes();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    if (!bytes.startsWith("PK\x03\x04"))
        bytes = odpFuzzPackage(bytes);
    try {
        Package package = Package::open(std::make_shared<MemoryByteSource>(bytes));
        const OdpDocument document = OdpReader::read(package);
        // A second build from the same entities must pass the integrity check.
        std::vector<pellavo::model::EntityRef> entities(document.presentation.entities().begin(),
                                                        document.presentation.entities().end());
        (void)pellavo::model::Presentation::fromEntities(entities);
    } catch (const PackageRejected&) {
    }
    return 0;
}
