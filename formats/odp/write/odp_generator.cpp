/*
 * Builds a whole ODP package in memory from a presentation: content, styles, metadata, optional
 * settings, thumbnail, media, embedded parts and manifest. build first runs the three collect
 * steps, which fill the maps of media paths, master pages and page names in State. The style
 * writer and the write scopes read those maps through callbacks, so they must be filled before any
 * page is written. Master pages are written next, then slides, and the entries are put together
 * last, with the manifest at the end because it lists the others. A generator builds once. The
 * static helpers for names, PNG data and manifest text don't depend on State.
 */
#include "formats/odp/write/odp_generator.h"

#include "formats/odp/odp_guides.h"
#include "formats/odp/write/odp_generator_state.h"

#include "formats/odp/odf_namespaces.h"
#include "formats/odp/odf_units.h"
#include "formats/package/media_entries.h"
#include "formats/xml/xml_write.h"
#include "model/document/document_root.h"
#include "model/document/slide.h"
#include "model/media/image_format.h"
#include "model/media/image_probe.h"
#include "model/media/media_format.h"
#include "model/media/media_item.h"
#include "model/objects/layout.h"
#include "model/objects/master.h"
#include "model/style/color_math.h"
#include "model/style/fill.h"
#include "model/theme/deck_theme.h"

#include <QRegularExpression>

#include <algorithm>
#include <mutex>
#include <cmath>

#include <zlib.h>

namespace pellavo::formats {

namespace {

// manifest() spells out the same media type for the root entry, so the two must change together.
const QString kOdpMimeType = QStringLiteral("application/vnd.oasis.opendocument.presentation");

// Writes a code point as lower-case hex between underscores, without padding: a space becomes
// _20_.
QString genHex(uint code)
{
    return u'_' + QString::number(code, 16) + u'_';
}

// For attribute values in double quotes, which is why the apostrophe can stay as it is.
QString genManifestEscape(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'&': out += QStringLiteral("&amp;"); break;
        case u'"': out += QStringLiteral("&quot;"); break;
        case u'<': out += QStringLiteral("&lt;"); break;
        case u'>': out += QStringLiteral("&gt;"); break;
        default: out += c;
        }
    }
    return out;
}

// PNG stores its integers with the highest byte first. Each cast keeps the low eight bits, so 256
// is written as 0, 0, 1, 0.
void genBigEndian(QByteArray& out, uint32_t value)
{
    out.append(char(value >> 24));
    out.append(char(value >> 16));
    out.append(char(value >> 8));
    out.append(char(value));
}

// The declaration promises UTF-8, so the text must be converted with toUtf8 and no other encoding.
QByteArray genXmlBytes(const XElement& root)
{
    QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    root.writeTo(text);
    return text.toUtf8();
}

} // namespace

// --- Names ---

QString OdpGenerator::ncNameOf(const QString& text)
{
    static const QRegularExpression ncName(
        QStringLiteral("^[A-Za-z_\\x{00C0}-\\x{FFFD}][A-Za-z0-9_.\\-\\x{00C0}-\\x{FFFD}]*$"));
    // Surrogate halves lie inside the ranges above when the text is read code unit
    // by code unit, which the pattern engine does not do: check them apart.
    bool plain = !text.isEmpty();
    // A text that is a valid name already comes back as it is. Digits, dots and hyphens are fine
    // after the first character but not at the start, hence the two tests.
    for (qsizetype i = 0; plain && i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        const bool letter = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_' || (c >= 0xC0 && c <= 0xFFFD);
        const bool more = letter || (c >= u'0' && c <= u'9') || c == u'.' || c == u'-';
        plain = i == 0 ? letter : more;
    }
    Q_UNUSED(ncName);
    if (plain)
        return text;
    // Works on whole code points so that a surrogate pair is kept as one character. "2 a" first
    // becomes "2_20_a" and, since a name can't begin with a digit, ends as "_2_20_a". An empty
    // text becomes "unnamed".
    QString out;
    const QList<uint> codes = text.toUcs4();
    for (const uint code : codes) {
        const bool keep = (code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z') ||
                          code == '-' || code == '.' || code == '_' || code > 191;
        if (keep) {
            const char32_t c = code;
            out += QString::fromUcs4(&c, 1);
        } else {
            out += genHex(code);
        }
    }
    if (out.isEmpty())
        return QStringLiteral("unnamed");
    const QChar first = out[0];
    if (first.isDigit() || first == u'-' || first == u'.')
        out.prepend(u'_');
    return out;
}

QString OdpGenerator::encodeStyleName(const QString& displayName)
{
    // Unlike ncNameOf, this escapes a leading digit instead of putting an underscore before it,
    // and it escapes the underscore too, so a written underscore can't be taken for part of an
    // escape. "My Style" gives "My_20_Style", "1 a" gives "_31__20_a" and "a_b" gives "a_5f_b".
    QString out;
    const QList<uint> codes = displayName.toUcs4();
    for (qsizetype i = 0; i < codes.size(); ++i) {
        const uint c = codes[i];
        bool keep;
        // Above Latin-1 most characters stay. The ranges listed here, and everything beyond
        // 0xFFFF, are written as hex: U+1F600 becomes _1f600_.
        if (c >= 255) {
            keep = !(c > 0xFFFF || (c >= 0xF900 && c <= 0xFFFE) || (c >= 0x20DD && c <= 0x20E0) ||
                     (c >= 0xD800 && c <= 0xDFFF));
        } else {
            // 215 and 247 are the multiplication and division signs, which sit among the accented
            // letters but aren't letters.
            const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 192 && c != 215 && c != 247);
            keep = letter || (i > 0 && ((c >= '0' && c <= '9') || c == '-' || c == '.' || c == 0xB7));
        }
        if (keep) {
            const char32_t ch = c;
            out += QString::fromUcs4(&ch, 1);
        } else {
            out += genHex(c);
        }
    }
    return out.isEmpty() ? QStringLiteral("unnamed") : out;
}

