// The live preview of the export dialogs: the pages the job will write, planned
// with the job's own page plan and drawn from the same slide draw lists and page
// drawings (rule lines, notes).
#pragma once

#include "desktop/features/export/export_plan.h"
#include "model/document/presentation.h"
#include "render/backends/draw_list_painter.h"
#include "render/canvas/heavy_path_jobs.h"
#include "render/drawlist/draw_list.h"

#include <QWidget>

#include <map>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QObject;

namespace pellavo::core {
class DecodedPictures;
}

namespace pellavo::render {
class SlidePainter;
}

namespace pellavo::ux {
class UxIconButton;
}

namespace pellavo::desktop {

class ExportPreviewModel {
public:
    // Pictures come from `pictures`, read as each slide is first drawn.
    ExportPreviewModel(model::Presentation presentation, std::shared_ptr<render::SlidePainter> renderer,
                       std::vector<QString> slideIds, PdfExportOptions options,
                       std::shared_ptr<core::DecodedPictures> pictures = {});
    ~ExportPreviewModel();

    [[nodiscard]] const std::vector<ExportPagePlan>& pages() const { return m_pages; }
    [[nodiscard]] const PdfExportOptions& options() const { return m_options; }
    [[nodiscard]] const std::vector<QString>& slideIds() const { return m_slideIds; }
    // Drawn once per position and kept.
    [[nodiscard]] std::shared_ptr<const render::DrawList> drawListOf(int position);
    // The rule lines and notes of a page, as the job builds them.
    [[nodiscard]] std::vector<render::DrawOpRef> pageOpsOf(int page);
    // The pictures as far as they are read and decoded; `arrived` is called
    // whenever more can be drawn. None without pictures.
    [[nodiscard]] render::PictureResolver pictures(std::function<void()> arrived) const;
    // Called when a slide's picture bytes are in.
    std::function<void()> onPicturesRead;

private:
    model::Presentation m_presentation;
    std::shared_ptr<render::SlidePainter> m_renderer;
    std::vector<QString> m_slideIds;
    PdfExportOptions m_options;
    std::vector<ExportPagePlan> m_pages;
    std::map<int, std::shared_ptr<const render::DrawList>> m_lists;
    std::shared_ptr<core::DecodedPictures> m_pictures;
    std::unique_ptr<QObject> m_context;
};

// One page of the model, fitted with its shadow. The heavy paths its latest paint
// asked for are kept for it while it lives, so that a page of any number of them
// comes to be painted whole as their rasters arrive.
class ExportPagePreview : public QWidget {
    Q_OBJECT
public:
    explicit ExportPagePreview(QWidget* parent = nullptr);
    void show(std::shared_ptr<ExportPreviewModel> model, int page, const QString& label);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::shared_ptr<ExportPreviewModel> m_model;
    int m_page = 0;
    QString m_empty;
    render::HeavyPathHold m_heavyPaths;
};

// The preview with its page row: previous, "Page n of m", next.
class ExportPreviewPane : public QWidget {
    Q_OBJECT
public:
    explicit ExportPreviewPane(QWidget* parent = nullptr);
    // A new model shows its first page.
    void setModel(std::shared_ptr<ExportPreviewModel> model);
    // The number of pages the export writes when the model previews fewer of them
    // (the image dialog previews its first image only); none counts the model's.
    void setPageCount(std::optional<int> count);
    [[nodiscard]] int index() const { return m_index; }
    [[nodiscard]] const std::shared_ptr<ExportPreviewModel>& model() const { return m_model; }
    void step(int by);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void sync();

    std::shared_ptr<ExportPreviewModel> m_model;
    int m_index = 0;
    std::optional<int> m_pageCount;
    ExportPagePreview* m_page = nullptr;
    ux::UxIconButton* m_previous = nullptr;
    ux::UxIconButton* m_next = nullptr;
    QLabel* m_count = nullptr;
};

} // namespace pellavo::desktop
