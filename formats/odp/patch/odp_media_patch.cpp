#include "formats/odp/patch/odp_media_patch.h"

#include "formats/odp/odf_names.h"
#include "formats/odp/odf_namespaces.h"
#include "formats/odp/odf_units.h"
#include "formats/odp/read/odp_reader.h"
#include "formats/odp/write/odp_part_writer.h"
#include "formats/odp/odp_anchors.h"
#include "formats/odp/write/odp_generator.h"
#include "formats/package/media_entries.h"
#include "formats/package/package.h"
#include "formats/package/package_edit.h"
#include "formats/xml/xml_part.h"
#include "formats/xml/xml_tree.h"
#include "model/media/image_format.h"
#include "model/media/media_format.h"
#include "model/media/media_item.h"
#include "model/media/media_source.h"
#include "model/base/text_form.h"
#include "model/objects/media_object.h"

#include <map>

namespace pellavo::formats {

namespace {

// The plug-in's parameters by name, as reading takes them.
std::map<QString, QString> mediaParamsOf(const XElement& plugin)
{
    std::map<QString, QString> params;
    for (const XElement* param : plugin.elements(kOdfDrawNs, u"param"))
        if (const auto name = param->odfAttr(kOdfDrawNs, u"name"))
            params[*name] = param->odfAttr(kOdfDrawNs, u"value").value_or(QString());
    return params;
}

std::optional<QString> mediaParam(const std::map<QString, QString>& params, const QString& name)
{
    const auto found = params.find(name);
    return found == params.end() ? std::nullopt : std::optional<QString>(found->second);
}

// The prefix of a qualified name the names give.
QString mediaPrefix(OdfNames& names, const QString& namespaceUri)
{
    return names.prefixFor(namespaceUri);
}

} // namespace

void OdpMediaPatch::setParam(XElement& plugin, OdfNames& names, const QString& name, const QString& value)
{
    for (XElement* param : plugin.elements(kOdfDrawNs, u"param"))
        if (param->odfAttr(kOdfDrawNs, u"name") == name) {
            param->setAttribute(kOdfDrawNs, u"value", value, mediaPrefix(names, kOdfDrawNs));
            return;
        }
    plugin.append(names.element(kOdfDrawNs, u"param", {{names.drawName(u"name"), name}, {names.drawName(u"value"), value}}));
}

void OdpMediaPatch::mediaFrame(const model::MediaObject& before, const model::MediaObject& after, XElement& frame,
                               OdfNames& names, const PathLookup& pathOf)
{
    XElement* plugin = frame.element(kOdfDrawNs, u"plugin");
    if (!plugin)
        throw XmlStateError("media.plugin");
    const QString xlink = mediaPrefix(names, kOdfXlinkNs);
    const QString draw = mediaPrefix(names, kOdfDrawNs);
    if (before.mediaId() != after.mediaId()) {
        const std::optional<QString> path = pathOf(after.mediaId());
        if (!path)
            throw XmlStateError("media");
        plugin->setAttribute(kOdfXlinkNs, u"href", *path, xlink);
        plugin->setAttribute(kOdfDrawNs, u"mime-type", QStringLiteral("application/vnd.sun.star.media"), draw);
    }
    if (before.posterId() != after.posterId()) {
        XElement* image = frame.element(kOdfDrawNs, u"image");
        if (after.posterId()) {
            const std::optional<QString> path = pathOf(*after.posterId());
            if (!path)
                throw XmlStateError("media.poster");
            if (!image) {
                const std::optional<size_t> pluginAt = frame.indexOf(*plugin);
                const size_t at = pluginAt ? *pluginAt + 1 : 0;
                frame.insert(at, names.element(kOdfDrawNs, u"image",
                                               {{names.xlinkName(u"href"), *path},
                                                {names.xlinkName(u"type"), QStringLiteral("simple")},
                                                {names.xlinkName(u"show"), QStringLiteral("embed")},
                                                {names.xlinkName(u"actuate"), QStringLiteral("onLoad")}}));
            } else {
                image->setAttribute(kOdfXlinkNs, u"href", *path, xlink);
            }
        } else if (image) {
            frame.remove(*image);
        }
    }
    const std::map<QString, QString> params = mediaParamsOf(*plugin);
    const bool loop = mediaParam(params, QStringLiteral("Loop")).value_or(QString()).trimmed().toLower() == u"true";
    if (loop != after.loop())
        setParam(*plugin, names, QStringLiteral("Loop"), after.loop() ? QStringLiteral("true") : QStringLiteral("false"));
    const double volume = OdpReader::mediaVolume(mediaParam(params, QStringLiteral("VolumeDB")),
                                                 mediaParam(params, QStringLiteral("Mute")),
                                                 plugin->odfAttr(kOdfOwnNs, u"volume"));
    if (volume == after.volume())
        return;
    const auto [decibels, muted] = OdpPartWriter::volumeToDecibels(after.volume());
    const std::optional<QString> mute = mediaParam(params, QStringLiteral("Mute"));
    if (muted) {
        if (mute.value_or(QString()).toLower() != u"true")
            setParam(*plugin, names, QStringLiteral("Mute"), QStringLiteral("true"));
    } else {
        if (!mute || mute->toLower() != u"false")
            setParam(*plugin, names, QStringLiteral("Mute"), QStringLiteral("false"));
        if (OdfUnits::integer(odfView(mediaParam(params, QStringLiteral("VolumeDB")))) != int64_t(decibels))
            setParam(*plugin, names, QStringLiteral("VolumeDB"), QString::number(decibels));
    }
    if (OdpPartWriter::volumeIsExact(after.volume())) {
        plugin->removeAttribute(kOdfOwnNs, u"volume");
    } else {
        plugin->setAttribute(kOdfOwnNs, u"volume", model::doubleText(after.volume()),
                             mediaPrefix(names, kOdfOwnNs));
    }
}

QString OdpMediaPatch::mediaTypeOf(const QByteArray& bytes)
{
    const model::ImageFormat format = model::ImageFormats::detect(bytes);
    if (format != model::ImageFormat::other)
        return model::ImageFormats::mimeType(format);
    if (const auto media = MediaEntries::formatOf(bytes))
        return media->mimeType;
    return QStringLiteral("application/octet-stream");
}

std::optional<QString> OdpMediaPatch::addMediaItem(const EntryTarget& target, const model::MediaItem& item)
{
    OdpAnchors& anchors = *target.anchors;
    if (anchors.mediaEntries.contains(item.id()))
        return std::nullopt;
    if (item.source().kind == model::MediaSourceKind::package && target.package->contains(item.source().path)) {
        anchors.mediaEntries.put(item.id(), item.source().path);
        return std::nullopt;
    }
    const std::optional<QByteArray> bytes = target.bytes ? target.bytes(item) : std::nullopt;
    if (!bytes)
        return QStringLiteral("mediaBytes");
    const auto pathKnown = [&anchors](const std::function<bool(const QString&)>& test) {
        for (const auto& [id, path] : anchors.mediaEntries)
            if (test(path))
                return true;
        return false;
    };
    const QString stem =
        OdpGenerator::ncNameOf(item.digest().size() >= 16 ? item.digest().left(16) : item.id());
    QString name;
    QString mediaType;
    if (item.mediaKind() == model::MediaKind::audio || item.mediaKind() == model::MediaKind::video) {
        const std::optional<model::MediaFormat> format = MediaEntries::formatOf(*bytes);
        if (!format)
            return QStringLiteral("mediaFormat");
        QString candidate = QStringLiteral("Media/") + stem;
        const auto taken = [&](const QString& c) {
            const QString dotted = c + u'.';
            for (const ZipEntry& entry : target.package->index().entries())
                if (entry.name.startsWith(dotted))
                    return true;
            return pathKnown([&dotted](const QString& path) { return path.startsWith(dotted); });
        };
        for (int n = 2; taken(candidate); ++n)
            candidate = QStringLiteral("Media/") + stem + u'-' + QString::number(n);
        name = candidate + u'.' + format->extension();
        mediaType = mediaTypeOf(*bytes);
    } else {
        const model::ImageFormat format = model::ImageFormats::detect(*bytes);
        const QString extension = model::ImageFormats::extension(format);
        name = QStringLiteral("Pictures/") + stem + u'.' + extension;
        for (int n = 2; target.package->entry(name) || pathKnown([&name](const QString& path) { return path == name; }); ++n)
            name = QStringLiteral("Pictures/") + stem + u'-' + QString::number(n) + u'.' + extension;
        mediaType = model::ImageFormats::mimeType(format);
    }
    target.edit->add(name, *bytes, true);
    anchors.mediaEntries.put(item.id(), name);
    XmlPart& manifest = target.manifest();
    OdfNames names(manifest.root());
    const QString manifestNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:manifest:1.0");
    manifest.root()->append(names.element(manifestNs, u"file-entry",
                                          {{names.qualify(manifestNs, u"full-path"), name},
                                           {names.qualify(manifestNs, u"media-type"), mediaType}}));
    return std::nullopt;
}

} // namespace pellavo::formats
