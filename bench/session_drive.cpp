// session_drive: drives a document session the way the program does, on the
// data and cache folders that XDG_DATA_HOME and XDG_CACHE_HOME name, and
// prints one flushed line per event. The kill test runs it as a child process.
//
//   session_drive run [--seed N] [--steps K] [--overwrite-with OTHER] FILE
//       opens FILE (autosave on, recovery timers 100 times faster), with
//       --overwrite-with then writes OTHER's bytes over FILE in place (the
//       same file, as `cat OTHER > FILE` does; line "overwritten"), and takes K
//       seeded steps: move an object 1 cm, type "Pellavo k", add or delete a
//       slide, add a 64 KB or 5 MB PNG, undo; some end with a save or a
//       recovery copy. Lines: "opened D", "edit k D", "saving D", "saved D",
//       "copying D", "copied D" ("copied D N" when the copy, generated anew,
//       leaves N objects out), "kept D" (the copy in place loses less and
//       stays), "cleared".
//   session_drive recover FILE [OUT]
//       the start-up report ("repair OUTCOME" per journal, "offers N"), the
//       first offer rebuilt and opened ("recovered D ORIGINALSTATE LOST": the
//       entries not recovered plus the losses the copy recorded; saved
//       to OUT if given), "file D" (or "file unreadable") and, after closing,
//       "leftovers N" (part files beside FILE, journals, recovery folders).
//   session_drive dump FILE
//       "file D".
//   session_drive edit [--seed N] [--now | --now-after MS] [--delay MS] FILE
//       the road of one person's edit: opens FILE (autosave off, the recovery
//       delay MS, 2000 by default, so that the copy's package is staged a
//       second ahead as in the program), waits a moment, makes one seeded edit
//       (moves an object or types) and leaves the copy to its timer, or with
//       --now asks for it at once (as a SIGTERM or the window losing focus
//       does), with --now-after MS that long after the edit. Lines: "opened D", "edit 1 D", "copying D", "record MS" (the
//       first record moved into place, MS after the copy was asked for),
//       "copied D", then after two seconds the session closes ("closed").
//       The kill trials (tools/recovery_kill_trials.py) kill it around the copy.
//
// D is the SHA-256 of a canonical dump of the document: per slide its object
// count, per object (depth first) its kind, its frame on the slide in EMU (its
// own frame through the child spaces of its groups) or "-", and its text.
// "PELLAVO_SAVE_FAULT" applies to every save of a run.
#include "bench/await_future.h"
#include "core/documents/document_session.h"
#include "core/documents/recovery_store.h"
#include "core/documents/recovery_writer.h"
#include "core/documents/session_environment.h"
#include "core/network_guard/network_guard.h"
#include "formats/actor/pptx_codec.h"
#include "model/base/sha256.h"
#include "model/base/worker_pool.h"
#include "model/document/change.h"
#include "model/document/document_root.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/edits/group_geometry.h"
#include "model/edits/slide_ops.h"
#include "model/entity/ids.h"
#include "model/media/media_item.h"
#include "model/objects/image_object.h"
#include "model/objects/master.h"
#include "model/objects/shape_object.h"
#include "model/text/text_body.h"
#include "model/text/text_edits.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QBuffer>

#include <sys/inotify.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>
#include <cstring>
#include <random>

using namespace pellavo;
using bench::await;

