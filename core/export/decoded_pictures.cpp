/*
 * Supplies the bytes, decoded images and sizes of the pictures that draw lists name. Bytes come
 * from one of two sources: an asynchronous one, which prepare() must have read before the pictures
 * are asked for, or a blocking one, which the first asker calls on demand. Bytes and images are
 * kept as shared futures under one mutex, so later askers wait for the first one's result instead
 * of repeating its work. Reading and decoding run outside that mutex. Results read or decoded on
 * demand are counted against a shared budget, and slideDrawn() lets go of what a slide has just
 * used.
 */
#include "core/export/decoded_pictures.h"

#include "core/documents/document_session.h"
#include "core/export/export_files.h"
#include "formats/actor/document_actor.h"
#include "model/base/queued_call.h"
#include "model/document/presentation.h"
#include "model/media/media_item.h"
#include "render/drawlist/draw_image.h"
#include "render/drawlist/draw_list.h"

#include <QPointer>

#include <algorithm>
#include <cmath>
#include <vector>

namespace pellavo::core {

namespace {

// Wraps a value that is already known, so it can sit in the same map as results still being worked
// on.
template <class T>
std::shared_future<T> readyFuture(T value)
{
    std::promise<T> promise;
    promise.set_value(std::move(value));
    return promise.get_future().share();
}

// The ids a list may ask pictures for: its images, their fallbacks and its
// picture fills, in the order first met.
std::vector<QString> picturesAskedBy(const render::DrawList& list)
{
    std::vector<QString> ids;
    // The set finds repeats while the vector keeps the order; a picture used twice in a list is
    // listed once.
    std::set<QString> seen;
    const auto add = [&](const QString& id) {
        if (seen.insert(id).second)
            ids.push_back(id);
    };
    render::walkOps(list.ops, [&](const render::DrawOp& op) {
        if (op.is<render::DrawImage>()) {
            const auto& image = op.as<render::DrawImage>();
            add(image.assetId);
            if (image.fallback)
                add(*image.fallback);
        }
        return true;
    });
    for (const QString& id : *list.assetIds())
        add(id);
    return ids;
}

} // namespace

// The pictures of one prepare still to read, taken in order.
struct DecodedPictures::Step {
    // Goes null when the owner is destroyed, since the owner holds this object. The raw owner
    // pointer may be used only after this has been checked.
    QPointer<QObject> context;
    DecodedPictures* owner = nullptr;
    std::vector<QString> wanted;
    size_t next = 0;
    model::Promise<void> done;

