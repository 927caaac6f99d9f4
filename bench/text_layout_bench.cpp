// Laying out a 12-paragraph body with bullets in built-in faces, with the faces
// loaded and the engine warm. Three cases: a fresh layouter each time (no paragraph
// cached, but the text's shapings kept from the earlier layouts are reused); text
// never laid out before in the process (everything shaped anew); and an unchanged
// body, whose paragraphs the layouter's cache returns.
#include "render/fonts/font_registry.h"
#include "render/text/slide_text_layouter.h"

#include "model/style/color.h"
#include "model/text/text_body.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

namespace {

using namespace pellavo;

// `variant` goes into every paragraph's text, so that bodies of different variants
// share no text.
model::ResolvedBody twelveParagraphs(int variant = 0)
{
    model::ResolvedBody body;
    body.props.autofit = model::Autofit{};
    for (int i = 0; i < 12; ++i) {
        model::ResolvedRunProps props;
        props.latin = i % 3 == 0 ? QStringLiteral("Calibri") : QStringLiteral("Inter");
        props.size = 1800;
        props.bold = i % 4 == 0;
        props.color = model::FixedColor::make(0x202020);
        model::ResolvedParagraphProps pp;
        if (i % 2 == 0)
            pp.bullet = model::CharBullet{QString(QChar(0x2022))};
        else
            pp.bullet = model::NumberBullet{};
        pp.marginLeft = 342900;
        pp.indent = -342900;
        model::ResolvedParagraph p;
        p.source = model::Paragraph::make(model::ParagraphAttrs::defaults()->copyWith({std::nullopt, i % 3}));
        p.props = model::makeRef<model::ResolvedParagraphProps>(pp);
        p.runs.push_back(model::makeRef<model::ResolvedRun>(model::ResolvedRun{
            QStringLiteral("Ponto %1 da lista: um texto de tamanho comum que ocupa uma ou duas linhas na caixa%2.")
                .arg(i + 1)
                .arg(variant == 0 ? QString() : QStringLiteral(" ") + QString::number(variant)),
            model::makeRef<model::ResolvedRunProps>(props)}));
        p.endProps = model::makeRef<model::ResolvedRunProps>(props);
        body.paragraphs.push_back(model::makeRef<model::ResolvedParagraph>(std::move(p)));
    }
    return body;
}

render::FontRegistry& registry()
{
    static int argc = 1;
    static char name[] = "text_layout_bench";
    static char* argv[] = {name, nullptr};
    if (!QGuiApplication::instance()) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        new QGuiApplication(argc, argv);
    }
    render::FontRegistry& r = render::FontRegistry::shared();
    (void)r.loadBundled();
    return r;
}

void BM_LayoutTwelveBulletedParagraphs(benchmark::State& state)
{
    render::FontRegistry& r = registry();
    const model::ResolvedBody body = twelveParagraphs();
    {
        render::SlideTextLayouter warm(r);
        benchmark::DoNotOptimize(warm.layoutBody(body, 600, 400)->runs());
    }
    int64_t builds = 0;
    for (auto _ : state) {
        render::SlideTextLayouter layouter(r);
        const auto layout = layouter.layoutBody(body, 600, 400);
        benchmark::DoNotOptimize(layout->runs().size());
        builds = layouter.builds();
    }
    // Paragraph layouts one cold layout builds: the shrink-to-fit search measures the body more than once.
    state.counters["paragraphBuilds"] = double(builds);
}
BENCHMARK(BM_LayoutTwelveBulletedParagraphs)->Unit(benchmark::kMicrosecond);

// The same, with text never laid out before in the process: nothing shaped can be reused.
void BM_LayoutTwelveNewBulletedParagraphs(benchmark::State& state)
{
    render::FontRegistry& r = registry();
    {
        render::SlideTextLayouter warm(r);
        benchmark::DoNotOptimize(warm.layoutBody(twelveParagraphs(), 600, 400)->runs());
    }
    static int variant = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const model::ResolvedBody body = twelveParagraphs(++variant);
        render::SlideTextLayouter layouter(r);
        state.ResumeTiming();
        const auto layout = layouter.layoutBody(body, 600, 400);
        benchmark::DoNotOptimize(layout->runs().size());
    }
}
BENCHMARK(BM_LayoutTwelveNewBulletedParagraphs)->Unit(benchmark::kMicrosecond);

void BM_RelayoutUnchangedBody(benchmark::State& state)
{
    render::FontRegistry& r = registry();
    const model::ResolvedBody body = twelveParagraphs();
    render::SlideTextLayouter layouter(r);
    (void)layouter.layoutBody(body, 600, 400);
    for (auto _ : state) {
        const auto layout = layouter.layoutBody(body, 600, 400);
        benchmark::DoNotOptimize(layout->paragraphs().size());
    }
    state.counters["paragraphBuilds"] = double(layouter.builds());
}
BENCHMARK(BM_RelayoutUnchangedBody)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