// --- Package pieces ---

QByteArray OdpGenerator::pngChunk(const char type[4], const QByteArray& data)
{
    // The length counts the data alone, while the checksum covers type and data together. That is
    // why the two are joined before the CRC is taken. A chunk without data, such as IEND, is 12
    // bytes long.
    QByteArray out;
    genBigEndian(out, uint32_t(data.size()));
    QByteArray typed(type, 4);
    typed += data;
    out += typed;
    genBigEndian(out, uint32_t(crc32_z(0, reinterpret_cast<const Bytef*>(typed.constData()), z_size_t(typed.size()))));
    return out;
}

QByteArray OdpGenerator::solidPng(int height, uint32_t rgb)
{
    // Most decks share a handful of slide shapes and background colours, and
    // deflating the rows is the dearest step of a small package: keep the last
    // few pictures made.
    static std::mutex mutex;
    static std::vector<std::pair<std::pair<int, uint32_t>, QByteArray>> made;
    // The top byte is masked off, as it has no effect on the pixels and would otherwise store the
    // same picture under several keys.
    const std::pair<int, uint32_t> key{height, rgb & 0xFFFFFF};
    {
        // The lock covers the lookup and, further down, the insert, but not the deflating between
        // them, so other threads don't wait for that. Two threads may therefore build the same
        // picture at once; the lookup returns the first one stored.
        const std::lock_guard<std::mutex> lock(mutex);
        for (const auto& [k, png] : made)
            if (k == key)
                return png;
    }
    constexpr int width = 256;
    QByteArray raw;
    raw.reserve(qsizetype(height) * (1 + 3 * width));
    // Each PNG row starts with a filter byte, 0 for no filter, followed by three bytes per pixel:
    // 1 + 3 * 256 = 769 bytes. The zero fill sets the filter byte, and the pixel indexes start at
    // 1 to leave it alone.
    QByteArray row(1 + 3 * width, '\0');
    for (int x = 0; x < width; ++x) {
        row[1 + 3 * x] = char((rgb >> 16) & 0xFF);
        row[2 + 3 * x] = char((rgb >> 8) & 0xFF);
        row[3 + 3 * x] = char(rgb & 0xFF);
    }
    for (int y = 0; y < height; ++y)
        raw += row;
    // The buffer starts at zlib's upper bound. compress2 replaces size with the length really
    // used, and the resize below cuts off the rest, which must not end up in the chunk.
    uLongf size = compressBound(uLong(raw.size()));
    QByteArray packed(qsizetype(size), '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.constData()),
              uLong(raw.size()), 6);
    packed.resize(qsizetype(size));
    QByteArray header;
    genBigEndian(header, width);
    genBigEndian(header, uint32_t(height));
    // The five bytes that end the header: 8 bits per channel, RGB without alpha, then the standard
    // compression and filter methods and no interlacing. They must agree with the row layout
    // above.
    header.append(char(8)).append(char(2)).append(char(0)).append(char(0)).append(char(0));
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    png += pngChunk("IHDR", header);
    png += pngChunk("IDAT", packed);
    png += pngChunk("IEND", QByteArray());
    const std::lock_guard<std::mutex> lock(mutex);
    // Holds at most 16 pictures and drops the one stored first, whether or not it was used lately.
    if (made.size() >= 16)
        made.erase(made.begin());
    made.emplace_back(key, png);
    return png;
}

