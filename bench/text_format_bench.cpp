// A format command over the whole of a 5000-paragraph body (the most a body
// holds): bold, a size step and bullets, each applied to the stored body with its
// resolved formatting, as the whole-object command and a select-all in a session
// do. The goal is under 20 ms per command.
#include "engine/text_edit/text_format_commands.h"

#include "model/resolve/resolved_body.h"
#include "model/text/text_body.h"

#include <benchmark/benchmark.h>

namespace {

using namespace pellavo;

// Builds one large body once, in stored and resolved form, and times three formatting commands
// over it. body() makes both forms on its first call and hands the same const object to each
// benchmark. run() applies one command to the whole range and drops the result, so no iteration
// works on the output of an earlier one.
constexpr int kParagraphs = 5000;

struct Body {
    model::Ref<model::TextBody> stored;
    model::ResolvedBody resolved;
};

const Body& body()
{
    // The static local is built on the first call only. run() calls body() ahead of its timing
    // loop, so the cost of building stays out of the figures.
    static const Body made = [] {
        Body out;
        std::vector<model::Ref<model::Paragraph>> paragraphs;
        for (int i = 0; i < kParagraphs; ++i) {
            // A copy of the shared defaults, because each paragraph needs a key of its own: 1 for
            // i = 0, up to 5000.
            auto attrs = std::make_shared<model::ParagraphAttrs>(*model::ParagraphAttrs::defaults());
            attrs->key = i + 1;
            const QString text = QStringLiteral("Paragraph %1 of an outline.").arg(i);
            auto props = std::make_shared<model::RunProps>();
            // Every third paragraph is bold, 1667 of 5000, so the bold toggle meets a mixed range.
            if (i % 3 == 0)
                props->bold = true;
            paragraphs.push_back(model::Paragraph::make(attrs, {model::TextRun::make(text, props)}));

            // Must agree with the stored run: same text, same bold rule. The size is set here
            // alone, so i = 0 is bold at 1800, i = 1 plain at 2400 and i = 3 bold at 2400.
            model::ResolvedRunProps shown;
            shown.bold = i % 3 == 0;
            shown.size = i % 2 == 0 ? 1800 : 2400;
            model::ResolvedParagraph p;
            // Ties the resolved paragraph to the very object held in the stored body.
            p.source = paragraphs.back();
            p.props = model::makeRef<model::ResolvedParagraphProps>();
            p.runs.push_back(model::makeRef<model::ResolvedRun>(
                model::ResolvedRun{text, model::makeRef<model::ResolvedRunProps>(shown)}));
            p.endProps = model::makeRef<model::ResolvedRunProps>(shown);
            out.resolved.paragraphs.push_back(model::makeRef<model::ResolvedParagraph>(std::move(p)));
        }
        out.stored = model::makeRef<model::TextBody>(model::TextBody{
            model::BodyProps::empty(), model::TextLevels::empty(), model::TextContent::make(std::move(paragraphs))});
        return out;
    }();
    return made;
}

void run(benchmark::State& state, const engine::TextFormatCommand& command)
{
    const Body& b = body();
    const int length = int(b.stored->content->length());
    for (auto _ : state) {
        auto result = engine::TextFormatLogic::apply(command, b.stored, b.resolved, 0, length);
        benchmark::DoNotOptimize(result);
    }
}

void BM_Bold(benchmark::State& state) { run(state, engine::ToggleRun{engine::RunToggle::bold}); }
void BM_StepFontSize(benchmark::State& state) { run(state, engine::StepFontSize{1}); }
void BM_Bullets(benchmark::State& state) { run(state, engine::SetList{engine::TextListKind::bullets}); }

BENCHMARK(BM_Bold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StepFontSize)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Bullets)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
