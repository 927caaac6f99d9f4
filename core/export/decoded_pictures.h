// The pictures of one image export or export preview, and of the export driver:
// every road that draws a slide into a file or a preview page takes its pictures
// from here, so they all draw the same pictures at the same sizes.
//
// Which pictures a slide needs is what its draw list asks for: images, their
// fallbacks and picture fills alike (a master's or layout's picture background is
// a fill). Bytes are read once per picture; a picture is decoded once per pixel
// side the painter asks for and kept until dispose. One export owns one set and
// disposes of it at its end, whatever the outcome.
#pragma once

#include "model/base/future.h"
#include "model/base/worker_pool.h"
#include "render/backends/resolved_picture.h"
#include "render/pictures/picture_budget.h"
#include "render/pictures/picture_decoder.h"

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>
#include <list>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

namespace pellavo::formats {
class DocumentActor;
}

namespace pellavo::model {
class Presentation;
}

namespace pellavo::render {
class DrawList;
}

namespace pellavo::core {

class DocumentSession;
class SessionImageBytes;

class DecodedPictures {
public:
    // Asked on the thread that made the set; continuations run there.
    using BytesOf = std::function<model::Future<std::optional<QByteArray>>(const QString& assetId)>;
    // Asked on the drawing thread that first needs the picture.
    using ReadNow = std::function<std::optional<QByteArray>(const QString& assetId)>;

    // Bytes come through prepare. Make it on the interface thread (metafile
    // fonts are matched with the registry).
    explicit DecodedPictures(BytesOf bytesOf);
    explicit DecodedPictures(const SessionImageBytes& session);
    // Bytes are read when a picture is first drawn; prepare has nothing to do.
    explicit DecodedPictures(ReadNow readNow);
    // The pictures of a deck the actor holds open, read from its package when first drawn.
    [[nodiscard]] static std::shared_ptr<DecodedPictures> ofPackage(std::shared_ptr<formats::DocumentActor> actor,
                                                                     const model::Presentation& presentation);
    // The pictures of the session's current revision, read on the drawing threads
    // through packageReader; made on the session's thread.
    [[nodiscard]] static std::shared_ptr<DecodedPictures> ofSession(const DocumentSession& session);
    // Reads from any thread: the bytes `held` in memory under a media id (pictures
    // added since the open), else the presentation's package entry through the
    // actor (none without one).
    [[nodiscard]] static ReadNow packageReader(std::shared_ptr<formats::DocumentActor> actor,
                                               model::Presentation presentation,
                                               std::map<QString, QByteArray> held = {});
    ~DecodedPictures();
    DecodedPictures(const DecodedPictures&) = delete;
    DecodedPictures& operator=(const DecodedPictures&) = delete;

    // Reads, one after the other, the bytes of every picture the list may draw
    // that were not asked for yet. Completes once they are in; never fails.
    [[nodiscard]] model::Future<void> prepare(const render::DrawList& list);

    // The picture at min(ceil(max(width, height)), 4096) pixels on its long
    // side, decoded now on the calling thread unless held; a null image when it
    // has no bytes or does not decode. Safe from several threads at once.
    [[nodiscard]] QImage image(const QString& assetId, double width, double height);
    // For painting that must not wait: the picture at that side when held, else
    // the largest held of it (none when none is), and the decode of that side
    // started on the picture workers; `decoded` is called on the set's thread
    // when it arrives. Bytes must have come through prepare.
    [[nodiscard]] QImage imageOrLater(const QString& assetId, double width, double height,
                                      std::function<void()> decoded);

    // image() and imageOrLater() with the picture's own pixel size (from its
    // header, once per picture) as their source, as painters take them. The later
    // one tells the source only once the bytes are in, and never waits for them.
    [[nodiscard]] render::ResolvedPicture picture(const QString& assetId, double width, double height);
    // The sizes picture() answers with for the same question, from the picture's
    // header (its bytes are read); none for a drawn picture.
    [[nodiscard]] std::optional<render::PictureSizes> sizes(const QString& assetId, double width, double height);
    [[nodiscard]] render::ResolvedPicture pictureOrLater(const QString& assetId, double width, double height,
                                                         std::function<void()> decoded);

    // The picture's bytes: read now when reading on demand (once; later askers
    // wait for that read), else those prepare read; none when absent or unread.
    [[nodiscard]] std::optional<QByteArray> bytes(const QString& assetId);

