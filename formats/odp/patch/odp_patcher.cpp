/*
 * Applies a model diff to an existing ODP package by editing the XML elements that the anchors tie
 * to entity ids. patch() may first try a page-local attempt on a second OdpPatcher, and otherwise
 * uses run(), which fixes the order of the steps: media, masters and other entities, new slides,
 * objects, remaining slides, child order, the sync passes, style pruning and the write-back. The
 * steps share m_anchors, the style pools and a list of parents whose children need ordering. A
 * change that cannot be made in place leaves through unsupported() as an exception.
 * needsRegeneration() and structuralChangeId() answer from the diff alone, without a patcher.
 */
#include "formats/odp/patch/odp_patcher.h"

#include "formats/odp/patch/odp_page_local.h"

#include "formats/odp/auto_style_pool.h"
#include "formats/odp/odf_names.h"
#include "formats/odp/odp_embedded.h"
#include "formats/odp/odp_named_defs.h"
#include "formats/odp/odp_xml.h"
#include "formats/odp/read/odp_reader.h"
#include "formats/odp/write/odp_generator.h"
#include "formats/odp/write/odp_part_writer.h"
#include "formats/odp/write/odp_style_writer.h"
#include "formats/package/package.h"
#include "formats/timing/odp_timing.h"
#include "formats/xml/odp_masters_record.h"
#include "formats/xml/xml_part.h"
#include "model/document/document_root.h"
#include "model/media/media_item.h"
#include "model/objects/chart_object.h"
#include "model/objects/image_object.h"
#include "model/objects/layout.h"
#include "model/objects/preserved_object.h"
#include "model/objects/shape_object.h"
#include "model/objects/slide_object.h"
#include "model/resolve/resolver.h"
#include "model/style/appearance_props.h"
#include "model/style/color_map.h"
#include "model/style/theme_colors.h"
#include "model/text/text_body.h"
#include "model/theme/deck_theme.h"

#include <stdexcept>

