// The operations the performance group times end to end: undo and redo, and
// zooming onto each slide's first picture.
#include "desktop/app/dev/perf/perf_commands.h"

#include "core/app/document_images.h"
#include "core/app/workspace_tab_parts.h"
#include "core/app/workspace/workspace_bloc.h"
#include "core/app/workspace/workspace_state.h"
#include "core/slides/slide_thumbnail_feed.h"
#include "core/documents/document_session.h"
#include "desktop/app/pellavo_window.h"
#include "desktop/app/properties_dialog.h"
#include "desktop/app/tab_editor.h"
#include "desktop/app/workspace_commands.h"
#include "desktop/features/slide_panel/slide_collection_view.h"
#include "formats/package/safe_write.h"
#include "render/thumbnails/slide_thumbnails.h"
#include "desktop/features/canvas_area/undo_routing.h"
#include "desktop/features/slide_panel/slide_panel_controller.h"
#include "desktop/shared/presentation_windows_channel.h"
#include "engine/editor/editor_command.h"
#include "engine/editor/editor_controller.h"
#include "engine/text_edit/slide_text_editing.h"
#include "model/document/presentation.h"
#include "model/document/document_root.h"
#include "model/document/slide.h"
#include "model/document/document_state.h"

#include <QDateTime>
#include "model/objects/image_object.h"
#include "model/objects/shape_object.h"
#include "render/pictures/slide_images.h"

#include <QPointer>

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