int OdpGenerator::thumbnailHeight(int64_t width, int64_t height)
{
    // Scales the slide to a width of 256 pixels: 10080000 by 7560000 gives 192. A width of 0
    // counts as 1 to avoid dividing by zero, and the limits of 16 and 1024 keep extreme shapes
    // from giving an empty or huge picture.
    const double w = width == 0 ? 1.0 : double(width);
    return int(std::clamp<double>(std::round(double(height) * 256.0 / w), 16, 1024));
}

QByteArray OdpGenerator::manifest(const std::vector<ManifestEntry>& entries)
{
    QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                  "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" "
                                  "manifest:version=\"1.3\">\n"
                                  " <manifest:file-entry manifest:full-path=\"/\" manifest:version=\"1.3\" "
                                  "manifest:media-type=\"application/vnd.oasis.opendocument.presentation\"/>\n");
    // Goes through the entries twice, files first and then directories, and keeps the given order
    // within each group. Directories also carry a version attribute.
    for (const bool directories : {false, true})
        for (const ManifestEntry& entry : entries) {
            if (entry.directory != directories)
                continue;
            text += QStringLiteral(" <manifest:file-entry manifest:full-path=\"") + genManifestEscape(entry.path) + u'"';
            if (entry.directory)
                text += QStringLiteral(" manifest:version=\"1.3\"");
            text += QStringLiteral(" manifest:media-type=\"") + entry.mediaType + QStringLiteral("\"/>\n");
        }
    text += QStringLiteral("</manifest:manifest>\n");
    return text.toUtf8();
}

QString OdpGenerator::snapLines(const std::vector<model::SlideGuide>& guides)
{
    return OdpGuides::encode(guides, {});
}

QByteArray OdpGenerator::settingsXml(const std::vector<model::SlideGuide>& guides)
{
    // build calls this only when the presentation has guides; the snap lines are the one setting
    // taken from the document.
    QString text = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<office:document-settings xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:config=\"urn:oasis:names:tc:opendocument:xmlns:config:1.0\" office:version=\"1.3\">"
        "<office:settings><config:config-item-set config:name=\"ooo:view-settings\">"
        "<config:config-item-map-indexed config:name=\"Views\"><config:config-item-map-entry>"
        "<config:config-item config:name=\"ViewId\" config:type=\"string\">view1</config:config-item>"
        "<config:config-item config:name=\"SnapLinesDrawing\" config:type=\"string\">");
    // The encoded guides are placed as element text, so they are escaped for text and not with the
    // attribute helper used by the manifest.
    text += escapeXmlText(snapLines(guides));
    text += QStringLiteral("</config:config-item></config:config-item-map-entry></config:config-item-map-indexed>"
                           "</config:config-item-set></office:settings></office:document-settings>");
    return text.toUtf8();
}

// --- State ---

OdpGenerator::State::State(model::Presentation doc, MediaBytes bytes, std::optional<QByteArray> thumb,
                           std::map<QString, QString> fixed)
    : document(std::move(doc)), mediaBytes(std::move(bytes)), thumbnail(std::move(thumb)),
      fixedMediaPaths(std::move(fixed))
{
    // The order counts: the named definitions take a pointer to this element, and the style writer
    // takes references to names and to the definitions, so each must exist before the next is
    // made.
    officeStyles = names.element(kOdfOfficeNs, u"styles");
    defs = std::make_unique<OdpNamedDefs>(officeStyles.get(), names);
    OdpStyleEnvironment environment;
    // The callbacks capture this and read theme, colours and paths when they are called, not now.
    // A later useTheme therefore changes how colours come out, and State must stay at one address
    // while the style writer lives.
    environment.resolveColor = [this](const model::Ref<model::ColorValue>& color) {
        return model::ColorMath::settle(color, themeColors, colorMap);
    };
    environment.slotOf = [this](model::ThemeColorRole role) { return colorMap.slotOf(role); };
    environment.familyName = [this](const model::FontRef& font) { return odpFamilyName(font, theme.get()); };
    // Finds nothing until collectMedia has run. Media that was skipped there has no path, so it
    // gives no link either.
    environment.imageHref = [this](const QString& mediaId) -> std::optional<QString> {
        const auto found = mediaPaths.find(mediaId);
        return found == mediaPaths.end() ? std::nullopt : std::optional<QString>(found->second);
    };
    styleWriter = std::make_unique<OdpStyleWriter>(names, *defs, std::move(environment));
    // Not written to the package by build. Each scope receives it as its field root.
    fragmentRoot = partRoot(u"document-content", {});
}

