// Small one-slide decks for the animation tests: slide s1 on layout l1 of master
// m1 (theme t1), holding the given objects and effects.
#pragma once

#include "model/animation/animation_catalog.h"
#include "model/tests/real_deck.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace pellavo::model::testing::anim {

inline Presentation deck(const std::vector<EntityRef>& objects, const QStringList& children, std::vector<Effect> effects,
                         SlideSize size = SlideSize{12192000, 6858000})
{
    // The fixed entities come first and the caller's objects after them. The ids in children go to
    // the slide separately, and nothing here matches them against objects, so a test has to keep
    // the two in step.
    std::vector<EntityRef> entities{real::root({"s1"}, {"m1"})->copyWith({.slideSize = size}),
                                    real::theme("t1"), real::master("m1", "t1", {"l1"}),
                                    real::layout("l1", "m1"), real::slide("s1", "l1", children, std::move(effects))};
    entities.insert(entities.end(), objects.begin(), objects.end());
    return real::unchecked(entities);
}

// A catalogue effect of a recipe on an object (or its paragraphs by key).
inline Effect recipeEffect(const QString& id, EffectClass cls, const char* kind, const QString& objectId,
                           EffectTrigger trigger = EffectTrigger::onClick, int durationMs = 1000,
                           std::optional<int> firstKey = std::nullopt, std::optional<int> lastKey = std::nullopt)
{
    // kind must name a recipe that the standard catalogue holds for class cls.
    auto recipe = AnimationCatalog::standard().byKind(cls, QString::fromLatin1(kind));
    Effect e = recipe->createEffect(EffectTarget{objectId, firstKey, lastKey}, id, trigger);
    // Set after createEffect, so the caller's duration replaces the one the recipe gave.
    e.durationMs = durationMs;
    return e;
}

// An effect with its own behaviours, of class file (no recipe).
inline Effect fileEffect(const QString& id, const QString& objectId, std::vector<Behavior> behaviors,
                         EffectTrigger trigger = EffectTrigger::onClick, int durationMs = 1000,
                         const char* fileClass = "emphasis")
{
    Effect e;
    e.id = id;
    e.target = EffectTarget{objectId};
    e.effectClass = EffectClass::file;
    // effectClass is already taken by EffectClass::file, so the class named in the file travels as
    // a text parameter.
    e.params = {{QStringLiteral("fileClass"), QString::fromLatin1(fileClass)}};
    e.trigger = trigger;
    e.durationMs = durationMs;
    e.behaviors = std::move(behaviors);
    return e;
}

// Of the three behaviour builders this one alone takes an offset; the other two leave offsetMs at
// its default.
inline Behavior opacityBehavior(int offsetMs, int durationMs, double from, double to)
{
    Behavior b;
    b.kind = BehaviorKind::opacity;
    b.offsetMs = offsetMs;
    b.durationMs = durationMs;
    b.from = from;
    b.to = to;
    return b;
}

// Runs from (0, 0) to (dx, dy) through the numeric ends alone; path and the formula positions stay
// unset. With dx 0.25 and dy 0 the object moves along x only.
inline Behavior moveBehavior(int durationMs, double dx, double dy)
{
    Behavior b;
    b.kind = BehaviorKind::move;
    b.durationMs = durationMs;
    b.from = 0.0;
    b.fromY = 0.0;
    b.to = dx;
    b.toY = dy;
    return b;
}

// Starts at factor 1 on both axes and ends at the same factor on both, so the proportions are
// kept: to = 2 doubles width and height.
inline Behavior scaleBehavior(int durationMs, double to)
{
    Behavior b;
    b.kind = BehaviorKind::scale;
    b.durationMs = durationMs;
    b.from = 1.0;
    b.fromY = 1.0;
    b.to = to;
    b.toY = to;
    return b;
}

} // namespace pellavo::model::testing::anim
