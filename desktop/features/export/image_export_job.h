// One PNG or JPEG file per chosen slide beside the name the user chose. The
// slides are drawn and encoded on the export pool, several at once, each with
// its pictures read and decoded there at the size it needs; the files are
// staged beside their destinations in slide order, and all move into place
// only after the last slide, so a failed or cancelled export leaves no partial
// set and replaces nothing. The context's thread only hands files on.
#pragma once

#include "desktop/features/export/export_plan.h"
#include "desktop/features/export/pdf_export_job.h"
#include "model/base/future.h"
#include "model/document/presentation.h"
#include "render/build/slide_fields.h"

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
class SlideImagePool;
class SlidePainter;
} // namespace pellavo::render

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
    // The threads that draw; a pool of the run's own when none.
    std::shared_ptr<render::SlideImagePool> pool = {};
    // The texts of the slides' fields.
    render::FieldValues fieldValues = {};
    // The export driver's own: the files under these names, each written as it
    // comes (by `write`, which throws on failure) instead of being staged.
    std::optional<QStringList> targets = {};
    std::function<void(const QString& path, const QByteArray& bytes)> write = {};
    // The export driver's: this many pixels wide as asked, the height from the
    // slide's aspect, neither clamped nor capped.
    std::optional<int> exactWidth = {};
    // Tests' own: on the drawing thread, as each slide's file is ready, given the
    // call that tells the run so; it must make that call once. None tells at once.
    std::function<void(const std::function<void()>& tell)> telling = {};
};

// Fails with ExportException: nothingToExport, wouldReplace (targets exist
// without the user's agreement), cancelled (before and after each slide and
// when staging), or the file error of staging and committing. Whatever is
// staged and not committed is deleted before the answer comes.
[[nodiscard]] model::Future<ExportSummary> runImageJob(QObject* context, ImageExportRequest request,
                                                        std::shared_ptr<const formats::CancelToken> cancel,
                                                        ExportProgressSink progress = {});

} // namespace pellavo::desktop