namespace pellavo::desktop {

namespace {

bool thumbnailsCurrent(TabEditor& tab)
{
    SlideCollectionView* panel = tab.slidePanel();
    core::SlideThumbnailFeed* feed = panel ? panel->feed() : nullptr;
    if (!feed)
        return false;
    render::SlideThumbnails& store = feed->thumbnails();
    if (store.anyStale())
        return false;
    for (const QString& id : tab.slides().slideIds()) {
        if (!store.isCurrent(id))
            return false;
    }
    return true;
}

QString problemText(const core::SessionProblem& problem)
{
    QString text = QStringLiteral("SessionProblem(") + core::valueName(problem.kind);
    if (problem.reason)
        text += QStringLiteral(", ") + formats::valueName(*problem.reason);
    return text + QLatin1Char(')');
}

} // namespace

model::Future<void> PerfDevCommands::pollEvery(int ms, std::function<bool()> done, std::shared_ptr<QElapsedTimer> clock,
                                               int64_t limitMs)
{
    if (done() || clock->elapsed() >= limitMs)
        return model::Future<void>::ready();
    return m_s.waits.delay(ms).then(this, [this, ms, done, clock, limitMs] { return pollEvery(ms, done, clock, limitMs); });
}

model::Future<DevJson> PerfDevCommands::openMeasured(const DevParams& p)
{
    auto it = p.find(QStringLiteral("caminho"));
    if (it == p.end())
        return model::Future<DevJson>::ready(refusal("abrirMedido caminho=<arquivo>"));
    const QString path = it->second;
    const bool thumbnails = p.count(QStringLiteral("miniaturas")) && p.at(QStringLiteral("miniaturas")) == u"1";
    m_timings.reset();
    m_line.start(false);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    const int64_t startUs = wallClockUs();
    PellavoWindow* window = m_s.windowState ? m_s.windowState() : nullptr;
    if (!window || !window->commands() || !m_s.bloc) {
        (void)m_line.stop();
        return model::Future<DevJson>::ready(refusal("sem a janela"));
    }
    (void)window->commands()->openFiles({path});
    auto tabOf = [bloc = m_s.bloc, path]() -> std::optional<core::WorkspaceTab> {
        for (const core::WorkspaceTab& tab : bloc->state()->tabs) {
            if (tab.path == path)
                return tab;
        }
        return std::nullopt;
    };
    auto ready = [this, tabOf] {
        const auto tab = tabOf();
        TabEditor* editor = m_s.activeEditor ? m_s.activeEditor() : nullptr;
        // The canvas counts as drawn once the tab's body is mounted and shown.
        return tab && !tab->opening && (tab->openProblem || (editor && editor->isVisible()));
    };
    auto readyMs = std::make_shared<double>(0);
    auto mark = std::make_shared<std::optional<FrameMark>>();
    auto figures = std::make_shared<DevJson>();
    auto allThumbnailsMs = std::make_shared<std::optional<double>>();
    return pollEvery(1, ready, clock, 60000)
            .then(this,
                  [this, clock, tabOf, readyMs, mark, figures, thumbnails, allThumbnailsMs]() -> model::Future<bool> {
                      *readyMs = double(clock->nsecsElapsed() / 1000) / 1000.0;
                      const auto tab = tabOf();
                      if (!tab || tab->opening) {
                          *figures = refusal("não abriu em 60 s");
                          figures->update(m_line.stop());
                          return model::Future<bool>::ready(false);
                      }
                      if (tab->openProblem) {
                          *figures = DevJson{{"error", ("problema ao abrir: " + problemText(*tab->openProblem)).toStdString()}};
                          figures->update(m_line.stop());
                          return model::Future<bool>::ready(false);
                      }
                      auto marked = m_timings.nextFrameMark(*clock);
                      (void)marked.then(this, [mark](FrameMark m) { *mark = m; });
                      (*figures)["memoriaPronta"] = memory();
                      TabEditor* editor = m_s.activeEditor ? m_s.activeEditor() : nullptr;
                      model::Future<void> waited = model::Future<void>::ready();
                      if (thumbnails && editor) {
                          auto polled = std::make_shared<QElapsedTimer>();
                          polled->start();
                          QPointer<TabEditor> tabEditor(editor);
                          waited = pollEvery(
                                           5, [tabEditor] { return tabEditor && thumbnailsCurrent(*tabEditor); },
                                           polled, 120000)
                                           .then(this, [tabEditor, clock, allThumbnailsMs] {
                                               if (tabEditor && thumbnailsCurrent(*tabEditor))
                                                   *allThumbnailsMs = double(clock->nsecsElapsed() / 1000) / 1000.0;
                                           });
                      }
                      return waited.then(this, [this, figures] {
                          (*figures)["linha"] = m_line.stop();
                          return m_s.waits.delay(1200).then(this, [] { return true; });
                      });
                  })
            .then(this, [this, path, startUs, readyMs, mark, figures, allThumbnailsMs](bool measured) {
                if (!measured)
                    return *figures;
                TabEditor* editor = m_s.activeEditor ? m_s.activeEditor() : nullptr;
                const std::optional<int64_t> end = *mark ? m_timings.frameEndUs(**mark) : std::nullopt;
                DevJson out = {{"caminho", path.toStdString()},
                               {"inicioUs", startUs},
                               {"abaProntaMs", *readyMs},
                               {"primeiroSlideDesenhadoMs", end ? DevJson(*end / 1000.0) : DevJson(nullptr)},
                               {"todasAsMiniaturasMs", *allThumbnailsMs ? DevJson(**allThumbnailsMs) : DevJson(nullptr)},
                               {"slides", editor ? DevJson(editor->slides().slideIds().size()) : DevJson(nullptr)},
                               {"memoriaPronta", (*figures)["memoriaPronta"]}};
                out.update((*figures)["linha"]);
                out.update(m_timings.report(m_line.startWallUs(), false));
                out["depositoDaAba"] = editor ? imageCacheFigures(editor->parts().images()) : DevJson(nullptr);
                return out;
            });
}

model::Future<DevJson> PerfDevCommands::thumbnailMeasured(const DevParams& p)
{
    TabEditor* tab = m_s.activeEditor ? m_s.activeEditor() : nullptr;
    SlideCollectionView* panel = tab ? tab->slidePanel() : nullptr;
    const std::optional<QString> slideId = tab ? tab->slides().currentSlideId() : std::nullopt;
    if (!tab || !panel || !panel->feed() || !slideId)
        return model::Future<DevJson>::ready(refusal("sem o painel"));
    const std::optional<QString> target = flipCandidate(tab->controller());
    if (!target)
        return model::Future<DevJson>::ready(refusal("o slide não tem um objeto que espelhe"));
    tab->controller().selectIds({*target});
    auto values = std::make_shared<std::vector<double>>();
    const QString id = *target;
    const QString slide = *slideId;
    return thumbnailRounds(values, slide, timesParam(p)).then(this, [values, id, slide] {
        DevJson list = DevJson::array();
        for (double v : *values)
            list.push_back(v);
        return DevJson{{"objeto", id.toStdString()},
                       {"slide", slide.toStdString()},
                       {"ateAMiniaturaEmDiaMs", percentileSummary(*values)},
                       {"valores", std::move(list)}};
    });
}

model::Future<void> PerfDevCommands::thumbnailRounds(std::shared_ptr<std::vector<double>> values, QString slideId,
                                                     int left)
{
    if (left <= 0)
        return model::Future<void>::ready();
    return m_s.waits.delay(400)
            .then(this,
                  [this, slideId] {
                      auto clock = std::make_shared<QElapsedTimer>();
                      clock->start();
                      if (TabEditor* tab = m_s.activeEditor ? m_s.activeEditor() : nullptr)
                          tab->controller().run(engine::EditorCommand::flipHorizontal);
                      auto current = [this, slideId] {
                          TabEditor* tab = m_s.activeEditor ? m_s.activeEditor() : nullptr;
                          SlideCollectionView* panel = tab ? tab->slidePanel() : nullptr;
                          return panel && panel->feed() && panel->feed()->thumbnails().isCurrent(slideId);
                      };
                      // The first check comes after a 1 ms wait, never on the flip's own turn.
                      return m_s.waits.delay(1)
                              .then(this, [this, current, clock] { return pollEvery(1, current, clock, 5000); })
                              .then(this, [clock] { return double(clock->nsecsElapsed() / 1000) / 1000.0; });
                  })
            .then(this, [this, values, slideId, left](double ms) {
                values->push_back(ms);
                return thumbnailRounds(values, slideId, left - 1);
            });
}

model::Future<DevJson> PerfDevCommands::recoveryMeasured(const DevParams&)
{
    const auto id = m_s.bloc ? m_s.bloc->state()->activeId : std::nullopt;
    std::shared_ptr<core::DocumentSession> session = id ? m_s.bloc->sessionFor(*id) : nullptr;
    if (!session)
        return model::Future<DevJson>::ready(refusal("sem aba ativa"));
    // A new title is an edit, so the copy has something to hold.
    const auto root = model::entityCast<model::DocumentRoot>(session->state().current()[model::Presentation::rootId()]);
    model::DocumentMetadata edited = root ? root->metadata() : model::DocumentMetadata{};
    edited.title = QStringLiteral("Retrato ") + QString::number(QDateTime::currentMSecsSinceEpoch());
    (void)commitMetadata(session->state(), edited);
    auto totalMs = std::make_shared<double>(0);
    auto line = std::make_shared<DevJson>();
    return waitFrames(4)
            .then(this,
                  [this, session, totalMs] {
                      m_timings.reset();
                      m_line.start(true);
                      auto clock = std::make_shared<QElapsedTimer>();
                      clock->start();
                      return session->writeRecovery(true).then(this, [clock, totalMs] {
                          *totalMs = double(clock->nsecsElapsed() / 1000) / 1000.0;
                      });
                  })
            .then(this, [this] { return waitFrames(4); })
            .then(this,
                  [this, line] {
                      *line = m_line.stop();
                      return m_s.waits.delay(1200);
                  })
            .then(this, [this, session, totalMs, line] {
                const std::optional<core::RecoveryTiming>& timing = session->lastRecoveryTiming();
                auto ms = [&timing](int64_t core::RecoveryTiming::*field) {
                    return timing ? DevJson(double((*timing).*field) / 1000.0) : DevJson(nullptr);
                };
                DevJson out = {{"totalMs", *totalMs},
                               {"noIsolateDoDocumentoMs", ms(&core::RecoveryTiming::workerMicros)},
                               {"gravarMs", ms(&core::RecoveryTiming::writeMicros)},
                               {"retratoMs", ms(&core::RecoveryTiming::totalMicros)},
                               {"falhas", session->recoveryFailures()}};
                out.update(*line);
                out.update(m_timings.report(m_line.startWallUs(), true));
                return out;
            });
}

} // namespace pellavo::desktop
