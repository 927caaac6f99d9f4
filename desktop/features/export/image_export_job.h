// One PNG or JPEG file per chosen slide beside the name the user chose. Each
// slide's pictures are decoded at the size it needs, the slide is drawn and
// encoded, and the file is staged beside its destination; all files move into
// place only after the last slide, so a failed or cancelled export leaves no
// partial set and replaces nothing.
#pragma once

#include "desktop/features/export/export_plan.h"
#include "desktop/features/export/pdf_export_job.h"
#include "model/base/future.h"
#include "model/document/presentation.h"

#include <memory>
#include <vector>

class QObject;

namespace pellavo::core {
class DecodedPictures;
class ExportFiles;
} // namespace pellavo::core

namespace pellavo::formats {
class CancelToken;
}

namespace pellavo::render {
class SlidePainter;
}

namespace pellavo::desktop {

struct ImageExportRequest {
    ImageExportOptions options;
    model::Presentation presentation;
    std::shared_ptr<render::SlidePainter> renderer;
    std::vector<QString> slideIds;
    QString path;
    // The user agreed to replace the other files the names take.
    bool replaceExisting = false;
    // Where the slides' pictures come from; none draws placeholders. Disposed of
    // at the end.
    std::shared_ptr<core::DecodedPictures> pictures;
    // Where files are staged and committed; a default ExportFiles when none.
    std::shared_ptr<const core::ExportFiles> files;
};

// Fails with ExportException: nothingToExport, wouldReplace (targets exist
// without the user's agreement), cancelled (before and after each slide and
// when staging), or the file error of staging and committing. Whatever is
// staged and not committed is deleted before the answer comes.
[[nodiscard]] model::Future<ExportSummary> runImageJob(QObject* context, ImageExportRequest request,
                                                        std::shared_ptr<const formats::CancelToken> cancel,
                                                        ExportProgressSink progress = {});

} // namespace pellavo::desktop
