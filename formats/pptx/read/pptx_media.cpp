/*
 * Turns a picture element that carries a clip into a media object, or into a preserved object when
 * the clip is linked or cannot be probed. mediaPicture wraps media and takes back the
 * compatibility item that the clip's own play command causes. media resolves the poster and the
 * clip through the part's relationships, builds the object base, then adds the playback options
 * and start found in the slide's timing. mediaItemForEntry makes one media entity per package
 * entry, so pictures playing the same file share it.
 */
#include "formats/pptx/pptx_media.h"
#include "formats/package/media_entries.h"
#include "formats/package/package.h"
#include "formats/pptx/read/pptx_reader.h"
#include "formats/timing/pptx_timing.h"
#include "formats/pptx/pptx_values.h"
#include "formats/pptx/pptx_xml.h"
#include "formats/xml/xml_tree.h"
#include "model/media/media_item.h"
#include "model/objects/media_object.h"
#include "model/objects/slide_object.h"
#include <algorithm>
#include <array>
#include <cmath>

namespace pellavo::formats {

// ---------------------------------------------------------------- the reader

model::Ref<model::SlideObject> PptxReader::mediaPicture(const XElement& pic, const QString& id,
                                                        const QString& parentId, PptxReadContext& ctx,
                                                        const XElement& nvPr)
{
    // The clip's own play command reads as a refused action; it is no action
    // of the user's, so its item goes again unless it was there before.
    const XElement* cNvPr = pChild(nonVisualOf(&pic), u"cNvPr");
    const XElement* click = cNvPr ? aChild(cNvPr, u"hlinkClick") : nullptr;
    const bool playCommand = click && click->attr(u"action") == u"ppaction://media";
    const CompatItem playItem{CompatLevel::refused, CompatFeatures::action, currentSlideId, id};
    // Must be asked before media runs; afterwards an item noted by this call could not be told
    // from one that was already there.
    const bool listedBefore = playCommand && m_compat.holds(playItem);
    auto result = media(pic, id, parentId, ctx, nvPr);
    if (playCommand && !listedBefore)
        m_compat.withdraw(playItem);
    return result;
}

model::Ref<model::SlideObject> PptxReader::media(const XElement& pic, const QString& id, const QString& parentId,
                                                 PptxReadContext& ctx, const XElement& nvPr)
{
    const XElement* spPr = pChild(&pic, u"spPr");
    const XElement* blip = aChild(pChild(&pic, u"blipFill"), u"blip");
    // Only a direct child of the slide, layout or master can be linked to a placeholder; a picture
    // inside a group gets no link.
    const auto link = parentId == ctx.ownerId ? placeholderLinkOf(pChild(&nvPr, u"ph")) : std::nullopt;
    const auto frame = frameOfXfrm(aChild(spPr, u"xfrm"));

    std::optional<QString> poster;
    if (const auto embed = blip ? blip->relationshipAttr(u"embed") : std::nullopt) {
        const OpcRelationship* relationship = ctx.part->relationship(*embed);
        const bool placeholderPoster = relationship && !relationship->isExternal && relationship->targetEntry
            && isPosterPlaceholder(m_package, *relationship->targetEntry);
        // The generic poster image is not imported, so the object ends up with no poster at all
        // and the model gains no picture for it.
        if (!placeholderPoster)
            poster = ctx.part->pictureFor(*embed);
    }

    std::vector<const OpcRelationship*> relationships;
    for (const QString& relationshipId : mediaRelationshipIds(nvPr))
        if (const OpcRelationship* relationship = ctx.part->relationship(relationshipId))
            relationships.push_back(relationship);
    const bool linked = std::any_of(relationships.begin(), relationships.end(),
                                    [](const OpcRelationship* r) { return r->isExternal; });
    // One external relationship is enough to keep the whole picture as preserved, even if another
    // one points at a clip inside the package.
    if (linked)
        return preserved(pic, id, parentId, ctx, QStringLiteral("linkedMedia"), CompatFeatures::externalLink,
                         frame.value_or(model::EmuFrame::zero), poster, CompatLevel::refused);

    std::optional<QString> mediaId;
    for (const OpcRelationship* relationship : relationships) {
        if (relationship->targetEntry) {
            // The first relationship with an entry in the package decides. If its probe fails,
            // later ones are not tried and the picture is preserved below.
            mediaId = mediaItemForEntry(*relationship->targetEntry);
            break;
        }
    }
    if (!mediaId)
        return preserved(pic, id, parentId, ctx, QStringLiteral("media"), CompatFeatures::media,
                         frame.value_or(model::EmuFrame::zero), poster);

    PptxBaseInput input;
    // A placeholder picture without its own xfrm keeps its frame unset; any other picture without
    // one gets the zero frame.
    input.frame = link ? frame : std::optional<model::EmuFrame>(frame.value_or(model::EmuFrame::zero));
    input.appearance = readAppearance(spPr, ctx);
    input.styleId = readShapeStyle(pChild(&pic, u"style"), ctx);
    input.link = link;
    model::ObjectBase base = objectBase(pic, id, parentId, ctx, std::move(input));
    // The counterpart in the model of what mediaPicture does to the notes: the play command is
    // dropped, while any other action on the picture stays.
    if (base.action) {
        const auto* preservedAction = base.action->find<model::PreservedAction>();
        if (preservedAction && preservedAction->action == u"media")
            base.action.reset();
    }

    const XElement* cNvPr = pChild(nonVisualOf(&pic), u"cNvPr");
    const auto shapeId = cNvPr ? cNvPr->attr(u"id") : std::nullopt;
    const PptxMediaOptions options = PptxMediaTiming::options(*ctx.part->root(), shapeId, nvPr);
    if (!options.options.isEmpty()) {
        noteCompat(CompatLevel::visible, CompatFeatures::mediaOptions);
        // Extras are rebuilt from a copy, so the items objectBase collected stay ahead of the
        // options added here.
        std::vector<model::ExtraItem> items = base.extras.items();
        for (const QString& option : options.options)
            items.push_back(model::ExtraItem{QStringLiteral("pptxMedia"), option, QString()});
        base.extras = model::Extras(model::SourceFormat::pptx, std::move(items));
    }
    // The timing refers to shapes by id, so a picture without one cannot be found there and starts
    // on click.
    const model::MediaStart start =
        shapeId ? PptxMediaTiming::startOf(*ctx.part->root(), *shapeId) : model::MediaStart::onClick;
    return model::makeRef<model::MediaObject>(id, std::move(base), *mediaId, poster, start, options.loop,
                                              options.volume);
}

// Failures are remembered too: an entry that does not probe is stored as nullopt and is not probed
// again for the next picture that names it.
std::optional<QString> PptxReader::mediaItemForEntry(const QString& entryName)
{
    if (const auto found = mediaByEntry.find(entryName); found != mediaByEntry.end())
        return found->second;
    std::optional<QString> mediaId;
    if (const auto probe = MediaEntries::probe(m_package, entryName)) {
        mediaId = newId(model::IdKind::media);
        entities.push_back(model::MediaItem::fromProbe(*probe, *mediaId));
        m_anchors->mediaEntries.put(*mediaId, entryName);
    }
    mediaByEntry.emplace(entryName, mediaId);
    return mediaId;
}

} // namespace pellavo::formats
