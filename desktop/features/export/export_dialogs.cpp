/*
 * Builds the two forms behind the export and print dialogs, and shows each in a dialog that
 * answers with the chosen options or with nothing. Each form keeps one options value: the
 * controls' callbacks edit it through change, and sync then writes that value back to the
 * controls, the preview and the dialog's primary button. Helpers shared by both forms make the
 * controls, lay out the two columns and rebind the button. A form is built before its dialog
 * exists, so showForm first hands it the confirm action, and the form looks for the dialog above
 * it when it is shown.
 */
#include "desktop/features/export/export_dialogs.h"

#include "desktop/features/export/export_preview.h"
#include "desktop/l10n/generated/app_localizations.h"
#include "desktop/shared/app_texts.h"
#include "desktop/shared/keep_focus_after_menu.h"
#include "model/document/presentation.h"
#include "render/slide/slide_renderer.h"
#include "ux_kit/dialogs/ux_dialog.h"
#include "ux_kit/fields/ux_dropdown.h"
#include "ux_kit/forms/ux_checkbox.h"
#include "ux_kit/forms/ux_form_row.h"
#include "ux_kit/l10n/generated/desktop_ox_localizations.h"
#include "ux_kit/values/ux_number_field.h"
#include "ux_kit/values/ux_segmented_control.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace pellavo::desktop {

namespace dialogs_detail {

// No error colour in the kit's palette: the one red of the program's messages.
constexpr uint32_t kErrorArgb = 0xFFC62828;

// The list starts without a chosen value; the forms set it in sync through chooseIn or new props.
// Each item carries an int, an enumerator cast to int or a plain number, and the callback gets
// that int back. An empty key leaves the object name unset.
ux::UxDropdown* dropdown(QWidget* parent, const QString& key, const QString& label,
                         std::vector<std::pair<int, QString>> items, std::function<void(int)> onChanged)
{
    ux::UxDropdown::Props props;
    for (auto& item : items)
        props.items.push_back(ux::UxDropdownItem{QVariant(item.first), item.second});
    // An invalid variant would turn into 0 in toInt and be taken for a real choice, so it is
    // dropped here.
    props.onChanged = [onChanged = std::move(onChanged)](const QVariant& v) {
        if (v.isValid())
            onChanged(v.toInt());
    };
    props.semanticLabel = label;
    auto* d = new ux::UxDropdown(std::move(props), parent);
    if (!key.isEmpty())
        d->setObjectName(key);
    return d;
}

// Works on a copy of the present props, so the items, the label and the callback stay as they were
// when the value changes.
void chooseIn(ux::UxDropdown* d, int value)
{
    auto props = d->dropdownProps();
    props.value = QVariant(value);
    d->setDropdownProps(std::move(props));
}

void showValue(ux::UxNumberField* field, double value)
{
    auto props = field->props();
    props.value = value;
    field->setProps(std::move(props));
}

// No value is given here, so sync has to run before the field shows the form's options. min and
// max are the first limits; the PDF form narrows those of its range fields later.
ux::UxNumberField* numberField(QWidget* parent, const QString& label, std::optional<QString> unit, double min,
                               double max, std::function<void(double)> onChanged)
{
    return new ux::UxNumberField(
        {.onChanged = std::move(onChanged), .label = label, .unit = std::move(unit), .min = min, .max = max},
        parent);
}

// Returns the row so that sync can hide the label together with its control.
ux::UxFormRow* row(QWidget* parent, QVBoxLayout* column, const QString& label, QWidget* control)
{
    auto* r = new ux::UxFormRow({.label = label}, control, parent);
    column->addWidget(r);
    return r;
}

// Both fields move into one widget, which lets sync hide them with a single call. Equal stretch
// gives each half of the width.
QWidget* pair(QWidget* parent, QWidget* first, QWidget* second)
{
    auto* w = new QWidget(parent);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    first->setParent(w);
    second->setParent(w);
    h->addWidget(first, 1);
    h->addWidget(second, 1);
    return w;
}

// The form in a 380 wide scrolling column, the preview 16 to its right.
QWidget* body(QWidget* form, QWidget* preview, int height, QWidget* owner)
{
    auto* scroll = new QScrollArea(owner);
    // The form follows the column's width, so its rows fill the column.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Tab goes from one option to the next; the column scrolls to each itself.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setFixedWidth(380);
    scroll->setWidget(form);
    // The dialog's own surface shows through.
    scroll->viewport()->setAutoFillBackground(false);
    // QScrollArea::setWidget turns this property on for the widget it takes, so it has to be
    // cleared after that call.
    form->setAutoFillBackground(false);
    auto* h = new QHBoxLayout(owner);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(16);
    h->addWidget(scroll);
    h->addWidget(preview, 1);
    // Options show and hide rows as they change. With a fixed height the form's column scrolls
    // instead of the dialog changing its size.
    owner->setFixedHeight(height);
    return owner;
}

// Takes the last button for the primary one and wants at least two, which matches the Cancel and
// primary pair that showForm passes. A null dialog is normal while the form is not shown yet; the
// call then does nothing. When not enabled, the button gets an empty handler.
void bindPrimary(ux::UxDialog* dialog, const QString& label, bool enabled, const std::function<void()>& confirm)
{
    if (!dialog || dialog->actionButtons().size() < 2)
        return;
    ux::UxButton* primary = dialog->actionButtons().back();
    auto props = primary->buttonProps();
    props.label = label;
    props.onPressed = enabled ? confirm : std::function<void()>();
    primary->setButtonProps(std::move(props));
}

// Starts at the widget itself and climbs its parents; null when no dialog is among them, as before
// the form has been placed in one.
ux::UxDialog* dialogAbove(QWidget* widget)
{
    for (QWidget* w = widget; w; w = w->parentWidget())
        if (auto* dialog = qobject_cast<ux::UxDialog*>(w))
            return dialog;
    return nullptr;
}

} // namespace dialogs_detail
using namespace dialogs_detail;

