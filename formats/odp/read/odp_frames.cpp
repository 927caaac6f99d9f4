// The contents of draw:frame elements (text boxes, pictures, embedded
// objects, plug-ins) and the picture and media entries they refer to.
#include "formats/odp/read/odp_reader.h"

#include "formats/odp/odf_units.h"
#include "formats/odp/odp_media_timing.h"
#include "formats/odp/read/odp_reader_state.h"
#include "formats/odp/odp_xml.h"
#include "formats/package/media_entries.h"
#include "formats/odp/odf_chart_object.h"
#include "formats/package/odf_package.h"
#include "formats/zip/zip_index.h"
#include "model/base/sha256.h"
#include "model/media/image_format.h"
#include "model/media/media_item.h"
#include "model/objects/chart_object.h"
#include "model/objects/image_object.h"
#include "model/objects/media_object.h"
#include "model/objects/preserved_object.h"
#include "model/objects/shape_object.h"
#include "model/text/text_body.h"

#include <QRegularExpression>
#include <QUrl>

#include <charconv>
#include <functional>
#include <cmath>

namespace pellavo::formats {

namespace {

// 10 MiB. Only mediaFor applies this, to the unpacked size of an SVG entry and before that entry
// is read whole.
constexpr int64_t kOdpFrMaxSvgBytes = 10485760;
// Bytes that decide a picture's format: all that ImageFormats::detect looks at.
constexpr int64_t kOdpFrPictureHead = 4096;

// Strips every leading "./", so "././Pictures/a.png" becomes "Pictures/a.png". mediaFor uses the
// result as its cache key, which makes the spellings of one entry share one media id.
QString odpFrWithoutDotSlash(QString text)
{
    while (text.startsWith(u"./"))
        text.remove(0, 2);
    return text;
}

// Percent-decoding as a URI component: UTF-8, "+" kept; nothing for a bad
// escape or a character above 127.
std::optional<QString> odpFrPercentDecoded(const QString& text)
{
    // Each escape stands for one byte, not one character, so the bytes are collected first and
    // read as UTF-8 together: "%C3%A4" gives two bytes and then the single letter "ä".
    QByteArray bytes;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.unicode() > 127)
            return std::nullopt;
        if (c != u'%') {
            bytes.append(char(c.unicode()));
            continue;
        }
        // An escape needs two more characters after the percent sign, so "%4" at the end of the
        // text fails the whole decoding.
        if (i + 2 >= text.size())
            return std::nullopt;
        bool ok = false;
        const int value = text.mid(i + 1, 2).toInt(&ok, 16);
        // toInt accepts a sign, so without this check "%+5" would read as the value 5.
        if (!ok || text[i + 1] == u'+' || text[i + 1] == u'-')
            return std::nullopt;
        bytes.append(char(value));
        i += 2;
    }
    QString decoded = QString::fromUtf8(bytes);
    // fromUtf8 puts U+FFFD in place of bytes that are not UTF-8, which makes its presence the sign
    // of bad input. A correctly escaped U+FFFD is refused along with it.
    if (decoded.contains(QChar::ReplacementCharacter))
        return std::nullopt;
    return decoded;
}

// True for text that cannot name an entry inside the package: empty after trimming, a scheme or
// drive colon, a root slash, a backslash or a NUL character.
bool odpFrUnsafeText(const QString& raw)
{
    const QString text = raw.trimmed();
    if (text.isEmpty() || text.contains(u':') || text.startsWith(u'/') || text.contains(u'\\')
        || text.contains(QChar(0)))
        return true;
    // Only a whole ".." segment counts here, so "a..b/clip.mp4" passes while "a/../clip.mp4" does
    // not. mediaFor is stricter for pictures and refuses ".." anywhere in the name.
    for (const QStringView segment : QStringView(text).split(u'/'))
        if (segment == u"..")
            return true;
    return false;
}

