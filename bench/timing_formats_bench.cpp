// The timing of one slide of 200 effects through the file formats: written
// as a PPTX timing tree, read back, saved in place with one delay changed,
// written as ODP animation nodes, and an ODP page of 200 effects read. Each
// should stay under 5 ms.
#include "formats/odp/odf_names.h"
#include "formats/odp/odp_anchors.h"
#include "formats/odp/odp_xml.h"
#include "formats/pptx/pptx_anchors.h"
#include "formats/pptx/pptx_names.h"
#include "formats/pptx/pptx_xml.h"
#include "formats/timing/odp_timing.h"
#include "formats/timing/odp_timing_writer.h"
#include "formats/timing/pptx_timing.h"
#include "formats/timing/pptx_timing_reader.h"
#include "formats/timing/pptx_timing_writer.h"
#include "formats/xml/xml_part.h"
#include "formats/xml/xml_tree.h"

#include "model/animation/animation_catalog.h"
#include "model/base/text_form.h"
#include "model/decks/reference_decks.h"
#include "model/document/change.h"
#include "model/document/slide.h"

#include <benchmark/benchmark.h>

#include <QHash>

#include <map>
#include <utility>
#include <vector>

using namespace pellavo::formats;
using namespace pellavo::model;

namespace {

// Builds one animated slide once and times each timing reader and writer against it. deck() also
// keeps the slide as PPTX text made by the timing writer, and the PPTX read and patch benchmarks
// parse that text, so they depend on what the writer produces. targetIndex() and modelTargets()
// look up the same shape numbers in opposite directions. The ODP read benchmark uses a page
// composed as text instead. Where a benchmark counts effects, a loss ends it with an error, so
// dropped work can't pass for speed.
constexpr int kEffects = 200;

struct Deck {
    Presentation presentation;
    QString slideId;
    QHash<QString, int> shapeIds; // object id to its shape number
    QString slideXml;             // the slide part with the written timing
};

const Deck& deck()
{
    // Built on the first call and kept until the program ends, which lets other code hold pointers
    // and references into it.
    static const Deck value = [] {
        ReferenceDeck reference(QStringLiteral("tb"));
        // The slide must have at least 202 children, because the loop below reads index k + 2, up
        // to 201.
        const Presentation base = photoDeck(reference, kEffects + 2, 10, 10, 0, 1);
        const QString slideId = QStringLiteral("tb_s0");
        const auto slide = base.slide(slideId);
        // Recipes of all four classes go into one list, so that cycling through it mixes the kinds
        // of effect.
        std::vector<Ref<EffectRecipe>> recipes;
        for (EffectClass cls : {EffectClass::entrance, EffectClass::emphasis, EffectClass::motionPath, EffectClass::exit})
            for (const auto& r : AnimationCatalog::standard().recipesOf(cls))
                recipes.push_back(r);
        // The four triggers repeat over the 200 effects: 50 on click (k = 0, 4, ... 196), 100 with
        // the previous one and 50 after it.
        const EffectTrigger triggers[] = {EffectTrigger::onClick, EffectTrigger::withPrevious,
                                          EffectTrigger::afterPrevious, EffectTrigger::withPrevious};
        std::vector<Effect> effects;
        Deck out;
        for (int k = 0; k < kEffects; ++k) {
            // The first two children get no effect here. Effect 0 takes child 2 and effect 199
            // takes child 201, so each effect has its own object.
            const QString objectId = slide->children()[k + 2];
            // The number equals the child's index, 2 to 201. Numbers must stay unique, since
            // targetIndex() turns this map around.
            out.shapeIds.insert(objectId, k + 2);
            // The modulo starts the recipes again when there are fewer than 200, and needs the
            // list not to be empty. Effect ids run from tb_s0_e0 to tb_s0_e199.
            effects.push_back(recipes[size_t(k) % recipes.size()]->createEffect(
                EffectTarget{objectId}, slideId + QStringLiteral("_e") + intText(k), triggers[k % 4]));
        }
        // The operation carries the slide before and after the edit. This has to come before the
        // XML is written, as the writer takes the slide from the resulting presentation.
        out.presentation = base.apply(Change(
            {EntityOp{slideId, slide,
                      slide->copyWith({.timeline = makeRef<AnimationTimeline>(AnimationTimeline{effects, {}})})}},
            ChangeName(EditName::editAnimation)));
        out.slideId = slideId;
        PptxNames names;
        // The text is later parsed on its own, so the root itself has to declare the prefixes used
        // inside it.
        XElementPtr root = names.p(u"sld", {{QStringLiteral("xmlns:p"), PptxNamespaces::p},
                                            {QStringLiteral("xmlns:a"), PptxNamespaces::a}});
        // QHash::value gives 0 for an id that isn't in the map. The last callback ignores the
        // effect it is given.
        root->append(PptxTimingHooks::write(
            *out.presentation.slide(slideId), names, out.presentation,
            [&out](const QString& id) { return out.shapeIds.value(id); }, [](const Effect&) {}));
        out.slideXml = root->toXmlString();
        return out;
    }();
    return value;
}

// Looks up objects by shape number, the way the reader and the patcher need it: "2" leads to the
// object of effect 0. An unknown number gives nullopt, and the second callback always returns an
// empty list.
PptxTargetIndex targetIndex()
{
    QHash<QString, QString> objects;
    for (auto it = deck().shapeIds.cbegin(); it != deck().shapeIds.cend(); ++it)
        objects.insert(QString::number(it.value()), it.key());
    // The map is captured by value, because the callback outlives this function's local.
    return PptxTargetIndex([objects](QStringView spid) -> std::optional<QString> {
        const auto found = objects.constFind(spid.toString());
        return found == objects.cend() ? std::nullopt : std::optional(*found);
    }, [](QStringView) { return std::vector<int>{}; });
}

// The opposite direction, from object id to shape number as text. An id outside the map gives
// nullopt here, not 0.
PptxModelTargets modelTargets()
{
    PptxModelTargets targets;
    // The pointer stays valid after the return because deck() refers to a static object.
    targets.presentation = &deck().presentation;
    targets.spidOf = [](const QString& id) -> std::optional<QString> {
        const auto found = deck().shapeIds.constFind(id);
        return found == deck().shapeIds.cend() ? std::nullopt : std::optional(QString::number(*found));
    };
    return targets;
}

void BM_PptxTimingWrite200(benchmark::State& state)
{
    const Deck& d = deck();
    const Slide& slide = *d.presentation.slide(d.slideId);
    for (auto _ : state) {
        // A new set of names for each round, built within the timed part.
        PptxNames names;
        XElementPtr timing = PptxTimingHooks::write(
            slide, names, d.presentation, [&d](const QString& id) { return d.shapeIds.value(id); },
            [](const Effect&) {});
        benchmark::DoNotOptimize(timing.get());
    }
}
BENCHMARK(BM_PptxTimingWrite200)->Unit(benchmark::kMillisecond);

void BM_PptxTimingRead200(benchmark::State& state)
{
    // Parsed once ahead of the loop, so the figure covers turning the tree into a timeline and not
    // the XML parsing.
    const XmlPart part = XmlPart::parse(QStringLiteral("ppt/slides/slide1.xml"), deck().slideXml.toUtf8());
    const PptxTimingReader reader(targetIndex(), [] { return QStringLiteral("e"); }, AnimationCatalog::standard());
    for (auto _ : state) {
        PptxTimingRead read = reader.read(*part.root());
        // SkipWithError doesn't leave the function; the rest of this round still runs, then the
        // loop ends.
        if (read.timeline.effects.size() != size_t(kEffects))
            state.SkipWithError("effects lost on the way");
        benchmark::DoNotOptimize(read);
    }
}
BENCHMARK(BM_PptxTimingRead200)->Unit(benchmark::kMillisecond);

// Parsing the part is left out of the figure: the patcher opens it once for
// every edit of the slide.
void BM_PptxTimingPatch200(benchmark::State& state)
{
    const Deck& d = deck();
    const AnimationTimeline& baseline = *d.presentation.slide(d.slideId)->timeline();
    // A copy, so that baseline and timeline differ in a single value: the delay of effect 100,
    // raised by 250 ms.
    AnimationTimeline timeline = baseline;
    timeline.effects[kEffects / 2].delayMs += 250;
    const PptxTargetIndex index = targetIndex();
    const PptxModelTargets targets = modelTargets();
    for (auto _ : state) {
        state.PauseTiming();
        // The patch works on this tree, so each round parses a fresh one with the clock stopped.
        // Otherwise later rounds would start from a tree already patched.
        XmlPart part = XmlPart::parse(QStringLiteral("ppt/slides/slide1.xml"), d.slideXml.toUtf8());
        state.ResumeTiming();
        // Takes the root of the part just parsed, so it can't be moved ahead of the loop. It and
        // the writer count towards the time.
        PptxNames names(part.root());
        PptxTimingWriter writer(names, AnimationCatalog::standard());
        writer.patch(*part.root(), baseline, timeline, targets, index, {});
        benchmark::DoNotOptimize(part.root());
    }
}
BENCHMARK(BM_PptxTimingPatch200)->Unit(benchmark::kMillisecond);

// The page's objects are fresh elements without ids each time, so that every
// run gives them ids as a new package does.
void BM_OdpTimingWrite200(benchmark::State& state)
{
    const Deck& d = deck();
    const Slide& slide = *d.presentation.slide(d.slideId);
    for (auto _ : state) {
        state.PauseTiming();
        OdfNames names;
        // Owns the elements that the map below refers to by raw pointer, so it has to live until
        // the write is done.
        std::vector<XElementPtr> shapes;
        std::map<QString, XElement*> elements;
        for (const QString& id : slide.children()) {
            shapes.push_back(names.element(kOdfDrawNs, u"custom-shape"));
            elements[id] = shapes.back().get();
        }
        state.ResumeTiming();
        // Counts the effects the writer reports through its callback; a single one, or a null
        // root, fails the benchmark.
        int lost = 0;
        XElementPtr root = OdpTimingHooks::write(slide, elements, [&lost](const Effect&) { ++lost; }, names,
                                                 d.presentation);
        if (!root || lost)
            state.SkipWithError("effects lost on the way");
        benchmark::DoNotOptimize(root.get());
    }
}
BENCHMARK(BM_OdpTimingWrite200)->Unit(benchmark::kMillisecond);

// An ODP page of 200 fades in, each on a shape of its own.
void BM_OdpTimingRead200(benchmark::State& state)
{
    QString page = QStringLiteral(
        "<draw:page xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
        "xmlns:anim=\"urn:oasis:names:tc:opendocument:xmlns:animation:1.0\" "
        "xmlns:smil=\"urn:oasis:names:tc:opendocument:xmlns:smil-compatible:1.0\" "
        "xmlns:presentation=\"urn:oasis:names:tc:opendocument:xmlns:presentation:1.0\">");
    // The ids s0 to s199 are the targets that the animation nodes below name.
    for (int k = 0; k < kEffects; ++k)
        page += QStringLiteral("<draw:rect draw:id=\"s%1\"/>").arg(k);
    page += QStringLiteral("<anim:par presentation:node-type=\"timing-root\"><anim:seq "
                           "presentation:node-type=\"main-sequence\">");
    // Each effect is a click step of its own, with three nested par nodes. arg(k) replaces every
    // %1, so the set and the transition filter of effect 7 both point at s7.
    for (int k = 0; k < kEffects; ++k)
        page += QStringLiteral("<anim:par smil:begin=\"indefinite\"><anim:par smil:begin=\"0s\"><anim:par "
                               "smil:begin=\"0s\" presentation:node-type=\"on-click\" presentation:preset-class=\"entrance\" "
                               "presentation:preset-id=\"ooo-entrance-fade-in\"><anim:set smil:begin=\"0s\" "
                               "smil:dur=\"0.001s\" smil:targetElement=\"s%1\" smil:attributeName=\"visibility\" "
                               "smil:to=\"visible\"/><anim:transitionFilter smil:dur=\"0.5s\" smil:targetElement=\"s%1\" "
                               "smil:type=\"fade\" smil:subtype=\"crossfade\"/></anim:par></anim:par></anim:par>")
                    .arg(k);
    page += QStringLiteral("</anim:seq></anim:par></draw:page>");
    const XmlPart part = XmlPart::parse(QStringLiteral("content.xml"), page.toUtf8());
    OdpAnchors anchors(nullptr, nullptr, nullptr, nullptr);
    int k = 0;
    // Registers the rectangles as o0, o1 and so on, in the order descendants() gives them. The
    // match is on the local name alone, without the prefix.
    for (XElement* e : part.root()->descendants())
        if (e->localName() == u"rect")
            anchors.elements.put(QStringLiteral("o") + intText(k++), e);
    const OdpTimingReader reader(anchors, [] { return QStringLiteral("e"); }, AnimationCatalog::standard());
    for (auto _ : state) {
        OdpTimingRead read = reader.read(*part.root());
        // A full count isn't enough: the run also fails if the reader marks anything as
        // unsupported.
        if (read.timeline.effects.size() != size_t(kEffects) || read.unsupported)
            state.SkipWithError("effects lost on the way");
        benchmark::DoNotOptimize(read);
    }
}
BENCHMARK(BM_OdpTimingRead200)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