// build has to come before sync, which writes into the controls that build makes. The form holds
// its own copies of the options, so the caller's stay unchanged until the dialog answers.
PdfExportForm::PdfExportForm(PdfExportOptions options, ExportSource source, PdfDialogMode mode,
                             std::optional<core::PrintRoute> route, QWidget* parent)
    : QWidget(parent), m_o(options), m_source(std::move(source)), m_mode(mode), m_route(route)
{
    setObjectName(QStringLiteral("export-pdf-form"));
    build();
    sync();
}

QWidget* PdfExportForm::framesBox() const
{
    return m_frames;
}

QWidget* PdfExportForm::colorRow() const
{
    return m_colorRow;
}

void PdfExportForm::build()
{
    const auto t = appTextsOf(parentWidget());
    // Made without a parent; body later gives it to the scroll area, which then owns it and the
    // controls in it.
    auto* form = new QWidget;
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    using R = ExportRange;
    m_range = dropdown(form, QStringLiteral("export-range"), t->slidesLabel(),
                       {{int(R::all), t->allSlides()}, {int(R::selected), t->selectedSlides()},
                        {int(R::interval), t->pdfRangeInterval()}},
                       [this](int v) {
                           change([v](PdfExportOptions& o) {
                               // Picking the interval with from 5 and to 3 sets to to 0 here,
                               // which change then replaces with the slide count: in a document of
                               // 12 slides the interval becomes 5 to 12.
                               o.range = ExportRange(v);
                               if (o.range == ExportRange::interval && o.to < o.from)
                                   o.to = 0; // settled against the slide count below
                           });
                       });
    row(form, column, t->slidesLabel(), m_range);
    // The upper limit is provisional, as sync sets it to the slide count. The field gives a
    // double, which is rounded to a whole slide number.
    m_from = numberField(form, t->exportRangeFrom(), std::nullopt, 1, 1e6, [this](double v) {
        change([v](PdfExportOptions& o) { o.from = int(std::round(v)); });
    });
    m_to = numberField(form, t->exportRangeTo(), std::nullopt, 1, 1e6, [this](double v) {
        change([v](PdfExportOptions& o) { o.to = int(std::round(v)); });
    });
    m_from->setObjectName(QStringLiteral("export-range-from"));
    m_to->setObjectName(QStringLiteral("export-range-to"));
    m_interval = pair(form, m_from, m_to);
    column->addWidget(m_interval);
    m_hidden = new ux::UxCheckbox(
        {.onChanged = [this](bool v) { change([v](PdfExportOptions& o) { o.includeHidden = v; }); },
         .label = t->includeHiddenSlides()},
        form);
    m_hidden->setObjectName(QStringLiteral("export-include-hidden"));
    column->addWidget(m_hidden);
    using L = ExportLayout;
    m_layout = dropdown(form, QStringLiteral("export-layout"), t->onEachPage(),
                        {{int(L::slides), t->pdfLayoutSlides()}, {int(L::notes), t->pdfLayoutNotes()},
                         {int(L::handout), t->pdfLayoutHandout()}},
                        [this](int v) { change([v](PdfExportOptions& o) { o.layout = ExportLayout(v); }); });
    column->addSpacing(8);
    row(form, column, t->onEachPage(), m_layout);
    // The item values are the slide counts themselves, so the callback stores them without a cast
    // to an enum.
    m_perPage = dropdown(form, QStringLiteral("export-per-page"), t->slidesPerPage(),
                         {{2, "2"}, {3, "3"}, {4, "4"}, {6, "6"}, {9, "9"}},
                         [this](int v) { change([v](PdfExportOptions& o) { o.perPage = v; }); });
    m_perPageRow = row(form, column, t->slidesPerPage(), m_perPage);
    using P = ExportPageSize;
    m_paper = dropdown(form, QStringLiteral("export-page"), t->pageLabel(),
                       {{int(P::slide), t->pdfPageSizeSlide()}, {int(P::a4), t->pdfPageSizeA4()},
                        {int(P::letter), t->pdfPageSizeLetter()}, {int(P::custom), t->pdfPageSizeCustom()}},
                       [this](int v) { change([v](PdfExportOptions& o) { o.pageSize = ExportPageSize(v); }); });
    row(form, column, t->pageLabel(), m_paper);
    m_customWidth = numberField(form, t->widthLabel(), QStringLiteral("mm"), 20, 2000, [this](double v) {
        change([v](PdfExportOptions& o) { o.customWidthMm = v; });
    });
    m_customHeight = numberField(form, t->pdfCustomPageHeight(), QStringLiteral("mm"), 20, 2000, [this](double v) {
        change([v](PdfExportOptions& o) { o.customHeightMm = v; });
    });
    m_customWidth->setObjectName(QStringLiteral("export-custom-width"));
    m_customHeight->setObjectName(QStringLiteral("export-custom-height"));
    m_custom = pair(form, m_customWidth, m_customHeight);
    column->addWidget(m_custom);
    using O = ExportOrientation;
    m_orientation = dropdown(form, QStringLiteral("export-orientation"), t->orientation(),
                             {{int(O::automatic), t->pdfOrientationAuto()}, {int(O::portrait), t->pdfOrientationPortrait()},
                              {int(O::landscape), t->pdfOrientationLandscape()}},
                             [this](int v) { change([v](PdfExportOptions& o) { o.orientation = ExportOrientation(v); }); });
    m_orientationRow = row(form, column, t->orientation(), m_orientation);
    // The field has no label of its own because the row around it shows one.
    m_margins = numberField(form, QString(), QStringLiteral("mm"), 0, 80,
                            [this](double v) { change([v](PdfExportOptions& o) { o.marginMm = v; }); });
    m_margins->setObjectName(QStringLiteral("export-margins"));
    m_marginsRow = row(form, column, t->exportMargins(), m_margins);
    using Q = core::PdfImageQuality;
    m_quality = dropdown(form, QStringLiteral("export-quality"), t->exportImages(),
                         {{int(Q::screen), t->pdfImageQualityScreen()}, {int(Q::dpi150), t->pdfImageQuality150()},
                          {int(Q::dpi300), t->pdfImageQuality300()}, {int(Q::original), t->pdfImageQualityOriginal()}},
                         [this](int v) { change([v](PdfExportOptions& o) { o.quality = core::PdfImageQuality(v); }); });
    row(form, column, t->exportImages(), m_quality);
    m_color = new ux::UxSegmentedControl<bool>(
        {.segments = {{false, t->printColor()}, {true, t->printGrayscale()}},
         .selected = {m_o.grayscale},
         .onChanged =
             [this](std::set<bool> chosen) {
                 // The control reports a set. Reading the first element of an empty one would be
                 // undefined, so an empty choice leaves the option as it is.
                 if (!chosen.empty())
                     change([v = *chosen.begin()](PdfExportOptions& o) { o.grayscale = v; });
             },
         .label = t->colorOutput()},
        form);
    m_colorRow = row(form, column, t->colorOutput(), m_color);
    m_frames = new ux::UxCheckbox(
        {.onChanged = [this](bool v) { change([v](PdfExportOptions& o) { o.frames = v; }); },
         .label = t->pdfExportFrameSlides()},
        form);
    m_frames->setObjectName(QStringLiteral("export-frames"));
    column->addWidget(m_frames);
    m_problem = new QLabel(form);
    m_problem->setObjectName(QStringLiteral("export-problem"));
    m_problem->setWordWrap(true);
    QPalette red = m_problem->palette();
    // A QLabel draws its text in the WindowText role, so this colours the message and leaves the
    // other roles alone.
    red.setColor(QPalette::WindowText, QColor::fromRgba(kErrorArgb));
    m_problem->setPalette(red);
    column->addSpacing(8);
    column->addWidget(m_problem);
    m_readerNote = new QLabel(t->printOpensPdfReaderNote(), form);
    m_readerNote->setWordWrap(true);
    m_readerNote->setObjectName(QStringLiteral("export-reader-note"));
    column->addWidget(m_readerNote);
    // Takes the space left over when rows are hidden, so that the visible ones stay together at
    // the top.
    column->addStretch(1);
    m_preview = new ExportPreviewPane(this);
    // Puts the layout on this widget and moves the form into the scroll area; the controls made
    // above come along as the form's children.
    body(form, m_preview, 440, this);
    new KeepFocusAfterMenu(this);
}

