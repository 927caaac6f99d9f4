// recovery_copy [--runs N] [--extra-mb N] FILE...
//
// For each deck: opens it in a document session as the program does, moves
// one shape 1 cm, writes a recovery copy (the first, which also makes the raw
// copies of "base"), moves it again and writes the next copy, then saves in
// place. With --extra-mb the deck is first rewritten with an N MB picture
// added (a package of that size). One tab-separated line per deck: path,
// package bytes, first copy ms and bytes written, next copy ms and bytes
// written, save ms, and the longest stall of the interface thread (ms) seen
// by a 1 ms timer while the copies and the save ran, the longest single
// turn of the event loop spent on that work (the stall apart from the
// machine's scheduling), the files in the session folder after the first
// copy; then, on another session, the first copy as its timer writes it:
// the milliseconds from the edit until the raw copies the edit started were
// made, and the copy's own (not with --extra-mb); last, the milliseconds
// from the start of the first copy until a record of it was in place (a
// kill before then loses the edit). With --runs N each deck is copied N times, each run
// on fresh folders, and every figure of its line is the median of the runs.
#include "bench/stall_meter.h"
#include "core/documents/document_session.h"
#include "core/documents/recovery_writer.h"
#include "core/documents/session_environment.h"
#include "core/network_guard/network_guard.h"
#include "formats/actor/pptx_codec.h"
#include "formats/package/package.h"
#include "formats/package/safe_write.h"
#include "model/base/worker_pool.h"
#include "model/document/change.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/objects/slide_object.h"
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <random>

using namespace pellavo;

namespace {

// The longest single turn of the event loop spent running the session's own
// work on this thread (continuations, timers), measured apart from waiting.
double g_longestTurnMs = 0;

void turn()
{
    QElapsedTimer t;
    t.start();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    g_longestTurnMs = std::max(g_longestTurnMs, double(t.nsecsElapsed()) / 1e6);
}

template <class T>
T await(const model::Future<T>& future)
{
    while (!future.isDone())
        turn();
    turn();
    if (auto error = future.error())
        std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>)
        return *future.value();
}

bool moveOneShape(core::DocumentSession& session)
{
    const model::Presentation& p = session.state().current();
    for (const auto& slide : p.slides())
        for (const auto& object : p.objectsOf(*slide)) {
            const auto& frame = object->base().frame;
            if (!frame)
                continue;
            session.state().apply(model::Change({{object->id(), object, object->withFrame(frame->copyWith({.x = frame->x() + 360000}))}},
                                                model::ChangeName(model::EditName::moveObjects)));
            return true;
        }
    return false;
}

int64_t folderBytes(const QString& folder)
{
    int64_t total = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        total += it.fileInfo().size();
    }
    return total;
}

int64_t folderFiles(const QString& folder)
{
    int64_t count = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++count;
    }
    return count;
}

QString withExtra(const QString& deck, int megabytes, const QString& folder)
{
    formats::Package package = formats::openPackageFile(deck);
    std::vector<formats::PlannedEntry> entries;
    for (const formats::ZipEntry& entry : package.index().entries())
        entries.emplace_back(formats::CopiedEntry{package.index(), entry});
    QByteArray noise(qsizetype(megabytes) * 1024 * 1024, Qt::Uninitialized);
    std::mt19937_64 random(7);
    for (qsizetype i = 0; i + 8 <= noise.size(); i += 8) {
        const uint64_t v = random();
        std::memcpy(noise.data() + i, &v, 8);
    }
    entries.emplace_back(formats::NewEntry{QStringLiteral("ppt/media/extra.bin"), noise, true, std::nullopt});
    const QString out = folder + u'/' + QFileInfo(deck).completeBaseName() + QStringLiteral("-big.") + QFileInfo(deck).suffix();
    (void)formats::SafePackageWriter::write(out, entries);
    package.close();
    return out;
}

struct Run {
    int64_t bytes = 0;
    double firstMs = 0;
    int64_t firstBytes = 0;
    int64_t firstFiles = 0;
    double nextMs = 0;
    int64_t nextBytes = 0;
    double saveMs = 0;
    double stallMs = 0;
    double turnMs = 0;
    double aheadMs = 0;
    double delayedMs = 0;
    double firstRecordMs = 0;
};

