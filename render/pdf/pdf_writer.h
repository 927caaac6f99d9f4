// A deck's PDF: each slide drawn once into a form object, pages that place slides
// in boxes or carry drawing of their own, the document information, a flat
// outline, a named destination per slide and link annotations.
//
// Everything that needs a text engine, a picture decoder or a canvas was settled by
// the prepass: the writer only reads the job, so it runs on a worker thread.
#pragma once

#include "model/entity/link_action.h"
#include "model/geometry/box.h"
#include "render/drawlist/draw_list.h"
#include "render/pdf/pdf_prepared.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace pellavo::render {

// What one write did, counted as the drawing goes.
struct PdfWriteReport {
    int pages = 0;
    int textRuns = 0;
    int imageRuns = 0;
    int missingImages = 0;
    int shadows = 0;
    int flattenedGradientAlpha = 0;

    bool operator==(const PdfWriteReport&) const = default;
    // The six counters as a JSON object, keys in this order.
    [[nodiscard]] QByteArray toJson() const;
};

// One slide of the job: drawn once into a form, placed wherever pages ask.
struct PdfSlide {
    std::shared_ptr<const DrawList> drawList;
    PdfPrepared prepared; // of the draw list's ops
    QString title;
    QString id;
};

struct PdfPlacedSlide {
    int slideIndex = 0;
    model::Box box;                         // on the page, y down
    std::optional<uint32_t> frameColor{};   // ARGB of a thin frame around the slide
};

// Drawing of the page itself (notes, rule lines), in page points, y down.
struct PdfPageDrawing {
    std::vector<DrawOpRef> ops;
    PdfPrepared prepared;
};

using PdfPagePart = std::variant<PdfPlacedSlide, PdfPageDrawing>;

struct PdfPageSpec {
    double width = 0;
    double height = 0;
    std::vector<PdfPagePart> parts;
    std::optional<QString> outlineTitle{};
};

struct PdfJob {
    std::vector<PdfSlide> slides;
    std::vector<PdfPageSpec> pages;
    std::map<QString, QByteArray> fonts;      // engine family name to its font file
    std::map<QString, PdfImagePlan> images;   // imageKey to its plan
    QString title;
    QString author;
    bool grayscale = false;
    int jpegQuality = 88; // 1 to 100
};

// "slide-" and the slide's id.
[[nodiscard]] QString slideDestination(const QString& slideId);

// Where a link goes in the PDF: a URI or a named destination.
struct PdfLinkTarget {
    enum class Kind : uint8_t { uri, destination } kind;
    QString value;
    bool operator==(const PdfLinkTarget&) const = default;
};

// The target of a link in slide slideIndex of slideIds; none for addresses that
// do not parse or whose scheme is not http, https or mailto, for slides not in
// the job, for relative targets off either end and for preserved actions.
[[nodiscard]] std::optional<PdfLinkTarget> pdfLinkTarget(const model::LinkAction& action, int slideIndex,
                                                         const std::vector<QString>& slideIds);

// The whole file. onProgress(done, total) is called after each page. Throws on a
// slide index outside the job; a picture the job lacks is a grey box, counted.
[[nodiscard]] QByteArray writePdf(const PdfJob& job, const std::function<void(int, int)>& onProgress,
                                  PdfWriteReport& report);

} // namespace pellavo::render