// Takes the options as they are: an interval end below 1 is not settled here as it is in change.
void PdfExportForm::setOptions(const PdfExportOptions& options)
{
    m_o = options;
    sync();
}

// The way the controls edit the options: apply the edit, settle an open interval end, then refresh
// everything. An end below 1 stands for "not chosen yet" and becomes the last slide, so 0 turns
// into 12 in a document of 12 slides. The step runs after each edit but leaves an end of 1 or more
// alone.
void PdfExportForm::change(const std::function<void(PdfExportOptions&)>& edit)
{
    edit(m_o);
    if (m_o.range == ExportRange::interval && m_o.to < 1)
        m_o.to = int(m_source.presentation.slides().size());
    sync();
}

bool PdfExportForm::valid() const
{
    return optionsValid(m_o, int(m_source.presentation.slides().size()));
}

// Counts the pages of the preview's model, so it matches the options once sync has renewed that
// model; 0 while there is none.
int PdfExportForm::pageCount() const
{
    return m_model ? int(m_model->pages().size()) : 0;
}

QString PdfExportForm::primaryLabel() const
{
    const auto t = appTextsOf(this);
    return m_mode == PdfDialogMode::print ? t->printButton(pageCount()) : t->pdfExportButton(pageCount());
}

// Brings the whole form in line with m_o. The model comes first, because the button's label, set
// last, takes its page count from it. Rows that do not apply are hidden, but their options keep
// their values, so a choice comes back when its row does.
void PdfExportForm::sync()
{
    const auto t = appTextsOf(this);
    const int slideCount = int(m_source.presentation.slides().size());
    const bool isValid = valid();
    // The model is made anew when the options differ from those it was built for; the source stays
    // the same while the form lives. Equal options keep the present model and leave the preview
    // alone.
    if (!m_modelFor || !(*m_modelFor == m_o)) {
        m_modelFor = m_o;
        std::vector<QString> ids;
        // Invalid options pass no slides, so the preview gets a model without any rather than
        // keeping the one of the last valid options.
        if (isValid)
            ids = selectSlides(m_source.presentation, m_o, m_source.current, m_source.selected);
        m_model = std::make_shared<ExportPreviewModel>(m_source.presentation, m_source.renderer, std::move(ids), m_o,
                                               m_source.pictures);
        m_preview->setModel(m_model);
    }
    chooseIn(m_range, int(m_o.range));
    m_interval->setVisible(m_o.range == ExportRange::interval);
    for (auto [field, value] : {std::pair{m_from, m_o.from}, std::pair{m_to, m_o.to}}) {
        auto props = field->props();
        // With 12 slides both fields go from 1 to 12. A document without slides gives a maximum of
        // 1, which keeps it from falling below the fields' minimum of 1.
        props.max = std::max(1, slideCount);
        props.value = value;
        field->setProps(std::move(props));
    }
    // Hidden slides are a choice for the range of all slides alone.
    m_hidden->setVisible(m_o.range == ExportRange::all);
    auto hidden = m_hidden->checkboxProps();
    hidden.value = m_o.includeHidden;
    m_hidden->setCheckboxProps(hidden);
    chooseIn(m_layout, int(m_o.layout));
    m_perPageRow->setVisible(m_o.layout == ExportLayout::handout);
    chooseIn(m_perPage, m_o.perPage);
    chooseIn(m_paper, int(m_o.pageSize));
    m_custom->setVisible(m_o.pageSize == ExportPageSize::custom);
    showValue(m_customWidth, m_o.customWidthMm);
    showValue(m_customHeight, m_o.customHeightMm);
    // With the slides layout on a slide-sized page, the page is the slide itself, so orientation
    // and margins are not offered. Notes and handouts show both rows even at the slide page size.
    const bool pageIsSlide = m_o.pageSize == ExportPageSize::slide && m_o.layout == ExportLayout::slides;
    m_orientationRow->setVisible(!pageIsSlide);
    m_marginsRow->setVisible(!pageIsSlide);
    chooseIn(m_orientation, int(m_o.orientation));
    showValue(m_margins, m_o.marginMm);
    chooseIn(m_quality, int(m_o.quality));
    // The PDF export does not offer the colour choice, though its options carry the value as well.
    m_colorRow->setVisible(m_mode == PdfDialogMode::print);
    auto color = m_color->props();
    color.selected = {m_o.grayscale};
    m_color->setProps(std::move(color));
    m_frames->setVisible(m_o.layout != ExportLayout::slides);
    auto frames = m_frames->checkboxProps();
    frames.value = m_o.frames;
    m_frames->setCheckboxProps(frames);
    m_problem->setVisible(!isValid);
    m_problem->setText(m_o.range == ExportRange::interval ? t->exportRangeMissing() : t->exportMarginsNoRoom());
    // A route that was not given compares unequal to openPdf, so the note stays hidden in that
    // case too.
    m_readerNote->setVisible(m_mode == PdfDialogMode::print && m_route == core::PrintRoute::openPdf);
    // Has to follow the model's renewal above: both the label and the enabled state are read
    // afresh here.
    bindPrimary(m_dialog, primaryLabel(), primaryEnabled(), m_confirm);
}