// One deck on fresh folders: the first copy, the next one and the save.
Run measure(const QString& input, int extra)
{
    QTemporaryDir tmp;
    auto env = std::make_shared<core::SessionEnvironment>();
    env->dirs = core::AppDataDirs{tmp.filePath(QStringLiteral("data")), tmp.filePath(QStringLiteral("cache"))};
    env->dirs.ensureAll();
    const QString deck = tmp.filePath(QFileInfo(input).fileName());
    QFile::copy(input, deck);
    QFile::setPermissions(deck, QFile::ReadOwner | QFile::WriteOwner);
    const QString file = extra > 0 ? withExtra(deck, extra, tmp.path()) : deck;
    Run run;
    auto session = await(env->openPath(file, QStringLiteral("sbench0001")));
    g_longestTurnMs = 0;
    const QString folder = env->dirs.recoveryDir() + QStringLiteral("/sbench0001");
    // The meter runs only while copies and the save are under way: the
    // edits themselves are the editor's, not this work's.
    bench::StallMeter meter;
    QElapsedTimer t;
    if (!moveOneShape(*session))
        throw std::runtime_error("no shape with a frame of its own");
    meter.start();
    t.start();
    const model::Future<void> first = session->writeRecovery();
    const QString record = folder + QStringLiteral("/recovery.json");
    run.firstRecordMs = -1;
    while (!first.isDone()) {
        turn();
        if (run.firstRecordMs < 0 && QFileInfo::exists(record))
            run.firstRecordMs = double(t.nsecsElapsed()) / 1e6;
    }
    await(first);
    run.firstMs = double(t.nsecsElapsed()) / 1e6;
    if (run.firstRecordMs < 0)
        run.firstRecordMs = run.firstMs;
    run.firstBytes = folderBytes(folder);
    run.firstFiles = folderFiles(folder);
    meter.stop();
    const double turns = g_longestTurnMs;
    moveOneShape(*session);
    g_longestTurnMs = turns;
    const int64_t before = folderBytes(folder + QStringLiteral("/base"));
    meter.start();
    t.start();
    await(session->writeRecovery());
    run.nextMs = double(t.nsecsElapsed()) / 1e6;
    run.nextBytes = folderBytes(folder) - before;
    t.start();
    const core::SaveAttempt attempt = await(session->save());
    run.saveMs = double(t.nsecsElapsed()) / 1e6;
    meter.stop();
    if (attempt != core::SaveAttempt::saved)
        throw std::runtime_error("the save failed");
    run.bytes = QFileInfo(file).size();
    run.stallMs = meter.longestMs();
    run.turnMs = g_longestTurnMs;
    await(session->close());
    return run;
}

// The first copy as its timer writes it: a session on fresh folders makes
// the raw copies from the edit on, and the copy starts once they are made
// (the delay after a first change is seconds). Sets the milliseconds from the
// edit until the raw copies were made, and of the copy itself.
void measureDelayed(const QString& input, Run& run)
{
    QTemporaryDir tmp;
    auto env = std::make_shared<core::SessionEnvironment>();
    env->dirs = core::AppDataDirs{tmp.filePath(QStringLiteral("data")), tmp.filePath(QStringLiteral("cache"))};
    env->dirs.ensureAll();
    const QString deck = tmp.filePath(QFileInfo(input).fileName());
    QFile::copy(input, deck);
    QFile::setPermissions(deck, QFile::ReadOwner | QFile::WriteOwner);
    auto session = await(env->openPath(deck, QStringLiteral("sbench0002")));
    QElapsedTimer t;
    t.start();
    if (!moveOneShape(*session))
        throw std::runtime_error("no shape with a frame of its own");
    await(session->recovery().settled());
    run.aheadMs = double(t.nsecsElapsed()) / 1e6;
    t.start();
    await(session->writeRecovery());
    run.delayedMs = double(t.nsecsElapsed()) / 1e6;
    await(session->close());
}

} // namespace

int main(int argc, char** argv)
{
    pellavo::core::NetworkGuard::install();
    QCoreApplication app(argc, argv);
    const pellavo::model::ProcessThreads processThreads;
    formats::installFormatCodecs();
    QStringList args = app.arguments().mid(1);
    int extra = 0;
    int runs = 1;
    while (args.size() >= 2 && args[0].startsWith(QLatin1StringView("--"))) {
        if (args[0] == QLatin1StringView("--extra-mb"))
            extra = args[1].toInt();
        else if (args[0] == QLatin1StringView("--runs"))
            runs = std::max(1, args[1].toInt());
        else
            break;
        args = args.mid(2);
    }
    if (args.isEmpty() || args[0].startsWith(QLatin1StringView("--"))) {
        std::fputs("usage: recovery_copy [--runs N] [--extra-mb N] FILE...\n", stderr);
        return 64;
    }
    std::puts("path\tbytes\tfirst_copy_ms\tfirst_copy_bytes\tnext_copy_ms\tnext_copy_bytes\tsave_ms\tlongest_stall_ms"
              "\tlongest_turn_ms\tfirst_copy_files\tahead_ms\tdelayed_first_copy_ms\tfirst_record_ms");
    for (const QString& input : args) {
        try {
            std::vector<Run> all;
            for (int k = 0; k < runs; ++k) {
                all.push_back(measure(input, extra));
                if (extra == 0)
                    measureDelayed(input, all.back());
            }
            const auto median = [&all](auto field) {
                std::vector<double> values;
                for (const Run& run : all)
                    values.push_back(double(run.*field));
                std::sort(values.begin(), values.end());
                const size_t n = values.size();
                return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
            };
            std::printf("%s\t%lld\t%.1f\t%lld\t%.1f\t%lld\t%.1f\t%.1f\t%.1f\t%lld\t%.1f\t%.1f\t%.1f\n", qPrintable(input),
                        (long long)median(&Run::bytes), median(&Run::firstMs), (long long)median(&Run::firstBytes),
                        median(&Run::nextMs), (long long)median(&Run::nextBytes), median(&Run::saveMs),
                        median(&Run::stallMs), median(&Run::turnMs), (long long)median(&Run::firstFiles),
                        median(&Run::aheadMs), median(&Run::delayedMs), median(&Run::firstRecordMs));
            std::fflush(stdout);
        } catch (const std::exception& e) {
            std::printf("%s\terror: %s\n", qPrintable(input), e.what());
        }
    }
    return 0;
}
