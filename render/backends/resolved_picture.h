// How painters ask for pictures, and what they are answered with.
#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

namespace pellavo::render {

// A picture as a resolver gives it: the decoded image and the pixel size of the
// picture it was decoded from. A tiled fill repeats the source's pixels, so its tile
// keeps one size whatever size the picture was decoded at. A resolver that does not
// know the source (or gives a plain image) makes the image its own source.
struct ResolvedPicture {
    ResolvedPicture() = default;
    // Implicit, so that a resolver may answer with a plain image.
    ResolvedPicture(QImage image, QSize source = {}) : image(std::move(image)), source(source) {}

    QImage image;
    QSize source;

    // source when both its sides are positive, else the image's size.
    [[nodiscard]] QSize sourceSize() const { return source.width() > 0 && source.height() > 0 ? source : image.size(); }
};

// (asset id, wanted width, wanted height in device pixels the whole, uncropped
// picture covers) to the decoded picture, or a null image while it is not available.
using PictureResolver = std::function<ResolvedPicture(const QString& assetId, double width, double height)>;

// The sizes of what a resolver answers for the same question, told without decoding:
// its image's and its source's (empty when it gives none). None when they cannot be
// told beforehand (a drawn picture, a header that tells nothing).
struct PictureSizes {
    QSize image;
    QSize source;
};
using PictureSizer = std::function<std::optional<PictureSizes>(const QString& assetId, double width, double height)>;

} // namespace pellavo::render