// showForm calls this with a null dialog just to store the confirm action; showEvent calls it
// again once the dialog can be found. From then on each sync updates that dialog's button.
void PdfExportForm::bindDialog(ux::UxDialog* dialog, std::function<void()> confirm)
{
    m_dialog = dialog;
    m_confirm = std::move(confirm);
    bindPrimary(m_dialog, primaryLabel(), primaryEnabled(), m_confirm);
}

void PdfExportForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // By the time the form is shown it sits inside its dialog, so the climb through the parents
    // can succeed. Once a dialog is bound, later shows skip this; if none was found, the next show
    // tries again.
    if (!m_dialog && m_confirm)
        bindDialog(dialogAbove(this), m_confirm);
}

// As in the PDF form, the controls have to exist before sync fills them.
ImageExportForm::ImageExportForm(ImageExportOptions options, ExportSource source, QWidget* parent)
    : QWidget(parent), m_o(options), m_source(std::move(source))
{
    setObjectName(QStringLiteral("export-image-form"));
    build();
    sync();
}

void ImageExportForm::build()
{
    const auto t = appTextsOf(parentWidget());
    auto* form = new QWidget;
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    m_format = new ux::UxSegmentedControl<int>(
        {.segments = {{int(SlideImageFormat::png), QStringLiteral("PNG")},
                      {int(SlideImageFormat::jpeg), QStringLiteral("JPEG")}},
         .selected = {int(m_o.format)},
         .onChanged =
             [this](std::set<int> chosen) {
                 if (!chosen.empty())
                     change([v = *chosen.begin()](ImageExportOptions& o) { o.format = SlideImageFormat(v); });
             },
         .label = t->exportFormat()},
        form);
    m_format->setObjectName(QStringLiteral("export-image-format"));
    row(form, column, t->exportFormat(), m_format);
    using S = ImageExportScope;
    m_scope = dropdown(form, QStringLiteral("export-image-scope"), t->slidesLabel(),
                       {{int(S::current), t->imageExportScopeCurrent()}, {int(S::selected), t->selectedSlides()},
                        {int(S::all), t->allSlides()}},
                       [this](int v) { change([v](ImageExportOptions& o) { o.scope = ImageExportScope(v); }); });
    row(form, column, t->slidesLabel(), m_scope);
    m_hidden = new ux::UxCheckbox(
        {.onChanged = [this](bool v) { change([v](ImageExportOptions& o) { o.includeHidden = v; }); },
         .label = t->includeHiddenSlides()},
        form);
    column->addWidget(m_hidden);
    // The list starts empty because the size texts contain a height, which depends on the slide's
    // shape; sync fills it.
    m_size = dropdown(form, QStringLiteral("export-image-size"), t->sizeLabel(), {},
                      [this](int v) { change([v](ImageExportOptions& o) { o.size = ImageExportSize(v); }); });
    row(form, column, t->sizeLabel(), m_size);
    m_width = numberField(form, QString(), t->exportWidthUnit(), 16, 20000, [this](double v) {
        // Rounds first and then clamps to the same limits as the field, so the option stays within
        // 16 to 20000. A change to one pair of limits needs the other changed too.
        change([v](ImageExportOptions& o) { o.customWidth = std::clamp(int(std::round(v)), 16, 20000); });
    });
    m_width->setObjectName(QStringLiteral("export-image-width"));
    m_widthRow = row(form, column, t->widthLabel(), m_width);
    m_quality = numberField(form, QString(), QStringLiteral("%"), 1, 100, [this](double v) {
        change([v](ImageExportOptions& o) { o.jpegQuality = std::clamp(int(std::round(v)), 1, 100); });
    });
    m_quality->setObjectName(QStringLiteral("export-image-quality"));
    m_qualityRow = row(form, column, t->jpegQuality(), m_quality);
    m_sizeLine = new QLabel(form);
    m_sizeLine->setObjectName(QStringLiteral("export-image-size-line"));
    column->addSpacing(8);
    column->addWidget(m_sizeLine);
    column->addStretch(1);
    m_preview = new ExportPreviewPane(this);
    body(form, m_preview, 380, this);
    new KeepFocusAfterMenu(this);
}

