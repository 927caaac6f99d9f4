/*
 * Builds the restyle as a flat list of entity steps, each holding an id with its state before and
 * after. themeChange writes the bundle's entities first, then removes the old masters' trees,
 * points the root at the new master and relinks the slides, keeping one step per id at the end.
 * applyTheme runs it and filters out steps without effect. The presentation itself is only read,
 * so all lookups see the deck as it was before the change.
 */
#include "core/themes/layout_ops.h"

#include "core/themes/theme_builder.h"
#include "model/document/document_root.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/edits/slide_relink.h"
#include "model/objects/layout.h"
#include "model/objects/master.h"
#include "model/objects/slide_object.h"
#include "model/theme/deck_theme.h"

#include <QHash>
#include <QSet>

namespace pellavo::core {

using namespace pellavo::model;

namespace {

// Two nulls are equal and a null differs from any entity; otherwise the values are compared, so
// separate copies with equal content count as the same.
bool sameEntity(const EntityRef& a, const EntityRef& b)
{
    return a == b || (a && b && *a == *b);
}

// The first bundle layout of the role (never for other), else the first
// title-and-content one, else the first.
const Ref<Layout>& layoutFor(const ThemeBundle& bundle, LayoutRole role)
{
    if (role != LayoutRole::other)
        for (const auto& layout : bundle.layouts)
            if (layout->role() == role)
                return layout;
    for (const auto& layout : bundle.layouts)
        if (layout->role() == LayoutRole::titleContent)
            return layout;
    // The bundle must hold at least one layout, since front() has no meaning on an empty list.
    return bundle.layouts.front();
}

} // namespace

Change LayoutOps::themeChange(const Presentation& presentation, const ThemeBundle& bundle, RandomIdSource& idSource)
{
    const std::vector<EntityRef> entities = bundle.entities();
    QSet<QString> newIds;
    QHash<QString, Ref<SlideObject>> bundleObjects;
    for (const auto& entity : entities)
        newIds.insert(entity->id());
    // The layouts name their children by id; this index leads from those ids to the bundle's own
    // objects, which the deck may not hold yet.
    for (const auto& object : bundle.objects)
        bundleObjects.insert(object->id(), object);

    // Everything the present masters own: their objects, layouts, the layouts' objects and the
    // theme. Two masters sharing a theme list its id twice, which the last loop evens out.
    QStringList oldIds;
    for (const auto& master : presentation.masters()) {
        oldIds.push_back(master->id());
        for (const auto& object : presentation.objectsUnder(*master))
            oldIds.push_back(object->id());
        for (const auto& layout : presentation.layoutsOf(*master)) {
            oldIds.push_back(layout->id());
            for (const auto& object : presentation.objectsUnder(*layout))
                oldIds.push_back(object->id());
        }
        oldIds.push_back(master->themeId());
    }

    std::vector<EntityOp> steps;
    for (const auto& entity : entities) {
        // An id the deck lacks becomes an insertion, one with other content a replacement, and an
        // equal one needs no step.
        const EntityRef current = presentation[entity->id()];
        if (!current)
            steps.push_back(EntityOp{entity->id(), nullptr, entity});
        else if (!(*current == *entity))
            steps.push_back(EntityOp{entity->id(), current, entity});
    }
    // Ids the bundle reuses were dealt with above and must not be removed here.
    for (const QString& id : oldIds)
        if (!newIds.contains(id))
            if (const EntityRef current = presentation[id])
                steps.push_back(EntityOp{id, current, nullptr});

    const auto root = presentation.require<DocumentRoot>(Presentation::rootId());
    steps.push_back(EntityOp{root->id(), root, root->copyWith({.masterIds = QStringList{bundle.master->id()}})});

    for (const auto& slide : presentation.slides()) {
        const Ref<Layout> current = presentation.require<Layout>(slide->layoutId());
        // The target is chosen by the role of the slide's old layout, so that layout must still be
        // found in the deck.
        const Ref<Layout>& target = layoutFor(bundle, current->role());
        // The same id is not enough: a layout replaced under its old id still needs its slides
        // relinked.
        if (slide->layoutId() == target->id() && sameEntity(presentation[target->id()], target))
            continue;
        // Gathered in the order of the layout's children; children that are not placeholders, such
        // as decoration, are left out.
        std::vector<Ref<SlideObject>> placeholders;
        for (const QString& childId : target->children()) {
            const auto object = bundleObjects.value(childId);
            if (object && object->base().placeholder)
                placeholders.push_back(object);
        }
        const auto ops = SlideRelink::relinkSlide(presentation, slide, *target, placeholders, idSource);
        steps.insert(steps.end(), ops.begin(), ops.end());
    }

    // The first step for an id wins. A theme listed twice for removal, for example, leaves a
    // single removal step.
    QSet<QString> seen;
    std::vector<EntityOp> kept;
    kept.reserve(steps.size());
    for (auto& step : steps)
        if (!seen.contains(step.id)) {
            seen.insert(step.id);
            kept.push_back(std::move(step));
        }
    return Change(std::move(kept), ChangeName{EditName::applyTheme});
}

std::optional<Change> LayoutOps::applyTheme(const Presentation& presentation, const ThemeBundle& bundle,
                                            RandomIdSource& idSource)
{
    // The root step is added even when the master list stays the same, so applying the deck's
    // present theme again can leave steps with equal sides; without this filter that would not
    // come out as none.
    const Change raw = themeChange(presentation, bundle, idSource);
    std::vector<EntityOp> ops;
    for (const EntityOp& op : raw.ops())
        if (!sameEntity(op.before, op.after))
            ops.push_back(op);
    if (ops.empty())
        return std::nullopt;
    return Change(std::move(ops), raw.name());
}

std::vector<EntityOp> LayoutOps::relinkSlide(const Presentation& presentation, const Ref<Slide>& slide,
                                             const Layout& layout, const std::vector<Ref<SlideObject>>& newPlaceholders,
                                             RandomIdSource& idSource)
{
    return SlideRelink::relinkSlide(presentation, slide, layout, newPlaceholders, idSource);
}

std::vector<Ref<SlideObject>> LayoutOps::inheritedPlaceholders(const Presentation& presentation,
                                                               const SlideObject& object, const Slide& slide)
{
    return SlideRelink::inheritedPlaceholders(presentation, object, slide);
}

} // namespace pellavo::core
