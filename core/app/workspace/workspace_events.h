// What the window, the menus and the document service ask of the workspace.
// An event that needs an answer carries a one-shot promise; the poster keeps
// the event's future (`answer()`) and waits on it. A handler that fails leaves
// the promise unanswered, which breaks the future (FutureBroken).
#pragma once

#include "core/documents/recovery_store.h"
#include "core/documents/session_problem.h"
#include "model/base/future.h"
#include "model/document/document_root.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>

namespace pellavo::model {
class Presentation;
}

namespace pellavo::core {

class WorkspaceEvent {
public:
    virtual ~WorkspaceEvent() = default;
};

// Once, at start-up; `reopenTabs` unless the user turned reopening off.
struct WorkspaceStarted final : WorkspaceEvent {
    explicit WorkspaceStarted(bool reopen = true) : reopenTabs(reopen) {}
    bool reopenTabs = true;
};

// A new untitled document: `presentation`, or a blank one of `size` (the
// default size when none), with media bytes the presentation refers to.
// `unsavedFromStart`: the presentation is work that no file holds (an
// imported PDF, a deck made from a template), unsaved before any edit.
// `name`: what its tab is called until it is saved (a PDF's name); none takes
// the next untitled number.
struct WorkspaceNewRequested final : WorkspaceEvent {
    std::optional<model::SlideSize> size;
    std::shared_ptr<const model::Presentation> presentation;
    std::map<QString, QByteArray> media;
    bool unsavedFromStart = false;
    std::optional<QString> name;
};

struct WorkspaceOpenRequested final : WorkspaceEvent {
    explicit WorkspaceOpenRequested(QStringList p) : paths(std::move(p)) {}
    QStringList paths;
    model::Promise<void> result;
    [[nodiscard]] model::Future<void> answer() const { return result.future(); }
};

struct WorkspaceActivated final : WorkspaceEvent {
    explicit WorkspaceActivated(QString i) : id(std::move(i)) {}
    QString id;
};

struct WorkspaceTabMoved final : WorkspaceEvent {
    WorkspaceTabMoved(int f, int t) : from(f), to(t) {}
    int from = 0;
    int to = 0;
};

struct WorkspaceCloseRequested final : WorkspaceEvent {
    explicit WorkspaceCloseRequested(QString i) : id(std::move(i)) {}
    QString id;
    model::Promise<void> result;
    [[nodiscard]] model::Future<void> answer() const { return result.future(); }
};

struct WorkspaceSaveRequested final : WorkspaceEvent {
    explicit WorkspaceSaveRequested(QString i, std::optional<QString> d = std::nullopt, bool accept = false)
        : id(std::move(i))
        , destination(std::move(d))
        , acceptLosses(accept)
    {
    }
    QString id;
    std::optional<QString> destination;
    // A whole package may leave out what the session's last answer listed.
    bool acceptLosses = false;
    model::Promise<SaveAttempt> result;
    [[nodiscard]] model::Future<SaveAttempt> answer() const { return result.future(); }
};

struct WorkspaceDuplicateRequested final : WorkspaceEvent {
    WorkspaceDuplicateRequested(QString i, QString d) : id(std::move(i)), destination(std::move(d)) {}
    QString id;
    QString destination;
    model::Promise<std::optional<SessionProblem>> result;
    [[nodiscard]] model::Future<std::optional<SessionProblem>> answer() const { return result.future(); }
};

struct WorkspaceReloadRequested final : WorkspaceEvent {
    explicit WorkspaceReloadRequested(QString i) : id(std::move(i)) {}
    QString id;
    model::Promise<std::optional<SessionProblem>> result;
    [[nodiscard]] model::Future<std::optional<SessionProblem>> answer() const { return result.future(); }
};

struct WorkspaceKeepMineRequested final : WorkspaceEvent {
    explicit WorkspaceKeepMineRequested(QString i) : id(std::move(i)) {}
    QString id;
};

// In this order: the index is the decision's.
enum class RecoveryDecision { recover, discard, later };
[[nodiscard]] QString valueName(RecoveryDecision v);
[[nodiscard]] QString enumText(RecoveryDecision v); // "RecoveryDecision.later"

// `id` is the session id the recovery copy records; `located` a file the user
// picked for a missing original.
struct WorkspaceRecoveryDecided final : WorkspaceEvent {
    WorkspaceRecoveryDecided(QString i, RecoveryDecision d, std::optional<QString> l = std::nullopt)
        : id(std::move(i))
        , decision(d)
        , located(std::move(l))
    {
    }
    QString id;
    RecoveryDecision decision = RecoveryDecision::later;
    std::optional<QString> located;
    model::Promise<std::optional<RecoveryRebuild>> result;
    [[nodiscard]] model::Future<std::optional<RecoveryRebuild>> answer() const { return result.future(); }
};

// The application became inactive.
struct WorkspaceWindowBlurred final : WorkspaceEvent {};

struct WorkspaceAutosaveChanged final : WorkspaceEvent {
    explicit WorkspaceAutosaveChanged(bool on) : enabled(on) {}
    bool enabled = false;
};

} // namespace pellavo::core