    // Reads one picture and calls itself again from that read's continuation, so reads of one step
    // never overlap. The shared pointer held by the continuation keeps the step alive in between.
    static void run(const std::shared_ptr<Step>& self)
    {
        DecodedPictures* owner = self->context ? self->owner : nullptr;
        if (!owner || self->next >= self->wanted.size()) {
            // Completed also when the owner has gone, so that whoever waits for the preparation is
            // not left waiting.
            self->done.complete();
            return;
        }
        const QString assetId = self->wanted[self->next++];
        {
            // Held for the counter only; the source is called after it is released.
            std::lock_guard lock(owner->m_mutex);
            ++owner->m_reads;
        }
        // A read that fails, at once or later, is a picture without bytes below.
        const auto bytes =
            model::Future<std::optional<QByteArray>>::attempt([&] { return owner->m_bytesOf(assetId); });
        bytes.whenDone(self->context.data(), [self, assetId](const model::Future<std::optional<QByteArray>>& got) {
            if (!self->context) {
                self->done.complete();
                return;
            }
            // Flattens two levels: a failed read, a future without a value and a value without
            // bytes all become nullopt.
            std::optional<QByteArray> read = got.isFailed() ? std::nullopt : got.value().value_or(std::nullopt);
            if (!read)
                self->owner->failed(assetId);
            {
                std::lock_guard lock(self->owner->m_mutex);
                // A failed read is stored as well, so a later prepare() does not ask for the
                // picture again.
                self->owner->m_bytes[assetId] = readyFuture(std::move(read));
            }
            run(self);
        });
    }
};

DecodedPictures::DecodedPictures(BytesOf bytesOf)
    : m_bytesOf(std::move(bytesOf)), m_fonts(render::PictureDecoder::registryFonts()),
      m_context(std::make_unique<QObject>())
{
}

// The session helper is copied into the function, so the caller's own object need not outlive this
// one.
DecodedPictures::DecodedPictures(const SessionImageBytes& session)
    : DecodedPictures(BytesOf([session](const QString& id) { return session.bytesOf(id); }))
{
}

// m_bytesOf stays empty here, which makes prepare() finish at once and leaves the reading to
// bytes().
DecodedPictures::DecodedPictures(ReadNow readNow)
    : m_readNow(std::move(readNow)), m_fonts(render::PictureDecoder::registryFonts()),
      m_context(std::make_unique<QObject>())
{
}

DecodedPictures::ReadNow DecodedPictures::packageReader(std::shared_ptr<formats::DocumentActor> actor,
                                                        model::Presentation presentation,
                                                        std::map<QString, QByteArray> held)
{
    // The function owns all it needs: the presentation and the held bytes by value, the worker
    // through a shared pointer. It can therefore be called after the arguments of packageReader
    // have gone.
    return [actor = std::move(actor), presentation = std::move(presentation),
            held = std::move(held)](const QString& mediaId) -> std::optional<QByteArray> {
        // Held bytes win over the package and need no worker, so they are found even when actor is
        // null.
        if (const auto kept = held.find(mediaId); kept != held.end())
            return kept->second;
        std::optional<QByteArray> read;
        try {
            // Only media whose source is the package are read here, and the call waits for the
            // worker's answer. Anything else gives no bytes.
            if (const auto item = presentation.mediaItem(mediaId);
                actor && item && item->source().kind == model::MediaSourceKind::package)
                read = actor->readEntry(item->source().path).result.get();
        } catch (const std::exception&) {
            read.reset();
        }
        return read;
    };
}

std::shared_ptr<DecodedPictures> DecodedPictures::ofSession(const DocumentSession& session)
{
    // One snapshot serves both the media lookup and the held bytes, so the two belong to the same
    // state of the document.
    const model::Presentation current = session.state().current();
    formats::MediaMap held = session.mediaForSave(current);
    return std::make_shared<DecodedPictures>(
        packageReader(session.packageActor(), current, std::move(held)));
}

std::shared_ptr<DecodedPictures> DecodedPictures::ofPackage(std::shared_ptr<formats::DocumentActor> actor,
                                                            const model::Presentation& presentation)
{
    return std::make_shared<DecodedPictures>(packageReader(std::move(actor), presentation));
}

DecodedPictures::~DecodedPictures() = default;

// The longer side in whole pixels, at least 1 and at most the decoder's cap. 300.2 by 200 gives
// 301, and 0 by 0 gives 1. NaN is tested for because converting it to int is undefined.
int DecodedPictures::sideFor(double width, double height)
{
    const double side = std::ceil(std::max(width, height));
    return std::isnan(side) ? 1 : int(std::clamp(side, 1.0, double(render::PictureDecoder::kCappedSide)));
}

model::Future<void> DecodedPictures::prepare(const render::DrawList& list)
{
    // Without an asynchronous source there is nothing to fetch in advance.
    if (!m_bytesOf)
        return model::Future<void>::ready();
    auto step = std::make_shared<Step>();
    step->context = m_context.get();
    step->owner = this;
    {
        // Ids that already have an entry are skipped, whether their read succeeded or failed. The
        // lock must be released before run(), which takes it itself.
        std::lock_guard lock(m_mutex);
        for (const QString& id : picturesAskedBy(list))
            if (!m_bytes.count(id) && std::find(step->wanted.begin(), step->wanted.end(), id) == step->wanted.end())
                step->wanted.push_back(id);
    }
    auto done = step->done.future();
    Step::run(step);
    return done;
}

void DecodedPictures::failed(const QString& assetId)
{
    std::lock_guard lock(m_mutex);
    m_failed.insert(assetId);
}

// The first asker of an unread picture puts a future in the map, then reads without the lock;
// others find that future and wait on it. With an asynchronous source nothing is read here, and an
// id that was not prepared gives nullopt.
std::optional<QByteArray> DecodedPictures::bytes(const QString& assetId)
{
    std::promise<std::optional<QByteArray>> promise;
    std::shared_future<std::optional<QByteArray>> answer;
    bool mine = false;
    {
        std::lock_guard lock(m_mutex);
        if (const auto found = m_bytes.find(assetId); found != m_bytes.end()) {
            answer = found->second;
        } else if (m_readNow) {
            answer = m_bytes[assetId] = promise.get_future().share();
            mine = true;
            ++m_reads;
        } else {
            return std::nullopt;
        }
    }
    if (mine) {
        std::optional<QByteArray> read;
        try {
            read = m_readNow(assetId);
        } catch (...) {
            // A picture whose bytes do not read (a part that fails, no memory) is failed below, like one that
            // has none.
            read.reset();
        }
        if (!read)
            failed(assetId);
        // Measured before the bytes are moved into the promise.
        const int64_t size = read ? read->size() : 0;
        promise.set_value(std::move(read));
        std::lock_guard lock(m_mutex);
        // Counting an entry that has gone would charge the budget for bytes the map no longer
        // holds. The local future still has the answer.
        if (!m_bytes.count(assetId))
            return answer.get(); // let go meanwhile by slideDrawn
        m_readUse.touch(assetId, *m_share, size);
        // Read on demand: what went may be read again.
        m_readUse.trim(*m_share, assetId, [this](const QString& id) { m_bytes.erase(id); });
    }
    return answer.get();
}

// Images are kept by id and longer side, so 400 by 300 and 400 by 100 share one entry. The first
// asker decodes and the others wait. A picture without bytes, or one that does not decode, is kept
// as a null image.
QImage DecodedPictures::image(const QString& assetId, double width, double height)
{
    const std::pair<QString, int> key{assetId, sideFor(width, height)};
    std::promise<QImage> promise;
    std::shared_future<QImage> answer;
    bool mine = false;
    {
        std::lock_guard lock(m_mutex);
        auto [it, inserted] = m_decoded.try_emplace(key);
        if (inserted) {
            it->second = promise.get_future().share();
            mine = true;
        } else {
            // Marks the entry as used again, so that it is not among the first to go. A new entry
            // is counted further down, once its size is known.
            m_decodedUse.touch(key, *m_share);
        }
        answer = it->second;
    }
    if (mine) {
        QImage decoded;
        // Called without the lock, because bytes() takes it and may spend time reading.
        if (const auto data = bytes(assetId)) {
            try {
                decoded = render::PictureDecoder::decode(*data, key.second, m_fonts);
            } catch (const std::exception&) {
                decoded = QImage();
            }
            if (decoded.isNull())
                failed(assetId);
        }
        const int64_t size = decoded.sizeInBytes();
        promise.set_value(std::move(decoded));
        std::lock_guard lock(m_mutex);
        if (!m_decoded.count(key))
            return answer.get(); // let go meanwhile by slideDrawn
        m_decodedUse.touch(key, *m_share, size);
        // The pictures of slides drawn a while ago go first; a later slide that
        // shows one again decodes it again.
        m_decodedUse.trim(*m_share, key, [this](const std::pair<QString, int>& gone) { m_decoded.erase(gone); });
    }
    return answer.get();
}

// Never waits for a read or a decode: it answers with what is ready and starts what is missing. If
// bytes are missing, a reader thread fetches them and the call is repeated on the context's
// thread; if they are there, the decode starts at once.
QImage DecodedPictures::imageOrLater(const QString& assetId, double width, double height,
                                     std::function<void()> decoded)
{
    const std::pair<QString, int> key{assetId, sideFor(width, height)};
    std::optional<QByteArray> data;
    QImage largest;
    {
        std::lock_guard lock(m_mutex);
        if (const auto found = m_decoded.find(key); found != m_decoded.end()) {
            return found->second.wait_for(std::chrono::seconds(0)) == std::future_status::ready ? found->second.get()
                                                                                                 : QImage();
        }
        // Keys sort by id and then by side, so the last ready entry is the largest. With sides 200
        // and 800 ready and 400 asked for, the 800 image stands in until the 400 one is decoded.
        for (auto it = m_decoded.lower_bound({assetId, 0}); it != m_decoded.end() && it->first.first == assetId; ++it)
            if (it->second.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
                largest = it->second.get();
        const auto bytes = m_bytes.find(assetId);
        if (!m_decoding.count(key) && bytes == m_bytes.end() && m_readNow) {
            // Read on a thread of the set's own, then asked again from the set's thread.
            m_decoding.insert(key);
            const model::QueuedTarget target(m_context.get());
            m_readers.start([this, target, key, width, height,
                                                               decoded = std::move(decoded)]() mutable {
                (void)this->bytes(key.first);
                (void)target.post([this, key, width, height, decoded = std::move(decoded)]() mutable {
                    {
                        std::lock_guard lock(m_mutex);
                        // Has to go before the repeated call, which would otherwise take the key
                        // for one still in work and return without decoding.
                        m_decoding.erase(key);
                    }
                    (void)imageOrLater(key.first, width, height, std::move(decoded));
                });
            });
            return largest;
        }
        // A key already in work starts no second decode. Bytes that are still being read, or that
        // could not be read, start none either.
        if (m_decoding.count(key) || bytes == m_bytes.end()
            || bytes->second.wait_for(std::chrono::seconds(0)) != std::future_status::ready || !bytes->second.get())
            return largest;
        m_decoding.insert(key);
        // Copied out under the lock, because the map entry may be erased once it is released.
        data = bytes->second.get();
    }
    QPointer<QObject> context = m_context.get();
    render::decodePictureCapped(*data, key.second, m_context.get(),
                                [this, context, key, decoded = std::move(decoded)](std::optional<QImage> image) {
                                    // Checked before any member is touched, since this object may
                                    // have gone while the picture was decoded.
                                    if (!context)
                                        return;
                                    {
                                        std::lock_guard lock(m_mutex);
                                        // The mark goes and the result arrives under one lock, so
                                        // no other call can find the key neither in work nor
                                        // decoded and start again.
                                        m_decoding.erase(key);
                                        m_decoded[key] = readyFuture(image.value_or(QImage()));
                                        // Inserted directly, because failed() would lock the mutex
                                        // that is already held here.
                                        if (!image || image->isNull())
                                            m_failed.insert(key.first);
                                    }
                                    // Called after the lock is released, so it may ask this object
                                    // for pictures again.
                                    if (decoded)
                                        decoded();
                                });
    return largest;
}

// The size found in the picture's own bytes, remembered by id. Without wait, bytes not yet ready
// give an empty size that is not remembered, so a later call can still find the real one.
QSize DecodedPictures::sourceOf(const QString& assetId, bool wait)
{
    std::optional<QByteArray> data;
    {
        std::lock_guard lock(m_mutex);
        if (const auto known = m_sources.find(assetId); known != m_sources.end())
            return known->second;
        if (!wait) {
            const auto found = m_bytes.find(assetId);
            if (found == m_bytes.end() || found->second.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
                return {};
            data = found->second.get();
        }
    }
    if (wait)
        data = bytes(assetId);
    const QSize size = data ? render::PictureDecoder::sourceSize(*data).value_or(QSize()) : QSize();
    std::lock_guard lock(m_mutex);
    // When two threads worked out the same size, the first entry stays.
    m_sources.emplace(assetId, size);
    return size;
}

render::ResolvedPicture DecodedPictures::picture(const QString& assetId, double width, double height)
{
    QImage decoded = image(assetId, width, height);
    if (decoded.isNull())
        return {};
    return {std::move(decoded), sourceOf(assetId, true)};
}

// Works the sizes out from the bytes without calling image(), so no decoded picture is added to
// the set.
std::optional<render::PictureSizes> DecodedPictures::sizes(const QString& assetId, double width, double height)
{
    const auto data = bytes(assetId);
    if (!data)
        return std::nullopt;
    const auto image = render::RasterDecoder::sizeAt(*data, sideFor(width, height));
    if (!image)
        return std::nullopt;
    return render::PictureSizes{*image, sourceOf(assetId, true)};
}

render::ResolvedPicture DecodedPictures::pictureOrLater(const QString& assetId, double width, double height,
                                                        std::function<void()> decoded)
{
    // The source size stays empty until the bytes are there, so a first answer may lack both image
    // and size.
    return {imageOrLater(assetId, width, height, std::move(decoded)), sourceOf(assetId, false)};
}

// Called after a slide is drawn. The first slide to show a picture drops its images and its bytes
// read on demand; from the second slide on they stay, as the picture is evidently shared, until
// the budget pushes them out.
void DecodedPictures::slideDrawn(const render::DrawList& list)
{
    const std::vector<QString> asked = picturesAskedBy(list);
    const auto ready = [](const auto& future) {
        return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    };
    std::lock_guard lock(m_mutex);
    for (const QString& id : asked) {
        // Counts slides, not uses: the asked list holds each id once, however often the slide
        // shows it.
        if (++m_drawnBy[id] > 1)
            continue;
        for (auto it = m_decoded.lower_bound({id, 0}); it != m_decoded.end() && it->first.first == id;) {
            // An entry still being worked on stays, so that others asking for it keep sharing that
            // work.
            if (!ready(it->second) || m_decoding.count(it->first)) {
                ++it;
                continue;
            }
            m_decodedUse.forget(it->first, *m_share);
            it = m_decoded.erase(it);
        }
        // Only what was read on demand can be read again.
        if (const auto bytes = m_bytes.find(id); m_readNow && bytes != m_bytes.end() && ready(bytes->second)) {
            m_readUse.forget(id, *m_share);
            m_bytes.erase(bytes);
        }
    }
}

void DecodedPictures::useBudget(render::PictureBudget& budget)
{
    std::lock_guard lock(m_mutex);
    // Read before the assignment destroys the old share; the amount is then charged to the new
    // budget, so what is held stays counted.
    const int64_t held = m_share->held();
    m_share = std::make_unique<render::PictureBudget::Share>(budget);
    m_share->add(held);
}

int64_t DecodedPictures::heldBytes() const
{
    std::lock_guard lock(m_mutex);
    // Bytes stored by prepare() are in neither total.
    return m_decodedUse.total() + m_readUse.total();
}

// Drops images and source sizes but keeps the bytes, so pictures can be decoded again without a
// read. A decode running in image() still answers its askers and then finds its entry gone.
void DecodedPictures::dispose()
{
    std::lock_guard lock(m_mutex);
    m_decoded.clear();
    m_decodedUse.clear(*m_share);
    m_sources.clear();
}

int DecodedPictures::reads() const
{
    std::lock_guard lock(m_mutex);
    // Counts reads begun, including those that failed.
    return m_reads;
}

int DecodedPictures::failedCount() const
{
    std::lock_guard lock(m_mutex);
    // Counts pictures, not failures: one that fails at two sizes counts once.
    return int(m_failed.size());
}

} // namespace pellavo::core
