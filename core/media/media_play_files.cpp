/*
 * Turns the bytes of audio and video items into files on disk and hands out their paths as
 * futures. fileFor remembers a request by media id and passes it to write, which asks the loader
 * for the bytes; they must pass a size and a format check before a second, queued step puts them
 * on disk. Both steps hold the set only weakly and test the released flag again, so a release
 * between them stops the write. Small fixed byte arrays stand in for media whose content is not
 * needed.
 */
#include "core/media/media_play_files.h"

#include "formats/package/durable_io.h"
#include "model/base/queued_call.h"
#include "model/media/media_item.h"
#include "model/media/media_sniffing.h"

#include <QDateTime>
#include <QRandomGenerator>

#include <system_error>

namespace pellavo::core {

namespace {

using Answer = std::optional<QString>;

bool playable(model::MediaKind kind)
{
    return kind == model::MediaKind::video || kind == model::MediaKind::audio;
}

} // namespace

// An empty left side does not end with a slash, so joining it with "a" gives "/a", a path from the
// root.
QString joinPath(const QString& left, const QString& right)
{
    return left.endsWith(u'/') ? left + right : left + u'/' + right;
}

std::shared_ptr<MediaPlayFiles> MediaPlayFiles::create(const QString& baseFolder, Loader loader)
{
    // Unique among the sets of this and other processes is all the name needs.
    const QString leaf = QString::number(QDateTime::currentMSecsSinceEpoch() * 1000) + u'-'
                         + QString::number(QRandomGenerator::global()->bounded(1 << 30));
    // The constructor is private, which rules out make_shared; a shared_ptr must own the set
    // because write calls weak_from_this.
    return std::shared_ptr<MediaPlayFiles>(
        new MediaPlayFiles(joinPath(joinPath(baseFolder, QStringLiteral("media-play")), leaf), std::move(loader)));
}

MediaPlayFiles::MediaPlayFiles(QString folder, Loader loader)
    : m_folder(std::move(folder)), m_loader(std::move(loader)), m_context(std::make_unique<QObject>())
{
}

MediaPlayFiles::~MediaPlayFiles() = default;

model::Future<std::optional<QString>> MediaPlayFiles::fileFor(const model::MediaItem& item)
{
    // The stored future is returned whatever its outcome, so an id that once got none is not tried
    // again.
    if (const auto found = m_pending.find(item.id()); found != m_pending.end())
        return found->second;
    model::Promise<Answer> answer;
    auto future = answer.future();
    // Stored before write runs, so a second request made while the loader works finds this entry
    // and starts no second write.
    m_pending.emplace(item.id(), future);
    // This is the size the item declares, and exactly 1 GiB still passes; write checks the bytes
    // really delivered.
    if (m_released || !playable(item.mediaKind()) || item.byteSize() > kMaxBytes)
        answer.complete(std::nullopt);
    else
        write(item, std::move(answer));
    return future;
}

void MediaPlayFiles::write(const model::MediaItem& item, model::Promise<Answer> answer)
{
    model::Future<std::optional<QByteArray>> bytes;
    try {
        bytes = m_loader(item);
    } catch (...) {
        // A loader that fails before it answers (a part that does not read, no memory): nothing to play, as
        // for bytes that never come.
        answer.complete(std::nullopt);
        return;
    }
    const std::weak_ptr<MediaPlayFiles> weak = weak_from_this();
    const model::MediaKind kind = item.mediaKind();
    bytes.whenDone(m_context.get(), [weak, kind, answer](const model::Future<std::optional<QByteArray>>& done) mutable {
        const auto self = weak.lock();
        // A failed future, one without a value and one whose value is none all become none here.
        const std::optional<QByteArray> got = done.isFailed() ? std::nullopt : done.value().value_or(std::nullopt);
        if (!self || self->m_released || !got || got->isEmpty() || got->size() > kMaxBytes) {
            answer.complete(std::nullopt);
            return;
        }
        const auto format = model::detectMediaFormat(QByteArrayView(*got).first(std::min(got->size(), model::kMediaSniffWindow)));
        // The bytes decide, not the item: an item declared as audio whose bytes are recognised as
        // video gets no file.
        if (!format || format->kind != kind) {
            answer.complete(std::nullopt);
            return;
        }
        // The counter moves on even when the write then fails, so no name comes twice within a
        // set; the first is "m0" with the detected format's extension.
        const QString path = joinPath(self->m_folder, QStringLiteral("m") + QString::number(self->m_counter++) + u'.'
                                                          + format->extension());
        // Written in a step of its own, so a long loader answer does not hold
        // the interface for the write as well.
        (void)model::postQueued(self->m_context.get(), [weak, path, bytes = *got, answer]() mutable {
            // The set may have been released or destroyed while this step was queued, and a file
            // written now would outlive the release.
            const auto set = weak.lock();
            if (!set || set->m_released) {
                answer.complete(std::nullopt);
                return;
            }
            try {
                formats::writeFileAtomically(path, bytes);
            } catch (const std::exception&) {
                answer.complete(std::nullopt);
                return;
            }
            answer.complete(path);
        });
    });
}

void MediaPlayFiles::release()
{
    // Set before the folder goes, so steps still queued write nothing into it.
    m_released = true;
    (void)formats::deleteDirectoryQuietly(m_folder);
}

void MediaPlayFiles::clearAll(const QString& baseFolder)
{
    (void)formats::deleteDirectoryQuietly(joinPath(baseFolder, QStringLiteral("media-play")));
}

const QByteArray& MediaStandIn::of(const model::MediaItem& item)
{
    static const QByteArray video = QByteArray::fromHex("000000186674797069736f6d0000020069736f6d6d703431");
    static const QByteArray audio = QByteArray::fromHex("524946462400000057415645666d7420");
    static const QByteArray other(1, '\0');
    switch (item.mediaKind()) {
    case model::MediaKind::video: return video;
    case model::MediaKind::audio: return audio;
    default: return other;
    }
}

} // namespace pellavo::core