namespace {

void say(const QString& line)
{
    // One call a line: the record watch speaks from a thread of its own.
    std::fputs((line + u'\n').toUtf8().constData(), stdout);
    std::fflush(stdout);
}

// Runs the event loop for `ms` of real time (timers fire, workers answer).
void spin(int ms)
{
    QDeadlineTimer until(ms);
    while (!until.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents,
                                        int(std::max<qint64>(1, until.remainingTime())));
}

QString digestOf(const model::Presentation& presentation)
{
    QByteArray dump;
    for (const auto& slide : presentation.slides()) {
        std::vector<model::Ref<model::SlideObject>> objects;
        for (const auto& object : presentation.objectsUnder(*slide))
            objects.push_back(object);
        dump += "slide " + QByteArray::number(qsizetype(objects.size())) + '\n';
        for (const auto& object : objects) {
            dump += model::entityKindName(object->kind()).toUtf8();
            // A group's child space is not kept by every format (ODP groups have
            // none), so children are compared where they are on the slide.
            if (const auto& frame = object->base().frame) {
                const model::Affine t = model::groupTransformOf(presentation, object->id());
                const model::Vec2 centre =
                    t.apply(model::Vec2{frame->x() + frame->width() / 2.0, frame->y() + frame->height() / 2.0});
                const double width = frame->width() * std::hypot(t.a, t.b);
                const double height = frame->height() * std::hypot(t.c, t.d);
                dump += ' ' + QByteArray::number(std::llround(centre.x - width / 2)) + ' '
                    + QByteArray::number(std::llround(centre.y - height / 2)) + ' '
                    + QByteArray::number(std::llround(width)) + ' ' + QByteArray::number(std::llround(height));
            } else
                dump += " -";
            if (object->text())
                dump += ' ' + object->text()->plainText().toUtf8().toPercentEncoding();
            dump += '\n';
        }
    }
    return model::sha256Hex(dump);
}

// The digest of a revision, remembered for the last few: the activity
// lines of a copy name the revision an edit line already named, and a large
// deck's digest takes milliseconds that would otherwise pass between the
// copy's start and its line (the moment a kill is aimed from).
QString digestOfRevision(const model::Presentation& presentation)
{
    // Never destroyed: revisions must not outlive what they use at exit.
    static auto* known = new std::vector<std::pair<model::Presentation, QString>>();
    for (const auto& [revision, digest] : *known)
        if (revision.sameAs(presentation))
            return digest;
    if (known->size() >= 8)
        known->erase(known->begin());
    known->emplace_back(presentation, digestOf(presentation));
    return known->back().second;
}

std::shared_ptr<core::SessionEnvironment> environment(bool fast)
{
    formats::installFormatCodecs();
    auto env = std::make_shared<core::SessionEnvironment>();
    env->dirs = core::AppDataDirs::locate();
    env->dirs.ensureAll();
    env->saveFault = formats::SaveFault::fromEnvironment();
    if (fast) {
        env->recoveryDelay = std::chrono::milliseconds(150);
        env->recoveryDeadline = std::chrono::milliseconds(600);
        env->autosaveDelay = std::chrono::milliseconds(300);
    }
    return env;
}

QByteArray noisePng(int bytes, std::mt19937_64& random)
{
    const int side = int(std::sqrt(double(bytes) / 4.0)) + 1;
    QImage image(side, side, QImage::Format_ARGB32);
    for (int y = 0; y < side; ++y) {
        auto* line = reinterpret_cast<uint32_t*>(image.scanLine(y));
        for (int x = 0; x < side; ++x)
            line[x] = uint32_t(random());
    }
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG", 0);
    return out;
}

// One seeded edit; none when the document offers nothing to do it on.
std::optional<model::Change> editFor(int kind, int k, core::DocumentSession& session, std::mt19937_64& random,
                                     model::RandomIdSource& ids)
{
    const model::Presentation& p = session.state().current();
    const auto slides = p.slides();
    switch (kind) {
    case 0: // move an object with a frame of its own 1 cm right
        for (const auto& slide : slides)
            for (const auto& object : p.objectsOf(*slide)) {
                const auto& frame = object->base().frame;
                if (!frame)
                    continue;
                auto moved = object->withFrame(frame->copyWith({.x = frame->x() + 360000}));
                return model::Change({{object->id(), object, moved}},
                                     model::ChangeName(model::EditName::moveObjects));
            }
        return std::nullopt;
    case 1: // type into the first text body
        for (const auto& slide : slides)
            for (const auto& object : p.objectsUnder(*slide)) {
                if (object->kind() != model::EntityKind::shapeObject || !object->text())
                    continue;
                const auto& shape = static_cast<const model::ShapeObject&>(*object);
                const auto body = shape.text();
                const auto edits = model::BodyTextEdits::forBody(*body);
                const qsizetype end = model::BodyTextEdits::length(*body->content);
                const auto props = edits.styleAt(*body->content, end, model::RunProps::empty());
                const auto content =
                    edits.replace(body->content, end, end, QStringLiteral(" Pellavo %1").arg(k), props);
                return model::Change({{shape.id(), object, shape.withText(model::TextBody::withContent(body, content))}},
                                     model::ChangeName(model::EditName::typing));
            }
        return std::nullopt;
    case 2: { // add a slide on the first layout
        const auto masters = p.masters();
        if (masters.empty() || masters.front()->layoutIds().isEmpty())
            return std::nullopt;
        return model::SlideOps::createSlide(p, masters.front()->layoutIds().front(), ids).change;
    }
    case 3: { // delete the last slide
        if (slides.size() < 2)
            return std::nullopt;
        const auto root = p.require<model::DocumentRoot>(model::DocumentRoot::rootId());
        QStringList order = root->slideIds();
        const QString last = order.takeLast();
        std::vector<model::EntityOp> ops;
        ops.push_back({root->id(), root, root->copyWith({.slideIds = order})});
        const auto slide = p.slide(last);
        for (const auto& object : p.objectsUnder(*slide))
            ops.push_back({object->id(), object, nullptr});
        ops.push_back({last, slide, nullptr});
        return model::Change(std::move(ops), model::ChangeName(model::EditName::deleteSlides));
    }
    case 4: { // add a 64 KB or a 5 MB picture
        if (slides.empty())
            return std::nullopt;
        const QByteArray png = noisePng(random() % 4 == 0 ? 5 * 1024 * 1024 : 64 * 1024, random);
        const QString mediaId = ids.next(model::IdKind::media, [&](const QString& id) { return p.contains(id); });
        const QString objectId = ids.next(model::IdKind::object, [&](const QString& id) { return p.contains(id); });
        session.addMedia(mediaId, png);
        auto item = model::makeRef<model::MediaItem>(mediaId, model::MediaKind::image, QStringLiteral("image/png"),
                                                     png.size(), model::sha256Hex(png),
                                                     model::MediaSource{model::MediaSourceKind::cache, mediaId}, 16, 16);
        model::ObjectBase base;
        base.parentId = slides.front()->id();
        base.frame = model::EmuFrame(360000, 360000, 1800000, 1800000);
        base.name = QStringLiteral("Imagem %1").arg(k);
        auto image = model::makeRef<model::ImageObject>(objectId, std::move(base), mediaId);
        model::Change insert = model::SlideOps::insertObjects(p, slides.front()->id(), {image});
        std::vector<model::EntityOp> ops{{mediaId, nullptr, item}};
        for (const auto& op : insert.ops())
            ops.push_back(op);
        return model::Change(std::move(ops), insert.name());
    }
    default:
        return std::nullopt;
    }
}

// The session of FILE, or none after an "error" line.
std::shared_ptr<core::DocumentSession> openOrSay(core::SessionEnvironment& env, const QString& file)
{
    try {
        return await(env.openPath(QFileInfo(file).absoluteFilePath(), env.newSessionId()));
    } catch (const std::exception& e) {
        say(QStringLiteral("error ") + QString::fromUtf8(e.what()));
        return nullptr;
    }
}

int run(const QString& file, uint64_t seed, int steps, const std::optional<QString>& overwriteWith)
{
    auto env = environment(true);
    const std::shared_ptr<core::DocumentSession> session = openOrSay(*env, file);
    if (!session)
        return 2;
    session->setAutosave(true);
    core::DocumentSession* observed = session.get();
    session->setActivityObserver([observed](core::SessionActivity activity, const model::Presentation& revision) {
        switch (activity) {
        case core::SessionActivity::saving: say(QStringLiteral("saving ") + digestOfRevision(revision)); break;
        case core::SessionActivity::saved: say(QStringLiteral("saved ") + digestOfRevision(revision)); break;
        case core::SessionActivity::copying: say(QStringLiteral("copying ") + digestOfRevision(revision)); break;
        case core::SessionActivity::copied: {
            const size_t lost = observed->copyLosses().size();
            say(QStringLiteral("copied ") + digestOfRevision(revision) + (lost ? u' ' + QString::number(lost) : QString()));
            break;
        }
        case core::SessionActivity::copyKept: say(QStringLiteral("kept ") + digestOfRevision(revision)); break;
        case core::SessionActivity::cleared: say(QStringLiteral("cleared")); break;
        case core::SessionActivity::saveFailed: say(QStringLiteral("savefailed ") + digestOfRevision(revision)); break;
        case core::SessionActivity::copyFailed: say(QStringLiteral("copyfailed ") + digestOfRevision(revision)); break;
        }
    });
    say(QStringLiteral("opened ") + digestOfRevision(session->state().current()));
    if (overwriteWith) {
        QFile other(*overwriteWith);
        QFile same(file);
        if (!other.open(QIODevice::ReadOnly) || !same.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || same.write(other.readAll()) < 0 || !same.flush()) {
            say(QStringLiteral("error the file was not written over"));
            return 2;
        }
        say(QStringLiteral("overwritten"));
    }
    std::mt19937_64 random(seed);
    auto ids = model::RandomIdSource::seeded(seed);
    for (int k = 1; k <= steps; ++k) {
        const int kind = int(random() % 6);
        if (kind == 5) {
            if (!session->state().undo())
                continue;
        } else {
            std::optional<model::Change> change;
            try {
                change = editFor(kind, k, *session, random, *ids);
                if (change)
                    session->state().apply(*change);
            } catch (const std::exception&) {
                change.reset(); // a refused edit (a model limit) is no step
            }
            if (!change)
                continue;
        }
        say(QStringLiteral("edit %1 ").arg(k) + digestOfRevision(session->state().current()));
        const int after = int(random() % 8);
        if (after < 2)
            (void)await(session->save());
        else if (after < 4)
            await(session->writeRecovery());
        spin(int(random() % 250));
    }
    await(session->close());
    return 0;
}

// Notes when "recovery.json" is first moved or written into `folder`
// (steady clock, microseconds; 0 until then).
class RecordWatch {
public:
    explicit RecordWatch(const QString& folder)
    {
        m_fd = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        if (m_fd < 0 || ::inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_MOVED_TO | IN_CLOSE_WRITE) < 0)
            return;
        m_thread.start([this] { watch(); });
    }
    ~RecordWatch()
    {
        m_stop = true;
        m_thread.join();
        if (m_fd >= 0)
            ::close(m_fd);
    }
    [[nodiscard]] int64_t firstAt() const { return m_first.load(); }

