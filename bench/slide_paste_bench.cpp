// Pasting 100 slides, each with its own picture and a styled caption, from one
// document into another: the copy (fragment capture, with the layout frames of
// the placeholders) and the paste (new ids, media and styles taken over, the
// change applied and recorded, the slide numbers converted from the source's
// footer records to the target's placeholder objects in the same undo step), the
// undo of each paste restoring the target.
#include "core/slides/slide_use_cases.h"

#include "model/base/worker_pool.h"
#include "model/document/document_state.h"
#include "model/entity/ids.h"
#include "model/objects/placeholder.h"
#include "model/tests/real_deck.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

using namespace pellavo;
using namespace pellavo::model;
namespace real = pellavo::model::testing::real;

namespace {

Presentation sourceDeck(int slides)
{
    std::vector<EntityRef> entities{real::theme("t1"), real::master("m1", "t1", {"l1"}),
                                    makeRef<Layout>("l1", "m1", "l1", LayoutRole::titleContent, nullptr, std::nullopt,
                                                    true, QStringList{"lt"}),
                                    real::style("y1")};
    ObjectBase title = real::baseIn("l1");
    title.placeholder = PlaceholderLink{PlaceholderRole::title, 0};
    entities.push_back(real::shapeWith("lt", title));
    QStringList ids;
    for (int i = 0; i < slides; ++i) {
        const QString n = QString::number(i);
        const QString slideId = "s" + n;
        ids << slideId;
        ObjectBase heading = real::baseIn(slideId, std::nullopt);
        heading.placeholder = PlaceholderLink{PlaceholderRole::title, 0};
        ObjectBase caption = real::baseIn(slideId);
        caption.styleId = QStringLiteral("y1");
        // Numbered through the slide's record, as a document of the other footer form keeps it.
        entities.push_back(real::slide(slideId, "l1", {"h" + n, "p" + n, "c" + n}, {real::effect("e" + n, "p" + n)})
                               ->copyWith({.footer = SlideFooter{.showSlideNumber = true}}));
        entities.push_back(real::shapeWith("h" + n, heading, TextBody::plain("Slide " + n)));
        entities.push_back(real::picture("p" + n, slideId, "i" + n));
        entities.push_back(real::shapeWith("c" + n, caption, TextBody::plain("caption " + n)));
        entities.push_back(makeRef<MediaItem>("i" + n, MediaKind::image, QStringLiteral("image/png"), 2048,
                                              QStringLiteral("digest") + n,
                                              MediaSource{MediaSourceKind::package, "ppt/media/i" + n + ".png"}));
    }
    entities.push_back(real::root(ids, {"m1"}));
    return Presentation::fromEntities(entities);
}

Presentation targetDeck()
{
    ObjectBase number = real::baseIn("m9");
    number.placeholder = PlaceholderLink{PlaceholderRole::slideNumber, 0};
    return Presentation::fromEntities({real::root({"t1s"}, {"m9"}), real::theme("t9"),
                                       real::master("m9", "t9", {"x1"}, {"num"}), real::shapeWith("num", number),
                                       makeRef<Layout>("x1", "m9", "x1", LayoutRole::blank),
                                       real::slide("t1s", "x1")});
}

void PasteHundredSlidesBetweenDocuments(benchmark::State& state)
{
    DocumentState source(sourceDeck(100));
    DocumentState target(targetDeck());
    auto ids = RandomIdSource::seeded(1);
    const auto bytes = [](const MediaItem&) { return core::MediaBytes::ready(std::optional(QByteArray(2048, 'x'))); };
    int handed = 0;
    core::SlideUseCases from(source, *ids, bytes);
    // The target keeps footers as objects: each pasted slide gets its number placeholder.
    core::SlideUseCases into(target, *ids, {}, [&](const QString&, core::MediaBytes) { ++handed; }, {},
                             [] { return std::optional(core::FooterShape::objects); });
    const QStringList all = source.current().require<DocumentRoot>(DocumentRoot::rootId())->slideIds();
    for (auto _ : state) {
        const auto fragment = from.copy(all);
        benchmark::DoNotOptimize(into.paste(*fragment, QStringLiteral("t1s")));
        state.PauseTiming();
        (void)target.undo();
        state.ResumeTiming();
    }
    const int handedTimed = handed;
    // One more paste, untimed, to show that the conversion ran.
    (void)into.paste(*from.copy(all), QStringLiteral("t1s"));
    int numbered = 0;
    for (const auto& slide : target.current().slides())
        for (const auto& object : target.current().objectsOf(*slide))
            numbered += object->base().placeholder && object->base().placeholder->role == PlaceholderRole::slideNumber;
    state.counters["numberObjects"] = double(numbered);
    state.counters["slides"] = double(all.size());
    state.counters["mediaHandedOver"] = benchmark::Counter(double(handedTimed), benchmark::Counter::kAvgIterations);
}
BENCHMARK(PasteHundredSlidesBetweenDocuments)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const pellavo::model::ProcessThreads processThreads;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
