// Dispatch of the document-level entities to their in-place edits, and steps
// of the walk that keep animations and media timing in step with objects.
//
// A change without an in-place form refuses, with the entity and the facet it cannot write, exactly
// when the diff needs it, and otherwise lets the patch go on. A refusal makes
// the save generate the whole package, so a change is never dropped.
#include "formats/pptx/patch/pptx_patcher.h"

#include "formats/package/package.h"
#include "formats/pptx/pptx_xml.h"
#include "formats/timing/pptx_timing.h"
#include "model/animation/animation_timeline.h"
#include "model/document/document_root.h"
#include "model/document/presentation.h"
#include "model/document/presentation_diff.h"
#include "model/document/slide.h"
#include "model/media/media_item.h"
#include "model/objects/layout.h"
#include "model/objects/master.h"
#include "model/theme/deck_theme.h"
#include "model/objects/media_object.h"
#include "model/objects/slide_object.h"

namespace pellavo::formats {

namespace {

QString stepsFirstFacet(const model::EntityDiff& diff)
{
    const std::vector<model::Facet> facets = diff.facets.toList();
    return model::facetName(facets.empty() ? model::Facet::existence : facets.front());
}

QString stepsExistence()
{
    return model::facetName(model::Facet::existence);
}

// The slide that holds an object: parent ids followed through groups to the
// first entity that is not a slide object.
std::optional<QString> stepsSlideOf(const model::Presentation& presentation, const QString& objectId)
{
    QString id = objectId;
    for (int step = 0; step < 34; ++step) {
        const model::EntityRef entity = presentation[id];
        if (!entity)
            return std::nullopt;
        if (!model::isSlideObjectKind(entity->kind()))
            return entity->kind() == model::EntityKind::slide ? std::optional<QString>(id) : std::nullopt;
        id = entity->as<model::SlideObject>().base().parentId;
    }
    return std::nullopt;
}

} // namespace

void PptxPatcher::patchOther(const model::EntityDiff& diff)
{
    const model::EntityKind kind = (diff.after ? diff.after : diff.before)->kind();
    const bool changed = diff.before && diff.after;
    switch (kind) {
    case model::EntityKind::namedStyle:
        if (diff.after)
            refuse(diff.id, changed ? stepsFirstFacet(diff) : stepsExistence());
        return; // a style nothing uses any more is simply left in the file
    case model::EntityKind::mediaItem:
        if (changed) {
            const auto& before = diff.before->as<model::MediaItem>();
            const auto& after = diff.after->as<model::MediaItem>();
            if (before.digest() != after.digest() || !(before.source() == after.source()))
                refuse(diff.id, model::facetName(model::Facet::content));
        }
        return; // new items are stored when an object refers to them; unused ones are collected
    case model::EntityKind::deckTheme:
        if (!changed)
            refuse(diff.id, stepsExistence());
        patchTheme(diff.before->as<model::DeckTheme>(), diff.after->as<model::DeckTheme>(), diff.facets.toList());
        return;
    case model::EntityKind::master:
        if (!changed)
            refuse(diff.id, stepsExistence());
        patchMaster(diff.before->as<model::Master>(), diff.after->as<model::Master>(), diff.facets.toList());
        return;
    case model::EntityKind::layout:
        if (changed)
            patchLayout(diff.before->as<model::Layout>(), diff.after->as<model::Layout>(), diff.facets.toList());
        else if (diff.after)
            addLayout(diff.after->as<model::Layout>());
        else
            removeLayout(diff.before->as<model::Layout>());
        return;
    case model::EntityKind::documentRoot:
        patchDocumentRoot(diff.before ? &diff.before->as<model::DocumentRoot>() : nullptr,
                          diff.after->as<model::DocumentRoot>(), diff.facets.toList());
        return;
    default:
        refuse(diff.id, changed ? stepsFirstFacet(diff) : stepsExistence());
    }
}

void PptxPatcher::retimeTextAnimations(const std::vector<const model::EntityDiff*>& objectDiffs)
{
    std::set<QString> changedTexts;
    for (const model::EntityDiff* diff : objectDiffs) {
        if (diff->before && diff->after && diff->touches(model::Facet::text))
            changedTexts.insert(diff->id);
    }
    if (changedTexts.empty())
        return;
    // Effects on paragraphs follow the text: their slide's timing is written
    // again in place, which moves the paragraph ranges of the file's nodes.
    std::set<QString> retimed;
    for (const model::Ref<model::Slide>& slide : m_current.slides()) {
        if (const model::EntityDiff* slideDiff = m_diff.find(slide->id());
            slideDiff && (!slideDiff->before || slideDiff->touches(model::Facet::animation)))
            continue;
        bool follows = false;
        for (const model::Effect& effect : slide->timeline()->effects)
            follows = follows || (effect.target.firstParagraphKey && changedTexts.count(effect.target.objectId));
        const auto before = follows ? m_baseline.find<model::Slide>(slide->id()) : nullptr;
        const auto part = follows ? partOf(slide->id()) : std::nullopt;
        if (!follows)
            continue;
        if (!before || !part)
            refuse(slide->id(), model::facetName(model::Facet::animation));
        patchTiming(slide->id(), *part, *requireElement(slide->id()), *before->timeline(), *slide->timeline());
        retimed.insert(slide->id());
    }
    // The model may not hold every animation of a file; the file's own timing
    // is asked too, for effects that target text of a changed body. A timing
    // written again above has moved its paragraph ranges; a character range
    // would still point into the old text.
    for (const QString& objectId : changedTexts) {
        const auto slideId = stepsSlideOf(m_current, objectId);
        const auto part = slideId ? partOf(*slideId) : std::nullopt;
        const XElement* element = part ? elementOf(objectId) : nullptr;
        const auto shapeId = element ? shapeIdOf(*element) : std::nullopt;
        if (!shapeId)
            continue;
        const XElement* root = partRoot(*part);
        const XElement* main = retimed.count(*slideId) ? PptxTiming::mainSequence(*root) : nullptr;
        const auto inMain = [main](const XElement& e) {
            for (const XParent* up = e.parent(); main && up; up = up->parent())
                if (up == main)
                    return true;
            return false;
        };
        // Targets lie in the timing, never in the shape tree, which is not read.
        visitOutsideShapeTree(*root, [&](const XElement& target) {
            if (!target.isNamed(PptxNamespaces::p, u"spTgt") || target.attr(u"spid") != *shapeId)
                return true;
            const XElement* text = target.element(PptxNamespaces::p, u"txEl");
            if (text && !(text->element(PptxNamespaces::p, u"pRg") && inMain(target)))
                refuse(*slideId, model::facetName(model::Facet::animation));
            return true;
        });
    }
}

void PptxPatcher::syncMediaTiming(const std::vector<const model::EntityDiff*>& objectDiffs)
{
    // The media commands of a slide follow its clips: a slide that gains or
    // changes a clip, or keeps living after losing one, would have to be
    // synced. That sync is not built, so such a change refuses; a clip that
    // goes with its slide, or only moves on it, needs nothing.
    for (const model::EntityDiff* diff : objectDiffs) {
        const bool media = (diff->before && diff->before->kind() == model::EntityKind::mediaObject)
            || (diff->after && diff->after->kind() == model::EntityKind::mediaObject);
        if (!media)
            continue;
        const auto newSlide = diff->after ? stepsSlideOf(m_current, diff->id) : std::nullopt;
        const auto oldSlide = diff->before ? stepsSlideOf(m_baseline, diff->id) : std::nullopt;
        // A slide new to the package was written whole, its clips' timing with it.
        const model::EntityDiff* slideDiff = newSlide ? m_diff.find(*newSlide) : nullptr;
        const bool writtenWithSlide = slideDiff && !slideDiff->before && !oldSlide;
        const bool gains = !writtenWithSlide && newSlide
            && (!diff->before || diff->touches(model::Facet::content) || diff->touches(model::Facet::links)
                || newSlide != oldSlide);
        const bool loses = oldSlide && m_current.find<model::Slide>(*oldSlide) && oldSlide != newSlide;
        if (gains || loses)
            refuse(diff->id, model::facetName(model::Facet::animation));
    }
}

} // namespace pellavo::formats