namespace pellavo::formats {

namespace {

// At least one side of the entry must be set. An addition has only after and a removal only
// before, so the kind comes from whichever exists, with after preferred.
model::EntityKind odpDiffKind(const model::EntityDiff& diff)
{
    return (diff.after ? diff.after : diff.before)->kind();
}

// These are the kinds whose addition or removal run() refuses and needsRegeneration() reports. A
// change to an existing one is still patched in place.
bool odpIsStructural(model::EntityKind kind)
{
    return kind == model::EntityKind::deckTheme || kind == model::EntityKind::master
        || kind == model::EntityKind::layout;
}

// An absent body counts as none of either.
bool odpBodyFormatDiffers(const model::SlideObject& before, const model::SlideObject& after)
{
    const model::Ref<model::TextBody> a = before.text();
    const model::Ref<model::TextBody> b = after.text();
    const auto propsOf = [](const model::Ref<model::TextBody>& body) {
        return body ? body->props : model::BodyProps::empty();
    };
    const auto levelsOf = [](const model::Ref<model::TextBody>& body) {
        return body ? body->listStyle : model::TextLevels::empty();
    };
    // Compares the values behind the refs, not the refs themselves. Losing a body whose props and
    // levels equal the empty ones therefore counts as no difference.
    return !(*propsOf(a) == *propsOf(b)) || !(*levelsOf(a) == *levelsOf(b));
}

} // namespace

// ---------------------------------------------------------------- refusals

OdpPatchUnsupported::OdpPatchUnsupported(QString entityId, QString reason)
    : m_entityId(std::move(entityId)), m_reason(std::move(reason)), m_what(toString().toUtf8())
{
}

// The constructor calls this to fill m_what, so m_reason must be initialised before m_what, and
// that follows their declaration order in the class. The entity id is not part of the text.
QString OdpPatchUnsupported::toString() const
{
    return QStringLiteral("OdpPatchUnsupported(") + m_reason + u')';
}

// Does not return. Callers rely on that: switch cases end with this call instead of a break, and
// code after a guard uses the pointers the guard tested.
void OdpPatcher::unsupported(const QString& entityId, const QString& reason)
{
    throw OdpPatchUnsupported(entityId, reason);
}

// Gives the id of the first theme, master or layout that was added or removed. The fallback "doc"
// also covers the case where needsRegeneration() is true only because the root's master ids
// differ.
QString structuralChangeId(const model::PresentationDiff& diff)
{
    for (const model::EntityDiff& entry : diff.entries())
        if ((!entry.before || !entry.after) && odpIsStructural(odpDiffKind(entry)))
            return entry.id;
    return QStringLiteral("doc");
}

// True when a theme, master or layout appears or disappears, or when the document root lists
// different masters. run() and patchDocumentRoot() refuse these same changes.
bool needsRegeneration(const model::PresentationDiff& diff)
{
    for (const model::EntityDiff& entry : diff.entries()) {
        const model::EntityKind kind = odpDiffKind(entry);
        if (odpIsStructural(kind) && (!entry.before || !entry.after))
            return true;
        // Only a root present on both sides goes further, since the comparison below reads both.
        if (kind != model::EntityKind::documentRoot || !entry.before || !entry.after)
            continue;
        // A children change on the root does not by itself call for regeneration, as it may
        // concern slides alone. The master ids decide.
        if (!entry.facets.contains(model::Facet::children) && !entry.facets.contains(model::Facet::existence))
            continue;
        if (entry.before->as<model::DocumentRoot>().masterIds() != entry.after->as<model::DocumentRoot>().masterIds())
            return true;
    }
    return false;
}

// ---------------------------------------------------------------- patcher

OdpPatcher::OdpPatcher(Package& package, std::shared_ptr<const OdpAnchors> sourceAnchors,
                       model::Presentation baseline, model::Presentation edited, model::PresentationDiff diff,
                       MediaBytes mediaBytes, OdpPatchOptions options)
    : m_options(options), m_package(package), m_sourceAnchors(std::move(sourceAnchors)), m_baseline(std::move(baseline)),
      m_edited(std::move(edited)), m_diff(std::move(diff)), m_mediaBytes(std::move(mediaBytes)),
      m_themeColors(std::make_unique<model::ThemeColors>(model::ThemeColors::office())),
      m_colorMap(std::make_unique<model::ColorMap>())
{
    // Tests the member, because the parameter has already been moved from.
    if (!m_sourceAnchors)
        throw std::invalid_argument("OdpPatcher: sem âncoras");
}

OdpPatcher::~OdpPatcher() = default;

PackageEdit OdpPatcher::patch()
{
    // A patcher works once. m_edit is set by the page-local path and at the start of run(), so a
    // second call throws even when the first one ended in an exception inside run().
    if (m_edit)
        throw std::logic_error("OdpPatcher::patch: já correu");
    // An empty diff skips the attempt, because run() returns at once for it.
    if (!m_diff.isEmpty() && m_options.pageLocal) {
        // A page-local attempt that stops short leaves nothing behind: it
        // works on trees of its own, and the whole path starts afresh. A
        // refusal is left to the whole path too, so that it names the same
        // change it always did.
        OdpPatcher attempt(m_package, m_sourceAnchors, m_baseline, m_edited, m_diff, m_mediaBytes, m_options);
        if (attempt.planPageLocal()) {
            try {
                PackageEdit edit = attempt.run();
                // The attempt dies with this block, so its edit, anchors and report are copied
                // over first. This object then holds the same results it would have after its own
                // run().
                m_edit.emplace(edit);
                m_anchors = attempt.m_anchors;
                m_report = attempt.m_report;
                m_wentPageLocal = true;
                return edit;
            } catch (const PageLocalDeclined&) {
            } catch (const OdpPatchUnsupported&) {
            } catch (const XmlStateError&) {
            }
        }
    }
    // Reached when page-local work is switched off, not planned, or stopped by one of the three
    // exceptions caught above. An exception of another type leaves patch() directly.
    return run();
}

PackageEdit OdpPatcher::run()
{
    m_edit.emplace(m_package);
    if (m_diff.isEmpty()) {
        // Nothing is edited on this path, so the source anchors are passed on without a copy. The
        // cast only fits them to the type of m_anchors.
        m_anchors = std::const_pointer_cast<OdpAnchors>(m_sourceAnchors);
        return *m_edit;
    }
    // A theme, master or layout added or removed has no in-place form; it is
    // named before its neighbours' changes come up.
    for (const model::EntityDiff& entry : m_diff.entries())
        if ((!entry.before || !entry.after) && odpIsStructural(odpDiffKind(entry)))
            unsupported(entry.id, model::facetName(model::Facet::existence));
    // Comes after the refusal, so a structural change is named before set-up work is done.
    setUp();

    // The lists hold pointers into m_diff, which must stay unchanged until run() ends.
    ObjectDiffs objects;
    ObjectDiffs slides;
    ObjectDiffs others;
    for (const model::EntityDiff& entry : m_diff.entries()) {
        const model::EntityKind kind = odpDiffKind(entry);
        if (model::isSlideObjectKind(kind))
            objects.push_back(&entry);
        else if (kind == model::EntityKind::slide)
            slides.push_back(&entry);
        else
            others.push_back(&entry);
    }

    // Media the new and changed objects show get their entries first, so
    // that the writers find their paths.
    for (const model::EntityDiff* entry : objects) {
        // Lets through new objects and those whose content or appearance changed. An object that
        // was only moved is skipped, and so is a removed one.
        if (!entry->after || !(!entry->before || entry->touches(model::Facet::content)
                               || entry->touches(model::Facet::appearance)))
            continue;
        const auto& object = entry->after->as<model::SlideObject>();
        // Objects nested under this one are included, because they need not have diff entries of
        // their own for their media to be needed.
        std::vector<model::Ref<model::SlideObject>> all{m_edited.object(object.id())};
        for (const auto& inner : m_edited.objectsUnder(object))
            all.push_back(inner);
        for (const auto& each : all) {
            QStringList ids = each->mediaIds();
            // Adds media used by the appearance to those the object itself shows. An id found in
            // both is taken once.
            for (const QString& media : each->base().appearance->mediaIds())
                if (!ids.contains(media))
                    ids.append(media);
            for (const QString& id : ids) {
                const model::Ref<model::MediaItem> item = m_edited.mediaItem(id);
                // Skips ids the edited model does not know and items that already have an entry,
                // so an item shared by several objects is not given a second one here.
                if (!item || m_anchors->mediaEntries.find(id))
                    continue;
                // An item read from this package (and retired by an earlier
                // save, say) goes back to its own entry.
                const model::MediaSource& source = item->source();
                if (source.kind == model::MediaSourceKind::package
                    && (m_anchors->retired.find(source.path) || m_package.contains(source.path))) {
                    m_anchors->mediaEntries.put(id, source.path);
                    continue;
                }
                m_current = entry->id;
                addMediaItem(*item);
            }
        }
    }

    for (const model::EntityDiff* entry : others)
        patchEntity(*entry);
    // New slides go in before the objects are patched. patchObject() then skips an added object
    // that already has an element or whose parent is itself new.
    for (const model::EntityDiff* entry : slides)
        if (!entry->before) {
            m_current = entry->id;
            insertSlide(entry->after->as<model::Slide>());
        }
    // Collects the ids of parents whose children need ordering. The object and slide steps only
    // add to it, and the ordering happens once for each parent afterwards.
    std::vector<QString> moved;
    for (const model::EntityDiff* entry : objects)
        patchObject(*entry, moved);
    for (const model::EntityDiff* entry : slides) {
        m_current = entry->id;
        if (!entry->after) {
            // The page name has to be read before the element is removed. dropLinksTo() uses the
            // collected names near the end.
            if (XElement* page = findElement(entry->id))
                if (const auto name = drawAttr(page, u"name"))
                    m_removedPageNames.insert(*name);
            removeElement(entry->id);
        } else if (entry->before) {
            patchSlide(*entry, moved);
        }
    }
    // Must follow the object and slide loops. Newly written elements have no parent until this
    // step, and a parent may be named by several diff entries.
    for (size_t i = 0; i < moved.size(); ++i)
        orderChildren(moved[i]);
    // Page order is touched only when the root's children changed.
    if (const model::EntityDiff* root = m_diff.find(model::Presentation::rootId());
        root && root->touches(model::Facet::children))
        orderPages();

    syncGluePoints();
    syncInheritedFrames();
    fixPlaceholderClasses();
    syncMasterCopies(objects, others);
    rewriteMediaTiming(objects);
    // Has to run after the ordering, since before it a new element is rightly without a parent.
    checkDetached();
    dropLinksTo(m_removedPageNames);

    // The styles kept elements name matter only once a style was released.
    if (!m_contentPool->released.empty() || (m_stylesPool && !m_stylesPool->released.empty())) {
        // The names are gathered once and used for both pools. The styles pool may be missing,
        // while the content pool is expected to exist here.
        const std::set<QString> kept = preservedStyleNames();
        pruneReleased(*m_contentPool, *m_anchors->content->root(), kept);
        if (m_stylesPool)
            pruneReleased(*m_stylesPool, *m_anchors->styles->root(), kept);
    }

    restoreRetired();
    retireUnreferenced();
    dropUnreferencedAdditions();
    writeBack();
    return *m_edit;
}

void OdpPatcher::writeBack()
{
    // A part that is missing or unchanged is left out of the edit and the report.
    const auto put = [this](const XmlPart* part) {
        if (!part || !part->changed())
            return;
        m_report.written.insert(part->entryName());
        m_edit->putXml(*part);
    };
    put(m_manifestPart.get());
    put(m_settingsPart.get());
    put(m_anchors->meta.get());
    put(m_anchors->styles.get());
    if (m_local) {
        writeBackPages();
        // Entries the patch changed lie on the touched pages or in styles.xml.
        std::vector<size_t> touched;
        // Turns the flags into page indices: flags set for the second and fourth of four pages
        // give 1 and 3.
        for (size_t page = 0; page < m_local->touched.size(); ++page)
            if (m_local->touched[page])
                touched.push_back(page);
        m_anchors->groupByPage(&touched);
    } else {
        writeBackContent();
        // Only a part large enough for page-local saves needs the grouping.
        if (m_anchors->pages && m_anchors->pages->bytes.size() >= m_options.pageLocalMinBytes)
            m_anchors->groupByPage();
    }
}

// ---------------------------------------------------------------- objects

void OdpPatcher::patchObject(const model::EntityDiff& diff, std::vector<QString>& moved)
{
    // A removed object loses its element, a new one is written, and a changed one is either
    // rewritten whole or patched facet by facet. Rewriting is tried first, since facet steps
    // assume the element can be kept.
    m_current = diff.id;
    if (!diff.after) {
        removeElement(diff.id);
        const QString parent = diff.before->as<model::SlideObject>().base().parentId;
        // When the parent is gone as well, there is nothing left to order.
        if (m_edited.contains(parent))
            addMoved(moved, parent);
        return;
    }
    const auto& after = diff.after->as<model::SlideObject>();
    // Set again for each object, because consecutive diff entries can belong to different slides,
    // masters or layouts.
    useColorsOf(m_edited.ownerOf(diff.id).get());

    if (!diff.before) {
        // The object already has an element, for example because insertSlide() wrote it with its
        // slide. Writing it again would double it.
        if (m_anchors->elements.find(diff.id))
            return;
        // A child of a new parent is left to the writing of that parent.
        if (const model::EntityDiff* parent = m_diff.find(after.base().parentId); parent && !parent->before)
            return;
        OdpPartWriter& writer = writerFor(diff.id);
        refusePictureBullets(after);
        XElementPtr element;
        // A preserved object is first sought as a kept copy. If there is none, the writer below is
        // tried as for other objects.
        if (after.is<model::PreservedObject>())
            element = keptCopy(after.as<model::PreservedObject>(), writer);
        if (!element) {
            element = writer.object(after, [this](const QString& id) { return imageInfo(id); });
            // Checked before the null test, so a recorded loss is reported ahead of the general
            // refusal by object type.
            refuseLosses(diff.id);
        }
        if (!element)
            unsupported(diff.id, model::objectTypeName(after.type()));
        // The element stays loose until the ordering step puts it in place;
        // one left loose fails the detached check.
        anchorWritten(after, *element, &moved);
        // The anchors store only a plain pointer and the element has no parent yet, so a copy of
        // the owning pointer is put in m_written.
        m_written.push_back(element);
        restylePreserved(after, writer);
        addMoved(moved, after.base().parentId);
        return;
    }

    // An entry with both sides should not carry this facet. It is refused rather than ignored.
    if (diff.facets.contains(model::Facet::existence))
        unsupported(diff.id, model::facetName(model::Facet::existence));
    const auto& before = diff.before->as<model::SlideObject>();
    XElement* element = elementOf(diff.id);
    OdpPartWriter& writer = writerFor(diff.id);
    // rewriteObject() runs only if a rewrite is needed, and may still answer false. The code then
    // goes on to patch the existing element.
    if (needsRewrite(before, after, *element, writer) && rewriteObject(after, *element, writer)) {
        addMoved(moved, after.base().parentId);
        return;
    }
    // A second chance to rewrite: the shape changed, the element cannot keep its custom shape, and
    // it is rewritable. If any of these fails, the facet steps take over.
    if (diff.touches(model::Facet::shape) && before.is<model::ShapeObject>() && after.is<model::ShapeObject>()) {
        const auto& shape = after.as<model::ShapeObject>();
        if (!keepsCustomShape(shape, *element) && rewritable(*element, shape)
            && rewriteObject(after, *element, writer)) {
            addMoved(moved, after.base().parentId);
            return;
        }
    }
    patchObjectFacets(diff, element, writer, moved);
}

void OdpPatcher::patchObjectFacets(const model::EntityDiff& diff, XElement* element, OdpPartWriter& writer,
                                   std::vector<QString>& moved)
{
    // The facet steps edit attributes and text directly but only note in restyle that the style is
    // affected. The style is then redone once after the loop, however many facets asked for it.
    const auto& before = diff.before->as<model::SlideObject>();
    const auto& after = diff.after->as<model::SlideObject>();
    const model::ObjectBase& b = before.base();
    const model::ObjectBase& a = after.base();
    OdfNames& names = *writer.scope().names;
    // Read before patchGeometry() edits the element. The mirroring comparison and restyleObject()
    // both need the old placement.
    const OdfPlacement was = OdfPlacement::of(*element);
    bool restyle = false;
    for (const model::Facet facet : diff.facets.toList()) {
        switch (facet) {
        case model::Facet::existence:
            unsupported(diff.id, model::facetName(facet));
        case model::Facet::geometry: {
            patchGeometry(after, *element, before);
            // For pictures a flip affects the style, so turning flipH from false to true sets
            // restyle, while a plain move does not reach it through this test.
            if (before.is<model::ImageObject>() && after.is<model::ImageObject>()) {
                const model::EmuFrame f0 = b.frameOrZero();
                const model::EmuFrame f1 = a.frameOrZero();
                if (f0.flipH() != f1.flipH() || f0.flipV() != f1.flipV())
                    restyle = true;
            }
            // Another program's shape mirrored anew runs its gradient the other way.
            if (const model::EmuFrame f = writer.frameOf(after);
                !(*appearanceAsWritten(before, was) == *appearanceAsWritten(after, OdfPlacement::of(f))))
                restyle = true;
            break;
        }
        case model::Facet::shape:
            patchShape(before, after, *element, writer);
            break;
        case model::Facet::appearance:
            restyle = true;
            break;
        case model::Facet::text:
            // Only body-wide properties and list levels ask for a restyle. When just the words
            // change, both compare equal and patchText() does the work alone.
            if (odpBodyFormatDiffers(before, after))
                restyle = true;
            patchText(before, after, *element, writer);
            break;
        case model::Facet::naming:
            if (b.name != a.name) {
                // An empty name is expressed by leaving the attribute out, not by an empty value.
                if (a.name.isEmpty())
                    element->removeAttribute(kOdfDrawNs, u"name");
                else
                    element->setAttribute(kOdfDrawNs, u"name", a.name, names.prefixFor(kOdfDrawNs));
            }
            if (b.altText != a.altText)
                setDescription(*element, a.altText, names);
            // Only "true" is ever written here; false means the attribute is absent.
            if (b.decorative != a.decorative) {
                if (a.decorative)
                    element->setAttribute(kOdfLoextNs, u"decorative", QStringLiteral("true"),
                                          names.prefixFor(kOdfLoextNs));
                else
                    element->removeAttribute(kOdfLoextNs, u"decorative");
            }
            break;
        case model::Facet::children:
            addMoved(moved, diff.id);
            break;
        case model::Facet::links:
            // Both parents need ordering after a move between them, the old one only if it still
            // exists in the edited model.
            if (b.parentId != a.parentId) {
                addMoved(moved, a.parentId);
                if (m_edited.contains(b.parentId))
                    addMoved(moved, b.parentId);
            }
            if (b.styleId != a.styleId)
                restyle = true;
            if (b.placeholder != a.placeholder) {
                if (!a.placeholder) {
                    element->removeAttribute(kOdfPresentationNs, u"class");
                    element->removeAttribute(kOdfOwnNs, u"ph");
                } else {
                    element->setAttribute(kOdfPresentationNs, u"class", presentationClass(after),
                                          names.prefixFor(kOdfPresentationNs));
                    // The value is the role name, a colon and the index, so a placeholder with
                    // index 3 ends in ":3". It is updated together with the class attribute, or
                    // both are removed.
                    setOwnAttr(*element, u"ph",
                               model::placeholderRoleName(a.placeholder->role) + u':'
                                   + QString::number(a.placeholder->index));
                }
            }
            break;
        case model::Facet::content:
            patchContent(before, after, *element, writer);
            // A picture's style is redone along with its content, even if no appearance facet is
            // set.
            if (after.is<model::ImageObject>())
                restyle = true;
            break;
        case model::Facet::behavior:
            if (b.locked != a.locked)
                restyle = true;
            if (b.hidden != a.hidden) {
                if (a.hidden)
                    element->setAttribute(kOdfDrawNs, u"display", QStringLiteral("none"),
                                          names.prefixFor(kOdfDrawNs));
                else
                    element->removeAttribute(kOdfDrawNs, u"display");
            }
            if (b.matchKey != a.matchKey)
                setOwnAttr(*element, u"key", a.matchKey);
            if (b.action != a.action)
                patchAction(after, *element, writer);
            break;
        case model::Facet::animation:
        case model::Facet::transition:
        case model::Facet::extras:
            unsupported(diff.id, model::facetName(facet));
        }
    }
    // A facet step may have put a new element in place of the old one.
    if (const auto* now = m_anchors->elements.find(diff.id); now && *now)
        element = const_cast<XElement*>(*now);
    // Placed after the loop so that a chart whose content and geometry both changed is patched
    // once, with both sides at hand.
    if (after.is<model::ChartObject>() && before.is<model::ChartObject>()
        && (diff.touches(model::Facet::content) || diff.touches(model::Facet::geometry)))
        patchChart(before.as<model::ChartObject>(), after.as<model::ChartObject>(), *element);
    // An element listed in m_rewritten is not restyled here.
    if (restyle && !m_rewritten.count(diff.id))
        restyleObject(*element, before, after, writer, was);
    if (b.appearance->cornerRadius != a.appearance->cornerRadius)
        patchCornerRadius(*element, after);
}

// An absent value removes the attribute; an empty string would still be written.
void OdpPatcher::setOwnAttr(XElement& element, QStringView localName, const std::optional<QString>& value)
{
    if (!value) {
        element.removeAttribute(kOdfOwnNs, localName);
        return;
    }
    // The prefix must come from the part the element lies in, because a namespace prefix declared
    // in content.xml has no meaning in styles.xml.
    OdfNames& names = m_anchors->isInStyles(element) ? *m_sn : *m_cn;
    element.setAttribute(kOdfOwnNs, localName, *value, names.prefixFor(kOdfOwnNs));
}

// Keeps each id once, in order of first mention: adding A, B and A again leaves A, B.
void OdpPatcher::addMoved(std::vector<QString>& moved, const QString& id)
{
    if (std::find(moved.begin(), moved.end(), id) == moved.end())
        moved.push_back(id);
}

// ---------------------------------------------------------------- other entities

void OdpPatcher::patchEntity(const model::EntityDiff& diff)
{
    // Handles what run() sorted into neither objects nor slides. Of the kinds listed, only a media
    // item may be added or removed; the others need both sides, because their patch methods
    // compare before with after.
    m_current = diff.id;
    const model::EntityKind kind = odpDiffKind(diff);
    const bool changed = diff.before && diff.after;
    switch (kind) {
    case model::EntityKind::deckTheme:
        if (!changed)
            unsupported(diff.id, model::facetName(model::Facet::existence));
        patchTheme(diff.before->as<model::DeckTheme>(), diff.after->as<model::DeckTheme>(), diff.facets);
        return;
    case model::EntityKind::namedStyle:
        if (!changed)
            unsupported(diff.id, model::facetName(model::Facet::existence));
        patchNamedStyle(diff.before->as<model::NamedStyle>(), diff.after->as<model::NamedStyle>(), diff.facets);
        return;
    case model::EntityKind::master:
        if (!changed)
            unsupported(diff.id, model::facetName(model::Facet::existence));
        patchMaster(diff.before->as<model::Master>(), diff.after->as<model::Master>(), diff.facets);
        return;
    case model::EntityKind::layout:
        if (!changed)
            unsupported(diff.id, model::facetName(model::Facet::existence));
        patchLayout(diff);
        return;
    case model::EntityKind::mediaItem:
        // A new item is stored only if something refers to it. A removed item needs nothing at
        // this point, and a changed one is refused only when its digest differs.
        if (!diff.before) {
            if (mediaRefs().count(diff.id))
                addMediaItem(diff.after->as<model::MediaItem>());
        } else if (diff.after
                   && diff.before->as<model::MediaItem>().digest() != diff.after->as<model::MediaItem>().digest()) {
            unsupported(diff.id, model::facetName(model::Facet::content));
        }
        return;
    case model::EntityKind::documentRoot:
        if (!changed)
            unsupported(diff.id, model::facetName(model::Facet::existence));
        patchDocumentRoot(diff);
        return;
    // Slides and slide objects do not arrive here, as run() sends them down their own paths.
    default:
        unsupported(diff.id, model::facetName(model::Facet::existence));
    }
}

void OdpPatcher::patchLayout(const model::EntityDiff& diff)
{
    const auto& before = diff.before->as<model::Layout>();
    const auto& after = diff.after->as<model::Layout>();
    // The page may be null, so this uses findElement() and not elementOf(). A change of children
    // alone needs no page, and the cases that do need one test for it themselves.
    XElement* page = findElement(diff.id);
    for (const model::Facet facet : diff.facets.toList()) {
        switch (facet) {
        case model::Facet::children:
            break;
        case model::Facet::appearance: {
            if (!page || before.colorMapOverride() != after.colorMapOverride())
                unsupported(diff.id, model::facetName(facet));
            if (!m_stylesPool)
                unsupported(diff.id, QStringLiteral("styles.xml"));
            // The colours must be those of this layout before the fill is written, as an earlier
            // step may have selected another owner.
            useColorsOf(&after);
            patchPageFill(*page, after.background(), *m_stylesPool, *m_sn, *m_stylesWriter);
            break;
        }
        case model::Facet::behavior:
            if (!page || !ownAttr(page, u"master"))
                unsupported(diff.id, model::facetName(facet));
            // Showing the master's objects is the default and is stored as an absent attribute;
            // only "false" is written.
            setOwnAttr(*page, u"show-master",
                       after.showMasterObjects() ? std::nullopt : std::optional<QString>(QStringLiteral("false")));
            break;
        case model::Facet::naming: {
            // A name can change in place, but a changed role is refused, and so is a page without
            // the own master attribute.
            if (!page || before.role() != after.role() || !ownAttr(page, u"master"))
                unsupported(diff.id, model::facetName(facet));
            const QString pageName = OdpReader::masterDisplayName(*page);
            OdpMastersRecord::renameLayout(m_anchors->meta.get(), after.name(), *page, pageName);
            break;
        }
        default:
            unsupported(diff.id, model::facetName(facet));
        }
    }
}

void OdpPatcher::patchDocumentRoot(const model::EntityDiff& diff)
{
    const auto& before = diff.before->as<model::DocumentRoot>();
    const auto& after = diff.after->as<model::DocumentRoot>();
    // Appearance and text share one case below. With both facets set, patchDefaults() must still
    // run only once.
    bool defaultsDone = false;
    for (const model::Facet facet : diff.facets.toList()) {
        switch (facet) {
        case model::Facet::naming:
            patchMetadata(before.metadata(), after.metadata());
            break;
        case model::Facet::geometry:
            patchPageSize(after.slideSize());
            break;
        case model::Facet::children:
            // Other changes of children need nothing here, since run() orders the pages later.
            if (before.masterIds() != after.masterIds())
                unsupported(diff.id, model::facetName(facet));
            break;
        case model::Facet::behavior: {
            if (before.firstSlideNumber() != after.firstSlideNumber())
                unsupported(diff.id, model::facetName(facet));
            const auto& g0 = before.guides();
            const auto& g1 = after.guides();
            // Guides are compared in pairs by position in the list, so the same guides in another
            // order count as different. Unequal sizes settle it at once, which also keeps the
            // index within both lists.
            bool differ = g0.size() != g1.size();
            for (size_t i = 0; !differ && i < g0.size(); ++i)
                differ = g0[i].vertical != g1[i].vertical || g0[i].position != g1[i].position;
            if (differ)
                patchSettings(g1);
            break;
        }
        case model::Facet::appearance:
        case model::Facet::text:
            // The format defaults have no in-place patch and must be equal by value. The remaining
            // differences go to patchDefaults().
            if (!(*before.formatDefaults() == *after.formatDefaults()))
                unsupported(diff.id, model::facetName(facet));
            if (!defaultsDone) {
                defaultsDone = true;
                patchDefaults(before, after, diff.id);
            }
            break;
        default:
            unsupported(diff.id, model::facetName(facet));
        }
    }
}

// ---------------------------------------------------------------- lookups

XElement* OdpPatcher::findElement(const QString& entityId) const
{
    // Returns null both for an unknown id and for an anchor without an element. Callers that
    // cannot go on without one use elementOf().
    const auto* found = m_anchors->elements.find(entityId);
    if (!found || !*found)
        return nullptr;
    // An element of a page left out of a page-local patch belongs to the
    // trees of an earlier read: it must never be edited.
    if (m_local && !inWorkingTrees(**found))
        declinePageLocal();
    return const_cast<XElement*>(*found);
}

XElement* OdpPatcher::elementOf(const QString& entityId)
{
    // The throwing form of findElement(): its result is never null, and a missing element is
    // reported with the reason "anchor".
    XElement* element = findElement(entityId);
    if (!element)
        unsupported(entityId, QStringLiteral("anchor"));
    return element;
}

void OdpPatcher::checkDetached()
{
    // Looks for anchored elements without a parent whose object is still in the edited model,
    // meaning that no ordering step placed them. Removed objects and entities that are not slide
    // objects are passed over.
    for (const auto& [id, element] : m_anchors->elements) {
        if (element && !element->parent() && m_edited.object(id))
            unsupported(id, model::facetName(model::Facet::children));
    }
}

void OdpPatcher::refuseLosses(const QString& entityId)
{
    if (m_scopeLosses.empty())
        return;
    // Copied before the list is cleared, which would destroy it. Clearing keeps these losses from
    // being blamed on a later object.
    const CodecLoss first = m_scopeLosses.front();
    m_scopeLosses.clear();
    // A loss that names no entity is charged to the one the caller was writing.
    unsupported(first.entityId.value_or(entityId), first.kind);
}

bool OdpPatcher::foreignFile()
{
    // Worked out once and then remembered. The file counts as foreign unless the generator text
    // begins with the expected name and slash, so a missing meta part or generator also means
    // foreign.
    if (!m_foreignFile) {
        bool own = false;
        if (const XmlPart* meta = m_anchors->meta.get(); meta && meta->root()) {
            const XElement* officeMeta = meta->root()->element(kOdfOfficeNs, u"meta");
            const XElement* generator = officeMeta ? officeMeta->element(kOdfMetaNs, u"generator") : nullptr;
            own = generator && generator->text().startsWith(u"Pellavo/");
        }
        m_foreignFile = !own;
    }
    return *m_foreignFile;
}

QString OdpPatcher::freshId(const QString& base)
{
    if (m_local)
        declinePageLocal(); // the ids of every page are needed
    // Filled on the first call from the content and styles trees, then kept up by the insert at
    // the end.
    if (!m_takenIds) {
        m_takenIds.emplace();
        const auto collect = [this](const XElement* root) {
            if (!root)
                return;
            const auto visit = [this](const XElement& element) {
                for (const XAttribute& attribute : element.attributes()) {
                    if (attribute.isNamespaceDeclaration() || attribute.localName() != u"id")
                        continue;
                    const QString& ns = attribute.namespaceUri();
                    const QStringView prefix = attribute.prefix();
                    // Where the namespace is unresolved, the prefix decides instead. Id attributes
                    // from other namespaces do not block a candidate.
                    const bool known = ns.isEmpty() ? (prefix == u"draw" || prefix == u"xml" || prefix == u"text")
                                                    : (ns == kOdfDrawNs || ns == kXmlNamespace || ns == kOdfTextNs);
                    if (known)
                        m_takenIds->insert(attribute.currentValue().toString());
                }
            };
            visit(*root);
            for (const XElement* element : root->descendants())
                visit(*element);
        };
        collect(m_anchors->content->root());
        if (m_anchors->styles)
            collect(m_anchors->styles->root());
    }
    QString candidate = base;
    // With "a" and "a-2" taken, base "a" tries "a", "a-2" and then returns "a-3".
    for (int n = 2; m_takenIds->count(candidate); ++n)
        candidate = base + u'-' + QString::number(n);
    // Reserves the id at once, so the next call with the same base gets another even before this
    // one is written to a tree.
    m_takenIds->insert(candidate);
    return candidate;
}

} // namespace pellavo::formats
