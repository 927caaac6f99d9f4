// The page of a PDF to insert as a picture, chosen in a dialog with a preview of
// it; and the drawing of one page to a PNG at a given long side, which both the
// preview (480 pixels) and the inserted picture (1920) use.
#pragma once

#include "core/pdf_import/pdf_import.h"
#include "model/base/future.h"

#include <QImage>
#include <QWidget>

#include <memory>
#include <optional>
#include <utility>

class QLabel;

namespace pellavo::ux {
class UxNumberField;
}

namespace pellavo::desktop {

struct PdfPagePreview {
    QByteArray bytes; // PNG
    int width = 0;
    int height = 0;
};

// Pixels of a page of w x h points with `longSide` on its long side; never 0.
[[nodiscard]] std::pair<int, int> previewPixelSize(const core::PdfPageSize& page, int longSide = 1920);
[[nodiscard]] bool isDrawablePageSize(const core::PdfPageSize& page);
// None for an index out of range, a size that cannot be drawn, or no picture.
[[nodiscard]] model::Future<std::optional<PdfPagePreview>> renderPagePreview(core::PdfPagesDocument& document, int index,
                                                                             int longSide = 1920);

// The picker and the preview. The document is borrowed: the caller closes it.
class PdfPageChooser : public QWidget {
    Q_OBJECT
public:
    PdfPageChooser(std::shared_ptr<core::PdfPagesDocument> document, QWidget* parent = nullptr);
    ~PdfPageChooser() override;

    [[nodiscard]] int pageIndex() const { return m_pageIndex; }
    [[nodiscard]] bool loading() const { return m_loading; }
    [[nodiscard]] bool failed() const { return m_failed; }
    [[nodiscard]] const QImage& image() const { return m_image; }
    // The number field's report: rounded, clamped to the pages; a new page loads.
    void set(double value);
    // Told after every change of loading or failed.
    std::function<void()> onChanged;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void loadPreview();

    std::shared_ptr<core::PdfPagesDocument> m_document;
    int m_pageIndex = 0;
    QImage m_image;
    bool m_loading = true;
    bool m_failed = false;
    int m_request = 0;
    ux::UxNumberField* m_field = nullptr;
    QWidget* m_box = nullptr;
};

// The chosen zero-based page, or none.
[[nodiscard]] model::Future<std::optional<int>> showPdfPageDialog(QWidget* context,
                                                                  std::shared_ptr<core::PdfPagesDocument> document,
                                                                  const QString& fileName);

} // namespace pellavo::desktop
