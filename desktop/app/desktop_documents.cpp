/*
 * Queues open requests until an opener exists, reads two document settings and draws a thumbnail.
 * DesktopDocuments holds either a waiting queue or an opener that receives paths directly.
 * makeThumbnail stands apart and runs one slide through layout, draw list, raster and encoder.
 */
#include "desktop/app/desktop_documents.h"

#include "desktop/shared/desktop_preferences.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "render/backends/draw_list_painter.h"
#include "render/fonts/font_registry.h"
#include "render/raster/png_encoder.h"
#include "render/raster/slide_raster.h"
#include "render/slide/slide_renderer.h"
#include "render/text/slide_text_layouter.h"

#include <algorithm>
#include <cmath>

namespace pellavo::desktop {

DocumentSettingsValues loadDocumentSettings(DesktopPreferences& preferences)
{
    DocumentSettingsValues values;
    // The two comparisons differ so that a missing or unexpected value gives the default: autosave
    // stays off, reopening stays on.
    values.autosaveToFile = preferences.read(QStringLiteral("desktop_autosave_to_file")) == QStringLiteral("true");
    values.reopenLastTabs = preferences.read(QStringLiteral("desktop_reopen_last_tabs")) != QStringLiteral("false");
    return values;
}

void DesktopDocuments::requestOpen(const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    if (m_opener) {
        m_opener(paths);
        return;
    }
    m_queue.push_back(paths);
}

void DesktopDocuments::installOpener(Opener opener)
{
    m_opener = std::move(opener);
    if (!m_opener)
        return;
    std::vector<QStringList> waiting;
    // Swapping into a local empties the queue before the opener runs. If the opener calls
    // requestOpen, that goes straight through, as m_opener is already set, and cannot disturb this
    // loop.
    waiting.swap(m_queue);
    for (const QStringList& paths : waiting)
        m_opener(paths);
}

std::optional<QByteArray> makeThumbnail(const model::Presentation& presentation, const QString& format,
                                        const render::PictureResolver& pictures)
{
    const auto slides = presentation.slides();
    if (slides.empty())
        return std::nullopt;
    auto chosen = std::find_if(slides.begin(), slides.end(), [](const auto& s) { return !s->hidden(); });
    const auto& slide = chosen != slides.end() ? *chosen : slides.front();
    render::SlideTextLayouter layouter(render::FontRegistry::shared());
    render::SlideRenderer renderer({}, layouter);
    const render::DrawListRef list = renderer.renderSlide(presentation, slide->id());
    // The floor on the width avoids a division by zero.
    const double ratio = list->box.height / std::max(list->box.width, 1e-9);
    int width = 256;
    int height = 256;
    // The longer side stays 256. A 16:9 slide has ratio 0.5625 and becomes 256 x 144; a ratio of 2
    // gives 128 x 256. The minimum of 1 keeps extreme proportions from rounding to an empty image.
    if (ratio > 1)
        width = std::max(1, int(std::lround(256 / ratio)));
    else
        height = std::max(1, int(std::lround(256 * ratio)));
    const QImage image = render::rasterise(*list, render::DrawListPainter(pictures), width, height);
    if (format == QLatin1String("pptx"))
        return render::encodeJpegOverWhite(render::rgbaOf(image), width, height, 85);
    return render::encodeWholePng(image);
}

} // namespace pellavo::desktop