// Reads a number only if it fills the whole trimmed text: "-6.5" is read, while "-6.5dB", "+3" and
// empty text give nothing. from_chars ignores the locale, so the decimal sign is a point on every
// system.
std::optional<double> odpFrReal(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    const QByteArray bytes = text->trimmed().toLatin1();
    double value = 0;
    const auto [end, error] = std::from_chars(bytes.data(), bytes.data() + bytes.size(), value);
    // from_chars also accepts "inf" and "nan", which is why the value is tested for being finite
    // as well.
    if (error != std::errc() || end != bytes.data() + bytes.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// std::clamp hands a NaN back unchanged, so NaN is caught first and becomes full volume.
double odpFrClampUnit(double value)
{
    return std::isnan(value) ? 1.0 : std::clamp(value, 0.0, 1.0);
}

} // namespace

// Tells from the spelling alone whether a reference leaves the package; nothing is looked up. A
// leading ".." counts because it climbs above the package root. The pattern catches drive paths
// such as "C:\a.png", which hold neither "://" nor a leading slash. Pictures and embedded objects
// that match are refused by readFrame, or skipped when firstImage looks for candidates.
bool OdpReader::isExternalHref(QStringView href)
{
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:[\\\\/]"));
    return href.contains(u"://") || href.startsWith(u'/') || href.startsWith(u"..") || href.startsWith(u"file:")
        || href.startsWith(u'\\') || drive.match(href.toString()).hasMatch();
}

// Both spellings are tested because an escape can hide what the raw text does not show:
// "%2e%2e/a.mp4" has no ".." segment until it is decoded. Text that cannot be decoded counts as
// unsafe too, so a raw "ä" is refused where "%C3%A4" is accepted.
bool OdpReader::isUnsafeEntryPath(const QString& href)
{
    const std::optional<QString> decoded = odpFrPercentDecoded(href);
    return !decoded || odpFrUnsafeText(href) || odpFrUnsafeText(*decoded);
}

// The name comes back trimmed and without "./" but with its escapes intact; mediaEntry tries the
// decoded form itself. Nothing means that readPlugin treats the reference as a link to outside
// media.
std::optional<QString> OdpReader::mediaEntryName(const QString& href)
{
    if (isUnsafeEntryPath(href))
        return std::nullopt;
    QString name = odpFrWithoutDotSlash(href.trimmed());
    // A reference of just "./" passes the path test and is empty only after the prefix is removed.
    if (name.isEmpty())
        return std::nullopt;
    return name;
}

// Combines two records of the volume: whole decibels with a mute flag, and an exact fraction. The
// exact one is returned only while it agrees with the other, so an edit that changed the decibels
// or the mute flag alone wins over a stale fraction.
double OdpReader::mediaVolume(const std::optional<QString>& volumeDb, const std::optional<QString>& mute,
                              const std::optional<QString>& exact)
{
    const bool muted = mute && mute->trimmed().toLower() == u"true";
    double db = 0;
    // A missing or unreadable decibel value leaves 0 dB, which is full volume.
    if (const auto read = odpFrReal(volumeDb))
        db = std::round(std::clamp(*read, -100.0, 0.0));
    // With an exact 0.5, 20 * log10(0.5) is about -6.02 and rounds to -6. If the decibel value is
    // also -6 the result is 0.5 itself, not the 0.501 that -6 dB converts to. If it is -12 the two
    // disagree and the result is 10^(-12/20), about 0.251.
    if (const auto volume = odpFrReal(exact); volume && *volume >= 0 && *volume <= 1) {
        const bool silent = odpFrClampUnit(*volume) == 0;
        // Silence has no finite logarithm, so it is set to the -40 floor directly. Fractions below
        // 0.01 end on the same floor.
        const double d = silent ? -40.0 : std::clamp(std::round(20 * std::log10(*volume)), -40.0, 0.0);
        // When both sides say muted the decibels are not compared, as the level under a mute makes
        // no difference to the result.
        if (silent == muted && (muted || d == db))
            return *volume;
    }
    return muted ? 0.0 : odpFrClampUnit(std::pow(10.0, db / 20));
}

bool OdpReader::mediaStartsOnEnter(const XElement* page, const std::optional<QString>& frameId)
{
    return OdpMediaTiming::startsOnEnter(page, frameId);
}

// The path must match the manifest entry character for character, including the closing slash of a
// folder; the first match decides. Nothing is returned for a package without ODF information.
std::optional<QString> OdpReader::manifestType(const QString& path) const
{
    const OdfPackageInfo* info = m->package.odf();
    if (!info)
        return std::nullopt;
    for (const OdfManifestEntry& entry : info->entries)
        if (entry.fullPath == path)
            return entry.mediaType;
    return std::nullopt;
}

// Turns a picture reference into the id of a media item, creating the item on first use. Later
// references to the same entry get the same id, so a picture used on many slides is stored once.
// An entry that is absent, empty or of a format not accepted gives nothing.
std::optional<QString> OdpReader::mediaFor(const QString& href)
{
    const QString name = odpFrWithoutDotSlash(href);
    if (const auto cached = m->mediaIdsByHref.constFind(name); cached != m->mediaIdsByHref.cend())
        return *cached;
    // The lambda gives all the early exits one way out, so refusals reach the cache below as well
    // and a bad reference is examined only once.
    const auto answer = [&]() -> std::optional<QString> {
        if (name.isEmpty() || name.contains(u':') || name.startsWith(u'/') || name.contains(u".."))
            return std::nullopt;
        const ZipEntry* entry = m->package.entry(name);
        if (!entry || name.endsWith(u'/') || entry->uncompressedSize == 0)
            return std::nullopt;
        using model::ImageFormat;
        // The head decides: only a picture is read whole, never a video or
        // anything else a picture reference happens to name.
        const QByteArray head = m->package.index().readHead(*entry, kOdpFrPictureHead, m->package.limits());
        const ImageFormat format = model::ImageFormats::detect(head);
        static const std::array<ImageFormat, 8> accepted{ImageFormat::jpeg, ImageFormat::png, ImageFormat::gif,
                                                         ImageFormat::bmp,  ImageFormat::webp, ImageFormat::svg,
                                                         ImageFormat::emf,  ImageFormat::wmf};
        if (std::find(accepted.begin(), accepted.end(), format) == accepted.end())
            return std::nullopt;
        // The size is taken from the zip entry, so an oversized SVG is turned away before its
        // content is unpacked.
        if (format == ImageFormat::svg && entry->uncompressedSize > kOdpFrMaxSvgBytes)
            return std::nullopt;
        // The head already holds an entry of up to 4096 bytes completely, which saves a second
        // read.
        const QByteArray bytes = entry->uncompressedSize <= kOdpFrPictureHead ? head : m->package.readBytes(name);
        // A failed probe does not reject the picture: it is kept without pixel sizes, and
        // imageCrop then shows it uncropped.
        const std::optional<model::ImageProbe> probe = model::ImageProbe::probe(bytes);
        // The id is drawn after the last refusal, so a rejected entry uses none up.
        QString id = nextId(model::IdKind::media);
        m->entities.push_back(model::makeRef<model::MediaItem>(
            id, model::MediaKind::image, model::ImageFormats::mimeType(format), bytes.size(),
            model::sha256Hex(bytes), model::MediaSource{model::MediaSourceKind::package, name},
            probe ? std::optional<int>(int(probe->width())) : std::nullopt,
            probe ? std::optional<int>(int(probe->height())) : std::nullopt, name.mid(name.lastIndexOf(u'/') + 1)));
        m->anchors->mediaEntries.put(id, name);
        // imageCrop and firstImage work from the id alone, so the probe and the SVG mark must be
        // stored before the id is handed out.
        m->imageProbes.insert(id, probe);
        if (format == ImageFormat::svg)
            m->svgMedia.insert(id);
        return id;
    }();
    m->mediaIdsByHref.insert(name, answer);
    return answer;
}

// Expects a name that mediaEntryName has accepted. Each successful call adds a new media item, so
// readPlugin goes through its mediaByEntry cache to keep one item per entry.
std::optional<QString> OdpReader::mediaEntry(const QString& entryName)
{
    std::optional<model::MediaEntryProbe> probe = MediaEntries::probe(m->package, entryName);
    // The literal name goes first, because an entry may really have a percent sign in its name.
    // Only then is "Media/a%20b.mp4" looked up as "Media/a b.mp4".
    if (!probe)
        if (const auto decoded = odpFrPercentDecoded(entryName); decoded && *decoded != entryName)
            probe = MediaEntries::probe(m->package, *decoded);
    if (!probe)
        return std::nullopt;
    QString id = nextId(model::IdKind::media);
    m->entities.push_back(model::MediaItem::fromProbe(*probe, id));
    // Records the path the probe found, which may be the decoded spelling and not the name passed
    // in.
    m->anchors->mediaEntries.put(id, probe->path);
    return id;
}

// Returns the first image child that can be used, in document order. With vector unset any format
// will do; true asks for SVG and false for anything else, so EMF and WMF count on the raster side.
// External and unreadable images are passed over, not treated as errors.
std::optional<QString> OdpReader::firstImage(const XElement& frame, std::optional<bool> vector)
{
    for (const XElement* image : frame.elements(kOdfDrawNs, u"image")) {
        const std::optional<QString> href = image->attribute(kOdfXlinkNs, u"href");
        if (!href || isExternalHref(*href))
            continue;
        const std::optional<QString> id = mediaFor(*href);
        if (!id)
            continue;
        if (!vector)
            return id;
        // svgMedia is filled by mediaFor, so this test only works after the call above.
        if (m->svgMedia.contains(*id) == *vector)
            return id;
    }
    return std::nullopt;
}

// Converts a clip rectangle of absolute lengths into fractions of the picture's natural size.
// Every case that cannot be computed gives the whole picture, so a bad clip never hides anything.
model::ImageCrop OdpReader::imageCrop(const OdfStyle* automaticStyle, const QString& mediaId) const
{
    const model::ImageCrop whole = model::ImageCrop::whole();
    if (!automaticStyle)
        return whole;
    const std::optional<QString> clip = m->sheet->inherited(automaticStyle, u"graphic-properties", kOdfFoNs, u"clip");
    const auto probe = m->imageProbes.value(mediaId);
    if (!clip || !probe)
        return whole;
    static const QRegularExpression rect(QStringLiteral("^\\s*rect\\s*\\(([^)]*)\\)\\s*$"));
    static const QRegularExpression separators(QStringLiteral("[\\s,]+"));
    const QRegularExpressionMatch match = rect.match(*clip);
    if (!match.hasMatch())
        return whole;
    std::vector<double> lengths;
    for (const QString& piece : match.captured(1).split(separators, Qt::SkipEmptyParts)) {
        // One unreadable length drops the entire clip, because the remaining values would move to
        // the wrong sides.
        const auto length = OdfUnits::lengthEmu(piece);
        if (!length)
            return whole;
        lengths.push_back(*length);
    }
    if (lengths.size() != 4)
        return whole;
    // Natural size in EMU, at 914400 to the inch. A picture 960 pixels wide at 96 dpi is 10
    // inches, or 9144000 EMU.
    const double naturalWidth = double(probe->width()) * 914400 / probe->dpiX();
    const double naturalHeight = double(probe->height()) * 914400 / probe->dpiY();
    model::ImageCrop crop;
    // The lengths come in the order top, right, bottom, left. For the 10 inch picture, 1 inch off
    // the left and 2 inches off the right give left = 0.1 and width = 1 - 0.1 - 0.2 = 0.7.
    crop.left = lengths[3] / naturalWidth;
    crop.top = lengths[0] / naturalHeight;
    crop.width = 1 - crop.left - lengths[1] / naturalWidth;
    crop.height = 1 - crop.top - lengths[2] / naturalHeight;
    // A probe that reports a zero size or resolution turns the divisions into infinity or NaN, and
    // NaN would slip through the comparisons below.
    const bool finite = std::isfinite(crop.left) && std::isfinite(crop.top) && std::isfinite(crop.width)
        && std::isfinite(crop.height);
    // Negative lengths would reach outside the picture, and a width or height of zero would leave
    // nothing to show. The small excess over 1 allows for rounding in the sums.
    if (!finite || crop.left < 0 || crop.top < 0 || crop.width <= 0 || crop.height <= 0
        || crop.left + crop.width > 1.000001 || crop.top + crop.height > 1.000001)
        return whole;
    return crop;
}

// A missing or unreadable percentage means no change, and values beyond the -1 to 1 range are cut
// to its ends.
OdpReader::PictureLook OdpReader::pictureAdjustments(const OdfStyle* style) const
{
    if (!style)
        return {};
    const auto read = [&](QStringView name) { return m->sheet->inherited(style, u"graphic-properties", kOdfDrawNs, name); };
    const auto fraction = [&](QStringView name) {
        const std::optional<QString> text = read(name);
        return std::clamp(OdfUnits::percent(text ? std::optional<QStringView>(*text) : std::nullopt).value_or(0.0),
                          -1.0, 1.0);
    };
    return {fraction(u"luminance"), fraction(u"contrast"), read(u"color-mode") == u"greyscale"};
}

// The first recognised child decides what the frame becomes; later children serve only as image
// candidates. Content that cannot be turned into an editable object goes to preserved() with a
// reason and a level, so a frame is not dropped without a record.
model::Ref<model::SlideObject> OdpReader::readFrame(OdpObjectInput input, OdpPageContext& context)
{
    const XElement& element = *input.element;
    OdfFrame read = OdfFrames::read(element);
    const QString unknown = QStringLiteral("unknown");
    if (read.skewed)
        return preserved(input, context, unknown, QStringLiteral("skewed"), CompatLevel::preserved, read.frame);
    model::EmuFrame frame = read.frame;
    // An object is commonly followed by an image that stands in for it. Stopping at the first
    // match makes such a frame an object, with that image found later as its fallback.
    const XElement* content = nullptr;
    for (const XNodePtr& node : element.childNodes()) {
        const XElement* child = node->tryAs<XElement>();
        if (!child)
            continue;
        static const std::array<QStringView, 7> names{u"text-box", u"image",          u"object", u"object-ole",
                                                      u"plugin",   u"floating-frame", u"applet"};
        if ((child->namespaceUri() == kOdfDrawNs
             && std::find(names.begin(), names.end(), child->localName()) != names.end())
            || child->isNamed(kOdfTableNs, u"table")) {
            content = child;
            break;
        }
    }
    // Takes the frame as an argument because the picture branch replaces it with a mirrored one
    // first.
    const auto placed = [&](const model::EmuFrame& at) { return placeholderFrame(element, input.link, at, context); };
    // A table, chart, picture or object placeholder not yet filled is a frame with nothing in it.
    if (!content && input.link && odpPlaceholderTakesObject(input.link->role))
        return model::makeRef<model::ShapeObject>(
            input.id, effects(base(input, context, placed(frame)), nullptr, input, context),
            model::PresetGeometry::make(QStringLiteral("rect")),
            shapeText(element, input, context, OdpTextKind::frame));
    // This also covers a placeholder whose role does not take an object.
    if (!content)
        return preserved(input, context, unknown, QStringLiteral("unknownObject"), CompatLevel::preserved, frame);
    const QStringView kind = content->localName();

    if (kind == u"text-box") {
        model::Ref<model::TextBody> text = shapeText(*content, input, context, OdpTextKind::frame);
        return model::makeRef<model::ShapeObject>(
            input.id, effects(base(input, context, placed(frame)), nullptr, input, context),
            model::PresetGeometry::make(QStringLiteral("rect")), std::move(text));
    }
    if (kind == u"image") {
        // Only the image that was chosen as content is tested here. An external image further
        // along is skipped by firstImage instead.
        if (const auto href = content->attribute(kOdfXlinkNs, u"href"); href && isExternalHref(*href))
            return preserved(input, context, QStringLiteral("linkedImage"), QStringLiteral("externalLink"),
                             CompatLevel::refused, frame);
        // A picture may be stored twice, as SVG and as a raster copy. The raster one is shown with
        // the SVG attached to it; if there is only an SVG, that is shown and nothing is attached.
        const std::optional<QString> raster = firstImage(element, false);
        const std::optional<QString> svg = firstImage(element, true);
        if (!raster && !svg)
            return preserved(input, context, QStringLiteral("image"), QStringLiteral("imageFormat"),
                             CompatLevel::preserved, frame);
        const QString shown = raster ? *raster : *svg;
        // Mirroring and colour adjustments fall back to the named style, whereas the crop below is
        // read from the automatic style alone.
        const OdfStyle* looks = input.automaticStyle ? input.automaticStyle : input.namedStyle;
        const QString mirror =
            m->sheet->inherited(looks, u"graphic-properties", kOdfStyleNs, u"mirror").value_or(QString());
        // EmuFrame is rebuilt with the flips and keeps its position, size and rotation. Both words
        // may be present, which flips both ways.
        if (mirror.contains(u"horizontal") || mirror.contains(u"vertical"))
            frame = model::EmuFrame(frame.x(), frame.y(), frame.width(), frame.height(), frame.rotation(),
                                    mirror.contains(u"horizontal"), mirror.contains(u"vertical"));
        const PictureLook look = pictureAdjustments(looks);
        return model::makeRef<model::ImageObject>(input.id, base(input, context, placed(frame), true), shown,
                                                  imageCrop(input.automaticStyle, shown), nullptr, look.brightness,
                                                  look.contrast, look.grayscale,
                                                  raster ? svg : std::optional<QString>());
    }
    if (kind == u"object" || kind == u"object-ole") {
        const std::optional<QString> fallback = firstImage(element, std::nullopt);
        // With a usable replacement image the object can still be seen, so the loss is reported at
        // a milder level than for an object with no image.
        const CompatLevel level = fallback ? CompatLevel::visible : CompatLevel::preserved;
        QString preservedKind = QStringLiteral("embedded");
        if (const auto href = content->attribute(kOdfXlinkNs, u"href")) {
            if (isExternalHref(*href))
                return preserved(input, context, preservedKind, QStringLiteral("externalLink"), CompatLevel::refused,
                                 frame);
            QString reference = *href;
            if (reference.startsWith(u"./"))
                reference.remove(0, 2);
            // An embedded object is a folder in the package, and the manifest lists folders with a
            // closing slash. Its media type tells a chart from a formula.
            const QString type = manifestType(reference + u'/').value_or(QString());
            if (!type.contains(u"chart")) {
                if (type.contains(u"formula"))
                    preservedKind = QStringLiteral("formula");
            } else {
                const QString path = reference.endsWith(u'/') ? reference.chopped(1) : reference;
                // Charts are cached by folder, and a failed read is stored as an empty reference
                // so that it is not tried again for the next frame.
                auto cached = m->charts.constFind(path);
                if (cached == m->charts.cend()) {
                    std::optional<model::ChartModel> chart = readEmbeddedOdfChart(m->package, path);
                    if (chart)
                        m->chartDetails.insert(path, undrawnOdfChartDetails(m->package, path));
                    cached = m->charts.insert(path, chart ? model::makeRef<model::ChartModel>(std::move(*chart))
                                                          : model::Ref<model::ChartModel>());
                }
                // The details were collected once when the chart was read, but they are recorded
                // for each frame that uses it, under its own slide and object id.
                if (*cached) {
                    // Kept in the object for a save in place; neither drawn nor written to another format.
                    for (const QString& feature : m->chartDetails.value(path))
                        record(CompatLevel::preserved, feature, context.slideId, input.id);
                    return model::makeRef<model::ChartObject>(input.id, base(input, context, placed(frame)), *cached);
                }
                preservedKind = QStringLiteral("chart");
            }
        }
        return preserved(input, context, preservedKind, preservedKind, level, frame, fallback);
    }
    // The list of draw names has no "table", so this can only be the table:table child accepted
    // above.
    if (kind == u"table")
        return readTable(*content, input, context, frame);
    return readPlugin(input, *content, frame, firstImage(element, std::nullopt), context);
}

// Handles what readFrame has not claimed: plug-ins, floating frames and applets. Only a plug-in
// whose entry can be probed becomes a media object; the rest is kept as it is, with the poster
// image if there is one.
model::Ref<model::SlideObject> OdpReader::readPlugin(const OdpObjectInput& input, const XElement& content,
                                                     const model::EmuFrame& frame,
                                                     const std::optional<QString>& poster,
                                                     const OdpPageContext& context)
{
    const auto keep = [&] {
        return preserved(input, context, QStringLiteral("media"), QStringLiteral("media"), CompatLevel::preserved,
                         frame, poster);
    };
    // A plug-in whose type begins with "model/" is not sound or video and is preserved like an
    // applet.
    const QString mime = drawAttr(&content, u"mime-type").value_or(QString()).trimmed().toLower();
    if (content.localName() != u"plugin" || mime.startsWith(u"model/"))
        return keep();
    const QString href = content.attribute(kOdfXlinkNs, u"href").value_or(QString()).trimmed();
    if (href.isEmpty())
        return keep();
    const std::optional<QString> entry = mediaEntryName(href);
    if (!entry)
        return preserved(input, context, QStringLiteral("linkedMedia"), QStringLiteral("externalLink"),
                         CompatLevel::refused, frame);
    // An entry that failed to probe is cached as well, so it is examined once however many frames
    // play it.
    auto known = m->mediaByEntry.constFind(*entry);
    if (known == m->mediaByEntry.cend())
        known = m->mediaByEntry.insert(*entry, mediaEntry(*entry));
    if (!*known)
        return keep();

    // If a parameter name is repeated, the last value wins.
    std::map<QString, QString> params;
    for (const XElement* param : content.elements(kOdfDrawNs, u"param"))
        if (const auto name = drawAttr(param, u"name"))
            params[*name] = drawAttr(param, u"value").value_or(QString());
    const auto param = [&](const QString& name) {
        const auto found = params.find(name);
        return found == params.end() ? std::optional<QString>() : found->second;
    };
    const bool loop = param(QStringLiteral("Loop")).value_or(QString()).trimmed().toLower() == u"true";
    const double volume =
        mediaVolume(param(QStringLiteral("VolumeDB")), param(QStringLiteral("Mute")), ownAttr(&content, u"volume"));
    // Climbs to the enclosing page, where the timing is looked up. It stays null for a frame that
    // is not inside a draw:page.
    const XElement* page = nullptr;
    for (XParent* up = input.element->parent(); up && !page; up = up->parent())
        if (const XElement* e = up->tryAs<XElement>(); e && e->isNamed(kOdfDrawNs, u"page"))
            page = e;
    // The timing refers to the frame by its id; xml:id is preferred, and draw:id is used only when
    // that is absent.
    std::optional<QString> frameId = input.element->attribute(kXmlNamespace, u"id");
    if (!frameId)
        frameId = drawAttr(input.element, u"id");
    const model::MediaStart start =
        mediaStartsOnEnter(page, frameId) ? model::MediaStart::onEnter : model::MediaStart::onClick;
    return model::makeRef<model::MediaObject>(input.id,
                                              base(input, context, placeholderFrame(*input.element, input.link,
                                                                                    frame, context)),
                                              **known, poster, start, loop, volume);
}

} // namespace pellavo::formats
