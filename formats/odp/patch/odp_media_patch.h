// Media frames of an opened ODP package patched in place: the plug-in's
// link, the poster picture and the playback parameters.
//
// Only what differs between the two revisions is written; parameters and
// attributes the program does not know stay as they were. A frame whose shape
// the patch cannot work with is reported as an XmlStateError whose message is
// the reason ("media.plugin", "media", "media.poster"), which the patcher
// turns into a refusal of the object.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace pellavo::model {
class MediaItem;
class MediaObject;
} // namespace pellavo::model

namespace pellavo::formats {

class OdfNames;
class OdpAnchors;
class Package;
class PackageEdit;
class XElement;
class XmlPart;

class OdpMediaPatch {
public:
    // Media id to the package entry holding its bytes, none when it has none.
    using PathLookup = std::function<std::optional<QString>(const QString& mediaId)>;

    static void mediaFrame(const model::MediaObject& before, const model::MediaObject& after, XElement& frame,
                           OdfNames& names, const PathLookup& pathOf);
    // Sets draw:value of the plug-in's first draw:param of that name, or
    // appends a new parameter.
    static void setParam(XElement& plugin, OdfNames& names, const QString& name, const QString& value);

    // Where media items the edited document needs become package entries.
    struct EntryTarget {
        const Package* package = nullptr;
        PackageEdit* edit = nullptr;
        std::function<XmlPart&()> manifest; // read once and kept by the caller
        OdpAnchors* anchors = nullptr;      // its media entries are read and extended
        std::function<std::optional<QByteArray>(const model::MediaItem&)> bytes;
    };
    // Gives the item a package entry (stored, declared in the manifest) or
    // finds the one it has. The reason of a refusal ("mediaBytes" without
    // bytes, "mediaFormat" for audio or video of no known format), or none.
    static std::optional<QString> addMediaItem(const EntryTarget& target, const model::MediaItem& item);
    // The MIME type of a picture, else of audio or video, else
    // "application/octet-stream".
    [[nodiscard]] static QString mediaTypeOf(const QByteArray& bytes);
};

} // namespace pellavo::formats
