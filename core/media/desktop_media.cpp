/*
 * Gives playback and probing of clips access to one installed media back end, with clip bytes
 * handed over as files. Both users build a MediaPlayFiles set, ask it for a path asynchronously
 * and release it when finished. A failure on the way turns into an empty answer, so callers handle
 * one case only.
 */
#include "core/media/desktop_media.h"

#include "model/media/media_item.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace pellavo::core {

namespace {

using ProbeAnswer = std::optional<MediaProbe>;

std::shared_ptr<const DesktopMedia>& installedMedia()
{
    // Null until install is called, so users of current() have to test for it.
    static std::shared_ptr<const DesktopMedia> media;
    return media;
}

// The thread of the continuations, alive while a chain holds it. The last holder
// may be a continuation running on it, hence the later deletion.
std::shared_ptr<QObject> chainContext()
{
    return {new QObject, [](QObject* context) { context->deleteLater(); }};
}

} // namespace

std::shared_ptr<const DesktopMedia> DesktopMedia::current()
{
    return installedMedia();
}

void DesktopMedia::install(std::shared_ptr<const DesktopMedia> media)
{
    installedMedia() = std::move(media);
}

engine::StageMediaSupport DesktopMedia::stageSupport(const DesktopMedia& media, MediaPlayFiles::Loader loader)
{
    // The set is shared by the two callbacks below, so it lives as long as either is held.
    const auto set = MediaPlayFiles::create(media.playFolder(), std::move(loader));
    const auto context = chainContext();
    const std::shared_ptr<VideoPlayerStageBackend> backend = media.backend();
    engine::StageMediaSupport support;
    support.backend = backend.get();
    support.fileFor = [set, context](const model::MediaItem& item, engine::StageMediaSupport::FileAnswer answer) {
        set->fileFor(item).whenDone(context.get(), [answer = std::move(answer)](const auto& done) {
            answer(done.isFailed() ? std::nullopt : *done.value());
        });
    };
    // Holding the back end here keeps it as long as the show holds the support.
    support.release = [set, backend] { set->release(); };
    return support;
}

model::Future<ProbeAnswer> probeClip(const model::MediaItem& item, const QByteArray& bytes, QWidget* overlay)
{
    const std::shared_ptr<const DesktopMedia> media = DesktopMedia::current();
    // Without a back end nothing can be probed, and no file set is created.
    if (!media || !media->backend())
        return model::Future<ProbeAnswer>::ready(std::nullopt);
    const auto set = MediaPlayFiles::create(media->playFolder(), [bytes](const model::MediaItem&) {
        return model::Future<std::optional<QByteArray>>::ready(bytes);
    });
    const auto context = chainContext();
    const bool video = item.mediaKind() == model::MediaKind::video;
    // The overlay may be destroyed while the file is prepared; the guarded pointer then yields
    // null and not a dangling address.
    const QPointer<QWidget> host(overlay);
    model::Promise<ProbeAnswer> answer;
    set->fileFor(item)
        .then(context.get(),
              [media, host, video](const std::optional<QString>& path) {
                  if (!path)
                      return model::Future<ProbeAnswer>::ready(std::nullopt);
                  // The captured media keeps the back end's owner alive until this point, even if
                  // another one is installed meanwhile.
                  return media->backend()->probe(*path, host.data(), video);
              })
        .whenDone(context.get(), [set, context, answer](const model::Future<ProbeAnswer>& done) mutable {
            // Released only after the probe has ended, as it works on the file at that path, and
            // on failure too.
            set->release();
            answer.complete(done.isFailed() ? std::nullopt : *done.value());
        });
    return answer.future();
}

} // namespace pellavo::core
