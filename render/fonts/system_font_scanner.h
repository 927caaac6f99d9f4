// The computer's installed fonts: one bounded walk over the font folders, in a
// background worker, recording every usable face; then the faces grouped into
// families for the font picker and for loading on demand.
//
// The walk resolves links before it marks folders and files, so loops and fonts
// reached twice are read once; it stops at the depth, entry, file and size limits
// without an error. A refused file is recorded with its reason and never stops the
// scan.
#pragma once

#include "model/base/worker_pool.h"
#include "render/fonts/font_files.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace pellavo::render {

struct SystemFontScanLimits {
    int maxEntries = 50000;
    int maxFiles = 10000;
    int maxDepth = 8;
    int64_t maxFileBytes = 1073741824; // 1 GiB
};

enum class SystemFontRefusal : uint8_t { unreadable, tooLarge, malformed };

struct SystemFontScan {
    std::vector<SystemFontFace> faces;
    QStringList roots;
    int files = 0;
    std::vector<std::pair<QString, SystemFontRefusal>> refusals; // in refusal order
    std::chrono::milliseconds elapsed{0};
};

struct SystemFontFamily {
    QString name;
    std::map<FontFaceStyle, SystemFontFace> faces;
    FontCategory category = FontCategory::sans;

    [[nodiscard]] const SystemFontFace& representative() const; // regular, else the first
    // "SystemFontFamily(Name, regular, bold)"
    [[nodiscard]] QString toString() const;
};

// Whether the PDF writer can embed the family's regular face (else its text goes
// into PDFs as pictures): TrueType outlines, no colour glyphs, a Unicode character
// map and an fsType that allows subsets. Reads only what the scan recorded.
[[nodiscard]] bool isPdfEmbeddable(const SystemFontFamily& family);

struct SystemFontCatalog {
    std::vector<SystemFontFamily> families; // sorted by lower-cased name
    std::unordered_map<QString, SystemFontFamily> byKey; // more keys than families

    [[nodiscard]] static SystemFontCatalog build(const std::vector<SystemFontFace>& faces);
};

class SystemFontScanner {
public:
    // The Linux font folders: the system's and the user's, then those fontconfig's
    // configuration lists that are not among them.
    [[nodiscard]] static QStringList folders();
    // The walk itself, on the calling thread. Throws only for unexpected errors.
    [[nodiscard]] static SystemFontScan scan(const QStringList& folders, const SystemFontScanLimits& limits = {});
    // The walk in a one-shot worker thread of `workers`, with the catalogue of the
    // faces `listed` keeps (all without it) built there too: a few thousand faces
    // take the interface thread tens of milliseconds. `done` runs on the
    // application's thread (queued) with both, or with none when the scan failed,
    // unless `alive` has expired by then. The worker touches nothing of the
    // caller's; `listed` runs on it and reads only what it holds.
    struct Scanned {
        SystemFontScan scan;
        SystemFontCatalog catalog;
    };
    static void scanInBackground(model::WorkerPool& workers, const QStringList& folders,
                                 std::weak_ptr<const void> alive,
                                 std::function<void(std::optional<Scanned>)> done,
                                 const SystemFontScanLimits& limits = {},
                                 std::function<bool(const SystemFontFace&)> listed = {});
};

} // namespace pellavo::render
