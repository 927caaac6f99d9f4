/*
 * Writes a session's presentation to a time-stamped file, opens such a file through a worker of
 * its own, and deletes old ones. stageCopy answers the written path or none;
 * StageCopyDocument::open takes a path and yields a document only when the slide count is the
 * expected one. The document and its pictures use the same worker, which close() ends.
 * cleanStageCopies recognises files by the "palco-" prefix that stageCopyPath writes, so the two
 * must change together.
 */
#include "core/presentation/stage_copy.h"

#include "core/base/when_settled.h"
#include "core/documents/document_session.h"
#include "formats/actor/document_actor.h"
#include "formats/codec/actor_failure.h"
#include "model/document/document_root.h"
#include "model/media/media_item.h"
#include "render/pictures/slide_images.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace pellavo::core {

QString valueName(StageCopyProblem v)
{
    switch (v) {
    case StageCopyProblem::unreadable: return QStringLiteral("unreadable");
    case StageCopyProblem::notAPresentation: return QStringLiteral("notAPresentation");
    case StageCopyProblem::mismatch: return QStringLiteral("mismatch");
    }
    return {};
}

QString enumText(StageCopyProblem v)
{
    return QStringLiteral("StageCopyProblem.") + valueName(v);
}

// m_what is built by toString(), which reads m_problem, so m_problem has to be declared before
// m_what.
StageCopyFailure::StageCopyFailure(StageCopyProblem problem) : m_problem(problem), m_what(toString().toStdString()) {}

QString StageCopyFailure::toString() const
{
    return QStringLiteral("StageCopyFailure(") + valueName(m_problem) + u')';
}

StageCopyImages::StageCopyImages(model::Presentation presentation, std::shared_ptr<formats::DocumentActor> worker)
    : m_context(std::make_unique<QObject>())
{
    // Held weakly so that the picture source does not keep the worker alive; once the worker is
    // gone, requests answer none.
    const std::weak_ptr<formats::DocumentActor> weak = worker;
    QObject* context = m_context.get();
    m_source = std::make_unique<render::MediaImageSource>(
        [presentation] { return presentation; },
        [weak, context](const model::MediaItem& item, render::MediaImageSource::BytesDone done) {
            const auto actor = weak.lock();
            // Only media stored in the package can be read through the worker; other kinds answer
            // none at once, within the call.
            if (!actor || item.source().kind != model::MediaSourceKind::package) {
                done(std::nullopt);
                return;
            }
            actor->readEntry(item.source().path)
                .reply.whenDone(context, [done](const model::Future<QByteArray>& read) {
                    done(read.isFailed() ? std::nullopt : read.value());
                });
        });
    m_store = std::make_unique<render::SlideImages>(*m_source);
    m_resolver = std::make_unique<render::SlideImagesResolver>(*m_store);
}

StageCopyImages::~StageCopyImages() = default;

// m_images is built from the members, because the parameters have been moved from by then; it must
// therefore stay declared after m_presentation and m_worker.
StageCopyDocument::StageCopyDocument(model::Presentation presentation, std::shared_ptr<formats::DocumentActor> worker)
    : m_presentation(std::move(presentation)), m_worker(std::move(worker)),
      m_images(std::make_unique<StageCopyImages>(m_presentation, m_worker))
{
}

StageCopyDocument::~StageCopyDocument()
{
    close();
}

QStringList StageCopyDocument::slides() const
{
    const auto root = m_presentation.find<model::DocumentRoot>(model::Presentation::rootId());
    return root ? root->slideIds() : QStringList();
}

// The flag lets an explicit close() be followed by the destructor's, with the worker closed once.
void StageCopyDocument::close()
{
    if (m_closed)
        return;
    m_closed = true;
    m_worker->close();
}