    // Tells that a slide of the export is drawn: the pictures its list asks for
    // that no slide drawn before asked for are let go (decoded and read), as a
    // picture of one slide is seldom drawn again; one a second slide asks for
    // (a master's or a layout's, a picture repeated) is kept under the budget.
    // Pictures still being decoded or read stay. Safe from several threads.
    void slideDrawn(const render::DrawList& list);

    // Lets every decoded picture go.
    void dispose();

    // Decoded pictures and bytes read on demand are counted in the program's one
    // picture budget (render/pictures/picture_budget.h); while the readers hold
    // more than it, those used longest ago go (and are read or decoded again if
    // asked for). Pictures being decoded or read are never let go. Another budget
    // (a test's) is taken before anything is held.
    void useBudget(render::PictureBudget& budget);
    // What the set holds now, decoded and read (for tests and benches).
    [[nodiscard]] int64_t heldBytes() const;

    // How many times bytes were asked for (for tests and benches).
    [[nodiscard]] int reads() const;
    // Pictures that had no bytes or did not decode.
    [[nodiscard]] int failedCount() const;

    [[nodiscard]] static int sideFor(double width, double height);

private:
    struct Step;

    // Entries in the order of their last use, with their sizes, counted in a share
    // of the budget.
    template <class Key>
    class Use {
    public:
        void touch(const Key& key, render::PictureBudget::Share& share, std::optional<int64_t> size = std::nullopt)
        {
            auto found = m_at.find(key);
            if (found == m_at.end()) {
                if (!size)
                    return;
                m_order.push_front(key);
                m_at.emplace(key, std::make_pair(m_order.begin(), *size));
                m_total += *size;
                share.add(*size);
                return;
            }
            m_order.splice(m_order.begin(), m_order, found->second.first);
        }
        // Drops the oldest entries but `keep` while the readers are over the budget.
        template <class Drop>
        void trim(render::PictureBudget::Share& share, const Key& keep, Drop drop)
        {
            for (auto it = m_order.end(); it != m_order.begin() && share.pressed();) {
                --it;
                if (*it == keep)
                    continue;
                const auto at = m_at.find(*it);
                m_total -= at->second.second;
                share.remove(at->second.second);
                drop(*it);
                m_at.erase(at);
                it = m_order.erase(it);
            }
        }
        [[nodiscard]] int64_t total() const { return m_total; }
        void forget(const Key& key, render::PictureBudget::Share& share)
        {
            const auto at = m_at.find(key);
            if (at == m_at.end())
                return;
            m_total -= at->second.second;
            share.remove(at->second.second);
            m_order.erase(at->second.first);
            m_at.erase(at);
        }
        void clear(render::PictureBudget::Share& share)
        {
            share.remove(m_total);
            *this = {};
        }

    private:
        std::list<Key> m_order; // most recent first
        std::map<Key, std::pair<typename std::list<Key>::iterator, int64_t>> m_at;
        int64_t m_total = 0;
    };

    void failed(const QString& assetId);
    // The picture's own size (empty when it cannot be told); without waiting for
    // bytes still being read unless `wait`.
    [[nodiscard]] QSize sourceOf(const QString& assetId, bool wait);

    BytesOf m_bytesOf;
    ReadNow m_readNow;
    const render::PictureDecoder::FontMapping m_fonts;
    mutable std::mutex m_mutex;
    std::map<QString, std::shared_future<std::optional<QByteArray>>> m_bytes;
    std::map<std::pair<QString, int>, std::shared_future<QImage>> m_decoded;
    std::set<std::pair<QString, int>> m_decoding;
    std::set<QString> m_failed;
    std::map<QString, QSize> m_sources;
    // How many drawn slides asked for each picture.
    std::map<QString, int> m_drawnBy;
    std::unique_ptr<render::PictureBudget::Share> m_share
        = std::make_unique<render::PictureBudget::Share>(render::PictureBudget::shared());
    Use<std::pair<QString, int>> m_decodedUse;
    Use<QString> m_readUse;
    int m_reads = 0;
    std::unique_ptr<QObject> m_context;
    // Reads for imageOrLater when reading on demand; joined first.
    model::WorkerPool m_readers{QStringLiteral("pellavo.picread")};
};

} // namespace pellavo::core