// Declares the standard prefixes on the root, so that elements further down can use them without
// declarations of their own.
XElementPtr OdpGenerator::State::partRoot(QStringView localName, std::vector<XNodePtr> children)
{
    OdfNames::Attributes attrs;
    for (const auto& binding : OdfNames::standardPrefixes())
        attrs.emplace_back(QStringLiteral("xmlns:") + binding.prefix, binding.namespaceUri);
    attrs.emplace_back(QStringLiteral("office:version"), QStringLiteral("1.3"));
    return names.element(kOdfOfficeNs, localName, std::move(attrs), std::move(children));
}

// Gives the same id each time for one model id. New ids are numbered by the size of the map, so
// the first ends in 1 and the next in 2; removing entries from the map would make numbers repeat.
QString OdpGenerator::State::xmlId(const QString& modelId)
{
    if (const auto found = xmlIds.find(modelId); found != xmlIds.end())
        return found->second;
    QString id = QStringLiteral("pellavo") + QString::number(qsizetype(xmlIds.size()) + 1);
    xmlIds.emplace(modelId, id);
    return id;
}

// The returned lookup captures this, so it must not outlive State. It answers from the sizes
// gathered by collectMedia and gives nothing for media whose size could not be probed.
ImageInfoLookup OdpGenerator::State::imageInfo()
{
    return [this](const QString& mediaId) -> std::optional<ImageProbeInfo> {
        const auto found = imageSizes.find(mediaId);
        return found == imageSizes.end() ? std::nullopt : std::optional<ImageProbeInfo>(found->second);
    };
}

// Sets the theme and colours that the style callbacks use from now on, so it has to run before
// anything of a page is written. Without a theme the Office colours apply. The colour map comes
// from the entity if there is one, else from the master, else it is the default map.
void OdpGenerator::State::useTheme(const model::Master* master, const model::Entity* entity)
{
    theme = master ? document.find<model::DeckTheme>(master->themeId()) : nullptr;
    themeColors = theme ? theme->colorsOrOffice() : model::ThemeColors::office();
    if (entity)
        colorMap = document.colorMapFor(*entity);
    else if (master)
        colorMap = master->colorMap();
    else
        colorMap = model::ColorMap();
}

