// A PDF file as a presentation: one slide per page, each page drawn into a PNG
// picture that fills its slide.
//
// The bytes are checked before the engine sees them (header, 1 GiB), the
// document is refused beyond 500 pages or without a usable page, and the pages
// are drawn one at a time off the interface thread while the interface thread
// polls the user's cancel every 50 ms and gives a page at most 20 s. A page
// given up keeps drawing in the engine: the document is closed only once that
// drawing has ended, so the engine never works on a closed document. Expected
// failures are problems in the result, never exceptions.
#pragma once

#include "core/l10n/pdf_import_texts.h"
#include "core/pdf_import/pdf_import_limits.h"
#include "model/base/future.h"
#include "model/document/document_root.h"
#include "model/document/presentation.h"

#include <QByteArray>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QObject;

namespace pellavo::core {

// Order fixed.
enum class PdfImportProblem { notPdf, tooLarge, password, unreadable, tooManyPages, noPages, tooMuchImageData, pageTooSlow };

[[nodiscard]] QString valueName(PdfImportProblem v);
[[nodiscard]] QString enumText(PdfImportProblem v); // "PdfImportProblem.noPages"

// The page source's refusal to open a document: password or unreadable.
class PdfPagesException : public std::exception {
public:
    explicit PdfPagesException(PdfImportProblem problem);
    [[nodiscard]] PdfImportProblem problem() const { return m_problem; }
    // "PdfPagesException(password)"
    [[nodiscard]] QString toString() const;
    [[nodiscard]] const char* what() const noexcept override { return m_what.c_str(); }

private:
    PdfImportProblem m_problem;
    std::string m_what;
};

// A page's size in points, as the engine reports it (possibly 0, infinite or NaN).
struct PdfPageSize {
    double width = 0;
    double height = 0;

    [[nodiscard]] bool usable() const;
    bool operator==(const PdfPageSize&) const = default;
};

// An open PDF document of a page source.
class PdfPagesDocument {
public:
    virtual ~PdfPagesDocument() = default;
    [[nodiscard]] virtual const std::vector<PdfPageSize>& pages() const = 0;
    // Starts drawing the whole page at width x height pixels over opaque white;
    // the future answers its PNG bytes, or none when the engine drew nothing.
    [[nodiscard]] virtual model::Future<std::optional<QByteArray>> renderPage(int index, int width, int height) = 0;
    // Lets the document go; never while a drawing runs. Idempotent.
    virtual void close() = 0;
    [[nodiscard]] virtual bool closed() const = 0;
};

// The engine: QtPdf, PDFium inside. Documents are read from the bytes in
// memory; pages are drawn on workers ("pellavo.pdf.page"), one engine call at a
// time process-wide (QtPdf's own lock).
class PdfiumPages {
public:
    // Throws PdfPagesException (password, unreadable).
    [[nodiscard]] static std::shared_ptr<PdfPagesDocument> open(const QByteArray& bytes);
};

struct PdfImportResult {
    std::optional<model::Presentation> presentation; // only when the import succeeded
    std::vector<std::pair<QString, QByteArray>> media; // media id to PNG bytes, in page order
    std::vector<int> blankPages;                       // 1-based, in page order
    std::optional<PdfImportProblem> problem;
    bool cancelled = false;
};

// What a PDF command reports.
struct PdfImportOutcome {
    int slides = 0;
    std::vector<int> blankPages;
    std::optional<PdfImportProblem> problem;
    bool cancelled = false;
    int64_t elapsedMicroseconds = 0;
    std::optional<QString> objectId;

    // {"slides", "emBranco", "motivo", "cancelado", "ms", "objeto"}, in that order.
    [[nodiscard]] QByteArray toJson() const;
};

// How long an import waits, for tests that cannot wait 20 s.
struct PdfImportTiming {
    int cancelPollMs = 50;
    int pageLimitMs = kPdfImportPageSeconds * 1000;
};

class PdfImport {
public:
    using Opener = std::function<std::shared_ptr<PdfPagesDocument>(const QByteArray&)>;
    using NewPresentation = std::function<model::Presentation(const model::SlideSize&)>;

    // tooLarge beyond 1 GiB, else notPdf without "%PDF-" at an offset of 0 to
    // 1024; none otherwise. Reads at most the first 1029 bytes.
    [[nodiscard]] static std::optional<PdfImportProblem> checkBytes(const QByteArray& bytes);
    // The open document, or why there is none (a refused document is closed).
    [[nodiscard]] static std::pair<std::shared_ptr<PdfPagesDocument>, std::optional<PdfImportProblem>>
    openPages(const QByteArray& bytes, const Opener& opener = PdfiumPages::open);

    // The slide for a first usable page of w x h points (960 x 540 without one),
    // in EMU, scaled into 914400..51206400 with the short side winning.
    [[nodiscard]] static model::SlideSize slideSizeFor(std::optional<PdfPageSize> firstUsable);
    // The picture of a page: 1920 pixels on its long side.
    [[nodiscard]] static std::pair<int, int> pixelSizeFor(const PdfPageSize& page);

    // The whole import, on the thread of `context`; progress(pages done, pages)
    // after each page. Fails only with what a model operation throws, after the
    // document was closed.
    [[nodiscard]] static model::Future<PdfImportResult>
    toPresentation(QObject* context, NewPresentation newPresentation, const QByteArray& bytes,
                   std::function<bool()> isCancelled, const QString& fileName,
                   std::function<void(int, int)> progress, PdfImportTexts texts,
                   const Opener& opener = PdfiumPages::open, PdfImportTiming timing = {});
};

} // namespace pellavo::core