    static int64_t micros(std::chrono::steady_clock::time_point at)
    {
        return std::chrono::duration_cast<std::chrono::microseconds>(at.time_since_epoch()).count();
    }

private:
    void watch()
    {
        alignas(inotify_event) char buffer[4096];
        while (!m_stop) {
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n <= 0) {
                std::this_thread::sleep_for(std::chrono::microseconds(50));
                continue;
            }
            const int64_t at = micros(std::chrono::steady_clock::now());
            for (ssize_t off = 0; off < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + off);
                int64_t none = 0;
                if (event->len > 0 && std::strcmp(event->name, "recovery.json") == 0)
                    m_first.compare_exchange_strong(none, at);
                off += ssize_t(sizeof(inotify_event)) + event->len;
            }
        }
    }

    std::atomic<int64_t> m_first = 0;
    int m_fd = -1;
    std::atomic<bool> m_stop = false;
    model::WorkerPool m_thread{QStringLiteral("pellavo.watch"), 1};
};

int editOnce(const QString& file, uint64_t seed, std::optional<int> askAfterMs, int delayMs)
{
    auto env = environment(false);
    env->recoveryDelay = std::chrono::milliseconds(delayMs);
    env->recoveryDeadline = std::chrono::milliseconds(4 * delayMs);
    const std::shared_ptr<core::DocumentSession> session = openOrSay(*env, file);
    if (!session)
        return 2;
    session->setAutosave(false);
    bool copied = false;
    const RecordWatch watch(session->recovery().folder());
    session->setActivityObserver([&](core::SessionActivity activity, const model::Presentation& revision) {
        switch (activity) {
        case core::SessionActivity::copying: say(QStringLiteral("copying ") + digestOfRevision(revision)); break;
        case core::SessionActivity::copied: {
            // From the moment the copy was asked for to its first record.
            if (const auto& timing = session->lastRecoveryTiming(); timing && watch.firstAt() > 0)
                say(QStringLiteral("record %1")
                        .arg(double(watch.firstAt() - RecordWatch::micros(timing->began)) / 1000.0, 0, 'f', 3));
            say(QStringLiteral("copied ") + digestOfRevision(revision));
            copied = true;
            break;
        }
        case core::SessionActivity::copyFailed: say(QStringLiteral("copyfailed ") + digestOfRevision(revision)); break;
        default: break;
        }
    });
    say(QStringLiteral("opened ") + digestOfRevision(session->state().current()));
    spin(300);
    std::mt19937_64 random(seed);
    auto ids = model::RandomIdSource::seeded(seed);
    const std::optional<model::Change> change = editFor(int(random() % 2), 1, *session, random, *ids);
    if (!change) {
        say(QStringLiteral("error nothing to edit"));
        return 2;
    }
    session->state().apply(*change);
    // Known before the copy names it.
    const QString edited = digestOfRevision(session->state().current());
    if (askAfterMs == 0)
        (void)session->writeRecovery();
    say(QStringLiteral("edit 1 ") + edited);
    if (askAfterMs > 0) {
        spin(*askAfterMs);
        (void)session->writeRecovery();
    }
    QDeadlineTimer until(std::chrono::milliseconds(delayMs + 30000));
    while (!copied && !until.hasExpired())
        spin(5);
    spin(2000);
    await(session->close());
    say(QStringLiteral("closed"));
    return copied ? 0 : 1;
}