void OdpGenerator::State::collectMedia()
{
    // The names of fixed paths are reserved first so that a new file can't take one. Stems leave
    // out the extension, so "Pictures/a.png" also blocks a new "Pictures/a.jpg".
    std::set<QString> stems;
    for (const auto& [id, path] : fixedMediaPaths) {
        const qsizetype dot = path.lastIndexOf(u'.');
        stems.insert(dot < 0 ? path : path.left(dot));
    }
    // Counts up from 2 until the stem is free: "Pictures/ab", then "Pictures/ab2", then
    // "Pictures/ab3".
    const auto unique = [&stems](const QString& folder, const QString& stem) {
        QString candidate = folder + ncNameOf(stem);
        const QString base = candidate;
        for (int n = 2; stems.count(candidate); ++n)
            candidate = base + QString::number(n);
        stems.insert(candidate);
        return candidate;
    };
    std::vector<QString> ids = document.referencedMediaIds();
    // Numbers for clashing names are given out in this order, so sorting makes the paths
    // independent of the order in which the document lists its media.
    std::sort(ids.begin(), ids.end(), [](const QString& a, const QString& b) { return QStringView(a).compare(b) < 0; });
    for (const QString& id : ids) {
        const auto item = document.find<model::MediaItem>(id);
        // Fonts are not packed here. Without the byte callback, or when it gives no bytes, the
        // item is skipped and gets no path, and the lookups then report it as having none.
        if (!item || item->mediaKind() == model::MediaKind::font || !mediaBytes)
            continue;
        const auto bytes = mediaBytes(*item);
        if (!bytes)
            continue;
        // The first 16 characters of the digest name the file. A shorter digest falls back to the
        // model id.
        const QString stem = item->digest().size() >= 16 ? item->digest().left(16) : id;
        const auto fixed = fixedMediaPaths.find(id);
        QString path;
        if (item->mediaKind() == model::MediaKind::image) {
            // The extension follows the format found in the bytes. A fixed path is used as it is,
            // with its own extension.
            const model::ImageFormat format = model::ImageFormats::detect(*bytes);
            path = fixed != fixedMediaPaths.end()
                       ? fixed->second
                       : unique(QStringLiteral("Pictures/"), stem) + u'.' + model::ImageFormats::extension(format);
            // Turns pixels into EMU at the picture's own resolution, with 914400 EMU to the inch:
            // 960 pixels at 96 dpi are 10 inches, or 9144000.
            if (const auto probe = model::ImageProbe::probe(*bytes))
                imageSizes[id] = ImageProbeInfo{double(probe->width()) * 914400.0 / probe->dpiX(),
                                                double(probe->height()) * 914400.0 / probe->dpiY()};
        } else {
            // Sound and video need a container that is recognised, because the extension depends
            // on it; others are left out of the package.
            const auto container = MediaEntries::containerOf(*bytes);
            if (!container)
                continue;
            path = fixed != fixedMediaPaths.end()
                       ? fixed->second
                       : unique(QStringLiteral("Media/"), stem) + u'.' + model::MediaFormat::extensionOf(*container);
        }
        // The path for links and the bytes for the package are recorded together, so an item that
        // can be linked also has an entry.
        mediaPaths[id] = path;
        entryBytes.emplace_back(path, *bytes);
    }
}

void OdpGenerator::State::collectPages()
{
    std::set<QString> taken;
    // Masters and layouts share one set of names, because both end up as master pages. Two masters
    // without a name become "Master" and "Master2".
    const auto uniqueName = [&taken](const QString& wanted) {
        QString name = wanted;
        for (int n = 2; taken.count(name); ++n)
            name = wanted + QString::number(n);
        taken.insert(name);
        return name;
    };
    for (const auto& master : document.masters()) {
        const QString display = uniqueName(master->name().isEmpty() ? QStringLiteral("Master") : master->name());
        const QString pageName = encodeStyleName(display);
        masterPages[master->id()] = pageName;
        masterDisplayNames[master->id()] = display;
        pages.push_back(OdpMasterPageInfo{pageName, display, master, nullptr});
        for (const auto& layout : document.layoutsOf(*master)) {
            // A layout that has no content, name, role or settings of its own adds nothing to its
            // master. It gets no page and points to the master's page instead. A layout that
            // differs in any of these gets a master page of its own, as ODF has no separate level
            // for layouts.
            const bool plain = layout->children().isEmpty() && !layout->background() &&
                               !layout->colorMapOverride() && layout->showMasterObjects() && layout->name().isEmpty() &&
                               layout->role() == model::LayoutRole::other;
            if (plain) {
                layoutPages[layout->id()] = pageName;
                continue;
            }
            const QString layoutDisplay = uniqueName(display + QStringLiteral(" \u00B7 ") +
                                                     (layout->name().isEmpty() ? model::layoutRoleName(layout->role())
                                                                               : layout->name()));
            const QString layoutPage = encodeStyleName(layoutDisplay);
            layoutPages[layout->id()] = layoutPage;
            // The list holds each master directly followed by its layouts, and build writes the
            // master pages in this order.
            pages.push_back(OdpMasterPageInfo{layoutPage, layoutDisplay, master, layout});
        }
    }
}

// Runs before any slide is written, because a link may point to a slide further on and needs its
// final name.
void OdpGenerator::State::collectPageNames()
{
    std::set<QString> taken;
    int position = 0;
    for (const auto& slide : document.slides()) {
        ++position;
        // The position counts all slides, named or not, so an unnamed third slide is "page3". If
        // that name is taken, a number from 2 is added, giving "page32".
        const QString wanted = slide->name().isEmpty() ? QStringLiteral("page") + QString::number(position) : slide->name();
        QString name = wanted;
        for (int n = 2; taken.count(name); ++n)
            name = wanted + QString::number(n);
        taken.insert(name);
        pageNames[slide->id()] = name;
    }
}

