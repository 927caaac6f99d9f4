// Feeds arbitrary bytes to the zip index and reads every entry it accepts,
// under the default limits and with the expansion rule relaxed. Anything but
// PackageRejected escaping, or a sanitizer report, is a finding.
//
// Relaxed reading caps entries at 4 MiB: a few bytes may declare up to the
// 1 GiB entry limit there, and a stream that really inflates that far costs
// seconds under AddressSanitizer. The head of every entry is read as well.
#include "formats/zip/byte_source.h"
#include "formats/zip/package_problem.h"
#include "formats/zip/zip_index.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

using namespace pellavo::formats;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto source = std::make_shared<MemoryByteSource>(
        QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    for (const FormatLimits* limits : {&FormatLimits::defaults, &FormatLimits::relaxed}) {
        const std::optional<int64_t> cap =
            limits == &FormatLimits::relaxed ? std::optional<int64_t>(4 << 20) : std::nullopt;
        try {
            const ZipIndex index = ZipIndex::scan(source, *limits);
            for (const ZipEntry& entry : index.entries()) {
                (void)index.find(entry.name);
                try {
                    const QByteArray bytes = index.readEntry(entry, *limits, cap);
                    if (bytes.size() != entry.uncompressedSize && !isDirectoryName(entry.name))
                        __builtin_trap(); // an accepted entry must have its declared size
                } catch (const PackageRejected&) {
                }
                try {
                    constexpr int64_t kHead = 1000;
                    const QByteArray head = index.readHead(entry, kHead, *limits);
                    if (head.size() != std::min(kHead, entry.uncompressedSize))
                        __builtin_trap(); // a head is exactly as long as asked, or the whole entry
                } catch (const PackageRejected&) {
                }
                try {
                    int64_t streamed = 0;
                    index.streamRaw(entry, [&](QByteArrayView chunk) { streamed += chunk.size(); });
                    if (streamed != entry.compressedSize)
                        __builtin_trap();
                } catch (const PackageRejected&) {
                }
            }
        } catch (const PackageRejected&) {
        }
    }
    return 0;
}