std::optional<QString> fileDigest(const QString& file)
{
    auto actor = formats::DocumentActor::spawn();
    try {
        const formats::OpenResult opened = actor->open(file).result.get();
        actor->close();
        return digestOf(opened.presentation);
    } catch (...) {
        actor->close();
        return std::nullopt;
    }
}

// What a crash or a repair left behind; each is named on the error stream.
int leftovers(const core::AppDataDirs& dirs, const QString& file)
{
    const QFileInfo info(file);
    QStringList found;
    for (const QString& name : info.dir().entryList(QDir::Files | QDir::Hidden))
        if (name.startsWith(QStringLiteral(".~") + info.fileName()) && name.endsWith(QLatin1StringView(".pellavo-part")))
            found.push_back(info.dir().filePath(name));
    for (const QString& name : QDir(dirs.savesDir()).entryList(QDir::Files | QDir::Hidden))
        found.push_back(dirs.savesDir() + u'/' + name);
    for (const QString& name : QDir(dirs.recoveryDir()).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden))
        found.push_back(dirs.recoveryDir() + u'/' + name);
    for (const QString& path : found)
        std::fprintf(stderr, "leftover %s\n", qPrintable(path));
    return int(found.size());
}

int recover(const QString& file, const std::optional<QString>& out)
{
    auto env = environment(false);
    const QString path = QFileInfo(file).absoluteFilePath();
    core::DocumentsStartupReport report = core::DocumentsStartupReport::collect(env->dirs, {});
    for (const auto& repair : report.repairs)
        say(QStringLiteral("repair ") + formats::valueName(repair.outcome));
    say(QStringLiteral("offers %1").arg(report.candidates.size()));
    if (!report.candidates.empty()) {
        const auto candidate = report.candidates.front();
        try {
            const core::RecoveryRebuild rebuild = await(candidate->rebuild(env->dirs.stageDir()));
            auto session = await(env->openRecovered(candidate, rebuild));
            say(QStringLiteral("recovered ") + digestOf(session->state().current()) + u' '
                + core::valueName(rebuild.original) + u' '
                + QString::number(rebuild.lost.size() + rebuild.conversionLosses.size()));
            if (out)
                (void)await(session->save(*out));
            await(session->close());
            QFile::remove(rebuild.path);
        } catch (const std::exception& e) {
            say(QStringLiteral("recovery failed ") + QString::fromUtf8(e.what()));
            candidate->release();
        }
    }
    for (const auto& candidate : report.candidates)
        candidate->release();
    const std::optional<QString> digest = fileDigest(path);
    say(digest ? QStringLiteral("file ") + *digest : QStringLiteral("file unreadable"));
    await(env->recoveryClosed());
    say(QStringLiteral("leftovers %1").arg(leftovers(env->dirs, path)));
    return 0;
}

