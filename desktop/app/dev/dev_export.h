// The export the developer commands run while the window has no export commands
// of its own: the chosen slides through the PDF exporter into one file, or each
// as a PNG picture beside the target. One function, so the window's export
// commands can take its place.
#pragma once

#include "desktop/app/dev/dev_registry.h"
#include "model/base/future.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace pellavo::core {
class DocumentSession;
}

namespace pellavo::desktop {

struct DevExportRequest {
    bool pdf = true;
    // The slides to export, in deck order; none: every slide.
    std::optional<QStringList> slideIds;
    bool includeHidden = false;
    bool grayscale = false;
    // Pictures: the width in pixels (the height follows the slide).
    int pictureWidth = 1920;
};

// Answers the summary: "paths", "bytes", "pages", "slides", "ms"; fails with
// DevError for nothing to export or a file that cannot be written.
// The PDF of the chosen slides as bytes, with its page count and the first
// page's size in points.
struct DevPdf {
    QByteArray bytes;
    int pages = 0;
    double widthPt = 0;
    double heightPt = 0;
};
[[nodiscard]] model::Future<DevPdf> devPdf(QObject* context, const core::DocumentSession& session,
                                           const DevExportRequest& request);

[[nodiscard]] model::Future<DevJson> devExport(QObject* context, const core::DocumentSession& session,
                                               const QString& target, const DevExportRequest& request);

} // namespace pellavo::desktop