// Height divided by width of the first slide to be exported. Without slides a 16 by 9 box stands
// in, which gives 0.5625. The lower bound on the width prevents a division by zero.
double ImageExportForm::aspect() const
{
    const auto box = m_model && !m_model->slideIds().empty() ? m_model->drawListOf(0)->box : model::Box{0, 0, 16, 9};
    return box.height / std::max(box.width, 1e-9);
}

void ImageExportForm::setOptions(const ImageExportOptions& options)
{
    m_o = options;
    sync();
}

// Nothing has to be settled between the edit and sync here, unlike in the PDF form.
void ImageExportForm::change(const std::function<void(ImageExportOptions&)>& edit)
{
    edit(m_o);
    sync();
}

// Reads the list that sync made last, so it is right for the options after sync has run.
int ImageExportForm::slideCount() const
{
    return int(m_slides.size());
}

QString ImageExportForm::primaryLabel() const
{
    return appTextsOf(this)->imageExportButton(slideCount());
}

// The order matters: the slide list decides the model, the model gives the aspect, and the aspect
// gives the heights in the size list and the size line. The button's label comes last and counts
// the same slide list.
void ImageExportForm::sync()
{
    const auto t = appTextsOf(this);
    m_slides = imageSlides(m_o, m_source.presentation, m_source.current, m_source.selected);
    const std::optional<QString> first = m_slides.empty() ? std::nullopt : std::optional<QString>(m_slides.front());
    // The preview draws just the first slide, so the model is renewed when that slide changes and
    // not for a new format, size or quality. The test for a missing model covers the first call
    // with no slides, where both optionals are empty and compare equal.
    if (!m_model || m_modelFirst != first) {
        m_modelFirst = first;
        std::vector<QString> ids;
        if (first)
            ids.push_back(*first);
        m_model = std::make_shared<ExportPreviewModel>(m_source.presentation, m_source.renderer, std::move(ids),
                                                       pdfExportDefaults(), m_source.pictures);
        m_preview->setModel(m_model);
    }
    // The model holds one slide at most, so the pane is told the full number of images separately.
    m_preview->setPageCount(int(m_slides.size()));
    const double a = aspect();
    // A width of 1000 on a 16 by 9 slide gives 562.5, which llround takes up to 563. The lower
    // bound of 1 keeps a very wide slide from getting a height of 0.
    const auto heightFor = [a](int width) { return std::max(1, int(std::llround(width * a))); };
    auto format = m_format->props();
    format.selected = {int(m_o.format)};
    m_format->setProps(std::move(format));
    chooseIn(m_scope, int(m_o.scope));
    m_hidden->setVisible(m_o.scope == ImageExportScope::all);
    auto hidden = m_hidden->checkboxProps();
    hidden.value = m_o.includeHidden;
    m_hidden->setCheckboxProps(hidden);
    // Items and value go in with one call, so the chosen size is set together with the list it
    // belongs to.
    auto size = m_size->dropdownProps();
    size.items.clear();
    // widthOf is dereferenced for these sizes, so a size belongs in this loop only if it has a
    // fixed width. The custom size is added after it with a text of its own.
    for (const ImageExportSize s : {ImageExportSize::hd720, ImageExportSize::hd1080, ImageExportSize::uhd})
        size.items.push_back({QVariant(int(s)), t->pixelSize(*widthOf(s), heightFor(*widthOf(s)))});
    size.items.push_back({QVariant(int(ImageExportSize::custom)), t->imageExportOtherWidth()});
    size.value = QVariant(int(m_o.size));
    m_size->setDropdownProps(std::move(size));
    m_widthRow->setVisible(m_o.size == ImageExportSize::custom);
    showValue(m_width, m_o.customWidth);
    m_qualityRow->setVisible(m_o.format == SlideImageFormat::jpeg);
    showValue(m_quality, m_o.jpegQuality);
    // The width the options ask for, be it a listed size or the custom one; the line below the
    // form shows it with its height.
    const int width = requestedWidth(m_o);
    m_sizeLine->setText(t->pixelSize(width, heightFor(width)));
    bindPrimary(m_dialog, primaryLabel(), primaryEnabled(), m_confirm);
}

