// Media entries, clip and poster relationships, backgrounds and picture fills
// of a patch.
#include "formats/pptx/patch/pptx_patcher.h"

#include "formats/package/package.h"
#include "formats/pptx/media_poster_placeholder.h"
#include "formats/pptx/pptx_names.h"
#include "formats/pptx/pptx_order.h"
#include "formats/pptx/pptx_xml.h"
#include "formats/pptx/write/pptx_generator.h"
#include "formats/pptx/write/pptx_part_writer.h"
#include "formats/pptx/write/pptx_relations.h"
#include "formats/pptx/write/pptx_write.h"
#include "model/document/presentation.h"
#include "model/base/sha256.h"
#include "model/media/media_item.h"
#include "model/objects/media_object.h"
#include "model/style/fill.h"

#include <stdexcept>

namespace pellavo::formats {

namespace {

// Keys of the placeholder posters among media ids: no media id starts with U+0000.
const QString kMediaAudioPosterKey = QChar(u'\0') + QStringLiteral("pellavo:capa-de-reserva-do-som");
const QString kMediaVideoPosterKey = QChar(u'\0') + QStringLiteral("pellavo:capa-de-reserva");
const QString kMediaP14Namespace = QStringLiteral("http://schemas.microsoft.com/office/powerpoint/2010/main");

// Asks whether the attribute is there, not whether it has a value: an empty one counts as present.
bool mediaHasRelationshipAttr(const XElement& element, QStringView localName)
{
    return element.attribute(kRelationshipsNamespace, localName).has_value();
}

// An attribute of the relationships namespace set in place, or added with the part's prefix.
void mediaSetRelationship(XElement& element, QStringView localName, const QString& id, PptxNames& names)
{
    element.setAttribute(kRelationshipsNamespace, localName, id, names.prefixOf(kRelationshipsNamespace));
}

} // namespace

// ---------------------------------------------------------------- media entries

std::optional<QString> PptxPatcher::mediaEntryOf(const QString& mediaId)
{
    // Entries are looked up from cheap to costly: those already settled in this patch, those the
    // baseline anchored, an entry at the item's own package path, and last a newly stored one.
    // nullopt means the bytes cannot be had, which callers turn into a refusal or pass on.
    if (const auto* made = m_newMedia.find(mediaId))
        return *made;
    if (const auto* anchored = m_baselineAnchors->mediaEntries.find(mediaId)) {
        const ZipEntry* entry = m_package.entry(*anchored);
        // An anchored entry that this patch has removed no longer serves, so the search goes on to
        // the other sources.
        if (entry && !isRemoved(entry->name))
            return entry->name;
    }
    const model::Ref<model::MediaItem> item = m_current.find<model::MediaItem>(mediaId);
    if (!item)
        return std::nullopt;
    std::optional<QByteArray> bytes;
    if (item->source().kind == model::MediaSourceKind::package) {
        const ZipEntry* entry = m_package.entry(item->source().path);
        if (entry && !isRemoved(entry->name)) {
            // An item new to this package (pasted from another deck) may name
            // an entry of the same name holding other bytes: the entry serves
            // only when its content is the item's.
            QString digest = item->digest();
            // Without a stored digest, one is computed from the item's bytes. The bytes are kept
            // in the outer variable, so storing the item further down need not fetch them again.
            if (digest.isEmpty() && m_mediaBytes) {
                bytes = m_mediaBytes(*item);
                if (bytes && !bytes->isEmpty())
                    digest = model::sha256Hex(*bytes);
            }
            // If no digest could be obtained, there is nothing to compare and the path alone
            // decides. Otherwise the entry's content is hashed and must match.
            if (digest.isEmpty() || digest == model::sha256Hex(m_package.readBytes(entry->name))) {
                // Remembering the result spares later uses of this item the hashing.
                m_newMedia.put(mediaId, entry->name);
                return entry->name;
            }
        }
    }
    if (!m_mediaBytes)
        return std::nullopt;
    // From here on the package is changed, which needs an open edit. The lookups above work
    // without one.
    if (!m_edit)
        throw std::logic_error("PptxPatcher: guardar multimédia só dentro de patch()");
    if (!bytes)
        bytes = m_mediaBytes(*item);
    // Empty bytes count as missing, so no zero-length media part is written.
    if (!bytes || bytes->isEmpty())
        return std::nullopt;
    const std::optional<PptxMediaName> naming = PptxGenerator::mediaPartName(*item, *bytes);
    if (!naming)
        return std::nullopt;
    // The extension comes without its dot: "mp4" is passed to freshName as ".mp4", while
    // ensureDefault below takes it bare.
    const QString name = freshName(naming->prefix, QLatin1Char('.') + naming->extension);
    // A part needs a content type to be readable. A default for the extension covers this entry
    // and later ones with the same extension.
    ensureDefault(naming->extension, naming->contentType);
    m_edit->add(name, *bytes, true);
    m_report.added.insert(name);
    m_newMedia.put(mediaId, name);
    return name;
}

// A clip has two relationships to the same part: the older video or audio one, whose id goes on
// the file element, and the media one, whose id goes on the p14:media extension.
std::optional<PptxMediaIds> PptxPatcher::mediaRelationships(const QString& partName, const QString& mediaId,
                                                            bool video)
{
    const std::optional<QString> entry = mediaEntryOf(mediaId);
    if (!entry)
        return std::nullopt;
    const QString target = PptxRelations::relativePartPath(partName, *entry);
    // Fetched after the entry is known, so a clip without bytes leaves the part's relationships
    // alone.
    Rels& rels = relsOf(partName);
    PptxMediaIds ids;
    ids.link = rels.ensure(video ? PptxRelationshipTypes::video : PptxRelationshipTypes::audio, target);
    ids.embed = rels.ensure(PptxRelationshipTypes::media, target);
    return ids;
}

QString PptxPatcher::posterPlaceholder(const QString& partName, bool audio)
{
    const QString& key = audio ? kMediaAudioPosterKey : kMediaVideoPosterKey;
    QString entry;
    if (const auto* made = m_newMedia.find(key)) {
        entry = *made;
    } else {
        if (!m_edit)
            throw std::logic_error("PptxPatcher: guardar multimédia só dentro de patch()");
        entry = freshName(audio ? QStringLiteral("ppt/media/pellavo-poster-audio") : QStringLiteral("ppt/media/pellavo-poster"),
                          QStringLiteral(".png"));
        ensureDefault(QStringLiteral("png"), QStringLiteral("image/png"));
        m_edit->add(entry, audio ? MediaPosterPlaceholder::speakerPng() : MediaPosterPlaceholder::png(), true);
        m_report.added.insert(entry);
        // Kept in the same map as real media under its special key, so the next clip without a
        // poster finds it.
        m_newMedia.put(key, entry);
    }
    return relsOf(partName).ensure(PptxRelationshipTypes::image, PptxRelations::relativePartPath(partName, entry));
}

// Binds the request to this object's own part, because a relationship id has meaning only within
// the part that declares it.
std::optional<PptxMediaIds> PptxPatcher::PatchRefs::media(const QString& mediaId, bool video)
{
    return m_patcher.mediaRelationships(m_part, mediaId, video);
}

std::optional<QString> PptxPatcher::PatchRefs::poster(bool audio)
{
    return m_patcher.posterPlaceholder(m_part, audio);
}

// Swaps the clip, the poster or both inside the existing element and leaves the rest of its markup
// alone.
void PptxPatcher::patchMedia(const model::MediaObject& before, const model::MediaObject& after, XElement& element,
                             const QString& partName)
{
    const QString& id = after.id();
    XElement* nvPr = nullptr;
    for (const XNodePtr& child : element.childNodes()) {
        const auto* nonVisual = child->tryAs<XElement>();
        // Matches by the "nv" prefix instead of one exact name, so the wrapper of a picture
        // (nvPicPr) and those of other shape kinds are all found.
        if (nonVisual && nonVisual->namespaceUri() == PptxNamespaces::p && nonVisual->localName().startsWith(u"nv"))
            nvPr = pChild(nonVisual, u"nvPr");
    }
    if (!nvPr)
        refuse(id, QStringLiteral("content.media"));
    PptxNames& names = namesFor(partName);

    if (before.mediaId() != after.mediaId()) {
        const auto oldItem = m_baseline.find<model::MediaItem>(before.mediaId());
        const auto newItem = m_current.find<model::MediaItem>(after.mediaId());
        // Video and audio use different file elements, so a change of kind cannot be made by
        // swapping ids and is refused.
        if (!oldItem || !newItem || oldItem->mediaKind() != newItem->mediaKind())
            refuse(id, QStringLiteral("content.mediaKind"));
        const auto ids = mediaRelationships(partName, after.mediaId(), newItem->mediaKind() == model::MediaKind::video);
        if (!ids)
            refuse(id, QStringLiteral("mediaBytes"));
        XElement* file = nullptr;
        for (const XNodePtr& child : nvPr->childNodes()) {
            auto* candidate = child->tryAs<XElement>();
            // Takes the first media reference; the !file test keeps later ones from replacing it.
            if (!file && candidate && candidate->namespaceUri() == PptxNamespaces::a
                && (candidate->localName() == u"videoFile" || candidate->localName() == u"audioFile"
                    || candidate->localName() == u"wavAudioFile" || candidate->localName() == u"quickTimeFile"
                    || candidate->localName() == u"audioCd"))
                file = candidate;
        }
        if (!file)
            refuse(id, QStringLiteral("content.media"));
        // Keeps the attribute the element already uses: one with r:link has that updated, one
        // without gets r:embed.
        mediaSetRelationship(*file, mediaHasRelationshipAttr(*file, u"link") ? u"link" : u"embed", ids->link, names);
        XElement* extended = nullptr;
        if (const XElement* extensions = pChild(nvPr, u"extLst")) {
            for (XElement* candidate : extensions->descendants()) {
                if (candidate->namespaceUri() == kMediaP14Namespace && candidate->localName() == u"media") {
                    extended = candidate;
                    break;
                }
            }
        }
        // The extension is optional. Where it is absent, only the older file element is updated.
        if (extended) {
            // Only an extension that has r:link and no r:embed keeps using the link. One with
            // both, or with neither, gets r:embed.
            const bool embed = mediaHasRelationshipAttr(*extended, u"embed") || !mediaHasRelationshipAttr(*extended, u"link");
            mediaSetRelationship(*extended, embed ? u"embed" : u"link", ids->embed, names);
        }
    }

    if (before.posterId() != after.posterId()) {
        XElement* blip = aChild(pChild(&element, u"blipFill"), u"blip");
        if (!blip)
            refuse(id, QStringLiteral("content.poster"));
        QString poster;
        // Taking the poster away still leaves a picture to show, because the blip needs an image.
        // Audio gets the speaker image; a video, or a clip whose item is not found, gets the
        // general one.
        if (!after.posterId()) {
            const auto item = m_current.find<model::MediaItem>(after.mediaId());
            poster = posterPlaceholder(partName, item && item->mediaKind() == model::MediaKind::audio);
        } else if (const auto image = refsFor(partName).image(*after.posterId())) {
            poster = *image;
        } else {
            // A poster was asked for but no image could be supplied, so the change is refused
            // instead of showing a placeholder in its place.
            refuse(id, QStringLiteral("mediaBytes"));
        }
        mediaSetRelationship(*blip, u"embed", poster, names);
    }
}

// ---------------------------------------------------------------- backgrounds

void PptxPatcher::patchBackground(XElement& root, const model::Fill* fill, const QString& partName,
                                  const QString& subject, const model::Fill* was)
{
    XElement* cSld = pChild(&root, u"cSld");
    if (!cSld)
        refuse(subject, QStringLiteral("cSld"));
    XElement* bg = pChild(cSld, u"bg");
    XElement* blipFill = aChild(pChild(bg, u"bgPr"), u"blipFill");
    // When the old and the new fill are both pictures and the markup has a blipFill, only the
    // differences are written, which keeps details of the markup the model does not hold. In the
    // other cases the whole bg element is replaced.
    if (was && fill && was->is<model::PictureFill>() && fill->is<model::PictureFill>() && blipFill) {
        patchPictureFill(*blipFill, was->as<model::PictureFill>(), fill->as<model::PictureFill>(), partName, subject);
        return;
    }
    XElementPtr made;
    if (fill) {
        made = partWriterFor(partName)->background(fill);
        // A fill was given but no element came back, so the patch is refused; going on would
        // delete the background.
        if (!made)
            refuse(subject, QStringLiteral("mediaBytes"));
    }
    std::vector<XElementPtr> fresh;
    if (made)
        fresh.push_back(std::move(made));
    // With no fill the replacement list is empty, and the old bg is taken out with nothing put in
    // its place. Otherwise the child order decides where the new one goes in cSld.
    cSld->replaceChildren([](const XElement& child) { return isP(&child, u"bg"); }, std::move(fresh),
                          PptxOrder::cSld());
}

// Compares the fill property by property and touches only the children that belong to a changed
// one, so an edit of the crop, say, leaves the image reference and the tiling as they were.
void PptxPatcher::patchPictureFill(XElement& blipFill, const model::PictureFill& before,
                                   const model::PictureFill& after, const QString& partName, const QString& subject)
{
    XElement* blip = aChild(&blipFill, u"blip");
    if (!blip)
        refuse(subject, QStringLiteral("appearance.fill"));
    PptxNames& names = namesFor(partName);
    if (before.mediaId != after.mediaId) {
        const auto id = refsFor(partName).image(after.mediaId);
        if (!id)
            refuse(subject, QStringLiteral("mediaBytes"));
        mediaSetRelationship(*blip, u"embed", *id, names);
    }
    // NaN never equals itself, so a NaN opacity always counts as changed.
    if (!(before.alpha == after.alpha)) {
        XElementPtr alpha;
        // Full opacity needs no element, so at 1.0 or above any old alphaModFix is just removed.
        // NaN fails this test too and ends up the same way.
        if (after.alpha < 1.0)
            alpha = names.a(u"alphaModFix", {{QStringLiteral("amt"), PptxWrite::percent(after.alpha)}});
        replaceDrawingChildren(*blip, {u"alphaModFix"}, std::move(alpha), PptxOrder::blip());
    }
    if (!(before.crop == after.crop)) {
        XElement::AttributeList insets = PptxWrite::cropAttributes(after.crop);
        // No insets means no crop: the null element removes the old srcRect without adding an
        // empty one.
        XElementPtr srcRect = insets.empty() ? nullptr : names.a(u"srcRect", std::move(insets));
        replaceDrawingChildren(blipFill, {u"srcRect"}, std::move(srcRect), PptxOrder::blipFill());
    }
    if (before.mode != after.mode) {
        XElementPtr mode;
        if (after.mode == model::PictureFillMode::tile) {
            // Tiles start at the top left corner without offset or mirroring. Scales are in
            // thousandths of a percent, so 100000 is the image's natural size.
            mode = names.a(u"tile", {{QStringLiteral("tx"), QStringLiteral("0")},
                                     {QStringLiteral("ty"), QStringLiteral("0")},
                                     {QStringLiteral("sx"), QStringLiteral("100000")},
                                     {QStringLiteral("sy"), QStringLiteral("100000")},
                                     {QStringLiteral("flip"), QStringLiteral("none")},
                                     {QStringLiteral("algn"), QStringLiteral("tl")}});
        } else {
            std::vector<XNodePtr> children;
            // A fillRect without insets stretches the image over the whole area.
            children.push_back(names.a(u"fillRect"));
            mode = names.a(u"stretch", {}, std::move(children));
        }
        // Both names are listed because a fill has one mode or the other: going from tile to
        // stretch must take the tile element out as well.
        replaceDrawingChildren(blipFill, {u"tile", u"stretch"}, std::move(mode), PptxOrder::blipFill());
    }
}

} // namespace pellavo::formats
