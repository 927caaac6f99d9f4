#include "desktop/app/dev/perf/perf_commands.h"

#include "desktop/app/dev/dev_params.h"

#include "core/app/document_images.h"
#include "core/app/workspace/workspace_bloc.h"
#include "core/app/workspace/workspace_state.h"
#include "core/app/workspace_tab_parts.h"
#include "core/documents/document_session.h"
#include "desktop/app/dev/perf/startup_clock.h"
#include "desktop/shared/presentation_windows_channel.h"
#include "render/pictures/slide_images.h"
#include "render/thumbnails/slide_thumbnails.h"

#include <QFile>
#include <QTimer>

#include <unistd.h>

namespace pellavo::desktop {

namespace {

QByteArray readProc(const char* path)
{
    QFile file(QString::fromLatin1(path));
    if (!file.open(QIODevice::ReadOnly))
        throw DevError(QStringLiteral("memória: ") + QString::fromLatin1(path) + QStringLiteral(" não abriu"));
    return file.readAll();
}

} // namespace

DevJson mebibytes(std::optional<int64_t> bytes)
{
    if (!bytes || *bytes < 0)
        return nullptr;
    return double(roundHalfAway(double(*bytes) / 1048576.0 * 10)) / 10;
}

DevJson memoryFigures(std::optional<int64_t> rss, std::optional<int64_t> peak, std::optional<int64_t> footprint,
                      std::optional<int64_t> mallocInUse)
{
    return {{"rssMb", mebibytes(rss)},
            {"picoRssMb", mebibytes(peak)},
            {"footprintMb", mebibytes(footprint)},
            {"mallocEmUsoMb", mebibytes(mallocInUse)}};
}

std::pair<int64_t, int64_t> residentAndPeakBytes()
{
    const QList<QByteArray> statm = readProc("/proc/self/statm").simplified().split(' ');
    bool ok = false;
    const int64_t pages = statm.value(1).toLongLong(&ok);
    if (!ok)
        throw DevError(QStringLiteral("memória: /proc/self/statm ilegível"));
    const int64_t rss = pages * int64_t(::sysconf(_SC_PAGESIZE));
    for (const QByteArray& line : readProc("/proc/self/status").split('\n')) {
        if (line.startsWith("VmHWM:")) {
            const int64_t kb = line.mid(6).simplified().split(' ').value(0).toLongLong(&ok);
            if (ok)
                return {rss, kb * 1024};
        }
    }
    throw DevError(QStringLiteral("memória: VmHWM ausente"));
}

DevJson imageCacheFigures(core::DocumentImages& images)
{
    render::SlideImages& cache = images.store();
    return {{"decodificadasMb", mebibytes(cache.totalBytes())},
            {"imagens", cache.heldImages()},
            {"picoMb", mebibytes(cache.peakBytes())},
            {"tetoMb", mebibytes(cache.budget())},
            {"decodificacoes", cache.decodeCount()}};
}

DevJson liveCounters()
{
    const render::SlideImagesTotals totals = render::SlideImages::totals();
    return {{"sessoes", core::DocumentSession::openCount()},
            {"depositosDeImagens", totals.liveCaches},
            {"imagensDecodificadas", totals.images},
            {"bytesDecodificadosMb", mebibytes(totals.bytes)},
            {"miniaturas", render::SlideThumbnails::heldImages()}};
}

PerfDevCommands::PerfDevCommands(Services services, QObject* parent) : QObject(parent), m_s(std::move(services))
{
    if (!m_s.waits.nextFrame) {
        m_s.waits.nextFrame = [] {
            model::Promise<void> done;
            render::FrameClock::shared().addPostFrameCallback([done]() mutable { done.complete(); });
            requestPaintedFrame();
            return done.future();
        };
    }
    if (!m_s.waits.delay) {
        m_s.waits.delay = [this](int ms) {
            model::Promise<void> done;
            QTimer::singleShot(ms, this, [done]() mutable { done.complete(); });
            return done.future();
        };
    }
    if (!m_s.resident)
        m_s.resident = residentAndPeakBytes;
}

bool PerfDevCommands::registerInto(DevRegistry& registry)
{
    using Command = model::Future<DevJson> (PerfDevCommands::*)(const DevParams&);
    static const std::vector<std::pair<const char*, Command>> table = {
        {"contadores", &PerfDevCommands::counters},
        {"imagens", &PerfDevCommands::images},
        {"subida", &PerfDevCommands::startup},
        {"linha", &PerfDevCommands::line},
        {"abrirMedido", &PerfDevCommands::openMeasured},
        {"historicoMedido", &PerfDevCommands::history},
        {"miniaturaMedida", &PerfDevCommands::thumbnailMeasured},
        {"retratoMedido", &PerfDevCommands::recoveryMeasured},
        {"zoomImagens", &PerfDevCommands::zoomImages},
    };
    bool all = true;
    for (const auto& entry : table) {
        const Command command = entry.second;
        all = registry.add(QString::fromLatin1(entry.first),
                           [this, command](const DevParams& p) { return (this->*command)(p); })
                && all;
    }
    return all;
}

model::Future<void> PerfDevCommands::waitFrames(int n)
{
    if (n <= 0)
        return model::Future<void>::ready();
    model::Promise<void> one;
    m_s.waits.nextFrame().whenDone(this, [one](const model::Future<void>&) mutable { one.complete(); });
    m_s.waits.delay(DevCommands::kFrameWaitMs).whenDone(this,
                                                        [one](const model::Future<void>&) mutable { one.complete(); });
    return one.future().then(this, [this, n] { return waitFrames(n - 1); });
}

DevJson PerfDevCommands::memory()
{
    const auto [rss, peak] = m_s.resident();
    std::optional<int64_t> footprint;
    std::optional<int64_t> inUse;
    if (m_s.windows) {
        footprint = m_s.windows->memory();
        inUse = m_s.windows->mallocInUse();
    }
    return memoryFigures(rss, peak, footprint, inUse);
}

model::Future<DevJson> PerfDevCommands::counters(const DevParams&)
{
    DevJson out = liveCounters();
    out["abas"] = m_s.bloc && m_s.bloc->state() ? m_s.bloc->state()->tabs.size() : 0;
    out.update(memory());
    return model::Future<DevJson>::ready(out);
}

model::Future<DevJson> PerfDevCommands::images(const DevParams& p)
{
    core::WorkspaceTabParts* parts = m_s.activeParts ? m_s.activeParts() : nullptr;
    const std::optional<int64_t> ceiling = devInteger(p, "teto");
    model::Future<void> waited = model::Future<void>::ready();
    if (parts && ceiling) {
        // The program's one picture budget: the tab's cache trims to it at once,
        // and the other readers at their next step.
        render::PictureBudget::shared().setBytes(*ceiling * 1048576);
        parts->images().store().fitBudget();
        waited = waitFrames(2);
    }
    return waited.then(this, [this] {
        core::WorkspaceTabParts* now = m_s.activeParts ? m_s.activeParts() : nullptr;
        DevJson out = {{"aba", now ? imageCacheFigures(now->images()) : DevJson(nullptr)}};
        out.update(liveCounters());
        out.update(memory());
        return out;
    });
}

model::Future<DevJson> PerfDevCommands::startup(const DevParams&)
{
    return waitStartup(kSubidaAttempts);
}

model::Future<DevJson> PerfDevCommands::waitStartup(int attemptsLeft)
{
    if (attemptsLeft <= 0 || (StartupClock::firstFrameUs() && StartupClock::startScreenUs()))
        return model::Future<DevJson>::ready(startupValues());
    return waitFrames(1)
            .then(this, [this] { return m_s.waits.delay(50); })
            .then(this, [this, attemptsLeft] { return waitStartup(attemptsLeft - 1); });
}

model::Future<DevJson> PerfDevCommands::line(const DevParams& p)
{
    // What the running recording has counted so far, for a driver that waits for enough.
    if (devParam(p, "acao") == QStringLiteral("ler")) {
        const DevJson frames = m_timings.report(m_line.startWallUs(), m_line.pumping());
        return model::Future<DevJson>::ready(
                DevJson{{"batimentos", m_line.beats()}, {"quadros", frames["quadros"]}, {"gravando", m_line.running()}});
    }
    if (devParam(p, "acao") == QStringLiteral("parar")) {
        const bool pumped = m_line.pumping();
        DevJson out = m_line.stop();
        out.update(m_timings.report(m_line.startWallUs(), pumped));
        out.update(memory());
        return model::Future<DevJson>::ready(out);
    }
    m_timings.reset();
    m_line.start(devParam(p, "bombear") == QStringLiteral("1"));
    return model::Future<DevJson>::ready(DevJson{{"comecou", true}});
}

} // namespace pellavo::desktop
