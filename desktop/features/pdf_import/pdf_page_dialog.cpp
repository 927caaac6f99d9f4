/*
 * Lets the user pick a page of an open PDF while looking at a preview, and draws single pages to
 * PNG bytes. A number entered in the field goes through set to loadPreview, which renders the
 * page, decodes the picture and repaints the box. Loads are asynchronous and may overlap, so each
 * takes a number from a counter and a result is used only if its number is still the newest. The
 * dialog function listens to the chooser's changes to turn its insert button on or off, and
 * returns the chosen index through a shared value.
 */
#include "desktop/features/pdf_import/pdf_page_dialog.h"

#include "desktop/l10n/generated/app_localizations.h"
#include "desktop/shared/app_texts.h"
#include "desktop/shared/keep_focus_after_menu.h"
#include "ox_kit/theme/ox_theme_palette.h"
#include "render/pictures/picture_decoder.h"
#include "ux_kit/dialogs/ux_dialog.h"
#include "ux_kit/l10n/generated/desktop_ox_localizations.h"
#include "ux_kit/values/ux_number_field.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <cmath>

namespace pellavo::desktop {

namespace pdf_page_detail {

// Twice the side of the box, so on a screen with a device pixel ratio of 2 the picture still has
// one pixel for each screen pixel along its long side.
constexpr int kPreviewSide = 480;
constexpr int kBox = 240;

// The preview box: what the chooser's state says, drawn.
class PreviewBox final : public QWidget {
public:
    // The chooser is also the parent, so it outlives this box and the plain pointer stays valid.
    explicit PreviewBox(PdfPageChooser* chooser) : QWidget(chooser), m_chooser(chooser)
    {
        setFixedSize(kBox, kBox);
        setObjectName(QStringLiteral("pdf-page-preview"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const auto palette = ox::OxThemePalette::of(this);
        p.fillRect(rect(), palette.surfaceMuted.toQColor());
        p.setPen(palette.border.toQColor());
        // A one-pixel outline is drawn one pixel past the right and bottom of its rectangle, so
        // without the adjustment two of its sides would be cut off.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
        // Tested first because the picture of the page before is kept during a load and must not
        // show under the new number.
        if (m_chooser->loading()) {
            p.fillRect(rect().adjusted(12, 12, -12, -12), palette.skeletonBase.toQColor());
            return;
        }
        if (m_chooser->failed() || m_chooser->image().isNull()) {
            p.setPen(palette.textMuted.toQColor());
            p.drawText(rect().adjusted(12, 12, -12, -12), Qt::AlignCenter | Qt::TextWordWrap,
                       appTextsOf(this)->pdfInsertPageCannotShow());
            return;
        }
        const QImage& image = m_chooser->image();
        // Fits the picture inside the box and centres it: 371 x 480 pixels becomes 185 x 240,
        // drawn 27 pixels from the left edge.
        const QSize fitted = image.size().scaled(size(), Qt::KeepAspectRatio);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRect(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted), image);
    }

private:
    PdfPageChooser* m_chooser;
};

} // namespace pdf_page_detail
using namespace pdf_page_detail;

// The longer side gets longSide and the other is scaled and rounded. A 612 x 792 page at 480 gives
// 371 x 480, and a square page gives longSide twice. A very thin page would round to 0, so 1 is
// the least. Both sizes must be above zero, which isDrawablePageSize checks beforehand.
std::pair<int, int> previewPixelSize(const core::PdfPageSize& page, int longSide)
{
    const double w = page.width;
    const double h = page.height;
    if (h <= w)
        return {longSide, std::max(1, int(std::round(longSide * h / w)))};
    return {std::max(1, int(std::round(longSide * w / h))), longSide};
}

// The comparisons already refuse NaN, but infinity is greater than zero, so finiteness is tested
// as well.
bool isDrawablePageSize(const core::PdfPageSize& page)
{
    return std::isfinite(page.width) && std::isfinite(page.height) && page.width > 0 && page.height > 0;
}

// The document is borrowed and not kept alive here: the caller must hold it open until the future
// completes. Drawing trouble is turned into none, so callers have one case to handle.
model::Future<std::optional<PdfPagePreview>> renderPagePreview(core::PdfPagesDocument& document, int index,
                                                               int longSide)
{
    using Answer = std::optional<PdfPagePreview>;
    const auto& pages = document.pages();
    // The index test must come first, since the size test reads the page at that index.
    if (index < 0 || index >= int(pages.size()) || !isDrawablePageSize(pages[size_t(index)]))
        return model::Future<Answer>::ready(std::nullopt);
    const auto size = previewPixelSize(pages[size_t(index)], longSide);
    model::Future<std::optional<QByteArray>> drawn;
    try {
        drawn = document.renderPage(index, size.first, size.second);
    } catch (...) {
        // A page the reader fails to draw (no memory, a worker that ended) has no preview, as a blank page.
        return model::Future<Answer>::ready(std::nullopt);
    }
    model::Promise<Answer> out;
    // Runs on the application object, so the answer does not depend on a widget staying open. The
    // size returned is the one asked for, not one read from the PNG.
    drawn.whenDone(QCoreApplication::instance(), [out, size](const model::Future<std::optional<QByteArray>>& done) mutable {
        const std::optional<QByteArray> bytes = done.isFailed() ? std::nullopt : done.value().value_or(std::nullopt);
        out.complete(bytes ? Answer(PdfPagePreview{*bytes, size.first, size.second}) : Answer());
    });
    return out.future();
}

// The box must exist before the closing loadPreview call, which repaints it. onChanged is still
// empty for that first call.
PdfPageChooser::PdfPageChooser(std::shared_ptr<core::PdfPagesDocument> document, QWidget* parent)
    : QWidget(parent), m_document(std::move(document))
{
    setObjectName(QStringLiteral("pdf-page-chooser"));
    const auto t = appTextsOf(parent);
    const int count = int(m_document->pages().size());
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    auto* picker = new QWidget(this);
    picker->setFixedWidth(160);
    auto* column = new QVBoxLayout(picker);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new QLabel(t->page(), picker));
    column->addSpacing(8);
    // The upper limit is at least 1, so the range stays valid even for a document without pages.
    m_field = new ux::UxNumberField({.value = 1.0,
                                     .onChanged = [this](double v) { set(v); },
                                     .min = 1,
                                     .max = double(std::max(1, count)),
                                     .step = 1,
                                     .largeStep = 10,
                                     .fineStep = 0.1,
                                     .decimals = 0,
                                     .semanticLabel = t->page()},
                                    picker);
    m_field->setObjectName(QStringLiteral("pdf-page-number"));
    column->addWidget(m_field);
    column->addSpacing(8);
    column->addWidget(new QLabel(t->pdfInsertPageOfTotal(count), picker));
    column->addStretch(1);
    row->addWidget(picker, 0, Qt::AlignTop);
    m_box = new PreviewBox(this);
    row->addWidget(m_box, 0, Qt::AlignTop);
    new KeepFocusAfterMenu(this);
    loadPreview();
}

PdfPageChooser::~PdfPageChooser()
{
    ++m_request; // a load still drawing lets its picture go
}

// The corrected number is written back before the early return, so the field shows it even when
// the page stays the same: in a document of 5 pages 99 becomes 5, and 2.6 becomes 3. Only a
// different page starts a load.
void PdfPageChooser::set(double value)
{
    const int count = std::max(1, int(m_document->pages().size()));
    const int n = std::clamp(int(std::round(value)), 1, count);
    auto props = m_field->props();
    props.value = double(n);
    m_field->setProps(std::move(props));
    if (n == m_pageIndex + 1)
        return;
    m_pageIndex = n - 1;
    loadPreview();
}

void PdfPageChooser::loadPreview()
{
    // Starting a load makes the ones before it stale. If page 3 is asked for as request 3 while
    // request 2 is still drawing, the picture of request 2 is dropped on arrival.
    const int request = ++m_request;
    m_loading = true;
    m_failed = false;
    m_box->update();
    if (onChanged)
        onChanged();
    QPointer<PdfPageChooser> self = this;
    const auto apply = [self, request](std::optional<QImage> image) {
        // A newer load, or a closed dialog, lets this picture go.
        if (!self || self->m_request != request)
            return;
        // A failure replaces the picture with a null image, so that of an earlier page does not
        // linger.
        self->m_image = image.value_or(QImage());
        self->m_loading = false;
        self->m_failed = !image;
        self->m_box->setAccessibleName(image ? appTextsOf(self)->pdfInsertPagePreviewLabel(self->m_pageIndex + 1)
                                             : QString());
        self->m_box->update();
        // Called last, when loading, failed and the picture already agree, because the listener
        // reads them.
        if (self->onChanged)
            self->onChanged();
    };
    renderPagePreview(*m_document, m_pageIndex, kPreviewSide)
        .whenDone(this, [self, apply](const model::Future<std::optional<PdfPagePreview>>& done) {
            const auto preview = done.isFailed() ? std::nullopt : done.value().value_or(std::nullopt);
            if (!self)
                return;
            if (!preview) {
                apply(std::nullopt);
                return;
            }
            // The cap is the long side that was drawn, so the picture is decoded at its full size.
            render::decodePictureCapped(preview->bytes, std::max(preview->width, preview->height), self.data(), apply);
        });
}

void PdfPageChooser::paintEvent(QPaintEvent*) {}

model::Future<std::optional<int>> showPdfPageDialog(QWidget* context, std::shared_ptr<core::PdfPagesDocument> document,
                                                    const QString& fileName)
{
    const auto t = appTextsOf(context);
    auto* chooser = new PdfPageChooser(std::move(document), context);
    // Filled only by the insert action. Cancelling or closing the dialog leaves it empty, which is
    // the answer none.
    auto answer = std::make_shared<std::optional<int>>();
    QPointer<PdfPageChooser> shown = chooser;
    // Enter reaches this through the dialog's own action, not the button: a page
    // that cannot be drawn is refused here as the button is turned off.
    const auto insert = [shown, answer] {
        // A page still loading may be inserted: the inserted picture is drawn afresh at its own
        // size and does not use this preview.
        if (!shown || shown->failed())
            return;
        *answer = shown->pageIndex();
        // The answer is stored before the dialog is popped, since the continuation reads it once
        // the dialog has closed.
        ux::uxPopRoute(shown, std::nullopt);
    };
    // Insert must stay the last action, because the handler below takes the last button as the one
    // to switch.
    std::vector<ux::UxDialogAction> actions{ux::uxCancelAction(context, shown),
                                            {t->pdfInsertPageConfirm(), insert, ux::UxButtonKind::primary, true}};
    chooser->onChanged = [shown, insert] {
        if (!shown)
            return;
        // The chooser is made before the dialog and placed in it later, so the dialog is found by
        // walking up the parents at each change. Until it is there the loop ends without effect.
        for (QWidget* w = shown; w; w = w->parentWidget())
            if (auto* dialog = qobject_cast<ux::UxDialog*>(w)) {
                ux::UxButton* primary = dialog->actionButtons().back();
                auto props = primary->buttonProps();
                // An empty handler turns the button off; the next page that can be drawn gives it
                // back.
                props.onPressed = shown->failed() ? std::function<void()>() : std::function<void()>(insert);
                primary->setButtonProps(std::move(props));
                return;
            }
    };
    // The route's own result is ignored, as the page travels in the shared answer.
    return ux::showUxDialog(context, t->pdfInsertPageTitle(), std::move(actions), fileName, chooser,
                            ux::UxDialogSize::medium)
        .then(context, [answer](const ox::RouteResult&) { return *answer; });
}

} // namespace pellavo::desktop
