// Decks made in code for the stage tests, the widget application they need, and a
// renderer over the built-in fonts.
#pragma once

#include "model/animation/animation_catalog.h"
#include "model/tests/anim_deck.h"
#include "render/backends/slide_pictures.h"
#include "render/fonts/font_registry.h"
#include "render/slide/slide_renderer.h"
#include "render/tests/builder_deck.h"
#include "render/text/slide_text_layouter.h"
#include "engine/tests/test_app.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>

namespace stage_fixture {

using namespace pellavo;
using namespace pellavo::model;

inline void ensureApp()
{
    pellavo::engine::testing::ensureTestApp();
}

// Runs the event loop until done holds, for at most ten seconds by default.
template <class Done>
bool spinUntil(Done done, qint64 ms = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    return done();
}

// A renderer and pictures over the built-in faces; the pictures' assets come from
// resolver, when given.
struct Drawing {
    explicit Drawing(render::PictureResolver resolver = {})
        : layouter((ensureApp(), loadedRegistry())), renderer({}, layouter), pictures(std::move(resolver))
    {
    }

    static render::FontRegistry& loadedRegistry()
    {
        render::FontRegistry& registry = render::FontRegistry::shared();
        (void)registry.loadBundled();
        return registry;
    }

    render::SlideTextLayouter layouter;
    render::SlideRenderer renderer;
    render::SlidePictures pictures;
};

// A filled rectangle on s1 at (x, y) points, w × h points.
inline Ref<ShapeObject> box(const QString& id, double x, double y, double w, double h, int64_t rgb,
                            const QString& parent = QStringLiteral("s1"))
{
    const EmuFrame frame{int64_t(x * 12700), int64_t(y * 12700), int64_t(w * 12700), int64_t(h * 12700)};
    return builder_deck::shapeOf(id, builder_deck::Look{builder_deck::solid(rgb)}, nullptr, QStringLiteral("rect"),
                                 frame, parent);
}

inline Effect fadeIn(const QString& id, const QString& objectId, int durationMs = 1000)
{
    return model::testing::anim::recipeEffect(id, EffectClass::entrance, "fade", objectId, EffectTrigger::onClick,
                                       durationMs);
}

// Slides s1..sN with solid backgrounds, each with its transition (none for the
// first), on one layout and master.
inline Presentation colourDeck(const std::vector<int64_t>& backgrounds,
                               const std::vector<std::optional<DeckTransition>>& transitions,
                               SlideSize size = SlideSize{12192000, 6858000})
{
    namespace real = model::testing::real;
    QStringList ids;
    for (size_t i = 0; i < backgrounds.size(); ++i)
        ids << QStringLiteral("s%1").arg(i + 1);
    std::vector<EntityRef> entities{real::root(ids, {"m1"})->copyWith({.slideSize = size}), real::theme("t1"),
                                    real::master("m1", "t1", {"l1"}), real::layout("l1", "m1")};
    for (size_t i = 0; i < backgrounds.size(); ++i)
        entities.push_back(makeRef<Slide>(ids[int(i)], "l1", QString(), false, builder_deck::solid(backgrounds[i]),
                                          std::nullopt, true, QStringList{}, nullptr, AnimationTimeline::empty(),
                                          i < transitions.size() ? transitions[i] : std::nullopt));
    return model::testing::real::unchecked(entities);
}

inline DeckTransition transition(const QString& type, std::optional<QString> direction, int durationMs)
{
    DeckTransition t;
    t.type = type;
    t.direction = std::move(direction);
    t.durationMs = durationMs;
    return t;
}

inline QRgb pixel(const QImage& image, double fx, double fy)
{
    return image.pixel(int(fx * (image.width() - 1)), int(fy * (image.height() - 1)));
}

} // namespace stage_fixture
