// Every question the workspace puts to the user while it opens, saves and
// closes documents, answered with small enumerations. DialogPrompts shows the
// kit's dialogs; QueuedPrompts shows nothing and answers from a queue that a
// proof run fills, recording what was asked. A dismissed question never
// blocks: it gives that question's fixed default answer.
#pragma once

#include "core/documents/session_problem.h"
#include "model/base/future.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <memory>
#include <optional>
#include <utility>

class QWidget;

namespace pellavo::core {
struct RecoveryCandidate;
}

namespace pellavo::formats {
class ConversionReport;
}

namespace pellavo::desktop {

class AppLocalizations;

// In this order: the queue matches answer texts against these names.
enum class SaveChangesAnswer { save, dontSave, cancel };
enum class DiskChangeAnswer { reload, keepMine, cancel };
enum class SaveFailureAnswer { tryAgain, saveAs, saveCopy, dismiss };
enum class RecoveryAnswer { recover, locate, discard, later };

[[nodiscard]] QString nameOf(SaveChangesAnswer v);
[[nodiscard]] QString nameOf(DiskChangeAnswer v);
[[nodiscard]] QString nameOf(SaveFailureAnswer v);
[[nodiscard]] QString nameOf(RecoveryAnswer v);

// The sentence that describes a session problem; `saving` for a failed save.
[[nodiscard]] QString problemMessage(const AppLocalizations& texts, const core::SessionProblem& problem,
                                     bool saving = false);

class WorkspacePrompts {
public:
    virtual ~WorkspacePrompts() = default;

    virtual model::Future<SaveChangesAnswer> saveChanges(QWidget* context, const QString& name) = 0;
    virtual model::Future<DiskChangeAnswer> diskChanged(QWidget* context, const QString& name, bool missing) = 0;
    virtual model::Future<bool> confirmReload(QWidget* context) = 0;
    // A recovery copy found at start-up: recover it, locate its missing original,
    // discard it or decide later.
    virtual model::Future<RecoveryAnswer> recovery(QWidget* context, const core::RecoveryCandidate& candidate,
                                                   bool originalMissing) = 0;
    // `inPlace`: the failure came after the new file was put in place.
    virtual model::Future<SaveFailureAnswer> saveFailed(QWidget* context, const QString& name,
                                                        const core::SessionProblem& problem, bool inPlace) = 0;
    virtual model::Future<bool> confirmDiscard(QWidget* context) = 0;
    // True: save a copy in `format` ("odp", "pptx").
    virtual model::Future<bool> convert(QWidget* context, const QString& format,
                                        model::Future<formats::ConversionReport> report) = 0;
    // True: save anyway, leaving out what the report lists.
    virtual model::Future<bool> firstSaveLosses(QWidget* context, const QString& format,
                                                const formats::ConversionReport& report) = 0;
};

class DialogPrompts final : public WorkspacePrompts {
public:
    // The buttons of the save-failed question, in order, with the answer each gives.
    [[nodiscard]] static std::vector<std::pair<QString, SaveFailureAnswer>> saveFailedActions(
        const AppLocalizations& texts, const QString& closeLabel, const core::SessionProblem& problem);

    model::Future<SaveChangesAnswer> saveChanges(QWidget* context, const QString& name) override;
    model::Future<DiskChangeAnswer> diskChanged(QWidget* context, const QString& name, bool missing) override;
    model::Future<bool> confirmReload(QWidget* context) override;
    model::Future<RecoveryAnswer> recovery(QWidget* context, const core::RecoveryCandidate& candidate,
                                           bool originalMissing) override;
    model::Future<SaveFailureAnswer> saveFailed(QWidget* context, const QString& name,
                                                const core::SessionProblem& problem, bool inPlace) override;
    model::Future<bool> confirmDiscard(QWidget* context) override;
    model::Future<bool> convert(QWidget* context, const QString& format,
                                model::Future<formats::ConversionReport> report) override;
    model::Future<bool> firstSaveLosses(QWidget* context, const QString& format,
                                        const formats::ConversionReport& report) override;
};

class QueuedPrompts final : public WorkspacePrompts {
public:
    QueuedPrompts();
    ~QueuedPrompts() override;

    // Completes the waiting question, or queues the text for the next one.
    void answer(const QString& text);

    [[nodiscard]] const std::deque<QString>& queued() const { return m_queued; }
    [[nodiscard]] const QStringList& asked() const { return m_asked; }
    [[nodiscard]] const std::optional<QString>& waiting() const { return m_waiting; }
    // The format and report of the last conversion question.
    [[nodiscard]] const std::optional<std::pair<QString, std::shared_ptr<const formats::ConversionReport>>>&
    lastLosses() const
    {
        return m_lastLosses;
    }

    model::Future<SaveChangesAnswer> saveChanges(QWidget* context, const QString& name) override;
    model::Future<DiskChangeAnswer> diskChanged(QWidget* context, const QString& name, bool missing) override;
    model::Future<bool> confirmReload(QWidget* context) override;
    model::Future<RecoveryAnswer> recovery(QWidget* context, const core::RecoveryCandidate& candidate,
                                           bool originalMissing) override;
    model::Future<SaveFailureAnswer> saveFailed(QWidget* context, const QString& name,
                                                const core::SessionProblem& problem, bool inPlace) override;
    model::Future<bool> confirmDiscard(QWidget* context) override;
    model::Future<bool> convert(QWidget* context, const QString& format,
                                model::Future<formats::ConversionReport> report) override;
    model::Future<bool> firstSaveLosses(QWidget* context, const QString& format,
                                        const formats::ConversionReport& report) override;

private:
    model::Future<QString> ask(const QString& name);

    std::deque<QString> m_queued;
    QStringList m_asked;
    std::optional<QString> m_waiting;
    std::optional<model::Promise<QString>> m_pending;
    std::optional<std::pair<QString, std::shared_ptr<const formats::ConversionReport>>> m_lastLosses;
    std::unique_ptr<QObject> m_context;
};

} // namespace pellavo::desktop
