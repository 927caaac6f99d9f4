// Audio and video bytes of a document as files, because the system's player
// plays files, not memory, and stand-in bytes for media that a dry run of a
// generator need not read.
//
// A set of play files lives from the start of a show (or of a clip probe) to its
// release: each media id is written at most once, into the set's own folder
// under "media-play", and the release deletes the folder. After the release
// every request answers none and nothing more is written; a crash's leftovers go
// with clearAll at the next start.
#pragma once

#include "model/base/future.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace pellavo::model {
class MediaItem;
}

namespace pellavo::core {

class MediaPlayFiles : public std::enable_shared_from_this<MediaPlayFiles> {
public:
    using Loader = std::function<model::Future<std::optional<QByteArray>>(const model::MediaItem&)>;
    static constexpr int64_t kMaxBytes = int64_t(1) << 30;

    // A set under "<base>/media-play/<microseconds>-<random>"; nothing is written
    // yet. Continuations run on the calling thread's event loop.
    [[nodiscard]] static std::shared_ptr<MediaPlayFiles> create(const QString& baseFolder, Loader loader);
    ~MediaPlayFiles();
    MediaPlayFiles(const MediaPlayFiles&) = delete;
    MediaPlayFiles& operator=(const MediaPlayFiles&) = delete;

    [[nodiscard]] const QString& folder() const { return m_folder; }
    [[nodiscard]] bool released() const { return m_released; }

    // The play file of a video or audio item: the first request for an id starts
    // its write, every later one answers the same. None for another kind, a size
    // over 1 GiB, bytes that cannot be had or whose format is of another kind, a
    // write that failed, or a release before the file was written. Never fails.
    [[nodiscard]] model::Future<std::optional<QString>> fileFor(const model::MediaItem& item);
    // Every later request answers none; the folder is deleted with its files.
    void release();

    // Deletes "<base>/media-play" with everything in it.
    static void clearAll(const QString& baseFolder);

private:
    MediaPlayFiles(QString folder, Loader loader);
    void write(const model::MediaItem& item, model::Promise<std::optional<QString>> answer);

    QString m_folder;
    Loader m_loader;
    std::map<QString, model::Future<std::optional<QString>>> m_pending;
    int m_counter = 0;
    bool m_released = false;
    std::unique_ptr<QObject> m_context;
};

// Placeholder bytes by media kind, each made once and shared: 24 bytes of an
// MP4 file-type box for video, the first 16 bytes of a WAVE header for audio,
// one zero byte for anything else.
struct MediaStandIn {
    [[nodiscard]] static const QByteArray& of(const model::MediaItem& item);
};

// "<left>/<right>", the slash only when left does not end with one.
[[nodiscard]] QString joinPath(const QString& left, const QString& right);

} // namespace pellavo::core
