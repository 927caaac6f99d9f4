// What the window rebuilds from: the open documents as tabs, the active one,
// the recovery copies still to be decided and whether start-up has run.
//
// States are immutable and published whole; a new state is a new object even
// when it equals the last one.
#pragma once

#include "core/documents/session_problem.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace pellavo::core {

struct RecoveryCandidate;

struct WorkspaceTab {
    QString id; // the session id
    std::optional<QString> path;
    std::optional<QString> title; // last segment of the path, or the name a new document was given
    std::optional<QString> recoveredTitle;
    // Rebuilt from a recovery copy over its unchanged file, which a save writes:
    // the tab shows the file's name marked as recovered until then.
    bool recoveredInPlace = false;
    int untitledNumber = 0; // 1, 2, ... for a new document; 0 otherwise
    SaveStatus status = SaveStatus::clean;
    std::optional<SessionProblem> problem;
    bool dirty = false; // a close must ask about unsaved changes
    bool opening = false;
    std::optional<SessionProblem> openProblem; // the tab then has no session
    int revision = 0;  // counts rebuilds from the session
    std::optional<RecoveryTrouble> recoveryTrouble; // recovery copies cannot be written

    bool operator==(const WorkspaceTab&) const = default;
};

using RecoveryOffers = std::vector<std::shared_ptr<RecoveryCandidate>>;

struct WorkspaceState {
    std::vector<WorkspaceTab> tabs;
    std::optional<QString> activeId;
    RecoveryOffers offers;
    bool ready = false;

    // An argument left out keeps its field; so a copy never clears activeId.
    [[nodiscard]] WorkspaceState copyWith(std::optional<std::vector<WorkspaceTab>> tabs_ = std::nullopt,
                                          std::optional<QString> activeId_ = std::nullopt,
                                          std::optional<RecoveryOffers> offers_ = std::nullopt,
                                          std::optional<bool> ready_ = std::nullopt) const
    {
        return WorkspaceState{tabs_ ? std::move(*tabs_) : tabs, activeId_ ? std::move(activeId_) : activeId,
                              offers_ ? std::move(*offers_) : offers, ready_.value_or(ready)};
    }
    // Pointers into tabs: valid until the state is dropped.
    [[nodiscard]] const WorkspaceTab* tab(const QString& id) const
    {
        for (const WorkspaceTab& t : tabs)
            if (t.id == id)
                return &t;
        return nullptr;
    }
    [[nodiscard]] const WorkspaceTab* activeTab() const { return activeId ? tab(*activeId) : nullptr; }
};

} // namespace pellavo::core