// Bundles what a part writer needs: pointers into State and to the given pool, and lookups that
// capture this. The scope must not outlive either of them. The embedded parts and the losses are
// shared, so master pages and slides report into the same lists.
std::unique_ptr<OdpWriteScope> OdpGenerator::State::scopeFor(AutoStylePool& pool, const QString& layer)
{
    auto scope = std::make_unique<OdpWriteScope>(document);
    scope->names = &names;
    scope->pool = &pool;
    scope->styles = styleWriter.get();
    scope->fieldRoot = fragmentRoot.get();
    scope->embedded = &embedded;
    scope->namedStyle = [this](const QString& styleId) -> std::optional<OdpWriteScope::StyleRef> {
        const auto found = namedStyleNames.find(styleId);
        return found == namedStyleNames.end() ? std::nullopt : std::optional<OdpWriteScope::StyleRef>(found->second);
    };
    scope->classStyle = [this](const model::SlideObject& object) { return classStyleOf(object); };
    scope->presentationClass = [this](const model::SlideObject& object) { return presentationClassOf(object); };
    scope->mediaHref = [this](const QString& mediaId) -> std::optional<QString> {
        const auto found = mediaPaths.find(mediaId);
        return found == mediaPaths.end() ? std::nullopt : std::optional<QString>(found->second);
    };
    // The leading # makes the link point inside the same document. A slide id that isn't known
    // gives no link.
    scope->slideHref = [this](const QString& slideId) -> std::optional<QString> {
        const auto found = pageNames.find(slideId);
        return found == pageNames.end() ? std::nullopt : std::optional<QString>(u'#' + found->second);
    };
    scope->defaultGraphicParent = QStringLiteral("standard");
    scope->layer = layer;
    scope->losses = &losses;
    scope->xmlId = [this](const QString& modelId) { return xmlId(modelId); };
    return scope;
}

QByteArray OdpGenerator::State::thumbnailPng() const
{
    const auto root = document.find<model::DocumentRoot>(model::DocumentRoot::rootId());
    const int64_t width = root ? root->slideSize().width : 1;
    const int64_t height = root ? root->slideSize().height : 1;
    // White stays when there is no slide, or when the background that applies isn't a plain
    // colour.
    uint32_t rgb = 0xFFFFFF;
    if (root && !root->slideIds().isEmpty()) {
        const auto slide = document.slide(root->slideIds().front());
        const auto layout = document.layoutOf(*slide);
        const auto master = document.masterOf(*layout);
        // The first background found wins, in the order slide, layout, master. An image or
        // gradient on the slide therefore hides a plain colour on its master, and the thumbnail is
        // white.
        model::Ref<model::Fill> fill = slide->background();
        if (!fill)
            fill = layout->background();
        if (!fill)
            fill = master->background();
        if (fill && fill->is<model::ColorFill>()) {
            const auto slideTheme = document.find<model::DeckTheme>(master->themeId());
            // Theme colours come from the master's theme, but the colour map is the slide's, so an
            // override on the slide counts. The mask leaves the 24 colour bits solidPng works
            // with.
            const auto fixed = model::ColorMath::settle(fill->as<model::ColorFill>().color,
                                                        slideTheme ? slideTheme->colorsOrOffice() : model::ThemeColors::office(),
                                                        document.colorMapFor(*slide));
            rgb = uint32_t(fixed->rgb) & 0xFFFFFF;
        }
    }
    return solidPng(thumbnailHeight(width, height), rgb);
}

// --- Generator ---

OdpGenerator::OdpGenerator(model::Presentation document, MediaBytes mediaBytes, std::optional<QByteArray> thumbnail,
                           std::map<QString, QString> fixedMediaPaths)
    : m(std::make_unique<State>(std::move(document), std::move(mediaBytes), std::move(thumbnail),
                                std::move(fixedMediaPaths)))
{
}

// Defined here because deleting through the unique_ptr needs the complete State type.
OdpGenerator::~OdpGenerator() = default;

// A one-shot form for callers that have no fixed media paths and don't need mediaPaths afterwards;
// the generator is gone when it returns.
CodecGenerated OdpGenerator::generate(const model::Presentation& document, const MediaBytes& mediaBytes,
                                      const std::optional<QByteArray>& thumbnail)
{
    OdpGenerator generator(document, mediaBytes, thumbnail);
    return generator.build();
}

