// Objects written anew: their anchors, their place among their siblings with
// draw:z-index in step, kept foreign objects named and styled, and the
// picture lookups the object writer asks for.
#include "formats/odp/patch/odp_patcher.h"

#include "formats/odp/auto_style_pool.h"
#include "formats/odp/odf_names.h"
#include "formats/odp/odf_style_sheet.h"
#include "formats/odp/odp_xml.h"
#include "formats/odp/write/odp_part_writer.h"
#include "formats/odp/write/odp_style_writer.h"
#include "formats/package/package.h"
#include "model/document/presentation.h"
#include "model/media/image_probe.h"
#include "model/media/media_item.h"
#include "model/objects/preserved_object.h"
#include "model/objects/slide_object.h"
#include "model/objects/table_object.h"
#include "model/style/appearance_props.h"
#include "model/style/color_map.h"
#include "model/style/theme_colors.h"
#include "model/objects/diagram_object.h"
#include "model/objects/group_object.h"
#include "model/objects/layout.h"
#include "model/objects/master.h"

namespace pellavo::formats {

// The edited presentation is asked first; the baseline answers for an object the edit removed. An
// id with no owner in either counts as content.
bool OdpPatcher::inStyles(const QString& entityId) const
{
    model::EntityRef owner = m_edited.ownerOf(entityId);
    if (!owner)
        owner = m_baseline.ownerOf(entityId);
    return owner && (owner->is<model::Layout>() || owner->is<model::Master>());
}

OdpPartWriter& OdpPatcher::writerFor(const QString& entityId)
{
    if (!inStyles(entityId))
        return *m_contentWriter;
    if (!m_stylesWriter)
        unsupported(entityId, QStringLiteral("styles.xml"));
    return *m_stylesWriter;
}

// Records the element just written for the object, then pairs its draw children with the model's
// children by position and goes down the tree. With a moved list, a child that already has an
// element keeps it and the fresh copy is dropped; with null, the fresh elements are anchored in
// its place.
void OdpPatcher::anchorWritten(const model::SlideObject& object, XElement& element, std::vector<QString>* moved)
{
    m_anchors->elements.put(object.id(), &element);
    const std::vector<model::Ref<model::SlideObject>> children = m_edited.objectsOf(object);
    if (!children.empty() || object.is<model::GroupObject>() || object.is<model::DiagramObject>()) {
        std::vector<XElement*> written;
        for (const XNodePtr& node : element.childNodes()) {
            XElement* child = node->tryAs<XElement>();
            // A glue point is in the draw namespace but is no object. Counted, it would shift the
            // pairing: in glue-point, rect, frame, the rect belongs to child 0 and the frame to
            // child 1.
            if (child && child->namespaceUri() == kOdfDrawNs && child->localName() != u"glue-point")
                written.push_back(child);
        }
        const size_t common = std::min(written.size(), children.size());
        for (size_t i = 0; i < common; ++i) {
            const model::SlideObject& child = *children[i];
            const model::EntityDiff* diff = m_diff.find(child.id());
            // An anchor alone does not prove the child is old: one the diff shows without a before
            // was created by this edit.
            const bool existing = m_anchors->elements.find(child.id()) && (!diff || diff->before);
            if (moved && existing) {
                // The child keeps the element it has; the ordering step moves it in.
                releaseTree(*written[i], poolOf(element));
                element.remove(*written[i]);
                // Notes the container, not the child, since ordering works on a whole container.
                addMoved(*moved, object.id());
            } else {
                anchorWritten(child, *written[i], moved);
            }
        }
    }
    if (object.is<model::TableObject>())
        anchorTable(object.id(), element);

    const model::Ref<model::TextBody> body = object.text();
    XElement* container = nullptr;
    // A draw:frame holds its text in a text-box child and has no text container without one. Other
    // elements hold the paragraphs themselves, and count as a container just when there is a body.
    if (element.isNamed(kOdfDrawNs, u"frame"))
        container = element.element(kOdfDrawNs, u"text-box");
    else if (body)
        container = &element;
    if (container) {
        m_anchors->textContainers.put(object.id(), container);
        if (body)
            anchorParagraphs(object.id(), *container, *body);
    }
}

// Brings the container's child elements into the order of the edited model, pulling in those that
// hang elsewhere, then renumbers draw:z-index if it is in use. A container without an element is
// skipped, but a child without one is reported as unsupported.
void OdpPatcher::orderChildren(const QString& containerId)
{
    const model::EntityRef container = m_edited[containerId];
    XElement* parent = container ? findElement(containerId) : nullptr;
    if (!parent)
        return;
    std::vector<XElement*> wanted;
    for (const auto& child : m_edited.objectsOf(*container)) {
        XElement* element = findElement(child->id());
        if (!element)
            unsupported(child->id(), QStringLiteral("anchor"));
        wanted.push_back(element);
    }
    const std::set<const XElement*> wantedSet(wanted.begin(), wanted.end());

    std::vector<XElement*> current;
    for (const XNodePtr& node : parent->childNodes())
        if (XElement* e = node->tryAs<XElement>(); e && wantedSet.count(e))
            current.push_back(e);
    if (current != wanted) {
        // The place of the first wanted child, found before anything is taken out. No wanted node
        // stands before it, so removals do not shift it: x, A, B with B, A wanted gives 1, and the
        // result is x, B, A. Foreign nodes between the children end up behind them.
        std::optional<size_t> at;
        for (size_t i = 0; i < parent->childCount() && !at; ++i)
            if (const XElement* e = parent->childNodes()[i]->tryAs<XElement>(); e && wantedSet.count(e))
                at = i;
        std::vector<XNodePtr> taken;
        for (XElement* element : wanted) {
            if (XParent* holder = element->parent())
                taken.push_back(holder->remove(*element));
            else
                taken.push_back(XNodePtr(element));
        }
        // None of the children was here before, so they go in front of the first animation, notes
        // or enhanced-geometry element, or at the end if there is none.
        if (!at) {
            at = parent->childCount();
            for (size_t i = 0; i < parent->childCount(); ++i) {
                const XElement* e = parent->childNodes()[i]->tryAs<XElement>();
                if (e && (e->namespaceUri() == kOdfAnimNs || e->isNamed(kOdfPresentationNs, u"notes")
                          || e->isNamed(kOdfDrawNs, u"enhanced-geometry"))) {
                    at = i;
                    break;
                }
            }
        }
        size_t index = std::min(*at, parent->childCount());
        for (XNodePtr& node : taken)
            parent->insert(index++, std::move(node));
    }

    std::vector<XElement*> stacked;
    bool anyIndex = false;
    for (const XNodePtr& node : parent->childNodes()) {
        XElement* e = node->tryAs<XElement>();
        if (!e)
            continue;
        const bool indexed = e->odfAttr(kOdfDrawNs, u"z-index").has_value();
        // Foreign elements that carry an index are numbered along with the wanted ones, so that
        // the two do not clash.
        if (indexed || wantedSet.count(e))
            stacked.push_back(e);
        anyIndex = anyIndex || indexed;
    }
    if (!anyIndex)
        return;
    for (size_t i = 0; i < stacked.size(); ++i) {
        XElement& e = *stacked[i];
        // Such an element keeps the index it has but still takes up a number: if it is second, the
        // next one gets 2.
        if (e.start() < 0)
            continue;
        const QString value = QString::number(i);
        // A missing index also differs from the value, so a wanted element without one gets it;
        // equal ones are not touched.
        if (e.odfAttr(kOdfDrawNs, u"z-index") != value) {
            OdfNames& names = m_anchors->isInStyles(e) ? *m_sn : *m_cn;
            e.setAttribute(kOdfDrawNs, u"z-index", value, names.prefixFor(kOdfDrawNs));
        }
    }
}

// Covers the object itself and all below it, but acts on preserved objects alone: their markup is
// kept, so the name and the appearance are set on the element they have.
void OdpPatcher::restylePreserved(const model::SlideObject& object, OdpPartWriter& writer)
{
    std::vector<model::Ref<model::SlideObject>> all{m_edited.object(object.id())};
    for (const auto& inner : m_edited.objectsUnder(object))
        all.push_back(inner);
    for (const auto& each : all) {
        if (!each->is<model::PreservedObject>())
            continue;
        XElement* element = findElement(each->id());
        if (!element)
            continue;
        OdfNames& names = *writer.scope().names;
        const QString& name = each->base().name;
        if (!name.isEmpty() && element->odfAttr(kOdfDrawNs, u"name") != name)
            element->setAttribute(kOdfDrawNs, u"name", name, names.prefixFor(kOdfDrawNs));

        const auto presentationStyle = element->odfAttr(kOdfPresentationNs, u"style-name");
        const QString family = presentationStyle ? QStringLiteral("presentation") : QStringLiteral("graphic");
        const auto styleName = presentationStyle ? presentationStyle : element->odfAttr(kOdfDrawNs, u"style-name");
        const bool inStylesPart = m_anchors->isInStyles(*element);
        const OdfStyleSheet& sheet = *m_anchors->sheet;
        // The element's own part is searched first, then the lookup is tried as if from the other
        // part.
        const OdfStyle* style = sheet.styleOf(family, styleName, !inStylesPart);
        if (!style)
            style = sheet.styleOf(family, styleName, inStylesPart);

        // Stays empty for a missing or named style, so the object's whole appearance is applied to
        // the new spec. For an automatic style it becomes what that style says, and the element is
        // skipped if that already matches.
        model::Ref<model::AppearanceProps> current = model::AppearanceProps::empty();
        std::optional<StyleSpec> spec;
        if (!style) {
            auto probe = each->withAppearance(
                std::make_shared<const model::AppearanceProps>(model::AppearanceProps{.stroke = model::StrokeProps::empty()}));
            const StyleSpec base = writer.graphicStyle(*probe);
            spec.emplace(base.family, base.parent);
        } else if (style->scope == OdfStyleScope::named) {
            spec.emplace(style->family, style->name);
        } else {
            spec.emplace(StyleSpec::fromElement(*style->element));
            OdfStyleContext context{*m_themeColors, *m_colorMap, [this](const QString& path) { return mediaIdOf(path); }};
            current = sheet.appearance(*style, context);
            if (*current == *each->base().appearance)
                continue;
        }
        writer.scope().styles->appearance(*spec, *current, *each->base().appearance);
        std::optional<QString> newName = spec->isEmpty() ? spec->parent
                                                         : std::optional<QString>(writer.scope().pool->nameFor(*spec));
        // Both attributes go before one is set, because a leftover presentation:style-name would
        // win over draw:style-name in the lookup above.
        element->removeAttribute(kOdfPresentationNs, u"style-name");
        element->removeAttribute(kOdfDrawNs, u"style-name");
        if (newName) {
            if (spec->family == u"presentation")
                element->setAttribute(kOdfPresentationNs, u"style-name", *newName,
                                      names.prefixFor(kOdfPresentationNs));
            else
                element->setAttribute(kOdfDrawNs, u"style-name", *newName, names.prefixFor(kOdfDrawNs));
        }
    }
}

// Gives the picture's natural size in EMU, 914400 to the inch: 300 pixels at 96 dpi make 2857500.
// The package entry is preferred; m_mediaBytes serves media without an entry there. Without bytes,
// or when the probe fails, the result is nullopt.
std::optional<ImageProbeInfo> OdpPatcher::imageInfo(const QString& mediaId)
{
    std::optional<QByteArray> bytes;
    if (const QString* path = m_anchors->mediaEntries.find(mediaId); path && m_package.contains(*path))
        bytes = m_package.readBytes(*path);
    else if (const model::Ref<model::MediaItem> item = m_edited.mediaItem(mediaId); item && m_mediaBytes)
        bytes = m_mediaBytes(*item);
    if (!bytes)
        return std::nullopt;
    const auto probe = model::ImageProbe::probe(*bytes);
    if (!probe)
        return std::nullopt;
    return ImageProbeInfo{double(probe->width()) * 914400.0 / probe->dpiX(),
                          double(probe->height()) * 914400.0 / probe->dpiY()};
}

// Searches the id-to-entry table backwards, one entry after another, and gives the first id whose
// path matches. restylePreserved hands it to the style context as the picture lookup.
std::optional<QString> OdpPatcher::mediaIdOf(const QString& path) const
{
    for (const auto& [id, entry] : m_anchors->mediaEntries)
        if (entry == path)
            return id;
    return std::nullopt;
}

} // namespace pellavo::formats
