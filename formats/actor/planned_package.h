// The package a plan is about to write, readable before it is written.
//
// Its entries copied from a source package are read where they lie in that
// package's file; its new entries are deflated (or stored) in memory as the
// zip writer writes them. What a reader makes of it is what it makes of the
// file once written, provided the file's entries read back as the same bytes:
// a check can read it while the file is written, and then confirm the file.
#pragma once

#include "formats/package/package.h"
#include "formats/zip/zip_writer.h"

#include <QSet>

#include <map>
#include <optional>
#include <vector>

namespace pellavo::formats {

// The package of `planned`, whose copied entries all come from `source`'s
// file, `copied` naming them. None when the plan copies from anywhere else or
// needs what the plain zip format cannot hold (ZIP64 sizes, too many entries).
// Throws what writing the new entries or reading the package throws. The
// package reads `source`'s file, which must stay open while it is read; its
// close leaves that file open.
[[nodiscard]] std::optional<Package> plannedPackage(const std::vector<PlannedEntry>& planned, const Package& source,
                                                    const QSet<QString>& copied, const FormatLimits& limits);

// Whether each entry `names` lists, and each `fresh` holds, reads back
// whole from `written` (inflated, its size and CRC-32 checked) with the
// method, CRC-32 and size it has in `planned`, one `fresh` holds with the
// very bytes held there. Any failure to read one answers false.
[[nodiscard]] bool readsAsPlanned(const Package& written, const Package& planned, const QSet<QString>& names,
                                  const std::map<QString, QByteArray>& fresh);

} // namespace pellavo::formats
