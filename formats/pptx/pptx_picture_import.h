// Pictures a PPTX part points to, imported as media items once per package entry.
//
// Importing reads only the head of a picture's entry: the item refers to the
// entry and describes it from its header (format, pixel size) and its
// declared size, and whoever needs the bytes (drawing, saving) reads them
// from the package then. So opening a deck costs the same whatever the size
// of its pictures, and no picture is held whole.
#pragma once

#include "formats/pptx/pptx_appearance.h"
#include "model/base/ref.h"
#include "model/media/image_format.h"
#include "model/media/media_item.h"

#include <QByteArrayView>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace pellavo::formats {

class Package;
struct OpcRelationship;

class PptxPictureImporter {
public:
    // A fresh media id for each imported picture.
    using NewId = std::function<QString()>;
    // The pixel size of an accepted picture when it can be told from the head
    // of its bytes; may be empty.
    using PixelProbe = std::function<std::optional<std::pair<int, int>>(QByteArrayView bytes, model::ImageFormat)>;

    // SVG pictures above this size are not imported.
    static constexpr int64_t kMaxSvgBytes = 10485760;
    // How much of a picture importing reads: its format shows in the first
    // 4096 bytes, and its pixel size in every common file well within this
    // (a JPEG's frame header may follow some large metadata segments).
    static constexpr int64_t kHeadBytes = 262144;

    PptxPictureImporter(const Package& package, NewId newId, PixelProbe probe = {});

    // The media id of the picture the relationship targets, importing it the
    // first time its entry is asked for. None for no relationship, an external
    // or unresolved target, a missing, folder or empty entry, a format other
    // than jpeg, png, gif, bmp, webp, svg, emf and wmf, or an oversized SVG;
    // failures are remembered too. The item's size is the entry's declared
    // size (held to when the bytes are read) and its digest is left empty (it
    // would need every byte). A PackageRejected from reading the head is not
    // caught: an entry that cannot be inflated stops the whole read (a fault
    // past the head shows when the bytes are read).
    [[nodiscard]] std::optional<QString> import(const OpcRelationship* relationship);

    // The items imported, in import order.
    [[nodiscard]] const std::vector<model::Ref<model::MediaItem>>& items() const { return m_items; }

private:
    [[nodiscard]] std::optional<QString> importEntry(const QString& entryName);

    const Package& m_package;
    NewId m_newId;
    PixelProbe m_probe;
    std::map<QString, std::optional<QString>> m_byEntry;
    std::vector<model::Ref<model::MediaItem>> m_items;
};

// The relationships of one part resolving the pictures of its fills.
class PptxPartPictures final : public PptxPictureSource {
public:
    // onExternalLink records the refused "externalLink" item for the current
    // slide and object; it may be empty.
    PptxPartPictures(const std::vector<OpcRelationship>& relationships, PptxPictureImporter& importer,
                     std::function<void()> onExternalLink);

    [[nodiscard]] std::optional<QString> pictureFor(std::optional<QStringView> relationshipId) override;
    [[nodiscard]] bool isExternalTarget(std::optional<QStringView> relationshipId) const override;
    void recordExternalLink() override;

private:
    [[nodiscard]] const OpcRelationship* find(std::optional<QStringView> id) const;

    const std::vector<OpcRelationship>& m_relationships;
    PptxPictureImporter& m_importer;
    std::function<void()> m_onExternalLink;
};

} // namespace pellavo::formats
