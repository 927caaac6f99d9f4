// The operations the performance group times end to end: undo and redo, and
// zooming onto each slide's first picture.
#include "desktop/app/dev/perf/perf_commands.h"

#include "core/app/document_images.h"
#include "core/app/workspace_tab_parts.h"
#include "desktop/app/tab_editor.h"
#include "desktop/features/canvas_area/undo_routing.h"
#include "desktop/features/slide_panel/slide_panel_controller.h"
#include "desktop/shared/presentation_windows_channel.h"
#include "engine/editor/editor_command.h"
#include "engine/editor/editor_controller.h"
#include "engine/text_edit/slide_text_editing.h"
#include "model/document/presentation.h"
#include "model/document/document_root.h"
#include "model/document/slide.h"
#include "model/objects/image_object.h"
#include "model/objects/shape_object.h"
#include "render/pictures/slide_images.h"

#include <cmath>

namespace pellavo::desktop {

namespace {

DevJson refusal(const char* text)
{
    return {{"error", text}};
}

} // namespace

std::optional<QString> flipCandidate(engine::EditorController& editor)
{
    if (auto one = editor.selection().value().single())
        return one;
    const std::optional<QString>& slideId = editor.slideId().value();
    if (!slideId)
        return std::nullopt;
    const model::Presentation& deck = editor.document().presentation();
    const auto slide = deck.find<model::Slide>(*slideId);
    if (!slide)
        return std::nullopt;
    for (const QString& id : slide->children()) {
        model::EntityRef child = deck[id];
        const model::SlideObject* object = nullptr;
        if (auto shape = model::entityCast<model::ShapeObject>(child))
            object = shape.get();
        else if (auto image = model::entityCast<model::ImageObject>(child))
            object = image.get();
        if (object && !object->base().locked && !object->base().placeholder)
            return id;
    }
    return std::nullopt;
}

int timesParam(const DevParams& p)
{
    auto it = p.find(QStringLiteral("vezes"));
    bool ok = false;
    const int v = it == p.end() ? 10 : it->second.trimmed().toInt(&ok, 10);
    return std::clamp(it == p.end() || !ok ? 10 : v, 1, 100);
}

double zoomParam(const DevParams& p)
{
    auto it = p.find(QStringLiteral("zoom"));
    if (it == p.end())
        return 4;
    bool ok = false;
    const double z = it->second.trimmed().toDouble(&ok);
    return ok && std::isfinite(z) ? z : 4;
}

model::Future<DevJson> PerfDevCommands::history(const DevParams& p)
{
    TabEditor* tab = m_s.activeEditor ? m_s.activeEditor() : nullptr;
    if (!tab)
        return model::Future<DevJson>::ready(refusal("sem aba ativa"));
    engine::EditorController& editor = tab->controller();
    const std::optional<QString> target = flipCandidate(editor);
    if (!target)
        return model::Future<DevJson>::ready(refusal("o slide não tem um objeto que espelhe"));
    editor.selectIds({*target});
    editor.run(engine::EditorCommand::flipHorizontal);
    const int v = timesParam(p);
    auto steps = std::make_shared<std::vector<HistoryStep>>();
    const QString id = *target;
    return waitFrames(6)
            .then(this,
                  [this, steps, v] {
                      m_timings.reset();
                      return historySteps(steps, 0, 2 * v);
                  })
            .then(this, [this] { return m_s.waits.delay(1200); })
            .then(this, [this, steps, v, id] {
                std::vector<double> apply, work, toFrameEnd;
                for (const HistoryStep& step : *steps) {
                    const std::optional<int64_t> end = m_timings.frameEndUs(step.mark);
                    const std::optional<render::FrameTiming> frame = m_timings.timingOf(step.mark.frameNumber);
                    if (!end || !frame)
                        continue;
                    apply.push_back(step.applyMs);
                    work.push_back(step.applyMs + workTimeUs(*frame) / 1000.0);
                    toFrameEnd.push_back(*end / 1000.0);
                }
                return DevJson{{"objeto", id.toStdString()},
                               {"vezes", v},
                               {"aplicarMs", percentileSummary(apply)},
                               {"trabalhoMs", percentileSummary(work)},
                               {"doComandoAoFimDoQuadroMs", percentileSummary(toFrameEnd)}};
            });
}

model::Future<void> PerfDevCommands::historySteps(std::shared_ptr<std::vector<HistoryStep>> steps, int i, int count)
{
    if (i >= count)
        return model::Future<void>::ready();
    return m_s.waits.delay((7 * i) % 23 + 40)
            .then(this,
                  [this, steps, i] {
                      TabEditor* tab = m_s.activeEditor ? m_s.activeEditor() : nullptr;
                      auto stopwatch = std::make_shared<QElapsedTimer>();
                      stopwatch->start();
                      if (tab) {
                          const std::optional<UndoTarget> target =
                              UndoTarget{&tab->controller(), &engine::SlideTextEditing::of(tab->controller())};
                          (void)(i % 2 == 0 ? routeUndo(target) : routeRedo(target));
                      }
                      const double applyMs = double(stopwatch->nsecsElapsed() / 1000) / 1000.0;
                      return m_timings.nextFrameMark(*stopwatch).then(this, [steps, applyMs](FrameMark mark) {
                          steps->push_back({applyMs, mark});
                      });
                  })
            .then(this, [this, steps, i, count] { return historySteps(steps, i + 1, count); });
}

model::Future<DevJson> PerfDevCommands::zoomImages(const DevParams& p)
{
    TabEditor* tab = m_s.activeEditor ? m_s.activeEditor() : nullptr;
    if (!tab)
        return model::Future<DevJson>::ready(refusal("sem aba ativa"));
    m_zoom = zoomParam(p);
    auto steps = std::make_shared<DevJson>(DevJson::array());
    return zoomSlides(steps, 0)
            .then(this,
                  [this] {
                      if (TabEditor* now = m_s.activeEditor ? m_s.activeEditor() : nullptr)
                          now->controller().run(engine::EditorCommand::fitSlide);
                      return waitFrames(4);
                  })
            .then(this, [this, steps] {
                TabEditor* now = m_s.activeEditor ? m_s.activeEditor() : nullptr;
                DevJson out = {{"passos", *steps},
                               {"depositoNoFim", now ? imageCacheFigures(now->parts().images()) : DevJson(nullptr)}};
                out.update(memory());
                return out;
            });
}

model::Future<void> PerfDevCommands::zoomSlides(std::shared_ptr<DevJson> steps, int index)
{
    TabEditor* tab = m_s.activeEditor ? m_s.activeEditor() : nullptr;
    if (!tab)
        return model::Future<void>::ready();
    const model::Presentation& deck = tab->controller().document().presentation();
    const auto root = deck.require<model::DocumentRoot>(model::Presentation::rootId());
    const QStringList order = root->slideIds();
    for (int i = index; i < order.size(); ++i) {
        const auto slide = deck.find<model::Slide>(order[i]);
        if (!slide)
            continue;
        std::optional<QString> picture;
        for (const auto& object : deck.objectsUnder(*slide)) {
            if (model::entityCast<model::ImageObject>(object)) {
                picture = object->id();
                break;
            }
        }
        if (!picture)
            continue;
        const int number = i + 1;
        tab->slides().goToNumber(number);
        const QString pictureId = *picture;
        return waitFrames(4)
                .then(this,
                      [this, pictureId] {
                          TabEditor* now = m_s.activeEditor ? m_s.activeEditor() : nullptr;
                          if (!now)
                              return model::Future<void>::ready();
                          engine::EditorController& editor = now->controller();
                          editor.selectIds({pictureId});
                          editor.cameraControl().zoomTo(m_zoom);
                          editor.run(engine::EditorCommand::zoomToSelection);
                          editor.cameraControl().zoomTo(m_zoom);
                          auto clock = std::make_shared<QElapsedTimer>();
                          clock->start();
                          return settleDecodes(clock, -1);
                      })
                .then(this, [this, steps, number, i] {
                    TabEditor* now = m_s.activeEditor ? m_s.activeEditor() : nullptr;
                    if (!now)
                        return model::Future<void>::ready();
                    DevJson step = {{"slide", number}};
                    step.update(imageCacheFigures(now->parts().images()));
                    const auto bytes = m_s.resident();
                    step["rssMb"] = mebibytes(bytes.first);
                    step["footprintMb"] = mebibytes(m_s.windows ? m_s.windows->memory() : std::nullopt);
                    steps->push_back(std::move(step));
                    return zoomSlides(steps, i + 1);
                });
    }
    return model::Future<void>::ready();
}

model::Future<void> PerfDevCommands::settleDecodes(std::shared_ptr<QElapsedTimer> clock, int64_t previous)
{
    if (clock->elapsed() >= 10000)
        return model::Future<void>::ready();
    return waitFrames(2).then(this, [this, clock, previous] {
        TabEditor* now = m_s.activeEditor ? m_s.activeEditor() : nullptr;
        if (!now)
            return model::Future<void>::ready();
        const int64_t count = now->parts().images().store().decodeCount();
        if (count == previous && clock->elapsed() > 600)
            return model::Future<void>::ready();
        return m_s.waits.delay(100).then(this, [this, clock, count] { return settleDecodes(clock, count); });
    });
}

} // namespace pellavo::desktop