// Stores the confirm action and, when the dialog is known, binds its button at once; used in the
// same two steps as in the PDF form.
void ImageExportForm::bindDialog(ux::UxDialog* dialog, std::function<void()> confirm)
{
    m_dialog = dialog;
    m_confirm = std::move(confirm);
    bindPrimary(m_dialog, primaryLabel(), primaryEnabled(), m_confirm);
}

void ImageExportForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_dialog && m_confirm)
        bindDialog(dialogAbove(this), m_confirm);
}

namespace dialogs_detail {

// Shows the form in a dialog and turns its closing into an answer. The answer starts empty and is
// filled by the primary button alone, so cancelling or closing the dialog in another way yields
// none. It is shared because both the button's action and the continuation need it after this
// function has returned.
template <class Form, class Options>
model::Future<std::optional<Options>> showForm(QWidget* context, Form* form, const QString& title)
{
    auto answer = std::make_shared<std::optional<Options>>();
    QPointer<Form> shown = form;
    // The form keeps a copy of this action, so it refers to the form through a QPointer and does
    // nothing once the form is gone. The options are read at the moment of the press and stored
    // before the route is popped, since the continuation reads them after the dialog closes.
    const auto confirm = [shown, answer] {
        if (!shown)
            return;
        *answer = shown->options();
        ux::uxPopRoute(shown, std::nullopt);
    };
    // Cancel comes first and the primary action last; bindPrimary finds the primary button by that
    // position. Its label and handler here are the first ones, which sync replaces as the options
    // change.
    std::vector<ux::UxDialogAction> actions{
        ux::uxCancelAction(context, shown),
        {form->primaryLabel(), form->primaryEnabled() ? std::function<void()>(confirm) : std::function<void()>(),
         ux::UxButtonKind::primary, true}};
    // Has to come before the dialog is shown: showEvent looks for the dialog only if a confirm
    // action is already stored.
    form->bindDialog(nullptr, confirm);
    // The route's own result is ignored; the shared answer tells a confirmed dialog from a
    // cancelled one.
    return ux::showUxDialog(context, title, std::move(actions), std::nullopt, form, ux::UxDialogSize::large)
        .then(context, [answer](const ox::RouteResult&) { return *answer; });
}

} // namespace dialogs_detail
using namespace dialogs_detail;

model::Future<std::optional<PdfExportOptions>> showPdfExportDialog(QWidget* context, const PdfExportOptions& options,
                                                                   const ExportSource& source, PdfDialogMode mode,
                                                                   std::optional<core::PrintRoute> route)
{
    const auto t = appTextsOf(context);
    // The context is the first parent because build reads its texts from the parent widget; the
    // dialog gets the form afterwards.
    auto* form = new PdfExportForm(options, source, mode, route, context);
    return showForm<PdfExportForm, PdfExportOptions>(
        context, form, mode == PdfDialogMode::print ? t->printDialogTitle() : t->pdfExportDialogTitle());
}

model::Future<std::optional<ImageExportOptions>> showImageExportDialog(QWidget* context,
                                                                       const ImageExportOptions& options,
                                                                       const ExportSource& source)
{
    // Built with the context as parent for the same reason as the PDF form. The answer's type is
    // named explicitly, as showForm cannot deduce it from its arguments.
    auto* form = new ImageExportForm(options, source, context);
    return showForm<ImageExportForm, ImageExportOptions>(context, form, appTextsOf(context)->imageExportDialogTitle());
}

} // namespace pellavo::desktop
