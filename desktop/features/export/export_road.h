// What the image and PDF jobs share, and with them the export driver: slides
// drawn on a SlideImagePool, pictures read and decoded on the drawing threads,
// and a cancel that the context's thread notices within a tick of its watch.
#pragma once

#include "render/raster/slide_image_pool.h"

#include <QPointer>

#include <functional>
#include <memory>

class QObject;
class QTimer;

namespace pellavo::core {
class DecodedPictures;
}

namespace pellavo::formats {
class CancelToken;
}

namespace pellavo::desktop {

// How often the context's thread looks at a cancel while a job runs.
inline constexpr int kCancelWatchMs = 10;

// A pool of the shared font registry with one thread per core (at most 8).
[[nodiscard]] std::shared_ptr<render::SlideImagePool> makeExportPool();

// The deck a job draws: its slides, its pictures (placeholders without) and the
// field texts of its renderer; `listed` as SlideImageDeck has it.
[[nodiscard]] render::SlideImageDeckRef exportDeckOf(
    const model::Presentation& presentation, const std::shared_ptr<core::DecodedPictures>& pictures,
    render::FieldValues fieldValues,
    std::function<void(const QString& slideId, const render::DrawList& list)> listed = {});

// Calls onCancel once on the context's thread, at most kCancelWatchMs after the
// token is set, until stopped or the context goes.
class CancelWatch {
public:
    CancelWatch(QObject* context, std::shared_ptr<const formats::CancelToken> cancel, std::function<void()> onCancel);
    ~CancelWatch();
    CancelWatch(const CancelWatch&) = delete;
    CancelWatch& operator=(const CancelWatch&) = delete;
    void stop();

private:
    QPointer<QTimer> m_timer;
};

} // namespace pellavo::desktop
