// The PDF dialog (Export PDF, and Print in its print mode) and the image dialog:
// a form on the left, the live preview of the pages on the right. They answer
// the chosen options or nothing; the export commands run the job.
#pragma once

#include "desktop/features/export/export_commands.h"
#include "desktop/features/export/export_plan.h"
#include "model/base/future.h"

#include <QWidget>

#include <memory>
#include <optional>

class QLabel;

namespace pellavo::ux {
class UxCheckbox;
class UxDialog;
class UxDropdown;
class UxFormRow;
class UxNumberField;
template <class T>
class UxSegmentedControl;
} // namespace pellavo::ux

namespace pellavo::desktop {

// A forward declaration is enough for the shared_ptr members below, because shared_ptr takes its
// deleter when the object is created; a unique_ptr would need the full type wherever the form is
// destroyed.
class ExportPreviewModel;
class ExportPreviewPane;

// Edits its own copy of the options in m_o, so the caller's options stay as they were. options()
// hands out a reference to that member, which has to be copied if it is to outlive the form.
class PdfExportForm : public QWidget {
    Q_OBJECT
public:
    PdfExportForm(PdfExportOptions options, ExportSource source, PdfDialogMode mode,
                  std::optional<core::PrintRoute> route, QWidget* parent = nullptr);

    [[nodiscard]] const PdfExportOptions& options() const { return m_o; }
    void setOptions(const PdfExportOptions& options);
    [[nodiscard]] bool valid() const;
    [[nodiscard]] int pageCount() const;
    [[nodiscard]] QString primaryLabel() const;
    // Both tests are needed: options can pass optionsValid and still select no slide, for example
    // range all with every slide hidden and includeHidden off.
    [[nodiscard]] bool primaryEnabled() const { return valid() && pageCount() >= 1; }
    [[nodiscard]] ExportPreviewPane* preview() const { return m_preview; }
    [[nodiscard]] QLabel* problemLine() const { return m_problem; }
    [[nodiscard]] ux::UxFormRow* orientationRow() const { return m_orientationRow; }
    [[nodiscard]] ux::UxFormRow* marginsRow() const { return m_marginsRow; }
    [[nodiscard]] QWidget* framesBox() const;
    [[nodiscard]] QWidget* colorRow() const;
    [[nodiscard]] QLabel* readerNote() const { return m_readerNote; }
    // The primary button updates with the form once the dialog is known.
    void bindDialog(ux::UxDialog* dialog, std::function<void()> confirm);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build();
    void sync();
    void change(const std::function<void(PdfExportOptions&)>& edit);

    PdfExportOptions m_o;
    ExportSource m_source;
    PdfDialogMode m_mode;
    std::optional<core::PrintRoute> m_route;
    std::shared_ptr<ExportPreviewModel> m_model;
    // Optional, so that nothing recorded yet differs from a record that equals the default
    // options.
    std::optional<PdfExportOptions> m_modelFor;
    // Starts null, as the constructor takes no dialog; test it before use in code that can run
    // ahead of bindDialog.
    ux::UxDialog* m_dialog = nullptr;
    std::function<void()> m_confirm;

    // These raw pointers do not delete what they point to; a Qt widget is deleted by its parent
    // widget.
    ux::UxDropdown* m_range = nullptr;
    QWidget* m_interval = nullptr;
    ux::UxNumberField* m_from = nullptr;
    ux::UxNumberField* m_to = nullptr;
    ux::UxCheckbox* m_hidden = nullptr;
    ux::UxDropdown* m_layout = nullptr;
    ux::UxFormRow* m_perPageRow = nullptr;
    ux::UxDropdown* m_perPage = nullptr;
    ux::UxDropdown* m_paper = nullptr;
    QWidget* m_custom = nullptr;
    ux::UxNumberField* m_customWidth = nullptr;
    ux::UxNumberField* m_customHeight = nullptr;
    ux::UxFormRow* m_orientationRow = nullptr;
    ux::UxDropdown* m_orientation = nullptr;
    ux::UxFormRow* m_marginsRow = nullptr;
    ux::UxNumberField* m_margins = nullptr;
    ux::UxDropdown* m_quality = nullptr;
    ux::UxFormRow* m_colorRow = nullptr;
    ux::UxSegmentedControl<bool>* m_color = nullptr;
    ux::UxCheckbox* m_frames = nullptr;
    QLabel* m_problem = nullptr;
    QLabel* m_readerNote = nullptr;
    ExportPreviewPane* m_preview = nullptr;
};

// Follows the same pattern as PdfExportForm but has no valid(): requestedWidth clamps an
// out-of-range width instead of refusing it, so the slide count alone decides whether the primary
// button is enabled.
class ImageExportForm : public QWidget {
    Q_OBJECT
public:
    ImageExportForm(ImageExportOptions options, ExportSource source, QWidget* parent = nullptr);

    [[nodiscard]] const ImageExportOptions& options() const { return m_o; }
    void setOptions(const ImageExportOptions& options);
    [[nodiscard]] int slideCount() const;
    [[nodiscard]] QString primaryLabel() const;
    [[nodiscard]] bool primaryEnabled() const { return slideCount() >= 1; }
    [[nodiscard]] QLabel* sizeLine() const { return m_sizeLine; }
    [[nodiscard]] ux::UxNumberField* widthField() const { return m_width; }
    [[nodiscard]] ExportPreviewPane* preview() const { return m_preview; }
    // The stored callback starts empty, and calling an empty std::function throws
    // std::bad_function_call, so nothing may confirm before this has run.
    void bindDialog(ux::UxDialog* dialog, std::function<void()> confirm);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build();
    void sync();
    void change(const std::function<void(ImageExportOptions&)>& edit);
    [[nodiscard]] double aspect() const;

    ImageExportOptions m_o;
    ExportSource m_source;
    std::vector<QString> m_slides;
    std::shared_ptr<ExportPreviewModel> m_model;
    // Optional rather than an empty string, so that nothing recorded yet is a state of its own.
    std::optional<QString> m_modelFirst;
    ux::UxDialog* m_dialog = nullptr;
    std::function<void()> m_confirm;

    ux::UxSegmentedControl<int>* m_format = nullptr;
    ux::UxDropdown* m_scope = nullptr;
    ux::UxCheckbox* m_hidden = nullptr;
    ux::UxDropdown* m_size = nullptr;
    ux::UxFormRow* m_widthRow = nullptr;
    ux::UxNumberField* m_width = nullptr;
    ux::UxFormRow* m_qualityRow = nullptr;
    ux::UxNumberField* m_quality = nullptr;
    QLabel* m_sizeLine = nullptr;
    ExportPreviewPane* m_preview = nullptr;
};

// The answer comes through the future, and an empty optional means that no options were chosen,
// which differs from choosing the defaults. Leaving out the last two arguments gives a PDF export
// without a print route.
[[nodiscard]] model::Future<std::optional<PdfExportOptions>>
showPdfExportDialog(QWidget* context, const PdfExportOptions& options, const ExportSource& source,
                    PdfDialogMode mode = PdfDialogMode::exportPdf, std::optional<core::PrintRoute> route = {});
// Answers the same way as the PDF dialog; an empty optional must not be replaced by default
// options, or a cancelled dialog would export.
[[nodiscard]] model::Future<std::optional<ImageExportOptions>>
showImageExportDialog(QWidget* context, const ImageExportOptions& options, const ExportSource& source);

} // namespace pellavo::desktop
