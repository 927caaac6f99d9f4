// Resource limits under which packages, entries and XML parts are read.
//
// Input is checked once, where it enters (the zip index, the entry reader,
// the XML reader); code behind those checks trusts what it is given. The
// program uses two instances only: FormatLimits::defaults for anything it
// opens, and FormatLimits::relaxed (no practical expansion ratio) for packages
// it wrote itself or has already accepted.
#pragma once

#include "model/entity/model_limits.h"

#include <cstdint>

namespace pellavo::formats {

struct FormatLimits {
    int64_t maxPackageBytes = 2147483648;   // 2 GiB: package file length
    int64_t maxEntries = 20000;             // central-directory entries
    int64_t maxTotalBytes = 4294967296;     // 4 GiB: declared uncompressed sizes, summed
    int64_t maxEntryBytes = 1073741824;     // 1 GiB: declared uncompressed size of one entry
    int64_t maxXmlPartBytes = 268435456;    // 256 MiB: an XML part inflated for parsing
    int64_t maxExpansionRatio = 200;        // uncompressed / compressed of a deflated entry ...
    int64_t expansionFloorBytes = 1048576;  // ... larger than this
    int64_t maxXmlDepth = 256;              // nested elements of one XML part
    int64_t maxXmlElements = 5000000;       // elements of one XML part
    // Characters kept of one text or attribute value, the rest cut: the model's
    // text limit and a margin, so that whoever reads it still sees it is over.
    int64_t maxXmlTextLength = model::ModelLimits::textCharacters.max + 65536;
    int64_t maxNameLength = 1024;           // entry name, in stored bytes and in characters

    // The limits of everything the program opens.
    static const FormatLimits defaults;
    // The same with the expansion rule practically off.
    static const FormatLimits relaxed;

    // Whether a deflated entry of `uncompressed` bytes stored in `compressed`
    // bytes breaks the expansion rule: above the floor it may be at most
    // maxExpansionRatio times its compressed size. Never overflows.
    [[nodiscard]] constexpr bool breaksExpansionRule(int64_t uncompressed, int64_t compressed) const
    {
        if (uncompressed <= expansionFloorBytes)
            return false;
        if (compressed <= 0)
            return true;
        // uncompressed > ratio * compressed, without forming the product
        return (uncompressed - 1) / compressed >= maxExpansionRatio;
    }

    bool operator==(const FormatLimits&) const = default;
};

inline constexpr FormatLimits FormatLimits::defaults{};
inline constexpr FormatLimits FormatLimits::relaxed = [] {
    FormatLimits l;
    l.maxExpansionRatio = 1073741824;
    return l;
}();

} // namespace pellavo::formats
