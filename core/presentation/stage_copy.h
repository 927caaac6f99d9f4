// The copy of a deck that the audience window shows. The audience process has
// a heap of its own, so the presenting side writes the open document into the
// stage-copy folder ("palco-<base-36 microseconds>.pptx" or ".odp") and the
// audience opens that file through a document worker of its own, checks it has
// the announced slide count, and serves the copy's pictures from the worker.
#pragma once

#include "model/base/future.h"
#include "model/document/presentation.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <exception>
#include <memory>
#include <optional>
#include <string>

namespace pellavo::formats {
class DocumentActor;
}

namespace pellavo::render {
class MediaImageSource;
class SlideImages;
class SlideImagesResolver;
} // namespace pellavo::render

namespace pellavo::core {

class DocumentSession;

enum class StageCopyProblem { unreadable, notAPresentation, mismatch };

[[nodiscard]] QString valueName(StageCopyProblem v);
[[nodiscard]] QString enumText(StageCopyProblem v); // "StageCopyProblem.mismatch"

class StageCopyFailure : public std::exception {
public:
    explicit StageCopyFailure(StageCopyProblem problem);
    [[nodiscard]] StageCopyProblem problem() const { return m_problem; }
    // "StageCopyFailure(mismatch)"
    [[nodiscard]] QString toString() const;
    [[nodiscard]] const char* what() const noexcept override { return m_what.c_str(); }

private:
    StageCopyProblem m_problem;
    std::string m_what;
};

// The copy's pictures for the stage: bytes of package entries read through the
// copy's worker (none for any other source, and for a read that fails), a
// picture cache on them and its resolver. The copy never changes.
class StageCopyImages {
public:
    StageCopyImages(model::Presentation presentation, std::shared_ptr<formats::DocumentActor> worker);
    ~StageCopyImages();
    StageCopyImages(const StageCopyImages&) = delete;
    StageCopyImages& operator=(const StageCopyImages&) = delete;

    [[nodiscard]] render::MediaImageSource& source() { return *m_source; }
    [[nodiscard]] render::SlideImages& store() { return *m_store; }
    [[nodiscard]] render::SlideImagesResolver& resolver() { return *m_resolver; }

private:
    // Where the worker's answers are taken; declared first, so it goes last.
    std::unique_ptr<QObject> m_context;
    std::unique_ptr<render::MediaImageSource> m_source;
    std::unique_ptr<render::SlideImages> m_store;
    std::unique_ptr<render::SlideImagesResolver> m_resolver;
};

class StageCopyDocument {
public:
    // Opens the copy in a worker of its own; fails with StageCopyFailure
    // (unreadable, notAPresentation, or mismatch when its slide order does not
    // hold `expectedSlides`), the worker closed first. Continuations run on
    // `context`'s thread.
    [[nodiscard]] static model::Future<std::shared_ptr<StageCopyDocument>> open(const QString& path, int expectedSlides,
                                                                               QObject* context);
    ~StageCopyDocument();

    [[nodiscard]] const model::Presentation& presentation() const { return m_presentation; }
    [[nodiscard]] formats::DocumentActor& worker() const { return *m_worker; }
    [[nodiscard]] StageCopyImages& images() const { return *m_images; }
    [[nodiscard]] bool closed() const { return m_closed; }
    // The slide order of the document root.
    [[nodiscard]] QStringList slides() const;
    // Lets the worker go; idempotent.
    void close();

    StageCopyDocument(model::Presentation presentation, std::shared_ptr<formats::DocumentActor> worker);

private:
    model::Presentation m_presentation;
    std::shared_ptr<formats::DocumentActor> m_worker;
    bool m_closed = false;
    std::unique_ptr<StageCopyImages> m_images;
};

// Where the presenting side writes the copy: "palco-" + the time in microseconds
// in base 36 + ".pptx" for a "pptx" document, ".odp" for any other.
[[nodiscard]] QString stageCopyPath(const QString& folder, const QString& format,
                                    const QDateTime& now = QDateTime::currentDateTimeUtc());

// Writes the copy a show's audience plays from: the session's open document as
// it stands, saved or not, written by the session's worker at stageCopyPath in
// `folder` (made when missing) as the package a save would write, else as a
// plain copy. Answers the copy's path; none when neither was written, with
// nothing left at that path. Continuations run on `context`'s thread.
[[nodiscard]] model::Future<std::optional<QString>> stageCopy(const std::shared_ptr<DocumentSession>& session,
                                                              const QString& folder, QObject* context);

// Deletes the regular files "palco-..." of the folder last modified more than an
// hour before `now`; anything else, and a file that cannot be deleted, stays.
void cleanStageCopies(const QString& folder, const QDateTime& now = QDateTime::currentDateTimeUtc());

} // namespace pellavo::core
