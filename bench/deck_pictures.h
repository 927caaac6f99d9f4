// The pictures of one deck opened through the document worker, read from its
// package and decoded once per size: what the stage drivers give their recorded
// slide pictures.
#pragma once

#include "formats/actor/document_actor.h"
#include "model/document/presentation.h"
#include "model/media/media_item.h"
#include "render/pictures/picture_decoder.h"

#include <QImage>
#include <QString>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <optional>

namespace pellavo::bench {

// Pictures of one open deck, read from the package and decoded once per size.
class DeckPictures {
public:
    DeckPictures(std::shared_ptr<formats::DocumentActor> actor, model::Presentation presentation)
        : m_actor(std::move(actor)), m_presentation(std::move(presentation))
    {
    }

    QImage image(const QString& mediaId, double width, double height)
    {
        const int side = std::clamp(int(std::ceil(std::max(width, height))), 1, render::PictureDecoder::kCappedSide);
        const QString key = mediaId + QLatin1Char('@') + QString::number(side);
        if (const auto it = m_images.find(key); it != m_images.end())
            return it->second;
        QImage decoded;
        try {
            if (const auto item = m_presentation.mediaItem(mediaId);
                item && item->source().kind == model::MediaSourceKind::package) {
                const auto bytes = bytesOf(item->source().path);
                if (bytes)
                    decoded = render::PictureDecoder::decode(*bytes, side, m_fonts);
            }
        } catch (const std::exception&) {
            decoded = QImage();
        }
        m_images.emplace(key, decoded);
        return decoded;
    }

private:
    std::optional<QByteArray> bytesOf(const QString& path)
    {
        if (const auto it = m_bytes.find(path); it != m_bytes.end())
            return it->second;
        std::optional<QByteArray> read;
        try {
            read = m_actor->readEntry(path).result.get();
        } catch (const std::exception&) {
            read.reset();
        }
        m_bytes.emplace(path, read);
        return read;
    }

    std::shared_ptr<formats::DocumentActor> m_actor;
    const model::Presentation m_presentation;
    const render::PictureDecoder::FontMapping m_fonts = render::PictureDecoder::registryFonts();
    std::map<QString, std::optional<QByteArray>> m_bytes;
    std::map<QString, QImage> m_images;
};

} // namespace pellavo::bench
