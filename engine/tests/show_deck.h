// Decks made in code for the show tests: slides s1..sN on one layout, each with
// its hidden flag, click fades (1000 ms each, one box per fade), media objects and
// transition, and the show's click-step source over a real animation player.
#pragma once

#include "engine/stage/media_click_steps.h"
#include "engine/stage/stage_clock.h"
#include "model/media/media_item.h"
#include "model/objects/group_object.h"
#include "model/objects/media_object.h"
#include "model/playback/stage_object_state.h"

#include "stage_fixture.h"

#include <vector>

namespace show_deck {

using namespace pellavo;
using namespace pellavo::model;

// One media object on a slide. Its id comes from the slide and its index: the first on s1 is s1v0,
// its item s1v0i and, when grouped, its group s1v0g.
struct MediaSpec {
    MediaKind kind = MediaKind::video;
    MediaStart start = MediaStart::onClick;
    bool inGroup = false;
    // The object still names its item, but no item entity is added, so the reference leads
    // nowhere.
    bool missingItem = false;
};

struct SlideSpec {
    bool hidden = false;
    int clicks = 0;
    std::optional<DeckTransition> transition{};
    std::vector<MediaSpec> media{};
    // Length of each click fade on this slide, in milliseconds.
    int clickMs = 1000;
};

// Builds the entity list slide by slide. Ids follow from positions, so tests can name a box or
// media object without looking it up.
inline Presentation deck(const std::vector<SlideSpec>& slides)
{
    namespace real = model::testing::real;
    // Gathered before any slide is built, because the root lists them all.
    QStringList ids;
    for (size_t i = 0; i < slides.size(); ++i)
        ids << QStringLiteral("s%1").arg(i + 1);
    std::vector<EntityRef> entities{real::root(ids, {"m1"}), real::theme("t1"), real::master("m1", "t1", {"l1"}),
                                    real::layout("l1", "m1")};
    for (size_t i = 0; i < slides.size(); ++i) {
        const QString slideId = ids[int(i)];
        const SlideSpec& spec = slides[i];
        QStringList children;
        std::vector<Effect> effects;
        for (int c = 0; c < spec.clicks; ++c) {
            const QString box = QStringLiteral("%1b%2").arg(slideId).arg(c);
            // Boxes are 50 wide and start 60 apart, so they never overlap: c = 2 starts at x =
            // 130.
            entities.push_back(stage_fixture::box(box, 10 + 60 * c, 10, 50, 50, 0xff0000, slideId));
            children << box;
            effects.push_back(stage_fixture::fadeIn(box + "e", box, spec.clickMs));
        }
        // Media add no effect to the timeline; their start mode travels on the object alone. They
        // follow the boxes in child order.
        for (size_t m = 0; m < spec.media.size(); ++m) {
            const MediaSpec& media = spec.media[m];
            const QString id = QStringLiteral("%1v%2").arg(slideId).arg(m);
            const QString parent = media.inGroup ? id + "g" : slideId;
            if (media.inGroup) {
                // The group takes the object's place among the slide's children, and the object is
                // then listed by the group only.
                entities.push_back(real::group(id + "g", slideId, {id}));
                children << id + "g";
            } else {
                children << id;
            }
            entities.push_back(makeRef<MediaObject>(id, real::baseIn(parent), id + "i", std::nullopt, media.start));
            if (!media.missingItem)
                entities.push_back(makeRef<MediaItem>(id + "i", media.kind, QStringLiteral("video/mp4"), 10, QString(),
                                                      MediaSource{MediaSourceKind::package, "ppt/media/" + id}));
        }
        // The emptiness test comes first, since the effects are moved away in the other branch.
        auto timeline = effects.empty() ? AnimationTimeline::empty()
                                        : makeRef<AnimationTimeline>(AnimationTimeline{std::move(effects), {}});
        entities.push_back(makeRef<Slide>(slideId, "l1", QString(), spec.hidden, nullptr, std::nullopt, true, children,
                                          nullptr, std::move(timeline), spec.transition));
    }
    return model::testing::real::unchecked(entities);
}

inline std::vector<SlideSpec> plain(int count)
{
    // The count must not be negative: the cast would turn it into a huge size.
    return std::vector<SlideSpec>(size_t(count));
}

// A player, the show's click steps over it and a manual clock.
struct Show {
    // Declared before the steps, which are constructed from it; members are built in this order
    // and destroyed in reverse.
    SlideAnimationPlayer player{AnimationCatalog::standard()};
    engine::MediaClickSteps steps{player};
    engine::ManualStageClock clock{std::chrono::seconds(10)};
};

} // namespace show_deck
