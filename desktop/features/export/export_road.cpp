/*
 * Sets up what an export job draws with and watches for its cancel. The pool and the deck are
 * handed to the job, which asks the pool for slides of that deck. The watch polls the token from a
 * timer on the context's thread, so its callback runs there and not on a drawing thread.
 */
#include "desktop/features/export/export_road.h"

#include "core/export/decoded_pictures.h"
#include "formats/codec/document_codec.h"
#include "render/fonts/font_registry.h"

#include <QTimer>

namespace pellavo::desktop {

std::shared_ptr<render::SlideImagePool> makeExportPool()
{
    return std::make_shared<render::SlideImagePool>(render::FontRegistry::shared(),
                                                    render::SlideImagePool::defaultThreads());
}

render::SlideImageDeckRef exportDeckOf(const model::Presentation& presentation,
                                       const std::shared_ptr<core::DecodedPictures>& pictures,
                                       render::FieldValues fieldValues,
                                       std::function<void(const QString& slideId, const render::DrawList& list)> listed)
{
    // Without pictures all three stay empty functions. Otherwise each holds a share of the
    // pictures, which therefore live at least as long as the deck.
    render::PictureResolver resolver;
    std::function<void(const render::DrawList&)> painted;
    render::PictureSizer sizes;
    if (pictures) {
        resolver = [pictures](const QString& id, double w, double h) { return pictures->picture(id, w, h); };
        painted = [pictures](const render::DrawList& list) { pictures->slideDrawn(list); };
        sizes = [pictures](const QString& id, double w, double h) { return pictures->sizes(id, w, h); };
    }
    return std::make_shared<const render::SlideImageDeck>(
        render::SlideImageDeck{presentation, std::move(resolver), std::move(fieldValues), std::move(painted),
                               std::move(listed), std::move(sizes)});
}

CancelWatch::CancelWatch(QObject* context, std::shared_ptr<const formats::CancelToken> cancel,
                         std::function<void()> onCancel)
{
    if (!context || !cancel)
        return;
    // As a child of the context the timer goes with it; the QPointer then turns null and stop()
    // has nothing to do.
    auto* timer = new QTimer(context);
    timer->setInterval(kCancelWatchMs);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, cancel, onCancel = std::move(onCancel)] {
        if (!cancel->isCancelled())
            return;
        // Stopped first, so onCancel runs once. Deletion is deferred because this lambda belongs
        // to the timer, and onCancel may itself destroy the watch.
        timer->stop();
        timer->deleteLater();
        onCancel();
    });
    timer->start();
    m_timer = timer;
}

CancelWatch::~CancelWatch()
{
    stop();
}

void CancelWatch::stop()
{
    if (m_timer) {
        m_timer->stop();
        m_timer->deleteLater();
        m_timer = nullptr;
    }
}

} // namespace pellavo::desktop