model::Future<std::shared_ptr<StageCopyDocument>> StageCopyDocument::open(const QString& path, int expectedSlides,
                                                                         QObject* context)
{
    std::shared_ptr<formats::DocumentActor> worker = formats::DocumentActor::spawn();
    const formats::ActorCall<formats::OpenResult> call = worker->open(path);
    // A context that goes while the copy is opening takes the worker with it: the
    // continuation below then never runs, and a worker left to it would read on,
    // unjoined, while the process ends and frees what the reading uses.
    const QMetaObject::Connection closing = QObject::connect(context, &QObject::destroyed, [worker, id = call.id] {
        worker->cancel(id);
        worker->close();
    });
    return whenSettled(call.reply, context, [worker, expectedSlides, closing](const model::Future<formats::OpenResult>& done) {
        // Must come first: left connected, the context's end would later close the worker of a
        // document still in use.
        QObject::disconnect(closing);
        if (const auto error = done.error()) {
            worker->close();
            try {
                std::rethrow_exception(error);
            } catch (const formats::ActorFailure& failure) {
                // Other actor problems leave this handler and reach the unreadable throw below.
                // The throw here is not caught by the neighbouring catch (...), which covers only
                // the try block.
                if (failure.problem() == formats::PackageProblem::notPresentation)
                    throw StageCopyFailure(StageCopyProblem::notAPresentation);
            } catch (...) {
                // Any other failure to open the copy (a file gone, a worker that ended, no memory) is an
                // unreadable copy, told below.
            }
            throw StageCopyFailure(StageCopyProblem::unreadable);
        }
        auto document = std::make_shared<StageCopyDocument>(done.value()->presentation, worker);
        // With 12 slides expected, a copy holding 11 is refused as a mismatch, and so is one
        // without a root, which counts 0.
        if (document->slides().size() != expectedSlides) {
            document->close();
            throw StageCopyFailure(StageCopyProblem::mismatch);
        }
        return document;
    });
}

QString stageCopyPath(const QString& folder, const QString& format, const QDateTime& now)
{
    // Milliseconds times 1000, in base 36: 1 ms after the epoch gives 1000, written "rs", hence
    // "palco-rs.odp" for any format but pptx.
    const QString stamp = QString::number(now.toMSecsSinceEpoch() * 1000, 36);
    return folder + QStringLiteral("/palco-") + stamp + (format == u"pptx" ? QStringLiteral(".pptx") : QStringLiteral(".odp"));
}

model::Future<std::optional<QString>> stageCopy(const std::shared_ptr<DocumentSession>& session, const QString& folder,
                                                QObject* context)
{
    using Answer = std::optional<QString>;
    const QString path = stageCopyPath(folder, session->format());
    if (!QDir().mkpath(folder))
        return model::Future<Answer>::ready(std::nullopt);
    // Success needs both no reported problem and a file actually present at the path.
    const auto written = [path](const std::optional<SessionProblem>& problem) {
        return !problem && QFileInfo(path).isFile();
    };
    // On failure, clears whatever was left at the path. isDir() follows links, so the link test
    // keeps a linked folder's contents from being deleted; exists() is false for a dangling link,
    // so that is tested separately.
    const auto give = [path](bool ok) -> Answer {
        if (ok)
            return path;
        const QFileInfo left(path);
        if (left.isDir() && !left.isSymLink())
            (void)QDir(path).removeRecursively();
        else if (left.exists() || left.isSymLink())
            (void)QFile::remove(path);
        return std::nullopt;
    };
    model::Promise<Answer> answer;
    // Tries duplicate() first and falls back to saveCopy() on the same path. The lambdas capture
    // by value, so the session stays alive until the answer is given.
    session->duplicate(path).whenDone(context, [=](const model::Future<std::optional<SessionProblem>>& duplicated) mutable {
        // Two layers of optional: the outer is empty when there is no answer, the inner when the
        // answer reports no problem.
        const auto problem = duplicated.value();
        if (problem && written(*problem)) {
            answer.complete(give(true));
            return;
        }
        session->saveCopy(path).whenDone(context, [=](const model::Future<DocumentSession::CopyAnswer>& copied) mutable {
            const auto copy = copied.value();
            answer.complete(give(copy && written(copy->first)));
        });
    });
    return answer.future();
}

void cleanStageCopies(const QString& folder, const QDateTime& now)
{
    const QDir dir(folder);
    if (!dir.exists())
        return;
    // One hour back: at 12:00 a copy last modified at 10:59 is deleted, while one from exactly
    // 11:00 stays.
    const QDateTime limit = now.addMSecs(-3'600'000);
    for (const QFileInfo& entry : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System)) {
        if (entry.isSymLink() || !entry.isFile() || !entry.fileName().startsWith(QStringLiteral("palco-")))
            continue;
        if (entry.lastModified() < limit)
            (void)QFile::remove(entry.absoluteFilePath());
    }
}

} // namespace pellavo::core
