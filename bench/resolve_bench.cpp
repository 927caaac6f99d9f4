// Resolving a whole slide of 50 objects: cold (an empty cache), warm (every entry
// still valid, as when the editor repaints an unchanged slide) and after editing
// one object (49 entries valid, one resolved afresh).
#include "model/document/document_root.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/objects/group_object.h"
#include "model/objects/layout.h"
#include "model/objects/master.h"
#include "model/objects/shape_object.h"
#include "model/resolve/resolver.h"
#include "model/theme/deck_theme.h"
#include "model/theme/named_style.h"

#include <benchmark/benchmark.h>

using namespace pellavo::model;

namespace {

// Builds one shape for slideOf50, whether it sits on the master, the layout, the slide or in the
// group. A nullopt frame, link or style id leaves that field of the base empty, so the shape
// carries no value of its own there; an empty look is passed as AppearanceProps::empty().
Ref<ShapeObject> shape(const QString& id, const QString& parent, std::optional<EmuFrame> frame,
                       std::optional<PlaceholderLink> link, std::optional<QString> styleId, Ref<AppearanceProps> look)
{
    ObjectBase base;
    base.parentId = parent;
    base.frame = frame;
    base.placeholder = link;
    base.styleId = std::move(styleId);
    base.appearance = std::move(look);
    return makeRef<ShapeObject>(id, std::move(base), PresetGeometry::make(QStringLiteral("rect")));
}

Ref<AppearanceProps> themeFill(ThemeColorRole role)
{
    AppearanceProps a;
    // The fill names a theme role plus an adjustment instead of a finished colour, so the colour
    // depends on the deck's theme.
    a.fill = ColorFill::make(ThemeColor::make(role, {{ColorAdjustmentKind::lumMod, 75000}}));
    return makeRef<AppearanceProps>(std::move(a));
}

// A slide of 50 objects: a title and a body placeholder, 39 plain shapes (a third
// of them styled, all theme-coloured) and a group of 8 shapes; its layout and master
// carry the matching placeholders. The ids of the 50 objects go to objectIds.
Presentation slideOf50(QStringList& objectIds)
{
    // Entities refer to each other by id, not by pointer, so one may name another that is pushed
    // later. The chain is slide s1, layout l1, master m1, theme t1; renaming an id means changing
    // each place that spells it.
    std::vector<EntityRef> entities;
    QStringList slideChildren;
    const PlaceholderLink title{PlaceholderRole::title, 0};
    const PlaceholderLink body{PlaceholderRole::body, 1};
    const EmuFrame frame(914400, 914400, 1828800, 914400);

    entities.push_back(DocumentRoot::forNewDocument(SlideSize{12192000, 6858000}, QStringLiteral("m1"))
                           ->copyWith({.slideIds = QStringList{QStringLiteral("s1")}}));
    entities.push_back(makeRef<DeckTheme>(QStringLiteral("t1"), QStringLiteral("Tema"), ThemeColors::office(),
                                          ThemeFontSpec{QStringLiteral("Inter")},
                                          ThemeFontSpec{QStringLiteral("Inter")}, std::nullopt,
                                          std::vector<Ref<Fill>>{}, 0));
    entities.push_back(makeRef<Master>(QStringLiteral("m1"), QStringLiteral("Mestre"), QStringLiteral("t1"),
                                       ColorMap{}, nullptr, QStringList{"mt", "mb", "mf"}, QStringList{"l1"}));
    // Of the three title placeholders (mt here, lt on the layout, title on the slide) this one
    // alone has a frame and a fill, so both values sit two levels above the slide's title.
    entities.push_back(shape("mt", "m1", frame, title, std::nullopt, themeFill(ThemeColorRole::accent1)));
    entities.push_back(shape("mb", "m1", frame, body, std::nullopt, AppearanceProps::empty()));
    // The footer has no counterpart on the layout or the slide.
    entities.push_back(shape("mf", "m1", frame, PlaceholderLink{PlaceholderRole::footer, 0}, std::nullopt,
                             AppearanceProps::empty()));
    entities.push_back(makeRef<Layout>(QStringLiteral("l1"), QStringLiteral("m1"), QStringLiteral("Leiaute"),
                                       LayoutRole::titleContent, nullptr, std::nullopt, true,
                                       QStringList{"lt", "lb"}));
    entities.push_back(shape("lt", "l1", std::nullopt, title, std::nullopt, AppearanceProps::empty()));
    entities.push_back(shape("lb", "l1", frame, body, std::nullopt, AppearanceProps::empty()));
    // st1 names st2, which is pushed next, and each has a fill of its own.
    entities.push_back(makeRef<NamedStyle>(QStringLiteral("st1"), QStringLiteral("st1"), std::nullopt,
                                           StyleFamily::graphic, QStringLiteral("st2"),
                                           themeFill(ThemeColorRole::accent2), nullptr, nullptr, nullptr));
    entities.push_back(makeRef<NamedStyle>(QStringLiteral("st2"), QStringLiteral("st2"), std::nullopt,
                                           StyleFamily::graphic, std::nullopt, themeFill(ThemeColorRole::accent3),
                                           nullptr, nullptr, nullptr));

    entities.push_back(shape("title", "s1", std::nullopt, title, std::nullopt, AppearanceProps::empty()));
    entities.push_back(shape("body", "s1", std::nullopt, body, std::nullopt, AppearanceProps::empty()));
    slideChildren << "title" << "body";
    objectIds << "title" << "body";
    for (int i = 0; i < 39; ++i) {
        const QString id = QStringLiteral("o%1").arg(i);
        // Indices 0, 3, 6 and so on to 36 get the style, 13 of the 39. Styled shapes also keep
        // their own fill from the next statement.
        const auto styleId = i % 3 == 0 ? std::optional<QString>(QStringLiteral("st1")) : std::nullopt;
        // The cast steps through six roles from accent1 and so counts on their enumerators being
        // consecutive. For i = 7 the offset is 7 % 6 = 1, and the frame starts at 70000, 70000.
        entities.push_back(shape(id, "s1", EmuFrame(i * 10000, i * 10000, 500000, 500000), std::nullopt, styleId,
                                 themeFill(ThemeColorRole(int(ThemeColorRole::accent1) + i % 6))));
        slideChildren << id;
        objectIds << id;
    }
    QStringList groupChildren;
    for (int i = 0; i < 8; ++i) {
        const QString id = QStringLiteral("g%1").arg(i);
        // The parent here is the group, not the slide, so these ids go to groupChildren and
        // objectIds but not to slideChildren.
        entities.push_back(shape(id, "grp", EmuFrame(i * 10000, 0, 100000, 100000), std::nullopt, std::nullopt,
                                 themeFill(ThemeColorRole::text2)));
        groupChildren << id;
        objectIds << id;
    }
    ObjectBase groupBase;
    groupBase.parentId = QStringLiteral("s1");
    groupBase.frame = EmuFrame(0, 0, 914400, 914400);
    entities.push_back(makeRef<GroupObject>(QStringLiteral("grp"), groupBase, groupChildren,
                                            EmuRect{0, 0, 914400, 914400}));
    slideChildren << "grp";
    // Built last because the slide takes its child list as an argument, and the list is complete
    // only once the group is in it: 2 + 39 + 1 = 42 direct children. objectIds reaches 50 by
    // counting the 8 grouped shapes too.
    entities.push_back(makeRef<Slide>(QStringLiteral("s1"), QStringLiteral("l1"), QString(), false, nullptr,
                                      std::nullopt, true, slideChildren));
    objectIds << "grp";
    return Presentation::fromEntities(entities);
}

void resolveAll(Resolver& resolver, const QStringList& ids)
{
    // DoNotOptimize keeps the compiler from discarding results that nobody reads.
    for (const QString& id : ids)
        benchmark::DoNotOptimize(resolver.resolveObject(id));
}

void BM_ResolveSlideCold(benchmark::State& state)
{
    QStringList ids;
    // Building the deck stays outside the timed loop. The call also fills ids, which the loop and
    // the counter need.
    const Presentation p = slideOf50(ids);
    for (auto _ : state) {
        // Constructing and destroying the resolver falls inside the timed loop, so both are part
        // of the figure.
        Resolver resolver(p); // a fresh, empty cache every time
        resolveAll(resolver, ids);
    }
    state.counters["objects"] = double(ids.size());
}

void BM_ResolveSlideWarm(benchmark::State& state)
{
    QStringList ids;
    const Presentation p = slideOf50(ids);
    auto cache = std::make_shared<ResolveCache>();
    {
        // An untimed pass fills the cache. The resolver goes away at the end of the block, while
        // the entries stay in the cache held by the shared pointer.
        Resolver first(p, cache);
        resolveAll(first, ids);
    }
    for (auto _ : state) {
        Resolver resolver(p, cache); // a new resolver, as for a repaint: only the cache check runs
        resolveAll(resolver, ids);
    }
    state.counters["objects"] = double(ids.size());
}

void BM_ResolveSlideAfterEditingOneObject(benchmark::State& state)
{
    QStringList ids;
    const Presentation p = slideOf50(ids);
    // Relies on slideOf50 creating an id o7; it is one of the shapes without a style.
    const auto o7 = p.find<ShapeObject>(QStringLiteral("o7"));
    // Both versions derive from p and differ from it only in o7. Their frames, at 1, 1 and 2, 2,
    // differ from each other and from the original at 70000, 70000.
    const Presentation edited[2] = {
        Presentation(p.store().put(o7->id(), o7->withFrame(EmuFrame(1, 1, 500000, 500000)))),
        Presentation(p.store().put(o7->id(), o7->withFrame(EmuFrame(2, 2, 500000, 500000)))),
    };
    // The cache is filled from the unedited deck, so o7 is already stale on the first timed pass.
    auto cache = std::make_shared<ResolveCache>();
    {
        Resolver first(p, cache);
        resolveAll(first, ids);
    }
    int turn = 0;
    for (auto _ : state) {
        // The index runs 0, 1, 0, 1. With a single edited version, o7 would be stale only on the
        // first pass, and the later ones would measure the warm case.
        Resolver resolver(edited[turn++ & 1], cache); // alternate, so o7 is stale every time
        resolveAll(resolver, ids);
    }
    state.counters["objects"] = double(ids.size());
}

} // namespace

// The unit affects only how times are reported, not how many iterations run.
BENCHMARK(BM_ResolveSlideCold)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ResolveSlideWarm)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ResolveSlideAfterEditingOneObject)->Unit(benchmark::kMicrosecond);

// Expands to the program's main, so it has to stay outside the unnamed namespace.
BENCHMARK_MAIN();
