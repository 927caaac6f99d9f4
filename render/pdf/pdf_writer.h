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
#include "render/pdf/pdf_font.h"
#include "render/pdf/pdf_prepared.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <future>
#include <stdexcept>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <variant>
#include <vector>

class QIODevice;

namespace pellavo::model {
class WorkerPool;
}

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
    PdfPrepared prepared{};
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

// What a write puts in the file besides the pages.
struct PdfWriteSettings {
    QString title{};
    QString author{};
    bool grayscale = false;
    int jpegQuality = 88; // 1 to 100
    // Called by the writer, on its own thread, as it begins each page (the first
    // is 1): what lets a test hold the writer at a page of its choosing.
    std::function<void(int page)> beforePage{};
    // Asked by the writer, on its own thread, every few thousand path segments
    // and before a page's or a slide's stream is packed: once it answers true the
    // writer throws PdfWriteStopped, so that a cancelled export does not finish a
    // page that holds a drawing of a million segments.
    std::function<bool()> stopped{};
};

// Thrown by a writer whose settings' `stopped` answered true.
class PdfWriteStopped : public std::runtime_error {
public:
    PdfWriteStopped() : std::runtime_error("escrita PDF interrompida") {}
};

// Writes a PDF page by page. A page goes out as soon as it is written; a slide's form
// on the slide's first placement, with the pictures it is the first to use (each
// picture once: later pages refer to it). Picture pixels, a slide's drawing and its
// plans are let go once written, so memory stays that of the page at hand; only the
// fonts last to the end, where their subsets are cut.
// The glyphs plans write as text, by family.
using PdfPlannedText = std::map<QString, std::set<uint32_t>>;
void addPlannedText(const PdfPrepared& prepared, PdfPlannedText& text);

// Font subsets cut before the last page is written, by family.
using PdfFontCuts = std::map<QString, std::shared_future<PdfTrueTypeFont::Cut>>;
// Starts cutting, beside the writer, the subset of each face in `fonts` (family to
// file) for the glyphs `text` plans in it: once every page is planned, the
// subsets a writer will need, made while it writes the pages.
[[nodiscard]] PdfFontCuts cutFontsBeside(const std::map<QString, QByteArray>& fonts, const PdfPlannedText& text);

class PdfStreamWriter {
public:
    // slideIds: every slide of the document in order (pages place slides by index,
    // links go to slides by id). Without `out` the file is kept in memory.
    PdfStreamWriter(const PdfWriteSettings& settings, std::vector<QString> slideIds, PdfWriteReport& report,
                    QIODevice* out = nullptr);
    ~PdfStreamWriter();
    PdfStreamWriter(const PdfStreamWriter&) = delete;
    PdfStreamWriter& operator=(const PdfStreamWriter&) = delete;

    // A family's font file; the first one given stays.
    void addFont(const QString& family, const QByteArray& bytes);
    // A picture's plan for the pages written from now on; a plan for a key already
    // written makes a new picture that later uses show.
    void addImage(const QString& key, PdfImagePlan plan);
    // The slide at an index of slideIds, before the first page that places it.
    // Throws std::out_of_range for an index outside them.
    void addSlide(int index, PdfSlide slide);
    // Throws std::out_of_range for a slide index outside the document and
    // std::invalid_argument for a slide placed without a drawing; a picture without
    // a plan is a grey box, counted.
    void writePage(const PdfPageSpec& spec);
    // Subsets cut ahead (cutFontsBeside) for finish, which takes each one whose
    // glyphs are exactly those the font wrote and cuts any other itself, so the
    // file is the same whatever they foresaw.
    void takeFontCuts(PdfFontCuts cuts);
    // Cuts the font subsets and writes the rest of the file; answers the whole file
    // when it was kept in memory.
    QByteArray finish();
    // After finish: the fonts whose subsets cut ahead were taken.
    [[nodiscard]] int fontsCutAhead() const;

private:
    class State;
    std::unique_ptr<State> m_state;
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

// The threads beside the writer, for work that needs no document (pictures encoded,
// font subsets cut); the plans and shadows made ahead take those idle.
[[nodiscard]] model::WorkerPool& pdfEncoders();

// The whole file. onProgress(done, total) is called after each page. Throws on a
// slide index outside the job; a picture the job lacks is a grey box, counted.
[[nodiscard]] QByteArray writePdf(const PdfJob& job, const std::function<void(int, int)>& onProgress,
                                  PdfWriteReport& report);

} // namespace pellavo::render
