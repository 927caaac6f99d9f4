// The words every export and print feature shares: which slides, what page,
// what picture quality, how far an export has come, how a finished PDF is
// printed, and the title each exported slide carries (its PDF bookmark).
#pragma once

#include "model/base/future.h"

#include <QByteArray>
#include <QString>

namespace pellavo::model {
class Presentation;
}

namespace pellavo::core {

// Orders fixed; text forms "ExportLayout.notes" and so on.
enum class ExportRange { all, selected, interval };
enum class ExportPageSize { slide, a4, letter, custom };
enum class ExportOrientation { automatic, portrait, landscape }; // "auto" in its text form
enum class ExportLayout { slides, notes, handout };
enum class PdfImageQuality { screen, dpi150, dpi300, original };
enum class ImageExportSize { hd720, hd1080, uhd, custom };
enum class ImageExportScope { current, selected, all };
enum class SlideImageFormat { png, jpeg };
enum class ExportStage { preparing, writing, saving };
enum class PrintRoute { systemDialog, toFile, openPdf };
enum class PrintResult { sent, cancelled, opened, failed }; // opened: in the PDF reader, which prints it

[[nodiscard]] QString enumText(ExportRange v);
[[nodiscard]] QString enumText(ExportPageSize v);
[[nodiscard]] QString enumText(ExportOrientation v);
[[nodiscard]] QString enumText(ExportLayout v);
[[nodiscard]] QString enumText(PdfImageQuality v);
[[nodiscard]] QString enumText(ImageExportSize v);
[[nodiscard]] QString enumText(ImageExportScope v);
[[nodiscard]] QString enumText(SlideImageFormat v);
[[nodiscard]] QString enumText(ExportStage v);
[[nodiscard]] QString enumText(PrintRoute v);
[[nodiscard]] QString enumText(PrintResult v);

// What the PDF export dialog settles.
struct PdfExportOptions {
    ExportRange range = ExportRange::all;
    int from = 1; // slide numbers of an interval
    int to = 1;
    bool includeHidden = false;
    ExportPageSize pageSize = ExportPageSize::slide;
    double customWidthMm = 210;
    double customHeightMm = 297;
    ExportOrientation orientation = ExportOrientation::automatic;
    double marginMm = 10;
    PdfImageQuality quality = PdfImageQuality::dpi150;
    ExportLayout layout = ExportLayout::slides;
    int perPage = 6; // slides per handout page: 2, 3, 4, 6 or 9
    bool grayscale = false;
    bool frames = true; // around slides on notes and handout pages only

    bool operator==(const PdfExportOptions&) const = default;
};

// A PDF export: preparing (slides prepared, of all), then writing (pages
// written, of all). An image export: preparing (images staged, of all), then
// saving (0 of 1 before the commit, 1 of 1 after).
struct ExportProgress {
    ExportStage stage = ExportStage::preparing;
    int done = 0;
    int total = 0;

    bool operator==(const ExportProgress&) const = default;
};

// How the system prints a finished PDF.
class PrintPort {
public:
    virtual ~PrintPort() = default;
    [[nodiscard]] virtual PrintRoute route() const = 0;
    // Never fails: a failure answers failed.
    [[nodiscard]] virtual model::Future<PrintResult> print(const QByteArray& pdf, const QString& jobName,
                                                           double pageWidthPt, double pageHeightPt) = 0;
};

// The title of one slide for export: the first title or centred-title
// placeholder on it (nested ones included, in z-order) whose text, with every
// run of white space, line separators and field marks made one space and
// trimmed, is not empty, cut to 119 characters and "…" beyond 120 (never
// inside a surrogate pair); else "Slide " and its 1-based position (0 when the
// id is not in the slide order).
[[nodiscard]] QString exportSlideTitle(const model::Presentation& presentation, const QString& slideId);

} // namespace pellavo::core
