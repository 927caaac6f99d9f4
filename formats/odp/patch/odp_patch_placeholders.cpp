// Placeholders: presentation classes and styles, frames they inherit.
#include "formats/odp/patch/odp_patcher.h"

#include "formats/odp/auto_style_pool.h"
#include "formats/odp/odf_names.h"
#include "formats/odp/odf_namespaces.h"
#include "formats/odp/odf_style_sheet.h"
#include "formats/odp/odp_xml.h"
#include "formats/odp/write/odp_frame_writer.h"
#include "formats/odp/write/odp_generator.h"
#include "formats/odp/write/odp_part_writer.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/objects/layout.h"
#include "model/objects/master.h"
#include "model/objects/slide_object.h"
#include "model/resolve/resolved_object.h"
#include "model/resolve/object_resolution.h"
#include "model/resolve/resolver.h"

#include <cstdlib>

namespace pellavo::formats {

namespace {

// Compared with EmuFrame coordinates; at 360000 EMU to the centimetre, 360 is a hundredth of a
// millimetre.
constexpr int64_t kPlaceholderFrameTolerance = 360;

// The name presentation styles of a placeholder role are built with.
std::optional<QString> placeholderClassName(model::PlaceholderRole role)
{
    // Both title roles share one name. Any role without a case yields nullopt, so the callers
    // below build no style name for it.
    switch (role) {
    case model::PlaceholderRole::title:
    case model::PlaceholderRole::centeredTitle: return QStringLiteral("title");
    case model::PlaceholderRole::subtitle: return QStringLiteral("subtitle");
    case model::PlaceholderRole::body: return QStringLiteral("outline1");
    default: return std::nullopt;
    }
}

// The limit is inclusive and holds for each of the four values separately: a shift of 360 still
// counts as close, while 361 in x alone makes the frames differ.
bool placeholderFramesClose(const model::EmuFrame& a, const model::EmuFrame& b)
{
    return std::llabs(a.x() - b.x()) <= kPlaceholderFrameTolerance
        && std::llabs(a.y() - b.y()) <= kPlaceholderFrameTolerance
        && std::llabs(a.width() - b.width()) <= kPlaceholderFrameTolerance
        && std::llabs(a.height() - b.height()) <= kPlaceholderFrameTolerance;
}

} // namespace

// Rewrites the geometry of slide placeholders that have no frame of their own. The diff only
// decides whether the pass runs; once it does, every slide is visited, because one changed layout
// object can move placeholders on many slides.
void OdpPatcher::syncInheritedFrames()
{
    bool needed = false;
    for (const model::EntityDiff& entry : m_diff.entries()) {
        if (!entry.after)
            continue;
        // A geometry change on an object owned by a slide affects no inherited frame, so only
        // other owners count. An object whose owner can't be found also starts the pass.
        if (entry.after->is<model::SlideObject>() && entry.touches(model::Facet::geometry)) {
            const model::EntityRef owner = m_edited.ownerOf(entry.id);
            // A slide that already existed and had its links changed may now inherit from
            // elsewhere. An added slide has no before state and doesn't trigger the pass.
            needed = needed || !owner || !owner->is<model::Slide>();
        } else if (entry.before && entry.after->is<model::Slide>() && entry.touches(model::Facet::links)) {
            needed = true;
        }
    }
    if (!needed)
        return;
    model::Resolver& resolver = *m_contentScope->resolver;
    for (const auto& slide : m_edited.slides())
        for (const auto& object : m_edited.objectsOf(*slide)) {
            // An object with its own frame doesn't inherit one, and an object without a
            // placeholder link is left alone here.
            if (object->base().frame || !object->base().placeholder)
                continue;
            XElement* element = findElement(object->id());
            if (!element || element->start() < 0)
                continue;
            const model::EmuFrame inherited = resolver.resolveObject(object->id())->frame;
            // Compares with the frame read from the XML, so an element already in place keeps its
            // attributes as they are.
            if (placeholderFramesClose(inherited, OdfFrames::read(*element).frame))
                continue;
            OdpFrameWriter::place(*element, inherited);
        }
}

// Handles slides present both before and after the edit. For each placeholder it settles the
// presentation class first, then the style name, and relists the slide once all its objects are
// done.
void OdpPatcher::fixPlaceholderClasses()
{
    for (const model::EntityDiff& entry : m_diff.entries()) {
        if (!entry.before || !entry.after || !entry.after->is<model::Slide>()
            || !(entry.touches(model::Facet::links) || entry.touches(model::Facet::existence)))
            continue;
        const auto& slide = entry.after->as<model::Slide>();
        m_current = slide.id();
        OdfNames& names = *m_cn;
        for (const auto& object : m_edited.objectsOf(slide)) {
            const auto& link = object->base().placeholder;
            XElement* element = findElement(object->id());
            if (!link || !element || element->start() < 0)
                continue;
            const QString wantedClass = presentationClass(*object);
            // An absent attribute also compares as different, so the class is added where there
            // was none.
            if (element->odfAttr(kOdfPresentationNs, u"class") != wantedClass)
                element->setAttribute(kOdfPresentationNs, u"class", wantedClass, names.prefixFor(kOdfPresentationNs));
            // A style set on the object itself takes precedence, so only its class is brought up
            // to date.
            if (object->base().styleId)
                continue;
            const std::optional<QString> wanted = classStyle(*object);
            const std::optional<QString> current = element->odfAttr(kOdfPresentationNs, u"style-name");
            // Both names are needed: an element without a style name isn't given one here.
            if (!wanted || !current)
                continue;
            const OdfStyleSheet& sheet = *m_anchors->sheet;
            const OdfStyle* style = sheet.styleOf(u"presentation", current, true);
            if (!style)
                continue;
            // A named style can be swapped directly, as it carries no formatting specific to this
            // element: with a wanted style of Blue-title, an element on Old-title simply changes
            // its reference.
            if (style->scope == OdfStyleScope::named) {
                if (*current != *wanted)
                    element->setAttribute(kOdfPresentationNs, u"style-name", *wanted,
                                          names.prefixFor(kOdfPresentationNs));
                continue;
            }
            if (style->parentName == wanted)
                continue;
            // For a style that isn't named, the spec is copied and only its parent replaced. This
            // keeps the element's own formatting and leaves the old style unchanged for other
            // elements that share it.
            StyleSpec spec = StyleSpec::fromElement(*style->element);
            spec.parent = wanted;
            const QString name = m_contentPool->nameFor(spec);
            if (name != *current) {
                element->setAttribute(kOdfPresentationNs, u"style-name", name, names.prefixFor(kOdfPresentationNs));
                // The old name is released only after the element points to the new one.
                releaseStyle(*m_contentPool, QStringLiteral("presentation"), current);
            }
        }
        relistInherited(slide);
    }
}

// Returns the style name and class taken from the layout or master placeholder behind a slide
// object. An object without a link, one not owned by a slide, or a slide without a master page
// gives nullopt.
std::optional<std::pair<QString, QString>> OdpPatcher::inheritedClass(const model::SlideObject& object)
{
    const auto& link = object.base().placeholder;
    const model::EntityRef owner = m_edited.ownerOf(object.id());
    if (!link || !owner || !owner->is<model::Slide>())
        return std::nullopt;
    const auto& slide = owner->as<model::Slide>();
    const std::optional<QString> pageName = masterPageOf(slide);
    if (!pageName)
        return std::nullopt;
    // The layout's placeholder matched by index, else the master's by role.
    const auto layout = m_edited.layoutOf(slide);
    const auto master = layout ? m_edited.masterOf(*layout) : nullptr;
    const auto matched = [&](const model::Entity* container, bool byIndex) -> model::Ref<model::SlideObject> {
        if (!container)
            return nullptr;
        const auto candidates = m_edited.placeholderObjects(*container);
        std::vector<model::PlaceholderLink> links;
        // Links are listed in the same order as the candidates, so the position found in one list
        // is valid in the other.
        for (const auto& candidate : candidates)
            links.push_back(*candidate->base().placeholder);
        const auto at = byIndex ? link->matchIndex(links) : link->matchRole(links);
        return at ? candidates[*at] : nullptr;
    };
    model::Ref<model::SlideObject> source = matched(layout.get(), true);
    // The master is consulted only when the layout has no match.
    if (!source)
        source = matched(master.get(), false);
    if (!source)
        return std::nullopt;
    const OdfStyleSheet& sheet = *m_anchors->sheet;
    const XElement* element = findElement(source->id());
    const auto cls = element ? presentationAttr(element, u"class") : std::nullopt;
    if (cls && m_anchors->isInStyles(*element)) {
        // A style that isn't named is followed one step to its parent, since the name wanted is
        // that of the shared style.
        const OdfStyle* style = sheet.styleOf(u"presentation", presentationAttr(element, u"style-name"), false);
        if (style && style->scope != OdfStyleScope::named)
            style = sheet.style(u"presentation", style->parentName);
        // The hyphen is part of the test: for page Blue, Blue-title passes but Blue2-title
        // doesn't.
        if (style && style->name.startsWith(*pageName + u'-'))
            return std::make_pair(style->name, *cls);
    }
    // Without a usable element the name is built from the source's role, so a body on page Blue
    // gives Blue-outline1, accepted only if the sheet has it.
    if (const auto className = placeholderClassName(source->base().placeholder->role)) {
        const QString name = *pageName + u'-' + *className;
        if (sheet.style(u"presentation", name))
            return std::make_pair(name, presentationClassForRole(source->base().placeholder->role));
    }
    return std::nullopt;
}

// Falls back to the object's own role when inheritedClass finds nothing, and returns only a name
// that exists in the sheet.
std::optional<QString> OdpPatcher::classStyle(const model::SlideObject& object)
{
    if (const auto inherited = inheritedClass(object))
        return inherited->first;
    const auto& link = object.base().placeholder;
    const model::EntityRef owner = m_edited.ownerOf(object.id());
    if (!link || !owner || !owner->is<model::Slide>())
        return std::nullopt;
    const auto pageName = masterPageOf(*owner);
    const auto className = placeholderClassName(link->role);
    if (!pageName || !className)
        return std::nullopt;
    const QString name = *pageName + u'-' + *className;
    return m_anchors->sheet->style(u"presentation", name) ? std::optional<QString>(name) : std::nullopt;
}

// Unlike classStyle this always has an answer; an object without a placeholder link gets the class
// object.
QString OdpPatcher::presentationClass(const model::SlideObject& object)
{
    if (const auto inherited = inheritedClass(object))
        return inherited->second;
    return object.base().placeholder ? presentationClassForRole(object.base().placeholder->role)
                                     : QStringLiteral("object");
}

} // namespace pellavo::formats
