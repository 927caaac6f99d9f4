// Opens arbitrary bytes as a package and reads what an opened package offers:
// every XML part, every relationship list. Covers the OPC and ODF package
// information on top of the zip index and the XML reader. Anything but
// PackageRejected escaping, or a sanitizer report, is a finding.
#include "formats/zip/byte_source.h"
#include "formats/package/package.h"
#include "formats/zip/package_problem.h"
#include "formats/xml/xml_part.h"

#include <cstddef>
#include <cstdint>

using namespace pellavo::formats;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto source = std::make_shared<MemoryByteSource>(
        QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    try {
        Package package = Package::open(source);
        for (const ZipEntry& entry : package.index().entries()) {
            try {
                if (package.isXmlEntry(entry.name))
                    (void)package.readXml(entry.name);
                else
                    (void)package.tryReadBytes(entry.name);
                if (const OpcPackageInfo* opc = package.opc())
                    (void)opc->relationships(entry.name, &package.issues());
            } catch (const PackageRejected&) {
            }
        }
        package.close();
    } catch (const PackageRejected&) {
    }
    return 0;
}
