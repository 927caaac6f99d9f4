// The decoded pictures of one image export. Slides are drawn one after the
// other; each is prepared first, so its pictures are decoded at the size it
// draws them, and a picture is decoded again only when a later slide needs it
// larger. One export owns one set and disposes of it at its end, whatever the
// outcome.
#pragma once

#include "model/base/future.h"

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

namespace pellavo::render {
class DrawList;
}

namespace pellavo::core {

class SessionImageBytes;

class DecodedPictures {
public:
    using BytesOf = std::function<model::Future<std::optional<QByteArray>>(const QString& assetId)>;

    // Continuations run on the calling thread.
    explicit DecodedPictures(BytesOf bytesOf);
    explicit DecodedPictures(const SessionImageBytes& session);
    ~DecodedPictures();
    DecodedPictures(const DecodedPictures&) = delete;
    DecodedPictures& operator=(const DecodedPictures&) = delete;

    // Decodes, one after the other, every picture the list draws that is not
    // decoded yet at max(w, h) x scale pixels on its long side (at most 4096); a
    // picture without bytes, or that does not decode, is not asked for again.
    // Completes once they are done; never fails.
    [[nodiscard]] model::Future<void> prepare(const render::DrawList& list, double scale);
    [[nodiscard]] std::optional<QImage> resolve(const QString& assetId) const;
    // Lets every decoded picture go.
    void dispose();

    // How many times bytes were asked for (for tests and benches).
    [[nodiscard]] int reads() const { return m_reads; }
    // Pictures that had no bytes or did not decode.
    [[nodiscard]] int failedCount() const { return int(m_failed.size()); }

private:
    struct Step;

    BytesOf m_bytesOf;
    std::map<QString, QImage> m_decoded;
    std::set<QString> m_failed;
    int m_reads = 0;
    std::unique_ptr<QObject> m_context;
};

} // namespace pellavo::core
