#include "core/export/decoded_pictures.h"

#include "core/export/export_files.h"
#include "render/drawlist/draw_image.h"
#include "render/drawlist/draw_list.h"
#include "render/pictures/picture_decoder.h"

#include <QPointer>

#include <algorithm>
#include <cmath>
#include <vector>

namespace pellavo::core {

namespace {
constexpr int kLargestSide = 4096;
}

// The pictures of one prepare still to decode, taken in order.
struct DecodedPictures::Step {
    QPointer<QObject> context;
    DecodedPictures* owner = nullptr;
    std::vector<std::pair<QString, double>> wanted;
    size_t next = 0;
    model::Promise<void> done;

    static void run(const std::shared_ptr<Step>& self)
    {
        DecodedPictures* owner = self->context ? self->owner : nullptr;
        if (!owner || self->next >= self->wanted.size()) {
            self->done.complete();
            return;
        }
        // Plain names rather than a structured binding: lambdas capture them below.
        const auto& wanted = self->wanted[self->next++];
        const QString assetId = wanted.first;
        const double needed = wanted.second;
        model::Future<std::optional<QByteArray>> bytes;
        ++owner->m_reads;
        try {
            bytes = owner->m_bytesOf(assetId);
        } catch (...) {
            bytes = model::Future<std::optional<QByteArray>>::ready(std::nullopt);
        }
        const int side = std::min(kLargestSide, std::max(1, int(std::ceil(needed))));
        bytes.whenDone(self->context.data(), [self, assetId, side](const model::Future<std::optional<QByteArray>>& got) {
            const std::optional<QByteArray> read = got.isFailed() ? std::nullopt : got.value().value_or(std::nullopt);
            if (!self->context) {
                self->done.complete();
                return;
            }
            if (!read) {
                self->owner->m_failed.insert(assetId);
                run(self);
                return;
            }
            render::decodePictureCapped(*read, side, self->context.data(),
                                        [self, assetId](std::optional<QImage> image) {
                                            if (self->context) {
                                                if (image && !image->isNull())
                                                    self->owner->m_decoded[assetId] = *image;
                                                else
                                                    self->owner->m_failed.insert(assetId);
                                            }
                                            run(self);
                                        });
        });
    }
};

DecodedPictures::DecodedPictures(BytesOf bytesOf)
    : m_bytesOf(std::move(bytesOf)), m_context(std::make_unique<QObject>())
{
}

DecodedPictures::DecodedPictures(const SessionImageBytes& session)
    : DecodedPictures([session](const QString& id) { return session.bytesOf(id); })
{
}

DecodedPictures::~DecodedPictures() = default;

model::Future<void> DecodedPictures::prepare(const render::DrawList& list, double scale)
{
    // The largest size each picture is drawn at, in the order first met.
    std::vector<std::pair<QString, double>> needed;
    render::walkOps(list.ops, [&](const render::DrawOp& op) {
        if (!op.is<render::DrawImage>())
            return true;
        const auto& image = static_cast<const render::DrawImage&>(op);
        const double size = std::max(image.width, image.height) * scale;
        if (std::isnan(size))
            return true;
        const auto at = std::find_if(needed.begin(), needed.end(), [&](const auto& e) { return e.first == image.assetId; });
        if (at == needed.end())
            needed.emplace_back(image.assetId, size);
        else if (size > at->second)
            at->second = size;
        return true;
    });
    auto step = std::make_shared<Step>();
    step->context = m_context.get();
    step->owner = this;
    for (const auto& [assetId, size] : needed) {
        if (m_failed.count(assetId))
            continue;
        if (const auto found = m_decoded.find(assetId); found != m_decoded.end()
            && std::max(found->second.width(), found->second.height()) >= std::min(double(kLargestSide), size))
            continue;
        step->wanted.emplace_back(assetId, size);
    }
    auto done = step->done.future();
    Step::run(step);
    return done;
}

std::optional<QImage> DecodedPictures::resolve(const QString& assetId) const
{
    const auto found = m_decoded.find(assetId);
    return found == m_decoded.end() ? std::nullopt : std::optional<QImage>(found->second);
}

void DecodedPictures::dispose()
{
    m_decoded.clear();
}

} // namespace pellavo::core
