// What an export contains and where everything goes on its pages. The PDF job,
// the image job and the dialogs' preview all plan with these functions, so the
// preview shows exactly the pages that are written.
#pragma once

#include "core/export/export_options.h"
#include "model/geometry/box.h"
#include "model/geometry/vec2.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace pellavo::model {
class Presentation;
}

namespace pellavo::desktop {

using core::ExportLayout;
using core::ExportOrientation;
using core::ExportPageSize;
using core::ExportRange;
using core::ImageExportScope;
using core::ImageExportSize;
using core::PdfExportOptions;
using core::SlideImageFormat;

using ExportProgressSink = std::function<void(const core::ExportProgress&)>;

// The first options of Export PDF (the page is the slide) and of Print (A4).
[[nodiscard]] PdfExportOptions pdfExportDefaults();
[[nodiscard]] PdfExportOptions printDefaults();

struct ImageExportOptions {
    SlideImageFormat format = SlideImageFormat::png;
    ImageExportScope scope = ImageExportScope::current;
    bool includeHidden = false;
    ImageExportSize size = ImageExportSize::hd1080;
    int customWidth = 2560;
    int jpegQuality = 90;

    bool operator==(const ImageExportOptions&) const = default;
};

// "png" or "jpg".
[[nodiscard]] QString extensionOf(SlideImageFormat format);
// 1280, 1920, 3840; none for custom.
[[nodiscard]] std::optional<int> widthOf(ImageExportSize size);
// The pixel width an image export asks for: the size's or the custom one, 16..20000.
[[nodiscard]] int requestedWidth(const ImageExportOptions& options);

// One page, in points from its top-left corner.
struct ExportPagePlan {
    double width = 0;
    double height = 0;
    // (position in the job's slide list, where that slide is drawn)
    std::vector<std::pair<int, model::Box>> slides;
    std::optional<model::Box> notesBox;
    // Rule lines for handwriting (handouts of three).
    std::vector<std::pair<model::Vec2, model::Vec2>> lines;
    // The page's only slide on slide and notes pages.
    std::optional<int> slideIndex;
};

// What a finished export did.
struct ExportSummary {
    QStringList paths;
    int64_t bytes = 0;
    int pages = 0;
    int slides = 0;
    int64_t elapsedMs = 0;
    int imageRuns = 0;
    int missingImages = 0;
    std::set<QString> refusedFonts;
    int clippedNotes = 0;
    int flattenedGradients = 0;

    // The ten keys "paths", "bytes", "pages", "slides", "ms", "imageRuns",
    // "missingImages", "refusedFonts", "clippedNotes", "flattenedGradients", in
    // that order.
    [[nodiscard]] QByteArray toJson() const;
};

struct SlideChoice {
    std::optional<QString> current;
    int from = 1;
    int to = 1;
    bool includeHidden = false;
    std::set<QString> selected;
};

// The chosen slide ids in deck order. An interval counts hidden slides; `all`
// leaves them out unless asked; `selected` with nothing selected is the current
// slide.
[[nodiscard]] std::vector<QString> selectSlides(const model::Presentation& presentation, ExportRange range,
                                                const SlideChoice& choice);
[[nodiscard]] std::vector<QString> selectSlides(const model::Presentation& presentation,
                                                const PdfExportOptions& options,
                                                const std::optional<QString>& current,
                                                const std::set<QString>& selected);
[[nodiscard]] std::vector<QString> imageSlides(const ImageExportOptions& options,
                                               const model::Presentation& presentation,
                                               const std::optional<QString>& current,
                                               const std::set<QString>& selected);

// Points; none for the paper "slide".
[[nodiscard]] std::optional<std::pair<double, double>> paperSize(const PdfExportOptions& options);
[[nodiscard]] std::pair<double, double> orient(std::pair<double, double> size, ExportOrientation orientation,
                                               bool autoLandscape);
[[nodiscard]] model::Box contentBox(const PdfExportOptions& options, double width, double height);
// The largest box of aspect width:height inside `box`, centred (or at its left).
[[nodiscard]] model::Box fitBox(const model::Box& box, double width, double height, bool alignLeft = false);

[[nodiscard]] std::vector<ExportPagePlan> pagePlan(int count, const PdfExportOptions& options,
                                                   const model::Box& slideBox);
// The largest scale at which the slide at `position` is drawn on any page; 1
// when it is drawn nowhere.
[[nodiscard]] double pageScaleOf(const std::vector<ExportPagePlan>& plans, const model::Box& slideBox, int position);
[[nodiscard]] bool optionsValid(const PdfExportOptions& options, int slideCount);

// The destinations of an image export of `count` slides named `path`: the path
// itself for one slide of its own extension, else numbered "stem NN.ext".
[[nodiscard]] QStringList imageTargets(const QString& path, int count, SlideImageFormat format);
[[nodiscard]] QStringList acceptedExtensions(SlideImageFormat format);
// The targets other than `path` itself that exist already.
[[nodiscard]] QStringList existingTargets(const QString& path, int count, SlideImageFormat format);
// Pixels of one image `width` wide for a page box, at most 32,000,000 of them.
[[nodiscard]] std::pair<int, int> pixelSize(const model::Box& pageBox, int width);

} // namespace pellavo::desktop