int usage()
{
    std::fputs("usage: session_drive run [--seed N] [--steps K] [--overwrite-with OTHER] FILE | recover FILE [OUT] | "
               "dump FILE | edit [--seed N] [--now | --now-after MS] [--delay MS] FILE\n",
               stderr);
    return 64;
}

} // namespace

int main(int argc, char** argv)
{
    pellavo::core::NetworkGuard::install();
    QCoreApplication app(argc, argv);
    const pellavo::model::ProcessThreads processThreads;
    QCoreApplication::setApplicationName(QStringLiteral("pellavo"));
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return usage();
    const QString command = args.front();
    if (command == QLatin1StringView("run")) {
        uint64_t seed = 1;
        int steps = 20;
        QString file;
        std::optional<QString> overwriteWith;
        for (int i = 1; i < args.size(); ++i) {
            if (args[i] == QLatin1StringView("--seed") && i + 1 < args.size())
                seed = args[++i].toULongLong();
            else if (args[i] == QLatin1StringView("--overwrite-with") && i + 1 < args.size())
                overwriteWith = args[++i];
            else if (args[i] == QLatin1StringView("--steps") && i + 1 < args.size())
                steps = args[++i].toInt();
            else
                file = args[i];
        }
        return file.isEmpty() ? usage() : run(file, seed, steps, overwriteWith);
    }
    if (command == QLatin1StringView("edit")) {
        uint64_t seed = 1;
        std::optional<int> askAfterMs;
        int delayMs = 2000;
        QString file;
        for (int i = 1; i < args.size(); ++i) {
            if (args[i] == QLatin1StringView("--seed") && i + 1 < args.size())
                seed = args[++i].toULongLong();
            else if (args[i] == QLatin1StringView("--delay") && i + 1 < args.size())
                delayMs = args[++i].toInt();
            else if (args[i] == QLatin1StringView("--now"))
                askAfterMs = 0;
            else if (args[i] == QLatin1StringView("--now-after") && i + 1 < args.size())
                askAfterMs = std::max(0, args[++i].toInt());
            else
                file = args[i];
        }
        return file.isEmpty() || delayMs < 1 ? usage() : editOnce(file, seed, askAfterMs, delayMs);
    }
    if (command == QLatin1StringView("recover") && args.size() >= 2)
        return recover(args[1], args.size() >= 3 ? std::optional<QString>(args[2]) : std::nullopt);
    if (command == QLatin1StringView("dump") && args.size() == 2) {
        formats::installFormatCodecs();
        const std::optional<QString> digest = fileDigest(QFileInfo(args[1]).absoluteFilePath());
        say(digest ? QStringLiteral("file ") + *digest : QStringLiteral("file unreadable"));
        return digest ? 0 : 1;
    }
    return usage();
}
