// parse_decks FILE...
//
// The floor under opening a deck: each file's zip index is scanned, every XML
// entry (".xml" and ".rels") inflated and read into the program's XML tree,
// and nothing else is done. One tab-separated line per file: the path, the XML
// parts, their inflated bytes, and the milliseconds of the whole pass, of
// inflating alone and of reading the trees alone. Each file is passed over
// twice and the second pass reported, so the figure holds no first read from
// disk: compare it with open_decks given the same file twice.
#include "core/network_guard/network_guard.h"
#include "formats/xml/xml_part.h"
#include "formats/zip/byte_source.h"
#include "formats/zip/zip_index.h"
#include "model/base/worker_pool.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <cstdio>
#include <vector>

using namespace pellavo::formats;

namespace {

struct Pass {
    int parts = 0;
    int64_t bytes = 0;
    double totalMs = 0;
    double inflateMs = 0;
    double parseMs = 0;
};

double since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

Pass passOver(const QString& path)
{
    Pass pass;
    const auto start = std::chrono::steady_clock::now();
    const ZipIndex index = ZipIndex::scan(FileByteSource::open(path));
    for (const ZipEntry& entry : index.entries()) {
        if (!entry.name.endsWith(QLatin1String(".xml")) && !entry.name.endsWith(QLatin1String(".rels")))
            continue;
        const auto inflateStart = std::chrono::steady_clock::now();
        QByteArray bytes = index.readEntry(entry);
        pass.inflateMs += since(inflateStart);
        const auto parseStart = std::chrono::steady_clock::now();
        const XmlPart part = XmlPart::parse(entry.name, bytes);
        pass.parseMs += since(parseStart);
        ++pass.parts;
        pass.bytes += bytes.size();
    }
    pass.totalMs = since(start);
    return pass;
}

} // namespace

int main(int argc, char** argv)
{
    pellavo::core::NetworkGuard::install();
    const pellavo::model::ProcessThreads processThreads;
    if (argc < 2) {
        std::fprintf(stderr, "usage: parse_decks FILE...\n");
        return 2;
    }
    int failed = 0;
    for (int i = 1; i < argc; ++i) {
        try {
            (void)passOver(QString::fromLocal8Bit(argv[i]));
            const Pass pass = passOver(QString::fromLocal8Bit(argv[i]));
            std::printf("%s\tok\t%d\t%lld\t%.1f\t%.1f\t%.1f\n", argv[i], pass.parts,
                        static_cast<long long>(pass.bytes), pass.totalMs, pass.inflateMs, pass.parseMs);
        } catch (const std::exception& error) {
            std::printf("%s\terror: %s\n", argv[i], error.what());
            ++failed;
        }
        std::fflush(stdout);
    }
    return failed == 0 ? 0 : 1;
}