// Empty until build has run. The reference points into State and is valid only as long as the
// generator.
const std::map<QString, QString>& OdpGenerator::mediaPaths() const
{
    return m->mediaPaths;
}

CodecGenerated OdpGenerator::build()
{
    // State gathers names, pages and entries as it goes, so a second run would add to the first;
    // it throws instead.
    if (m->built)
        throw XmlStateError("o gerador já correu");
    m->built = true;
    State& s = *m;
    // These come before the writers because links to media, master pages and slides are answered
    // from the maps filled here.
    s.collectMedia();
    s.collectPages();
    s.collectPageNames();

    // styles.xml
    XElementPtr stylesAuto = s.names.element(kOdfOfficeNs, u"automatic-styles");
    // The styles part and the content part each have their own automatic styles, pool and scope,
    // since an automatic style belongs to the part that holds it.
    XElementPtr masterStyles = s.names.element(kOdfOfficeNs, u"master-styles");
    AutoStylePool stylesPool(*stylesAuto, s.names, true);
    auto stylesScope = s.scopeFor(stylesPool, QStringLiteral("backgroundobjects"));
    OdpPartWriter stylesWriter(*stylesScope);
    s.officeStyles_();
    const auto root = s.document.find<model::DocumentRoot>(model::DocumentRoot::rootId());
    // Without a document root the page is 28 by 21 cm.
    const model::SlideSize size = root ? root->slideSize() : model::SlideSize{10080000, 7560000};
    // Slides have no print margins, so all four are zero. A square page counts as landscape.
    const auto pageLayout = [&s](const QString& name, int64_t width, int64_t height) {
        return s.names.element(
            kOdfStyleNs, u"page-layout", {{s.names.styleName(u"name"), name}},
            {s.names.element(kOdfStyleNs, u"page-layout-properties",
                             {{s.names.foName(u"margin-top"), QStringLiteral("0cm")},
                              {s.names.foName(u"margin-bottom"), QStringLiteral("0cm")},
                              {s.names.foName(u"margin-left"), QStringLiteral("0cm")},
                              {s.names.foName(u"margin-right"), QStringLiteral("0cm")},
                              {s.names.foName(u"page-width"), OdfUnits::cm(width)},
                              {s.names.foName(u"page-height"), OdfUnits::cm(height)},
                              {s.names.styleName(u"print-orientation"),
                               width < height ? QStringLiteral("portrait") : QStringLiteral("landscape")}})});
    };
    // PM0 is an upright A4 sheet, 21 by 29.7 cm, whatever the slide size. PM1 is the slide itself.
    stylesAuto->append(pageLayout(QStringLiteral("PM0"), 7560000, 10692000));
    stylesAuto->append(pageLayout(QStringLiteral("PM1"), size.width, size.height));
    {
        std::vector<XNodePtr> layers;
        // The layer names passed to scopeFor, "backgroundobjects" and "layout", have to be in this
        // list, as drawn objects refer to layers by name.
        for (const char16_t* layer : {u"layout", u"background", u"backgroundobjects", u"controls", u"measurelines"})
            layers.push_back(s.names.element(kOdfDrawNs, u"layer", {{s.names.drawName(u"name"), QString::fromUtf16(layer)}}));
        masterStyles->append(s.names.element(kOdfDrawNs, u"layer-set", {}, std::move(layers)));
    }
    // Writing the master pages is given the styles pool, so it has to be done before the part is
    // turned into text.
    for (const OdpMasterPageInfo& page : s.pages)
        masterStyles->append(s.masterPage(page, stylesWriter, stylesPool));
    // The tree shares the named styles element with State and becomes text only after the slides
    // are written, so what is added to that element in between still reaches styles.xml.
    XElementPtr stylesRoot =
        s.partRoot(u"document-styles", {s.fontFaceDecls(), s.officeStyles, stylesAuto, masterStyles});

    // content.xml
    XElementPtr contentAuto = s.names.element(kOdfOfficeNs, u"automatic-styles");
    AutoStylePool contentPool(*contentAuto, s.names, false);
    auto contentScope = s.scopeFor(contentPool, QStringLiteral("layout"));
    OdpPartWriter contentWriter(*contentScope);
    // drawingPage receives both lists by reference and fills them while it writes the slides. Each
    // pair holds the text first and the declared name second.
    std::vector<std::pair<QString, QString>> footers;
    std::vector<std::pair<QString, QString>> dates;
    std::vector<XNodePtr> drawPages;
    int position = 0;
    // Pages wait in a vector because the footer and date declarations must stand before them, yet
    // are known only once the slides are written.
    for (const auto& slide : s.document.slides())
        drawPages.push_back(s.drawingPage(*slide, ++position, contentWriter, contentPool, footers, dates));
    XElementPtr presentation = s.names.element(kOdfOfficeNs, u"presentation");
    for (const auto& [text, name] : footers)
        presentation->append(s.names.element(kOdfPresentationNs, u"footer-decl",
                                             {{s.names.presentationName(u"name"), name}}, {makeNode<XText>(text)}));
    // The same list carries fixed texts and automatic dates. isAutomatic tells them apart and sets
    // the source, and shown gives the text to write.
    for (const auto& [text, name] : dates)
        presentation->append(s.names.element(
            kOdfPresentationNs, u"date-time-decl",
            {{s.names.presentationName(u"name"), name},
             {s.names.presentationName(u"source"),
              OdpDateDecls::isAutomatic(text) ? QStringLiteral("current-date") : QStringLiteral("fixed")}},
            {makeNode<XText>(OdpDateDecls::shown(text))}));
    for (XNodePtr& page : drawPages)
        presentation->append(std::move(page));
    XElementPtr contentRoot = s.partRoot(
        u"document-content",
        {s.fontFaceDecls(), contentAuto, s.names.element(kOdfOfficeNs, u"body", {}, {presentation})});

    // Entries.
    std::vector<PlannedEntry> entries;
    std::vector<ManifestEntry> manifestEntries;
    // ODF wants this entry first in the package so that the file type can be told from its opening
    // bytes. It isn't listed in the manifest.
    entries.emplace_back(NewEntry{QStringLiteral("mimetype"), kOdpMimeType.toLatin1(), true, std::nullopt});
    // Adds the entry and its manifest line together, so that an XML part can't be left out of the
    // manifest.
    const auto xmlEntry = [&](const QString& path, const QByteArray& bytes) {
        entries.emplace_back(NewEntry{path, bytes, false, std::nullopt});
        manifestEntries.push_back({path, QStringLiteral("text/xml"), false});
    };
    xmlEntry(QStringLiteral("content.xml"), genXmlBytes(*contentRoot));
    xmlEntry(QStringLiteral("styles.xml"), genXmlBytes(*stylesRoot));
    xmlEntry(QStringLiteral("meta.xml"), genXmlBytes(*s.meta()));
    if (root && !root->guides().empty())
        xmlEntry(QStringLiteral("settings.xml"), settingsXml(root->guides()));
    // A thumbnail handed in by the caller wins; otherwise one is drawn in the background colour of
    // the first slide.
    entries.emplace_back(
        NewEntry{QStringLiteral("Thumbnails/thumbnail.png"), s.thumbnail ? *s.thumbnail : s.thumbnailPng(), true, std::nullopt});
    manifestEntries.push_back({QStringLiteral("Thumbnails/thumbnail.png"), QStringLiteral("image/png"), false});
    for (const auto& [path, bytes] : s.entryBytes) {
        // The media type is found from the bytes, as the path may be a fixed one whose extension
        // says little. Pictures are tried first, then sound and video, and what remains is a plain
        // byte stream.
        QString type = QStringLiteral("application/octet-stream");
        const model::ImageFormat format = model::ImageFormats::detect(bytes);
        if (format != model::ImageFormat::other)
            type = model::ImageFormats::mimeType(format);
        else if (const auto media = MediaEntries::formatOf(bytes))
            type = media->mimeType;
        entries.emplace_back(NewEntry{path, bytes, true, std::nullopt});
        manifestEntries.push_back({path, type, false});
    }
    // An embedded part without bytes is a directory: it gets a manifest line but no entry in the
    // package. These are the lines that manifest() puts last.
    for (const OdpCollectedParts::Entry& part : s.embedded.entries()) {
        if (part.bytes)
            entries.emplace_back(NewEntry{part.path, *part.bytes, false, std::nullopt});
        manifestEntries.push_back({part.path, part.mediaType, !part.bytes});
    }
    // Comes last because it needs the finished list. It doesn't list itself.
    entries.emplace_back(NewEntry{QStringLiteral("META-INF/manifest.xml"), manifest(manifestEntries), false, std::nullopt});
    return CodecGenerated{std::move(entries), s.losses};
}

} // namespace pellavo::formats
